// Empirical relatedness matrix of the samples, or one loaded from a matrix
// file (--cor): the shared relatedness result of most mixed-model tests.
//
// Not available in this version: the class keeps its name, constructors
// and getter so that the dispatcher and the dataset's accessors reach it;
// computing or loading stops with the not-available error naming the
// option that asked.  The relatedness work replaces this header and
// analyses/corr.cpp.
#ifndef KORVAN_ANALYSES_CORR_H
#define KORVAN_ANALYSES_CORR_H

#include "global/analysis.h"

namespace PRAXEL {

class cPPPAnalysisV2;

class cCorrAnalysis : public cAnalysis
{
	cPPPAnalysisV2*	Cp_anaPPP;
	double**		Ra_corr;
public:
	/* Empirical relatedness from the standardised genotypes (run computes) */
	cCorrAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP);
	/* Loaded from a matrix file; run is not called */
	cCorrAnalysis(cIO* Cp_inpIO, const char* S_path);
	~cCorrAnalysis() {}
	void		run();
	/* The samples x samples matrix (full rows, data order), owned here */
	double**	getCorr();
};

} // namespace PRAXEL

#endif
