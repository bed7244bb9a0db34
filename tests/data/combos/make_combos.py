#!/usr/bin/python3
"""Seeded fixtures of the table test of analyses run alone and together
(tests/e2e/test_combos.sh, tests/e2e/combos.tsv).  Tiny on purpose: the
table runs every analysis with every other one.

un.{bed,bim,fam}
    80 unrelated samples (40 male, 40 female), 200 variants: 90 on
    chromosome 1, 90 on chromosome 2, 20 on X (a male's call 0 or 2);
    founder MAF from 0.01 to 0.45, about 1% missing calls.  The .fam
    phenotype is CC (1 control, 2 case).
un.pheno
    FID IID CC QT QT2 AGE POP: CC as in the .fam, QT and QT2 continuous
    traits driven by a few variants and AGE, AGE a covariate, POP a group
    (A, B, C).
un.genes, un.gsets
    genes of 10 consecutive variants (list form), and 4 gene sets of 5
    genes each.
una, unb (.bed/.bim/.fam)
    un cut in two by variants: una holds variants 1-120, unb variants
    101-200 of the same samples (20 in common, the same calls), unb's
    alleles given in the other column order for every third variant.
trio.{bed,bim,fam}, trio.genes, trio.pheno
    30 trios (father, mother, child; 2 in 3 children affected, parents
    controls), 200 autosomal variants transmitted by Mendel's rule, about
    1% missing calls; trio.pheno holds CC, a continuous TQ, AGE
    and POP (A, B by family).
un.weight, trio.weight, un.varsub, un.sw, un.gxg
    a weight for every variant (--weight), every fourth variant
    (--varsubset), a weight per sample (--sampleweight), three gene pairs
    (--gxglist).
"""
import os
import numpy as np

rng = np.random.default_rng(8117)
HERE = os.path.dirname(os.path.abspath(__file__))
BEDCODE = np.array([3, 2, 0, 1], dtype=np.uint8)   # copies of A1 -> BED bits; 3 = missing
LETTERS = [("A", "G"), ("C", "T"), ("A", "C"), ("G", "T")]


def write_bed(pre, G, chrs, names, pos, alleles):
    n, m = G.shape
    with open(os.path.join(HERE, pre + ".bim"), "w") as f:
        for j in range(m):
            f.write("%s\t%s\t0\t%d\t%s\t%s\n" % (chrs[j], names[j], pos[j], alleles[j][0], alleles[j][1]))
    Gp = np.full((n + (-n) % 4, m), 0, dtype=np.uint8)
    Gp[:n] = G
    B = BEDCODE[Gp].reshape(-1, 4, m)
    packed = (B[:, 0] | (B[:, 1] << 2) | (B[:, 2] << 4) | (B[:, 3] << 6)).astype(np.uint8)
    with open(os.path.join(HERE, pre + ".bed"), "wb") as f:
        f.write(bytes([0x6C, 0x1B, 1]))
        f.write(np.ascontiguousarray(packed.T).tobytes())


def write_fam(pre, rows):
    with open(os.path.join(HERE, pre + ".fam"), "w") as f:
        for r in rows:
            f.write(" ".join(str(x) for x in r) + "\n")


