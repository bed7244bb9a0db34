// Statistics, rows and columns of the general matrix, and their kernels,
// against plain loops over the same elements.
#include <gtest/gtest.h>
#include "densetest.h"

#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "global/common.h"

#include <cmath>
#include <vector>

using namespace PRAXEL;

using namespace densetest;

namespace {

// Recomputes statistics and row or column edits with simple loops or small literal tables, then
// compares them with the kernels and the matrix methods. Covariance is the common reference: it
// drops a pair when either value is -9 if asked to, takes both means over the pairs kept and
// divides by n - 1, giving NaN when one pair is left. Kernel tests convert a dense table to raw
// rows and release inputs and results themselves, whereas method tests use matrix objects. Later
// tests also separate copies from views that share the rows of the source.
double naiveCov(const std::vector<double>& x, const std::vector<double>& y, bool B_chk)
{
	double n = 0, Sx = 0, Sy = 0;
	for (size_t j = 0; j < x.size(); j++) {
		if (B_chk && (x[j] == -9 || y[j] == -9)) continue;
		n++;
		Sx += x[j];
		Sy += y[j];
	}
	double mx = Sx / n, my = Sy / n, S = 0;
	for (size_t j = 0; j < x.size(); j++) {
		if (B_chk && (x[j] == -9 || y[j] == -9)) continue;
		S += (x[j] - mx) * (y[j] - my);
	}
	return S / (n - 1);
}

} // namespace

TEST(StdStatKernel, RowCovariancesWithAndWithoutMissingCheck)
{
	/* The edge case: (1, 2, -9, 4) and (2, 4, 6, 8) */
	tDense X = { { 1, 2, -9, 4 }, { 2, 4, 6, 8 } };
	double** Ra = toRows(X);
	double** Rc = sseMcovRow(Ra, 2, 4, 0, 0);
	// Dropping the third pair leaves (1, 2, 4) and (2, 4, 8). The second is twice the first, whose
	// variance is 7/3, so the covariance is 14/3.
	EXPECT_NEAR(Rc[1][0], 14.0 / 3.0, 1e-12);
	EXPECT_NEAR(Rc[0][1], 14.0 / 3.0, 1e-12);
	deallocMatrix(Rc, 2, (void*)1);
	// With the last two arguments set to 1, -9 is an ordinary value: the means become -0.5 and 5,
	// and the covariance -2/3.
	double** Rn = sseMcovRow(Ra, 2, 4, 1, 1);
	EXPECT_NEAR(Rn[1][0], naiveCov(X[0], X[1], false), 1e-12);
	deallocMatrix(Rn, 2, (void*)1);
	deallocMatrix(Ra, 2, (void*)1);

	/* Awkward sizes, missing values scattered, both storages */
	for (uint32_t c : { 1u, 2u, 5u, 8u, 33u }) {
		tDense Y = randDense(5, c, c);
		// The loop below puts one -9 in each row, in column (i * 7) % c. For c = 5 these are
		// columns 0, 2, 4, 1, 3, so two different rows still share three complete pairs. Widths 1
		// and 2 are left whole, as they have no pairs to spare.
		for (uint32_t i = 0; i < 5; i++)
			if (c > 2) Y[i][(i * 7) % c] = -9;
		double** Ry = toRows(Y);
		double** Rs = sym_sseCovRow(Ry, 5, c, 0);
		double** Rf = sseMcovRow(Ry, 5, c, 0, 0);
		for (uint32_t i = 0; i < 5; i++)
			for (uint32_t k = 0; k <= i; k++) {
				double R_e = naiveCov(Y[i], Y[k], true);
				if (std::isnan(R_e)) continue;	/* c = 1: n - 1 = 0 */
				EXPECT_NEAR(Rs[i][k], R_e, 1e-9) << c;
				// Reading with the indices swapped tests the upper half of the full matrix, while
				// the line above reads the lower triangle of the symmetric form.
				EXPECT_NEAR(Rf[k][i], R_e, 1e-9) << c;
			}
		deallocMatrix(Rs, 5, (void*)1);
		deallocMatrix(Rf, 5, (void*)1);
		deallocMatrix(Ry, 5, (void*)1);
	}
}

