#!/usr/bin/env bash
# Peak memory of the genotype store: the maximum resident set size
# (/usr/bin/time -v) of korvan runs on bench_simulate's 10,000 samples x
# 100,000 variants fileset (a 250 MB .bed), against the size of the
# packed genotypes (n m / 4 bytes) and against plink2 where it has the
# same run:
#   --regression (linear, a continuous phenotype and 2 covariates)
#                                     plink2 --glm hide-covar
#   --makebed                         plink2 --make-bed
#   --selsamp of 1,000 samples --makebed, packed and on the one-byte
#                matrix                plink2 --keep --make-bed
#   --makecor --corgrm (the relatedness matrix and its pair counts)
#                                     plink2 --make-grm-bin
#   --scoretest (empirical relatedness, the null model of a continuous
#                phenotype), with --kinship and with --indep
#                                     gemma -lmm 3 with its relatedness
#                                     matrix (gemma -gk 1 first, its own row)
#   --genetest --skat / --skato --setconsec 20 (5,000 genes of 20
#                variants), with and without --indep
#   --regression --gxg (two genes of 200 variants, 40,000 pairs, the
#                quantitative trait of cov.txt in a copy of the .fam)
#                                     plink1.9 --epistasis set-by-set
# and, for the gene-gene pairs, the same run sent to the one-byte matrix
# (by bench_bytepath, the program with the packed genotypes switched off,
# built in build-bench): the memory before and after; and the
# run with the genes' 400 variants selected (--selvariant), as plink1.9
# keeps only the variants of its sets.
#   --makevcf (4 GB of text, removed afterwards), on the packed genotypes
#                and on the one-byte matrix, and of 1,000 of the samples
#                (--selsamp, the packed run holds the repacked samples
#                beside the mapped file's pages)
#                                     plink2 [--keep] --export vcf
#   --pca (the relatedness of the 10,000 founders, 5 components), on the
#                packed genotypes and on the one-byte matrix
#                                     plink2 --pca 5
#   --fisher (the case-control phenotype of the .fam), packed and on the
#                one-byte matrix      plink1.9 --assoc fisher
#   --tdt and --mendel on 3,334 trios (10,002 samples, bench/make_trios.py)
#                x 100,000 variants, on the packed genotypes and on the
#                one-byte matrix      plink1.9 --tdt, plink1.9 --mendel
#   --merge of the second half of the samples (5,000 x 100,000, a .bed of
#                its own) into the first, --makebed, on the packed genotypes
#                and on the one-byte matrix
#                                     plink1.9 --bmerge --make-bed
#   --hybrid --makecor of 1,000 of the samples (every pair of different
#                families: the empirical part of every pair), on the packed
#                genotypes (standardised rows a tile at a time) and on the
#                one-byte matrix (with the samples x variants floats)
# Each line: our peak, the peer's, ours / peer's and ours / packed size,
# and the wall times.  Runs whose genotypes stay packed hold about the
# packed size plus the tables of the run; a run that decodes them into the
# one-byte matrix holds four times the packed size at least.
#
# Usage: bash bench/run_mem.sh [threads=8] [what=all|LIST]
#   LIST: comma-separated rows out of regression, makebed, selsamp, grm, score, scorekin,
#   scoreindep, gemma, gene, geneindep, skato, skatoindep, gxg, export, pca,
#   fisher, trio, merge, hybrid
#   KORVAN=path/to/korvan measures another build (an older one, say);
#   KORVAN_BYTE=path another one-byte-matrix program than build-bench's
# The score and gene tests build and decompose the 10,000 x 10,000
# relatedness: each takes minutes and its peak is those matrices (800 MB
# each), not the genotypes; the figures name the matrices' count, peak /
# (8 N^2).
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-8}
WHAT=${2:-all}
WORK=${BENCH_DIR:-build/bench_mem}
REPS=1
. bench/lib.sh
bench_prepare
bench_prepare_plink2
WORK=$(cd "$WORK" && pwd)
N=10000
M=100000
bench_simulate $N $M
# PHENO continuous, C1 and C2 covariates (seeded)
if [ ! -f "$WORK/cov.txt" ]; then
	awk 'BEGIN { srand(7); print "FID IID PHENO C1 C2" }
		{ u1 = rand(); u2 = rand(); if (u1 < 1e-12) u1 = 1e-12
		  printf "%s %s %.6f %.6f %.6f\n", $1, $2, sqrt(-2 * log(u1)) * cos(6.283185307 * u2), rand(), 20 + 40 * rand() }' \
		"$WORK/sim.fam" >"$WORK/cov.txt"
