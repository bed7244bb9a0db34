#!/usr/bin/env bash
# Compares what two korvan builds write: runs every tests/e2e/test_*.sh with
# each binary (as CTest runs them: the binary and tests/data) and compares
# every file the scripts leave in their work folders, byte for byte.
#
#   bash scripts/compare_tables.sh OLD_KORVAN NEW_KORVAN [JOBS]
#
# Prints each differing file, each file only one build wrote and each script
# whose pass or fail differs; exits 1 when there is any, 0 when the two
# builds wrote the same.  JOBS scripts run at a time (default 6).
# KORVAN_COMPARE_DIR=DIR keeps the work folders and logs in DIR (default: a
# temporary folder, removed at the end).
#
# Both binaries run from the same path (copied in turn to one folder, with
# the --ext test object testext.so from beside either of them or from
# build/), so that the binary's path reads the same in both; korvan's
# clock seconds stand still (below), so that a run's clock-made random seed
# and the dates it writes are the same in both.  What still differs from
# one run of the same binary to the next is left out:
#   *.log, *.out, *.err   the run logs and console: elapsed times, the
#                         work folder, the pool's use, the order in which
#                         threads' messages come
#   *.rc                  exit statuses: a script's pass or fail is compared
#   *.pid, *.lock, *.tmp.PID.N   process ids and what killed runs left
#   .snakemake/           the workflow tool's own records
#   copies of the binary under test (scripts that put a KORVAN.cnf beside it)
# and, where two files' bytes differ, they are compared once more with the
# work folder's path (/tmp/tmp.XXXXXXXXXX), elapsed times ("12.5 msec.")
# and a console copy's pool figures ("LOG [pool] ...:") put as fixed words,
# a gzipped file by its content (the gzip tool's header holds a time).
# Every other file is compared, and any difference is reported.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OLD_KORVAN NEW_KORVAN [JOBS]" >&2; exit 2; }
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OLD=$(readlink -f "$1")
NEW=$(readlink -f "$2")
JOBS=${3:-6}
for b in "$OLD" "$NEW"; do
	[ -x "$b" ] || { echo "$0: $b is not an executable" >&2; exit 2; }
done
if [ -n "${KORVAN_COMPARE_DIR:-}" ]; then
	OUT=$KORVAN_COMPARE_DIR
	mkdir -p "$OUT"
else
	OUT=$(mktemp -d)
	trap 'rm -rf "$OUT"' EXIT
fi
OUT=$(readlink -f "$OUT")
EXT=""
for b in "$NEW" "$OLD" "$ROOT/build/korvan"; do
	[ -f "$(dirname "$b")/testext.so" ] && { EXT="$(dirname "$b")/testext.so"; break; }
done

# A run takes its random seed (when none is given) and the dates it writes
# (logs, VCF headers, .krv files) from the clock's seconds, time(): in both
# builds' runs that clock stands still at one second for korvan, and for no
# other program
cat >"$OUT/fixtime.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <time.h>
time_t time(time_t* t)
{
	time_t r;
	if (strcmp(program_invocation_short_name, "korvan") == 0)
		r = (time_t)1767225600;	/* 2026-01-01 00:00:00 UTC */
	else {
		time_t (*real)(time_t*) = (time_t (*)(time_t*))dlsym(RTLD_NEXT, "time");
		r = real(NULL);
	}
	if (t) *t = r;
	return r;
}
EOF
cc -shared -fPIC -O2 -o "$OUT/fixtime.so" "$OUT/fixtime.c" -ldl
export LD_PRELOAD="$OUT/fixtime.so${LD_PRELOAD:+:$LD_PRELOAD}"

# run_all <binary> <side>: every script with the binary copied to $OUT/bin;
# work folders in $OUT/<side>/<script>, console and status in
# $OUT/<side>.log/<script>.{txt,rc}
run_all() {
	local bin=$1 side=$2
	rm -rf "$OUT/bin" "$OUT/$side" "$OUT/$side.log"
	mkdir -p "$OUT/bin" "$OUT/$side" "$OUT/$side.log"
	cp "$bin" "$OUT/bin/korvan"
	[ -z "$EXT" ] || cp "$EXT" "$OUT/bin/testext.so"
	ls "$ROOT"/tests/e2e/test_*.sh | OUT=$OUT SIDE=$side ROOT=$ROOT \
		xargs -P "$JOBS" -I{} bash -c '
			n=$(basename "{}" .sh)
			KORVAN_E2E_KEEP="$OUT/$SIDE" bash "{}" "$OUT/bin/korvan" "$ROOT/tests/data" \
				>"$OUT/$SIDE.log/$n.txt" 2>&1 </dev/null
			echo $? >"$OUT/$SIDE.log/$n.rc"'
}
echo "running the scripts with $OLD"
run_all "$OLD" old
echo "running the scripts with $NEW"
run_all "$NEW" new

# Files of either side, as script/path, the left-out kinds dropped
list() { (cd "$OUT/$1" && find . -type f ! -name '*.log' ! -name '*.out' ! -name '*.err' \
	! -name '*.rc' ! -name '*.pid' ! -name '*.lock' ! -regex '.*\.tmp\.[0-9]+\.[0-9]+' \
	! -path '*/.snakemake/*' | sed 's|^\./||' | LC_ALL=C sort); }
# norm <file>: the file as compared when its bytes differ: decompressed when
# gzipped (the gzip tool's header holds the time), with the script's work
# folder, elapsed times and the pool's use figures of a console copy put as
# fixed words
norm() {
	case $1 in *.gz) gzip -dc "$1" ;; *) cat "$1" ;; esac | sed -E \
		-e 's#[^[:space:]]*/tmp\.[A-Za-z0-9]{10}#<work>#g' \
		-e 's#[0-9]+(\.[0-9]+)? ?(msec|sec|min|hr)\.#<time>#g' \
		-e 's#^(LOG \[pool\] [^:]*:).*#\1 <figures>#'
}
DIFFS=0
NFILES=0
while read -r f; do
	NFILES=$((NFILES + 1))
	if [ ! -f "$OUT/old/$f" ]; then echo "only new: $f"; DIFFS=$((DIFFS + 1))
	elif [ ! -f "$OUT/new/$f" ]; then echo "only old: $f"; DIFFS=$((DIFFS + 1))
	elif ! cmp -s "$OUT/old/$f" "$OUT/new/$f" &&
		! { cmp -s "$OUT/old/$f" "$OLD" && cmp -s "$OUT/new/$f" "$NEW"; } &&
		! cmp -s <(norm "$OUT/old/$f") <(norm "$OUT/new/$f"); then
		echo "differs: $f"; DIFFS=$((DIFFS + 1))
	fi
done < <(LC_ALL=C sort -u <(list old) <(list new))
for rc in "$OUT"/old.log/*.rc; do
	n=$(basename "$rc" .rc)
	a=$(cat "$rc"); b=$(cat "$OUT/new.log/$n.rc" 2>/dev/null || echo none)
	[ "$a" = "$b" ] || { echo "script $n: status $a with old, $b with new"; DIFFS=$((DIFFS + 1)); }
	[ "$a" = 0 ] || echo "note: $n fails with old (status $a): $OUT/old.log/$n.txt"
	[ "$b" = 0 ] || echo "note: $n fails with new (status $b): $OUT/new.log/$n.txt"
done
echo "$NFILES files compared, $DIFFS difference(s)"
[ "$DIFFS" -eq 0 ]
