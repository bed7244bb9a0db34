# Degenerate data for the null polygenic model and the single-variant tests
# other than regression, on the trio fixture of tests/data/degen_null
# (make_fixture.py): a phenotype with one value, a phenotype equal to a
# covariate and too few samples stop the analysis with an error naming them;
# a variant with one genotype in every analysed sample (all heterozygous;
# all heterozygous but missing calls) is NA in every test; a covariate that
# is a combination of the others (C2 = 2 C1 + 1) is left out with a warning
# and every result equals the run without it (the mixed model's also
# GEMMA's run without it, make_gemma.sh); a likelihood-ratio statistic is
# never negative; QLS --avail on dosages tests them; an EM asked for 20
# million steps stops once its steps change nothing (the same estimates as
# 2,000 steps).
. "$(dirname "$0")/lib.sh"
T=$DATA/degen_null
BASE=(--bed "$T/dn" --sampvar "$T/dn.pheno")

# Stops: name|options|message
ONE='has one value [3.5] in every one of the [60] analysed samples, it has no variance to model: give a phenotype that varies'
EQ='is fitted exactly by the intercept and the covariates up to the covariate [C1] over the [60] analysed samples: its residual variance is zero and no test is defined, leave that covariate out'
while IFS='|' read -r name args msg; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" $args --out "$name"
	expect_rc "$name" 1
	got=$(halt_msg "$name.err")
	[ "$got" = "$msg" ] || fail "$name: message [$got], expected [$msg]"
done <<EOF
scoreone|${BASE[*]} --pname YC --scoretest --kinship|Phenotype [YC] $ONE
heritone|${BASE[*]} --pname YC --cname C1 --heritability --kinship|Phenotype [YC] $ONE
scoreeq|${BASE[*]} --pname YEQ --cname C1 --scoretest --kinship|Phenotype [YEQ] $EQ
gemmaone|${BASE[*]} --pname YC --gemma|Phenotype [YC] $ONE
gemmaeq|${BASE[*]} --pname YEQ --cname C1 --gemma|Phenotype [YEQ] $EQ
qlsone|${BASE[*]} --pname YC --qls --kinship|Phenotype [YC] $ONE
onesamp|--bed $T/dn --sampvar $T/few.pheno --pname Y1 --scoretest|[1] samples with the phenotype and every covariate are too few for the null model of [1] fixed effects and 2 variance components
threesamp|--bed $T/dn --sampvar $T/few.pheno --pname Y3 --cname C1 --heritability|[3] samples with the phenotype and every covariate are too few for the null model of [2] fixed effects and 2 variance components
EOF
expect_nofile onesamp.poly.est.res

# One genotype in every analysed sample: v0 (all heterozygous) and v1 (all
# 0 but missing calls) are NA from the given column on; v3 is tested.
# name|options|table|first statistic column
while IFS='|' read -r name args table col; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" $args --out "$name"
	expect_rc "$name" 0
	awk -F'\t' -v c="$col" 'FNR == 1 { next }
		$2 == "v0" || $2 == "v1" { for (i = c; i <= NF; i++) if ($i != "NA") { print $2, i, $i; bad++ } }
		$2 == "v3" { t = $c != "NA" }
		END { exit bad || !t }' "$name.$table" || fail "$name: a constant-genotype row is not NA (or v3 untested)"
done <<EOF
score|${BASE[*]} --pname Y --cname C1 --scoretest --kinship --lrt|scoretest.res|6
gemma|${BASE[*]} --pname Y --cname C1 --gemma|gemma.res|5
qls|${BASE[*]} --pname AFF --qls --indep|simple.qls.res|5
qlsavail|${BASE[*]} --pname AFF --qls --kinship --avail|simple.qls.res|5
fqls|${BASE[*]} --pname AFF --fqls --mqls --prevalence 0.1 --heri 0.5 --kinship|fqls.mqls.res|6
fastfqls|${BASE[*]} --pname AFF --fastfqls --fastmqls --prevalence 0.1 --heri 0.5 --kinship|fast.fqls.mqls.res|6
trend|${BASE[*]} --pname AFF --trend|trend.res|6
fisher|${BASE[*]} --pname AFF --fisher|fisher.res|6
tdt|${BASE[*]} --pname AFF --tdt|tdt.res|6
EOF
# a likelihood-ratio statistic is never negative
awk -F'\t' 'FNR > 1 && $10 != "NA" && $10 < 0 { print; bad++ } END { exit bad }' score.scoretest.res \
	|| fail "negative STAT_LRT"
# Fisher's test of a phenotype whose every sample is a case has no table
run fisherall "${BASE[@]}" --pname AFF1 --fisher --out fisherall
expect_rc fisherall 0
awk -F'\t' 'FNR > 1 && $6 != "NA" { bad++ } END { exit bad }' fisherall.fisher.res || fail "Fisher without controls is not NA"

