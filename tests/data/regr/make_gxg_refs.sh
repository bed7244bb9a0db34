#!/bin/bash
# References of the gene-gene pair tests (--regression --gxg), made once by
# peers and committed:
#   plink1.9 --epistasis set-by-set --epi1 1 (Debian plink1.9; no covariates:
#   it takes none) on the two genes of gxg_genes.txt in fx500 (quantitative
#   Y, case/control B) and fxmiss (plink1.9 leaves a sample missing either
#   genotype out, as --avail does), within gene GA of fx500 (one set), and
#   on the example fileset's first 40 variants as the two genes of
#   gxg_example_genes.txt (its .fam case/control phenotype, 5% missing);
#   R (r-base-core) lm / glm(binomial) of the phenotype on C1, C2, both
#   genotypes and their product per pair (make_gxg_refs.R): with and
#   without covariates, missing genotypes left out or filled with the
#   variant's mean, and lm(weights) for --sampleweight.
# Run from anywhere: bash make_gxg_refs.sh (needs plink1.9, Rscript and the
# fixtures of make_fixture.py).
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
EX=$(cd "$HERE/../../../examples" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
# plink set file of the genes of a list-form gene file
sets() { awk '{ print $1; for (i = 2; i <= NF; i++) print $i; print "END"; print "" }' "$1"; }
sets "$HERE/gxg_genes.txt" >ab.set
sets "$HERE/gxg_example_genes.txt" >ex.set
head -1 "$HERE/gxg_genes.txt" | sets /dev/stdin >a.set
epi() {	# <fileset> <phenotype file> <set file> <result>
	plink1.9 --bfile "$1" --pheno "$2" --epistasis set-by-set --set "$3" --epi1 1 --allow-no-sex \
		--out "$4" >/dev/null
}
for s in fx500 fxmiss; do
	awk 'NR > 1 { print $1, $2, $3 }' "$HERE/$s.txt" >$s.y
	awk 'NR > 1 { print $1, $2, $4 }' "$HERE/$s.txt" >$s.b
	epi "$HERE/$s" $s.y ab.set $s.qt
	epi "$HERE/$s" $s.b ab.set $s.cc
	cp $s.qt.epi.qt "$HERE/ref_gxg_${s}_qt.epi"
	cp $s.cc.epi.cc "$HERE/ref_gxg_${s}_cc.epi"
done
epi "$HERE/fx500" fx500.y a.set within
cp within.epi.qt "$HERE/ref_gxg_fx500_within.epi"
awk '{ print $1, $2, $6 }' "$EX/example.fam" >ex.b
epi "$EX/example" ex.b ex.set ex
cp ex.epi.cc "$HERE/ref_gxg_example_cc.epi"
# allele counts of every variant for R (.bim column 5, as plink1.9 counts)
for s in fx500 fxmiss; do plink1.9 --bfile "$HERE/$s" --recode A --out $s >/dev/null; done
Rscript "$HERE/make_gxg_refs.R" fx500.raw fxmiss.raw "$HERE"
{ plink1.9 --version | head -1; R --version | head -1; } >"$HERE/ref_gxg_versions.txt"
