#!/usr/bin/env python3
"""Expected results of name patterns from Python's re module, an independent
engine that tries every way of matching (backtracking), on the syntax that
it shares with this program's dialect (each dialect spelling is translated:
\\a is [A-Za-z], \\d [0-9], "$" the end of the text).

Writes cases.tsv: pattern, text, whole-text match (0/1), and the match a
search reports (start and end, -1 -1 when none): the leftmost start of any
match, the end of the text never counting as a start, and from there the
longest match.  The listed cases come first, then seeded random patterns of
literals, classes, groups, alternatives and counted repetitions on short
texts.  Patterns and texts are written with backslash escapes for tab, line
feed and the backslash itself.  Run: python3 make_cases.py > cases.tsv"""
import random
import re
import sys

CASES = [
    # Repetitions followed by what they can also match: every way counts
    ("rs1[0-9]*5", ["rs15", "rs105", "rs1055", "rs1555", "rs1", "rs5", "rs1054"]),
    ("a*ab", ["aaab", "ab", "b"]),
    ("a*b", ["aab", "b", "aa"]),
    ("rs1|rs12", ["rs12", "rs1", "rs123"]),
    (".*b", ["ab", "abcb", "abc"]),
    ("(a|ab)(c|bcd)", ["abcd", "ac", "abc"]),
    ("(a+)+b", ["aaab", "aaa"]),
    ("x(a|b)*y", ["xababy", "xy", "xaby z"]),
    ("(ab|a)*b", ["abab", "aab", "abb"]),
    ("a{2,3}a", ["aaa", "aaaa", "aa"]),
    ("(a?){3}a{3}", ["aaa", "aaaa", "aaaaaa", "aaaaaaa"]),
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
    ("\\a+\\d", ["ab1", "abc"]),
    ("a\\.b", ["a.b", "axb"]),
    ("a\\*", ["a*"]),
    ("\\t\\n", ["\t\n", "tn"]),
    ("(?:ab)+", ["abab", "aba"]),
    ("(a|b)*c", ["abbac", "abba"]),
    ("chr[0-9XY]+:\\d+", ["chrX:100", "chrZ:1", "id=chr1:5;"]),
    ("a$", ["a", "ba", "ab"]),
    ("a$b", ["ab", "a"]),
    ("^x", ["yx", "xy"]),
    ("x", ["yx", ""]),
    ("rs\\d+", ["id=rs42;"]),
    ("a", [""]),
    (".*", ["", "abc"]),
    ("b*", ["abc", ""]),
]


def to_python(pat):
    """The dialect pattern in Python's syntax"""
    out, i = [], 0
    while i < len(pat):
        c = pat[i]
        if c == "\\":
            d = pat[i + 1]
            out.append({"a": "[A-Za-z]", "d": "[0-9]"}.get(d, "\\" + d))
            i += 2
            continue
        if c == "[":
            j = pat.index("]", i + 2)
            cls = pat[i:j + 1].replace("\\d", "0-9")
            out.append(cls)
            i = j + 1
            continue
        out.append("\\Z" if c == "$" else c)
        i += 1
    return "".join(out)


def random_cases(n, seed):
    rng = random.Random(seed)

    def atom(d):
        r = rng.random()
        if d > 1 or r < 0.5:
            return rng.choice(["a", "b", ".", "[ab]", "[^a]", "\\d", "c", "$"])
        return ("(" if r < 0.8 else "(?:") + alt(d + 1) + ")"

    def seq(d):
        s = "^" if rng.random() < 0.15 else ""
        for _ in range(rng.randint(1, 3)):
            a = atom(d)
            s += a
            if a != "$" and rng.random() < 0.5:
                s += rng.choice(["*", "+", "?", "{2}", "{1,3}", "{0,2}", "{2,}", "{3}"])
        return s

    def alt(d):
        return "|".join(seq(d) for _ in range(rng.randint(1, 2)))

    out = []
    for _ in range(n):
        texts = ["".join(rng.choice("abc1") for _ in range(rng.randint(0, 7))) for _ in range(5)]
        out.append((alt(0), texts))
    return out


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


out = sys.stdout
for pat, texts in CASES + random_cases(300, 131):
    py = to_python(pat)
    rx = re.compile(py)
    for t in texts:
        m = rx.fullmatch(t) is not None
        s = rx.search(t)
        b, e = -1, -1
        if s and s.start() < len(t):
            b = s.start()
            # The longest match from b: the last end e at which the pattern,
            # followed by exactly the rest of the text, matches
            for e in range(len(t), b - 1, -1):
                tail = re.compile("(?:%s)(?=%s\\Z)" % (py, re.escape(t[e:])))
                if tail.match(t, b):
                    break
        out.write("%s\t%s\t%d\t%d\t%d\n" % (esc(pat), esc(t), int(m), b, e))
