# Malformed input files are refused with a message naming what is wrong,
# sound ones that look unusual are read (tests/data/bad/make_fixture.py
# makes the fixtures); truncated and malformed files of every other reader,
# inputs named as the run's outputs and sizing options beyond the machine's
# memory; then a fileset whose families number their members
# alike, against PLINK 1.9 (tests/data/bad/oracle_plink.sh), and missing
# values in a factor covariate.
. "$(dirname "$0")/lib.sh"
D=$DATA/bad
T="--bed $D/tiny.bed"

# The first line of the message of a halted run (after the error-code block)
halt_msg() {
	plain "$1" | awk '/\*\*\* HALTED/ { h = 1; next }
		h && /^-+$/ { next }
		h && /^ ERROR CODE/ { next }
		h { print; exit }'
}

# Cut copies of sound files: a .bed short of its last bytes or of its
# signature, a VCF cut mid-line (plain) and mid-stream (BGZF), a GCTA text
# list cut after 20 of its lines (pairs without a line stop the run rather
# than read as zero), one cut mid-stream, a binary matrix cut short and an
# identifier file of only five of the samples
R=$DATA/rel
for e in bim fam; do cp "$D/tiny.$e" "cut.$e"; cp "$D/tiny.$e" "sig.$e"; done
head -c 5 "$D/tiny.bed" >cut.bed; head -c 2 "$D/tiny.bed" >sig.bed
gzip -dc "$DATA/vcf/interop.vcf.gz" >full.vcf
head -c $(($(wc -c <full.vcf) / 2)) full.vcf >cut.vcf
head -c 3000 "$DATA/vcf/interop.vcf.gz" >cut.vcf.gz
gzip -dc "$R/peer_gz.grm.gz" | head -n 20 | gzip >gcut.grm.gz
head -c 500 "$R/peer_gz.grm.gz" >gbad.grm.gz
head -c 1000 "$R/peer_grm.grm.bin" >bcut.grm.bin
cp "$R/peer_grm.grm.bin" icut.grm.bin; head -n 5 "$R/peer_grm.grm.id" >icut.grm.id
for f in gcut gbad bcut; do cp "$R/peer_grm.grm.id" "$f.grm.id"; done

# name | arguments | exit status | first line of the message (status 1) or a
# line the run must print (status 0)
while IFS='|' read -r name args rc msg; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" $args --out "$name"
	expect_rc "$name" "$rc"
	if [ "$rc" = 0 ]; then
		plain "$name.err" | grep -qF -- "$msg" || fail "$name: no line [$msg]"
	else
		got=$(halt_msg "$name.err")
		[ "$got" = "$msg" ] || fail "$name: message [$got], expected [$msg]"
	fi
