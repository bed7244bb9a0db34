// Dense matrix products.
//
// Two engines carry the large products:
//  - Row-accumulating products (A B, A'B and their symmetric forms) build
//    every result row as a sum of scaled rows of B in the order of A's
//    elements.  They run on a cache-blocked engine: B is packed into panels
//    six columns wide, A into panels four rows tall (each value stored twice
//    so one aligned load gives both lanes), and a 4 x 6 register kernel
//    updates the result.  Blocks of the inner dimension are taken in order
//    and every result element is loaded, updated in inner-index order and
//    stored back, so each element equals the plain row-accumulating loop bit
//    for bit (no fused multiply-add is used).
//  - Dot-product forms (A B') accumulate, per result element, the even- and
//    odd-indexed products in the two lanes of one register, add the lanes and
//    then the tail product, exactly as the vector kernel sseVV does.  A 4 x 3
//    register kernel walks a block of B's rows that stays in cache.
// Neither engine keeps state; results do not depend on the thread count.
#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/memmgr.h"

#include <emmintrin.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* ================================================ row-accumulating engine */

namespace {

const uint32_t GE_MR = 4;		/* rows of the register kernel */
const uint32_t GE_NR = 6;		/* columns of the register kernel */
const uint32_t GE_KC = 256;		/* inner-dimension block */
const uint32_t GE_MC = 64;		/* rows of A per packed block */
const uint32_t GE_NC = 1536;	/* columns of B per packed block */

/* A and B operand access of the engine: A is m x k (A[i][p], or the
 * transpose of a k x m matrix), B is k x n (B[p][j]) */
struct xGemmArg {
	double**	Ra_a;
	bool		B_transA;
	double**	Ra_b;
	uint32_t	N_m, N_n, N_k;
	double**	Ra_c;		/* result rows */
	bool		B_lower;	/* only (i, j <= i) is computed and stored */
};

/* Packs rows [i0, i0 + mc) x inner [p0, p0 + kc) of A into MR-row panels:
 * panel q, inner p, row r at ((q kc + p) MR + r) 2, each value twice */
void packA(const xGemmArg& X, uint32_t i0, uint32_t mc, uint32_t p0, uint32_t kc,
	double* Ra_pack)
{
	for (uint32_t q = 0; q < mc; q += GE_MR) {
		double* Ra_dst = Ra_pack + (size_t)q * kc * 2;
		uint32_t N_rows = std::min(GE_MR, mc - q);
		if (X.B_transA) {
			for (uint32_t p = 0; p < kc; p++) {
				const double* Ra_src = X.Ra_a[p0 + p] + i0 + q;
				double* d = Ra_dst + (size_t)p * GE_MR * 2;
				uint32_t r = 0;
				for (; r < N_rows; r++) d[2 * r] = d[2 * r + 1] = Ra_src[r];
				for (; r < GE_MR; r++) d[2 * r] = d[2 * r + 1] = 0.0;
			}
		} else {
			for (uint32_t r = 0; r < GE_MR; r++) {
				if (r < N_rows) {
					const double* Ra_src = X.Ra_a[i0 + q + r] + p0;
					for (uint32_t p = 0; p < kc; p++) {
						double* d = Ra_dst + ((size_t)p * GE_MR + r) * 2;
						d[0] = d[1] = Ra_src[p];
					}
				} else
					for (uint32_t p = 0; p < kc; p++) {
						double* d = Ra_dst + ((size_t)p * GE_MR + r) * 2;
						d[0] = d[1] = 0.0;
					}
			}
		}
	}
}

/* Packs inner [p0, p0 + kc) x columns [j0, j0 + nc) of B into NR-column
 * panels: panel q, inner p, column c at (q kc + p) NR + c */
void packB(const xGemmArg& X, uint32_t p0, uint32_t kc, uint32_t j0, uint32_t nc,
	double* Ra_pack)
{
	for (uint32_t q = 0; q < nc; q += GE_NR) {
		double* Ra_dst = Ra_pack + (size_t)q * kc;
		uint32_t N_cols = std::min(GE_NR, nc - q);
		for (uint32_t p = 0; p < kc; p++) {
			const double* Ra_src = X.Ra_b[p0 + p] + j0 + q;
			double* d = Ra_dst + (size_t)p * GE_NR;
			uint32_t c = 0;
			if (N_cols == GE_NR) { memcpy(d, Ra_src, sizeof(double) * GE_NR); continue; }
			for (; c < N_cols; c++) d[c] = Ra_src[c];
			for (; c < GE_NR; c++) d[c] = 0.0;
		}
	}
}

/* C[r][0..5] += sum over p of A[r][p] B[p][0..5], p in order, for the four
 * rows given by Ra_crow (each row needs 6 readable and writable values) */
void kernel4x6(uint32_t kc, const double* __restrict Ra_pa, const double* __restrict Ra_pb,
	double* const* Ra_crow)
{
	__m128d c00 = _mm_loadu_pd(Ra_crow[0]), c01 = _mm_loadu_pd(Ra_crow[0] + 2),
		c02 = _mm_loadu_pd(Ra_crow[0] + 4);
	__m128d c10 = _mm_loadu_pd(Ra_crow[1]), c11 = _mm_loadu_pd(Ra_crow[1] + 2),
		c12 = _mm_loadu_pd(Ra_crow[1] + 4);
	__m128d c20 = _mm_loadu_pd(Ra_crow[2]), c21 = _mm_loadu_pd(Ra_crow[2] + 2),
		c22 = _mm_loadu_pd(Ra_crow[2] + 4);
	__m128d c30 = _mm_loadu_pd(Ra_crow[3]), c31 = _mm_loadu_pd(Ra_crow[3] + 2),
		c32 = _mm_loadu_pd(Ra_crow[3] + 4);
	for (uint32_t p = 0; p < kc; p++) {
		const __m128d b0 = _mm_load_pd(Ra_pb), b1 = _mm_load_pd(Ra_pb + 2),
			b2 = _mm_load_pd(Ra_pb + 4);
		__m128d a = _mm_load_pd(Ra_pa);
		c00 = _mm_add_pd(c00, _mm_mul_pd(a, b0));
		c01 = _mm_add_pd(c01, _mm_mul_pd(a, b1));
		c02 = _mm_add_pd(c02, _mm_mul_pd(a, b2));
		a = _mm_load_pd(Ra_pa + 2);
		c10 = _mm_add_pd(c10, _mm_mul_pd(a, b0));
		c11 = _mm_add_pd(c11, _mm_mul_pd(a, b1));
		c12 = _mm_add_pd(c12, _mm_mul_pd(a, b2));
		a = _mm_load_pd(Ra_pa + 4);
		c20 = _mm_add_pd(c20, _mm_mul_pd(a, b0));
		c21 = _mm_add_pd(c21, _mm_mul_pd(a, b1));
		c22 = _mm_add_pd(c22, _mm_mul_pd(a, b2));
		a = _mm_load_pd(Ra_pa + 6);
		c30 = _mm_add_pd(c30, _mm_mul_pd(a, b0));
		c31 = _mm_add_pd(c31, _mm_mul_pd(a, b1));
		c32 = _mm_add_pd(c32, _mm_mul_pd(a, b2));
		Ra_pa += GE_MR * 2;
		Ra_pb += GE_NR;
	}
	_mm_storeu_pd(Ra_crow[0], c00); _mm_storeu_pd(Ra_crow[0] + 2, c01);
	_mm_storeu_pd(Ra_crow[0] + 4, c02);
	_mm_storeu_pd(Ra_crow[1], c10); _mm_storeu_pd(Ra_crow[1] + 2, c11);
	_mm_storeu_pd(Ra_crow[1] + 4, c12);
	_mm_storeu_pd(Ra_crow[2], c20); _mm_storeu_pd(Ra_crow[2] + 2, c21);
	_mm_storeu_pd(Ra_crow[2] + 4, c22);
	_mm_storeu_pd(Ra_crow[3], c30); _mm_storeu_pd(Ra_crow[3] + 2, c31);
	_mm_storeu_pd(Ra_crow[3] + 4, c32);
}

/* One MR x NR tile at (i, j) of the result for inner block [.., + kc) */
void gemmTile(const xGemmArg& X, uint32_t i, uint32_t j, uint32_t kc,
	const double* Ra_pa, const double* Ra_pb)
{
	uint32_t N_rows = std::min(GE_MR, X.N_m - i);
	uint32_t N_cols = std::min(GE_NR, X.N_n - j);
	/* Lower mode: the tile lies above the diagonal */
	if (X.B_lower && j > i + N_rows - 1) return;
	bool B_full = N_rows == GE_MR && N_cols == GE_NR && (!X.B_lower || j + GE_NR - 1 <= i);
	double* Ra_crow[GE_MR];
	if (B_full) {
		for (uint32_t r = 0; r < GE_MR; r++) Ra_crow[r] = X.Ra_c[i + r] + j;
		kernel4x6(kc, Ra_pa, Ra_pb, Ra_crow);
		return;
	}
	/* Partial tile: through a local copy of the valid elements */
	double Ra_tmp[GE_MR][GE_NR];
	for (uint32_t r = 0; r < GE_MR; r++) {
		Ra_crow[r] = Ra_tmp[r];
		for (uint32_t c = 0; c < GE_NR; c++) {
			bool B_ok = r < N_rows && c < N_cols && (!X.B_lower || j + c <= i + r);
			Ra_tmp[r][c] = B_ok ? X.Ra_c[i + r][j + c] : 0.0;
		}
	}
	kernel4x6(kc, Ra_pa, Ra_pb, Ra_crow);
	for (uint32_t r = 0; r < N_rows; r++)
		for (uint32_t c = 0; c < N_cols; c++)
			if (!X.B_lower || j + c <= i + r) X.Ra_c[i + r][j + c] = Ra_tmp[r][c];
}

/* C += A B over the whole inner dimension; C must hold its starting values
 * (zeros for a plain product) */
void gemmRun(const xGemmArg& X)
{
	if (!X.N_m || !X.N_n || !X.N_k) return;
	uint32_t N_kc = std::min(GE_KC, X.N_k);
	uint32_t N_mcMax = std::min(GE_MC, (X.N_m + GE_MR - 1) / GE_MR * GE_MR);
	uint32_t N_ncMax = std::min(GE_NC, (X.N_n + GE_NR - 1) / GE_NR * GE_NR);
	double* Ra_pa = _sseVector((uint32_t)((size_t)N_mcMax * N_kc * 2));
	double* Ra_pb = _sseVector((uint32_t)((size_t)N_ncMax * N_kc));
	for (uint32_t j0 = 0; j0 < X.N_n; j0 += GE_NC) {
		uint32_t nc = std::min(GE_NC, X.N_n - j0);
		/* Lower mode: no row of the result reaches these columns */
		if (X.B_lower && j0 >= X.N_m) break;
		for (uint32_t p0 = 0; p0 < X.N_k; p0 += GE_KC) {
			uint32_t kc = std::min(GE_KC, X.N_k - p0);
			packB(X, p0, kc, j0, nc, Ra_pb);
			for (uint32_t i0 = 0; i0 < X.N_m; i0 += GE_MC) {
				uint32_t mc = std::min(GE_MC, X.N_m - i0);
				if (X.B_lower && j0 > i0 + mc - 1) continue;
				packA(X, i0, mc, p0, kc, Ra_pa);
				for (uint32_t jr = 0; jr < nc; jr += GE_NR) {
					const double* Ra_b = Ra_pb + (size_t)jr * kc;
					for (uint32_t ir = 0; ir < mc; ir += GE_MR)
						gemmTile(X, i0 + ir, j0 + jr, kc,
							Ra_pa + (size_t)ir * kc * 2, Ra_b);
				}
			}
		}
	}
	free(Ra_pa);
	free(Ra_pb);
}

/* Row means of an r x c product (row sum / c) as a new aligned array */
double* rowMeans(double** Ra_m, uint32_t N_row, uint32_t N_col)
{
	double* Ra_ret = _sseVector(N_row);
	for (uint32_t i = 0; i < N_row; i++)
		Ra_ret[i] = sseVsum(Ra_m[i], N_col) / (double)N_col;
	return Ra_ret;
}

/* ================================================== dot-product engine */

/* C[i][j] = dot(A_i, B_j) in the two-lane order, for i in [i0, i0 + 4) and
 * j in [j0, j0 + 3) */
inline void dot4x3(double* const* Ra_a, double* const* Ra_b, uint32_t N_k, double* Ra_out)
{
	const double *a0 = Ra_a[0], *a1 = Ra_a[1], *a2 = Ra_a[2], *a3 = Ra_a[3];
	const double *b0 = Ra_b[0], *b1 = Ra_b[1], *b2 = Ra_b[2];
	__m128d s00 = _mm_setzero_pd(), s01 = s00, s02 = s00, s10 = s00, s11 = s00, s12 = s00,
		s20 = s00, s21 = s00, s22 = s00, s30 = s00, s31 = s00, s32 = s00;
	uint32_t e = N_k & ~1u;
	for (uint32_t p = 0; p < e; p += 2) {
		const __m128d y0 = _mm_loadu_pd(b0 + p), y1 = _mm_loadu_pd(b1 + p),
			y2 = _mm_loadu_pd(b2 + p);
		__m128d x = _mm_loadu_pd(a0 + p);
		s00 = _mm_add_pd(s00, _mm_mul_pd(x, y0));
		s01 = _mm_add_pd(s01, _mm_mul_pd(x, y1));
		s02 = _mm_add_pd(s02, _mm_mul_pd(x, y2));
		x = _mm_loadu_pd(a1 + p);
		s10 = _mm_add_pd(s10, _mm_mul_pd(x, y0));
		s11 = _mm_add_pd(s11, _mm_mul_pd(x, y1));
		s12 = _mm_add_pd(s12, _mm_mul_pd(x, y2));
		x = _mm_loadu_pd(a2 + p);
		s20 = _mm_add_pd(s20, _mm_mul_pd(x, y0));
		s21 = _mm_add_pd(s21, _mm_mul_pd(x, y1));
		s22 = _mm_add_pd(s22, _mm_mul_pd(x, y2));
		x = _mm_loadu_pd(a3 + p);
		s30 = _mm_add_pd(s30, _mm_mul_pd(x, y0));
		s31 = _mm_add_pd(s31, _mm_mul_pd(x, y1));
		s32 = _mm_add_pd(s32, _mm_mul_pd(x, y2));
	}
	__m128d Xa_s[12] = { s00, s01, s02, s10, s11, s12, s20, s21, s22, s30, s31, s32 };
	for (uint32_t q = 0; q < 12; q++) {
		double l[2];
		_mm_storeu_pd(l, Xa_s[q]);
		double R_s = l[0] + l[1];
		if (N_k & 1) R_s += Ra_a[q / 3][e] * Ra_b[q % 3][e];
		Ra_out[q] = R_s;
	}
}

/* C[i][j] = dot(A_i, B_j) for i < m, j < n (j <= i when B_lower); C rows
 * hold at least the stored columns */
void dotRun(double** Ra_a, uint32_t N_m, double** Ra_b, uint32_t N_n, uint32_t N_k,
	double** Ra_c, bool B_lower)
{
	/* Rows of B per block: their data stays within about 256 KiB */
	uint32_t N_blk = N_k ? (uint32_t)std::max<size_t>(3, (size_t)32768 / N_k / 3 * 3) : 3;
	for (uint32_t j0 = 0; j0 < N_n; j0 += N_blk) {
		uint32_t j1 = std::min(N_n, j0 + N_blk);
		uint32_t i = B_lower ? j0 / 4 * 4 : 0;
		for (; i < N_m; i += 4) {
			uint32_t N_rows = std::min(4u, N_m - i);
			for (uint32_t j = j0; j < j1; j += 3) {
				if (B_lower && j > i + N_rows - 1) break;
				uint32_t N_cols = std::min(3u, j1 - j);
				if (N_rows == 4 && N_cols == 3) {
					double Ra_out[12];
					dot4x3(Ra_a + i, Ra_b + j, N_k, Ra_out);
					for (uint32_t r = 0; r < 4; r++)
						for (uint32_t c = 0; c < 3; c++)
							if (!B_lower || j + c <= i + r) Ra_c[i + r][j + c] = Ra_out[r * 3 + c];
				} else
					for (uint32_t r = 0; r < N_rows; r++)
						for (uint32_t c = 0; c < N_cols; c++)
							if (!B_lower || j + c <= i + r)
								Ra_c[i + r][j + c] = sseVV(Ra_a[i + r], N_k, Ra_b[j + c]);
			}
		}
	}
}

} // namespace

