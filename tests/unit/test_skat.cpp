// Kernel and optimal kernel-burden statistics against the sample-space
// numpy/scipy reference of tests/data/skat (make_skat_ref.py): per-rho
// statistics, p-values and matched degrees of freedom, the best rho, the
// SKAT-O p-value; SKAT p-values of independent samples against Imhof's
// inversion of Wu et al.'s form; Brown's combination; the rho grids with
// their refusals; degenerate genes (no kernel variance, one variant).
#include <gtest/gtest.h>
#include "childrun.h"
#include "analyses/skat.h"
#include "global/common.h"
#include "utils/davies.h"
#include "utils/memmgr.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

/* One block of a reference file: "key values..." lines after a header */
struct xRefBlock {
	std::vector<double>						Ra_head;
	std::map<std::string, std::vector<double>>	M_val;
};

std::vector<xRefBlock> loadBlocks(const char* S_file, const char* S_head)
{
	std::vector<xRefBlock> Xa;
	std::ifstream H(std::string(KORVAN_TEST_DATA "/skat/") + S_file);
	std::string S_line;
	while (std::getline(H, S_line)) {
		std::istringstream I(S_line);
		std::string S_key;
		I >> S_key;
		std::vector<double> Ra;
		double v;
		while (I >> v) Ra.push_back(v);
		if (S_key == S_head) {
			Xa.push_back(xRefBlock());
			Xa.back().Ra_head = Ra;
		} else if (!Xa.empty())
			Xa.back().M_val[S_key] = Ra;
	}
	return Xa;
}

double** fullRows(const std::vector<double>& Ra, uint32_t m)
{
	double** M = _sseMatrix(m, m);
	for (uint32_t i = 0; i < m; i++)
		for (uint32_t j = 0; j < m; j++) M[i][j] = Ra[i * m + j];
	return M;
}

void expectRel(double a, double b, double tol, const std::string& S_what)
{
	EXPECT_LE(std::fabs(a - b), tol * std::fabs(b)) << S_what << ": " << a
		<< " vs " << b;
}

} // namespace

TEST(Skato, VariantSpaceMatchesSampleSpaceReference)
{
	std::vector<xRefBlock> Xa = loadBlocks("skato_ref.txt", "case");
	ASSERT_EQ(Xa.size(), 12u);
	for (const xRefBlock& X : Xa) {
		uint32_t m = (uint32_t)X.Ra_head[1], R = (uint32_t)X.Ra_head[2];
		std::string S_case = "case " + std::to_string((int)X.Ra_head[0]);
		const std::vector<double>& Ra_rho = X.M_val.at("rho");
		double** M = fullRows(X.M_val.at("M"), m);
		double R_best = -1, R_p = -1;
		_xLiuCov** Xr = skatoVariantSpace(X.M_val.at("t").data(), M, NULL, m,
			Ra_rho.data(), R, &R_best, &R_p);
		for (uint32_t r = 0; r < R; r++) {
			std::string S_r = S_case + " rho " + std::to_string(Ra_rho[r]);
			expectRel(Xr[r]->stat, X.M_val.at("stat")[r], 1e-10, S_r + " stat");
			expectRel(Xr[r]->df, X.M_val.at("df")[r], 1e-9, S_r + " df");
			/* a kernel of rank one sits on the border s1^2 = s2, where the
			 * noncentrality is zero up to rounding on either side */
			EXPECT_NEAR(Xr[r]->ncp, X.M_val.at("ncp")[r],
				1e-7 * (1 + X.M_val.at("ncp")[r])) << S_r << " ncp";
			expectRel(Xr[r]->pval, X.M_val.at("pval")[r], 1e-8, S_r + " p");
		}
		EXPECT_EQ(R_best, X.M_val.at("best")[0]) << S_case;
		double R_ref = X.M_val.at("pskato")[0];
		double R_pmin = *std::min_element(X.M_val.at("pval").begin(),
			X.M_val.at("pval").end());
		if (X.M_val.at("pint")[0] > 1e-9) {
			EXPECT_NEAR(R_p, R_ref, 1e-4) << S_case;
			EXPECT_LE(std::fabs(R_p - R_ref), 0.03 * R_ref) << S_case << " " << R_p
				<< " vs " << R_ref;
		} else {
			/* 1 - I is below what a double integral near 1 resolves: the
			 * p-value lies between pmin and the union bound R pmin */
			EXPECT_GE(R_p, R_pmin * (1 - 1e-8)) << S_case;
			EXPECT_LE(R_p, R * R_pmin * (1 + 1e-8)) << S_case;
		}
		releaseLiuRecords(Xr, R);
		deallocMatrix(M, m, (void*)1);
	}
}

