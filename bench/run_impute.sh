#!/usr/bin/env bash
# Missing-genotype imputation under the pedigree kinship: korvan --impute
# --kinship against the numpy recomputation of bench/impute_numpy.py on
# 1,000 trios (3,000 samples) x 20,000 variants with 1% of the cells
# missing (bench/make_trios.py).  korvan's time includes reading the
# fileset, the frequencies and the pedigree kinship; the imputed matrix is
# kept in memory by both (no file written).
# Usage: bash bench/run_impute.sh [threads=4] [reps=1]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-1}
WORK=${BENCH_DIR:-build/bench_impute}
. bench/lib.sh
bench_prepare
[ -f "$WORK/t.bed" ] || /usr/bin/python3 bench/make_trios.py "$WORK/t" 1000 20000
read -r K1 M1 < <(best ./build/korvan --bed "$WORK/t" --impute --kinship --thread 1 --out "$WORK/k1")
read -r KT KM < <(best ./build/korvan --bed "$WORK/t" --impute --kinship --thread "$THREADS" --out "$WORK/kt")
read -r PT PM < <(best /usr/bin/python3 bench/impute_numpy.py "$WORK/t")
echo "impute --kinship 3000 x 20000: korvan ${K1}s ${M1}KiB (1 thread), ${KT}s ${KM}KiB (threads $THREADS)" \
	"| numpy ${PT}s ${PM}KiB | ratio numpy/korvan $(ratio "$PT" "$KT") ($THREADS threads), $(ratio "$PT" "$K1") (1 thread)"
echo "peer: $(/usr/bin/python3 -c 'import numpy; print("numpy", numpy.__version__)')"
machine_load
