#!/usr/bin/env python3
# Reference values for the distribution routines, computed with mpmath at
# 50 significant digits.  Run once; the output (mpmath_ref.tsv) is committed
# and read by the unit tests, which do not need Python.
#
# Columns: function, arguments (comma-separated, exact double text),
# expected value, relative tolerance, absolute tolerance.  A case passes when
# |got - expected| <= max(rtol * |expected|, atol).  Expected values below the
# smallest normal double carry atol = 2.3e-308: any non-negative result below
# that passes (subnormal or 0).
import sys
from mpmath import mp, mpf, gammainc, betainc, ncdf, erfinv, sqrt, log, exp, \
    loggamma, gamma, beta, npdf, binomial, inf, nsum, factorial, findroot
mp.dps = 50
TINY = 2.3e-308
rows = []

def fmt(v):
    v = float(v)
    return repr(v)

def add(fn, args, val, rtol, atol=0.0):
    val = mpf(val) if not isinstance(val, str) else val
    if not isinstance(val, str) and abs(val) < mpf('2.2250738585072014e-308') and val != 0:
        atol = max(atol, TINY)
    rows.append("%s\t%s\t%s\t%g\t%g" % (fn, ",".join(repr(float(a)) for a in args),
                val if isinstance(val, str) else mp.nstr(val, 25), rtol, atol))

def Q(a, x): return gammainc(mpf(a), mpf(x), inf, regularized=True)
def P(a, x): return gammainc(mpf(a), 0, mpf(x), regularized=True)
def Ib(a, b, x): return betainc(mpf(a), mpf(b), 0, mpf(x), regularized=True)

# A tail that is ill-conditioned in its argument cannot be computed from a
# double argument better than (condition number) x (rounding of the
# argument): the tolerance is the larger of the base tolerance and
# 8 eps times x f'(x) / f(x).
def gcond(a, x, v):
    a, x = mpf(a), mpf(x)
    if v == 0 or x == 0: return mpf(0)
    dens = exp((a - 1) * log(x) - x - loggamma(a))
    return abs(x * dens / v)
def gtol(base, a, x, v):
    return max(base, float(8 * mpf(2) ** -52 * gcond(a, x, v)))
def btol(base, a, b, x, v):
    a, b, x = mpf(a), mpf(b), mpf(x)
    if v == 0: return base
    dens = exp((a - 1) * log(x) + (b - 1) * log(1 - x) - log(beta(a, b)))
    return max(base, float(8 * mpf(2) ** -52 * abs(x * dens / v)))

# ---- chi-square upper tail (PVchisq): central, deep tails, tiny/huge df
chi = [(3.841458820694124, 1), (0.5, 1), (1e-8, 1), (10, 1), (100, 1), (500, 1),
       (1380, 1), (1410, 1), (1416, 1), (1450, 1), (2000, 1),
       (0.2, 2), (5.991464547107979, 2), (50, 2), (1400, 2), (1500, 2),
       (3, 3), (60, 3), (1e-5, 3), (700, 5), (1, 0.001), (1e-3, 1e-3), (50, 0.001),
       (1e-10, 1e-10), (2, 1e-10), (1, 0.3), (0.01, 0.3), (7, 0.7), (40, 0.7),
       (20, 10), (45, 10), (200, 10), (10, 39), (39, 39), (80, 39), (30, 40),
       (40, 40), (40.5, 40), (60, 40), (300, 40), (1790, 100), (100, 100),
       (150, 100), (1e3, 1e3), (1100, 1e3), (1500, 1e3), (3000, 1e3), (900, 1e3),
       (1e6 + 2000, 1e6), (1e6, 1e6), (1e6 + 7000, 1e6), (1.2e6, 1e6), (1e8, 1e8),
       (1e8 + 1e5, 1e8), (1e10 + 1e6, 1e10), (25, 45), (62, 31), (17, 33),
       (61, 61), (0.1, 61)]
for x, df in chi:
    v = Q(mpf(df) / 2, mpf(x) / 2)
    add("PVchisq", [x, df], v, gtol(1e-12, mpf(df) / 2, mpf(x) / 2, v))
