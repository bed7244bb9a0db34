#!/usr/bin/env python3
"""Writes the small PLINK binary fixture filesets of the dataset tests.

fx.bed/.bim/.fam       variant-major, 13 samples x 17 variants
fx_sm.bed (+ .bim/.fam) the same genotypes, sample-major
fxgz.bed.gz/.bim/.fam  the same fileset, every file gzip-compressed (the
                       companions are found by content, not by name)
fx.geno                the genotype table (one line per sample, codes
                       0/1/2 counting the fifth .bim column allele, -9
                       missing) that every expectation is computed from

rnd.bed/.bim/.fam      a larger random fileset (37 samples x 300 variants, all
rnd_sm.bed (+ .bim/.fam) founders, about 5% missing), variant-major and
                       sample-major, with rnd.all.maf, the frequency table
                       korvan --freq all must write for it, computed here
rndfull.*              the same without any missing genotype, and
                       rndfull.all.maf

The first fileset has three families with parents, a child whose father has no
line of its own (placeholder parent), unknown sex, missing genotypes,
chromosomes 1, 2, X (23), Y (24), XY (25) and MT (26), positions out of
order within a chromosome, an all-missing sample and a monomorphic variant ("0 A").
Text files use single blanks, as the writer does, so that a round trip of
the untouched fileset is byte-identical.
"""
import gzip
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))

FAM = [
    ("F1", "P1", "0", "0", "1", "1"),
    ("F1", "M1", "0", "0", "2", "1"),
    ("F1", "C1", "P1", "M1", "1", "2"),
    ("F1", "C2", "P1", "M1", "2", "2"),
    ("F2", "M2", "0", "0", "2", "-9"),
    ("F2", "K1", "GHOST", "M2", "2", "2"),
    ("F3", "U1", "0", "0", "-9", "1"),
    ("F3", "U2", "0", "0", "1", "2"),
    ("F4", "A1", "0", "0", "2", "1"),
    ("F4", "A2", "0", "0", "1", "2"),
    ("F5", "Z1", "0", "0", "1", "1"),
    ("F6", "B1", "0", "0", "2", "2"),
    ("F6", "B2", "0", "0", "1", "1"),
]
ALLMISS = "Z1"

# chr, name, gdist, pos, col5 (counted allele), col6
BIM = [
    ("1", "rs1", "0", "3000", "A", "G"),
    ("1", "rs2", "0.5", "1000", "C", "T"),
    ("1", "rs3", "0", "2000", "G", "A"),
    ("1", "rs4", "0", "5000", "T", "C"),
    ("1", "rs13", "0", "4000", "A", "C"),
    ("2", "rs5", "0", "700", "A", "C"),
    ("2", "rs6", "0.25", "100", "G", "T"),
    ("2", "rs7", "0", "400", "C", "A"),
    ("2", "rs14", "0", "50", "T", "A"),
    ("2", "rs15", "0", "60", "C", "T"),
    ("2", "rs16", "0", "80", "0", "A"),
    ("2", "rs17", "0", "90", "G", "C"),
    ("23", "rs8", "0", "9000", "A", "G"),
    ("23", "rs9", "0", "8000", "T", "G"),
    ("24", "rs10", "0", "300", "C", "G"),
    ("25", "rs11", "0", "150", "A", "T"),
    ("26", "rs12", "0", "73", "G", "A"),
]
MONO = "rs16"


def genotypes():
    rng = random.Random(20261215)
    geno = []
    for s in FAM:
        row = []
        for v in BIM:
            if s[1] == ALLMISS:
                g = -9
            elif v[1] == MONO:
                g = -9 if rng.random() < 0.1 else 0
            else:
                r = rng.random()
                g = -9 if r < 0.12 else rng.choice([0, 0, 1, 1, 1, 2])
            row.append(g)
        geno.append(row)
    # a variant whose founders carry the fifth-column allele mostly (flips)
    j = 2
    for i in range(len(FAM)):
        if FAM[i][1] != ALLMISS:
            geno[i][j] = 2 if i % 3 else 1
    return geno


# genotype code -> two bits (0: no copy of the counted allele -> 11)
CODE = {0: 3, 1: 2, 2: 0, -9: 1}


