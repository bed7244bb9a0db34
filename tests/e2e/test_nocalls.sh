# Every analysis on datasets without genotype calls: a dataset of dosages
# and one of expression values (tests/data/nocalls/make_fixture.py) run
# each analysis option, and each run ends in its result or in the framed
# fatal-error report (a status other than 0 and 1, a stop without the frame
# or a sanitizer report is a crash).  Analyses that count genotype calls
# refuse both kinds, those of allele counts (or of the relatedness
# estimated from them) refuse expression values; where an analysis runs on
# dosages, whole allele counts give what the same genotypes give as a BED
# fileset.
. "$(dirname "$0")/lib.sh"
D=$DATA/nocalls
BASE="--sampvar $D/fx.pheno --set $D/fx.set --geneset $D/fx.gset --prevalence 0.3 --heri 0.5 --nsamp 5"

# The refusals: calls (both kinds), counts (expression values), rel (the
# empirical relatedness of expression values)
want_of() {
	local opt=$1 kind=$2 want=$3
	case "$want" in
	calls) echo "[$opt] option is not allowed when [the dataset holds $kind values, the analysis needs genotype calls]" ;;
	counts) echo "[$opt] option is not allowed when [the dataset holds $kind values, the analysis needs genotype calls or dosages]" ;;
	rel) echo "[$opt] option is not allowed when [the dataset holds $kind values, the sample relatedness needs genotype calls or dosages (or --cor, --kinship, --indep)]" ;;
	*) echo "$want" ;;
	esac
}

# name | options (after the dataset and BASE) | on dosages | on expression
# values: ok (status 0), calls, counts, rel (the refusals above, naming the
# row's first option) or the first line of another refusal
N=0
while IFS='|' read -r name args dos expr; do
	[ -z "$name" ] && continue
	opt=${args%% *}
	for kind in dosage expression; do
		if [ $kind = dosage ]; then in="--dosage $D/fx.dose"; want=$dos; else in="--expression $D/fx.expr"; want=$expr; fi
		t=$name.$kind
		# shellcheck disable=SC2086
		run "$t" $in $BASE ${args//DATA/$D} --out "$t"
		N=$((N + 1))
		rc=$(cat "$t.rc")
		if [ "$want" = ok ]; then
			[ "$rc" = 0 ] || fail "$t: status $rc, expected 0 ($(halt_msg "$t.err"))"
			continue
		fi
		[ "$rc" = 1 ] || { fail "$t: status $rc, expected 1"; continue; }
		grep -q '\*\*\* HALTED in' "$t.err" || { fail "$t: stopped without the fatal-error report"; continue; }
		got=$(halt_msg "$t.err")
		exp=$(want_of "$opt" "$kind" "$want")
		[ "$got" = "$exp" ] || fail "$t: message [$got], expected [$exp]"
		case "$want" in calls|counts|rel) grep -q '^ ERROR CODE : CANT_OPT_W_SOMESTATE$' "$t.err" ||
			fail "$t: no error code" ;; esac
	done
