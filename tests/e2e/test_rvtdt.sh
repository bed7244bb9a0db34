# Rare-variant TDT and family-based SKAT per gene (--rvtdt, --fbskat) on
# the fixtures of tests/data/rvtdt (make_fixture.py, make_refs.sh,
# make_refs_multi.py):
#  - one-variant genes of tdt500 against plink1.9 --tdt: BRV01 and BRV05
#    are the upper normal tail of (T - U) / sqrt(T + U) from plink's T and
#    U, only up to founder MAF 0.01 (0.05); a gene in (0.01, 0.05] keeps
#    BRV05 while BRV01 is NA;
#  - multi-variant genes with de novo alleles, one parent missing, cleared
#    positions and a variant over the missing cut-off: BRV01 and BRV05
#    against the independent recomputation ref_multi.tsv;
#  - permutations: the same --seed repeats both files (on one thread and
#    on four), every permutation
#    p-value is a multiple of 1/1001 with the default 1000 shuffles; on 200
#    null genes BRVG05, VTBRV, WSSG and P_FBSKAT are near uniform and a
#    planted over-transmitted gene is at most 0.01;
#  - rows: each file alone, NMARKER = SZSET, nine columns, no row for a gene
#    without an informative trio or outside --genesize;
#  - FB-SKAT under each variant weighting against make_fbskat_weights.py;
#  - the halts, and dosage input (no genotype calls) stopping cleanly.
. "$(dirname "$0")/lib.sh"
R=$DATA/rvtdt

# close <ours> <col> <ref> <refcol> <n>: ours and the reference's values of
# the same gene agree to 1e-5 relative (our table prints six digits), NA
# only against NA, and n genes are compared
close() {
	awk -F'\t' -v c="$2" -v rc="$4" -v want="$5" 'NR==FNR { if (FNR > 1) r[$1]=$rc; next }
		FNR>1 { n++; o=$c; w=r[$1]
			if (!($1 in r)) { print "no reference of", $1; bad++; next }
			if (o=="NA" || w=="NA") { if (o!=w) { print $1, o, w; bad++ } next }
			d=o-w; if (d<0) d=-d; a=w<0?-w:w
			if (d > 1e-5 * a + 1e-12) { print $1, o, w; bad++ } }
		END { exit (bad || n != want) }' "$3" "$1" || fail "$1 column $2 differs from $3 column $4"
}

run p500 --bed "$R/tdt500" --set "$R/genes1.txt" --rvtdt --nperm 20 --seed 1 --out p500
expect_rc p500 0
expect_has p500.err "rvTDT performed"
head -1 p500.rvtdt.res | grep -qx $'GENE\tSZSET\tNMARKER\tBRV01\tBRV05\tBRVG01\tBRVG05\tVTBRV\tWSSG' \
	|| fail "rvtdt.res header"
close p500.rvtdt.res 4 "$R/ref_tdt500.tsv" 7 30
close p500.rvtdt.res 5 "$R/ref_tdt500.tsv" 8 30
# MAF in (0.01, 0.05]: BRV05 formed while BRV01 is not
awk -F'\t' 'NR==FNR { if ($6 > 0.01 && $6 <= 0.05 && $8 != "NA") m[$1]=1; next }
	($1 in m) { n++; if ($4 != "NA" || $5 == "NA" || $7 == "NA") bad++ }
	END { exit (bad || n < 5) }' "$R/ref_tdt500.tsv" p500.rvtdt.res || fail "BRV05 of a gene without 0.01 variants"
expect_nofile p500.fbskat.res

run multi --ped "$R/multi.ped" --set "$R/genes_multi.txt" --rvtdt --fbskat --seed 5 --out multi
expect_rc multi 0
close multi.rvtdt.res 4 "$R/ref_multi.tsv" 2 6
close multi.rvtdt.res 5 "$R/ref_multi.tsv" 3 6
head -1 multi.fbskat.res | grep -qx $'GENE\tSZSET\tNMARKER\tSKATstat\tSKATdf\tBurdenStat\tBurdenDf\tP_FBSKAT\tP_FBBURDEN' \
	|| fail "fbskat.res header"
for f in multi.rvtdt.res multi.fbskat.res; do
	awk -F'\t' 'NR>1 { n++; if (NF != 9 || $2 != $3 || $2 != 5) bad++ } END { exit (bad || n != 6) }' $f \
		|| fail "$f: six rows of nine columns, NMARKER = SZSET"
done
# the default 1000 shuffles: multiples of 1/1001
awk -F'\t' 'NR>1 { for (c = 6; c <= 9; c++) if ($c != "NA") { k = $c * 1001; d = k - int(k + 0.5); if (d < 0) d = -d
	n++; if (d > 0.01 || k < 0.99) bad++ } } END { exit (bad || n < 10) }' multi.rvtdt.res \
	|| fail "permutation p-values are not multiples of 1/1001"
