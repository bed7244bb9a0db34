// Per-chromosome variant map (see include/global/variantmap.h).
#include "global/variantmap.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "utils/outsink.h"
#include "utils/chrom.h"
#include "utils/timer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace PRAXEL {

// With B_now false nothing is built yet; the NULL Na_idxMap marks that, and getVariantPosMap()
// builds on first use. Cp_inpIO is kept as a pointer and not freed here, so it must outlive the
// building.
cVariantMap::cVariantMap(cIO* Cp_inpIO, bool B_now) : Cp_IO(Cp_inpIO), N_slot(0), Na_idxMap(NULL), Na_cnt(NULL)
{
	if (B_now) init();
}

void cVariantMap::init()
{
	cTimer C_t;
	C_t.start();
	int N_codes = getChrLayout().N_chr;
	// Slot 0 collects each code that is negative or too large. With 5 chromosomes there are 6
	// slots: code 5 goes to slot 5, codes 6 and -1 to slot 0.
	N_slot = (uint32_t)(N_codes > 0 ? N_codes : 0) + 1;
	std::vector<xVariant>& Xa_vrt = Cp_IO->getVariant();
	auto slotOf = [this](int32_t N_chr) {
		return (N_chr < 0 || (uint32_t)N_chr >= N_slot) ? 0u : (uint32_t)N_chr;
	};

	/* Counting */
	Na_cnt = new uint32_t[N_slot]();
	// Needed sizes are counted apart from Na_cnt, which must start at zero because it serves as
	// the fill level while inserting.
	std::vector<uint32_t> Na_need(N_slot, 0);
	for (const xVariant& X_v : Xa_vrt) Na_need[slotOf(X_v.N_chr)]++;

	/* Arrays */
	Na_idxMap = new uint32_t*[N_slot];
	for (uint32_t k = 0; k < N_slot; k++) {
		Na_idxMap[k] = new (std::nothrow) uint32_t[Na_need[k] ? Na_need[k] : 1];
		if (!Na_idxMap[k])
			__halt_format("cVariantMap", FAIL_MEMALLOC_W_SYSMSG, (int)(Na_need[k] * sizeof(uint32_t)),
				KORVAN_SRCNAME, __LINE__, strerror(errno));
	}

	/* Filling by binary insertion (positions read through the indices) */
	for (uint32_t j = 0; j < (uint32_t)Xa_vrt.size(); j++) {
		const uint32_t N_pos = Xa_vrt[j].N_pos;
		uint32_t N_s = slotOf(Xa_vrt[j].N_chr);
		uint32_t m = Na_cnt[N_s];
		uint32_t* Np_arr = Na_idxMap[N_s];
		uint32_t N_lo = 0, N_hi = m;
		/* Variants mostly come in position order: one past the last goes
		 * at the end, where the search would put it */
		if (m && N_pos > Xa_vrt[Np_arr[m - 1]].N_pos) N_lo = N_hi = m;
		// For positions 100, 200, 300, a new 150 first meets 200 (N_hi = 1), then 100 (N_lo = 1),
		// and lands at index 1. A new 200 stops at once at index 1 and goes before the equal
		// entry, so variants sharing a position need not keep their input order.
		while (N_lo < N_hi) {
			uint32_t N_mid = N_lo + (N_hi - N_lo) / 2;
			uint32_t N_p = Xa_vrt[Np_arr[N_mid]].N_pos;
			if (N_pos > N_p) N_lo = N_mid + 1;
			else if (N_pos < N_p) N_hi = N_mid;
			else { N_lo = N_mid; break; }
		}
		// The ranges overlap, hence memmove. Room for the shift is certain because the array was
		// sized from the same slotOf() count.
		memmove(Np_arr + N_lo + 1, Np_arr + N_lo, (m - N_lo) * sizeof(uint32_t));
		Np_arr[N_lo] = j;
		Na_cnt[N_s] = m + 1;
	}

	/* Dump under --verbose */
	if (OPT_ENABLED(verbose)) {
		LOGoutput("cVariantMap", "Mapping status is exported to [%s.variant.map.res]\n", OPT_STRING(out));
		cSink* Cp_f = openSink("variant.map.res");
		for (uint32_t k = 0; k < N_slot; k++) {
			if (!Na_cnt[k]) continue;
			Cp_f->put(getChrName2((int)k));
			for (uint32_t e = 0; e < Na_cnt[k]; e++) {
				const xVariant& X_v = Xa_vrt[Na_idxMap[k][e]];
				Cp_f->fmt("\t%s[%d]", X_v.S_name.c_str(), (int)X_v.N_pos);
			}
			Cp_f->put("\n");
		}
		delete Cp_f;
	}
	__verbose(1, "cVariantMap", "Variant categorization took [%s]\n", C_t.getReadable());
}

// The arrays stay owned by this object and die with it. They hold indices into the dataset's
// variant vector, so they no longer fit once that vector is reordered or shrunk.
uint32_t** cVariantMap::getVariantPosMap(uint32_t** Np_cnt)
{
	if (!Na_idxMap) init();
	if (Np_cnt) *Np_cnt = Na_cnt;
	return Na_idxMap;
}

cVariantMap::~cVariantMap()
{
	// A map that was never built has no inner arrays to walk; the outer deletes accept NULL.
	if (Na_idxMap)
		for (uint32_t k = 0; k < N_slot; k++) delete[] Na_idxMap[k];
	delete[] Na_idxMap;
	delete[] Na_cnt;
}

} // namespace PRAXEL
