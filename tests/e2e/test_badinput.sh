# Malformed input files are refused with a message naming what is wrong,
# sound ones that look unusual are read (tests/data/bad/make_fixture.py
# makes the fixtures); truncated and malformed files of every other reader,
# inputs named as the run's outputs and sizing options beyond the machine's
# memory; analysis options out of range, selections that leave nothing and
# options or configuration files cut short; then a fileset whose families
# number their members alike, against PLINK 1.9
# (tests/data/bad/oracle_plink.sh), and missing values in a factor covariate.
. "$(dirname "$0")/lib.sh"
D=$DATA/bad
T="--bed $D/tiny.bed"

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
grmgzcut|--bed $R/grm.bed --cor gcut.grm.gz --makecor|1|[Alternative correlation] file [gcut.grm.gz] error : no line gives the pair [U06::S06] and [U06::S06]
grmgzbad|--bed $R/grm.bed --cor gbad.grm.gz --makecor|1|GZIP library error : [gbad.grm.gz] is corrupted or truncated after [1177] decompressed bytes
grmbincut|--bed $R/grm.bed --cor bcut.grm --makecor|1|Failed to read GRM file [bcut.grm.bin]: it holds [1000] bytes, [4704] expected for the [48] samples of [bcut.grm.id]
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
# a contig stays unplaced (written with PLINK's unplaced code 0) and keeps its
# genotypes
run contigbed $T --bim $D/contig.bim --nodata --makebed --out contigbed
grep -q '^0 t4 1.25 400 T C$' contigbed.bim || fail "contig variant written as $(grep t4 contigbed.bim)"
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
# PED/MAP, RAW, TPED/TFAM and LGEN: a line with a genotype (or a lone
# allele) more than the .map or .tfam defines, too few columns, an empty
# file, a .map cut mid-line or short of columns, a distance or chromosome
# text no variant line may hold, a phenotype or code that is no number
for f in more half few phen; do cp "$P/fx.map" "$f.map"; done
awk 'NR == 3 { $0 = $0 " G G" } 1' "$P/fx.ped" >more.ped
awk 'NR == 3 { $0 = $0 " G" } 1' "$P/fx.ped" >half.ped
awk 'NR == 3 { NF = 4 } 1' "$P/fx.ped" >few.ped
awk 'NR == 3 { $6 = "abc" } 1' "$P/fx.ped" >phen.ped
: >empty.ped; cp "$P/fx.map" empty.map
for f in mcut mcols mgd mchr; do cp "$P/fx.ped" "$f.ped"; done
head -c 100 "$P/fx.map" >mcut.map
awk 'NR == 3 { NF = 2 } 1' "$P/fx.map" >mcols.map
awk 'NR == 3 { $3 = "x" } 1' "$P/fx.map" >mgd.map
awk 'NR == 3 { $1 = "2,3" } 1' "$P/fx.map" >mchr.map
awk 'NR == 3 { $0 = $0 " 1" } 1' "$P/fxraw.raw" >more.raw
awk 'NR == 3 { $8 = "x" } 1' "$P/fxraw.raw" >val.raw
for f in tmore todd tgd tchr tbig tphen tshort; do cp "$P/fx.tfam" "$f.tfam"; cp "$P/fx.tped" "$f.tped"; done
awk 'NR == 3 { $0 = $0 " G G" } 1' "$P/fx.tped" >tmore.tped
awk 'NR == 3 { NF = NF - 1 } 1' "$P/fx.tped" >todd.tped
awk 'NR == 3 { $3 = "x" } 1' "$P/fx.tped" >tgd.tped
awk 'NR == 3 { $1 = "2,3" } 1' "$P/fx.tped" >tchr.tped
awk 'NR == 3 { $5 = "GG" } 1' "$P/fx.tped" >tbig.tped
awk 'NR == 3 { $6 = "abc" } 1' "$P/fx.tfam" >tphen.tfam
head -n 11 "$P/fx.tfam" >tshort.tfam
for f in lfew lmore lsamp lvar lvarchr lhalf lcut lfam; do cp "$P/fx.map" "$f.map"; cp "$P/fx.fam" "$f.fam"; cp "$P/fx.lgen" "$f.lgen"; done
awk 'NR == 3 { NF = 4 } 1' "$P/fx.lgen" >lfew.lgen
awk 'NR == 3 { $0 = $0 " X" } 1' "$P/fx.lgen" >lmore.lgen
awk 'NR == 3 { $2 = "nosuch" } 1' "$P/fx.lgen" >lsamp.lgen
awk 'NR == 3 { $3 = "nosuch" } 1' "$P/fx.lgen" >lvar.lgen
cp lvar.lgen lvarchr.lgen
awk 'NR == 3 { $4 = "0" } 1' "$P/fx.lgen" >lhalf.lgen
head -c 1000 "$P/fx.lgen" >lcut.lgen
head -c 50 "$P/fx.fam" >lfam.fam
# --merge: a merged .bed cut short, a .bim short of columns, a list naming
# a companion that is not there, a mode out of range
MG=$DATA/vcf/mrg_
for f in mbcut mbcols; do cp "${MG}b.fam" "$f.fam"; cp "${MG}b.bim" "$f.bim"; cp "${MG}b.bed" "$f.bed"; done
head -c 20 "${MG}b.bed" >mbcut.bed
awk 'NR == 2 { NF = 3 } 1' "${MG}b.bim" >mbcols.bim
printf '%s nosuch.bim\n' "${MG}b.bed" >mlist.txt
# dosage and expression matrices: cut mid-line, a value more, a dosage
# beyond the stored range or beyond any real number, an empty file, a bad
# r^2 companion; a repeated sample, a value that is no number
DS=$DATA/vcf/dos_beagle
head -c 300 "$DS.dose" >dcut.dose
awk 'NR == 3 { $0 = $0 " 1.5" } 1' "$DS.dose" >dmore.dose
awk 'NR == 3 { $5 = "5" } 1' "$DS.dose" >drange.dose
awk 'NR == 3 { $5 = "1e999" } 1' "$DS.dose" >dhuge.dose
: >dempty.dose
cp "$DS.dose" dr2.dose; awk 'NR == 3 { $2 = "x" } 1' "$DS.r2" >dr2.r2
printf 'x S1 S2 S3\ng1 10.5 1 2\ng2 3 x 4\n' >eval.expr
printf 'x S1 S2 S3\ng1 10.5 1 2 5\n' >emore.expr
printf 'x S1 S2 S3\ng1 10.5 1 2\ng2 3 4' >ecut.expr
printf 'x S1 S1 S3\ng1 10.5 1 2\n' >edup.expr
# sample-variable files (read with the second file the fixture needs): a
# value that is no number or beyond any real number (not read as 1e308), a
# line short of or beyond the header, a file cut mid-line, empty, a sample
# twice, a column the files lack
SV=$DATA/sampvar
awk 'NR == 3 { $3 = "abc" } 1' "$SV/traits.txt" >svval.txt
awk 'NR == 3 { $3 = "inf" } 1' "$SV/traits.txt" >svinf.txt
awk 'NR == 3 { $3 = "1e999"; $5 = "-1e400" } 1' "$SV/traits.txt" >svhuge.txt
awk 'NR == 3 { NF = 3 } 1' "$SV/traits.txt" >svfew.txt
awk 'NR == 3 { $0 = $0 " 7" } 1' "$SV/traits.txt" >svmore.txt
head -c 60 "$SV/traits.txt" >svcut.txt
: >svempty.txt
{ cat "$SV/traits.txt"; sed -n 2p "$SV/traits.txt"; } >svdup.txt
# gene and gene-set files: a gene named on two lines, an empty file, a
# range whose end lies before its start, a PLINK set file ending a set twice,
# sets none of whose genes the definition holds
printf 'G1 v000 v001\nG1 v002\n' >gdup.txt
printf '1 900 1300 G1\n1 2500 2000 G2\n' >grange.txt
printf 'G1\nv000\nv001\nEND\n\nEND\n' >gend.txt
: >gempty.txt
printf 'S1 nog1 nog2\n' >gsnone.txt
PW="--bed $DATA/pathway/pw.bed --sampvar $DATA/pathway/traits.txt --pname Y --set $DATA/pathway/genes.txt"
# meta-analysis inputs: a score-data table cut mid-line, a table of its
# header only
head -c 300 "$DATA/meta/rv1.txt" >rvcut.txt
head -1 "$DATA/meta/study1.txt" >mhead.txt
# options files: cut within an option name, a value out of its range, a
# file that is not there
printf -- '--bed %s --fre' "$DATA/plink/fx" >ocut.opt
printf -- '--bed %s\n--thread -3\n' "$DATA/plink/fx" >oneg.opt
# relatedness: a binary matrix longer than its samples' triangle, a square
# matrix without a header short of lines
cp "$DATA/rel/peer_grm.grm.id" blong.grm.id
{ cat "$DATA/rel/peer_grm.grm.bin"; head -c 8 "$DATA/rel/peer_grm.grm.bin"; } >blong.grm.bin
head -n 40 "$DATA/rel/peer_rel.rel" >sqcut.rel
# relatedness values that are no number or beyond any real number: square
# (they were read as 0), paired and GCTA text (it was read as 1e308)
awk 'NR == 3 { $3 = "abc" } 1' "$DATA/rel/peer_rel.rel" >sqval.rel
{ printf 'IID1\tIID2\tCORR\tN\n'; printf 'S01\tS01\t1e999\t600\n'; } >pairhuge.cor
gzip -dc "$DATA/rel/peer_gz.grm.gz" | awk 'NR == 3 { $4 = "1e999" } 1' | gzip -c >ghuge.grm.gz
cp "$DATA/rel/peer_gz.grm.id" ghuge.grm.id
# VCF: a genotype that is no call, a position below 0, a QUAL that is no
# number under a QUAL filter
VL=$(grep -n -m1 -v '^#' full.vcf | cut -d: -f1)
awk -v L="$VL" 'BEGIN { FS = OFS = "\t" } NR == L { $10 = "0/x" } 1' full.vcf >vgt.vcf
awk -v L="$VL" 'BEGIN { FS = OFS = "\t" } NR == L { $2 = "-5" } 1' full.vcf >vpos.vcf
awk -v L="$VL" 'BEGIN { FS = OFS = "\t" } NR == L { $6 = "abc" } 1' full.vcf >vqual.vcf
# inputs with the names of the run's outputs
cp "$DATA/gene/kin.txt" cor.alt.cor
cp "$DATA/meta/study1.txt" meta.meta.res
cp "$P/fx.ped" ped.ped
cp "$P/fx.map" ped.map
# refused: each row of the table on standard input (name | arguments |
# first line of the message) stops with status 1 and that message
refused() {
	while IFS='|' read -r name args msg; do
		[ -z "$name" ] && continue
		# shellcheck disable=SC2086
		run "$name" $args --out "$name"
		expect_rc "$name" 1
		got=$(halt_msg "$name.err")
		[ "$got" = "$msg" ] || fail "$name: message [$got], expected [$msg]"
	done
}
refused <<EOF
pedcut|--ped t.ped|Sample [U1:u1] expected to have [24/24] variants in file/after initial filtering, but found [3/3]
pedodd|--ped odd.ped|Sample [F1:f1b] expected to have [24/24] variants in file/after initial filtering, but found [23/23]
mappos|--ped pos.ped --map pos.map|Variant [rs2] have invalid position [x]
pedmore|--ped more.ped|Sample [F1:f1c] expected to have [24/24] variants in file/after initial filtering, but found [25/25]
pedhalf|--ped half.ped|Sample [F1:f1c] expected to have [24/24] variants in file/after initial filtering, but found [25/25]
pedfew|--ped few.ped|[PED] file [few.ped] have incomplete data in line [3]
pedphen|--ped phen.ped|Phenotype [abc] for sample [F1] looks invalid
pedempty|--ped empty.ped|PED file [empty.ped] have no contents
mapcut|--ped mcut.ped|Variant count in MAP file [6] is different in variant count in PED file [24]
mapcols|--ped mcols.ped|[MAP] file [mcols.map] have incomplete data in line [3]
mapgdist|--ped mgd.ped|[MAP file] file [mgd.map] have invalid genetic distance [x] in line [3]
mapchr|--ped mchr.ped|[MAP file] file [mchr.map] have invalid chromosome [2,3] in line [3]
rawmore|--ped more.raw --misgeno NA|Sample [F1:f1b] expected to have [24/24] variants in file/after initial filtering, but found [25/25]
rawval|--ped val.raw --misgeno NA|Input [val.raw] looks like RAW file, but non-numeric character [x] found in line [3]!
tpedcut|--tped t.tped|Unexpected end of line found at line [8] from input [t.tped]
tpedmore|--tped tmore.tped|Variant [rs3] expected to have [12] samples but found [13] samples
tpedodd|--tped todd.tped|Unexpected end of line found at line [3] from input [todd.tped]
tpedgdist|--tped tgd.tped|[TPED file] file [tgd.tped] have invalid genetic distance [x] in line [3]
tpedchr|--tped tchr.tped|[TPED file] file [tchr.tped] have invalid chromosome [2,3] in line [3]
tpedallele|--tped tbig.tped|Multiloci genotype found at line [3] from input [tbig.tped], can't get without --indel
tfamphen|--tped tphen.tped|[FAM file] file [tphen.tfam] have invalid phenotype [abc] in line [3]
tfamshort|--tped tshort.tped|Variant [rs1] expected to have [11] samples but found [12] samples
lgenallele|--lgen q.lgen|PED file [q.lgen] seems [A/C/G/T] coding, but non-permitted characters[Q] found
lgenfew|--lgen lfew.lgen|[LGEN file] file [lfew.lgen] have incomplete data in line [3]
lgenmore|--lgen lmore.lgen|Variant at line [3] is invalid
lgensamp|--lgen lsamp.lgen|Sample [F1::nosuch] at line [3] exists in LGEN but not exists in FAM file
lgenvar|--lgen lvar.lgen|Variant [nosuch] at line [3] exists in LGEN but not exists in MAP file [lvar.map]
lgenvarchr|--lgen lvarchr.lgen --chr 2|Variant [nosuch] at line [3] exists in LGEN but not exists in MAP file [lvarchr.map]
lgenhalf|--lgen lhalf.lgen|Genotype of variant [rs1] in line [3] have one-side missing, which is not allowed!
lgencut|--lgen lcut.lgen|[LGEN file] file [lcut.lgen] have incomplete data in line [69]
lgenfamcut|--lgen lfam.lgen|[FAM file] file [lfam.fam] have invalid data [too few columns] in line [4]
mergecut|--bed ${MG}a --merge mbcut.bed --makebed|BED size is smaller than expected, possibly error? [16 variants*10 samples]
mergecols|--bed ${MG}a --merge mbcols.bed --makebed|[BIM file] file [mbcols.bim] have invalid data [too few columns] in line [2]
mergelist|--bed ${MG}a --merge mlist.txt --makebed|Failed to open [BIM file] file [nosuch.bim]
mergemode|--bed ${MG}a --merge ${MG}b.bed --mergemode 9 --makebed|Invalid merge mode [9] assigned
vcfgzcut|--vcf t.vcf.gz|GZIP library error : [t.vcf.gz] is corrupted or truncated after [5479] decompressed bytes
vcfnohead|--vcf nohead.vcf|VCF meta data error in line [14] : Does not begin with sharp(#)
vcfgt|--vcf vgt.vcf|[VCF file] file [vgt.vcf] have invalid genotype [0/x] in line [15]
vcfpos|--vcf vpos.vcf|[VCF file] file [vpos.vcf] have invalid position [-5] in line [15]
vcfqual|--vcf vqual.vcf --incqual [10,100]|[VCF file] file [vqual.vcf] have invalid QUAL [abc] in line [15]
dosval|--dosage val.dose|[Dosage file] file [val.dose] have invalid value [x] in line [2]
dosshort|--dosage short.dose|Number of samples[2] for variant [m1] at [2] line does not match with the # of samples defined in header section
doscut|--dosage dcut.dose|Number of samples[2] for variant [m3] at [4] line does not match with the # of samples defined in header section
dosmore|--dosage dmore.dose|Variant [m2] at line [3] have more than [12] samples, which does not match with the # of samples defined in header section
dosrange|--dosage drange.dose|Invalid dosage value found in variant [m2] at line 3
doshuge|--dosage dhuge.dose|[Dosage file] file [dhuge.dose] have invalid value [1e999] in line [3]
dosempty|--dosage dempty.dose|Failed to read file, maybe the empty file?
dosr2|--dosage dr2.dose --incqual [0.3,1]|Invalid BEAGLE r^2 format found at variant [m3] from line [3]
exprshort|--expression short.expr|Number of samples[1] for variant [g1] at [2] line does not match with the # of samples defined in header section
exprval|--expression eval.expr|[Dosage file] file [eval.expr] have invalid value [x] in line [3]
exprmore|--expression emore.expr|Variant [g1] at line [2] have more than [3] samples, which does not match with the # of samples defined in header section
exprcut|--expression ecut.expr|Number of samples[2] for variant [g2] at [3] line does not match with the # of samples defined in header section
exprdup|--expression edup.expr|Sample [S1:S1] have duplicated record in line [2]
svval|--bed $SV/sv --sampvar svval.txt,$SV/traits2.csv --pname QT --makepheno|Phenotype [QT] have invalid value [abc]; if it marks a missing value, give it with [--mispheno abc]
svinf|--bed $SV/sv --sampvar svinf.txt,$SV/traits2.csv --pname QT --makepheno|Phenotype [QT] have invalid value [inf]; if it marks a missing value, give it with [--mispheno inf]
svhuge|--bed $SV/sv --sampvar svhuge.txt,$SV/traits2.csv --pname QT --makepheno|Phenotype [QT] have invalid value [1e999]
svhugecov|--bed $SV/sv --sampvar svhuge.txt,$SV/traits2.csv --cname BMI --makecov|Covariate [BMI] recognized as real number, but factor-like [-1e400] found for sample [F1::M1]
svfew|--bed $SV/sv --sampvar svfew.txt,$SV/traits2.csv --pname QT --makepheno|[Sample variable file] file [svfew.txt] have incomplete data in line [2]
svmore|--bed $SV/sv --sampvar svmore.txt,$SV/traits2.csv --pname QT --makepheno|[F1::M1] have invalid number of phenotypes in [svmore.txt] at line [2]
svcut|--bed $SV/sv --sampvar svcut.txt,$SV/traits2.csv --pname QT --makepheno|[Sample variable file] file [svcut.txt] have incomplete data in line [2]
svempty|--bed $SV/sv --sampvar svempty.txt,$SV/traits2.csv --pname QT --makepheno|[Sample variable file] file [svempty.txt] error : Failed to read the first line, maybe file is empty?
svdup|--bed $SV/sv --sampvar svdup.txt,$SV/traits2.csv --pname QT --makepheno|Sample [F1::P1] in [svdup.txt] is duplicated!
svnocol|--bed $SV/sv --sampvar $SV/traits.txt,$SV/traits2.csv --pname NOSUCH --makepheno|Phenotype [NOSUCH] was not found on altpheno file
grmgzcut|--bed $DATA/rel/grm.bed --cor t.grm.gz --makecor|GZIP library error : [t.grm.gz] is corrupted or truncated after [8937] decompressed bytes
grminfindex|--bed $DATA/rel/grm.bed --cor inf.grm.gz --makecor|Line [2] in sample relatedness matrix file [inf.grm.gz] is invalid
grmbincut|--bed $DATA/rel/grm.bed --cor tb.grm --makecor|Failed to read GRM file [tb.grm.bin]: it holds [1000] bytes, [4704] expected for the [48] samples of [tb.grm.id]
grmbinlong|--bed $DATA/rel/grm.bed --cor blong.grm --makecor|Failed to read GRM file [blong.grm.bin]: it holds [4712] bytes, [4704] expected for the [48] samples of [blong.grm.id]
sqval|--bed $DATA/rel/grm.bed --cor sqval.rel --makecor|Value [abc] at line [3] column [3] of alternative correlation matrix [sqval.rel] is not a number
pairhuge|--bed $DATA/rel/grm.bed --cor pairhuge.cor --makecor|[Alternative correlation] file [pairhuge.cor] have invalid relatedness [1e999] in line [2]
grmgzhuge|--bed $DATA/rel/grm.bed --cor ghuge.grm.gz --makecor|Line [3] in sample relatedness matrix file [ghuge.grm.gz] is invalid
sqcut|--bed $DATA/rel/grm.bed --cor sqcut.rel --makecor|Insufficient number of samples found[0] in alternative correlation matrix [sqcut.rel]: [48] expected, a header naming them or, without a header, one line for each ([40] lines found)
setempty|--bed $DATA/gene/gene.bed --set nogene.txt --makeset|No gene definition left after matching with dataset
setdup|--bed $DATA/gene/gene.bed --set gdup.txt --makeset|Set identifier [G1] is duplicated [2] line
setblank|--bed $DATA/gene/gene.bed --set gempty.txt --makeset|Given gene-set file have empty content!
setrange|--bed $DATA/gene/gene.bed --set grange.txt --makeset|Range definition [2500~2000] have reverse range at [2] line
setend|--bed $DATA/gene/gene.bed --set gend.txt --makeset|END identifier used double times at [6] line
gsetnone|$PW --geneset gsnone.txt --quintar --prolambda 10|[--quintar] option is not allowed when [no gene-set holds a gene of the gene definition]
skatalone|$PW --skat|[--skat] option is not allowed when [neither --genetest nor --skato is given (the gene-level test runs only with one of them)]
rodvelalone|$PW --rodvel --kbac|[--rodvel] option is not allowed when [neither --genetest nor --skato is given (the gene-level test runs only with one of them)]
gsetnonegesca|$PW --geneset gsnone.txt --gesca|[--gesca] option is not allowed when [no gene-set holds a gene of the gene definition]
metacut|--meta cut.meta|Meta-analysis p-value column not found automatically!
metahead|--meta mhead.txt,$DATA/meta/study2.txt|No complete entry found, cannot perform meta-analysis!
rodvelcut|--meta rvcut.txt,$DATA/meta/rv2.txt --rodvel|Gene [g2] at line [3] of file [rvcut.txt] lacks a score-data field
runascut|--runas ocut.opt|Argument [--fre] is not valid option name
runasrange|--runas oneg.opt|Option [--thread] requires range (0, inf), but the parameter is [-3]
runasnone|--runas nosuch.opt|Failed to open runas description file [nosuch.opt]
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
printf 's1\ts2\ts3\n1\t0.5\t0.125\n0.5\t1\t0.25\n0.125\t0.25\t1\n' >emma.expect
cmp -s emma.alt.cor emma.expect || fail "EMMA kinship file read as $(tr '\n' ',' <emma.alt.cor)"
# an expression file whose only variant a selection leaves out is read to
# its end (no rows to move) and stops as every selection that leaves nothing
printf 'IID g1\nS1 0.5\nS2 1.5\n' >novar.expr
run novar --expression novar.expr --selvariant nosuch --out novar
expect_rc novar 1
expect_has novar.err "[2] samples and [1] variants found in dosage data"
[ "$(halt_msg novar.err)" = "No variant left to analysis in dataset (all [1] variants were removed by the selections and filters)" ] \
	|| fail "novar: message [$(halt_msg novar.err)]"

# --- Values out of range, selections that leave nothing, outputs over inputs ---
# An analysis option out of its range stops naming the option; a selection,
# filter or file that leaves no sample, no variant, no phenotype value or no
# gene stops the run rather than ending in an empty result; an output named
# as an input is refused and the input stays as it was.
MD="--bed $DATA/mdr/bal"
FX="--bed $DATA/plink/fx"
GQ="--bed $DATA/gene/gene --sampvar $DATA/gene/traits.txt --pname Q"
GS="$GQ --set $DATA/gene/genes.txt --indep"
PWS="$PW --geneset $DATA/pathway/sets.txt --seed 3"
# every sample of the gene fixture without a value of Z
{ echo "FID IID Z"; awk '{ print $1, $2, -9 }' "$DATA/gene/gene.fam"; } >nopheno.txt
GZ="--bed $DATA/gene/gene --sampvar nopheno.txt --pname Z"
{ echo "FID IID Z W"; awk '{ print $1, $2, -9, -9 }' "$DATA/gene/gene.fam"; } >nopheno2.txt
awk 'NR > 1 { $3 = -9 } 1' "$DATA/pathway/traits.txt" >nophenopw.txt
# outputs named as the sample-variable, gene-definition and weight inputs
cp "$SV/traits.txt" ow.pheno.mat
cp "$SV/traits.txt" ow.covar.mat
cp "$DATA/gene/genes.txt" ow.set.gene.lst
awk '{ print $2, 1 }' "$DATA/gene/gene.bim" >ow.weight.lst
cp ow.weight.lst ow.weight.orig
printf 'h0 h3 0.7\nh0 h5 0.7\n' >ow.hmdr.res
cp ow.hmdr.res ow.hmdr.orig
# variant weights that are no number (read as 0 before) or beyond any real
# number; sample weights below 0 or beyond any real number
awk 'NR == 3 { $2 = "abc" } 1' ow.weight.orig >wtext.lst
awk 'NR == 3 { $2 = "1e999" } 1' ow.weight.orig >whuge.lst
awk '{ print $1, $2, 1 }' "$DATA/gene/gene.fam" >sw.txt
awk 'NR == 3 { $3 = -1 } 1' sw.txt >swneg.txt
awk 'NR == 3 { $3 = "1e999" } 1' sw.txt >swhuge.txt
# pre-defined frequencies of a dataset variant that are no number or beyond
# [0, 1] (a header line naming no variant stays harmless)
{ echo "VARIANT MAF"; awk '{ print $2, 0.1 }' "$DATA/gene/gene.bim"; } >pmaf.txt
awk 'NR == 4 { $2 = "abc" } 1' pmaf.txt >pmaftext.txt
awk 'NR == 4 { $2 = "1.5" } 1' pmaf.txt >pmafbig.txt
refused <<EOF
order0|$MD --mdr --order 0|Option [--order] requires range (0, inf), but the parameter is [0]
order100|$MD --mdr --order 100|Option [--order] requires range (0, 20), but the parameter is [100]
orderreal|$MD --mdr --order 1.5|SYSERR : Invalid option parameter [1.5] for integer option [--order]
top0|$MD --mdr --order 1 --top 0|Option [--top] requires range (0, inf), but the parameter is [0]
mdrcv0|$MD --mdr --order 1 --top 3 --cv 0|Option [--cv] requires range (0, inf), but the parameter is [0]
mdrcvbig|$MD --mdr --order 1 --top 3 --cv 1000000|# of cross-validation [1000000] cannot exceed the number of case[200] or control[200]!
mdrnperm|$MD --mdr --order 1 --nperm -5|Option [--nperm] requires range (0, inf), but the parameter is [-5]
hmdr0|$MD --mdr --order 1 --hmdr 0|Option [--hmdr] requires range (0, inf), but the parameter is [0]
mdrthr|$MD --mdr --order 1 --mdrthr x|Invalid range value [x] of option [--mdrthr]
window0|$FX --window 0|Option [--window] requires range (0, inf), but the parameter is [0]
ldbin0|$FX --ld --ldbin 0|Option [--ldbin] requires range (0, inf), but the parameter is [0]
ldsizeneg|$FX --ld --ldsize -1|Option [--ldsize] requires range (0, inf), but the parameter is [-1]
npc0|$FX --pca --npc 0|Option [--npc] requires range (0, inf), but the parameter is [0]
proppc0|$FX --pca --proppc 0|Invalid --proppc value [0], must be a proportion in (0,1]
proppcbig|$FX --pca --proppc 1.5|Option [--proppc] requires range [0, 1], but the parameter is [1.5]
prevbig|$FX --mqls --prevalence 1.5 --indep|Invalid prevalence [1.5] : should be a number in (0, 1)
heribig|$FX --fqls --prevalence 0.1 --heri 1.5 --indep|Invalid --heri [1.5], must lie in [0,1]
herineg|$FX --fqls --prevalence 0.1 --heri -0.1 --indep|Invalid --heri [-0.1], must lie in [0,1]
heritext|$FX --fqls --prevalence 0.1 --heri abc --indep|Invalid --heri [abc], must lie in [0,1]
pvalswap|$FX --scoretest --indep --pvalrange [0.5,0.1]|Invalid range [[0.5,0.1]] of option [--pvalrange], its low end is above its high end
skatondiv0|$GS --skato --skatondiv 0|Option [--skatondiv] requires range (0, inf), but the parameter is [0]
skatodivs|$GS --skato --skatodivs 1.5,0.2|[1]th optimal weight [1.5] is invalid
gsmacthr|$GS --genetest --gsmacthr -1|Option [--gsmacthr] requires range [0, inf), but the parameter is [-1]
raremaf|$GS --genetest --pedcmc --raremaf 2|Option [--raremaf] requires range [0, 1], but the parameter is [2]
kbacalpha|$GS --genetest --kbac --kbacalpha 2|Option [--kbacalpha] requires range [0, 1], but the parameter is [2]
genemiss|$GS --genetest --genemiss 2|Option [--genemiss] requires range [0, 1], but the parameter is [2]
genenperm|$GS --genetest --kbac --nperm 0|Option [--nperm] requires range (0, inf), but the parameter is [0]
rodvelxndiv|$GS --genetest --rodvelx --rodvelxndiv 0|Option [--rodvelxndiv] requires range (0, inf), but the parameter is [0]
rodvelxd|$GS --genetest --rodvelx --rodvelxd 2|Option [--rodvelxd] requires range [0, 1], but the parameter is [2]
qtestrange|$GS --qtest --qtestrange [0.5,0.1]|Invalid range [[0.5,0.1]] of option [--qtestrange], its low end is above its high end
qteststt|$GS --qtest --qteststt -1|Option [--qteststt] requires range [0, 1], but the parameter is [-1]
prolambdaneg|$PWS --quintar --prolambda 10,-2 --nperm 3|Option [--prolambda] needs penalties of at least 0, [-2] given
promaxiter|$PWS --quintar --prolambda 10 --promaxiter 0 --nperm 3|Option [--promaxiter] requires range (0, inf), but the parameter is [0]
prothr|$PWS --quintar --prolambda 10 --prothr -1 --nperm 3|Option [--prothr] requires range (0, inf), but the parameter is [-1]
prorange|$PWS --proopt --prorange [5,1]|Invalid range [[5,1]] of option [--prorange], its low end is above its high end
quintarcv|$PWS --quintar --cv 1 --nperm 3|Option [--cv] must lie between 2 and the number of samples [298], [1] given
sxansamp|$GQ --sxa --nsamp 200|--nsamp [200] must lie between 1 and [199], one less than the number of samples
thrboost|$FX --boost --thrboost -1|Option [--thrboost] requires range [0, inf), but the parameter is [-1]
density0|$FX --density 0|Option [--density] requires range (0, inf), but the parameter is [0]
lassolambda|$GS --regression --lasso --lassolambda -1|Option [--lassolambda] requires range (0, inf), but the parameter is [-1]
rho|--powercalc --npheno 2 --prevalence 0.3 --heri 0.5 --rho 2 --rhopheno 0.1 --nsamp 100|Option [--rho] requires range [-1, 1], but the parameter is [2]
sigmaf|--sim --nsim 2 --szvar 10 --nsig 2 --sigmaf 2 --heri 0.5 --randpheno 1|Option [--sigmaf] requires range [0, 1], but the parameter is [2]
nochr|$FX --chr 22 --freq|No variant left to analysis in dataset (all [17] variants were removed by the selections and filters)
noselvar|$FX --selvariant nosuch --hwe|No variant left to analysis in dataset (all [17] variants were removed by the selections and filters)
nomaf|$FX --incmaf [0.9,1] --hwe|No variant left to analysis in dataset (all [17] variants were removed by the selections and filters)
noremsamp|$FX --remsamp $DATA/plink/fx.fam --freq|No sample left to analysis in dataset
noselsamp|$FX --selsamp nosuch --freq|Sample filtering keyword [nosuch] looks invalid (stopped by [nosuch])
nogind|$FX --filgind [0,1] --freq|No sample left to analysis in dataset
nogenesize|$GS --genesize [100,200] --makeset|No gene definition left after matching with dataset
noprogenesize|$PWS --quintar --prolambda 10 --progenesize [0,0] --nperm 3|QUINTAR cannot be proceed, no available gene left
nophenoregr|$GZ --regression|No sample was remained for regression analysis (every sample misses a phenotype or a covariate)
nophenoscore|$GZ --scoretest --indep|No available sample left, can't do this analysis (every sample misses the phenotype or a covariate)
nophenoheri|$GZ --heritability --indep|No available sample left, can't do this analysis (every sample misses the phenotype or a covariate)
nophenogene|$GZ --set $DATA/gene/genes.txt --genetest|Phenotype [Z] has no value in any of the [200] samples, [--genetest] has nothing to test
nophenogeneprev|$GZ --set $DATA/gene/genes.txt --genetest --prevalence 0.1|Phenotype [Z] has no value in any of the [200] samples, [--genetest] has nothing to test
nophenotdt|$GZ --tdt|Phenotype [Z] has no value in any of the [200] samples, [--tdt] has nothing to test
nophenosdt|$GZ --sdt|Phenotype [Z] has no value in any of the [200] samples, [--sdt] has nothing to test
nophenofisher|$GZ --fisher|Phenotype [Z] has no value in any of the [200] samples, [--fisher] has nothing to test
nophenotrend|$GZ --trend|Phenotype [Z] has no value in any of the [200] samples, [--trend] has nothing to test
nophenomqls|$GZ --mqls --prevalence 0.1 --indep|Phenotype [Z] has no value in any of the [200] samples, [--mqls] has nothing to test
nophenorvtdt|$GZ --set $DATA/gene/genes.txt --rvtdt|Phenotype [Z] has no value in any of the [200] samples, [--rvtdt] has nothing to test
nophenolod|$GZ --lod|Phenotype [Z] has no value in any of the [200] samples, [--lod] has nothing to test
nophenoqtest|$GZ --set $DATA/gene/genes.txt --qtest|Phenotype [Z] has no value in any of the [200] samples, [--qtest] has nothing to test
nophenomfqls|--bed $DATA/gene/gene --sampvar nopheno2.txt --pname Z,W --mfqls --prevalence 0.1,0.1 --indep|No phenotype has a value in any of the [200] samples, [--mfqls] has nothing to test
nophenoquintar|--bed $DATA/pathway/pw.bed --sampvar nophenopw.txt --pname Y --set $DATA/pathway/genes.txt --geneset $DATA/pathway/sets.txt --quintar --prolambda 10 --nperm 3|No sample left after missingness filtering, QUINTAR cannot be performed!
nophenoqls|$GZ --qls --indep|No sample in analysis, cannot perform (every sample misses the phenotype)
nophenogemma|$GZ --gemma|[0] samples with the phenotype and every covariate are too few for [2] fixed effects
weighttext|--bed $DATA/gene/gene --weight wtext.lst --makeweight|Invalid weight value [abc] in line [3] of variant weight file [wtext.lst]
weighthuge|--bed $DATA/gene/gene --weight whuge.lst --makeweight|Invalid weight value [1e999] in line [3] of variant weight file [whuge.lst]
sampweightneg|$GQ --sampleweight swneg.txt --regression|Sample [F00::C1] have invalid sample weight [-1], it must be a positive number
sampweighthuge|$GQ --sampleweight swhuge.txt --regression|Invalid weight value [1e999] in line [3]
maftext|$GQ --indep --maf pmaftext.txt --scoretest|Pre-defined MAF of variant [v002] in [pmaftext.txt] is not a frequency within [0, 1]
mafbig|$GQ --indep --maf pmafbig.txt --scoretest|Pre-defined MAF of variant [v002] in [pmafbig.txt] is not a frequency within [0, 1]
ow|--bed $SV/sv --sampvar ow.pheno.mat,$SV/traits2.csv --pname QT --makepheno|Export file [ow.pheno.mat] is the input file [ow.pheno.mat] of this run and cannot be overwritten, choose another --out
ow|--bed $SV/sv --sampvar ow.covar.mat,$SV/traits2.csv --cname BMI --makecov|Export file [ow.covar.mat] is the input file [ow.covar.mat] of this run and cannot be overwritten, choose another --out
ow|--bed $DATA/gene/gene --set ow.set.gene.lst --makeset|Export file [ow.set.gene.lst] is the input file [ow.set.gene.lst] of this run and cannot be overwritten, choose another --out
ow|--bed $DATA/gene/gene --weight ow.weight.lst --makeweight|Export file [ow.weight.lst] is the input file [ow.weight.lst] of this run and cannot be overwritten, choose another --out
ow|--bed $DATA/mdr/hm --mdr --order 2 --hmdr 3 --hmdrprior ow.hmdr.res|Export file [ow.hmdr.res] is the input file [ow.hmdr.res] of this run and cannot be overwritten, choose another --out
EOF
# none of the refused results was written, no input changed
for f in nophenoregr.linear.regr.res nophenoregr.logistic.regr.res nophenoscore.scoretest.res \
	nophenoheri.poly.est.res nophenogene.gene.res nophenoqls.simple.qls.res noprogenesize.quintar.trueA \
	nophenotdt.tdt.res nophenofisher.fisher.res nophenomqls.mqls.res nophenoquintar.quintar.trueA; do
	expect_nofile "$f"
done
cmp -s ow.pheno.mat "$SV/traits.txt" || fail "--sampvar input changed by a refused --makepheno"
cmp -s ow.covar.mat "$SV/traits.txt" || fail "--sampvar input changed by a refused --makecov"
cmp -s ow.set.gene.lst "$DATA/gene/genes.txt" || fail "--set input changed by a refused --makeset"
cmp -s ow.weight.lst ow.weight.orig || fail "--weight input changed by a refused --makeweight"
cmp -s ow.hmdr.res ow.hmdr.orig || fail "--hmdrprior input changed by a refused --hmdr"
# the sound frequency file with its header line runs
run mafok $GQ --indep --maf pmaf.txt --scoretest --out mafok
expect_rc mafok 0
# the configuration file beside the executable cut within an option name or
# within a value: the run stops naming the file and the line
mkdir cnf && cp "$KORVAN" cnf/korvan || exit 1
KORVAN_OWN=$KORVAN
KORVAN=$PWD/cnf/korvan
printf -- '--seed 3\n--thr' >cnf/KORVAN.cnf
refused <<EOF
cnfcut|$FX --freq|Argument [--thr] is not valid option name
EOF
expect_has cnfcut.err " (in configuration file [$PWD/cnf/KORVAN.cnf] line [2])"
printf -- '--seed 3\n--thread 2x' >cnf/KORVAN.cnf
refused <<EOF
cnfvalue|$FX --freq|SYSERR : Invalid option parameter [2x] for integer option [--thread]
EOF
expect_has cnfvalue.err " (in configuration file [$PWD/cnf/KORVAN.cnf] line [2])"
KORVAN=$KORVAN_OWN

# --- Inputs without variants, values no number holds, chromosome texts ------
# Every reader: a file that holds no variant stops the run naming it, as a
# selection that leaves none does; relatedness values that are no finite
# number, a square matrix whose halves disagree and a pair given twice are
# refused; MAP, TPED and VCF share the .bim's chromosome check (a number
# beyond the species, one that is no whole code), and their contigs stay
# unplaced with the same warning; a value beyond the range of the type that
# stores it, a byte no text holds, a number followed by other characters,
# an empty list file and a sample as its own parent are refused.
# no variant at all: a VCF of its header lines, an empty TPED, a dosage
# table of its header, an expression table without variant columns, an empty
# .bim beside a .bed of its signature, an empty MAP (PED and LGEN), a RAW
# table and a PED (--nomap) without genotype columns
grep '^#' full.vcf >nv.vcf
: >nv.tped; cp "$P/fx.tfam" nv.tfam
head -1 "$DS.dose" >nv.dose
printf 'IID\nS1\nS2\n' >nv.expr
: >nvb.bim; printf '\154\033\001' >nvb.bed; cp "$D/tiny.fam" nvb.fam
cut -d' ' -f1-6 "$P/fx.ped" >nvp.ped; : >nvp.map
: >nvl.map; cp "$P/fx.fam" nvl.fam; : >nvl.lgen
cut -d' ' -f1-6 "$P/fxraw.raw" >nvr.raw
cut -d' ' -f1-6 "$P/fx.ped" >nvn.ped
# relatedness: NaN in a square text matrix, a GCTA binary matrix (row 4,
# column 3: its 9th value), an EMMA kinship file and a GCTA text list; a
# square matrix whose halves disagree; a pair that a file of pairs and a
# GCTA list give twice
awk 'NR == 3 { $3 = "nan" } 1' "$R/peer_rel.rel" >rnan.rel
cp "$R/peer_grm.grm.id" rnan.grm.id
{ head -c 32 "$R/peer_grm.grm.bin"; printf '\000\000\300\177'; tail -c +37 "$R/peer_grm.grm.bin"; } >rnan.grm.bin
{ printf 'EMMA_KIN\002\000\000\000\000\000\000\000'
	printf "$one"; printf "$one"'\000\000\000\000\000\000\370\177'
	printf '\000\000\000\000\000\000\360\077'; name s1; name s2; } >rnan.kin
gzip -dc "$R/peer_gz.grm.gz" | awk 'NR == 3 { $4 = "nan" } 1' | gzip -c >rnangz.grm.gz
cp "$R/peer_gz.grm.id" rnangz.grm.id
awk 'NR == 3 { $5 = "0.5" } 1' "$R/peer_rel.rel" >rasym.rel
awk '{ print $2 }' "$R/grm.fam" | awk '{ id[++n] = $1 }
	END { print "IID1\tIID2\tCORR\tN"; for (i = 1; i <= n; i++) for (j = 1; j <= i; j++) print id[i] "\t" id[j] "\t" (i == j ? 1 : 0) "\t600"
		print id[3] "\t" id[2] "\t0.25\t600" }' >rtwice.cor
NTW=$(wc -l <rtwice.cor)
gzip -dc "$R/peer_gz.grm.gz" >rtwicegz.txt
sed -n 5p rtwicegz.txt >>rtwicegz.txt
NTWGZ=$(wc -l <rtwicegz.txt)
gzip -c rtwicegz.txt >rtwicegz.grm.gz; cp "$R/peer_gz.grm.id" rtwicegz.grm.id
# chromosomes: 99 in a MAP, a TPED and a VCF; contig names there; texts that
# are numbers of another form in a .bim; a contig whose name begins with a
# chromosome number
for f in c99 ccont; do cp "$P/fx.ped" "$f.ped"; cp "$P/fx.tfam" "$f.tfam"; done
awk 'NR == 3 { $1 = "99" } 1' "$P/fx.map" >c99.map
awk 'NR == 3 { $1 = "99" } 1' "$P/fx.tped" >c99.tped
awk -v L="$VL" 'BEGIN { FS = OFS = "\t" } NR == L + 1 { $1 = "99" } 1' full.vcf >c99.vcf
awk 'NR == 3 { $1 = "chrUn_gl000220" } 1' "$P/fx.map" >ccont.map
awk 'NR == 3 { $1 = "chrUn_gl000220" } 1' "$P/fx.tped" >ccont.tped
awk -v L="$VL" 'BEGIN { FS = OFS = "\t" } NR == L + 1 { $1 = "chrUn_gl000220" } 1' full.vcf >ccont.vcf
awk 'NR == 2 { $1 = "1e3" } 1' "$D/tiny.bim" >c1e3.bim
awk 'NR == 2 { $1 = "17.5" } 1' "$D/tiny.bim" >c175.bim
awk 'NR == 2 { $1 = "chr1_random" } 1' "$D/tiny.bim" >crandom.bim
# values beyond the type that stores them: a .fam, PED and --fam phenotype
# beyond any double, an expression value beyond any float
awk 'NR == 2 { $6 = "1e999" } 1' "$D/tiny.fam" >vhuge.fam
awk 'NR == 2 { $6 = "1e999" } 1' "$P/fx.ped" >vhuge.ped; cp "$P/fx.map" vhuge.map
grep '^#CHROM' full.vcf | tr '\t' '\n' | tail -n +10 | awk '{ print $1, $1, 0, 0, 0, (NR == 2 ? "1e999" : 1) }' >vhugefam.fam
printf 'x S1 S2 S3\ng1 10.5 1 2\ng2 3 1e300 4\n' >vhuge.expr
# a variant variable file that is binary data
printf '\177ELF\002\001\001\000\000\000\nVARIANT X\n' >vvbin.txt
printf '\177ELF\002\001\001\nVARIANT X\n' >vvctl.txt
# text read as something else: a meta-analysis p-value with characters
# after its number, a VCF QUAL that is no number (no QUAL filter asks), a
# zero byte in a VCF record, empty --maf, --gxglist and --merge lists, a
# sample as its own father
awk 'NR == 3 { $NF = $NF "x" } 1' "$DATA/meta/study1.txt" >mpx.txt
MPX=$(awk 'NR == 3 { print $NF }' mpx.txt)
awk 'NR == 3 { $8 = "1e999" } 1' "$DATA/meta/study1.txt" >mhuge.txt
awk -v L="$VL" 'BEGIN { FS = OFS = "\t" } NR == L { $6 = "high" } 1' full.vcf >vqtext.vcf
awk -v L="$VL" 'NR == L + 1 { sub(/AF=/, "AF=\001") } 1' full.vcf | tr '\001' '\000' >vnul.vcf
: >mafempty.txt
: >gxgempty.txt
printf 'A rs1 rs2\nB rs4\n' >gxgabc.txt
: >mergeempty.lst
printf 'T1 s1 0 0 1 1\nT1 s2 s2 s3 1 2\nT1 s3 0 0 2 -9\n' >self.fam; cp "$D/tiny.bim" self.bim; cp "$D/tiny.bed" self.bed
# two samples as each other's father (their kinship recursed without end)
printf 'T1 s1 s2 s3 1 1\nT1 s2 s1 s3 1 2\nT1 s3 0 0 2 -9\n' >loop.fam; cp "$D/tiny.bim" loop.bim; cp "$D/tiny.bed" loop.bed
# and the same in other readers: a zero byte in a .bim line, an r^2 beyond
# any double in a BEAGLE companion, a GCTA list index that is no whole
# number
awk 'NR == 2 { $6 = "\001T" } 1' "$D/tiny.bim" | tr '\001' '\000' >cnul.bim
cp "$DS.dose" r2huge.dose; awk 'NR == 3 { $2 = "1e999" } 1' "$DS.r2" >r2huge.r2
gzip -dc "$R/peer_gz.grm.gz" | awk 'NR == 3 { $1 = $1 ".5" } 1' | gzip -c >ridx.grm.gz
cp "$R/peer_gz.grm.id" ridx.grm.id
# a zero byte inside a line of the side files (a variant list, gene-set and
# gene definitions, a gene pair list, a paired relatedness list): refused by
# the input stream, naming the file and the line, where the readers took it
# for a blank or the end of a name
awk '{ print $2 }' "$DATA/plink/fx.bim" | awk 'NR == 3 { $1 = substr($1, 1, 2) "\001" substr($1, 3) } 1' \
	| tr '\001' '\000' >znul.selv
awk 'NR == 2 { $1 = $1 "\001" } 1' "$DATA/pathway/sets.txt" | tr '\001' '\000' >znul.gset
awk 'NR == 2 { $1 = $1 "\001" } 1' "$DATA/gene/genes.txt" | tr '\001' '\000' >znul.set
printf 'A B\nA\000 B\n' >znul.gxg
printf 'IID1\tIID2\tCORR\tN\ns1\ts1\t1\t4\ns2\0\ts1\t0.1\t4\ns2\ts2\t1\t4\n' >znul.cor
refused <<EOF
znulselvar|$FX --selvariant znul.selv --freq|[Variant inclusion list file] file [znul.selv] have invalid data [a zero byte, which no text line holds] in line [3]
znulgeneset|$PW --geneset znul.gset --seed 3 --quintar --prolambda 10 --nperm 3|[Gene-set definition] file [znul.gset] have invalid data [a zero byte, which no text line holds] in line [2]
znulset|$GQ --set znul.set --indep --genetest|[Gene definition] file [znul.set] have invalid data [a zero byte, which no text line holds] in line [2]
znulgxglist|--bed $DATA/pathway/pw.bed --sampvar $DATA/pathway/traits.txt --pname Y --set gxgabc.txt --gesca --gxg --proopt --prolambda 1 --nperm 3 --gxglist znul.gxg|[File contains gene pairs to test GxG] file [znul.gxg] have invalid data [a zero byte, which no text line holds] in line [2]
znulcorpair|$T --cor znul.cor --corpair --makecor|[Alternative correlation file] file [znul.cor] have invalid data [a zero byte, which no text line holds] in line [3]
novarvcf|--vcf nv.vcf --makebed|[VCF file] file [nv.vcf] holds no variant (no record follows its header line [$((VL - 1))]), there is nothing to analyse
novarvcfregr|--vcf nv.vcf --regression|[VCF file] file [nv.vcf] holds no variant (no record follows its header line [$((VL - 1))]), there is nothing to analyse
novartped|--tped nv.tped --makebed|[TPED file] file [nv.tped] holds no variant (no variant line), there is nothing to analyse
novardose|--dosage nv.dose --makebed|[Dosage file] file [nv.dose] holds no variant (no variant line follows its header line [1]), there is nothing to analyse
novarexpr|--expression nv.expr|[Dosage file] file [nv.expr] holds no variant (its header line names no variant column), there is nothing to analyse
novarbim|--bed nvb --makebed|[BIM file] file [nvb.bim] holds no variant (no variant line), there is nothing to analyse
novarmap|--ped nvp.ped --makebed|[MAP file] file [nvp.map] holds no variant (no variant line), there is nothing to analyse
novarlgen|--lgen nvl.lgen --makebed|[MAP file] file [nvl.map] holds no variant (no variant line), there is nothing to analyse
novarraw|--ped nvr.raw --makebed|[RAW file] file [nvr.raw] holds no variant (its header line names no variant column), there is nothing to analyse
novarnomap|--ped nvn.ped --nomap --makebed|[PED file] file [nvn.ped] holds no variant (its first sample line holds no genotype column), there is nothing to analyse
relnansq|--bed $R/grm.bed --cor rnan.rel --makecor|Value [nan] at line [3] column [3] of alternative correlation matrix [rnan.rel] is not a number
relnangrm|--bed $R/grm.bed --cor rnan.grm --makecor|Value [nan] at row [4] column [3] of GRM file [rnan.grm.bin] is not a finite number
relnankin|--bed $D/tiny.bed --cor rnan.kin --makecor|Value [nan] at row [2] column [1] of kinship file [rnan.kin] is not a finite number
relnangz|--bed $R/grm.bed --cor rnangz.grm.gz --makecor|Line [3] in sample relatedness matrix file [rnangz.grm.gz] is invalid
relasym|--bed $R/grm.bed --cor rasym.rel --makecor|Alternative correlation matrix [rasym.rel] is not symmetric: samples [U03::S03] and [U05::S05] have [0.5] at line [3] column [5] but [0.0206975] at line [5] column [3]
reltwice|--bed $R/grm.bed --cor rtwice.cor --makecor|Line [$NTW] of sample relatedness matrix file [rtwice.cor] gives the pair of samples [U03::S03] and [U02::S02] a second time
reltwicegz|--bed $R/grm.bed --cor rtwicegz.grm.gz --makecor|Line [$NTWGZ] of sample relatedness matrix file [rtwicegz.grm.gz] gives the pair of samples [U03::S03] and [U02::S02] a second time
chr99map|--ped c99.ped --map c99.map|[MAP file] file [c99.map] have invalid chromosome [99] in line [3]
chr99tped|--tped c99.tped|[TPED file] file [c99.tped] have invalid chromosome [99] in line [3]
chr1e3|$T --bim c1e3.bim|[BIM file] file [c1e3.bim] have invalid chromosome [1e3] in line [2]
chr175|$T --bim c175.bim|[BIM file] file [c175.bim] have invalid chromosome [17.5] in line [2]
hugefam|$T --fam vhuge.fam|[FAM file] file [vhuge.fam] have invalid phenotype [1e999] in line [2]
hugeped|--ped vhuge.ped|Phenotype [1e999] for sample [F1] looks invalid
hugevcffam|--vcf full.vcf --fam vhugefam.fam|[FAM file] file [vhugefam.fam] have invalid phenotype [1e999] in line [2]
hugeexpr|--expression vhuge.expr|[Dosage file] file [vhuge.expr] have invalid value [1e300] in line [3]
vvbinary|$FX --variantvar vvbin.txt --freq|[Variant variable file] file [vvbin.txt] have invalid data [a zero byte, which no text line holds] in line [1]
vvcontrol|$FX --variantvar vvctl.txt --freq|Line [1] of variant variable file [vvctl.txt] holds the control character [0x02]: not a text file
metapx|--meta mpx.txt,$DATA/meta/study2.txt|Value [$MPX] of column [P] at line [3] of file [mpx.txt] is not a number
metahuge|--meta mhuge.txt,$DATA/meta/study2.txt|Value [1e999] of column [SE] at line [3] of file [mhuge.txt] is not a number
vcfqualtext|--vcf vqtext.vcf|[VCF file] file [vqtext.vcf] have invalid QUAL [high] in line [$VL]
vcfnul|--vcf vnul.vcf|[VCF file] file [vnul.vcf] have invalid data [a zero byte, which no text line holds] in line [$((VL + 1))]
mafempty|$GQ --indep --maf mafempty.txt --scoretest|[Pre-defined MAF] file [mafempty.txt] have no contents
gxgempty|--bed $DATA/pathway/pw.bed --sampvar $DATA/pathway/traits.txt --pname Y --set gxgabc.txt --gesca --gxg --proopt --prolambda 1 --nperm 3 --gxglist gxgempty.txt|[GxG gene pair list] file [gxgempty.txt] have no contents
mergeempty|--bed ${MG}a --merge mergeempty.lst --makebed|[Merge list] file [mergeempty.lst] have no contents
selfparent|--bed self|Sample [T1:s2] is listed as its own father in line [2] of [self.fam]
pedloop|--bed loop --kinship --makecor|Sample [T1:s1] is its own ancestor through the parents of [T1:s2], the pedigree of family [T1] runs in a loop
bimnul|$T --bim cnul.bim|[BIM file] file [cnul.bim] have invalid data [a zero byte, which no text line holds] in line [2]
dosr2huge|--dosage r2huge.dose --incqual [0.3,1]|Invalid BEAGLE r^2 format found at variant [m3] from line [3]
grmgzindex|--bed $R/grm.bed --cor ridx.grm.gz --makecor|Line [3] in sample relatedness matrix file [ridx.grm.gz] is invalid
EOF
# the refused runs wrote no result and left their inputs as they were
for f in novarvcf.bed novarvcf.bim novartped.bed novarbim.bed novarbim.bim mafempty.scoretest.res mergeempty.bed; do
	expect_nofile "$f"
done
[ "$(od -An -tx1 nvb.bed | tr -d ' \n')" = 6c1b01 ] || fail "--bed input changed by a refused run"
# contigs in a MAP, a TPED and a VCF stay unplaced with the .bim's warning,
# as does a .bim contig whose name begins with a chromosome number
while IFS='|' read -r name args msg; do
	# shellcheck disable=SC2086
	run "$name" $args --out "$name"
	expect_rc "$name" 0
	plain "$name.err" | grep -qF -- "$msg" || fail "$name: no line [$msg]"
done <<EOF
contigmap|--ped ccont.ped --map ccont.map --freq|[1] variants have a chromosome this species does not know (first [chrUn_gl000220] in line [3]), they are kept as unplaced
contigtped|--tped ccont.tped --freq|[1] variants have a chromosome this species does not know (first [chrUn_gl000220] in line [3]), they are kept as unplaced
contigvcf|--vcf ccont.vcf --freq|[1] variants have a chromosome this species does not know (first [chrUn_gl000220] in line [$((VL + 1))]), they are kept as unplaced
contigrandom|$T --bim crandom.bim --freq|[1] variants have a chromosome this species does not know (first [chr1_random] in line [2]), they are kept as unplaced
EOF

# --- The program frame: the log, the output prefix, --ref, signals, the lock ---
# frame_refused <name> <first line of the message> <arguments...>: the run
# stops with status 1 and that message; the arguments are passed as given
# (an empty one stays one), --out included
frame_refused() {
	local name=$1 msg=$2
	shift 2
	run "$name" "$@"
	expect_rc "$name" 1
	local got
	got=$(halt_msg "$name.err")
	[ "$got" = "$msg" ] || fail "$name: message [$got], expected [$msg]"
}
# an earlier run's log records "--out flog": repeating it from that log
# would write flog.log over the file it reads, and so would an options file
# named like the log it makes, or a configuration file that is a link to an
# earlier log
run flog $FX --freq --out flog
cp flog.log flog.orig
printf -- '%s --freq --out fopt\n' "$FX" >fopt.log
cp fopt.log fopt.orig
mkdir fcnf && cp "$KORVAN" fcnf/korvan && ln -s ../flog.log fcnf/KORVAN.cnf || exit 1
frame_refused runaslog "Log file [flog.log] of this run is its input file [flog.log] and cannot be overwritten, choose another --out (or give a copy of the file under another name)" --runas flog.log
frame_refused runasopts "Log file [fopt.log] of this run is its input file [fopt.log] and cannot be overwritten, choose another --out (or give a copy of the file under another name)" --runas fopt.log
KORVAN_OWN=$KORVAN
KORVAN=$PWD/fcnf/korvan
frame_refused cnflog "Log file [flog.log] of this run is its input file [$PWD/fcnf/KORVAN.cnf] and cannot be overwritten, choose another --out (or give a copy of the file under another name)"
KORVAN=$KORVAN_OWN
cmp -s flog.log flog.orig || fail "--runas: the earlier log was written over"
cmp -s fopt.log fopt.orig || fail "--runas: the options file was written over"
# an output prefix without a file name part would make hidden files
mkdir osub
frame_refused outempty "Output prefix [] given to --out has no file name part, the outputs would be hidden files such as [.log]" $FX --freq --out ''
frame_refused outdir "Output prefix [osub/] given to --out has no file name part, the outputs would be hidden files such as [osub/.log]" $FX --freq --out osub/
frame_refused outdot "Output prefix [osub/.] given to --out has no file name part, the outputs would be hidden files such as [osub/..log]" $FX --freq --out osub/.
[ -z "$(find . -maxdepth 2 -name '.*' ! -name . | head -1)" ] || fail "hidden files made: $(find . -maxdepth 2 -name '.*' ! -name .)"
# A full file system (a tmpfs of 16 KiB filled up, or with one page left for
# the lock): the run says so, naming the prefix or the log, and leaves
# neither its lock nor an empty log behind.  Needs the right to mount.
mkdir fulld
if mount -t tmpfs -o size=16k tmpfs fulld 2>/dev/null; then
	for k in 16 12; do
		rm -f fulld/*
		head -c $((k * 1024)) /dev/zero >fulld/fill 2>/dev/null
		run "full$k" $FX --freq --out fulld/x
		got=$(ls fulld | tr '\n' ' ')
		msg=$(halt_msg "full$k.err")
		[ "$got" = "fill " ] || fail "full$k: files left on the full file system: $got"
		expect_rc "full$k" 1
		[ "$k" = 16 ] && want="No space is left on the file system of output prefix [fulld/x]: its lock file [fulld/x.lock] cannot be written (No space left on device), free some space or choose another --out"
		[ "$k" = 12 ] && want="No space is left on the file system of the log file [fulld/x.log] (No space left on device): free some space or choose another --out"
		[ "$msg" = "$want" ] || fail "full$k: message [$msg], expected [$want]"
	done
	umount fulld
else
	echo "skipped: the full file system cases (no right to mount a tmpfs)"
fi
# --meta reads summary tables: beside a genotype input it was passed over
frame_refused metabed "[--bed] option and [--meta] option are mutually exclusive!" $FX --meta "$DATA/meta/study1.txt" --out metabed
frame_refused metavcf "[--vcf] option and [--meta] option are mutually exclusive!" --vcf "$DATA/vcf/interop.vcf.gz" --meta "$DATA/meta/study1.txt" --out metavcf
# a reference that cannot be read, or is no FASTA, left every variant
# unchecked in a run that ended with status 0
printf '>1\nACGTACGTAC\n' >good.fa
: >empty.fa
cp "$DATA/plink/fx.bim" notfa.txt
frame_refused refnone "Failed to open reference FASTA file [nothere.fa] given to --ref" $FX --makevcf --ref nothere.fa --out refnone
frame_refused reflist "Failed to open reference FASTA file [nothere.fa] given to --ref" $FX --makevcf --ref good.fa,nothere.fa --out reflist
frame_refused refnofa "Reference FASTA file [notfa.txt] given to --ref is no FASTA file: its line [1] comes before any sequence header (a line beginning with '>')" $FX --makevcf --ref notfa.txt --out refnofa
frame_refused refempty "Reference FASTA file [empty.fa] given to --ref holds no sequence (no line beginning with '>')" $FX --makevcf --ref empty.fa --out refempty
for n in refnone reflist refnofa refempty; do expect_nofile $n.vcf; done
cmp -s notfa.txt "$DATA/plink/fx.bim" || fail "--ref: the file given was changed"

# A run held while it writes its .bed: its .fam is a FIFO, whose opening
# waits for a reader (the .bed's temporary file is then on disk).
# hold_start <prefix> <arguments...> starts it in the background (with job
# control, so that SIGINT is not ignored as in a background job) and waits
# until the temporary file is there; hold_end <prefix> waits for it and
# leaves its status in <prefix>.rc
hold_start() {
	local p=$1
	shift
	rm -f "$p.fam"
	mkfifo "$p.fam" || exit 1
	# (the subshell's own stderr keeps its job reports quiet)
	( set -m; "$KORVAN" "$@" --out "$p" >"$p.out" 2>"$p.err" </dev/null & echo $! >"$p.pid"; wait $!; echo $? >"$p.rc" ) 2>/dev/null &
	for _ in $(seq 200); do
		[ -n "$(find . -maxdepth 1 -name "$p.bed.tmp.*")" ] && return 0
		sleep 0.1
	done
	fail "$p: the held run did not reach its .bed"
}
hold_end() {
	for _ in $(seq 200); do [ -s "$1.rc" ] && return 0; sleep 0.1; done
	fail "$1: the held run did not end"
}
# SIGTERM, SIGINT and SIGHUP: the run's temporary files and its lock file
# go, the status tells the signal (128 + its number), nothing takes a final
# name.  signal | exit status
while IFS='|' read -r sig rc; do
	[ -z "$sig" ] && continue
	hold_start "sig$sig" $FX --makebed
	kill -"$sig" "$(cat "sig$sig.pid")"
	hold_end "sig$sig"
	expect_rc "sig$sig" "$rc"
	[ -z "$(find . -maxdepth 1 -name "sig$sig.*tmp*")" ] || fail "SIG$sig left $(find . -maxdepth 1 -name "sig$sig.*tmp*")"
	expect_nofile "sig$sig.lock"
	expect_nofile "sig$sig.bed"
	expect_nofile "sig$sig.bim"
done <<EOF
TERM|143
INT|130
HUP|129
EOF
# two runs on one prefix: the second stops before it writes anything, the
# first completes its files
run lkref $FX --makebed --out lkref
hold_start lk $FX --makebed
frame_refused lkheld "Output prefix [lk] is in use by another run (process [$(cat lk.pid)]), which holds [lk.lock]: wait for it to end or choose another --out" $FX --freq --out lk
cat lk.fam >lk.fam.got
hold_end lk
expect_rc lk 0
cmp -s lk.bed lkref.bed || fail "the held run's .bed differs"
cmp -s lk.bim lkref.bim || fail "the held run's .bim differs"
cmp -s lk.fam.got lkref.fam || fail "the held run's .fam differs"
expect_nofile lk.founders.maf
expect_nofile lk.lock
expect_lacks lk.log "--freq"
# a lock file left by a killed run does not block the next run, which
# removes it when it ends
hold_start lks $FX --makebed
kill -KILL "$(cat lks.pid)"
hold_end lks
expect_file lks.lock
run lkstale $FX --freq --out lks
expect_rc lkstale 0
expect_nofile lks.lock
# a file of the lock's name that is no lock file is someone's: refused and
# left as it is
printf 'notes\n' >lkf.lock
frame_refused lkforeign "File [lkf.lock] is in the way of the lock file of output prefix [lkf] (it is no lock file of KORVAN), move it or choose another --out" $FX --freq --out lkf
[ "$(cat lkf.lock)" = notes ] || fail "a file named like the lock file was changed"

# --- Analyses on datasets and values they cannot take ---------------------
# Every stop below carries its error code; the files named are inputs of
# the run and stay as they were.
NC=$DATA/nocalls
awk 'NR > 1 { $3 = 1 } 1' "$NC/fx.pheno" >allctrl.pheno
awk 'NR > 1 { $3 = 2 } 1' "$NC/fx.pheno" >allcase.pheno
: >emptyprior.txt
printf 'h9 h8 0.7\n' >noprior.txt
{ printf 'IID1\tIID2\tCORR\n'; printf 'S01\tS01\tnan\n'; } >pairnan.cor
{ printf 'EMMA_KIN\xff\xff\xff\xff\x00\x00\x00\x00'; printf '\x00\x00\x00\x00\x00\x00\xf0\x3f'; } >emmahuge.kin
cp emmahuge.kin emmahuge.orig
refused <<EOF
nocase|--dosage $NC/fx.dose --sampvar allctrl.pheno --pname B --regression|[--regression] option is not allowed when [phenotype [B] has no case among its [20] samples with every phenotype and covariate]
nocontrol|--dosage $NC/fx.dose --sampvar allcase.pheno --pname B --regression --thread 2|[--regression] option is not allowed when [phenotype [B] has no control among its [20] samples with every phenotype and covariate]
hmdr25|$MD --mdr --order 2 --hmdr 25|Option [--hmdr] requires range (0, 20), but the parameter is [25]
bcf|--bcf x.bcf|Program tried to fetch feature [--bcf], which is not supported in this version
hmdrpriorempty|--bed $DATA/mdr/hm --mdr --order 2 --hmdr 3 --hmdrprior emptyprior.txt|[HMDR prior interaction pairs] file [emptyprior.txt] error : none of its [0] lines names [2] variants of the dataset with a value
hmdrpriornone|--bed $DATA/mdr/hm --mdr --order 2 --hmdr 3 --hmdrprior noprior.txt --mdrthr [0.5,1]|[HMDR prior interaction pairs] file [noprior.txt] error : none of its [1] lines names [2] variants of the dataset with a value within --mdrthr
exprcor|--expression $NC/fx.expr --sampvar $NC/fx.pheno --pname Q --makecor|[--makecor] option is not allowed when [the dataset holds expression values, the sample relatedness needs genotype calls or dosages (or --cor, --kinship, --indep)]
dosfbskat|--dosage $NC/fx.dose --sampvar $NC/fx.pheno --pname B --set $NC/fx.set --fbskat|[--fbskat] option is not allowed when [the dataset holds dosage values, the analysis needs genotype calls]
pairnan|--bed $DATA/rel/grm.bed --cor pairnan.cor --makecor|[Alternative correlation] file [pairnan.cor] have invalid relatedness [nan] in line [2]
emmahuge|--bed $D/tiny.bed --cor emmahuge.kin --makecor|[Alternative correlation] file [emmahuge.kin] error : it holds [24] bytes, fewer than the [73786976277658337304] the values of its [4294967295] samples need
EOF
for f in nocase nocontrol hmdr25 bcf hmdrpriorempty hmdrpriornone exprcor dosfbskat pairnan emmahuge; do
	grep -q '^ ERROR CODE : ' "$f.err" || fail "$f: no error code"
done
expect_nofile nocase.logistic.regr.res
cmp -s emmahuge.kin emmahuge.orig || fail "--cor input changed by a refused run"
# a VCF row short of samples: the frame names the file and the line
plain vcfcut.err | grep -qF " (in VCF file [cut.vcf] line [" || fail "vcfcut: the frame names no file and line"
grep -q '^ ERROR CODE : INVL_NSAMPLEOFSNP$' vcfcut.err || fail "vcfcut: no error code"
# regression on expression values: no frequency record is read (a null one
# was, which a sanitizer build reports)
run exprregr --expression "$NC/fx.expr" --sampvar "$NC/fx.pheno" --pname Q --regression --out exprregr
expect_rc exprregr 0
[ "$(grep -c '^Un	g' exprregr.linear.regr.res)" = 12 ] || fail "regression on expression values: $(head -3 exprregr.linear.regr.res)"
# absurd counts end in bounded time: an EM of a billion steps stops where
# its steps no longer move the estimates, a trillion genotype draws where
# every genotype is masked
SC=$DATA/score
timeout 300 "$KORVAN" --bed "$SC/fam" --sampvar "$SC/traits.txt" --pname Y --heritability --kinship --emcount 1000000000 \
	--out emhuge >emhuge.out 2>emhuge.err </dev/null
echo $? >emhuge.rc
expect_rc emhuge 0
timeout 300 "$KORVAN" --bed "$SC/fam" --sampvar "$SC/traits.txt" --pname Y --heritability --kinship --emcount 2000 \
	--out em2k >em2k.out 2>em2k.err </dev/null
cmp -s emhuge.poly.est.res em2k.poly.est.res || fail "--emcount 1e9 and 2000 estimate differently"
timeout 300 "$KORVAN" --bed "$D/tiny.bed" --nageno 1e12 --freq all --out nahuge >nahuge.out 2>nahuge.err </dev/null
echo $? >nahuge.rc
expect_rc nahuge 0
expect_has nahuge.err "[1000000000000] genotypes are masked to NA by --nageno"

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
# an inline IID names one sample, the first read with it (a list file of
# FID and IID names the others)
run pfsel --bed "$D/perfam.bed" --nodata --selsamp 3 --makebed --out pfsel
[ "$(cut -d' ' -f1,2 pfsel.fam | tr '\n' ,)" = "A 3," ] || fail "--selsamp 3: $(tr '\n' ',' <pfsel.fam)"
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
