// Pedigree kinship of the samples (--kinship, --hybrid): twice the kinship
// coefficient of every pair of one family, the scale of the empirical
// relatedness (1 on the diagonal of a non-inbred sample, 0.5 between parent
// and child or full sibs).  Pairs of different families are 0, or under
// --hybrid the empirical similarity of their standardised genotypes.
//
// The values come from the recursive definition: for b not an ancestor of
// a, K(a, b) = (K(a, father of b) + K(a, mother of b)) / 2, and K(a, a) =
// 1 + K(father, mother) / 2; the members of a twin group are one
// individual.  This is exact for any pedigree, inbreeding loops included
// (the diagonal is then 1 + F).  Under --x2 the matrix holds the covariance
// of X-chromosome allele counts in units of pq (males carry one copy: 1 on
// a male's diagonal, 2 + K(father, mother) on a female's; a son receives
// half his mother's, a daughter all her father's and half her mother's);
// --x gives the same off the diagonal and 1 on it.
//
// buildGraph walks a sample's ancestry into a pedigree graph, used by the
// X-chromosome adjustment of the empirical relatedness (--x2).
//
// Cost: one memoised recursion per family, O(family size^2 x depth); the
// matrix is N x N doubles.  Main thread only.
#ifndef KORVAN_ANALYSES_PDDT_H
#define KORVAN_ANALYSES_PDDT_H

#include "global/analysis.h"

#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

struct xSample;

/* One node of a pedigree graph: the samples a walk may step to next (the
 * same sample may stand more than once) */
struct _xPDDTnode {
	std::vector<xSample*>	next;
};
typedef std::map<std::string, _xPDDTnode> mPDDTgraph;

/* Adds the sample and every ancestor: upward mode (non-zero) lists each
 * node's parents; downward mode lists, at each ancestor, the child the walk
 * came from, dropping the upward links an earlier upward pass left at a
 * shared ancestor.  A sample with exactly one known parent is fatal (108) */
void	buildGraph(mPDDTgraph& Xm_g, xSample* Xp_s, char B_up);

class cPDDTAnalysis : public cAnalysis
{
	uint32_t	N_sz;
	double**	Ra_pddt;
public:
	explicit cPDDTAnalysis(cIO* Cp_inpIO);
	~cPDDTAnalysis();
	void		run();
	/* The samples x samples kinship matrix (full rows, data order) */
	double**	getPDDT();
};

} // namespace PRAXEL

#endif
