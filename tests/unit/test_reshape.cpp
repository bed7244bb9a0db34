// Reshaping utilities on raw row-pointer storage and the family-blocked
// eigendecomposition, each against a plain loop over the same elements.
#include <gtest/gtest.h>
#include "densetest.h"

#include "utils/reshape.h"
#include "utils/memmgr.h"
#include "utils/eigen.h"
#include "global/common.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace PRAXEL;

using namespace densetest;

namespace {

// The row count is that of the matrix being freed, not of the one it was taken from: a 3-row
// subset of a 5-row matrix is released with 3.
void release(double** Ra, uint32_t r) { deallocMatrix(Ra, r, (void*)1); }

/* A random symmetric matrix */
tDense randSym(uint32_t n, unsigned N_seed)
{
	// Seeding here makes the matrix depend only on n and N_seed, whatever ran before. It also
	// restarts the global rand() stream for whatever the caller draws next.
	srand(N_seed);
	tDense X(n, std::vector<double>(n));
	// Only the lower triangle is drawn and each value is mirrored, so symmetry is exact. rand() %
	// 2001 - 1000 spans -1000 to 1000, which gives elements from -10.00 to 10.00.
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j <= i; j++)
			X[i][j] = X[j][i] = (double)(rand() % 2001 - 1000) / 100.0;
	return X;
}

} // namespace

TEST(Reshape, MinMaxFirstOccurrence)
{
	// All elements of B tie, so its minimum could be reported anywhere; only a scan in row order
	// that keeps the first hit gives (0, 0).
	tDense A = { { 3, 1 }, { 1, 0 } }, B = { { 1, 1 }, { 1, 1 } };
	double** Ra = toRows(A);
	double** Rb = toRows(B);
	// 9 lies outside a 2 x 2 matrix, so positions that are never written fail the checks below.
	uint32_t r = 9, c = 9;
	EXPECT_EQ(sseMmin(Ra, 2, 2, &r, &c), 0.0);
	EXPECT_EQ(r, 1u);
	EXPECT_EQ(c, 1u);
	EXPECT_EQ(sseMmax(Ra, 2, 2, &r, &c), 3.0);
	EXPECT_EQ(r, 0u);
	EXPECT_EQ(c, 0u);
	EXPECT_EQ(sseMmin(Rb, 2, 2, &r, &c), 1.0);
	EXPECT_EQ(r, 0u);
	EXPECT_EQ(c, 0u);
	/* The first of two equal maxima wins */
	tDense D = { { 1, 5 }, { 5, 2 } };
	// The value 5 sits at (0, 1) and (1, 0). A scan that replaced its best on equality would
	// report (1, 0).
	double** Rd = toRows(D);
	EXPECT_EQ(sseMmax(Rd, 2, 2, &r, &c), 5.0);
	EXPECT_EQ(r, 0u);
	EXPECT_EQ(c, 1u);
	release(Ra, 2);
	release(Rb, 2);
	release(Rd, 2);
}

TEST(Reshape, SetAndInit)
{
	// No element starts at zero, so one that is skipped by the reset shows up.
	tDense A = { { 1, 2, 3 }, { 4, 5, 6 } };
	double** Ra = toRows(A);
	sseMset0(Ra, 2, 3);
	for (int i = 0; i < 2; i++)
		for (int j = 0; j < 3; j++) EXPECT_EQ(Ra[i][j], 0.0);
	release(Ra, 2);
	double** Rs = _sseSymMat(4);
	sseSinit(Rs, 4, 2.5);
	// For symmetric storage only the lower triangle, j <= i, is read back.
	for (int i = 0; i < 4; i++)
		for (int j = 0; j <= i; j++) EXPECT_EQ(Rs[i][j], 2.5);
	release(Rs, 4);
}

