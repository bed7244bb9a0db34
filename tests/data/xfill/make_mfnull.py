#!/usr/bin/python3
"""Writes the fixture of the multi-phenotype QLS test's null on X and Y
(seeded, numpy of the system interpreter) and its reference.

mfnull    PLINK fileset of 100 samples, one in four male, each a founder of
          its own family, with a case-control status in the .fam that
          depends on sex and on no variant: half the males are cases, every
          female a control; 300 X variants (x0..: females diploid, males
          0/2) and 300 Y variants (y0..: males 0/2, no female call), no
          missing call
numpy_mfnull.tsv
          VARIANT STAT: the statistic u^2 / Var(u) of --mfqls
          --prevalence 0.3 without a relatedness matrix, by its definition:
          the status coded 1 for a case and -K / (1 - K) for a control,
          centred (M), u = M'g (on Y a female's g the males' mean, so u =
          sum over the males of (M_a - their mean of M) g_a), Var(u) =
          sigma^2 sum over the carriers of s_a^2 (M_a - their mean of M)^2
          with s_a = sqrt(2) for a male (0/2 calls), 1 for a female on X;
          sigma^2 = sum over the carriers of ((g_a - mean) / s_a)^2 / (m - 1);
          FQLS: the statistic of --fqls --heri 0.3 (and --mqls) there, u /
          sqrt(b (1 - b / 2) sum over the carriers of s_a^2 (r_a - their
          mean of r)^2), r the status (0/1) centred, u = r'g, b the mean of g
"""
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(911)
n, q = 100, 300
male = np.arange(n) % 4 == 0
case = male & (np.arange(n) % 8 == 0)

cols, chrs, names = [], [], []
for j in range(q):
    p = rng.uniform(0.1, 0.5)
    cols.append(np.where(male, 2 * rng.binomial(1, p, n), rng.binomial(2, p, n)))
    chrs.append(23); names.append("x%d" % j)
for j in range(q):
    p = rng.uniform(0.1, 0.5)
    cols.append(np.where(male, 2 * rng.binomial(1, p, n), -9))
    chrs.append(24); names.append("y%d" % j)

with open(os.path.join(HERE, "mfnull.fam"), "w") as f:
    for i in range(n):
        f.write("F%d I%d 0 0 %d %d\n" % (i, i, 1 if male[i] else 2, 2 if case[i] else 1))
with open(os.path.join(HERE, "mfnull.bim"), "w") as f:
    for j, (c, v) in enumerate(zip(chrs, names)):
        f.write("%d\t%s\t0\t%d\tA\tC\n" % (c, v, 1000 * (j + 1)))
enc = {2: 0b00, 1: 0b10, 0: 0b11, -9: 0b01}
out = bytearray(b"\x6c\x1b\x01")
for g in cols:
    for i0 in range(0, n, 4):
        byte = 0
        for k in range(4):
            if i0 + k < n:
                byte |= enc[int(g[i0 + k])] << (2 * k)
        out.append(byte)
with open(os.path.join(HERE, "mfnull.bed"), "wb") as f:
    f.write(bytes(out))

K = 0.3
y = np.where(case, 1.0, -K / (1 - K))
M = y - y.mean()
with open(os.path.join(HERE, "numpy_mfnull.tsv"), "w") as f:
    f.write("VARIANT\tSTAT\tFQLS\n")
    r = case - case.mean()
    for g, c, v in zip(cols, chrs, names):
        s = np.where(male, np.sqrt(2.0), 1.0 if c == 23 else 0.0)
        car = s > 0
        g = g.astype(float)
        if c == 24:
            g = np.where(car, g, g[car].mean())
        d = (g[car] - g[car].mean()) / s[car]
        sig2 = (d * d).sum() / (car.sum() - 1)
        u = (M * g).sum()
        Mc = M[car] - M[car].mean()
        rc = r[car] - r[car].mean()
        b = g.mean()
        z = (r * g).sum() / np.sqrt(b * (1 - b / 2) * (s[car] ** 2 * rc * rc).sum())
        f.write("%s\t%.10g\t%.10g\n" % (v, u * u / (sig2 * (s[car] ** 2 * Mc * Mc).sum()), z))
