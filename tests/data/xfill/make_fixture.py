#!/usr/bin/python3
"""Writes the fixture of the missing-call fill on the sex chromosomes
(seeded, numpy of the system interpreter).

sx        PLINK fileset of 300 samples (150 male, sex alternating), each a
          founder of its own family; variants
            a1 a2     autosome 1, about 5% missing
            x1 x2 x3  X (23): females diploid, males hemizygous (calls 0/2),
                      40% of the males' calls missing
            y1 y2 y3  Y (24): males 0/2, every female without a call
            p1        XY (25): diploid, 5% missing
            m1        MT (26): calls 0/2 in everyone, 5% missing
sx.txt    sample-variable file FID IID Q B: a quantitative trait that
          depends on sex (males +1 SD) and on a polygenic term of covariance
          sx.kin, and a case-control status (1 control, 2 case) of which the
          males are cases at odds 3 times the females
sx.kin.gz relatedness of the samples (the order of sx.fam): blocks of 4
          consecutive samples with 0.5 between them, 1 on the diagonal
genes.txt the genes GX (x1-x3), GY (y1-y3) and GA (a1, a2) for --set
sxfam     sx with parents in its .fam: in each block of 4 samples of sx.kin
          the last two are children of the first two (as sx.kin's 0.5
          between them says), so that --impute takes the relatedness rule
nosex     the same genotypes with sex 0 (unknown) for every sample, and the
          X calls of every sample drawn diploid (a sample of unknown sex is
          diploid on X), 20% of the X calls missing
"""
import gzip
import os
import shutil
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(6523)
n = 300
male = np.arange(n) % 2 == 0


def diploid(p, size):
    return rng.binomial(2, p, size)


def write(name, geno, chrs, names, sexes):
    with open(os.path.join(HERE, name + ".fam"), "w") as f:
        for i in range(n):
            f.write("F%d I%d 0 0 %d -9\n" % (i, i, sexes[i]))
    with open(os.path.join(HERE, name + ".bim"), "w") as f:
        for j, (c, v) in enumerate(zip(chrs, names)):
            f.write("%d\t%s\t0\t%d\tA\tC\n" % (c, v, 1000 * (j + 1)))
    # variant-major BED, the count of the first allele: 2 -> 00, 1 -> 10,
    # 0 -> 11, missing -> 01
    enc = {2: 0b00, 1: 0b10, 0: 0b11, -9: 0b01}
    out = bytearray(b"\x6c\x1b\x01")
    for j in range(geno.shape[1]):
        for i0 in range(0, n, 4):
            byte = 0
            for k in range(4):
                if i0 + k < n:
                    byte |= enc[int(geno[i0 + k, j])] << (2 * k)
            out.append(byte)
    with open(os.path.join(HERE, name + ".bed"), "wb") as f:
        f.write(bytes(out))


def missing(col, rate, rows=None):
    rows = np.ones(n, bool) if rows is None else rows
    col = col.copy()
    col[rows & (rng.uniform(0, 1, n) < rate)] = -9
    return col


cols, chrs, names = [], [], []
for v, p in (("a1", 0.3), ("a2", 0.2)):
    cols.append(missing(diploid(p, n), 0.05)); chrs.append(1); names.append(v)
for v, p in (("x1", 0.3), ("x2", 0.25), ("x3", 0.4)):
    g = np.where(male, 2 * rng.binomial(1, p, n), diploid(p, n))
    cols.append(missing(g, 0.4, male)); chrs.append(23); names.append(v)
for v, p in (("y1", 0.3), ("y2", 0.15), ("y3", 0.45)):
    g = np.where(male, 2 * rng.binomial(1, p, n), -9)
    cols.append(g); chrs.append(24); names.append(v)
cols.append(missing(diploid(0.35, n), 0.05)); chrs.append(25); names.append("p1")
cols.append(missing(2 * rng.binomial(1, 0.2, n), 0.05)); chrs.append(26); names.append("m1")
geno = np.column_stack(cols)
write("sx", geno, chrs, names, np.where(male, 1, 2))

K = np.zeros((n, n))
for b in range(0, n, 4):
    K[b:b + 4, b:b + 4] = 0.5
np.fill_diagonal(K, 1.0)
with gzip.GzipFile(os.path.join(HERE, "sx.kin.gz"), "wb", 9, mtime=0) as f:
    for i in range(n):
        f.write((" ".join("%g" % x for x in K[i]) + "\n").encode())
q = rng.normal(0, 1, n) + male.astype(float) + np.linalg.cholesky(K) @ rng.normal(0, 0.8, n)
with open(os.path.join(HERE, "sx.txt"), "w") as f:
    f.write("FID IID Q\n")
    for i in range(n):
        f.write("F%d I%d %.6f\n" % (i, i, q[i]))

# unknown sexes: X diploid in every sample, 20% missing
g2 = geno.copy()
for j, c in enumerate(chrs):
    if c == 23:
        g2[:, j] = missing(diploid([0.3, 0.25, 0.4][j - 2], n), 0.2)
write("nosex", g2, chrs, names, np.zeros(n, int))

with open(os.path.join(HERE, "genes.txt"), "w") as f:
    f.write("GX x1 x2 x3\nGY y1 y2 y3\nGA a1 a2\n")

# sxfam: sx with the 4-sample blocks as nuclear families
shutil.copy(os.path.join(HERE, "sx.bed"), os.path.join(HERE, "sxfam.bed"))
shutil.copy(os.path.join(HERE, "sx.bim"), os.path.join(HERE, "sxfam.bim"))
with open(os.path.join(HERE, "sxfam.fam"), "w") as f:
    for i in range(n):
        b = i - i % 4
        par = ("I%d I%d" % (b, b + 1)) if i % 4 >= 2 else "0 0"
        f.write("F%d I%d %s %d -9\n" % (b, i, par, 1 if male[i] else 2))

# the case-control status, drawn last (the draws above stay as they were)
b = 1 + (rng.uniform(0, 1, n) < 1 / (1 + np.exp(0.55 - 1.1 * male))).astype(int)
with open(os.path.join(HERE, "sx.txt"), "w") as f:
    f.write("FID IID Q B\n")
    for i in range(n):
        f.write("F%d I%d %.6f %d\n" % (i, i, q[i], b[i]))
