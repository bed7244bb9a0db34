# Quality-control steps of the finalisation: Hardy-Weinberg tables against
# PLINK 1.9 --hardy (tests/data/qc/oracle_plink.sh), the HWE and
# missingness filters, and the inbreeding table against PLINK's --het
# counts.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink
QC=$DATA/qc

# hwe_vs <ours> <plink rows>: every autosomal variant has the same genotype
# counts (either allele order) and the exact p-value to PLINK's 4 digits
hwe_vs() {
	awk -F'\t' 'NR==FNR { g[$2]=$3; p[$2]=$4; next }
		FNR>1 && ($2 in g) { n++
			split($5, a, "/"); split(g[$2], b, "/")
			if (!((a[1]==b[1] && a[3]==b[3]) || (a[1]==b[3] && a[3]==b[1])) || a[2]!=b[2]) { print "geno", $2, $5, g[$2]; bad++ }
			d = $9 - p[$2]; if (d < 0) d = -d
			if (d > 5e-4 * p[$2] + 1e-300) { print "p", $2, $9, p[$2]; bad++ } }
		END { if (bad || n == 0) { print n, bad; exit 1 } }' "$2" "$1" || fail "$1 differs from $2"
}

run ha --bed "$FX/rnd.bed" --hwe all --out ha
expect_rc ha 0
expect_has ha.err "Computed HWEs from all samples are exported to [ha.all.hwe]"
expect_has ha.all.hwe $'CHR\tVARIANT\tPOS\tALT\tGENO\tO(HET)\tE(HET)\tSTAT_HWE\tP_EXACTHWE\tP_ASYMHWE\tNIND'
hwe_vs ha.all.hwe "$QC/plink_rnd.hwe"
[ "$(wc -l <ha.all.hwe)" = 301 ] || fail "all.hwe rows"

run hf --bed "$FX/fx.bed" --hwe --out hf
expect_has hf.err "Computed HWEs from only founder samples are exported to [hf.founders.hwe]"
hwe_vs hf.founders.hwe "$QC/plink_fx_founders.hwe"

run hbad --bed "$FX/fx.bed" --hwe some --out hbad
expect_rc hbad 1
expect_has hbad.err "[some]"
expect_nofile hbad.all.hwe
expect_nofile hbad.founders.hwe

# --filhwe alone: the founder table after the warning, then the filter on
# the exact p-values
run fh --bed "$FX/rnd.bed" --filhwe "[0,0.05]" --makebed --out fh
expect_rc fh 0
expect_has fh.err "--hwe is not defined, assumed to be 'founder'"
expect_file fh.founders.hwe
n_low=$(awk -F'\t' 'NR>1 && $9<=0.05' fh.founders.hwe | wc -l)
[ "$n_low" -gt 0 ] || fail "no variant with p <= 0.05 in the fixture"
[ "$(wc -l <fh.bim)" = $((300 - n_low)) ] || fail "--filhwe kept $(wc -l <fh.bim), expected $((300 - n_low))"
awk -F'\t' 'NR>1 && $9<=0.05 {print $2}' fh.founders.hwe >fh.low
awk 'NR==FNR {low[$1]=1; next} ($2 in low) {exit 1}' fh.low fh.bim || fail "--filhwe kept a low p-value"
run ih --bed "$FX/rnd.bed" --inchwe "[0,0.05]" --makebed --out ih
[ "$(wc -l <ih.bim)" = "$n_low" ] || fail "--inchwe kept $(wc -l <ih.bim), expected $n_low"

# Edge cases of the table: a monomorphic founder variant (asymptotic 1,
# exact 1) and its all-sample row (asymptotic NA)
grep -P '\t0/0/9\t' hf.founders.hwe | head -1 >hf.mono || true
if [ -s hf.mono ]; then
	awk -F'\t' '$9!=1 || $10!=1 {exit 1}' hf.mono || fail "monomorphic founder row: $(cat hf.mono)"
fi
run hm --bed "$FX/fx.bed" --hwe all --out hm
awk -F'\t' 'NR>1 { split($5, a, "/"); if ((a[1]==0 && a[2]==0) || (a[2]==0 && a[3]==0)) { if ($10!="NA" || $9!=1) bad=1; n++ } }
	END { exit bad }' hm.all.hwe || fail "monomorphic all-sample rows"

