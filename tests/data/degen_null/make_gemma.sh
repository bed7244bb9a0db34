#!/bin/bash
# GEMMA (Debian package gemma) on the fixture of make_fixture.py, the peer
# of the collinear-covariate rows of tests/e2e/test_degen_null.sh:
#   dn.cXX.txt.gz  GEMMA's centred relatedness (gemma -gk 1) of the 60
#                  samples, double-centred as GEMMA's -lmm does with the
#                  matrix it is given (every sample is analysed), .fam
#                  order, no header: the form --cor reads
#   gemma_c1.tsv   GEMMA's -lmm 4 with that matrix, Y and the covariates 1,
#                  C1 (-c has no implicit intercept), -lmax 1e6, no MAF or
#                  missingness filter: rs, p_wald, p_lrt, p_score.  GEMMA
#                  given C2 = 2 C1 + 1 as well fails (22 eigenvalues of its
#                  design matrix near zero, p_wald 0 for every variant), so
#                  the reference of the run with C2 is GEMMA's run without it
# Run in this folder.
set -e
command -v gemma >/dev/null || apt-get install -y gemma >/dev/null
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cp dn.bed dn.bim "$T"/
awk 'NR == FNR { if (FNR > 1) y[$1 " " $2] = $3; next } { $6 = y[$1 " " $2]; print }' dn.pheno dn.fam > "$T"/dn.fam
awk 'NR > 1 { print 1, $4 }' dn.pheno > "$T"/c1.txt
( cd "$T" && gemma -bfile dn -gk 1 -o dn > gk.log 2>&1 )
/usr/bin/python3 - "$T"/output/dn.cXX.txt "$T"/k.txt <<'PY'
import sys
import numpy as np
K = np.loadtxt(sys.argv[1])
C = np.eye(len(K)) - 1.0 / len(K)
np.savetxt(sys.argv[2], C @ K @ C, fmt="%.10g", delimiter="\t")
PY
gzip -9n < "$T"/k.txt > dn.cXX.txt.gz
( cd "$T" && gemma -bfile dn -k k.txt -c c1.txt -lmm 4 -lmax 1e6 -miss 1 -maf 0 -o g1 > g1.log 2>&1 )
awk -F'\t' 'BEGIN { OFS = "\t" } { print $2, $13, $14, $15 }' "$T"/output/g1.assoc.txt > gemma_c1.tsv
dpkg-query -W gemma > gemma_version.txt
