#!/usr/bin/python3
"""Independent check of a simulated pedigree fileset (run once; output committed).

Usage: check_sim.py PREFIX MAFS NSIG SIGMAF HERI
Reads PREFIX.bed/.bim/.fam (PLINK 1 binary, as korvan --makebed writes it)
and tests, from the published definitions and nothing of korvan:
  - founder frequencies of allele "2" against the MAFs asked for
    (z = (f - p) / sqrt(p (1 - p) / 2F), variants with p <= 0.4, below the
    0.5 founder-frequency cap);
  - Mendelian consistency of every child with its parents;
  - transmission ratios: het x het 1:2:1, het x hom 1:1 (chi-square);
  - parent-offspring regression of the trait on the mid-parent value
    (slope = narrow-sense heritability);
  - the effect of each associated variant among founders (slope = beta).
"""
import sys
import numpy as np

pre, maf_file, nsig, sigmaf, heri = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
fam = [l.split() for l in open(pre + ".fam")]
bim = [l.split() for l in open(pre + ".bim")]
n, m = len(fam), len(bim)
raw = np.frombuffer(open(pre + ".bed", "rb").read()[3:], dtype=np.uint8).reshape(m, (n + 3) // 4)
codes = np.zeros((m, n), dtype=np.int64)
for k in range(4):
    codes[:, k::4] = ((raw >> (2 * k)) & 3)[:, : len(range(k, n, 4))]
G = np.empty((n, m))
for j, b in enumerate(bim):
    # plink: 00 hom first allele, 10 het, 11 hom second, 01 missing
    c = codes[j]
    a2 = {0: 0, 2: 1, 3: 2, 1: -9}
    g = np.vectorize(a2.get)(c).astype(float)
    if b[5] != "2":
        g = np.where(g >= 0, 2 - g, g)
    G[:, j] = g
idx = {(r[0], r[1]): i for i, r in enumerate(fam)}
founders = [i for i, r in enumerate(fam) if r[2] == "0" and r[3] == "0"]
kids = [(i, idx[(r[0], r[2])], idx[(r[0], r[3])]) for i, r in enumerate(fam) if r[2] != "0"]
maf = np.loadtxt(maf_file)
out = []
F = len(founders)
f = G[founders].sum(0) / (2 * F)
p = maf.copy()
p[:nsig] = sigmaf
z = (f - p) / np.sqrt(p * (1 - p) / (2 * F))
sel = p <= 0.4
out.append("samples\t%d\nfounders\t%d\nchildren\t%d\nvariants\t%d" % (n, F, len(kids), m))
out.append("founder_freq_z_mean\t%.3f\nfounder_freq_z_sd\t%.3f\nfounder_freq_variants\t%d" % (z[sel].mean(), z[sel].std(), sel.sum()))
bad = 0
tab = {"hethet": np.zeros(3), "hethom0": np.zeros(3), "hethom2": np.zeros(3), "hom0hom2": np.zeros(3)}
for c, a, b in kids:
    gc, ga, gb = G[c], G[a], G[b]
    lo = (ga == 2).astype(int) + (gb == 2).astype(int)
    hi = 2 - (ga == 0).astype(int) - (gb == 0).astype(int)
    bad += int(((gc < lo) | (gc > hi)).sum())
    for key, mask in (("hethet", (ga == 1) & (gb == 1)),
                      ("hethom0", ((ga == 1) & (gb == 0)) | ((ga == 0) & (gb == 1))),
                      ("hethom2", ((ga == 1) & (gb == 2)) | ((ga == 2) & (gb == 1))),
                      ("hom0hom2", ((ga == 0) & (gb == 2)) | ((ga == 2) & (gb == 0)))):
        for g in range(3):
            tab[key][g] += ((gc == g) & mask).sum()
out.append("mendel_errors\t%d" % bad)
def chisq(obs, prob):
    e = obs.sum() * np.array(prob)
    k = e > 0
    return ((obs[k] - e[k]) ** 2 / e[k]).sum()
out.append("hethet_counts\t%d,%d,%d\thethet_chisq_2df\t%.3f" % (*tab["hethet"], chisq(tab["hethet"], [0.25, 0.5, 0.25])))
out.append("hethom0_counts\t%d,%d,%d\thethom0_chisq_1df\t%.3f" % (*tab["hethom0"], chisq(tab["hethom0"], [0.5, 0.5, 0])))
out.append("hethom2_counts\t%d,%d,%d\thethom2_chisq_1df\t%.3f" % (*tab["hethom2"], chisq(tab["hethom2"], [0, 0.5, 0.5])))
out.append("hom0hom2_counts\t%d,%d,%d" % tuple(tab["hom0hom2"]))
if nsig > 0:
    y = np.array([float(r[5]) for r in fam])
    out.append("trait_mean\t%.4f\ntrait_var\t%.4f" % (y.mean(), y.var()))
    xc = np.array([(y[a] + y[b]) / 2 for c, a, b in kids])
    yc = np.array([y[c] for c, a, b in kids])
    slope = np.polyfit(xc, yc, 1)[0]
    resid = yc - np.polyval(np.polyfit(xc, yc, 1), xc)
    se = np.sqrt(resid.var() / (len(xc) * xc.var()))
    out.append("heritability_asked\t%.3f\nparent_offspring_slope\t%.4f\tse\t%.4f" % (heri, slope, se))
    beta = np.sqrt(0.005 / (1.99 * sigmaf * (1 - sigmaf)))
    for s in range(nsig):
        g = G[founders, s]
        yf = y[founders]
        b = np.polyfit(g, yf, 1)[0]
        r = yf - np.polyval(np.polyfit(g, yf, 1), g)
        out.append("variant%d_beta_asked\t%.4f\testimate\t%.4f\tse\t%.4f" % (s + 1, beta, b, np.sqrt(r.var() / (len(g) * g.var()))))
print("\n".join(out))
