# The regression's and the family and score tests' multiple-testing tables,
# covariates in any units, and separated logistic fits, on the fixtures of
# tests/data/adjust (make_fixture.py; peers in make_refs.sh):
#  - --adjust of every test starts from the test's own p-value: P_ORIG is
#    the P of the row of its table (least squares, logistic, gene pairs,
#    TDT, SDT, score test), on one thread and four; the columns against
#    plink2 --glm --adjust (lambda and GC from the chi-square equivalents
#    of the p-values, YI inflated: lambda 1.65527) and plink1.9 --adjust
#    (UNADJ to FDR_BY, GC where its statistic is a chi-square: logistic,
#    TDT);
#  - a covariate and its exact affine copies of tiny and huge spread (AGES
#    = 1 + 1e-7 z, AGEB = 1e9 z + 3e10) give the genotype the same fit, the
#    one of plink2 (least squares and logistic); a truly constant covariate
#    is named and left out;
#  - the same three scalings in every other fit that takes covariates: the
#    variance-component null model (score test, gene tests), the exact
#    mixed model, the gene tests' null designs, logistic fit and exact
#    mixed-model test, the Q test, the lasso, the variant-level BLUP and
#    generalized MDR give the tables of AGE, no covariate left out; the null model and the exact
#    mixed model are GEMMA's (make_gemma_refs.sh: GEMMA's own fit with AGES
#    is nan), the fixed effects in each covariate's units; generalized MDR
#    names and leaves out a constant or collinear covariate;
#  - a variant carried by the cases alone, by the controls alone, or by
#    every case and no control has no estimate: NA with NITER 20, where
#    plink2 no-firth writes NA (SEPARATION); a gene pair with such a
#    variant too; a covariate that separates cases from controls leaves the
#    gene tests' logistic null model unconverged (every statistic NA) and
#    stops generalized MDR.
. "$(dirname "$0")/lib.sh"
A=$DATA/adjust
T=$DATA/tdt
S="--bed $A/adj --sampvar $A/adj.txt"

# vs_adj <ours> <reference> <relative tolerance> <our col=ref col ...>:
# every row of the reference against our row of the variant (all rows
# present), values within the tolerance (the peers print 4 or 6 digits)
vs_adj() {
	awk -F'\t' -v tol="$3" -v pairs="$4" '
		function abs(x) { return x < 0 ? -x : x }
		FNR == 1 { for (i = 1; i <= NF; i++) h[FILENAME, $i] = i; next }
		NR == FNR { ref[$1] = $0; nref++; next }
		{ key = $h[FILENAME, "VARIANT"] }
		key in ref { seen++; split(ref[key], r, "\t"); np = split(pairs, pp, " ")
			for (k = 1; k <= np; k++) { split(pp[k], q, "="); a = $h[FILENAME, q[1]] + 0; b = r[h[ARGV[1], q[2]]] + 0
				if (abs(a - b) > tol * abs(b) + 1e-300) { print key, q[1], a, b; bad++ } } }
		END { if (seen != nref) { print "matched", seen, "of", nref; bad++ } exit bad > 0 }' "$2" "$1" \
		|| fail "$1 differs from $(basename "$2")"
}
# orig_is_p <table> <P column> <adjusted> <key columns>: P_ORIG of every
# adjusted row is the text of the P column of the table's row, and every
# row with a P has its adjusted row
orig_is_p() {
	awk -F'\t' -v pc="$2" -v keys="$4" '
		FNR == 1 { for (i = 1; i <= NF; i++) h[FILENAME, $i] = i; nk = split(keys, kc, ","); next }
		{ id = ""; for (j = 1; j <= nk; j++) id = id "|" $h[FILENAME, kc[j]] }
		NR == FNR { if ($h[FILENAME, pc] != "NA") { p[id] = $h[FILENAME, pc]; n++ } next }
		{ m++; if (p[id] != $h[FILENAME, "P_ORIG"]) { print id, p[id], $h[FILENAME, "P_ORIG"]; bad++ } }
		END { if (!n || m != n) { print "rows", n, m; bad++ } exit bad > 0 }' "$1" "$3" \
		|| fail "$3: P_ORIG is not $2 of $1"
}

