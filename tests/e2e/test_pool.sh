# The worker pool at start-up: thread counts above the processor count are
# reduced with a note; the run still completes.
. "$(dirname "$0")/lib.sh"

NCPU=$(getconf _NPROCESSORS_ONLN)
WANT=$((NCPU + 5))
run many --thread "$WANT" --out many
expect_rc many 0
expect_has many.log "[init] [NOTE] Number of threads adjusted [$WANT] to [$NCPU] for performance"
expect_has many.log "[init] Initialized with [$NCPU] out of maximum [$NCPU] threads"
expect_has many.log "KORVAN successfully complete at ["
plain many.err | grep -qF "Number of threads adjusted [$WANT] to [$NCPU] for performance" \
	|| fail "screen lacks the note"

run one --thread 1 --out one
expect_rc one 0
expect_has one.log "[init] Initialized with [1] out of maximum [$NCPU] threads"
expect_lacks one.log "adjusted"
finish
