#!/bin/bash
# References of the dataset exports, made once by the peer tools and
# committed; the tests use only the committed files.
#
#   bash make_refs.sh <korvan binary>
#
# Needs plink1.9 and plink2 (Debian packages plink1.9, plink2).  The data are
# tests/data/plink/fx (17 variants on chromosomes 1, 2, X, Y, XY and MT, one
# monomorphic, missing genotypes; one sample is dropped by the default
# genotyping-rate filter, so the peers are given the same samples).
#
# Made here:
#  ref.long       every genotype as "FID IID VARIANT a/b" (alleles sorted),
#                 from plink1.9 --recode lgen of the original fileset
#  ref.A.raw      plink1.9 --recode A counting the allele our dataset counts
#                 (--a1-allele from our own .bim export), header names cut
#                 to the variant name
#  ref_indel.long the same for fxi.bim (fx.bim with multi-letter alleles at
#                 rs1, rs5 and rs16), read with --indel
#  ref.map        plink1.9 --recode .map
#  peer_readback.txt
#                 plink1.9 reading our PED, TPED and LGEN exports and plink2
#                 reading our GEN/.sample and BGEN (plain and compressed)
#                 exports back: each must give ref.long again (and
#                 ref_indel.long for the --indel exports)
set -eu
KORVAN=$(readlink -f "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
FX=$HERE/../plink/fx
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
cd "$W"

# lgen -> canonical long table
canon() { awk '{ a = $4; b = $5; if (a > b) { t = a; a = b; b = t } print $1, $2, $3, a "/" b }' "$1" | LC_ALL=C sort; }

"$KORVAN" --bed "$FX.bed" --makebed --makeped --maketped --out k >/dev/null 2>&1
"$KORVAN" --bed "$FX.bed" --makelgen --makeraw --out l >/dev/null 2>&1
"$KORVAN" --bed "$FX.bed" --makegen --out g >/dev/null 2>&1
"$KORVAN" --bed "$FX.bed" --makebgen --out b >/dev/null 2>&1
"$KORVAN" --bed "$FX.bed" --makebgen --zipbgen --out z >/dev/null 2>&1
cut -d' ' -f1,2 k.fam > keep.txt
IND="--bed $FX.bed --bim $HERE/fxi.bim --fam $FX.fam --indel"
# shellcheck disable=SC2086
"$KORVAN" $IND --makeped --maketped --makegen --out ki >/dev/null 2>&1
# shellcheck disable=SC2086
"$KORVAN" $IND --makelgen --makebgen --out li >/dev/null 2>&1
plink1.9 --bed "$FX.bed" --bim "$HERE/fxi.bim" --fam "$FX.fam" --keep keep.txt --recode lgen --out refi >/dev/null
canon refi.lgen > "$HERE/ref_indel.long"

plink1.9 --bfile "$FX" --keep keep.txt --recode lgen --out ref >/dev/null
canon ref.lgen > "$HERE/ref.long"
plink1.9 --bfile "$FX" --keep keep.txt --recode --out refp >/dev/null
cp refp.map "$HERE/ref.map"
awk '{ print $2, $5 }' k.bim > counted.txt
plink1.9 --bfile "$FX" --keep keep.txt --a1-allele counted.txt 2 1 --recode A --out refa >/dev/null
awk 'NR == 1 { for (i = 7; i <= NF; i++) sub(/_[^_]*$/, "", $i) } { print }' refa.raw > "$HERE/ref.A.raw"

{
	echo "# $(plink1.9 --version | head -1); $(plink2 --version | head -1)"
	plink1.9 --file k --recode lgen --out rb_ped >/dev/null
	canon rb_ped.lgen | cmp -s - "$HERE/ref.long" && echo "plink1.9 --file (our .ped/.map): same genotypes"
	plink1.9 --tfile k --recode lgen --out rb_tped >/dev/null
	canon rb_tped.lgen | cmp -s - "$HERE/ref.long" && echo "plink1.9 --tfile (our .tped/.tfam): same genotypes"
	plink1.9 --lfile l --recode lgen --out rb_lgen >/dev/null
	canon rb_lgen.lgen | cmp -s - "$HERE/ref.long" && echo "plink1.9 --lfile (our .lgen/.map/.fam): same genotypes"
	plink1.9 --file ki --recode lgen --out rbi_ped >/dev/null
	canon rbi_ped.lgen | cmp -s - "$HERE/ref_indel.long" && echo "plink1.9 --file (our --indel .ped/.map): same genotypes"
	plink1.9 --tfile ki --recode lgen --out rbi_tped >/dev/null
	canon rbi_tped.lgen | cmp -s - "$HERE/ref_indel.long" && echo "plink1.9 --tfile (our --indel .tped/.tfam): same genotypes"
	plink1.9 --lfile li --recode lgen --out rbi_lgen >/dev/null
	canon rbi_lgen.lgen | cmp -s - "$HERE/ref_indel.long" && echo "plink1.9 --lfile (our --indel .lgen/.map/.fam): same genotypes"
	for f in ki li; do
		case $f in ki) inp="--gen ki.gen ref-first"; nc=4 ;; li) inp="--bgen li.bgen ref-first"; nc=3 ;; esac
		cut -d' ' -f1-$nc $f.sample > $f.s
		# shellcheck disable=SC2086
		plink2 $inp --sample $f.s --make-bed --out rbi_$f >/dev/null
		plink1.9 --bfile rbi_$f --recode lgen --out rbi_$f >/dev/null
		canon rbi_$f.lgen | cmp -s - "$HERE/ref_indel.long" && echo "plink2 $inp (--indel export): same genotypes"
	done
	# plink2 of this version fails to re-read its own .psam when a binary
	# phenotype is missing, so it is given the sample files without the
	# phenotype column after importing the full ones
	for f in g b z; do
		case $f in g) inp="--gen g.gen ref-first"; nc=4 ;; b) inp="--bgen b.bgen ref-first"; nc=3 ;; z) inp="--bgen z.bgen ref-first"; nc=3 ;; esac
		# shellcheck disable=SC2086
		plink2 $inp --sample $f.sample --make-pgen --out full_$f >/dev/null 2>&1 || true
		grep -q "12 samples imported from .sample file" full_$f.log && echo "plink2 $inp: full .sample imported"
		cut -d' ' -f1-$nc $f.sample > $f.s
		# shellcheck disable=SC2086
		plink2 $inp --sample $f.s --make-bed --out rb_$f >/dev/null
		plink1.9 --bfile rb_$f --recode lgen --out rb_$f >/dev/null
		canon rb_$f.lgen | cmp -s - "$HERE/ref.long" && echo "plink2 $inp: same genotypes"
	done
} > "$HERE/peer_readback.txt" 2>/dev/null
cat "$HERE/peer_readback.txt"
