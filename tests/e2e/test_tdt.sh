# Transmission and sibship disequilibrium tests on the fixtures of
# tests/data/tdt (make_fixture.py, make_refs.sh):
#  - TDT on the Mendel-consistent fxc against plink1.9 --tdt (ref_fxc.tdt):
#    STAT vs CHISQ and P_TDT vs P to plink's four printed digits;
#  - SDT on the hand-counted sibships of sib.ped (a child of unknown status
#    left out of its sibship), NA rows and --remna, --pvalrange;
#  - the PHENO column: always in the TDT table, in the SDT table with two
#    or more phenotypes; adjusted tables per phenotype;
#  - one and four threads give identical tables and adjusted tables;
#  - the constructors stop on --blup and on a continuous phenotype.
. "$(dirname "$0")/lib.sh"
T=$DATA/tdt

# within <ours> <col> <ref> <refcol>: every value within half a unit of
# the reference's fourth significant digit (NA only against NA)
within() {
	awk -F'\t' -v c="$2" -v rc="$4" 'NR==FNR { r[$1]=$rc; next }
		FNR>1 { n++; o=$c; w=r[$2]
			if (o=="NA" || w=="NA") { if (o!=w) { print $2, o, w; bad++ } next }
			a=w<0?-w:w; e=0; if (a>0) { while (a>=10) { a/=10; e++ } while (a<1) { a*=10; e-- } }
			tol=(w==0)?1e-12:0.5001*10^(e-3); d=o-w; if (d<0) d=-d
			if (d>tol) { print $2, o, w; bad++ } }
		END { exit (bad || n != 300) }' "$3" "$1" || fail "$1 column $2 differs from $3"
}

run tdt --bed "$T/fxc" --tdt --out tdt
expect_rc tdt 0
expect_has tdt.tdt.res $'CHR\tVARIANT\tPOS\tALT\tPHENO\tSTAT\tP_TDT'
expect_has tdt.err "Result of Transmission Disequilibrium Test is exported to [tdt.tdt.res]"
within tdt.tdt.res 6 "$T/ref_fxc.tdt" 6
within tdt.tdt.res 7 "$T/ref_fxc.tdt" 7

# Sibships: s1 D+ 2, D- 1; s2 D+ 1 (the unknown-status carrier left out);
# s3 monomorphic: NA in both tests
run sib --ped "$T/sib.ped" --tdt --sdt --out sib
expect_rc sib 0
expect_has sib.err "Result of Sibship Disequilibrium Test is exported to [sib.sdt.res]"
head -1 sib.sdt.res | grep -qx $'CHR\tVARIANT\tPOS\tALT\tSTAT\tP_SDT' || fail "one-phenotype SDT header"
expect_has sib.sdt.res $'1\ts1\t100\tT\t0.333333\t0.563703'
expect_has sib.sdt.res $'1\ts2\t200\tT\t1\t0.317311'
expect_has sib.sdt.res $'1\ts3\t300\t<NA>\tNA\tNA'
expect_has sib.tdt.res $'1\ts3\t300\t<NA>\tPHENOTYPE\tNA\tNA'
run remna --ped "$T/sib.ped" --tdt --sdt --remna --out remna
expect_rc remna 0
expect_lacks remna.sdt.res $'\ts3\t'
expect_lacks remna.tdt.res $'\ts3\t'
expect_has remna.sdt.res $'\ts2\t'
run prange --ped "$T/sib.ped" --sdt --pvalrange "[0,0.5]" --out prange
expect_rc prange 0
[ "$(awk 'NR>1' prange.sdt.res | cut -f2 | tr '\n' ' ')" = "s2 " ] || fail "--pvalrange rows of the SDT"

# Two phenotypes, one and four threads, adjusted tables
for n in 1 4; do
	run t$n --bed "$T/fx" --sampvar "$T/fx.traits" --pname D1,D2 --tdt --sdt --adjust --thread $n --out t$n
	expect_rc t$n 0
done
expect_has t4.sdt.res $'CHR\tVARIANT\tPOS\tALT\tPHENO\tSTAT\tP_SDT'
for f in tdt.res sdt.res tdt.D1.adjust.res tdt.D2.adjust.res sdt.D1.adjust.res sdt.D2.adjust.res; do
	expect_file t4.$f
	cmp -s t1.$f t4.$f || fail "$f differs between one and four threads"
done
[ "$(awk -F'\t' 'NR>1 && $5=="D2"' t4.tdt.res | wc -l)" = 300 ] || fail "one TDT row per variant and phenotype"
run adj1 --bed "$T/fxc" --tdt --genoctrl --out adj1
expect_rc adj1 0
expect_has adj1.tdt.adjust.res $'\tP_ORIG\tGC\tP_BON'

# Constructor checks
printf 'FID IID BLUP_PHENOTYPE PRED_PHENOTYPE\nS1 A 0 0\n' >b.blup
run blup --ped "$T/sib.ped" --blup b.blup --sdt --out blup
expect_rc blup 1
expect_has blup.err "[--blup] option and [--sdt] option are mutually exclusive!"
expect_nofile blup.sdt.res
run cont --bed "$T/fx" --sampvar "$T/fx.traits" --pname D1,Q --tdt --out cont
expect_rc cont 1
expect_has cont.err "[2]th phenotype is continuous, TDT cannot be applied"
expect_nofile cont.tdt.res

finish
