// Simple quasi-likelihood score test (--qls) of every variant against the
// first phenotype, with the sample relatedness K as the phenotype's
// correlation ("simple.qls.res", through the typed result table).
//
// Over the N samples whose first phenotype is present, with the projection
// P = K^-1 - K^-1 1 1' K^-1 / (1' K^-1 1) (under --indep K = I and
// P = I - 1 1' / N), w = P y and q = y' P y are formed once; a variant with
// genotype vector g and founder allele frequency p gets
//   STAT = (w . g) / sqrt(2 p (1 - p) q),   P_QLS = 2 Phi(-|STAT|).
// P removes the phenotype mean, so STAT is centred under the null for any
// coding of y (a 0/1 trait included); with p = 0 or 1, or q = 0, it is NA.
// Without --avail a missing genotype is replaced by 2 x the all-sample
// frequency (on X too, where a male's calls are coded 0/2; on Y only the
// males take part, see qls.cpp) and a variant is tested when its missing
// rate over the dataset's samples (on Y its males) is at most --genemiss (default
// 0.05).  With --avail a variant is tested on the samples that have both
// phenotype and genotype, K restricted to them and inverted for it (the
// common w and q serve a variant without missing genotypes: the same
// values).
//
// Cost: one inversion of K (N^3) and then one pass of N per variant on the
// main thread; under --avail one inversion per variant with missing
// genotypes.
#ifndef KORVAN_ANALYSES_QLS_H
#define KORVAN_ANALYSES_QLS_H

#include "global/analysis.h"

#include <cstdint>

namespace PRAXEL {

class cPPPAnalysisV2;

/* w = P y into Ra_w and q = y' P y, P the projection of the null model
 * over K^-1 (Ra_kinv, lower triangle of order N; NULL: K = I); returns q */
double	qlsProject(double** Ra_kinv, const double* Ra_y, uint32_t N, double* Ra_w);
/* STAT and P_QLS of one variant from w . g, its frequency p and q; NaN
 * for both when p is 0, 1 or not a number or when q is not positive */
void	qlsStat(double R_wg, double R_p, double R_q, double* Rp_stat, double* Rp_pval);

class cQlsAnalysis : public cAnalysis
{
	cAnalysis*		Cp_anaCorr;
	cPPPAnalysisV2*	Cp_anaPPP;
	char*			Ba_avail;	/* per dataset sample: first phenotype present */
	double*			Ra_y;		/* their first phenotype, dataset order */
	uint32_t		N_avail;
	double			R_geneMiss;		/* --genemiss, its default when not given */
public:
	cQlsAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cAnalysis* Cp_inpCorr);
	~cQlsAnalysis();
	void	run();
	/* The test with a given relatedness matrix (full rows over the
	 * dataset's samples, data order), NULL under --indep */
	void	runWith(double** Ra_cor);
};

} // namespace PRAXEL

#endif
