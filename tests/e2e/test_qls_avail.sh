# Simple QLS test under --avail on tests/data/qlsavail (families and
# unrelated samples, a continuous phenotype, missing calls in set
# patterns: none, one sample, the same samples at consecutive variants, a
# whole family, more than half of the samples) against the numpy
# computation of make_qlsavail.py (qlsavail_ref.tsv, six significant
# digits), with K positive definite (ped.kin), invertible but not positive
# definite (ind.cor), singular (low.cor) and K = I (--indep).  Each
# variant's projection over its samples is taken from K's inverse by a
# closed form where one serves; the log's diagnostic line counts the
# subsets of each kind, so the test sees every kind taken.  The tables are
# the same at --thread 1 and 4.
. "$(dirname "$0")/lib.sh"
Q=$DATA/qlsavail

# same_as <ours> <reference STAT column>: STAT and P (next column) within
# half a unit of the sixth significant digit, NA only against NA; a
# reference P of 0 (below the smallest double) against a P written as its
# logarithm (an exponent of three digits or more)
same_as() {
	awk -F'\t' -v c="$2" 'NR==FNR { if (FNR>1) { s[$1]=$c; p[$1]=$(c+1) } next }
		FNR>1 { n++
			for (k=0; k<2; k++) { o=(k?$6:$5); w=(k?p[$2]:s[$2])
				if (o=="NA" || w=="NA") { if (o!=w) { print $2, o, w; bad++ } continue }
				if (k && w==0) { if (o !~ /e-[0-9][0-9][0-9]/) { print $2, o, w; bad++ } continue }
				d=o-w; if (d<0) d=-d; a=w<0?-w:w; if (d > 5e-6*a + 1e-12) { print $2, o, w; bad++ } } }
		END { exit (bad || n != 48) }' "$Q/qlsavail_ref.tsv" "$1" || fail "$1 differs from the reference column $2"
}

# subsets <stderr file>: "closed inverted reused" from the diagnostic line
subsets() {
	sed -n 's/.*--avail subsets: \[\([0-9]*\)\] by the closed forms, \[\([0-9]*\)\] inverted, \[\([0-9]*\)\] as the previous.*/\1 \2 \3/p' "$1"
}

for form in "ped ped.kin 3" "ind ind.cor 5" "low low.cor 7"; do
	set -- $form
	for t in 1 4; do
		run $1.t$t --bed "$Q/qa" --qls --avail --cor "$Q/$2" --verbose --thread $t --out $1.t$t
		expect_rc $1.t$t 0
	done
	expect_has $1.t1.err "107 samples will include to QLS analysis"
	same_as $1.t1.simple.qls.res $3
	cmp -s $1.t1.simple.qls.res $1.t4.simple.qls.res || fail "$1: the tables at --thread 1 and 4 differ"
	# 39 variants with a missing call (q11 is left with one genotype, no
	# test); the 55%-missing variant is inverted anew, the two that repeat
	# the previous variant's samples reuse its projection
	read -r closed inverted reused < <(subsets $1.t1.err)
	[ "${closed:-}" = 36 ] && [ "${inverted:-}" = 1 ] && [ "${reused:-}" = 2 ] \
		|| fail "$1: subsets closed/inverted/reused '${closed:-} ${inverted:-} ${reused:-}', want 36 1 2"
done
expect_has low.t1.err "K rank [40] of [107]"

# K = I
run indep --bed "$Q/qa" --qls --avail --indep --out indep
expect_rc indep 0
same_as indep.simple.qls.res 9

# Without a missing call a variant gets the statistic of the run without
# --avail (the same projection): q1, q2, q3
run def --bed "$Q/qa" --qls --cor "$Q/ped.kin" --out def
expect_rc def 0
for v in q1 q2 q3; do
	[ "$(grep -P "\t$v\t" def.simple.qls.res)" = "$(grep -P "\t$v\t" ped.t1.simple.qls.res)" ] \
		|| fail "$v: --avail and the default differ without a missing call"
done

finish
