// Family QLS and MQLS tests (--fqls, --mqls, --fastfqls, --fastmqls) of
// every variant against one phenotype in related samples.
//
// Family phenotypes (built once per run, main thread):
//   adjusted phenotype: by the prevalence coding (case 1, control 0,
//     missing K) or, without --prevalence, y minus the null polygenic
//     model's BLUP and fixed-effect prediction;
//   MQLS phenotype: case 1, control -K/(1-K), missing 0;
//   type I: adj minus P(affected | the other phenotyped members) under
//     the liability-threshold model l ~ N(0, h2 R + I), affected l > t,
//     P(Z > t) = K;
//   type II (proband data): non-probands conditioned on the probands only.
// Conditional moments of truncated liabilities come from the sequential
// (Cholesky-whitened) approximation; the total variance of a member given
// the others is s - c'(M^-1 - M^-1 V M^-1)c.
//
// Per variant, over samples with weights w = K^-1 1 / (1'K^-1 1):
//   b = w.g, STAT = (g.y - b 1'y) / sqrt(y'Zy b (1 - b/2)),
//   Z = K - 1/(1'K^-1 1), P = 2 Phi(-|STAT|);
// y'Zy is fixed per phenotype vector and formed once.  Exact mode (--fqls
// with --mqls) drops the samples with a missing genotype and folds their
// MQLS phenotype into their relatives (y_o + K_oo^-1 K_om y_m); fast mode
// replaces a missing genotype by its expected count.
//
// Cost: K^-1 once (family blocks under --kinship), then O(N) per variant;
// exact mode pays an inversion over the genotyped samples per variant with
// a missing genotype.  Variants are split over the worker pool, each
// thread writing only its own result records; rows are written in variant
// order by the main thread, so the file does not depend on --thread.
#ifndef KORVAN_ANALYSES_FQLS_H
#define KORVAN_ANALYSES_FQLS_H

#include "global/analysis.h"

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cIO;
class cPPPAnalysisV2;
class cFamStrAnalysis;
class cEmAiAnalysisV2;
struct xFamily;
struct xSample;

/* Conditional liability moments of m family members */
struct xProbandStat {
	std::vector<double>	Ra_mean;	/* m */
	std::vector<double>	Ra_cov;		/* m x m, row-major */
};

/* The --prevalence list (empty when not given) */
std::vector<double>	getPrevalenceList();
/* Leading real number of --heri */
double	getHeri();
/* Every value of the --heri list (empty when not given) */
std::vector<double>	getHeriList();

/* New array of N adjusted phenotypes; with Rp_mqls also a new array of
 * MQLS phenotypes there (both malloc'd, the caller frees) */
double*	genAdjPheno(cIO* Cp_IO, cEmAiAnalysisV2* Cp_fit, const std::vector<double>& Ra_prev,
	double** Rp_mqls);
/* The prevalence coding of one phenotype row Ra_y (N values) by one
 * prevalence or a (male, female) pair: into Ra_adj (control 0, case 1,
 * other K) and, when given, Ra_mq (control -K/(1-K), case 1, other 0) */
void	prevAdjPheno(cIO* Cp_IO, const double* Ra_y, const std::vector<double>& Ra_prev, double* Ra_adj,
	double* Ra_mq);
/* Fills the type-I (Ra_t1) and type-II (Ra_t2, built only with proband
 * information) entries of every family member with data; a null array is
 * not wanted.  Ra_R: relatedness rows by data index, or NULL */
void	genFqlsPheno(cIO* Cp_IO, const double* Ra_adj, double** Ra_R, double* Ra_t1, double* Ra_t2);
/* Moments of the liabilities of the listed members given their status
 * (0/1) in Ra_y; Ra_R may be NULL (no covariance between relatives) */
xProbandStat	getProbandStat(const uint32_t* Na_idx, uint32_t m, const double* Ra_y,
	double R_h2, double R_t, double** Ra_R);
/* Type-I (Ra_t1) and, when Ra_t2 is given, type-II values of the listed
 * members of one family for one phenotype row, by the multi-phenotype
 * rules: each member's own threshold (K1 for sex 1, else K2; R_K2 NaN: K1
 * for all), every member of a family of two or more conditioned on the
 * others phenotyped (possibly none), a family without proband conditioned
 * on nothing, and a status other than 0/1 among the conditioning members
 * refused */
void	famPhenoMulti(cIO* Cp_IO, xFamily& X_f, const std::vector<uint32_t>& Na_mem, const double* Ra_adj,
	double** Ra_R, const double* Ra_y, double R_h2, double R_K1, double R_K2, double* Ra_t1, double* Ra_t2);
/* Members of a family with data, founders first, layer by layer, each
 * layer in IID order; B_proband keeps only the probands */
std::vector<uint32_t>	famMembers(xFamily& X_f, bool B_proband);
/* The statistic of one phenotype vector (see above); R_yZy = y'Zy; NaN
 * when b <= 0 or the variance is not positive */
double	fqlsStat(const double* Ra_w, uint32_t n, const double* Ra_g, const double* Ra_y,
	double R_sumY, double R_yZy);

/* w = K^-1 1 / (1'K^-1 1) from the n full rows of K^-1 into Ra_w;
 * returns 1'K^-1 1 */
double	invWeights(double** Ra_inv, uint32_t n, std::vector<double>& Ra_w);
/* Per-test time text into S_buf (64 bytes): the timer's readable form
 * ("%gmsec.", "%gsec.", "%dmin.%gsec."), or with B_pool the pool paths'
 * form of cTimer::fmt */
void	formatTestTime(char* S_buf, double R_ms, bool B_pool);

class cFamQlsAnalysis : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;
	cFamStrAnalysis*	Cp_anaFamStr;
	cEmAiAnalysisV2*	Cp_anaFit;
	cPPPAnalysisV2*	Cp_anaPPP;
	char		B_fqls;
public:
	cFamQlsAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cFamStrAnalysis* Cp_inpFamStr, cAnalysis* Cp_inpCorr, cEmAiAnalysisV2* Cp_inpFit);
	~cFamQlsAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
