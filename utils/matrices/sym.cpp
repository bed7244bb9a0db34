// The symmetric matrix, held as its lower triangle (see
// utils/matrices/sym.h); its operations with the diagonal, block-diagonal
// and identity kinds are in sym_xkind.cpp.
//
// Element-wise operations walk the n(n+1)/2 stored values; products go to
// the symmetric kernels (utils/symop.cpp) and the dense kernels.  The
// inverse takes the closed forms for orders 1 and 2, a Cholesky inverse with
// the log-determinant for larger orders, and falls back to the generalised
// inverse when the matrix is not positive definite; the fallback switches
// --ginv on for the rest of the run (once, thread-safely, utils/inverse.h).
#include "utils/matrices/sym.h"
#include "utils/matrices/std.h"
#include "utils/eigen.h"
#include "utils/chol.h"
#include "utils/inverse.h"
#include "utils/matop.h"
#include "utils/matprod.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "utils/rowops.h"
#include "utils/message.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace PRAXEL {

// Keeps the lower triangle as an array of rows in which row i has i + 1 values, and builds each
// result in fresh rows that a new object adopts. The constructors that fill or adopt rows go
// through the five-argument init, which releases the old rows and records in B_noFree whether the
// new ones are borrowed. Operators returning a pointer hand the caller an object to delete, while
// compound operators work in place. The inverses signal failure with a matrix of order 0, not with
// a null pointer, so callers test row().
static const double R_EPS = 2.220446049250313e-16;	/* 2^-52 */

/* Releases the rows unless they are not ours; keeps nothing */
static inline void releaseRows(double** Ra_rows, uint32_t N_sz, uint8_t B_noFree)
{
	// The row count must be the one the rows were allocated with, so callers release before they
	// change N_row.
	if (Ra_rows && !B_noFree) deallocMatrix(Ra_rows, N_sz, (void*)1);
}

/* New lower-triangle copy of a packed triangle */
static double** fromPacked(const double* Ra_packed, uint32_t N_sz)
{
	double** Ra_ret = _sseSymMat(N_sz);
	// p is the offset of row i in the packed array: it grows by the new i after each step, giving
	// 0, 1, 3, 6 for the first four rows.
	for (uint32_t i = 0, p = 0; i < N_sz; i++, p += i)
		memcpy(Ra_ret[i], Ra_packed + p, sizeof(double) * (i + 1));
	return Ra_ret;
}

/* Applies f to every stored element of a copy (or in place when Ra_dst is
 * Ra_src) */
template <typename F>
static void eachStored(double** Ra_src, double** Ra_dst, uint32_t N_sz, F f)
{
	// Each element is read before its own slot is written and no other slot is touched, which is
	// why source and destination may be the same rows.
	for (uint32_t i = 0; i < N_sz; i++) {
		const double* Ra_s = Ra_src[i];
		double* Ra_d = Ra_dst[i];
		for (uint32_t j = 0; j <= i; j++) Ra_d[j] = f(Ra_s[j]);
	}
}

/* ------------------------------------------------------------------ */

void cSymMatrix::init(double** Ra_rows, double R_fill, uint32_t N_sz, char B_rand,
	char B_noFreeNew)
{
	/* The owned rows are released first; adopting the rows the matrix
	 * already holds keeps them */
	if (Ra_rows != Ra_data) releaseRows(Ra_data, N_row, B_noFree);
	// The old N_row and B_noFree have been used for the release by now, so they may be overwritten
	// from here on.
	N_type = MATTYPE_SYM;
	B_noFree = (uint8_t)B_noFreeNew;
	if (!Ra_rows) {
		Ra_rows = _sseEmptySymMat(N_sz);
		// A NaN fill means that no fill was asked for; like 0, it leaves the new rows as
		// _sseEmptySymMat returned them. The fill is ignored when rows are passed in.
		if (!std::isnan(R_fill) && R_fill != 0.0)
			for (uint32_t i = 0; i < N_sz; i++)
				for (uint32_t j = 0; j <= i; j++) Ra_rows[i][j] = R_fill;
	}
	__init(Ra_rows, N_sz, N_sz, 1);
	// Random values replace any fill, and also the contents of adopted rows. They are whole
	// numbers from -500 to 499.
	if (B_rand)
		for (uint32_t i = 0; i < N_sz; i++)
			for (uint32_t j = 0; j <= i; j++) Ra_data[i][j] = (double)(rand() % 1000 - 500);
}

