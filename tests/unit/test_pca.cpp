// The leading eigenpairs of the principal components against spectra known by
// construction and against the system's eigensolver: eigenvalues, unit
// eigenvectors up to sign, the proportion mode and the matrices where the
// first pass already meets the tolerance.
#include <gtest/gtest.h>

#include "analyses/pca.h"
#include "utils/eigen.h"
#include "utils/memmgr.h"

#include <cmath>
#include <random>
#include <vector>

using namespace PRAXEL;

namespace {

double** fullCopy(const std::vector<std::vector<double>>& A)
{
	uint32_t n = (uint32_t)A.size();
	double** Ra = _sseMatrix(n, n);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) Ra[i][j] = A[i][j];
	return Ra;
}

/* |<a, b>| of two unit vectors */
double absDot(const double* a, const double* b, uint32_t n)
{
	double s = 0;
	for (uint32_t i = 0; i < n; i++) s += a[i] * b[i];
	return fabs(s);
}

/* A random orthogonal n x n matrix, one unit vector per row (Gram-Schmidt
 * with two passes of the projections over normal draws) */
std::vector<std::vector<double>> randomOrthogonal(uint32_t n, std::mt19937& H_rng)
{
	std::normal_distribution<double> H_n;
	std::vector<std::vector<double>> Q(n, std::vector<double>(n));
	for (uint32_t c = 0; c < n; c++) {
		for (uint32_t i = 0; i < n; i++) Q[c][i] = H_n(H_rng);
		for (int pass = 0; pass < 2; pass++)
			for (uint32_t d = 0; d < c; d++) {
				double s = 0;
				for (uint32_t i = 0; i < n; i++) s += Q[c][i] * Q[d][i];
				for (uint32_t i = 0; i < n; i++) Q[c][i] -= s * Q[d][i];
			}
		double s = 0;
		for (uint32_t i = 0; i < n; i++) s += Q[c][i] * Q[c][i];
		for (uint32_t i = 0; i < n; i++) Q[c][i] /= sqrt(s);
	}
	return Q;
}

/* A = Q' diag(lambda) Q, Q's rows the eigenvectors; R_tr gets the trace */
std::vector<std::vector<double>> withSpectrum(const std::vector<std::vector<double>>& Q,
	const std::vector<double>& Ra_l, double& R_tr)
{
	uint32_t n = (uint32_t)Q.size();
	std::vector<std::vector<double>> A(n, std::vector<double>(n, 0.0));
	R_tr = 0;
	for (uint32_t c = 0; c < n; c++) {
		R_tr += Ra_l[c];
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) A[i][j] += Ra_l[c] * Q[c][i] * Q[c][j];
	}
	return A;
}

} // namespace

TEST(PcaPower, KnownSpectraAndSolverAgree)
{
	/* A = Q diag(lambda) Q' with a random orthogonal Q (Gram-Schmidt) */
	struct xCase { std::vector<double> Ra_l; int N_k; };
	const xCase Xa[] = {
		{ { 5, 3, 1 }, 3 },
		{ { 9, 4, 2, 1, 0.5, 0.25 }, 4 },
		{ { 40, 20, 10, 5, 2, 1, 1, 1 }, 3 },
	};
	std::mt19937 H_rng(7);
	for (const xCase& X : Xa) {
		uint32_t n = (uint32_t)X.Ra_l.size();
		std::vector<std::vector<double>> Q = randomOrthogonal(n, H_rng);
		double R_tr;
		std::vector<std::vector<double>> A = withSpectrum(Q, X.Ra_l, R_tr);

		double** Ra_A = fullCopy(A);
		std::vector<double> Ra_e(n, 0.0);
		int N_k = X.N_k;
		double** Ra_v = powerMethod(Ra_A, Ra_e.data(), n, N_k, 1e-10, R_tr, NAN);
		ASSERT_EQ(N_k, X.N_k);
		/* The caller's matrix is left as it was */
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) ASSERT_EQ(Ra_A[i][j], A[i][j]);
		/* The system's eigensolver on the same matrix */
		double** Ra_low = _sseSymMat(n);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j <= i; j++) Ra_low[i][j] = A[i][j];
		double** Ra_V = NULL;
		double* Ra_ref = EIGENDECOMPOSITION(Ra_low, (int)n, &Ra_V, 0, 0);
		/* The passes read the matrix in single precision (relative rounding
		 * 6e-8): agreement to 1e-6 */
		for (int c = 0; c < N_k; c++) {
			EXPECT_NEAR(Ra_e[c], X.Ra_l[c], 1e-6 * X.Ra_l[0]) << "component " << c;
			EXPECT_NEAR(Ra_e[c], Ra_ref[c], 1e-6 * X.Ra_l[0]);
			EXPECT_NEAR(absDot(Ra_v[c], Q[c].data(), n), 1.0, 1e-6) << "component " << c;
			EXPECT_NEAR(absDot(Ra_v[c], Ra_V[c], n), 1.0, 1e-6);
		}
		deallocMatrix(Ra_v, (uint32_t)N_k, (void*)1);
		deallocMatrix(Ra_A, n, (void*)1);
		deallocMatrix(Ra_low, n, (void*)1);
		deallocMatrix(Ra_V, n, (void*)1);
		free(Ra_ref);
	}
}

