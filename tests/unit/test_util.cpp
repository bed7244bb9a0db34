// Tokenizers, the number parser and the option-value loaders.
#include <gtest/gtest.h>
#include "utils/util.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace PRAXEL;

/* Every token of a line through _getString */
static std::vector<std::string> tokens(const char* S_line)
{
	// The tokenizer ends tokens inside the text it is given, so it works on a writable copy that
	// includes the closing null character.
	std::vector<char> S(S_line, S_line + strlen(S_line) + 1);
	std::vector<std::string> Sa;
	char* a = S.data();
	char* b = a;
	// A null b after a call means the line is used up. As b starts out equal to a, the loop runs
	// at least once, which is why an empty line yields one empty token and not none.
	while (b) {
		a = b;
		_getString(&a, &b, "test");
		Sa.emplace_back(a);
	}
	return Sa;
}

static std::vector<std::string> delimTokens(const char* S_line, char C_delim)
{
	std::vector<char> S(S_line, S_line + strlen(S_line) + 1);
	std::vector<std::string> Sa;
	char* a = S.data();
	char* b = a;
	while (b) {
		a = b;
		// Same cursor protocol as _getString: a ends up on the token, b on the rest of the line or
		// null.
		_getStringDelim(&a, &b, C_delim, "test");
		Sa.emplace_back(a);
	}
	return Sa;
}

typedef std::vector<std::string> vS;

TEST(Tokenizer, WhitespaceTokens)
{
	// Blanks before the first token and after the last add no empty tokens, yet a line of nothing
	// but white space still gives one empty token.
	struct { const char* line; vS toks; } Xa[] = {
		{ "a\tb\r\n", { "a", "b" } },
		{ "  a  b  ", { "a", "b" } },
		{ "a", { "a" } },
		{ "", { "" } },
		{ " \t\n", { "" } },
		{ "fam1 id1 0 0 1 2\n", { "fam1", "id1", "0", "0", "1", "2" } },
		{ "a \r\nb", { "a", "b" } },	/* white space after a blank is skipped */
		{ "a\nb", { "a" } },		/* LF ends the line */
	};
	for (auto& x : Xa) EXPECT_EQ(tokens(x.line), x.toks) << x.line;

	char S_line[] = "a\tb\r\n";
	char* a = S_line;
	char* b = NULL;
	EXPECT_STREQ(_getString(&a, &b), "a");
	ASSERT_NE(b, nullptr);
	// Offset 2 is the b of the text, just past the tab. The second call leaves a null cursor
	// because nothing but the line end follows.
	EXPECT_EQ(b, S_line + 2);
	a = b;
	EXPECT_STREQ(_getString(&a, &b), "b");
	EXPECT_EQ(b, nullptr);
}

TEST(Tokenizer, DelimiterTokens)
{
	// Adjacent delimiters keep the empty field between them, and so does a field of a lone tab.
	// White space also ends a token, so "a b,c" gives three tokens although the delimiter is a
	// comma.
	struct { const char* line; char d; vS toks; } Xa[] = {
		{ "a,,b", ',', { "a", "", "b" } },
		{ "a, b", ',', { "a", "b" } },
		{ "a b,c", ',', { "a", "b", "c" } },
		{ "a,\t,b", ',', { "a", "", "b" } },
		{ "x;y\n", ';', { "x", "y" } },
		{ ",a", ',', { "", "a" } },
	};
	for (auto& x : Xa) EXPECT_EQ(delimTokens(x.line, x.d), x.toks) << x.line;
}

TEST(TokenizerDeath, NullCursorNamesTheCaller)
{
	// The third argument appears between the brackets of the message, and an empty name leaves the
	// brackets empty.
	EXPECT_EXIT({ char* a = NULL; char* b; _getString(&a, &b, "_loadFam"); },
		::testing::ExitedWithCode(1), "Null pointer given to make string in function \\[_loadFam\\]");
	EXPECT_EXIT({ char* a = NULL; char* b; _getStringDelim(&a, &b, ',', ""); },
		::testing::ExitedWithCode(1), "Null pointer given to make string in function \\[\\]");
}

