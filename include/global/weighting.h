// The run's variant weighting: which of the four weight options the
// command line gives, as the frame settles it once before the steps run
// (global/io_weight.cpp), and the rule that makes one weighting of it.
//
// A plain record, so that an analysis handed it in its settings reads the
// weighting without reading an option.
#ifndef KORVAN_GLOBAL_WEIGHTING_H
#define KORVAN_GLOBAL_WEIGHTING_H

#include <string>

namespace PRAXEL {

/* The beta density of the frequency (--betaweight, or none of the four
 * given), weight 1 (--noweight), 1/sd of the founder genotype
 * (--mafweight) or the weights of a file (--weight) */
enum eWeighting { WEIGHTING_BETA = 0, WEIGHTING_NONE, WEIGHTING_MAF, WEIGHTING_FILE };

/* Which of the four the command line gives (--noweight and --mafweight
 * set, --betaweight and --weight given), and the text of the beta shapes:
 * the one given, or the default "1,25" when none (or an empty one) is */
struct xWeighting {
	bool		B_no	= false;
	bool		B_maf	= false;
	bool		B_beta	= false;
	bool		B_file	= false;
	std::string	S_betaShapes;
};

/* The weighting of X; halts in S_func when more than one of the four is
 * given ("Only one weight-related option can be applied!") */
eWeighting	weightingOf(const xWeighting& X, const char* S_func);
/* The two shapes of a --betaweight text; halts in S_func unless it holds
 * exactly two reals */
void		betaShapesOf(const char* S_text, const char* S_func, double* Rp_a, double* Rp_b);
/* The run's record (settled first when the frame has not settled it) */
const xWeighting&	runWeighting();

} // namespace PRAXEL

#endif
