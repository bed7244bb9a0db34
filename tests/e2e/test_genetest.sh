# Gene-level tests (--genetest) on the fixtures of tests/data/gene:
#  - under --indep against R (make_r_refs.R: chisq.test, cor, manova,
#    fisher.test), on the related fixture and under the null polygenic
#    model against numpy/scipy (make_ref.py; Pedgene's kernel p-value by
#    Imhof's inversion, the family VT p-value from mvtnorm::pmvnorm,
#    make_famvt.R), gene-level GEMMA against GEMMA, KBAC and the weighted sum against their exact
#    permutation distributions (make_small.py);
#  - the set-up's checks and messages, the header per option set, the row
#    filters and files (--gsmacthr, --time, --makegeno), and the faults the
#    set-up and statistics guard against.
. "$(dirname "$0")/lib.sh"
D=$DATA/gene
BASE=(--bed "$D/gene" --sampvar "$D/traits.txt" --pname B --set "$D/genes.txt" --genetest)

# col <file> <column name>: the column's values keyed by GENE, "GENE\tvalue"
col() {
	awk -F'\t' -v c="$2" 'NR==1 { for (i=1;i<=NF;i++) { if ($i==c) k=i; if ($i=="GENE") g=i }; next }
		{ print $g "\t" (k ? $k : "MISSING") }' "$1"
}
# same <ours> <column> <reference> <ref column> <relative tol> <absolute tol>:
# every gene of the reference agrees; NA only against NA
same() {
	local o=$1 c=$2 r=$3 rc=$4 rel=$5 abs=$6
	join -t $'\t' <(col "$o" "$c" | sort) <(col "$r" "$rc" | sed 's/ //g' | sort) | awk -F'\t' -v rel="$rel" -v ab="$abs" '
		{ n++; if ($2=="NA" || $3=="NA" || $3=="NaN") { if ($2!=$3 && !($2=="NA" && $3=="NaN")) { print $1, $2, $3; bad++ }; next }
		  d=$2-$3; if (d<0) d=-d; a=$3<0?-$3:$3; if (d > rel*a + ab) { print $1, $2, $3; bad++ } }
		END { exit (bad || n < 1) }' || fail "$o $c differs from $r $rc"
}

# --- Against R under --indep (unit weights, prevalence-centred phenotype) ----
run ind "${BASE[@]}" --prevalence 0.1 --indep --noweight --pedcmc --out ind
expect_rc ind 0
same ind.gene.res STAT_CMC "$D/r_indep.tsv" CMC 1e-5 1e-9
same ind.gene.res STAT_CLP "$D/r_indep.tsv" CLP 1e-5 1e-9
# with --indep, z'Kz = nCase nCtrl / n: the family CMC is Hotelling's T^2
sed 's/ //g' "$D/r_indep.tsv" | awk -F'\t' 'NR>1 && $4!="NA"' >r_t2.tsv
sed -i "1i $(head -1 "$D/r_indep.tsv")" r_t2.tsv
same ind.gene.res STAT_PEDCMC r_t2.tsv T2 1e-5 1e-9
same ind.gene.res PEDdf r_t2.tsv DF 0 0
# every variant rare: one collapsed variable, the 2 x 2 table on 1 df;
# Yates' chi-square when every expected count is at least 5, else Fisher's
# p-value reported as such
run ind2 "${BASE[@]}" --prevalence 0.1 --indep --noweight --pedcmc --raremaf 0.5 --out ind2
expect_rc ind2 0
sed 's/ //g' "$D/r_indep.tsv" | awk -F'\t' 'NR==1 || $8>=5' >r_chi.tsv
sed 's/ //g' "$D/r_indep.tsv" | awk -F'\t' 'NR==1 || $8<5' >r_fis.tsv
[ "$(wc -l <r_fis.tsv)" -gt 2 ] || fail "fixture has no gene for Fisher's test"
same ind2.gene.res STAT_PEDCMC r_chi.tsv YATES 1e-5 1e-9
same ind2.gene.res P_PEDCMC r_fis.tsv FISHER 1e-5 1e-12
join -t $'\t' <(col ind2.gene.res PEDtest | sort) <(col r_fis.tsv FISHER | sort) | grep -qv 2x2fisher \
	&& fail "small expected counts not tested by Fisher"
