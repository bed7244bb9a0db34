#!/usr/bin/python3
# Ten unrelated samples (4 cases) and one gene of three variants, and the
# exact permutation distributions of KBAC (Liu and Leal 2010) and of the
# weighted-sum test (Madsen and Browning 2009) over all C(10, 4) = 210
# labellings, written from the papers' definitions:
#   small.bed/.bim/.fam, small_genes.txt
#   ref_small.tsv  KBAC1 / KBAC2: P(K >= K_obs) over the labellings, one
#                  model (case-enriched patterns) and the larger of the two;
#                  WSUM_Z, WSUM_P: z = (T_obs - mean T) / sd T (ties of the
#                  genetic score at their mid-rank), p = P(chi2_1 > z^2)
# Run: /usr/bin/python3 make_small.py (in this folder).
import itertools
import numpy as np
from scipy import stats

G = np.array([  # samples x variants, -1 missing
    [1, 0, 0], [0, 1, 0], [1, 1, 0], [0, 0, 1], [0, 0, 0],
    [0, 0, 0], [1, 0, 0], [0, 0, 0], [0, -1, 0], [0, 0, 1]])
case = np.array([1, 1, 1, 1, 0, 0, 0, 0, 0, 0], dtype=bool)
n, m = G.shape
nCase = case.sum()

code = {0: 0b00, 1: 0b10, 2: 0b11, -1: 0b01}
with open("small.bed", "wb") as h:
    h.write(bytes([0x6c, 0x1b, 0x01]))
    for v in range(m):
        by = bytearray((n + 3) // 4)
        for i in range(n):
            by[i // 4] |= code[G[i, v]] << (2 * (i % 4))
        h.write(bytes(by))
with open("small.bim", "w") as h:
    for v in range(m):
        h.write("1\ts%d\t0\t%d\tA\tG\n" % (v, 100 + v))
with open("small.fam", "w") as h:
    for i in range(n):
        h.write("S%d S%d 0 0 %d %d\n" % (i, i, 1 + i % 2, 2 if case[i] else 1))
open("small_genes.txt", "w").write("GS s0 s1 s2\n")

# KBAC: a pattern is the multi-site genotype (missing as its expected
# count 2p, which is below 1 here and so counts as no allele)
pat = [tuple(int(x) if x >= 1 else 0 for x in r) for r in G]
uniq = sorted(set(p for p in pat if any(p)))


def kbac(lab, two):
    k = [0.0, 0.0]
    for u in uniq:
        idx = [i for i in range(n) if pat[i] == u]
        nu = len(idx)
        x = sum(lab[i] for i in idx)
        w0 = stats.hypergeom.cdf(x, n, nu, nCase)
        k[0] += (x / nCase - (nu - x) / (n - nCase)) * w0
        w1 = stats.hypergeom.cdf(nu - x, n, nu, n - nCase)
        k[1] += ((nu - x) / (n - nCase) - x / nCase) * w1
    return max(k) if two else k[0]


def wsum_T(lab):
    score = np.zeros(n)
    for v in range(m):
        pres = G[:, v] >= 0
        ctrl = pres & ~lab
        q = (G[ctrl, v].sum() + 1) / (2 * ctrl.sum() + 2)
        w = np.sqrt(pres.sum() * q * (1 - q))
        score += np.where(pres, G[:, v], 0) / w
    return stats.rankdata(score)[lab].sum()


labs = []
for c in itertools.combinations(range(n), nCase):
    lab = np.zeros(n, dtype=bool)
    lab[list(c)] = True
    labs.append(lab)
res = []
for two in (0, 1):
    obs = kbac(case, two)
    perm = np.array([kbac(l, two) for l in labs])
    res.append(np.mean(perm >= obs - 1e-12))
T = np.array([wsum_T(l) for l in labs])
z = (wsum_T(case) - T.mean()) / T.std(ddof=1)
with open("ref_small.tsv", "w") as h:
    h.write("KBAC1\tKBAC2\tWSUM_Z\tWSUM_P\n")
    h.write("%.10g\t%.10g\t%.10g\t%.10g\n" % (res[0], res[1], z, stats.chi2.sf(z * z, 1)))
