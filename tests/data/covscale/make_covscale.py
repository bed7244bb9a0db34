#!/usr/bin/env python3
"""Writes the fixture of the covariate-scale table (seeded, plain Python:
no third-party module).

cs        PLINK fileset of 60 founders (sex alternating): 200 common
          variants c0-c199 on chromosome 1 (frequencies 0.1-0.5; c0-c2
          carry effects), and 8 genes of 25 rare variants each on
          chromosome 2 (r<gene>_<k>, frequencies 0.004-0.04: many
          singletons, whose coefficients the Q-test's covariance matrix
          treats alike, so it has repeated eigenvalues); 4 missing calls
          in each of c3 and the first two carried variants of GR2
cs.txt    sample-variable file: Y (continuous), B (1 control, 2 case), AGE
          (20-70, three decimals), AGEK = AGE x 1000 and AGEO = AGE + 10000
          (written as exact decimal texts), and AGES = 1 + 1e-7 z (z = AGE
          standardised, 17 digits: a copy of tiny spread)
cs.set    the 8 rare genes GR1-GR8 and 4 common ones GC1-GC4 of 5 variants
cs.gs     gene sets of the rare genes
"""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(2027)
N = 60
geno = []
for j in range(200):
    f = rng.uniform(0.1, 0.5)
    geno.append((1, "c%d" % j, [(rng.random() < f) + (rng.random() < f) for _ in range(N)]))
for g in range(8):
    for k in range(25):
        f = rng.uniform(0.004, 0.04)
        geno.append((2, "r%d_%d" % (g + 1, k), [(rng.random() < f) + (rng.random() < f) for _ in range(N)]))

# AGE in thousandths, so that the three codings are exact decimals
age = [rng.randint(20000, 70000) for _ in range(N)]
y = []
for i in range(N):
    v = 0.00003 * age[i] + rng.gauss(0, 1)
    v += 0.5 * geno[0][2][i] - 0.4 * geno[1][2][i] + 0.3 * geno[2][2][i]
    y.append(v)
MISS = [3, 17, 31, 48]
carried = [j for j in range(200 + 25, 200 + 50) if any(geno[j][2])][:2]
for j in [3] + carried:
    for i in MISS:
        geno[j][2][i] = -9
mu = sum(age) / N
sd = math.sqrt(sum((a - mu) ** 2 for a in age) / (N - 1))
order = sorted(range(N), key=lambda i: y[i])
case = set(order[N // 2:])

with open(os.path.join(HERE, "cs.fam"), "w") as f:
    for i in range(N):
        f.write("F%d I%d 0 0 %d -9\n" % (i, i, 1 + i % 2))
with open(os.path.join(HERE, "cs.bim"), "w") as f:
    for j, (c, nm, _) in enumerate(geno):
        f.write("%d\t%s\t0\t%d\tA\tC\n" % (c, nm, 1000 * (j + 1)))
enc = {2: 0b00, 1: 0b10, 0: 0b11, -9: 0b01}
out = bytearray(b"\x6c\x1b\x01")
for _, _, g in geno:
    for i0 in range(0, N, 4):
        byte = 0
        for k, i in enumerate(range(i0, min(i0 + 4, N))):
            byte |= enc[g[i]] << (2 * k)
        out.append(byte)
with open(os.path.join(HERE, "cs.bed"), "wb") as f:
    f.write(bytes(out))
with open(os.path.join(HERE, "cs.txt"), "w") as f:
    f.write("FID IID Y B AGE AGEK AGEO AGES\n")
    for i in range(N):
        a = age[i]
        f.write("F%d I%d %.6f %d %d.%03d %d %d.%03d %.17g\n" % (i, i, y[i], 2 if i in case else 1,
                a // 1000, a % 1000, a, 10000 + a // 1000, a % 1000, 1 + 1e-7 * (a - mu) / sd))
with open(os.path.join(HERE, "cs.set"), "w") as f:
    for g in range(8):
        f.write("GR%d %s\n" % (g + 1, " ".join("r%d_%d" % (g + 1, k) for k in range(25))))
    for g in range(4):
        f.write("GC%d %s\n" % (g + 1, " ".join("c%d" % (5 * g + k) for k in range(5))))
with open(os.path.join(HERE, "cs.gs"), "w") as f:
    f.write("SA GR1 GR2 GR3 GR4\nSB GR5 GR6 GR7 GR8\n")
