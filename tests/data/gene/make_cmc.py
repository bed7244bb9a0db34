#!/usr/bin/python3
"""Fixture and reference of the CMC statistic at its edge (carrier weight
of all samples but the carriers'), on 120 nuclear families (two founders,
two children; 480 samples), 150 genes on chromosome 1:
  C000-C119  rare variants (4 per gene, frequencies 0.005-0.05)
  F120-F139  every founder carries exactly one of the gene's two variants
             (one copy), the children as Mendel gives them: only children
             are non-carriers
  A140-A149  every sample carries (one copy of the first of two variants)
Files: cmc.bed/.bim/.fam, cmc_traits.txt (Q, continuous, independent of
the genotypes), cmc_genes.txt, cmc_kin.txt (twice the kinship).

Reference ref_cmc.tsv (GENE, STAT_CMC, P_CMC) of the runs
  --bed cmc --sampvar cmc_traits.txt --pname Q --set cmc_genes.txt
  --genetest --nolmm --noweight  with --cor cmc_kin.txt   (FAM_ columns)
                                  and with --indep          (IND_ columns)
by the definition: a = Phi^-1 1 / (1'Phi^-1 1), x the carrier indicator,
f = a'x, r = y - (1'y) a, v = y'Phi y - (1'y)^2 / 1'Phi^-1 1,
STAT = (r'x)^2 / (f (1 - f) v) on 1 df.  When the weight of the
non-carriers, a'(1 - x), is zero the carrier frequency is 1 and the
statistic is not formed (NA): the weights are computed exactly here, with
fractions (the founders weigh 1/(number of founders), the children 0),
so that zero is zero.
Run once: /usr/bin/python3 make_cmc.py (in this folder).
"""
from fractions import Fraction
import numpy as np
from scipy import stats

rng = np.random.default_rng(20261218)
NF = 120
n = 4 * NF
genes = []
G = []   # per gene: n x m genotype matrix


def transmit(hp, hm):
    """a child's genotype from the parents' haplotype pairs (2 x m each)"""
    m = hp.shape[1]
    return hp[rng.integers(0, 2, m), np.arange(m)] + hm[rng.integers(0, 2, m), np.arange(m)]


def family_genes(kind, m, freq=None):
    out = np.zeros((n, m), dtype=int)
    for f in range(NF):
        b = 4 * f
        if kind == 'rare':
            hp = (rng.random((2, m)) < freq).astype(int)
            hm = (rng.random((2, m)) < freq).astype(int)
        else:
            # one copy of one variant in each founder
            hp = np.zeros((2, m), dtype=int)
            hm = np.zeros((2, m), dtype=int)
            hp[0, rng.integers(0, m)] = 1
            hm[0, rng.integers(0, m)] = 1
        out[b] = hp.sum(0)
        out[b + 1] = hm.sum(0)
        for c in (2, 3):
            out[b + c] = transmit(hp, hm)
    return out


for g in range(120):
    genes.append('C%03d' % g)
    G.append(family_genes('rare', 4, rng.uniform(0.005, 0.05, 4)))
for g in range(120, 140):
    genes.append('F%03d' % g)
    G.append(family_genes('founders', 2))
for g in range(140, 150):
    genes.append('A%03d' % g)
    x = np.zeros((n, 2), dtype=int)
    x[:, 0] = 1
    G.append(x)

fid = ['F%03d' % (i // 4) for i in range(n)]
iid = [['P', 'M', 'C1', 'C2'][i % 4] for i in range(n)]
q = rng.standard_normal(n)

code = {0: 0b00, 1: 0b10, 2: 0b11}
names = []
with open('cmc.bed', 'wb') as h:
    h.write(bytes([0x6c, 0x1b, 0x01]))
    for Gg in G:
        for v in range(Gg.shape[1]):
            by = bytearray((n + 3) // 4)
            for i in range(n):
                by[i // 4] |= code[int(Gg[i, v])] << (2 * (i % 4))
            h.write(bytes(by))
            names.append('c%04d' % len(names))
with open('cmc.bim', 'w') as h:
    for k, s in enumerate(names):
        h.write('1\t%s\t0\t%d\tA\tG\n' % (s, 1000 + 10 * k))
with open('cmc.fam', 'w') as h:
    for i in range(n):
        pat, mat = ('P', 'M') if i % 4 >= 2 else ('0', '0')
        h.write('%s %s %s %s %d -9\n' % (fid[i], iid[i], pat, mat, 1 + i % 2))
with open('cmc_traits.txt', 'w') as h:
    h.write('FID IID Q\n')
    for i in range(n):
        h.write('%s %s %.6f\n' % (fid[i], iid[i], q[i]))
k = 0
with open('cmc_genes.txt', 'w') as h:
    for g, Gg in zip(genes, G):
        h.write('%s %s\n' % (g, ' '.join(names[k:k + Gg.shape[1]])))
        k += Gg.shape[1]
Phi = np.zeros((n, n))
blk = np.array([[1, 0, .5, .5], [0, 1, .5, .5], [.5, .5, 1, .5], [.5, .5, .5, 1]])
for f in range(NF):
    Phi[4 * f:4 * f + 4, 4 * f:4 * f + 4] = blk
with open('cmc_kin.txt', 'w') as h:
    for i in range(n):
        h.write(' '.join('%g' % x for x in Phi[i]) + '\n')

y = np.array([float('%.6f' % v) for v in q])


def cmc(a_exact, Phi_):
    a = np.array([float(x) for x in a_exact])
    c = 1 / np.linalg.solve(Phi_, np.ones(n)).sum()
    r = y - y.sum() * a
    v = y @ Phi_ @ y - c * y.sum() ** 2
    out = []
    for Gg in G:
        x = (Gg.sum(1) > 0).astype(int)
        w_non = sum(a_exact[i] for i in range(n) if not x[i])
        w_car = sum(a_exact[i] for i in range(n) if x[i])
        if w_non == 0 or w_car == 0:
            out.append(('NA', 'NA'))
            continue
        f = float(w_car)
        s = (r @ x) ** 2 / (f * (1 - f) * v)
        out.append(('%.10g' % s, '%.10g' % stats.chi2.sf(s, 1)))
    return out


# the exact weights: Phi a = 1 / (1'Phi^-1 1) with a = 1/(2 NF) for each
# founder and 0 for each child (anyone's relatedness to the two founders
# of the family sums to 1); for independent samples 1/n each
a_fam = [Fraction(1, 2 * NF) if i % 4 < 2 else Fraction(0) for i in range(n)]
assert np.allclose(Phi @ np.array([float(x) for x in a_fam]), 1 / (2 * NF))
a_ind = [Fraction(1, n)] * n
fam = cmc(a_fam, Phi)
ind = cmc(a_ind, np.eye(n))
with open('ref_cmc.tsv', 'w') as h:
    h.write('GENE\tFAM_STAT_CMC\tFAM_P_CMC\tIND_STAT_CMC\tIND_P_CMC\n')
    for g, a, b in zip(genes, fam, ind):
        h.write('%s\t%s\t%s\t%s\t%s\n' % (g, a[0], a[1], b[0], b[1]))
print('NA with relatedness:', sum(a[0] == 'NA' for a in fam), ' NA independent:', sum(b[0] == 'NA' for b in ind))
