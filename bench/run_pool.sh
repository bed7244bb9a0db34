#!/usr/bin/env bash
# What the worker pool's threads do on a shared machine: wall time and
# processor time (user + system) of --makecor and --fullpca at one thread
# and at T threads, with L busy processes of another program running beside
# (a loop per process, started before the run and stopped after it), and
# the pool's own figures of each step (--verbose): the thread-time its jobs
# held the threads, the time inside their pieces, the processor time of
# those pieces, the time the eigendecomposition's team spun waiting and the
# time the threads slept waiting for a slower one.  The goal: processor
# time at T threads no more than at one thread plus a few percent, so a
# loaded machine loses no more than its share; the time spun a small part
# of the held time.  KORVAN_OLD names a second build to run beside.
#
# Usage: bash bench/run_pool.sh [threads=8] [load=0] [N=2500] [M=25000] [reps=2]
#   KORVAN=path (default build/korvan), BENCH_DIR=folder (default build/bench_pool)
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-8}
LOAD=${2:-0}
N=${3:-2500}
M=${4:-25000}
REPS=${5:-2}
K=${KORVAN:-./build/korvan}
KO=${KORVAN_OLD:-}
WORK=${BENCH_DIR:-build/bench_pool}
. bench/lib.sh
bench_prepare
bench_simulate "$N" "$M"
PIDS=()
stop_load() { [ ${#PIDS[@]} -gt 0 ] && kill "${PIDS[@]}" 2>/dev/null; PIDS=(); }
trap stop_load EXIT
for _ in $(seq "$LOAD"); do (while :; do :; done) & PIDS+=($!); done
echo "fileset: $N samples x $M variants; $LOAD busy processes beside; best of $REPS rounds by wall time"
printf "%-10s %-9s %4s %9s %9s %9s\n" analysis build thr wall_s cpu_s cpu/cpu1
for A in "--makecor" "--pca --fullpca --npc 10"; do
	for B in new ${KO:+old}; do
		BIN=$K; [ "$B" = old ] && BIN=$KO
		C1=""
		for T in 1 "$THREADS"; do
			bw="" bc=""
			for _ in $(seq "$REPS"); do
				/usr/bin/time -f "%e %U %S" -o "$WORK/time.txt" "$BIN" --bed "$WORK/sim.bed" $A --thread "$T" \
					--verbose --out "$WORK/r$T" >"$WORK/out.txt" 2>&1 || { echo "failed: $A"; tail -3 "$WORK/out.txt"; exit 1; }
				read -r w u s <"$WORK/time.txt"
				c=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
				if [ -z "$bw" ] || awk -v a="$w" -v b="$bw" 'BEGIN { exit !(a < b) }'; then
					bw=$w; bc=$c; cp "$WORK/out.txt" "$WORK/best$T.txt"
				fi
			done
			[ -z "$C1" ] && C1=$bc
			printf "%-10s %-9s %4s %9s %9s %9s\n" "${A%% *}" "$B" "$T" "$bw" "$bc" "$(ratio "$bc" "$C1")"
			if [ "$T" != 1 ] && [ "$B" = new ]; then
				sed -n 's/.*\[pool\] /    pool: /p' "$WORK/best$T.txt" | sed 's/\x1b\[[0-9;]*m//g'
			fi
		done
	done
done
stop_load
machine_load
