#!/bin/bash
# PLINK 1.9 (and 2 for GEN and BGEN) on the chromosome fixtures, run once;
# the tests use only the committed results.
#
#   bash oracle_plink.sh <korvan binary>
#
# Made here:
#  plink_chr.txt   "input|--chr value|variants kept" for the .bed and the
#                  VCF, plink1.9 --allow-extra-chr --chr (contigs read as
#                  contigs, never selected)
#  readback.bim    plink1.9 reading our .bed export back without
#                  --allow-extra-chr: its .bim (the chromosome code it
#                  gives each variant)
#  peer_readback.txt
#                  plink1.9 reading our .bed, .ped, .tped, .lgen and VCF
#                  exports back (plink2 our GEN and BGEN) without
#                  --allow-extra-chr: each must read all 28 variants with
#                  the chromosome codes of readback.bim and the genotypes
#                  of the original
set -eu
KORVAN=$(readlink -f "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
F=$HERE/chrom
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
cd "$W"

canon() { awk '{ a = $4; b = $5; if (a > b) { t = a; a = b; b = t } print $1, $2, $3, a "/" b }' "$1" | LC_ALL=C sort; }

: >"$HERE/plink_chr.txt"
for c in 17 X 23 chrX XY Y MT 1-2 1,17 17-X; do
	plink1.9 --bfile "$F" --allow-extra-chr --chr "$c" --write-snplist --out pb >/dev/null
	echo "bed|$c|$(tr '\n' ' ' <pb.snplist | sed 's/ $//')" >>"$HERE/plink_chr.txt"
	plink1.9 --vcf "$F.vcf" --allow-extra-chr --chr "$c" --write-snplist --out pv >/dev/null
	echo "vcf|$c|$(tr '\n' ' ' <pv.snplist | sed 's/ $//')" >>"$HERE/plink_chr.txt"
done

plink1.9 --bfile "$F" --allow-extra-chr --recode lgen --out ref >/dev/null
canon ref.lgen >ref.long
"$KORVAN" --bed "$F" --makebed --makeped --maketped --out k >/dev/null 2>&1
"$KORVAN" --bed "$F" --makevcf --out v >/dev/null 2>&1
"$KORVAN" --bed "$F" --makelgen --out l >/dev/null 2>&1
"$KORVAN" --bed "$F" --makegen --out g >/dev/null 2>&1
"$KORVAN" --bed "$F" --makebgen --out b >/dev/null 2>&1
plink1.9 --bfile k --make-bed --out rb_bed >/dev/null
cut -f1,2 rb_bed.bim >"$HERE/readback.bim"
{
	echo "# $(plink1.9 --version | head -1); $(plink2 --version | head -1)"
	for x in "bfile k" "file k" "tfile k" "lfile l" "vcf v.vcf"; do
		n=rb_$(echo "$x" | cut -d' ' -f1)
		# shellcheck disable=SC2086
		plink1.9 --$x --make-bed --out $n >/dev/null
		plink1.9 --bfile $n --recode lgen --out $n >/dev/null
		# (a VCF has no FID: plink1.9 names each sample twice, S0 S0)
		canon $n.lgen | sed 's/^[^ ]* S/S/; s/^S\([0-9]*\) /F\1 S\1 /' >$n.long
		cmp -s <(cut -f1,2 $n.bim) "$HERE/readback.bim" && cmp -s $n.long ref.long &&
			echo "plink1.9 --$x: $(wc -l <$n.bim) variants, the chromosome codes of readback.bim, same genotypes"
	done
	# the GEN export carries no chromosome (its first column is 0 for
	# every variant): its genotypes are compared; the BGEN's chromosomes are
	# interleaved, which plink2 takes only sorted, and it names X, Y, XY and
	# MT where plink1.9 writes their codes
	cut -d' ' -f1-4 g.sample >g.s
	plink2 --gen g.gen ref-first --sample g.s --make-bed --out rb_g >/dev/null
	plink1.9 --bfile rb_g --recode lgen --out rb_g >/dev/null
	canon rb_g.lgen | cmp -s - ref.long && [ "$(cut -f1 rb_g.bim | sort -u)" = 0 ] &&
		echo "plink2 --gen g.gen ref-first: $(wc -l <rb_g.bim) variants, all on chromosome 0, same genotypes"
	cut -d' ' -f1-3 b.sample >b.s
	plink2 --bgen b.bgen ref-first --sample b.s --sort-vars --make-pgen --out rb_bp >/dev/null
	plink2 --pfile rb_bp --make-bed --out rb_b >/dev/null
	plink1.9 --bfile rb_b --recode lgen --out rb_b >/dev/null
	canon rb_b.lgen | cmp -s - ref.long && cmp -s <(awk 'BEGIN { OFS = "\t"; c["X"] = 23; c["Y"] = 24; c["XY"] = 25; c["MT"] = 26 }
		{ if ($1 in c) $1 = c[$1]; print $1, $2 }' rb_b.bim | LC_ALL=C sort) <(LC_ALL=C sort "$HERE/readback.bim") &&
		echo "plink2 --bgen b.bgen ref-first: $(wc -l <rb_b.bim) variants, the chromosome codes of readback.bim, same genotypes"
} >"$HERE/peer_readback.txt" 2>/dev/null
cat "$HERE/plink_chr.txt" "$HERE/peer_readback.txt"