join -t $'\t' <(col ind2.gene.res PEDdf | sort) <(col r_chi.tsv YATES | sort) | awk '$2!=1' | grep -q . \
	&& fail "the 2 x 2 tests are not on 1 df"

# --- Related samples (--cor), against the numpy definitions ----------------
run rel "${BASE[@]}" --cname AGE --cor "$D/kin.txt" --prevalence 0.1 --noweight --pedcmc --pedgene --vt --nperm 200 --out rel
expect_rc rel 0
for c in STAT_CMC STAT_CLP ClpAVY STAT_PEDCMC STAT_BDPG STAT_KNPG STAT_VT VTthr; do
	same rel.gene.res $c "$D/ref_bin.tsv" $c 1e-5 1e-9
done
same rel.gene.res PEDdf "$D/ref_bin.tsv" PEDdf 0 0
# Davies' method refined to 1e-4 of the p-value, as SKAT runs it, against
# Imhof's integral (good to about 1e-9)
same rel.gene.res P_KNPG "$D/ref_bin.tsv" P_KNPG 2e-4 1e-8
# The same fileset with every other variant's alleles listed the other way
# round (make_swap.py): the minor allele and its frequency do not depend on
# the column that holds it, nor do the thresholds of VT and its p-value
run swap --bed "$D/swap" --sampvar "$D/traits.txt" --pname B --set "$D/genes.txt" --genetest --cname AGE \
	--cor "$D/kin.txt" --prevalence 0.1 --vt --pedgene --pedcmc --kbac --nperm 1000 --seed 3 --out swap
run unswap "${BASE[@]}" --cname AGE --cor "$D/kin.txt" --prevalence 0.1 --vt --pedgene --pedcmc --kbac --nperm 1000 \
	--seed 3 --out unswap
expect_rc swap 0
expect_rc unswap 0
cmp -s swap.gene.res unswap.gene.res || fail "allele order changes gene.res: $(diff swap.gene.res unswap.gene.res | head -4)"

# --- CMC at a carrier frequency of 1 (make_cmc.py, exact weights) ---------
# In families the children weigh 0: genes whose only non-carriers are
# children (F120-F139) have no statistic, like genes where every sample
# carries (A140-A149); the other genes against the definition
for m in fam ind; do
	if [ $m = fam ]; then rel=(--cor "$D/cmc_kin.txt"); else rel=(--indep); fi
	run "cmc$m" --bed "$D/cmc" --sampvar "$D/cmc_traits.txt" --pname Q --set "$D/cmc_genes.txt" --genetest --nolmm \
		--noweight "${rel[@]}" --out "cmc$m"
	expect_rc "cmc$m" 0
	M=$(echo $m | tr a-z A-Z)
	same "cmc$m.gene.res" STAT_CMC "$D/ref_cmc.tsv" "${M}_STAT_CMC" 1e-5 1e-9
	same "cmc$m.gene.res" P_CMC "$D/ref_cmc.tsv" "${M}_P_CMC" 1e-5 1e-12
done
[ "$(awk -F'\t' '$11 == "NA"' cmcfam.gene.res | wc -l)" = 30 ] || fail "cmcfam: not 30 genes without a CMC statistic"

# --- Null polygenic model: mixed-model residuals, family VT ----------------
# traits_miss.txt lacks AGE for one sample: the fit leaves it out, so does
# the gene-level analysis, and every other sample takes its own BLUP
run qt --bed "$D/gene" --sampvar "$D/traits_miss.txt" --pname Q --cname AGE --set "$D/genes.txt" --cor "$D/kin.txt" \
	--genetest --noweight --famvt --out qt
