// Gene annotation of the variants from a --annogene file of gene ranges.
#ifndef KORVAN_ANALYSES_ANNOT_H
#define KORVAN_ANALYSES_ANNOT_H

#include "global/analysis.h"
#include "global/io.h"

#include <string>
#include <vector>

namespace PRAXEL {

/* One gene range (both ends included) */
struct xAnnoGene {
	uint32_t	N_start;
	uint32_t	N_end;
	std::string	S_name;
};

class cAnnotAnalysis : public cAnalysis
{
	/* One list per chromosome code (index code - 1), in file order */
	std::vector<std::vector<xAnnoGene>>	Xa_genes;
	void		_loadAnnoGene(const char* S_path);
public:
	explicit cAnnotAnalysis(cIO* Cp_inpIO);
	~cAnnotAnalysis() {}
	void		run();
	/* Computes and stores the annotation text of one variant */
	void		anno(xVariant& X_v);
};

} // namespace PRAXEL

#endif
