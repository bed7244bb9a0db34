#!/usr/bin/python3
"""Reference values of the dispatcher's own computations on ../plink/rnd
(37 unrelated founders, 300 variants, about 5% missing), written from the
published definitions with numpy, independently of the program:

blup_rho0.5_indep.tsv  variant-level BLUP with rho = 0.5 and the unit
                       relatedness (--variantblup 0.5 --indep): W = I/(1+rho),
                       beta = (X W X')^-1 X W y with X the intercept, y the
                       .fam phenotype; v = W (y - X'beta);
                       BLUP_j = sum_i (g_ij - 2 p_j) v_i / sqrt(2 p_j q_j) /
                       sqrt(M) over the samples whose genotype is known, p_j
                       the all-sample frequency of the counted allele
estmaf_indep.tsv       frequencies weighted by the unit relatedness (--freq
                       blue --indep): pHat = sum_i g_i / n / 2 with a missing
                       g replaced by 2 times the founder frequency; pObs the
                       founder frequency

The counted allele is the first .bim allele unless its founder frequency
exceeds 0.5, or is exactly 0.5 and the second allele's text is the smaller,
then the second (the dataset's minor-allele coding).
Run: /usr/bin/python3 make_refs.py (writes the two files beside it).
"""
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
PRE = os.path.join(HERE, "..", "plink", "rnd")

bim = [l.split() for l in open(PRE + ".bim")]
fam = [l.split() for l in open(PRE + ".fam")]
n, M = len(fam), len(bim)
raw = np.fromfile(PRE + ".bed", dtype=np.uint8)
assert raw[0] == 0x6C and raw[1] == 0x1B and raw[2] == 1
nb = (n + 3) // 4
G = np.full((n, M), np.nan)
# two bits per sample: 00 hom first allele, 10 het, 11 hom second, 01
# missing; the code counts copies of the first allele
code = {0: 2.0, 2: 1.0, 3: 0.0, 1: np.nan}
for j in range(M):
    blk = raw[3 + j * nb: 3 + (j + 1) * nb]
    for i in range(n):
        G[i, j] = code[(blk[i // 4] >> (2 * (i % 4))) & 3]
obs = ~np.isnan(G)
p = np.nansum(G, 0) / (2 * obs.sum(0))
tie = np.nansum(G, 0) == obs.sum(0)
flip = (p > 0.5) | (tie & np.array([b[5] < b[4] for b in bim]))
G[:, flip] = 2 - G[:, flip]
p = np.nansum(G, 0) / (2 * obs.sum(0))   # all founders: founder = all-sample

alt = [b[5] if f else b[4] for b, f in zip(bim, flip)]

rho = 0.5
y = np.array([float(f[5]) for f in fam])
X = np.ones((1, n))
W = np.eye(n) / (1 + rho)
beta = np.linalg.solve(X @ W @ X.T, X @ W @ y)
v = W @ (y - X.T @ beta)
with open(os.path.join(HERE, "blup_rho0.5_indep.tsv"), "w") as f:
    f.write("VARIANT\tALT\tBLUP\n")
    for j in range(M):
        s = np.sqrt(2 * p[j] * (1 - p[j]))
        o = obs[:, j]
        b = np.sum((G[o, j] - 2 * p[j]) * v[o]) / s / np.sqrt(M) if s > 0 else float("nan")
        f.write("%s\t%s\t%.10g\n" % (bim[j][1], alt[j], b))
with open(os.path.join(HERE, "estmaf_indep.tsv"), "w") as f:
    f.write("SNP\tpHat\tpObs\n")
    for j in range(M):
        g = np.where(obs[:, j], G[:, j], 2 * p[j])
        f.write("%s\t%.10g\t%.10g\n" % (bim[j][1], g.sum() / n / 2, p[j]))
