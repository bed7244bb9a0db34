# Marker-level analyses against peers on the fixtures of
# tests/data/marker (make_fixture.py; peer outputs by oracle_peers.sh,
# pruning lists by make_prune_ref.py): Fisher and trend tests vs PLINK 1.9
# --model, r and D' vs --r/--r2 dprime, pruning vs the reference lists and
# PLINK's counts, density and Ts/Tv vs vcftools, F_ST vs vcftools, LoD on
# hand-built families; thread-count independence; argument refusals.
. "$(dirname "$0")/lib.sh"
M=$DATA/marker

# cmp_p <ours> <peer> <col> <key awk> : p-values to PLINK's 4 digits; the
# keys in SKIP may differ (listed with the reason at the call)
cmp_p() {
	awk -F'\t' -v col="$3" -v skip="$4" 'BEGIN { n = split(skip, s, ","); for (i = 1; i <= n; i++) sk[s[i]] = 1 }
		NR==FNR { p[$1] = $2; next }
		FNR>1 { k = $2 (col > 6 ? "" : ""); }
		FNR>1 { key = $2; if (key in sk) next; q = p[key]; v = $col
			if (v == "NA" || q == "NA" || q == "") { if (v != q) { print "na", key, v, q; bad++ } ; next }
			d = v - q; if (d < 0) d = -d; c++
			if (d > 5e-4 * q + 1e-4) { print key, v, q; bad++ } }
		END { if (bad || c == 0) { print c, bad; exit 1 } }' "$2" "$1"
}

run cc --bed "$M/cc" --trend --fisher --ld --ldbin 9 --prunepw 20,5,0.5 --out cc
expect_rc cc 0
for f in cc.trend.res cc.fisher.res cc.ld.res cc.prune.in.lst cc.prune.out.lst; do expect_file $f; done
expect_has cc.trend.res $'CHR\tVARIANT\tPOS\tALT\tPHENO\tP_TREND\tP_ABT\tP_GENO2DF'
expect_has cc.fisher.res $'CHR\tVARIANT\tPOS\tALT\tPHENO\tP_FISHER'
# Fisher (DOM of --model fisher): c5 is monomorphic (NA here, 1 there)
cmp_p cc.fisher.res "$M/plink_fisher.txt" 6 c5 || fail "Fisher vs PLINK"
expect_has cc.fisher.res $'c5\t17336\t<NA>\tPHENOTYPE\tNA'
# Trend, allelic, genotypic: the singleton and doubleton have no
# homozygote of the counted allele, so no genotypic test here (PLINK
# drops the empty column)
for t in TREND:6 ALLELIC:7 GENO:8; do
	awk -F'\t' -v t=${t%:*} '$2==t {print $1"\t"$3}' "$M/plink_model.txt" >peer.$t
	skip=c5; [ ${t%:*} = GENO ] && skip=c5,c6,c7
	cmp_p cc.trend.res peer.$t ${t#*:} $skip || fail "$t vs PLINK"
done
expect_has cc.trend.res $'c6\t21553\tG\tPHENOTYPE'
grep -P '^1\tc6\t' cc.trend.res | grep -q $'\tNA$' || fail "singleton genotypic test should be NA"

# r (unsigned, PLINK's 6 digits) and D' (1e-4) on the pairs of --r; every
# variant also with itself, neighbours once
awk -F'\t' 'NR==FNR { r[$1" "$2] = $3; next } FNR>1 && ($1" "$2 in r) { n++
	q = r[$1" "$2]; q = q < 0 ? -q : q; v = $3 < 0 ? -$3 : $3; d = v - q; d = d < 0 ? -d : d
	if (d > 5e-6 * q + 1e-6) { print $1, $2, v, q; bad++ } }
	END { if (bad || n != 793) { print n, bad; exit 1 } }' "$M/plink_r.txt" cc.ld.res || fail "r vs PLINK --r"
awk -F'\t' 'NR==FNR { r[$1" "$2] = $3; next } FNR>1 && ($1" "$2 in r) { n++
	d = $5 - r[$1" "$2]; d = d < 0 ? -d : d; if (d > 1e-4) { print $1, $2, $5, r[$1" "$2]; bad++ } }
	END { if (bad || n != 793) { print n, bad; exit 1 } }' "$M/plink_dp.txt" cc.ld.res || fail "D' vs PLINK --r2 dprime"
[ "$(awk -F'\t' 'FNR>1 && $1==$2' cc.ld.res | wc -l)" = 100 ] || fail "self pairs"
[ "$(awk -F'\t' 'FNR>1 {print $2"\t"$1}' cc.ld.res | grep -cFx -f - <(awk -F'\t' 'FNR>1 && $1!=$2 {print $1"\t"$2}' cc.ld.res))" = 0 ] \
	|| fail "a window pair occurs twice"
