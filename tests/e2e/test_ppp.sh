# Founder allele frequencies (PPP) on a pedigree with missing founders, X
# and Y variants and a sample of unknown sex, against the hand computation
# of tests/data/ppp/make_ppp.py: the founders alone, every sample
# (--empiall) and the family terms of --usemf; the variant weights of
# --makeweight (1/sd under --mafweight, 1.0 under --noweight).
. "$(dirname "$0")/lib.sh"
P=$DATA/ppp

# ppp_vs <ours: VARIANT in column 2, value in column c> <reference column>
ppp_vs() {
	awk -F'\t' -v c="$2" -v rc="$3" 'NR==FNR { if (FNR>1) r[$1]=$rc; next }
		FNR>1 { m++; d=$c-r[$2]; if (d<0) d=-d; if (d > 5e-6*r[$2]) { print $2, $c, r[$2]; bad++ } }
		END { exit (bad || m != 8) }' "$4" "$1" || fail "$1 differs from $4"
}

for mode in default empiall usemf; do
	opt=""
	[ $mode = default ] || opt="--$mode"
	run $mode --bed "$P/ped.bed" --makeweight --verbose $opt --thread 2 --out $mode
	expect_rc $mode 0
	expect_has $mode.ppp $'CHR\tVARIANT\tPOS\tALT\tPPP'
	ppp_vs $mode.ppp 5 2 "$P/ppp_$mode.tsv"
done
# B3 and B4, whose parents B1 and B2 have no line, are founders; C2 (the
# mother C3 names) is the one missing founder; --usemf keeps B1 and B2 as
# the missing founders it imputes
expect_has default.err "1 missing founders were found"
expect_has default.err "[2] samples (the first [B:B3]) name two parents that are not in the dataset"
expect_has usemf.err "3 missing founders were found"
expect_has default.err "8/8 PPPs were processed"
expect_has usemf.err "[3] missing founders imputed"
# the frequencies do not depend on the thread count
run one --bed "$P/ped.bed" --makeweight --verbose --out one
cmp -s one.ppp default.ppp || fail "PPP depends on the thread count"

# --makeweight: 1/sd of the PPP under --mafweight, 1.0 under --noweight
run mw --bed "$P/ped.bed" --makeweight --mafweight --out mw
expect_rc mw 0
awk -F'\t' 'NR==FNR { if (FNR>1) r[$1]=1/$3; next }
	FNR>1 { m++; d=$5-r[$2]; if (d<0) d=-d; if (d > 5e-6*r[$2]) bad++ }
	END { exit (bad || m != 8) }' "$P/ppp_default.tsv" mw.weight.lst || fail "--mafweight weights differ from 1/sd"
run nw --bed "$P/ped.bed" --makeweight --noweight --out nw
[ "$(awk -F'\t' 'NR>1 && $5=="1.0"' nw.weight.lst | wc -l)" = 8 ] || fail "--noweight weights"

# --founderonly with --usemf stops before anything is computed
run fo --bed "$P/ped.bed" --makeweight --founderonly --usemf --out fo
expect_rc fo 1
expect_has fo.err "[--founderonly] option and [--usemf] option are mutually exclusive!"
expect_nofile fo.weight.lst

finish
