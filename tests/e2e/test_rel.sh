# Relatedness: every estimator against its reference (numpy definitions,
# plink2 --make-grm-bin, plink1.9 --distance ibs), the same matrix on any
# thread count, every --makecor form read back through --cor, the inputs
# plink writes, pedigree kinship against the recursive definition and the
# GRM check.  Fixtures and references: tests/data/rel/make_fixture.py and
# make_peer.sh.
. "$(dirname "$0")/lib.sh"
FX=$DATA/rel

# sqref <square matrix with header> <"i j value" reference> <tolerance>:
# every reference element within the tolerance
sqref() {
	awk -v tol="$3" -v name="$1" 'NR == FNR { if (FNR > 1) for (j = 1; j <= NF; j++) m[FNR - 1, j] = $j; next }
		{ n++; d = m[$1, $2] - $3; if (d < 0) d = -d; if (!(d <= tol)) { bad++; if (bad < 4) print name ": (" $1 "," $2 ") " m[$1, $2] " vs " $3 } }
		END { if (bad || !n) { print name ": " bad + 0 " of " n " elements off"; exit 1 } }' "$1" "$2" || fail "$1 against $2"
}
# sqsq <square with header> <square without header> <tolerance> [offdiag]
sqsq() {
	awk -v tol="$3" -v off="${4:-0}" -v name="$1" 'NR == FNR { if (FNR > 1) for (j = 1; j <= NF; j++) m[FNR - 1, j] = $j; next }
		{ for (j = 1; j <= NF; j++) { if (off && j == FNR) continue; n++; d = m[FNR, j] - $j; if (d < 0) d = -d; if (!(d <= tol)) bad++ } }
		END { if (bad || !n) { print name ": " bad + 0 " of " n " elements off"; exit 1 } }' "$1" "$2" || fail "$1 against $2"
}
# byname <square with IID header> <"IID1 IID2 value" reference> <tolerance>
byname() {
	awk -v tol="$3" -v name="$1" 'NR == FNR { if (FNR == 1) for (j = 1; j <= NF; j++) nm[j] = $j
			else for (j = 1; j <= NF; j++) m[nm[FNR - 1], nm[j]] = $j; next }
		{ n++; d = m[$1, $2] - $3; if (d < 0) d = -d; if (!(d <= tol)) { bad++; if (bad < 4) print name ": " $1 " " $2 " " m[$1, $2] " vs " $3 } }
		END { if (bad || !n) { print name ": " bad + 0 " of " n " pairs off"; exit 1 } }' "$1" "$2" || fail "$1 against $2"
}
# lower triangle of a square with header as "i j value" lines
tri() { awk 'FNR > 1 { for (j = 1; j <= FNR - 1; j++) print FNR - 1, j, $j }' "$1"; }
# GCTA binary triangle as "i j value" lines
bintri() { od -An -v -f -w4 "$1" | awk '{ while (k >= i * (i + 1) / 2 + i + 1) i++; print i + 1, k - i * (i + 1) / 2 + 1, $1; k++ }'; }

# ---- estimators against their definitions (missing genotypes in miss.*) ----
while read -r name opt suffix ref tol; do
	[ "$opt" = - ] && opt=
	run "e_$name" --bed "$FX/miss.bed" $opt --makecor --out "e_$name"
	expect_rc "e_$name" 0
	sqref "e_$name.$suffix" "$FX/$ref" "$tol"
done <<'EOF'
default - empi.cor miss.grm.ref 1e-9
hamming --hamming empi.cor miss.hamming.ref 1e-9
pearson --corpearson pearson.cor miss.pearson.ref 1e-9
median --medcor empi.med.cor miss.median.ref 1e-6
bn --baldingnichols empi.cor miss.bn.ref 1e-9
ktau --ktau ktau.cor miss.ktau.ref 1e-9
EOF
# the standardised genotypes the median reads, written by --makenrm: one
# row per sample, every value within 1e-6 of the definition
run e_nrm --bed "$FX/miss.bed" --medcor --makecor --makenrm --thread 2 --out e_nrm
expect_rc e_nrm 0
awk -v tol=1e-6 'NR == FNR { for (j = 1; j <= NF; j++) m[FNR, j] = $j; nc = NF; next }
	{ for (j = 1; j <= NF; j++) { n++; d = m[FNR, j] - $j; if (d < 0) d = -d; if (!(d <= tol)) bad++ } if (NF + 1 != nc) bad++ }
	END { if (bad || !n || FNR != 48) { print "nrm: " bad + 0 " of " n " values off"; exit 1 } }' FS='\t' \
	e_nrm.nrm "$FX/miss.nrm.ref" || fail "--makenrm against the standardised genotypes"
