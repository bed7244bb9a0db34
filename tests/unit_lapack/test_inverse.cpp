// The dense inverses against LAPACK's LU inverse: the symmetric LU inverse
// with its closed forms, threaded column solve and pseudo-inverse fallback
// (the --ginv switch and "SVD.inv.cor"), the sweep inverse, the helpers and
// the Kronecker products.
#include <gtest/gtest.h>
#include "oracle.h"
#include "../unit/childrun.h"

#include "utils/inverse.h"
#include "utils/matrices/std.h"
#include "utils/memmgr.h"
#include "global/common.h"
#include "global/option.h"
#include "global/worker.h"

#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace PRAXEL;

namespace {

/* max |A X - I| */
double identityError(double** A, double** X, uint32_t n)
{
	double R_err = 0;
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) {
			double s = 0;
			for (uint32_t k = 0; k < n; k++) s += A[i][k] * X[k][j];
			R_err = std::max(R_err, std::fabs(s - (i == j ? 1.0 : 0.0)));
		}
	return R_err;
}

double** fromRows(const std::vector<std::vector<double>>& Xa)
{
	uint32_t n = (uint32_t)Xa.size();
	double** A = _sseMatrix(n, (uint32_t)Xa[0].size());
	for (uint32_t i = 0; i < n; i++) for (size_t j = 0; j < Xa[i].size(); j++) A[i][j] = Xa[i][j];
	return A;
}

/* Option and pool set-up of a child that exercises the fallback */
void childSetup(const std::string& S_pfx, int N_thread)
{
	OPTION()->S_out = (char*)S_pfx.c_str();
	OPTION()->N_thread = N_thread;
	shareUtilSettings();
	if (N_thread > 1) WORKER()->init(N_thread);
}

} // namespace

TEST(Inverse, SymmetricInverseMatchesLapack)
{
	struct { testmat::Kind X_kind; uint32_t n; } Xa[] = {
		{ testmat::SPD, 3 }, { testmat::SPD, 10 }, { testmat::SPD, 120 },
		{ testmat::RANDOM, 4 }, { testmat::RANDOM, 57 },	/* indefinite */
	};
	uint32_t N_seed = 200;
	for (auto& X : Xa) {
		SCOPED_TRACE("n " + std::to_string(X.n));
		const uint32_t n = X.n;
		double** A = testmat::make(X.X_kind, n, N_seed++);
		std::vector<double> R = oracle::inverse(A, (int)n);
		double R_big = 0;
		for (double v : R) R_big = std::max(R_big, std::fabs(v));
		double** I = invSymMat(A, n, 0);
		ASSERT_NE(I, nullptr);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++)
			EXPECT_NEAR(I[i][j], R[i * n + j], 1e-10 * R_big * n);
		EXPECT_LE(identityError(A, I, n), 1e-9);
		/* lower-triangle input gives the same inverse */
		double** S = testmat::lower(A, n);
		double** I2 = SinvSymMat(S, n, 0);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) EXPECT_EQ(I2[i][j], I[i][j]);
		/* the sweep inverse of the same matrix */
		double R_det = 0;
		double** W = SO_invMatrix(A, n, &R_det);
		ASSERT_NE(W, nullptr);
		EXPECT_LE(identityError(A, W, n), 1e-9);
		testmat::release(A, n); testmat::release(S, n);
		testmat::release(I, n); testmat::release(I2, n); testmat::release(W, n);
	}
}

TEST(Inverse, ClosedFormsOfOrdersOneAndTwo)
{
	double** A = fromRows({ { 2 } });
	double** I = invSymMat(A, 1);
	EXPECT_EQ(I[0][0], 0.5);
	testmat::release(I, 1); testmat::release(A, 1);
	A = fromRows({ { 2, 1 }, { 1, 2 } });
	I = invSymMat(A, 2);
	EXPECT_NEAR(I[0][0], 2.0 / 3, 1e-16); EXPECT_NEAR(I[0][1], -1.0 / 3, 1e-16);
	EXPECT_NEAR(I[1][0], -1.0 / 3, 1e-16); EXPECT_NEAR(I[1][1], 2.0 / 3, 1e-16);
	testmat::release(I, 2); testmat::release(A, 2);

	for (auto Xa : { std::vector<std::vector<double>>{ { 0 } },
			std::vector<std::vector<double>>{ { 1, 2 }, { 2, 4 } } }) {
		xChildResult X = runChild([&] {
			double** B = fromRows(Xa);
			if (invSymMat(B, (uint32_t)Xa.size()) != NULL) _exit(3);
		});
		EXPECT_EQ(X.N_status, 0);
		EXPECT_NE(X.S_err.find("Matrix is singular"), std::string::npos) << X.S_err;
	}
}

