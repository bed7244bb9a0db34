#!/usr/bin/python3
"""Vectorised numpy reference of the rare-variant TDT permutations: per gene
the trio counts, the pseudo-haplotypes, then per shuffle the genotype
shuffle of every trio at once, the recount, the 0.01 and 0.05 burdens, the
variable-threshold burden and the WSS-weighted burden with their exceed
counts.  Prints the seconds per gene and the permutation p-values
(BRVG01 BRVG05 VTBRV WSSG) of each timed gene; numpy draws its own random
numbers, so the p-values agree with korvan's only within Monte Carlo error.

Usage: rvtdt_ref.py PREFIX GENE_SIZE N_GENES N_PERM
(PREFIX: a trio fileset of make_trios.py, father, mother, child per trio;
genes are consecutive runs of GENE_SIZE variants)
"""
import sys
import time
import numpy as np

pre, gs, ng, nperm = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rng = np.random.default_rng(1)
fam = [l.split() for l in open(pre + ".fam")]
ns = len(fam)
nv = sum(1 for _ in open(pre + ".bim"))
raw = np.fromfile(pre + ".bed", dtype=np.uint8)[3:].reshape(nv, -1)
bits = np.stack([(raw >> (2 * k)) & 3 for k in range(4)], axis=2).reshape(nv, -1)[:, :ns]
DEC = np.array([2, -9, 1, 0])        # BED bits -> copies of A1, -9 missing
G = DEC[bits].T                      # samples x variants
nt = ns // 3
F, M, C = G[0::3], G[1::3], G[2::3]

# Table 1 by f * 9 + m * 3 + c: clear, H0, H1, U, T
T1 = np.array([
    [0, 0, 0, 0, 0], [0, 0, 0, 0, 101], [1, 0, 0, 0, 0], [0, 0, 1, 1, 0], [0, 0, 0, 0, 1], [0, 0, 0, 0, 102],
    [1, 0, 0, 0, 0], [0, 0, 1, 0, 0], [0, 0, 1, 0, 101], [0, 1, 0, 1, 0], [0, 0, 0, 0, 1], [0, 0, 0, 0, 102],
    [0, 1, 1, 2, 0], [0, 1, 0, 1, 1], [0, 0, 0, 0, 2], [1, 0, 0, 0, 0], [0, 1, 1, 1, 0], [0, 0, 1, 0, 1],
    [1, 0, 0, 0, 0], [0, 1, 0, 0, 0], [0, 1, 0, 0, 101], [1, 0, 0, 0, 0], [0, 1, 1, 1, 0], [0, 1, 0, 0, 1],
    [1, 0, 0, 0, 0], [1, 0, 0, 0, 0], [0, 1, 1, 0, 0]], dtype=float)


def table2(d):
    """one parent missing, by g * 3 + c: clear, H1, U, T (per variant)"""
    h = 2 * d * (1 - d)
    r = (1 - d) ** 2
    s = r + h
    l = h / (d * d + h)
    z, o = np.zeros_like(d), np.ones_like(d)
    return np.stack([
        np.stack([z, z, h / s, z]), np.stack([z, z, z, l]), np.stack([o, z, z, z]),
        np.stack([z, o, h / s + 1, z]), np.stack([z, z, d * d + h, s]), np.stack([z, z, z, l + 1]),
        np.stack([o, z, z, z]), np.stack([z, o, h / s, z]), np.stack([z, o, z, l])])   # 9 x 4 x n


