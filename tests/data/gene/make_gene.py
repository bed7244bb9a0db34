#!/usr/bin/python3
# Fixture of the gene-level tests:
#   gene.bed/.bim/.fam  50 nuclear families (2 founders, 2 children), 200
#                       samples, 30 genes of 6 variants on chromosome 1
#                       (frequencies 0.005-0.2, G25-G28 0.001-0.006; Mendelian
#                       transmission),
#                       ~1% missing genotypes on genes G00-G09; variant 0 of
#                       G05 monomorphic, every variant of G29 on chromosome 23
#                       (X) with G29's first one monomorphic
#   traits.txt          B (1 control, 2 case, liability of the G01-G03 burden), Q
#                       (continuous) and covariate AGE
#   traits_miss.txt     the same with AGE missing for F03 C1
#   traits_mono.txt     Q missing for the carriers of the rarest variant of G26
#   genes_mono.txt      G26, and G26m without that variant
#   genes.txt           gene definitions, list form
#   kin.txt             twice the pedigree kinship (the --cor matrix)
# Run: /usr/bin/python3 make_gene.py (in this folder).
import numpy as np

rng = np.random.default_rng(20261216)
NF, NG, NVG = 50, 30, 6
NV = NG * NVG
fid, iid, pat, mat, sex = [], [], [], [], []
for f in range(NF):
    for m, (p, q, s) in enumerate([("0", "0", 1), ("0", "0", 2), ("P", "M", 1), ("P", "M", 2)]):
        fid.append("F%02d" % f); iid.append(["P", "M", "C1", "C2"][m])
        pat.append(p); mat.append(q); sex.append(s if m < 2 else int(rng.integers(1, 3)))
n = len(iid)
freq = rng.uniform(0.005, 0.2, NV)
freq[25 * NVG:29 * NVG] = rng.uniform(0.001, 0.006, 4 * NVG)
G = np.zeros((n, NV), dtype=int)
for f in range(NF):
    b = 4 * f
    hp = rng.random((2, NV)) < freq
    hm = rng.random((2, NV)) < freq
    G[b] = hp.sum(0); G[b + 1] = hm.sum(0)
    for c in (2, 3):
        G[b + c] = hp[rng.integers(0, 2, NV), np.arange(NV)] + hm[rng.integers(0, 2, NV), np.arange(NV)]
G[:, 5 * NVG] = 0
G[:, 29 * NVG] = 0
miss = np.zeros((n, NV), dtype=bool)
miss[:, :10 * NVG] = rng.random((n, 10 * NVG)) < 0.01

K = np.zeros((n, n))
for f in range(NF):
    b = 4 * f
    blk = np.array([[1, 0, .5, .5], [0, 1, .5, .5], [.5, .5, 1, .5], [.5, .5, .5, 1]])
    K[b:b + 4, b:b + 4] = blk
burden = G[:, NVG:4 * NVG].sum(1)
age = rng.normal(0, 1, n)
fam_eff = np.repeat(rng.normal(0, 0.7, NF), 4)
liab = 0.8 * burden + 0.3 * age + fam_eff + rng.normal(0, 1, n)
B = (liab > np.quantile(liab, 0.6)).astype(int)
Q = 0.5 * burden + 0.4 * age + fam_eff + rng.normal(0, 1, n)

code = {0: 0b00, 1: 0b10, 2: 0b11}
with open("gene.bed", "wb") as h:
    h.write(bytes([0x6c, 0x1b, 0x01]))
    for v in range(NV):
        by = bytearray((n + 3) // 4)
        for i in range(n):
            c = 0b01 if miss[i, v] else code[G[i, v]]
            by[i // 4] |= c << (2 * (i % 4))
        h.write(bytes(by))
with open("gene.bim", "w") as h:
    for v in range(NV):
        chrom = 23 if v // NVG == 29 else 1
        h.write("%d\tv%03d\t0\t%d\tA\tG\n" % (chrom, v, 1000 + 100 * v))
with open("gene.fam", "w") as h:
    for i in range(n):
        h.write("%s %s %s %s %d -9\n" % (fid[i], iid[i], pat[i], mat[i], sex[i]))
with open("traits.txt", "w") as h:
    h.write("FID IID B Q AGE\n")
    for i in range(n):
        h.write("%s %s %d %.6f %.6f\n" % (fid[i], iid[i], B[i] + 1, Q[i], age[i]))
with open("genes.txt", "w") as h:
    for g in range(NG):
        h.write("G%02d %s\n" % (g, " ".join("v%03d" % (g * NVG + k) for k in range(NVG))))
with open("kin.txt", "w") as h:
    for i in range(n):
        h.write(" ".join("%g" % x for x in K[i]) + "\n")
# The same traits with AGE missing for one sample (F03 C1)
with open("traits_miss.txt", "w") as h:
    h.write("FID IID B Q AGE\n")
    for i in range(n):
        a = "-9" if (fid[i], iid[i]) == ("F03", "C1") else "%.6f" % age[i]
        h.write("%s %s %d %.6f %s\n" % (fid[i], iid[i], B[i] + 1, Q[i], a))
# Q missing for the carriers of G26's rarest variant, which is then
# monomorphic among the samples a continuous analysis keeps; genes_mono.txt
# defines G26 and G26m, the same gene without that variant
g26 = [v for v in range(26 * NVG, 27 * NVG) if G[~miss[:, v], v].sum() > 0]
rare = min(g26, key=lambda v: (G[~miss[:, v], v].sum() / (2.0 * (~miss[:, v]).sum()), v))
carr = set(np.where(G[:, rare] > 0)[0])
with open("traits_mono.txt", "w") as h:
    h.write("FID IID B Q AGE\n")
    for i in range(n):
        h.write("%s %s %d %s %.6f\n" % (fid[i], iid[i], B[i] + 1, "-9" if i in carr else "%.6f" % Q[i], age[i]))
with open("genes_mono.txt", "w") as h:
    h.write("G26 %s\n" % " ".join("v%03d" % v for v in g26))
    h.write("G26m %s\n" % " ".join("v%03d" % v for v in g26 if v != rare))
