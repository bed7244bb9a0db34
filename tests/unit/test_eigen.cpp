// EIGENDECOMPOSITION on matrices whose spectrum is known by construction:
// A = Q diag(lambda) Q' with Q a product of a few dense Householder
// reflections, so the eigenvalues are the chosen lambda and A v can be
// formed in O(n) per vector for the residual checks, whatever n.  Sizes
// cover the unblocked path, panels of the blocked reduction and sizes that
// are not a multiple of a panel; spectra with repeated and clustered
// values; the thread count (1, 3, 8 and a call from inside a pool job) must
// not change a bit; the cut-offs and the failure path on the blocked path.
#include <gtest/gtest.h>
#include "childrun.h"

#include "utils/eigen.h"
#include "utils/memmgr.h"
#include "global/common.h"
#include "global/option.h"
#include "global/worker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

const double EPS = 2.220446049250313e-16;

/* A = H_1 ... H_r diag(lambda) H_r ... H_1 with unit reflection vectors
 * u_k (H_k = I - 2 u_k u_k') */
struct xKnown {
	uint32_t						n;
	std::vector<double>				Ra_lambda;
	std::vector<std::vector<double>>	Ra_u;

	/* y = Q x, Q = H_1 ... H_r */
	void applyQ(std::vector<double>& x) const {
		for (size_t k = Ra_u.size(); k-- > 0; ) reflect(Ra_u[k], x);
	}
	/* y = Q' x */
	void applyQt(std::vector<double>& x) const {
		for (size_t k = 0; k < Ra_u.size(); k++) reflect(Ra_u[k], x);
	}
	static void reflect(const std::vector<double>& u, std::vector<double>& x) {
		double d = 0;
		for (size_t i = 0; i < x.size(); i++) d += u[i] * x[i];
		for (size_t i = 0; i < x.size(); i++) x[i] -= 2.0 * d * u[i];
	}
	/* A x */
	std::vector<double> times(const double* Ra_x) const {
		std::vector<double> y(Ra_x, Ra_x + n);
		applyQt(y);
		for (uint32_t i = 0; i < n; i++) y[i] *= Ra_lambda[i];
		applyQ(y);
		return y;
	}
	/* the lower triangle, column j of A = Q diag Q' e_j */
	double** lower() const {
		double** S = _sseSymMat(n);
		std::vector<double> x(n);
		for (uint32_t j = 0; j < n; j++) {
			std::fill(x.begin(), x.end(), 0.0);
			x[j] = 1.0;
			std::vector<double> c = times(x.data());
			for (uint32_t i = j; i < n; i++) S[i][j] = c[i];
		}
		/* exactly symmetric by construction of the storage */
		return S;
	}
	double norm() const {
		double g = 0;
		for (double v : Ra_lambda) g = std::max(g, std::fabs(v));
		return g;
	}
};

enum eSpectrum {
	SPREAD,		/* uniform on [0.5, 10] */
	REPEATED,	/* five distinct values, each many times */
	CLUSTERED,	/* groups 1e-10 wide */
	MIXED,		/* negatives, exact zeros and values below the cut-off */
};

xKnown makeKnown(uint32_t n, eSpectrum X_sp, uint32_t N_seed, uint32_t N_refl = 3)
{
	std::mt19937_64 G(N_seed);
	std::uniform_real_distribution<double> U(0.0, 1.0);
	std::normal_distribution<double> Z(0.0, 1.0);
	xKnown X;
	X.n = n;
	X.Ra_lambda.resize(n);
	for (uint32_t i = 0; i < n; i++) {
		switch (X_sp) {
		case SPREAD:	X.Ra_lambda[i] = 0.5 + 9.5 * U(G); break;
		case REPEATED:	X.Ra_lambda[i] = 1.0 + (double)(i % 5); break;
		case CLUSTERED:	X.Ra_lambda[i] = 1.0 + (double)(i % 4) + 1e-10 * (double)(i / 4 % 7); break;
		case MIXED: {
			const double Ra_v[] = { -3.0, -1e-3, 0.0, 1e-20, 2.0, 5.0, 7.5 };
			X.Ra_lambda[i] = Ra_v[i % 7] * (1.0 + 1e-3 * U(G));
			break;
		}
		}
	}
	for (uint32_t k = 0; k < N_refl; k++) {
		std::vector<double> u(n);
		double s = 0;
		for (double& v : u) { v = Z(G); s += v * v; }
		for (double& v : u) v /= std::sqrt(s);
		X.Ra_u.push_back(u);
	}
	return X;
}

