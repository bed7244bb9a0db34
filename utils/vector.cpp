// The dense vector: storage and ownership, element-wise arithmetic,
// reductions, index operations and products with the general, diagonal,
// identity, block-diagonal and sparse kinds.  Operations that rest on the
// symmetric kind, the triple-product kernels, the SVD or the matrix writers
// are in vector_ext.cpp.
#include "utils/vector.h"
#include "utils/vecop.h"
#include "utils/matop.h"
#include "utils/memmgr.h"
#include "utils/sort.h"
#include "utils/matrices/std.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/idt.h"
#include "utils/matrices/blk.h"
#include "utils/matrices/sps.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace PRAXEL {

/* The values of a diagonal matrix (null when it is empty) */
static inline const double* diagValues(const cDiagMatrix& M_d)
{
	// The diagonal is kept as one row of values, so entry 0 of the row table leads to all of them;
	// an empty matrix is caught before that table is indexed.
	return M_d.row() ? M_d.get()[0] : NULL;
}

/* Size mismatch: error 137 naming the operation */
static inline void dimCheck(const char* S_func, const char* S_label, uint32_t N_mine,
	uint32_t N_other)
{
	// Callers run this before their kernel, which takes a single length for both operands and
	// would run past the end of the shorter one.
	if (N_mine != N_other)
		utilHaltFormat(S_func, SYST_INVL_DIM_MSG, S_label, N_mine, N_other);
}

/* A zeroed marker byte per element (general allocator, error 40) */
static char* markers(uint32_t N_sz, const char* S_func)
{
	// At least one byte is requested, even for an empty vector. The trailing () zeroes the bytes,
	// and nothrow is what makes the null test below meaningful. Callers release the result with
	// delete[], whereas vector buffers go to free().
	char* Ba_ret = new (std::nothrow) char[N_sz ? N_sz : 1]();
	if (!Ba_ret)
		utilHaltFormat(S_func, FAIL_MEMALLOC_W_SYSMSG, (int)N_sz, KORVAN_SRCNAME, __LINE__,
			strerror(ENOMEM));
	return Ba_ret;
}

/* ============================================================== storage */

void cVector::_release()
{
	// Only an owned buffer is freed, and with free(), so a buffer handed over to a vector must
	// come from a compatible allocator. N_sz and B_noFree are left as they were: a caller that
	// installs another buffer has to set both itself.
	if (Ra_buf && !B_noFree) free(Ra_buf);
	Ra_buf = NULL;
}

cVector::cVector() : B_noFree(0), N_sz(0), Ra_buf(NULL)
{
}

cVector::cVector(cVector&& X_src) : B_noFree(X_src.B_noFree), N_sz(X_src.N_sz),
	Ra_buf(X_src.Ra_buf)
{
	// The source keeps its size and pointer but no longer owns the buffer, so it becomes a
	// borrowed view that is valid only while the new owner keeps that buffer.
	X_src.B_noFree = 1;
}

// Repeats each element N_rep times in a row rather than repeating the whole vector: [1, 2] with
// N_rep = 2 gives [1, 1, 2, 2].
cVector::cVector(const cVector& V_src, uint32_t N_rep) : B_noFree(0),
	N_sz(V_src.N_sz * N_rep), Ra_buf(NULL)
{
	Ra_buf = _sseVector(N_sz);
	for (uint32_t i = 0, p = 0; i < V_src.N_sz; i++)
		for (uint32_t k = 0; k < N_rep; k++) Ra_buf[p++] = V_src.Ra_buf[i];
}

cVector::cVector(double* Ra_data, uint32_t N_len, char B_nf) : B_noFree(0), N_sz(0),
	Ra_buf(NULL)
{
	// With B_nf set the vector only borrows Ra_data and the caller must keep it alive; with B_nf
	// zero it takes ownership and will free() it.
	init(N_len, Ra_data, NULL, 0, B_nf);
}

cVector::cVector(double R_val, uint32_t N_len) : B_noFree(0), N_sz(0), Ra_buf(NULL)
{
	init(N_len, NULL, &R_val);
}

