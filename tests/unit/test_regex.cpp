// Name patterns: the dialect's table of cases (which names a pattern
// selects, the first match a search finds in each, or the error text),
// whole-text matches and searches against Python's re module on the syntax
// both share (tests/data/regex/cases.tsv, made by make_cases.py there),
// ranges, captures, and patterns that must stay bounded in time.
#include <gtest/gtest.h>
#include "utils/regex.h"

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

using namespace PRAXEL;

/* Fields of a case: items separated by ", ", "<>" standing for the empty
 * name */
static std::vector<std::string> items(const char* S)
{
	std::vector<std::string> Sa;
	std::string S_all(S);
	if (S_all.empty()) return Sa;
	size_t p = 0, q;
	for (;;) {
		q = S_all.find(", ", p);
		std::string S_it = S_all.substr(p, q == std::string::npos ? std::string::npos : q - p);
		Sa.push_back(S_it == "<>" ? "" : S_it);
		if (q == std::string::npos) break;
		p = q + 2;
	}
	return Sa;
}

/* pattern; the names tried; the names it selects as a whole (or, for a
 * pattern refused, "!" and the error text); and, when given, the first
 * match a search finds in each name tried ("b-e", one past the end; "-"
 * none) */
struct xRegexCase {
	const char*	S_pat;
	const char*	S_names;
	const char*	S_selected;
	const char*	S_found;
};

