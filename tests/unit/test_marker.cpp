// Marker-level statistics on hand-made inputs: the trend, allelic and
// genotypic tests (reference values of tests/data/marker/make_unit_refs.py)
// including a table whose margin product wraps a 32-bit counter; r and D'
// of genotype tables with known answers; F_ST edge cases of the
// estimator; LoD maxima and decisions; window substitution kinds; the
// pruning argument rules.
#include <gtest/gtest.h>
#include "analyses/fst.h"
#include "analyses/ldpack.h"
#include "analyses/ldprune.h"
#include "analyses/lod.h"
#include "analyses/marker.h"
#include "analyses/window.h"

#include <cmath>
#include <vector>

using namespace PRAXEL;

TEST(MarkerTests, TrendAllelicGenotypicAgainstReference)
{
	struct { uint32_t r[3], s[3]; double trend, abt, geno; } Xa[] = {
		/* R = S = 4096, t0 = 256: R S t0 t1 t2 is 0 modulo 2^32 */
		{ { 128, 2000, 1968 }, { 128, 2048, 1920 }, 0.340290834192, 0.402743014622, 0.559405158632 },
		{ { 50, 30, 20 }, { 30, 40, 30 }, 0.00740784646479, 0.00241070237508, 0.0147828771948 },
	};
	for (auto& X : Xa) {
		double t, a, g;
		trendTests(X.r[0], X.r[1], X.r[2], X.s[0], X.s[1], X.s[2], &t, &a, &g);
		EXPECT_NEAR(t, X.trend, 1e-9 * X.trend);
		EXPECT_NEAR(a, X.abt, 1e-9 * X.abt);
		EXPECT_NEAR(g, X.geno, 1e-9 * X.geno);
	}
}

TEST(MarkerTests, UntestableTablesAreNaN)
{
	double t, a, g;
	/* No controls */
	trendTests(0, 0, 0, 10, 5, 2, &t, &a, &g);
	EXPECT_TRUE(std::isnan(t) && std::isnan(a) && std::isnan(g));
	/* An empty genotype class: no genotypic test, the others stand */
	trendTests(10, 5, 0, 8, 7, 0, &t, &a, &g);
	EXPECT_TRUE(std::isnan(g));
	EXPECT_FALSE(std::isnan(t) || std::isnan(a));
}

static xPairTable tableOf(std::vector<std::pair<int, int>> Xa)
{
	xPairTable X = {};
	for (auto& P : Xa) X.n[P.first][P.second]++;
	X.N_tot = (uint32_t)Xa.size();
	return X;
}

TEST(MarkerLd, KnownTables)
{
	/* No haplotype carries allele 1 at both variants */
	xPairTable X = tableOf({ { 0, 2 }, { 2, 0 }, { 2, 2 }, { 2, 2 } });
	EXPECT_NEAR(tableR(X), -1.0 / 3, 1e-12);
	EXPECT_NEAR(tableDprime(X), 1.0, 1e-9);
	/* Perfect coupling */
	X = tableOf({ { 0, 0 }, { 1, 1 }, { 2, 2 }, { 1, 1 }, { 0, 0 } });
	EXPECT_NEAR(tableR(X), 1.0, 1e-12);
	EXPECT_NEAR(tableDprime(X), 1.0, 1e-6);
	/* A monomorphic variant, and no sample at all */
	X = tableOf({ { 0, 0 }, { 0, 1 }, { 0, 2 } });
	EXPECT_TRUE(std::isnan(tableR(X)));
	EXPECT_TRUE(std::isnan(tableDprime(X)));
	X = tableOf({});
	EXPECT_TRUE(std::isnan(tableR(X)));
	EXPECT_TRUE(std::isnan(tableDprime(X)));
	/* Independent variants: D' 0 and r 0 (haplotype frequencies product) */
	X = tableOf({ { 0, 0 }, { 0, 2 }, { 2, 0 }, { 2, 2 } });
	EXPECT_NEAR(tableR(X), 0.0, 1e-12);
	EXPECT_NEAR(tableDprime(X), 0.0, 1e-9);
}

