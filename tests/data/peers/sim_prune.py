# The pairwise LD-pruning rule of docs/marker-ld.md written out on founders'
# genotypes (r^2 of the genotype codes over the founders with both calls),
# windows of 50 variants moved by 5, r^2 above 0.2; a tie in MAF drops the
# earlier variant (korvan's rule) or the later one.  Prints, for each tie
# rule, the variants that are in one list only against korvan's and
# plink1.9's pruned-in lists.
#   python3 sim_prune.py PREFIX korvan.prune.in.lst plink.prune.in
import sys
import numpy as np
pre, S_k, S_p = sys.argv[1:4]
fam = [l.split() for l in open(pre + ".fam")]
bim = [l.split() for l in open(pre + ".bim")]
n, m = len(fam), len(bim)
b = np.fromfile(pre + ".bed", dtype=np.uint8)[3:].reshape(m, (n + 3) // 4)
lut = np.array([2.0, np.nan, 1.0, 0.0])
G = np.array([lut[(b[:, i // 4] >> (2 * (i % 4))) & 3] for i in range(n)])
F = G[np.array([f[2] == "0" and f[3] == "0" for f in fam])]
p = np.nansum(F, 0) / (2 * (~np.isnan(F)).sum(0))
maf = np.minimum(p, 1 - p)
def r2(i, j):
    ok = ~np.isnan(F[:, i]) & ~np.isnan(F[:, j])
    a, c = F[ok, i], F[ok, j]
    if a.std() == 0 or c.std() == 0:
        return np.nan
    return np.corrcoef(a, c)[0, 1] ** 2
def prune(W, S, T, later):
    keep = np.ones(m, bool)
    for s in range(0, m, S):
        idx = [i for i in range(s, min(s + W - 1, m - 1) + 1) if keep[i]]
        w = {i: np.nanstd(F[:, i]) > 0 for i in idx}
        again = True
        while again:
            again = False
            for k, i in enumerate(idx):
                if not w[i]:
                    continue
                for j in idx[:k]:
                    if w[j] and r2(i, j) > T:
                        if maf[i] < maf[j] or (later and maf[i] == maf[j]):
                            w[i] = False
                        else:
                            w[j] = False
                        again = True
                        break
        for i in idx:
            keep[i] = keep[i] and w[i]
    return set(bim[i][1] for i in range(m) if keep[i])
k = set(l.strip() for l in open(S_k))
pl = set(l.strip() for l in open(S_p))
for later in (False, True):
    s = prune(50, 5, 0.2, later)
    print("rule written out, tie drops the %s: in one list only against korvan, plink1.9\t%d %d" %
          ("later" if later else "earlier", len(s ^ k), len(s ^ pl)))