done <<'ROWS'
impute|--impute --makeimpute --pname B|ok|counts
prunevif|--prunevif 5,1,2 --pname B|ok|ok
prunepw|--prunepw 5,1,0.5 --pname B|ok|ok
het|--het --pname B|calls|calls
hethom|--hethom --pname B|calls|calls
density|--density 1 --pname B|ok|ok
tstv|--tstv 1 --pname B|ok|ok
mdr|--mdr --pname B|calls|calls
gmdr|--gmdr --pname Q|calls|calls
fuzzymdr|--fuzzymdr --pname B|calls|calls
hmdr|--mdr --order 1 --hmdr 2 --pname B|calls|calls
boost|--boost --pname B|ok|ok
quickepi|--quickepi --pname B|ok|ok
ld|--ld --pname B|ok|ok
lod|--lod --pname B|ok|ok
tridge|--tridge --pname B|ok|counts
tdt|--tdt --pname B|calls|calls
sdt|--sdt --pname B|calls|calls
famuniq|--famuniq --pname B|ok|ok
monotone|--monotone --pname B|ok|ok
singleton|--singleton --pname B|ok|ok
doubleton|--doubleton --pname B|ok|ok
fisher|--fisher --pname B|ok|ok
trend|--trend --pname B|ok|ok
variantsummary|--variantsummary --pname B|ok|ok
popuniq|--popuniq --pname B|ok|ok
grm|--grm --kinship --pname Q|Can't open GRM matrix input|Can't open GRM matrix input
pca|--pca --pname Q|ok|counts
mds|--mds --pname Q|ok|counts
variantblup|--variantblup 1 --pname Q|ok|counts
regression|--regression --pname Q|ok|ok
logistic|--regression --pname B|ok|ok
regravail|--regression --avail --donull --pname Q|ok|ok
lasso|--regression --lasso --pname Q|[--lasso] option is not allowed when [the dataset holds dosage values, the analysis needs genotype calls]|[--lasso] option is not allowed when [the dataset holds expression values, the analysis needs genotype calls]
pls|--regression --pls --pname Q|[--pls] option is not allowed when [the dataset holds dosage values, the analysis needs genotype calls]|[--pls] option is not allowed when [the dataset holds expression values, the analysis needs genotype calls]
gxe|--regression --gxe --cname C --gxecovs C --pname Q|ok|ok
freqblue|--freq blue --pname Q|ok|counts
powercalc|--powercalc --pname B|ok|rel
powercalc2|--powercalc2 --pname B|ok|rel
sxa|--sxa --pname Q|Sample relatedness matrix is not positive definite, the sample selection needs its inverse|rel
qls|--qls --pname B|ok|rel
mfqls|--mfqls --pname B|ok|rel
fqls|--fqls --pname B|ok|rel
mqls|--mqls --pname B|ok|rel
fastfqls|--fastfqls --pname B|ok|rel
fastmqls|--fastmqls --pname B|ok|rel
gemma|--gemma --pname Q|ok|counts
qtest|--qtest --pname Q|ok|counts
quintar|--quintar --prolambda 10 --nperm 3 --seed 3 --pname Q|ok|[--quintar] option is not allowed when [no gene-set holds a gene of the gene definition]
proopt|--proopt --prolambda 1 --nperm 3 --seed 3 --pname Q|ok|[--quintar] option is not allowed when [no gene-set holds a gene of the gene definition]
gesca|--gesca --cv 3 --nperm 3 --seed 3 --pname Q|ok|[--gesca] option is not allowed when [no gene-set holds a gene of the gene definition]
rvtdt|--rvtdt --pname B|calls|calls
fbskat|--fbskat --pname B|calls|calls
scoretest|--scoretest --pname Q|ok|counts
heritability|--heritability --pname Q|ok|rel
makeblup|--makeblup --pname Q|ok|rel
genetest|--genetest --pname B|ok|counts
skat|--genetest --skat --pname B|[--skat / --skato] option is not allowed when [binary phenotype, whose kernel test is --rodvel]|counts
kbac|--genetest --kbac --pname B|ok|counts
pedcmc|--genetest --pedcmc --pname B|ok|counts
wsum|--genetest --wsum --pname B|ok|counts
rodvel|--genetest --rodvel --pname B|ok|counts
pedgene|--genetest --pedgene --pname B|ok|counts
vt|--genetest --vt --pname B|ok|counts
asum|--genetest --asum --pname B|ok|counts
skato|--skato --pname Q|[--prevalence] option is not allowed when [continuous phenotype]|counts
corpair|--corpair --pname Q|ok|rel
makecor|--makecor --pname Q|ok|rel
ibs|--ibs --makecor --pname Q|calls|[--makecor] option is not allowed when [the dataset holds expression values, the sample relatedness needs genotype calls or dosages (or --cor, --kinship, --indep)]
ktau|--ktau --makecor --pname Q|ok|[--makecor] option is not allowed when [the dataset holds expression values, the sample relatedness needs genotype calls or dosages (or --cor, --kinship, --indep)]
kinship|--kinship --makecor --pname Q|ok|ok
cor|--cor DATA/kin.txt --scoretest --pname Q|ok|[--scoretest] option is not allowed when [the dataset holds expression values, the analysis needs genotype calls or dosages]
makeweight|--makeweight --pname Q|ok|ok
mendel|--mendel --pname B|ok|ok
inbreed|--inbreed --pname B|ok|ok
mistest|--mistest --pname B|ok|ok
hwe|--hwe --pname B|ok|ok
freq|--freq --pname B|ok|ok
famsummary|--famsummary --pname B|ok|ok
makeset|--makeset --pname B|ok|ok
genesummary|--genesummary --pname B|ok|ok
makeclgeno|--makeclgeno --pname B|ok|ok
makebed|--makebed --pname B|ok|ok
makeped|--makeped --pname B|ok|Dosage [g1] of sample [S1] have invalid value [8.794]
makeraw|--makeraw --pname B|ok|ok
makevcf|--makevcf --pname B|A dataset of dosage or expression values has no genotype calls to export as VCF|A dataset of dosage or expression values has no genotype calls to export as VCF
makebgen|--makebgen --pname B|--makebgen exports genotype calls only; this dataset holds none|--makebgen exports genotype calls only; this dataset holds none
genesplit|--genesplit --pname B|--genesplit exports genotype calls only; this dataset holds none|--genesplit exports genotype calls only; this dataset holds none
famsplit|--famsplit --pname B|ok|ok
ROWS
[ "$N" -gt 150 ] || fail "only $N runs"
# The rare variants of G4 (the Q-test's default frequency range) are tested
# on their dosages
awk '$1 == "G4" && $3 == 4 && $5 != "NA" { f = 1 } END { exit !f }' qtest.dosage.qtest.res ||
	fail "Q-test of the rare dosages of G4: $(cat qtest.dosage.qtest.res)"

