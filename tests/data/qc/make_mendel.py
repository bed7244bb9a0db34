#!/usr/bin/env python3
# Pedigree fixture with known Mendelian errors on autosomes (mendel.bed,
# .bim, .fam): four families (two trios, a quartet, a trio whose father has
# no genotypes row, plus two unrelated founders), 60 variants on
# chromosomes 1-3; children inherit one random allele from each parent,
# then a fixed set of child genotypes is overwritten (errors or not) and
# some genotypes set missing.  Seeded; reruns give the same files.
import random
random.seed(20261215)
fam = [("A", "A1", "0", "0", 1), ("A", "A2", "0", "0", 2), ("A", "A3", "A1", "A2", 1),
       ("B", "B1", "0", "0", 1), ("B", "B2", "0", "0", 2), ("B", "B3", "B1", "B2", 2),
       ("C", "C1", "0", "0", 1), ("C", "C2", "0", "0", 2), ("C", "C3", "C1", "C2", 1),
       ("C", "C4", "C1", "C2", 2),
       ("D", "D2", "0", "0", 2), ("D", "D3", "DX", "D2", 1),
       ("E", "E1", "0", "0", 1), ("F", "F1", "0", "0", 2)]
nv = 60
ids = [f[1] for f in fam]
g = {}
for f in fam:
    if f[2] == "0":
        g[f[1]] = [random.choice([0, 1, 1, 2]) for _ in range(nv)]
def tr(x):
    return 1 if x == 2 else (0 if x == 0 else random.randint(0, 1))
for f in fam:
    if f[2] != "0":
        pa = g.get(f[2]) or [random.choice([0, 1, 2]) for _ in range(nv)]
        ma = g[f[3]]
        g[f[1]] = [tr(pa[j]) + tr(ma[j]) for j in range(nv)]
for _ in range(40):
    k = random.choice(["A3", "B3", "C3", "C4", "D3"])
    g[k][random.randrange(nv)] = random.randint(0, 2)
for _ in range(30):
    k = random.choice(ids)
    g[k][random.randrange(nv)] = None
with open("mendel.fam", "w") as o:
    for f in fam:
        o.write("%s %s %s %s %d 1\n" % (f[0], f[1], f[2], f[3], f[4]))
with open("mendel.bim", "w") as o:
    for j in range(nv):
        o.write("%d m%d 0 %d A G\n" % (1 + j // 20, j, 1000 + 10 * j))
# PLINK 1 BED, variant-major; genotype codes count the second (G) allele:
# 0 -> 00 (A/A), 1 -> 10 (het), 2 -> 11 (G/G), missing -> 01
code = {0: 0, 1: 2, 2: 3, None: 1}
with open("mendel.bed", "wb") as o:
    o.write(bytes([0x6c, 0x1b, 0x01]))
    for j in range(nv):
        by = bytearray((len(ids) + 3) // 4)
        for i, s in enumerate(ids):
            by[i // 4] |= code[g[s][j]] << (2 * (i % 4))
        o.write(bytes(by))
