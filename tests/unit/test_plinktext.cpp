// Field readers of the PLINK text files: genetic distances read exactly as
// the C library reads them, the chromosome of a run of lines named once,
// and the buffer sizing that puts the per-variant tables on huge pages.
#include <gtest/gtest.h>
#include "input/plinktext.h"
#include "utils/chrom.h"
#include "utils/sysutil.h"

#include <cstring>
#include <random>
#include <string>

using namespace PRAXEL;

static double gdist(const char* S) { return parseTextGdist("test", "BIM file", "t.bim", S, 1); }

static bool sameBits(double a, double b) { return memcmp(&a, &b, sizeof(a)) == 0; }

/* Every text the reader accepts gives the value strtod gives, bit for bit
 * (sign of zero included): the plain decimals it reads itself and the
 * others it hands over */
TEST(PlinkTextGdist, EqualsStrtodBitForBit)
{
	static const char* Sa_cases[] = { "0", "-0", "0.0", "-0.000", "0.5", "1", "-1", "+2.25", ".5",
		"5.", "-.5", "0.086424", "0.3", "0.1", "00000.100", "123456789012345",
		"1234567890123456", "0.1234567890123456", "9007199254740993", "0.0000000000000000000001",
		"0.00000000000000000000001", "0.100000000000000000000", "1e-3", "1.5E2", "0x10",
		"1.7976931348623157e308", "4.9e-324", "2.2250738585072014e-308", "999999999999999.9",
		"0.999999999999999", "17.000000000000001" };
	for (const char* S : Sa_cases) {
		char* Sp_end = NULL;
		double R_ref = strtod(S, &Sp_end);
		ASSERT_EQ(*Sp_end, '\0') << S;
		EXPECT_TRUE(sameBits(gdist(S), R_ref)) << S;
	}
	/* Random plain decimals of every length around the exact limits (15
	 * significant digits, 22 decimals) */
	std::mt19937_64 X_g(11);
	for (int it = 0; it < 200000; it++) {
		std::string S;
		if (X_g() % 3 == 0) S += '-';
		int N_int = (int)(X_g() % 19), N_frac = (int)(X_g() % 25);
		for (int i = 0; i < N_int; i++) S += (char)('0' + X_g() % 10);
		if (X_g() % 4) {
			S += '.';
			for (int i = 0; i < N_frac; i++) S += (char)('0' + X_g() % 10);
		}
		if (S.empty() || S == "-" || S == "." || S == "-.") continue;
		double R_ref = strtod(S.c_str(), NULL);
		ASSERT_TRUE(sameBits(gdist(S.c_str()), R_ref)) << S;
	}
}

/* A text that is no finite number ends the run */
TEST(PlinkTextGdist, RefusesWhatIsNoNumber)
{
	for (const char* S : { "", "-", ".", "1.2.3", "abc", "1e400", "nan", "inf", "--1", "1 ", "0,5" })
		EXPECT_EXIT(gdist(S), ::testing::ExitedWithCode(1), "") << "'" << S << "'";
}

/* Lines of the same chromosome get its code again; unplaced names are
 * counted on every line and the first one kept, whether or not the line
 * before named the same */
TEST(PlinkTextChrom, RepeatedTextsKeepTheirCodeAndTally)
{
	ASSERT_TRUE(setChrLayout("human"));
	xUnplaced X_t;
	static const struct { const char* S; int N; } Xa[] = { { "1", 1 }, { "1", 1 }, { "chr1", 1 },
		{ "contig7", -1 }, { "contig7", -1 }, { "X", 23 }, { "contig7", -1 }, { "0", -1 }, { "0", -1 },
		{ "22", 22 }, { "22", 22 } };
	uint64_t N_line = 0;
	for (auto& X : Xa) EXPECT_EQ(readChromText("test", "BIM file", "t.bim", X.S, ++N_line, X_t), X.N) << X.S;
	EXPECT_EQ(X_t.N_cnt, 5u);
	EXPECT_EQ(X_t.S_first, "contig7");
	EXPECT_EQ(X_t.N_line, 4u);
	/* A name no chromosome may have is refused even after a valid line */
	EXPECT_EXIT(readChromText("test", "BIM file", "t.bim", "bad,name", ++N_line, X_t),
		::testing::ExitedWithCode(1), "");
}

/* Sizes from half a huge page on fill whole huge pages with the
 * allocator's header; smaller ones stay as asked */
TEST(HugePages, FitSizes)
{
	const size_t H = (size_t)2 << 20;
	EXPECT_EQ(hugeFitSize(0), 0u);
	EXPECT_EQ(hugeFitSize(4096), 4096u);
	EXPECT_EQ(hugeFitSize(H / 2 - 1), H / 2 - 1);
	for (size_t N : { H / 2, H - 32, H - 31, H, 5 * H + 7, 9512976ul }) {
		size_t F = hugeFitSize(N);
		EXPECT_GE(F, N);
		EXPECT_EQ((F + 32) % H, 0u) << N;
		EXPECT_LT(F - N, H) << N;
	}
	/* Advice on a block of any size leaves its contents as they are */
	std::vector<uint32_t> V;
	hugeReserve(V, 1000000);
	EXPECT_GE(V.capacity(), 1000000u);
	for (uint32_t i = 0; i < 1000000; i++) V.push_back(i * 7);
	for (uint32_t i = 0; i < 1000000; i += 9973) EXPECT_EQ(V[i], i * 7);
	adviseHugePages(NULL, H);
	adviseHugePages(V.data(), 10);
}
