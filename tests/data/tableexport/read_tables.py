#!/usr/bin/env python3
"""Reads result tables back with Python's own csv, json and xml parsers and
compares them with the records the writer was given.

usage: read_tables.py EXPECTED FORM:PATH...
  FORM is csv, json, xml or jsongz (gzip-compressed JSON).
EXPECTED has one item per line:
  names HEX...        column names (hex of the raw bytes)
  xmlnames NAME...    element names of the XML form
  row CELL...         one record; CELL is s:HEX (text), n:TEXT (number),
                      na (missing) or inf:TEXT (infinite real)
Exits 0 when every file matches, 1 otherwise (with the reasons).
"""
import csv
import gzip
import json
import math
import sys
import xml.etree.ElementTree as ET


def load_expected(path):
    names, xmlnames, rows = [], [], []
    with open(path, encoding="ascii") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "names":
                names = [bytes.fromhex(h) for h in parts[1:]]
            elif parts[0] == "xmlnames":
                xmlnames = parts[1:]
            elif parts[0] == "row":
                row = []
                for cell in parts[1:]:
                    kind, _, val = cell.partition(":")
                    row.append((kind, bytes.fromhex(val) if kind == "s" else val))
                rows.append(row)
    return names, xmlnames, rows


def as_csv(raw):
    return raw.decode("utf-8", errors="surrogateescape")


def as_json(raw):
    return raw.decode("utf-8", errors="replace")


def as_xml(raw):
    out = []
    for ch in raw.decode("utf-8", errors="replace"):
        if ord(ch) < 0x20 and ch not in "\t\n\r":
            ch = "\ufffd"
        out.append(ch)
    return "".join(out)


def no_constants(name):
    raise ValueError("not standard JSON: " + name)


def check_csv(path, names, rows, errs):
    with open(path, newline="", encoding="utf-8", errors="surrogateescape") as f:
        got = list(csv.reader(f, strict=True))
    if got[0] != [as_csv(n) for n in names]:
        errs.append("csv header %r" % (got[0],))
    if len(got) - 1 != len(rows):
        errs.append("csv: %d records, expected %d" % (len(got) - 1, len(rows)))
    for i, (g, e) in enumerate(zip(got[1:], rows)):
        if len(g) != len(e):
            errs.append("csv record %d: %d fields" % (i, len(g)))
            continue
        for j, ((kind, val), cell) in enumerate(zip(e, g)):
            ok = {"s": lambda: cell == as_csv(val),
                  "n": lambda: float(cell) == float(val),
                  "na": lambda: cell == "NA",
                  "inf": lambda: cell == val}[kind]()
            if not ok:
                errs.append("csv record %d field %d: %r" % (i, j, cell))


def check_json(f, names, rows, errs, form):
    got = json.load(f, parse_constant=no_constants)
    if not isinstance(got, list) or len(got) != len(rows):
        errs.append("%s: not a list of %d records" % (form, len(rows)))
        return
    keys = [as_json(n) for n in names]
    for i, (g, e) in enumerate(zip(got, rows)):
        if list(g.keys()) != keys:
            errs.append("%s record %d keys %r" % (form, i, list(g.keys())))
            continue
        for j, ((kind, val), key) in enumerate(zip(e, keys)):
            cell = g[key]
            ok = {"s": lambda: cell == as_json(val),
                  "n": lambda: isinstance(cell, (int, float)) and
                  not isinstance(cell, bool) and cell == float(val),
                  "na": lambda: cell is None,
                  "inf": lambda: cell == val}[kind]()
            if not ok:
                errs.append("%s record %d member %d: %r" % (form, i, j, cell))


def check_xml(path, xmlnames, rows, errs):
    root = ET.parse(path).getroot()
    if root.tag != "korvanResult":
        errs.append("xml root %s" % root.tag)
    recs = list(root)
    if len(recs) != len(rows) or any(r.tag != "korvanRecord" for r in recs):
        errs.append("xml: %d records, expected %d" % (len(recs), len(rows)))
    for i, (g, e) in enumerate(zip(recs, rows)):
        if [c.tag for c in g] != xmlnames:
            errs.append("xml record %d tags %r" % (i, [c.tag for c in g]))
            continue
        for j, ((kind, val), el) in enumerate(zip(e, g)):
            text = el.text
            ok = {"s": lambda: (text or "") == as_xml(val),
                  "n": lambda: text is not None and float(text) == float(val),
                  "na": lambda: text is None,
                  "inf": lambda: text == val}[kind]()
            if not ok:
                errs.append("xml record %d element %d: %r" % (i, j, text))


def main():
    names, xmlnames, rows = load_expected(sys.argv[1])
    errs = []
    for arg in sys.argv[2:]:
        form, _, path = arg.partition(":")
        try:
            if form == "csv":
                check_csv(path, names, rows, errs)
            elif form == "json":
                with open(path, encoding="utf-8") as f:
                    check_json(f, names, rows, errs, form)
            elif form == "jsongz":
                with gzip.open(path, "rt", encoding="utf-8") as f:
                    check_json(f, names, rows, errs, form)
            elif form == "xml":
                check_xml(path, xmlnames, rows, errs)
            else:
                errs.append("unknown form " + form)
        except Exception as e:  # a parser refusing the file is a failure
            errs.append("%s: %s: %s" % (form, type(e).__name__, e))
    for e in errs:
        print(e)
    return 1 if errs else 0


if __name__ == "__main__":
    sys.exit(main())
