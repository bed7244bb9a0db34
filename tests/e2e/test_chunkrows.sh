# --regression and --tdt test the variants a chunk at a time (16,384 or
# more) and write each chunk's rows before the next: on 40,000 variants
# (three chunks) every row is the row of the same variant tested among
# fewer variants (its chunk and place in it differ), the table is the same
# at 1 and 4 threads, and the adjusted tables, which take every variant's
# statistic, too.  Several phenotypes on the pool keep their rows
# phenotype by phenotype: the same rows as one thread's, in that order.
. "$(dirname "$0")/lib.sh"

run sim --sim trio --nsim 60 --szvar 40000 --seed 7 --makebed --out big
expect_rc sim 0
# the children affected, a continuous trait and a covariate for the fits
awk '{ $6 = ($3 != "0") ? 2 : 1; print }' big.fam > t.fam && mv t.fam big.fam
awk 'BEGIN { srand(3); print "FID IID Y Z C1" }
	{ printf "%s %s %.6f %.6f %.6f\n", $1, $2, rand() * 2 - 1, rand() * 3, rand() }' big.fam > y.txt
# the second half of the variants alone
awk 'NR > 20000 { print $2 }' big.bim > sel.txt

REGR="--sampvar y.txt --pname Y --cname C1 --regression"
for t in 1 4; do
	run ta$t --bed big.bed --tdt --adjust --thread $t --out ta$t
	expect_rc ta$t 0
	# shellcheck disable=SC2086
	run ra$t --bed big.bed $REGR --adjust --thread $t --out ra$t
	expect_rc ra$t 0
done
run ts --bed big.bed --selvariant sel.txt --tdt --thread 4 --out ts
expect_rc ts 0
# shellcheck disable=SC2086
run rs --bed big.bed --selvariant sel.txt $REGR --thread 4 --out rs
expect_rc rs 0

[ "$(wc -l < ta1.tdt.res)" = 40001 ] || fail "tdt: $(wc -l < ta1.tdt.res) lines, 40001 expected"
[ "$(wc -l < ra1.linear.regr.res)" = 40001 ] || fail "regression: $(wc -l < ra1.linear.regr.res) lines, 40001 expected"
for f in tdt.res tdt.adjust.res; do
	cmp -s ta1.$f ta4.$f || fail "$f differs between 1 and 4 threads"
done
for f in linear.regr.res linear.regr.adjust.res; do
	cmp -s ra1.$f ra4.$f || fail "$f differs between 1 and 4 threads"
done
cmp -s <(tail -n 20000 ta1.tdt.res) <(tail -n +2 ts.tdt.res) ||
	fail "tdt rows of the second half differ from the rows tested alone"
cmp -s <(tail -n 20000 ra1.linear.regr.res) <(tail -n +2 rs.linear.regr.res) ||
	fail "regression rows of the second half differ from the rows tested alone"

# two phenotypes: variant by variant on one thread, phenotype by phenotype
# on the pool, the same rows
for t in 1 4; do
	run rp$t --bed big.bed --sampvar y.txt --pname Y,Z --cname C1 --regression --thread $t --out rp$t
	expect_rc rp$t 0
done
[ "$(wc -l < rp1.linear.regr.res)" = 80001 ] || fail "two phenotypes: $(wc -l < rp1.linear.regr.res) lines"
cmp -s <(sort rp1.linear.regr.res) <(sort rp4.linear.regr.res) || fail "two phenotypes: the rows differ"
cmp -s <(awk 'NR > 1 && $5 == "Z"' rp4.linear.regr.res | head -1) <(awk 'NR > 1 && $5 == "Z"' rp1.linear.regr.res | head -1) ||
	fail "two phenotypes: the first Z row differs"
[ "$(awk 'NR > 1 { print $5 }' rp4.linear.regr.res | uniq | tr '\n' ' ')" = "Y Z " ] ||
	fail "two phenotypes on the pool: not phenotype by phenotype"

# two phenotypes of the TDT: rows variant by variant at any thread count,
# each phenotype's statistic from its own records of the chunk
awk 'BEGIN { srand(5); print "FID IID A B" }
	{ a = ($3 != "0") ? 2 : 1; b = ($3 != "0" || rand() < 0.5) ? 2 : 1; printf "%s %s %d %d\n", $1, $2, a, b }' big.fam > ab.txt
for t in 1 4; do
	run tp$t --bed big.bed --sampvar ab.txt --pname A,B --tdt --thread $t --out tp$t
	expect_rc tp$t 0
done
run tq --bed big.bed --selvariant sel.txt --sampvar ab.txt --pname A,B --tdt --thread 4 --out tq
expect_rc tq 0
[ "$(wc -l < tp1.tdt.res)" = 80001 ] || fail "tdt, two phenotypes: $(wc -l < tp1.tdt.res) lines"
cmp -s tp1.tdt.res tp4.tdt.res || fail "tdt, two phenotypes: 1 and 4 threads differ"
cmp -s <(tail -n 40000 tp1.tdt.res) <(tail -n +2 tq.tdt.res) ||
	fail "tdt, two phenotypes: rows of the second half differ from the rows tested alone"

finish
