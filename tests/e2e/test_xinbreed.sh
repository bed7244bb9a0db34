# --inbreed --x: the inbreeding coefficient over X on the fixture of
# tests/data/xinbreed (make_xinbreed.sh: 198 males, 198 females and 4
# samples of unknown sex, 10 of them non-founders, 500 X variants whose
# calls were drawn diploid, the males' heterozygous ones then set missing
# by plink1.9, as in an autosome recoded as X), where the frequency must
# count a male's call once:
#  - every row against the recomputation of the definition
#    (ref_inbreed_x.tsv: O and N equal, E and F within a unit of the sixth
#    digit written);
#  - F against plink1.9 --check-sex within 0.005: --check-sex leaves out
#    the small-sample factor n / (n - 1) of the expected homozygosity,
#    which moves F by about 1 / (n - 1) = 0.0025 here (largest difference
#    0.0040; counting a male's call as two copies gave 0.065).
# The packed tables and the matrix give the same table (unit test
# PackedTables).
. "$(dirname "$0")/lib.sh"
X=$DATA/xinbreed

# name | arguments
while IFS='|' read -r name args; do
	[ -z "$name" ] && continue
	# shellcheck disable=SC2086
	run $name --bed "$X/x.bed" $args --out $name
	expect_rc $name 0
	awk -F'\t' 'function a(x) { return x < 0 ? -x : x }
		function near(x, y) { return a(x - y) <= 1e-5 * a(y) + 1e-6 }
		NR == FNR { if (FNR > 1) r[$1 "\t" $2] = $0; next }
		FNR > 1 { m++; split(r[$1 "\t" $2], e, "\t")
			if ($3 != e[3] || $5 != e[5] || !near($4, e[4]) || !near($6, e[6])) { print; bad++ } }
		END { exit (bad || m != 400) }' "$X/ref_inbreed_x.tsv" $name.inbreed.coef.res \
		|| fail "$name: the table differs from the recomputation of the definition"
	awk -F'\t' 'NR == FNR { if (FNR > 1) f[$1 "\t" $2] = $6; next }
		FNR > 1 { m++; d = $6 - f[$1 "\t" $2]; if (d < 0) d = -d; if (d > 0.005) { print $2, $6, f[$1 "\t" $2]; bad++ } }
		END { exit (bad || m != 400) }' "$X/plink_checksex.sexcheck" $name.inbreed.coef.res \
		|| fail "$name: F differs from plink1.9 --check-sex"
done <<CASES
one|--inbreed --x
four|--inbreed --x --thread 4
tables|--inbreed --x --freq --hwe --miss
CASES
cmp -s one.inbreed.coef.res four.inbreed.coef.res || fail "--thread 4 changes the table"
finish
