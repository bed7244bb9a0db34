// The symmetric matrix kind: construction and ownership, arithmetic and
// products, and the inverses (closed forms, Cholesky with the
// log-determinant, the generalised-inverse fallback and its --ginv switch)
// against LAPACK's inverse and Cholesky factor.
#include <gtest/gtest.h>
#include "oracle.h"
#include "../unit/childrun.h"

#include "utils/matrices/sym.h"
#include "utils/matrices/std.h"
#include "utils/inverse.h"
#include "utils/vector.h"
#include "utils/memmgr.h"
#include "global/common.h"
#include "global/option.h"

#include <cmath>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

// Takes the lower triangle packed row by row, diagonal included, so { 1, 2, 3 } stands for [1 2; 2
// 3].
cSymMatrix fromPacked(const std::vector<double>& Ra)
{
	// Solves n(n + 1)/2 = size for n: six values give (sqrt(49) - 1)/2 = 3. The added 0.5 rounds
	// to nearest, so a square root a hair too small doesn't lose a row in the cast.
	uint32_t n = (uint32_t)((std::sqrt(8.0 * Ra.size() + 1) - 1) / 2 + 0.5);
	return cSymMatrix(Ra.data(), n);
}

double at(const cSymMatrix& S, uint32_t i, uint32_t j)
{
	// Row i is read up to column i, so a cell above the diagonal is fetched from its mirror below
	// it.
	return i >= j ? S.get()[i][j] : S.get()[j][i];
}

/* Symmetric test matrix as a cSymMatrix, with its full rows kept */
struct xPair {
	// The declaration order matters: members are initialised in it, and S is built from the rows
	// that A must already hold.
	uint32_t	n;
	double**	A;
	cSymMatrix	S;
	xPair(testmat::Kind K, uint32_t N, uint32_t N_seed) : n(N), A(testmat::make(K, N, N_seed)),
		S(testmat::lower(A, N), N, 0) {}
	// Releases the full rows made in the constructor, so a pair is to be used in place and not
	// copied.
	~xPair() { testmat::release(A, n); }
};

} // namespace

TEST(SymMatrix, InverseMatchesLapackWithLogDet)
{
	// The seed depends on n, so each size gets a matrix of its own.
	for (uint32_t n : { 3u, 8u, 90u }) {
		xPair P(testmat::SPD, n, 800 + n);
		std::vector<double> R = oracle::inverse(P.A, (int)n);
		std::vector<double> L = oracle::cholesky(P.A, (int)n);
		double R_ld = 0;
		// With S = LL' the determinant is the product of the squared diagonal of L, hence twice
		// the sum of its logs.
		for (uint32_t i = 0; i < n; i++) R_ld += 2 * std::log(L[i * n + i]);
		double R_logDet = 0;
		// Starts at a value that is neither 0 nor 1, so the check below also proves that inv wrote
		// the flag.
		char B_ginv = 9;
		cSymMatrix* I = P.S.inv(&R_logDet, &B_ginv, 1);
		EXPECT_EQ(B_ginv, 0);
		EXPECT_NEAR(R_logDet, R_ld, 1e-12 * n);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++)
			EXPECT_NEAR(at(*I, i, j), R[i * n + j], 1e-12);
		// Compared exactly, not within a tolerance: invOnly has to give the same bits as inv.
		cSymMatrix* J = P.S.invOnly();
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++)
			EXPECT_EQ(J->get()[i][j], I->get()[i][j]);
		/* the eigen-based inverse agrees */
		cSymMatrix M_root;
		// One call yields both results: the inverse is returned and its square root is left in
		// M_root.
		cSymMatrix E = P.S.einv(&M_root);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++)
			EXPECT_NEAR(E.get()[i][j], R[i * n + j], 1e-10);
		/* (S^-1/2)^2 = S^-1 */
		cStdMatrix Q = M_root * M_root;
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++)
			EXPECT_NEAR(Q.get()[i][j], R[i * n + j], 1e-10);
		// inv and invOnly hand back heap matrices that the caller must delete, while einv returns
		// by value.
		delete I; delete J;
	}
}

