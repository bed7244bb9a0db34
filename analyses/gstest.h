// Gene-level tests (--genetest): burden, collapsing and adaptive statistics
// of every gene of the gene definitions, one row per gene in "gene.res".
//
// The constructor does the whole set-up: the option checks, the analysed
// samples, the analysis phenotype Y (raw, prevalence-centred, logistic or
// mixed-model residuals), the relatedness Phi of the analysed samples with
// Phi^-1 1, the permuted residuals of the variable-threshold test and the
// variant weights.  run() visits the genes in gene-name order; for each it
// reads the genotypes of the gene's variants once, through variant blocks,
// into a K x N matrix G of the kept variants (a missing genotype replaced
// by twice the variant's frequency), gathers the collapsed scores and
// per-variant summaries in that pass, then calls the requested statistics,
// each a function of the gene's data (analyses/gstest_stat.cpp) that
// returns its values and nothing else.  The kernel statistics (SKAT,
// SKAT-O, RODVEL) hook in through the _skat* members (gstest_skat.cpp).
//
// Relatedness: Phi is never copied.  When the null fit's eigenbasis covers
// the analysed samples (same samples, same order, no --sampleweight), Phi
// = E' D E is applied as E'(D(E x)) and every N x N matrix of the tests
// (the projection P of the continuous SKAT-O and the family VT, Phi^-1 of
// RODVELX) is built from the basis, E' diag(f(d)) E, slab by slab into its
// own storage; the relatedness result's matrix is then not needed at all
// (runsOnFitBasis() says so from the options, so that the null model may
// spend it).  The fit sets negative and negligible eigenvalues to 0: with
// every eigenvalue positive the basis is the matrix itself; with some 0
// the rows are read instead while they are there, and otherwise Phi^-1 is
// the generalised inverse over the eigenvalues above R_max (2^-52)^(2/3)
// (the cut-off of the generalised symmetric inverse), with a warning: for
// a matrix that is not positive semi-definite that is the inverse of the
// relatedness as the null model fits it, its negative part left out.
// Otherwise Phi is read from the relatedness result's rows (taken over
// when this step reads them last, and freed before the genes run), and
// the inverses are Cholesky factorisations and inverses in place in the
// one N x N matrix they produce (the generalised symmetric inverse, with a
// factorisation's memory more, for a matrix that is not positive
// definite).  Memory: two N x N matrices (the basis or the relatedness
// rows, and P or Phi^-1) beside O(N x block) buffers.  The continuous
// SKAT-O route reads its genes in batches and forms P G_w of a batch as
// one product, so that P is read once per batch.
//
// Runs on the main thread: the permutation statistics draw from the C
// library generator in a fixed order, so the table depends only on the
// seed.  The N x N products run on the worker pool, each element one sum
// in a fixed order, so the table is the same for every thread count.
// Costs: the set-up is O(N^3) once (the products of the basis, or the
// factorisations); a gene costs K reads of N genotypes plus its
// statistics (VT: carriers x permutations; KBAC: permutations x (cases +
// carriers)).
#ifndef KORVAN_ANALYSES_GSTEST_H
#define KORVAN_ANALYSES_GSTEST_H

#include "global/analysis.h"
#include "global/settings_genetest.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PRAXEL {

class cPPPAnalysisV2;
class cSetManagerAnalysis;
class cEmAiAnalysisV2;
class cFemmaAnalysis;
struct _xMaf;
struct _xLiuCov;
struct xKernelState;
class cVariantBlock;
class cProgress;

/* One gene's data, rebuilt for every gene by run() */
struct xGeneData {
	const std::string*		Sp_name;
	std::vector<uint32_t>	Na_vrt;		/* kept variants, gene order */
	uint32_t				N;			/* analysed samples */
	/* K x N genotypes of the kept variants, row u at Ra_G[u * N];
	 * missing replaced by twice the all-sample frequency */
	std::vector<double>		Ra_G;
	std::vector<uint8_t>	Ba_miss;	/* K x N, 1 where the genotype was missing */
	std::vector<double>		Ra_w;		/* weight of each kept variant */
	std::vector<double>		Ra_maf;		/* all-sample frequency of each */
	std::vector<uint32_t>	Na_ac;		/* allele count of each */
	std::vector<double>		Ra_R;		/* carrier indicator, N */
	std::vector<double>		Ra_Q;		/* weighted allele sum, N */
	uint32_t	N_imp;
	uint32_t	N_const;	/* variants left out for one value in every sample */
	const double* row(uint32_t u) const { return Ra_G.data() + (size_t)u * N; }
	uint32_t	size() const { return (uint32_t)Na_vrt.size(); }
};

