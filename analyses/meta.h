// Meta-analysis of result files (--meta).
//
// cMetaIO is the input kind that combines the result tables of earlier runs
// (one file a study, at most 16) instead of reading genotypes: its
// constructor reads every study twice and writes "meta.res", and the object
// left afterwards is an empty dataset whose getFormat() is "io.meta", so
// start-up ends the run at once.
//
// Columns are chosen among the names every study's header holds: the
// target ("SNP", "VARIANT" or "GENE", exactly one), p-value columns ("P"
// and, without --rodvel, every "P_" name) and an optional weight ("SE" or
// "WEIGHT").  Per target that every study reports once and per p-value
// column, the studies' p-values are combined by Fisher's method (2k degrees
// of freedom) and, with a weight column, by Stouffer's weighted Z (weight
// 1/SE for "SE", the value itself for "WEIGHT").  A p-value that is no
// number or lies outside [0, 1] leaves that study out of that target's
// combination (NA when no study is left); a target twice in one study
// halts.  With --rodvel and a "GENE" target the studies are combined at
// the level of their per-variant scores instead ("FV_VARIANTS",
// "FV_STATS", "FV_COVAR" of the gene-level tables, the covariance being
// that of the scores): per gene the scores
// and covariances of the variants every study lists are summed and give a
// burden, a variance-component (Davies at an accuracy relative to the
// p-value, Liu fallback) and an optimal
// (SKAT-O) p-value.  Lines have no length limit.  Main thread only; memory
// is one record of N values per complete target and p-value column, or the
// studies' score data of the complete genes.  It sits with the analyses
// because the score-level mode uses the SKAT-O routines; the input
// factory reaches it through newMetaIO (global/analysis.h).
#ifndef KORVAN_ANALYSES_META_H
#define KORVAN_ANALYSES_META_H

#include "global/io.h"

#include <vector>

namespace PRAXEL {

class cMetaIO : public cIO
{
public:
	/* Runs the whole meta-analysis of the --meta list S_list; B_flag is
	 * not used */
	cMetaIO(const char* S_list, char B_flag);
	~cMetaIO() {}
	const char*	getFormat() { return "io.meta"; }
};

/* Combination of one target's p-values (exposed for the tests): Fisher's
 * p over the valid p-values (NaN when none is valid) and, when Ra_w is
 * given, Stouffer's weighted-Z p over the studies with a valid p-value and
 * a finite positive weight */
double	metaFisher(const double* Ra_p, uint32_t N_study);
double	metaStouffer(const double* Ra_p, const double* Ra_w, uint32_t N_study);

/* The three gene p-values of the score-level combination (burden,
 * variance component, optimal) from the combined scores U (m values) and
 * their covariance V (m x m full rows); NaN where not formed: every one at
 * m = 0, the burden when 1'V1 <= 0, the optimal one at m = 1 (where the
 * variance component is the burden test) */
void	metaRodvelGene(const std::vector<double>& U, const std::vector<double>& V, uint32_t m,
			double* Ra_p);

} // namespace PRAXEL

#endif
