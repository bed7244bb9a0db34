#!/usr/bin/python3
"""Seeded fixtures of the marker-level tests (run once; the outputs are
committed).  Needs numpy (Debian python3-numpy) and plink1.9 to write the
binary filesets.

cc:  400 samples (200 cases, 200 controls, 6 with a missing phenotype) x
     100 variants (80 on chromosome 1, 20 on chromosome 2) drawn as
     haplotype mosaics, so neighbours are in LD; 2% missing genotypes; a
     monomorphic, a singleton and a doubleton variant; variant c10
     associated with the trait.  Allele letters mix transitions and
     transversions.
fst: three groups of 100, 150 and 250 samples x 300 variants with group
     frequencies drawn by the Balding-Nichols model (F = 0.05) from a
     uniform ancestral frequency in [0.1, 0.9]; 1% missing genotypes;
     pop.txt gives the POP column, pop_{A,B,C}.txt the groups' members.
lod: hand-built nuclear families (first phenotype, 2 affected) at five
     variants: L1 (affected father, three children who all follow their
     parents, informative at v0 only; father not genotyped at v2), L2
     (both parents affected: never usable), L3 (informative at v1: the
     affected child not genotyped, the unaffected one follows the mother),
     L4 (twenty children who follow at v3 and all recombine at v4).
"""
import os, subprocess
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261215)
PAIRS = [("A", "G"), ("C", "T"), ("G", "A"), ("T", "C"), ("A", "C"), ("G", "T"), ("A", "T"), ("C", "G")]

def write_ped(name, fids, iids, sexes, phenos, geno, alleles, chrs, poss, pats=None, mats=None):
    n, m = geno.shape
    with open(os.path.join(here, name + ".ped"), "w") as f:
        for i in range(n):
            cells = [fids[i], iids[i], pats[i] if pats else "0", mats[i] if mats else "0", str(sexes[i]), str(phenos[i])]
            for j in range(m):
                g = geno[i, j]
                a, b = alleles[j]
                cells += {0: [a, a], 1: [a, b], 2: [b, b], -9: ["0", "0"]}[g]
            f.write(" ".join(cells) + "\n")
    with open(os.path.join(here, name + ".map"), "w") as f:
        for j in range(m):
            f.write("%d\t%s%d\t0\t%d\n" % (chrs[j], name[0] + ("" if name == "cc" else "s"), j, poss[j]))
    subprocess.run(["plink1.9", "--file", os.path.join(here, name), "--make-bed", "--keep-allele-order",
                    "--allow-no-sex", "--out", os.path.join(here, name)], check=True, stdout=subprocess.DEVNULL)
    for ext in (".ped", ".map", ".log", ".nosex"):
        p = os.path.join(here, name + ext)
        if os.path.exists(p): os.remove(p)

# ---- cc ----
n, m = 400, 100
freq = rng.uniform(0.05, 0.5, m)
hap = np.zeros((2 * n, m), dtype=int)
hap[:, 0] = rng.random(2 * n) < freq[0]
for j in range(1, m):
    copy = rng.random(2 * n) < 0.8
    fresh = rng.random(2 * n) < freq[j]
    hap[:, j] = np.where(copy, hap[:, j - 1], fresh)
geno = hap[0::2] + hap[1::2]
geno[:, 5] = 0                      # monomorphic
geno[:, 6] = 0; geno[17, 6] = 1     # singleton
geno[:, 7] = 0; geno[3, 7] = 1; geno[250, 7] = 1   # doubleton
pheno = np.array([2] * 200 + [1] * 200)
# c10 raises the odds of being a case
risk = 1 / (1 + np.exp(-(-0.6 + 0.9 * geno[:, 10])))
order = np.argsort(-risk + rng.normal(0, 0.3, n))
pheno = np.ones(n, dtype=int); pheno[order[:200]] = 2
pheno[[11, 77, 150, 201, 333, 390]] = -9
miss = rng.random((n, m)) < 0.02
miss[:, 5:8] = False
geno = np.where(miss, -9, geno)
chrs = [1] * 80 + [2] * 20
poss, p = [], 0
for j in range(m):
    if j == 80: p = 0
    p += int(rng.integers(100, 5000)); poss.append(p)
