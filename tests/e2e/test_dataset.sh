# Finalisation, resizing and ordering of a dataset read from the binary
# PLINK fixture: genotype and allele updates, masking, sample weights,
# phenotype filters, the window filter, reduction and nullification,
# orders, predefined frequencies and the sample-line options.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink
mk() { mkdir -p "$1"; cp "$FX/fx.bed" "$FX/fx.bim" "$FX/fx.fam" "$1/"; }
bad() {  # name, message, args...
	local name=$1 msg=$2; shift 2
	run "$name" "$@"
	expect_rc "$name" 1
	expect_has "$name.err" "$msg"
}
ids() { awk '{printf "%s%s", (NR>1?",":""), $2}' "$1"; }

# --updgeno: the first sample's genotypes become missing; the resize (the
# all-missing Z1 goes) recounts them
printf -- '-9 -9 -9 -9 -9 -9 -9 -9 -9 -9 -9 -9 -9 -9 -9 -9 -9\n' >ug
run ug --bed "$FX/fx.bed" --updgeno ug --miss --out ug
expect_rc ug 0
expect_has ug.err "Genotype successfully updated to [ug]"
grep -q $'^F1\tP1\t17\t1$' ug.sample.miss.lst || fail "--updgeno did not reach P1"
# without a resize (--nodata keeps Z1) the rewritten calls are counted
# too: the sample table, the total rate and the samples' completeness
run ugn --bed "$FX/fx.bed" --nodata --updgeno ug --miss --out ugn
expect_rc ugn 0
grep -q $'^F1\tP1\t17\t1$' ugn.sample.miss.lst || fail "--updgeno without a resize kept P1's old count"
# (the total counts the calls of the sample table, which leaves out the Y
# calls of the samples that are not male: its NMISS summed, over 221
# calls less those Y calls)
N_ugm=$(awk -F'\t' 'NR > 1 { n += $3 } END { print n }' ugn.sample.miss.lst)
N_ugc=$(awk 'NR == FNR { y += $1 == 24; next } $5 != 1 { k++ } END { print 221 - k * y }' "$FX/fx.bim" "$FX/fx.fam")
expect_has ugn.log "Total genotyping rate : $(awk -v m="$N_ugm" -v c="$N_ugc" 'BEGIN { printf "%.2f", 100 * (1 - m / c) }')% [$((N_ugc - N_ugm))/$N_ugc]"
printf '0 1 7\n' >ugbad
bad ugbad "Genotype alternate file [ugbad] line [1] has invalid genotype at column [3]" --bed "$FX/fx.bed" --updgeno ugbad

# --updallele: A/G of rs1 becomes C/T as the old alleles map
printf 'rs1 A G C T\nrs1 A G G G\n' >ua
run ua --bed "$FX/fx.bed" --nodata --updallele ua --makebed --out ua
expect_has ua.err "--updallele updated [1] variants"
grep -q '^1 rs1 0 3000 C T$' ua.bim || fail "--updallele: $(grep rs1 ua.bim)"
printf 'rs1 A G C\n' >uabad
bad uabad "[allele update information] file [uabad] have invalid number of columns [rsid	orig_al1	orig_al2	upd_al1	upd_al2] in line [1]" \
	--bed "$FX/fx.bed" --updallele uabad

# --nageno: draws with replacement, the count printed is the draws
run nag --bed "$FX/fx.bed" --nodata --nageno 3 --seed 1 --out nag
expect_has nag.err "[3] genotypes are masked to NA by --nageno"

# --sampleweight
awk '{print $1, $2, 2}' "$FX/fx.fam" >sw
run sw --bed "$FX/fx.bed" --nodata --sampleweight sw --out sw
expect_rc sw 0
expect_has sw.err "Sample weights successfully loaded"
# the resize drops Z1 (no genotype): its weight goes with it
run swres --bed "$FX/fx.bed" --sampleweight sw --out swres
expect_rc swres 0
expect_has swres.err "[1] sample weights of the removed samples were dropped, each kept sample keeps its own weight"
head -12 sw >sw12
bad swmiss "Sample [F6::B2] does not have sample weight!" --bed "$FX/fx.bed" --nodata --sampleweight sw12
sed '1s/ 2$/ 0/' sw >sw0
bad swzero "Sample weight of [F1::P1] cannot be zero" --bed "$FX/fx.bed" --nodata --sampleweight sw0
sed '2s/ 2$/ 2x/' sw >swx
bad swx "Invalid weight value [2x] in line [2]" --bed "$FX/fx.bed" --nodata --sampleweight swx
bad swnone "INvalid sample weighting value [nosuchfile]" --bed "$FX/fx.bed" --sampleweight nosuchfile

