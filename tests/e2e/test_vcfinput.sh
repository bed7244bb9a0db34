# VCF input: a bcftools-written bgzipped VCF (haploid X and Y calls of
# males) against PLINK 1.9's conversion of it (tests/data/vcf/
# make_fixture.sh), the record and genotype filters on a small file, the
# alternative FAM matched by identifier, and malformed files refused with
# the file and line.
. "$(dirname "$0")/vcflib.sh"
. "$(dirname "$0")/lib.sh"
D=$DATA/vcf


# --- Against PLINK 1.9 -----------------------------------------------------
for t in 1 4; do
	run peer$t --vcf "$D/interop.vcf.gz" --makebed --thread $t --out peer$t
	expect_rc peer$t 0
done
bedcalls peer1 >ours.txt
bedcalls "$D/ref_plink" >ref.txt
cmp -s ours.txt ref.txt || fail "VCF -> BED differs from PLINK 1.9: $(diff ours.txt ref.txt | head -3 | tr '\n' ' ')"
[ "$(wc -l <ours.txt)" = 1800 ] || fail "PLINK comparison covers $(wc -l <ours.txt) calls, expected 1800"
cmp -s peer1.bed peer4.bed || fail "--thread 4 gives another .bed than --thread 1"
cmp -s peer1.bim peer4.bim || fail "--thread 4 gives another .bim than --thread 1"
# plain text reads like the compressed file
gzip -dc "$D/interop.vcf.gz" >plain.vcf
run plain --vcf plain.vcf --makebed --out plain
cmp -s plain.bed peer1.bed || fail "plain VCF text reads other genotypes than its bgzip form"

# --- Filters on a small file -----------------------------------------------
H='#CHROM	POS	ID	REF	ALT	QUAL	FILTER	INFO	FORMAT'
{
	printf '##fileformat=VCFv4.2\n##INFO=<ID=AF,Number=A,Type=Float,Description="f">\n##INFO=<ID=DP,Number=1,Type=Integer,Description="d">\n'
	printf '%s\tS1\tS2\tS3\n' "$H"
	printf '1\t100\tv1\tA\tG\t50\tPASS\tAF=0.3;DP=9\tGT:GQ\t0/0:30\t0/1:10\t1|1:40\n'
	printf '1\t200\t.\tC\tT,G\t15\tpass\tAF=0.98\tGT\t1/1\t1/2\t2/2\n'
	printf '1\t300\tv3\tC\tT,G\t50\tPASS\tAF=0.2\tGT\t1/1\t0/2\t2/2\n'
	printf '1\t400\tv4\tT\tC\t.\tq10\tAF=0.4;DP=30\tGT:GQ\t0|1:5\t0/1\t./.:50\n'
	printf '1\t500\tv5\tA\tA\t50\tPASS\tAF=0.3\tGT\t0/0\t0/0\t0/0\n'
	printf '1\t600\tv6\tAT\tA\t50\tPASS\tAF=0.3\tGT\t0/0\t0/1\t0/0\n'
	printf '1\t700\tv7\tG\tC\t50\tPASS\tAF=0.3\tGQ\t1\t2\t3\n'
	printf 'Y\t800\tv8\tG\tC\t50\tPASS\tAF=0.3\tGT\t1\t0\t.\n'
} >f.vcf
# name | options | variants kept (names, in order)
while IFS='|' read -r name args want; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" --vcf f.vcf --snvonly --nodata --makebed $args --out "$name"
	expect_rc "$name" 0
	got=$(cut -f2 -d' ' "$name.bim" 2>/dev/null | tr '\n' ',')
	[ "$got" = "$want" ] || fail "$name: variants [$got], expected [$want]"
