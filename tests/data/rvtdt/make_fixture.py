#!/usr/bin/python3
"""Seeded fixtures of the rare-variant trio tests (--rvtdt, --fbskat).

tdt500.{bed,bim,fam}, genes1.txt
    500 trios (father, mother, one child; 4 in 5 children affected), both
    parents typed, no missing genotype and no Mendelian error; 30 variants,
    each its own gene, founder MAF from very rare (<= 0.01) over
    (0.01, 0.05] to common.  The peer is plink1.9 --tdt (make_refs.sh).
multi.{ped,map}, genes_multi.txt
    60 nuclear families (every sixth with two children, family F7 with a
    father that has no line of its own), 6 genes of 5 variants with one
    parent missing at some variants, missing child genotypes, de novo
    alleles, Mendelian errors that clear a position, one variant with 10%
    of its members missing, a control child and a child without a
    phenotype.  The minor allele is C.  Reference: make_refs_multi.py.
null.{bed,bim,fam}, genes_null.txt
    100 trios (7 in 10 children affected), 200 genes of 4 variants under
    Mendelian transmission (founder MAF 0.02 to 0.05) and one gene PLANT
    whose heterozygous parents pass the minor allele to affected children
    with probability 0.9.
"""
import numpy as np

rng = np.random.default_rng(20261215)
BEDCODE = np.array([3, 2, 0, 1], dtype=np.uint8)   # copies of A1 -> BED bits; 3 = missing


def write_bed(pre, G, names, alleles=("C", "A")):
    """G: samples x variants, copies of A1 (the first allele), 3 = missing"""
    n, m = G.shape
    with open(pre + ".bim", "w") as f:
        for j in range(m):
            f.write("1\t%s\t0\t%d\t%s\t%s\n" % (names[j], 1000 * (j + 1), alleles[0], alleles[1]))
    Gp = np.zeros((n + (-n) % 4, m), dtype=np.uint8)
    Gp[:n] = G
    B = BEDCODE[Gp].reshape(-1, 4, m)
    packed = (B[:, 0] | (B[:, 1] << 2) | (B[:, 2] << 4) | (B[:, 3] << 6)).astype(np.uint8)
    with open(pre + ".bed", "wb") as f:
        f.write(bytes([0x6C, 0x1B, 1]))
        f.write(np.ascontiguousarray(packed.T).tobytes())


def trio_genotypes(nt, p, ptrans=None, affected=None, copies=None):
    """Parents under Hardy-Weinberg (or, with copies, exactly that many minor
    alleles spread over the 4 nt founder haplotypes), children by
    transmission; with ptrans a heterozygous parent passes the minor allele
    to an affected child with that probability"""
    m = len(p)
    if copies is None:
        h = (rng.random((4, nt, m)) < p).astype(np.int64)
    else:
        h = np.zeros((4 * nt, m), dtype=np.int64)
        for j, k in enumerate(copies):
            h[rng.choice(4 * nt, k, replace=False), j] = 1
        h = h.reshape(4, nt, m)
    pick = rng.integers(0, 2, (2, nt, m))
    child = np.where(pick[0] == 0, h[0], h[1]) + np.where(pick[1] == 0, h[2], h[3])
    if ptrans is not None:
        for par in (0, 1):
            a, b = h[2 * par], h[2 * par + 1]
            het = (a + b == 1) & affected[:, None]
            passed = (rng.random((nt, m)) < ptrans).astype(np.int64)
            own = np.where(pick[par] == 0, a, b)
            child = child - own + np.where(het, passed, own)
    return h[0] + h[1], h[2] + h[3], child


def fam_lines(nt, aff):
    out = []
    for t in range(nt):
        out.append("T%d P 0 0 1 1" % t)
        out.append("T%d M 0 0 2 1" % t)
        out.append("T%d C P M %d %d" % (t, 1 + t % 2, 2 if aff[t] else 1))
    return out


def stack(pat, mat, child):
    nt, m = pat.shape
    G = np.empty((3 * nt, m), dtype=np.int64)
    G[0::3], G[1::3], G[2::3] = pat, mat, child
    return G


# ---- tdt500: one-variant genes against plink1.9 --tdt
nt = 500
aff = rng.random(nt) < 0.8
# founder minor copies of the 2000 founder alleles: MAF <= 0.01, in (0.01, 0.05], above
copies = [6, 8, 10, 12, 14, 16, 18, 20] + list(rng.integers(21, 101, 10)) + list(rng.integers(120, 600, 12))
p = np.array(copies) / 2000.0
pat, mat, child = trio_genotypes(nt, p, copies=copies)
names = ["t%02d" % (j + 1) for j in range(len(p))]
write_bed("tdt500", stack(pat, mat, child), names)
with open("tdt500.fam", "w") as f:
    f.write("\n".join(fam_lines(nt, aff)) + "\n")
with open("genes1.txt", "w") as f:
    for j, nm in enumerate(names):
        f.write("S%02d %s\n" % (j + 1, nm))

