#!/bin/bash
# Long pairwise loops announce their row count before they start and report
# progress on the console only: the announced count matches what is written,
# the result files hold no console text, and they do not depend on the
# thread count.
source "$(dirname "$0")/lib.sh"
B=$DATA/boost/sim

# same_files <run a> <run b> <suffix...>: the runs' result files are equal
same_files() {
	local a=$1 b=$2; shift 2
	for s in "$@"; do
		cmp -s "$a.$s" "$b.$s" || fail "$a.$s and $b.$s differ"
		! grep -qE 'pairs (computed|screened)|combinations searched|variants pruned' "$a.$s" ||
			fail "$a.$s holds progress text"
	done
}

# name | options | result files | announcement | final progress line
while IFS='|' read -r name opts files ann last; do
	[ -z "$name" ] && continue
	for t in 1 4; do
		run $name$t --bed "$B" $opts --out $name$t --thread $t
		expect_rc $name$t 0
		plain $name$t.err >$name$t.txt
		[ -n "$ann" ] && expect_has $name$t.txt "$ann"
		expect_has $name$t.txt "$last"
		expect_lacks $name$t.txt "very large output"
	done
	same_files ${name}1 ${name}4 $files
done <<'EOF'
ldall|--ld|ld.res|[20100] variant pairs will be written to ld.res|20100/20100 variant pairs computed
ldbin|--ld --ldbin 3|ld.res|[794] variant pairs will be written to ld.res|794/794 variant pairs computed
qepi|--quickepi|qepi.res qepi.summary.res|Up to [19900] rows will be written to qepi.res|Combination [200/200]...
boost|--boost --thrboost 0|boost.interaction.res boost.marginal.res||Combination [200/200]...
prune|--prunepw 20,5,0.1|prune.in.lst prune.out.lst||200/200 variants pruned
EOF

# The announced LD count is the number of rows written (no --remna here)
for n in ldall ldbin; do
	want=$(grep -o '\[[0-9]*\] variant pairs will be written' ${n}1.txt | tr -dc 0-9)
	got=$(($(wc -l <${n}1.ld.res) - 1))
	[ "$want" = "$got" ] || fail "$n: announced $want rows, wrote $got"
done
# The quick test writes at most the announced rows
got=$(($(wc -l <qepi1.qepi.res) - 1))
[ "$got" -le 19900 ] && [ "$got" -gt 19000 ] || fail "qepi: $got rows against 19900 announced"

# MDR: the final line counts every combination (or gene), 1 and 4 threads
# alike
M=$DATA/mdr
while IFS='|' read -r name opts what; do
	for t in 1 4; do
		run $name$t --bed "$M/mx" $opts --out $name$t --thread $t
		expect_rc $name$t 0
		plain $name$t.err >$name$t.txt
		n=$(grep -o "[0-9]*/[0-9]* $what searched\$" $name$t.txt)
		[ -n "$n" ] && [ "${n%%/*}" = "$(echo "${n#*/}" | cut -d' ' -f1)" ] ||
			fail "$name$t: no complete final count of $what [$n]"
	done
	same_files ${name}1 ${name}4 mdr.res
done <<EOF2
mdr|--mdr --order 2|combinations
gmdr|--mdr --order 2 --genemdr --set $M/genes.txt|genes
EOF2

finish
