# What a new user meets on a first day: help and the closest option names,
# messages that name the cause and the way on (unknown columns, FIDs that
# differ, a missing --out folder, 0/1 traits read as quantities, filters of
# one value, --rodvelx without relatedness, a PCA without autosomal
# variants), a log without debugging lines, colour codes only on a terminal,
# and files that open as named (a plain companion .fam of --makevcf --gz, no
# trailing separator in the relatedness matrix).  The fixtures are made here
# from the shipped example fileset (37 samples, 300 variants).
. "$(dirname "$0")/lib.sh"
ROOT=$(cd "$DATA/../.." && pwd)
EX=$ROOT/examples/example
cp "$EX.bed" ex.bed; cp "$EX.bim" ex.bim; cp "$EX.fam" ex.fam
# the same calls, every variant on the X chromosome
cp "$EX.bed" xonly.bed; cp "$EX.fam" xonly.fam
awk 'BEGIN { OFS = "\t" } { $1 = 23; print }' "$EX.bim" >xonly.bim
# the .fam trait coded 0/1 instead of 1/2
cp "$EX.bed" zo.bed; cp "$EX.bim" zo.bim
awk '{ $6 = $6 - 1; print }' "$EX.fam" >zo.fam
# the .fam trait the same in every sample
cp "$EX.bed" one.bed; cp "$EX.bim" one.bim
awk '{ $6 = 2; print }' "$EX.fam" >one.fam
# a sample variable file whose FIDs are not the dataset's
awk 'BEGIN { print "FID IID AGE BMI" } { print "F" $1, $2, 30 + NR, 20 + NR % 7 }' "$EX.fam" >otherfid.txt
awk 'BEGIN { print "FID IID AGE BMI" } { print $1, $2, 30 + NR, 20 + NR % 7 }' "$EX.fam" >sv.txt
# five samples to remove, twelve names the dataset lacks, two genes
head -5 "$EX.fam" | cut -d' ' -f1,2 >rem.txt
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo "N$i N$i"; done >miss12.txt
awk 'NR <= 20 { s = s " " $2 } NR > 20 && NR <= 40 { t = t " " $2 } END { print "G1" s; print "G2" t }' \
	"$EX.bim" >genes.txt

# The first line of the message of a halted run (after the error-code
# block), and its second line
halt_line() {
	plain "$1" | awk -v n="$2" '/\*\*\* HALTED/ { h = 1; next }
		h && /^-+$/ { next }
		h && /^ ERROR CODE/ { next }
		h && ++k == n { print; exit }'
}
# Every line of a log is a tagged message ("[func] ..."), the banner, an
# empty line or the completion line: no bare debugging output
quiet_log() {
	grep -vE '^\[|^-+$|^ KORVAN - |^ Version |^$' "$1" | head -3
}

# name | arguments | exit status | check | text
# checks: err (a line of the screen), lacks (no such text on the screen),
# halt / halt2 (first / second line of the fatal message), out (standard
# output), quiet (PREFIX.log holds no bare line), nolog (no res.log),
# plain (FILE is no gzip stream), notrail (no line of FILE ends in a blank
# or tab), file (FILE exists), nocolour (no escape code on the screen)
# An argument list "@NAME" checks the run of an earlier row again.
while IFS='|' read -r row args rc check text; do
	[ -z "$row" ] && continue
	name=$row
	if [ "${args#@}" != "$args" ]; then
		name=${args#@}
	else
		rm -f res.log
		# shellcheck disable=SC2086
		if [ "$args" = "-" ]; then run "$name"; else run "$name" $args; fi
	fi
	expect_rc "$name" "$rc"
	case $check in
	err) plain "$name.err" | grep -qF -- "$text" || fail "$name: no line [$text]" ;;
	lacks) plain "$name.err" | grep -qF -- "$text" && fail "$name: has [$text]" ;;
	halt) got=$(halt_line "$name.err" 1); [ "$got" = "$text" ] || fail "$name: message [$got], expected [$text]" ;;
	halt2) got=$(halt_line "$name.err" 2); [ "$got" = "$text" ] || fail "$name: second line [$got], expected [$text]" ;;
	out) grep -qF -- "$text" "$name.out" || fail "$name: no output line [$text]" ;;
	quiet) got=$(quiet_log "$text"); [ -z "$got" ] || fail "$name: bare lines in $text: $got" ;;
	nolog) [ ! -e res.log ] || fail "$name: res.log written" ;;
	plain) [ -f "$text" ] && [ "$(head -c 2 "$text" | od -An -tx1 | tr -d ' ')" != 1f8b ] ||
		fail "$name: $text missing or gzip-compressed" ;;
	notrail) [ -f "$text" ] && ! grep -qP '[\t ]$' "$text" || fail "$name: $text missing or has trailing separators" ;;
	file) [ -f "$text" ] || fail "$name: no file $text" ;;
	nocolour) ! grep -q $'\033' "$name.err" || fail "$name: colour codes written to a file" ;;
	*) fail "$name: unknown check $check" ;;
	esac
