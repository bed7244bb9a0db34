// Result row buffers (see result.h).
#include "output/result.h"
#include "global/common.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

cResult::cResult(uint32_t N_capacity, uint32_t N_key, uint32_t N_val)
	: rows(NULL), capacity(N_capacity), rowCount(0), keyCols(N_key), valCols(N_val)
{
	size_t W = (size_t)N_key + N_val;
	size_t N_bytes = N_capacity ? ((size_t)N_capacity * W + 2) * sizeof(uint32_t) :
		2048 * W * sizeof(uint32_t) + 16;
	N_bytes = (N_bytes + 15) & ~(size_t)15;
	void* Vp = NULL;
	if (posix_memalign(&Vp, 16, N_bytes) != 0 || !Vp)
		__halt_format("cResult", FAIL_MEMALLOC, (int)N_bytes, __FILE__, __LINE__);
	rows = (uint32_t*)Vp;
}

cResult::~cResult()
{
	free(rows);
}

cTopResult::cTopResult(uint32_t N_capacity, uint32_t N_key, uint32_t N_val, uint32_t N_sortCol,
	char B_descending)
	: cResult(N_capacity, N_key, N_val), descending(B_descending == 1), sortCol(N_sortCol) {}

bool cTopResult::_worse(float a, float b) const
{
	if (std::isnan(a)) return !std::isnan(b);
	if (std::isnan(b)) return false;
	return descending ? a < b : a > b;
}

float cTopResult::_value(uint32_t N_row) const
{
	return resultValue(rows[(size_t)N_row * width() + keyCols + sortCol]);
}

void cTopResult::update(const uint32_t* Na_rows, uint32_t N_cnt)
{
	if (!capacity) return;
	const uint32_t W = width();
	for (uint32_t r = 0; r < N_cnt; r++) {
		const uint32_t* Np = Na_rows + (size_t)r * W;
		float v = resultValue(Np[keyCols + sortCol]);
		/* A full buffer keeps its last row against an equal or worse one */
		if (rowCount == capacity && !_worse(_value(rowCount - 1), v)) continue;
		/* First held row strictly worse than v: the rows are ordered, so the
		 * predicate is false, then true */
		uint32_t lo = 0, hi = rowCount;
		while (lo < hi) {
			uint32_t mid = lo + (hi - lo) / 2;
			if (_worse(_value(mid), v)) hi = mid;
			else lo = mid + 1;
		}
		uint32_t N_move = (rowCount == capacity ? capacity - 1 : rowCount) - lo;
		if (N_move)
			memmove(rows + (size_t)(lo + 1) * W, rows + (size_t)lo * W,
				(size_t)N_move * W * sizeof(uint32_t));
		memcpy(rows + (size_t)lo * W, Np, W * sizeof(uint32_t));
		if (rowCount < capacity) rowCount++;
	}
}

cAllResult::cAllResult(uint32_t N_capacity, uint32_t N_key, uint32_t N_val)
	: cResult(N_capacity, N_key, N_val) {}

void cAllResult::update(const uint32_t* Na_rows, uint32_t N_cnt)
{
	const uint32_t W = width();
	for (uint32_t r = 0; r < N_cnt; r++) {
		if (rowCount == capacity) __halt("cAllResult", "SYSERR: AllResult overflow [%d]", (int)rowCount);
		memcpy(rows + (size_t)rowCount * W, Na_rows + (size_t)r * W, W * sizeof(uint32_t));
		rowCount++;
	}
}

} // namespace PRAXEL
