// Triple products, quadratic forms, masked dot products and traces, and the
// kernels on lower-triangle storage, against plain triple loops.
#include <gtest/gtest.h>
#include "childrun.h"

#include "utils/matprod.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "global/common.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace PRAXEL;

namespace {

/* A dense test matrix with its own copy for the reference loops */
struct xMat {
	// M holds r row pointers of c entries each, and the object owns them until its destructor
	// runs.
	uint32_t	r, c;
	double**	M;
	// The fixed seed gives the same matrix on each run, so a failure can be repeated. The entries
	// are whole numbers from -5 to 5 held as doubles.
	xMat(uint32_t R, uint32_t C, uint32_t N_seed) : r(R), c(C) {
		std::mt19937 G(N_seed);
		std::uniform_int_distribution<int> U(-5, 5);
		M = _sseMatrix(r, c);
		for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) M[i][j] = U(G);
	}
	// Copying an xMat would copy just the pointer, and both destructors would free the same rows,
	// so the tests hand out M or a reference instead.
	~xMat() { deallocMatrix(M, r, (void*)1); }
	double operator()(uint32_t i, uint32_t j) const { return M[i][j]; }
};

/* Symmetric test matrix: full rows and lower-triangle rows */
struct xSym {
	uint32_t	n;
	// F feeds the reference loops and the kernels that read full rows.
	double**	F;
	// L holds the same values for the lower-triangle kernels. Row i is filled for columns 0 to i
	// alone, so no reader may go past the diagonal.
	double**	L;
	xSym(uint32_t N, uint32_t N_seed) : n(N) {
		std::mt19937 G(N_seed);
		std::uniform_int_distribution<int> U(-5, 5);
		F = _sseMatrix(n, n);
		L = _sseSymMat(n);
		// Each pair with j <= i is drawn once and stored in three places, so F is symmetric by
		// construction and agrees with L.
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++)
			F[i][j] = F[j][i] = L[i][j] = U(G);
	}
	~xSym() { deallocMatrix(F, n, (void*)1); deallocMatrix(L, n, (void*)1); }
};

/* Reference product of row-pointer operands */
std::vector<double> ref(double** A, uint32_t r, uint32_t k, double** B, uint32_t c, bool B_bT = false)
{
	// The result is one flat row-major array of r * c entries, and k is the dimension both
	// operands share. With B_bT set, B is read as B[j][l], so it must have c rows and k columns
	// and the result is A B'.
	std::vector<double> R(r * c, 0.0);
	for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++)
		for (uint32_t l = 0; l < k; l++) R[i * c + j] += A[i][l] * (B_bT ? B[j][l] : B[l][j]);
	return R;
}

// Turns a flat reference back into row pointers so that it can be an operand of the next ref()
// call, which is how the triple products are built. The caller frees the rows.
double** toRows(const std::vector<double>& R, uint32_t r, uint32_t c)
{
	double** M = _sseMatrix(r, c);
	for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) M[i][j] = R[i * c + j];
	return M;
}

/* The integer-valued operands make every product exact */
void expectEq(double** M, const std::vector<double>& R, uint32_t r, uint32_t c, bool B_lower = false)
{
	// With B_lower the columns stop at the diagonal, 21 of the 36 entries for a 6 x 6 result,
	// while c remains the stride of R. A failed ASSERT_EQ leaves this helper but not the test that
	// called it.
	for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < (B_lower ? i + 1 : c); j++)
		ASSERT_EQ(M[i][j], R[i * c + j]) << i << "," << j;
}

// As a number this pattern is a NaN, so it is useful solely as a bit mask: AND with it keeps every
// bit of the other operand, while AND with 0.0 clears them all.
const double ALL = []() { double v; uint64_t b = ~(uint64_t)0; memcpy(&v, &b, 8); return v; }();

} // namespace

