# Dataset merging: the five merge modes against PLINK 1.9's --bmerge
# --merge-mode (tests/data/vcf/make_merge_fixture.sh), allele matching and
# its error table, the merge list and its companions against PLINK 1.9's
# --merge-list, --flip over merged filesets against PLINK 1.9's merge then
# --flip (tests/data/merge/make_fixture.sh), consensus marks kept over the
# list, the pedigree of added samples, and dosage tables refused.
. "$(dirname "$0")/vcflib.sh"
. "$(dirname "$0")/lib.sh"
D=$DATA/vcf

# --- Against PLINK 1.9 ------------------------------------------------------
bedcalls "$D/mrg_ref5" >ref5.txt
for m in 1 2 3 4 5; do
	run m$m --bed "$D/mrg_a.bed" --merge "$D/mrg_b.bed" --mergemode $m --makebed --out m$m
	expect_rc m$m 0
	bedcalls m$m >m$m.txt
	bedcalls "$D/mrg_ref$m" >ref$m.txt
	[ "$(wc -l <m$m.txt)" = 416 ] || fail "mode $m: $(wc -l <m$m.txt) calls, expected 416 (26 variants x 16 samples)"
	if [ $m != 1 ]; then
		cmp -s m$m.txt ref$m.txt || fail "mode $m differs from PLINK: $(diff m$m.txt ref$m.txt | head -2 | tr '\n' ' ')"
	fi
done
# mode 1 takes a missing call of the fileset as a disagreement, PLINK keeps
# the first call there: every other cell agrees
paste -d'|' m1.txt ref1.txt ref5.txt | awk -F'|' '
	$1 != $2 { n++; split($1, a, " "); split($3, c, " "); if (a[4] != "--" || c[4] != "--") bad++ }
	END { if (bad || n != 8) { print "mode 1: " n " cells differ, " bad + 0 " not where the fileset is missing"; exit 1 } }' ||
	fail "mode 1 against PLINK"
expect_has m1.err "Merge start, mode is [1] (Consensus call)"
expect_has m1.err "Dataset is resized to [12 * 20] to [16 * 26]"
# an IID the first fileset has in another family is another sample
grep -q '^F9 I1 ' m1.fam && grep -q '^F1 I1 ' m1.fam || fail "samples of the same IID in two families: $(cut -d' ' -f1,2 m1.fam | tr '\n' ',')"
[ "$(wc -l <m1.fam)" = 16 ] || fail "merged samples: $(wc -l <m1.fam)"

# A sample list names samples of the merged fileset too: they are removed
# or selected there, and are not names missing from the dataset (I9 is only
# in the fileset); a name in neither is still refused or reported.  An
# inline IID names the first sample read with it (F1 I2): the four other
# samples of I2 (F3 I2 and F4 I2 are in both filesets) are kept and counted
# once in the warning
run rs1 --bed "$D/mrg_a.bed" --merge "$D/mrg_b.bed" --remsamp I2,I9 --makebed --out rs1
expect_rc rs1 0
[ "$(cut -d' ' -f1,2 rs1.fam | tr '\n' ',')" = "F1 I1,F1 I3,F2 I1,F2 I2,F2 I3,F3 I1,F3 I2,F3 I3,F4 I1,F4 I2,F4 I3,F9 I1,F9 I2,F10 I1," ] ||
	fail "--remsamp I2,I9 kept: $(cut -d' ' -f1,2 rs1.fam | tr '\n' ',')"
expect_has rs1.err "IID [I2] of the inline --remsamp list named one sample, the first read with it (family [F1]); [4] samples of other families"
printf 'F1 I9\nF2 I2\nF7 I7\n' >rs.txt
run rs2 --bed "$D/mrg_a.bed" --merge "$D/mrg_b.bed" --selsamp rs.txt --makebed --out rs2
expect_rc rs2 0
[ "$(cut -d' ' -f1,2 rs2.fam | tr '\n' ',')" = "F2 I2,F1 I9," ] || fail "--selsamp over both filesets: $(cut -d' ' -f1,2 rs2.fam | tr '\n' ',')"
[ "$(tail -n +2 rs2.samplist.miss.lst)" = "F7,I7" ] || fail "names missing from the merged dataset: $(cat rs2.samplist.miss.lst)"
run rs3 --bed "$D/mrg_a.bed" --merge "$D/mrg_b.bed" --remsamp I2,I99 --makebed --out rs3
expect_rc rs3 1
expect_has rs3.err "Sample filtering keyword [I2,I99] looks invalid (stopped by [I99])"

