# Pathway run (--quintar, --proopt, --gesca): gene and pathway definitions,
# collapsed gene scores against tests/data/pathway/make_pathway.py (numpy
# and scipy.stats.beta weights), the result files of one and of two
# phenotypes, a causal pathway against its shuffled phenotype, the
# covariate rows, the gene-gene fits and their prefixes, and the halts.
# Fixture (tests/data/pathway): 300 samples, genes G1..G10 of three
# variants and GM of three monomorphic ones; sets P1 (G1 G2 G3, causal for
# Y), P2 (G3 G4 G5), P3 (G6 G7), P4 (G8 GM), P5 (G9), P6 (G9 G10).
. "$(dirname "$0")/lib.sh"
PW=$DATA/pathway
BASE0=(--bed "$PW/pw.bed" --sampvar "$PW/traits.txt" --set "$PW/genes.txt" --geneset "$PW/sets.txt"
	--seed 3)
BASE=("${BASE0[@]}" --thread 1)
q() { local name=$1; shift; run "$name" "${BASE[@]}" --out "$name" "$@"; }

# --- Definitions, scores, layout ------------------------------------------------------
q defs --pname Y --cname AGE --quintar --prolambda 10 --nperm 19 --makecolgeno --verbose
expect_rc defs 0
# P4 keeps one usable gene and P5 lists one: four pathways of nine genes (G8
# only stood in P4, G9 counts once though it stands in two sets)
plain defs.err | grep -qF "[4] analyzable gene-sets found with [9] genes" || fail "definition notice"
plain defs.err | grep -qF "[9] genes with [27] variants mapped onto [4/4] pathways" || fail "membership notice"
[ "$(tr '\n' '|' <defs.gsca.stat)" = "P1	G1	PASSED|P1	G2	PASSED|P1	G3	PASSED|P2	G3	PASSED|P2	G4	PASSED|P2	G5	PASSED|P3	G6	PASSED|P3	G7	PASSED|P6	G9	PASSED|P6	G10	PASSED|" ] ||
	fail "gsca.stat: $(tr '\n' '|' <defs.gsca.stat)"
# a gene of two pathways is a variable of each
[ "$(tr '\n' ' ' <defs.gsca.gname)" = "G1 G2 G3 G3 G4 G5 G6 G7 G9 G10 " ] || fail "gsca.gname: $(tr '\n' ' ' <defs.gsca.gname)"
# colcmp <expectation> <collapsed.geno>: every score of every kept sample
# (S5, S17: no Y; S9: no AGE) against numpy, to the six digits of "%g"
colcmp() {
	awk -F'\t' 'NR == FNR { if (FNR == 1) { for (i = 2; i <= NF; i++) col[$i] = i } else for (g in col) e[$1, g] = $col[g]; next }
		FNR == 1 { for (i = 7; i <= NF; i++) name[i] = $i; next }
		{ n++; for (i = 7; i <= NF; i++) { w = e[$2, name[i]]; if (w == "") { print "no expectation " $2 " " name[i]; bad++ }
			d = $i - w; if (d < 0) d = -d; if (d > 1e-5 * (w < 0 ? -w : w) + 1e-9) { print $2, name[i], $i, w; bad++ } } }
		END { if (n != 297) { print "rows " n; bad++ } exit bad > 0 }' "$1" "$2" >colcmp.txt ||
		fail "$2 against numpy: $(head -3 colcmp.txt)"
}
colcmp "$PW/collapsed_expect.txt" defs.collapsed.geno
head -1 defs.collapsed.geno | grep -q '^FID	IID	PAT	MAT	SEX	PHENOTYPE	G1	G10	G2	G3' || fail "collapsed.geno header"
grep -q '	S5	\|	S9	\|	S17	' defs.collapsed.geno && fail "collapsed.geno lists an excluded sample"
for f in opti.res trueA trueZ permA trueW permW phen0.permZ permAr permWr permZr pathway.res gene.res; do
	[ "$f" = opti.res ] && { expect_nofile "defs.quintar.$f"; continue; }
	expect_file "defs.quintar.$f"