# --mistest: the p-value of each variant is Fisher's test of missingness by
# case status; the filter marks those in range
run mt --bed "$FX/rnd.bed" --mistest --out mt
expect_rc mt 0
expect_has mt.err "Result of variant-level missingness test by dichotomous trait is exported to [mt.mistest.res]"
expect_has mt.mistest.res $'CHR\tVARIANT\tPOS\tALT\tPHENOTYPE'
[ "$(wc -l <mt.mistest.res)" = 301 ] || fail "mistest rows"
n_mt=$(awk -F'\t' 'NR>1 && $5<=0.5' mt.mistest.res | wc -l)
run fmt --bed "$FX/rnd.bed" --filmistest "[0,0.5]" --makebed --out fmt
[ "$(wc -l <fmt.bim)" = $((300 - n_mt)) ] || fail "--filmistest kept $(wc -l <fmt.bim), expected $((300 - n_mt))"
run imt --bed "$FX/rnd.bed" --incmistest "[0,0.5]" --makebed --out imt
[ "$(wc -l <imt.bim)" = "$n_mt" ] || fail "--incmistest kept $(wc -l <imt.bim), expected $n_mt"
run mtpr --bed "$FX/rnd.bed" --mistest --pvalrange "[0,0.5]" --out mtpr
[ "$(wc -l <mtpr.mistest.res)" = $((n_mt + 1)) ] || fail "--pvalrange rows"

# --inbreed: the observed homozygotes and the genotypes used agree with
# PLINK's --het; F follows from them and the expected count
run ib --bed "$FX/rnd.bed" --inbreed --out ib
expect_rc ib 0
expect_has ib.err "Sample-wise inbreeding coefficient F is exported to [ib.inbreed.coef.res]"
expect_has ib.inbreed.coef.res $'FID\tIID\tOBSHOM\tEXPHOM\tMAC\tF'
awk -F'\t' 'NR==FNR { if (FNR>1) { o[$2]=$3; n[$2]=$5 }; next }
	FNR>1 { m++; if (o[$2]!=$3 || n[$2]!=$5) bad++
		f = ($3 - $4) / ($5 - $4); d = f - $6; if (d < 0) d = -d; if (d > 1e-4) bad++ }
	END { exit (bad || m != 37) }' "$QC/plink_het.het" ib.inbreed.coef.res || fail "inbreed differs from --het counts"

# --mendel: error counts per child and per variant against PLINK 1.9's
# --mendel on a pedigree with known errors (autosomes)
run md --bed "$QC/mendel.bed" --mendel --verbose --out md
expect_rc md 0
expect_has md.err "Family-wise Mendelian error report"
awk -F'\t' 'NR==FNR { n[$1"\t"$2]=$3; next } FNR>1 { m++; if (n[$1"\t"$2]!=$3) bad++ }
	END { exit (bad || m != 4) }' "$QC/plink_mendel.kid" md.mendel.sample.res || fail "per-child errors differ from PLINK"
awk -F'\t' 'NR==FNR { n[$1]=$2; next } FNR>1 { m++; if (n[$2]+0 != ($5=="NA"?0:$5)) bad++ }
	END { exit (bad || m != 60) }' "$QC/plink_mendel.var" md.mendel.variant.res || fail "per-variant errors differ from PLINK"
[ "$(($(wc -l <md.mendel.all.res) - 1))" = "$(awk '{s+=$3} END {print s}' "$QC/plink_mendel.kid")" ] \
	|| fail "mendel.all.res rows"
