// Named products of the general matrix whose results are general matrices,
// vectors or scalars: products with a transposed operand, sandwich products
// with a general right factor, matrix-vector chains, the Kronecker product,
// traces and diagonals of sandwich products (formed one row or one column at
// a time, never as the whole product) and squared Frobenius norms.  The
// products that are symmetric by construction are in std_sym.cpp.
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/sps.h"
#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/memmgr.h"
#include "utils/inverse.h"
#include "utils/gemm.h"

#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* The values of a diagonal matrix (null when it is empty) */
static inline const double* diagValues(const cDiagMatrix& M_d)
{
	return M_d.row() ? M_d.get()[0] : NULL;
}

static void* const ALIGNED_ROWS = (void*)1;

/* M S through the full symmetric matrix (new rows) */
static double** mulMS(double** Ra_m, uint32_t N_r, uint32_t N_c, double** Ra_s, uint32_t N_sz)
{
	if (N_c != N_sz)
		utilHalt("sseMpS", "Column size of first matrix [%d] is not match with dimension of "
			"second symmetric matrix [%d]", (int)N_c, (int)N_sz);
	double** Ra_full = sseSym2Mat(Ra_s, N_sz);
	double** Ra_ret = sseMpM(Ra_m, N_r, N_c, Ra_full, N_sz, N_sz);
	deallocMatrix(Ra_full, N_sz, ALIGNED_ROWS);
	return Ra_ret;
}

/* y = S x for lower-triangle S (y cleared first): y_j gains S[j][k] x_k for
 * k <= j, and y_k gains x_j S[j][k] for k < j */
static void symTimes(double** Ra_s, uint32_t N_sz, const double* Ra_x, double* Ra_y)
{
	sseVset0(Ra_y, N_sz);
	for (uint32_t j = 0; j < N_sz; j++) {
		Ra_y[j] += sseVV(Ra_s[j], j + 1, Ra_x);
		sseVpCadd(Ra_s[j], Ra_x[j], Ra_y, j);
	}
}

cStdMatrix cStdMatrix::MMt(const cDiagMatrix& M_d, const cStdMatrix& M_b) const
{
	if (M_b.N_col != N_col) utilHaltFormat("sseMDMt", SYST_INVL_DIM, N_col, M_b.N_col);
	double** Ra_md = sseMpD(Ra_data, N_row, N_col, diagValues(M_d));
	double** Ra_r = sseMpMt(Ra_md, N_row, N_col, M_b.Ra_data, M_b.N_row, M_b.N_col);
	deallocMatrix(Ra_md, N_row, ALIGNED_ROWS);
	return cStdMatrix(N_row, M_b.N_row, Ra_r);
}

cStdMatrix cStdMatrix::MMt(const cSymMatrix& M_s, const cStdMatrix& M_c) const
{
	uint32_t n = M_s.row();
	if (N_col != n || M_c.N_row != n) raise(MATERR_DIM);
	double** Ra_ms = mulMS(Ra_data, N_row, N_col, M_s.get(), n);
	double** Ra_r = sseMpMt(Ra_ms, N_row, n, M_c.Ra_data, M_c.N_row, M_c.N_col);
	deallocMatrix(Ra_ms, N_row, ALIGNED_ROWS);
	return cStdMatrix(N_row, M_c.N_row, Ra_r);
}

cStdMatrix cStdMatrix::MMt(const cSymMatrix& M_s, const cSpsMatrix& M_p) const
{
	uint32_t n = M_s.row();
	if (N_col != n || M_p.row() != n) raise(MATERR_DIM);
	double** Ra_ms = mulMS(Ra_data, N_row, N_col, M_s.get(), n);
	double** Ra_p = M_p.get();
	double** Ra_r = multMP(Ra_ms, N_row, n, Ra_p ? Ra_p[0] : NULL, M_p.row(), M_p.col(),
		M_p.getRowEnds(), M_p.getColIdxs());
	deallocMatrix(Ra_ms, N_row, ALIGNED_ROWS);
	return cStdMatrix(N_row, M_p.col(), Ra_r);
}

