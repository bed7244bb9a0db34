# VCF and BCF output: the records bcftools read from our BCF (tests/data/
# vcf/make_bcf_ref.sh) are those of our VCF text, the BCF is written as
# then, the VCF reads back to the same genotypes, the meta lines follow the
# input with a contig line per chromosome, --gz writes BGZF, and --ref swaps
# or lists alleles by the reference base.
. "$(dirname "$0")/vcflib.sh"
. "$(dirname "$0")/lib.sh"
D=$DATA/vcf

run both --vcf "$D/interop.vcf.gz" --makevcf --makebcf --out both
expect_rc both 0
# the VCF text from its header line on is what bcftools decoded of the BCF
sed -n '/^#CHROM/,$p' both.vcf >body.txt
cmp -s body.txt "$D/bcftools_of_ours.txt" || fail "VCF records differ from bcftools' reading of the BCF: $(diff body.txt "$D/bcftools_of_ours.txt" | head -2 | tr '\n' ' ')"
# (alone: after --makevcf the meta lines hold our source line already)
run bcf --vcf "$D/interop.vcf.gz" --makebcf --out bcf
gzip -dc bcf.bcf >ours.raw 2>/dev/null || fail "BCF is not BGZF (gzip) compressed"
gzip -dc "$D/ours_interop.bcf" >ref.raw
cmp -s ours.raw ref.raw || fail "BCF content differs from the one bcftools read"
[ "$(head -c 5 ours.raw | od -An -tx1 | tr -d ' \n')" = 4243460202 ] || fail "BCF magic: $(head -c 5 ours.raw | od -An -tx1)"
# the file ends with the empty BGZF block
[ "$(tail -c 28 both.bcf | od -An -tx1 | tr -d ' \n')" = 1f8b08040000000000ff0600424302001b0003000000000000000000 ] ||
	fail "BCF does not end with the BGZF end block"
expect_has both.err "Final dataset is exported with [both.bcf] [both.fam]"
# a variant at POS 0 (a telomere) is POS 0 in the text and -1 in the BCF,
# which bcftools read back as 0 (it was written as 0 and read as 1)
run pos0 --vcf "$D/pos0.vcf" --makevcf --makebcf --out pos0
expect_rc pos0 0
run pos0b --vcf "$D/pos0.vcf" --makebcf --out pos0b
gzip -dc pos0b.bcf >pos0.raw; gzip -dc "$D/ours_pos0.bcf" >pos0ref.raw
cmp -s pos0.raw pos0ref.raw || fail "POS 0: BCF differs from the one bcftools read"
grep -v '^#' pos0.vcf | cut -f1-5,9- >pos0.txt
cmp -s pos0.txt "$D/bcftools_of_pos0.txt" || fail "POS 0: VCF records differ from bcftools' reading of the BCF: $(diff pos0.txt "$D/bcftools_of_pos0.txt" | tr '\n' ' ')"

# round trip: the VCF reads back to the genotypes of the input
run rt1 --vcf "$D/interop.vcf.gz" --makebed --out rt1
run rt2 --vcf both.vcf --makebed --out rt2
cmp -s rt1.bed rt2.bed || fail "VCF round trip changes the genotypes"
cmp -s rt1.bim rt2.bim || fail "VCF round trip changes the variants"
cmp -s both.fam rt2.fam || fail "VCF round trip changes the samples"

