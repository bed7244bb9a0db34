// Symmetric eigendecomposition and the routines built on it.
//
// EIGENDECOMPOSITION is the eigensolver of the system: it takes a symmetric
// matrix in lower-triangle rows (utils/memmgr.h), leaves it unchanged, and
// returns its eigenvalues in descending order with negative and negligible
// values (below 2^-52 times the largest magnitude) set to 0, and optionally
// the eigenvectors, one per row or, with transposeV, one per column.  A
// decomposition that does not converge writes the input as
// "eigen.failed.mat" and halts, unless a flag pointer is given, in which
// case it returns null.  Cost: 4/3 n^3 flops for the reduction, and with
// eigenvectors divide and conquer on the tridiagonal form (products of at
// most 1/3 n^3 flops below the top merge, whose products of 2 n^3 combine
// rows already taken back to the full matrix; QL rotations up to order 64)
// and 2 n^3 for the back-transformation.  Memory beside the input and the
// result: at most 2 n^2 doubles (the n x n work block with the reflections,
// then the halves' eigenvectors with the reflections and half-order work
// rows, then the top merge's two n x n blocks), a given-away input freed as
// soon as it is copied; the reduction is blocked, and every stage runs on
// the worker pool when --thread asks for more than one thread and the call
// is not made from inside a running pool job.  The results are the same
// bits for every thread count on one machine; machines with and without
// fused multiply-add may differ in the last bits.  No routine here keeps
// state between calls.
//
// The other solvers work on full square rows; those marked so overwrite
// their input.  Eigenvalue vectors are new aligned arrays (free()), matrices
// new row-pointer storage (deallocMatrix with a non-null flag).
#ifndef KORVAN_UTILS_EIGEN_H
#define KORVAN_UTILS_EIGEN_H

#include <cstdint>

