#!/usr/bin/python3
"""Writes the fixtures of the relatedness tests (numpy, seeded).

grm.bed/.bim/.fam      48 unrelated samples x 600 autosomal variants, no
                       missing genotype, counted-allele frequencies 0.15-0.5
grm.afreq              the founder frequencies the relatedness uses,
                       (allele count + 0.5) / (allele number + 1), in the
                       form plink2 --read-freq takes (ALT = the counted allele)
miss.bed/.bim/.fam     the same samples and variants with about 4% of the
                       genotypes missing (samples 1-8 keep every genotype)
miss.grm.ref           the default relatedness of miss.* in double precision
                       by the definition: lower triangle, "i j value" lines
miss.nrm.ref           the standardised genotypes of miss.* (--makenrm): one
                       row per sample, (g - 2p) / sqrt(2p(1 - p)) in single
                       precision, 0 at a missing genotype, g counting the
                       allele of founder frequency (without pseudo-count) at
                       most 0.5
miss.<est>.ref         the other estimators on miss.* by their definitions, over
                       the pairs of positions both samples carry: pearson
                       (codes), median (of products of standardised values,
                       lower median; diagonal 1 + median of the diagonal
                       terms), hamming, bn (Balding-Nichols: (g - 2q) s with
                       q the founder frequency without pseudo-count, divided
                       by the pairs' counts), ktau (Kendall's tau-b of the
                       codes, first 12 samples); grm.empktau.ref: tau-b of
                       the standardised values of grm.* (first 12 samples)
wide.bed/.bim/.fam     48 samples x 9,000 variants (frequencies 0.02-0.5, 3%
                       missing): several variant blocks with variants
                       excluded between usable ones
wide.grm30.ref         its default relatedness under --cormaf "(0.3,1]", by
                       the definition (minor-allele codes and frequencies)
ped.bed/.bim/.fam      pedigrees: half sibs, first cousins, a grandparent,
                       twins and the children of two co-twins, founder
                       co-twins, and an inbred loop (a full-sib mating)
ped.twin               the twin groups of ped.fam (sample-variable file)
ped.kin.ref            2 x kinship of every pair of one family, by the
                       recursive definition; "IID1 IID2 value" lines
ped.hybrid.ref         pairs of different families under --hybrid: the mean
                       over all variants of the products of standardised
                       genotypes (founder frequencies of ped.*)
ped.xkin.ref           the same for X-linked allele-count covariances (in
                       units of pq): n_a n_b phi_X, n the copies a sex
                       carries, phi_X by the X-linked recursion
"""
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261215)


