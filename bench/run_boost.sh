#!/usr/bin/env bash
# BOOST pair screen: korvan --boost against plink1.9 --fast-epistasis boost
# (default --epi1, so both write only the few pairs above their
# thresholds), and korvan --boost --quickepi (a row of qepi.res for nearly
# every pair) against plink1.9 --fast-epistasis boost --epi1 1 (a row per
# pair), same thread count, on a seeded fileset from plink1.9 --simulate.
#
# Usage: bash bench/run_boost.sh [threads=4] [reps=3] [samples=4000] [variants=5000]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
NSAMP=${3:-4000}
NVRT=${4:-5000}

WORK=${BENCH_DIR:-build/bench_boost}
. bench/lib.sh
bench_prepare
bench_simulate "$NSAMP" "$NVRT"
NPAIR=$((NVRT * (NVRT - 1) / 2))

read -r PT PM < <(best plink1.9 --bfile "$WORK/sim" --fast-epistasis boost --threads "$THREADS" --out "$WORK/plink")
read -r KT KM < <(best ./build/korvan --bed "$WORK/sim.bed" --boost --thread "$THREADS" --out "$WORK/korvan")
read -r PA PAM < <(best plink1.9 --bfile "$WORK/sim" --fast-epistasis boost --epi1 1 --threads "$THREADS" --out "$WORK/plinkall")
read -r KA KAM < <(best ./build/korvan --bed "$WORK/sim.bed" --boost --quickepi --thread "$THREADS" --out "$WORK/korvanq")
read -r KL _ < <(best ./build/korvan --bed "$WORK/sim.bed" --thread "$THREADS" --out "$WORK/load")
echo "fileset: $NSAMP samples x $NVRT variants ($NPAIR pairs), $THREADS threads, best of $REPS runs ($(plink1.9 --version | head -1))"
printf "plink1.9 --fast-epistasis boost          : %7.2f s %8d KiB\n" "$PT" "$PM"
printf "korvan --boost                           : %7.2f s %8d KiB (loading alone %.2f s)\n" "$KT" "$KM" "$KL"
printf "plink1.9 --fast-epistasis boost --epi1 1 : %7.2f s %8d KiB\n" "$PA" "$PAM"
printf "korvan --boost --quickepi                : %7.2f s %8d KiB\n" "$KA" "$KAM"
echo "time ratio korvan/plink (screen)        : $(ratio "$KT" "$PT")"
echo "time ratio korvan/plink (every pair)    : $(ratio "$KA" "$PA")"
