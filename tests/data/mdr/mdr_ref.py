#!/usr/bin/python3
# Independent reference of multifactor dimensionality reduction, written
# from the published definitions (Ritchie et al. 2001; generalized MDR, Lou
# et al. 2007; fuzzy MDR, Jung et al.) and the rules of this program:
#  - samples with a missing phenotype/covariate are left out; a sample with
#    a missing genotype at a variant of the combination is counted nowhere;
#  - cell = 3^(k-1) g1 + ... + gk; a cell is high-risk when its training
#    cases outnumber its training controls (GMDR: when the training
#    samples' null-model scores in it sum to more than 0);
#  - value (TP + TN) / all over the evaluation samples (test fold, or all
#    samples without folds), in float32; fuzzy: membership-weighted on the
#    training counts;
#  - folds: cases and controls each in K consecutive blocks, block k from
#    floor(k n / K + 0.5) to floor((k + 1) n / K + 0.5);
#  - p-values: (1 + #{v_perm >= v}) / (P + 1), permutations drawn with the
#    C library's srandom(seed) / rand(): entry j = the (rand() % (n - j))-th
#    of the positions not drawn yet; class and score move together.
# Usage: mdr_ref.py PREFIX OUT [--order k] [--cv K] [--top N] [--nperm P
#   --seed S] [--gmdr] [--fuzzy] [--traits FILE --pheno COL --cov COL]
#   [--genes FILE [--pvalrange LO HI]]
# --genes: combinations only within each gene of FILE (lines "NAME VAR...";
# genes in name order, variants in the line's order), one buffer over all
# genes; --pvalrange: without folds, rows outside [LO, HI] are not written.
# Writes OUT.mdr.res or OUT.mdr.cv<k>.res and OUT.mdr.cv.res as the
# program does.
import argparse, ctypes, itertools, math, sys
import numpy as np

ap = argparse.ArgumentParser()
ap.add_argument("prefix"); ap.add_argument("out")
ap.add_argument("--order", type=int, default=1)
ap.add_argument("--cv", type=int, default=1)
ap.add_argument("--top", type=int, default=0)
ap.add_argument("--nperm", type=int, default=-1)
ap.add_argument("--seed", type=int, default=0)
ap.add_argument("--gmdr", action="store_true")
ap.add_argument("--fuzzy", action="store_true")
# the published rule: threshold = training case/control ratio, value =
# (sensitivity + specificity) / 2
ap.add_argument("--published", action="store_true")
ap.add_argument("--genes")
ap.add_argument("--pvalrange", type=float, nargs=2)
ap.add_argument("--traits"); ap.add_argument("--pheno"); ap.add_argument("--cov")
a = ap.parse_args()

