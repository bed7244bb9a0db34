#!/usr/bin/env bash
# Multi-phenotype family QLS (--mfqls, single-variant layout, two
# dichotomous traits, prevalence coding): korvan against a numpy
# recomputation of the statistic of every variant (bench/mfqls_numpy.py)
# on 1,000 trios (3,000 samples) x 100,000 variants (bench/make_trios.py),
# K twice the pedigree kinship (--kinship), prevalences 0.1 and 0.2.  The
# first trait is the .fam status, the second a fixed pattern (every
# seventh sample a case).  korvan's time includes reading the fileset.
# Usage: bash bench/run_mfqls.sh [threads=4] [reps=1]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-1}
WORK=${BENCH_DIR:-build/bench_fqls}
. bench/lib.sh
bench_prepare
[ -f "$WORK/t.bed" ] || /usr/bin/python3 bench/make_trios.py "$WORK/t" 1000 100000
awk 'BEGIN { print "FID IID A1 A2" } { print $1, $2, $6, (NR % 7 == 0) + 1 }' "$WORK/t.fam" >"$WORK/t.m2.txt"
read -r KT KM < <(best ./build/korvan --bed "$WORK/t" --sampvar "$WORK/t.m2.txt" --pname A1,A2 --mfqls \
	--prevalence 0.1,0.2 --kinship --thread "$THREADS" --out "$WORK/korvan")
read -r PT PM < <(best /usr/bin/python3 bench/mfqls_numpy.py "$WORK/t" "$WORK/t.m2.txt")
echo "MFQLS 2 traits 3000 x 100000: korvan ${KT}s ${KM}KiB (threads $THREADS) | numpy ${PT}s ${PM}KiB | ratio numpy/korvan $(ratio "$PT" "$KT")"
echo "peer: $(/usr/bin/python3 -c 'import numpy, scipy; print("numpy", numpy.__version__, "scipy", scipy.__version__)')"