TEST(Reshape, SubsetsByRangeAndIndex)
{
	// Each element spells its own coordinates (31 is row 3, column 1), so a wrong row, a wrong
	// column or a transposition changes the value.
	tDense A(5, std::vector<double>(5));
	for (int i = 0; i < 5; i++)
		for (int j = 0; j < 5; j++) A[i][j] = 10 * i + j;
	double** Ra = toRows(A);

	// The range is given as start and count, rows before columns: rows 1 to 3 and columns 2 to 3,
	// so Rb[0][0] is 12.
	double** Rb = sseMsubset(Ra, 1, 3, 2, 2);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 2; j++) EXPECT_EQ(Rb[i][j], A[1 + i][2 + j]);
	release(Rb, 3);

	// The list is deliberately unsorted. The result follows the list order on both axes, so
	// Rc[0][1] is A[4][0] = 40.
	std::vector<int> Na_idx = { 4, 0, 2 };
	double** Rc = sseMsubset(Ra, 5, Na_idx);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) EXPECT_EQ(Rc[i][j], A[Na_idx[i]][Na_idx[j]]);
	release(Rc, 3);

	uint32_t Na_u[2] = { 3, 1 };
	double** Rd = sseMsubset(Ra, 5, Na_u, 2);
	EXPECT_EQ(Rd[0][0], 33.0);
	EXPECT_EQ(Rd[0][1], 31.0);
	EXPECT_EQ(Rd[1][0], 13.0);
	release(Rd, 2);
	/* k = -1 takes every index */
	uint32_t Na_all[5] = { 0, 1, 2, 3, 4 };
	double** Re = sseMsubset(Ra, 5, Na_all, (uint32_t)-1);
	for (int i = 0; i < 5; i++)
		for (int j = 0; j < 5; j++) EXPECT_EQ(Re[i][j], A[i][j]);
	release(Re, 5);
	release(Ra, 5);

	tDense S = randSym(6, 3);
	double** Rs = symRows(S);
	// Start 2 and count 3 apply to rows and columns alike, which keeps the block on the diagonal
	// and the result symmetric.
	double** Rt = sseSsubset(Rs, 2, 3);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j <= i; j++) EXPECT_EQ(Rt[i][j], S[2 + i][2 + j]);
	release(Rt, 3);
	// With ascending indices, j <= i implies Na_asc[j] <= Na_asc[i], so every wanted element lies
	// in the lower triangle of the source.
	std::vector<int> Na_asc = { 0, 3, 5 };
	double** Rv = sseSsubset(Rs, 6, Na_asc);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j <= i; j++) EXPECT_EQ(Rv[i][j], S[Na_asc[i]][Na_asc[j]]);
	release(Rv, 3);
	release(Rs, 6);
}

TEST(Reshape, SubremKeepsTheOtherRowsAndColumns)
{
	tDense A(4, std::vector<double>(4));
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++) A[i][j] = 10 * i + j;
	double** Ra = toRows(A);
	// A last of -1 removes the single index first; otherwise first to last is removed with both
	// ends included, so { 1, 2 } leaves 0 and 3. The cases cover the middle, both edges and the
	// removal of everything.
	struct { uint32_t first; int last; std::vector<int> keep; } Xa_case[] = {
		{ 1, -1, { 0, 2, 3 } },
		{ 1, 2, { 0, 3 } },
		{ 0, -1, { 1, 2, 3 } },
		{ 3, -1, { 0, 1, 2 } },
		{ 0, 3, {} },
	};
	for (auto& X : Xa_case) {
		double** Rr = sseSubremMatrix(Ra, 4, X.first, X.last);
		uint32_t k = (uint32_t)X.keep.size();
		for (uint32_t i = 0; i < k; i++)
			for (uint32_t j = 0; j < k; j++)
				EXPECT_EQ(Rr[i][j], A[X.keep[i]][X.keep[j]]) << X.first << "," << X.last;
		// When everything is removed k is 0: nothing is compared, yet the result is still
		// released, with zero rows.
		release(Rr, k);
	}
	release(Ra, 4);
}

