# The analysis dispatcher: several analyses in one run come out in the
# fixed step order with their notices; a request that is not available
# stops the run at its step, after the earlier steps wrote their results;
# the heterozygosity tables against PLINK 1.9 --het small-sample
# (tests/data/qc/oracle_plink.sh), the variant-level BLUP and the
# relatedness-weighted frequencies against an independent numpy script
# (tests/data/dispatch/make_refs.py).
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink
QC=$DATA/qc
REF=$DATA/dispatch

# line number of the first line holding a text
at() { grep -n -F -- "$2" "$1" | head -1 | cut -d: -f1; }
# in_order <file> <text>...: each text appears, each after the one before
in_order() {
	local f=$1; shift
	local prev=0 n
	for t in "$@"; do
		n=$(at "$f" "$t")
		if [ -z "$n" ]; then fail "$f lacks: $t"; return; fi
		[ "$n" -gt "$prev" ] || fail "$f: '$t' (line $n) comes before line $prev"
		prev=$n
	done
}
# near <ours> <reference> <column ours> <column ref> <key ours> <key ref>:
# every reference row has its value within 1e-5 relative (6 digits printed)
near() {
	awk -F'\t' -v co="$3" -v cr="$4" -v ko="$5" -v kr="$6" '
		NR==FNR { if (FNR>1) r[$kr]=$cr; next }
		FNR>1 { m++; if (!($ko in r)) { print "missing", $ko; bad++; next }
			if (r[$ko]=="nan") { if ($co!="NA") bad++; next }
			d=$co-r[$ko]; if (d<0) d=-d; a=r[$ko]; if (a<0) a=-a
			if (d > 1e-5*a + 1e-9) { print $ko, $co, r[$ko]; bad++ } }
		END { exit (bad || m == 0) }' "$2" "$1" || fail "$1 differs from $2 in column $3"
}

# Several analyses: heterozygosity, variant BLUP, weighted frequencies and
# the variant weights, each with its notice, in the dispatcher's order
run all --bed "$FX/rnd.bed" --het --hethom --variantblup 0.5 --indep --freq blue --makeweight \
	--thread 3 --out all
expect_rc all 0
in_order all.log "37 founders found" \
	"Sample-site het/hom ratios is exported to [all.hethom.res]" \
	"Sample heterozygosity is exported to [all.het.res]" \
	"Compute variant-level BLUP with rho [0.5] and [0] covariates" \
	"Variant-level BLUP is exported to [all.variant.blup]" \
	"Estimated MAF from sample relatedness is exported to [all.estimated.maf]" \
	"MAF calculation by correlation" \
	"PPP calculated" \
	"Loaded/computed variant weights are exported to [all.weight.lst]"
expect_has all.het.res $'FID\tIID\tO(HOM)\tE(HOM)\tN(NM)\tF'
expect_has all.hethom.res $'FID\tIID\tNOBS\tNHET\tHETHOM'
expect_has all.variant.blup $'CHR\tVARIANT\tPOS\tALT\tBLUP'
expect_has all.estimated.maf $'CHR\tSNP\tMAJOR\tMINOR\tpHat\tpObs'
expect_has all.weight.lst $'CHR\tVARIANT\tPOS\tALT\tWEIGHT'
[ "$(wc -l <all.weight.lst)" = 301 ] || fail "weight.lst rows"

# --het against PLINK 1.9: O(HOM) and N(NM) exactly, E(HOM) and F to
# PLINK's four digits.  E(HOM) uses the small-sample factor k/(k-1) of
# each variant's k non-missing alleles as a real number (a whole-number
# quotient would make it 1 and E(HOM) 170.5 instead of 168.8 for S0)
awk -F'\t' 'NR==FNR { if (FNR>1) { o[$2]=$3; e[$2]=$4; n[$2]=$5; f[$2]=$6 }; next }
	FNR>1 { m++
		if (o[$2]!=$3 || n[$2]!=$5) { print "counts", $2; bad++ }
		d=$4-e[$2]; if (d<0) d=-d; if (d > 5e-4*e[$2]) { print "E", $2, $4, e[$2]; bad++ }
		d=$6-f[$2]; if (d<0) d=-d; a=f[$2]; if (a<0) a=-a; if (d > 5e-4*a + 5e-5) { print "F", $2, $6, f[$2]; bad++ } }
	END { exit (bad || m != 37) }' "$QC/plink_het.het" all.het.res || fail "het.res differs from PLINK --het"
# --hethom: the same counts as het.res, HETHOM = NHET / (NOBS - NHET)
awk -F'\t' 'NR==FNR { if (FNR>1) { o[$2]=$3; n[$2]=$5 }; next }
	FNR>1 { m++; if ($3!=n[$2] || $4!=n[$2]-o[$2]) bad++
		r=$4/($3-$4); d=$5-r; if (d<0) d=-d; if (d > 1e-5*r) bad++ }
	END { exit (bad || m != 37) }' all.het.res all.hethom.res || fail "hethom.res disagrees with het.res"
# the same tables with one thread
run one --bed "$FX/rnd.bed" --het --hethom --out one
cmp -s one.het.res all.het.res && cmp -s one.hethom.res all.hethom.res || fail "het tables depend on the thread count"

# Variant BLUP and weighted frequencies against the numpy script
near all.variant.blup "$REF/blup_rho0.5_indep.tsv" 5 3 2 1
awk -F'\t' 'NR==FNR { if (FNR>1) a[$1]=$2; next } FNR>1 && a[$2]!=$4 { bad++ } END { exit bad }' \
	"$REF/blup_rho0.5_indep.tsv" all.variant.blup || fail "variant.blup counts another allele"
# alone, the BLUP is the first to ask for the frequency records (which
# recode the genotypes to the minor allele): the same values
run blup --bed "$FX/rnd.bed" --variantblup 0.5 --indep --out blup
near blup.variant.blup "$REF/blup_rho0.5_indep.tsv" 5 3 2 1
near all.estimated.maf "$REF/estmaf_indep.tsv" 5 2 2 1
near all.estimated.maf "$REF/estmaf_indep.tsv" 6 3 2 1

# A request that halts (here the pathway run without gene definitions)
# stops the run at its own step: the earlier steps have written their
# tables, the later ones have not run
run stop --bed "$FX/rnd.bed" --het --quintar --makeweight --out stop
expect_rc stop 1
expect_has stop.err "[--quintar] option is not allowed when [no set definition]"
expect_file stop.het.res
expect_nofile stop.weight.lst
# the score test on the pedigree relatedness runs end to end
run kin --bed "$FX/rnd.bed" --scoretest --kinship --out kin
expect_rc kin 0
expect_file kin.scoretest.res
expect_file kin.poly.est.res

# Gene-set option pairs are refused before anything is loaded
run pair --bed "$FX/rnd.bed" --set genes.txt --setrandom "[2,5]" --out pair
expect_rc pair 1
expect_has pair.err "[--set] option and [--setrandom] option are mutually exclusive!"
run ldc --bed "$FX/rnd.bed" --ldcontrast --out ldc
expect_rc ldc 1
expect_has ldc.err "This function is under development!"

# Without a dataset only the power calculations could run
run nodata --out nodata
expect_rc nodata 0
expect_has nodata.err "No dataset were found, stop analyses"

finish
