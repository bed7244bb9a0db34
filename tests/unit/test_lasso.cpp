// Lasso paths of the set-wise regression against R glmnet (alpha 1, 100
// penalties, smallest ratio 1e-4, or 0.05 with fewer samples than
// predictors; tests/data/regr/make_refs.R): the penalty grid, the
// intercepts and every coefficient on the data's scale.  glmnet stops its
// coordinate descent at a much finer threshold than the path here (largest
// change below 1e-4 on the standardized scale), hence the tolerance of the
// coefficients; the grids agree to rounding.  The cases: more samples than
// predictors, fewer, and a predictor without spread (glmnet and the path
// both leave it at 0).  With fewer samples than predictors (15 x 22) the
// late points are so ill-conditioned that coordinate descent stopped by
// either tool's rule is still visibly off the exact path (glmnet's default
// threshold by 6e-3 in the fitted values): there the reference is glmnet
// fitted to 1e-14, and the fitted values are compared within 2.5e-3, what
// the stop rule here leaves at the last points.  Then the PLS fit: with the identity link the
// second fit repeats the first.
#include <gtest/gtest.h>
#include "analyses/lasso.h"
#include "childrun.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

std::vector<std::vector<double>> readTable(const std::string& S_path)
{
	std::vector<std::vector<double>> Ra_rows;
	std::ifstream H(S_path);
	std::string S_line;
	while (std::getline(H, S_line)) {
		std::istringstream H_l(S_line);
		std::vector<double> Ra_r;
		double R_v;
		while (H_l >> R_v) Ra_r.push_back(R_v);
		if (!Ra_r.empty()) Ra_rows.push_back(Ra_r);
	}
	return Ra_rows;
}

/* The design file's outcome (column 0) and predictor rows (the others) */
void loadDesign(const char* S_name, std::vector<double>& Ra_y, std::vector<std::vector<double>>& Ra_X)
{
	auto Ra_t = readTable(std::string(KORVAN_TEST_DATA) + "/regr/lasso_" + S_name + ".design");
	ASSERT_FALSE(Ra_t.empty());
	size_t n = Ra_t.size(), P = Ra_t[0].size() - 1;
	Ra_y.resize(n);
	Ra_X.assign(P, std::vector<double>(n));
	for (size_t i = 0; i < n; i++) {
		Ra_y[i] = Ra_t[i][0];
		for (size_t j = 0; j < P; j++) Ra_X[j][i] = Ra_t[i][j + 1];
	}
}

} // namespace

TEST(Lasso, PathMatchesGlmnet)
{
	for (const char* S_case : { "full", "small", "const" }) {
		SCOPED_TRACE(S_case);
		const bool B_small = std::string(S_case) == "small";
		std::vector<double> Ra_y;
		std::vector<std::vector<double>> Ra_X;
		loadDesign(S_case, Ra_y, Ra_X);
		auto Ra_ref = readTable(std::string(KORVAN_TEST_DATA) + "/regr/ref_lasso_" + S_case + ".path");
		ASSERT_FALSE(Ra_ref.empty());
		std::vector<double*> Ra_p;
		for (auto& R : Ra_X) Ra_p.push_back(R.data());
		LassoFitGenerator C_gen;
		LassoFit X;
		C_gen.init(Ra_y.data(), Ra_p.data(), (uint32_t)Ra_y.size(), (uint32_t)Ra_p.size());
		C_gen.getLassoFit(X);
		/* both stop early by the same R^2 rules; at least the shorter path
		 * is compared, and the lengths agree within a point */
		int N_cmp = std::min(X.N_point, (int)Ra_ref.size());
		EXPECT_LE(std::abs(X.N_point - (int)Ra_ref.size()), 1);
		EXPECT_GE(N_cmp, 5);
		for (int k = 0; k < N_cmp; k++) {
			SCOPED_TRACE(k);
			const std::vector<double>& R = Ra_ref[k];
			EXPECT_NEAR(X.Ra_lambda[k], R[0], 1e-6 * R[0]);
			if (!B_small) EXPECT_NEAR(X.Ra_intercept[k], R[1], 1e-3 * std::max(1.0, fabs(R[1])));
			int N_nz = 0;
			for (int j = 0; j < X.N_pred; j++) {
				double R_b = X.coef(k, j);
				if (!B_small)
					EXPECT_NEAR(R_b, R[2 + j], 1e-3 * std::max(1.0, fabs(R[2 + j]))) << "predictor " << j;
				N_nz += R_b != 0.0;
			}
			EXPECT_EQ(N_nz, X.Na_nonzero[k]);
			if (!B_small) continue;
			for (size_t i = 0; i < Ra_y.size(); i++) {
				double R_f = X.Ra_intercept[k], R_g = R[1];
				for (int j = 0; j < X.N_pred; j++) {
					R_f += X.coef(k, j) * Ra_X[j][i];
					R_g += R[2 + j] * Ra_X[j][i];
				}
				EXPECT_NEAR(R_f, R_g, 2.5e-3 * std::max(1.0, fabs(R_g))) << "sample " << i;
			}
		}
		if (std::string(S_case) == "const")
			for (int k = 0; k < X.N_point; k++) EXPECT_EQ(X.coef(k, 2), 0.0);
		/* no predictor enters at the first point */
		EXPECT_EQ(X.Na_active[0], 0);
	}
}

TEST(Lasso, TooManySamplesHalt)
{
	xChildResult X = runChild([] {
		std::vector<double> Ra_y(100001, 1.0), Ra_x(100001, 2.0);
		double* Ra_p[1] = { Ra_x.data() };
		LassoFitGenerator C_gen;
		C_gen.init(Ra_y.data(), Ra_p, 100001, 1);
	});
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Number of observations (100001) exceeds the maximum allowed number: 100000"),
		std::string::npos) << X.S_err;
}

TEST(Lasso, PlsIdentityLink)
{
	std::vector<double> Ra_y;
	std::vector<std::vector<double>> Ra_X;
	loadDesign("full", Ra_y, Ra_X);
	std::vector<double> Ra_one(Ra_y.size(), 1.0);
	std::vector<double*> Ra_d = { Ra_one.data() };
	for (auto& R : Ra_X) Ra_d.push_back(R.data());
	std::vector<double> Ra_b(Ra_d.size());
	EXPECT_EQ(cgplsone_fit(0, Ra_y.data(), Ra_d.data(), (uint32_t)Ra_d.size(), (uint32_t)Ra_y.size(), 2, NULL,
		1e-9, 1e-20, 100, Ra_b.data()), 1);
	for (double b : Ra_b) EXPECT_TRUE(std::isfinite(b));
}
