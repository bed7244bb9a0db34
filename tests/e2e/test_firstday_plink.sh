# A PLINK or GEMMA user's first day, continued: the peers' option names
# answered with the KORVAN option that does their job (and that form runs),
# a filter that removes nothing saying so, and messages that end their
# line before the next one begins.  The fixtures are copied here under
# short names: ex (the shipped example fileset, 37 unrelated samples, 300
# variants on chromosomes 1 to 3), fx (13 samples in families, variants on
# 1, 2, X, Y, XY and MT), the pathway and family gene-test data.
. "$(dirname "$0")/lib.sh"
ROOT=$(cd "$DATA/../.." && pwd)
for f in bed bim fam; do
	cp "$ROOT/examples/example.$f" "ex.$f"
	cp "$DATA/plink/fx.$f" "fx.$f"
	cp "$DATA/pathway/pw.$f" "pw.$f"
	cp "$DATA/fqls/fam.$f" "fam.$f"
done
cp "$DATA/pathway/genes.txt" pwgenes.txt
cp "$DATA/pathway/sets.txt" pwsets.txt
cp "$DATA/gene/long_traits.txt" "$DATA/gene/long_cov.txt" "$DATA/gene/fam_genes.txt" .
# the files the KORVAN forms of the PLINK options read
awk 'NR % 7 == 0 { print $2 }' ex.bim >snps.txt
awk 'NR % 5 == 0 { print $1, $2 }' ex.fam >samples.txt
awk 'BEGIN { print "FID IID AGE BMI" } { print $1, $2, 20 + NR % 40, 18 + NR % 9 }' ex.fam >cov.txt
printf '1 1007 1070\n2 1000 1300\n' >ranges.txt
awk '{ print $2, 0.2 }' ex.bim >maf.txt
# the pathway traits with a case/control trait B beside the continuous Y
awk 'NR == 1 { print $0, "B"; next } { print $0, NR % 2 + 1 }' "$DATA/pathway/traits.txt" >pwtraits.txt

# The second line of the message of a halted run
halt_line2() {
	plain "$1" | awk '/\*\*\* HALTED/ { h = 1; next }
		h && /^-+$/ { next }
		h && /^ ERROR CODE/ { next }
		h && ++k == 2 { print; exit }'
}
# Two messages run into one line: a tag "[name] " right after a character
# other than a blank, as in "calculation...[cPcaAnalysisV2] 1.06sec. taken"
runon() { grep -nE '[^ ]\[[A-Za-z_][A-Za-z0-9_]*\] ' "$1" | head -3; }

# name | arguments | exit status | check | text
# checks: halt2 (the second line of the fatal message), lacks (no such text
# on the screen), form (the KORVAN form the message names, put in place of
# the PLINK text in the arguments, runs with exit status 0), log (a line of
# PREFIX.log holds the text), logline (a line of PREFIX.log is the text),
# loglacks (no line of PREFIX.log holds it).  Every log is also checked for
# two messages run into one line.  An argument list "@NAME" checks the run
# of an earlier row again.
while IFS='|' read -r row args rc check text; do
	[ -z "$row" ] && continue
	name=$row
	if [ "${args#@}" != "$args" ]; then
		name=${args#@}
		args=$(cat "$name.args")
	else
		echo "$args" >"$name.args"
		# shellcheck disable=SC2086
		run "$name" $args --out "$name"
		if [ -f "$name.log" ]; then
			got=$(runon "$name.log")
			[ -z "$got" ] || fail "$name: messages run into one line in $name.log: $got"
		fi
	fi
	expect_rc "$name" "$rc"
	case $check in
	halt2) got=$(halt_line2 "$name.err"); [ "$got" = "$text" ] || fail "$name: message [$got], expected [$text]" ;;
	lacks) plain "$name.err" | grep -qF -- "$text" && fail "$name: has [$text]" ;;
	form)
		msg=$(halt_line2 "$name.err")
		peer=$(echo "$msg" | sed -n 's/^[A-Z]*'"'"'s \(.*\) is .* in KORVAN (.*/\1/p')
		form=$(echo "$msg" | sed -n 's/^[A-Z]*'"'"'s .* is \(.*\) in KORVAN (.*/\1/p')
		[ -n "$peer" ] && [ -n "$form" ] || { fail "$name: no KORVAN form in [$msg]"; continue; }
		korvan_args=${args/"$peer"/"$form"}
		# shellcheck disable=SC2086
		run "$name.ok" $korvan_args --out "$name.ok"
		expect_rc "$name.ok" 0 ;;
	log) grep -qF -- "$text" "$name.log" || fail "$name: no log line [$text]" ;;
	logline) grep -qxF -- "$text" "$name.log" || fail "$name: no log line that is [$text]" ;;
	loglacks) grep -qF -- "$text" "$name.log" && fail "$name: log has [$text]" ;;
	*) fail "$name: unknown check $check" ;;
	esac
