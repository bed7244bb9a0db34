#!/usr/bin/env bash
# Reading a bgzipped VCF and writing it as a binary fileset: korvan --vcf
# ... --makebed against plink1.9 --vcf ... --make-bed, same thread count, on
# a seeded simulated dataset of 2,000 samples x 50,000 variants
# (plink1.9 --simulate, then --recode vcf-iid bgz; about 40 MB compressed,
# 400 MB of text).
#
# Prints the versions, each tool's best wall time and peak memory over REPS
# runs and the time ratio (goal: at most 2).  korvan decompresses and reads
# the fixed columns on the main thread and parses the genotype columns in
# blocks of records on the worker pool.
#
# Usage: bash bench/run_vcf.sh [threads=4] [reps=3] [samples] [variants]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
NSAMP=${3:-2000}
NVRT=${4:-50000}

WORK=${BENCH_DIR:-build/bench_vcf}
. bench/lib.sh
bench_prepare
bench_simulate "$NSAMP" "$NVRT" acgt
if [ ! -f "$WORK/sim.vcf.gz" ] || [ "$WORK/sim.bed" -nt "$WORK/sim.vcf.gz" ]; then
	plink1.9 --bfile "$WORK/sim" --recode vcf-iid bgz --out "$WORK/sim" >/dev/null
fi

read -r PT PM < <(best plink1.9 --vcf "$WORK/sim.vcf.gz" --make-bed --threads "$THREADS" --out "$WORK/plink")
read -r KT KM < <(best ./build/korvan --vcf "$WORK/sim.vcf.gz" --makebed --thread "$THREADS" --out "$WORK/korvan")

echo "dataset: $NSAMP samples x $NVRT variants (VCF.gz), $THREADS threads, best of $REPS runs"
echo "peer: $(plink1.9 --version)"
echo "korvan: $(./build/korvan --version 2>&1 | grep -m1 -i version | tr -s ' ')"
printf "plink1.9 --vcf --make-bed : %6.2f s  %8d KiB\n" "$PT" "$PM"
printf "korvan --vcf --makebed    : %6.2f s  %8d KiB\n" "$KT" "$KM"
awk -v k="$KT" -v p="$PT" 'BEGIN { printf "time ratio korvan/plink : %.2f (goal <= 2)\n", k / p }'
