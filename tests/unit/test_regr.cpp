// The Newton-Raphson logistic fit shared by the regression, the gene-level
// tests and the generalized MDR: a fit against R glm (coefficients and the
// deviance per residual degree of freedom, tests/data/regr/make_refs.R),
// then the edge cases of its contract in one table; the rank decision of
// the regression's fits in a table of designs.
#include <gtest/gtest.h>
#include "analyses/regr.h"
#include "utils/logistic.h"
#include "utils/memmgr.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

struct xNRFit {
	int		N_iter;
	bool	B_conv;
	std::vector<double>	Ra_beta;
	double	R_devDf;
	std::vector<double>	Ra_mu;
};

/* Fits y on the rows (each n values); start values given or zeros */
xNRFit fit(const std::vector<std::vector<double>>& Ra_rows, const std::vector<double>& Ra_y,
	std::vector<double> Ra_start = {})
{
	uint32_t p = (uint32_t)Ra_rows.size(), n = (uint32_t)Ra_y.size();
	std::vector<double*> Ra_X(p);
	for (uint32_t j = 0; j < p; j++) Ra_X[j] = const_cast<double*>(Ra_rows[j].data());
	xNRFit X;
	X.Ra_beta = Ra_start.empty() ? std::vector<double>(p, 0.0) : Ra_start;
	std::vector<double> Ra_w(n);
	double* Ra_fit = NULL;
	X.N_iter = cRegrAnalysis::fitLogisticByNR(n, p, Ra_X.data(), Ra_y.data(), X.Ra_beta.data(), Ra_w.data(), 20,
		X.B_conv, &Ra_fit, &X.R_devDf);
	X.Ra_mu.assign(Ra_fit, Ra_fit + n);
	free(Ra_fit);
	for (uint32_t i = 0; i < n; i++) EXPECT_DOUBLE_EQ(Ra_w[i], X.Ra_mu[i] * (1 - X.Ra_mu[i]));
	return X;
}

const std::vector<double> Ra_x = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
const std::vector<double> Ra_one(10, 1.0);
const std::vector<double> Ra_yOverlap = { 0, 0, 1, 0, 1, 0, 1, 1, 0, 1 };

} // namespace

TEST(LogisticNR, MatchesRGlm)
{
	FILE* Hp = fopen(KORVAN_TEST_DATA "/regr/ref_nr_small.tsv", "r");
	ASSERT_TRUE(Hp);
	char S_hdr[256];
	double R_b0, R_b1, R_dev;
	ASSERT_TRUE(fgets(S_hdr, sizeof(S_hdr), Hp));
	ASSERT_EQ(fscanf(Hp, "%lf %lf %lf", &R_b0, &R_b1, &R_dev), 3);
	fclose(Hp);
	xNRFit X = fit({ Ra_one, Ra_x }, Ra_yOverlap);
	EXPECT_TRUE(X.B_conv);
	EXPECT_GT(X.N_iter, 0);
	EXPECT_LT(X.N_iter, 20);
	EXPECT_NEAR(X.Ra_beta[0], R_b0, 1e-7 * fabs(R_b0));
	EXPECT_NEAR(X.Ra_beta[1], R_b1, 1e-7 * fabs(R_b1));
	/* the fitted probabilities belong to the coefficients before the last
	 * (negligible) step */
	EXPECT_NEAR(X.R_devDf, R_dev, 1e-9 * R_dev);
}

/* Edge cases: the design, outcome, start values; expected count,
 * convergence, and whether the coefficients and the deviance ratio are
 * finite */
