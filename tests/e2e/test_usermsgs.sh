# What a user with PLINK and GEMMA habits reads: PLINK's filter spellings
# answered with the KORVAN form beside the message, the log saying what
# each step used (the count each filter removed, the variants and the
# --cormaf cut of the relatedness matrix and the PCA, h^2), no note where a
# fit's fallback is sound, and progress counters on a terminal only.
# Reference figures: plink1.9 on tests/data/plink/rnd without its phenotype
# (every sample a founder) and GEMMA's null model of tests/data/gemma,
# made by tests/data/peers/make_peers.sh (peers.txt).
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink/fx
R=$DATA/plink/rnd
G=$DATA/gemma
P=$DATA/peers
GARGS="--bed $G/fx --sampvar $G/fx.pheno --pname Y --cname C1,C2 --cor $G/fx.cXX.txt.gz"
# perfam: families A and B have IIDs 1, 2 and 3, family C 1 and 2
PF=$DATA/bad/perfam
MG=$DATA/vcf/mrg_
# two phenotypes of one value each (one with a missing value), a third
# that varies
awk 'BEGIN { print "FID IID Q1 Q2 Q3" } { print $1, $2, (NR == 2 ? -9 : 3), 0.5, NR }' "$FX.fam" >one.txt

# name | arguments (as typed) | err or log | text that must be there | text that must not
while IFS='|' read -r name args where want lack; do
	[ -z "$name" ] && continue
	eval "run $name $args --out $name"
	f=$name.$where
	[ "$where" = err ] && { plain $name.err >$name.txt; f=$name.txt; }
	expect_has "$f" "$want"
	[ -n "$lack" ] && expect_lacks "$f" "$lack"
done <<EOF
maf|--bed $FX --maf 0.01|err|PLINK's --maf 0.01 is --filmaf "<0.01" in KORVAN|
mafmsg|--bed $FX --maf 0.01|err|Failed to open [Pre-defined MAF] file [0.01]|
hwe|--bed $FX --hwe 1e-6|err|PLINK's --hwe 1e-6 is --filhwe "<1e-6" in KORVAN|
hwemsg|--bed $FX --hwe 1e-6|err|Invalid --hwe mode [1e-6], 'all' or 'founder' is allowed|
geno|--bed $FX --geno 0.05|err|PLINK's --geno 0.05 is --filgvar "<0.95" in KORVAN|Did you mean --genoctrl
mind|--bed $FX --mind 0.05|err|PLINK's --mind 0.05 is --filgind "<0.95" in KORVAN|
maxmaf|--bed $FX --max-maf 0.2|err|PLINK's --max-maf 0.2 is --filmaf ">0.2" in KORVAN|
mac|--bed $FX --mac 3|err|PLINK's --mac 3 is --filmac "<3" in KORVAN|
hwemode|--bed $FX --hwe founders|err|Invalid --hwe mode [founders], 'all' or 'founder' is allowed|PLINK's
qchwe|--bed $R --filhwe "<0.01"|log|[_finalize] --filhwe: 28 variants removed|
qcgeno|--bed $R --filgvar "<0.95"|log|[_finalize] --filgvar: 170 variants removed|
qcmaf|--bed $R --filmaf "<0.2"|log|[_finalize] --filmaf: 38 variants removed|
qcmind|--bed $R --filgind "<0.95"|log|[_finalize] --filgind: 13 samples removed|
qcboth|--bed $R --filgvar "<0.95" --filhwe "<0.01" --filmaf "<0.2" --filtreport|log|[_finalize] --filgvar: 154 variants removed|
cor|--bed $R --makecor|log|[NOTE] The relatedness matrix uses [300] of [300] variants: the autosomal ones whose allele frequency (PPP) lies in --cormaf (0.05,1] ([0] outside it, [0] not autosomal)|
corcut|--bed $R --makecor --cormaf "[0.3,1]"|log|of [300] variants: the autosomal ones whose allele frequency (PPP) lies in --cormaf [0.3,1]|
pca|--bed $R --pca --npc 2|log|[NOTE] The PCA's relatedness matrix uses [300] of [300] variants|
h2|$GARGS --heritability|log|[cTestScoreAnalysis] Phenotype [Y] : h^2 [0.755332] (SE [0.0773466]), sig2g [4.32946], sig2 [1.40241] (REML)|
aifall|$GARGS --heritability --aithr 1e-300|err|h^2 [0.755332]|did not converge
aiverb|$GARGS --heritability --aithr 1e-300 --verbose|err|[1]th phenotype did not converge by the average-information fit; the spectral fit (the same REML maximum, found on the eigenbasis of the relatedness) gave its estimates, which can be used|
ainospec|$GARGS --heritability --aithr 1e-300 --nospecdcmp|err|its estimates are the moment start values, not a fit, and should not be used|
remiid|--bed $PF --nodata --remsamp 1 --makebed|err|[_finalize] [WARNING] IID [1] of the inline --remsamp list named one sample, the first read with it (family [A]); [2] samples of other families with this IID were left alone and kept (a list file of FID and IID lines names each sample)|
remiidn|--bed $PF --nodata --remsamp 1,2|err|[_finalize] [2] samples matched the removal list of --remsamp [1,2] and were removed|
seliid|--bed $PF --nodata --selsamp 3,2 --makebed|err|IID [3] of the inline --selsamp list named one sample, the first read with it (family [A]); [1] samples of other families with this IID were left alone and not selected|
seliid2|--bed $PF --nodata --selsamp 3,2 --makebed|err|IID [2] of the inline --selsamp list named one sample, the first read with it (family [A]); [2] samples of other families with this IID were left alone and not selected|
remkey|--bed $PF --nodata --remsamp $PF.rm --makebed|err|[_finalize] [1] samples matched the removal list|of the inline
onevalue|--bed $FX --sampvar one.txt --pname Q1,Q2,Q3 --freq|err|[_finalize] [WARNING] Phenotype [Q1] consists of single value [3], cannot continue!|
onevalue2|--bed $FX --sampvar one.txt --pname Q1,Q2,Q3 --freq|err|[_finalize] [WARNING] Phenotype [Q2] consists of single value [0.5], cannot continue!|Phenotype [Q3] consists
onevalue3|--bed $FX --sampvar one.txt --pname Q1,Q2,Q3 --freq|err|[_finalize] [WARNING] At least one of phenotype have problem, please check it!|
onevalueno|--bed $FX --sampvar one.txt --pname Q3 --freq|err|[_finalize] 12[?] individuals read|At least one of phenotype
mergebad|--bed ${MG}a --merge ${MG}b.bed --mergemode 9 --makebed|err|[qzInitData] Merge start, mode is [9] (Invalid merge mode)|Unknown merge mode
mergezero|--bed ${MG}a --merge ${MG}b.bed --mergemode 0 --makebed|err|[qzInitData] Merge start, mode is [0] (Invalid merge mode)|
EOF

