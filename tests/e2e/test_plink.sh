# The binary PLINK fileset: loading (both modes, gzipped text files),
# allele frequencies against PLINK 1.9, the BED writer, the selection
# options and the bad-input errors.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink

# Frequencies of a table against PLINK's counts on the autosomes and XY.
# check_freq <our table> <plink .frq.counts> <column of our count: 6 MAC, 7 FMAC> [nind]
check_freq() {
	awk -F'\t' -v col="$3" -v nind="${4:-}" '
		NR == FNR { if (FNR > 1) { a1[$2] = $3; a2[$2] = $4; c1[$2] = $5; c2[$2] = $6 } next }
		FNR == 1 { next }
		$1 == "1" || $1 == "2" || $1 == "XY" {
			n++
			if (!($2 in a1)) { print "no PLINK row for " $2; bad++; next }
			if ($4 == a1[$2]) c = c1[$2]; else if ($4 == a2[$2]) c = c2[$2];
			else { print $2 ": minor allele " $4 " is neither " a1[$2] " nor " a2[$2]; bad++; next }
			if ($col != c) { print $2 ": count " $col ", PLINK " c; bad++ }
			tot = c1[$2] + c2[$2]
			if (col == 7 && tot > 0) {
				d = $5 - c / tot; if (d < 0) d = -d
				if (d > 1e-5) { print $2 ": MAF " $5 ", PLINK " c / tot; bad++ }
			}
			if (nind != "" && $8 != tot / 2) { print $2 ": NIND " $8 ", PLINK " tot / 2; bad++ }
		}
		END { if (n != 13) { print "compared " n " variants, expected 13"; bad++ } exit bad ? 1 : 0 }
	' "$2" "$1" || fail "$1 disagrees with $2"
}

# --- Loading and frequencies -------------------------------------------------
# fxgz: .bed.gz, .bim and .fam all gzip-compressed; fxalt: the gzipped text
# files named by --bim and --fam
bedof() { case $1 in fxgz) echo "$FX/fxgz.bed.gz" ;; fxalt) echo "$FX/fx.bed --bim $FX/fxgz.bim --fam $FX/fxgz.fam" ;; *) echo "$FX/$1.bed" ;; esac; }
for set in fx fx_sm fxgz fxalt; do
	# shellcheck disable=SC2046
	run "ld_$set" --bed $(bedof $set) --freq all --out "all_$set"
	expect_rc "ld_$set" 0
	expect_file "all_$set.all.maf"
	expect_file "all_$set.sample.maf"
	check_freq "all_$set.all.maf" "$FX/plink_all.frq.counts" 6 nind
	# shellcheck disable=SC2046
	run "fo_$set" --bed $(bedof $set) --freq --out "fo_$set"
	expect_rc "fo_$set" 0
	check_freq "fo_$set.founders.maf" "$FX/plink_founders.frq.counts" 7
done
expect_has ld_fx.err "BED file v1.00, variant-major mode"
expect_has ld_fx_sm.err "BED file v1.00, individual-major mode"
expect_has ld_fx.err "Variant loaded [BIM format] [17/17] chosen"
expect_has ld_fx.err "Sample loaded [FAM format] [13/13] chosen"
expect_has ld_fx.err "1 samples filtered by genotyping rate filtering"
# the three modes give the same tables
expect_has ld_fxalt.err "Using alternative BIM file for BED loading [$FX/fxgz.bim]"
for set in fx_sm fxgz fxalt; do
	cmp -s all_fx.all.maf "all_$set.all.maf" || fail "all.maf of $set differs from fx"
	cmp -s all_fx.sample.maf "all_$set.sample.maf" || fail "sample.maf of $set differs from fx"
	cmp -s fo_fx.founders.maf "fo_$set.founders.maf" || fail "founders.maf of $set differs from fx"
