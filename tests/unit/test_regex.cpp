// Regular expressions: whole-text matches and searches against the table
// of tests/data/regex/cases.tsv (made by Python's re module, see
// make_cases.py there), captures, compilation errors, and patterns that
// must stay bounded in time and stack.
#include <gtest/gtest.h>
#include "utils/regex.h"

#include <fstream>
#include <string>
#include <vector>

using namespace PRAXEL;

/* A field of the case table with its escapes undone */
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
	EXPECT_GT(N_cases, 100);
}

TEST(Regex, SearchRange)
{
	/* "^" only at the range's start; an empty range holds only the empty text */
	TRex* X = trex_compile("^b", nullptr);
	ASSERT_NE(X, nullptr);
	const char* S = "abc";
	EXPECT_TRUE(trex_searchrange(X, S + 1, S + 3));
	EXPECT_FALSE(trex_searchrange(X, S, S + 3));
	EXPECT_FALSE(trex_searchrange(X, S + 2, S + 2));
	trex_free(X);
	X = trex_compile("b*", nullptr);
	const char *Sp_b = nullptr, *Sp_e = nullptr;
	EXPECT_TRUE(trex_searchrange(X, S + 1, S + 1, &Sp_b, &Sp_e));
	EXPECT_EQ(Sp_b, S + 1);
	EXPECT_EQ(Sp_e, S + 1);
	trex_free(X);
}

TEST(Regex, Captures)
{
	TRex* X = trex_compile("([[:alpha:]]+)-(\\d+)(x)?", nullptr);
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
}

TEST(Regex, CompilationErrors)
{
	struct { std::string pat; const char* err; } Xa[] = {
		{ "", "empty pattern" },
		{ "[z-a]", "invalid range" },
		{ "[\\d-z]", "invalid range" },
		{ "[abc", "unmatched [" }, { "[a-", "unmatched [" }, { "[[:alpha:]", "unmatched [" },
		{ "(ab", "unmatched parenthesis" }, { "a)", "unmatched parenthesis" },
		{ "a\\", "trailing backslash" }, { "[a\\", "trailing backslash" },
		{ "(a)\\1", "back references are not supported" },
		{ "[[:nope:]]", "invalid character class" },
		{ "\\x4", "invalid escape" },
		/* Letters that are no escape of the grammar: the standard compiler
		 * would read them as the bare letter */
		{ "\\a+", "a backslash before this letter is no escape (use a bracket class such as [[:alpha:]])" },
		{ "rs\\l", "a backslash before this letter is no escape (use a bracket class such as [[:alpha:]])" },
		{ "[\\p]", "a backslash before this letter is no escape (use a bracket class such as [[:alpha:]])" },
		{ "*a", "unmatched parenthesis" },
		{ "a{2,1}", "invalid repetition count" },
		{ std::string(200, '(') + "a" + std::string(200, ')'), "pattern too complex" },
		{ "(a?){3000}", "pattern too complex" },
		{ "((a{50}){50}){50}", "pattern too complex" },
		{ "a{1234567890}", "invalid repetition count" },
		/* A count the library would overflow on, also without its brace */
		{ "a{44444444444444444444", "invalid repetition count" },
		{ "a{1,44444444444444444444}", "invalid repetition count" },
		{ std::string(9000, 'a'), "pattern too complex" },
	};
	for (auto& x : Xa) {
		const char* S_err = nullptr;
		EXPECT_EQ(trex_compile(x.pat.c_str(), &S_err), nullptr) << x.pat;
		ASSERT_NE(S_err, nullptr) << x.pat;
		EXPECT_STREQ(S_err, x.err) << x.pat.substr(0, 40);
	}
	const char* S_err = nullptr;
	EXPECT_EQ(trex_compile(NULL, &S_err), nullptr);
	EXPECT_NE(S_err, nullptr);
	EXPECT_EQ(trex_compile(NULL, NULL), nullptr);
}

TEST(Regex, HardPatternsStayBounded)
{
	/* Patterns that make a backtracking matcher take exponential time, and
	 * patterns near the size bound, on texts longer than any name */
	std::string S_alt;
	for (int i = 0; i < 1000; i++) S_alt += (i ? "|rs" : "rs") + std::to_string(i);
	TRex* X = trex_compile(S_alt.c_str(), nullptr);
	ASSERT_NE(X, nullptr);
	EXPECT_TRUE(trex_match(X, "rs999"));
	EXPECT_FALSE(trex_match(X, "rs1000"));
	trex_free(X);

	std::string S_a(300, 'a');
	struct { std::string pat; bool match; } Xa[] = {
		{ "((a*)*)*b", false }, { "(a|aa)+b", false }, { "(a+)+", true },
		{ "(a?){2000}a{300}", true }, { "(a?)(a?)(a?)(a?)(a?)a{295}", true },
		{ std::string(120, '(') + "a" + std::string(120, ')') + "+", true },
	};
	for (auto& x : Xa) {
		X = trex_compile(x.pat.c_str(), nullptr);
		ASSERT_NE(X, nullptr) << x.pat.substr(0, 40);
		EXPECT_EQ(trex_match(X, S_a.c_str()), x.match) << x.pat.substr(0, 40);
		trex_search(X, S_a.c_str());
		trex_free(X);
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