cVector::cVector(uint32_t N_len, char B_rand) : B_noFree(0), N_sz(0), Ra_buf(NULL)
{
	init(N_len, NULL, NULL, B_rand);
}

// Gathers the V member of each record in the order the array has now, so sorting the records first
// yields the sorted values.
cVector::cVector(const xRealSort* Xa_recs, uint32_t N_len) : B_noFree(0), N_sz(N_len),
	Ra_buf(_sseVector(N_len))
{
	for (uint32_t i = 0; i < N_len; i++) Ra_buf[i] = Xa_recs[i].V;
}

cVector::~cVector()
{
	_release();
}

// Picks one source in fixed order: caller's data, then a fill value, then random numbers,
// otherwise the freshly made buffer as it is. Ra_data wins over the other two, which are then
// ignored.
void cVector::init(uint32_t N_len, double* Ra_data, double* Rp_fill, char B_rand, char B_nf)
{
	// The old buffer goes first, so Ra_data must not point into a buffer this vector owns.
	_release();
	N_sz = N_len;
	if (Ra_data) {
		Ra_buf = Ra_data;
		B_noFree = B_nf ? 1 : 0;
		return;
	}
	/* A buffer made here is always owned: a do-not-free flag without a
	 * buffer of the caller's would only leak it */
	B_noFree = 0;
	// Results elsewhere are accumulated into buffers from this allocator without clearing them, so
	// it has to deliver zeros; that is also what a plain sized vector starts with.
	Ra_buf = _sseEmptyVec(N_len);
	if (Rp_fill) sseVinit(Ra_buf, N_len, *Rp_fill);
	else if (B_rand)
		for (uint32_t i = 0; i < N_len; i++) Ra_buf[i] = (double)(rand() % 1000 - 500);
}

// Drops the buffer but keeps N_sz, so the size still reads as before while the data pointer is
// null. set0() and set() test for that state; the arithmetic operators do not.
void cVector::rem()
{
	_release();
}

void cVector::set0()
{
	if (Ra_buf) sseVset0(Ra_buf, N_sz);
}

void cVector::set(double R_val)
{
	if (Ra_buf) sseVinit(Ra_buf, N_sz, R_val);
}

// Copies the first N_len elements into a new owned buffer. A length of 0 means the full length, so
// an empty copy of a non-empty vector can't be requested here.
cVector cVector::clone(uint32_t N_len) const
{
	if (N_len > N_sz)
		utilHaltFormat("clone", SYST_INVL_DIM_MSG, "Vector cloning with length", N_sz, N_len);
	if (N_len == 0) N_len = N_sz;
	return cVector(_sseVector(N_len, Ra_buf), N_len);
}

cVector cVector::subset(uint32_t N_start, uint32_t N_len) const
{
	// The sum is formed in 64 bits so that a large start plus length can't wrap round and pass the
	// test. A start equal to N_sz is accepted when N_len is 0.
	if ((uint64_t)N_start + N_len > N_sz)
		utilHalt("subset", "SYSERR : Subset range (%d~%d) overflow (>%d)", (int)N_start,
			(int)(N_start + N_len - 1), (int)N_sz);
	return cVector(_sseVector(N_len, Ra_buf + N_start), N_len);
}

cVector& cVector::operator=(const cVector& V_src)
{
	/* The copy is made first, so self-assignment keeps the contents */
	double* Ra_new = _sseVector(V_src.N_sz, V_src.Ra_buf);
	_release();
	Ra_buf = Ra_new;
	N_sz = V_src.N_sz;
	// The copy is always owned, even when V_src itself was only borrowing its buffer.
	B_noFree = 0;
	return *this;
}

cVector& cVector::operator=(cVector&& V_src)
{
	// Without this test a self-move would release the buffer and then try to take it over from
	// itself.
	if (&V_src == this) return *this;
	_release();
	N_sz = V_src.N_sz;
	// A source with a buffer passes on its pointer and its ownership flag, and is left as a
	// borrowed view. A source without one, for example after rem(), gives a fresh buffer of the
	// same size.
	if (V_src.Ra_buf) {
		Ra_buf = V_src.Ra_buf;
		B_noFree = V_src.B_noFree;
		V_src.B_noFree = 1;
	} else {
		Ra_buf = _sseEmptyVec(N_sz);
		B_noFree = 0;
	}
	return *this;
}

