#!/usr/bin/env bash
# Runs the peer tools once on the fixtures of make_fixture.py and keeps
# their outputs as the oracles of the marker-level tests; the CI uses the
# committed files.  Peers: plink1.9, plink2, vcftools (Debian packages).
#   plink_model.txt    SNP TREND ALLELIC GENO P of --model --cell 0 on cc
#   plink_fisher.txt   SNP DOM P of --model fisher --cell 0 on cc
#   plink_r.txt        SNP_A SNP_B R of --r, pairs up to 9 variants apart
#   plink_dp.txt       SNP_A SNP_B DP of --r2 dprime, the same pairs
#   vcftools_density.txt  CHROM BIN_START SNP_COUNT of --SNPdensity 10000
#   vcftools_tstv.txt  CHROM BinStart SNP_COUNT TsTv of --TsTv 10000
#   vcftools_fst.txt   CHROM POS WEIR_AND_COCKERHAM_FST of --weir-fst-pop A B C
#   vcftools_fst_weighted.txt  the weighted estimate of the same run
#   vcftools_fst_gene.txt  the weighted estimate over each gene of fst_genes.txt
#   plink2_fst_AB.txt  the WC estimate of groups A and B (plink2 --fst)
#   plink_prune_counts.txt  prune.in counts of --indep-pairwise 20 5 0.5
#                      and --indep 20 5 2 on cc
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
p1() { plink1.9 --bfile cc --allow-no-sex --threads 1 "$@" >/dev/null; }
p1 --model --cell 0 --out "$tmp/m"
awk 'NR>1 && ($5=="TREND"||$5=="ALLELIC"||$5=="GENO") {print $2"\t"$5"\t"$NF}' "$tmp/m.model" >plink_model.txt
p1 --model fisher --cell 0 --out "$tmp/f"
awk 'NR>1 && $5=="DOM" {print $2"\t"$NF}' "$tmp/f.model" >plink_fisher.txt
p1 --r --ld-window 10 --ld-window-kb 1000000 --ld-window-r2 0 --out "$tmp/r"
awk 'NR>1 {print $3"\t"$6"\t"$7}' "$tmp/r.ld" >plink_r.txt
p1 --r2 dprime --ld-window 10 --ld-window-kb 1000000 --ld-window-r2 0 --out "$tmp/d"
awk 'NR>1 {print $3"\t"$6"\t"$8}' "$tmp/d.ld" >plink_dp.txt
p1 --recode vcf --out "$tmp/cc"
vcftools --vcf "$tmp/cc.vcf" --SNPdensity 10000 --out "$tmp/v" >/dev/null 2>&1
awk 'NR>1 {print $1"\t"$2"\t"$3}' "$tmp/v.snpden" >vcftools_density.txt
vcftools --vcf "$tmp/cc.vcf" --TsTv 10000 --out "$tmp/t" >/dev/null 2>&1
awk 'NR>1 {print $1"\t"$2"\t"$3"\t"$4}' "$tmp/t.TsTv" >vcftools_tstv.txt
plink1.9 --bfile fst --allow-no-sex --recode vcf --out "$tmp/fst" >/dev/null
vcftools --vcf "$tmp/fst.vcf" --weir-fst-pop pop_A.txt --weir-fst-pop pop_B.txt --weir-fst-pop pop_C.txt \
	--out "$tmp/w" >"$tmp/w.out" 2>&1
awk 'NR>1 {print $1"\t"$2"\t"$3}' "$tmp/w.weir.fst" >vcftools_fst.txt
grep 'weighted Fst estimate' "$tmp/w.out" | awk '{print $NF}' >vcftools_fst_weighted.txt
awk 'NR>1 && $3!="C" {print $1"\t"$2"\t"$3}' pop.txt | (echo -e "#FID\tIID\tPOP"; cat) >"$tmp/popAB.txt"
plink2 --bfile fst --pheno "$tmp/popAB.txt" --fst POP method=wc --threads 1 --out "$tmp/p2" >/dev/null
awk 'NR>1 {print $NF}' "$tmp/p2.fst.summary" >plink2_fst_AB.txt
p1 --indep-pairwise 20 5 0.5 --out "$tmp/ip"
p1 --indep 20 5 2 --out "$tmp/iv"
echo -e "pairwise\t$(wc -l <"$tmp/ip.prune.in")\nvif\t$(wc -l <"$tmp/iv.prune.in")" >plink_prune_counts.txt
{ plink1.9 --version | head -1; plink2 --version 2>/dev/null | grep PLINK; vcftools 2>&1 | grep -m1 VCFtools; } >peer_versions.txt
# Gene-level F_ST: the weighted estimate over each range of fst_genes.txt
while read -r chr from to gene; do
	vcftools --vcf "$tmp/fst.vcf" --weir-fst-pop pop_A.txt --weir-fst-pop pop_B.txt --weir-fst-pop pop_C.txt \
		--chr "$chr" --from-bp "$from" --to-bp "$to" --out "$tmp/g" 2>&1 | awk -v g="$gene" '/weighted Fst/ {print g"\t"$NF}'
done <fst_genes.txt >vcftools_fst_gene.txt
