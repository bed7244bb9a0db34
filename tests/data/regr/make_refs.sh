#!/bin/bash
# References of the regression tests, made once by peers and committed:
#   plink2 (Debian plink2) --glm on fx40/fx500 (quantitative Y, case/control
#   B with no-firth), --glm interaction on fx500, --glm on fxmiss (plink2
#   leaves a sample without the genotype out, as --avail does);
#   R (r-base-core) lm(..., weights) per variant and the null models
#   lm / glm(binomial) with their deviance residuals (make_refs.R).
# Run from anywhere: bash make_refs.sh (needs plink2, Rscript and the
# fixture of make_fixture.py).
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
glm() {	# <set> <pheno> <out> <glm modifiers...>
	local s=$1 p=$2 o=$3; shift 3
	plink2 --bfile "$HERE/$s" --pheno "$HERE/$s.txt" --pheno-name "$p" --covar "$HERE/$s.txt" \
		--covar-name C1,C2 --glm "$@" --out "$o" >/dev/null
}
for s in fx40 fx500; do
	glm $s Y $s.lin
	glm $s B $s.log no-firth cols=+beta
	cp $s.lin.Y.glm.linear "$HERE/ref_${s}_linear.tsv"
	cp $s.log.B.glm.logistic "$HERE/ref_${s}_logistic.tsv"
done
glm fx500 Y gxe interaction
cp gxe.Y.glm.linear "$HERE/ref_fx500_gxe.tsv"
glm fxmiss Y miss
cp miss.Y.glm.linear "$HERE/ref_fxmiss_linear.tsv"
glm fxmiss B missb no-firth cols=+beta
cp missb.B.glm.logistic "$HERE/ref_fxmiss_logistic.tsv"
# allele counts of every variant for R (.bim column 5, as the fileset counts)
plink2 --bfile "$HERE/fx500" --export A --out g500 >/dev/null
Rscript "$HERE/make_refs.R" g500.raw "$HERE"
plink2 --version | head -1 > "$HERE/ref_versions.txt"
R --version | head -1 >> "$HERE/ref_versions.txt"
