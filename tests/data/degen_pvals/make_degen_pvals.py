#!/usr/bin/python3
# Fixture of the p-values beyond the double range (seeded, no arguments):
#   strong.{bed,bim,fam}, strong.pheno: 1600 unrelated samples, 6 variants.
#     v1 is the trait up to a small noise (Y = g1 + N(0, 0.02^2)), so its
#     regression, score and mixed-model p-values lie far below 1e-308;
#     Y2 = 0.5 g3 + N(0, 1) gives v3 a p-value near 1e-40 (Sidak's literal
#     1 - (1 - p)^n is 0 there); v2 is monomorphic (every call homozygous),
#     v6 has no call at all; v4, v5 are noise.  B is a case-control trait
#     (2 case, 1 control): the cases carry v1's allele, the controls not.
#   small.sel: the first 300 samples (the exact mixed model runs on them).
import random

random.seed(58)
N = 1600
MAF = [0.4, 0.0, 0.3, 0.25, 0.35, None]
geno = []
for j, f in enumerate(MAF):
    if f is None:
        geno.append([None] * N)
    else:
        geno.append([(random.random() < f) + (random.random() < f) for _ in range(N)])
g1, g3 = geno[0], geno[2]
y = [g1[i] + random.gauss(0, 0.02) for i in range(N)]
y2 = [0.5 * g3[i] + random.gauss(0, 1) for i in range(N)]
b = [2 if g1[i] > 0 else 1 for i in range(N)]

with open("strong.fam", "w") as F:
    for i in range(N):
        F.write("F%d I%d 0 0 %d -9\n" % (i, i, 1 + i % 2))
with open("strong.bim", "w") as F:
    for j in range(len(MAF)):
        F.write("1\tv%d\t0\t%d\tC\tT\n" % (j + 1, 1000 * (j + 1)))
with open("strong.pheno", "w") as F:
    F.write("FID IID Y Y2 B\n")
    for i in range(N):
        F.write("F%d I%d %.6f %.6f %d\n" % (i, i, y[i], y2[i], b[i]))
with open("small.sel", "w") as F:
    for i in range(300):
        F.write("F%d I%d\n" % (i, i))
# PLINK 1 bed, variant-major: 2 bits per sample, 00 = two copies of the
# first allele, 10 = heterozygote, 11 = two copies of the second, 01 = missing
CODE = {0: 0, 1: 2, 2: 3, None: 1}
with open("strong.bed", "wb") as F:
    F.write(bytes([0x6c, 0x1b, 0x01]))
    for g in geno:
        out = bytearray((N + 3) // 4)
        for i in range(N):
            out[i // 4] |= CODE[g[i]] << (2 * (i % 4))
        F.write(bytes(out))
