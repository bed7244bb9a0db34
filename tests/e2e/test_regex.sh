#!/bin/bash
# --regex selects exactly the names a pattern matches: the selection of
# variant names equals grep -E -x's over the same names, and a pattern the
# grammar would read another way is refused.
source "$(dirname "$0")/lib.sh"

# 2,000 names rs1 .. rs2000 on two samples; the selection equals the names
# grep -E -x matches
awk 'BEGIN { for (i = 1; i <= 2000; i++) printf "1 rs%d 0 %d\n", i, i }' >rx.map
awk 'BEGIN { for (s = 1; s <= 2; s++) { printf "F%d I%d 0 0 1 1", s, s; for (i = 1; i <= 2000; i++) printf " A G"; print "" } }' >rx.ped
while IFS='|' read -r name pat; do
	[ -z "$name" ] && continue
	run $name --ped rx.ped --map rx.map --regex --selvariant "$pat" --listvariant --out $name
	expect_rc $name 0
	exp=$(awk '{ print $2 }' rx.map | grep -E -x "$pat" | tr '\n' ,)
	got=$(awk -F'\t' 'NR > 1 { print $1 }' $name.variant.lst | tr '\n' ,)
	[ -n "$exp" ] || fail "$name: the reference selects nothing"
	[ "$got" = "$exp" ] || fail "$name: selected $(echo "$got" | tr -cd , | wc -c) names, grep -E -x $(echo "$exp" | tr -cd , | wc -c)"
done <<EOF2
rx1|rs1[0-9]*5
rx2|rs(1|12)[0-9]
rx3|rs.*0{2,}
rx4|rs[0-9]*(11|22)+
EOF2
run rxbad --ped rx.ped --map rx.map --regex --selvariant 'rs\a+' --out rxbad
expect_rc rxbad 1
expect_has rxbad.err "is error by [a backslash before this letter is no escape"

finish
