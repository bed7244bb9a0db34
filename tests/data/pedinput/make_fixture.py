#!/usr/bin/python3
"""One small dataset written as PED/MAP, TPED/TFAM and LGEN/MAP/FAM.

Every form lists each genotype's two alleles in the same order, so that a
reader's choice of allele order (the allele met first) is the same in each
form.  The LGEN form leaves some missing genotypes out (a pair it does not
list is missing) and lists its lines in shuffled order.  Run from this
folder; make_fixture.sh runs it and then PLINK 1.9 for the references.
"""
import random

rnd = random.Random(20261215)
# FID IID father mother sex phenotype
samples = [
    ("F1", "f1a", "0", "0", "1", "1"),
    ("F1", "f1b", "0", "0", "2", "2"),
    ("F1", "f1c", "f1a", "f1b", "2", "2"),
    ("F2", "f2a", "0", "0", "1", "1"),
    ("F2", "f2b", "0", "0", "2", "-9"),
    ("F2", "f2c", "f2a", "f2b", "1", "1"),
    ("U1", "u1", "0", "0", "1", "2"),
    ("U2", "u2", "0", "0", "2", "1"),
    ("U3", "u3", "0", "0", "1", "1"),
    ("U4", "u4", "0", "0", "2", "2"),
    ("U5", "u5", "0", "0", "0", "1"),
    ("U6", "u6", "0", "0", "1", "2"),
]
N = len(samples)
variants = []
geno = []          # geno[v][s] = (a1, a2) or None
for v in range(24):
    chrom = 1 if v < 14 else 2
    variants.append((str(chrom), "rs%d" % (v + 1), "%.3f" % (v * 0.01), str(1000 + 137 * v)))
    pair = rnd.sample("ACGT", 2)
    kind = v % 6
    row = []
    for s in range(N):
        if kind == 0:     # monomorphic
            g = (pair[0], pair[0])
        elif kind == 1 and s < 6:   # exactly balanced over the first six
            g = [(pair[0], pair[0]), (pair[0], pair[1]), (pair[1], pair[1])][s % 3]
        else:
            q = rnd.random()
            if q < 0.1:
                g = None
            else:
                a = pair[0] if rnd.random() < 0.65 else pair[1]
                b = pair[0] if rnd.random() < 0.65 else pair[1]
                g = (a, b)
        row.append(g)
    if kind == 1:
        for s in range(6, N):
            row[s] = None
    geno.append(row)
# one variant with no genotype at all
geno[23] = [None] * N


def ped_pair(g):
    return "0 0" if g is None else "%s %s" % g


with open("fx.map", "w") as f:
    for x in variants:
        f.write(" ".join(x) + "\n")
with open("fx.ped", "w") as f:
    for s, rec in enumerate(samples):
        f.write(" ".join(rec) + " " + " ".join(ped_pair(geno[v][s]) for v in range(len(variants))) + "\n")
for name in ("fx.tfam", "fx.fam"):
    with open(name, "w") as f:
        for rec in samples:
            f.write(" ".join(rec) + "\n")
with open("fx.tped", "w") as f:
    for v, x in enumerate(variants):
        f.write(" ".join(x) + " " + " ".join(ped_pair(geno[v][s]) for s in range(N)) + "\n")
lines = []
for v, x in enumerate(variants):
    for s, rec in enumerate(samples):
        g = geno[v][s]
        if g is None and (v + s) % 2:
            continue      # not listed: missing
        lines.append("%s %s %s %s" % (rec[0], rec[1], x[1], ped_pair(g)))
with open("fx.lgen", "w") as f:
    f.write("\n".join(lines) + "\n")
# The same lines shuffled: for KORVAN the allele met first is a matter of
# sample order, not of line order (PLINK 1.9 takes the line order)
rnd.shuffle(lines)
with open("fxshuf.lgen", "w") as f:
    f.write("\n".join(lines) + "\n")
