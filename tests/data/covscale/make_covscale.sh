#!/bin/bash
# Makes the covariate-scale fixture (make_covscale.py) and the Q-test's
# reference table of it with weights 1 (tests/data/qtest/qtest_oracle.py:
# numpy/scipy from the published definition, a repeated eigenvalue's
# components tested together).  Run once, outputs committed.
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/python3 make_covscale.py
/usr/bin/python3 ../qtest/qtest_oracle.py noweight ../covscale/cs ../covscale/cs.txt Y AGE \
	../covscale/cs.set ../covscale/cs.gs >ref_qtest_noweight.tsv
