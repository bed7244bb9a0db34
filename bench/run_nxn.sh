#!/usr/bin/env bash
# Peak memory and time of the analyses that hold the N x N relatedness
# matrix, against its size (8 N^2 bytes), on seeded filesets of N samples x
# M variants (plink1.9 --simulate, no structure; a continuous phenotype and
# two covariates in cov.txt):
#   --scoretest                      (the null model and the score test)
#   --gemma                          (the exact mixed model)
#   --genetest --skato --setconsec 20 (SKAT-O under the relatedness matrix)
#   --makecor                        (the relatedness matrix written)
#   --pca --npc 10                   (the principal components)
# and GEMMA (Debian's gemma) on the same data: -gk 1 (its relatedness
# matrix), then -lmm 3 (its score test) with that matrix, with
# OPENBLAS_NUM_THREADS at the thread count.  Each line: the analysis, N,
# korvan's peak resident set (/usr/bin/time -v) in MiB and as a multiple of
# 8 N^2, its wall time, and the same for a second build when KORVAN_OLD
# names one (the before-and-after table of a change) and for GEMMA.
# The goal: at most 2.5 x 8 N^2 plus the packed genotypes (N M / 4 bytes)
# and buffers of N x a block.  At small N the fixed part (about 15 MiB) and
# the freed pages the allocator keeps weigh more than at large N.
#
# Usage: bash bench/run_nxn.sh [threads=8] [N list="2000 5000"] [M=20000] [what=all|LIST]
#   LIST: comma-separated out of score, gemma, skato, makecor, pca, gemmapeer
#   KORVAN=path (default build/korvan), KORVAN_OLD=path (optional),
#   BENCH_DIR=folder of the data (default build/bench_nxn)
# A 10,000-sample row takes several decompositions of order 10,000 (minutes
# each on a quiet 8-core machine); 20,000 and 30,000 need 3.2 and 7.2 GB per
# N x N matrix.
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-8}
NS=${2:-"2000 5000"}
M=${3:-20000}
WHAT=${4:-all}
BASE=${BENCH_DIR:-build/bench_nxn}
K=${KORVAN:-./build/korvan}
KO=${KORVAN_OLD:-}
REPS=1
WORK=$BASE
. bench/lib.sh
bench_prepare
mkdir -p "$BASE"
BASE=$(cd "$BASE" && pwd)
# cell <s> <KiB>: "MiB  x(8N^2)  s"
cell() {
	awk -v s="$1" -v k="$2" -v n="$N" 'BEGIN { printf "%8.1f %6.2f %8.2f", k / 1024, k * 1024 / (8 * n * n), s }'
}

# row <name> <korvan options...>: ours (and the older build's) on $WORK/sim
row() {
	local name=$1; shift
	local common=(--bed "$WORK/sim.bed" --sampvar "$WORK/cov.txt" --pname PHENO --cname C1,C2 --thread "$THREADS")
	read -r KT KM < <(peak $K "${common[@]}" "$@" --out "$WORK/k_$name")
	local line
	line=$(printf "%-10s %6d | %s" "$name" "$N" "$(cell "$KT" "$KM")")
	if [ -n "$KO" ]; then
		read -r OT OM < <(peak $KO "${common[@]}" "$@" --out "$WORK/o_$name")
		line="$line | $(cell "$OT" "$OM")"
	fi
	echo "$line"
}

echo "N x N analyses, $THREADS threads, $M variants; korvan: $K${KO:+, older build: $KO}"
machine_load
printf "%-10s %6s | %8s %6s %8s" analysis N "MiB" "x8N^2" "s"
[ -n "$KO" ] && printf " | %8s %6s %8s" "old MiB" "x8N^2" "s"
echo
for N in $NS; do
	WORK="$BASE/n$N"
	mkdir -p "$WORK"
	bench_simulate "$N" "$M"
	if [ ! -f "$WORK/cov.txt" ]; then
		awk 'BEGIN { srand(7); print "FID IID PHENO C1 C2" }
			{ u1 = rand(); u2 = rand(); if (u1 < 1e-12) u1 = 1e-12
			  printf "%s %s %.6f %.6f %.6f\n", $1, $2, sqrt(-2 * log(u1)) * cos(6.283185307 * u2), rand(), 20 + 40 * rand() }' \
			"$WORK/sim.fam" >"$WORK/cov.txt"
	fi
	want score && row score --scoretest
	want gemma && row gemma --gemma
	want skato && row skato --setconsec 20 --genetest --skato
	want makecor && row makecor --makecor
	want pca && row pca --pca --npc 10
	if want gemmapeer; then
		command -v gemma >/dev/null || apt-get install -y gemma >/dev/null
		mkdir -p "$WORK/g"
		ln -sf ../sim.bed "$WORK/g/sim.bed"
		ln -sf ../sim.bim "$WORK/g/sim.bim"
		awk 'NR == FNR { if (FNR > 1) y[$1 " " $2] = $3; next } { $6 = y[$1 " " $2]; print }' \
			"$WORK/cov.txt" "$WORK/sim.fam" >"$WORK/g/sim.fam"
		awk 'NR > 1 { print 1, $4, $5 }' "$WORK/cov.txt" >"$WORK/g/covar.txt"
		export OPENBLAS_NUM_THREADS=$THREADS
		read -r GT GM < <(cd "$WORK/g" && peak gemma -bfile sim -gk 1 -o k)
		printf "%-10s %6d | %s   (gemma -gk 1)\n" gemma-gk "$N" "$(cell "$GT" "$GM")"
		read -r GT GM < <(cd "$WORK/g" && peak gemma -bfile sim -k output/k.cXX.txt -c covar.txt -lmm 3 -o l3)
		printf "%-10s %6d | %s   (gemma -lmm 3)\n" gemma-lmm "$N" "$(cell "$GT" "$GM")"
	fi
done
