// Pairwise similarity kernels: the edge cases of each definition (no usable
// position, constant rows, ties, missing codes, marks) and Kendall's tau-b
// of genotype codes against the pair-by-pair definition on seeded rows.
#include <gtest/gtest.h>
#include "analyses/relkern.h"
#include "global/io.h"

#include <cmath>
#include <random>
#include <vector>

using namespace PRAXEL;

namespace {

// Marks a missing genotype in the test rows; tauByPairs drops a position if either row holds it.
const uint8_t MS = KORVAN_MISGENO;

/* Kendall's tau-b over every pair of usable positions, as defined */
double tauByPairs(const std::vector<uint8_t>& x, const std::vector<uint8_t>& y, const std::vector<uint8_t>& mark)
{
	std::vector<int> a, b;
	for (size_t k = 0; k < x.size(); k++)
		if (mark[k] && x[k] != MS && y[k] != MS) { a.push_back(x[k]); b.push_back(y[k]); }
	// Q counts the pairs, Tx and Ty those tied in x and in y; a pair tied in both raises both.
	double C = 0, D = 0, Tx = 0, Ty = 0, Q = 0;
	for (size_t j = 0; j < a.size(); j++)
		for (size_t k = j + 1; k < a.size(); k++) {
			Q++;
			bool tx = a[j] == a[k], ty = b[j] == b[k];
			Tx += tx; Ty += ty;
			if (tx || ty) continue;
			((a[j] < a[k]) == (b[j] < b[k]) ? C : D)++;
		}
	// For x = 0,1,2 and y = 0,2,2: Q = 3, C = 2, D = 0, Tx = 0, Ty = 1, so tau is 2 / sqrt(3 * 2)
	// = 0.816. A constant row makes a factor 0 and the result 0 / 0, not a number.
	return (C - D) / sqrt((Q - Tx) * (Q - Ty));
}

} // namespace

TEST(RelKernels, NoUsablePositionGivesZeroWithCountZero)
{
	// Each position drops out for a different reason: y missing, x missing, mark 0.
	uint8_t x[3] = { 0, MS, 2 }, y[3] = { MS, 1, 2 };
	uint8_t mark[3] = { 0xFF, 0xFF, 0 };
	float fx[3] = { 1, 2, 3 }, fy[3] = { 1, 2, 3 };
	int32_t lane[3] = { 0, 0, 0 };
	// Starts at 99 so that the first kernel has to write the zero itself.
	uint32_t N = 99;
	EXPECT_EQ(ibsG(x, y, 3, mark, &N), 0.0); EXPECT_EQ(N, 0u);
	EXPECT_EQ(hammingG(x, y, 3, mark, &N), 0.0); EXPECT_EQ(N, 0u);
	EXPECT_EQ(corPearsonG(x, y, 3, mark, &N), 0.0); EXPECT_EQ(N, 0u);
	EXPECT_EQ(corMeanF(fx, fy, 3, lane, true, &N), 0.0); EXPECT_EQ(N, 0u);
	EXPECT_EQ(corMedianF(fx, fy, 3, lane, true, NULL, &N), 0.0); EXPECT_EQ(N, 0u);
	// Tau differs from the kernels above: no pair gives not-a-number, though the count is still 0.
	EXPECT_TRUE(std::isnan(corTauG(x, y, 3, mark, &N))); EXPECT_EQ(N, 0u);
}

TEST(RelKernels, IdentityByStateAndHammingOfCodes)
{
	/* States: (0,2) 0, (1,2) 1, (2,2) 2, (1,1) 2; missing skipped */
	uint8_t x[5] = { 0, 1, 2, 1, MS }, y[5] = { 2, 2, 2, 1, 0 };
	uint32_t N = 0;
	// The four usable states 0, 1, 2, 2 add 0, 0.5, 1, 1, which gives 0.625; Hamming counts the
	// two differing pairs, 2 / 4.
	EXPECT_DOUBLE_EQ(ibsG(x, y, 5, NULL, &N), (0.5 * 1 + 2) / 4.0);
	EXPECT_EQ(N, 4u);
	EXPECT_DOUBLE_EQ(hammingG(x, y, 5, NULL, &N), 2.0 / 4.0);
	EXPECT_DOUBLE_EQ(ibsG(x, x, 5, NULL, NULL), 1.0);
	EXPECT_DOUBLE_EQ(hammingG(x, x, 5, NULL, NULL), 0.0);
}

