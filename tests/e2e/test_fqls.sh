# Family QLS and MQLS tests on the family fixture of tests/data/fqls
# against the numpy computation of make_ref.py (ref_exact.tsv, ref_fast.tsv:
# the statistics within half a unit of the sixth significant digit, the
# precision of the table), the file names and columns of each option set,
# the refusals, --remna and the thread-count independence.
. "$(dirname "$0")/lib.sh"
T=$DATA/fqls
BASE=(--bed "$T/fam" --sampvar "$T/traits.txt" --pname AFF --prevalence 0.1 --heri 0.5 --kinship)

# same_as <ours> <reference> <first statistic column of ours> <columns...>:
# NMISSING/NIMP (column 5) and each statistic against the reference
same_as() {
	local ours=$1 ref=$2 first=$3; shift 3
	awk -F'\t' -v f="$first" -v cols="$*" 'NR==FNR { if (FNR>1) for (c=2; c<=NF; c++) r[$1,c]=$c; next }
		FNR>1 { n++; if ($5 != r[$2,2]) { print $2, "count", $5, r[$2,2]; bad++ }
			k=split(cols, C, " ")
			for (j=1; j<=k; j++) { o=$(f+2*(j-1)); w=r[$2,C[j]]
				if (o=="NA" || w=="NA") { if (o!=w) { print $2, o, w; bad++ } continue }
				d=o-w; if (d<0) d=-d; a=w<0?-w:w; if (d > 5e-6*a + 1e-9) { print $2, o, w; bad++ } } }
		END { exit (bad || n != 40) }' "$ref" "$ours" || fail "$ours differs from $ref"
}

# exact mode: MQLS, FQLS, FQLS given the probands
run ex "${BASE[@]}" --fqls --mqls --out ex
expect_rc ex 0
head -1 ex.fqls.mqls.res | grep -qx $'CHR\tVARIANT\tPOS\tALT\tNMISSING\tMqlsStat\tMqlsPval\tFqlsStat\tFqlsPval\tFqlsStatProband\tFqlsPvalProband' \
	|| fail "exact header"
expect_lacks ex.err "fast mode"
same_as ex.fqls.mqls.res "$T/ref_exact.tsv" 6 3 4 5
# p-value of the first row: 2 Phi(-|STAT|)
awk -F'\t' 'NR==2 { s=$6<0?-$6:$6; if ($7 < 0.3099 || $7 > 0.3100) exit 1 }' ex.fqls.mqls.res || fail "MQLS p-value"
# the monomorphic variant (weighted allele count 0) is NA for every test
grep -qP '^1\tv39\t40000\t\S+\t0\tNA\tNA\tNA\tNA\tNA\tNA$' ex.fqls.mqls.res || fail "monomorphic row"

# fast mode
run fa "${BASE[@]}" --fastfqls --fastmqls --out fa
expect_rc fa 0
expect_has fa.err "MQLS/FQLS runs with fast mode, variants will be imputed"
head -1 fa.fast.fqls.mqls.res | grep -qP '^CHR\tVARIANT\tPOS\tALT\tNIMP\tMqlsStat\tMqlsPval\tFqlsStat' || fail "fast header"
same_as fa.fast.fqls.mqls.res "$T/ref_fast.tsv" 6 3 4 5

# option set -> file and columns (FQLS alone runs in fast mode)
while read -r opts file header; do
	run set "${BASE[@]}" $opts --out set
	expect_rc set 0
	expect_file "set.$file"
	[ "$(head -1 "set.$file" | cut -f5-)" = "$(printf '%b' "$header")" ] || fail "$opts: header of $file"
	rm -f set.*
