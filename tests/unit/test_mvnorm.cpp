// Multivariate normal probabilities of the centred cube: closed forms for
// one and two variables and for independent variables, R's pmvnorm (same
// method, its own random numbers) within the error bound, the status
// values, the number of draws taken from the program-wide generator, and
// bit-for-bit reproduction under a fixed seed.
#include <gtest/gtest.h>
#include "utils/mvnorm.h"
#include "utils/random.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

/* A correlation matrix as row pointers (full rows; only the lower
 * triangle is read) */
struct xCorr {
	std::vector<std::vector<double>>	Ra_m;
	std::vector<double*>				Ra_p;
	xCorr(int n, const std::string& S_kind, double rho) : Ra_m(n, std::vector<double>(n))
	{
		for (int i = 0; i < n; i++)
			for (int j = 0; j < n; j++) {
				double v = S_kind == "ar" ? std::pow(rho, std::abs(i - j)) : rho;
				if (i == j) v = 1;
				if (S_kind == "dup" && ((i == n - 1 && j == 0) || (j == n - 1 && i == 0))) v = 1;
				Ra_m[i][j] = v;
			}
		for (auto& R : Ra_m) Ra_p.push_back(R.data());
	}
	double** get() { return Ra_p.data(); }
};

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

} // namespace

TEST(Mvnorm, ClosedFormsForOneAndTwoVariables)
{
	cKorvanRandom::changeSeed(5);
	uint32_t N_next = cKorvanRandom::genrand_int32();
	cKorvanRandom::changeSeed(5);

	xCorr C1(1, "eq", 0);
	EXPECT_NEAR(pmnorm(1.959964, 1, C1.get()), 0.95, 5e-7);
	for (double x : { 0.5, 1.0, 2.5 }) {
		SCOPED_TRACE(x);
		double R_1 = 2 * Phi(x) - 1;
		xCorr C0(2, "eq", 0), Cp(2, "eq", 1), Cm(2, "eq", -1);
		EXPECT_NEAR(pmnorm(x, 2, C0.get()), R_1 * R_1, 1e-14);
		EXPECT_NEAR(pmnorm(x, 2, Cp.get()), R_1, 1e-14);
		EXPECT_NEAR(pmnorm(x, 2, Cm.get()), R_1, 1e-14);
	}
	/* The diagonal is taken as 1 whatever it holds */
	xCorr C(2, "eq", 0.4);
	double R_ref = pmnorm(1.3, 2, C.get());
	C.Ra_m[0][0] = C.Ra_m[1][1] = 7;
	EXPECT_EQ(pmnorm(1.3, 2, C.get()), R_ref);
	/* No draws were taken */
	EXPECT_EQ(cKorvanRandom::genrand_int32(), N_next);
}

TEST(Mvnorm, StatusValuesAndDegenerateCases)
{
	xCorr C(3, "eq", 0.2);
	EXPECT_EQ(pmnorm(1.0, 0, C.get()), 0.0);
	std::vector<double*> Ra_none;
	EXPECT_EQ(pmnorm(1.0, 1001, Ra_none.data()), 0.0);
	for (int n : { 1, 2, 3, 6 }) {
		xCorr Cn(n, "eq", 0.3);
		EXPECT_EQ(pmnorm(0.0, n, Cn.get()), 0.0) << n;
	}
	/* Not positive semidefinite */
	xCorr Cneg(3, "eq", -0.9);
	EXPECT_EQ(pmnorm(2.0, 3, Cneg.get()), 0.0);
	/* mvtdst_ reports status 2 with VALUE 0 and ERROR 1 */
	int N = 0, NU = 0, INF = 2, MAXPTS = 25000, INFORM = -1;
	double L = -1, U = 1, COR = 0, D = 0, AE = 0.001, RE = 0, ERR = 0, VAL = 5;
	mvtdst_(&N, &NU, &L, &U, &INF, &COR, &D, &MAXPTS, &AE, &RE, &ERR, &VAL, &INFORM);
	EXPECT_EQ(INFORM, 2);
	EXPECT_EQ(VAL, 0.0);
	EXPECT_EQ(ERR, 1.0);
	/* Unbounded variables count for nothing */
	double La[] = { -1, 0, 0 }, Ua[] = { 1, 0, 0 }, CORa[] = { 0.5, 0.5, 0.5 }, Da[] = { 0, 0, 0 };
	int INFa[] = { 2, -1, -1 };
	N = 3;
	mvtdst_(&N, &NU, La, Ua, INFa, CORa, Da, &MAXPTS, &AE, &RE, &ERR, &VAL, &INFORM);
	EXPECT_EQ(INFORM, 0);
	EXPECT_NEAR(VAL, 2 * Phi(1) - 1, 1e-15);
}