# An inline IID is used up by its first sample: the other families keep
# theirs (--remsamp) or are left out (--selsamp)
for f in "remiid:A 2,A 3,B 1,B 2,B 3,C 1,C 2," "seliid:A 2,A 3,"; do
	IFS=: read -r name want <<<"$f"
	got=$(cut -d' ' -f1,2 $name.fam | tr '\n' ,)
	[ "$got" = "$want" ] || fail "$name: kept $got, expected $want"
done
# the closing line of the single-value check comes once, after the
# phenotypes it names; the run goes on and writes its tables
[ "$(plain onevalue.err | grep -c 'At least one of phenotype have problem')" = 1 ] || fail "closing line of the single-value check"
expect_rc onevalue 0
expect_file onevalue.founders.maf

# The counts of the filters and of plink1.9 (peers.txt) are one figure:
# a filter judged alone removes what PLINK's filter of the same threshold
# removes
for f in "hwe 0.01:qchwe:--filhwe" "geno 0.05:qcgeno:--filgvar" "maf 0.2:qcmaf:--filmaf"; do
	IFS=: read -r peer name opt <<<"$f"
	want=$(awk -v k="plink1.9 --$peer" -F'\t' '$1 == k { print $2 }' "$P/peers.txt")
	got=$(sed -n "s/.*\] $opt: \([0-9]*\) variants removed/\1/p" $name.log)
	[ -n "$want" ] && [ "$want" = "$got" ] || fail "$opt: $got removed, plink1.9 --$peer $want"
done
# a variant failing several filters is counted once, under the first: the
# lines add up to the removed list
n=$(($(wc -l <qcboth.filt.variant.lst) - 1))
s=$(sed -n 's/.*\] --fil[a-z]*: \([0-9]*\) variants removed/\1/p' qcboth.log | awk '{ s += $1 } END { print s }')
[ "$n" = "$s" ] || fail "filter lines sum to $s, the removed list holds $n"
# h^2 is GEMMA's vg / (vg + ve) of the same fit (GEMMA prints 6 digits)
h=$(sed -n 's/.*h^2 \[\([0-9.]*\)\].*/\1/p' h2.log)
awk -F'= ' -v h="$h" '/vg estimate/ { g = $2 } /ve estimate/ { e = $2 }
	END { d = g / (g + e) - h; exit !(h != "" && d < 2e-6 && d > -2e-6) }' "$G/gemma_null.txt" ||
	fail "GEMMA's vg / (vg + ve) is not the h^2 [$h] of the log"

# Counters ("...\r") go to a terminal only: a redirected standard error and
# the log get the final lines, no carriage return (a VCF export of 200
# variants wrote one every 100)
run vcf --bed "$DATA/boost/sim" --makevcf --out vcf
expect_rc vcf 0
[ "$(tr -cd '\r' <vcf.err | wc -c)" = 0 ] || fail "carriage returns in a redirected standard error"
[ "$(tr -cd '\r' <vcf.log | wc -c)" = 0 ] || fail "carriage returns in the log"
expect_has vcf.err "[200/200] variants exported"
finish