expect_has md.mendel.family.res $'D\tNA\tNA\tNA'
run mdr --bed "$QC/mendel.bed" --mendel --remna --out mdr
expect_lacks mdr.mendel.family.res $'D\tNA'
# family C has 6 errors over 118 genotypes (0.051): removed by [0.05,1],
# kept by [0.06,1]
run mff --bed "$QC/mendel.bed" --filmendelfam "[0.05,1]" --makebed --out mff
[ "$(grep -c '^C ' mff.fam)" = 0 ] && [ "$(wc -l <mff.fam)" = 10 ] || fail "--filmendelfam [0.05,1]: $(cut -d' ' -f2 mff.fam | tr '\n' ' ')"
run mff2 --bed "$QC/mendel.bed" --filmendelfam "[0.06,1]" --makebed --out mff2
[ "$(wc -l <mff2.fam)" = 14 ] || fail "--filmendelfam [0.06,1] removed samples"
# a sample without a checked genotype (founders, D3 of an absent father)
# has no rate, which lies in no range: the inc form removes it, and C4
# (0.068) leaves with [0,0.05]; the family form keeps A and B only
run mis --bed "$QC/mendel.bed" --incmendelsamp "[0,0.05]" --makebed --out mis
[ "$(cut -d' ' -f2 mis.fam | tr '\n' ' ')" = "A3 B3 C3 " ] || fail "--incmendelsamp: $(cut -d' ' -f2 mis.fam | tr '\n' ' ')"
run mif --bed "$QC/mendel.bed" --incmendelfam "[0,0.05]" --makebed --out mif
[ "$(cut -d' ' -f1 mif.fam | uniq | tr '\n' ' ')" = "A B " ] || fail "--incmendelfam: $(cut -d' ' -f2 mif.fam | tr '\n' ' ')"
run mfv --bed "$QC/mendel.bed" --filmendelvar "(0,1]" --makebed --out mfv
n_err=$(awk '$2>0' "$QC/plink_mendel.var" | wc -l)
[ "$(wc -l <mfv.bim)" = $((60 - n_err)) ] || fail "--filmendelvar kept $(wc -l <mfv.bim)"

# Sex chromosomes and mitochondrion (tests/data/qc/make_mendel_sex.py): a
# son's X is checked against his mother only, Y against the father, MT
# against the mother; heterozygous haploid codes are not judged
run sx --bed "$QC/sexchr.bed" --mendel --out sx
expect_rc sx 0
printf '0 2\n2 2\n0 2\n2 2\n0 2\n0 1\n0 1\n1 1\n0 2\n1 2\n1 2\n' >sx.want
awk -F'\t' 'NR>1 {print $5, $6}' sx.mendel.variant.res | cmp -s sx.want - || fail "sex-chromosome verdicts: $(cat sx.mendel.variant.res)"
expect_has sx.mendel.sample.res $'T\tS\t5\t10\t0.5'
expect_has sx.mendel.sample.res $'T\tD\t2\t9\t0.222222'

# Quality control on X, Y, XY and MT (tests/data/qc/make_sexqc.py: males
# hemizygous, females without Y calls, samples of unknown sex) against
# PLINK 1.9 and PLINK 2 (tests/data/qc/oracle_sexqc.sh).  X is tested on
# the samples with two copies (PLINK 1.9 --hardy); Y, MT and X without such
# a sample have no test (NA, kept by the filters); on Y only the males
# count, for the variant and for the sample missingness; allele counts give
# a male one copy on X and Y (PLINK 2 --freq counts)
SQ=$QC/sexqc
run sq --bed "$SQ.bed" --hwe all --freq --miss --out sq
expect_rc sq 0
run sqf --bed "$SQ.bed" --hwe --out sqf
awk -F'\t' 'NR==FNR { g[$1]=$2; p[$1]=$3; next }
	FNR>1 { n++; hap = $1=="Y" || $1=="MT" || g[$2]=="0/0/0"
		if (hap) { if ($9!="NA" || $10!="NA") { print "untested", $2, $9, $10; bad++ }; next }
		split($5, a, "/"); split(g[$2], b, "/")
		if (!((a[1]==b[1] && a[3]==b[3]) || (a[1]==b[3] && a[3]==b[1])) || a[2]!=b[2]) { print "geno", $2, $5, g[$2]; bad++ }
		d = $9 - p[$2]; if (d < 0) d = -d
		if (d > 5e-4 * p[$2]) { print "p", $2, $9, p[$2]; bad++ } }
	END { if (bad || n != 12) { print n, bad; exit 1 } }' "$QC/plink_sexqc.hwe" sq.all.hwe \
	|| fail "sex-chromosome HWE differs from plink1.9 --hardy"