/* Permutation draws of one gene's test: the C library's additive generator
 * in a private state (no lock per draw), seeded by one rand() value, so a
 * table depends only on --seed */
class cPermStream
{
	struct random_data	X_rd;
	char				S_state[128];
public:
	explicit cPermStream(uint32_t N_seed);
	/* A value in [0, N_mod) */
	uint32_t	next(uint32_t N_mod);
};

/* Result of the family CMC test of one gene */
struct xPedcmcRes {
	uint32_t	N_caMa, N_ctMa, N_caMi, N_ctMi;	/* carriers / non-carriers */
	int			N_kind;		/* 0 2x2 chi-square, 1 2x2 Fisher, 2 Hotelling, -1 none */
	double		R_df;
	double		R_stat, R_p;
};

/* OLS residuals y - X(X'X)^-1 X'y, X n rows x p columns (row-major);
 * a new vector */
std::vector<double> getResidual(uint32_t N, uint32_t P, const double* Ra_y, const double* Ra_X);

/* The variable-threshold statistic over S replicate columns (index 0 the
 * observed phenotype): thresholds ascending, each adding the variants whose
 * frequency equals it; Ra_rep K x S, Ra_var K sums of squares.  p-value =
 * (1 + #{k >= 1 : best_k > best_0}) / S (NaN for S < 2) */
double getVT(uint32_t S, const double* Ra_maf, uint32_t K, const std::vector<double>& Ra_thr,
	const double* Ra_rep, uint32_t N_repStride, const double* Ra_var, double* Rp_thr, double* Rp_stat);

/* y' M y, M[i][j] = 2 K[i][j] / sqrt(K[i][i] K[j][j]) (K full rows) */
double quadfactor(double** Ra_K, uint32_t N, const double* Ra_y);

struct xGemmArg;
/* C += op(A) op(B) on the worker pool (utils/gemm.h): op(B) packed once
 * (it must be small, O(N x block)), chunks of result rows taken in turn by
 * the threads; every element one sum in the inner index's order, so the
 * result does not depend on the thread count */
void	poolRowsProduct(const xGemmArg& X);

/* The gene tests' dense factors and inverses (utils/chol.h,
 * cholDenseInPlace and cholDenseInverseInPlace) go in blocks of this many
 * columns, the panel rows and the trailing products on the worker pool
 * (io_block.h, runRanges); the result does not depend on the thread count */
extern const uint32_t N_FACBLK;
/* Ra_out (N x N row-major, overwritten) = E' diag(f) E for the rows E
 * (N of N values), built in slabs of E rows with pooled products: O(N x
 * slab) scratch, elements summed over the rows in order */
void	basisQuadForm(double** Ra_E, const double* Ra_f, uint32_t N, double* Ra_out);

/* Distributor of the worker pool over the genes of the gene-set manager:
 * one contiguous range of genes per thread (slot: first, end, 0) */
int forGene_equal(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData, void* Vp_shareData,
	uint32_t* Na_waitQueue);

class cGSTestAnalysis : public cAnalysis
{
public:
	/* The settings of the step, taken once (readGeneTestSettings) */
	const xGeneTestSettings	X_set;

	/* Borrowed */
	cPPPAnalysisV2*			Cp_anaPPP;
	cAnalysis*				Cp_anaCorr;
	cSetManagerAnalysis*	Cp_anaSet;
	cEmAiAnalysisV2*		Cp_anaNull;

	/* Analysed samples */
	std::vector<char>		Na_gsExcl;	/* per dataset sample, 1 left out; empty: none */
	std::vector<uint32_t>	Na_ana;		/* data row of each analysed sample */
	std::vector<uint32_t>	Na_dsCov;	/* covariates of the null designs (the
										 * redundant ones left out) */
	uint32_t				N_gsSamp;
	int						N_gsPhenoSamp;
	std::vector<char>		M_gsObsPheno;	/* 1 observed first phenotype */
	char					B_continuous;
	char					B_noSample;

