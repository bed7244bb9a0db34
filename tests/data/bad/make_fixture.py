#!/usr/bin/env python3
"""Writes the fixtures of the bad-input tests (tests/e2e/test_badinput.sh).

tiny.bed/.bim/.fam   a sound fileset: 3 founders x 4 variants, variant-major
*.bim, mode2.bed     one fault each against tiny (read with --bim or as the
                     .bed); the table of the test says which
perfam.bed/.bim/.fam three families that number their members alike (1, 2
                     and their child 3 in A and B; 1 and 2, unrelated, in C),
                     30 variants with some missing genotypes
perfam.traits        a sample-variable file keyed by FID and IID; its factor
                     column SITE holds "NA" and "-9", which are missing
perfam.rm            a --remsamp file naming B 1 alone
perfam.order         a --sampleorder file (FID, IID) in reverse order
remsamp.lst          a list file of two FID/IID pairs (unit tests)

Text files use single blanks, as the writer does, so that a round trip of
an untouched fileset is byte-identical.  oracle_plink.sh runs PLINK 1.9 on
perfam and keeps its tables beside these files.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def pack_variant_major(geno, n_samp):
    """geno[v][s] in 0/1/2 (copies of the fifth-column allele) or None"""
    code = {2: 0, None: 1, 1: 2, 0: 3}
    out = bytearray([0x6C, 0x1B, 0x01])
    for row in geno:
        for k in range(0, n_samp, 4):
            b = 0
            for i in range(4):
                if k + i < n_samp:
                    b |= code[row[k + i]] << (2 * i)
            out.append(b)
    return bytes(out)


def write(name, text):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)


def write_bytes(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def tiny():
    bim = ["1 t1 0 100 A G", "1 t2 0.5 200 C T", "2 t3 0 300 G A", "2 t4 1.25 400 T C"]
    fam = ["T1 s1 0 0 1 1", "T1 s2 0 0 2 2", "T2 s3 0 0 1 -9"]
    geno = [[0, 1, 2], [1, 1, None], [2, 0, 0], [0, 0, 1]]
    write("tiny.bim", "\n".join(bim) + "\n")
    write("tiny.fam", "\n".join(fam) + "\n")
    bed = pack_variant_major(geno, 3)
    write_bytes("tiny.bed", bed)
    # a mode byte that is neither 0 nor 1
    write_bytes("mode2.bed", bed[:2] + b"\x02" + bed[3:])

    def variant(name, lines):
        write(name, "\n".join(lines) + "\n")

    def edit(k, line):
        out = list(bim)
        out[k] = line
        return out

    variant("gdist.bim", edit(1, "1 t2 abc 200 C T"))
    variant("chrnum.bim", edit(2, "27 t3 0 300 G A"))
    variant("chrchar.bim", edit(2, "2,3 t3 0 300 G A"))
    variant("contig.bim", edit(3, "chrUn_gl000220 t4 1.25 400 T C"))
    variant("unplaced.bim", edit(3, "0 t4 1.25 400 T C"))
    variant("noallele.bim", edit(2, "2 t3 0 300"))
    variant("allnoallele.bim", [" ".join(b.split()[:4]) for b in bim])
    variant("col7.bim", edit(1, "1 t2 0.5 200 C T extra"))
    # reading stops at the first empty line: after the last line it does no
    # harm, inside the file the .bed is then too long for the .bim
    write("blankend.bim", "\n".join(bim) + "\n\n")
    write("blankmid.bim", "\n".join(bim[:2]) + "\n\n" + "\n".join(bim[2:]) + "\n")
    # a .fam with one sample (FID and IID) twice
    write("dupfam.fam", "T1 s1 0 0 1 1\nT1 s2 0 0 2 2\nT1 s1 0 0 1 -9\n")


def perfam():
    rnd = random.Random(20261215)
    fam = ["A 1 0 0 1 1", "A 2 0 0 2 1", "A 3 1 2 1 2",
           "B 1 0 0 1 2", "B 2 0 0 2 1", "B 3 1 2 2 2",
           "C 1 0 0 2 1", "C 2 0 0 1 2"]
    n = len(fam)
    par = {2: (0, 1), 5: (3, 4)}
    bim, geno = [], []
    for v in range(30):
        chrom = 1 + v // 15
        a5, a6 = rnd.sample("ACGT", 2)
        bim.append("%d pf%d 0 %d %s %s" % (chrom, v + 1, 1000 * (v + 1), a5, a6))
        p = rnd.uniform(0.1, 0.9)
        row = [None] * n
        for s in range(n):
            if s in par:
                f, m = par[s]
                if row[f] is None or row[m] is None:
                    row[s] = sum(rnd.random() < p for _ in range(2))
                else:
                    # one allele from each parent
                    row[s] = sum(int(rnd.random() < row[x] / 2) for x in (f, m))
            else:
                row[s] = sum(rnd.random() < p for _ in range(2))
            if rnd.random() < 0.06:
                row[s] = None
        geno.append(row)
    write("perfam.bim", "\n".join(bim) + "\n")
    write("perfam.fam", "\n".join(fam) + "\n")
    write_bytes("perfam.bed", pack_variant_major(geno, n))
    traits = ["FID IID Q SITE",
              "A 1 1.5 north", "A 2 2.5 NA", "A 3 0.25 south",
              "B 1 -1 -9", "B 2 3 north", "B 3 0.5 east",
              "C 1 2 south", "C 2 -9 east"]
    write("perfam.traits", "\n".join(traits) + "\n")
    write("perfam.rm", "B 1\n")
    write("perfam.order", "\n".join(" ".join(f.split()[:2]) for f in reversed(fam)) + "\n")
    write("remsamp.lst", "F1 1\nF2 2\n")


if __name__ == "__main__":
    tiny()
    perfam()
