# Dataset exports: every format checked against the genotypes PLINK 1.9
# itself exports from the same fileset (tests/data/exports, made by
# make_refs.sh, which also records PLINK 1.9 and plink2 reading our files
# back), the options of the writers, and the refusals: two exports that
# would write the same file, names from data that would leave the output
# folder.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink/fx
REF=$DATA/exports

# Canonical genotype tables "FID IID VARIANT a/b" (alleles sorted), sorted
pair() { awk '{ a = $1; b = $2; if (a > b) { t = a; a = b; b = t } print a "/" b }'; }
canon_sort() { LC_ALL=C sort; }
long_ped() {	# <ped> <map> <first genotype field>
	awk -v f0="$3" 'NR == FNR { name[++m] = $2; next }
		{ for (j = 1; j <= m; j++) { a = $(f0 + 2 * j - 2); b = $(f0 + 2 * j - 1)
			if (a > b) { t = a; a = b; b = t } print $1, $2, name[j], a "/" b } }' "$2" "$1" | canon_sort
}
long_tped() {	# <tped> <tfam>
	awk 'NR == FNR { fid[FNR] = $1; iid[FNR] = $2; n = FNR; next }
		{ for (i = 1; i <= n; i++) { a = $(3 + 2 * i); b = $(4 + 2 * i)
			if (a > b) { t = a; a = b; b = t } print fid[i], iid[i], $2, a "/" b } }' "$2" "$1" | canon_sort
}
long_lgen() { awk '{ a = $4; b = $5; if (a > b) { t = a; a = b; b = t } print $1, $2, $3, a "/" b }' "$1" | canon_sort; }
long_bgl() {	# <bgl> <fam of the same samples>
	awk 'NR == FNR { fid[FNR] = $1; iid[FNR] = $2; n = FNR; next }
		$1 == "M" { for (i = 1; i <= n; i++) { a = $(1 + 2 * i); b = $(2 + 2 * i)
			if (a > b) { t = a; a = b; b = t } print fid[i], iid[i], $2, a "/" b } }' "$2" "$1" | canon_sort
}
long_gen() {	# <gen> <sample>
	awk 'NR == FNR { if (FNR > 2) { fid[++n] = $1; iid[n] = $2 } next }
		{ a = $4; b = $5; if (a == b) b = a
		  for (i = 1; i <= n; i++) { p = $(3 + 3 * i) $(4 + 3 * i) $(5 + 3 * i)
			g = p == "100" ? a "/" a : p == "010" ? a "/" b : p == "001" ? b "/" b : "0/0"
			split(g, x, "/"); if (x[1] > x[2]) g = x[2] "/" x[1]
			print fid[i], iid[i], $2, g } }' "$2" "$1" | canon_sort
}

# --- Every text format against PLINK 1.9's genotypes ------------------------
run all --bed "$FX.bed" --makeped --maketped --makeraw --makegen --makebeagle --out t
expect_rc all 0
run lg --bed "$FX.bed" --makelgen --out l
expect_rc lg 0
run ml --bed "$FX.bed" --makemerlin --out m
expect_rc ml 0
while read -r what cmd; do
	eval "$cmd" > "$what.long"
	cmp -s "$what.long" "$REF/ref.long" || fail "$what genotypes differ from PLINK 1.9's: $(diff "$what.long" "$REF/ref.long" | head -3)"
done <<'TABLE'
ped long_ped t.ped t.map 7
tped long_tped t.tped t.tfam
lgen long_lgen l.lgen
merlin long_ped m.ped <(tail -n +2 m.map) 7
beagle long_bgl t.bgl t.tfam
gen long_gen t.gen t.sample
TABLE
# read back by our own readers: the same genotypes again
while read -r what inp; do
	# shellcheck disable=SC2086
	run "rb_$what" $inp --maketped --out "rb_$what"
	expect_rc "rb_$what" 0
	long_tped "rb_$what.tped" "rb_$what.tfam" | cmp -s - "$REF/ref.long" || fail "$what read back by us differs"
