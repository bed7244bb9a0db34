// Triple products, quadratic forms, masked dot products, diagonals and
// traces of products (see utils/matprod.h).
//
// Every triple product is formed one result row at a time: a temporary row
// t holds row i of the first product (a sum of scaled rows of the second
// factor, or the row scaled by a diagonal), and the result row is t times
// the third factor (a sum of its scaled rows) or t dotted with its rows.
// The dotted forms take sixteen result rows at a time so that each row of
// the third factor is read once per sixteen rows.  Cost: the flops of the two
// products; memory: one temporary row (four for the dotted forms).
#include "utils/matprod.h"
#include "utils/memmgr.h"
#include "utils/rowops.h"
#include "utils/matrices/sym.h"
#include "utils/message.h"

#include <cstring>
#include <emmintrin.h>

namespace PRAXEL {

/* t = a B: sum over k < N_k of a[k] times row k of B (N_len values) */
static inline void rowTimesM(double* Ra_t, const double* Ra_a, double** Ra_b, uint32_t N_k,
	uint32_t N_len)
{
	memset(Ra_t, 0, sizeof(double) * N_len);
	for (uint32_t k = 0; k < N_k; k++)
		if (Ra_a[k] != 0.0) rowAxpy(Ra_t, Ra_b[k], Ra_a[k], N_len);
}

/* out = t C for a C of N_k rows and N_len columns; a single column is the
 * plain sum of t[j] C[j][0] */
static inline void rowTimesMout(double* Ra_out, const double* Ra_t, double** Ra_c,
	uint32_t N_k, uint32_t N_len)
{
	if (N_len == 1) {
		double R_s = 0.0;
		for (uint32_t j = 0; j < N_k; j++) R_s += Ra_t[j] * Ra_c[j][0];
		Ra_out[0] = R_s;
		return;
	}
	memset(Ra_out, 0, sizeof(double) * N_len);
	for (uint32_t j = 0; j < N_k; j++)
		if (Ra_t[j] != 0.0) rowAxpy(Ra_out, Ra_c[j], Ra_t[j], N_len);
}

/* Result rows i of (T C') for the temporary rows T (one per result row
 * being formed, N_nt of them) and C's rows j < N_rC (j <= row index when
 * B_lower): out[r][j] = t_r . C[j].  Each row of C is read once for all the
 * temporaries; compiled for the baseline and for AVX2 (the same bits). */
KORVAN_ROWOP void rowsDotRowsBody(double** Ra_out, uint32_t N_i0, double** Ra_t,
	uint32_t N_nt, double** Ra_c, uint32_t N_rC, uint32_t N_len, bool B_lower)
{
	uint32_t N_jEnd = B_lower ? N_i0 + N_nt : N_rC;
	for (uint32_t j = 0; j < N_jEnd; j++) {
		const double* Ra_cj = Ra_c[j];
		for (uint32_t r = 0; r < N_nt; r++) {
			if (B_lower && j > N_i0 + r) continue;
			Ra_out[N_i0 + r][j] = rowDot(Ra_t[r], Ra_cj, N_len);
		}
	}
}

static void rowsDotRowsBase(double** Ra_out, uint32_t N_i0, double** Ra_t, uint32_t N_nt,
	double** Ra_c, uint32_t N_rC, uint32_t N_len, bool B_lower)
{
	rowsDotRowsBody(Ra_out, N_i0, Ra_t, N_nt, Ra_c, N_rC, N_len, B_lower);
}

__attribute__((target("avx2")))
static void rowsDotRowsAvx2(double** Ra_out, uint32_t N_i0, double** Ra_t, uint32_t N_nt,
	double** Ra_c, uint32_t N_rC, uint32_t N_len, bool B_lower)
{
	rowsDotRowsBody(Ra_out, N_i0, Ra_t, N_nt, Ra_c, N_rC, N_len, B_lower);
}

static void rowsDotRows(double** Ra_out, uint32_t N_i0, double** Ra_t, uint32_t N_nt,
	double** Ra_c, uint32_t N_rC, uint32_t N_len, bool B_lower)
{
	if (rowopsAvx2()) rowsDotRowsAvx2(Ra_out, N_i0, Ra_t, N_nt, Ra_c, N_rC, N_len, B_lower);
	else rowsDotRowsBase(Ra_out, N_i0, Ra_t, N_nt, Ra_c, N_rC, N_len, B_lower);
}

/* Block of result rows formed together by the dotted triple products */
static const uint32_t N_TBLK = 16;

double** sseMMM(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b, uint32_t,
	uint32_t N_cB, double** Ra_c, uint32_t, uint32_t N_cC)
{
	double** Ra_ret = _sseMatrix(N_rA, N_cC);
	double* Ra_t = _sseVector(N_cB);
	for (uint32_t i = 0; i < N_rA; i++) {
		rowTimesM(Ra_t, Ra_a[i], Ra_b, N_cA, N_cB);
		rowTimesMout(Ra_ret[i], Ra_t, Ra_c, N_cB, N_cC);
	}
	free(Ra_t);
	return Ra_ret;
}

double** sseMSM(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_s, uint32_t N_sz,
	double** Ra_b, uint32_t N_rB, uint32_t N_cB)
{
	if (N_cA != N_sz)
		utilHaltFormat("sseMSM", SYST_INVL_DIM, N_cA, N_sz);
	if (N_rB != N_sz)
		utilHalt("sseVpM", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=R(mat2)",
			N_sz, N_rB);
	double** Ra_ret = _sseMatrix(N_rA, N_cB);
	double* Ra_t = _sseVector(N_sz);
	for (uint32_t i = 0; i < N_rA; i++) {
		/* row i of A S = (S a_i')' */
		sseVpS(Ra_a[i], N_sz, Ra_s, N_sz, (const double*)NULL, Ra_t);
		rowTimesMout(Ra_ret[i], Ra_t, Ra_b, N_sz, N_cB);
	}
	free(Ra_t);
	return Ra_ret;
}

double** sseMDM(double** Ra_a, uint32_t N_rA, uint32_t N_cA, const double* Ra_d,
	double** Ra_b, uint32_t N_rB, uint32_t N_cB)
{
	if (N_cA != N_rB)
		utilHaltFormat("sseMDM", SYST_INVL_DIM_MSG, "MDM", N_cA, N_rB);
	double** Ra_ret = _sseMatrix(N_rA, N_cB);
	double* Ra_t = _sseVector(N_cA);
	for (uint32_t i = 0; i < N_rA; i++) {
		const double* Ra_ai = Ra_a[i];
		for (uint32_t k = 0; k < N_cA; k++) Ra_t[k] = Ra_ai[k] * Ra_d[k];
		rowTimesMout(Ra_ret[i], Ra_t, Ra_b, N_cA, N_cB);
	}
	free(Ra_t);
	return Ra_ret;
}

/* Shared body of the A X C' forms: row block of temporaries t_r = f(row r
 * of A), then dotted with the rows of C */
template <typename F>
static void tripleDotted(double** Ra_ret, uint32_t N_rA, uint32_t N_len, double** Ra_c,
	uint32_t N_rC, bool B_lower, F makeRow)
{
	double* Ra_tbuf[N_TBLK];
	for (uint32_t r = 0; r < N_TBLK; r++) Ra_tbuf[r] = _sseVector(N_len);
	for (uint32_t i0 = 0; i0 < N_rA; i0 += N_TBLK) {
		uint32_t N_nt = N_rA - i0 < N_TBLK ? N_rA - i0 : N_TBLK;
		for (uint32_t r = 0; r < N_nt; r++) makeRow(Ra_tbuf[r], i0 + r);
		rowsDotRows(Ra_ret, i0, Ra_tbuf, N_nt, Ra_c, N_rC, N_len, B_lower);
	}
	for (uint32_t r = 0; r < N_TBLK; r++) free(Ra_tbuf[r]);
}

double** sseMMMt(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b, uint32_t,
	uint32_t N_cB, double** Ra_c, uint32_t N_rC, uint32_t)
{
	if (!Ra_c) { Ra_c = Ra_a; N_rC = N_rA; }
	double** Ra_ret = _sseMatrix(N_rA, N_rC);
	tripleDotted(Ra_ret, N_rA, N_cB, Ra_c, N_rC, false, [&](double* Ra_t, uint32_t i) {
		rowTimesM(Ra_t, Ra_a[i], Ra_b, N_cA, N_cB);
	});
	return Ra_ret;
}

double** sseMMMt(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_b, uint32_t,
	uint32_t)
{
	double** Ra_ret = _sseSymMat(N_row);
	tripleDotted(Ra_ret, N_row, N_col, Ra_m, N_row, true, [&](double* Ra_t, uint32_t i) {
		rowTimesM(Ra_t, Ra_m[i], Ra_b, N_col, N_col);
	});
	return Ra_ret;
}

double** sseMDMt(double** Ra_a, uint32_t N_rA, uint32_t N_cA, const double* Ra_d,
	double** Ra_b, uint32_t N_rB, uint32_t N_cB)
{
	if (!Ra_b) { Ra_b = Ra_a; N_rB = N_rA; }
	else if (N_cB != N_cA)
		utilHaltFormat("sseMDMt", SYST_INVL_DIM, N_cA, N_cB);
	double** Ra_ret = _sseMatrix(N_rA, N_rB);
	tripleDotted(Ra_ret, N_rA, N_cA, Ra_b, N_rB, false, [&](double* Ra_t, uint32_t i) {
		const double* Ra_ai = Ra_a[i];
		for (uint32_t k = 0; k < N_cA; k++) Ra_t[k] = Ra_ai[k] * Ra_d[k];
	});
	return Ra_ret;
}

double** sseMDMt(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_d)
{
	double** Ra_ret = _sseSymMat(N_row);
	tripleDotted(Ra_ret, N_row, N_col, Ra_m, N_row, true, [&](double* Ra_t, uint32_t i) {
		const double* Ra_mi = Ra_m[i];
		for (uint32_t k = 0; k < N_col; k++) Ra_t[k] = Ra_mi[k] * Ra_d[k];
	});
	return Ra_ret;
}

/* ------------------------------------------------------------------ */

double* multMV(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_v)
{
	double* Ra_ret = _sseVector(N_row);
	for (uint32_t i = 0; i < N_row; i++) {
		double R_s = 0.0;
		for (uint32_t j = 0; j < N_col; j++) R_s += Ra_m[i][j] * Ra_v[j];
		Ra_ret[i] = R_s;
	}
	return Ra_ret;
}

double multVMV(const double* Ra_v, double** Ra_m, uint32_t N_sz, const double* Ra_w)
{
	if (!Ra_w) Ra_w = Ra_v;
	double R_ret = 0.0;
	for (uint32_t i = 0; i < N_sz; i++) {
		double R_s = 0.0;
		for (uint32_t j = 0; j < N_sz; j++) R_s += Ra_m[i][j] * Ra_w[j];
		R_ret += Ra_v[i] * R_s;
	}
	return R_ret;
}

double sseVpMpV(const double* Ra_v, double** Ra_m, uint32_t N_sz, const double* Ra_w,
	const double* Ra_mask)
{
	if (!Ra_w) Ra_w = Ra_v;
	double* Ra_t = _sseVector(N_sz);
	rowTimesM(Ra_t, Ra_v, Ra_m, N_sz, N_sz);
	double R_ret = Ra_mask ? sseVVsel(Ra_mask, Ra_t, N_sz, Ra_w) : multVV(Ra_t, N_sz, Ra_w);
	free(Ra_t);
	return R_ret;
}

double sseVpSpV(const double* Ra_v, double** Ra_s, uint32_t N_sz, const double* Ra_w,
	const double* Ra_mask)
{
	if (!Ra_w) Ra_w = Ra_v;
	double* Ra_t = sseVpS(Ra_v, N_sz, Ra_s, N_sz, Ra_mask, NULL);
	double R_ret = Ra_mask ? sseVVsel(Ra_mask, Ra_t, N_sz, Ra_w) : rowDot(Ra_t, Ra_w, N_sz);
	free(Ra_t);
	return R_ret;
}

double** multMtM(double** Ra_m, uint32_t N_row, uint32_t N_col)
{
	double** Ra_ret = _sseMatrix(N_col, N_col);
	for (uint32_t i = 0; i < N_col; i++)
		for (uint32_t j = 0; j < N_col; j++) {
			double R_s = 0.0;
			for (uint32_t k = 0; k < N_row; k++) R_s += Ra_m[k][i] * Ra_m[k][j];
			Ra_ret[i][j] = R_s;
		}
	return Ra_ret;
}

double** multMMt(double** Ra_m, uint32_t N_row, uint32_t N_col)
{
	double** Ra_ret = allocateMatrix(N_row, N_row);
	for (uint32_t i = 0; i < N_row; i++)
		for (uint32_t j = 0; j < N_row; j++) {
			double R_s = 0.0;
			for (uint32_t k = 0; k < N_col; k++) R_s += Ra_m[i][k] * Ra_m[j][k];
			Ra_ret[i][j] = R_s;
		}
	return Ra_ret;
}

/* ------------------------------------------------------------------ */

double multVV(const double* Ra_a, uint32_t N_sz, const double* Ra_b)
{
	if (!Ra_b) Ra_b = Ra_a;
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_sz; i++) R_s += Ra_a[i] * Ra_b[i];
	return R_s;
}

