#!/usr/bin/python3
# Pairwise D' where the haplotype likelihood peaks on (or next to) the edge
# of its range, so that an EM crawls towards the maximum: the fixture
# "hard" (.bed/.bim/.fam) and the reference D' of every pair of its
# variants by a direct numerical maximisation of the likelihood.
#
# Fixture: 200 founders, 16 pairs of variants on chromosome 1.  Each pair is
# drawn from haplotype frequencies with a random D (seeded) and kept when a
# 1000-step EM started from the genotype correlation (summed absolute change
# 1e-10 as the stop) has not converged on its 3 x 3 genotype table; the two
# variants of a pair are consecutive (v2k, v2k+1), so the other pairs are
# ordinary ones.
#
# Reference (ref_dprime.tsv: SNP1, SNP2, DPRIME, EM1000): for each pair the
# log-likelihood of h11 at the fixed allele frequencies,
#   f11 log h11 + f12 log h12 + f21 log h21 + f22 log h22
#     + n_dh log(h11 h22 + h12 h21),
# on a grid of 20001 points over the feasible range, then
# scipy.optimize.minimize_scalar (bounded) around the best grid point, the
# two ends of the range also tried; D' = |D| / Dmax at the maximum.  EM1000
# is the D' after the 1000-step EM, for reference.
# Peer: PLINK 1.9 --r dprime on the same fixture (run_plink.sh).
# Run: /usr/bin/python3 make_fixture.py (in this folder).
import numpy as np
from scipy.optimize import minimize_scalar

rng = np.random.default_rng(20270106)
N, NPAIR = 200, 16


def em1000(t):
    t = t.astype(float)
    m = t.sum()
    g = np.arange(3)
    m1 = (t.sum(1) * g).sum() / m
    m2 = (t.sum(0) * g).sum() / m
    s1 = (t.sum(1) * g * g).sum() / m - m1 ** 2
    s2 = (t.sum(0) * g * g).sum() / m - m2 ** 2
    cv = (t * np.outer(g, g)).sum() / m - m1 * m2
    p1, p2 = m1 / 2, m2 / 2
    D0 = cv / np.sqrt(s1 * s2 / (p1 * (1 - p1) * p2 * (1 - p2)))
    h22, h21, h12, h11 = p1 * p2 + D0, p1 * (1 - p2) - D0, (1 - p1) * p2 - D0, (1 - p1) * (1 - p2) + D0
    f11 = 2 * t[0, 0] + t[0, 1] + t[1, 0]
    f12 = t[0, 1] + 2 * t[0, 2] + t[1, 2]
    f21 = t[1, 0] + 2 * t[2, 0] + t[2, 1]
    f22 = t[1, 2] + t[2, 1] + 2 * t[2, 2]
    dh = t[1, 1]
    conv = False
    for _ in range(1000):
        a, b = h11 * h22, h12 * h21
        w = min(max(a / (a + b), 0.0), 1.0)
        c, s = dh * w, dh * (1 - w)
        g11, g12, g21, g22 = f11 + c, f12 + s, f21 + s, f22 + c
        tt = g11 + g12 + g21 + g22
        g11, g12, g21, g22 = g11 / tt, g12 / tt, g21 / tt, g22 / tt
        d = abs(g11 - h11) + abs(g12 - h12) + abs(g21 - h21) + abs(g22 - h22)
        h11, h12, h21, h22 = g11, g12, g21, g22
        if d <= 1e-10:
            conv = True
            break
    return dprime(h11, h11 + h12, h11 + h21), conv


def dprime(h11, q1, q2):
    D = h11 - q1 * q2
    if D > 0:
        return D / min(q1 * (1 - q2), (1 - q1) * q2)
    return -D / min(q1 * q2, (1 - q1) * (1 - q2))