done
# the table header and the flipped variant (rs3: founders carry G mostly)
head -1 all_fx.all.maf | grep -qx $'CHR\tVARIANT\tMAJOR\tMINOR\tMAF\tMAC\tFMAC\tNIND' || fail "all.maf header"
grep -q $'^1\trs3\tG\tA\t' all_fx.all.maf || fail "rs3 not flipped"
grep -q $'^2\trs16\tA\t0\t0\t0\t0\t' all_fx.all.maf || fail "monomorphic rs16 row"
head -1 all_fx.sample.maf | grep -qx $'FID\tIID\tN_AA\tN_Aa\tN_aa\tN_miss' || fail "sample.maf header"
grep -q $'^F5\tZ1\t0\t0\t0\t17$' all_fx.sample.maf || fail "all-missing sample row"
expect_has ld_fx.err "variants were flipped due to flipped MAF"
# the same tables with four threads
run thr4 --bed "$FX/fx.bed" --freq all --thread 4 --out thr4
cmp -s all_fx.all.maf thr4.all.maf || fail "--thread 4 changes all.maf"
cmp -s all_fx.sample.maf thr4.sample.maf || fail "--thread 4 changes sample.maf"

# a larger random fileset (tiles of the decoder, thread splits) in both
# modes, with and without missing genotypes, against the table its
# generator computed
for set in rnd rnd_sm rndfull rndfull_sm; do
	exp=$FX/${set%_sm}.all.maf
	for t in 1 3; do
		run "r_${set}_$t" --bed "$FX/$set.bed" --freq all --thread $t --out "r_${set}_$t"
		cmp -s "r_${set}_$t.all.maf" "$exp" || fail "$set with --thread $t: all.maf differs from $exp"
	done
done
for set in rnd rndfull; do
	run "rrt_$set" --bed "$FX/$set.bed" --makebed --out "rrt_$set"
	run "rsm_$set" --bed "$FX/$set.bed" --makebed --sampmajor --out "rsm_$set"
	run "rvm_$set" --bed "$FX/${set}_sm.bed" --makebed --thread 2 --out "rvm_$set"
	cmp -s "$FX/$set.bed" "rrt_$set.bed" || fail "$set: round trip changes the .bed"
	cmp -s "$FX/${set}_sm.bed" "rsm_$set.bed" || fail "$set: sample-major export differs"
	cmp -s "$FX/$set.bed" "rvm_$set.bed" || fail "$set: sample-major input, variant-major export differs"
done

