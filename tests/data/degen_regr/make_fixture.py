#!/usr/bin/env python3
"""Writes the degenerate-data fixtures of the regression (seeded, plain
Python: no third-party module).

deg       PLINK fileset of 60 founders (sex alternating), 10 variants:
          v0-v4 ordinary, vhet heterozygous in every sample, vmiss
          heterozygous where called (40 of 60 calls missing), vhom the same
          homozygote everywhere, vsep 0 copies in the controls of BSEP and
          1-2 in its cases, v9 ordinary
degperm   the same data with the samples in a shuffled order
deg.txt   sample-variable file (degperm.txt the same rows shuffled):
          Y continuous, B 1/2, K constant, YC = C1 exactly, C1 C2
          covariates, Q1 and Q2 = 2 Q1 + 1, BSEP (separated by vsep), BCOV
          (separated by the covariate S), S
deg.set   two genes for --gxg: GA (v0 v1 vhet) and GB (v2 v3)
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
N = 60
rng = random.Random(58)

names = ["v0", "v1", "v2", "v3", "v4", "vhet", "vmiss", "vhom", "vsep", "v9"]
geno = [[0] * N for _ in names]
for j in (0, 1, 2, 3, 4, 9):
    f = rng.uniform(0.15, 0.45)
    geno[j] = [(rng.random() < f) + (rng.random() < f) for _ in range(N)]
geno[5] = [1] * N
miss = set(rng.sample(range(N), 40))
geno[6] = [-9 if i in miss else 1 for i in range(N)]
geno[7] = [0] * N
# BSEP: cases carry 1 or 2 copies of vsep, controls none
bsep = [1 + (i % 3 != 0) for i in range(N)]
geno[8] = [0 if bsep[i] == 1 else 1 + (i % 2) for i in range(N)]

c1 = [rng.gauss(0, 1) for _ in range(N)]
c2 = [rng.uniform(20, 60) for _ in range(N)]
q1 = [rng.gauss(0, 1) for _ in range(N)]
q1 = [round(x, 4) for x in q1]
q2 = [2 * x + 1 for x in q1]
s = [rng.gauss(0, 1) for _ in range(N)]
y, b = [], []
for i in range(N):
    g = [geno[j][i] for j in range(3)]
    y.append(1.0 + 0.4 * c1[i] + 0.02 * c2[i] + 0.5 * g[0] - 0.3 * g[1] + rng.gauss(0, 1))
    lp = -0.2 + 0.5 * c1[i] + 0.6 * g[0]
    b.append(1 + (rng.random() < 1 / (1 + 2.718281828459045 ** (-lp))))
bcov = [2 if x > 0 else 1 for x in s]


def write(prefix, order):
    with open(os.path.join(HERE, prefix + ".fam"), "w") as f:
        for i in order:
            f.write("F%d I%d 0 0 %d -9\n" % (i, i, 1 + i % 2))
    with open(os.path.join(HERE, prefix + ".bim"), "w") as f:
        for j, nm in enumerate(names):
            f.write("1\t%s\t0\t%d\tA\tC\n" % (nm, 1000 * (j + 1)))
    # variant-major BED; the count of the first (.bim column 5) allele:
    # 2 -> 00, 1 -> 10, 0 -> 11, missing -> 01
    enc = {2: 0b00, 1: 0b10, 0: 0b11, -9: 0b01}
    out = bytearray(b"\x6c\x1b\x01")
    for j in range(len(names)):
        for i0 in range(0, N, 4):
            byte = 0
            for k, i in enumerate(order[i0:i0 + 4]):
                byte |= enc[geno[j][i]] << (2 * k)
            out.append(byte)
    with open(os.path.join(HERE, prefix + ".bed"), "wb") as f:
        f.write(bytes(out))
    with open(os.path.join(HERE, prefix + ".txt"), "w") as f:
        f.write("FID IID Y B K YC C1 C2 Q1 Q2 BSEP BCOV S\n")
        for i in order:
            f.write("F%d I%d %.6f %d 3.5 %.6f %.6f %.6f %.4f %.4f %d %d %.6f\n" % (
                i, i, y[i], b[i], c1[i], c1[i], c2[i], q1[i], q2[i], bsep[i], bcov[i], s[i]))


write("deg", list(range(N)))
order = list(range(N))
random.Random(4).shuffle(order)
write("degperm", order)
with open(os.path.join(HERE, "deg.set"), "w") as f:
    f.write("GA v0 v1 vhet\nGB v2 v3\n")