TEST(PcaPower, ProportionModeStopsAtTheThreshold)
{
	/* Spectrum 5, 3, 1.5, 0.5 (trace 10): 45% is reached by one component,
	 * 75% by two (80%), 92% by three (95%) */
	std::vector<std::vector<double>> A = { { 4, 1, 0, 0 }, { 1, 4, 0, 0 }, { 0, 0, 1, 0.5 }, { 0, 0, 0.5, 1 } };
	const struct { double R_pct; int N_expect; } Xa[] = { { 45, 1 }, { 75, 2 }, { 92, 3 } };
	for (auto& X : Xa) {
		double** Ra_A = fullCopy(A);
		int N_k = -1;
		std::vector<double> Ra_e(4, 0.0);
		double** Ra_v = powerMethod(Ra_A, Ra_e.data(), 4, N_k, 1e-8, 10.0, X.R_pct);
		EXPECT_EQ(N_k, X.N_expect) << X.R_pct;
		EXPECT_NEAR(Ra_e[0], 5.0, 1e-6);
		deallocMatrix(Ra_v, (uint32_t)N_k, (void*)1);
		deallocMatrix(Ra_A, 4, (void*)1);
	}
}

TEST(PcaPower, ContrastOrthogonalToOnesIsFound)
{
	/* Two blocks of equal size: the leading eigenvector (1, 1, -1, -1) / 2
	 * is orthogonal to the all-ones vector */
	std::vector<std::vector<double>> A = { { 2, 2, 0, 0 }, { 2, 2, 0, 0 }, { 0, 0, 2, 2 }, { 0, 0, 2, 2 } };
	for (auto& r : A) for (auto& x : r) x -= 1.0;
	double** Ra_A = fullCopy(A);
	int N_k = 1;
	std::vector<double> Ra_e(4, 0.0);
	double** Ra_v = powerMethod(Ra_A, Ra_e.data(), 4, N_k, 1e-10, 4.0, NAN);
	EXPECT_NEAR(Ra_e[0], 4.0, 1e-9);
	const double Ra_c[4] = { 0.5, 0.5, -0.5, -0.5 };
	EXPECT_NEAR(absDot(Ra_v[0], Ra_c, 4), 1.0, 1e-9);
	deallocMatrix(Ra_v, 1, (void*)1);
	deallocMatrix(Ra_A, 4, (void*)1);
}

TEST(PcaPower, OnesEigenvectorAndNullRemainder)
{
	/* The all-ones matrix: one pass reaches the eigenvector (the first pass
	 * cannot stop the iteration, the second does), and the deflated
	 * remainder is 0: the second component has eigenvalue 0 and stays a
	 * unit vector without a division by zero */
	std::vector<std::vector<double>> A(4, std::vector<double>(4, 1.0));
	double** Ra_A = fullCopy(A);
	int N_k = 2;
	std::vector<double> Ra_e(4, -1.0);
	double** Ra_v = powerMethod(Ra_A, Ra_e.data(), 4, N_k, 1e-4, 4.0, NAN);
	ASSERT_EQ(N_k, 2);
	EXPECT_NEAR(Ra_e[0], 4.0, 1e-12);
	for (int i = 0; i < 4; i++) EXPECT_NEAR(fabs(Ra_v[0][i]), 0.5, 1e-12);
	EXPECT_NEAR(Ra_e[1], 0.0, 1e-12);
	double s = 0;
	for (int i = 0; i < 4; i++) { EXPECT_FALSE(std::isnan(Ra_v[1][i])); s += Ra_v[1][i] * Ra_v[1][i]; }
	EXPECT_NEAR(s, 1.0, 1e-12);
	deallocMatrix(Ra_v, 2, (void*)1);
	deallocMatrix(Ra_A, 4, (void*)1);
}