void cSymMatrix::init(uint32_t N_sz)
{
	init(NULL, KORVAN_NAN, N_sz, 0, 0);
}

void cSymMatrix::init(double** Ra_rows, uint32_t N_sz)
{
	// The rows are adopted, not copied: this object releases them later, so the caller must not.
	init(Ra_rows, KORVAN_NAN, N_sz, 0, 0);
}

void cSymMatrix::init(const double* Ra_packed, uint32_t N_sz)
{
	init(fromPacked(Ra_packed, N_sz), KORVAN_NAN, N_sz, 0, 0);
}

void cSymMatrix::init(const cSymMatrix& M_src)
{
	// Copying from itself has to stop here, as the copy would be correct but needless.
	if (&M_src == this) return;
	// The copy is made while the arguments are evaluated, before init releases the old rows. The
	// result owns its rows even when the source only borrows its own.
	init(_sseSymMat(M_src.N_row, M_src.Ra_data), KORVAN_NAN, M_src.N_row, 0, 0);
}

cSymMatrix::cSymMatrix() : cMatrix(), B_noFree(0)
{
	N_type = MATTYPE_SYM;
}

cSymMatrix::cSymMatrix(cSymMatrix&& M_src) : cMatrix(), B_noFree(0)
{
	N_type = MATTYPE_SYM;
	/* the rows go with the source's ownership; the source keeps reading
	 * them without releasing them */
	__init(M_src.Ra_data, M_src.N_row, M_src.N_col, 1);
	// Ownership is taken over as it was: borrowed rows stay borrowed. Since the source still
	// points at the rows, it must not be read after this object has released them.
	B_noFree = M_src.B_noFree;
	M_src.B_noFree = 1;
}

cSymMatrix::cSymMatrix(const double* Ra_packed, uint32_t N_sz) : cMatrix(), B_noFree(0)
{
	init(Ra_packed, N_sz);
}

cSymMatrix::cSymMatrix(double R_diag, double R_off, uint32_t N_sz) : cMatrix(), B_noFree(0)
{
	// The whole triangle gets R_off first and the diagonal is overwritten afterwards, so the order
	// matters. With R_diag 2, R_off 0.5 and order 3, the stored rows are (2), (0.5, 2) and (0.5,
	// 0.5, 2).
	init(NULL, std::isnan(R_off) ? KORVAN_NAN : R_off, N_sz, 0, 0);
	for (uint32_t i = 0; i < N_sz; i++) Ra_data[i][i] = R_diag;
}

cSymMatrix::cSymMatrix(double R_val, uint32_t N_sz) : cMatrix(), B_noFree(0)
{
	init(NULL, R_val, N_sz, 0, 0);
}

cSymMatrix::cSymMatrix(double** Ra_rows, uint32_t N_sz, char B_noFreeNew)
	: cMatrix(), B_noFree(0)
{
	// A nonzero B_noFreeNew marks the rows as borrowed: neither the destructor nor a later init
	// releases them, and the lender must keep them alive.
	init(Ra_rows, KORVAN_NAN, N_sz, 0, B_noFreeNew);
}

cSymMatrix::cSymMatrix(uint32_t N_sz, char B_rand) : cMatrix(), B_noFree(0)
{
	init(NULL, KORVAN_NAN, N_sz, B_rand, 0);
}

cSymMatrix::~cSymMatrix()
{
	releaseRows(Ra_data, N_row, B_noFree);
}

cSymMatrix& cSymMatrix::operator=(const cSymMatrix& M_src)
{
	if (&M_src != this) init(M_src);
	return *this;
}

cSymMatrix& cSymMatrix::operator=(cSymMatrix&& M_src)
{
	if (&M_src == this) return *this;
	// After an earlier move both objects can point at the same rows; releasing them here would
	// leave this object with freed memory.
	if (M_src.Ra_data != Ra_data) releaseRows(Ra_data, N_row, B_noFree);
	__init(M_src.Ra_data, M_src.N_row, M_src.N_col, 1);
	N_type = MATTYPE_SYM;
	B_noFree = M_src.B_noFree;
	M_src.B_noFree = 1;
	return *this;
}

