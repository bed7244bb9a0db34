// Trio model, rare-variant burdens and FB-SKAT of the rare-variant family
// tests: the counting tables case by case, the missing-parent guess, the
// expected offspring, the burdens and the variable threshold against a
// direct evaluation, the WSS weights, the shuffles, and FB-SKAT's T, q and
// weights against the independent recomputation of tests/data/rvtdt.
#include <gtest/gtest.h>
#include "analyses/fbskat.h"
#include "analyses/rvtdt.h"
#include "analyses/trio.h"
#include "global/common.h"
#include "utils/random.h"
#include "childrun.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

struct xCount {
	char	B_mask;
	double	U, T, H0, H1;
	char	B_dn;
};

xCount countOne(int f, int m, int c, double d)
{
	int8_t Na_f = (int8_t)f, Na_m = (int8_t)m, Na_c = (int8_t)c;
	xCount X;
	X.B_mask = 1;
	countTrioTable(&Na_f, &Na_m, &Na_c, &d, 1, &X.B_mask, &X.U, &X.T, &X.H0, &X.H1, &X.B_dn);
	return X;
}

/* Both parents typed, every code triple: cleared, H0, H1, U, T, de novo */
TEST(TrioModel, BothParentsTable)
{
	struct { int f, m, c; bool B_clear; int H0, H1, U, T; bool B_dn; } Xa[] = {
		{ 0, 0, 0, 0, 0, 0, 0, 0, 0 },   { 0, 0, 1, 0, 0, 0, 0, 101, 1 }, { 0, 0, 2, 1, 0, 0, 0, 0, 0 },
		{ 0, 1, 0, 0, 0, 1, 1, 0, 0 },   { 0, 1, 1, 0, 0, 0, 0, 1, 0 },   { 0, 1, 2, 0, 0, 0, 0, 102, 1 },
		{ 0, 2, 0, 1, 0, 0, 0, 0, 0 },   { 0, 2, 1, 0, 0, 1, 0, 0, 0 },   { 0, 2, 2, 0, 0, 1, 0, 101, 1 },
		{ 1, 0, 0, 0, 1, 0, 1, 0, 0 },   { 1, 0, 1, 0, 0, 0, 0, 1, 0 },   { 1, 0, 2, 0, 0, 0, 0, 102, 1 },
		{ 1, 1, 0, 0, 1, 1, 2, 0, 0 },   { 1, 1, 1, 0, 1, 0, 1, 1, 0 },   { 1, 1, 2, 0, 0, 0, 0, 2, 0 },
		{ 1, 2, 0, 1, 0, 0, 0, 0, 0 },   { 1, 2, 1, 0, 1, 1, 1, 0, 0 },   { 1, 2, 2, 0, 0, 1, 0, 1, 0 },
		{ 2, 0, 0, 1, 0, 0, 0, 0, 0 },   { 2, 0, 1, 0, 1, 0, 0, 0, 0 },   { 2, 0, 2, 0, 1, 0, 0, 101, 1 },
		{ 2, 1, 0, 1, 0, 0, 0, 0, 0 },   { 2, 1, 1, 0, 1, 1, 1, 0, 0 },   { 2, 1, 2, 0, 1, 0, 0, 1, 0 },
		{ 2, 2, 0, 1, 0, 0, 0, 0, 0 },   { 2, 2, 1, 1, 0, 0, 0, 0, 0 },   { 2, 2, 2, 0, 1, 1, 0, 0, 0 },
	};
	for (auto& e : Xa) {
		SCOPED_TRACE(testing::Message() << e.f << " " << e.m << " " << e.c);
		xCount X = countOne(e.f, e.m, e.c, 0.1);
		EXPECT_EQ(X.B_mask, e.B_clear ? 0 : 1);
		EXPECT_EQ(X.B_dn, e.B_dn ? 1 : 0);
		if (e.B_clear) {
			/* nothing is written at a cleared position */
			EXPECT_EQ(X.U, 0); EXPECT_EQ(X.T, 0); EXPECT_EQ(X.H0, -9); EXPECT_EQ(X.H1, -9);
			continue;
		}
		EXPECT_EQ(X.H0, e.H0); EXPECT_EQ(X.H1, e.H1);
		EXPECT_EQ(X.U, e.U); EXPECT_EQ(X.T, e.T);
	}
	/* a missing child, or both parents missing, clears the position */
	for (auto& e : { std::vector<int>{ 1, 1, -9 }, std::vector<int>{ -9, -9, 1 } }) {
		xCount X = countOne(e[0], e[1], e[2], 0.1);
		EXPECT_EQ(X.B_mask, 0);
		EXPECT_EQ(X.U + X.T, 0);
	}
}

