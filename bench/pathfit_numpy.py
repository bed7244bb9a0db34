#!/usr/bin/python3
# Writes the seeded benchmark data of bench/run_pathfit.sh (raw float64,
# genes x samples then the phenotype) and times the numpy reimplementation
# (tests/data/pathfit/make_pathfit.py) of one QUINTAR and one GeSCA fit on
# it from the same seeded start, best of 7, single-threaded BLAS.
# Usage: pathfit_numpy.py out.bin samples pathways genes-per-pathway
import os, sys, time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "data", "pathfit"))
import numpy as np
import make_pathfit as M

out, N, K, Gp = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
G = K * Gp
rng = np.random.default_rng(42)
X = rng.normal(size=(G, N))
beta = rng.normal(scale=0.3, size=K)
y = sum(beta[p] * X[p * Gp:(p + 1) * Gp].mean(0) for p in range(K)) + rng.normal(size=N)
np.vstack([X, y]).astype(np.float64).tofile(out)
pw = [list(range(p * Gp, (p + 1) * Gp)) for p in range(K)]
M.CAP = 200
bq = bg = 1e30
for r in range(7):
    t0 = time.perf_counter()
    it = M.quintar1(7, 1.0, 1.0, X, y, 1, pw)[0]
    t1 = time.perf_counter()
    n = K + 1
    Z = np.vstack([X, y])
    W0 = np.zeros((n, G + 1)); B0 = np.zeros((n, n))
    for p in range(K):
        W0[p, pw[p]] = 99; B0[K, p] = 99
    W0[K, G] = 1
    sw = M.gesca(7, 1.0, 1.0, Z, W0, B0, np.zeros((0, n)), pw + [[]],
                 [K * n + p for p in range(K)], None, n)[0]
    t2 = time.perf_counter()
    bq, bg = min(bq, t1 - t0), min(bg, t2 - t1)
print("numpy %s" % np.__version__)
print("quintar %.3f %d\ngesca %.3f %d" % (bq * 1e3, it, bg * 1e3, sw))
