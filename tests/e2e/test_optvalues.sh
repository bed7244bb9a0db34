# Bad option values and option files: each is refused with its exit status
# and the first line of its message, before anything is allocated or read
# in bulk; values that used to exhaust the memory are refused or run in
# bounded memory; the missingness test gives NA where it cannot compare.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink

# The binary is copied here so that a configuration file can sit beside it
mkdir bin && cp "$KORVAN" bin/korvan || exit 1
KORVAN=$PWD/bin/korvan

# First line of the message of a fatal error (after the banner and the
# error code, when there is one)
msg1() {
	plain "$1" | awk '/\*\*\* HALTED in/ { h=1; next }
		h && /^---/ { next } h && /^ ERROR CODE/ { next } h { print; exit }'
}
# check <name> <status> <first message line ("" for none)> <args...>
check() {
	local name=$1 rc=$2 msg=$3; shift 3
	run "$name" "$@"
	expect_rc "$name" "$rc"
	if [ -n "$msg" ]; then
		[ "$(msg1 "$name.err")" = "$msg" ] ||
			fail "$name: message [$(msg1 "$name.err")], expected [$msg]"
	fi
}

printf '1 0 4294967396\n' >ranges.big
printf '1 0 100000\n' >ranges.ok

# Ranges: an end left out, swapped ends, positions beyond 32 bits
check ge 1 "Invalid range value [>=] of option [--filmaf]" --bed "$FX/fx" --filmaf '>='
check tilde 1 "Invalid range value [~] of option [--filmaf]" --bed "$FX/fx" --filmaf '~'
check empty 1 "Invalid range value [[,]] of option [--filmaf]" --bed "$FX/fx" --filmaf '[,]'
check swapped 1 "Invalid range [[0.5,0.1]] of option [--filmaf], its low end is above its high end" \
	--bed "$FX/fx" --filmaf '[0.5,0.1]'
check swapgd 1 "Invalid range [2~1] of option [--incgdist], its low end is above its high end" \
	--bed "$FX/fx" --incgdist '2~1'
check big32 1 "Invalid value [17[0,4294967396]] for --incrange, stopped from [17[0,4294967396]], # elements [2]" \
	--bed "$FX/fx" --incrange '17[0,4294967396]'
check bigfil 1 "Invalid value [1[4294967296,4294967297]] for --filrange" \
	--bed "$FX/fx" --filrange '1[4294967296,4294967297]'
check bigfile 1 "Invalid format for range list file [ranges.big] at line [1]" \
	--bed "$FX/fx" --incrange ranges.big
check okrange 0 "" --bed "$FX/fx" --incrange '1[0,1000],2[0,4294967295]' --filmaf '[0,0.01]'
expect_has okrange.err "2 ranges retrived to select"
check okfile 0 "" --bed "$FX/fx" --incrange ranges.ok

# Values that ask for more memory than the machine has are refused with the
# amounts; --window is indexed in memory that does not grow with the window
check randpheno 1 "" --bed "$FX/fx" --randpheno 1e9
expect_has randpheno.err "Option [--randpheno 1000000000] needs ["
expect_has randpheno.err "of memory for the phenotype matrix, more than this machine has ["
# (a sanitizer build maps terabytes of shadow memory: no address-space cap)
CAP="ulimit -v 500000"
ldd "$KORVAN" 2>/dev/null | grep -q -E 'lib[at]san' && CAP=":"
($CAP; "$KORVAN" --bed "$FX/fx" --nodata --filmac '[0,0]' --window 100000000 \
	--out win >win.out 2>win.err; echo $? >win.rc)
expect_rc win 0
expect_has win.err "[6] variants were filtered by --window"

# Options files: a value-less option at the end takes its default as on the
# command line, or stops naming the file and line; binary data is no
# options file
printf -- "--bed %s\n--out\n" "$FX/fx" >outlast.opt
check outlast 0 "" --runas outlast.opt
expect_file res.log
printf -- "--seed 3\n--bed\n" >bedlast.opt
check bedlast 1 "Option [--bed] requires value, but no value found" --runas bedlast.opt
expect_has bedlast.err " (in options file [bedlast.opt] line [2])"
printf -- "--seed 3\n\n--thread 2x\n" >badval.opt
check badval 1 "SYSERR : Invalid option parameter [2x] for integer option [--thread]" --runas badval.opt
expect_has badval.err " (in options file [badval.opt] line [3])"
# (without its zero bytes, which the input stream refuses before any reader)
head -c 64 "$FX/fx.bed" | tr -d '\000' >garbage.opt
check garbage 1 "Line [1] of options file [garbage.opt] holds the control character [0x1b]: not a text file of options" \
	--runas garbage.opt

# The configuration file beside the executable: its errors name it and the line
printf -- "--seed 3\n--nosuchoption 1\n" >bin/KORVAN.cnf
check cnfname 1 "Argument [--nosuchoption] is not valid option name" --bed "$FX/fx"
expect_has cnfname.err " (in configuration file [$PWD/bin/KORVAN.cnf] line [2])"
printf -- "--thread 2\n" >bin/KORVAN.cnf
check cnfdup 1 "Option [--thread] allocated twice, check the command line!" --bed "$FX/fx" --thread 3
expect_has cnfdup.err " (in configuration file [$PWD/bin/KORVAN.cnf] line [1])"
printf -- "--thread\n" >bin/KORVAN.cnf
check cnflast 0 "" --bed "$FX/fx" --out cnflast
expect_has cnflast.log "Initialized with [1] out of maximum"
rm bin/KORVAN.cnf

# --mistest without controls (every phenotype is a case): NA, not p = 1, and
# the filters leave the untested variants alone
cp "$FX/fx.bed" nc.bed && cp "$FX/fx.bim" nc.bim || exit 1
awk '{ $6 = ($6 == -9 ? -9 : 2); print }' "$FX/fx.fam" >nc.fam
check nocontrol 0 "" --bed nc --mistest --out nc
expect_has nocontrol.err "[1]th phenotype [PHENOTYPE] has no control, its --mistest p-values are NA"
awk -F'\t' 'NR > 1 && $5 != "NA" { bad = 1 } END { exit bad || NR != 18 }' nc.mistest.res ||
	fail "--mistest without controls: $(head -3 nc.mistest.res)"
check ncinc 0 "" --bed nc --incmistest '[0,0.5]' --makebed --out ncinc
[ "$(wc -l <ncinc.bim)" = 17 ] || fail "--incmistest without controls kept $(wc -l <ncinc.bim) of 17"
awk '{ $6 = ($6 == -9 ? -9 : 1); print }' "$FX/fx.fam" >nca.fam
cp nc.bed nca.bed && cp nc.bim nca.bim
check nocase 0 "" --bed nca --mistest --out nca
expect_has nocase.err "[1]th phenotype [PHENOTYPE] has no case, its --mistest p-values are NA"
# with cases and controls the p-values are numbers
check both 0 "" --bed "$FX/fx" --mistest --out both
awk -F'\t' 'NR > 1 && $5 == "NA" { bad = 1 } END { exit bad }' both.mistest.res ||
	fail "--mistest with cases and controls gave NA"
expect_lacks both.err "has no c"
# the tested phenotype is the loaded one; a simulated one replaces it later
check randbin 0 "" --bed "$FX/fx" --mistest --randbinpheno --out randbin
expect_has randbin.err "--mistest tests the phenotype loaded with the dataset, which --randbinpheno replaces later: the tested phenotype is not the exported one"

finish
