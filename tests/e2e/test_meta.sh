# Meta-analysis of result files (--meta): PLINK 1.9 --linear/--assoc
# tables of three simulated studies combined by Fisher's and Stouffer's
# methods against scipy.stats.combine_pvalues and R metap sumlog/sumz
# (tests/data/meta/make_meta.sh, weights 1/SE); a study alone gives its own
# p; column roles and their order; fields holding no p-value; repeated
# targets; lines far longer than 64 KiB; the refusals.
. "$(dirname "$0")/lib.sh"
M=$DATA/meta
S3="$M/study1.txt,$M/study2.txt,$M/study3.txt"

# close <ours> <reference>: every reference row has our row, both values
# within 2e-5 relative (the table writes 6 significant digits)
close() {
	awk 'function a(x) { return x < 0 ? -x : x }
	NR == FNR { if (FNR > 1) { f[$1] = $2; s[$1] = $3; n++ } next }
	/^#/ { next }
	{ m++; if (!($1 in f)) { print "missing", $1; bad++; next }
	  if (a(f[$1] - $2) > 2e-5 * $2 || a(s[$1] - $3) > 2e-5 * $3) { print $1, f[$1], $2, s[$1], $3; bad++ } }
	END { if (m != n || m < 30) { print m, "reference rows,", n, "ours"; bad++ } exit bad > 0 }' "$1" "$2" || fail "$1 differs from $2"
}

run three --meta "$S3" --out three
expect_rc three 0
expect_has three.meta.res $'TARGET\tP_FISHER_P\tP_STOUFFER_P'
close three.meta.res "$M/ref_scipy.txt"
close three.meta.res "$M/ref_metap.txt"
for t in "[40] entries found in file [$M/study1.txt]" "[35] entries found in file [$M/study3.txt]" \
	"[40] unique entries found" "[35] complete entries found" "Variant column [SNP] found" \
	"p-value column [P] found" "Meta-analysis for [1] tests against [3] studies will be performed" \
	"Stouffer's Z-score method is also performed" "Meta-analysis result is exported to [three.meta.res]"; do
	expect_has three.err "$t"
done
# rows in byte order of the target
[ "$(sed 1d three.meta.res | cut -f1 | LC_ALL=C sort -c 2>&1)" = "" ] || fail "rows not in byte order"
# no dataset follows: the run ends after the table
expect_lacks three.err "founders found"

# One study: both combinations give its own p-value (as the table prints it)
run one --meta "$M/study2.txt" --out one
expect_rc one 0
awk 'NR == FNR { if (FNR > 1) p[$2] = $9; next } FNR > 1 {
	d = $2 - p[$1]; if (d < 0) d = -d; e = $3 - p[$1]; if (e < 0) e = -e
	if (d > 2e-5 * p[$1] || e > 2e-5 * p[$1]) { print $0, p[$1]; bad++ } } END { exit bad > 0 }' \
	"$M/study2.txt" one.meta.res || fail "one study: not its own p-values"

