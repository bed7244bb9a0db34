# The text PLINK inputs: PED/MAP, RAW, TPED/TFAM and LGEN.  One dataset in
# every form gives the same binary fileset as its BED form and as PLINK
# 1.9's --file/--tfile/--lfile --make-bed; the allele-coding detection; the
# reading options; the side files; and the errors of malformed input.
. "$(dirname "$0")/lib.sh"
FX=$DATA/pedinput

# Whitespace-free forms of the text files: PLINK writes tabs, KORVAN
# blanks; PLINK writes an unknown sex as 0, KORVAN as -9
norm() { awk '{ $1 = $1; print }' "$1"; }
normfam() { awk '{ if ($5 == "-9") $5 = "0"; $1 = $1; print }' "$1"; }
# same_set <prefix a> <prefix b>: identical .bed, .bim and .fam
same_set() {
	cmp -s "$1.bed" "$2.bed" || fail "$1.bed differs from $2.bed"
	[ "$(norm "$1.bim")" = "$(norm "$2.bim")" ] || fail "$1.bim differs from $2.bim"
	[ "$(normfam "$1.fam")" = "$(normfam "$2.fam")" ] || fail "$1.fam differs from $2.fam"
}

# --- One dataset in every form ------------------------------------------------
# form name, input arguments
FORMS=(
	"ped|--ped $FX/fx.ped"
	"pednoext|--file $FX/fx"
	"tped|--tped $FX/fx.tped"
	"tfile|--tfile $FX/fx.tped"
	"lgen|--lgen $FX/fx.lgen"
	"lgenshuf|--lgen $FX/fxshuf.lgen --map $FX/fx.map --fam $FX/fx.fam"
	"bed|--bed $FX/ref_file.bed"
)
for row in "${FORMS[@]}"; do
	name=${row%%|*}; args=${row#*|}
	# shellcheck disable=SC2086
	run "f_$name" $args --makebed --out "f_$name"
	expect_rc "f_$name" 0
done
for row in "${FORMS[@]}"; do
	name=${row%%|*}
	[ "$name" = ped ] || same_set f_ped "f_$name"
done
# PLINK 1.9 reading each text form
same_set f_ped "$FX/ref_file"
same_set f_tped "$FX/ref_tfile"
same_set f_lgen "$FX/ref_lfile"
expect_has f_ped.err " ::: PED file, ACGT coding, Missing char 0 :::"
expect_has f_ped.err "Variant loaded [MAP format] [24/24] chosen"
expect_has f_ped.err "Sample loaded [PED format] [12/12] chosen"
expect_has f_tped.err "Corresponding TFAM file [$FX/fx.tfam] found"
expect_has f_lgen.err "12 samples detected after filtering"

# The same selections on every form: the left-out samples and variants
# never reach the dataset.  The text readers choose the allele roles over
# the kept samples; a .bed keeps the roles of its .bim (PLINK 1.9 also
# keeps those of the whole file), so that form is compared by its samples
# and variant names
SEL="--remsamp u1,f2c --remvariant rs2,rs13 --chr 1"
for row in "${FORMS[@]}"; do
	name=${row%%|*}; args=${row#*|}
	# shellcheck disable=SC2086
	run "s_$name" $args $SEL --makebed --out "s_$name"
	expect_rc "s_$name" 0
	case $name in
	ped) ;;
	bed)
		[ "$(normfam s_ped.fam)" = "$(normfam s_bed.fam)" ] || fail "selected samples of the .bed"
		[ "$(awk '{ print $2 }' s_ped.bim)" = "$(awk '{ print $2 }' s_bed.bim)" ] || fail "selected variants of the .bed" ;;
	*) same_set s_ped "s_$name" ;;
	esac
done
[ "$(wc -l <s_ped.bim)" = 12 ] || fail "selection kept $(wc -l <s_ped.bim) variants, expected 12"
[ "$(wc -l <s_ped.fam)" = 10 ] || fail "selection kept $(wc -l <s_ped.fam) samples, expected 10"

# The conversion on the pool gives the same dataset for any thread count
for t in 1 3 8; do
	run "thr$t" --ped "$FX/fx.ped" --thread $t --makebed --out "thr$t"
	expect_rc "thr$t" 0
	same_set f_ped "thr$t"
	run "thl$t" --lgen "$FX/fxshuf.lgen" --map "$FX/fx.map" --fam "$FX/fx.fam" --thread $t --makebed --out "thl$t"
	same_set f_ped "thl$t"
