// Pieces of the gene-level tests that stand alone: the variable-threshold
// maximum and its permutation p-value on hand-set replicate scores, the
// OLS residuals, the Pedgene scale factor, the gene distributor and the
// permutation streams.
#include <gtest/gtest.h>
#include "analyses/gstest.h"
#include "analyses/setmgr.h"
#include "global/worker.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace PRAXEL;

namespace {

TEST(GeneVT, ThresholdsAscendAndPValueCountsReplicates)
{
	/* Three variants, frequencies 0.01, 0.03, 0.01; replicate scores per
	 * variant (column 0 observed), sums of squares 1, 4, 1 */
	const double Ra_maf[3] = { 0.01, 0.03, 0.01 };
	const double Ra_var[3] = { 1, 4, 1 };
	const std::vector<double> Ra_thr = { 0.01, 0.02, 0.03 };	/* 0.02 matches no variant */
	struct {
		const char* S_case;
		uint32_t	S;
		double		Ra_rep[3][4];
		double		R_stat, R_thr, R_p;
	} Xa[] = {
		/* t = 0.01: (1 + 1) / sqrt(2); t = 0.03: (2 + 4) / sqrt(6) larger */
		{ "all variants best", 4, { { 1, 0, 3, 0 }, { 4, 0, 0, 9 }, { 1, 0, 0, 0 } },
			6 / sqrt(6.0), 0.03, (1.0 + 1) / 4 },
		/* the common variant lowers z: the rare threshold stays best */
		{ "rare best", 4, { { 2, 1, 1, 5 }, { -3, 0, 0, 0 }, { 2, 1, 1, 5 } },
			4 / sqrt(2.0), 0.01, (1.0 + 1) / 4 },
		/* no replicate beats the observed maximum */
		{ "smallest p", 4, { { 3, 0, 0, 0 }, { 0, 0, 0, 0 }, { 3, 0, 0, 0 } },
			6 / sqrt(2.0), 0.01, 1.0 / 4 },
		/* ties with the observed value do not count */
		{ "ties", 3, { { 1, 1, 1, 0 }, { 0, 0, 0, 0 }, { 1, 1, 1, 0 } },
			2 / sqrt(2.0), 0.01, 1.0 / 3 },
		/* one replicate: no p-value */
		{ "one column", 1, { { 1, 0, 0, 0 }, { 1, 0, 0, 0 }, { 1, 0, 0, 0 } },
			2 / sqrt(2.0), 0.01, std::numeric_limits<double>::quiet_NaN() },
	};
	for (auto& X : Xa) {
		double R_thr = -1, R_stat = -1;
		double R_p = getVT(X.S, Ra_maf, 3, Ra_thr, &X.Ra_rep[0][0], 4, Ra_var, &R_thr, &R_stat);
		EXPECT_NEAR(R_stat, X.R_stat, 1e-12) << X.S_case;
		EXPECT_EQ(R_thr, X.R_thr) << X.S_case;
		if (std::isnan(X.R_p)) EXPECT_TRUE(std::isnan(R_p)) << X.S_case;
		else EXPECT_NEAR(R_p, X.R_p, 1e-15) << X.S_case;
	}
	/* No finite z: no threshold, statistic -inf */
	double Ra_zero[3][4] = {}, Ra_v0[3] = { 0, 0, 0 }, R_thr = 5, R_stat = 5;
	getVT(2, Ra_maf, 3, Ra_thr, &Ra_zero[0][0], 4, Ra_v0, &R_thr, &R_stat);
	EXPECT_TRUE(std::isnan(R_thr));
	EXPECT_TRUE(std::isinf(R_stat) && R_stat < 0);
}

TEST(GeneSetup, ResidualsAndQuadFactor)
{
	/* y = 1 + 2x exactly plus a residual orthogonal to 1 and x */
	const double Ra_x[4] = { 0, 1, 2, 3 }, Ra_e[4] = { 1, -1, -1, 1 };
	std::vector<double> Ra_X(8), Ra_y(4);
	for (int i = 0; i < 4; i++) {
		Ra_X[2 * i] = 1;
		Ra_X[2 * i + 1] = Ra_x[i];
		Ra_y[i] = 1 + 2 * Ra_x[i] + Ra_e[i];
	}
	std::vector<double> Ra_r = getResidual(4, 2, Ra_y.data(), Ra_X.data());
	for (int i = 0; i < 4; i++) EXPECT_NEAR(Ra_r[i], Ra_e[i], 1e-12);

	/* y'My with M = 2 K_ij / sqrt(K_ii K_jj) */
	double Ra_k0[3] = { 4, 1, 0 }, Ra_k1[3] = { 1, 1, 0.5 }, Ra_k2[3] = { 0, 0.5, 9 };
	double* Ra_K[3] = { Ra_k0, Ra_k1, Ra_k2 };
	const double Ra_v[3] = { 2, 1, 3 };
	double R_want = 0;
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) R_want += Ra_v[i] * Ra_v[j] * 2 * Ra_K[i][j] / sqrt(Ra_K[i][i] * Ra_K[j][j]);
	EXPECT_NEAR(quadfactor(Ra_K, 3, Ra_v), R_want, 1e-12);
}