/* One parent missing: expectations given the known parent, at two founder
 * frequencies, with the father and then the mother missing */
TEST(TrioModel, OneParentMissingTable)
{
	for (double d : { 0.01, 0.2 }) {
		double h = 2 * d * (1 - d), r = (1 - d) * (1 - d), s = r + h, l = h / (d * d + h);
		struct { int g, c; bool B_clear; int H1; double U, T; } Xa[] = {
			{ 0, 0, 0, 0, h / s, 0 },      { 0, 1, 0, 0, 0, l },          { 0, 2, 1, 0, 0, 0 },
			{ 1, 0, 0, 1, h / s + 1, 0 },  { 1, 1, 0, 0, d * d + h, s },  { 1, 2, 0, 0, 0, l + 1 },
			{ 2, 0, 1, 0, 0, 0 },          { 2, 1, 0, 1, h / s, 0 },      { 2, 2, 0, 1, 0, l },
		};
		for (auto& e : Xa)
			for (int B_fatherMiss = 0; B_fatherMiss < 2; B_fatherMiss++) {
				SCOPED_TRACE(testing::Message() << "d " << d << " g " << e.g << " c " << e.c << " father missing "
					<< B_fatherMiss);
				xCount X = B_fatherMiss ? countOne(-9, e.g, e.c, d) : countOne(e.g, -9, e.c, d);
				EXPECT_EQ(X.B_mask, e.B_clear ? 0 : 1);
				EXPECT_EQ(X.B_dn, 0);
				EXPECT_EQ(X.H0, -9);
				if (e.B_clear) continue;
				EXPECT_EQ(X.H1, e.H1);
				EXPECT_NEAR(X.U, e.U, 1e-15);
				EXPECT_NEAR(X.T, e.T, 1e-15);
			}
	}
	/* heterozygous known parent and child at d = 0.2: U grows by
	 * d^2 + 2d(1 - d), T by (1 - d)^2 + 2d(1 - d) */
	xCount X = countOne(-9, 1, 1, 0.2);
	EXPECT_NEAR(X.U, 0.04 + 0.32, 1e-15);
	EXPECT_NEAR(X.T, 0.64 + 0.32, 1e-15);
	/* d = 0 leaves l undefined: the position is not counted */
	EXPECT_EQ(countOne(0, -9, 1, 0.0).B_mask, 0);
	EXPECT_EQ(countOne(0, -9, 0, 0.0).B_mask, 1);
}

TEST(TrioModel, GuessMissing)
{
	_xRandRange X_r = { 0, 1 };
	int Na_want[3][3] = { { 0, 1, -1 }, { 0, 99, 1 }, { -1, 0, 1 } };
	for (int g = 0; g < 3; g++)
		for (int c = 0; c < 3; c++)
			if (Na_want[g][c] != 99) {
				EXPECT_EQ(guessMissing(g, c, X_r), Na_want[g][c]) << g << " " << c;
			}
	EXPECT_EQ(guessMissing(-9, 1, X_r), -1);
	EXPECT_EQ(guessMissing(1, 3, X_r), -1);
	cKorvanRandom::changeSeed(17);
	int N_one = 0;
	for (int i = 0; i < 4000; i++) {
		int u = guessMissing(1, 1, X_r);
		ASSERT_TRUE(u == 0 || u == 1);
		N_one += u;
	}
	EXPECT_NEAR(N_one / 4000.0, 0.5, 0.03);
}

