// Pathway models of genes and gene sets (--quintar, --proopt, --gesca).
//
// The analysis object keeps the analysable genes (a variant of founder MAF
// above 0) and pathways (at least two such genes).  run() finds the samples
// without a missing phenotype or covariate and performs one fit (run2), or
// under --gesca --gxg one fit per gene pair, each under its own prefix.  A
// fit collapses every gene into one weighted allele-count score per sample,
// lays out the pathways over the scores (under QUINTAR each membership is
// its own variable), appends the covariates, builds the weight pattern and
// hands the data to GeSCA or to the QUINTAR runs: penalty search, true and
// permutation fits, permutation statistics and the result tables.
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
#include "utils/matrices/symsolve.h"

namespace PRAXEL {

class cSetManagerAnalysis;
class cPPPAnalysisV2;
struct _xMaf;
class cPermuter;

typedef std::vector<std::vector<int32_t>>	vvInt32;
typedef std::map<std::string, vStr>			mPathwayGenes;
/* Gene name -> its usable variants (dataset indices) */
typedef std::map<std::string, std::vector<int32_t>>	mQuintarGene;
struct xPathwayFit;

class cQuintarAnalysis : public cAnalysis
{
	cSetManagerAnalysis*	Cp_anaSetMgr;
	cPPPAnalysisV2*	Cp_anaPPP;
	mPathwayGenes	Xm_pathway;		/* analysable pathways, >= 2 genes each */
	mQuintarGene	Xm_gene;		/* genes with their usable variants */

	/* Enters a gene with its usable variants; false when it has none */
	bool	_initGeneDef(const std::map<std::string, std::vector<uint32_t>>& Xm_mgrGene,
				const std::string& S_gene, const _xMaf* Xa_maf, unsigned N_min);
	/* One complete fit over the kept samples (Ba_excl[i] == 0) */
	void	run2(unsigned N_pheno, unsigned N_kept, const char* Ba_excl,
				std::vector<int32_t> Na_pair);
	/* Variables and components of a gene-gene fit (--gesca --gxg) */
	void	_assembleGxG(xPathwayFit& X, const std::vector<int32_t>& Na_pair);
	/* The QUINTAR part of a fit: penalties, true and permutation fits,
	 * statistics, tables */
	void	_runQuintar(xPathwayFit& X);
	/* The GeSCA part of a fit */
	void	_runGesca(xPathwayFit& X);
public:
	/* Collapsed score per kept sample of every gene of Xm_gene whose score
	 * varies; Xm_gene2size gets its variant count.  The vectors are
	 * aligned (free()) and belong to the caller */
	void	_makeGeneSummary(const mQuintarGene& Xm_def, const char* Ba_excl,
				std::map<std::string, double*>& Xm_gene2score,
				std::map<std::string, int32_t>& Xm_gene2size, unsigned N_kept);
	/* Pathway components over the scored genes (one variable per gene under
	 * GeSCA, one per membership under QUINTAR) */
	void	_makePathwaySummary(char B_gesca, std::vector<double*>& Vp_mnfsData,
				std::map<std::string, double*>& Xm_gene2score,
				std::map<std::string, int32_t>& Xm_mnfs2idx,
				std::map<std::string, int32_t>& Xm_gene2size, vStr& Sv_idx2mnfs,
				vStr& Sv_idx2lat, mPathwayGenes& Xm_lat2mnfs,
				std::vector<int32_t>& Nv_pathwayVrt);
	/* Marks the free weights (99) of the variables x components pattern and
	 * returns per component the variable rows of its free weights */
	static vvInt32	_buildMatrixW(char B_gesca, unsigned N_pheno, unsigned N_pathway,
				cStdMatrix& M_W, mPathwayGenes& Xm_lat2mnfs, const vStr& Sv_idx2lat,
				const std::map<std::string, int32_t>& Xm_mnfs2idx, unsigned* Np_nW);
	const mPathwayGenes&	getPathways() const { return Xm_pathway; }
	const mQuintarGene&		getGenes() const { return Xm_gene; }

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

/* Means from linear predictors: identity (1) or inverse logit (2) */
cVector	getmu(const cVector& V_eta, unsigned N_family);
/* Working variances from means: 1 (1) or mu'(1 - mu') (2), mu' kept off 0/1 */
cVector	getvmu(const cVector& V_mu, unsigned N_family);
/* Log-likelihood kernel summed over n samples */
double	getqi(const double* Ra_y, const double* Ra_mu, uint32_t N_sz, unsigned N_family);
/* mldivide(A, b) = (A A)^-1 (A b): utils/matrices/symsolve.h */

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

/* The first two names of a gene-pair line (--gxglist; blanks, tabs, CR and
 * LF separate, further names are ignored); a line with fewer halts as a
 * missing name does.  The line is cut in place */
void	genePairNames(char* S_line, std::string& S_a, std::string& S_b);

} // namespace PRAXEL

#endif