/* The values EIGENDECOMPOSITION must report: descending, then values below
 * max |lambda| eps (negatives included) set to 0 */
std::vector<double> reported(const xKnown& X)
{
	std::vector<double> e(X.Ra_lambda);
	std::sort(e.rbegin(), e.rend());
	double g = X.norm();
	for (double& v : e) if (v < g * EPS) v = 0.0;
	return e;
}

struct xResult {
	std::vector<double>	Ra_e;
	std::vector<double>	Ra_V;	/* row-major n x n */
};

xResult decompose(double** S, uint32_t n, char B_trans = 0)
{
	double** V = NULL;
	double* e = EIGENDECOMPOSITION(S, (int)n, &V, B_trans, 0);
	xResult R;
	R.Ra_e.assign(e, e + n);
	R.Ra_V.resize((size_t)n * n);
	for (uint32_t i = 0; i < n; i++) std::copy(V[i], V[i] + n, R.Ra_V.begin() + (size_t)i * n);
	free(e);
	deallocMatrix(V, n, (void*)1);
	return R;
}

/* Saves the thread option and stops the pool afterwards */
class EigenThreads : public ::testing::Test
{
protected:
	int N_saved = 1;
	void SetUp() override { N_saved = OPTION()->N_thread; }
	void TearDown() override {
		WORKER()->clear();
		OPTION()->N_thread = N_saved;
		shareUtilSettings();
	}
	void useThreads(int N_t) {
		WORKER()->clear();
		OPTION()->N_thread = N_t;
		shareUtilSettings();
		if (N_t > 1) WORKER()->init(N_t);
	}
};

} // namespace

