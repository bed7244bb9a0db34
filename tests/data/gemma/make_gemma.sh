#!/bin/bash
# GEMMA (Debian package gemma) on the fixture of make_fixture.py:
#   fx.cXX.txt.gz   GEMMA's centred relatedness of all 300 samples
#                   (gemma -gk 1 on the fileset with every phenotype
#                   present, so that no sample is left out of it), .fam
#                   order, no header: the form --cor reads.  GEMMA's -lmm
#                   double-centres the matrix it is given over the analysed
#                   samples before fitting (the REML fits do not change, the
#                   ML ones do), so the block of the analysed samples is
#                   centred here beforehand: both programs then fit the
#                   same matrix
#   gemma_assoc.tsv GEMMA's -lmm 4 per variant with that matrix, Y and the
#                   covariates (a column of 1s first: -c has no implicit
#                   intercept; the sample without C2 and those without Y are
#                   left out), -lmax 1e6 (its default is 1e5), no MAF or
#                   missingness filter: rs, beta, se, logl_H1, l_remle,
#                   l_mle, p_wald, p_lrt, p_score
#   gemma_null.txt  GEMMA's null-model lines of its log (REML and ML lambda,
#                   the ML log-likelihood of the null model)
# Run in this folder.
set -e
command -v gemma >/dev/null || apt-get install -y gemma >/dev/null
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cp fx.bed fx.bim "$T"/
awk '{ $6 = 1; print }' fx.fam > "$T"/fx.fam
( cd "$T" && gemma -bfile fx -gk 1 -o fx > gk.log 2>&1 )
/usr/bin/python3 - "$T"/output/fx.cXX.txt "$T"/k.txt <<'PY'
import sys
import numpy as np
K = np.loadtxt(sys.argv[1])
ok = [i for i, l in enumerate(open("fx.pheno").read().split("\n")[1:-1])
      if l.split()[2] != "-9" and l.split()[4] != "-9"]
B = K[np.ix_(ok, ok)]
C = np.eye(len(ok)) - 1.0 / len(ok)
K[np.ix_(ok, ok)] = C @ B @ C
np.savetxt(sys.argv[2], K, fmt="%.10g", delimiter="\t")
PY
gzip -9n < "$T"/k.txt > fx.cXX.txt.gz
# phenotype NA where Y is missing; covariates 1, C1, C2 (NA where missing)
awk 'NR > 1 { print ($3 == "-9" ? "NA" : $3) }' fx.pheno > "$T"/y.txt
paste -d' ' <(cut -d' ' -f1-5 fx.fam) "$T"/y.txt > "$T"/fx.fam
awk 'NR > 1 { print 1, $4, ($5 == "-9" ? "NA" : $5) }' fx.pheno > "$T"/fx.gcov
( cd "$T" && gemma -bfile fx -k k.txt -c fx.gcov -lmm 4 -lmax 1e6 -notsnp -miss 1 -o fx4 > lmm.log 2>&1 )
gemma 2>&1 | head -1 | sed 's/^/# /' > gemma_assoc.tsv
awk 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i
		print "rs\tbeta\tse\tlogl_H1\tl_remle\tl_mle\tp_wald\tp_lrt\tp_score"; next }
	{ print $c["rs"] "\t" $c["beta"] "\t" $c["se"] "\t" $c["logl_H1"] "\t" $c["l_remle"] "\t" $c["l_mle"] \
		"\t" $c["p_wald"] "\t" $c["p_lrt"] "\t" $c["p_score"] }' "$T"/output/fx4.assoc.txt >> gemma_assoc.tsv
grep -E "analyzed individuals|log-likelihood|pve|vg|ve" "$T"/output/fx4.log.txt > gemma_null.txt || true