done

# PLINK's additive table of the same data: codes count the allele "1"
run raw --ped "$FX/fxraw.raw" --misgeno NA --makebed --out raw
expect_rc raw 0
cmp -s raw.bed f_ped.bed || fail "RAW genotypes differ from the PED's"
expect_has raw.err "Input file is RAW file of PLINK"
grep -q '^0 rs2_C 0 0 1 0$' raw.bim || fail "RAW variant record: $(grep rs2_C raw.bim)"

# --- Small cases: allele coding, options, side files ---------------------------
# mk <name> <map lines (\n-separated)> <ped lines>: name.ped and name.map
mk() { printf '%b' "$2" >"$1.map"; printf '%b' "$3" >"$1.ped"; }
MAP3='1 v1 0 100\n1 v2 0 200\n1 v3 0 300\n'
mk c1234 "$MAP3" 'F1 s1 0 0 1 1 1 1 1 2 0 0\nF2 s2 0 0 2 2 2 2 1 1 1 2\n'
mk c01 "$MAP3" 'F1 s1 0 0 1 1 0 0 0 1 N N\nF2 s2 0 0 2 2 1 1 1 1 0 1\n'
mk cacgt "$MAP3" 'F1 s1 0 0 1 1 A A C C 0 0\nF2 s2 0 0 2 2 A G C T G G\n'
mk cfull "$MAP3" 'F1 s1 0 0 1 1 A A C C G G\nF2 s2 0 0 2 2 A G C T G G\n'
mk cdi "$MAP3" 'F1 s1 0 0 1 1 D D I I 0 0\nF2 s2 0 0 2 2 D I I I A A\n'
mk clow "$MAP3" 'F1 s1 0 0 1 1 a a c g t t\nF2 s2 0 0 2 2 a g g g t c\n'
# edge: A/A A/G A/A gives allele 1 A and allele 2 G; equal counts keep the
# allele met second as allele 2; one allele only leaves allele 2 empty
mk cfreq "$MAP3" 'F1 s1 0 0 1 1 A A A A C C\nF2 s2 0 0 2 2 A G A G C C\nF3 s3 0 0 1 1 A A G G C C\n'
# name, ped, extra arguments, expected notice
CODINGS=(
	"c1234|| ::: PED file, 1234 coding, Missing char 0 :::"
	"c01|| ::: PED file, 0/1 coding, Missing char N :::"
	"cacgt|| ::: PED file, ACGT coding, Missing char 0 :::"
	"cfull|| ::: PED file, ACGT coding, Missing char - :::"
	"cdi|| ::: PED file, ACGT & DI coding, Missing char 0 :::"
	"clow|| ::: PED file, ACGT coding, Missing char - :::"
	"cfreq|--thread 2| ::: PED file, ACGT coding, Missing char - :::"
)
for row in "${CODINGS[@]}"; do
	IFS='|' read -r name args msg <<<"$row"
	# shellcheck disable=SC2086
	run "$name" --ped "$name.ped" $args --makebed --out "o_$name"
	expect_rc "$name" 0
	expect_has "$name.err" "$msg"
done
# bim lines of the coding cases: allele 2 (counted) first, as PLINK writes
expect_bim() { grep -qx -- "$2" "$1.bim" || fail "$1.bim lacks [$2]: $(tr '\n' ';' <"$1.bim")"; }
expect_bim o_c01 "1 v1 0 100 1 0"
expect_bim o_c01 "1 v3 0 300 1 0"
expect_bim o_clow "1 v1 0 100 G A"
expect_bim o_clow "1 v2 0 200 C G"
expect_bim o_cfreq "1 v1 0 100 G A"
expect_bim o_cfreq "1 v2 0 200 G A"
expect_bim o_cfreq "1 v3 0 300 0 C"
# a complete dataset is known as one
expect_has cfull.err "This dataset have full genotypes"
expect_lacks cacgt.err "This dataset have full genotypes"

# --nomap, --nskip, --map, a lower-case RAW header
run nomap --ped cacgt.ped --nomap --makebed --out nomap
expect_rc nomap 0
expect_has nomap.err "--nomap found, [3] variants will named sequentially"
[ "$(awk '{ print $2 }' nomap.bim | tr '\n' ' ')" = "VARIANT_1 VARIANT_2 VARIANT_3 " ] || fail "--nomap names"
{ echo "comment"; echo "comment"; cat cacgt.ped; } >skip.ped
run skip --ped skip.ped --nskip 2 --map cacgt.map --makebed --out skip
expect_rc skip 0
same_set o_cacgt skip
{ echo "comment"; head -1 "$FX/fxraw.raw"; tail -n +2 "$FX/fxraw.raw"; } >skip.raw
run skipraw --ped skip.raw --nskip 1 --misgeno na --makebed --out skipraw
expect_rc skipraw 0
cmp -s skipraw.bed raw.bed || fail "--nskip before a RAW header"

