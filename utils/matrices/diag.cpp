// The diagonal matrix.
//
// Every operation walks the n diagonal values once (two at a time through
// the vector kernels); products with general and symmetric matrices scale
// their rows or columns, so they cost one pass over the other operand.
//
// Adding or subtracting a scalar changes the diagonal values only: the
// variance-component fits build their weights as "eigenvalues times a
// variance, plus a variance" through it, so the kind stays diagonal.
#include "utils/matrices/diag.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/idt.h"
#include "utils/matrices/constmat.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "utils/vecop.h"
#include "utils/sort.h"
#include "utils/message.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace PRAXEL {

/* One-element pointer array wrapping a buffer */
static double** _wrap(double* Ra_buf)
{
	// The nothrow form returns NULL on failure, which lets the check below report the error
	// through utilHaltFormat instead of an exception.
	double** Ra_ret = new (std::nothrow) double*[1];
	if (!Ra_ret)
		utilHaltFormat("cDiagMatrix::init", FAIL_MEMALLOC_W_SYSMSG,
			(int)sizeof(double*), KORVAN_SRCNAME, __LINE__, strerror(errno));
	Ra_ret[0] = Ra_buf;
	return Ra_ret;
}

// Sets up the matrix in one of two ways. A given Ra_buf is wrapped without copying, and B_noFree
// decides whether rem() later releases it. With a NULL buffer, storage is allocated here and
// belongs to this matrix.
void cDiagMatrix::init(uint32_t N_sz, double* Ra_buf, char B_rand, char B_noFree)
{
	// This releases the current values first, so Ra_buf must not be a buffer this matrix owns; the
	// copying overload makes its copy beforehand for that reason.
	rem();
	N_type = MATTYPE_DIAG;
	Ra_data = Ra_buf ? _wrap(Ra_buf) : _sseMatrix(1, N_sz);
	N_row = N_col = N_sz;
	// Storage allocated here is owned whatever the caller passed, so the flag is kept only for a
	// supplied buffer.
	this->B_noFree = Ra_buf ? B_noFree : 0;
	// Random values are whole numbers from -500 to 499. They overwrite the contents of a supplied
	// buffer too.
	if (B_rand && N_sz)
		for (uint32_t i = 0; i < N_sz; i++)
			Ra_data[0][i] = (double)(rand() % 1000 - 500);
}

// Deep copy: the source values go into a fresh buffer that this matrix then owns, even if the
// source only borrowed its own.
void cDiagMatrix::init(const cDiagMatrix& M_src)
{
	// Self-assignment through operator= ends here, with the storage untouched.
	if (&M_src == this) return;
	double* Ra_copy = _sseVector(M_src.N_row);
	if (M_src.N_row) memcpy(Ra_copy, M_src.Ra_data[0], sizeof(double) * M_src.N_row);
	init(M_src.N_row, Ra_copy, 0, 0);
}

cDiagMatrix::cDiagMatrix() : cMatrix(), B_noFree(0)
{
	N_type = MATTYPE_DIAG;
}

// The value comes first and the order second, the reverse of the constructors that start with a
// size. Argument types alone separate the overloads, so keep them explicit at call sites.
cDiagMatrix::cDiagMatrix(double R_val, uint32_t N_sz) : cMatrix(), B_noFree(0)
{
	init(N_sz, NULL, 0, 0);
	sseVinit(Ra_data[0], N_sz, R_val);
}

// Wraps Ra_buf as the diagonal. A nonzero B_noFree leaves the buffer with the caller, who must
// keep it alive as long as this matrix reads it.
cDiagMatrix::cDiagMatrix(uint32_t N_sz, double* Ra_buf, char B_noFree)
	: cMatrix(), B_noFree(0)
{
	init(N_sz, Ra_buf, 0, B_noFree);
}

cDiagMatrix::cDiagMatrix(const cVector& V_v) : cMatrix(), B_noFree(0)
{
	init(V_v.size(), NULL, 0, 0);
	if (V_v.size()) memcpy(Ra_data[0], V_v.get(), sizeof(double) * V_v.size());
}

cDiagMatrix::cDiagMatrix(uint32_t N_sz, char B_rand) : cMatrix(), B_noFree(0)
{
	init(N_sz, NULL, B_rand, 0);
}

