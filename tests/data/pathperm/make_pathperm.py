#!/usr/bin/python3
# Independent numpy reference of the pathway permutation runs and penalty
# searches.  Run once with /usr/bin/python3 (numpy) from any directory;
# writes pathperm_expect.txt (records "name count" then the values) and
# seqperm19.txt (19 permutations of the 300 samples, one per line).
#
# - folds: the C library's rand() through ctypes, the published splits
#   (plain: bounds floor(a + 0.5) with a += n/K; stratified: cases then
#   controls, each shuffled and split the same way);
# - grids: log-scale grids refined around a best point;
# - step-down maxT permutation p-values (Westfall & Young 1993, Algorithm
#   2.8: successive maxima from the weakest test up, a permuted maximum
#   counting when strictly above the observed statistic, then monotone
#   from the strongest test down);
# - the QUINTAR penalty search's first stage: every grid point fitted on
#   each fold's samples (the fit of ../pathfit/make_pathfit.py, cap 100)
#   and scored on the other samples with the fit's weights, coefficients
#   and intercept, the gene rows standardised by the fold samples;
# - GeSCA permutation p-values of a formative and a two-phenotype model
#   over the 19 permutations of seqperm19.txt (phenotype and covariate
#   rows permuted together), counts compared in single precision.
# Every fit's start is drawn from MT19937 seeded with the fit's own seed
# (splitmix64 of --seed, the fit's kind and numbers), as the program does.
import ctypes
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "pathfit"))
import make_pathfit as pf  # noqa: E402  (the toy data and the fits)

SEED = 4242
OUT = {}
libc = ctypes.CDLL("libc.so.6")


def rec(name, v):
    OUT[name] = np.atleast_1d(np.asarray(v, dtype=float)).ravel()


M64 = (1 << 64) - 1


def splitmix64(x):
    x = (x + 0x9E3779B97F4A7C15) & M64
    x = ((x ^ (x >> 30)) * 0xBF58476D1CE4E5B9) & M64
    x = ((x ^ (x >> 27)) * 0x94D049BB133111EB) & M64
    return x ^ (x >> 31)


def stream_seed(kind, a, b=0, c=0):
    x = splitmix64(SEED & 0xFFFFFFFF)
    x = splitmix64(x ^ ((kind << 32) | a))
    x = splitmix64(x ^ ((b << 32) | c))
    return x & 0xFFFFFFFF


# ---------------------------------------------------------------- folds
def permuted_seq(pool):
    pool = list(pool)
    out = []
    while pool:
        k = libc.rand() % len(pool)
        out.append(pool.pop(k))
    return out


def cv_default(n, K):
    perm = permuted_seq(range(n))
    share, a, folds = n / K, 0.0, []
    for _ in range(K):
        b = a + share
        folds.append(perm[int(a + 0.5):int(b + 0.5)])
        a = b
    return folds


def cv_binary(yv, K):
    cases = permuted_seq([i for i, v in enumerate(yv) if v == 1])
    ctrls = permuted_seq([i for i, v in enumerate(yv) if v == 0])
    sc, sd, ac, ad, folds = len(cases) / K, len(ctrls) / K, 0.0, 0.0, []
    for _ in range(K):
        folds.append(cases[int(ac + 0.5):int(ac + sc + 0.5)] +
                     ctrls[int(ad + 0.5):int(ad + sd + 0.5)])
        ac += sc
        ad += sd
    return folds


def fold_records():
    for name, n, K in [("fold.n10k3", 10, 3), ("fold.n2k3", 2, 3), ("fold.n12k4", 12, 4)]:
        libc.srand(7)
        f = cv_default(n, K)
        rec(name + ".sizes", [len(x) for x in f])
        rec(name + ".pos", sum(f, []))
    yb12 = [0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1]
    rec("fold.bin.y", yb12)
    libc.srand(7)
    f = cv_binary(yb12, 2)
    rec("fold.bin.sizes", [len(x) for x in f])
    rec("fold.bin.pos", sum(f, []))


# ---------------------------------------------------------------- grids
def grid_records():
    # single penalty: default grid, best point always in the middle
    s, ex = 1.0, [1, 2, 3, 4, 5]
    steps = []
    for _ in range(7):
        lo = ex[2] - s
        s = (2 * s) * 0.25
        ex = [lo + i * s for i in range(5)]
        steps.append(s)
    rec("grid.single.steps", steps)
    # two penalties from the default grid, by gene index i = pos // 5
    g = [0, 1, 2, 3, 4]
    p = [2, 3, 4, 5, 6]
    for pos in (0, 4, 7, 22):
        i, j = pos // 5, pos % 5
        lg, lp = g[i], p[j]
        if i == 0:
            lo, hi = lg, lg + 0.5
        elif i == 4:
            lo, hi = lg - 0.5, lg
        else:
            lo, hi = lg - 0.5, lg + 0.5
        sg = (hi - lo) * 0.25
        sp = 0.25
        ge = [lo + k * sg for k in range(5)]
        pe = [lp - 0.5 + k * sp for k in range(5)]
        rec("grid.two.%d.gene" % pos, ge)
        rec("grid.two.%d.path" % pos, pe)