# Other layouts of the same genotypes: pairs split by --sepallele, pairs
# in one column (--consecallele), gzip-compressed text
printf 'F1 s1 0 0 1 1 A/A C/C 0/0\nF2 s2 0 0 2 2 A/G C/T G/G\n' >sep.ped
printf 'F1 s1 0 0 1 1 AA CC 00\nF2 s2 0 0 2 2 AG CT GG\n' >consec.ped
printf '1 v1 0 100 AA AG\n1 v2 0 200 CC CT\n1 v3 0 300 00 GG\n' >consec.tped
printf 'F1 s1 0 0 1 1\nF2 s2 0 0 2 2\n' >consec.tfam
awk '{ for (v = 1; v <= 3; v++) print $1, $2, "v" v, $(6 + v) }' sep.ped >sep.lgen
awk '{ print $1, $2, $3, $4, $5, $6 }' sep.ped >sep.fam
gzip -c cacgt.ped >gz.ped.gz
LAYOUTS=(
	"sep|--ped sep.ped --map cacgt.map --sepallele /"
	"consec|--ped consec.ped --map cacgt.map --consecallele"
	"consect|--tped consec.tped --consecallele"
	"sepg|--lgen sep.lgen --map cacgt.map --sepallele /"
	"gz|--ped gz.ped.gz --map cacgt.map"
)
for row in "${LAYOUTS[@]}"; do
	name=${row%%|*}; args=${row#*|}
	# shellcheck disable=SC2086
	run "l_$name" $args --makebed --out "l_$name"
	expect_rc "l_$name" 0
	same_set o_cacgt "l_$name"
done

# --1234 turns the numbers into letters after the coding is decided, in
# PED and TPED alike
printf '1 v1 0 100\n1 v2 0 200\n' >n.map
printf 'F1 s1 0 0 1 1 1 1 1 2\nF2 s2 0 0 2 2 1 2 2 2\n' >n.ped
printf '1 v1 0 100 1 1 1 2\n1 v2 0 200 1 2 2 2\n' >n.tped
printf 'F1 s1 0 0 1 1\nF2 s2 0 0 2 2\n' >n.tfam
run n1234 --ped n.ped --1234 --makebed --out n1234
expect_rc n1234 0
expect_bim n1234 "1 v1 0 100 C A"
expect_bim n1234 "1 v2 0 200 A C"
run t1234 --tped n.tped --1234 --makebed --out t1234
same_set n1234 t1234

# --updvariant replaces the TPED's variant records line by line
printf '3 n1 0.5 500\n3 n2 0.6 600\n3 n3 0.7 700\n' >upd.txt
printf '3 n1 0.5 500\n3 n2 0.6 600\n' >upd2.txt
run upd --tped consec.tped --consecallele --updvariant upd.txt --makebed --out upd
expect_rc upd 0
expect_has upd.err "Variant information is altered by [upd.txt]"
[ "$(awk '{ print $1, $2, $3, $4 }' upd.bim | tr '\n' ';')" = "3 n1 0.5 500;3 n2 0.6 600;3 n3 0.7 700;" ] ||
	fail "--updvariant records: $(tr '\n' ';' <upd.bim)"
run updn --tped consec.tped --consecallele --updvariant upd.txt --updname --makebed --out updn
[ "$(awk '{ print $1, $2, $4 }' updn.bim | tr '\n' ';')" = "1 n1 100;1 n2 200;1 n3 300;" ] ||
	fail "--updname alone: $(tr '\n' ';' <updn.bim)"

# RAW: a sample with all genotypes missing goes to allmiss.sample.lst
printf 'FID IID PAT MAT SEX PHENOTYPE a_A b_C c_G\nF1 s1 0 0 1 1 0 1 2\nF2 s2 0 0 2 2 NA NA NA\nF3 s3 0 0 1 1 2 3 0\n' >am.raw
run am --ped am.raw --misgeno NA --makebed --out am
expect_rc am 0
expect_has am.err "Sample with all missing genotypes found, it will exported to [am.allmiss.sample.lst]"
[ "$(cat am.allmiss.sample.lst)" = "$(printf 'F2\ts2')" ] || fail "allmiss.sample.lst: $(cat am.allmiss.sample.lst)"
[ "$(wc -l <am.fam)" = 2 ] || fail "the all-missing RAW sample was kept"

# --indel: a third allele text excludes the variant and lists it
mk indel "$MAP3" 'F1 s1 0 0 1 1 A AT C C G G\nF2 s2 0 0 2 2 A A C CT G G\nF3 s3 0 0 1 1 AT AT C CTT G T\n'
run indel --ped indel.ped --indel --makebed --out indel
expect_rc indel 0
expect_has indel.err "[1] variants will be excluded because they have more than two alleles, the list is exported to [indel.allelic.excl.lst]"
[ "$(cat indel.allelic.excl.lst)" = v2 ] || fail "allelic.excl.lst: $(cat indel.allelic.excl.lst)"
expect_bim indel "1 v1 0 100 AT A"
expect_bim indel "1 v3 0 300 T G"
awk '{ print $1, $2, $3, $4, $5, $6 }' indel.ped >indel.fam
awk '{ for (v = 1; v <= 3; v++) print $1, $2, "v" v, $(5 + 2 * v), $(6 + 2 * v) }' indel.ped >indel.lgen
run indelg --lgen indel.lgen --map indel.map --fam indel.fam --indel --makebed --out indelg
expect_rc indelg 0
expect_has indelg.err "[1] variants will be excluded because they have more than two alleles"
[ "$(cat indelg.alleleic.excl)" = v2 ] || fail "alleleic.excl: $(cat indelg.alleleic.excl)"
cmp -s indel.bed indelg.bed || fail "--indel PED and LGEN differ"

# Families that number their members alike: a sample is its FID and IID
printf '1 v1 0 100\n1 v2 0 200\n' >pf.map
printf 'A 1 0 0 1 1 A A C C\nA 2 0 0 2 2 A G C T\nA 3 1 2 1 2 G G C C\nB 1 0 0 1 1 A A C T\nB 2 0 0 2 1 A A C C\nB 3 1 2 2 2 A G T T\n' >pf.ped
awk '{ print $1, $2, $3, $4, $5, $6 }' pf.ped >pfl.fam
cp pf.map pfl.map
awk '{ for (v = 1; v <= 2; v++) print $1, $2, "v" v, $(5 + 2 * v), $(6 + 2 * v) }' pf.ped >pfl.lgen
awk 'NR == FNR { for (i = 7; i <= NF; i++) g[FNR, i] = $i; n = FNR; next }
	{ printf "%s", $0; for (s = 1; s <= n; s++) printf " %s %s", g[s, 5 + 2 * FNR], g[s, 6 + 2 * FNR]; print "" }' pf.ped pf.map >pft.tped
cp pfl.fam pft.tfam
for f in pf pfl pft; do
	case $f in pf) a="--ped pf.ped" ;; pfl) a="--lgen pfl.lgen" ;; pft) a="--tped pft.tped" ;; esac
	# shellcheck disable=SC2086
	run "$f" $a --makebed --out "o_$f"
	expect_rc "$f" 0
