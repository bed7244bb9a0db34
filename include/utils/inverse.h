// Dense inverses on raw row-pointer storage (utils/memmgr.h): the inverse
// of a symmetric matrix through an LU decomposition solved column by column
// (on the worker pool when threads are available), the sweep-operator
// inverse of a general square matrix, the triangular solvers they share, and
// Kronecker products.
//
// Inputs are never modified.  Results are new full-storage matrices owned by
// the caller (deallocMatrix with a non-null flag), or null on the failures
// stated.  LU storage holds U on and above the diagonal and the multipliers
// of the unit lower-triangular L below it.
//
// Generalised-inverse switch: when a symmetric inverse falls back to the
// pseudo-inverse, the switch is set (switchOnGinv), and the rest of the run
// takes --ginv as given (ginvSwitchedOn).  That is the only shared state of
// the linear algebra; the switch is an atomic flag only ever set, and the
// fallback's dump file "SVD.inv.cor" is written by one thread at a time.
#ifndef KORVAN_UTILS_INVERSE_H
#define KORVAN_UTILS_INVERSE_H

#include <cstdint>
#include <vector>

namespace PRAXEL {

/* Inverse of a symmetric matrix in full storage: closed forms for orders 1
 * and 2 (null when singular), LU with a column solve for larger orders
 * (threaded when B_thread is set and --thread is above 1), falling back to
 * the pseudo-inverse (--ginv on, "SVD.inv.cor" written) */
double**	invSymMat(double** Ra_A, uint32_t N_sz, char B_thread = 1);
/* The same for lower-triangle input */
double**	SinvSymMat(double** Ra_S, uint32_t N_sz, char B_thread = 1);
/* New LU storage of a symmetric matrix (full / lower-triangle storage), or
 * null when a pivot is zero or a multiplier is not a number */
double**	symLUdecomp(double** Ra_A, uint32_t N_sz);
double**	SsymLUdecomp(double** Ra_S, uint32_t N_sz);
/* Solves A x = e_i into Ra_out; 0, or -1 when U has a zero pivot */
int			symLUsolve(double** Ra_LU, uint32_t N_col, double* Ra_out, uint32_t N_sz);
/* y = L^-1 e_i (unit lower-triangular forward substitution) */
void		LTsolve(double** Ra_LU, double* Ra_y, uint32_t N_sz, uint32_t N_col);
/* y = U^-1 y, each value also written into Ra_out; 0, or -1 on a zero pivot */
int			UTsolve(double** Ra_LU, double* Ra_y, uint32_t N_sz, double* Ra_out);

/* Work record of the threaded column solve (shared data of LUsolve) */
struct xLUsolve {
	uint32_t	N_sz;		/* order */
	double**	Ra_res;		/* result rows: column i of the inverse into row i */
	double**	Ra_LU;		/* LU storage, read only */
	uint32_t	N_pass;		/* passes handed out (distributor state) */
};
/* Worker-pool distributor and thread function of the column solve; a slot
 * is two uint32_t: the first column and the end of the thread's range */
int			LUdist(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
				void* Vp_shareData, uint32_t* Na_waitQueue);
int			LUsolve(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);

/* Sweep-operator inverse of a square matrix, or null when a pivot is zero;
 * the determinant, when asked, receives the product of the pivots.  The
 * general form sweeps pivots first..last (-1: n - 1); the debug flag is not
 * used. */
double**	SO_invMatrix(double** Ra_M, uint32_t N_sz);
double**	SO_invMatrix(double** Ra_M, uint32_t N_sz, double* Rp_det);
double**	SO_invMatrix(double** Ra_M, uint32_t N_sz, int N_first, int N_last,
				double* Rp_det, char B_debug);
double**	dbgSO_invMatrix(double** Ra_M, uint32_t N_sz);
/* The inversion routine of the general kind */
typedef double** (*fnInvMatrix)(double** Ra_M, uint32_t N_sz);
fnInvMatrix	getInvMethod();

/* New (rA rB) x (cA cB) matrix A (x) B */
double**	krnkMM(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b, uint32_t N_rB,
				uint32_t N_cB);
/* New lower-triangle A (x) B of two symmetric matrices */
double**	krnkSS(double** Ra_a, uint32_t N_szA, double** Ra_b, uint32_t N_szB);
/* New lower-triangle A (x) I_m */
double**	krnkSI(double** Ra_a, uint32_t N_szA, uint32_t N_m);

/* Helpers kept for completeness */
/* New copy (plain rows, deallocMatrix with a null flag) of a block */
double**	subsetMatrix(double** Ra_M, uint32_t N_row0, uint32_t N_nrow, uint32_t N_col0,
				uint32_t N_ncol);
/* Gauss-Jordan inverse without pivoting, or null on a zero pivot */
double**	GJ_invMatrix(double** Ra_M, uint32_t N_sz);
/* In-place Doolittle factorisation; returns M, or null on a zero pivot */
double**	LUdecomp(double** Ra_M, uint32_t N_sz);
/* In-place elimination keeping the multipliers below the diagonal */
void		LU(double** Ra_M, uint32_t N_sz);
/* Unit lower-triangular forward substitution for b / for e_i */
void		Unit_Lower_Triangular_Solve(double** Ra_L, const double* Ra_b, double* Ra_x,
				uint32_t N_sz);
void		Unit_Lower_Triangular_Solve2(double** Ra_L, uint32_t N_col, double* Ra_x,
				uint32_t N_sz);
/* Back substitution (the count argument is not used); -1 on a zero pivot */
int			Upper_Triangular_Solve(double** Ra_U, uint32_t N_unused, const double* Ra_b,
				double* Ra_x, uint32_t N_sz, double* Ra_out);

/* Inverse of a square K x K matrix (row-major) by Gauss-Jordan with
 * partial pivoting into Ra_inv (K x K); false when a pivot is zero or not
 * a number */
bool		invGaussJordan(std::vector<double> Ra_A, uint32_t N_sz, std::vector<double>& Ra_inv);

/* Pseudo-inverse of a symmetric p x p matrix (full rows) into Ra_out (p x
 * p) through the eigendecomposition, inverting the eigenvalues above the
 * largest times p times the machine epsilon (their number in *Np_rank);
 * false when the matrix has rank 0 or holds no numbers */
bool		invPseudoEigen(const double* Ra_A, uint32_t N_sz, double* Ra_out, uint32_t* Np_rank);

/* Sets the generalised-inverse switch (thread-safe); ginvSwitchedOn tells
 * whether an inverse set it, clearGinvSwitch clears it (a test's end) */
void		switchOnGinv();
bool		ginvSwitchedOn();
void		clearGinvSwitch();
/* Writes the fallback pseudo-inverse as "SVD.inv.cor", one thread at a time */
void		exportGinvFallback(double** Ra_inv, uint32_t N_sz);

} // namespace PRAXEL

#endif
