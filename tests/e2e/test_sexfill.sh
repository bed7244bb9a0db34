#!/bin/bash
# Missing calls on the sex chromosomes, over the analyses that fill them, on
# the fixture of tests/data/xfill (make_fixture.py: 300 samples, half male,
# a trait that depends on sex; the males' X calls 0/2 with 40% of them
# missing, no female call on Y; a fileset of unknown sexes with diploid X
# calls) against the references of make_refs.sh (plink2 --glm no-x-sex
# --xchr-model 2, GEMMA -lmm 4, numpy least squares and quasi-likelihood
# scores):
#  - Y: a female cannot carry the variant; the regressions leave her out
#    (plink2's males-only fit), QLS takes the males only, the mixed models
#    set her at the males' mean (GEMMA's mean fill of her missing call);
#  - X: a male's missing call is filled on his 0/2 scale (2 x the
#    frequency: the least squares with the calls' mean), --avail leaves it
#    out (plink2 exactly);
#  - X with every sex unknown: filled as on an autosome;
#  - --impute: on Y a female's value is 0 under the relatedness rule too;
#  - QLS on X and MT: the founder frequency counts a male's X call as one
#    copy, and the variance is that of the calls as coded (4 p (1 - p) for
#    a 0/2 call: a male's on X, everyone's on MT).  Before, a male's 0/2
#    call counted two copies against one and every call was given the
#    diploid variance: x1 -0.871 (--indep --avail) where numpy gives
#    -0.765 and least squares t = -0.785, m1 0.325 where numpy gives 0.230.
# Before this fill every Y variant stood in for sex (P_REGR 2e-3 where
# plink2 gives 0.78) and the X results moved with the males' missingness.
. "$(dirname "$0")/lib.sh"
X=$DATA/xfill

# col <table> <column> <variant>: the value of a variant's row
col() {
	awk -F'\t' -v c="$2" -v v="$3" 'NR == 1 { for (i = 1; i <= NF; i++) h[$i] = i; next }
		$h["VARIANT"] == v { print $h[c]; exit }' "$1"
}
# refcol <file> <column> <variant> [key]: a reference value; with a key, of
# the row whose first column is that key
refcol() {
	awk -F'\t' -v c="$2" -v v="$3" -v k="${4:-}" 'NR == 1 { for (i = 1; i <= NF; i++) h[$i] = i; next }
		$h["VARIANT"] == v && (k == "" || $1 == k) { print $h[c]; exit }' "$X/$1"
}
# near <ours> <reference> <tolerance>: relative difference (rel) or the
# p-value scale of the score test against GEMMA's F-referred score (log:
# |log10 ratio| within 0.02 (1 - log10 p), as the score test's unit test)
near() {
	awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN {
		if (a == "" || b == "" || a == "NA") exit 1
		if (t == "log") { d = log(a / b) / log(10); if (d < 0) d = -d; exit !(d <= 0.02 * (1 - log(b) / log(10))) }
		d = a - b; if (d < 0) d = -d; s = b < 0 ? -b : b; exit !(d <= t * s + 1e-9) }'
}

# name | fileset and options | table | column | variants | reference file:column[:key] | tolerance
while IFS='|' read -r name args table column vars ref tol; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" --bed "$X/${args%% *}" --sampvar "$X/sx.txt" --cor "$X/sx.kin.gz" ${args#* } --out "$name"
	expect_rc "$name" 0
	IFS=: read -r rfile rcol rkey <<<"$ref"
	for v in $vars; do
		ours=$(col "$name.$table" "$column" "$v")
		want=$(refcol "$rfile" "$rcol" "$v" "$rkey")
		near "$ours" "$want" "$tol" || fail "$name: $v $column $ours, reference $want ($rfile)"
	done
