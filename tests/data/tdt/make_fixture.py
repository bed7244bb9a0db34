#!/usr/bin/python3
"""Family fixtures of the transmission and sibship tests, seeded:

fx.bed/.bim/.fam  60 nuclear families (40 trios, 20 with 2 to 4 children),
                  300 autosomal variants; parents' genotypes drawn under
                  Hardy-Weinberg, children's by Mendelian transmission; about
                  2% of the cells missing and about 1% of the children's
                  cells replaced by a random code (Mendelian errors).
                  Children are affected (2) but for 12 unaffected (1) and 4
                  of unknown status (-9); parents' status is random.
fx.traits         phenotypes of every sample (FID IID D1 D2 Q): D1 the .fam
                  status, D2 a random one (1/2, some -9), Q a continuous one.
sib.ped/.map      four sibships hand-counted for the SDT (see the e2e test):
                  variant s1:
                    S1: affected carrier, unaffected non-carrier     -> D+
                    S2: affected non-carrier, unaffected carrier     -> D-
                    S3: two affected carriers, no unaffected child   -> none
                    S4: affected carrier, unaffected non-carrier, and a
                        non-carrier of unknown status (left out)     -> D+
                  D+ = 2, D- = 1: STAT = 1/3.  Were the unknown child of S4
                  counted as unaffected, S4 would still add D+ (1 > 0).
                  variant s2:
                    S1: affected carrier, unaffected carrier          -> none
                    S2: affected carrier, unaffected non-carrier      -> D+
                    S3: no unaffected child                           -> none
                    S4: affected non-carrier, unaffected non-carrier
                        (0 = 0), a carrier of unknown status          -> none
                  D+ = 1, D- = 0: STAT = 1; were the unknown child
                  counted as unaffected, S4 would add D- (0 < 1/2) and
                  STAT would be 0.
                  variant s3: every genotype C C: no carrier, no
                  transmission (NA in both tests).
                  The counted allele is T (founder frequency 1/4 at s1, s2).
Run: /usr/bin/python3 make_fixture.py (writes the files beside it).
"""
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(2026)
M = 300

samples = []   # (fid, iid, pat, mat, sex, status)
for f in range(60):
    fid = "F%03d" % (f + 1)
    samples.append((fid, "P", "0", "0", 1, int(rng.integers(1, 3))))
    samples.append((fid, "M", "0", "0", 2, int(rng.integers(1, 3))))
    nch = 1 if f < 40 else int(rng.integers(2, 5))
    for c in range(nch):
        samples.append((fid, "C%d" % (c + 1), "P", "M", int(rng.integers(1, 3)), 2))
kids = [i for i, s in enumerate(samples) if s[2] != "0"]
unaff = rng.choice(kids, 16, replace=False)
samples = [list(s) for s in samples]
for k, i in enumerate(unaff):
    samples[i][5] = 1 if k < 12 else -9
n = len(samples)
idx = {(s[0], s[1]): i for i, s in enumerate(samples)}

# genotype = copies of the first .bim allele; -1 missing
G = np.zeros((n, M), dtype=int)
for j in range(M):
    p = rng.uniform(0.05, 0.5)
    hap = {}
    for i, s in enumerate(samples):
        if s[2] == "0":
            hap[i] = (int(rng.random() < p), int(rng.random() < p))
    for i, s in enumerate(samples):
        if s[2] != "0":
            a = hap[idx[(s[0], s[2])]][int(rng.integers(0, 2))]
            b = hap[idx[(s[0], s[3])]][int(rng.integers(0, 2))]
            hap[i] = (a, b)
    for i in range(n):
        G[i, j] = hap[i][0] + hap[i][1]
G[rng.random((n, M)) < 0.02] = -1
for i in kids:
    err = rng.random(M) < 0.01
    G[i, err] = rng.integers(0, 3, err.sum())

with open(os.path.join(HERE, "fx.fam"), "w") as f:
    for s in samples:
        f.write("%s %s %s %s %d %d\n" % tuple(s))
with open(os.path.join(HERE, "fx.bim"), "w") as f:
    for j in range(M):
        f.write("%d\tv%d\t0\t%d\tA\tG\n" % (1 + j // 100, j + 1, 1000 * (j + 1)))
# BED: variant-major, two bits per sample: 00 two first alleles, 10 het,
# 11 two second alleles, 01 missing
code = {2: 0, 1: 2, 0: 3, -1: 1}
nb = (n + 3) // 4
with open(os.path.join(HERE, "fx.bed"), "wb") as f:
    f.write(bytes([0x6C, 0x1B, 1]))
    for j in range(M):
        blk = bytearray(nb)
        for i in range(n):
            blk[i // 4] |= code[G[i, j]] << (2 * (i % 4))
        f.write(bytes(blk))
with open(os.path.join(HERE, "fx.traits"), "w") as f:
    f.write("FID IID D1 D2 Q\n")
    rq = np.random.default_rng(7)
    for s in samples:
        d2 = int(rng.choice([1, 2, 2, -9]))
        f.write("%s %s %d %d %.3f\n" % (s[0], s[1], s[5], d2, rq.normal()))

# sibships: (fid, iid, pat, mat, sex, status, s1, s2) with genotypes as
# allele pairs; carriers carry at least one T
sib = [
    ("S1", "P", "0", "0", 1, 1, "C C", "C T"), ("S1", "M", "0", "0", 2, 1, "C T", "C T"),
    ("S1", "A", "P", "M", 1, 2, "C T", "C T"), ("S1", "U", "P", "M", 2, 1, "C C", "C T"),
    ("S2", "P", "0", "0", 1, 1, "C C", "C T"), ("S2", "M", "0", "0", 2, 1, "C T", "C C"),
    ("S2", "A", "P", "M", 1, 2, "C C", "C T"), ("S2", "U", "P", "M", 2, 1, "C T", "C C"),
    ("S3", "P", "0", "0", 1, 1, "C T", "C C"), ("S3", "M", "0", "0", 2, 1, "C C", "C C"),
    ("S3", "A", "P", "M", 1, 2, "C T", "C C"), ("S3", "B", "P", "M", 2, 2, "C T", "C C"),
    ("S4", "P", "0", "0", 1, 1, "C T", "C T"), ("S4", "M", "0", "0", 2, 1, "C C", "C C"),
    ("S4", "A", "P", "M", 1, 2, "C T", "C C"), ("S4", "U", "P", "M", 2, 1, "C C", "C C"),
    ("S4", "X", "P", "M", 2, -9, "C C", "C T"),
]
with open(os.path.join(HERE, "sib.ped"), "w") as f:
    for s in sib:
        f.write("%s %s %s %s %d %d %s %s C C\n" % s)
with open(os.path.join(HERE, "sib.map"), "w") as f:
    f.write("1 s1 0 100\n1 s2 0 200\n1 s3 0 300\n")