# phenotype filters (cases have 2 in the .fam, M2 has -9)
run fca --bed "$FX/fx.bed" --nodata --filcase --makebed --out fca
[ "$(ids fca.fam)" = "P1,M1,M2,U1,A1,Z1,B2" ] || fail "--filcase kept $(ids fca.fam)"
grep -q '^F1 P1 0 0 1 1$' fca.fam || fail "--filcase: control written back as 1"
run fco --bed "$FX/fx.bed" --nodata --filcontrol --makebed --out fco
[ "$(ids fco.fam)" = "C1,C2,M2,K1,U2,A2,B1" ] || fail "--filcontrol kept $(ids fco.fam)"
run fmp --bed "$FX/fx.bed" --nodata --filmispheno --makebed --out fmp
grep -q "^F2 M2 " fmp.fam && fail "--filmispheno kept M2"
run ocact --bed "$FX/fx.bed" --nodata --makebed --outcact yes,no --out ocact
grep -q '^F1 C1 P1 M1 1 yes$' ocact.fam || fail "--outcact case text"
grep -q '^F2 M2 0 0 2 -9$' ocact.fam || fail "missing phenotype text"
run o1c --bed "$FX/fx.bed" --nodata --makebed --out1case --out o1c
grep -q '^F1 C1 P1 M1 1 1$' o1c.fam && grep -q '^F1 P1 0 0 1 0$' o1c.fam || fail "--out1case texts"
bad ocbad "Parameter of --outcact must be two strings divided by comma without whitespace!" \
	--bed "$FX/fx.bed" --nodata --makebed --outcact yes

# --window: rs16 (chr 2, 80 bp) has no minor allele; its neighbours within
# 100 bp on chromosome 2 go with it (rs10, alone on Y, has no minor allele
# among its males and goes alone)
run win --bed "$FX/fx.bed" --nodata --filmac '[0,0]' --window 100 --filtreport --makebed --out win
expect_has win.err "[4] variants were filtered by --window"
[ "$(ids win.bim)" = "rs1,rs2,rs3,rs4,rs13,rs5,rs7,rs8,rs9,rs11,rs12" ] || fail "--window kept $(ids win.bim)"
[ "$(grep -c FILTER_WINDOW win.filt.variant.lst)" = 4 ] || fail "window reasons"
grep -q $'^2\trs16\t80\t<NA>\tMINORALLELE_CNT$' win.filt.variant.lst || fail "rs16 reason line"

# --sampresize, --nasamp, --randnasamp
run srz --bed "$FX/fx.bed" --nodata --sampresize 5 --seed 7 --makebed --out srz
expect_has srz.err "Samples reduced from [13] samples to [5] samples"
[ "$(wc -l <srz.fam)" = 5 ] || fail "--sampresize kept $(wc -l <srz.fam)"
run srzw --bed "$FX/fx.bed" --nodata --sampresize 20 --out srzw
expect_has srzw.err "Desired reduced sample size[20] is larger than the number of remained samples[13]"
run nas --bed "$FX/fx.bed" --nodata --nasamp P1,B2 --miss --out nas
expect_has nas.err "[2] samples were indicated to nullifying its genotype"
grep -q $'^F1\tP1\t17\t1$' nas.sample.miss.lst && grep -q $'^F6\tB2\t17\t1$' nas.sample.miss.lst || fail "--nasamp"
run rnas --bed "$FX/fx.bed" --nodata --randnasamp 2 --seed 3 --out rnas
expect_has rnas.err "[2] samples randomly nullified"
bad nasboth "[--nasamp] option and [--randnasamp] option are mutually exclusive!" \
	--bed "$FX/fx.bed" --nodata --nasamp P1 --randnasamp 2