TEST(TripleProd, TripleProducts)
{
	// One column makes C a plain vector, and six make the result wider than the 5 x 4 intermediate
	// product.
	for (uint32_t N_cC : { 1u, 6u }) {
		xMat A(5, 7, 1), B(7, 4, 2), C(4, N_cC, 3);
		double** AB = toRows(ref(A.M, 5, 7, B.M, 4), 5, 4);
		std::vector<double> ABC = ref(AB, 5, 4, C.M, N_cC);
		double** R = sseMMM(A.M, 5, 7, B.M, 7, 4, C.M, 4, N_cC);
		expectEq(R, ABC, 5, N_cC);
		deallocMatrix(R, 5, (void*)1);
		// A B C is 5 x 1 or 5 x 6 here, not square, so the two versions are compared with each
		// other and not with a reference trace.
		EXPECT_EQ(diagSum3matrix(A.M, 5, 7, B.M, 7, 4, C.M, 4, N_cC),
			diagSum3matrixSSE(A.M, 5, 7, B.M, 7, 4, C.M, 4, N_cC));
		deallocMatrix(AB, 5, (void*)1);
	}
	/* A diag(d) B */
	xMat A(3, 4, 4), B(4, 5, 5);
	// 0.5 is a power of two, so the sums stay exact and can still be compared with EXPECT_EQ.
	const double d[4] = { 1, -2, 3, 0.5 };
	double** R = sseMDM(A.M, 3, 4, d, B.M, 4, 5);
	for (uint32_t i = 0; i < 3; i++) for (uint32_t j = 0; j < 5; j++) {
		double s = 0;
		for (uint32_t k = 0; k < 4; k++) s += A(i, k) * d[k] * B(k, j);
		EXPECT_EQ(R[i][j], s);
	}
	deallocMatrix(R, 3, (void*)1);
	/* A S B */
	xSym S(4, 6);
	double** AS = toRows(ref(A.M, 3, 4, S.F, 4), 3, 4);
	// The kernel gets the lower triangle L, while the reference above used the full rows F of the
	// same matrix.
	R = sseMSM(A.M, 3, 4, S.L, 4, B.M, 4, 5);
	expectEq(R, ref(AS, 3, 4, B.M, 5), 3, 5);
	deallocMatrix(R, 3, (void*)1);
	deallocMatrix(AS, 3, (void*)1);
}

