// Closed-form inverse of the multi-phenotype covariance and its product.
#include "analyses/powercalc.h"
#include "global/analysis.h"
#include "global/io.h"
#include "global/option.h"
#include "childrun.h"

#include <gtest/gtest.h>
#include <string>
#include <cmath>
#include <vector>

using namespace PRAXEL;

namespace {

/* Dense V of the layout: 1 diagonal, c same phenotype, e same sample */
std::vector<double> denseV(uint32_t n, uint32_t P, double c, double e)
{
	size_t N = (size_t)n * P;
	std::vector<double> V(N * N, 0.0);
	for (size_t i = 0; i < N; i++)
		for (size_t j = 0; j < N; j++) {
			bool B_ph = i / n == j / n, B_sm = i % n == j % n;
			V[i * N + j] = i == j ? 1.0 : B_ph ? c : B_sm ? e : 0.0;
		}
	return V;
}

std::vector<double> denseVinv(uint32_t n, uint32_t P, const xVinv& X)
{
	size_t N = (size_t)n * P;
	std::vector<double> W(N * N);
	for (size_t i = 0; i < N; i++)
		for (size_t j = 0; j < N; j++) {
			bool B_ph = i / n == j / n, B_sm = i % n == j % n;
			W[i * N + j] = i == j ? X.vDiag : B_ph ? X.vSamePheno : B_sm ? X.vSameSample : X.vOther;
		}
	return W;
}

struct xVcase { uint32_t n, P; double rhoPheno, sig2g, e; };

} // namespace

TEST(PowerCalc, ClosedFormInverseIsExactOnEveryShape)
{
	/* c = rhoPheno·sig2g; includes c = 0, e = 0, one phenotype, one sample */
	const xVcase Xa[] = {
		{ 30, 3, 0.1, 0.4975, -0.2975 },
		{ 7, 2, 0.0, 0.5, 0.3 },
		{ 12, 4, 0.3, 0.6, 0.0 },
		{ 9, 1, 0.5, 0.4, 0.7 },
		{ 1, 3, 0.2, 0.5, 0.25 },
	};
	for (const xVcase& C : Xa) {
		xVinv X;
		double R_min = _getVinv(C.n, C.P, C.rhoPheno, C.sig2g, C.e, X);
		ASSERT_GT(R_min, 0) << C.n << "x" << C.P;
		double c = C.rhoPheno * C.sig2g, e = C.P < 2 ? 0 : C.e;
		std::vector<double> V = denseV(C.n, C.P, c, e), W = denseVinv(C.n, C.P, X);
		size_t N = (size_t)C.n * C.P;
		double R_err = 0;
		for (size_t i = 0; i < N; i++)
			for (size_t j = 0; j < N; j++) {
				/* Accumulated in extended precision so that the check adds
				 * no rounding of its own */
				long double s = 0;
				for (size_t k = 0; k < N; k++) s += (long double)V[i * N + k] * W[k * N + j];
				R_err = std::max(R_err, (double)std::fabs(s - (i == j ? 1.0L : 0.0L)));
			}
		EXPECT_LE(R_err, 5e-16) << C.n << "x" << C.P;
		EXPECT_TRUE(std::isfinite(X.vDiag + X.vSamePheno + X.vSameSample + X.vOther));

		/* The product from the four values equals the dense product */
		std::vector<double> r(N), out(N);
		for (size_t i = 0; i < N; i++) r[i] = std::sin(1.0 + 3.7 * (double)i);
		_get_pStarVinv(r.data(), C.n, C.P, X, out.data());
		for (size_t i = 0; i < N; i++) {
			double s = 0;
			for (size_t k = 0; k < N; k++) s += W[i * N + k] * r[k];
			EXPECT_NEAR(out[i], s, 1e-12);
		}
	}
}

TEST(PowerCalc, IndefiniteCovarianceReportsItsNegativeEigenvalue)
{
	/* P = 5 with c = 0.04975, e = -0.2975: 1 - c + 4e = -0.24 */
	xVinv X;
	double R_min = _getVinv(100, 5, 0.1, 0.4975, -0.2975, X);
	EXPECT_NEAR(R_min, 1 - 0.04975 - 4 * 0.2975, 1e-12);
	EXPECT_LT(R_min, 0);
}