# meta lines: another program's source line gets ours after it and no
# fixed lines; without a source line the six fixed lines follow the kept
# ones; a PLINK fileset has only the fixed lines
grep -n '^##source=' both.vcf | tr '\n' ' ' >src.txt
grep -q '^3:##source=make_fixture 4:##source=KORVAN $' src.txt || fail "source lines: $(cat src.txt)"
expect_lacks both.vcf "##KORVANversion"
printf '##fileformat=VCFv4.2\n##contig=<ID=1>\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n1\t100\tv1\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n1\t200\tv2\tC\tT\t.\t.\t.\tGT\t0/0\t./.\n' >nosrc.vcf
# an output that would overwrite the input is refused
run over --vcf nosrc.vcf --makevcf --out nosrc
expect_rc over 1
grep -q '^##contig=<ID=1>$' nosrc.vcf || fail "the input was overwritten"
run nosrc --vcf nosrc.vcf --makevcf --out nosrc_out
mv nosrc_out.vcf nosrc.vcf
[ "$(grep -c '^##fileformat=' nosrc.vcf)" = 2 ] || fail "kept and fixed fileformat lines: $(grep -c '^##fileformat=' nosrc.vcf)"
[ "$(sed -n '3p;5p' nosrc.vcf | tr '\n' ' ')" = '##fileformat=VCFv4.1 ##source=KORVAN ' ] || fail "fixed lines: $(sed -n '1,9p' nosrc.vcf | tr '\n' ' ')"
run bedvcf --bed rt1 --makevcf --out bedvcf
[ "$(grep '^##' bedvcf.vcf | grep -vc '^##contig=')" = 6 ] || fail "PLINK input: $(grep -c '^##' bedvcf.vcf) meta lines"
# one contig line per chromosome written, in the order of the records, so
# that converters and indexers know every contig
[ "$(grep '^##contig=' bedvcf.vcf | tr '\n' ' ')" = "##contig=<ID=1> ##contig=<ID=2> ##contig=<ID=X> ##contig=<ID=Y> " ] || fail "contig lines: $(grep '^##contig=' bedvcf.vcf | tr '\n' ' ')"
# a VCF input's own contig lines are kept and not repeated
[ "$(grep -c '^##contig=<ID=1>$' nosrc.vcf)" = 1 ] || fail "input contig line repeated: $(grep -c '^##contig=' nosrc.vcf)"
# --gz: BGZF blocks under the name .vcf.gz, the same text inside
run bedgz --bed rt1 --makevcf --gz --out bedgz
expect_file bedgz.vcf.gz
expect_nofile bedgz.vcf
[ "$(head -c 16 bedgz.vcf.gz | od -An -tx1 | tr -d ' \n')" = 1f8b08040000000000ff060042430200 ] || fail "--gz VCF does not start with a BGZF block"
[ "$(tail -c 28 bedgz.vcf.gz | od -An -tx1 | tr -d ' \n')" = 1f8b08040000000000ff0600424302001b0003000000000000000000 ] ||
	fail "--gz VCF does not end with the BGZF end block"