done
# one row of 4 pathway and 1 covariate coefficients; gene effects over 11 weights
[ "$(awk -F'\t' '{ print NF - 1 }' defs.quintar.trueA)" = 5 ] || fail "trueA width"
[ "$(awk -F'\t' '{ print NF - 1 }' defs.quintar.trueZ)" = 11 ] || fail "trueZ width"
# covariate row: NGENE, NVARIANT, CP and CPZ missing; no gene rows for it
grep -q '^AGE	[0-9]*	NA	NA	[0-9.e-]*	[0-9.e-]*	NA	NA$' defs.quintar.pathway.res || fail "covariate row: $(grep AGE defs.quintar.pathway.res)"
grep -q '^AGE' defs.quintar.gene.res && fail "gene rows for the covariate"
[ "$(cut -f1,2 defs.quintar.gene.res | tr '\n' ' ')" = "PATHWAY	GENE P1	G1 P1	G2 P1	G3 P2	G3 P2	G4 P2	G5 P3	G6 P3	G7 P6	G9 P6	G10 " ] ||
	fail "gene table rows: $(cut -f1,2 defs.quintar.gene.res | tr '\n' ' ')"

# --noweight: plain allele counts; a negative weight halts naming where
q nowt --pname Y --cname AGE --proopt --prolambda 10 --nperm 5 --makecolgeno --noweight
expect_rc nowt 0
colcmp "$PW/collapsed_noweight_expect.txt" nowt.collapsed.geno
awk '{ print $2, ($2 == "rs5" ? -1 : 0.5) }' "$PW/pw.bim" >negw.txt
q negw --pname Y --cname AGE --quintar --prolambda 10 --nperm 5 --weight negw.txt
expect_rc negw 1
plain negw.err | grep -q 'SRA: gene \[G2\] variant \[rs5\] sample \[S[0-9]*\] meets the negative weight \[-1\]' ||
	fail "negative weight: $(grep SRA negw.err)"

# size ranges: genes of 4 or 5 variants (none) leave no pathway, so the
# run stops without result; sets of 3 to 10 kept genes drop P3 and P6
q gsize --pname Y --quintar --prolambda 10 --nperm 5 --progenesize [4,5]
expect_rc gsize 1
expect_has gsize.err "Relation [P1] has removed due to missingness"
expect_has gsize.err "QUINTAR cannot be proceed, no available gene left"
expect_nofile gsize.quintar.trueA
q ssize --pname Y --quintar --prolambda 10 --nperm 5 --progsetsize [3,10]
expect_rc ssize 0
expect_has ssize.err "Relation [P3] has removed due to missingness"
[ "$(cut -f1 ssize.quintar.pathway.res | tr '\n' ' ')" = "PATHWAY P1 P2 " ] ||
	fail "--progsetsize pathways: $(cut -f1 ssize.quintar.pathway.res | tr '\n' ' ')"

# --expression: each gene is its first column, scored by plain sums with
# the missing value skipped; the gene of a one-gene set still counts
printf 'x S1 S2 S3 S4 S5\ne0 0.5 1 2 1.5 3\ne1 2 -9 1 0.25 4\ne2 1 2 3 4 5\ne3 0 1 0 2 2\ne4 3 1 2 2 1\n' >ex.txt
printf 'FID IID Y\nS1 S1 0.3\nS2 S2 -1\nS3 S3 2\nS4 S4 0.1\nS5 S5 1.2\n' >exy.txt
printf 'e0 e0\ne1 e1\ne2 e2\ne3 e3\ne4 e4\n' >exg.txt
printf 'PA e0 e1\nPB e2\nPC e3 e4\n' >exs.txt
run expr --expression ex.txt --sampvar exy.txt --pname Y --set exg.txt --geneset exs.txt --quintar \
	--prolambda 10 --nperm 5 --makecolgeno --out expr
expect_rc expr 0
plain expr.err | grep -qF "[2] analyzable gene-sets found with [5] genes" || fail "expression definitions"
[ "$(sed -n '3p' expr.collapsed.geno | cut -f2,7-)" = "S2	1	0	2	1	1" ] ||
	fail "expression scores of S2: $(sed -n '3p' expr.collapsed.geno)"