/* New owning vector of the same size whose elements are f(i) */
template <typename F>
static cVector mapNew(uint32_t N_sz, F f)
{
	// f is called once per index in ascending order. The callers' lambdas capture the raw data
	// pointer, which is enough because they run to the end before mapNew returns.
	double* Ra_r = _sseVector(N_sz);
	for (uint32_t i = 0; i < N_sz; i++) Ra_r[i] = f(i);
	return cVector(Ra_r, N_sz);
}

/* ============================================================= in place */

cVector& cVector::operator+=(double R_val)
{
	sseVaC(Ra_buf, R_val, Ra_buf, N_sz);
	return *this;
}

cVector& cVector::operator+=(uint32_t N_val)
{
	// The conversion is exact, since a double holds all 32-bit integers.
	sseVaC(Ra_buf, (double)N_val, Ra_buf, N_sz);
	return *this;
}

cVector& cVector::operator+=(const cVector& V_w)
{
	dimCheck("operator+=", "Vector addition", N_sz, V_w.N_sz);
	sseVaV(Ra_buf, V_w.Ra_buf, Ra_buf, N_sz);
	return *this;
}

void cVector::operator-=(double R_val)
{
	// There is no separate subtract-constant kernel in use: the negated value is added, here and
	// in operator-(double).
	sseVaC(Ra_buf, -R_val, Ra_buf, N_sz);
}

void cVector::operator-=(const cVector& V_w)
{
	dimCheck("operator-=", "Vector subtraction", N_sz, V_w.N_sz);
	sseVsV(Ra_buf, V_w.Ra_buf, Ra_buf, N_sz);
}

void cVector::operator*=(double R_val)
{
	sseVectorMul(N_sz, Ra_buf, R_val);
}

void cVector::operator*=(const cVector& V_w)
{
	dimCheck("operator*=", "Vector multiplication", N_sz, V_w.N_sz);
	sseVpV(Ra_buf, V_w.Ra_buf, Ra_buf, N_sz);
}

void cVector::operator/=(double R_val)
{
	sseVectorDiv(N_sz, Ra_buf, R_val);
}

void cVector::operator/=(const cVector& V_w)
{
	dimCheck("operator/=", "Vector division", N_sz, V_w.N_sz);
	sseVdV(Ra_buf, V_w.Ra_buf, Ra_buf, N_sz);
}

// Reversed subtraction: each element becomes w[i] - v[i], so [1, 2] with V_w = [5, 5] becomes [4,
// 3].
cVector& cVector::subFrom(const cVector& V_w)
{
	if (N_sz != V_w.N_sz) utilHaltFormat("subFrom", SYST_INVL_DIM, N_sz, V_w.N_sz);
	sseVsV(V_w.Ra_buf, Ra_buf, Ra_buf, N_sz);
	return *this;
}

// Each element becomes R_val - v[i]; with R_val = 0 that is a plain sign change, with R_val = 1
// the complement to one.
cVector& cVector::neg(double R_val)
{
	sseVneg(Ra_buf, N_sz, Ra_buf, R_val);
	return *this;
}

cVector& cVector::inv()
{
	sseVinv(Ra_buf, N_sz);
	return *this;
}

void cVector::minSelf(double R_val)
{
	/* fmin returns x for a NaN element */
	for (uint32_t i = 0; i < N_sz; i++) Ra_buf[i] = std::fmin(Ra_buf[i], R_val);
}

// Raises elements below R_val to it. fmax treats NaN as a missing operand, so a NaN element
// becomes R_val as well.
void cVector::maxSelf(double R_val)
{
	for (uint32_t i = 0; i < N_sz; i++) Ra_buf[i] = std::fmax(Ra_buf[i], R_val);
}

void cVector::selfSqrt(char /*B_unused*/)
{
	sseVabsqrt(Ra_buf, N_sz);
}