# ---------------------------------------------------------------- maxT / BH
def maxt(t, tperm):
    m = len(t)
    order = np.argsort(t, kind="stable")          # weakest first
    cnt = np.zeros(m)
    for tp in tperm:
        u = np.maximum.accumulate(tp[order])
        cnt[order] += (u > t[order])
    p = (cnt + 1) / (len(tperm) + 1)
    # monotone: weaker test at least the stronger one
    po = p[order]
    po = np.maximum.accumulate(po[::-1])[::-1]
    out = np.empty(m)
    out[order] = po
    return out


def maxt_records():
    rng = np.random.default_rng(37)
    m, n = 7, 40
    t = np.round(rng.normal(size=m) * 1.5 + 1.0, 1)
    t[3] = t[1]                                   # a tie between tests
    tperm = np.round(rng.normal(size=(n, m)) * 0.8, 1)
    tperm[0, :] = t[0]                            # ties with observed values
    praw = np.round(rng.uniform(size=m), 2)
    praw[5] = praw[2]
    rec("maxt.t", t)
    rec("maxt.tperm", tperm)
    rec("maxt.pWY", maxt(t, tperm))
    rec("maxt.p", praw)
    rec("maxt.n", [n])


# ---------------------------------------------------------------- QUINTAR search
def heldout_dev(c, k, pt, folds, Xall, Y, fam):
    lg, lp = pt[0], pt[-1]
    fit = np.sort(folds[k])
    ev = np.setdiff1d(np.arange(Xall.shape[1]), fit)
    Xf, Xe = Xall[:, fit], Xall[:, ev]
    m = Xf.mean(1, keepdims=True)
    sd = Xf.std(1, keepdims=True)
    Xf, Xe = (Xf - m) / sd, (Xe - m) / sd
    try:
        it, B, w, dev, a = pf.quintar1(stream_seed(2, 0, c, k), lg, lp, Xf, Y[fit], fam,
                                       pf.PW)
    except (RuntimeError, np.linalg.LinAlgError):
        return np.nan, -1
    W = np.zeros((Xall.shape[0], len(pf.PW)))
    q = 0
    for p, L in enumerate(pf.PW):
        for gi in L:
            W[gi, p] = w[q]
            q += 1
    eta = B @ (W.T @ Xe) + a
    ye = Y[ev]
    mu = pf.mu_of(eta, fam)
    return -2 * pf.qi_of(ye, mu, fam) + 1e-5, it


def fold_mean(e):
    e = np.asarray(e)
    ok = ~np.isnan(e)
    if ok.all() or (len(e) >= 5 and ok.sum() == len(e) - 1):
        return e[ok].mean()
    return np.nan


def search_records():
    pf.CAP = 100
    K = 5
    two = [(g, p) for g in [1, 10, 100, 1000, 10000] for p in [100, 1e3, 1e4, 1e5, 1e6]]
    one = [(v,) for v in [10, 100, 1000, 10000, 100000]]
    for name, grid, Y, fam, strat in [("qs2", two, pf.y, 1, False),
                                      ("qs1", one, pf.y, 1, False),
                                      ("qsb", two, pf.yb, 2, True)]:
        libc.srand(SEED)
        folds = cv_binary(list(Y), K) if strat else cv_default(len(Y), K)
        dev, its = [], []
        for c, pt in enumerate(grid):
            e = []
            for k in range(K):
                d, it = heldout_dev(c, k, pt, folds, pf.X, Y, fam)
                e.append(d)
                its.append(it)
            dev.append(fold_mean(e))
        best = 0
        for c in range(1, len(dev)):
            if not np.isnan(dev[c]) and (np.isnan(dev[best]) or dev[c] < dev[best]):
                best = c
        rec(name + ".dev", dev)
        rec(name + ".iters", its)
        rec(name + ".best", [best])


# ---------------------------------------------------------------- GeSCA permutations
def gesca_model(phen):
    Z = np.vstack([pf.X, pf.cov[None, :]] + [p[None, :] for p in phen])
    G = pf.G
    J = Z.shape[0]
    n = 6
    ph = list(range(G + 1, J))
    wpat = [list(L) for L in pf.PW] + [[], ph if len(ph) > 1 else []]
    W0 = np.zeros((n, J))
    for i, L in enumerate(pf.PW):
        W0[i, L] = 99
    W0[4, G] = 1
    if len(ph) > 1:
        W0[5, ph] = 99
    else:
        W0[5, ph[0]] = 1
    B0 = np.zeros((n, n))
    bpat = []
    for s in range(5):
        B0[5, s] = 99
        bpat.append(5 * n + s)
    cpat = [[] for _ in range(J)]
    if len(ph) > 1:
        C0 = np.zeros((J, n))
        for j in ph:
            C0[j, 5] = 99
            cpat[j] = [5]
    else:
        C0 = np.zeros((0, n))
    return Z, W0, B0, C0, wpat, bpat, cpat, n


