#!/usr/bin/env python3
# Exact Hardy-Weinberg p-values by full enumeration in rational arithmetic:
# for N genotypes with m copies of the rarer allele, every heterozygote
# count h of the parity of m has probability
#   N! / (r! h! c!) * 2^h * m! (2N-m)! / (2N)!
# and the p-value sums the probabilities not above that of the observed h.
# Output: het hom1 hom2 p (one table per line).
from fractions import Fraction
from math import factorial as f

def prob(h, r, c):
    n = h + r + c
    m = 2 * r + h
    return Fraction(f(n) * 2**h * f(m) * f(2 * n - m), f(r) * f(h) * f(c) * f(2 * n))

def hwe(het, h1, h2):
    r, c = min(h1, h2), max(h1, h2)
    n = het + r + c
    if n == 0:
        return Fraction(1)
    m = 2 * r + het
    obs = prob(het, r, c)
    tot = Fraction(0)
    for h in range(m % 2, m + 1, 2):
        rr = (m - h) // 2
        cc = n - h - rr
        if cc < 0:
            continue
        p = prob(h, rr, cc)
        if p <= obs:
            tot += p
    return min(tot, Fraction(1))

cases = [(0, 50, 50), (50, 25, 25), (0, 0, 0), (0, 10, 0), (1, 0, 0), (3, 1, 6), (10, 2, 88),
         (57, 14, 29), (2, 30, 0), (100, 0, 0), (0, 1, 1), (20, 20, 60), (7, 3, 90), (45, 5, 50)]
for c in cases:
    print(c[0], c[1], c[2], "%.17g" % float(hwe(*c)))
