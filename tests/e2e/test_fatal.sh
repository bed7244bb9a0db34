# Fatal errors: the block on standard error and in the log, status 1.
. "$(dirname "$0")/lib.sh"

check_fatal() {  # name, code name, message, args...
	local name=$1 code=$2 msg=$3; shift 3
	run "$name" "$@"
	expect_rc "$name" 1
	expect_has "$name.err" " *** HALTED in ["
	[ -n "$code" ] && expect_has "$name.err" " ERROR CODE : $code"
	expect_has "$name.err" "$msg"
}

check_fatal chrwise CANT_OPT_W_OTHEROPT "[--chrwise] option is not allowed with [--chr] option" \
	--chrwise --chr 1 --out cw
expect_has cw.log " ERROR CODE : CANT_OPT_W_OTHEROPT"
expect_has cw.log "[--chrwise] option is not allowed with [--chr] option"
expect_has cw.log " *** HALTED in [main], after ["

check_fatal unknown INVL_OPTNAME "Argument [--nosuchoption] is not valid option name" --nosuchoption
check_fatal dup DUPL_OPTION "Option [--out] allocated twice, check the command line!" --out a --out b
check_fatal noval NULL_OPTVALUE "Option [--seed] requires value, but no value found" --seed
check_fatal badint SYST_INVL_NUMBEROPTVAL "for integer option [--thread]" --thread many
check_fatal excl CANT_EXCL_OPT "[--filgenic] option and [--filintergenic] option are mutually exclusive!" \
	--filgenic --filintergenic
check_fatal phased CANT_EXCL_OPT "[--phasedonly] option and [--unphasedonly] option are mutually exclusive!" \
	--phasedonly --unphasedonly
check_fatal sep "" "--sep must be single character!" --sep ab
# a fatal error in quiet mode still reports
check_fatal quiet CANT_OPT_W_OTHEROPT "not allowed with [--chr]" --quiet --chrwise --chr 2 --out q
expect_has q.log " ERROR CODE : CANT_OPT_W_OTHEROPT"
# a log that cannot be created
check_fatal nolog FAIL_INIT_LOG "Folder [no/such/dir] of output prefix [no/such/dir/x] given to --out does not exist" --out no/such/dir/x

finish
