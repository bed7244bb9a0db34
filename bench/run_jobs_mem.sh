#!/usr/bin/env bash
# Peak resident size of the jobs that keep the genotypes (packed, two bits
# a call) against those that stream them, on bench_simulate's 10,000
# samples x 100,000 variants fileset, with the first 25,000 variants and
# with every second sample as filesets of their own (made as
# bench/run_stream_mem.sh makes them, in the same folder):
#   the quality-control tables   --freq, --hwe, --miss
#   pruning                       --prunepw 50,5,0.5
#   principal components          --pca --npc 10
#   the relatedness matrix        --makecor (an n x n matrix)
# Each line: the wall time and peak of the three runs, and the peak
# extrapolated to 500,000 samples x 1,000,000 variants: what the job holds
# by the call (the packed genotypes, n M / 4 bytes; PCA's two more copies
# of the fields in blocks, n M / 2 more) and its n x n matrix of doubles
# (--makecor: 8 n^2 bytes) are taken out of each run, a + b samples + c
# variants is fitted to the rest and the two are put back at that size.
#
# Usage: bash bench/run_jobs_mem.sh [threads=4] [what=all|LIST]
#   LIST: comma-separated rows out of freq, hwe, miss, prunepw, pca, makecor
#   KORVAN=path measures another build
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
WHAT=${2:-all}
WORK=${BENCH_DIR:-build/bench_mem}
. bench/lib.sh
bench_prepare
N=10000
M=100000
bench_simulate $N $M
K=${KORVAN:-./build/korvan}
bench_quarter_half "$N" "$M"

echo "korvan $K, $THREADS threads; 10,000 samples x 25,000 | 10,000 x 100,000 | 5,000 x 100,000"
machine_load
printf "%-22s %18s | %18s | %18s | %s\n" job "10k x 25k" "10k x 100k" "5k x 100k" "500k x 1M"
while IFS='|' read -r name key perCall nn opts; do
	want "$key" || continue
	# shellcheck disable=SC2086
	read -r T1 M1 < <(peak $K --bed "$WORK/q25.bed" $opts --thread "$THREADS" --out "$WORK/kj_run")
	# shellcheck disable=SC2086
	read -r T2 M2 < <(peak $K --bed "$WORK/sim.bed" $opts --thread "$THREADS" --out "$WORK/kj_run")
	# shellcheck disable=SC2086
	read -r _ M3 < <(peak $K --bed "$WORK/h50.bed" $opts --thread "$THREADS" --out "$WORK/kj_run")
	rm -f "$WORK"/kj_run.*
	ext=$(awk -v m25="$M1" -v m100="$M2" -v mh="$M3" -v nf=$N -v nh=$((N / 2)) -v M=$M -v pc="$perCall" -v nn="$nn" 'BEGIN {
		# KiB: the terms known in advance out, the fit, the terms back
		m25 -= (pc * nf * M / 4 + nn * 8 * nf * nf) / 1024
		m100 -= (pc * nf * M + nn * 8 * nf * nf) / 1024
		mh -= (pc * nh * M + nn * 8 * nh * nh) / 1024
		c = (m100 - m25) / (0.75 * M); b = (m100 - mh) / (nf - nh); a = m100 - b * nf - c * M
		e = a + b * 500000 + c * 1000000 + (pc * 500000 * 1000000 + nn * 8 * 500000 * 500000) / 1024
		if (e >= 1048576 * 1024) printf "%.1f TiB", e / 1048576 / 1024; else printf "%.1f GiB", e / 1048576 }')
	printf "%-22s %7.2f s %7.1f MiB | %7.2f s %7.1f MiB | %7s   %7.1f MiB | %s\n" "$name" \
		"$T1" "$(awk -v m="$M1" 'BEGIN { print m / 1024 }')" "$T2" "$(awk -v m="$M2" 'BEGIN { print m / 1024 }')" \
		"" "$(awk -v m="$M3" 'BEGIN { print m / 1024 }')" "$ext"
done <<'TABLE'
--freq|freq|0|0|--freq
--hwe|hwe|0|0|--hwe
--miss|miss|0|0|--miss
--prunepw 50,5,0.5|prunepw|0|0|--prunepw 50,5,0.5
--pca --npc 10|pca|0.75|0|--pca --npc 10
--makecor|makecor|0.25|1|--makecor
TABLE
machine_load
