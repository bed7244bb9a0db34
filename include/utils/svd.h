// Singular value decomposition, the pseudo-inverse of a symmetric matrix built
// on it, the one-column decomposition and the transposition helpers.
//
// The decomposition is the Golub-Reinsch algorithm (Householder
// bidiagonalisation, implicit-shift QR): A = U diag(w) V' for an m x n A held
// in row-pointer storage (utils/memmgr.h).  U (m x n) overwrites A, w receives
// the n singular values (non-negative, unsorted) and V, n x n supplied by the
// caller, the right singular vectors as its columns.  At most 30 iterations
// are spent on each singular value; non-convergence is reported by the
// return value only.  No routine keeps state between calls.
#ifndef KORVAN_UTILS_SVD_H
#define KORVAN_UTILS_SVD_H

#include <cstdint>

namespace PRAXEL {

/* sqrt(a^2 + b^2) without destructive overflow or underflow */
double	pythag(double R_a, double R_b);

/* A = U diag(w) V' for an m x n A; true on success, false when a value did
 * not converge; nothing is done (true) when m or n is below 1 */
bool	SingularValueDecomposition(double** Ra_A, int N_m, int N_n, double* Ra_w, double** Ra_V);
/* The same for a square A of order n */
bool	SingularValueDecomposition(double** Ra_A, int N_sz, double* Ra_w, double** Ra_V);
/* The same with the order last; 1 or 0; n = 0 halts */
int		SVDcmp(double** Ra_A, double* Ra_w, double** Ra_V, int N_sz);
/* The same for orders up to 11 only (larger orders halt) */
int		SVDcmp2(double** Ra_A, double* Ra_w, double** Ra_V, int N_sz);

/* One-column decomposition of x (m values, overwritten by the left singular
 * vector); w receives the signed singular value; 0 when m < 1 */
int		dsvd(double* Ra_x, int N_sz, double* Rp_w);

/* Pseudo-inverse of a symmetric A (full storage, unchanged): *Rp_out = new
 * n x n full rows; N_rank, when given, receives the number of inverted
 * singular values; returns the decomposition's success flag (the result is
 * formed either way) */
bool	SVDinverse(double** Ra_A, uint32_t N_sz, double*** Rp_out, uint32_t* Np_rank = 0);

/* New c x r transpose of an r x c matrix (aligned rows) */
double**	transpose(double** Ra_M, uint32_t N_row, uint32_t N_col);
/* In-place transpose of a square matrix; r != c halts */
void		transposeSelf(double** Ra_M, uint32_t N_row, uint32_t N_col);

} // namespace PRAXEL

#endif
