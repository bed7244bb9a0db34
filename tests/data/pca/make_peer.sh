#!/bin/bash
# Peer reference of the principal-component tests (run once; output committed):
# plink2 --pca on the unrelated fixture, the variants korvan uses (minor
# allele frequency above 0.05).  Needs plink2 on PATH.
set -eu
cd "$(dirname "$0")"
T=$(mktemp -d)
plink2 --bfile pop --maf 0.05 --pca 10 --out "$T/peer" >/dev/null
cp "$T/peer.eigenvec" pop.plink2.eigenvec
cp "$T/peer.eigenval" pop.plink2.eigenval
plink2 --version | head -1 > peer.versions
/usr/bin/python3 -c "import numpy; print('numpy', numpy.__version__)" >> peer.versions
rm -rf "$T"
