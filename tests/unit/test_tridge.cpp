// Truncated ridge regression: one lambda's Newton fit in its primal
// (k + 1 < n) and dual (k + 1 >= n) forms against a numpy Newton fit and
// R glmnet 4.1-6 (alpha 0, lambda 2 lambda / n, no standardisation;
// tests/data/tridge/make_tridge.py, make_tridge_glmnet.R), the folds of the
// cross-validation, and the grids.
#include <gtest/gtest.h>
#include "analyses/tridge.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

using namespace PRAXEL;

namespace {

std::string dataFile(const std::string& S) { return std::string(KORVAN_TEST_DATA) + "/tridge/" + S; }

/* y then the variant columns, one sample a line */
xRidgeData loadDesign(const std::string& S_name)
{
	std::ifstream H(dataFile(S_name));
	std::vector<std::vector<double>> Xa;
	std::string S;
	while (std::getline(H, S)) {
		std::istringstream H_l(S);
		std::vector<double> Ra;
		double R;
		while (H_l >> R) Ra.push_back(R);
		if (!Ra.empty()) Xa.push_back(Ra);
	}
	xRidgeData X;
	X.N_n = (uint32_t)Xa.size();
	X.N_k = (uint32_t)Xa[0].size() - 1;
	X.Ra_w.assign(X.N_k, 1.0);
	X.Ra_G.resize((size_t)X.N_k * X.N_n);
	for (uint32_t i = 0; i < X.N_n; i++) {
		X.Ra_y.push_back(Xa[i][0]);
		for (uint32_t j = 0; j < X.N_k; j++) X.Ra_G[(size_t)j * X.N_n + i] = Xa[i][j + 1];
	}
	return X;
}

std::vector<double> loadValues(const std::string& S_name)
{
	std::ifstream H(dataFile(S_name));
	std::vector<double> Ra;
	std::string S;
	while (std::getline(H, S)) if (!S.empty() && S[0] != '#') Ra.push_back(std::stod(S));
	return Ra;
}

TEST(TridgeFit, OneLambdaAgainstNumpyAndGlmnet)
{
	for (const char* S_form : { "primal", "dual" }) {
		SCOPED_TRACE(S_form);
		xRidgeData X = loadDesign(std::string("one_") + S_form + ".txt");
		std::vector<double> Ra_np = loadValues(std::string("ref_one_") + S_form + ".txt");
		std::vector<double> Ra_gl = loadValues(std::string("ref_glmnet_") + S_form + ".txt");
		double R_lam = Ra_np[0];
		Ra_np.erase(Ra_np.begin());
		ASSERT_EQ(Ra_np.size(), X.N_k + 1);
		ASSERT_EQ(Ra_gl.size(), X.N_k + 1);
		std::vector<double> Ra_b = funRidgePath(X, { R_lam }, 1e-10, 100, false);
		for (uint32_t j = 0; j <= X.N_k; j++) {
			EXPECT_NEAR(Ra_b[j], Ra_np[j], 1e-8) << "coefficient " << j;
			EXPECT_NEAR(Ra_b[j], Ra_gl[j], 1e-6) << "coefficient " << j;
		}
	}
}

TEST(TridgeFit, WarmStartEndsAtTheSameFit)
{
	/* a path through larger lambdas ends where a cold start ends */
	xRidgeData X = loadDesign("one_dual.txt");
	std::vector<double> Ra_cold = funRidgePath(X, { 1.3 }, 1e-10, 100, false);
	std::vector<double> Ra_warm = funRidgePath(X, { 1000, 30, 1.3 }, 1e-10, 100, false);
	for (uint32_t j = 0; j <= X.N_k; j++) EXPECT_NEAR(Ra_warm[2 * (X.N_k + 1) + j], Ra_cold[j], 1e-8);
}

TEST(TridgeFolds, CasesAndControlsByListPosition)
{
	/* 11 cases (samples 0..10) and 20 controls (11..30): cases 2, 2, 3, 2, 2
	 * at positions 0-1, 2-3, 4-6, 7-8, 9-10; four controls each */
	std::vector<double> Ra_y(31, 0.0);
	for (int i = 0; i < 11; i++) Ra_y[i] = 1.0;
	std::vector<std::vector<uint32_t>> Na = tridgeFolds(Ra_y, 5);
	ASSERT_EQ(Na.size(), 5u);
	const std::vector<std::vector<uint32_t>> Na_cases = { { 0, 1 }, { 2, 3 }, { 4, 5, 6 }, { 7, 8 }, { 9, 10 } };
	for (uint32_t u = 0; u < 5; u++) {
		std::vector<uint32_t> Na_c, Na_k;
		for (uint32_t i : Na[u]) (i < 11 ? Na_c : Na_k).push_back(i);
		EXPECT_EQ(Na_c, Na_cases[u]) << "fold " << u;
		ASSERT_EQ(Na_k.size(), 4u) << "fold " << u;
		EXPECT_EQ(Na_k[0], 11 + 4 * u);
	}
}

TEST(TridgeGrid, GeometricFromStartToOneThousandth)
{
	for (double R_s : { 1000.0, 1.0 }) {
		std::vector<double> Ra = tridgeGrid(R_s);
		ASSERT_EQ(Ra.size(), 100u);
		EXPECT_DOUBLE_EQ(Ra[0], R_s);
		EXPECT_NEAR(Ra[99], 0.001, 1e-15);
		for (int i = 1; i < 100; i++) EXPECT_NEAR(Ra[i] / Ra[i - 1], Ra[1] / Ra[0], 1e-12);
	}
}

} // namespace
