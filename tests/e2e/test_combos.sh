# Analyses alone, with their modifiers and together: the table of
# tests/e2e/combos.tsv (its head says how to read it) on the tiny fixtures
# of tests/data/combos (make_combos.py).  A row fails when its run
#  - stops on a FATAL ERROR or a SYSERR, crashes or times out;
#  - stops with an "allocated twice" or "Only one" message, or another
#    halt naming something twice or only one, that its expectation does
#    not name;
#  - does not meet its expectation: runs (status 0), stops with the
#    expected message, or changes (or keeps) the table a modifier acts on;
#  - of a pair: writes a table of one of the two analyses that differs from
#    the analysis's run alone, column by column, where nothing couples them.
# Environment:
#   KORVAN_COMBOS=REGEX   run only the rows whose name matches (and the runs
#                         alone they compare with), e.g. 'genetest|skato'
#   KORVAN_COMBOS_JOBS=N  runs at a time (default 2)
#   KORVAN_COMBOS_LIST=1  print the rows and their count, run nothing
# A row that an xfail line of the table names is a fault not mended yet:
# its failure is reported as XFAIL, and its passing fails the test.
. "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
export KORVAN WORK
JOBS=${KORVAN_COMBOS_JOBS:-2}

awk -v D="$DATA/combos" -f "$HERE/combos_cases.awk" "$HERE/combos.tsv" >cases.tsv
if grep -q '^TABLE:' cases.tsv || [ ! -s cases.tsv ]; then
	grep '^TABLE:' cases.tsv
	fail "combos.tsv does not read"
	finish
fi
count_rows() {
	cut -f2 "$1" | awk -F: '{ n[$1]++; t++ } END {
		printf "%d rows: %d alone, %d with a modifier, %d pairs, %d pairs with a shared modifier\n",
			t, n["alone"], n["mod"], n["pair"], n["share"] }'
}
if [ -n "${KORVAN_COMBOS:-}" ]; then
	awk -F'\t' -v re="$KORVAN_COMBOS" '$2 ~ re' cases.tsv >selected.tsv
else
	cp cases.tsv selected.tsv
fi
if [ -n "${KORVAN_COMBOS_LIST:-}" ]; then
	cut -f2,3 selected.tsv
	count_rows selected.tsv
	exit 0
fi
# the rows selected and the runs they compare with
awk -F'\t' 'NR == FNR { n = split($4, r, " "); for (i = 1; i <= n; i++) { sub(/!.*/, "", r[i]); need[r[i]] = 1 }
		sel[$1] = 1; next }
	($1 in sel) || ($1 in need)' selected.tsv cases.tsv >torun.tsv