def gesca_records(perms):
    f32 = np.float32
    for name, phen in [("gp1", [pf.y]), ("gp2", [pf.y, pf.y2])]:
        Z, W0, B0, C0, wpat, bpat, cpat, n = gesca_model(phen)
        P = len(phen)
        fits = []
        for i in range(len(perms) + 1):
            Zi = Z.copy()
            if i:
                idx = perms[i - 1]
                Zi[pf.G:pf.G + 1 + P] = Z[pf.G:pf.G + 1 + P][:, idx]
            seed = stream_seed(0, 0) if i == 0 else stream_seed(1, i)
            sw, fit, afit, wts, pth, ld, lr2, mr2 = pf.gesca(seed, 1.0, 2.0, Zi, W0, B0, C0,
                                                             wpat, bpat, cpat, n)
            fits.append((f32(wts), f32(pth)))
        obs_w, obs_b = fits[0]
        latc, latt = [], []
        for q in range(len(bpat)):
            v = np.array([f[1][q] for f in fits[1:]], dtype=f32)
            latc.append(int((v > obs_b[q]).sum()))
            latt.append(int((np.abs(v - obs_b[q]) < 1e-3 * max(1, abs(obs_b[q]))).sum()))
        manc, mant = [], []
        wq = 0
        for i2, L in enumerate(wpat):
            for _ in L:
                if i2 < 5:
                    e0 = f32(obs_w[wq] * obs_b[i2])
                    v = np.array([f32(f[0][wq] * f[1][i2]) for f in fits[1:]], dtype=f32)
                    manc.append(int((v > e0).sum()))
                    mant.append(int((np.abs(v - e0) < 1e-3 * max(1, abs(e0))).sum()))
                else:
                    manc.append(-1)
                    mant.append(0)
                wq += 1
        rec(name + ".obs.paths", obs_b)
        rec(name + ".obs.weights", obs_w)
        rec(name + ".lat.count", latc)
        rec(name + ".lat.near", latt)
        rec(name + ".man.count", manc)
        rec(name + ".man.near", mant)


def gesca_search_records():
    # --gxglambda 1,10|100,1000 with --cv 3 on the formative model: one pass
    Z, W0, B0, C0, wpat, bpat, cpat, n = gesca_model([pf.y])
    grid = [(1, 100), (1, 1000), (10, 100), (10, 1000)]
    libc.srand(SEED)
    folds = cv_default(pf.N, 3)
    err = []
    for c, (lw, lb) in enumerate(grid):
        e = []
        for k in range(3):
            fit = np.sort(folds[k])
            ev = np.setdiff1d(np.arange(pf.N), fit)
            out = pf.gesca(stream_seed(2, 0, c, k), lb, lw, Z[:, fit], W0, B0, C0, wpat, bpat,
                           cpat, n)
            wts, pth = out[3], out[4]
            W = W0.copy()
            q = 0
            for i in range(n):
                for j in wpat[i]:
                    W[i, j] = wts[q]
                    q += 1
            B = np.zeros_like(B0)
            for q, pos in enumerate(bpat):
                B[pos // n, pos % n] = pth[q]
            Zt = Z[:, ev] - Z[:, ev].mean(1, keepdims=True)
            Zt = Zt / np.sqrt((Zt ** 2).sum(1, keepdims=True) / len(ev))
            Fm = W @ Zt
            e.append(((Fm - B @ Fm) ** 2).sum())
        err.append(fold_mean(e))
    rec("gs.err", err)
    rec("gs.best", [int(np.nanargmin(err))])


if __name__ == "__main__":
    gesca_search_records()
    fold_records()
    grid_records()
    maxt_records()
    search_records()
    prng = np.random.default_rng(1937)
    perms = [prng.permutation(pf.N) for _ in range(19)]
    with open(os.path.join(HERE, "seqperm19.txt"), "w") as fh:
        for p in perms:
            fh.write(" ".join(str(int(v)) for v in p) + "\n")
    gesca_records(perms)
    with open(os.path.join(HERE, "pathperm_expect.txt"), "w") as fh:
        fh.write("# made by make_pathperm.py with numpy %s, --seed %d\n" % (np.__version__, SEED))
        for k, v in OUT.items():
            fh.write("%s %d\n%s\n" % (k, v.size, " ".join("%.17g" % x for x in v)))