# --- BED writer --------------------------------------------------------------
# untouched fileset: byte-identical
run rt --bed "$FX/fx.bed" --nodata --makebed --out rt
expect_rc rt 0
for e in bed bim fam; do cmp -s "$FX/fx.$e" "rt.$e" || fail "round trip changes fx.$e"; done
expect_has rt.err "Final dataset is exported with [rt.bed] [rt.fam] [rt.bim]"
# sample-major output read back gives the variant-major original
run sm --bed "$FX/fx.bed" --nodata --makebed --sampmajor --out sm
cmp -s "$FX/fx_sm.bed" sm.bed || fail "--sampmajor output differs from the sample-major fixture"
run sm2 --bed sm.bed --nodata --makebed --out sm2
for e in bed bim fam; do cmp -s "$FX/fx.$e" "sm2.$e" || fail "sample-major round trip changes $e"; done
# the all-missing sample is removed without --nodata
run rm --bed "$FX/fx.bed" --makebed --out rm
expect_lacks rm.fam "Z1"
[ "$(wc -l <rm.fam)" = 12 ] || fail "rm.fam has $(wc -l <rm.fam) lines"
[ "$(stat -c %s rm.bed)" = $((3 + 17 * 3)) ] || fail "rm.bed size $(stat -c %s rm.bed)"
# --split: one fileset per chromosome present
run split --bed "$FX/fx.bed" --nodata --makebed --split --out sp
for c in 1 2 X Y XY MT; do expect_file "sp.chr$c.bed"; done
[ "$(wc -l <sp.chr1.bim)" = 5 ] || fail "chr1 set has $(wc -l <sp.chr1.bim) variants"
grep -q '^23 rs8 ' sp.chrX.bim || fail "chrX set"
[ "$(stat -c %s sp.chrMT.bed)" = $((3 + 4)) ] || fail "chrMT .bed size"
cmp -s sp.chr2.fam "$FX/fx.fam" || fail "split .fam"
# --famsplit: one fileset per family; F1 has 4 samples (1 byte per variant)
run fsplit --bed "$FX/fx.bed" --nodata --makebed --famsplit --out fs
for f in F1 F2 F3 F4 F5 F6; do expect_file "fs.fam.$f.bed"; done
[ "$(stat -c %s fs.fam.F1.bed)" = $((3 + 17)) ] || fail "fam.F1.bed size"
[ "$(wc -l <fs.fam.F1.fam)" = 4 ] || fail "fam.F1.fam lines"
cmp -s fs.fam.F3.bim "$FX/fx.bim" || fail "famsplit .bim"
# --sampmajor ignores --split
run smsplit --bed "$FX/fx.bed" --nodata --makebed --sampmajor --split --out sms
expect_has smsplit.err "Sample-wise BED export does not support --split and --famsplit, will be ignored"
expect_file sms.bed
# --split with --famsplit is refused
run both --bed "$FX/fx.bed" --makebed --split --famsplit --out both
expect_rc both 1
expect_has both.err "[--split] option and [--famsplit] option are mutually exclusive!"
# a family identifier that would leave the output folder is refused
mkdir -p evil/out
cp "$FX/fx.bed" evil/e.bed; cp "$FX/fx.bim" evil/e.bim
sed 's/^F2 /..\/..\/x /' "$FX/fx.fam" >evil/e.fam
run evil --bed evil/e.bed --nodata --makebed --famsplit --out evil/out/r
expect_rc evil 1
expect_has evil.err "Family identifier [../../x] cannot be used in a file name by --famsplit"
[ -z "$(find . -name '*x.bed' -o -name 'x.*')" ] || fail "a file was written for the refused family"
sed 's/^F2 /a\/b /' "$FX/fx.fam" >evil/e.fam
run evil2 --bed evil/e.bed --nodata --makebed --famsplit --out evil/out/r
expect_rc evil2 1
expect_has evil2.err "Family identifier [a/b] cannot be used"

# the path without its extension, and the .bed from standard input
run noext --bed "$FX/fx" --nodata --makebed --out noext
cmp -s noext.bed "$FX/fx.bed" || fail "--bed without the extension"
"$KORVAN" --bed . --bim "$FX/fx.bim" --fam "$FX/fx.fam" --nodata --makebed --out stdin <"$FX/fx.bed" >stdin.out 2>&1 \
	|| fail "--bed . from standard input: $(tail -3 stdin.out)"
cmp -s stdin.bed "$FX/fx.bed" || fail "--bed . output differs"

# --- Missingness tables ------------------------------------------------------
run miss --bed "$FX/fx.bed" --nodata --miss --out miss
expect_rc miss 0
grep -q $'^F5\tZ1\t17\t1$' miss.sample.miss.lst || fail "sample.miss.lst row of the all-missing sample"
grep -q $'^1\trs1\t3000\tA\t2\t0.153846$' miss.variant.miss.lst || fail "variant.miss.lst row of rs1"
head -1 miss.family.miss.lst | grep -qx $'FID\tNMISS\tPROP' || fail "family.miss.lst header"
[ "$(wc -l <miss.family.miss.lst)" = 7 ] || fail "family.miss.lst rows"