TEST(EigenKnown, ValuesResidualsAndOrthogonality)
{
	struct xCase { uint32_t n; eSpectrum X_sp; };
	const xCase Xa[] = {
		{ 1, SPREAD }, { 2, SPREAD }, { 2, REPEATED }, { 7, SPREAD }, { 7, REPEATED },
		{ 33, CLUSTERED }, { 33, MIXED }, { 129, SPREAD }, { 161, CLUSTERED },
		{ 200, SPREAD }, { 200, REPEATED }, { 200, CLUSTERED }, { 200, MIXED },
		{ 1000, CLUSTERED },
	};
	uint32_t N_seed = 100;
	for (const xCase& C : Xa) {
		const uint32_t n = C.n;
		SCOPED_TRACE("n " + std::to_string(n) + " spectrum " + std::to_string(C.X_sp));
		xKnown X = makeKnown(n, C.X_sp, N_seed++);
		double** S = X.lower();
		xResult R = decompose(S, n);
		const double g = X.norm();
		/* the values to a few ulps of the norm per order */
		std::vector<double> exp = reported(X);
		const double R_tol = 16.0 * std::max(1.0, std::sqrt((double)n)) * EPS * g;
		for (uint32_t k = 0; k < n; k++) {
			ASSERT_NEAR(R.Ra_e[k], exp[k], R_tol) << "value " << k;
			if (k) { ASSERT_GE(R.Ra_e[k - 1], R.Ra_e[k]); }
		}
		/* A v = lambda v for every vector (the clipped ones with their own
		 * eigenvalue, found by the Rayleigh quotient) */
		double R_res = 0;
		for (uint32_t k = 0; k < n; k++) {
			const double* v = &R.Ra_V[(size_t)k * n];
			std::vector<double> Av = X.times(v);
			double R_q = 0;
			for (uint32_t i = 0; i < n; i++) R_q += v[i] * Av[i];
			if (R.Ra_e[k] != 0.0) { EXPECT_NEAR(R_q, R.Ra_e[k], R_tol) << "quotient " << k; }
			for (uint32_t i = 0; i < n; i++) R_res = std::max(R_res, std::fabs(Av[i] - R_q * v[i]));
		}
		EXPECT_LE(R_res, 8.0 * n * EPS * g);
		/* V V' = I */
		double R_orth = 0;
		for (uint32_t k = 0; k < n; k++)
			for (uint32_t l = 0; l <= k; l++) {
				const double* a = &R.Ra_V[(size_t)k * n];
				const double* b = &R.Ra_V[(size_t)l * n];
				double d = 0;
				for (uint32_t i = 0; i < n; i++) d += a[i] * b[i];
				R_orth = std::max(R_orth, std::fabs(d - (k == l ? 1.0 : 0.0)));
			}
		EXPECT_LE(R_orth, 8.0 * n * EPS);
		/* vectors one per column with transposeV: the transpose, bit for bit */
		xResult Rt = decompose(S, n, 1);
		EXPECT_EQ(Rt.Ra_e, R.Ra_e);
		bool B_same = true;
		for (uint32_t i = 0; i < n && B_same; i++)
			for (uint32_t k = 0; k < n; k++)
				if (Rt.Ra_V[(size_t)i * n + k] != R.Ra_V[(size_t)k * n + i]) { B_same = false; break; }
		EXPECT_TRUE(B_same);
		/* values only: the same values, bit for bit */
		double* e = EIGENDECOMPOSITION(S, (int)n);
		EXPECT_EQ(std::vector<double>(e, e + n), R.Ra_e);
		free(e);
		deallocMatrix(S, n, (void*)1);
	}
}

TEST(EigenKnown, LargeOrderMovesTheVectorsOut)
{
	/* from order 1024 the vectors one per row are moved out of the work
	 * block, its pages handed back as they leave, and the transposed form
	 * is copied after the work rows are given back: both hold the same
	 * vectors, which are eigenvectors */
	const uint32_t n = 1030;
	xKnown X = makeKnown(n, MIXED, 77);
	double** S = X.lower();
	xResult R = decompose(S, n), Rt = decompose(S, n, 1);
	EXPECT_EQ(Rt.Ra_e, R.Ra_e);
	bool B_same = true;
	for (uint32_t i = 0; i < n && B_same; i++)
		for (uint32_t k = 0; k < n; k++)
			if (Rt.Ra_V[(size_t)i * n + k] != R.Ra_V[(size_t)k * n + i]) { B_same = false; break; }
	EXPECT_TRUE(B_same);
	const double g = X.norm();
	for (uint32_t k : { 0u, 1u, 257u, 700u, n - 1 }) {
		if (R.Ra_e[k] == 0.0) continue;
		const double* v = &R.Ra_V[(size_t)k * n];
		std::vector<double> Av = X.times(v);
		for (uint32_t i = 0; i < n; i++) ASSERT_NEAR(Av[i], R.Ra_e[k] * v[i], 8.0 * n * EPS * g) << k;
	}
	deallocMatrix(S, n, (void*)1);
}

