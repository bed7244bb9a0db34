// Named products of the general matrix that are symmetric by construction
// (M X M' for a general, symmetric, diagonal or block-diagonal X, M M', M'M,
// and the products declared symmetric), returned as cSymMatrix with only the
// lower triangle computed; the least-squares solutions and the projection
// onto the complement of the row space, which rest on the symmetric inverse.
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/blk.h"
#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/memmgr.h"

#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* The values of a diagonal matrix (null when it is empty) */
static inline const double* diagValues(const cDiagMatrix& M_d)
{
	return M_d.row() ? M_d.get()[0] : NULL;
}

static void* const ALIGNED_ROWS = (void*)1;

/* Lower triangle of P M' (P r x c, M r x c), P released */
static cSymMatrix lowerPMt(double** Ra_p, double** Ra_m, uint32_t N_r, uint32_t N_c)
{
	double** Ra_r = sym_sseMpMt(Ra_p, N_r, N_c, Ra_m, N_r, N_c);
	deallocMatrix(Ra_p, N_r, ALIGNED_ROWS);
	return cSymMatrix(Ra_r, N_r);
}

/* S^-1 G for a symmetric S and general G (new rows) */
static double** symTimesGeneral(const cSymMatrix& M_s, double** Ra_g, uint32_t N_c)
{
	uint32_t n = M_s.row();
	double** Ra_full = sseSym2Mat(M_s.get(), n);
	double** Ra_r = sseMpM(Ra_full, n, n, Ra_g, n, N_c);
	deallocMatrix(Ra_full, n, ALIGNED_ROWS);
	return Ra_r;
}

cSymMatrix cStdMatrix::MMt(const cStdMatrix& M_b) const
{
	if (N_col != M_b.N_row || !M_b.sqr()) raise(MATERR_DIM);
	return lowerPMt(sseMpM(Ra_data, N_row, N_col, M_b.Ra_data, M_b.N_row, M_b.N_col),
		Ra_data, N_row, N_col);
}

cSymMatrix cStdMatrix::MMt(const cSymMatrix& M_s) const
{
	uint32_t n = M_s.row();
	if (N_col != n)
		utilHalt("sseMpS", "Column size of first matrix [%d] is not match with dimension of "
			"second symmetric matrix [%d]", (int)N_col, (int)n);
	double** Ra_full = sseSym2Mat(M_s.get(), n);
	double** Ra_p = sseMpM(Ra_data, N_row, N_col, Ra_full, n, n);
	deallocMatrix(Ra_full, n, ALIGNED_ROWS);
	return lowerPMt(Ra_p, Ra_data, N_row, N_col);
}

cSymMatrix cStdMatrix::MMt(const cDiagMatrix& M_d) const
{
	if (N_col != M_d.row()) raise(MATERR_DIM);
	return lowerPMt(sseMpD(Ra_data, N_row, N_col, diagValues(M_d)), Ra_data, N_row, N_col);
}

cSymMatrix cStdMatrix::MMt(const cBlkMatrix& M_b) const
{
	uint32_t b = M_b.blk(), k = M_b.rep();
	if (N_col == k) {
		/* One column per block: (row_i . row_j) times the block's sum */
		double R_s = sseMsum(M_b.get(), b, b);
		double** Ra_r = sym_sseMpMt(Ra_data, N_row, N_col);
		for (uint32_t i = 0; i < N_row; i++) sseVectorMul(i + 1, Ra_r[i], R_s);
		return cSymMatrix(Ra_r, N_row);
	}
	return lowerPMt(sseMpB(Ra_data, N_row, N_col, M_b.get(), b, k), Ra_data, N_row, N_col);
}

cSymMatrix* cStdMatrix::MMt(const cVector& V_w) const
{
	if (N_col != V_w.size()) raise(MATERR_DIM);
	double** Ra_p = sseMpD(Ra_data, N_row, N_col, V_w.get());
	double** Ra_r = sym_sseMpMt(Ra_p, N_row, N_col, Ra_data, N_row, N_col);
	deallocMatrix(Ra_p, N_row, ALIGNED_ROWS);
	return new cSymMatrix(Ra_r, N_row);
}

