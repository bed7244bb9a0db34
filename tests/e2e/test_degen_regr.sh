# The regression (--regression, with --gxe, --avail, --gxg) on degenerate
# data (tests/data/degen_regr/make_fixture.py): a genotype the same in every
# sample of the fit (vhet; vmiss, all but missing calls) is collinear with
# the intercept and gets NA, as plink2 --glm writes (make_refs.sh), in
# every kind of fit, with the GINV flag 1 of the least squares; the fitted
# variants match plink2; the same rows in another sample order; a constant
# phenotype and one a covariate fits stop the run naming them; a
# covariate collinear with others (Q2 = 2 Q1 + 1) is named and left out,
# the rows those of the run without it (plink2 for the logistic fit);
# separated logistic fits stop at their iteration cap and are NA; one NA
# form on any thread count.
. "$(dirname "$0")/lib.sh"
D=$DATA/degen_regr
T="--bed $D/deg.bed --sampvar $D/deg.txt"

# na_rows <table> <first value column> <flag> <variants...>: every value
# column of the variants' rows is NA and the flag column (the one before
# the first value column) holds <flag>
na_rows() {
	local f=$1 c=$2 flag=$3; shift 3
	for v in "$@"; do
		awk -F'\t' -v v="$v" -v c="$c" -v flag="$flag" '$2 == v || $3 == v {
			n++; if ($(c - 1) != flag) bad++
			for (i = c; i <= NF; i++) if ($i != "NA") bad++ }
			END { exit !(n && !bad) }' "$f" || fail "$f: the row of $v is not NA (flag $flag)"
	done
}
# vs_plink <ours> <plink2 table> <our first value column>: every fitted
# ADD row of plink2 against ours (BETA, STAT, P at 1e-4 relative), and its
# NA rows NA in ours
vs_plink() {
	awk -F'\t' -v c="$3" 'function abs(x) { return x < 0 ? -x : x }
		function near(a, b) { return abs(a - b) <= 1e-4 * (abs(a) > abs(b) ? abs(a) : abs(b)) + 1e-12 }
		FNR == 1 { for (i = 1; i <= NF; i++) h[FILENAME, $i] = i; next }
		NR == FNR { if ($h[FILENAME, "TEST"] == "ADD") { b[$3] = $h[FILENAME, "BETA"]; s[$3] = $h[FILENAME, (FILENAME, "T_STAT") in h ? "T_STAT" : "Z_STAT"]; p[$3] = $h[FILENAME, "P"] } next }
		($2 in b) { seen++
			if (b[$2] == "NA") { if ($c != "NA" || $(c + 1) != "NA" || $(c + 2) != "NA") { print $2; bad++ } }
			else if (!near($c, b[$2]) || !near($(c + 1), s[$2]) || !near($(c + 2), p[$2])) { print $2; bad++ } }
		END { exit (bad || seen != 10) }' "$2" "$1" || fail "$1 differs from $(basename "$2")"
}

# name | arguments | exit status | the message's first line (status 1) or a
# line the run must print (status 0)
while IFS='|' read -r name args rc msg; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" $args --regression --out "$name"
	expect_rc "$name" "$rc"
	if [ "$rc" = 0 ]; then
		[ -z "$msg" ] || plain "$name.err" | grep -qF -- "$msg" || fail "$name: no line [$msg]"
	else
		got=$(halt_msg "$name.err")
		[ "$got" = "$msg" ] || fail "$name: message [$got], expected [$msg]"
	fi
done <<CASES
lin|$T --pname Y --cname C1,C2|0|
log|$T --pname B --cname C1,C2|0|
log1|$T --pname B --cname C1|0|
logperm|--bed $D/degperm.bed --sampvar $D/degperm.txt --pname B --cname C1|0|
avail|$T --pname Y --cname C1,C2 --avail|0|
gxe|$T --pname Y --cname C1,C2 --gxe|0|
gxe4|$T --pname Y --cname C1,C2 --gxe --thread 4|0|
gxelog|$T --pname B --cname C1,C2 --gxe|0|
gxg|$T --pname Y --cname C1 --set $D/deg.set --gxg|0|
gxglog|$T --pname B --cname C1 --set $D/deg.set --gxg|0|
gxgcell|$T --pname B --set $D/deg.set --gxg|0|
gxgcelly|$T --pname Y --set $D/deg.set --gxg|0|
const|$T --pname Y,K --cname C1|1|[--regression] option is not allowed when [phenotype [K] has one value [3.5] over its [60] samples with every phenotype and covariate]
covfit|$T --pname YC --cname C2,C1|1|[--regression] option is not allowed when [phenotype [YC] is fitted to rounding level by the covariate(s) [C1] over its [60] samples with every phenotype and covariate]
q12|$T --pname Y --cname Q1,Q2 --donull|0|Covariate [Q2] is collinear with the intercept and the covariates before it over the [60] samples of the regression: the fits leave it out and its columns are NA
q1|$T --pname Y --cname Q1 --donull|0|
q12log|$T --pname B --cname Q1,Q2 --thread 3 --donull|0|Covariate [Q2] is collinear with the intercept
q1log|$T --pname B --cname Q1 --thread 3 --donull|0|
q12gxg|$T --pname B --cname Q1,Q2 --set $D/deg.set --gxg|0|Covariate [Q2] is collinear with the intercept
q1gxg|$T --pname B --cname Q1 --set $D/deg.set --gxg|0|
sepvar|$T --pname BSEP --cname C1|0|
sepcov|$T --pname BCOV --cname S|0|The logistic fit of phenotype [BCOV] on the intercept and the covariates does not converge in [20] iterations
CASES