TEST(StdStatKernel, ColumnCovariancesAndRowCorrelations)
{
	tDense X = randDense(7, 4, 21);
	double** Ra = toRows(X);
	// Columns are the variables here, so the result is 4 x 4 and has to be released with 4 rows,
	// not 7.
	double** Rc = sseMcovCol(Ra, 7, 4);
	for (uint32_t a = 0; a < 4; a++)
		for (uint32_t b = 0; b < 4; b++) {
			std::vector<double> x(7), y(7);
			for (int i = 0; i < 7; i++) {
				x[i] = X[i][a];
				y[i] = X[i][b];
			}
			EXPECT_NEAR(Rc[a][b], naiveCov(x, y, false), 1e-9);
		}
	deallocMatrix(Rc, 4, (void*)1);

	double** Rr = sseMcorRow(Ra, 7, 4);
	for (uint32_t i = 0; i < 7; i++) {
		// The diagonal is compared exactly: it must be 1 itself, not a quotient that merely rounds
		// close to 1.
		EXPECT_EQ(Rr[i][i], 1.0);
		for (uint32_t k = 0; k < i; k++) {
			// The factor n - 1 appears in the covariance and under the root alike and cancels, so
			// it does not matter which divisor the kernel uses.
			double R_c = naiveCov(X[i], X[k], false) /
				sqrt(naiveCov(X[i], X[i], false) * naiveCov(X[k], X[k], false));
			EXPECT_NEAR(Rr[i][k], R_c, 1e-9);
		}
	}
	deallocMatrix(Rr, 7, (void*)1);

	double* Ra_s = sseMsumCol(Ra, 7, 4);
	for (uint32_t j = 0; j < 4; j++) {
		double R_s = 0;
		for (int i = 0; i < 7; i++) R_s += X[i][j];
		EXPECT_NEAR(Ra_s[j], R_s, 1e-12);
	}
	// The column sums are one plain block and go to free, unlike the row arrays released by
	// deallocMatrix.
	free(Ra_s);
	deallocMatrix(Ra, 7, (void*)1);
}

TEST(StdStatKernel, SubsetRectBySelector)
{
	tDense X = randDense(4, 4, 5);
	double** Ra = toRows(X);
	const char Ba_m[4] = { 2, 0, 2, 1 };
	// The fourth argument is the selector value to match, not a yes/no flag. Bytes equal to 2
	// select rows and columns 0 and 2; the 1 at index 3 is not taken although it is non-zero.
	double** Rs = sseMsubsetRect(Ra, 4, Ba_m, 2, 2);
	EXPECT_EQ(Rs[0][0], X[0][0]);
	EXPECT_EQ(Rs[0][1], X[0][2]);
	EXPECT_EQ(Rs[1][0], X[2][0]);
	EXPECT_EQ(Rs[1][1], X[2][2]);
	deallocMatrix(Rs, 2, (void*)1);
	std::vector<char> Ba_v = { 1, 1, 0, 1 };
	double** Rt = sseMsubsetRect(Ra, 4, Ba_v, 1, 3);
	// Selector value 1 matches indices 0, 1 and 3, so row 2 of the result is row 3 of the source.
	EXPECT_EQ(Rt[2][1], X[3][1]);
	deallocMatrix(Rt, 3, (void*)1);
	const char Ba_3[4] = { 1, 1, 1, 0 };
	// The caller states the size of the result in advance. Three matching bytes against a stated 2
	// end the process.
	EXPECT_EXIT(sseMsubsetRect(Ra, 4, Ba_3, 1, 2), ::testing::ExitedWithCode(1),
		"Invalid subset making, desired \\[2\\] but subsetted \\[3\\]");
	deallocMatrix(Ra, 4, (void*)1);
}

