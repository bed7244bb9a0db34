// Mendelian error check of the nuclear families of a family structure.
#ifndef KORVAN_ANALYSES_MENDEL_H
#define KORVAN_ANALYSES_MENDEL_H

#include "analyses/famstr.h"
#include "global/analysis.h"
#include "global/io.h"

namespace PRAXEL {

class cTableExporter;

class cMendelAnalysis : public cAnalysis
{
	xMendelStat			X_stat;
	cFamStrAnalysis*	Cp_famStr;
	/* Checks one nuclear family; Cp_all is the full listing or NULL */
	void	_mendel(uint8_t** Na_geno, const std::string& S_key, xNucFamily& X_nf,
		xMendelStat& X_st, cTableExporter* Cp_all, std::vector<xVariant>& Xa_v);
	/* Checks every family from packed genotypes, in variant blocks */
	void	_mendelBlocks(xMendelStat& X_st, cTableExporter* Cp_all, std::vector<xVariant>& Xa_v);
public:
	cMendelAnalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr);
	~cMendelAnalysis() {}
	void	run();
	xMendelStat&	getStat() { return X_stat; }
};

} // namespace PRAXEL

#endif
