#!/usr/bin/python3
# Two null studies for the score-level meta-analysis: unrelated samples
# (study 1: 300, study 2: 400), 400 variants on chromosome 1 in 40 genes of
# ten consecutive variants (--setconsec 10), second-allele frequencies
# 0.01-0.25, ~0.5% missing genotypes, and a continuous trait Q drawn
# independently of the genotypes with mean 5 and sd 3 (a variance far from
# 1, so that a score covariance on the wrong scale shows).  B is a binary
# trait (1 control, 2 case) that is equally null.
#   null1.bed/.bim/.fam, null1.txt    study 1 (FID IID Q B)
#   null2.bed/.bim/.fam, null2.txt    study 2
# Run once: /usr/bin/python3 make_null.py (in this folder).
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261217)
NV = 400
freq = rng.uniform(0.01, 0.25, NV)


def write_bed(prefix, G):
    n, m = G.shape
    code = {0: 0, 1: 2, 2: 3, -1: 1}
    per = (n + 3) // 4
    out = bytearray(b'\x6c\x1b\x01')
    for v in range(m):
        by = bytearray(per)
        for i in range(n):
            by[i // 4] |= code[int(G[i, v])] << (2 * (i % 4))
        out += by
    with open(prefix + '.bed', 'wb') as f:
        f.write(bytes(out))


for s, n in ((1, 300), (2, 400)):
    G = (rng.random((n, NV)) < freq).astype(int) + (rng.random((n, NV)) < freq).astype(int)
    G[rng.random((n, NV)) < 0.005] = -1
    prefix = os.path.join(HERE, 'null%d' % s)
    write_bed(prefix, G)
    with open(prefix + '.bim', 'w') as f:
        for v in range(NV):
            # the first allele is the second-allele count's "other" allele
            f.write('1\tr%03d\t0\t%d\tA\tG\n' % (v, 1000 * (v + 1)))
    ids = ['S%d_%03d' % (s, i) for i in range(n)]
    with open(prefix + '.fam', 'w') as f:
        for i in range(n):
            f.write('%s %s 0 0 %d -9\n' % (ids[i], ids[i], 1 + i % 2))
    q = 5 + 3 * rng.standard_normal(n)
    b = 1 + (rng.random(n) < 0.4).astype(int)
    with open(os.path.join(HERE, 'null%d.txt' % s), 'w') as f:
        f.write('FID IID Q B\n')
        for i in range(n):
            f.write('%s %s %.6f %d\n' % (ids[i], ids[i], q[i], b[i]))
