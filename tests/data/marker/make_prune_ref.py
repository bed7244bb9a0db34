#!/usr/bin/python3
"""Reference lists of the window pruning rules, written from their
definition independently of the program (numpy; run once, outputs
committed): per chromosome in position order, a variant without variation
among the founders goes first; windows of W consecutive variants starting
every S variants; the variants of a window still kept enter; then repeated
passes: for each i, the first earlier kept j above the limit removes the
one with the smaller minor-allele frequency (j on a tie).  The pairwise
rule's limit is on r^2, r over the founders genotyped at both variants (the
r of the LD table; undefined, never above).  Under VIF covariances over the
founders genotyped at both (divisor their count, 0 below two), correlations
from them, |r| above 0.999999 first, then, while two or more are kept, the
largest diagonal element of the pseudo-inverse of their correlations (the
first of equal maxima) goes when it is above the limit.

Writes ref_prunepw.in (cc, 20,5,0.5), ref_prunevif.in (cc, 20,5,2) and
ref_prunepw_wide.in (cc, 75,2,0.1: pairs up to 74 variants apart)."""
import os
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))

def read_bed(stem):
    bim = [l.split() for l in open(stem + ".bim")]
    fam = [l.split() for l in open(stem + ".fam")]
    n, m = len(fam), len(bim)
    raw = np.fromfile(stem + ".bed", dtype=np.uint8)[3:]
    per = (n + 3) // 4
    g = np.full((m, n), -9, dtype=int)
    code = {0: 2, 1: -9, 2: 1, 3: 0}
    for j in range(m):
        b = raw[j * per:(j + 1) * per]
        for i in range(n):
            g[j, i] = code[(b[i // 4] >> (2 * (i % 4))) & 3]
    founders = [f[2] == "0" and f[3] == "0" for f in fam]
    return bim, g[:, np.array(founders)]

def cov(x, y):
    ok = (x != -9) & (y != -9)
    l = ok.sum()
    if l < 2: return 0.0
    a, b = x[ok].astype(float), y[ok].astype(float)
    return ((a * b).sum() - a.sum() * b.sum() / l) / l

def r_pair(x, y):
    ok = (x != -9) & (y != -9)
    l = ok.sum()
    if l == 0: return np.nan
    a, b = x[ok].astype(float), y[ok].astype(float)
    va = l * (a * a).sum() - a.sum() ** 2
    vb = l * (b * b).sum() - b.sum() ** 2
    if va == 0 or vb == 0: return np.nan
    return (l * (a * b).sum() - a.sum() * b.sum()) / np.sqrt(va * vb)

def maf(x):
    ok = x != -9
    p = x[ok].sum() / (2.0 * ok.sum())
    return min(p, 1 - p)

def prune(bim, g, W, S, T, vif):
    keep = np.ones(len(bim), dtype=bool)
    chroms = {}
    for j, b in enumerate(bim): chroms.setdefault(int(b[0]), []).append(j)
    for c in sorted(chroms):
        L = sorted(chroms[c], key=lambda j: (int(bim[j][3]), j))
        for j in L:
            if not cov(g[j], g[j]) > 0: keep[j] = False
        for s in range(0, len(L), S):
            e = min(s + W - 1, len(L) - 1)
            idx = [L[i] for i in range(s, e + 1) if keep[L[i]]]
            k = len(idx)
            if k < 2: continue
            if vif:
                C = np.array([[cov(g[a], g[b]) for b in idx] for a in idx])
                R = C / np.sqrt(np.outer(np.diag(C), np.diag(C)))
                above = lambda r: not abs(r) <= 0.999999
            else:
                R = np.array([[r_pair(g[a], g[b]) for b in idx] for a in idx])
                above = lambda r: r * r > T
            fl = np.ones(k, dtype=bool)
            changed = True
            while changed:
                changed = False
                for i in range(1, k):
                    if not fl[i]: continue
                    for j in range(i):
                        if not fl[j]: continue
                        if above(R[i, j]):
                            if maf(g[idx[i]]) < maf(g[idx[j]]): fl[i] = False
                            else: fl[j] = False
                            changed = True
                            break
            while vif and fl.sum() >= 2:
                on = np.where(fl)[0]
                V = np.diag(np.linalg.pinv(R[np.ix_(on, on)]))
                t = int(np.argmax(V))
                if not V[t] > T: break
                fl[on[t]] = False
            for i in range(k):
                if not fl[i]: keep[idx[i]] = False
    return [bim[j][1] for j in range(len(bim)) if keep[j]]

bim, g = read_bed(os.path.join(here, "cc"))
with open(os.path.join(here, "ref_prunepw.in"), "w") as f:
    f.write("".join(s + "\n" for s in prune(bim, g, 20, 5, 0.5, False)))
with open(os.path.join(here, "ref_prunevif.in"), "w") as f:
    f.write("".join(s + "\n" for s in prune(bim, g, 20, 5, 2.0, True)))
with open(os.path.join(here, "ref_prunepw_wide.in"), "w") as f:
    f.write("".join(s + "\n" for s in prune(bim, g, 75, 2, 0.1, False)))
