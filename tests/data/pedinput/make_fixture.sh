#!/bin/sh
# Writes the fixture forms and the PLINK 1.9 references of each form.
# Needs /usr/bin/python3 and plink1.9 (Debian package plink1.9); CI reads
# the committed outputs only.
set -e
cd "$(dirname "$0")"
/usr/bin/python3 make_fixture.py
plink1.9 --version > plink_version.txt
# PLINK's reading of each text form (ref_file is also the binary form of
# the data)
for form in file tfile lfile; do
	plink1.9 --$form fx --make-bed --allow-no-sex --out ref_$form >/dev/null
	rm -f ref_$form.log ref_$form.nosex
done
# PLINK's additive table (codes count each variant's A1 of ref_file)
plink1.9 --bfile ref_file --recode A --allow-no-sex --out fxraw >/dev/null
rm -f fxraw.log fxraw.nosex
