# The exact mixed model (--gemma) end to end on the fixture of
# tests/data/gemma (make_fixture.py) with GEMMA's relatedness (--cor):
#  - the table and its notices; one and four threads give the same rows;
#  - --time adds a TIME column before Lambda, to NA rows too; --remna drops
#    the rows without a test (a monomorphic variant, one constant over the
#    analysed samples); --avail is noted and ignored;
#  - without --cor the relatedness is estimated and the run completes.
. "$(dirname "$0")/lib.sh"
G=$DATA/gemma
ARGS=(--bed "$G/fx" --sampvar "$G/fx.pheno" --pname Y --cname C1,C2 --cor "$G/fx.cXX.txt.gz" --gemma)

run t1 "${ARGS[@]}" --thread 1 --out t1
expect_rc t1 0
expect_has t1.err "[287] samples used in GEMMA"
expect_has t1.err "Null lambda (ML) ["
expect_has t1.err "2000/2000 variants tested..."
expect_has t1.err "FEMMA performed"
head -1 t1.gemma.res | grep -qx $'CHR\tVARIANT\tPOS\tALT\tLambda\tSTAT_WALD\tP_WALD\tSTAT_LRT\tP_LRT\tSTAT_SCORE\tP_SCORE' \
	|| fail "header"
[ "$(wc -l < t1.gemma.res)" = 2001 ] || fail "row count"
expect_has t1.gemma.res $'1\tv4\t1400\tA\tNA\tNA\tNA\tNA\tNA\tNA\tNA'
expect_has t1.gemma.res $'1\tv9\t1900\tG\tNA\tNA\tNA\tNA\tNA\tNA\tNA'

run t4 "${ARGS[@]}" --thread 4 --out t4
expect_rc t4 0
cmp -s t1.gemma.res t4.gemma.res || fail "1 and 4 threads differ"

run tm "${ARGS[@]}" --thread 4 --time --remna --avail --out tm
expect_rc tm 0
expect_has tm.err "FEMMA does not support --avail, it will be ignored"
head -1 tm.gemma.res | grep -q $'^CHR\tVARIANT\tPOS\tALT\tTIME\tLambda\t' || fail "TIME header"
[ "$(wc -l < tm.gemma.res)" = 1999 ] || fail "--remna row count"
expect_lacks tm.gemma.res $'\tv4\t'
expect_lacks tm.gemma.res $'\tv9\t'
awk -F'\t' 'NR > 1 && (NF != 12 || $5 !~ /sec\.$/) { bad++ } END { exit bad }' tm.gemma.res || fail "TIME cells"
# the same rows as without --time, time apart
diff <(cut -f1-4,6- tm.gemma.res | tail -n +2) <(grep -v $'\tNA\tNA\tNA' t1.gemma.res | tail -n +2) >/dev/null \
	|| fail "--time --remna rows differ"

run emp --bed "$G/fx" --sampvar "$G/fx.pheno" --pname Y --cname C1,C2 --gemma --thread 2 --out emp
expect_rc emp 0
[ "$(wc -l < emp.gemma.res)" = 2001 ] || fail "estimated relatedness row count"
finish