[ "$(wc -l <cc.ld.res)" = 911 ] || fail "window pairs: $(wc -l <cc.ld.res) rows"
expect_has cc.ld.res $'c5\tc5\tNA\tNA\t1'

# Pruning: the reference lists exactly; counts near PLINK's
diff -q cc.prune.in.lst "$M/ref_prunepw.in" >/dev/null || fail "prunepw list"
run cv --bed "$M/cc" --prunevif 20,5,2 --out cv
diff -q cv.prune.in.lst "$M/ref_prunevif.in" >/dev/null || fail "prunevif list"
# Pruning alone (the genotypes stay packed) gives the same list
run cp --bed "$M/cc" --prunepw 20,5,0.5 --out cp
diff -q cp.prune.in.lst "$M/ref_prunepw.in" >/dev/null || fail "prunepw list without other analyses"
# A window wider than 65 variants: pairs up to 74 apart, with 1 and 3 threads
for t in 1 3; do
	run cw$t --bed "$M/cc" --prunepw 75,2,0.1 --thread $t --out cw$t
	diff -q cw$t.prune.in.lst "$M/ref_prunepw_wide.in" >/dev/null || fail "wide-window prunepw list ($t threads)"
done
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; d = d < 0 ? -d : d; exit !(d <= 2 || d <= 0.03 * b) }'; }
near "$(wc -l <cc.prune.in.lst)" "$(awk '$1=="pairwise" {print $2}' "$M/plink_prune_counts.txt")" || fail "pairwise count vs PLINK"
near "$(wc -l <cv.prune.in.lst)" "$(awk '$1=="vif" {print $2}' "$M/plink_prune_counts.txt")" || fail "VIF count vs PLINK"
[ $(($(wc -l <cc.prune.in.lst) + $(wc -l <cc.prune.out.lst))) = 100 ] || fail "every variant listed once"

# Same files for 1 and 4 threads
run c4 --bed "$M/cc" --trend --fisher --ld --ldbin 9 --prunepw 20,5,0.5 --thread 4 --out c4
for s in trend.res fisher.res ld.res prune.in.lst prune.out.lst; do cmp -s cc.$s c4.$s || fail "$s differs with 4 threads"; done

# Refused pruning arguments
for a in 10,5 0,5,0.5 10,0,0.5 10,x,0.5 10,5,1.5 10,5,-0.1 10,5,abc; do
	run bad --bed "$M/cc" --prunepw "$a" --out bad
	expect_rc bad 1
	expect_has bad.err "Argument [$a] is not valid for --prunepw"
done
run badv --bed "$M/cc" --prunevif 10,5 --out badv
expect_has badv.err "Argument [10,5] is not valid for --prunevif"
run both --bed "$M/cc" --prunevif 10,5,2 --prunepw 10,5,0.5 --out both
expect_has both.err "[--prunevif] option and [--prunepw] option are mutually exclusive!"

# Density and Ts/Tv vs vcftools --SNPdensity/--TsTv 10000: vcftools skips
# the monomorphic c5 (bin 1 of chromosome 1) and writes 0 for a bin
# without transversions, where the ratio is NA here
run w --bed "$M/cc" --density 10000 --tstv 10000 --out w
awk -F'\t' 'NR==FNR { d[$1" "$2/10000] = $3; t[$1" "$2/10000] = $4; next }
	FILENAME ~ /density/ && FNR>1 && $1 <= 2 { n = split($5, a, ","); for (i = 1; i <= n; i++) {
		k = $1" "(i-1); want = (k in d) ? d[k] : 0; if (k == "1 1") want++
		if (a[i] != want) { print "density", k, a[i], want; bad++ } } }
	FILENAME ~ /tstv/ && FNR>1 && $1 <= 2 { n = split($5, a, ","); for (i = 1; i <= n; i++) {
		k = $1" "(i-1); if (!(k in t)) continue; v = a[i] == "NA" ? 0 : a[i]; e = v - t[k]; e = e < 0 ? -e : e
		if (e > 1e-5) { print "tstv", k, a[i], t[k]; bad++ } } }
	END { exit bad > 0 }' "$M/vcftools_tstv.txt" w.density.variant.lst w.tstv.variant.lst || fail "windows vs vcftools"
grep -q $'^1\t10000\t201265\t21\t' w.tstv.chr.lst || fail "tstv.chr.lst row"
grep -qP '^3\t10000\t0\t1\t0$' w.density.variant.lst || fail "empty chromosome row"