# name | arguments | result table | its P column | adjusted table | keys
printf 'GA v0 v1 v2 v3\nGB v4 v5 v6\n' >pairs.set
while IFS='|' read -r name args tab pc adj keys; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" $args --adjust --out "$name"
	expect_rc "$name" 0
	orig_is_p "$name.$tab" "$pc" "$name.$adj" "$keys"
done <<CASES
lin|$S --pname Y --cname AGE --regression|linear.regr.res|P_REGR|linear.regr.adjust.res|VARIANT
lini|$S --pname YI --cname AGE --regression|linear.regr.res|P_REGR|linear.regr.adjust.res|VARIANT
lini4|$S --pname YI --cname AGE --regression --thread 4|linear.regr.res|P_REGR|linear.regr.adjust.res|VARIANT
log|$S --pname B --cname AGE --regression|logistic.regr.res|P_REGR|logistic.regr.adjust.res|VARIANT
gxg|$S --pname Y --cname AGE --set pairs.set --regression --gxg|linear.regr.res|P_REGR|linear.regr.adjust.res|VARIANT1,VARIANT2
gxglog|$S --pname B --set pairs.set --regression --gxg|logistic.regr.res|P_REGR|logistic.regr.adjust.res|VARIANT1,VARIANT2
tdt|--bed $T/fxc --tdt|tdt.res|P_TDT|tdt.adjust.res|VARIANT
sdt|--ped $T/sib.ped --sdt|sdt.res|P_SDT|sdt.adjust.res|VARIANT
score|--bed $DATA/score/fam --sampvar $DATA/score/traits.txt --pname Y --scoretest|scoretest.res|P_RAO|scoretest.adjust.res|VARIANT
CASES
# two phenotypes: the table of YI is the one of its own run
run two $S --pname Y,YI --cname AGE --regression --adjust --out two
cmp -s two.linear.regr.YI.adjust.res lini.linear.regr.adjust.res || fail "two phenotypes: YI's adjusted table differs"
cmp -s lini.linear.regr.adjust.res lini4.linear.regr.adjust.res || fail "--adjust: one thread and four differ"
# the columns against the peers
ALL="P_ORIG=UNADJ GC=GC P_BON=BONF P_HOLM=HOLM P_SIDAKSS=SIDAK_SS P_SIDAKSD=SIDAK_SD P_FDRBH=FDR_BH P_FDRBY=FDR_BY"
NOGC="P_ORIG=UNADJ P_BON=BONF P_HOLM=HOLM P_SIDAKSS=SIDAK_SS P_SIDAKSD=SIDAK_SD P_FDRBH=FDR_BH P_FDRBY=FDR_BY"
vs_adj lin.linear.regr.adjust.res "$A/ref_p2_lin_Y.adjusted" 2e-5 "$ALL"
vs_adj lini.linear.regr.adjust.res "$A/ref_p2_lin_YI.adjusted" 2e-5 "$ALL"
vs_adj log.logistic.regr.adjust.res "$A/ref_p2_log_B.adjusted" 2e-4 "$ALL"
vs_adj lin.linear.regr.adjust.res "$A/ref_p19_lin_Y.adjusted" 6e-4 "$ALL"
vs_adj lini.linear.regr.adjust.res "$A/ref_p19_lin_YI.adjusted" 6e-4 "$NOGC"
vs_adj log.logistic.regr.adjust.res "$A/ref_p19_log_B.adjusted" 6e-4 "$ALL"
vs_adj tdt.tdt.adjust.res "$A/ref_p19_tdt.adjusted" 6e-4 "$ALL"
expect_has lini.err "Genomic control 'lambda' is [1.65527] (Computed from median of chi-squared statistics)"
# (plink2's logistic fit works in single precision: 1.04109)
expect_has log.err "Genomic control 'lambda' is [1.0410"

