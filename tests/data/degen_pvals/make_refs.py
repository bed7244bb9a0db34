#!/usr/bin/python3
# mpmath references (60 digits) of the p-values beyond the double range in
# test_degen_pvals.sh, from the published definitions:
#  - the exact mixed model's Wald test: the F(1, n - 2) tail at the
#    printed STAT_WALD (n = 300 samples, no covariate);
#  - the score test's likelihood ratio: the 1-df chi-square tail at the
#    printed STAT_LRT;
#  - Sidak single-step: 1 - (1 - p)^n with the t test's p-value of Y2 v3
#    (PLINK 2's P, ref_plink2_glm.tsv), which the adjusted table starts
#    from;
#  - meta-analysis: Fisher's -2 sum log p on 2k df and Stouffer's weighted
#    z of the study p-values written by the test;
#  - the case-control tests of B (the cases are v1's carriers; v1 has
#    253/765/582 genotypes, PLINK 1.9 --hardy): Fisher's exact test of
#    carriers summed in integers, and the 2-df genotypic chi-square of the
#    2 x 3 table.
# Columns: CASE, KEY, COLUMN, P (six significant digits).
import mpmath as mp

mp.mp.dps = 60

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

def ftail(f, d1, d2):
    f, d1, d2 = mp.mpf(f), mp.mpf(d1), mp.mpf(d2)
    return mp.betainc(d2 / 2, d1 / 2, 0, d2 / (d2 + d1 * f), regularized=True)

def chisq(x, df):
    return mp.gammainc(mp.mpf(df) / 2, mp.mpf(x) / 2, mp.inf, regularized=True)

def zup(p):
    return mp.findroot(lambda z: mp.log(mp.erfc(z / mp.sqrt(2)) / 2) - mp.log(p), 40)

rows = []
rows.append(("gemma", "v1", "P_WALD", ftail("187189", 1, 298)))
rows.append(("score", "v1", "P_LRT", chisq("2132.06", 1)))
p = mp.mpf("4.12267e-31")
rows.append(("adjust", "v3", "P_SIDAKSS", 1 - (1 - p) ** 4))
ps, ws = [mp.mpf("1e-400"), mp.mpf("3.5e-500")], [1, 2]
rows.append(("meta", "v1", "P_FISHER_P", chisq(-2 * sum(mp.log(x) for x in ps), 2 * len(ps))))
Z = sum(w * zup(x) for w, x in zip(ws, ps)) / mp.sqrt(sum(w * w for w in ws))
rows.append(("meta", "v1", "P_STOUFFER_P", mp.erfc(Z / mp.sqrt(2)) / 2))
def fisher(a, b, c, d):
    R, C, N = a + b, a + c, a + b + c + d
    lo, hi = max(0, R + C - N), min(R, C)
    w = {x: mp.binomial(C, x) * mp.binomial(N - C, R - x) for x in range(lo, hi + 1)}
    tie = w[a] * (1 + mp.mpf("1e-8"))
    return mp.fsum(v for v in w.values() if v <= tie) / mp.fsum(w.values())

ctrl, case = [582, 0, 0], [0, 765, 253]
rows.append(("marker", "v1", "P_FISHER", fisher(ctrl[0], ctrl[1] + ctrl[2], case[0], case[1] + case[2])))
n, tot = sum(ctrl) + sum(case), [x + y for x, y in zip(ctrl, case)]
X2 = mp.fsum((o - mp.mpf(g) * t / n) ** 2 / (mp.mpf(g) * t / n)
    for row, g in ((ctrl, sum(ctrl)), (case, sum(case))) for o, t in zip(row, tot))
rows.append(("marker", "v1", "P_GENO2DF", chisq(X2, 2)))
print("CASE\tKEY\tCOLUMN\tP")
for c, k, col, v in rows:
    print("%s\t%s\t%s\t%s" % (c, k, col, text(v)))