namespace PRAXEL {

/* The system's eigensolver (see above).  Form with a flag: null on failure,
 * *Bp_flag set to 1 on return otherwise */
double*		EIGENDECOMPOSITION(double** Ra_S, int N_sz, char* Bp_flag, double*** Rp_V,
				char B_transposeV, char B_noSort);
double*		EIGENDECOMPOSITION(double** Ra_S, int N_sz, double*** Rp_V = 0,
				char B_transposeV = 0, char B_noSort = 0);
/* EIGENDECOMPOSITION(S, n, V) of a matrix the caller gives away (lower-
 * triangle or full rows of _sseMatrix storage): S is freed as soon as it is
 * copied into the work rows, so it is not alive beside the work space.  The
 * same values and vectors; a failure returns null without writing or
 * halting (S is gone: a caller that can remake it hands it to
 * EIGENDECOMPOSITION, which fails the same way and reports it) */
double*		eigenDecompSpent(double** Ra_S, int N_sz, double*** Rp_V, double** Rp_raw = 0);
/* EIGENDECOMPOSITION(S, n, V) that also gives, with Rp_raw, a new aligned
 * array of the eigenvalues in the same order before the cut to 0 of the
 * negative and negligible ones (eigenDecompSpent takes it too); a failure
 * writes the input out and halts as EIGENDECOMPOSITION does */
double*		eigenDecompRaw(double** Ra_S, int N_sz, double*** Rp_V, double** Rp_raw);

/* Pseudo-inverse of a symmetric matrix (lower-triangle rows) through its
 * eigendecomposition: *Rp_out = V diag(q) V' in lower-triangle rows, q_i = 0
 * below 2^-52 times the largest eigenvalue, 1/lambda_i otherwise; returns 1 */
int			EDinverse(double** Ra_S, uint32_t N_sz, double*** Rp_out, uint32_t* Np_rank = 0);
/* New full n x n square root V diag(sqrt lambda) V' (same cut-off) */
double**	sqrtMatrix(double** Ra_S, uint32_t N_sz, char B_unused = 0);
/* The same from a given decomposition (eigenvectors one per column); e is
 * overwritten by the square roots used */
double**	sqrtMatrixEV(double** Ra_V, double* Ra_e, uint32_t N_sz, char B_unused = 0);
/* Lower triangle of V diag(q) V' in n x n rows (zeros above), q as in
 * EDinverse, written back into e */
double**	eigenInvSymMatrix(double** Ra_V, double* Ra_e, uint32_t N_sz);

/* Householder reduction of a full symmetric A (overwritten by the
 * transformation) to tridiagonal form: d diagonal, e sub-diagonal, e[0] = 0 */
void		tred2_dbl(double** Ra_A, int N_sz, double* Ra_d, double* Ra_e);
/* QL with implicit shifts on the output of tred2_dbl; eigenvectors one per
 * column of z; 0 on success, 1 after 200 iterations on one value */
int			tqli_dbl(double* Ra_d, double* Ra_e, int N_sz, double** Ra_z);
void		tred2(double** Ra_A, int N_sz, double* Ra_d, double* Ra_e);
void		sseTred2(double** Ra_A, int N_sz, double* Ra_d, double* Ra_e);
int			tqli(double* Ra_d, double* Ra_e, int N_sz, double** Ra_z);
/* Eigenvalues-only reduction (A overwritten) */
void		tred1(int N_sz, double** Ra_A, double* Ra_d, double* Ra_e);
/* Eigenvalues only, at most 100 iterations; on success sorts d by
 * descending absolute value and returns 0, otherwise 1 */
int			tqli1(int N_sz, double* Ra_d, double* Ra_e);
/* QL without the initial shift of e (e_i couples i and i+1), 30 iterations;
 * non-convergence writes "d.tqli2" and "e.tqli2" and halts */
int			tqli2(double* Ra_d, double* Ra_e, int N_sz, double** Ra_z, char B_vectors);
/* Eigenvalues of A (overwritten) by descending absolute value: a new array
 * of n + 1 values whose first n are the eigenvalues */
double*		eigen(double** Ra_A, int N_sz, char* Bp_failed);
/* tred2 + tqli on a copy of A; sorted by descending absolute value */
double*		eigenDecomp(double** Ra_A, int N_sz, char* Bp_failed, double*** Rp_V,
				char B_byRow, char B_clipNegative);
/* Square root V diag(sqrt max(lambda, 0)) V' of A (unchanged) */
double**	eigenInvMatrix(double** Ra_A, int N_sz);
/* The unscaled forward reduction of EIGENDECOMPOSITION, with progress */
void		trdg(double** Ra_A, int N_sz, double* Ra_d, double* Ra_e);
/* QL on trdg's output (e_i couples i and i+1), z rotated by columns unless
 * noVectors; 1 on failure; then the cut-offs */
int			getEvEx(double** Ra_z, double* Ra_d, double* Ra_e, int N_sz, char B_clipNegative,
				char B_noVectors);
/* trdg, accumulation, getEvEx on a copy of A; eigenvalues unsorted,
 * eigenvectors one per column (rows with transposeV); null for n = 0 */
double*		eigenDecomp2(double** Ra_A, int N_sz, char* Bp_failed, double*** Rp_V,
				char B_transposeV, char B_clipNegative);
/* Classical Jacobi without eigenvectors (A overwritten); *Rp_out = new
 * vector of the diagonal; returns 1 */
int			jcbi(double** Ra_A, double** Rp_out, int N_sz, double R_tol, int N_maxLoop);
/* The k largest eigenvalues by power iteration with deflation (A
 * overwritten), by descending absolute value */
/* Seconds the threads of the decomposition's team spun waiting for one
 * another since the process started */
double		evTeamSpunSeconds();
double*		EVpower(double** Ra_A, int N_sz, int N_k, double R_tol);
/* Lanczos iteration without reorthogonalisation (A unchanged) */
double*		EVlanczos(double** Ra_A, int N_sz, int N_step, uint32_t* Np_count,
				uint32_t N_max, double R_tol);

} // namespace PRAXEL

#endif