TEST(LogisticNR, EdgeCases)
{
	xNRFit X_opt = fit({ Ra_one, Ra_x }, Ra_yOverlap);
	std::vector<double> Ra_2x(10);
	for (int i = 0; i < 10; i++) Ra_2x[i] = 2 * Ra_x[i];
	struct xCase {
		const char*	S_name;
		std::vector<std::vector<double>>	Ra_rows;
		std::vector<double>	Ra_y, Ra_start;
		int		N_iter;		/* -1: any count below the limit */
		bool	B_conv;
		bool	B_finiteBeta, B_finiteDev;
	} Xa_cases[] = {
		/* start at the optimum: the first step is below the rule */
		{ "optimum", { Ra_one, Ra_x }, Ra_yOverlap, X_opt.Ra_beta, 0, true, true, true },
		/* collinear columns: the pseudo-inverse keeps the steps finite */
		{ "collinear", { Ra_one, Ra_x, Ra_2x }, Ra_yOverlap, {}, -1, true, true, true },
		/* complete separation: the coefficients grow for all 20 steps */
		{ "separation", { Ra_one, Ra_x }, { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 }, {}, 20, false, true, true },
		/* as many coefficients as samples: no residual degree of freedom */
		{ "n equals p", { { 1, 1 }, { 1, 2 } }, { 0, 1 }, {}, 20, false, true, false },
	};
	for (const xCase& C : Xa_cases) {
		SCOPED_TRACE(C.S_name);
		xNRFit X = fit(C.Ra_rows, C.Ra_y, C.Ra_start);
		if (C.N_iter >= 0) EXPECT_EQ(X.N_iter, C.N_iter);
		else EXPECT_LT(X.N_iter, 20);
		EXPECT_EQ(X.B_conv, C.B_conv);
		for (double b : X.Ra_beta) EXPECT_EQ(std::isfinite(b), C.B_finiteBeta);
		EXPECT_EQ(std::isfinite(X.R_devDf), C.B_finiteDev);
	}
	/* the collinear fit reaches the same probabilities as the plain one */
	xNRFit X_col = fit({ Ra_one, Ra_x, Ra_2x }, Ra_yOverlap);
	for (int i = 0; i < 10; i++) EXPECT_NEAR(X_col.Ra_mu[i], X_opt.Ra_mu[i], 1e-6);
}

/* The sample pass behind every Newton-Raphson step: fitted probabilities
 * over the whole range of the linear predictor (tails of the vector
 * exponential, never NaN, never outside [0, 1]), weights, information and
 * score against a direct computation; sample counts around the chunk and
 * lane sizes */
TEST(LogisticNR, SamplePass)
{
	const double Ra_eta[] = { -800, -709.5, -40, -1, 0, 1e-3, 0.5, 1, 40, 709.5, 800, 3.25, -2.5 };
	for (uint32_t n : { 1u, 3u, 13u, 255u, 256u, 257u, 600u }) {
		SCOPED_TRACE(n);
		std::vector<double> Ra_one(n, 1.0), Ra_x(n), Ra_y(n);
		for (uint32_t i = 0; i < n; i++) {
			Ra_x[i] = Ra_eta[i % 13] + (i / 13) * 1e-3;
			Ra_y[i] = i % 3 == 0;
		}
		double* Ra_X[2] = { Ra_one.data(), Ra_x.data() };
		/* eta = 0 * 1 + 1 * x */
		const double Ra_beta[2] = { 0.0, 1.0 };
		std::vector<double> Ra_mu(n), Ra_w(n), Ra_work((2 + 3) * LOGISTIC_CHUNK);
		double Ra_info[4], Ra_score[2];
		logisticPass(n, 2, Ra_X, Ra_y.data(), Ra_beta, Ra_mu.data(), Ra_w.data(), Ra_info, Ra_score,
			Ra_work.data());
		double I[3] = { 0, 0, 0 }, U[2] = { 0, 0 };
		for (uint32_t i = 0; i < n; i++) {
			double R_mu = 1.0 / (1.0 + exp(-Ra_x[i]));
			ASSERT_GE(Ra_mu[i], 0.0);
			ASSERT_LE(Ra_mu[i], 1.0);
			EXPECT_NEAR(Ra_mu[i], R_mu, 4e-16 * R_mu + 1e-300) << "eta " << Ra_x[i];
			EXPECT_DOUBLE_EQ(Ra_w[i], Ra_mu[i] * (1.0 - Ra_mu[i]));
			I[0] += Ra_w[i];
			I[1] += Ra_w[i] * Ra_x[i];
			I[2] += Ra_w[i] * Ra_x[i] * Ra_x[i];
			U[0] += Ra_y[i] - Ra_mu[i];
			U[1] += Ra_x[i] * (Ra_y[i] - Ra_mu[i]);
		}
		EXPECT_NEAR(Ra_info[0], I[0], 1e-12 * fabs(I[0]) + 1e-300);
		EXPECT_NEAR(Ra_info[2], I[1], 1e-12 * fabs(I[1]) + 1e-12);
		EXPECT_EQ(Ra_info[1], Ra_info[2]);
		EXPECT_NEAR(Ra_info[3], I[2], 1e-12 * fabs(I[2]) + 1e-12);
		EXPECT_NEAR(Ra_score[0], U[0], 1e-12 * n);
		EXPECT_NEAR(Ra_score[1], U[1], 1e-12 * n * 800);
	}
}

