// Empirical relatedness matrix of the samples, or one loaded from a matrix
// file (--cor): the shared relatedness result of most mixed-model tests.
//
// Computed form (run()): by default the genomic relationship matrix
//   A(i, j) = sum_k z_ik z_jk / N_ij,   z = (g - 2p) / sqrt(2p(1 - p)),
// over the variants usable for relatedness (founder frequency p within
// --cormaf, autosomal), N_ij the number of those both samples carry a
// genotype at (a missing genotype has z = 0), with the diagonal
// 1 + mean_k (g^2 - (1 + 2p) g + 2p^2) / (2p(1 - p)) over the usable
// variants the sample carries.  Variants are taken in blocks: a block is
// standardised into a variant-major tile (O(n x block) memory) and
// multiplied into the running n x n sum with the packed-panel product
// kernels; the pairs' missing-genotype counts come from 64-bit masks and
// population counts.  The standardised samples x variants matrix is never
// built.  Other estimators (--ibs, --hamming, --baldingnichols,
// --corpearson, --ktau, --empktau, --medcor) compare two sample rows per
// pair on the worker pool (with packed genotypes, the codes' rows are
// decoded a tile of rows at a time, at most 64 MiB of codes twice).
// Then --cordiag1, --x2, the exports of
// --makecor (square, paired, "kin" and GCTA binary forms) and, under
// --founderonly (founders only), the end of the run.
//
// Loaded form: square text matrices with or without a header of IIDs,
// paired lists, the "kin" binary form and GCTA GRM files (binary
// prefix.grm.bin/.grm.id, or the text list prefix.grm.gz).
//
// Every pool job writes only its own rows (and their mirror cells), and
// every element is one sum in variant order: --thread 1 and --thread N give
// the same matrix bit for bit.  Memory: the n x n doubles, n x n pair
// counts, and one tile of n x block doubles.
#ifndef KORVAN_ANALYSES_CORR_H
#define KORVAN_ANALYSES_CORR_H

#include "analyses/rowtiles.h"
#include "global/analysis.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PRAXEL {

class cExporter;
class cPPPAnalysisV2;
class cRowText;
struct xSample;

/* The text of rows [0, N_rows) of a matrix file written to Cp_o in row
 * order, each row made by H_row at the end of the text it is given (it
 * takes its room there itself); H_bytes(i) is about the size of row i.
 * The rows are made on the pool in rounds of at most a few tens of
 * megabytes, each thread a contiguous range of rows into a text of its
 * own, while a thread of its own writes the round before: the bytes do
 * not depend on the thread count nor on the round size */
void	writeMatrixRows(cExporter* Cp_o, uint32_t N_rows, const std::function<size_t(uint32_t)>& H_bytes,
	const std::function<void(uint32_t, cRowText&)>& H_row);
/* Bytes of text a round of writeMatrixRows makes at most (0: the
 * default); for tests, which make rounds of a row or two */
void	setMatrixRoundBytes(size_t N_bytes);

class cCorrAnalysis : public cAnalysis
{
	cPPPAnalysisV2*	Cp_anaPPP;
	uint32_t		N_sz;		/* matrix rows */
	double**		Ra_corr;	/* N_sz x N_sz, full; null while the identity */
	uint32_t**		Na_corrN;	/* pair counts of the pair kernels, else null */
	/* Pair counts of the standardised and Balding-Nichols forms, kept as
	 * what they are made of: the usable variants, each row's missing ones
	 * and, for the rows with any, the pairs' shared missing ones (lower
	 * triangle by mask slot), so no n x n table is stored for them */
	bool			B_cntParts;
	uint32_t		N_cntUsable;
	std::vector<uint32_t>	Na_cntMiss;
	std::vector<int32_t>	Na_cntSlot;
	std::vector<uint32_t>	Na_cntBoth;
	bool			B_idt;		/* the identity matrix (--indep) */
	bool			B_taken = false;	/* the matrix went to its last reader */
	/* Sample of each matrix row: data order, or founders under --founderonly */
	std::vector<xSample*>	Xa_rows;
	/* Names of the rows of a matrix loaded without a dataset */
	std::vector<std::string>	Sa_names;

	void		_alloc(uint32_t N_n, bool B_counts);
	/* The pair count of rows i and j, N_none when none was counted */
	uint32_t	_pairCount(uint32_t i, uint32_t j, uint32_t N_none) const;
	void		_compute();
	void		_defaultGRM(bool B_bn);
	void		_rowsJob(int N_kind);
	void		_tauTwoStage();
	void		_x2adjust();
	void		_export();
	void		_exportAlt();
	/* Loading */
	void		_readGRMids(const std::string& S_id, std::vector<int32_t>& Na_row);
	void		_loadGRM(const char* S_path);
	void		_loadGRMtext(const char* S_path);
	void		_loadKin(const char* S_path);
	void		_loadPaired(const char* S_path);
	void		_unsetPairs();
	void		_haltOnUnsetPair(const char* S_fn, const char* S_path);
	/* A pair of samples that a second line of a file of pairs gives */
	[[noreturn]] void _haltPairTwice(const char* S_fn, const char* S_path, uint32_t N_line, int32_t a, int32_t b);
	std::string	_rowName(int32_t r);
	void		_loadSquare(const char* S_path);
	int32_t		_rowOfIID(const std::string& S_iid);
public:
	/* Empirical relatedness from the genotypes (run computes) */
	cCorrAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP);
	/* Loaded from a matrix file; run is not called */
	cCorrAnalysis(cIO* Cp_inpIO, const char* S_path);
	~cCorrAnalysis();
	void		run();
	/* The samples x samples matrix (full rows, data order), owned here */
	double**	getCorr();
	/* The same matrix handed over to its last reader, which owns it from
	 * then on (deallocMatrix with a non-null flag): the run then holds one
	 * n x n matrix less while that reader works.  Reading it afterwards is
	 * a fault of the run's plan and halts */
	double**	takeCorr();
	uint32_t	size() const { return N_sz; }
};

} // namespace PRAXEL

#endif
