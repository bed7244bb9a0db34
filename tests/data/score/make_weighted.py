#!/usr/bin/python3
# Sample weights of the variance-component fit and its references, from the
# committed family fixture (fam.*, traits.txt, kin.txt; see make_score.py),
# by dense numpy linear algebra on the published weighted REML model
#   y = X b + g + e,  Var(g) = sig2g K,  Var(e) = sig2 W^-1,
# W = diag(w) the precision weights (no transform, no eigenbasis):
#   weights.txt     FID IID W, w uniform on (0.25, 4) on a log scale
#   ref_wreml.tsv   per phenotype (Y, Z) on the analysed samples (AGE
#                   present): sig2, sig2g, h^2, beta_0, beta_1 and the full
#                   REML log-likelihood -0.5 ((n - q) log 2 pi + log|V|
#                   + log|X'V^-1 X| - log|X'X| + y'Py)
#   ref_wblup.tsv   per analysed sample: the BLUP sig2g K V^-1 (y - X b) of Y
#   ref_wscore.tsv  per variant: (g'Py)^2 / g'Pg at the weighted REML
#                   estimates of Y (NA when not tested; a missing genotype
#                   is 2 x the allele frequency over all samples)
# Run: /usr/bin/python3 make_weighted.py (in this folder).
import numpy as np
from golden import grid_golden

rng = np.random.default_rng(20261216)
fam = [l.split() for l in open("fam.fam")]
n = len(fam)
tr = [l.split() for l in open("traits.txt")][1:]
K = np.loadtxt("kin.txt")
w = np.exp(rng.uniform(np.log(0.25), np.log(4), n))
w_txt = ["%.6f" % x for x in w]
with open("weights.txt", "w") as h:
    h.write("FID IID W\n")
    for f, x in zip(fam, w_txt):
        h.write("%s %s %s\n" % (f[0], f[1], x))
w = np.array(w_txt, dtype=float)

# genotypes (SNP-major BED, allele 2 counted), missing as NaN
raw = open("fam.bed", "rb").read()[3:]
nv = sum(1 for _ in open("fam.bim"))
bpv = (n + 3) // 4
G = np.zeros((n, nv))
val = {0b00: 0.0, 0b10: 1.0, 0b11: 2.0, 0b01: np.nan}
for v in range(nv):
    by = raw[v * bpv:(v + 1) * bpv]
    for i in range(n):
        G[i, v] = val[(by[i // 4] >> (2 * (i % 4))) & 3]

keep = np.array([r[4] != "-9" for r in tr])
Xa = np.column_stack([np.ones(keep.sum()), np.array([float(r[4]) for r in tr])[keep]])
Kk = K[np.ix_(keep, keep)]
Wi = np.diag(1.0 / w[keep])
m, q = Xa.shape


def proj(H):
    Hi = np.linalg.inv(H)
    XtHi = Xa.T @ Hi
    return Hi - XtHi.T @ np.linalg.solve(XtHi @ Xa, XtHi)


def reml_neg(ld, y):
    """minus the REML log-likelihood profiled over sig2g, delta = exp(ld)"""
    H = Kk + np.exp(ld) * Wi
    s = y @ proj(H) @ y / (m - q)
    XtHi = Xa.T @ np.linalg.solve(H, Xa)
    return 0.5 * ((m - q) * np.log(s) + np.linalg.slogdet(H)[1] + np.linalg.slogdet(XtHi)[1])




rows, fits = [], {}
for col, name in ((2, "Y"), (3, "Z")):
    y = np.array([float(r[col]) for r in tr])[keep]
    ld = grid_golden(lambda x: reml_neg(x, y))
    d = np.exp(ld)
    sg = y @ proj(Kk + d * Wi) @ y / (m - q)
    s2 = d * sg
    V = sg * Kk + s2 * Wi
    Vi = np.linalg.inv(V)
    b = np.linalg.solve(Xa.T @ Vi @ Xa, Xa.T @ Vi @ y)
    P = proj(V)
    ll = -0.5 * ((m - q) * np.log(2 * np.pi) + np.linalg.slogdet(V)[1] + np.linalg.slogdet(Xa.T @ Vi @ Xa)[1]
                 - np.linalg.slogdet(Xa.T @ Xa)[1] + y @ P @ y)
    fits[name] = (y, P)
    if name == "Y":
        u = sg * Kk @ Vi @ (y - Xa @ b)
        ids = [f for f, k in zip(fam, keep) if k]
        with open("ref_wblup.tsv", "w") as h:
            h.write("FID\tIID\tBLUP\n")
            for f, x in zip(ids, u):
                h.write("%s\t%s\t%.12g\n" % (f[0], f[1], x))
    rows.append("%s\t%.12g\t%.12g\t%.12g\t%.12g\t%.12g\t%.12g" % (name, s2, sg, sg / (sg + s2), b[0], b[1], ll))
with open("ref_wreml.tsv", "w") as h:
    h.write("PHENO\tsig2\tsig2g\th2\tbeta_0\tbeta_1\tlogL\n")
    h.write("\n".join(rows) + "\n")

y, P = fits["Y"]
Py = P @ y
fou = np.array([r[2] == "0" and r[3] == "0" for r in fam])
with open("ref_wscore.tsv", "w") as h:
    h.write("VARIANT\tSTAT\n")
    for v in range(nv):
        obs = ~np.isnan(G[:, v])
        p_all = G[obs, v].sum() / (2.0 * obs.sum())
        if G[fou & obs, v].sum() == 0:
            h.write("snp%d\tNA\n" % v)
            continue
        g = np.where(obs, G[:, v], 2 * p_all)[keep]
        h.write("snp%d\t%.12g\n" % (v, (g @ Py) ** 2 / (g @ P @ g)))
