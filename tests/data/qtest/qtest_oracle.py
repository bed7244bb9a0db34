# Independent recomputation of the Q-test gene table of the fixture qt
# (numpy/scipy), from the published definition: least squares of the null
# residuals on a gene's variants, Q1 (inverse-variance weighted sum), Q2
# (gamma method over the eigen-components with soft truncation 0.2), Q3
# (minimum of Q1's p, the residual part's p and the mixtures w Q1 + (1-w) c,
# w = 0.1..0.9, by mpmath's integral of the two-term convolution; calibrated by the null table of
# analyses/qtest_null.inc).  A repeated eigenvalue (equal to sqrt(epsilon)
# of the largest) has an eigenspace and no eigenvectors of its own: its d
# components are tested together, one chi-square of d df entering the
# gamma combination with shape d a, so that the statistic does not depend
# on the basis the solver picks.
# Arguments: noweight (weights 1) or default (1/sd, sd = sqrt(2 p (1 - p)),
# p = (A + 0.5) / (N + 1) over the founders); then, for another fixture
# than qt: the fileset prefix, the sample-variable file, the phenotype and
# the covariate named in its header, the set file and the gene-set file
# (paths from this folder).
import os, re, sys
import numpy as np
from scipy import stats
import mpmath as mp
mp.mp.dps = 30

HERE = os.path.dirname(os.path.abspath(__file__))
mode = sys.argv[1]
pre, txtf, pname, cname, setf, gsf = sys.argv[2:8] if len(sys.argv) > 2 else \
	('qt', 'qt.txt', 'Y', 'C1', 'qt.set', 'qt.gs')
