# PLINK filesets as other tools write them (GEMMA's example data, plink's
# own files), built here from the shipped example fileset (37 unrelated
# samples, 300 variants) and a tiny monomorphic PED:
#  - every sample names two parents the file lacks (GEMMA's mouse_hs1940
#    layout): founders, so every result equals the run whose parent
#    columns are 0, and the exports keep the parents' names;
#  - one parent present and one absent: a non-founder and one missing
#    founder; samples left out by --remsamp are no missing founders, but
#    parents left out make their child a founder; parents merged in from
#    another fileset are present;
#  - negative positions (PLINK's -9) in a .bim, .map and .tped: left out;
#  - NA phenotypes; a .fam with further trait columns;
#  - a --cor matrix with a negative eigenvalue;
#  - an analysis whose every row is NA: a warning, and no plain success.
. "$(dirname "$0")/lib.sh"
ROOT=$(cd "$DATA/../.." && pwd)
EX=$ROOT/examples/example
cp "$EX.bed" ex.bed; cp "$EX.bim" ex.bim; cp "$EX.fam" ex.fam
withfam() { cp "$EX.bed" "$1.bed"; cp "$EX.bim" "$1.bim"; }
withbim() { cp "$EX.bed" "$1.bed"; cp "$EX.fam" "$1.fam"; }
# two absent parents per family
withfam ab; awk '{ $3 = "DAD" $1; $4 = "MUM" $1; print }' "$EX.fam" >ab.fam
# S2 a child of S0 (in the data) and MUMR0 (not)
withfam half; awk '$2 == "S2" { $3 = "S0"; $4 = "MUMR0" } { print }' "$EX.fam" >half.fam
# S2 a child of S0 and S1, both left out by --remsamp below
withfam trio; awk '$2 == "S2" { $3 = "S0"; $4 = "S1" } { print }' "$EX.fam" >trio.fam
printf 'R0 S0\nR0 S1\n' >parents.txt
# the child S2 alone, its parents in a fileset merged into it: the parents
# are absent from its own fileset but present once merged
"$KORVAN" --bed trio --remsamp parents.txt --makebed --out kids >/dev/null 2>&1 || fail "making kids"
"$KORVAN" --bed trio --selsamp parents.txt --makebed --out pars >/dev/null 2>&1 || fail "making pars"
# six unrelated samples to leave out
awk 'NR % 6 == 0 { print $1, $2 }' "$EX.fam" >rem6.txt
# positions -9 on three variants, in a .bim, a .map and a .tped
withbim neg; awk 'NR == 3 || NR == 10 || NR == 11 { $4 = -9 } { print }' "$EX.bim" >neg.bim
"$KORVAN" --bed ex --makeped --maketped --out txt >/dev/null 2>&1 || fail "making the text filesets"
awk 'NR == 3 || NR == 10 || NR == 11 { $4 = -9 } { print }' txt.map >negm.map; cp txt.ped negm.ped
awk 'NR == 3 || NR == 10 || NR == 11 { $4 = -9 } { print }' txt.tped >negt.tped; cp txt.tfam negt.tfam
# NA phenotypes, and the sample-variable file that gives the phenotype
withfam na; awk 'NR % 4 == 1 { $6 = "NA" } { print }' "$EX.fam" >na.fam
awk 'BEGIN { print "FID IID BMI" } { print $1, $2, 20 + NR % 7 }' "$EX.fam" >sv.txt
# GEMMA's layout: further traits after the phenotype
withfam wide; awk '{ print $0, 0.5 + NR, "NA", NR % 3 }' "$EX.fam" >wide.fam
# an IID-headed matrix: identity, but 1.5 between S0 and S1 (eigenvalues
# 2.5 and -0.5 in that block)
awk '{ id[NR] = $2 } END { for (i = 1; i <= NR; i++) printf "%s%s", id[i], i < NR ? "\t" : "\n"
	for (i = 1; i <= NR; i++) for (j = 1; j <= NR; j++)
		printf "%s%s", (i == j ? 1 : ((i <= 2 && j <= 2) ? 1.5 : 0)), j < NR ? "\t" : "\n" }' "$EX.fam" >neg.cor
# twelve samples, four variants, every genotype A A: nothing to test
awk 'BEGIN { for (i = 1; i <= 12; i++) { printf "F%d S%d 0 0 %d %.2f", i, i, 1 + i % 2, i * 0.7 - i % 3
	for (v = 1; v <= 4; v++) printf " A A"; print "" } }' >mono.ped
awk 'BEGIN { for (v = 1; v <= 4; v++) print 1, "m" v, 0, 100 * v }' >mono.map

