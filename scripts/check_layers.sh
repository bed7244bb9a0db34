#!/usr/bin/env bash
# Fails on an include from a lower layer of the sources to a higher one
# (the rules of docs/development.md, "Layers"):
#   utils/, include/utils/ (with utils/matrices/)  nothing of global/,
#       input/, output/ or analyses/
#   global/, input/, output/ and their include/ folders  no analyses/, but
#       the analysis dispatcher (global/analysis.cpp) and the shared
#       analysis results it hands out (global/analysis_shared.cpp)
#   global/, include/global/  not the readers' line stream (input/stream.h)
#       nor the writers' sinks (output/exporter.h, output/tableexport.h):
#       they read and write through the doors of utils/ (utils/instream.h,
#       utils/outsink.h), but the frame's set-up: the file that installs
#       the doors (global/utilhooks.cpp) and the dataset set-up, which
#       summons the readers and the exports (global/setup.cpp)
#   input/  no output/: the readers write through the sink door
# analyses/ may include anything below it.
# The analyses that take a settings record from the frame read no option:
# the gene tests (analyses/gstest*, skat*, qtest*, rvtdt*, fbskat*) include
# no option header and name no option (OPT_*(, OPTION(), isAssigned(,
# isRequested().  Prints each offending line (file:line: text) and exits 1
# when there is one.
#
#   bash scripts/check_layers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# An include of a path that begins with P (a folder and its slash, or a
# whole file name and its closing quote), written from the include roots
# (include/ and the checkout, see CMakeLists.txt) or relative with ../
inc() { echo "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\.\./)*(include/)?($1)"; }
N_BAD=0
# rule <what> <folders pattern> <allowed file pattern or ''> <folder...>
rule() {
	local what=$1 pat=$2 allow=$3 hits
	shift 3
	hits=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' "$(inc "$pat")" \
		"$@" 2>/dev/null | { if [ -n "$allow" ]; then grep -vE "^($allow):"; else cat; fi; }) || true
	if [ -n "$hits" ]; then
		echo "$what:"
		echo "$hits"
		N_BAD=$((N_BAD + $(echo "$hits" | wc -l)))
	fi
}
rule "utils/ includes a higher layer" '(global|input|output|analyses)/' '' utils include/utils
rule "global/, input/, output/ include analyses/" 'analyses/' \
	'global/analysis\.cpp|global/analysis_shared\.cpp' \
	global input output $(ls -d include/global include/input include/output 2>/dev/null)
rule "global/ includes the stream or a sink, not through the doors of utils/" \
	'(input/stream|output/exporter|output/tableexport)\.h[">]' \
	'global/utilhooks\.cpp|global/setup\.cpp' global include/global
rule "input/ includes output/" 'output/' '' input $(ls -d include/input 2>/dev/null)
# settings <what> <file...>: option reads of analyses that take a record
settings() {
	local what=$1 hits
	shift
	hits=$(grep -nE "$(inc global)option\.h|OPT_[A-Z_]+\(|OPTION\(\)|isAssigned\(|isRequested\(" \
		"$@" /dev/null 2>/dev/null) || true
	if [ -n "$hits" ]; then
		echo "$what:"
		echo "$hits"
		N_BAD=$((N_BAD + $(echo "$hits" | wc -l)))
	fi
}
settings "the gene tests read an option (they take xGeneTestSettings and its siblings)" \
	$(ls analyses/gstest* analyses/skat.* analyses/qtest* analyses/rvtdt.* analyses/fbskat.* 2>/dev/null)
if [ "$N_BAD" -ne 0 ]; then
	echo "check_layers: $N_BAD line(s) against the layers (docs/development.md, Layers)"
	exit 1
fi
echo "check_layers: every include follows the layers"
