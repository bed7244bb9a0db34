#!/usr/bin/python3
# Simulated family fixture of the variance-component model and the score
# test, and its references computed here from the published definitions
# with dense numpy linear algebra (no eigenbasis, no iteration scheme of the
# program):
#   fam.bed/.bim/.fam   90 nuclear families (2 founders, 2 children),
#                       300 variants by Mendelian transmission, ~1% missing
#                       genotypes on variants 0-49, variant 7 monomorphic
#   traits.txt          Y (h^2 = 0.5: sig2g = sig2 = 1), Z (h^2 = 0.2) and
#                       covariate AGE; one sample has AGE missing
#   kin.txt             twice the pedigree kinship, samples x samples
#   ref_reml.tsv        REML of Y and Z on the analysed samples: sig2,
#                       sig2g, h^2, beta_0, beta_1, Var(sig2), Var(sig2g),
#                       Var(h^2) (inverse REML information, delta method)
#   ref_score.tsv       per variant: index, g'Py / sqrt(g'Pg) squared at the
#                       REML estimates of Y (NA when not tested)
# Run: /usr/bin/python3 make_score.py (in this folder).
import numpy as np
from golden import grid_golden

rng = np.random.default_rng(20261215)
NF, NV = 90, 300
fid, iid, pat, mat, sex = [], [], [], [], []
for f in range(NF):
    for m, (p, q, s) in enumerate([("0", "0", 1), ("0", "0", 2), ("P", "M", 1), ("P", "M", 2)]):
        fid.append("F%d" % f)
        iid.append(["P", "M", "C1", "C2"][m])
        pat.append(p); mat.append(q); sex.append(s)
n = len(iid)
freq = rng.uniform(0.1, 0.5, NV)
G = np.zeros((n, NV), dtype=int)
for f in range(NF):
    b = 4 * f
    hp = rng.random((2, NV)) < freq
    hm = rng.random((2, NV)) < freq
    G[b] = hp.sum(0); G[b + 1] = hm.sum(0)
    for c in (2, 3):
        G[b + c] = hp[rng.integers(0, 2, NV), np.arange(NV)] + hm[rng.integers(0, 2, NV), np.arange(NV)]
G[:, 7] = 0
miss = np.zeros((n, NV), dtype=bool)
miss[:, :50] = rng.random((n, 50)) < 0.01
miss[:, 7] = False

K = np.zeros((n, n))
for f in range(NF):
    b = 4 * f
    blk = np.array([[1, 0, .5, .5], [0, 1, .5, .5], [.5, .5, 1, .5], [.5, .5, .5, 1]])
    K[b:b + 4, b:b + 4] = blk
L = np.linalg.cholesky(K + 1e-12 * np.eye(n))
age = rng.normal(0, 1, n)
Y = 1.0 + 0.3 * age + L @ rng.normal(0, 1, n) + rng.normal(0, 1, n)
Z = -0.5 + 0.2 * age + np.sqrt(0.25) * (L @ rng.normal(0, 1, n)) + rng.normal(0, 1, n)
age_txt = ["%.6f" % a for a in age]
age_txt[13] = "-9"

