// Multi-phenotype family QLS test (--mfqls): P phenotypes at once against
// one variant, a window of consecutive variants (--mqlsconsec) or a gene
// (--set, --setconsec, --setrandom), writing "extended.qls.res".
//
// Set-up (constructor, main thread): the analysis samples (no phenotype
// or covariate missing; with --imputepheno no covariate missing, a missing
// phenotype counting 0), the P x n phenotype matrix (prevalence coding:
// case 1, control -K/(1-K); --blup: as held; otherwise the residual of a
// variance-component fit per phenotype), with --fqls the P x n type-I and
// (proband data) type-II family phenotypes (analyses/fqls.h, the
// multi-phenotype rules), each row centred by its own sum times
// w = Kc^-1 1 / (1'Kc^-1 1), and per matrix M the inverse of M Kc M'.
//
// Per set of q kept variants (G the q x n genotype rows, Sigma their
// covariance, D = M G'): STAT = d'(Sigma^-1 (x) V)d = tr(Sigma^-1 D'VD),
// chi-square on q P degrees of freedom (rank(Sigma) P when Sigma needed
// the generalised inverse); one variant: u'Vu / s^2 on P.
//
// Cost: the inverse of Kc once (family blocks under --kinship), then per
// set O(q n (P + q)) and a q x q inverse.  Single variants, windows and
// genes are spread over the worker pool, each thread writing only the
// results of its own sets; the rows are written in set order by the main
// thread, so the file does not depend on --thread (but the TIME text).
#ifndef KORVAN_ANALYSES_MFQLS_H
#define KORVAN_ANALYSES_MFQLS_H

#include "global/analysis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

class cSetManagerAnalysis;
class cVariantMap;
class cVariantBlock;

/* Result of one tested set: statistic and p-value of the phenotype, type-I
 * and type-II matrices (NaN when not formed) and the generalised-inverse
 * flag */
struct _xMqlsRes {
	double	R_stat[3];
	double	R_pval[3];
	char	B_ginv;
};

/* Scratch of one thread's sets: the genotype block and rows, reused */
struct xMfqlsWork {
	cVariantBlock*		Cp_blk;
	std::vector<double>	Ra_G, Ra_mean, Ra_D, Ra_E;
};

class cMFqlsAnalysis : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;
	/* phenotype matrices (P x n, row-major): phenotypes, type I, type II */
	std::vector<std::vector<double>>	Ra_mat;
	/* their variance inverses (P x P, full) */
	std::vector<std::vector<double>>	Ra_vinv;
	/* the same with the variance of the calls as coded on X and Y (a
	 * male's 0/2 calls, no Y in another sample; empty when the dataset has
	 * no such variant), and the per-sample scales s of the analysis
	 * samples: sqrt(2) for a male, on Y 0 for another sample */
	std::vector<std::vector<double>>	Ra_vinvX, Ra_vinvY;
	std::vector<double>	Ra_sX, Ra_sY;
	uint32_t	N_pheno;
	uint32_t	N_anaSamp;
	/* data indices of the analysis samples */
	std::vector<uint32_t>	Na_ana;
	cSetManagerAnalysis*	Cp_anaGS;
	cVariantMap*	Cp_vrtMap;
public:
	cMFqlsAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr, cSetManagerAnalysis* Cp_inpGS, cVariantMap* Cp_inpvrtMap);
	~cMFqlsAnalysis() {}
	void	run();
	/* Tests one set of variants (S_name for messages) with the thread's
	 * scratch; returns the number of kept variants */
	uint32_t	_doTest(const char* S_name, const std::vector<int>& Na_set, _xMqlsRes& X_res,
		xMfqlsWork& X_w);
	/* (M S Kc S M')^-1 of every phenotype matrix, S = diag(Ra_s) or the
	 * identity when Ra_s is NULL; B_centre: M's rows centred over the
	 * samples with s > 0 first */
	void	_phenoVarInv(double** Ra_K, const double* Ra_s, bool B_centre,
		std::vector<std::vector<double>>& Ra_out);
	uint32_t	sizeMatrices() const { return (uint32_t)Ra_mat.size(); }
};

} // namespace PRAXEL

#endif
