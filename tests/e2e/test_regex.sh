#!/bin/bash
# Name patterns on the command line: --regex selects exactly the names a
# pattern matches as a whole (the same names as grep -E -x with the pattern
# spelled in its grammar), --selgene/--remgene likewise, the explore shell
# lists the names holding a match, and a pattern refused names the
# pattern and the reason.
source "$(dirname "$0")/lib.sh"

# 2,000 names rs1 .. rs2000 on two samples
awk 'BEGIN { for (i = 1; i <= 2000; i++) printf "1 rs%d 0 %d\n", i, i }' >rx.map
awk 'BEGIN { for (s = 1; s <= 2; s++) { printf "F%d I%d 0 0 1 1", s, s; for (i = 1; i <= 2000; i++) printf " A G"; print "" } }' >rx.ped
# name | pattern | the same pattern for grep -E
while IFS='|' read -r name pat ere; do
	[ -z "$name" ] && continue
	pat=${pat//!/|} ere=${ere//!/|}
	run $name --ped rx.ped --map rx.map --regex --selvariant "$pat" --listvariant --out $name
	expect_rc $name 0
	exp=$(awk '{ print $2 }' rx.map | grep -E -x "$ere" | tr '\n' ,)
	got=$(awk -F'\t' 'NR > 1 { print $1 }' $name.variant.lst | tr '\n' ,)
	[ -n "$exp" ] || fail "$name: the reference selects nothing"
	[ "$got" = "$exp" ] || fail "$name: selected $(echo "$got" | tr -cd , | wc -c) names, grep -E -x $(echo "$exp" | tr -cd , | wc -c)"
done <<'EOF2'
rx1|rs1[0-9]*5|rs1[0-9]*5
rx2|rs(1!12)[0-9]|rs(1!12)[0-9]
rx3|rs.*0{2,}|rs.*0{2,}
rx4|rs[0-9]*(11!22)+|rs[0-9]*(11!22)+
rx5|rs1\d*5|rs1[0-9]*5
rx6|\l+\d{3}(0!5)|[a-z]+[0-9]{3}(0!5)
rx7|rs[^\D1]+|rs[02-9]+
rx8|r\a\d?\d{2}|r[a-zA-Z][0-9]?[0-9]{2}
rx9|rs(?:\d\d)+\b|rs([0-9][0-9])+
EOF2
# ("!" above stands for "|", the field separator of the table)

# Refused patterns: the pattern and the reason
while IFS=';' read -r name pat why; do
	run $name --ped rx.ped --map rx.map --regex --selvariant "$pat" --out $name
	expect_rc $name 1
	expect_has $name.err "Parameter [$pat] is error by [$why]!"
done <<'EOF2'
rxrange;rs[z-a];invalid range
rxclass;rs[\d-9];cannot use character classes in ranges
rxcount;rs1{65538};overflow in numeric constant
rxlazy;rs1**;unexpected character
rxlook;(?=rs)1;expected paren
EOF2

# Gene selection: a whole-name match, a refused pattern
FX=$DATA/plink/fx
printf 'GENE1 rs1\nGENE12 rs2\nXGENE rs3\n' >sel.txt
run selg --bed "$FX.bed" --set sel.txt --selgene 'GENE\d' --makeset --out selg
expect_rc selg 0
expect_has selg.err "Selection/removal of genes remains [1/3] genes"
run selbad --bed "$FX.bed" --set sel.txt --selgene 'GENE{2x}' --makeset --out selbad
expect_rc selbad 1
expect_has selbad.err "Parameter [GENE{2x}] is error by [, or } expected]!"

# The explore shell searches inside the names: "1\d5" anywhere in a name
# (grep -E without -x), "^" only at a name's start; a refused pattern is
# an error of the command, not of the run
printf '%s\n' 'lm 1\d5' 'lm ^rs2$' 'lm a{2x}' | "$KORVAN" --ped rx.ped --map rx.map --explore --out sh >sh.out 2>sh.err
[ $? = 0 ] || fail "explore: exit status"
exp=$(awk '{ print $2 }' rx.map | grep -E '1[0-9]5' | tr '\n' ,)
got=$(awk -F'\t' 'NF == 2 && $1 ~ /^[0-9]+$/ { print $2 }' sh.out | grep -v -x rs2 | tr '\n' ,)
[ "$got" = "$exp" ] || fail "explore lm 1\\d5: listed $(echo "$got" | tr -cd , | wc -c) names, grep -E $(echo "$exp" | tr -cd , | wc -c)"
grep -qx $'00000001\trs2' sh.out || fail "explore lm ^rs2\$ lists rs2 at 1"
plain sh.err >sh.msg
expect_has sh.msg "Parameter [a{2x}] is error by [, or } expected]!"

finish