cDiagMatrix::cDiagMatrix(const cDiagMatrix& M_src) : cMatrix(), B_noFree(0)
{
	init(M_src);
}

/* The values move to the new holder with the source's ownership; the
 * source keeps reading them but never releases them */
cDiagMatrix::cDiagMatrix(cDiagMatrix&& M_src) : cMatrix(), B_noFree(0)
{
	N_type = MATTYPE_DIAG;
	// A source without storage has nothing to hand over, and reading its first row would
	// dereference NULL; the new matrix stays empty.
	if (!M_src.Ra_data) return;
	init(M_src.N_row, M_src.Ra_data[0], 0, M_src.B_noFree);
	// Ownership is passed on before the source is marked as a borrower, so exactly one holder
	// releases an owned buffer.
	M_src.B_noFree = 1;
}

cDiagMatrix& cDiagMatrix::operator=(cDiagMatrix&& M_src)
{
	if (&M_src == this) return *this;
	// Moving from an empty matrix empties this one as well, rather than leaving its old values in
	// place.
	if (!M_src.Ra_data) {
		rem();
		return *this;
	}
	init(M_src.N_row, M_src.Ra_data[0], 0, M_src.B_noFree);
	M_src.B_noFree = 1;
	return *this;
}

/* A copy: two owners of one buffer would release it twice */
cDiagMatrix& cDiagMatrix::operator=(const cDiagMatrix& M_src)
{
	init(M_src);
	return *this;
}

cDiagMatrix::~cDiagMatrix()
{
	rem();
}

double cDiagMatrix::sum() const
{
	return N_row ? sseVsum(Ra_data[0], N_row) : 0.0;
}

bool cDiagMatrix::sym() const { return true; }

void cDiagMatrix::rem()
{
	if (Ra_data) {
		// For a borrowed buffer only the one-element pointer array goes; otherwise the values are
		// released with it.
		if (B_noFree) delete[] Ra_data;
		else deallocMatrix(Ra_data, 1, (void*)1);
	}
	// Resetting the fields makes a second rem() harmless, as happens when init() runs on an
	// emptied matrix or the destructor follows an explicit call.
	Ra_data = NULL;
	N_row = N_col = 0;
	B_noFree = 0;
}

/* New diagonal matrix of f(d_i) */
template <typename F>
static cDiagMatrix* _mapNew(const cDiagMatrix& M_d, F H_fn)
{
	uint32_t N_n = M_d.row();
	// The char cast selects the constructor taking a size and a random flag, not the ones taking a
	// value or a buffer.
	cDiagMatrix* Mp_ret = new cDiagMatrix(N_n, (char)0);
	const double* Ra_s = N_n ? M_d.get()[0] : NULL;
	double* Ra_d = N_n ? Mp_ret->get()[0] : NULL;
	for (uint32_t i = 0; i < N_n; i++) Ra_d[i] = H_fn(Ra_s[i]);
	return Mp_ret;
}

cDiagMatrix* cDiagMatrix::inv() const
{
	// A zero on the diagonal becomes an infinity here and does not halt; inv2() maps it to zero
	// instead.
	return _mapNew(*this, [](double d) { return 1.0 / d; });
}

// Each row holds one nonzero element, so the row sums are the diagonal itself. A NaN R_scale means
// no scaling; testing needs isnan because NaN never compares equal. Rp_total, if given, receives
// the unscaled total: values 2 and 4 with scale 0.5 return 1 and 2, but a total of 6.
cVector cDiagMatrix::sumR(double* Rp_total, double R_scale) const
{
	cVector V_ret(N_row);
	if (N_row) {
		if (std::isnan(R_scale)) memcpy(V_ret.get(), Ra_data[0], sizeof(double) * N_row);
		else sseVpC(Ra_data[0], R_scale, V_ret.get(), N_row);
	}
	if (Rp_total) *Rp_total = sum();
	return V_ret;
}

cVector cDiagMatrix::sumC(double* Rp_total, double R_scale) const
{
	// Row and column sums of a diagonal matrix coincide.
	return sumR(Rp_total, R_scale);
}

