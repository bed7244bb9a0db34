#!/usr/bin/python3
"""FB-SKAT rows of the multi fixture (multi.ped, genes_multi.txt) under each
variant weighting, recomputed from the published definitions and written
out as ref_fbskat_weights.tsv (run once with numpy/scipy; the output is
committed).  The rows are those of
    korvan --ped multi.ped --set genes_multi.txt --fbskat --nperm 100 --seed 5 [W]
with W none (beta(1, 25) density of the parental frequency), --betaweight
1,5, --noweight (weight 1) and --mafweight (1 / sqrt(2 p (1 - p)), p the
founders' frequency of the minor allele with half an allele of prior,
(A + 0.5) / (2 N + 1) over the typed founders).

FB-SKAT of one gene: per trio (father, mother, child with a phenotype) and
variant, x = c - (f + m) / 2 where all three are typed; P_j, C_j, N_j the
parents' and children's allele sums and the trios counted; q_j = (P_j + 1)
/ (4 N_j + 1); the kept variants have C_j + q_j > 0 and q_j <= 1; mu the
case share (0.05 when every child is a case); a_t = (y_t - mu) sum_k w_k
x_tk, T = (sum_t a_t)^2; R null rounds T_r = (sum_t s_t a_t)^2 with signs
s_t = +1 or -1 drawn per trio and round; M, V, Q the mean, variance and
fourth central moment of the T_r; SKATstat = 2 T M / V on 2 M^2 / V df,
d = 12 / (Q / V^2 - 3), BurdenStat = (T - M) sqrt(2 d) / sqrt(V) + d on d
df, chi-square upper tails.

The signs are rand() % 2 (odd: +1) of the C library generator seeded with
5 (srand), one per phenotyped child in the order of the trios (nuclear
families ordered by "father IID,mother IID<TAB>FID", children in file
order), round by round, gene by gene in name order: the generator is
rebuilt here (the additive feedback generator of the GNU C library,
random_r TYPE_3) so that the draws are the run's.
"""
import numpy as np
from scipy.stats import chi2, beta as beta_dist

SEED, NPERM = 5, 100


class GlibcRand:
    def __init__(self, seed):
        r = [0] * 34
        r[0] = seed
        for i in range(1, 31):
            r[i] = (16807 * r[i - 1]) % 2147483647
        for i in range(31, 34):
            r[i] = r[i - 31]
        self.r = r
        for _ in range(310):
            self._next()

    def _next(self):
        v = (self.r[-31] + self.r[-3]) & 0xFFFFFFFF
        self.r.append(v)
        del self.r[0]
        return v

    def rand(self):
        return self._next() >> 1


ped = [l.split() for l in open("multi.ped")]
nv = (len(ped[0]) - 6) // 2
geno, info, order = {}, {}, []
for r in ped:
    key = (r[0], r[1])
    g = []
    for j in range(nv):
        a, b = r[6 + 2 * j], r[7 + 2 * j]
        g.append(None if a == "0" else (a == "C") + (b == "C"))
    geno[key] = g
    info[key] = (r[2], r[3], int(r[5]))
    order.append(key)

# founders' minor-allele frequency with the prior half allele
fnd = [k for k in order if info[k][0] == "0" and info[k][1] == "0"]
G = np.array([[np.nan if geno[k][j] is None else geno[k][j] for j in range(nv)] for k in fnd])
A = np.nansum(G, axis=0)
N = np.sum(~np.isnan(G), axis=0)
p = (A + 0.5) / (2 * N + 1)
assert np.all(p < 0.5)
w_maf = 1 / np.sqrt(2 * p * (1 - p))

# nuclear families in key order, children in file order
nuc = {}
for k in order:
    pa, ma, _ = info[k]
    if pa != "0":
        nuc.setdefault((pa + "," + ma + "\t" + k[0], k[0], pa, ma), []).append(k)
trios = []
for key in sorted(nuc):
    _, fid, pa, ma = key
    for k in nuc[key]:
        if info[k][2] in (1, 2):
            trios.append((fid, pa, ma, k))


def code(fid, iid, j):
    g = geno.get((fid, iid))
    return None if g is None else g[j]


genes = {}
for l in open("genes_multi.txt"):
    gname, snp = l.split()
    genes.setdefault(gname, []).append(int(snp[1:]) - 1)


def fbskat(rng, pos, weight):
    n = len(pos)
    y = np.array([1.0 if info[k][2] == 2 else 0.0 for *_, k in trios])
    X = np.zeros((len(trios), n))
    P, C, Nj = np.zeros(n), np.zeros(n), np.zeros(n)
    for t, (fid, pa, ma, k) in enumerate(trios):
        for i, j in enumerate(pos):
            f, m, c = code(fid, pa, j), code(fid, ma, j), code(fid, k[1], j)
            if f is None or m is None or c is None:
                continue
            X[t, i] = c - (f + m) / 2.0
            P[i] += f + m
            C[i] += c
            Nj[i] += 1
    q = (P + 1) / (4 * Nj + 1)
    kept = [i for i in range(n) if C[i] + q[i] > 0 and q[i] <= 1]
    w = np.array([weight(q[i], pos[i]) for i in kept])
    mu = 0.05 if y.sum() == len(y) else y.mean()
    a = (y - mu) * (X[:, kept] @ w)
    T = a.sum() ** 2
    null = np.empty(NPERM)
    for r in range(NPERM):
        s = np.array([1.0 if rng.rand() % 2 else -1.0 for _ in trios])
        null[r] = (s @ a) ** 2
    M = null.mean()
    V = ((null - M) ** 2).mean()
    Q = ((null - M) ** 4).mean()
    d = 12 / (Q / V ** 2 - 3)
    st1, df1 = 2 * T * M / V, 2 * M * M / V
    st2 = (T - M) * np.sqrt(2 * d) / np.sqrt(V) + d
    p1 = chi2.sf(st1, df1)
    p2 = chi2.sf(st2, d) if d >= 0 and st2 >= 0 else float("nan")
    return [st1, df1, st2, d, p1, p2]


weightings = {
    "default": lambda q, v: beta_dist.pdf(q, 1, 25),
    "beta15": lambda q, v: beta_dist.pdf(q, 1, 5),
    "noweight": lambda q, v: 1.0,
    "mafweight": lambda q, v: w_maf[v],
}
out = ["WEIGHTING\tGENE\tSKATstat\tSKATdf\tBurdenStat\tBurdenDf\tP_FBSKAT\tP_FBBURDEN"]
for name, wf in weightings.items():
    rng = GlibcRand(SEED)
    for gname in sorted(genes):
        vals = fbskat(rng, genes[gname], wf)
        out.append("\t".join([name, gname] + ["NA" if np.isnan(v) else "%.10g" % v for v in vals]))
with open("ref_fbskat_weights.tsv", "w") as f:
    f.write("\n".join(out) + "\n")
