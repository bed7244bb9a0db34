#!/usr/bin/python3
# Small fixture of the null model of the exact mixed model (--gemma) and of
# the samples an analysis leaves out for a missing value:
#   nx.bed/.bim/.fam   20 families (2 founders, 3 children) = 100 samples,
#                      500 autosomal variants by Mendelian transmission, no
#                      missing genotype
#   nx.pheno           FID IID Y YF QCOV1 QCOV2: YF polygenic (100 causal
#                      variants, h^2 about 0.6) plus 0.4 QCOV1, in every
#                      sample; Y the same with 4 samples lacking it; one
#                      other sample lacks QCOV2
# GEMMA's matrix and null model on it: make_gemma.sh.
# Run: /usr/bin/python3 make_fixture.py (in this folder).
import numpy as np

rng = np.random.default_rng(20261218)
NF, NV = 20, 500
rows = []
for f in range(NF):
    rows += [("F%d" % f, "P", "0", "0", 1), ("F%d" % f, "M", "0", "0", 2)]
    rows += [("F%d" % f, "C%d" % k, "P", "M", 1 + (k % 2)) for k in range(3)]
n = len(rows)
freq = rng.uniform(0.1, 0.5, NV)
G = np.zeros((n, NV), dtype=int)
for f in range(NF):
    b = 5 * f
    hp = rng.random((2, NV)) < freq
    hm = rng.random((2, NV)) < freq
    G[b] = hp.sum(0)
    G[b + 1] = hm.sum(0)
    for k in range(3):
        G[b + 2 + k] = hp[rng.integers(0, 2, NV), np.arange(NV)] + hm[rng.integers(0, 2, NV), np.arange(NV)]
# every variant varies over the samples (GEMMA and KORVAN then use them all)
for v in range(NV):
    if G[:, v].min() == G[:, v].max():
        G[v % n, v] = 1 if G[0, v] != 1 else 0

causal = rng.choice(NV, 100, replace=False)
Z = G[:, causal] - G[:, causal].mean(0)
gv = Z @ rng.normal(0, 1, 100)
gv = gv / gv.std() * np.sqrt(1.5)
Q1 = rng.normal(0, 1, n)
Q2 = rng.normal(10, 2, n)
Y = 1.0 + 0.4 * Q1 + gv + rng.normal(0, 1, n)
miss_y = set(rng.choice(n, 4, replace=False).tolist())
miss_q = [i for i in range(n) if i not in miss_y][17]

with open("nx.fam", "w") as h:
    for r in rows:
        h.write("%s %s %s %s %d -9\n" % r)
with open("nx.bim", "w") as h:
    for v in range(NV):
        h.write("%d\tv%d\t0\t%d\tA\tG\n" % (1 + v // 250, v, 1000 + 100 * v))
with open("nx.bed", "wb") as h:
    h.write(bytes([0x6c, 0x1b, 0x01]))
    code = {0: 3, 1: 2, 2: 0}   # count of the second allele: 2 = hom. A2 (00)
    for v in range(NV):
        by = bytearray((n + 3) // 4)
        for i in range(n):
            by[i // 4] |= code[G[i, v]] << (2 * (i % 4))
        h.write(bytes(by))
with open("nx.pheno", "w") as h:
    h.write("FID IID Y YF QCOV1 QCOV2\n")
    for i, r in enumerate(rows):
        y = "-9" if i in miss_y else "%.6f" % Y[i]
        q2 = "-9" if i == miss_q else "%.4f" % Q2[i]
        h.write("%s %s %s %.6f %.6f %s\n" % (r[0], r[1], y, Y[i], Q1[i], q2))
