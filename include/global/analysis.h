// The analysis base class, the dispatcher and the shared analysis results.
#ifndef KORVAN_GLOBAL_ANALYSIS_H
#define KORVAN_GLOBAL_ANALYSIS_H

namespace PRAXEL {

class cIO;

class cAnalysis
{
protected:
	cIO*	Cp_IO;
public:
	explicit cAnalysis(cIO* Cp_inpIO) : Cp_IO(Cp_inpIO) {}
	virtual ~cAnalysis() {}
	virtual void run() = 0;
};

/* Shared results, built on first request and released at the end */
extern cAnalysis* Cp_anaFamStr;
extern cAnalysis* Cp_PPP;
extern cAnalysis* Cp_corr;

/* New family structure of the dataset (analyses/famstr.cpp), not yet run */
cAnalysis* newFamStr(cIO* Cp_IO);
/* Runs every requested analysis on the dataset (NULL: no dataset);
 * returns 0 after the analyses of a dataset, 1 without a dataset */
int korvan_analysis(cIO* Cp_IO);

} // namespace PRAXEL

#endif
