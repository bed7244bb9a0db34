#!/usr/bin/python3
"""SKAT p-values far into the tail on the gene-level fixture (gene/: 200
samples in 50 families, --cor kin.txt), for the run
  --bed gene/gene --sampvar traits_tail.txt --set gene/genes.txt --pname T
  --cor gene/kin.txt --nolmm --genetest --skat --betaweight 1,25
T (written here, traits_tail.txt) is the fixture's Q plus burdens of genes
G10-G19 with growing effects, so that the genes' SKAT p-values run from
about 1e-2 down past 1e-15.  SKAT over the relatedness (the phenotype
taken as it is): Q = sum_u (d_u'y)^2, d_u = (g_u - ghat_u) w_u, ghat_u =
sum_j g_uj (c Phi^-1 1)_j over the present genotypes, scaled by s0 = y'Phi
y - c (1'y)^2, against the eigenvalues of the covariance of the d_u
(divisor N - 1), as tests/data/skat/make_gene_ref.py does; the tail by
mpmath inversion of the moment generating function along the saddlepoint
line (tests/data/numerics2/make_chisqtail.py), 30 digits; Imhof's scipy
integral beside it as a check (to 1e-8, about its absolute accuracy).
Writes traits_tail.txt and ref_tail.tsv (GENE, P_SKAT).
Run once: /usr/bin/python3 make_tail_ref.py
"""
import os
import sys
import numpy as np
from scipy import stats

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', 'numerics2'))
import make_skat_ref as R       # noqa: E402
from make_chisqtail import tail  # noqa: E402

DATA = os.path.join(HERE, 'gene')
DEF_TRAITS = ('G10:0.5 G11:0.6 G12:0.8 G13:0.45 G14:0.55 G15:0.55 G16:0.7 G17:0.8 G18:0.8 G19:0.6 '
              'G20:0.9 G21:1.1 G22:0.25 G23:1.0 G24:0.7 G16:1.0 G18:1.1')


def read_bed():
    fam = [l.split() for l in open(os.path.join(DATA, 'gene.fam'))]
    bim = [l.split() for l in open(os.path.join(DATA, 'gene.bim'))]
    n, m = len(fam), len(bim)
    raw = np.fromfile(os.path.join(DATA, 'gene.bed'), dtype=np.uint8)[3:]
    per = (n + 3) // 4
    G = np.full((n, m), np.nan)
    for v in range(m):
        by = raw[v * per:(v + 1) * per]
        for i in range(n):
            c = (by[i // 4] >> (2 * (i % 4))) & 3
            G[i, v] = {0: 0, 2: 1, 3: 2, 1: np.nan}[c]
    return fam, bim, G


fam, bim, G0 = read_bed()
n = len(fam)
tr = [l.split() for l in open(os.path.join(DATA, 'traits.txt'))][1:]
Qv = np.array([float(t[3]) for t in tr])
Phi = np.loadtxt(os.path.join(DATA, 'kin.txt'))
genes = [l.split() for l in open(os.path.join(DATA, 'genes.txt'))]
vidx = {b[1]: k for k, b in enumerate(bim)}
founder = np.array([f[2] == '0' and f[3] == '0' for f in fam])
f_all = np.nanmean(G0, axis=0) / 2
f_fnd = np.nanmean(G0[founder], axis=0) / 2
Gimp = np.where(np.isnan(G0), 2 * f_all, G0)
miss = np.isnan(G0)
wts = stats.beta.pdf(f_fnd, 1, 25)
in_data = np.nansum(G0, axis=0) > 0

# the traits: T_k is Q plus the weighted allele count of gene k, standardised,
# times an effect in units of the sd of Q
TRAITS = [(g, float(e)) for g, e in (x.split(':') for x in os.environ.get('TRAITS', DEF_TRAITS).split())]
Ts = []
for gk, a in TRAITS:
    g = next(x for x in genes if x[0] == gk)
    K = [vidx[s] for s in g[1:]]
    z = Gimp[:, K] @ wts[K]
    Ts.append(Qv + a * Qv.std() * (z - z.mean()) / z.std())
with open(os.path.join(HERE, 'traits_tail.txt'), 'w') as out:
    out.write('FID IID %s\n' % ' '.join('T%d' % (k + 1) for k in range(len(Ts))))
    for i, t in enumerate(tr):
        out.write('%s %s %s\n' % (t[0], t[1], ' '.join('%.8f' % T[i] for T in Ts)))
Ts = np.loadtxt(os.path.join(HERE, 'traits_tail.txt'), skiprows=1, usecols=range(2, 2 + len(Ts)), ndmin=2).T

Pi1 = np.linalg.solve(Phi, np.ones(n))
c = 1 / Pi1.sum()
rows = []
for k, (gk, _) in enumerate(TRAITS):
    T = Ts[k]
    s0 = T @ Phi @ T - c * T.sum() ** 2
    g = next(x for x in genes if x[0] == gk)
    # kept variants: some sample above 0 (every variant here is autosomal)
    K = [vidx[s] for s in g[1:] if in_data[vidx[s]]]
    w = wts[K]
    Gk = Gimp[:, K]
    gh = np.array([np.sum(np.where(miss[:, v], 0, G0[:, v]) * c * Pi1) for v in K])
    Dm = (Gk - gh) * w
    S = Dm.T @ T
    q = (S @ S) / s0
    lam = np.linalg.eigvalsh(np.cov(Dm.T, ddof=1).reshape(len(K), len(K)))
    lam = lam[lam > 1e-12 * lam.max()]
    p = tail(q, list(lam)) if not os.environ.get('FAST') else R.imhof(q, lam)
    pi = R.imhof(q, lam)
    if abs(pi - float(p)) > 1e-8:
        sys.exit('%s: Imhof %g, inversion %s' % (g[0], pi, p))
    rows.append(('T%d' % (k + 1), g[0], p))
    print('T%d %s q %.6g p %.6g (Imhof %.6g)' % (k + 1, g[0], q, float(p), pi))
with open(os.path.join(HERE, 'ref_tail.tsv'), 'w') as out:
    out.write('TRAIT\tGENE\tP_SKAT\n')
    for t, g, p in rows:
        out.write('%s\t%s\t%s\n' % (t, g, ('%.12g' % float(p))))