done <<'EOF'
rq_y|sx --pname Q --regression|linear.regr.res|P_REGR|y1 y2 y3|plink2_sx.tsv:P|1e-5
rq_ya|sx --pname Q --regression --avail|linear.regr.res|P_REGR|a1 a2 x1 x2 x3 y1 y2 y3 p1 m1|plink2_sx.tsv:P|1e-5
rq_x|sx --pname Q --regression|linear.regr.res|P_REGR|x1 x2 x3|numpy_fill.tsv:P:sx|1e-5
rb_y|sx --pname B --regression|logistic.regr.res|P_REGR|y1 y2 y3|plink2_sx_b.tsv:P|1e-5
rb_ya|sx --pname B --regression --avail|logistic.regr.res|P_REGR|x1 x2 x3 y1 y2 y3|plink2_sx_b.tsv:P|2e-5
ru_x|nosex --pname Q --regression|linear.regr.res|P_REGR|x1 x2 x3|numpy_fill.tsv:P:nosex|1e-5
ru_xa|nosex --pname Q --regression --avail|linear.regr.res|P_REGR|x1 x2 x3|plink2_nosex.tsv:P|1e-5
gm|sx --pname Q --gemma|gemma.res|P_WALD|a1 a2 x1 x2 x3 y1 y2 y3 p1 m1|gemma_sx.tsv:P_WALD|1e-5
gm_u|nosex --pname Q --gemma|gemma.res|P_WALD|x1 x2 x3|gemma_nosex.tsv:P_WALD|1e-5
sc|sx --pname Q --scoretest|scoretest.res|P_RAO|x1 x2 x3 y1 y2 y3|gemma_sx.tsv:P_SCORE|log
sc_u|nosex --pname Q --scoretest|scoretest.res|P_RAO|x1 x2 x3|gemma_nosex.tsv:P_SCORE|log
ql|sx --pname Q --qls|simple.qls.res|STAT|y1 y2 y3|numpy_qls.tsv:STAT:cor|1e-5
ql_a|sx --pname Q --qls --avail|simple.qls.res|STAT|y1 y2 y3|numpy_qls.tsv:STAT:cor|1e-5
ql_i|sx --pname Q --qls --indep|simple.qls.res|STAT|y1 y2 y3|numpy_qls.tsv:STAT:indep|1e-5
qx_ia|sx --pname Q --qls --indep --avail|simple.qls.res|STAT|a1 a2 x1 x2 x3 m1|numpy_qlsx.tsv:STAT:indep_avail|1e-5
qx_if|sx --pname Q --qls --indep --genemiss 0.5|simple.qls.res|STAT|a1 a2 x1 x2 x3 m1|numpy_qlsx.tsv:STAT:indep_fill|1e-5
qx_ca|sx --pname Q --qls --avail|simple.qls.res|STAT|a1 a2 x1 x2 x3 m1|numpy_qlsx.tsv:STAT:cor_avail|1e-5
qx_cf|sx --pname Q --qls --genemiss 0.5|simple.qls.res|STAT|a1 a2 x1 x2 x3 m1|numpy_qlsx.tsv:STAT:cor_fill|1e-5
EOF

# The count column: on Y a female is no missing call (NIMPUTED, NMISSING
# and the score test's NMISS count the males' missing calls: none here);
# on X every missing call counts
for t in rq_y.linear.regr.res:NIMPUTED rq_ya.linear.regr.res:NMISSING sc.scoretest.res:NMISS; do
	f=${t%%:*} c=${t#*:}
	[ "$(col "$f" "$c" y1)" = 0 ] || fail "$f: $c of y1 $(col "$f" "$c" y1), expected 0"
	[ "$(col "$f" "$c" x1)" = 63 ] || fail "$f: $c of x1 $(col "$f" "$c" x1), expected 63"
done

# The family QLS test: no Y variant stands in for sex any more (before:
# statistics 4.2 to 5.0 for the three)
run fq --bed "$X/sx" --sampvar "$X/sx.txt" --cor "$X/sx.kin.gz" --pname Q --fqls --heri 0.3 --out fq
expect_rc fq 0
for v in y1 y2 y3; do
	s=$(col fq.fqls.res FqlsStat $v)
	awk -v s="$s" 'BEGIN { exit !(s != "NA" && s < 2 && s > -2) }' || fail "fqls: $v FqlsStat $s"
done

# The family QLS test takes the variance of the calls as coded: 4 f (1 - f)
# for a 0/2 call (a male's on X and Y, everyone's on MT).  With every
# sample male (am) an X, Y or MT variant's statistic is that of the same
# calls on an autosome (aa) over sqrt(2) (before: the same statistic)
awk '{ $5 = 1; print }' "$X/sx.fam" > am.fam
cp am.fam aa.fam
cp "$X/sx.bed" am.bed
cp "$X/sx.bed" aa.bed
cp "$X/sx.bim" am.bim
awk -v OFS='\t' '{ $1 = 1; print }' "$X/sx.bim" > aa.bim
for b in am aa; do
	run "fq_$b" --bed "$b" --sampvar "$X/sx.txt" --cor "$X/sx.kin.gz" --pname Q --fqls --heri 0.3 --out "fq_$b"
	expect_rc "fq_$b" 0
done
for v in a1 x1 x2 x3 y1 y2 y3 m1; do
	s=$(col fq_am.fqls.res FqlsStat $v) a=$(col fq_aa.fqls.res FqlsStat $v)
	case $v in a*) r=$a ;; *) r=$(awk -v a="$a" 'BEGIN { printf "%.10g", a / sqrt(2) }') ;; esac
	near "$s" "$r" 1e-5 || fail "fqls, every sample male: $v FqlsStat $s, expected $r"
