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

pre, gsz, B, K = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
fam = [l.split() for l in open(pre + ".fam")]
n = len(fam)
m = sum(1 for _ in open(pre + ".bim"))
nb = (n + 3) // 4
raw = np.fromfile(pre + ".bed", dtype=np.uint8)[3:].reshape(m, nb)
lut = np.array([2.0, np.nan, 1.0, 0.0])   # copies of A1
shifts = 2 * (np.arange(n) % 4)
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
for g0 in range(0, m, gsz):
    codes = (raw[g0:g0 + gsz][:, np.arange(n) // 4] >> shifts) & 3
    G = lut[codes]                                         # variants x n
    f = np.nanmean(G, 1) / 2
    G = np.where(np.isnan(G), 2 * f[:, None], G)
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
