// Pairwise linkage disequilibrium between variants (--ld, --ldcor).
//
// Pairs: every pair of the dataset's variants (or of the --ldvar list),
// each once, with each variant's pair with itself; with --ldbin B or
// --ldsize L each variant is paired with the members of its window from
// itself onward in position order (B variants, or less than L base pairs,
// on either side), so a pair of neighbours occurs once and every variant
// once with itself.  Per pair: the genotype correlation r, r squared and
// Lewontin's D' at the maximum of the haplotype likelihood (or, with
// --ldcor, D' and its square), over the founders with --founderonly.
// Writes "ld.res".
//
// Cost: genotypes are packed once into bit planes (analyses/ldpack.h);
// each pair is a few AND + popcount passes over N/64 words and the
// likelihood maximum of its 3 x 3 table (the roots of one cubic).  Pairs
// are made in chunks on the main thread, computed on the pool into arrays
// and written in pair order, so the table does not depend on the thread
// count.
#ifndef KORVAN_ANALYSES_LD_H
#define KORVAN_ANALYSES_LD_H

#include "global/analysis.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PRAXEL {

class cVariantMap;
class cLdPack;

class cLdAnalysis : public cAnalysis
{
	/* Per variant, the window's members from the variant itself onward:
	 * the entries [Na_wFrom, Na_wTo) of its slot's position-ordered list
	 * Pa_wList (empty without --ldbin/--ldsize) */
	std::vector<const uint32_t*>	Pa_wList;
	std::vector<uint32_t>	Na_wFrom, Na_wTo;
	std::vector<uint32_t>	Na_listed;
	cVariantMap*	Cp_vrtMap;
	void	_makeList();
	void	_makeWindows();
public:
	cLdAnalysis(cIO* Cp_inpIO, cVariantMap* Cp_inpvrtMap);
	~cLdAnalysis() {}
	void	run();
	const std::vector<uint32_t>&	listed() const { return Na_listed; }
};

/* r of variants a and b over the packed samples */
/* Test hook: the pairs of one round of the table (0, the default: 2^17),
 * so that a small fixture is written in many rounds */
void	setLdRoundPairs(size_t N_pairs);
double	calcR(const cLdPack& C_pack, uint32_t a, uint32_t b);
/* D' of variants a and b (1 for a = b); through Bp_conv whether it was
 * computed, when given */
double	calcDp(const cLdPack& C_pack, uint32_t a, uint32_t b, char* Bp_conv = nullptr);

} // namespace PRAXEL

#endif