double sseVVmiss(const double* Ra_a, uint32_t N_sz, const double* Ra_b)
{
	if (!Ra_b) Ra_b = Ra_a;
	const __m128d X_na = _mm_set1_pd(KORVAN_NA_REAL);
	__m128d X_s = _mm_setzero_pd();
	uint32_t i = 0;
	for ( ; i + 2 <= N_sz; i += 2) {
		__m128d X_a = _mm_loadu_pd(Ra_a + i), X_b = _mm_loadu_pd(Ra_b + i);
		/* -9 becomes 0 on either side */
		X_a = _mm_andnot_pd(_mm_cmpeq_pd(X_a, X_na), X_a);
		X_b = _mm_andnot_pd(_mm_cmpeq_pd(X_b, X_na), X_b);
		X_s = _mm_add_pd(X_s, _mm_mul_pd(X_a, X_b));
	}
	double Ra_t[2];
	_mm_storeu_pd(Ra_t, X_s);
	double R_s = Ra_t[0] + Ra_t[1];
	for ( ; i < N_sz; i++)
		if (Ra_a[i] != KORVAN_NA_REAL && Ra_b[i] != KORVAN_NA_REAL) R_s += Ra_a[i] * Ra_b[i];
	return R_s;
}

double sseVVsel(const double* Ra_mask, const double* Ra_a, uint32_t N_sz, const double* Ra_b)
{
	if (!Ra_b) Ra_b = Ra_a;
	__m128d X_s = _mm_setzero_pd();
	uint32_t i = 0;
	for ( ; i + 2 <= N_sz; i += 2)
		X_s = _mm_add_pd(X_s, _mm_and_pd(_mm_loadu_pd(Ra_mask + i),
			_mm_mul_pd(_mm_loadu_pd(Ra_a + i), _mm_loadu_pd(Ra_b + i))));
	double Ra_t[2];
	_mm_storeu_pd(Ra_t, X_s);
	double R_s = Ra_t[0] + Ra_t[1];
	for ( ; i < N_sz; i++)
		if (Ra_mask[i] != 0.0) R_s += Ra_a[i] * Ra_b[i];
	return R_s;
}

