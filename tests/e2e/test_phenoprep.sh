# Phenotype preparation after the resize: masking, simulated phenotypes,
# standardisation, rank-based inverse normal transformation, variants as
# covariates and the sample lists.  The fixture's Z1 has no genotype and
# leaves with the resize, so 12 samples remain.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink
printf 'FID IID Q B\nF1 P1 10 2\nF1 M1 30 1\nF1 C1 20 2\nF1 C2 20 2\nF2 M2 -9 1\nF2 K1 1 2\nF3 U1 2 1\nF3 U2 3 -9\nF4 A1 4 1\nF4 A2 5 2\nF5 Z1 6 1\nF6 B1 7 1\nF6 B2 8 2\n' >q.txt
col() { awk -F'\t' -v c="$2" -v id="$3" '$2==id {print $c}' "$1"; }

# --invnorm: ranks in data order for ties (C1, C2 both 20), -9 kept
run inv --bed "$FX/fx.bed" --sampvar q.txt --pname Q --invnorm --makepheno --out inv
expect_rc inv 0
for x in "P1 0.472789" "M1 1.69062" "C1 0.747859" "C2 1.0968" "M2 -9" "K1 -1.69062" "B1 0"; do
	set -- $x
	[ "$(col inv.pheno.mat 3 "$1")" = "$2" ] || fail "--invnorm $1: $(col inv.pheno.mat 3 "$1"), expected $2"
done
run invb --bed "$FX/fx.bed" --invnorm --out invb
expect_rc invb 1
expect_has invb.err "[1]th phenotype is dichotomous, --invnorm cannot be applied!"

# --phenostdize: divided by the standard deviation, not centred
others() { awk 'NR>'"$1"' {print $1, $2, -9}' "$FX/fx.fam"; }
{ printf 'FID IID Q\nF1 P1 1\nF1 M1 2\nF1 C1 3\n'; others 3; } >s.txt
run std --bed "$FX/fx.bed" --sampvar s.txt --pname Q --phenostdize --makepheno --out std
expect_has std.err "Phenotype [Q] standardized by s.d.[1] from [3] samples"
[ "$(col std.pheno.mat 3 C1)" = 3 ] || fail "--phenostdize C1: $(col std.pheno.mat 3 C1)"
# a single value has no standard deviation: left as it is
{ printf 'FID IID Q\nF1 P1 4\n'; others 1; } >s1.txt
run std1 --bed "$FX/fx.bed" --sampvar s1.txt --pname Q --phenostdize --makepheno --out std1
expect_rc std1 0
expect_has std1.err "not standardized"
[ "$(col std1.pheno.mat 3 P1)" = 4 ] || fail "--phenostdize on one value: $(col std1.pheno.mat 3 P1)"
run est --bed "$FX/fx.bed" --phenostdize --est x.est --out est
expect_rc est 1
expect_has est.err "--est"

# --napheno: the draw count
run na --bed "$FX/fx.bed" --napheno 0.25 --seed 3 --out na
expect_has na.err "[3] phenotypes are masked to NA by --napheno"
run na0 --bed "$FX/fx.bed" --napheno 0 --out na0
expect_has na0.err "[0] phenotypes are masked to NA by --napheno"

# --randbinpheno: every sample gets 1 or 2, recoded to a case or a control
run rb --bed "$FX/fx.bed" --randbinpheno --seed 5 --makepheno --out rb
expect_has rb.err "Generate random binary phenotype..."
awk -F'\t' 'NR>1 && $3!=0 && $3!=1 {exit 1}' rb.pheno.mat || fail "--randbinpheno values"
[ "$(grep -o 'controls, and \[[0-9]*\] missings' rb.err)" = "controls, and [0] missings" ] || fail "--randbinpheno missing"

# --randpheno: k continuous phenotypes, the same for the same seed
run rp --bed "$FX/fx.bed" --randpheno 2 --seed 7 --makepheno --out rp
expect_has rp.err "Generate [2] random continuous phenotype..."
[ "$(awk -F'\t' 'NR==2 {print NF}' rp.pheno.mat)" = 4 ] || fail "--randpheno columns"
run rp2 --bed "$FX/fx.bed" --randpheno 2 --seed 7 --makepheno --out rp2
cmp -s rp.pheno.mat rp2.pheno.mat || fail "--randpheno is not reproducible"

