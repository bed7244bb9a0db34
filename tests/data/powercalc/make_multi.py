#!/usr/bin/python3
# Reference noncentralities and powers of the multi-phenotype power
# calculation: a dense n·P x n·P covariance built with np.kron, inverted by
# numpy, and the noncentral chi-square tail of scipy.  Genotypes are the
# sorted classes of one phenotype block (0s, 1s, 2s), the same in every
# block.  Writes multi_ref.tsv: n P prevalence heri rho rhopheno ncp power.
import sys
import numpy as np
from scipy.stats import ncx2

# sig2g of prevalence 0.3 and heri 0.5, written with all its digits
def sig2g_of(p, h2):
    b2 = 0.005 / (1.99 * p * (1 - p))
    v = 2 * b2 * p * (1 - p)
    return (1 + v) * h2 - v
SIG2G = float("%.17g" % sig2g_of(0.3, 0.5))
CASES = [
    (30, 3, 0.3, 0.5, 0.2, 0.1),
    (30, 3, 0.3, 0.5, SIG2G, 0.1),    # rho equal to sig2g: e = 0
    (30, 3, 0.3, 0.5, 0.2, 0.0),      # rhopheno 0: c = 0
    (30, 2, 0.2, 0.3, 0.5, 0.3),
    (100, 3, 0.3, 0.5, 0.2, 0.1),
]

def ref(n, P, p, h2, rho, rp):
    b2 = 0.005 / (1.99 * p * (1 - p))
    sig2g = sig2g_of(p, h2)
    c = rp * sig2g
    e = rho - sig2g
    In, Jn = np.eye(n), np.ones((n, n))
    IP, JP = np.eye(P), np.ones((P, P))
    V = np.kron(IP, (1 - c) * In + c * Jn) + np.kron(JP - IP, e * In)
    Vi = np.linalg.inv(V)
    c0 = int(n * ((1 - p) * (1 - p)) + 1e-9)
    c1 = int(n * (2 * p * (1 - p)) + 1e-9)
    g1 = np.array([0.0] * c0 + [1.0] * c1 + [2.0] * (n - c0 - c1))
    g = np.tile(g1, P)
    one = np.ones(n * P)
    w = Vi @ one
    m = w @ g / (one @ w)
    r = g - m
    ncp = b2 * (r @ Vi @ r)
    return ncp, ncx2.sf(3.841458820694124, 1, ncp)

with open(sys.argv[1] if len(sys.argv) > 1 else "multi_ref.tsv", "w") as f:
    for cs in CASES:
        ncp, pw = ref(*cs)
        f.write("%d\t%d\t%g\t%g\t%.17g\t%g\t%.10g\t%.10g\n" % (cs + (ncp, pw)))
