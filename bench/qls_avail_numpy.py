#!/usr/bin/python3
"""numpy peer of the simple QLS test under --avail (bench/run_qls_avail.sh):
per variant, the samples with a phenotype and a call, K twice the pedigree
kinship (1 on the diagonal, 0.5 parent-child and full sibs) restricted to
them and solved anew with LAPACK (numpy.linalg.solve), P y and y'P y, STAT
= w.g / sqrt(2 p (1 - p) q) with p the founder frequency (A + 0.5) / (N +
1) of the counted allele (the first .bim allele unless its founder
frequency exceeds 0.5).  The .fam status is the trait (2 -> 1, 1 -> 0).
Usage: qls_avail_numpy.py PREFIX OUT (OUT: VARIANT and STAT per line)"""
import math
import sys
import numpy as np

pre, out = sys.argv[1], sys.argv[2]
fam = [l.split() for l in open(pre + ".fam")]
bim = [l.split() for l in open(pre + ".bim")]
n, M = len(fam), len(bim)
key = {(f[0], f[1]): i for i, f in enumerate(fam)}
K = np.eye(n)
for i, f in enumerate(fam):
    if f[2] != "0":
        for par in (key[(f[0], f[2])], key[(f[0], f[3])]):
            K[i, par] = K[par, i] = 0.5
        for j, h in enumerate(fam):
            if j != i and h[0] == f[0] and h[2] == f[2] and h[3] == f[3]:
                K[i, j] = 0.5
status = np.array([float(f[5]) for f in fam])
has = (status == 1) | (status == 2)
y = status - 1
founder = np.array([f[2] == "0" and f[3] == "0" for f in fam])
raw = np.fromfile(pre + ".bed", dtype=np.uint8)[3:]
nb = (n + 3) // 4
code = np.array([2.0, np.nan, 1.0, 0.0])
bits = np.unpackbits(raw.reshape(M, nb), axis=1, bitorder="little").reshape(M, nb * 4, 2)
G = code[(bits[:, :n, 0] + 2 * bits[:, :n, 1])].T       # n x M, copies of the first allele
with open(out, "w") as o:
    for j in range(M):
        g = G[:, j]
        obs = ~np.isnan(g)
        fo = founder & obs
        if 2 * fo.sum() and g[fo].sum() / (2 * fo.sum()) > 0.5:
            g = 2 - g
        p = (g[fo].sum() + 0.5) / (2 * fo.sum() + 1)
        S = has & obs
        gs, ys = g[S], y[S]
        ab = np.linalg.solve(K[np.ix_(S, S)], np.stack([np.ones(S.sum()), ys], 1))
        w = ab[:, 1] - ab[:, 0] * ab[:, 1].sum() / ab[:, 0].sum()
        q = w @ ys
        ok = 0 < p < 1 and q > 0 and not np.all(gs == gs[0])
        o.write("%s\t%s\n" % (bim[j][1], "%.12g" % ((w @ gs) / math.sqrt(2 * p * (1 - p) * q)) if ok else "NA"))