# --variant2cov: genotype codes, missing as -9; an unknown name stops
run v2c --bed "$FX/fx.bed" --variant2cov rs1,rs5 --makecov --out v2c
expect_has v2c.covar.mat $'FID\tIID\tVARIANT_rs1\tVARIANT_rs5'
[ "$(awk -F'\t' 'NR>1' v2c.covar.mat | wc -l)" = 12 ] || fail "--variant2cov rows"
awk -F'\t' 'NR>1 && !($3 ~ /^(0|1|2|-9)$/) {exit 1}' v2c.covar.mat || fail "--variant2cov values"
printf 'rs5\n' >v.lst
run v2f --bed "$FX/fx.bed" --variant2cov v.lst --makecov --out v2f
expect_has v2f.covar.mat $'FID\tIID\tVARIANT_rs5'
run v2x --bed "$FX/fx.bed" --variant2cov nosuch --out v2x
expect_rc v2x 1
expect_has v2x.err "Variant [nosuch] in --variant2cov is not exists in the dataset"

# Lists: missing phenotype and missing sex, the status list under --verbose
run ls --bed "$FX/fx.bed" --sampvar q.txt --pname B --verbose --out ls
expect_has ls.err "Binary phenotype [B] have [6] cases, [5] controls, and [1] missings"
printf 'FID\tIID\nF3\tU2\n' >ls.want
cmp -s ls.want ls.miss.pheno.lst || fail "miss.pheno.lst: $(cat ls.miss.pheno.lst)"
printf 'FID\tIID\nF3\tU1\n' >lsx.want
cmp -s lsx.want ls.miss.sex.lst || fail "miss.sex.lst: $(cat ls.miss.sex.lst)"
expect_has ls.stat.sample.lst $'IDX\tFILEIDX\tFID\tIID\tPHENO'

# --markercheck runs after the resize and only reports: the reference
# cache of the marker-check fixture knows none of these identifiers
run mk --bed "$FX/fx.bed" --markercheck --data "$DATA/markercheck/ref" --out mk
expect_rc mk 0
[ "$(grep -c RSID_NOT_EXIST mk.rs.invalid.lst)" = 17 ] || fail "markercheck records: $(cat mk.rs.invalid.lst)"
# Sample weights through the resize: each kept sample keeps its own weight,
# read by FID and IID from a weight file or from a column, whatever order
# and removal the resize makes.  A reordered dataset matches R's
# lm(weights = 1/v) (tests/data/regr/make_refs.sh); samples removed by the
# resize give the fits of the same samples left out while reading
R=$DATA/regr
awk 'NR == FNR { w[$1 " " $2] = $3; next }
	{ print $0, (FNR == 1 ? "W" : w[$1 " " $2]), (FNR == 1 ? "DROP" : (FNR == 2 || FNR == 5 || FNR == 9)) }' \
	"$R/fx500.wt" "$R/fx500.txt" >wsv.txt
awk 'NR > 1 { print $1, $2 }' "$R/fx500.txt" | sort -r >rev.order
WBASE="--bed $R/fx500.bed --sampvar wsv.txt --pname Y --cname C1,C2 --regression"
# name | weights and the resize
while IFS='|' read -r name args; do
	[ -z "$name" ] && continue
	run $name $WBASE $args --out $name
	expect_rc $name 0
	awk -F'\t' 'function a(x) { return x < 0 ? -x : x }
		NR==FNR { if (FNR>1) { b[$1]=$2; s[$1]=$3; p[$1]=$4; c[$1]=$5 } next }
		FNR>1 { n++; if (a(a($7)-a(b[$2])) > 1e-5*a(b[$2]) || a(a($8)-a(s[$2])) > 1e-5*a(s[$2]) ||
			a($9-p[$2]) > 1e-5*p[$2] || a($10-c[$2]) > 1e-5*a(c[$2])) { if (!bad++) print "first at", $2 } }
		END { exit (bad || n != 40) }' "$R/ref_fx500_weighted.tsv" $name.linear.regr.res ||
		fail "$name: the weighted fits differ from R lm"
done <<EOF
wfile|--sampleweight $R/fx500.wt
wsort|--sampleweight $R/fx500.wt --sortiid desc
wsortcol|--sampleweight W --sortiid desc
worder|--sampleweight $R/fx500.wt --sampleorder rev.order
EOF
for w in "$R/fx500.wt" W; do
	run wdrop $WBASE --sampleweight $w --filsample "DROP==1" --out wdrop
	expect_rc wdrop 0
	expect_has wdrop.err "[3] sample weights of the removed samples were dropped, each kept sample keeps its own weight"
	run wrem $WBASE --sampleweight $w --remsamp I0,I3,I7 --out wrem
	cmp -s wdrop.linear.regr.res wrem.linear.regr.res || fail "--sampleweight $w: the resize's removal gives other fits"
done
finish
