// Dense matrix kernels on raw row-pointer storage (utils/memmgr.h).
//
// Shapes: a general r x c matrix is r row pointers to 16-byte aligned rows of
// c doubles; a symmetric matrix of order n keeps its lower triangle (row i
// holds i+1 values, (i, j) with j > i read as (j, i)); a diagonal matrix is
// an array of its n values; a block-diagonal matrix of order n rep is given
// by its n x n block; a sparse matrix is compressed rows (values, 32-bit
// column indices, 32-bit row-end offsets).
//
// Names: sse + operand letters (V vector, C scalar, M general, S symmetric,
// D diagonal, B block, P sparse; a leading A takes absolute values) and
// operator letters (a add, s subtract, p product, d divide, t transposed
// first operand, a trailing t the last operand transposed).  sym_ kernels
// compute only the lower triangle of a result known to be symmetric; mult
// kernels are plain-loop variants.
//
// Conventions: kernels that create a result return new aligned storage owned
// by the caller (deallocMatrix with a non-null flag, free() for arrays)
// unless noted.  Element-wise kernels write into a destination given by the
// caller, which may be an operand.  A column count of (uint32_t)-1 (passing
// -1) means square where allowed.  The trailing scale of element-wise matrix
// kernels is 0 for "not given"; any other value, NaN included, multiplies.
// Dimension errors are fatal and are checked before anything is written.
// Dot products and sums accumulate the even- and odd-indexed terms of the
// paired part separately and add the tail last.  The matrix products (A B,
// A'B, A B', M'M, M M', their sym_ forms and the products with symmetric
// operands) run on the packed-panel engine (utils/gemm.h): each element is
// one running sum over the inner index in order, with a fused multiply-add
// per term on processors with AVX2/AVX-512 and FMA and a product then a sum
// otherwise, so the last bits may differ between such machines but never
// with the thread count.
#ifndef KORVAN_UTILS_MATOP_H
#define KORVAN_UTILS_MATOP_H

#include <cstdint>
#include <cstddef>

#include "utils/message.h"

