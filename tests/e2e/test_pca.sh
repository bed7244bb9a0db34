#!/bin/bash
# Principal components: scores against numpy.linalg.eigh of the relatedness
# recomputed from the genotypes and against plink2 --pca (committed outputs
# of tests/data/pca/make_pca.py and make_peer.sh), thread-count
# independence, the filling of scores down pedigrees, --pc2cov, --mds,
# --proppc and the failures.
source "$(dirname "$0")/lib.sh"
P=$DATA/pca
CMP="awk -v K=10 -f $P/cmp.awk"

# cmp_ok <ours> <reference> <min corr> <max abs diff>: every component
cmp_ok() {
	$CMP "$1" "$2" >"$1.cmp"
	awk -v r="$3" -v d="$4" '$2 < r || $3 > d { print; bad = 1 } END { exit bad }' "$1.cmp" \
		|| fail "$1 against $2: $(cat "$1.cmp" | tr '\n' ';')"
}

# Full decomposition and power iteration against numpy (scores lambda v,
# up to sign; the full one at the precision of the text, the power
# iteration at its tolerance 1e-4 of the residual) and against plink2
for mode in full power; do
	extra=""; [ $mode = full ] && extra="--fullpca"
	for t in 1 4; do
		run $mode$t --bed $P/pop --pca --npc 10 $extra --thread $t --out $mode$t
		expect_rc $mode$t 0
	done
	cmp -s $mode"1.pca.res" $mode"4.pca.res" || fail "$mode: --thread 1 and 4 differ"
	if [ $mode = full ]; then cmp_ok full1.pca.res $P/pop.numpy.pc 0.9999999 2e-5
	else cmp_ok power1.pca.res $P/pop.numpy.pc 0.9999999 5e-4; fi
	cmp_ok $mode"1.pca.res" $P/pop.plink2.eigenvec 0.999 1e9
done
# Without --fullpca and --verbose the relatedness is never made: the
# iteration takes its products with the standardised genotypes tile by
# tile.  It gives the components of the n x n matrix (the --verbose run
# makes it) and its eigenvalues, the length of each score column R v
evs() { awk 'NR > 1 { for (c = 3; c <= NF; c++) s[c] += $c * $c; nf = NF } END { for (c = 3; c <= nf; c++) printf "%.8g\n", sqrt(s[c]) }' "$1"; }
run nxn --bed $P/pop --pca --npc 10 --verbose --out nxn
expect_rc nxn 0
cmp_ok power1.pca.res nxn.pca.res 0.9999 5e-4
paste <(evs power1.pca.res) <(evs nxn.pca.res) $P/pop.numpy.eig | awk '{ for (c = 2; c <= 3; c++) { e = $1 - $c; if (e < 0) e = -e; if (e > 2e-4) { print; bad = 1 } } } END { exit bad }' \
	|| fail "eigenvalues of the products differ from the n x n matrix's or numpy's"
# --npc 20 of 220 samples: a basis of ten blocks of 40 would span the
# whole space, so the matrix is decomposed exactly; the leading ten against
# numpy
for t in 1 4; do
	run wide$t --bed $P/pop --pca --npc 20 --thread $t --out wide$t
	expect_rc wide$t 0
done
cmp -s wide1.pca.res wide4.pca.res || fail "--npc 20: --thread 1 and 4 differ"
cmp_ok wide1.pca.res $P/pop.numpy.pc 0.9999999 5e-4
expect_has wide1.log "exact decomposition of the 220 x 220 matrix"
# --npc 20 of 600 samples: the iteration's blocks of 40 columns are wider
# than the widest table of the products from the packed genotypes (the
# columns taken in two slices of tables); its eigenvalues (the lengths of
# the score columns) against the full decomposition's
for t in 1 4; do
	run nwide$t --bed $P/null --pca --npc 20 --thread $t --out nwide$t
	expect_rc nwide$t 0
