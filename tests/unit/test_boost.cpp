// Statistics of the BOOST pair screen on single tables: the screen never
// loses a pair the log-linear fit would keep, a table without three-way
// interaction gives 0, and the odds-ratio z and ASSOC behave at their
// edges.  Agreement with PLINK and R over whole datasets is checked by
// tests/e2e/test_boost.sh.
#include <gtest/gtest.h>
#include "analyses/boost.h"

#include <cmath>
#include <random>

using namespace PRAXEL;

namespace {

/* Cell (g1, g2, y) of a table */
inline uint32_t& cell(uint32_t* n, int g1, int g2, int y) { return n[(3 * g1 + g2) * 2 + y]; }

TEST(Boost, ScreenBoundsTheLogLinearStatistic)
{
	std::mt19937 X_r(34);
	std::vector<double> L = boostKlnK(20000);
	for (int t = 0; t < 500; t++) {
		uint32_t n[BOOST_CELLS];
		/* Sparse tables (rare genotypes, empty cells) as well as full ones */
		uint32_t N_hi = t % 3 == 0 ? 4 : 300;
		for (uint32_t& c : n) c = X_r() % N_hi;
		if (t % 5 == 0) for (int y = 0; y < 2; y++) for (int g = 0; g < 3; g++) cell(n, 2, g, y) = 0;
		double R_scr = boostScreen(n, L.data()), R_ll = boostLogLinear(n);
		ASSERT_TRUE(std::isfinite(R_ll)) << t;
		EXPECT_GE(R_ll, -1e-6) << t;
		EXPECT_GE(R_scr, R_ll - 1e-6) << "table " << t;
	}
}

TEST(Boost, NoThreeWayInteractionGivesZero)
{
	/* n(i, j, k) = a(i, j) b(i, k) c(j, k) satisfies [X1 X2][X1 Y][X2 Y] */
	const uint32_t a[3][3] = { { 4, 2, 1 }, { 3, 5, 2 }, { 1, 1, 6 } };
	const uint32_t b[3][2] = { { 5, 3 }, { 2, 4 }, { 1, 3 } };
	const uint32_t c[3][2] = { { 2, 3 }, { 4, 1 }, { 3, 3 } };
	uint32_t n[BOOST_CELLS];
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++)
			for (int k = 0; k < 2; k++) cell(n, i, j, k) = a[i][j] * b[i][k] * c[j][k];
	EXPECT_NEAR(boostLogLinear(n), 0, 1e-3);
	std::vector<double> L = boostKlnK(5000);
	EXPECT_GE(boostScreen(n, L.data()), -1e-9);
	/* Independence of everything: the approximation is exact too */
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++)
			for (int k = 0; k < 2; k++) cell(n, i, j, k) = (i + 1) * (j + 2) * (k + 1);
	EXPECT_NEAR(boostScreen(n, L.data()), 0, 1e-9);
	EXPECT_NEAR(boostLogLinear(n), 0, 1e-3);
}

TEST(Boost, EmptyGenotypeRowFitsTheRest)
{
	uint32_t n[BOOST_CELLS] = { 30, 20, 10, 15, 5, 9, 12, 8, 40, 22, 7, 3, 0, 0, 0, 0, 0, 0 };
	double R = boostLogLinear(n);
	EXPECT_TRUE(std::isfinite(R));
	/* The same table as a 2 x 3 x 2 one: the empty row adds nothing, so
	 * moving the rows around changes nothing */
	uint32_t m[BOOST_CELLS] = { 0, 0, 0, 0, 0, 0, 30, 20, 10, 15, 5, 9, 12, 8, 40, 22, 7, 3 };
	EXPECT_NEAR(boostLogLinear(m), R, 1e-6);
}

TEST(Boost, OddsRatioZ)
{
	uint32_t n[BOOST_CELLS];
	for (int c = 0; c < BOOST_CELLS; c++) n[c] = 10 + (c * 7) % 13;
	double z = boostOddsZ(n);
	ASSERT_TRUE(std::isfinite(z));
	/* Swapping cases and controls changes the sign only */
	uint32_t s[BOOST_CELLS];
	for (int c = 0; c < 9; c++) s[2 * c] = n[2 * c + 1], s[2 * c + 1] = n[2 * c];
	EXPECT_NEAR(boostOddsZ(s), -z, 1e-12);
	/* Hand value: cases A11..A22 and controls summed by allele copies */
	uint32_t h[BOOST_CELLS] = { 0 };
	cell(h, 0, 0, 0) = 10; cell(h, 2, 2, 0) = 5; cell(h, 0, 2, 0) = 4; cell(h, 2, 0, 0) = 2;
	cell(h, 0, 0, 1) = 8; cell(h, 2, 2, 1) = 8; cell(h, 0, 2, 1) = 8; cell(h, 2, 0, 1) = 8;
	/* Homozygous cells count 4 allele pairs each: OR(case) = 40*20/(16*8) */
	double R_want = (std::log(40.0 * 20 / (16.0 * 8)) - 0) /
		std::sqrt(1 / 40.0 + 1 / 16.0 + 1 / 8.0 + 1 / 20.0 + 4 / 32.0);
	EXPECT_NEAR(boostOddsZ(h), R_want, 1e-12);
	/* A monomorphic variant: no second allele, no z */
	for (int y = 0; y < 2; y++)
		for (int g = 0; g < 3; g++) cell(n, 1, g, y) = cell(n, 2, g, y) = 0;
	EXPECT_TRUE(std::isnan(boostOddsZ(n)));
}

TEST(Boost, MarginalIsTheGStatistic)
{
	/* 2 sum O ln(O / E) of the 3 x 2 table, worked by hand */
	const uint32_t m[6] = { 50, 30, 20, 40, 40, 20 };
	double N = 200, R = 0;
	const double Ra_y[2] = { 100, 100 }, Ra_g[3] = { 90, 70, 40 };
	for (int y = 0; y < 2; y++)
		for (int g = 0; g < 3; g++) R += m[3 * y + g] * std::log(m[3 * y + g] * N / (Ra_g[g] * Ra_y[y]));
	EXPECT_NEAR(boostMarginal(m), 2 * R, 1e-10);
	const uint32_t Na_mono[6] = { 60, 0, 0, 40, 0, 0 }, Na_none[6] = { 0, 0, 0, 0, 0, 0 };
	EXPECT_EQ(boostMarginal(Na_mono), 0);
	EXPECT_EQ(boostMarginal(Na_none), 0);
}

} // namespace