# Covariates in three scalings: the genotype's fit is the one of AGE (and
# plink2's), the covariate's statistic too; its coefficient is in its units
# glm_add <ours> <plink2 table> <plink2 STAT column> <tolerance>: STAT and
# P of every variant (P's tolerance times 1 + STAT^2, as a p-value moves)
glm_add() {
	awk -F'\t' -v sc="$3" -v tol="$4" 'function abs(x) { return x < 0 ? -x : x }
		FNR == 1 { for (i = 1; i <= NF; i++) h[FILENAME, $i] = i; next }
		NR == FNR { s[$1] = $h[FILENAME, sc]; p[$1] = $h[FILENAME, "P"]; n++; next }
		($2 in s) { seen++; a = $h[FILENAME, "STAT"]; b = s[$2]; z = a * a
			if (abs(a - b) > tol * abs(b) || abs($h[FILENAME, "P_REGR"] - p[$2]) > tol * (1 + z) * p[$2]) { print $2, a, b; bad++ } }
		END { exit (bad || seen != n) }' "$2" "$1" || fail "$1 differs from $(basename "$2")"
}
# near_cols <a> <b> <columns>: the columns of the two tables within a unit
# of their sixth digit (AGES carries z to about nine digits)
near_cols() {
	awk -F'\t' -v cols="$3" 'function abs(x) { return x < 0 ? -x : x }
		NR == FNR { r[FNR] = $0; next }
		{ split(r[FNR], o, "\t"); nc = split(cols, c, ",")
		  for (k = 1; k <= nc; k++) { a = $c[k]; b = o[c[k]]
			if (FNR == 1 || a == b) continue
			if (a == "NA" || b == "NA" || abs(a - b) > 1.5e-5 * abs(b)) { print FNR, c[k], a, b; bad++ } } }
		END { exit bad > 0 }' "$1" "$2"
}
# (plink2's logistic fit works in single precision)
for k in Y:linear:T_STAT:1e-5 B:logistic:Z_STAT:1e-4; do
	IFS=: read -r p kind st tol <<<"$k"
	for c in AGE AGES AGEB; do
		run sc_$p$c $S --pname $p --cname $c --regression --out sc_$p$c
		expect_rc sc_$p$c 0
		expect_lacks sc_$p$c.err "is collinear with the intercept"
		glm_add sc_$p$c.$kind.regr.res "$A/ref_p2_scale_$p.tsv" $st $tol
	done
	for c in AGES AGEB; do
		near_cols sc_${p}AGE.$kind.regr.res sc_$p$c.$kind.regr.res 2,5,6,7,8,9,11,12 \
			|| fail "$p: the fits with $c differ from those with AGE"
	done
	# BETA_AGEB = BETA_AGE sd(AGE) / 1e9
	awk -F'\t' 'NR == FNR { if (FNR > 1) b[$2] = $10; next }
		FNR > 1 { r = $10 / b[$2] * 1e9; if (r < 0) r = -r; if (!n++) r0 = r; d = r - r0; if (d < 0) d = -d; if (d > 1e-5 * r0) bad++ }
		END { exit (bad || !(r0 > 5 && r0 < 20)) }' sc_${p}AGE.$kind.regr.res sc_${p}AGEB.$kind.regr.res \
		|| fail "$p: BETA_AGEB is not in the units of AGEB"
	# a constant covariate: named, left out, its columns NA, the rest the fit of AGE alone
	run const_$p $S --pname $p --cname AGE,CONST --regression --out const_$p
	expect_has const_$p.err "Covariate [CONST] is collinear with the intercept and the covariates before it over the [40] samples"
	cmp -s <(cut -f1-12 const_$p.$kind.regr.res | sed 1d) <(sed 1d sc_${p}AGE.$kind.regr.res) \
		|| fail "$p: the constant covariate changes the fits"
	awk -F'\t' 'FNR > 1 && ($13 != "NA" || $14 != "NA" || $15 != "NA") { bad++ } END { exit bad > 0 }' \
		const_$p.$kind.regr.res || fail "$p: the columns of CONST are not NA"
done
# --donull: the null model's coefficients in the covariate's own units
for c in AGE AGEB; do run null$c $S --pname Y --cname $c --regression --donull --out null$c; done
awk -F'\t' 'NR == FNR { b[FNR] = $2; next } { a[FNR] = $2 }
	END { r = b[2] / a[2] * 1e9; exit !(r > 5 && r < 20) }' nullAGEB.beta0.linear.regr.res nullAGE.beta0.linear.regr.res \
	|| fail "--donull: BETA of AGEB is not in its units"
near_cols nullAGE.res0.linear.regr.res nullAGEB.res0.linear.regr.res 3 || fail "--donull: AGEB changes the residuals"
run nullc $S --pname Y --cname AGE,CONST --regression --donull --out nullc
cmp -s <(head -2 nullc.beta0.linear.regr.res) nullAGE.beta0.linear.regr.res || fail "--donull: a constant covariate changes the null model"

