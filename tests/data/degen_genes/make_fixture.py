#!/usr/bin/python3
# Fixture of the gene-level tests on degenerate data
# (tests/e2e/test_degen_genes.sh):
#   dg.bed/.bim/.fam  80 unrelated samples, 12 genes of 5 variants on
#                     chromosome 1 (G00-G09 of allele frequencies 0.01-0.12;
#                     GCONST of 5 variants constant in every sample: two
#                     every sample heterozygous, two homozygous for the
#                     counted allele, one of no counted allele; G03C the 5
#                     variants of G03 and the 5 of GCONST; both sort after
#                     G03, so the genes before them draw the same seeds)
#   traits.txt        Q (continuous, depends on the burden of G01-G03), K
#                     (one value, 25.3, whose mean is not exact), C (a
#                     covariate), Y (equal to C), Q1 (a covariate), Q2 =
#                     2 Q1 + 1 (Q1 of four decimals), B (dichotomous, 1
#                     control, 2 case) and YC = C + Q1
#   genes.txt         the gene definitions (list form); genes_noconst.txt
#                     the same without the constant variants (GCONST empty,
#                     so left out; G03C the variants of G03 only)
#   sets.txt          two gene sets (pathways) of five genes; sets_c.txt
#                     the same with G03C for G03
# Run: /usr/bin/python3 make_fixture.py (in this folder).
import numpy as np

rng = np.random.default_rng(20261217)
n, NG, NVG = 80, 10, 5
NV = NG * NVG
freq = rng.uniform(0.01, 0.12, NV)
G = (rng.random((n, NV)) < freq).astype(int) + (rng.random((n, NV)) < freq).astype(int)
const = np.array([[1, 1, 2, 2, 0]] * n)
G = np.concatenate([G, const], axis=1)
names = ["v%03d" % v for v in range(G.shape[1])]
with open("dg.bim", "w") as h:
    for v, s in enumerate(names):
        h.write("1\t%s\t0\t%d\tA\tG\n" % (s, 1000 * (v + 1)))
with open("dg.fam", "w") as h:
    for i in range(n):
        h.write("S%02d S%02d 0 0 %d -9\n" % (i, i, 1 + i % 2))
# counted allele: the first of the .bim (A), two copies code 0b00
code = {2: 0b00, 1: 0b10, 0: 0b11}
with open("dg.bed", "wb") as h:
    h.write(bytes([0x6c, 0x1b, 0x01]))
    for v in range(G.shape[1]):
        by = bytearray((n + 3) // 4)
        for i in range(n):
            by[i // 4] |= code[G[i, v]] << (2 * (i % 4))
        h.write(bytes(by))
burden = G[:, NVG:4 * NVG].sum(1)
C = rng.normal(40, 5, n)
Q1 = rng.normal(0, 1, n)
Q = 0.8 * burden + 0.05 * C + 0.3 * Q1 + rng.normal(0, 1, n)
# B: 1 control, 2 case, the 40 of the highest liability cases (drawn last:
# the other values stay those drawn before it was added)
liab = 0.8 * burden + rng.normal(0, 1, n)
B = 1 + (liab > np.median(liab))
with open("traits.txt", "w") as h:
    h.write("FID IID Q K C Y Q1 Q2 B YC\n")
    for i in range(n):
        # Q1 of four decimals: Q2 is exactly 2 Q1 + 1 as written
        q1 = round(Q1[i], 4)
        c = round(C[i], 4)
        h.write("S%02d S%02d %.6f 25.3 %.4f %.4f %.4f %.4f %d %.4f\n" % (i, i, Q[i], c, c, q1, 2 * q1 + 1, B[i], c + q1))
genes = {"G%02d" % g: names[g * NVG:(g + 1) * NVG] for g in range(NG)}
genes["GCONST"] = names[NV:NV + 5]
genes["G03C"] = names[3 * NVG:4 * NVG] + names[NV:NV + 5]
with open("genes.txt", "w") as h:
    for g, v in genes.items():
        h.write(g + " " + " ".join(v) + "\n")
with open("genes_noconst.txt", "w") as h:
    for g, v in genes.items():
        v = [x for x in v if names.index(x) < NV]
        if v:
            h.write(g + " " + " ".join(v) + "\n")
with open("sets.txt", "w") as h:
    h.write("P1 G00 G01 G02 G03 G04\nP2 G05 G06 G07 G08 G09\n")
with open("sets_c.txt", "w") as h:
    h.write("P1 G00 G01 G02 G03C G04\nP2 G05 G06 G07 G08 G09\n")
