#!/usr/bin/env bash
# Missing-genotype imputation: korvan --impute against the numpy
# recomputation of bench/impute_numpy.py (1% of the cells missing,
# bench/make_trios.py):
#  - under the pedigree kinship (--kinship) on 1,000 trios (3,000 samples)
#    x 20,000 variants (numpy: one product per missing pattern of a trio);
#  - under a dense relatedness matrix (--cor, 0.9 times twice the kinship
#    plus 0.1) on 300 trios (900 samples) x 2,000 variants (numpy: one
#    solve of the observed block per variant, the rule as written).  korvan's time includes reading the
# fileset, the frequencies and the pedigree kinship; the imputed matrix is
# kept in memory by both (no file written).
# numpy runs with one BLAS thread (its threaded solves of small blocks
# only contend on a shared machine).
# numpy runs with one BLAS thread: its threaded solves of blocks this
# small only contend on a shared machine.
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
read -r PT PM < <(best env OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 /usr/bin/python3 bench/impute_numpy.py "$WORK/t")
echo "impute --kinship 3000 x 20000: korvan ${K1}s ${M1}KiB (1 thread), ${KT}s ${KM}KiB (threads $THREADS)" \
	"| numpy ${PT}s ${PM}KiB | ratio numpy/korvan $(ratio "$PT" "$KT") ($THREADS threads), $(ratio "$PT" "$K1") (1 thread)"
[ -f "$WORK/d.bed" ] || /usr/bin/python3 bench/make_trios.py "$WORK/d" 300 2000
[ -f "$WORK/d.cor" ] || /usr/bin/python3 bench/impute_numpy.py "$WORK/d" "$WORK/d.cor" make
read -r D1 DM1 < <(best ./build/korvan --bed "$WORK/d" --cor "$WORK/d.cor" --impute --thread 1 --out "$WORK/d1")
read -r DT DMT < <(best ./build/korvan --bed "$WORK/d" --cor "$WORK/d.cor" --impute --thread "$THREADS" --out "$WORK/dt")
read -r PD PDM < <(best env OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 /usr/bin/python3 bench/impute_numpy.py "$WORK/d" "$WORK/d.cor")
echo "impute --cor dense 900 x 2000: korvan ${D1}s ${DM1}KiB (1 thread), ${DT}s ${DMT}KiB (threads $THREADS)" \
	"| numpy ${PD}s ${PDM}KiB | ratio numpy/korvan $(ratio "$PD" "$DT") ($THREADS threads), $(ratio "$PD" "$D1") (1 thread)"
echo "peer: $(/usr/bin/python3 -c 'import numpy; print("numpy", numpy.__version__)')"
machine_load