TEST(TripleProd, TransposedTripleProducts)
{
	// C shares its column count with B, as A B C' needs, and has 9 rows so that the 6 x 9 result
	// shows swapped dimensions. Bsq is square because A B A' requires it.
	xMat A(6, 5, 7), B(5, 3, 8), C(9, 3, 9), Bsq(5, 5, 10);
	double** AB = toRows(ref(A.M, 6, 5, B.M, 3), 6, 3);
	double** R = sseMMMt(A.M, 6, 5, B.M, 5, 3, C.M, 9, 3);
	expectEq(R, ref(AB, 6, 3, C.M, 9, true), 6, 9);
	deallocMatrix(R, 6, (void*)1);
	/* C null means C = A */
	double** ABsq = toRows(ref(A.M, 6, 5, Bsq.M, 5), 6, 5);
	std::vector<double> ABAt = ref(ABsq, 6, 5, A.M, 6, true);
	R = sseMMMt(A.M, 6, 5, Bsq.M, 5, 5, NULL, 6, 5);
	expectEq(R, ABAt, 6, 6);
	deallocMatrix(R, 6, (void*)1);
	// Leaving the last three arguments out selects the form checked on the lower triangle alone,
	// whereas the explicit NULL with 6 and 5 above fills all 36 entries.
	R = sseMMMt(A.M, 6, 5, Bsq.M, 5, 5);
	expectEq(R, ABAt, 6, 6, true);
	deallocMatrix(R, 6, (void*)1);
	/* A diag(d) B' and M diag(1) M' = M M' */
	const double d[5] = { 2, -1, 0, 1, 3 };
	xMat D(4, 5, 11);
	R = sseMDMt(A.M, 6, 5, d, D.M, 4, 5);
	for (uint32_t i = 0; i < 6; i++) for (uint32_t j = 0; j < 4; j++) {
		double s = 0;
		for (uint32_t k = 0; k < 5; k++) s += A(i, k) * d[k] * D(j, k);
		EXPECT_EQ(R[i][j], s);
	}
	deallocMatrix(R, 6, (void*)1);
	const double one[5] = { 1, 1, 1, 1, 1 };
	std::vector<double> AAt = ref(A.M, 6, 5, A.M, 6, true);
	// As with sseMMMt, spelling out the NULL gives the full square, and the shorter call below is
	// checked on the lower triangle.
	R = sseMDMt(A.M, 6, 5, one, NULL, 0, 0);
	expectEq(R, AAt, 6, 6);
	deallocMatrix(R, 6, (void*)1);
	R = sseMDMt(A.M, 6, 5, one);
	expectEq(R, AAt, 6, 6, true);
	deallocMatrix(R, 6, (void*)1);
	/* tr(A B C') */
	double R_tr = 0;
	// A B is 6 x 3 and C is 9 x 3, so the trace runs over the first 6 rows and rows 6 to 8 of C do
	// not enter.
	for (uint32_t i = 0; i < 6; i++) for (uint32_t j = 0; j < 3; j++) R_tr += AB[i][j] * C(i, j);
	// The trailing 1 makes the third operand count as transposed.
	EXPECT_EQ(diagSum3matrixSSE(A.M, 6, 5, B.M, 5, 3, C.M, 9, 3, 1), R_tr);
	deallocMatrix(AB, 6, (void*)1);
	deallocMatrix(ABsq, 6, (void*)1);

	// A dimension error ends the process with status 1, so the call runs in a child and its stderr
	// is searched. D is passed as 4 x 4, whose 4 columns do not match the 5 of A.
	xChildResult X = runChild([&] { sseMDMt(A.M, 6, 5, d, D.M, 4, 4); });
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("source wants [5] but target have [4]"), std::string::npos) << X.S_err;
	// Here the 4 rows of D clash with the 5 columns of A, since B is not transposed in this
	// product.
	X = runChild([&] { sseMDM(A.M, 6, 5, d, D.M, 4, 5); });
	EXPECT_NE(X.S_err.find("Dimension error on [MDM], source wants [5] but target have [4]"),
		std::string::npos) << X.S_err;
	X = runChild([&] { xSym S(5, 1); sseMSM(A.M, 6, 5, S.L, 5, D.M, 4, 5); });
	EXPECT_NE(X.S_err.find("Can't do matrix multplication, C(mat1)=[5] != [4]=R(mat2)"),
		std::string::npos) << X.S_err;
}

