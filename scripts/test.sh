#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every unit and end-to-end test
# once.  The second pass of the unit tests with several tests in one process
# (label one_process, a check that no test leaves state behind) is CI's:
# `ctest --test-dir build -L one_process` runs it by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
ctest --test-dir build -j"$(nproc)" --output-on-failure -LE one_process
