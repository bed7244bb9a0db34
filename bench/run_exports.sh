#!/usr/bin/env bash
# Writing the final dataset as text: korvan --makeped, --maketped, --makeraw
# and --makelgen against plink1.9 --recode, --recode transpose, --recode A
# and --recode lgen, same thread count, on a seeded simulated fileset of
# 2,000 samples x 20,000 variants (plink1.9 --simulate acgt).
#
# Prints each tool's best wall time and peak memory over REPS runs and the
# time ratio per format (goal: at most 2).  korvan formats PED, RAW and LGEN
# rows from each sample's row of the genotype matrix and TPED lines from
# variant blocks, on the pool; the main thread writes them in order.
#
# Usage: bash bench/run_exports.sh [threads=4] [reps=3] [samples] [variants]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
NSAMP=${3:-2000}
NVRT=${4:-20000}

WORK=${BENCH_DIR:-build/bench_exports}
. bench/lib.sh
bench_prepare
if [ ! -f "$WORK/sim.bed" ] || [ "$(cat "$WORK/sim.size" 2>/dev/null)" != "$NSAMP $NVRT" ]; then
	echo "$NVRT null 0.05 0.5 1 1" >"$WORK/sim.txt"
	plink1.9 --simulate "$WORK/sim.txt" acgt --simulate-ncases $((NSAMP / 2)) \
		--simulate-ncontrols $((NSAMP - NSAMP / 2)) --seed 1 --make-bed --out "$WORK/sim" >/dev/null
	echo "$NSAMP $NVRT" >"$WORK/sim.size"
fi

echo "fileset: $NSAMP samples x $NVRT variants, $THREADS threads, best of $REPS runs"
echo "peer: $(plink1.9 --version)"
while IFS='|' read -r fmt popt kopt; do
	# shellcheck disable=SC2086
	read -r PT PM < <(best plink1.9 --bfile "$WORK/sim" $popt --threads "$THREADS" --out "$WORK/p_$fmt" </dev/null)
	# shellcheck disable=SC2086
	read -r KT KM < <(best ./build/korvan --bed "$WORK/sim.bed" $kopt --thread "$THREADS" --out "$WORK/k_$fmt" </dev/null)
	printf "%-5s plink1.9 %6.2f s %8d KiB   korvan %6.2f s %8d KiB   ratio %.2f (goal <= 2)\n" "$fmt" \
		"$PT" "$PM" "$KT" "$KM" "$(awk -v k="$KT" -v p="$PT" 'BEGIN { print k / p }')"
done <<'TABLE'
ped|--recode|--makeped
tped|--recode transpose|--maketped
raw|--recode A|--makeraw
lgen|--recode lgen|--makelgen
TABLE
