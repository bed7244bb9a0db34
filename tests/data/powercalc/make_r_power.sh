#!/bin/bash
# Second peer for the power column: R's noncentral chi-square tail at the
# noncentralities of multi_ref.tsv and pow2_ref.tsv (r_power.tsv: ncp,
# R power).  Run once; CI reads the committed output only.
cd "$(dirname "$0")"
{ cut -f7 multi_ref.tsv; grep -v '^#' pow2_ref.tsv | cut -f4; } > /tmp/korvan_ncp.$$
Rscript -e 'x <- scan("'/tmp/korvan_ncp.$$'", quiet = TRUE); cat(sprintf("%.17g\t%.10g\n", x, pchisq(3.841458820694124, 1, ncp = x, lower.tail = FALSE)), sep = "")' > r_power.tsv
rm -f /tmp/korvan_ncp.$$
R --version | head -1 >> peer.versions
