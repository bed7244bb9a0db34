#!/bin/bash
# GEMMA (Debian package gemma) on the fixture of make_fixture.py, as a GEMMA
# user runs it: its own centred relatedness, then the null model of -lmm 1.
#   nx.cXX.txt.gz    gemma -gk 1 on the fileset with Y in the .fam (the
#                    matrix of all 100 samples, centred over all of them),
#                    .fam order, no header: the form --cor reads
#   gemma_null.txt   per case, the null-model lines of GEMMA's log of
#                    gemma -lmm 1 -k nx.cXX.txt [-c covariates] -lmax 1e6:
#                    analysed samples, REMLE and MLE log-likelihoods, pve
#                    and its se, vg, ve.  Cases (name, phenotype,
#                    covariates):
#                      cov   Y   QCOV1 QCOV2  (95 samples: 4 lack Y, 1 QCOV2)
#                      y     Y   none         (96 samples)
#                      full  YF  none         (all 100: the matrix is already
#                                             centred over them, so GEMMA's
#                                             second centring changes nothing)
# Run in this folder.
set -e
command -v gemma >/dev/null || apt-get install -y gemma >/dev/null
HERE=$(pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cp nx.bed nx.bim "$T"/
# fam column 6 from a pheno column (NA where -9)
famwith() {
	awk -v c="$1" 'NR > 1 { print ($c == "-9" ? "NA" : $c) }' nx.pheno > "$T"/y.txt
	paste -d' ' <(cut -d' ' -f1-5 nx.fam) "$T"/y.txt > "$T"/nx.fam
}
famwith 3
( cd "$T" && gemma -bfile nx -gk 1 -o nx > gk.log 2>&1 )
gzip -9n < "$T"/output/nx.cXX.txt > nx.cXX.txt.gz
awk 'NR > 1 { print 1, $5, ($6 == "-9" ? "NA" : $6) }' nx.pheno > "$T"/cov.txt
: > gemma_null.txt
gemma 2>&1 | head -1 | sed "s/^/# /" >> gemma_null.txt
while read -r name col cov; do
	famwith "$col"
	opt=""
	[ "$cov" = cov ] && opt="-c cov.txt"
	# shellcheck disable=SC2086
	( cd "$T" && gemma -bfile nx -k output/nx.cXX.txt $opt -lmm 1 -lmax 1e6 -o "$name" > "$name.log" 2>&1 )
	grep -E "analyzed individuals|log-likelihood in the null|(pve|vg|ve) estimate in the null|se\(pve\)" \
		"$T/output/$name.log.txt" | sed "s/^/$name\t/" >> gemma_null.txt
done <<CASES
cov 3 cov
y 3 none
full 4 none
CASES
cd "$HERE"