# QLS --avail on dosages tests the dosages (it tested 0 for every sample):
# the values of the run without --avail where no dosage is missing (all but
# v5)
N=$DATA/nocalls
run qdos --dosage "$N/fx.dose" --sampvar "$N/fx.pheno" --pname B --indep --qls --out qdos
run qdosav --dosage "$N/fx.dose" --sampvar "$N/fx.pheno" --pname B --indep --qls --avail --out qdosav
expect_rc qdosav 0
grep -v $'\tv5\t' qdos.simple.qls.res >qdos.kept
grep -v $'\tv5\t' qdosav.simple.qls.res >qdosav.kept
cmp -s qdos.kept qdosav.kept || fail "QLS --avail on dosages differs from the run without --avail"
grep -qP '^Un\tv5\t0\t1\t[-0-9.e]+\t[0-9.e-]+$' qdosav.simple.qls.res || fail "QLS --avail leaves v5 untested"

# C2 = 2 C1 + 1: the results of the run without C2 (statistics within half
# a unit of their sixth digit), C2's fixed effect NA, and a warning naming
# the covariate left out.  name|options|table|cnames of the reference|of the run
same_num() {
	awk -F'\t' 'NR == FNR { r[FNR] = $0; n = FNR; next }
		{ if (FNR > n) { bad++; exit } split(r[FNR], a, "\t")
			if (NF != length(a)) { print FNR; bad++; next }
			for (i = 1; i <= NF; i++) { if ($i == a[i]) continue
				if ($i !~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/ || a[i] !~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/) { print FNR, i, $i, a[i]; bad++; continue }
				d = $i - a[i]; if (d < 0) d = -d; s = a[i] < 0 ? -a[i] : a[i]
				if (d > 5e-6 * s + 1e-300) { print FNR, i, $i, a[i]; bad++ } } }
		END { exit bad || FNR != n }' "$1" "$2"
}
while IFS='|' read -r name args table ref cov drop; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "${name}_r" $args --cname "$ref" --out "${name}_r"
	# shellcheck disable=SC2086
	run "$name" $args --cname "$cov" --out "$name"
	expect_rc "${name}_r" 0
	expect_rc "$name" 0
	expect_has "$name.err" "The covariate [$drop] is a linear combination of the intercept and the covariates before it over the [60] analysed samples, it is left out of the model"
	# the estimate table has two rows more: the fixed effect left out
	grep -v '^\(Var(\)\{0,1\}beta_2' "$name.$table" >"$name.kept"
	same_num "${name}_r.$table" "$name.kept" || fail "$name: $table differs from the run without $drop"
done <<EOF
colscore|${BASE[*]} --pname Y --scoretest --kinship --lrt|scoretest.res|C1|C1,C2|C2
colscorerev|${BASE[*]} --pname Y --scoretest|scoretest.res|C2|C2,C1|C1
colspec|${BASE[*]} --pname Y --scoretest --specdcmp|scoretest.res|C1|C1,C2|C2
colml|${BASE[*]} --pname Y --heritability --kinship --ml|poly.est.res|C1|C1,C2|C2
colgemma|${BASE[*]} --pname Y --gemma --cor $T/dn.cXX.txt.gz|gemma.res|C1|C1,C2|C2
EOF
# ... and GEMMA's without C2 (make_gemma.sh; GEMMA itself fails with it):
# P_WALD, P_LRT, P_SCORE within 1e-5 of the reference's value
awk -F'\t' 'NR == FNR { if (FNR > 1) { w[$1] = $2; l[$1] = $3; s[$1] = $4 } next }
	FNR > 1 && ($2 in w) { n++; o[1] = $7; o[2] = $9; o[3] = $11; e[1] = w[$2]; e[2] = l[$2]; e[3] = s[$2]
		for (k = 1; k <= 3; k++) { d = o[k] - e[k]; if (d < 0) d = -d; if (d > 1e-5 * e[k]) { print $2, k, o[k], e[k]; bad++ } } }
	END { exit bad || n != 37 }' "$T/gemma_c1.tsv" colgemma.gemma.res || fail "colgemma differs from GEMMA without C2"
# the estimate table: C2's rows NA, the others those of the run without C2
grep -v '^\(Var(\)\{0,1\}beta_2' colscore.poly.est.res >colscore.kept
same_num colscore_r.poly.est.res colscore.kept || fail "poly.est.res differs from the run without C2"
grep -qx $'beta_2\tNA' colscore.poly.est.res || fail "beta_2 of the covariate left out is not NA"
grep -qx $'Var(beta_2)\tNA' colscore.poly.est.res || fail "Var(beta_2) of the covariate left out is not NA"

# --emcount 20,000,000 on a trait whose EM creeps towards sig2g = 0 (the
# average-information fit does not converge): the EM stops where its steps
# change nothing, with the estimates of 2,000 steps
run em2k "${BASE[@]}" --pname AFF --heritability --kinship --emcount 2000 --out em2k
timeout 120 "$KORVAN" "${BASE[@]}" --pname AFF --heritability --kinship --emcount 20000000 --out emhuge \
	>emhuge.out 2>emhuge.err </dev/null
echo $? >emhuge.rc
expect_rc em2k 0
expect_rc emhuge 0
cmp -s em2k.poly.est.res emhuge.poly.est.res || fail "--emcount 2e7 and 2000 estimate differently"
finish