TEST(EigenKnown, NoSortKeepsValuesAndCuts)
{
	/* on the blocked path: the same multiset, the final cut still applied,
	 * and the vectors still pair with their values */
	const uint32_t n = 200;
	xKnown X = makeKnown(n, MIXED, 7);
	double** S = X.lower();
	char B_flag = 0;
	double** V = NULL;
	double* e = EIGENDECOMPOSITION(S, (int)n, &B_flag, &V, 0, 1);
	ASSERT_NE(e, nullptr);
	EXPECT_EQ(B_flag, 1);
	xResult R = decompose(S, n);
	std::vector<double> a(e, e + n);
	EXPECT_FALSE(std::is_sorted(a.rbegin(), a.rend()));
	std::vector<double> b(a);
	std::sort(b.rbegin(), b.rend());
	EXPECT_EQ(b, R.Ra_e);
	const double g = X.norm();
	for (uint32_t k = 0; k < n; k++) {
		EXPECT_GE(e[k], 0.0);
		if (e[k] == 0.0) continue;
		std::vector<double> Av = X.times(V[k]);
		for (uint32_t i = 0; i < n; i++) ASSERT_NEAR(Av[i], e[k] * V[k][i], 8.0 * n * EPS * g);
	}
	/* the cut-offs: the negative values (-3, -1e-3) report 0; the exact
	 * zeros and 1e-20 come out of the iteration within rounding of 0 and
	 * report 0 or a value of that size */
	uint32_t N_zero = 0, N_neg = 0, N_low = 0;
	for (double v : a) N_zero += v == 0.0;
	for (double v : X.Ra_lambda) { N_neg += v < 0.0; N_low += v < g * EPS; }
	EXPECT_EQ(N_neg, 2 * (n / 7) + std::min(2u, n % 7));
	EXPECT_GE(N_zero, N_neg);
	EXPECT_LE(N_zero, N_low);
	for (double v : a) if (v != 0.0) { EXPECT_TRUE(v > 1.0 || v < 1e-12) << v; }
	free(e);
	deallocMatrix(V, n, (void*)1);
	deallocMatrix(S, n, (void*)1);
}

TEST_F(EigenThreads, OneThreeAndEightThreadsGiveTheSameBits)
{
	for (uint32_t n : { 150u, 700u }) {
		SCOPED_TRACE("n " + std::to_string(n));
		xKnown X = makeKnown(n, SPREAD, 300 + n, 4);
		double** S = X.lower();
		useThreads(1);
		xResult R1 = decompose(S, n);
		/* with 2 threads the QL values and the vectors run one after the other */
		for (int N_t : { 2, 3, 8 }) {
			useThreads(N_t);
			xResult R = decompose(S, n);
			EXPECT_EQ(R.Ra_e, R1.Ra_e) << N_t << " threads";
			EXPECT_TRUE(R.Ra_V == R1.Ra_V) << N_t << " threads";
		}
		deallocMatrix(S, n, (void*)1);
	}
}

namespace {

struct xNested {
	double**	S;
	uint32_t	n;
	xResult*	Xp_out;
	int			N_pass;
};

int nestedDist(int N_mode, int, void* Vp_thr, uint32_t, void* Vp_share, uint32_t*)
{
	xNested* Xp = (xNested*)Vp_share;
	if (N_mode == DISTCMD_START) { Xp->N_pass = 0; return 0; }
	if (N_mode != DISTCMD_FILL || Xp->N_pass++) return 0;
	*(uint32_t*)Vp_thr = 0;
	return 1;
}

int nestedThread(int, void* Vp_share, void*, void*)
{
	xNested* Xp = (xNested*)Vp_share;
	*Xp->Xp_out = decompose(Xp->S, Xp->n);
	return 0;
}

} // namespace

TEST_F(EigenThreads, CallFromInsideAPoolJobRunsOnItsThread)
{
	/* a decomposition inside a job must not start a job of its own (a
	 * nested start is fatal) and gives the same bits */
	const uint32_t n = 300;
	xKnown X = makeKnown(n, REPEATED, 77);
	double** S = X.lower();
	useThreads(4);
	xResult R_out = decompose(S, n), R_in;
	xNested X_job = { S, n, &R_in, 0 };
	WORKER()->run(nestedThread, nestedDist, &X_job, NULL, sizeof(uint32_t));
	EXPECT_EQ(R_in.Ra_e, R_out.Ra_e);
	EXPECT_TRUE(R_in.Ra_V == R_out.Ra_V);
	deallocMatrix(S, n, (void*)1);
}

