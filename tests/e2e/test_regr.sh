# Per-variant regression (--regression) against peers: plink2 --glm for
# least squares and logistic fits with two covariates (40 and 500 samples;
# at 40 samples the residual degrees of freedom n - ncol show), --avail
# against plink2's dropping of missing genotypes, --gxe against
# --glm interaction; R lm(weights) for --sampleweight and lm/glm for
# --donull (tests/data/regr/make_refs.sh).  Then the behaviours of the
# analysis itself: thread-count independence, row formats of the two
# paths (the tabular rows against the table writer's), filters with --adjust, the generalized inverse, per-phenotype
# iteration counts and the refusals.
. "$(dirname "$0")/lib.sh"
R=$DATA/regr

# glm_vs <ours> <plink2 table> <TEST> <tolerance> <our col=ref col ...>:
# every fitted plink2 row of the test (ERRCODE ".") against our row of the
# variant; BETA and STAT up to sign (the allele counted may differ).  A
# p-value moves by about STAT^2 times the relative change of STAT, so its
# tolerance is scaled by 1 + STAT^2 (plink2's logistic fit works in single
# precision: on the rows where it differs most, R glm agrees with ours)
glm_vs() {
	local ours=$1 ref=$2 test=$3 tol=$4; shift 4
	awk -F'\t' -v test="$test" -v tol="$tol" -v pairs="$*" '
	function rel(a, b, t) { d = a - b; if (d < 0) d = -d; m = (a < 0 ? -a : a); if ((b < 0 ? -b : b) > m) m = (b < 0 ? -b : b); return d <= t * m + 1e-300 }
	FNR == 1 { for (i = 1; i <= NF; i++) h[FILENAME, $i] = i; next }
	NR == FNR { if ($h[FILENAME, "TEST"] == test && $h[FILENAME, "ERRCODE"] == ".") { ref[$h[FILENAME, "ID"]] = $0; nref++ } next }
	($2 in ref) {
		split(ref[$2], r, "\t"); seen++
		np = split(pairs, pp, " ")
		for (k = 1; k <= np; k++) {
			split(pp[k], q, "="); a = $h[FILENAME, q[1]]; b = r[h[ARGV[1], q[2]]]
			if (q[1] ~ /^(BETA|STAT)/) { a = (a < 0 ? -a : a); b = (b < 0 ? -b : b) }
			t = tol
			if (q[1] ~ /^STAT/) z = a + 0
			if (q[1] ~ /^P/) t = tol * (1 + z * z)
			if (a == "NA" || !rel(a + 0, b + 0, t)) { print FILENAME, $2, q[1], a, b; bad++ }
		}
	}
	END { if (!nref || seen != nref) { print "matched", seen, "of", nref; bad++ } exit bad > 0 }' "$ref" "$ours" \
		|| fail "$ours differs from $(basename "$ref") ($test)"
}
COV="--cname C1,C2"
LIN="STAT=T_STAT P_REGR=P BETA=BETA"
LOG="STAT=Z_STAT P_REGR=P BETA=BETA"
# set, phenotype, options, result, plink2 reference, tolerance, columns
while read -r set phe opt res ref tol cols; do
	name=${set}_${phe}_${res%%.*}${opt//[^a-z]/}
	[ "$opt" = - ] && opt=
	run $name --bed "$R/$set.bed" --sampvar "$R/$set.txt" --pname $phe $COV --regression \
		${opt//,/ } --thread 2 --out $name
	expect_rc $name 0
	[ "$cols" = LIN ] && { c=$LIN; st=T_STAT; } || { c=$LOG; st=Z_STAT; }
	glm_vs $name.$res "$R/$ref" ADD $tol $c
	if [ "${opt}" = "--gxe" ]; then
		glm_vs $name.$res "$R/$ref" ADDxC1 $tol "BETA_C1*GENO=BETA STAT_C1*GENO=T_STAT P_C1*GENO=P"
		glm_vs $name.$res "$R/$ref" ADDxC2 $tol "BETA_C2*GENO=BETA STAT_C2*GENO=T_STAT P_C2*GENO=P"
	else
		glm_vs $name.$res "$R/$ref" C1 $tol "BETA_C1=BETA STAT_C1=$st P_C1=P"
		glm_vs $name.$res "$R/$ref" C2 $tol "BETA_C2=BETA STAT_C2=$st P_C2=P"
	fi
done <<'CASES'
fx40 Y - linear.regr.res ref_fx40_linear.tsv 1e-5 LIN
fx500 Y - linear.regr.res ref_fx500_linear.tsv 1e-5 LIN
fx40 B - logistic.regr.res ref_fx40_logistic.tsv 1e-4 LOG
fx500 B - logistic.regr.res ref_fx500_logistic.tsv 1e-4 LOG
fxmiss Y --avail linear.regr.res ref_fxmiss_linear.tsv 1e-5 LIN
fxmiss B --avail logistic.regr.res ref_fxmiss_logistic.tsv 1e-4 LOG
fx500 Y --gxe linear.regr.res ref_fx500_gxe.tsv 1e-5 LIN
CASES
expect_has fx40_Y_linear.linear.regr.res $'CHR\tVARIANT\tPOS\tALT\tNIMPUTED\tGINV\tBETA\tSTAT\tP_REGR\tBETA_C1\tSTAT_C1\tP_C1\tBETA_C2\tSTAT_C2\tP_C2'
expect_has fx500_Y_lineargxe.linear.regr.res $'P_C2\tBETA_C1*GENO\tSTAT_C1*GENO\tP_C1*GENO\tBETA_C2*GENO'
expect_has fx40_B_logistic.err "40 samples will be included in regression analysis"
expect_has fx40_B_logistic.err "Result of regression analysis is exported to [fx40_B_logistic.logistic.regr.res]"
expect_has fx40_B_logistic.err "Logistic regression start..."
# NMISSING is what plink2 left out
awk -F'\t' 'NR==FNR { if ($7=="ADD") obs[$3]=$8; next } FNR>1 && (500 - obs[$2]) != $5 { bad++ } END { exit bad > 0 }' \
	"$R/ref_fxmiss_linear.tsv" fxmiss_Y_linearavail.linear.regr.res || fail "NMISSING differs from plink2's OBS_CT"
# without --avail the missing genotypes are filled and counted
run fill --bed "$R/fxmiss.bed" --sampvar "$R/fxmiss.txt" --pname Y $COV --regression --out fill
awk -F'\t' 'NR==FNR { if ($7=="ADD") obs[$3]=$8; next } FNR>1 && (500 - obs[$2]) != $5 { bad++ } END { exit bad > 0 }' \
	"$R/ref_fxmiss_linear.tsv" fill.linear.regr.res || fail "NIMPUTED differs from the missing count"

# --sampleweight against R lm(weights = 1/v)
run wt --bed "$R/fx500.bed" --sampvar "$R/fx500.txt" --pname Y $COV --sampleweight "$R/fx500.wt" \
	--regression --out wt
expect_rc wt 0
awk -F'\t' 'function a(x) { return x < 0 ? -x : x }
	NR==FNR { if (FNR>1) { b[$1]=$2; s[$1]=$3; p[$1]=$4; c[$1]=$5 } next }
	FNR>1 { n++; if (a(a($7)-a(b[$2])) > 1e-5*a(b[$2]) || a(a($8)-a(s[$2])) > 1e-5*a(s[$2]) ||
		a($9-p[$2]) > 1e-5*p[$2] || a($10-c[$2]) > 1e-5*a(c[$2])) { print $2; bad++ } }
	END { exit (bad || n != 40) }' "$R/ref_fx500_weighted.tsv" wt.linear.regr.res || fail "--sampleweight differs from R lm"

# --donull against R lm / glm(binomial): coefficients and residuals
for kind in linear:Y:3 logistic:B:4; do
	k=${kind%%:*}; p=${kind#*:}; p=${p%%:*}; col=${kind##*:}
	run null_$k --bed "$R/fx500.bed" --sampvar "$R/fx500.txt" --pname $p $COV --regression --donull --out null_$k
	expect_rc null_$k 0
	col2=$((col - 1))
	awk -F'\t' -v c=$col2 -v p=$p 'function a(x) { return x < 0 ? -x : x }
		NR==FNR { if (FNR>1) r[p "." $1]=$c; next }
		{ n++; if (!($1 in r) || a($2-r[$1]) > 1e-5*a(r[$1])) { print; bad++ } }
		END { exit (bad || n != 3) }' "$R/ref_fx500_beta0.tsv" null_$k.beta0.$k.regr.res || fail "beta0 ($k) differs from R"
	expect_has null_$k.res0.$k.regr.res $'FID\tIID\t'$p'.RESIDUAL'
	awk -F'\t' -v c=$col 'function a(x) { return x < 0 ? -x : x }
		NR==FNR { if (FNR>1) r[$2]=$c; next }
		FNR>1 { n++; if (a($3-r[$2]) > 1e-6*(a(r[$2])+1e-3)) { print; bad++ } }
		END { exit (bad || n != 500) }' "$R/ref_fx500_res0.tsv" null_$k.res0.$k.regr.res || fail "res0 ($k) differs from R"
done

# One thread and four: the same rows (one thread variant by variant, four
# phenotype by phenotype); a monomorphic variant is NA in both, in one form
for t in 1 4; do
	run t$t --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y,B $COV --regression --thread $t --out t$t
	expect_rc t$t 0
done
expect_has t1.linear.regr.res $'CHR\tVARIANT\tPOS\tALT\tPHENO\tNIMPUTED'
[ "$(sed -n 2p t1.linear.regr.res | cut -f2,5)" = $'v0\tY' ] && [ "$(sed -n 3p t1.linear.regr.res | cut -f2,5)" = $'v0\tB' ] \
	|| fail "one thread: rows are not variant by variant"
[ "$(sed -n 3p t4.linear.regr.res | cut -f2,5)" = $'v1\tY' ] || fail "four threads: rows are not phenotype by phenotype"
for t in 1 4; do
	expect_has t$t.linear.regr.res $'v29\t30000\tA\tY\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA'
	expect_lacks t$t.linear.regr.res '<NA>'
done
cmp -s <(sed 1d t1.linear.regr.res | sort) <(sed 1d t4.linear.regr.res | sort) \
	|| fail "values depend on the thread count"
# The tabular rows, formatted on the pool, are the rows the table writer
# puts one value at a time in the CSV form (its quotes left out, commas
# read as tabs), on both paths
for t in 1 4; do
	run csv$t --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y,B $COV --regression --thread $t \
		--outformat csv --out csv$t
	cmp -s t$t.linear.regr.res <(tr -d '"' <csv$t.linear.regr.res | tr ',' '\t') \
		|| fail "tabular rows differ from the table writer's CSV rows ($t thread(s))"
done

# Filters: --remna drops the NA row, --pvalrange keeps P_REGR in range;
# --adjust still gets one statistic per variant (a variant without a row
# counts as not tested)
run adj --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y $COV --regression --adjust --out adj
for t in 1 3; do
	run rn$t --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y $COV --regression --adjust --remna \
		--thread $t --out rn$t
	expect_rc rn$t 0
	expect_lacks rn$t.linear.regr.res v29
	[ "$(sed 1d rn$t.linear.regr.res | wc -l)" = 29 ] || fail "--remna with $t thread(s) kept $(sed 1d rn$t.linear.regr.res | wc -l) rows"
	cmp -s adj.linear.regr.adjust.res rn$t.linear.regr.adjust.res || fail "--adjust differs under --remna"
	run pr$t --bed "$R/fx500.bed" --sampvar "$R/fx500.txt" --pname Y $COV --regression --adjust \
		--pvalrange "[0,0.01]" --thread $t --out pr$t
	expect_rc pr$t 0
	awk -F'\t' 'FNR>1 { n++; if ($9 > 0.01) bad++ } END { exit (bad || n < 1) }' pr$t.linear.regr.res \
		|| fail "--pvalrange [0,0.01] with $t thread(s)"
	[ "$(awk -F'\t' '$9 <= 0.01' fx500_Y_linear.linear.regr.res | wc -l)" = "$(sed 1d pr$t.linear.regr.res | wc -l)" ] \
		|| fail "--pvalrange left out rows in range"
	expect_file pr$t.linear.regr.adjust.res
done
expect_has adj.err "Multiple-test corrected p-values are exported to [adj.linear.regr.adjust.res]"
[ "$(sed 1d adj.linear.regr.adjust.res | wc -l)" = 29 ] || fail "--adjust table rows"
# several phenotypes: one table each, the phenotype's name in the file name
run adj2 --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y,B2 $COV --regression --adjust --out adj2
expect_file adj2.linear.regr.Y.adjust.res
expect_file adj2.linear.regr.B2.adjust.res

# A covariate equal to the genotype: the generalized inverse, GINV 1
run gi --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y --cname C1,G0 --regression --out gi
expect_rc gi 0
[ "$(awk -F'\t' '$2=="v0" { print $6 }' gi.linear.regr.res)" = 1 ] || fail "GINV of a duplicated genotype"
[ "$(awk -F'\t' '$2=="v1" { print $6 }' gi.linear.regr.res)" = 0 ] || fail "GINV of an ordinary variant"

# Two dichotomous phenotypes: each row carries its own iteration count
for p in B B2 B,B2; do
	run it_${p/,/_} --bed "$R/fx500.bed" --sampvar "$R/fx500.txt" --pname $p $COV --regression --out it_${p/,/_}
done
for p in B B2; do
	cmp -s <(cut -f2,6-9 it_$p.logistic.regr.res | sed 1d) \
		<(awk -F'\t' -v p=$p '$5==p' it_B_B2.logistic.regr.res | cut -f2,7-10) \
		|| fail "two phenotypes: the rows of $p differ from its own run"
done
cmp -s <(cut -f6 it_B.logistic.regr.res) <(cut -f6 it_B2.logistic.regr.res) \
	&& fail "fixture: the iteration counts of B and B2 should differ somewhere"

# Refusals and the empty case
run mix --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname B,Y $COV --regression --out mix
expect_rc mix 1
expect_has mix.err "[--regression] option is not allowed when [the first phenotype is dichotomous and phenotype [Y] is continuous]"
expect_nofile mix.logistic.regr.res
run gxg --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y $COV --regression --gxg --out gxg
expect_rc gxg 1
run nap --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname NAP $COV --regression --out nap
expect_has nap.err "No sample was remained for regression analysis"
expect_nofile nap.linear.regr.res
finish
