#!/usr/bin/python3
# Fixture of the pathway run and its independent expectations (numpy 1.24,
# scipy 1.10; run with the system interpreter /usr/bin/python3):
#
#   pw.bed/.bim/.fam   300 unrelated samples, 33 variants on chromosome 1,
#                      a few missing genotypes
#   traits.txt         Y (continuous, causal pathway P1), LDL (continuous,
#                      noise), YS (Y shuffled), AGE (covariate), CONST (a
#                      covariate constant over the samples); samples S5 and
#                      S17 have a missing Y, S9 a missing AGE
#   genes.txt          ten genes G1..G10 of three variants each, GM of three
#                      monomorphic variants
#   sets.txt           P1 (G1 G2 G3, causal), P2 (G3 G4 G5), P3 (G6 G7),
#                      P4 (G8 GM: left with one gene, dropped), P5 (G9),
#                      P6 (G9 G10)
#   collapsed_expect.txt  the gene scores of the kept samples (missing Y,
#                      AGE or LDL excluded): sum of allele count times the
#                      beta(1,25) density of the founder minor-allele
#                      frequency (scipy.stats.beta), missing genotypes
#                      skipped, genes whose score is constant left out;
#   collapsed_noweight_expect.txt  the same with weight 1 (--noweight)
#   gxg_rs1_expect.txt  mean of rs1 over the samples with Y, then the lines
#                      of "gsca.mat" whose rs1 is missing
#   stat_case.txt, stat_expect.txt  a synthetic QUINTAR estimate set (two
#                      phenotypes, three pathways and one covariate per
#                      phenotype, 40 permutations) and the p-values of the
#                      published definitions recomputed here: SC, SCZ, CP,
#                      CPZ of components and gene positions, the joint
#                      sample- and permutation-covariance tests and Fisher's
#                      combination (scipy.stats.combine_pvalues); the
#                      definitions are in pathstat.py (shared with
#                      check_tables.py, which checks the tables of a run)
import numpy as np
from scipy import stats
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pathstat import ranks, sign_null, scz, sc, cp, rankz

rng = np.random.default_rng(20261215)
N = 300
genes = {}
names = []
vid = 0
for g in range(1, 11):
    genes['G%d' % g] = ['rs%d' % (vid + j + 1) for j in range(3)]
    vid += 3
genes['GM'] = ['rs%d' % (vid + j + 1) for j in range(3)]
vid += 3
M = vid
freq = rng.uniform(0.08, 0.4, M)
freq[30:33] = 0.0
geno = rng.binomial(2, freq, size=(N, M)).astype(float)
miss = rng.random((N, M)) < 0.01
miss[:, 30:33] = False
geno_obs = geno.copy()
geno_obs[miss] = np.nan

# Phenotypes: Y from pathway P1's genes, LDL noise
score_true = geno[:, 0:9].sum(axis=1)
age = rng.normal(50, 8, N).round(1)
y = 0.6 * (score_true - score_true.mean()) + 0.02 * (age - 50) + rng.normal(0, 1, N)
ldl = rng.normal(0, 1, N)
ys = np.random.default_rng(5).permutation(y)
y = y.round(4); ldl = ldl.round(4); ys = ys.round(4)
ids = ['S%d' % (i + 1) for i in range(N)]
y_txt = ['%g' % v for v in y]
age_txt = ['%g' % v for v in age]
for i in (4, 16):
    y_txt[i] = '-9'
age_txt[8] = '-9'

with open('pw.fam', 'w') as f:
    for i in range(N):
        f.write('%s %s 0 0 %d -9\n' % (ids[i], ids[i], 1 + i % 2))
with open('pw.bim', 'w') as f:
    for j in range(M):
        f.write('1\trs%d\t0\t%d\tA\tG\n' % (j + 1, 1000 * (j + 1)))
