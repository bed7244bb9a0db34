# Truncated ridge fixtures and references (numpy of /usr/bin/python3).
#   one_primal.txt, one_dual.txt: designs for a single-lambda fit (y then
#     the variant columns, one sample a line) and ref_one_*.txt the numpy
#     Newton fit of sum log(1 + e^eta) - y eta + lambda |b|^2 (intercept
#     unpenalised) from a zero start: lambda, then intercept and coefficients
#   tr.bed/bim/fam: 200 samples x 50 variants, case/control phenotype;
#     ref_cv.txt: the numpy five-fold choice (folds by list position,
#     warm-started path over lambda 1000..0.001, truncation |b| < tau from
#     the second column, mean held-out negative log-likelihood)
# glmnet's fits of the same designs come from make_tridge_glmnet.R.
import os
import numpy as np
HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(170)

def newton(G, y, lam, b=None, tol=1e-10, maxit=100):
	n, k = G.shape
	X = np.column_stack([np.ones(n), G])
	if b is None: b = np.zeros(k + 1)
	P = 2 * lam * np.eye(k + 1); P[0, 0] = 0
	for _ in range(maxit):
		eta = X @ b; mu = 1 / (1 + np.exp(-eta))
		v = np.maximum(mu * (1 - mu), 1e-10); z = eta + (y - mu) / v
		bn = np.linalg.solve(X.T @ (v[:, None] * X) + P, X.T @ (v * z))
		if np.abs(bn - b).sum() < tol: break
		b = bn
	return b

def write_design(name, G, y):
	with open(os.path.join(HERE, name), 'w') as f:
		for i in range(len(y)): f.write(' '.join(['%d' % y[i]] + ['%d' % g for g in G[i]]) + '\n')

def sim(n, k):
	G = rng.binomial(2, rng.uniform(0.1, 0.45, k)[None, :], (n, k))
	beta = np.zeros(k); beta[:4] = [0.8, -0.6, 0.5, 0.4]
	y = (rng.uniform(0, 1, n) < 1 / (1 + np.exp(-(-0.3 + (G - G.mean(0)) @ beta)))).astype(int)
	return G, y

for name, n, k, lam in (('primal', 60, 20, 0.7), ('dual', 40, 80, 1.3)):
	G, y = sim(n, k)
	write_design('one_%s.txt' % name, G, y)
	b = newton(G.astype(float), y.astype(float), lam)
	with open(os.path.join(HERE, 'ref_one_%s.txt' % name), 'w') as f:
		f.write('%.17g\n' % lam + '\n'.join('%.17g' % x for x in b) + '\n')

# the cross-validation fixture
n, k = 200, 50
G, y = sim(n, k)
with open(os.path.join(HERE, 'tr.fam'), 'w') as f:
	for i in range(n): f.write('F%d I%d 0 0 %d %d\n' % (i, i, 1 + i % 2, 1 + y[i]))
with open(os.path.join(HERE, 'tr.bim'), 'w') as f:
	for j in range(k): f.write('1\tv%d\t0\t%d\tA\tC\n' % (j, 100 * (j + 1)))
code = {2: 0b00, 1: 0b10, 0: 0b11}
with open(os.path.join(HERE, 'tr.bed'), 'wb') as f:
	f.write(bytes([0x6c, 0x1b, 0x01]))
	for j in range(k):
		by = bytearray((n + 3) // 4)
		for i in range(n): by[i // 4] |= code[int(G[i, j])] << (2 * (i % 4))
		f.write(by)

def grid(s): return np.exp(np.log(s) + np.arange(100) * (np.log(0.001) - np.log(s)) / 99)
lams, taus = grid(1000.0), grid(1.0)
K = 5
cases = [i for i in range(n) if y[i] == 1]; ctrls = [i for i in range(n) if y[i] == 0]
folds = [[] for _ in range(K)]
for lst in (cases, ctrls):
	m = len(lst)
	for u in range(K):
		folds[u] += lst[int(np.floor(u * m / K + 0.5)):int(np.floor((u + 1) * m / K + 0.5))]
score = np.zeros((100, 100))
Gf = G.astype(float); yf = y.astype(float)
for u in range(K):
	te = np.array(sorted(folds[u])); tr = np.array([i for i in range(n) if i not in set(te)])
	b = None; path = []
	for lam in lams:
		b = newton(Gf[tr], yf[tr], lam, b); path.append(b.copy())
	path = np.array(path)
	Xte = np.column_stack([np.ones(len(te)), Gf[te]])
	for t, tau in enumerate(taus):
		P = path.copy(); P[:, 1:][np.abs(P[:, 1:]) < tau] = 0
		eta = P @ Xte.T
		score[t] += (np.logaddexp(0, eta) - yf[te][None, :] * eta).sum(1) / K
t, l = np.unravel_index(np.argmin(score), score.shape)
with open(os.path.join(HERE, 'ref_cv.txt'), 'w') as f:
	f.write('tau %.6g lambda %.6g score %.10g\n' % (taus[t], lams[l], score[t, l]))
	srt = np.sort(score.ravel())
	f.write('# runner-up score %.10g\n' % srt[1])
