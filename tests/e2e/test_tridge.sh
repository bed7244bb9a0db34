# Truncated ridge regression (--tridge): the cross-validated (tau, lambda)
# of 200 samples x 50 variants against the numpy recomputation of
# tests/data/tridge/make_tridge.py, the same choice with four threads, the
# verbose path trace, and the refusals.
. "$(dirname "$0")/lib.sh"
T=$DATA/tridge
read -r _ tau _ lam _ <"$T/ref_cv.txt"

run cv --bed "$T/tr.bed" --tridge --out cv
expect_rc cv 0
expect_has cv.err "Cross-validation chose tau [$tau] and lambda [$lam]"
for u in 0 1 2 3 4; do expect_has cv.err "Optimizing fold [$u]"; done
expect_has cv.err "Truncated ridge analysis performed"
# nothing is written but the log
[ "$(ls cv.* | grep -v -e '\.err$' -e '\.out$' -e '\.rc$')" = cv.log ] || fail "files written: $(ls cv.*)"
run cv4 --bed "$T/tr.bed" --tridge --thread 4 --out cv4
expect_has cv4.err "Cross-validation chose tau [$tau] and lambda [$lam]"
# each fold and the full-data path trace 100 lambdas
run vb --bed "$T/tr.bed" --tridge --verbose --out vb
[ "$(grep -c 'Do lambda \[' vb.err)" = 600 ] || fail "verbose: $(grep -c 'Do lambda \[' vb.err) lambda lines"

# Refusals: a continuous or a second phenotype, fewer cases than folds
awk '{ print $1, $2, 0.5 * NR }' "$T/tr.fam" | sed '1i FID IID Q' >q.txt
awk '{ print $1, $2, $6, 2 - NR % 2 }' "$T/tr.fam" | sed '1i FID IID B C' >two.txt
awk '{ $6 = (NR <= 4) ? 2 : 1; print }' "$T/tr.fam" >few.fam
cp "$T/tr.bed" few.bed; cp "$T/tr.bim" few.bim
while IFS='|' read -r name args msg; do
	run "r_$name" $args --tridge --out "r_$name"
	expect_rc "r_$name" 1
	expect_has "r_$name.err" "$msg"
done <<EOT
cont|--bed $T/tr.bed --sampvar q.txt --pname Q|[--tridge] option is not allowed when [continuous phenotype]
multi|--bed $T/tr.bed --sampvar two.txt --pname B,C|[--tridge] option is not allowed when [multiple phenotype]
few|--bed few.bed|# of cross-validation [5] cannot exceed the number of case[4] or control[196]!
EOT
finish
