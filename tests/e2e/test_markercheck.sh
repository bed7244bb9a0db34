#!/bin/bash
# Variant identifier check (--markercheck) against the hand-made reference
# cache of tests/data/markercheck (see its make_fixture.sh):
#  - the records are the hand-made expected ones, in data order;
#  - the variants it leaves unreported are those bcftools 1.16 finds under
#    their own identifier at their position in the same BED files;
#  - the cache is only read: no file or folder appears below --data;
#  - without a cached file and without a reachable server (a loopback port
#    nobody listens on) each chromosome gets a warning naming its path,
#    its variants are reported as unknown, and the cache stays empty.
# No test reaches a host outside this machine.
. "$(dirname "$0")/lib.sh"
D="$DATA/markercheck"
export KORVAN_REFHOST=127.0.0.1:9 KORVAN_FTPTIMEOUT=2,2,5

cp -r "$D/ref" cache
find cache | sort > cache.before
run mk --ped "$D/mk.ped" --map "$D/mk.map" --markercheck --data cache --out mk
expect_rc mk 0
expect_has mk.err "rsID validation failed markers are exported to [mk.rs.invalid.lst]"
expect_has mk.err "[6] variants marked as unmatch with reference information"
expect_lacks mk.out "Connecting to"
cmp -s mk.rs.invalid.lst "$D/expected.lst" || fail "records differ: $(diff mk.rs.invalid.lst "$D/expected.lst")"
find cache | sort > cache.after
cmp -s cache.before cache.after || fail "the cache changed: $(diff cache.before cache.after)"
# the checked variants left unreported, against bcftools
awk '$1 != 0 && length($2) >= 3 && tolower(substr($2, 1, 2)) == "rs" { c = $1 == 23 ? "X" : $1; print c "\t" $2 }' "$D/mk.map" \
	| sort > checked.txt
awk '{ c = $1 == 23 ? "X" : $1; print c "\t" $2 }' mk.rs.invalid.lst | sort > reported.txt
comm -23 checked.txt reported.txt > ok.txt
sort "$D/bcftools_ok.txt" | cmp -s - ok.txt || fail "unreported variants differ from bcftools: $(sort "$D/bcftools_ok.txt" | diff - ok.txt)"

# With gene annotation the records carry the ANNOT column after the allele
printf '1\t2500\t3500\tGENE_A\n' > genes.txt
run an --ped "$D/mk.ped" --map "$D/mk.map" --markercheck --data cache --annogene genes.txt --out an
expect_rc an 0
expect_has an.rs.invalid.lst $'1\trs102\t3000\tA\tGENE_A\tPOSITION_ERR[3100]'
expect_has an.rs.invalid.lst $'1\trs103\t4000\tA\t<NA>\tRSID_NOT_EXIST'

# Nothing cached, no server: an empty table per chromosome
mkdir empty
run none --ped "$D/mk.ped" --map "$D/mk.map" --markercheck --data empty --out none
expect_rc none 0
expect_has none.err "Reference positions [snp/organisms/human_9606/BED/bed_chr_1.bed.gz] are not available"
expect_has none.err "Reference positions [snp/organisms/human_9606/BED/bed_chr_MT.bed.gz] are not available"
expect_has none.out "Not Connected."
expect_has none.err "[10] variants marked as unmatch with reference information"
[ "$(grep -c RSID_NOT_EXIST none.rs.invalid.lst)" = 10 ] || fail "without references every checked variant is unknown"
[ -z "$(find empty -type f)" ] || fail "a failed fetch left files: $(find empty -type f)"

# Another species asks for its own folder and chromosome names (the human
# X, code 23, is no chromosome of the mouse and would stop the run: that
# variant is made unplaced)
mkdir mouse
awk 'BEGIN { OFS = "\t" } $1 == 23 { $1 = 0 } 1' "$D/mk.map" >mouse.map
run mouse --ped "$D/mk.ped" --map mouse.map --markercheck --species mouse --data mouse --out mouse
expect_rc mouse 0
expect_has mouse.err "[snp/organisms/mouse_10090/BED/bed_chr_19.bed.gz]"
expect_has mouse.err "[snp/organisms/mouse_10090/BED/bed_chr_X.bed.gz]"
expect_lacks mouse.err "bed_chr_20.bed.gz"
finish
