# The Snakemake example (examples/snakemake/Snakefile) on the example data:
# the relatedness matrix made once, the score test run per chromosome under
# it (the first job writing the eigendecomposition, the others reading it),
# and the joined table byte for byte the table of a single run.  Skipped,
# with a message, where snakemake is not installed.
. "$(dirname "$0")/lib.sh"
if ! command -v snakemake >/dev/null 2>&1; then
	echo "skipped: snakemake is not installed (Debian: apt-get install -y snakemake)"
	exit 0
fi
EX=$(cd "$DATA/../../examples" && pwd)
snakemake -q -s "$EX/snakemake/Snakefile" --cores 2 --directory "$WORK" \
	--config korvan="$KORVAN" bed="$EX/example" args= out="$WORK/snake" >snake.out 2>&1 ||
	{ cat snake.out; fail "the workflow failed"; }
run single --bed "$EX/example" --scoretest --out single
expect_rc single 0
cmp -s snake/study.scoretest.res single.scoretest.res || fail "joined table differs from the single run's"
for c in 1 2 3; do expect_file "snake/chr$c.scoretest.res"; done
expect_lacks snake/chr1.log "Cached eigendecomposition"
for c in 2 3; do expect_has "snake/chr$c.log" "Cached eigendecomposition"; done
[ "$(wc -l <snake/study.scoretest.res)" = 301 ] || fail "joined table: not 300 variants and the header"
finish