TEST(TripleProd, QuadraticFormsAndDots)
{
	xSym S(5, 12);
	const double v[5] = { 1, -2, 3, 0, 2 }, w[5] = { 2, 1, -1, 4, 1 };
	double R_vSw = 0, R_vSv = 0;
	for (int i = 0; i < 5; i++) for (int j = 0; j < 5; j++) {
		R_vSw += v[i] * S.F[i][j] * w[j];
		R_vSv += v[i] * S.F[i][j] * v[j];
	}
	EXPECT_EQ(multVMV(v, S.F, 5, w), R_vSw);
	EXPECT_EQ(multVMV(v, S.F, 5), R_vSv);
	EXPECT_EQ(sseVpMpV(v, S.F, 5), multVMV(v, S.F, 5));
	EXPECT_EQ(sseVpMpV(v, S.F, 5, w), R_vSw);
	EXPECT_EQ(sseVpSpV(v, S.L, 5, w), R_vSw);
	EXPECT_EQ(sseVpSpV(v, S.L, 5), R_vSv);
	/* a mask selecting 0 and 2: the form of the 2 x 2 sub-matrix */
	const double mask[5] = { ALL, 0, ALL, 0, 0 };
	// The off-diagonal term counts twice because S[0][2] and S[2][0] are equal, and the mask drops
	// both rows and columns of S.
	double R_sub = v[0] * S.F[0][0] * v[0] + 2 * v[0] * S.F[0][2] * v[2] + v[2] * S.F[2][2] * v[2];
	EXPECT_EQ(sseVpSpV(v, S.L, 5, NULL, mask), R_sub);
	/* the full-matrix form restricts columns only */
	double R_col = 0;
	// All five rows stay in this sum, so it differs from R_sub by the terms of rows 1, 3 and 4.
	for (int i = 0; i < 5; i++) for (int j : { 0, 2 }) R_col += v[i] * S.F[i][j] * v[j];
	EXPECT_EQ(sseVpMpV(v, S.F, 5, NULL, mask), R_col);

	const double a[3] = { 1, -9, 2 }, b[3] = { 3, 4, -9 };
	// A pair is skipped when either side is -9, which leaves 1 * 3 = 3. With one vector the
	// squares give 1 + 4 = 5, while multVV keeps the -9 and gives 1 + 81 + 4 = 86.
	EXPECT_EQ(sseVVmiss(a, 3, b), 3.0);
	EXPECT_EQ(sseVVmiss(a, 3), 5.0);
	EXPECT_EQ(multVV(a, 3), 86.0);
	EXPECT_EQ(multVV(a, 0, b), 0.0);
	// Entries 0 and 2 are selected: 1 + 9 = 10 for v with itself, and 1 * 2 + 3 * -1 = -1 against
	// w.
	EXPECT_EQ(sseVVsel(mask, v, 5), 10.0);
	EXPECT_EQ(sseVVsel(mask, v, 5, w), -1.0);
	const double c5[5] = { 1, -9, 2, -9, 4 };
	EXPECT_EQ(sseVVmiss(c5, 5, w), 2.0 - 2.0 + 4.0);
}

TEST(TripleProd, DiagonalsAndTraces)
{
	xMat A(2, 3, 13), B(3, 2, 14);
	double R_tr = 0;
	for (uint32_t i = 0; i < 2; i++) for (uint32_t k = 0; k < 3; k++) R_tr += A(i, k) * B(k, i);
	EXPECT_EQ(diagSum2matrix(A.M, 2, 3, B.M, 3, 2), R_tr);
	xSym S(4, 15);
	double* d = sseSdiag(S.L, 4);
	// sseSdiag accepts full rows as well as lower-triangle rows, since the diagonal sits at [i][i]
	// in both.
	double* d2 = sseSdiag(S.F, 4);
	double* d3 = sseMdiag(A.M, 2, 3);
	for (uint32_t i = 0; i < 4; i++) { EXPECT_EQ(d[i], S.F[i][i]); EXPECT_EQ(d2[i], d[i]); }
	EXPECT_EQ(d3[1], A(1, 1));
	EXPECT_EQ(diagSum(S.F, 4), d[0] + d[1] + d[2] + d[3]);
	double** D = diagMatrix(d, 4);
	// D is read up to the diagonal, so nothing is checked above it.
	for (uint32_t i = 0; i < 4; i++) for (uint32_t j = 0; j <= i; j++) EXPECT_EQ(D[i][j], i == j ? d[i] : 0.0);
	deallocMatrix(D, 4, (void*)1);
	free(d); free(d2); free(d3);
	double** MtM = multMtM(A.M, 2, 3);
	for (uint32_t i = 0; i < 3; i++) for (uint32_t j = 0; j < 3; j++)
		EXPECT_EQ(MtM[i][j], A(0, i) * A(0, j) + A(1, i) * A(1, j));
	deallocMatrix(MtM, 3, (void*)1);
	double** MMt = multMMt(A.M, 2, 3);
	std::vector<double> R = ref(A.M, 2, 3, A.M, 2, true);
	expectEq(MMt, R, 2, 2);
	deallocMatrix(MMt, 2, NULL);
	const double Ra_v[3] = { 2, -1, 3 };
	double* mv = multMV(A.M, 2, 3, Ra_v);
	EXPECT_EQ(mv[1], A(1, 0) * 2 - A(1, 1) + A(1, 2) * 3);
	free(mv);
	SP1(A.M, 2, 1, 2);
}