add("PVchisq", [0, 1], 1, 0)
add("PVchisq", [float('inf'), 1], 0, 0)
add("PVchisq", [float('nan'), 1], "nan", 0)
add("PVchisq", [1, float('nan')], "nan", 0)
add("PVchisq", [-1, 1], 1, 0)
add("PVchisq", [3, 0], 1, 0)
add("PVchisq", [3, -2], 1, 0)

# ---- lower tail of cdfchi (P), small values
for x, df in [(1e-3, 1), (1e-10, 1), (0.1, 10), (1, 40), (20, 100), (800, 1e3), (1e-5, 0.5)]:
    v = P(mpf(df) / 2, mpf(x) / 2)
    add("cdfchiP", [x, df], v, gtol(1e-12, mpf(df) / 2, mpf(x) / 2, v))

# ---- incomplete gamma ratio branches
for a, x in [(0.5, 0.1), (0.5, 3), (0.3, 0.5), (0.3, 1.05), (0.3, 1.2), (0.3, 30),
             (0.9, 0.2), (1, 1), (2, 5), (3.5, 6), (3.5, 40), (7, 3), (7, 20),
             (7, 35), (12.3, 4), (12.3, 14), (12.3, 50), (19.9, 25), (20, 20),
             (20, 21), (25, 30), (25, 15), (50, 50.01), (50, 75), (100, 60),
             (1e4, 1.01e4), (1e4, 9.8e3), (1e5, 1e5 + 1), (2.5, 0.001)]:
    v = P(a, x); add("gratioP", [a, x], v, gtol(1e-13, a, x, v))
    v = Q(a, x); add("gratioQ", [a, x], v, gtol(1e-13, a, x, v))

# ---- noncentral chi-square upper tail (PVchisq with a noncentrality)
def ncq(x, df, ncp):
    x, df, lam = mpf(x), mpf(df), mpf(ncp) / 2
    s = mpf(0)
    i = 0
    while True:
        t = exp(-lam + i * log(lam) - loggamma(i + 1)) * Q(df / 2 + i, x / 2) if lam > 0 else 0
        s += t
        if i > lam and t < s * mpf(10) ** -40:
            break
        i += 1
        if i > 200000:
            break
    return s
for x, df, ncp, rt in [(3.84, 1, 1, 1e-5), (10, 2, 5, 1e-5), (5, 2, 1, 1e-5),
                       (100, 1, 10, 1e-10), (300, 3, 20, 1e-10), (1000, 1, 1, 1e-10),
                       (60, 5, 3, 1e-10), (250, 10, 100, 1e-10)]:
    add("PVchisqNC", [x, df, ncp], ncq(x, df, ncp), rt, 1e-7 if rt > 1e-6 else 0)

# ---- normal
for x in [0, 0.3, -0.67, 0.67448975, 1, -1.959963984540054, 1.959963984540054, 3,
          -5, 5.6568, 5.7, -8, 10, -20, -37, 37, -38.4, 38.4]:
    add("pnormL", [x], ncdf(mpf(x)), 2e-14)
    add("pnormU", [x], 1 - ncdf(mpf(x)) if x < 0 else ncdf(-mpf(x)), 2e-14)
    add("norprobP", [x, 0, 1], ncdf(mpf(x)), 2e-14)
for x, m, s in [(3, 1, 2), (-4, 2, 0.5), (100, 90, 3)]:
    add("norprobP", [x, m, s], ncdf((mpf(x) - m) / s), 2e-14)
    add("pnormL", [(x - m) / s], ncdf((mpf(x) - m) / s), 2e-14)
for x in [0, 1, -3, 7.5, 30, 38]:
    add("dnorm", [x, 0, 1], npdf(mpf(x)), 1e-14)
add("dnorm", [5, 2, 3], npdf(mpf(5), 2, 3), 1e-14)
def qn(p):
    # 2p - 1 needs about -log10(p) more digits than the answer
    with mp.workdps(int(60 + max(0, -mp.log10(mpf(p))))):
        return +(sqrt(2) * erfinv(2 * mpf(p) - 1))
for p in [0.5, 0.975, 0.025, 0.9, 0.3, 0.075, 0.0749, 1e-5, 1e-11, 1.3e-11, 1e-20,
          1e-100, 1e-300, 0.999999]:
    add("qnormL", [p], qn(p), 5e-15, 1e-15)
    add("ltqnorm", [p], qn(p), 1.2e-9, 1e-9)
