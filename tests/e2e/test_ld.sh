# Pairwise D' on pairs whose haplotype likelihood peaks at the edge of its
# range (tests/data/ld/make_fixture.py: a 1000-step EM stops short of the
# maximum on 16 of them), against the direct numerical maximisation of that
# script (ref_dprime.tsv) and PLINK 1.9's --r dprime (plink_dprime.tsv,
# run_plink.sh); the same table for 1 and 4 threads, under --ldcor and
# with names of 300 characters.
. "$(dirname "$0")/lib.sh"
L=$DATA/ld

run hard --bed "$L/hard" --ld --out hard
expect_rc hard 0
# cmp_dp <reference> <column> <tolerance> <name>: every pair of the
# reference, D' within the tolerance (PLINK writes 6 significant digits; the
# likelihood is flat at some maxima, so the grid-and-bracket maximum of the
# script holds 1e-6)
cmp_dp() {
	awk -F'\t' -v col="$2" -v tol="$3" '
		FNR == NR { if ($1 !~ /^(#|SNP1)/) { want[$1 " " $2] = $col; n++ } next }
		FNR > 1 && $1 != $2 { k = $1 " " $2; if (!(k in want)) next; seen++
			d = $5 - want[k]; d = d < 0 ? -d : d
			if (d > tol) { print k ": " $5 " vs " want[k]; bad++ } }
		END { if (bad || seen != n || n != 496) { print seen, n, bad; exit 1 } }' "$1" hard.ld.res || fail "D' vs $4"
}
cmp_dp "$L/ref_dprime.tsv" 3 5e-6 "the direct maximisation"
cmp_dp "$L/plink_dprime.tsv" 4 5e-6 "PLINK 1.9"
# the designed pairs reach D' = 1 where the maximum is on the boundary
expect_has hard.ld.res $'v4\tv5\t'
[ "$(awk -F'\t' '$1 == "v4" && $2 == "v5" { print $5 }' hard.ld.res)" = 1 ] || fail "v4-v5: D' on the boundary is 1"
[ "$(awk -F'\t' 'FNR > 1 && $1 == $2 && $5 == 1' hard.ld.res | wc -l)" = 32 ] || fail "self pairs"

run t4 --bed "$L/hard" --ld --thread 4 --out t4
cmp -s hard.ld.res t4.ld.res || fail "--thread 4 changed ld.res"
run cor --bed "$L/hard" --ld --ldcor --out cor
awk -F'\t' 'NR == FNR { if (FNR > 1) d[$1 " " $2] = $5; next }
	FNR > 1 && d[$1 " " $2] != $3 { bad++ } END { exit bad > 0 }' hard.ld.res cor.ld.res || fail "--ldcor LD is not D'"
# names of any length: v1-v3 renamed to 300 characters, the rows the same
# but for the names
long_names "$L/hard"
run long --bed long --ld --out long
expect_rc long 0
sed "s/$LONG_NAME//g" long.ld.res | cmp -s - hard.ld.res || fail "long names changed ld.res"
finish