# --- One causal pathway against the shuffled phenotype --------------------------------
# model | options | table | row | column of its p-value
while IFS='|' read -r model opts tab row col; do
	for ph in Y YS; do
		# shellcheck disable=SC2086
		q "$model$ph" --pname "$ph" $opts --nperm 999
		expect_rc "$model$ph" 0
	done
	awk -F'\t' -v r="$row" -v c="$col" '$1 == r { exit !($c <= 0.01) }' "${model}Y.$tab" ||
		fail "$model $row for Y: $(grep "^$row" "${model}Y.$tab")"
	awk -F'\t' -v r="$row" -v c="$col" '$1 == r { exit !($c > 0.05) }' "${model}YS.$tab" ||
		fail "$model $row for shuffled Y: $(grep "^$row" "${model}YS.$tab")"
done <<'TABLE'
causal|--quintar --prolambda 10|quintar.pathway.res|P1|5
gesca|--gesca --prolambda 1|gesca.latent.res|P1->PHENOTYPE|4
TABLE

# --- Penalty search: --proopt writes the search file alone; the search and
# the permutations give the same files on one thread and on three ---------
q opt --pname Y --proopt --cv 3 --nperm 19
expect_rc opt 0
[ "$(ls opt.* | grep -v '\.log$\|\.out$\|\.err$\|\.rc$\|miss.pheno.lst$' | tr '\n' ' ')" = "opt.quintar.opti.res " ] ||
	fail "--proopt files: $(ls opt.* | tr '\n' ' ')"
plain opt.err | tail -4 | grep -q 'Optimal lambda is chosen to \[' || fail "--proopt: the penalty note is not the last of the fit"
# a noise phenotype wants the largest penalties: the search stops at the
# top of --prorange instead of refining past it (every evaluated point and
# the chosen one inside 1..10000, for one and for two penalties)
for single in "" --prosingle; do
	# shellcheck disable=SC2086
	q "rng$single" --pname LDL --proopt --prorange 1~10000 --cv 3 --nperm 5 $single
	expect_rc "rng$single" 0
	awk -F'\t' '{ for (i = 1; i < NF; i++) if ($i < 1 || $i > 10000) { print; bad++ } } END { exit bad > 0 }' \
		"rng$single.quintar.opti.res" >rng.txt || fail "--prorange $single: points outside the range: $(head -3 rng.txt)"
	plain "rng$single.err" | grep 'Minimum lambda' | tail -1 | grep -q '\[[0-9.,e+]*10000[],]' ||
		fail "--prorange $single: $(plain "rng$single.err" | grep 'Minimum lambda' | tail -1)"
done
for thr in 1 3; do
	run "thr$thr" "${BASE0[@]}" --thread "$thr" --pname Y,LDL --cname AGE --quintar --cv 3 --nperm 19 \
		--out "thr$thr"
	expect_rc "thr$thr" 0
done
for f in quintar.opti.res quintar.permA quintar.multi.res quintar.gene.multi.res quintar.pathway.Y.res quintar.gene.LDL.res; do
	cmp -s "thr1.$f" "thr3.$f" || fail "$f differs between --thread 1 and --thread 3"
done

# --- The seed moves no p-value when the permutations are fixed ------------------------
# 50 fixed permutations of the 297 samples with Y and AGE; the random starts
# of --seed 5 and 6 differ, the estimates' signs and so SC, CP and SCZ do not
# (SC and CP exactly, SCZ to what the convergence threshold leaves: a
# thousandth of its value or 1e-6)
awk 'BEGIN { srand(11); for (l = 0; l < 50; l++) { for (i = 0; i < 297; i++) p[i] = i
	for (i = 296; i > 0; i--) { j = int(rand() * (i + 1)); t = p[i]; p[i] = p[j]; p[j] = t }
	s = p[0]; for (i = 1; i < 297; i++) s = s " " p[i]; print s } }' >seq50.txt