done <<'TABLE'
ped --ped t.ped
tped --tped t.tped
lgen --lgen l.lgen
TABLE
run rb_raw --ped t.raw --misgeno NA --makeraw --out rb_raw
expect_rc rb_raw 0
cmp -s <(cut -d' ' -f7- t.raw) <(cut -d' ' -f7- rb_raw.raw) || fail "RAW read back by us differs"
# maps: PLINK's columns (ours blank-separated)
cmp -s <(tr '\t' ' ' < "$REF/ref.map") t.map || fail "t.map differs from PLINK's .map"
cmp -s t.map l.map || fail "LGEN .map differs from the PED .map"
cmp -s t.tfam l.fam || fail "LGEN .fam differs from the .tfam"
expect_has all.err "Final dataset is exported with [t.ped] [t.map]"
expect_has all.err "Final dataset is exported with [t.tped] [t.tfam]"
expect_has all.err "Final dataset is exported with [t.gen] [t.sample]"
# chromosome names in the .tped, codes in the .map (X is 23)
grep -q $'^X\trs8\t0\t9000' t.tped || fail "tped chromosome of rs8 is not X"
grep -qx '23 rs8 0 9000' t.map || fail "map chromosome of rs8 is not 23"
# a heterozygote: PED with letters writes the counted allele first; LGEN allele 1 first
awk '$2 == "P1"' t.ped | grep -q '^F1 P1 0 0 1 1  A G  C T' || fail "PED line of P1"
grep -qx $'F1\tP1\trs1\tG A' l.lgen || fail "LGEN heterozygote of P1 at rs1"
# Merlin: .dat and .map headers, one M line per variant
head -1 m.dat | grep -qx $'A\tPHENOTYPE' || fail "Merlin .dat phenotype line"
[ "$(grep -c '^M	' m.dat)" = 17 ] || fail "Merlin .dat variant lines"
head -1 m.map | grep -qx $'CHROMOSOME\tMARKER\tPOSITION' || fail "Merlin .map header"
# Beagle identifier line: two columns per sample
head -1 t.bgl | awk '{ exit !(NF == 2 + 2 * 12 && $3 == "P1" && $4 == "P1") }' || fail "Beagle I line"
grep -qx 'rs16 80 A 0' t.markers || fail "Beagle marker of the monomorphic rs16"
# GEN: the monomorphic variant repeats allele 1, the sample file types and codes
grep -q '^0 rs16 80 A A ' t.gen || fail "GEN allele field of rs16"
sed -n 2p t.sample | grep -qx '0 0 0 D B' || fail "GEN sample type line"
grep -qx 'F2 M2 0 2 NA' t.sample || fail "GEN sample: missing phenotype NA"
grep -qx 'F3 U1 0 0 0' t.sample || fail "GEN sample: unknown sex 0, control 0"

# --- RAW codings against PLINK 1.9's additive table -------------------------
# PLINK counts the same allele (make_refs.sh); our phenotype column is the
# dataset's, PLINK drops those of samples without sex, and writes their sex
# 0 where ours is -9: columns 1-5 (sex -9 as 0) and 7-
cols() { awk '{ $6 = ""; if ($5 == "-9") $5 = 0; print }' "$1"; }
cmp -s <(cols t.raw) <(cols "$REF/ref.A.raw") || fail "additive RAW differs from PLINK's --recode A"
for mode in dom rec; do
	run "$mode" --bed "$FX.bed" "--make$mode" --out "$mode"
	expect_rc "$mode" 0
	awk -v m="$mode" 'NR > 1 { for (i = 7; i <= NF; i++) if ($i != "NA") $i = m == "dom" ? ($i >= 1) : ($i == 2) } { $6 = ""; print }' \
		"$REF/ref.A.raw" > "$mode.want"
	cmp -s <(cols "$mode.raw") "$mode.want" || fail "$mode RAW is not the $mode coding of PLINK's additive table"
