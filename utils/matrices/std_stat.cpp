// Statistics, rows and columns of the general matrix, and the covariance
// and subset kernels they rest on.
//
// The covariance kernels accumulate two columns at a time with a scalar
// tail; each costs r^2 c / 2 multiply-adds for the row forms and r c^2 / 2
// for the column form.
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/reshape.h"
#include "utils/memmgr.h"
#include "utils/message.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

namespace PRAXEL {

// Covariance of the columns with divisor n - 1, returned as a full square matrix with new rows.
// Column sums and raw cross-products are gathered first, and the means are taken out at the end,
// so the data are not changed. Needs at least two rows, and makes no test for missing values;
// sseMcovRow can do that for rows.
double** sseMcovCol(double** Ra_mat, uint32_t N_row, uint32_t N_col)
{
	double*		Ra_sum	= sseMsumCol(Ra_mat, N_row, N_col);
	// Must start at zero because the loop below adds into it one data row at a time.
	double**	Ra_ret	= _sseEmptyMatrix(N_col, N_col);
	/* Cross-products of the columns, lower triangle, row by row */
	for (uint32_t k = 0; k < N_row; k++) {
		const double* Ra_r = Ra_mat[k];
		for (uint32_t i = 0; i < N_col; i++) {
			double R_x = Ra_r[i];
			double* Ra_d = Ra_ret[i];
			for (uint32_t j = 0; j <= i; j++) Ra_d[j] += R_x * Ra_r[j];
		}
	}
	// Covariance is (n Sxy - Sx Sy) / (n (n - 1)). For a column 1, 2, 3 paired with itself, n = 3,
	// the sums are 6 and the cross-product is 14, giving (42 - 36) / 6 = 1.
	double R_n = (double)N_row;
	double R_div = 1.0 / (R_n * (R_n - 1.0));
	for (uint32_t i = 0; i < N_col; i++)
		for (uint32_t j = 0; j <= i; j++) {
			double R_v = (R_n * Ra_ret[i][j] - Ra_sum[i] * Ra_sum[j]) * R_div;
			// Reads the lower-triangle cross-product before overwriting it, then mirrors the
			// value, so the upper half is filled although it was never accumulated.
			Ra_ret[i][j] = Ra_ret[j][i] = R_v;
		}
	free(Ra_sum);
	return Ra_ret;
}

/* Sums over the columns that count for the pair (x, y) */
static void _pairSums(const double* x, const double* y, uint32_t N_col,
	bool B_chk, double& R_sx, double& R_sy, double& R_sxy, double& R_n)
{
	// Two partial sums per quantity, one for even and one for odd columns, joined after the loop.
	double Sx[2] = { 0, 0 }, Sy[2] = { 0, 0 }, Sxy[2] = { 0, 0 };
	// Clearing the lowest bit gives the even part of the column count: 7 columns give N_e = 6, and
	// column 6 is left for the tail.
	uint32_t N_e = N_col & ~1u, N_cnt = 0;
	if (!B_chk) {
		for (uint32_t j = 0; j < N_e; j += 2)
			for (int l = 0; l < 2; l++) {
				Sx[l] += x[j + l];
				Sy[l] += y[j + l];
				Sxy[l] += x[j + l] * y[j + l];
			}
		N_cnt = N_e;
	} else
		for (uint32_t j = 0; j < N_e; j += 2)
			for (int l = 0; l < 2; l++) {
				double a = x[j + l], b = y[j + l];
				// A column missing in either row is dropped for both, so both sums, the product
				// sum and the count cover the same columns.
				if (a == KORVAN_NA_REAL || b == KORVAN_NA_REAL) continue;
				Sx[l] += a;
				Sy[l] += b;
				Sxy[l] += a * b;
				N_cnt++;
			}
	R_sx = Sx[0] + Sx[1];
	R_sy = Sy[0] + Sy[1];
	R_sxy = Sxy[0] + Sxy[1];
	// Odd column counts leave one last column, which goes through the same missing test when B_chk
	// is set.
	if (N_col & 1) {
		double a = x[N_e], b = y[N_e];
		if (!B_chk || (a != KORVAN_NA_REAL && b != KORVAN_NA_REAL)) {
			R_sx += a;
			R_sy += b;
			R_sxy += a * b;
			N_cnt++;
		}
	}
	// The count of columns really used, not N_col; callers that check for missing values must
	// divide by this one.
	R_n = (double)N_cnt;
}

// Covariance of the rows, each pair using the columns where both values are present, so entries
// may rest on different counts. B_sym selects lower-triangle rows; otherwise the result is a full
// square matrix. A pair needs at least two usable columns, as the divisor is n - 1.
double** sseMcovRow(double** Ra_mat, uint32_t N_row, uint32_t N_col,
	char B_noMissChk, char B_sym)
{
	double** Ra_ret = B_sym ? _sseEmptySymMat(N_row) : _sseEmptyMatrix(N_row, N_row);
	for (uint32_t i = 0; i < N_row; i++)
		for (uint32_t k = 0; k <= i; k++) {
			double Sx, Sy, Sxy, n;
			// The flag is inverted here: B_noMissChk = 0 means missing values are looked for.
			_pairSums(Ra_mat[i], Ra_mat[k], N_col, !B_noMissChk, Sx, Sy, Sxy, n);
			// The three mean terms reduce to (Sxy - Sx Sy / n) / (n - 1). For x = 1, 2, 3 and y =
			// 2, 4, 6: Sx = 6, Sy = 12, Sxy = 28 and n = 3, so (28 - 24 - 24 + 24) / 2 = 2.
			double R_v = (Sxy - Sx / n * Sy - Sy / n * Sx + Sx * Sy / n) / (n - 1.0);
			Ra_ret[i][k] = R_v;
			if (!B_sym) Ra_ret[k][i] = R_v;
		}
	return Ra_ret;
}

double** sym_sseCovRow(double** Ra_mat, uint32_t N_row, uint32_t N_col,
	char B_noMissChk)
{
	return sseMcovRow(Ra_mat, N_row, N_col, B_noMissChk, 1);
}

// Correlation of the rows as lower-triangle rows. No missing test is made, so N_col serves as the
// count for all pairs and the per-row sums of squares can be shared between them.
double** sseMcorRow(double** Ra_mat, uint32_t N_row, uint32_t N_col)
{
	/* Row sums and sums of squares once per row */
	std::vector<double> Ra_s(N_row), Ra_ss(N_row);
	for (uint32_t i = 0; i < N_row; i++) {
		double Sx, Sy, Sxy, n;
		// Pairing a row with itself makes Sxy its sum of squares.
		_pairSums(Ra_mat[i], Ra_mat[i], N_col, false, Sx, Sy, Sxy, n);
		Ra_s[i] = Sx;
		Ra_ss[i] = Sxy;
	}
	double R_c = (double)N_col;
	double** Ra_ret = _sseSymMat(N_row);
	for (uint32_t i = 0; i < N_row; i++) {
		for (uint32_t k = 0; k < i; k++) {
			double Sx, Sy, Sxy, n;
			_pairSums(Ra_mat[i], Ra_mat[k], N_col, false, Sx, Sy, Sxy, n);
			// The n - 1 divisors cancel, so raw sums are enough. For 1, 2, 3 against 2, 4, 6: (3 *
			// 28 - 6 * 12) / sqrt((42 - 36) * (168 - 144)) = 12 / 12 = 1.
			Ra_ret[i][k] = (R_c * Sxy - Sx * Sy) /
				sqrt((R_c * Ra_ss[i] - Sx * Sx) * (R_c * Ra_ss[k] - Sy * Sy));
		}
		// Set directly rather than computed, so the diagonal is exactly 1 with no rounding.
		Ra_ret[i][i] = 1.0;
	}
	return Ra_ret;
}

/* A column count of (uint32_t)-1 means N_row */
double* sseMsumCol(double** Ra_mat, uint32_t N_row, uint32_t N_col)
{
	uint32_t N_c = N_col == (uint32_t)-1 ? N_row : N_col;
	double* Ra_ret = _sseEmptyVec(N_c);
	for (uint32_t i = 0; i < N_row; i++) {
		const double* Ra_r = Ra_mat[i];
		for (uint32_t j = 0; j < N_c; j++) Ra_ret[j] += Ra_r[j];
	}
	return Ra_ret;
}

// Takes the same selected indices for rows and columns, so N_sz is the row count, the column count
// and the mask length. Selected entries keep their original order: a mask 1, 0, 1 with B_sel = 1
// gives the 2 x 2 matrix of rows and columns 0 and 2.
double** sseMsubsetRect(double** Ra_mat, uint32_t N_sz, const char* Ba_mask,
	char B_sel, uint32_t N_cnt)
{
	std::vector<uint32_t> Na_idx;
	for (uint32_t i = 0; i < N_sz; i++)
		if (Ba_mask[i] == B_sel) Na_idx.push_back(i);
	// N_cnt sizes the result and bounds both copy loops, so it has to agree with the mask before
	// anything is allocated.
	if (Na_idx.size() != N_cnt)
		utilHalt("sseMsubsetRect", "Invalid subset making, desired [%d] but subsetted [%d]",
			(int)N_cnt, (int)Na_idx.size());
	double** Ra_ret = _sseMatrix(N_cnt, N_cnt);
	for (uint32_t i = 0; i < N_cnt; i++) {
		const double* Ra_r = Ra_mat[Na_idx[i]];
		for (uint32_t j = 0; j < N_cnt; j++) Ra_ret[i][j] = Ra_r[Na_idx[j]];
	}
	return Ra_ret;
}

double** sseMsubsetRect(double** Ra_mat, uint32_t N_sz,
	const std::vector<char>& Ba_mask, char B_sel, uint32_t N_cnt)
{
	return sseMsubsetRect(Ra_mat, N_sz, Ba_mask.data(), B_sel, N_cnt);
}

/*
 * cStdMatrix: statistics
 */

/* Zeroed byte markers from the general allocator */
static char* _markers(uint32_t N_sz, int N_line)
{
	// The trailing parentheses zero the array, which divide and divideCol rely on to tell chosen
	// from unchosen. A size of zero still asks for one byte.
	char* Ba_ret = new (std::nothrow) char[N_sz ? N_sz : 1]();
	if (!Ba_ret)
		utilHaltFormat("cStdMatrix", FAIL_MEMALLOC_W_SYSMSG, (int)N_sz, KORVAN_SRCNAME,
			N_line, strerror(errno));
	return Ba_ret;
}

/* Row-pointer array of a view, from the general allocator */
static double** _ptrs(uint32_t N_sz, int N_line)
{
	double** Ra_ret = new (std::nothrow) double*[N_sz ? N_sz : 1];
	if (!Ra_ret)
		utilHaltFormat("cStdMatrix::subsetPtr", FAIL_MEMALLOC_W_SYSMSG,
			(int)(sizeof(double*) * N_sz), KORVAN_SRCNAME, N_line, strerror(errno));
	return Ra_ret;
}

static cStdMatrix _own(uint32_t N_r, uint32_t N_c, double** Ra_r)
{
	return cStdMatrix(N_r, N_c, Ra_r, MATDEALLOC_ALL);
}

cVector cStdMatrix::meanR() const
{
	return cVector(sseMmeanR(Ra_data, N_row, N_col), N_row);
}

cVector cStdMatrix::meanC() const
{
	return cVector(sseMmeanC(Ra_data, N_row, N_col), N_col);
}

cSymMatrix cStdMatrix::covR() const
{
	// Both flags are 0: missing values are skipped pair by pair, and the kernel returns full
	// square rows rather than a triangle.
	return cSymMatrix(sseMcovRow(Ra_data, N_row, N_col, 0, 0), N_row, 0);
}

cVector cStdMatrix::rSS() const
{
	return cVector(sseMssR(Ra_data, N_row, N_col), N_row);
}

// The i-th diagonal entry of M M' is row i's product with itself, hence the row sum of squares.
cVector cStdMatrix::diag2() const { return rSS(); }

double cStdMatrix::tr2() const
{
	// An empty matrix gives 0 without calling the kernel.
	return N_row ? sseMsqsum(Ra_data, N_col, N_row) : 0.0;
}

double cStdMatrix::ssum() const { return tr2(); }

// NaN for R_scale means no scaling. Otherwise the column results and the total are scaled alike,
// so the two stay consistent. Rp_total may be null.
cVector cStdMatrix::asumC(double* Rp_total, double R_scale) const
{
	double R_tot = 0.0;
	cVector V_ret(sseMasumC(Ra_data, N_row, N_col, &R_tot), N_col);
	if (!std::isnan(R_scale)) {
		sseVectorMul(N_col, V_ret.get(), R_scale);
		R_tot *= R_scale;
	}
	if (Rp_total) *Rp_total = R_tot;
	return V_ret;
}

// V_v is matched to columns, so its size must be N_col; rDiv is the form matched to rows.
cStdMatrix cStdMatrix::acDiv(const cVector& V_v) const
{
	if (V_v.size() != N_col) raise(MATERR_DIM);
	double** Ra_r = _sseMatrix(N_row, N_col);
	for (uint32_t i = 0; i < N_row; i++) sseAVdV(Ra_data[i], V_v.get(), Ra_r[i], N_col);
	return _own(N_row, N_col, Ra_r);
}

// Works in place, row by row: the row mean and the n - 1 standard deviation are both taken before
// the row is overwritten. R_mul becomes the scale of the result. Rows need at least two columns
// and some variation, since R_s is a divisor.
cStdMatrix& cStdMatrix::normalize(double R_mul)
{
	double R_c = (double)N_col;
	for (uint32_t i = 0; i < N_row; i++) {
		double* Ra_r = Ra_data[i];
		double R_m = sseVsum(Ra_r, N_col) / R_c;
		double R_s = ::sqrt(sseVsqsum(Ra_r, N_col, -R_m) / (R_c - 1.0));
		sseVsC(Ra_r, R_m, Ra_r, N_col, R_mul / R_s);
	}
	return *this;
}

cStdMatrix cStdMatrix::log1exp() const
{
	double** Ra_r = _sseMatrix(N_row, N_col);
	for (uint32_t i = 0; i < N_row; i++)
		for (uint32_t j = 0; j < N_col; j++) Ra_r[i][j] = log(1.0 + exp(Ra_data[i][j]));
	return _own(N_row, N_col, Ra_r);
}

// Changes the matrix itself. Values strictly below R_thr become 0 and a value equal to it stays;
// columns before N_startCol are untouched. The threshold is handed back unchanged.
double cStdMatrix::trcLess(double R_thr, uint32_t N_startCol)
{
	for (uint32_t i = 0; i < N_row; i++)
		for (uint32_t j = N_startCol; j < N_col; j++)
			if (Ra_data[i][j] < R_thr) Ra_data[i][j] = 0.0;
	return R_thr;
}

double cStdMatrix::getMin(uint32_t* Np_row, uint32_t* Np_col) const
{
	return sseMmin(Ra_data, N_row, N_col, Np_row, Np_col);
}

double cStdMatrix::getMax(uint32_t* Np_row, uint32_t* Np_col) const
{
	return sseMmax(Ra_data, N_row, N_col, Np_row, Np_col);
}

/*
 * cStdMatrix: rows and columns
 */

double* cStdMatrix::operator[](uint32_t N_idx) const
{
	if (N_idx >= N_row) raise(MATERR_DIM);
	return Ra_data[N_idx];
}

/* Row index with negative values counted from the end */
static uint32_t _rowIdx(const char* S_func, int N_idx, uint32_t N_row)
{
	// Widened to 64 bits so the sum can go negative without wrapping. With 5 rows, -1 gives 4 and
	// -5 gives 0, while -6 gives -1 and halts.
	int64_t N_i = N_idx < 0 ? (int64_t)N_row + N_idx : (int64_t)N_idx;
	if (N_i < 0 || N_i >= (int64_t)N_row)
		utilHalt(S_func, "Too large/small row index[%d] requested", N_idx);
	return (uint32_t)N_i;
}

cVector cStdMatrix::r2v(int N_idx) const
{
	uint32_t i = _rowIdx("r2v", N_idx, N_row);
	cVector V_ret(N_col);
	memcpy(V_ret.get(), Ra_data[i], sizeof(double) * N_col);
	return V_ret;
}

cVector cStdMatrix::r2v_ptr(int N_idx) const
{
	uint32_t i = _rowIdx("r2v_ptr", N_idx, N_row);
	// Passes the row's own pointer, where r2v fills a separate vector by copying.
	return cVector(Ra_data[i], N_col, 1);
}

void cStdMatrix::setRow(uint32_t N_idx, double R_val)
{
	// The check uses the zero-based index, while the message reports it counted from one.
	if (N_idx >= N_row)
		utilHalt("setRow", "Row index[%d] larger than its size[%d] called", (int)(N_idx + 1),
			(int)N_row);
	sseVinit(Ra_data[N_idx], N_col, R_val);
}

void cStdMatrix::setCol(uint32_t N_idx, double R_val)
{
	if (N_idx >= N_col)
		utilHalt("setCol", "Column index[%d] larger than its size[%d] called", (int)(N_idx + 1),
			(int)N_col);
	for (uint32_t i = 0; i < N_row; i++) Ra_data[i][N_idx] = R_val;
}

void cStdMatrix::addCol(uint32_t N_idx, double R_val)
{
	if (N_idx >= N_col)
		utilHalt("addCol", "Column index[%d] larger than its size[%d] called", (int)(N_idx + 1),
			(int)N_col);
	for (uint32_t i = 0; i < N_row; i++) Ra_data[i][N_idx] += R_val;
}

cStdMatrix cStdMatrix::subR(const cVector& V_v) const
{
	if (V_v.size() != N_row) raise(MATERR_DIM);
	double** Ra_r = _sseMatrix(N_row, N_col);
	for (uint32_t i = 0; i < N_row; i++) sseVsC(Ra_data[i], V_v.get()[i], Ra_r[i], N_col);
	return _own(N_row, N_col, Ra_r);
}

cStdMatrix cStdMatrix::rDiv(const cVector& V_v) const
{
	if (V_v.size() != N_row) raise(MATERR_DIM);
	double** Ra_r = _sseMatrix(N_row, N_col);
	// Each row is multiplied by the reciprocal of its element, so there is one division per row;
	// elements of V_v should be nonzero.
	for (uint32_t i = 0; i < N_row; i++)
		sseVpC(Ra_data[i], 1.0 / V_v.get()[i], Ra_r[i], N_col);
	return _own(N_row, N_col, Ra_r);
}

// Yields I - M, not M - I: the row is negated first and 1 is then added on the diagonal. A
// diagonal 0.3 becomes 0.7 and an off-diagonal 0.2 becomes -0.2. The matrix must be square.
cStdMatrix cStdMatrix::subI() const
{
	if (N_row != N_col) raise(MATERR_DIM);
	double** Ra_r = _sseMatrix(N_row, N_col);
	for (uint32_t i = 0; i < N_row; i++) {
		sseVneg(Ra_data[i], N_col, Ra_r[i]);
		Ra_r[i][i] += 1.0;
	}
	return _own(N_row, N_col, Ra_r);
}

// Same I - M as subI, but overwriting this matrix and returning it for chaining.
cStdMatrix& cStdMatrix::subIself()
{
	if (N_row != N_col) raise(MATERR_DIM);
	for (uint32_t i = 0; i < N_row; i++) {
		sseVneg(Ra_data[i], N_col);
		Ra_data[i][i] += 1.0;
	}
	return *this;
}

cVector cStdMatrix::vectorize() const
{
	cVector V_ret((uint32_t)((uint64_t)N_row * N_col));
	double* Ra_v = V_ret.get();
	// Columns are laid end to end. In a 2 x 3 matrix, element (1, 2) goes to position 2 * 2 + 1 =
	// 5, the last one.
	for (uint32_t j = 0; j < N_col; j++)
		for (uint32_t i = 0; i < N_row; i++) Ra_v[(size_t)j * N_row + i] = Ra_data[i][j];
	return V_ret;
}

cVector cStdMatrix::vec() const { return vectorize(); }

// Puts M_b to the right of this matrix, so the row counts must match; bmerge puts it underneath
// and needs equal column counts.
cStdMatrix cStdMatrix::rmerge(const cStdMatrix& M_b) const
{
	if (M_b.row() != N_row) raise(MATERR_DIM);
	uint32_t N_cb = M_b.col(), N_c = N_col + N_cb;
	double** Ra_r = _sseMatrix(N_row, N_c);
	for (uint32_t i = 0; i < N_row; i++) {
		memcpy(Ra_r[i], Ra_data[i], sizeof(double) * N_col);
		memcpy(Ra_r[i] + N_col, M_b.get()[i], sizeof(double) * N_cb);
	}
	return _own(N_row, N_c, Ra_r);
}

cStdMatrix cStdMatrix::bmerge(const cStdMatrix& M_b) const
{
	if (M_b.col() != N_col) raise(MATERR_DIM);
	uint32_t N_rb = M_b.row(), N_r = N_row + N_rb;
	double** Ra_r = _sseMatrix(N_r, N_col);
	for (uint32_t i = 0; i < N_row; i++) memcpy(Ra_r[i], Ra_data[i], sizeof(double) * N_col);
	for (uint32_t i = 0; i < N_rb; i++)
		memcpy(Ra_r[N_row + i], M_b.get()[i], sizeof(double) * N_col);
	return _own(N_r, N_col, Ra_r);
}

// Stacks whole copies of the matrix rather than repeating each row in turn: rows a, b with N_rep =
// 2 give a, b, a, b. N_rep = 0 gives no rows.
cStdMatrix cStdMatrix::rRepeat(uint32_t N_rep) const
{
	uint32_t N_r = N_row * N_rep;
	double** Ra_r = _sseMatrix(N_r, N_col);
	for (uint32_t k = 0; k < N_rep; k++)
		for (uint32_t i = 0; i < N_row; i++)
			memcpy(Ra_r[k * N_row + i], Ra_data[i], sizeof(double) * N_col);
	return _own(N_r, N_col, Ra_r);
}

// Splits the rows into the listed ones, returned, and the others, written to Mp_rest unless it is
// null. Na_idx must hold distinct indices below N_row, because N_cnt sizes both parts. Both keep
// the original row order, not the list's: a list 3, 0 returns row 0 and then row 3.
cStdMatrix cStdMatrix::divide(const uint32_t* Na_idx, uint32_t N_cnt,
	cStdMatrix* Mp_rest) const
{
	char* Ba_mark = _markers(N_row, __LINE__);
	for (uint32_t k = 0; k < N_cnt; k++) Ba_mark[Na_idx[k]] = 1;
	double** Ra_r = _sseMatrix(N_cnt, N_col);
	if (Mp_rest) Mp_rest->init(N_row - N_cnt, N_col, NULL);
	for (uint32_t i = 0, a = 0, b = 0; i < N_row; i++) {
		if (Ba_mark[i]) memcpy(Ra_r[a++], Ra_data[i], sizeof(double) * N_col);
		else if (Mp_rest) memcpy(Mp_rest->get()[b++], Ra_data[i], sizeof(double) * N_col);
	}
	delete[] Ba_mark;
	return _own(N_cnt, N_col, Ra_r);
}

// The column form of divide, with the same demands on Na_idx and the same original order in both
// parts.
cStdMatrix cStdMatrix::divideCol(const uint32_t* Na_idx, uint32_t N_cnt,
	cStdMatrix* Mp_rest) const
{
	char* Ba_mark = _markers(N_col, __LINE__);
	for (uint32_t k = 0; k < N_cnt; k++) Ba_mark[Na_idx[k]] = 1;
	double** Ra_r = _sseMatrix(N_row, N_cnt);
	if (Mp_rest) Mp_rest->init(N_row, N_col - N_cnt, NULL);
	for (uint32_t i = 0; i < N_row; i++) {
		double* Ra_rest = Mp_rest ? Mp_rest->get()[i] : NULL;
		// The two write positions restart at 0 for each row, so a column lands in the same place
		// in all rows.
		for (uint32_t j = 0, a = 0, b = 0; j < N_col; j++) {
			if (Ba_mark[j]) Ra_r[i][a++] = Ra_data[i][j];
			else if (Ra_rest) Ra_rest[b++] = Ra_data[i][j];
		}
	}
	delete[] Ba_mark;
	return _own(N_row, N_cnt, Ra_r);
}

// Rows come back in the order of the list, and an index may be repeated, unlike in divide. The
// whole list is checked before the result is allocated.
cStdMatrix cStdMatrix::ssRow(const std::vector<uint32_t>& Na_rows) const
{
	uint32_t N_k = (uint32_t)Na_rows.size();
	for (uint32_t k = 0; k < N_k; k++)
		if (Na_rows[k] >= N_row)
			utilHalt("ssRow", "Index out of bounds from [%d]th element [%d >= %d]", (int)k,
				(int)Na_rows[k], (int)N_row);
	double** Ra_r = _sseMatrix(N_k, N_col);
	for (uint32_t k = 0; k < N_k; k++)
		memcpy(Ra_r[k], Ra_data[Na_rows[k]], sizeof(double) * N_col);
	return _own(N_k, N_col, Ra_r);
}

// A view on consecutive rows, with N_end included: 2 to 4 gives 3 rows. Only the pointer array is
// new; the row values still belong to this matrix, so the view must not outlive it, and changes to
// values show through both.
cStdMatrix cStdMatrix::subsetPtr(uint32_t N_start, uint32_t N_end) const
{
	if (N_start >= N_row || N_end >= N_row || N_end < N_start)
		utilHalt("subsetPtr", "Invalid range requested");
	uint32_t N_k = N_end - N_start + 1;
	double** Ra_v = _ptrs(N_k, __LINE__);
	for (uint32_t k = 0; k < N_k; k++) Ra_v[k] = Ra_data[N_start + k];
	return cStdMatrix(N_k, N_col, Ra_v, MATDEALLOC_PTR);
}

// The same kind of view for a list of rows, in list order. A repeated index makes two rows of the
// view share the same values.
cStdMatrix cStdMatrix::subsetPtr(const std::vector<uint32_t>& Na_rows) const
{
	uint32_t N_k = (uint32_t)Na_rows.size();
	for (uint32_t k = 0; k < N_k; k++)
		if (Na_rows[k] >= N_row) utilHalt("subsetPtr", "Invalid range requested");
	double** Ra_v = _ptrs(N_k, __LINE__);
	for (uint32_t k = 0; k < N_k; k++) Ra_v[k] = Ra_data[Na_rows[k]];
	return cStdMatrix(N_k, N_col, Ra_v, MATDEALLOC_PTR);
}

// Copies the columns in list order, repeats allowed. Entries must be below N_col, as they index
// the rows directly.
cStdMatrix cStdMatrix::subsetCol(const std::vector<uint32_t>& Na_cols) const
{
	uint32_t N_k = (uint32_t)Na_cols.size();
	double** Ra_r = _sseMatrix(N_row, N_k);
	for (uint32_t i = 0; i < N_row; i++)
		for (uint32_t k = 0; k < N_k; k++) Ra_r[i][k] = Ra_data[i][Na_cols[k]];
	return _own(N_row, N_k, Ra_r);
}

// Halts whenever it is called, whatever the argument.
void cStdMatrix::getR(const char*) const
{
	utilHalt("getR", "USE_R is required");
}

} // namespace PRAXEL
