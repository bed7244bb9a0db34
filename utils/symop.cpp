// Kernels on symmetric matrices held as lower-triangle rows, and the
// generalised inverse by singular value decomposition (declared in
// utils/matrices/sym.h).
//
// Products with a vector walk the stored triangle once, row by row: row i
// gives element i its dot product with the row and adds the row, scaled by
// v_i, to the elements before i.  Products with a matrix (general or symmetric) run
// on the dense engine (utils/gemm.h), which reads the stored triangle
// directly while it packs its panels, so no full copy is made.  Inputs are
// never changed; results are new aligned storage owned by the caller.
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "utils/rowops.h"
#include "utils/matprod.h"
#include "utils/gemm.h"
#include "utils/svd.h"
#include "utils/message.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace PRAXEL {

/* Vectors handled per walk of the triangle */
static const uint32_t N_VBLK = 4;

/* out_r = S v_r for N_nv (at most N_VBLK) vectors of n values; the outputs
 * are overwritten */
static void symTimesVecs(double** Ra_s, uint32_t n, const double* const* Ra_v, uint32_t N_nv,
	double* const* Ra_out)
{
	for (uint32_t r = 0; r < N_nv; r++) memset(Ra_out[r], 0, sizeof(double) * n);
	for (uint32_t i = 0; i < n; i++) {
		const double* Ra_row = Ra_s[i];
		for (uint32_t r = 0; r < N_nv; r++) {
			Ra_out[r][i] += rowDot(Ra_row, Ra_v[r], i + 1);
			if (i) rowAxpy(Ra_out[r], Ra_row, Ra_v[r][i], i);
		}
	}
}

/* Keeps the selected elements (mask 0 or all bits set) and zeroes the rest */
static void applyMask(const double* Ra_src, const double* Ra_mask, double* Ra_dst, uint32_t n)
{
	uint32_t i = 0;
	for ( ; i + 2 <= n; i += 2)
		_mm_storeu_pd(Ra_dst + i, _mm_and_pd(_mm_loadu_pd(Ra_mask + i),
			_mm_loadu_pd(Ra_src + i)));
	for ( ; i < n; i++) Ra_dst[i] = Ra_mask[i] != 0.0 ? Ra_src[i] : 0.0;
}

double* sseVpS(const double* Ra_v, uint32_t N_szV, double** Ra_s, uint32_t N_sz,
	const double* Ra_mask, double* Ra_out)
{
	if (N_szV != N_sz)
		utilHalt("sseVpS", "Vector size[%d] is not match to the size of symmetric matrix[%d]",
			N_szV, N_sz);
	double* Ra_ret = Ra_out ? Ra_out : _sseVector(N_sz);
	if (!Ra_mask) {
		symTimesVecs(Ra_s, N_sz, &Ra_v, 1, &Ra_ret);
		return Ra_ret;
	}
	/* unselected v_k contribute nothing, unselected outputs are 0 */
	double* Ra_vm = _sseVector(N_sz);
	applyMask(Ra_v, Ra_mask, Ra_vm, N_sz);
	symTimesVecs(Ra_s, N_sz, &Ra_vm, 1, &Ra_ret);
	applyMask(Ra_ret, Ra_mask, Ra_ret, N_sz);
	free(Ra_vm);
	return Ra_ret;
}

double* sseVpS(const double* Ra_v, uint32_t N_sz, double** Ra_s, const double* Ra_mask)
{
	return sseVpS(Ra_v, N_sz, Ra_s, N_sz, Ra_mask, NULL);
}

double* sseVpS(const double* Ra_v, uint32_t N_szV, double** Ra_s, uint32_t N_sz,
	uint32_t N_first, double* Ra_out)
{
	if (N_szV != N_sz)
		utilHalt("sseVpS", "Vector size[%d] is not match to the size of symmetric matrix[%d]",
			N_szV, N_sz);
	if (N_first > N_sz) N_first = N_sz;
	memset(Ra_out, 0, sizeof(double) * N_first);
	for (uint32_t j = 0; j < N_sz; j++) {
		const double* Ra_row = Ra_s[j];
		if (j < N_first) Ra_out[j] += rowDot(Ra_row, Ra_v, j + 1);
		uint32_t N_lim = j < N_first ? j : N_first;
		if (N_lim) rowAxpy(Ra_out, Ra_row, Ra_v[j], N_lim);
	}
	return Ra_out;
}

