#!/usr/bin/python3
# Times the numpy reimplementation (tests/data/pathfit/make_pathfit.py) of
# the work of bench/run_pathperm.sh on the data of bench/pathfit_numpy.py,
# single-threaded BLAS: GeSCA fits on permuted phenotypes (M of them, scaled
# to 1 + nperm fits) and the first stage of the default two-penalty QUINTAR
# search (25 points x 5 folds, fitted on a fold and scored on the rest,
# scaled to the 4 stages of the search).
# Usage: pathperm_numpy.py data.bin samples pathways genes-per-pathway nperm M
import os, sys, time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "data", "pathfit"))
import numpy as np
import make_pathfit as F

fn, N, K, Gp, nperm, M = sys.argv[1], *map(int, sys.argv[2:7])
G = K * Gp
D = np.fromfile(fn, dtype=np.float64).reshape(G + 1, N)
X, y = D[:G], D[G]
pw = [list(range(p * Gp, (p + 1) * Gp)) for p in range(K)]
n = K + 1
W0 = np.zeros((n, G + 1)); B0 = np.zeros((n, n))
for p in range(K):
    W0[p, pw[p]] = 99; B0[K, p] = 99
W0[K, G] = 1
rng = np.random.default_rng(5)
t0 = time.perf_counter()
for r in range(M):
    Z = np.vstack([X, y[rng.permutation(N)]])
    F.gesca(100 + r, 1.0, 1.0, Z, W0, B0, np.zeros((0, n)), pw + [[]],
            [K * n + p for p in range(K)], None, n)
tg = (time.perf_counter() - t0) / M * (nperm + 1)
F.CAP = 100
folds = np.array_split(rng.permutation(N), 5)
t0 = time.perf_counter()
for g in [1, 10, 100, 1000, 10000]:
    for p in [100, 1e3, 1e4, 1e5, 1e6]:
        for k in range(5):
            fit = np.sort(folds[k])
            Xf = X[:, fit]
            Xf = (Xf - Xf.mean(1, keepdims=True)) / Xf.std(1, keepdims=True)
            try:
                F.quintar1(7, g, p, Xf, y[fit], 1, pw)
            except Exception:
                pass
tq = (time.perf_counter() - t0) * 4
print("numpy %s" % np.__version__)
print("gesca_perm %.3f\nquintar_search %.3f" % (tg, tq))