# --- Selection options -------------------------------------------------------
# sel <name> <expected variants> <expected samples> <args...>: runs --makebed
# and compares the names in the .bim and the IIDs in the .fam
sel() {
	local name=$1 vrt=$2 smp=$3; shift 3
	local bed="$FX/fx.bed"
	if [ "${1:-}" = "--bed" ]; then bed=$2; shift 2; fi
	run "$name" --bed "$bed" --nodata --makebed --out "s_$name" "$@"
	if [ "$(cat "$name.rc")" != 0 ]; then fail "$name: exit $(cat "$name.rc"): $(grep -A3 HALTED "$name.err" | tail -1)"; return; fi
	local gv gs
	gv=$(awk '{printf "%s%s", (NR>1?",":""), $2}' "s_$name.bim")
	gs=$(awk '{printf "%s%s", (NR>1?",":""), $2}' "s_$name.fam")
	[ "$vrt" = "-" ] || [ "$gv" = "$vrt" ] || fail "$name: variants [$gv], expected [$vrt]"
	[ "$smp" = "-" ] || [ "$gs" = "$smp" ] || fail "$name: samples [$gs], expected [$smp]"
}
ALLS=P1,M1,C1,C2,M2,K1,U1,U2,A1,A2,Z1,B1,B2
ALLV=rs1,rs2,rs3,rs4,rs13,rs5,rs6,rs7,rs14,rs15,rs16,rs17,rs8,rs9,rs10,rs11,rs12
printf 'rs2\nrs13\n' >vlist
printf 'F1 C1\nF6 B2\n' >slist
printf 'F4\n' >flist
printf '2 60 400\n23 0 8500\n' >rlist
sel chr1     rs1,rs2,rs3,rs4,rs13 "$ALLS" --chr 1
sel chrrng   rs1,rs2,rs3,rs4,rs13,rs5,rs6,rs7,rs14,rs15,rs16,rs17,rs8,rs9 "$ALLS" --chr 1-2,X
sel chrmt    rs12 "$ALLS" --chr MT
sel remv     rs1,rs3,rs4,rs5,rs6,rs7,rs14,rs15,rs16,rs17,rs8,rs9,rs10,rs11,rs12 "$ALLS" --remvariant rs2,rs13
sel selv     rs2,rs13 "$ALLS" --selvariant vlist
sel regexv   rs1,rs13,rs14,rs15,rs16,rs17,rs10,rs11,rs12 "$ALLS" --regex --selvariant 'rs1.*'
sel filrng   rs1,rs4,rs13,rs5,rs6,rs7,rs14,rs15,rs16,rs17,rs8,rs9,rs10,rs11,rs12 "$ALLS" --filrange '1[1000,2000]'
sel incrng   rs6,rs7,rs15,rs16,rs17,rs9 "$ALLS" --incrange rlist
printf '2 60 400\nQ 1 2\n' >rlistbad
run rngbad --bed "$FX/fx.bed" --incrange rlistbad --out rngbad
expect_rc rngbad 1
expect_has rngbad.err "Range list file [rlistbad] has an invalid chromosome [Q] in line [2]"
run rngbad2 --bed "$FX/fx.bed" --filrange 'Q[1,2]' --out rngbad2
expect_has rngbad2.err "[Q] is invalid chromosome definition"
sel remsamp  "$ALLV" P1,M1,C2,M2,K1,U1,U2,A1,A2,Z1,B1 --remsamp slist
sel selsamp  "$ALLV" U1,A2 --selsamp U1,A2
sel remfam   "$ALLV" P1,M1,C1,C2,M2,K1,U1,U2,Z1,B1,B2 --remfam flist
sel selfam   "$ALLV" P1,M1,C1,C2 --selfam F1
sel selfs    "$ALLV" P1,M1,C1,C2,A1 --selfam F1 --selsamp A1
sel filnosex "$ALLV" P1,M1,C1,C2,M2,K1,U2,A1,A2,Z1,B1,B2 --filnosex
sel filmale  "$ALLV" M1,C2,M2,K1,U1,A1,B1 --filmale
sel filfem   "$ALLV" P1,C1,U1,U2,A2,Z1,B2 --filfemale
sel filnf    "$ALLV" P1,M1,M2,U1,U2,A1,A2,Z1,B1,B2 --filnf
sel autoonly rs1,rs2,rs3,rs4,rs13,rs5,rs6,rs7,rs14,rs15,rs16,rs17 P1,M1,C1,C2,M2,K1,U2,A1,A2,Z1,B1,B2 --autoonly
sel sexonly  rs8,rs9,rs10,rs11,rs12 "$ALLS" --sexonly
sel varres   "$ALLV" "$ALLS" --varresize 20
sel sortpos  rs2,rs3,rs1,rs13,rs4,rs14,rs15,rs16,rs17,rs6,rs7,rs5,rs9,rs8,rs10,rs11,rs12 "$ALLS" --sortpos
sel sortiid  "$ALLV" A1,A2,B1,B2,C1,C2,K1,M1,M2,P1,U1,U2,Z1 --sortiid
sel sortsmp  "$ALLV" C1,C2,M1,P1,K1,M2,U1,U2,A1,A2,Z1,B1,B2 --sortsample
sel sortvrt  rs1,rs10,rs11,rs12,rs13,rs14,rs15,rs16,rs17,rs2,rs3,rs4,rs5,rs6,rs7,rs8,rs9 "$ALLS" --sortvariant
sel sortnat  rs1,rs2,rs3,rs4,rs5,rs6,rs7,rs8,rs9,rs10,rs11,rs12,rs13,rs14,rs15,rs16,rs17 "$ALLS" --sortvariant --natural
printf 'F6 B2\nF6 B1\nF5 Z1\nF4 A2\nF4 A1\nF3 U2\nF3 U1\nF2 K1\nF2 M2\nF1 C2\nF1 C1\nF1 M1\nF1 P1\n' >sord
sel sampord  "$ALLV" B2,B1,Z1,A2,A1,U2,U1,K1,M2,C2,C1,M1,P1 --sampleorder sord
# a sample order file that misses a sample
head -3 sord >sord3
run sampord3 --bed "$FX/fx.bed" --nodata --makebed --sampleorder sord3 --out so3
expect_rc sampord3 1
expect_has sampord3.err "not in variant order file [sord3]"
# the same selections from the sample-major fileset and with three threads
# give the same filesets
for c in "--remsamp slist" "--selvariant vlist" "--chr 1" "--filrange 1[1000,2000]" "--selfam F1 --remvariant rs2"; do
	# shellcheck disable=SC2086
	run cm1 --bed "$FX/fx.bed" --nodata --makebed --out cm1 $c
	# shellcheck disable=SC2086
	run cm2 --bed "$FX/fx_sm.bed" --nodata --makebed --thread 3 --out cm2 $c
	for e in bed bim fam; do cmp -s cm1.$e cm2.$e || fail "[$c]: sample-major or threaded .$e differs"; done
