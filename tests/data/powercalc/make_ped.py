#!/usr/bin/python3
# Fixtures of the single-phenotype power calculations and the sample
# selection, with the numpy references they are checked against.
#   ped.*  15 samples: a nuclear family with three children, a
#          three-generation family, four unrelated founders
#   unr.*  40 unrelated founders
#   sibs.* 5 sib pairs with their parents' pair kinship given through a
#          relatedness file (sibs.cor: 0.5 within a pair) plus 2 unrelated
# The references: pow2_ref.tsv, the expected noncentrality
#   b²·2q·(tr(V⁻¹K) - w'Kw / t), w = V⁻¹1, t = 1'w, V = sig2g K + sig2e I,
# K twice the kinship from the recursive pedigree definition, and its power
# from scipy.stats.ncx2.
import numpy as np
from scipy.stats import ncx2

def write_bed(pre, fam, nvar=5, seed=1):
    rng = np.random.default_rng(seed)
    n = len(fam)
    with open(pre + ".fam", "w") as f:
        for fid, iid, pat, mat, sex in fam:
            f.write("%s %s %s %s %d %g\n" % (fid, iid, pat, mat, sex, rng.normal()))
    with open(pre + ".bim", "w") as f:
        for v in range(nvar):
            f.write("1\tv%d\t0\t%d\tA\tG\n" % (v + 1, 1000 * (v + 1)))
    with open(pre + ".bed", "wb") as f:
        f.write(bytes([0x6C, 0x1B, 0x01]))
        code = {0: 0b00, 1: 0b10, 2: 0b11}
        for v in range(nvar):
            g = rng.integers(0, 3, n)
            out = bytearray((n + 3) // 4)
            for i in range(n):
                out[i // 4] |= code[int(g[i])] << (2 * (i % 4))
            f.write(bytes(out))

def kinship2(fam):
    # Twice the kinship by the recursive definition, parents before children
    idx = {iid: i for i, (_, iid, _, _, _) in enumerate(fam)}
    n = len(fam)
    K = np.zeros((n, n))
    for i, (_, iid, pat, mat, _) in enumerate(fam):
        for j in range(i):
            _, _, jp, jm, _ = fam[j]
            # kinship(i, j) = (kin(pat_i, j) + kin(mat_i, j)) / 2
            v = 0.0
            if pat != "0":
                v += 0.5 * K[idx[pat], j] + 0.5 * K[idx[mat], j]
            K[i, j] = K[j, i] = v
        K[i, i] = 1.0 + (0.5 * K[idx[pat], idx[mat]] if pat != "0" else 0.0)
    return K

ped = [("F1", "P1", "0", "0", 1), ("F1", "M1", "0", "0", 2),
       ("F1", "C1", "P1", "M1", 1), ("F1", "C2", "P1", "M1", 2), ("F1", "C3", "P1", "M1", 1),
       ("F2", "G1", "0", "0", 1), ("F2", "G2", "0", "0", 2), ("F2", "D1", "G1", "G2", 1),
       ("F2", "S1", "0", "0", 2), ("F2", "K1", "D1", "S1", 1), ("F2", "K2", "D1", "S1", 2),
       ("F3", "U1", "0", "0", 1), ("F4", "U2", "0", "0", 2), ("F5", "U3", "0", "0", 1),
       ("F6", "U4", "0", "0", 2)]
unr = [("U%d" % i, "I%d" % i, "0", "0", 1 + i % 2) for i in range(40)]
write_bed("ped", ped, seed=2)
write_bed("unr", unr, seed=3)

def pow2(K, p, h2):
    q = p * (1 - p)
    b2 = 0.005 / (1.99 * q)
    sig2g = h2 - 2 * b2 * q
    sig2e = 1 - sig2g - 2 * b2 * q
    n = K.shape[0]
    Vi = np.linalg.inv(sig2g * K + sig2e * np.eye(n))
    w = Vi @ np.ones(n)
    t = w.sum()
    nc = b2 * 2 * q * (np.trace(Vi @ K) - w @ K @ w / t)
    return nc, ncx2.sf(3.841458820694124, 1, nc)

with open("pow2_ref.tsv", "w") as f:
    for name, fam in (("ped", ped), ("unr", unr)):
        K = kinship2(fam)
        for p, h2 in ((0.3, 0.5), (0.1, 0.2)):
            nc, pw = pow2(K, p, h2)
            f.write("%s\t%g\t%g\t%.10g\t%.10g\n" % (name, p, h2, nc, pw))
    # unrelated samples: (0.005/0.99)(n - 1) whatever p and h2
    f.write("#unr closed form\t%.10g\n" % (0.005 / 0.99 * 39))