void cSymMatrix::rem()
{
	// The release needs the old order, so the fields are cleared after it. The null pointer then
	// keeps the destructor from releasing the rows a second time.
	releaseRows(Ra_data, N_row, B_noFree);
	Ra_data = NULL;
	N_row = N_col = 0;
}

cVector cSymMatrix::r2v_ptr(int N_idx) const
{
	int N_sz = (int)N_row;
	// Valid indices run from -n to n - 1, and negative ones count from the end. For order 3, -1
	// becomes row 2 with 3 values, while 0 gives row 0 with 1 value. Only the stored part of the
	// row is returned, up to the diagonal.
	if (N_idx >= N_sz || N_idx < -N_sz)
		utilHalt("r2v_ptr", "Too large/small row index[%d] requested", N_idx);
	if (N_idx < 0) N_idx += N_sz;
	return cVector(Ra_data[N_idx], (uint32_t)N_idx + 1, 1);
}

/* ------------------------------------------------------------------ */
/* The interface of cMatrix */

double cSymMatrix::sum() const
{
	return sseSsum(Ra_data, N_row);
}

bool cSymMatrix::sym() const
{
	return true;
}

cSymMatrix* cSymMatrix::inv() const
{
	// The casts select the overload with the log-determinant. Without the halt flag, a failed
	// inversion comes back as a matrix of order 0.
	return inv((double*)NULL, (char*)NULL, 0);
}

cVector cSymMatrix::sumR(double* Rp_total, double R_scale) const
{
	double* Ra_sum = sseSsumR(Ra_data, N_row, Rp_total);
	// A NaN scale means no scaling. The scale is applied to the row sums only; the total in
	// Rp_total was set before and stays unscaled.
	if (!std::isnan(R_scale))
		for (uint32_t i = 0; i < N_row; i++) Ra_sum[i] *= R_scale;
	return cVector(Ra_sum, N_row);
}

cVector cSymMatrix::sumC(double* Rp_total, double R_scale) const
{
	// Row and column sums are equal in a symmetric matrix, so one routine serves both.
	return sumR(Rp_total, R_scale);
}

void cSymMatrix::file(const char* S_name, uint32_t N_prec) const
{
	exportSymMat(openResult(S_name), Ra_data, N_row, NULL, NULL, N_prec);
}

void cSymMatrix::file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec) const
{
	exportSymMat(openResult(S_name), Ra_data, N_row, Sa_colNames, NULL, N_prec);
}

void cSymMatrix::file(const char* S_name, const vStr* Sa_colNames, const vStr* Sa_rowNames,
	uint32_t N_prec) const
{
	exportSymMat(openResult(S_name), Ra_data, N_row, Sa_colNames, Sa_rowNames, N_prec);
}

cSymMatrix* cSymMatrix::operator-(double R_val) const
{
	double** Ra_r = _sseSymMat(N_row);
	eachStored(Ra_data, Ra_r, N_row, [R_val](double v) { return v - R_val; });
	// The new object adopts Ra_r, so the rows need no release here; the caller deletes the object.
	return new cSymMatrix(Ra_r, N_row, 0);
}

cSymMatrix* cSymMatrix::operator+(double R_val) const
{
	double** Ra_r = _sseSymMat(N_row);
	eachStored(Ra_data, Ra_r, N_row, [R_val](double v) { return v + R_val; });
	return new cSymMatrix(Ra_r, N_row, 0);
}

cSymMatrix* cSymMatrix::operator*(double R_val) const
{
	double** Ra_r = _sseSymMat(N_row);
	eachStored(Ra_data, Ra_r, N_row, [R_val](double v) { return v * R_val; });
	return new cSymMatrix(Ra_r, N_row, 0);
}

cVector cSymMatrix::operator*(const cVector& V_v) const
{
	if (N_col != V_v.size()) raise(MATERR_DIM);
	return cVector(sseSpV(Ra_data, N_row, V_v.get()), N_row);
}

