#!/usr/bin/env bash
# The variant filters written out as a new fileset against PLINK, same
# thread count, all pinned to the same processors (taskset), on the seeded
# simulated fileset of bench/lib.sh (10,000 samples x 100,000 variants by
# default):
#   korvan --filmaf "<0.05" --filgvar "<0.95" --filhwe "<1e-6" --makebed
#   plink1.9 / plink2 --maf 0.05 --geno 0.05 --hwe 1e-6 --make-bed
# korvan writes what these options write besides the fileset (the
# frequency tables all.maf and sample.maf, the founders' Hardy-Weinberg
# table); the PLINK tools write the fileset and a log.  Each time is a
# whole run.  The tools run in turn, REPS rounds; printed: best and median
# wall time and the peak resident size of each, the ratios to plink1.9
# (goal: at most 1.0 at 4 threads), and whether korvan's .bed is plink1.9's
# byte for byte.
#
# Usage: bash bench/run_filters.sh ["threads list"=4] [reps=5] [samples=10000] [variants=100000]
# Environment: KORVAN=path times another korvan binary (a before/after
# figure under the same load); CPUS=list pins to those processors (default
# 0 to threads - 1).
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-5}
NSAMP=${3:-10000}
NVRT=${4:-100000}
WORK=${BENCH_DIR:-build/bench_filt}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
bench_simulate "$NSAMP" "$NVRT"
KORVAN=${KORVAN:-./build/korvan}

echo "fileset: $NSAMP samples x $NVRT variants, best and median of $REPS alternating rounds"
peer_versions
printf "%-7s %-9s %9s %9s %11s %9s\n" threads tool "best(s)" "median(s)" "peak KiB" "/plink1.9"
for T in $THREADS; do
	CPU=${CPUS:-0-$((T - 1))}
	machine_load
	read -r KB KM KR P1B P1M P1R P2B P2M P2R < <(alternate_stats \
		"taskset -c $CPU $KORVAN --bed $WORK/sim.bed --filmaf '<0.05' --filgvar '<0.95' --filhwe '<1e-6' --makebed --thread $T --out $WORK/korvan" \
		"taskset -c $CPU plink1.9 --bfile $WORK/sim --maf 0.05 --geno 0.05 --hwe 1e-6 --make-bed --threads $T --out $WORK/p1" \
		"taskset -c $CPU plink2 --bfile $WORK/sim --maf 0.05 --geno 0.05 --hwe 1e-6 --make-bed --threads $T --out $WORK/p2")
	printf "%-7s %-9s %9.2f %9.2f %11d %9s\n" "$T" korvan "$KB" "$KM" "$KR" "$(ratio "$KB" "$P1B") (median $(ratio "$KM" "$P1M"))"
	printf "%-7s %-9s %9.2f %9.2f %11d %9s\n" "$T" plink1.9 "$P1B" "$P1M" "$P1R" 1.00
	printf "%-7s %-9s %9.2f %9.2f %11d %9s\n" "$T" plink2 "$P2B" "$P2M" "$P2R" "$(ratio "$P2B" "$P1B")"
	cmp -s "$WORK/korvan.bed" "$WORK/p1.bed" && echo "korvan.bed is plink1.9's, byte for byte" ||
		echo "korvan.bed DIFFERS from plink1.9's"
done
machine_load
echo "goal: korvan/plink1.9 <= 1.0 at 4 threads, the same .bed"