done
# MDR table: tab-separated codes then the class; samples without phenotype absent
run mdr --bed "$FX.bed" --makemdr --out mdr
expect_rc mdr 0
head -1 mdr.raw | grep -q $'^rs1\trs2\t.*\trs12\tClass$' || fail "MDR header"
awk 'NR > 1 && $6 != "-9" { s = ""; for (i = 7; i <= NF; i++) s = s $i "\t"; print s ($6 == 2) }' t.raw > mdr.want
cmp -s <(tail -n +2 mdr.raw) mdr.want || fail "MDR rows"
# options of the RAW writer
run rawopt --bed "$FX.bed" --makeraw --outmisgeno . --outphenoonly --outnoheader --out ro
expect_rc rawopt 0
head -1 ro.raw | awk '{ exit !(NF == 18 && $1 == "1") }' || fail "--outnoheader --outphenoonly: first row"
grep -q ' \. ' ro.raw || fail "--outmisgeno . not written"
expect_lacks ro.raw "NA"

# --- Options of the PED writer ----------------------------------------------
run p1234 --bed "$FX.bed" --makeped --out1234 --outmisgeno N --out q
expect_rc p1234 0
awk '$2 == "P1"' q.ped | grep -q '^F1 P1 0 0 1 1  1 3  2 4' || fail "--out1234 letters"
grep -q '  N N' q.ped || fail "--outmisgeno in PED"
# the monomorphic rs16 has no allele 1: written 0 with --out1234
awk '$2 == "M1" { exit !($(7 + 2 * 10) == "1" && $(8 + 2 * 10) == "1") }' q.ped || fail "rs16 of M1"
run pgz --bed "$FX.bed" --makeped --gz --out z
expect_rc pgz 0
cmp -s <(gzip -dc z.ped) t.ped || fail "--gz PED differs from the plain one"
# --outcact / --out1case texts in the pedigree column
run pcact --bed "$FX.bed" --maketped --outcact yes,no --out c
expect_rc pcact 0
grep -qx 'F1 C1 P1 M1 1 yes' c.tfam || fail "--outcact case text"
grep -qx 'F1 P1 0 0 1 no' c.tfam || fail "--outcact control text"
run pcact1 --bed "$FX.bed" --maketped --outcact yes --out c1
expect_rc pcact1 1
expect_has pcact1.err "Parameter of --outcact must be two strings divided by comma without whitespace!"

# --- Chromosome and family sets -----------------------------------------------
run split --bed "$FX.bed" --makeped --maketped --makeraw --split --out s
expect_rc split 0
for c in 1 2 X Y XY MT; do expect_file "s.chr$c.ped"; expect_file "s.chr$c.tped"; expect_file "s.chr$c.raw"; done
[ "$(wc -l < s.chr2.map)" = 7 ] || fail "chr2 .map holds other chromosomes"
awk '{ exit !(NF == 6 + 2 * 7) }' s.chr2.ped || fail "chr2 .ped holds other variants"
head -1 s.chr2.raw | grep -qx 'FID IID PAT MAT SEX PHENOTYPE rs5 rs6 rs7 rs14 rs15 rs16 rs17' || fail "chr2 .raw header"
cat s.chr*.map | LC_ALL=C sort | cmp -s - <(LC_ALL=C sort t.map) || fail "split maps do not add up to the map"
run fsplit --bed "$FX.bed" --makeped --makeraw --famsplit --out f
expect_rc fsplit 0
for fam in F1 F2 F3 F4 F6; do cmp -s "f.fam.$fam.map" t.map || fail "family $fam .map does not list every variant"; done
cmp -s <(cat f.fam.F*.ped) t.ped || fail "family .ped files do not add up to the .ped"
[ "$(wc -l < f.fam.F1.raw)" = 5 ] || fail "family F1 .raw rows"

