#!/usr/bin/python3
"""Deep upper tails of weighted chi-square sums Q = sum lam_j X_j (X_j
independent one-df chi-squares), computed with mpmath at 30 digits by
numerical inversion of the moment generating function M(t) = prod (1 -
2 lam_j t)^(-1/2) along the vertical line Re t = c through the saddlepoint
(K'(c) = q, 0 < c < 1 / (2 max lam); half that bound for q at or below
the mean):

  P(Q > q) = 1/pi int_0^inf Re[ M(c + iy) exp(-(c + iy) q) / (c + iy) ] dy

On that line nothing cancels, so the value keeps its relative accuracy far
into the tail, where Imhof's form 1/2 + (...) loses it.  The integrand
oscillates like exp(-iyq): mpmath's quadosc with that period.  Rows whose
weights are all equal are checked against the chi-square law (scipy).

Writes chisqtail_ref.tsv: q, weights (comma-separated), P(Q > q).
Run once: /usr/bin/python3 make_chisqtail.py > chisqtail_ref.tsv
"""
import sys
import mpmath as mp
from scipy import stats

mp.mp.dps = 30

GEOM = [0.85 ** i for i in range(50)]
SGEOM = sum(GEOM)
CASES = [
    ([3, 2, 1, 0.5, 0.2, 0.1], [20, 40, 60, 80, 100, 150, 200]),
    (GEOM, [SGEOM * k for k in (3, 5, 7, 9, 11)]),
    ([10, 0.1, 0.05, 0.01], [60, 150, 250, 400]),
    ([2.5, 1.2, 0.4, 0.05, 1e-3, -1e-16], [30, 60, 90, 120]),
    ([1, 1, 1, 1, 1], [30, 50, 70, 90]),
]


def tail(q, lam):
    lam = [mp.mpf(l) for l in lam]
    q = mp.mpf(q)
    hi = 1 / (2 * max(lam))
    f = lambda t: sum(l / (1 - 2 * l * t) for l in lam) - q
    a, b = mp.mpf(0), hi
    for _ in range(300):
        m = (a + b) / 2
        if f(m) > 0:
            b = m
        else:
            a = m
    c = (a + b) / 2
    # at or below the mean the saddlepoint is not positive: any line of the
    # strip 0 < c < hi gives the same integral
    if f(0) >= 0:
        c = hi / 2

    def g(y):
        t = mp.mpc(c, y)
        M = mp.mpf(1)
        for l in lam:
            M *= (1 - 2 * l * t) ** mp.mpf(-0.5)
        return mp.re(M * mp.exp(-t * q) / t)
    return mp.quadosc(g, [0, mp.inf], omega=q) / mp.pi


if __name__ == '__main__':
    print('# q\tweights\tP(Q > q)')
    for lam, qs in CASES:
        for q in qs:
            p = tail(q, lam)
            if len(set(lam)) == 1:
                ex = stats.chi2.sf(q / lam[0], len(lam))
                if abs(float(p) / ex - 1) > 1e-12:
                    sys.exit('chi-square check failed at q=%g: %s vs %g' % (q, p, ex))
            print('%.17g\t%s\t%s' % (q, ','.join('%.17g' % l for l in lam), mp.nstr(p, 20)))
