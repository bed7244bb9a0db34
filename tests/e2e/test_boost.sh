#!/bin/bash
# BOOST screen, log-linear fit and quick epistasis test against committed
# peer outputs (tests/data/boost/make_boost.sh): PLINK 1.9
# --fast-epistasis boost / no-ueki with every pair listed, and R's G
# statistic of each variant's 3 x 2 table; on complete data and on a copy
# with 5% of genotypes and phenotypes missing.
source "$(dirname "$0")/lib.sh"
B=$DATA/boost

# cmp_pairs <ours> <our key cols> <our value col> <ref> <square 0/1> <rel tol> <abs tol>
# every reference pair must be ours and agree; prints the number compared
cmp_pairs() {
	awk -F'\t' -v kc="$2" -v vc="$3" -v sq="$5" -v rt="$6" -v at="$7" '
		BEGIN { split(kc, K, ",") }
		NR == FNR { if (FNR > 1) { v = $vc; if (v == "NA") next; if (sq) v = v * v; o[$K[1] "/" $K[2]] = v }; next }
		{ k = $1 "/" $2; if (!(k in o)) { miss++; next }; d = o[k] - $3; if (d < 0) d = -d
		  t = $3 < 0 ? -$3 : $3; if (d > at + rt * t) { bad++; if (bad < 4) print "  " k ": " o[k] " vs " $3 > "/dev/stderr" }; n++ }
		END { print n + 0, miss + 0, bad + 0 }' "$1" "$4"
}

for d in sim miss; do
	run $d --bed "$B/$d" --boost --quickepi --thrboost 0 --out $d --thread 3
	expect_rc $d 0
	for f in boost.marginal.res boost.interaction.res qepi.res qepi.summary.res; do expect_file $d.$f; done
	# INTERACTION = PLINK's boost STAT (printed to 6 digits)
	r=$(cmp_pairs $d.boost.interaction.res 3,6 10 "$B/$d.boost.ref" 0 1e-5 5e-5)
	[ "$r" = "19900 0 0" ] || fail "$d: INTERACTION vs plink boost: compared/missing/bad $r"
	# ZSTAT^2 and STAT_QEPI^2 = PLINK's no-ueki STAT (printed to 4 digits)
	r=$(cmp_pairs $d.boost.interaction.res 3,6 11 "$B/$d.noueki.ref" 1 1e-3 1e-4)
	set -- $r; [ "$3" = 0 ] && [ "$1" -gt 19000 ] || fail "$d: ZSTAT^2 vs plink no-ueki: $r"
	r=$(cmp_pairs $d.qepi.res 2,5 7 "$B/$d.noueki.ref" 1 1e-3 1e-4)
	set -- $r; [ "$3" = 0 ] && [ "$1" -gt 19000 ] || fail "$d: STAT_QEPI^2 vs plink no-ueki: $r"
	# Summary: NTOTAL, BESTCHISQ^2 and BESTSNP of every variant
	bad=$(awk -F'\t' 'NR == FNR { if (FNR > 1) o[$2] = $6 "\t" $8 * $8 "\t" $10; next }
		{ split(o[$1], x, "\t"); d = x[2] - $3; if (d < 0) d = -d
		  if (x[1] != $2 || x[3] != $4 || d > 1e-3 * ($3 > 1 ? $3 : 1)) b++ } END { print b + 0 }' \
		$d.qepi.summary.res "$B/$d.summary.ref")
	[ "$bad" = 0 ] || fail "$d: $bad summary rows differ from plink's .epi.cc.summary"
	# ASSOC = R's null minus model deviance of glm(y ~ factor(g), binomial)
	bad=$(awk -F'\t' 'NR == FNR { r[$1] = $2; next } FNR > 1 { d = $5 - r[$2]; if (d < 0) d = -d; if (d > 1e-4 + 1e-5 * r[$2]) b++ }
		END { print b + 0 }' "$B/$d.assoc.ref" $d.boost.marginal.res)
	[ "$bad" = 0 ] || fail "$d: $bad ASSOC values differ from R"
done

# The same files for every thread count
run t1 --bed "$B/miss" --boost --quickepi --thrboost 8 --out t1 --thread 1
expect_rc t1 0
for f in boost.marginal.res qepi.res qepi.summary.res; do
	cmp -s t1.$f miss.$f || fail "$f differs between 1 and 3 threads"
done
run t4 --bed "$B/miss" --boost --quickepi --thrboost 8 --out t4 --thread 4
for f in boost.marginal.res boost.interaction.res qepi.res qepi.summary.res; do
	cmp -s t1.$f t4.$f || fail "$f differs between 1 and 4 threads"
done
# Rows only above the threshold (strict); RANK = place in the kept list
# (screening order), so the ranks rise with gaps
awk -F'\t' 'NR > 1 && (!($10 > 8) || (NR > 2 && $1 <= last)) { b++ } NR > 1 { last = $1 } END { exit (b > 0) }' \
	t1.boost.interaction.res || fail "t1: a row at or below 8 or out of screening order"
[ "$(wc -l < t1.boost.interaction.res)" -gt 50 ] || fail "t1: too few pairs above 8"
expect_has t1.log "Quick epistasis result is exported to [t1.qepi.res]"

# --boost alone, default threshold 30: no quick-test files, and no pair of
# this data (no interaction simulated) passes, so no interaction file
run b --bed "$B/sim" --boost --out b
expect_rc b 0
expect_file b.boost.marginal.res
expect_nofile b.qepi.res
expect_nofile b.boost.interaction.res
expect_has b.log "BOOST analysis performed"
expect_has b.log "Combination [200/200]..."
# --quickepi alone names the quick test
run q --bed "$B/sim" --quickepi --out q
expect_rc q 0
expect_file q.qepi.summary.res
expect_has q.log "Quick epistasis analysis performed"
# names of any length: null_0-null_2 renamed to 300 characters, the rows
# the same but for the names
long_names "$B/sim"
run long --bed long --quickepi --out long
expect_rc long 0
sed "s/$LONG_NAME//g" long.qepi.res | cmp -s - q.qepi.res || fail "long names changed qepi.res"
[ "$(grep -c "$LONG_NAME" long.qepi.res)" -gt 100 ] || fail "long names: rows"
# Edge fixture: v1 common, v2 monomorphic, v3 one heterozygous case.
# v2 starts no pair and its tests have no z (NTOTAL 0, PROP NA); the pair
# (v1, v3) lacks an allele pair among controls, so it keeps its row with
# ZSTAT NA; a second, continuous phenotype column is never read
printf '1 v1 0 1\n1 v2 0 2\n1 v3 0 3\n' > e.map
awk 'BEGIN { for (i = 0; i < 40; i++) { g = (i * 7) % 3; a = g == 0 ? "A A" : g == 1 ? "A G" : "G G"
	printf "F%d I%d 0 0 1 %d %s C C %s\n", i, i, i < 20 ? 2 : 1, a, i == 3 ? "A G" : "A A" } }' > e.ped