TEST(SymMatrix, InverseEdgeCases)
{
	/* 1 x 1 zero: empty, usedGinv stays 0 */
	cSymMatrix Z = fromPacked({ 0 });
	char B_g = 9;
	cSymMatrix* I = Z.inv(B_g);
	// An empty matrix is how a failed inversion is reported here, so callers have to test row()
	// before reading cells.
	EXPECT_EQ(I->row(), 0u);
	EXPECT_EQ(B_g, 0);
	delete I;
	// With 1 as the last argument the same zero matrix ends the process, so the call needs a
	// child. The casts on NULL select the overload with three arguments.
	xChildResult X = runChild([&] { Z.inv((double*)NULL, (char*)NULL, 1); });
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Matrix is irreversible"), std::string::npos) << X.S_err;

	/* determinant -1: the closed form, log 0, no fallback */
	cSymMatrix N = fromPacked({ 0, 1, 0 });
	double R_ld = 9;
	// [0 1; 1 0] is its own inverse, and the log is taken of the determinant's magnitude: log |-1|
	// = 0.
	I = N.inv(&R_ld, &B_g, 0);
	EXPECT_EQ(B_g, 0);
	EXPECT_EQ(R_ld, 0.0);
	EXPECT_EQ(I->get()[0][0], 0.0); EXPECT_EQ(I->get()[1][0], 1.0); EXPECT_EQ(I->get()[1][1], 0.0);
	delete I;

	/* diag(2, 3, 4) */
	cSymMatrix D = fromPacked({ 2, 0, 3, 0, 0, 4 });
	// The flag pointer may be NULL when the caller doesn't need to know about a fallback.
	I = D.inv(&R_ld, NULL, 0);
	EXPECT_DOUBLE_EQ(R_ld, std::log(24.0));
	EXPECT_DOUBLE_EQ(I->get()[0][0], 0.5); EXPECT_DOUBLE_EQ(I->get()[1][1], 1.0 / 3);
	EXPECT_DOUBLE_EQ(I->get()[2][2], 0.25); EXPECT_EQ(I->get()[2][0], 0.0);
	delete I;

	/* invOnly of a matrix that is not positive definite: empty, the switch untouched */
	X = runChild([] {
		// The exit code tells the parent which check failed; 0 means that the result was empty and
		// the switch still off.
		cSymMatrix A = fromPacked({ -1, 0, 1, 0, 0, 1 });
		cSymMatrix* J = A.invOnly();
		if (J->row() != 0 || ginvSwitchedOn()) _exit(3);
	});
	EXPECT_EQ(X.N_status, 0);
}

