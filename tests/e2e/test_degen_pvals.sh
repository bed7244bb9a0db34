# p-values beyond the double range and the values tables cannot hold, on
# the fixture of tests/data/degen_pvals (make_degen_pvals.py): a locus that
# is the trait up to a small noise gives regression, score-test,
# mixed-model, meta-analysis, Fisher and genotypic p-values far below
# 1e-308, which every table prints from their logarithm (PLINK 2 --glm and
# mpmath as the references, make_refs.sh); the adjusted table starts from
# the t test's own p-value (P_ORIG = P_REGR); Sidak's corrections of p = 4e-31
# are n p, not 0; --hwe
# writes NA, never -nan, where its statistic cannot be computed (PLINK 1.9
# --hardy for the counts).
. "$(dirname "$0")/lib.sh"
D=$DATA/degen_pvals
S="--bed $D/strong.bed --sampvar $D/strong.pheno"

run r $S --pname Y,Y2 --regression --adjust --out r
run rc $S --pname Y --regression --outformat csv --out rc
run s $S --pname Y --selsamp $D/small.sel --indep --scoretest --lrt --out s
run g $S --pname Y --selsamp $D/small.sel --gemma --out g
run h --bed $D/strong.bed --hwe all --out h
run ft $S --pname B --fisher --trend --out ft
printf 'VARIANT\tP\tWEIGHT\nv1\t1e-400\t1\nv2\t0.2\t1\n' >a.txt
printf 'VARIANT\tP\tWEIGHT\nv1\t3.5e-500\t2\nv2\t0.3\t1\n' >b.txt
run m --meta a.txt,b.txt --out m
for n in r rc s g h m ft; do expect_rc $n 0; done

# cell <file> <key column>=<value>[,<column>=<value>] <column>: the field
# of the row the keys select (tab-separated tables)
cell() {
	awk -F'\t' -v keys="$2" -v col="$3" 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; nk = split(keys, k, ","); next }
		{ ok = 1; for (j = 1; j <= nk; j++) { split(k[j], kv, "="); if ($c[kv[1]] != kv[2]) ok = 0 }
		  if (ok) { print $c[col]; exit } }' "$1"
}
ref() { awk -F'\t' -v a="$1" -v b="$2" -v c="$3" '$1 == a && $2 == b && (c == "" || $3 == c) { print $NF; exit }' "$4"; }
# near <got> <want> <relative tolerance>: two p-values written as mantissa
# and decimal exponent agree (on the log scale, so that 1e-2455 compares);
# never 0, never a negative or unreadable text
near() {
	awk -v g="$1" -v w="$2" -v t="$3" 'function l10(s,  a, n) { n = split(tolower(s), a, "e")
			if (a[1] !~ /^[0-9.]+$/ || a[1] + 0 <= 0) return "bad"
			return log(a[1]) / log(10) + (n > 1 ? a[2] : 0) }
		BEGIN { x = l10(g); y = l10(w); if (x == "bad" || y == "bad") exit 1
			d = (x - y) * log(10); if (d < 0) d = -d; exit !(d <= t) }'
}

# times4 <p>: four times a p-value written as mantissa and decimal exponent
# (the corrections of the smallest of four tests)
times4() { awk -v p="$1" 'BEGIN { n = split(tolower(p), a, "e"); m = a[1] * 4; e = (n > 1 ? a[2] : 0)
	while (m >= 10) { m /= 10; e++ } printf "%.6ge%d\n", m, e }'; }
# case | table | row keys | column | expected | relative tolerance
P2=$D/ref_plink2_glm.tsv
MP=$D/ref_mpmath.tsv
while IFS='|' read -r name file keys col want tol; do
	got=$(cell "$file" "$keys" "$col")
	near "$got" "$want" "$tol" || fail "$name: $col of [$keys] in $file is [$got], expected $want"