TEST(Mvnorm, IndependentVariablesGiveTheProduct)
{
	cKorvanRandom::changeSeed(11);
	for (int n : { 3, 5, 11, 25 }) {
		SCOPED_TRACE(n);
		xCorr C(n, "eq", 0);
		double x = 2.1;
		EXPECT_NEAR(pmnorm(x, n, C.get()), std::pow(2 * Phi(x) - 1, n), 1e-12);
	}
}

TEST(Mvnorm, DrawsPerRuleAndSeedReproduction)
{
	/* n = 11: one pass of 8 rules of 10 draws each */
	xCorr C(11, "eq", 0.5);
	cKorvanRandom::changeSeed(99);
	for (int i = 0; i < 80; i++) cKorvanRandom::genrand_int32();
	uint32_t N_after = cKorvanRandom::genrand_int32();
	cKorvanRandom::changeSeed(99);
	double R_a = pmnorm(2.0, 11, C.get());
	EXPECT_EQ(cKorvanRandom::genrand_int32(), N_after);
	/* Same seed, same earlier draws: the same bits */
	cKorvanRandom::changeSeed(99);
	EXPECT_EQ(pmnorm(2.0, 11, C.get()), R_a);
	/* n = 3 with independent variables: the first pass ends (error 0),
	 * 8 rules of 2 draws */
	xCorr C3(3, "eq", 0);
	cKorvanRandom::changeSeed(3);
	for (int i = 0; i < 16; i++) cKorvanRandom::genrand_int32();
	N_after = cKorvanRandom::genrand_int32();
	cKorvanRandom::changeSeed(3);
	pmnorm(1.0, 3, C3.get());
	EXPECT_EQ(cKorvanRandom::genrand_int32(), N_after);
	/* Correlated n = 4, seeded twice: bit for bit */
	xCorr C4(4, "ar", 0.7);
	cKorvanRandom::changeSeed(2024);
	double R_b = pmnorm(1.8, 4, C4.get());
	double R_c = pmnorm(1.8, 4, C4.get());
	cKorvanRandom::changeSeed(2024);
	EXPECT_EQ(pmnorm(1.8, 4, C4.get()), R_b);
	EXPECT_EQ(pmnorm(1.8, 4, C4.get()), R_c);
}

TEST(Mvnorm, MatchesRPmvnorm)
{
	std::ifstream H(KORVAN_TEST_DATA "/numerics2/pmvnorm_ref.tsv");
	std::string S_line;
	int N_rows = 0;
	cKorvanRandom::changeSeed(17);
	while (std::getline(H, S_line)) {
		if (S_line.empty() || S_line[0] == '#') continue;
		std::istringstream I(S_line);
		std::string S_kind;
		int n;
		double rho, x, R_val, R_err;
		I >> S_kind >> n >> rho >> x >> R_val >> R_err;
		SCOPED_TRACE(S_line);
		xCorr C(n, S_kind, rho);
		double R_got = pmnorm(x, n, C.get());
		/* Closed forms agree to rounding; lattice estimates within the
		 * sum of both error bounds (3.5 standard errors each) */
		if (n <= 2) EXPECT_NEAR(R_got, R_val, 1e-14);
		else EXPECT_NEAR(R_got, R_val, R_err + 0.001);
		N_rows++;
	}
	EXPECT_GE(N_rows, 15);
}