def pack(codes):
    out = bytearray((len(codes) + 3) // 4)
    for k, g in enumerate(codes):
        out[k // 4] |= CODE[g] << (2 * (k % 4))
    return bytes(out)


def write_text(path, lines, gz=False):
    data = "".join(" ".join(l) + "\n" for l in lines).encode()
    if gz:
        with gzip.GzipFile(path, "wb", mtime=0) as f:
            f.write(data)
    else:
        with open(path, "wb") as f:
            f.write(data)


def main():
    geno = genotypes()
    nS, nV = len(FAM), len(BIM)
    for base in ("fx", "fx_sm"):
        write_text(os.path.join(HERE, base + ".bim"), BIM)
        write_text(os.path.join(HERE, base + ".fam"), FAM)
    write_text(os.path.join(HERE, "fxgz.bim"), BIM, gz=True)
    write_text(os.path.join(HERE, "fxgz.fam"), FAM, gz=True)
    vm = bytearray(b"\x6c\x1b\x01")
    for j in range(nV):
        vm += pack([geno[i][j] for i in range(nS)])
    sm = bytearray(b"\x6c\x1b\x00")
    for i in range(nS):
        sm += pack(geno[i])
    for name, data in (("fx.bed", vm), ("fx_sm.bed", sm)):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
    with gzip.GzipFile(os.path.join(HERE, "fxgz.bed.gz"), "wb", mtime=0) as f:
        f.write(bytes(vm))
    with open(os.path.join(HERE, "fx.geno"), "w") as f:
        for i in range(nS):
            f.write(" ".join(str(g) for g in geno[i]) + "\n")


def write_random(base, miss):
    rng = random.Random(4242 if miss else 4343)
    nS, nV = 37, 300
    fam = [("R%d" % (i // 3), "S%d" % i, "0", "0", str(1 + i % 2), str(1 + rng.randrange(2)))
           for i in range(nS)]
    letters = "ACGT"
    bim = []
    for j in range(nV):
        a, b = rng.sample(letters, 2)
        bim.append((str(1 + j // 100), "v%d" % j, "0", str(1000 + 7 * j), a, b))
    geno = [[-9 if (miss and rng.random() < 0.05) else rng.choice([0, 0, 0, 1, 1, 2])
             for _ in range(nV)] for _ in range(nS)]
    for j in range(0, nV, 7):       # some variants whose counted allele is the major one
        for i in range(nS):
            if geno[i][j] != -9:
                geno[i][j] = rng.choice([2, 2, 1])
    write_text(os.path.join(HERE, base + ".bim"), bim)
    write_text(os.path.join(HERE, base + ".fam"), fam)
    write_text(os.path.join(HERE, base + "_sm.bim"), bim)
    write_text(os.path.join(HERE, base + "_sm.fam"), fam)
    vm = bytearray(b"\x6c\x1b\x01")
    for j in range(nV):
        vm += pack([geno[i][j] for i in range(nS)])
    sm = bytearray(b"\x6c\x1b\x00")
    for i in range(nS):
        sm += pack(geno[i])
    with open(os.path.join(HERE, base + ".bed"), "wb") as f:
        f.write(vm)
    with open(os.path.join(HERE, base + "_sm.bed"), "wb") as f:
        f.write(sm)
    # expected table: every sample is a founder; the counted allele is the
    # fifth column, swapped when its frequency exceeds 0.5, or is 0.5 and
    # the sixth column's text is the smaller
    with open(os.path.join(HERE, base + ".all.maf"), "w") as f:
        f.write("CHR\tVARIANT\tMAJOR\tMINOR\tMAF\tMAC\tFMAC\tNIND\n")
        for j in range(nV):
            g = [geno[i][j] for i in range(nS) if geno[i][j] != -9]
            n, c = len(g), sum(g)
            al1, al2 = bim[j][5], bim[j][4]
            if n and (c > n or (c == n and al1 < al2)):
                c = 2 * n - c
                al1, al2 = al2, al1
            maf = c / (2.0 * n) if n else 0
            f.write("%s\t%s\t%s\t%s\t%g\t%d\t%d\t%d\n" % (bim[j][0], bim[j][1], al1, al2, maf, c, c, n))


if __name__ == "__main__":
    write_random("rnd", True)
    write_random("rndfull", False)
    main()
