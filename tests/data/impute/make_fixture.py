#!/usr/bin/python3
# Fixture and reference values of the missing-genotype imputation.
#
#   fam.ped/fam.map  5 nuclear families (father, mother, two children) and
#                    4 unrelated samples, 24 autosomal variants, about 10% of
#                    the genotypes missing (one family missing entirely at
#                    one variant, one variant missing in one sample only)
#   fam.cor          the relatedness matrix (twice the pedigree kinship) in
#                    file order: the matrix the imputation is run with
#   dense.cor        0.9 fam.cor + 0.1 (every pair related a little)
#   fo.ped/fo.map    14 unrelated founders (one of unknown sex), 12 variants
#                    on chromosomes 1, X and Y with missing genotypes
#   ref_fam.tsv      imputed matrix (variants x samples) by the relatedness
#                    rule, computed here directly with numpy
#   ref_dense.tsv    the same rule with dense.cor
#   ref_kincross.tsv dense.cor under --kinship: R_oo^-1 the inverse of the
#                    observed family blocks, x_m = 2p + R_mo R_oo^-1 y_o with
#                    R_mo over all observed samples
#   ref_fo.tsv       imputed matrix by the frequency rule
#   wide.cor         fam.cor with sample i's row and column scaled by s_i
#                    (0.4 to 1.8): a relatedness of another scale per sample,
#                    under which the conditional expectation leaves [0, 2]
#   ref_wide.tsv     the relatedness rule with wide.cor, clamped to [0, 2]
#
# The rules, as written for the reference (independently of the program):
#   codes count the allele whose frequency among founders (non-missing
#   founders' alleles) is at most 1/2 (codes 2 - g when the other allele is
#   rarer); p = that frequency.
#   frequency rule: missing -> c p, c = 2 on autosomes and on X (males'
#   calls are coded 0/2; a sample of unknown sex is diploid); on Y 2 for a
#   male, 0 otherwise (no copy; the analyses leave such samples out).
#   relatedness rule: missing block m given observed block o of the same
#   variant: x_m = 2p + R_mo R_oo^-1 (x_o - 2p); |x| < 1e-10 -> 0; values
#   below 0 or above 2, which no genotype has, -> 0 or 2.
# Run once with /usr/bin/python3 (numpy) from this folder; the outputs are
# committed and the tests read only them.
import numpy as np

rng = np.random.default_rng(20261215)
NUC = "ACGT"


def alleles(k):
    a = NUC[k % 4]
    b = NUC[(k + 1) % 4]
    return a, b


def write_ped(path, rows, geno, nv):
    with open(path, "w") as f:
        for (fid, iid, pat, mat, sex), g in zip(rows, geno):
            cells = []
            for v in range(nv):
                a, b = alleles(v)
                x = g[v]
                cells.append("0 0" if x < 0 else " ".join([a, a] if x == 0 else [a, b] if x == 1 else [b, b]))
            f.write(f"{fid} {iid} {pat} {mat} {sex} -9 " + " ".join(cells) + "\n")


def founder_freq(g, founders):
    """Frequency of the second allele letter among non-missing founders"""
    p = []
    for v in range(g.shape[1]):
        x = g[founders, v]
        x = x[x >= 0]
        p.append(x.sum() / (2.0 * len(x)) if len(x) else 0.0)
    return np.array(p)


def counted(g, founders):
    """Codes of the founders' minor allele and its frequency"""
    p = founder_freq(g, founders)
    c = g.astype(float).copy()
    for v in range(g.shape[1]):
        if p[v] > 0.5:
            m = c[:, v] >= 0
            c[m, v] = 2 - c[m, v]
            p[v] = 1 - p[v]
    return c, p


def save(path, mat):
    with open(path, "w") as f:
        for row in mat:
            f.write("\t".join(repr(float(x)) for x in row) + "\n")


# ---- families ----
rows, nv = [], 24
for f in range(1, 6):
    rows += [(f"F{f}", f"P{f}", "0", "0", 1), (f"F{f}", f"M{f}", "0", "0", 2),
             (f"F{f}", f"C{f}a", f"P{f}", f"M{f}", int(rng.integers(1, 3))),
             (f"F{f}", f"C{f}b", f"P{f}", f"M{f}", int(rng.integers(1, 3)))]
for u in range(1, 5):
    rows.append((f"U{u}", f"U{u}", "0", "0", int(rng.integers(1, 3))))
n = len(rows)
while True:
    freq = rng.uniform(0.15, 0.6, nv)
    hap = np.zeros((n, 2, nv), dtype=int)
    idx = {r[1]: i for i, r in enumerate(rows)}
    for i, r in enumerate(rows):
        if r[2] == "0":
            hap[i] = rng.random((2, nv)) < freq
        else:
            pa, ma = idx[r[2]], idx[r[3]]
            for v in range(nv):
                hap[i, 0, v] = hap[pa, rng.integers(0, 2), v]
                hap[i, 1, v] = hap[ma, rng.integers(0, 2), v]
    g = hap.sum(axis=1)
    mask = rng.random((n, nv)) < 0.10
    g[mask] = -1
    g[[idx[f"P3"], idx[f"M3"], idx[f"C3a"], idx[f"C3b"]], 5] = -1
    g[:, 7] = np.where(np.arange(n) == idx["C2a"], -1, np.maximum(g[:, 7], 0))
    founders = [i for i, r in enumerate(rows) if r[2] == "0"]
    pf = founder_freq(g, founders)
    if np.all(np.abs(pf - 0.5) > 1e-9) and np.all(pf > 0) and np.all(pf < 1):
        break