TEST(StdStat, MeansSumsAndCovariance)
{
	tDense X = randDense(3, 5, 2);
	cStdMatrix M = toStd(X);
	cVector V_r = M.meanR(), V_c = M.meanC(), V_ss = M.rSS(), V_d2 = M.diag2();
	double R_all = 0, R_abs = 0;
	for (uint32_t i = 0; i < 3; i++) {
		double R_s = 0, R_q = 0;
		for (uint32_t j = 0; j < 5; j++) {
			R_s += X[i][j];
			R_q += X[i][j] * X[i][j];
			R_abs += fabs(X[i][j]);
		}
		R_all += R_q;
		EXPECT_NEAR(V_r.get()[i], R_s / 5, 1e-12);
		EXPECT_NEAR(V_ss.get()[i], R_q, 1e-9);
		// Exact equality holds diag2 and rSS to the same numbers, whereas the checks against the
		// loop allow for rounding.
		EXPECT_EQ(V_d2.get()[i], V_ss.get()[i]);
	}
	for (uint32_t j = 0; j < 5; j++) {
		double R_s = 0;
		for (uint32_t i = 0; i < 3; i++) R_s += X[i][j];
		EXPECT_NEAR(V_c.get()[j], R_s / 3, 1e-12);
	}
	EXPECT_NEAR(M.tr2(), R_all, 1e-9);
	EXPECT_NEAR(M.ssum(), R_all, 1e-9);
	double R_tot = 0;
	// The factor applies to the column sums and to the total alike.
	cVector V_a = M.asumC(&R_tot, 2.0);
	EXPECT_NEAR(R_tot, 2 * R_abs, 1e-9);
	EXPECT_NEAR(V_a.get()[0], 2 * (fabs(X[0][0]) + fabs(X[1][0]) + fabs(X[2][0])), 1e-12);
	// KORVAN_NAN as the factor stands for no scaling; multiplying by it would turn the total into
	// NaN.
	cVector V_an = M.asumC(&R_tot, KORVAN_NAN);
	EXPECT_NEAR(R_tot, R_abs, 1e-9);

	tDense Y = { { 1, 2, -9, 4 }, { 2, 4, 6, 8 } };
	cStdMatrix MY = toStd(Y);
	cSymMatrix S = MY.covR();
	// covR leaves out pairs containing -9 without being asked, giving the same 14/3 as the kernel
	// with its check on.
	EXPECT_NEAR(S.get()[1][0], 14.0 / 3.0, 1e-12);
	EXPECT_NEAR(S.get()[0][0], naiveCov(Y[0], Y[0], true), 1e-12);
}

