#!/usr/bin/env bash
# Loading a binary PLINK fileset and writing its allele-frequency table:
# korvan --bed ... --freq against plink1.9 and plink2 --bfile ... --freq,
# same thread count, on a seeded simulated fileset of 10,000 samples x
# 100,000 variants made with plink1.9 --simulate (bench/lib.sh).
#
# Prints, per thread count, each tool's best wall time over REPS rounds
# (the three tools in turn each round), the time ratios (goals: at most 2
# against plink1.9, at most 1 against plink2), korvan's peak memory and
# the peak memory of a plain load into the genotype matrix against the
# matrix itself, samples x variants bytes (goal: at most 1.5).  A run of
# the tables alone, as this one, counts them straight from the mapped
# .bed and never holds the matrix, as PLINK does; a run with any analysis
# or export decodes the matrix (the first touch of that gigabyte is then
# part of its time: on virtual machines whose memory is not yet backed by
# the host this alone can take seconds).
#
# Usage: bash bench/run_bed_freq.sh ["threads list"="1 4 8"] [reps=5] [samples] [variants]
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

MATRIX_KB=$(( NSAMP * NVRT / 1024 ))
echo "fileset: $NSAMP samples x $NVRT variants, best of $REPS alternating rounds"
peer_versions
printf "%-8s %-18s %8s %10s %10s %10s\n" threads job "time(s)" "peak(KiB)" "/plink1.9" "/plink2"
for T in $THREADS; do
	machine_load
	read -r P1 P2 KT < <(best_alternating \
		"plink1.9 --bfile $WORK/sim --freq --threads $T --out $WORK/p1" \
		"plink2 --bfile $WORK/sim --freq --threads $T --out $WORK/p2" \
		"./build/korvan --bed $WORK/sim.bed --freq --thread $T --out $WORK/korvan")
	KM=$(/usr/bin/time -f %M ./build/korvan --bed "$WORK/sim.bed" --freq --thread "$T" --out "$WORK/korvan" 2>&1 >/dev/null | tail -1)
	MM=$(/usr/bin/time -f %M ./build/korvan --bed "$WORK/sim.bed" --thread "$T" --out "$WORK/korvan" 2>&1 >/dev/null | tail -1)
	printf "%-8s %-18s %8.2f\n" "$T" "plink1.9 --freq" "$P1"
	printf "%-8s %-18s %8.2f\n" "$T" "plink2 --freq" "$P2"
	printf "%-8s %-18s %8.2f %10d %10s %10s\n" "$T" "korvan --freq" "$KT" "$KM" "$(ratio "$KT" "$P1")" "$(ratio "$KT" "$P2")"
	echo "         peak memory of a load into the matrix / genotype matrix : $(ratio "$MM" "$MATRIX_KB") (goal <= 1.5)"
done
machine_load
echo "goals: korvan/plink1.9 <= 2 and korvan/plink2 <= 1 at 4 and 8 threads"
