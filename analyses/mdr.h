// Multifactor dimensionality reduction (--mdr, --gmdr, --fuzzymdr, --hmdr);
// the BOOST and quick epistasis screens are in analyses/boost.h.
//
// MDR pools the complete samples (no missing phenotype or covariate) into
// the cells of the multi-locus genotype of each combination of --order
// variants (cell = g1 3^(k-1) + ... + gk), labels each cell high-risk or
// low-risk from the training samples and scores how well the labels
// classify the evaluation samples:
//  - plain and hierarchical: high-risk when the training cases outnumber
//    the training controls (threshold 1, whatever the case/control ratio);
//  - generalized: high-risk when the summed null-model scores of the
//    training samples in the cell are positive;
//  - fuzzy: memberships from the cell's case/control ratio against the
//    overall one, scored on the training counts.
// The value is (TP + TN) / all: balanced accuracy only when the scored set
// holds as many cases as controls.  With --cv K the cases and the controls
// are each cut into K consecutive blocks; fold k tests on block k and
// trains on the rest.  With --nperm P the value is a permutation p-value
// (classes and scores permuted together, draws from the C library's
// rand()).  Hierarchical MDR grows the best combinations level by level.
//
// The search scores every combination once for all folds (one count table
// per fold, training = all - fold) on the worker pool, in chunks of
// consecutive combinations (shrinking towards the end) handed to whichever
// thread is idle; a thread that finishes a chunk offers the finished chunks'
// rows to the buffers once every earlier chunk was offered (enumeration
// order, so every file is the same for any thread count) while the other
// threads go on scoring.  Workers drop rows that cannot beat a fold
// buffer's worst held row.
// Memory: the genotypes of the complete samples, variant-major, one byte
// per genotype.
#ifndef KORVAN_ANALYSES_MDR_H
#define KORVAN_ANALYSES_MDR_H

#include "global/analysis.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PRAXEL {

class cSetManagerAnalysis;
class cResult;
class cExporter;

/* The form codes */
const int MDR_PLAIN = 1, MDR_GENERAL = 2, MDR_HIER = 4, MDR_FUZZY = 8;

/* Value of one combination from its training counts a, b (cases, controls
 * per cell), its evaluation counts ea, eb and, in the generalized form, the
 * training score sums per cell */
float	mdrMeasure(int N_kind, uint32_t N_cell, const uint32_t* Na_a, const uint32_t* Na_b,
			const uint32_t* Na_ea, const uint32_t* Na_eb, const double* Ra_caseS,
			const double* Ra_ctrlS);

/* One candidate of the hierarchical search */
struct xHmdrEntry {
	std::vector<int32_t>	Na_comb;
	float					R_value;
	std::vector<int32_t>	Na_cells;	/* per complete sample, -1 missing */
};

class cMdrAnalysis : public cAnalysis
{
	cSetManagerAnalysis*	Cp_anaGS;
	uint32_t	nSamp;
	std::vector<uint8_t>	Na_cls;		/* 1 case, 0 control */
	std::vector<double>		Ra_score;	/* generalized form only */
	std::vector<cResult*>	Cp_results;
	int			kind;
	uint32_t	nCase, nCtrl;
	std::vector<uint32_t>	caseIdx, ctrlIdx;
	uint32_t	N_order, N_K, N_top, N_perm;
	bool		B_top, B_perm;
	/* Permutations: N_perm rows of nSamp sample positions */
	std::vector<uint32_t>	Na_perm;
	/* Complete samples' genotypes, variant-major: 0/1/2, 0xFF missing
	 * (rows of N_gstride bytes, the padding 0) */
	std::unique_ptr<uint8_t[]>	Na_geno;
	size_t		N_gstride;
	std::vector<uint32_t>	Na_fold;	/* fold of each complete sample */
	std::vector<uint32_t>	Na_keepRow;	/* data row of each complete sample */

	void	_scores();
	void	_loadGenotypes();
	void	_drawPermutations();
	void	_search();
	void	_geneSearch();
	void	_writeRes(uint32_t N_fold, const char* S_name, bool B_gene);
	/* The text of a result file, written to Cp_out in pieces as it grows;
	 * the rest is left in S_out */
	void	_formatRes(uint32_t N_fold, bool B_gene, std::string& S_out, cExporter* Cp_out);
	void	_formatCvc(std::string& S_out);
	/* The fold files formatted and written, and the text of "mdr.cv.res"
	 * (into S_cvc) formatted, on the pool */
	void	_writeFolds(std::string& S_cvc);
	void	_loadPrior();
	void	_hmdr();
	float	_hmdrScore(const xHmdrEntry& X_base, const int32_t* Na_new, uint32_t N_new,
				std::vector<int32_t>& Na_cells, std::vector<uint32_t>& Na_cnt);
	void	_hmdr2(std::vector<xHmdrEntry>& Xv_ent, double* Ra_minP, cExporter* Cp_out);
public:
	cMdrAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS);
	~cMdrAnalysis();
	void	run();
	/* Read by the search threads */
	friend struct xMdrJob;
	friend int thr_mdr(int N_idx, void* Vp_shared, void* Vp_slot, void* Vp_res);
	friend int dist_mdr(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
		void* Vp_shareData, uint32_t* Na_waitQueue);
	friend void mdrGenoRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp);
	friend void mdrTextRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp);
};


} // namespace PRAXEL

#endif
