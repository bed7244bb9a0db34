# A covariate's offset and units change no result: every analysis that
# takes covariates, run with AGE, AGE x 1000 (AGEK), AGE + 10000 (AGEO) and
# 1 + 1e-7 z(AGE) (AGES), on the fixture of tests/data/covscale
# (make_covscale.py: 60 samples, common variants and genes of rare ones,
# whose many singletons give the Q-test's coefficient covariance repeated
# eigenvalues), writes the tables of AGE: every number within a unit of
# its sixth digit (%g writes six), every other field the same (the
# covariate's name read as AGE).  Left out of the comparison, because they
# are in the covariate's own units: the columns and rows of the
# intercept's and the covariate's coefficients; and the logistic fit's
# iteration count NITER, whose stopping rule (the sum of the steps' sizes)
# reads the covariate's coefficient on the power-of-two scale nearest its
# spread, so its step sizes differ by the rounding of that scale (the fit
# it stops at is the same to six digits).
. "$(dirname "$0")/lib.sh"
C=$DATA/covscale
S="--bed $C/cs --sampvar $C/cs.txt"

# same_tab <table of AGE> <table of another coding> <columns left out>
# <rows left out (first field, a regular expression)>
same_tab() {
	awk -F'\t' -v skipc=",$3," -v skipr="$4" 'function abs(x) { return x < 0 ? -x : x }
		function num(x) { return x ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ }
		NR == FNR { r[FNR] = $0; n = FNR; next }
		{ gsub(/AGE[KOS]/, "AGE"); m++
		  if (skipr != "-" && $1 ~ skipr) next
		  k = split(r[FNR], o, "\t")
		  if (k != NF) { print FNR, "fields", NF, k; bad++; next }
		  for (i = 1; i <= NF; i++) {
			if (index(skipc, "," i ",") || $i == o[i]) continue
			if (!num($i) || !num(o[i]) || abs($i - o[i]) > 1.5e-5 * abs(o[i]) + 1e-300) { print FNR, i, $i, o[i]; bad++ }
		  } }
		END { if (m != n) { print "rows", m, n; bad++ } exit bad > 0 }' "$1" "$2"
}

# name | arguments | tables | columns left out | rows left out
while IFS='|' read -r name args tabs skipc skipr; do
	[ -z "$name" ] && continue
	for c in AGE AGEK AGEO AGES; do
		# shellcheck disable=SC2086
		run $name$c $S --cname $c $args --out $name$c
		expect_rc $name$c 0
		expect_lacks $name$c.err "collinear"
	done
	for t in ${tabs//,/ }; do
		for c in AGEK AGEO AGES; do
			same_tab ${name}AGE.$t $name$c.$t "$skipc" "$skipr" \
				|| fail "$name: $t with $c differs from the one with AGE"
		done
	done
done <<CASES
qtest|--pname Y --set $C/cs.set --geneset $C/cs.gs --qtest|qtest.res,gs.qtest.res|-|-
qtestavail|--pname Y --set $C/cs.set --qtest --avail --noweight|qtest.res|-|-
qtestclump|--pname Y --set $C/cs.set --qtest --qtestclump --qtestrange (0,0.5)|qtest.res|-|-
linear|--pname Y --regression|linear.regr.res|10|-
logistic|--pname B --regression|logistic.regr.res|6,10|-
score|--pname Y --scoretest|scoretest.res,poly.est.res|-|^(Var\()?beta_
gemma|--pname Y --gemma|gemma.res|-|-
skato|--pname Y --set $C/cs.set --genetest --skato|gene.res|-|-
ggemma|--pname Y --set $C/cs.set --genetest --ggemma|gene.res|-|-
genelog|--pname B --set $C/cs.set --genetest --logistic --wsum --nperm 20 --seed 1|gene.res|-|-
fqls|--pname B --fqls --prevalence 0.3 --heri 0.5|fqls.res|-|-
mqls|--pname B --mqls --prevalence 0.3|mqls.res|-|-
lasso|--pname Y --set $C/cs.set --regression --lasso --lassoall|lasso.res|-|-
vblup|--pname Y --variantblup 0.5 --indep|variant.blup|-|-
gmdrq|--pname Y --gmdr --order 1|mdr.res|-|-
gmdrb|--pname B --gmdr --order 1 --top 20|mdr.res|-|-
quintar|--pname Y --set $C/cs.set --geneset $C/cs.gs --quintar --cv 3 --nperm 10 --seed 3|quintar.pathway.res,quintar.gene.res|-|-
gesca|--pname Y --set $C/cs.set --geneset $C/cs.gs --gesca --cv 3 --nperm 10 --seed 3|gesca.latent.res,gesca.manifest.res,gesca.fit|-|-
CASES

# The Q-test with weights 1 against its numpy/scipy recomputation
# (ref_qtest_noweight.tsv, made by make_covscale.sh): counts equal, reals
# within 2e-5 relative (six digits written), gene sets' P1b..P3q too; and
# the table of every coding is that of AGE
for c in AGE AGEK AGEO; do
	run qref$c $S --cname $c --pname Y --set $C/cs.set --geneset $C/cs.gs --qtest --noweight --out qref$c
	expect_rc qref$c 0
	awk -F'\t' 'function a(x) { return x < 0 ? -x : x }
		function near(x, y) { if (x == "NA" || y == "NA") return x == y; return a(x - y) <= 2e-5 * a(y) + 1e-12 }
		NR == FNR { if (/^#/) { sub(/^#/, ""); s[$1] = $0 } else if (FNR > 1) g[$1] = $0; next }
		FNR == 1 { f++; next }
		f == 1 { n++; if (!($1 in g)) { print "extra", $1; bad++; next }
			split(g[$1], e, "\t")
			for (i = 2; i <= 4; i++) if ($i != e[i]) { print $1, i, $i, e[i]; bad++ }
			for (i = 5; i <= 9; i++) if (!near($i, e[i])) { print $1, i, $i, e[i]; bad++ } }
		f == 2 { m++; split(s[$1], e, "\t")
			if ($3 != e[2] || $4 != e[3]) { print $1, "counts", $3, $4; bad++ }
			for (i = 5; i <= 10; i++) if (!near($i, e[i - 1])) { print $1, i, $i, e[i - 1]; bad++ } }
		END { if (n != 12 || m != 2) { print n, m, "rows"; bad++ } exit bad > 0 }' \
		"$C/ref_qtest_noweight.tsv" qref$c.qtest.res qref$c.gs.qtest.res \
		|| fail "--qtest with $c differs from the recomputation of the definition"
done
finish