TEST(Reshape, ShuffleDrawsWithAndWithoutReplacement)
{
	tDense A(6, std::vector<double>(6));
	for (int i = 0; i < 6; i++)
		for (int j = 0; j < 6; j++) A[i][j] = 10 * i + j;
	double** Ra = toRows(A);
	/* Without replacement and k = n: a symmetric permutation of A */
	srand(11);
	double** Rp = sseShuffleMatrix(Ra, 6, 6, 1);
	std::vector<int> Na_seen(6, 0);
	for (int i = 0; i < 6; i++) {
		// The diagonal tells which source row landed at i: 44 / 11 = 4. With s and t known, every
		// other element is predicted, which proves that rows and columns were permuted together.
		int s = (int)Rp[i][i] / 11;	/* A[s][s] = 11 s */
		Na_seen[s]++;
		for (int j = 0; j < 6; j++) {
			int t = (int)Rp[j][j] / 11;
			EXPECT_EQ(Rp[i][j], A[s][t]);
		}
	}
	// A count of exactly one for each index rules out both repeats and omissions.
	for (int s = 0; s < 6; s++) EXPECT_EQ(Na_seen[s], 1);
	release(Rp, 6);
	/* The same seed draws the same indices; with replacement the draws are
	 * rand() % n in order */
	srand(5);
	std::vector<int> Na_exp;
	for (int i = 0; i < 3; i++) Na_exp.push_back(rand() % 6);
	// The expected draws used up the stream, so the seed is set again right before the call. One
	// rand() per index is assumed; any additional draw in between would shift the sequence.
	srand(5);
	double** Rq = sseShuffleMatrix(Ra, 6, 3, 0);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) EXPECT_EQ(Rq[i][j], A[Na_exp[i]][Na_exp[j]]);
	release(Rq, 3);
	release(Ra, 6);
}

TEST(Reshape, SplitByASelection)
{
	tDense S = randSym(5, 7);
	double** Rf = toRows(S);
	// Rows 1, 3 and 4 are selected. The count passed along with the flags, 3, equals the number of
	// ones.
	const char Ba_sel[5] = { 0, 1, 0, 1, 1 };
	std::vector<int> Na_s = { 1, 3, 4 }, Na_u = { 0, 2 };
	double** Rc = NULL;
	double** Ru = NULL;
	// The selected block is returned, Rc is the full selected by unselected rectangle, and Ru is
	// the unselected block. Both diagonal blocks are compared on the lower triangle only.
	double** Rs = sseSplitMatrix(Rf, 5, Ba_sel, 3, &Rc, &Ru);
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j <= i; j++) EXPECT_EQ(Rs[i][j], S[Na_s[i]][Na_s[j]]);
		for (int j = 0; j < 2; j++) EXPECT_EQ(Rc[i][j], S[Na_s[i]][Na_u[j]]);
	}
	for (int i = 0; i < 2; i++)
		for (int j = 0; j <= i; j++) EXPECT_EQ(Ru[i][j], S[Na_u[i]][Na_u[j]]);
	release(Rs, 3);
	release(Rc, 3);
	release(Ru, 2);

	double** Rc2 = NULL;
	// This variant returns the unselected block instead, and gives no selected one; the rectangle
	// keeps selected rows by unselected columns.
	double** Ru2 = sseSplitMatrixV2(Rf, 5, Ba_sel, 3, &Rc2);
	for (int i = 0; i < 2; i++)
		for (int j = 0; j <= i; j++) EXPECT_EQ(Ru2[i][j], S[Na_u[i]][Na_u[j]]);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 2; j++) EXPECT_EQ(Rc2[i][j], S[Na_s[i]][Na_u[j]]);
	release(Ru2, 2);
	release(Rc2, 3);

	double** Rc3 = NULL;
	double** Rs3 = NULL;
	// Here the rectangle is turned round, unselected rows by selected columns. It is therefore 2 x
	// 3 and is released with 2 rows, where Rc and Rc2 took 3.
	double** Ru3 = sseSplitMatrix2(Rf, 5, Ba_sel, 3, &Rc3, &Rs3);
	for (int i = 0; i < 2; i++)
		for (int j = 0; j < 3; j++) EXPECT_EQ(Rc3[i][j], S[Na_u[i]][Na_s[j]]);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j <= i; j++) EXPECT_EQ(Rs3[i][j], S[Na_s[i]][Na_s[j]]);
	for (int i = 0; i < 2; i++)
		for (int j = 0; j <= i; j++) EXPECT_EQ(Ru3[i][j], S[Na_u[i]][Na_u[j]]);
	release(Ru3, 2);
	release(Rc3, 2);
	release(Rs3, 3);

	/* Only row 1 of a 3 x 3 selected; the outputs may be left out */
	tDense T = { { 1, 2, 3 }, { 2, 4, 5 }, { 3, 5, 6 } };
	double** Rt = toRows(T);
	const char Ba_one[3] = { 0, 1, 0 };
	double** Rc4 = NULL;
	// The selected block is T[1][1] = 4, and the rectangle is row 1 without its own column: 2 and
	// 5.
	double** Rs4 = sseSplitMatrix(Rt, 3, Ba_one, 1, &Rc4, NULL);
	EXPECT_EQ(Rs4[0][0], 4.0);
	EXPECT_EQ(Rc4[0][0], 2.0);
	EXPECT_EQ(Rc4[0][1], 5.0);
	release(Rs4, 1);
	release(Rc4, 1);
	release(Rt, 3);
	release(Rf, 5);
}