done
cmp -s nwide1.pca.res nwide4.pca.res || fail "--npc 20 of null: --thread 1 and 4 differ"
expect_lacks nwide1.log "exact decomposition"
run nwidef --bed $P/null --pca --npc 20 --fullpca --verbose --out nwidef
paste <(evs nwide1.pca.res) <(sed -n 2,21p nwidef.pp2 | cut -f2) | awk '{ e = $1 - $2; if (e < 0) e = -e; if (e > 2e-4) { print; bad = 1 } } END { exit bad }' \
	|| fail "--npc 20 of null: eigenvalues differ from the full decomposition's"
# Eigenvalues of the full decomposition (--verbose pp2) against numpy
run ev --bed $P/pop --pca --npc 10 --fullpca --verbose --out ev
paste <(sed -n 2,11p ev.pp2) $P/pop.numpy.eig | awk '{ e = $2 - $3; if (e < 0) e = -e; if (e > 1e-5 * $3) { print; bad = 1 } } END { exit bad }' \
	|| fail "eigenvalues differ from numpy"
# The relatedness itself (--verbose fcv) against the one numpy recomputed
paste ev.fcv $P/pop.numpy.rel | awk '{ h = NF / 2; for (i = 1; i <= h; i++) { e = $i - $(i + h); if (e < 0) e = -e; if (e > 1e-5) { bad = 1 } } } END { exit bad }' \
	|| fail "relatedness differs from numpy"

# --proppc: as few components as explain the proportion (the first three
# explain 11.2% of the trace here)
run prop --bed $P/pop --pca --proppc 0.1 --out prop
expect_rc prop 0
[ "$(head -1 prop.pca.res)" = "$(printf 'FID\tIID\tPC1\tPC2\tPC3')" ] || fail "--proppc 0.1: $(head -1 prop.pca.res)"

# Pedigrees under --founderonly: 7 founders cap --npc 10; children get the
# mean of their parents' scores, a grandchild the mean of its parent and the
# married-in founder
run fo --bed $P/fam --pca --npc 10 --founderonly --out fo
expect_rc fo 0
expect_has fo.log "# of PC adjusted from 10 to 7 by # of pca-included sample size"
[ "$(head -1 fo.pca.res | awk '{ print NF }')" = 9 ] || fail "--founderonly: not 7 score columns"
awk 'NR > 1 { for (c = 3; c <= NF; c++) s[$2, c] = $c; nf = NF }
	function chk(k, a, b,   c, e) { for (c = 3; c <= nf; c++) { e = s[k, c] - (s[a, c] + s[b, c]) / 2; if (e > 2e-6 || e < -2e-6) { print k, c; bad = 1 } } }
	END { chk("A3", "A1", "A2"); chk("B3", "B1", "B2"); chk("B5", "B3", "B4"); chk("C3", "C1", "C2"); exit bad }' fo.pca.res \
	|| fail "children are not the mean of their parents"

# A father without data: with --founderonly his child keeps NA (and -9 as a
# covariate of --pc2cov); by default a virtual sample stands for him and the
# child gets its scores
run na --bed $P/fam --pca --npc 2 --founderonly --remsamp C1 --pc2cov --makecov --mds --out na
expect_rc na 0
expect_has na.pca.res "$(printf 'F3\tC3\tNA\tNA')"
expect_has na.mds.res "$(printf 'F3\tC3\tNA\tNA')"
expect_has na.covar.mat "$(printf 'FID\tIID\tPC1\tPC2')"
expect_has na.covar.mat "$(printf 'F3\tC3\t-9\t-9')"
[ "$(awk 'NR > 1' na.pca.res | cut -f1-2)" = "$(awk 'NR > 1' na.covar.mat | cut -f1-2)" ] || fail "covariate rows"
# With every founder parent genotyped there is no stand-in: the parents
# are PCA samples themselves
run nv --bed $P/fam --pca --npc 2 --out nv
expect_rc nv 0
expect_has nv.log "0 virtual samples added to PC analysis due to missing parents"
expect_has nv.out "7 final founders found"
run vs --bed $P/fam --pca --npc 2 --remsamp C1 --verbose --out vs
expect_rc vs 0
expect_has vs.log "1 virtual samples added to PC analysis due to missing parents"
v=$(awk '$1 == "MF" && $2 == "C1,C2" { print $3 "\t" $4 }' vs.pca)
[ -n "$v" ] && expect_has vs.pca.res "$(printf 'F3\tC3\t')$v"
expect_lacks vs.pca.res "NA"