namespace PRAXEL {

/* ---- element-wise ---- */
/* out[ro + i][co + j] = M[i][j] + x; out null: in place (offsets must be 0,
 * else halts "ERR") */
void	sseMaC(double** Ra_m, uint32_t N_row, uint32_t N_col, double R_x,
			double** Ra_out = NULL, uint32_t N_rowOff = 0, uint32_t N_colOff = 0);
/* out = (A + B) x; c = -1 allowed */
void	sseMaM(double** Ra_a, double** Ra_b, double** Ra_out, uint32_t N_row,
			uint32_t N_col, double R_mul = 0.0);
/* Block form: out[ro + i][co + j] = (A[..] + B[i][j]) x, where A[..] is
 * A[ro + i][co + j] when out is A and A[i][j] otherwise */
void	sseMaM(double** Ra_a, double** Ra_b, double** Ra_out, uint32_t N_rowOff,
			uint32_t N_colOff, uint32_t N_row, uint32_t N_col, double R_mul = 0.0);
/* out = (A - B) x; c = -1 allowed */
void	sseMsM(double** Ra_a, double** Ra_b, double** Ra_out, uint32_t N_row,
			uint32_t N_col, double R_mul = 0.0);
/* Block form of (A - B) x, as the block form of sseMaM */
void	sseMsM(double** Ra_a, double** Ra_b, double** Ra_out, uint32_t N_rowOff,
			uint32_t N_colOff, uint32_t N_row, uint32_t N_col, double R_mul = 0.0);
/* out = (A - B)^2 element by element; c = -1 allowed */
void	sseMsMsq(double** Ra_a, double** Ra_b, double** Ra_out, uint32_t N_row,
			uint32_t N_col);
/* Block form of the squared difference */
void	sseMsMsq(double** Ra_a, double** Ra_b, double** Ra_out, uint32_t N_rowOff,
			uint32_t N_colOff, uint32_t N_row, uint32_t N_col);
/* out[i][j] = (M[i][j] - v[i])^2; c = -1 allowed */
void	sseMsVsq(double** Ra_m, const double* Ra_v, double** Ra_out, uint32_t N_row,
			uint32_t N_col);
/* out = M (1 - M); c = -1 allowed */
void	sseMp1p(double** Ra_m, double** Ra_out, uint32_t N_row, uint32_t N_col);
/* out = M x; c = -1 allowed */
void	sseMpC(double** Ra_m, double R_x, double** Ra_out, uint32_t N_row, uint32_t N_col);
/* out = M - x; c = -1 allowed */
void	sseMsC(double** Ra_m, double R_x, double** Ra_out, uint32_t N_row, uint32_t N_col);
/* out = S x over lower-triangle storage */
void	sseSpC(double** Ra_s, double R_x, double** Ra_out, uint32_t N_sz);
/* out = M + S over the full n x n square (out full storage, may be M) */
void	sseMaS(double** Ra_m, double** Ra_s, double** Ra_out, uint32_t N_sz);
/* out = M - S over the full square */
void	sseMsS(double** Ra_m, double** Ra_s, double** Ra_out, uint32_t N_sz);
/* out = (S - M) x, full n x n; c must be -1 or n ("SsM must be square") */
void	sseSsM(double** Ra_s, double** Ra_m, double** Ra_out, uint32_t N_sz,
			uint32_t N_col, double R_mul = 0.0);
/* out = (A - B) x over lower-triangle storage; out may be A */
void	sseSsS(double** Ra_a, double** Ra_b, double** Ra_out, uint32_t N_sz,
			double R_mul = 0.0);
/* M[i][j] += v[i] w[j] */
void	sseMaVtV(double** Ra_m, const double* Ra_v, const double* Ra_w, uint32_t N_row,
			uint32_t N_col);
/* M[i][j] -= v[i] w[j] */
void	sseMsVtV(double** Ra_m, const double* Ra_v, const double* Ra_w, uint32_t N_row,
			uint32_t N_col);
/* New lower-triangle storage of the squared elements */
double**	sseSsq(double** Ra_s, uint32_t N_sz);
/* New r x c matrix of the squared elements */
double**	sseMsq(double** Ra_m, uint32_t N_row, uint32_t N_col);
/* New r x c, M[i][j] d[j] */
double**	sseMpD(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_d);
/* New full n x n, S(i, j) d[j] */
double**	sseSpD(double** Ra_s, uint32_t N_sz, const double* Ra_d);

/* ---- products ---- */
/* New rA x cB matrix A B; cA != rB halts.  A non-null Rp_means receives a
 * new aligned array of the rA row means of the product */
double**	sseMpM(double** Ra_a, uint32_t N_rowA, uint32_t N_colA, double** Ra_b,
				uint32_t N_rowB, uint32_t N_colB, double** Rp_means = NULL);
/* New r x c matrix holding A B in (i, j <= i), zeros above */
double**	sym_sseMpM(double** Ra_a, uint32_t N_row, uint32_t N_inner, double** Ra_b,
				uint32_t N_rowB, uint32_t N_col);
/* Sub-block product that accumulates into C (accumulates, see gemm.cpp) */
void		multMpM(double** Ra_a, uint32_t N_rAe, uint32_t N_cAe, uint32_t N_rAs,
				uint32_t N_cAs, double** Ra_b, uint32_t N_rBe, uint32_t N_cBe,
				uint32_t N_rBs, uint32_t N_cBs, double** Ra_c, uint32_t N_rCe,
				uint32_t N_cCe, uint32_t N_rCs, uint32_t N_cCs);
/* New rA x rB matrix A B'; c != cB halts.  A non-null Rp_means receives a new
 * array (new[], zeroed) of the rA row means */
double**	sseMpMt(double** Ra_a, uint32_t N_rowA, uint32_t N_col, double** Ra_b,
				uint32_t N_rowB, uint32_t N_colB, double** Rp_means = NULL);
/* New full r x r matrix M M' */
double**	sseMpMt(double** Ra_m, uint32_t N_row, uint32_t N_col);
/* New lower-triangle r x r matrix A B'; B null means B = A */
double**	sym_sseMpMt(double** Ra_a, uint32_t N_row, uint32_t N_col,
				double** Ra_b = NULL, uint32_t N_rowB = 0, uint32_t N_colB = 0,
				double** Rp_means = NULL);
/* Sub-block A B' that assigns into C */
void		multMpMt(double** Ra_a, uint32_t N_rAe, uint32_t N_cAe, uint32_t N_rAs,
				uint32_t N_cAs, double** Ra_b, uint32_t N_rBe, uint32_t N_cBe,
				uint32_t N_rBs, uint32_t N_cBs, double** Ra_c, uint32_t N_rCe,
				uint32_t N_cCe, uint32_t N_rCs, uint32_t N_cCs, double** Rp_means = NULL);
/* New r x rB matrix A B' through the sub-block form; c != cB halts "DIMERR" */
double**	multMpMt(double** Ra_a, uint32_t N_row, uint32_t N_col, double** Ra_b,
				uint32_t N_rowB, uint32_t N_colB, double** Rp_means = NULL);
/* New lower-triangle c x c matrix M'M, times x unless x is 0 */
double**	sseMtM(double** Ra_m, uint32_t N_row, uint32_t N_col, double R_mul = 0.0);
/* New cA x cB matrix A'B; rA != rB: error 137 */
double**	sseMtM(double** Ra_a, uint32_t N_rowA, uint32_t N_colA, double** Ra_b,
				uint32_t N_rowB, uint32_t N_colB);
/* New lower-triangle cA x cA matrix holding A'B in (i, j <= i) */
double**	sym_sseMtM(double** Ra_a, uint32_t N_rowA, uint32_t N_colA, double** Ra_b,
				uint32_t N_rowB, uint32_t N_colB);
/* New c x n matrix M'S; r != n: error 137 */
double**	sseMtS(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_s,
				uint32_t N_sz);
/* New r x n matrix M S, plain loops */
double**	multMS(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_s,
				uint32_t N_sz);
/* New n x r matrix S M'; n != c: error 137 */
double**	multSMt(double** Ra_s, uint32_t N_sz, double** Ra_m, uint32_t N_row,
				uint32_t N_col);
/* New r x cP matrix M P for a compressed-row sparse P */
double**	multMP(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_pVal,
				uint32_t N_rowP, uint32_t N_colP, const uint32_t* Na_rowEnd,
				const uint32_t* Na_colIdx);
/* New zeroed array of c values v'M; n != r halts.  A non-null Rp_mean
 * receives a new one-value aligned array with the mean of the result */
double*		sseVpM(const double* Ra_v, uint32_t N_sz, double** Ra_m, uint32_t N_row,
				uint32_t N_col, double** Rp_mean = NULL);
/* New lower-triangle n x n matrix L'L, L the stored triangle */
double**	sseStS(double** Ra_l, uint32_t N_sz);
/* New lower-triangle matrix of order na nb: A (x) B of two symmetric */
double**	sseSkS(double** Ra_a, uint32_t N_szA, double** Ra_b, uint32_t N_szB);
/* New lower-triangle n x n matrix S diag(d) S */
double**	sseSpDpSt(double** Ra_s, uint32_t N_sz, const double* Ra_d);
/* New full n x n matrix S times the block-diagonal matrix (block of order
 * blk, rep repetitions); n != blk rep halts */
double**	sseSpB(double** Ra_s, uint32_t N_sz, double** Ra_b, uint32_t N_blk,
				uint32_t N_rep);
/* M times the block-diagonal matrix; c = n rep or c = rep */
double**	sseMpB(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_b,
				uint32_t N_blk, uint32_t N_rep);
/* M times the transposed block-diagonal matrix; c = n rep only */
double**	sseMpBt(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_b,
				uint32_t N_blk, uint32_t N_rep);
/* The block-diagonal matrix times M; rM = n rep or rM = rep */
double**	sseBpM(double** Ra_b, uint32_t N_blk, uint32_t N_rep, double** Ra_m,
				uint32_t N_row, uint32_t N_col);
/* The block-diagonal matrix times M'; cM = n rep or cM = rep */
double**	sseBpMt(double** Ra_b, uint32_t N_blk, uint32_t N_rep, double** Ra_m,
				uint32_t N_row, uint32_t N_col);
/* New full n x n matrix, the upper triangle mirrored from the lower */
double**	sseSym2Mat(double** Ra_s, uint32_t N_sz);

/* New aligned array of r values (M v)_i, each times x unless x is NaN */
double*		sseMpV(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_v,
				double R_mul = KORVAN_NAN);
/* New aligned array of c values M'v; n = r, or one divides the other
 * (broadcasting), else error 137 "matrix-vector multiplication" */
double*		sseMtV(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_v,
				uint32_t N_sz);

/* ---- reductions ---- */
/* tr(S S) */
double		sseTrSS(double** Ra_s, uint32_t N_sz);
/* tr(A B) of two symmetric matrices */
double		sseTrSS(double** Ra_a, uint32_t N_sz, double** Ra_b);
/* Row sums; the optional total receives their sum; c = -1 allowed */
double*		sseMsumR(double** Ra_m, uint32_t N_row, uint32_t N_col, double* Rp_total = NULL);
/* Row sums of the full symmetric matrix */
double*		sseSsumR(double** Ra_s, uint32_t N_sz, double* Rp_total = NULL);
/* Row sums of the block repeated size / n times (size values) */
double*		sseBsumR(double** Ra_b, uint32_t N_blk, uint32_t N_size, double* Rp_total = NULL);
/* Row sums of squares; c = -1 allowed */
double*		sseMssR(double** Ra_m, uint32_t N_row, uint32_t N_col, double* Rp_total = NULL);
/* Column sums (r = 0 gives zeros) */
double*		sseMsumC(double** Ra_m, uint32_t N_row, uint32_t N_col, double* Rp_total = NULL);
/* Column sums of absolute values */
double*		sseMasumC(double** Ra_m, uint32_t N_row, uint32_t N_col, double* Rp_total = NULL);
/* Column sums of the block repeated size / n times */
double*		sseBsumC(double** Ra_b, uint32_t N_blk, uint32_t N_size, double* Rp_total = NULL);
/* Row means; c = -1 allowed */
double*		sseMmeanR(double** Ra_m, uint32_t N_row, uint32_t N_col);
/* Row means of the full symmetric matrix */
double*		sseSmeanR(double** Ra_s, uint32_t N_sz);
/* Row sums of the non-missing (-9) elements divided by c */
double*		sseMmeanRavail(double** Ra_m, uint32_t N_row, uint32_t N_col);
/* Column means (sums times 1/r; r = 0 gives NaN) */
double*		sseMmeanC(double** Ra_m, uint32_t N_row, uint32_t N_col);
/* Column means of the non-missing elements (NaN when none) */
double*		sseMmeanCavail(double** Ra_m, uint32_t N_row, uint32_t N_col);
/* Sum of r rows of c values (note: columns first; r = -1 means r = c) */
double		sseMsum(double** Ra_m, uint32_t N_col, uint32_t N_row = (uint32_t)-1);
/* Sum of squares, same argument order */
double		sseMsqsum(double** Ra_m, uint32_t N_col, uint32_t N_row = (uint32_t)-1);
/* rep times the sum of the n x n block */
double		sseBsum(double** Ra_b, uint32_t N_blk, uint32_t N_rep);
/* Sum of all n x n elements of a symmetric matrix */
double		sseSsum(double** Ra_s, uint32_t N_sz);

} // namespace PRAXEL

#endif