TEST(EigenKnown, FailureOnTheBlockedPath)
{
	/* a NaN keeps the iteration from converging: null with the flag, the
	 * dump and the fatal message without it */
	const uint32_t n = 180;
	xKnown X = makeKnown(n, SPREAD, 5);
	double** S = X.lower();
	S[97][40] = KORVAN_NAN;
	char B_flag = 7;
	double** V = NULL;
	EXPECT_EQ(EIGENDECOMPOSITION(S, (int)n, &B_flag, &V, 0, 0), nullptr);
	EXPECT_EQ(V, nullptr);
	EXPECT_EQ(EIGENDECOMPOSITION(S, (int)n, &B_flag, NULL, 0, 0), nullptr);

	char S_tmpl[] = "/tmp/korvan_eigXXXXXX";
	ASSERT_NE(mkdtemp(S_tmpl), nullptr);
	std::string S_pfx = std::string(S_tmpl) + "/out";
	xChildResult R = runChild([&] {
		OPTION()->S_out = (char*)S_pfx.c_str();
		EIGENDECOMPOSITION(S, (int)n);
	});
	EXPECT_EQ(R.N_status, 1);
	EXPECT_NE(R.S_err.find("Eigendecomposition failed of dimension [180] matrix"),
		std::string::npos) << R.S_err;
	/* the dump holds the input: n rows of n values, the NaN in place (NA,
	 * as every writer prints a value that is not finite) */
	std::ifstream H_in(S_pfx + ".eigen.failed.mat");
	ASSERT_TRUE(H_in.good());
	std::string S_line;
	uint32_t N_rows = 0;
	while (std::getline(H_in, S_line)) {
		std::istringstream H_row(S_line);
		std::string S_v;
		uint32_t N_c = 0;
		while (H_row >> S_v) {
			if ((N_rows == 97 && N_c == 40) || (N_rows == 40 && N_c == 97)) { EXPECT_EQ(S_v, "NA"); }
			N_c++;
		}
		EXPECT_EQ(N_c, n);
		N_rows++;
	}
	EXPECT_EQ(N_rows, n);
	std::remove((S_pfx + ".eigen.failed.mat").c_str());
	std::remove(S_tmpl);
	deallocMatrix(S, n, (void*)1);
}