TEST(Inverse, SingularMatrixFallsBackToPseudoInverse)
{
	std::string S_pfx = testmat::tempPrefix();
	xChildResult X = runChild([&] {
		childSetup(S_pfx, 1);
		if (ginvSwitchedOn()) _exit(2);
		double** A = _sseMatrix(3, 3);
		for (int i = 0; i < 3; i++) for (int j = 0; j < 3; j++) A[i][j] = 1.0;
		double** I = invSymMat(A, 3);
		/* the pseudo-inverse of the 3 x 3 ones matrix is ones / 9 */
		for (int i = 0; i < 3; i++) for (int j = 0; j < 3; j++)
			if (std::fabs(I[i][j] - 1.0 / 9) > 1e-15) _exit(3);
		/* the switch is the run's record: the option itself is left as given */
		if (!ginvSwitchedOn() || OPT_ENABLED(ginv) || OPTION()->isAssigned("ginv")) _exit(4);
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
	EXPECT_NE(X.S_err.find("This matrix is singular"), std::string::npos) << X.S_err;
	EXPECT_NE(X.S_err.find("Matrix is not invertible so --ginv is used instead"),
		std::string::npos);
	std::string S_file = testmat::slurp(S_pfx + ".SVD.inv.cor");
	EXPECT_EQ(std::count(S_file.begin(), S_file.end(), '\n'), 3) << S_file;
	EXPECT_EQ(S_file.substr(0, S_file.find('\t')), "0.111111");
}

TEST(Inverse, ConcurrentFallbacksAreSafe)
{
	/* eight threads invert singular matrices at once: every result is the
	 * pseudo-inverse, the generalised-inverse switch ends up on, and the dump file is whole */
	std::string S_pfx = testmat::tempPrefix();
	xChildResult X = runChild([&] {
		childSetup(S_pfx, 1);
		const uint32_t n = 24;
		std::vector<std::thread> Xa_thr;
		std::vector<int> Na_bad(8, 0);
		for (int t = 0; t < 8; t++)
			Xa_thr.emplace_back([&, t] {
				/* row and column 1 repeat row and column 0: the second LU
				 * pivot is exactly 0 */
				double** A = testmat::make(testmat::SPD, n, 300 + t);
				for (uint32_t j = 0; j < n; j++) A[1][j] = A[0][j];
				for (uint32_t j = 0; j < n; j++) A[j][1] = A[j][0];
				double** I = invSymMat(A, n, 1);
				/* A I A = A */
				for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) {
					double s = 0;
					for (uint32_t k = 0; k < n; k++) for (uint32_t l = 0; l < n; l++)
						s += A[i][k] * I[k][l] * A[l][j];
					if (std::fabs(s - A[i][j]) > 1e-9) Na_bad[t] = 1;
				}
				testmat::release(A, n); testmat::release(I, n);
			});
		for (auto& T : Xa_thr) T.join();
		for (int b : Na_bad) if (b) _exit(3);
		if (!ginvSwitchedOn()) _exit(4);
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
	std::string S_file = testmat::slurp(S_pfx + ".SVD.inv.cor");
	EXPECT_EQ(std::count(S_file.begin(), S_file.end(), '\n'), 24);
	EXPECT_EQ(std::count(S_file.begin(), S_file.end(), '\t'), 24 * 24);
}

TEST(Inverse, ThreadedColumnSolveEqualsOneThread)
{
	/* from 700 on the decomposition's blocks are threaded too */
	for (uint32_t n : { 3u, 64u, 211u, 700u }) {
		std::string S_pfx = testmat::tempPrefix();
		xChildResult X = runChild([&] {
			childSetup(S_pfx, 4);
			double** A = testmat::make(testmat::SPD, n, 400 + n);
			double** I1 = invSymMat(A, n, 0);
			double** I4 = invSymMat(A, n, 1);
			for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++)
				if (I1[i][j] != I4[i][j]) _exit(3);
			double** S = testmat::lower(A, n);
			double** I4s = SinvSymMat(S, n, 1);
			for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++)
				if (I1[i][j] != I4s[i][j]) _exit(4);
			WORKER()->clear();
		});
		EXPECT_EQ(X.N_status, 0) << "n " << n << X.S_err;
	}
}

TEST(Inverse, ColumnDistribution)
{
	/* 10 columns on 3 threads: [0, 3), [3, 7), [7, 10); 3 on 4: one empty */
	struct { uint32_t n; int T; std::vector<uint32_t> Na; } Xa[] = {
		{ 10, 3, { 0, 3, 3, 7, 7, 10 } },
		{ 3, 4, { 0, 1, 1, 2, 2, 2, 2, 3 } },
	};
	for (auto& C : Xa) {
		xLUsolve X_job = { C.n, NULL, NULL, 0 };
		std::vector<uint32_t> Na_slot(2 * C.T);
		LUdist(0, C.T, NULL, 0, &X_job, NULL);
		EXPECT_EQ(LUdist(1, C.T, Na_slot.data(), 8, &X_job, NULL), C.T);
		EXPECT_EQ(Na_slot, C.Na);
		EXPECT_EQ(LUdist(1, C.T, Na_slot.data(), 8, &X_job, NULL), 0);
	}
	xChildResult X = runChild([] { xLUsolve X_job = { 3, NULL, NULL, 0 }; LUdist(7, 1, NULL, 0, &X_job, NULL); });
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Unsupported distFunc command [7]"), std::string::npos);
}

TEST(Inverse, SweepInverse)
{
	/* a zero first pivot is singular */
	xChildResult X = runChild([] {
		double** A = fromRows({ { 0, 1 }, { 1, 0 } });
		if (SO_invMatrix(A, 2) != NULL) _exit(3);
	});
	EXPECT_EQ(X.N_status, 0);
	EXPECT_NE(X.S_err.find("This matrix is singular"), std::string::npos);
	/* a diagonal matrix: reciprocals and the product of the diagonal */
	double** D = fromRows({ { 2, 0, 0 }, { 0, -4, 0 }, { 0, 0, 5 } });
	double R_det = 0;
	double** I = SO_invMatrix(D, 3, &R_det);
	EXPECT_EQ(R_det, -40.0);
	EXPECT_EQ(I[0][0], 0.5); EXPECT_EQ(I[1][1], -0.25); EXPECT_EQ(I[2][2], 0.2);
	EXPECT_EQ(I[0][1], 0.0);
	testmat::release(I, 3); testmat::release(D, 3);
	/* a general matrix against LAPACK */
	const uint32_t n = 40;
	double** A = testmat::make(testmat::RANDOM, n, 500);
	for (uint32_t i = 0; i < n; i++) { A[i][i] += 2.0 * n; A[i][(i + 1) % n] += 1.0; }
	std::vector<double> R = oracle::inverse(A, (int)n);
	for (auto H : { getInvMethod(), dbgSO_invMatrix, GJ_invMatrix }) {
		double** W = H(A, n);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++)
			EXPECT_NEAR(W[i][j], R[i * n + j], 1e-13);
		testmat::release(W, n);
	}
	testmat::release(A, n);
}