# run_case LINE: runs one row of torun.tsv in c/NUMBER and leaves its
# verdict there
run_case() {
	local num id ex refs args d
	IFS=$'\t' read -r num id ex refs args <<<"$1"
	d=$WORK/c/$num
	mkdir -p "$d"
	printf '%s\n' "$args" >"$d/args.out"
	set -f
	# shellcheck disable=SC2086
	timeout 120 "$KORVAN" $args --seed 1 --thread 1 --out "$d/r" >"$d/run.out" 2>"$d/run.err" </dev/null
	echo $? >"$d/run.rc"
	set +f
	cat "$d/run.out" "$d/run.err" | sed -e 's/\x1b\[[0-9;]*m//g' >"$d/msgs.out"
	judge "$num" "$id" "$ex" "$refs" >"$d/verdict.out"
}
# the message texts of a run, colours stripped
texts() { cat "$1/msgs.out"; }
# scan DIR: the run's FATAL ERROR and SYSERR lines and the first line of a
# halted run's message, into DIR/fatal, DIR/syserr and DIR/halt
scan() {
	awk -v d="$1" 'BEGIN { f = d "/fatal.out"; s = d "/syserr.out"; m = d "/halt.out"; printf "" >f; printf "" >s; printf "" >m }
		/FATAL ERROR/ && !nf { print >f; nf = 1 }
		/SYSERR/ && !ns { print >s; ns = 1 }
		/\*\*\* HALTED/ { h = 1; next }
		h && /^-+$/ { next }
		h && /^ ERROR CODE/ { next }
		h && !nm { print >m; nm = 1 }' "$1/msgs.out"
}
# same_table REF NEW: every column of REF is in NEW (the k-th column of a
# name with the k-th of that name) with the same values, row for row (two
# numbers of more than ten digits within 1e-10 of each other count as the
# same: rounding of a computation taken in another order); a file without a
# tab-separated header must be the same bytes.  The lines that carry the
# command line (VCF ##KORVAN lines) are left out
same_table() {
	local a=$1 b=$2
	cmp -s "$a" "$b" && return 0
	if grep -qv '^##KORVAN' "$a" 2>/dev/null && cmp -s <(grep -v '^##KORVAN' "$a") <(grep -v '^##KORVAN' "$b"); then
		return 0
	fi
	head -1 "$a" | grep -q $'\t' || { echo "differs"; return 1; }
	awk -F'\t' 'FNR == 1 && NR == FNR { nc = NF; for (i = 1; i <= NF; i++) { c[$i]++; key[i] = $i SUBSEP c[$i]; nm[i] = $i } next }
		NR == FNR { ref[FNR] = $0; nr = FNR; next }
		FNR == 1 { for (i = 1; i <= NF; i++) { d[$i]++; pos[$i SUBSEP d[$i]] = i }
			for (i = 1; i <= nc; i++) if (!(key[i] in pos)) { print "lacks column " nm[i]; bad = 1; exit 1 }
			next }
		function near(x, y,    m) {
			if (length(x) < 12 || x !~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/ || y !~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/) return 0
			m = (x < 0 ? -x : x); if ((y < 0 ? -y : y) > m) m = (y < 0 ? -y : y)
			return (x - y <= 1e-10 * m && y - x <= 1e-10 * m)
		}
		{ split(ref[FNR], r, "\t")
			for (i = 1; i <= nc; i++) if (r[i] != $(pos[key[i]]) && !near(r[i], $(pos[key[i]]))) {
				print "row " FNR - 1 " column " nm[i] ": " r[i] " alone, " $(pos[key[i]]) " here"; bad = 1; exit 1 } }
		END { if (!bad && FNR != nr) { print FNR - 1 " rows, " nr - 1 " alone"; exit 1 } }' "$a" "$b"
}
# judge NUM ID EXPECT REFS: nothing when the row holds, else its failure
judge() {
	local num=$1 id=$2 ex=$3 refs=$4 d=$WORK/c/$1 rc msg why="" r f t ok m
	rc=$(<"$d/run.rc")
	scan "$d"
	msg=$(<"$d/halt.out")
	local want=""
	case $ex in halt:*) want=${ex#halt:} ;; esac
	if [ "$rc" = 124 ]; then why="timed out"
	elif [ "$rc" -gt 1 ]; then why="exit status $rc (crash)"
	elif [ -s "$d/fatal.out" ]; then why="FATAL ERROR"
	elif [ -s "$d/syserr.out" ]; then why="SYSERR: $(cat "$d/syserr.out")"
	elif [ -n "$msg" ] && printf '%s' "$msg" | grep -qiE 'twice|only one' && { [ -z "$want" ] || [[ $msg != *"$want"* ]]; }; then
		why="stops: $msg"
	fi
	if [ -z "$why" ]; then
		case $ex in
		run|differs:*|same:*) [ "$rc" = 0 ] || why="stops: ${msg:-exit status $rc}" ;;
		run~*)
			# a halt naming an option one analysis brings among the other's
			# modifiers is justified by the command line
			if [ "$rc" != 0 ]; then
				ok=
				IFS=',' read -ra m <<<"${ex#run~}"
				for t in "${m[@]}"; do [[ $msg == *"[$t]"* || $msg == *"$t "* ]] && ok=1; done
				[ -n "$ok" ] || why="stops: ${msg:-exit status $rc}"
			fi ;;
		halt:*) if [ "$rc" = 0 ]; then why="runs, expected: $want"
			elif ! grep -qF -- "$want" "$d/msgs.out"; then why="stops with: $msg; expected: $want"; fi ;;
		any:*)
			# one of the refusals, or a halt naming an option one brings
			# among the other's modifiers
			local msgs=${ex#any:} opts=
			[[ $msgs == *"~run~"* ]] && opts=${msgs##*~run~}
			msgs=${msgs%~run*}
			if [ "$rc" = 0 ]; then why="runs, expected one of the refusals: $msgs"
			else
				ok=
				IFS='|' read -ra m <<<"$msgs"
				for t in "${m[@]}"; do grep -qF -- "$t" "$d/msgs.out" && ok=1; done
				IFS=',' read -ra m <<<"$opts"
				for t in "${m[@]}"; do [[ $msg == *"[$t]"* || $msg == *"$t "* ]] && ok=1; done
				[ -n "$ok" ] || why="stops with: $msg; expected one of: $msgs"
			fi ;;
		clean) ;;
		esac
	fi
	# the tables against the runs they are compared with
	if [ -z "$why" ] && [ "$rc" = 0 ]; then
		[ "$refs" = - ] && refs=
		for r in $refs; do
			local rn=${r%%!*} ex_t="" rd
			[[ $r == *!* ]] && ex_t=${r#*!}
			rd=$WORK/c/$rn
			[ -f "$rd/run.rc" ] && [ "$(<"$rd/run.rc")" = 0 ] || continue
			case $ex in
			differs:*|same:*)
				t=${ex#*:}
				if [ ! -f "$d/r.$t" ]; then why="no table $t"
				elif cmp -s "$rd/r.$t" "$d/r.$t"; then [ "${ex%%:*}" = differs ] && why="$t is the one of the run alone"
				else [ "${ex%%:*}" = same ] && why="$t differs from the run alone"; fi
				continue ;;
			esac
			[ "$ex_t" = "*" ] && continue
			for f in "$rd"/r.*; do
				t=${f#"$rd"/r.}
				[ "$t" = log ] && continue
				[[ ",$ex_t," == *",$t,"* ]] && continue
				if [ ! -f "$d/r.$t" ]; then why="$why; no $t (written alone)"; continue; fi
				m=$(same_table "$f" "$d/r.$t") || why="$why; $t ${m:-differs} (alone: row $rn)"
			done
		done
		why=${why#; }
	fi
	[ -z "$why" ] && return 0
	printf 'FAIL %s: %s\n    korvan %s --seed 1 --thread 1\n' "$id" "$why" "$(cat "$d/args.out")"
}
export -f run_case texts scan same_table judge

# the runs the others compare with first, then the others
mkdir -p c
awk -F'\t' '$4 == "-"' torun.tsv | xargs -d '\n' -P "$JOBS" -n 1 bash -c 'run_case "$1"' _
awk -F'\t' '$4 != "-"' torun.tsv | xargs -d '\n' -P "$JOBS" -n 1 bash -c 'run_case "$1"' _

# the rows of a fault not mended yet (xfail lines): their failure is
# reported and not counted, and such a row that passes fails the test, so
# that its line goes when the fault is mended
awk -F'\t' '$1 == "xfail" { print $2 "\t" $3 }' "$HERE/combos.tsv" >xfail.tsv
NFAIL=0
while IFS=$'\t' read -r num id _; do
	why=$(awk -F'\t' -v r="$id" '$1 == r { print $2; exit }' xfail.tsv)
	if [ -n "$why" ]; then
		if [ -s "c/$num/verdict.out" ]; then echo "XFAIL $id ($why)"
		else echo "FAIL $id: passes, its xfail line in combos.tsv is to go"; NFAIL=$((NFAIL + 1)); fi
	elif [ -s "c/$num/verdict.out" ]; then cat "c/$num/verdict.out"; NFAIL=$((NFAIL + 1)); fi
done <selected.tsv
count_rows selected.tsv
[ "$NFAIL" -eq 0 ] || fail "$NFAIL of the rows failed"
finish