namespace {

/* A dense symmetric matrix given in full, for the structures the
 * tridiagonal stage must deflate */
struct xDense {
	uint32_t				n;
	std::vector<double>		A;		/* row-major n x n */
	std::vector<double>		Ra_known;	/* the eigenvalues when known */
	double& at(uint32_t i, uint32_t j) { return A[(size_t)i * n + j]; }
	void sym(uint32_t i, uint32_t j, double v) { at(i, j) = v; at(j, i) = v; }
};

xDense denseCase(int N_case, uint32_t n)
{
	xDense X;
	X.n = n;
	X.A.assign((size_t)n * n, 0.0);
	std::mt19937_64 G(900 + N_case);
	std::normal_distribution<double> Z(0.0, 1.0);
	switch (N_case) {
	case 0:	/* diagonal with repeated values: every off-diagonal is zero */
		for (uint32_t i = 0; i < n; i++) X.at(i, i) = 1.0 + (double)(i * 7 % 11);
		for (uint32_t i = 0; i < n; i++) X.Ra_known.push_back(X.at(i, i));
		break;
	case 1:	/* direct sum of 2 x 2 blocks [a b; b a]: values a +- b, half the
			 * couplings zero, pairs repeated across blocks */
		for (uint32_t i = 0; i + 1 < n; i += 2) {
			double a = 1.0 + (double)(i / 2 % 3), b = 0.5;
			X.at(i, i) = X.at(i + 1, i + 1) = a;
			X.sym(i, i + 1, b);
			X.Ra_known.push_back(a + b);
			X.Ra_known.push_back(a - b);
		}
		if (n % 2) { X.at(n - 1, n - 1) = 2.0; X.Ra_known.push_back(2.0); }
		break;
	case 2: {	/* I + u u': one value 1 + |u|^2, n - 1 values 1 */
		std::vector<double> u(n);
		double s = 0;
		for (double& v : u) { v = Z(G); s += v * v; }
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) X.at(i, j) = (i == j ? 1.0 : 0.0) + u[i] * u[j];
		X.Ra_known.assign(n - 1, 1.0);
		X.Ra_known.push_back(1.0 + s);
		break;
	}
	case 3:	/* Wilkinson W+ blocks of order 21 glued by 1e-9: pairs of values
			 * equal to many digits, the classic hard case of the merges */
		for (uint32_t i = 0; i < n; i++) {
			X.at(i, i) = std::fabs(10.0 - (double)(i % 21));
			if (i + 1 < n) X.sym(i, i + 1, (i + 1) % 21 ? 1.0 : 1e-9);
		}
		break;
	case 4:	/* the second-difference matrix: 2 - 2 cos(k pi / (n + 1)) */
		for (uint32_t i = 0; i < n; i++) {
			X.at(i, i) = 2.0;
			if (i + 1 < n) X.sym(i, i + 1, -1.0);
		}
		for (uint32_t k = 1; k <= n; k++) X.Ra_known.push_back(2.0 - 2.0 * std::cos(k * M_PI / (n + 1)));
		break;
	}
	return X;
}

} // namespace

TEST_F(EigenThreads, DeflationCasesOfTheTridiagonalStage)
{
	/* zero couplings, repeated and nearly equal values and a rank-one
	 * change of the identity, on orders that go through the merges:
	 * values, residuals, orthogonality, and the same bits on 1 and 8
	 * threads */
	struct { int N_case; uint32_t n; } Xa[] = {
		{ 0, 130 }, { 1, 257 }, { 2, 300 }, { 3, 21 * 15 }, { 4, 401 },
	};
	for (auto& C : Xa) {
		SCOPED_TRACE("case " + std::to_string(C.N_case) + " n " + std::to_string(C.n));
		xDense X = denseCase(C.N_case, C.n);
		const uint32_t n = C.n;
		double** S = _sseSymMat(n);
		double g = 0;
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j <= i; j++) {
				S[i][j] = X.at(i, j);
				g = std::max(g, std::fabs(X.at(i, j)));
			}
		g *= 3;	/* a bound of the norm for these banded and rank-one cases */
		if (C.N_case == 2) g = 1.0 + X.Ra_known.back();
		useThreads(1);
		xResult R = decompose(S, n);
		if (!X.Ra_known.empty()) {
			std::vector<double> e = X.Ra_known;
			std::sort(e.rbegin(), e.rend());
			for (uint32_t k = 0; k < n; k++) ASSERT_NEAR(R.Ra_e[k], e[k], 16.0 * std::sqrt((double)n) * EPS * g) << k;
		}
		double R_res = 0, R_orth = 0;
		for (uint32_t k = 0; k < n; k++) {
			const double* v = &R.Ra_V[(size_t)k * n];
			double R_q = 0;
			std::vector<double> Av(n, 0.0);
			for (uint32_t i = 0; i < n; i++) {
				for (uint32_t j = 0; j < n; j++) Av[i] += X.A[(size_t)i * n + j] * v[j];
				R_q += v[i] * Av[i];
			}
			/* negative values are reported as 0 */
			if (R.Ra_e[k] != 0.0) { EXPECT_NEAR(R_q, R.Ra_e[k], 16.0 * std::sqrt((double)n) * EPS * g) << k; }
			for (uint32_t i = 0; i < n; i++) R_res = std::max(R_res, std::fabs(Av[i] - R_q * v[i]));
			for (uint32_t l = 0; l <= k; l++) {
				const double* b = &R.Ra_V[(size_t)l * n];
				double d = 0;
				for (uint32_t i = 0; i < n; i++) d += v[i] * b[i];
				R_orth = std::max(R_orth, std::fabs(d - (k == l ? 1.0 : 0.0)));
			}
		}
		EXPECT_LE(R_res, 8.0 * n * EPS * g);
		EXPECT_LE(R_orth, 8.0 * n * EPS);
		useThreads(8);
		xResult R8 = decompose(S, n);
		EXPECT_EQ(R8.Ra_e, R.Ra_e);
		EXPECT_TRUE(R8.Ra_V == R.Ra_V);
		deallocMatrix(S, n, (void*)1);
	}
}

