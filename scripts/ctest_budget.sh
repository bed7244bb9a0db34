#!/usr/bin/env bash
# Runs a selection of a build's tests in parallel until a deadline: no test
# starts after it, and the tests left out are listed (a test that started
# runs to its end, so the deadline should leave room for the longest one).
# The longest tests start first, by the timings of an earlier run when one
# is given (CTestCostData.txt of the Release build), so the run does not end
# waiting for a long test started last.
#   bash scripts/ctest_budget.sh BUILD DEADLINE JOBS COSTFILE [ctest selection ...]
# BUILD     the configured and built build folder
# DEADLINE  seconds since the epoch after which no test starts (0: none)
# JOBS      tests run at a time
# COSTFILE  CTestCostData.txt of an earlier run, or "" (then the order of
#           the selection, the end-to-end scripts first)
# The selection (e.g. -R REGEX, -E REGEX, -L LABEL) is what ctest -N lists.
# Exit status 1 when a test failed; tests left out by the deadline do not
# fail the run.
set -uo pipefail
BUILD=$1 DEADLINE=$2 JOBS=$3 COSTS=$4
shift 4
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

# The selection's tests, by number and name; the fixtures (the checkout
# guard) are run once around the whole set instead of around each test.
# A listing with a selection numbers its tests 1, 2, ... in the selection,
# while -I takes the numbers of the whole list: the selection's names are
# looked up there
ctest --test-dir "$BUILD" -N |
	sed -n 's/^ *Test *#\([0-9]*\): \(.*\)$/\1 \2/p' >"$W/all"
ctest --test-dir "$BUILD" -N "$@" |
	sed -n 's/^ *Test *#[0-9]*: \(.*\)$/\1/p' >"$W/names"
awk 'NR == FNR { want[$0] = 1; next } { n = $0; sub(/^[0-9]* /, "", n) } (n in want)' "$W/names" "$W/all" |
	grep -v ' checkout_clean\.' >"$W/sel"
grep ' checkout_clean\.' "$W/all" >"$W/fix"

# Order: by the earlier run's time, longest first (tests it does not know
# first of all: new tests may be long); without timings e2e scripts first
if [ -n "$COSTS" ] && [ -f "$COSTS" ]; then
	awk 'NR == FNR { if ($0 == "---") done = 1; else if (!done) c[$1] = $3; next }
		{ t = ($2 in c) ? c[$2] : 1e9; print t, $0 }' "$COSTS" "$W/sel" |
		sort -k1,1gr -s | cut -d' ' -f2- >"$W/order"
else
	{ grep ' e2e\.' "$W/sel"; grep -v ' e2e\.' "$W/sel"; } >"$W/order"
fi
N=$(wc -l <"$W/order")
echo "$N tests, $JOBS at a time$( [ "$DEADLINE" -gt 0 ] && echo ", none started after $(date -d "@$DEADLINE" +%T)")"

fixture() {
	local num
	num=$(awk -v n="checkout_clean.$1" '$2 == n { print $1 }' "$W/fix")
	[ -z "$num" ] && return 0
	ctest --test-dir "$BUILD" -I "0,0,0,$num" -Q --output-on-failure -FA '.*' >"$W/fix.$1.out" 2>&1 ||
		{ cat "$W/fix.$1.out"; echo "checkout_clean.$1" >>"$W/failed"; }
}
export BUILD DEADLINE W
one() {
	local num=$1 name=$2 t0 rc
	if [ "$DEADLINE" -gt 0 ] && [ "$(date +%s)" -ge "$DEADLINE" ]; then
		echo "$name" >>"$W/left"
		return 0
	fi
	t0=$(date +%s)
	ctest --test-dir "$BUILD" -I "0,0,0,$num" -FA '.*' --output-on-failure >"$W/out.$num" 2>&1
	rc=$?
	if [ $rc -eq 0 ]; then
		echo "passed $name ($(( $(date +%s) - t0 )) s)"
	else
		echo "FAILED $name"
		sed 's/^/    /' "$W/out.$num"
		echo "$name" >>"$W/failed"
	fi
	rm -f "$W/out.$num"
}
export -f one
fixture before
# shellcheck disable=SC2016
tr '\n' '\0' <"$W/order" | xargs -0 -r -n 1 -P "$JOBS" bash -c 'one "${1%% *}" "${1#* }"' _
fixture after

ran=$(( N - $( [ -f "$W/left" ] && wc -l <"$W/left" || echo 0) ))
if [ -f "$W/left" ]; then
	echo "$(wc -l <"$W/left") of $N tests left out by the deadline (ran $ran):"
	sed 's/^/    /' "$W/left"
fi
if [ -f "$W/failed" ]; then
	echo "$(wc -l <"$W/failed") tests failed:"
	sed 's/^/    /' "$W/failed"
	exit 1
fi
echo "all $ran tests that ran passed"
