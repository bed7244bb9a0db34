#!/usr/bin/python3
"""numpy recomputation of the multi-phenotype family QLS statistic of every
variant (bench/run_mfqls.sh): two dichotomous traits (case 1, control
-K/(1-K), prevalences 0.1 and 0.2) over the samples with both traits, rows
centred by their sums times w = K^-1 1/(1'K^-1 1), V = (M K M')^-1,
STAT = u'Vu / s^2 (u = M g), chi-square p on 2 df; K twice the pedigree
kinship.  The variants as blocks of matrix products.
Usage: mfqls_numpy.py PREFIX TRAITS"""
import os
import sys
import numpy as np
from scipy.stats import chi2

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "fqls"))
import make_ref as R   # noqa: E402

pre, trf = sys.argv[1], sys.argv[2]
fam = [l.split() for l in open(pre + ".fam")]
n = len(fam)
M = sum(1 for _ in open(pre + ".bim"))
tr = {(r[0], r[1]): r[2:] for r in (l.split() for l in list(open(trf))[1:])}
Y = np.array([[float(tr[(f[0], f[1])][k]) for f in fam] for k in range(2)])
ana = np.where((Y != -9).all(0))[0]
prev = [0.1, 0.2]
C = np.array([np.where(Y[k] == 2, 1.0, -prev[k] / (1 - prev[k])) for k in range(2)])[:, ana]
K = R.kinship2(fam)[np.ix_(ana, ana)]
Ki = np.linalg.inv(K)
w = Ki.sum(1) / Ki.sum()
C -= C.sum(1)[:, None] * w[None, :]
V = np.linalg.inv(C @ K @ C.T)
raw = np.memmap(pre + ".bed", dtype=np.uint8, mode="r", offset=3)
nb = (n + 3) // 4
code = np.array([2.0, np.nan, 1.0, 0.0])
founder = np.array([f[2] == "0" for f in fam])
out = np.empty((M, 2))
for j0 in range(0, M, 5000):
    m = min(5000, M - j0)
    blk = np.asarray(raw[j0 * nb:(j0 + m) * nb]).reshape(m, nb)
    bits = np.stack([(blk >> (2 * k)) & 3 for k in range(4)], 2).reshape(m, 4 * nb)[:, :n]
    G = code[bits]
    obs = ~np.isnan(G)
    pf = np.nansum(np.where(founder, G, np.nan), 1) / (2 * (obs & founder).sum(1))
    G[pf > 0.5] = 2 - G[pf > 0.5]
    pall = np.nansum(G, 1) / (2 * obs.sum(1))
    G = np.where(obs, G, 2 * pall[:, None])[:, ana]
    U = G @ C.T
    s2 = G.var(1, ddof=1)
    with np.errstate(invalid="ignore", divide="ignore"):
        st = np.einsum("vp,pq,vq->v", U, V, U) / s2
    st[~(s2 > 0)] = np.nan
    out[j0:j0 + m, 0] = st
    out[j0:j0 + m, 1] = chi2.sf(st, 2)
np.savetxt(pre + ".numpy.mfqls", out[:5], fmt="%.6g")