TEST(SymMatrix, FallbackSwitchesGinvOn)
{
	// The expected value is minus the log of the product of the nonzero eigenvalues' magnitudes.
	// [1 2; 2 4] has eigenvalues 5 and 0, giving -log 5; diag(-1, 2, 3) gives -log 6.
	struct { std::vector<double> Ra; double R_ld; } Xa[] = {
		{ { 1, 2, 4 }, -std::log(5.0) },				/* determinant 0 */
		{ { -1, 0, 2, 0, 0, 3 }, -std::log(6.0) },		/* s_00 = -1: at once */
	};
	for (auto& C : Xa) {
		xChildResult X = runChild([&] {
			// The switch has to be off at the start, or the later check couldn't show that inv
			// turned it on. Each case therefore gets its own child.
			if (ginvSwitchedOn()) _exit(2);
			cSymMatrix A = fromPacked(C.Ra);
			double R_ld = 0;
			char B_g = 0;
			cSymMatrix* I = A.inv(&R_ld, &B_g, 1);
			// The fallback turns on the switch but must leave the option itself disabled and
			// unassigned.
			if (B_g != 1 || !ginvSwitchedOn() || OPT_ENABLED(ginv) || OPTION()->isAssigned("ginv")) _exit(3);
			if (std::fabs(R_ld - C.R_ld) > 1e-13) _exit(4);
			/* A I A = A */
			uint32_t n = A.row();
			// A I A = A defines a generalised inverse and holds for singular A too, where A I = 1
			// can't be asked for.
			for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) {
				double s = 0;
				for (uint32_t k = 0; k < n; k++) for (uint32_t l = 0; l < n; l++)
					s += at(A, i, k) * at(*I, k, l) * at(A, l, j);
				if (std::fabs(s - at(A, i, j)) > 1e-13) _exit(5);
			}
		});
		EXPECT_EQ(X.N_status, 0) << X.S_err;
	}
	/* [1 2; 2 4]: (1/25) [1 2; 2 4] */
	xChildResult X = runChild([] {
		cSymMatrix A = fromPacked({ 1, 2, 4 });
		cSymMatrix* I = A.inv();
		// [1 2; 2 4] has rank 1 and eigenvalue 5, so its generalised inverse is the matrix divided
		// by 5 squared.
		if (std::fabs(I->get()[1][0] - 2.0 / 25) > 1e-16) _exit(3);
		cSymMatrix* G = A.ginv();
		if (G->get()[1][1] != I->get()[1][1]) _exit(4);
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
}

TEST(SymMatrix, ConstructionAndOwnership)
{
	// KORVAN_NAN as the off-diagonal value gives zeros there, not NaN cells.
	cSymMatrix A(2.0, KORVAN_NAN, 3);
	for (uint32_t i = 0; i < 3; i++) for (uint32_t j = 0; j < 3; j++) EXPECT_EQ(at(A, i, j), i == j ? 2.0 : 0.0);
	cSymMatrix B(KORVAN_NAN, 2);
	EXPECT_EQ(B.sum(), 0.0);
	cSymMatrix C(1.5, 2);
	// sum() covers the full square, so the off-diagonal value counts twice: 4 * 1.5 = 6.
	EXPECT_EQ(C.sum(), 6.0);
	EXPECT_EQ(C.kind(), 1);
	// The casts choose the constructor that fills the triangle with random whole numbers from -500
	// to 499.
	cSymMatrix R((uint32_t)4, (char)1);
	for (uint32_t i = 0; i < 4; i++) for (uint32_t j = 0; j <= i; j++) {
		EXPECT_GE(R.get()[i][j], -500); EXPECT_LE(R.get()[i][j], 499);
		EXPECT_EQ(R.get()[i][j], std::floor(R.get()[i][j]));
	}
	/* moves hand the rows over; the source keeps reading them */
	cSymMatrix M = fromPacked({ 1, 2, 3 });
	double** Ra_rows = M.get();
	cSymMatrix M2(std::move(M));
	EXPECT_EQ(M2.get(), Ra_rows);
	EXPECT_EQ(M.get(), Ra_rows);
	cSymMatrix M3;
	M3 = std::move(M2);
	EXPECT_EQ(M3.get(), Ra_rows);
	/* a moved view stays a view: the rows are released once, by their owner */
	{
		// The last argument 1 makes V a view. The block ends before M3 is read again, so a view
		// that released the rows would show up there.
		cSymMatrix V(Ra_rows, 2, 1);
		cSymMatrix V2(std::move(V));
		cSymMatrix V3;
		V3 = std::move(V2);
	}
	EXPECT_EQ(M3.get()[1][0], 2.0);
	/* copies are deep */
	cSymMatrix K;
	K = M3;
	EXPECT_NE(K.get(), M3.get());
	// Writing to the copy and reading the source proves that the cells aren't shared.
	K.get()[0][0] = 9;
	EXPECT_EQ(M3.get()[0][0], 1.0);
	cSymMatrix* L = M3.clone();
	EXPECT_EQ(L->get()[1][1], 3.0);
	delete L;
	/* r2v_ptr views */
	cVector V = M3.r2v_ptr(-1);
	EXPECT_EQ(V.size(), 2u);
	EXPECT_EQ(V.get(), M3.get()[1]);
	xChildResult X = runChild([&] { M3.r2v_ptr(2); });
	EXPECT_NE(X.S_err.find("Too large/small row index[2] requested"), std::string::npos) << X.S_err;
	X = runChild([&] { M3.r2v_ptr(-3); });
	EXPECT_NE(X.S_err.find("Too large/small row index[-3] requested"), std::string::npos);
	X = runChild([&] { M3.setR("x"); });
	EXPECT_NE(X.S_err.find("USE_R is required"), std::string::npos);
	M3.rem();
	EXPECT_EQ(M3.row(), 0u);
}

TEST(SymMatrix, ArithmeticAndProducts)
{
	cSymMatrix S = fromPacked({ 1, 2, 3 });
	/* tM is L'L of the stored triangle, Mt the square */
	cSymMatrix T = S.tM(), Q = S.Mt();
	// The stored triangle is L = [1 0; 2 3], so L'L has 1 + 4 = 5, 2 * 3 = 6 and 9.
	EXPECT_EQ(at(T, 0, 0), 5); EXPECT_EQ(at(T, 1, 0), 6); EXPECT_EQ(at(T, 1, 1), 9);
	EXPECT_EQ(at(Q, 0, 0), 5); EXPECT_EQ(at(Q, 1, 0), 8); EXPECT_EQ(at(Q, 1, 1), 13);
	EXPECT_EQ(S.tr2(), 18.0);
	EXPECT_EQ(S.normF(), 18.0);
	EXPECT_EQ(S.tr(Q), 1 * 5 + 2 * 2 * 8 + 3 * 13.0);
	EXPECT_EQ(S.tr(), 4.0);
	EXPECT_EQ(S.sum(), 8.0);
	EXPECT_EQ(S.mean(), 2.0);

	cSymMatrix O(1.0, 2);
	double R_tot = 0;
	// The factor 2 scales the row sums, 2 * 2 = 4, but not the total, which stays 4 * 1.
	cVector V = O.sumR(&R_tot, 2.0);
	EXPECT_EQ(V.get()[0], 4.0); EXPECT_EQ(V.get()[1], 4.0);
	EXPECT_EQ(R_tot, 4.0);
	cVector W = S.diagInv2vec();
	EXPECT_EQ(W.get()[1], 1.0 / 3);
	cVector MR = S.meanR();
	EXPECT_EQ(MR.get()[0], 1.5);

	cSymMatrix* P = S + 1.0;
	EXPECT_EQ(at(*P, 0, 1), 3.0);
	delete P;
	P = S * 2.0;
	EXPECT_EQ(at(*P, 1, 1), 6.0);
	delete P;
	P = S - 1.0;
	EXPECT_EQ(at(*P, 0, 0), 0.0);
	delete P;
	// subI(2) is I - 2S: 1 - 2 = -1, -2 * 2 = -4 and 1 - 6 = -5.
	cSymMatrix U = S.subI(2.0);
	EXPECT_EQ(at(U, 0, 0), -1.0); EXPECT_EQ(at(U, 1, 0), -4.0); EXPECT_EQ(at(U, 1, 1), -5.0);
	cSymMatrix S2 = S + S;
	S2 -= S;
	EXPECT_EQ(S2.normF(S), 0.0);
	S2 /= 2.0;
	S2 *= 4.0;
	S2 += 1.0;
	S2 -= 1.0;
	EXPECT_EQ(at(S2, 1, 0), 4.0);
	S2.subIself();
	EXPECT_EQ(at(S2, 0, 0), -1.0); EXPECT_EQ(at(S2, 1, 0), -4.0);
	S2.neg();
	S2.setDiag(7);
	S2.addDiag(1);
	EXPECT_EQ(at(S2, 1, 1), 8.0); EXPECT_EQ(at(S2, 1, 0), 4.0);
	EXPECT_EQ(S.det(), 0.0);

	/* products with general matrices */
	cStdMatrix M(2, 3, (char)0);
	for (uint32_t i = 0; i < 2; i++) for (uint32_t j = 0; j < 3; j++) M.get()[i][j] = i + 2.0 * j;
	cStdMatrix SM = S * M;
	for (uint32_t i = 0; i < 2; i++) for (uint32_t j = 0; j < 3; j++)
		EXPECT_EQ(SM.get()[i][j], at(S, i, 0) * M.get()[0][j] + at(S, i, 1) * M.get()[1][j]);
	cStdMatrix Mt3(3, 2, (char)0);
	for (uint32_t i = 0; i < 3; i++) for (uint32_t j = 0; j < 2; j++) Mt3.get()[i][j] = i - j;
	cStdMatrix SMt = S.mt(Mt3);
	for (uint32_t i = 0; i < 2; i++) for (uint32_t j = 0; j < 3; j++)
		EXPECT_EQ(SMt.get()[i][j], at(S, i, 0) * Mt3.get()[j][0] + at(S, i, 1) * Mt3.get()[j][1]);
	cStdMatrix SS = S * Q;
	EXPECT_EQ(SS.get()[0][1], 1 * 8 + 2 * 13.0);
	cSymMatrix SBS = S.MMt(Q);
	// S Q S' is checked from the product SS = S Q already at hand, times row 0 of S.
	EXPECT_EQ(at(SBS, 1, 0), SS.get()[1][0] * 1 + SS.get()[1][1] * 2);
	cStdMatrix Sq(2, 2, 1.0);
	cStdMatrix D = S - Sq;
	EXPECT_EQ(D.get()[0][1], 1.0);
	EXPECT_EQ(S.normF(Sq), 0 + 1 + 1 + 4.0);
	cVector v(1.0, 2);
	cVector Sv = S * v;
	EXPECT_EQ(Sv.get()[0], 3.0); EXPECT_EQ(Sv.get()[1], 5.0);
	cSymMatrix* K = S.krnk(S);
	EXPECT_EQ(K->row(), 4u);
	// Cell (3, 0) of the Kronecker product is s_10 * s_10.
	EXPECT_EQ(at(*K, 3, 0), 2.0 * 2.0);
	delete K;

	xChildResult X = runChild([&] { cVector w(1.0, 3); S * w; });
	EXPECT_NE(X.S_err.find("Incorrect dimension"), std::string::npos);
	X = runChild([&] { S * Mt3; });
	EXPECT_NE(X.S_err.find("Incorrect dimension"), std::string::npos);
}

TEST(SymMatrix, EigenSqrtSubset)
{
	cSymMatrix A = fromPacked({ 1, 2, 1 });	/* eigenvalues 3 and -1 */
	cVector e = A.eigen();
	EXPECT_NEAR(e.get()[0], 3.0, 1e-15);
	// The eigenvalue -1 comes back as 0, after the larger one.
	EXPECT_EQ(e.get()[1], 0.0);
	cStdMatrix V;
	cVector e2 = A.eigen(V);
	EXPECT_EQ(V.row(), 2u);
	EXPECT_NEAR(V.get()[0][0], V.get()[1][0], 1e-15);	/* (1, 1)/sqrt 2, a column */
	xPair P(testmat::SPD, 12, 900);
	cSymMatrix* R = P.S.sqrt();
	cStdMatrix RR = (*R) * (*R);
	for (uint32_t i = 0; i < 12; i++) for (uint32_t j = 0; j < 12; j++)
		EXPECT_NEAR(RR.get()[i][j], P.A[i][j], 1e-12);
	/* from a given decomposition */
	cStdMatrix W;
	cVector ev = P.S.eigen(W);
	// sqrt and inv each get their own eigenvalues, so neither result depends on what the other
	// does to its array.
	cVector ev2 = ev.clone();
	cSymMatrix* R2 = P.S.sqrt(W.get(), ev.get(), 12);
	cSymMatrix* I2 = P.S.inv(W.get(), ev2.get(), 12);
	std::vector<double> Inv = oracle::inverse(P.A, 12);
	for (uint32_t i = 0; i < 12; i++) for (uint32_t j = 0; j <= i; j++) {
		EXPECT_NEAR(R2->get()[i][j], R->get()[i][j], 1e-13);
		EXPECT_NEAR(I2->get()[i][j], Inv[i * 12 + j], 1e-11);
	}
	delete R; delete R2; delete I2;
	cSymMatrix B = fromPacked({ 1, 2, 3, 4, 5, 6 });
	const char mask[3] = { 1, 0, 1 };
	// Keeps the rows and columns whose mask equals the second argument: 0 and 2 here, and row 1
	// alone when it is 0.
	cSymMatrix* S1 = B.subset(mask, 1);
	EXPECT_EQ(S1->row(), 2u);
	EXPECT_EQ(at(*S1, 0, 0), 1.0); EXPECT_EQ(at(*S1, 1, 0), 4.0); EXPECT_EQ(at(*S1, 1, 1), 6.0);
	cSymMatrix* S0 = B.subset(mask, 0);
	EXPECT_EQ(S0->row(), 1u);
	EXPECT_EQ(at(*S0, 0, 0), 3.0);
	delete S1; delete S0;
}

TEST(SymMatrix, FileWritesTheFullSquare)
{
	std::string S_pfx = testmat::tempPrefix();
	xChildResult X = runChild([&] {
		// Set inside the child, so the parent's output prefix stays as it was; S_pfx outlives the
		// call and keeps the pointer valid.
		OPTION()->S_out = (char*)S_pfx.c_str();
		cSymMatrix A = fromPacked({ 1, 2, 3 });
		A.file("s");
		A.fmtfile("s%d", 2);
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
	EXPECT_EQ(testmat::slurp(S_pfx + ".s"), "1\t2\t\n2\t3\t\n");
	EXPECT_EQ(testmat::slurp(S_pfx + ".s2"), "1\t2\t\n2\t3\t\n");
}