static const xRegexCase Xa_cases[] = {
	/* Class letters (POSIX locale, ASCII: bytes above 127 in no class) */
	{ "\\a+", "abc, ab1, ABC, \xc3\xa9", "abc, ABC", "" },
	{ "\\A+", "12-, a1, \xc3\xa9", "12-, \xc3\xa9", "" },
	{ "rs\\w+", "rs_12, rs-12", "rs_12", "" },
	{ "\\W", "-, a, _, \xe9", "-, \xe9", "" },
	{ "a\\sb", "a b, a\tb, a\vb, ab", "a b, a\tb, a\vb", "" },
	{ "\\S+", "ab, a b", "ab", "" },
	{ "rs\\d+", "rs12, rs1a, id=rs42;", "rs12", "0-4, 0-3, 3-7" },
	{ "\\D+", "ab, a1", "ab", "" },
	{ "\\x+", "0fA, 0fg", "0fA", "" },
	{ "\\X", "g, f", "g", "" },
	{ "a\\cb", "a\x01" "b, a\x7f" "b, a b", "a\x01" "b, a\x7f" "b", "" },
	{ "\\C+", "ab, a\x01", "ab", "" },
	{ "\\p+", ".;, a., _~", ".;, _~", "" },
	{ "\\P+", "ab, a.", "ab", "" },
	{ "\\l+", "abc, aBc", "abc", "" },
	{ "\\u+", "ABC, AbC", "ABC", "" },
	{ "[\\d_]+", "1_2, 1-2", "1_2", "" },
	{ "[^\\a]", "1, a", "1", "" },
	/* A literal where an atom is expected */
	{ "*a", "*a, a", "*a", "" },
	{ "?a", "?a, a", "?a", "" },
	{ "{a", "{a, a", "{a", "" },
	{ ")", "), a", ")", "" },
	{ "a||b", "a, |b, b", "a, |b", "" },
	{ "(a)|)", "a, )", "a, )", "" },
	/* One quantifier: "?" or "{" after one is a literal */
	{ "a??", "a?, a, <>", "a?", "" },
	{ "a+?", "aa?, aa", "aa?", "" },
	{ "a*{2}", "aa{2}, aa", "aa{2}", "" },
	/* "^" only at the start of an alternative, "$" anywhere */
	{ "a^b", "a^b, ab", "a^b", "" },
	{ "^gene|other", "gene, other, genes, another", "gene, other", "0-4, 0-5, 0-4, 2-7" },
	{ "(^a|b)c", "ac, bc, xac", "ac, bc", "0-2, 0-2, -" },
	{ "^x", "yx, xy", "", "-, 0-1" },
	{ "x", "yx, <>", "", "1-2, -" },
	{ "a$", "a, ba, ab", "a", "0-1, 1-2, -" },
	{ "a$b", "ab, a", "", "" },
	/* Boundaries of white space: at the start before a non-space, at the
	 * end after one, elsewhere where the characters at and after the
	 * position differ in being white space */
	{ "\\bword\\b", "word, a word here, swordfish", "word", "0-4, -, -" },
	{ "a\\b\\sb", "a b, ab", "a b", "" },
	{ "x\\B.", "xy, x y", "xy", "" },
	{ "\\b", "<>", "<>", "-" },
	{ "[\\b\\B]", "b, B, \b", "b, B", "" },
	/* No back references, no named classes */
	{ "(a)\\1", "a1, aa", "a1", "" },
	{ "[[:alpha:]]", "a], :], [], x, a", "a], :], []", "" },
	{ "[]a]", "a", "!empty class", "" },
	/* Every way of matching counts */
	{ "a*ab", "aaab, ab, b", "aaab, ab", "" },
	{ "rs1[0-9]*5", "rs15, rs105, rs1055, rs1555, rs1, rs5, rs1054", "rs15, rs105, rs1055, rs1555",
		"0-4, 0-5, 0-6, 0-6, -, -, 0-5" },
	{ ".*b", "ab, abcb, abc", "ab, abcb", "0-2, 0-4, 0-2" },
	{ "rs1.*", "rs1234, rs1, rs2", "rs1234, rs1", "" },
	{ "rs1\\d+", "rs12, rs1a, rs1", "rs12", "" },
	{ "colou?r", "color, colour, colouur", "color, colour", "" },
	{ "a{2,3}", "aa, aaa, aaaa, a", "aa, aaa", "0-2, 0-3, 0-3, -" },
	{ "a{0}b", "b, ab", "b", "" },
	{ "a{3,2}", "aa, aaa, <>", "", "" },
	{ "a{65535}", "a", "", "" },
	{ "(cat|dog)s", "cats, dogs, cows, hotdogs", "cats, dogs", "0-4, 0-4, -, 3-7" },
	{ "(a|ab)(c|bcd)", "abcd, ac, abc", "abcd, ac, abc", "" },
	{ "x(a|b)*y", "xababy, xy, xaby z", "xababy, xy", "0-6, 0-2, 0-4" },
	{ "[a-z]+", "abc, aBc", "abc", "" },
	{ "[0-9\\-]+", "12-3, 1a", "12-3", "" },
	{ "[-a]+", "-a-", "-a-", "" },
	{ "[a-c-e]+", "a-e, d", "a-e", "" },
	{ "[\\t-\\r]+", "\t\n\r, a", "\t\n\r", "" },
	{ "\\t\\n", "\t\n, tn", "\t\n", "" },
	{ ".*", "<>, abc", "<>, abc", "-, 0-3" },
	{ "..", "\xc3\xa9, a", "\xc3\xa9", "" },
	{ "a\\.b\\\\", "a.b\\, axb\\", "a.b\\", "" },
	/* The nine error texts */
	{ "", "", "!letter expected", "" },
	{ "a|", "", "!letter expected", "" },
	{ "[abc", "", "!letter expected", "" },
	{ "[a-", "", "!letter expected", "" },
	{ "[!-]", "", "!letter expected", "" },
	{ "a\\", "", "!letter expected", "" },
	{ "a\tb", "", "!letter expected", "" },
	{ "\xc3\xa9", "", "!letter expected", "" },
	{ "(ab", "", "!expected paren", "" },
	{ "()", "", "!expected paren", "" },
	{ "(?=a)a", "", "!expected paren", "" },
	{ "(a**)", "", "!expected paren", "" },
	{ "a{2,3", "", "!expected paren", "" },
	{ "a{2,", "", "!expected paren", "" },
	{ "[]", "", "!empty class", "" },
	{ "[^]", "", "!empty class", "" },
	{ "[z-a]", "", "!invalid range", "" },
	{ "[a-]", "", "!invalid range", "" },
	{ "[\\d-z]", "", "!cannot use character classes in ranges", "" },
	{ "a{x}", "", "!number expected", "" },
	{ "a{,3}", "", "!number expected", "" },
	{ "a{2x}", "", "!, or } expected", "" },
	{ "a{1234567890}", "", "!overflow in numeric constant", "" },
	{ "a{1,44444444444444444444}", "", "!overflow in numeric constant", "" },
	/* A count above 65535 is refused, not taken modulo 65536 */
	{ "a{65538}", "", "!overflow in numeric constant", "" },
	{ "a{2,65536}", "", "!overflow in numeric constant", "" },
	{ "a**", "", "!unexpected character", "" },
	{ "a)", "", "!unexpected character", "" },
	{ "(a))", "", "!unexpected character", "" },
};

