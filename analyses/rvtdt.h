// Rare-variant transmission disequilibrium tests per gene on parent-child
// trios (--rvtdt, "rvtdt.res") and the family-based SKAT of the same genes
// (--fbskat, "fbskat.res"; analyses/fbskat.h).
//
// For every gene of the gene definitions (name order) every child of every
// nuclear family becomes a trio (analyses/trio.h); variants with more than
// 5% missing genotypes among the nuclear-family members are left out.  The
// rvTDT counts the trios of affected children that are informative (some
// variant counted); the FB-SKAT every trio of a phenotyped child.  A gene
// writes a row in a file only when that file's trios hold an informative
// one, and, with --genesize, only when its kept-variant count lies in the
// range.
//
// rvTDT statistics, from the per-trio untransmitted (U) and transmitted (T)
// minor-allele counts: the allele-count burden z = (B - A) / sqrt(A + B)
// (B, A the weighted sums of T and U over the trios and kept variants) with
// its one-sided normal p-value over the variants of founder MAF at most
// 0.01 (BRV01) and 0.05 (BRV05), de novo alleles counted as transmitted;
// permutation p-values, de novo alleles not counted, of the same two
// burdens (BRVG01, BRVG05), of the largest burden over every MAF threshold
// (VTBRV) and of the WSS-weighted burden (WSSG), from --nperm genotype
// shuffles of every trio: (exceed count + 1) / (nperm + 1), an exact tie
// (within 1e-6) counting with probability one half.  A statistic that
// cannot be formed (nothing counted) is "NA"; each stands alone.
//
// Cost: per gene, --nperm shuffles of every informative trio, each one
// pass over the gene's variants, and per shuffle three burdens, a WSS
// weight pass and one threshold pass (O(trios x (variants + thresholds))).
// Main thread only: the draws come from the program's generator and the C
// library's rand() in a fixed order, so a --seed repeats a run.
#ifndef KORVAN_ANALYSES_RVTDT_H
#define KORVAN_ANALYSES_RVTDT_H

#include "global/analysis.h"
#include "global/io.h"
#include "global/settings_genetest.h"
#include "analyses/trio.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

class cSetManagerAnalysis;
class cFamStrAnalysis;

/* One burden: allele z, trio z, allele p, trio p (+infinity: not formed) */
struct xRvAgg {
	double	R_alleleZ, R_trioZ, R_alleleP, R_trioP;
};

/* Burden over N trio rows of n values (U and T row-major), the positions
 * whose mask is set, weights w; T values of 100 or more carry a de novo
 * allele, counted as transmitted when B_countDeNovo.  The trio z shares
 * use each trio's raw sums with B_rawSum, else their floor sums */
xRvAgg	rvAggregate(const double* Ra_U, const double* Ra_T, uint32_t N_trio, uint32_t N_vrt,
	const char* Ba_mask, const double* Ra_w, bool B_countDeNovo, bool B_rawSum);

/* Thresholds of the variable-threshold burden: the distinct founder MAFs
 * of the masked positions in ascending order; a position's level is the
 * index of its MAF (-1 outside the mask; a NaN MAF is in every level) */
struct xVtPlan {
	std::vector<int32_t>	Na_level;
	uint32_t				N_level;
	std::vector<double>		Ra_work;
	xVtPlan() : N_level(0) {}
};
void	vtPlan(const char* Ba_mask, const double* Ra_maf, uint32_t N_vrt, xVtPlan& X_p);
/* Largest allele z and trio z over the thresholds, de novo alleles not
 * counted, (-999, -999) without a threshold; p parts +infinity */
xRvAgg	rvVT(const double* Ra_U, const double* Ra_T, uint32_t N_trio, uint32_t N_vrt, xVtPlan& X_p,
	const double* Ra_w, bool B_rawSum);

/* The seven statistics the permutations compare, in one pass over the
 * trio rows U, T and the untransmitted-allele rows H (2N x n): the allele
 * z and trio z of the burdens over Ba_01 and Ba_05 (weights 1), the
 * variable threshold's largest allele z and trio z over the plan (weights
 * 1) and the allele z of the WSS-weighted burden over Ba_all (weights from
 * H and the kept-trio counts); de novo alleles not counted.  A value that
 * is not formed is 0 and its Ba_form entry false (the trio z of a burden
 * follows its allele z).  Equal to the burdens evaluated one by one, up to
 * the order of the sums */