// Scales first and then shifts: with R_mul = 2 and R_add = 1 an element 3 becomes 7.
void cVector::mul(double R_mul, double R_add)
{
	sseVpC(Ra_buf, R_mul, Ra_buf, N_sz, R_add);
}

// Ra_vals is consumed in ascending element order, not in the order of Na_idx: indices {3, 1} put
// Ra_vals[0] into element 1 and Ra_vals[1] into element 3. With B_complement set, the elements not
// listed are overwritten instead. Each index must be below N_sz, and Ra_vals must hold one value
// per element replaced.
void cVector::replace(const uint32_t* Na_idx, uint32_t N_cnt, const double* Ra_vals,
	char B_complement)
{
	char* Ba_mark = markers(N_sz, "replace");
	for (uint32_t k = 0; k < N_cnt; k++) Ba_mark[Na_idx[k]] = 1;
	char B_want = B_complement ? 0 : 1;
	for (uint32_t i = 0, p = 0; i < N_sz; i++)
		if (Ba_mark[i] == B_want) Ra_buf[i] = Ra_vals[p++];
	delete[] Ba_mark;
}

cVector& cVector::operator*=(const cDiagMatrix& M_d)
{
	dimCheck("operator*=", "Vector-matrix multiplication", N_sz, M_d.row());
	sseVpV(Ra_buf, diagValues(M_d), Ra_buf, N_sz);
	return *this;
}

cVector& cVector::operator*=(const cIdtMatrix& M_i)
{
	// Multiplying by the identity changes nothing, so the size test is the only work.
	dimCheck("operator*=", "Vector-matrix multiplication", N_sz, M_i.row());
	return *this;
}

cVector& cVector::operator*=(const cSpsMatrix& M_p)
{
	dimCheck("operator*=", "Vector-matrix multiplication", N_sz, M_p.row());
	// The result has one element per matrix column, so the matrix must be square for the vector to
	// keep its length.
	dimCheck("operator*=", "Vector-matrix multiplication", M_p.row(), M_p.col());
	double** Ra_p = M_p.get();
	// The product needs the old values throughout, so it goes to a new buffer, and the old one is
	// released only afterwards. An empty matrix may have no row table, hence the null test.
	double* Ra_new = sseVpP(Ra_buf, N_sz, Ra_p ? Ra_p[0] : NULL, M_p.col(),
		M_p.getRowEnds(), M_p.getColIdxs());
	_release();
	Ra_buf = Ra_new;
	B_noFree = 0;
	return *this;
}

/* ===================================================== into a given vector */

void cVector::mul(double R_mul, cVector& V_out) const
{
	dimCheck("mul", "Vector-scalar multiplication", N_sz, V_out.N_sz);
	sseVectorMul(N_sz, Ra_buf, R_mul, V_out.Ra_buf);
}

void cVector::mul(double R_mul, double R_add, cVector& V_out) const
{
	dimCheck("mul", "Vector-scalar multiplication", N_sz, V_out.N_sz);
	sseVpC(Ra_buf, R_mul, V_out.Ra_buf, N_sz, R_add);
}

// V_out may be either operand, since operator-= and subFrom() call the same kernel with the output
// on top of an input.
void cVector::sub(const cVector& V_w, cVector& V_out) const
{
	dimCheck("sub", "Vector subtraction", N_sz, V_w.N_sz);
	dimCheck("sub", "Vector subtraction", N_sz, V_out.N_sz);
	sseVsV(Ra_buf, V_w.Ra_buf, V_out.Ra_buf, N_sz);
}

/* ============================================================ new vectors */

cVector cVector::operator+(double R_val) const
{
	double* Ra_r = _sseVector(N_sz);
	sseVaC(Ra_buf, R_val, Ra_r, N_sz);
	return cVector(Ra_r, N_sz);
}

cVector cVector::operator+(const cVector& V_w) const
{
	dimCheck("operator+", "Vector addition", N_sz, V_w.N_sz);
	double* Ra_r = _sseVector(N_sz);
	sseVaV(Ra_buf, V_w.Ra_buf, Ra_r, N_sz);
	return cVector(Ra_r, N_sz);
}