TEST(TrioModel, ExpectedOffspring)
{
	/* P(c | f, m) by Mendel's rules */
	for (int f = 0; f < 3; f++)
		for (int m = 0; m < 3; m++) {
			double Ra_pf[2] = { 1 - f / 2.0, f / 2.0 }, Ra_pm[2] = { 1 - m / 2.0, m / 2.0 };
			double R_sum = 0;
			for (int c = 0; c < 3; c++) {
				double R_want = 0;
				for (int a = 0; a < 2; a++)
					for (int b = 0; b < 2; b++)
						if (a + b == c) R_want += Ra_pf[a] * Ra_pm[b];
				EXPECT_DOUBLE_EQ(expected_geno_offspring(c, f, m), R_want) << c << " " << f << " " << m;
				R_sum += expected_geno_offspring(c, f, m);
			}
			EXPECT_DOUBLE_EQ(R_sum, 1.0);
		}
	double Ra_E[10][10];
	fillExpectedOffspring(Ra_E);
	for (int f = 0; f < 3; f++)
		for (int m = 0; m < 3; m++) EXPECT_DOUBLE_EQ(Ra_E[f][m], (f + m) / 2.0);
}

/*
 * Burdens
 */

TEST(RvtdtBurden, AggregationByHand)
{
	/* two trios, three positions; trio 1 carries a de novo allele at 2 */
	double Ra_U[6] = { 1, 0, 0, 2, 1, 0 };
	double Ra_T[6] = { 1, 1, 101, 0, 0, 0 };
	double Ra_w[3] = { 1, 1, 1 };
	char Ba_all[3] = { 1, 1, 1 };
	xRvAgg X = rvAggregate(Ra_U, Ra_T, 2, 3, Ba_all, Ra_w, true, false);
	/* A = 4, B = 3: z = -1/sqrt(7) */
	EXPECT_NEAR(X.R_alleleZ, -1 / std::sqrt(7.0), 1e-15);
	EXPECT_NEAR(X.R_alleleP, 0.5 * std::erfc(X.R_alleleZ / std::sqrt(2.0)), 1e-15);
	/* trio shares: trio 0 (1, 3) -> 1/4, 3/4; trio 1 (3, 0) -> 1, 0 */
	EXPECT_NEAR(X.R_trioZ, (0.75 - 1.25) / std::sqrt(2.0), 1e-15);
	/* the de novo allele not counted: B = 2 */
	X = rvAggregate(Ra_U, Ra_T, 2, 3, Ba_all, Ra_w, false, false);
	EXPECT_NEAR(X.R_alleleZ, -2 / std::sqrt(6.0), 1e-15);
	/* a mask with nothing counted: not formed */
	char Ba_none[3] = { 0, 0, 1 };
	double Ra_U0[6] = { 0, 0, 0, 0, 0, 0 }, Ra_T0[6] = { 0, 0, 0, 0, 0, 0 };
	X = rvAggregate(Ra_U0, Ra_T0, 2, 3, Ba_none, Ra_w, true, false);
	EXPECT_EQ(X.R_alleleZ, 0);
	EXPECT_EQ(X.R_alleleP, KORVAN_INF);
	EXPECT_EQ(X.R_trioP, KORVAN_INF);
	X = rvAggregate(Ra_U, Ra_T, 0, 3, Ba_all, Ra_w, true, false);
	EXPECT_EQ(X.R_alleleP, KORVAN_INF);
	/* fractional counts: the trio shares floor them, the raw-sum form not */
	double Ra_Uf[1] = { 0.4 }, Ra_Tf[1] = { 1.6 };
	char Ba_one[1] = { 1 };
	double Ra_w1[1] = { 1 };
	X = rvAggregate(Ra_Uf, Ra_Tf, 1, 1, Ba_one, Ra_w1, true, false);
	EXPECT_NEAR(X.R_trioZ, 1.0, 1e-15);
	X = rvAggregate(Ra_Uf, Ra_Tf, 1, 1, Ba_one, Ra_w1, true, true);
	EXPECT_NEAR(X.R_trioZ, (0.8 - 0.2) / 1.0, 1e-15);
}

/* The variable threshold equals the largest burden over the thresholds,
 * each evaluated directly */