/* ------------------------------------------------------------------ */

double* sseSdiag(double** Ra_m, uint32_t N_sz)
{
	double* Ra_ret = _sseVector(N_sz);
	for (uint32_t i = 0; i < N_sz; i++) Ra_ret[i] = Ra_m[i][i];
	return Ra_ret;
}

double* sseMdiag(double** Ra_m, uint32_t N_row, uint32_t N_col)
{
	uint32_t N_sz = N_row < N_col ? N_row : N_col;
	return sseSdiag(Ra_m, N_sz);
}

double diagSum(double** Ra_m, uint32_t N_sz)
{
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_sz; i++) R_s += Ra_m[i][i];
	return R_s;
}

double diagSum2matrix(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b, uint32_t,
	uint32_t N_cB)
{
	uint32_t N_end = N_rA < N_cB ? N_rA : N_cB;
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_end; i++)
		for (uint32_t j = 0; j < N_cA; j++) R_s += Ra_a[i][j] * Ra_b[j][i];
	return R_s;
}

double diagSum3matrix(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b, uint32_t,
	uint32_t N_cB, double** Ra_c, uint32_t, uint32_t N_cC)
{
	uint32_t N_end = N_rA < N_cC ? N_rA : N_cC;
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_end; i++)
		for (uint32_t j = 0; j < N_cB; j++) {
			double R_ab = 0.0;
			for (uint32_t k = 0; k < N_cA; k++) R_ab += Ra_a[i][k] * Ra_b[k][j];
			R_s += R_ab * Ra_c[j][i];
		}
	return R_s;
}