TEST(RelKernels, MedianIsTheLowerMedianOfTheProducts)
{
	// An even count takes the smaller middle value: 1, 2, 3, 4 gives 2, not 2.5.
	struct { std::vector<double> Ra; double R_want; } Xa[] = {
		{ { 1, 2, 3, 4 }, 2 }, { { 4, 1, 3 }, 3 }, { { 5 }, 5 }, { { 2, 2, 1, 2, 9, 0 }, 2 },
		{ { -1, -3, -2, -4, 7 }, -2 },
	};
	for (auto& X : Xa) {
		// Works on a copy, so the table row keeps its order whatever the selection does to its
		// buffer.
		std::vector<double> Ra = X.Ra;
		EXPECT_EQ(quickmedian(Ra.data(), (uint32_t)Ra.size()), X.R_want);
	}
	/* Products of rows, a masked position and a missing genotype left out */
	float fx[5] = { 1, 2, 3, 4, 100 }, fy[5] = { 1, 1, 1, 1, 1 };
	// A lane of all ones (-1) keeps a position and 0 drops it, here the product 100.
	int32_t lane[5] = { -1, -1, -1, -1, 0 };
	uint8_t gx[5] = { 0, 1, MS, 1, 1 }, gy[5] = { 0, 0, 0, 0, 0 };
	uint32_t N = 0;
	EXPECT_EQ(corMedianF(fx, fy, 5, lane, true, NULL, &N), 2.0);
	EXPECT_EQ(N, 4u);
	// The missing third genotype removes the product 3; 1, 2, 4 remain, with median 2.
	EXPECT_EQ(corMedianF(fx, fy, 5, lane, true, NULL, &N, gx, gy), 2.0);
	EXPECT_EQ(N, 3u);
}

TEST(RelKernels, ConstantRowsGiveNotANumber)
{
	// Only x is constant, so the zero spread in the denominator comes from that row alone.
	uint8_t x[4] = { 1, 1, 1, 1 }, y[4] = { 0, 1, 2, 1 };
	EXPECT_TRUE(std::isnan(corPearsonG(x, y, 4, NULL, NULL)));
	EXPECT_TRUE(std::isnan(corTauG(x, y, 4, NULL, NULL)));
	float fx[4] = { 1, 1, 1, 1 }, fy[4] = { 0, 1, 2, 1 };
	EXPECT_TRUE(std::isnan(corPearsonF(fx, fy, 4, NULL, false, NULL)));
	EXPECT_TRUE(std::isnan(corTauF(fx, fy, 4, NULL, NULL)));
}

TEST(RelKernels, KendallTauOfCodesMatchesThePairDefinition)
{
	// The fixed seed repeats the same rows in each run.
	std::mt19937 H_rng(7);
	for (int r = 0; r < 20; r++) {
		size_t L = 20 + r * 7;
		std::vector<uint8_t> x(L), y(L), mark(L);
		for (size_t k = 0; k < L; k++) {
			// The second draw happens only when the first does not choose missing.
			x[k] = H_rng() % 4 == 0 ? MS : (uint8_t)(H_rng() % 3);
			y[k] = H_rng() % 5 == 0 ? MS : (uint8_t)(H_rng() % 3);
			mark[k] = H_rng() % 6 ? 0xFF : 0;
		}
		uint32_t N = 0;
		double R_t = corTauG(x.data(), y.data(), (uint32_t)L, mark.data(), &N);
		EXPECT_NEAR(R_t, tauByPairs(x, y, mark), 1e-12) << "row length " << L;
		/* Float rows of the same values (all usable) agree as well */
		std::vector<float> fx, fy;
		std::vector<uint8_t> gx, gy, all;
		for (size_t k = 0; k < L; k++)
			if (mark[k] && x[k] != MS && y[k] != MS) {
				fx.push_back(x[k]); fy.push_back(y[k]);
				gx.push_back(x[k]); gy.push_back(y[k]); all.push_back(0xFF);
			}
		EXPECT_NEAR(corTauF(fx.data(), fy.data(), (uint32_t)fx.size(), NULL, NULL), tauByPairs(gx, gy, all), 1e-12);
		// corTauG counts pairs, not positions: 10 usable positions give 45.
		EXPECT_EQ(N, (uint32_t)(fx.size() * (fx.size() - 1) / 2));
	}
}

TEST(RelKernels, PearsonOfCodesSkipsMissingAndMasked)
{
	// The fifth position has a missing x and the sixth is masked; the rest give 1.75 / 2.75 =
	// 0.636.
	uint8_t x[6] = { 0, 1, 2, 2, MS, 0 }, y[6] = { 0, 2, 2, 1, 1, 2 };
	uint8_t mark[6] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0 };
	/* Usable pairs (0,0) (1,2) (2,2) (2,1) */
	double mx = 1.25, my = 1.25, sxy = 0, sxx = 0, syy = 0;
	int a[4] = { 0, 1, 2, 2 }, b[4] = { 0, 2, 2, 1 };
	for (int k = 0; k < 4; k++) {
		sxy += (a[k] - mx) * (b[k] - my); sxx += (a[k] - mx) * (a[k] - mx); syy += (b[k] - my) * (b[k] - my);
	}
	uint32_t N = 0;
	EXPECT_NEAR(corPearsonG(x, y, 6, mark, &N), sxy / sqrt(sxx * syy), 1e-14);
	EXPECT_EQ(N, 4u);
}
