# Gene-level, Q-test and pathway analyses on degenerate data
# (tests/data/degen_genes/make_fixture.py): a phenotype of one value, or one
# a covariate equals, stops the analysis naming them (its residuals are
# rounding, which the tests would read as signal); a covariate that the
# intercept and another covariate span gives the results of the run
# without it; variants of one value in every sample give the results of
# the genes without them, and a gene of them alone is not tested.
. "$(dirname "$0")/lib.sh"
D=$DATA/degen_genes
IN="--bed $D/dg --sampvar $D/traits.txt --set $D/genes.txt --geneset $D/sets.txt"

# The stops: name | options | message (OPT: the option named in it)
ONE='Phenotype [K] has the one value [25.3] in all [80] analysed samples: [OPT] has nothing to test (choose a phenotype that varies among them)'
FIT='Phenotype [Y] is fitted exactly by the covariate [C] over the [80] analysed samples (its residual variance is at rounding level): [OPT] has nothing to test; leave [C] out of --cname, or test another phenotype'
while IFS='|' read -r name opt args want; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" $IN $opt $args --out "$name"
	exp=${want//OPT/$opt}
	case "$want" in one) exp=${ONE//OPT/$opt} ;; fit) exp=${FIT//OPT/$opt} ;; esac
	[ "$(cat "$name.rc")" = 1 ] || { fail "$name: status $(cat "$name.rc"), expected 1"; continue; }
	got=$(halt_msg "$name.err")
	[ "$got" = "$exp" ] || fail "$name: message [$got], expected [$exp]"
done <<'ROWS'
kgene|--genetest|--pname K --indep --skato|one
kskato|--skato|--pname K|one
kqtest|--qtest|--pname K --indep|one
kquintar|--quintar|--pname K --prolambda 10 --nperm 3 --seed 3|one
kgesca|--gesca|--pname K --cv 3 --nperm 3 --seed 3|one
ygene|--genetest|--pname Y --cname C --indep --skato|fit
yskato|--skato|--pname Y --cname C|fit
yqtest|--qtest|--pname Y --cname C --indep|fit
yquintar|--quintar|--pname Y --cname C --prolambda 10 --nperm 3 --seed 3|fit
ygesca|--gesca|--pname Y --cname C --cv 3 --nperm 3 --seed 3|fit
ycqtest|--qtest|--pname YC --cname C,Q1 --indep|Phenotype [YC] is fitted exactly by the intercept and the covariates [C, Q1] over the [80] analysed samples (its residual variance is at rounding level): [OPT] has nothing to test; leave one of them out of --cname, or test another phenotype
q2gesca|--gesca|--pname Q --cname Q1,Q2 --cv 3 --nperm 3 --seed 3|Covariate [Q2] is a linear combination of the intercept and the covariates [Q1] over the [80] analysed samples: [OPT] cannot fit it; remove it from --cname
ROWS

# Q2 = 2 Q1 + 1: named in a warning, and the results of the run without it
# (under --indep and under the relatedness matrix, whose null mixed model
# leaves it out too)
W='Covariate [Q2] is a linear combination of the intercept and the covariates [Q1] over the [80] analysed samples'
while IFS='|' read -r name args table; do
	[ -z "$name" ] && continue
	for c in Q1,Q2 Q1; do
		# shellcheck disable=SC2086
		run "$name$c" $IN --pname Q --cname $c $args --out "$name$c"
		expect_rc "$name$c" 0
	done
	expect_has "$name"Q1,Q2.log "$W"
	expect_lacks "$name"Q1.log "linear combination"
	cmp -s "$name""Q1.$table" "$name""Q1,Q2.$table" || fail "$name: $name""Q1,Q2.$table differs from $name""Q1.$table"
done <<'ROWS'
q2qtest|--indep --qtest|qtest.res
q2gene|--indep --genetest --skat --skato|gene.res
q2generel|--genetest --skat --skato|gene.res
ROWS

# Variants of one value in every sample (GCONST; G03C = G03 and GCONST):
# the gene and gene-set tables equal those of the genes without them but
# for the defined size (column sz), and GCONST has no p-value
while IFS='|' read -r name args table sz; do
	[ -z "$name" ] && continue
	for s in genes genes_noconst; do
		# shellcheck disable=SC2086
		run "$name$s" --bed "$D/dg" --sampvar "$D/traits.txt" --set "$D/$s.txt" ${args//DATA/$D} --out "$name$s"
		expect_rc "$name$s" 0
	done
	a=$name"genes.$table" b=$name"genes_noconst.$table"
	grep -qE 'G03C|P1' "$b" || fail "$name: no G03C row in $b"
	[ "$(grep -v GCONST "$a" | cut -f"$sz" --complement)" = "$(cut -f"$sz" --complement "$b")" ] ||
		fail "$name: $a differs from $b: $(grep -E 'G03|GCONST' "$a") against $(grep G03 "$b")"
	awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; i++) p[i] = $i ~ /^P_/ }
		/GCONST/ { for (i = 1; i <= NF; i++) if (p[i] && $i != "NA") bad = 1 } END { exit bad }' "$a" ||
		fail "$name: GCONST tested: $(grep GCONST "$a")"
done <<'ROWS'
cq|--pname Q --cname Q1 --indep --genetest --skat --skato|gene.res|4
cb|--pname B --indep --genetest --prevalence 0.5 --kbac --wsum --pedcmc --vt --rodvel --pedgene --nperm 200 --seed 1|gene.res|4
cqt|--pname Q --indep --qtest --qtestrange (0,0.6)|qtest.res|2
cgs|--pname Q --indep --qtest --geneset DATA/sets_c.txt|gs.qtest.res|2
ROWS
finish
