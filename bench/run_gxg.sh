#!/usr/bin/env bash
# Gene-gene pairs of the regression: korvan --regression --gxg against
# plink1.9 --epistasis set-by-set on the same 200 x 200 variant pairs (two
# genes of 200 variants) of a seeded fileset of 5,000 samples, with the
# same thread count: a quantitative trait (least squares) and the
# case/control trait (logistic), no covariates (plink1.9's --epistasis
# takes none).  Both tools' times include loading the fileset.
#
# Usage: bash bench/run_gxg.sh [threads=4] [reps=3] [linear|logistic|all=all]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
WHAT=${3:-all}
WORK=${BENCH_DIR:-build/bench_gxg}
. bench/lib.sh
bench_prepare
bench_simulate 5000 400
F=$WORK/sim
# two genes of 200 variants: korvan's list form and plink's set file
awk '{ g = NR <= 200 ? "GA" : "GB"; a[g] = a[g] " " $2 } END { print "GA" a["GA"]; print "GB" a["GB"] }' "$F.bim" >"$WORK/genes.txt"
awk '{ print $1; for (i = 2; i <= NF; i++) print $i; print "END"; print "" }' "$WORK/genes.txt" >"$WORK/genes.set"
# the simulated case/control trait, and a seeded quantitative one in a copy
# of the .fam (both tools read the phenotype from the .fam)
awk 'BEGIN { srand(5) } { u1 = rand(); u2 = rand(); if (u1 < 1e-12) u1 = 1e-12
	printf "%s %s %s %s %s %.6f\n", $1, $2, $3, $4, $5, sqrt(-2 * log(u1)) * cos(6.283185307 * u2) }' \
	"$F.fam" >"$WORK/q.fam"

one() {	# <kind> <.fam> <plink1.9 output suffix>
	local kind=$1 fam=$2 sfx=$3
	read -r KT KM < <(best ./build/korvan --bed "$F.bed" --fam "$fam" \
		--set "$WORK/genes.txt" --regression --gxg --thread "$THREADS" --out "$WORK/korvan_$kind")
	read -r PT PM < <(best plink1.9 --bed "$F.bed" --bim "$F.bim" --fam "$fam" \
		--epistasis set-by-set --set "$WORK/genes.set" --epi1 1 --threads "$THREADS" --out "$WORK/plink_$kind")
	local NK NP
	NK=$(($(wc -l <"$WORK/korvan_$kind.$kind.regr.res") - 1))
	NP=$(($(wc -l <"$WORK/plink_$kind.epi.$sfx") - 1))
	echo "$kind: 5000 samples, 200 x 200 variant pairs, $THREADS threads, best of $REPS runs"
	printf "  plink1.9 --epistasis : %6.2f s  %7d KiB  (%d pairs)\n" "$PT" "$PM" "$NP"
	printf "  korvan --gxg         : %6.2f s  %7d KiB  (%d pairs)\n" "$KT" "$KM" "$NK"
	echo "  time ratio korvan/plink1.9 : $(ratio "$KT" "$PT")"
}

plink1.9 --version | head -1
if [ "$WHAT" = linear ] || [ "$WHAT" = all ]; then one linear "$WORK/q.fam" qt; fi
if [ "$WHAT" = logistic ] || [ "$WHAT" = all ]; then one logistic "$F.fam" cc; fi
