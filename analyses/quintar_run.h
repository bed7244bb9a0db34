// The working set of one pathway fit and the QUINTAR permutation
// statistics, shared by the sources of the pathway run (quintar.cpp,
// quintar_layout.cpp, quintar_assemble.cpp, quintar_est.cpp,
// quintar_stat.cpp).  Everything here lives for one fit and is used on the
// main thread only.
#ifndef KORVAN_ANALYSES_QUINTAR_RUN_H
#define KORVAN_ANALYSES_QUINTAR_RUN_H

#include "analyses/quintar.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

class cPermuter;

/* One fit: variables (rows of X), components, patterns and phenotypes */
struct xPathwayFit
{
	char			B_gesca;
	unsigned		N_pheno;
	unsigned		N_kept;
	const char*		Ba_excl;
	vStr			Sv_idx2mnfs;		/* variable names, covariates last */
	std::vector<double*>	Vp_mnfsData;	/* non-covariate variable values */
	std::vector<double*>	Ra_ownRows;		/* arrays this fit allocated (free()) */
	std::map<std::string, int32_t>	Xm_mnfs2idx;
	std::map<std::string, int32_t>	Xm_gene2size;
	std::map<std::string, double*>	Xm_gene2score;
	vStr			Sv_idx2lat;			/* component names */
	mPathwayGenes	Xm_lat2mnfs;		/* component -> member variables */
	std::vector<int32_t>	Nv_pathwayVrt;
	unsigned		N_pathway;			/* pathway components */
	std::vector<int32_t>	Na_family;
	vvInt32			Na_link;
	std::vector<int32_t>	Na_ggPath;
	cStdMatrix		M_X;				/* variables x kept samples */
	cStdMatrix		M_W;				/* weight pattern */
	cStdMatrix		M_Y;				/* phenotypes x kept samples */
	vvInt32			Xv_lat2idx;			/* free-weight rows per component */
	unsigned		N_nW;
	cPermuter*		Cp_perm;
	double			R_lamG;
	double			R_lamP;

	xPathwayFit() : B_gesca(0), N_pheno(0), N_kept(0), Ba_excl(NULL), N_pathway(0),
		N_nW(0), Cp_perm(NULL), R_lamG(0.0), R_lamP(0.0) {}
	~xPathwayFit();
	xPathwayFit(const xPathwayFit&) = delete;
	xPathwayFit& operator=(const xPathwayFit&) = delete;
};

/* Estimates of a QUINTAR run: the true fit and the successful
 * permutation fits, paired by position */
struct xQuintarEstimates
{
	unsigned	P, K, Kp, T;
	std::vector<int32_t>	Na_comp;	/* component of each weight position */
	std::vector<double>		A;			/* P x K true coefficients, p*K + k */
	std::vector<double>		W;			/* T true weights */
	std::vector<double>		G;			/* P x T true gene effects */
	std::vector<std::vector<double>>	permA;	/* N arrays of P x K */
	std::vector<std::vector<double>>	permW;	/* N arrays of T */
	/* Several phenotypes: entry 0 the true fit, then the permutations;
	 * variances K + 1 (intercept first), residual covariances P x P */
	std::vector<std::vector<double>>	permVar;
	std::vector<std::vector<double>>	permCov;
};

/* P-values of a QUINTAR run (NaN where a value cannot be obtained) */
struct xQuintarStats
{
	unsigned	N;							/* permutations */
	std::vector<double>	SC, SCZ, CP, CPZ;	/* P x K components */
	std::vector<double>	gSC, gSCZ, gCP, gCPZ;	/* P x T gene positions */
	std::vector<double>	Ra_genePos, Ra_geneNeg;	/* per phenotype gene null */
	/* Joint tests (P > 1), per pathway component */
	std::vector<double>	Tsamp, Tperm, Psamp, Pperm;
	std::vector<std::vector<double>>	TsampI, TpermI;	/* N x Kp */
	std::vector<std::vector<double>>	Rk;		/* Kp correlations, P x P */
	std::vector<std::vector<double>>	Rt;		/* T correlations, P x P */
};

/* Statistics of the estimates.  B_files: write the pooled permutation
 * values per phenotype and, under --verbose, the rank matrices */
void	quintarStats(const xQuintarEstimates& X_e, xQuintarStats& X_s, bool B_files);
/* The result tables of one QUINTAR fit */
void	quintarTables(cIO* Cp_IO, const xPathwayFit& X_f, const xQuintarEstimates& X_e,
			const xQuintarStats& X_s);
/* One gene-gene path: (source position << 16) | target position; halts
 * when a position does not fit 16 bits */
int32_t	packGGPath(const char* S_lat, int32_t N_src, int32_t N_dst);
/* The three model-type rules of the GeSCA runs; halts under S_fn */
void	checkModelType(const char* S_fn, unsigned N_pheno);
/* --modeltype, its default ("formative") when not given */
const char*	modelType();

} // namespace PRAXEL

#endif
