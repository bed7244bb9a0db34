// Result row buffers (see result.h).
#include "output/result.h"
#include "global/common.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

cResult::cResult(uint32_t N_capacity, uint32_t N_key, uint32_t N_val)
	: rows(NULL), capacity(N_capacity), rowCount(0), keyCols(N_key), valCols(N_val)
{
	size_t W = (size_t)N_key + N_val;
	// Sizes are in bytes of 32-bit cells, computed in size_t so that a large capacity times W
	// doesn't wrap at 32 bits.
	size_t N_bytes = N_capacity ? ((size_t)N_capacity * W + 2) * sizeof(uint32_t) :
		2048 * W * sizeof(uint32_t) + 16;
	// Rounds up to a multiple of 16: 5 rows of 3 cells need (15 + 2) * 4 = 68 bytes and get 80.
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
	: cResult(N_capacity, N_key, N_val), descending(B_descending == 1), sortCol(N_sortCol), seqs(NULL),
	ranks(NULL), N_offered(0), B_heap(0)
{
	// With capacity 0 both arrays stay NULL; update() returns before touching them, and free()
	// accepts NULL.
	if (N_capacity) {
		seqs = (uint64_t*)malloc((size_t)N_capacity * sizeof(uint64_t));
		ranks = (uint32_t*)malloc((size_t)N_capacity * sizeof(uint32_t));
		if (!seqs || !ranks)
			__halt_format("cTopResult", FAIL_MEMALLOC, (int)(N_capacity * sizeof(uint64_t)), __FILE__, __LINE__);
	}
}

cTopResult::~cTopResult()
{
	free(seqs);
	free(ranks);
}

float cTopResult::_value(uint32_t N_row) const
{
	// sortCol counts from the first value cell: with 2 keys, 2 values and sortCol 1, row 3 reads
	// cell 3 * 4 + 2 + 1 = 15.
	return resultValue(rows[(size_t)N_row * width() + keyCols + sortCol]);
}

void cTopResult::_swap(uint32_t a, uint32_t b) const
{
	const uint32_t W = width();
	uint32_t* Na = rows + (size_t)a * W;
	uint32_t* Nb = rows + (size_t)b * W;
	for (uint32_t k = 0; k < W; k++) std::swap(Na[k], Nb[k]);
	// _below() compares only seqs and ranks, so they must travel with their row.
	std::swap(seqs[a], seqs[b]);
	std::swap(ranks[a], ranks[b]);
}

/* Heap order: a row ranks below-or-equal to neither child, i.e. the worst
 * row is on top */
void cTopResult::_siftDown(uint32_t N_row, uint32_t N_cnt) const
{
	for (;;) {
		uint32_t c = 2 * N_row + 1;
		if (c >= N_cnt) return;
		// Picks the worse child, so that the one moved up ranks below its sibling too.
		if (c + 1 < N_cnt && _below(c + 1, c)) c++;
		if (!_below(c, N_row)) return;
		_swap(c, N_row);
		N_row = c;
	}
}

/* Heap to reading order: heapsort moves the worst remaining row to the end */
void cTopResult::_settle() const
{
	// Ranks 1, 3, 2 become 2, 3, 1 and then 3, 2, 1, best first.
	if (!B_heap) return;
	for (uint32_t n = rowCount; n > 1; n--) {
		_swap(0, n - 1);
		_siftDown(0, n - 1);
	}
	B_heap = 0;
}

bool cTopResult::worst(float* Rp_val) const
{
	// Also keeps rowCount - 1 from wrapping on an empty buffer.
	if (!capacity || rowCount < capacity) return false;
	*Rp_val = _value(B_heap ? 0 : rowCount - 1);
	return true;
}

void cTopResult::update(const uint32_t* Na_rows, uint32_t N_cnt)
{
	if (!capacity || !N_cnt) return;
	const uint32_t W = width();
	// Settled rows run best to worst, the reverse of what the heap needs, so it is rebuilt from
	// the last parent up to the root.
	if (!B_heap) {
		for (uint32_t r = rowCount / 2; r-- > 0;) _siftDown(r, rowCount);
		B_heap = 1;
	}
	for (uint32_t r = 0; r < N_cnt; r++) {
		const uint32_t* Np = Na_rows + (size_t)r * W;
		// Dropped rows use up a number too, so held rows never share one and equal ranks still
		// have a strict order.
		uint64_t N_seq = N_offered++;
		uint32_t N_rank = _rank(resultValue(Np[keyCols + sortCol]));
		if (rowCount == capacity) {
			/* A full buffer keeps its worst row against an equal or worse
			 * one; a better row takes the worst one's place */
			if (N_rank <= ranks[0]) continue;
			memcpy(rows, Np, W * sizeof(uint32_t));
			seqs[0] = N_seq;
			ranks[0] = N_rank;
			// The new row beats the old root but perhaps also its children, so it sinks to its
			// place.
			_siftDown(0, rowCount);
			continue;
		}
		/* Not full: append and move up past the better parents */
		uint32_t x = rowCount++;
		memcpy(rows + (size_t)x * W, Np, W * sizeof(uint32_t));
		seqs[x] = N_seq;
		ranks[x] = N_rank;
		while (x) {
			uint32_t p = (x - 1) / 2;
			if (!_below(x, p)) break;
			_swap(x, p);
			x = p;
		}
	}
}

cAllResult::cAllResult(uint32_t N_capacity, uint32_t N_key, uint32_t N_val)
	: cResult(N_capacity, N_key, N_val) {}

void cAllResult::update(const uint32_t* Na_rows, uint32_t N_cnt)
{
	const uint32_t W = width();
	for (uint32_t r = 0; r < N_cnt; r++) {
		// Tested before the copy, so no row is written past the capacity.
		if (rowCount == capacity) __halt("cAllResult", "SYSERR: AllResult overflow [%d]", (int)rowCount);
		memcpy(rows + (size_t)rowCount * W, Na_rows + (size_t)r * W, W * sizeof(uint32_t));
		rowCount++;
	}
}

} // namespace PRAXEL
