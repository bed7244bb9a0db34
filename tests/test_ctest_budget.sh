#!/usr/bin/env bash
# scripts/ctest_budget.sh runs the tests its selection names: a listing
# with a selection numbers the selected tests from 1, the run takes the
# numbers of the whole list, so a selection that skips a test must still
# run the tests it names (and only those).  A project of four tests that
# each leave a mark of their own name, with no compiler.
#   bash tests/test_ctest_budget.sh
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
mkdir -p "$W/src" "$W/build" "$W/mark"
cat >"$W/src/CMakeLists.txt" <<CM
cmake_minimum_required(VERSION 3.10)
project(budget LANGUAGES NONE)
enable_testing()
foreach(t a b c d)
  add_test(NAME t.\${t} COMMAND \${CMAKE_COMMAND} -E touch $W/mark/\${t})
endforeach()
CM
cmake -S "$W/src" -B "$W/build" >/dev/null || { echo "FAIL: the test project does not configure"; exit 1; }
N_BAD=0
# selection | marks expected
while IFS='|' read -r sel want; do
	rm -f "$W/mark"/*
	# shellcheck disable=SC2086
	out=$(bash "$ROOT/scripts/ctest_budget.sh" "$W/build" 0 2 "" $sel 2>&1)
	got=$(cd "$W/mark" && ls | tr '\n' ' ')
	if [ "$got" != "$want" ]; then
		echo "FAIL: [$sel] ran [$got], expected [$want]"
		echo "$out" | sed 's/^/    /'
		N_BAD=$((N_BAD + 1))
	fi
	for t in $want; do
		echo "$out" | grep -q "^passed t\.$t " || { echo "FAIL: [$sel] does not report t.$t passed"; N_BAD=$((N_BAD + 1)); }
	done
done <<SEL
-R ^t\.c$|c 
-E ^t\.[ab]$|c d 
-R ^t\.[bd]$|b d 
|a b c d 
SEL
[ "$N_BAD" -eq 0 ] || { echo "$N_BAD expectation(s) failed"; exit 1; }
echo "ctest_budget: every selection ran the tests it names"
