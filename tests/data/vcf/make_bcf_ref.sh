#!/bin/bash
# Reference of the BCF writer: korvan (path given) writes the fixture
# interop.vcf.gz as BCF, bcftools decodes it; both are committed.  The test
# checks that the writer still writes the same BCF and that its VCF text
# holds the records bcftools read from the BCF.  pos0.vcf holds a variant
# at POS 0 (a telomere), which the BCF stores as -1.
#   bash make_bcf_ref.sh build/korvan
set -eu
K=$(readlink -f "$1")
cd "$(dirname "$0")"
T=$(mktemp -d)
"$K" --vcf interop.vcf.gz --makebcf --out "$T/ours" --quiet
cp "$T/ours.bcf" ours_interop.bcf
bcftools view -h ours_interop.bcf | tail -1 >bcftools_of_ours.txt
bcftools query -f '%CHROM\t%POS\t%ID\t%REF\t%ALT\t%QUAL\t%FILTER\t%INFO\tGT[\t%GT]\n' ours_interop.bcf >>bcftools_of_ours.txt
for f in pos0; do
	"$K" --vcf $f.vcf --makebcf --out "$T/$f" --quiet
	cp "$T/$f.bcf" ours_$f.bcf
	bcftools query -f '%CHROM\t%POS\t%ID\t%REF\t%ALT\tGT[\t%GT]\n' ours_$f.bcf >bcftools_of_$f.txt
done
bcftools --version | head -1 >bcftools_of_ours.version
rm -rf "$T"