TEST(GeneSetup, DistributorSplitsGenesIntoRoundedRanges)
{
	struct { uint32_t G, T; std::vector<uint32_t> Na_first; } Xa[] = {
		{ 10, 3, { 0, 3, 7 } },		/* 0, 3.33, 6.67 rounded */
		{ 2, 4, { 0, 1, 1, 2 } },	/* empty ranges stay in order */
		{ 7, 1, { 0 } },
	};
	for (auto& X : Xa) {
		/* A manager without definition files, given G genes */
		cSetManagerAnalysis C_set((cIO*)NULL);
		for (uint32_t g = 0; g < X.G; g++) C_set.getGeneDef()["g" + std::to_string(100 + g)] = { g };
		struct { void* Vp_ana; cSetManagerAnalysis* Cp_set; } X_sh = { NULL, &C_set };
		std::vector<uint32_t> Na_slot(3 * X.T, 99);
		EXPECT_EQ(forGene_equal(DISTCMD_START, (int)X.T, NULL, 0, &X_sh, NULL), 0);
		EXPECT_EQ(forGene_equal(DISTCMD_AFTER, (int)X.T, NULL, 0, &X_sh, NULL), 1);
		ASSERT_EQ(forGene_equal(DISTCMD_FILL, (int)X.T, Na_slot.data(), 3 * sizeof(uint32_t), &X_sh, NULL), (int)X.T);
		for (uint32_t i = 0; i < X.T; i++) {
			EXPECT_EQ(Na_slot[3 * i], X.Na_first[i]) << X.G << " genes, thread " << i;
			uint32_t N_end = i + 1 < X.T ? X.Na_first[i + 1] : X.G;
			EXPECT_EQ(Na_slot[3 * i + 1], N_end) << X.G << " genes, thread " << i;
			EXPECT_EQ(Na_slot[3 * i + 2], 0u);
		}
		/* one pass only */
		EXPECT_EQ(forGene_equal(DISTCMD_FILL, (int)X.T, Na_slot.data(), 3 * sizeof(uint32_t), &X_sh, NULL), 0);
		EXPECT_EQ(forGene_equal(DISTCMD_AFTER, (int)X.T, NULL, 0, &X_sh, NULL), 0);
	}
}

TEST(GeneSetup, PermutationStreamDependsOnlyOnItsSeed)
{
	cPermStream C_a(12345), C_b(12345), C_c(54321);
	bool B_differ = false;
	std::vector<uint32_t> Na_cnt(7, 0);
	for (int i = 0; i < 7000; i++) {
		uint32_t a = C_a.next(7), b = C_b.next(7), c = C_c.next(7);
		EXPECT_EQ(a, b);
		ASSERT_LT(a, 7u);
		B_differ |= a != c;
		Na_cnt[a]++;
	}
	EXPECT_TRUE(B_differ);
	/* about 1000 each: far from any 5-sigma bound (sd about 29) */
	for (uint32_t n : Na_cnt) EXPECT_NEAR((double)n, 1000.0, 150.0);
}

} // namespace
