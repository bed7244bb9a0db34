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