TEST(PowerCalc, GeneDroppingFollowsMendelAndKinship)
{
	/* 20,000 draws on the pedigree fixture at p = 0.2: children of two
	 * heterozygous parents split 1/4, 1/2, 1/4; parent-child and sib
	 * correlations 0.5, unrelated founders near 0 */
	xChildResult X = runChild([]() {
		std::string S_pre = std::string(KORVAN_TEST_DATA) + "/powercalc/";
		parseKorvanArgs({ "--quiet" }, { "--bed", S_pre + "ped", "--seed", "7", "--out",
			testing::TempDir() + "genedrop_units" });
		cIO* Cp_IO = qzInitDataImpl();
		uint32_t N = Cp_IO->sizeSample();
		auto H_row = [&](const char* S_f, const char* S_i) { return Cp_IO->findSample(S_f, S_i)->N_idx; };
		int P1 = H_row("F1", "P1"), M1 = H_row("F1", "M1"), C1 = H_row("F1", "C1"), C2 = H_row("F1", "C2");
		int C3 = H_row("F1", "C3"), U1 = H_row("F3", "U1"), U2 = H_row("F4", "U2");
		int G1 = H_row("F2", "G1"), K1 = H_row("F2", "K1");
		std::vector<double> g(N);
		const int D = 20000;
		double Ra_cls[3] = { 0, 0, 0 }, N_het = 0;
		/* sums for the correlations of (P1,C1), (C1,C2), (U1,U2), (G1,K1) */
		const int Na_pairs[4][2] = { { P1, C1 }, { C1, C2 }, { U1, U2 }, { G1, K1 } };
		double S[4][5] = {};
		for (int d = 0; d < D; d++) {
			genGenotype(Cp_IO, g.data(), 0.2);
			for (uint32_t i = 0; i < N; i++)
				if (g[i] != 0 && g[i] != 1 && g[i] != 2) _exit(4);
			if (g[P1] == 1 && g[M1] == 1) {
				for (int c : { C1, C2, C3 }) Ra_cls[(int)g[c]]++;
				N_het += 3;
			}
			for (int k = 0; k < 4; k++) {
				double a = g[Na_pairs[k][0]], b = g[Na_pairs[k][1]];
				S[k][0] += a; S[k][1] += b; S[k][2] += a * a; S[k][3] += b * b; S[k][4] += a * b;
			}
		}
		int N_bad = 0;
		const double Ra_exp[3] = { 0.25, 0.5, 0.25 };
		for (int c = 0; c < 3; c++)
			if (std::fabs(Ra_cls[c] / N_het - Ra_exp[c]) > 0.02) {
				fprintf(stderr, "CHECK FAILED class %d: %g\n", c, Ra_cls[c] / N_het);
				N_bad++;
			}
		/* expected correlations: parent-child, sibs, unrelated, grandparent */
		const double Ra_cor[4] = { 0.5, 0.5, 0.0, 0.25 };
		for (int k = 0; k < 4; k++) {
			double ma = S[k][0] / D, mb = S[k][1] / D;
			double r = (S[k][4] / D - ma * mb) / std::sqrt((S[k][2] / D - ma * ma) * (S[k][3] / D - mb * mb));
			if (std::fabs(r - Ra_cor[k]) > 0.05) {
				fprintf(stderr, "CHECK FAILED pair %d: correlation %g\n", k, r);
				N_bad++;
			}
		}
		fflush(stderr);
		_exit(N_bad ? 3 : 0);
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
}

TEST(PowerCalc, GeneDroppingRefusesImpossibleRequests)
{
	/* A frequency below 1/(2R) has no founder allele to drop */
	xChildResult X = runChild([]() {
		std::string S_pre = std::string(KORVAN_TEST_DATA) + "/powercalc/";
		parseKorvanArgs({ "--quiet" }, { "--bed", S_pre + "ped", "--out", testing::TempDir() + "genedrop_low" });
		cIO* Cp_IO = qzInitDataImpl();
		std::vector<double> g(Cp_IO->sizeSample());
		genGenotype(Cp_IO, g.data(), 0.01);
		_exit(0);
	});
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Too low MAF requested [0.01]"), std::string::npos) << X.S_err;
}