for p in [1e-5, 1e-50, 0.2]:
    add("qnormU", [p], -qn(p), 5e-15, 1e-15)

# ---- Student t
def tlow(t, df):
    t, df = mpf(t), mpf(df)
    half = Ib(df / 2, mpf(1) / 2, df / (df + t * t)) / 2
    return half if t <= 0 else 1 - half
def ttwo(t, df):
    t, df = mpf(t), mpf(df)
    return Ib(df / 2, mpf(1) / 2, df / (df + t * t))
for t, df in [(2, 1), (0, 5), (-2, 1), (1.5, 3), (-3, 10), (2.228138851986274, 10),
              (-40, 4), (-1e3, 2), (1e-3, 7), (-5, 1e3), (-12, 1e6), (0.5, 0.2)]:
    add("pT", [t, df], tlow(t, df), 1e-12)
for t, df in [(0, 10), (1, 1), (2.228138851986274, 10), (3, 5), (6, 20), (-4, 8),
              (10, 100), (2.5, 1e4)]:
    add("ptdist", [t, df], ttwo(t, df), 1e-9)

# ---- incomplete beta ratio and its branches
for a, b, x in [(1, 1, 0.3), (2, 3, 0.4), (0.5, 0.5, 0.2), (0.5, 0.5, 0.9),
                (0.1, 0.2, 0.3), (0.1, 0.05, 0.99), (0.3, 5, 0.05), (0.3, 5, 0.5),
                (0.8, 30, 0.02), (0.5, 20, 0.3), (2, 0.5, 0.8), (20, 0.5, 0.9),
                (30, 0.7, 0.99), (5, 8, 0.3), (15, 25, 0.5), (35, 35, 0.45),
                (50, 200, 0.2), (150, 120, 0.55), (500, 600, 0.46), (1e3, 1e3, 0.51),
                (1e-4, 2, 0.5), (2, 1e-4, 0.5), (1e-20, 1e-20, 0.5), (0.01, 0.01, 0.5),
                (8, 1e4, 1e-3), (45, 0.6, 0.95)]:
    v = Ib(a, b, x); add("bratioW", [a, b, x], v, btol(2e-13, a, b, x, v))
    v = 1 - Ib(a, b, x); add("bratioW1", [a, b, x], v, btol(2e-13, a, b, x, v))

# ---- log-gamma and gamma
for x in [0.5, 1, 2, 1e-8, 0.1, 2.5, 3.7, 5.99, 6, 6.01, 10, 11.5, 12, 30, 1e3, 1e7, 1e15]:
    add("alngam", [x], loggamma(mpf(x)), 1e-14, 1e-14)
for x in [0.5, 1e-8, 3.2, 9.9, 10.5, 11, 20.3, 50, 100.5, 1e5, 1e10, 1e200, -0.5, -2.5, -11.3, -50.5]:
    add("lgammafn", [x], log(abs(gamma(mpf(x)))), 1e-14, 1e-14)
for x in [0.5, 1.5, 3.3, 7, 9.99, 10.5, 14.9, 20, 30.1, 50, 55.5, 100.2, 170, 171.5, -0.5, -3.7, -12.3, -60.5]:
    # Stirling's form exponentiates about |x ln x|: its rounding is amplified
    add("gammafn", [x], gamma(mpf(x)), 3e-14 + 2.5e-16 * float(abs(mpf(x) * log(abs(mpf(x))))))
for x in [0.5, 3.3, 14.9, -2.5, 30.1, 170]:
    add("Xgamm", [x], gamma(mpf(x)), 1e-13)
for a, b in [(1, 1), (0.5, 0.5), (2, 3), (0.1, 50), (5, 15), (20, 30), (1e3, 2e3), (1e-5, 1e-5)]:
    add("lbeta", [a, b], log(beta(mpf(a), mpf(b))), 1e-14, 1e-14)

# ---- gamma distribution and quantile
for x, al, sc in [(1, 1, 1), (0.5, 0.3, 1), (0.1, 5, 1), (3, 2.5, 2), (50, 40, 1),
                  (1e-5, 1e-3, 1), (100, 3, 1), (700, 1.5, 1), (1e4, 1e4 - 50, 1),
                  (2e3, 1e3, 1), (5.5, 4, 0.5), (1e-300, 0.5, 1)]:
    v = P(al, mpf(x) / sc); add("pgammaL", [x, al, sc], v, gtol(1e-13, al, mpf(x) / sc, v))
    v = Q(al, mpf(x) / sc); add("pgammaU", [x, al, sc], v, gtol(1e-13, al, mpf(x) / sc, v))
