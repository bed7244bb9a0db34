#!/usr/bin/env bash
# Compressed VCF export against PLINK 2, same thread count: korvan
# --makevcf --gz (BGZF blocks compressed on the pool) vs plink2 --export
# vcf bgz, on the fileset of the size of a reference panel subset (368
# samples x 54,051 variants, bench/lib.sh; about 80 MB of VCF text).  Also
# korvan's --makevcf without --gz, for the share of the compression.
# Prints each run's best wall time over REPS alternating rounds, the peak
# memory of one more run of each, the file sizes and the time ratio
# (goal: at most 1).
#
# Usage: bash bench/run_vcfgz.sh [threads=8] [reps=3]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-8}
REPS=${2:-3}
WORK=${BENCH_DIR:-build/bench_vcfgz}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
bench_panel

K="./build/korvan --bed $WORK/panel.bed --makevcf --gz --thread $THREADS --out $WORK/k"
KP="./build/korvan --bed $WORK/panel.bed --makevcf --thread $THREADS --out $WORK/kp"
P="plink2 --bfile $WORK/panel --export vcf bgz --threads $THREADS --out $WORK/p"
read -r KT PT KPT < <(best_alternating "$K" "$P" "$KP")
# shellcheck disable=SC2086
read -r _ KM < <(peak $K)
# shellcheck disable=SC2086
read -r _ PM < <(peak $P)
# shellcheck disable=SC2086
read -r _ KPM < <(peak $KP)
KS=$(stat -c %s "$WORK/k.vcf.gz")
PS=$(stat -c %s "$WORK/p.vcf.gz")
echo "$(peer_versions)"
echo "fileset: panel, 368 samples x 54,051 variants; $THREADS threads, best of $REPS alternating rounds"
printf "%-34s %7.2f s %9d KiB %11d bytes\n" "korvan --makevcf --gz" "$KT" "$KM" "$KS"
printf "%-34s %7.2f s %9d KiB %11d bytes\n" "plink2 --export vcf bgz" "$PT" "$PM" "$PS"
printf "%-34s %7.2f s %9d KiB\n" "korvan --makevcf (no compression)" "$KPT" "$KPM"
echo "time ratio korvan/plink2: $(ratio "$KT" "$PT") (goal <= 1); size ratio $(ratio "$KS" "$PS")"
rm -f "$WORK"/k.vcf.gz "$WORK"/kp.vcf "$WORK"/p.vcf.gz
machine_load