# --pc2cov after covariates already loaded: PC1 and PC2 follow them
printf 'FID\tIID\tAGE\tBMI\n' >sv.txt
awk '{ print $1 "\t" $2 "\t" 20 + NR "\t" 1.5 * NR }' $P/fam.fam >>sv.txt
run cov --bed $P/fam --pca --npc 2 --sampvar sv.txt --cname AGE,BMI --pc2cov --makecov --out cov
expect_rc cov 0
expect_has cov.covar.mat "$(printf 'FID\tIID\tAGE\tBMI\tPC1\tPC2')"

# A relatedness whose diagonal sums to 0 (no usable variant) stops the run
run zero --bed $P/fam --pca --cormaf 0.99 --out zero
expect_rc zero 1
expect_has zero.err "Cannot proceed anymore : the relatedness matrix of the PCA is zero, no variant entered it: of the ["
# Estimators the PCA rows cannot feed are refused
run med --bed $P/fam --pca --medcor --out med
expect_rc med 1
expect_has med.err "[--pca] option and [--medcor] option are mutually exclusive!"

# --cor: the loaded matrix is decomposed as it is, and the analyses after
# the PCA read it unchanged (--freq blue weighs by its inverse)
run mk --bed $P/fam --makecor --out mk
run blue0 --bed $P/fam --cor mk.empi.cor --freq blue --out blue0
run cor --bed $P/fam --cor mk.empi.cor --pca --npc 2 --freq blue --out cor
expect_rc cor 0
expect_file cor.pca.res
cmp -s blue0.estimated.maf cor.estimated.maf || fail "--cor: matrix changed by the PCA"
# Data without structure (null: 600 samples of one population, made by
# make_null.py): the leading eigenvalues lie within 1% of each other.
# Every component converges (its residual below the tolerance), the values
# come in descending order and equal the full decomposition's, and the run
# warns that the spectrum separates none of them; the structured pop does
# not warn
for mode in power full; do
	extra=""; [ $mode = full ] && extra="--fullpca"
	run null$mode --bed $P/null --pca --npc 10 $extra --verbose --thread 2 --out null$mode
	expect_rc null$mode 0
done
sed -n 's/.*Component [0-9]* : e.value=\([^ ]*\) .*residual=\(.*\)$/\1 \2/p' nullpower.log >null.ev
[ "$(wc -l <null.ev)" = 10 ] || fail "null: not 10 converged components in the log"
paste -d' ' null.ev <(sed -n 2,11p nullfull.pp2) | awk '
	{ if ($2 >= 1e-4) { print "residual", NR, $2; bad = 1 }
	  e = $1 - $4; if (e < 0) e = -e; if (e > 1e-6 * $4) { print "value", NR, $1, $4; bad = 1 }
	  if (NR > 1 && $1 > p) { print "order", NR; bad = 1 } p = $1 }
	END { exit bad }' || fail "null: components not converged, out of order or unequal to the full decomposition"
expect_has nullpower.err "The eigenvalues of PC1 to PC10 lie within 1% of their neighbours"
# The same spectrum by the products with the genotypes: every component
# converges to the full decomposition's eigenvalue, with the same warning
run nullfree --bed $P/null --pca --npc 10 --thread 2 --out nullfree
expect_rc nullfree 0
paste <(evs nullfree.pca.res) <(sed -n 2,11p nullfull.pp2) | awk '{ e = $1 - $3; if (e < 0) e = -e; if (e > 2e-4) { print; bad = 1 } } END { exit bad }' \
	|| fail "null: the products' eigenvalues differ from the full decomposition's"
expect_has nullfree.err "The eigenvalues of PC1 to PC10 lie within 1% of their neighbours"
expect_lacks power1.err "lie within 1% of their neighbours"
finish
