#!/usr/bin/env bash
# Installs what the program needs, builds only the program (no tests), and
# runs an example analysis on the example data shipped in examples/;
# results go to examples/out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --program
bash scripts/build.sh --program
mkdir -p examples/out
# frequencies, Hardy-Weinberg tests, the empirical relatedness matrix and
# the score test of the .fam phenotype under the polygenic null model
./build/korvan --seed 1 --bed examples/example.bed --freq --hwe --makecor --scoretest --thread 2 --out examples/out/example
echo
echo "Results and the execution log are in examples/out/"
