#!/bin/bash
# Makes the input-stream fixtures: one text in plain, gzip, bgzip (BGZF
# blocks of at most 64 KiB, so the long line spans several gzip members)
# and multi-member gzip form.  Needs python3 and bgzip (Debian tabix).
set -euo pipefail
cd "$(dirname "$0")"
python3 - <<'PY'
import gzip
lines = []
for i in range(1, 41):
    lines.append("rs%d\t%d\tA\tG\t%.4f\n" % (i, i * 1000, i / 41.0))
# A line of 70000 characters: longer than one BGZF block
lines.append("long\t" + "".join("ACGT"[(i * 7) % 4] for i in range(70000 - 5)) + "\n")
lines.append("\n")
lines.append("  indented\n")
lines.append("crlf line\r\n")
lines.append("last line without newline")
text = "".join(lines).encode()
open("content.txt", "wb").write(text)
# gzip with a fixed header (no name, no time) so the file is reproducible
with open("content.txt.gz", "wb") as f:
    with gzip.GzipFile(fileobj=f, mode="wb", mtime=0, filename="") as g:
        g.write(text)
# Three members, the cuts falling inside lines
cuts = [0, 123, 40000, len(text)]
with open("content.multi.gz", "wb") as f:
    for a, b in zip(cuts, cuts[1:]):
        f.write(gzip.compress(text[a:b], mtime=0))
PY
bgzip -c content.txt > content.bgz
