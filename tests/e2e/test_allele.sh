#!/bin/bash
# The counted allele does not depend on which options a run adds: every
# result file of a run names the founders' minor allele whatever option
# computes the frequencies first (none, --freq, a frequency filter, --miss,
# --hwe), and keeps it after the resize even where the kept samples'
# frequency passes 0.5; the analyses agree with PLINK 1.9 (minor allele, r
# of every pair), the exports write the alleles in the order read (PLINK
# 1.9 --keep-allele-order).  References: tests/data/allele/make_refs.sh.
source "$(dirname "$0")/lib.sh"
R=$DATA/plink/rnd
A=$DATA/allele

# --- The counted allele ---------------------------------------------------
# name | options that compute the frequencies at another point
while IFS='|' read -r name opts; do
	[ -z "$name" ] && continue
	run $name --bed "$R" --ld --boost --quickepi --thrboost 1000 --makebed --out $name $opts
	expect_rc $name 0
done <<EOF2
base|
freq|--freq all
incmaf|--incmaf [0,1]
miss|--miss
hwe|--hwe all
EOF2
for v in freq incmaf miss hwe; do
	for f in ld.res boost.marginal.res qepi.summary.res bim bed; do
		cmp -s base.$f $v.$f || fail "$v: $f differs from the run without it: $(diff base.$f $v.$f | head -3)"
	done
done
# ALT of the analyses = PLINK's minor allele (founders), in both files; at
# an exact tie (minor-allele count = number of samples with a call, every
# rnd sample a founder) the allele of the smaller text, where PLINK keeps
# the .bim's order (tie.lst: the tied variants whose allele differs)
awk -F'\t' -v OFS='\t' 'NR == FNR { if (FNR > 1 && $6 == $8) t[$2] = 1; next }
	($1 in t) && $3 < $2 { x = $2; $2 = $3; $3 = x; print $1 >"tie.lst" } 1' freq.all.maf "$A/rnd.frq" >want.frq
[ "$(cat tie.lst 2>/dev/null)" = v6 ] || fail "rnd: tied variants of another allele than PLINK's: $(cat tie.lst 2>/dev/null)"
for f in boost.marginal.res qepi.summary.res; do
	bad=$(awk -F'\t' 'NR == FNR { a[$1] = $2; next } FNR > 1 && a[$2] != $4 { b++ } END { print b + 0 }' \
		want.frq base.$f)
	[ "$bad" = 0 ] || fail "$f: $bad variants whose ALT is not PLINK's minor allele"
done
bad=$(awk -F'\t' 'NR == FNR { a[$1] = $2; next } FNR > 1 && a[$2] != $4 { b++ } END { print b + 0 }' \
	want.frq freq.all.maf)
[ "$bad" = 0 ] || fail "all.maf: $bad variants whose MINOR is not PLINK's minor allele"
# r of every pair on one chromosome = PLINK's (printed to 6 digits; the
# sign turned where one variant of the pair counts the other allele)
r=$(awk -F'\t' 'NR == FNR { t[$1] = 1; next } FILENAME == ARGV[2] { r[$1 "/" $2] = (($1 in t) != ($2 in t)) ? -$3 : $3; next }
	FNR > 1 && ($1 "/" $2) in r { n++; d = r[$1 "/" $2] - $3; if (d < 0) d = -d; if (d > 2e-6 + 1e-5 * ($3 < 0 ? -$3 : $3)) b++ }
	END { print n + 0, b + 0 }' tie.lst "$A/rnd.ld" base.ld.res)
[ "$r" = "14850 0" ] || fail "ld.res r vs PLINK --r: compared/bad $r"
# the export writes the order read: the input fileset, PLINK's
# --keep-allele-order .bim
cmp -s base.bed "$R.bed" || fail "--makebed changes the .bed"
cmp -s base.bim "$R.bim" || fail "--makebed changes the .bim"
[ "$(tr -s ' \t' '  ' <"$A/rnd.kao.bim")" = "$(tr -s ' \t' '  ' <base.bim)" ] || fail ".bim differs from PLINK's --keep-allele-order"
# the export's genotypes read back count the same alleles
run back --bed base.bed --ld --out back
cmp -s back.ld.res base.ld.res || fail "ld.res of the exported fileset differs"

# A sample filter of the finalisation (--filcase) after the frequencies:
# the table written before the resize and the one after it name the same
# allele, also for the variants whose minor allele among the kept controls
# is the other one (PLINK --filter-controls)
run fc --bed "$R" --filcase --freq all --miss --hwe all --out fc
expect_rc fc 0
n=$(awk -F'\t' 'NR == FNR { a[$1] = $2; next } FNR > 1 && a[$2] != $4 { n++ } END { print n + 0 }' "$A/rnd.ctrl.frq" fc.all.maf)
[ "$n" -gt 0 ] || fail "no variant whose controls' minor allele differs (the case this checks)"
for f in variant.miss.lst all.hwe; do
	bad=$(awk -F'\t' 'NR == FNR { if (FNR > 1) a[$2] = $4; next } FNR > 1 && a[$2] != $4 { b++ } END { print b + 0 }' \
		fc.all.maf fc.$f)
	[ "$bad" = 0 ] || fail "fc: $bad variants whose ALT in $f differs from all.maf's MINOR"
done

# The summary notice of the quick test ends its line
grep -q 'Summary of quick epistasis test is exported to \[base.qepi.summary.res\]$' base.log \
	|| fail "the summary notice does not end its line: $(grep -a 'Summary of quick' base.log | head -1)"

finish