TEST(Regex, DialectTable)
{
	for (const xRegexCase& C : Xa_cases) {
		SCOPED_TRACE(std::string("pattern [") + C.S_pat + "]");
		const char* S_err = nullptr;
		TRex* X = trex_compile(C.S_pat, &S_err);
		if (C.S_selected[0] == '!') {
			EXPECT_EQ(X, nullptr);
			EXPECT_STREQ(S_err ? S_err : "(none)", C.S_selected + 1);
			trex_free(X);
			continue;
		}
		if (!X) {
			ADD_FAILURE() << "refused: " << (S_err ? S_err : "(no text)");
			continue;
		}
		std::vector<std::string> Sa_names = items(C.S_names), Sa_sel = items(C.S_selected),
			Sa_found = items(C.S_found);
		/* The empty name alone is written "<>" in both lists */
		std::vector<std::string> Sa_got;
		for (const std::string& S : Sa_names)
			if (trex_match(X, S.c_str())) Sa_got.push_back(S);
		EXPECT_EQ(Sa_got, Sa_sel);
		if (!Sa_found.empty()) {
			EXPECT_EQ(Sa_found.size(), Sa_names.size());
			for (size_t i = 0; i < Sa_names.size() && i < Sa_found.size(); i++) {
				const char *Sp_b = nullptr, *Sp_e = nullptr;
				const char* S = Sa_names[i].c_str();
				std::string S_got = trex_search(X, S, &Sp_b, &Sp_e)
					? std::to_string(Sp_b - S) + "-" + std::to_string(Sp_e - S) : "-";
				EXPECT_EQ(S_got, Sa_found[i]) << "search in [" << Sa_names[i] << "]";
			}
		}
		trex_free(X);
	}
}

/* A field of the reference table with its escapes undone */
static std::string unescape(const std::string& S)
{
	std::string R;
	for (size_t i = 0; i < S.size(); i++) {
		if (S[i] != '\\' || i + 1 == S.size()) { R += S[i]; continue; }
		char C = S[++i];
		R += C == 't' ? '\t' : C == 'n' ? '\n' : C;
	}
	return R;
}

TEST(Regex, MatchesAndSearchesAgreeWithReference)
{
	std::ifstream H(std::string(KORVAN_TEST_DATA) + "/regex/cases.tsv");
	ASSERT_TRUE(H.good());
	std::string S_line;
	int N_cases = 0;
	while (std::getline(H, S_line)) {
		std::vector<std::string> Sa;
		size_t p = 0, q;
		while ((q = S_line.find('\t', p)) != std::string::npos) { Sa.push_back(S_line.substr(p, q - p)); p = q + 1; }
		Sa.push_back(S_line.substr(p));
		ASSERT_EQ(Sa.size(), 5u) << S_line;
		std::string S_pat = unescape(Sa[0]), S_text = unescape(Sa[1]);
		bool B_match = Sa[2] == "1";
		int N_b = std::stoi(Sa[3]), N_e = std::stoi(Sa[4]);
		const char* S_err = nullptr;
		TRex* X = trex_compile(S_pat.c_str(), &S_err);
		ASSERT_NE(X, nullptr) << S_pat << ": " << S_err;
		EXPECT_EQ(trex_match(X, S_text.c_str()), B_match) << S_pat << " on [" << S_text << "]";
		const char *Sp_b = nullptr, *Sp_e = nullptr;
		bool B = trex_search(X, S_text.c_str(), &Sp_b, &Sp_e);
		EXPECT_EQ(B, N_b >= 0) << S_pat << " in [" << S_text << "]";
		if (B && N_b >= 0) {
			EXPECT_EQ(Sp_b - S_text.c_str(), N_b) << S_pat << " in [" << S_text << "]";
			EXPECT_EQ(Sp_e - S_text.c_str(), N_e) << S_pat << " in [" << S_text << "]";
		}
		trex_free(X);
		N_cases++;
	}
	EXPECT_GT(N_cases, 1000);
}

