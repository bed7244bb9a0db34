# Study-design sample selection (--sxa) against the numpy implementation of
# its definitions (tests/data/sxa/make_ref.py, references in expect/): every
# file of each case, the best removal sets of a brute-force search
# (brute.py), the refusals, and the same files for any thread count.
. "$(dirname "$0")/lib.sh"
X=$DATA/sxa
FILES="sampvar.res top.sampvar.res top.sampvar.lst top.sampvar2.lst sampsel.res exp.var.res var.res"

# same_num <ours> <reference>: the same words, numbers within 1e-5 relative
# (1e-9 absolute near 0); the program writes 6 significant digits
same_num() {
	[ -f "$1" ] || { fail "missing $1"; return; }
	paste -d '\n' <(tr '\t,' '\n\n' <"$1") <(tr '\t,' '\n\n' <"$2") | awk -v f="$1" '
		NR % 2 { a = $0; next }
		{ b = $0
		  if (a == b) next
		  if (a ~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/ && b ~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/) {
			d = a - b; if (d < 0) d = -d; m = b < 0 ? -b : b
			if (d <= 1e-9 || d <= 1e-5 * m) next }
		  print f ": [" a "] vs [" b "]"; bad++; exit }
		END { exit bad + 0 }' || fail "$1 differs from $2"
	[ "$(wc -w <"$1")" = "$(wc -w <"$2")" ] || fail "$1: $(wc -w <"$1") words, $2 $(wc -w <"$2")"
}

# Every case, under --verbose (exp.var.res is written then)
while IFS=$'\t' read -r tag set opt n seed; do
	# shellcheck disable=SC2086
	run "$tag" --bed "$X/$set" ${opt/--cor /--cor $X/} --sxa --nsamp "$n" --seed "$seed" --verbose --out "$tag"
	expect_rc "$tag" 0
	for f in $FILES; do
		if [ -f "$X/expect/$tag.$f" ]; then same_num "$tag.$f" "$X/expect/$tag.$f"
		else expect_nofile "$tag.$f"; fi
	done
done <"$X/cases.tsv"

# Unrelated samples (K = I): every set variance is 0; the search grows the
# first start to the 3 removed samples
expect_has iden_7.sampsel.res "VAR_REMSAMP	0"
expect_has iden_7.sampsel.res "LAMBDAX_REMSAMP	1"
expect_has iden_7.sampsel.res "ALL_EFFSAMP	10"
expect_has iden_7.sampsel.res "SEL_EFFSAMP	7"
expect_has iden_7.sampsel.res "NSEL_EFFSAMP	3"
plain iden_7.err >iden.txt
expect_has iden.txt "Exact size[3] with variance [0] found"
expect_lacks iden.txt "Monte-carlo start"
[ "$(cat iden_7.top.sampvar2.lst)" = "$(printf 'I0\tU0\nI1\tU1\nI2\tU2')" ] || fail "first three removed"
[ "$(wc -l <iden_7.top.sampvar.lst)" = 3 ] || fail "top.sampvar.lst: N - nsamp lines"
[ "$(wc -l <iden_7.top.sampvar.res)" = 11 ] || fail "top.sampvar.res: N lines and a header"
# Sib pairs: the exact search removes one whole pair
plain sibs_10.err >sibs.txt
expect_has sibs.txt "Exact size[2] with variance [0] found"
expect_has sibs_10.sampsel.res "VAR_REMSAMP	0"
[ "$(cat sibs_10.top.sampvar2.lst)" = "$(printf 'S0\tA0\nS0\tB0')" ] || fail "sib pair removed"
# The step-wise search reaches the best removal set of every case, the
# smallest set variance over all sets of its size (brute.py, brute.tsv), and
# the one best set where there is only one; no case needs the Monte Carlo
# completion
while IFS=$'\t' read -r tag t sets min nbest best; do
	[ "$tag" = CASE ] && continue
	got=$(awk -F'\t' '$1 == "VAR_REMSAMP" { print $2 }' "$tag.sampsel.res")
	awk -v a="$got" -v b="$min" 'BEGIN { d = a - b; d = d < 0 ? -d : d; exit !(d <= 1e-9 || d <= 1e-5 * b) }' ||
		fail "$tag: removal set variance $got, the best is $min"
	[ "$(wc -l <"$tag.top.sampvar2.lst")" = "$t" ] || fail "$tag: removal set of $t samples"
	if [ "$nbest" = 1 ]; then
		[ "$(cut -f2 "$tag.top.sampvar2.lst" | sort | paste -sd,)" = "$(tr ',' '\n' <<<"$best" | sort | paste -sd,)" ] ||
			fail "$tag: not the best set $best"
	fi
	plain "$tag.err" | grep -q "Monte-carlo start" && fail "$tag: Monte Carlo completion"
