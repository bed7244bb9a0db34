#!/usr/bin/env bash
# Runs PLINK 1.9 (Debian package plink1.9) once on the fixture and keeps its
# allele-frequency tables as the oracle of the frequency tests:
#   plink_founders.frq.counts  --freq counts (founders only, PLINK's default)
#   plink_all.frq.counts       --freq counts --nonfounders (every sample)
# PLINK treats males as haploid on X, Y and MT (23, 24, 26); the tests
# compare the autosomes and XY (25) only, where both count two alleles per
# sample.  The CI never runs this script; it uses the committed outputs.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
plink1.9 --bfile fx --freq counts --out "$tmp/f" >/dev/null
plink1.9 --bfile fx --freq counts --nonfounders --out "$tmp/a" >/dev/null
tr -s ' ' '\t' <"$tmp/f.frq.counts" | sed 's/^\t//' >plink_founders.frq.counts
tr -s ' ' '\t' <"$tmp/a.frq.counts" | sed 's/^\t//' >plink_all.frq.counts
