#!/bin/bash
# Makes the X inbreeding fixture and its reference: make_xinbreed.py
# writes the raw fileset, plink1.9 --set-hh-missing sets the males'
# heterozygous X calls missing (fileset x), and plink1.9 --check-sex
# writes the F of every sample over X (plink_checksex.sexcheck, columns
# FID IID PEDSEX SNPSEX STATUS F; founders' frequencies, a male one copy).
# inbreed_x_oracle.py recomputes the table of --inbreed --x from its
# definition (ref_inbreed_x.tsv).  Run once, outputs committed.
set -euo pipefail
cd "$(dirname "$0")"
T=$(mktemp -d); trap 'rm -rf "$T"' EXIT
/usr/bin/python3 make_xinbreed.py "$T"
plink1.9 --bfile "$T/xraw" --set-hh-missing --make-bed --out x >/dev/null
rm -f x.log x.nosex x.hh
plink1.9 --bfile x --check-sex --out "$T/cs" >/dev/null
awk 'BEGIN { OFS = "\t" } { $1 = $1; print }' "$T/cs.sexcheck" >plink_checksex.sexcheck
plink1.9 --version | head -1 >plink_version.txt
/usr/bin/python3 inbreed_x_oracle.py >ref_inbreed_x.tsv