TEST(Skato, DegenerateGenes)
{
	uint32_t R;
	double* Ra_rho = makeRhoGrid(0, NULL, R);
	/* No kernel variance: every record zero, every p-value NaN, best rho
	 * and p-value NaN (written as NA) */
	{
		double** M = _sseMatrix(2, 2);
		M[0][0] = M[0][1] = M[1][0] = M[1][1] = 0;
		double t[2] = { 0, 0 };
		double R_best = 0.5, R_p = 0.5;
		_xLiuCov** Xr = skatoVariantSpace(t, M, NULL, 2, Ra_rho, R, &R_best, &R_p);
		for (uint32_t r = 0; r < R; r++) {
			EXPECT_EQ(Xr[r]->tr2, 0);
			EXPECT_EQ(Xr[r]->df, 0);
			EXPECT_EQ(Xr[r]->ncp, 0);
			EXPECT_EQ(Xr[r]->muX, 0);
			EXPECT_EQ(Xr[r]->sigmaX, 0);
			EXPECT_TRUE(std::isnan(Xr[r]->pval));
		}
		EXPECT_TRUE(std::isnan(R_best));
		EXPECT_TRUE(std::isnan(R_p));
		releaseLiuRecords(Xr, R);
		deallocMatrix(M, 2, (void*)1);
	}
	/* One variant: every rho is the same 1-df test, the p-value is its own */
	{
		double** M = _sseMatrix(1, 1);
		M[0][0] = 2.5;
		double t[1] = { 4.0 };
		double R_best = -1, R_p = -1;
		_xLiuCov** Xr = skatoVariantSpace(t, M, NULL, 1, Ra_rho, R, &R_best, &R_p);
		double R_exact = std::erfc(std::sqrt(16.0 / 2.5 / 2.0));
		for (uint32_t r = 0; r < R; r++)
			expectRel(Xr[r]->pval, R_exact, 1e-8, "one-variant rho");
		EXPECT_EQ(R_best, 0);
		expectRel(R_p, R_exact, 1e-8, "one-variant P_SKATO");
		releaseLiuRecords(Xr, R);
		deallocMatrix(M, 1, (void*)1);
	}
	free(Ra_rho);
}

TEST(Skato, LiuRecordAndQuantile)
{
	/* Weights (1, 1, 2, 2): traces of powers by hand */
	double l[4] = { 1, 1, 2, 2 };
	double c[5] = { 0, 0, 0, 0, 0 };
	for (double x : l)
		for (int k = 1; k <= 4; k++) c[k] += std::pow(x, k);
	_xLiuCov* X = liuTraces(c[1], c[2], c[3], c[4]);
	EXPECT_DOUBLE_EQ(X->muQ, 6);
	EXPECT_DOUBLE_EQ(X->sigmaQ, std::sqrt(20.0));
	/* s1^2 <= s2 here: the kurtosis-matched central form, df = 1/s2 */
	EXPECT_NEAR(X->df, 1.0 / (34.0 / 100.0), 1e-12);
	EXPECT_EQ(X->ncp, 0);
	EXPECT_NEAR(liuPval(6, X), 0.39056256220975849, 1e-8);
	for (double q : { 1.0, 6.0, 20.0, 45.0 }) {
		double p = liuPval(q, X);
		EXPECT_NEAR(qLiu(p, X), q, 1e-6 * q) << q;
	}
	/* 1 - p rounding to 1 gives an open quantile */
	EXPECT_TRUE(std::isinf(qLiu(1e-20, X)));
	delete X;
	/* Equal weights: the matched law is the law itself, 2 chi2_3 (for
	 * nonnegative weights s1^2 <= s2 always, by Cauchy-Schwarz) */
	X = liuTraces(6, 12, 24, 48);
	EXPECT_NEAR(X->df, 3, 1e-12);
	EXPECT_EQ(X->ncp, 0);
	for (double q : { 0.5, 3.0, 10.0, 30.0 }) {
		double y = q / 2;	/* P(chi2_3 > y) */
		double R_exact = std::erfc(std::sqrt(y / 2)) +
			std::sqrt(2 * y / M_PI) * std::exp(-y / 2);
		EXPECT_NEAR(liuPval(q, X), R_exact, 1e-12) << q;
	}
	delete X;

	/* liuCov over full rows, with A2 formed and given, and liuCovSS over
	 * the lower triangle give the same record */
	double Ra_a[9] = { 2, 0.5, 0.1, 0.5, 1, 0.3, 0.1, 0.3, 0.7 };
	double** A = _sseMatrix(3, 3);
	double** S = _sseSymMat(3);
	double** S2 = _sseSymMat(3);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) A[i][j] = Ra_a[i * 3 + j];
	for (int i = 0; i < 3; i++)
		for (int j = 0; j <= i; j++) {
			S[i][j] = A[i][j];
			S2[i][j] = 0;
			for (int k = 0; k < 3; k++) S2[i][j] += A[i][k] * A[k][j];
		}
	_xLiuCov* X1 = liuCov(NULL, 3, NULL, A, NULL, KORVAN_NAN);
	_xLiuCov* X2 = liuCovSS(S, S2, 3, KORVAN_NAN);
	_xLiuCov* X3 = liuCov(NULL, 3, NULL, A, NULL, 10.0);
	for (int k = 0; k < 9; k++)
		EXPECT_NEAR(((double*)X1)[k], ((double*)X2)[k], 1e-12) << k;
	EXPECT_EQ(X3->muQ, 10.0);
	delete X1;
	delete X2;
	delete X3;
	deallocMatrix(A, 3, (void*)1);
	deallocMatrix(S, 3, (void*)1);
	deallocMatrix(S2, 3, (void*)1);
}