TEST(Reshape, ColumnMeansAndDeviations)
{
	tDense A = { { 1, 10 }, { 2, 20 }, { 6, 30 } };
	double** Ra = toRows(A);
	double* Ra_m = NULL;
	double* Ra_s = NULL;
	// Both output arrays are allocated by the call and freed here with free().
	sseMsdmeanC(Ra, 3, 2, &Ra_m, &Ra_s);
	EXPECT_DOUBLE_EQ(Ra_m[0], 3.0);
	EXPECT_DOUBLE_EQ(Ra_m[1], 20.0);
	// Column 0 deviates from its mean 3 by -2, -1 and 3, and the squares are divided by r - 1 = 2,
	// not by r.
	EXPECT_DOUBLE_EQ(Ra_s[0], sqrt((4.0 + 1.0 + 9.0) / 2.0));
	EXPECT_DOUBLE_EQ(Ra_s[1], 10.0);
	free(Ra_m);
	free(Ra_s);
	/* A single row divides by r - 1 = 0 */
	sseMsdmeanC(Ra, 1, 2, &Ra_m, &Ra_s);
	EXPECT_EQ(Ra_m[0], 1.0);
	// The only row equals its mean, so the quotient is 0 / 0, which is NaN and not an infinity.
	EXPECT_TRUE(std::isnan(Ra_s[0]));
	free(Ra_m);
	free(Ra_s);
	release(Ra, 3);
}

TEST(Reshape, RandomSymmetricTestMatrix)
{
	srand(3);
	double** Rs = sseSrand(5);
	// Replaying the seed checks the draw order too: one rand() per element, row by row along the
	// lower triangle.
	srand(3);
	for (int i = 0; i < 5; i++)
		for (int j = 0; j <= i; j++) {
			double R_exp = (double)(rand() % 100000) / 1000.0;
			EXPECT_EQ(Rs[i][j], R_exp);
			EXPECT_GE(Rs[i][j], 0.0);
			EXPECT_LT(Rs[i][j], 100.0);
		}
	release(Rs, 5);
}

namespace {
/* Block function: every element doubled */
double** doubleBlock(double** Ra_b, uint32_t N_m)
{
	// The result is a new matrix and the input block stays untouched; only the lower triangle is
	// filled.
	double** Ra_r = _sseSymMat(N_m);
	for (uint32_t i = 0; i < N_m; i++)
		for (uint32_t j = 0; j <= i; j++) Ra_r[i][j] = 2.0 * Ra_b[i][j];
	return Ra_r;
}
}