TEST(PcaPower, ClusteredLeadingEigenvaluesConvergeInOrder)
{
	/* Twelve leading eigenvalues 0.01% apart above a bulk in [0, 5]: one
	 * vector at a time, power iteration stops at its pass limit far from
	 * them; the block iteration must reach every residual and return the
	 * values in descending order, equal to the exact decomposition's */
	const uint32_t n = 300;
	std::mt19937 H_rng(11);
	std::uniform_real_distribution<double> H_u(0.0, 5.0);
	std::vector<std::vector<double>> Q = randomOrthogonal(n, H_rng);
	std::vector<double> Ra_l(n);
	for (uint32_t c = 0; c < n; c++) Ra_l[c] = c < 12 ? 10.0 - 0.001 * c : H_u(H_rng);
	double R_tr;
	std::vector<std::vector<double>> A = withSpectrum(Q, Ra_l, R_tr);
	double** Ra_A = fullCopy(A);
	const double R_tol = 1e-7;
	for (int N_want : { 5, 10 }) {
		int N_k = N_want;
		std::vector<double> Ra_e(n, 0.0);
		double** Ra_v = powerMethod(Ra_A, Ra_e.data(), n, N_k, R_tol, R_tr, NAN);
		ASSERT_EQ(N_k, N_want);
		for (int c = 0; c < N_k; c++) {
			EXPECT_NEAR(Ra_e[c], 10.0 - 0.001 * c, 1e-9) << "component " << c;
			if (c) { EXPECT_GT(Ra_e[c - 1], Ra_e[c]) << "component " << c; }
			double R_r = 0, R_len = 0;
			for (uint32_t i = 0; i < n; i++) {
				double s = 0;
				for (uint32_t j = 0; j < n; j++) s += A[i][j] * Ra_v[c][j];
				s -= Ra_e[c] * Ra_v[c][i];
				R_r += s * s;
				R_len += Ra_v[c][i] * Ra_v[c][i];
			}
			EXPECT_LT(sqrt(R_r), R_tol) << "component " << c;
			EXPECT_NEAR(R_len, 1.0, 1e-12);
			/* 1e-7 / 1e-3 of the gap: each vector within 1e-3 of its own */
			EXPECT_GT(absDot(Ra_v[c], Q[c].data(), n), 1.0 - 1e-3) << "component " << c;
		}
		deallocMatrix(Ra_v, (uint32_t)N_k, (void*)1);
	}
	deallocMatrix(Ra_A, n, (void*)1);
}

namespace {

/* A = T' T / M of M rows T (n values each), seen through its products
 * T' (T V) / M, as the PCA takes them: each product lies in the span of
 * the M rows to the rounding */
struct xGram {
	std::vector<std::vector<double>> T;
	uint32_t n;
	double** Ra_full;
};

void gramApply(void* Vp, double** Ra_in, double** Ra_out, uint32_t N_c)
{
	xGram& G = *(xGram*)Vp;
	uint32_t M = (uint32_t)G.T.size();
	std::vector<double> Ra_y((size_t)M * N_c, 0.0);
	for (uint32_t j = 0; j < M; j++)
		for (uint32_t i = 0; i < G.n; i++)
			for (uint32_t c = 0; c < N_c; c++) Ra_y[(size_t)j * N_c + c] += G.T[j][i] * Ra_in[i][c];
	for (uint32_t i = 0; i < G.n; i++)
		for (uint32_t c = 0; c < N_c; c++) {
			double s = 0;
			for (uint32_t j = 0; j < M; j++) s += G.T[j][i] * Ra_y[(size_t)j * N_c + c];
			Ra_out[i][c] = s / M;
		}
}

double** gramFull(void* Vp)
{
	return ((xGram*)Vp)->Ra_full;
}

} // namespace

