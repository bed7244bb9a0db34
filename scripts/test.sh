#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every unit and end-to-end test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
ctest --test-dir build -j"$(nproc)" --output-on-failure