done <<EOF
help|--help|0|out|Documentation: README.md of the source folder
helpnolog|--help --bed ex|0|nolog|
noarg|-|0|out|Documentation: README.md of the source folder
noarglog|@noarg|0|nolog|
typo|--regresion|1|halt2|Did you mean --regression? (korvan --help says where the documentation of every option is)
typo2|--bed ex --makebde|1|halt2|Did you mean --makebed? (korvan --help says where the documentation of every option is)
typofar|--bed ex --zzzzzzzzzz|1|halt2|(korvan --help says where the documentation of every option is)
example|--seed 1 --bed ex --freq --hwe --makecor --scoretest --out example|0|quiet|example.log
exsig|@example|0|lacks|(sig2)
exstep|@example|0|lacks|Step 1/7
exprop|@example|0|lacks|Inappropriate prop
extested|@example|0|err|[300] variants tested
excolour|@example|0|nocolour|
exverb|--seed 1 --bed ex --scoretest --verbose --out exverb|0|err|(sig2)
remsum|--bed ex --remsamp rem.txt --freq --out remsum|0|err|[5] samples matched the removal list of --remsamp [rem.txt] and were removed
remquiet|@remsum|0|lacks|[isSampleFiltered]
remind|@remsum|0|err|[_finalize] 32[?] individuals read
remfam|@remsum|0|err|[_finalize] 12 family read
remgeno|@remsum|0|err|Genotype loaded [BED format] [1500 genotypes of left-out samples or variants skipped]
single|--bed one --freq --out single|0|err|Phenotype [PHENOTYPE] consists of single value [2], cannot continue!
nocov|--bed ex --sampvar sv.txt --pname BMI --cname AGEX --regression --out nocov|1|halt2|The columns of [sv.txt] are: AGE, BMI (names are matched with their letter case)
nopheno|--bed ex --sampvar sv.txt --pname bmi --regression --out nopheno|1|halt2|The columns of [sv.txt] are: AGE, BMI (names are matched with their letter case)
otherfid|--bed ex --sampvar otherfid.txt --pname BMI --regression --out otherfid|1|halt|No sample of the dataset is in the sample variable file with its FID and IID, but [37] of the [37] samples are there with their IID alone: the FIDs of [otherfid.txt] differ from those of the dataset; --ignorefid matches the samples by their IIDs
nodir|--bed ex --freq --out nodir/x|1|halt|Folder [nodir] of output prefix [nodir/x] given to --out does not exist; create it first (mkdir -p nodir) or choose another --out
zeroone|--bed zo --regression --out zeroone|0|err|Phenotype [PHENOTYPE] holds only the values 0 and 1 and is read as continuous (the case and control codes are [2] and [1]), so it gets the tests of a quantitative trait such as linear regression; give --1case if 1 means case and 0 control
zeroone1case|--bed zo --1case --regression --out zeroone1case|0|lacks|holds only the values 0 and 1
onevalue|--bed ex --filmaf 0.01 --out onevalue|0|err|Range [0.01] of option [--filmaf] is a single value: it selects the value 0.01 exactly, nothing below or above it; a range is written "<0.01", "<=0.01", ">0.01", ">=0.01", "[a,b]", "(a,b)" or "a~b" (quoted on the command line)
rangeok|--bed ex --filmaf <0.01 --filhwe <1e-6 --out rangeok|0|lacks|is a single value
rodvelx|--bed ex --set genes.txt --genetest --rodvelx --cormaf (0.6,1] --out rodvelx|1|halt|--rodvelx needs the relatedness of the samples, but no variant can enter the empirical relatedness matrix (it takes the autosomal variants whose MAF lies in the range of --cormaf), so the samples are taken as unrelated: extend --cormaf, or give a relatedness matrix with --cor or --kinship
rodvelxgiven|--bed ex --set genes.txt --genetest --rodvelx --indep --out rodvelxgiven|1|halt|[--rodvelx] option and [--indep] option are mutually exclusive!
pcax|--bed xonly --pca --out pcax|1|halt|Cannot proceed anymore : the relatedness matrix of the PCA is zero, no variant entered it: of the [300] variants, [300] are on the sex chromosomes or the mitochondria, which the matrix never uses, and [0] have a MAF outside the range of --cormaf; the PCA needs autosomal variants (or a matrix given with --cor)
vcfgz|--bed ex --makevcf --gz --out vcfgz|0|plain|vcfgz.fam
cor|--bed ex --makecor --out cor|0|notrail|cor.empi.cor
corrv|--bed ex --makecor rvtests --out corrv|0|notrail|corrv.empi.cor
theo|--bed ex --kinship --makecor --out theo|0|notrail|theo.theo.cor
idt|--bed ex --makecor --indep --out idt|0|notrail|idt.empi.cor
qcmaf|@rangeok|0|file|rangeok.all.maf
qcsamp|@rangeok|0|file|rangeok.sample.maf
qchwe|@rangeok|0|file|rangeok.founders.hwe
EOF