done <<EOF
mode2|--bed $D/mode2.bed --bim $D/tiny.bim --fam $D/tiny.fam|1|Unsupported or invalid BED file
gdist|$T --bim $D/gdist.bim|1|[BIM file] file [$D/gdist.bim] have invalid genetic distance [abc] in line [2]
chrnum|$T --bim $D/chrnum.bim|1|[BIM file] file [$D/chrnum.bim] have invalid chromosome [27] in line [3]
chrnumdog|$T --bim $D/chrnum.bim --species dog|0|Variant loaded [BIM format] [4/4] chosen
chrchar|$T --bim $D/chrchar.bim|1|[BIM file] file [$D/chrchar.bim] have invalid chromosome [2,3] in line [3]
contig|$T --bim $D/contig.bim|0|[1] variants have a chromosome this species does not know (first [chrUn_gl000220] in line [4]), they are kept as unplaced
unplaced|$T --bim $D/unplaced.bim|0|[1] variants have a chromosome this species does not know (first [0] in line [4]), they are kept as unplaced
noallele|$T --bim $D/noallele.bim|1|[BIM file] file [$D/noallele.bim] have invalid data [no allele columns, which line 1 has] in line [3]
allnoallele|$T --bim $D/allnoallele.bim|0|BIM file [$D/allnoallele.bim] has no allele columns, the alleles are named [1] and [2]
allno1234|$T --bim $D/allnoallele.bim --1234|1|[BIM file] file [$D/allnoallele.bim] have invalid data [no allele columns] in line [1]
col7indel|$T --bim $D/col7.bim --indel|1|[BIM file] file [$D/col7.bim] have invalid data [more than six columns] in line [2]
col7|$T --bim $D/col7.bim|1|Indel variant found at [2] line, but cannot proceed without --indel
blankend|$T --bim $D/blankend.bim|0|Variant loaded [BIM format] [4/4] chosen
blankmid|$T --bim $D/blankmid.bim|1|BED size is larger than expected, possibly error? [2 variants*3 samples]
dupfam|$T --fam $D/dupfam.fam|1|Sample [T1:s1] have duplicated record in line [3]
dupnaming|$T --fam $D/dupfam.fam --dupnaming --nodata --makebed|0|Sample loaded [FAM format] [3/3] chosen
perfam|--bed $D/perfam.bed|0|Sample loaded [FAM format] [8/8] chosen
shortbed|--bed cut|1|BED size is smaller than expected, possibly error? [4 variants*3 samples]
nobedsig|--bed sig|1|Failed to read the signature of input BED file
vcfgzcut|--vcf cut.vcf.gz|1|GZIP library error : [cut.vcf.gz] is corrupted or truncated after [9103] decompressed bytes
vcfcut|--vcf cut.vcf|1|Variant [rs126] expected to have [30] samples but found [29] samples
grmgzcut|--bed $R/grm.bed --cor gcut.grm.gz --makecor|1|Correlation for sampie pair [U06::S06] and [U06::S06] is lacked!
grmgzbad|--bed $R/grm.bed --cor gbad.grm.gz --makecor|1|GZIP library error : [gbad.grm.gz] is corrupted or truncated after [1177] decompressed bytes
grmbincut|--bed $R/grm.bed --cor bcut.grm --makecor|1|Failed to read GRM file
grmidcut|--bed $R/grm.bed --cor icut.grm --makecor|1|Sample [U06::S06] not exists in the altcor file
EOF
# what the refusals and warnings also say
expect_has mode2.err "BED file [$D/mode2.bed] byte 2 is [0x02], expected [0x01] (variant-major) or [0x00] (sample-major)"
plain chrnum.err >chrnum.txt
expect_has chrnum.txt "Chromosome [27] is a number beyond the chromosome codes of the species (see --species)"
plain chrchar.err >chrchar.txt
expect_has chrchar.txt "Chromosome [2,3] holds a character no sequence name may hold"
plain blankmid.err >blankmid.txt
expect_has blankmid.txt "BIM file [$D/blankmid.bim] ends at its empty line [3], the [2] lines after it are not read"
# under --dupnaming the repeated sample takes the next free name of its family
grep -q '^T1 s1_1 0 0 1 -9$' dupnaming.fam || fail "--dupnaming: $(tr '\n' ',' <dupnaming.fam)"
# a contig stays unplaced (code -1, as the writer writes it) and keeps its
# genotypes
run contigbed $T --bim $D/contig.bim --nodata --makebed --out contigbed
grep -q '^-1 t4 1.25 400 T C$' contigbed.bim || fail "contig variant written as $(grep t4 contigbed.bim)"
cmp -s contigbed.bed "$D/tiny.bed" || fail "contig fileset: .bed changed"
# a trailing empty line changes nothing
run blankbed $T --bim $D/blankend.bim --nodata --makebed --out blankbed
cmp -s blankbed.bim "$D/tiny.bim" || fail "trailing empty line: .bim differs"

# --- Truncated and malformed files of each reader, sizes beyond the machine ---
# Each file is made here from a fixture: cut short, a field spoiled, a line
# missing; the run stops with status 1 and the first line of its message.
P=$DATA/pedinput
cp "$P/fx.map" t.map
head -c 700 "$P/fx.ped" >t.ped
head -3 "$P/fx.ped" | awk 'NR == 2 { $NF = "" } 1' >odd.ped
cp "$P/fx.map" odd.map
awk 'NR == 2 { $4 = "x" } 1' "$P/fx.map" >pos.map
cp "$P/fx.ped" pos.ped
head -c 500 "$P/fx.tped" >t.tped
cp "$P/fx.tfam" t.tfam
awk 'NR == 3 { $4 = "Q" } 1' "$P/fx.lgen" >q.lgen
cp "$P/fx.map" q.map
cp "$P/fx.fam" q.fam
head -c 2000 "$DATA/vcf/interop.vcf.gz" >t.vcf.gz
gunzip -c "$DATA/vcf/interop.vcf.gz" | grep -v '^#CHROM' >nohead.vcf
printf 'marker a b S1 S2 S3\nm1 A G 0 x NA\n' >val.dose
printf 'marker a b S1 S2 S3\nm1 A G 0 1\n' >short.dose
printf 'x S1 S2\ng1 10.5\n' >short.expr
head -c 3000 "$DATA/rel/peer_gz.grm.gz" >t.grm.gz
cp "$DATA/rel/peer_gz.grm.id" t.grm.id
# an index no integer can hold (converting it was undefined)
printf '1 1 5 0.5\ninf 1 5 0.5\n' | gzip -c >inf.grm.gz
cp "$DATA/rel/peer_gz.grm.id" inf.grm.id
head -c 1000 "$DATA/rel/peer_grm.grm.bin" >tb.grm.bin
cp "$DATA/rel/peer_grm.grm.id" tb.grm.id
printf 'G1\n' >nogene.txt
head -3 "$DATA/meta/study1.txt" | cut -c1-40 >cut.meta
# inputs with the names of the run's outputs
cp "$DATA/gene/kin.txt" cor.alt.cor
cp "$DATA/meta/study1.txt" meta.meta.res
cp "$P/fx.ped" ped.ped
cp "$P/fx.map" ped.map
while IFS='|' read -r name args msg; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" $args --out "$name"
	expect_rc "$name" 1
	got=$(halt_msg "$name.err")
	[ "$got" = "$msg" ] || fail "$name: message [$got], expected [$msg]"