TEST(PcaPower, FewVariantsGiveTheExactComponents)
{
	/* The relatedness of M variants has rank M: from the products, the
	 * Krylov basis reaches an invariant subspace within two blocks, and
	 * what is left of the next block is rounding, which must not enter the
	 * basis as new directions (it did: Ritz values above the largest
	 * eigenvalue, scores of no eigenvector, for 40 samples of 2 to 5 and of
	 * 13 and 14 variants).  Matrices of 40 samples (a basis as wide as the
	 * matrix: its exact decomposition) and wider ones (the iteration), each
	 * against the eigensolver on the matrix */
	struct xCase { uint32_t n, M; int N_k; };
	const xCase Xa[] = { { 40, 2, 2 }, { 40, 3, 2 }, { 40, 5, 2 }, { 40, 13, 2 }, { 40, 14, 2 }, { 40, 14, 5 },
		{ 130, 14, 2 }, { 130, 13, 2 }, { 300, 3, 2 }, { 300, 14, 5 }, { 300, 30, 5 } };
	std::mt19937 H_rng(23);
	std::uniform_int_distribution<int> H_g(0, 2);
	for (const xCase& X : Xa) {
		uint32_t n = X.n;
		xGram G;
		G.n = n;
		/* standardised genotype rows */
		G.T.assign(X.M, std::vector<double>(n));
		for (auto& r : G.T) {
			double s = 0, ss = 0;
			for (double& x : r) { x = H_g(H_rng); s += x; }
			for (double& x : r) { x -= s / n; ss += x * x; }
			for (double& x : r) x /= sqrt(ss / n);
		}
		G.Ra_full = _sseMatrix(n, n);
		double R_tr = 0;
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t k = 0; k < n; k++) {
				double s = 0;
				for (uint32_t j = 0; j < X.M; j++) s += G.T[j][i] * G.T[j][k];
				G.Ra_full[i][k] = s / X.M;
				if (i == k) R_tr += G.Ra_full[i][k];
			}
		double** Ra_low = _sseSymMat(n);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j <= i; j++) Ra_low[i][j] = G.Ra_full[i][j];
		double** Ra_V = NULL;
		double* Ra_ref = EIGENDECOMPOSITION(Ra_low, (int)n, &Ra_V, 0, 0);

		xSymOp X_op = { gramApply, gramFull, &G };
		int N_k = X.N_k;
		std::vector<double> Ra_e(n, 0.0);
		double** Ra_v = powerMethodOp(X_op, Ra_e.data(), n, N_k, 1e-4, R_tr, NAN);
		ASSERT_EQ(N_k, X.N_k);
		for (int c = 0; c < N_k; c++) {
			EXPECT_NEAR(Ra_e[c], Ra_ref[c], 1e-9 * Ra_ref[0]) << "n " << n << " M " << X.M << " component " << c;
			double R_len = 0;
			for (uint32_t i = 0; i < n; i++) R_len += Ra_v[c][i] * Ra_v[c][i];
			EXPECT_NEAR(R_len, 1.0, 1e-9) << "n " << n << " M " << X.M << " component " << c;
			/* a vector of a separated eigenvalue is determined */
			bool B_sep = Ra_ref[c] - Ra_ref[c + 1] > 1e-3 * Ra_ref[0] && (!c || Ra_ref[c - 1] - Ra_ref[c] > 1e-3 * Ra_ref[0]);
			if (B_sep) {
				EXPECT_NEAR(absDot(Ra_v[c], Ra_V[c], n), 1.0, 1e-6) << "n " << n << " M " << X.M << " component " << c;
			}
		}
		deallocMatrix(Ra_v, (uint32_t)N_k, (void*)1);
		deallocMatrix(Ra_low, n, (void*)1);
		deallocMatrix(Ra_V, n, (void*)1);
		deallocMatrix(G.Ra_full, n, (void*)1);
		free(Ra_ref);
	}
}