done

# frequency filters (all-sample frequencies of the fixture)
sel filmac   - "$ALLS" --filmac '[0,0]'
# rs16 has no minor allele, nor has rs10 on Y among its males (who alone
# carry Y: two homozygous calls of the major allele, a heterozygous one
# that is no call, as PLINK 1.9 --freq counts them)
expect_lacks s_filmac.bim " rs16 "
expect_lacks s_filmac.bim " rs10 "
[ "$(wc -l <s_filmac.bim)" = 15 ] || fail "filmac kept $(wc -l <s_filmac.bim) variants"
sel incmaf   - "$ALLS" --incmaf '[0.3,0.5]'
sel filgvar  - "$ALLS" --filgvar '<0.85'
run fmaf --bed "$FX/fx.bed" --nodata --filmaf '<0.3' --filtreport --out fmaf
expect_has fmaf.err "Variant MAF using all samples is exported to [fmaf.all.maf]"
expect_file fmaf.sample.maf
awk -F'\t' 'NR > 1 && $5 < 0.3 { n++ } END { print n + 0 }' fmaf.all.maf >fmaf.n
grep -c MINORALLELE_FREQ fmaf.filt.variant.lst >fmaf.r || true
cmp -s fmaf.n fmaf.r || fail "--filmaf removed $(cat fmaf.r) variants, all.maf has $(cat fmaf.n) below 0.3"
head -1 fmaf.filt.variant.lst | grep -qx $'CHR\tVARIANT\tPOS\tALT\tREASON' || fail "filt.variant.lst header"
# sample genotyping rate
sel filgind  - P1,M1,C1,C2,M2,K1,U1,U2,A1,A2,B1,B2 --filgind '<0.5'
sel nodata   - "$ALLS"
sel nodata0  - P1,M1,C1,C2,M2,K1,U1,U2,A1,A2,B1,B2 --incgind '[0.5,1]'
# an inline sample list naming a sample that does not exist stops the run
run badsel --bed "$FX/fx.bed" --selsamp U1,NOSUCH --out badsel
expect_rc badsel 1
expect_has badsel.err "Sample filtering keyword [U1,NOSUCH] looks invalid (stopped by [NOSUCH])"
# the same list as a file only reports it
printf 'F3 U1\nF9 NOSUCH\n' >sl2
run missl --bed "$FX/fx.bed" --nodata --selsamp sl2 --out missl
expect_rc missl 0
expect_file missl.samplist.miss.lst
expect_has missl.samplist.miss.lst "F9,NOSUCH"

