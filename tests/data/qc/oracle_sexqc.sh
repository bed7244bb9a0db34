#!/usr/bin/env bash
# Runs PLINK 1.9 and PLINK 2 (Debian packages plink1.9, plink2) once on the
# sex-chromosome fixture (make_sexqc.py) and keeps their figures as the
# oracles of the tests; the CI uses the committed files.
#   plink_sexqc.hwe     plink1.9 --hardy, ALL rows: SNP GENO P (X counts
#                       the non-males; Y 0/0/0; MT its haploid calls)
#   plink_sexqc.lmiss   plink1.9 --missing per variant: SNP N_MISS N_GENO
#   plink_sexqc.imiss   plink1.9 --missing per sample: IID N_MISS N_GENO
#   plink_sexqc.mistest plink1.9 --test-missing --allow-no-sex: SNP P (Y
#                       over the males)
#   plink2_sexqc.acount plink2 --freq counts: ID ALT ALT_CTS OBS_CT
#   plink2_sexqc.geno05 plink2 --geno 0.05: the variants kept
#   plink2_sexqc.mind15 plink2 --mind 0.15: the samples kept
#   plink2_sexqc_vcf.mind plink2 --vcf sexqc.vcf --mind 0.05 and 0.15, with
#                       the sexes of sexqc.fam (--update-sex) and without
#                       any: SEXES MIND IID of every sample kept
#   plink_sexqc.genorate plink1.9 --missing: its "Total genotyping rate"
#                       line (the mean of the variants' call rates, Y over
#                       the males)
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
plink1.9 --bfile sexqc --hardy --missing --out "$tmp/a" >/dev/null 2>&1
awk 'NR>1 && $3=="ALL" {print $2"\t"$6"\t"$9}' "$tmp/a.hwe" >plink_sexqc.hwe
awk 'NR>1 {print $2"\t"$3"\t"$4}' "$tmp/a.lmiss" >plink_sexqc.lmiss
awk 'NR>1 {print $2"\t"$4"\t"$5}' "$tmp/a.imiss" >plink_sexqc.imiss
plink1.9 --bfile sexqc --test-missing --allow-no-sex --out "$tmp/m" >/dev/null 2>&1
awk 'NR>1 {print $2"\t"$5}' "$tmp/m.missing" >plink_sexqc.mistest
plink2 --bfile sexqc --freq counts --out "$tmp/b" >/dev/null
awk 'NR>1 {print $2"\t"$4"\t"$5"\t"$6}' "$tmp/b.acount" >plink2_sexqc.acount
plink2 --bfile sexqc --geno 0.05 --write-snplist --out "$tmp/d" >/dev/null
cp "$tmp/d.snplist" plink2_sexqc.geno05
plink2 --bfile sexqc --mind 0.15 --write-samples --out "$tmp/e" >/dev/null
awk 'NR>1 || $1 !~ /^#/ {print $NF}' "$tmp/e.id" >plink2_sexqc.mind15
plink1.9 --bfile sexqc --missing --out "$tmp/g" 2>/dev/null | grep '^Total genotyping rate' >plink_sexqc.genorate
awk 'BEGIN { print "#IID\tSEX" } { print $2"\t"$5 }' sexqc.fam >"$tmp/sex.txt"
for m in 0.05 0.15; do
	plink2 --vcf sexqc.vcf --update-sex "$tmp/sex.txt" --mind $m --write-samples --out "$tmp/vs" >/dev/null 2>&1
	plink2 --vcf sexqc.vcf --mind $m --write-samples --out "$tmp/vn" >/dev/null 2>&1
	awk -v m=$m '$1 !~ /^#/ {print "fam", m, $NF}' "$tmp/vs.id"
	awk -v m=$m '$1 !~ /^#/ {print "nosex", m, $NF}' "$tmp/vn.id"
done >plink2_sexqc_vcf.mind