# Separation: the separated variants NA (NITER 20) where plink2 writes NA;
# the other variants plink2's fits
run sep --bed "$A/sep" --sampvar "$A/sep.txt" --pname BS --cname AGE --regression --thread 2 --out sep
expect_rc sep 0
awk -F'\t' 'NR == FNR { if (FNR > 1) e[$1] = $NF; next }
	FNR > 1 { sep = e[$2] ~ /SEPARATION/
		if (sep != ($7 == "NA" && $8 == "NA" && $9 == "NA" && $6 == 20)) { print $2; bad++ } n += sep }
	END { exit (bad || n != 3) }' "$A/ref_p2_sep.tsv" sep.logistic.regr.res || fail "separated fits are not NA where plink2's are"
awk -F'\t' '$NF == "."' "$A/ref_p2_sep.tsv" | { echo $'ID\tZ_STAT\tP'; cut -f1,4,5; } >sep_ok.tsv
glm_add sep.logistic.regr.res sep_ok.tsv Z_STAT 1e-4
# pairs with a separated variant: NA with NITER 20, with covariates (the
# per-sample fit) and without (the fit over the cells of the two
# genotypes); the pairs of ordinary variants are fitted
printf 'GA v0 v1\nGB vcase vctrl v2\n' >sep.set
for c in "--cname AGE" ""; do
	# shellcheck disable=SC2086
	run sepgxg --bed "$A/sep" --sampvar "$A/sep.txt" --pname BS $c --set sep.set --regression --gxg --out sepgxg
	awk -F'\t' 'FNR > 1 { s = ($8 == "vcase" || $8 == "vctrl"); na = ($12 == 20 && $13 == "NA" && $16 == "NA")
		if (s != na || (!s && $16 == "NA")) { print; bad++ } n++ } END { exit (bad || n != 6) }' sepgxg.logistic.regr.res \
		|| fail "gene pairs with a separated variant are not NA (${c:-no covariate})"
done
# Covariates in three scalings in the other fits: each table with AGES and
# AGEB within a unit of the sixth digit of the one with AGE (MDR's
# balanced accuracies equal), no covariate left out
printf 'G1 v0 v1 v2 v3 v4\nG2 v5 v6 v7 v8\nG3 v10 v11 v12 v13 v14 v15\n' >g3.set
KC="--cor $A/adj.cXX.txt.gz"
# name | arguments | table | columns compared
while IFS='|' read -r name args tab cols; do
	[ -z "$name" ] && continue
	for c in AGE AGES AGEB; do
		# shellcheck disable=SC2086
		run $name$c $S --cname $c $args --out $name$c
		expect_rc $name$c 0
		expect_lacks $name$c.err "linear combination"
		expect_lacks $name$c.err "collinear"
	done
	for c in AGES AGEB; do
		near_cols $name$c.$tab ${name}AGE.$tab "$cols" || fail "$name: the table with $c differs from the one with AGE"
	done
