#!/usr/bin/python3
# Fixtures of the MDR tests (seeded; run once, outputs committed):
#  mx.bed/bim/fam: 1,000 unrelated samples (500 cases, 500 controls in
#    mixed order), 10 variants, about 2% missing genotypes; status depends
#    on an XOR-like interaction of variants v3 and v7 (no marginal effect).
#  mx.traits: a continuous trait Q (v3 x v7 plus noise) and a covariate C1.
#  bal.bed/bim/fam: 400 samples (200/200), 6 variants, no missing calls,
#    a strong interaction of b1 and b4 (the published-definition check).
import numpy as np

def write_bed(name, G, status, vnames):
    n, v = G.shape
    with open(name + ".fam", "w") as f:
        for i in range(n):
            f.write("F%04d I%04d 0 0 %d %d\n" % (i, i, 1 + (i % 2), 2 if status[i] else 1))
    with open(name + ".bim", "w") as f:
        for j in range(v):
            f.write("1\t%s\t0\t%d\tA\tG\n" % (vnames[j], 1000 * (j + 1)))
    # plink codes: 00 hom A1, 10 het, 11 hom A2, 01 missing; count of A1 here
    code = {2: 0b00, 1: 0b10, 0: 0b11, -9: 0b01}
    with open(name + ".bed", "wb") as f:
        f.write(bytes([0x6C, 0x1B, 0x01]))
        for j in range(v):
            by = bytearray((n + 3) // 4)
            for i in range(n):
                by[i // 4] |= code[int(G[i, j])] << (2 * (i % 4))
            f.write(bytes(by))

rng = np.random.default_rng(20261215)
n, v = 1000, 10
G = rng.binomial(2, 0.4, size=(n, v))
risk = ((G[:, 3] == 1) ^ (G[:, 7] == 1)).astype(float)
p = 0.25 + 0.5 * risk
status = np.zeros(n, dtype=int)
# exactly 500 cases: the 500 with the highest latent draw
lat = rng.random(n) + 0.6 * risk
status[np.argsort(-lat)[:500]] = 1
Q = 0.8 * G[:, 3] * (G[:, 7] - 1) + rng.normal(0, 1, n)
C1 = rng.normal(0, 1, n)
Gm = G.copy()
Gm[rng.random((n, v)) < 0.02] = -9
write_bed("mx", Gm, status, ["v%d" % j for j in range(v)])
with open("mx.traits", "w") as f:
    f.write("FID IID Q C1\n")
    for i in range(n):
        f.write("F%04d I%04d %.6f %.6f\n" % (i, i, Q[i], C1[i]))

n2, v2 = 400, 6
G2 = rng.binomial(2, 0.5, size=(n2, v2))
r2 = ((G2[:, 1] == 1) ^ (G2[:, 4] == 1)).astype(float)
lat2 = rng.random(n2) + 1.5 * r2
st2 = np.zeros(n2, dtype=int)
st2[np.argsort(-lat2)[:200]] = 1
write_bed("bal", G2, st2, ["b%d" % j for j in range(v2)])

# nan.bed/bim/fam: 40 samples (20/20), 4 variants, n0 missing everywhere
# (every combination with it has no counted sample: value NaN)
G3 = rng.binomial(2, 0.5, size=(40, 4))
G3[:, 0] = -9
write_bed("nan", G3, np.arange(40) % 2, ["n%d" % j for j in range(4)])

# hm.bed/bim/fam: 48 samples (24/24), 7 variants, no missing calls (seed
# chosen with hmdr_ref.py): with --top 4 --hmdrall 1,1 the second level
# meets a 4-variant candidate whose value equals minP[4] = 0.9375 of the
# first level; the strict rule drops it (a >= rule would keep h0,h1,h2,h5)
rh = np.random.default_rng(5)
G4 = rh.binomial(2, 0.5, size=(48, 7))
st4 = np.arange(48) % 2
rh.shuffle(st4)
write_bed("hm", G4, st4, ["h%d" % j for j in range(7)])

# wide.bed/bim/fam: 300 samples (150 cases, 150 controls, alternating), 90
# variants, about 3% missing genotypes, no effect: thousands of pairs, so
# that the search hands out many chunks (thread-count checks)
rng5 = np.random.default_rng(33)
n5, v5 = 300, 90
G5 = rng5.binomial(2, rng5.uniform(0.1, 0.5, v5), size=(n5, v5))
G5[rng5.random((n5, v5)) < 0.03] = -9
write_bed("wide", G5, np.arange(n5) % 2, ["w%d" % j for j in range(v5)])