TEST(Reshape, WalkOverGroupsWithInterleavedRows)
{
	tDense S = randSym(6, 9);
	double** Rs = symRows(S);
	/* Groups {0, 2, 5} and {1, 4}; row 3 is skipped */
	const int16_t Na_code[6] = { 7, 3, 7, -1, 3, 7 };
	// Results go back to the rows' original places: (5, 2) has code 7 twice and becomes 2 S[5][2],
	// while (4, 3) joins two different codes and is 0.
	double** Rw = sseSwalk(Rs, 6, Na_code, doubleBlock);
	for (int i = 0; i < 6; i++)
		for (int j = 0; j <= i; j++) {
			// The test for -1 is needed because row 3 matches its own code; without it the
			// diagonal element (3, 3) would be expected doubled.
			bool B_same = Na_code[i] != -1 && Na_code[i] == Na_code[j];
			EXPECT_EQ(Rw[i][j], B_same ? 2.0 * S[i][j] : 0.0) << i << "," << j;
		}
	release(Rw, 6);
	release(Rs, 6);
}

namespace {

/* Largest |A v - lambda v| over all eigenpairs, eigenvectors by row */
double eigenResidual(const tDense& A, const double* Ra_val, double** Ra_vec, bool B_col)
{
	// B_col selects the layout: eigenvector k is column k of Ra_vec when set, row k otherwise. A
	// zero vector also has residual 0, so callers must check the length of the vectors separately.
	uint32_t n = (uint32_t)A.size();
	double R_max = 0.0;
	for (uint32_t k = 0; k < n; k++)
		for (uint32_t i = 0; i < n; i++) {
			double R_s = 0.0;
			for (uint32_t j = 0; j < n; j++)
				R_s += A[i][j] * (B_col ? Ra_vec[j][k] : Ra_vec[k][j]);
			double R_v = B_col ? Ra_vec[i][k] : Ra_vec[k][i];
			R_max = std::max(R_max, fabs(R_s - Ra_val[k] * R_v));
		}
	return R_max;
}

/* A positive definite matrix that is block-diagonal by the given family
 * codes, in whatever order the rows come */
tDense familyMatrix(const std::vector<uint32_t>& Na_fam, unsigned N_seed)
{
	uint32_t n = (uint32_t)Na_fam.size();
	srand(N_seed);
	tDense X(n, std::vector<double>(n, 0.0));
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < i; j++)
			if (Na_fam[i] == Na_fam[j])
				X[i][j] = X[j][i] = (double)(rand() % 1000) / 2000.0;
	// Off-diagonal elements stay below 0.5 and the diagonal is at least 3, so the diagonal
	// dominates, and the matrix is positive definite, for families of up to seven rows (6 x 0.5 =
	// 3).
	for (uint32_t i = 0; i < n; i++) X[i][i] = 3.0 + (double)(rand() % 1000) / 1000.0;
	return X;
}

} // namespace

