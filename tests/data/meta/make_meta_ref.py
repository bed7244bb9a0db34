# Fisher and Stouffer combinations of the studies' P columns by scipy
# (scipy.stats.combine_pvalues), Stouffer weighted by 1/SE: one line per
# variant that every study reports, in byte order: SNP P_FISHER P_STOUFFER
import scipy, scipy.stats as st
def load(f):
    L = [l.split() for l in open(f)]
    h = L[0]; rows = {}
    for r in L[1:]:
        d = dict(zip(h, r)); rows[d['SNP']] = (float(d['P']), float(d['SE']))
    return rows
S = [load('study%d.txt' % i) for i in (1, 2, 3)]
common = sorted(set(S[0]) & set(S[1]) & set(S[2]))
print('# scipy', scipy.__version__)
for k in common:
    p = [s[k][0] for s in S]; w = [1 / s[k][1] for s in S]
    f = st.combine_pvalues(p, method='fisher')[1]
    z = st.combine_pvalues(p, method='stouffer', weights=w)[1]
    print('%s %.12e %.12e' % (k, f, z))
