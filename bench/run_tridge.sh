#!/usr/bin/env bash
# Truncated ridge regression: korvan --tridge (five folds x 100 lambdas,
# then the full-data path) against R glmnet's cv.glmnet(alpha = 0) with the
# same 100 lambdas (glmnet's scale, 2 lambda / n) and 5 fixed folds, on
# 1,000 samples x 2,000 variants (plink1.9 --simulate, half cases).  R's
# time is that of the cv.glmnet call alone (reading the table excluded).
# Usage: bash bench/run_tridge.sh [threads=1] [reps=1]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-1}
REPS=${2:-1}
WORK=${BENCH_DIR:-build/bench_tridge}
. bench/lib.sh
bench_prepare
bench_simulate 1000 2000
[ -f "$WORK/sim.raw" ] || plink1.9 --bfile "$WORK/sim" --recode A --out "$WORK/sim" >/dev/null
read -r KT KM < <(best ./build/korvan --bed "$WORK/sim.bed" --tridge --thread "$THREADS" --out "$WORK/korvan")
RT=$(Rscript bench/tridge_glmnet.R "$WORK/sim.raw")
echo "tridge 1000 x 2000: korvan ${KT}s ${KM}KiB (threads $THREADS) | R cv.glmnet ${RT}s | ratio korvan/glmnet $(ratio "$KT" "$RT")"
echo "peer: glmnet $(Rscript -e 'cat(as.character(packageVersion("glmnet")))'), $(R --version | head -1)"