# The program reads its own matrix back (--cor writes what it read as
# PREFIX.alt.cor, to 6 significant digits), and a matrix of the older form,
# each line ending in a tab, the same way
run corback --bed ex --cor cor.empi.cor --makecor --out corback
expect_rc corback 0
awk -F'\t' 'NR == FNR { for (i = 1; i <= NF; i++) v[FNR, i] = $i; n = NF; next }
	FNR == 1 { if ($0 != hdr) bad = 1; next }
	{ if (NF != n) bad = 1; for (i = 1; i <= NF; i++) { d = $i - v[FNR, i]; if (d < 0) d = -d
		if (d > 1e-5 * (1 + (v[FNR, i] < 0 ? -v[FNR, i] : v[FNR, i]))) bad = 1 } }
	END { exit bad }' hdr="$(head -1 cor.empi.cor)" cor.empi.cor corback.alt.cor ||
	fail "corback: the matrix read back differs from the one written"
grep -qP '\t$' corback.alt.cor && fail "corback: trailing tabs in corback.alt.cor"
sed 's/$/\t/' cor.empi.cor >tabbed.cor
run cortab --bed ex --cor tabbed.cor --makecor --out cortab
expect_rc cortab 0
cmp -s corback.alt.cor cortab.alt.cor || fail "cortab: the matrix of tab-ended lines differs"
# the plain companion .fam of --makevcf --gz opens as a FAM file
run vcfback --vcf vcfgz.vcf.gz --fam vcfgz.fam --freq --out vcfback
expect_rc vcfback 0
# --ignorefid matches the samples of a file with other FIDs
run ignorefid --bed ex --sampvar otherfid.txt --pname BMI --regression --ignorefid --out ignorefid
expect_rc ignorefid 0
# names of a sample list that the dataset lacks: the first nine by name,
# all of them in the list file
run remmiss --bed ex --remsamp miss12.txt --freq --out remmiss
expect_rc remmiss 0
[ "$(grep -c 'listed in sample list, but not exists in dataset' remmiss.err)" = 9 ] ||
	fail "remmiss: $(grep -c 'listed in sample list' remmiss.err) names printed, 9 expected"
expect_has remmiss.err "[12] samples from sample list are missing in dataset"
[ "$(wc -l <remmiss.samplist.miss.lst)" = 13 ] || fail "remmiss: samplist.miss.lst"
# colour codes reach a terminal only: none through a pipe
"$KORVAN" --bed ex --freq --out piped 2>&1 </dev/null | cat >piped.txt
! grep -q $'\033' piped.txt || fail "colour codes written to a pipe"
grep -qF "[_freq] [OUTPUT] Variant MAF using founder samples is exported to [piped.founders.maf]" piped.txt ||
	fail "piped: message tags"
finish
