// Pathway models of genes and gene sets (--quintar, --proopt, --gesca).
//
// The pathway run itself is not available in this version: the class keeps
// its name and constructor so that the dispatcher reaches it, and run()
// stops with the not-available error naming the option that asked.
//
// The model fits the run is built on are available (analyses/quintar_fit.cpp):
// run_QUINTAR (one phenotype, a penalised GLM of pathway scores with
// ridge-penalised gene weights, by alternating reweighted least squares),
// run_QUINTAR_multi (several continuous phenotypes), the family functions
// and the symmetric solves.  A fit touches only its own state; its random
// start is drawn in one hold of a lock, so concurrent fits are safe.
#ifndef KORVAN_ANALYSES_QUINTAR_H
#define KORVAN_ANALYSES_QUINTAR_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "global/analysis.h"
#include "utils/vector.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"

namespace PRAXEL {

class cSetManagerAnalysis;
class cPPPAnalysisV2;
class cPermuter;

class cQuintarAnalysis : public cAnalysis
{
	cSetManagerAnalysis*	Cp_anaGS;
	cPPPAnalysisV2*	Cp_anaPPP;
public:
	cQuintarAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS, cPPPAnalysisV2* Cp_inpPPP);
	~cQuintarAnalysis() {}
	void	run();
	// ---- permutation runs and penalty searches ----
	/* Fits the GeSCA model of one pathway structure to the observed data and
	 * to every permutation and writes the GeSCA result files (see
	 * gescaPermRun in analyses/pathway_perm.h, which it calls with the
	 * dataset) */
	void	run_GESCA(cPermuter* Cp_perm, char B_formative, unsigned N_perm,
				cStdMatrix& M_Y, cStdMatrix& M_X, cStdMatrix& M_S, vStr& Sa_latent,
				std::vector<std::vector<int>>& Na_wPat, std::vector<int>& Na_ggPath,
				double R_lam1, double R_lam2, vStr& Sa_manifest);
	// ---- end of permutation runs and penalty searches ----
};

/* Family codes of a phenotype in the pathway models */
enum { QUINTAR_NORMAL = 1, QUINTAR_BINOMIAL = 2 };

typedef std::vector<std::vector<int32_t>>	vvInt32;
typedef std::map<std::string, vStr>			mPathwayGenes;

/* Means from linear predictors: identity (1) or inverse logit (2) */
cVector	getmu(const cVector& V_eta, unsigned N_family);
/* Working variances from means: 1 (1) or mu'(1 - mu') (2), mu' kept off 0/1 */
cVector	getvmu(const cVector& V_mu, unsigned N_family);
/* Log-likelihood kernel summed over n samples */
double	getqi(const double* Ra_y, const double* Ra_mu, uint32_t N_sz, unsigned N_family);
/* x = (A A)^-1 (A b) for a symmetric A; empty when the inverse fails */
cVector		mldivide(const cSymMatrix& M_a, const cVector& V_b);
cStdMatrix	mldivide(const cSymMatrix& M_a, const cStdMatrix& M_b);

/* Single-phenotype fit.  Returns the iterations until convergence (>= 1),
 * 0 when the cap was reached, -1 when a solve failed.  The coefficient
 * (P*K) and weight (T) arrays are written only by a converging fit; the
 * deviance (when given) is NaN for a failed or capped fit. */
int		run_QUINTAR(double R_lamG, double R_lamP, const cStdMatrix& M_X, const cStdMatrix& M_Y,
			const vvInt32& Na_link, uint32_t N_samp, const std::vector<int32_t>& Na_family,
			uint32_t N_gene, const vStr& Sa_pwNames, const mPathwayGenes& Xm_pwMap,
			const vvInt32& Na_pwGenes, double* Ra_coef, double* Ra_weight, double* Rp_dev,
			unsigned N_cap);
/* Multi-phenotype fit (P >= 2 continuous phenotypes); also the variances of
 * the intercept and coefficients (K+1) and the residual covariance (P x P) */
int		run_QUINTAR_multi(double R_lamG, double R_lamP, const cStdMatrix& M_X,
			const cStdMatrix& M_Y, uint32_t N_samp, uint32_t N_gene, const vStr& Sa_pwNames,
			const mPathwayGenes& Xm_pwMap, const vvInt32& Na_pwGenes, double* Ra_coef,
			double* Ra_weight, cVector& V_var, cSymMatrix& M_resCov, double* Rp_dev,
			unsigned N_cap);

} // namespace PRAXEL

#endif
