#!/usr/bin/python3
# The gene loop of bench/run_genetest_long.sh in numpy/scipy, for timing:
# three continuous phenotypes per sample stacked (N NP values), a genotype
# standing in each of its sample's slots; per gene of 20 consecutive
# variants the CMC and collapsing statistics, Pedgene's burden and kernel
# statistics with the kernel's eigenvalues, the variable-threshold test
# (200 permutations of the per-sample residual sums, 1000 when p < 0.1) and
# the family VT through P = Q_X (x) Sigma^-1 applied by its low-rank form,
# its p-value from scipy's multivariate normal distribution function.
# Usage: genetest_long_numpy.py PREFIX PHENO COV GENESIZE NPERM
import sys
import numpy as np
from scipy import stats

from bedgenes import Bed

pre, phe, covf, gsz, B = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
bed = Bed(pre)
fam, n, m = bed.fam, bed.n, bed.m
T = np.loadtxt(phe, skiprows=1, usecols=(2, 3, 4, 5))
Yl, age = T[:, :3], T[:, 3]
NP = 3
Ys = Yl.ravel()
Sig = np.loadtxt(covf)
r = Ys - Ys.mean()
rs = r.reshape(n, NP).sum(1)
v = Ys @ Ys - Ys.sum() ** 2 / (n * NP)
cq = 2 * Ys @ Ys
X = np.column_stack([np.ones(n), age])
Bx = np.linalg.solve(X.T @ X, X.T)
one = np.linalg.inv(Sig).sum()
yP = (Yl @ np.linalg.inv(Sig).sum(1))
yP = yP - X @ (Bx @ yP)
res = Yl - X @ (Bx @ Yl)
vres = res.sum(1)
vres = vres - vres.mean()
rng = np.random.default_rng(1)
perm = np.column_stack([vres] + [rng.permutation(vres) for _ in range(B - 1)])   # n x B


def vt(G, f, S):
    s = G @ perm[:, :S]
    ss = NP * (G ** 2).sum(1)
    acc, V, best = np.zeros(S), 0.0, np.full(S, -np.inf)
    for t in np.unique(f):
        sel = f == t
        acc = acc + s[sel].sum(0)
        V += ss[sel].sum()
        best = np.maximum(best, acc / np.sqrt(V))
    return (1 + (best[1:] > best[0]).sum()) / S, best[0]


out = []
for G, f in bed.genes(gsz):
    # CMC and collapsing over the slots: a sample's value in each
    car = (G > 0).any(0).astype(float)
    fa = car.mean()
    cmc = (rs @ car) ** 2 / (fa * (1 - fa) * v)
    q = G.sum(0)
    sd = np.sqrt((NP * (q * q).sum() - (NP * q.sum()) ** 2 / (n * NP)) / (n * NP - 1))
    clp = (rs @ q / sd) ** 2 / v
    # Pedgene
    R = np.corrcoef(G)
    u = np.sqrt(f * (1 - f))
    C = cq * np.outer(u, u) * R
    t = G @ Yl.sum(1)
    bd = t.sum() / np.sqrt(C.sum())
    lam = np.linalg.eigvalsh(C)
    # VT
    p, st = vt(G, f, 200)
    if p < 0.1:
        p, st = vt(G, f, B)
    # family VT
    o = np.argsort(f, kind="stable")
    Go = G[o]
    PG = one * (Go - (Go @ Bx.T) @ X.T)
    Cc = np.cumsum(np.cumsum(Go @ PG.T, 0), 1)
    Tc = np.cumsum(Go @ yP)
    dg = np.diag(Cc)
    k = dg > 0
    zz = Tc[k] / np.sqrt(dg[k])
    zm = np.abs(zz).max()
    Rm = Cc[np.ix_(k, k)] / np.sqrt(np.outer(dg[k], dg[k]))
    pf = 1 - stats.multivariate_normal(np.zeros(k.sum()), Rm, allow_singular=True).cdf(
        np.full(k.sum(), zm), lower_limit=np.full(k.sum(), -zm))
    out.append((cmc, clp, bd, lam.max(), p, st, pf))
print(len(out))