done <<EOF
pedcut|--ped t.ped|Sample [U1:u1] expected to have [24/24] variants in file/after initial filtering, but found [3/3]
pedodd|--ped odd.ped|Sample [F1:f1b] expected to have [24/24] variants in file/after initial filtering, but found [23/23]
mappos|--ped pos.ped --map pos.map|Variant [rs2] have invalid position [x]
tpedcut|--tped t.tped|Unexpected end of line found at line [8] from input [t.tped]
lgenallele|--lgen q.lgen|PED file [q.lgen] seems [A/C/G/T] coding, but non-permitted characters[Q] found
vcfgzcut|--vcf t.vcf.gz|GZIP library error : [t.vcf.gz] is corrupted or truncated after [5479] decompressed bytes
vcfnohead|--vcf nohead.vcf|VCF meta data error in line [14] : Does not begin with sharp(#)
dosval|--dosage val.dose|[Dosage file] file [val.dose] have invalid value [x] in line [2]
dosshort|--dosage short.dose|Number of samples[2] for variant [m1] at [2] line does not match with the # of samples defined in header section
exprshort|--expression short.expr|Number of samples[1] for variant [g1] at [2] line does not match with the # of samples defined in header section
grmgzcut|--bed $DATA/rel/grm.bed --cor t.grm.gz --makecor|GZIP library error : [t.grm.gz] is corrupted or truncated after [8937] decompressed bytes
grminfindex|--bed $DATA/rel/grm.bed --cor inf.grm.gz --makecor|Line [2] in sample relatedness matrix file [inf.grm.gz] is invalid
grmbincut|--bed $DATA/rel/grm.bed --cor tb.grm --makecor|Failed to read GRM file
setempty|--bed $DATA/gene/gene.bed --set nogene.txt --makeset|No gene definition left after matching with dataset
metacut|--meta cut.meta|Meta-analysis p-value column not found automatically!
cor|--bed $DATA/gene/gene.bed --cor cor.alt.cor --makecor|Export file [cor.alt.cor] is the input file [cor.alt.cor] of this run and cannot be overwritten, choose another --out
meta|--meta meta.meta.res|Export file [meta.meta.res] is the input file [meta.meta.res] of this run and cannot be overwritten, choose another --out
ped|--ped ped.ped --makeped|Export file [ped.ped] is the input file [ped.ped] of this run and cannot be overwritten, choose another --out
EOF
cmp -s cor.alt.cor "$DATA/gene/kin.txt" || fail "--cor input changed by a refused --makecor"
cmp -s meta.meta.res "$DATA/meta/study1.txt" || fail "--meta input changed by a refused run"
# sizing options whose allocation no machine has: refused before anything
# is allocated (the amounts depend on the machine, the start does not)
while IFS='|' read -r name args msg; do
	# shellcheck disable=SC2086
	run "$name" $args --out "$name"
	expect_rc "$name" 1
	got=$(halt_msg "$name.err")
	case "$got" in "$msg"*) ;; *) fail "$name: message [$got], expected [$msg...]" ;; esac