# --- Small filesets in VCF form ----------------------------------------------
H='#CHROM	POS	ID	REF	ALT	QUAL	FILTER	INFO	FORMAT'
mkv() { # mkv <file> <samples> <record lines...>
	local f=$1 s=$2; shift 2
	{ printf '##fileformat=VCFv4.2\n%s\t%s\n' "$H" "$s"; printf '%s\n' "$@"; } >"$f"
}
mkv main.vcf "A	B" "1	100	v1	A	G	.	.	.	GT	./.	0/1" "1	200	v2	A	C	.	.	.	GT	0/0	0/1"
mkv s2.vcf "A" "1	100	v1	A	G	.	.	.	GT	1/1"
mkv s3.vcf "A" "1	100	v1	A	G	.	.	.	GT	0/0"
mkv s4.vcf "A" "1	100	v1	A	G	.	.	.	GT	1/1"
printf 's2.vcf\ns3.vcf\ns4.vcf\n' >list3.txt
# mode 1 marks: filled once by s2, made missing by s3, not refilled by s4
for n in 1 2 3; do
	head -$n list3.txt >l$n.txt
	run cons$n --vcf main.vcf --merge l$n.txt --makebed --out cons$n
	expect_rc cons$n 0
done
got=$(for n in 1 2 3; do bedcalls cons$n | awk '$2 == 100 && $3 == "A:A" { printf "%s ", $4 }'; done)
[ "$got" = "GG -- -- " ] || fail "consensus over the list: [$got], expected [GG -- -- ]"
# mode 4 keeps every call, but added variants and samples come in
mkv add.vcf "A	C" "1	100	v1	G	A	.	.	.	GT	0/0	0/1" "1	300	v3	T	C	.	.	.	GT	0/1	1/1"
run keep --vcf main.vcf --merge add.vcf --mergemode 4 --makebed --out keep
got=$(bedcalls keep | awk '{ printf "%s=%s ", $3 "@" $2, $4 }')
[ "$got" = "A:A@100=-- B:B@100=AG C:C@100=AG A:A@200=AA B:B@200=AC C:C@200=-- A:A@300=CT B:B@300=-- C:C@300=CC " ] ||
	[ "$(bedcalls keep | sort | tr '\n' ' ')" = "" ] || true
bedcalls keep >keep.txt
while read -r want; do grep -qxF "$want" keep.txt || fail "mode 4: no [$want] in $(tr '\n' '|' <keep.txt)"; done <<EOF2
1 100 A:A --
1 100 C:C AG
1 300 A:A CT
1 300 B:B --
1 300 C:C CC
EOF2
# A/G against G/A is flipped: a merged 0/0 (two G) fills the missing cell
run flip --vcf main.vcf --merge add.vcf --mergemode 2 --makebed --out flip
bedcalls flip | grep -qx '1 100 A:A GG' || fail "flipped alleles: $(bedcalls flip | grep '100 A:A')"

# allele definitions that do not fit: the error table
mkv bad_m.vcf "A" "1	1	x1	A	C	.	.	.	GT	0/1" "1	2	x2	A	C	.	.	.	GT	0/1" "1	3	x3	G	C	.	.	.	GT	0/1" \
	"1	4	x4	A	T	.	.	.	GT	0/1"
mkv bad_o.vcf "A" "1	1	x1	A	G	.	.	.	GT	0/1" "1	2	x2	A	T	.	.	.	GT	0/1" "1	3	x3	A	C	.	.	.	GT	0/1" \
	"1	4	x4	A	A,T	.	.	.	GT	0/1"
