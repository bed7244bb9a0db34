// Penalised fits of whole genes for the regression analysis (--lasso,
// --pls with gene sets).
//
// LassoFitGenerator fits a lasso path of an outcome on P predictors by
// coordinate descent on standardized data with covariance updates: a
// geometric grid of at most 100 penalties from the largest useful one down
// to 1e-4 of it (0.05 when there are fewer samples than predictors), each
// point started from the previous one, passes over the active set between
// full passes; a predictor's covariance column is computed only when it
// first enters.  The path stops early (from the fifth point on) when R^2
// gains less than 1e-5 of itself or exceeds 0.99999.  A predictor without
// spread over the samples is left out of the fit (coefficient 0).
// Coefficients and penalties come back on the scale of the data.
//
// cgplsone_fit is the iteratively reweighted partial least squares fit of
// an outcome on a design with K components (identity or logistic link).
//
// Everything here runs on the main thread and keeps no state between fits.
#ifndef KORVAN_ANALYSES_LASSO_H
#define KORVAN_ANALYSES_LASSO_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PRAXEL {

/* Points of a lasso path at most */
const int LASSO_MAXPOINT = 100;

/* A fitted lasso path */
struct LassoFit {
	int		N_pred;			/* P */
	int		N_point;		/* points computed */
	std::vector<double>	Ra_intercept;	/* per point */
	/* per point: coefficients of the active predictors in order of
	 * activation (N_pred values per point) */
	std::vector<double>	Ra_coef;
	std::vector<int>	Na_order;		/* predictor of the i-th activation */
	std::vector<int>	Na_active;		/* active count per point */
	std::vector<int>	Na_nonzero;		/* non-zero coefficients per point */
	std::vector<double>	Ra_lambda;		/* penalty per point */
	std::vector<double>	Ra_rsq;			/* R^2 per point */
	int		N_pass;			/* coordinate passes in all */

	/* Coefficient of predictor j at point k on the data's scale */
	double	coef(int k, int j) const;
};

class LassoFitGenerator
{
	uint32_t	N_samp, N_pred;
	std::vector<double>	Ra_x;		/* standardized predictors, P rows of n */
	std::vector<double>	Ra_mean, Ra_norm;
	std::vector<char>	Ba_use;		/* predictor has spread */
	std::vector<double>	Ra_y;
	double		R_ymean, R_ynorm;
public:
	/* Takes the outcome (n values) and the P predictor rows (n values each);
	 * more than 100000 samples halt */
	void	init(const double* Ra_y, double* const* Ra_X, uint32_t N_samp, uint32_t N_pred);
	/* Fits the path into X_fit */
	void	getLassoFit(LassoFit& X_fit);
};

/* Iteratively reweighted PLS of y on the design X (p rows of n values)
 * with K components; kind 0 identity, 1 logistic; prior weights or NULL;
 * stops when the largest relative change of the coefficients (guarded by
 * R_guard) is below R_tol or after N_maxIter - 1 fits.  Writes the p
 * coefficients into Ra_b when given; returns 1 when it converged */
int		cgplsone_fit(int N_kind, const double* Ra_y, double* const* Ra_X, uint32_t N_p,
			uint32_t N_samp, uint32_t N_comp, const double* Ra_prior, double R_tol, double R_guard,
			uint32_t N_maxIter, double* Ra_b = NULL);

} // namespace PRAXEL

#endif
