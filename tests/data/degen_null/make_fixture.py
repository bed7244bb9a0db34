#!/usr/bin/python3
# Fixture of the degenerate-data cases of the null model and the
# single-variant tests (tests/e2e/test_degen_null.sh), plain Python, seeded:
#   dn.bed/.bim/.fam  20 trios (father, mother, one child; the child's sex
#                     alternates) = 60 samples, 40 variants by Mendelian
#                     transmission; v0 heterozygous in every sample, v1
#                     heterozygous in every sample with a call and missing
#                     in 8, v2 homozygous alternative (2) everywhere, the
#                     others polymorphic
#   dn.pheno          FID IID Y C1 C2 YC YEQ AFF AFF1:
#                     Y    quantitative, 1 + 0.5 C1 + noise
#                     C1   covariate with four decimals
#                     C2   2 C1 + 1 (collinear with the intercept and C1)
#                     YC   3.5 in every sample (one value)
#                     YEQ  equal to C1 (fitted exactly by C1)
#                     AFF  2 (affected) in 14 children and 6 parents, else 1
#                     AFF1 2 in every sample
#   few.pheno         FID IID Y1 Y3 C1: Y1 given for one sample, Y3 for three
#                     (-9, missing, elsewhere); C1 as above
# Run: /usr/bin/python3 make_fixture.py (in this folder).
import random

rng = random.Random(20261216)
NF, NV = 20, 40
rows = []
for f in range(NF):
    rows += [("T%d" % f, "F", "0", "0", 1), ("T%d" % f, "M", "0", "0", 2),
             ("T%d" % f, "C", "F", "M", 1 + f % 2)]
n = len(rows)
freq = [rng.uniform(0.1, 0.5) for _ in range(NV)]
G = [[0] * NV for _ in range(n)]
for f in range(NF):
    b = 3 * f
    for v in range(NV):
        hp = [rng.random() < freq[v] for _ in range(2)]
        hm = [rng.random() < freq[v] for _ in range(2)]
        G[b][v] = sum(hp)
        G[b + 1][v] = sum(hm)
        G[b + 2][v] = hp[rng.randrange(2)] + hm[rng.randrange(2)]
MISS = -1
for i in range(n):
    G[i][0] = 1
    G[i][1] = MISS if i % 7 == 3 else 1
    G[i][2] = 2

C1 = [round(rng.gauss(0, 1), 4) for _ in range(n)]
Y = [1 + 0.5 * c + rng.gauss(0, 1) for c in C1]
AFF = [1] * n
for f in range(NF):
    if f < 14: AFF[3 * f + 2] = 2
    if f < 6: AFF[3 * f] = 2

with open("dn.fam", "w") as h:
    for r in rows:
        h.write("%s %s %s %s %d -9\n" % r)
with open("dn.bim", "w") as h:
    for v in range(NV):
        h.write("1\tv%d\t0\t%d\tA\tG\n" % (v, 1000 * (v + 1)))
# PLINK .bed, variant-major; codes 00 hom A1, 01 missing, 10 het, 11 hom A2;
# the genotype here counts A1 (the first allele), as PLINK does
code = {2: 0, MISS: 1, 1: 2, 0: 3}
with open("dn.bed", "wb") as h:
    h.write(bytes([0x6C, 0x1B, 0x01]))
    for v in range(NV):
        by = []
        for i0 in range(0, n, 4):
            b = 0
            for k in range(4):
                if i0 + k < n: b |= code[G[i0 + k][v]] << (2 * k)
            by.append(b)
        h.write(bytes(by))
def pheno(name, m):
    with open(name, "w") as h:
        h.write("FID IID Y C1 C2 YC YEQ AFF AFF1\n")
        for i in range(m):
            c2 = round(2 * C1[i] + 1, 4)
            h.write("%s %s %.6f %.4f %.4f 3.5 %.4f %d 2\n" % (rows[i][0], rows[i][1], Y[i], C1[i], c2, C1[i], AFF[i]))
pheno("dn.pheno", n)
with open("few.pheno", "w") as h:
    h.write("FID IID Y1 Y3 C1\n")
    for i in range(n):
        h.write("%s %s %s %s %.4f\n" % (rows[i][0], rows[i][1], "%.6f" % Y[i] if i == 0 else "-9",
                                       "%.6f" % Y[i] if i < 3 else "-9", C1[i]))