cut -f1-4,6- sq.all.hwe | tail -n +2 >sq.rows
cut -f1-4,6- sqf.founders.hwe | tail -n +2 | cmp -s sq.rows - || fail "founder HWE rows differ (every sample a founder)"
expect_has sq.all.hwe $'Y\ty0\t1700\tG\t2/0/18\t0\tNA\tNA\tNA\tNA\t20'
# missingness: per variant (Y over the males) and per sample (a non-male
# sample's Y is none of its calls), as PLINK 1.9 --missing
awk -F'\t' 'NR==FNR { m[$1]=$2; g[$1]=$3; next }
	FNR>1 { n++; if ($5!=m[$2] || ($6 - m[$2]/g[$2])^2 > 1e-10) { print $2, $5, $6, m[$2], g[$2]; bad++ } }
	END { exit (bad || n != 12) }' "$QC/plink_sexqc.lmiss" sq.variant.miss.lst || fail "variant.miss.lst differs from plink1.9"
awk -F'\t' 'NR==FNR { m[$1]=$2; g[$1]=$3; next }
	FNR>1 { n++; if ($3!=m[$2] || ($4 - m[$2]/g[$2])^2 > 1e-10) { print $2, $3, $4, m[$2], g[$2]; bad++ } }
	END { exit (bad || n != 64) }' "$QC/plink_sexqc.imiss" sq.sample.miss.lst || fail "sample.miss.lst differs from plink1.9"
# missingness by case status: on Y among the males (PLINK 1.9 --test-missing)
run sqm --bed "$SQ.bed" --mistest --out sqm
awk -F'\t' 'NR==FNR { p[$1]=$2; next }
	FNR>1 { n++; d = $5 - p[$2]; if (d < 0) d = -d; if (d > 5e-4 * p[$2]) { print $2, $5, p[$2]; bad++ } }
	END { exit (bad || n != 12) }' "$QC/plink_sexqc.mistest" sqm.mistest.res || fail "mistest differs from plink1.9 --test-missing"
# allele counts: MAC and MAF of the minor allele as PLINK 2 counts copies
# (on MT as PLINK 1.9: two copies a call, the same MAF)
awk -F'\t' 'NR==FNR { a[$1]=$2; c[$1]=$3; o[$1]=$4; next }
	FNR>1 { n++; mac = ($4==a[$2]) ? c[$2] : o[$2] - c[$2]; if ($1=="MT") { mac *= 2; o[$2] *= 2 }
		if ($6!=mac || ($3!=a[$2] && $4!=a[$2])) { print "mac", $2, $6, mac; bad++ }
		d = mac / o[$2] - $5; if (d < 0) d = -d; if (d > 1e-5) { print $2, $5, $6, mac, o[$2]; bad++ } }
	END { exit (bad || n != 12) }' "$QC/plink2_sexqc.acount" sq.founders.maf || fail "allele counts differ from plink2 --freq counts"
# the filters on these tables, each case: option, range, the variants (or
# samples) the peers keep
hwe_keep() { awk -F'\t' -v t="$1" '$2=="0/0/0" || $3>=t || $1 ~ /^(y|mt)/ {print $1}' "$QC/plink_sexqc.hwe"; }
hwe_keep 0 >sq.all; hwe_keep 0.6 >sq.h06
while IFS='|' read -r opt rng want list; do
	run sqk --bed "$SQ.bed" "$opt" "$rng" --makebed --out sqk
	awk '{print $2}' "sqk.$list" >sqk.got
	cmp -s "$want" sqk.got || fail "$opt $rng kept $(tr '\n' ' ' <sqk.got)"
done <<EOF2
--filhwe|<1e-6|sq.all|bim
--filhwe|<0.6|sq.h06|bim
--inchwe|[0.6,1]|sq.h06|bim
--filgvar|<0.95|$QC/plink2_sexqc.geno05|bim
--incgvar|[0.95,1]|$QC/plink2_sexqc.geno05|bim
--filgind|<0.85|$QC/plink2_sexqc.mind15|fam
EOF2
# the log's genotyping rate counts the calls of the missingness tables (a
# non-male's Y none of them): PLINK 1.9's per-variant counts summed; PLINK
# itself prints the mean of the variants' rates (plink_sexqc.genorate)
rate=$(awk '{ m += $2; g += $3 } END { printf "genotyping rate : %.2f%% [%d/%d]", 100 * (1 - m / g), g - m, g }' \
	"$QC/plink_sexqc.lmiss")