cSymMatrix& cSymMatrix::addDiag(double R_val)
{
	for (uint32_t i = 0; i < N_row; i++) Ra_data[i][i] += R_val;
	return *this;
}

void cSymMatrix::setR(const char*) const
{
	utilHalt("setR", "USE_R is required");
}

double cSymMatrix::tr() const
{
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_row; i++) R_s += Ra_data[i][i];
	return R_s;
}

cVector cSymMatrix::diag() const
{
	return cVector(sseSdiag(Ra_data, N_row), N_row);
}

cSymMatrix* cSymMatrix::clone() const
{
	// The clone has its own copy of the rows and owns them, whatever the ownership of this matrix.
	return new cSymMatrix(_sseSymMat(N_row, Ra_data), N_row, 0);
}

cSymMatrix* cSymMatrix::sqrt() const
{
	/* full square rows, of which only the lower triangle is read */
	return new cSymMatrix(sqrtMatrix(Ra_data, N_row), N_row, 0);
}

double cSymMatrix::mean() const
{
	// The order is converted before it is squared: in uint32_t, 65536 * 65536 would wrap to 0.
	return sum() / ((double)N_row * (double)N_row);
}

cVector cSymMatrix::eigen(cStdMatrix& M_vecs) const
{
	double** Ra_V = NULL;
	double* Ra_e = EIGENDECOMPOSITION(Ra_data, (int)N_row, &Ra_V, 1, 0);
	// The vectors' rows are passed to M_vecs and the values to the returned vector, so nothing is
	// released here.
	M_vecs.init(N_row, N_row, Ra_V);
	return cVector(Ra_e, N_row);
}

cVector cSymMatrix::eigen() const
{
	return cVector(EIGENDECOMPOSITION(Ra_data, (int)N_row), N_row);
}

cSymMatrix* cSymMatrix::subset(const char* Ba_mask, uint32_t N_mode) const
{
	std::vector<uint32_t> Na_idx;
	// Mode 1 keeps the indices with a nonzero mark, every other mode those with a zero mark. For
	// the mask (1, 0, 1), mode 1 keeps 0 and 2, and mode 0 keeps 1. The mask must hold N_row
	// marks.
	for (uint32_t i = 0; i < N_row; i++)
		if (N_mode == 1 ? Ba_mask[i] != 0 : Ba_mask[i] == 0) Na_idx.push_back(i);
	return new cSymMatrix(sseSymSbsMatrix(Ra_data, N_row, Na_idx.data(),
		(uint32_t)Na_idx.size()), (uint32_t)Na_idx.size(), 0);
}

/* ------------------------------------------------------------------ */
/* Arithmetic and products */

cSymMatrix& cSymMatrix::operator*=(double R_val)
{
	eachStored(Ra_data, Ra_data, N_row, [R_val](double v) { return v * R_val; });
	return *this;
}

cSymMatrix& cSymMatrix::operator+=(double R_val)
{
	eachStored(Ra_data, Ra_data, N_row, [R_val](double v) { return v + R_val; });
	return *this;
}

cSymMatrix& cSymMatrix::operator-=(double R_val)
{
	eachStored(Ra_data, Ra_data, N_row, [R_val](double v) { return v - R_val; });
	return *this;
}

cSymMatrix& cSymMatrix::operator/=(double R_val)
{
	// One division replaces one per element, at the price of a possible difference in the last
	// bit. There is no check for 0, which makes the elements infinite or NaN.
	const double R_inv = 1.0 / R_val;
	eachStored(Ra_data, Ra_data, N_row, [R_inv](double v) { return v * R_inv; });
	return *this;
}

cSymMatrix& cSymMatrix::operator+=(const cSymMatrix& M_s)
{
	if (M_s.N_row != N_row) raise(MATERR_DIM);
	// Row i holds just i + 1 values, so the length passed must follow the row; a fixed n would run
	// past the end of the shorter rows.
	for (uint32_t i = 0; i < N_row; i++) rowAxpy(Ra_data[i], M_s.Ra_data[i], 1.0, i + 1);
	return *this;
}

cSymMatrix& cSymMatrix::operator-=(const cSymMatrix& M_s)
{
	if (M_s.N_row != N_row) raise(MATERR_DIM);
	sseSsS(Ra_data, M_s.Ra_data, Ra_data, N_row);
	return *this;
}

