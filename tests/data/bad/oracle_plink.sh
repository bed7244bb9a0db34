#!/usr/bin/env bash
# Runs PLINK 1.9 (Debian package plink1.9) once on the per-family fileset and
# keeps its tables as the oracle of tests/e2e/test_badinput.sh:
#   perfam_founders.frq.counts  --freq counts (founders: 1 and 2 of each
#                               family, PLINK's default)
#   perfam_all.frq.counts       --freq counts --nonfounders (every sample)
#   perfam_rm.fam               --remove perfam.rm --make-bed: only B 1 goes
#   perfam.fmendel, perfam.mendel  --mendel: Mendelian errors per trio and
#                               each error (family B's child, one variant)
# PLINK links each child to the parents of its own family; a reader that
# told the samples apart by IID alone would see one family.  The CI never
# runs this script; it uses the committed outputs.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
plink1.9 --bfile perfam --freq counts --out "$tmp/f" >/dev/null
plink1.9 --bfile perfam --freq counts --nonfounders --out "$tmp/a" >/dev/null
plink1.9 --bfile perfam --remove perfam.rm --make-bed --out "$tmp/r" >/dev/null
plink1.9 --bfile perfam --mendel --out "$tmp/m" >/dev/null
tr -s ' ' '\t' <"$tmp/f.frq.counts" | sed 's/^\t//' >perfam_founders.frq.counts
tr -s ' ' '\t' <"$tmp/a.frq.counts" | sed 's/^\t//' >perfam_all.frq.counts
cp "$tmp/r.fam" perfam_rm.fam
for e in fmendel mendel; do tr -s ' ' '\t' <"$tmp/m.$e" | sed 's/^\t//; s/\t$//' >"perfam.$e"; done