def write_bed(prefix, geno, fam, bim):
    """geno: samples x variants, counted-allele copies (col 5), -1 missing"""
    n, m = geno.shape
    code = {2: 0b00, 1: 0b10, 0: 0b11, -1: 0b01}
    with open(prefix + ".bed", "wb") as f:
        f.write(bytes([0x6C, 0x1B, 0x01]))
        for j in range(m):
            row = bytearray((n + 3) // 4)
            for i in range(n):
                row[i // 4] |= code[int(geno[i, j])] << (2 * (i % 4))
            f.write(row)
    with open(prefix + ".fam", "w") as f:
        for r in fam:
            f.write(" ".join(r) + "\n")
    with open(prefix + ".bim", "w") as f:
        for r in bim:
            f.write("\t".join(r) + "\n")


def ppp(geno):
    """Founder frequency with the 0.5 / 1 pseudo-count (all founders)"""
    ok = geno >= 0
    return ((np.where(ok, geno, 0).sum(0) + 0.5) / (2 * ok.sum(0) + 1)).astype(float)


# ---- unrelated samples ----
N, M = 48, 600
freq = rng.uniform(0.15, 0.5, M)
G = rng.binomial(2, freq, size=(N, M))
fam = [("U%02d" % (i + 1), "S%02d" % (i + 1), "0", "0", str(1 + i % 2), "-9") for i in range(N)]
bim = [("%d" % (1 + j // 300), "v%d" % (j + 1), "0", str(1000 * (j + 1)), "A", "G") for j in range(M)]
write_bed(os.path.join(HERE, "grm"), G, fam, bim)
p = ppp(G)
with open(os.path.join(HERE, "grm.afreq"), "w") as f:
    f.write("#CHROM\tID\tREF\tALT\tALT_FREQS\tOBS_CT\n")
    for j in range(M):
        f.write("%s\tv%d\tG\tA\t%.17g\t%d\n" % (bim[j][0], j + 1, p[j], 2 * N))

Gm = G.copy()
mask = rng.random((N, M)) < 0.04
mask[:8, :] = False
Gm[mask] = -1
write_bed(os.path.join(HERE, "miss"), Gm, fam, bim)
pm = ppp(Gm)
sd = np.sqrt(2 * pm * (1 - pm))
ok = Gm >= 0
Z = np.where(ok, (Gm - 2 * pm) / sd, 0.0)
A = Z @ Z.T / (ok.astype(float) @ ok.T.astype(float))
d = np.where(ok, (Gm ** 2 - (1 + 2 * pm) * Gm + 2 * pm ** 2) / (2 * pm * (1 - pm)), 0.0)
A[np.diag_indices(N)] = 1 + d.sum(1) / ok.sum(1)
with open(os.path.join(HERE, "miss.grm.ref"), "w") as f:
    for i in range(N):
        for j in range(i + 1):
            f.write("%d %d %.12g\n" % (i + 1, j + 1, A[i, j]))
flip = np.where(ok, Gm, 0).sum(0) / (2.0 * ok.sum(0)) > 0.5
Gn = np.where(ok & flip, 2 - Gm, Gm)
pn = ppp(Gn)
Zn = np.where(ok, (Gn - 2 * pn) / np.sqrt(2 * pn * (1 - pn)), 0.0).astype(np.float32)
with open(os.path.join(HERE, "miss.nrm.ref"), "w") as f:
    for i in range(N):
        f.write("\t".join("%.9g" % v for v in Zn[i]) + "\n")



def write_tri(name, Mx, n):
    with open(os.path.join(HERE, name), "w") as f:
        for i in range(n):
            for j in range(i + 1):
                f.write("%d %d %.12g\n" % (i + 1, j + 1, Mx[i, j]))


def taub(x, y):
    dx = np.sign(x[:, None] - x[None, :])
    dy = np.sign(y[:, None] - y[None, :])
    iu = np.triu_indices(len(x), 1)
    dx, dy = dx[iu], dy[iu]
    q = len(dx)
    tx, ty = (dx == 0).sum(), (dy == 0).sum()
    return (dx * dy).sum() / np.sqrt((q - tx) * (q - ty))


# Codes count the founders' minor allele (the dataset flips a variant whose
# counted allele has a founder frequency above 0.5): the estimators that are
# not symmetric in the two alleles see the flipped codes
q = np.where(ok, Gm, 0).sum(0) / (2 * ok.sum(0))
Gf = np.where(ok & (q > 0.5), 2 - Gm, Gm)
P = np.zeros((N, N)); MED = np.zeros((N, N)); HAM = np.zeros((N, N)); BN = np.zeros((N, N))
TAU = np.zeros((12, 12))
s_bn = np.sqrt(1 / ((1 - q) * 2 * q))
Zb = np.where(ok, (Gm - 2 * q) * s_bn, 0.0)
for i in range(N):
    for j in range(i + 1):
        both = ok[i] & ok[j]
        x, y = Gf[i, both].astype(float), Gf[j, both].astype(float)
        P[i, j] = np.corrcoef(x, y)[0, 1]
        pr = np.sort(Z[i, both] * Z[j, both])
        MED[i, j] = pr[(len(pr) - 1) // 2]
        HAM[i, j] = (x != y).mean()
        BN[i, j] = (Zb[i] * Zb[j]).sum() / both.sum()
        if i < 12:
            TAU[i, j] = taub(x, y)
    dd = np.sort(d[i, ok[i]])
    MED[i, i] = 1 + dd[(len(dd) - 1) // 2]
write_tri("miss.pearson.ref", P, N)
write_tri("miss.median.ref", MED, N)
write_tri("miss.hamming.ref", HAM, N)
write_tri("miss.bn.ref", BN, N)
write_tri("miss.ktau.ref", TAU, 12)
qc = G.sum(0) / (2 * N)
Gc = np.where(qc > 0.5, 2 - G, G)
pc = ppp(Gc)
Zc = ((Gc - 2 * pc) / np.sqrt(2 * pc * (1 - pc))).astype(np.float32).astype(float)
TE = np.zeros((12, 12))
for i in range(12):
    for j in range(i + 1):
        TE[i, j] = taub(Zc[i], Zc[j])
write_tri("grm.empktau.ref", TE, 12)

# ---- several blocks of variants, exclusions between them ----
MW = 9000
GW = rng.binomial(2, rng.uniform(0.02, 0.5, MW), size=(N, MW))
GW[rng.random((N, MW)) < 0.03] = -1
bimw = [("%d" % (1 + j // 3000), "w%d" % (j + 1), "0", str(10 * (j + 1)), "A", "G") for j in range(MW)]
write_bed(os.path.join(HERE, "wide"), GW, fam, bimw)
okw = GW >= 0
qw = np.where(okw, GW, 0).sum(0) / (2 * okw.sum(0))
GWf = np.where(okw & (qw > 0.5), 2 - GW, GW)
pw = ppp(GWf)
use = pw > 0.3
Gu, pu, oku = GWf[:, use], pw[use], okw[:, use]
Zw = np.where(oku, (Gu - 2 * pu) / np.sqrt(2 * pu * (1 - pu)), 0.0)
AW = Zw @ Zw.T / (oku.astype(float) @ oku.T.astype(float))
dw = np.where(oku, (Gu ** 2 - (1 + 2 * pu) * Gu + 2 * pu ** 2) / (2 * pu * (1 - pu)), 0.0)
AW[np.diag_indices(N)] = 1 + dw.sum(1) / oku.sum(1)
write_tri("wide.grm30.ref", AW, N)

# ---- pedigrees ----
# FID, IID, father, mother, sex
PED = [
    # grandparents, their children, spouses, cousins and half sibs
    ("FH", "G1", "0", "0", "1"), ("FH", "G2", "0", "0", "2"),
    ("FH", "A", "G1", "G2", "1"), ("FH", "B", "G1", "G2", "2"),
    ("FH", "SA", "0", "0", "2"), ("FH", "SA2", "0", "0", "2"), ("FH", "SB", "0", "0", "1"),
    ("FH", "C1", "A", "SA", "2"), ("FH", "H1", "A", "SA2", "1"),
    ("FH", "C2", "SB", "B", "1"), ("FH", "C3", "SB", "B", "2"),
    # twins (T1, T2) with a sister; the children of the co-twins
    ("FT", "P", "0", "0", "1"), ("FT", "M", "0", "0", "2"),
    ("FT", "T1", "P", "M", "1"), ("FT", "T2", "P", "M", "1"), ("FT", "S3", "P", "M", "2"),
    ("FT", "W1", "0", "0", "2"), ("FT", "W2", "0", "0", "2"),
    ("FT", "K1", "T1", "W1", "2"), ("FT", "K2", "T2", "W2", "1"),
    # founder co-twins
    ("FF", "U1", "0", "0", "2"), ("FF", "U2", "0", "0", "2"),
    # an inbred loop: a full-sib mating, and a child of its daughter
    ("FI", "X1", "0", "0", "1"), ("FI", "X2", "0", "0", "2"),
    ("FI", "Y1", "X1", "X2", "1"), ("FI", "Y2", "X1", "X2", "2"),
    ("FI", "Z1", "Y1", "Y2", "2"), ("FI", "Z2", "Y1", "Y2", "1"),
    ("FI", "W", "0", "0", "1"), ("FI", "Q", "W", "Z1", "2"),
    ("FI", "R", "Z2", "Z1", "1"),
]
TWIN = {"T1": 1, "T2": 1, "U1": 2, "U2": 2}
NP, MP = len(PED), 30
GP = rng.binomial(2, 0.4, size=(NP, MP))
famp = [(f, i, pa, ma, s, "-9") for (f, i, pa, ma, s) in PED]
bimp = [("1", "p%d" % (j + 1), "0", str(100 * (j + 1)), "A", "G") for j in range(MP)]
write_bed(os.path.join(HERE, "ped"), GP, famp, bimp)
with open(os.path.join(HERE, "ped.twin"), "w") as f:
    f.write("FID IID TWIN\n")
    for (fid, iid, _, _, _) in PED:
        f.write("%s %s %d\n" % (fid, iid, TWIN.get(iid, 0)))

info = {r[1]: r for r in PED}
rep = {}
for iid in info:
    g = TWIN.get(iid)
    rep[iid] = min((k for k in info if TWIN.get(k) == g), key=lambda k: [r[1] for r in PED].index(k)) if g else iid
order = [r[1] for r in PED]      # parents are listed before their children


def kin(a, b, memo={}):
    """Kinship coefficient by the recursion on the later-listed sample"""
    a, b = rep[a], rep[b]
    if order.index(a) > order.index(b):
        a, b = b, a
    key = (a, b)
    if key in memo:
        return memo[key]
    fa, ma = info[b][2], info[b][3]
    if a == b:
        v = 0.5 * (1 + (kin(fa, ma) if fa != "0" else 0.0))
    elif fa == "0":
        v = 0.0
    else:
        v = 0.5 * (kin(a, fa) + kin(a, ma))
    memo[key] = v
    return v


def kinx(a, b, memo={}):
    """X-linked kinship: a son's X is his mother's, a daughter's one of
    each parent's"""
    a, b = rep[a], rep[b]
    if order.index(a) > order.index(b):
        a, b = b, a
    key = (a, b)
    if key in memo:
        return memo[key]
    fa, ma, sex = info[b][2], info[b][3], info[b][4]
    if a == b:
        v = 1.0 if sex == "1" else 0.5 * (1 + (kinx(fa, ma) if fa != "0" else 0.0))
    elif fa == "0":
        v = 0.0
    elif sex == "1":
        v = kinx(a, ma)
    else:
        v = 0.5 * (kinx(a, fa) + kinx(a, ma))
    memo[key] = v
    return v


with open(os.path.join(HERE, "ped.kin.ref"), "w") as f, open(os.path.join(HERE, "ped.xkin.ref"), "w") as fx:
    for i, ra in enumerate(PED):
        for rb in PED[: i + 1]:
            if ra[0] != rb[0]:
                continue
            f.write("%s %s %.12g\n" % (ra[1], rb[1], 2 * kin(ra[1], rb[1])))
            na, nb = (1 if ra[4] == "1" else 2), (1 if rb[4] == "1" else 2)
            fx.write("%s %s %.12g\n" % (ra[1], rb[1], na * nb * kinx(ra[1], rb[1])))

fnd = np.array([r[2] == "0" for r in PED])
pp = ((GP[fnd].sum(0) + 0.5) / (2 * fnd.sum() + 1))
ZP = ((GP - 2 * pp) / np.sqrt(2 * pp * (1 - pp))).astype(np.float32).astype(float)
with open(os.path.join(HERE, "ped.hybrid.ref"), "w") as f:
    for i, ra in enumerate(PED):
        for j, rb in enumerate(PED[:i]):
            if ra[0] != rb[0]:
                f.write("%s %s %.12g\n" % (ra[1], rb[1], (ZP[i] * ZP[j]).mean()))
