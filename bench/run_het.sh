#!/usr/bin/env bash
# Per-sample heterozygosity: korvan --het against plink1.9 and plink2 --het
# small-sample (the same expected-homozygosity factor), same thread count,
# on a seeded simulated fileset made with plink1.9 --simulate.  korvan's
# time includes loading the fileset into its genotype matrix; the load
# alone (a run without --het) is printed too, so that the table's own cost
# is the difference.
#
# Usage: bash bench/run_het.sh [threads=4] [reps=5] [samples=4000] [variants=50000]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-5}
NSAMP=${3:-4000}
NVRT=${4:-50000}

WORK=${BENCH_DIR:-build/bench_het}
. bench/lib.sh
bench_prepare
bench_simulate "$NSAMP" "$NVRT"

bench_prepare_plink2
read -r PT P2 KT KL < <(best_alternating \
	"plink1.9 --bfile $WORK/sim --het small-sample --threads $THREADS --out $WORK/plink" \
	"plink2 --bfile $WORK/sim --het small-sample --threads $THREADS --out $WORK/plink2" \
	"./build/korvan --bed $WORK/sim.bed --het --thread $THREADS --out $WORK/korvan" \
	"./build/korvan --bed $WORK/sim.bed --thread $THREADS --out $WORK/load")
echo "fileset: $NSAMP samples x $NVRT variants, $THREADS threads, best of $REPS alternating rounds"
peer_versions
machine_load
printf "plink1.9 --het small-sample : %6.2f s\n" "$PT"
printf "plink2 --het small-sample   : %6.2f s\n" "$P2"
printf "korvan --het                : %6.2f s (loading alone %.2f s)\n" "$KT" "$KL"
echo "time ratio korvan/plink1.9 : $(ratio "$KT" "$PT"), korvan/plink2 : $(ratio "$KT" "$P2")"
