#!/bin/bash
# Principal components of few variants and LD pruning of untidy filesets,
# against references written from the definitions (numpy; committed by
# tests/data/prunepca/make_fixture.py): the scores and the explained share
# of 14 usable variants (an n x n matrix of rank 14: exactly decomposed for
# 40 samples, by the iteration for 300), and the pruning lists of a fileset
# whose variant lines are out of position order, of one with 10% missing
# calls, and of windows that leave variants without variation alone.  Every
# row is also run with 3 threads, which must give the same bytes.
source "$(dirname "$0")/lib.sh"
D=$DATA/prunepca
CMP="$DATA/pca/cmp.awk"

# pca | fileset | --npc | components compared: the scores against numpy's
#   lambda v (up to sign, at the precision of the text), and the log's
#   explained share against the sum of numpy's lambda / trace
# prune | fileset | options | reference list of the kept variants
while IFS='|' read -r kind set opt ref; do
	[ -z "$kind" ] && continue
	o=${opt#--}
	t=$set.${o//[ ,.]/_}
	for th in 1 3; do
		if [ $kind = pca ]; then
			run $t.$th --bed $D/$set --pca --npc $opt --thread $th --out $t.$th
		else
			# shellcheck disable=SC2086
			run $t.$th --bed $D/$set $opt --thread $th --out $t.$th
		fi
		expect_rc $t.$th 0
	done
	if [ $kind = pca ]; then
		cmp -s $t.1.pca.res $t.3.pca.res || fail "$t: --thread 1 and 3 differ"
		awk -v K=$ref -f $CMP $t.1.pca.res $D/$set.numpy.pc >$t.cmp
		awk '$2 < 0.9999999 || $3 > 1e-4 { print; bad = 1 } END { exit bad }' $t.cmp ||
			fail "$t: scores are not numpy's: $(tr '\n' ';' <$t.cmp)"
		got=$(sed -n 's/.*PCs explained \[\([^%]*\)%\].*/\1/p' $t.1.log)
		want=$(awk -v k=$opt '{ v[NR] = $1 } END { for (c = 1; c <= k; c++) s += v[c]; print 100 * s / v[NR] }' $D/$set.numpy.eig)
		awk -v a="$got" -v b="$want" 'BEGIN { e = a - b; if (e < 0) e = -e; exit !(a != "" && e < 1e-3) }' ||
			fail "$t: explained [$got%], lambda / trace gives [$want%]"
	else
		for s in in out; do cmp -s $t.1.prune.$s.lst $t.3.prune.$s.lst || fail "$t: --thread 1 and 3 differ"; done
		diff $t.1.prune.in.lst $D/$ref.in >$t.diff ||
			fail "$t: $(grep -c '^[<>]' $t.diff) names differ from $ref.in: $(head -4 $t.diff | tr '\n' ' ')"
		[ $(($(wc -l <$t.1.prune.in.lst) + $(wc -l <$t.1.prune.out.lst))) = "$(wc -l <$D/$set.bim)" ] ||
			fail "$t: not every variant listed once"
	fi
done <<'ROWS'
pca|pcasmall|2|2
pca|pcasmall|5|5
pca|pcawide|2|2
pca|pcawide|5|4
prune|ld|--prunepw 20,2,0.3|ld_20_2_0.3
prune|unsorted|--prunepw 20,2,0.3|unsorted_20_2_0.3
prune|unsorted|--prunepw 3,5,0.5|unsorted_3_5_0.5
prune|unsorted|--prunevif 20,2,2|vif_unsorted_20_2_2
prune|unsorted|--prunevif 3,5,2|vif_unsorted_3_5_2
prune|miss|--prunepw 20,2,0.3|miss_20_2_0.3
prune|ld|--prunepw 1,1,0.5|ld_1_1_0.5
prune|ld|--prunepw 3,5,0.5|ld_3_5_0.5
prune|ld|--prunevif 20,2,2|vif_ld_20_2_2
prune|ld|--prunevif 1,1,2|vif_ld_1_1_2
prune|ld|--prunevif 3,5,2|vif_ld_3_5_2
ROWS

# Against plink1.9 (tests/data/prunepca/run_plink.sh; its rule resolves a
# window's pairs in another order, so the lists need not be equal): the
# share of the longer list that both keep; with missing calls plink1.9
# also takes r over the calls of both and keeps the same variants
while IFS='|' read -r ours peer least; do
	[ -z "$ours" ] && continue
	both=$(comm -12 <(sort $ours) $D/$peer | wc -l)
	longer=$(wc -l <$ours)
	[ "$(wc -l <$D/$peer)" -gt "$longer" ] && longer=$(wc -l <$D/$peer)
	awk -v b=$both -v l=$longer -v m=$least 'BEGIN { exit !(b >= m * l) }' ||
		fail "$ours: $both of $longer kept by both it and plink1.9 ($peer), below $least"
done <<'ROWS'
ld.prunepw_20_2_0_3.1.prune.in.lst|plink_ld_20_2_0.3.in|0.97
unsorted.prunepw_20_2_0_3.1.prune.in.lst|plink_unsorted_20_2_0.3.in|0.97
miss.prunepw_20_2_0_3.1.prune.in.lst|plink_miss_20_2_0.3.in|1
ld.prunevif_20_2_2.1.prune.in.lst|plink_vif_ld_20_2_2.in|1
ROWS
finish