# several blocks of variants with excluded ones between the usable
run e_wide --bed "$FX/wide.bed" --cormaf "(0.3,1]" --makecor --thread 2 --out e_wide
expect_rc e_wide 0
sqref e_wide.empi.cor "$FX/wide.grm30.ref" 1e-9
# Kendall's tau of the standardised values: the two-stage path of data
# without missing genotypes
run e_empktau --bed "$FX/grm.bed" --empktau --makecor --out e_empktau
expect_rc e_empktau 0
expect_has e_empktau.err "Confirmed that the data have complete genotype, use faster manner"
sqref e_empktau.empi.ktau.cor "$FX/grm.empktau.ref" 1e-9
# IBS against plink1.9 (six significant digits), also with missing genotypes
run e_ibs --bed "$FX/miss.bed" --ibs --makecor --out e_ibs
expect_rc e_ibs 0
sqsq e_ibs.ibs.cor "$FX/peer_ibs.mibs" 1e-6
# the pair estimators that lose against others in the order of precedence
run e_both --bed "$FX/miss.bed" --ibs --corpearson --makecor --out e_both
cmp -s e_both.ibs.cor e_ibs.ibs.cor || fail "--ibs with --corpearson is not IBS"

# ---- default GRM against plink2 --make-grm-bin (same frequencies, no
# missing genotype): off-diagonal elements and the counts file; plink2's
# diagonal is the mean of z^2, ours the GCTA diagonal checked above ----
run g --bed "$FX/grm.bed" --makecor gcta --out g
expect_rc g 0
cmp -s g.grm.N.bin "$FX/peer_grm.grm.N.bin" || fail "grm.N.bin differs from plink2's"
bintri g.grm.bin | awk '$1 != $2' >g.ours
bintri "$FX/peer_grm.grm.bin" | awk '$1 != $2' >g.peer
paste g.ours g.peer | awk '{ d = $3 - $6; if (d < 0) d = -d; if (d > 1e-6 || $1 != $4) bad++; n++ }
	END { if (bad || n != 48 * 47 / 2) { print bad + 0 " of " n " GRM elements off plink2"; exit 1 } }' ||
	fail "default GRM against plink2"
cmp -s g.grm.id "$FX/peer_grm.grm.id" || fail "grm.id differs from plink2's"

# ---- the same matrix whatever the thread count ----
for opt in "" --ibs --ktau --medcor --baldingnichols; do
	run t1 --bed "$FX/miss.bed" $opt --makecor --thread 1 --out t1
	run t3 --bed "$FX/miss.bed" $opt --makecor --thread 3 --out t3
	for f in t1.*cor; do cmp -s "$f" "t3${f#t1}" || fail "--thread 3 differs from --thread 1 ($opt)"; done
	rm -f t1.*cor t3.*cor
done

# ---- file forms written and read back ----
tri e_default.empi.cor >ref.tri
for form in pair epacts gcta; do
	run w_$form --bed "$FX/miss.bed" --makecor $form --out w_$form
	expect_rc w_$form 0
done
expect_has w_pair.empi.cor "IID1	IID2	CORR	N"
while read -r name file tol; do
	run r_$name --bed "$FX/miss.bed" --cor "$file" --makecor --out r_$name
	expect_rc r_$name 0
	sqref r_$name.alt.cor ref.tri "$tol"