# --- Reading options of the .bim ----------------------------------------------
mk() { mkdir -p "$1"; cp "$FX/fx.bed" "$FX/fx.bim" "$FX/fx.fam" "$1/"; }
# an indel allele needs --indel; with it the alleles are texts and the
# untouched fileset still round-trips
mk indel; sed '1s/ A G$/ AT G/; 2s/ C T$/ - T/' "$FX/fx.bim" >indel/fx.bim
run noindel --bed indel/fx.bed --out noindel
expect_rc noindel 1
expect_has noindel.err "Indel variant found at [1] line, but cannot proceed without --indel"
run indel --bed indel/fx.bed --indel --nodata --makebed --out indel
expect_rc indel 0
for e in bed bim fam; do cmp -s "indel/fx.$e" "indel.$e" || fail "--indel round trip changes $e"; done
run indelfreq --bed indel/fx.bed --indel --nodata --freq all --out indelfreq
grep -q $'^1\trs1\tG\tAT\t' indelfreq.all.maf || fail "--indel allele texts in all.maf"
sel snvonly  rs3,rs4,rs13,rs5,rs6,rs7,rs14,rs15,rs16,rs17,rs8,rs9,rs10,rs11,rs12 "$ALLS" \
	--bed indel/fx.bed --indel --snvonly
sel indelonly rs1,rs2 "$ALLS" --bed indel/fx.bed --indel --indelonly
# a variant whose only allele is in the fifth column ("C 0"): its codes
# count the other allele; it is written back as "0 C" with the same
# genotypes, also when the frequency computation counts the other way round
# (the fixture's genotypes are not those of a one-allele variant: the
# exports write the alleles in the order read); either reads back alike
mk a0; sed '10s/ C T$/ C 0/' "$FX/fx.bim" >a0/fx.bim
run a0n --bed a0/fx.bed --nodata --makebed --out a0n
grep -q '^2 rs15 0 60 0 C$' a0n.bim || fail "\"C 0\" written as $(grep rs15 a0n.bim)"
run a0 --bed a0/fx.bed --nodata --freq all --makebed --out a0
grep -q '^2 rs15 0 60 0 C$' a0.bim || fail "flipped \"C 0\" written as $(grep rs15 a0.bim)"
for src in a0n a0; do
	run "${src}b" --bed $src.bed --nodata --freq all --out "${src}b"
	cmp -s a0.all.maf "${src}b.all.maf" || fail "\"C 0\" variant reads back differently from $src"
done

# columns left out of the .bim
mk nogd; awk '{print $1, $2, $4, $5, $6}' "$FX/fx.bim" >nogd/fx.bim
sel nogdist "$ALLV" "$ALLS" --bed nogd/fx.bed --nogdist
grep -q '^1 rs2 0 1000 C T$' s_nogdist.bim || fail "--nogdist: distance 0, position kept"
mk nopos; awk '{print $1, $2, $3, $5, $6}' "$FX/fx.bim" >nopos/fx.bim
sel nopos "$ALLV" "$ALLS" --bed nopos/fx.bed --nopos
# a random subset of the lines
run varres2 --bed "$FX/fx.bed" --nodata --varresize 0.5 --seed 5 --makebed --out varres2
[ "$(wc -l <varres2.bim)" = 9 ] || fail "--varresize 0.5 of 17 lines kept $(wc -l <varres2.bim)"
# allele letters: a 1234-coded .bim read with --1234, and the letters refused
mk n1234; awk '{gsub(/A/,"1",$5); gsub(/C/,"2",$5); gsub(/G/,"3",$5); gsub(/T/,"4",$5);
	gsub(/A/,"1",$6); gsub(/C/,"2",$6); gsub(/G/,"3",$6); gsub(/T/,"4",$6); print}' "$FX/fx.bim" >n1234/fx.bim