# Roles: every P and P_ column, in byte order; columns only some studies
# have play no role; a weight named WEIGHT is used as it is
printf 'VARIANT\tP_WALD\tP\tEXTRA\tP_LRT\tP_SCORE\tWEIGHT\n' >a.txt
printf 'VARIANT\tP_SCORE\tP_LRT\tP\tP_WALD\tWEIGHT\n' >b.txt
printf 'v1\t0.01\t0.2\tx\t0.03\t0.04\t1\nv2\tNA\t0.5\tx\t1.5\t0.5\t2\nv3\t0.1\t0.1\tx\t0.1\t0.1\t1\n' >>a.txt
printf 'v2\t0.5\t0.25\t0.5\t0.4\t3\nv1\t0.04\t0.03\t0.2\t0.01\t1\n' >>b.txt
run roles --meta a.txt,b.txt --out roles
expect_rc roles 0
expect_has roles.meta.res $'TARGET\tP_FISHER_P\tP_STOUFFER_P\tP_FISHER_P_LRT\tP_STOUFFER_P_LRT\tP_FISHER_P_SCORE\tP_STOUFFER_P_SCORE\tP_FISHER_P_WALD\tP_STOUFFER_P_WALD'
expect_has roles.err "Meta-analysis for [4] tests against [2] studies will be performed"
expect_has roles.err "p-value column of [P_WALD] found"
[ "$(wc -l <roles.meta.res)" = 3 ] || fail "roles: v3 (one study only) has a row"
# v1: P is 0.2 in both studies: Fisher 0.04 (1 - 2 ln 0.2) = 0.168755,
# Stouffer of two equal p with equal weights 0.116978
# v2: P_LRT 1.5 and P_WALD NA in study a leave b's own value
awk -F'\t' '$1 == "v1" { ok = ($2 == 0.168755 && $3 == 0.116978) }
	$1 == "v2" { ok2 = ($4 == 0.25 && $5 == 0.25 && $8 == 0.4 && $9 == 0.4) }
	END { exit !(ok && ok2) }' roles.meta.res || fail "roles: values $(cat roles.meta.res)"
# With --rodvel only P counts; the score-data columns are required
run rv --meta a.txt,b.txt --rodvel --out rv
expect_rc rv 1
expect_has rv.err "Meta-RODVEL assigned but either FV_VARIANTS/FV_COVAR/FV_STATS is missing!"
expect_has rv.err "Meta-analysis for [1] tests against [2] studies will be performed"

# A gene target without --rodvel combines p-values; a line of more than
# 64 KiB (a gene's score covariance) is read whole
long=$(awk 'BEGIN { for (i = 0; i < 45150; i++) printf "%s0.125", i ? "," : ""; }')
{ printf 'GENE\tFV_COVAR\tP\n'; printf 'g1\t%s\t0.02\n' "$long"; printf 'g2\t1\t0.3\n'; } >g1.txt
{ printf 'GENE\tP\tFV_COVAR\n'; printf 'g2\t0.3\t%s\n' "$long"; printf 'g1\t0.02\t1\n'; } >g2.txt
run gene --meta g1.txt,g2.txt --out gene
expect_rc gene 0
expect_has gene.err "Gene column [GENE] found"
expect_has gene.meta.res $'g1\t0.00'
# Fisher of (p, p) on 4 df: p^2 (1 - 2 ln p)
awk -F'\t' '$1 == "g1" { a = $2 } $1 == "g2" { b = $2 } END { exit !(a == 0.00352962 && b == 0.306715) }' \
	gene.meta.res || fail "gene target: $(cat gene.meta.res)"