// Parsing stops at the first character that does not fit, and the count shows where: "1.5.3" uses
// 3 and "0x10" uses 1. Exponents are held to the range -308 to 308, so "1e400" gives 1e308. A lone
// sign or point gives 0 with one character used, so a full count alone does not prove that a
// number was read.
TEST(NumberParser, AcceptedAndRefusedForms)
{
	/* text, value, characters consumed */
	struct { const char* text; double val; size_t used; } Xa[] = {
		{ "1", 1, 1 }, { "-3", -3, 2 }, { "+7", 7, 2 }, { "2.5", 2.5, 3 },
		{ "-.5", -0.5, 3 }, { "5.", 5, 2 }, { "0.0025", 0.0025, 6 },
		{ "2.5E-3", 0.0025, 6 }, { "-3e2", -300, 4 }, { "1e+2", 100, 4 },
		{ "1e400", 1e308, 5 }, { "1e-400", 1e-308, 6 }, { "5e-324", 1e-308 * 5, 6 },
		{ "  \t12", 12, 5 },			/* blanks and tabs are skipped */
		{ "12abc", 12, 2 }, { "1.5.3", 1.5, 3 }, { "7e", 7, 2 }, { "1-2", 1, 1 },
		{ "E", 0, 1 },					/* the exponent mark is consumed */
		{ "NA", 0, 0 }, { "nan", 0, 0 }, { "inf", 0, 0 }, { "0x10", 0, 1 },
		{ "-", 0, 1 }, { ".", 0, 1 }, { "", 0, 0 }, { "\n5", 0, 0 },
		{ "0.1", 0.1, 3 }, { "123456789012345", 123456789012345.0, 15 },
		{ "3.14159265358979", 3.14159265358979, 16 },
		{ "1234567890.123456789", 1234567890.123456789, 20 },
		{ "6.02214076e23", 6.02214076e23, 13 }, { "1.6e-19", 1.6e-19, 7 },
		{ "-9", -9, 2 }, { "0", 0, 1 }, { "-0", 0, 2 },
	};
	for (auto& x : Xa) {
		char* Sp_end = NULL;
		double R = qz_str2dbl(x.text, &Sp_end);
		// The tolerance is relative, a little under two units of double precision. For an expected
		// 0 it is itself 0, so those cases must match exactly.
		EXPECT_NEAR(R, x.val, fabs(x.val) * 4e-16) << "'" << x.text << "'";
		EXPECT_EQ((size_t)(Sp_end - x.text), x.used) << "'" << x.text << "'";
	}
	/* Short decimal forms come out exactly as the system's conversion */
	for (const char* S : { "0.1", "0.3", "2.675", "1e-5", "123.456", "-0.0001", "9.99e21" })
		EXPECT_EQ(qz_str2dbl(S), strtod(S, NULL)) << S;
	EXPECT_EQ(qz_str2dbl("12"), 12.0);
}

/* Frees a text array */
static vS texts(char** Sa, const uint32_t* Np)
{
	// The count comes in by pointer because the callers load the array and pass N in the same
	// call. Arguments may be evaluated in either order, so a count passed by value could be read
	// before the loader sets it; here it is read once both are done.
	vS S;
	for (uint32_t i = 0; i < *Np; i++) {
		S.emplace_back(Sa[i]);
		free(Sa[i]);
	}
	// The texts come from malloc and the array from new[], so each needs its own kind of release.
	delete [] Sa;
	return S;
}