cStdMatrix cStdMatrix::MMt(const cStdMatrix& M_b, const cStdMatrix& M_c) const
{
	/* M B C */
	if (N_col != M_b.N_row || M_b.N_col != M_c.N_row) raise(MATERR_DIM);
	double** Ra_mb = sseMpM(Ra_data, N_row, N_col, M_b.Ra_data, M_b.N_row, M_b.N_col);
	double** Ra_r = sseMpM(Ra_mb, N_row, M_b.N_col, M_c.Ra_data, M_c.N_row, M_c.N_col);
	deallocMatrix(Ra_mb, N_row, ALIGNED_ROWS);
	return cStdMatrix(N_row, M_c.N_col, Ra_r);
}

cStdMatrix cStdMatrix::Mt(const cStdMatrix& M_b) const
{
	if (N_col != M_b.N_col) raise(MATERR_DIM);
	return cStdMatrix(N_row, M_b.N_row,
		sseMpMt(Ra_data, N_row, N_col, M_b.Ra_data, M_b.N_row, M_b.N_col));
}

cStdMatrix cStdMatrix::tM(const cStdMatrix& M_b) const
{
	if (N_row != M_b.N_row) raise(MATERR_DIM);
	return cStdMatrix(N_col, M_b.N_col,
		sseMtM(Ra_data, N_row, N_col, M_b.Ra_data, M_b.N_row, M_b.N_col));
}

cStdMatrix cStdMatrix::tM(const cSymMatrix& M_s) const
{
	if (N_row != M_s.row()) raise(MATERR_DIM);
	return cStdMatrix(N_col, N_row, sseMtS(Ra_data, N_row, N_col, M_s.get(), N_row));
}

cStdMatrix cStdMatrix::tM(const cDiagMatrix& M_d) const
{
	if (N_row != M_d.row()) raise(MATERR_DIM);
	const double* Ra_d = diagValues(M_d);
	double** Ra_r = _sseMatrix(N_col, N_row);
	for (uint32_t i = 0; i < N_col; i++)
		for (uint32_t j = 0; j < N_row; j++) Ra_r[i][j] = Ra_d[j] * Ra_data[j][i];
	return cStdMatrix(N_col, N_row, Ra_r);
}

cVector cStdMatrix::tV(const cVector& V_v) const
{
	return tV(V_v.get(), V_v.size());
}

cVector cStdMatrix::tV(const double* Ra_v, uint32_t N_sz) const
{
	if (N_row != N_sz) raise(MATERR_DIM);
	return cVector(sseMtV(Ra_data, N_row, N_col, Ra_v, N_sz), N_col);
}

cStdMatrix cStdMatrix::krnk(const cStdMatrix& M_b) const
{
	return cStdMatrix(N_row * M_b.N_row, N_col * M_b.N_col,
		krnkMM(Ra_data, N_row, N_col, M_b.Ra_data, M_b.N_row, M_b.N_col));
}

cVector cStdMatrix::MV(const cDiagMatrix& M_d, const cVector& V_v) const
{
	if (N_col != M_d.row() || V_v.size() != M_d.row()) raise(MATERR_DIM);
	double* Ra_dv = _sseVector(N_col);
	sseVpV(diagValues(M_d), V_v.get(), Ra_dv, N_col);
	double* Ra_r = sseMpV(Ra_data, N_row, N_col, Ra_dv);
	free(Ra_dv);
	return cVector(Ra_r, N_row);
}

cVector cStdMatrix::MV(const cSymMatrix& M_s, const cVector& V_v) const
{
	uint32_t n = M_s.row();
	if (N_col != n || V_v.size() != n) raise(MATERR_DIM);
	double* Ra_sv = _sseVector(n);
	symTimes(M_s.get(), n, V_v.get(), Ra_sv);
	double* Ra_r = sseMpV(Ra_data, N_row, N_col, Ra_sv);
	free(Ra_sv);
	return cVector(Ra_r, N_row);
}

cStdMatrix cStdMatrix::MV(const cStdMatrix& M_b, const cVector& V_v) const
{
	if (N_col != M_b.N_row || M_b.N_col != V_v.size()) raise(MATERR_DIM);
	double* Ra_bv = sseMpV(M_b.Ra_data, M_b.N_row, M_b.N_col, V_v.get());
	double** Ra_r = _sseMatrix(N_row, 1);
	for (uint32_t i = 0; i < N_row; i++) Ra_r[i][0] = sseVV(Ra_data[i], N_col, Ra_bv);
	free(Ra_bv);
	return cStdMatrix(N_row, 1, Ra_r);
}