double diagSum3matrixSSE(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b,
	uint32_t, uint32_t N_cB, double** Ra_c, uint32_t N_rC, uint32_t N_cC, char B_transposed)
{
	double* Ra_t = _sseVector(N_cB);
	double R_s = 0.0;
	if (B_transposed) {
		/* tr(A B C'): row i of A B dotted with row i of C */
		uint32_t N_end = N_rA < N_rC ? N_rA : N_rC;
		for (uint32_t i = 0; i < N_end; i++) {
			rowTimesM(Ra_t, Ra_a[i], Ra_b, N_cA, N_cB);
			R_s += rowDot(Ra_t, Ra_c[i], N_cB);
		}
	} else {
		uint32_t N_end = N_rA < N_cC ? N_rA : N_cC;
		for (uint32_t i = 0; i < N_end; i++) {
			rowTimesM(Ra_t, Ra_a[i], Ra_b, N_cA, N_cB);
			for (uint32_t j = 0; j < N_cB; j++) R_s += Ra_t[j] * Ra_c[j][i];
		}
	}
	free(Ra_t);
	return R_s;
}

double** diagMatrix(const double* Ra_x, uint32_t N_sz)
{
	double** Ra_ret = _sseEmptySymMat(N_sz);
	for (uint32_t i = 0; i < N_sz; i++) Ra_ret[i][i] = Ra_x[i];
	return Ra_ret;
}

void SP1(double**, uint32_t, double, double)
{
}

} // namespace PRAXEL
