#!/bin/bash
# Runs the pedigree simulation once and checks its data with the independent
# script check_sim.py (numpy); commits check_sim.out and the digest of the
# simulated .bed (sim.bed.md5), which the end-to-end test compares with a
# fresh run of the same command.  Usage: make_sim_check.sh KORVAN_BINARY
set -eu
K=$(realpath "$1")
cd "$(dirname "$0")"
T=$(mktemp -d)
"$K" --sim extended --nsim 400 --szvar 300 --nsig 2 --sigmaf 0.3 --heri 0.6 --randpheno 1 --mafvar mafs.txt \
	--seed 42 --makebed --thread 4 --out "$T/sim" >/dev/null
/usr/bin/python3 check_sim.py "$T/sim" mafs.txt 2 0.3 0.6 >check_sim.out
md5sum <"$T/sim.bed" | cut -d' ' -f1 >sim.bed.md5
/usr/bin/python3 -c "import numpy; print('numpy', numpy.__version__)" >peer.versions
rm -rf "$T"
# mafs.txt (300 MAFs uniform on [0.05, 0.5]) was made by
#   /usr/bin/python3 -c "import numpy as np; r = np.random.default_rng(5);
#     np.savetxt('mafs.txt', np.round(r.uniform(0.05, 0.5, 300), 4), fmt='%.4f')"
