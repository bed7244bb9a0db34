#!/usr/bin/python3
"""Seeded binary fileset with population structure for bench/run_pca.sh.

Usage: make_structured.py PREFIX N_SAMPLES N_VARIANTS
Eleven populations of unequal size drifted from one ancestral frequency
(Balding-Nichols, F_ST 0.01 to 0.06), all founders, no missing genotype:
the leading components stand out, as in the data a PCA is run on.
"""
import sys
import numpy as np

pre, n, m = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = np.random.default_rng(1)
w = np.arange(1, 12, dtype=float)
sizes = np.floor(n * w / w.sum()).astype(int)
sizes[-1] += n - sizes.sum()
anc = rng.uniform(0.05, 0.95, m)
rows = []
with open(pre + ".fam", "w") as f:
    for k, s in enumerate(sizes):
        F = 0.01 + 0.005 * k
        p = rng.beta(anc * (1 - F) / F, (1 - anc) * (1 - F) / F)
        rows.append(rng.binomial(2, p, size=(s, m)).astype(np.uint8))
        for i in range(s):
            f.write("POP%d\tP%d_%d\t0\t0\t%d\t-9\n" % (k, k, i, 1 + i % 2))
G = np.vstack(rows)
with open(pre + ".bim", "w") as f:
    for j in range(m):
        f.write("1\tv%d\t0\t%d\tA\tG\n" % (j + 1, j + 1))
# variant-major, 4 samples a byte: 00 hom A, 10 het, 11 hom G
code = np.array([0, 2, 3], dtype=np.uint8)[G.T]
pad = (-n) % 4
if pad:
    code = np.hstack([code, np.zeros((m, pad), dtype=np.uint8)])
c = code.reshape(m, -1, 4)
packed = c[:, :, 0] | (c[:, :, 1] << 2) | (c[:, :, 2] << 4) | (c[:, :, 3] << 6)
with open(pre + ".bed", "wb") as f:
    f.write(bytes([0x6C, 0x1B, 0x01]))
    f.write(packed.astype(np.uint8).tobytes())
