#!/bin/bash
# Longitudinal gene-level tests: 5,000 samples with three continuous
# phenotypes (correlated errors, covariance file) and a covariate, 1,000
# genes of 20 consecutive variants (frequencies 0.001-0.05, plink1.9
# --simulate, seed 1), --genetest --longitudinal --pedgene --vt --famvt
# --nperm 1000, against the same statistics in numpy/scipy
# (bench/genetest_long_numpy.py).  Prints both wall times, the ratio and the
# thread count (the family VT keeps the genes on one thread).  Run from the
# repository root:
#   bash bench/run_genetest_long.sh [threads]
set -eu
REPS=${REPS:-1}
WORK=${WORK:-/tmp/korvan_bench_genelong}
THR=${1:-1}
. bench/lib.sh
bench_prepare
bench_gene_fileset
/usr/bin/python3 - "$WORK" <<'PY'
import sys
import numpy as np
w = sys.argv[1]
fam = [l.split() for l in open(w + "/sim.fam")]
S = np.array([[1.0, 0.5, 0.25], [0.5, 1.5, 0.4], [0.25, 0.4, 2.0]])
rng = np.random.default_rng(1)
age = rng.uniform(20, 60, len(fam)).round(1)
Y = 0.02 * age[:, None] + rng.multivariate_normal(np.zeros(3), S, len(fam))
with open(w + "/long.txt", "w") as h:
    h.write("FID IID L1 L2 L3 AGE\n")
    for f, y, a in zip(fam, Y, age):
        h.write("%s %s %.6f %.6f %.6f %.1f\n" % (f[0], f[1], y[0], y[1], y[2], a))
np.savetxt(w + "/cov.txt", S, fmt="%g")
PY
read -r t_k m_k < <(best build/korvan --bed "$WORK/sim" --sampvar "$WORK/long.txt" --pname L1,L2,L3 --cname AGE \
	--set "$WORK/genes.txt" --genetest --noweight --longitudinal "$WORK/cov.txt" --pedgene --vt --famvt --nperm 1000 \
	--seed 1 --thread "$THR" --out "$WORK/k")
read -r t_p m_p < <(best /usr/bin/python3 bench/genetest_long_numpy.py "$WORK/sim" "$WORK/long.txt" "$WORK/cov.txt" 20 1000)
echo "genetest --longitudinal (5000 x 3 phenotypes, 1000 genes x 20, --pedgene --vt --famvt --nperm 1000), threads $THR"
echo "korvan: ${t_k}s ${m_k}KiB | numpy: ${t_p}s ${m_p}KiB | ratio korvan/numpy $(ratio "$t_k" "$t_p")"
echo "peer: numpy $(/usr/bin/python3 -c 'import numpy, scipy; print(numpy.__version__, "scipy", scipy.__version__)')"
machine_load
