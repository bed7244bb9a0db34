#!/usr/bin/python3
"""Fixture of the principal-component tests without structure (seeded; run
once, output committed): null.* holds 600 unrelated samples x 3000
autosomal variants drawn from one population (allele frequencies uniform
on [0.05, 0.5], Hardy-Weinberg proportions), so the leading eigenvalues of
the relatedness lie close together and no component stands out.
"""
import numpy as np

rng = np.random.default_rng(20261216)
n, m = 600, 3000
p = rng.uniform(0.05, 0.5, m)
G = rng.binomial(2, p, size=(n, m))
with open("null.fam", "w") as f:
    for i in range(n):
        f.write("F%d\tI%d\t0\t0\t%d\t-9\n" % (i + 1, i + 1, 1 + i % 2))
with open("null.bim", "w") as f:
    for j in range(m):
        f.write("%d\tv%d\t0\t%d\tA\tG\n" % (1 + j * 3 // m, j + 1, 1000 * (j + 1)))
# variant-major, four samples a byte: 00 hom A, 10 het, 11 hom G
code = np.array([0b00, 0b10, 0b11], dtype=np.uint8)
with open("null.bed", "wb") as f:
    f.write(bytes([0x6c, 0x1b, 0x01]))
    nb = (n + 3) // 4
    for j in range(m):
        c = np.zeros(nb * 4, dtype=np.uint8)
        c[:n] = code[G[:, j]]
        c = c.reshape(nb, 4)
        f.write((c[:, 0] | (c[:, 1] << 2) | (c[:, 2] << 4) | (c[:, 3] << 6)).astype(np.uint8).tobytes())