def write_genes(name, names, size=10):
    with open(os.path.join(HERE, name), "w") as f:
        for g in range(len(names) // size):
            f.write("G%02d %s\n" % (g + 1, " ".join(names[g * size:(g + 1) * size])))


def mafs(m):
    # a third rare (0.01-0.05), the rest common
    p = rng.uniform(0.05, 0.45, m)
    rare = rng.random(m) < 1 / 3
    p[rare] = rng.uniform(0.01, 0.05, rare.sum())
    return p


def missing(G, rate=0.01):
    G = G.copy()
    G[rng.random(G.shape) < rate] = 3
    return G


# --- unrelated samples -----------------------------------------------------
N, M_AUTO, M_X = 80, 180, 20
M = M_AUTO + M_X
chrs = ["1"] * 90 + ["2"] * 90 + ["23"] * M_X
pos = [10000 + 1000 * j for j in range(90)] * 2 + [2700000 + 1000 * j for j in range(M_X)]
names = ["rs%d" % (1000 + j) for j in range(M)]
alleles = [LETTERS[j % 4] for j in range(M)]
p = mafs(M)
sex = np.array([1] * (N // 2) + [2] * (N // 2))
rng.shuffle(sex)
# copies of the minor allele; the minor allele is the .bim's first allele
G = rng.binomial(2, p, (N, M)).astype(np.int64)
male = sex == 1
xcols = slice(M_AUTO, M)
G[np.ix_(male, range(M_AUTO, M))] = 2 * rng.binomial(1, p[xcols], (male.sum(), M_X))
age = np.round(rng.normal(50, 8, N), 1)
causal = [3, 14, 25, 47, 120]
score = G[:, causal].sum(axis=1)
qt = np.round(0.5 * score + 0.03 * (age - 50) + rng.normal(0, 1, N), 4)
qt2 = np.round(0.4 * G[:, [14, 60, 130]].sum(axis=1) + 0.5 * qt + rng.normal(0, 1, N), 4)
liab = 0.8 * score + rng.normal(0, 1, N)
cc = np.where(liab > np.median(liab), 2, 1)
G = missing(G)
ids = ["U%03d" % i for i in range(N)]
write_bed("un", G, chrs, names, pos, alleles)
write_fam("un", [(ids[i], ids[i], 0, 0, sex[i], cc[i]) for i in range(N)])
with open(os.path.join(HERE, "un.pheno"), "w") as f:
    f.write("FID IID CC QT QT2 AGE POP\n")
    for i in range(N):
        f.write("%s %s %d %.4f %.4f %.1f %s\n" % (ids[i], ids[i], cc[i], qt[i], qt2[i], age[i], "ABC"[i % 3]))
write_genes("un.genes", names)
with open(os.path.join(HERE, "un.gsets"), "w") as f:
    for s in range(4):
        f.write("S%d %s\n" % (s + 1, " ".join("G%02d" % (5 * s + k + 1) for k in range(5))))

# --- the same samples in two filesets to merge ----------------------------
A = list(range(0, 120))
Bv = list(range(100, 200))
write_bed("una", G[:, A], [chrs[j] for j in A], [names[j] for j in A], [pos[j] for j in A],
          [alleles[j] for j in A])
GB = G[:, Bv].copy()
allB = []
for k, j in enumerate(Bv):
    if k % 3 == 2:   # the other allele first: the codes count the other allele
        col = GB[:, k]
        GB[:, k] = np.where(col == 3, 3, 2 - col)
        allB.append((alleles[j][1], alleles[j][0]))
    else:
        allB.append(alleles[j])
write_bed("unb", GB, [chrs[j] for j in Bv], [names[j] for j in Bv], [pos[j] for j in Bv], allB)
for pre in ("una", "unb"):
    write_fam(pre, [(ids[i], ids[i], 0, 0, sex[i], cc[i]) for i in range(N)])

# --- trios -----------------------------------------------------------------
T, MT = 30, 200
pt = mafs(MT)
pt = np.maximum(pt, 0.03)   # rare variants need carriers among 60 founders
H = (rng.random((4, T, MT)) < pt).astype(np.int64)   # 4 founder haplotypes per trio
fa, mo = H[0] + H[1], H[2] + H[3]
pick_f = rng.integers(0, 2, (T, MT))
pick_m = rng.integers(0, 2, (T, MT))
ch = np.where(pick_f == 0, H[0], H[1]) + np.where(pick_m == 0, H[2], H[3])
GT = np.zeros((3 * T, MT), dtype=np.int64)
GT[0::3], GT[1::3], GT[2::3] = fa, mo, ch
GT = missing(GT)
tnames = ["ts%d" % (1 + j) for j in range(MT)]
tchrs = ["1"] * 100 + ["2"] * 100
tpos = [5000 + 700 * j for j in range(100)] * 2
talleles = [LETTERS[(j + 1) % 4] for j in range(MT)]
write_bed("trio", GT, tchrs, tnames, tpos, talleles)
rows, prow = [], []
aff = rng.random(T) < 2 / 3
for t in range(T):
    f = "T%02d" % (t + 1)
    csex = 1 + (t % 2)
    cst = 2 if aff[t] else 1
    rows += [(f, f + "_F", 0, 0, 1, 1), (f, f + "_M", 0, 0, 2, 1), (f, f + "_C", f + "_F", f + "_M", csex, cst)]
tage = np.round(rng.normal(40, 10, 3 * T), 1)
ttq = np.round(0.3 * tage / 10 + 0.6 * GT.clip(0, 2)[:, 5] + rng.normal(0, 1, 3 * T), 4)
write_fam("trio", rows)
with open(os.path.join(HERE, "trio.pheno"), "w") as f:
    f.write("FID IID CC TQ AGE POP\n")
    for i, r in enumerate(rows):
        f.write("%s %s %d %.4f %.1f %s\n" % (r[0], r[1], r[5], ttq[i], tage[i], "AB"[(i // 3) % 2]))
write_genes("trio.genes", tnames)

# --- side files of the modifiers -------------------------------------------
# a weight for every variant (--weight), a few variants for --varsubset,
# a precision weight per sample (--sampleweight)
for pre, vn in (("un", names), ("trio", tnames)):
    with open(os.path.join(HERE, pre + ".weight"), "w") as f:
        for j, v in enumerate(vn):
            f.write("%s %.3f\n" % (v, 0.5 + (j % 7) / 4))
with open(os.path.join(HERE, "un.varsub"), "w") as f:
    for j in range(0, M, 4):
        f.write(names[j] + "\n")
with open(os.path.join(HERE, "un.sw"), "w") as f:
    for i in range(N):
        f.write("%s %s %.2f\n" % (ids[i], ids[i], 0.5 + (i % 5) / 4))
with open(os.path.join(HERE, "un.gxg"), "w") as f:
    f.write("G01 G02\nG03 G04\nG05 G06\n")