cVector cVector::operator-(double R_val) const
{
	double* Ra_r = _sseVector(N_sz);
	sseVaC(Ra_buf, -R_val, Ra_r, N_sz);
	return cVector(Ra_r, N_sz);
}

cVector cVector::operator-(const cVector& V_w) const
{
	dimCheck("operator-", "Vector subtraction", N_sz, V_w.N_sz);
	double* Ra_r = _sseVector(N_sz);
	sseVsV(Ra_buf, V_w.Ra_buf, Ra_r, N_sz);
	return cVector(Ra_r, N_sz);
}

cVector cVector::operator*(double R_val) const
{
	double* Ra_r = _sseVector(N_sz);
	sseVectorMul(N_sz, Ra_buf, R_val, Ra_r);
	return cVector(Ra_r, N_sz);
}

cVector cVector::operator*(const cVector& V_w) const
{
	dimCheck("operator*", "Vector multiplication", N_sz, V_w.N_sz);
	double* Ra_r = _sseVector(N_sz);
	sseVpV(Ra_buf, V_w.Ra_buf, Ra_r, N_sz);
	return cVector(Ra_r, N_sz);
}

cVector cVector::operator/(double R_val) const
{
	double* Ra_r = _sseVector(N_sz);
	sseVectorDiv(N_sz, Ra_buf, R_val, Ra_r);
	return cVector(Ra_r, N_sz);
}

cVector cVector::operator/(const cVector& V_w) const
{
	dimCheck("operator/", "Vector division", N_sz, V_w.N_sz);
	double* Ra_r = _sseVector(N_sz);
	sseVdV(Ra_buf, V_w.Ra_buf, Ra_r, N_sz);
	return cVector(Ra_r, N_sz);
}

cVector cVector::sq() const
{
	double* Ra_r = _sseVector(N_sz);
	sseVsquare(Ra_buf, N_sz, Ra_r);
	return cVector(Ra_r, N_sz);
}

cVector cVector::sq(const cVector& V_w) const
{
	double* Ra_r = _sseVector(N_sz);
	sseVsquare(Ra_buf, N_sz, Ra_r, (const double*)V_w.Ra_buf);
	return cVector(Ra_r, N_sz);
}

cVector cVector::cb() const
{
	double* Ra_r = _sseVector(N_sz);
	sseVcube(Ra_buf, N_sz, Ra_r);
	return cVector(Ra_r, N_sz);
}

cVector cVector::sqrt() const
{
	double* Ra_r = _sseVector(N_sz);
	sseVsqrt(Ra_buf, N_sz, Ra_r);
	return cVector(Ra_r, N_sz);
}

cVector cVector::exp() const
{
	const double* v = Ra_buf;
	return mapNew(N_sz, [v](uint32_t i) { return std::exp(v[i]); });
}

cVector cVector::log1exp() const
{
	const double* v = Ra_buf;
	return mapNew(N_sz, [v](uint32_t i) { return std::log1p(std::exp(v[i])); });
}

cVector cVector::logit() const
{
	const double* v = Ra_buf;
	return mapNew(N_sz, [v](uint32_t i) { double e = std::exp(v[i]); return e / (1.0 + e); });
}

cVector cVector::p1p() const
{
	double* Ra_r = _sseVector(N_sz);
	sseVp1p(Ra_buf, N_sz, Ra_r);
	return cVector(Ra_r, N_sz);
}

cVector cVector::p21p2() const
{
	double* Ra_r = _sseVector(N_sz);
	sseVp1p(Ra_buf, N_sz, Ra_r, 1);
	return cVector(Ra_r, N_sz);
}

// Kronecker product: block i of the result is V_w scaled by v[i], so [1, 2] with [3, 4] gives [3,
// 4, 6, 8]. The combined length must fit in 32 bits.
cVector cVector::krnk(const cVector& V_w) const
{
	uint32_t m = V_w.N_sz;
	double* Ra_r = _sseVector(N_sz * m);
	for (uint32_t i = 0; i < N_sz; i++) sseVectorMul(m, V_w.Ra_buf, Ra_buf[i], Ra_r + (size_t)i * m);
	return cVector(Ra_r, N_sz * m);
}