done <<EOF
square e_default.empi.cor 1e-5
pair w_pair.empi.cor 1e-5
kin w_epacts.kin 1e-5
grm w_gcta.grm 1e-5
EOF
expect_has r_kin.err "AltCor format : String header, EMMAX format"
expect_has r_grm.err "Given sample relationship matrix is GRM format"
# a square file without header (one line per sample) is read in data order
sed 1d e_default.empi.cor >nohdr.cor
run r_nohdr --bed "$FX/miss.bed" --cor nohdr.cor --makecor --out r_nohdr
expect_has r_nohdr.err "AltCor format : No header, matrix format"
sqref r_nohdr.alt.cor ref.tri 1e-5
# header names beyond the dataset go to altcor.miss.lst
awk 'NR == 1 { print $0 "\tXB\tXA"; next } { print $0 "\t0\t0" } END { for (k = 0; k < 2; k++) { for (j = 0; j < 50; j++) printf j ? "\t0" : "0"; print "" } }' \
	e_default.empi.cor >extra.cor
run r_extra --bed "$FX/miss.bed" --cor extra.cor --makecor --out r_extra
expect_rc r_extra 0
printf 'IID\nXA\nXB\n' | cmp -s - r_extra.altcor.miss.lst || fail "altcor.miss.lst: $(cat r_extra.altcor.miss.lst)"
sqref r_extra.alt.cor ref.tri 1e-5
# rvtests: FID and IID of every sample in the header
run w_rv --bed "$FX/miss.bed" --makecor rvtests --out w_rv
head -1 w_rv.empi.cor | grep -q "^U01	S01	U02	S02	" || fail "rvtests header"
# --indep: the paired form of the identity
run w_idp --bed "$FX/miss.bed" --indep --makecor pair --out w_idp
expect_rc w_idp 0
awk 'NR > 1 && !(($1 == $2 && $3 == "1.0" || $1 != $2 && $3 == "0.0") && $4 == 48) { bad++ } END { exit bad > 0 || NR != 1 + 48 * 49 / 2 }' \
	w_idp.empi.cor || fail "--indep paired form"
# what plink writes: --make-grm-gz (text list), --make-rel square
run r_gz --bed "$FX/grm.bed" --cor "$FX/peer_gz.grm.gz" --makecor --out r_gz
expect_rc r_gz 0
sqsq r_gz.alt.cor "$FX/peer_rel.rel" 1e-5
run r_pg --bed "$FX/grm.bed" --cor "$FX/peer_grm.grm" --makecor --out r_pg
expect_rc r_pg 0
bintri "$FX/peer_grm.grm.bin" >pg.tri
sqref r_pg.alt.cor pg.tri 1e-5

# ---- bad relatedness files and option pairs ----
bad() {  # name, message, arguments
	local name=$1 msg=$2; shift 2
	run "$name" "$@" --out "$name"
	expect_rc "$name" 1
	expect_has "$name.err" "$msg"
}
awk 'NR == 1 || $1 != $2' w_pair.empi.cor >noself.cor
bad b_noself "[Alternative correlation] file [noself.cor] error : no line gives the pair [U01::S01] and [U01::S01]" --bed "$FX/miss.bed" --cor noself.cor --makecor
awk 'NR == 3 { print $1 "\t" $2; next } { print }' w_pair.empi.cor >short.cor
bad b_short "Invalid alternative correlation format at line [3], found [2] columns but expected [3] columns" \
	--bed "$FX/miss.bed" --cor short.cor --makecor
awk 'NR == 1 { $2 = $1 } { print }' OFS='\t' e_default.empi.cor >dup.cor
bad b_dup "Duplicated key found in header of alternative correlation matrix" --bed "$FX/miss.bed" --cor dup.cor --makecor
awk 'NR == 5 { print $0 "\t1"; next } { print }' nohdr.cor >long.cor
bad b_long "[5]th line in correlation alternation file have more samples than expected ([48] expected)" \
	--bed "$FX/miss.bed" --cor long.cor --makecor
bad b_excl "[--corpair] option and [--corgrm/--corepacts] option are mutually exclusive!" \
	--bed "$FX/miss.bed" --makecor epacts --corpair
bad b_fo "Cannot perform subsequent analysis due to --founderonly" --bed "$FX/miss.bed" --founderonly --makecor

