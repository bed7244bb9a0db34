#!/usr/bin/env python3
"""Reference tail probabilities of weighted chi-square sums (mpmath, 30 digits).

Writes chisqsum_ref.tsv with one line per case:
  kind  q  weights(comma-separated)  value
kinds:
  exact  P(Q > q) by Imhof's inversion integral (one-df central terms)
  liu    the Liu-Tang-Zhang approximation (noncentral chi-square tail)
  saddle Kuonen's saddlepoint approximation
Run once: python3 make_mpmath.py > chisqsum_ref.tsv
"""
import mpmath as mp

mp.mp.dps = 30

CASES = [
    ([1, 1, 2, 2], [0.5, 2, 6, 15, 30]),
    ([0.5, 1.5, 3.0], [0.3, 2, 5, 12, 25]),
    ([5, 1, 0.2, 0.05], [0.5, 3, 10, 30]),
    ([1, 0.5, 0.25, 0.125, 0.0625, 0.03125], [0.2, 1, 3, 6, 10]),
    ([2, -1], [-3, -0.5, 0.5, 3, 8]),
    ([3, 1, -0.5, -0.25], [-1, 1, 4, 10]),
]


def imhof(q, lam):
    """P(Q > q) = 1/2 + 1/pi int_0^inf sin(theta(u)) / (u rho(u)) du"""
    def theta(u):
        return 0.5 * sum(mp.atan(l * u) for l in lam) - 0.5 * q * u

    def rho(u):
        return mp.exp(sum(mp.log(1 + (l * u) ** 2) for l in lam) / 4)

    f = lambda u: mp.sin(theta(u)) / (u * rho(u))
    # Finite part on a fine grid, the oscillating tail by quadosc (the
    # phase grows like -q u / 2)
    val = mp.quad(f, mp.linspace(0, 40, 81))
    if q != 0:
        val += mp.quadosc(f, [40, mp.inf], omega=abs(q) / 2)
    else:
        val += mp.quad(f, [40, mp.inf])
    return mp.mpf(0.5) + val / mp.pi


def ncx2_upper(t, df, ncp):
    """Upper tail of the noncentral chi-square (Poisson mixture)"""
    if t <= 0:
        return mp.mpf(1)
    if ncp == 0:
        return mp.gammainc(df / 2, t / 2, mp.inf, regularized=True)
    s = mp.mpf(0)
    h = ncp / 2
    for k in range(0, 400):
        w = mp.exp(-h) * h ** k / mp.factorial(k)
        s += w * mp.gammainc(df / 2 + k, t / 2, mp.inf, regularized=True)
    return s


def liu(q, lam):
    lam = [mp.mpf(l) for l in lam]
    c1 = sum(lam)
    c2 = sum(l ** 2 for l in lam)
    c3 = sum(l ** 3 for l in lam)
    c4 = sum(l ** 4 for l in lam)
    s1 = c3 / c2 ** 1.5
    s2 = c4 / c2 ** 2
    tstar = (q - c1) / mp.sqrt(2 * c2)
    if s1 ** 2 > s2:
        a = 1 / (s1 - mp.sqrt(s1 ** 2 - s2))
        d = s1 * a ** 3 - a ** 2
        l = a ** 2 - 2 * d
    else:
        a = 1 / s1
        d = mp.mpf(0)
        l = 1 / s1 ** 2
    t = mp.sqrt(2) * a * tstar + (l + d)
    return ncx2_upper(t, l, d)


def saddle(x, lam):
    d = max(lam)
    lam = [mp.mpf(l) / d for l in lam]
    x = mp.mpf(x) / d
    K = lambda z: -sum(mp.log(1 - 2 * z * l) for l in lam) / 2
    K1 = lambda z: sum(l / (1 - 2 * z * l) for l in lam)
    K2 = lambda z: 2 * sum(l ** 2 / (1 - 2 * z * l) ** 2 for l in lam)
    hi = min(1 / (2 * l) for l in lam if l > 0) * mp.mpf('0.99999')
    if any(l < 0 for l in lam):
        lo = max(1 / (2 * l) for l in lam if l < 0) * mp.mpf('0.99999')
    elif x > sum(lam):
        lo = mp.mpf('-0.01')
    else:
        lo = -len(lam) / (2 * x)
    z = mp.findroot(lambda z: K1(z) - x, (lo, hi), solver='anderson')
    w = mp.sign(z) * mp.sqrt(2 * (z * x - K(z)))
    v = z * mp.sqrt(K2(z))
    return mp.ncdf(-(w + mp.log(v / w) / w))


def main():
    print("# kind\tq\tweights\tvalue")
    for lam, qs in CASES:
        ws = ",".join(repr(float(l)) for l in lam)
        for q in qs:
            print("exact\t%r\t%s\t%s" % (float(q), ws, mp.nstr(imhof(mp.mpf(q), lam), 20)))
            print("liu\t%r\t%s\t%s" % (float(q), ws, mp.nstr(liu(mp.mpf(q), lam), 20)))
            # The saddlepoint is singular at the mean (root 0): skip points
            # close to it
            if abs(q - sum(lam)) > 0.3:
                print("saddle\t%r\t%s\t%s" % (float(q), ws, mp.nstr(saddle(q, lam), 20)))


if __name__ == "__main__":
    main()
