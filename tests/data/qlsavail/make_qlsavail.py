#!/usr/bin/python3
"""Fixture and numpy references of the simple QLS test under --avail, where
each variant is tested on the samples with a phenotype and a call, with
the relatedness K restricted to them (independently of the program).

qa.bed/.bim/.fam  24 trios, 8 families of four (two children) and 6
                  unrelated samples (110), a continuous phenotype (three
                  missing); 48 variants of chromosomes 1-2 whose missing
                  calls follow set patterns (MISSPLAN below): none, one
                  sample, the same three samples at three variants in a
                  row, a whole family, a family and one more, 55% of the
                  samples missing, a variant left with one genotype, random 10% and
                  2% cells
ped.kin           twice the pedigree kinship: positive definite
ind.cor           ped.kin plus 0.4 times the off-diagonal part of Z Z' / 80,
                  Z 80 standardised independent genotypes: invertible, a
                  few negative eigenvalues
low.cor           Z Z' / 40 over 40 other ones: positive semi-definite of
                  rank 40
qlsavail_ref.tsv  VARIANT, NMISS (missing calls) and STAT / P under --avail
                  with K = ped.kin, ind.cor, low.cor and --indep

Definition.  y: the phenotype of the samples that have one; g: copies of
the counted allele (the first .bim allele unless its founder frequency
exceeds 0.5, then the second); p: (A + 0.5) / (N + 1), A the counted
alleles of the founders and N twice the founders with a call.  Per
variant, S: the samples with y and a call; K_S = K restricted to S,
inverted (numpy.linalg.inv when it is positive definite, else the
generalised inverse numpy.linalg.pinv with the cut-off 2^-52 to the power
2/3 of the largest singular value); P = K_S^-1 - K_S^-1 1 1' K_S^-1 /
(1' K_S^-1 1), w = P y_S, q = w . y_S, STAT = w . g / sqrt(2 p (1 - p) q),
P = 2 Phi(-|STAT|); NA when g takes one value over S, p is 0 or 1 or q
is not positive (K not positive definite allows it).
Under --indep K = I.
Run: /usr/bin/python3 make_qlsavail.py (writes the files beside it).
"""
import math
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
CUT = 2.0 ** (-52 * 2.0 / 3.0)
rng = np.random.default_rng(2024)

# pedigree: (family, id, father, mother, sex)
fam = []
for t in range(24):
    f = "T%02d" % (t + 1)
    fam += [(f, "P", "0", "0", 1), (f, "M", "0", "0", 2), (f, "C1", "P", "M", 1 + t % 2)]
for t in range(8):
    f = "Q%02d" % (t + 1)
    fam += [(f, "P", "0", "0", 1), (f, "M", "0", "0", 2), (f, "C1", "P", "M", 1), (f, "C2", "P", "M", 2)]
for t in range(6):
    fam.append(("U%02d" % (t + 1), "I", "0", "0", 1 + t % 2))
n = len(fam)
key = {(r[0], r[1]): i for i, r in enumerate(fam)}
founder = np.array([r[2] == "0" for r in fam])
famidx = {}
for i, r in enumerate(fam):
    famidx.setdefault(r[0], []).append(i)

# genotypes: founders under Hardy-Weinberg, children by transmission
M = 48
H = np.zeros((n, 2, M), dtype=int)
for i, r in enumerate(fam):
    if r[2] == "0":
        H[i] = (rng.random((2, M)) < rng.uniform(0.1, 0.5, M)).astype(int)
for i, r in enumerate(fam):
    if r[2] != "0":
        pa, ma = key[(r[0], r[2])], key[(r[0], r[3])]
        H[i, 0] = H[pa, rng.integers(0, 2, M), np.arange(M)]
        H[i, 1] = H[ma, rng.integers(0, 2, M), np.arange(M)]
G = H.sum(1).astype(float)            # copies of the first .bim allele

# phenotype: a family effect, noise and a small effect of variant 11
fe = {f: rng.normal() for f in famidx}
y = np.array([0.6 * fe[r[0]] + rng.normal() for r in fam]) + 0.4 * G[:, 11]
ymiss = [5, 40, 100]
y[ymiss] = np.nan

# missing calls
miss = np.zeros((n, M), dtype=bool)
MISSPLAN = {3: [2], 4: [7, 50, 90], 5: [7, 50, 90], 6: [7, 50, 90],
            7: famidx["Q03"], 8: famidx["T10"] + [60]}
for j, s in MISSPLAN.items():
    miss[s, j] = True
miss[rng.choice(n, 60, replace=False), 9] = True          # 55% missing
G[:, 10] = 0                                              # one carrier, left out
G[30, 10] = 1
miss[30, 10] = True
miss[:, 12] = rng.random(n) < 0.10
for j in range(13, M):
    miss[:, j] = rng.random(n) < 0.02
