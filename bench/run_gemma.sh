#!/bin/bash
# The exact mixed-model association (--gemma) against GEMMA -lmm 4 (Debian
# package gemma 0.98.5) on the same seeded fileset (plink1.9 --simulate),
# a seeded quantitative trait, two covariates and the same relatedness
# matrix: GEMMA's `-gk 1` matrix, made once (not timed), read by korvan
# with --cor and by GEMMA with -k.  Both times include reading the data
# and the matrix, the eigendecomposition, the null fit and the Wald, LRT
# and score tests of every variant.  GEMMA's per-variant work runs on one
# thread (OPENBLAS_NUM_THREADS=THREADS only speeds its decomposition and
# rotations); korvan runs on THREADS pool threads.
#   N_SAMP (2000), N_VAR (50000), THREADS (4), REPS (1)
set -eu
cd "$(dirname "$0")/.."
N_SAMP=${N_SAMP:-2000}
N_VAR=${N_VAR:-50000}
THREADS=${THREADS:-4}
REPS=${REPS:-1}
WORK=${WORK:-/tmp/korvan_bench_gemma}
. bench/lib.sh
bench_prepare
command -v gemma >/dev/null || apt-get install -y gemma >/dev/null
bench_simulate "$N_SAMP" "$N_VAR"
# trait and covariates, seeded: a polygenic trait (the first 1,000
# variants with normal effects, h^2 0.5), so that the variance ratios lie
# inside the search range and every fit does its whole search
/usr/bin/python3 - "$WORK/sim" "$WORK/traits.txt" <<'PY'
import sys
import numpy as np
pre, out = sys.argv[1], sys.argv[2]
fam = [l.split()[:2] for l in open(pre + ".fam")]
n = len(fam); nb = (n + 3) // 4; m = 1000
raw = np.fromfile(pre + ".bed", dtype=np.uint8, offset=3, count=nb * m).reshape(m, nb)
codes = np.stack([(raw >> (2 * k)) & 3 for k in range(4)], axis=2).reshape(m, nb * 4)[:, :n]
g = np.choose(codes, [2.0, 0.0, 1.0, 0.0])        # 00 hom A1, 10 het, 11 hom A2, 01 missing
g = (g - g.mean(1, keepdims=True)).T
rng = np.random.default_rng(11)
gv = g @ rng.normal(0, 1, m)
gv /= gv.std()
c1 = rng.normal(0, 1, n); c2 = rng.integers(20, 60, n)
y = 0.5 * c1 + gv + rng.normal(0, 1, n)
with open(out, "w") as h:
    h.write("FID IID Y C1 C2\n")
    for i in range(n):
        h.write("%s %s %.6f %.6f %d\n" % (fam[i][0], fam[i][1], y[i], c1[i], c2[i]))
PY
mkdir -p "$WORK/g"
cp "$WORK/sim.bed" "$WORK/sim.bim" "$WORK/g/"
paste -d' ' <(cut -d' ' -f1-5 "$WORK/sim.fam") <(awk 'NR > 1 { print $3 }' "$WORK/traits.txt") >"$WORK/g/sim.fam"
awk 'NR > 1 { print 1, $4, $5 }' "$WORK/traits.txt" >"$WORK/g/cov.txt"
cd "$WORK/g"
[ -f output/k.cXX.txt ] && [ "$(cat k.size 2>/dev/null)" = "$N_SAMP $N_VAR" ] || {
	gemma -bfile sim -gk 1 -o k >/dev/null 2>&1
	echo "$N_SAMP $N_VAR" >k.size
}
export OPENBLAS_NUM_THREADS=$THREADS
read -r T_PEER M_PEER < <(best gemma -bfile sim -k output/k.cXX.txt -c cov.txt -lmm 4 -lmax 1e6 -notsnp -miss 1 -o l4)
cd - >/dev/null
read -r T_OURS M_OURS < <(best build/korvan --bed "$WORK/sim" --sampvar "$WORK/traits.txt" --pname Y \
	--cname C1,C2 --cor "$WORK/g/output/k.cXX.txt" --gemma --thread "$THREADS" --out "$WORK/res")
echo "--gemma, $N_SAMP samples x $N_VAR variants, 2 covariates, --thread $THREADS"
echo "korvan: ${T_OURS}s, peak ${M_OURS} KiB"
echo "$(gemma 2>&1 | head -1 | cut -c1-40): -lmm 4 ${T_PEER}s, peak ${M_PEER} KiB (one thread per variant fit, OPENBLAS_NUM_THREADS=$THREADS)"
echo "ratio (ours / GEMMA): $(ratio "$T_OURS" "$T_PEER")"
