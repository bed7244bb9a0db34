// Constant vectors (cValVector: n copies of one value) and all-ones vectors
// (cUnitVector).
//
// Both keep only their size (and the value); sums, products with matrices
// and quadratic forms are answered in closed form from a matrix's element,
// row or column sums, so they cost what those sums cost and never touch n
// elements of their own.  A constant vector materialises its n values only
// when get() is called, and keeps them; an all-ones vector never does.
// Operations that would change one element in place are refused.
#include "utils/vector.h"
#include "utils/vecop.h"
#include "utils/matop.h"
#include "utils/memmgr.h"
#include "utils/vecwriter.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/blk.h"
#include "utils/matrices/idt.h"
#include "utils/matrices/sps.h"
#include "utils/matrices/constmat.h"
#include "utils/message.h"

#include <cmath>
#include <cstring>

namespace PRAXEL {

// The noreturn attribute lets the operators below that return a reference consist of this call
// alone, without a return statement.
[[noreturn]] static void _refuse(const char* S_func)
{
	utilHalt(S_func, "This command cannot be done!");
}

static inline void _chkSize(const char* S_func, const char* S_label,
	uint32_t N_a, uint32_t N_b)
{
	if (N_a != N_b)
		utilHaltFormat(S_func, SYST_INVL_DIM_MSG, S_label, (int)N_a, (int)N_b);
}

/* x times a cVector of values (x applied even when it is NaN) */
static cVector _scaled(cVector&& V_src, double R_x)
{
	// Takes over the buffer of the temporary, so the sums a matrix has just produced are scaled in
	// place without another allocation.
	cVector V_ret(std::move(V_src));
	if (R_x != 1.0) sseVectorMul(V_ret.size(), V_ret.get(), R_x);
	return V_ret;
}

/* sum_j c_j w_j for the column sums c of M, with the checks of the
 * constant vectors' bilinear forms */
static double _colSumForm(const char* S_func, const cVector& V_colSum,
	const cVector& V_w)
{
	// The kernel takes one length for both sides, so the number of matrix columns must equal the
	// length of w, whatever the caller has already checked.
	_chkSize(S_func, "vector-vector sum", V_colSum.size(), V_w.size());
	return sseVV(V_colSum.get(), V_w.size(), V_w.get());
}

/* n x m matrix whose every row is w times x */
static cStdMatrix _rowsOf(uint32_t N_sz, const cVector& V_w, double R_x)
{
	uint32_t N_m = V_w.size();
	double** Ra_m = _sseMatrix(N_sz, N_m);
	// Each row is computed afresh from w: w = [1, 3] with x = 2 and n = 3 gives three rows [2, 6].
	for (uint32_t i = 0; i < N_sz; i++) sseVpC(V_w.get(), R_x, Ra_m[i], N_m);
	return cStdMatrix(N_sz, N_m, Ra_m, (_xMatDealloc)0);
}

/*
 * Shared closed forms: the constant vector with value x; the all-ones
 * vector is x = 1
 */

static double _qfStd(const char* S_func, uint32_t N_sz, double R_x2,
	const cStdMatrix& M_m)
{
	// The message reports the dimension that failed: the row count if it differs from N_sz,
	// otherwise the column count of a non-square matrix.
	if (M_m.row() != N_sz || !M_m.sqr())
		utilHaltFormat(S_func, SYST_INVL_DIM_MSG, "vector-matrix QF", (int)N_sz,
			(int)(M_m.row() != N_sz ? M_m.row() : M_m.col()));
	// With all elements equal to x, the form is x * x times the sum of all matrix elements, so
	// callers pass the value already squared.
	return R_x2 * M_m.sum();
}

// The matrix may be rectangular: its rows must match this vector and its columns must match w. For
// x = 2, M = [[1, 2], [3, 4]] and w = [1, 1], the column sums [4, 6] dotted with w give 10, and
// the result is 20.
static double _qfStdW(const char* S_func, uint32_t N_sz, double R_x,
	const cStdMatrix& M_m, const cVector& V_w)
{
	_chkSize(S_func, "vector-matrix QF #1", N_sz, M_m.row());
	_chkSize(S_func, "vector-matrix QF #2", M_m.col(), V_w.size());
	return R_x * _colSumForm(S_func, M_m.sumC(), V_w);
}

// Works from column sums alone and never relies on symmetry, which is why the sparse forms below
// use it too.
static double _qfSymW(const char* S_func, uint32_t N_sz, double R_x,
	const cMatrix& M_m, const cVector& V_w)
{
	_chkSize(S_func, "vector-symmetric matrix QF #1", N_sz, M_m.row());
	_chkSize(S_func, "vector-symmetric matrix QF #2", N_sz, V_w.size());
	return R_x * _colSumForm(S_func, M_m.sumC(), V_w);
}

static double _qfBlkW(const char* S_func, uint32_t N_sz, double R_x,
	const cBlkMatrix& M_b, const cVector& V_w)
{
	_chkSize(S_func, "vector-block matrix QF #1", N_sz, M_b.row());
	_chkSize(S_func, "vector-block matrix QF #2", N_sz, V_w.size());
	return R_x * _colSumForm(S_func, M_b.sumC(), V_w);
}

static double _qfDiagW(const char* S_func, uint32_t N_sz, double R_x,
	const cDiagMatrix& M_d, const cVector& V_w)
{
	_chkSize(S_func, "vector-diagonal matrix QF #1", N_sz, M_d.row());
	_chkSize(S_func, "vector-diagonal matrix QF #2", N_sz, V_w.size());
	// Off-diagonal elements are zero, so the column sums are the diagonal values themselves and
	// can be dotted with w directly.
	return R_x * sseVV(M_d.get()[0], N_sz, V_w.get());
}

static double _qfIdtW(const char* S_func, uint32_t N_sz, double R_x,
	const cIdtMatrix& M_i, const cVector& V_w)
{
	_chkSize(S_func, "vector-identity matrix QF #1", N_sz, M_i.row());
	_chkSize(S_func, "vector-identity matrix QF #2", N_sz, V_w.size());
	// Every column sum of the identity is 1, which reduces the form to x times the sum of w.
	return R_x * sseVsum(V_w.get(), N_sz);
}

/* Column sums of an m x m row-pointer matrix dotted with w */
static double _qfRawW(double** Ra_m, uint32_t N_len, const double* Ra_w)
{
	// The kernel returns a new buffer that belongs to the caller, hence the free() below once the
	// dot product is taken.
	double* Ra_c = sseMsumC(Ra_m, N_len, N_len);
	double R_ret = sseVV(Ra_c, N_len, Ra_w);
	free(Ra_c);
	return R_ret;
}

/*
 * cValVector
 */

cValVector::cValVector(uint32_t N_sz, double R_v) : cVector(), R_val(R_v)
{
	// Only the size and value are recorded; the data pointer stays null until get() needs it.
	this->N_sz = N_sz;
}

cValVector::cValVector(cValVector&& X_src) : cVector(), R_val(X_src.R_val)
{
	B_noFree	= X_src.B_noFree;
	N_sz		= X_src.N_sz;
	Ra_buf		= X_src.Ra_buf;
	// If get() had already built the values, the new vector takes them over and the source must
	// not free them. The source keeps its size and value.
	X_src.B_noFree = 1;
}

// Nothing to do here: the base destructor frees the values if get() made them.
cValVector::~cValVector() {}

// Accepts a size and a fill value only, since random numbers or caller data would give elements
// that differ from each other.
void cValVector::init(uint32_t N_sz, double* Ra_data, double* Rp_fill,
	char B_rand, char B_noFree)
{
	(void)B_noFree;
	if (B_rand) utilHalt("cValVector::init", "Unit vector can't be initiated with random");
	if (Ra_data) utilHalt("cValVector::init", "Unit vector can't be initiated with vector values");
	// The values built by an earlier get() belong to the old size and value; dropping them makes
	// the next get() fill a new buffer.
	_release();
	this->B_noFree = 0;
	this->N_sz = N_sz;
	/* Callers always give the value; without one the old value stays */
	if (Rp_fill) R_val = *Rp_fill;
}

double* cValVector::get()
{
	// Builds the values on the first call only, and later calls return the same buffer. An empty
	// vector allocates nothing and returns null.
	if (!Ra_buf && N_sz) {
		Ra_buf = _sseVector(N_sz);
		sseVinit(Ra_buf, N_sz, R_val);
		// A vector that was moved from before it had any values still carries the do-not-free
		// flag; without this reset the new buffer would leak.
		B_noFree = 0;
	}
	return Ra_buf;
}

// Passes on only size and value, so values already built by get() are neither copied nor shared.
cValVector cValVector::clone() const { return cValVector(N_sz, R_val); }

cValVector cValVector::subset(uint32_t N_start, uint32_t N_len) const
{
	// A start at or beyond the end is refused even when N_len is 0, which is stricter than the
	// dense subset().
	if (N_start >= N_sz || N_start + N_len > N_sz)
		utilHaltFormat("cValVector::subset", SYST_INVL_DIM_MSG, "vector subsetting",
			(int)N_sz, (int)(N_start + N_len));
	// Each stretch of a constant vector looks the same, so the start matters only for the range
	// test.
	return cValVector(N_len, R_val);
}

cStdMatrix cValVector::toMt() const { return cStdMatrix(1, N_sz, R_val); }

void cValVector::file(const char* S_name) const
{
	exportValVector(openResult(S_name), R_val, N_sz, 0);
}

// The in-place operators are refused even where the result would still be constant, such as
// multiplying by a scalar. The const operators further down return a new vector for those cases
// instead.
void cValVector::set0() { _refuse("cValVector::set0"); }
cValVector& cValVector::operator=(const cVector&) { _refuse("cValVector::operator="); }
cValVector& cValVector::operator=(cVector&&) { _refuse("cValVector::operator="); }
cValVector& cValVector::operator+=(double) { _refuse("cValVector::operator+="); }
cValVector& cValVector::operator+=(uint32_t) { _refuse("cValVector::operator+="); }
cValVector& cValVector::operator+=(const cVector&) { _refuse("cValVector::operator+="); }
void cValVector::operator-=(double) { _refuse("cValVector::operator-="); }
void cValVector::operator-=(const cVector&) { _refuse("cValVector::operator-="); }
void cValVector::operator*=(double) { _refuse("cValVector::operator*="); }
void cValVector::operator*=(const cVector&) { _refuse("cValVector::operator*="); }
void cValVector::operator/=(double) { _refuse("cValVector::operator/="); }
void cValVector::operator/=(const cVector&) { _refuse("cValVector::operator/="); }
cValVector& cValVector::operator*=(const cDiagMatrix&) { _refuse("cValVector::operator*="); }
cValVector& cValVector::operator*=(const cIdtMatrix&) { _refuse("cValVector::operator*="); }
void cValVector::sub(const cVector&, cVector&) const { _refuse("cValVector::sub"); }
cValVector& cValVector::neg(double) { _refuse("cValVector::neg"); }

cValVector& cValVector::inv()
{
	if (R_val == 0.0)	/* -0 too */
		utilHalt("cValVector::inv", "Can't take inverse to 0 in size [%d] valvector",
			(int)N_sz);
	R_val = 1.0 / R_val;
	return *this;
}

// Applying a scalar to equal elements leaves them equal, so one operation on the value replaces n
// and the result is again a constant vector.
cValVector cValVector::operator+(double R_y) const { return cValVector(N_sz, R_val + R_y); }
cValVector cValVector::operator-(double R_y) const { return cValVector(N_sz, R_val - R_y); }
cValVector cValVector::operator*(double R_y) const { return cValVector(N_sz, R_val * R_y); }
cValVector cValVector::operator/(double R_y) const { return cValVector(N_sz, R_val / R_y); }
cValVector cValVector::sq() const { return cValVector(N_sz, R_val * R_val); }
cValVector cValVector::cb() const { return cValVector(N_sz, R_val * R_val * R_val); }
// The leading :: is required: inside the class the plain name would find the member sqrt(), not
// the C function.
cValVector cValVector::sqrt() const { return cValVector(N_sz, ::sqrt(R_val)); }
// p(1 - p) of the single value: 0.25 gives 0.25 * 0.75 = 0.1875.
cValVector cValVector::p1p() const { return cValVector(N_sz, R_val * (1.0 - R_val)); }
cValVector cValVector::operator*(const cIdtMatrix&) const { return cValVector(N_sz, R_val); }

// Once a vector with differing elements is involved, the result can no longer be held as one
// value, so these overloads return a dense vector.
cVector cValVector::operator+(const cVector& V_w) const
{
	_chkSize("cValVector::operator+", "Vector addition", N_sz, V_w.size());
	cVector V_ret(N_sz);
	sseVaC(V_w.get(), R_val, V_ret.get(), N_sz);
	return V_ret;
}

cVector cValVector::operator-(const cVector& V_w) const
{
	_chkSize("cValVector::operator-", "Vector subtraction", N_sz, V_w.size());
	cVector V_ret(N_sz);
	// The kernel subtracts from a constant, giving R_val - w[i]; with value 5 and w = [1, 7] the
	// result is [4, -2].
	sseVneg(V_w.get(), N_sz, V_ret.get(), R_val);
	return V_ret;
}

cVector cValVector::operator*(const cVector& V_w) const
{
	cVector V_ret(V_w.size());
	// The element-wise product with equal elements is simply w scaled by the value, and the result
	// takes its length from w.
	sseVpC(V_w.get(), R_val, V_ret.get(), V_w.size());
	return V_ret;
}

cVector cValVector::operator/(const cVector& V_w) const
{
	uint32_t N_m = V_w.size();
	cVector V_ret(N_m);
	double* Ra_r = V_ret.get();
	const double* Ra_w = V_w.get();
	// The constant is the numerator here, so w can't just be scaled: value 6 and w = [2, 3] give
	// [3, 2].
	for (uint32_t i = 0; i < N_m; i++) Ra_r[i] = R_val / Ra_w[i];
	return V_ret;
}

cVector cValVector::operator*(const cDiagMatrix& M_d) const
{
	_chkSize("cValVector::operator*", "vector-matrix multiplication", N_sz, M_d.row());
	cVector V_ret(N_sz);
	// Element i of the product is the value times diagonal element i, because nothing else in
	// column i is non-zero.
	sseVpC(M_d.get()[0], R_val, V_ret.get(), N_sz);
	return V_ret;
}

cVector cValVector::operator*(const cStdMatrix& M_m) const
{
	_chkSize("cValVector::operator*", "vector-matrix multiplication", N_sz, M_m.row());
	// Each result element is the value times one column sum: value 2 with [[1, 2], [3, 4]] gives 2
	// * [4, 6] = [8, 12].
	return _scaled(M_m.sumC(), R_val);
}

cVector cValVector::operator*(const cSymMatrix& M_s) const
{
	_chkSize("cValVector::operator*", "vector-matrix multiplication", N_sz, M_s.row());
	return _scaled(M_s.sumC(), R_val);
}

cVector cValVector::Mt(const cStdMatrix& M_m) const
{
	_chkSize("cValVector::Mt", "vector-matrix multiplication", N_sz, M_m.col());
	// The transposed product uses row sums instead: value 2 with [[1, 2], [3, 4]] gives 2 * [3, 7]
	// = [6, 14].
	return _scaled(M_m.sumR(), R_val);
}

double cValVector::sum(double* Rp_ss) const
{
	// The sum of squares is a by-product for callers that pass a pointer: four elements of value 3
	// store 36 here and return 12.
	if (Rp_ss) *Rp_ss = (double)N_sz * R_val * R_val;
	return (double)N_sz * R_val;
}

double cValVector::ss() const { return (double)N_sz * R_val * R_val; }

double cValVector::sum(const double* Ra_p, uint32_t N_len) const
{
	_chkSize("cValVector::sum", "vector-vector sum", N_sz, N_len);
	// The common value is taken out of the dot product, leaving a plain sum over the other
	// operand.
	return R_val * sseVsum(Ra_p, N_len);
}

double cValVector::sum(const cVector& V_w) const
{
	return sum(V_w.get(), V_w.size());
}

double cValVector::qf(double** Ra_m, uint32_t N_len) const
{
	// Raw row pointers carry no dimensions, so N_len is taken as both the row and the column count
	// and must match this vector's length.
	return R_val * R_val * sseMsum(Ra_m, N_len, N_len);
}

double cValVector::qf(double** Ra_m, uint32_t N_len, const double* Ra_w) const
{
	return R_val * _qfRawW(Ra_m, N_len, Ra_w);
}

double cValVector::qf(const cStdMatrix& M_m) const
{
	return _qfStd("cValVector::qf", N_sz, R_val * R_val, M_m);
}

double cValVector::qf(const cSymMatrix& M_s) const
{
	_chkSize("cValVector::qf", "vector-symmetric matrix QF", N_sz, M_s.row());
	return R_val * R_val * M_s.sum();
}

double cValVector::qf(const cDiagMatrix& M_d) const
{
	_chkSize("cValVector::qf", "vector-diagonal matrix QF", N_sz, M_d.row());
	// For a diagonal matrix the sum of all elements is the sum of the diagonal: value 2 with
	// diagonal {1, 3} gives 4 * 4 = 16.
	return R_val * R_val * M_d.sum();
}

double cValVector::qf(const cBlkMatrix& M_b) const
{
	_chkSize("cValVector::qf", "vector-block matrix QF", N_sz, M_b.row());
	return R_val * R_val * M_b.sum();
}

double cValVector::qf(const cSpsMatrix& M_p) const
{
	_chkSize("cValVector::qf", "vector-symmetric matrix QF", N_sz, M_p.row());
	return R_val * R_val * M_p.sum();
}

double cValVector::qf(const cIdtMatrix& M_i) const
{
	_chkSize("cValVector::qf", "vector-identity matrix QF", N_sz, M_i.row());
	// The elements of an n x n identity sum to n, so three elements of value 2 give 3 * 4 = 12.
	return (double)N_sz * R_val * R_val;
}

double cValVector::qf(const cStdMatrix& M_m, const cVector& V_w) const
{
	return _qfStdW("cValVector::qf", N_sz, R_val, M_m, V_w);
}

double cValVector::qf(const cSymMatrix& M_s, const cVector& V_w) const
{
	return _qfSymW("cValVector::qf", N_sz, R_val, M_s, V_w);
}

double cValVector::qf(const cBlkMatrix& M_b, const cVector& V_w) const
{
	return _qfBlkW("cValVector::qf", N_sz, R_val, M_b, V_w);
}

double cValVector::qf(const cSpsMatrix& M_p, const cVector& V_w) const
{
	// Shares the symmetric helper, so a size mismatch is reported under the symmetric-matrix label
	// for a sparse matrix as well.
	return _qfSymW("cValVector::qf", N_sz, R_val, M_p, V_w);
}

double cValVector::qf(const cIdtMatrix& M_i, const cVector& V_w) const
{
	return _qfIdtW("cValVector::qf", N_sz, R_val, M_i, V_w);
}

double cValVector::qf(const cDiagMatrix& M_d, const cVector& V_w) const
{
	return _qfDiagW("cValVector::qf", N_sz, R_val, M_d, V_w);
}

cSymMatrix cValVector::tV(double R_y) const
{
	double R_x2 = R_val * R_val;
	// Each element of the outer product is the squared value, times R_y if one is given; NaN
	// stands for no multiplier. Value 3 with R_y = 2 fills the matrix with 18, and with NaN it
	// holds 9.
	return constSym(N_sz, std::isnan(R_y) ? R_x2 : R_x2 * R_y);
}

cStdMatrix cValVector::tV(const cVector& V_w, double R_y) const
{
	// Row i of the outer product is v[i] * w, and all v[i] are equal, so the rows are identical
	// copies of scaled w. NaN again means no multiplier.
	return _rowsOf(N_sz, V_w, std::isnan(R_y) ? R_val : R_val * R_y);
}

/*
 * cUnitVector
 */

cUnitVector::cUnitVector(uint32_t N_sz) : cVector()
{
	// The size is the whole state of this kind, as the value is implied.
	this->N_sz = N_sz;
}

cUnitVector::cUnitVector(cUnitVector&& X_src) : cVector()
{
	B_noFree	= X_src.B_noFree;
	N_sz		= X_src.N_sz;
	Ra_buf		= X_src.Ra_buf;
	// Same handover as for the constant vector: the source gives up ownership of any buffer but
	// keeps its size.
	X_src.B_noFree = 1;
}

// A fill value is refused too, unlike in the constant vector, because the closed forms below
// assume a value of 1 and have nowhere to store another.
void cUnitVector::init(uint32_t N_sz, double* Ra_data, double* Rp_fill,
	char B_rand, char B_noFree)
{
	(void)B_noFree;
	if (B_rand) utilHalt("cUnitVector::init", "Unit vector can't be initiated with random");
	if (Rp_fill) utilHalt("cUnitVector::init", "Unit vector can't be initiated with scalar value");
	if (Ra_data) utilHalt("cUnitVector::init", "Unit vector can't be initiated with vector values");
	_release();
	this->B_noFree = 0;
	this->N_sz = N_sz;
}

cUnitVector cUnitVector::clone() const { return cUnitVector(N_sz); }

cUnitVector cUnitVector::subset(uint32_t N_start, uint32_t N_len) const
{
	if (N_start >= N_sz || N_start + N_len > N_sz)
		utilHaltFormat("cUnitVector::subset", SYST_INVL_DIM_MSG, "vector subsetting",
			(int)N_sz, (int)(N_start + N_len));
	return cUnitVector(N_len);
}

cStdMatrix cUnitVector::toMt() const { return cStdMatrix(1, N_sz, 1.0); }

void cUnitVector::file(const char* S_name) const { exportUnitVector(openResult(S_name), N_sz); }

// Refused because the result would not be all ones, and this type has no way to hold anything
// else.
void cUnitVector::set0() { _refuse("cUnitVector::set0"); }
cUnitVector& cUnitVector::operator=(const cVector&) { _refuse("cUnitVector::operator="); }
cUnitVector& cUnitVector::operator=(cVector&&) { _refuse("cUnitVector::operator="); }
cUnitVector& cUnitVector::operator+=(double) { _refuse("cUnitVector::operator+="); }
cUnitVector& cUnitVector::operator+=(uint32_t) { _refuse("cUnitVector::operator+="); }
cUnitVector& cUnitVector::operator+=(const cVector&) { _refuse("cUnitVector::operator+="); }
void cUnitVector::operator-=(double) { _refuse("cUnitVector::operator-="); }
void cUnitVector::operator-=(const cVector&) { _refuse("cUnitVector::operator-="); }
void cUnitVector::operator*=(double) { _refuse("cUnitVector::operator*="); }
void cUnitVector::operator*=(const cVector&) { _refuse("cUnitVector::operator*="); }
void cUnitVector::operator/=(double) { _refuse("cUnitVector::operator/="); }
void cUnitVector::operator/=(const cVector&) { _refuse("cUnitVector::operator/="); }
cUnitVector& cUnitVector::operator*=(const cDiagMatrix&) { _refuse("cUnitVector::operator*="); }
void cUnitVector::sub(const cVector&, cVector&) const { _refuse("cUnitVector::sub"); }
cUnitVector& cUnitVector::neg(double) { _refuse("cUnitVector::neg"); }

// Multiplying by the identity and taking 1 / 1 both leave ones, so these two in-place operations
// succeed without doing anything. The constant vector refuses the first of them.
cUnitVector& cUnitVector::operator*=(const cIdtMatrix&) { return *this; }
cUnitVector& cUnitVector::inv() { return *this; }

// A scalar operation usually leaves the value 1, so the result moves to the constant kind: adding
// 2 gives a constant vector of 3.
cValVector cUnitVector::operator+(double R_y) const { return cValVector(N_sz, 1.0 + R_y); }
cValVector cUnitVector::operator-(double R_y) const { return cValVector(N_sz, 1.0 - R_y); }
cValVector cUnitVector::operator*(double R_y) const { return cValVector(N_sz, R_y); }
cValVector cUnitVector::operator/(double R_y) const { return cValVector(N_sz, 1.0 / R_y); }
// Square, cube and square root of 1 are all 1, so the result can stay in the all-ones kind.
cUnitVector cUnitVector::sq() const { return cUnitVector(N_sz); }
cUnitVector cUnitVector::cb() const { return cUnitVector(N_sz); }
cUnitVector cUnitVector::sqrt() const { return cUnitVector(N_sz); }
// 1 * (1 - 1) is 0, so the answer is a dense zero vector; this relies on the sized constructor
// delivering zeros.
cVector cUnitVector::p1p() const { return cVector(N_sz); }
cUnitVector cUnitVector::operator*(const cIdtMatrix&) const { return cUnitVector(N_sz); }

cVector cUnitVector::operator+(const cVector& V_w) const
{
	_chkSize("cUnitVector::operator+", "Vector addition", N_sz, V_w.size());
	cVector V_ret(N_sz);
	sseVaC(V_w.get(), 1.0, V_ret.get(), N_sz);
	return V_ret;
}

cVector cUnitVector::operator-(const cVector& V_w) const
{
	_chkSize("cUnitVector::operator-", "Vector subtraction", N_sz, V_w.size());
	cVector V_ret(N_sz);
	// Gives the complement 1 - w[i], so 0.25 becomes 0.75.
	sseVneg(V_w.get(), N_sz, V_ret.get(), 1.0);
	return V_ret;
}

// Multiplying by ones returns the other operand, handed out as a deep copy so that the caller can
// change it freely.
cVector cUnitVector::operator*(const cVector& V_w) const { return V_w.clone(); }

cVector cUnitVector::operator/(const cVector& V_w) const
{
	_chkSize("cUnitVector::operator/", "vector-vector division", N_sz, V_w.size());
	cVector V_ret(N_sz);
	double* Ra_r = V_ret.get();
	const double* Ra_w = V_w.get();
	// The element-wise reciprocal of w, written to a new vector so that w stays unchanged.
	for (uint32_t i = 0; i < N_sz; i++) Ra_r[i] = 1.0 / Ra_w[i];
	return V_ret;
}

cVector cUnitVector::operator*(const cDiagMatrix& M_d) const
{
	_chkSize("cUnitVector::operator*", "vector-matrix multiplication", N_sz, M_d.row());
	// Each column of a diagonal matrix holds just its diagonal element, so the product is the
	// diagonal itself.
	return M_d.diag();
}

cVector cUnitVector::operator*(const cStdMatrix& M_m) const
{
	_chkSize("cUnitVector::operator*", "vector-matrix multiplication", N_sz, M_m.row());
	// With a value of 1 the column sums are already the product, so the scaling step of the
	// constant vector falls away.
	return M_m.sumC();
}

cVector cUnitVector::operator*(const cSymMatrix& M_s) const
{
	_chkSize("cUnitVector::operator*", "vector-matrix multiplication", N_sz, M_s.row());
	return M_s.sumC();
}

cVector cUnitVector::Mt(const cStdMatrix& M_m) const
{
	_chkSize("cUnitVector::Mt", "vector-matrix multiplication", N_sz, M_m.col());
	// Ones times the transpose adds along each row: [[1, 2], [3, 4]] gives [3, 7].
	return M_m.sumR();
}

double cUnitVector::sum(double* Rp_ss) const
{
	// A one squared is still one, so the sum and the sum of squares are both the length.
	if (Rp_ss) *Rp_ss = (double)N_sz;
	return (double)N_sz;
}

double cUnitVector::ss() const { return (double)N_sz; }

double cUnitVector::sum(const double* Ra_p, uint32_t N_len) const
{
	_chkSize("cUnitVector::sum", "vector-vector sum", N_sz, N_len);
	return sseVsum(Ra_p, N_len);
}

double cUnitVector::sum(const cVector& V_w) const { return sum(V_w.get(), V_w.size()); }

double cUnitVector::qf(double** Ra_m, uint32_t N_len) const
{
	return sseMsum(Ra_m, N_len, N_len);
}

double cUnitVector::qf(double** Ra_m, uint32_t N_len, const double* Ra_w) const
{
	// Column sums dotted with w, with no scaling to follow. N_len must be the length of this
	// vector, and Ra_w must hold as many values.
	return _qfRawW(Ra_m, N_len, Ra_w);
}

double cUnitVector::qf(const cStdMatrix& M_m) const
{
	// The shared helper expects the squared value, which for ones is again 1.0.
	return _qfStd("cUnitVector::qf", N_sz, 1.0, M_m);
}

double cUnitVector::qf(const cSymMatrix& M_s) const
{
	_chkSize("cUnitVector::qf", "vector-symmetric matrix QF", N_sz, M_s.row());
	return M_s.sum();
}

double cUnitVector::qf(const cDiagMatrix& M_d) const
{
	_chkSize("cUnitVector::qf", "vector-diagonal matrix QF", N_sz, M_d.row());
	return M_d.sum();
}

double cUnitVector::qf(const cBlkMatrix& M_b) const
{
	_chkSize("cUnitVector::qf", "vector-block matrix QF", N_sz, M_b.row());
	return M_b.sum();
}

double cUnitVector::qf(const cSpsMatrix& M_p) const
{
	_chkSize("cUnitVector::qf", "vector-symmetric matrix QF", N_sz, M_p.row());
	return M_p.sum();
}

double cUnitVector::qf(const cIdtMatrix& M_i) const
{
	_chkSize("cUnitVector::qf", "vector-identity matrix QF", N_sz, M_i.row());
	return (double)N_sz;
}

double cUnitVector::qf(const cStdMatrix& M_m, const cVector& V_w) const
{
	// Passing 1.0 as the value reuses the constant vector's size checks and column-sum form
	// unchanged; the other bilinear overloads below do the same.
	return _qfStdW("cUnitVector::qf", N_sz, 1.0, M_m, V_w);
}

double cUnitVector::qf(const cSymMatrix& M_s, const cVector& V_w) const
{
	return _qfSymW("cUnitVector::qf", N_sz, 1.0, M_s, V_w);
}

double cUnitVector::qf(const cBlkMatrix& M_b, const cVector& V_w) const
{
	return _qfBlkW("cUnitVector::qf", N_sz, 1.0, M_b, V_w);
}

double cUnitVector::qf(const cSpsMatrix& M_p, const cVector& V_w) const
{
	return _qfSymW("cUnitVector::qf", N_sz, 1.0, M_p, V_w);
}

double cUnitVector::qf(const cIdtMatrix& M_i, const cVector& V_w) const
{
	return _qfIdtW("cUnitVector::qf", N_sz, 1.0, M_i, V_w);
}

double cUnitVector::qf(const cDiagMatrix& M_d, const cVector& V_w) const
{
	return _qfDiagW("cUnitVector::qf", N_sz, 1.0, M_d, V_w);
}

cSymMatrix cUnitVector::tV(double R_y) const
{
	// The outer product of ones is all ones, so the multiplier itself becomes the element value,
	// with NaN taken as no multiplier.
	return constSym(N_sz, std::isnan(R_y) ? 1.0 : R_y);
}

cStdMatrix cUnitVector::tV(const cVector& V_w, double R_y) const
{
	// Each row is w itself, or w times R_y when a multiplier is given: w = [1, 3] with R_y = 2
	// repeats [2, 6] N_sz times.
	return _rowsOf(N_sz, V_w, std::isnan(R_y) ? 1.0 : R_y);
}

} // namespace PRAXEL
