// Regular expressions: whole-text matches, searches, captures and every
// compilation error, including patterns that must not exhaust the stack.
#include <gtest/gtest.h>
#include "utils/regex.h"

#include <string>

using namespace PRAXEL;

TEST(Regex, WholeTextMatches)
{
	struct { const char* pat; const char* text; bool match; } Xa[] = {
		{ "rs1.*", "rs1234", true }, { "rs1.*", "rs1", true }, { "rs1.*", "rs2", false },
		{ "rs1\\d+", "rs12", true }, { "rs1\\d+", "rs1a", false }, { "rs1\\d+", "rs1", false },
		{ "a*ab", "aaab", false },		/* no backtracking */
		{ "a*ab", "ab", false },		/* the repetition takes the a first */
		{ "a*b", "aab", true },
		{ "rs1|rs12", "rs12", false },	/* the first alternative that matches wins */
		{ "rs1$|rs12", "rs12", true },
		{ "(|a)", "|a", true },			/* "|" where an atom is expected is literal */
		{ ".*b", "ab", true }, { ".*b", "abcb", false },
		{ "colou?r", "color", true }, { "colou?r", "colour", true }, { "colou?r", "colouur", false },
		{ "a{2,3}", "aa", true }, { "a{2,3}", "aaa", true }, { "a{2,3}", "aaaa", false },
		{ "a{2,3}", "a", false }, { "a{2}", "aa", true }, { "a{2,}", "aaaaa", true },
		{ "(cat|dog)s", "cats", true }, { "(cat|dog)s", "dogs", true }, { "(cat|dog)s", "cows", false },
		{ "^gene|other", "gene", true }, { "^gene|other", "other", true },
		{ "^gene|other", "genes", false },
		{ "*a", "*a", true }, { "?a", "?a", true },
		{ "[a-z]+", "abc", true }, { "[a-z]+", "aBc", false }, { "[^a-z]+", "ABC1", true },
		{ "[0-9\\-]+", "12-3", true }, { "[-a]+", "-a-", true }, { "[\\d_]+", "1_2", true },
		{ "\\w+", "rs_12", true }, { "\\W", "-", true }, { "\\s\\S", " x", true },
		{ "\\a+\\A", "ab1", true }, { "\\x+", "0fA", true }, { "\\X", "g", true },
		{ "\\l\\u", "aB", true }, { "\\l", "A", false }, { "\\p\\P", ".a", true },
		{ "\\c", "\x01", true }, { "\\C", "a", true },
		{ "a\\.b", "a.b", true }, { "a\\.b", "axb", false }, { "a\\*", "a*", true },
		{ "\\t\\n\\r\\f\\v", "\t\n\r\f\v", true },
		{ "(?:ab)+", "abab", true }, { "(a|b)*c", "abbac", true },
		{ "chr[0-9XY]+:\\d+", "chrX:100", true },
		{ "\\bword", "word", true }, { "\\bword", " word", false },
		{ "a$", "a", true }, { "a$b", "ab", false },
		{ "", "", false },	/* does not compile, checked below */
	};
	for (auto& x : Xa) {
		const char* S_err = nullptr;
		TRex* X = trex_compile(x.pat, &S_err);
		if (!x.pat[0]) { EXPECT_EQ(X, nullptr); continue; }
		ASSERT_NE(X, nullptr) << x.pat << ": " << S_err;
		EXPECT_EQ(trex_match(X, x.text), x.match) << x.pat << " on " << x.text;
		trex_free(X);
	}
}

TEST(Regex, Searches)
{
	struct { const char* pat; const char* text; int begin, end; } Xa[] = {
		{ ".*b", "abcb", 0, 2 },
		{ "^x", "yx", -1, -1 },
		{ "x", "yx", 1, 2 },
		{ "rs\\d+", "id=rs42;", 3, 7 },
		{ "a", "", -1, -1 },
		{ ".*", "", -1, -1 },		/* an empty text never matches */
		{ "\\bb", "a b", -1, -1 },	/* a boundary is where p and p+1 differ */
		{ "\\b ", "ab c", 2, 3 },
		{ "(cat|dog)", "hotdog", 3, 6 },
	};
	for (auto& x : Xa) {
		TRex* X = trex_compile(x.pat, nullptr);
		ASSERT_NE(X, nullptr) << x.pat;
		const char *Sp_b = nullptr, *Sp_e = nullptr;
		bool B = trex_search(X, x.text, &Sp_b, &Sp_e);
		EXPECT_EQ(B, x.begin >= 0) << x.pat << " in " << x.text;
		if (B && x.begin >= 0) {
			EXPECT_EQ(Sp_b - x.text, x.begin) << x.pat;
			EXPECT_EQ(Sp_e - x.text, x.end) << x.pat;
		}
		trex_free(X);
	}
	/* A range inside a longer text: "^" only at the range's start */
	TRex* X = trex_compile("^b", nullptr);
	const char* S = "abc";
	EXPECT_TRUE(trex_searchrange(X, S + 1, S + 3));
	EXPECT_FALSE(trex_searchrange(X, S, S + 3));
	EXPECT_FALSE(trex_searchrange(X, S + 2, S + 2));
	trex_free(X);
}

