#!/usr/bin/python3
"""Seeded family fixture of the family QLS and MQLS tests.

fam.bed/.bim/.fam  nuclear families (two parents, two or three children)
                   and three-generation pedigrees (grandparents, a parent
                   and an outside spouse, two grandchildren), genotypes by
                   gene dropping, 40 variants on chromosome 1, 3% missing
                   genotypes, variant v39 monomorphic (all 2 copies of the
                   first allele), variants v05, v12, v27 causal
traits.txt         FID IID AFF PROBAND: AFF from a liability-threshold
                   model (prevalence 0.1, heritability 0.5: causal
                   variants plus a polygenic part dropped through the
                   pedigree), 2 case / 1 control / -9 missing (6%);
                   PROBAND 1 for the first affected member of each family
                   (else the first child), never missing
Run: /usr/bin/python3 make_fixture.py (writes the files beside it).
"""
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261215)
M = 40
CAUSAL = {5: 0.9, 12: 0.7, 27: -0.8}
freq = rng.uniform(0.15, 0.5, M)

people = []   # fid, iid, pat, mat, sex, hap (2 x M), poly


def founder(fid, iid, sex):
    hap = (rng.random((2, M)) < freq).astype(int)
    people.append([fid, iid, "0", "0", sex, hap, rng.normal(0, 1)])
    return people[-1]


def child(fid, iid, sex, fa, mo):
    h = np.empty((2, M), int)
    for k, par in enumerate((fa, mo)):
        pick = rng.integers(0, 2, M)
        h[k] = par[5][pick, np.arange(M)]
    poly = 0.5 * (fa[6] + mo[6]) + rng.normal(0, np.sqrt(0.5))
    people.append([fid, iid, fa[1], mo[1], sex, h, poly])
    return people[-1]


for f in range(14):
    fid = "N%02d" % f
    fa, mo = founder(fid, "F", 1), founder(fid, "M", 2)
    for c in range(2 + f % 2):
        child(fid, "C%d" % c, 1 + rng.integers(0, 2), fa, mo)
for f in range(6):
    fid = "T%02d" % f
    g1, g2 = founder(fid, "GF", 1), founder(fid, "GM", 2)
    par = child(fid, "P", 1 + f % 2, g1, g2)
    sp = founder(fid, "S", 2 - f % 2)
    fa, mo = (par, sp) if par[4] == 1 else (sp, par)
    for c in range(2):
        child(fid, "K%d" % c, 1 + rng.integers(0, 2), fa, mo)

n = len(people)
G = np.array([p[5].sum(0) for p in people])   # copies of the first allele
G[:, 39] = 2
poly = np.array([p[6] for p in people])
gen = sum(b * (G[:, v] - 2 * freq[v]) for v, b in CAUSAL.items())
gen = gen / gen.std() * np.sqrt(0.25) + poly * np.sqrt(0.25)
liab = gen + rng.normal(0, np.sqrt(0.5), n)
# threshold at the upper 10% of the population scale
aff = (liab > 1.2816).astype(int)
miss_y = rng.random(n) < 0.06
miss_g = rng.random((n, M)) < 0.03
miss_g[:, 39] = False

# proband: first affected member of the family, else its first child
prob = np.zeros(n, int)
fams = {}
for i, p in enumerate(people):
    fams.setdefault(p[0], []).append(i)
for fid, mem in fams.items():
    cand = [i for i in mem if aff[i] == 1]
    pick = cand[0] if cand else [i for i in mem if people[i][2] != "0"][0]
    prob[pick] = 1
    miss_y[pick] = False

with open(os.path.join(HERE, "fam.fam"), "w") as o:
    for p in people:
        o.write("%s %s %s %s %d -9\n" % (p[0], p[1], p[2], p[3], p[4]))
with open(os.path.join(HERE, "fam.bim"), "w") as o:
    for v in range(M):
        o.write("1\tv%02d\t0\t%d\tA\tG\n" % (v, 1000 * (v + 1)))
with open(os.path.join(HERE, "traits.txt"), "w") as o:
    o.write("FID IID AFF PROBAND\n")
    for i, p in enumerate(people):
        o.write("%s %s %s %d\n" % (p[0], p[1], "-9" if miss_y[i] else str(1 + aff[i]), prob[i]))
# .bed, variant-major: 00 two first alleles, 11 two second, 10 het, 01 missing
code = {2: 0b00, 1: 0b10, 0: 0b11}
nb = (n + 3) // 4
out = bytearray([0x6C, 0x1B, 1])
for v in range(M):
    blk = bytearray(nb)
    for i in range(n):
        c = 0b01 if miss_g[i, v] else code[int(G[i, v])]
        blk[i // 4] |= c << (2 * (i % 4))
    out += blk
open(os.path.join(HERE, "fam.bed"), "wb").write(bytes(out))
print(n, "samples,", int(aff.sum()), "affected")
