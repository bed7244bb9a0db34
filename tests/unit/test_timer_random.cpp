// Stopwatch formats, the progress line's estimate and the random number generators.
#include <gtest/gtest.h>
#include "global/progress.h"
#include "utils/random.h"
#include "utils/timer.h"

#include <cmath>
#include <string>

using namespace PRAXEL;

// The unit changes at exactly 1000 and 60000 msec, and both sides of the first limit are covered.
// 125300 msec is 2 * 60000 plus 5300, thus 2 min and 5.3 sec. format with false writes the form
// without blanks, fmt returns the one with blanks.
TEST(Timer, ReadableForms)
{
	struct { double ms; const char* tight; const char* blank; } Xa_cases[] = {
		{ 999.5, "999.5msec.", "999.5 msec." },
		{ 1000.0, "1sec.", "1 sec." },
		{ 59999.0, "59.999sec.", "59.999 sec." },
		{ 60000.0, "1min.0sec.", "1 min. 0 sec." },
		{ 125300.0, "2min.5.3sec.", "2 min. 5.3 sec." },
		{ 0.0, "0msec.", "0 msec." },
	};
	for (auto& c : Xa_cases) {
		char S_buf[64];
		cTimer::format(S_buf, c.ms, false);
		EXPECT_STREQ(S_buf, c.tight) << c.ms;
		EXPECT_STREQ(cTimer::fmt(c.ms), c.blank) << c.ms;
	}
}

TEST(Timer, ReadingsAccumulateFromOneStart)
{
	cTimer X_t;
	X_t.start();
	double R_a = X_t.get();
	// volatile makes the compiler keep the loop, so some work really lies between the two
	// readings.
	volatile double R_sink = 0;
	for (int i = 0; i < 2000000; i++) R_sink += i;
	double R_b = X_t.get();
	EXPECT_GE(R_a, 0.0);
	// get leaves the start point alone, so a later reading cannot be smaller than an earlier one.
	EXPECT_GE(R_b, R_a);
	// Each of the readable forms ends in "sec.", including "msec.", so the check does not depend
	// on how long the loop took.
	EXPECT_NE(std::string(X_t.getReadable()).find("sec."), std::string::npos);
}

TEST(MersenneTwister, ReferenceSequence)
{
	/* Published MT19937 outputs for the default seed 5489 */
	cKorvanRandom::changeSeed(5489);
	EXPECT_EQ(cKorvanRandom::genrand_int32(), 3499211612u);
	EXPECT_EQ(cKorvanRandom::genrand_int32(), 581869302u);
	EXPECT_EQ(cKorvanRandom::genrand_int32(), 3890346734u);
	// Seeding again restarts the sequence, so the loop's last value is output number 10000 counted
	// from the first, not from the three draws above.
	cKorvanRandom::changeSeed(5489);
	uint32_t N_last = 0;
	for (int i = 0; i < 10000; i++) N_last = cKorvanRandom::genrand_int32();
	EXPECT_EQ(N_last, 4123659995u);
}

TEST(MersenneTwister, SeedUsesLow32Bits)
{
	cKorvanRandom::changeSeed(12345);
	uint32_t a = cKorvanRandom::genrand_int32(), b = cKorvanRandom::genrand_int32();
	// Adding 2^32 changes no bit of the lower half, so both seeds must start the same sequence.
	cKorvanRandom::changeSeed(12345ULL + (1ULL << 32));
	EXPECT_EQ(cKorvanRandom::genrand_int32(), a);
	EXPECT_EQ(cKorvanRandom::genrand_int32(), b);
}

// Each form consumes a draw, so the seed is set again before each check to get 3499211612 once
// more. Dividing by 2^32 - 1 lets the result reach 1, dividing by 2^32 keeps it below 1, and
// adding 0.5 first excludes 0 as well.
TEST(MersenneTwister, OutputForms)
{
	cKorvanRandom::changeSeed(5489);
	/* 3499211612 in each form */
	EXPECT_DOUBLE_EQ(cKorvanRandom::getDouble(), 3499211612.0 / 4294967295.0);
	cKorvanRandom::changeSeed(5489);
	EXPECT_EQ(cKorvanRandom::genrand_int31(), (int32_t)(3499211612u >> 1));
	cKorvanRandom::changeSeed(5489);
	EXPECT_DOUBLE_EQ(cKorvanRandom::genrand_real2(), 3499211612.0 / 4294967296.0);
	cKorvanRandom::changeSeed(5489);
	EXPECT_DOUBLE_EQ(cKorvanRandom::genrand_real3(), 3499211612.5 / 4294967296.0);
	for (int i = 0; i < 100; i++) EXPECT_EQ(qzAdvrand(1), 0u);
	for (int i = 0; i < 1000; i++) EXPECT_LT(qzAdvrand(7), 7u);
}