TEST(StdStat, ElementwiseOperations)
{
	tDense X = { { -1, 2, 3 }, { 4, -5, 6 } };
	cStdMatrix M = toStd(X);
	double Ra_v[3] = { 1, 2, 4 };
	cVector V(Ra_v, 3, 1);
	// Column j is divided by element j of V and the sign is dropped: -5 / 2 gives 2.5 and -1 / 1
	// gives 1.
	cStdMatrix D = M.acDiv(V);
	EXPECT_EQ(D.get()[0][0], 1.0);
	EXPECT_EQ(D.get()[1][1], 2.5);
	EXPECT_EQ(D.get()[1][2], 1.5);
	cStdMatrix L = M.log1exp();
	EXPECT_NEAR(L.get()[1][1], log(1 + exp(-5.0)), 1e-15);
	cStdMatrix T = toStd(X);
	// Values strictly below 3 become 0, starting from column 1. So 2 and -5 are cleared, 3 stays,
	// and -1 in column 0 is not looked at. The matrix is changed in place, hence the fresh copy T.
	EXPECT_EQ(T.trcLess(3.0, 1), 3.0);
	EXPECT_EQ(T.get()[0][0], -1.0);	/* before the start column */
	EXPECT_EQ(T.get()[0][1], 0.0);
	EXPECT_EQ(T.get()[0][2], 3.0);	/* not strictly below */
	EXPECT_EQ(T.get()[1][1], 0.0);
	EXPECT_EQ(T.get()[1][2], 6.0);
	uint32_t r, c;
	// The position comes back through the pointers, row first and counted from 0. The minimum is
	// taken by sign, not by magnitude.
	EXPECT_EQ(M.getMin(&r, &c), -5.0);
	EXPECT_EQ(r, 1u);
	EXPECT_EQ(c, 1u);
	EXPECT_EQ(M.getMax(&r, &c), 6.0);
	EXPECT_EQ(r, 1u);
	EXPECT_EQ(c, 2u);

	cStdMatrix N = toStd(X);
	N.normalize(2.0);
	for (uint32_t i = 0; i < 2; i++) {
		double R_m = (X[i][0] + X[i][1] + X[i][2]) / 3, R_s = 0;
		for (int j = 0; j < 3; j++) R_s += (X[i][j] - R_m) * (X[i][j] - R_m);
		// This 2 is n - 1 for three columns and has nothing to do with the 2.0 passed to
		// normalize, which is the standard deviation each row gets.
		R_s = sqrt(R_s / 2);
		for (int j = 0; j < 3; j++)
			EXPECT_NEAR(N.get()[i][j], (X[i][j] - R_m) * 2 / R_s, 1e-12);
	}
}

TEST(StdStat, RowAccessAndTheirErrors)
{
	tDense X = randDense(3, 4, 8);
	cStdMatrix M = toStd(X);
	for (int i : { -1, -3, 0, 2 }) {
		cVector V = M.r2v(i);
		// Negative indices count back from the end: -1 is row 2 and -3 is row 0 of the three rows.
		// The valid range is thus -3 to 2, and the checks below step just outside it on both
		// sides.
		int N_r = i < 0 ? 3 + i : i;
		for (int j = 0; j < 4; j++) EXPECT_EQ(V.get()[j], X[N_r][j]);
		cVector P = M.r2v_ptr(i);
		// r2v_ptr gives the address of the row itself, so writing through it would change M, and
		// it depends on the rows of M staying alive.
		EXPECT_EQ(P.get(), M.get()[N_r]);
	}
	EXPECT_EQ(M[1], M.get()[1]);
	EXPECT_EXIT(M.r2v(3), ::testing::ExitedWithCode(1), "Too large/small row index\\[3\\] requested");
	EXPECT_EXIT(M.r2v(-4), ::testing::ExitedWithCode(1), "Too large/small row index\\[-4\\] requested");
	EXPECT_EXIT(M.r2v_ptr(3), ::testing::ExitedWithCode(1), "Too large/small row index");
	EXPECT_EXIT(M[3], ::testing::ExitedWithCode(1), "Incorrect dimension");
	// The messages of setRow, setCol and addCol count from 1, so index 3 is reported as 4. r2v
	// above reports the index as passed.
	EXPECT_EXIT(M.setRow(3, 1.0), ::testing::ExitedWithCode(1),
		"Row index\\[4\\] larger than its size\\[3\\] called");
	EXPECT_EXIT(M.setCol(4, 1.0), ::testing::ExitedWithCode(1),
		"Column index\\[5\\] larger than its size\\[4\\] called");
	EXPECT_EXIT(M.addCol(4, 1.0), ::testing::ExitedWithCode(1),
		"Column index\\[5\\] larger than its size\\[4\\] called");
	// The order matters, because the three calls overlap in row 1: it is filled with 7, then
	// column 2 becomes -1, then column 0 gains 0.5, giving 7.5, 7, -1, 7.
	M.setRow(1, 7.0);
	M.setCol(2, -1.0);
	M.addCol(0, 0.5);
	for (int j = 0; j < 4; j++)
		EXPECT_EQ(M.get()[1][j], j == 2 ? -1.0 : (j == 0 ? 7.5 : 7.0));
	EXPECT_EQ(M.get()[0][2], -1.0);
	EXPECT_EQ(M.get()[2][0], X[2][0] + 0.5);
}

