# Gene annotation (--annogene, --annorange) seen through the ANNOT column
# of the Hardy-Weinberg table, and the REASON column of "filt.variant.lst"
# for the quality-control filters.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink
QC=$DATA/qc
printf '1 1000 2000 GA\n1\t1500\t3000\tGB\n1 4500 6000 Gene C  \nchr2 600 700 G2\nX 9000 9000 GX\nchrUn 1 2 GU\n' >g.txt
ann() { awk -F'\t' -v v="$2" '$2==v {print $5}' "$1"; }

run a --bed "$FX/fx.bed" --annogene g.txt --hwe all --out a
expect_rc a 0
expect_has a.err "[5] annotation entries loaded"
expect_has a.all.hwe $'CHR\tVARIANT\tPOS\tALT\tANNOT\tGENO'
for x in "rs2|GA" "rs3|GA,GB" "rs1|GB" "rs4|Gene C" "rs5|G2" "rs8|GX" "rs13|<NA>" "rs9|<NA>"; do
	v=${x%%|*}; w=${x#*|}
	[ "$(ann a.all.hwe "$v")" = "$w" ] || fail "annotation of $v: '$(ann a.all.hwe "$v")', expected '$w'"
done

run r --bed "$FX/fx.bed" --annogene g.txt --annorange 1000 --hwe all --out r
for x in "rs1|GA(+1Kbp),GB" "rs2|GA,GB(-500bp)" "rs13|GB(+1Kbp),Gene C(-500bp)" "rs7|G2(-200bp)" "rs5|G2"; do
	v=${x%%|*}; w=${x#*|}
	[ "$(ann r.all.hwe "$v")" = "$w" ] || fail "annotation of $v with --annorange: '$(ann r.all.hwe "$v")', expected '$w'"
done

printf '1 1000 2000\n' >g3.txt
run g3 --bed "$FX/fx.bed" --annogene g3.txt --out g3
expect_rc g3 1
expect_has g3.err "Invalid gene annotation definition format at line [1], expected to have [4] columns but [3] columns found"

# --filgenic / --filintergenic through the annotation
run fg --bed "$FX/fx.bed" --annogene g.txt --filgenic --makebed --out fg
[ "$(wc -l <fg.bim)" = 11 ] || fail "--filgenic kept $(wc -l <fg.bim)"

# REASON of the quality-control filters
run fr --bed "$FX/rnd.bed" --filhwe "[0,0.05]" --filtreport --out fr
awk -F'\t' 'NR>1 && $5!="HWE_TEST" {exit 1}' fr.filt.variant.lst || fail "REASON of --filhwe"
[ "$(wc -l <fr.filt.variant.lst)" -gt 1 ] || fail "no --filhwe line in filt.variant.lst"
run frm --bed "$QC/mendel.bed" --filmendelvar "(0,1]" --filtreport --out frm
awk -F'\t' 'NR>1 && $5!="MENDELIAN_ERROR" {exit 1}' frm.filt.variant.lst || fail "REASON of --filmendelvar"
[ "$(wc -l <frm.filt.variant.lst)" -gt 1 ] || fail "no --filmendelvar line"
run frt --bed "$FX/rnd.bed" --filmistest "[0,0.5]" --filtreport --out frt
awk -F'\t' 'NR>1 && $5!="MISSING_TEST" {exit 1}' frt.filt.variant.lst || fail "REASON of --filmistest"
[ "$(wc -l <frt.filt.variant.lst)" -gt 1 ] || fail "no --filmistest line"
finish