cSymMatrix cSymMatrix::operator+(const cSymMatrix& M_s) const
{
	if (M_s.N_row != N_row) raise(MATERR_DIM);
	double** Ra_r = _sseSymMat(N_row, Ra_data);
	for (uint32_t i = 0; i < N_row; i++) rowAxpy(Ra_r[i], M_s.Ra_data[i], 1.0, i + 1);
	return cSymMatrix(Ra_r, N_row, 0);
}

cSymMatrix cSymMatrix::operator-(const cSymMatrix& M_s) const
{
	if (M_s.N_row != N_row) raise(MATERR_DIM);
	double** Ra_r = _sseSymMat(N_row);
	sseSsS(Ra_data, M_s.Ra_data, Ra_r, N_row);
	return cSymMatrix(Ra_r, N_row, 0);
}

cStdMatrix cSymMatrix::operator-(const cStdMatrix& M_m) const
{
	if (M_m.row() != N_row || M_m.col() != N_row) raise(MATERR_DIM);
	// The general operand need not be symmetric, so the difference needs full square rows.
	double** Ra_r = _sseMatrix(N_row, N_row);
	sseSsM(Ra_data, M_m.get(), Ra_r, N_row, N_row);
	return cStdMatrix(N_row, N_row, Ra_r, MATDEALLOC_ALL);
}

cStdMatrix cSymMatrix::operator*(const cStdMatrix& M_m) const
{
	if (M_m.row() != N_row) raise(MATERR_DIM);
	return cStdMatrix(N_row, M_m.col(), sseSpM(Ra_data, N_row, M_m.get(), M_m.row(),
		M_m.col()), MATDEALLOC_ALL);
}

cStdMatrix cSymMatrix::operator*(const cSymMatrix& M_s) const
{
	if (M_s.N_row != N_row) raise(MATERR_DIM);
	// The product of two symmetric matrices is in general not symmetric, hence the general result
	// type.
	return cStdMatrix(N_row, N_row, sseSpS(Ra_data, N_row, M_s.Ra_data, M_s.N_row),
		MATDEALLOC_ALL);
}

cStdMatrix cSymMatrix::mt(const cStdMatrix& M_m) const
{
	// This multiplies by the transpose of M_m, so its columns must match the order here, and its
	// rows become the columns of the result.
	if (M_m.col() != N_row) raise(MATERR_DIM);
	return cStdMatrix(N_row, M_m.row(), sseSpMt(Ra_data, N_row, M_m.get(), M_m.row(),
		M_m.col()), MATDEALLOC_ALL);
}

cSymMatrix cSymMatrix::MMt(const cSymMatrix& M_b) const
{
	if (M_b.N_row != N_row) raise(MATERR_DIM);
	// With S this matrix and B the argument, this forms S B in full and then S B S. The outer
	// product is symmetric again, so only its triangle is kept. For order 1 with S = 2 and B = 3,
	// the steps give 6 and then 12.
	double** Ra_sb = sseSpS(Ra_data, N_row, M_b.Ra_data, N_row);
	double** Ra_r = sym_sseMS(Ra_sb, N_row, N_row, Ra_data, N_row);
	deallocMatrix(Ra_sb, N_row, (void*)1);
	return cSymMatrix(Ra_r, N_row, 0);
}

cSymMatrix cSymMatrix::Mt() const
{
	// The matrix equals its transpose, so this is its square, which is symmetric and fits in a
	// triangle.
	return cSymMatrix(sseSpS(Ra_data, N_row), N_row, 0);
}

cSymMatrix cSymMatrix::tM() const
{
	return cSymMatrix(sseStS(Ra_data, N_row), N_row, 0);
}

cSymMatrix* cSymMatrix::krnk(const cSymMatrix& M_t) const
{
	// Each element of one matrix is paired with the whole of the other, so the orders multiply: 3
	// and 4 give 12. The product is taken in uint32_t and has to fit there.
	return new cSymMatrix(krnkSS(Ra_data, N_row, M_t.Ra_data, M_t.N_row),
		N_row * M_t.N_row, 0);
}

