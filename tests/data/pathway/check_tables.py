#!/usr/bin/python3
# Recomputes the QUINTAR tables of a run from the estimates it wrote
# ("quintar.trueA", "quintar.trueZ", "quintar.permA", "quintar.phen%d.permZ")
# with numpy 1.24 / scipy 1.10 after the published definitions, and prints
# the largest difference from the written tables per statistic.
#   SC  = min(1, 2 min((#>= + 1)/(N + 1), (#<= + 1)/(N + 1)))
#   SCZ = normal tail of (a - mean of the permuted values of a's sign) /
#         sd of the sign-centred permuted values (|v| >= 1e-5), gene
#         positions against the pooled permuted gene effects
#   CP  = (#{perm rank >= true rank} + 1)/(N + 1) over |values|, CPZ the
#         upper tail of the rank's z against the permuted ranks
#   P_FISHER: scipy.stats.combine_pvalues(SC over phenotypes, 'fisher')
#   P_TPERMCOV: (#{a_i' C^-1 a_i > a' C^-1 a} + 1)/(N + 1), C the covariance
#         of the permuted coefficients of the pathway over the phenotypes
# Usage: check_tables.py PREFIX PHENO1,PHENO2,...   (run of --quintar with
# the phenotypes named, P > 1)
# peer_two/ holds one such run and this script's report on it
# (check_tables.txt; the tables and estimates are written to six
# significant digits, which bounds the agreement), made in peer_two/ by
#   korvan --bed ../pw.bed --sampvar ../traits.txt --set ../genes.txt \
#     --geneset ../sets.txt --seed 3 --thread 2 --pname Y,LDL --cname AGE \
#     --quintar --prolambda 10 --nperm 99 --out two
#   /usr/bin/python3 ../check_tables.py two Y,LDL > check_tables.txt
import sys
import numpy as np
from scipy import stats
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pathstat import ranks, sign_null, scz, sc, cp, rankz

pre, phen = sys.argv[1], sys.argv[2].split(',')
P = len(phen)

def table(name):
    rows = [l.rstrip('\n').split('\t') for l in open(pre + '.' + name)]
    return rows[0], rows[1:]

def num(x):
    return np.nan if x == 'NA' else float(x)

A = np.loadtxt(pre + '.quintar.trueA', ndmin=1)
Z = np.loadtxt(pre + '.quintar.trueZ', ndmin=2)
permA = np.loadtxt(pre + '.quintar.permA', ndmin=2)
N = permA.shape[0]
K = A.size // P
T = Z.shape[1]
_, pw0 = table('quintar.pathway.%s.res' % phen[0])
Kp = sum(1 for r in pw0 if r[2] != 'NA')
sizes = [int(r[2]) if r[2] != 'NA' else 1 for r in pw0]
comp = [k for k in range(K) for _ in range(sizes[k])]
assert len(comp) == T, (len(comp), T)

worst = {}
def cmp(stat, got, want):
    if np.isnan(want) and np.isnan(got):
        d = 0.0
    elif np.isnan(want) or np.isnan(got):
        d = np.inf
    else:
        d = abs(got - want) / max(1.0, abs(want))
    worst[stat] = max(worst.get(stat, 0.0), d)

SC = np.zeros((P, K))
for p in range(P):
    a = A[p * K:(p + 1) * K]
    pa = permA[:, p * K:(p + 1) * K]
    pg = np.loadtxt(pre + '.quintar.phen%d.permZ' % p, ndmin=2)
    g = Z[p]
    rA = ranks(a[:Kp]); prA = np.array([ranks(r[:Kp]) for r in pa])
    rG = ranks(g); prG = np.array([ranks(r) for r in pg])
    gnull = sign_null(pg.ravel())
    _, pw = table('quintar.pathway.%s.res' % phen[p])
    _, gn = table('quintar.gene.%s.res' % phen[p])
    for k in range(K):
        SC[p, k] = sc(a[k], pa[:, k])
        cmp('SC', num(pw[k][4]), SC[p, k])
        cmp('SCZ', num(pw[k][5]), scz(a[k], sign_null(pa[:, k])))
        if k < Kp:
            cmp('CP', num(pw[k][6]), cp(rA[k], prA[:, k]))
            cmp('CPZ', num(pw[k][7]), rankz(rA[k], prA[:, k]))
    t = 0
    for r in gn:
        cmp('SC_GENE', num(r[4]), sc(g[t], pg[:, t]))
        cmp('SCZ_GENE', num(r[5]), scz(g[t], gnull))
        cmp('CP_GENE', num(r[6]), cp(rG[t], prG[:, t]))
        cmp('CPZ_GENE', num(r[7]), rankz(rG[t], prG[:, t]))
        t += 1
_, mr = table('quintar.multi.res')
for k in range(Kp):
    cmp('P_FISHER', num(mr[k][4]), stats.combine_pvalues(SC[:, k], method='fisher')[1])
    v = np.array([[permA[i, p * K + k] for p in range(P)] for i in range(N)])
    ci = np.linalg.inv(np.cov(v.T, ddof=1))
    a = np.array([A[p * K + k] for p in range(P)])
    tp = a @ ci @ a
    cmp('P_TPERMCOV', num(mr[k][8]), (np.sum(np.einsum('ij,jk,ik->i', v, ci, v) > tp) + 1) / (N + 1))
print('numpy %s scipy %s; %d permutations, %d phenotypes, %d components, %d gene positions'
      % (np.__version__, __import__('scipy').__version__, N, P, K, T))
for s in sorted(worst):
    print('%-12s largest relative difference %.3g' % (s, worst[s]))
