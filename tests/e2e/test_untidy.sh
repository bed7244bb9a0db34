# Untidy inputs and the messages a user reads about them: missing
# phenotypes written "." or "-" in a .fam, .tfam or the --fam of a VCF
# (plink1.9 reads them as missing: on the copy of tests/data/plink/rnd
# below it loads 35 phenotype values, 18 cases and 17 controls, and runs
# the logistic model), a .fam line short of the phenotype column among
# lines with it (plink1.9: "Line 3 of .fam file has fewer tokens than
# expected"), a chromosome code -1 (plink1.9: "Invalid chromosome code '-1'
# on line 4 of .bim file"), sex codes that are no code of the options
# (plink1.9 reads M/F as "37 ambiguous" too), streams without line ends, a
# BCF given as a VCF, a .bed missing beside its .bed.gz, a .bed without
# its signature, a value after an option that takes none, options that
# only modify an analysis given without it, and the targets a
# meta-analysis leaves out.  Every fixture is cut here from the committed
# filesets.
. "$(dirname "$0")/lib.sh"
P=$DATA/plink
M=$DATA/meta

# .fam copies of rnd (37 samples, 1/2 phenotypes): line 3 "." and line 5
# "-"; line 3 "abc"; line 3 without its phenotype; sexes M/F, and words
cp "$P/rnd.bed" rnd.bed; cp "$P/rnd.bim" rnd.bim; cp "$P/rnd.fam" rnd.fam
fileset() { cp rnd.bed "$1.bed"; cp rnd.bim "$1.bim"; awk "$2" rnd.fam >"$1.fam"; }
fileset dot 'NR == 3 { $6 = "." } NR == 5 { $6 = "-" } 1'
fileset abc 'NR == 3 { $6 = "abc" } 1'
fileset col5 'NR == 3 { NF = 5 } 1'
fileset all5 '{ NF = 5 } 1'
fileset mf '{ $5 = $5 == 1 ? "M" : "F" } 1'
fileset word '{ $5 = $5 == 1 ? "male" : "female" } 1'
fileset unk '{ $5 = NR % 2 ? "0" : "-9" } 1'
# the TPED of the same samples, its .tfam with the two missing texts
run mktped --bed rnd --maketped --out t
cp dot.fam t.tfam
# the VCF's own samples in a --fam, the third and fifth "." and "-"
gzip -dc "$DATA/vcf/interop.vcf.gz" | awk -F'\t' '/^#CHROM/ { for (i = 10; i <= NF; i++)
	print "F" i, $i, 0, 0, 1 + i % 2, i == 12 ? "." : i == 14 ? "-" : 1 + i % 2; exit }' >v.fam
# a chromosome -1 on line 4
cp rnd.bed neg.bed; cp rnd.fam neg.fam; awk 'NR == 4 { $1 = "-1" } 1' rnd.bim >neg.bim
# streams of zeros, plain and gzip; a BCF by its signature (BGZF-compressed
# "BCF" 2.2, as bcftools writes it; the reader refuses it by these bytes)
head -c 1000000 /dev/zero | gzip >zero.gz
printf 'BCF\002\002\000\000\000\000' | gzip >x.bcf
# a .bed only as .bed.gz; an empty .bed
mkdir g && cp rnd.bim rnd.fam g/ && gzip -c rnd.bed >g/rnd.bed.gz
: >empty.bed; cp rnd.bim empty.bim; cp rnd.fam empty.fam
S3="$M/study1.txt,$M/study2.txt,$M/study3.txt"

# name | arguments | exit status | first line of the message (status 1) or
# a line the run must print (status 0) | a further text the output holds |
# a text it must not hold
while IFS='|' read -r name args rc msg more lack; do
	[ -z "$name" ] && continue
	# a reader that never ends on a stream without line ends would hang
	# the suite: each run is bounded (they take well under a second)
	# shellcheck disable=SC2086
	timeout 60 "$KORVAN" $args --out "$name" >"$name.out" 2>"$name.err" </dev/null
	echo $? >"$name.rc"
	expect_rc "$name" "$rc"
	plain "$name.err" >"$name.txt"
	if [ "$rc" = 0 ]; then
		expect_has "$name.txt" "$msg"
	else
		got=$(halt_msg "$name.err")
		[ "$got" = "$msg" ] || fail "$name: message [$got], expected [$msg]"
	fi
	[ -n "$more" ] && expect_has "$name.txt" "$more"
	[ -n "$lack" ] && expect_lacks "$name.txt" "$lack"
