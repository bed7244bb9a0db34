// Multivariate normal (and Student t) rectangle probabilities by Genz's
// MVTDST method: variable reordering with a pivoted Cholesky factor,
// separation of variables onto the unit cube, and randomised Korobov
// lattice rules with antithetic points; one and two variables by closed
// forms.
//
// pmnorm(x, n, R) = P(|Z_1| <= x, ..., |Z_n| <= x) for a standard normal
// vector with correlations R (lower triangle read, diagonal taken as 1).
//
// Reentrant: all working storage belongs to the call (an xMvtState record)
// and the lattice tables are read-only.  The lattice shifts are drawn from
// the program-wide generator (cKorvanRandom::getDouble): n - 1 draws per
// randomised rule for n >= 3, none for n <= 2, so a run with the same seed
// and the same earlier draws repeats every value bit for bit.  Cost: about
// n^2 per integrand evaluation, at most 25000 evaluations per pmnorm call.
#ifndef KORVAN_UTILS_MVNORM_H
#define KORVAN_UTILS_MVNORM_H

#include <cstdint>

namespace PRAXEL {

/* Working state of one mvtdst_ computation (what the published package
 * keeps in SAVE and COMMON blocks) */
struct xMvtState {
	int		N;			/* number of variables */
	int		NU;			/* degrees of freedom (<= 0: normal) */
	double	SNU;		/* sqrt(NU) */
	int		IVLS;		/* integrand evaluations so far */
	/* Sorted limits, shifts, codes and packed factor (mvsort_) */
	double*	A;
	double*	B;
	double*	DL;
	double*	COV;		/* N(N+1)/2, row by row with diagonal */
	double*	Y;			/* expected values (mvsort_); samples (mvvlsb_) */
	int*	INFI;
	/* Lattice driver */
	double*	VK;			/* generator vector */
	double*	X;			/* current point */
	double*	R;			/* random shift */
	int*	PR;			/* permutation */
	int		SAMPLS;
	int		NP;
	double	VAREST;
};

/* Integrand of the lattice driver: NF values F at the point W of N dims */
typedef void (*mvtIntegrand)(int* N, double* W, int* NF, double* F, xMvtState* Xp_st);

/* P(|Z_i| <= x for all i), or 0 when the package reports status 2 or 3 */
double	pmnorm(double R_x, unsigned int N_n, double** Ra_R);

/* The package: every argument by address, as published */
void	mvtdst_(int* N, int* NU, double* LOWER, double* UPPER, int* INFIN,
	double* CORREL, double* DELTA, int* MAXPTS, double* ABSEPS, double* RELEPS,
	double* ERROR, double* VALUE, int* INFORM);
void	mvints_(int* N, int* NUIN, double* CORREL, double* LOWER, double* UPPER,
	double* DELTA, int* INFIN, int* ND, double* VL, double* ER, int* INFORM,
	xMvtState* Xp_st);
void	mvsubr_(int* N, double* W, int* NF, double* F, xMvtState* Xp_st);
void	mvsort_(int* N, double* LOWER, double* UPPER, double* DELTA,
	double* CORREL, int* INFIN, double* Y, int* PIVOT, int* ND, double* A,
	double* B, double* DL, double* COV, int* INFI, int* INFORM);
void	mvswap_(int* P, int* Q, double* A, double* B, double* D, int* INFIN,
	int* N, double* C);
void	mvspcl_(int* ND, int* NU, double* A, double* B, double* DL, double* COV,
	int* INFI, double* SNU, double* VL, double* ER, int* INFORM);
void	mvvlsb_(int* N, double* W, double* R, double* DL, int* INFI, double* A,
	double* B, double* COV, double* Y, double* DI, double* EI, int* ND,
	double* VALUE);
void	mvkbrv_(int* NDIM, int* MINVLS, int* MAXVLS, int* NF, mvtIntegrand FUNSUB,
	double* ABSEPS, double* RELEPS, double* ABSERR, double* FINEST, int* INFORM,
	xMvtState* Xp_st);
void	mvkrsv_(int* NDIM, int* KL, double* VALUES, int* PRIME, double* VK,
	int* NF, mvtIntegrand FUNSUB, double* X, double* R, int* PR, double* FS,
	xMvtState* Xp_st);
void	mvlims_(double* A, double* B, int* INFIN, double* LOWER, double* UPPER);
double	mvphi_(double* Z);
double	mvphnv_(double* P);
double	mvstdt_(int* NU, double* T);
double	mvtdns_(int* NU, double* X);
double	mvbvt_(int* NU, double* LOWER, double* UPPER, int* INFIN, double* CORREL);
double	mvbvn_(double* LOWER, double* UPPER, int* INFIN, double* CORREL);
double	mvbvu_(double* SH, double* SK, double* R);
double	mvbvtl_(int* NU, double* DH, double* DK, double* R);
double	mvchnv_(int* N, double* P);
double	mvchnc_(double* LKN, int* N, double* P, double* R);

} // namespace PRAXEL

#endif
