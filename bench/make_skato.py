#!/usr/bin/python3
"""Seeded data of bench/run_skato.sh: N samples with a dense relatedness
matrix (a GRM of 1,000 common variants of the same samples), G genes of 20
rare variants (frequency 0.001-0.05) as a PLINK binary fileset, a
continuous trait with a covariate, the gene list.
Usage: make_skato.py OUTDIR N G"""
import sys
import numpy as np

out, N, NG = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = np.random.default_rng(7)
NVG = 20
NV = NG * NVG
f = rng.uniform(0.001, 0.05, NV)
G = rng.binomial(2, f, size=(N, NV)).astype(np.int8)
for v in range(NV):
    if G[:, v].sum() == 0:
        G[rng.integers(N), v] = 1
C = rng.binomial(2, 0.3, size=(N, 1000)).astype(float)
C = (C - C.mean(0)) / C.std(0)
# half a GRM of 1,000 variants, half the identity: full rank, as a GRM of
# more variants than samples would be
K = 0.5 * (C @ C.T / 1000) + 0.5 * np.eye(N)
np.savetxt(out + "/grm.txt", K, fmt="%.6g")
age = rng.normal(size=N)
y = 0.3 * age + rng.multivariate_normal(np.zeros(N), 0.5 * K + 0.5 * np.eye(N), method="cholesky")
code = np.array([0b00, 0b10, 0b11], dtype=np.uint8)
with open(out + "/b.bed", "wb") as h:
    h.write(bytes([0x6c, 0x1b, 0x01]))
    per = (N + 3) // 4
    pad = np.zeros(per * 4, dtype=np.uint8)
    for v in range(NV):
        pad[:N] = code[G[:, v]]
        q = pad.reshape(per, 4)
        h.write((q[:, 0] | (q[:, 1] << 2) | (q[:, 2] << 4) | (q[:, 3] << 6)).astype(np.uint8).tobytes())
with open(out + "/b.bim", "w") as h:
    for v in range(NV):
        h.write("1\tv%d\t0\t%d\tA\tG\n" % (v, 1000 + 10 * v))
with open(out + "/b.fam", "w") as h:
    for i in range(N):
        h.write("S%d S%d 0 0 1 -9\n" % (i, i))
with open(out + "/t.txt", "w") as h:
    h.write("FID IID Y AGE\n")
    for i in range(N):
        h.write("S%d S%d %.6f %.6f\n" % (i, i, y[i], age[i]))
with open(out + "/genes.txt", "w") as h:
    for g in range(NG):
        h.write("G%04d %s\n" % (g, " ".join("v%d" % (g * NVG + k) for k in range(NVG))))