done
[ "$(wc -l <o_pf.fam)" = 6 ] || fail "per-family IDs: $(wc -l <o_pf.fam) samples"
same_set o_pf o_pfl
same_set o_pf o_pft

# An LGEN pair that is not listed is a missing genotype
printf 'F1 s1 0 0 1 1\nF2 s2 0 0 2 2\n' >ls.fam
printf '1 v1 0 100\n1 v2 0 200\n' >ls.map
printf 'F1 s1 v1 A A\nF2 s2 v1 A G\nF1 s1 v2 C C\n' >ls.lgen
mk lsped '1 v1 0 100\n1 v2 0 200\n' 'F1 s1 0 0 1 1 A A C C\nF2 s2 0 0 2 2 A G 0 0\n'
run ls --lgen ls.lgen --makebed --out lso
expect_rc ls 0
run lsped --ped lsped.ped --makebed --out lspedo
same_set lso lspedo
expect_has ls.err "Total genotyping rate : 75.00% [3/4]"

# --- Malformed input ----------------------------------------------------------------
mk odd "$MAP3" 'F1 s1 0 0 1 1 A A C C G\n'
mk cnt '1 v1 0 100\n1 v2 0 200\n1 v3 0 300\n1 v4 0 400\n' 'F1 s1 0 0 1 1 A A C C G G\n'
mk half "$MAP3" 'F1 s1 0 0 1 1 A A C C G G\nF2 s2 0 0 2 2 A G 0 C G G\n'
mk few "$MAP3" 'F1 s1 0 0 1 1 A A C C G G\nF2 s2 0\n'
mk short "$MAP3" 'F1 s1 0 0 1 1 A A C C G G\nF2 s2 0 0 2 2 A G C C\n'
mk long "$MAP3" 'F1 s1 0 0 1 1 AG A C C G G\n'
mk third "$MAP3" 'F1 s1 0 0 1 1 A A C C G G\nF2 s2 0 0 2 2 A G C C G T\nF3 s3 0 0 1 1 A A C C G A\n'
mk third1 "$MAP3" 'F1 s1 0 0 1 1 A A C C G G\nF2 s2 0 0 2 2 A G C T G G\nF3 s3 0 0 1 1 A A G C G G\n'
mk badch "$MAP3" 'F1 s1 0 0 1 1 A A C X G G\n'
mk casemix "$MAP3" 'F1 s1 0 0 1 1 D d C C G G\n'
mk twomis "$MAP3" 'F1 s1 0 0 1 1 A A 0 0 N N\n'
mk pheno "$MAP3" 'F1 s1 0 0 1 abc A A C C G G\n'
mk pos '1 v1 0 100\n1 v2 0 12x\n1 v3 0 300\n' 'F1 s1 0 0 1 1 A A C C G G\n'
mk mapshort '1 v1 0 100\n1\n1 v3 0 300\n' 'F1 s1 0 0 1 1 A A C C G G\n'
mk blank "$MAP3" 'F1 s1 0 0 1 1 A A C C G G\n\nF2 s2 0 0 2 2 A G C C G G\n'
mk onecol "$MAP3" 'F1\n'
mk lowfid '1 v1 0 100\n' 'fid iid pat mat sex phenotype v1 v2\n'
printf 'FID IID PAT MAT SEX PHENOTYPE a_A b_C\nF1 s1 0 0 1 1 0 x\n' >badraw.raw
printf '1 v1 0 100 A A A\n' >tshort.tped
printf '1 v1 0 100 A A 0 A\n' >thalf.tped
printf '1 v1 0 100 A A C T\n' >tthird.tped
printf 'F1 s1 0 0 1 1\nF2 s2 0 0 2 2\n' | tee tshort.tfam thalf.tfam tthird.tfam tnofam.fam >/dev/null
printf '1 v1 0 100 A A C T\n' | tee tnodot tnotfam.tped >/dev/null
printf 'F1 s1 v1 A A\nF9 zz v1 A A\n' >lunk.lgen
printf 'F9 s1 v1 A A\n' >lfid.lgen
printf 'F1 s1 v1\n' >lshort.lgen
printf 'F1 s1 v1 AG A\n' >lallele.lgen
printf 'F1 s1 v1 A A\nF2 s2 v1 0 A\n' >lhalf.lgen
for f in lunk lfid lshort lallele lhalf; do cp ls.fam $f.fam; cp ls.map $f.map; done
# name, arguments, expected status, first line of the expected message
BAD=(
	"odd|--ped odd.ped|1|Allele count is not the even!"
	"cnt|--ped cnt.ped|1|Variant count in MAP file [4] is different in variant count in PED file [3]"
	"half|--ped half.ped|1|Genotype of variant [v2] in line [2] have one-side missing, which is not allowed!"
	"few|--ped few.ped|1|[PED] file [few.ped] have incomplete data in line [2]"
	"short|--ped short.ped|1|Sample [F2:s2] expected to have [3/3] variants in file/after initial filtering, but found [2/2]"
	"long|--ped long.ped|1|[1] th variant in [0] th sample is incorrect allele [AG]"
	"third|--ped third.ped|1|Variant [v3] have more than two [3] alleles at variant of sample [s3]! [ G(4) T(1) A(1) ]"
	"third1|--ped third1.ped --thread 4|1|Variant [v2] have more than two [3] alleles! [ C T G ] at sample [s3]"
	"badch|--ped badch.ped|1|PED file [badch.ped] seems [A/C/G/T] coding, but non-permitted characters[X] found"
	"casemix|--ped casemix.ped|1|PED file [casemix.ped] holds the allele [D] both in upper and in lower case [d], which cannot be told apart"
	"twomis|--ped twomis.ped|1|PED file [twomis.ped] seems [A/C/G/T] coding, but multiple missing characters[at least 2 of 0/3/N] found"
	"pheno|--ped pheno.ped|1|Phenotype [abc] for sample [F1] looks invalid"
	"pos|--ped pos.ped|1|Variant [v2] have invalid position [12x]"
	"mapshort|--ped mapshort.ped|1|[MAP] file [mapshort.map] have incomplete data in line [2]"
	"blank|--ped blank.ped|1|[PED] file [blank.ped] have incomplete data in line [2]"
	"onecol|--ped onecol.ped|1|Invalid PLINK input [onecol.ped], please check the assigned file"
	"lowfid|--ped lowfid.ped|1|Phenotype [phenotype] for sample [fid] looks invalid"
	"nskip|--ped cacgt.ped --nskip 5|1|PED file [cacgt.ped] have no contents"
	"nomapmap|--ped cacgt.ped --nomap --map cacgt.map|1|[--nomap] option is not allowed with [--map] option"
	"nofile|--ped nosuch|1|Failed to open [PED/RAW file] file [nosuch.ped]"
	"badraw|--ped badraw.raw|1|Input [badraw.raw] looks like RAW file, but non-numeric character [x] found in line [2]!"
	"rawindel|--ped badraw.raw --indel|1|[--indel] option is not allowed when [input is PLINK RAW format]"
	"rawna|--ped am.raw|1|Input [am.raw] looks like RAW file, but non-numeric character [NA] found in line [3]!"
	"tshort|--tped tshort.tped|1|Unexpected end of line found at line [1] from input [tshort.tped]"
	"thalf|--tped thalf.tped|1|Genotype of variant [v1] in line [1] have one-side missing, which is not allowed!"
	"tthird|--tped tthird.tped|1|SYSERR : Parsed genotype [-4] is invalid in variant [v1] of line [1]"
	"tnodot|--tped tnodot|1|Failed to open TFAM file since TPED [tnodot] does not have extension"
	"tnotfam|--tped tnotfam.tped|1|Failed to open corresponding TFAM file of TPED [tnotfam.tped]"
	"tnomap|--tped tshort.tped --nomap|1|[--nomap] option is not allowed when [input is TPED format]"
	"tupd|--tped consec.tped --consecallele --updvariant upd2.txt|1|Alternative variant definition size[2] does not match with retrieved variant count[3]"
	"tupdstar|--tped consec.tped --consecallele --updchr|1|Without --updvariant, nothing of --updchr/--updpos/--updgdist/--updname can be default value[*]"
	"tmisgeno|--tped tshort.tped --misgeno NA|1|[--misgeno with multiple characters] is not allowed without [--indel] option"
	"lunk|--lgen lunk.lgen|1|Sample [F9::zz] at line [2] exists in LGEN but not exists in FAM file"
	"lfid|--lgen lfid.lgen|1|Sample [s1] registered at family [F1] but marked family [F9] in genotype data, at line [1]"
	"lshort|--lgen lshort.lgen|1|[LGEN file] file [lshort.lgen] have incomplete data in line [1]"
	"lallele|--lgen lallele.lgen|1|Variant at line [1] is invalid"
	"lhalf|--lgen lhalf.lgen|1|Genotype of variant [v1] in line [2] have one-side missing, which is not allowed!"
	"lnomap|--lgen ls.lgen --nomap|1|[--nomap] option is not allowed with [--lgen] option"
)
for row in "${BAD[@]}"; do
	IFS='|' read -r name args rc msg <<<"$row"
	# shellcheck disable=SC2086
	run "b_$name" $args --out "b_$name"
	expect_rc "b_$name" "$rc"
	# the message follows the error banner
	got=$(plain "b_$name.err" | awk '/^ \*\*\* HALTED/ { h = 1 } h && !/^-+$/ && !/HALTED|ERROR CODE/ { print; exit }')
	[ "$got" = "$msg" ] || fail "b_$name: message [$got], expected [$msg]"
	# the fatal-error routine writes the log, whichever thread met the fault
	expect_has "b_$name.log" " *** HALTED in ["
done
# the fault's file and line are named before the error
expect_has b_half.err "Fault in PED file [half.ped] at line [2]"
expect_has b_third1.err "Fault in PED file [third1.ped] at line [3]"
expect_has b_cnt.err "MAP file [cnt.map] has [4] variant lines, PED file [cnt.ped] line [1] [3] genotypes"

finish