def qg(p, al, sc, lower=True):
    p = mpf(p)
    f = (lambda y: P(al, y) - p) if lower else (lambda y: p - Q(al, y))
    # bisection on the log scale for robustness
    lo, hi = mpf(10) ** -300, mpf(10) ** 6
    for _ in range(2000):
        mid = sqrt(lo * hi)
        if f(mid) > 0: hi = mid
        else: lo = mid
        if hi / lo - 1 < mpf(10) ** -30: break
    return (lo + hi) / 2 * sc
for p, al, sc, low in [(0.95, 1, 2, 1), (0.5, 3, 1, 1), (0.01, 0.5, 1, 1), (1e-10, 2, 1, 1),
                       (0.999, 10, 1, 1), (0.05, 100, 1, 1), (1e-5, 5, 1, 0), (0.3, 0.2, 3, 1),
                       (1e-120, 3, 1, 1), (0.9, 1e-3, 1, 1)]:
    add("qgamma" + ("L" if low else "U"), [p, al, sc], qg(p, al, sc, bool(low)), 1e-12)

# ---- densities
def dchisq_ref(x, df):
    x, k = mpf(x), mpf(df) / 2
    return exp((k - 1) * log(x) - x / 2 - k * log(2) - loggamma(k))
for x, df in [(1, 1), (0.5, 2), (3, 3), (10, 5.5), (100, 80), (1e-4, 0.4), (500, 1)]:
    add("dchisq", [x, df], dchisq_ref(x, df), 1e-13)
def dbeta_ref(x, a, b):
    x, a, b = mpf(x), mpf(a), mpf(b)
    return exp((a - 1) * log(x) + (b - 1) * log(1 - x) - log(beta(a, b)))
for x, a, b in [(0.1, 1, 25), (0.5, 2, 3), (0.3, 0.5, 0.5), (0.01, 1, 25), (0.7, 30, 10),
                (0.2, 1.5, 200), (0.999, 3, 0.8), (0.45, 500, 600)]:
    add("dbeta", [x, a, b], dbeta_ref(x, a, b), 1e-13)
for x, n, p in [(3, 10, 0.5), (0, 20, 0.01), (20, 20, 0.97), (50, 100, 0.3),
                (1, 1000, 1e-4), (500, 1000, 0.5), (3, 50, 0.9)]:
    add("dbinom", [x, n, p], binomial(n, x) * mpf(p) ** x * (1 - mpf(p)) ** (n - x), 1e-13)

# ---- F distribution
def pf_ref(x, d1, d2):
    x, d1, d2 = mpf(x), mpf(d1), mpf(d2)
    return Ib(d1 / 2, d2 / 2, d1 * x / (d1 * x + d2))
for x, d1, d2 in [(1, 1, 1), (2.5, 3, 10), (0.2, 5, 7), (10, 2, 50), (50, 3, 100),
                  (1.01, 500, 500), (3, 1, 1e5)]:
    add("pfL", [x, d1, d2], pf_ref(x, d1, d2), 1e-12)
    add("pfU", [x, d1, d2], 1 - pf_ref(x, d1, d2), 1e-12)

# ---- p-value combinations
def chiU(T, df): return Q(mpf(df) / 2, mpf(T) / 2)
for ps in [[0.05], [0.01, 0.2, 0.5], [1e-8, 0.3], [0.9, 0.8, 0.95, 0.7]]:
    T = -2 * sum(log(mpf(p)) for p in ps)
    add("metaFisher", ps, chiU(T, 2 * len(ps)), 1e-12)
for ps in [[0.05], [0.01, 0.2, 0.5], [1e-8, 0.3]]:
    z = [-qn(p) for p in ps]
    Z = sum(z) / sqrt(len(ps))
    add("metaStouffer", ps, ncdf(-Z), 1e-12)

with open(sys.argv[1] if len(sys.argv) > 1 else "mpmath_ref.tsv", "w") as f:
    f.write("# function\targuments\texpected\trtol\tatol\n")
    for r in rows:
        f.write(r + "\n")
