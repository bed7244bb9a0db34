#!/usr/bin/env python3
"""Fixtures of the runs of every analysis on datasets without genotype
calls (tests/e2e/test_nocalls.sh): 20 samples, a dosage matrix and an
expression matrix of 12 rows each (variants v1..v12, genes g1..g12, plain
variant-by-sample layout; the dosages add four rare variants v13..v16 of
gene G4), the same values in BED form where the dosages are whole allele
counts (int.dose beside int.bed/.bim/.fam), the traits
(B dichotomous 1/2, Q continuous, C a covariate), gene and gene-set
definitions naming both kinds of rows, and a relatedness matrix.

Run from this folder: python3 make_fixture.py (seeded, the same files
every time)."""
import random

random.seed(5)
N, V = 20, 12
S = ['S%d' % (i + 1) for i in range(N)]


def matrix(path, rows):
    with open(path, 'w') as f:
        f.write('ID\t' + '\t'.join(S) + '\n')
        for name, vals in rows:
            f.write(name + '\t' + '\t'.join(vals) + '\n')


# dosages within [0, 2], one missing value
dos = []
for j in range(V):
    vals = ['%.3f' % min(2, max(0, random.gauss(0.6 + 0.1 * j, 0.6))) for _ in S]
    dos.append(('v%d' % (j + 1), vals))
dos[4][1][7] = 'NA'
# rare variants v13..v16 (MAF below 0.05, within the Q-test's default
# range): two carriers each of a fractional dosage, from a generator of
# their own (the other values stay those drawn before they were added)
rare = random.Random(11)
for j in range(V, V + 4):
    vals = ['0'] * N
    for i in rare.sample(range(N), 2):
        vals[i] = '%.3f' % rare.uniform(0.3, 0.9)
    dos.append(('v%d' % (j + 1), vals))
matrix('fx.dose', dos)
matrix('fx.expr', [('g%d' % (j + 1), ['%.3f' % random.gauss(5 + j, 1.5) for _ in S]) for j in range(V)])

with open('fx.pheno', 'w') as f:
    f.write('FID IID B Q C\n')
    for i, s in enumerate(S):
        f.write('%s %s %d %.3f %.2f\n' % (s, s, 1 + (i % 2), random.gauss(0, 1), random.gauss(40, 5)))
with open('fx.set', 'w') as f:
    f.write('G1 v1 v2 v3 g1 g2 g3\nG2 v4 v5 v6 g4 g5 g6\nG3 v7 v8 v9 v10 g7 g8 g9 g10\n'
            'G4 v13 v14 v15 v16 g11 g12\n')
with open('fx.gset', 'w') as f:
    f.write('P1 G1 G2\nP2 G2 G3 G4\n')
with open('kin.txt', 'w') as f:
    f.write('\t'.join(S) + '\n')
    for i in range(N):
        f.write('\t'.join('1' if i == j else ('0.25' if abs(i - j) == 1 and i // 2 == j // 2 else '0')
                          for j in range(N)) + '\n')

# whole allele counts: the same genotypes as a dosage matrix and as a BED
# fileset (samples as unrelated founders, sex unknown), one call missing
calls = [[random.choice((0, 0, 1, 1, 2)) for _ in S] for _ in range(V)]
calls[3][5] = None
matrix('int.dose', [('v%d' % (j + 1), ['NA' if g is None else str(g) for g in calls[j]]) for j in range(V)])
with open('int.fam', 'w') as f:
    for s in S:
        f.write('%s %s 0 0 0 -9\n' % (s, s))
with open('int.bim', 'w') as f:
    for j in range(V):
        # the dosage reader names the alleles "0" and "1", the count is of "1"
        f.write('1 v%d 0 %d 1 0\n' % (j + 1, 1000 * (j + 1)))
code = {0: 0b11, 1: 0b10, 2: 0b00, None: 0b01}  # count of the first (.bim column 5) allele
with open('int.bed', 'wb') as f:
    f.write(bytes([0x6c, 0x1b, 0x01]))
    for j in range(V):
        row = calls[j]
        for b in range(0, N, 4):
            byte = 0
            for k, g in enumerate(row[b:b + 4]):
                byte |= code[g] << (2 * k)
            f.write(bytes([byte]))
