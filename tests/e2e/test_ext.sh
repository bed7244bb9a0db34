# Extensions (--ext): the test object (tests/ext/testext.c, built beside the
# korvan binary) marks its load and unload in $KORVAN_TESTEXT_MARK.  Named on
# the command line it is loaded once, closed, and the run goes on; named in
# a --runas file or in KORVAN.cnf it is never loaded.
. "$(dirname "$0")/lib.sh"
EXT=$(dirname "$KORVAN")/testext.so
[ -f "$EXT" ] || { echo "FAIL: no $EXT"; exit 1; }
FX=$DATA/plink/fx
export KORVAN_TESTEXT_MARK=$WORK/mark

run ok --bed "$FX" --ext "$EXT,$EXT[opt=1]" --out ok
expect_rc ok 0
printf 'load\nunload\nload\nunload\n' | cmp -s - mark || fail "two loads, each closed: $(cat mark)"
expect_has ok.err "[2] external scripts found, try to execute..."
expect_has ok.err "successfully complete"

# a bare name is a file of the current folder
rm -f mark
cp "$EXT" ./local.so
run bare --bed "$FX" --ext local.so --out bare
expect_rc bare 0
printf 'load\nunload\n' | cmp -s - mark || fail "bare name loaded"

# failures name the element; the elements before it were loaded
rm -f mark
run bad --bed "$FX" --ext "$EXT,nosuch.so" --out bad
expect_rc bad 1
expect_has bad.err "External load failed [nosuch.so]"
printf 'load\nunload\n' | cmp -s - mark || fail "first element loaded before the failure"
run unclosed --bed "$FX" --ext "$EXT[a" --out unclosed
expect_rc unclosed 1
expect_has unclosed.err "Option delimiter '[' assigned, but not closed with ']'"

# --R is accepted and changes nothing
run r --bed "$FX" --R --miss --out r
run nor --bed "$FX" --miss --out nor
expect_rc r 0
cmp -s r.variant.miss.lst nor.variant.miss.lst || fail "--R changed the run"

# an options file never loads code
rm -f mark
printf -- '--ext %s\n' "$EXT" >opts.txt
run runas --bed "$FX" --runas opts.txt --out runas
expect_rc runas 0
expect_nofile mark

finish
