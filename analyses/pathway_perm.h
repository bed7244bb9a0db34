// Permutation runs and cross-validated penalty searches of the pathway
// models: penalty grids, cross-validation folds, the GeSCA permutation run
// and penalty search, the QUINTAR permutation job and penalty search, and
// the step-down maxT adjustment of the multi-phenotype statistics.
//
// Guarantees:
// - Every QUINTAR fit (the observed fit, permutation i, fold k of grid point
//   c of a search stage) draws its random start from a stream of its own,
//   seeded by --seed and the fit's number, so a run gives the same numbers
//   with any --thread (a GeSCA fit starts from its data and draws nothing);
//   permutation results are stored in permutation order with the observed
//   fit as entry 0.
// - The pool jobs use one-pass distributors (forAllPerm_equal, forLambda):
//   every pool thread runs its thread function once and takes its share
//   (permutations from the shared permuter, or every T-th grid point).
// - A search scores the fit on a fold's samples on the remaining samples;
//   a fold that cannot be fitted is a failed fold, never a halt.
// Cost: a permutation run is (permutations + 1) fits, a search pass
// (points x folds) fits, spread over the pool.
#ifndef KORVAN_ANALYSES_PATHWAY_PERM_H
#define KORVAN_ANALYSES_PATHWAY_PERM_H

#include <cstdint>
#include <vector>

#include "analyses/quintar.h"

