#!/usr/bin/env bash
# Guards the source checkout against the test suite: every test writes under
# a temporary folder of its own, never into the checkout nor into the
# folder the unit tests run in.
#   checkout_clean.sh before <source dir> <state file> <unit test folder>
#   checkout_clean.sh after  <source dir> <state file> <unit test folder>
# "before" records the checkout's new files (untracked and not ignored) and
# empties the unit test folder; "after" fails when the checkout shows a new
# file it did not show before or when the unit test folder holds anything.
# (Tracked files are left out: a developer may edit them while the tests
# run.)
set -u
mode=$1 src=$2 state=$3 cwd=$4
status() {
	if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
		git -C "$src" status --porcelain --untracked-files=all | grep '^??' || true
	fi
}
case $mode in
before)
	status >"$state"
	rm -rf "$cwd" && mkdir -p "$cwd"
	;;
after)
	bad=0
	if [ -f "$state" ]; then
		new=$(status | grep -vxF -f "$state" || true)
		if [ -n "$new" ]; then
			echo "the tests wrote new files into the checkout $src:"
			echo "$new"
			bad=1
		fi
	fi
	left=$(find "$cwd" -mindepth 1 2>/dev/null)
	if [ -n "$left" ]; then
		echo "the unit tests wrote into their working folder $cwd:"
		echo "$left"
		bad=1
	fi
	[ "$bad" = 0 ] && echo "the checkout and the unit test folder are as before the tests"
	exit "$bad"
	;;
*)
	echo "usage: $0 before|after <source dir> <state file> <unit test folder>"
	exit 2
	;;
esac