# Whole allele counts as dosages (one missing) give what the same calls
# give as a BED fileset: the variant-level BLUP, the imputed genotypes and
# the truncated ridge's choice (the key columns differ: the dosage reader
# places no variant on a chromosome)
P="--sampvar $D/fx.pheno --indep"
for in in "--dosage $D/int.dose" "--bed $D/int"; do
	t=${in%% *}; t=${t#--}
	# shellcheck disable=SC2086
	run "blup$t" $in $P --pname Q --variantblup 1 --out "blup$t"
	# shellcheck disable=SC2086
	run "imp$t" $in $P --pname Q --impute --makeimpute --out "imp$t"
	# shellcheck disable=SC2086
	run "tr$t" $in $P --pname B --tridge --out "tr$t"
	# shellcheck disable=SC2086
	run "qt$t" $in $P --pname Q --set $D/fx.set --qtest --qtestrange "(0,0.5)" --qtestclump --out "qt$t"
	for r in blup imp tr qt; do expect_rc "$r$t" 0; done
done
[ "$(cut -f2,5 blupdosage.variant.blup)" = "$(cut -f2,5 blupbed.variant.blup)" ] || fail "variant BLUP of dosages differs"
grep -q 'NA' impdosage.imputed.dosage && fail "a dosage left missing by --impute"
cmp -s qtdosage.qtest.res qtbed.qtest.res && grep -q '^G3	4	4	3	60	' qtbed.qtest.res ||
	fail "Q-test of dosages differs from that of the calls"
cmp -s impdosage.imputed.dosage impbed.imputed.dosage || fail "imputed dosages differ from the imputed calls"
[ "$(grep -o 'Cross-validation chose.*' trdosage.log)" = "$(grep -o 'Cross-validation chose.*' trbed.log)" ] &&
	grep -q 'Cross-validation chose' trbed.log || fail "truncated ridge of dosages differs"

# The LoD of genes on dosages with a pedigree (nuclear families with one
# affected parent): no genotype call, so no informative family, NA rows as
# the per-variant form gives
awk 'BEGIN { for (i = 1; i <= 20; i++) if (i % 3 == 0) print "F" i - 2, "S" i, "S" i - 2, "S" i - 1, 1, 2;
	else print "F" (i % 3 == 1 ? i : i - 1), "S" i, 0, 0, i % 3, i % 3 }' > lodfam.fam
run lodgene --dosage "$D/fx.dose" --fam lodfam.fam --set "$D/fx.set" --lod --out lodgene
expect_rc lodgene 0
expect_has lodgene.log "[6/6] nuclear families are included to LoD analysis"
[ "$(tail -n +2 lodgene.lod.res | cut -f2-)" = "$(printf 'NA\tNA\t<NA>\nNA\tNA\t<NA>\nNA\tNA\t<NA>\nNA\tNA\t<NA>')" ] ||
	fail "gene-level LoD of dosages: $(cat lodgene.lod.res)"
finish