fi
PACKED_KIB=$(( (N + 3) / 4 * M / 1024 ))
NN_KIB=$(( N * N * 8 / 1024 ))
# line <name> <our s> <our KiB> [<peer name> <peer s> <peer KiB>]
line() {
	local name=$1 kt=$2 km=$3
	printf "%-34s korvan %8d KiB %6.2f s | packed %d KiB, korvan/packed %s" "$name" "$km" "$kt" \
		"$PACKED_KIB" "$(ratio "$km" "$PACKED_KIB")"
	if [ $# -gt 3 ]; then
		printf " | %s %8d KiB %6.2f s, korvan/peer %s" "$4" "$6" "$5" "$(ratio "$km" "$6")"
	fi
	echo
}

# nnline <name> <s> <KiB>: a run whose peak is N x N matrices, as their count
nnline() {
	printf "%-34s %-7s %8d KiB %7.2f s | N x N matrices (8 N^2 = %d KiB) at the peak: %s\n" "$1" "$2" "$4" "$3" \
		"$NN_KIB" "$(ratio "$4" "$NN_KIB")"
}

# korvan's score/gene run <name> <options...>
ours() {
	local name=$1
	shift
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --sampvar "$WORK/cov.txt" --pname PHENO "$@" \
		--thread "$THREADS" --out "$WORK/k${KORVAN:+o}_$name")
	nnline "$*" korvan "$KT" "$KM"
}

echo "$N samples x $M variants, $THREADS threads; packed genotypes $PACKED_KIB KiB"
peer_versions
machine_load
K=${KORVAN:-./build/korvan}
echo "korvan: $K"
# the rows "on the one-byte matrix": the same program with the packed
# genotypes switched off
KB=${KORVAN_BYTE:-}
if [ -z "$KB" ]; then
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
	cmake --build build-bench -j4 --target bench_bytepath >/dev/null
	KB=./build-bench/bench/bench_bytepath
fi
if want regression; then
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --sampvar "$WORK/cov.txt" --pname PHENO --cname C1,C2 \
		--regression --thread "$THREADS" --out "$WORK/k_regr")
	read -r PT PM < <(peak plink2 --bfile "$WORK/sim" --pheno "$WORK/cov.txt" --pheno-name PHENO \
		--covar "$WORK/cov.txt" --covar-name C1,C2 --glm hide-covar --threads "$THREADS" --out "$WORK/p_glm")
	line "--regression (linear, 2 covariates)" "$KT" "$KM" "plink2 --glm" "$PT" "$PM"
fi
if want makebed; then
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --makebed --thread "$THREADS" --out "$WORK/k_mb")
	read -r PT PM < <(peak plink2 --bfile "$WORK/sim" --make-bed --threads "$THREADS" --out "$WORK/p_mb")
	line "--makebed" "$KT" "$KM" "plink2 --make-bed" "$PT" "$PM"
fi
if want selsamp; then
	# 1,000 of the samples selected by the reader: the packed run repacks
	# them out of the mapped file, the one-byte run decodes only them
	awk 'NR % 10 == 1 { print $1, $2 }' "$WORK/sim.fam" >"$WORK/keep1000.txt"
	awk '{ printf "%s%s", (NR > 1 ? "," : ""), $2 }' "$WORK/keep1000.txt" >"$WORK/keep1000.iid"
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --selsamp "$(cat "$WORK/keep1000.iid")" --makebed \
		--thread "$THREADS" --out "$WORK/k_selmb")
	read -r BT BM < <(peak $KB --bed "$WORK/sim.bed" --selsamp "$(cat "$WORK/keep1000.iid")" --makebed \
		--thread "$THREADS" --out "$WORK/k_selmbb")
	read -r PT PM < <(peak plink2 --bfile "$WORK/sim" --keep "$WORK/keep1000.txt" --make-bed \
		--threads "$THREADS" --out "$WORK/p_selmb")
	line "--selsamp (1,000) --makebed" "$KT" "$KM" "plink2 --keep --make-bed" "$PT" "$PM"
	line "  the same on the one-byte matrix" "$BT" "$BM" "plink2 --keep --make-bed" "$PT" "$PM"
