#!/usr/bin/python3
"""Independent recomputation of the multi fixture (multi.ped, genes_multi.txt)
from the published rules of the rare-variant TDT and FB-SKAT, written out
as ref_multi.tsv (run once; the output is committed).

Per gene:
  BRV01, BRV05  one-sided normal p of z = (B - A) / sqrt(A + B), A and B the
                untransmitted and transmitted minor-allele counts summed over
                the informative trios of affected children and the variants
                of founder MAF <= 0.01 (<= 0.05) whose share of missing
                genotypes among the nuclear-family members is at most 5%,
                de novo alleles counted as transmitted; NA when A + B = 0.
  T, MU         the FB-SKAT squared score and the phenotype centre over the
                phenotyped children
  Q             q_j = (P_j + 1) / (4 N_j + 1) of every variant
  W             the beta(1, 25) density weights of the kept variants
                (C_j + q_j > 0 and q_j <= 1), "kept:weight"
A trio with a missing code at a variant is left out of X, P, C and N_j at
that variant; a father without a line of his own is missing everywhere.
"""
import math

MIS = None
ped = [l.split() for l in open("multi.ped")]
nv = (len(ped[0]) - 6) // 2
geno, info = {}, {}
for r in ped:
    key = (r[0], r[1])
    g = []
    for j in range(nv):
        a, b = r[6 + 2 * j], r[7 + 2 * j]
        g.append(MIS if a == "0" else (a == "C") + (b == "C"))
    geno[key] = g
    info[key] = (r[2], r[3], int(r[5]))

# founder allele frequency of C among typed founders
maf = []
for j in range(nv):
    s = n = 0
    for k, (pa, ma, _) in info.items():
        if pa == "0" and ma == "0" and geno[k][j] is not MIS:
            s += geno[k][j]
            n += 1
    maf.append(s / (2.0 * n))
assert max(maf) < 0.5

# nuclear families: (FID, father, mother) -> children, in file order
nuc = {}
for k, (pa, ma, _) in info.items():
    if pa != "0":
        nuc.setdefault((k[0], pa, ma), []).append(k)


def code(fid, iid, j):
    g = geno.get((fid, iid))
    return MIS if g is None else g[j]


# Table 1: (f, m, c) -> (clear, H0, H1, U, T)
T1 = {(0, 0, 0): (0, 0, 0, 0, 0), (0, 0, 1): (0, 0, 0, 0, 101), (0, 0, 2): (1,),
      (0, 1, 0): (0, 0, 1, 1, 0), (0, 1, 1): (0, 0, 0, 0, 1), (0, 1, 2): (0, 0, 0, 0, 102),
      (0, 2, 0): (1,), (0, 2, 1): (0, 0, 1, 0, 0), (0, 2, 2): (0, 0, 1, 0, 101),
      (1, 0, 0): (0, 1, 0, 1, 0), (1, 0, 1): (0, 0, 0, 0, 1), (1, 0, 2): (0, 0, 0, 0, 102),
      (1, 1, 0): (0, 1, 1, 2, 0), (1, 1, 1): (0, 1, 0, 1, 1), (1, 1, 2): (0, 0, 0, 0, 2),
      (1, 2, 0): (1,), (1, 2, 1): (0, 1, 1, 1, 0), (1, 2, 2): (0, 0, 1, 0, 1),
      (2, 0, 0): (1,), (2, 0, 1): (0, 1, 0, 0, 0), (2, 0, 2): (0, 1, 0, 0, 101),
      (2, 1, 0): (1,), (2, 1, 1): (0, 1, 1, 1, 0), (2, 1, 2): (0, 1, 0, 0, 1),
      (2, 2, 0): (1,), (2, 2, 1): (1,), (2, 2, 2): (0, 1, 1, 0, 0)}


def table2(g, c, d):
    """one parent missing: (clear, U, T)"""
    h = 2 * d * (1 - d)
    r = (1 - d) ** 2
    s = r + h
    l = h / (d * d + h)
    return {(0, 0): (0, h / s, 0), (0, 1): (0, 0, l), (0, 2): (1, 0, 0),
            (1, 0): (0, h / s + 1, 0), (1, 1): (0, d * d + h, s), (1, 2): (0, 0, l + 1),
            (2, 0): (1, 0, 0), (2, 1): (0, h / s, 0), (2, 2): (0, 0, l)}[(g, c)]


