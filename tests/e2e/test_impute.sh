#!/bin/bash
# Missing-genotype imputation (--impute, --makeimpute) against the direct
# numpy computation of tests/data/impute/make_fixture.py:
#  - families with a given relatedness matrix (--cor): conditional
#    expectation given the observed genotypes of the variant; the matrix
#    is 0 between families, so each family is imputed on its own;
#  - the same families with the pedigree kinship (--kinship, family-block
#    inverses), which is the same matrix here;
#  - a dense matrix (every pair related a little): the whole observed
#    block is inverted per variant;
#  - that dense matrix under --kinship: family-block inverses, products
#    over all observed samples;
#  - founders only: the frequency rule with the X and Y ploidies;
#  - a matrix under which the rule leaves [0, 2]: the values are clamped;
#  - --thread 1 and --thread 4 give the same file.
# The file is written with "%g" (six significant digits): values agree to
# 5e-6 relative (1e-6 absolute near 0).
. "$(dirname "$0")/lib.sh"
D="$DATA/impute"

# close <ours> <reference>: same shape, every value within the tolerance
close() {
	awk -v F="$2" 'BEGIN { FS = "\t" }
		{ n = split($0, a, "\t"); if (a[n] == "") n--
		  if ((getline line < F) <= 0) { print "reference ends at line " NR; bad = 1; exit }
		  m = split(line, b, "\t")
		  if (m != n) { print "line " NR ": " n " values, reference " m; bad = 1; exit }
		  for (i = 1; i <= n; i++) { d = a[i] - b[i]; if (d < 0) d = -d
			t = b[i] < 0 ? -b[i] : b[i]; if (d > 5e-6 * t + 1e-6) { print "line " NR " col " i ": " a[i] " vs " b[i]; bad = 1 } } }
		END { if ((getline line < F) > 0) { print "reference has more lines"; bad = 1 } exit bad }' "$1"
}

for t in 1 4; do
	run cor$t --ped "$D/fam.ped" --map "$D/fam.map" --cor "$D/fam.cor" --impute --makeimpute --thread $t --out cor$t
	expect_rc cor$t 0
	expect_has cor$t.err "Impute with family structure"
	expect_has cor$t.err "Imputed dataset is exported to [cor$t.imputed.dosage]"
	expect_has cor$t.err "24/24 variants imputed"
	close cor$t.imputed.dosage "$D/ref_fam.tsv" || fail "--cor imputation (--thread $t) differs from the reference"
done
cmp -s cor1.imputed.dosage cor4.imputed.dosage || fail "--thread 1 and --thread 4 differ (--cor)"

for t in 1 4; do
	run kin$t --ped "$D/fam.ped" --map "$D/fam.map" --kinship --impute --makeimpute --thread $t --out kin$t
	expect_rc kin$t 0
	close kin$t.imputed.dosage "$D/ref_fam.tsv" || fail "--kinship imputation (--thread $t) differs from the reference"
done
cmp -s kin1.imputed.dosage kin4.imputed.dosage || fail "--thread 1 and --thread 4 differ (--kinship)"

for t in 1 4; do
	run den$t --ped "$D/fam.ped" --map "$D/fam.map" --cor "$D/dense.cor" --impute --makeimpute --thread $t --out den$t
	expect_rc den$t 0
	close den$t.imputed.dosage "$D/ref_dense.tsv" || fail "dense --cor imputation (--thread $t) differs from the reference"
	run kx$t --ped "$D/fam.ped" --map "$D/fam.map" --kinship --cor "$D/dense.cor" --impute --makeimpute --thread $t --out kx$t
	expect_rc kx$t 0
	close kx$t.imputed.dosage "$D/ref_kincross.tsv" || fail "--kinship --cor imputation (--thread $t) differs from the reference"
done
cmp -s den1.imputed.dosage den4.imputed.dosage || fail "--thread 1 and --thread 4 differ (dense --cor)"
cmp -s kx1.imputed.dosage kx4.imputed.dosage || fail "--thread 1 and --thread 4 differ (--kinship --cor)"
cmp -s den1.imputed.dosage cor1.imputed.dosage && fail "the dense matrix gives the block-diagonal result"

for t in 1 4; do
	run fo$t --ped "$D/fo.ped" --map "$D/fo.map" --impute --makeimpute --thread $t --out fo$t
	expect_rc fo$t 0
	expect_has fo$t.err "Impute with minor allele frequency"
	close fo$t.imputed.dosage "$D/ref_fo.tsv" || fail "frequency imputation (--thread $t) differs from the reference"
done
cmp -s fo1.imputed.dosage fo4.imputed.dosage || fail "--thread 1 and --thread 4 differ (frequency rule)"

# A relatedness of another scale per sample (wide.cor): the conditional
# expectation leaves [0, 2] at 8 calls; the values written are kept within
# the range of a genotype, the others equal the reference
run wide --ped "$D/fam.ped" --map "$D/fam.map" --cor "$D/wide.cor" --impute --makeimpute --out wide
expect_rc wide 0
close wide.imputed.dosage "$D/ref_wide.tsv" || fail "wide --cor imputation differs from the reference"
tr '\t' '\n' <wide.imputed.dosage | awk '$1 != "" && ($1 < 0 || $1 > 2) { bad++ } END { exit bad > 0 }' \
	|| fail "imputed values outside [0, 2]: $(tr '\t' '\n' <wide.imputed.dosage | grep . | sort -g | sed -n '1p;$p' | tr '\n' ' ')"

# --impute alone keeps the matrix for the analyses and writes no file
run only --ped "$D/fo.ped" --map "$D/fo.map" --impute --out only
expect_rc only 0
expect_nofile only.imputed.dosage
finish