done <<'EOF'
extract|--bed ex --extract snps.txt|1|halt2|PLINK's --extract snps.txt is --selvariant snps.txt in KORVAN (a file of variant names, one a line, or names joined by commas; docs/selection-qc.md, "Ranges and filters")
extractok|@extract|1|form|
extrange|--bed ex --extract range ranges.txt|1|halt2|PLINK's --extract range ranges.txt is --incrange ranges.txt in KORVAN (a file of three columns CHR START END, both ends included; docs/selection-qc.md, "Ranges and filters")
extrangeok|@extrange|1|form|
exclude|--bed ex --exclude snps.txt|1|halt2|PLINK's --exclude snps.txt is --remvariant snps.txt in KORVAN (a file of variant names, one a line, or names joined by commas; docs/selection-qc.md, "Ranges and filters")
excludeok|@exclude|1|form|
keep|--bed ex --keep samples.txt|1|halt2|PLINK's --keep samples.txt is --selsamp samples.txt in KORVAN (a file of FID and IID lines, or IIDs joined by commas; docs/selection-qc.md, "Sample lists: a file or inline IIDs")
keepok|@keep|1|form|
remove|--bed ex --remove samples.txt|1|halt2|PLINK's --remove samples.txt is --remsamp samples.txt in KORVAN (a file of FID and IID lines, or IIDs joined by commas; docs/selection-qc.md, "Sample lists: a file or inline IIDs")
removeok|@remove|1|form|
covar|--bed ex --covar cov.txt --regression|1|halt2|PLINK's --covar cov.txt is --sampvar cov.txt in KORVAN (its covariates named with --cname; with a phenotype file, --sampvar pheno.txt,cov.txt; docs/input.md, "Sample-variable files (`--sampvar`)")
covarnear|@covar|1|lacks|Did you mean
covarok|@covar|1|form|
covarname|--bed ex --sampvar cov.txt --covar-name AGE --regression|1|halt2|PLINK's --covar-name AGE is --cname AGE in KORVAN (column names of the --sampvar files, joined by commas; docs/input.md, "Sample-variable files (`--sampvar`)")
covarnameok|@covarname|1|form|
phenoname|--bed ex --sampvar cov.txt --pheno-name BMI --regression|1|halt2|PLINK's --pheno-name BMI is --pname BMI in KORVAN (column names of the --sampvar files, joined by commas; docs/input.md, "Sample-variable files (`--sampvar`)")
phenonameok|@phenoname|1|form|
linear|--bed ex --sampvar cov.txt --pname BMI --linear|1|halt2|PLINK's --linear is --regression in KORVAN (least squares of a continuous phenotype; with --avail a sample without a call is left out of the variant's fit, as PLINK does, else it is given 2 x the frequency; docs/association.md)
linearok|@linear|1|form|
glm|--bed ex --glm|1|halt2|PLINK's --glm is --regression in KORVAN (least squares of a continuous phenotype, logistic of a case/control one; with --avail a sample without a call is left out of the variant's fit, as PLINK does; docs/association.md)
glmnear|@glm|1|lacks|Did you mean --grm
glmok|@glm|1|form|
prune|--bed ex --indep-pairwise 50 5 0.2|1|halt2|PLINK's --indep-pairwise 50 5 0.2 is --prunepw 50,5,0.2 in KORVAN (its values joined by commas; PREFIX.prune.in.lst lists the kept variants, which the run goes on with; docs/marker-ld.md, "Which variant of a pair pruning drops")
pruneok|@prune|1|form|
makerel|--bed ex --make-rel|1|halt2|PLINK's --make-rel is --makecor in KORVAN (the square matrix PREFIX.empi.cor under an IID header, standardised as docs/peers.md sets beside plink2's; docs/relatedness.md)
makerelnear|@makerel|1|lacks|Did you mean --makerec
makerelok|@makerel|1|form|
grmbin|--bed ex --make-grm-bin|1|halt2|PLINK's --make-grm-bin is --makecor gcta in KORVAN (PREFIX.grm.bin, .grm.N.bin and .grm.id; docs/relatedness.md)
grmbinok|@grmbin|1|form|
checksex|--bed fx --check-sex|1|halt2|PLINK's --check-sex is --inbreed --x in KORVAN (F over the X variants in PREFIX.inbreed.coef.res, PLINK's F; no sex is assigned; docs/sex-chromosomes.md, "Quality-control tables and filters")
checksexok|@checksex|1|form|
hardy|--bed ex --hardy|1|halt2|PLINK's --hardy is --hwe in KORVAN (PREFIX.founders.hwe, the founders; --hwe all: every sample; docs/selection-qc.md, "Columns of the quality-control tables")
hardyok|@hardy|1|form|
missing|--bed ex --missing|1|halt2|PLINK's --missing is --miss in KORVAN (PREFIX.variant.miss.lst and PREFIX.sample.miss.lst; docs/selection-qc.md, "Columns of the quality-control tables")
missingok|@missing|1|form|
r2|--bed ex --r2|1|halt2|PLINK's --r2 is --ld in KORVAN (r, r2 and D' in PREFIX.ld.res; PLINK's window of 10 variants is --ldbin 9, without a window every pair is formed; docs/marker-ld.md, "Pair counts")
r2ok|@r2|1|form|
assoc|--bed ex --assoc|1|halt2|PLINK's --assoc is --trend in KORVAN (P_ABT is PLINK's allelic test of a case/control phenotype; a quantitative one: --regression; docs/association.md)
assocok|@assoc|1|form|
recode|--bed ex --recode|1|halt2|PLINK's --recode is --makeped in KORVAN (the .ped and .map; by PLINK's format: transpose --maketped, lgen --makelgen, A --makeraw, vcf --makevcf, oxford --makegen, beagle --makebeagle; docs/exports.md)
recodeok|@recode|1|form|
recodevcf|--bed ex --recode vcf|1|halt2|PLINK's --recode vcf is --makevcf in KORVAN (the IIDs name the samples; docs/exports.md)
recodea|--bed ex --recode A|1|halt2|PLINK's --recode A is --makeraw in KORVAN (it counts the allele of the .bim's fifth column, which PLINK counts only with its keep-allele-order; docs/exports.md)
recodeaok|@recodea|1|form|
export|--bed ex --export vcf|1|halt2|PLINK's --export vcf is --makevcf in KORVAN (the IIDs name the samples; docs/exports.md)
exportnear|@export|1|lacks|Did you mean --explore
exportok|@export|1|form|
genome|--bed ex --genome|1|halt2|PLINK's --genome is --makecor pair in KORVAN (each pair's genomic relatedness, twice the kinship, where PLINK estimates PI_HAT from IBD; --ibs gives PLINK's IBS similarity DST; docs/relatedness.md)
genomeok|@genome|1|form|
frqx|--bed ex --frqx|1|halt2|PLINK's --frqx is --hwe in KORVAN (the genotype counts of the founders in the GENO column of PREFIX.founders.hwe; docs/selection-qc.md, "Columns of the quality-control tables")
mpheno|--bed ex --mpheno 2|1|halt2|PLINK's --mpheno 2 is --pname V2 in KORVAN (V1, V2, ... name the columns after FID and IID of a file without a header, read with --nosampvarhdr; a file with a header names them there; docs/input.md, "Sample-variable files (`--sampvar`)")
chrset|--bed ex --chr-set 19|1|halt2|PLINK's --chr-set 19 is --species NAME in KORVAN (human, mouse (19 autosomes), rat (20), rabbit (21), sheep (26), cow (29), horse (31), dog (38), pig (18) or rice (12); docs/input.md, "Defaults of the input options")
nosex|--bed ex --allow-no-sex --freq|1|halt2|PLINK's --allow-no-sex needs no option in KORVAN (a sample of unknown sex keeps its phenotype; the run lists such samples in PREFIX.miss.sex.lst; docs/input.md)
threads|--bed ex --freq --threads 4|1|halt2|PLINK's --threads 4 is --thread 4 in KORVAN (docs/running.md, "Frame options")
threadsok|@threads|1|form|
bfile|-bfile ex --freq|1|halt2|GEMMA's -bfile ex is --bed ex in KORVAN (docs/input.md)
bfileok|@bfile|1|form|
gk|--bed ex -gk 1|1|halt2|GEMMA's -gk 1 is --makecor in KORVAN (KORVAN's own standardised matrix; --cor reads GEMMA's cXX.txt; docs/relatedness.md, "The matrices of GEMMA, BOLT-LMM, REGENIE and EMMAX")
gknear|@gk|1|lacks|Did you mean --gz
lmm|--bed ex -lmm 4|1|halt2|GEMMA's -lmm 4 is --gemma in KORVAN (the Wald, likelihood-ratio and score tests at once, GEMMA's -lmm 4; GEMMA's -k FILE is --cor FILE; docs/association.md)
typo|--bed ex --regresion|1|halt2|Did you mean --regression? (korvan --help says where the documentation of every option is)
mafplink|--bed ex --maf 0.01|1|halt2|PLINK's --maf 0.01 is --filmaf "<0.01" in KORVAN (docs/selection-qc.md, "From PLINK")
filhwe0|--bed ex --filhwe <1e-300|0|log|[_finalize] --filhwe: 0 variants removed
filmaf0|--bed ex --filmaf <0 --filmac <0 --filgvar <0 --filgind <0 --incmistest [0,1]|0|log|[_finalize] --filmaf: 0 variants removed
filmac0|@filmaf0|0|log|[_finalize] --filmac: 0 variants removed
filgvar0|@filmaf0|0|log|[_finalize] --filgvar: 0 variants removed
filgind0|@filmaf0|0|log|[_finalize] --filgind: 0 samples removed
mistest0|@filmaf0|0|log|[_finalize] --incmistest: 0 variants removed
incgind0|--bed ex --incgind [0,1] --inchwe [0,1]|0|log|[_finalize] --incgind: 0 samples removed
inchwe0|@incgind0|0|log|[_finalize] --inchwe: 0 variants removed
mendel0|--bed fx --filmendelvar >1|0|log|[_finalize] the Mendelian-error filters (--filmendel*/--incmendel*): 0 variants removed
filmaf10|--bed ex --filmaf <0.1|0|log|[_finalize] --filmaf: 2 variants removed
filmaf10hwe|@filmaf10|0|loglacks|--filhwe:
nofilter|--bed ex --freq|0|loglacks|removed
pcastep|--bed ex --pca|0|logline|[cPcaAnalysisV2] [STEP6] PC score calculation...
imputed|--bed ex --impute --makeimpute|0|logline|[korvan_analysis] [OUTPUT] Imputed dataset is exported to [imputed.imputed.dosage]
premaf|--bed ex --maf maf.txt --freq|0|logline|[getMAF] [300] pre-defined MAFs loaded
wtnofile|--bed ex --sampvar cov.txt --sampleweight AGEX --freq|0|logline|[_finalize] --sampvar [AGEX] seems not a file, maybe in the sample variable file?
longit|--bed fam --sampvar long_traits.txt --cname AGE --set fam_genes.txt --genetest --noweight --pname L1,L2,L3 --longitudinal long_cov.txt --famvt --nperm 20|0|log|[cGSTestAnalysis] Variable-threshold test for family will performed
quintar|--bed pw --sampvar pwtraits.txt --set pwgenes.txt --geneset pwsets.txt --seed 3 --pname Y,B --proopt --cv 3 --nperm 5|0|logline|[optLambda_QUINTAR] [WARNING] Both binary and continuous phenotype found, CV will not consider binary phenotype's distribution
EOF

finish
