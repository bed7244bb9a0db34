#!/usr/bin/env bash
# Loading a binary PLINK fileset and writing its allele-frequency table:
# korvan --bed ... --freq against plink1.9 --bfile ... --freq, same thread
# count, on a seeded simulated fileset of 10,000 samples x 100,000 variants
# made with plink1.9 --simulate.
#
# Prints each tool's best wall time and peak memory over REPS runs, the
# time ratio (goal: at most 2) and korvan's peak memory against the
# genotype matrix itself, samples x variants bytes (goal: at most 1.5).
# PLINK streams the .bed and never holds the matrix; korvan keeps it in
# memory, so the first touch of that gigabyte is part of its time: on
# virtual machines whose memory is not yet backed by the host this alone
# can take seconds, and the best of several runs is the figure to read.
#
# Usage: bash bench/run_bed_freq.sh [threads=4] [reps=3] [samples] [variants]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
NSAMP=${3:-10000}
NVRT=${4:-100000}

WORK=${BENCH_DIR:-build/bench_bed}
. bench/lib.sh
bench_prepare
bench_simulate "$NSAMP" "$NVRT"

read -r PT PM < <(best plink1.9 --bfile "$WORK/sim" --freq --threads "$THREADS" --out "$WORK/plink")
read -r KT KM < <(best ./build/korvan --bed "$WORK/sim.bed" --freq --thread "$THREADS" --out "$WORK/korvan")

MATRIX_KB=$(( NSAMP * NVRT / 1024 ))
echo "fileset: $NSAMP samples x $NVRT variants, $THREADS threads, best of $REPS runs"
printf "plink1.9 --freq : %6.2f s  %8d KiB\n" "$PT" "$PM"
printf "korvan --freq   : %6.2f s  %8d KiB\n" "$KT" "$KM"
awk -v k="$KT" -v p="$PT" 'BEGIN { printf "time ratio korvan/plink : %.2f (goal <= 2)\n", k / p }'
awk -v m="$KM" -v g="$MATRIX_KB" 'BEGIN { printf "peak memory / genotype matrix : %.2f (goal <= 1.5)\n", m / g }'
