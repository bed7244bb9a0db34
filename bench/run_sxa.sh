#!/usr/bin/env bash
# Study-design sample selection: korvan --sxa --nsamp 150 on 200 samples
# (20 nuclear families of two parents and eight children, K twice the
# pedigree kinship, --kinship) against the step-wise search alone of the
# numpy implementation of its definitions (tests/data/sxa/make_ref.py,
# every start (timed on the first 4, 1 for the definition form, and
# extrapolated to all 200), one BLAS thread, each set variance as
# tr(K_SS) - tr(((K^-1)_SS)^-1) from one inverse, and again by the
# definition, a solve with K_RR per set variance).  korvan's time is the
# whole run: reading, kinship, conditional variances, the search, the
# random completion and the 2,000 random sets of the expectations.
# Usage: bash bench/run_sxa.sh [threads=4] [reps=3]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
WORK=${BENCH_DIR:-build/bench_sxa}
[ -x build/korvan ] || bash scripts/build.sh >/dev/null
mkdir -p "$WORK"
. bench/lib.sh
PY=$(/usr/bin/python3 tests/data/sxa/make_ref.py bench "$WORK")
PT=$(echo "$PY" | awk -F'\t' '$1 == "numpy_stepwise_seconds" { print $2 }')
PN=$(echo "$PY" | awk -F'\t' '$1 == "numpy_sv_evaluations" { print $2 }')
PD=$(echo "$PY" | awk -F'\t' '$1 == "numpy_direct_stepwise_seconds" { print $2 }')
read -r K1 M1 < <(best ./build/korvan --bed "$WORK/bench" --kinship --sxa --nsamp 150 --seed 1 --thread 1 --out "$WORK/k1")
read -r KT MT < <(best ./build/korvan --bed "$WORK/bench" --kinship --sxa --nsamp 150 --seed 1 --thread "$THREADS" --out "$WORK/kt")
cmp -s "$WORK/k1.sampsel.res" "$WORK/kt.sampsel.res" || echo "WARNING: --thread 1 and --thread $THREADS differ"
echo "sxa 200 samples, --nsamp 150: korvan ${K1}s ${M1}KiB (1 thread), ${KT}s ${MT}KiB ($THREADS threads) | numpy step-wise alone ${PT}s ($PN set variances, 1 BLAS thread) | ratio numpy/korvan $(ratio "$PT" "$K1") (1 thread), $(ratio "$PT" "$KT") ($THREADS threads)"
echo "numpy step-wise with each set variance by the definition (np.linalg.solve of K_RR): ${PD}s | ratio numpy/korvan $(ratio "$PD" "$K1") (1 thread), $(ratio "$PD" "$KT") ($THREADS threads)"
echo "peer: $(/usr/bin/python3 -c 'import numpy, sys; print("python", sys.version.split()[0], "numpy", numpy.__version__)')"
machine_load