// Draws without replacement from a scratch copy, so each element appears exactly once in the
// result. The order follows the state of rand().
cVector cVector::permute() const
{
	double* Ra_tmp = _sseVector(N_sz, Ra_buf);
	double* Ra_r = _sseVector(N_sz);
	uint32_t m = N_sz;
	for (uint32_t i = 0; i < N_sz; i++) {
		uint32_t j = (uint32_t)rand() % m;
		Ra_r[i] = Ra_tmp[j];
		// Closes the gap left by the drawn element, so the first m - 1 places again hold just the
		// elements not yet drawn. Drawing the last one moves 0 bytes. These moves make the whole
		// shuffle quadratic in the length.
		memmove(Ra_tmp + j, Ra_tmp + j + 1, sizeof(double) * (m - j - 1));
		m--;
	}
	free(Ra_tmp);
	return cVector(Ra_r, N_sz);
}

// Gathers by index: element i of the result is v[Na_idx[i]], so [10, 20, 30] with {2, 0, 1} gives
// [30, 10, 20]. Na_idx must hold N_sz entries, each below N_sz; repeats are allowed and duplicate
// the value.
cVector cVector::permute(const uint32_t* Na_idx) const
{
	const double* v = Ra_buf;
	return mapNew(N_sz, [v, Na_idx](uint32_t i) { return v[Na_idx[i]]; });
}

cVector cVector::reorder(const uint32_t* Na_idx) const
{
	return permute(Na_idx);
}

// Splits the vector in two: the listed elements are returned and the others go to Vp_rest when it
// is given. Both parts keep the original order, so [5, 6, 7, 8] with {3, 1} returns [6, 8] and
// leaves [5, 7]. The indices must be distinct and below N_sz, because both buffers are sized from
// N_cnt.
cVector cVector::divide(const uint32_t* Na_idx, uint32_t N_cnt, cVector* Vp_rest) const
{
	char* Ba_mark = markers(N_sz, "divide");
	for (uint32_t k = 0; k < N_cnt; k++) Ba_mark[Na_idx[k]] = 1;
	// init() discards the old contents of Vp_rest, so it must not be this vector, whose elements
	// are still to be read.
	if (Vp_rest) Vp_rest->init(N_sz - N_cnt);
	double* Ra_r = _sseVector(N_cnt);
	for (uint32_t i = 0, p = 0, q = 0; i < N_sz; i++) {
		if (Ba_mark[i]) Ra_r[p++] = Ra_buf[i];
		else if (Vp_rest) Vp_rest->Ra_buf[q++] = Ra_buf[i];
	}
	delete[] Ba_mark;
	return cVector(Ra_r, N_cnt);
}

cVector cVector::operator*(const cStdMatrix& M_m) const
{
	return cVector(sseVpM(Ra_buf, N_sz, M_m.get(), M_m.row(), M_m.col()), M_m.col());
}

// Product with the transposed matrix, computed as M v without building the transpose: the length
// must match the columns and the result has one element per row.
cVector cVector::Mt(const cStdMatrix& M_m) const
{
	dimCheck("Mt", "Vector-matrix multiplication", N_sz, M_m.col());
	return cVector(sseMpV(M_m.get(), M_m.row(), M_m.col(), Ra_buf), M_m.row());
}

cVector cVector::operator*(const cDiagMatrix& M_d) const
{
	dimCheck("operator*", "Vector-matrix multiplication", N_sz, M_d.row());
	double* Ra_r = _sseVector(N_sz);
	sseVpV(Ra_buf, diagValues(M_d), Ra_r, N_sz);
	return cVector(Ra_r, N_sz);
}

cVector cVector::operator*(const cIdtMatrix& /*M_i*/) const
{
	return clone();
}

