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
# its whole run.  Best wall time of REPS alternating rounds (korvan's run,
# then PLINK's, each round), to the millisecond.  With "panel" in place of
# the sample count, the fileset of the size of a reference panel subset
# (368 samples x 54,051 variants, bench/lib.sh); there the goal of
# --prunepw is a whole run of at most half of PLINK's.
#
# Usage: bash bench/run_marker.sh ["threads list"="1"] [reps=3] [samples|panel] [variants]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-1}
REPS=${2:-3}
NSAMP=${3:-10000}
NVRT=${4:-100000}
WORK=${BENCH_DIR:-build/bench_bed}
. bench/lib.sh
bench_prepare
if [ "$NSAMP" = panel ]; then
	bench_panel
	SET=panel
	echo "fileset: panel, 368 samples x 54,051 variants, best of $REPS rounds"
else
	bench_simulate "$NSAMP" "$NVRT"
	SET=sim
	echo "fileset: $NSAMP samples x $NVRT variants, best of $REPS rounds"
fi
echo "peer: $(plink1.9 --version 2>/dev/null | head -1)"
printf "%-8s %-20s %10s %10s %10s %10s %10s\n" threads korvan "whole(s)" "ours(s)" "plink1.9" "ours/peer" "whole/peer"
JOBS=("--trend --fisher|--model fisher --cell 0"
	"--ld --ldbin 9|--r2 dprime --ld-window 10 --ld-window-kb 1000000 --ld-window-r2 0"
	"--prunepw 50,5,0.5|--indep-pairwise 50 5 0.5"
	"--prunevif 50,5,2|--indep 50 5 2")
for T in $THREADS; do
	read -r BASE < <(best_alternating_ms "./build/korvan --bed $WORK/$SET.bed --thread $T --out $WORK/korvan")
	for J in "${JOBS[@]}"; do
		OURS=${J%%|*}; PEER=${J#*|}
		read -r KT P1 < <(best_alternating_ms "./build/korvan --bed $WORK/$SET.bed $OURS --thread $T --out $WORK/korvan" \
			"plink1.9 --bfile $WORK/$SET $PEER --threads $T --out $WORK/p1")
		NET=$(awk -v a="$KT" -v b="$BASE" 'BEGIN { d = a - b; printf "%.3f", d < 0 ? 0 : d }')
		printf "%-8s %-20s %10.3f %10.3f %10.3f %10s %10s\n" "$T" "$OURS" "$KT" "$NET" "$P1" "$(ratio "$NET" "$P1")" \
			"$(ratio "$KT" "$P1")"
	done
done
machine_load