gzip -dc bedgz.vcf.gz | grep -v '^##KORVANcommand=' >gz.txt
grep -v '^##KORVANcommand=' bedvcf.vcf | cmp -s - gz.txt || fail "--gz VCF text differs from the plain one"
# --gz on 37 blocks: the blocks are compressed on the pool, the file is
# the same at 1 and 4 threads (the command line, in the first block, reads
# "--thread 1" or "--thread 4": the blocks after it are compared byte for
# byte) and gzip reads it whole
for t in 1 4; do run gz$t --bed "$DATA/gemma/fx.bed" --makevcf --gz --thread $t --out gz$t; done
gzip -t gz1.vcf.gz 2>/dev/null || fail "--gz VCF does not pass gzip -t"
# (the first block's compressed size depends on the digit and on the data
# path in the command line, so each file's tail is taken after its own
# first block)
first_block() { od -An -tu1 -j16 -N2 "$1" | awk '{ print $1 + 256 * $2 + 1 }'; }
b1=$(first_block gz1.vcf.gz); b4=$(first_block gz4.vcf.gz)
[ "$(gzip -dc gz1.vcf.gz | grep -vc "^#")" = 2000 ] || fail "--gz VCF of 2,000 variants: $(gzip -dc gz1.vcf.gz | grep -vc "^#") records"
cmp -s -i "$b1:$b4" gz1.vcf.gz gz4.vcf.gz || fail "--gz VCF blocks differ between 1 and 4 threads"
[ $(($(stat -c %s gz1.vcf.gz) - b1)) = $(($(stat -c %s gz4.vcf.gz) - b4)) ] || fail "--gz VCF sizes differ between 1 and 4 threads"
grep -q '^##KORVANcommand="--bed rt1 --makevcf --out bedvcf"$' bedvcf.vcf || fail "command line: $(grep KORVANcommand bedvcf.vcf)"
grep -q '^1	100	v1	A	G	.	PASS	.	GT	0/1	1/1$' nosrc.vcf || fail "record: $(grep -m1 v1 nosrc.vcf)"
grep -q '^1	200	v2	C	T	.	PASS	.	GT	0/0	./.$' nosrc.vcf || fail "missing call: $(grep -m1 v2 nosrc.vcf)"

# --split: one VCF and .fam per chromosome
run split --vcf "$D/interop.vcf.gz" --makevcf --split --out split
for c in 1 2 X Y; do expect_file split.chr$c.vcf; expect_file split.chr$c.fam; done
[ "$(grep -vc '^#' split.chrX.vcf)" = 14 ] || fail "--split: chrX holds $(grep -vc '^#' split.chrX.vcf) records"

# --ref: alleles A/G at base G are swapped, C/T at base A are listed and
# written with REF A, a position past the end gives N
printf '>chr1 test\nACGTA\nCGGGA\n>2\nTTTT\n>weird\nAC\n' >ref.fa
{
	printf '##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\tS3\n'
	printf '1\t8\tsw\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\t1/1\n'
	printf '1\t5\tbad\tC\tT\t.\t.\t.\tGT\t0/0\t0/1\t1/1\n'
	printf '1\t11\tpast\tC\tT\t.\t.\t.\tGT\t0/0\t0/1\t1/1\n'
	printf '1\t2\tok\tC\tT\t.\t.\t.\tGT\t0/0\t0/1\t1/1\n'
	printf '3\t2\tnoseq\tC\tT\t.\t.\t.\tGT\t0/0\t0/1\t1/1\n'
} >r.vcf
run ref --vcf r.vcf --makevcf --makebcf --ref ref.fa --out ref
expect_rc ref 0
# frequencies may swap the alleles of the dataset: compare by allele
awk -F'\t' '!/^#/ { print $3, $4, $5, $10, $11, $12 }' ref.vcf >ref.rec
while read -r want; do
	grep -qxF -- "$want" ref.rec || fail "--ref record [$want] not in: $(tr '\n' '|' <ref.rec)"
done <<EOF2
sw G A 1/1 0/1 0/0
bad A C,T 1/1 1/2 2/2
past N C,T 1/1 1/2 2/2
ok C T 0/0 0/1 1/1
EOF2
grep -q '^noseq ' ref.rec || fail "variant without a reference sequence not written"
[ "$(tr '\n' '|' <ref.anno.error.lst)" = "CHR	VARIANT	POS	ALT	REASON|1	bad	5	T	REFALLELE_NOTEXIST|1	past	11	T	INVALID_POSITION|" ] ||
	fail "anno.error.lst: $(tr '\n' '|' <ref.anno.error.lst)"
expect_has ref.err "Unrecognized chromosome label [weird] in file [ref.fa]"
# contig lengths come from the reference where it has the sequence
[ "$(grep '^##contig=' ref.vcf | tr '\n' ' ')" = "##contig=<ID=1,length=10> ##contig=<ID=3> " ] || fail "contig lines with --ref: $(grep '^##contig=' ref.vcf | tr '\n' ' ')"
expect_has ref.err "[2] errornous variant found during annotation"
printf '>1\nAC\n' >dup.fa
run refdup --vcf r.vcf --makevcf --ref ref.fa,dup.fa --out refdup
expect_rc refdup 1
expect_has refdup.err "Reference FASTA file [dup.fa] found for chromosome [1] but it is duplicated"

finish
