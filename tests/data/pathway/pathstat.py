# The QUINTAR permutation statistics after their published definitions,
# shared by make_pathway.py and check_tables.py (numpy, scipy.stats).
import numpy as np
from scipy import stats


def ranks(v):
    """1-based ranks of |v|, ties averaged"""
    return stats.rankdata(np.abs(v), method='average')


def sign_null(vals):
    """Mean of the non-negative and of the negative values of magnitude at
    least 1e-5, and the sd (ddof 1) of those values centred by their own
    sign group's mean"""
    vals = vals[np.abs(vals) >= 1e-5]
    pos, neg = vals[vals >= 0], vals[vals < 0]
    pm = pos.mean() if pos.size else np.nan
    nm = neg.mean() if neg.size else np.nan
    c = np.where(vals >= 0, vals - pm, vals - nm)
    return pm, nm, (c.std(ddof=1) if vals.size >= 2 else np.nan)


def scz(a, null):
    pm, nm, sd = null
    if abs(a) < 1e-5 or not (sd > 0):
        return np.nan
    return stats.norm.sf((a - pm) / sd) if a > 0 else stats.norm.cdf((a - nm) / sd)


def sc(a, perm):
    n = len(perm)
    return min(1.0, 2 * min((np.sum(perm >= a) + 1) / (n + 1), (np.sum(perm <= a) + 1) / (n + 1)))


def cp(rank, perm_ranks):
    return min(1.0, (np.sum(perm_ranks >= rank) + 1) / (len(perm_ranks) + 1))


def rankz(r, pr):
    """Upper normal tail of the rank's z against the permuted ranks"""
    sd = pr.std(ddof=1)
    return stats.norm.sf((r - pr.mean()) / sd) if sd > 0 else np.nan
