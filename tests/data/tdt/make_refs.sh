#!/bin/bash
# PLINK 1.9 references of the TDT on fx (tests/data/tdt/make_fixture.py):
#   fxc.bed/.bim/.fam  fx with every Mendel-inconsistent genotype set
#                      missing (plink1.9 --me 1 1 --set-me-missing); PLINK
#                      skips inconsistent trios in its TDT, the tested
#                      program counts them, so the two agree on fxc only
#   ref_fxc.tdt        plink1.9 --bfile fxc --tdt (T, U, CHISQ, P)
#   plink_version.txt  the PLINK version that wrote them
# Run once where plink1.9 is installed; the tests use the committed files.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
plink1.9 --bfile fx --me 1 1 --set-me-missing --make-bed --out "$T/fxc" >/dev/null
cp "$T/fxc.bed" "$T/fxc.bim" "$T/fxc.fam" .
plink1.9 --bfile fxc --tdt --out "$T/ref" >/dev/null
# one tab-separated line per variant: SNP A1 A2 T U CHISQ P
awk 'NR > 1 { print $2 "\t" $4 "\t" $5 "\t" $6 "\t" $7 "\t" $9 "\t" $10 }' "$T/ref.tdt" >ref_fxc.tdt
plink1.9 --version >plink_version.txt
