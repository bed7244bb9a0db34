#!/bin/bash
# Makes the VCF fixtures: a seeded VCF of 30 samples (the first 15 male,
# with haploid calls on X outside the pseudo-autosomal region and on Y)
# rewritten and bgzipped by bcftools, and the binary fileset PLINK 1.9 makes
# of it (the reference of the VCF reader).  Run once; the tests use only the
# committed files.
set -eu
cd "$(dirname "$0")"
/usr/bin/python3 - <<'PY'
import random
random.seed(21)
N = 30
ids = ["M%02d" % i for i in range(1, 16)] + ["F%02d" % i for i in range(1, 16)]
lines = ["##fileformat=VCFv4.2", "##source=make_fixture",
         "##INFO=<ID=AF,Number=A,Type=Float,Description=\"Allele frequency\">",
         "##FILTER=<ID=q10,Description=\"Quality below 10\">",
         "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">",
         "##FORMAT=<ID=GQ,Number=1,Type=Integer,Description=\"Genotype quality\">",
         "##contig=<ID=1>", "##contig=<ID=2>", "##contig=<ID=X>", "##contig=<ID=Y>"]
lines.append("\t".join(["#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO", "FORMAT"] + ids))
bases = "ACGT"
sites = [("1", 1000 + 137 * k) for k in range(25)] + [("2", 5000 + 311 * k) for k in range(15)] + \
        [("X", 3000000 + 9173 * k) for k in range(14)] + [("Y", 3000000 + 7001 * k) for k in range(6)]
for n, (c, pos) in enumerate(sites):
    ref = random.choice(bases)
    alt = random.choice([b for b in bases if b != ref])
    p = random.uniform(0.05, 0.6)
    gts = []
    for i in range(N):
        male = i < 15
        hap = (c == "X" and male) or c == "Y"
        if c == "Y" and not male:
            gts.append(".:0")
            continue
        if random.random() < 0.05:
            gts.append(("." if hap else "./.") + ":0")
            continue
        q = random.randint(5, 60)
        if hap:
            gts.append("%d:%d" % (int(random.random() < p), q))
        else:
            a, b = int(random.random() < p), int(random.random() < p)
            sep = "|" if random.random() < 0.5 else "/"
            gts.append("%d%s%d:%d" % (a, sep, b, q))
    vid = "." if n % 7 == 3 else "rs%d" % (100 + n)
    qual = "%d" % random.randint(10, 99)
    filt = "PASS" if n % 5 else "q10"
    lines.append("\t".join([c, str(pos), vid, ref, alt, qual, filt, "AF=%.3f" % p, "GT:GQ"] + gts))
open("interop.src.vcf", "w").write("\n".join(lines) + "\n")
PY
# bcftools writes the file read by the tests
bcftools view -Oz -o interop.vcf.gz interop.src.vcf
rm interop.src.vcf
bcftools --version | head -1 >peer_versions.txt
plink1.9 --version >>peer_versions.txt
# PLINK 1.9's binary fileset of it (FID = IID = the VCF sample name)
plink1.9 --vcf interop.vcf.gz --double-id --keep-allele-order --allow-no-sex --make-bed --out ref_plink >/dev/null
rm -f ref_plink.log ref_plink.nosex
