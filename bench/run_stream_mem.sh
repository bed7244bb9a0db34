#!/usr/bin/env bash
# Memory of the one-pass jobs against the number of variants: each job on
# bench_simulate's 10,000 samples with the first 25,000 and with all
# 100,000 variants (and on 5,000 of the samples with all the variants),
# against its peer on the same two filesets:
#   --makebed                               plink1.9 --make-bed
#   --filmaf "<0.05" --filgvar "<0.95" --filhwe "<1e-6" --makebed
#                                           plink1.9 --maf 0.05 --geno 0.05 --hwe 1e-6 --make-bed
#   --makevcf --gz                          plink2 --export vcf bgz
#   --regression (linear, 2 covariates)     plink2 --glm hide-covar
#   --tdt on 2,000 trios (bench/make_trios.py; 1,000 trios for the
#                                           samples' share)   plink1.9 --tdt
# These jobs read each variant once, in blocks of variants straight from
# the mapped .bed, giving its pages back behind them, and --regression and
# --tdt write their rows a chunk of variants at a time: their genotypes
# and results cost a few megabytes whatever the fileset, and what grows
# with the variants is the variant records (name, alleles, position, the
# frequency record, the per-variant counts).
#
# Each line: korvan's best wall time over REPS rounds (korvan and the peer
# in turn) and the peak resident size of that run at 25,000 and 100,000
# variants, the ratio of the two peaks, the peer's time and peak on the
# whole fileset, the ratios korvan / peer, and korvan's peak extrapolated
# to 500,000 samples x 1,000,000 variants from a + b samples + c variants
# fitted to the three korvan runs.  A second line per job: the bytes a
# variant that the peak grows by from 25,000 to 100,000 variants, korvan's
# and the peer's (each tool's best-time runs on the two filesets), and
# their ratio (goal for --makebed and the VCF export: at most 80 bytes).
#
# Usage: bash bench/run_stream_mem.sh [threads=4] [reps=3] [what=all|LIST]
#   LIST: comma-separated rows out of makebed, filters, vcf, regression, tdt
#   KORVAN=path measures another build (an older one, say)
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
WHAT=${3:-all}
WORK=${BENCH_DIR:-build/bench_mem}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
N=10000
M=100000
bench_simulate $N $M
K=${KORVAN:-./build/korvan}
# the first quarter of the variants, and half of the samples, as filesets
# of their own
bench_quarter_half "$N" "$M"
# PHENO continuous, C1 and C2 covariates (seeded), as bench/run_mem.sh
if [ ! -f "$WORK/cov.txt" ]; then
	awk 'BEGIN { srand(7); print "FID IID PHENO C1 C2" }
		{ u1 = rand(); u2 = rand(); if (u1 < 1e-12) u1 = 1e-12
		  printf "%s %s %.6f %.6f %.6f\n", $1, $2, sqrt(-2 * log(u1)) * cos(6.283185307 * u2), rand(), 20 + 40 * rand() }' \
		"$WORK/sim.fam" >"$WORK/cov.txt"
fi
# trios: 2,000 with every variant and with the first quarter, 1,000 with
# every variant
if want tdt && { [ ! -f "$WORK/t2000.bed" ] || [ "$(cat "$WORK/trios.size" 2>/dev/null)" != "$M" ]; }; then
	/usr/bin/python3 bench/make_trios.py "$WORK/t2000" 2000 "$M"
	/usr/bin/python3 bench/make_trios.py "$WORK/t1000" 1000 "$M"
	awk -v q=$((M / 4)) 'NR <= q { print $2 }' "$WORK/t2000.bim" >"$WORK/t25.snps"
	plink1.9 --bfile "$WORK/t2000" --extract "$WORK/t25.snps" --make-bed --out "$WORK/t2000q" >/dev/null
	echo "$M" >"$WORK/trios.size"
fi