void cDiagMatrix::file(const char* S_name, uint32_t N_prec) const
{
	exportDiagMat(openResult(S_name), N_row ? Ra_data[0] : NULL, N_row, N_prec);
}

void cDiagMatrix::file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec) const
{
	exportDiagMat(openResult(S_name), N_row ? Ra_data[0] : NULL, N_row, Sa_colNames, N_prec);
}

void cDiagMatrix::file(const char*, const vStr*, const vStr*, uint32_t) const
{
	utilHalt("cDiagMatrix::file", "This should not be called");
}

cDiagMatrix* cDiagMatrix::operator-(double R_val) const
{
	return _mapNew(*this, [R_val](double d) { return d - R_val; });
}

cDiagMatrix* cDiagMatrix::operator+(double R_val) const
{
	return _mapNew(*this, [R_val](double d) { return d + R_val; });
}

cDiagMatrix* cDiagMatrix::operator*(double R_val) const
{
	return _mapNew(*this, [R_val](double d) { return d * R_val; });
}

cVector cDiagMatrix::operator*(const cVector& V_v) const
{
	if (V_v.size() != N_row)
		utilHaltFormat("cDiagMatrix::operator*", SYST_INVL_DIM_MSG,
			"matrix-vector multiplication", (int)N_row, (int)V_v.size());
	cVector V_ret(N_row);
	if (N_row) sseVpV(Ra_data[0], V_v.get(), V_ret.get(), N_row);
	return V_ret;
}

cDiagMatrix& cDiagMatrix::addDiag(double R_val)
{
	// Changes the values in place, so with a borrowed buffer the lender sees the change;
	// operator+(double) builds a new matrix instead.
	if (N_row) sseVaC(Ra_data[0], R_val, Ra_data[0], N_row);
	return *this;
}

void cDiagMatrix::setR(const char*) const
{
	utilHaltFormat("cDiagMatrix::setR", NULL_FEATURE, "R support");
}

double cDiagMatrix::tr() const { return sum(); }

cVector cDiagMatrix::diag() const
{
	cVector V_ret(N_row);
	if (N_row) memcpy(V_ret.get(), Ra_data[0], sizeof(double) * N_row);
	return V_ret;
}

cDiagMatrix* cDiagMatrix::clone() const
{
	cDiagMatrix* Mp_ret = new cDiagMatrix();
	Mp_ret->init(*this);
	return Mp_ret;
}

cDiagMatrix* cDiagMatrix::sqrt() const
{
	return _mapNew(*this, [](double d) { return ::sqrt(d); });
}

double cDiagMatrix::mean() const
{
	// The zeros off the diagonal count in the divisor: diagonal values 2 and 4 give 6 / 4 = 1.5.
	// An empty matrix gives 0 / 0, a NaN.
	return sum() / ((double)N_row * (double)N_col);
}

/* Diagonal values by descending value, with their positions */
static xRealSort* _sortDesc(const double* Ra_d, uint32_t N_sz)
{
	// The array belongs to the caller, which must release it with delete[]. Each entry keeps its
	// original position, so the sort does not lose track of which axis a value came from.
	xRealSort* Xa_s = buildRealSort(Ra_d, N_sz);
	qsort(Xa_s, N_sz, sizeof(xRealSort), sort_real_desc);
	return Xa_s;
}

// The eigenvalues of a diagonal matrix are its own values and the eigenvectors are unit vectors,
// so sorting replaces any decomposition.
cVector cDiagMatrix::eigen(cStdMatrix& M_vecs) const
{
	cVector V_ret(N_row);
	xRealSort* Xa_s = _sortDesc(N_row ? Ra_data[0] : NULL, N_row);
	M_vecs.init(N_row, N_row, NULL);
	for (uint32_t i = 0; i < N_row; i++) {
		V_ret.get()[i] = Xa_s[i].V;
		// Eigenvectors are stored as rows. For values 2, 7, 5 the order is 7, 5, 2, and rows 0, 1
		// and 2 get their 1 in columns 1, 2 and 0. Only the ones are written, so the other
		// elements must already be zero.
		M_vecs.get()[i][Xa_s[i].i] = 1.0;
	}
	delete[] Xa_s;
	return V_ret;
}