# sameP <a> <b> <exact columns> <close columns>: rows of two tables agree
sameP() {
	awk -F'\t' -v ex="$3" -v cl="$4" 'BEGIN { ne = split(ex, E, ","); nc = split(cl, C, ",") }
		NR == FNR { a[FNR] = $0; next }
		{ split(a[FNR], A, "\t"); for (k = 1; k <= ne; k++) if (A[E[k]] != $E[k]) { print FNR, E[k], A[E[k]], $E[k]; bad++ }
			if (FNR > 1) for (k = 1; k <= nc; k++) { d = A[C[k]] - $C[k]; if (d < 0) d = -d
				if (d > 1e-3 * ($C[k] < 0 ? -$C[k] : $C[k]) + 1e-6) { print FNR, C[k], A[C[k]], $C[k]; bad++ } } }
		END { exit bad > 0 }' "$1" "$2"
}
NOSEED=(--bed "$PW/pw.bed" --sampvar "$PW/traits.txt" --set "$PW/genes.txt" --geneset "$PW/sets.txt" --thread 1)
for s in 5 6; do
	run "seed$s" "${NOSEED[@]}" --seed "$s" --pname Y --cname AGE --quintar --prolambda 10 --seqperm seq50.txt \
		--out "seed$s"
	expect_rc "seed$s" 0
	run "mseed$s" "${NOSEED[@]}" --seed "$s" --pname Y,LDL --cname AGE --quintar --prolambda 10 \
		--seqperm seq50.txt --out "mseed$s"
	expect_rc "mseed$s" 0
done
# GeSCA: every fit converges to the same estimates from any start, so the
# counts behind P_GESCA and the estimates (to single precision) agree
for s in 5 6; do
	run "gseed$s" "${NOSEED[@]}" --seed "$s" --pname Y --cname AGE --gesca --prolambda 1 --seqperm seq50.txt \
		--out "gseed$s"
	expect_rc "gseed$s" 0
	run "gmseed$s" "${NOSEED[@]}" --seed "$s" --pname Y,LDL --cname AGE --gesca --modeltype multivariate \
		--prolambda 1 --seqperm seq50.txt --out "gmseed$s"
	expect_rc "gmseed$s" 0
done
for g in gseed gmseed; do
	for tab in latent.res manifest.res; do
		cmp -s "${g}5.gesca.$tab" "${g}6.gesca.$tab" ||
			fail "$g: gesca.$tab moves with the seed: $(diff "${g}5.gesca.$tab" "${g}6.gesca.$tab" | head -4 | tr '\n' ' ')"
	done
	awk -F'\t' 'NR == FNR { a[FNR] = $0; next } { n = split(a[FNR], A, "\t"); for (i = 1; i <= NF; i++) {
		d = A[i] - $i; if (d < 0) d = -d; if (d > 1e-5 * ($i < 0 ? -$i : $i) + 1e-6) { print FNR, i, A[i], $i; bad++ } } }
		END { exit bad > 0 }' "${g}5.gesca.B" "${g}6.gesca.B" >same.txt ||
		fail "$g: path estimates move with the seed: $(head -3 same.txt | tr '\n' ' ')"
done
while IFS='|' read -r tab exact close; do
	sameP "seed5.quintar.$tab" "seed6.quintar.$tab" "$exact" "$close" >same.txt ||
		fail "$tab moves with the seed: $(head -3 same.txt | tr '\n' ' ')"
done <<'TABLE'
pathway.res|1,2,5,7|6,8
gene.res|1,2,5,7|6,8
TABLE
while IFS='|' read -r tab exact close; do
	sameP "mseed5.quintar.$tab" "mseed6.quintar.$tab" "$exact" "$close" >same.txt ||
		fail "two phenotypes: $tab moves with the seed: $(head -3 same.txt | tr '\n' ' ')"
done <<'TABLE'
multi.res|1,8,9|5,6,7
gene.multi.res|1,2,5|6
pathway.LDL.res|1,5,7|6,8
TABLE

# --- Two phenotypes --------------------------------------------------------------------
q two --pname Y,LDL --cname AGE --quintar --prolambda 10 --nperm 29 --adjust
expect_rc two 0
for f in pathway.Y.res gene.Y.res pathway.LDL.res gene.LDL.res multi.res gene.multi.res multi.adjust.res; do
	expect_file "two.quintar.$f"
done
expect_nofile two.quintar.pathway.res
# covariate components per phenotype, after the pathways
[ "$(cut -f1 two.quintar.pathway.LDL.res | tr '\n' ' ')" = "PATHWAY P1 P2 P3 P6 Y->AGE LDL->AGE " ] ||
	fail "two-phenotype components: $(cut -f1 two.quintar.pathway.LDL.res | tr '\n' ' ')"
