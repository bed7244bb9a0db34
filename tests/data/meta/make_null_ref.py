#!/usr/bin/python3
# Reference p-values of the score-level meta-analysis of the two null
# studies of make_null.py, computed with numpy/scipy from the genotypes and
# the trait alone (the gene-level tables are not read).  Per study f and
# gene (ten consecutive variants, SET1..SET40), with missing genotypes
# replaced by twice the variant's second-allele frequency over all samples:
#   scores      u_f = G_f' (y_f - mean(y_f))
#   covariance  V_f = s_f J_f, s_f = sum (y_f - mean(y_f))^2 and J_f the
#               genotype covariance (divisor n - 1): the covariance of u_f
#               when the genotypes are drawn independently of the trait
# then U = u_1 + u_2, V = V_1 + V_2 and, every weight 1,
#   burden      (1'U)^2 / 1'V1 on 1 df
#   varcomp     U'U against the eigenvalues of V (Imhof's integral)
#   optimal     SKAT-O by the sample-space oracle of
#               tests/data/skat/make_skat_ref.py with Z = V^(1/2), P = I
# The runs (tests/e2e/test_meta.sh):
#   --bed nullF --sampvar nullF.txt --pname Q --genetest --skato
#   --makerodvel --setconsec 10 --indep --nolmm --noweight
# and --meta of the two gene.res tables with --rodvel.
# Writes ref_null.txt (TARGET P_BURDEN P_VARCOMP P_OPTIMAL).
# Run once: /usr/bin/python3 make_null_ref.py (in this folder).
import os
import sys
import numpy as np
from scipy import stats

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'skat'))
from make_skat_ref import skato_sample_space, imhof, psd_sqrt, DEF_RHO  # noqa: E402


def read_bed(prefix):
    n = sum(1 for _ in open(prefix + '.fam'))
    m = sum(1 for _ in open(prefix + '.bim'))
    raw = np.fromfile(prefix + '.bed', dtype=np.uint8)[3:]
    per = (n + 3) // 4
    G = np.full((n, m), np.nan)
    for v in range(m):
        by = raw[v * per:(v + 1) * per]
        for i in range(n):
            c = (by[i // 4] >> (2 * (i % 4))) & 3
            G[i, v] = {0: 0, 2: 1, 3: 2, 1: np.nan}[c]
    return G


study = []
for s in (1, 2):
    prefix = os.path.join(HERE, 'null%d' % s)
    G = read_bed(prefix)
    f = np.nanmean(G, axis=0) / 2
    G = np.where(np.isnan(G), 2 * f, G)
    y = np.array([float(l.split()[2]) for l in open(prefix + '.txt').readlines()[1:]])
    r = y - y.mean()
    study.append((G, r, r @ r))

rows = []
for k in range(40):
    cols = list(range(10 * k, 10 * k + 10))
    U = np.zeros(10)
    V = np.zeros((10, 10))
    for G, r, s in study:
        Gk = G[:, cols]
        U += Gk.T @ r
        V += s * np.cov(Gk.T, ddof=1)
    pb = stats.chi2.sf(U.sum() ** 2 / V.sum(), 1)
    pv = imhof(U @ U, np.linalg.eigvalsh(V))
    Z = psd_sqrt(V)
    _, _, po, _, _ = skato_sample_space(Z, np.eye(10), np.eye(10), np.linalg.solve(Z, U), DEF_RHO)
    rows.append(('SET%d' % (k + 1), pb, pv, po))

with open(os.path.join(HERE, 'ref_null.txt'), 'w') as out:
    out.write('# TARGET P_BURDEN P_VARCOMP P_OPTIMAL\n')
    for g, pb, pv, po in sorted(rows):
        out.write('%s %.10g %.10g %.10g\n' % (g, pb, pv, po))
for j, name in ((1, 'burden'), (2, 'varcomp'), (3, 'optimal')):
    print('%s: %d of 40 below 0.05, smallest %.3g' % (name, sum(x[j] < 0.05 for x in rows), min(x[j] for x in rows)))