G[miss] = np.nan

with open(os.path.join(HERE, "qa.fam"), "w") as f:
    for i, r in enumerate(fam):
        f.write("%s %s %s %s %d %s\n" % (r[0], r[1], r[2], r[3], r[4],
                                          "-9" if np.isnan(y[i]) else "%.6f" % y[i]))
with open(os.path.join(HERE, "qa.bim"), "w") as f:
    for j in range(M):
        f.write("%d\tq%d\t0\t%d\tA\tC\n" % (1 + j // 24, j + 1, 1000 * (j + 1)))
nb = (n + 3) // 4
code = {2: 0, 1: 2, 0: 3}                                 # copies of A1 -> BED bits
with open(os.path.join(HERE, "qa.bed"), "wb") as f:
    f.write(bytes([0x6C, 0x1B, 1]))
    for j in range(M):
        blk = bytearray(nb)
        for i in range(n):
            b = 1 if np.isnan(G[i, j]) else code[int(G[i, j])]
            blk[i // 4] |= b << (2 * (i % 4))
        f.write(bytes(blk))
y = np.array([float(l.split()[5]) for l in open(os.path.join(HERE, "qa.fam"))])
has = y != -9

# relatedness matrices, read back from their text so that both sides use
# the same values
K = np.eye(n)
for i, r in enumerate(fam):
    if r[2] != "0":
        for par in (key[(r[0], r[2])], key[(r[0], r[3])]):
            K[i, par] = K[par, i] = 0.5
        for j, h in enumerate(fam):
            if j != i and h[0] == r[0] and h[2] == r[2]:
                K[i, j] = 0.5


def standardised(m):
    p = rng.uniform(0.1, 0.5, m)
    X = rng.binomial(2, p, (n, m)).astype(float)
    return (X - 2 * p) / np.sqrt(2 * p * (1 - p))


Z = standardised(80)
E = Z @ Z.T / 80
np.fill_diagonal(E, 0.0)
Kind = K + 0.4 * E
Z = standardised(40)
Klow = Z @ Z.T / 40
mats = {}
for name, Km, fmt in (("ped.kin", K, "%g"), ("ind.cor", Kind, "%.17g"), ("low.cor", Klow, "%.17g")):
    np.savetxt(os.path.join(HERE, name), Km, fmt=fmt, delimiter=" ")
    mats[name] = np.loadtxt(os.path.join(HERE, name))
e = np.linalg.eigvalsh(mats["ind.cor"])
assert e[0] < 0 and np.min(np.abs(e)) > 1e-3 * e[-1]
print("ind.cor: %d negative eigenvalues" % (e < 0).sum())
assert np.linalg.matrix_rank(mats["low.cor"]) == 40

# frequencies: counted allele and PPP
obs = ~np.isnan(G)
pf = np.nansum(G[founder], 0) / np.maximum(2 * obs[founder].sum(0), 1)
flip = pf > 0.5
G[:, flip] = 2 - G[:, flip]
ppp = (np.nansum(G[founder], 0) + 0.5) / (2 * obs[founder].sum(0) + 1)


def inverse(Ks):
    try:
        np.linalg.cholesky(Ks)
        return np.linalg.inv(Ks)
    except np.linalg.LinAlgError:
        return np.linalg.pinv(Ks, rcond=CUT)


def qls(Kinv, ys, g, p):
    if np.all(g == g[0]) or not 0 < p < 1:
        return float("nan"), float("nan")
    one = np.ones(len(ys))
    a, b = Kinv @ one, Kinv @ ys
    w = b - a * (one @ b) / (one @ a)
    q = w @ ys
    if not q > 0:
        return float("nan"), float("nan")
    s = (w @ g) / math.sqrt(2 * p * (1 - p) * q)
    return s, math.erfc(abs(s) / math.sqrt(2))


with open(os.path.join(HERE, "qlsavail_ref.tsv"), "w") as out:
    out.write("VARIANT\tNMISS\tSTAT_PED\tP_PED\tSTAT_IND\tP_IND\tSTAT_LOW\tP_LOW\tSTAT_INDEP\tP_INDEP\n")
    for j in range(M):
        S = has & obs[:, j]
        cells = []
        for name in ("ped.kin", "ind.cor", "low.cor", None):
            Ks = np.eye(S.sum()) if name is None else inverse(mats[name][np.ix_(S, S)])
            cells.append(qls(Ks, y[S], G[S, j], ppp[j]))
        out.write("q%d\t%d" % (j + 1, (~obs[:, j]).sum()) + "".join(
            "\tNA\tNA" if math.isnan(s) else "\t%.12g\t%.12g" % (s, pv) for s, pv in cells) + "\n")
