#!/usr/bin/env python3
"""Expected results of the regular-expression case table, from Python's re
module (an independent engine whose syntax agrees with the ECMAScript
grammar on every pattern listed here).

Writes cases.tsv: pattern, text, whole-text match (0/1), and the match a
search reports (start and end, -1 -1 when none): the leftmost start of any
match and, from there, the longest match (the POSIX rule for searches).  Patterns and texts
are written with backslash escapes for tab, line feed and the backslash
itself.  Run: python3 make_cases.py > cases.tsv"""
import re
import sys

CASES = [
    # The search that a non-backtracking engine gets wrong
    ("rs1[0-9]*5", ["rs15", "rs105", "rs1055", "rs1555", "rs1", "rs5", "rs1054"]),
    ("a*ab", ["aaab", "ab", "b"]),
    ("a*b", ["aab", "b", "aa"]),
    ("rs1|rs12", ["rs12", "rs1", "rs123"]),
    (".*b", ["ab", "abcb", "abc"]),
    ("(a|ab)(c|bcd)", ["abcd", "ac", "abc"]),
    ("(a+)+b", ["aaab", "aaa"]),
    ("x(a|b)*y", ["xababy", "xy", "xaby z"]),
    # Literals, classes and escapes
    ("rs1.*", ["rs1234", "rs1", "rs2"]),
    ("rs1\\d+", ["rs12", "rs1a", "rs1"]),
    ("colou?r", ["color", "colour", "colouur"]),
    ("a{2,3}", ["aa", "aaa", "aaaa", "a"]),
    ("a{2}", ["aa", "aaa"]),
    ("a{2,}", ["aaaaa", "a"]),
    ("(cat|dog)s", ["cats", "dogs", "cows", "hotdogs"]),
    ("^gene|other", ["gene", "other", "genes", "another"]),
    ("[a-z]+", ["abc", "aBc"]),
    ("[^a-z]+", ["ABC1", "aB"]),
    ("[0-9\\-]+", ["12-3", "1a"]),
    ("[-a]+", ["-a-"]),
    ("[\\d_]+", ["1_2", "1-2"]),
    ("\\w+", ["rs_12", "rs-12"]),
    ("\\W", ["-", "a"]),
    ("\\s\\S", [" x", "xx"]),
    ("[[:alpha:]]+[^[:alpha:]]", ["ab1", "abc"]),
    ("[[:xdigit:]]+", ["0fA", "0fg"]),
    ("[[:upper:]][[:lower:]]", ["Ab", "aB"]),
    ("[[:punct:]]", [".", "a"]),
    ("a\\.b", ["a.b", "axb"]),
    ("a\\*", ["a*"]),
    ("\\t\\n", ["\t\n", "tn"]),
    ("(?:ab)+", ["abab", "aba"]),
    ("(a|b)*c", ["abbac", "abba"]),
    ("chr[0-9XY]+:\\d+", ["chrX:100", "chrZ:1", "id=chr1:5;"]),
    ("\\bword\\b", ["word", "a word here", "swordfish"]),
    ("a$", ["a", "ba", "ab"]),
    ("^x", ["yx", "xy"]),
    ("x", ["yx", ""]),
    ("rs\\d+", ["id=rs42;"]),
    ("a", [""]),
    (".*", ["", "abc"]),
    ("a+?", ["aaa"]),
    ("(?=rs)\\w+", ["rs12", "ss12"]),
    ("(?!rs)\\w+", ["rs12", "ss12"]),
    ("\\x41\\u0042", ["AB"]),
    ("[]a]", ["a", "]a]"]),
    ("[^]", ["a"]),
]


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


out = sys.stdout
for pat, texts in CASES:
    # Python has no [[:name:]] classes nor the empty classes: spell them out
    py = (pat.replace("[:alpha:]", "A-Za-z").replace("[:xdigit:]", "0-9A-Fa-f")
          .replace("[:upper:]", "A-Z").replace("[:lower:]", "a-z")
          .replace("[:punct:]", "!-/:-@\\[-`{-~"))
    if py == "[]a]":
        py = "(?!)a]"
    elif py == "[^]":
        py = "[\\s\\S]"
    rx = re.compile(py)
    for t in texts:
        m = rx.fullmatch(t) is not None
        s = rx.search(t)
        b, e = -1, -1
        if s:
            b = s.start()
            # The longest match from b: the last end e at which the pattern,
            # followed by exactly the rest of the text, matches
            for e in range(len(t), b - 1, -1):
                tail = re.compile("(?:%s)(?=%s\\Z)" % (py, re.escape(t[e:])))
                if tail.match(t, b):
                    break
        out.write("%s\t%s\t%d\t%d\t%d\n" % (esc(pat), esc(t), int(m), b, e))