# constant genotypes: NA (GINV 1 for the least squares, NITER NA for the
# logistic fits, which are not run), vhom (no counted allele) NA throughout
na_rows lin.linear.regr.res 7 1 vhet vmiss
na_rows lin.linear.regr.res 7 NA vhom
na_rows log.logistic.regr.res 7 NA vhet vmiss vhom
na_rows avail.linear.regr.res 7 1 vhet vmiss
na_rows gxe.linear.regr.res 7 1 vhet vmiss
na_rows gxelog.logistic.regr.res 7 NA vhet vmiss
expect_has avail.linear.regr.res $'vmiss\t7000\tA\t40\t1\tNA'
# the fitted variants and the NA ones against plink2
vs_plink lin.linear.regr.res "$D/ref_lin.tsv" 7
vs_plink log.logistic.regr.res "$D/ref_log.tsv" 7
# another sample order, another thread count: the same table
cmp -s log1.logistic.regr.res logperm.logistic.regr.res || fail "the sample order changes the logistic rows"
cmp -s <(sort gxe.linear.regr.res) <(sort gxe4.linear.regr.res) || fail "one thread and four differ (--gxe)"
for f in lin gxe gxe4; do expect_lacks $f.linear.regr.res '<NA>'; done

# pairs: those with vhet NA; the others against R lm / glm (whose
# logistic fit misses the alias of vhet x v3 and gives BETA 4e16 there)
for f in gxg:Y gxglog:B; do
	n=${f%%:*}; p=${f#*:}
	na_rows $n.*.regr.res 13 "$([ $p = Y ] && echo 1 || echo NA)" vhet
	awk -F'\t' 'function abs(x) { return x < 0 ? -x : x }
		function near(a, b) { return abs(a - b) <= 1e-4 * (abs(a) > abs(b) ? abs(a) : abs(b)) + 1e-12 }
		NR == FNR { if (FNR > 1 && $1 != "vhet") { b[$1 " " $2] = $3; s[$1 " " $2] = $4; p[$1 " " $2] = $6 } next }
		FNR > 1 && ($3 " " $8) in b { k = $3 " " $8; seen++
			if (!near($13, b[k]) || !near($14, s[k]) || !near($16, p[k])) { print k; bad++ } }
		END { exit (bad || seen != 4) }' "$D/ref_gxg_$p.tsv" $n.*.regr.res || fail "$n pairs differ from R"
done
na_rows gxgcell.logistic.regr.res 13 NA vhet
na_rows gxgcelly.linear.regr.res 13 1 vhet

# the redundant covariate: its columns NA, every other column that of the
# run without it (and of plink2 for the logistic fit), the null model too
for k in q12:q1:linear q12log:q1log:logistic q12gxg:q1gxg:logistic; do
	IFS=: read -r a b kind <<<"$k"
	if [ $a = q12gxg ]; then
		cmp -s $a.$kind.regr.res $b.$kind.regr.res || fail "$a differs from $b"
		continue
	fi
	cmp -s <(cut -f1-12 $a.$kind.regr.res | sed 1d) <(sed 1d $b.$kind.regr.res) || fail "$a differs from $b"
	awk -F'\t' 'FNR > 1 && ($13 != "NA" || $14 != "NA" || $15 != "NA") { bad++ } END { exit bad > 0 }' \
		$a.$kind.regr.res || fail "$a: the columns of Q2 are not NA"
	# --donull: the null model of the run without Q2, Q2's coefficient NA
	cmp -s $a.res0.$kind.regr.res $b.res0.$kind.regr.res || fail "$a: null residuals differ from $b"
	cmp -s <(cat $b.beta0.$kind.regr.res; printf '%s.Q2\tNA\n' "$(head -c1 $b.beta0.$kind.regr.res)") \
		$a.beta0.$kind.regr.res || fail "$a: null coefficients differ from $b"
done
vs_plink q12log.logistic.regr.res "$D/ref_logq1.tsv" 7

# separation: the fits stop at the iteration cap; a separating variant or
# covariate gives no small p-value, and the separated fit is NA
for f in sepvar sepcov; do
	awk -F'\t' 'FNR > 1 && $9 != "NA" && $9 < 0.05 { bad++ } END { exit bad > 0 }' $f.logistic.regr.res \
		|| fail "$f: a separated fit reads as a signal"
done
[ "$(awk -F'\t' '$2 == "vsep" { print $6 }' sepvar.logistic.regr.res)" = 20 ] || fail "sepvar: vsep did not stop at the cap"
na_rows sepvar.logistic.regr.res 7 20 vsep
finish
