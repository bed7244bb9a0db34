#!/usr/bin/python3
"""numpy recomputation of the fast MQLS and FQLS statistics of every
variant (bench/run_fqls.sh): K twice the pedigree kinship, prevalence 0.1,
heritability 0.5, the .fam status as the trait; the family phenotypes by
the definitions of tests/data/fqls/make_ref.py, the statistics of all
variants as blocks of matrix products.  Usage: fqls_numpy.py PREFIX"""
import os
import sys
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "fqls"))
import make_ref as R   # noqa: E402

pre = sys.argv[1]
fam = [l.split() for l in open(pre + ".fam")]
n = len(fam)
M = sum(1 for _ in open(pre + ".bim"))
K = R.kinship2(fam)
y = np.array([1.0 if f[5] == "2" else 0.0 if f[5] == "1" else np.nan for f in fam])
pro = np.zeros(n, int)
Ymq = np.where(np.isnan(y), 0.0, np.where(y == 1, 1.0, -R.PREV / (1 - R.PREV)))
t1, _ = R.family_pheno(fam, y, pro, K)
Ki = np.linalg.inv(K)
tot = Ki.sum()
w = Ki.sum(1) / tot
Y = np.stack([Ymq, t1])
yZy = np.einsum("pi,ij,pj->p", Y, K, Y) - Y.sum(1) ** 2 / tot
raw = np.memmap(pre + ".bed", dtype=np.uint8, mode="r", offset=3)
nb = (n + 3) // 4
code = np.array([2.0, np.nan, 1.0, 0.0])
out = np.empty((M, 2))
founder = np.array([f[2] == "0" for f in fam])
for j0 in range(0, M, 5000):
    m = min(5000, M - j0)
    blk = np.asarray(raw[j0 * nb:(j0 + m) * nb]).reshape(m, nb)
    bits = np.stack([(blk >> (2 * k)) & 3 for k in range(4)], 2).reshape(m, 4 * nb)[:, :n]
    G = code[bits]                       # m x n copies of the first allele
    obs = ~np.isnan(G)
    pf = np.nansum(np.where(founder, G, np.nan), 1) / (2 * (obs & founder).sum(1))
    G[pf > 0.5] = 2 - G[pf > 0.5]
    pall = np.nansum(G, 1) / (2 * obs.sum(1))
    G = np.where(obs, G, 2 * pall[:, None])
    b = G @ w
    num = G @ Y.T - b[:, None] * Y.sum(1)[None, :]
    var = yZy[None, :] * (b * (1 - b / 2))[:, None]
    with np.errstate(invalid="ignore", divide="ignore"):
        out[j0:j0 + m] = np.where((b[:, None] > 0) & (var > 0), num / np.sqrt(var), np.nan)
np.savetxt(pre + ".numpy.fqls", out[:5], fmt="%.6g")
