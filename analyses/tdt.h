// Transmission and sibship disequilibrium tests per variant and phenotype
// (--tdt, --sdt) on the nuclear families of the family structure, walked
// in key order.  Phenotypes are dichotomous: 1 affected, 0 unaffected, -9
// missing.
//
// TDT: in every nuclear family whose two parents have a genotype and at
// least one of them is heterozygous (h of them), each affected child with a
// genotype adds the transmissions of allele 1 (T1) and allele 2 (T2) its
// genotype implies: code 0 adds h to T1, code 2 adds h to T2, code 1 adds
// one to each with two heterozygous parents, else one to T2 (T1) when the
// homozygous parent carries code 0 (2).  No Mendelian check is made: a
// trio whose child cannot descend from its parents still counts.
// STAT = (T1 - T2)^2 / (T1 + T2), P its upper chi-square tail on 1 df.
//
// SDT: in every nuclear family, over the children with a genotype, the
// carrier proportion (codes 1, 2) of the affected children is compared with
// that of the unaffected ones; D+ (D-) counts the families where it is
// higher (lower).  A child of unknown status takes no part.
// STAT = (D+ - D-)^2 / (D+ + D-), P its upper chi-square tail on 1 df.
//
// Both tests handle any number of phenotypes.  With more than one pool
// thread the variants are split into contiguous ranges (forVariant_equal),
// each thread writing only its own variants' results; the tables are the
// same for every thread count.  Cost per variant: one pass over the
// families' members.
#ifndef KORVAN_ANALYSES_TDT_H
#define KORVAN_ANALYSES_TDT_H

#include "global/analysis.h"

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cFamStrAnalysis;

/* The nuclear families a test reads, flattened once: parents' and
 * children's data rows, and each child's status per phenotype */
struct xFamUnits {
	uint32_t				N_pheno;
	std::vector<int32_t>	Na_pat;		/* per family: father's data row */
	std::vector<int32_t>	Na_mat;		/* per family: mother's data row */
	std::vector<uint32_t>	Na_beg;		/* per family + 1: children offsets */
	std::vector<int32_t>	Na_child;	/* children's data rows */
	/* child c, phenotype k at c * N_pheno + k: 1 affected, 0 unaffected,
	 * -1 unknown */
	std::vector<int8_t>		Na_stat;
	xFamUnits() : N_pheno(0) {}
};

/* Families of the TDT: both parents with data, children with data */
void	buildTdtUnits(cIO* Cp_IO, cFamStrAnalysis* Cp_fs, xFamUnits& X_u);
/* Families of the SDT: every nuclear family, children with data */
void	buildSdtUnits(cIO* Cp_IO, cFamStrAnalysis* Cp_fs, xFamUnits& X_u);
/* Transmissions of one variant (codes by data row): T1 of phenotype k at
 * Na_t[2k], T2 at Na_t[2k + 1] */
void	tdtCount(const xFamUnits& X_u, const uint8_t* Na_g, uint32_t* Na_t);
/* Sibship counts of one variant: D+ of phenotype k at Na_d[2k], D- at
 * Na_d[2k + 1]; Na_work holds 4 N_pheno counters */
void	sdtCount(const xFamUnits& X_u, const uint8_t* Na_g, uint32_t* Na_d, uint32_t* Na_work);
/* (a - b)^2 / (a + b) and its upper chi-square tail on 1 df; NaN for both
 * when a + b = 0 */
void	mcnemarPair(uint32_t N_a, uint32_t N_b, double* Rp_stat, double* Rp_p);

class cTDTanalysis : public cAnalysis
{
	cFamStrAnalysis*	Cp_anaFamStr;
public:
	cTDTanalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr);
	~cTDTanalysis() {}
	void	run();
};

class cSDTanalysis : public cAnalysis
{
	cFamStrAnalysis*	Cp_anaFamStr;
public:
	cSDTanalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr);
	~cSDTanalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
