# Score-level meta-analysis fixtures (rv1..rv3.txt, gene-level tables with
# FV_VARIANTS, FV_MACS, FV_STATS, FV_COVAR) and their reference p-values
# (ref_rodvel.txt): per gene the scores and covariances of the variants
# every study lists, summed in ascending byte order of the names, then the
# burden chi-square (sum U)^2 / 1'V1, the variance component sum U^2
# against the eigenvalues of V by Imhof's integral, and SKAT-O with every
# weight 1 by the sample-space oracle of tests/data/skat/make_skat_ref.py
# (Z = V^(1/2) as the "genotypes", P = I, scores U).  Studies list the
# variants in their own orders; g2's v9 is only in two studies; g4 is in
# two studies only (no row); g3 has one common variant; rv2 has an extra
# column and its genes in another order.
import os, sys
import numpy as np
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'skat'))
from make_skat_ref import skato_sample_space, imhof, psd_sqrt, DEF_RHO
from scipy import stats

rng = np.random.default_rng(181)
genes = {'g1': ['v1', 'v2', 'v3', 'v4'], 'g2': ['v5', 'v6', 'v7', 'v8', 'v9', 'v10'], 'g3': ['v11'],
	'g4': ['v12', 'v13']}
studies = [{}, {}, {}]
for g, vs in genes.items():
	for f in range(3):
		if g == 'g4' and f == 2: continue
		lst = [v for v in vs if not (v == 'v9' and f == 1)]
		order = list(rng.permutation(len(lst)))
		lst = [lst[i] for i in order]
		X = rng.normal(size=(50, len(lst))) @ rng.normal(size=(len(lst), len(lst)))
		C = X.T @ X / 50 + 0.1 * np.eye(len(lst))
		S = rng.multivariate_normal(0.3 * np.ones(len(lst)), C)
		studies[f][g] = (lst, S, C)

def fmt(x): return '%.12g' % x
for f in range(3):
	with open(os.path.join(HERE, 'rv%d.txt' % (f + 1)), 'w') as out:
		extra = '\tP' if f == 1 else ''
		out.write('GENE\tFV_VARIANTS\tFV_MACS\tFV_STATS\tFV_COVAR%s\n' % extra)
		names = sorted(studies[f], reverse=(f == 1))
		for g in names:
			lst, S, C = studies[f][g]
			tri = [C[a, b] for a in range(len(lst)) for b in range(a + 1)]
			out.write('%s\t%s\t%s\t%s\t%s%s\n' % (g, ','.join(lst), ','.join('1' for _ in lst),
				','.join(fmt(x) for x in S), ','.join(fmt(x) for x in tri), '\t0.5' if f == 1 else ''))

# the references read the written (rounded) values back
def load(f):
	d = {}
	for l in open(os.path.join(HERE, 'rv%d.txt' % f)).readlines()[1:]:
		x = l.rstrip('\n').split('\t')
		lst = x[1].split(','); S = np.array([float(v) for v in x[3].split(',')])
		tri = [float(v) for v in x[4].split(',')]; n = len(lst)
		C = np.zeros((n, n)); k = 0
		for a in range(n):
			for b in range(a + 1): C[a, b] = C[b, a] = tri[k]; k += 1
		d[x[0]] = (lst, S, C)
	return d
S = [load(f) for f in (1, 2, 3)]
with open(os.path.join(HERE, 'ref_rodvel.txt'), 'w') as out:
	out.write('# TARGET P_BURDEN P_VARCOMP P_OPTIMAL\n')
	for g in sorted(set.intersection(*[set(s) for s in S])):
		common = sorted(set.intersection(*[set(s[g][0]) for s in S]))
		m = len(common)
		U = np.zeros(m); V = np.zeros((m, m))
		for s in S:
			lst, Sc, C = s[g]; p = [lst.index(v) for v in common]
			U += Sc[p]; V += C[np.ix_(p, p)]
		pb = stats.chi2.sf(U.sum() ** 2 / V.sum(), 1)
		if m == 1:
			out.write('%s %.10g %.10g NA\n' % (g, pb, pb)); continue
		pv = imhof(np.sum(U * U), np.linalg.eigvalsh(V))
		Z = psd_sqrt(V)
		_, _, po, _, _ = skato_sample_space(Z, np.eye(m), np.eye(m), np.linalg.solve(Z, U), DEF_RHO)
		out.write('%s %.10g %.10g %.10g\n' % (g, pb, pv, po))
		# the combined scores, for the record
		out.write('#U %s\n#V %s\n' % (' '.join(fmt(x) for x in U), ' '.join(fmt(x) for x in V.ravel())))