TEST(SymKernels, VectorProducts)
{
	xSym S(7, 20);
	std::vector<double> v = { 1, 2, -1, 3, 0, -2, 5 };
	std::vector<double> ref7(7, 0.0);
	// S is symmetric, so v'S and S v have the same entries and one reference serves both kernels.
	for (int i = 0; i < 7; i++) for (int j = 0; j < 7; j++) ref7[i] += S.F[i][j] * v[j];
	double* r = sseVpS(v.data(), 7, S.L, 7);
	double* r2 = sseSpV(S.L, 7, v.data());
	for (int i = 0; i < 7; i++) { EXPECT_EQ(r[i], ref7[i]); EXPECT_EQ(r2[i], ref7[i]); }
	// The 99 filling exposes an entry the kernel fails to write.
	std::vector<double> out(7, 99.0);
	// The cast picks the overload that takes a mask; a bare NULL could also match the one taking a
	// count, which is used below with 3u.
	sseVpS(v.data(), 7, S.L, 7, (const double*)NULL, out.data());
	for (int i = 0; i < 7; i++) EXPECT_EQ(out[i], ref7[i]);
	std::vector<double> first(3, 99.0);
	sseVpS(v.data(), 7, S.L, 7, 3u, first.data());
	for (int i = 0; i < 3; i++) EXPECT_EQ(first[i], ref7[i]);
	free(r); free(r2);
	/* mask (all bits, 0, all bits) on 3 x 3 */
	xSym T(3, 21);
	const double m[3] = { ALL, 0, ALL }, u[3] = { 2, 5, -1 };
	// Entry 1 is masked as input and as output: u[1] = 5 adds nothing to t[0] or t[2], and t[1] is
	// 0.
	double* t = sseVpS(u, 3, T.L, m);
	EXPECT_EQ(t[0], T.F[0][0] * u[0] + T.F[0][2] * u[2]);
	EXPECT_EQ(t[1], 0.0);
	EXPECT_EQ(t[2], T.F[2][0] * u[0] + T.F[2][2] * u[2]);
	free(t);
	xChildResult X = runChild([&] { sseVpS(v.data(), 6, S.L, 7); });
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Vector size[6] is not match to the size of symmetric matrix[7]"),
		std::string::npos) << X.S_err;
}

