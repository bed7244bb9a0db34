#!/bin/bash
# Makes the Q-test fixture and its reference values.
# plink1.9 --simulate-qt draws 400 samples of 56 rare variants (8 of them
# with an effect); make_qtest_fixture.py writes them as the fileset qt
# with a covariate, a copy of one variant (a duplicate), a variant without
# carriers, a few missing genotypes and the gene and gene-set files;
# qtest_oracle.py recomputes the gene table by numpy/scipy (mpmath's
# integral for the tails of the two-term mixtures).  Run once, outputs committed.
set -euo pipefail
cd "$(dirname "$0")"
T=$(mktemp -d); trap 'rm -rf "$T"' EXIT
printf '48 r 0.004 0.04 0 0\n8 c 0.01 0.04 0.012 0\n' >"$T/sim.txt"
plink1.9 --simulate-qt "$T/sim.txt" --simulate-n 400 --seed 7 --make-bed --out "$T/sim" >/dev/null
plink1.9 --bfile "$T/sim" --recode A --out "$T/sim" >/dev/null
/usr/bin/python3 make_qtest_fixture.py "$T/sim.raw"
for w in noweight default; do
	/usr/bin/python3 qtest_oracle.py $w >ref_qtest_$w.tsv
done
