# Set-wise penalised fits of the regression (--lasso, --pls with genes of
# 20 consecutive variants) against R glmnet on the same designs
# (tests/data/regr/make_refs.R): every row of lasso.res (variant, gene,
# penalty, coefficient) at every point (--lassoall), the --lassolambda
# cut-off, the warning when nothing passes it, and --pls, which writes no
# rows.  BETA up to sign: a variant whose counted allele was flipped.
. "$(dirname "$0")/lib.sh"
R=$DATA/regr
ARGS="--bed $R/fx500.bed --sampvar $R/fx500.txt --cname C1,C2 --regression --setconsec 20"

# lasso_vs <ours> <lowest penalty compared>: rows with |BETA| >= 1e-3 have
# their partner on the other side (penalty within 1e-5, |BETA| within 1e-3)
lasso_vs() {
	awk -F'\t' -v low="$2" 'function a(x) { return x < 0 ? -x : x }
	NR == FNR { if (FNR > 1 && $3 >= low) { n++; s[n] = $1; v[n] = $2; l[n] = $3; b[n] = a($4) } next }
	FNR > 1 { m++; S[m] = $5; V[m] = $2; L[m] = $6; B[m] = a($7) }
	function find(set, vr, la, be, N, ss, vv, ll, bb,   i) {
		for (i = 1; i <= N; i++)
			if (ss[i] == set && vv[i] == vr && a(ll[i] - la) <= 1e-5 * la) return a(bb[i] - be) <= 1e-3
		return be < 1e-3
	}
	END {
		if (m < 10) { print "only", m, "rows"; bad++ }
		for (i = 1; i <= m; i++) if (!find(S[i], V[i], L[i], B[i], n, s, v, l, b)) { print "ours", S[i], V[i], L[i], B[i]; bad++ }
		for (i = 1; i <= n; i++) if (!find(s[i], v[i], l[i], b[i], m, S, V, L, B)) { print "glmnet", s[i], v[i], l[i], b[i]; bad++ }
		exit bad > 0
	}' "$R/ref_fx500_lasso.tsv" "$1" || fail "$1 differs from glmnet"
}

run all $ARGS --pname Y --lasso --lassoall --out all
expect_rc all 0
expect_has all.lasso.res $'CHR\tVARIANT\tPOS\tALT\tSET\tLAMBDA\tBETA'
expect_has all.err "Set-wise regression will be performed..."
expect_has all.err "2/2 sets tested..."
lasso_vs all.lasso.res 0
# the per-variant table keeps its header only
[ "$(wc -l <all.linear.regr.res)" = 1 ] || fail "per-variant rows written by the set-wise run"
n=$(($(wc -l <all.lasso.res) - 1))
expect_has all.err "[$n] LASSO results were reported with lambda cut-off [0.1]"

# the default cut-off 0.1: only the points with a penalty of at least 0.1
run cut $ARGS --pname Y --lasso --out cut
expect_rc cut 0
awk -F'\t' 'FNR > 1 && $6 < 0.1 { bad++ } FNR > 1 { n++ } END { exit (bad || n < 1) }' cut.lasso.res \
	|| fail "--lassolambda 0.1 kept a smaller penalty"
lasso_vs cut.lasso.res 0.1
run high $ARGS --pname Y --lasso --lassolambda 100 --out high
expect_rc high 0
expect_has high.err "No results were reported due to too high lambda cut-off [100]"
[ "$(wc -l <high.lasso.res)" = 1 ] || fail "rows above a cut-off no penalty reaches"

# two phenotypes: the PHENO column; --pls fits and writes no rows
run two $ARGS --pname Y,B2 --lasso --lassoall --out two
expect_has two.lasso.res $'CHR\tVARIANT\tPOS\tALT\tSET\tPHENO\tLAMBDA\tBETA'
awk -F'\t' 'FNR > 1 { p[$6]++ } END { exit !(("Y" in p) && ("B2" in p)) }' two.lasso.res || fail "PHENO column"
run pls $ARGS --pname Y --pls --out pls
expect_rc pls 0
[ "$(wc -l <pls.lasso.res)" = 1 ] || fail "--pls wrote rows"
expect_lacks pls.err "Failed to converge"
finish