fi
if want grm; then
	# the relatedness matrix written in GCTA's binary form with its pair
	# counts (N x N doubles held, the counts formed from per-sample
	# missing counts when the file is written)
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --makecor --corgrm --thread "$THREADS" --out "$WORK/k_grm")
	read -r PT PM < <(peak plink2 --bfile "$WORK/sim" --make-grm-bin --threads "$THREADS" --out "$WORK/p_grm")
	line "--makecor --corgrm" "$KT" "$KM" "plink2 --make-grm-bin" "$PT" "$PM"
fi
want score && ours score --scoretest
want scorekin && ours scorekin --scoretest --kinship
want scoreindep && ours scoreindep --scoretest --indep
if want gemma; then
	# GEMMA's score test (-lmm 3) under its own relatedness matrix (-gk 1,
	# made once); the phenotype in the sixth column of its .fam
	command -v gemma >/dev/null || apt-get install -y gemma >/dev/null
	mkdir -p "$WORK/g"
	ln -sf ../sim.bed "$WORK/g/sim.bed"
	ln -sf ../sim.bim "$WORK/g/sim.bim"
	awk 'NR == FNR { if (FNR > 1) y[$1 " " $2] = $3; next } { $6 = y[$1 " " $2]; print }' \
		"$WORK/cov.txt" "$WORK/sim.fam" >"$WORK/g/sim.fam"
	export OPENBLAS_NUM_THREADS=$THREADS
	if [ ! -f "$WORK/g/output/k.cXX.txt" ]; then
		read -r GT GM < <(cd "$WORK/g" && peak gemma -bfile sim -gk 1 -o k)
		nnline "gemma -gk 1 (relatedness)" gemma "$GT" "$GM"
	fi
	read -r GT GM < <(cd "$WORK/g" && peak gemma -bfile sim -k output/k.cXX.txt -lmm 3 -o l3)
	nnline "gemma -lmm 3" gemma "$GT" "$GM"
fi
want gene && ours gene --setconsec 20 --genetest --skat
want geneindep && ours geneindep --setconsec 20 --genetest --skat --indep
want skato && ours skato --setconsec 20 --genetest --skato
want skatoindep && ours skatoindep --setconsec 20 --genetest --skato --indep
if want gxg; then
	# two genes of 200 variants: korvan's list form and plink's set file
	awk 'NR <= 400 { g = NR <= 200 ? "GA" : "GB"; a[g] = a[g] " " $2 } END { print "GA" a["GA"]; print "GB" a["GB"] }' \
		"$WORK/sim.bim" >"$WORK/genes.txt"
	awk '{ print $1; for (i = 2; i <= NF; i++) print $i; print "END"; print "" }' "$WORK/genes.txt" >"$WORK/genes.set"
	awk 'NR == FNR { if (FNR > 1) q[$1 " " $2] = $3; next } { $6 = q[$1 " " $2]; print }' "$WORK/cov.txt" \
		"$WORK/sim.fam" >"$WORK/q.fam"
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --fam "$WORK/q.fam" --set "$WORK/genes.txt" --regression --gxg \
		--thread "$THREADS" --out "$WORK/k_gxg")
	read -r BT BM < <(peak $KB --bed "$WORK/sim.bed" --fam "$WORK/q.fam" --set "$WORK/genes.txt" --regression --gxg \
		--thread "$THREADS" --out "$WORK/k_gxgb")
	read -r PT PM < <(peak plink1.9 --bed "$WORK/sim.bed" --bim "$WORK/sim.bim" --fam "$WORK/q.fam" \
		--epistasis set-by-set --set "$WORK/genes.set" --epi1 1 --threads "$THREADS" --out "$WORK/p_gxg")
	line "--regression --gxg (40,000 pairs)" "$KT" "$KM" "plink1.9 --epistasis" "$PT" "$PM"
	line "  the same on the one-byte matrix" "$BT" "$BM" "plink1.9 --epistasis" "$PT" "$PM"
	awk 'NR <= 400 { print $2 }' "$WORK/sim.bim" >"$WORK/sel400.txt"
	read -r ST SM < <(peak $K --bed "$WORK/sim.bed" --fam "$WORK/q.fam" --set "$WORK/genes.txt" --regression --gxg \
		--selvariant "$WORK/sel400.txt" --thread "$THREADS" --out "$WORK/k_gxgs")
	line "  the genes' variants selected" "$ST" "$SM" "plink1.9 --epistasis" "$PT" "$PM"