alleles = [PAIRS[int(rng.integers(0, len(PAIRS)))] for _ in range(m)]
write_ped("cc", ["F%d" % (i // 4) for i in range(n)], ["I%d" % i for i in range(n)],
          [1 + (i % 2) for i in range(n)], pheno, geno, alleles, chrs, poss)

# ---- fst ----
sizes = [100, 150, 250]
m = 300
F = 0.05
anc = rng.uniform(0.1, 0.9, m)
rows, pops = [], []
for g, sz in enumerate(sizes):
    pg = rng.beta(anc * (1 - F) / F, (1 - anc) * (1 - F) / F)
    gg = rng.binomial(2, pg, size=(sz, m))
    rows.append(gg); pops += ["ABC"[g]] * sz
geno = np.vstack(rows)
geno = np.where(rng.random(geno.shape) < 0.01, -9, geno)
nf = geno.shape[0]
ids = ["S%d" % i for i in range(nf)]
write_ped("fst", ids, ids, [1] * nf, [-9] * nf, geno, [("A", "G")] * m, [1] * m,
          [1000 * (j + 1) for j in range(m)])
with open(os.path.join(here, "pop.txt"), "w") as f:
    f.write("FID IID POP\n")
    for i in range(nf): f.write("%s %s %s\n" % (ids[i], ids[i], pops[i]))
for g in "ABC":
    with open(os.path.join(here, "pop_%s.txt" % g), "w") as f:
        for i in range(nf):
            if pops[i] == g: f.write("%s_%s\n" % (ids[i], ids[i]))

# ---- lod ----
fam = []   # fid, iid, pat, mat, sex, phe, genotypes v0..v4
def add(f, i, p, m, sx, ph, g): fam.append((f, i, p, m, sx, ph, g))
add("L1", "f", "0", "0", 1, 2, [1, 1, -9, 1, 1])
add("L1", "m", "0", "0", 2, 1, [0, 1, 0, 1, 1])
add("L1", "c1", "f", "m", 1, 2, [1, 1, 0, 1, 1])
add("L1", "c2", "f", "m", 2, 2, [1, 1, 0, 1, 1])
add("L1", "c3", "f", "m", 1, 1, [0, 1, 0, 1, 1])
add("L2", "f", "0", "0", 1, 2, [2, 0, 0, 0, 0])
add("L2", "m", "0", "0", 2, 2, [0, 2, 2, 2, 2])
add("L2", "c1", "f", "m", 1, 1, [1, 1, 1, 1, 1])
add("L3", "f", "0", "0", 1, 2, [1, 2, 1, 1, 1])
add("L3", "m", "0", "0", 2, 1, [1, 0, 1, 1, 1])
add("L3", "c1", "f", "m", 1, 2, [1, -9, 1, 1, 1])
add("L3", "c2", "f", "m", 2, 1, [1, 0, 1, 1, 1])
add("L4", "f", "0", "0", 1, 1, [0, 0, 0, 0, 0])
add("L4", "m", "0", "0", 2, 2, [0, 0, 0, 2, 2])
for k in range(20):
    aff = k % 2 == 0
    follow = 2 if aff else 0
    add("L4", "c%d" % (k + 1), "f", "m", 1 + k % 2, 2 if aff else 1, [0, 0, 0, follow, 2 - follow])
write_ped("lod", [r[0] for r in fam], [r[1] for r in fam], [r[4] for r in fam], [r[5] for r in fam],
          np.array([r[6] for r in fam]), [("A", "G")] * 5, [1] * 5, [100 * (j + 1) for j in range(5)],
          [r[2] for r in fam], [r[3] for r in fam])
