#!/usr/bin/env bash
# Loading a binary PLINK fileset before any analysis: korvan --bed X (no
# analysis: the .bim, .fam and .bed read, the genotype matrix decoded,
# allele frequencies, genotyping rate and the finalisation) against
# plink1.9 --bfile X --write-snplist, at the same thread count, on two
# seeded filesets (bench/lib.sh): one of the size of a reference panel
# subset (368 samples x 54,051 variants, rs names) and a large one
# (10,000 samples x 100,000 variants, plink1.9 --simulate).
#
# The peer's job: --write-snplist is a PLINK run that only loads.  It reads
# the three files, computes the allele frequencies and the genotyping rate
# of every variant from the .bed as its load always does, and writes one
# line per variant name, the smallest output that still needs the whole
# load; korvan's run writes only its log.  (--make-just-fam does the same
# work and writes the .fam instead.)
#
# Prints, per fileset and thread count, each tool's best wall time over
# REPS alternating rounds (the two in turn each round) and the ratio (goal:
# at most 1), with the machine's load: on a shared machine the times are
# only comparable between runs of similar load.
#
# Usage: bash bench/run_load.sh ["threads list"="1"] [reps=3] ["filesets"="panel sim"]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-1}
REPS=${2:-3}
SETS=${3:-"panel sim"}
WORK=${BENCH_DIR:-build/bench_bed}
. bench/lib.sh
bench_prepare

echo "best of $REPS alternating rounds"
echo "peer: $(plink1.9 --version 2>/dev/null | head -1)"
printf "%-30s %-8s %10s %10s %10s\n" fileset threads "korvan(s)" "plink1.9" "ours/peer"
for F in $SETS; do
	case $F in
	panel) bench_panel; DESC="panel 368 x 54,051" ;;
	sim) bench_simulate 10000 100000; DESC="simulated 10,000 x 100,000" ;;
	*) echo "unknown fileset [$F] (panel or sim)" >&2; exit 1 ;;
	esac
	for T in $THREADS; do
		read -r KT P1 < <(best_alternating_ms \
			"./build/korvan --bed $WORK/$F.bed --thread $T --out $WORK/korvan_load" \
			"plink1.9 --bfile $WORK/$F --write-snplist --threads $T --out $WORK/p1_load")
		printf "%-30s %-8s %10.3f %10.3f %10s\n" "$DESC" "$T" "$KT" "$P1" "$(ratio "$KT" "$P1")"
	done
done
machine_load