TEST(Regex, Captures)
{
	TRex* X = trex_compile("(\\a+)-(\\d+)", nullptr);
	ASSERT_NE(X, nullptr);
	EXPECT_EQ(trex_getsubexpcount(X), 3);
	const char* S = "chr-12";
	ASSERT_TRUE(trex_match(X, S));
	TRexMatch M;
	ASSERT_EQ(trex_getsubexp(X, 1, &M), 1);
	EXPECT_EQ(std::string(M.begin, M.len), "chr");
	ASSERT_EQ(trex_getsubexp(X, 2, &M), 1);
	EXPECT_EQ(std::string(M.begin, M.len), "12");
	ASSERT_EQ(trex_getsubexp(X, 0, &M), 1);
	EXPECT_EQ(M.len, 6);
	EXPECT_EQ(trex_getsubexp(X, 3, &M), 0);
	EXPECT_EQ(trex_getsubexp(X, -1, &M), 0);
	trex_free(X);
}

TEST(Regex, CompilationErrors)
{
	struct { std::string pat; const char* err; } Xa[] = {
		{ "[z-a]", "invalid range" },
		{ "[\\d-z]", "cannot use character classes in ranges" },
		{ "[]", "empty class" }, { "[^]", "empty class" },
		{ "[abc", "letter expected" }, { "[a-", "letter expected" },
		{ "", "letter expected" }, { "a|", "letter expected" }, { "a|b|", "letter expected" },
		{ "a**", "unexpected character" }, { "a)", "unexpected character" },
		{ "(a**)", "expected paren" },
		{ "(ab", "expected paren" }, { "(?x)", "expected paren" }, { "a{2,3", "expected paren" },
		{ "a{x}", "number expected" }, { "a{2x}", ", or } expected" },
		{ "a{1234567890}", "overflow in numeric constant" },
		{ "a\\", "letter expected" },		/* a trailing backslash */
		{ "[a-\\", "letter expected" },
		{ "caf\xc3\xa9", "letter expected" },
		{ std::string(300, '(') + "a" + std::string(300, ')'), "pattern too complex" },
		{ [] { std::string S; for (int i = 0; i < 5000; i++) S += "a+"; return S; }(),
			"pattern too complex" },
	};
	for (auto& x : Xa) {
		const char* S_err = nullptr;
		EXPECT_EQ(trex_compile(x.pat.c_str(), &S_err), nullptr) << x.pat;
		ASSERT_NE(S_err, nullptr) << x.pat;
		EXPECT_STREQ(S_err, x.err) << x.pat;
	}
	EXPECT_EQ(trex_compile(NULL, NULL), nullptr);
	const char* S_ok = "a{123456789}";
	TRex* X = trex_compile(S_ok, nullptr);
	EXPECT_NE(X, nullptr);
	trex_free(X);
}

TEST(Regex, HardPatternsStayBounded)
{
	/* Many alternatives, deep but allowed nesting, empty repetitions */
	std::string S_alt;
	for (int i = 0; i < 20000; i++) S_alt += (i ? "|rs" : "rs") + std::to_string(i) + "$";
	TRex* X = trex_compile(S_alt.c_str(), nullptr);
	ASSERT_NE(X, nullptr);
	EXPECT_TRUE(trex_match(X, "rs19999"));
	EXPECT_FALSE(trex_match(X, "rs20000"));
	trex_free(X);

	std::string S_deep = std::string(200, '(') + "a" + std::string(200, ')') + "+";
	X = trex_compile(S_deep.c_str(), nullptr);
	ASSERT_NE(X, nullptr);
	EXPECT_TRUE(trex_match(X, "aaa"));
	trex_free(X);

	X = trex_compile("((a*)*)*b", nullptr);
	ASSERT_NE(X, nullptr);
	EXPECT_TRUE(trex_match(X, "aaab"));
	EXPECT_FALSE(trex_match(X, "ccc"));
	trex_free(X);
	X = trex_compile("(\\b)*x{0,5}", nullptr);
	ASSERT_NE(X, nullptr);
	EXPECT_TRUE(trex_match(X, "xx"));
	trex_free(X);

	std::string S_q;
	for (int i = 0; i < 4000; i++) S_q += "a+";
	X = trex_compile(S_q.c_str(), nullptr);
	ASSERT_NE(X, nullptr);
	EXPECT_TRUE(trex_match(X, std::string(4000, 'a').c_str()));
	trex_free(X);
}

TEST(Regex, RandomPatternsNeverCrash)
{
	/* Seeded random patterns over the pattern alphabet: each compiles or
	 * gives an error text, and matching and searching terminate */
	const char S_alpha[] = "ab()[]^$.*+?{}|\\-,0123dDwsbB:x \t";
	uint32_t N_state = 12345;
	auto next = [&N_state] { N_state = N_state * 1103515245u + 12345u; return N_state >> 16; };
	const char* Sa_text[] = { "", "a", "ab", "aab b", "{1}", "x-y", "a(b)c", "  ", "0123" };
	int N_ok = 0;
	for (int n = 0; n < 20000; n++) {
		std::string S_pat;
		int N_len = 1 + next() % 12;
		for (int i = 0; i < N_len; i++) S_pat += S_alpha[next() % (sizeof(S_alpha) - 1)];
		const char* S_err = nullptr;
		TRex* X = trex_compile(S_pat.c_str(), &S_err);
		if (!X) {
			ASSERT_NE(S_err, nullptr) << S_pat;
			continue;
		}
		N_ok++;
		for (const char* S : Sa_text) {
			trex_match(X, S);
			trex_search(X, S);
		}
		trex_free(X);
	}
	EXPECT_GT(N_ok, 1000);
}
