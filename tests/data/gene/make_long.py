#!/usr/bin/python3
# Fixture of the longitudinal gene-level tests: three continuous phenotypes
# L1..L3 and a covariate AGE of the 99 samples of ../fqls/fam, drawn with
# correlated errors (covariance long_cov.txt), the genotypes of gene F2
# raising every phenotype; the third sample lacks L2.
# Writes long_traits.txt and long_cov.txt.  Run: /usr/bin/python3 make_long.py
import numpy as np

rng = np.random.default_rng(20261215)
fam = [l.split() for l in open("../fqls/fam.fam")]
n = len(fam)
S = np.array([[1.0, 0.5, 0.25], [0.5, 1.5, 0.4], [0.25, 0.4, 2.0]])
raw = np.fromfile("../fqls/fam.bed", dtype=np.uint8)[3:]
nb = (n + 3) // 4
code = np.array([2.0, 0.0, 1.0, 0.0])
burden = np.zeros(n)
for v in range(10, 15):
    by = raw[v * nb:(v + 1) * nb]
    burden += code[(by[np.arange(n) // 4] >> (2 * (np.arange(n) % 4))) & 3]
age = rng.uniform(20, 60, n).round(1)
E = rng.multivariate_normal(np.zeros(3), S, n)
Y = np.column_stack([0.5 + 0.02 * age, 1.0 + 0.01 * age, -0.5 + 0.03 * age]) + 0.3 * burden[:, None] + E
with open("long_traits.txt", "w") as h:
    h.write("FID IID L1 L2 L3 AGE\n")
    for i, f in enumerate(fam):
        v = ["%.6f" % x for x in Y[i]]
        if i == 2:
            v[1] = "-9"
        h.write(" ".join([f[0], f[1]] + v + ["%.1f" % age[i]]) + "\n")
with open("long_cov.txt", "w") as h:
    for r in S:
        h.write(" ".join("%g" % x for x in r) + "\n")
