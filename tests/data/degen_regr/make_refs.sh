#!/bin/bash
# References of the degenerate-data regression tests, made once by peers and
# committed (needs plink2 and Rscript, Debian plink2 and r-base-core, and
# the fixture of make_fixture.py):
#   plink2 --glm on deg: Y and B on C1 C2 (vhet, vmiss and vhom are NA there,
#   CONST_OMITTED_ALLELE), B on Q1 alone (what the run with the redundant
#   Q2 must give; plink2 refuses Q1 with Q2, CORR_TOO_HIGH);
#   R lm / glm(binomial) of the gene pairs of deg.set with C1: the product
#   term, NA where R finds it aliased (a pair with vhet) (make_refs.R).
# Run from anywhere: bash make_refs.sh
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
sed '1s/^/#/' "$HERE/deg.txt" | tr ' ' '\t' >pheno.tsv
glm() {	# <pheno> <covariates> <out> <glm modifiers...>
	local p=$1 c=$2 o=$3; shift 3
	plink2 --bfile "$HERE/deg" --pheno pheno.tsv --pheno-name "$p" --covar pheno.tsv \
		--covar-name "$c" --glm "$@" --out "$o" >/dev/null
}
glm Y C1,C2 lin
glm B C1,C2 log no-firth cols=+beta
glm B Q1 logq no-firth cols=+beta
cp lin.Y.glm.linear "$HERE/ref_lin.tsv"
cp log.B.glm.logistic "$HERE/ref_log.tsv"
cp logq.B.glm.logistic "$HERE/ref_logq1.tsv"
plink2 --bfile "$HERE/deg" --export A --out g >/dev/null
Rscript "$HERE/make_refs.R" g.raw "$HERE"
plink2 --version | head -1 > "$HERE/ref_versions.txt"
R --version | head -1 >> "$HERE/ref_versions.txt"