def count(f, m, c, tmask, t2):
    """U, T, H0, H1 and the trio mask after counting"""
    tmask = tmask & (c >= 0) & ~((f < 0) & (m < 0))
    both = (f >= 0) & (m >= 0)
    idx1 = np.clip(f, 0, 2) * 9 + np.clip(m, 0, 2) * 3 + np.clip(c, 0, 2)
    e1 = T1[idx1]                                       # nt x n x 5
    g = np.where(f < 0, m, f)
    idx2 = np.clip(g, 0, 2) * 3 + np.clip(c, 0, 2)
    cols = np.arange(f.shape[1])
    e2 = t2[idx2, :, cols[None, :]]                     # nt x n x 4
    clear = np.where(both, e1[..., 0], e2[..., 0]) > 0
    tmask = tmask & ~clear
    U = np.where(tmask, np.where(both, e1[..., 3], e2[..., 2]), 0.0)
    T = np.where(tmask, np.where(both, e1[..., 4], e2[..., 3]), 0.0)
    H0 = np.where(tmask & both, e1[..., 1], -9.0)
    H1 = np.where(tmask, np.where(both, e1[..., 2], e2[..., 1]), -9.0)
    return U, T, H0, H1, tmask


def upper(z):
    from math import erfc, sqrt
    return 0.5 * erfc(z / sqrt(2))


def burden(U, T, mask, w):
    """allele z (None when not formed); de novo alleles not counted"""
    Tn = np.where(T >= 100, T - 101, T)
    A = (U[:, mask] * w[mask]).sum()
    B = (Tn[:, mask] * w[mask]).sum()
    return (B - A) / np.sqrt(A + B) if A + B != 0 else None


def trio_z(U, T, mask, w):
    Tn = np.where(T >= 100, T - 101, T)
    c = (np.floor(U[:, mask]) * w[mask]).sum(axis=1)
    d = (np.floor(Tn[:, mask]) * w[mask]).sum(axis=1)
    s = c + d
    ok = s != 0
    su, st = (c[ok] / s[ok]).sum(), (d[ok] / s[ok]).sum()
    return (st - su) / np.sqrt(su + st) if su + st != 0 else 0.0


def vt(U, T, order, bounds):
    """largest allele and trio z over the thresholds (columns sorted by MAF,
    bounds: the end of each threshold's columns)"""
    Tn = np.where(T >= 100, T - 101, T)[:, order]
    Uo = U[:, order]
    A = Uo.sum(axis=0).cumsum()[bounds - 1]
    B = Tn.sum(axis=0).cumsum()[bounds - 1]
    with np.errstate(invalid="ignore", divide="ignore"):
        za = np.where(A + B != 0, (B - A) / np.sqrt(A + B), 0.0)
        c = np.floor(Uo).cumsum(axis=1)[:, bounds - 1]
        d = np.floor(Tn).cumsum(axis=1)[:, bounds - 1]
        s = c + d
        su = np.where(s != 0, c / s, 0).sum(axis=0)
        st = np.where(s != 0, d / s, 0).sum(axis=0)
        zt = np.where(su + st != 0, (st - su) / np.sqrt(su + st), 0.0)
    return za.max(), zt.max()


def wss(H0, H1, kept):
    H = np.concatenate([H0, H1])
    ok = H >= 0
    c = ok.sum(axis=0)
    a = np.where(ok, H, 0).sum(axis=0)
    q = ((a + 1) / (c + 1)).astype(np.float32)
    q = np.where(q == 1, ((a + 1) / (c + 2)).astype(np.float32), q).astype(float)
    with np.errstate(divide="ignore", invalid="ignore"):
        w = 1 / np.sqrt(4 * kept * q * (1 - q))
    return np.where(c == 0, 0.0, w)


def pair(g):
    return np.where(g == 2, 1, 0), np.where(g >= 1, 1, 0)