done <<EOF2
all||v1,1:200,v4,v8,
filqual|--filqual [0,20]|v1,v8,
incqual|--incqual >=40|v1,v8,
vcfqc|--vcfqc|v1,1:200,v8,
incmaf|--incmaf [0.05,0.5]|v1,v4,v8,
filvariant|--filvariant AF>0.5|v1,v4,v8,
incvariant|--incvariant AF<0.35|v1,v8,
EOF2
# genotypes: alleles of two ALTs, phase filters, GQ expressions, haploid Y
# name | options | calls of v1 and 1:200 as "S1 S2 S3" pairs
while IFS='|' read -r name args want; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" --vcf f.vcf --snvonly --nodata --makebed $args --out "$name"
	got=$(bedcalls "$name" | awk '$2 == 100 || $2 == 200 || $2 == 800 { printf "%s ", $4 }')
	[ "$got" = "$want " ] || fail "$name: calls [$got], expected [$want]"
done <<EOF2
calls||AA AG GG TT GT GG CC GG --
phased|--phasedonly|-- -- GG -- -- -- CC GG --
unphased|--unphasedonly|AA AG -- TT GT GG CC GG --
filgeno|--filgeno GQ<20|AA -- GG TT GT GG CC GG --
incgeno|--incgeno GQ>35|-- -- GG TT GT GG CC GG --
EOF2
# tri-allelic site named, the REF=ALT site and the indel left out silently
run tri --vcf f.vcf --snvonly --nodata --out tri
expect_has tri.err "Variant [v3] (chr 1, pos 300) is identified as tri-allelic!"
expect_has tri.err "[4/8] variants and [3/3] samples loaded"

# --- Alternative FAM, matched by identifier ---------------------------------
printf 'F2 S2 0 0 2 1\nF1 S1 0 0 1 2\nF9 S9 0 0 1 1\n' >alt.fam
run fam --vcf f.vcf --snvonly --fam alt.fam --makebed --out fam
expect_rc fam 0
expect_has fam.err "[S3] exist in data, but not exist in alternative FAM file, will ignored"
expect_has fam.err "[1] samples of the alternative FAM file [alt.fam] have no column in the data, they are left out"
[ "$(tr '\n' ',' <fam.fam)" = "F1 S1 0 0 1 2,F2 S2 0 0 2 1," ] || fail "--fam samples: $(tr '\n' ',' <fam.fam)"
got=$(bedcalls fam | awk '$2 == 100 { printf "%s:%s ", $3, $4 }')
[ "$got" = "F1:S1:AA F2:S2:AG " ] || fail "--fam genotypes of v1 went to [$got]"
# the FID_IID form PLINK writes
printf 'F1 S1 0 0 1 2\nF2 S2 0 0 2 1\nF3 S3 0 0 1 1\n' >join.fam
sed 's/\tS1\tS2\tS3$/\tF1_S1\tF2_S2\tF3_S3/' f.vcf >join.vcf
run join --vcf join.vcf --snvonly --fam join.fam --nodata --makebed --out join
[ "$(cut -d' ' -f2 join.fam | tr '\n' ',')" = "S1,S2,S3," ] || fail "FID_IID columns: $(tr '\n' ',' <join.fam)"
# an IID two families share cannot name a column
printf 'F1 S1 0 0 1 2\nF2 S1 0 0 2 1\n' >amb.fam
run amb --vcf f.vcf --snvonly --fam amb.fam --out amb
expect_rc amb 1
[ "$(halt_msg amb.err)" = "Sample [S1] of VCF file [f.vcf] matches [2] samples of the alternative FAM file [amb.fam] (families [F1] and [F2])" ] ||
	fail "ambiguous IID: $(halt_msg amb.err)"
printf 'F1 X1 0 0 1 2\n' >none.fam
run none --vcf f.vcf --snvonly --fam none.fam --out none
[ "$(halt_msg none.err)" = "None of the [3] samples of VCF file [f.vcf] is in the alternative FAM file [none.fam]" ] ||
	fail "no shared sample: $(halt_msg none.err)"
# sample selections apply to the columns
run sel --vcf f.vcf --snvonly --remsamp S2 --nodata --makebed --out sel
[ "$(cut -d' ' -f2 sel.fam | tr '\n' ',')" = "S1,S3," ] || fail "--remsamp: $(tr '\n' ',' <sel.fam)"

