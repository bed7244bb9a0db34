#!/usr/bin/env bash
# The text forms of the relatedness matrix against plink2, same thread
# count, both pinned to the same processors (taskset), on the seeded
# simulated fileset of bench/lib.sh (10,000 samples x 25,000 variants by
# default; korvan with --cormaf "(0,1]" so that both tools use every
# variant):
#   korvan --makecor            vs  plink2 --make-rel square      (square text)
#   korvan --makecor pair       vs  plink2 --make-grm-list        (one pair a line)
#   korvan --makecor --gz       vs  plink2 --make-rel square zs   (compressed square;
#                                   gzip against zstd, for the record)
#   korvan --makecor gcta       vs  plink2 --make-grm-bin         (binary: the cost of the
#                                   matrix itself, without the text)
# Each time is a whole run (load, matrix, file).  The tools run in turn,
# REPS rounds; printed per job: best and median wall time and the peak
# resident size of each tool, and the ratios of the best and the median
# times (goal for the square text: at most 0.7 of plink2 at 4 threads).
#
# Usage: bash bench/run_cor_text.sh ["threads list"=4] [reps=3] [samples=10000] [variants=25000]
# Environment: ONLY=square|pair|gz|gcta (comma list) times those jobs alone;
# KORVAN=path times another korvan binary (e.g. an older build, for a
# before/after figure under the same load); CPUS=list pins to those
# processors (default 0 to threads - 1).
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
NSAMP=${3:-10000}
NVRT=${4:-25000}
WORK=${BENCH_DIR:-build/bench_cortext}
WHAT=${ONLY:-all}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
bench_simulate "$NSAMP" "$NVRT"
KORVAN=${KORVAN:-./build/korvan}

echo "fileset: $NSAMP samples x $NVRT variants, best and median of $REPS alternating rounds"
peer_versions
JOBS=("square||--make-rel square" "pair|pair|--make-grm-list" "gz|--gz|--make-rel square zs" \
	"gcta|gcta|--make-grm-bin")
printf "%-7s %-7s %9s %9s %9s %9s %10s %10s %7s %7s\n" threads job "ours(s)" "med" "plink2" "med" \
	"ours KiB" "plink2 KiB" "/best" "/med"
for T in $THREADS; do
	CPU=${CPUS:-0-$((T - 1))}
	machine_load
	for J in "${JOBS[@]}"; do
		IFS='|' read -r NAME OURS PEER <<<"$J"
		want "$NAME" || continue
		[ "$NAME" = gz ] && OURS_ARGS="--makecor --gz" || OURS_ARGS="--makecor $OURS"
		read -r KB KM KR PB PM PR < <(alternate_stats \
			"taskset -c $CPU $KORVAN --bed $WORK/sim.bed $OURS_ARGS --cormaf '(0,1]' --thread $T --out $WORK/korvan" \
			"taskset -c $CPU plink2 --bfile $WORK/sim $PEER --threads $T --out $WORK/plink2")
		printf "%-7s %-7s %9.2f %9.2f %9.2f %9.2f %10d %10d %7s %7s\n" "$T" "$NAME" "$KB" "$KM" "$PB" "$PM" \
			"$KR" "$PR" "$(ratio "$KB" "$PB")" "$(ratio "$KM" "$PM")"
		rm -f "$WORK"/korvan.*cor "$WORK"/korvan.grm.* "$WORK"/plink2.rel* "$WORK"/plink2.grm*
	done
done
machine_load
echo "goal: square text korvan/plink2 <= 0.7 at 4 threads"
