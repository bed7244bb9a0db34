// Quality-control routines: the exact Hardy-Weinberg test against full
// enumeration in rational arithmetic (tests/data/qc/make_hwe_exact.py), its
// refusal of negative counts, and the inbreeding coefficient on a
// hand-computed case.
#include <gtest/gtest.h>
#include "childrun.h"
#include "global/io.h"
#include "global/option.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace PRAXEL;

TEST(QcHwe, ExactAgainstEnumeration)
{
	std::ifstream H_f(std::string(KORVAN_TEST_DATA) + "/qc/hwe_exact.txt");
	ASSERT_TRUE(H_f.good());
	int N_het, N_h1, N_h2, N_cnt = 0;
	double R_want;
	while (H_f >> N_het >> N_h1 >> N_h2 >> R_want) {
		double R_got = variantHWE(N_het, N_h1, N_h2);
		EXPECT_NEAR(R_got, R_want, R_want * 1e-10) << N_het << "/" << N_h1 << "/" << N_h2;
		/* the two homozygote classes play the same part */
		EXPECT_EQ(R_got, variantHWE(N_het, N_h2, N_h1));
		N_cnt++;
	}
	EXPECT_GT(N_cnt, 10);
}

/* The whole distribution, every term computed and summed: the test stops
 * its sweeps where the terms reach 0, which must not change a bit */
static double hweWhole(int32_t N_het, int32_t N_hom1, int32_t N_hom2)
{
	int64_t N_r = std::min(N_hom1, N_hom2), N_c = std::max(N_hom1, N_hom2), N_h = N_het;
	int64_t N_n = N_h + N_r + N_c;
	if (!N_n) return 1.0;
	int64_t N_m = 2 * N_r + N_h;
	std::vector<double> Ra_p((size_t)N_m + 1, 0.0);
	int64_t N_mid = N_m * (2 * N_n - N_m) / (2 * N_n);
	if ((N_mid & 1) != (N_m & 1)) N_mid++;
	int64_t N_cr = (N_m - N_mid) / 2, N_cc = N_n - N_mid - N_cr;
	Ra_p[N_mid] = 1.0;
	double R_sum = 1.0;
	for (int64_t k = N_mid; k > 1; k -= 2, N_cr++, N_cc++) {
		Ra_p[k - 2] = Ra_p[k] * (double)k * (double)(k - 1) / (4.0 * (double)(N_cr + 1) * (double)(N_cc + 1));
		R_sum += Ra_p[k - 2];
	}
	N_cr = (N_m - N_mid) / 2;
	N_cc = N_n - N_mid - N_cr;
	for (int64_t k = N_mid; k <= N_m - 2; k += 2, N_cr--, N_cc--) {
		Ra_p[k + 2] = Ra_p[k] * 4.0 * (double)N_cr * (double)N_cc / ((double)(k + 2) * (double)(k + 1));
		R_sum += Ra_p[k + 2];
	}
	for (double& R : Ra_p) R /= R_sum;
	double R_pv = 0;
	for (double R : Ra_p) if (R <= Ra_p[N_h]) R_pv += R;
	return R_pv > 1.0 ? 1.0 : R_pv;
}