double cStdMatrix::trMSMt(const cSymMatrix& M_s) const
{
	uint32_t n = M_s.row();
	if (N_col != n)
		utilHalt("sseMpS", "Column size of first matrix [%d] is not match with dimension of "
			"second symmetric matrix [%d]", (int)N_col, (int)n);
	/* sum_i m_i' S m_i: M S for a block of rows at a time as one product
	 * (S expanded from its lower triangle by the packing), then each row's
	 * dot with its row of M, added in row order */
	const uint32_t N_blk = 512;
	const uint32_t N_b = N_row < N_blk ? N_row : N_blk;
	double** Ra_p = _sseMatrix(N_b ? N_b : 1, n);
	double R_s = 0.0;
	for (uint32_t i0 = 0; i0 < N_row; i0 += N_blk) {
		const uint32_t N_m = N_row - i0 < N_blk ? N_row - i0 : N_blk;
		for (uint32_t i = 0; i < N_m; i++) memset(Ra_p[i], 0, sizeof(double) * n);
		xGemmArg X = { Ra_data + i0, 'n', M_s.get(), 's', N_m, n, n, Ra_p, false };
		gemmRun(X);
		for (uint32_t i = 0; i < N_m; i++) R_s += sseVV(Ra_data[i0 + i], n, Ra_p[i]);
	}
	deallocMatrix(Ra_p, N_b ? N_b : 1, (void*)1);
	return R_s;
}

/* x'S x for every column x of M (new array of c values) */
static double* colForms(double** Ra_m, uint32_t N_r, uint32_t N_c, double** Ra_s)
{
	double* Ra_x = _sseVector(N_r);
	double* Ra_y = _sseVector(N_r);
	double* Ra_ret = _sseVector(N_c);
	for (uint32_t j = 0; j < N_c; j++) {
		for (uint32_t i = 0; i < N_r; i++) Ra_x[i] = Ra_m[i][j];
		symTimes(Ra_s, N_r, Ra_x, Ra_y);
		Ra_ret[j] = sseVV(Ra_x, N_r, Ra_y);
	}
	free(Ra_x);
	free(Ra_y);
	return Ra_ret;
}

double cStdMatrix::trMtSM(const cSymMatrix& M_s) const
{
	if (N_row != M_s.row()) raise(MATERR_DIM);
	double* Ra_f = colForms(Ra_data, N_row, N_col, M_s.get());
	double R_s = sseVsum(Ra_f, N_col);
	free(Ra_f);
	return R_s;
}

cVector cStdMatrix::diag(const cSymMatrix& M_s) const
{
	if (N_row != M_s.row()) raise(MATERR_DIM);
	return cVector(colForms(Ra_data, N_row, N_col, M_s.get()), N_col);
}

cVector cStdMatrix::diag(const cDiagMatrix& M_d) const
{
	if (N_col != M_d.row()) raise(MATERR_DIM);
	const double* Ra_d = diagValues(M_d);
	double* Ra_t = _sseVector(N_col);
	double* Ra_r = _sseVector(N_row);
	for (uint32_t i = 0; i < N_row; i++) {
		sseVpV(Ra_data[i], Ra_d, Ra_t, N_col);
		Ra_r[i] = sseVV(Ra_data[i], N_col, Ra_t);
	}
	free(Ra_t);
	return cVector(Ra_r, N_row);
}

double cStdMatrix::normF() const
{
	return sseMsqsum(Ra_data, N_col, N_row);
}

double cStdMatrix::normF(const cStdMatrix& M_b) const
{
	if (N_row != M_b.N_row || N_col != M_b.N_col)
		utilHalt("normF", "Dimension mismatch [%d*%d] and [%d*%d]", (int)N_row, (int)N_col,
			(int)M_b.N_row, (int)M_b.N_col);
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_row; i++) R_s += sseVsVsum(Ra_data[i], M_b.Ra_data[i], N_col, 1);
	return R_s;
}

} // namespace PRAXEL
