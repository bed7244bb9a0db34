// Products of three factors, quadratic forms, masked dot products,
// diagonals and traces of products, on raw row-pointer storage
// (utils/memmgr.h; shapes and conventions as in utils/matop.h).
//
// Triple products are formed one result row at a time through one
// temporary row, so no intermediate matrix is made.  New results belong to
// the caller (aligned rows, deallocMatrix with a non-null flag, unless
// noted).  Dimension errors are fatal; kernels noted "no size checks" rely
// on their callers.  A selection mask is an array of doubles whose elements
// are 0 or have every bit set; the missing value is KORVAN_NA_REAL (-9).
#ifndef KORVAN_UTILS_MATPROD_H
#define KORVAN_UTILS_MATPROD_H

#include <cstdint>

namespace PRAXEL {

/* ---- triple products ---- */
/* New rA x cC matrix A B C (no size checks) */
double**	sseMMM(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b, uint32_t N_rB,
				uint32_t N_cB, double** Ra_c, uint32_t N_rC, uint32_t N_cC);
/* New rA x cB matrix A S B for a symmetric S of order n */
double**	sseMSM(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_s, uint32_t N_sz,
				double** Ra_b, uint32_t N_rB, uint32_t N_cB);
/* New rA x cB matrix A diag(d) B */
double**	sseMDM(double** Ra_a, uint32_t N_rA, uint32_t N_cA, const double* Ra_d,
				double** Ra_b, uint32_t N_rB, uint32_t N_cB);
/* New rA x rC matrix A B C'; a null C means C = A (pass rC = rA); no size
 * checks: cB must equal cC (or cA) */
double**	sseMMMt(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b, uint32_t N_rB,
				uint32_t N_cB, double** Ra_c, uint32_t N_rC, uint32_t N_cC);
/* New lower-triangle r x r matrix M B M' (B must be c x c) */
double**	sseMMMt(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_b, uint32_t N_rB,
				uint32_t N_cB);
/* New full rA x rB matrix A diag(d) B'; a null B means B = A */
double**	sseMDMt(double** Ra_a, uint32_t N_rA, uint32_t N_cA, const double* Ra_d,
				double** Ra_b, uint32_t N_rB, uint32_t N_cB);
/* New lower-triangle r x r matrix M diag(d) M' */
double**	sseMDMt(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_d);

/* ---- matrix-vector and quadratic forms ---- */
/* New aligned array M v (r values) */
double*		multMV(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_v);
/* v'M w for a full n x n M; a null w means w = v */
double		multVMV(const double* Ra_v, double** Ra_m, uint32_t N_sz, const double* Ra_w = 0);
/* v'M w for a full n x n M; with a mask only selected columns of M and
 * positions of w take part */
double		sseVpMpV(const double* Ra_v, double** Ra_m, uint32_t N_sz, const double* Ra_w = 0,
				const double* Ra_mask = 0);
/* v'S w for a symmetric S; with a mask only selected indices take part */
double		sseVpSpV(const double* Ra_v, double** Ra_s, uint32_t N_sz, const double* Ra_w = 0,
				const double* Ra_mask = 0);
/* New full c x c matrix M'M (aligned rows) */
double**	multMtM(double** Ra_m, uint32_t N_row, uint32_t N_col);
/* New full r x r matrix M M' in plain rows (release with deallocMatrix and
 * a null flag) */
double**	multMMt(double** Ra_m, uint32_t N_row, uint32_t N_col);

/* ---- dot products (a null b means b = a) ---- */
double		multVV(const double* Ra_a, uint32_t N_sz, const double* Ra_b = 0);
/* Over the positions where neither value is -9 */
double		sseVVmiss(const double* Ra_a, uint32_t N_sz, const double* Ra_b = 0);
/* Over the selected positions (the mask comes first) */
double		sseVVsel(const double* Ra_mask, const double* Ra_a, uint32_t N_sz,
				const double* Ra_b = 0);

/* ---- diagonals and traces ---- */
/* New aligned array of the n diagonal elements (full or lower-triangle) */
double*		sseSdiag(double** Ra_m, uint32_t N_sz);
/* New aligned array of the min(r, c) diagonal elements */
double*		sseMdiag(double** Ra_m, uint32_t N_row, uint32_t N_col);
/* Trace of a square matrix */
double		diagSum(double** Ra_m, uint32_t N_sz);
/* tr(A B) without forming the product */
double		diagSum2matrix(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b,
				uint32_t N_rB, uint32_t N_cB);
/* tr(A B C), plain loops */
double		diagSum3matrix(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b,
				uint32_t N_rB, uint32_t N_cB, double** Ra_c, uint32_t N_rC, uint32_t N_cC);
/* tr(A B C), or tr(A B C') with B_transposed set (C given transposed) */
double		diagSum3matrixSSE(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b,
				uint32_t N_rB, uint32_t N_cB, double** Ra_c, uint32_t N_rC, uint32_t N_cC,
				char B_transposed = 0);
/* New lower-triangle matrix of order n with x on the diagonal */
double**	diagMatrix(const double* Ra_x, uint32_t N_sz);
/* Does nothing (a placeholder kept for its callers) */
void		SP1(double** Ra_m, uint32_t N_sz, double R_a, double R_b);

} // namespace PRAXEL

#endif