write_ped("fam.ped", rows, g, nv)
with open("fam.map", "w") as f:
    for v in range(nv):
        f.write(f"{1 + v // 12} rs{1000 + v} 0 {10000 + 100 * v}\n")

R = np.eye(n)
for i, a in enumerate(rows):
    for j, b in enumerate(rows):
        if i == j:
            continue
        parent = a[2] == b[1] or a[3] == b[1] or b[2] == a[1] or b[3] == a[1]
        sibs = a[2] != "0" and a[2] == b[2] and a[3] == b[3]
        if parent or sibs:
            R[i, j] = 0.5
with open("fam.cor", "w") as f:
    for r in R:
        f.write(" ".join(f"{x:g}" for x in r) + "\n")

c, p = counted(g, founders)
fid = np.array([r[0] for r in rows])


def impute_cor(R, by_family=False):
    out = c.T.copy()
    for v in range(nv):
        x = c[:, v]
        m = x < 0
        o = ~m
        if not m.any():
            continue
        y = x[o] - 2 * p[v]
        if by_family:
            oi = np.nonzero(o)[0]
            Rinv = np.zeros((len(oi), len(oi)))
            for f in np.unique(fid[oi]):
                k = np.nonzero(fid[oi] == f)[0]
                Rinv[np.ix_(k, k)] = np.linalg.inv(R[np.ix_(oi[k], oi[k])])
            w = Rinv @ y
        else:
            w = np.linalg.solve(R[np.ix_(o, o)], y) if o.any() else np.zeros(0)
        xm = 2 * p[v] + R[np.ix_(m, o)] @ w
        xm[np.abs(xm) < 1e-10] = 0.0
        out[v, m] = np.clip(xm, 0.0, 2.0)
    return out


save("ref_fam.tsv", impute_cor(R))
Rd = 0.9 * R + 0.1
with open("dense.cor", "w") as f:
    for r in Rd:
        f.write(" ".join(f"{x:g}" for x in r) + "\n")
save("ref_dense.tsv", impute_cor(Rd))
save("ref_kincross.tsv", impute_cor(Rd, by_family=True))
# (no draw of rng here: the fixtures below stay as they were)
sc = np.array([0.4 + 1.4 * ((7 * i) % len(R)) / (len(R) - 1) for i in range(len(R))])
with open("wide.cor", "w") as f:
    for r in R * np.outer(sc, sc):
        f.write(" ".join(f"{x:.10g}" for x in r) + "\n")
Rw = np.loadtxt("wide.cor")
save("ref_wide.tsv", impute_cor(Rw))

# ---- founders only: frequency rule with X and Y ----
rows = [(f"S{i}", f"S{i}", "0", "0", 1 if i % 2 else 2) for i in range(14)]
rows[5] = ("S5", "S5", "0", "0", 0)
n, nv = len(rows), 12
chrs = [1] * 4 + ["X"] * 4 + ["Y"] * 4
while True:
    freq = rng.uniform(0.15, 0.6, nv)
    g = np.zeros((n, nv), dtype=int)
    for i, r in enumerate(rows):
        for v in range(nv):
            hemi = (chrs[v] == "X" and r[4] == 1) or chrs[v] == "Y"
            if chrs[v] == "Y" and r[4] != 1:
                g[i, v] = -1
            elif hemi:
                g[i, v] = 2 * int(rng.random() < freq[v])
            else:
                g[i, v] = int(rng.random() < freq[v]) + int(rng.random() < freq[v])
    mask = rng.random((n, nv)) < 0.15
    g[mask] = -1
    for v in range(nv):
        g[v % n, v] = -1
    g[5, 4] = -1
    pf = founder_freq(g, list(range(n)))
    if np.all(np.abs(pf - 0.5) > 1e-9) and np.all(pf > 0) and np.all(pf < 1):
        break
write_ped("fo.ped", rows, g, nv)
with open("fo.map", "w") as f:
    for v in range(nv):
        f.write(f"{chrs[v]} rs{2000 + v} 0 {20000 + 100 * v}\n")
c, p = counted(g, list(range(n)))
out = c.T.copy()
for v in range(nv):
    for i, r in enumerate(rows):
        if out[v, i] >= 0:
            continue
        sex = r[4]
        # a male's calls are 0/2 on X and Y, so his missing call is 2p on
        # both; a sample of unknown sex is diploid on X; on Y only a male
        # carries a copy
        if chrs[v] == "Y":
            k = 2 if sex == 1 else 0
        else:
            k = 2
        out[v, i] = k * p[v]
save("ref_fo.tsv", out)
