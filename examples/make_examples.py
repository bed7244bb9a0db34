#!/usr/bin/python3
# Makes the tour's example data (a fixed seed, so the files are the same on
# every run): a population sample with two traits, two covariates and gene
# definitions, and a set of trios.
#   /usr/bin/python3 examples/make_examples.py   (needs numpy)
import os
import numpy as np

OUT = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261215)


def write_bed(prefix, fam, bim, geno):
    """geno: samples x variants, 0/1/2 copies of the second (.bim column 6)
    allele, -1 missing; written as PLINK's variant-major .bed"""
    n, m = geno.shape
    code = {0: 0, 1: 2, 2: 3, -1: 1}   # 00 two copies of the first allele, 11 of the second
    with open(prefix + ".bed", "wb") as f:
        f.write(bytes([0x6C, 0x1B, 0x01]))
        for j in range(m):
            col = [code[int(g)] for g in geno[:, j]]
            col += [0] * ((4 - n % 4) % 4)
            out = bytearray()
            for k in range(0, len(col), 4):
                out.append(col[k] | (col[k + 1] << 2) | (col[k + 2] << 4) | (col[k + 3] << 6))
            f.write(out)
    with open(prefix + ".fam", "w") as f:
        for r in fam:
            f.write(" ".join(str(x) for x in r) + "\n")
    with open(prefix + ".bim", "w") as f:
        for r in bim:
            f.write("\t".join(str(x) for x in r) + "\n")


def variants(m, nchr):
    bases = "ACGT"
    bim = []
    per = m // nchr
    for j in range(m):
        c = min(j // per, nchr - 1) + 1
        a1, a2 = rng.choice(4, 2, replace=False)
        pos = 10000 + (j - (c - 1) * per) * 2500
        bim.append((c, "rs%d" % (100000 + j), 0, pos, bases[a2], bases[a1]))
    return bim


# Population sample: 600 unrelated samples x 3,000 variants on 3 chromosomes,
# LD blocks of 10 variants (a shared latent haplotype), 2% missing calls
n, m = 600, 3000
freq = rng.uniform(0.05, 0.5, m)
geno = np.zeros((n, m), dtype=int)
for b in range(0, m, 10):
    lat = rng.random((n, 2))
    for j in range(b, min(b + 10, m)):
        noise = rng.random((n, 2))
        hap = np.where(rng.random((n, 2)) < 0.8, lat, noise) < freq[j]
        geno[:, j] = hap.sum(axis=1)
sex = rng.integers(1, 3, n)
age = np.round(rng.normal(50, 10, n), 1)
pc1 = np.round(rng.normal(0, 1, n), 3)
# traits: variants 105, 1210 and 2407 and a gene-gene product act
g = geno.astype(float)
bmi = 25 + 0.8 * g[:, 105] - 0.6 * g[:, 1210] + 0.05 * (age - 50) + 0.7 * g[:, 2407] * g[:, 2413] + rng.normal(0, 2, n)
lp = -0.5 + 0.6 * g[:, 105] + 0.5 * g[:, 1210] + 0.02 * (age - 50)
case = np.where(rng.random(n) < 1 / (1 + np.exp(-lp)), 2, 1)
miss = rng.random((n, m)) < 0.02
geno[miss] = -1
ids = ["P%03d" % i for i in range(n)]
fam = [(i, i, 0, 0, int(sex[k]), int(case[k])) for k, i in enumerate(ids)]
bim = variants(m, 3)
write_bed(os.path.join(OUT, "pop"), fam, bim, geno)
with open(os.path.join(OUT, "pop.pheno.txt"), "w") as f:
    f.write("FID IID BMI CASE\n")
    for k, i in enumerate(ids):
        f.write("%s %s %.3f %d\n" % (i, i, bmi[k], case[k]))
with open(os.path.join(OUT, "pop.cov.txt"), "w") as f:
    f.write("FID IID AGE PC1\n")
    for k, i in enumerate(ids):
        f.write("%s %s %.1f %.3f\n" % (i, i, age[k], pc1[k]))
# genes: runs of 20 variants, named after their first variant's position
with open(os.path.join(OUT, "pop.genes.txt"), "w") as f:
    for k, b in enumerate(range(0, m, 20)):
        f.write("GENE%03d %s\n" % (k + 1, " ".join(bim[j][1] for j in range(b, b + 20))))

# Trios: 150 families of two parents and a child, 500 variants on one
# chromosome; the child draws one allele of each parent; the child's trait
# depends on variant 50
nf, mt = 150, 500
freq = rng.uniform(0.1, 0.5, mt)
fam, rows = [], []
for k in range(nf):
    pat = rng.random((2, mt)) < freq
    mat = rng.random((2, mt)) < freq
    kid = np.vstack([pat[rng.integers(0, 2, mt), np.arange(mt)], mat[rng.integers(0, 2, mt), np.arange(mt)]])
    gk = kid.sum(axis=0)
    aff = 2 if rng.random() < 1 / (1 + np.exp(-(-1.0 + 0.9 * gk[50]))) else 1
    fid = "F%03d" % k
    fam += [(fid, fid + "_P", 0, 0, 1, 1), (fid, fid + "_M", 0, 0, 2, 1), (fid, fid + "_C", fid + "_P", fid + "_M", int(rng.integers(1, 3)), aff)]
    rows += [pat.sum(axis=0), mat.sum(axis=0), gk]
tg = np.array(rows, dtype=int)
tg[rng.random(tg.shape) < 0.01] = -1
write_bed(os.path.join(OUT, "trios"), fam, variants(mt, 1), tg)
