# Kernel gene tests in gene.res on the gene-level fixture against the numpy
# sample-space reference of tests/data/skat (make_gene_ref.py): SKAT and
# SKAT-O on a continuous trait with a --cor matrix, SKAT of Wu et al. with
# independent samples, RODVEL and its --makerodvel summaries on the binary
# trait, RODVELX; single-variant genes in gene.fail.lst; thread counts give
# the same table; refused and not-available options.
. "$(dirname "$0")/lib.sh"
G="$DATA/skat/gene"
S="$DATA/skat"
BASE=(--bed "$G/gene" --sampvar "$G/traits.txt" --set "$G/genes.txt")

# near <res> <ref> <abs> <rel> <col...>: every ref row (by GENE) and named
# column (comma lists element-wise) within abs + rel * |ref|; NA only for NA
near() {
	local res=$1 ref=$2 abs=$3 rel=$4; shift 4
	awk -F'\t' -v abs="$abs" -v rel="$rel" -v cols="$*" '
	function a(x) { return x < 0 ? -x : x }
	FNR == 1 { for (i = 1; i <= NF; i++) col[FILENAME, $i] = i; next }
	FILENAME == ARGV[1] { for (i = 1; i <= NF; i++) val[$2, i] = $i; next }
	{
		rows++
		nc = split(cols, C, " ")
		for (k = 1; k <= nc; k++) {
			ci = col[ARGV[1], C[k]]; ri = col[FILENAME, C[k]]
			if (!ci || !ri) { print "no column " C[k]; bad++; continue }
			got = val[$1, ci]
			n1 = split(got, X, ","); n2 = split($ri, Y, ",")
			if (n1 != n2) { print $1 " " C[k] ": " got " vs " $ri; bad++; continue }
			for (e = 1; e <= n1; e++) {
				if (X[e] == "NA" || Y[e] == "NA") { if (X[e] != Y[e]) { print $1 " " C[k] ": " X[e] " vs " Y[e]; bad++ }; continue }
				if (a(X[e] - Y[e]) > abs + rel * a(Y[e])) { print $1 " " C[k] ": " X[e] " vs " Y[e]; bad++ }
			}
		}
	}
	END { if (!rows) { print "no reference rows"; bad++ } exit bad > 0 }' "$res" "$ref" || fail "$res against $ref: $*"
}

# Continuous trait, relatedness from --cor: SKAT over Phi, SKAT-O over P
run cont "${BASE[@]}" --pname Q --cname AGE --cor "$G/kin.txt" --skat --skato --makerodvel --betaweight 1,25 --out cont
expect_rc cont 0
near cont.gene.res "$S/ref_cont.tsv" 0 1e-5 STAT_SKAT STAT_CALPHA STAT_BURDEN
near cont.gene.res "$S/ref_cont.tsv" 2e-4 0 P_SKAT
near cont.gene.res "$S/ref_cont.tsv" 0 1e-5 P_CALPHA P_BURDEN cAlphaDf Burden_df
near cont.gene.res "$S/ref_cont.tsv" 1e-6 1e-4 FV_STATS FV_COVAR
near cont.gene.res "$S/ref_cont.tsv" 0 0 RHO_SKATO
near cont.gene.res "$S/ref_cont.tsv" 1e-4 0.03 P_SKATO
expect_has cont.gene.res "P_CALPHA	STAT_CALPHA	cAlphaDf	P_BURDEN	STAT_BURDEN	Burden_df	RHO_SKATO	P_SKATO	FV_VARIANTS	FV_MACS	FV_STATS	FV_COVAR"
expect_lacks cont.gene.res "nan"

# The same with four threads: the same table
run cont4 "${BASE[@]}" --pname Q --cname AGE --cor "$G/kin.txt" --skat --skato --makerodvel --betaweight 1,25 --thread 4 --out cont4
expect_rc cont4 0
cmp -s cont.gene.res cont4.gene.res || fail "--thread 4 changes gene.res"

# Independent samples, raw phenotype, no covariates: Wu et al.'s SKAT
run wu "${BASE[@]}" --pname Q --indep --nolmm --genetest --skat --betaweight 1,25 --out wu
expect_rc wu 0
near wu.gene.res "$S/ref_wu.tsv" 2e-4 0 P_SKAT