double* sseSpV(double** Ra_s, uint32_t N_sz, const double* Ra_v)
{
	double* Ra_ret = _sseVector(N_sz);
	symTimesVecs(Ra_s, N_sz, &Ra_v, 1, &Ra_ret);
	return Ra_ret;
}

/* New product op(A) op(B) on the dense engine: r x c rows, or the lower
 * triangle of order r when B_lower */
static double** symProduct(double** Ra_a, char C_opA, double** Ra_b, char C_opB, uint32_t N_r,
	uint32_t N_c, uint32_t N_k, bool B_lower)
{
	double** Ra_ret = B_lower ? _sseEmptySymMat(N_r) : _sseEmptyMatrix(N_r, N_c);
	xGemmArg X = { Ra_a, C_opA, Ra_b, C_opB, N_r, N_c, N_k, Ra_ret, B_lower };
	gemmRun(X);
	return Ra_ret;
}

double** sseSpS(double** Ra_a, uint32_t N_szA, double** Ra_b, uint32_t N_szB)
{
	if (N_szA != N_szB)
		utilHaltFormat("sseSpS", SYST_INVL_DIM_MSG, "matrix multiplication", N_szA, N_szB);
	return symProduct(Ra_a, 's', Ra_b, 's', N_szA, N_szA, N_szA, false);
}

double** sseSpS(double** Ra_s, uint32_t N_sz)
{
	return symProduct(Ra_s, 's', Ra_s, 's', N_sz, N_sz, N_sz, true);
}

double** sseMpS(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_s, uint32_t N_sz)
{
	if (N_col != N_sz)
		utilHalt("sseMpS", "Column size of first matrix [%d] is not match with dimension of "
			"second symmetric matrix [%d]", N_col, N_sz);
	return symProduct(Ra_m, 'n', Ra_s, 's', N_row, N_sz, N_sz, false);
}

double** sseMSMt(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_s, uint32_t N_sz)
{
	if (N_col != N_sz)
		utilHalt("sseVpS", "Vector size[%d] is not match to the size of symmetric matrix[%d]",
			N_col, N_sz);
	double** Ra_ms = symProduct(Ra_m, 'n', Ra_s, 's', N_row, N_sz, N_sz, false);
	double** Ra_ret = symProduct(Ra_ms, 'n', Ra_m, 't', N_row, N_row, N_sz, true);
	deallocMatrix(Ra_ms, N_row, (void*)1);
	return Ra_ret;
}

double** sseSSS(double** Ra_a, uint32_t N_szA, double** Ra_b, uint32_t N_szB)
{
	if (N_szA != N_szB)
		utilHaltFormat("sseSSS", SYST_INVL_DIM_MSG, "matrix multiplication", N_szA, N_szB);
	double** Ra_ab = sseSpS(Ra_a, N_szA, Ra_b, N_szB);
	double** Ra_ret = symProduct(Ra_ab, 'n', Ra_a, 's', N_szA, N_szA, N_szA, false);
	deallocMatrix(Ra_ab, N_szA, (void*)1);
	return Ra_ret;
}

double** sseSpM(double** Ra_s, uint32_t N_sz, double** Ra_m, uint32_t N_row, uint32_t N_col)
{
	if (N_row != N_sz)
		utilHalt("sseSpM", "Row size of second matrix [%d] is not match with dimension of first "
			"symmetric matrix [%d]", N_row, N_sz);
	return symProduct(Ra_s, 's', Ra_m, 'n', N_sz, N_col, N_sz, false);
}

double** sseSpMt(double** Ra_s, uint32_t N_sz, double** Ra_m, uint32_t N_row, uint32_t N_col)
{
	if (N_col != N_sz)
		utilHaltFormat("sseSpMt", SYST_INVL_DIM_MSG, "matrix multiplication", N_sz, N_col);
	return symProduct(Ra_s, 's', Ra_m, 't', N_sz, N_row, N_sz, false);
}

