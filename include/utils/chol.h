// Cholesky factorisation, determinants by Cholesky pivots, the reassembly
// L diag(d) L' of a factor, squared Frobenius norms and distances,
// principal sub-matrix and row extraction, and products with a sparse
// matrix in compressed-row form (values, one 32-bit column index per value,
// one 32-bit cumulative row end per row).
//
// General matrices are full rows, symmetric ones lower-triangle rows
// (utils/memmgr.h).  chol() leaves L in full rows with zeros above the
// diagonal; a matrix that is not positive definite is written as
// "chol.fail.mat" and the run halts.  No routine keeps state between calls.
#ifndef KORVAN_UTILS_CHOL_H
#define KORVAN_UTILS_CHOL_H

#include <cstddef>
#include <cstdint>

namespace PRAXEL {

/* A (full, symmetric positive definite) overwritten by L, zeros above */
void		chol(double** Ra_A, uint32_t N_sz);
/* The same of a row-major n x n block */
void		chol(double* Ra_A, uint32_t N_sz);
/* det A by the Cholesky pivots (A's lower part overwritten); NaN when a
 * pivot after the first is not positive */
double		detCholesky(double** Ra_A, uint32_t N_sz);
/* ln det A by the Cholesky pivots */
double		determinantCholesky(double** Ra_A, uint32_t N_sz);
/* out = L diag(d) L' (both triangles), L as chol() leaves it */
void		sseLDLt(double** Ra_L, uint32_t N_sz, const double* Ra_d, double** Ra_out);

/* Squared Frobenius norm of a general / symmetric matrix */
double		normFrobenius(double** Ra_M, uint32_t N_row, uint32_t N_col);
double		normFrobenius(double** Ra_S, uint32_t N_sz);
/* Squared Frobenius distances; shape mismatches halt */
double		compMMfrobenius(double** Ra_a, uint32_t N_r, uint32_t N_c, double** Ra_b,
				uint32_t N_r2, uint32_t N_c2);
double		compSMfrobenius(double** Ra_s, uint32_t N_sz, double** Ra_m, uint32_t N_r,
				uint32_t N_c);
double		compSSfrobenius(double** Ra_a, uint32_t N_sz, double** Ra_b, uint32_t N_sz2);

/* New lower-triangle principal sub-matrix of the k (ascending) indices
 * (k = -1: n) */
double**	sseSymSbsMatrix(double** Ra_s, uint32_t N_sz, const uint32_t* Na_idx,
				uint32_t N_cnt);
/* New aligned copy of one row of M, without element skip unless it is -1 */
double*		sseRowMatrix(double** Ra_m, uint32_t N_col, uint32_t N_row,
				uint32_t N_skip = (uint32_t)-1);

/* New r x Pr matrix M P' / c x Pc matrix M'P for a sparse P */
double**	multMPt(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_val,
				uint32_t N_rowP, uint32_t N_colP, const uint32_t* Na_rowEnd,
				const uint32_t* Na_colIdx);
double**	multMtP(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_val,
				uint32_t N_rowP, uint32_t N_colP, const uint32_t* Na_rowEnd,
				const uint32_t* Na_colIdx);
/* v'P w for a sparse P with n rows (a null w means v; masked when given) */
double		sseVpPpV(const double* Ra_v, uint32_t N_sz, const double* Ra_val, uint32_t N_colP,
				const uint32_t* Na_rowEnd, const uint32_t* Na_colIdx,
				const double* Ra_w = 0, const double* Ra_mask = 0);
/* New n x n matrix whose values are not set (computes nothing) */
double**	sseVarCovRow(double** Ra_m, uint32_t N_sz, uint32_t N_col);

/* ------------------------------------------------------------------ */
/* Dense Cholesky kernels on rows of a lower triangle.
 *
 * A matrix is reached by its rows: an array of row pointers, or a
 * row-major block with a row stride.  Only the lower triangle (and the
 * diagonal) is read and written; the part above it is never touched.
 * Every element is one chain of operations in a fixed order: the
 * factor's element (i, j) is a_ij - l_i0 l_j0 - l_i1 l_j1 - ... over
 * increasing k, divided by l_jj, its pivot a_jj - l_j0^2 - ... likewise,
 * so the bits do not depend on whether the factor is made by rows or by
 * columns.  These routines never halt and allocate nothing: a failure is
 * a return value for the caller to act on. */

/* Rows of a dense matrix */
struct xRows {
	double* const*	Ra_row;		/* row i at Ra_row[i], or */
	double*			Ra_base;	/* at Ra_base + i N_ld */
	size_t			N_ld;
	xRows(double* const* Ra_r) : Ra_row(Ra_r), Ra_base(0), N_ld(0) {}
	xRows(double* Ra_b, size_t N_stride) : Ra_row(0), Ra_base(Ra_b), N_ld(N_stride) {}
	double* operator[](size_t i) const { return Ra_row ? Ra_row[i] : Ra_base + i * N_ld; }
};

/* When a pivot d of row j fails (a_jj the diagonal entry before the
 * factor): d not above 0, not above R_abs, not above R_rel a_jj (when
 * R_rel is not 0), or, with B_finite, not finite */
struct xCholRule {
	double	R_rel = 0.0;
	double	R_abs = 0.0;
	bool	B_finite = false;
};

/* A = L L' in place, row by row.  Returns n, or the row whose pivot
 * failed (rows from it on are then partly factored).  Na_first, when
 * given, makes it an envelope factor: it receives the column of the first
 * non-zero element of each row, and the zeros before it take no part in
 * any sum.  Ra_piv, when given, receives the pivots (before their square
 * roots) of the rows factored */
uint32_t	cholRows(xRows A, uint32_t N_sz, const xCholRule& X_rule = xCholRule(),
				uint32_t* Na_first = 0, double* Ra_piv = 0);
/* The same, going on past a failed pivot: that row of L (up to and with
 * its diagonal) is zeroed, Ba_drop[row] = 1 (else 0), and the later rows
 * leave its column out; the kept part of L is the factor of the kept
 * principal sub-matrix.  Returns the number of rows left out; the log-
 * determinant of the kept sub-matrix (sum of ln pivot) goes to Rp_logdet */
uint32_t	cholRowsKept(xRows A, uint32_t N_sz, const xCholRule& X_rule, char* Ba_drop,
				double* Rp_logdet = 0);

/* ln det A = sum of 2 ln l_jj, in increasing j, from A's factor */
double		cholLogDet(xRows L, uint32_t N_sz);
/* Column c of L^-1 into y[c..n) (y[c..n) only is read and written):
 * y_i = (e_ci - sum_{c<=k<i} l_ik y_k) / l_ii.  Na_first: an envelope
 * factor's first columns; Ba_drop: rows left out, whose y_i is 0 */
void		cholInvColumn(xRows L, uint32_t N_sz, uint32_t N_col, double* Ra_y,
				const uint32_t* Na_first = 0, const char* Ba_drop = 0);
/* A^-1 = L^-T L^-1 into Ra_out (both triangles), through Y (n rows of n,
 * row c the column c of L^-1; the caller's work, any contents):
 * out_ab = sum_{i>=a} y_a,i y_b,i for b <= a.  Rows left out are 0 in
 * the result (the inverse of the kept sub-matrix) */
void		cholInverse(xRows L, uint32_t N_sz, xRows Y, xRows Ra_out,
				const uint32_t* Na_first = 0, const char* Ba_drop = 0);
/* A^-1 of a positive definite matrix: A's lower triangle becomes its
 * factor (cholRows with the rule and envelope given), then cholInverse
 * into Ra_out; false (Ra_out not written) when a pivot fails */
bool		invPosDef(xRows A, uint32_t N_sz, xRows Y, xRows Ra_out,
				const xCholRule& X_rule = xCholRule(), uint32_t* Na_first = 0);
/* The generalised inverse of a positive semi-definite matrix: A's lower
 * triangle becomes cholRowsKept's factor, Ra_out the inverse of the kept
 * principal sub-matrix (0 in the rows and columns left out); returns the
 * number left out (Ba_drop, Rp_logdet as cholRowsKept) */
uint32_t	invKept(xRows A, uint32_t N_sz, xRows Y, xRows Ra_out, const xCholRule& X_rule,
				char* Ba_drop, double* Rp_logdet = 0);
/* The same without the n x n work: L becomes M = L^-1 in place (by rows
 * from the top, each value multiplied by the reciprocal of the pivot when
 * B_recip, else divided by the pivot), then out = M' M */
void		cholInverseOverL(xRows L, uint32_t N_sz, xRows Ra_out, const char* Ba_drop = 0,
				bool B_recip = false);
/* Kernels of a blocked inverse: a lower-triangular block T becomes T^-1
 * in place, by columns from the last (column c: t_cc = 1 / t_cc, then
 * t_ic = -(sum_{c<p<=i} t_ip t_pc) t_cc over increasing p, rows from the
 * bottom); and a lower-triangular M becomes the lower triangle of M' M in
 * place (row r: sum over the rows t >= r in increasing t, through Ra_row,
 * n values of work) */
void		triInverseByColumns(xRows T, uint32_t N_sz);
void		triGramInPlace(xRows M, uint32_t N_sz, double* Ra_row);
/* Solves L x = b in place (x holds b): x_i = (b_i - sum_k l_ik x_k) / l_ii
 * for i >= N_from, the sum over k >= max(N_from, first_i); x_k for k below
 * N_from is not read (a right side whose first N_from values are 0) */
void		cholForward(xRows L, uint32_t N_sz, double* Ra_x, const uint32_t* Na_first = 0,
				uint32_t N_from = 0);
/* Solves L' x = b in place: by dot products, x_i = (b_i - sum_{k>i} l_ki
 * x_k) / l_ii over increasing k, or (B_axpy) by rows of L from the last,
 * x_i = b_i / l_ii then b_k -= l_ik x_i for k < i */
void		cholBackward(xRows L, uint32_t N_sz, double* Ra_x, bool B_axpy = false);

/* Rank decision and inverse of cross-products A (p x p, row-major, the
 * lower triangle read).  The rows are taken in order through a Cholesky
 * factor of A scaled to a unit diagonal (cholRowsKept): row j is redundant
 * when its pivot, the share of it that the kept rows before it leave
 * unexplained, is at most R_tol; a row whose diagonal is not positive is
 * redundant too.  Ra_inv receives the inverse of the kept rows' block (p x
 * p row-major, 0 in the rows and columns of the redundant ones; through
 * cholInverseOverL with reciprocals, scaled back), Ba_red 1 for a
 * redundant row, 0 else; returns the rank.  Ra_work: p (p + 1) values.
 * Allocates nothing */
uint32_t	rankInverse(const double* A, uint32_t p, double R_tol, double* Ra_inv, char* Ba_red,
				double* Ra_work);

/* Runs fn on ranges covering [0, N), one call per range, with the range's
 * thread index; the ranges may run at once.  A null runner is one call
 * on [0, N) */
typedef void (*fnCholChunk)(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data);
typedef void (*fnCholRunner)(uint32_t N, fnCholChunk H_fn, void* Vp_data);
/* Blocked A = L L' in place (full rows; the lower triangle is read, the
 * part above the diagonal is not touched): diagonal blocks of N_nb
 * columns as cholRows does them, the panel below each block by the
 * forward solve of each of its rows against the block (B_recip: each
 * value multiplied by the reciprocal of its pivot, else divided by the
 * pivot), the trailing lower triangle less the panel's product with
 * itself (utils/gemm.h, the same bits however it is split), the panel
 * rows and the product's rows through the runner.  False when a pivot is
 * not positive or not finite */
bool		cholBlocked(double** A, uint32_t N_sz, uint32_t N_nb, bool B_recip = false,
				fnCholRunner H_run = 0);
/* A^-1 = L^-T L^-1 in place from the lower factor L of full rows (the part
 * above the diagonal must be 0), as full rows: M = L^-1 by column blocks of
 * N_nb from the last (triInverseByColumns on the diagonal block, the block
 * below it the trailing inverse times the panel times the block's
 * inverse), then M' M by row blocks from the first (triGramInPlace on the
 * diagonal block).  The products, the panel rows and the row updates go
 * through the runner (utils/gemm.h: the same bits however they are
 * split); products whose right operand would be large to pack whole are
 * split by columns */
void		cholInverseBlocked(double** A, uint32_t N_sz, uint32_t N_nb, fnCholRunner H_run = 0);
/* The same two on an N x N row-major block of storage: the lower factor
 * L of the symmetric A (its lower triangle read, the part above the
 * diagonal set to 0) in place, false when a pivot is not positive (A is
 * then spent); then L in place becomes A^-1 = L^-T L^-1 (full rows) */
bool		cholDenseInPlace(double* Ra_A, uint32_t N, uint32_t N_nb, fnCholRunner H_run = 0);
void		cholDenseInverseInPlace(double* Ra_A, uint32_t N, uint32_t N_nb, fnCholRunner H_run = 0);

} // namespace PRAXEL

#endif
