#!/usr/bin/env bash
# Marker-level analyses against PLINK 1.9 on the seeded simulated fileset
# of bench/lib.sh (plink1.9 --simulate: 5,000 cases + 5,000 controls x
# 100,000 variants by default), one job per line:
#   korvan --trend --fisher        vs  --model fisher --cell 0
#   korvan --ld --ldbin 9          vs  --r2 dprime --ld-window 10 --ld-window-kb 1000000 --ld-window-r2 0
#   korvan --prunepw 50,5,0.5      vs  --indep-pairwise 50 5 0.5
#   korvan --prunevif 50,5,2       vs  --indep 50 5 2
# "ours" is the time beyond a --bed-only run of korvan (load, finalisation
# and allele frequencies taken off), "whole" the full run; PLINK's time is
# its whole run.  Best wall time of REPS runs each.
#
# Usage: bash bench/run_marker.sh ["threads list"="1"] [reps=3] [samples] [variants]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-1}
REPS=${2:-3}
NSAMP=${3:-10000}
NVRT=${4:-100000}
WORK=${BENCH_DIR:-build/bench_bed}
. bench/lib.sh
bench_prepare
bench_simulate "$NSAMP" "$NVRT"

echo "fileset: $NSAMP samples x $NVRT variants, best of $REPS runs"
echo "peer: $(plink1.9 --version 2>/dev/null | head -1)"
printf "%-8s %-20s %10s %10s %10s %10s\n" threads korvan "whole(s)" "ours(s)" "plink1.9" "ours/peer"
JOBS=("--trend --fisher|--model fisher --cell 0"
	"--ld --ldbin 9|--r2 dprime --ld-window 10 --ld-window-kb 1000000 --ld-window-r2 0"
	"--prunepw 50,5,0.5|--indep-pairwise 50 5 0.5"
	"--prunevif 50,5,2|--indep 50 5 2")
for T in $THREADS; do
	read -r BASE _ < <(best ./build/korvan --bed "$WORK/sim.bed" --thread "$T" --out "$WORK/korvan")
	for J in "${JOBS[@]}"; do
		OURS=${J%%|*}; PEER=${J#*|}
		# shellcheck disable=SC2086
		read -r KT _ < <(best ./build/korvan --bed "$WORK/sim.bed" $OURS --thread "$T" --out "$WORK/korvan")
		# shellcheck disable=SC2086
		read -r P1 _ < <(best plink1.9 --bfile "$WORK/sim" $PEER --threads "$T" --out "$WORK/p1")
		NET=$(awk -v a="$KT" -v b="$BASE" 'BEGIN { d = a - b; printf "%.2f", d < 0 ? 0 : d }')
		printf "%-8s %-20s %10.2f %10.2f %10.2f %10s\n" "$T" "$OURS" "$KT" "$NET" "$P1" "$(ratio "$NET" "$P1")"
	done
done