done

# The multi-phenotype QLS test (--mfqls) takes the variance of the calls as
# coded too: the score M'g of a set of X (Y) variants has the variance
# sigma^2 M S Kc S M' (S: sqrt(2) for a male, on Y 0 for another sample,
# whose call is the males' mean; sigma^2 the carriers' variance on the
# diploid scale).  Its statistic reads the calls' own variance, so a scale
# shared by every sample cancels: with every sample male an X or Y variant
# or gene, and MT always, is the same calls on an autosome
for b in am aa; do
	run "mf_$b" --bed "$b" --sampvar "$X/sx.txt" --cor "$X/sx.kin.gz" --pname B --prevalence 0.3 --mfqls --out "mf_$b"
	expect_rc "mf_$b" 0
	run "mg_$b" --bed "$b" --sampvar "$X/sx.txt" --cor "$X/sx.kin.gz" --pname B --prevalence 0.3 --mfqls \
		--set "$X/genes.txt" --out "mg_$b"
	expect_rc "mg_$b" 0
done
for v in a1 x1 x2 x3 y1 y2 y3 m1; do
	s=$(col mf_am.extended.qls.res STAT $v) a=$(col mf_aa.extended.qls.res STAT $v)
	near "$s" "$a" 1e-5 || fail "mfqls, every sample male: $v STAT $s, autosome $a"
done
for gn in GA GX GY; do
	s=$(awk -F'\t' -v g=$gn '$1 == g { print $5 }' mg_am.extended.qls.res)
	a=$(awk -F'\t' -v g=$gn '$1 == g { print $5 }' mg_aa.extended.qls.res)
	near "$s" "$a" 1e-5 || fail "mfqls, every sample male: gene $gn STAT $s, autosome $a"
done
# A status that depends on sex and on no variant (mfnull: one in four
# samples male, half the males cases, every female a control; 300 X and
# 300 Y variants): each statistic is numpy's of the definition
# (make_mfnull.py), and the mean over X and over Y is near its null 1.
# Before, the pooled variance of the calls took the males' 0/2 calls at a
# diploid call's variance: mean 1.52 on X, 2.33 on Y (x1 7.62 where numpy
# gives 4.91)
run mfn --bed "$X/mfnull" --prevalence 0.3 --mfqls --out mfn
expect_rc mfn 0
awk -F'\t' 'NR == FNR { if (FNR > 1) r[$1] = $2; next }
	FNR == 1 { next }
	{ k = substr($2, 1, 1); want = r[$2]; n[k]++
	  if (want == "nan") { if ($5 != "NA") { print $2 ": " $5 ", numpy nan"; bad++ } ; next }
	  d = $5 - want; if (d < 0) d = -d
	  if ($5 == "NA" || d > 1e-5 * want + 1e-9) { print $2 ": " $5 ", numpy " want; bad++ }
	  s[k] += $5; c[k]++ }
	END { for (k in s) if (s[k] / c[k] < 0.8 || s[k] / c[k] > 1.25) { print k ": mean " s[k] / c[k]; bad++ }
	      if (n["x"] != 300 || n["y"] != 300) { print "rows " n["x"] " " n["y"]; bad++ }
	      exit bad > 0 }' "$X/numpy_mfnull.tsv" mfn.extended.qls.res || fail "mfqls: a null status that depends on sex"
# The family QLS tests there: on Y a female holds the males' mean call, so
# the score is that of the males' residuals centred on their mean, whose
# variance the statistic takes (numpy: FQLS of make_mfnull.py; the counted
# allele may be the other one: |z|).  Before, the residuals about the
# mean of every sample: mean z^2 0.67 on Y
for t in "fqls --heri 0.3:fqls.res:FqlsStat" "mqls:mqls.res:MqlsStat"; do
	IFS=: read -r o f c <<<"$t"
	# shellcheck disable=SC2086
	run "fn_$f" --bed "$X/mfnull" --prevalence 0.3 --$o --out "fn_$f"
	expect_rc "fn_$f" 0
	awk -F'\t' -v c="$c" 'NR == FNR { if (FNR > 1) r[$1] = $3; next }
		FNR == 1 { for (i = 1; i <= NF; i++) h[$i] = i; next }
		{ v = $h["VARIANT"]; z = $h[c]; k = substr(v, 1, 1); n[k]++
		  if (r[v] == "nan") { if (z != "NA") { print v ": " z ", numpy nan"; bad++ } ; next }
		  a = z < 0 ? -z : z; w = r[v] < 0 ? -r[v] : r[v]; d = a - w; if (d < 0) d = -d
		  if (z == "NA" || d > 1e-5 * w + 1e-9) { print v ": " z ", numpy " r[v]; bad++ }
		  s[k] += z * z; m[k]++ }
		END { for (k in s) if (s[k] / m[k] < 0.8 || s[k] / m[k] > 1.25) { print k ": mean z^2 " s[k] / m[k]; bad++ }
		      if (n["x"] != 300 || n["y"] != 300) { print "rows " n["x"] " " n["y"]; bad++ }
		      exit bad > 0 }' "$X/numpy_mfnull.tsv" "fn_$f.$f" || fail "$o: a null status that depends on sex"