def upper(z):
    return 0.5 * math.erfc(z / math.sqrt(2))


def beta_pdf(x, a, b):
    return math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b)
                    + (a - 1) * math.log(x) + (b - 1) * math.log(1 - x))


genes = {}
for l in open("genes_multi.txt"):
    gname, snp = l.split()
    genes.setdefault(gname, []).append(int(snp[1:]) - 1)

out = ["GENE\tBRV01\tBRV05\tT\tMU\tQ\tW"]
for gname in sorted(genes):
    pos = genes[gname]
    # variant mask by the missing share among the members
    mask = []
    for j in pos:
        nmis = nexam = 0
        for (fid, pa, ma), kids in nuc.items():
            for iid in [pa, ma] + [k[1] for k in kids]:
                nexam += 1
                nmis += code(fid, iid, j) is MIS
        mask.append(nmis / nexam <= 0.05)
    # transmission counts of the informative trios of affected children
    UT = []
    for (fid, pa, ma), kids in nuc.items():
        for k in kids:
            if info[k][2] != 2:
                continue
            row, inform = [], False
            for i, j in enumerate(pos):
                f, m, c = code(fid, pa, j), code(fid, ma, j), code(*k, j)
                u = t = 0
                ok = mask[i] and c is not MIS and not (f is MIS and m is MIS)
                if ok and f is not MIS and m is not MIS:
                    e = T1[(f, m, c)]
                    if e[0]:
                        ok = False
                    else:
                        u, t = e[3], e[4]
                elif ok:
                    e = table2(m if f is MIS else f, c, maf[j])
                    if e[0]:
                        ok = False
                    else:
                        u, t = e[1], e[2]
                inform = inform or ok
                row.append((u, t))
            if inform:
                UT.append(row)
    brv = []
    for lim in (0.01, 0.05):
        A = B = 0.0
        for row in UT:
            for i, j in enumerate(pos):
                if mask[i] and maf[j] <= lim:
                    u, t = row[i]
                    A += u
                    B += t - 100 if t >= 100 else t
        brv.append("NA" if A + B == 0 else "%.10g" % upper((B - A) / math.sqrt(A + B)))
    # FB-SKAT over the phenotyped children
    trios = [((fid, pa, ma), k) for (fid, pa, ma), kids in nuc.items() for k in kids if info[k][2] in (1, 2)]
    y = [1.0 if info[k][2] == 2 else 0.0 for _, k in trios]
    N = len(trios)
    X = [[0.0] * len(pos) for _ in trios]
    P = [0.0] * len(pos)
    C = [0.0] * len(pos)
    Nj = [0] * len(pos)
    for t, ((fid, pa, ma), k) in enumerate(trios):
        for i, j in enumerate(pos):
            f, m, c = code(fid, pa, j), code(fid, ma, j), code(*k, j)
            if f is MIS or m is MIS or c is MIS:
                continue
            X[t][i] = c - (f + m) / 2.0
            P[i] += f + m
            C[i] += c
            Nj[i] += 1
    q = [(P[i] + 1) / (4.0 * Nj[i] + 1) for i in range(len(pos))]
    kept = [i for i in range(len(pos)) if C[i] + q[i] > 0 and q[i] <= 1]
    w = {i: beta_pdf(q[i], 1, 25) for i in kept}
    mu = 0.05 if sum(y) == N else sum(y) / N
    S = sum((y[t] - mu) * sum(w[i] * X[t][i] for i in kept) for t in range(N))
    out.append("\t".join([gname, brv[0], brv[1], "%.12g" % (S * S), "%.12g" % mu,
                          ",".join("%.12g" % v for v in q),
                          ",".join("%d:%.12g" % (i, w[i]) for i in kept)]))
with open("ref_multi.tsv", "w") as f:
    f.write("\n".join(out) + "\n")
