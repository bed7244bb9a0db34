#!/bin/bash
# Makes the meta-analysis fixtures and their reference values.
# Three simulated studies (plink1.9 --simulate-qt, 40 variants, seeds
# fixed), each analysed by PLINK 1.9 (--linear --ci for studies 1 and 3,
# --assoc for study 2); study 3 lacks the last five variants.  The
# references are combined by make_meta_ref.py (scipy) and make_meta_ref.R
# (metap); run once, outputs committed.  Needs plink1.9, /usr/bin/python3
# with scipy and R with r-cran-metap.
set -euo pipefail
cd "$(dirname "$0")"
T=$(mktemp -d); trap 'rm -rf "$T"' EXIT
printf '36 n 0.05 0.5 0 0\n4 q 0.1 0.4 0.02 0\n' >"$T/sim.txt"
for s in 1 2 3; do
	plink1.9 --simulate-qt "$T/sim.txt" --simulate-n $((150 + 30 * s)) --seed $((11 + s)) \
		--make-bed --out "$T/s$s" >/dev/null
done
plink1.9 --bfile "$T/s1" --linear --ci 0.95 --allow-no-sex --out "$T/r1" >/dev/null
plink1.9 --bfile "$T/s2" --assoc --allow-no-sex --out "$T/r2" >/dev/null
plink1.9 --bfile "$T/s3" --linear --ci 0.95 --allow-no-sex --out "$T/r3" >/dev/null
cp "$T/r1.assoc.linear" study1.txt
cp "$T/r2.qassoc" study2.txt
head -n 36 "$T/r3.assoc.linear" >study3.txt
/usr/bin/python3 make_meta_ref.py >ref_scipy.txt
Rscript make_meta_ref.R >ref_metap.txt
