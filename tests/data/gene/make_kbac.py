#!/usr/bin/python3
"""KBAC (Liu and Leal 2010) where its statistic ties: 60 unrelated samples
(24 cases), two genes of six variants:
  TIE   every sample carries a pattern of its own: every labelling gives
        the same statistic, p = 1
  SING  20 samples carry a pattern of their own, 40 none: the statistic
        grows with the number A of carriers among the cases, so
        P(K >= K_obs) = P(A >= a_obs) under the hypergeometric law of A
        (one model; two models: the larger of the two over A)
Files: kbac.bed/.bim/.fam, kbac_genes.txt; ref_kbac.tsv (GENE, KBAC1,
KBAC2): the exact P(K >= K_obs) over all labellings, ties included, by
the hypergeometric law (scipy), the statistic of each A from the paper's
definition with exact fractions.
Run once: /usr/bin/python3 make_kbac.py (in this folder).
"""
from fractions import Fraction
import itertools
import numpy as np
from scipy import stats

rng = np.random.default_rng(20261219)
n, nCase = 60, 24
nCtrl = n - nCase
case = np.zeros(n, dtype=bool)
case[rng.choice(n, nCase, replace=False)] = True
# patterns of one copy at some of six variants: no variant's second
# allele gets a frequency above 0.5 (which would swap its alleles)
pats = [p for p in itertools.product(range(2), repeat=6) if any(p)]
order = rng.permutation(len(pats))
tie = np.array([pats[k] for k in order[:n]])
sing = np.zeros((n, 6), dtype=int)
car = rng.choice(n, 20, replace=False)
for j, i in enumerate(car):
    sing[i] = pats[order[j]]
G = np.hstack([tie, sing])

code = {0: 0b00, 1: 0b10, 2: 0b11}
with open('kbac.bed', 'wb') as h:
    h.write(bytes([0x6c, 0x1b, 0x01]))
    for v in range(G.shape[1]):
        by = bytearray((n + 3) // 4)
        for i in range(n):
            by[i // 4] |= code[int(G[i, v])] << (2 * (i % 4))
        h.write(bytes(by))
with open('kbac.bim', 'w') as h:
    for v in range(G.shape[1]):
        h.write('1\tk%d\t0\t%d\tA\tG\n' % (v, 100 + v))
with open('kbac.fam', 'w') as h:
    for i in range(n):
        h.write('K%02d K%02d 0 0 %d %d\n' % (i, i, 1 + i % 2, 2 if case[i] else 1))
with open('kbac_genes.txt', 'w') as h:
    h.write('TIE k0 k1 k2 k3 k4 k5\nSING k6 k7 k8 k9 k10 k11\n')


def hyper_cdf(x, nu, draws):
    """P(X <= x), X the number of marked among nu samples when draws of
    the n are marked: exact fraction"""
    from math import comb
    return Fraction(sum(comb(nu, k) * comb(n - nu, draws - k) for k in range(0, x + 1)), comb(n, draws))


def singleton_stats(a, C):
    """K0 and K1 with C singleton carriers, a of them cases"""
    w0 = [hyper_cdf(x, 1, nCase) for x in (0, 1)]
    w1 = [hyper_cdf(x, 1, nCtrl) for x in (0, 1)]
    k0 = a * Fraction(1, nCase) * w0[1] - (C - a) * Fraction(1, nCtrl) * w0[0]
    k1 = (C - a) * Fraction(1, nCtrl) * w1[1] - a * Fraction(1, nCase) * w1[0]
    return k0, k1


rows = [('TIE', 1.0, 1.0)]
C = 20
a_obs = int(case[car].sum())
law = stats.hypergeom(n, C, nCase)
res = []
for two in (False, True):
    ko = singleton_stats(a_obs, C)
    obs = max(ko) if two else ko[0]
    p = 0.0
    for a in range(max(0, C - nCtrl), min(C, nCase) + 1):
        k = singleton_stats(a, C)
        if (max(k) if two else k[0]) >= obs:
            p += law.pmf(a)
    res.append(p)
rows.append(('SING', res[0], res[1]))
with open('ref_kbac.tsv', 'w') as h:
    h.write('GENE\tKBAC1\tKBAC2\n')
    for g, a, b in rows:
        h.write('%s\t%.10g\t%.10g\n' % (g, a, b))
print('SING: %d of the 20 carriers are cases; P(A >= a_obs) %.6g, two models %.6g, P(A = a_obs) %.4g'
      % (a_obs, res[0], res[1], law.pmf(a_obs)))