def direct(t):
    t = t.astype(float)
    T = 2 * t.sum()
    f = np.array([2 * t[0, 0] + t[0, 1] + t[1, 0], t[0, 1] + 2 * t[0, 2] + t[1, 2],
                  t[1, 0] + 2 * t[2, 0] + t[2, 1], t[1, 2] + t[2, 1] + 2 * t[2, 2]])
    dh = t[1, 1]
    q1, q2 = (f[0] + f[1] + dh) / T, (f[0] + f[2] + dh) / T
    if min(q1, q2) <= 0 or max(q1, q2) >= 1 or t.sum(1).max() == t.sum() or t.sum(0).max() == t.sum():
        return float("nan")
    lo, hi = max(0.0, q1 + q2 - 1), min(q1, q2)

    def ll(x):
        h = np.maximum(np.array([x, q1 - x, q2 - x, 1 - q1 - q2 + x]), 0.0)
        with np.errstate(divide="ignore", invalid="ignore"):
            v = sum(f[i] * np.log(h[i]) for i in range(4) if f[i] > 0)
            if dh > 0:
                v += dh * np.log(h[0] * h[3] + h[1] * h[2])
        return -np.inf if np.isnan(v) else v

    xs = np.linspace(lo, hi, 20001)
    ls = np.array([ll(x) for x in xs])
    k = int(np.argmax(ls))
    a, b = xs[max(k - 1, 0)], xs[min(k + 1, len(xs) - 1)]
    r = minimize_scalar(lambda x: -ll(x), bounds=(a, b), method="bounded", options={"xatol": 1e-14})
    best = max([(ll(r.x), r.x), (ll(lo), lo), (ll(hi), hi), (ls[k], xs[k])])
    return dprime(best[1], q1, q2)


pairs = []
while len(pairs) < NPAIR:
    q = rng.uniform(0.02, 0.5, 2)
    Dm = rng.uniform(-1, 1)
    Dmax = min(q[0] * (1 - q[1]), (1 - q[0]) * q[1]) if Dm > 0 else min(q[0] * q[1], (1 - q[0]) * (1 - q[1]))
    D = Dm * Dmax * rng.uniform(0, 1)
    # haplotypes (allele 2 at a, allele 2 at b), allele 2 counted
    h = np.array([q[0] * q[1] + D, q[0] * (1 - q[1]) - D, (1 - q[0]) * q[1] - D, (1 - q[0]) * (1 - q[1]) + D])
    h = np.maximum(h, 0)
    h /= h.sum()
    hh = rng.choice(4, size=(N, 2), p=h)
    ga = np.array([1, 1, 0, 0])[hh].sum(1)
    gb = np.array([1, 0, 1, 0])[hh].sum(1)
    t = np.zeros((3, 3), int)
    np.add.at(t, (ga, gb), 1)
    if not em1000(t)[1]:
        pairs.append((ga, gb))

G = np.array([g for p in pairs for g in p])          # variants x samples
nv = G.shape[0]
with open("hard.fam", "w") as h:
    for i in range(N):
        h.write("H%d H%d 0 0 %d -9\n" % (i, i, 1 + i % 2))
with open("hard.bim", "w") as h:
    for v in range(nv):
        h.write("1\tv%d\t0\t%d\tA\tG\n" % (v, 1000 * (v + 1)))
code = {0: 0b00, 1: 0b10, 2: 0b11}
with open("hard.bed", "wb") as h:
    h.write(bytes([0x6C, 0x1B, 0x01]))
    for v in range(nv):
        out = bytearray((N + 3) // 4)
        for i in range(N):
            out[i // 4] |= code[int(G[v, i])] << (2 * (i % 4))
        h.write(bytes(out))
with open("ref_dprime.tsv", "w") as h:
    h.write("SNP1\tSNP2\tDPRIME\tEM1000\n")
    for a in range(nv):
        for b in range(a + 1, nv):
            t = np.zeros((3, 3), int)
            np.add.at(t, (G[a], G[b]), 1)
            h.write("v%d\tv%d\t%.10g\t%.10g\n" % (a, b, direct(t), em1000(t)[0]))