namespace PRAXEL {

class cIO;
class cPermuter;

/* Penalty points of a grid: one value (single penalty) or two (gene,
 * pathway) each */
typedef std::vector<std::vector<double>>	vvReal;

/*
 * Penalty grids
 */

/* --prolambda into both outputs (untouched when not given); halts on a
 * count other than 1 or 2 */
void	_buildLambda(double& R_lamG, double& R_lamP);
/* First grid over [lo, hi], five values per dimension */
void	setLambdaRange(double R_lo, double R_hi, unsigned N_pt, char B_two,
			std::vector<double>& Ra_steps, vvReal& Xa_grid);
/* The built-in first grid */
void	setLambdaDefault(unsigned N_ptG, unsigned N_ptP, char B_two,
			std::vector<double>& Ra_steps, vvReal& Xa_grid);
/* Finer grid around point N_best; shrinks the steps.  With Ra_bound (the
 * lowest and the highest penalty allowed) every dimension's new interval
 * is cut to the bounds and spread over five values as before */
void	updateLambda(std::vector<double>& Ra_steps, vvReal& Xa_grid, unsigned N_best,
			char B_two, const double* Ra_bound = NULL);
/* First grid of a search: --prorange (both ends finite and positive, else a
 * halt naming the option) or the built-in grid */
void	setLambdaFirst(char B_two, std::vector<double>& Ra_steps, vvReal& Xa_grid);

/*
 * Cross-validation folds (C library rand())
 */

/* New array (delete[]) of N positions in random order: 0..N-1, or the
 * pool's first N entries (the pool is consumed) */
uint32_t*	getPermutedSeq(uint32_t N_sz, uint32_t* Na_pool);
/* Positions of the cases (1) and controls (0), ascending or shuffled; the
 * lists are new arrays (delete[]); halts on any other value */
void	getCactIndex(const double* Ra_y, uint32_t N_sz, uint32_t* Np_case,
			uint32_t* Np_ctrl, uint32_t** Na_case, uint32_t** Na_ctrl, bool B_shuffle);
/* Plain split of N positions into K folds with share N/K */
void	setCVdefault(double R_share, uint32_t N_sz, uint32_t N_fold, uint32_t** Na_folds,
			uint32_t* Na_sizes);
/* Split stratified by the 0/1 values of the first N entries of y */
void	setCVseqBinary(const cVector& V_y, uint32_t N_sz, uint32_t N_fold,
			uint32_t** Na_folds, uint32_t* Na_sizes);
/* K = --cv for a search over N samples: essential, and 2 <= K <= N */
uint32_t	getCVfoldCount(uint32_t N_samp, const char* S_func);

/* Candidate error from K fold errors (NaN = failed fold): the mean of all
 * when none failed, of the other K-1 when exactly one failed and K >= 5,
 * else NaN; with B_anyRemain the mean of the folds that did not fail */
double	foldMean(const double* Ra_err, uint32_t N_fold, char B_anyRemain);

/* Shared by the two searches: the range notice of a pass, and the report
 * of its points (the file line when Cp_out is given, the notice) returning
 * the best position (never NaN unless all are; ties keep the earlier) */
class cExporter;
void	lambdaRangeNotice(const char* S_func, const vvReal& Xa_grid, char B_two);
unsigned	lambdaReport(const char* S_func, const vvReal& Xa_grid, char B_two,
			const std::vector<double>& Ra_dev, const std::vector<std::vector<int>>& Na_iter,
			cExporter* Cp_out, char B_write);
/* The end of a pass: the report, the halt when every point failed, the
 * "Minimum lambda" notice and the outputs; then, unless B_last, the refined
 * grid.  True when the search ends (B_last, or every step below 0.01) */
bool	lambdaPassEnd(const char* S_func, vvReal& Xa_grid, std::vector<double>& Ra_steps,
			char B_two, const std::vector<double>& Ra_dev,
			const std::vector<std::vector<int>>& Na_iter, cExporter* Cp_out, char B_write,
			char B_last, double* Rp_lamG, double* Rp_lamP);

/*
 * Per-fit random streams
 */

/* Kinds of fit a stream belongs to */
enum { FITSTREAM_OBSERVED = 0, FITSTREAM_PERM = 1, FITSTREAM_CV = 2 };
/* Seed of the stream of one fit from --seed, its kind and numbers */
uint32_t	fitStreamSeed(unsigned N_kind, uint32_t N_a, uint32_t N_b = 0, uint32_t N_c = 0);
/* While alive, the program generator's draws on this thread come from the
 * fit's own stream */
class cFitStream
{
public:
	cFitStream(unsigned N_kind, uint32_t N_a, uint32_t N_b = 0, uint32_t N_c = 0);
	~cFitStream();
	cFitStream(const cFitStream&) = delete;
	cFitStream& operator=(const cFitStream&) = delete;
};

/*
 * One-pass distributors: every pool thread runs the thread function once
 */
int		forAllPerm_equal(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
			void* Vp_shareData, uint32_t* Na_waitQueue);
int		forLambda(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
			void* Vp_shareData, uint32_t* Na_waitQueue);

/*
 * GeSCA
 */

/* GeSCA permutation run (the body of cQuintarAnalysis::run_GESCA): fits the
 * assembled model to the observed data and every permutation and writes
 * "gesca.fit", "gesca.afit", "gesca.W", "gesca.B", "gesca.C" (with
 * --verbose also "gesca.R2M", "gesca.R2S"), "gesca.latent.res" and
 * "gesca.manifest.res".  Sa_latent gets "PHENOTYPE", Na_wPat the covariate
 * and PHENOTYPE lists, Sa_manifest the phenotype names when P > 1 */
void	gescaPermRun(cIO* Cp_IO, cPermuter* Cp_perm, char B_formative, unsigned N_perm,
			cStdMatrix& M_Y, cStdMatrix& M_X, cStdMatrix& M_S, vStr& Sa_latent,
			std::vector<std::vector<int>>& Na_wPat, std::vector<int>& Na_ggPath,
			double R_lam1, double R_lam2, vStr& Sa_manifest);
int		thr_gesca(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);

/* GeSCA penalty search; "gesca.opti.res".  Rp_lamP null: --prosingle */
void	optLambda_GESCA(cIO* Cp_IO, cPermuter* Cp_perm, char B_formative, unsigned N_perm,
			cStdMatrix& M_Y, cStdMatrix& M_X, cStdMatrix& M_S, vStr& Sa_latent,
			std::vector<std::vector<int>>& Na_wPat, vStr& Sa_manifest, vStr& Sa_latent2,
			mPathwayGenes& Xm_pwMap, std::vector<int>& Na_ggPath, double* Rp_lamG,
			double* Rp_lamP);
int		thr_optLambda_GESCA(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);

/*
 * QUINTAR
 */

/* Shared record of a QUINTAR permutation job */
struct _xQuintarPermJob
{
	const std::vector<int32_t>*	famCodes;
	uint32_t				nGene;
	const cStdMatrix*		geno;		/* X, c x N, standardised */
	const cStdMatrix*		truePheno;	/* Y, P x N */
	const vStr*				pathNames;	/* K names */
	const mPathwayGenes*	pathMap;
	const vvInt32*			pathGenes;	/* K lists of rows of X */
	double					lambdas[2];	/* gene, pathway */
	uint32_t				nSample;
	double*					trueCoef;	/* P*K, the caller's */
	double*					trueWeight;	/* T, the caller's */
	/* One entry per successful permutation fit, in permutation order; the
	 * arrays are new[] and owned by the lists (releasePermJob) */
	std::vector<double*>	permCoef;	/* P*K each */
	std::vector<double*>	permWeight;	/* T each */
	cPermuter*				permuter;
	const vvInt32*			linkFlags;
	/* P >= 2: entry 0 the true fit, entry i+1 with permCoef[i]: the K+1
	 * coefficient variances and the P*P residual covariance (row-major) */
	std::vector<double*>	permVar;
	std::vector<double*>	permCov;
	/* Filled by the job: the permutation number of each permCoef entry */
	std::vector<uint32_t>	permIndex;
};

/* The true fit and every permutation fit of a job, on the pool with
 * --thread 2 or more, else on the main thread; a permutation that fails
 * three attempts is skipped with a warning.  Halts when the true fit fails */
void	runQuintarPerm(cIO* Cp_IO, _xQuintarPermJob& X_job);
int		thr_QUINTAR(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
/* Frees the arrays of the job's lists and empties them */
void	releasePermJob(_xQuintarPermJob& X_job);

/* Step-down maxT p-values of m tests over n permutations (t larger =
 * stronger; ties with the observed value do not count; NaN statistics are
 * left out and get NaN) and Benjamini-Hochberg q-values of p */
void	QUINTAR_multi_adjust(uint32_t N_test, uint32_t N_perm, const double* Ra_p,
			const double* Ra_t, const std::vector<double*>& Ra_tPerm, double* Ra_pWY,
			double* Ra_q);

/* QUINTAR penalty search; "quintar.opti.res".  Rp_lamP null: single
 * penalty.  X is the collapsed gene matrix (not yet standardised) */
void	optLambda_QUINTAR(cIO* Cp_IO, const cStdMatrix& M_X, const cStdMatrix& M_Y,
			const vvInt32& Na_link, const std::vector<int32_t>& Na_family, uint32_t N_gene,
			const vStr& Sa_geneNames, const vStr& Sa_pwNames, const mPathwayGenes& Xm_pwMap,
			const vvInt32& Na_pwGenes, double* Rp_lamG, double* Rp_lamP);
/* Fits fold positions Na_fold (N_fold of them) and returns the deviance of
 * that fit on the other samples (NaN when it failed; iterations or -1 in
 * Np_iter) */
double	doCV_QUINTAR(const cStdMatrix& M_X, const cStdMatrix& M_Y, const vvInt32& Na_link,
			uint32_t N_fold, const std::vector<int32_t>& Na_family, const vStr& Sa_geneNames,
			const vStr& Sa_pwNames, const mPathwayGenes& Xm_pwMap, const vvInt32& Na_pwGenes,
			const uint32_t* Na_fold, const std::vector<double>& Ra_point, int* Np_iter);
int		thr_optLambda_QUINTAR(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);

} // namespace PRAXEL

#endif
