#!/usr/bin/python3
"""Fixtures of the PCA and pruning cases of tests/e2e/test_prunepca.sh and
their references, written from the definitions independently of the
program (seeded numpy; run once, outputs committed).

PCA (samples of two or three populations, 20 variants of which 6 are rare,
so that 14 have a founder allele frequency in --cormaf (0.05,1]; 2% missing
calls among the common ones):
  pcasmall.*   40 samples
  pcawide.*    300 samples
  NAME.numpy.pc   FID IID and the scores lambda_c v_c, c = 1..5, of
                  numpy.linalg.eigh of the relatedness R = Z Z' / M (Z the
                  standardised genotypes of the usable variants, the
                  frequency (A + 0.5) / (N + 1) of the founders' calls,
                  missing calls at the mean); the first five of pcasmall
                  and four of pcawide lie 2% or more apart
  NAME.numpy.eig  the five leading eigenvalues, then the trace of R
Pruning (200 founders, chromosomes 1 and 2 of 300 and 200 variants in
haplotype blocks, 8% of them without variation: all 0, all 1 or all 2):
  ld.*         the variants in position order
  unsorted.*   the same genotypes, the variant lines in pieces out of
               order (as a concatenation or merge of files would leave
               them)
  miss.*       ld with 10% of the calls missing
  REF_W_S_T.in the names kept by the rule of docs/marker-ld.md, in
               dataset order: per chromosome in position order, a variant
               without variation among the founders goes first; windows of
               W variants every S; within a window repeated passes, each
               later kept variant against the earlier kept ones: the first
               pair with r^2 > T (r over the founders called at both, NaN
               never above) loses the one of smaller founder minor-allele
               frequency (the earlier on a tie); under VIF pairs above
               0.999999 in |r| of the covariance (over the pairs' calls,
               divisor their count; variances of each variant's calls),
               then the largest diagonal element of the pseudo-inverse of
               the window's correlations (the first of equal ones) goes
               while above T
"""
import os
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20270311)