/* The rank decision of the regression's fits: cross-products of design
 * rows over n samples, the rows it finds redundant, and the inverse of the
 * kept block (A times it is the identity there, 0 elsewhere).  Collinear
 * rows as text data makes them (Q2 = 2 Q1 + 1 read from four decimals), a
 * constant row beside the intercept, a row of zeros, a row scaled by 1e9
 * (the decision follows no unit) and a nearly collinear but genuine row
 * (its share left unexplained 1e-8, far above rounding) */
TEST(RegrRank, RedundantRowsAndKeptInverse)
{
	const uint32_t n = 60;
	std::vector<double> Ra_one(n, 1.0), Ra_q1(n), Ra_q2(n), Ra_g(n), Ra_c(n, 1.0), Ra_zero(n, 0.0),
		Ra_big(n), Ra_near(n);
	for (uint32_t i = 0; i < n; i++) {
		/* four decimals, as a sample-variable file gives them */
		Ra_q1[i] = atof(std::to_string(std::round(sin(1.7 * i + 0.3) * 1e4) / 1e4).c_str());
		char S_b[32];
		snprintf(S_b, sizeof(S_b), "%.4f", 2 * Ra_q1[i] + 1);
		Ra_q2[i] = atof(S_b);
		Ra_g[i] = (double)(i * 7 % 3);
		Ra_big[i] = Ra_g[i] * 1e9;
		Ra_near[i] = Ra_q1[i] + 1e-4 * cos(0.9 * i);
	}
	struct xCase {
		const char*	S_name;
		std::vector<const std::vector<double>*>	Xa_rows;
		std::vector<char>	Ba_red;
	} Xa_cases[] = {
		{ "full rank", { &Ra_one, &Ra_q1, &Ra_g }, { 0, 0, 0 } },
		{ "Q2 = 2 Q1 + 1", { &Ra_one, &Ra_q1, &Ra_q2, &Ra_g }, { 0, 0, 1, 0 } },
		{ "constant genotype", { &Ra_one, &Ra_q1, &Ra_c }, { 0, 0, 1 } },
		{ "zero row", { &Ra_one, &Ra_zero, &Ra_g }, { 0, 1, 0 } },
		{ "scaled row", { &Ra_one, &Ra_q1, &Ra_big }, { 0, 0, 0 } },
		{ "scaled collinear row", { &Ra_one, &Ra_g, &Ra_big }, { 0, 0, 1 } },
		{ "nearly collinear", { &Ra_one, &Ra_q1, &Ra_near }, { 0, 0, 0 } },
	};
	for (const xCase& C : Xa_cases) {
		SCOPED_TRACE(C.S_name);
		const uint32_t p = (uint32_t)C.Xa_rows.size();
		std::vector<double> A((size_t)p * p), Ra_inv((size_t)p * p), Ra_work((size_t)p * (p + 1));
		std::vector<char> Ba_red(p);
		for (uint32_t j = 0; j < p; j++)
			for (uint32_t l = 0; l < p; l++) {
				double R_s = 0.0;
				for (uint32_t i = 0; i < n; i++) R_s += (*C.Xa_rows[j])[i] * (*C.Xa_rows[l])[i];
				A[j * p + l] = R_s;
			}
		uint32_t N_rank = rankInverse(A.data(), p, rankTolerance(p, n), Ra_inv.data(), Ba_red.data(), Ra_work.data());
		uint32_t N_want = 0;
		for (uint32_t j = 0; j < p; j++) {
			EXPECT_EQ(Ba_red[j], C.Ba_red[j]) << "row " << j;
			N_want += !C.Ba_red[j];
		}
		EXPECT_EQ(N_rank, N_want);
		/* over the kept rows A inv is the identity; the redundant rows and
		 * columns of inv are 0 */
		for (uint32_t j = 0; j < p; j++)
			for (uint32_t l = 0; l < p; l++) {
				if (Ba_red[j] || Ba_red[l]) { EXPECT_EQ(Ra_inv[j * p + l], 0.0); continue; }
				double R_s = 0.0;
				for (uint32_t k = 0; k < p; k++)
					if (!Ba_red[k]) R_s += A[j * p + k] * Ra_inv[k * p + l];
				EXPECT_NEAR(R_s, j == l ? 1.0 : 0.0, 1e-6) << j << "," << l;
			}
	}
}
