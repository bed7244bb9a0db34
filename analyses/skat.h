// Kernel (SKAT) and optimal unified kernel-burden (SKAT-O) statistics of one
// gene, and the moment-matching and integration routines they share with
// the score-level meta-analysis.
//
// Every route of SKAT-O (continuous phenotype, score covariance, the two
// multi-phenotype forms) reduces to the same variant-space problem: a vector
// t of the gene's weighted, scaled scores (m values, or m K in the
// heterogeneous form) and the covariance M of t under the null.  With
// R_rho = (1 - rho) I + rho 1 1' the statistic of one rho is
// Q_rho = t' R_rho t and its null law is the mixture whose traces are those
// of R_rho M: for the continuous route M = G'PG (G the weighted genotypes,
// P the null projection), so tr((K_rho P)^k) = tr((R_rho M)^k) with
// K_rho = G R_rho G', and the residual mixture follows from M alone, so no
// sample-space matrix (nor P^(1/2)) is ever formed.  Cost per gene:
// R m^3 for the kernel traces and m^3 for the residual, independent of the
// sample count.
//
// Moment matching (liuCov, liuCovSS, liuTraces) follows Liu, Tang and Zhang
// (2009) with the kurtosis-matched central form when s1^2 <= s2.  The SKAT-O
// p-value integrates the residual law over a one-df chi-square (Lee, Wu and
// Lin 2012) by adaptive quadrature with two retries.
//
// All functions are reentrant and run on the calling thread, except the
// products that liuCov forms itself (threaded row-split products on the
// pool).  Records are heap objects released with delete (arrays of them
// with delete[] after releasing each record); the rho grid is an aligned
// array released with free().
#ifndef KORVAN_ANALYSES_SKAT_H
#define KORVAN_ANALYSES_SKAT_H

#include "global/settings_genetest.h"

#include <cstdint>

