// Dense reference matrices for the matrix-family tests: std::vector rows,
// conversions to and from the matrix kinds and raw storage, plain-loop
// products and comparisons with a tolerance.
#ifndef KORVAN_TESTS_DENSETEST_H
#define KORVAN_TESTS_DENSETEST_H

#include <gtest/gtest.h>

#include "utils/vector.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"

#include <cstdlib>
#include <vector>

namespace densetest {

using namespace PRAXEL;

// Row-major: X[i][j] is row i, column j. The helpers take the width from the first row, so all
// rows must have equal length; nothing here checks that.
typedef std::vector<std::vector<double>> tDense;

inline tDense zeros(uint32_t r, uint32_t c) { return tDense(r, std::vector<double>(c, 0.0)); }

// Reseeds the global rand() on each call, so the same seed and shape give the same matrix again
// within a build. Two operands that should differ need different seeds.
inline tDense randDense(uint32_t r, uint32_t c, unsigned N_seed)
{
	srand(N_seed);
	tDense X = zeros(r, c);
	// rand() % 2001 - 1000 lies in -1000..1000, so entries run from -10 to 10 in steps of 0.01; a
	// draw of 1234 gives 2.34.
	for (auto& R : X)
		for (auto& x : R) x = (double)(rand() % 2001 - 1000) / 100.0;
	return X;
}

inline tDense randSymDense(uint32_t n, unsigned N_seed)
{
	tDense X = randDense(n, n, N_seed);
	// The lower triangle wins: X[2][0] overwrites X[0][2], and the diagonal stays as drawn.
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < i; j++) X[j][i] = X[i][j];
	return X;
}

// Needs as many columns in A as rows in B, and at least one row in B, whose first row gives the
// result's width.
inline tDense mul(const tDense& A, const tDense& B)
{
	tDense C = zeros((uint32_t)A.size(), (uint32_t)B[0].size());
	for (size_t i = 0; i < A.size(); i++)
		for (size_t k = 0; k < B.size(); k++)
			for (size_t j = 0; j < B[0].size(); j++) C[i][j] += A[i][k] * B[k][j];
	return C;
}

// A must have at least one row, since A[0] is read for the width.
inline tDense trans(const tDense& A)
{
	tDense T = zeros((uint32_t)A[0].size(), (uint32_t)A.size());
	for (size_t i = 0; i < A.size(); i++)
		for (size_t j = 0; j < A[0].size(); j++) T[j][i] = A[i][j];
	return T;
}

inline double** toRows(const tDense& X)
{
	// An empty matrix has no first row to measure, so its width is taken as 0.
	uint32_t r = (uint32_t)X.size(), c = r ? (uint32_t)X[0].size() : 0;
	double** Ra = _sseMatrix(r, c);
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < c; j++) Ra[i][j] = X[i][j];
	return Ra;
}

inline cStdMatrix toStd(const tDense& X)
{
	uint32_t r = (uint32_t)X.size(), c = r ? (uint32_t)X[0].size() : 0;
	// The fresh rows go straight to the matrix along with MATDEALLOC_ALL; no pointer to them is
	// kept here.
	return cStdMatrix(r, c, toRows(X), MATDEALLOC_ALL);
}

// Reads only j <= i, so whatever X holds above the diagonal is silently ignored.
inline cSymMatrix toSym(const tDense& X)
{
	uint32_t n = (uint32_t)X.size();
	double** Ra = _sseSymMat(n);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j <= i; j++) Ra[i][j] = X[i][j];
	return cSymMatrix(Ra, n, 0);
}

inline cVector toVec(const std::vector<double>& x)
{
	cVector V((uint32_t)x.size());
	for (size_t i = 0; i < x.size(); i++) V.get()[i] = x[i];
	return V;
}

/* Dense form of any kind through its rows (symmetric: lower triangle) */
inline tDense ofStd(const cStdMatrix& M)
{
	tDense X = zeros(M.row(), M.col());
	for (uint32_t i = 0; i < M.row(); i++)
		for (uint32_t j = 0; j < M.col(); j++) X[i][j] = M.get()[i][j];
	return X;
}

inline tDense ofSym(const cSymMatrix& S)
{
	tDense X = zeros(S.row(), S.row());
	for (uint32_t i = 0; i < S.row(); i++)
		for (uint32_t j = 0; j <= i; j++) X[i][j] = X[j][i] = S.get()[i][j];
	return X;
}