TEST(Inverse, TriangularHelpers)
{
	const uint32_t n = 9;
	double** A = testmat::make(testmat::SPD, n, 600);
	double** F = symLUdecomp(A, n);
	/* L U reproduces A */
	for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) {
		double s = 0;
		for (uint32_t k = 0; k <= std::min(i, j); k++) s += (k == i ? 1.0 : F[i][k]) * F[k][j];
		EXPECT_NEAR(s, A[i][j], 1e-13);
	}
	/* in-place Doolittle and elimination give the same factors */
	double** M = _sseMatrix(n, n, A);
	ASSERT_EQ(LUdecomp(M, n), M);
	double** M2 = _sseMatrix(n, n, A);
	LU(M2, n);
	for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) {
		EXPECT_NEAR(M[i][j], F[i][j], 1e-13);
		EXPECT_NEAR(M2[i][j], F[i][j], 1e-13);
	}
	/* the helper solvers solve A x = b */
	std::vector<double> b(n), y(n), x(n), out(n);
	for (uint32_t i = 0; i < n; i++) b[i] = 1.0 + i;
	Unit_Lower_Triangular_Solve(F, b.data(), y.data(), n);
	EXPECT_EQ(Upper_Triangular_Solve(F, 0, y.data(), x.data(), n, out.data()), 0);
	for (uint32_t i = 0; i < n; i++) {
		double s = 0;
		for (uint32_t j = 0; j < n; j++) s += A[i][j] * out[j];
		EXPECT_NEAR(s, b[i], 1e-12);
	}
	Unit_Lower_Triangular_Solve2(F, 2, y.data(), n);
	EXPECT_EQ(y[0], 0.0); EXPECT_EQ(y[2], 1.0);
	double** B = subsetMatrix(A, 1, 2, 3, 4);
	EXPECT_EQ(B[1][3], A[2][6]);
	deallocMatrix(B, 2, NULL);
	testmat::release(A, n); testmat::release(F, n); testmat::release(M, n); testmat::release(M2, n);
}

