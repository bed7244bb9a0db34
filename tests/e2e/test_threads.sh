# Every table of the dataset layer is the same whatever the thread count:
# frequencies (variant and sample tables), Hardy-Weinberg (all samples and
# founders), inbreeding, missingness, missingness by trait and the binary
# export, on a variant-major and a sample-major fileset with samples and
# variants removed (partial byte groups, partial tiles) and on a pedigree
# fixture with founders and non-founders.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink
QC=$DATA/qc
awk 'NR == 1 || NR == 6 || NR == 7 || NR == 37 { print $1, $2 }' "$FX/rnd.fam" >rem.txt
REMV=$(awk 'NR == 2 || NR == 3 || NR == 151 { printf "%s%s", s, $2; s = "," }' "$FX/rnd.bim")

for set in "rnd|$FX/rnd.bed --remsamp rem.txt --remvariant $REMV --freq all --hwe all --inbreed --miss --mistest" \
	"rndsm|$FX/rnd_sm.bed --remsamp rem.txt --remvariant $REMV --freq all --hwe founder --inbreed --miss" \
	"mendel|$QC/mendel.bed --freq all --hwe founder --inbreed --miss --mistest" \
	"mendelall|$QC/mendel.bed --freq founder --hwe all --inbreed --x"; do
	name=${set%%|*}
	# shellcheck disable=SC2086
	for t in 1 3 8; do
		mkdir -p "$name.$t"
		run "$name.$t/r" --bed ${set#*|} --makebed --thread $t --out "$name.$t/o"
		expect_rc "$name.$t/r" 0
	done
	n=0
	for f in "$name.1"/o.*; do
		b=$(basename "$f")
		case "$b" in *.log) continue ;; esac
		n=$((n + 1))
		for t in 3 8; do cmp -s "$f" "$name.$t/$b" || fail "$name: $b differs at $t threads"; done
	done
	[ "$n" -ge 5 ] || fail "$name: only $n tables written"
done
expect_file rnd.1/o.mistest.res
expect_file rnd.1/o.sample.maf
expect_file mendel.1/o.founders.hwe
finish
