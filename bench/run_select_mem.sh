#!/usr/bin/env bash
# Memory of a selected dataset: the frequency table of bench_simulate's
# 10,000 samples x 100,000 variants fileset (every variant on chromosome 1)
# with no selection, with --chr 1 (every variant kept), with --filrange
# leaving out half of the variants and with --selsamp keeping half of the
# samples, against plink2 --freq with the same selection (--chr 1,
# --exclude range, --keep).
#
# A selection keeps the genotypes packed, two bits a call: the kept
# variants are read where they lie in the mapped .bed (an index of them,
# no copy), the kept samples of a sample selection repacked into a store
# of their own.  Each line: korvan's best wall time over REPS rounds (the
# two tools in turn) and the peak resident size of that run, plink2's,
# the ratios korvan / plink2, and korvan's peak against its unselected
# run's (goal for --chr 1: at most 1.2).
#
# Usage: bash bench/run_select_mem.sh [threads=4] [reps=3]
#   KORVAN=path measures another build (an older one, say)
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
WORK=${BENCH_DIR:-build/bench_mem}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
N=10000
M=100000
bench_simulate $N $M
K=${KORVAN:-./build/korvan}
# half of the variants by position (plink1.9 --simulate places them at 1..M
# on chromosome 1) and every second sample
echo "1 $((M / 2 + 1)) $M upper" >"$WORK/upper.range"
awk 'NR % 2 == 1 { print $1, $2 }' "$WORK/sim.fam" >"$WORK/half.keep"
awk 'NR % 2 == 1 { printf "%s%s", (NR > 1 ? "," : ""), $2 }' "$WORK/sim.fam" >"$WORK/half.iid"

# (the option texts below hold brackets: no file-name expansion)
set -f
echo "$N samples x $M variants, $THREADS threads, best of $REPS runs; korvan: $K"
peer_versions
machine_load
printf "%-34s %9s %10s | %9s %10s | %8s %8s | %s\n" selection "korvan s" "KiB" "plink2 s" "KiB" "time" "memory" \
	"korvan / its unselected run"
BASE_KM=""
while IFS='|' read -r name kopt popt; do
	kt="" km="" pt="" pm=""
	for _ in $(seq "$REPS"); do
		# shellcheck disable=SC2086
		read -r t m < <(peak $K --bed "$WORK/sim.bed" $kopt --freq --thread "$THREADS" --out "$WORK/ks")
		if [ -z "$kt" ] || awk -v a="$t" -v b="$kt" 'BEGIN { exit !(a < b) }'; then kt=$t; km=$m; fi
		# shellcheck disable=SC2086
		read -r t m < <(peak plink2 --bfile "$WORK/sim" $popt --freq --threads "$THREADS" --out "$WORK/ps")
		if [ -z "$pt" ] || awk -v a="$t" -v b="$pt" 'BEGIN { exit !(a < b) }'; then pt=$t; pm=$m; fi
	done
	[ -z "$BASE_KM" ] && BASE_KM=$km
	printf "%-34s %9.2f %10d | %9.2f %10d | %8s %8s | %s\n" "$name" "$kt" "$km" "$pt" "$pm" "$(ratio "$kt" "$pt")" \
		"$(ratio "$km" "$pm")" "$(ratio "$km" "$BASE_KM")"
done <<TABLE
none||
--chr 1 (every variant)|--chr 1|--chr 1
--filrange (half the variants)|--filrange 1[$((M / 2 + 1)),$M]|--exclude range $WORK/upper.range
--selsamp (half the samples)|--selsamp $(cat "$WORK/half.iid")|--keep $WORK/half.keep
TABLE
machine_load
echo "goal: --chr 1 at most 1.2 x the unselected run's memory"