expect_rc qt 0
expect_has qt.err "Gene-level test with continuous phenotype will be performed"
awk -F'\t' 'NR>1 && $3!=199 { exit 1 }' qt.gene.res || fail "qt: NSAMP is not 199"
same qt.gene.res STAT_CMC "$D/ref_qt.tsv" STAT_CMC 1e-5 1e-9
same qt.gene.res STAT_CLP "$D/ref_qt.tsv" STAT_CLP 1e-5 1e-9
# pmnorm's absolute error is 0.001
same qt.gene.res P_FAMVT "$D/ref_famvt.tsv" P_FAMVT 0 3e-3

# Gene-level GEMMA against GEMMA -lmm 4 on the genes' allele sums
# (make_gemma.sh): the Wald p-value to GEMMA's printed digits.  The
# likelihood-ratio and score p-values are not compared with GEMMA: the
# exact mixed-model engine's null log-likelihood on this fixture is 0.8
# below GEMMA's (its per-variant --gemma table shows the same gap); a
# one-variant gene gives the engine's per-variant Wald and LRT p-values
run gg --bed "$D/gene" --sampvar "$D/traits.txt" --pname Q --cname AGE --set "$D/genes.txt" --cor "$D/kin.txt" \
	--genetest --noweight --ggemma --out gg
expect_rc gg 0
expect_has gg.err "Gene-level GEMMA test will performed"
same gg.gene.res P_GGEMMA_WALD "$D/ref_gemma.tsv" P_GGEMMA_WALD 1e-4 1e-12
awk -F'\t' 'NR>1 { for (i=NF-2;i<=NF;i++) if (!($i>=0 && $i<=1)) exit 1 }' gg.gene.res || fail "GGEMMA p-values"
printf 'S70 v070\nS71 v071\n' >one.txt
run gg1 --bed "$D/gene" --sampvar "$D/traits.txt" --pname Q --cname AGE --set one.txt --cor "$D/kin.txt" \
	--genetest --noweight --ggemma --gemma --out gg1
expect_rc gg1 0
for v in 70 71; do
	a=$(awk -F'\t' -v g=S$v '$2==g { print $(NF-2), $NF }' gg1.gene.res)
	b=$(awk -F'\t' -v r=v0$v 'NR==1 { for (i=1;i<=NF;i++) h[$i]=i } $2==r { print $h["P_LRT"], $h["P_WALD"] }' gg1.gemma.res)
	[ -n "$a" ] && [ "$a" = "$b" ] || fail "one-variant gene S$v: $a, per-variant $b"
done

# A kept variant monomorphic among the analysed samples adds nothing: the
# burden and family VT values of G26 equal those of G26 without it
run mono --bed "$D/gene" --sampvar "$D/traits_mono.txt" --pname Q --cname AGE --set "$D/genes_mono.txt" \
	--cor "$D/kin.txt" --genetest --noweight --famvt --pedgene --out mono
expect_rc mono 0
awk -F'\t' 'NR==1 { for (i=1;i<=NF;i++) h[$i]=i; next }
	{ for (c in h) v[$2, c]=$h[c] }
	END { if (v["G26","NVARIANT"]!=2 || v["G26m","NVARIANT"]!=1) exit 1
		split("STAT_BDPG P_BDPG STAT_CMC STAT_CLP", k, " ")
		for (i in k) if (v["G26",k[i]]=="NA" || v["G26",k[i]]!=v["G26m",k[i]]) exit 1
		d=v["G26","P_FAMVT"]-v["G26m","P_FAMVT"]; if (v["G26","P_FAMVT"]=="NA" || d>0.003 || d<-0.003) exit 1
		d=v["G26","P_KNPG"]-v["G26m","P_KNPG"]; if (v["G26","P_KNPG"]=="NA" || d>1e-4 || d<-1e-4) exit 1 }' mono.gene.res \
	|| fail "monomorphic kept variant changes G26: $(cat mono.gene.res)"