# joint table: Fisher's combination of the two SC values (R's pchisq form)
awk -F'\t' 'FILENAME ~ /pathway.Y/ && FNR > 1 { y[$1] = $5 } FILENAME ~ /pathway.LDL/ && FNR > 1 { l[$1] = $5 }
	FILENAME ~ /multi.res/ && FNR > 1 { s = -2 * (log(y[$1]) + log(l[$1])); p = exp(-s / 2) * (1 + s / 2);
		d = p - $5; if (d < 0) d = -d; if (d > 1e-5 * p) { print $1, $5, p; bad++ } } END { exit bad > 0 }' \
	two.quintar.pathway.Y.res two.quintar.pathway.LDL.res two.quintar.multi.res >fisher.txt ||
	fail "P_FISHER: $(cat fisher.txt)"

# --- Halts and warnings ----------------------------------------------------------------
q excl --pname Y --quintar --proopt
expect_rc excl 1
expect_has excl.err "[--quintar] option and [--proopt] option are mutually exclusive!"
run noset --bed "$PW/pw.bed" --sampvar "$PW/traits.txt" --pname Y --quintar --out noset
expect_rc noset 1
expect_has noset.err "[--quintar] option is not allowed when [no set definition]"
run nogs --bed "$PW/pw.bed" --sampvar "$PW/traits.txt" --set "$PW/genes.txt" --pname Y --gesca --out nogs
expect_rc nogs 1
expect_has nogs.err "[--gesca] option is not allowed when [no available gene or gene-set]"
# a covariate without spread is named before any fit
q const --pname Y --cname CONST --quintar --prolambda 10 --nperm 5
expect_rc const 1
expect_has const.err "Covariate [CONST] is constant over the [298] analysed samples"
expect_nofile const.quintar.trueA
# no sample left: an error, no file
awk 'NR == 1 { print; next } { $3 = -9; print }' "$PW/traits.txt" >allmiss.txt
run none --bed "$PW/pw.bed" --sampvar allmiss.txt --set "$PW/genes.txt" --geneset "$PW/sets.txt" --pname Y \
	--quintar --prolambda 10 --nperm 5 --out none
expect_rc none 1
expect_has none.err "No sample left after missingness filtering, QUINTAR cannot be performed!"
ls none.quintar.* none.gsca.* >/dev/null 2>&1 && fail "files written without samples"
# model types of GeSCA: name | phenotypes | model | message
while IFS='|' read -r name ph model want; do
	q "$name" --pname "$ph" --gesca --modeltype "$model" --prolambda 1 --nperm 5
	expect_rc "$name" 1
	expect_has "$name.err" "$want"
done <<'TABLE'
mtrefl2|Y,LDL|reflective|--modeltype should be 'multivariate' for multiple phenotypes
mtmulti1|Y|multivariate|--modeltype multivariate cannot be used for single phenotype
mtother|Y|Formative|--modeltype must be either of formative / reflective for single phenotype or multivariate for multiple phenotypes!
TABLE
# phenotype names become file names only when they are safe
awk 'NR == 1 { $4 = "../LDL" } { print }' "$PW/traits.txt" >badname.txt
run badname --bed "$PW/pw.bed" --sampvar badname.txt --set "$PW/genes.txt" --geneset "$PW/sets.txt" \
	--pname Y,../LDL --quintar --prolambda 10 --nperm 5 --out badname
expect_rc badname 1
expect_has badname.err "Phenotype name [../LDL] cannot be used in a file name"

# --- Gene-gene fits under GeSCA ----------------------------------------------------------
# three genes A, B, C: pair fits in order, each under its own prefix (the
# data matrix is written before the model, so --proopt with fixed penalties
# shows the layout alone)
printf 'A rs1 rs2\nB rs4\nC rs7 rs8\n' >abc.txt
gg() { local name=$1; shift; run "$name" --bed "$PW/pw.bed" --sampvar "$PW/traits.txt" --pname Y --set abc.txt \
	--gesca --gxg --proopt --prolambda 1 --nperm 5 --verbose --out "$name" "$@"; }
gg gxg
expect_rc gxg 0
[ "$(plain gxg.err | grep -o 'Export matrix \[[^]]*gsca.mat\]' | tr '\n' ' ')" = \
	"Export matrix [gxg.A_B.gsca.mat] Export matrix [gxg.A_C.gsca.mat] Export matrix [gxg.B_C.gsca.mat] " ] ||
	fail "gene-gene prefixes: $(plain gxg.err | grep -o 'gxg[^]]*gsca.mat' | tr '\n' ' ')"