def write_bed(prefix, G, fam, bim):
    """G: samples x variants, codes 0/1/2 of the second allele, -9 missing"""
    n, m = G.shape
    with open(os.path.join(here, prefix + ".fam"), "w") as f:
        for r in fam: f.write(" ".join(map(str, r)) + "\n")
    with open(os.path.join(here, prefix + ".bim"), "w") as f:
        for b in bim: f.write("%d\t%s\t0\t%d\tA\tG\n" % b)
    code = {0: 0b00, 1: 0b10, 2: 0b11, -9: 0b01}
    nb = (n + 3) // 4
    with open(os.path.join(here, prefix + ".bed"), "wb") as f:
        f.write(bytes([0x6c, 0x1b, 0x01]))
        for j in range(m):
            b = bytearray(nb)
            for i in range(n):
                b[i // 4] |= code[int(G[i, j])] << (2 * (i % 4))
            f.write(bytes(b))


# ---------------------------------------------------------------- PCA

def make_pca(prefix, sizes, K):
    n = sum(sizes)
    m, rare = 20, [2, 5, 9, 12, 16, 19]
    common = [j for j in range(m) if j not in rare]
    G = np.zeros((n, m), dtype=int)
    base = rng.uniform(0.25, 0.75, m)
    row = 0
    for k, s in enumerate(sizes):
        p = np.clip(base + rng.normal(0, 0.2, m), 0.05, 0.95)
        G[row:row + s] = rng.binomial(2, p, size=(s, m))
        row += s
    # rare: exactly 1..3 copies of the second allele in all
    for t, j in enumerate(rare):
        G[:, j] = 0
        for i in rng.choice(n, size=1 + t % 3, replace=False): G[i, j] = 1
    miss = rng.random((n, m)) < 0.02
    miss[:, rare] = False
    G[miss] = -9
    fam = [("P%d" % i, "P%d" % i, 0, 0, 1 + i % 2, -9) for i in range(n)]
    bim = [(1, "s%d" % (j + 1), 1000 * (j + 1)) for j in range(m)]
    write_bed(prefix, G, fam, bim)
    ok = G != -9
    A = np.where(ok, G, 0).sum(0)
    N = 2 * ok.sum(0)
    p = (A + 0.5) / (N + 1.0)
    use = np.minimum(p, 1 - p) > 0.05
    assert use.sum() == 14, use.sum()
    Z = np.where(ok, (G - 2 * p) / np.sqrt(2 * p * (1 - p)), 0.0)[:, use]
    R = Z @ Z.T / use.sum()
    w, V = np.linalg.eigh(R)
    o = np.argsort(w)[::-1]
    w, V = w[o], V[:, o]
    # the K compared components are separated (their axes determined)
    for c in range(K):
        assert w[c] - w[c + 1] > 0.02 * w[c], (prefix, c, w[:7])
    with open(os.path.join(here, prefix + ".numpy.pc"), "w") as f:
        f.write("FID\tIID" + "".join("\tPC%d" % (c + 1) for c in range(5)) + "\n")
        for i, r in enumerate(fam):
            f.write("%s\t%s" % (r[0], r[1]) + "".join("\t%.10g" % (w[c] * V[i, c]) for c in range(5)) + "\n")
    with open(os.path.join(here, prefix + ".numpy.eig"), "w") as f:
        for x in w[:5]: f.write("%.12g\n" % x)
        f.write("%.12g\n" % np.trace(R))


# ------------------------------------------------------------ pruning

def make_ld():
    n, sizes = 200, {1: 300, 2: 200}
    cols, bim = [], []
    for c, m in sizes.items():
        pos, made = 0, 0
        while made < m:
            L = min(int(rng.integers(4, 16)), m - made)
            hap = rng.random((4, L)) < rng.uniform(0.1, 0.9, L)
            w = rng.dirichlet(np.ones(4))
            h = hap[rng.choice(4, size=(n, 2), p=w)]        # n x 2 x L
            h ^= rng.random(h.shape) < 0.04
            g = h.sum(1).astype(int)                         # n x L
            for j in range(L):
                if rng.random() < 0.08: g[:, j] = int(rng.integers(0, 3))
                pos += int(rng.integers(1, 4000))
                made += 1
                cols.append(g[:, j])
                bim.append((c, "c%dv%d" % (c, made), pos))
    G = np.array(cols).T
    fam = [("F%d" % i, "I%d" % i, 0, 0, 1 + i % 2, -9) for i in range(n)]
    return G, fam, bim


def prune(G, bim, W, S, T, vif):
    m = len(bim)
    keep = np.ones(m, dtype=bool)
    ok = G != -9
    def var(j):
        x = G[ok[:, j], j].astype(float)
        return ((x * x).sum() - x.sum() ** 2 / len(x)) / len(x) if len(x) >= 2 else 0.0
    def r_pair(a, b):
        s = ok[:, a] & ok[:, b]
        l = s.sum()
        if l == 0: return np.nan
        x, y = G[s, a].astype(float), G[s, b].astype(float)
        vx = l * (x * x).sum() - x.sum() ** 2
        vy = l * (y * y).sum() - y.sum() ** 2
        if vx == 0 or vy == 0: return np.nan
        return (l * (x * y).sum() - x.sum() * y.sum()) / np.sqrt(vx * vy)
    def cov(a, b):
        s = ok[:, a] & ok[:, b]
        l = s.sum()
        if l < 2: return 0.0
        x, y = G[s, a].astype(float), G[s, b].astype(float)
        return ((x * y).sum() - x.sum() * y.sum() / l) / l
    def maf2(j):
        # the minor-allele count and the allele number (compared exactly)
        x = G[ok[:, j], j]
        a = int(x.sum())
        return min(a, 2 * len(x) - a), 2 * len(x)
    def smaller(i, j):
        (ai, ni), (aj, nj) = maf2(i), maf2(j)
        return ai * nj < aj * ni
    chroms = {}
    for j, b in enumerate(bim): chroms.setdefault(b[0], []).append(j)
    for c in sorted(chroms):
        L = sorted(chroms[c], key=lambda j: (bim[j][2], j))
        for j in L:
            if not var(j) > 0: keep[j] = False
        for s in range(0, len(L), S):
            idx = [j for j in L[s:s + W] if keep[j]]
            k = len(idx)
            if k < 2: continue
            if vif:
                C = np.array([[cov(a, b) for b in idx] for a in idx])
                R = C / np.sqrt(np.outer(np.diag(C), np.diag(C)))
                above = lambda i, j: not abs(R[i, j]) <= 0.999999
            else:
                R = np.array([[r_pair(a, b) for b in idx] for a in idx])
                above = lambda i, j: R[i, j] * R[i, j] > T
            fl = np.ones(k, dtype=bool)
            changed = True
            while changed:
                changed = False
                for i in range(1, k):
                    if not fl[i]: continue
                    for j in range(i):
                        if fl[j] and above(i, j):
                            if smaller(idx[i], idx[j]): fl[i] = False
                            else: fl[j] = False
                            changed = True
                            break
            while vif and fl.sum() >= 2:
                on = np.where(fl)[0]
                V = np.diag(np.linalg.pinv(R[np.ix_(on, on)]))
                # the first of the largest, values within the rounding
                # (1e-9 relative) counting as equal: two variants alone
                # in a window have equal VIFs
                t = int(np.argmax(V >= V.max() * (1 - 1e-9)))
                if not V[t] > T: break
                fl[on[t]] = False
            for i in range(k):
                if not fl[i]: keep[idx[i]] = False
    return [bim[j][1] for j in range(m) if keep[j]]


def write_ref(name, names):
    with open(os.path.join(here, name + ".in"), "w") as f:
        f.write("".join(s + "\n" for s in names))


if __name__ == "__main__":
    make_pca("pcasmall", [20, 20], 5)
    make_pca("pcawide", [100, 120, 80], 4)
    G, fam, bim = make_ld()
    assert len({(b[0], b[2]) for b in bim}) == len(bim)
    write_bed("ld", G, fam, bim)
    # pieces of 5 to 40 consecutive variants in a random order, every
    # third one reversed, the two chromosomes mixed
    pieces, j = [], 0
    while j < len(bim):
        L = int(rng.integers(5, 41))
        if j + L > len(bim) or bim[j][0] != bim[min(j + L, len(bim)) - 1][0]:
            L = next(t for t in range(j, len(bim)) if t + 1 == len(bim) or bim[t + 1][0] != bim[j][0]) - j + 1
        pieces.append(list(range(j, j + L)))
        j += L
    order = []
    for t, k in enumerate(rng.permutation(len(pieces))):
        order += pieces[k][::-1] if t % 3 == 2 else pieces[k]
    write_bed("unsorted", G[:, order], fam, [bim[j] for j in order])
    GM = G.copy()
    GM[rng.random(G.shape) < 0.10] = -9
    write_bed("miss", GM, fam, bim)
    ubim = [bim[j] for j in order]
    # the lines' order changes no kept set, only the order of the list
    for vif, runs in [(False, [(20, 2, 0.3), (1, 1, 0.5), (3, 5, 0.5)]), (True, [(20, 2, 2.0), (1, 1, 2.0), (3, 5, 2.0)])]:
        for W, S, T in runs:
            name = "%s_%d_%d_%g" % ("vif_ld" if vif else "ld", W, S, T)
            kept = prune(G, bim, W, S, T, vif)
            write_ref(name, kept)
            if (W, S) != (1, 1):
                ukept = prune(G[:, order], ubim, W, S, T, vif)
                assert sorted(ukept) == sorted(kept), name
                write_ref(name.replace("ld", "unsorted"), ukept)
    write_ref("miss_20_2_0.3", prune(GM, bim, 20, 2, 0.3, False))