cVector cDiagMatrix::eigen() const
{
	cVector V_ret(N_row);
	xRealSort* Xa_s = _sortDesc(N_row ? Ra_data[0] : NULL, N_row);
	for (uint32_t i = 0; i < N_row; i++) V_ret.get()[i] = Xa_s[i].V;
	delete[] Xa_s;
	return V_ret;
}

// Keeps the chosen values in their original order; dropping the same rows and columns of a
// diagonal matrix leaves it diagonal. Ba_mask must have one entry for each of the N_row values.
cDiagMatrix* cDiagMatrix::subset(const char* Ba_mask, uint32_t N_mode) const
{
	std::vector<double> Ra_keep;
	for (uint32_t i = 0; i < N_row; i++)
		if (maskKeeps(Ba_mask[i], N_mode)) Ra_keep.push_back(Ra_data[0][i]);
	cDiagMatrix* Mp_ret = new cDiagMatrix((uint32_t)Ra_keep.size(), (char)0);
	if (!Ra_keep.empty())
		memcpy(Mp_ret->get()[0], Ra_keep.data(), sizeof(double) * Ra_keep.size());
	return Mp_ret;
}

/*
 * Further operations
 */

cStdMatrix cDiagMatrix::operator*(const cStdMatrix& M_m) const
{
	if (M_m.row() != N_row) raise(MATERR_DIM);
	uint32_t N_c = M_m.col();
	double** Ra_r = _sseMatrix(N_row, N_c);
	// Left multiplication by a diagonal matrix scales row i of the operand by d_i.
	for (uint32_t i = 0; i < N_row; i++)
		sseVpC(M_m.get()[i], Ra_data[0][i], Ra_r[i], N_c);
	return cStdMatrix(N_row, N_c, Ra_r, MATDEALLOC_ALL);
}

// Computes D M', so the operand's columns must match this order, and the result has one column per
// row of M_m.
cStdMatrix cDiagMatrix::mt(const cStdMatrix& M_m) const
{
	if (M_m.col() != N_row) raise(MATERR_DIM);
	uint32_t N_r = M_m.row();
	double** Ra_m = M_m.get();
	double** Ra_r = _sseMatrix(N_row, N_r);
	for (uint32_t i = 0; i < N_row; i++) {
		double R_d = Ra_data[0][i];
		// The swapped indices read M_m as its transpose, without building that transpose first.
		for (uint32_t j = 0; j < N_r; j++) Ra_r[i][j] = R_d * Ra_m[j][i];
	}
	return cStdMatrix(N_row, N_r, Ra_r, MATDEALLOC_ALL);
}

/* D S is not symmetric unless D is a multiple of the identity: the full
 * product, row i of S times d_i */
cStdMatrix cDiagMatrix::operator*(const cSymMatrix& M_s) const
{
	if (M_s.row() != N_row) raise(MATERR_DIM);
	double** Ra_s = M_s.get();
	double** Ra_r = _sseMatrix(N_row, N_row);
	for (uint32_t i = 0; i < N_row; i++) {
		double R_d = Ra_data[0][i];
		for (uint32_t j = 0; j <= i; j++) Ra_r[i][j] = R_d * Ra_s[i][j];
		// Only the lower triangle of S is read, so elements right of the diagonal come from the
		// mirrored position [j][i].
		for (uint32_t j = i + 1; j < N_row; j++) Ra_r[i][j] = R_d * Ra_s[j][i];
	}
	return cStdMatrix(N_row, N_row, Ra_r, MATDEALLOC_ALL);
}

cDiagMatrix cDiagMatrix::operator*(const cDiagMatrix& M_e) const
{
	if (M_e.row() != N_row) raise(MATERR_DIM);
	cDiagMatrix M_ret(N_row, (char)0);
	if (N_row) sseVpV(Ra_data[0], M_e.get()[0], M_ret.get()[0], N_row);
	return M_ret;
}

cDiagMatrix& cDiagMatrix::operator*=(const cDiagMatrix& M_e)
{
	if (M_e.row() != N_row) raise(MATERR_DIM);
	// The product overwrites this matrix's values, also when the buffer is borrowed.
	if (N_row) sseVpV(Ra_data[0], M_e.get()[0], Ra_data[0], N_row);
	return *this;
}