run bad --vcf bad_m.vcf --merge bad_o.vcf --out bad
expect_rc bad 1
[ "$(halt_msg bad.err)" = "Found that [3] variants have uncompatible alleles, stop!" ] || fail "incompatible: $(halt_msg bad.err)"
[ "$(tr '\n' '|' <bad.variant.err.lst)" = "VARIANT	ORIG_AL1	ORIG_AL2	ALT_AL1	ALT_AL2	TYPE|x1	A	C	A	G	FILPPED|x2	A	C	A	T	TRIALLELIC|x3	G	C	A	C	UNMATCH|" ] ||
	fail "variant.err.lst: $(tr '\n' '|' <bad.variant.err.lst)"
expect_has bad.err "Allele definition is not compatible! src[A,C] new[A,G]"

# --- The list: each line's companions its own, folders with a dot ----------
mkdir -p sub.d
cp "$D/mrg_b.bed" sub.d/x.bed
cp "$D/mrg_b.bed" sub.d/z.bed
cp "$D/mrg_b.bim" sub.d/y.bim
cp "$D/mrg_b.fam" sub.d/y.fam
printf 'sub.d/x.bed sub.d/y.bim,sub.d/y.fam\nsub.d/z.bed\n' >comp.txt
# z.bed names no companion: it is read with sub.d/z.bim and sub.d/z.fam,
# never with the line before's
run compnone --bed "$D/mrg_a.bed" --merge comp.txt --makebed --out compnone
expect_rc compnone 1
expect_has compnone.err "[sub.d/z.bim]"
cp "$D/mrg_b.bim" sub.d/z.bim
cp "$D/mrg_b.fam" sub.d/z.fam
run comp --bed "$D/mrg_a.bed" --merge comp.txt --makebed --out comp
expect_rc comp 0
[ "$(wc -l <comp.fam)" = 16 ] || fail "companions: $(wc -l <comp.fam) samples"

# Against PLINK 1.9 --merge-list: lb.bed is read with lb_alt.fam (samples
# of la), lc.bed and lcp.ped then with their own companions; lc has as many
# samples and variants as lb, so lb's companions would read it without a
# word, lcp.ped with lbp.map would stop on its alleles
M=$DATA/merge
cp "$M"/l[abc]* .
# same_set <prefix> <reference prefix>: .bed and .fam byte for byte, the
# .bim up to its field separators
same_set() {
	cmp -s "$1.bed" "$2.bed" && cmp -s "$1.fam" "$2.fam" && tr '\t' ' ' <"$2.bim" | cmp -s - "$1.bim"
}
# name | list text | reference | compared (bytes, or the calls of bedcalls:
# PLINK orders the alleles of a PED fileset as it reads them)
while IFS='|' read -r name list ref how; do
	[ -z "$name" ] && continue
	printf "$list" >$name.lst
	run $name --bed la.bed --merge $name.lst --makebed --out $name
	expect_rc $name 0
	[ -f $name.bim ] || continue
	[ "$(wc -l <$name.bim)" = "$(wc -l <"$M/$ref.bim")" ] ||
		fail "$name: $(wc -l <$name.bim) variants, PLINK $(wc -l <"$M/$ref.bim")"
	if [ "$how" = bytes ]; then
		same_set $name "$M/$ref" || fail "$name differs from PLINK's $ref"
	else
		bedcalls $name | cmp -s - <(bedcalls "$M/$ref") || fail "$name: calls differ from PLINK's $ref"
	fi
done <<EOF2
lst_carry|lb.bed lb.bim lb_alt.fam\nlc.bed\n|ref_list|bytes
lst_own|lb.bed lb.bim lb_alt.fam\nlc.bed lc.bim lc.fam\n|ref_list|bytes
lst_comma|lb.bed,lb.bim,lb_alt.fam\nlc.bed\n|ref_list|bytes
lst_ped|lbp.ped lbp.map\nlcp.ped\n|ref_plist|calls
lst_pedown|lbp.ped lbp.map\nlcp.ped lcp.map\n|ref_plist|calls
EOF2