run n1234 --bed n1234/fx.bed --1234 --nodata --makebed --out n1234
cmp -s n1234.bim "$FX/fx.bim" || fail "--1234 letters"
run letters --bed "$FX/fx.bed" --1234 --out letters
expect_rc letters 1
expect_has letters.err "1st allele [code 71] in variant [rs1] is not in --acgt"
run flip --bed "$FX/fx.bed" --flip --nodata --makebed --out flip
grep -q '^1 rs1 0 3000 T C$' flip.bim || fail "--flip letters: $(grep rs1 flip.bim)"
printf 'rs1\n' >vsub
run vsub --bed "$FX/fx.bed" --flip --varsubset vsub --nodata --makebed --out vsub
grep -q '^1 rs1 0 3000 T C$' vsub.bim && grep -q '^1 rs2 0.5 1000 C T$' vsub.bim || fail "--varsubset limits --flip"
run mflag --bed "$FX/fx.bed" --nodata --makebed --makeflag nofid --out mflag
grep -q '^C1 P1 M1 1 2$' mflag.fam || fail "--makeflag nofid"

# --- Bad input ---------------------------------------------------------------
bad() {  # name, message, args...
	local name=$1 msg=$2; shift 2
	run "$name" "$@"
	expect_rc "$name" 1
	expect_has "$name.err" " *** HALTED in ["
	expect_has "$name.err" "$msg"
}
mk big; printf '\0' >>big/fx.bed
bad big "BED size is larger than expected, possibly error? [17 variants*13 samples]" --bed big/fx.bed
expect_has big.err "BED file [big/fx.bed] is longer than the expected [71] bytes"
mk small; head -c 70 "$FX/fx.bed" >small/fx.bed
bad small "BED size is smaller than expected, possibly error? [17 variants*13 samples]" --bed small/fx.bed
expect_has small.err "BED file [small/fx.bed] ends at byte [70], expected [71] bytes"
# the same through the buffered reading of a compressed .bed (a plain one is mapped)
mk smallgz; head -c 70 "$FX/fx.bed" | gzip >smallgz/fx.bed.gz
bad smallgz "BED size is smaller than expected, possibly error? [17 variants*13 samples]" --bed smallgz/fx.bed.gz
expect_has smallgz.err "ends at byte [70], expected [71] bytes"
mk biggz; { cat "$FX/fx.bed"; printf '\0'; } | gzip >biggz/fx.bed.gz
bad biggz "BED size is larger than expected, possibly error? [17 variants*13 samples]" --bed biggz/fx.bed.gz
mk magic; printf '\x6d' | dd of=magic/fx.bed bs=1 seek=0 conv=notrunc 2>/dev/null
bad magic "Unsupported or invalid BED file" --bed magic/fx.bed
expect_has magic.err "BED file [magic/fx.bed] byte 0 is [0x6D], expected [0x6C]"
mk magic2; printf '\x1c' | dd of=magic2/fx.bed bs=1 seek=1 conv=notrunc 2>/dev/null
bad magic2 "byte 1 is [0x1C], expected [0x1B]" --bed magic2/fx.bed
mk bimcol; sed '3s/.*/1 rs3 0/' "$FX/fx.bim" >bimcol/fx.bim
bad bimcol "[BIM file] file [bimcol/fx.bim] have invalid data [too few columns] in line [3]" --bed bimcol/fx.bed
mk bimpos; sed '4s/ 5000 / 5x00 /' "$FX/fx.bim" >bimpos/fx.bim
bad bimpos "Variant [rs4] have invalid position [5x00]" --bed bimpos/fx.bed
expect_has bimpos.err "Fault in BIM file [bimpos/fx.bim] at line [4]"
mk bimneg2; sed '4s/ 5000 / -5x /' "$FX/fx.bim" >bimneg2/fx.bim
bad bimneg2 "Variant [rs4] have invalid position [-5x]" --bed bimneg2/fx.bed
# a negative position leaves the variant out (PLINK's -9), with one notice
mk bimneg; sed '4s/ 5000 / -5 /' "$FX/fx.bim" >bimneg/fx.bim
run bimneg --bed bimneg/fx.bed --nodata --makebed --out bimneg
expect_rc bimneg 0
expect_has bimneg.err "[1] variants of BIM file [bimneg/fx.bim] have a negative position (the first [rs4]) and are left out"
expect_has bimneg.err "Variant loaded [BIM format] [16/17] chosen"
! grep -q ' rs4 ' bimneg.bim || fail "bimneg: rs4 exported"
mk famcol; sed '5s/.*/F2 M2 0/' "$FX/fx.fam" >famcol/fx.fam
bad famcol "[FAM file] file [famcol/fx.fam] have invalid data [too few columns] in line [5]" --bed famcol/fx.bed
mk dup; sed '9s/F4 A1/F4 A2/' "$FX/fx.fam" >dup/fx.fam
bad dup "Sample [F4:A2] have duplicated record in line [10]" --bed dup/fx.bed
mk onepar; sed '6s/GHOST M2/0 M2/' "$FX/fx.fam" >onepar/fx.fam
bad onepar "Sample [F2:K1] have only one parent [0] and [M2], it is not allowed" --bed onepar/fx.bed
mk parsex; sed '3s/P1 M1/M1 P1/' "$FX/fx.fam" >parsex/fx.fam
bad parsex "registered as the father of [F1:C1] but have unmatched information" --bed parsex/fx.bed
mk pheno; sed '1s/ 1$/ abc/' "$FX/fx.fam" >pheno/fx.fam
bad pheno "[FAM file] file [pheno/fx.fam] have invalid phenotype [abc] in line [1]" --bed pheno/fx.bed
mk short; head -12 "$FX/fx.fam" >short/fx.fam
bad short "BED size is larger than expected" --bed short/fx.bed
bad nofile "Failed to open [Binary PED file] file [nosuch.bed]" --bed nosuch
mk nobim; rm nobim/fx.bim
bad nobim "Failed to open [BIM file] file [nobim/fx.bim]" --bed nobim/fx.bed
bad stdin "[BED loading from STDIN] is not allowed without [--bim and --fam] option" --bed .
# a placeholder parent (named, without a line of its own) is accepted
run ghost --bed "$FX/fx.bed" --nodata --out ghost
expect_rc ghost 0
# --filmf erases the placeholder: the child keeps its line (its father
# missing), every other sample its own record, looked up again by its key
run filmf --bed "$FX/fx.bed" --filmf --makebed --out filmf
expect_rc filmf 0
expect_has filmf.log "Missing founder [GHOST] erased"
[ "$(sed -n 6p filmf.fam)" = "F2 K1 0 M2 2 2" ] || fail "filmf.fam line 6: $(sed -n 6p filmf.fam)"
[ "$(cut -d' ' -f2 filmf.fam | tr '\n' ' ')" = "P1 M1 C1 C2 M2 K1 U1 U2 A1 A2 B1 B2 " ] ||
	fail "filmf.fam samples: $(cut -d' ' -f2 filmf.fam | tr '\n' ' ')"
# inputs whose readers come later, and --bcf
bad ped "Failed to open [PED/RAW file] file [x.ped]" --ped x
bad vcf "Failed to open [VCF file] file [x]" --vcf x
bad bcf "Program tried to fetch feature [--bcf], which is not supported in this version" --bcf x

finish