# --- Malformed files --------------------------------------------------------
L1='1	100	v1	A	G	50	PASS	.	GT'
mkvcf() { { printf '##fileformat=VCFv4.2\n%s\tS1\tS2\n' "$H"; printf '%s\n' "$@"; } >"$name.vcf"; }
while IFS='|' read -r name body rc msg; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2059
	mkvcf "$(printf "$body")"
	run "$name" --vcf "$name.vcf" --out "$name"
	expect_rc "$name" "$rc"
	got=$(halt_msg "$name.err")
	[ "$got" = "$msg" ] || fail "$name: message [$got], expected [$msg]"
done <<EOF2
fewcols|$L1\t0/1|1|Variant [v1] expected to have [2] samples but found [1] samples
morecols|$L1\t0/1\t1/1\t0/0|1|[VCF file] file [morecols.vcf] have invalid sample columns [more than the 2 of the header] in line [3]
badgt|$L1\t0/1\t0-1|1|[VCF file] file [badgt.vcf] have invalid genotype [0-1] in line [3]
triploid|$L1\t0/1/1\t0/0|1|[VCF file] file [triploid.vcf] have invalid genotype [0/1/1] in line [3]
large|$L1\t0/3\t0/0|1|Too large allele value [3]
onealt|$L1\t0/2\t0/0|1|Too large allele value [2]
haploid|$L1\t1\t0/0|1|Variant [v1] (chr 1, pos 100) is non-haploid but contains haploid genotype!
lack|1\t100\tv1\tA\tG\t50\tPASS\t.\tGQ:GT\t0/1\t0/0|1|Unexpected end of line found at line [3] from input [lack.vcf]
pos|1\t1e5\tv1\tA\tG\t50\tPASS\t.\tGT\t0/1\t0/0|1|[VCF file] file [pos.vcf] have invalid position [1e5] in line [3]
short|1\t100\tv1\tA|1|[VCF file] file [short.vcf] have invalid data [fewer than eight columns] in line [3]
emptymid|$L1\t0/1\t0/0\n\n$L1\t0/1\t0/0|1|[VCF file] file [emptymid.vcf] have invalid data [empty line] in line [4]
indel|1\t100\tv1\tAT\tA\t50\tPASS\t.\tGT\t0/1\t0/0|1|Indel variant found at [3] line, but cannot proceed without --indel
emptyend|$L1\t0/1\t0/0\n\n|0|
EOF2
printf '##fileformat=VCFv4.2\n%s\tS1\tS2\tS1\n' "$H" >dup.vcf
run dup --vcf dup.vcf --out dup
[ "$(halt_msg dup.err)" = "VCF file [dup.vcf] names sample [S1] twice in its header (columns [1] and [3])" ] ||
	fail "duplicate sample: $(halt_msg dup.err)"
printf '##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\n' >hdr.vcf
run hdr --vcf hdr.vcf --out hdr
[ "$(halt_msg hdr.err)" = "[8]th mandatory column of VCF file should be [INFO], but [] found" ] ||
	fail "short header: $(halt_msg hdr.err)"
printf 'fileformat=VCFv4.2\n' >meta.vcf
run meta --vcf meta.vcf --out meta
[ "$(halt_msg meta.err)" = "VCF meta data error in line [1] : Does not begin with sharp(#)" ] || fail "meta: $(halt_msg meta.err)"
printf 'BCF\002\002rest' | gzip >b.bcf
run bcf --vcf b.bcf --out bcf
expect_has bcf.err "[b.bcf] identified as BCF version 2.2"
[ "$(halt_msg bcf.err)" = "[b.bcf] is a BCF file: BCF is not read; convert it with bcftools view -Oz (bcftools view -Oz -o FILE.vcf.gz b.bcf) and give the .vcf.gz to --vcf" ] ||
	fail "BCF input: $(halt_msg bcf.err)"

finish
