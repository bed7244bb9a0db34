#!/usr/bin/env bash
# Exhaustive MDR search: korvan --mdr --order 2 --cv 5 --top 1000 on a
# seeded case-control fileset (plink1.9 --simulate, half cases) against the
# committed numpy reference of the same rules (tests/data/mdr/mdr_ref.py,
# one process); korvan on THREADS threads and on one.  The reference's
# outputs are compared with korvan's (they must be byte-equal).
#
# Usage: bash bench/run_mdr.sh [threads=4] [reps=10] [samples=4000] [variants=200]
# BENCH_RT=1 (as root): korvan runs under the real-time FIFO class (chrt -f
# 10), so that other jobs on a shared machine do not take its cores; the
# line says so.  The reference always runs at normal priority.
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-10}
NS=${3:-4000}
NV=${4:-200}
WORK=${BENCH_DIR:-build/bench_mdr}
. bench/lib.sh
bench_prepare
bench_simulate "$NS" "$NV"
OPTS="--mdr --order 2 --cv 5 --top 1000"
# Wall times to the microsecond (the command takes tens of milliseconds,
# below /usr/bin/time's resolution), the two thread counts run in turn so
# that a changing machine load falls on both; the best of REPS each
now_us() { echo $(($(date +%s%N) / 1000)); }
RUN=""
[ "${BENCH_RT:-0}" = 1 ] && RUN="chrt -f 10"
bN="" b1=""
for _ in $(seq "$REPS"); do
	s=$(now_us); $RUN build/korvan --bed "$WORK/sim" $OPTS --thread "$THREADS" --out "$WORK/kN" >/dev/null 2>&1; e=$(now_us)
	if [ -z "$bN" ] || [ $((e - s)) -lt "$bN" ]; then bN=$((e - s)); fi
	s=$(now_us); $RUN build/korvan --bed "$WORK/sim" $OPTS --thread 1 --out "$WORK/k1" >/dev/null 2>&1; e=$(now_us)
	if [ -z "$b1" ] || [ $((e - s)) -lt "$b1" ]; then b1=$((e - s)); fi
done
tN=$(awk -v t="$bN" 'BEGIN { printf "%.4f", t / 1e6 }')
t1=$(awk -v t="$b1" 'BEGIN { printf "%.4f", t / 1e6 }')
/usr/bin/time -f "%e %M" -o "$WORK/time.txt" build/korvan --bed "$WORK/sim" $OPTS --thread "$THREADS" --out "$WORK/kN" \
	>/dev/null 2>&1
read -r _ mN <"$WORK/time.txt"
/usr/bin/time -f "%e %M" -o "$WORK/time.txt" /usr/bin/python3 tests/data/mdr/mdr_ref.py "$WORK/sim" "$WORK/ref" \
	--order 2 --cv 5 --top 1000 >/dev/null
read -r tp mp <"$WORK/time.txt"
for f in mdr.cv0.res mdr.cv4.res mdr.cv.res; do
	cmp -s "$WORK/kN.$f" "$WORK/ref.$f" || echo "WARNING: $f differs from the reference"
done
echo "mdr order 2, cv 5, top 1000: $NS samples x $NV variants"
echo "korvan --thread $THREADS: ${tN}s (${mN} KiB); --thread 1: ${t1}s; 1/$THREADS threads: $(ratio "$t1" "$tN")x${RUN:+ (under $RUN)}"
echo "numpy reference: ${tp}s (${mp} KiB); reference/korvan($THREADS): $(ratio "$tp" "$tN")x"
echo "peer: $(/usr/bin/python3 -c 'import numpy; print("numpy", numpy.__version__)')"
machine_load
