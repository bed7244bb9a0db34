#!/bin/bash
# Fixture of the variant identifier check (--markercheck), run once from
# this folder; the outputs are committed and the tests read only them.
#   mk.ped/mk.map  variants named to cover each case of the check
#   ref/snp/organisms/human_9606/BED/bed_chr_<c>.bed.gz
#                  a hand-made reference cache for every human chromosome
#                  name (1-22, X, Y, XY, MT): a track line, then
#                  "chr start end name" lines with 0-based starts
#   expected.lst   the records the check must write, by hand
#   bcftools_ok.txt  the variants whose identifier bcftools finds at their
#                  own position when it annotates IDs from the same BED
#                  files (bcftools treats .bed as 0-based half-open), the
#                  independent reading of the reference positions
set -eu
cd "$(dirname "$0")"
cat > mk.map <<'MAP'
1	rs100	0	1000
1	RS101	0	2000
1	rs102	0	3000
1	rs103	0	4000
1	rs	0	5000
1	rs_1	0	6000
1	snp5	0	7000
1	rs7	0	200
1	rs5	0	8000
2	rs200	0	500
2	rs100	0	1000
0	rs300	0	10
23	rs400	0	9000
MAP
# two samples, every genotype A/G
awk 'BEGIN { for (s = 1; s <= 2; s++) { printf "F%d S%d 0 0 1 -9", s, s; for (v = 0; v < 13; v++) printf " A G"; printf "\n" } }' > mk.ped
B=ref/snp/organisms/human_9606/BED
rm -rf ref
mkdir -p "$B"
for c in $(seq 1 22) X Y XY MT; do
	printf 'track name="dbSNP test" description="positions"\n' > "$B/bed_chr_$c.bed"
done
cat >> "$B/bed_chr_1.bed" <<'BED'
chr1	999	1000	rs100	0	+
chr1	1999	2000	rs101	0	+
chr1	3099	3100	rs102	0	+
chr1	99	100	rs7	0	+
chr1	199	200	rs7	0	+
chr1	7999	8000	RS5	0	+
BED
cat >> "$B/bed_chr_2.bed" <<'BED'
chr2	499	500	rs200	0	-
BED
cat >> "$B/bed_chr_X.bed" <<'BED'
chrX	8999	9000	rs400	0	+
BED
for f in "$B"/*.bed; do gzip -n -9 "$f"; done

# The expected records, by hand (every genotype A/G: a founders' frequency
# of 0.5, at which the counted allele is the smaller text, A)
printf '%s\n' \
	$'1\trs102\t3000\tA\tPOSITION_ERR[3100]' \
	$'1\trs103\t4000\tA\tRSID_NOT_EXIST' \
	$'1\trs_1\t6000\tA\tRSID_NOT_EXIST' \
	$'1\trs7\t200\tA\tPOSITION_ERR[100]' \
	$'1\trs5\t8000\tA\tRSID_NOT_EXIST' \
	$'2\trs100\t1000\tA\tRSID_NOT_EXIST' > expected.lst

# bcftools: IDs at each variant's position from the BED files
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
{
	printf '##fileformat=VCFv4.2\n##contig=<ID=1>\n##contig=<ID=2>\n##contig=<ID=X>\n'
	printf '#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n'
	awk '$1 != 0 { c = $1 == 23 ? "X" : $1; printf "%s\t%s\t%s\tA\tG\t.\t.\t.\n", c, $4, $2 }' mk.map | sort -k1,1V -k2,2n
} > "$T/v.vcf"
for f in "$B"/bed_chr_{1,2,X}.bed.gz; do zcat "$f" | tail -n +2 | sed 's/^chr//' | awk '!seen[$4]++'; done \
	| sort -k1,1V -k2,2n | awk 'BEGIN { OFS = "\t" } { print $1, $2, $3, $4 }' > "$T/ref.bed"
bgzip -f "$T/ref.bed" && tabix -p bed "$T/ref.bed.gz"
bcftools annotate -a "$T/ref.bed.gz" -c CHROM,FROM,TO,NEWID -h <(echo '##INFO=<ID=NEWID,Number=1,Type=String,Description="ref id">') "$T/v.vcf" \
	| bcftools query -f '%CHROM\t%POS\t%ID\t%INFO/NEWID\n' \
	| awk '$4 ~ /^rs/ && tolower($3) == tolower($4) { print $1 "\t" $3 }' > bcftools_ok.txt
bcftools --version | head -1 > bcftools_version.txt