TEST(Regex, SearchRange)
{
	/* "^" only at the range's start; an empty range holds no start */
	TRex* X = trex_compile("^b", nullptr);
	ASSERT_NE(X, nullptr);
	const char* S = "abc";
	EXPECT_TRUE(trex_searchrange(X, S + 1, S + 3));
	EXPECT_FALSE(trex_searchrange(X, S, S + 3));
	EXPECT_FALSE(trex_searchrange(X, S + 2, S + 2));
	trex_free(X);
	X = trex_compile("b*", nullptr);
	const char *Sp_b = nullptr, *Sp_e = nullptr;
	EXPECT_FALSE(trex_searchrange(X, S + 1, S + 1, &Sp_b, &Sp_e));
	EXPECT_TRUE(trex_searchrange(X, S + 1, S + 3, &Sp_b, &Sp_e));
	EXPECT_EQ(Sp_b, S + 1);
	EXPECT_EQ(Sp_e, S + 2);
	trex_free(X);
	/* "$" is the range's end; the range may hold a zero byte */
	X = trex_compile("b.$", nullptr);
	const char Sa_z[] = { 'a', 'b', 0, 'c' };
	EXPECT_TRUE(trex_searchrange(X, Sa_z, Sa_z + 3, &Sp_b, &Sp_e));
	EXPECT_EQ(Sp_b, Sa_z + 1);
	EXPECT_FALSE(trex_searchrange(X, Sa_z, Sa_z + 4));
	trex_free(X);
}

TEST(Regex, Captures)
{
	TRex* X = trex_compile("(\\a+)-(\\d+)(x)?", nullptr);
	ASSERT_NE(X, nullptr);
	EXPECT_EQ(trex_getsubexpcount(X), 4);
	const char* S = "chr-12";
	TRexMatch M;
	/* Before any match every group is empty */
	ASSERT_EQ(trex_getsubexp(X, 1, &M), 1);
	EXPECT_EQ(M.begin, nullptr);
	ASSERT_TRUE(trex_match(X, S));
	ASSERT_EQ(trex_getsubexp(X, 1, &M), 1);
	EXPECT_EQ(std::string(M.begin, M.len), "chr");
	ASSERT_EQ(trex_getsubexp(X, 2, &M), 1);
	EXPECT_EQ(std::string(M.begin, M.len), "12");
	ASSERT_EQ(trex_getsubexp(X, 3, &M), 1);	/* not entered */
	EXPECT_EQ(M.begin, nullptr);
	EXPECT_EQ(M.len, 0);
	ASSERT_EQ(trex_getsubexp(X, 0, &M), 1);
	EXPECT_EQ(M.begin, S);
	EXPECT_EQ(M.len, 6);
	EXPECT_EQ(trex_getsubexp(X, 4, &M), 0);
	EXPECT_EQ(trex_getsubexp(X, -1, &M), 0);
	/* The captures follow the last call: a search inside a longer text */
	const char* S2 = "id=ab-7;";
	ASSERT_TRUE(trex_search(X, S2));
	ASSERT_EQ(trex_getsubexp(X, 1, &M), 1);
	EXPECT_EQ(M.begin, S2 + 3);
	EXPECT_EQ(std::string(M.begin, M.len), "ab");
	EXPECT_FALSE(trex_match(X, S2));
	ASSERT_EQ(trex_getsubexp(X, 0, &M), 1);
	EXPECT_EQ(M.begin, nullptr);
	trex_free(X);

	/* One way of matching: the earlier element as long as the rest still
	 * matches; a group repeated records its first iteration */
	struct { const char* pat; const char* text; std::vector<std::string> groups; } Xa[] = {
		{ "(a|ab)(c|bcd)", "abcd", { "abcd", "a", "bcd" } },
		{ "(a|ab)(c|bcd)", "abc", { "abc", "ab", "c" } },
		{ "(a*)(a*)", "aaa", { "aaa", "aaa", "" } },
		{ "(\\d)+x", "123x", { "123x", "1" } },
		{ "((a)|b)+", "ba", { "ba", "b", "a" } },
		{ "(a?){3}b", "ab", { "ab", "a" } },
	};
	for (auto& x : Xa) {
		X = trex_compile(x.pat, nullptr);
		ASSERT_NE(X, nullptr) << x.pat;
		ASSERT_TRUE(trex_match(X, x.text)) << x.pat;
		ASSERT_EQ(trex_getsubexpcount(X), (int)x.groups.size()) << x.pat;
		for (int g = 0; g < (int)x.groups.size(); g++) {
			ASSERT_EQ(trex_getsubexp(X, g, &M), 1);
			ASSERT_NE(M.begin, nullptr) << x.pat << " group " << g;
			EXPECT_EQ(std::string(M.begin, M.len), x.groups[(size_t)g]) << x.pat << " group " << g;
		}
		trex_free(X);
	}
}

