# One row rule under --pvalrange for the tables that filter by one p-value:
# a row whose p-value is NA lies in no range, so --pvalrange leaves it out
# (with or without --remna), while without --pvalrange it stays unless
# --remna.  Checked on the regression table (the table writer's row
# filter; the monomorphic v29 of fx40 has no p-value) and on the TDT and
# SDT tables (s3 of sib.ped has no informative transmission).
. "$(dirname "$0")/lib.sh"
R=$DATA/regr
T=$DATA/tdt
COV="--cname C1,C2"

#     name  range      remna  rows kept: regression (of 30), v29, s3 in TDT and SDT
for c in "all   -          0  30 1 1" \
	"full  [0,1]      0  29 0 0" \
	"fullr [0,1]      1  29 0 0" \
	"none  -          1  29 0 0"; do
	read -r name range remna n29 k29 ks3 <<<"$c"
	ARGS=()
	[ "$range" != - ] && ARGS+=(--pvalrange "$range")
	[ "$remna" = 1 ] && ARGS+=(--remna)
	run r$name --bed "$R/fx40.bed" --sampvar "$R/fx40.txt" --pname Y $COV --regression "${ARGS[@]}" --out r$name
	expect_rc r$name 0
	[ "$(sed 1d r$name.linear.regr.res | wc -l)" = "$n29" ] || fail "$name: regression rows"
	[ "$(grep -c $'\tv29\t' r$name.linear.regr.res)" = "$k29" ] || fail "$name: regression NA row"
	run t$name --ped "$T/sib.ped" --tdt --sdt "${ARGS[@]}" --out t$name
	expect_rc t$name 0
	for f in tdt sdt; do
		[ "$(grep -c $'\ts3\t' t$name.$f.res)" = "$ks3" ] || fail "$name: $f NA row"
	done
done
finish