cSymMatrix cStdMatrix::MMt(const cMatrix& M_x) const
{
	switch (M_x.kind()) {
	case MATTYPE_STD:	return MMt(static_cast<const cStdMatrix&>(M_x));
	case MATTYPE_SYM:	return MMt(static_cast<const cSymMatrix&>(M_x));
	case MATTYPE_BLK:	return MMt(static_cast<const cBlkMatrix&>(M_x));
	case MATTYPE_IDT:
		if (N_col != M_x.row()) raise(MATERR_DIM);
		return Mt();
	default:			raise(MATERR_TYPE);
	}
}

cSymMatrix cStdMatrix::Mt() const
{
	return cSymMatrix(sym_sseMpMt(Ra_data, N_row, N_col), N_row);
}

cSymMatrix cStdMatrix::Mts(const cStdMatrix& M_b) const
{
	if (N_col != M_b.N_col) raise(MATERR_DIM);
	return cSymMatrix(sym_sseMpMt(Ra_data, N_row, N_col, M_b.Ra_data, M_b.N_row, M_b.N_col),
		N_row);
}

cSymMatrix cStdMatrix::Ms(const cStdMatrix& M_b) const
{
	if (M_b.N_col != N_row) raise(MATERR_DIM);
	/* Full rows with zeros above the diagonal serve as lower-triangle rows */
	return cSymMatrix(sym_sseMpM(Ra_data, N_row, N_col, M_b.Ra_data, M_b.N_row, M_b.N_col),
		N_row);
}

cSymMatrix cStdMatrix::tM(double R_mul) const
{
	return cSymMatrix(sseMtM(Ra_data, N_row, N_col, R_mul), N_col);
}

/* G^-1 as a new heap matrix, G = M'M (B_trans) or M M' */
static cSymMatrix* normalInverse(const cStdMatrix& M_m, char B_trans)
{
	cSymMatrix M_g = B_trans == 1 ? M_m.tM(0.0) : M_m.Mt();
	return M_g.inv();
}

cStdMatrix cStdMatrix::mldivide(const cStdMatrix& M_b, char B_trans) const
{
	uint32_t N_obs = B_trans == 1 ? N_row : N_col;
	if (M_b.N_row != N_obs) raise(MATERR_DIM);
	cSymMatrix* Mp_ginv = normalInverse(*this, B_trans);
	cStdMatrix M_r = B_trans == 1 ? tM(M_b) : (*this) * M_b;
	uint32_t N_var = Mp_ginv->row();
	cStdMatrix M_ret(N_var, M_b.N_col, symTimesGeneral(*Mp_ginv, M_r.Ra_data, M_b.N_col));
	delete Mp_ginv;
	return M_ret;
}

cVector cStdMatrix::mldivide(const cVector& V_v, char B_trans) const
{
	uint32_t N_obs = B_trans == 1 ? N_row : N_col;
	if (V_v.size() != N_obs) raise(MATERR_DIM);
	cSymMatrix* Mp_ginv = normalInverse(*this, B_trans);
	cVector V_r = B_trans == 1 ? tV(V_v) : (*this) * V_v;
	cVector V_ret = (*Mp_ginv) * V_r;
	delete Mp_ginv;
	return V_ret;
}

cSymMatrix cStdMatrix::proj() const
{
	cSymMatrix* Mp_ginv = normalInverse(*this, 0);
	/* T = M' G^-1 (c x r); Q = the lower triangle of T M; the result I - Q */
	cStdMatrix M_t = tM(*Mp_ginv);
	delete Mp_ginv;
	double** Ra_tm = sym_sseMpM(M_t.Ra_data, N_col, N_row, Ra_data, N_row, N_col);
	double** Ra_r = _sseSymMat(N_col);
	for (uint32_t i = 0; i < N_col; i++) {
		for (uint32_t j = 0; j <= i; j++) Ra_r[i][j] = -Ra_tm[i][j];
		Ra_r[i][i] += 1.0;
	}
	deallocMatrix(Ra_tm, N_col, ALIGNED_ROWS);
	return cSymMatrix(Ra_r, N_col);
}

} // namespace PRAXEL
