#!/bin/bash
# Merge-list fixtures and their PLINK 1.9 references.
#
# Filesets (seeded):
#   la       main fileset: 8 samples FA A1..A8, variants a1..a12 on chr 1,
#            with missing calls
#   lb       6 samples FB B1..B6, a7..a12 and its own b1..b6; lb_alt.fam
#            names six samples of la (FA A1..A6) for the same rows
#   lc       6 samples FC C1..C6, a1..a6 and its own c1..c6: as many
#            samples and variants as lb, so that lc.bed read with lb's
#            companions would load without a word
#   lbp, lcp lb (with lb.fam) and lc as PED/MAP filesets
# lb and lc have no missing call, so that a consensus merge of them is the
# same under every reading of a missing call (PLINK's mode 1 ignores a
# missing call of either side, a missing call of the merged fileset
# disagrees here); their samples and variants meet each other nowhere.
#
# References, PLINK 1.9 with the samples in the order they are read and the
# alleles in the order first read (--indiv-sort 0 --keep-allele-order), so
# that the filesets it writes are byte for byte those korvan writes (the
# .bim up to its field separators):
#   ref_list     --bfile la --merge-list "lb.bed lb.bim lb_alt.fam / lc.bed lc.bim lc.fam"
#   ref_plist    --bfile la --merge-list "lbp.ped lbp.map / lcp.ped lcp.map"
#   ref_one      --bfile la --bmerge lb.bed lb.bim lb_alt.fam
#   ref_one_flip, ref_one_sub, ref_list_flip: those merged filesets after
#                --flip with every variant (ref_one_flip, ref_list_flip) or
#                the variants of flip_sub.txt (ref_one_sub)
set -eu
cd "$(dirname "$0")"
/usr/bin/python3 - <<'PY'
import random
random.seed(5081)
def write(prefix, samples, variants, geno, fam=True):
    if fam:
        with open(prefix + ".fam", "w") as f:
            for fid, iid, sex, ph in samples:
                f.write("%s %s 0 0 %d %d\n" % (fid, iid, sex, ph))
    with open(prefix + ".bim", "w") as f:
        for chrom, name, pos, a5, a6 in variants:
            f.write("%d %s 0 %d %s %s\n" % (chrom, name, pos, a5, a6))
    n = len(samples)
    out = bytearray([0x6C, 0x1B, 1])
    for j in range(len(variants)):
        b = [0] * ((n + 3) // 4)
        for i in range(n):
            b[i // 4] |= geno[i][j] << (2 * (i % 4))
        out += bytes(b)
    open(prefix + ".bed", "wb").write(out)
def calls(n, m, pmiss):
    # 2-bit codes: 0 hom allele 1, 2 het, 3 hom allele 2, 1 missing
    return [[1 if random.random() < pmiss else random.choice([0, 2, 3]) for _ in range(m)] for _ in range(n)]
AL = "ACGT"
def var(name, k, pos):
    return (1, name, pos, AL[k % 4], AL[(k + 1) % 4])
sa = [("FA", "A%d" % (i + 1), 1 + i % 2, 1 + (i % 4 > 1)) for i in range(8)]
va = [var("a%d" % (k + 1), k, 100 * (k + 1)) for k in range(12)]
sb = [("FB", "B%d" % (i + 1), 1 + i % 2, 1 + (i % 3 > 0)) for i in range(6)]
sb_alt = sa[:6]
# lb: a7..a12 (the last two with the alleles in the other order), b1..b6
vb = [va[k] if k < 10 else (1, va[k][1], va[k][2], va[k][4], va[k][3]) for k in range(6, 12)]
vb += [var("b%d" % (k + 1), k + 1, 1300 + 100 * k) for k in range(6)]
sc = [("FC", "C%d" % (i + 1), 1 + (i + 1) % 2, 1 + (i % 2)) for i in range(6)]
vc = va[:6] + [var("c%d" % (k + 1), k + 2, 1900 + 100 * k) for k in range(6)]
write("la", sa, va, calls(8, 12, 0.15))
write("lb", sb, vb, calls(6, 12, 0.0))
with open("lb_alt.fam", "w") as f:
    for fid, iid, sex, ph in sb_alt:
        f.write("%s %s 0 0 %d %d\n" % (fid, iid, sex, ph))
write("lc", sc, vc, calls(6, 12, 0.0))
with open("flip_sub.txt", "w") as f:
    f.write("a2\na8\nb3\nc1\n")
PY
P="plink1.9 --allow-no-sex --indiv-sort 0 --keep-allele-order"
plink1.9 --bfile lb --recode --out lbp >/dev/null
plink1.9 --bfile lc --recode --out lcp >/dev/null
printf 'lb.bed lb.bim lb_alt.fam\nlc.bed lc.bim lc.fam\n' >plink_list.txt
printf 'lbp.ped lbp.map\nlcp.ped lcp.map\n' >plink_plist.txt
$P --bfile la --merge-list plink_list.txt --make-bed --out ref_list >/dev/null
$P --bfile la --merge-list plink_plist.txt --make-bed --out ref_plist >/dev/null
$P --bfile la --bmerge lb.bed lb.bim lb_alt.fam --make-bed --out ref_one >/dev/null
cut -f2 ref_one.bim >all_one.txt
cut -f2 ref_list.bim >all_list.txt
$P --bfile ref_one --flip all_one.txt --make-bed --out ref_one_flip >/dev/null
$P --bfile ref_one --flip flip_sub.txt --make-bed --out ref_one_sub >/dev/null
$P --bfile ref_list --flip all_list.txt --make-bed --out ref_list_flip >/dev/null
rm -f plink_list.txt plink_plist.txt all_one.txt all_list.txt ./*.log ./*.nosex lbp.ped~ lcp.ped~
plink1.9 --version >plink_version.txt
