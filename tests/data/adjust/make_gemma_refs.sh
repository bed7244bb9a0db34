#!/bin/bash
# GEMMA references of test_adjust.sh (covariates in three scalings), made
# once and committed (needs the Debian package gemma and the fixture of
# make_fixture.py):
#   adj.cXX.txt.gz     GEMMA's centred relatedness of the 40 samples of adj
#                      (gemma -gk 1; every sample is analysed, so it is
#                      centred over the analysed ones as -lmm takes it),
#                      .fam order, no header: the form --cor reads
#   ref_gemma_AGE.tsv  gemma -lmm 4 of Y on a column of 1s and AGE (-c has
#                      no implicit intercept), -lmax 1e6, no MAF or
#                      missingness filter: rs, p_wald, p_lrt, p_score
#   ref_gemma_null.txt GEMMA's null-model lines (vg, ve, beta) with AGE,
#                      AGES = 1 + 1e-7 z and AGEB = 1e9 z + 3e10: GEMMA's
#                      fit with AGES is nan, with AGEB the one of AGE (its
#                      beta in AGEB's units)
# Run from anywhere: bash make_gemma_refs.sh
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
cp "$HERE/adj.bed" "$HERE/adj.bim" .
awk 'NR == FNR { if (FNR > 1) y[$2] = $3; next } { $6 = y[$2]; print }' "$HERE/adj.txt" "$HERE/adj.fam" >adj.fam
gemma -bfile adj -gk 1 -o adj >gk.log 2>&1
gzip -9n <output/adj.cXX.txt >"$HERE/adj.cXX.txt.gz"
: >"$HERE/ref_gemma_null.txt"
for c in AGE AGES AGEB; do
	awk -v c=$c 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == c) k = i; next } { print 1, $k }' "$HERE/adj.txt" >cov$c.txt
	gemma -bfile adj -k output/adj.cXX.txt -c cov$c.txt -lmm 4 -lmax 1e6 -miss 1 -maf 0 -o l$c >l$c.log 2>&1
	grep -E '^## (vg|ve|beta) estimate in the null model' output/l$c.log.txt | sed "s/^/$c\t/" >>"$HERE/ref_gemma_null.txt"
done
awk -F'\t' '{ print $2 "\t" $13 "\t" $14 "\t" $15 }' output/lAGE.assoc.txt >"$HERE/ref_gemma_AGE.tsv"
grep -i 'version' output/lAGE.log.txt | head -1 >>"$HERE/ref_gemma_null.txt" || true
