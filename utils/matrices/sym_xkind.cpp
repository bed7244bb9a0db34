// Operations of the symmetric matrix with the diagonal, block-diagonal and
// identity kinds.
//
// Each is one pass over the symmetric operand, or the block product of the
// dense kernels.
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/blk.h"
#include "utils/matrices/idt.h"
#include "utils/inverse.h"
#include "utils/matop.h"
#include "utils/memmgr.h"
#include "utils/message.h"

#include <cstring>

namespace PRAXEL {

/* The diagonal values of a diagonal matrix (null when empty) */
static inline const double* _dv(const cDiagMatrix& M_d)
{
	return M_d.row() ? M_d.get()[0] : NULL;
}

/* x times the diagonal of D added to the diagonal of M */
static void _addD(double** Ra_m, const cDiagMatrix& M_d, double R_x)
{
	const double* Ra_d = _dv(M_d);
	for (uint32_t i = 0; i < M_d.row(); i++) Ra_m[i][i] += R_x * Ra_d[i];
}

/*
 * cSymMatrix
 */

cSymMatrix& cSymMatrix::operator+=(const cIdtMatrix& M_i)
{
	if (M_i.row() != N_row) raise(MATERR_DIM);
	for (uint32_t i = 0; i < N_row; i++) Ra_data[i][i] += 1.0;
	return *this;
}

cSymMatrix cSymMatrix::operator+(const cDiagMatrix& M_d) const
{
	if (M_d.row() != N_row) raise(MATERR_DIM);
	double** Ra_r = _sseSymMat(N_row, Ra_data);
	_addD(Ra_r, M_d, 1.0);
	return cSymMatrix(Ra_r, N_row, 0);
}

cSymMatrix cSymMatrix::operator-(const cIdtMatrix& M_i) const
{
	if (M_i.row() != N_row) raise(MATERR_DIM);
	double** Ra_r = _sseSymMat(N_row, Ra_data);
	for (uint32_t i = 0; i < N_row; i++) Ra_r[i][i] -= 1.0;
	return cSymMatrix(Ra_r, N_row, 0);
}

cStdMatrix cSymMatrix::operator*(const cDiagMatrix& M_d) const
{
	if (M_d.row() != N_row) raise(MATERR_DIM);
	return cStdMatrix(N_row, N_row, sseSpD(Ra_data, N_row, _dv(M_d)), MATDEALLOC_ALL);
}

cStdMatrix cSymMatrix::operator*(const cBlkMatrix& M_b) const
{
	if (M_b.row() != N_row) raise(MATERR_DIM);
	return cStdMatrix(N_row, N_row, sseSpB(Ra_data, N_row, M_b.get(), M_b.blk(),
		M_b.rep()), MATDEALLOC_ALL);
}

cSymMatrix* cSymMatrix::krnk(const cIdtMatrix& M_i) const
{
	uint32_t N_m = M_i.row();
	return new cSymMatrix(krnkSI(Ra_data, N_row, N_m), N_row * N_m, 0);
}

} // namespace PRAXEL
