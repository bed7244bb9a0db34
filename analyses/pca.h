// Principal components of the sample relatedness of a dataset with
// families (--pca, --mds, --npc, --proppc, --fullpca, --pc2cov).
//
// The components are found among the PCA samples: the founders, with
// --usemf the missing founders (their imputed rows), and otherwise one
// virtual sample for each nuclear family whose founder parent has no
// genotype data (the mean of the children's standardised genotypes).  Their
// relatedness R (mean over the usable variants of the products of the
// standardised genotypes, missing values at the mean) is R = T' T / M, T the
// standardised values (usable variants x rows).  Without --fullpca, --cor
// and --verbose, R is never made: the leading components come from block
// Krylov iteration whose every product R V is T' (T V) / M, taken tile by
// tile of variants on the pool (and the scores R v alike); only a matrix no
// wider than the iteration's basis is made, and decomposed exactly.
// Otherwise R is built from the same tiles as tile products on the pool;
// --cor takes the shared loaded matrix instead (copied: the shared matrix
// is never written), and --fullpca the pooled eigensolver.  Samples
// without a PCA row get the mean of their parents' scores down the
// pedigree.  Writes "pca.res" (and "mds.res", principal coordinates
// sqrt(lambda) v), and with --pc2cov appends the scores as covariates
// "PC1".. (missing code where a sample has none).
//
// Cost without the matrix: 4 n M multiply-adds per product column (about
// a hundred columns per component wanted on data without structure, fewer
// with it), memory the packed genotypes, one tile of about 256 MiB and the
// Krylov basis (two n x 20 K doubles).  With the matrix: n^2 M / 2 for R,
// n^2 per product column (or the full decomposition), n^2 doubles.
// Results do not depend on the thread count.
#ifndef KORVAN_ANALYSES_PCA_H
#define KORVAN_ANALYSES_PCA_H

#include "global/analysis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

class cPPPAnalysisV2;
class cFamStrAnalysis;
struct xSample;

/* Leading eigenpairs of the symmetric n x n matrix A (full rows, left
 * unchanged) by block Krylov iteration with Rayleigh-Ritz from a fixed
 * start block: a block of at least twice the components wanted grows a
 * basis of about five blocks, whose Ritz vectors start the next round,
 * until every wanted component has |A v - lambda v| < R_tol (or a residual
 * the rounding can reach); components that do not converge in 400 rounds
 * come from the exact decomposition instead, and so do all of them when
 * the basis would be as wide as the matrix (n at most ten blocks).  Eigenvalues come out in
 * descending order, and a warning names the components whose eigenvalues
 * lie within 1% of a neighbour's.  N_k components are computed; with N_k
 * -1 and a proportion threshold R_prop (in percent), as many components as
 * sum to R_prop percent of R_trace (at most n), and N_k returns the count.
 * Eigenvalues go to Ra_eval (may be null, n values).  Returns new N_k x n
 * rows (deallocMatrix with a non-null flag) holding unit eigenvectors */
/* A symmetric n x n matrix seen through its products: H_apply sets
 * Ra_out[i][c] = (A V)[i][c] for the n rows and N_c columns of V = Ra_in
 * (both n row pointers, already shifted to the first column; Ra_out holds
 * anything before), the same bits at every thread count; H_full returns the
 * matrix in full rows (kept by the operator) for the exact decomposition
 * when the iteration does not converge */
struct xSymOp {
	void		(*H_apply)(void* Vp, double** Ra_in, double** Ra_out, uint32_t N_c);
	double**	(*H_full)(void* Vp);
	void*		Vp;
};
double**	powerMethod(double** Ra_A, double* Ra_eval, uint32_t N_sz, int& N_k, double R_tol,
				double R_trace, double R_prop);
/* The same iteration over the products of X_op (A itself is asked for only
 * by the exact decomposition) */
double**	powerMethodOp(const xSymOp& X_op, double* Ra_eval, uint32_t N_sz, int& N_k, double R_tol,
				double R_trace, double R_prop);

struct xStdTiles;

class cPcaAnalysisV2 : public cAnalysis
{
	/* Where a PCA row's values come from */
	enum { ROW_DATA, ROW_IMPUTED, ROW_VIRTUAL };
	struct xPcaRow {
		int						N_kind;
		int32_t					N_idx;		/* data row (ROW_DATA) */
		const double*			Ra_imp;		/* imputed genotypes (ROW_IMPUTED) */
		xSample*				Xp_samp;	/* the founder or missing founder */
		xSample*				Xp_pat;		/* parents of a virtual sample */
		xSample*				Xp_mat;
		std::vector<xSample*>	Xa_kids;	/* its children */
		std::vector<uint32_t>	Na_kidIdx;	/* data rows of those with data */
	};

	cPPPAnalysisV2*	Cp_anaPPP;
	cFamStrAnalysis*	Cp_anaFamStr;
	std::vector<xPcaRow>	Xa_rows;
	std::vector<std::string>	Sa_FID, Sa_IID;
	uint32_t		N_pca;
	double**		Ra_rel;		/* n x n relatedness of the PCA rows, own copy */

	void		_addDataRow(xSample* Xp);
	void		_buildRows();
	std::vector<uint32_t>	Na_use;	/* the usable variants */
	/* Na_use, with the notices and warnings of their count; returns it */
	uint32_t	_usableVariants();
	/* The tiles of the standardised values of the PCA rows, N_cap variants
	 * each, over Na_use */
	/* B_tile: a tile even where the products read the packed genotypes */
	void		_initTiles(xStdTiles& X, uint32_t N_cap, bool B_tile = true);
	void		_fill(double** Ra_sc, double** Ra_mds, uint32_t N_k);
public:
	cPcaAnalysisV2(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cFamStrAnalysis* Cp_inpFamStr);
	~cPcaAnalysisV2();
	void	run();
	uint32_t	size() const { return N_pca; }
	/* The relatedness of the PCA rows, made on first call (n x n, owned) */
	double**	relatedness();
};

} // namespace PRAXEL

#endif