TEST(ListLoaders, Texts)
{
	// A starting value no loader would return here, so a count left unset shows up.
	uint32_t N = 99;
	EXPECT_EQ(texts(loadStringValues("a,,b", &N), &N), (vS{ "a", "", "b" }));
	EXPECT_EQ(texts(loadStringValues("a,b,", &N), &N), (vS{ "a", "b", "" }));
	// Blanks around a comma stay in the texts, unlike with _getStringDelim, which skips them.
	EXPECT_EQ(texts(loadStringValues(" a , b", &N), &N), (vS{ " a ", " b" }));
	EXPECT_EQ(texts(loadStringValues2("a;b,c", &N, ';'), &N), (vS{ "a", "b,c" }));
	EXPECT_EQ(texts(loadStringValuesByWS("\ta  b\n", &N), &N), (vS{ "a", "b" }));
	EXPECT_EQ(texts(loadStringValuesByWS("   ", &N), &N), (vS{ "" }));
	for (const char* S : { (const char*)NULL, "" }) {
		// Null and empty text must both give a null array and overwrite the 5 with 0. Blank text
		// is different: the white space loader above returned one empty string for it.
		N = 5;
		EXPECT_EQ(loadStringValues(S, &N), nullptr);
		EXPECT_EQ(N, 0u);
		EXPECT_EQ(loadStringValuesByWS(S, &N), nullptr);
		EXPECT_EQ(N, 0u);
	}
}

/* The loaders' arrays go back through freeStringValues (texts from malloc,
 * array from new[]); a sanitizer build reports any mismatched release */
TEST(ListLoaders, FreeStringValuesReleasesEveryLoadersArray)
{
	uint32_t N = 0;
	char** Sa = loadStringValues("a,b,c", &N);
	EXPECT_EQ(N, 3u);
	freeStringValues(Sa, N);
	Sa = loadStringValues2("x;y", &N, ';');
	EXPECT_EQ(N, 2u);
	freeStringValues(Sa, N);
	Sa = loadStringValuesByWS(" p q ", &N);
	EXPECT_EQ(N, 2u);
	freeStringValues(Sa, N);
	Sa = loadStringValues("", &N);
	EXPECT_EQ(N, 0u);
	// For empty text the loader returns a null array, so this call also covers a release with null
	// and 0.
	freeStringValues(Sa, N);
}

TEST(ListLoaders, NumbersAcceptedAndRefused)
{
	// An empty vals list marks text that must be refused, and ws selects the white space loader.
	// One bad field refuses the whole list: "1,,3" gives a null array and a count of 0, not the
	// two good numbers.
	struct { const char* text; bool ws; std::vector<double> vals; } Xr[] = {
		{ "1,2.5,-3e2", false, { 1, 2.5, -300 } },
		{ "1, 2", false, { 1, 2 } },
		{ "1 ,2", false, { } },			/* trailing blank: refused */
		{ "NA", false, { } },
		{ "a,b", false, { } },
		{ "1,,3", false, { } },			/* an empty field is not a number */
		{ "1,", false, { } },
		{ "-", false, { } },
		{ "", false, { } },
		{ " 1\t-2.5e1 \n", true, { 1, -25 } },
		{ "1 x", true, { } },
		{ "  ", true, { } },
	};
	for (auto& x : Xr) {
		uint32_t N = 99;
		double* Ra = x.ws ? loadRealValuesByWS(x.text, &N) : loadRealValues(x.text, &N);
		if (x.vals.empty()) {
			EXPECT_EQ(Ra, nullptr) << x.text;
			EXPECT_EQ(N, 0u) << x.text;
			continue;
		}
		ASSERT_NE(Ra, nullptr) << x.text;
		// The low four address bits must be zero, that is, the array is aligned to 16 bytes. It is
		// released with free, not delete[].
		EXPECT_EQ(((uintptr_t)Ra) & 15, 0u);
		EXPECT_EQ(std::vector<double>(Ra, Ra + N), x.vals) << x.text;
		free(Ra);
	}
	// The limits of int32_t are accepted and 2147483648, one above the maximum, is refused.
	// Fractions and exponents are refused too, even "1e3", which is a whole number. The lowest
	// value is written as -2147483647 - 1 because 2147483648 does not fit an int before the minus
	// applies.
	struct { const char* text; bool ws; std::vector<int32_t> vals; } Xi[] = {
		{ "1,-2,+3", false, { 1, -2, 3 } },
		{ " 4, 5", false, { 4, 5 } },
		{ "1,,3", false, { } },
		{ "1.5", false, { } },
		{ "2147483647,-2147483648", false, { 2147483647, -2147483647 - 1 } },
		{ "2147483648", false, { } },
		{ "1e3", false, { } },
		{ "7 8\t9", true, { 7, 8, 9 } },
		{ "7 8x", true, { } },
	};
	for (auto& x : Xi) {
		uint32_t N = 99;
		int32_t* Na = x.ws ? loadIntValuesByWS(x.text, &N) : loadIntValues(x.text, &N);
		if (x.vals.empty()) {
			EXPECT_EQ(Na, nullptr) << x.text;
			EXPECT_EQ(N, 0u) << x.text;
			continue;
		}
		ASSERT_NE(Na, nullptr) << x.text;
		EXPECT_EQ(((uintptr_t)Na) & 15, 0u);
		EXPECT_EQ(std::vector<int32_t>(Na, Na + N), x.vals) << x.text;
		free(Na);
	}
}

