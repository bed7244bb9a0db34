#!/usr/bin/env python3
"""Writes the raw fileset of the X inbreeding fixture (seeded, plain
Python), xraw.bed/.bim/.fam in the folder given: 400 samples, 198 males
and 198 females alternating and 4 of unknown sex (the last four), the
samples 380-389 children of the first ten pairs (non-founders); 100
variants on chromosome 1 and 500 on X (23), frequencies 0.05-0.5; 1%
missing calls.  Every sample's calls are drawn diploid, a male's X too, as
in an autosome recoded as X: make_xinbreed.sh sets the males'
heterozygous X calls missing, so that his calls left are homozygous and
lean to the more frequent allele (p^2 against q^2): counted as two copies
each, as the calls are coded, they move the frequency of X."""
import os
import random
import sys

out = sys.argv[1]
rng = random.Random(23)
N = 400
sex = [1 if i % 2 else 2 for i in range(N)]
for i in range(N - 4, N):
    sex[i] = 0
geno = []
for j in range(600):
    f = rng.uniform(0.05, 0.5)
    g = []
    for i in range(N):
        if rng.random() < 0.01:
            g.append(-9)
        else:
            g.append((rng.random() < f) + (rng.random() < f))
    geno.append(g)
# child 380 + k of father 2k + 1 (a male) and mother 2k (a female), one
# family with them
fid = ["F%d" % i for i in range(N)]
par = [("0", "0")] * N
for k in range(10):
    c = 380 + k
    fid[2 * k + 1] = fid[c] = fid[2 * k]
    par[c] = ("S%d" % (2 * k + 1), "S%d" % (2 * k))
with open(os.path.join(out, "xraw.fam"), "w") as h:
    for i in range(N):
        h.write("%s S%d %s %s %d -9\n" % (fid[i], i, par[i][0], par[i][1], sex[i]))
with open(os.path.join(out, "xraw.bim"), "w") as h:
    for j in range(600):
        h.write("%d\tv%d\t0\t%d\tA\tC\n" % (23 if j >= 100 else 1, j, 1000 * (j + 1)))
enc = {2: 0b00, 1: 0b10, 0: 0b11, -9: 0b01}
b = bytearray(b"\x6c\x1b\x01")
for g in geno:
    for i0 in range(0, N, 4):
        v = 0
        for k, i in enumerate(range(i0, min(i0 + 4, N))):
            v |= enc[g[i]] << (2 * k)
        b.append(v)
with open(os.path.join(out, "xraw.bed"), "wb") as h:
    h.write(bytes(b))
