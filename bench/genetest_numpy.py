#!/usr/bin/python3
# The gene loop of bench/run_genetest.sh in numpy/scipy, for timing: per
# gene of 20 consecutive variants, under --indep with a prevalence-centred
# phenotype, the CMC and collapsing burden statistics, the variable-threshold
# test (1000 residual permutations) and KBAC (1000 label permutations, one
# model), each vectorised over the permutations.
# Usage: genetest_numpy.py PREFIX GENESIZE NPERM K
import sys
import numpy as np
from scipy import stats

from bedgenes import Bed

pre, gsz, B, K = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
bed = Bed(pre)
fam, n, m = bed.fam, bed.n, bed.m
case = np.array([f[5] == "2" for f in fam])
Y = np.where(case, 1 - K, -K)
rng = np.random.default_rng(1)
r = Y - Y.mean()
perm = np.column_stack([r] + [rng.permutation(r) for _ in range(B - 1)])   # n x B
v = (r * r).sum()
nCase, nCtrl = case.sum(), (~case).sum()
labels = np.zeros((B, n), dtype=bool)
for b in range(B):
    labels[b, rng.choice(n, nCase, replace=False)] = True
out = []
for G, f in bed.genes(gsz):
    # CMC and collapsing
    car = (G > 0).any(0).astype(float)
    fa = car.mean()
    cmc = (r @ car) ** 2 / (fa * (1 - fa) * v)
    q = G.sum(0)
    clp = (r @ q / q.std(ddof=1)) ** 2 / v
    # VT
    S = G @ perm                                           # variants x B
    ss = (G * G).sum(1)
    best = np.full(B, -np.inf)
    for t in np.unique(f):
        sel = f <= t
        best = np.maximum(best, S[sel].sum(0) / np.sqrt(ss[sel].sum()))
    p_vt = (1 + (best[1:] > best[0]).sum()) / B
    # KBAC
    codes_s = [tuple(c) for c in (G >= 1).T * np.minimum(G, 2).T.astype(int)]
    pat = {}
    idx = np.array([pat.setdefault(c, len(pat)) if any(c) else -1 for c in codes_s])
    U = len(pat)
    if U:
        Z = np.zeros((n, U))
        Z[idx >= 0, idx[idx >= 0]] = 1
        nu = Z.sum(0).astype(int)
        # hypergeometric weights tabulated once per pattern size
        W = np.zeros((U, nu.max() + 1))
        for s_ in np.unique(nu):
            W[nu == s_, :s_ + 1] = stats.hypergeom.cdf(np.arange(s_ + 1), n, s_, nCase)
        cols = np.arange(U)
        def kb(x):
            x = x.astype(int)
            return ((x / nCase - (nu - x) / nCtrl) * W[cols, x]).sum(-1)
        obs = kb(Z[case].sum(0))
        pk = ((kb(labels @ Z) >= obs).sum() + 1) / (B + 1)
    else:
        pk = 1
    out.append((cmc, clp, best[0], p_vt, pk))
print(len(out), "genes")
