# Multi-phenotype family QLS test (--mfqls) on the family fixture of
# tests/data/fqls (mfam, mtraits.txt, mgenes.txt) against the numpy/scipy
# computation of make_mref.py (mref_*.tsv: every statistic and p-value
# within half a unit of the sixth significant digit, the precision of the
# table): the single-variant, gene and window layouts, the family
# phenotypes with one and two prevalences, --imputepheno, --blup, the
# mixed-model branch, the generalised-inverse degrees of freedom; then the columns, the
# refusals, --remna, --pvalrange and the thread-count independence.
. "$(dirname "$0")/lib.sh"
T=$DATA/fqls
BASE=(--bed "$T/mfam" --sampvar "$T/mtraits.txt" --kinship --mfqls)
TWO=(--pname AFF,AFF2 --prevalence 0.1,0.2 --heri 0.5,0.4 --fqls)

# same_as <ours> <reference> <key column of ours> <first compared column of
# ours> <number of compared columns>: the rows of ours, keyed, against the
# reference's columns 2.. (NA only where the reference has NA; the row sets
# equal)
same_as() {
	awk -F'\t' -v k="$3" -v f="$4" -v m="$5" 'NR==FNR { if (FNR>1) { nr++; for (c=2; c<=NF; c++) r[$1,c]=$c }; next }
		FNR>1 { n++
			for (j=0; j<m; j++) { o=$(f+j); w=r[$k,j+2]
				if (o=="NA" || w=="NA") { if (o!=w) { print $k, j, o, w; bad++ } continue }
				d=o-w; if (d<0) d=-d; a=w<0?-w:w; if (d > 5e-6*a + 1e-9) { print $k, j, o, w; bad++ } } }
		END { if (n != nr) print "rows", n, nr; exit (bad || n != nr) }' "$2" "$1" || fail "$1 differs from $2"
}

# layout and option set -> numbers (ours: key column, first column, count)
while IFS='|' read -r name opts ref key first cnt; do
	run "$name" "${BASE[@]}" $opts --out "$name"
	expect_rc "$name" 0
	same_as "$name.extended.qls.res" "$T/$ref" "$key" "$first" "$cnt"
done <<TAB
two|${TWO[*]}|mref_variant.tsv|2|5|6
gene|${TWO[*]} --set $T/mgenes.txt|mref_gene.tsv|1|2|9
win|${TWO[*]} --mqlsconsec 2|mref_window.tsv|1|2|7
sex|--pname AFF --prevalence 0.1,0.15 --heri 0.5 --fqls|mref_sex.tsv|2|5|6
impcov|--pname AFF,AFF2 --prevalence 0.1,0.2 --cname AGE --imputepheno|mref_impcov.tsv|2|5|2
lmm|--pname Q1,Q2 --cname AGE|mref_lmm.tsv|2|5|2
imp1|--pname AFF --prevalence 0.1 --imputepheno|mref_imp1.tsv|2|5|2
blup|--pname AFF --blup $T/mblup.txt|mref_blup.tsv|2|5|2
TAB
expect_has impcov.err "--imputepheno found, sample size is adjusted from [80] to [93]"
expect_has two.err "[84] samples used in multi FQLS"
expect_has two.err "Result of extended QLS test is exported to [two.extended.qls.res]"
expect_has win.err "Consecutive [2] variants will be tested..."
expect_has gene.err "[7/7] genes tested in ["

# headers and the edge rows of each layout
[ "$(head -1 two.extended.qls.res)" = "$(printf 'CHR\tVARIANT\tPOS\tALT\tSTAT\tP_MFQLS\tSTAT_FQLS1\tP_FQLS1\tSTAT_FQLS2\tP_FQLS2')" ] \
	|| fail "variant header"
[ "$(head -1 gene.extended.qls.res)" = "$(printf 'GENE\tSZSET\tNVAR\tGINV\tSTAT_MFQLS\tP_MFQLS\tSTAT_FQLS1\tP_FQLS1\tSTAT_FQLS2\tP_FQLS2')" ] \
	|| fail "gene header"
[ "$(head -1 lmm.extended.qls.res)" = "$(printf 'CHR\tVARIANT\tPOS\tALT\tSTAT\tP_MFQLS')" ] || fail "header without --fqls"
# a gene kept nothing: NVAR 0 and NA; the collinear pair: GINV 1 on 2 (not
# 4) degrees of freedom; one variant: GINV 0
grep -qP '^G3\t1\t0\t0\tNA\tNA\tNA\tNA\tNA\tNA$' gene.extended.qls.res || fail "gene without kept variant"
grep -qP '^G2\t2\t2\t1\t' gene.extended.qls.res || fail "GINV flag of the collinear pair"
grep -qP '^G4\t1\t1\t0\t' gene.extended.qls.res || fail "GINV flag of one variant"
# a kept variant without spread (all heterozygous): NA alone, no direction
# beside another variant (GINV 1, the other's statistic)
grep -qP '^G6\t1\t1\t0\tNA\tNA' gene.extended.qls.res || fail "variant without spread"
[ "$(grep -P '^G7\t' gene.extended.qls.res | cut -f4-)" = "1	$(grep -P '^G4\t' gene.extended.qls.res | cut -f5-)" ] \
	|| fail "a variant without spread beside another"
grep -qP '^4\tv42\t900\t\S+\tNA\tNA' two.extended.qls.res || fail "variant without spread, variant layout"
# windows: 40 variants on chromosome 1 give 39 pairs, a chromosome with one
# variant (2, 3, 4) none
[ "$(sed 1d win.extended.qls.res | wc -l)" = 39 ] || fail "window count"
grep -q 'v40' win.extended.qls.res && fail "a window on a chromosome of one variant"
grep -qP '^v00,v01\t0\t' win.extended.qls.res || fail "window name"

