#!/usr/bin/env bash
# Principal components of many samples against plink2 --pca approx, the
# same thread count, on a seeded fileset of N samples x M variants
# (plink1.9 --simulate, no structure, all founders; bench/lib.sh):
#   korvan --pca --npc 10          (block Krylov iteration over products
#                                   with the standardised genotypes: the
#                                   n x n relatedness is never made)
#   plink2 --pca approx 10         (its randomized approximation)
# One run each, alternated (korvan first), as long as a run of this size
# takes, or with CONCURRENT=1 both at once (on a shared machine whose load
# changes from minute to minute, the same conditions for both); prints wall
# time, peak resident set and the ratios, the machine's load before each
# run, and korvan's convergence line.  Goal: at most 0.5x
# plink2's time and 1.2x its memory on 50,000 x 20,000 at 8 threads.
# A fileset without structure is the iteration's worst case: its leading
# eigenvalues lie close together (the run warns that they are not
# separated) and every component must still meet the residual.
#
# Usage: bash bench/run_pca_large.sh [threads=8] [samples=50000] [variants=20000] [reps=1]
#   KORVAN=path (default build/korvan), BENCH_DIR=folder (default build/bench_pca_large),
#   NOPEER=1 runs korvan alone (the 100,000-sample check)
set -euo pipefail
cd "$(dirname "$0")/.."
T=${1:-8}
NSAMP=${2:-50000}
NVRT=${3:-20000}
REPS=${4:-1}
K=${KORVAN:-./build/korvan}
WORK=${BENCH_DIR:-build/bench_pca_large}
. bench/lib.sh
bench_prepare
[ -n "${NOPEER:-}" ] || bench_prepare_plink2
bench_simulate "$NSAMP" "$NVRT"

MODE=alternated; [ -n "${CONCURRENT:-}" ] && MODE=concurrent
echo "fileset: $NSAMP samples x $NVRT variants (no structure), $T threads, best of $REPS $MODE runs"
[ -n "${NOPEER:-}" ] || peer_versions
printf "%-28s %10s %12s %8s %8s\n" run "time(s)" "peak(MiB)" "t/peer" "m/peer"
bk="" bkm="" bp="" bpm=""
for _ in $(seq "$REPS"); do
	machine_load
	if [ -n "${CONCURRENT:-}" ] && [ -z "${NOPEER:-}" ]; then
		# peak's record file is named by the shell's process: the peer's own folder
		(WORK=$WORK/peer; mkdir -p "$WORK"
		 peak plink2 --bfile "${WORK%/peer}/sim" --pca approx 10 --threads "$T" --out "${WORK%/peer}/p2" >"$WORK/p2.peak") &
		read -r t m < <(peak "$K" --bed "$WORK/sim.bed" --pca --npc 10 --thread "$T" --out "$WORK/k")
		wait
		if [ -z "$bk" ] || awk -v a="$t" -v b="$bk" 'BEGIN { exit !(a < b) }'; then bk=$t; bkm=$m; fi
		read -r t m <"$WORK/peer/p2.peak"
		if [ -z "$bp" ] || awk -v a="$t" -v b="$bp" 'BEGIN { exit !(a < b) }'; then bp=$t; bpm=$m; fi
		continue
	fi
	read -r t m < <(peak "$K" --bed "$WORK/sim.bed" --pca --npc 10 --thread "$T" --out "$WORK/k")
	if [ -z "$bk" ] || awk -v a="$t" -v b="$bk" 'BEGIN { exit !(a < b) }'; then bk=$t; bkm=$m; fi
	[ -n "${NOPEER:-}" ] && continue
	machine_load
	read -r t m < <(peak plink2 --bfile "$WORK/sim" --pca approx 10 --threads "$T" --out "$WORK/p2")
	if [ -z "$bp" ] || awk -v a="$t" -v b="$bp" 'BEGIN { exit !(a < b) }'; then bp=$t; bpm=$m; fi
done
if [ -n "${NOPEER:-}" ]; then
	printf "%-28s %10.2f %12d\n" "korvan --pca --npc 10" "$bk" $((bkm / 1024))
else
	printf "%-28s %10.2f %12d %8s %8s\n" "plink2 --pca approx 10" "$bp" $((bpm / 1024)) 1.00 1.00
	printf "%-28s %10.2f %12d %8s %8s\n" "korvan --pca --npc 10" "$bk" $((bkm / 1024)) "$(ratio "$bk" "$bp")" \
		"$(ratio "$bkm" "$bpm")"
fi
sed -n 's/.*\[powerMethod\] *//p' "$WORK/k.log" | sed 's/^/    /'
machine_load
echo "goal: korvan/plink2 <= 0.5 in time and <= 1.2 in memory (bash bench/run_pca_large.sh 8 50000 20000)"