TEST(RvtdtBurden, VariableThresholdMatchesDirectMaximum)
{
	srand(3);
	const uint32_t N = 40, n = 9;
	double Ra_maf[n] = { 0.01, 0.003, 0.02, 0.01, 0.3, NAN, 0.003, 0.07, 0.02 };
	char Ba_mask[n] = { 1, 1, 1, 1, 0, 1, 1, 1, 1 };
	std::vector<double> Ra_U(N * n), Ra_T(N * n), Ra_w(n);
	for (int rep = 0; rep < 20; rep++) {
		for (uint32_t k = 0; k < N * n; k++) {
			Ra_U[k] = rand() % 3 == 0 ? (rand() % 4) * 0.5 : 0;
			Ra_T[k] = rand() % 3 == 0 ? (rand() % 4) * 0.5 : 0;
			if (rand() % 50 == 0) Ra_T[k] += 101;
		}
		for (uint32_t j = 0; j < n; j++) Ra_w[j] = rep % 2 ? 1 : 0.5 + (rand() % 10) / 10.0;
		xVtPlan X_p;
		vtPlan(Ba_mask, Ra_maf, n, X_p);
		ASSERT_EQ(X_p.N_level, 4u);
		for (bool B_raw : { false, true }) {
			xRvAgg X = rvVT(Ra_U.data(), Ra_T.data(), N, n, X_p, Ra_w.data(), B_raw);
			double R_a = -999, R_t = -999;
			for (double t : { 0.003, 0.01, 0.02, 0.07 }) {
				char Ba_t[n];
				for (uint32_t j = 0; j < n; j++) Ba_t[j] = Ba_mask[j] && !(Ra_maf[j] > t);
				xRvAgg Y = rvAggregate(Ra_U.data(), Ra_T.data(), N, n, Ba_t, Ra_w.data(), false, B_raw);
				R_a = std::max(R_a, Y.R_alleleZ);
				R_t = std::max(R_t, Y.R_trioZ);
			}
			EXPECT_NEAR(X.R_alleleZ, R_a, 1e-12);
			EXPECT_NEAR(X.R_trioZ, R_t, 1e-12);
			EXPECT_EQ(X.R_alleleP, KORVAN_INF);
		}
	}
	/* no threshold */
	char Ba_none[n] = { 0 };
	xVtPlan X_p;
	vtPlan(Ba_none, Ra_maf, n, X_p);
	xRvAgg X = rvVT(Ra_U.data(), Ra_T.data(), N, n, X_p, Ra_w.data(), false);
	EXPECT_EQ(X.R_alleleZ, -999);
	EXPECT_EQ(X.R_trioZ, -999);
}

/* The one-pass statistics of the permutations equal the burdens, the
 * variable threshold and the WSS burden evaluated one by one */
TEST(RvtdtBurden, PermutationStatisticsMatchSeparateBurdens)
{
	srand(8);
	const uint32_t N = 30, n = 7;
	double Ra_maf[n] = { 0.004, 0.01, 0.03, 0.05, 0.2, 0.03, 0.008 };
	char Ba_all[n] = { 1, 1, 1, 1, 1, 0, 1 }, Ba_01[n], Ba_05[n];
	for (uint32_t j = 0; j < n; j++) {
		Ba_01[j] = Ba_all[j] && Ra_maf[j] <= 0.01;
		Ba_05[j] = Ba_all[j] && Ra_maf[j] <= 0.05;
	}
	std::vector<double> Ra_U(N * n), Ra_T(N * n), Ra_H(2 * N * n), Ra_one(n, 1.0), Ra_w(n);
	uint32_t Na_k[n];
	for (uint32_t j = 0; j < n; j++) Na_k[j] = N - j;
	xVtPlan X_p;
	vtPlan(Ba_all, Ra_maf, n, X_p);
	xPermWork X_w;
	for (int rep = 0; rep < 20; rep++) {
		for (uint32_t k = 0; k < N * n; k++) {
			Ra_U[k] = rand() % 3 == 0 ? (rand() % 5) * 0.37 : 0;
			Ra_T[k] = rand() % 3 == 0 ? (rand() % 5) * 0.41 : 0;
			if (rand() % 40 == 0) Ra_T[k] += 101;
		}
		for (auto& h : Ra_H) h = rand() % 4 == 0 ? -9 : rand() % 2;
		if (rep == 19) std::fill(Ra_U.begin(), Ra_U.end(), 0), std::fill(Ra_T.begin(), Ra_T.end(), 0);
		for (bool B_raw : { false, true }) {
			double Ra_e[7];
			bool Ba_f[7];
			rvPermStats(Ra_U.data(), Ra_T.data(), Ra_H.data(), N, n, Ba_01, Ba_05, Ba_all, X_p, Na_k, B_raw, X_w,
				Ra_e, Ba_f);
			xRvAgg R01 = rvAggregate(Ra_U.data(), Ra_T.data(), N, n, Ba_01, Ra_one.data(), false, B_raw);
			xRvAgg R05 = rvAggregate(Ra_U.data(), Ra_T.data(), N, n, Ba_05, Ra_one.data(), false, B_raw);
			xRvAgg V = rvVT(Ra_U.data(), Ra_T.data(), N, n, X_p, Ra_one.data(), B_raw);
			wssWeights(Ra_H.data(), 2 * N, n, Na_k, Ra_w.data());
			xRvAgg W = rvAggregate(Ra_U.data(), Ra_T.data(), N, n, Ba_all, Ra_w.data(), false, B_raw);
			EXPECT_EQ(Ba_f[0], R01.R_alleleP != KORVAN_INF);
			EXPECT_EQ(Ba_f[2], R05.R_alleleP != KORVAN_INF);
			EXPECT_EQ(Ba_f[6], W.R_alleleP != KORVAN_INF);
			EXPECT_TRUE(Ba_f[4]);
			double Ra_want[7] = { R01.R_alleleP == KORVAN_INF ? 0 : R01.R_alleleZ, R01.R_trioP == KORVAN_INF ? 0 : R01.R_trioZ,
				R05.R_alleleP == KORVAN_INF ? 0 : R05.R_alleleZ, R05.R_trioP == KORVAN_INF ? 0 : R05.R_trioZ,
				V.R_alleleZ, V.R_trioZ, W.R_alleleP == KORVAN_INF ? 0 : W.R_alleleZ };
			for (int i = 0; i < 7; i++) EXPECT_NEAR(Ra_e[i], Ra_want[i], 1e-12) << rep << " " << i;
		}
	}
}