# RODVEL on the binary trait: the score-covariance route
run rv "${BASE[@]}" --pname B --cor "$G/kin.txt" --genetest --rodvel --makerodvel --betaweight 1,25 --out rv
expect_rc rv 0
near rv.gene.res "$S/ref_rodvel.tsv" 1e-7 1e-5 STAT_RODVELC STAT_RODVELB P_RODVELC P_RODVELB cAlphaDf Burden_df
near rv.gene.res "$S/ref_rodvel.tsv" 1e-6 1e-4 FV_STATS FV_COVAR
near rv.gene.res "$S/ref_rodvel.tsv" 0 0 RHO_RODVELO
near rv.gene.res "$S/ref_rodvel.tsv" 1e-4 0.03 P_RODVELO
expect_has rv.gene.res "P_RODVELC	STAT_RODVELC	cAlphaDf	P_RODVELB	STAT_RODVELB	Burden_df	RHO_RODVELO	P_RODVELO"
awk -F'\t' 'NR > 1 && $2 == "G00" { exit !($(NF-3) == "v000,v001,v002,v003,v004,v005") }' rv.gene.res ||
	fail "FV_VARIANTS of G00"

# RODVELX: division triples and their combination
run rx "${BASE[@]}" --pname B --cor "$G/kin.txt" --genetest --rodvelx --out rx
expect_rc rx 0
expect_has rx.err "RODVELX will be performed"
expect_has rx.gene.res "END	P_RODVELXB_0	P_RODVELXC_0	P_RODVELXO_0	P_RODVELXB_0.25"
expect_lacks rx.gene.res "STAT_CMC"
near rx.gene.res "$S/ref_rodvelx.tsv" 1e-6 1e-4 $(head -1 "$S/ref_rodvelx.tsv" | cut -f2- | grep -v O_ | tr '\t' ' ')
near rx.gene.res "$S/ref_rodvelx.tsv" 1e-4 0.03 P_RODVELXO_0 P_RODVELXO_0.5 P_RODVELXO_1
awk -F'\t' 'NR > 1 { for (i = 11; i <= NF; i++) if ($i < 0 || $i > 1) bad++ } END { exit bad > 0 }' rx.gene.res ||
	fail "RODVELX p-values outside [0, 1]"
run rx1 "${BASE[@]}" --pname B --cor "$G/kin.txt" --genetest --rodvelx --rodvelxndiv 1 --out rx1
expect_rc rx1 0
expect_has rx1.gene.res "END	P_RODVELXB_0	P_RODVELXC_0	P_RODVELXO_0	P_RODVEL_R1	P_RODVEL_R2"

# Male-only samples: the divisions scale nothing, every triple of a gene
# is the same
cp "$G/gene.bed" m.bed
cp "$G/gene.bim" m.bim
awk '{ $3 = 0; $4 = 0; $5 = 1; print }' "$G/gene.fam" >m.fam
run rxm --bed m --sampvar "$G/traits.txt" --set "$G/genes.txt" --pname B --cor "$G/kin.txt" --genetest --rodvelx --out rxm
expect_rc rxm 0
awk -F'\t' 'NR > 1 { for (k = 1; k < 5; k++) for (e = 0; e < 3; e++) if ($(11 + 3 * k + e) != $(11 + e)) bad++; n++ }
	END { exit bad > 0 || n == 0 }' rxm.gene.res || fail "male-only RODVELX triples differ between divisions"

# A single-variant gene: eight NA and the fail list, announced once
printf 'ONE v006\nTWO v012 v013\nSOLO v020\n' >one.txt
run one --bed "$G/gene" --sampvar "$G/traits.txt" --set one.txt --pname Q --cor "$G/kin.txt" --skato --out one
expect_rc one 0
expect_has one.gene.fail.lst "ONE"
expect_has one.gene.fail.lst "SOLO"
[ "$(grep -c 'List of genes including only one variant' one.err)" = 1 ] || fail "fail-list notice not once"
awk -F'\t' '$2 == "ONE" { n = 0; for (i = NF - 7; i <= NF; i++) n += $i == "NA"; exit n != 8 }' one.gene.res ||
	fail "single-variant gene lacks eight NA"

# --verbose writes each gene's SKAT eigenvalues; a gene name that is no
# file name component stops the run instead
printf 'TWO v012 v013\n' >two.txt
run ev --bed "$G/gene" --sampvar "$G/traits.txt" --set two.txt --pname Q --cor "$G/kin.txt" --genetest --skat --verbose --out ev
expect_rc ev 0
[ "$(awk -F'\t' '{ print NF - 1 }' ev.gs.EValue.TWO)" = 2 ] || fail "ev.gs.EValue.TWO does not hold two eigenvalues"
printf '../up v012 v013\n' >bad.txt
run evbad --bed "$G/gene" --sampvar "$G/traits.txt" --set bad.txt --pname Q --cor "$G/kin.txt" --genetest --skat --verbose --out evbad
expect_rc evbad 1
expect_nofile ../up
expect_nofile evbad.gs.EValue.../up