cVector cVector::operator*(const cSpsMatrix& M_p) const
{
	dimCheck("operator*", "Vector-matrix multiplication", N_sz, M_p.row());
	double** Ra_p = M_p.get();
	// Unlike the in-place form, a non-square matrix is accepted here, as the result takes its
	// length from the columns.
	return cVector(sseVpP(Ra_buf, N_sz, Ra_p ? Ra_p[0] : NULL, M_p.col(), M_p.getRowEnds(),
		M_p.getColIdxs()), M_p.col());
}

/* =========================================================== new matrices */

cStdMatrix cVector::tV(const cVector& V_w, double R_mul) const
{
	return cStdMatrix(N_sz, V_w.N_sz, sseVtV(Ra_buf, N_sz, V_w.Ra_buf, V_w.N_sz, R_mul));
}

// Scales column j of the matrix by v[j], as if multiplying by diag(v) on the right: [[1, 2], [3,
// 4]] with v = [10, 1] gives [[10, 2], [30, 4]].
cStdMatrix cVector::colP(const cStdMatrix& M_m) const
{
	dimCheck("colP", "Vector-matrix column-wise product", N_sz, M_m.col());
	return cStdMatrix(M_m.row(), M_m.col(), sseMpD(M_m.get(), M_m.row(), M_m.col(), Ra_buf));
}

cStdMatrix cVector::krnkV(const cStdMatrix& M_m) const
{
	uint32_t r = M_m.row(), c = M_m.col();
	double** Ra_m = M_m.get();
	double** Ra_r = _sseMatrix(N_sz * r, c);
	for (uint32_t i = 0; i < N_sz; i++)
		for (uint32_t k = 0; k < r; k++) sseVectorMul(c, Ra_m[k], Ra_buf[i], Ra_r[i * r + k]);
	return cStdMatrix(N_sz * r, c, Ra_r);
}

cStdMatrix cVector::toMt() const
{
	double** Ra_r = _sseMatrix(1, N_sz);
	if (N_sz) memcpy(Ra_r[0], Ra_buf, sizeof(double) * N_sz);
	return cStdMatrix(1, N_sz, Ra_r);
}

/* ============================================================= reductions */

double cVector::sum(double* Rp_ss) const
{
	return sseVsum(Ra_buf, N_sz, Rp_ss);
}

double cVector::sum(const double* Ra_p, uint32_t N_len) const
{
	dimCheck("sum", "vector-vector sum", N_sz, N_len);
	return sseVV(Ra_buf, N_sz, Ra_p);
}

double cVector::sum(const cVector& V_w) const
{
	dimCheck("sum", "vector-vector sum", N_sz, V_w.N_sz);
	return sseVV(Ra_buf, N_sz, V_w.Ra_buf);
}

double cVector::mean() const
{
	return sseVsum(Ra_buf, N_sz) / (double)N_sz;
}

double cVector::ss() const
{
	return sseVV(Ra_buf, N_sz);
}

double cVector::asum(double* Rp_ss) const
{
	return sseVasum(Ra_buf, N_sz, Rp_ss);
}

// Sum of absolute differences. V_w must have at least N_sz elements; its size is not compared.
double cVector::asum(const cVector& V_w) const
{
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_sz; i++) R_s += std::fabs(Ra_buf[i] - V_w.Ra_buf[i]);
	return R_s;
}

// Compares magnitudes only, so the pair -3 and 3 adds 0 here where asum() would add 6.
double cVector::aasum(const cVector& V_w) const
{
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_sz; i++) R_s += std::fabs(std::fabs(Ra_buf[i]) - std::fabs(V_w.Ra_buf[i]));
	return R_s;
}

double cVector::ssum(const cVector& V_w) const
{
	return sseVsVsum(Ra_buf, V_w.Ra_buf, N_sz);
}

double cVector::wMean(const double* Ra_w, uint32_t N_len) const
{
	if (N_len != N_sz) utilHaltFormat("wMean", SYST_INVL_DIM, N_sz, N_len);
	double R_s = sseVsum(Ra_w, N_len);
	// The weights are rescaled to average 1 and the products are then summed, not averaged: values
	// [1, 3] with weights [1, 3] give 10 * (2 / 4) = 5. Weights that sum to 0 leave no usable
	// result.
	return sseVV(Ra_buf, N_sz, Ra_w) * ((double)N_len / R_s);
}