done <<CASES
score|--pname Y $KC --scoretest|scoretest.res|6,7
gemma|--pname Y $KC --gemma|gemma.res|5,6,7,8,9,10,11
skato|--pname Y $KC --set g3.set --genetest --skato|gene.res|11,12,13,14,15,16,17,18,19,20,21,22,23
ggemma|--pname Y $KC --set g3.set --genetest --ggemma|gene.res|11,12,13,14,15,16,17,18
genelog|--pname B --set g3.set --genetest --logistic --wsum --nperm 20 --seed 1|gene.res|11,12,13,14,15,16,17
qtest|--pname Y --set g3.set --qtest --qtestrange (0,0.5)|qtest.res|3,5,6,7,8,9
lasso|--pname Y --set g3.set --regression --lasso --lassoall|lasso.res|1,2,3,4,5,6,7
vblup|--pname Y --variantblup 0.5 --indep|variant.blup|5
gmdrq|--pname Y --gmdr --order 1|mdr.res|2
gmdrb|--pname B --gmdr --order 1 --top 20|mdr.res|1,2
CASES
# generalized MDR with a covariate constant to rounding level (0.1 in every
# sample, whose mean is not 0.1 to the bit) or one that AGE explains: named
# and left out, the table that of AGE alone
awk 'NR == 1 { print $0 " C01 AGE2"; next } { print $0 " 0.1 " (2 * $5 + 1) }' "$A/adj.txt" >adjc.txt
for k in Y:gmdrq B:gmdrb; do
	for c in C01 AGE2; do
		# shellcheck disable=SC2046
		run red$c --bed "$A/adj" --sampvar adjc.txt --pname ${k%%:*} --cname AGE,$c --gmdr --order 1 \
			$([ ${k%%:*} = B ] && echo --top 20) --out red$c
		expect_rc red$c 0
		expect_has red$c.err "Covariate [$c] is collinear with the intercept and the covariates before it over the [40] samples of the null model: it is left out"
		cmp -s red$c.mdr.res ${k#*:}AGE.mdr.res || fail "--gmdr: $c changes the table of ${k%%:*}"
	done
done
# the null model is GEMMA's with each scaling (its sig2, sig2g, and its
# fixed effects in the covariate's units: AGEB's GEMMA's own), the exact
# mixed model's p-values GEMMA's with AGE
null_is() {	# <poly.est.res> <covariate of the GEMMA lines>
	awk -F'\t' -v c="$2" 'function abs(x) { return x < 0 ? -x : x }
		NR == FNR { if ($1 != c) next; n = split($2, w, " ")
			if ($2 ~ /vg/) r["sig2g"] = w[n]; else if ($2 ~ /ve/) r["sig2"] = w[n]
			else { r["beta_0"] = w[n - 1]; r["beta_1"] = w[n] } next }
		($1 in r) { seen++; if (abs($2 - r[$1]) > 1e-5 * abs(r[$1])) { print $1, $2, r[$1]; bad++ } }
		END { exit (bad || seen != 4) }' "$A/ref_gemma_null.txt" "$1" || fail "$1: the null model is not GEMMA's ($2)"
}
null_is scoreAGE.poly.est.res AGE
null_is scoreAGEB.poly.est.res AGEB
awk -F'\t' 'NR == FNR { if ($1 == "AGES" && $2 ~ /vg/) ok = 1; next } $1 == "sig2g" { exit !(ok && $2 == 2.61773) }' \
	"$A/ref_gemma_null.txt" scoreAGES.poly.est.res || fail "AGES: the null model is not the one of AGE"
awk -F'\t' 'function abs(x) { return x < 0 ? -x : x }
	NR == FNR { if (FNR > 1) { w[$1] = $2; l[$1] = $3; s[$1] = $4; n++ } next }
	($2 in w) { seen++; if (abs($7 - w[$2]) > 2e-5 * w[$2] || abs($9 - l[$2]) > 2e-5 * l[$2] || abs($11 - s[$2]) > 2e-5 * s[$2]) { print $2; bad++ } }
	END { exit (bad || seen != n) }' "$A/ref_gemma_AGE.tsv" gemmaAGES.gemma.res || fail "--gemma with AGES: not GEMMA's p-values with AGE"

# A covariate that separates the cases from the controls: the gene tests'
# null logistic fit does not converge, so every statistic is NA (a
# warning says why); generalized MDR, whose scores it would be, stops
awk 'NR == 1 { print $0 " SEPC"; next } { print $0 " " ($3 == 2 ? $4 + 100 : $4) }' "$A/sep.txt" >sepc.txt
printf 'S1 v0 v1 v2\nS2 v3 v4\n' >s2.set
run sepgene --bed "$A/sep" --sampvar sepc.txt --pname BS --cname SEPC --set s2.set --genetest --logistic --wsum --nperm 20 \
	--seed 1 --out sepgene
expect_rc sepgene 0
expect_has sepgene.err "The logistic fit of phenotype [BS] on the intercept and the covariates does not converge in [20] iterations"
awk -F'\t' 'FNR > 1 { n++; for (i = 11; i <= NF; i++) if ($i != "NA") bad++ } END { exit (bad || n != 2) }' \
	sepgene.gene.res || fail "gene tests on an unconverged null model are not NA"
run sepgmdr --bed "$A/sep" --sampvar sepc.txt --pname BS --cname SEPC --gmdr --order 1 --out sepgmdr
expect_rc sepgmdr 1
expect_has sepgmdr.err "--gmdr has no scores to judge the cells by"
finish