TEST(MarkerFst, EstimatorEdges)
{
	std::vector<uint32_t> Na_one = { 0 };
	double R_maf[1] = { 0.3 };
	/* Equal frequencies: MSP = 0, F = -1 / (nc - 1); groups of 10 and 20 */
	xFstCount Xa_eq[2] = { { 6, 10 }, { 12, 20 } };
	double N = 60, nc = (N - (400.0 + 1600.0) / N) / 1;
	EXPECT_NEAR(_getFst(Na_one, Xa_eq, 2, R_maf), -1.0 / (nc - 1), 1e-12);
	/* Fixed difference */
	xFstCount Xa_fx[2] = { { 0, 10 }, { 40, 20 } };
	EXPECT_NEAR(_getFst(Na_one, Xa_fx, 2, R_maf), 1.0, 1e-12);
	/* A group with no genotype, a monomorphic variant */
	xFstCount Xa_mis[2] = { { 0, 0 }, { 12, 20 } };
	EXPECT_TRUE(std::isnan(_getFst(Na_one, Xa_mis, 2, R_maf)));
	double R_mono[1] = { 0.0 };
	EXPECT_TRUE(std::isnan(_getFst(Na_one, Xa_eq, 2, R_mono)));
}

TEST(MarkerLod, MaximaAndDecisions)
{
	double R_lod, R_t;
	lodMax({ 0, 3 }, &R_lod, &R_t);
	EXPECT_NEAR(R_lod, 0.5 * 3 * log10(2.0), 1e-4);
	EXPECT_LT(R_t, 1e-4);
	lodMax({ 0, 0 }, &R_lod, &R_t);
	EXPECT_NEAR(R_lod, 0.0, 1e-12);
	lodMax({ 2, 10 }, &R_lod, &R_t);
	EXPECT_NEAR(R_t, 0.2, 1e-4);
	EXPECT_NEAR(R_lod, 0.5 * (2 * log10(0.2) + 8 * log10(0.8) + 10 * log10(2.0)), 1e-8);
	struct { double v; const char* S; } Xa[] = { { 3.0, "POSSIBLE" }, { 3.0001, "LINKED" }, { 1.73, "AMBIGUOUS" },
		{ 1.7301, "POSSIBLE" }, { -2.0, "AMBIGUOUS" }, { -2.01, "NOT_LINKED" }, { NAN, "<NA>" } };
	for (auto& X : Xa) EXPECT_STREQ(lodDecision(X.v), X.S) << X.v;
}

TEST(MarkerWindow, SubstitutionKinds)
{
	struct { char a, b; int k; } Xa[] = { { 'A', 'G', 1 }, { 'G', 'A', 1 }, { 'C', 'T', 1 }, { 'T', 'C', 1 },
		{ 'A', 'C', 2 }, { 'G', 'T', 2 }, { 'A', 'T', 2 }, { 'C', 'G', 2 }, { 'a', 'g', 0 }, { 'A', 'A', 0 },
		{ 'A', 0, 0 }, { 'N', 'A', 0 } };
	for (auto& X : Xa) EXPECT_EQ(substitutionKind(X.a, X.b), X.k) << X.a << X.b;
}

TEST(MarkerPrune, ArgumentRules)
{
	struct { const char* S; char B_pw; bool B_ok; int W, S_; double T; } Xa[] = {
		{ "50,5,0.5", 1, true, 50, 5, sqrt(0.5) }, { "50,5,2", 0, true, 50, 5, 2.0 },
		{ "1,1,0", 1, true, 1, 1, 0.0 }, { "10,5,1", 1, true, 10, 5, 1.0 },
		{ "10,5", 1, false, 0, 0, 0 }, { "10,5,0.5,1", 1, false, 0, 0, 0 }, { "0,5,0.5", 1, false, 0, 0, 0 }, { "10,0,0.5", 1, false, 0, 0, 0 },
		{ "-3,5,0.5", 1, false, 0, 0, 0 }, { "10,x,0.5", 1, false, 0, 0, 0 }, { "10,5,1.5", 1, false, 0, 0, 0 }, { "10,5,-0.1", 1, false, 0, 0, 0 },
		{ "10,5,", 0, false, 0, 0, 0 }, { "10.5,5,2", 0, false, 0, 0, 0 }, { "", 0, false, 0, 0, 0 },
	};
	for (auto& X : Xa) {
		int32_t W = 0, S = 0;
		double T = 0;
		bool B = parsePruneArg(X.S, X.B_pw, &W, &S, &T);
		EXPECT_EQ(B, X.B_ok) << X.S;
		if (B && X.B_ok) { EXPECT_EQ(W, X.W); EXPECT_EQ(S, X.S_); EXPECT_NEAR(T, X.T, 1e-15); }
	}
}
