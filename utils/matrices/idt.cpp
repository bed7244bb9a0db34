// The identity matrix.
//
// It holds only its order; every operation is a closed form in O(n) (or the
// size of the other operand).  Explicit storage exists only after the
// non-const get() has been called, and is released with the matrix.
#include "utils/matrices/idt.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/zro.h"
#include "utils/matrices/constmat.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "utils/vecop.h"
#include "utils/message.h"

#include <cmath>
#include <cstring>

namespace PRAXEL {

cIdtMatrix::cIdtMatrix(uint32_t N_sz) : cMatrix()
{
	_init(N_sz);
}

cIdtMatrix::cIdtMatrix(cIdtMatrix&& M_src) : cMatrix()
{
	// Only the order is taken over. The source keeps its order and any explicit storage, which it
	// releases itself.
	_init(M_src.N_row);
}

cIdtMatrix& cIdtMatrix::operator=(const cIdtMatrix& M_src)
{
	if (&M_src != this) _init(M_src.N_row);
	return *this;
}

cIdtMatrix& cIdtMatrix::operator=(cIdtMatrix&& M_src)
{
	if (&M_src != this) _init(M_src.N_row);
	return *this;
}

/* Storage made for the old order no longer fits: it goes first */
void cIdtMatrix::_init(uint32_t N_sz)
{
	// rem() has to run before the new order is set, because it releases the storage using the old
	// N_row.
	rem();
	N_type = MATTYPE_IDT;
	N_row = N_col = N_sz;
}

cIdtMatrix::~cIdtMatrix()
{
	rem();
}

// Builds the explicit n x n matrix on the first call and returns the same storage afterwards. The
// matrix keeps ownership, so the pointer is valid until rem() runs, which assignment also
// triggers. The operations here use closed forms and ignore anything a caller writes into it.
double** cIdtMatrix::get()
{
	if (!Ra_data) {
		Ra_data = _sseEmptyMatrix(N_row, N_row);
		for (uint32_t i = 0; i < N_row; i++) Ra_data[i][i] = 1.0;
	}
	return Ra_data;
}

double cIdtMatrix::sum() const { return (double)N_row; }
bool cIdtMatrix::sym() const { return true; }

void cIdtMatrix::rem()
{
	// The row count is needed for the release, so the order is cleared only afterwards.
	if (Ra_data) deallocMatrix(Ra_data, N_row, (void*)1);
	Ra_data = NULL;
	N_row = N_col = 0;
}

cIdtMatrix* cIdtMatrix::inv() const { return new cIdtMatrix(N_row); }

// Each row sums to 1, so the result is the scale itself, or 1 when R_scale is NaN. The total stays
// unscaled: order 3 with scale 2 returns 2, 2, 2 and a total of 3.
cVector cIdtMatrix::sumR(double* Rp_total, double R_scale) const
{
	if (Rp_total) *Rp_total = (double)N_row;
	return cVector(std::isnan(R_scale) ? 1.0 : R_scale, N_row);
}

cVector cIdtMatrix::sumC(double* Rp_total, double R_scale) const
{
	return sumR(Rp_total, R_scale);
}

// The precision argument is ignored.
void cIdtMatrix::file(const char* S_name, uint32_t) const
{
	exportIdtMat(openResult(S_name), N_row, NULL, NULL);
}

void cIdtMatrix::file(const char* S_name, const vStr* Sa_colNames, uint32_t) const
{
	exportIdtMat(openResult(S_name), N_row, Sa_colNames, NULL);
}

void cIdtMatrix::file(const char* S_name, const vStr* Sa_colNames,
	const vStr* Sa_rowNames, uint32_t) const
{
	exportIdtMat(openResult(S_name), N_row, Sa_colNames, Sa_rowNames);
}

cSymMatrix* cIdtMatrix::operator-(double R_val) const
{
	// The scalar is subtracted from every element, zeros included, so the result is a full
	// symmetric matrix, unlike the same operator of cDiagMatrix. Subtracting 0.25 leaves 0.75 on
	// the diagonal and -0.25 elsewhere.
	return diagOffSymNew(N_row, 1.0 - R_val, -R_val);
}

cSymMatrix* cIdtMatrix::operator+(double R_val) const
{
	return diagOffSymNew(N_row, 1.0 + R_val, R_val);
}

cDiagMatrix* cIdtMatrix::operator*(double R_val) const
{
	// Scaling keeps the zeros, so a diagonal matrix filled with R_val is enough.
	return new cDiagMatrix(R_val, N_row);
}

cVector cIdtMatrix::operator*(const cVector& V_v) const
{
	if (V_v.size() != N_row) raise(MATERR_DIM);
	return V_v.clone();
}

cIdtMatrix& cIdtMatrix::addDiag(double)
{
	utilHalt("cIdtMatrix::addDiag", "This function is still not supported!");
}

void cIdtMatrix::setR(const char*) const
{
	utilHalt("cIdtMatrix::setR", "R functionality required");
}

double cIdtMatrix::tr() const { return (double)N_row; }
cVector cIdtMatrix::diag() const { return cVector(1.0, N_row); }
cIdtMatrix* cIdtMatrix::clone() const { return new cIdtMatrix(N_row); }
cIdtMatrix* cIdtMatrix::sqrt() const { return new cIdtMatrix(N_row); }
// N ones spread over N * N elements: order 4 gives 0.25. Order 0 divides by zero.
double cIdtMatrix::mean() const { return 1.0 / (double)N_row; }

// Every eigenvalue is 1 and the unit vectors serve as eigenvectors, so M_vecs is re-initialised to
// this order and gets ones on its diagonal.
cVector cIdtMatrix::eigen(cStdMatrix& M_vecs) const
{
	M_vecs.init(N_row, N_row, NULL);
	for (uint32_t i = 0; i < N_row; i++) M_vecs.get()[i][i] = 1.0;
	return cVector(1.0, N_row);
}

cVector cIdtMatrix::eigen() const { return cVector(1.0, N_row); }

cIdtMatrix* cIdtMatrix::subset(const char* Ba_mask, uint32_t N_mode) const
{
	// Removing matching rows and columns leaves a smaller identity, so only the number of kept
	// entries matters.
	return new cIdtMatrix(maskKept(Ba_mask, N_row, N_mode));
}

cSymMatrix cIdtMatrix::operator-(const cSymMatrix& M_s) const
{
	if (M_s.row() != N_row) raise(MATERR_DIM);
	double** Ra_s = M_s.get();
	double** Ra_r = _sseSymMat(N_row);
	for (uint32_t i = 0; i < N_row; i++) {
		// Negates the stored lower triangle, then adds the identity's 1 on the diagonal.
		sseVneg(Ra_s[i], i + 1, Ra_r[i]);
		Ra_r[i][i] += 1.0;
	}
	return cSymMatrix(Ra_r, N_row, 0);
}

cZroMatrix cIdtMatrix::operator-(const cIdtMatrix& M_i) const
{
	if (M_i.row() != N_row) raise(MATERR_DIM);
	return cZroMatrix(N_row);
}

cSymMatrix* cIdtMatrix::operator*(const cSymMatrix& M_s) const
{
	if (M_s.row() != N_row) raise(MATERR_DIM);
	// I S = S, returned as a new matrix so the result is independent of the operand.
	return M_s.clone();
}

/* I M' = M': the product with the transposed operand, as mt means for
 * every kind */
cStdMatrix* cIdtMatrix::mt(const cStdMatrix& M_m) const
{
	if (M_m.col() != N_row) raise(MATERR_DIM);
	return M_m.transposeNew();
}

// Here the whole diagonal of M_d is repeated once per identity row: order 2 with values 3, 5 gives
// 3, 5, 3, 5. The diagonal matrix's krnk has the operands the other way round and gives 3, 3, 5,
// 5.
cDiagMatrix cIdtMatrix::krnk(const cDiagMatrix& M_d) const
{
	uint32_t N_m = M_d.row();
	cDiagMatrix M_ret(N_row * N_m, (char)0);
	for (uint32_t i = 0; i < N_row; i++)
		if (N_m) memcpy(M_ret.get()[0] + (size_t)i * N_m, M_d.get()[0], sizeof(double) * N_m);
	return M_ret;
}

// Places M_m to the right of the identity, giving [I M] with N_row + N_c columns; both parts must
// have the same number of rows.
cStdMatrix cIdtMatrix::rmerge(const cStdMatrix& M_m) const
{
	if (M_m.row() != N_row) raise(MATERR_DIM);
	uint32_t N_c = M_m.col();
	// Zeroed storage is required, since only the ones of the identity part are written.
	double** Ra_r = _sseEmptyMatrix(N_row, N_row + N_c);
	for (uint32_t i = 0; i < N_row; i++) {
		Ra_r[i][i] = 1.0;
		memcpy(Ra_r[i] + N_row, M_m.get()[i], sizeof(double) * N_c);
	}
	return cStdMatrix(N_row, N_row + N_c, Ra_r, MATDEALLOC_ALL);
}

cStdMatrix cIdtMatrix::bmerge(const cStdMatrix& M_m) const
{
	if (M_m.col() != N_row) raise(MATERR_DIM);
	uint32_t N_r = M_m.row();
	double** Ra_r = _sseEmptyMatrix(N_row + N_r, N_row);
	for (uint32_t i = 0; i < N_row; i++) Ra_r[i][i] = 1.0;
	// Rows of M_m follow below the identity, starting at row N_row, which is why the column counts
	// must agree.
	for (uint32_t i = 0; i < N_r; i++)
		memcpy(Ra_r[N_row + i], M_m.get()[i], sizeof(double) * N_row);
	return cStdMatrix(N_row + N_r, N_row, Ra_r, MATDEALLOC_ALL);
}

// Sum of squared elements of I - M. No square root is taken, so the result is the square of the
// Frobenius norm.
double cIdtMatrix::normF(const cStdMatrix& M_m) const
{
	if (M_m.row() != N_row || M_m.col() != N_row) raise(MATERR_DIM);
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_row; i++)
		for (uint32_t j = 0; j < N_row; j++) {
			double R_d = (i == j ? 1.0 : 0.0) - M_m.get()[i][j];
			R_s += R_d * R_d;
		}
	return R_s;
}

double cIdtMatrix::normF(const cSymMatrix& M_s) const
{
	if (M_s.row() != N_row) raise(MATERR_DIM);
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_row; i++) {
		for (uint32_t j = 0; j < i; j++) {
			double R_v = M_s.get()[i][j];
			// Only the lower triangle is visited, so each off-diagonal element counts twice for
			// its mirror image: 0.5 adds 2 * 0.25 = 0.5. The identity is zero there, so the
			// element itself is the difference.
			R_s += 2.0 * R_v * R_v;
		}
		double R_d = 1.0 - M_s.get()[i][i];
		R_s += R_d * R_d;
	}
	return R_s;
}

void cIdtMatrix::sub(const cSymMatrix&) {}

} // namespace PRAXEL