fi
if want export; then
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --makevcf --thread "$THREADS" --out "$WORK/k_vcf")
	read -r BT BM < <(peak $KB --bed "$WORK/sim.bed" --makevcf --thread "$THREADS" --out "$WORK/k_vcfb")
	read -r PT PM < <(peak plink2 --bfile "$WORK/sim" --export vcf --threads "$THREADS" --out "$WORK/p_vcf")
	rm -f "$WORK/k_vcf.vcf" "$WORK/k_vcfb.vcf" "$WORK/p_vcf.vcf"
	line "--makevcf" "$KT" "$KM" "plink2 --export vcf" "$PT" "$PM"
	line "  the same on the one-byte matrix" "$BT" "$BM" "plink2 --export vcf" "$PT" "$PM"
	awk 'NR % 10 == 1 { print $1, $2 }' "$WORK/sim.fam" >"$WORK/keep1000.txt"
	awk '{ printf "%s%s", (NR > 1 ? "," : ""), $2 }' "$WORK/keep1000.txt" >"$WORK/keep1000.iid"
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --selsamp "$(cat "$WORK/keep1000.iid")" --makevcf \
		--thread "$THREADS" --out "$WORK/k_vcf")
	read -r BT BM < <(peak $KB --bed "$WORK/sim.bed" --selsamp "$(cat "$WORK/keep1000.iid")" --makevcf \
		--thread "$THREADS" --out "$WORK/k_vcfb")
	read -r PT PM < <(peak plink2 --bfile "$WORK/sim" --keep "$WORK/keep1000.txt" --export vcf \
		--threads "$THREADS" --out "$WORK/p_vcf")
	rm -f "$WORK/k_vcf.vcf" "$WORK/k_vcfb.vcf" "$WORK/p_vcf.vcf"
	line "--makevcf (1,000 samples)" "$KT" "$KM" "plink2 --export vcf" "$PT" "$PM"
	line "  the same on the one-byte matrix" "$BT" "$BM" "plink2 --export vcf" "$PT" "$PM"
fi
if want pca; then
	# the relatedness (N x N doubles) and its single-precision copy for the
	# power iteration dominate both peaks; the genotypes add a quarter of a
	# byte (packed) or a byte (matrix) per call
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --pca --npc 5 --thread "$THREADS" --out "$WORK/k_pca")
	read -r BT BM < <(peak $KB --bed "$WORK/sim.bed" --pca --npc 5 --thread "$THREADS" --out "$WORK/k_pcab")
	read -r PT PM < <(peak plink2 --bfile "$WORK/sim" --pca 5 --threads "$THREADS" --out "$WORK/p_pca")
	line "--pca (5 components)" "$KT" "$KM" "plink2 --pca 5" "$PT" "$PM"
	line "  the same on the one-byte matrix" "$BT" "$BM" "plink2 --pca 5" "$PT" "$PM"
fi
if want fisher; then
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --fisher --thread "$THREADS" --out "$WORK/k_fisher")
	read -r BT BM < <(peak $KB --bed "$WORK/sim.bed" --fisher --thread "$THREADS" --out "$WORK/k_fisherb")
	read -r PT PM < <(peak plink1.9 --bfile "$WORK/sim" --assoc fisher --threads "$THREADS" --out "$WORK/p_fisher")
	line "--fisher" "$KT" "$KM" "plink1.9 --assoc fisher" "$PT" "$PM"
	line "  the same on the one-byte matrix" "$BT" "$BM" "plink1.9 --assoc fisher" "$PT" "$PM"
