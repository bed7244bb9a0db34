#!/usr/bin/env bash
# The per-variant and per-sample quality-control tables against their PLINK
# counterparts, same thread count, on the seeded simulated fileset of
# bench/lib.sh (10,000 samples x 100,000 variants by default; all
# founders, so korvan's founder and all-sample tables count the same
# samples):
#   korvan --hwe all    vs  --hardy
#   korvan --inbreed    vs  --het
#   korvan --miss       vs  --missing
#   korvan --freq all   vs  --freq (korvan adds its per-sample table)
# Each time is a whole run, load included, for every tool.  Prints the best
# wall time over REPS runs and the ratios (goal: at most 1 against plink2 at
# 4 threads).
#
# Usage: bash bench/run_qc_tables.sh ["threads list"="4"] [reps=3] [samples] [variants]
# Environment: ONLY=hwe|inbreed|miss|freq times that job alone; KORVAN=path
# times another korvan binary (e.g. an older build, for a before/after
# figure on the same machine load).
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
NSAMP=${3:-10000}
NVRT=${4:-100000}
WORK=${BENCH_DIR:-build/bench_bed}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
bench_simulate "$NSAMP" "$NVRT"

echo "fileset: $NSAMP samples x $NVRT variants, best of $REPS runs"
peer_versions
machine_load
printf "%-8s %-14s %10s %10s %10s %10s %10s\n" threads korvan "ours(s)" "plink1.9" "plink2" "/plink1.9" "/plink2"
KORVAN=${KORVAN:-./build/korvan}
JOBS=("--hwe all|--hardy" "--inbreed|--het" "--miss|--missing" "--freq all|--freq")
if [ -n "${ONLY:-}" ]; then
	for J in "${JOBS[@]}"; do [[ "$J" == "--$ONLY"* ]] && KEEP=$J; done
	JOBS=("${KEEP:?no job named $ONLY}")
fi
for T in $THREADS; do
	for J in "${JOBS[@]}"; do
		OURS=${J%%|*}; PEER=${J#*|}
		# shellcheck disable=SC2086
		read -r KT _ < <(best "$KORVAN" --bed "$WORK/sim.bed" $OURS --thread "$T" --out "$WORK/korvan")
		read -r P1 _ < <(best plink1.9 --bfile "$WORK/sim" $PEER --threads "$T" --out "$WORK/p1")
		read -r P2 _ < <(best plink2 --bfile "$WORK/sim" $PEER --threads "$T" --out "$WORK/p2")
		printf "%-8s %-14s %10.2f %10.2f %10.2f %10s %10s\n" "$T" "$OURS" "$KT" "$P1" "$P2" \
			"$(ratio "$KT" "$P1")" "$(ratio "$KT" "$P2")"
	done
done
echo "goal: korvan/plink2 <= 1 at 4 threads"