TEST(Inverse, KroneckerProducts)
{
	double** A = fromRows({ { 1, 2 } });
	double** B = fromRows({ { 3 }, { 4 } });
	double** K = krnkMM(A, 1, 2, B, 2, 1);
	EXPECT_EQ(K[0][0], 3); EXPECT_EQ(K[0][1], 6); EXPECT_EQ(K[1][0], 4); EXPECT_EQ(K[1][1], 8);
	testmat::release(K, 2); testmat::release(A, 1); testmat::release(B, 2);

	double** S = _sseSymMat(2);
	S[0][0] = 1; S[1][0] = 2; S[1][1] = 3;
	double** I = krnkSI(S, 2, 2);
	/* element (i m + k, j m + l) is S(i, j) when k = l, else 0 */
	for (uint32_t r = 0; r < 4; r++) for (uint32_t c = 0; c <= r; c++) {
		double exp = (r % 2 == c % 2) ? (r / 2 >= c / 2 ? S[r / 2][c / 2] : S[c / 2][r / 2]) : 0.0;
		EXPECT_EQ(I[r][c], exp) << r << "," << c;
	}
	double** T = _sseSymMat(2);
	T[0][0] = 5; T[1][0] = 6; T[1][1] = 7;
	double** SS = krnkSS(S, 2, T, 2);
	auto sym = [](double** M, uint32_t i, uint32_t j) { return i >= j ? M[i][j] : M[j][i]; };
	for (uint32_t r = 0; r < 4; r++) for (uint32_t c = 0; c <= r; c++)
		EXPECT_EQ(SS[r][c], sym(S, r / 2, c / 2) * sym(T, r % 2, c % 2));
	testmat::release(S, 2); testmat::release(T, 2); testmat::release(I, 4); testmat::release(SS, 4);
}

namespace {

struct xNested {
	uint32_t	n;
	double**	A;
	double**	Ra_res[4];
};

int thrNestedInverse(int N_idx, void* Vp_shared, void*, void*)
{
	xNested* Xp = (xNested*)Vp_shared;
	Xp->Ra_res[N_idx] = invSymMat(Xp->A, Xp->n, 1);
	return 0;
}

int distOnce(int N_mode, int N_thread, void*, uint32_t, void* Vp_shared, uint32_t*)
{
	static int N_done = 0;
	(void)Vp_shared;
	if (N_mode == 0) N_done = 0;
	if (N_mode != 1) return 0;
	return N_done++ ? 0 : N_thread;
}

} // namespace

TEST(Inverse, ThreadedSolveInsideAJobStaysOnItsThread)
{
	/* an inverse asked for threads on a pool thread cannot start a job of
	 * its own: it solves on the thread it runs on */
	std::string S_pfx = testmat::tempPrefix();
	xChildResult X = runChild([&] {
		childSetup(S_pfx, 4);
		xNested X_job;
		X_job.n = 50;
		X_job.A = testmat::make(testmat::SPD, 50, 950);
		WORKER()->run(thrNestedInverse, distOnce, &X_job, NULL, 4);
		double** I = invSymMat(X_job.A, 50, 0);
		for (int t = 0; t < 4; t++)
			for (uint32_t i = 0; i < 50; i++) for (uint32_t j = 0; j < 50; j++)
				if (X_job.Ra_res[t][i][j] != I[i][j]) _exit(3);
		WORKER()->clear();
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
}

TEST(Inverse, SingularGeneralMatrixIsReportedNotReturnedAsZero)
{
	/* the general kind's inverse of a singular matrix halts instead of
	 * handing back a zero matrix as if it had succeeded */
	xChildResult X = runChild([] {
		cStdMatrix M(2, 2, (char)0);
		cStdMatrix* I = M.inv();
		(void)I;
	});
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("This matrix is singular"), std::string::npos) << X.S_err;
	EXPECT_NE(X.S_err.find("Singular matrix cannot be inverted"), std::string::npos);
	/* a regular one inverts */
	cStdMatrix A(2, 2, (char)0);
	A.get()[0][0] = 2; A.get()[0][1] = 1; A.get()[1][0] = 1; A.get()[1][1] = 1;
	cStdMatrix* I = A.inv();
	EXPECT_DOUBLE_EQ(I->get()[0][0], 1.0); EXPECT_DOUBLE_EQ(I->get()[0][1], -1.0);
	EXPECT_DOUBLE_EQ(I->get()[1][0], -1.0); EXPECT_DOUBLE_EQ(I->get()[1][1], 2.0);
	delete I;
}
