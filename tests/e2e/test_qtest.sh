# Q-test (--qtest) on PLINK 1.9 --simulate-qt data against the numpy/scipy
# recomputation of tests/data/qtest/qtest_oracle.py (gene and gene-set
# tables, weights 1 and 1/sd), then duplicates and carriers, --remna,
# clumps, --avail, the per-set files and their names, and the refusals.
. "$(dirname "$0")/lib.sh"
Q=$DATA/qtest
ARGS="--bed $Q/qt.bed --sampvar $Q/qt.txt --pname Y --cname C1 --set $Q/qt.set --qtest"

# vs_genes <ours> <reference>: same rows, counts equal, reals within 2e-5
# relative (6 significant digits written)
vs_genes() {
	awk -F'\t' 'function a(x) { return x < 0 ? -x : x }
	function near(x, y) { if (x == "NA" || y == "NA") return x == y; return a(x - y) <= 2e-5 * a(y) + 1e-12 }
	NR == FNR { if (!/^#/) r[$1] = $0; next }
	{ n++; if (!($1 in r)) { print "extra", $1; bad++; next }
	  split(r[$1], e, "\t")
	  for (i = 2; i <= 4; i++) if ($i != e[i]) { print $1, i, $i, e[i]; bad++ }
	  for (i = 5; i <= 9; i++) if (!near($i, e[i])) { print $1, i, $i, e[i]; bad++ } }
	END { if (n != 10) { print n, "rows"; bad++ } exit bad > 0 }' "$2" "$1" || fail "$1 differs from $2"
}
# vs_sets <ours> <reference>: GENESET NGENE NVARIANT P1b..P3q
vs_sets() {
	awk -F'\t' 'function a(x) { return x < 0 ? -x : x }
	function near(x, y) { if (x == "NA" || y == "NA") return x == y; return a(x - y) <= 2e-5 * a(y) + 1e-12 }
	NR == FNR { if (/^#S/) { sub(/^#/, ""); r[$1] = $0 } next }
	FNR > 1 { n++; if (!($1 in r)) { print "extra", $1; bad++; next }
	  split(r[$1], e, "\t")
	  if ($3 != e[2] || $4 != e[3]) { print $1, "counts", $3, $4; bad++ }
	  for (i = 5; i <= 10; i++) if (!near($i, e[i - 1])) { print $1, i, $i, e[i - 1]; bad++ } }
	END { if (n != 3) { print n, "rows"; bad++ } exit bad > 0 }' "$2" "$1" || fail "$1 differs from $2"
}

for w in noweight default; do
	a=; [ $w = noweight ] && a=--noweight
	run $w $ARGS --geneset "$Q/qt.gs" $a --out $w
	expect_rc $w 0
	expect_has $w.qtest.res $'NAME\tSZSET\tNVARIANT\tMAC\tP_Q1\tP_Q2\tP_Q3\tZ_Q1\tZ_Q2'
	vs_genes $w.qtest.res "$Q/ref_qtest_$w.tsv"
	vs_sets $w.gs.qtest.res "$Q/ref_qtest_$w.tsv"
	expect_has $w.err "Result of Q-test is exported to [$w.qtest.res]"
	expect_has $w.err "Perform gene-set level Q-test [5 gene-sets]..."
done
# G1 lists dup, a copy of r_0: counted once; G9 keeps one variant: the row
# of missing values; S2 lists an absent gene; S3 and S4 have one tested
# gene (no row); S5 none: written, every real NA
expect_has noweight.qtest.res $'G1\t9\t8\t101\t'
expect_has noweight.qtest.res $'G9\t1\t1\t5\tNA\tNA\tNA\tNA\tNA'
expect_has noweight.gs.qtest.res $'S2\t3\t2\t16\t'
expect_has noweight.gs.qtest.res $'S5\t1\t1\t0\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA'
expect_lacks noweight.gs.qtest.res "S3"
expect_lacks noweight.gs.qtest.res "S4"
# threads give the same tables
run thr $ARGS --geneset "$Q/qt.gs" --noweight --thread 4 --out thr
cmp -s thr.qtest.res noweight.qtest.res || fail "--thread 4 changes qtest.res"
cmp -s thr.gs.qtest.res noweight.gs.qtest.res || fail "--thread 4 changes gs.qtest.res"

# --remna drops the rows of missing values, and the gene set without a test
run remna $ARGS --geneset "$Q/qt.gs" --noweight --remna --out remna
expect_lacks remna.qtest.res "G9"
expect_lacks remna.gs.qtest.res "S5"

# Clumps and --avail: columns, counts, the clumped variables' file
run ca $ARGS --noweight --qtestclump --avail --makeclgeno --makebeta --qtestbetacov --out ca
expect_rc ca 0
expect_has ca.qtest.res $'NAME\tSZSET\tNVARIANT\tNAFTERCLUMP\tMAC\tNAVAIL\tP_Q1'
expect_has ca.err "[NOTE] Q-test do not impute missing genotypes, it takes more time..."
# G1 holds r_5 and r_6, 5 missing calls each: 390 samples left
awk -F'\t' '$1 == "G1" { exit !($6 == 390) }' ca.qtest.res || fail "G1 NAVAIL: $(grep ^G1 ca.qtest.res)"
expect_has ca.qtest.res $'G9\t1\t1\tNA\t5\tNA\tNA'
# per gene: as many variables as lines of its clumped file, one value a
# sample; a clump (comma-joined names) is the sum of its members
for g in G1 G2 G3 G4 G5 G6 G7 G8; do
	k=$(awk -F'\t' -v g=$g '$1 == g { print $4 }' ca.qtest.res)
	[ "$(wc -l <ca.$g.clumped.mat)" = "$k" ] || fail "$g: $k variables, $(wc -l <ca.$g.clumped.mat) lines"
	[ "$(head -1 ca.$g.qtest.cov | tr '\t' '\n' | wc -l)" = "$k" ] || fail "ca.$g.qtest.cov header"
	[ "$(tr "\t" "\n" <ca.$g.qtest.beta | grep -c .)" = $((k + 1)) ] || fail "ca.$g.qtest.beta"
done
awk -F'\t' '{ if (NF - 2 != 390) bad++ } END { exit bad > 0 }' ca.G1.clumped.mat || fail "ca.G1.clumped.mat: not 390 samples"
grep -q , ca.G*.clumped.mat || fail "no clump formed"
cut -f1 ca.G1.clumped.mat | tr '\n' ' ' >g1names
# the header of the covariance names the same variables, in the same order
[ "$(head -1 ca.G1.qtest.cov | tr '\t' ' ')" = "$(sed 's/ $//' g1names)" ] || fail "G1.qtest.cov names: $(head -1 ca.G1.qtest.cov)"

# Set names that are no file-name component are refused before any output
printf 'G1 r_0 r_1 r_2\n../up r_3 r_4 r_5\n' >bad.set
run badname --bed "$Q/qt.bed" --sampvar "$Q/qt.txt" --pname Y --cname C1 --set bad.set --qtest --makebeta --out badname
expect_rc badname 1
expect_has badname.err "../up"
expect_nofile badname.G1.qtest.beta
expect_nofile badname.qtest.res
[ -e ../up.qtest.beta ] && fail "a file was written outside the output folder"
# ... and accepted without a per-set file
run goodname --bed "$Q/qt.bed" --sampvar "$Q/qt.txt" --pname Y --cname C1 --set bad.set --qtest --out goodname
expect_rc goodname 0

# Refusals
awk '{ print $2, 1 }' "$Q/qt.bim" >w.txt
awk 'NR == 1 { print $0, "B"; next } { print $0, (NR % 2) + 1 }' "$Q/qt.txt" >two.txt
while IFS='|' read -r name args msg; do
	run "r_$name" --bed "$Q/qt.bed" --sampvar two.txt $args --out "r_$name"
	expect_rc "r_$name" 1
	expect_has "r_$name.err" "$msg"
	expect_nofile "r_$name.qtest.res"
done <<EOT
multi|--pname Y,C1 --set $Q/qt.set --qtest|Qtest is only applicable to univariate analysis
binary|--pname B --set $Q/qt.set --qtest|Qtest is only applicable to continuous phenotype
noset|--pname Y --qtest|No gene set given, Qtest requires gene-set definition
clumpw|--pname Y --set $Q/qt.set --qtest --qtestclump --weight w.txt|--weight cannot be used with --qtestclump
EOT
finish