TEST(SymKernels, MatrixProducts)
{
	xSym A(6, 22), B(6, 23);
	xMat M(4, 6, 24), N(6, 3, 25);
	std::vector<double> AB = ref(A.F, 6, 6, B.F, 6);
	double** R = sseSpS(A.L, 6, B.L, 6);
	expectEq(R, AB, 6, 6);
	bool B_sym = true;
	// One unequal pair is enough, and the fixed seeds decide that there is one.
	for (int i = 0; i < 6; i++) for (int j = 0; j < i; j++) if (R[i][j] != R[j][i]) B_sym = false;
	EXPECT_FALSE(B_sym) << "the product of two symmetric matrices is not symmetric";
	deallocMatrix(R, 6, (void*)1);
	double** ABf = toRows(AB, 6, 6);
	std::vector<double> ABA = ref(ABf, 6, 6, A.F, 6);
	R = sseSSS(A.L, 6, B.L, 6);
	expectEq(R, ABA, 6, 6);
	// A B A equals its own transpose when A and B are symmetric, so both triangles must match
	// exactly.
	for (int i = 0; i < 6; i++) for (int j = 0; j < i; j++) EXPECT_EQ(R[i][j], R[j][i]);
	deallocMatrix(R, 6, (void*)1);
	/* lower triangle of (A B) A through sym_sseMS */
	R = sym_sseMS(ABf, 6, 6, A.L, 6);
	expectEq(R, ABA, 6, 6, true);
	deallocMatrix(R, 6, (void*)1);
	deallocMatrix(ABf, 6, (void*)1);
	// With one operand the product is A A, which is symmetric, and the lower triangle describes it
	// completely.
	R = sseSpS(A.L, 6);
	expectEq(R, ref(A.F, 6, 6, A.F, 6), 6, 6, true);
	deallocMatrix(R, 6, (void*)1);
	R = sseMpS(M.M, 4, 6, A.L, 6);
	expectEq(R, ref(M.M, 4, 6, A.F, 6), 4, 6);
	deallocMatrix(R, 4, (void*)1);
	R = sseSpM(A.L, 6, N.M, 6, 3);
	expectEq(R, ref(A.F, 6, 6, N.M, 3), 6, 3);
	deallocMatrix(R, 6, (void*)1);
	R = sseSpMt(A.L, 6, M.M, 4, 6);
	expectEq(R, ref(A.F, 6, 6, M.M, 4, true), 6, 4);
	deallocMatrix(R, 6, (void*)1);
	double** MS = toRows(ref(M.M, 4, 6, A.F, 6), 4, 6);
	R = sseMSMt(M.M, 4, 6, A.L, 6);
	expectEq(R, ref(MS, 4, 6, M.M, 4, true), 4, 4, true);
	deallocMatrix(R, 4, (void*)1);
	deallocMatrix(MS, 4, (void*)1);

	// Each entry pairs a call that has one wrong dimension with the text it must print; N_form
	// selects the case in the switch below.
	struct { int N_form; const char* S_msg; } Xa[] = {
		{ 0, "Dimension error on [matrix multiplication], source wants [6] but target have [5]" },
		{ 1, "Column size of first matrix [5] is not match with dimension of second symmetric matrix [6]" },
		{ 2, "Row size of second matrix [5] is not match with dimension of first symmetric matrix [6]" },
		{ 3, "First matrix must be square, but dimension is [4*6]" },
		{ 4, "Dimension error on [matrix multiplication], source wants [6] but target have [5]" },
	};
	for (auto& C : Xa) {
		xChildResult X = runChild([&] {
			switch (C.N_form) {
			case 0: sseSpS(A.L, 6, B.L, 5); break;
			case 1: sseMpS(M.M, 4, 5, A.L, 6); break;
			case 2: sseSpM(A.L, 6, N.M, 5, 3); break;
			// The 6 columns of M fit A, so it is the 4 x 6 shape itself that is refused.
			case 3: sym_sseMS(M.M, 4, 6, A.L, 6); break;
			case 4: sseSpMt(A.L, 6, M.M, 4, 5); break;
			}
		});
		EXPECT_EQ(X.N_status, 1);
		EXPECT_NE(X.S_err.find(C.S_msg), std::string::npos) << X.S_err;
	}
}

TEST(SymKernels, PrincipalSubset)
{
	xSym A(5, 26);
	const char mask[5] = { 1, 0, 1, 1, 0 };
	// Picks the rows and columns whose mask entry equals 1, and the last argument is the size
	// expected. Indices 0, 2 and 3 qualify, so R[2][1] is A[3][2].
	double** R = sseSsubsetRect(A.L, 5, mask, 1, 3);
	const uint32_t idx[3] = { 0, 2, 3 };
	for (uint32_t i = 0; i < 3; i++) for (uint32_t j = 0; j <= i; j++) EXPECT_EQ(R[i][j], A.F[idx[i]][idx[j]]);
	deallocMatrix(R, 3, (void*)1);
	// The value 0 occurs at indices 1 and 4, two entries where three are asked for.
	xChildResult X = runChild([&] { sseSsubsetRect(A.L, 5, mask, 0, 3); });
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Invalid subset making, desired [3] but subsetted [2]"),
		std::string::npos) << X.S_err;
}