bad sortboth "[--sortiid] option and [--sortsample] option are mutually exclusive!" \
	--bed "$FX/fx.bed" --nodata --sortiid --sortsample

# --variantorder
printf '%s x\n' rs12 rs11 rs10 rs9 rs8 rs17 rs16 rs15 rs14 rs7 rs6 rs5 rs13 rs4 rs3 rs2 rs1 >vord
run vord --bed "$FX/fx.bed" --nodata --variantorder vord --makebed --out vord
[ "$(ids vord.bim)" = "rs12,rs11,rs10,rs9,rs8,rs17,rs16,rs15,rs14,rs7,rs6,rs5,rs13,rs4,rs3,rs2,rs1" ] || \
	fail "--variantorder gave $(ids vord.bim)"
# the reordered fileset reads back to the same frequencies
run vordf --bed vord.bed --nodata --freq all --out vordf
run origf --bed "$FX/fx.bed" --nodata --freq all --out origf
sort vordf.all.maf | cmp -s - <(sort origf.all.maf) || fail "reordered fileset reads back differently"
head -16 vord >vord16
bad vordmiss "Variant [rs1] not in variants order file [vord16]" --bed "$FX/fx.bed" --nodata --variantorder vord16
(cat vord; echo "rs3 x") >vord2
bad vordtwice "Variant [rs3] in line [18] allocated twice!" --bed "$FX/fx.bed" --nodata --variantorder vord2

# predefined frequencies
awk '{print $2, 0.125}' "$FX/fx.bim" >pmaf
run pmaf --bed "$FX/fx.bed" --nodata --maf pmaf --freq all --out pmaf
expect_has pmaf.err "[17] pre-defined MAFs loaded"
[ "$(awk -F'\t' 'NR > 1 && $5 != 0.125' pmaf.all.maf | wc -l)" = 0 ] || fail "--maf values not used"
head -16 pmaf >pmaf16
bad pmafmiss "Pre-defined MAF of variant [rs12] is not exists!" --bed "$FX/fx.bed" --nodata --maf pmaf16 --freq
printf 'rs1\n' >pmafbad
bad pmafbad "[Pre-defined MAF] file [pmafbad] have invalid data [rs1] in line [1]" --bed "$FX/fx.bed" --maf pmafbad --freq
bad freqbad "Invalid option parameter [bad] for --freq" --bed "$FX/fx.bed" --freq bad

# sample-line options
# every sample is its own family under --nofid, so parents (of another
# family) are refused; founders only here
mk nofid; awk '{print $2, 0, 0, $5, $6}' "$FX/fx.fam" >nofid/fx.fam
run nofid --bed nofid/fx.bed --nofid --nodata --makebed --out nofid
grep -q '^C1 C1 0 0 1 2$' nofid.fam || fail "--nofid: FID is the IID"
awk '{print $2, $3, $4, $5, $6}' "$FX/fx.fam" >nofid/par.fam
bad nofidpar "Sample [P1:P1 (Male,1)] registered as the father of [C1:C1] but have unmatched information" \
	--bed nofid/fx.bed --fam nofid/par.fam --nofid