// Sum of v[i] squared times its weight. N_len is taken from the caller and must not exceed N_sz.
double cVector::V2(const double* Ra_w, uint32_t N_len) const
{
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_len; i++) R_s += Ra_buf[i] * Ra_buf[i] * Ra_w[i];
	return R_s;
}

double cVector::VV(const double* Ra_p, const double* Ra_q, uint32_t N_len) const
{
	return sseVVV(Ra_buf, Ra_p, Ra_q, N_len);
}

int cVector::isAnyNeg() const
{
	// Stops at the first negative element. NaN and -0 do not count as negative, and an empty
	// vector gives 0.
	for (uint32_t i = 0; i < N_sz; i++)
		if (Ra_buf[i] < 0.0) return 1;
	return 0;
}

/* ========================================= forms with the cheaper kinds */

double cVector::qf(const cIdtMatrix& M_i) const
{
	dimCheck("qf", "Quadratic form", N_sz, M_i.row());
	return sseVV(Ra_buf, N_sz);
}

double cVector::qf(const cIdtMatrix& M_i, const cVector& V_w) const
{
	dimCheck("qf", "Quadratic form", N_sz, M_i.row());
	return sseVV(Ra_buf, N_sz, V_w.Ra_buf);
}

double cVector::qf(const cDiagMatrix& M_d) const
{
	// A diagonal matrix reports rows and columns separately, so squareness is checked before the
	// length of the diagonal is compared.
	dimCheck("qf", "Quadratic form", M_d.row(), M_d.col());
	dimCheck("qf", "Quadratic form", N_sz, M_d.row());
	return sseVVV(diagValues(M_d), Ra_buf, Ra_buf, N_sz);
}

double cVector::qf(const cDiagMatrix& M_d, const cVector& V_w) const
{
	dimCheck("qf", "Quadratic form", M_d.row(), M_d.col());
	dimCheck("qf", "Quadratic form", N_sz, M_d.row());
	return sseVVV(Ra_buf, diagValues(M_d), V_w.Ra_buf, N_sz);
}

/* v' B w for the block-diagonal B: one value per block, or the full size */
static double blkForm(const double* v, uint32_t N_sz, const cBlkMatrix& M_b, const double* w)
{
	uint32_t b = M_b.blk(), k = M_b.rep();
	// A vector with one value per block stands for that value repeated over the b rows of its
	// block, so each block adds v[r] * w[r] times the sum of its elements. The blocks are
	// identical, hence sum() / k: for [[1, 2], [2, 3]] repeated twice, 16 / 2 = 8, and v = w = [1,
	// 2] gives 5 * 8 = 40.
	if (N_sz == k) return sseVV(v, N_sz, w) * M_b.sum() / (double)k;
	if (N_sz != b * k) utilHaltFormat("qf", SYST_INVL_DIM_MSG, "Quadratic form", N_sz, M_b.row());
	double** Ra_b = M_b.get();
	double* Ra_acc = _sseEmptyVec(N_sz);
	for (uint32_t r = 0; r < k; r++) {
		/* segment r of v times the block into segment r of the accumulator */
		const double* Ra_v = v + (size_t)r * b;
		double* Ra_a = Ra_acc + (size_t)r * b;
		// Adds row i of the block, scaled by v[i], to the segment. This builds v' B one row at a
		// time and relies on the accumulator starting at zero.
		for (uint32_t i = 0; i < b; i++) sseVpCadd(Ra_b[i], Ra_v[i], Ra_a, b);
	}
	double R_ret = sseVV(Ra_acc, N_sz, w);
	free(Ra_acc);
	return R_ret;
}

double cVector::qf(const cBlkMatrix& M_b) const
{
	return blkForm(Ra_buf, N_sz, M_b, Ra_buf);
}

double cVector::qf(const cBlkMatrix& M_b, const cVector& V_w) const
{
	return blkForm(Ra_buf, N_sz, M_b, V_w.Ra_buf);
}

} // namespace PRAXEL