inline tDense ofDiag(const std::vector<double>& d)
{
	tDense X = zeros((uint32_t)d.size(), (uint32_t)d.size());
	for (size_t i = 0; i < d.size(); i++) X[i][i] = d[i];
	return X;
}

// Puts k copies of the square block B along the diagonal, zeros elsewhere. With a 2x2 block and k
// = 3 the result is 6x6, and B[0][1] of copy r = 1 lands at X[2][3].
inline tDense ofBlk(const tDense& B, uint32_t k)
{
	uint32_t b = (uint32_t)B.size();
	tDense X = zeros(b * k, b * k);
	for (uint32_t r = 0; r < k; r++)
		for (uint32_t i = 0; i < b; i++)
			for (uint32_t j = 0; j < b; j++) X[r * b + i][r * b + j] = B[i][j];
	return X;
}

// A size mismatch ends only this function, before any out-of-range access; the calling test
// carries on with the failure recorded.
inline void expectNear(const tDense& A, const tDense& B, double R_tol = 1e-9)
{
	ASSERT_EQ(A.size(), B.size());
	for (size_t i = 0; i < A.size(); i++) {
		ASSERT_EQ(A[i].size(), B[i].size());
		for (size_t j = 0; j < A[i].size(); j++)
			EXPECT_NEAR(A[i][j], B[i][j], R_tol) << "(" << i << "," << j << ")";
	}
}

inline void expectVec(const cVector& V, const std::vector<double>& x, double R_tol = 1e-9)
{
	ASSERT_EQ(V.size(), x.size());
	for (size_t i = 0; i < x.size(); i++) EXPECT_NEAR(V.get()[i], x[i], R_tol) << i;
}

inline std::vector<double> rowSums(const tDense& X)
{
	std::vector<double> s(X.size(), 0.0);
	for (size_t i = 0; i < X.size(); i++)
		for (double x : X[i]) s[i] += x;
	return s;
}

// Goes through the transpose, so X needs at least one row.
inline std::vector<double> colSums(const tDense& X)
{
	return rowSums(trans(X));
}

inline double total(const tDense& X)
{
	double s = 0;
	for (auto& R : X)
		for (double x : R) s += x;
	return s;
}

inline std::vector<double> mulV(const tDense& A, const std::vector<double>& v)
{
	std::vector<double> r(A.size(), 0.0);
	// The inner loop follows v, so v must not be longer than the rows of A.
	for (size_t i = 0; i < A.size(); i++)
		for (size_t j = 0; j < v.size(); j++) r[i] += A[i][j] * v[j];
	return r;
}

/* Interface reductions of any kind against its dense form */
inline void checkInterface(const cMatrix& M, const tDense& X)
{
	EXPECT_NEAR(M.sum(), total(X), 1e-9);
	// The mean is over all r * c elements, zeros included, so X must not be empty.
	EXPECT_NEAR(M.mean(), total(X) / ((double)X.size() * X[0].size()), 1e-12);
	double R_t = 0;
	expectVec(M.sumC(&R_t), colSums(X));
	std::vector<double> Ra_r = rowSums(X);
	// The second argument is expected to scale each row sum: a row adding up to 2 must come back
	// as 6.
	cVector V_r = M.sumR(&R_t, 3.0);
	for (double& x : Ra_r) x *= 3.0;
	expectVec(V_r, Ra_r);
}

/* Lower-triangle storage of a symmetric dense matrix */
inline double** symRows(const tDense& X)
{
	uint32_t n = (uint32_t)X.size();
	// Row i is filled with its first i + 1 elements only, and the raw rows are handed to the
	// caller.
	double** Ra = _sseSymMat(n);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j <= i; j++) Ra[i][j] = X[i][j];
	return Ra;
}

/* v'M w for dense v, M, w */
inline double bilinear(const std::vector<double>& v, const tDense& M,
	const std::vector<double>& w)
{
	double s = 0;
	// M needs at least v.size() rows and w.size() columns; v = (1, 2), w = (3) and M = ((4), (5))
	// give 12 + 30 = 42.
	for (size_t i = 0; i < v.size(); i++)
		for (size_t j = 0; j < w.size(); j++) s += v[i] * M[i][j] * w[j];
	return s;
}

/* The lower triangle mirrored upwards */
inline tDense symFull(const tDense& X)
{
	tDense F = X;
	// Only elements above the diagonal are written, so the lower ones being read are still those
	// of X.
	for (size_t i = 0; i < X.size(); i++)
		for (size_t j = 0; j < i; j++) F[j][i] = F[i][j];
	return F;
}

} // namespace densetest

#endif