namespace {

/* eigenDecompSpent's result, in the layout of decompose() */
xResult decomposeSpent(double** S, uint32_t n)
{
	double** V = NULL;
	double* e = eigenDecompSpent(S, (int)n, &V);
	xResult R;
	if (!e) return R;
	R.Ra_e.assign(e, e + n);
	R.Ra_V.resize((size_t)n * n);
	for (uint32_t i = 0; i < n; i++) std::copy(V[i], V[i] + n, R.Ra_V.begin() + (size_t)i * n);
	free(e);
	deallocMatrix(V, n, (void*)1);
	return R;
}

/* A copy of the lower triangle, as lower-triangle rows or as full rows */
double** copyOf(double** S, uint32_t n, bool B_full)
{
	double** C = B_full ? _sseMatrix(n, n) : _sseSymMat(n);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < (B_full ? n : i + 1); j++) C[i][j] = j <= i ? S[i][j] : S[j][i];
	return C;
}

} // namespace

TEST_F(EigenThreads, GivenAwayInputGivesTheSameBitsAsTheKeptOne)
{
	/* the unblocked order and the blocked one with divide and conquer, the
	 * input in lower-triangle and in full rows, one and three threads */
	for (uint32_t n : { 150u, 700u }) {
		xKnown X = makeKnown(n, CLUSTERED, 40 + n, 4);
		double** S = X.lower();
		for (int N_t : { 1, 3 }) {
			useThreads(N_t);
			xResult R0 = decompose(S, n);
			for (bool B_full : { false, true }) {
				SCOPED_TRACE("n " + std::to_string(n) + ", " + std::to_string(N_t) + " threads, " +
					(B_full ? "full rows" : "triangle"));
				xResult R = decomposeSpent(copyOf(S, n, B_full), n);
				EXPECT_EQ(R.Ra_e, R0.Ra_e);
				EXPECT_TRUE(R.Ra_V == R0.Ra_V);
			}
		}
		deallocMatrix(S, n, (void*)1);
	}
}

TEST(EigenKnown, GivenAwayInputFailsWithoutWritingOrHalting)
{
	/* the input is gone when the iteration fails: null, no vectors and no
	 * dump, the caller reports it */
	const uint32_t n = 180;
	xKnown X = makeKnown(n, SPREAD, 5);
	double** S = X.lower();
	S[97][40] = KORVAN_NAN;
	char S_tmpl[] = "/tmp/korvan_eigXXXXXX";
	ASSERT_NE(mkdtemp(S_tmpl), nullptr);
	std::string S_pfx = std::string(S_tmpl) + "/out";
	char* S_saved = OPTION()->S_out;
	OPTION()->S_out = (char*)S_pfx.c_str();
	double** V = NULL;
	EXPECT_EQ(eigenDecompSpent(S, (int)n, &V), nullptr);
	OPTION()->S_out = S_saved;
	EXPECT_EQ(V, nullptr);
	EXPECT_FALSE(std::ifstream(S_pfx + ".eigen.failed.mat").good());
	std::remove(S_tmpl);
}