TEST(Reshape, FamilyEigenConsecutiveFamilies)
{
	/* The edge case of two consecutive 2 x 2 families */
	std::vector<uint32_t> Na_fam = { 0, 0, 1, 1 };
	tDense A = { { 2, 1, 0, 0 }, { 1, 2, 0, 0 }, { 0, 0, 5, 2 }, { 0, 0, 2, 5 } };
	double** Rs = symRows(A);
	double** Ra_vec = NULL;
	// The first block has eigenvalues 2 - 1 and 2 + 1, the second 5 - 2 and 5 + 2. Merged in
	// ascending order they give 1, 3, 3, 7, with the value 3 coming from both families.
	double* Ra_val = famEIGENDECOMPOSITION(Rs, 4, Na_fam.data(), &Ra_vec, 0);
	const double Ra_exp[4] = { 1, 3, 3, 7 };
	for (int k = 0; k < 4; k++) EXPECT_NEAR(Ra_val[k], Ra_exp[k], 1e-12);
	EXPECT_LT(eigenResidual(A, Ra_val, Ra_vec, false), 1e-12);
	/* Each eigenvector lives on the columns of its family */
	for (int k = 0; k < 4; k++) {
		// A unit vector confined to two columns has absolute values summing to at least 1, so 0.5
		// separates its own family from the other.
		bool B_f0 = fabs(Ra_vec[k][0]) + fabs(Ra_vec[k][1]) > 0.5;
		bool B_f1 = fabs(Ra_vec[k][2]) + fabs(Ra_vec[k][3]) > 0.5;
		EXPECT_NE(B_f0, B_f1);
		// The comparison is exact: entries outside the family must be true zeros, not small
		// rounding residues.
		EXPECT_EQ(B_f0 ? Ra_vec[k][2] : Ra_vec[k][0], 0.0);
		EXPECT_EQ(B_f0 ? Ra_vec[k][3] : Ra_vec[k][1], 0.0);
	}
	free(Ra_val);
	release(Ra_vec, 4);
	/* Without the vectors output only the values come back */
	Ra_val = famEIGENDECOMPOSITION(Rs, 4, Na_fam.data(), NULL, 0);
	for (int k = 0; k < 4; k++) EXPECT_NEAR(Ra_val[k], Ra_exp[k], 1e-12);
	free(Ra_val);
	release(Rs, 4);
}

/* Regression: with families interleaved in the row order (as a .fam file
 * may list them) the eigenvectors must still be those of the matrix, in
 * the rows' own coordinates */
TEST(Reshape, FamilyEigenInterleavedRowsGiveTrueEigenvectors)
{
	struct { std::vector<uint32_t> fam; } Xa_case[] = {
		{ { 4, 9, 4, 2, 9, 4, 2, 7 } },
		{ { 1, 0, 1, 0, 1, 0 } },
		{ { 3, 3, 1, 1, 2, 2 } },	/* consecutive but not in ascending order */
		{ { 5 } },
		{ { 0, 1, 2, 3 } },			/* every row its own family */
	};
	for (auto& X : Xa_case) {
		uint32_t n = (uint32_t)X.fam.size();
		tDense A = familyMatrix(X.fam, 17 + n);
		double** Rs = symRows(A);
		// Both layouts are tried on the same Rs, so the first call must leave its input intact for
		// the second and for the whole-matrix decomposition.
		for (char B_trans = 0; B_trans <= 1; B_trans++) {
			double** Ra_vec = NULL;
			double* Ra_val = famEIGENDECOMPOSITION(Rs, n, X.fam.data(), &Ra_vec, B_trans);
			// The order must hold across families, not just inside each one.
			for (uint32_t k = 1; k < n; k++) EXPECT_LE(Ra_val[k - 1], Ra_val[k]);
			EXPECT_LT(eigenResidual(A, Ra_val, Ra_vec, B_trans != 0), 1e-10)
				<< "n=" << n << " trans=" << (int)B_trans;
			/* Orthonormal vectors */
			for (uint32_t k = 0; k < n; k++)
				for (uint32_t l = 0; l < n; l++) {
					double R_d = 0.0;
					for (uint32_t i = 0; i < n; i++)
						R_d += B_trans ? Ra_vec[i][k] * Ra_vec[i][l]
							: Ra_vec[k][i] * Ra_vec[l][i];
					// This catches zero, unscaled or repeated vectors, which the residual alone
					// would let through.
					EXPECT_NEAR(R_d, k == l ? 1.0 : 0.0, 1e-10);
				}
			/* The same eigenvalues as the decomposition of the whole matrix */
			double* Ra_all = EIGENDECOMPOSITION(Rs, (int)n);
			// EIGENDECOMPOSITION lists its values in descending order, hence the reversed index:
			// for n = 6, k = 0 is compared with element 5.
			for (uint32_t k = 0; k < n; k++)
				EXPECT_NEAR(Ra_val[k], Ra_all[n - 1 - k], 1e-10);
			free(Ra_all);
			free(Ra_val);
			release(Ra_vec, n);
		}
		release(Rs, n);
	}
}
