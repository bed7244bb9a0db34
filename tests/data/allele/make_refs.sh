#!/usr/bin/env bash
# Runs PLINK 1.9 (Debian package plink1.9) once on the random fileset
# tests/data/plink/rnd and keeps the references of the allele tests
# (test_allele.sh); the CI never runs this script, it uses these files:
#   rnd.frq          VARIANT A1 A2: PLINK's minor allele among the founders
#                    (--freq; every rnd sample is a founder)
#   rnd.ctrl.frq     the same among the controls only (--filter-controls)
#   rnd.ld           VARIANT_A VARIANT_B R of every pair on one chromosome (--r
#                    --ld-window 99999 --ld-window-r2 0), r between the counts of the minor
#                    alleles
#   rnd.kao.bim      --make-bed --keep-allele-order: the alleles in the
#                    order read
#   plink_version.txt
set -euo pipefail
cd "$(dirname "$0")"
R=../plink/rnd
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
plink1.9 --bfile "$R" --freq --out "$tmp/f" >/dev/null
plink1.9 --bfile "$R" --filter-controls --freq --out "$tmp/c" >/dev/null
plink1.9 --bfile "$R" --r --ld-window 99999 --ld-window-r2 0 --out "$tmp/l" >/dev/null
plink1.9 --bfile "$R" --make-bed --keep-allele-order --out "$tmp/k" >/dev/null
awk 'NR > 1 { print $2 "\t" $3 "\t" $4 }' "$tmp/f.frq" >rnd.frq
awk 'NR > 1 { print $2 "\t" $3 "\t" $4 }' "$tmp/c.frq" >rnd.ctrl.frq
awk 'NR > 1 { print $3 "\t" $6 "\t" $7 }' "$tmp/l.ld" >rnd.ld
cp "$tmp/k.bim" rnd.kao.bim
plink1.9 --version | head -1 >plink_version.txt
