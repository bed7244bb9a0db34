// Genotype codes of consecutive variants read variant by variant: the
// sample-major matrix is transposed block by block into one contiguous row
// of codes (by data row) per variant, so that a per-variant statistic
// never walks a strided column.  One tile per thread; load() reads
// B consecutive bytes of every sample row.  Memory: B x N bytes.
#ifndef KORVAN_ANALYSES_CODETILE_H
#define KORVAN_ANALYSES_CODETILE_H

#include "global/io.h"

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cCodeTile
{
	uint8_t**				Na_rows;
	uint32_t				N_samp, N_cap, N_cnt;
	size_t					N_stride;
	std::vector<uint8_t>	Na_tile;
public:
	cCodeTile(cIO* Cp_IO, uint32_t N_c) : Na_rows(Cp_IO->getGenotype()), N_samp(Cp_IO->sizeSample()),
		N_cap(N_c), N_cnt(0), N_stride(((size_t)Cp_IO->sizeSample() + 63) & ~(size_t)63),
		Na_tile(N_stride * N_c + 64) {}
	uint32_t		capacity() const { return N_cap; }
	uint32_t		size() const { return N_cnt; }
	/* Codes of variant first + k, by data row */
	const uint8_t*	codes(uint32_t k) const { return Na_tile.data() + N_stride * k; }
	/* Fills the tile with variants [N_v0, N_v0 + N_b), N_b <= capacity() */
	void			load(uint32_t N_v0, uint32_t N_b)
	{
		N_cnt = N_b;
		uint8_t* Na_t = Na_tile.data();
		for (uint32_t i = 0; i < N_samp; i++) {
			const uint8_t* Na_r = Na_rows[i] + N_v0;
			for (uint32_t k = 0; k < N_b; k++) Na_t[N_stride * k + i] = Na_r[k];
		}
	}
};

} // namespace PRAXEL

#endif