# kbest PREFIX OPTIONS...: korvan on PREFIX.bed, "best_s peak_KiB"
kbest() {
	local pre=$1 bt="" bm="" t m
	shift
	for _ in $(seq "$REPS"); do
		read -r t m < <(peak $K --bed "$pre.bed" "$@" --thread "$THREADS" --out "$WORK/ks_run")
		if [ -z "$bt" ] || awk -v a="$t" -v b="$bt" 'BEGIN { exit !(a < b) }'; then bt=$t; bm=$m; fi
	done
	rm -f "$WORK"/ks_run.vcf.gz "$WORK"/ks_run.bed
	echo "$bt $bm"
}
# pbest CMD...: the peer, "best_s peak_KiB"
pbest() {
	local bt="" bm="" t m
	for _ in $(seq "$REPS"); do
		read -r t m < <(peak "$@")
		if [ -z "$bt" ] || awk -v a="$t" -v b="$bt" 'BEGIN { exit !(a < b) }'; then bt=$t; bm=$m; fi
	done
	rm -f "$WORK"/ps_run.vcf.gz "$WORK"/ps_run.bed
	echo "$bt $bm"
}
# line NAME n_small n_half n_full (samples) t25 m25 t100 m100 th mh peer pt pm:
# the figures and the extrapolation (samples and variants of the full run
# N_FULL x M, of the small run N_FULL x M/4, of the half run N_HALF x M)
line() {
	local name=$1 nf=$2 nh=$3 t25=$4 m25=$5 t100=$6 m100=$7 mh=$8 peer=$9 pt=${10} pm=${11}
	local ext
	ext=$(awk -v m25="$m25" -v m100="$m100" -v mh="$mh" -v nf="$nf" -v nh="$nh" -v M="$M" 'BEGIN {
		c = (m100 - m25) / (0.75 * M); b = (m100 - mh) / (nf - nh); a = m100 - b * nf - c * M
		e = a + b * 500000 + c * 1000000
		printf "%.1f GiB (%.0f B/sample, %.0f B/variant)", e / 1048576, b * 1024, c * 1024 }')
	printf "%-22s %7.2f s %7.1f MiB | %7.2f s %7.1f MiB | 100k/25k %s | %-24s %7.2f s %7.1f MiB | time %s memory %s | 500k x 1M: %s\n" \
		"$name" "$t25" "$(awk -v m="$m25" 'BEGIN { print m / 1024 }')" "$t100" "$(awk -v m="$m100" 'BEGIN { print m / 1024 }')" \
		"$(ratio "$m100" "$m25")" "$peer" "$pt" "$(awk -v m="$pm" 'BEGIN { print m / 1024 }')" "$(ratio "$t100" "$pt")" \
		"$(ratio "$m100" "$pm")" "$ext"
}

# growth NAME k25 k100 peer p25 p100 (peaks in KiB): bytes a variant of
# growth from M/4 to M variants, korvan's, the peer's and the ratio
growth() {
	local gk gp
	gk=$(awk -v a="$2" -v b="$3" -v M="$M" 'BEGIN { printf "%.0f", (b - a) * 1024 / (0.75 * M) }')
	gp=$(awk -v a="$5" -v b="$6" -v M="$M" 'BEGIN { printf "%.0f", (b - a) * 1024 / (0.75 * M) }')
	printf "%-22s growth 25k -> 100k: korvan %4d B/variant | %-24s %4d B/variant | korvan / peer %s\n" \
		"$1" "$gk" "$4" "$gp" "$(ratio "$gk" "$gp")"
}

echo "korvan $K, $THREADS threads, best of $REPS runs; 10,000 samples x 25,000 | 100,000 variants"
peer_versions
machine_load
FILT=(--filmaf "<0.05" --filgvar "<0.95" --filhwe "<1e-6")
REGR=(--sampvar "$WORK/cov.txt" --pname PHENO --cname C1,C2 --regression)
if want makebed; then
	read -r A B < <(kbest "$WORK/q25" --makebed)
	read -r C D < <(kbest "$WORK/sim" --makebed)
	read -r _ F < <(kbest "$WORK/h50" --makebed)
	read -r PT PM < <(pbest plink1.9 --bfile "$WORK/sim" --make-bed --threads "$THREADS" --out "$WORK/ps_run")
	read -r _ PQ < <(pbest plink1.9 --bfile "$WORK/q25" --make-bed --threads "$THREADS" --out "$WORK/ps_run")
	line "--makebed" $N $((N / 2)) "$A" "$B" "$C" "$D" "$F" "plink1.9 --make-bed" "$PT" "$PM"
	growth "--makebed" "$B" "$D" "plink1.9 --make-bed" "$PQ" "$PM"
