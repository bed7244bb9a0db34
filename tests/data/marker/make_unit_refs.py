#!/usr/bin/python3
"""Reference values of tests/unit/test_marker.cpp (run once; the printed
values are in the test): the Pearson chi-square of the 2 x 3 genotype
table and of the 2 x 2 allele table, and the Cochran-Armitage trend
chi-square, by their textbook forms; upper tails by the closed forms
erfc(sqrt(x/2)) (1 df) and exp(-x/2) (2 df)."""
import math
import numpy as np

def pearson(t):
    e = np.outer(t.sum(1), t.sum(0)) / t.sum()
    return ((t - e) ** 2 / e).sum()

tables = [((128, 2000, 1968), (128, 2048, 1920)), ((50, 30, 20), (30, 40, 30))]
for r, s in tables:
    t = np.array([r, s], dtype=float)
    geno = math.exp(-pearson(t) / 2)
    N = t.sum(); R = t[0].sum(); S = t[1].sum(); col = t.sum(0); x = np.array([0, 1, 2.0])
    m = (col * x).sum() / N
    U = (t[0] * (x - m)).sum()
    T = U * U / ((R / N) * (1 - R / N) * (col * (x - m) ** 2).sum())
    alle = np.array([[2 * r[0] + r[1], r[1] + 2 * r[2]], [2 * s[0] + s[1], s[1] + 2 * s[2]]], dtype=float)
    abt = math.erfc(math.sqrt(pearson(alle) / 2))
    print(r, s, "trend %.12g abt %.12g geno %.12g" % (math.erfc(math.sqrt(T / 2)), abt, geno))
