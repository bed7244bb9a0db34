#!/usr/bin/env bash
# Q-test: korvan --qtest against a numpy/scipy recomputation of Q1 and Q2
# (bench/qtest_numpy.py) on 5,000 samples x 2,000 genes of 20 rare
# variants (plink1.9 --simulate-qt, frequencies 0.005-0.05).  korvan's
# time includes reading the fileset and its Q3; the peer computes Q1 and Q2
# only.
# Usage: bash bench/run_qtest.sh [threads=1] [reps=1]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-1}
REPS=${2:-1}
WORK=${BENCH_DIR:-build/bench_qtest}
. bench/lib.sh
bench_prepare
if [ ! -f "$WORK/q.bed" ]; then
	echo "40000 r 0.005 0.05 0 0" >"$WORK/q.sim"
	plink1.9 --simulate-qt "$WORK/q.sim" --simulate-n 5000 --seed 3 --make-bed --out "$WORK/q" >/dev/null
	awk '{ g = int((NR - 1) / 20); s[g] = s[g] " " $2 } END { for (g = 0; g < 2000; g++) printf "G%04d%s\n", g, s[g] }' \
		"$WORK/q.bim" >"$WORK/q.set"
fi
read -r KT KM < <(best ./build/korvan --bed "$WORK/q.bed" --set "$WORK/q.set" --qtest --noweight \
	--thread "$THREADS" --out "$WORK/korvan")
read -r PT PM < <(best /usr/bin/python3 bench/qtest_numpy.py "$WORK/q" "$WORK/q.set")
echo "qtest 5000 x 2000 genes of 20: korvan ${KT}s ${KM}KiB (threads $THREADS) | numpy ${PT}s ${PM}KiB | ratio numpy/korvan $(ratio "$PT" "$KT")"
echo "peer: $(/usr/bin/python3 -c 'import numpy, scipy; print("numpy", numpy.__version__, "scipy", scipy.__version__)')"
