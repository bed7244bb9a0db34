// Operations of the vector, the general and the symmetric matrix with the
// diagonal, block-diagonal, identity and sparse kinds.
//
// They live here, beside the kinds they combine with, so that the vector and
// the general and symmetric kinds build without them.  Each is one pass over
// the dense operand (or O(nnz) for a sparse one); products that change the
// shape of a general matrix in place build new rows and release the old.
#include "utils/vector.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/blk.h"
#include "utils/matrices/idt.h"
#include "utils/matrices/sps.h"
#include "utils/inverse.h"
#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/sort.h"
#include "utils/memmgr.h"
#include "global/common.h"

#include <cstring>

namespace PRAXEL {

static inline void _dimMsg(const char* S_func, const char* S_label, uint32_t N_a,
	uint32_t N_b)
{
	if (N_a != N_b) __halt_format(S_func, SYST_INVL_DIM_MSG, S_label, (int)N_a, (int)N_b);
}

/* The diagonal values of a diagonal matrix (null when empty) */
static inline const double* _dv(const cDiagMatrix& M_d)
{
	return M_d.row() ? M_d.get()[0] : NULL;
}

/*
 * cVector
 */

cVector& cVector::operator*=(const cDiagMatrix& M_d)
{
	_dimMsg("cVector::operator*=", "Vector-matrix multiplication", N_sz, M_d.row());
	if (N_sz) sseVpV(Ra_buf, _dv(M_d), Ra_buf, N_sz);
	return *this;
}

cVector& cVector::operator*=(const cIdtMatrix& M_i)
{
	_dimMsg("cVector::operator*=", "Vector-matrix multiplication", N_sz, M_i.row());
	return *this;
}

cVector& cVector::operator*=(const cSpsMatrix& M_p)
{
	_dimMsg("cVector::operator*=", "Vector-matrix multiplication", N_sz, M_p.row());
	if (!M_p.sqr()) _dimMsg("cVector::operator*=", "Vector-matrix multiplication",
		M_p.row(), M_p.col());
	double* Ra_new = sseVpP(Ra_buf, N_sz, M_p.size() ? M_p.get()[0] : NULL, M_p.col(),
		M_p.getRowEnds(), M_p.getColIdxs());
	init(N_sz, Ra_new);
	return *this;
}

cVector cVector::operator*(const cDiagMatrix& M_d) const
{
	_dimMsg("cVector::operator*", "Vector-matrix multiplication", N_sz, M_d.row());
	cVector V_ret(N_sz);
	if (N_sz) sseVpV(Ra_buf, _dv(M_d), V_ret.get(), N_sz);
	return V_ret;
}

cVector cVector::operator*(const cIdtMatrix&) const
{
	return clone();
}

cVector cVector::operator*(const cSpsMatrix& M_p) const
{
	_dimMsg("cVector::operator*", "Vector-matrix multiplication", N_sz, M_p.row());
	return cVector(sseVpP(Ra_buf, N_sz, M_p.size() ? M_p.get()[0] : NULL, M_p.col(),
		M_p.getRowEnds(), M_p.getColIdxs()), M_p.col());
}

double cVector::qf(const cSpsMatrix& M_p) const
{
	_dimMsg("cVector::qf", "Quadratic form", N_sz, M_p.row());
	_dimMsg("cVector::qf", "Quadratic form", N_sz, M_p.col());
	double* Ra_t = sseVpP(Ra_buf, N_sz, M_p.size() ? M_p.get()[0] : NULL, M_p.col(),
		M_p.getRowEnds(), M_p.getColIdxs());
	double R_ret = sseVV(Ra_t, N_sz, Ra_buf);
	free(Ra_t);
	return R_ret;
}

double cVector::qf(const cIdtMatrix& M_i) const
{
	_dimMsg("cVector::qf", "Quadratic form", N_sz, M_i.row());
	return sseVV(Ra_buf, N_sz);
}

double cVector::qf(const cIdtMatrix& M_i, const cVector& V_w) const
{
	_dimMsg("cVector::qf", "Quadratic form", N_sz, M_i.row());
	return sseVV(Ra_buf, N_sz, V_w.get());
}

double cVector::qf(const cDiagMatrix& M_d) const
{
	_dimMsg("cVector::qf", "Quadratic form", N_sz, M_d.row());
	return N_sz ? sseVVV(Ra_buf, _dv(M_d), Ra_buf, N_sz) : 0.0;
}

double cVector::qf(const cDiagMatrix& M_d, const cVector& V_w) const
{
	_dimMsg("cVector::qf", "Quadratic form", N_sz, M_d.row());
	return N_sz ? sseVVV(Ra_buf, _dv(M_d), V_w.get(), N_sz) : 0.0;
}

/* v'B w for a block-diagonal B: one value per block stands for all b rows
 * of its block; otherwise the vectors have the full order */
static double _qfBlk(const cVector& V_v, const cBlkMatrix& M_b, const cVector& V_w)
{
	uint32_t N_n = V_v.size(), N_b = M_b.blk(), N_k = M_b.rep();
	const double* Ra_v = V_v.get();
	const double* Ra_w = V_w.get();
	if (N_n == N_k) return sseVV(Ra_v, N_n, Ra_w) * M_b.sum() / (double)N_k;
	if (N_n != M_b.row())
		__halt_format("cVector::qf", SYST_INVL_DIM_MSG, "Quadratic form", (int)N_n,
			(int)M_b.row());
	double* Ra_a = _sseEmptyVec(N_n);
	double** Ra_blk = M_b.get();
	for (uint32_t k = 0; k < N_k; k++) {
		const double* Ra_seg = Ra_v + (size_t)k * N_b;
		double* Ra_acc = Ra_a + (size_t)k * N_b;
		/* segment times the block: a sum of the block's rows (plain loops:
		 * a segment need not start on a 16-byte boundary) */
		for (uint32_t j = 0; j < N_b; j++)
			for (uint32_t l = 0; l < N_b; l++) Ra_acc[l] += Ra_seg[j] * Ra_blk[j][l];
	}
	double R_ret = sseVV(Ra_a, N_n, Ra_w);
	free(Ra_a);
	return R_ret;
}

double cVector::qf(const cBlkMatrix& M_b) const
{
	return _qfBlk(*this, M_b, *this);
}

double cVector::qf(const cBlkMatrix& M_b, const cVector& V_w) const
{
	return _qfBlk(*this, M_b, V_w);
}

/*
 * cStdMatrix
 */

cStdMatrix::cStdMatrix(const cSpsMatrix& M_sps) : cMatrix(), N_dealloc(MATDEALLOC_ALL)
{
	N_type = MATTYPE_STD;
	init(M_sps.row(), M_sps.col(), NULL);
	const uint32_t* Na_end = M_sps.getRowEnds();
	const uint32_t* Na_col = M_sps.getColIdxs();
	for (uint32_t i = 0, k = 0; i < N_row; i++)
		for (; k < Na_end[i]; k++) Ra_data[i][Na_col[k]] = M_sps.get()[0][k];
}

/* x times the diagonal of D added to the diagonal of M */
static void _addD(double** Ra_m, const cDiagMatrix& M_d, double R_x)
{
	const double* Ra_d = _dv(M_d);
	for (uint32_t i = 0; i < M_d.row(); i++) Ra_m[i][i] += R_x * Ra_d[i];
}

/* x times the block added at every diagonal position */
static void _addB(double** Ra_m, const cBlkMatrix& M_b, double R_x)
{
	uint32_t N_b = M_b.blk();
	double** Ra_blk = M_b.get();
	for (uint32_t k = 0; k < M_b.rep(); k++)
		for (uint32_t i = 0; i < N_b; i++) {
			double* Ra_dst = Ra_m[k * N_b + i] + k * N_b;
			for (uint32_t j = 0; j < N_b; j++) Ra_dst[j] += R_x * Ra_blk[i][j];
		}
}

cStdMatrix& cStdMatrix::operator+=(const cDiagMatrix& M_d)
{
	if (!sqr() || M_d.row() != N_row) raise(MATERR_DIM);
	_addD(Ra_data, M_d, 1.0);
	return *this;
}

cStdMatrix& cStdMatrix::operator-=(const cDiagMatrix& M_d)
{
	if (!sqr() || M_d.row() != N_row) raise(MATERR_DIM);
	_addD(Ra_data, M_d, -1.0);
	return *this;
}

cStdMatrix& cStdMatrix::operator+=(const cBlkMatrix& M_b)
{
	if (!sqr() || M_b.col() != N_col) raise(MATERR_DIM);
	_addB(Ra_data, M_b, 1.0);
	return *this;
}

cStdMatrix& cStdMatrix::operator-=(const cBlkMatrix& M_b)
{
	if (!sqr() || M_b.col() != N_col) raise(MATERR_DIM);
	_addB(Ra_data, M_b, -1.0);
	return *this;
}

cStdMatrix& cStdMatrix::operator*=(const cDiagMatrix& M_d)
{
	if (!sqr() || M_d.row() != N_col) raise(MATERR_DIM);
	double** Ra_new = sseMpD(Ra_data, N_row, N_col, _dv(M_d));
	init(N_row, N_col, Ra_new);
	return *this;
}

cStdMatrix& cStdMatrix::operator*=(const cBlkMatrix& M_b)
{
	if (M_b.row() != N_row || M_b.col() != N_col) raise(MATERR_DIM);
	double** Ra_new = sseMpB(Ra_data, N_row, N_col, M_b.get(), M_b.blk(), M_b.rep());
	init(N_row, N_col, Ra_new);
	return *this;
}

cStdMatrix cStdMatrix::operator*(const cDiagMatrix& M_d) const
{
	if (M_d.row() != N_col) raise(MATERR_DIM);
	return cStdMatrix(N_row, N_col, sseMpD(Ra_data, N_row, N_col, _dv(M_d)),
		MATDEALLOC_ALL);
}

cStdMatrix cStdMatrix::operator*(const cBlkMatrix& M_b) const
{
	if (M_b.row() != N_row || M_b.col() != N_col) raise(MATERR_DIM);
	return cStdMatrix(N_row, N_col, sseMpB(Ra_data, N_row, N_col, M_b.get(), M_b.blk(),
		M_b.rep()), MATDEALLOC_ALL);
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
