// The r x c matrix of ones.
//
// It holds only its size; every operation is a closed form.  A result that
// is symmetric exactly when the matrix is square (J + x, J - x, x J, the
// square root) is a symmetric matrix for a square J and a general matrix
// otherwise; trace, diagonal, eigendecomposition and square root are those
// of a square J (order r) and halt for a non-square one.
#include "utils/matrices/one.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/constmat.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "utils/vecop.h"
#include "utils/message.h"

#include <cmath>

namespace PRAXEL {

cOneMatrix::cOneMatrix() : cMatrix() { _init(0, 0); }
cOneMatrix::cOneMatrix(uint32_t N_row, uint32_t N_col) : cMatrix() { _init(N_row, N_col); }
cOneMatrix::cOneMatrix(cOneMatrix&& M_src) : cMatrix() { _init(M_src.N_row, M_src.N_col); }

void cOneMatrix::_init(uint32_t N_r, uint32_t N_c)
{
	rem();
	N_type = MATTYPE_ONE;
	N_row = N_r;
	N_col = N_c;
}

cOneMatrix::~cOneMatrix() { rem(); }

double** cOneMatrix::get()
{
	if (!Ra_data) {
		Ra_data = _sseMatrix(N_row, N_col);
		sseMinit(Ra_data, N_row, N_col, 1.0);
	}
	return Ra_data;
}

double cOneMatrix::sum() const { return (double)N_row * (double)N_col; }
bool cOneMatrix::sym() const { return N_row == N_col; }

void cOneMatrix::rem()
{
	if (Ra_data) deallocMatrix(Ra_data, N_row, (void*)1);
	Ra_data = NULL;
	N_row = N_col = 0;
}

cMatrix* cOneMatrix::inv() const
{
	utilHalt("cOneMatrix::inv", "An inversion of 1 matrix was attempted");
}

cVector cOneMatrix::sumR(double* Rp_total, double R_scale) const
{
	if (Rp_total) *Rp_total = sum();
	double R_c = (double)N_col;
	return cVector(std::isnan(R_scale) ? R_c : R_c * R_scale, N_row);
}

cVector cOneMatrix::sumC(double* Rp_total, double R_scale) const
{
	if (Rp_total) *Rp_total = sum();
	double R_r = (double)N_row;
	return cVector(std::isnan(R_scale) ? R_r : R_r * R_scale, N_col);
}

/* A square J goes through the one-value writer; the writer knows only
 * square matrices, so a non-square J is written as its r x c values */
void cOneMatrix::file(const char* S_name, uint32_t N_prec) const
{
	file(S_name, NULL, N_prec);
}

void cOneMatrix::file(const char* S_name, const vStr* Sa_colNames, uint32_t) const
{
	if (N_row == N_col) {
		exportValMat(1.0, openResult(S_name), N_row, Sa_colNames);
		return;
	}
	double** Ra_m = _sseMatrix(N_row, N_col);
	sseMinit(Ra_m, N_row, N_col, 1.0);
	exportMatrix(openResult(S_name), Ra_m, N_row, N_col, Sa_colNames);
	deallocMatrix(Ra_m, N_row, (void*)1);
}

void cOneMatrix::file(const char*, const vStr*, const vStr*, uint32_t) const
{
	utilHalt("cOneMatrix::file", "This should not be called");
}

/* Every element v, symmetric for a square J */
static cMatrix* _const(uint32_t N_r, uint32_t N_c, double R_v)
{
	if (N_r == N_c) return constSymNew(N_r, R_v);
	return constStdNew(N_r, N_c, R_v);
}

cMatrix* cOneMatrix::operator-(double R_val) const { return _const(N_row, N_col, 1.0 - R_val); }
cMatrix* cOneMatrix::operator+(double R_val) const { return _const(N_row, N_col, 1.0 + R_val); }
cMatrix* cOneMatrix::operator*(double R_val) const { return _const(N_row, N_col, R_val); }

cVector cOneMatrix::operator*(const cVector& V_v) const
{
	if (V_v.size() != N_col) raise(MATERR_DIM);
	return cVector(sseVsum(V_v.get(), N_col), N_row);
}

cOneMatrix& cOneMatrix::addDiag(double)
{
	utilHalt("cOneMatrix::addDiag", "This function is still not supported!");
}

void cOneMatrix::setR(const char*) const
{
	utilHalt("cOneMatrix::setR", "R functionality required");
}

static void _needSquare(const char* S_func, uint32_t N_r, uint32_t N_c)
{
	if (N_r != N_c) utilHalt(S_func, "Cannot get trace of non-square matrix");
}

double cOneMatrix::tr() const
{
	_needSquare("cOneMatrix::tr", N_row, N_col);
	return (double)N_row;
}

cVector cOneMatrix::diag() const
{
	_needSquare("cOneMatrix::diag", N_row, N_col);
	return cVector(1.0, N_row);
}

cOneMatrix* cOneMatrix::clone() const { return new cOneMatrix(N_row, N_col); }

/* J = r P for the projection P = 1 1' / r, so sqrt(J) = sqrt(r) P: every
 * element 1 / sqrt(r) */
cMatrix* cOneMatrix::sqrt() const
{
	if (N_row != N_col) raise(MATERR_DIM);
	return constSymNew(N_row, 1.0 / ::sqrt((double)N_row));
}

double cOneMatrix::mean() const { return 1.0; }

/* Eigenvalues of a square J, descending: r once, then r - 1 zeros */
static cVector _oneEigen(uint32_t N_sz)
{
	cVector V_ret(N_sz);
	if (N_sz) V_ret.get()[0] = (double)N_sz;
	return V_ret;
}

/* Eigenvectors as columns: 1 / sqrt(r) for the eigenvalue r, then the
 * Helmert contrasts (1, .., 1, -k, 0, ..) / sqrt(k (k + 1)), an orthonormal
 * basis of the vectors summing to 0 */
cVector cOneMatrix::eigen(cStdMatrix& M_vecs) const
{
	if (N_row != N_col) utilHalt("cOneMatrix::eigen", "SYSERR: Non-square matrix eigen() called");
	M_vecs.init(N_row, N_row, NULL);
	double** Ra_v = M_vecs.get();
	for (uint32_t i = 0; i < N_row; i++) Ra_v[i][0] = 1.0 / ::sqrt((double)N_row);
	for (uint32_t k = 1; k < N_row; k++) {
		double R_s = 1.0 / ::sqrt((double)k * (double)(k + 1));
		for (uint32_t i = 0; i < k; i++) Ra_v[i][k] = R_s;
		Ra_v[k][k] = -(double)k * R_s;
	}
	return _oneEigen(N_row);
}

cVector cOneMatrix::eigen() const
{
	if (N_row != N_col) utilHalt("cOneMatrix::eigen", "SYSERR: Non-square matrix eigen() called");
	return _oneEigen(N_row);
}

cOneMatrix* cOneMatrix::subset(const char* Ba_mask, uint32_t N_mode) const
{
	if (N_row != N_col) raise(MATERR_DIM);
	uint32_t N_k = maskKept(Ba_mask, N_row, N_mode);
	return new cOneMatrix(N_k, N_k);
}

} // namespace PRAXEL
