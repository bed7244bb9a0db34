# Helpers for the end-to-end tests: each test script is run as
#   bash test_x.sh <korvan binary> <tests/data folder>
# in a fresh temporary folder, and fails on the first unmet expectation.
set -u
KORVAN=$1
DATA=$2
WORK=$(mktemp -d)
# KORVAN_E2E_KEEP=DIR keeps a copy of the work folder as DIR/<script name>
# when the script ends (scripts/compare_tables.sh compares two builds' copies)
keep_work() {
	if [ -n "${KORVAN_E2E_KEEP:-}" ]; then
		local to
		to="$KORVAN_E2E_KEEP/$(basename "$0" .sh)"
		rm -rf "$to"
		mkdir -p "$KORVAN_E2E_KEEP" && cp -a "$WORK" "$to"
	fi
	rm -rf "$WORK"
}
trap keep_work EXIT
cd "$WORK" || exit 1
FAILS=0
# The reference-data cache never reaches a host outside this machine from a
# test: a missing reference file is asked of a loopback port nobody serves
export KORVAN_REFHOST=127.0.0.1:9

# run <name> <args...>: runs korvan, keeps stdout, stderr and the status
run() {
	local name=$1; shift
	"$KORVAN" "$@" >"$name.out" 2>"$name.err" </dev/null
	echo $? >"$name.rc"
}
fail() { echo "FAIL: $*"; FAILS=$((FAILS+1)); }
expect_rc() { [ "$(cat "$1.rc")" = "$2" ] || fail "$1: exit status $(cat "$1.rc"), expected $2"; }
# expect_has <file> <fixed text>
expect_has() { grep -qF -- "$2" "$1" || fail "$1 lacks: $2"; }
expect_lacks() { ! grep -qF -- "$2" "$1" || fail "$1 has: $2"; }
expect_file() { [ -f "$1" ] || fail "missing file $1"; }
expect_nofile() { [ ! -e "$1" ] || fail "unexpected file $1"; }
expect_empty() { [ ! -s "$1" ] || fail "$1 is not empty"; }
# strip colour codes
plain() { sed -e 's/\x1b\[[0-9;]*m//g' "$1"; }
# halt_msg <stderr file>: the first line of the message of a halted run
# (after the error-code block)
halt_msg() {
	plain "$1" | awk '/\*\*\* HALTED/ { h = 1; next }
		h && /^-+$/ { next }
		h && /^ ERROR CODE/ { next }
		h { print; exit }'
}
# long_names <fileset prefix>: the fileset copied as long.bed/.bim/.fam,
# its first three variants renamed with LONG_NAME (300 characters) before
# their names
LONG_NAME=$(printf 'x%.0s' $(seq 300))
long_names() {
	cp "$1.bed" long.bed
	cp "$1.fam" long.fam
	awk -v p="$LONG_NAME" 'BEGIN { OFS = "\t" } NR <= 3 { $2 = p $2 } 1' "$1.bim" > long.bim
}
finish() {
	if [ "$FAILS" -ne 0 ]; then echo "$FAILS expectation(s) failed"; exit 1; fi
	echo "ok"
	exit 0
}
