#!/bin/bash
# GEMMA's score test (-lmm 3) of Y on the fixture of make_score.py, with the
# same relatedness (kin.txt) and covariates (intercept, AGE; the sample with
# AGE missing is left out by GEMMA too).  Writes gemma_score.tsv (rs,
# p_score of GEMMA) and gemma_null.txt (GEMMA's null-model lines of its log).
# Run in this folder with the Debian package gemma installed.
set -e
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cp fam.bed fam.bim "$T"/
awk 'NR > 1 { print $3 }' traits.txt > "$T"/y.txt
paste -d' ' <(cut -d' ' -f1-5 fam.fam) "$T"/y.txt > "$T"/fam.fam
awk 'NR > 1 { print 1, ($5 == "-9" ? "NA" : $5) }' traits.txt > "$T"/cov.txt
cp kin.txt "$T"/kin.txt
( cd "$T" && gemma -bfile fam -k kin.txt -c cov.txt -lmm 3 -miss 0.05 -maf 0.0001 -o g > gemma.log 2>&1 )
gemma 2>&1 | head -1 | sed 's/^/# /' > gemma_score.tsv
awk 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; print "VARIANT\tP_SCORE"; next }
	{ print $c["rs"] "\t" $c["p_score"] }' "$T"/output/g.assoc.txt >> gemma_score.tsv
grep -E "pve|vg|ve|REMLE|MLE" "$T"/output/g.log.txt > gemma_null.txt || true