cDiagMatrix& cDiagMatrix::operator*=(double R_val)
{
	if (N_row) sseVpC(Ra_data[0], R_val, Ra_data[0], N_row);
	return *this;
}

cDiagMatrix& cDiagMatrix::operator+=(double R_val)
{
	return addDiag(R_val);
}

cDiagMatrix& cDiagMatrix::operator+=(const cDiagMatrix& M_e)
{
	if (M_e.row() < N_row) raise(MATERR_DIM);
	if (N_row) sseVaV(Ra_data[0], M_e.get()[0], Ra_data[0], N_row);
	return *this;
}

cDiagMatrix cDiagMatrix::operator+(const cDiagMatrix& M_e) const
{
	if (M_e.row() < N_row) raise(MATERR_DIM);
	cDiagMatrix M_ret(N_row, (char)0);
	if (N_row) sseVaV(Ra_data[0], M_e.get()[0], M_ret.get()[0], N_row);
	return M_ret;
}

cSymMatrix cDiagMatrix::operator-(const cSymMatrix& M_s) const
{
	if (M_s.row() != N_row) raise(MATERR_DIM);
	double** Ra_s = M_s.get();
	double** Ra_r = _sseSymMat(N_row);
	for (uint32_t i = 0; i < N_row; i++) {
		// Negates the i + 1 stored elements of the row, then adds d_i on the diagonal, since D
		// contributes nothing elsewhere.
		sseVneg(Ra_s[i], i + 1, Ra_r[i]);
		Ra_r[i][i] += Ra_data[0][i];
	}
	return cSymMatrix(Ra_r, N_row, 0);
}

cSymMatrix cDiagMatrix::MMt(const cSymMatrix& M_s) const
{
	// The order check is left to sseDSDt, which halts on a mismatch.
	double** Ra_r = sseDSDt(N_row ? Ra_data[0] : NULL, N_row, M_s.get(), M_s.row());
	return cSymMatrix(Ra_r, N_row, 0);
}

cDiagMatrix cDiagMatrix::MMt(const cDiagMatrix& M_e) const
{
	if (M_e.row() != N_row) raise(MATERR_DIM);
	cDiagMatrix M_ret(N_row, (char)0);
	for (uint32_t i = 0; i < N_row; i++) {
		double R_d = Ra_data[0][i];
		// D E D' of two diagonal matrices reduces to d_i * d_i * e_i: 3 and 2 give 18.
		M_ret.get()[0][i] = R_d * R_d * M_e.get()[0][i];
	}
	return M_ret;
}

cVector cDiagMatrix::MV(const cDiagMatrix& M_e, const cVector& V_v) const
{
	if (M_e.row() != N_row || V_v.size() != N_row) raise(MATERR_DIM);
	cVector V_ret(N_row);
	if (N_row) {
		// Forms D E v element by element, using the result vector for the intermediate D E. With d
		// = 2, e = 3 and v = 4 the element is 6 after the first call and 24 after the second.
		sseVpV(Ra_data[0], M_e.get()[0], V_ret.get(), N_row);
		sseVpV(V_ret.get(), V_v.get(), V_ret.get(), N_row);
	}
	return V_ret;
}

// Trace of D S D' without building the product, as only the diagonal of S contributes. For d = (2,
// 3) and a diagonal of S of (1, 4) it is 4 + 36 = 40.
double cDiagMatrix::trMMt(const cSymMatrix& M_s) const
{
	if (M_s.row() != N_row) raise(MATERR_DIM);
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_row; i++) {
		double R_d = Ra_data[0][i];
		R_s += R_d * R_d * M_s.get()[i][i];
	}
	return R_s;
}

cDiagMatrix cDiagMatrix::krnk(const cIdtMatrix& M_i) const
{
	uint32_t N_m = M_i.row();
	cDiagMatrix M_ret(N_row * N_m, (char)0);
	// The Kronecker product with an identity of order m repeats each value m times in a row: 3 and
	// 5 with m = 2 give 3, 3, 5, 5.
	for (uint32_t i = 0, k = 0; i < N_row; i++)
		for (uint32_t j = 0; j < N_m; j++) M_ret.get()[0][k++] = Ra_data[0][i];
	return M_ret;
}

