#!/usr/bin/python3
"""The numpy peer of bench/run_skato.sh: SKAT-O of every gene in variant
space (t = G_w' P y, M = G_w' P G_w with P G_w for all genes of a block as
one product; per rho the Liu moments of R_rho M; the residual mixture and
the one-dimensional integral by scipy quad), with the variance components
of korvan's null fit.  Prints the gene-loop time (P excluded) and the time
of P, and with korvan's gene.res the largest gap between the P_SKATO
columns.  Usage: skato_numpy.py DIR EST [GENE.RES]"""
import sys
import time
import numpy as np
from scipy import stats, integrate, special

d, est = sys.argv[1], sys.argv[2]
e = dict(l.split("\t")[:2] for l in open(est) if "\t" in l)
s2, s2g = float(e["sig2"]), float(e["sig2g"])
K = np.loadtxt(d + "/grm.txt")
N = len(K)
tr = np.loadtxt(d + "/t.txt", skiprows=1, usecols=(2, 3))
y, age = tr[:, 0], tr[:, 1]
raw = np.fromfile(d + "/b.bed", dtype=np.uint8)[3:]
per = (N + 3) // 4
NV = len(raw) // per
by = raw.reshape(NV, per)
codes = np.stack([(by >> (2 * k)) & 3 for k in range(4)], axis=2).reshape(NV, per * 4)[:, :N]
G = np.choose(codes, [0, 0, 1, 2]).astype(float).T
genes = [l.split() for l in open(d + "/genes.txt")]
vidx = {("v%d" % v): v for v in range(NV)}

t0 = time.time()
X = np.column_stack([np.ones(N), age])
Vi = np.linalg.inv(s2g * K + s2 * np.eye(N))
A = Vi @ X
P = Vi - A @ np.linalg.solve(X.T @ A, A.T)
yP = P @ y
tP = time.time() - t0

f_all = G.mean(0) / 2
w = stats.beta.pdf(f_all, 1, 25)
rho = np.array([0, 0.01, 0.04, 0.09, 0.16, 0.25, 0.5, 1])


def liu(c1, c2, c3, c4):
    s1, s2_ = c3 / c2 ** 1.5, c4 / c2 ** 2
    if s1 * s1 > s2_:
        a = 1 / (s1 - np.sqrt(s1 * s1 - s2_)); dd = s1 * a ** 3 - a * a; l = a * a - 2 * dd
    else:
        a = 1 / np.sqrt(s2_); dd = 0.0; l = a * a
    return c1, np.sqrt(2 * c2), l, dd, l + dd, np.sqrt(2) * a


t1 = time.time()
tPG = 0.0
res = []
B = 50
for g0 in range(0, len(genes), B):
    blk = genes[g0:g0 + B]
    idx = [[vidx[s] for s in g[1:]] for g in blk]
    allv = sum(idx, [])
    Gw = G[:, allv] * w[allv]
    ta = time.time()
    PG = P @ Gw
    tPG += time.time() - ta
    off = 0
    for g, ii in zip(blk, idx):
        m = len(ii)
        Gg, PGg = Gw[:, off:off + m], PG[:, off:off + m]
        off += m
        M = Gg.T @ PGg
        t = Gg.T @ yP
        recs = []
        for r in rho:
            Ar = (1 - r) * M + r * np.outer(np.ones(m), M.sum(0))
            A2 = Ar @ Ar
            L = liu(np.trace(Ar), np.trace(A2), np.sum(A2 * Ar.T), np.sum(A2 * A2.T))
            Q = (1 - r) * t @ t + r * t.sum() ** 2
            tt = (Q - L[0]) / L[1] * L[5] + L[4]
            recs.append((L, 1 - special.chndtr(tt, L[2], L[3]) if L[3] > 0 else special.chdtrc(L[2], tt)))
        ps = [x[1] for x in recs]
        pmin = min(ps)
        z1 = M.sum(0); S = z1.sum()
        Mr = M - np.outer(z1, z1) / S
        M2 = Mr @ Mr
        Lr = liu(np.trace(Mr), np.trace(M2), np.sum(M2 * Mr), np.sum(M2 * M2))
        rem = max(4 * (z1 @ M @ z1 - (z1 @ z1) ** 2 / S) / S, 0)
        varQ = 2 * np.trace(M2) + rem
        tau = rho * S + (1 - rho) * (z1 @ z1) / S
        q = np.array([(special.chdtri(L[2], pmin) - L[4]) * L[1] / L[5] + L[0] for L, _ in recs])
        ratio = np.sqrt(varQ - rem) / np.sqrt(varQ)

        def f(x):
            with np.errstate(divide="ignore", invalid="ignore"):
                h = np.where(rho < 1, (q - tau * x) / (1 - rho), np.where(q - tau * x > 0, np.inf, -np.inf)).min()
            hp = (h - Lr[0]) * ratio + Lr[0]
            tt = (hp - Lr[0]) / Lr[1] * Lr[5] + Lr[4]
            return special.chdtr(Lr[2], tt) * np.exp(-x / 2) / np.sqrt(2 * np.pi * x) if tt > 0 else 0.0
        def targ(x):
            with np.errstate(divide="ignore", invalid="ignore"):
                h = np.where(rho < 1, (q - tau * x) / (1 - rho), np.where(q - tau * x > 0, np.inf, -np.inf)).min()
            return ((h - Lr[0]) * ratio + Lr[0] - Lr[0]) / Lr[1] * Lr[5] + Lr[4]
        # keep the rule on the integrand's support (h falls with x)
        ub = 40.0
        if targ(ub) <= 0 < targ(0):
            lo = 0.0
            for _ in range(60):
                mid = (lo + ub) / 2
                lo, ub = (mid, ub) if targ(mid) > 0 else (lo, mid)
        I = integrate.quad(f, 0, ub, limit=500, epsabs=2 ** -13, epsrel=2 ** -13)[0]
        res.append(min(max(min(1 - I, len(rho) * pmin), pmin), 1))
tg = time.time() - t1
print("numpy gene loop %.2f s (P G %.2f s), P %.2f s, %d genes" % (tg, tPG, tP, len(res)))
if len(sys.argv) > 3:
    rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[3])]
    c = rows[0].index("P_SKATO")
    k = np.array([float(r[c]) for r in rows[1:]])
    r = np.array(res)
    print("P_SKATO korvan vs numpy: largest absolute gap %.2e, largest relative gap %.2e" %
          (np.max(np.abs(k - r)), np.max(np.abs(k - r) / r)))
print("numpy %s scipy %s" % (np.__version__, __import__("scipy").__version__))
