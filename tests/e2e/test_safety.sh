# Data safety of a run: the input is never overwritten, a failed or killed
# run leaves no file under a final name, an empty selection stops before
# any export, and names from data stay inside the output folder.
. "$(dirname "$0")/lib.sh"
FX=$DATA/plink

# First line of the fatal message of a run ("" when it did not halt)
halt_msg() {
	plain "$1.err" | sed -n '/\*\*\* HALTED in/,$p' | grep -v -e '^-----' -e 'HALTED in' \
		-e '^ ERROR CODE : ' | head -n 1
}
# Files of the work folder that are or look like results of prefix $1
outputs_of() { find . -maxdepth 1 -name "$1.*" ! -name "$1.log" | sort; }

# d: the small fileset; e, lk: other names of the same files
cp "$FX/fx.bed" d.bed; cp "$FX/fx.bim" d.bim; cp "$FX/fx.fam" d.fam
sum_d=$(cat d.bed d.bim d.fam | cksum)
ln -s d.bed lk.bed; ln -s d.bim lk.bim; ln -s d.fam lk.fam
ln d.bed e.bed; cp d.bim e.bim; cp d.fam e.fam
# f: a copy, whose .fam is d's in one case
cp d.bed f.bed; cp d.bim f.bim; cp d.fam f.fam
mkdir sub
# a family identifier that would leave the folder, one with '..'
sed -e 's/^F1 /..\/up /' d.fam >up.fam; cp d.bed up.bed; cp d.bim up.bim
sed -e 's/^F1 /a..b /' d.fam >dd.fam; cp d.bed dd.bed; cp d.bim dd.bim

# name | exit status | first line of the message | arguments
CASES=$(cat <<'EOF'
inplace|1|Export file [d.bed] is the input file [d.bed] of this run and cannot be overwritten, choose another --out|--bed d --chr 1 --makebed --out d
inplace_dot|1|Export file [./d.bed] is the input file [d.bed] of this run and cannot be overwritten, choose another --out|--bed d --makebed --out ./d
inplace_sub|1|Export file [sub/../d.bed] is the input file [d.bed] of this run and cannot be overwritten, choose another --out|--bed d --makebed --out sub/../d
inplace_link|1|Export file [lk.bed] is the input file [d.bed] of this run and cannot be overwritten, choose another --out|--bed d --makebed --out lk
inplace_hard|1|Export file [e.bed] is the input file [d.bed] of this run and cannot be overwritten, choose another --out|--bed d --makebed --out e
inplace_fam|1|Export file [d.fam] is the input file [d.fam] of this run and cannot be overwritten, choose another --out|--bed f --fam d.fam --makebed --out d
inplace_list|1|Export file [d.variant.lst] is the input file [d.variant.lst] of this run and cannot be overwritten, choose another --out|--bed d --selvariant d.variant.lst --listvariant --out d
novariant_chr|1|No variant left to analysis in dataset (all [17] variants were removed by the selections and filters)|--bed d --chr 18 --makebed --out nv
novariant_list|1|No variant left to analysis in dataset (all [17] variants were removed by the selections and filters)|--bed d --remvariant all.lst --makebed --listvariant --out nvl
nosample|1|No sample left to analysis in dataset|--bed d --remsamp d.fam --makebed --out ns
famsplit_up|1|Family identifier [../up] cannot be used in a file name by --famsplit (it must not be empty nor hold '/', '\', '..' or control characters)|--bed up --makebed --famsplit --out fs1
famsplit_dots|1|Family identifier [a..b] cannot be used in a file name by --famsplit (it must not be empty nor hold '/', '\', '..' or control characters)|--bed dd --makebed --famsplit --out fs2
copy|0||--bed d --makebed --out copy
novariant_input|0||--bed z --makebed --out zv
EOF
)
# z: a fileset that holds no variant at all (not a selection): converted,
# with a warning
: >z.bim; printf '\154\033\001' >z.bed; cp d.fam z.fam
awk '{ print $2 }' d.bim >all.lst
awk '{ print $2 }' d.bim | head -n 3 >d.variant.lst
while IFS='|' read -r name rc msg args; do
	# shellcheck disable=SC2086
	run "$name" $args
	expect_rc "$name" "$rc"
	got=$(halt_msg "$name")
	[ "$got" = "$msg" ] || fail "$name: message [$got], expected [$msg]"
done <<<"$CASES"

# the inputs are untouched; refused and stopped runs wrote no result
[ "$(cat d.bed d.bim d.fam | cksum)" = "$sum_d" ] || fail "the input fileset changed"
[ "$(cat d.variant.lst)" = "$(awk '{ print $2 }' d.bim | head -n 3)" ] || fail "d.variant.lst changed"
# (a stopped selection writes nothing at all; the --famsplit runs stop at the
# export, after the reports of the finalisation)
for p in nv nvl ns; do
	[ -z "$(outputs_of $p)" ] || fail "$p left: $(outputs_of $p)"
done
[ -z "$(find . -name 'fs[12].*bed*')" ] || fail "--famsplit left $(find . -name 'fs[12].*bed*')"
[ -z "$(find . -name '*.tmp.*')" ] || fail "temporary files left: $(find . -name '*.tmp.*')"
expect_nofile up.fam.bed
expect_file copy.bed
expect_has novariant_input.err "No variant found in the dataset"
expect_file zv.bed

# --- Failed and killed writes ------------------------------------------------
# big: 400 samples x 3000 variants, a .bed of 300 kB; the run may write files
# of 128 kB only, so the .bed write fails half-way
awk 'BEGIN { for (i = 1; i <= 400; i++) printf "F%d S%d 0 0 %d 1\n", i, i, 1 + i % 2 }' >big.fam
awk 'BEGIN { for (j = 1; j <= 3000; j++) printf "1 rs%d 0 %d A C\n", j, 1000 + j }' >big.bim
{ printf '\154\033\001'; head -c 300000 /dev/zero | tr '\0' '\155'; } >big.bed
# an older result under the final names survives
printf 'old\n' >bf.bed; printf 'old\n' >bf.bim; printf 'old\n' >bf.fam
# shellcheck disable=SC2016
(trap '' XFSZ; ulimit -f 128; exec "$KORVAN" --bed big --makebed --out bf) \
	>fail.out 2>fail.err </dev/null
echo $? >fail.rc
expect_rc fail 1
case $(halt_msg fail) in
	"Failed to write export file [bf.bed] ("*) ;;
	*) fail "fail: message [$(halt_msg fail)]" ;;