fi
if want filters; then
	read -r A B < <(kbest "$WORK/q25" "${FILT[@]}" --makebed)
	read -r C D < <(kbest "$WORK/sim" "${FILT[@]}" --makebed)
	read -r _ F < <(kbest "$WORK/h50" "${FILT[@]}" --makebed)
	read -r PT PM < <(pbest plink1.9 --bfile "$WORK/sim" --maf 0.05 --geno 0.05 --hwe 1e-6 --make-bed \
		--threads "$THREADS" --out "$WORK/ps_run")
	read -r _ PQ < <(pbest plink1.9 --bfile "$WORK/q25" --maf 0.05 --geno 0.05 --hwe 1e-6 --make-bed \
		--threads "$THREADS" --out "$WORK/ps_run")
	line "filters + --makebed" $N $((N / 2)) "$A" "$B" "$C" "$D" "$F" "plink1.9 --maf --geno --hwe" "$PT" "$PM"
	growth "filters + --makebed" "$B" "$D" "plink1.9 --maf --geno --hwe" "$PQ" "$PM"
fi
if want vcf; then
	read -r A B < <(kbest "$WORK/q25" --makevcf --gz)
	read -r C D < <(kbest "$WORK/sim" --makevcf --gz)
	read -r _ F < <(kbest "$WORK/h50" --makevcf --gz)
	read -r PT PM < <(pbest plink2 --bfile "$WORK/sim" --export vcf bgz --threads "$THREADS" --out "$WORK/ps_run")
	read -r _ PQ < <(pbest plink2 --bfile "$WORK/q25" --export vcf bgz --threads "$THREADS" --out "$WORK/ps_run")
	line "--makevcf --gz" $N $((N / 2)) "$A" "$B" "$C" "$D" "$F" "plink2 --export vcf bgz" "$PT" "$PM"
	growth "--makevcf --gz" "$B" "$D" "plink2 --export vcf bgz" "$PQ" "$PM"
fi
if want regression; then
	read -r A B < <(kbest "$WORK/q25" "${REGR[@]}")
	read -r C D < <(kbest "$WORK/sim" "${REGR[@]}")
	read -r _ F < <(kbest "$WORK/h50" "${REGR[@]}")
	read -r PT PM < <(pbest plink2 --bfile "$WORK/sim" --pheno "$WORK/cov.txt" --pheno-name PHENO \
		--covar "$WORK/cov.txt" --covar-name C1,C2 --glm hide-covar --threads "$THREADS" --out "$WORK/ps_run")
	read -r _ PQ < <(pbest plink2 --bfile "$WORK/q25" --pheno "$WORK/cov.txt" --pheno-name PHENO \
		--covar "$WORK/cov.txt" --covar-name C1,C2 --glm hide-covar --threads "$THREADS" --out "$WORK/ps_run")
	line "--regression" $N $((N / 2)) "$A" "$B" "$C" "$D" "$F" "plink2 --glm" "$PT" "$PM"
	growth "--regression" "$B" "$D" "plink2 --glm" "$PQ" "$PM"
fi
if want tdt; then
	read -r A B < <(kbest "$WORK/t2000q" --tdt)
	read -r C D < <(kbest "$WORK/t2000" --tdt)
	read -r _ F < <(kbest "$WORK/t1000" --tdt)
	read -r PT PM < <(pbest plink1.9 --bfile "$WORK/t2000" --tdt --threads "$THREADS" --out "$WORK/ps_run")
	read -r _ PQ < <(pbest plink1.9 --bfile "$WORK/t2000q" --tdt --threads "$THREADS" --out "$WORK/ps_run")
	line "--tdt (2,000 trios)" 6000 3000 "$A" "$B" "$C" "$D" "$F" "plink1.9 --tdt" "$PT" "$PM"
	growth "--tdt (2,000 trios)" "$B" "$D" "plink1.9 --tdt" "$PQ" "$PM"
fi
machine_load
echo "goals: --makebed and --makevcf --gz at most 80 bytes a variant of growth; --makevcf --gz memory at most 3 x plink2's"