# --- BGEN: layout 1 header and blocks ----------------------------------------
# 2 samples x 1 variant keep the bytes readable: the first two samples of rs1
run bg --bed "$FX.bed" --makebgen --out b
expect_rc bg 0
run bgz --bed "$FX.bed" --makebgen --zipbgen --out bz
expect_rc bgz 0
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
# offset 20, header 20, 17 variants, 12 samples, zero magic, flags: layout 1 (4), +1 compressed
hex b.bgen | grep -q '^14 00 00 00 14 00 00 00 11 00 00 00 0c 00 00 00 00 00 00 00 04 00 00 00 0c 00 00 00 08 00 56 41 52 49 41 4e 54 31 03 00 72 73 31 01 00 31 b8 0b 00 00 01 00 00 00 47 01 00 00 00 41 ' \
	|| fail "BGEN header or first variant block"
# P1 is heterozygous at rs1 (0 1 0), M1 homozygous for allele 1 (1 0 0), in units of 32768
hex b.bgen | grep -q ' 41 00 00 00 80 00 00 00 80 00 00 00 00 ' || fail "BGEN probabilities of P1 and M1"
hex bz.bgen | grep -q '^14 00 00 00 14 00 00 00 11 00 00 00 0c 00 00 00 00 00 00 00 05 00 00 00' || fail "compressed BGEN flags"
head -2 b.sample | tr '\n' '|' | grep -qx 'ID_1 ID_2 missing PHENOTYPE|0 0 0 B|' || fail "BGEN sample header"
# --gz compresses the sample file only: a gzip-wrapped .bgen no reader opens
run bggz --bed "$FX.bed" --makebgen --gz --out bgz
expect_rc bggz 0
cmp -s bgz.bgen b.bgen || fail "--gz changed the .bgen"
cmp -s <(gzip -dc bgz.sample) b.sample || fail "--gz sample file"
[ "$(grep -c 'same genotypes' "$REF/peer_readback.txt")" = 11 ] || fail "peer read-back record incomplete"
# --split: each file counts its own variants, identifiers keep their dataset-wide numbers
run bgs --bed "$FX.bed" --makebgen --split --out bs
expect_rc bgs 0
hex bs.chr2.bgen | grep -q '^14 00 00 00 14 00 00 00 07 00 00 00 0c 00 00 00 00 00 00 00 04 00 00 00 0c 00 00 00 08 00 56 41 52 49 41 4e 54 36 03 00 72 73 35 01 00 32 ' \
	|| fail "BGEN chr2 header or its first identifier"

# --- Multi-letter alleles (--indel) --------------------------------------------
# fxi.bim: rs1 A/AGT, rs5 CT/C, rs16 one allele AC
IND="--bed $FX.bed --bim $REF/fxi.bim --fam $FX.fam --indel"
# shellcheck disable=SC2086
run ind $IND --makeped --maketped --makegen --out i
expect_rc ind 0
# shellcheck disable=SC2086
run indl $IND --makelgen --makebgen --out il
expect_rc indl 0
while read -r what cmd; do
	eval "$cmd" > "$what.ilong"
	cmp -s "$what.ilong" "$REF/ref_indel.long" || fail "--indel $what genotypes differ from PLINK 1.9's: $(diff "$what.ilong" "$REF/ref_indel.long" | head -3)"
done <<'TABLE'
ped long_ped i.ped i.map 7
tped long_tped i.tped i.tfam
lgen long_lgen il.lgen
gen long_gen i.gen i.sample
TABLE
# allele texts, a heterozygote allele 1 first
awk '$2 == "P1"' i.ped | grep -q '^F1 P1 0 0 1 1  AGT A  ' || fail "--indel PED heterozygote"
# BGEN: the flags still say layout 1, alleles with 4-byte lengths (allele 1 AGT, allele 2 A)
hex il.bgen | grep -q '^14 00 00 00 14 00 00 00 11 00 00 00 0c 00 00 00 00 00 00 00 04 00 00 00 ' || fail "--indel BGEN flags"
hex il.bgen | grep -q ' 72 73 31 01 00 31 b8 0b 00 00 03 00 00 00 41 47 54 01 00 00 00 41 ' || fail "--indel BGEN alleles of rs1"