/* The tables of the tests against the whole distribution */
static std::vector<std::array<int32_t, 3>> hweTables()
{
	/* Small, large, balanced, extreme and far-tail counts */
	std::vector<std::array<int32_t, 3>> Xa = { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 0, 5, 5 },
		{ 3, 2, 1 }, { 500, 250, 250 }, { 0, 5000, 5000 }, { 10000, 0, 0 }, { 4200, 4900, 900 },
		{ 1, 9998, 1 }, { 120, 9870, 10 }, { 4988, 2506, 2506 }, { 3000, 7000, 0 },
		{ 2, 40000, 3 }, { 20000, 15000, 15000 }, { 4444, 555, 5001 } };
	for (int32_t h = 0; h <= 60; h += 7)
		for (int32_t a = 0; a <= 60; a += 5)
			for (int32_t b = 0; b <= 60; b += 11) Xa.push_back({ h, a, b });
	/* Random tables, observed counts anywhere from the low to the high tail */
	uint32_t N_seed = 12345;
	auto rnd = [&](uint32_t N) { N_seed = N_seed * 1103515245u + 12345u; return (N_seed >> 8) % N; };
	for (int r = 0; r < 400; r++) {
		int32_t N_n = 1 + (int32_t)rnd(r < 200 ? 300 : 20000);
		int32_t N_a = (int32_t)rnd((uint32_t)N_n + 1), N_h = (int32_t)rnd((uint32_t)(N_n - N_a) + 1);
		Xa.push_back({ N_h, N_a, N_n - N_a - N_h });
	}
	/* Tables near equilibrium, as a dataset gives them: of N_n samples at
	 * allele frequency R_p, the observed count R_z standard deviations off
	 * the mode, a few either side */
	auto nearEquilibrium = [&](int32_t N_n, double R_p, double R_z) {
		double R_e = 2.0 * N_n * R_p * (1 - R_p), R_sd = std::sqrt(R_e);
		int32_t N_h = (int32_t)(R_e + R_sd * R_z);
		N_h = std::max(0, std::min(N_h, N_n));
		int32_t N_a = (int32_t)((2.0 * N_n * R_p - N_h) / 2.0);
		N_a = std::max(0, std::min(N_a, N_n - N_h));
		Xa.push_back({ N_h, N_a, N_n - N_a - N_h });
	};
	for (int r = 0; r < 300; r++) {
		int32_t N_n = 50 + (int32_t)rnd(20000);
		double R_p = 0.01 + 0.49 * (double)rnd(1000) / 1000.0;
		nearEquilibrium(N_n, R_p, (double)rnd(801) / 100.0 - 4.0);
	}
	/* Deep tails, where the terms run far into the subnormal range and are
	 * carried scaled: quotients that fall exactly on a midpoint of the
	 * subnormal grid (the first three), p-values that are subnormal
	 * themselves, down to the least one (2^-1074: 1045/7314/638 and
	 * 289/1356/787), ones that come out wrong if a quotient rounded to 53
	 * bits onto a midpoint of the grid is then rounded to even instead of
	 * by the side of the exact value (the last three), and tables of up to
	 * 100,000 near equilibrium */
	for (std::array<int32_t, 3> X : std::vector<std::array<int32_t, 3>>{ { 3310, 51812, 33990 },
		{ 32334, 23860, 10518 }, { 12488, 25478, 4180 }, { 4566, 4519, 4460 }, { 1045, 7314, 638 },
		{ 289, 1356, 787 }, { 2481, 28535, 619 }, { 10363, 43335, 2052 }, { 96, 1714, 386 },
		{ 2105, 3258, 2158 }, { 237, 1163, 748 }, { 19, 2480, 229 } })
		Xa.push_back(X);
	for (int r = 0; r < 24; r++) {
		int32_t N_n = 50000 + (int32_t)rnd(50001);
		double R_p = 0.02 + 0.48 * (double)rnd(1000) / 1000.0;
		nearEquilibrium(N_n, R_p, (double)rnd(1201) / 100.0 - 6.0);
	}
	return Xa;
}

/* hweExact one table at a time and all side by side, bit for bit the
 * whole distribution's value */
static void expectWholeValues(const std::vector<std::array<int32_t, 3>>& Xa, const char* S_what)
{
	/* One at a time, and all at once side by side (lanes of very
	 * different lengths, empty tables among them, a partial last group) */
	std::vector<int32_t> Na_h, Na_1, Na_2;
	for (auto& X : Xa) { Na_h.push_back(X[0]); Na_1.push_back(X[1]); Na_2.push_back(X[2]); }
	std::vector<double> Ra_all(Xa.size());
	hweExact(Na_h.data(), Na_1.data(), Na_2.data(), Xa.size() - 1, Ra_all.data());
	hweExact(&Na_h.back(), &Na_1.back(), &Na_2.back(), 1, &Ra_all.back());
	for (size_t i = 0; i < Xa.size(); i++) {
		auto& X = Xa[i];
		double R_want = hweWhole(X[0], X[1], X[2]), R_got = variantHWE(X[0], X[1], X[2]);
		EXPECT_EQ(memcmp(&R_want, &R_got, sizeof(double)), 0)
			<< X[0] << "/" << X[1] << "/" << X[2] << S_what << ": " << R_got << " vs " << R_want;
		EXPECT_EQ(memcmp(&R_want, &Ra_all[i], sizeof(double)), 0)
			<< X[0] << "/" << X[1] << "/" << X[2] << S_what << " side by side: " << Ra_all[i] << " vs " << R_want;
	}
}

TEST(QcHwe, StoppedSweepsGiveTheWholeDistributionsValue)
{
	expectWholeValues(hweTables(), "");
}

/* The down sweep stopped far sooner than it is (a few powers of two below
 * the observed term instead of 80): the bound of the terms left out and
 * the two sums from it must still give every bit, the sums meeting late
 * or never (the table then tested whole) */
TEST(QcHwe, EarlyStoppedLowTailGivesTheWholeValue)
{
	std::vector<std::array<int32_t, 3>> Xa = hweTables();
	for (int N_shift : { 1, 2, 4, 8, 16, 30, 52, 60 }) {
		setHweCutShift(N_shift);
		expectWholeValues(Xa, (" stopped 2^-" + std::to_string(N_shift) + " below").c_str());
	}
	setHweCutShift(0);
}

TEST(QcHwe, NegativeCountIsFatal)
{
	xChildResult X = runChild([] { variantHWE(1, -1, 3); });
	EXPECT_NE(X.N_status, 0);
	EXPECT_NE(X.S_err.find("SYSERR: negative count in HWE test (1/-1/3)"), std::string::npos) << X.S_err;
}

