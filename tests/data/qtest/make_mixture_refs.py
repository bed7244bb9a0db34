# Upper tails of the Q-test's two-term mixtures S = w X1 + (1 - w) X2 of
# independent one-df chi-square variables, w = 0.1 .. 0.9, at the points
# S = w Q1 + (1 - w) c of a few (Q1, c) pairs reaching deep into the tail,
# by mpmath at 40 digits: P(S > s) = P(X1 > s / w) + the integral over
# x in (0, s / w) of the chi-square(1) density at x times
# P(X2 > (s - w x) / (1 - w)).  Run once with the system interpreter; the
# output (mixture_refs.tsv) is committed.  Check: at w = 0.5 the sum is
# half a two-df chi-square, whose tail at s is exp(-s).
import mpmath as mp
mp.mp.dps = 40

def sf1(x):
	return mp.erfc(mp.sqrt(max(x, 0) / 2))

def dens1(x):
	return mp.exp(-x / 2) / mp.sqrt(2 * mp.pi * x)

def tail(s, w):
	s, w = mp.mpf(s), mp.mpf(w)
	a = s / w
	# the density's singularity at 0 is integrable; split there and near
	# the upper end, where the conditional tail reaches 1
	f = lambda x: dens1(x) * sf1((s - w * x) / (1 - w))
	return sf1(a) + mp.quad(f, [0, a / 1000, a / 2, a])

pairs = [(3.0, 2.0), (12.0, 10.0), (25.0, 30.0), (40.0, 5.0), (8.0, 45.0), (50.0, 48.0)]
print('Q1\tC\tW\tP')
for q1, c in pairs:
	for k in range(1, 10):
		w = mp.mpf(k) / 10
		s = w * q1 + (1 - w) * c
		print('%g\t%g\t%.1f\t%s' % (q1, c, k / 10, mp.nstr(tail(s, w), 15)))
