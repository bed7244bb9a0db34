#!/usr/bin/env bash
# The default genomic relationship matrix: korvan --makecor gcta (variants
# in blocks, each standardised and multiplied into the n x n sum) against
# plink2 --make-grm-bin on the same fileset and thread count: the seeded
# simulated fileset of bench/lib.sh (plink1.9 --simulate), 5,000 samples x
# 100,000 variants by default.  korvan runs with --cormaf "(0,1]" so that
# both tools use every variant.  Both times include reading the fileset and
# writing the binary GRM files.
#
# Prints the tool versions, each tool's best wall time and peak memory over
# REPS runs and the time ratio (goal: at most 1), and korvan's peak memory
# against what it must hold: the n x n matrix with its pair counts
# (12 n^2 bytes) and the genotype matrix (n x variants bytes).
#
# Usage: bash bench/run_grm.sh [threads=4] [reps=3] [samples=5000] [variants=100000]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
NSAMP=${3:-5000}
NVRT=${4:-100000}

WORK=${BENCH_DIR:-build/bench_grm}
. bench/lib.sh
bench_prepare
command -v plink2 >/dev/null || {
	SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
	$SUDO apt-get install -y plink2 >/dev/null
}
bench_simulate "$NSAMP" "$NVRT"

read -r PT PM < <(best plink2 --bfile "$WORK/sim" --make-grm-bin --threads "$THREADS" --out "$WORK/plink")
read -r KT KM < <(best ./build/korvan --bed "$WORK/sim.bed" --makecor gcta --cormaf "(0,1]" --thread "$THREADS" \
	--out "$WORK/korvan")

echo "fileset: $NSAMP samples x $NVRT variants, $THREADS threads, best of $REPS runs"
echo "peer: $(plink2 --version | head -1)"
printf "plink2 --make-grm-bin : %7.2f s  %9d KiB\n" "$PT" "$PM"
printf "korvan --makecor gcta : %7.2f s  %9d KiB\n" "$KT" "$KM"
awk -v k="$KT" -v p="$PT" 'BEGIN { printf "time ratio korvan/plink2 : %.2f (goal <= 1)\n", k / p }'
awk -v m="$KM" -v n="$NSAMP" -v v="$NVRT" 'BEGIN { b = (12 * n * n + n * v) / 1024;
	printf "peak memory / (n x n matrix and counts + genotypes) : %.2f\n", m / b }'
