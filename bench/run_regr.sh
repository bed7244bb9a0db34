#!/usr/bin/env bash
# Per-variant regression: korvan --regression against plink2 --glm (and
# plink1.9 --linear / --logistic for scale) with the same thread count, on
# seeded filesets made with plink1.9 --simulate-qt (linear) and --simulate
# (case/control), two seeded covariates.  korvan's time includes loading
# the fileset; the load alone is printed too.
#
# Usage: bash bench/run_regr.sh [threads=4] [reps=3] [linear|logistic|all=all]
#   linear:   5,000 samples x 100,000 variants, plink2 --glm
#   logistic: 10,000 samples x 100,000 variants, plink2 --glm no-firth
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
WHAT=${3:-all}
WORK=${BENCH_DIR:-build/bench_regr}
. bench/lib.sh
bench_prepare
command -v plink2 >/dev/null || apt-get install -y plink2 >/dev/null

# covars <fam> <out>: FID IID PHENO C1 C2 (the .fam phenotype, seeded covariates)
covars() {
	awk 'BEGIN { srand(7); print "FID IID PHENO C1 C2" }
		{ u1 = rand(); u2 = rand(); if (u1 < 1e-12) u1 = 1e-12
		  printf "%s %s %s %.6f %.6f\n", $1, $2, $6, sqrt(-2 * log(u1)) * cos(6.283185307 * u2), 20 + 40 * rand() }' \
		"$1" >"$2"
}

# one <kind> <fileset> <samples> <variants> <plink2 modifiers> <plink1.9 test>
one() {
	local kind=$1 fs=$2 ns=$3 nv=$4 mod=$5 old=$6
	read -r KT KM < <(best ./build/korvan --bed "$fs.bed" --sampvar "$fs.txt" --pname PHENO --cname C1,C2 \
		--regression --thread "$THREADS" --out "$WORK/korvan_$kind")
	read -r KL _ < <(best ./build/korvan --bed "$fs.bed" --sampvar "$fs.txt" --pname PHENO --cname C1,C2 \
		--thread "$THREADS" --out "$WORK/load_$kind")
	read -r PT PM < <(best plink2 --bfile "$fs" --pheno "$fs.txt" --pheno-name PHENO --covar "$fs.txt" \
		--covar-name C1,C2 --glm $mod hide-covar --threads "$THREADS" --out "$WORK/plink2_$kind")
	read -r OT _ < <(REPS=1 best plink1.9 --bfile "$fs" --pheno "$fs.txt" --pheno-name PHENO --covar "$fs.txt" \
		--covar-name C1,C2 $old hide-covar --threads "$THREADS" --out "$WORK/plink19_$kind")
	echo "$kind: $ns samples x $nv variants + 2 covariates, $THREADS threads, best of $REPS runs"
	printf "  plink2 --glm %-9s : %6.2f s  %7d KiB\n" "$mod" "$PT" "$PM"
	printf "  plink1.9 %-14s : %6.2f s  (one run)\n" "$old" "$OT"
	printf "  korvan --regression    : %6.2f s  %7d KiB (loading alone %.2f s)\n" "$KT" "$KM" "$KL"
	awk -v k="$KT" -v p="$PT" 'BEGIN { printf "  time ratio korvan/plink2 : %.2f\n", k / p }'
}

echo "$(plink2 --version | head -1); $(plink1.9 --version | head -1)"
if [ "$WHAT" != logistic ]; then
	if [ ! -f "$WORK/qt.bed" ]; then
		echo "100000 qt 0.05 0.5 0 0" >"$WORK/qt.sim"
		plink1.9 --simulate-qt "$WORK/qt.sim" --simulate-n 5000 --seed 1 --make-bed --out "$WORK/qt" >/dev/null
		covars "$WORK/qt.fam" "$WORK/qt.txt"
	fi
	one linear "$WORK/qt" 5000 100000 "" --linear
fi
if [ "$WHAT" != linear ]; then
	if [ ! -f "$WORK/cc.bed" ]; then
		echo "100000 cc 0.05 0.5 1 1" >"$WORK/cc.sim"
		plink1.9 --simulate "$WORK/cc.sim" --simulate-ncases 5000 --simulate-ncontrols 5000 --seed 1 \
			--make-bed --out "$WORK/cc" >/dev/null
		covars "$WORK/cc.fam" "$WORK/cc.txt"
	fi
	one logistic "$WORK/cc" 10000 100000 no-firth --logistic
fi
