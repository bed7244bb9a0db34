#!/usr/bin/python3
"""Seeded trio fileset of the TDT/SDT benchmark: N trios (father, mother,
affected child), M autosomal variants; founders under Hardy-Weinberg with
frequencies uniform in [0.05, 0.5], children by Mendelian transmission,
1% of the cells missing.  Usage: make_trios.py PREFIX N_TRIOS M_VARIANTS
"""
import sys
import numpy as np

pre, nt, M = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
n = 3 * nt
rng = np.random.default_rng(5)
with open(pre + ".fam", "w") as f:
    for t in range(nt):
        f.write("T%d P 0 0 1 %d\nT%d M 0 0 2 %d\nT%d C P M %d 2\n"
                % (t, 1 + t % 2, t, 1 + (t // 2) % 2, t, 1 + t % 2))
with open(pre + ".bim", "w") as f:
    for j in range(M):
        f.write("%d\tb%d\t0\t%d\tA\tG\n" % (1 + j * 22 // M, j + 1, j + 1))
nb = (n + 3) // 4
code = np.array([3, 2, 0, 1], dtype=np.uint8)   # copies of A1 -> BED bits; 3 = missing
with open(pre + ".bed", "wb") as f:
    f.write(bytes([0x6C, 0x1B, 1]))
    for j0 in range(0, M, 5000):
        m = min(5000, M - j0)
        p = rng.uniform(0.05, 0.5, m)
        h = (rng.random((4, nt, m)) < p).astype(np.uint8)      # two parents x two haplotypes
        pat, mat = h[0] + h[1], h[2] + h[3]
        pick = rng.integers(0, 2, (2, nt, m))
        child = np.where(pick[0] == 0, h[0], h[1]) + np.where(pick[1] == 0, h[2], h[3])
        G = np.empty((n + (-n) % 4, m), dtype=np.uint8)
        G[0:n:3], G[1:n:3], G[2:n:3] = pat, mat, child
        G[n:] = 0
        G[:n][rng.random((n, m)) < 0.01] = 3
        B = code[G]                                            # (n4, m)
        B = B.reshape(-1, 4, m)
        packed = (B[:, 0] | (B[:, 1] << 2) | (B[:, 2] << 4) | (B[:, 3] << 6)).astype(np.uint8)
        f.write(np.ascontiguousarray(packed.T).tobytes())