esac
for x in bed bim fam; do [ "$(cat bf.$x)" = old ] || fail "bf.$x was replaced"; done
[ -z "$(find . -name 'bf.*.tmp.*')" ] || fail "the failed run left $(find . -name 'bf.*.tmp.*')"

# the same limit with its signal: the kernel kills the run in the middle of
# the .bed write; only temporary files may stay, and the prefix's lock file,
# which died with its holder and does not block a later run
# (the subshell keeps the shell's "File size limit exceeded" report quiet)
( ulimit -f 128; "$KORVAN" --bed big --makebed --out bk >kill.out 2>kill.err </dev/null ) 2>/dev/null
echo $? >kill.rc
expect_rc kill 153
[ -z "$(outputs_of bk | grep -v '\.tmp\.' | grep -vx './bk.lock')" ] || fail "the killed run left $(outputs_of bk)"
[ -n "$(find . -name 'bk.bed.tmp.*')" ] || fail "the killed run did not reach the .bed"

# a file written in place (a link to a full device) that fails: no other
# file of the set takes its name
if [ -w /dev/full ]; then
	ln -s /dev/full full.bim
	run full --bed d --makebed --out full
	expect_rc full 1
	case $(halt_msg full) in
		"Failed to write export file [full.bim] ("*) ;;
		*) fail "full: message [$(halt_msg full)]" ;;
	esac
	expect_nofile full.bed
	expect_nofile full.fam
fi

# --- The log -----------------------------------------------------------------
if [ -w /dev/full ]; then
	ln -s /dev/full nolog.log
	run nolog --bed d --freq --out nolog
	expect_rc nolog 0
	expect_has nolog.err "Failed to write log file [nolog.log] (No space left on device), the log of this run is incomplete"
	expect_file nolog.founders.maf
fi

finish
