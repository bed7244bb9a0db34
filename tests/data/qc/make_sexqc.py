#!/usr/bin/env python3
# Quality-control fixture on the sex chromosomes and the mitochondrion
# (sexqc.bed, .bim, .fam): 64 unrelated samples, 24 male, 32 female and 8
# of unknown sex.  Males carry one copy on X, Y and MT (their calls are
# homozygous codes), females no call on Y; a sample of unknown sex is
# diploid on X, has calls on half of the Y variants.  Genotype codes count
# the second allele; -1 is a missing call.  Seeded: the files do not change
# from run to run.
import random

rng = random.Random(20261217)
N_M, N_F, N_U = 24, 32, 8
sex = [1] * N_M + [2] * N_F + [0] * N_U
n = len(sex)

def dip(p, miss=0.0):
    if rng.random() < miss:
        return -1
    return (rng.random() < p) + (rng.random() < p)

def hap(p, miss=0.0):
    if rng.random() < miss:
        return -1
    return 2 if rng.random() < p else 0

variants = []  # (chr, name, codes)
# autosomes: the rules there must not move
for k, p in enumerate((0.3, 0.45)):
    variants.append((1, "a%d" % k, [dip(p, 0.05) for _ in range(n)]))
# X: females (and unknown sex) diploid, males hemizygous
for k, (p, mm) in enumerate(((0.2, 0.0), (0.35, 0.05), (0.3, 0.4), (0.45, 0.1))):
    g = []
    for s in sex:
        g.append(hap(p, mm) if s == 1 else dip(p, 0.03))
    variants.append((23, "x%d" % k, g))
# X called in the males only: no female genotype to test
variants.append((23, "x4", [hap(0.3, 0.05) if s == 1 else -1 for s in sex]))
# Y: males called (a few missing), females never, unknown sex on half
for k, p in enumerate((0.2, 0.5)):
    g = []
    for i, s in enumerate(sex):
        if s == 1:
            g.append(hap(p, 0.08))
        elif s == 2:
            g.append(-1)
        else:
            g.append(hap(p) if (i + k) % 2 == 0 else -1)
    variants.append((24, "y%d" % k, g))
# XY (pseudo-autosomal): diploid in both sexes
variants.append((25, "xy0", [dip(0.4, 0.05) for _ in range(n)]))
# MT: haploid in everyone
for k, p in enumerate((0.15, 0.4)):
    variants.append((26, "mt%d" % k, [hap(p, 0.05) for _ in range(n)]))

with open("sexqc.fam", "w") as o:
    for i, s in enumerate(sex):
        o.write("S%d S%d 0 0 %d %d\n" % (i + 1, i + 1, s, 1 + (i % 2)))
with open("sexqc.bim", "w") as o:
    for j, (c, name, _) in enumerate(variants):
        o.write("%d %s 0 %d A G\n" % (c, name, 1000 + 100 * j))
# BED variant-major: 00 two copies of the fifth-column allele (A), 01
# missing, 10 one copy of each, 11 two copies of the sixth (G, counted)
code = {0: 0, 1: 2, 2: 3, -1: 1}
with open("sexqc.bed", "wb") as o:
    o.write(bytes([0x6C, 0x1B, 0x01]))
    for _, _, g in variants:
        row = bytearray((n + 3) // 4)
        for i, x in enumerate(g):
            row[i // 4] |= code[x] << (2 * (i % 4))
        o.write(bytes(row))
# The same calls as a VCF (sexqc.vcf; sexes from sexqc.fam via --fam): a
# male's X, Y and MT calls and everyone's MT calls haploid, a female's Y
# no call, every other call diploid
names = {23: "X", 24: "Y", 25: "XY", 26: "MT"}
with open("sexqc.vcf", "w") as o:
    o.write("##fileformat=VCFv4.2\n")
    o.write("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t%s\n"
            % "\t".join("S%d" % (i + 1) for i in range(n)))
    for j, (c, name, g) in enumerate(variants):
        calls = []
        for s, x in zip(sex, g):
            hap = c == 26 or (c == 24 and s != 2) or (c == 23 and s == 1)
            if c == 24 and s == 2:
                calls.append(".")
            elif hap:
                calls.append({0: "0", 2: "1", -1: "."}[x])
            else:
                calls.append({0: "0/0", 1: "0/1", 2: "1/1", -1: "./."}[x])
        o.write("%s\t%d\t%s\tA\tG\t.\tPASS\t.\tGT\t%s\n"
                % (names.get(c, str(c)), 1000 + 100 * j, name, "\t".join(calls)))
