#!/usr/bin/env python3
"""Cuts the fuzz targets' filesets from the test fixtures in tests/data.

Every execution of a fuzz target reads the whole fileset, so the companions
and seeds are kept to a few samples and variants: 8 samples and 12 variants
of the gene and relatedness datasets (with the matching rows of their
relatedness matrices), a VCF of 6 samples and 10 records (plain and BGZF),
and the first lines of the dosage and meta-analysis files.

Usage: python3 tests/fuzz/data/make_fixtures.py   (writes beside itself)
"""
import gzip
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")
NS, NV = 8, 12


def src(p):
    return os.path.join(DATA, p)


def out(name, data, mode="w"):
    with open(os.path.join(HERE, name), mode) as h:
        h.write(data)


def lines(p):
    with open(src(p)) as h:
        return h.read().splitlines(True)


def cut_bed(stem, dst):
    """First NS samples and NV variants of a variant-major .bed/.bim/.fam"""
    fam = lines(stem + ".fam")
    n = len(fam)
    with open(src(stem + ".bed"), "rb") as h:
        bed = h.read()
    assert bed[:3] == b"\x6c\x1b\x01"
    per = (n + 3) // 4
    body = bytearray(bed[:3])
    for v in range(NV):
        row = bed[3 + v * per: 3 + (v + 1) * per]
        codes = [(row[i // 4] >> (2 * (i % 4))) & 3 for i in range(NS)]
        for b in range(0, NS, 4):
            byte = 0
            for k, c in enumerate(codes[b:b + 4]):
                byte |= c << (2 * k)
            body.append(byte)
    out(dst + ".bed", bytes(body), "wb")
    out(dst + ".bim", "".join(lines(stem + ".bim")[:NV]))
    out(dst + ".fam", "".join(fam[:NS]))


def bgzf(raw):
    """BGZF blocks (gzip members with the BC extra field) and the EOF block"""
    blocks = b""
    for at in range(0, len(raw), 60000):
        chunk = raw[at:at + 60000]
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        comp = c.compress(chunk) + c.flush()
        bsize = len(comp) + 25
        blocks += (b"\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\xff\x06\x00BC\x02\x00" +
                   struct.pack("<H", bsize) + comp +
                   struct.pack("<II", zlib.crc32(chunk) & 0xffffffff, len(chunk)))
    return blocks + bytes.fromhex("1f8b08040000000000ff0600424302001b0003000000000000000000")


def main():
    # gene dataset: .bed trio, the square relatedness text, gene sets
    cut_bed("gene/gene", "gene8")
    kin = [l.split() for l in lines("gene/kin.txt")[:NS]]
    out("kin8.txt", "".join(" ".join(r[:NS]) + "\n" for r in kin))
    out("genes8.txt", "".join(lines("gene/genes.txt")[:3]))

    # relatedness dataset: .bed trio and the GCTA lists (lower triangle,
    # row by row, so the first NS rows are a prefix of each file)
    cut_bed("rel/grm", "rel8")
    npair = NS * (NS + 1) // 2
    with gzip.open(src("rel/peer_gz.grm.gz"), "rt") as h:
        gz = h.read().splitlines(True)[:npair]
    with open(os.path.join(HERE, "rel8.grm.gz"), "wb") as h:
        h.write(gzip.compress("".join(gz).encode(), mtime=0))
    out("rel8.grm.id", "".join(lines("rel/peer_gz.grm.id")[:NS]))
    with open(src("rel/peer_grm.grm.bin"), "rb") as h:
        out("rel8.grm.bin", h.read()[:4 * npair], "wb")

    # VCF: the header lines, 6 samples, 10 records
    with gzip.open(src("vcf/interop.vcf.gz"), "rt") as h:
        vcf = h.read().splitlines(True)
    head = [l for l in vcf if l.startswith("##")]
    body = [l for l in vcf if not l.startswith("##")][:11]
    cut = "".join(head) + "".join("\t".join(l.rstrip("\n").split("\t")[:15]) + "\n" for l in body)
    out("small.vcf", cut)
    out("small.vcf.gz", bgzf(cut.encode()), "wb")

    # dosage and meta-analysis files: their first lines
    out("small.dose", "".join(lines("vcf/dos_beagle.dose")[:9]))
    out("study1.txt", "".join(lines("meta/study1.txt")[:11]))
    out("study2.txt", "".join(lines("meta/study2.txt")[:11]))


if __name__ == "__main__":
    main()