# --- Thread count: the pooled writers give the same files ----------------------
# rnd: 300 variants (more than one block) of 37 samples
for t in 1 3 8; do
	mkdir -p "th$t"
	run "th$t/a" --bed "$DATA/plink/rnd.bed" --maketped --makegen --makebeagle --thread $t --out "th$t/a"
	expect_rc "th$t/a" 0
	run "th$t/b" --bed "$DATA/plink/rnd.bed" --makebgen --zipbgen --thread $t --out "th$t/b"
	expect_rc "th$t/b" 0
	run "th$t/c" --bed "$DATA/plink/rnd.bed" --makeped --makeraw --split --thread $t --out "th$t/c"
	expect_rc "th$t/c" 0
	run "th$t/d" --bed "$DATA/plink/rnd.bed" --makelgen --thread $t --out "th$t/d"
	expect_rc "th$t/d" 0
	run "th$t/e" --bed "$DATA/plink/rnd.bed" --makemerlin --makemdr --thread $t --out "th$t/e"
	expect_rc "th$t/e" 0
	run "th$t/f" --bed "$DATA/plink/rnd.bed" --makevcf --split --thread $t --out "th$t/f"
	expect_rc "th$t/f" 0
	# the VCF names the command line, which names the thread count
	for v in "th$t"/f.chr*.vcf; do grep -v '^##KORVANcommand=' "$v" >"$v.body"; done
done
for f in a.tped a.gen a.bgl a.markers b.bgen c.chr1.ped c.chr2.ped c.chr1.raw c.chr2.raw d.lgen e.ped e.raw \
	f.chr1.vcf.body f.chr2.vcf.body f.chr3.vcf.body; do
	expect_file "th1/$f"
	for t in 3 8; do cmp -s "th1/$f" "th$t/$f" || fail "$f differs at $t threads"; done
done

# --- Refusals -----------------------------------------------------------------
# two exports that would write the same file stop before anything is written
while read -r name opts; do
	# shellcheck disable=SC2086
	run "clash_$name" --bed "$FX.bed" $opts --out "c_$name"
	expect_rc "clash_$name" 1
	expect_has "clash_$name.err" "would both write"
	ls "c_$name".* 2>/dev/null | grep -qv '\.log$' && fail "clash_$name wrote files: $(ls c_$name.*)"
done <<'TABLE'
pedlgen --makeped --makelgen
rawdom --makeraw --makedom
bedlgen --makebed --makelgen
pedmerlin --makeped --makemerlin
genbgen --makegen --makebgen
splitlgen --makeped --makelgen --split
TABLE
expect_has clash_pedlgen.err "--makeped and --makelgen would both write [c_pedlgen.map]"
expect_has clash_splitlgen.err "would both write [c_splitlgen.chr***.map]"
# --famsplit keeps PED apart from the LGEN files: no clash
run famlgen --bed "$FX.bed" --makeped --makelgen --famsplit --out fl
expect_rc famlgen 0
expect_file fl.fam.F1.map
expect_file fl.map

# a family identifier that would leave the output folder is refused: with
# the folder out/u.fam... present, family ../../../evil would name ./evil.*
mkdir -p out/u.fam... sub
cp "$FX.bed" sub/d.bed; cp "$FX.bim" sub/d.bim
awk '$1 == "F2" { $1 = "../../../evil" } { print }' "$FX.fam" > sub/d.fam
for opt in makeped makeraw makebed; do
	run "unsafe_$opt" --bed sub/d.bed "--$opt" --famsplit --out out/u
	expect_rc "unsafe_$opt" 1
	expect_has "unsafe_$opt.err" "Family identifier"
done
[ -z "$(ls out | grep -v '\.log$' | grep -v '\.lst$' | grep -v '^u\.fam\.\.\.$')" ] || fail "unsafe family names wrote files: $(ls out)"
ls evil.* >/dev/null 2>&1 && fail "a family identifier wrote outside the output folder"
finish
