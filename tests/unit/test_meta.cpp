// Fisher's and Stouffer's combinations of one target's p-values: values
// from scipy.stats.combine_pvalues (scipy 1.10.1), the tail below 1e-16
// where a lower-tail normal quantile at 1 - p is infinite, and the studies
// left out (no number, outside [0, 1], no usable weight).
#include <gtest/gtest.h>
#include "analyses/meta.h"

#include <cmath>
#include <limits>

using namespace PRAXEL;

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct xMetaCase {
	const char*	S_name;
	double		Ra_p[3];
	double		Ra_w[3];
	uint32_t	N;
	double		R_fisher;
	double		R_stouffer;
};

const xMetaCase Xa_cases[] = {
	/* scipy: fisher [1e-20, 0.5]; stouffer weights [1, 2] */
	{ "deep tail", { 1e-20, 0.5 }, { 1, 2 }, 2, 2.3872424520220333e-19, 1.7196177005871853e-05 },
	/* a single study gives its own p for any weight */
	{ "one study", { 0.3 }, { 5 }, 1, 0.3, 0.3 },
	/* NaN and 1.5 leave the study out: the rest is the one-study case */
	{ "left out", { NaN, 0.3, 1.5 }, { 1, 5, 1 }, 3, 0.3, 0.3 },
	/* a weight that is no number or not positive leaves Stouffer only */
	{ "bad weight", { 1e-20, 0.5, 0.3 }, { 1, 2, -1 }, 3, 1.7977403699930303e-18, 1.7196177005871853e-05 },
	{ "p of zero", { 0.0, 0.5 }, { 1, 1 }, 2, 0.0, 0.0 },
	{ "none valid", { NaN, -0.1 }, { 1, 1 }, 2, NaN, NaN },
};

TEST(MetaCombine, FisherAndStoufferCases)
{
	for (const auto& X : Xa_cases) {
		SCOPED_TRACE(X.S_name);
		double R_f = metaFisher(X.Ra_p, X.N), R_s = metaStouffer(X.Ra_p, X.Ra_w, X.N);
		if (std::isnan(X.R_fisher)) EXPECT_TRUE(std::isnan(R_f));
		else EXPECT_NEAR(R_f, X.R_fisher, 1e-10 * X.R_fisher + 1e-300);
		if (std::isnan(X.R_stouffer)) EXPECT_TRUE(std::isnan(R_s));
		else EXPECT_NEAR(R_s, X.R_stouffer, 1e-9 * X.R_stouffer + 1e-300);
	}
}

} // namespace

namespace {

/* Degenerate genes of the score-level combination */
TEST(MetaRodvel, DegenerateGenes)
{
	double Ra_p[3];
	metaRodvelGene({}, {}, 0, Ra_p);
	for (double p : Ra_p) EXPECT_TRUE(std::isnan(p));
	/* one variant: burden = variance component = P(chi2_1 > U^2 / V) */
	metaRodvelGene({ 2.0 }, { 4.0 }, 1, Ra_p);
	EXPECT_NEAR(Ra_p[0], 0.31731050786291415, 1e-12);
	EXPECT_DOUBLE_EQ(Ra_p[1], Ra_p[0]);
	EXPECT_TRUE(std::isnan(Ra_p[2]));
	/* scores whose sum has no variance: no burden test */
	metaRodvelGene({ 1.0, -1.0 }, { 1.0, -1.0, -1.0, 1.0 }, 2, Ra_p);
	EXPECT_TRUE(std::isnan(Ra_p[0]));
	/* independent unit scores: the variance component is chi2_2 */
	metaRodvelGene({ 1.0, 1.0 }, { 1.0, 0.0, 0.0, 1.0 }, 2, Ra_p);
	EXPECT_NEAR(Ra_p[0], 0.15729920705028513, 1e-12);
	EXPECT_NEAR(Ra_p[1], exp(-1.0), 2e-5);	/* within the Davies accuracy */
	EXPECT_GT(Ra_p[2], 0.0);
	EXPECT_LT(Ra_p[2], 1.0);
}

} // namespace
