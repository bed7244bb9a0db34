// Gene and gene-set definitions: file-based (--set, --geneset) or by
// position (--setconsec, --setrandom), their summaries and exports.
//
// Not available in this version: the class keeps its name, constructors
// and interface so that the dispatcher reaches it, and its constructors
// stop with the not-available error naming the option that asked.  The
// gene-set work replaces this header and analyses/setmgr.cpp.
#ifndef KORVAN_ANALYSES_SETMGR_H
#define KORVAN_ANALYSES_SETMGR_H

#include "global/analysis.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

class cVariantMap;

/* Gene name to the indices of its variants in dataset order */
typedef std::map<std::string, std::vector<uint32_t>> mGeneDef;

class cSetManagerAnalysis : public cAnalysis
{
	cVariantMap*	Cp_vrtMap;
	mGeneDef		Xm_gene;
public:
	/* File-based definitions (--set, --geneset) */
	explicit cSetManagerAnalysis(cIO* Cp_inpIO);
	/* Position-based sets (--setconsec, --setrandom) */
	cSetManagerAnalysis(cIO* Cp_inpIO, cVariantMap* Cp_inpVrtMap);
	~cSetManagerAnalysis() {}
	void		run();
	/* The gene map; the caller may prune it */
	mGeneDef&	getGeneDef() { return Xm_gene; }
	/* --genesummary / --gmapsummary lists */
	void		summary();
	/* --makeset: the loaded definitions */
	void		exportSet();
};

} // namespace PRAXEL

#endif
