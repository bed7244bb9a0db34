#!/usr/bin/env python3
"""Writes the fixtures of the chromosome tests (tests/e2e/test_chrinput.sh).

chrom.bed/.bim/.fam  8 founders x 28 variants, one variant per chromosome
                     text of every form a .bim holds: autosomes (1, 17,
                     chr17), the unplaced code 0, X/23/chrX, Y/24, XY/25,
                     MT/26/M/chrM, and contigs, among them names that begin
                     with a chromosome's letter or number (chrUn_gl000220,
                     chr1_random, HLA-A*01:01, NC_000017.11,
                     chrY_KI270740v1_random, Y_random, MT_random, chrM_x,
                     Mito, 17_random); no genotype is missing
chrom.vcf            the same variants and genotypes as a VCF (CHROM the
                     .bim's text)

oracle_plink.sh runs PLINK 1.9 on them (the selections of --chr, and its
reading of our exports back) and keeps the results beside these files.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
CHROMS = ["1", "1", "17", "17", "chr17", "0", "0", "X", "23", "chrX", "Y", "24", "XY", "25",
          "MT", "26", "M", "chrM", "chrUn_gl000220", "chr1_random", "HLA-A*01:01", "NC_000017.11",
          "chrY_KI270740v1_random", "Y_random", "MT_random", "chrM_x", "Mito", "17_random"]
N_SAMP = 8


def main():
    rnd = random.Random(5)
    code = {2: 0, 1: 2, 0: 3}
    bed = bytearray([0x6C, 0x1B, 0x01])
    bim, vcf = [], []
    vcf.append("##fileformat=VCFv4.2")
    vcf.append('##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">')
    vcf.append("\t".join(["#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO", "FORMAT"] +
                         ["S%d" % s for s in range(N_SAMP)]))
    for i, c in enumerate(CHROMS):
        pos = 1000 * (i + 1)
        # genotypes count the fifth-column allele (G), the VCF's ALT
        row = [rnd.choice([0, 1, 2]) for _ in range(N_SAMP)]
        bim.append("%s v%d 0 %d G A" % (c, i + 1, pos))
        for k in range(0, N_SAMP, 4):
            b = 0
            for j in range(4):
                b |= code[row[k + j]] << (2 * j)
            bed.append(b)
        gt = {0: "0/0", 1: "0/1", 2: "1/1"}
        vcf.append("\t".join([c, str(pos), "v%d" % (i + 1), "A", "G", ".", "PASS", ".", "GT"] +
                             [gt[g] for g in row]))
    with open(os.path.join(HERE, "chrom.bim"), "w") as f:
        f.write("\n".join(bim) + "\n")
    with open(os.path.join(HERE, "chrom.bed"), "wb") as f:
        f.write(bytes(bed))
    with open(os.path.join(HERE, "chrom.fam"), "w") as f:
        f.write("".join("F%d S%d 0 0 %d %d\n" % (s, s, 1 + s % 2, 1 + (s // 2) % 2) for s in range(N_SAMP)))
    with open(os.path.join(HERE, "chrom.vcf"), "w") as f:
        f.write("\n".join(vcf) + "\n")


if __name__ == "__main__":
    main()
