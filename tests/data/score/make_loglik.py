#!/usr/bin/python3
# The full log-likelihood of the variance-component model at its maximum,
# from the committed family fixture (fam.fam, traits.txt, kin.txt; see
# make_score.py), by dense numpy linear algebra on the published
# definitions (no eigenbasis, no iteration scheme of the program):
#   ML    -0.5 (n log 2 pi + log|V| + (y - Xb)' V^-1 (y - Xb))
#   REML  -0.5 ((n - q) log 2 pi + log|V| + log|X'V^-1 X| - log|X'X| + y'Py)
# with V = sig2g K + sig2 I, X = (1, AGE) on the samples with AGE; the
# maximum over delta = sig2 / sig2g by grid and golden section (golden.py),
# sig2g profiled out.  Also, for the identity relatedness (no genetic
# component), the REML log-likelihood at sig2 = RSS / (n - q - 1), the
# value the program reports there.
# Writes ref_loglik.tsv: CASE, PHENO, SIG2, SIG2G, LOGL.
# Run: /usr/bin/python3 make_loglik.py (in this folder).
import numpy as np
from golden import grid_golden

tr = [l.split() for l in open("traits.txt")][1:]
K = np.loadtxt("kin.txt")
keep = np.array([r[4] != "-9" for r in tr])
X = np.column_stack([np.ones(keep.sum()), np.array([float(r[4]) for r in tr])[keep]])
Kk = K[np.ix_(keep, keep)]
n, q = X.shape
LOG2PI = np.log(2 * np.pi)


def gls(V, y):
    Vi = np.linalg.inv(V)
    A = X.T @ Vi @ X
    b = np.linalg.solve(A, X.T @ Vi @ y)
    r = y - X @ b
    return Vi, A, r


def loglik(sg, s2, y, reml):
    V = sg * Kk + s2 * np.eye(n)
    Vi, A, r = gls(V, y)
    quad = r @ Vi @ r          # y'Py for REML: the same quadratic form
    ldV = np.linalg.slogdet(V)[1]
    if not reml:
        return -0.5 * (n * LOG2PI + ldV + quad)
    return -0.5 * ((n - q) * LOG2PI + ldV + np.linalg.slogdet(A)[1] - np.linalg.slogdet(X.T @ X)[1] + quad)


def profiled(ld, y, reml):
    d = np.exp(ld)
    Vi, A, r = gls(Kk + d * np.eye(n), y)
    sg = r @ Vi @ r / (n - q if reml else n)
    return sg, d * sg


rows = []
for col, name in ((2, "Y"), (3, "Z")):
    y = np.array([float(r[col]) for r in tr])[keep]
    for case, reml in (("REML", True), ("ML", False)):
        ld = grid_golden(lambda x: -loglik(*profiled(x, y, reml), y, reml))
        sg, s2 = profiled(ld, y, reml)
        rows.append((case, name, s2, sg, loglik(sg, s2, y, reml)))
    b = np.linalg.lstsq(X, y, rcond=None)[0]
    rss = ((y - X @ b) ** 2).sum()
    s2 = rss / (n - q - 1)
    rows.append(("IDENTITY", name, s2, 0.0, -0.5 * ((n - q) * (LOG2PI + np.log(s2)) + rss / s2)))
with open("ref_loglik.tsv", "w") as h:
    h.write("CASE\tPHENO\tSIG2\tSIG2G\tLOGL\n")
    for r in rows:
        h.write("%s\t%s\t%.12g\t%.12g\t%.12g\n" % r)