done <<'TAB'
--fqls fqls.res NIMP\tFqlsStat\tFqlsPval\tFqlsStatProband\tFqlsPvalProband
--mqls mqls.res NIMP\tMqlsStat\tMqlsPval
--fastmqls fast.mqls.res NIMP\tMqlsStat\tMqlsPval
--fastfqls fast.fqls.res NIMP\tFqlsStat\tFqlsPval\tFqlsStatProband\tFqlsPvalProband
TAB
# --fqls alone gives the fast-mode numbers
run f1 "${BASE[@]}" --fqls --out f1
awk -F'\t' 'NR==FNR { if (FNR>1) s[$2]=$8; next } FNR>1 && s[$2] != $6 { bad++ } END { exit bad }' \
	fa.fast.fqls.mqls.res f1.fqls.res || fail "--fqls alone differs from the fast FQLS column"

# without a proband column: no proband columns
cut -d' ' -f1-3 "$T/traits.txt" >np.txt
run np --bed "$T/fam" --sampvar np.txt --pname AFF --prevalence 0.1 --heri 0.5 --kinship --fqls --mqls --out np
expect_rc np 0
head -1 np.fqls.mqls.res | grep -q Proband && fail "proband columns without proband data"
awk -F'\t' 'NR==FNR { s[$2]=$6" "$8; next } FNR>1 && s[$2] != $6" "$8 { bad++ } END { exit bad }' \
	ex.fqls.mqls.res np.fqls.mqls.res || fail "statistics depend on the proband column"

# refusals
while IFS='|' read -r name opts text; do
	run "$name" --bed "$T/fam" --sampvar "$T/traits.txt" --pname AFF --kinship $opts --out "$name"
	[ "$(cat "$name.rc")" != 0 ] || fail "$name: accepted"
	expect_has "$name.err" "$text"
	ls "$name".*qls.res >/dev/null 2>&1 && fail "$name: result file written"
done <<'TAB'
excl|--mqls --fastmqls --prevalence 0.1|[--mqls] option and [--fastmqls] option are mutually exclusive!
excl2|--fqls --fastmqls --prevalence 0.1 --heri 0.5|[--fqls] option and [--fastmqls] option are mutually exclusive!
heri|--fqls --prevalence 0.1 --heri 0.5,0.3|Given number of --heri[2] is not match with phenotypes[1]
prev3|--mqls --prevalence 0.1,0.2,0.3|Number of given prevalence[3] should be matched with the number of phenotypes[1]
noprev|--mqls|[--mqls] option is not allowed when [without prevalence]
TAB

# a continuous trait: adjusted by the null polygenic model, every variant
# but the monomorphic one gets a number
awk 'NR==1 { print "FID IID Q"; next } { printf "%s %s %.4f\n", $1, $2, ($3 == 2) + 0.01 * NR }' "$T/traits.txt" >q.txt
run qc --bed "$T/fam" --sampvar q.txt --pname Q --fqls --heri 0.5 --kinship --out qc
expect_rc qc 0
[ "$(awk -F'\t' 'NR>1 && $6 != "NA"' qc.fqls.res | wc -l)" = 39 ] || fail "continuous trait: statistics"

# --remna drops the all-NA row only
run rn "${BASE[@]}" --fqls --mqls --remna --out rn
[ "$(wc -l <rn.fqls.mqls.res)" = 40 ] || fail "--remna row count"
grep -q 'v39' rn.fqls.mqls.res && fail "--remna kept the all-NA row"

# --thread 1 and 4: the same rows but the TIME column
for n in 1 4; do run t$n "${BASE[@]}" --fqls --mqls --time --thread $n --out t$n; done
expect_rc t4 0
head -1 t1.fqls.mqls.res | grep -qP '^CHR\tVARIANT\tPOS\tALT\tTIME\tNMISSING' || fail "TIME column"
cmp -s <(cut -f1-4,6- t1.fqls.mqls.res) <(cut -f1-4,6- t4.fqls.mqls.res) || fail "thread count changes the rows"
cmp -s <(cut -f1-4,6- t1.fqls.mqls.res) ex.fqls.mqls.res || fail "--time changes the rows"
finish