# name | arguments | exit status | check | text
# checks: err (a line of the screen holds the text), lacks (none does),
# same (the files named by text, "A B", are byte-equal), file0 (line 1 of
# the .fam of the run's prefix is the text)
# An argument list "@NAME" checks the run of an earlier row again.
while IFS='|' read -r row args rc check text; do
	[ -z "$row" ] && continue
	name=$row
	if [ "${args#@}" != "$args" ]; then
		name=${args#@}
	else
		# shellcheck disable=SC2086
		run "$name" $args
	fi
	expect_rc "$name" "$rc"
	case $check in
	err) plain "$name.err" | grep -qF -- "$text" || fail "$name: no line [$text]" ;;
	lacks) plain "$name.err" | grep -qF -- "$text" && fail "$name: has [$text]" ;;
	same) set -- $text; cmp -s "$1" "$2" || fail "$name: $1 and $2 differ" ;;
	file0) got=$(head -1 "$name.fam"); [ "$got" = "$text" ] || fail "$name: .fam line 1 [$got], expected [$text]" ;;
	*) fail "$name: unknown check $check" ;;
	esac
done <<EOF
ex|--seed 1 --bed ex --scoretest --makecor --gemma --out ex|0|lacks|name two parents
ab|--seed 1 --bed ab --scoretest --makecor --gemma --out ab|0|err|[37] samples (the first [R0:S0]) name two parents that are not in the dataset
abscore|@ab|0|same|ex.scoretest.res ab.scoretest.res
abcor|@ab|0|same|ex.empi.cor ab.empi.cor
abgemma|@ab|0|same|ex.gemma.res ab.gemma.res
abmf|@ab|0|err|0 missing founders were found
abbed|--bed ab --nodata --makebed --out abbed|0|file0|R0 S0 DADR0 MUMR0 1 2
half|--bed half --makecor --out half|0|err|1 missing founders were found
halfnf|@half|0|lacks|name two parents
trio|--bed trio --remsamp parents.txt --makecor --out trio|0|err|[1] samples (the first [R0:S2]) name two parents that are not in the dataset
triomf|@trio|0|err|0 missing founders were found
rem6|--bed ex --remsamp rem6.txt --makecor --out rem6|0|err|0 missing founders were found
kidsfam|--bed kids --nodata --makebed --out kidsfam|0|file0|R0 S2 S0 S1 1 1
merged|--bed kids --merge pars.bed --makecor --out merged|0|lacks|name two parents
mergedf|@merged|0|err|36 founders found
negbim|--bed neg --freq --out negbim|0|err|[3] variants of BIM file [neg.bim] have a negative position (the first [v2]) and are left out
negbimn|@negbim|0|err|Variant loaded [BIM format] [297/300] chosen
negmap|--ped negm --freq --out negmap|0|err|[3] variants of MAP file [negm.map] have a negative position (the first [v2]) and are left out
negmapn|@negmap|0|err|Variant loaded [MAP format] [297/300] chosen
negtped|--tped negt.tped --freq --out negtped|0|err|[3] variants of TPED file [negt.tped] have a negative position (the first [v2]) and are left out
negtpedn|@negtped|0|err|Variant loaded [TPED format] [297/300] chosen
na|--bed na --freq --out na|0|lacks|have invalid phenotype
nasv|--bed na --sampvar sv.txt --pname BMI --regression --out nasv|0|lacks|have invalid phenotype
wide|--bed wide --freq --out wide|0|err|FAM file [wide.fam] has columns after the phenotype column (up to [9] columns, [37] lines, the first line [1]): columns [7] on are not read
narrow|@ex|0|lacks|columns after the phenotype column
negeig|--bed ex --cor neg.cor --gemma --out negeig|0|err|The relatedness matrix given with --cor [neg.cor] has [1] negative eigenvalues over the [37] samples of the model (the least [-0.5])
posdef|@ex|0|lacks|negative eigenvalues
monoreg|--ped mono --regression --out monoreg|0|err|Every one of the [4] rows of [monoreg.linear.regr.res] is NA: the analysis obtained no p-value
monoend|@monoreg|0|err|KORVAN complete at [
monoplain|@monoreg|0|lacks|KORVAN successfully complete
monogemma|--ped mono --gemma --out monogemma|0|err|Every one of the [4] rows of [monogemma.gemma.res] is NA
monoremna|--ped mono --regression --remna --out monoremna|0|err|[monoremna.linear.regr.res] holds no row: every row was NA and --remna left it out
exend|@ex|0|err|KORVAN successfully complete
EOF
finish
