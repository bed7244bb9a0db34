#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the vector and matrix tests (ownership, moves, views, kernels)
# under them.  Usage: bash scripts/sanitize_linalg.sh [build-dir]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-asan}"
bash "$ROOT/scripts/deps.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target korvan_unit korvan_unit_lapack
ASAN_OPTIONS=detect_leaks=1 "$BUILD/tests/korvan_unit" \
	--gtest_filter='VecOp*:MatOp*:MatProd*:MatrixBase*:Vector*:StdMatrix*:TripleProd*:SymKernels*:MatWriter*'
# the decompositions, inverses and the symmetric kind (LAPACK as the oracle)
ASAN_OPTIONS=detect_leaks=1 "$BUILD/tests/korvan_unit_lapack"