# PLINK fileset (SNP-major BED: 00 hom A1, 10 het, 11 hom A2, 01 missing;
# allele 2 is the counted one)
code = {0: 0b00, 1: 0b10, 2: 0b11}
with open("fam.bed", "wb") as h:
    h.write(bytes([0x6c, 0x1b, 0x01]))
    for v in range(NV):
        by = bytearray((n + 3) // 4)
        for i in range(n):
            c = 0b01 if miss[i, v] else code[G[i, v]]
            by[i // 4] |= c << (2 * (i % 4))
        h.write(bytes(by))
with open("fam.bim", "w") as h:
    for v in range(NV):
        h.write("%d\tsnp%d\t0\t%d\tA\tG\n" % (1 + v // 150, v, 1000 + 10 * v))
with open("fam.fam", "w") as h:
    for i in range(n):
        h.write("%s %s %s %s %d -9\n" % (fid[i], iid[i], pat[i], mat[i], sex[i]))
with open("traits.txt", "w") as h:
    h.write("FID IID Y Z AGE\n")
    for i in range(n):
        h.write("%s %s %.6f %.6f %s\n" % (fid[i], iid[i], Y[i], Z[i], age_txt[i]))
with open("kin.txt", "w") as h:
    for i in range(n):
        h.write(" ".join("%g" % x for x in K[i]) + "\n")

# References on the analysed samples (AGE present), values as written
keep = np.array([t != "-9" for t in age_txt])
Yr = np.array(["%.6f" % y for y in Y], dtype=float)[keep]
Zr = np.array(["%.6f" % z for z in Z], dtype=float)[keep]
Xa = np.column_stack([np.ones(keep.sum()), age[keep].round(6)])
Kk = K[np.ix_(keep, keep)]
m, q = Xa.shape


def proj(delta):
    Vi = np.linalg.inv(Kk + delta * np.eye(m))
    XtVi = Xa.T @ Vi
    return Vi - XtVi.T @ np.linalg.solve(XtVi @ Xa, XtVi)


def reml_neg(ld, y):
    """minus the profiled REML log-likelihood at delta = exp(ld)"""
    d = np.exp(ld)
    H = Kk + d * np.eye(m)
    P = proj(d)
    s = y @ P @ y / (m - q)
    XtHi = Xa.T @ np.linalg.solve(H, Xa)
    return 0.5 * ((m - q) * np.log(s) + np.linalg.slogdet(H)[1] + np.linalg.slogdet(XtHi)[1])




rows = []
fits = {}
for name, y in (("Y", Yr), ("Z", Zr)):
    ld = grid_golden(lambda x: reml_neg(x, y))
    d = np.exp(ld)
    P = proj(d)
    sg = y @ P @ y / (m - q)
    s2 = d * sg
    V = sg * Kk + s2 * np.eye(m)
    Vi = np.linalg.inv(V)
    b = np.linalg.solve(Xa.T @ Vi @ Xa, Xa.T @ Vi @ y)
    Pt = P / sg
    Vs = [np.eye(m), Kk]
    I = np.array([[0.5 * np.trace(Pt @ A @ Pt @ B) for B in Vs] for A in Vs])
    C = np.linalg.inv(I)
    T = s2 + sg
    gr = np.array([-sg / T ** 2, s2 / T ** 2])
    vh = gr @ C @ gr
    fits[name] = (s2, sg, Pt)
    rows.append("%s\t%.12g\t%.12g\t%.12g\t%.12g\t%.12g\t%.12g\t%.12g\t%.12g" %
                (name, s2, sg, sg / T, b[0], b[1], C[0, 0], C[1, 1], vh))
with open("ref_reml.tsv", "w") as h:
    h.write("PHENO\tsig2\tsig2g\th2\tbeta_0\tbeta_1\tVar_sig2\tVar_sig2g\tVar_h2\n")
    h.write("\n".join(rows) + "\n")

# Score statistics of Y at its REML estimates; missing genotype = 2 x the
# allele frequency over all samples of the dataset
s2, sg, Pt = fits["Y"]
Py = Pt @ Yr
with open("ref_score.tsv", "w") as h:
    h.write("VARIANT\tSTAT\n")
    for v in range(NV):
        obs = ~miss[:, v]
        p_all = G[obs, v].sum() / (2.0 * obs.sum())
        fou = np.array([iid[i] in ("P", "M") for i in range(n)]) & obs
        if G[fou, v].sum() == 0:
            h.write("snp%d\tNA\n" % v)
            continue
        g = np.where(miss[:, v], 2 * p_all, G[:, v])[keep]
        h.write("snp%d\t%.12g\n" % (v, (g @ Py) ** 2 / (g @ Pt @ g)))