done <<EOF
famdot|--bed dot --regression|0|Binary phenotype [PHENOTYPE] have [18] cases, [17] controls, and [2] missings|Regression analysis performed|continuous
tfamdot|--tped t.tped --regression|0|Binary phenotype [PHENOTYPE] have [18] cases, [17] controls, and [2] missings||continuous
vcffamdot|--vcf $DATA/vcf/interop.vcf.gz --fam v.fam --regression|0|Binary phenotype [PHENOTYPE] have [15] cases, [13] controls, and [2] missings||continuous
famabc|--bed abc|1|[FAM file] file [abc.fam] have invalid phenotype [abc] in line [3]||
famcol5|--bed col5|1|[FAM file] file [col5.fam] have invalid data [no phenotype column, which line 1 has] in line [3]||
famall5|--bed all5|0|No phenotype column found, the phenotype will be NA||
chrneg|--bed neg|1|[BIM file] file [neg.bim] have invalid chromosome [-1] in line [4]|Chromosome [-1] is a negative number, which is no chromosome code|
sexmf|--bed mf|0|[37] samples have a sex code that is neither the male code [1] nor the female code [2] ([M] 19 times, [F] 18 times; the first in line [1] of [mf.fam])|--mafe M,F reads them as male and female|
sexword|--bed word|0|[37] samples have a sex code that is neither the male code [1] nor the female code [2] ([male] 19 times, [female] 18 times|--mafe reads single-character codes only|
sexunk|--bed unk|0|Found that [37] samples having sex missing||samples have a sex code
sexmafe|--bed mf --mafe M,F|0|Male coding is [M], female coding is [F]||samples have a sex code
zerosampvar|--bed rnd --sampvar /dev/zero|1|[Sample-wise variable file] file [/dev/zero] have invalid data [a zero byte, which no text line holds] in line [1]||
zerovcf|--vcf /dev/zero|1|[VCF file] file [/dev/zero] have invalid data [a zero byte, which no text line holds] in line [1]||
zeroset|--bed rnd --set /dev/zero --genetest|1|[Gene definition] file [/dev/zero] have invalid data [a zero byte, which no text line holds] in line [1]||
zerogz|--bed rnd --sampvar zero.gz|1|[Sample-wise variable file] file [zero.gz] have invalid data [a zero byte, which no text line holds] in line [1]||
bcf|--vcf x.bcf|1|[x.bcf] is a BCF file: BCF is not read; convert it with bcftools view -Oz (bcftools view -Oz -o FILE.vcf.gz x.bcf) and give the .vcf.gz to --vcf||SYSERR
bedgz|--bed g/rnd|1|Failed to open [Binary PED file] file [g/rnd.bed]|[g/rnd.bed.gz] is beside it: give --bed g/rnd.bed.gz to read it|
bedempty|--bed empty|1|Invalid BED file signature, cannot read|(in BED file [empty.bed], which holds only [0] bytes; a BED file begins with the 3 bytes 0x6C 0x1B and 0x01|
pca10|--bed rnd --pca 10|1|Argument [10] is not valid option name: option [--pca] takes no value, so [10] after it is read as an option name|The number of components is given with --npc: --pca --npc 10|
modlogistic|--bed rnd --logistic|0|[--logistic] only modifies --regression, --genetest or --skato, none of which this run performs: no analysis it modifies ran, so it changed nothing|but [1] option(s) modify no analysis it ran|successfully complete
modnpc|--bed rnd --freq --npc 3 --fullpca|0|[--npc] only modifies --pca or --mds, none of which this run performs|[--fullpca] only modifies --pca or --mds|successfully complete
modgrm|--bed rnd --grmalpha 0.01|0|[--grmalpha] only modifies --grm, which this run does not perform: no analysis it modifies ran, so it changed nothing (give --grm beside it)||
modused|--bed rnd --regression --logistic --pca --npc 2|0|successfully complete||only modifies
meta|--meta $S3|0|[5] of the [40] targets are left out of the meta-analysis: each is missing from at least one study ([$M/study1.txt] lacks [0], [$M/study2.txt] lacks [0], [$M/study3.txt] lacks [5])||
EOF
# the phenotypes read as missing give the logistic table, as plink1.9
# --logistic does; the same file with 0 in their place would be continuous
expect_file famdot.logistic.regr.res
expect_nofile famdot.linear.regr.res
[ "$(tail -n +2 famdot.miss.pheno.lst | tr '\t\n' ': ')" = "R0:S2 R1:S4 " ] ||
	fail "missing phenotypes: $(tr '\t\n' ': ' <famdot.miss.pheno.lst)"
finish
