# Simple QLS test under --indep on the fixtures of tests/data/tdt against
# the numpy computation of make_qls.py (qls_ref.tsv: six significant
# digits, the precision of the table), the null calibration of a 0/1
# trait, the --genemiss gate, the table's columns and forms, the row
# filters and the dataset without phenotype; with K loaded by --cor
# (fx.kin), the default and --avail forms.  The relatedness-matrix forms
# are also checked, without the loader, in tests/unit/test_qls.cpp.
. "$(dirname "$0")/lib.sh"
T=$DATA/tdt

# same_as <ours> <reference STAT column> : STAT and P (next column) within
# half a unit of the sixth significant digit, NA only against NA
same_as() {
	awk -F'\t' -v c="$2" 'NR==FNR { if (FNR>1) { s[$1]=$c; p[$1]=$(c+1) } next }
		FNR>1 { n++
			for (k=0; k<2; k++) { o=(k?$6:$5); w=(k?p[$2]:s[$2])
				if (o=="NA" || w=="NA") { if (o!=w) { print $2, o, w; bad++ } continue }
				d=o-w; if (d<0) d=-d; a=w<0?-w:w; if (d > 5e-6*a + 1e-12) { print $2, o, w; bad++ } } }
		END { exit (bad || n != 300) }' "$T/qls_ref.tsv" "$1" || fail "$1 differs from the reference column $2"
}

run ind --bed "$T/fx" --qls --indep --out ind
expect_rc ind 0
expect_has ind.err "--blup is not assigned, assume it is integrated into phenotype"
expect_has ind.err "216 samples will include to QLS analysis"
expect_has ind.err "Simple QLS result is exported to [ind.simple.qls.res]"
head -1 ind.simple.qls.res | grep -qx $'CHR\tVARIANT\tPOS\tALT\tSTAT\tP_QLS' || fail "QLS header"
same_as ind.simple.qls.res 7
run inda --bed "$T/fx" --qls --indep --avail --out inda
expect_rc inda 0
same_as inda.simple.qls.res 9

# No variant enters the empirical relatedness (--cormaf outside every
# frequency): the run takes the samples as unrelated, and so does a step
# after the one that found it (--freq blue makes the matrix first)
for name in zq zbq; do
	extra=; [ $name = zbq ] && extra="--freq blue"
	run $name --bed "$T/fx" --cormaf "[0.99,1]" $extra --qls --out $name
	expect_rc $name 0
	same_as $name.simple.qls.res 7
done

# K loaded from a square text matrix
run cor --bed "$T/fx" --qls --cor "$T/fx.kin" --out cor
if grep -qF "ERROR CODE : NULL_FEATURE" cor.err; then
	echo "note: --cor input is not available in this build; the loaded-matrix forms are left to the unit test"
else
	expect_rc cor 0
	same_as cor.simple.qls.res 3
	run cora --bed "$T/fx" --qls --cor "$T/fx.kin" --avail --out cora
	expect_rc cora 0
	same_as cora.simple.qls.res 5
fi

# --genemiss 0: only the variants without a missing genotype are tested
run gm --bed "$T/fx" --qls --indep --genemiss 0 --out gm
expect_rc gm 0
want=$(awk -F'\t' 'NR>1 && $2==0' "$T/qls_ref.tsv" | wc -l)
got=$(awk -F'\t' 'NR>1 && $5!="NA"' gm.simple.qls.res | wc -l)
[ "$want" = "$got" ] && [ "$got" -gt 0 ] || fail "--genemiss 0 tested $got variants, want $want"

# A 0/1 trait without association: calibrated (lambda of STAT^2 near 1)
run null --bed "$T/null" --qls --indep --out null
expect_rc null 0
sort -g <(awk -F'\t' 'NR>1 && $5!="NA" { print $5*$5 }' null.simple.qls.res) >null.sq
n=$(wc -l <null.sq)
[ "$n" -ge 1990 ] || fail "null fixture: $n statistics"
awk -v n="$n" 'NR==int((n+1)/2) { m=$1 } NR==int(n/2)+1 { m=(m+$1)/2 }
	END { l=m/0.454936423119572; print "lambda", l; exit !(l >= 0.9 && l <= 1.1) }' null.sq >null.lambda \
	|| fail "null calibration: $(cat null.lambda)"

# --time, --outformat, --remna and --pvalrange
run tm --bed "$T/fx" --qls --indep --time --out tm
expect_rc tm 0
head -1 tm.simple.qls.res | grep -qx $'CHR\tVARIANT\tPOS\tALT\tTIME\tSTAT\tP_QLS' || fail "QLS header with --time"
run csv --bed "$T/fx" --qls --indep --outformat csv --out csv
expect_rc csv 0
head -1 csv.simple.qls.res | grep -q 'STAT.*P_QLS' || fail "CSV header"
grep -q ',' csv.simple.qls.res || fail "CSV form"
run pr --bed "$T/fx" --qls --indep --pvalrange "<0.05" --out pr
expect_rc pr 0
awk -F'\t' 'NR>1 && !($6 < 0.05) { bad++ } END { exit bad }' pr.simple.qls.res || fail "--pvalrange rows"
want=$(awk -F'\t' 'NR>1 && $8!="NA" && $8 < 0.05' "$T/qls_ref.tsv" | wc -l)
[ "$(awk 'NR>1' pr.simple.qls.res | wc -l)" = "$want" ] || fail "--pvalrange row count"
run rn --bed "$T/fx" --qls --indep --genemiss 0 --remna --out rn
expect_rc rn 0
[ "$(awk 'NR>1' rn.simple.qls.res | wc -l)" = "$got" ] || fail "--remna keeps the tested variants only"

# No sample with a phenotype: an error, and no table
cp "$T/fx.bed" "$T/fx.bim" .
awk '{ $6 = -9; print }' "$T/fx.fam" >fx.fam
run none --bed fx --qls --indep --out none
expect_rc none 1
expect_has none.err "No sample in analysis, cannot perform (every sample misses the phenotype)"
expect_nofile none.simple.qls.res

finish
