// Kernel tests of the gene-level analysis: SKAT, SKAT-O and the family
// rare-variant method (RODVEL, its X-chromosome and multi-phenotype forms).
//
// Not available in this version: _skatSetup() stops with the not-available
// error naming the option that asked, so a run that requests one of them
// ends before any result file is started.  The kernel tests replace this
// file: _skatSetup() makes their set-up (checks already done by the
// gene-level set-up), _skatHeader() appends their gene.res columns and
// _skatGene() the values of one gene, after the Pedgene columns.
#include "analyses/gstest.h"
#include "global/common.h"

namespace PRAXEL {

static const char* const Sa_kernelOpt[] = { "skat", "skato", "rodvel", "rodvelx", "mfhom", "mfhet", "makerodvel" };

bool cGSTestAnalysis::_skatRequested() const
{
	for (const char* S : Sa_kernelOpt)
		if (isRequested(S)) return true;
	return false;
}

void cGSTestAnalysis::_skatSetup()
{
	for (const char* S : Sa_kernelOpt)
		if (isRequested(S)) {
			std::string S_o = std::string("--") + S;
			__halt_format("cGSTestAnalysis", NULL_FEATURE, S_o.c_str());
		}
}

void cGSTestAnalysis::_skatHeader(std::string& S_hdr) const
{
	(void)S_hdr;
}

void cGSTestAnalysis::_skatGene(const xGeneData& X_g, std::string& S_row)
{
	(void)X_g;
	(void)S_row;
}

} // namespace PRAXEL
