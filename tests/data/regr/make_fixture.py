#!/usr/bin/env python3
"""Writes the regression fixtures (seeded, numpy of the system interpreter).

fx40, fx500  autosomal PLINK filesets of 40 and 500 samples (30 and 40
             variants), no missing genotype; every sample a founder of its
             own family, sex alternating
fxmiss       fx500's genotypes with about 4% of them missing
<set>.txt    sample-variable file: FID IID Y (continuous) B and B2 (1 control,
             2 case) C1 C2 (covariates), NAP (all missing), G0 (the
             genotype of v0)
fx40's last variant (v29) is monomorphic
<set>.wt     sample-weight file of fx40 and fx500: FID IID v (weight 1/v)
"""
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def write_set(name, n, m, rng, miss=0.0, geno=None, mono=False):
    if geno is None:
        freq = rng.uniform(0.05, 0.5, m)
        geno = rng.binomial(2, freq[None, :], size=(n, m))
        if mono:
            geno[:, -1] = 0
    g = geno.astype(float)
    c1 = rng.normal(0, 1, n)
    c2 = rng.uniform(20, 60, n)
    eff = np.zeros(m)
    eff[:3] = [0.5, -0.3, 0.2]
    y = 1.0 + 0.4 * c1 + 0.02 * c2 + g @ eff + rng.normal(0, 1, n)
    lp = -1.0 + 0.5 * c1 + 0.01 * c2 + g @ (eff * 1.5)
    b = (rng.uniform(0, 1, n) < 1 / (1 + np.exp(-lp))).astype(int) + 1
    b2 = (rng.uniform(0, 1, n) < 1 / (1 + np.exp(-0.3 * c1 - 0.4 * g[:, 1]))).astype(int) + 1
    code = geno.copy()
    if miss:
        code = np.where(rng.uniform(0, 1, (n, m)) < miss, -9, code)
    with open(os.path.join(HERE, name + ".fam"), "w") as f:
        for i in range(n):
            f.write("F%d I%d 0 0 %d -9\n" % (i, i, 1 + i % 2))
    with open(os.path.join(HERE, name + ".bim"), "w") as f:
        for j in range(m):
            f.write("%d\tv%d\t0\t%d\tA\tC\n" % (1 + j // 20, j, 1000 * (j + 1)))
    # variant-major BED; the count of the first (.bim column 5) allele:
    # 2 -> 00, 1 -> 10, 0 -> 11, missing -> 01
    enc = {2: 0b00, 1: 0b10, 0: 0b11, -9: 0b01}
    out = bytearray(b"\x6c\x1b\x01")
    for j in range(m):
        for i0 in range(0, n, 4):
            byte = 0
            for k, i in enumerate(range(i0, min(i0 + 4, n))):
                byte |= enc[int(code[i, j])] << (2 * k)
            out.append(byte)
    with open(os.path.join(HERE, name + ".bed"), "wb") as f:
        f.write(bytes(out))
    with open(os.path.join(HERE, name + ".txt"), "w") as f:
        f.write("FID IID Y B C1 C2 B2 NAP G0\n")
        for i in range(n):
            f.write("F%d I%d %.6f %d %.6f %.6f %d -9 %d\n" % (i, i, y[i], b[i], c1[i], c2[i], b2[i],
                    geno[i, 0]))
    with open(os.path.join(HERE, name + ".wt"), "w") as f:
        v = rng.uniform(0.5, 2.0, n)
        for i in range(n):
            f.write("F%d I%d %.6f\n" % (i, i, v[i]))
    return geno


rng = np.random.default_rng(20261215)
write_set("fx40", 40, 30, rng, mono=True)
g500 = write_set("fx500", 500, 40, rng)
write_set("fxmiss", 500, 40, rng, miss=0.04, geno=g500)