cDiagMatrix cDiagMatrix::v_kv(double R_k) const
{
	cDiagMatrix M_ret(N_row, (char)0);
	if (N_row) sseV_kV(Ra_data[0], N_row, R_k, M_ret.get()[0]);
	return M_ret;
}

// Inverse that leaves zeros at zero, as a generalised inverse does: 4, 0 becomes 0.25, 0. The test
// is exact, so a tiny nonzero value still yields a huge reciprocal.
cDiagMatrix cDiagMatrix::inv2() const
{
	cDiagMatrix M_ret(N_row, (char)0);
	for (uint32_t i = 0; i < N_row; i++) {
		double R_d = Ra_data[0][i];
		M_ret.get()[0][i] = R_d == 0.0 ? 0.0 : 1.0 / R_d;
	}
	return M_ret;
}

cDiagMatrix cDiagMatrix::subset(uint32_t N_start, uint32_t N_cnt) const
{
	// The sum is taken in 64 bits because in 32 bits it could wrap and pass the test: 4294967295 +
	// 2 would become 1.
	if ((uint64_t)N_start + N_cnt > N_row)
		utilHalt("cDiagMatrix::subset", "SYSERR : Subset range (%d~%d) overflow (>%d)",
			(int)N_start, (int)(N_start + N_cnt - 1), (int)N_row);
	cDiagMatrix M_ret(N_cnt, (char)0);
	if (N_cnt) memcpy(M_ret.get()[0], Ra_data[0] + N_start, sizeof(double) * N_cnt);
	return M_ret;
}

double cDiagMatrix::Lsum() const
{
	return N_row ? sseVlogasum(Ra_data[0], N_row) : 0.0;
}

double cDiagMatrix::detL() const
{
	// Log-determinant as a sum of logs, which avoids the overflow or underflow a long product can
	// run into. An empty matrix gives 0, the log of its determinant 1.
	return N_row ? sseVlogsum(Ra_data[0], N_row) : 0.0;
}

double cDiagMatrix::prod() const
{
	// An empty product is 1, which is also the determinant of a matrix of order 0.
	return N_row ? sseVprod(Ra_data[0], N_row) : 1.0;
}

double cDiagMatrix::tr2() const
{
	return N_row ? sseVV(Ra_data[0], N_row) : 0.0;
}

uint32_t cDiagMatrix::nn0() const
{
	uint32_t N_ret = 0;
	for (uint32_t i = 0; i < N_row; i++)
		if (Ra_data[0][i] != 0.0) N_ret++;	/* NaN counts */
	return N_ret;
}

/*
 * Kernels
 */

void sseV_kV(double* Ra_v, uint32_t N_sz, double R_k, double* Ra_out)
{
	// A NULL output means in place. That works because both values of a pair are read before
	// either result is written.
	if (!Ra_out) Ra_out = Ra_v;
	// Clearing the lowest bit gives the largest even count: for 5 values the loop handles 4 and
	// the line after it the last one.
	uint32_t N_e = N_sz & ~1u;
	for (uint32_t i = 0; i < N_e; i += 2) {
		double a = Ra_v[i], b = Ra_v[i + 1];
		// With R_k = 1 a value of 3 becomes 0.75. A value equal to -R_k divides by zero.
		Ra_out[i] = a / (a + R_k);
		Ra_out[i + 1] = b / (b + R_k);
	}
	if (N_sz & 1) Ra_out[N_e] = Ra_v[N_e] / (Ra_v[N_e] + R_k);
}

double** sseDSDt(const double* Ra_d, uint32_t N_sz, double** Ra_s, uint32_t N_szS)
{
	if (N_sz != N_szS) utilHalt("sseDSDt", "Dimension does not match");
	double** Ra_r = _sseSymMat(N_sz);
	for (uint32_t i = 0; i < N_sz; i++) {
		double R_di = Ra_d[i];
		// Element (i, j) of D S D' is d_i * d_j * s_ij, which is symmetric, so the lower triangle
		// is enough. With d = (2, 3) and s_10 = 5, element (1, 0) is 30.
		for (uint32_t j = 0; j <= i; j++) Ra_r[i][j] = R_di * Ra_d[j] * Ra_s[i][j];
	}
	return Ra_r;
}

} // namespace PRAXEL
