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
// halts.  Lines have no length limit.  Main thread only; memory is one
// record of N values per complete target and p-value column.
#ifndef KORVAN_INPUT_META_H
#define KORVAN_INPUT_META_H

#include "global/io.h"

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

} // namespace PRAXEL

#endif
