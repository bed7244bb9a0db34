# Developer self-tests at the end of start-up.  --testmatrix (five sizes up
# to 5000 x 5000, minutes) is run by bench/run_selftest_matrix.sh, not here;
# its checks are unit tests on small sizes.
. "$(dirname "$0")/lib.sh"

run func --testfunc --out func
expect_rc func 0
expect_has func.log "[print] OP : !="
expect_has func.log "[test_function] false"
expect_has func.log "Testing size [9876540]..."
expect_has func.log "SSE diff = "
expect_has func.out "Open [~/a] ["
expect_has func.out "Open [~wkekf] ["
expect_has func.err "successfully complete"
# no reference server here (the host is a closed local port): the fetch
# reports its failure and the checks go on; the container file is written
expect_has func.out "Not Connected."
[ -s func.hoho ] && [ "$(wc -c < func.hoho)" -eq 40088 ] || fail "func.hoho missing or not 40088 bytes"

run mf --testmatfunc --out mf
expect_rc mf 1
expect_has mf.err "t-distribution x 2 df 1 : 0.852416"
expect_has mf.err "--testmatfunc cannot performed without R functionality"

# the class check stops before the function test would run
run mc --testmatclass --testfunc --out mc
expect_rc mc 1
expect_has mc.err "--testmatclass cannot performed without R functionality"
expect_lacks mc.err "Testing size"

finish