namespace PRAXEL {

struct _xIntgInp;

/* Moment-matching record of one quadratic form */
struct _xLiuCov {
	double	muX;		/* mean of the matched chi-square, df + ncp */
	double	sigmaX;		/* its standard deviation */
	double	muQ;		/* mean of the form, tr(A) */
	double	sigmaQ;		/* standard deviation of the form, sqrt(2 tr(A^2)) */
	double	df;			/* degrees of freedom of the matched chi-square */
	double	ncp;		/* its noncentrality */
	double	tr2;		/* tr(A^2) */
	double	tr3;		/* tr(A^3) */
	double	tr4;		/* tr(A^4) */
	double	stat;		/* the statistic of this rho (SKAT-O only) */
	double	pval;		/* its p-value (SKAT-O only) */
};

/* Integrand data of the SKAT-O integral; arrays borrowed from the caller */
struct _xOptimalInp {
	double*		Ra_q;			/* quantiles q_rho */
	double*		Ra_tau;			/* tau_rho */
	double*		Ra_rho;			/* the grid */
	double		R_muQ;			/* mean of the residual form */
	double		R_sdQ;			/* sqrt(VarQ) */
	double		R_sdRemain;		/* sqrt(VarRemain) */
	_xLiuCov*	Xp_res;			/* record of the residual mixture */
	uint32_t	N_rho;
};

/* A new record from the mean and the traces of A^2, A^3, A^4 */
_xLiuCov*	liuTraces(double R_tr1, double R_tr2, double R_tr3, double R_tr4);
/* Record of the n x n full matrix A; A null: A = S2 S1 (two symmetric
 * matrices in lower-triangle rows, threaded product); A2 null: A2 = A A
 * (threaded product).  c1, when a number, is the mean.  Matrices formed
 * here are released here */
_xLiuCov*	liuCov(double** Ra_S1, uint32_t N_n, double** Ra_S2, double** Ra_A,
				double** Ra_A2, double R_c1);
/* The same for A and A2 = A A both symmetric in lower-triangle rows */
_xLiuCov*	liuCovSS(double** Ra_A, double** Ra_A2, uint32_t N_n, double R_c1);
/* Upper tail of the matched law at a value q of the form */
double		liuPval(double R_q, const _xLiuCov* Xp_rec);
/* Value of the form whose matched p-value is p (+inf when 1 - p is 1) */
double		qLiu(double R_p, const _xLiuCov* Xp_rec);
/* Lower tail P(X <= x) of the noncentral chi-square, 0 below 0 and 1 at
 * +inf; NaN for NaN input or an invalid df */
double		ncxLower(double R_x, double R_df, double R_ncp);

/* Integrand of the SKAT-O integral (callback of integrate()) */
void		integrateOptimal(double* Ra_x, int N_n, _xIntgInp* Xp_inp);
/* 1 - the integral by the three-step quadrature, bounded above by
 * R pmin and kept within [0, 1] */
double		optimalPvalue(_xOptimalInp* Xp_inp, double R_pmin);

/* The rho grid from the option values: N_div >= 1 gives k/(N_div - 1)
 * (N_div = 1: the single 0); else S_divs (non-null) is a comma-separated
 * list of values in [0, 1] (empty elements read as 0); else the eight
 * default values.  Halts "[%d]th optimal weight [%s] is invalid" on an
 * element that is no number in full, a number outside [0, 1] or an empty
 * list */
double*		makeRhoGrid(int N_div, const char* S_divs, uint32_t& N_rho);
/* The grid of --skatondiv / --skatodivs as the settings give them */
double*		getOptimalRhos(const xRhoGridSettings& X_grid, uint32_t& N_rho);

/* rho A1 + (1 - rho) A2 and rho^2 B1 + rho (1 - rho) B2 + (1 - rho)^2 B3
 * (a x a full rows, new storage) */
double**	rho1(double R_rho, double** Ra_A1, double** Ra_A2, uint32_t N_a);
double**	rho2(double R_rho, double** Ra_B1, double** Ra_B2, double** Ra_B3,
				uint32_t N_a);

/* One gene's SKAT-O in variant space: t (m values), M its null covariance
 * (m x m full rows), Mz the Gram matrix Z'Z of the residual mixture (null:
 * M).  Returns R records (stat and pval filled) and writes the best rho
 * (the first of ties) and the p-value, both NaN when no rho gave a
 * p-value.  A rounding-negative VarRemain is taken as 0 */
_xLiuCov**	skatoVariantSpace(const double* Ra_t, double** Ra_M, double** Ra_Mz,
				uint32_t N_m, const double* Ra_rho, uint32_t N_rho,
				double* Rp_bestRho, double* Rp_pval);
/* Releases the R records of skatoVariantSpace and the array */
void		releaseLiuRecords(_xLiuCov** Xa_rec, uint32_t N_rho);

/* SKAT p-value of the scaled statistic: Davies at an accuracy relative to
 * the p-value (daviesRel: the saddlepoint past its reach), and the Liu
 * approximation when Davies gives <= 0 (*Bp_liu set to 1, else 0) */
double		skatPvalue(double R_q, double* Ra_lambda, uint32_t N_m, char* Bp_liu);
/* Eigenvalues (descending) of the row covariance of the m x n matrix X
 * (divisor n - 1); new aligned array */
double*		covEigen(double** Ra_X, uint32_t N_m, uint32_t N_n);

/* Brown's combination of n p-values with correlation r (n x n full rows):
 * -2 sum ln p against a scaled chi-square whose variance is
 * 4 n + 2 sum_{i>j} T(r_ij), with Kost and McDermott's T1 (into *Rp_r1)
 * and T2 (into *Rp_r2) */
void		brownCombine(const double* Ra_p, double** Ra_r, uint32_t N_p,
				double* Rp_r1, double* Rp_r2);
/* The n_d division values 0, 1/(n_d - 1), ... (running sum); new aligned */
double*		rodvelxDivisions(uint32_t N_div);

} // namespace PRAXEL

#endif
