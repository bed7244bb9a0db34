# The run frame: banner, features, completion, log, exit codes.
. "$(dirname "$0")/lib.sh"

# No input option (only --thread): banner, features, no dataset,
# completion line, res.log.
# The zlib version reported is the one of the library the binary loads
# (taken from the file name of the shared library it resolves to)
ZV=$(readlink -f "$(ldd "$KORVAN" 2>/dev/null | awk '/libz\.so/ { print $3 }')" 2>/dev/null |
	sed -n 's/.*libz\.so\.\([0-9][0-9.]*[0-9]\)$/\1/p')
[ -n "$ZV" ] || ZV=$(grep -h '#define ZLIB_VERSION' /usr/include/zlib.h | cut -d'"' -f2)
run plain --thread 1
expect_rc plain 0
expect_has plain.err " KORVAN - "
expect_has plain.err " Version 1.3.2"
expect_has plain.err "-------------------------------------------------------------"
expect_has plain.err "Compiled features : zlib(ver. $ZV) SSE precise symmetry"
expect_has plain.err "No dataset were found, stop analyses"
expect_has plain.err "KORVAN successfully complete at ["
expect_file res.log
expect_lacks res.log $'\033'
expect_has res.log "[qzInit] Compiled features : zlib(ver. $ZV) SSE precise symmetry"
expect_has res.log "[qzInit] [NOTE] Random seed set to"
expect_has res.log "[logSet] [OUTPUT] Execution log is exported to [res.log]"
expect_has res.log "[korvan_analysis] No dataset were found, stop analyses"
expect_has res.log "KORVAN successfully complete at ["
head -1 res.log | grep -qx -- "-------------------------------------------------------------" \
	|| fail "log does not begin with the banner"
# the screen shows what the log holds, minus the colour codes and name tags
plain plain.err | grep -qF "[korvan_analysis] No dataset were found" || fail "screen text"

# --version: version line, status 0, no log file
rm -f res.log
run version --version
expect_rc version 0
expect_has version.err "KORVAN version : 1.3.2"
expect_nofile res.log
# the version line is all it prints (no banner, option report or features),
# under its long and its short name; an unknown option beside it still
# stops the run
for v in --version -v; do
	run version "$v"
	expect_rc version 0
	[ "$(plain version.err)" = "[qzInit] KORVAN version : 1.3.2" ] ||
		fail "$v prints more than its line: $(head -3 version.err)"
done
run versionbad --version --nosuchoption
expect_rc versionbad 1
expect_has versionbad.err "Argument [--nosuchoption] is not valid option name"

# --citation: the log exists
run cite --citation --out cit
expect_rc cite 0
expect_has cite.err "KORVAN citation : <NA>"
expect_file cit.log
expect_has cit.log "KORVAN citation : <NA>"
expect_nofile cit.lock

# --quiet in any letter case: nothing on screen, log still created
for q in --quiet --QUIET --Quiet; do
	rm -f res.log
	run quiet "$q"
	expect_rc quiet 0
	expect_empty quiet.err
	expect_file res.log
done
run quietver --quiet --version
expect_rc quietver 0
expect_empty quietver.err

# --seed is reported and fixed
run seed --seed 42 --out s42
expect_has s42.log "Random seed set to 42"

# --out names the log
run out --out my.prefix
expect_file my.prefix.log

finish
