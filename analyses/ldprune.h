// Linkage-disequilibrium pruning of variants by variance inflation or
// pairwise correlation in sliding windows (--prunevif, --prunepw).
//
// Windows of W consecutive variants of a chromosome start every S
// variants; in each, the variants still kept are thinned: a pair whose
// correlation exceeds the limit loses the one with the smaller minor-allele
// frequency (the earlier one on a tie), and under --prunevif the variant of
// largest variance inflation goes while that exceeds the limit.  Removals
// are seen by later windows.  Writes "prune.in.lst" and "prune.out.lst";
// the dataset is not changed.
//
// Cost: the founder genotypes are packed once into bit planes
// (analyses/ldpack.h); the covariance of every pair closer than W variants
// is computed once on the pool (about n W pairs, each N/64 AND + popcount
// words), stored as a band of n x (W - 1) values, and the windows then only
// read the band.  The windows themselves run in order on the main thread.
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
	char		B_vif;
	/* Band of the chromosome being pruned: covariance of entry i with entry
	 * i + d (d = 1 .. W - 1) at Ra_band[i * (W - 1) + d - 1]; variances */
	std::vector<double>	Ra_band, Ra_var;
	const cLdPack*	Cp_pack;
	friend void bandRange(int, uint32_t, uint32_t, void*);
	void	_band(const std::vector<xUintSort>& Xa_list);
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

/* Parses "W,S,T" of --prunevif/--prunepw: false for anything but three
 * fields, whole numbers W >= 1 and S >= 1 and a real T (for --prunepw an
 * r-squared in [0, 1]) */
bool	parsePruneArg(const char* S_arg, char B_pw, int32_t* Np_win, int32_t* Np_step, double* Rp_thr);

} // namespace PRAXEL

#endif
