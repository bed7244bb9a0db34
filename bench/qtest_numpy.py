# numpy/scipy recomputation of the Q-test's Q1 and Q2 for every gene of a
# PLINK fileset (the peer of bench/run_qtest.sh): per gene the joint least
# squares of the null residuals on the gene's variants, Q1 (weights 1) and
# Q2 (gamma method, soft truncation 0.2, shape found on the grid k/199;
# a repeated eigenvalue's components tested together).
# Usage: qtest_numpy.py <fileset prefix> <genes: one gene a line, names>
import sys
import numpy as np
from scipy import stats
pre, setf = sys.argv[1], sys.argv[2]
names = [l.split()[1] for l in open(pre + '.bim')]
idx = {v: j for j, v in enumerate(names)}
y = np.array([float(l.split()[5]) for l in open(pre + '.fam')])
n, m = len(y), len(names)
raw = np.fromfile(pre + '.bed', dtype=np.uint8)[3:].reshape(m, (n + 3) // 4)
codes = np.stack([(raw >> (2 * k)) & 3 for k in range(4)], axis=2).reshape(m, -1)[:, :n]
G = np.choose(codes, [2.0, np.nan, 1.0, 0.0])   # 00 two A1, 01 missing, 10 one, 11 none
f = np.nanmean(G, axis=1) / 2
G = np.where(np.isnan(G), 2 * f[:, None], G)
r0 = y - y.mean()
cacheA = {}
def getA(K, stt=0.2):
	if K in cacheA: return cacheA[K]
	a = np.arange(1, 200) / 199.0
	q = stats.gamma.ppf(1 - stt, a)
	d = np.abs(1 - stats.gamma.cdf(K * q, K * a) - stt)
	cacheA[K] = a[np.argmin(d)]
	return cacheA[K]
out = []
for line in open(setf):
	fld = line.split()
	X = np.column_stack([np.ones(n), G[[idx[v] for v in fld[1:]]].T])
	A = X.T @ X
	Ai = np.linalg.inv(A)
	b = Ai @ (X.T @ r0)
	e = r0 - X @ b
	s2 = e @ e / (n - X.shape[1])
	V = Ai[1:, 1:] * s2; b = b[1:]
	t = 1 / np.diag(V)
	Q1 = (t @ b) ** 2 / (t @ V @ t)
	ev, U = np.linalg.eigh(V)
	o = np.argsort(-ev); ev = ev[o]; U = U[:, o]
	# a repeated eigenvalue's components (within sqrt(eps) of the largest)
	# as one chi-square of d df, gamma shape d a
	tie = ev[0] * np.sqrt(np.finfo(float).eps)
	runs, c = [], 0
	while c < len(ev):
		d = c + 1
		while d < len(ev) and ev[d - 1] - ev[d] <= tie: d += 1
		if ev[c] / ev.mean() >= 0.01: runs.append(np.arange(c, d))
		c = d
	K = sum(len(r) for r in runs); a = getA(K)
	T = sum(2 * stats.gamma.isf(stats.chi2.sf(np.sum((U[:, r].T @ b) ** 2 / ev[r]), len(r)), len(r) * a) for r in runs)
	out.append((fld[0], stats.chi2.sf(Q1, 1), stats.chi2.sf(T, 2 * K * a)))
print(len(out), 'genes')
