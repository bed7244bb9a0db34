# Every column name of a result table that the code writes is named in the
# user documentation (README.md or docs/*.md).  The names come from the
# sources themselves: the column lists of the typed result tables
# (cTableExporter) and the tab-joined header texts of the other tables in
# analyses/, global/ and output/.  Names that start with a small letter, and
# words such as "Linear", are not checked; the console outputs of the
# self-tests and the explore shell are no result tables.
. "$(dirname "$0")/lib.sh"
SRC=$(cd "$DATA/../.." && pwd)
cd "$SRC" || exit 1
cat README.md docs/*.md >"$WORK/docs.txt"
{
	# tab-joined header texts: every string literal holding a \t, split there
	grep -rhoE '"([^"\\]|\\.)*\\t([^"\\]|\\.)*"' analyses global output \
		--exclude=selftest.cpp --exclude=explore.cpp |
		sed 's/^"//; s/"$//; s/\\t/\n/g; s/\\n/\n/g'
	# the column lists of the typed tables: the string arguments of each call
	grep -rhzoE 'cTableExporter[ *A-Za-z_]*\(("[^"]*"|[^;])*;' analyses global output | tr '\0' '\n' |
		grep -oE '"[^"]*"' | tr -d '"'
} | grep -E '^[A-Z][A-Za-z0-9_()^]*$' | grep -vE '^[A-Z][a-z]+$' |
	grep -vxE 'UNKNOWN|FORMAT' | sort -u >"$WORK/columns.txt"
[ "$(wc -l <"$WORK/columns.txt")" -gt 300 ] || fail "too few column names found in the sources"
# a name counts as documented when the text holds it anywhere
missing=$(awk 'NR == FNR { doc = doc $0 "\n"; next } index(doc, $0) == 0 { printf " %s", $0 }' \
	"$WORK/docs.txt" "$WORK/columns.txt")
[ -z "$missing" ] || fail "column names of the result tables named nowhere in README.md or docs/:$missing"

# What the docs say of a result, beside a run that shows it.  Each case:
# the file, a statement it must make (line breaks read as blanks), and a
# check of the program that holds when the statement is true
flat() { tr '\n' ' ' <"$SRC/$1" | tr -s ' '; }
cd "$WORK" || exit 1
run qe --bed "$DATA/boost/sim" --boost --quickepi --out qe
FX=$DATA/plink/fx
run raw --bed "$FX" --makeraw --out raw
V='##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n1\t100\tv1\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\n'
printf "$V"'1\t200\tv2\tA\tG,T\t.\t.\t.\tGT\t0/0\t0/2\n' >alt2.vcf
# the ALT alleles of a site: two with a REF call, two without one, three,
# none, one that repeats REF
{ printf "$V"; printf '1\t%s\t%s\tA\t%s\t.\t.\t.\tGT\t%s\t%s\n' 200 v2 G,T 0/0 0/2 300 v3 C,G 1/2 2/2 \
	400 v4 C,G,T 1/2 1/3 500 v5 . 0/0 0/0 600 v6 A,G 0/2 2/2; } >alts.vcf
printf "$V"'1\t200\tv2\tA\tAT\t.\t.\t.\tGT\t0/0\t0/1\n' >indel.vcf
run alt2 --vcf alt2.vcf --makebed --out alt2
run indel --vcf indel.vcf --makebed --out indel
run indelok --vcf indel.vcf --indel --makebed --out indelok
run snvonly --vcf indel.vcf --snvonly --makebed --out snvonly
run alts --vcf alts.vcf --makebed --out alts
run kin --bed "$FX" --makecor epacts --out kin
M=$DATA/marker
run fst --bed "$M/fst" --sampvar "$M/pop.txt" --fst POP --out fst
# fst.fst.res against the allele form of make_fst_forms.py, vcftools
# against its form with the heterozygosity term, and the figures the docs
# give of the two programs on this fixture
fstforms() {
	awk -F'\t' 'function a(x) { return x < 0 ? -x : x }
		FILENAME == ARGV[1] { if (FNR > 1) { al[$1] = $2; wc[FNR - 1] = $3 } next }
		FILENAME == ARGV[2] { vt[FNR] = $3; next }
		FNR > 1 { n++; if (a($5 - al[$2]) > 1e-6 || a(vt[FNR - 1] - wc[FNR - 1]) > 1e-6) bad++
			d = a($5 - vt[FNR - 1]); if (d > m) m = d; if (d > 1e-5) k++ }
		END { exit !(n == 300 && !bad && k == 283 && m >= 4.25e-4 && m < 4.35e-4) }' \
		"$M/fst_forms.txt" "$M/vcftools_fst.txt" fst.fst.res
}
while IFS='|' read -r doc text check; do
	[ -z "$doc" ] && continue
	flat "$doc" | grep -qF -- "$text" || fail "$doc does not say: $text"
	eval "$check" || fail "$doc: the program does not do what it says: $text"
done <<'CASES'
docs/interaction.md|BESTCHISQ (the largest z of its pairs, STAT_QEPI itself, not squared|awk -F'\t' 'NR == FNR { if (FNR > 1) for (k = 2; k <= 5; k += 3) if (!($k in m) || $7 > m[$k]) m[$k] = $7; next } FNR > 1 && $8 != m[$2] { bad++ } END { exit bad > 0 }' qe.qepi.res qe.qepi.summary.res
docs/exports.md|The codes count the allele of the `.bim`'s fifth column|[ "$(awk '$2 == "M1" { print $9 }' raw.raw)" = 2 ] && grep -q '^1 rs3 0 2000 G A$' "$FX.bim"
docs/exports.md|The header holds the bare variant names (`rs1`)|head -1 raw.raw | grep -q ' rs1 rs2 '
README.md|a site is not read when it has no ALT allele (`.`), three or more ALT alleles, or two ALT alleles and a call that carries its REF allele|[ "$(awk '{ print $2 }' alt2.bim)" = v1 ] && [ "$(awk '{ printf "%s ", $2 }' alts.bim)" = "v1 v3 v6 " ]
README.md|(the log names the sites of this last kind, the first 100 of them; the others are passed over without a word)|[ "$(grep -c 'tri-allelic' alts.log)" = 1 ] && grep -q 'Variant \[v2\] .* tri-allelic' alts.log
README.md|a site with two ALT alleles and no call of its REF is read as a variant of those two (REF `A`, ALT `C,G`, calls `1/2` and `2/2`: a C/G variant), and an ALT allele that repeats REF is dropped first|awk '$2 == "v3" { a = $5 $6 } $2 == "v6" { b = $5 $6 } END { exit !((a == "CG" || a == "GC") && (b == "AG" || b == "GA")) }' alts.bim
README.md|An indel or symbolic allele (such as `<DEL>`) stops the run unless `--indel` is given; `--snvonly` skips such sites instead and reads the rest|[ "$(cat indel.rc)$(cat indelok.rc)$(cat snvonly.rc)" = 100 ] && [ "$(awk '{ print $2 }' snvonly.bim)" = v1 ]
docs/marker-ld.md|It is Weir and Cockerham's mean-square form on alleles|fstforms
docs/marker-ld.md|vcftools `--weir-fst-pop` computes Weir and Cockerham's 1984 estimator with the group sizes in samples and the observed heterozygosity term|fstforms
docs/marker-ld.md|on the 300 variants of `tests/data/marker/fst` (three groups) by 4.3e-4 at most, 283 of them by more than 1e-5|fstforms
docs/relatedness.md|`--makecor epacts` writes EPACTS's binary `PREFIX.kin`|[ "$(head -c 8 kin.kin)" = EMMA_KIN ]
CASES
finish