# variables of A and B and their products; no -9 enters: rs1 has a missing
# genotype, given the mean of the kept samples
[ "$(head -1 gxg.A_B.gsca.mat)" = "rs1	rs2	rs4	rs1*rs4	rs2*rs4	" ] || fail "A_B variables: $(head -1 gxg.A_B.gsca.mat)"
awk -F'\t' 'NR > 1 { for (i = 1; i < NF; i++) if ($i < 0) bad++ } END { exit bad > 0 }' gxg.A_B.gsca.mat || fail "negative genotype in gsca.mat"
read -r M1 <"$PW/gxg_rs1_expect.txt"
L1=$(sed -n 2p "$PW/gxg_rs1_expect.txt")
[ -n "$L1" ] || fail "the fixture has no missing rs1 genotype"
for l in $L1; do
	awk -F'\t' -v l="$l" -v m="$M1" 'NR == l { d = $1 - m; if (d < 0) d = -d; exit !(d < 1e-5) }' gxg.A_B.gsca.mat ||
		fail "missing rs1 on line $l: $(sed -n "${l}p" gxg.A_B.gsca.mat | cut -f1), expected the mean $M1"
done
# the fits themselves, under the pair prefixes
run gxgfit --bed "$PW/pw.bed" --sampvar "$PW/traits.txt" --pname Y --set abc.txt --gesca --gxg --prolambda 1 \
	--nperm 9 --out gxgfit
expect_rc gxgfit 0
for p in A_B A_C B_C; do expect_file "gxgfit.$p.gesca.latent.res"; done
expect_nofile gxgfit.gesca.latent.res
# pair list: unknown genes skipped, a gene named twice is fitted alone, a blank line halts
printf 'A C\nA nosuch\nB B\n' >pairs.txt
gg list --gxglist pairs.txt
expect_rc list 0
[ "$(plain list.err | grep -o 'list\.[A-Z_]*\.gsca.mat' | tr '\n' ' ')" = "list.A_C.gsca.mat list.B.gsca.mat " ] ||
	fail "--gxglist fits: $(plain list.err | grep -o 'list\.[A-Z_]*\.gsca.mat' | tr '\n' ' ')"
[ "$(head -1 list.B.gsca.mat)" = "rs4	" ] || fail "one-gene fit: $(head -1 list.B.gsca.mat)"
printf 'A C\n\n' >blank.txt
gg blank --gxglist blank.txt
expect_rc blank 1
expect_has blank.err "Null pointer given to make string in function []"
# --gxgall: one fit of all genes, under the prefix of all their names; at
# most 300 variants in the dataset (4 samples, genotype byte 0x38 each)
for n in 300 301; do
	for i in $(seq 1 "$n"); do echo "1 v$i 0 $i A G"; done >"v$n.bim"
	printf 'S1 S1 0 0 1 1.5\nS2 S2 0 0 2 0.3\nS3 S3 0 0 1 2.2\nS4 S4 0 0 2 -1\n' >"v$n.fam"
	{ printf '\x6c\x1b\x01'; for i in $(seq 1 "$n"); do printf '\x38'; done; } >"v$n.bed"
	printf 'A v1 v2\nB v3\n' >"v$n.genes"
	run "all$n" --bed "v$n.bed" --set "v$n.genes" --gesca --gxg --gxgall --proopt --prolambda 1 --nperm 3 \
		--verbose --out "all$n"
done
expect_rc all300 0
expect_file all300.A_B.gsca.mat
expect_rc all301 1
expect_has all301.err "GeSCA with GxG can be done with equal/less than 300 variants"
# a gene name that is no safe file name part halts before its fit
printf 'A rs1\nx/y rs4\n' >slash.txt
run slash --bed "$PW/pw.bed" --sampvar "$PW/traits.txt" --pname Y --set slash.txt --gesca --gxg --proopt \
	--prolambda 1 --nperm 5 --out slash
expect_rc slash 1
expect_has slash.err "Gene name [x/y] cannot be used in a file name"
ls slash.* 2>/dev/null | grep -q 'slash\..*/' && fail "a file left the output folder"
finish