TEST(Mvnorm, SpecialFunctions)
{
	/* Normal distribution function and its inverse */
	struct { double z, p; } Xa[] = {
		{ -8, 6.22096057427178412e-16 }, { -5, 2.86651571879193912e-07 },
		{ -2, 0.0227501319481792072 }, { 0, 0.5 }, { 0.5, 0.691462461274013104 },
		{ 5, 0.999999713348428121 },
	};
	for (auto& c : Xa) {
		double z = c.z, p = c.p;
		EXPECT_NEAR(mvphi_(&z), c.p, 2e-16 + 1e-14 * c.p) << c.z;
		if (c.p > 1e-300 && c.p < 1) {
			EXPECT_NEAR(mvphnv_(&p), c.z, 1e-9 * (1 + std::fabs(c.z))) << c.p;
		}
	}
	double p0 = 0, p1 = 1;
	EXPECT_EQ(mvphnv_(&p0), -9.0);
	EXPECT_EQ(mvphnv_(&p1), 9.0);
	/* Student t: Cauchy for 1 df, the closed form for 2 df, the normal for 0 */
	int nu1 = 1, nu2 = 2, nu0 = 0, nu5 = 5;
	double t = 1.5;
	EXPECT_NEAR(mvstdt_(&nu1, &t), 0.5 + std::atan(1.5) / M_PI, 1e-15);
	EXPECT_NEAR(mvstdt_(&nu2, &t), 0.5 * (1 + 1.5 / std::sqrt(2 + 2.25)), 1e-15);
	EXPECT_EQ(mvstdt_(&nu0, &t), mvphi_(&t));
	/* R: pt(1.5, 5) */
	EXPECT_NEAR(mvstdt_(&nu5, &t), 0.90304815987876341, 1e-14);
	/* Chi inverse: P(chi_n > r) = p for n = 1, 2, 3, 7, 150 */
	for (int n : { 1, 2, 3, 7, 150 }) {
		double p = 0.3;
		double r = mvchnv_(&n, &p);
		/* Check by the chi tail: Q(n/2, r^2/2) through the series */
		double rr = r * r / 2, term = 1, sum = 1;
		double R_tail;
		if (n % 2 == 0) {
			for (int k = 1; k < n / 2; k++) { term *= rr / k; sum += term; }
			R_tail = std::exp(-rr) * sum;
		} else {
			double s = 0;
			term = std::sqrt(rr) * 2 / std::sqrt(M_PI);
			for (int k = 1; k <= (n - 1) / 2; k++) { s += term; term *= rr / (k + 0.5); }
			R_tail = std::erfc(std::sqrt(rr)) + std::exp(-rr) * s;
		}
		EXPECT_NEAR(R_tail, 0.3, 1e-6) << n;
	}
	/* Bivariate t rectangle, 3 df, against R's pmvt (the same series) */
	int nu3 = 3;
	double La[] = { -1, -1 }, Ua[] = { 1.5, 2 }, r = 0.4;
	int Ia[] = { 2, 2 };
	EXPECT_NEAR(mvbvt_(&nu3, La, Ua, Ia, &r), 0.55653815718148547, 1e-10);
	int Ib[] = { 0, 1 };
	EXPECT_NEAR(mvbvt_(&nu3, La, Ua, Ib, &r), 0.70236009982066072, 1e-10);
}

TEST(Mvnorm, PassScheduleWhenTheToleranceIsNeverMet)
{
	/* Draws = passes x 8 rules x (n - 1); the passes of each n follow the
	 * prime schedule within 25000 evaluations */
	struct { int n, N_passes; } Xa[] = { { 3, 6 }, { 4, 5 }, { 5, 5 }, { 6, 4 }, { 9, 2 }, { 10, 1 }, { 14, 1 } };
	for (auto& c : Xa) {
		SCOPED_TRACE(c.n);
		int n = c.n;
		std::vector<double> Ra_lo(n, -1.5), Ra_hi(n, 1.5), Ra_d(n, 0), Ra_cor(n * (n - 1) / 2);
		for (size_t k = 0; k < Ra_cor.size(); k++) Ra_cor[k] = 0.3 + 0.01 * (k % 5);
		std::vector<int> Na_inf(n, 2);
		int NU = 0, MAXPTS = 25000, INFORM = -1;
		double AE = 1e-14, RE = 0, ERR = 0, VAL = 0;
		cKorvanRandom::changeSeed(77);
		for (int i = 0; i < c.N_passes * 8 * (n - 1); i++) cKorvanRandom::genrand_int32();
		uint32_t N_after = cKorvanRandom::genrand_int32();
		cKorvanRandom::changeSeed(77);
		mvtdst_(&n, &NU, Ra_lo.data(), Ra_hi.data(), Na_inf.data(), Ra_cor.data(), Ra_d.data(),
			&MAXPTS, &AE, &RE, &ERR, &VAL, &INFORM);
		EXPECT_EQ(INFORM, 1);
		EXPECT_GT(ERR, 0);
		EXPECT_GT(VAL, 0);
		EXPECT_EQ(cKorvanRandom::genrand_int32(), N_after);
	}
}
