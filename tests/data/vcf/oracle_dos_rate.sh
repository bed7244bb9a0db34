#!/usr/bin/env bash
# Sample genotyping rates of a dosage table: writes the fixture
# dos_rate.dose (BEAGLE layout; S1 to S4 miss 0, 1, 2 and 3 of their 4
# values) and runs PLINK 2 (Debian package plink2) once on the same values
# (--import-dosage format=1) with --mind 0.2, 0.4 and 0.6, keeping the
# samples each keeps (plink2_dos_rate.mind: MIND IID); the CI uses the
# committed files.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'marker a b S1 S2 S3 S4\nm1 A G 0 NA NA NA\nm2 C T 1 1 NA NA\nm3 C T 2 2 2 NA\nm4 A T 0 1 2 1\n' >dos_rate.dose
awk 'NR == 1 { printf "SNP A1 A2"; for (i = 4; i <= NF; i++) printf " %s %s", $i, $i; print ""; next } { print }' \
	dos_rate.dose >"$tmp/d.txt"
head -1 dos_rate.dose | awk '{ for (i = 4; i <= NF; i++) print $i, $i, 0, 0, 0, -9 }' >"$tmp/d.fam"
for m in 0.2 0.4 0.6; do
	plink2 --import-dosage "$tmp/d.txt" format=1 --fam "$tmp/d.fam" --mind $m --write-samples --out "$tmp/o" >/dev/null 2>&1
	awk -v m=$m '$1 !~ /^#/ { print m, $2 }' "$tmp/o.id"
done >plink2_dos_rate.mind
