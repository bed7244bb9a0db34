// Result row buffers of the interaction searches: fixed-width rows of
// 32-bit cells, key cells (unsigned indices) first, then value cells
// (floats).  Producers offer blocks of consecutive rows; the buffer copies
// what it keeps, bit for bit.
//
//  - cTopResult keeps the best `capacity` rows ordered by one value cell
//    (descending: larger is better; otherwise smaller is better).  Rows of
//    equal value stay in the order offered; a full buffer drops an offered
//    row that is not strictly better than its last row.  A NaN value ranks
//    below every number (it goes last and never displaces a number).
//  - cAllResult keeps every row offered, up to its capacity; one more is a
//    fatal error.
//
// Cost: a dropped row costs one compare; a kept row O(log capacity) moves
// of one row: while rows are offered, cTopResult holds them as a binary heap
// with its worst row (value, then offer order) on top, and getResult() sorts
// them best first once (O(capacity log capacity)) before reading; a later
// update() rebuilds the heap.  update() allocates nothing.  Not
// thread-safe: one thread at a time offers rows or reads them.
#ifndef KORVAN_OUTPUT_RESULT_H
#define KORVAN_OUTPUT_RESULT_H

#include <cstdint>

namespace PRAXEL {

class cResult
{
protected:
	uint32_t*	rows;		/* row storage, 16-byte aligned */
	uint32_t	capacity;
	uint32_t	rowCount;
	uint32_t	keyCols;
	uint32_t	valCols;
	uint32_t	width() const { return keyCols + valCols; }
	/* Puts the rows in their reading order */
	virtual void	_settle() const {}
public:
	/* capacity > 0: room for capacity rows (+2 cells); capacity 0: room for
	 * 2048 rows, but nothing is kept */
	cResult(uint32_t N_capacity, uint32_t N_key, uint32_t N_val);
	virtual ~cResult();
	cResult(const cResult&) = delete;
	cResult& operator=(const cResult&) = delete;
	/* Offers N_cnt consecutive rows of keyCols + valCols cells */
	virtual void	update(const uint32_t* Na_rows, uint32_t N_cnt) = 0;
	/* A full buffer's worst held sort value into *Rp_val (true); false
	 * while rows are still taken unconditionally.  A row that does not
	 * rank above it is dropped now and at any later time (the rows held
	 * only get better), so producers may drop it themselves */
	virtual bool	worst(float* Rp_val) const { (void)Rp_val; return false; }
	/* True when a row of value a would displace a held row of value b
	 * (thread-safe: reads no rows) */
	virtual bool	ranksAbove(float a, float b) const { (void)a; (void)b; return true; }
	/* Row r starts at cell r * (keyCols + valCols) */
	const uint32_t*	getResult() const { _settle(); return rows; }
	uint32_t		getResultSize() const { return rowCount; }
	uint32_t		getCapacity() const { return capacity; }
};

class cTopResult : public cResult
{
	char		descending;
	uint32_t	sortCol;
	uint64_t*	seqs;		/* offer number of each held row */
	uint32_t*	ranks;		/* rank() of each held row's sort value */
	uint64_t	N_offered;
	mutable char	B_heap;	/* rows form the heap, not the reading order */
	/* The sort value as an unsigned number that orders as the values rank:
	 * larger is better, NaN is 0 (below every number), -0 equals +0 */
	uint32_t	_rank(float R_v) const
	{
		if (R_v != R_v) return 0;
		union { float f; uint32_t u; } X;
		X.f = R_v == 0.0f ? 0.0f : R_v;
		uint32_t N_o = (X.u & 0x80000000u) ? ~X.u : (X.u | 0x80000000u);
		/* every number's key is at least 0x007FFFFF (the worst infinity) */
		return descending ? N_o : ~N_o;
	}
	float		_value(uint32_t N_row) const;
	/* Held row a ranks strictly below held row b: by value, then offered
	 * later */
	bool		_below(uint32_t a, uint32_t b) const
	{
		return ranks[a] < ranks[b] || (ranks[a] == ranks[b] && seqs[a] > seqs[b]);
	}
	void		_swap(uint32_t a, uint32_t b) const;
	void		_siftDown(uint32_t N_row, uint32_t N_cnt) const;
	void		_settle() const;
public:
	cTopResult(uint32_t N_capacity, uint32_t N_key, uint32_t N_val, uint32_t N_sortCol,
		char B_descending);
	~cTopResult();
	void	update(const uint32_t* Na_rows, uint32_t N_cnt);
	bool	worst(float* Rp_val) const;
	bool	ranksAbove(float a, float b) const { return _rank(a) > _rank(b); }
};

class cAllResult : public cResult
{
public:
	cAllResult(uint32_t N_capacity, uint32_t N_key, uint32_t N_val);
	void	update(const uint32_t* Na_rows, uint32_t N_cnt);
};

/* The float held in a value cell */
inline float resultValue(uint32_t N_cell)
{
	union { uint32_t u; float f; } X;
	X.u = N_cell;
	return X.f;
}
inline uint32_t resultCell(float R_val)
{
	union { uint32_t u; float f; } X;
	X.f = R_val;
	return X.u;
}

} // namespace PRAXEL

#endif