TEST(StdStat, RowAndIdentityArithmetic)
{
	tDense X = { { 1, 2 }, { 3, 4 } };
	cStdMatrix M = toStd(X);
	double Ra_v[2] = { 1, 2 };
	cVector V(Ra_v, 2, 1);
	// Element i of V is taken from the whole of row i: 3 - 2 = 1 in row 1 and 2 - 1 = 1 in row 0.
	// V therefore needs as many elements as M has rows.
	cStdMatrix S = M.subR(V);
	EXPECT_EQ(S.get()[1][0], 1.0);
	EXPECT_EQ(S.get()[0][1], 1.0);
	cStdMatrix R = M.rDiv(V);
	EXPECT_EQ(R.get()[1][1], 2.0);
	EXPECT_EQ(R.get()[0][1], 2.0);
	// The matrix is subtracted from the identity, not the other way round: 1 - 4 = -3 on the
	// diagonal, and 2 becomes -2 beside it.
	cStdMatrix I = M.subI();
	EXPECT_EQ(I.get()[0][0], 0.0);
	EXPECT_EQ(I.get()[0][1], -2.0);
	EXPECT_EQ(I.get()[1][1], -3.0);
	// Does the same in place. It must follow the calls above, which still need the original values
	// of M.
	M.subIself();
	EXPECT_EQ(M.get()[1][0], -3.0);
	EXPECT_EQ(M.get()[1][1], -3.0);
	double Ra_w[3] = { 1, 2, 3 };
	cVector W(Ra_w, 3, 1);
	EXPECT_EXIT(M.subR(W), ::testing::ExitedWithCode(1), "Incorrect dimension");
	cStdMatrix N = toStd({ { 1, 2, 3 } });
	EXPECT_EXIT(N.subI(), ::testing::ExitedWithCode(1), "Incorrect dimension");
}

TEST(StdStat, StackingMergingAndRepeating)
{
	cStdMatrix M = toStd({ { 1, 2 }, { 3, 4 } });
	// Columns are stacked one after the other, so rows (1, 2) and (3, 4) give 1, 3, 2, 4.
	cVector V = M.vec();
	const double Ra_e[4] = { 1, 3, 2, 4 };
	for (int i = 0; i < 4; i++) EXPECT_EQ(V.get()[i], Ra_e[i]);
	cVector W = M.vectorize();
	for (int i = 0; i < 4; i++) EXPECT_EQ(W.get()[i], Ra_e[i]);

	cStdMatrix B = toStd({ { 5 }, { 6 } });
	// rmerge puts B to the right and needs equal row counts; bmerge below puts its operand
	// underneath and needs equal column counts. Swapping the operands, as in the exit checks,
	// breaks both.
	cStdMatrix R = M.rmerge(B);
	EXPECT_EQ(R.col(), 3u);
	EXPECT_EQ(R.get()[1][2], 6.0);
	EXPECT_EQ(R.get()[1][1], 4.0);
	cStdMatrix C = toStd({ { 7, 8 } });
	cStdMatrix D = M.bmerge(C);
	EXPECT_EQ(D.row(), 3u);
	EXPECT_EQ(D.get()[2][1], 8.0);
	EXPECT_EXIT(M.rmerge(C), ::testing::ExitedWithCode(1), "Incorrect dimension");
	EXPECT_EXIT(M.bmerge(B), ::testing::ExitedWithCode(1), "Incorrect dimension");

	cStdMatrix P = toStd({ { 1, 2 } }).rRepeat(2);
	EXPECT_EQ(P.row(), 2u);
	EXPECT_EQ(P.get()[1][0], 1.0);
	EXPECT_EQ(P.get()[1][1], 2.0);
}

