#!/usr/bin/python3
"""One small family dataset written as BED, PED/MAP, TPED/TFAM, LGEN/MAP/FAM
and as a BED whose .bim lists every variant's alleles the other way round
(the .bed recoded to match), for checks that the input form does not change
any result.

Ten nuclear families (two founders, two children each, a case and a control
child); 24 variants, every even one with a founders' allele frequency of
exactly 0.5 (20 of the 40 founder alleles), the others random.  The PED and
TPED forms list each genotype's alleles in a shuffled order, so that the
allele met first differs from the .bim order.  The gene file puts four
variants in each of six genes.  A seventh form (mendel.*) adds one variant
no child has a call of, for the Mendelian inclusion filters.  Run from
this folder.
"""
import random

rnd = random.Random(20261216)
samples = []   # FID IID father mother sex phenotype
for f in range(10):
    fid = "F%d" % f
    samples.append((fid, fid + "p", "0", "0", "1", str(rnd.choice((1, 2)))))
    samples.append((fid, fid + "m", "0", "0", "2", str(rnd.choice((1, 2)))))
    samples.append((fid, fid + "a", fid + "p", fid + "m", "1", "2"))
    samples.append((fid, fid + "b", fid + "p", fid + "m", "2", "1"))
N = len(samples)
founders = [i for i in range(N) if samples[i][2] == "0"]

variants = []   # chr name cm pos a1(col5) a2(col6)
geno = []       # per variant, per sample: copies of col-5 allele (0..2) or None
for v in range(24):
    a, b = rnd.sample("ACGT", 2)
    variants.append(("1", "v%02d" % v, "0", str(1000 + 100 * v), a, b))
    g = [None] * N
    if v % 2 == 0:
        # founder alleles: exactly 20 copies of each among the 40
        alle = [1] * 20 + [0] * 20
        rnd.shuffle(alle)
        for k, i in enumerate(founders):
            g[i] = alle[2 * k] + alle[2 * k + 1]
    else:
        p = rnd.uniform(0.1, 0.45)
        for i in founders:
            g[i] = (rnd.random() < p) + (rnd.random() < p)
    # children from their parents' alleles
    for i in range(N):
        if samples[i][2] == "0":
            continue
        fa, mo = i - 2 - (i % 4 == 3), i - 1 - (i % 4 == 3)
        def tr(x):
            return 1 if x == 2 else 0 if x == 0 else rnd.randint(0, 1)
        g[i] = tr(g[fa]) + tr(g[mo])
    # a few missing calls among the children
    for i in range(N):
        if samples[i][2] != "0" and rnd.random() < 0.05:
            g[i] = None
    geno.append(g)


def pair(v, x):
    if x is None:
        return ("0", "0")
    a, b = variants[v][4], variants[v][5]
    al = [a] * x + [b] * (2 - x)
    rnd.shuffle(al)
    return tuple(al)


def write_bed(path, vars_, gen, swap=False):
    with open(path + ".bim", "w") as f:
        for c, n, cm, pos, a, b in vars_:
            f.write("\t".join((c, n, cm, pos, b, a) if swap else (c, n, cm, pos, a, b)) + "\n")
    with open(path + ".fam", "w") as f:
        for s in samples:
            f.write(" ".join(s) + "\n")
    # PLINK codes: 00 hom col5, 10 het, 11 hom col6, 01 missing
    code = {2: 0, 1: 2, 0: 3, None: 1}
    out = bytearray(b"\x6c\x1b\x01")
    for g in gen:
        by = bytearray((N + 3) // 4)
        for i, x in enumerate(g):
            if swap and x is not None:
                x = 2 - x
            by[i // 4] |= code[x] << (2 * (i % 4))
        out += by
    with open(path + ".bed", "wb") as f:
        f.write(out)


write_bed("dd", variants, geno)
write_bed("dds", variants, geno, swap=True)
with open("dd.map", "w") as f:
    for c, n, cm, pos, a, b in variants:
        f.write(" ".join((c, n, cm, pos)) + "\n")
pairs = [[pair(v, geno[v][i]) for i in range(N)] for v in range(len(variants))]
with open("dd.ped", "w") as f:
    for i, s in enumerate(samples):
        f.write(" ".join(s) + " " + " ".join("%s %s" % pairs[v][i] for v in range(len(variants))) + "\n")
with open("dd.tfam", "w") as f:
    for s in samples:
        f.write(" ".join(s) + "\n")
with open("dd.tped", "w") as f:
    for v, (c, n, cm, pos, a, b) in enumerate(variants):
        f.write(" ".join((c, n, cm, pos)) + " " + " ".join("%s %s" % pairs[v][i] for i in range(N)) + "\n")
with open("dd.lgen", "w") as f:
    for i, s in enumerate(samples):
        for v in range(len(variants)):
            f.write("%s %s %s %s %s\n" % (s[0], s[1], variants[v][1], pairs[v][i][0], pairs[v][i][1]))
with open("genes.txt", "w") as f:
    for k in range(6):
        f.write("G%d %s\n" % (k, " ".join(variants[4 * k + j][1] for j in range(4))))

# The Mendel form: the first eight variants and one whose children all lack
# a call (no genotype to check)
mv = variants[:8] + [("1", "nochild", "0", "9000", "A", "G")]
mg = geno[:8] + [[1 if samples[i][2] == "0" else None for i in range(N)]]
write_bed("mendel", mv, mg)