	/* Phenotype model */
	/* Values per sample: the phenotype count with --longitudinal on several
	 * (continuous) phenotypes, else 1.  Y is then sample-major, NP values
	 * of each sample in turn, and the genotype of a sample stands in each
	 * of its NP slots */
	uint32_t				N_np;
	std::vector<double>		Cp_Y;		/* Y, N NP values */
	std::vector<double>		V_ySum;		/* sum of each sample's NP values of Y, N */
	std::vector<double>		Cp_binY;	/* 0/1/-9, empty when not formed */
	std::vector<double>		Ra_logitW, Ra_logitMu;
	double					R_logitDev;
	char					B_logitNA;	/* --logistic: the null fit did not converge */

	/* --mfhom/--mfhet: the P phenotypes Y_M (P x N rows), the centred
	 * F = Y_M - c (Y_M 1)(Phi^-1 1)', Sigma = Y_M (Phi - c 11') Y_M'
	 * (P x P), the sum of its elements and the column sums of F */
	uint32_t				N_mfPheno;
	std::vector<double>		M_mfPheno, M_mfCentred, S_mfQuad, V_mfColSum;
	double					R_mfQuadSum;

	/* --longitudinal: the phenotype covariance Sigma (NP x NP, row-major)
	 * read from its file */
	std::vector<double>		M_longSigma;

	/* Relatedness: Phi of the analysed samples unless B_idtPhi (with
	 * --longitudinal the identity of order N NP); the vectors below have
	 * N NP entries.  Phi is one of: the null fit's eigenbasis (rows of
	 * Ra_phiE are the eigenvectors over the analysed samples, Ra_phiD the
	 * eigenvalues; both the fit's), or the relatedness result's full rows
	 * over the dataset samples (Ra_corK, read at the analysed positions;
	 * owned when this step took them over, until _dropCor()) */
	char					B_idtPhi;
	double**				Ra_phiE;
	const double*			Ra_phiD;
	const double*			Ra_fitEigen;	/* the caller's unclipped eigenvalues, or NULL */
	uint32_t				N_phiZero;	/* eigenvalues of the basis that are 0 */
	double**				Ra_corK;
	char					B_corOwned;
	char					B_corAsked;	/* _corRows() was called */
	char					B_corAll;	/* analysed = dataset samples, data order */
	std::vector<double>		V_phiDiag;	/* diagonal of Phi, N */
	/* Phi^-1 (N x N row-major), formed for RODVELX only */
	std::vector<double>		M_phiInv;
	std::vector<double>		V_phiInvOne, V_phiInvOneScaled, V_yCentred;
	double					R_onePhiOne, R_invOnePhiOne;
	/* z' Phi z of the family CMC (z the centred 0/1 phenotype of the
	 * observed samples), formed by run() */
	double					R_pedcmcQ;

	/* Variant weights of the dataset (NULL: all 1) */
	const double*			Ra_weight;

	/* --vt: N x nperm residuals, column 0 observed */
	std::vector<double>		Ra_vtPerm;
	uint32_t				N_vtPerm;
	double					R_vtMean;

	/* Set by run() */
	double					R_qlsVar, R_yQy, R_skatoScale;
	/* --famvt: the N x N projection and P y.  With --longitudinal P is
	 * Q_X (x) Sigma^-1 (order N NP, Q_X = I - X'(XX')^-1 X); on genotypes
	 * repeated over a sample's slots it acts as Q_X (1'Sigma^-1 1), kept as
	 * X and (XX')^-1 X ((C+1) x N each) and that factor, Cp_P staying
	 * empty; Ra_yP then holds the per-sample sums of P y (N) */
	std::vector<double>		Cp_P;
	std::vector<double>		Ra_yP;
	std::vector<double>		M_longX, M_longB;
	double					R_longOne;
	/* P g of the genotypes g (N) into Ra_out (N) */
	void	_applyP(const double* Ra_g, double* Ra_out) const;

	/* Per-run settings */
	uint32_t	N_perm;
	double		R_rareMaf;		/* --raremaf; 0.01 under --pedcmc when not given */
	/* --skato as the step takes it: given, or switched on by the forms it
	 * carries (the multi-phenotype forms, RODVEL) */
	bool		B_skatoOn;
	uint32_t	N_case, N_ctrl;