double cSymMatrix::tr2() const
{
	return normFrobenius(Ra_data, N_row);
}

double cSymMatrix::tr(const cSymMatrix& M_t) const
{
	if (M_t.N_row != N_row) raise(MATERR_DIM);
	return sseTrSS(Ra_data, N_row, M_t.Ra_data);
}

double cSymMatrix::normF() const
{
	return normFrobenius(Ra_data, N_row);
}

double cSymMatrix::normF(const cSymMatrix& M_t) const
{
	return compSSfrobenius(Ra_data, N_row, M_t.Ra_data, M_t.N_row);
}

double cSymMatrix::normF(const cStdMatrix& M_m) const
{
	return compSMfrobenius(Ra_data, N_row, M_m.get(), M_m.row(), M_m.col());
}

cVector cSymMatrix::diagInv2vec() const
{
	double* Ra_r = _sseVector(N_row);
	// These are reciprocals of the diagonal elements, not the diagonal of the inverse. A zero on
	// the diagonal gives an infinity.
	for (uint32_t i = 0; i < N_row; i++) Ra_r[i] = 1.0 / Ra_data[i][i];
	return cVector(Ra_r, N_row);
}

cVector cSymMatrix::meanR() const
{
	return cVector(sseSmeanR(Ra_data, N_row), N_row);
}

void cSymMatrix::setDiag(double R_val)
{
	for (uint32_t i = 0; i < N_row; i++) Ra_data[i][i] = R_val;
}

cSymMatrix& cSymMatrix::neg()
{
	eachStored(Ra_data, Ra_data, N_row, [](double v) { return -v; });
	return *this;
}

void cSymMatrix::subIself()
{
	eachStored(Ra_data, Ra_data, N_row, [](double v) { return -v; });
	// I - S is formed in place: all elements are negated first, then 1 is added on the diagonal.
	for (uint32_t i = 0; i < N_row; i++) Ra_data[i][i] += 1.0;
}

cSymMatrix cSymMatrix::subI(double R_mul) const
{
	double** Ra_r = _sseSymMat(N_row);
	// This gives I - R_mul * S in new rows. With R_mul = 2, a diagonal 0.25 becomes 0.5 and an
	// off-diagonal 0.1 becomes -0.2.
	eachStored(Ra_data, Ra_r, N_row, [R_mul](double v) { return -R_mul * v; });
	for (uint32_t i = 0; i < N_row; i++) Ra_r[i][i] += 1.0;
	return cSymMatrix(Ra_r, N_row, 0);
}

double cSymMatrix::det() const
{
	return 0.0;
}

double cSymMatrix::detL() const
{
	return 0.0;
}

/* ------------------------------------------------------------------ */
/* Inverses */

/* Cholesky inverse of order n >= 3 into new lower-triangle rows, or null
 * when a pivot is not positive; Rp_logDet receives sum ln p_j */
static double** cholInverse(double** Ra_s, uint32_t n, double* Rp_logDet)
{
	// L needs no clearing because each element is written before it is read. M must start from
	// zeros, since its rows are built up by adding.
	double** L = _sseSymMat(n);
	double** M = _sseEmptySymMat(n);
	double R_log = 0.0;
	for (uint32_t j = 0; j < n; j++) {
		const double* Ra_sj = Ra_s[j];
		double* Ra_lj = L[j];
		/* row j of L: l_jk for k < j were written by the earlier columns */
		double R_p = Ra_sj[j] - rowDot(Ra_lj, Ra_lj, j);
		// Written as a negated comparison so that a NaN pivot is rejected too. Both work matrices
		// are released, and Rp_logDet is left as it was.
		if (!(R_p > 0.0)) {
			deallocMatrix(L, n, (void*)1);
			deallocMatrix(M, n, (void*)1);
			return NULL;
		}
		// The determinant is the product of the pivots, so summing logs gives its log without
		// overflow of the product.
		R_log += log(R_p);
		double R_ljj = ::sqrt(R_p);
		Ra_lj[j] = R_ljj;
		for (uint32_t k = j + 1; k < n; k++)
			L[k][j] = (Ra_s[k][j] - rowDot(Ra_lj, L[k], j)) / R_ljj;
		/* row j of M = L^-1: -(sum_{m<j} l_jm M_m) / l_jj, M_jj = 1 / l_jj */
		double* Ra_mj = M[j];
		// Rows m < j of M are already finished, and M[m] has m + 1 values. If the leading block is
		// (4), (2, 5), L begins (2), (1, 2); row 1 of M then collects 1 * 0.5 and becomes (-0.25,
		// 0.5).
		for (uint32_t m = 0; m < j; m++)
			if (Ra_lj[m] != 0.0) rowAxpy(Ra_mj, M[m], Ra_lj[m], m + 1);
		const double R_inv = 1.0 / R_ljj;
		for (uint32_t l = 0; l < j; l++) Ra_mj[l] = -Ra_mj[l] * R_inv;
		Ra_mj[j] = R_inv;
	}
	if (Rp_logDet) *Rp_logDet = R_log;
	/* L is spent: it goes before the product's rows come */
	deallocMatrix(L, n, (void*)1);
	// With S = L L', the inverse is M'M for M = L^-1, so no further solving is needed.
	double** Ra_ret = sseStS(M, n);
	deallocMatrix(M, n, (void*)1);
	return Ra_ret;
}

