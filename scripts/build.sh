#!/usr/bin/env bash
# Release build with all cores into build/.
#   bash scripts/build.sh [--program] [cmake options]
# --program: configure without the tests and build only the korvan program
# (the test libraries need not be installed); otherwise everything,
# tests included.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=()
TESTS=ON
if [ "${1:-}" = --program ]; then
	shift
	TARGET=(--target korvan)
	TESTS=OFF
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKORVAN_TESTS=$TESTS "$@" >/dev/null
cmake --build build -j"$(nproc)" "${TARGET[@]}"