done <"$X/brute.tsv"

# Without --verbose there is no exp.var.res
run quiet --bed "$X/sibs" --cor "$X/sibs.cor" --sxa --nsamp 10 --seed 12 --out quiet
expect_rc quiet 0
expect_nofile quiet.exp.var.res
cmp -s quiet.sampsel.res sibs_10.sampsel.res || fail "--verbose changed sampsel.res"

# --gz compresses the tables and vectors, not the lists and sampsel.res
run gz --bed "$X/sibs" --cor "$X/sibs.cor" --sxa --nsamp 10 --seed 12 --gz --out gz
expect_rc gz 0
for f in sampvar.res top.sampvar.res var.res; do
	cmp -s <(gzip -dc "gz.$f" 2>/dev/null) "sibs_10.$f" || fail "--gz $f is not the gzip form"
done
for f in top.sampvar.lst top.sampvar2.lst sampsel.res; do cmp -s "gz.$f" "sibs_10.$f" || fail "--gz changed $f"; done

# The same files for one and four threads
for t in 1 4; do
	run t$t --bed "$X/ped" --kinship --sxa --nsamp 15 --seed 3 --thread $t --out t$t
	expect_rc t$t 0
done
for f in sampvar.res top.sampvar.res top.sampvar.lst top.sampvar2.lst sampsel.res; do
	cmp -s t1.$f t4.$f || fail "--thread 1 and --thread 4 differ in $f"
done

# Refusals: [name] [expected message] [arguments...]; nothing is written
refuse() {
	local name=$1 msg=$2; shift 2
	run "$name" "$@" --out "$name"
	expect_rc "$name" 1
	expect_has "$name.err" "$msg"
	for f in $FILES; do expect_nofile "$name.$f"; done
}
# A sib pair with relatedness 1 (a singular family block), and a matrix of
# rank 1 whose one-sample family blocks are regular
awk 'NR <= 2 { $1 = 1; $2 = 1 } { print }' "$X/sibs.cor" >dup.cor
awk '{ for (i = 1; i <= NF; i++) $i = 1 } { print }' "$X/dense.cor" >flat.cor
refuse r1 "--sxa requires --nsamp" --bed "$X/sibs" --cor "$X/sibs.cor" --sxa
refuse r2 "Option [--nsamp] requires range" --bed "$X/sibs" --cor "$X/sibs.cor" --sxa --nsamp 0
refuse r3 "--nsamp [12] must lie between 1 and [11]" --bed "$X/sibs" --cor "$X/sibs.cor" --sxa --nsamp 12
refuse r4 "Failed to get an inverse of sample relatedness for FID [S0]" --bed "$X/sibs" --cor dup.cor --sxa --nsamp 10
refuse r5 "without entries between families" --bed "$X/dense" --kinship --cor "$X/dense.cor" --sxa --nsamp 9
refuse r6 "not positive definite" --bed "$X/dense" --cor flat.cor --sxa --nsamp 9
finish
