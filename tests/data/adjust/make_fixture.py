#!/usr/bin/env python3
"""Writes the fixtures of the multiple-testing, covariate-scaling and
separation tests (seeded, plain Python: no third-party module).

adj       PLINK fileset of 40 founders (sex alternating) in two strata,
          300 variants on chromosomes 1-3, no missing call; v0-v2 carry
          effects
adj.txt   sample-variable file: Y (continuous), B (1 control, 2 case), AGE
          (20-70), AGES = 1 + 1e-7 z and AGEB = 1e9 z + 3e10 (z = AGE
          standardised: exact affine copies of AGE, written with 17
          digits), CONST (7.25 for everyone), YI (Y plus 1.5 in the
          stratum of odd samples, whose allele frequencies differ: an
          inflated test, genomic-control lambda above 1)
sep       PLINK fileset of 60 founders, 8 variants: v0-v4 ordinary, vcase
          carried (1-2 copies) by 12 cases and no control, vctrl carried by
          10 controls and no case (both quasi-complete separation), vall
          carried by every case and no control (complete separation)
sep.txt   BS (30 controls then 30 cases, 1/2), AGE
"""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def write_bed(name, geno, n, chrom):
    """geno: one list of n counts (0/1/2 of the .bim column-5 allele) per
    variant; variant-major BED"""
    with open(os.path.join(HERE, name + ".fam"), "w") as f:
        for i in range(n):
            f.write("F%d I%d 0 0 %d -9\n" % (i, i, 1 + i % 2))
    with open(os.path.join(HERE, name + ".bim"), "w") as f:
        for j, (nm, _) in enumerate(geno):
            f.write("%d\t%s\t0\t%d\tA\tC\n" % (chrom(j), nm, 1000 * (j + 1)))
    enc = {2: 0b00, 1: 0b10, 0: 0b11}
    out = bytearray(b"\x6c\x1b\x01")
    for _, g in geno:
        for i0 in range(0, n, 4):
            byte = 0
            for k, i in enumerate(range(i0, min(i0 + 4, n))):
                byte |= enc[g[i]] << (2 * k)
            out.append(byte)
    with open(os.path.join(HERE, name + ".bed"), "wb") as f:
        f.write(bytes(out))


rng = random.Random(65)

# adj
N, M = 40, 300
geno = []
for j in range(M):
    # two strata of 20 (odd and even samples) with frequencies f -+ d
    f, d = rng.uniform(0.2, 0.5), rng.uniform(-0.15, 0.15)
    fi = [f - d if i % 2 else f + d for i in range(N)]
    geno.append(("v%d" % j, [(rng.random() < fi[i]) + (rng.random() < fi[i]) for i in range(N)]))
age = [round(rng.uniform(20, 70), 3) for _ in range(N)]
mu = sum(age) / N
sd = math.sqrt(sum((a - mu) ** 2 for a in age) / (N - 1))
z = [(a - mu) / sd for a in age]
y, b = [], []
for i in range(N):
    g = [geno[j][1][i] for j in range(3)]
    y.append(0.5 + 0.03 * age[i] + 0.9 * g[0] - 0.6 * g[1] + 0.4 * g[2] + rng.gauss(0, 1))
    lp = -0.3 + 0.02 * (age[i] - 45) + 0.9 * g[0] - 0.7 * g[1]
    b.append(1 + (rng.random() < 1 / (1 + math.exp(-lp))))
yi = [y[i] + (1.5 if i % 2 else 0.0) for i in range(N)]
write_bed("adj", geno, N, lambda j: 1 + j // 100)
with open(os.path.join(HERE, "adj.txt"), "w") as f:
    f.write("FID IID Y B AGE AGES AGEB CONST YI\n")
    for i in range(N):
        f.write("F%d I%d %.6f %d %.3f %.17g %.17g 7.25 %.6f\n" % (i, i, y[i], b[i], age[i],
                1 + 1e-7 * z[i], 1e9 * z[i] + 3e10, yi[i]))

# sep
N = 60
bs = [1] * 30 + [2] * 30
geno = []
for j in range(5):
    f = rng.uniform(0.15, 0.45)
    geno.append(("v%d" % j, [(rng.random() < f) + (rng.random() < f) for _ in range(N)]))
case = [i for i in range(N) if bs[i] == 2]
ctrl = [i for i in range(N) if bs[i] == 1]
g = [0] * N
for k, i in enumerate(rng.sample(case, 12)):
    g[i] = 1 + (k % 3 == 0)
geno.append(("vcase", g))
g = [0] * N
for i in rng.sample(ctrl, 10):
    g[i] = 1
geno.append(("vctrl", g))
geno.append(("vall", [1 if bs[i] == 2 else 0 for i in range(N)]))
write_bed("sep", geno, N, lambda j: 1)
sage = [round(rng.uniform(20, 70), 3) for _ in range(N)]
with open(os.path.join(HERE, "sep.txt"), "w") as f:
    f.write("FID IID BS AGE\n")
    for i in range(N):
        f.write("F%d I%d %d %.3f\n" % (i, i, bs[i], sage[i]))
