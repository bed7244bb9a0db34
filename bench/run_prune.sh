#!/usr/bin/env bash
# Time and peak memory of the LD pruning against PLINK 2 on a seeded
# fileset of N samples x M variants (plink1.9 --simulate, one chromosome):
#   korvan --prunepw 50,5,0.5   vs  plink2 --indep-pairwise 50 5 0.5
#   korvan --prunevif 50,5,2    vs  plink2 --indep 50 5 2   (with "vif")
# Rounds alternate the two programs (REPS rounds, best wall time of each,
# the peak resident set of that run); KORVAN_OLD names a second build to
# time beside (the before-and-after table of a change).  The lists of the
# two builds are compared (the same bytes, or the script says so).  Last,
# when perf works here, the functions of libgcc's software population
# count in korvan's profile of the pairwise run (none on a processor with
# the popcnt instruction).
# The goal: at most 2x PLINK 2's memory at the same speed or better.
#
# Usage: bash bench/run_prune.sh [threads=8] [N=2000] [M=1000000] [reps=3] [vif]
#   KORVAN=path (default build/korvan), BENCH_DIR=folder of the data
#   (default build/bench_prune; the default fileset takes 500 MB there)
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-8}
N=${2:-2000}
M=${3:-1000000}
REPS=${4:-3}
VIF=${5:-}
K=${KORVAN:-./build/korvan}
KO=${KORVAN_OLD:-}
WORK=${BENCH_DIR:-build/bench_prune}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
bench_simulate "$N" "$M"
echo "fileset: $N samples x $M variants, $THREADS threads, best of $REPS alternating rounds"
echo "$(peer_versions)"
# best_of <cmd...>: "seconds KiB" of the best of REPS runs
best_of() {
	local bt="" bm="" t m
	for _ in $(seq "$REPS"); do
		read -r t m < <(peak "$@")
		if [ -z "$bt" ] || awk -v a="$t" -v b="$bt" 'BEGIN { exit !(a < b) }'; then bt=$t; bm=$m; fi
	done
	echo "$bt $bm"
}
printf "%-22s %9s %9s %9s %9s %9s %9s\n" analysis "korvan_s" "MiB" "plink2_s" "MiB" "time" "memory"
JOBS=("--prunepw 50,5,0.5|--indep-pairwise 50 5 0.5")
[ "$VIF" = vif ] && JOBS+=("--prunevif 50,5,2|--indep 50 5 2")
for J in "${JOBS[@]}"; do
	OURS=${J%%|*}; PEER=${J#*|}
	bk="" mk="" bp="" mp=""
	for _ in $(seq "$REPS"); do
		read -r t m < <(peak "$K" --bed "$WORK/sim.bed" $OURS --thread "$THREADS" --out "$WORK/k")
		if [ -z "$bk" ] || awk -v a="$t" -v b="$bk" 'BEGIN { exit !(a < b) }'; then bk=$t; mk=$m; fi
		read -r t m < <(peak plink2 --bfile "$WORK/sim" $PEER --threads "$THREADS" --out "$WORK/p2")
		if [ -z "$bp" ] || awk -v a="$t" -v b="$bp" 'BEGIN { exit !(a < b) }'; then bp=$t; mp=$m; fi
	done
	printf "%-22s %9.2f %9.1f %9.2f %9.1f %9s %9s\n" "$OURS" "$bk" "$(awk -v k="$mk" 'BEGIN { print k / 1024 }')" \
		"$bp" "$(awk -v k="$mp" 'BEGIN { print k / 1024 }')" "$(ratio "$bk" "$bp")" "$(ratio "$mk" "$mp")"
	if [ -n "$KO" ]; then
		read -r t m < <(best_of "$KO" --bed "$WORK/sim.bed" $OURS --thread "$THREADS" --out "$WORK/ko")
		printf "%-22s %9.2f %9.1f   (KORVAN_OLD)\n" "  older build" "$t" "$(awk -v k="$m" 'BEGIN { print k / 1024 }')"
		if cmp -s "$WORK/k.prune.in.lst" "$WORK/ko.prune.in.lst" && cmp -s "$WORK/k.prune.out.lst" "$WORK/ko.prune.out.lst"; then
			echo "  lists: the same bytes as the older build's"
		else
			echo "  lists: DIFFER from the older build's"
		fi
	fi
done
if perf stat -e instructions true >/dev/null 2>&1; then
	perf record -q -o "$WORK/perf.data" "$K" --bed "$WORK/sim.bed" --prunepw 50,5,0.5 --thread "$THREADS" \
		--out "$WORK/kp" >/dev/null 2>&1 || true
	SW=$(perf report -q -i "$WORK/perf.data" --stdio 2>/dev/null | grep -c "__popcount[sd]i2" || true)
	echo "software popcount entries in the profile: $SW"
fi
machine_load
