// Truncated ridge regression (--tridge).
//
// A ridge-penalised logistic regression of one dichotomous phenotype on
// every variant of the dataset at once (an unpenalised intercept, penalty
// lambda sum b_j^2), fitted by Newton-Raphson in weighted least-squares
// form along a decreasing geometric grid of 100 lambdas (1000 to 0.001,
// warm starts), combined with a truncation of the coefficients whose
// magnitude falls below tau (100 values, 1 to 0.001).  Five-fold
// cross-validation (cases and controls split in list order, no random
// draws) on the held-out negative log-likelihood chooses (tau, lambda);
// the run logs the choice and writes no file.
//
// Each Newton step solves the penalised normal equations in the primal
// (k x k, k penalised columns) when k + 1 < n, else in the dual (n x n):
// there the Gram matrix G'G of the fold is formed once and every step only
// rescales it by the working weights, so a step costs one n x n Cholesky
// factorisation (blocked, trailing updates by the GEMM engine).  A dataset
// of dosages enters with its dosages.  Missing genotypes (dosages) enter as
// twice the variant's allele frequency.  The folds run
// on the worker pool, one fold a thread; the values do not depend on the
// thread count.
#ifndef KORVAN_ANALYSES_TRIDGE_H
#define KORVAN_ANALYSES_TRIDGE_H

#include "global/analysis.h"

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cTridgeAnalysis : public cAnalysis
{
public:
	cTridgeAnalysis(cIO* Cp_inpIO);
	~cTridgeAnalysis() {}
	void	run();
};

/* Penalised columns G (k rows of n samples, row major) with their penalty
 * weights (k values, > 0) and the 0/1 outcome y; the intercept is the one
 * unpenalised column */
struct xRidgeData {
	uint32_t			N_k, N_n;
	std::vector<double>	Ra_G;
	std::vector<double>	Ra_w;
	std::vector<double>	Ra_y;
};

/* Coefficient path over the lambdas: one row per lambda of k + 1 values
 * (intercept first).  Every fit starts from the previous one (zero for the
 * first); a step ends the Newton iterations when sum |b' - b| < tolerance
 * or after N_maxIter steps */
std::vector<double>	funRidgePath(const xRidgeData& X_d, const std::vector<double>& Ra_lambda,
						double R_tol, uint32_t N_maxIter, bool B_verbose);

/* The folds of K-fold cross-validation: cases and controls each in list
 * order, fold u holding list positions floor(u m / K + 0.5) up to
 * floor((u + 1) m / K + 0.5); halts when y holds other values than 0 and 1
 * or there are fewer cases or controls than folds */
std::vector<std::vector<uint32_t>>	tridgeFolds(const std::vector<double>& Ra_y, uint32_t N_fold);

/* The cross-validated choice: tau and lambda indices of the smallest mean
 * held-out negative log-likelihood (first in (tau, lambda) order on ties)
 * and that score */
struct xTridgeChoice { uint32_t N_tau, N_lambda; double R_score; };
xTridgeChoice	funCvTrRidge(const xRidgeData& X_d, const std::vector<double>& Ra_lambda,
					const std::vector<double>& Ra_tau, uint32_t N_fold, double R_tol, uint32_t N_maxIter,
					std::vector<double>* Rp_finalPath);

/* The geometric grid exp(ln(start) + i (ln(0.001) - ln(start)) / 99) */
std::vector<double>	tridgeGrid(double R_start);

} // namespace PRAXEL

#endif