/* Closed form of order 2, or null when the determinant is 0 */
static double** inverse2(double** Ra_s, double R_d)
{
	// Only an exact 0 is refused; a negative determinant is inverted as well. For rows (2), (1, 3)
	// the determinant is 5 and the result (0.6), (-0.2, 0.4).
	if (R_d == 0.0) return NULL;
	double** Ra_r = _sseSymMat(2);
	Ra_r[0][0] = Ra_s[1][1] / R_d;
	Ra_r[1][0] = -Ra_s[1][0] / R_d;
	Ra_r[1][1] = Ra_s[0][0] / R_d;
	return Ra_r;
}

cSymMatrix* cSymMatrix::inv(double* Rp_logDet, char* Bp_usedGinv, char B_haltOnFail) const
{
	const uint32_t n = N_row;
	// The flag is cleared before any return, so the caller can read it whichever path is taken.
	if (Bp_usedGinv) *Bp_usedGinv = 0;
	if (n == 0) return new cSymMatrix();
	if (n == 1) {
		double R_s = Ra_data[0][0];
		if (Rp_logDet) *Rp_logDet = log(fabs(R_s));
		// A zero of order 1 does not go on to the generalised inverse: it halts or returns order
		// 0, with a log-determinant of minus infinity.
		if (R_s == 0.0) {
			if (B_haltOnFail) utilHalt("inv", "Matrix is irreversible");
			return new cSymMatrix();
		}
		double** Ra_r = _sseSymMat(1);
		Ra_r[0][0] = 1.0 / R_s;
		return new cSymMatrix(Ra_r, 1, 0);
	}
	double** Ra_r;
	if (n == 2) {
		double R_d = Ra_data[0][0] * Ra_data[1][1] - Ra_data[1][0] * Ra_data[1][0];
		// The log is of the absolute value, so the sign of a negative determinant is lost to the
		// caller.
		if (Rp_logDet) *Rp_logDet = log(fabs(R_d));
		Ra_r = inverse2(Ra_data, R_d);
	} else
		Ra_r = cholInverse(Ra_data, n, Rp_logDet);
	if (Ra_r) return new cSymMatrix(Ra_r, n, 0);

	/* the generalised inverse, --ginv on for the rest of the run */
	if (Bp_usedGinv) *Bp_usedGinv = 1;
	switchOnGinv();
	// The SVD routine gets a full square copy, which is released whether or not it succeeds.
	double** Ra_full = sseSym2Mat(Ra_data, n);
	bool B_ok = symSVDinverse(Ra_full, n, &Ra_r, Rp_logDet);
	deallocMatrix(Ra_full, n, (void*)1);
	if (B_ok) return new cSymMatrix(Ra_r, n, 0);
	deallocMatrix(Ra_r, n, (void*)1);
	if (B_haltOnFail) utilHalt("inv", "Generalized inverse with SVD failed");
	return new cSymMatrix();
}

cSymMatrix* cSymMatrix::inv(char& B_usedGinv) const
{
	return inv((double*)NULL, &B_usedGinv, 0);
}

