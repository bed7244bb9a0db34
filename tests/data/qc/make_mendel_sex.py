#!/usr/bin/env python3
# Trio fixture on the sex chromosomes and the mitochondrion (sexchr.bed,
# .bim, .fam): father P, mother M, son S and daughter D; one variant per
# case below, genotype codes counting the second allele (None missing).
# The comment of each variant gives the expected verdict per child.
cases = [
    # chr, P, M, S, D          son / daughter
    (23, 0, 2, 2, 1),        # X: consistent / consistent
    (23, 0, 2, 0, 2),        # X: error (son lacks mother's allele) / error
    (23, 2, 1, 0, 1),        # X: consistent / consistent
    (23, 2, 0, 2, 0),        # X: error / error (daughter must carry father's)
    (23, 1, 0, 0, 0),        # X: father's het counts as missing: ok / ok
    (23, 0, 0, 1, 0),        # X: son het not judged / ok
    (24, 0, None, 0, None),  # Y: ok / not counted
    (24, 0, None, 2, 0),     # Y: error / not counted
    (26, 2, 0, 0, 0),        # MT: ok / ok
    (26, 0, 2, 0, 2),        # MT: error / ok
    (25, 0, 0, 1, 0),        # XY (pseudo-autosomal): error / ok
]
with open("sexchr.fam", "w") as o:
    o.write("T P 0 0 1 1\nT M 0 0 2 1\nT S P M 1 2\nT D P M 2 2\n")
with open("sexchr.bim", "w") as o:
    for j, c in enumerate(cases):
        o.write("%d x%d 0 %d A G\n" % (c[0], j, 100 + j))
code = {0: 0, 1: 2, 2: 3, None: 1}
with open("sexchr.bed", "wb") as o:
    o.write(bytes([0x6c, 0x1b, 0x01]))
    for c in cases:
        b = 0
        for i, g in enumerate(c[1:]):
            b |= code[g] << (2 * i)
        o.write(bytes([b]))