# Score-level combination (--rodvel) of three gene-level tables against
# tests/data/meta/make_rodvel.py (numpy U and V over the variants every
# study lists, Imhof's integral, the SKAT-O oracle of the kernel tests):
# studies list the variants in their own orders, g2's v9 is missing from
# one study, g4 from one study (no row), g3 keeps one variant (optimal NA)
run rodvel --meta "$M/rv1.txt,$M/rv2.txt,$M/rv3.txt" --rodvel --out rodvel
expect_rc rodvel 0
expect_has rodvel.meta.res $'TARGET\tP_METARODVEL_BURDEN\tP_METARODVEL_VARCOMP\tP_METARODVEL_OPTIMAL'
expect_has rodvel.err "RODVEL meta analysis result is exported to [rodvel.meta.res]"
awk 'function a(x) { return x < 0 ? -x : x }
	function near(x, y, t) { if (x == "NA" || y == "NA") return x == y; return a(x - y) <= t * y }
	NR == FNR { if (!/^#/) { b[$1] = $2; v[$1] = $3; o[$1] = $4; n++ } next }
	FNR > 1 { m++; if (!near($2, b[$1], 2e-5) || !near($3, v[$1], 2e-5) || !near($4, o[$1], 1e-4)) { print; bad++ } }
	END { if (m != n || m != 3) { print m, "rows"; bad++ } exit bad > 0 }' "$M/ref_rodvel.txt" rodvel.meta.res ||
	fail "rodvel.meta.res differs from $M/ref_rodvel.txt"
# Gene-level tables of two null studies (make_null.py: a trait drawn
# independently of the genotypes): the score covariance the tables carry is
# on the scale of their scores, so the combination is calibrated and agrees
# with make_null_ref.py, which forms the scores and their covariance from
# the genotypes and the trait alone
for s in 1 2; do
	run "null$s" --bed "$M/null$s" --sampvar "$M/null$s.txt" --pname Q --genetest --skato --makerodvel \
		--setconsec 10 --indep --nolmm --noweight --out "null$s"
	expect_rc "null$s" 0
done
run null --meta null1.gene.res,null2.gene.res --rodvel --out null
expect_rc null 0
awk 'function a(x) { return x < 0 ? -x : x }
	NR == FNR { if (!/^#/) { b[$1] = $2; v[$1] = $3; o[$1] = $4; n++ } next }
	FNR > 1 { m++; if (a($2 - b[$1]) > 1e-4 * b[$1] || a($3 - v[$1]) > 1e-4 * v[$1] + 1e-6 ||
		a($4 - o[$1]) > 0.03 * o[$1] + 1e-4) { print; bad++ } }
	END { if (m != n || m != 40) { print m, "rows"; bad++ } exit bad > 0 }' "$M/ref_null.txt" null.meta.res ||
	fail "null.meta.res differs from $M/ref_null.txt"
# The same studies as any gene-level run would give them (mixed-model
# phenotype, frequency weights): at most 8 of the 40 genes below 0.05 in
# every column, none below 1e-3 (the reference has 4 and 0.0068)
for s in 1 2; do
	run "nulw$s" --bed "$M/null$s" --sampvar "$M/null$s.txt" --pname Q --genetest --skato --makerodvel \
		--setconsec 10 --indep --out "nulw$s"
	expect_rc "nulw$s" 0
done
run nulw --meta nulw1.gene.res,nulw2.gene.res --rodvel --out nulw
expect_rc nulw 0
awk 'FNR > 1 { n++; for (i = 2; i <= 4; i++) { if ($i < 0.05) c[i]++; if ($i < 1e-3) bad++ } }
	END { exit n != 40 || bad > 0 || c[2] > 8 || c[3] > 8 || c[4] > 8 }' nulw.meta.res ||
	fail "two null studies: meta p-values not calibrated: $(sort -g -k2 nulw.meta.res | head -4)"
# One study alone gives back its own p-values: the burden of rho 1, the
# kernel test of --skat (Davies) and the optimal test (weights 1, the
# study's own printed digits)
run solo --bed "$M/null1" --sampvar "$M/null1.txt" --pname Q --genetest --skat --rodvel --makerodvel \
	--setconsec 10 --indep --noweight --out solo
expect_rc solo 0
run solom --meta solo.gene.res --rodvel --out solom
expect_rc solom 0
awk -F'\t' 'function a(x) { return x < 0 ? -x : x }
	NR == FNR { if (FNR == 1) for (i = 1; i <= NF; i++) c[$i] = i
		else { b[$2] = $c["P_RODVELB"]; v[$2] = $c["P_SKAT"]; o[$2] = $c["P_RODVELO"]; n++ } next }
	FNR > 1 { m++; if (a($2 - b[$1]) > 2e-5 * b[$1] || a($3 - v[$1]) > 2e-5 * v[$1] + 1e-6 ||
		a($4 - o[$1]) > 2e-5 * o[$1] + 1e-6) { print $0, b[$1], v[$1], o[$1]; bad++ } }
	END { if (m != n || m != 40) { print m, "rows"; bad++ } exit bad > 0 }' solo.gene.res solom.meta.res ||
	fail "one study: the meta-analysis does not give its own p-values"
# genes that share no variant: every p-value NA
printf 'GENE\tFV_VARIANTS\tFV_STATS\tFV_COVAR\ng1\ta,b\t1,2\t1,0.5,1\n' >r1.txt
printf 'GENE\tFV_VARIANTS\tFV_STATS\tFV_COVAR\ng1\tc\t1\t2\n' >r2.txt
run disjoint --meta r1.txt,r2.txt --rodvel --out disjoint
expect_rc disjoint 0
expect_has disjoint.meta.res $'g1\tNA\tNA\tNA'
# score data that do not fit halt naming the gene, line and file
printf 'GENE\tFV_VARIANTS\tFV_STATS\tFV_COVAR\ng1\ta,b\t1,2\t1,0.5\n' >short.r.txt
printf 'GENE\tFV_VARIANTS\tFV_STATS\tFV_COVAR\ng0\ta\t1\t1\ng1\tNA\tNA\tNA\n' >na.r.txt
printf 'GENE\tFV_VARIANTS\tFV_STATS\tFV_COVAR\ng1\ta,a\t1,2\t1,0.5,1\n' >twice.r.txt
printf 'GENE\tFV_VARIANTS\tFV_STATS\tFV_COVAR\ng1\ta,b\t1,x\t1,0.5,1\n' >nan.r.txt
while IFS='|' read -r name msg; do
	run "rv_$name" --meta "r1.txt,$name.r.txt" --rodvel --out "rv_$name"
	expect_rc "rv_$name" 1
	expect_has "rv_$name.err" "$msg"
	expect_nofile "rv_$name.meta.res"
done <<EOT
short|Gene [g1] at line [2] of file [short.r.txt] lists [2] variants, [2] scores and [2] covariances ([3] expected)
na|Gene [g1] at line [3] of file [na.r.txt] holds a score that is no number
twice|Gene [g1] at line [2] of file [twice.r.txt] lists variant [a] twice
nan|Gene [g1] at line [2] of file [nan.r.txt] holds a score that is no number
EOT
# Refusals (table: name, study list, message)
printf 'SNP\tP\nx\t0.1\n' >snp.txt
printf 'VARIANT\tP\nx\t0.1\n' >vrt.txt
printf 'SNP\tVARIANT\tP\nx\tx\t0.1\n' >both.txt
printf 'SNP\tSE\tWEIGHT\tP\nx\t1\t1\t0.1\n' >twow.txt
printf 'SNP\tP\tP\nx\t0.1\t0.1\n' >twice.txt
printf 'SNP\tBETA\nx\t0.1\n' >nop.txt
printf 'SNP\tP\nx\t0.1\ny\t0.2\nx\t0.3\n' >dup.txt
printf 'CHR\tSNP\tP\n1\tx\t0.1\n2\n' >short.txt
printf 'SNP\tP\nz\t0.1\n' >other.txt
: >empty.txt
many=$(for i in $(seq 17); do printf 'snp.txt,'; done); many=${many%,}
while IFS='|' read -r name list msg; do
	run "r_$name" --meta "$list" --out "r_$name"
	expect_rc "r_$name" 1
	expect_has "r_$name.err" "$msg"
	expect_nofile "r_$name.meta.res"
done <<EOT
mixed|snp.txt,vrt.txt|Meta-analysis target column not found automatically!
both|both.txt|Target column [SNP] already exists but [VARIANT] additionally found
weights|twow.txt|Weight column [SE] already exists but [WEIGHT] additionally found
twice|twice.txt|Column [P] appeared twice in file [twice.txt]
nop|nop.txt|Meta-analysis p-value column not found automatically!
dup|snp.txt,dup.txt|Target [x] appears more than once in file [dup.txt], at line [4]
short|short.txt|Line [3] in file [short.txt] have incomplete data!
none|snp.txt,other.txt|No complete entry found, cannot perform meta-analysis!
empty|snp.txt,empty.txt|[2]th meta-analysis result is empty!
missing|snp.txt,nosuch.txt|[2]th meta-analysis result
many|$many|Too many meta-analysis results [17 found, 16 maximum] were assigned!
EOT
finish
