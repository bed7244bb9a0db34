// The zero matrix.
//
// It holds only its order; every operation is a closed form.  Explicit
// storage exists only after the non-const get() has been called.
#include "utils/matrices/zro.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/constmat.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "utils/message.h"

namespace PRAXEL {

// Answers matrix operations from the order alone, so most results are new zero matrices or zero
// vectors of that order. Adding or subtracting a scalar leaves the zero kind and yields a constant
// symmetric matrix. Dense rows are allocated on the first non-const get() and kept until rem()
// releases them; inversion and adding to the diagonal halt the program.
cZroMatrix::cZroMatrix() : cMatrix() { _init(0); }
cZroMatrix::cZroMatrix(uint32_t N_sz) : cMatrix() { _init(N_sz); }
// Only the order is taken; rows the source may have allocated stay with it and are released by it.
cZroMatrix::cZroMatrix(cZroMatrix&& M_src) : cMatrix() { _init(M_src.N_row); }

void cZroMatrix::_init(uint32_t N_sz)
{
	// rem() also sets the order to 0, so the new order has to be stored after it.
	rem();
	N_type = MATTYPE_ZRO;
	N_row = N_col = N_sz;
}

cZroMatrix::~cZroMatrix() { rem(); }

double** cZroMatrix::get()
{
	if (!Ra_data) Ra_data = _sseEmptyMatrix(N_row, N_row);
	return Ra_data;
}

double cZroMatrix::sum() const { return 0.0; }
bool cZroMatrix::sym() const { return true; }

void cZroMatrix::rem()
{
	// The rows are released with the old order, before it is cleared.
	if (Ra_data) deallocMatrix(Ra_data, N_row, (void*)1);
	Ra_data = NULL;
	N_row = N_col = 0;
}

cMatrix* cZroMatrix::inv() const
{
	utilHalt("cZroMatrix::inv", "An inversion of null matrix was attempted");
}

cVector cZroMatrix::sumR(double* Rp_total, double) const
{
	// The scale is ignored, as scaling zeros changes nothing.
	if (Rp_total) *Rp_total = 0.0;
	return cVector(N_row);
}

cVector cZroMatrix::sumC(double* Rp_total, double R_scale) const
{
	return sumR(Rp_total, R_scale);
}

void cZroMatrix::file(const char* S_name, uint32_t) const
{
	exportValMat(0.0, openResult(S_name), N_row, NULL);
}

void cZroMatrix::file(const char* S_name, const vStr* Sa_colNames, uint32_t) const
{
	exportValMat(0.0, openResult(S_name), N_row, Sa_colNames);
}

void cZroMatrix::file(const char*, const vStr*, const vStr*, uint32_t) const
{
	utilHalt("cZroMatrix::file", "This should not be called");
}

cSymMatrix* cZroMatrix::operator-(double R_val) const
{
	// Every element is 0 - R_val, so subtracting 3 gives a matrix filled with -3.
	return constSymNew(N_row, -R_val);
}

cSymMatrix* cZroMatrix::operator+(double R_val) const
{
	return constSymNew(N_row, R_val);
}

cZroMatrix* cZroMatrix::operator*(double) const { return new cZroMatrix(N_row); }

cVector cZroMatrix::operator*(const cVector& V_v) const
{
	if (V_v.size() != N_row) raise(MATERR_DIM);
	return cVector(N_row);
}

cZroMatrix& cZroMatrix::addDiag(double)
{
	utilHalt("cZroMatrix::addDiag", "This function is still not supported!");
}

void cZroMatrix::setR(const char*) const
{
	utilHalt("cZroMatrix::setR", "R functionality required");
}

double cZroMatrix::tr() const { return 0.0; }
cVector cZroMatrix::diag() const { return cVector(N_row); }
cZroMatrix* cZroMatrix::clone() const { return new cZroMatrix(N_row); }
cZroMatrix* cZroMatrix::sqrt() const { return new cZroMatrix(N_row); }
double cZroMatrix::mean() const { return 0.0; }

cVector cZroMatrix::eigen(cStdMatrix& M_vecs) const
{
	M_vecs.init(N_row, N_row, NULL);
	// Every vector belongs to the eigenvalue 0, so the identity serves as an orthonormal set.
	for (uint32_t i = 0; i < N_row; i++) M_vecs.get()[i][i] = 1.0;
	return cVector(N_row);
}

cVector cZroMatrix::eigen() const { return cVector(N_row); }

cZroMatrix* cZroMatrix::subset(const char* Ba_mask, uint32_t N_mode) const
{
	// Which indices are kept does not matter, only how many.
	return new cZroMatrix(maskKept(Ba_mask, N_row, N_mode));
}

} // namespace PRAXEL
