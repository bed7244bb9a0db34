// Per-chromosome index of the final dataset's variants.
//
// One slot per chromosome code 0..N (N the species' number of chromosome
// codes; slot 0 also takes the variants of unknown chromosome), each
// holding the variants of that chromosome in ascending position together
// with their indices in the dataset's variant list.  Built once after
// finalisation (or, for a run none of whose steps reads it, on the first
// call, which never comes: its 4 bytes a variant are then never taken);
// not updated when the dataset changes.  Building costs a binary search
// and a move per variant: linear for input sorted by position, quadratic
// per chromosome otherwise.
#ifndef KORVAN_GLOBAL_VARIANTMAP_H
#define KORVAN_GLOBAL_VARIANTMAP_H

#include <cstddef>
#include <cstdint>

namespace PRAXEL {

class cIO;
struct xVariant;

class cVariantMap
{
	cIO*		Cp_IO;
	uint32_t	N_slot;			/* number of slots: chromosome codes + 1 */
	uint32_t**	Na_idxMap;		/* per slot: the indices in position order */
	uint32_t*	Na_cnt;			/* per slot: number of entries */
	void		init();
public:
	/* B_now: built at once (a step of the run reads it, or --verbose
	 * writes it); else on the first getVariantPosMap */
	explicit cVariantMap(cIO* Cp_inpIO, bool B_now = true);
	~cVariantMap();
	/* Per-slot arrays of variant indices in position order; the counts go to
	 * *Np_cnt when it is given.  The map keeps ownership. */
	uint32_t**	getVariantPosMap(uint32_t** Np_cnt = NULL);
	uint32_t	sizeSlot() const { return N_slot; }
};

} // namespace PRAXEL

#endif