total = 0.0
for gi in range(ng):
    cols = np.arange(gi * gs, (gi + 1) * gs)
    f, m, c = F[:, cols].copy(), M[:, cols].copy(), C[:, cols].copy()
    t0 = time.time()
    # founder minor allele
    fo = np.concatenate([f, m])
    fr = np.where(fo >= 0, fo, 0).sum(axis=0) / (2.0 * (fo >= 0).sum(axis=0))
    flip = fr > 0.5
    for x in (f, m, c):
        x[:, flip] = np.where(x[:, flip] >= 0, 2 - x[:, flip], -9)
    d = np.where(flip, 1 - fr, fr)
    mem = np.concatenate([f, m, c])
    vmask = (mem < 0).mean(axis=0) <= 0.05
    t2 = table2(d)
    U, T, H0, H1, tmask = count(f, m, c, np.broadcast_to(vmask, f.shape), t2)
    inf = tmask.any(axis=1)
    f, m, c, U, T, H0, H1, tmask = f[inf], m[inf], c[inf], U[inf], T[inf], H0[inf], H1[inf], tmask[inf]
    kept = tmask.sum(axis=0)
    m01, m05 = vmask & (d <= 0.01), vmask & (d <= 0.05)
    one = np.ones(gs)
    order = np.argsort(np.where(vmask, d, np.inf), kind="stable")
    ds = d[order][:vmask.sum()]
    bounds = np.searchsorted(ds, np.unique(ds), side="right")
    order = order[:vmask.sum()]

    def stats(U, T, H0, H1):
        e = np.zeros(7)
        for k, mk in ((0, m01), (2, m05)):
            z = burden(U, T, mk, one)
            e[k] = 0 if z is None else z
            e[k + 1] = trio_z(U, T, mk, one)
        e[4], e[5] = vt(U, T, order, bounds)
        z = burden(U, T, vmask, wss(H0, H1, kept))
        e[6] = 0 if z is None else z
        return e
    obs = stats(U, T, H0, H1)
    # pseudo-haplotypes, once per trio
    nti = f.shape[0]
    R = np.full((4, nti, gs), -9.0)
    fmis, mmis = (f < 0) & (m >= 0), (m < 0) & (f >= 0)
    g = np.where(fmis, m, f)
    u = np.select([(g == 0) & (c == 0), (g == 0) & (c == 1), (g == 1) & (c == 0), (g == 1) & (c == 2),
                   (g == 2) & (c == 1), (g == 2) & (c == 2), (g == 1) & (c == 1)],
                  [0, 1, 0, 1, 0, 1, (rng.random(g.shape) < 0.5).astype(int)], -1)
    tm = tmask & ~((fmis | mmis) & (u < 0))
    side = rng.random(g.shape) < 0.5
    fa, fb = pair(f)
    ma, mb = pair(m)
    R[0] = np.where(f >= 0, fa, np.where(fmis & side, u, -9))
    R[1] = np.where(f >= 0, fb, np.where(fmis & ~side, u, -9))
    R[2] = np.where(m >= 0, ma, np.where(mmis & side, u, -9))
    R[3] = np.where(m >= 0, mb, np.where(mmis & ~side, u, -9))
    R[:, ~tm] = -9
    cnt = np.zeros(7)
    for k in range(nperm):
        W = R.copy()
        miss = (W < 0) & tm
        W = np.where(miss, (rng.random(W.shape) < d).astype(float), W)
        fillp = miss[0] | miss[1]
        fillm = miss[2] | miss[3]
        perm = np.argsort(rng.random((4, nti, gs)), axis=0)
        W = np.take_along_axis(W, perm, axis=0)
        a = rng.integers(0, 2, nti)
        b = 2 + rng.integers(0, 2, nti)
        ch = W[a, np.arange(nti)] + W[b, np.arange(nti)]
        W[0:2, fillp] = -9
        W[2:4, fillm] = -9
        sf = np.where((W[0] < 0) | (W[1] < 0), -9, W[0] + W[1]).astype(int)
        sm = np.where((W[2] < 0) | (W[3] < 0), -9, W[2] + W[3]).astype(int)
        sU, sT, sH0, sH1, _ = count(sf, sm, ch.astype(int), tm, t2)
        e = stats(sU, sT, sH0, sH1)
        dlt = e - obs
        cnt += (dlt > 1e-6) + ((np.abs(dlt) <= 1e-6) & (rng.random(7) < 0.5))
    el = time.time() - t0
    total += el
    p = (cnt + 1) / (nperm + 1)
    print("gene %d\t%.3f s\t%s" % (gi + 1, el, "\t".join("%.4g" % p[i] for i in (0, 2, 4, 6))))
print("per gene %.3f s" % (total / ng))
