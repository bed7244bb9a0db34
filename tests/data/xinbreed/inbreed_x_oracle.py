#!/usr/bin/env python3
"""Inbreeding coefficient over X of every sample of the fileset x (plain
Python), from the definition: over the X variants with a call of the
sample and calls of at least two samples, O = homozygous calls, N = calls,
E = sum of 1 - 2 p (1 - p) n / (n - 1), n the samples with a call and p
the founders' frequency of the variant counting copies as carried: a
female or a sample of unknown sex two per call, a male one per homozygous
call (a heterozygous male call none); F = (O - E) / (N - E).  Writes FID
IID O E N F."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
fam = [l.split() for l in open(os.path.join(HERE, "x.fam"))]
bim = [l.split() for l in open(os.path.join(HERE, "x.bim"))]
N, M = len(fam), len(bim)
raw = open(os.path.join(HERE, "x.bed"), "rb").read()[3:]
nb = (N + 3) // 4
dec = {0b00: 2, 0b10: 1, 0b11: 0, 0b01: None}
sex = [int(f[4]) for f in fam]
founder = [f[2] == "0" and f[3] == "0" for f in fam]
O = [0] * N; E = [0.0] * N; C = [0] * N
for j in range(M):
    if int(bim[j][0]) != 23:
        continue
    g = [dec[(raw[j * nb + i // 4] >> (2 * (i % 4))) & 3] for i in range(N)]
    n = sum(1 for x in g if x is not None)
    if n < 2:
        continue
    cop = tot = 0
    for i in range(N):
        if g[i] is None or not founder[i]:
            continue
        if sex[i] == 1:
            if g[i] != 1:
                cop += g[i] // 2; tot += 1
        else:
            cop += g[i]; tot += 2
    p = cop / tot if tot else 0.0
    t = 1 - 2 * p * (1 - p) * n / (n - 1)
    for i in range(N):
        if g[i] is None:
            continue
        C[i] += 1; O[i] += g[i] != 1; E[i] += t
print("FID\tIID\tO\tE\tN\tF")
for i in range(N):
    F = (O[i] - E[i]) / (C[i] - E[i]) if C[i] != E[i] else float("nan")
    print("%s\t%s\t%d\t%.10g\t%d\t%.10g" % (fam[i][0], fam[i][1], O[i], E[i], C[i], F))