# F_ST per variant vs vcftools --weir-fst-pop (three groups)
run f --bed "$M/fst" --sampvar "$M/pop.txt" --fst POP --out f
expect_has f.err "[3] groups found for Fst computation"
awk -F'\t' 'NR==FNR { w[$2] = $3; next } FNR>1 { n++; d = $5 - w[$3]; d = d < 0 ? -d : d; if (d > 1e-3) { print $2, $5, w[$3]; bad++ } }
	END { if (bad || n != 300) exit 1 }' "$M/vcftools_fst.txt" f.fst.res || fail "F_ST vs vcftools"
# Groups drawn regardless of the true ones: F_ST near 0 on average
awk 'NR==1 {print; next} {print $1, $2, "G" (NR % 3)}' "$M/pop.txt" >perm.txt
run fp --bed "$M/fst" --sampvar perm.txt --fst POP --out fp
awk -F'\t' 'FNR>1 { s += $5; n++ } END { m = s / n; exit !(m > -0.005 && m < 0.005) }' fp.fst.res || fail "permuted groups not near 0"
# A group left without samples does not count
awk 'NR>1 && $3=="C" {print $1, $2}' "$M/pop.txt" >dropC.txt
run fd --bed "$M/fst" --sampvar "$M/pop.txt" --fst POP --remsamp dropC.txt --out fd
expect_rc fd 0
expect_has fd.err "[2] groups found for Fst computation"
[ "$(awk -F'\t' 'FNR>1 && $5!="NA"' fd.fst.res | wc -l)" -gt 290 ] || fail "F_ST with a dropped group"
awk 'NR>1 && $3!="A" {print $1, $2}' "$M/pop.txt" >keepA.txt
run f1 --bed "$M/fst" --sampvar "$M/pop.txt" --fst POP --remsamp keepA.txt --out f1
expect_rc f1 1
expect_has f1.err "Only one group exists in Fst group info, can't do anymore!"

# Gene-level F_ST: a ratio of sums over the gene's variants, as vcftools'
# weighted estimate over the same positions
run fg --bed "$M/fst" --sampvar "$M/pop.txt" --fst POP --set "$M/fst_genes.txt" --out fg
awk -F'\t' 'NR==FNR { w[$1] = $2; next } FNR>1 { n++; d = ($3 - w[$1]) / w[$1]; d = d < 0 ? -d : d; if (d > 1e-3) { print; bad++ } }
	END { exit bad || n != 3 }' "$M/vcftools_fst_gene.txt" fg.fst.res || fail "gene-level F_ST vs vcftools"
[ "$(cut -f2 fg.fst.res | tr '\n' ' ')" = "NVARIANT 100 100 151 " ] || fail "gene-level F_ST variant counts"

# LoD on hand-built families
run l --bed "$M/lod" --lod --out l
expect_has l.err "[3/4] nuclear families are included to LoD analysis"
awk -F'\t' 'BEGIN { want["ls0"] = 0.451545; want["ls1"] = 0.150515; want["ls2"] = 0; want["ls3"] = 3.01030; want["ls4"] = 0
		dec["ls0"] = dec["ls1"] = dec["ls2"] = dec["ls4"] = "AMBIGUOUS"; dec["ls3"] = "LINKED" }
	FNR>1 { d = $5 - want[$2]; d = d < 0 ? -d : d; if (d > 1e-3 || $7 != dec[$2]) { print; bad++ } n++ }
	END { exit bad || n != 5 }' l.lod.res || fail "LoD values"

# A gene of one variant gives that variant's LoD row
printf 'G0 ls0\nG1 ls1\nG2 ls2\nG3 ls3\nG4 ls4\n' >lodgenes.txt
run lg --bed "$M/lod" --lod --set lodgenes.txt --out lg
[ "$(cut -f2- lg.lod.res | tail -n +2)" = "$(cut -f5- l.lod.res | tail -n +2)" ] || fail "gene-level LoD of one-variant genes"

# Lists and summary
run s --bed "$M/cc" --monotone --singleton --doubleton --famuniq --variantsummary --out s
expect_has s.variant.monotone.res $'1\tc5\t17336\t<NA>'
expect_has s.variant.singleton.res $'1\tc6\t21553\t'
expect_has s.variant.doubleton.res $'1\tc7\t26239\t'
[ "$(wc -l <s.variant.singleton.res)" = 2 ] || fail "singleton list"
grep -qP '^1\tc6\t21553\t.\tF4\t1$' s.variant.famuniq.res || fail "famuniq row of the singleton"
! grep -qP '\tc7\t' s.variant.famuniq.res || fail "doubleton in two families listed"
expect_has s.summary.variant.res $'CHR\tMINPOS\tMAXPOS\tNSNV\tNMONO\tNSINGLETON\tNDOUBLETON'
grep -qP '^OVERALL\t-\t-\t100\t1\t1\t1$' s.summary.variant.res || fail "summary totals"
grep -qP '^3\t-1\t-1\t0\t0\t0\t0$' s.summary.variant.res || fail "empty chromosome summary"
finish