TEST(RvtdtBurden, WssWeights)
{
	/* four rows, three positions: position 0 a = 1 of c = 3, position 1 all
	 * missing, position 2 every allele 1 (q = 1 moves to (a+1)/(c+2)) */
	double Ra_H[12] = { 1, -9, 1, 0, -9, 1, 0, -9, 1, -9, -9, 1 };
	uint32_t Na_k[3] = { 2, 0, 2 };
	double Ra_w[3];
	wssWeights(Ra_H, 4, 3, Na_k, Ra_w);
	double q0 = (double)(2.0f / 4.0f);
	EXPECT_DOUBLE_EQ(Ra_w[0], 1 / std::sqrt(4 * 2 * q0 * (1 - q0)));
	EXPECT_EQ(Ra_w[1], 0);
	double q2 = (double)(5.0f / 6.0f);
	EXPECT_DOUBLE_EQ(Ra_w[2], 1 / std::sqrt(4 * 2 * q2 * (1 - q2)));
}

TEST(RvtdtBurden, UpdatePvalue)
{
	double Ra_p[2];
	uint32_t Na_c[2] = { 0, 60 };
	m_updatePvalue(Ra_p, Na_c, 2, 100, 0.05);
	/* far below alpha stays undecided, far above is decided */
	EXPECT_EQ(Ra_p[0], 9);
	EXPECT_DOUBLE_EQ(Ra_p[1], 61.0 / 101.0);
}

/*
 * Shuffles
 */