TEST(QcInbreed, HandComputed)
{
	/* v0 chr1 p=.25 n=4: E 1-2(.25)(.75)(4/3) = .5, genotype 0 (homozygous)
	 * v1 chr1 p=.5 n=3: E 1-2(.25)(3/2) = .25, genotype 1
	 * v2 X, v3 one genotyped sample (no small-sample estimate), v4 missing
	 * genotype, v5 no allele: all left out.  O=1 E=.75 N=2, F=.25/1.25 */
	std::vector<xVariant> Xa_v(6);
	int Na_chr[6] = { 1, 1, 23, 2, 3, 3 };
	for (int j = 0; j < 6; j++) Xa_v[j].N_chr = Na_chr[j];
	_xMaf Xa_m[6] = {};
	double Ra_p[6] = { .25, .5, .3, .5, .2, 0 };
	uint32_t Na_al[6] = { 8, 6, 8, 2, 8, 0 };
	for (int j = 0; j < 6; j++) { Xa_m[j].R_maf = Ra_p[j]; Xa_m[j].N_allele = Na_al[j]; }
	uint8_t Na_r0[16] = { 0, 1, 2, 2, KORVAN_MISGENO, 0 };
	uint8_t Na_r1[16] = { KORVAN_MISGENO, KORVAN_MISGENO, 2, 2, KORVAN_MISGENO, 0 };
	uint8_t* Na_g[2] = { Na_r0, Na_r1 };
	xChildResult X = runChild([&] {
		double O = -1, E = -1, N = -1;
		double F = _inbreed(0, Xa_v, Xa_m, Na_g, &O, &E, &N);
		if (O != 1 || std::fabs(E - 0.75) > 1e-12 || N != 2 || std::fabs(F - 0.2) > 1e-12) _exit(3);
		F = _inbreed(1, Xa_v, Xa_m, Na_g, &O, &E, &N);
		if (!std::isnan(F) || O != 0 || E != 0 || N != 0) _exit(4);
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
}

namespace {

/* A dataset without a reader, for the weight accessor */
class cWeightIO : public cIO
{
public:
	const char* getFormat() { return "test"; }
};

void parseWeightArgs(const std::vector<std::string>& Sv_args)
{
	static std::vector<std::string> Sv_keep;
	/* the process id keeps concurrent runs of this binary apart */
	Sv_keep = { "/opt/x/korvan", "--out", "/tmp/korvan_unit_qc_" + std::to_string(getpid()) };
	Sv_keep.insert(Sv_keep.end(), Sv_args.begin(), Sv_args.end());
	std::vector<char*> Sa_argv;
	for (std::string& S : Sv_keep) Sa_argv.push_back(&S[0]);
	Sa_argv.push_back(NULL);
	OPTION()->init((int)Sv_keep.size(), Sa_argv.data());
}

} // namespace

TEST(QcWeight, OptionChecks)
{
	struct { std::vector<std::string> Sv_args; const char* S_msg; } Xa_case[] = {
		{ { "--weight", "w.txt", "--mafweight" }, "Only one weight-related option can be applied! [--mafweight--weightassigned]" },
		{ { "--noweight", "--betaweight", "1,2" }, "Only one weight-related option can be applied! [--noweight--betaweightassigned]" },
		{ { "--betaweight", "1" }, "--betaweight should take 2 real values!" },
		{ { "--betaweight", "1,25,3" }, "--betaweight should take 2 real values!" },
	};
	for (auto& X_c : Xa_case) {
		xChildResult X = runChild([&] {
			parseWeightArgs(X_c.Sv_args);
			cWeightIO C_io;
			C_io.getWeight();
		});
		EXPECT_NE(X.N_status, 0);
		EXPECT_NE(X.S_err.find(X_c.S_msg), std::string::npos) << X.S_err;
	}
	/* --noweight alone: no weights */
	xChildResult X = runChild([] {
		parseWeightArgs({ "--noweight" });
		cWeightIO C_io;
		if (C_io.getWeight()) _exit(3);
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
	/* the beta shapes one step reads at their default (FB-SKAT's) are no
	 * --betaweight given for a later reader of the weights */
	for (const char* S_w : { "--noweight", "--mafweight" }) {
		X = runChild([S_w] {
			parseWeightArgs({ S_w });
			settleWeighting();
			double R_a = 0, R_b = 0;
			betaWeightShapes("test", &R_a, &R_b);
			if (R_a != 1 || R_b != 25) _exit(4);
			if (betaWeightGiven()) _exit(5);
			eWeighting X_w = weightingInEffect("test");
			if (X_w != (S_w[2] == 'n' ? WEIGHTING_NONE : WEIGHTING_MAF)) _exit(6);
			cWeightIO C_io;
			if (S_w[2] == 'n' && C_io.getWeight()) _exit(3);
		});
		EXPECT_EQ(X.N_status, 0) << S_w << ": " << X.S_err;
	}
}