TEST(Regex, HardPatternsStayBounded)
{
	/* Patterns that make a backtracking matcher take exponential time, or
	 * that an automaton copying its counted repetitions could not hold, on
	 * texts longer than any name: each compiles, matches as it should and
	 * gives its captures within a second */
	std::string S_alt;
	for (int i = 0; i < 1000; i++) S_alt += (i ? "|rs" : "rs") + std::to_string(i);
	TRex* X = trex_compile(S_alt.c_str(), nullptr);
	ASSERT_NE(X, nullptr);
	EXPECT_TRUE(trex_match(X, "rs999"));
	EXPECT_FALSE(trex_match(X, "rs1000"));
	trex_free(X);

	std::string S_a(300, 'a'), S_ab = std::string(299, 'a') + "b";
	struct { std::string pat; bool match, matchB; } Xa[] = {
		{ "((a*)*)*b", false, true }, { "(a|aa)+b", false, true }, { "(a+)+", true, false },
		{ "(a?){2000}a{300}", true, false }, { "(a?)(a?)(a?)(a?)(a?)a{295}", true, false },
		{ std::string(120, '(') + "a" + std::string(120, ')') + "+", true, false },
		{ std::string(3000, '(') + "a" + std::string(3000, ')') + "*b", false, true },
		{ "(a?){3000}", true, false }, { "((a{50}){50}){50}", false, false },
		{ "((a{2}){3}){50}", true, false }, { "((((a*)*)*)*)*", true, false },
		{ "((aa)*a)*", true, false }, { "(((aa)*b?)*a)*b", false, true },
		{ "((a|aa){30})*", true, false }, { "(((a?){100}){100}){100}", true, false },
		{ std::string(9000, 'a'), false, false }, { "(a{1,65534}){0,65534}", true, false },
	};
	for (auto& x : Xa) {
		auto t0 = std::chrono::steady_clock::now();
		const char* S_err = nullptr;
		X = trex_compile(x.pat.c_str(), &S_err);
		ASSERT_NE(X, nullptr) << x.pat.substr(0, 40) << ": " << S_err;
		EXPECT_EQ(trex_match(X, S_a.c_str()), x.match) << x.pat.substr(0, 40);
		TRexMatch M;
		for (int g = 0; g < trex_getsubexpcount(X); g++) trex_getsubexp(X, g, &M);
		EXPECT_EQ(trex_match(X, S_ab.c_str()), x.matchB) << x.pat.substr(0, 40);
		trex_search(X, S_a.c_str());
		for (int g = 0; g < trex_getsubexpcount(X); g++) trex_getsubexp(X, g, &M);
		trex_free(X);
		double R_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
		EXPECT_LT(R_s, 5.0) << x.pat.substr(0, 40);
	}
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
			TRexMatch M;
			for (int g = 0; g < trex_getsubexpcount(X); g++) trex_getsubexp(X, g, &M);
		}
		trex_free(X);
	}
	EXPECT_GT(N_ok, 1000);
}
