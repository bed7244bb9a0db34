#!/usr/bin/python3
"""Fixtures of the principal-component tests (seeded; run once, output committed).

pop.*  220 unrelated samples of 11 populations of unequal size and drift
       (distinct leading eigenvalues), 3000 autosomal variants, 1% missing.
fam.*  small pedigrees for the filling of scores down the pedigree.
Then, with korvan's own relatedness matrix of pop (PREFIX.fcv of a --verbose
run, given as argv[1]), writes the reference from numpy:
  pop.numpy.rel   the relatedness recomputed here from the genotypes
  pop.numpy.eig   the 10 leading eigenvalues (numpy.linalg.eigh)
  pop.numpy.pc    FID IID and lambda_c v_c for c = 1..10 (scores R v)
"""
import sys
import numpy as np

rng = np.random.default_rng(20261215)

def write_bed(prefix, G, fam, chrom=None):
    n, m = G.shape
    with open(prefix + ".fam", "w") as f:
        for r in fam: f.write("\t".join(map(str, r)) + "\n")
    with open(prefix + ".bim", "w") as f:
        for j in range(m):
            f.write("%d\tsnp%d\t0\t%d\tA\tG\n" % (1 if chrom is None else chrom[j], j + 1, 1000 * (j + 1)))
    # plink: 00 hom A1, 01 missing, 10 het, 11 hom A2; G counts A2 (G)
    code = {0: 0b00, 1: 0b10, 2: 0b11, -9: 0b01}
    with open(prefix + ".bed", "wb") as f:
        f.write(bytes([0x6c, 0x1b, 0x01]))
        nb = (n + 3) // 4
        for j in range(m):
            b = bytearray(nb)
            for i in range(n):
                b[i // 4] |= code[int(G[i, j])] << (2 * (i % 4))
            f.write(bytes(b))

def make_pop():
    sizes = [10 + 2 * k for k in range(11)]
    fst = [0.02 + 0.015 * k for k in range(11)]
    m = 3000
    anc = rng.uniform(0.1, 0.9, m)
    rows, fam = [], []
    for k, (s, F) in enumerate(zip(sizes, fst)):
        a = anc * (1 - F) / F
        b = (1 - anc) * (1 - F) / F
        p = rng.beta(a, b)
        for i in range(s):
            rows.append(rng.binomial(2, p))
            fam.append(("P%d" % k, "P%d_%d" % (k, i), 0, 0, 1 + (i % 2), -9))
    G = np.array(rows)
    G[rng.random(G.shape) < 0.01] = -9
    write_bed("pop", G, fam)
    return G, fam

def make_fam():
    # F1: trio of two founders; F2: grandchild of a founder couple and a
    # married-in founder; F3: child of a founder with data and a father
    # without data (his line is present, his genotypes filtered by --remsamp)
    m = 400
    p = rng.uniform(0.05, 0.5, m)
    fam = [("F1", "A1", 0, 0, 1, -9), ("F1", "A2", 0, 0, 2, -9), ("F1", "A3", "A1", "A2", 1, -9),
           ("F2", "B1", 0, 0, 1, -9), ("F2", "B2", 0, 0, 2, -9), ("F2", "B3", "B1", "B2", 1, -9),
           ("F2", "B4", 0, 0, 2, -9), ("F2", "B5", "B3", "B4", 2, -9),
           ("F3", "C1", 0, 0, 1, -9), ("F3", "C2", 0, 0, 2, -9), ("F3", "C3", "C1", "C2", 1, -9)]
    G = np.zeros((len(fam), m), dtype=int)
    idx = {r[1]: i for i, r in enumerate(fam)}
    for i, r in enumerate(fam):
        if r[2] == 0:
            G[i] = rng.binomial(2, p)
        else:
            f, mo = G[idx[r[2]]], G[idx[r[3]]]
            G[i] = rng.binomial(1, f / 2) + rng.binomial(1, mo / 2)
    write_bed("fam", G, fam)

def reference(fcv):
    fam = [l.split() for l in open("pop.fam")]
    n = len(fam)
    m = sum(1 for _ in open("pop.bim"))
    raw = open("pop.bed", "rb").read()[3:]
    nb = (n + 3) // 4
    G = np.zeros((n, m))
    dec = {0b00: 0, 0b10: 1, 0b11: 2, 0b01: -9}
    for j in range(m):
        blk = raw[j * nb:(j + 1) * nb]
        for i in range(n):
            G[i, j] = dec[(blk[i // 4] >> (2 * (i % 4))) & 3]
    miss = G == -9
    A = np.where(miss, 0, G).sum(0)
    N = 2 * (~miss).sum(0)
    p = (A + 0.5) / (N + 1.0)
    sd = np.sqrt(2 * p * (1 - p))
    # usable for relatedness: frequency of the minor allele above 0.05
    use = np.minimum(p, 1 - p) > 0.05
    print("usable variants:", use.sum())
    Z = np.where(miss, 0.0, (G - 2 * p) / sd)[:, use]
    R = Z @ Z.T / use.sum()
    ours = np.loadtxt(fcv)
    print("max |ours - numpy| relatedness:", np.abs(ours - R).max())
    np.savetxt("pop.numpy.rel", R, fmt="%.10g", delimiter="\t")
    w, V = np.linalg.eigh(R)
    order = np.argsort(w)[::-1][:10]
    w, V = w[order], V[:, order]
    with open("pop.numpy.eig", "w") as f:
        for x in w: f.write("%.12g\n" % x)
    with open("pop.numpy.pc", "w") as f:
        f.write("FID\tIID" + "".join("\tPC%d" % (c + 1) for c in range(10)) + "\n")
        for i, r in enumerate(fam):
            f.write("%s\t%s" % (r[0], r[1]) + "".join("\t%.10g" % (w[c] * V[i, c]) for c in range(10)) + "\n")

if __name__ == "__main__":
    if len(sys.argv) > 1:
        reference(sys.argv[1])
    else:
        make_pop()
        make_fam()