# ---- pedigree kinship against the recursive definition ----
KIN="--bed $FX/ped.bed --sampvar $FX/ped.twin --kinship --makecor"
run k $KIN --out k
expect_rc k 0
byname k.theo.cor "$FX/ped.kin.ref" 1e-12
# pairs of different families are 0
awk 'NR == FNR { fam[$2] = $1; next } FNR == 1 { for (j = 1; j <= NF; j++) nm[j] = $j; next }
	{ for (j = 1; j <= NF; j++) if (fam[nm[FNR - 1]] != fam[nm[j]] && $j != 0) bad++ } END { exit bad > 0 }' \
	"$FX/ped.fam" k.theo.cor || fail "kinship between families"
run kx2 $KIN --x2 --out kx2
byname kx2.theo.cor "$FX/ped.xkin.ref" 1e-12
# --x: the same off the diagonal, 1 on it
run kx $KIN --x --out kx
awk 'NR == FNR { a[FNR] = $0; next } FNR > 1 { n = split(a[FNR], b, "\t"); for (j = 1; j < n; j++)
	if ((j == FNR - 1 && $j != 1) || (j != FNR - 1 && $j != b[j])) bad++ } END { exit bad > 0 }' FS='\t' \
	kx2.theo.cor kx.theo.cor || fail "--x against --x2"
bad kxx "[--x] option and [--x2] option are mutually exclusive!" $KIN --x --x2
run kp $KIN --corpair --out kp
head -1 kp.theo.cor | grep -q "^SAMP1	SAMP2	KINSHIP2$" || fail "paired kinship header"
[ "$(wc -l <kp.theo.cor)" = $((1 + 31 * 32 / 2)) ] || fail "paired kinship: $(wc -l <kp.theo.cor) lines"
grep -q "^T2	T1	1$" kp.theo.cor || fail "co-twins are not 1"

# --hybrid: pairs of different families take the mean product of their
# standardised genotypes
run kh $KIN --hybrid --out kh
expect_rc kh 0
byname kh.hybrid.cor "$FX/ped.kin.ref" 1e-12
byname kh.hybrid.cor "$FX/ped.hybrid.ref" 1e-6

# ---- --x2 on the empirical matrix: family pairs scaled by their
# X-chromosome coefficient, pairs of different families 0 ----
run xe --bed "$FX/ped.bed" --makecor --out xe
run xe2 --bed "$FX/ped.bed" --x2 --makecor --out xe2
expect_rc xe2 0
# coefficient per pair: a male's own 2, a female's 1; father and son 0,
# mother and son 2, father and daughter 2 (the daughter the later sample)
cat >xe.want <<'EOF2'
G1 G1 2
G2 G2 1
H1 A 0
H1 SA2 2
C1 A 2
G1 X1 0
EOF2
awk 'NR == FNR { if (FNR == 1) for (j = 1; j <= NF; j++) nm[j] = $j; else for (j = 1; j <= NF; j++) a[nm[FNR - 1], nm[j]] = $j; next }
	FILENAME == ARGV[2] { if (FNR == 1) for (j = 1; j <= NF; j++) nm2[j] = $j; else for (j = 1; j <= NF; j++) b[nm2[FNR - 1], nm2[j]] = $j; next }
	{ d = b[$1, $2] - $3 * a[$1, $2]; if (d < 0) d = -d; if (d > 1e-9) { bad++; print $1, $2, a[$1, $2], b[$1, $2] } }
	END { exit bad > 0 }' xe.empi.cor xe2.empi.cor xe.want || fail "--x2 scaling of the empirical matrix"

# ---- --founderonly: the founders' matrix, then the run stops ----
run fo --bed "$FX/ped.bed" --founderonly --makecor --out fo
expect_rc fo 1
[ "$(head -1 fo.empi.cor)" = "$(awk '$3 == 0 { printf "%s%s", n++ ? "\t" : "", $2 }' "$FX/ped.fam")" ] || fail "--founderonly header"
[ "$(wc -l <fo.empi.cor)" = 15 ] || fail "--founderonly rows"

# ---- no usable variant: the identity, --indep for the rest of the run ----
run nu --bed "$FX/miss.bed" --cormaf "[0.99,1]" --makecor --out nu
expect_rc nu 0
expect_has nu.err "There is no variant to available to calculate empirical correlation"
expect_has nu.err "No variants available for correlation computation"
[ "$(sed -n 2p nu.empi.cor | cut -c1-8)" = "1 0 0 0 " ] || fail "identity matrix form"