# BED, variant-major: per sample two bits, 00 hom A1, 10 het, 11 hom A2,
# 01 missing; the genotype counts A1 copies (A1 = A, the minor allele here)
with open('pw.bed', 'wb') as f:
    f.write(bytes([0x6c, 0x1b, 0x01]))
    code = {2: 0b00, 1: 0b10, 0: 0b11}
    for j in range(M):
        by = bytearray((N + 3) // 4)
        for i in range(N):
            c = 0b01 if np.isnan(geno_obs[i, j]) else code[int(geno_obs[i, j])]
            by[i // 4] |= c << (2 * (i % 4))
        f.write(bytes(by))
with open('traits.txt', 'w') as f:
    f.write('FID IID Y LDL YS AGE CONST\n')
    for i in range(N):
        f.write('%s %s %s %g %g %s 1\n' % (ids[i], ids[i], y_txt[i], ldl[i], ys[i], age_txt[i]))
with open('genes.txt', 'w') as f:
    for g, vs in genes.items():
        f.write('%s %s\n' % (g, ' '.join(vs)))
with open('sets.txt', 'w') as f:
    f.write('P1 G1 G2 G3\nP2 G3 G4 G5\nP3 G6 G7\nP4 G8 GM\nP5 G9\nP6 G9 G10\n')

# Gene scores over the samples kept for Y, LDL and AGE
kept = np.array([y_txt[i] != '-9' and age_txt[i] != '-9' for i in range(N)])
nm = ~np.isnan(geno_obs)
cnt = np.where(nm, geno_obs, 0).sum(axis=0)
maf = cnt / (2 * nm.sum(axis=0))
maf = np.minimum(maf, 1 - maf)
w = stats.beta.pdf(maf, 1, 25)
def collapsed(path, weights):
    with open(path, 'w') as f:
        cols = []
        for g in sorted(genes):
            js = [int(v[2:]) - 1 for v in genes[g]]
            s = np.zeros(kept.sum())
            for j in js:
                if maf[j] <= 0:
                    continue
                gj = geno_obs[kept, j]
                s += np.where(np.isnan(gj), 0.0, gj) * weights[j]
            if np.all(s == s[0]):
                continue
            cols.append((g, s))
        f.write('IID\t' + '\t'.join(g for g, _ in cols) + '\n')
        kid = [ids[i] for i in range(N) if kept[i]]
        for r in range(len(kid)):
            f.write(kid[r] + '\t' + '\t'.join('%.10g' % s[r] for _, s in cols) + '\n')
collapsed('collapsed_expect.txt', w)
# --noweight: plain allele counts
collapsed('collapsed_noweight_expect.txt', np.ones(M))

# Gene-gene fits of --pname Y (kept: every sample with Y): the rows of rs1
# with a missing genotype and the mean of rs1 over the kept samples that
# have one, which those rows carry
keptY = np.array([y_txt[i] != '-9' for i in range(N)])
g1 = geno_obs[keptY, 0]
with open('gxg_rs1_expect.txt', 'w') as f:
    f.write('%.10g\n' % np.nanmean(g1))
    f.write(' '.join(str(r + 2) for r in np.flatnonzero(np.isnan(g1))) + '\n')

# ---- statistics of a synthetic estimate set ----
srng = np.random.default_rng(7)
P, Kp, K = 2, 3, 5            # three pathways, covariate C per phenotype
comp = [0, 0, 1, 1, 1, 2, 2, 3, 4]
T = len(comp)
Nperm = 40
A = srng.normal(0, 1, P * K)
A[0 * K + 1] = 5e-6           # a coefficient too small for SCZ
W = srng.normal(0, 1, T)
permA = srng.normal(0, 1, (Nperm, P * K))
permA[:, 1 * K + 2] += 0.5 * permA[:, 0 * K + 2]
permA[3, 0] = 2e-6            # dropped from the nulls
permW = srng.normal(0, 1, (Nperm, T))
permVar = srng.uniform(0.5, 2, (Nperm + 1, K + 1))
def rcov():
    a = srng.normal(0, 1, (P, P))
    return a @ a.T + np.eye(P)
permCov = [rcov() for _ in range(Nperm + 1)]

out = {}
G = np.array([[W[t] * A[p * K + comp[t]] for t in range(T)] for p in range(P)])
for p in range(P):
    a = A[p * K:(p + 1) * K]
    pa = permA[:, p * K:(p + 1) * K]
    pg = np.array([[permW[i, t] * permA[i, p * K + comp[t]] for t in range(T)] for i in range(Nperm)])
    rA = ranks(a[:Kp]); prA = np.array([ranks(r[:Kp]) for r in pa])
    rG = ranks(G[p]); prG = np.array([ranks(r) for r in pg])
    gnull = sign_null(pg.ravel())
    for k in range(K):
        out['SC', p, k] = sc(a[k], pa[:, k])
        out['SCZ', p, k] = scz(a[k], sign_null(pa[:, k]))
        if k < Kp:
            out['CP', p, k] = cp(rA[k], prA[:, k])
            out['CPZ', p, k] = rankz(rA[k], prA[:, k])
    for t in range(T):
        out['gSC', p, t] = sc(G[p, t], pg[:, t])
        out['gSCZ', p, t] = scz(G[p, t], gnull)
        out['gCP', p, t] = cp(rG[t], prG[:, t])
        out['gCPZ', p, t] = rankz(rG[t], prG[:, t])
for k in range(Kp):
    def tsamp(coef, f):
        av = np.array([coef[p * K + k] for p in range(P)])
        return av @ np.linalg.inv(permCov[f]) @ av / permVar[f][k + 1]
    ts = tsamp(A, 0); tsi = np.array([tsamp(permA[i], i + 1) for i in range(Nperm)])
    ck = np.cov(np.array([[permA[i, p * K + k] for p in range(P)] for i in range(Nperm)]).T, ddof=1)
    ci = np.linalg.inv(ck)
    av = np.array([A[p * K + k] for p in range(P)])
    tp = av @ ci @ av
    tpi = np.array([np.array([permA[i, p * K + k] for p in range(P)]) @ ci @
                    np.array([permA[i, p * K + k] for p in range(P)]) for i in range(Nperm)])
    out['TSAMP', 0, k] = ts
    out['TPERM', 0, k] = tp
    out['PSAMP', 0, k] = (np.sum(tsi > ts) + 1) / (Nperm + 1)
    out['PPERM', 0, k] = (np.sum(tpi > tp) + 1) / (Nperm + 1)
    out['FISHER', 0, k] = stats.combine_pvalues([out['SC', p, k] for p in range(P)],
                                                method='fisher')[1]

with open('stat_case.txt', 'w') as f:
    f.write('# P K Kp T N, then comp, A, W, permA rows, permW rows, permVar rows, permCov rows\n')
    f.write('%d %d %d %d %d\n' % (P, K, Kp, T, Nperm))
    f.write(' '.join(str(c) for c in comp) + '\n')
    f.write(' '.join('%.17g' % v for v in A) + '\n')
    f.write(' '.join('%.17g' % v for v in W) + '\n')
    for r in permA: f.write(' '.join('%.17g' % v for v in r) + '\n')
    for r in permW: f.write(' '.join('%.17g' % v for v in r) + '\n')
    for r in permVar: f.write(' '.join('%.17g' % v for v in r) + '\n')
    for c in permCov: f.write(' '.join('%.17g' % v for v in c.ravel()) + '\n')
with open('stat_expect.txt', 'w') as f:
    f.write('# statistic phenotype position value (nan: not available)\n')
    for (s, p, k), v in out.items():
        f.write('%s %d %d %.17g\n' % (s, p, k, v))