fi
if want trio; then
	# the trios' own fileset, about the size of the simulated one
	if [ ! -f "$WORK/trio.bed" ] || [ "$(cat "$WORK/trio.size" 2>/dev/null)" != "3334 $M" ]; then
		/usr/bin/python3 bench/make_trios.py "$WORK/trio" 3334 "$M"
		echo "3334 $M" >"$WORK/trio.size"
	fi
	TRIO_KIB=$(( (3 * 3334 + 3) / 4 * M / 1024 ))
	for what in tdt mendel; do
		read -r KT KM < <(peak $K --bed "$WORK/trio.bed" --$what --thread "$THREADS" --out "$WORK/k_$what")
		read -r BT BM < <(peak $KB --bed "$WORK/trio.bed" --$what --thread "$THREADS" \
			--out "$WORK/k_${what}b")
		read -r PT PM < <(peak plink1.9 --bfile "$WORK/trio" --$what --threads "$THREADS" --out "$WORK/p_$what")
		PACKED_KIB=$TRIO_KIB line "--$what (10,002 samples in trios)" "$KT" "$KM" "plink1.9 --$what" "$PT" "$PM"
		PACKED_KIB=$TRIO_KIB line "  the same on the one-byte matrix" "$BT" "$BM" "plink1.9 --$what" "$PT" "$PM"
	done
fi
if want merge; then
	# the two halves of the samples, each with every variant: the merged
	# dataset is the whole fileset again
	if [ ! -f "$WORK/half2.bed" ] || [ "$(cat "$WORK/half.size" 2>/dev/null)" != "$N $M" ]; then
		awk -v h=$((N / 2)) 'NR <= h { print $1, $2 }' "$WORK/sim.fam" >"$WORK/half1.txt"
		awk -v h=$((N / 2)) 'NR > h { print $1, $2 }' "$WORK/sim.fam" >"$WORK/half2.txt"
		for h in 1 2; do
			plink1.9 --bfile "$WORK/sim" --keep "$WORK/half$h.txt" --make-bed --out "$WORK/half$h" >/dev/null
		done
		echo "$N $M" >"$WORK/half.size"
	fi
	read -r KT KM < <(peak $K --bed "$WORK/half1.bed" --merge "$WORK/half2.bed" --makebed --thread "$THREADS" \
		--out "$WORK/k_merge")
	read -r BT BM < <(peak $KB --bed "$WORK/half1.bed" --merge "$WORK/half2.bed" --makebed --thread "$THREADS" \
		--out "$WORK/k_mergeb")
	read -r PT PM < <(peak plink1.9 --bfile "$WORK/half1" --bmerge "$WORK/half2" --make-bed --threads "$THREADS" \
		--out "$WORK/p_merge")
	line "--merge (two sample halves) --makebed" "$KT" "$KM" "plink1.9 --bmerge" "$PT" "$PM"
	line "  the same on the one-byte matrix" "$BT" "$BM" "plink1.9 --bmerge" "$PT" "$PM"
fi
if want hybrid; then
	awk 'NR % 10 == 1 { print $1, $2 }' "$WORK/sim.fam" >"$WORK/keep1000.txt"
	awk '{ printf "%s%s", (NR > 1 ? "," : ""), $2 }' "$WORK/keep1000.txt" >"$WORK/keep1000.iid"
	SEL_KIB=$(( (1000 + 3) / 4 * M / 1024 ))
	read -r KT KM < <(peak $K --bed "$WORK/sim.bed" --selsamp "$(cat "$WORK/keep1000.iid")" --hybrid --makecor \
		--thread "$THREADS" --out "$WORK/k_hyb")
	read -r BT BM < <(peak $KB --bed "$WORK/sim.bed" --selsamp "$(cat "$WORK/keep1000.iid")" --hybrid --makecor \
		--thread "$THREADS" --out "$WORK/k_hybb")
	PACKED_KIB=$SEL_KIB line "--hybrid --makecor (1,000 samples)" "$KT" "$KM"
	PACKED_KIB=$SEL_KIB line "  the same on the one-byte matrix" "$BT" "$BM"
fi