run multi2 --ped "$R/multi.ped" --set "$R/genes_multi.txt" --rvtdt --fbskat --seed 5 --out multi2
cmp -s multi.rvtdt.res multi2.rvtdt.res || fail "the same --seed gives another rvtdt.res"
cmp -s multi.fbskat.res multi2.fbskat.res || fail "the same --seed gives another fbskat.res"
run multi4 --ped "$R/multi.ped" --set "$R/genes_multi.txt" --rvtdt --fbskat --seed 5 --thread 4 --out multi4
cmp -s multi.rvtdt.res multi4.rvtdt.res || fail "four threads give another rvtdt.res"
cmp -s multi.fbskat.res multi4.fbskat.res || fail "four threads give another fbskat.res"
# FB-SKAT under each variant weighting (the beta density by default and
# with --betaweight, --noweight, --mafweight) against the recomputation from
# the published definitions with the C library's generator rebuilt
# (make_fbskat_weights.py): all six values of every gene
for w in default beta15 noweight mafweight; do
	case $w in
		default) o=() ;;
		beta15) o=(--betaweight 1,5) ;;
		*) o=(--$w) ;;
	esac
	run "fw$w" --ped "$R/multi.ped" --set "$R/genes_multi.txt" --fbskat --nperm 100 --seed 5 "${o[@]}" --out "fw$w"
	expect_rc "fw$w" 0
	awk -F'\t' -v w=$w 'NR == 1 || $1 == w' "$R/ref_fbskat_weights.tsv" | cut -f2- >"ref_$w.tsv"
	for c in 4 5 6 7 8 9; do close "fw$w.fbskat.res" $c "ref_$w.tsv" $((c - 2)) 6; done
done
run multi3 --ped "$R/multi.ped" --set "$R/genes_multi.txt" --rvtdt --fbskat --seed 6 --out multi3
cmp -s multi.rvtdt.res multi3.rvtdt.res && fail "another --seed gives the same rvtdt.res"

# Each file alone; rows only for genes with an informative trio and a kept
# count within --genesize (m18 has 10% of its members missing: no trio
# counts anything at it)
{ cat "$R/genes_multi.txt"; echo "GX m18"; } >g.txt
run fbonly --ped "$R/multi.ped" --set g.txt --fbskat --nperm 50 --out fbonly
expect_rc fbonly 0
expect_file fbonly.fbskat.res
expect_nofile fbonly.rvtdt.res
[ "$(awk 'NR>1' fbonly.fbskat.res | cut -f1 | tr '\n' ' ')" = "G1 G2 G3 G4 G5 G6 " ] || fail "fbskat.res genes"
run rvonly --ped "$R/multi.ped" --set g.txt --rvtdt --nperm 50 --out rvonly
expect_rc rvonly 0
expect_nofile rvonly.fbskat.res
[ "$(awk 'NR>1' rvonly.rvtdt.res | cut -f1 | tr '\n' ' ')" = "G1 G2 G3 G4 G5 G6 " ] || fail "rvtdt.res genes"
# --genesize also counts the kept variants: G4 keeps 4 of its 5
run gsz --ped "$R/multi.ped" --set g.txt --rvtdt --fbskat --nperm 50 --genesize "[5,5]" --out gsz
expect_rc gsz 0
[ "$(awk 'NR>1' gsz.rvtdt.res | cut -f1 | tr '\n' ' ')" = "G1 G2 G3 G5 G6 " ] || fail "--genesize rows of rvtdt.res"
[ "$(awk 'NR>1' gsz.fbskat.res | cut -f1 | tr '\n' ' ')" = "G1 G2 G3 G5 G6 " ] || fail "--genesize rows of fbskat.res"

# Null genes: near uniform permutation and FB-SKAT p-values; the planted gene
run null --bed "$R/null" --set "$R/genes_null.txt" --rvtdt --fbskat --nperm 199 --seed 11 --out null
expect_rc null 0
for c in 7 8 9; do
	awk -F'\t' -v c=$c 'NR>1 && $1 != "PLANT" && $c != "NA" { n++; if ($c < 0.1) k++ }
		END { s = k / n; exit (n < 150 || s < 0.04 || s > 0.17) }' null.rvtdt.res \
		|| fail "null share below 0.1 of rvtdt.res column $c"
	awk -F'\t' -v c=$c '$1 == "PLANT" { exit !($c != "NA" && $c <= 0.01) }' null.rvtdt.res \
		|| fail "planted gene column $c"
done
awk -F'\t' 'NR>1 && $1 != "PLANT" && $8 != "NA" { n++; if ($8 < 0.1) k++ }
	END { s = k / n; exit (n < 150 || s < 0.04 || s > 0.17) }' null.fbskat.res || fail "null share below 0.1 of P_FBSKAT"

# Halts
run noset --ped "$R/multi.ped" --rvtdt --out noset
expect_rc noset 1
expect_has noset.err "rvTDT requires either --set or --setconsec!"
expect_nofile noset.rvtdt.res
run twophe --bed "$DATA/tdt/fx" --sampvar "$DATA/tdt/fx.traits" --pname D1,D2 --fbskat --out twophe
expect_rc twophe 1
expect_has twophe.err "--rarefam/--fbskat only applicable to single dichotomous phenotype"
run cont --bed "$DATA/tdt/fx" --sampvar "$DATA/tdt/fx.traits" --pname Q --rvtdt --out cont
expect_rc cont 1
expect_has cont.err "--rarefam/--fbskat only applicable to single dichotomous phenotype"
run bw --ped "$R/multi.ped" --set "$R/genes_multi.txt" --fbskat --betaweight 1 --out bw
expect_rc bw 1
expect_has bw.err "--betaweight should take 2 real values!"
expect_nofile bw.fbskat.res
# dosage input has no genotype calls to count: a clear stop, not a crash
run dos --dosage "$DATA/vcf/dos_beagle.dose" --setconsec 2 --rvtdt --out dos
expect_rc dos 1
expect_has dos.err "[--rvtdt] option is not allowed when [the dataset holds dosage values, the analysis needs genotype calls]"
expect_nofile dos.rvtdt.res

finish