# ---- multi: text pedigree with the awkward cases
nf, nv = 60, 30
gene_maf = [
    [0.006, 0.008, 0.006, 0.009, 0.007],     # G1 very rare
    [0.02, 0.03, 0.04, 0.025, 0.035],        # G2 rare
    [0.006, 0.03, 0.08, 0.15, 0.045],        # G3 mixed
    [0.03, 0.04, 0.05, 0.02, 0.1],           # G4 one variant with 10% missing members
    [0.03, 0.03, 0.04, 0.02, 0.03],          # G5 de novo and Mendelian errors
    [0.1, 0.2, 0.25, 0.3, 0.15],             # G6 common
]
pm = np.array(sum(gene_maf, []))
fams = []
for i in range(nf):
    fams.append(2 if i % 6 == 5 else 1)
nchild = sum(fams)
while True:
    par = (rng.random((nf, 4, nv)) < pm).astype(np.int64)
    fnd = par[:, 0] + par[:, 1], par[:, 2] + par[:, 3]
    fcount = fnd[0].sum(axis=0) + fnd[1].sum(axis=0) - fnd[0][6]   # F7's father has no line
    if (fcount >= 1).all() and (fcount / (2.0 * (2 * nf - 1)) < 0.45).all():
        break
pat_g, mat_g = fnd
kids = []
for i in range(nf):
    for k in range(fams[i]):
        pick = rng.integers(0, 2, (2, nv))
        kids.append(np.where(pick[0] == 0, par[i, 0], par[i, 1]) + np.where(pick[1] == 0, par[i, 2], par[i, 3]))
kids = np.array(kids)
MIS = -9
pat_g, mat_g = pat_g.copy(), mat_g.copy()
# one parent missing at some cells, a missing child cell now and then
pat_g[rng.random((nf, nv)) < 0.02] = MIS
mat_g[rng.random((nf, nv)) < 0.02] = MIS
kids[rng.random(kids.shape) < 0.01] = MIS
# G4 variant 3 (column 17): 10% of the members missing
for i in range(0, nf, 5):
    pat_g[i, 17] = MIS
    mat_g[i + 1, 17] = MIS
# G5 (columns 20..24): de novo alleles and Mendelian errors
kid_of = []
for i in range(nf):
    for k in range(fams[i]):
        kid_of.append(i)
dn = 0
err = 0
for c, i in enumerate(kid_of):
    for j in range(20, 25):
        f, m = pat_g[i, j], mat_g[i, j]
        if f == 0 and m == 0 and kids[c, j] == 0 and dn < 6 and rng.random() < 0.3:
            kids[c, j] = 1                           # de novo
            dn += 1
        elif f == 0 and m == 0 and kids[c, j] == 0 and err < 3 and rng.random() < 0.1:
            kids[c, j] = 2                           # cleared
            err += 1
# a homozygous mother with a homozygous child of the other kind: cleared
mat_g[3, 21], kids[kid_of.index(3), 21] = 2, 0
# one parent missing, the other heterozygous, the child heterozygous
pat_g[4, 22], mat_g[4, 22], kids[kid_of.index(4), 22] = MIS, 1, 1
# F7's father has no line of its own: missing everywhere
pat_g[6, :] = MIS


def alle(g):
    return {0: "A A", 1: "A C", 2: "C C", MIS: "0 0"}[int(g)]


lines = []
c = 0
for i in range(nf):
    fid = "F%d" % (i + 1)
    fa = fid + ("_X" if i == 6 else "_P")
    if i != 6:
        lines.append("%s %s 0 0 1 1 %s" % (fid, fa, " ".join(alle(g) for g in pat_g[i])))
    lines.append("%s %s_M 0 0 2 1 %s" % (fid, fid, " ".join(alle(g) for g in mat_g[i])))
    for k in range(fams[i]):
        ph = 1 if c % 4 == 3 else 2
        if c == 10:
            ph = -9
        lines.append("%s %s_C%d %s %s_M %d %d %s" % (fid, fid, k + 1, fa, fid, 1 + k % 2, ph,
                                                    " ".join(alle(g) for g in kids[c])))
        c += 1
with open("multi.ped", "w") as f:
    f.write("\n".join(lines) + "\n")
with open("multi.map", "w") as f:
    for j in range(nv):
        f.write("1 m%02d 0 %d\n" % (j + 1, 100 * (j + 1)))
with open("genes_multi.txt", "w") as f:
    for j in range(nv):
        f.write("G%d m%02d\n" % (j // 5 + 1, j + 1))

# ---- null: 200 null genes and a planted one
nt = 100
aff = rng.random(nt) < 0.7
ng, gv = 200, 4
p = rng.uniform(0.02, 0.05, ng * gv)
pat, mat, child = trio_genotypes(nt, p)
pp = np.full(gv, 0.04)
ppat, pmat, pchild = trio_genotypes(nt, pp, ptrans=0.9, affected=aff)
G = np.concatenate([stack(pat, mat, child), stack(ppat, pmat, pchild)], axis=1)
names = ["n%04d" % (j + 1) for j in range(ng * gv)] + ["p%d" % (j + 1) for j in range(gv)]
write_bed("null", G, names)
with open("null.fam", "w") as f:
    f.write("\n".join(fam_lines(nt, aff)) + "\n")
with open("genes_null.txt", "w") as f:
    for j in range(ng * gv):
        f.write("N%03d %s\n" % (j // gv + 1, names[j]))
    for j in range(gv):
        f.write("PLANT p%d\n" % (j + 1))
