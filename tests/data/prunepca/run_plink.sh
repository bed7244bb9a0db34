#!/usr/bin/env bash
# Runs plink1.9 once on the pruning fixtures of make_fixture.py and keeps
# its lists of kept variants (sorted names), the peer of the pruning cases
# of tests/e2e/test_prunepca.sh; the CI uses the committed files.
#   plink_ld_20_2_0.3.in        --indep-pairwise 20 2 0.3 on ld
#   plink_unsorted_20_2_0.3.in  the same on unsorted, sorted by --make-bed
#                               first (plink1.9 refuses a split chromosome)
#   plink_miss_20_2_0.3.in      --indep-pairwise 20 2 0.3 on miss
#   plink_vif_ld_20_2_2.in      --indep 20 2 2 on ld
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
p1() { plink1.9 --allow-no-sex --threads 1 "$@" >/dev/null; }
p1 --bfile ld --indep-pairwise 20 2 0.3 --out "$tmp/ld"
sort "$tmp/ld.prune.in" >plink_ld_20_2_0.3.in
p1 --bfile unsorted --make-bed --out "$tmp/us"
p1 --bfile "$tmp/us" --indep-pairwise 20 2 0.3 --out "$tmp/u"
sort "$tmp/u.prune.in" >plink_unsorted_20_2_0.3.in
p1 --bfile miss --indep-pairwise 20 2 0.3 --out "$tmp/m"
sort "$tmp/m.prune.in" >plink_miss_20_2_0.3.in
p1 --bfile ld --indep 20 2 2 --out "$tmp/v"
sort "$tmp/v.prune.in" >plink_vif_ld_20_2_2.in
{ plink1.9 --version | head -1; /usr/bin/python3 -c "import numpy; print('numpy', numpy.__version__)"; } >peer.versions 2>/dev/null