TEST(Skato, RhoGrids)
{
	struct xCase {
		int			N_div;
		const char*	S_divs;
		std::vector<double>	Ra;
	};
	std::vector<double> Ra10;
	for (int k = 0; k < 10; k++) Ra10.push_back(k / 9.0);
	const std::vector<xCase> Xa = {
		{ 0, NULL, { 0, 0.01, 0.04, 0.09, 0.16, 0.25, 0.5, 1 } },
		{ 5, NULL, { 0, 0.25, 0.5, 0.75, 1 } },
		{ 10, NULL, Ra10 },
		{ 1, NULL, { 0 } },
		{ 5, "0,1", { 0, 0.25, 0.5, 0.75, 1 } },
		{ 0, "0,0.5,1", { 0, 0.5, 1 } },
		{ 0, "0,,1", { 0, 0, 1 } },
	};
	for (const xCase& X : Xa) {
		uint32_t R = 0;
		double* Ra = makeRhoGrid(X.N_div, X.S_divs, R);
		ASSERT_EQ(R, X.Ra.size()) << X.N_div;
		for (uint32_t k = 0; k < R; k++) EXPECT_EQ(Ra[k], X.Ra[k]) << X.N_div << " " << k;
		/* the last value is exactly 1, so 1 - rho is never negative */
		if (X.N_div > 1) {
			EXPECT_EQ(Ra[R - 1], 1.0);
		}
		free(Ra);
	}
	/* The options reach the grid: --skatondiv 10 ends at exactly 1, a
	 * --skatodivs list is read in order */
	for (const auto& X : std::vector<std::pair<std::vector<std::string>, std::string>>{
			{ { "--skatondiv", "10" }, "R=10 last=1 first=0" },
			{ { "--skatodivs", "0.2,0.7" }, "R=2 last=0.700000 first=0.2" },
			{ {}, "R=8 last=1 first=0" } }) {
		xChildResult Xr = runChild([&]() {
			parseKorvanArgs({ "--quiet", "--out", "/tmp/korvan_unit_skat" }, X.first);
			uint32_t R = 0;
			double* Ra = getOptimalRhos(readRhoGridSettings(), R);
			fprintf(stderr, "R=%u last=%s first=%g\n", R, Ra[R - 1] == 1.0 ? "1" : std::to_string(Ra[R - 1]).c_str(), Ra[0]);
			free(Ra);
		});
		EXPECT_EQ(Xr.N_status, 0);
		EXPECT_NE(Xr.S_err.find(X.second), std::string::npos) << Xr.S_err;
	}
	const std::vector<std::pair<const char*, const char*>> Xbad = {
		{ "0,x", "[2]th optimal weight [x] is invalid" },
		{ "", "[1]th optimal weight [] is invalid" },
		{ "0,1.5", "[2]th optimal weight [1.5] is invalid" },
		{ "-0.1,1", "[1]th optimal weight [-0.1] is invalid" },
		{ "0.5e", "[1]th optimal weight [0.5e] is invalid" },
	};
	for (const auto& X : Xbad) {
		xChildResult Xr = runChild([&]() {
			uint32_t R;
			makeRhoGrid(0, X.first, R);
		});
		EXPECT_NE(Xr.N_status, 0) << X.first;
		EXPECT_NE(Xr.S_err.find(X.second), std::string::npos) << Xr.S_err;
	}
}