done <<EOF
simszvar|--sim --szvar 2147483647|Option [--szvar 2147483647] needs [
trioszvar|--simtrio --nsim 10 --szvar 2147483647|Option [--szvar 2147483647] needs [
powernsamp|--powercalc --npheno 3 --prevalence 0.3 --heri 0.5 --rho 0.2 --rhopheno 0.1 --nsamp 2000000000|Option [--nsamp 2000000000] needs [
EOF
# A binary EMMA kinship file (header, N, lower triangle row by row from the
# diagonal, then N names with their lengths) whose name length claims more
# than the file holds: the read stops at the first byte missing, before an
# allocation of the claimed size (under the address-space cap such an
# allocation would fail instead; a sanitizer build maps terabytes of shadow
# memory, so it runs without the cap).  A sound file of the three samples
# reads as written.
one='\x00\x00\x00\x00\x00\x00\xf0\x3f'
name() { printf "\\x$(printf %02x ${#1})\\x00\\x00\\x00%s" "$1"; }
{ printf 'EMMA_KIN\x03\x00\x00\x00\x00\x00\x00\x00'
	printf "$one"; printf "$one"'\x00\x00\x00\x00\x00\x00\xe0\x3f'
	printf "$one"'\x00\x00\x00\x00\x00\x00\xd0\x3f\x00\x00\x00\x00\x00\x00\xc0\x3f'
	printf '\x00\x00\x00\x00\x00\x00\x00\x00'; name s1; name s2; name s3; } >emma.kin
{ printf 'EMMA_KIN\x01\x00\x00\x00\x00\x00\x00\x00'"$one"'\x00\x00\x00\x00\x00\x00\x00\x00'
	printf '\x00\x00\x00\xf0s1'; } >emmaname.kin
CAP="ulimit -v 500000"
ldd "$KORVAN" 2>/dev/null | grep -q -E 'lib[at]san' && CAP=":"
($CAP; "$KORVAN" --bed "$D/tiny.bed" --cor emmaname.kin --makecor --out emmaname \
	>emmaname.out 2>emmaname.err </dev/null; echo $? >emmaname.rc)
expect_rc emmaname 1
[ "$(halt_msg emmaname.err)" = "Failed to read kinship file [emmaname.kin]" ] \
	|| fail "emmaname: message [$(halt_msg emmaname.err)]"
run emma --bed "$D/tiny.bed" --cor emma.kin --makecor --out emma
expect_rc emma 0
printf 's1\ts2\ts3\t\n1\t0.5\t0.125\t\n0.5\t1\t0.25\t\n0.125\t0.25\t1\t\n' >emma.expect
cmp -s emma.alt.cor emma.expect || fail "EMMA kinship file read as $(tr '\n' ',' <emma.alt.cor)"
# an expression file of samples without a variant reads (no rows to move)
printf 'IID\nS1\nS2\n' >novar.expr
run novar --expression novar.expr --out novar
expect_rc novar 0
expect_has novar.err "[2] samples and [0] variants found in dosage data"

# --- Families that number their members alike ---------------------------------
# founders (1 and 2 of each family) and every sample, against PLINK's counts
# perfreq <our table> <PLINK .frq.counts> <column of our count: 6 MAC, 7 FMAC>
perfreq() {
	awk -F'\t' -v col="$3" '
		NR == FNR { if (FNR > 1) { a1[$2] = $3; a2[$2] = $4; c1[$2] = $5; c2[$2] = $6 } next }
		FNR == 1 { next }
		{
			n++
			if (!($2 in a1)) { print "no PLINK row for " $2; bad++; next }
			if ($4 == a1[$2]) c = c1[$2]; else if ($4 == a2[$2]) c = c2[$2];
			else if ($6 == 0) c = 0;
			else { print $2 ": minor allele " $4 " is neither " a1[$2] " nor " a2[$2]; bad++; next }
			if ($col != c) { print $2 ": count " $col ", PLINK " c; bad++ }
		}
		END { if (n != 30) { print "compared " n " variants, expected 30"; bad++ } exit bad ? 1 : 0 }
	' "$2" "$1" || fail "$1 disagrees with $2"
}
run pff --bed "$D/perfam.bed" --freq --out pff
expect_rc pff 0
perfreq pff.founders.maf "$D/perfam_founders.frq.counts" 7
run pfa --bed "$D/perfam.bed" --freq all --out pfa
perfreq pfa.all.maf "$D/perfam_all.frq.counts" 6
# Mendelian errors: each child is checked against its own family's parents
# 1 and 2, as PLINK does (families without a trio have none: NA)
run pfme --bed "$D/perfam.bed" --mendel --out pfme
expect_rc pfme 0
awk -F'\t' 'NR == FNR { if (FNR > 1) n[$1] += $5; next }
	FNR == 1 { next }
	{ want = ($1 in n) ? n[$1] : "NA"; if ($2 != want) { print $1 ": " $2 ", PLINK " want; bad++ } }
	END { exit bad ? 1 : 0 }' "$D/perfam.fmendel" pfme.mendel.family.res || fail "family-wise Mendelian errors"
[ "$(awk -F'\t' 'NR > 1 && $5 > 0 { print $2 }' pfme.mendel.variant.res)" = "$(awk -F'\t' 'NR > 1 { print $4 }' "$D/perfam.mendel")" ] \
	|| fail "variants with Mendelian errors differ from PLINK's"
# the fileset round-trips unchanged
run pfrt --bed "$D/perfam.bed" --nodata --makebed --out pfrt
for e in bed bim fam; do cmp -s "pfrt.$e" "$D/perfam.$e" || fail "per-family round trip changes .$e"; done
# a removal list names one FID and IID: only B 1 goes, as in PLINK
run pfrm --bed "$D/perfam.bed" --nodata --remsamp "$D/perfam.rm" --makebed --out pfrm
cmp -s pfrm.fam "$D/perfam_rm.fam" || fail "--remsamp of B 1: $(tr '\n' ',' <pfrm.fam)"
# an inline IID names the sample of every family that has it
run pfsel --bed "$D/perfam.bed" --nodata --selsamp 3 --makebed --out pfsel
[ "$(cut -d' ' -f1,2 pfsel.fam | tr '\n' ,)" = "A 3,B 3," ] || fail "--selsamp 3: $(tr '\n' ',' <pfsel.fam)"
# an order file of FID and IID
run pford --bed "$D/perfam.bed" --nodata --sampleorder "$D/perfam.order" --makebed --out pford
cut -d' ' -f1,2 pford.fam >pford.ids
cmp -s pford.ids "$D/perfam.order" || fail "--sampleorder: $(tr '\n' ',' <pford.ids)"
# sample weights by FID and IID: the file gives 1 of family A, not of B
printf 'A 1 2\nA 2 1\nA 3 1\nB 2 1\nB 3 1\nC 1 1\nC 2 1\n' >pfw.txt
run pfw --bed "$D/perfam.bed" --sampleweight pfw.txt --out pfw
expect_rc pfw 1
[ "$(halt_msg pfw.err)" = "Sample [B::1] does not have sample weight!" ] || fail "weights: $(halt_msg pfw.err)"
# a sample-variable file keyed by FID and IID
run pfsv --bed "$D/perfam.bed" --sampvar "$D/perfam.traits" --pname Q --makepheno --out pfsv
printf 'FID\tIID\tQ\nA\t1\t1.5\nA\t2\t2.5\nA\t3\t0.25\nB\t1\t-1\nB\t2\t3\nB\t3\t0.5\nC\t1\t2\nC\t2\t-9\n' >pfsv.expect
cmp -s pfsv.pheno.mat pfsv.expect || fail "per-family phenotypes: $(cat pfsv.pheno.mat)"
# a file without FID column cannot tell the families' samples apart
cut -d' ' -f2- "$D/perfam.traits" >nofid.traits
run pfnofid --bed "$D/perfam.bed" --sampvar nofid.traits --sampvarflag nofid --pname Q --out pfnofid
expect_rc pfnofid 1
[ "$(halt_msg pfnofid.err)" = "Sample [1] in [nofid.traits] names samples of several families, the file needs its FID column (flag 'nofid' given)" ] \
	|| fail "nofid sample-variable file: $(halt_msg pfnofid.err)"

# --- Missing values of a factor covariate ----------------------------------------
# SITE holds "NA" (A 2) and "-9" (B 1): both are missing, with the default
# missing text and with --mispheno NA; the levels are east (baseline),
# north and south
printf 'FID\tIID\tSITE=north\tSITE=south\nA\t1\t1\t0\nA\t2\t-9\t-9\nA\t3\t0\t1\nB\t1\t-9\t-9\nB\t2\t1\t0\nB\t3\t0\t0\nC\t1\t0\t1\nC\t2\t0\t0\n' >site.expect
for mis in "" "--mispheno NA"; do
	# shellcheck disable=SC2086
	run site --bed "$D/perfam.bed" --sampvar "$D/perfam.traits" --cname SITE --makecov $mis --out site
	expect_rc site 0
	cmp -s site.covar.mat site.expect || fail "SITE with [$mis]: $(cat site.covar.mat)"
	plain site.err | grep -qF "Covariate [SITE] have type [FACTOR] with 3 levels (Baseline east)" \
		|| fail "SITE with [$mis]: levels"
done

finish