# SKAT p-values deep in the tail (traits T1-T17 of make_tail_ref.py, one
# gene with an effect each, over the relatedness): against the mpmath
# inversion of the mixture, 2e-4 of the p-value down to 1e-9 (the six
# printed digits and the refined Davies bound), 15% below, where the
# saddlepoint approximation takes over; never the Liu moment match
while read -r t g p; do
	run "tail$t" --bed "$G/gene" --sampvar "$S/traits_tail.txt" --set "$G/genes.txt" --pname "$t" --cor "$G/kin.txt" \
		--nolmm --genetest --skat --betaweight 1,25 --out "tail$t"
	expect_rc "tail$t" 0
	awk -F'\t' -v g="$g" -v p="$p" 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
		$2 == g { n++; d = $c["P_SKAT"] / p - 1; if (d < 0) d = -d
			if (d > (p >= 1e-9 ? 2e-4 : 0.15) || $c["SKATliu"] != 0) bad++ }
		END { exit n != 1 || bad > 0 }' "tail$t.gene.res" ||
		fail "tail$t: P_SKAT of $g is not near $p"
done < <(tail -n +2 "$S/ref_tail.tsv")

# Grids and refusals
run odiv "${BASE[@]}" --pname Q --cor "$G/kin.txt" --skato --skatodivs 0,x --out odiv
expect_rc odiv 1
expect_has odiv.err "[2]th optimal weight [x] is invalid"
# a binary trait is pointed to its kernel test
for t in skato skat; do
	run "o$t" "${BASE[@]}" --pname B --cor "$G/kin.txt" --genetest --$t --out "o$t"
	expect_rc "o$t" 1
	expect_has "o$t.err" "[--skat / --skato] option is not allowed when [binary phenotype, whose kernel test is --rodvel]"
	expect_nofile "o$t.gene.res"
done
run mf "${BASE[@]}" --pname B --cor "$G/kin.txt" --genetest --mfhom --out mf
expect_rc mf 1
expect_has mf.err "[--mfhom] option is not allowed when [one phenotype]"

# Multi-phenotype RODVEL against the dense Kronecker forms of
# make_mf_ref.py: raw phenotypes (2 and 3), and prevalence-centred B with Q
while read -r name form pnames opts; do
	# shellcheck disable=SC2086
	run "mf$name" "${BASE[@]}" --pname "$pnames" --cor "$G/kin.txt" --genetest --betaweight 1,25 --$form $opts --out "mf$name"
	expect_rc "mf$name" 0
	near "mf$name.gene.res" "$S/ref_mf_$name.tsv" 0 1e-5 STAT_CALPHA STAT_BURDEN P_CALPHA P_BURDEN cAlphaDf Burden_df
	near "mf$name.gene.res" "$S/ref_mf_$name.tsv" 0 0 RHO_SKATO
	near "mf$name.gene.res" "$S/ref_mf_$name.tsv" 1e-4 0.03 P_SKATO
	expect_lacks "mf$name.gene.res" "nan"
done <<'TABLE'
hom mfhom Q,AGE --nolmm
het mfhet Q,AGE,B --nolmm
pvhom mfhom B,Q --prevalence 0.1,0.2
pvhet mfhet B,Q --prevalence 0.1,0.2
TABLE
run mfhet4 "${BASE[@]}" --pname Q,AGE,B --cor "$G/kin.txt" --genetest --betaweight 1,25 --mfhet --nolmm --thread 4 --out mfhet4
cmp -s mfhet.gene.res mfhet4.gene.res || fail "--thread 4 changes the --mfhet table"
# a prevalence list neither of one value nor of one per phenotype
run mfpv "${BASE[@]}" --pname B,Q --cor "$G/kin.txt" --genetest --mfhom --prevalence 0.1,0.2,0.3 --out mfpv
expect_rc mfpv 1
expect_has mfpv.err "Number of given prevalence[3] should be matched with the number of phenotypes[2]"
# a sample with any phenotype missing is left out
awk 'NR == 2 { $4 = -9 } { print }' "$G/traits.txt" >mtr.txt
run mfmis --bed "$G/gene" --sampvar mtr.txt --set "$G/genes.txt" --pname Q,AGE --cor "$G/kin.txt" --genetest --mfhom --nolmm --out mfmis
expect_rc mfmis 0
awk -F'\t' 'NR > 1 && $3 != 199 { bad++ } END { exit bad > 0 || NR < 2 }' mfmis.gene.res || fail "--mfhom keeps a sample with a missing phenotype"
finish
