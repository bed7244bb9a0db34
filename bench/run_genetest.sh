#!/bin/bash
# Gene-level tests: 5,000 samples (half cases), 1,000 genes of 20
# consecutive variants (frequencies 0.001-0.05, plink1.9 --simulate, seed
# 1), --genetest --prevalence 0.3 --indep --vt --kbac --nperm 1000, against
# the same statistics in numpy/scipy (bench/genetest_numpy.py: CMC,
# collapsing, VT with 1,000 residual permutations, KBAC with 1,000 label
# permutations, vectorised over the permutations).  Prints both wall times,
# the ratio and the thread count.  Run from the repository root:
#   bash bench/run_genetest.sh [threads]
set -eu
REPS=${REPS:-1}
WORK=${WORK:-/tmp/korvan_bench_genetest}
THR=${1:-1}
. bench/lib.sh
bench_prepare
bench_gene_fileset
read -r t_k m_k < <(best build/korvan --bed "$WORK/sim" --set "$WORK/genes.txt" --genetest --prevalence 0.3 --indep \
	--vt --kbac --nperm 1000 --seed 1 --thread "$THR" --out "$WORK/k")
read -r t_p m_p < <(best /usr/bin/python3 bench/genetest_numpy.py "$WORK/sim" 20 1000 0.3)
echo "genetest (5000 x 1000 genes x 20, --vt --kbac --nperm 1000), threads $THR"
echo "korvan: ${t_k}s ${m_k}KiB | numpy: ${t_p}s ${m_p}KiB | ratio korvan/numpy $(ratio "$t_k" "$t_p")"
echo "peer: numpy $(/usr/bin/python3 -c 'import numpy, scipy; print(numpy.__version__, "scipy", scipy.__version__)')"