# one phenotype, prevalence coding, every sample: STAT_MFQLS equals the
# MQLS statistic squared times b(1 - b/2)/s^2 (b, s^2 from the reference)
run fm --bed "$T/mfam" --sampvar "$T/mtraits.txt" --pname AFF --prevalence 0.1 --kinship --fastmqls --out fm
expect_rc fm 0
awk -F'\t' 'FILENAME==ARGV[1] { if (FNR>1) { b[$1]=$4; s[$1]=$5 }; next }
	FILENAME==ARGV[2] { if (FNR>1) m[$2]=$6; next }
	FNR>1 && $5 != "NA" { x=m[$2]*m[$2]*b[$2]*(1-b[$2]/2)/s[$2]; d=x-$5; if (d<0) d=-d; if (d > 2e-5*$5 + 1e-9) { print $2, x, $5; bad++ } }
	END { exit bad }' "$T/mref_imp1.tsv" fm.fast.mqls.res imp1.extended.qls.res || fail "MQLS and extended QLS disagree"

# without a proband column: only the type-I columns
cut -d' ' -f1-7 "$T/mtraits.txt" >np.txt
run np --bed "$T/mfam" --sampvar np.txt --kinship --mfqls "${TWO[@]}" --out np
expect_rc np 0
head -1 np.extended.qls.res | grep -q 'FQLS2' && fail "type-II columns without proband data"
head -1 np.extended.qls.res | grep -q $'STAT_FQLS1\tP_FQLS1$' || fail "type-I columns without proband data"
# dichotomous traits without prevalence go through the mixed model
run dl "${BASE[@]}" --pname AFF,AFF2 --out dl
expect_rc dl 0
expect_has dl.err "Dichotomous phenotype assigned, but no prevalence assigned so LMM will be applied"

# refusals, before any result file
awk 'NR==1 { print "FID IID BLUP_AFF PRED_AFF"; next } $3 != -9 { print $1, $2, 0, 0 }' "$T/mtraits.txt" >x.blup
while IFS='|' read -r name opts text; do
	run "$name" "${BASE[@]}" $opts --out "$name"
	[ "$(cat "$name.rc")" != 0 ] || fail "$name: accepted"
	expect_has "$name.err" "$text"
	expect_nofile "$name.extended.qls.res"
done <<TAB
kinds|--pname AFF,Q1 --prevalence 0.1,0.2|Phenotypes must be all dichotomous/all continuous!
cont|--pname Q1,Q2 --fqls --prevalence 0.1,0.2 --heri 0.5,0.5|[Continuous phenotype] is not allowed with [--fqls] option
blupprev|--pname AFF --prevalence 0.1 --blup x.blup|Both of --blup and --prevalence cannot be assigned concurrently
consec|--pname AFF --prevalence 0.1 --mqlsconsec 2 --set $T/mgenes.txt|[--set] option is not allowed with [--mqlsconsec] option
nprev|--pname AFF,AFF2 --prevalence 0.1|Number of given prevalence[1] should be matched with the number of phenotypes[2]
pairs|--pname AFF,AFF2 --prevalence 0.1,0.1,0.2,0.2 --heri 0.5,0.4 --fqls|Number of given prevalence[4] should be matched with the number of phenotypes[2]
fprev|--pname AFF,AFF2 --prevalence 0.1,0.2,0.3 --heri 0.5,0.4 --fqls|Given number of --prev[3] is not match with phenotypes[2]
heri|--pname AFF,AFF2 --prevalence 0.1,0.2 --heri 0.5 --fqls|Given number of --heri[1] is not match with phenotypes[2]
TAB

# --remna drops the NA rows only; --pvalrange drops the rows outside, keeps
# the NA rows
run rn "${BASE[@]}" "${TWO[@]}" --set "$T/mgenes.txt" --remna --out rn
[ "$(sed 1d rn.extended.qls.res | cut -f1 | tr '\n' ' ')" = "G1 G2 G4 G5 G7 " ] || fail "--remna rows"
run pr "${BASE[@]}" "${TWO[@]}" --pvalrange '[0,0.3]' --out pr
awk -F'\t' 'FNR==1 { next } FILENAME==ARGV[1] { if ($6 == "NA" || $6 <= 0.3) want[$2]=1; next }
	{ got[$2]=1; if (!want[$2]) bad++ } END { for (v in want) if (!got[v]) bad++; exit bad }' \
	two.extended.qls.res pr.extended.qls.res || fail "--pvalrange rows"
grep -qP '\tv41\t.*\tNA\tNA' pr.extended.qls.res || fail "--pvalrange left out an NA row"

# --thread 1 and 4: the same rows but the TIME text, in every layout
for L in "v|" "g|--set $T/mgenes.txt" "w|--mqlsconsec 3"; do
	IFS='|' read -r n opts <<<"$L"
	for t in 1 4; do run $n$t "${BASE[@]}" "${TWO[@]}" $opts --time --pvalrange '[0,0.8]' --thread $t --out $n$t; done
	expect_rc ${n}4 0
	col=$(head -1 ${n}1.extended.qls.res | tr '\t' '\n' | grep -nx TIME | cut -d: -f1)
	[ -n "$col" ] || fail "$n: no TIME column"
	cmp -s <(cut -f"$col" --complement ${n}1.extended.qls.res) <(cut -f"$col" --complement ${n}4.extended.qls.res) \
		|| fail "$n: thread count changes the rows"
done
finish