TEST(RandomDraws, EdgeCases)
{
	EXPECT_EQ(genBinomial(10, 0), 0);
	EXPECT_EQ(genBinomial(10, 1), 10);
	EXPECT_EQ(genBinomial(0, 0.3), 0);
	// A number of trials that is fractional or negative, or a probability above 1, gives NaN. NaN
	// is unequal to itself, hence isnan instead of EXPECT_EQ.
	EXPECT_TRUE(std::isnan(genBinomial(2.5, 0.5)));
	EXPECT_TRUE(std::isnan(genBinomial(10, 1.5)));
	EXPECT_TRUE(std::isnan(genBinomial(-1, 0.5)));
	EXPECT_TRUE(std::isnan(genBeta(1, -1)));
	EXPECT_TRUE(std::isnan(genBeta(INFINITY, INFINITY)));
	// An infinite first shape puts the whole mass at 1, an infinite second shape puts it at 0.
	EXPECT_EQ(genBeta(INFINITY, 2), 1.0);
	EXPECT_EQ(genBeta(2, INFINITY), 0.0);
	EXPECT_EQ(genBeta(NAN, 2), 1.0);
	EXPECT_EQ(randInRange(2, 2), 2.0);
}

TEST(RandomDraws, MomentsMatchTheDistributions)
{
	// The fixed seed makes the draws repeat from run to run, so the tolerances below either hold
	// or fail consistently.
	cKorvanRandom::changeSeed(777);
	/* (n, p): inversion below np = 30, BTPE above; p > 0.5 mirrors */
	struct { double n, p; } Xa_bin[] = { { 20, 0.3 }, { 1000, 0.2 }, { 500, 0.9 }, { 60, 0.5 } };
	const int N = 40000;
	for (auto& c : Xa_bin) {
		double s = 0, s2 = 0;
		for (int i = 0; i < N; i++) {
			double x = genBinomial(c.n, c.p);
			ASSERT_GE(x, 0);
			ASSERT_LE(x, c.n);
			ASSERT_EQ(x, floor(x));
			s += x; s2 += x * x;
		}
		double m = s / N, v = s2 / N - m * m;
		double em = c.n * c.p, ev = c.n * c.p * (1 - c.p);
		// The allowance is five standard errors of the mean. For n = 20, p = 0.3 the variance is
		// 4.2, so it is 5 * sqrt(4.2 / 40000), about 0.05 around a mean of 6. The variance is
		// checked as a ratio, which suits small and large cases alike.
		EXPECT_NEAR(m, em, 5 * sqrt(ev / N)) << c.n << " " << c.p;
		EXPECT_NEAR(v / ev, 1.0, 0.05) << c.n << " " << c.p;
	}
	/* (a, b): BC when the smaller shape is at most 1, BB otherwise */
	struct { double a, b; } Xa_beta[] = { { 0.5, 0.5 }, { 0.3, 4 }, { 4, 0.3 }, { 2, 5 }, { 8, 3 } };
	for (auto& c : Xa_beta) {
		double s = 0, s2 = 0;
		for (int i = 0; i < N; i++) {
			double x = genBeta(c.a, c.b);
			ASSERT_GE(x, 0);
			ASSERT_LE(x, 1);
			s += x; s2 += x * x;
		}
		double m = s / N, v = s2 / N - m * m;
		double em = c.a / (c.a + c.b);
		double ev = c.a * c.b / ((c.a + c.b) * (c.a + c.b) * (c.a + c.b + 1));
		EXPECT_NEAR(m, em, 5 * sqrt(ev / N)) << c.a << " " << c.b;
		EXPECT_NEAR(v / ev, 1.0, 0.06) << c.a << " " << c.b;
	}
}

// The estimate is sec * (1 - f) / f. A quarter done in 20 s leaves 60 s, and 0.01 done in 40 s
// leaves 3960 s, which is 1 h 6 min. A share of zero, NaN or nearly nothing gives an empty text.
TEST(Progress, TimeLeftForms)
{
	/* share done, seconds so far, the estimate of the time left */
	struct { double f, sec; const char* left; } Xa_cases[] = {
		{ 0.5, 10.0, "about 10 sec. left" },
		{ 0.25, 20.0, "about 1 min. 0 sec. left" },
		{ 0.1, 30.0, "about 4 min. 30 sec. left" },
		{ 0.01, 40.0, "about 1 h 6 min. left" },
		{ 1.0, 12.0, "about 0 sec. left" },
		{ 0.6, 1.0, "about 1 sec. left" },		/* 0.667 s rounds to 1 */
		{ 0.0005, 5.0, "" },					/* too little done to tell */
		{ 0.0, 5.0, "" },
		{ std::nan(""), 5.0, "" },
	};
	for (auto& c : Xa_cases) {
		char S_buf[64];
		cProgress::formatLeft(S_buf, c.f, c.sec);
		EXPECT_STREQ(S_buf, c.left) << c.f << " " << c.sec;
	}
}