# --- Family QLS phenotypes (--adjf1, --adjf2) on the pedigree fixture ------
# Y: the type-I (given the other phenotyped members) or type-II (given the
# probands) family phenotype of ../fqls's independent reference, Phi the
# pedigree relatedness; every sample analysed (make_ref.py)
F=$DATA/fqls
for t in adjf1 adjf2; do
	run "$t" --bed "$F/fam" --sampvar "$F/traits.txt" --pname AFF --prevalence 0.1 --heri 0.5 --kinship \
		--set "$D/fam_genes.txt" --genetest --$t --noweight --pedgene --vt --nperm 200 --verbose --out "$t"
	expect_rc "$t" 0
	expect_has "$t.err" "Gene-test phenotype adjustment: --adjf1 or --adjf2"
	expect_has "$t.err" "Gene-level test with dichotomous phenotype will be performed"
	awk -F'\t' 'NR>1 && $3!=99 { exit 1 }' "$t.gene.res" || fail "$t: NSAMP is not 99"
	for c in STAT_CMC STAT_CLP ClpAVY STAT_BDPG STAT_KNPG STAT_VT VTthr; do
		same "$t.gene.res" $c "$D/ref_$t.tsv" $c 2e-5 1e-9
	done
done
cmp -s <(cut -f11 adjf1.gene.res) <(cut -f11 adjf2.gene.res) && fail "--adjf1 and --adjf2 give the same statistics"

# --- KBAC and weighted sum: exact permutation p-values ----------------------
# 210 labellings enumerated; 20000 permutations, within 4 Monte-Carlo sd
SM=(--bed "$D/small" --set "$D/small_genes.txt" --genetest --prevalence 0.4 --indep --noweight --seed 7)
run kb1 "${SM[@]}" --nperm 20000 --kbac --kbacalpha 1 --wsum --out kb1
run kb2 "${SM[@]}" --nperm 20000 --kbac --kbacalpha 1 --kbac2side --out kb2
expect_rc kb1 0
expect_rc kb2 0
expect_has kb1.err "KBAC test will performed [one-sided, alpha=1, kernel=hypergeometric]"
expect_has kb2.err "KBAC test will performed [two-sided, alpha=1, kernel=hypergeometric]"
near() { # <value> <reference p>
	awk -v x="$1" -v p="$2" 'BEGIN { s=sqrt(p*(1-p)/20000); d=x-p; if (d<0) d=-d; exit !(d <= 4*s) }'
}
read -r K1 K2 WZ WP < <(tail -1 "$D/ref_small.tsv")
near "$(col kb1.gene.res P_KBAC | cut -f2)" "$K1" || fail "KBAC one-sided: $(col kb1.gene.res P_KBAC), exact $K1"
near "$(col kb2.gene.res P_KBAC | cut -f2)" "$K2" || fail "KBAC two-sided: $(col kb2.gene.res P_KBAC), exact $K2"
awk -v x="$(col kb1.gene.res STAT_WSUM | cut -f2)" -v z="$WZ" 'BEGIN { d=x-z; exit !(d < 0.05 && d > -0.05) }' \
	|| fail "WSUM z $(col kb1.gene.res STAT_WSUM), exact $WZ"