mk sepid; awk '{print $1 "|" $2, $3, $4, $5, $6}' "$FX/fx.fam" >sepid/fx.fam
run sepid --bed sepid/fx.bed --sepid '|' --nodata --makebed --out sepid
cmp -s sepid.fam "$FX/fx.fam" || fail "--sepid splits FID and IID"
sed '3s/F1|C1/F1C1/' sepid/fx.fam >sepid/bad.fam
bad sepidbad "IID [F1C1] does not have valid separator [|]" --bed sepid/fx.bed --fam sepid/bad.fam --sepid '|'
mk onepar; sed '6s/GHOST M2/0 M2/' "$FX/fx.fam" >onepar/fx.fam
run single --bed onepar/fx.bed --singleparent --nodata --makebed --out single
grep -q '^F2 K1 KORVANTEMP_1 M2 2 2$' single.fam || fail "--singleparent placeholder name"
# without a sex column every sex is unknown, which no father can have
mk nosex; awk '{print $1, $2, $6}' "$FX/fx.fam" >nosex/fx.fam
run nosex --bed nosex/fx.bed --nosex --noparent --nodata --makebed --out nosex
[ "$(awk '$5 != -9' nosex.fam | wc -l)" = 0 ] || fail "--nosex keeps every sex unknown"
run nopheno --bed "$FX/fx.bed" --nopheno --nodata --makebed --out nopheno
[ "$(awk '$6 != -9' nopheno.fam | wc -l)" = 0 ] || fail "--nopheno writes -9"
mk fam5; awk '{print $1, $2, $3, $4, $5}' "$FX/fx.fam" >fam5/fx.fam
run fam5 --bed fam5/fx.bed --nodata --out fam5
expect_has fam5.err "No phenotype column found, the phenotype will be NA unless alternative phenotype is provided!"
# the family summary shows the pedigree as read, placeholder parent included
run famsum --bed "$FX/fx.bed" --famsummary --out famsum
expect_rc famsum 0
printf 'Family [F2] : 2 founders\n\tFounder 1 : M2\n\tFounder 2 : GHOST (Missing)\n\tMember 1 : GHOST (Founder) (Missing)\n\tMember 2 : M2 (Founder)\n\tMember 3 : K1 (Nonfounder)\n' >famsum.f2
sed -n '/^Family \[F2\]/,/^Family \[F3\]/p' famsum.structure.fam | sed '$d' | cmp -s - famsum.f2 ||
	fail "famsum: family F2 of structure.fam"


# twin groups from the sample-variable file: C1 and C2 are twins; a group
# across families, one with unequal parents and a gap in the numbering
twins() {  # file, then IID=group pairs
	local f=$1; shift
	awk -v pairs="$*" 'BEGIN { n = split(pairs, a, " "); for (i = 1; i <= n; i++) { split(a[i], b, "="); g[b[1]] = b[2] }
		print "FID IID QT TWIN" } { print $1, $2, NR, ($2 in g) ? g[$2] : 0 }' "$FX/fx.fam" >"$f"
}
twins tw1 C1=1 C2=1
run tw1 --bed "$FX/fx.bed" --nodata --sampvar tw1 --out tw1
expect_rc tw1 0
twins tw2 C1=1 K1=1
bad tw2 "Twin index 1 have more than two FID [F1,F2...?]" --bed "$FX/fx.bed" --nodata --sampvar tw2
twins tw3 C1=1 P1=1
bad tw3 "Twin index 1 have inequal parents" --bed "$FX/fx.bed" --nodata --sampvar tw3
twins tw4 C1=1 C2=1 A1=3
bad tw4 "Twin index 2 have any twin, twin index should strictly continuous!" --bed "$FX/fx.bed" --nodata --sampvar tw4


# a repeated IID under --dupnaming gets a numbered name; --misparent and
# --ignoreparent
mk dupn; sed '10s/F4 A2 /F4 A1 /' "$FX/fx.fam" >dupn/fx.fam
run dupn --bed dupn/fx.bed --dupnaming --nodata --makebed --out dupn
grep -q '^F4 A1_1 0 0 1 2$' dupn.fam || fail "--dupnaming: $(sed -n 10p dupn.fam)"
mk mispar; sed 's/ 0 0 / x x /' "$FX/fx.fam" >mispar/fx.fam
run mispar --bed mispar/fx.bed --misparent x --nodata --makebed --out mispar
cmp -s mispar.fam "$FX/fx.fam" || fail "--misparent x"
run ignpar --bed "$FX/fx.bed" --ignoreparent --nodata --makebed --out ignpar
[ "$(awk '$3 != 0 || $4 != 0' ignpar.fam | wc -l)" = 0 ] || fail "--ignoreparent"
# --updvariant definitions are read (and checked) at start
printf '1 rs1 0.5 100\n1 rs2 x 200\n' >uvbad
bad uvbad "Invalid genetic distance format [x] in line [2]" --bed "$FX/fx.bed" --updvariant uvbad
printf '1 rs1 0.5\n' >uvshort
bad uvshort "Unexpected end in line [1]" --bed "$FX/fx.bed" --updvariant uvshort
printf 'rs1\n\nrs2\n' >vsubbad
bad vsubbad "Line [2] of variant subset file [vsubbad] is invalid!" --bed "$FX/fx.bed" --varsubset vsubbad

finish