TEST(TrioModel, ShuffleDrawsOncePerTrioAndRepeats)
{
	const uint32_t n = 6;
	double Ra_maf[n] = { 0.1, 0.2, 0.05, 0.3, 0.1, 0.2 };
	uint32_t Na_v[n] = { 0, 1, 2, 3, 4, 5 };
	xTrioGene X_g = { n, Na_v, Ra_maf };
	char Ba_mask[n] = { 1, 1, 1, 1, 1, 1 };
	/* father missing at 1; the mother missing at 3; a de novo child at 4 */
	int8_t f[n] = { 1, -9, 1, 2, 0, 1 }, m[n] = { 1, 1, 0, -9, 0, 2 }, c[n] = { 1, 1, 1, 2, 1, 2 };
	_xRandRange X_r = { 0, 1 };
	std::vector<double> Ra_out[2];
	for (int rep = 0; rep < 2; rep++) {
		cKorvanRandom::changeSeed(99);
		srand(99);
		unPhasedTrio X_t;
		X_t.loadCodes(&X_g, Ba_mask, false, f, m, c);
		ASSERT_TRUE(X_t.isInformative());
		EXPECT_EQ(X_t.transmitted()[4], 101);
		std::vector<double> U(n), T(n), H0(n), H1(n);
		shuffleOutput X_o = { U.data(), T.data(), H0.data(), H1.data() };
		std::vector<double> Ra_pseudo;
		for (int k = 0; k < 50; k++) {
			X_t.shuffle("GenoShuffle", X_r, X_o);
			if (!k) Ra_pseudo.assign(X_t.pseudo(), X_t.pseudo() + 4 * n);
			/* the pseudo-haplotypes are drawn once and kept */
			EXPECT_EQ(std::vector<double>(X_t.pseudo(), X_t.pseudo() + 4 * n), Ra_pseudo);
			/* the filled parent is hidden again (father at 1, mother at
			 * 3); the child's alleles come from the shuffled parental
			 * ones, so no de novo allele appears */
			const double* W = X_t.shuffleRows();
			EXPECT_LT(W[1], 0);
			EXPECT_LT(W[n + 1], 0);
			EXPECT_LT(W[2 * n + 3], 0);
			EXPECT_LT(W[3 * n + 3], 0);
			for (uint32_t j = 0; j < n; j++) EXPECT_LT(T[j], 100);
			Ra_out[rep].insert(Ra_out[rep].end(), U.begin(), U.end());
			Ra_out[rep].insert(Ra_out[rep].end(), T.begin(), T.end());
		}
		/* the known parent of position 1 kept her pair */
		EXPECT_EQ(X_t.pseudo()[2 * n + 1] + X_t.pseudo()[3 * n + 1], 1);
	}
	EXPECT_EQ(Ra_out[0], Ra_out[1]);
}

/* A shuffle of a trio that counts nothing, or by an unknown method, stops */
TEST(TrioModel, ShuffleHalts)
{
	double Ra_maf[1] = { 0.1 };
	uint32_t Na_v[1] = { 0 };
	xTrioGene X_g = { 1, Na_v, Ra_maf };
	char Ba_mask[1] = { 1 };
	_xRandRange X_r = { 0, 1 };
	double U, T, H0, H1;
	shuffleOutput X_o = { &U, &T, &H0, &H1 };
	struct { int8_t c; const char* S_method; const char* S_msg; } Xa[] = {
		{ -9, "GenoShuffle", "Error: can't shuffle on non-informative trio." },
		{ 1, "Shuffle", "Error: invalid shuffle method." },
	};
	for (auto& e : Xa) {
		xChildResult X = runChild([&] {
			int8_t f = 1, m = 0, c = e.c;
			unPhasedTrio X_t;
			X_t.loadCodes(&X_g, Ba_mask, false, &f, &m, &c);
			X_t.shuffle(e.S_method, X_r, X_o);
		});
		EXPECT_NE(X.N_status, 0) << e.S_msg;
		EXPECT_NE(X.S_err.find(e.S_msg), std::string::npos) << X.S_err;
	}
}

/*
 * FB-SKAT
 */

std::vector<double> splitReals(const std::string& S, char C_sep, std::vector<int>* Np_idx = NULL)
{
	std::vector<double> Ra;
	std::stringstream H(S);
	std::string S_f;
	while (std::getline(H, S_f, C_sep)) {
		size_t N_c = S_f.find(':');
		if (N_c != std::string::npos) {
			if (Np_idx) Np_idx->push_back(std::stoi(S_f.substr(0, N_c)));
			S_f = S_f.substr(N_c + 1);
		}
		Ra.push_back(std::stod(S_f));
	}
	return Ra;
}

/* T, mu, q and the weights of every gene of the multi fixture against the
 * independent recomputation (ref_multi.tsv) */
