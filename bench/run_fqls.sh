#!/usr/bin/env bash
# Fast MQLS and FQLS: korvan --fastmqls --fastfqls against a numpy
# recomputation of both statistics (bench/fqls_numpy.py) on 1,000 trios
# (3,000 samples) x 100,000 variants (bench/make_trios.py), K twice the
# pedigree kinship (--kinship), prevalence 0.1, heritability 0.5.
# korvan's time includes reading the fileset and the pedigree kinship.
# Usage: bash bench/run_fqls.sh [threads=4] [reps=1]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-1}
WORK=${BENCH_DIR:-build/bench_fqls}
. bench/lib.sh
bench_prepare
[ -f "$WORK/t.bed" ] || /usr/bin/python3 bench/make_trios.py "$WORK/t" 1000 100000
read -r KT KM < <(best ./build/korvan --bed "$WORK/t" --fastmqls --fastfqls --prevalence 0.1 --heri 0.5 \
	--kinship --thread "$THREADS" --out "$WORK/korvan")
read -r PT PM < <(best /usr/bin/python3 bench/fqls_numpy.py "$WORK/t")
echo "fast MQLS+FQLS 3000 x 100000: korvan ${KT}s ${KM}KiB (threads $THREADS) | numpy ${PT}s ${PM}KiB | ratio numpy/korvan $(ratio "$PT" "$KT")"
echo "peer: $(/usr/bin/python3 -c 'import numpy; print("numpy", numpy.__version__)')"
