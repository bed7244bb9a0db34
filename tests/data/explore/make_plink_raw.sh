#!/bin/bash
# Peer genotypes of the pedigree fixture for the explore shell's genotype
# queries: PLINK 1.9 additive codes (count of the A1 allele, NA missing).
# Run once; the output fx.raw is committed and CI never needs PLINK.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
plink1.9 --bfile ../plink/fx --recode A --allow-no-sex --out "$T/p" >/dev/null
plink1.9 --version 2>/dev/null | head -1 > fx.raw.version
cp "$T/p.raw" fx.raw
rm -rf "$T"