TEST(Skat, IndependentSamplesMatchWuEtAl)
{
	std::vector<xRefBlock> Xa = loadBlocks("skat_ref.txt", "gene");
	ASSERT_EQ(Xa.size(), 5u);
	for (const xRefBlock& X : Xa) {
		uint32_t N = (uint32_t)X.Ra_head[1], m = (uint32_t)X.Ra_head[2];
		const std::vector<double>& w = X.M_val.at("w");
		const std::vector<double>& g = X.M_val.at("G");
		const std::vector<double>& y = X.M_val.at("y");
		/* centred weighted genotypes, one row per variant; Q and s0 */
		double** D = _sseMatrix(m, N);
		double R_ybar = 0, s0 = 0, Q = 0;
		for (double v : y) R_ybar += v;
		R_ybar /= N;
		for (double v : y) s0 += (v - R_ybar) * (v - R_ybar);
		for (uint32_t u = 0; u < m; u++) {
			double R_gbar = 0;
			for (uint32_t j = 0; j < N; j++) R_gbar += g[u * N + j];
			R_gbar /= N;
			double S_u = 0;
			for (uint32_t j = 0; j < N; j++) {
				D[u][j] = (g[u * N + j] - R_gbar) * w[u];
				S_u += D[u][j] * y[j];
			}
			Q += S_u * S_u;
		}
		expectRel(Q / s0 * (N - 1), X.M_val.at("Q")[0], 1e-10, "Q");
		double* Ra_l = covEigen(D, m, N);
		char B_liu = 9;
		double p = skatPvalue(Q / s0, Ra_l, m, &B_liu);
		EXPECT_EQ(B_liu, 0);
		EXPECT_NEAR(p, X.M_val.at("p")[0], 2e-4) << "gene " << X.Ra_head[0];
		free(Ra_l);
		deallocMatrix(D, m, (void*)1);
	}
	/* A tail beyond Davies' reach takes the Liu value and reports it */
	double l[2] = { 1, 1 };
	char B_liu = 0;
	double p = skatPvalue(1e4, l, 2, &B_liu);
	EXPECT_EQ(B_liu, 1);
	EXPECT_EQ(p, liuEV(1e4, l, 2));
}

TEST(Skat, BrownCombination)
{
	std::vector<xRefBlock> Xa = loadBlocks("brown_ref.txt", "brown");
	ASSERT_EQ(Xa.size(), 5u);
	for (const xRefBlock& X : Xa) {
		uint32_t n = (uint32_t)X.Ra_head[1];
		double** r = fullRows(X.M_val.at("r"), n);
		double R1, R2;
		brownCombine(X.M_val.at("p").data(), r, n, &R1, &R2);
		const std::vector<double>& Ra_res = X.M_val.at("res");
		expectRel(R1, Ra_res[0], 1e-9, "R1");
		expectRel(R2, Ra_res[1], 1e-9, "R2");
		/* independent p-values give Fisher's combination */
		bool B_ident = true;
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < i; j++) B_ident = B_ident && r[i][j] == 0;
		if (B_ident) {
			expectRel(R1, Ra_res[2], 1e-9, "Fisher");
			EXPECT_EQ(R1, R2);
		}
		EXPECT_GE(R1, 0);
		EXPECT_LE(R1, 1);
		deallocMatrix(r, n, (void*)1);
	}
	double* Ra = rodvelxDivisions(5);
	const double Ra_exp[5] = { 0, 0.25, 0.5, 0.75, 1 };
	for (int k = 0; k < 5; k++) EXPECT_EQ(Ra[k], Ra_exp[k]);
	free(Ra);
	Ra = rodvelxDivisions(1);
	EXPECT_EQ(Ra[0], 0);
	free(Ra);
}
