#!/usr/bin/env bash
# Per-variant regression: korvan --regression against plink2 --glm (and
# plink1.9 --linear / --logistic for scale) with the same thread count, on
# seeded filesets made with plink1.9 --simulate-qt (linear) and --simulate
# (case/control), two seeded covariates.  korvan's time includes loading
# the fileset; the load alone is printed too.
#
# Usage: bash bench/run_regr.sh [threads=4] [reps=3] [linear|logistic|lasso|all=all]
#   linear:   5,000 samples x 100,000 variants, plink2 --glm
#   logistic: 10,000 samples x 100,000 variants, plink2 --glm no-firth
#   lasso:    1,000 genes of 20 consecutive variants x 5,000 samples
#             (--lasso --setconsec 20, single-threaded by design) against
#             R glmnet fitting the same 1,000 designs (its fits alone timed)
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
if [ "$WHAT" = linear ] || [ "$WHAT" = all ]; then
	if [ ! -f "$WORK/qt.bed" ]; then
		echo "100000 qt 0.05 0.5 0 0" >"$WORK/qt.sim"
		plink1.9 --simulate-qt "$WORK/qt.sim" --simulate-n 5000 --seed 1 --make-bed --out "$WORK/qt" >/dev/null
		covars "$WORK/qt.fam" "$WORK/qt.txt"
	fi
	one linear "$WORK/qt" 5000 100000 "" --linear
fi
if [ "$WHAT" = logistic ] || [ "$WHAT" = all ]; then
	if [ ! -f "$WORK/cc.bed" ]; then
		echo "100000 cc 0.05 0.5 1 1" >"$WORK/cc.sim"
		plink1.9 --simulate "$WORK/cc.sim" --simulate-ncases 5000 --simulate-ncontrols 5000 --seed 1 \
			--make-bed --out "$WORK/cc" >/dev/null
		covars "$WORK/cc.fam" "$WORK/cc.txt"
	fi
	one logistic "$WORK/cc" 10000 100000 no-firth --logistic
fi
if [ "$WHAT" = lasso ] || [ "$WHAT" = all ]; then
	if [ ! -f "$WORK/ls.bed" ]; then
		echo "20000 ls 0.05 0.5 0 0" >"$WORK/ls.sim"
		plink1.9 --simulate-qt "$WORK/ls.sim" --simulate-n 5000 --seed 1 --make-bed --out "$WORK/ls" >/dev/null
		covars "$WORK/ls.fam" "$WORK/ls.txt"
	fi
	read -r KT KM < <(best ./build/korvan --bed "$WORK/ls.bed" --sampvar "$WORK/ls.txt" --pname PHENO --cname C1,C2 \
		--regression --lasso --setconsec 20 --out "$WORK/korvan_ls")
	KS=$(grep -a "Regression analysis performed" "$WORK/korvan_ls.log" | sed 's/.*\[\(.*\)\].*/\1/')
	RT=$(Rscript - "$WORK/ls" <<'RS'
suppressMessages(library(glmnet))
f <- commandArgs(TRUE)[1]
fam <- read.table(paste0(f, ".fam")); n <- nrow(fam); m <- nrow(read.table(paste0(f, ".bim")))
cv <- read.table(paste0(f, ".txt"), header = TRUE)
bpv <- ceiling(n / 4); raw <- readBin(paste0(f, ".bed"), "raw", 3 + bpv * m)
b <- matrix(as.integer(raw[-(1:3)]), nrow = bpv)
code <- c(2, NA, 1, 0)
G <- matrix(0, n, m)
for (k in 0:3) { rows <- seq(k + 1, by = 4, length.out = bpv); ok <- rows <= n
	G[rows[ok], ] <- code[bitwAnd(bitwShiftR(b[ok, , drop = FALSE], 2 * k), 3L) + 1] }
C <- cbind(cv$C1, cv$C2)
t <- system.time(for (g in 1:(m %/% 20)) glmnet(cbind(C, G[, (20 * (g - 1) + 1):(20 * g)]), cv$PHENO,
	alpha = 1, nlambda = 100, lambda.min.ratio = 1e-4))
cat(t[["elapsed"]])
RS
)
	echo "lasso: 5000 samples x 1000 genes of 20 variants + 2 covariates, best of $REPS runs (glmnet $(Rscript -e 'cat(format(packageVersion("glmnet")))'))"
	printf "  R glmnet, 1000 fits      : %6.2f s\n" "$RT"
	printf "  korvan --lasso (the run) : %6.2f s  %7d KiB (the set-wise step %s)\n" "$KT" "$KM" "$KS"
	awk -v k="$KT" -v p="$RT" 'BEGIN { printf "  time ratio korvan/glmnet : %.2f\n", k / p }'
fi
