# Builds the null table of the Q-test's combined minimum p-value
# (analyses/qtest_null.inc).
#
# Under the null, Q1 and the residual statistic c are independent 1-df
# chi-squares, and the combined minimum is
#   pmin = min(P(X > Q1), P(X > c), P_w(w Q1 + (1 - w) c), w = 0.1..0.9)
# with P_w the upper tail of w X1 + (1 - w) X2 (X, X1, X2 1-df
# chi-squares).  In polar form (Q1 = R^2 cos^2 t, c = R^2 sin^2 t, R^2 a
# 2-df chi-square) every rejection condition is R^2 >= a threshold, so
#   P(pmin <= p) = (2/pi) int_0^{pi/2} exp(-r*(t; p) / 2) dt,
# r* the smallest threshold; P_w has the same polar form.  The table holds
# counts of 10^9 replicates per bin of -log10(pmin) (bin i >= 1: from
# (i-1)/1000 up to i/1000): the expected counts of that distribution,
# adjusted segment by segment so that the table meets the published tail
# sums (from bin 1: 999988054, 1000: 193473319, 2000: 22051728, 3000:
# 2372107, 5000: 24667, 8000 and 10000: 953, 14000: 97), the published
# bins (T[0] = 11471, T[1] = 22190, T[2] = 22148, T[1000] = 408092,
# T[6378] = 1) and the last non-zero bin 14378.  Run once:
#   /usr/bin/python3 make_nulltable.py >../../../analyses/qtest_null.inc
import numpy as np
from scipy.stats import chi2
from scipy.special import logsumexp

NB = 14412
W = np.arange(1, 10) / 10.0
TH = (np.arange(2048) + 0.5) * (np.pi / 2) / 2048   # midpoint rule
C2, S2 = np.cos(TH) ** 2, np.sin(TH) ** 2
LOGW = np.log(1.0 / len(TH))

def logFw(s, w):
	g = w * C2 + (1 - w) * S2
	return logsumexp(-s[:, None] / (2 * g[None, :]), axis=1) + LOGW

def solve(logp, w):
	# s with log P_w(s) = logp, by bisection on [0, 400] (vectorised)
	lo = np.zeros_like(logp); hi = np.full_like(logp, 400.0)
	for _ in range(80):
		mid = (lo + hi) / 2
		big = logFw(mid, w) > logp
		lo = np.where(big, mid, lo); hi = np.where(big, hi, mid)
	return (lo + hi) / 2

def cdf(p):
	logp = np.log(p)
	q = chi2.isf(p, 1)
	r = np.minimum(q[:, None] / C2[None, :], q[:, None] / S2[None, :])
	for w in W:
		s = solve(logp, w)
		r = np.minimum(r, s[:, None] / (w * C2 + (1 - w) * S2)[None, :])
	return np.exp(logsumexp(-r / 2, axis=1) + LOGW)

# G[i] = P(pmin <= 10^{-(i-1)/1000}) for i = 1 .. NB, and G[NB + 1] at the end
edges = 10.0 ** (-(np.arange(1, NB + 2) - 1) / 1000.0)
G = np.concatenate([cdf(edges[k:k + 1000]) for k in range(0, len(edges), 1000)])
expct = 1e9 * (G[:-1] - G[1:])          # bins 1 .. NB - 1 ... index i - 1
T = np.zeros(NB, dtype=np.int64)
fixed = {0: 11471, 1: 22190, 2: 22148, 1000: 408092, 6378: 1, 14378: 1}
tails = [(1, 999988054), (1000, 193473319), (2000, 22051728), (3000, 2372107),
	(5000, 24667), (8000, 953), (10000, 953), (14000, 97), (14379, 0)]
for k, v in fixed.items(): T[k] = v
for (a, sa), (b, sb) in zip(tails[:-1], tails[1:]):
	need = sa - sb - sum(v for k, v in fixed.items() if a <= k < b)
	free = [i for i in range(a, b) if i not in fixed]
	if need == 0 or not free: continue
	e = np.array([expct[i - 1] for i in free]); e = e / e.sum() * need
	base = np.floor(e).astype(np.int64); rest = need - base.sum()
	order = np.argsort(-(e - base), kind='stable')[:rest]
	base[order] += 1
	T[free] = base
assert T.sum() == 999999525 and T[1:].sum() == 999988054
assert T[6379:].max() <= 127 and T[14379:].sum() == 0 and T[14378] > 0
print("// Null table of the Q-test's combined minimum p-value: counts of 10^9")
print("// null replicates per 0.001 bin of -log10(pmin) (made by")
print("// tests/data/qtest/make_nulltable.py; see there)")
print("static const uint32_t Na_freq_0_6378[6379] = {")
for k in range(0, 6379, 10):
	print("\t" + ", ".join(str(int(x)) for x in T[k:min(k + 10, 6379)]) + ",")
print("};")
print("static const int8_t Na_6385_14411[%d] = {" % (NB - 6379))
for k in range(6379, NB, 20):
	print("\t" + ", ".join(str(int(x)) for x in T[k:min(k + 20, NB)]) + ",")
print("};")
import sys
print("// analytic P(pmin <= 0.1) = %.6g, P(pmin <= 0.01) = %.6g" % (cdf(np.array([0.1]))[0], cdf(np.array([0.01]))[0]), file=sys.stderr)