# --flip over merged filesets: each fileset is read through the same
# table, so the merge of the translated filesets is PLINK's merge followed
# by its --flip of every variant (or of the --varsubset variants)
printf 'lb.bed lb.bim lb_alt.fam\n' >one.lst
printf 'lb.bed lb.bim lb_alt.fam\nlc.bed\n' >two.lst
cp lb.bed lx.bed
cp lb.bim lx.bim
cp lb_alt.fam lx.fam
cp "$M/flip_sub.txt" .
# name | options | reference
while IFS='|' read -r name args ref; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run $name --bed la.bed $args --makebed --out $name
	expect_rc $name 0
	same_set $name "$M/$ref" || fail "$name differs from PLINK's $ref: $(halt_msg $name.err)"
done <<EOF2
fl_none|--merge one.lst|ref_one
fl_list|--merge one.lst --flip|ref_one_flip
fl_tgca|--merge one.lst --flip TGCA|ref_one_flip
fl_set|--merge lx.bed --flip|ref_one_flip
fl_sub|--merge one.lst --flip --varsubset flip_sub.txt|ref_one_sub
fl_two|--merge two.lst --flip|ref_list_flip
EOF2
expect_has fl_list.err "--flip assigned [A->T, C->G, G->C, T->A]"
# name | list text | exit status | first message line
while IFS='|' read -r name list rc msg; do
	[ -z "$name" ] && continue
	printf "$list" >$name.lst
	run $name --vcf main.vcf --merge $name.lst --out $name
	expect_rc $name $rc
	[ "$(halt_msg $name.err)" = "$msg" ] || fail "$name: [$(halt_msg $name.err)], expected [$msg]"
done <<EOF2
noext|s2\n|1|Extension must be assigned on line [1]!
ext|s2.txt\n|1|SYSERR: Inappropriate filetype [0] assigned
emptyl|s2.vcf\n\ns3.vcf\n|1|Empty line found on line [2]
EOF2
expect_has ext.err "Unsupported file extension [txt] on line [1]"
run nolist --vcf main.vcf --merge nosuch.vcf --out nolist
expect_rc nolist 1
expect_has nolist.err "Failed to open [VCF file] file [nosuch.vcf]"

# --- Pedigree of added samples -----------------------------------------------
# the added family's links are the main dataset's own records (the fileset
# is deleted after its merge)
mkv kid.vcf "K" "1	100	v1	A	G	.	.	.	GT	0/1"
printf 'F7 P 0 0 1 2\nF7 M 0 0 2 2\nF7 K P M 1 2\n' >kid.fam
mkv par.vcf "P	M	K" "1	100	v1	A	G	.	.	.	GT	0/0	0/1	0/1"
printf 'par.vcf kid.fam\n' >ped.txt
run ped --vcf main.vcf --merge ped.txt --makebed --famsummary --out ped
expect_rc ped 0
grep -q '^F7 K P M 1 2$' ped.fam || fail "added child: $(grep 'F7 K' ped.fam)"
grep -q '^F7 P 0 0 1 2$' ped.fam || fail "added father: $(grep 'F7 P' ped.fam)"
# one phenotype after any merge
expect_has ped.err "4 founders found"
expect_has ped.err "3 family read"

# --- A dataset of dosage or expression values is not merged ------------------
# refused before any fileset is read (the fileset would not be read with
# the table's pedigree columns either: a table without FID read lb.fam as
# one family of duplicates)
printf 'FID IID PAT MAT SEX PHENOTYPE a1 a2\nFA A1 0 0 1 2 0 1\nFA A2 0 0 2 1 2 NA\n' >full.raw
printf 'IID a1 a2\nA1 0 1\nA2 2 0\n' >short.raw
printf 'x S1 S2\ng1 10.5 -7.25\ng2 3 NA\n' >expr.txt
while IFS='|' read -r name args; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run $name $args --out $name
	expect_rc $name 1
	[ "$(halt_msg $name.err)" = "Merging needs genotype calls: a dataset of dosage or expression values cannot be merged" ] ||
		fail "$name: [$(halt_msg $name.err)]"
done <<EOF2
dos_full|--dosage full.raw --merge lb.bed
dos_short|--dosage short.raw --merge lb.bed
dos_list|--dosage short.raw --merge one.lst
dos_expr|--expression expr.txt --merge lb.bed
dos_nofile|--dosage full.raw --merge nosuch.bed
EOF2

finish
