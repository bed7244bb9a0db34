// Linkage-disequilibrium pruning of variants by variance inflation or
// pairwise correlation in sliding windows (--prunevif, --prunepw).
//
// Windows of W consecutive variants of a chromosome in position order (not
// the order of the variant lines) start every S variants; in each, the
// variants still kept are thinned: a pair whose correlation exceeds the
// limit loses the one with the smaller minor-allele frequency (the earlier
// one on a tie), and under --prunevif the variant of largest variance
// inflation goes while that exceeds the limit.  Under --prunepw the
// correlation is r over the founders genotyped at both variants, the r of
// the LD table.  A variant without variation among the founders goes
// whatever the windows.  Removals are seen by later windows.  Writes
// "prune.in.lst" and "prune.out.lst"; the dataset is not changed.
//
// Cost: the founder genotypes are packed once into bit planes
// (analyses/ldpack.h); the covariance of every pair closer than W variants
// is computed once on the pool (about n W pairs, each N/64 AND + popcount
// words; a pair with a missing call its 3 x 3 table).  --prunevif stores
// them as a band of n x (W - 1) values that the windows read; --prunepw
// stores only whether each pair passes the limit (W - 1 bits per variant),
// so that a window without such a pair costs a look at one word per
// variant.  The windows themselves run in order on the
// main thread.
#ifndef KORVAN_ANALYSES_LDPRUNE_H
#define KORVAN_ANALYSES_LDPRUNE_H

#include "global/analysis.h"

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cSymMatrix;
class cLdPack;

/* A variant of a chromosome list: dataset index and position */
struct xUintSort {
	uint32_t	N_idx;
	uint32_t	N_pos;
};

class cLdPruneAnalysis : public cAnalysis
{
	std::vector<std::vector<xUintSort>>	Xa_chr;	/* per chromosome code 1.. */
	int32_t		N_win;
	int32_t		N_step;
	double		R_thr;
	double		R_r2;		/* --prunepw: the r-squared limit as given */
	char		B_vif;
	/* Band of the chromosome being pruned: covariance of entry i with entry
	 * i + d (d = 1 .. W - 1) at Ra_band[i * (W - 1) + d - 1]; variances */
	std::vector<double>	Ra_band, Ra_var;
	/* Pairwise pruning keeps no band but the outcome of its one test: bit
	 * d - 1 of entry i (N_hitWords words each) is set when entries i - d
	 * and i correlate beyond the limit */
	std::vector<uint64_t>	Na_hit;
	uint32_t	N_hitWords;
	const cLdPack*	Cp_pack;	/* the chunk of the list being banded */
	uint32_t	N_slot0;	/* list entry in the pack's slot 0 */
	uint32_t	N_relDone;	/* mapped genotype pages before this variant given back */
	friend void bandRange(int, uint32_t, uint32_t, void*);
	friend void varRange(int, uint32_t, uint32_t, void*);
	friend void hitRange(int, uint32_t, uint32_t, void*);
	/* The figures of a chromosome list; N_laterMin the least dataset
	 * index of the chromosomes after it (genotype pages below what is
	 * still to come are given back) */
	void	_band(const std::vector<xUintSort>& Xa_list, cLdPack& C_pack, uint32_t N_laterMin);
	/* The pairwise test of a window's kept entries Na_pos (dataset indices
	 * Na_idx), as vif_prune makes it; clears the flags of Ba_keep of the
	 * variants it removes */
	void	_pairwiseWindow(const std::vector<uint32_t>& Na_pos, const std::vector<uint32_t>& Na_idx,
		std::vector<char>& Ba_keep, std::vector<char>& Ba_w);
public:
	cLdPruneAnalysis(cIO* Cp_inpIO);
	~cLdPruneAnalysis() {}
	void	run();
	/* Covariances of the listed variants (founders genotyped at both,
	 * divisor their count, 0 below two); new matrix owned by the caller */
	cSymMatrix*	calcSetCovarianceMatrix(const std::vector<uint32_t>& Na_idx);
	/* Keep flags (new[], 1 keep) of the window variants under the limit */
	char*		vif_prune(cSymMatrix& M_cov, double R_thr, const std::vector<uint32_t>& Na_idx);
};

/* Test hook: the slots of the planes the pruning holds at a time (0, the
 * default: 16 MiB of them; a smaller count is raised to what four windows
 * need), so that a small fileset crosses chunk boundaries */
void	setPruneChunkSlots(uint32_t N_slots);

/* Parses "W,S,T" of --prunevif/--prunepw: false for anything but three
 * fields, whole numbers W >= 1 and S >= 1 and a real T (for --prunepw an
 * r-squared in [0, 1], whose square root goes to Rp_thr); Rp_given, when
 * given, gets T as it is */
bool	parsePruneArg(const char* S_arg, char B_pw, int32_t* Np_win, int32_t* Np_step, double* Rp_thr,
			double* Rp_given = nullptr);

} // namespace PRAXEL

#endif