	/* --ggemma: the exact mixed model and the analysed position of each
	 * of its samples */
	cFemmaAnalysis*			Cp_femma;
	std::vector<uint32_t>	Na_femPos;

	/* Ra_inpEigen: the eigenvalues of the relatedness in the fit's basis
	 * as its decomposition gave them, before the fit set the negative and
	 * negligible ones to 0 (NULL: the fit's own).  With them the basis is
	 * the matrix itself whatever its spectrum, and the tests under a
	 * matrix that is not positive semi-definite give what they give under
	 * its rows */
	cGSTestAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cAnalysis* Cp_inpCorr, cSetManagerAnalysis* Cp_inpGS,
		cEmAiAnalysisV2* Cp_inpFit, const xGeneTestSettings& X_inpSet, const double* Ra_inpEigen = NULL);
	~cGSTestAnalysis();
	void	run();

	/* Whether, from the settings alone, the gene tests of this run use the
	 * relatedness through the null fit's eigenbasis only: relatedness
	 * used (no --indep, --logistic, --longitudinal, --prevalence), so a
	 * fit is made, over the samples the tests analyse (no --imputepheno,
	 * --blup, --nolmm; one phenotype or --mfhom/--mfhet) with the basis
	 * of the relatedness itself (no --sampleweight), a matrix the null
	 * model may spend on its decomposition (no --kinship, --hybrid, --lrt,
	 * --specdcmp), and no other reader of the matrix in the step
	 * (--ggemma, --adjf1, --adjf2).  When true and the fit's basis is
	 * alive through construction and run(), the step reads no relatedness
	 * matrix (it only takes over and frees one that no null model spent) */
	static bool	runsOnFitBasis(cIO* Cp_IO, const xGeneTestSettings& X_set);

	/* Phi element (i, i) of analysed sample i */
	double	phiDiag(uint32_t i) const { return B_idtPhi ? 1.0 : V_phiDiag[i]; }
	/* Y = X Phi and Y = X Phi^-1 for the m rows X of N values (Y m x N,
	 * row-major; X is not changed); Phi^-1 is formed for RODVELX only */
	void	_phiTimes(const double* Ra_X, uint32_t m, double* Ra_Y) const;
	void	_phiInvTimes(const double* Ra_X, uint32_t m, double* Ra_Y) const;

	/* The statistics of one gene (analyses/gstest_stat.cpp) */
	double	_getCMC(const std::vector<char>& M_mask, std::vector<double>& Ra_x, double* Rp_stat) const;
	double	_getCollapsing(const std::vector<char>& M_mask, std::vector<double>& Ra_x, double* Rp_stat,
				double* Rp_score) const;
	void	_getPEDCMC(const xGeneData& X_g, xPedcmcRes& X_r) const;
	void	_getPedgene(const xGeneData& X_g, double R_c, double* Rp_bdStat, double* Rp_bdP, double* Rp_knStat,
				double* Rp_knP) const;
	double	_getKBAC(const xGeneData& X_g, uint32_t N_perm, double R_alpha, char B_twoSide, uint32_t N_seed) const;
	double	_getFamVT(const xGeneData& X_g) const;
	void	_getWSUM(const xGeneData& X_g, double* Rp_z, double* Rp_p, uint32_t N_seed) const;
	/* For a gene with X or Y variants: the positions i of Na_pos (indices
	 * into it) by the sample's sex (male, female, unknown) into Na_str and
	 * the cases among them (Cp_binY 1) into Na_cs, so that permutations
	 * keep each sex's case count; false (nothing filled) for another gene */
	bool	_sexStrata(const xGeneData& X_g, const std::vector<uint32_t>& Na_pos,
				std::vector<std::vector<uint32_t>>& Na_str, std::vector<uint32_t>& Na_cs) const;
	void	_getGGemma(const xGeneData& X_g, double* Ra_p) const;
	/* VT replicate scores of the kept variants for columns [k0, k1) */
	void	_vtScores(const xGeneData& X_g, uint32_t N_k0, uint32_t N_k1, std::vector<double>& Ra_rep,
				std::vector<double>& Ra_var) const;

	/* Kernel tests (analyses/gstest_skat.cpp): checks at set-up, their
	 * products before the first gene, header columns and the columns of one
	 * gene: SKAT (and the whole RODVELX row) after the Pedgene group, SKAT-O
	 * and the RODVEL summaries after the family CMC group */
	std::shared_ptr<xKernelState>	Xp_kernel;
	void	_skatSetup();
	/* Switches --skato on for the step (once: a second time is fatal) */
	void	_switchOnSkato();
	void	_skatPrepare();
	void	_skatHeader(std::string& S_hdr) const;
	void	_skatGene(const xGeneData& X_g, std::string& S_row);
	void	_skatoHeader(std::string& S_hdr) const;
	void	_skatoGene(const xGeneData& X_g, std::string& S_row);
	/* Computes the gene's kernel statistics before its row is started (so
	 * that TIME covers them); _skatGene and _skatoGene then append them */
	void	_skatCompute(const xGeneData& X_g);
	void	_skatCols(const xGeneData& X_g, std::string& S_row);
	void	_skatoCols(const xGeneData& X_g, std::string& S_row);
	bool	_skatRequested() const;
	/* Genes read ahead as one batch (1: one at a time): the continuous
	 * SKAT-O route forms P G_w of a batch's genes in one product, so that P
	 * is read once per batch */
	uint32_t	_skatBatchSize() const;
	void	_skatBatch(const xGeneData* Xa_g, uint32_t N_g);
	/* SKAT p-value of one gene from its centred weighted genotypes (K x N)
	 * and statistic; *Bp_liu 1 when the Liu approximation was used */
	double	_getSKAT(const std::string& S_gene, const std::vector<double>& Ra_M, uint32_t K, uint32_t N,
				double R_Q, char* Bp_liu);
	/* SKAT-O records of one gene (continuous or score-covariance route) */
	_xLiuCov**	_getSKATo(const xGeneData& X_g, double* Rp_best, double* Rp_p);
	/* The same for the heterogeneous multi-phenotype route (--mfhet) */
	_xLiuCov**	_getSKAToMulti(const xGeneData& X_g, double* Rp_best, double* Rp_p);
	void	_rodvelxGene(const xGeneData& X_g, std::string& S_row);

