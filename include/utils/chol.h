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

#include <cstdint>

namespace PRAXEL {

/* A (full, symmetric positive definite) overwritten by L, zeros above */
void		chol(double** Ra_A, uint32_t N_sz);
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

} // namespace PRAXEL

#endif
