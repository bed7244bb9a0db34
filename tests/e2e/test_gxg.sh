# Gene-gene pairs of the regression (--regression --gxg) against peers
# (tests/data/regr/make_gxg_refs.sh): plink1.9 --epistasis on the two genes
# of gxg_genes.txt (linear and logistic, no covariates: plink takes none;
# --avail against plink's dropping of samples missing either genotype;
# within one gene; the example fileset's first 40 variants), R lm / glm
# with covariates, both ways of treating a missing genotype and
# --sampleweight.  Then the behaviours of the pair run itself: which pairs
# are formed and in what order, the thread-count independence of the table
# over several batches, dosage input, not-fitted pairs and the filters with
# --adjust, and the refusals.
. "$(dirname "$0")/lib.sh"
R=$DATA/regr
EX=$DATA/../../examples
GENES="--set $R/gxg_genes.txt"
COV="--cname C1,C2"

# pair_vs <ours> <reference> <kind> <tolerance>: every reference pair
# against our row of the pair.  kind tsv: R's VARIANT1 VARIANT2 N BETA SE
# STAT P (N: the samples of the fit); epiqt / epicc: plink1.9's SNP1 SNP2
# and BETA_INT (OR_INT for a case/control trait), STAT (the square of ours)
# and P (for a quantitative trait the normal one, so not compared: ours is
# Student's t).  BETA and STAT up to sign (the allele counted may differ).
# A p-value moves by about STAT^2 times the relative change of STAT, so
# its tolerance is scaled by 1 + STAT^2.  plink's nan is our NA; with
# SKIP20 set, pairs whose fit did not converge (NITER 20: separation) are
# left out on both sides
pair_vs() {
	local ours=$1 ref=$2 kind=$3 tol=$4
	awk -v kind="$kind" -v tol="$tol" -v skip="${SKIP20:-}" '
	function abs(x) { return x < 0 ? -x : x }
	function near(a, b, t) { m = abs(a) > abs(b) ? abs(a) : abs(b); return abs(a - b) <= t * m + 1e-12 }
	function bad(what, a, b) { print FILENAME, key, what, a, b; nbad++ }
	FNR == 1 { for (i = 1; i <= NF; i++) h[FILENAME, $i] = i; next }
	NR == FNR {
		if (kind == "tsv") { split($0, f, "\t"); key = f[1] " " f[2] }
		else { n = split($0, g, " "); k = 0; for (i = 1; i <= n; i++) if (g[i] != "") f[++k] = g[i]; key = f[2] " " f[4] }
		ref[key] = kind == "tsv" ? $0 : f[1] " " f[2] " " f[3] " " f[4] " " f[5] " " f[6] " " f[7]; nref++
		next
	}
	{
		key = $h[FILENAME, "VARIANT1"] " " $h[FILENAME, "VARIANT2"]
		if (!(key in ref)) next
		seen++
		if (skip && $h[FILENAME, "NITER"] == 20) { skipped++; next }
		if (kind == "tsv") split(ref[key], r, "\t"); else split(ref[key], r, " ")
		b = $h[FILENAME, "BETA"]; s = $h[FILENAME, "STAT"]; p = $h[FILENAME, "P_REGR"]
		if (kind == "tsv") {
			if (s == "NA") { bad("STAT", s, r[6]); next }
			if ((FILENAME SUBSEP "NMISSING") in h && 500 - $h[FILENAME, "NMISSING"] != r[3])
				bad("N", 500 - $h[FILENAME, "NMISSING"], r[3])
			if (!near(abs(b), abs(r[4]), tol)) bad("BETA", b, r[4])
			if (!near($h[FILENAME, "SE"], r[5], tol)) bad("SE", $h[FILENAME, "SE"], r[5])
			if (!near(abs(s), abs(r[6]), tol)) bad("STAT", s, r[6])
			if (!near(p, r[7], tol * (1 + s * s))) bad("P", p, r[7])
			next
		}
		if (r[6] == "nan") { if (s != "NA") bad("STAT", s, "nan"); next }
		if (s == "NA") { bad("STAT", s, r[6]); next }
		rb = kind == "epicc" ? log(r[5]) : r[5]
		# six digits of OR_INT: its log is good to about 1e-6 / OR
		# (and a single-precision logistic fit is good to a small part of SE)
		if (!near(abs(b), abs(rb), tol) && abs(abs(b) - abs(rb)) > 2e-6 / (kind == "epicc" ? r[5] : 1) &&
			!(kind == "epicc" && abs(abs(b) - abs(rb)) < tol * $h[FILENAME, "SE"])) bad("BETA", b, rb)
		if (!near(s * s, r[6], 2 * tol)) bad("STAT^2", s * s, r[6])
		if (kind == "epicc" && !near(p, r[7], tol * (1 + s * s))) bad("P", p, r[7])
	}
	END {
		if (!nref || seen != nref) { print "matched", seen, "of", nref; nbad++ }
		if (skip && skipped > nref / 5) { print "left out", skipped, "of", nref; nbad++ }
		exit nbad > 0
	}' "$ref" "$ours" || fail "$ours differs from $(basename "$ref")"
}
# name, fileset, phenotype, options, reference, kind, tolerance (plink
# prints six digits of BETA and STAT and four of P; its logistic fit
# works in single precision; R is exact to our six digits)
printf 'GA GA\n' >within.txt
while read -r name set phe opt ref kind tol; do
	[ "$opt" = - ] && opt=
	opt=${opt//REGR/$R}
	run $name --bed "$R/$set.bed" --sampvar "$R/$set.txt" --pname $phe $GENES ${opt//+/ } --regression --gxg \
		--thread 2 --out $name
	expect_rc $name 0
	pair_vs $name.*.regr.res "$R/$ref" $kind $tol
done <<'CASES'
eqt fx500 Y - ref_gxg_fx500_qt.epi epiqt 2e-5
ecc fx500 B - ref_gxg_fx500_cc.epi epicc 1e-3
eqtm fxmiss Y --avail ref_gxg_fxmiss_qt.epi epiqt 2e-5
eccm fxmiss B --avail ref_gxg_fxmiss_cc.epi epicc 1e-3
within fx500 Y --gxglist+within.txt ref_gxg_fx500_within.epi epiqt 2e-5
ycov fx500 Y --cname+C1,C2 ref_gxg_fx500_Y_cov.tsv tsv 2e-5
bcov fx500 B --cname+C1,C2 ref_gxg_fx500_B_cov.tsv tsv 2e-5
ywt fx500 Y --cname+C1,C2+--sampleweight+REGR/fx500.wt ref_gxg_fx500_Y_weighted.tsv tsv 2e-5
ymca fxmiss Y --cname+C1,C2+--avail ref_gxg_fxmiss_Y_cov_avail.tsv tsv 2e-5
bmca fxmiss B --cname+C1,C2+--avail ref_gxg_fxmiss_B_cov_avail.tsv tsv 2e-5
ymcf fxmiss Y --cname+C1,C2 ref_gxg_fxmiss_Y_cov_fill.tsv tsv 2e-5
bmf fxmiss B - ref_gxg_fxmiss_B_fill.tsv tsv 2e-5
CASES
# NIMPUTED counts the samples that miss either genotype, the samples
# --avail leaves out
cmp -s <(cut -f3,8,11 ymcf.linear.regr.res | sed 1d) <(cut -f3,8,11 ymca.linear.regr.res | sed 1d) \
	|| fail "NIMPUTED differs from NMISSING"
awk -F'\t' 'NR > 1 && $11 > 0 { n++ } END { exit n < 100 }' ymcf.linear.regr.res || fail "fixture: too few pairs with a missing genotype"
expect_has ycov.linear.regr.res $'GENE1\tCHR1\tVARIANT1\tPOS1\tALT1\tGENE2\tCHR2\tVARIANT2\tPOS2\tALT2\tNIMPUTED\tGINV\tBETA\tSE\tSTAT\tP_REGR'
expect_has ycov.linear.regr.res $'GA\t1\tv0\t1000\tA\tGB\t2\tv20\t21000\tA\t0\t0\t'
expect_has ymca.linear.regr.res $'\tALT2\tNMISSING\tGINV\t'
expect_has bcov.logistic.regr.res $'\tALT2\tNIMPUTED\tNITER\tBETA\tSE\tSTAT\tP_REGR'
expect_has ycov.err "[400] variant pairs of [1] gene pairs will be tested"
expect_has ycov.log "400/400 variant pairs tested..."
expect_has ycov.err "Result of regression analysis is exported to [ycov.linear.regr.res]"

# Without covariates the fits run over the table of the pair's genotype
# levels; weights of 1 take the per-sample fit: the same values (filled
# and left-out genotypes)
# (on fxmiss, and on a copy whose second gene lies on the X chromosome,
# where a missing genotype is filled by the sample's ploidy)
awk '{ print $1, $2, 1 }' "$R/fxmiss.fam" >ones.wt
cp "$R/fxmiss.bed" xm.bed
cp "$R/fxmiss.fam" xm.fam
awk '{ if ($1 == 2) $1 = "X"; print }' "$R/fxmiss.bim" >xm.bim
for o in fill avail xfill; do
	a=; [ $o = avail ] && a=--avail
	b=$R/fxmiss.bed; [ $o = xfill ] && b=xm.bed
	run c$o --bed "$b" --sampvar "$R/fxmiss.txt" --pname Y,C1 $GENES $a --regression --gxg --out c$o
	run s$o --bed "$b" --sampvar "$R/fxmiss.txt" --pname Y,C1 $GENES $a --sampleweight ones.wt \
		--regression --gxg --out s$o
	paste c$o.linear.regr.res s$o.linear.regr.res | awk -F'\t' 'function a(x) { return x < 0 ? -x : x }
		NR > 1 { n++; for (c = 12; c <= 17; c++) { x = $c; y = $(c + 17)
			if (x == "NA" || y == "NA") { if (x != y) bad++; continue }
			if (a(x - y) > 2e-5 * a(y) + 1e-12) bad++ } }
		END { exit (bad || n != 800) }' || fail "$o: the grouped fits differ from the per-sample ones"
done

# The example fileset, its first 40 variants as two genes, against plink's
# logistic fits (37 samples: pairs that separate the cases are left out)
run ex --bed "$EX/example.bed" --set "$R/gxg_example_genes.txt" --regression --gxg --avail --out ex
expect_rc ex 0
SKIP20=1 pair_vs ex.logistic.regr.res "$R/ref_gxg_example_cc.epi" epicc 2e-3

# Which pairs: genes in name order, every pair of genes i < j, within a gene
# pair one variant of each gene in list order; shared variants never pair
# with themselves and a pair of two shared variants comes once.  --gxglist:
# each line's genes (the first in name order first), a line naming a gene
# that is not defined is skipped, a gene named twice gives its own pairs
printf 'C v6 v7\nA v0 v1 v2\nB v1 v2 v3\n' >abc.txt
printf 'B A\nA nosuch\nC C\nC x y\n' >list.txt
pairs() { cut -f1,3,6,8 "$1" | sed 1d | awk -F'\t' '{ printf "%s:%s-%s:%s ", $1, $2, $3, $4 }'; }
while IFS='|' read -r name opt want count; do
	run $name --bed "$R/fx500.bed" --sampvar "$R/fx500.txt" --pname Y --set abc.txt $opt --regression --gxg --out $name
	expect_rc $name 0
	[ "$(pairs $name.linear.regr.res)" = "$want" ] || fail "$name pairs: $(pairs $name.linear.regr.res)"
	expect_has $name.err "$count"
done <<'CASES'
all||A:v0-B:v1 A:v0-B:v2 A:v0-B:v3 A:v1-B:v2 A:v1-B:v3 A:v2-B:v3 A:v0-C:v6 A:v0-C:v7 A:v1-C:v6 A:v1-C:v7 A:v2-C:v6 A:v2-C:v7 B:v1-C:v6 B:v1-C:v7 B:v2-C:v6 B:v2-C:v7 B:v3-C:v6 B:v3-C:v7 |[18] variant pairs of [3] gene pairs will be tested
list|--gxglist list.txt|A:v0-B:v1 A:v0-B:v2 A:v0-B:v3 A:v1-B:v2 A:v1-B:v3 A:v2-B:v3 C:v6-C:v7 |[7] variant pairs of [2] gene pairs will be tested
CASES

# Several phenotypes: a PHENO column, each pair's phenotypes in turn, the
# values of each its own run's
run two --bed "$R/fx500.bed" --sampvar "$R/fx500.txt" --pname Y,C2 $GENES --regression --gxg --out two
expect_rc two 0
expect_has two.linear.regr.res $'\tALT2\tPHENO\tNIMPUTED\t'
[ "$(sed -n 2,3p two.linear.regr.res | cut -f3,8,11 | tr '\n' ' ')" = "v0	v20	Y v0	v20	C2 " ] || fail "two phenotypes: rows are not pair by pair"
cmp -s <(awk -F'\t' '$11 == "Y"' two.linear.regr.res | cut -f1-10,12-) <(sed 1d eqt.linear.regr.res) \
	|| fail "two phenotypes: the rows of Y differ from its own run"

# Thread counts: the same bytes, on the example fileset as 15 genes of 20
# variants (42,000 pairs: several batches, both fits)
for t in 1 4; do
	run ex$t --bed "$EX/example.bed" --setconsec 20 --regression --gxg --thread $t --out ex$t
	run ey$t --bed "$R/fxmiss.bed" --sampvar "$R/fxmiss.txt" --pname Y,B2 $COV --setconsec 5 --avail \
		--sampleweight "$R/fx500.wt" --regression --gxg --thread $t --out ey$t
	expect_rc ex$t 0
	expect_rc ey$t 0
done
expect_has ex1.err "[42000] variant pairs of [105] gene pairs will be tested"
[ "$(sed 1d ex1.logistic.regr.res | wc -l)" = 42000 ] || fail "example: $(sed 1d ex1.logistic.regr.res | wc -l) rows"
cmp -s ex1.logistic.regr.res ex4.logistic.regr.res || fail "logistic pairs depend on the thread count"
cmp -s ey1.linear.regr.res ey4.linear.regr.res || fail "linear pairs depend on the thread count"

# Dosage input: the same fits as the genotypes they hold (missing ones
# left out under --avail)
run raw --bed "$R/fxmiss.bed" --makeraw --out raw
run dsg --dosage raw.raw --sampvar "$R/fxmiss.txt" --pname Y $COV $GENES --avail --regression --gxg --out dsg
expect_rc dsg 0
cmp -s <(cut -f3,8,11- dsg.linear.regr.res) <(cut -f3,8,11- ymca.linear.regr.res) || fail "dosage pairs differ from genotype pairs"

# Pairs not fitted, NA: a product that is 0 for every sample (fx40's v12
# and v13 are never carried together), a monomorphic variant (fx40's v29,
# kept by --setconsec); --remna leaves them out, --pvalrange keeps P_REGR in
# range; --adjust counts a pair without a row as not tested
printf 'M v12 v2\nN v13 v0\n' >zero.txt
for t in 1 3; do
	run zero$t --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y --set zero.txt --regression --gxg --adjust \
		--thread $t --out zero$t
	run rn$t --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y --set zero.txt --regression --gxg --adjust --remna \
		--thread $t --out rn$t
	expect_rc rn$t 0
	[ "$(sed 1d rn$t.linear.regr.res | wc -l)" = 3 ] || fail "--remna with $t thread(s): $(sed 1d rn$t.linear.regr.res | wc -l) rows"
	cmp -s zero1.linear.regr.adjust.res rn$t.linear.regr.adjust.res || fail "--adjust differs under --remna"
done
expect_has zero1.linear.regr.res $'M\t1\tv12\t13000\tA\tN\t1\tv13\t14000\tA\t0\tNA\tNA\tNA\tNA\tNA'
[ "$(awk -F'\t' '$16 == "NA"' zero1.linear.regr.res | wc -l)" = 1 ] || fail "zero product: NA rows"
expect_has zero1.linear.regr.adjust.res $'GENE1\tVARIANT1\tGENE2\tVARIANT2\tP_ORIG\tGC\tP_BON\tP_HOLM'
[ "$(sed 1d zero1.linear.regr.adjust.res | wc -l)" = 3 ] || fail "--adjust rows: $(sed 1d zero1.linear.regr.adjust.res | wc -l)"
awk -F'\t' 'NR > 1 { b = 3 * $5; if (b > 1) b = 1; d = $7 - b; if (d < 0) d = -d; if (d > 1e-5 * b) bad++ } END { exit bad > 0 }' \
	zero1.linear.regr.adjust.res || fail "--adjust: P_BON is not 3 P_ORIG"
# The threads format the rows of a tabular table themselves: the same
# text as the table writer's other forms give (CSV here, its quotes and
# commas turned back), NA rows included
for f in tab csv; do
	o=; [ $f = csv ] && o="--outformat csv"
	run f$f --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y,C2 --set zero.txt $o --regression --gxg --thread 3 --out f$f
	expect_rc f$f 0
done
cmp -s <(tr -d '"' <fcsv.linear.regr.res | tr , '\t') ftab.linear.regr.res || fail "tabular rows differ from the table writer's"
expect_has ftab.linear.regr.res $'\tv13\t14000\tA\tY\t0\tNA\tNA\tNA\tNA\tNA'
run mono --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y --setconsec 1 --regression --gxg --out mono
expect_rc mono 0
[ "$(awk -F'\t' '($3 == "v29" || $8 == "v29") && $13 == "NA"' mono.linear.regr.res | wc -l)" = 29 ] || fail "monomorphic v29: not NA in every pair"
run pr --bed "$R/fx500.bed" --sampvar "$R/fx500.txt" --pname Y $GENES --regression --gxg --pvalrange "[0,0.05]" --out pr
expect_rc pr 0
[ "$(awk -F'\t' 'NR > 1 && $16 <= 0.05' eqt.linear.regr.res | wc -l)" = "$(sed 1d pr.linear.regr.res | wc -l)" ] \
	|| fail "--pvalrange [0,0.05]: $(sed 1d pr.linear.regr.res | wc -l) rows"
awk -F'\t' 'NR > 1 { n++; if ($16 > 0.05) bad++ } END { exit (bad || n < 5) }' pr.linear.regr.res || fail "--pvalrange kept a row out of range"

# Refusals: no gene definitions, --gxe, a blank --gxglist line, and gene
# definitions that give no pair
printf 'A B\n\n' >blank.txt
printf 'A v0 v1\n' >one.txt
printf 'A nosuch\n' >unknown.txt
while IFS='|' read -r name opt msg; do
	run $name --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y --cname C1 --regression --gxg ${opt//SET/--set abc.txt} \
		--out $name
	expect_rc $name 1
	expect_has $name.err "$msg"
	expect_nofile $name.linear.regr.res
done <<'CASES'
noset||Option [set] or [setconsec] is essential in order to continue, but not assigned
gxe|SET --gxe --gxecovs C1|[--gxg] option and [--gxe] option are mutually exclusive!
blank|SET --gxglist blank.txt|Null pointer given to make string in function []
one|--set one.txt|[--gxg] option is not allowed when [the gene definitions give no pair of variants]
unknown|SET --gxglist unknown.txt|[--gxg] option is not allowed when [the gene definitions give no pair of variants]
CASES
finish
