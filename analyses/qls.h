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
// main thread.  Under --avail a variant that leaves m samples out costs
// O(N m + m^3): its projection is taken from K's inverse (cQlsSubsets),
// not from a new inverse of its own restricted matrix, which only the few
// subsets outside the closed forms' reach still get.
#ifndef KORVAN_ANALYSES_QLS_H
#define KORVAN_ANALYSES_QLS_H

#include "global/analysis.h"

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cPPPAnalysisV2;
class cSymMatrix;

/* w = P y into Ra_w and q = y' P y, P the projection of the null model
 * over K^-1 (Ra_kinv, lower triangle of order N; NULL: K = I); returns q */
double	qlsProject(double** Ra_kinv, const double* Ra_y, uint32_t N, double* Ra_w);
/* STAT and P_QLS of one variant from w . g, its frequency p and q; NaN
 * for both when p is 0, 1 or not a number or when q is not positive */
void	qlsStat(double R_wg, double R_p, double R_q, double* Rp_stat, double* Rp_pval);

/* The null projection (w and q) over a base set of samples, and over that
 * set less a few samples, as --avail needs it per variant (see qls.cpp for
 * the closed forms and when they serve) */
class cQlsSubsets
{
	double**		Ra_cor;		/* full rows of K by data row; NULL: K = I */
	std::vector<uint32_t>	Na_rows;	/* data row of each base position */
	std::vector<double>		Ra_y, Ra_w;
	double			R_q;
	uint32_t		N;
	cSymMatrix*		Mp_inv;		/* K^-1 (or K's generalised inverse) over the base,
								 * until A is made from it */
	bool			B_ginv;		/* Mp_inv is the generalised inverse */
	/* made at the first subset: the form that serves (see qls.cpp), A =
	 * Mp_inv and, for a singular K, Pi = K A (the projection on K's range)
	 * as full rows, A 1, A y, Pi 1, Pi y, K's rank and the norms of K
	 * and A */
	bool			B_ready;
	int				N_form;
	double**		Ra_A;
	double**		Ra_P;
	std::vector<double>		Ra_a1, Ra_ay, Ra_p1, Ra_py;
	uint32_t		N_rank;
	double			R_normK, R_normA;
	/* the subset last projected, and its w and q */
	std::vector<uint32_t>	Na_last;
	std::vector<double>		Ra_wLast;
	double			R_qLast;
	bool			B_last;
	/* work of one subset */
	std::vector<double>		Ra_mm, Ra_mm2, Ra_vec, Ra_a, Ra_b;
	std::vector<uint32_t>	Na_piv;
	void	prepare();
	bool	schur(const uint32_t* Na_miss, uint32_t m);
	bool	range(const uint32_t* Na_miss, uint32_t m);
public:
	/* Ra_inpCor: full rows of K by data row (NULL: K = I); the base's data
	 * rows and their phenotypes, N of each.  K^-1 over the base is made
	 * here; a failed inverse halts */
	cQlsSubsets(double** Ra_inpCor, const uint32_t* Na_inpRows, const double* Ra_inpY, uint32_t N_inp);
	~cQlsSubsets();
	uint32_t		size() const { return N; }
	/* K's rank (known after the first subset; 0 under K = I) */
	uint32_t		rank() const { return N_rank; }
	/* w (N values, base order) and q over the whole base */
	const double*	w() const { return Ra_w.data(); }
	double			q() const { return R_q; }
	/* w over the base less the m base positions Na_miss (ascending, m < N)
	 * into Ra_out (N - m values, base order); returns q */
	double			project(const uint32_t* Na_miss, uint32_t m, double* Ra_out);
	/* subsets given by a closed form, by a new inverse, by the last one */
	uint32_t		N_closed, N_inverted, N_reused;
};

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