expect_has sq.err "Total $rate"
expect_has sqk.err "Pre-resize $rate"
# VCF input (the same calls, haploid where one copy is carried): its
# tables are those of the .bed, and the sample rate filters apply as to
# every input, a non-male's Y none of its calls; sexes from --fam, or none
# known without it (plink2 --vcf --mind with and without --update-sex)
run sqv --vcf "$SQ.vcf" --fam "$SQ.fam" --miss --out sqv
for t in sample.miss.lst variant.miss.lst; do cmp -s "sq.$t" "sqv.$t" || fail "VCF $t differs from the .bed's"; done
expect_has sqv.err "Total $rate"
while read -r sexes mind; do
	fam=(); [ "$sexes" = fam ] && fam=(--fam "$SQ.fam")
	r=$(awk -v m="$mind" 'BEGIN { print 1 - m }')
	awk -v s="$sexes" -v m="$mind" '$1 == s && $2 == m { print $3 }' "$QC/plink2_sexqc_vcf.mind" >sqv.want
	for f in "--filgind|<$r" "--incgind|[$r,1]"; do
		run sqv "${fam[@]}" --vcf "$SQ.vcf" "${f%%|*}" "${f#*|}" --makebed --out sqv
		awk '{ print $2 }' sqv.fam | cmp -s sqv.want - || fail "VCF ($sexes) ${f/|/ } kept $(awk '{ print $2 }' sqv.fam | tr '\n' ' ')"
		expect_has sqv.err "${f%%|*}: $((64 - $(wc -l <sqv.want))) samples removed"
	done
done <<EOF2
fam 0.05
fam 0.15
nosex 0.05
nosex 0.15
EOF2
# without any male nobody is known to carry Y: its allele counts take the
# calls as coded (MAF = MAC / 2 NIND), its missingness has no rate (NA),
# and the rate filter keeps it
cp "$SQ.bed" nm.bed; cp "$SQ.bim" nm.bim; awk '{$5 = 0; print}' "$SQ.fam" >nm.fam
run nm --bed nm.bed --freq --miss --filgvar "<0.95" --makebed --out nmo
expect_rc nm 0
awk -F'\t' '$1=="Y" { n++; d = $6 / (2 * $8) - $5; if (d * d > 1e-10) bad++ } END { exit (bad || n != 2) }' nmo.founders.maf \
	|| fail "Y without a male: $(grep ^Y nmo.founders.maf | tr '\n' ' ')"
[ "$(awk -F'\t' '$1=="Y" {print $6}' nmo.variant.miss.lst | tr '\n' ' ')" = "NA NA " ] || fail "Y rate without a male: $(grep ^Y nmo.variant.miss.lst)"
[ "$(awk '$1==24' nmo.bim | wc -l)" = 2 ] || fail "--filgvar removed a Y variant without a male"

# Family structure: the nuclear families of the fixture with --ncsummary
run nc --bed "$FX/fx.bed" --ncsummary --out nc
expect_rc nc 0
printf 'Nuclear family [GHOST,M2]\nBoth-founder\n\tChild K1\nNuclear family [P1,M1]\nBoth-founder\n\tChild C1\n\tChild C2\n' >nc.want
cmp -s nc.want nc.structure.nucl.fam || fail "structure.nucl.fam: $(cat nc.structure.nucl.fam)"
expect_lacks nc.err "identical"
# half-siblings (F with M1 and M2), a placeholder mate (V) of a non-founder
# (k, so no "Both-founder"), on the fixture's genotypes
cp "$FX/fx.bed" p.bed; cp "$FX/fx.bim" p.bim; cp "$QC/ped.fam" p.fam
run ped --bed p.bed --ncsummary --out ped
expect_rc ped 0
printf 'Nuclear family [F,M1]\nBoth-founder\n\tChild c1\nNuclear family [F,M2]\nBoth-founder\n\tChild c2\n' >ped.want
printf 'Nuclear family [U,W]\nBoth-founder\n\tChild k\nNuclear family [a,b]\nBoth-founder\n\tChild c\n' >>ped.want
printf 'Nuclear family [k,V]\n\tChild g\n' >>ped.want
cmp -s ped.want ped.structure.nucl.fam || fail "structure.nucl.fam of ped.fam: $(cat ped.structure.nucl.fam)"
# unrelated samples: identical structures, no nuclear family
awk '{print "U"NR, $2, 0, 0, $5, $6}' "$FX/fx.fam" >p.fam
run un --bed p.bed --ncsummary --out un
expect_has un.err "This dataset have *identical* family structures"
expect_empty un.structure.nucl.fam
finish
