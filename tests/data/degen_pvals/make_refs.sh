#!/bin/bash
# Peer references of the fixture (run once; the outputs are committed):
# PLINK 2 --glm on Y and Y2 (the t p-values, PLINK 2 prints them below the
# double range from their logarithm) and PLINK 1.9 --hardy (counts and
# heterozygosities of the monomorphic and the uncalled variant), then the
# mpmath table of make_refs.py.
set -eu
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
plink2 --bfile strong --pheno strong.pheno --pheno-name Y,Y2 --glm allow-no-covars --out "$T/p2" >/dev/null
{
	printf 'PHENO\tVARIANT\tP\n'
	for y in Y Y2; do
		awk -F'\t' -v y=$y 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
			{ print y "\t" $c["ID"] "\t" $c["P"] }' "$T/p2.$y.glm.linear"
	done
} >ref_plink2_glm.tsv
plink1.9 --bfile strong --hardy --out "$T/p19" >/dev/null
awk 'NR > 1 { print $2 "\t" $6 "\t" $7 "\t" $8 }' "$T/p19.hwe" >ref_plink19_hardy.tsv
/usr/bin/python3 make_refs.py >ref_mpmath.tsv