TEST(Fbskat, MatchesRecomputationOnFixture)
{
	std::ifstream H_ped(KORVAN_TEST_DATA "/rvtdt/multi.ped");
	ASSERT_TRUE(H_ped.good());
	struct xRow { std::string S_fid, S_iid, S_pat, S_mat; int N_phe; std::vector<int8_t> Na_g; };
	std::vector<xRow> Xa_rows;
	std::map<std::string, size_t> Xm_idx;
	std::string S_line;
	while (std::getline(H_ped, S_line)) {
		std::stringstream H(S_line);
		xRow X;
		int N_sex;
		H >> X.S_fid >> X.S_iid >> X.S_pat >> X.S_mat >> N_sex >> X.N_phe;
		std::string a, b;
		while (H >> a >> b) X.Na_g.push_back(a == "0" ? -9 : (int8_t)((a == "C") + (b == "C")));
		Xm_idx[X.S_fid + "\t" + X.S_iid] = Xa_rows.size();
		Xa_rows.push_back(X);
	}
	uint32_t N_v = (uint32_t)Xa_rows[0].Na_g.size();
	std::vector<int8_t> Na_miss(N_v, -9);
	std::map<std::string, std::vector<uint32_t>> Xm_gene;
	std::ifstream H_g(KORVAN_TEST_DATA "/rvtdt/genes_multi.txt");
	std::string S_gene, S_snp;
	while (H_g >> S_gene >> S_snp) Xm_gene[S_gene].push_back((uint32_t)std::stoi(S_snp.substr(1)) - 1);
	double Ra_E[10][10];
	fillExpectedOffspring(Ra_E);

	std::ifstream H_ref(KORVAN_TEST_DATA "/rvtdt/ref_multi.tsv");
	std::getline(H_ref, S_line);
	int N_gene = 0;
	while (std::getline(H_ref, S_line)) {
		std::stringstream H(S_line);
		std::string S_g, S_b1, S_b5, S_T, S_mu, S_q, S_w;
		std::getline(H, S_g, '\t'); std::getline(H, S_b1, '\t'); std::getline(H, S_b5, '\t');
		std::getline(H, S_T, '\t'); std::getline(H, S_mu, '\t'); std::getline(H, S_q, '\t');
		std::getline(H, S_w, '\t');
		const std::vector<uint32_t>& Na_pos = Xm_gene[S_g];
		uint32_t n = (uint32_t)Na_pos.size();
		/* every child with its parents' codes at the gene's variants */
		std::vector<std::vector<int8_t>> Na_codes;
		std::vector<double> Ra_y;
		for (const xRow& X : Xa_rows) {
			if (X.S_pat == "0") continue;
			auto X_pat = Xm_idx.find(X.S_fid + "\t" + X.S_pat), X_mat = Xm_idx.find(X.S_fid + "\t" + X.S_mat);
			const xRow* Xa_mem[3] = { X_pat == Xm_idx.end() ? NULL : &Xa_rows[X_pat->second],
				X_mat == Xm_idx.end() ? NULL : &Xa_rows[X_mat->second], &X };
			for (const xRow* Xp : Xa_mem) {
				std::vector<int8_t> Na(n);
				for (uint32_t j = 0; j < n; j++) Na[j] = Xp ? Xp->Na_g[Na_pos[j]] : -9;
				Na_codes.push_back(Na);
			}
			Ra_y.push_back(X.N_phe == 2 ? 1 : X.N_phe == 1 ? 0 : -9);
		}
		std::vector<xFbTrio> Xa_t;
		for (size_t t = 0; t < Ra_y.size(); t++)
			Xa_t.push_back({ Na_codes[3 * t].data(), Na_codes[3 * t + 1].data(), Na_codes[3 * t + 2].data(), Ra_y[t] });
		std::map<std::string, double> Xm_stat;
		xFbskatDetail X_d;
		srand(1);
		fbskatValues(Xa_t, n, Ra_E, 1, 25, 200, Xm_stat, &X_d);
		SCOPED_TRACE(S_g);
		EXPECT_NEAR(X_d.R_T, std::stod(S_T), 1e-9 * std::stod(S_T) + 1e-12);
		EXPECT_NEAR(X_d.R_mu, std::stod(S_mu), 1e-12);
		std::vector<double> Ra_q = splitReals(S_q, ',');
		ASSERT_EQ(X_d.Ra_q.size(), Ra_q.size());
		for (size_t j = 0; j < Ra_q.size(); j++) EXPECT_NEAR(X_d.Ra_q[j], Ra_q[j], 1e-11);
		std::vector<int> Na_kept;
		std::vector<double> Ra_w = splitReals(S_w, ',', &Na_kept);
		ASSERT_EQ(X_d.Na_kept.size(), Na_kept.size());
		for (size_t k = 0; k < Ra_w.size(); k++) {
			EXPECT_EQ((int)X_d.Na_kept[k], Na_kept[k]);
			EXPECT_NEAR(X_d.Ra_w[k], Ra_w[k], 1e-10 * Ra_w[k]);
		}
		EXPECT_EQ(Xm_stat.size(), 4u);
		N_gene++;
	}
	EXPECT_EQ(N_gene, 6);
}