awk '{ print $1, $2, $6, $1 == "F5" ? 0.37 : 1.5 + NR / 7 }' e.ped | sed '1i FID IID DIS QT' > e.txt
run e --ped e.ped --map e.map --sampvar e.txt --pname DIS,QT --boost --quickepi --thrboost 0 --out e
expect_rc e 0
awk -F'\t' 'NR > 1 && $3 == "v2" { b++ } END { exit (b > 0) }' e.boost.interaction.res || fail "v2 started a pair"
awk -F'\t' '$3 == "v1" && $6 == "v3" && $11 == "NA" { f = 1 } END { exit !f }' e.boost.interaction.res \
	|| fail "(v1, v3) lacks its row with ZSTAT NA"
awk -F'\t' '$2 == "v2" { f = ($5 == 0 && $6 == 0 && $7 == "NA" && $8 == "NA") } END { exit !f }' e.qepi.summary.res \
	|| fail "v2 summary row"
# A continuous first phenotype is refused by name, not as one without cases
awk '{ print $1, $2, 1.5 + NR / 7 }' "$B/sim.fam" | sed '1i FID IID QT' >qt.txt
for opt in boost quickepi; do
	run qt_$opt --bed "$B/sim" --sampvar qt.txt --pname QT --$opt --out qt_$opt
	expect_rc qt_$opt 1
	expect_has qt_$opt.err "--$opt needs a dichotomous phenotype, but the first phenotype [QT] is continuous"
	expect_lacks qt_$opt.err "have no case or no control"
done
finish