at = lambda f: os.path.join(HERE, f)
names = [l.split()[1] for l in open(at(pre + '.bim'))]
n = sum(1 for _ in open(at(pre + '.fam')))
m = len(names)
raw = open(at(pre + '.bed'), 'rb').read()[3:]
nb = (n + 3) // 4
G = np.zeros((n, m))
dec = {0b00: 2, 0b10: 1, 0b11: 0, 0b01: np.nan}
for j in range(m):
	for i in range(n):
		G[i, j] = dec[(raw[j * nb + i // 4] >> (2 * (i % 4))) & 3]
tab = [l.split() for l in open(at(txtf))]
hdr, tab = tab[0], tab[1:]
y = np.array([float(r[hdr.index(pname)]) for r in tab]); c1 = np.array([float(r[hdr.index(cname)]) for r in tab])
genes = {}
for l in open(at(setf)):
	# the gene-set manager drops variants without a minor allele
	f = l.split(); genes[f[0]] = [names.index(v) for v in f[1:] if np.nansum(G[:, names.index(v)]) > 0]

inc = open(os.path.join(HERE, '..', '..', '..', 'analyses', 'qtest_null.inc')).read()
T = [int(x) for x in re.findall(r'-?\d+', ''.join(re.findall(r'\{([^}]*)\}', inc)))]
assert len(T) == 14412
tail = np.cumsum(T[::-1])[::-1]

def fit(Y, X):
	if len(Y) <= X.shape[1]: return None
	A = X.T @ X; Ai = np.linalg.inv(A); b = Ai @ X.T @ Y
	e = Y - X @ b; s2 = e @ e / (len(Y) - X.shape[1])
	return e, b, Ai * s2

def getA(K, stt=0.2):
	best, bd = 0.0, np.inf
	for k in range(200):
		a = k / 199.0
		q = stats.gamma.ppf(1 - stt, a) if a > 0 else 0.0
		G_ = stats.gamma.cdf(K * q, K * a) if a > 0 else 1.0
		d = abs(1 - G_ - stt)
		if d < bd: best, bd = a, d
	return best

def decomp(V, b):
	e, U = np.linalg.eigh(V)
	o = np.argsort(-e); e = np.clip(e[o], 0, None); U = U[:, o]
	# runs of eigenvalues less than sqrt(epsilon) of the largest apart
	tie = e[0] * np.sqrt(np.finfo(float).eps)
	runs, c = [], 0
	while c < len(e):
		d = c + 1
		while d < len(e) and e[d - 1] - e[d] <= tie: d += 1
		if e[c] / e.mean() >= 0.01: runs.append(np.arange(c, d))
		c = d
	if not runs: return np.nan, np.nan
	s = [np.sum((U[:, r].T @ b) ** 2 / e[r]) for r in runs]
	p = [stats.chi2.sf(x, len(r)) for x, r in zip(s, runs)]
	K = sum(len(r) for r in runs); a = getA(K)
	Tst = sum(2 * stats.gamma.isf(q, len(r) * a) for q, r in zip(p, runs))
	return stats.chi2.sf(Tst, 2 * K * a), Tst

def mixture_tail(x, lam):
	# P(l1 X1 + l2 X2 > x), X chi-square(1), by mpmath at 30 digits: the
	# tail of the first term past x / l1 plus the integral of its density
	# times the second term's tail (a numerical inversion of the
	# characteristic function at an absolute accuracy cannot reach the
	# tails of strong signals, where the minimum is taken)
	l1, l2, x = mp.mpf(float(lam[0])), mp.mpf(float(lam[1])), mp.mpf(float(x))
	sf = lambda v: mp.erfc(mp.sqrt(max(v, 0) / 2))
	dens = lambda v: mp.exp(-v / 2) / mp.sqrt(2 * mp.pi * v)
	a = x / l1
	v = sf(a) + mp.quad(lambda u: dens(u) * sf((x - l1 * u) / l2), [0, a / 1000, a / 2, a])
	return float(v)

def p3(pmin):
	if pmin <= 0: return 9.99999999e-10
	i = int(-np.log10(pmin) * 1000) + 1
	return (1 + tail[i]) / 1000000001 if i <= 14411 else 9.99999999e-10

X0 = np.column_stack([np.ones(n), c1])
r0, _, _ = fit(y, X0)

def weight(g, ok):
	if mode == 'noweight': return 1.0
	p = (g[ok].sum() + 0.5) / (2 * ok.sum() + 1)
	return 1 / np.sqrt(2 * p * (1 - p))

def qtest(sel):
	D = []; w = []
	for j in sel:
		g = G[:, j].copy(); ok = ~np.isnan(g); f = g[ok].sum() / (2 * ok.sum())
		w.append(weight(g, ok)); g[~ok] = 2 * f; D.append(g)
	D = np.column_stack([np.ones(n)] + D); w = np.array(w)
	if fit(r0, D) is None: return (np.nan,) * 5
	_, b, C = fit(r0, D)
	b = b[1:]; V = C[1:, 1:]
	t = 1 / np.diag(V); mm = w * t
	num = mm @ b; den = mm @ V @ mm
	Q1 = num ** 2 / den; p1 = stats.chi2.sf(Q1, 1)
	p2, Q2 = decomp(V, b)
	W = np.diag(w); M = W @ V @ W; l = M @ t
	r = W @ b - l * num / den; S = M - np.outer(l, l) / den
	H, _ = decomp(S, r)
	c = stats.chi2.isf(H, 1); p0 = stats.chi2.sf(c, 1)
	ps = [p1, p0] + [mixture_tail(wq * Q1 + (1 - wq) * c, np.array([wq, 1 - wq])) for wq in np.arange(1, 10) / 10]
	return p1, p2, p3(min(ps)), Q1, Q2

def carriers(j, seen):
	g = G[:, j]; ok = ~np.isnan(g)
	if not np.any(ok & (np.nan_to_num(g) > 0)): return False
	key = np.where(ok, g, -9)
	if any(np.array_equal(key, s) for s in seen): return False
	seen.append(key); return True

def na(v): return 'NA' if np.isnan(v) else '%.10g' % v

print('NAME\tSZSET\tNVARIANT\tMAC\tP_Q1\tP_Q2\tP_Q3\tZ_Q1\tZ_Q2')
res = {}
for gname in sorted(genes):
	idx = genes[gname]
	sel, seen, mac = [], [], 0
	for j in idx:
		g = G[:, j]; ok = ~np.isnan(g)
		f = g[ok].sum() / (2 * ok.sum())
		if not (0 < f < 0.05): continue
		if not carriers(j, seen): continue
		sel.append(j); mac += int(g[ok].sum())
	if len(sel) < 2:
		print('%s\t%d\t%d\t%d\tNA\tNA\tNA\tNA\tNA' % (gname, len(idx), len(sel), mac)); continue
	r = qtest(sel); res[gname] = r
	print('%s\t%d\t%d\t%d\t%s' % (gname, len(idx), len(sel), mac, '\t'.join(na(v) for v in r)))

# gene sets: GENESET NGENE NVARIANT P1b P2b P3b P1q P2q P3q (sets with one
# tested gene have no row; no tested gene: NA)
print('#GENESET\tNGENE\tNVARIANT\tP1b\tP2b\tP3b\tP1q\tP2q\tP3q')
for l in open(at(gsf)):
	f = l.split(); gs = [g for g in f[1:] if g in genes]
	ok = [g for g in gs if g in res]
	if len(ok) == 1: continue
	if not ok:
		print('#%s\t%d\t0\tNA\tNA\tNA\tNA\tNA\tNA' % (f[0], len(gs))); continue
	a = getA(len(ok)); X = [sum(stats.gamma.isf(res[g][k], a) for g in ok) for k in range(3)]
	Pb = [stats.chi2.sf(2 * x, 2 * a * len(ok)) for x in X]
	sel, seen = [], []
	for g in ok:
		for j in genes[g]:
			if carriers(j, seen): sel.append(j)
	q = qtest(sel)
	print('#%s\t%d\t%d\t%s' % (f[0], len(gs), len(sel), '\t'.join(na(v) for v in tuple(Pb) + q[:3])))
