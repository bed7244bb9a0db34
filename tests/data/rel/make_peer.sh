#!/bin/bash
# Runs the peer tools once on the fixtures of make_fixture.py; their outputs
# are committed beside this script (the tests never need the peers).
#   plink2 --make-grm-bin on grm.* fed the same founder frequencies
#   plink1.9 --distance ibs square flat-missing on miss.* (missing genotypes
#   skipped, as the IBS estimator does)
#   plink1.9 --make-grm-gz and --make-rel square on grm.* and ped.* (inputs
#   of --cor and --grm)
set -e
cd "$(dirname "$0")"
plink2 --version >peer.versions
plink1.9 --version >>peer.versions
plink2 --bfile grm --read-freq grm.afreq --make-grm-bin --out peer_grm >/dev/null
plink1.9 --bfile miss --distance ibs square flat-missing --out peer_ibs >/dev/null
plink1.9 --bfile grm --make-grm-gz --out peer_gz >/dev/null
plink1.9 --bfile grm --make-rel square --out peer_rel >/dev/null
plink1.9 --bfile ped --make-grm-gz --out peer_ped >/dev/null
plink1.9 --bfile ped --make-rel square --out peer_ped >/dev/null
rm -f peer_*.log peer_*.nosex