# ---- GRM check: genomic values on the scale of 2 x kinship ----
# every same-family pair at its pedigree value, except three of C1 (the
# later sample of each pair) and one of H1 far below it
awk 'NR == FNR { pos[$2] = FNR; next } { i = pos[$1]; j = pos[$2]; v = $3
	if ($1 == "C1" && ($2 == "A" || $2 == "SA" || $2 == "G1")) v = -0.5
	if ($1 == "H1" && $2 == "A") v = -0.5
	print i, j, 30, v }' "$FX/ped.fam" "$FX/ped.kin.ref" >gc.grm.txt
run gc $KIN --grm gc.grm.txt --grmalpha 0.001 --verbose --out gc
expect_rc gc 0
printf 'FH\tC1\t3\n' | cmp -s - gc.samples.grm || fail "samples.grm: $(cat gc.samples.grm)"
[ "$(grep -c . gc.detail.grm)" = 5 ] || fail "detail.grm: $(cat gc.detail.grm)"
expect_has gc.comp.grm "FID	IID	IDX	CONFLICT_WITH	CONF_IDX	RELATION	CORR	KINCOEF"
# full sibs at 0.5 are no conflict
expect_lacks gc.detail.grm "C3	10	C2	9"
# gzip input however it was compressed
gzip -c gc.grm.txt >gc.grm.gz
run gz $KIN --grm gc.grm.gz --grmalpha 0.001 --out gz
cmp -s gz.samples.grm gc.samples.grm || fail "gzip GRM input"
# without --grmalpha only values above 1 can conflict
run gn $KIN --grm gc.grm.txt --out gn
expect_rc gn 0
[ ! -s gn.samples.grm ] || fail "conflicts without --grmalpha"
# what plink1.9 writes: --make-grm-gz and --make-rel square agree
run pg $KIN --grm "$FX/peer_ped.grm.gz" --grmalpha 0.01 --verbose --out pg
run pr $KIN --grm "$FX/peer_ped.rel" --grmalpha 0.01 --verbose --out pr
expect_rc pg 0
expect_rc pr 0
[ -s pg.samples.grm ] || fail "no conflict found in the plink1.9 GRM"
cmp -s pg.samples.grm pr.samples.grm || fail "--grm: the list and square forms disagree"
[ "$(wc -l <pg.detail.grm)" = "$(wc -l <pr.detail.grm)" ] || fail "--grm: detail.grm of the two forms"
# the GCTA binary form
run gb --bed "$FX/ped.bed" --makecor gcta --out gb
run gbc $KIN --grm gb.grm --grmalpha 0.001 --out gbc
expect_rc gbc 0
expect_file gbc.samples.grm
bad gbad "Input matrix is maybe invalid, size not match" $KIN --grm <(head -3 gc.grm.txt)
bad gbj "Data error in line 1 on GRM matrix" $KIN --grm <(echo "1 2 30 0.5")


# ---- a matrix of few variants: the run's own selection (--chr, a list)
# makes it, and the run names the count and the remedy (--makecor once,
# then --cor); 600 variants, a loaded matrix or a fileset of few variants
# that the run keeps whole (300: there are no more to build it from) draw
# no such warning ----
FEW="The relatedness matrix is built from only"
while read -r name want bed opt; do
	[ "$opt" = - ] && opt=
	run "few_$name" --bed "$bed" $opt --makecor --out "few_$name"
	expect_rc "few_$name" 0
	if [ "$want" = - ]; then expect_lacks "few_$name.log" "$FEW"
	else
		expect_has "few_$name.log" "$FEW [$want] variants"
		expect_has "few_$name.log" "make it once from all variants with --makecor and give it to this run with --cor"
	fi
done <<TAB
all - $FX/miss.bed -
chr1 300 $FX/miss.bed --chr 1
list 3 $FX/miss.bed --selvariant v1,v2,v3
cor - $FX/miss.bed --chr 1 --cor e_default.empi.cor
whole - $DATA/adjust/adj.bed -
wholechr 100 $DATA/adjust/adj.bed --chr 2
wholefilt 297 $DATA/adjust/adj.bed --remvariant v0,v1,v2
TAB

finish
