#!/usr/bin/env bash
# Runs PLINK 1.9 (Debian package plink1.9) once and keeps its outputs as the
# oracles of the quality-control tests; the CI uses the committed files.
#   plink_rnd.hwe          --hardy --nonfounders on ../plink/rnd (ALL rows:
#                          CHR SNP GENO P)
#   plink_fx_founders.hwe  --hardy on ../plink/fx, founders only, autosomes
#   plink_het.het          --het small-sample on ../plink/rnd
#   plink_mendel.var       --mendel on mendel (make_mendel.py): SNP, errors
#   plink_mendel.kid       the same: FID, child, errors (rows of .mendel)
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
all_rows() { awk 'NR>1 && $3=="ALL" && $1>=1 && $1<=22 {print $1"\t"$2"\t"$6"\t"$9}' "$1"; }
plink1.9 --bfile ../plink/rnd --hardy --nonfounders --out "$tmp/a" >/dev/null
all_rows "$tmp/a.hwe" >plink_rnd.hwe
plink1.9 --bfile ../plink/fx --hardy --out "$tmp/f" >/dev/null
all_rows "$tmp/f.hwe" >plink_fx_founders.hwe
plink1.9 --bfile ../plink/rnd --het small-sample --out "$tmp/h" >/dev/null
tr -s ' ' '\t' <"$tmp/h.het" | sed 's/^\t//' >plink_het.het
plink1.9 --bfile mendel --mendel --out "$tmp/m" >/dev/null
awk 'NR>1 {print $2"\t"$3}' "$tmp/m.lmendel" >plink_mendel.var
awk 'NR>1 {n[$1"\t"$2]++} END {for (k in n) print k"\t"n[k]}' "$tmp/m.mendel" | sort >plink_mendel.kid
