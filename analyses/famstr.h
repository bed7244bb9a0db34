// Family structure of a dataset: family numbers of the samples, member
// lists of the families, nuclear families and missing founders.
#ifndef KORVAN_ANALYSES_FAMSTR_H
#define KORVAN_ANALYSES_FAMSTR_H

#include "global/analysis.h"
#include "global/io.h"

#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

/* A father, a mother and their common children */
struct xNucFamily {
	xSample*				Xp_pat;
	xSample*				Xp_mat;
	std::vector<xSample*>	Xp_childs;
};

typedef std::map<std::string, xNucFamily>	mNucFam;
typedef std::map<std::string, xSample*>		mSamp;

class cFamStrAnalysis : public cAnalysis
{
	mNucFam		Xm_nucFam;		/* key "father IID,mother IID", a tab, FID */
	mSamp		Xm_misFounder;	/* founders without data, by sampleKey() */
	int*		Na_famIdx;		/* family number by data index */
	char		B_identical;
	void		_buildNucFam(xSample& X_pat, xSample& X_mat);
public:
	explicit cFamStrAnalysis(cIO* Cp_inpIO);
	~cFamStrAnalysis();
	void		run();
	mNucFam&	getNucFamData() { return Xm_nucFam; }
	mSamp&		getMissingFounderData() { return Xm_misFounder; }
	int*		getFamIndices() { return Na_famIdx; }
	char		isIdentical() const { return B_identical; }
};

} // namespace PRAXEL

#endif