TEST(StdStat, DivideAndRowViews)
{
	tDense X = { { 0, 1 }, { 10, 11 }, { 20, 21 }, { 30, 31 } };
	cStdMatrix M = toStd(X);
	const uint32_t Na_idx[2] = { 2, 0 };
	cStdMatrix Rest;
	// The indices act as a set: the chosen rows come out in matrix order, so { 2, 0 } gives rows 0
	// and 2. The others go to Rest in the same order; without that pointer they are dropped.
	cStdMatrix D = M.divide(Na_idx, 2, &Rest);
	EXPECT_EQ(D.row(), 2u);
	EXPECT_EQ(D.get()[0][0], 0.0);
	EXPECT_EQ(D.get()[1][0], 20.0);
	EXPECT_EQ(Rest.row(), 2u);
	EXPECT_EQ(Rest.get()[0][1], 11.0);
	EXPECT_EQ(Rest.get()[1][1], 31.0);
	cStdMatrix D2 = M.divide(Na_idx, 2);
	EXPECT_EQ(D2.get()[1][1], 21.0);

	const uint32_t Na_col[1] = { 1 };
	cStdMatrix RestC;
	cStdMatrix DC = M.divideCol(Na_col, 1, &RestC);
	EXPECT_EQ(DC.col(), 1u);
	EXPECT_EQ(DC.get()[3][0], 31.0);
	EXPECT_EQ(RestC.get()[3][0], 30.0);

	// Unlike divide, ssRow follows the order of the list and repeats a row as often as it is
	// named.
	cStdMatrix S = M.ssRow({ 3, 3, 1 });
	EXPECT_EQ(S.row(), 3u);
	EXPECT_EQ(S.get()[1][0], 30.0);
	EXPECT_EQ(S.get()[2][1], 11.0);
	// The message gives the position in the list, counted from 0, and then the index compared with
	// the row count: element 1 holds 4, and 4 >= 4.
	EXPECT_EXIT(M.ssRow({ 1, 4 }), ::testing::ExitedWithCode(1),
		"Index out of bounds from \\[1\\]th element \\[4 >= 4\\]");

	{
		// Both ends of the range are included, so (1, 1) is one row. V shares that row with M, and
		// its end must not release it.
		cStdMatrix V = M.subsetPtr(1, 1);
		EXPECT_EQ(V.row(), 1u);
		EXPECT_EQ(V.get()[0], M.get()[1]);
		V.get()[0][0] = 99;
	}
	EXPECT_EQ(M.get()[1][0], 99.0);	/* a view, M intact after its end */
	// The list form also returns shared rows, in the order given, so V2 is valid only while M
	// keeps its storage.
	cStdMatrix V2 = M.subsetPtr(std::vector<uint32_t>{ 3, 0 });
	EXPECT_EQ(V2.get()[0], M.get()[3]);
	EXPECT_EQ(V2.get()[1], M.get()[0]);
	// The first range starts after its end, and the next one ends at 4 where the last row is 3.
	EXPECT_EXIT(M.subsetPtr(2, 1), ::testing::ExitedWithCode(1), "Invalid range requested");
	EXPECT_EXIT(M.subsetPtr(1, 4), ::testing::ExitedWithCode(1), "Invalid range requested");
	EXPECT_EXIT(M.subsetPtr(std::vector<uint32_t>{ 4 }), ::testing::ExitedWithCode(1),
		"Invalid range requested");

	// Columns follow the list, with repeats allowed: { 1, 1, 0 } turns row (20, 21) into (21, 21,
	// 20).
	cStdMatrix C = M.subsetCol({ 1, 1, 0 });
	EXPECT_EQ(C.col(), 3u);
	EXPECT_EQ(C.get()[2][0], 21.0);
	EXPECT_EQ(C.get()[2][2], 20.0);
	EXPECT_EXIT(M.getR("x"), ::testing::ExitedWithCode(1), "USE_R is required");
}