done

# Gene-gene pairs (--gxg): a missing call filled with 2 x the frequency on
# X too, on Y the males' mean (numpy: the mean of the calls), every pair of
# the three genes
run gg --bed "$X/sx" --sampvar "$X/sx.txt" --pname Q --set "$X/genes.txt" --regression --gxg --out gg
expect_rc gg 0
awk -F'\t' 'NR == FNR { if (FNR > 1) { r[$1 " " $2] = $3; r[$2 " " $1] = $3 } next }
	FNR == 1 { for (i = 1; i <= NF; i++) h[$i] = i; next }
	{ n++; k = $h["VARIANT1"] " " $h["VARIANT2"]; p = $h["P_REGR"]; d = p - r[k]; if (d < 0) d = -d
	  if (!(k in r) || d > 1e-5 * r[k]) { print "gxg " k ": " p ", numpy " r[k]; bad++ } }
	END { if (n != 21) { print "gxg: " n " pairs"; bad++ } exit bad > 0 }' "$X/numpy_gxg.tsv" gg.linear.regr.res \
	|| fail "--gxg differs from numpy"

# The gene tests on a trait that depends on sex and on no variant (Q; B,
# whose cases are mostly males): no gene of X or Y variants may stand in
# for sex.  On Y a female's carrier indicator is the males' mean; on X the
# carrier indicator is standardised within each sex (a male carries one
# copy, so he carries less often); KBAC and the weighted sum permute the
# cases within each sex on X and Y.  Before: P_CMC 4e-9 for GY and 1.3e-5
# for GX (Q), 0.021 for GX (B); P_KBAC 0.003 and P_WSUM 0.0038 for GY,
# P_WSUM 0.011 for GX (B), with the collapsing test at 0.30 to 0.81
# name | phenotype and tests | genes | columns
while IFS='|' read -r name args genes cols; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" --bed "$X/sx" --sampvar "$X/sx.txt" --cor "$X/sx.kin.gz" --set "$X/genes.txt" --genetest $args \
		--seed 1 --out "$name"
	expect_rc "$name" 0
	for gn in $genes; do
		for c in $cols; do
			p=$(awk -F'\t' -v g="$gn" -v c="$c" 'NR == 1 { for (i = 1; i <= NF; i++) h[$i] = i; next }
				$h["GENE"] == g { print $h[c] }' "$name.gene.res")
			awk -v p="$p" 'BEGIN { exit !(p != "" && p != "NA" && p > 0.1) }' || fail "genetest $name: $gn $c $p"
		done
	done
done <<'EOF'
gt|--pname Q|GX GY|P_CMC P_CLP
gtb|--pname B --kbac --wsum|GX GY|P_CMC P_CLP P_KBAC P_WSUM
EOF

# --impute by the relatedness rule (sxfam: the blocks of sx.kin as nuclear
# families): on Y every female's value is 0, no conditional expectation
# from the males (before: all 150 females got one at each Y variant)
run imp --bed "$X/sxfam" --cor "$X/sx.kin.gz" --impute --makeimpute --out imp
expect_rc imp 0
expect_has imp.err "Impute with family structure"
awk -F'\t' 'NR >= 6 && NR <= 8 { for (i = 2; i <= NF; i += 2) if ($i != "" && $i != 0) bad++ } END { exit bad > 0 }' \
	imp.imputed.dosage || fail "--impute: a female's Y value is not 0"

# The Y leave-out takes the same path on the pool
run rb4 --bed "$X/sx" --sampvar "$X/sx.txt" --pname B --regression --thread 4 --out rb4
cmp -s rb_y.logistic.regr.res rb4.logistic.regr.res || fail "logistic: 1 and 4 threads differ"
finish
