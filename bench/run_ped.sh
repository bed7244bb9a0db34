#!/usr/bin/env bash
# Reading a PLINK text fileset (.ped/.map) and writing it as a binary
# fileset: korvan --ped ... --makebed against plink1.9 --file ... --make-bed,
# same thread count, on a seeded simulated fileset of 2,000 samples x 50,000
# variants (plink1.9 --simulate, then --recode to .ped/.map; about 400 MB).
#
# Prints each tool's best wall time and peak memory over REPS runs and the
# time ratio (goal: at most 2).  Both read the .ped twice; korvan keeps the
# allele pairs (2 bytes per genotype) until the conversion on the pool.
#
# Usage: bash bench/run_ped.sh [threads=4] [reps=3] [samples] [variants]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
NSAMP=${3:-2000}
NVRT=${4:-50000}

WORK=${BENCH_DIR:-build/bench_ped}
. bench/lib.sh
bench_prepare
if [ ! -f "$WORK/sim.ped" ] || [ "$(cat "$WORK/sim.size" 2>/dev/null)" != "$NSAMP $NVRT" ]; then
	echo "$NVRT null 0.05 0.5 1 1" >"$WORK/sim.txt"
	plink1.9 --simulate "$WORK/sim.txt" acgt --simulate-ncases $((NSAMP / 2)) \
		--simulate-ncontrols $((NSAMP - NSAMP / 2)) --seed 1 --make-bed --out "$WORK/simb" >/dev/null
	plink1.9 --bfile "$WORK/simb" --recode --out "$WORK/sim" >/dev/null
	echo "$NSAMP $NVRT" >"$WORK/sim.size"
fi

read -r PT PM < <(best plink1.9 --file "$WORK/sim" --make-bed --threads "$THREADS" --out "$WORK/plink")
read -r KT KM < <(best ./build/korvan --ped "$WORK/sim.ped" --makebed --thread "$THREADS" --out "$WORK/korvan")

# Both must have written the same genotypes
cmp -s "$WORK/plink.bed" "$WORK/korvan.bed" || echo "WARNING: the two .bed files differ"

echo "fileset: $NSAMP samples x $NVRT variants, $THREADS threads, best of $REPS runs"
echo "peer: $(plink1.9 --version)"
printf "plink1.9 --file --make-bed : %6.2f s  %8d KiB\n" "$PT" "$PM"
printf "korvan --ped --makebed     : %6.2f s  %8d KiB\n" "$KT" "$KM"
awk -v k="$KT" -v p="$PT" 'BEGIN { printf "time ratio korvan/plink : %.2f (goal <= 2)\n", k / p }'