double** sym_sseMS(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_s, uint32_t N_sz)
{
	if (N_row != N_col)
		utilHalt("sym_sseMS", "First matrix must be square, but dimension is [%d*%d]", N_row, N_col);
	if (N_col != N_sz)
		utilHalt("sym_sseMS", "Column size of first matrix [%d] is not match with dimension of "
			"second symmetric matrix [%d]", N_col, N_sz);
	return symProduct(Ra_m, 'n', Ra_s, 's', N_row, N_sz, N_sz, true);
}

double** sseSsubsetRect(double** Ra_s, uint32_t N_sz, const char* Ba_mask, char B_val,
	uint32_t N_cnt)
{
	uint32_t N_sel = 0;
	for (uint32_t i = 0; i < N_sz; i++) if (Ba_mask[i] == B_val) N_sel++;
	if (N_sel != N_cnt)
		utilHalt("sseSsubsetRect", "Invalid subset making, desired [%d] but subsetted [%d]",
			N_cnt, N_sel);
	double** Ra_ret = _sseSymMat(N_cnt);
	for (uint32_t i = 0, I = 0; i < N_sz; i++) {
		if (Ba_mask[i] != B_val) continue;
		for (uint32_t j = 0, J = 0; j <= i; j++)
			if (Ba_mask[j] == B_val) Ra_ret[I][J++] = Ra_s[i][j];
		I++;
	}
	return Ra_ret;
}

/* 2^-52 to the power 2/3: the cut-off of the generalised inverse keeps more
 * small singular values out than the plain pseudo-inverse */
static const double R_GINV_CUT = 3.666852862501036e-11;

/* The generalised inverse; fills the rank and/or the log value */
static bool symSVDinverseCore(double** Ra_a, uint32_t n, double*** Rp_out, uint32_t* Np_rank,
	double* Rp_logDet)
{
	double**	Ra_U	= _sseMatrix(n, n, Ra_a);
	double**	Ra_V	= _sseMatrix(n, n);
	double*		Ra_w	= _sseVector(n);
	bool		B_ok	= SingularValueDecomposition(Ra_U, (int)n, Ra_w, Ra_V);

	double R_max = 0.0;
	for (uint32_t i = 0; i < n; i++) if (Ra_w[i] > R_max) R_max = Ra_w[i];
	const double R_t = R_max * R_GINV_CUT;
	uint32_t N_rank = 0;
	double R_log = 0.0;
	/* a zero singular value is never inverted: for the zero matrix the
	 * threshold is 0 and 1/0 would make the result infinite */
	for (uint32_t i = 0; i < n; i++) {
		if (Ra_w[i] < R_t || Ra_w[i] == 0.0) Ra_w[i] = 0.0;
		else {
			Ra_w[i] = 1.0 / Ra_w[i];
			N_rank++;
			R_log += log(Ra_w[i]);
		}
	}
	if (Np_rank) *Np_rank = N_rank;
	if (Rp_logDet) *Rp_logDet = R_log;

	/* lower triangle of (U diag(q)) V' */
	double** Ra_full = sseMDMt(Ra_U, n, n, Ra_w, Ra_V, n, n);
	double** Ra_ret = _sseSymMat(n);
	for (uint32_t i = 0; i < n; i++)
		memcpy(Ra_ret[i], Ra_full[i], sizeof(double) * (i + 1));
	*Rp_out = Ra_ret;
	deallocMatrix(Ra_full, n, (void*)1);
	deallocMatrix(Ra_U, n, (void*)1);
	deallocMatrix(Ra_V, n, (void*)1);
	free(Ra_w);
	return B_ok;
}

bool symSVDinverse(double** Ra_a, uint32_t N_sz, double*** Rp_out, uint32_t* Np_rank)
{
	return symSVDinverseCore(Ra_a, N_sz, Rp_out, Np_rank, NULL);
}

bool symSVDinverse(double** Ra_a, uint32_t N_sz, double*** Rp_out, double* Rp_logDet)
{
	return symSVDinverseCore(Ra_a, N_sz, Rp_out, NULL, Rp_logDet);
}

} // namespace PRAXEL
