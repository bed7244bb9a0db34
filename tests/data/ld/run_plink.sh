#!/bin/bash
# PLINK 1.9's D' (and r) of every pair of the "hard" fixture: writes
# plink_dprime.tsv (SNP1, SNP2, R, DP).  Run in this folder with the Debian
# package plink1.9 installed.
set -e
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
plink1.9 --bfile hard --r dprime --ld-window 99999 --ld-window-kb 99999 --ld-window-r2 0 \
	--out "$T/p" >/dev/null
plink1.9 --version | sed 's/^/# /' >plink_dprime.tsv
awk 'NR == 1 { print "SNP1\tSNP2\tR\tDP"; next } { print $3 "\t" $6 "\t" $7 "\t" $8 }' "$T/p.ld" >>plink_dprime.tsv
