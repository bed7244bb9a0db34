#!/bin/bash
# Gene-level GEMMA reference: GEMMA (Debian package gemma) -lmm 4 on each
# gene's allele sum (a missing genotype as twice the variant's frequency,
# unit weights) given as a BIMBAM mean genotype, phenotype Q, covariates 1
# and AGE, the relatedness kin.txt (-k).  Writes ref_gemma.tsv (GENE,
# p_lrt, p_score, p_wald) and ref_gemma.version.
# Run: bash make_gemma.sh (in this folder).
set -eu
/usr/bin/python3 - <<'P'
import numpy as np
bim = [l.split() for l in open("gene.bim")]
n = sum(1 for _ in open("gene.fam"))
raw = np.fromfile("gene.bed", dtype=np.uint8)[3:]
nb = (n + 3) // 4
lut = np.array([0.0, np.nan, 1.0, 2.0])
G = np.array([lut[(raw[v * nb:(v + 1) * nb][np.arange(n) // 4] >> (2 * (np.arange(n) % 4))) & 3]
              for v in range(len(bim))]).T
idx = {b[1]: i for i, b in enumerate(bim)}
with open("gg_geno.txt", "w") as h:
    for l in open("genes.txt"):
        f = l.split()
        cols = [idx[x] for x in f[1:] if np.nansum(G[:, idx[x]]) > 0]
        if any(bim[c][0] != "1" for c in cols):
            continue
        X = G[:, cols]
        fr = np.nanmean(X, 0) / 2
        s = np.where(np.isnan(X), 2 * fr, X).sum(1)
        h.write("%s, A, G, %s\n" % (f[0], ", ".join("%.10g" % x for x in s)))
tr = [l.split() for l in list(open("traits.txt"))[1:]]
open("gg_pheno.txt", "w").write("".join("%s\n" % t[3] for t in tr))
open("gg_cov.txt", "w").write("".join("1 %s\n" % t[4] for t in tr))
P
gemma -g gg_geno.txt -p gg_pheno.txt -c gg_cov.txt -k kin.txt -lmm 4 -o gg >/dev/null
awk 'NR==1 { for (i=1;i<=NF;i++) h[$i]=i; print "GENE\tP_GGEMMA_LRT\tP_GGEMMA_SCORE\tP_GGEMMA_WALD"; next }
	{ print $h["rs"] "\t" $h["p_lrt"] "\t" $h["p_score"] "\t" $h["p_wald"] }' output/gg.assoc.txt >ref_gemma.tsv
echo "gemma (Debian) $(dpkg-query -W -f '${Version}' gemma)" >ref_gemma.version
rm -rf output gg_geno.txt gg_pheno.txt gg_cov.txt
