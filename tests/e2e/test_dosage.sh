# Dosage and expression input: the value distribution of a BEAGLE table
# against an independent script of its definition (tests/data/vcf/
# make_dosage_fixture.py), the r-squared filter, the layouts, the
# alternative FAM matched by identifier, and malformed files refused.
. "$(dirname "$0")/vcflib.sh"
. "$(dirname "$0")/lib.sh"
D=$DATA/vcf

run dist --dosage "$D/dos_beagle.dose" --dsgdist --out dist
expect_rc dist 0
cmp -s dist.entire.dist.dsg "$D/dos_beagle.entire.ref" || fail "entire distribution differs from the reference"
cmp -s dist.sample.dist.dsg "$D/dos_beagle.sample.ref" || fail "sample-wise distribution differs from the reference"
expect_has dist.err "Dosage file [$D/dos_beagle.dose] seems BEAGLE format"
# r-squared: variants at 0.25 and those missing from the companion go
run r2 --dosage "$D/dos_beagle.dose" --incqual [0.3,1] --listvariant --out r2
# (12 of the 40 go: ten at 0.25, four missing from the companion, two both)
[ "$(grep -c '^m' r2.variant.lst)" = 28 ] || fail "--incqual kept $(grep -c '^m' r2.variant.lst) variants, expected 28"
expect_lacks r2.variant.lst "m2	"
grep -q 'm1' r2.variant.lst || fail "--incqual dropped m1 (r2 0.8)"

# layouts and values
printf 'marker a b S1 S2 S3\nm1 A G 0 1.23456 NA\nm2 C T 2 0.5 na\n' >b.dose
printf 'FID IID PAT MAT SEX PHENOTYPE r1 r2\nF1 A 0 0 1 2 0 1\nF1 B 0 0 2 1 2 NA\n' >full.raw
printf 'IID SEX r1 r2\nA 1 0 1\nB 2 2 0\n' >short.raw
printf 'x S1 S2\ng1 10.5 -7.25\ng2 3 NA\n' >e.txt
printf 'A->A DOSE 0.5 1.5\nB->B DOSE 2 0\n' >m.dose
printf 'SNP Al1 Al2 Freq1\nq1 A G 0.5\nq2 C T 0.5\n' >m.info
# name | options | a line the run prints
while IFS='|' read -r name args want; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run "$name" $args --out "$name"
	expect_rc "$name" 0
	plain "$name.err" | grep -qF -- "$want" || fail "$name: no line [$want]"
done <<EOF2
beagle|--dosage b.dose|Range of dosage value : 0 ~ 2
raw|--dosage full.raw|Dosage file [full.raw] seems raw format
rawshort|--dosage short.raw --listsample|[2] samples and [2] variants found in dosage data
expr|--expression e.txt|[2] variants converted and loaded into memory
minimac|--dosage m.dose|Dosage file [m.dose] seems minimac format
EOF2
expect_has beagle.log "[2] genotypes are missing"
# the raw header without FID, PAT/MAT, PHENOTYPE: the IID is the FID too
[ "$(sed 1d rawshort.sample.lst | tr '\n' ',')" = "A A 0 0 1,B B 0 0 2," ] ||
	fail "short raw samples: $(tr '\n' ',' <rawshort.sample.lst)"
run distb --dosage b.dose --dsgdist --out distb
# 1.23456 is kept as 1.2346
grep -q '^1.235	1$' distb.entire.dist.dsg || fail "1.23456 not in bin 1.235: $(grep -v '	0$' distb.entire.dist.dsg | tr '\n' ' ')"

# alternative FAM: columns matched by identifier, phenotypes with them
printf 'F3 S3 0 0 2 1\nF1 S1 0 0 1 2\nF2 S2 0 0 1 1\nF9 S9 0 0 1 1\n' >alt.fam
run fam --dosage b.dose --fam alt.fam --dsgdist --listsample --out fam
expect_rc fam 0
grep -q '^F2:S2	.*' fam.sample.dist.dsg || fail "--fam sample rows: $(cut -f1 fam.sample.dist.dsg | tr '\n' ' ')"
[ "$(awk -F'\t' 'NR > 1 { print $1 }' fam.sample.dist.dsg | tr '\n' ',')" = "F1:S1,F2:S2,F3:S3," ] ||
	fail "--fam order: $(cut -f1 fam.sample.dist.dsg | tr '\n' ' ')"
# S2's values (1.2346 and 0.5) stay with S2
awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; i++) b[i + 1] = $i } $1 == "F2:S2" { for (i = 2; i <= NF; i++) if ($i > 0) printf "%s ", b[i] }' \
	fam.sample.dist.dsg >s2.txt
[ "$(cat s2.txt)" = "0.5 1.235 " ] || fail "--fam values of S2: $(cat s2.txt)"
expect_has fam.err "[1] samples of the alternative FAM file [alt.fam] have no column in the data, they are left out"

