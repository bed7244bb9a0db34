#!/bin/bash
# --quiet silences the console only: nothing is written there, and the log
# holds what the same run without --quiet logs.
source "$(dirname "$0")/lib.sh"
R=$DATA/plink/rnd

# nothing on the console, and the log holds what the run without --quiet
# logs (times, dates and the command line aside)
run loud --bed "$R" --freq all --hwe all --ld --makebed --out loud --seed 1
run quiet --bed "$R" --freq all --hwe all --ld --makebed --out quiet --seed 1 --quiet
expect_rc quiet 0
expect_empty quiet.err
expect_empty quiet.out
norm() { sed -E -e 's/\x1b\[[0-9;]*m//g' -e 's/\[[0-9.]+[a-z]*sec\.\]//g' \
	-e 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}//g' -e 's/quiet|loud/X/g' "$1" | grep -v 'Run korvan as'; }
[ -s quiet.log ] || fail "quiet.log is empty"
diff <(norm loud.log) <(norm quiet.log) >quiet.diff || fail "the quiet log differs: $(head -5 quiet.diff)"
expect_has quiet.log "Variant MAF using all samples is exported to [quiet.all.maf]"
finish
