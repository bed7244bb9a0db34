#!/bin/bash
# Peer references of test_adjust.sh, made once and committed (needs the
# Debian packages plink1.9 and plink2, and the fixture of make_fixture.py):
#   plink2 --glm --adjust of Y and YI (least squares) and B (logistic,
#   no-firth) on AGE over adj: UNADJ, GC, BONF, HOLM, SIDAK_SS, SIDAK_SD,
#   FDR_BH, FDR_BY (plink2 takes lambda and GC from the chi-square
#   equivalents of its p-values); the same tables of plink1.9 --linear /
#   --logistic --adjust (plink1.9 takes lambda from the median t^2 and its
#   GC from the t tail of t / sqrt(lambda), so its GC of a t test differs);
#   plink1.9 --tdt --adjust on tests/data/tdt/fxc;
#   plink2 --glm of Y and B on AGE, on AGES and on AGEB (the same fits: the
#   script stops when they differ), the AGE tables committed;
#   plink2 --glm no-firth of BS on AGE over sep (the separated variants NA)
#   and plink1.9 --fisher of BS (the exact test of the separated variants).
# --covar-variance-standardize: this plink2 flags most variants
# CORR_TOO_HIGH with the raw AGE (it changes no genotype statistic).
# Run from anywhere: bash make_refs.sh
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
for s in adj sep; do sed '1s/^/#/' "$HERE/$s.txt" | tr ' ' '\t' >$s.tsv; done
glm() {	# <set> <pheno> <covariate> <out> <glm modifiers...>
	local s=$1 p=$2 c=$3 o=$4; shift 4
	plink2 --bfile "$HERE/$s" --pheno $s.tsv --pheno-name "$p" --covar $s.tsv --covar-name "$c" \
		--covar-variance-standardize --glm hide-covar "$@" --out "$o" >/dev/null
}
# the adjusted tables: ID and the eight columns
cols() { awk '{ print $2 "\t" $3 "\t" $4 "\t" $5 "\t" $6 "\t" $7 "\t" $8 "\t" $9 "\t" $10 }' "$1"; }
for p in Y YI; do
	glm adj $p AGE a$p --adjust
	cut -f2,4- a$p.$p.glm.linear.adjusted >"$HERE/ref_p2_lin_$p.adjusted"
	plink1.9 --bfile "$HERE/adj" --pheno adj.tsv --pheno-name $p --covar adj.tsv --covar-name AGE \
		--linear hide-covar --adjust --out b$p >/dev/null
	cols b$p.assoc.linear.adjusted >"$HERE/ref_p19_lin_$p.adjusted"
done
glm adj B AGE aB no-firth --adjust
cut -f2,4- aB.B.glm.logistic.adjusted >"$HERE/ref_p2_log_B.adjusted"
plink1.9 --bfile "$HERE/adj" --pheno adj.tsv --pheno-name B --covar adj.tsv --covar-name AGE \
	--logistic hide-covar --adjust --out bB >/dev/null
cols bB.assoc.logistic.adjusted >"$HERE/ref_p19_log_B.adjusted"
plink1.9 --bfile "$HERE/../tdt/fxc" --tdt --adjust --out tdt >/dev/null
cols tdt.tdt.adjusted >"$HERE/ref_p19_tdt.adjusted"
for p in Y:linear B:logistic; do
	for c in AGE AGES AGEB; do glm adj ${p%%:*} $c s$c $([ ${p%%:*} = B ] && echo no-firth); done
	for c in AGES AGEB; do
		cmp -s <(cut -f3,12 sAGE.${p%%:*}.glm.${p#*:}) <(cut -f3,12 s$c.${p%%:*}.glm.${p#*:}) \
			|| { echo "plink2: $c differs from AGE (${p%%:*})" >&2; exit 1; }
	done
	cut -f3,9- sAGE.${p%%:*}.glm.${p#*:} >"$HERE/ref_p2_scale_${p%%:*}.tsv"
done
glm sep BS AGE sep no-firth
cut -f3,9- sep.BS.glm.logistic >"$HERE/ref_p2_sep.tsv"
plink1.9 --bfile "$HERE/sep" --pheno sep.tsv --pheno-name BS --assoc fisher --out f >/dev/null
awk '{ print $2 "\t" $8 }' f.assoc.fisher >"$HERE/ref_p19_sep.fisher"
{ plink1.9 --version; plink2 --version; grep -H 'lambda' a*.log b*.log tdt.log; } >"$HERE/ref_versions.txt"