# the finalisation's filters keep the dosage rows with their samples and
# variants: m1 (monomorphic) and S2 go, m2 and m3 keep their own values
# (m2, counted the other way round by the frequency filter, is written in
# the allele order read: S1's 2 as two copies of the fifth .bim column)
printf 'marker a b S1 S2 S3\nm1 A G 0 0 0\nm2 C T 2 0.5 1.4\nm3 C T 1 1 1\n' >z.dose
run resize --dosage z.dose --incmaf [0.1,0.5] --remsamp S2 --makebed --out resize
[ "$(cut -d' ' -f2 resize.bim | tr '\n' ,)" = "m2,m3," ] || fail "filtered dosage variants: $(tr '\n' , <resize.bim)"
[ "$(od -An -tx1 resize.bed | tr -d ' \n')" = 6c1b01080a ] || fail "filtered dosage genotypes: $(od -An -tx1 resize.bed)"

# the sample rate filters in every layout (tests/data/vcf/
# oracle_dos_rate.sh: S1 to S4 miss 0, 1, 2 and 3 of their 4 values): the
# samples PLINK 2 --import-dosage --mind keeps, the BEAGLE table also as a
# plain matrix and as a raw table
awk 'NR == 1 { $1 = "x"; $2 = $3 = ""; print; next } { $2 = $3 = ""; print }' "$D/dos_rate.dose" >gi.txt
awk 'NR == 1 { for (i = 4; i <= NF; i++) id[i] = $i; next } { v[NR] = $0; n = NR }
	END { printf "FID IID"; for (r = 2; r <= n; r++) { split(v[r], f); printf " %s", f[1] } print ""
		for (i = 4; i in id; i++) { printf "%s %s", id[i], id[i]; for (r = 2; r <= n; r++) { split(v[r], f); printf " %s", f[i] } print "" } }' \
	"$D/dos_rate.dose" >gi.raw
for m in 0.2 0.4 0.6; do
	r=$(awk -v m="$m" 'BEGIN { print 1 - m }')
	awk -v m="$m" '$1 == m { printf "%s ", $2 }' "$D/plink2_dos_rate.mind" >gi.want
	for f in "$D/dos_rate.dose" gi.txt gi.raw; do
		for o in "--filgind|<$r" "--incgind|[$r,1]"; do
			run gi --dosage "$f" "${o%%|*}" "${o#*|}" --listsample --out gi
			[ "$(awk 'NR > 1 { printf "%s ", $2 }' gi.sample.lst)" = "$(cat gi.want)" ] ||
				fail "${f##*/} ${o/|/ } kept $(awk 'NR > 1 { printf "%s ", $2 }' gi.sample.lst)"
		done
	done
done

# malformed input
while IFS='|' read -r name body args rc msg; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2059
	printf "$body" >"$name.in"
	# shellcheck disable=SC2086
	run "$name" --dosage "$name.in" $args --out "$name"
	expect_rc "$name" "$rc"
	got=$(halt_msg "$name.err")
	[ "$got" = "$msg" ] || fail "$name: message [$got], expected [$msg]"
done <<EOF2
high|marker a b S1 S2\nm1 A G 0 3.3\n||1|Invalid dosage value found in variant [m1] at line 2
low|x S1 S2\nm1 -4 0\n||1|Invalid dosage value found in variant [m1] at line 2
text|x S1 S2\nm1 0 abc\n||1|[Dosage file] file [text.in] have invalid value [abc] in line [2]
more|x S1 S2\nm1 0 1 2\n||1|Variant [m1] at line [2] have more than [2] samples, which does not match with the # of samples defined in header section
fewer|x S1 S2\nm1 0\n||1|Number of samples[1] for variant [m1] at [2] line does not match with the # of samples defined in header section
dupcol|x S1 S1\nm1 0 1\n||1|Sample [S1:S1] have duplicated record in line [2]
nofam|x S1 S4\nm1 0 1\n|--fam alt.fam|1|Sample [S4] does not exists in the assigned FAM file
rawfrac|FID IID r1\nF A 0.5\n||1|Dosage file [rawfrac.in] looks like RAW format, but non-numeric character [0.5] found in line [0]!
rawfour|FID IID r1\nF A 4\n||1|Invalid dosage value found in variant [r1] at line 2
rawmore|FID IID r1\nF A 1 2\n||1|Input dosage file [rawmore.in] line [2] have more data than defined! (expected [1] variants)
rawless|FID IID r1 r2\nF A 1\n||1|Sample [F:A] expected to have [2/2] variants in file/after initial filtering, but found [1/2]
rawiid|FID PAT MAT r1\nF 0 0 1\n||1|No IID column found for raw dosage file!
rawpat|FID IID PAT r1\nF A 0 1\n||1|Column PAT and MAT should exist or not exist simultaneously!
rawfam|FID IID r1\nF A 1\n|--fam alt.fam|1|Dosage file [rawfam.in] lists its samples on its own lines, an alternative FAM file (--fam) cannot be used with it
empty|||1|Failed to read file, maybe the empty file?
noinfo|A->A DOSE 1\n||1|minimac Dosage file [noinfo.in] needs its variant file [noinfo.info]
EOF2

finish