/* Statistics of a small hand-made gene: the centre, the null draws' signs
 * and the degenerate cases */
TEST(Fbskat, CentreDrawsAndDegenerateCases)
{
	double Ra_E[10][10];
	fillExpectedOffspring(Ra_E);
	/* five trios, one variant: children heterozygous of (0, 1) parents */
	int8_t f[1] = { 0 }, m[1] = { 1 }, c1[1] = { 1 }, c0[1] = { 0 };
	std::vector<xFbTrio> Xa;
	for (int t = 0; t < 5; t++) Xa.push_back({ f, m, t < 4 ? c1 : c0, 1.0 });
	std::map<std::string, double> Xm;
	xFbskatDetail X_d;
	srand(5);
	fbskatValues(Xa, 1, Ra_E, 1, 25, 4000, Xm, &X_d);
	/* every child a case: mu is 0.05 */
	EXPECT_DOUBLE_EQ(X_d.R_mu, 0.05);
	/* q = (5 + 1) / 21; T = (0.95 w (4 x 0.5 - 0.5))^2 */
	double q = 6.0 / 21.0, w = 25 * std::pow(1 - q, 24);
	EXPECT_NEAR(X_d.Ra_q[0], q, 1e-15);
	EXPECT_NEAR(X_d.Ra_w[0], w, 1e-12 * w);
	EXPECT_NEAR(X_d.R_T, std::pow(0.95 * w * 1.5, 2), 1e-12);
	/* signs +-1: E[T_r] = sum of a_t^2 = (0.95 w 0.5)^2 x 5 (with 0/1 draws
	 * it would be T/4 + sum a_t^2 / 4) */
	double R_a2 = 5 * std::pow(0.95 * w * 0.5, 2);
	EXPECT_NEAR(X_d.R_M, R_a2, 0.06 * R_a2);

	/* a missing phenotype leaves the trio out; a missing code leaves the
	 * trio out at that variant */
	std::vector<xFbTrio> Xb = Xa;
	int8_t cm[1] = { -9 };
	Xb.push_back({ f, m, c1, -9 });
	Xb.push_back({ f, m, cm, 0.0 });
	Xm.clear();
	fbskatValues(Xb, 1, Ra_E, 1, 25, 50, Xm, &X_d);
	EXPECT_EQ(X_d.N_trio, 6u);
	EXPECT_NEAR(X_d.Ra_q[0], 6.0 / 21.0, 1e-15);
	EXPECT_NEAR(X_d.R_mu, 5.0 / 6.0, 1e-15);

	/* one trio with T = 0: every draw 0, all four values NaN */
	std::vector<xFbTrio> Xc = { { f, m, c0, 1.0 } };
	int8_t mh[1] = { 0 }, ch[1] = { 0 };
	Xc[0].Na_m = mh; Xc[0].Na_c = ch;
	Xm.clear();
	fbskatValues(Xc, 1, Ra_E, 1, 25, 50, Xm, &X_d);
	ASSERT_EQ(Xm.size(), 4u);
	for (auto& e : Xm) EXPECT_TRUE(std::isnan(e.second)) << e.first;
	/* weights of the positions given: they replace the beta density */
	Xm.clear();
	double Ra_pw[1] = { 2.5 };
	srand(5);
	fbskatValues(Xa, 1, Ra_E, 1, 25, 50, Xm, &X_d, Ra_pw);
	ASSERT_EQ(X_d.Ra_w.size(), 1u);
	EXPECT_EQ(X_d.Ra_w[0], 2.5);
	EXPECT_NEAR(X_d.R_T, std::pow(0.95 * 2.5 * 1.5, 2), 1e-12);
	/* no kept column: no key at all */
	Xm.clear();
	fbskatValues(Xc, 0, Ra_E, 1, 25, 50, Xm, &X_d);
	EXPECT_TRUE(Xm.empty());
	/* p-values: not finite or negative gives NaN */
	EXPECT_TRUE(std::isnan(fbskatPvalue(KORVAN_INF, 2)));
	EXPECT_TRUE(std::isnan(fbskatPvalue(3, -1)));
	EXPECT_TRUE(std::isnan(fbskatPvalue(3, KORVAN_INF)));
	EXPECT_NEAR(fbskatPvalue(3.841458820694124, 1), 0.05, 1e-9);
}

} // namespace