# The same seed gives the same table, for any --thread
run kb3 "${SM[@]}" --nperm 20000 --kbac --kbacalpha 1 --wsum --thread 3 --out kb3
cmp -s kb1.gene.res kb3.gene.res || fail "--thread 3 changes the table"
# Ties (make_kbac.py): labellings that tie the observed statistic count, so
# a gene where every labelling ties has p 1; where the statistic follows
# the cases among the carriers, the hypergeometric tail, ties included
for s in 1 2; do
	if [ $s = 2 ]; then side=(--kbac2side); else side=(); fi
	run "kbt$s" --bed "$D/kbac" --set "$D/kbac_genes.txt" --genetest --prevalence 0.4 --indep --noweight --seed 7 \
		--nperm 20000 --kbac --kbacalpha 1 "${side[@]}" --out "kbt$s"
	expect_rc "kbt$s" 0
	[ "$(col "kbt$s.gene.res" P_KBAC | awk '$1 == "TIE" { print $2 }')" = 1 ] ||
		fail "KBAC ($s model(s)): a gene where every labelling ties has p $(col "kbt$s.gene.res" P_KBAC | grep TIE)"
	near "$(col "kbt$s.gene.res" P_KBAC | awk '$1 == "SING" { print $2 }')" "$(awk -v c=$((s + 1)) '$1 == "SING" { print $c }' "$D/ref_kbac.tsv")" ||
		fail "KBAC ($s model(s)) of SING: $(col "kbt$s.gene.res" P_KBAC | grep SING), exact $(grep SING "$D/ref_kbac.tsv")"
done

# KBAC divides by both counts, the family CMC needs two of each: without
# controls they read NA
run noctl "${SM[@]}" --kbac --pedcmc --filcontrol --nperm 100 --out noctl
expect_rc noctl 0
awk -F'\t' 'NR==2 { for (i=1;i<=NF;i++) v[h[i]]=$i } NR==1 { for (i=1;i<=NF;i++) h[i]=$i }
	END { exit !(v["P_KBAC"]=="NA" && v["PEDtest"]=="NA" && v["STAT_PEDCMC"]=="NA" && v["P_PEDCMC"]=="NA" && v["PEDdf"]=="NA") }' \
	noctl.gene.res || fail "no controls: $(cat noctl.gene.res)"
# --imputepheno keeps the samples without phenotype at the value 0 (not
# -9): the burden values equal those of --prevalence 0 (control 0, case 1,
# missing 0) on the same samples
awk '{ if (NR == 2 || NR == 7) $6 = -9; print }' "$D/small.fam" >mis.fam
cp "$D/small.bed" mis.bed
cp "$D/small.bim" mis.bim
run imp --bed mis.bed --set "$D/small_genes.txt" --genetest --nolmm --imputepheno --indep --noweight --out imp
run imp0 --bed mis.bed --set "$D/small_genes.txt" --genetest --prevalence 0 --indep --noweight --out imp0
expect_rc imp 0
[ "$(cut -f3,11- imp.gene.res)" = "$(cut -f3,11- imp0.gene.res)" ] && [ "$(col imp.gene.res NSAMP | cut -f2)" = 10 ] \
	|| fail "--imputepheno values: $(cat imp.gene.res) against $(cat imp0.gene.res)"
# VT with one replicate has no p-value
run vt1 "${SM[@]}" --vt --nperm 1 --out vt1
expect_rc vt1 0
[ "$(col vt1.gene.res P_VT | cut -f2)" = NA ] || fail "VT p with one replicate: $(col vt1.gene.res P_VT)"

