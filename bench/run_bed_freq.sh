#!/usr/bin/env bash
# Loading a binary PLINK fileset and writing its allele-frequency table:
# korvan --bed ... --freq against plink1.9 and plink2 --bfile ... --freq,
# same thread count, on a seeded simulated fileset of 10,000 samples x
# 100,000 variants made with plink1.9 --simulate (bench/lib.sh).
#
# Prints, per thread count, each tool's best wall time and peak memory over
# REPS runs, the time ratios (goals: at most 2 against plink1.9, at most 1
# against plink2) and korvan's peak memory against the genotype matrix
# itself, samples x variants bytes (goal: at most 1.5).  PLINK streams the
# .bed and never holds the matrix; korvan keeps it in memory, so the first
# touch of that gigabyte is part of its time: on virtual machines whose
# memory is not yet backed by the host this alone can take seconds, and the
# best of several runs is the figure to read.  The matrix is cleared by the
# kernel as its huge pages are first touched (in parallel, before the
# decode), and the decode reads a plain .bed from its mapping on every
# pool thread.
#
# Usage: bash bench/run_bed_freq.sh ["threads list"="1 4 8"] [reps=3] [samples] [variants]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-"1 4 8"}
REPS=${2:-3}
NSAMP=${3:-10000}
NVRT=${4:-100000}
WORK=${BENCH_DIR:-build/bench_bed}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
bench_simulate "$NSAMP" "$NVRT"

MATRIX_KB=$(( NSAMP * NVRT / 1024 ))
echo "fileset: $NSAMP samples x $NVRT variants, best of $REPS runs"
peer_versions
machine_load
printf "%-8s %-18s %8s %10s %10s %10s\n" threads job "time(s)" "peak(KiB)" "/plink1.9" "/plink2"
for T in $THREADS; do
	read -r P1 M1 < <(best plink1.9 --bfile "$WORK/sim" --freq --threads "$T" --out "$WORK/p1")
	read -r P2 M2 < <(best plink2 --bfile "$WORK/sim" --freq --threads "$T" --out "$WORK/p2")
	read -r KT KM < <(best ./build/korvan --bed "$WORK/sim.bed" --freq --thread "$T" --out "$WORK/korvan")
	printf "%-8s %-18s %8.2f %10d\n" "$T" "plink1.9 --freq" "$P1" "$M1"
	printf "%-8s %-18s %8.2f %10d\n" "$T" "plink2 --freq" "$P2" "$M2"
	printf "%-8s %-18s %8.2f %10d %10s %10s\n" "$T" "korvan --freq" "$KT" "$KM" "$(ratio "$KT" "$P1")" "$(ratio "$KT" "$P2")"
	echo "         peak memory / genotype matrix : $(ratio "$KM" "$MATRIX_KB") (goal <= 1.5)"
done
echo "goals: korvan/plink1.9 <= 2 and korvan/plink2 <= 1 at 4 and 8 threads"
