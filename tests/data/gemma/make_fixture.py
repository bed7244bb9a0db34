#!/usr/bin/python3
# Fixture of the exact mixed-model association (--gemma) and references of
# its engine, written from the published definitions with dense numpy
# algebra (no eigenbasis recursions):
#   fx.bed/.bim/.fam   60 families (2 founders, 3 children) = 300 samples,
#                      2,000 variants by Mendelian transmission, no missing
#                      genotype; variant 4 monomorphic; variant 9 is 1 in
#                      every sample that has the phenotype and every
#                      covariate (and 0, 2 in the others)
#   fx.pheno           FID IID Y C1 C2: Y polygenic (200 causal variants,
#                      h^2 about 0.6) plus 0.5 C1 - 0.3 C2; 12 samples lack
#                      Y, one sample lacks C2
#   engine.txt         a small model (n 25, intercept and 2 covariates, a
#                      tested variable x and y, eigenvalues d) and, at five
#                      variance ratios, with H = diag(lambda d + 1) and
#                      P = H^-1 - H^-1 W (W' H^-1 W)^-1 W' H^-1 for the null
#                      (W) and the full (W, x) design: y'Py, y'PPy, y'PPPy,
#                      x'Px, x'Py, tr P, tr PP
# Run: /usr/bin/python3 make_fixture.py (in this folder).
import numpy as np

rng = np.random.default_rng(20261215)
NF, NV = 60, 2000
rows = []
for f in range(NF):
    rows += [("S%d" % f, "P", "0", "0", 1), ("S%d" % f, "M", "0", "0", 2)]
    rows += [("S%d" % f, "C%d" % k, "P", "M", 1 + (k % 2)) for k in range(3)]
n = len(rows)
freq = rng.uniform(0.05, 0.5, NV)
G = np.zeros((n, NV), dtype=int)
for f in range(NF):
    b = 5 * f
    hp = rng.random((2, NV)) < freq
    hm = rng.random((2, NV)) < freq
    G[b] = hp.sum(0)
    G[b + 1] = hm.sum(0)
    for k in range(3):
        G[b + 2 + k] = hp[rng.integers(0, 2, NV), np.arange(NV)] + hm[rng.integers(0, 2, NV), np.arange(NV)]
G[:, 4] = 0

causal = rng.choice(np.arange(20, NV), 200, replace=False)
Z = G[:, causal] - G[:, causal].mean(0)
gv = Z @ rng.normal(0, 1, 200)
gv = gv / gv.std() * np.sqrt(1.5)
C1 = rng.normal(0, 1, n)
C2 = rng.integers(20, 60, n).astype(float)
Y = 2.0 + 0.5 * C1 - 0.03 * C2 + gv + rng.normal(0, 1, n)
miss_y = rng.choice(n, 12, replace=False)
miss_c = [i for i in range(n) if i not in miss_y][7]
ok = np.ones(n, dtype=bool)
ok[miss_y] = False
ok[miss_c] = False
G[:, 9] = np.where(ok, 1, (np.arange(n) % 2) * 2)

with open("fx.fam", "w") as h:
    for r in rows:
        h.write("%s %s %s %s %d -9\n" % r)
with open("fx.bim", "w") as h:
    for v in range(NV):
        h.write("%d\tv%d\t0\t%d\tA\tG\n" % (1 + v // 1000, v, 1000 + 100 * v))
with open("fx.bed", "wb") as h:
    h.write(bytes([0x6c, 0x1b, 0x01]))
    code = {0: 3, 1: 2, 2: 0}   # count of the second allele: 2 = hom. A2 (00)
    for v in range(NV):
        by = bytearray((n + 3) // 4)
        for i in range(n):
            by[i // 4] |= code[G[i, v]] << (2 * (i % 4))
        h.write(bytes(by))
with open("fx.pheno", "w") as h:
    h.write("FID IID Y C1 C2\n")
    for i, r in enumerate(rows):
        y = "-9" if i in miss_y else "%.6f" % Y[i]
        c2 = "-9" if i == miss_c else "%.0f" % C2[i]
        h.write("%s %s %s %.6f %s\n" % (r[0], r[1], y, C1[i], c2))

# Engine references
m = 25
d = np.sort(rng.gamma(1.0, 1.5, m))[::-1]
W = np.vstack([np.ones(m), rng.normal(0, 1, m), rng.normal(0, 1, m)])
x = rng.normal(0, 1, m) + 0.3 * W[1]
y = rng.normal(0, 1, m) + 0.5 * x
def P_of(D, lam):
    Hi = np.diag(1.0 / (lam * d + 1.0))
    return Hi - Hi @ D.T @ np.linalg.inv(D @ Hi @ D.T) @ D @ Hi
with open("engine.txt", "w") as h:
    h.write("d " + " ".join("%.17g" % v for v in d) + "\n")
    for r in range(3):
        h.write("W " + " ".join("%.17g" % v for v in W[r]) + "\n")
    h.write("x " + " ".join("%.17g" % v for v in x) + "\n")
    h.write("y " + " ".join("%.17g" % v for v in y) + "\n")
    for lam in (1e-5, 0.03, 0.7, 12.0, 5e4):
        P0 = P_of(W, lam)
        P1 = P_of(np.vstack([W, x]), lam)
        for tag, P in (("null", P0), ("full", P1)):
            PP = P @ P
            vals = [y @ P @ y, y @ PP @ y, y @ PP @ P @ y, x @ P @ x, x @ P @ y, np.trace(P), np.trace(PP)]
            h.write("%s %.17g " % (tag, lam) + " ".join("%.17g" % v for v in vals) + "\n")
    # Ordinary least squares with K = 0: residual sums of squares
    for tag, D in (("rss_null", W), ("rss_full", np.vstack([W, x]))):
        b = np.linalg.lstsq(D.T, y, rcond=None)[0]
        h.write("%s %.17g\n" % (tag, np.sum((y - D.T @ b) ** 2)))