TEST(ListLoaders, NameValueLists)
{
	std::map<std::string, double> Xm;
	loadGroupValues("EUR=0.1,AFR=0.2,EUR=0.3", Xm);
	EXPECT_EQ(Xm.size(), 2u);
	// EUR occurs twice and the later value replaces the first, so the map has two entries from
	// three fields.
	EXPECT_EQ(Xm["EUR"], 0.3);
	EXPECT_EQ(Xm["AFR"], 0.2);
	// Null and empty text leave the map as it was; the entries loaded above must survive.
	loadGroupValues(NULL, Xm);
	loadGroupValues("", Xm);
	EXPECT_EQ(Xm.size(), 2u);

	std::map<std::string, std::string> Xf;
	// The name ends at the first equal sign, so c keeps "x=y". A name without a sign gets an empty
	// value, and the trailing comma adds an entry with an empty name, which makes four.
	loadFlags("a=1,b,c=x=y,", Xf);
	EXPECT_EQ(Xf["a"], "1");
	EXPECT_EQ(Xf["b"], "");
	EXPECT_EQ(Xf["c"], "x=y");
	EXPECT_EQ(Xf.count(""), 1u);
	EXPECT_EQ(Xf.size(), 4u);
}

TEST(ListLoadersDeath, NameValueErrors)
{
	std::map<std::string, double> Xm;
	// Positions in the messages count from 1, and the field is quoted as it was given. A missing
	// sign and a missing number have separate messages; "EUR=" has its sign, so it falls under the
	// second.
	EXPECT_EXIT(loadGroupValues("EUR=0.1,AFR", Xm), ::testing::ExitedWithCode(1),
		"\\[2\\]th value \\[AFR\\] does not have equal sign\\(=\\)!");
	EXPECT_EXIT(loadGroupValues("EUR=0.1,AFR=high", Xm), ::testing::ExitedWithCode(1),
		"\\[2\\]th value \\[AFR=high\\] does not have a number");
	EXPECT_EXIT(loadGroupValues("EUR=", Xm), ::testing::ExitedWithCode(1),
		"\\[1\\]th value \\[EUR=\\] does not have a number");
}

TEST(ListLoaders, FileExists)
{
	EXPECT_TRUE(fileExists(KORVAN_TEST_DATA "/stream/content.txt"));
	EXPECT_FALSE(fileExists(KORVAN_TEST_DATA "/stream/no_such_file"));
	EXPECT_FALSE(fileExists(NULL));
}
