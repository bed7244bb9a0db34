#!/usr/bin/env bash
# The per-variant and per-sample quality-control tables against their PLINK
# counterparts, same thread count, on the seeded simulated fileset of
# bench/lib.sh (10,000 samples x 100,000 variants by default; all
# founders, so korvan's founder and all-sample tables count the same
# samples):
#   korvan --freq       vs  --freq
#   korvan --freq all   vs  --freq (korvan adds its per-sample table)
#   korvan --hwe all    vs  --hardy
#   korvan --inbreed    vs  --het
#   korvan --miss       vs  --missing
# Each time is a whole run, load included, for every tool.  A run of these
# tables alone counts them straight from the mapped .bed, as the PLINK
# tools do.  The three tools run in turn, REPS rounds, and the best wall
# time of each is printed with the ratios (goals: at most 1 against plink2
# at 4 threads; load + --freq at most 2 against plink1.9 at 4 and 8).
#
# Usage: bash bench/run_qc_tables.sh ["threads list"="1 4 8"] [reps=5] [samples] [variants]
# Environment: ONLY=hwe|inbreed|miss|freq times those jobs alone; KORVAN=path
# times another korvan binary (e.g. an older build, for a before/after
# figure on the same machine load).
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-"1 4 8"}
REPS=${2:-5}
NSAMP=${3:-10000}
NVRT=${4:-100000}
WORK=${BENCH_DIR:-build/bench_bed}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
bench_simulate "$NSAMP" "$NVRT"

echo "fileset: $NSAMP samples x $NVRT variants, best of $REPS alternating rounds"
peer_versions
printf "%-8s %-14s %10s %10s %10s %10s %10s\n" threads korvan "ours(s)" "plink1.9" "plink2" "/plink1.9" "/plink2"
KORVAN=${KORVAN:-./build/korvan}
JOBS=("--freq|--freq" "--freq all|--freq" "--hwe all|--hardy" "--inbreed|--het" "--miss|--missing")
if [ -n "${ONLY:-}" ]; then
	KEEP=()
	for J in "${JOBS[@]}"; do [[ "$J" == "--$ONLY"* ]] && KEEP+=("$J"); done
	[ ${#KEEP[@]} -gt 0 ] || { echo "no job named $ONLY" >&2; exit 1; }
	JOBS=("${KEEP[@]}")
fi
for T in $THREADS; do
	machine_load
	for J in "${JOBS[@]}"; do
		OURS=${J%%|*}; PEER=${J#*|}
		read -r KT P1 P2 < <(best_alternating \
			"$KORVAN --bed $WORK/sim.bed $OURS --thread $T --out $WORK/korvan" \
			"plink1.9 --bfile $WORK/sim $PEER --threads $T --out $WORK/p1" \
			"plink2 --bfile $WORK/sim $PEER --threads $T --out $WORK/p2")
		printf "%-8s %-14s %10.2f %10.2f %10.2f %10s %10s\n" "$T" "$OURS" "$KT" "$P1" "$P2" \
			"$(ratio "$KT" "$P1")" "$(ratio "$KT" "$P2")"
	done
done
machine_load
echo "goals: every table korvan/plink2 <= 1 at 4 threads; --freq korvan/plink1.9 <= 2 at 4 and 8"