private:
	/* State of one run() shared by the gene threads */
	struct xRun {
		const std::vector<const std::pair<const std::string, std::vector<uint32_t>>*>* Xa_genes;
		std::vector<std::string>	Sa_rows;
		std::vector<char>			Ba_row;
		std::vector<uint32_t>		Na_seedK, Na_seedW;
		const std::string*			S_iids;
		double						R_alpha, R_pgC;
		char						B_two;
		uint32_t					N_fields;	/* columns of the table */
	} X_run;
	static int	thrGenes(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
	void	_runGenes(uint32_t N_g0, uint32_t N_g1, cProgress* Cp_prog);
	void	_checkOptions();
	void	_chooseSamples();
	/* The covariates of the designs (Na_dsCov); stops on a continuous
	 * phenotype of one value or fitted exactly by them */
	void	_checkDesign();
	void	_makePheno();
	/* Model values of phenotype N_p over the analysed samples into Ra_out
	 * (messages only for the first) */
	void	_phenoValues(uint32_t N_p, int N_kind, const double* Ra_prev, std::vector<double>& Ra_out);
	void	_makeMultiPheno();
	void	_makeCorr();
	/* Whether the null fit's eigenbasis covers the analysed samples */
	bool	_fitBasisUsable() const;
	/* The relatedness rows: taken over (unless a later reader of this
	 * step needs them) or borrowed, once per step */
	double**	_corRows();
	/* Frees the relatedness rows when owned (no Phi product after it) */
	void	_dropCor();
	/* Phi^-1 1 (and Phi^-1 under RODVELX) from the relatedness rows */
	void	_phiInverseFromRows();
	void	_phiInverseFromBasis(double** Ra_E, const std::vector<double>& Ra_f);
	void	_makeVtPerm();
	void	_makeProjection();
	void	_makeLongProjection();
	/* A per-sample vector (N) repeated over each sample's NP slots */
	void	_slots(const std::vector<double>& Ra_in, std::vector<double>& Ra_out) const;
	void	_readGene(const std::vector<uint32_t>& Na_def, xGeneData& X_g, std::vector<uint8_t>& Na_col,
				cVariantBlock& C_b);
};

} // namespace PRAXEL

#endif