struct xPermWork {
	std::vector<double>	Ra_col;		/* 4 n column sums */
	std::vector<double>	Ra_w;		/* n WSS weights */
};
void	rvPermStats(const double* Ra_U, const double* Ra_T, const double* Ra_H, uint32_t N_trio, uint32_t N_vrt,
	const char* Ba_01, const char* Ba_05, const char* Ba_all, xVtPlan& X_p, const uint32_t* Na_kept, bool B_rawSum,
	xPermWork& X_w, double* Ra_e, bool* Ba_form);

/* WSS weights from N_row untransmitted-allele rows (0, 1, -9 missing) and
 * the kept-trio counts of the positions */
void	wssWeights(const double* Ra_H, uint32_t N_row, uint32_t N_vrt, const uint32_t* Na_kept, double* Ra_w);

/* The adaptive check of the permutation p-values */
void	m_updatePvalue(double* Ra_p, const uint32_t* Na_cnt, uint32_t N_val, uint32_t N_done, double R_alpha);

class cRvtdtAnalysis : public cAnalysis
{
	const xRvtdtSettings	X_set;
	cSetManagerAnalysis*	Cp_anaGS;
	cFamStrAnalysis*		Cp_anaFamStr;
	bool					B_rawSum;
	double					R_misCut;
	uint32_t				N_shuffles;		/* --nperm, its default when not given */
	double					Ra_E[10][10];	/* expected offspring code */

	/* The nuclear families, flattened once: per trio the father's,
	 * mother's and child's data rows (-1 none) and the child's phenotype */
	struct xTrioRows { int32_t N_f, N_m, N_c; double R_y; };
	std::vector<xTrioRows>	Xa_rows;
	/* Members examined per variant for the missing proportion, by data
	 * row (-1: a member without data, missing everywhere) */
	std::vector<int32_t>	Na_members;

	/* The current gene */
	const std::vector<uint32_t>*	Np_gene;
	xTrioGene				X_gene;
	std::vector<double>		Ra_maf;		/* founder MAF by position */
	std::vector<uint8_t>	Na_tile;	/* codes by position, then data row */
	std::vector<const uint8_t*>	Na_tileRow;
	std::vector<double>		Ra_misProp;
	std::vector<char>		Ba_vrtMask;
	std::vector<uint32_t>	Na_keptTrio;
	std::vector<unPhasedTrio>	Xa_trio;	/* one per trio row, reloaded per gene */
	std::vector<trio*>		Xa_inform;	/* informative trios of affected children */
	bool					B_fbInform;	/* an informative trio of a phenotyped child */
	/* Working rows of the informative trios: U, T (n each) and the two
	 * untransmitted-allele rows (father's, mother's) */
	std::vector<double>		Ra_U, Ra_T, Ra_H;
	/* Shuffled rows, the same shapes */
	std::vector<double>		Ra_sU, Ra_sT, Ra_sH;
	std::map<std::string, double>	Xm_stat;
	double					R_betaA, R_betaB;
	bool					B_beta;
	/* FB-SKAT's weighting: the run's (the settings' record); other than the
	 * beta density, the dataset's variant weights (NULL under
	 * --noweight) and those of the gene's positions */
	eWeighting				X_weighting;
	const double*			Ra_vrtW;
	std::vector<double>		Ra_posW;

	void	_buildRows();
	void	_loadTile();
	void	m_preprocess();
	bool	__load();
	void	_gather();
	void	m_noPermut(const char* Ba_mask, double* Ra_r);
	void	m_Permut(const char* Ba_mask, uint32_t N_every, uint32_t N_perm, double R_alpha,
		const _xRandRange& X_r, double* Ra_p);
	void	m_shuffle(const _xRandRange& X_r);
	void	_masks(std::vector<char>& Ba_01, std::vector<char>& Ba_05);
	void	tdtTest(uint32_t N_every, uint32_t N_perm, double R_alpha, std::vector<std::string>& Sa_names);
public:
	/* X_inpSet: the settings of the step (readRvtdtSettings) */
	cRvtdtAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS, cFamStrAnalysis* Cp_inpFamStr,
		const xRvtdtSettings& X_inpSet, bool B_ignored, bool B_inpRawSum, double R_inpMisCut);
	~cRvtdtAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