# --- Header per option set ----------------------------------------------
FIX=$'CHR\tGENE\tNSAMP\tSZSET\tNVARIANT\tNSINGLETON\tMAC\tNIMP\tSTART\tEND\t'
BUR=$'STAT_CMC\tP_CMC\tSTAT_CLP\tP_CLP\tClpAVY'
while IFS=';' read -r name opts want; do
	# shellcheck disable=SC2086
	run "h$name" "${BASE[@]}" --prevalence 0.1 --indep --nperm 20 $opts --out "h$name"
	expect_rc "h$name" 0
	got=$(head -1 "h$name.gene.res")
	want=${want//FIX/$FIX}
	want=$(printf '%b' "${want//BUR/$BUR}")
	[ "$got" = "$want" ] || fail "header of $opts: $got"
done <<'TABLE'
plain;;FIXBUR
time;--time;FIXTIME\tBUR
all;--kbac --wsum --vt --pedgene --pedcmc;FIXBUR\tP_KBAC\tSTAT_WSUM\tP_WSUM\tSTAT_VT\tVTthr\tP_VT\tSTAT_BDPG\tP_BDPG\tSTAT_KNPG\tP_KNPG\tPEDcaMa\tPEDctMa\tPEDcaMi\tPEDctMi\tPEDtest\tPEDdf\tPEDcommon\tPEDrare\tSTAT_PEDCMC\tP_PEDCMC
TABLE
grep -qi 'nan\|inf' hall.gene.res && fail "a number printed as nan or inf"
awk -F'\t' 'NR>1 && $11 !~ /msec|sec/ { exit 1 }' htime.gene.res || fail "--time: no time column"
expect_has hplain.err "Result of gene-level test is exported to [hplain.gene.res]"
expect_has hall.err "Variable-threshold test will performed"
expect_has hall.err "Weighted-sum test will performed"

# --- Rows and files ---------------------------------------------------------
# X-chromosome gene G29: CHR X; --gsmacthr 3 drops a gene whose MAC is below
run mac "${BASE[@]}" --prevalence 0.1 --indep --gsmacthr 200 --out mac
expect_rc mac 0
awk -F'\t' 'NR>1 && $7 < 200 { exit 1 }' mac.gene.res || fail "--gsmacthr kept a gene below it"
n1=$(($(wc -l <hplain.gene.res) - 1)); n2=$(($(wc -l <mac.gene.res) - 1))
[ "$n1" = 30 ] && [ "$n2" -lt 30 ] && [ "$n2" -gt 0 ] || fail "--gsmacthr: $n1 then $n2 genes"
[ "$(col hplain.gene.res CHR | awk -F'\t' '$1=="G29" { print $2 }')" = X ] || fail "G29 is not on X"
run geno --bed "$D/small" --set "$D/small_genes.txt" --genetest --prevalence 0.4 --indep --makegeno --out geno
expect_rc geno 0
expect_file geno.GS.geno
[ "$(head -1 geno.GS.geno)" = "$(printf 'S%d\t' 0 1 2 3 4 5 6 7 8 | sed 's/\t$//')"$'\tS9' ] || fail "geno header: $(head -1 geno.GS.geno)"
# the missing genotype of s1 is written as twice its frequency (1/9 per allele)
awk 'NR==3 { exit !($9 > 0.222 && $9 < 0.223) }' geno.GS.geno || fail "geno imputed cell: $(sed -n 3p geno.GS.geno)"
# a gene name cannot make a path
printf '../evil s0 s1\n' >bad_genes.txt
run badname --bed "$D/small" --set bad_genes.txt --genetest --prevalence 0.4 --indep --makegeno --out badname
expect_rc badname 1
expect_has badname.err "cannot name an output file of --makegeno"
[ ! -e ../evil.geno ] && [ ! -e badname.gene.res ] || fail "a file was written for an unsafe gene name"

# --- Set-up checks: option sets and their messages -------------------------
awk 'NR==1 { print "FID IID BLUP_B PRED_B"; next } { print $1, $2, 0, 0 }' "$D/traits.txt" >x.blup
printf '1 0 0\n0 1 0\n0 0 1\n' >ev0.eigen.vect
printf '1 1 1\n' >ev0.eigen.val
while IFS=';' read -r name opts msg; do
	opts=${opts//DATA_GENE/$D}
	# shellcheck disable=SC2086
	run "c$name" "${BASE[@]}" $opts --out "c$name"
	expect_rc "c$name" 1
	expect_has "c$name.err" "$msg"
done <<'TABLE'
skatbin;--prevalence 0.1 --skat;[--skat / --skato] option is not allowed when [binary phenotype, whose kernel test is --rodvel]
rodvelx;--rodvelx --rodvel;[--rodvelx] option and [--rodvel] option are mutually exclusive!
rodvelxi;--rodvelx --indep;[--rodvelx] option and [--indep] option are mutually exclusive!
mfhom;--prevalence 0.1 --mfhom;[--mfhom] option is not allowed when [one phenotype]
lgf1;--logistic --adjf1;--logistic/--adjf1/--adjf2 are mutually exclusive!
adjf;--adjf1;--adjf1/--adjf2 requires both --heri and --prevalence!
adjf2pro;--prevalence 0.1 --heri 0.5 --adjf2;--adjf2 requires proband information!
adjfped;--prevalence 0.1 --heri 0.5 --adjf1 --pedcmc;Cannot perform PEDCMC/FB-SKAT with binary trait via --logistic/--adjf1/--adjf2
lgped;--logistic --pedcmc;Cannot perform PEDCMC/FB-SKAT with binary trait via --logistic/--adjf1/--adjf2
lgimp;--logistic --imputepheno;--logistic/--adjf1/--adjf2 option cannot used with --imputepheno
blupped;--prevalence 0.1 --blup x.blup --pedcmc;[--pedcmc] option is not allowed with [--blup] option
blupkbac;--prevalence 0.1 --blup x.blup --kbac;[--kbac] option is not allowed with [--blup] option
famvtbin;--prevalence 0.1 --famvt;[--famvt] option is not allowed when [binary phenotype]
ggemma;--prevalence 0.1 --ggemma;[--ggemma] option is not allowed when [binary phenotype]
kernel;--prevalence 0.1 --kbac --kbackernel linear;Only 'hypergeometric' kernel is currently supported
ev;--prevalence 0.1 --cor DATA_GENE/kin.txt --ev ev0;Sample size[3 * 3] is not match with analysis size[200]
TABLE
run cvtcov --bed "$D/gene" --sampvar "$D/traits_miss.txt" --pname B --cname AGE --set "$D/genes.txt" --genetest \
	--prevalence 0.1 --vt --out cvtcov
expect_rc cvtcov 1
expect_has cvtcov.err "VT method does not allows covariate missing but missing found at 1th cov, sample [F03:C1]"
# --- Several continuous phenotypes (--longitudinal) -------------------------
# Y stacks the three values of each sample (the sample lacking L2 is left
# out, NSAMP 98); against make_ref.py's stacked forms and its Kronecker
# projection Q_X (x) Sigma^-1 of the family VT
printf '1 0\n0 1\n' >cov2.txt
run lgbin --bed "$D/gene" --sampvar "$D/traits.txt" --pname B,Q --set "$D/genes.txt" --genetest --indep \
	--longitudinal cov2.txt --out lgbin
expect_rc lgbin 1
expect_has lgbin.err "Dichotomous phenotype cannot be used in longitudinal analysis, at [1]th phenotype"
LG1=(--bed "$F/fam" --sampvar "$D/long_traits.txt" --cname AGE --set "$D/fam_genes.txt" --genetest --noweight)
LG=("${LG1[@]}" --pname L1,L2,L3)
run long "${LG[@]}" --longitudinal "$D/long_cov.txt" --pedgene --vt --famvt --nperm 200 --out long
expect_rc long 0
expect_has long.err "Multiple phenotype found, longitudinal analysis will be performed"
expect_has long.err "Longitudinal precomputation ["
awk -F'\t' 'NR>1 && $3!=98 { exit 1 }' long.gene.res || fail "long: NSAMP is not 98"
for c in STAT_CMC STAT_CLP ClpAVY STAT_BDPG STAT_KNPG STAT_VT VTthr; do
	same long.gene.res $c "$D/ref_long.tsv" $c 2e-5 1e-9
done
same long.gene.res P_FAMVT "$D/ref_long.tsv" P_FAMVT 0 3e-3
# genes on the pool: the same table for any thread count; --makegeno
# writes one genotype per analysed sample, as its header names them
for t in 1 3; do
	run "long$t" "${LG[@]}" --longitudinal "$D/long_cov.txt" --pedgene --vt --nperm 200 --seed 7 --thread $t --out "long$t"
	expect_rc "long$t" 0
done
cmp -s long1.gene.res long3.gene.res || fail "--longitudinal: the table depends on the thread count"
# allele counts are the genotypes' own: NSINGLETON, MAC and NIMP as with L2
# alone, which leaves out the same sample
run lone "${LG1[@]}" --pname L2 --indep --out lone
expect_rc lone 0
cmp -s <(cut -f1-10 long1.gene.res) <(cut -f1-10 lone.gene.res) || fail "--longitudinal: counts differ from one phenotype's"
run lgeno "${LG[@]}" --longitudinal "$D/long_cov.txt" --makegeno --out lgeno
expect_rc lgeno 0
awk -F'\t' 'NR==1 { n=NF; next } { m=NF-1 } m!=n || n!=98 { exit 1 }' lgeno.F2.geno || fail "lgeno.F2.geno: columns"
# statistics without a form for several values per sample, and the
# covariance file's checks
printf '1 0 0\n0 1 0\n' >cov23.txt
printf '1 0.5 0\n0.4 1 0\n0 0 1\n' >covns.txt
while IFS=';' read -r name opts msg; do
	# shellcheck disable=SC2086
	run "lg$name" "${LG[@]}" $opts --out "lg$name"
	expect_rc "lg$name" 1
	expect_has "lg$name.err" "$msg"
	[ ! -e "lg$name.gene.res" ] || fail "lg$name wrote gene.res"
done <<TABLE
skat;--longitudinal $D/long_cov.txt --skat;[--skat / --skato] option is not allowed when [binary phenotype or multiple phenotypes]
rodvel;--longitudinal $D/long_cov.txt --rodvel;[--rodvel] option is not allowed when [multiple phenotypes]
kbac;--longitudinal $D/long_cov.txt --kbac;[--kbac] option is not allowed when [multiple phenotypes]
imp;--longitudinal $D/long_cov.txt --imputepheno;[--imputepheno] option is not allowed when [Multiple phenotype assignment]
mf;--longitudinal $D/long_cov.txt --mfhom;[--longitudinal] option and [--mfhet/--mfhom] option are mutually exclusive!
dim;--longitudinal cov2.txt;Invalid phenotype variance-covariance matrix dimension[2*2], should be [3*3]
rect;--longitudinal cov23.txt;Invalid phenotype variance-covariance matrix dimension[2*3], should be [3*3]
sym;--longitudinal covns.txt;is not symmetric at [2, 1]
TABLE
# continuous phenotype checks
while IFS=';' read -r name opts msg; do
	# shellcheck disable=SC2086
	run "q$name" --bed "$D/gene" --sampvar "$D/traits.txt" --pname Q --set "$D/genes.txt" --genetest --indep $opts --out "q$name"
	expect_rc "q$name" 1
	expect_has "q$name.err" "$msg"
done <<'TABLE'
kbac;--kbac;[--kbac] option is not allowed when [continuous phenotype]
pedcmc;--pedcmc;[--pedcmc] option is not allowed when [continuous phenotype]
wsum;--wsum;[--wsum] option is not allowed when [continuous phenotype]
imp;--imputepheno;[--imputepheno] option is not allowed when [Continuous phenotype]
mfhet;--mfhet;[--mfhet] option is not allowed when [one phenotype]
TABLE

# --- Phenotype models ----------------------------------------------------
# prevalence by sex: K = 0.1 for males, 0.2 for females
run sex "${BASE[@]}" --prevalence 0.1,0.2 --indep --out sex
expect_rc sex 0
expect_has sex.err "Sex-wise prevalence will be applied to RODVEL"
# --vt with no --nperm reports the default
run vtdef "${BASE[@]}" --prevalence 0.1 --indep --vt --out vtdef
expect_has vtdef.err "# of permutations in VT set to 1000"
# --logistic: residuals of the null logistic fit, samples independent
run lg "${BASE[@]}" --logistic --kbac --nperm 50 --out lg
expect_rc lg 0
expect_has lg.err "Note that samples will be considered independent"
expect_has lg.err "Logistic regression fitting for gene-level test"

finish
