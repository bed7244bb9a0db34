#!/usr/bin/python3
"""numpy recomputation of --impute --kinship on a trio fileset
(bench/run_impute.sh): codes counting the founders' minor allele, p its
founders' frequency, and for every trio and variant the missing members'
conditional expectation 2p + R_mo R_oo^-1 (x_o - 2p) under twice the
pedigree kinship (parents 0, parent-child 0.5).  The seven missing
patterns of a trio share their coefficients, so each pattern is one
product over all (variant, trio) cells that have it.
With a relatedness matrix file (square text, file order) the same rule
under that matrix, one solve of the observed block per variant; with
"make" the file is written first: 0.9 times twice the kinship plus 0.1.
Usage: impute_numpy.py PREFIX [COR_FILE [make]]"""
import sys
import numpy as np

pre = sys.argv[1]
fam = [l.split() for l in open(pre + ".fam")]
n = len(fam)
M = sum(1 for _ in open(pre + ".bim"))
nb = (n + 3) // 4
raw = np.fromfile(pre + ".bed", dtype=np.uint8, offset=3).reshape(M, nb)
lut = np.array([2.0, np.nan, 1.0, 0.0])          # BED bits -> copies of the second allele
bits = np.unpackbits(raw[:, :, None], axis=2, bitorder="little").reshape(M, nb, 4, 2)
G = lut[(bits[..., 0] + 2 * bits[..., 1]).reshape(M, 4 * nb)[:, :n]]
fnd = np.array([f[2] == "0" for f in fam])
p = np.nanmean(G[:, fnd], axis=1) / 2
flip = p > 0.5
G[flip] = 2 - G[flip]
p = np.where(flip, 1 - p, p)
R = np.array([[1, 0, .5], [0, 1, .5], [.5, .5, 1]])
if len(sys.argv) > 2:
    if len(sys.argv) > 3:
        K = 0.9 * np.kron(np.eye(n // 3), R) + 0.1
        np.savetxt(sys.argv[2], K, fmt="%g")
        sys.exit(0)
    K = np.loadtxt(sys.argv[2])
    cnt = 0
    for v in range(M):
        m = np.isnan(G[v])
        if not m.any():
            continue
        o = ~m
        w = np.linalg.solve(K[np.ix_(o, o)], G[v, o] - 2 * p[v])
        xm = 2 * p[v] + K[np.ix_(m, o)] @ w
        xm[np.abs(xm) < 1e-10] = 0
        G[v, m] = xm
        cnt += m.sum()
    print("imputed cells", int(cnt), "of", M * n)
    sys.exit(0)
X = G.reshape(M, n // 3, 3)
miss = np.isnan(X)
pat = miss @ np.array([1, 2, 4])
Y = X - 2 * p[:, None, None]
for k in range(1, 8):
    m = np.array([(k >> b) & 1 for b in range(3)], bool)
    o = ~m
    sel = pat == k
    if not sel.any():
        continue
    A = R[np.ix_(m, o)] @ np.linalg.inv(R[np.ix_(o, o)]) if o.any() else np.zeros((m.sum(), 0))
    v, t = np.nonzero(sel)
    xm = 2 * p[v][:, None] + Y[v, t][:, o] @ A.T
    xm[np.abs(xm) < 1e-10] = 0
    sub = X[v, t]
    sub[:, m] = xm
    X[v, t] = sub
print("imputed cells", int(miss.sum()), "of", M * n)