cSymMatrix* cSymMatrix::invOnly() const
{
	// Unlike inv, this has no fallback: a zero of order 1, a zero determinant or a nonpositive
	// pivot gives order 0, and --ginv is left alone.
	const uint32_t n = N_row;
	double** Ra_r = NULL;
	if (n == 1) {
		if (Ra_data[0][0] != 0.0) {
			Ra_r = _sseSymMat(1);
			Ra_r[0][0] = 1.0 / Ra_data[0][0];
		}
	} else if (n == 2)
		Ra_r = inverse2(Ra_data, Ra_data[0][0] * Ra_data[1][1] - Ra_data[1][0] * Ra_data[1][0]);
	else if (n >= 3)
		Ra_r = cholInverse(Ra_data, n, NULL);
	return Ra_r ? new cSymMatrix(Ra_r, n, 0) : new cSymMatrix();
}

cSymMatrix* cSymMatrix::ginv(double* Rp_logDet) const
{
	// This goes straight to the SVD, without trying Cholesky and without switching --ginv on.
	double** Ra_full = sseSym2Mat(Ra_data, N_row);
	double** Ra_r = NULL;
	bool B_ok = symSVDinverse(Ra_full, N_row, &Ra_r, Rp_logDet);
	deallocMatrix(Ra_full, N_row, (void*)1);
	if (B_ok) return new cSymMatrix(Ra_r, N_row, 0);
	deallocMatrix(Ra_r, N_row, (void*)1);
	return new cSymMatrix();
}

cSymMatrix cSymMatrix::einv(cSymMatrix* Mp_invSqrt) const
{
	const uint32_t n = N_row;
	double** Ra_V = NULL;
	double* Ra_e = EIGENDECOMPOSITION(Ra_data, (int)n, &Ra_V, 1, 0);
	/* the decomposition already turned negative and negligible values to 0 */
	for (uint32_t i = 0; i < n; i++) Ra_e[i] = Ra_e[i] != 0.0 ? 1.0 / Ra_e[i] : 0.0;
	// V D V' with the reciprocal eigenvalues is the inverse on the directions with nonzero
	// eigenvalues; the others contribute nothing.
	cSymMatrix M_ret(sseMDMt(Ra_V, n, n, Ra_e), n, 0);
	if (Mp_invSqrt) {
		// Ra_e already holds reciprocals, so their roots give the inverse square root: an
		// eigenvalue 4 became 0.25 and now 0.5. No value is negative here, so the root is defined.
		for (uint32_t i = 0; i < n; i++) Ra_e[i] = ::sqrt(Ra_e[i]);
		Mp_invSqrt->init(sseMDMt(Ra_V, n, n, Ra_e), KORVAN_NAN, n, 0, 0);
	}
	deallocMatrix(Ra_V, n, (void*)1);
	free(Ra_e);
	return M_ret;
}

cSymMatrix* cSymMatrix::inv(double** Ra_vecs, double* Ra_vals, uint32_t N_sz) const
{
	double R_max = 0.0;
	for (uint32_t i = 0; i < N_sz; i++) if (Ra_vals[i] > R_max) R_max = Ra_vals[i];
	// The cutoff is relative to the largest eigenvalue. For 4 and 1e-20 it is about 8.9e-16, so
	// the values become 0.25 and 0. Negative values fall below it as well.
	const double R_thr = R_max * R_EPS;
	/* a zero eigenvalue is never inverted (the threshold is 0 when every
	 * eigenvalue is) */
	for (uint32_t i = 0; i < N_sz; i++)
		Ra_vals[i] = (Ra_vals[i] < R_thr || Ra_vals[i] == 0.0) ? 0.0 : 1.0 / Ra_vals[i];
	return new cSymMatrix(sseMDMt(Ra_vecs, N_sz, N_sz, Ra_vals), N_sz, 0);
}

cSymMatrix* cSymMatrix::sqrt(double** Ra_vecs, double* Ra_vals, uint32_t N_sz) const
{
	if (N_sz != N_row) raise(MATERR_DIM);
	return new cSymMatrix(sqrtMatrixEV(Ra_vecs, Ra_vals, N_sz), N_sz, 0);
}

} // namespace PRAXEL
