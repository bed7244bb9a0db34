#!/usr/bin/python3
# Reference upper tails for the log-scale p-value routines, computed by
# mpmath at 60 significant digits: the normal, chi-square, two-sided
# Student-t and F distributions, from ordinary p-values to far below the
# smallest double.  Writes logtails.tsv: DIST, STAT, DF1, DF2, LOGP (natural
# logarithm of the tail, 20 digits) and TEXT (the tail with six significant
# digits as mantissa and decimal exponent).
# The fisher rows are two-sided Fisher exact tests of the table
# [a b; c d] (STAT "a,b", DF1 "c,d"), summed exactly.
#   /usr/bin/python3 make_logtails.py > logtails.tsv
import mpmath as mp

mp.mp.dps = 60

def norm(z, a, b):
    return mp.erfc(mp.mpf(z) / mp.sqrt(2)) / 2

def chisq(x, df, b):
    return mp.gammainc(mp.mpf(df) / 2, mp.mpf(x) / 2, mp.inf, regularized=True)

def t2(t, df, b):
    t, df = mp.mpf(t), mp.mpf(df)
    return mp.betainc(df / 2, mp.mpf(1) / 2, 0, df / (df + t * t), regularized=True)

def fdist(f, d1, d2):
    f, d1, d2 = mp.mpf(f), mp.mpf(d1), mp.mpf(d2)
    return mp.betainc(d2 / 2, d1 / 2, 0, d2 / (d2 + d1 * f), regularized=True)

CASES = [
    ("norm", norm, [(z, 0, 0) for z in ("1.96", "5", "8.3", "37", "38.5", "40", "65.3094", "100", "1e3", "1e5")]),
    ("chisq", chisq, [(x, df, 0) for x, df in (("3.84", 1), ("40", 1), ("1380", 1), ("1420", 1), ("1500", 1),
        ("3565", 1), ("4265.32", 1), ("1e4", 1), ("1e5", 1), ("1e6", 1), ("2000", 2), ("3000", 10),
        ("5000", 40), ("1e4", 200), ("800", 3), ("4000", 1000))]),
    ("t", t2, [(t, df, 0) for t, df in (("2", 10), ("10", 50), ("40", 998), ("60", 998), ("65.3094", 9997),
        ("80", 9997), ("50", 5), ("1e10", 3), ("1e40", 20), ("1e200", 1), ("200", 100000), ("45", 1000000),
        ("1e3", 30), ("300", 400))]),
    ("f", fdist, [(f, d1, d2) for f, d1, d2 in (("4", 1, 100), ("1e3", 1, 998), ("4265.32", 1, 9997),
        ("6400", 1, 9997), ("1e4", 1, 500), ("1e5", 2, 300), ("3000", 5, 2000), ("1e6", 1, 50),
        ("2e3", 3, 100000), ("1e30", 4, 20))]),
]

def fisher(a, b, c, d):
    # two-sided Fisher exact test, exact in integers: the tables of the
    # margins no more probable than the observed one (ties within 1e-8)
    R, C, N = a + b, a + c, a + b + c + d
    lo, hi = max(0, R + C - N), min(R, C)
    w = {x: mp.binomial(C, x) * mp.binomial(N - C, R - x) for x in range(lo, hi + 1)}
    tie = w[a] * (1 + mp.mpf("1e-8"))
    return mp.fsum(v for v in w.values() if v <= tie) / mp.fsum(w.values())

def text(p):
    e = int(mp.floor(mp.log10(p)))
    m = p / mp.mpf(10) ** e
    s = mp.nstr(m, 6, strip_zeros=True)
    if s.startswith("10"):
        e += 1
        s = mp.nstr(m / 10, 6, strip_zeros=True)
    if s.endswith(".0"):
        s = s[:-2]
    return "%se%+03d" % (s, e)

CASES.append(("fisher", None, [("%d,%d" % (a, b), "%d,%d" % (c, d), 0) for a, b, c, d in (
    (5, 0, 0, 5), (30, 10, 12, 40), (800, 0, 0, 800), (1000, 200, 150, 1100), (500, 10, 20, 600),
    (3, 1500, 1400, 2))]))

print("DIST\tSTAT\tDF1\tDF2\tLOGP\tTEXT")
for name, fn, rows in CASES:
    for stat, a, b in rows:
        p = fn(stat, a, b) if fn else fisher(*[int(v) for v in (stat + "," + a).split(",")])
        print("%s\t%s\t%s\t%s\t%s\t%s" % (name, stat, a, b, mp.nstr(mp.log(p), 20), text(p)))