/* ======================================================== A B and A'B */

double** sseMpM(double** A, uint32_t rA, uint32_t cA, double** B, uint32_t rB, uint32_t cB,
	double** Rp_means)
{
	if (cA != rB)
		__halt("sseMpM", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=R(mat2)", cA, rB);
	double** Ra_ret = _sseEmptyMatrix(rA, cB);
	xGemmArg X = { A, false, B, rA, cB, cA, Ra_ret, false };
	gemmRun(X);
	if (Rp_means) *Rp_means = rowMeans(Ra_ret, rA, cB);
	return Ra_ret;
}

double** sym_sseMpM(double** A, uint32_t r, uint32_t n, double** B, uint32_t rB, uint32_t c)
{
	if (n != rB)
		__halt("sym_sseMpM", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=R(mat2)", n, rB);
	double** Ra_ret = _sseEmptyMatrix(r, c);
	xGemmArg X = { A, false, B, r, c, n, Ra_ret, true };
	gemmRun(X);
	return Ra_ret;
}

double** sseMtM(double** M, uint32_t r, uint32_t c, double x)
{
	double** Ra_ret = _sseEmptySymMat(c);
	xGemmArg X = { M, true, M, c, c, r, Ra_ret, true };
	gemmRun(X);
	if (x != 0.0)
		for (uint32_t i = 0; i < c; i++)
			sseVectorMul(i + 1, Ra_ret[i], x);
	return Ra_ret;
}

double** sseMtM(double** A, uint32_t rA, uint32_t cA, double** B, uint32_t rB, uint32_t cB)
{
	if (rA != rB)
		__halt_format("sseMtM", SYST_INVL_DIM_MSG, "matrix multiplication", rA, rB);
	double** Ra_ret = _sseEmptyMatrix(cA, cB);
	xGemmArg X = { A, true, B, cA, cB, rA, Ra_ret, false };
	gemmRun(X);
	return Ra_ret;
}

double** sym_sseMtM(double** A, uint32_t rA, uint32_t cA, double** B, uint32_t rB, uint32_t cB)
{
	if (rA != rB)
		__halt_format("sym_sseMtM", SYST_INVL_DIM_MSG, "matrix multiplication", rA, rB);
	if (cA != cB)
		__halt_format("sym_sseMtM", SYST_INVL_DIM_MSG, "matrix multiplication", cA, cB);
	double** Ra_ret = _sseEmptySymMat(cA);
	xGemmArg X = { A, true, B, cA, cA, rA, Ra_ret, true };
	gemmRun(X);
	return Ra_ret;
}

double** sseMtS(double** M, uint32_t r, uint32_t c, double** S, uint32_t n)
{
	if (r != n)
		__halt_format("sseMtS", SYST_INVL_DIM_MSG, "matrix multiplication", r, n);
	double** Ra_full = sseSym2Mat(S, n);
	double** Ra_ret = _sseEmptyMatrix(c, n);
	xGemmArg X = { M, true, Ra_full, c, n, r, Ra_ret, false };
	gemmRun(X);
	deallocMatrix(Ra_full, n, (void*)1);
	return Ra_ret;
}

/* ============================================================= A B' */

double** sseMpMt(double** A, uint32_t rA, uint32_t c, double** B, uint32_t rB, uint32_t cB,
	double** Rp_means)
{
	if (c != cB)
		__halt("sseMpMt", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=C(mat2)", c, cB);
	double** Ra_ret = _sseMatrix(rA, rB);
	dotRun(A, rA, B, rB, c, Ra_ret, false);
	if (Rp_means) {
		double* Ra_m = new double[rA]();
		for (uint32_t i = 0; i < rA; i++) Ra_m[i] = sseVsum(Ra_ret[i], rB) / (double)rB;
		*Rp_means = Ra_m;
	}
	return Ra_ret;
}

double** sseMpMt(double** M, uint32_t r, uint32_t c)
{
	double** Ra_ret = _sseMatrix(r, r);
	dotRun(M, r, M, r, c, Ra_ret, true);
	/* The dot product is symmetric in its operands bit for bit */
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < i; j++) Ra_ret[j][i] = Ra_ret[i][j];
	return Ra_ret;
}

double** sym_sseMpMt(double** A, uint32_t r, uint32_t c, double** B, uint32_t rB, uint32_t cB,
	double** Rp_means)
{
	if (B) {
		if (c != cB)
			__halt("sym_sseMpMt", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=C(mat2)",
				c, cB);
		if (r != rB)
			__halt("sym_sseMpMt", "Can't do matrix multplication, R(mat1)=[%u] != [%u]=R(mat2)",
				r, rB);
	} else
		B = A;
	double** Ra_ret = _sseSymMat(r);
	dotRun(A, r, B, r, c, Ra_ret, true);
	if (Rp_means) {
		/* Row means of the full symmetric result */
		double* Ra_m = new double[r]();
		double* Ra_s = sseSsumR(Ra_ret, r);
		for (uint32_t i = 0; i < r; i++) Ra_m[i] = Ra_s[i] / (double)r;
		free(Ra_s);
		*Rp_means = Ra_m;
	}
	return Ra_ret;
}

/* ============================================== sub-block plain loops */

void multMpM(double** A, uint32_t rAe, uint32_t cAe, uint32_t rAs, uint32_t cAs,
	double** B, uint32_t rBe, uint32_t cBe, uint32_t rBs, uint32_t cBs,
	double** C, uint32_t /*rCe*/, uint32_t /*cCe*/, uint32_t rCs, uint32_t cCs)
{
	if (cAe - cAs != rBe - rBs)
		__halt("multMpM", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=R(mat2)",
			cAe - cAs, rBe - rBs);
	uint32_t N_r = rAe - rAs, N_in = cAe - cAs, N_c = cBe - cBs;
	for (uint32_t i = 0; i < N_r; i++) {
		double* Ra_ci = C[rCs + i] + cCs;
		const double* Ra_ai = A[rAs + i] + cAs;
		for (uint32_t j = 0; j < N_in; j++) {
			double R_a = Ra_ai[j];
			const double* Ra_bj = B[rBs + j] + cBs;
			for (uint32_t k = 0; k < N_c; k++) Ra_ci[k] += R_a * Ra_bj[k];
		}
	}
}

void multMpMt(double** A, uint32_t rAe, uint32_t cAe, uint32_t rAs, uint32_t cAs,
	double** B, uint32_t rBe, uint32_t cBe, uint32_t rBs, uint32_t cBs,
	double** C, uint32_t /*rCe*/, uint32_t /*cCe*/, uint32_t rCs, uint32_t cCs,
	double** Rp_means)
{
	if (cAe - cAs != cBe - cBs)
		__halt("multMpMt", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=C(mat2)",
			cAe - cAs, cBe - cBs);
	uint32_t N_r = rAe - rAs, N_in = cAe - cAs, N_c = rBe - rBs;
	double* Ra_means = Rp_means ? new double[N_r]() : NULL;
	for (uint32_t i = 0; i < N_r; i++) {
		const double* Ra_ai = A[rAs + i] + cAs;
		double* Ra_ci = C[rCs + i] + cCs;
		for (uint32_t k = 0; k < N_c; k++) {
			const double* Ra_bk = B[rBs + k] + cBs;
			double R_s = 0.0;
			for (uint32_t l = 0; l < N_in; l++) R_s += Ra_ai[l] * Ra_bk[l];
			Ra_ci[k] = R_s;
			if (Ra_means) Ra_means[i] += R_s;
		}
		if (Ra_means) Ra_means[i] /= (double)N_c;
	}
	if (Rp_means) *Rp_means = Ra_means;
}

double** multMpMt(double** A, uint32_t r, uint32_t c, double** B, uint32_t rB, uint32_t cB,
	double** Rp_means)
{
	if (c != cB) __halt("multMpMt", "DIMERR");
	double** Ra_ret = _sseMatrix(r, rB);
	multMpMt(A, r, c, 0, 0, B, rB, cB, 0, 0, Ra_ret, r, rB, 0, 0, Rp_means);
	return Ra_ret;
}

double** multMS(double** M, uint32_t r, uint32_t c, double** S, uint32_t n)
{
	if (c != n)
		__halt("multMS", "Column size of first matrix [%d] is not match with dimension of "
			"second symmetric matrix [%d]", (int)c, (int)n);
	double** Ra_ret = _sseMatrix(r, n);
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < n; j++) {
			double R_s = 0.0;
			for (uint32_t k = 0; k < n; k++) R_s += M[i][k] * (k >= j ? S[k][j] : S[j][k]);
			Ra_ret[i][j] = R_s;
		}
	return Ra_ret;
}

double** multSMt(double** S, uint32_t n, double** M, uint32_t r, uint32_t c)
{
	if (n != c)
		__halt_format("multSMt", SYST_INVL_DIM_MSG, "matrix multiplication", n, c);
	double** Ra_ret = _sseMatrix(n, r);
	double* Ra_row = _sseVector(n);
	for (uint32_t i = 0; i < n; i++) {
		/* Full row i of S */
		for (uint32_t k = 0; k < n; k++) Ra_row[k] = k <= i ? S[i][k] : S[k][i];
		for (uint32_t j = 0; j < r; j++) {
			double R_s = 0.0;
			for (uint32_t k = 0; k < n; k++) R_s += Ra_row[k] * M[j][k];
			Ra_ret[i][j] = R_s;
		}
	}
	free(Ra_row);
	return Ra_ret;
}

double** multMP(double** M, uint32_t r, uint32_t c, const double* Ra_pVal, uint32_t rP,
	uint32_t cP, const uint32_t* Na_rowEnd, const uint32_t* Na_colIdx)
{
	if (c != rP)
		__halt("multMP", "Column size of first matrix [%d] is not match with row size of "
			"second sparase matrix [%d]", (int)c, (int)rP);
	double** Ra_ret = _sseEmptyMatrix(r, cP);
	uint32_t N_start = 0;
	for (uint32_t i = 0; i < rP; i++) {
		for (uint32_t q = N_start; q < Na_rowEnd[i]; q++) {
			uint32_t k = Na_colIdx[q];
			double R_p = Ra_pVal[q];
			for (uint32_t j = 0; j < r; j++) Ra_ret[j][k] += M[j][i] * R_p;
		}
		N_start = Na_rowEnd[i];
	}
	return Ra_ret;
}

/* ====================================================== vector forms */

double* sseVpM(const double* v, uint32_t n, double** M, uint32_t r, uint32_t c,
	double** Rp_mean)
{
	if (n != r)
		__halt("sseVpM", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=R(mat2)", n, r);
	double* Ra_ret = _sseEmptyVec(c);
	for (uint32_t i = 0; i < r; i++) sseVpCadd(M[i], v[i], Ra_ret, c);
	if (Rp_mean) {
		double* Ra_m = _sseVector(1);
		Ra_m[0] = sseVsum(Ra_ret, c) / (double)c;
		*Rp_mean = Ra_m;
	}
	return Ra_ret;
}

double* sseMpV(double** M, uint32_t r, uint32_t c, const double* v, double x)
{
	double* Ra_ret = _sseVector(r);
	for (uint32_t i = 0; i < r; i++) Ra_ret[i] = sseVV(M[i], c, v, x);
	return Ra_ret;
}

double* sseMtV(double** M, uint32_t r, uint32_t c, const double* v, uint32_t n)
{
	double* Ra_ret = _sseEmptyVec(c);
	if (n == r)
		for (uint32_t i = 0; i < r; i++) sseVpCadd(M[i], v[i], Ra_ret, c);
	else if (n && n < r && r % n == 0) {
		/* Each vector element serves a run of k consecutive rows */
		uint32_t k = r / n;
		for (uint32_t i = 0; i < r; i++) sseVpCadd(M[i], v[i / k], Ra_ret, c);
	} else if (r && n > r && n % r == 0) {
		/* Each row serves a run of k consecutive vector elements */
		uint32_t k = n / r;
		for (uint32_t i = 0; i < r; i++) {
			double R_s = 0.0;
			for (uint32_t t = 0; t < k; t++) R_s += v[i * k + t];
			sseVpCadd(M[i], R_s, Ra_ret, c);
		}
	} else {
		free(Ra_ret);
		__halt_format("sseMtV", SYST_INVL_DIM_MSG, "matrix-vector multiplication", r, n);
	}
	return Ra_ret;
}

} // namespace PRAXEL