done <<TABLE
t below the double range|r.linear.regr.res|VARIANT=v1,PHENO=Y|P_REGR|$(ref Y v1 "" $P2)|1e-5
t ordinary|r.linear.regr.res|VARIANT=v3,PHENO=Y2|P_REGR|$(ref Y2 v3 "" $P2)|1e-5
t ordinary|r.linear.regr.res|VARIANT=v5,PHENO=Y|P_REGR|$(ref Y v5 "" $P2)|1e-5
adjust orig is the t p-value|r.linear.regr.Y.adjust.res|VARIANT=v1|P_ORIG|$(ref Y v1 "" $P2)|1e-5
adjust bonferroni|r.linear.regr.Y.adjust.res|VARIANT=v1|P_BON|$(times4 "$(ref Y v1 "" $P2)")|1e-5
adjust sidak ss|r.linear.regr.Y.adjust.res|VARIANT=v1|P_SIDAKSS|$(times4 "$(ref Y v1 "" $P2)")|1e-5
adjust sidak sd|r.linear.regr.Y.adjust.res|VARIANT=v1|P_SIDAKSD|$(times4 "$(ref Y v1 "" $P2)")|1e-5
adjust fdr|r.linear.regr.Y.adjust.res|VARIANT=v1|P_FDRBH|$(times4 "$(ref Y v1 "" $P2)")|1e-5
adjust orig ordinary|r.linear.regr.Y2.adjust.res|VARIANT=v3|P_ORIG|$(ref Y2 v3 "" $P2)|1e-5
adjust sidak 2e-32|r.linear.regr.Y2.adjust.res|VARIANT=v3|P_SIDAKSS|$(ref adjust v3 P_SIDAKSS $MP)|1e-5
adjust sidak sd 2e-32|r.linear.regr.Y2.adjust.res|VARIANT=v3|P_SIDAKSD|$(ref adjust v3 P_SIDAKSS $MP)|1e-5
score lrt|s.scoretest.res|VARIANT=v1|P_LRT|$(ref score v1 P_LRT $MP)|5e-3
gemma wald|g.gemma.res|VARIANT=v1|P_WALD|$(ref gemma v1 P_WALD $MP)|1e-3
meta fisher|m.meta.res|TARGET=v1|P_FISHER_P|$(ref meta v1 P_FISHER_P $MP)|1e-5
meta stouffer|m.meta.res|TARGET=v1|P_STOUFFER_P|$(ref meta v1 P_STOUFFER_P $MP)|1e-5
fisher exact|ft.fisher.res|VARIANT=v1|P_FISHER|$(ref marker v1 P_FISHER $MP)|1e-5
genotypic 2 df|ft.trend.res|VARIANT=v1|P_GENO2DF|$(ref marker v1 P_GENO2DF $MP)|1e-5
TABLE

# The structured forms write the same digits as a number
expect_has rc.linear.regr.res "$(ref Y v1 "" $P2)"
# No table holds an unreadable value
TAB=$'\t'
for f in r.linear.regr.res r.linear.regr.Y.adjust.res r.linear.regr.Y2.adjust.res s.scoretest.res g.gemma.res \
	h.all.hwe m.meta.res rc.linear.regr.res ft.fisher.res ft.trend.res; do
	! grep -qiE "(^|[$TAB,])-?(nan|inf)([$TAB,]|\$)" "$f" || fail "$f holds nan or inf"
done

# --hwe: the monomorphic variant has the counts and heterozygosities of
# PLINK 1.9 --hardy and no statistic (NA, not -nan); the variant without a
# call has none of them
awk -F'\t' 'NR == FNR { g[$1] = $2; o[$1] = $3; e[$1] = $4; next }
	FNR > 1 && ($2 == "v2" || $2 == "v6") { n++
		if ($5 != g[$2]) { print "geno", $0; bad++ }
		if ($2 == "v2" && ($6 != o[$2] || $7 != e[$2] || $8 != "NA")) { print "v2", $0; bad++ }
		if ($2 == "v6" && ($6 != "NA" || $7 != "NA" || $8 != "NA")) { print "v6", $0; bad++ } }
	END { exit bad || n != 2 }' "$D/ref_plink19_hardy.tsv" h.all.hwe || fail "hwe of the monomorphic variants: $(cat h.all.hwe)"

finish
