#!/bin/bash
# Degenerate data: results that must not depend on the input form, and
# entries with nothing to measure (tests/data/degen_data/make_degen.py)
source "$(dirname "$0")/lib.sh"
D="$DATA/degen_data"

# --- Founders' allele frequency of exactly 0.5 ------------------------------
# The same genotypes as BED, as BED with the .bim's alleles swapped, as PED,
# TPED and LGEN: at a tie the counted allele is the smaller allele text,
# whatever the form or the column order, so every table is the same
ARGS=(--freq --fisher --sdt --mendel --set "$D/genes.txt" --genetest --pedcmc --indep)
for f in "bed|--bed $D/dd.bed" "swap|--bed $D/dds.bed" "ped|--ped $D/dd.ped" "tped|--tped $D/dd.tped" \
	"lgen|--lgen $D/dd.lgen"; do
	n=${f%%|*}
	# shellcheck disable=SC2086
	run "$n" ${f#*|} "${ARGS[@]}" --out "$n"
	expect_rc "$n" 0
done
for n in swap ped tped lgen; do
	for t in founders.maf fisher.res sdt.res gene.res mendel.variant.res; do
		cmp -s "bed.$t" "$n.$t" || fail "$n: $t differs from the BED form: $(diff "bed.$t" "$n.$t" | head -3)"
	done
done
# the tie rule itself: MINOR the smaller text of every even (tied) variant
awk -F'\t' 'NR > 1 && $5 == 0.5 { m++; if (!($4 < $3)) bad++ } END { exit (bad || m != 12) }' bed.founders.maf \
	|| fail "tied variants not counted by the smaller allele: $(awk -F'\t' '$5 == 0.5' bed.founders.maf | head -3)"
# mendel.variant.res names the counted allele every other table names (in
# the swapped form the odd variants' counted allele is the .bim's second)
for n in bed swap; do
	cut -f2,4 "$n.fisher.res" | sed 1d >"$n.alt.f"
	cut -f2,4 "$n.mendel.variant.res" | sed 1d >"$n.alt.m"
	cmp -s "$n.alt.f" "$n.alt.m" || fail "$n: mendel.variant.res ALT is not the counted allele: $(diff "$n.alt.f" "$n.alt.m" | head -3)"
done

# --- Mendelian inclusion filters --------------------------------------------
# A founder, or a variant no child has a call of (nochild), has no error
# rate: it lies in no range, so an inc form removes it and a fil form keeps it
while IFS='|' read -r name opt range fam bim; do
	run "$name" --bed "$D/mendel.bed" "$opt" "$range" --makebed --out "$name"
	expect_rc "$name" 0
	[ "$(wc -l <"$name.fam")" = "$fam" ] && [ "$(wc -l <"$name.bim")" = "$bim" ] \
		|| fail "$name: $opt $range kept $(wc -l <"$name.fam") samples and $(wc -l <"$name.bim") variants, expected $fam and $bim"
done <<'TABLE'
iv|--incmendelvar|<=1|40|8
fv|--filmendelvar|>1|40|9
is|--incmendelsamp|[0,1]|20|9
fs|--filmendelsamp|>1|40|9
if|--incmendelfam|[0,1]|40|9
TABLE
grep -q ' nochild ' iv.bim 2>/dev/null && fail "iv: nochild kept"
awk '$3 == "0"' is.fam | grep -q . && fail "is: a founder kept"

finish