fam = [l.split() for l in open(a.prefix + ".fam")]
bim = [l.split() for l in open(a.prefix + ".bim")]
n0, V = len(fam), len(bim)
raw = np.fromfile(a.prefix + ".bed", dtype=np.uint8)[3:]
nb = (n0 + 3) // 4
G = np.full((V, n0), -9, dtype=np.int64)
val = {0b00: 2, 0b10: 1, 0b11: 0, 0b01: -9}     # copies of the first allele
for j in range(V):
    by = raw[j * nb:(j + 1) * nb]
    for i in range(n0):
        G[j, i] = val[(int(by[i // 4]) >> (2 * (i % 4))) & 3]
# the program counts the second (alternative) allele
G = np.where(G < 0, -9, 2 - G)
names = [b[1] for b in bim]

tr = {}
if a.traits:
    rows = [l.split() for l in open(a.traits)]
    hdr = rows[0]; tr = {(r[0], r[1]): r for r in rows[1:]}
col = lambda name: np.array([float(tr[(f[0], f[1])][hdr.index(name)]) for f in fam])
if a.pheno:
    y = col(a.pheno); miss = (y == -9); cont = True
else:
    st = np.array([int(f[5]) for f in fam])
    miss = ~np.isin(st, [1, 2]); y = (st == 2).astype(float); cont = False
X = [np.ones(n0)]
if a.cov:
    c = col(a.cov); miss |= (c == -9); X.append(c)
keep = np.where(~miss)[0]
y = y[keep]; X = np.array([x[keep] for x in X]).T; G = G[:, keep]; n = len(keep)

score = None
if a.gmdr:
    if cont:
        b = np.linalg.lstsq(X, y, rcond=None)[0]
        score = y - X @ b
    else:
        beta = np.zeros(X.shape[1])
        for _ in range(100):
            mu = 1 / (1 + np.exp(-X @ beta))
            step = np.linalg.solve(X.T @ (X * (mu * (1 - mu))[:, None]), X.T @ (y - mu))
            beta += step
            if np.abs(step).sum() < 1e-12: break
        score = y - 1 / (1 + np.exp(-X @ beta))
    cls = (score >= 0).astype(int)
else:
    cls = (y != 0).astype(int)

K = a.cv
fold = np.zeros(n, dtype=int)
if K > 1:
    for idx in (np.where(cls == 1)[0], np.where(cls == 0)[0]):
        m = len(idx)
        for k in range(K):
            s, e = math.floor(k * m / K + 0.5), math.floor((k + 1) * m / K + 0.5)
            fold[idx[s:e]] = k

def value(cells, c, sc, f):
    """Value in fold f (f None: all samples train and evaluate)"""
    C = 3 ** a.order
    ok = cells >= 0
    tr = ok & ((fold != f) if f is not None else True)
    ev = ok & ((fold == f) if f is not None else True)
    A = np.bincount(cells[tr & (c == 1)], minlength=C)
    B = np.bincount(cells[tr & (c == 0)], minlength=C)
    if a.fuzzy:
        T = A.sum() / B.sum(); S = [0.0] * 4
        for q in range(C):
            r = A[q] / B[q] if B[q] else A[q] / 0.1
            if A[q] == 0: r += 0.1
            x = math.log10(r / T)
            if x <= -0.5: L, H = 1.0, 0.0
            elif x >= 0.5: L, H = 0.0, 1.0
            else:
                L = 1 / (1 + ((x + 0.5) / (x - 0.5)) ** 2); H = 1 / (1 + ((x - 0.5) / (x + 0.5)) ** 2)
            S[0] += A[q] * H; S[1] += B[q] * H; S[2] += B[q] * L; S[3] += A[q] * L
        return np.float32(S[0] + S[2]) / np.float32(S[0] + S[2] + S[1] + S[3])
    if a.published:
        T = A.sum() / B.sum()
        high = np.array([(A[q] / B[q] > T) if B[q] else A[q] > 0 for q in range(C)])
        EA = np.bincount(cells[ev & (c == 1)], minlength=C)
        EB = np.bincount(cells[ev & (c == 0)], minlength=C)
        tp, fn = EA[high].sum(), EA[~high].sum(); tn, fp = EB[~high].sum(), EB[high].sum()
        return np.float32((tp / (tp + fn) + tn / (tn + fp)) / 2)
    if sc is not None:
        cs = np.bincount(cells[tr & (c == 1)], weights=sc[tr & (c == 1)], minlength=C)
        ts = np.bincount(cells[tr & (c == 0)], weights=sc[tr & (c == 0)], minlength=C)
        high = cs + ts > 0
    else:
        high = A > B
    EA = np.bincount(cells[ev & (c == 1)], minlength=C)
    EB = np.bincount(cells[ev & (c == 0)], minlength=C)
    good = int(EA[high].sum() + EB[~high].sum()); tot = int(EA.sum() + EB.sum())
    with np.errstate(invalid="ignore"):
        return np.float32(good) / np.float32(tot)

perms = []
if a.nperm >= 0:
    libc = ctypes.CDLL("libc.so.6")
    libc.srandom(ctypes.c_uint(a.seed))
    for p in range(a.nperm):
        rem = list(range(n)); pm = []
        for j in range(n):
            pm.append(rem.pop(libc.rand() % (n - j)))
        perms.append(np.array(pm))

if a.genes:
    gl = sorted((l.split() for l in open(a.genes) if l.split()), key=lambda g: g[0].encode())
    combs = [c for g in gl for c in itertools.combinations([names.index(x) for x in g[1:]], a.order)]
else:
    combs = list(itertools.combinations(range(V), a.order))
res = [[] for _ in range(K)]
for cmb in combs:
    cells = np.zeros(n, dtype=np.int64); bad = np.zeros(n, dtype=bool)
    for j in cmb:
        cells = cells * 3 + np.maximum(G[j], 0); bad |= G[j] < 0
    cells[bad] = -1
    for f in range(K):
        v = value(cells, cls, score, f if K > 1 else None)
        if a.nperm >= 0:
            cnt = 1
            for pm in perms:
                vk = value(cells, cls[pm], None if score is None else score[pm], None)
                if vk >= v: cnt += 1
            v = np.float32("nan") if np.isnan(v) else np.float32(cnt / (a.nperm + 1))
        res[f].append((cmb, float(v)))

def rank(rows, desc):
    key = lambda r: (math.isnan(r[1]), -r[1] if desc else r[1])
    return sorted(rows, key=key)        # stable: ties stay in offered order

def fmt(v): return "NA" if math.isnan(v) else "%g" % v

def hdr(last): return "\t".join(["SNP%d" % (k + 1) for k in range(a.order)] + [last]) + "\n"

kept = []
for f in range(K):
    rows = res[f]
    if a.top: rows = rank(rows, a.nperm < 0)[:a.top]
    kept.append(rows)
    fn = a.out + (".mdr.res" if K == 1 else ".mdr.cv%d.res" % f)
    with open(fn, "w") as o:
        o.write(hdr("P_MDR" if a.nperm >= 0 else "BAL_ACC"))
        for cmb, v in rows:
            if a.pvalrange and K == 1 and not (a.pvalrange[0] <= v <= a.pvalrange[1]): continue
            o.write("\t".join(names[j] for j in cmb) + "\t" + fmt(v) + "\n")
if K > 1:
    d = {}
    for f in range(K):
        for cmb, v in kept[f]:
            d.setdefault("".join("%d " % j for j in cmb), (cmb, []))[1].append(v)
    ent = []
    for key in sorted(d, key=lambda s: s.encode()):
        cmb, vs = d[key]
        ent.append((len(vs), cmb, min([1.0] + vs), max([0.0] + vs), sum(vs) / len(vs)))
    ent.sort(key=lambda e: (-e[0], math.isnan(e[4]), -e[4] if not math.isnan(e[4]) else 0))
    with open(a.out + ".mdr.cv.res", "w") as o:
        o.write("\t".join(["SNP%d" % (k + 1) for k in range(a.order)] + ["CVC", "MIN_BA", "MAX_BA", "MEAN_BA"]) + "\n")
        for c, cmb, lo, hi, mean in ent:
            o.write("\t".join(names[j] for j in cmb) + "\t%d\t%s\t%s\t%s\n" % (c, fmt(lo), fmt(hi), fmt(mean)))
