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
// Cost: a dropped row costs one compare; a kept row a binary search and a
// move of the rows below it.  update() allocates nothing.  Not thread-safe:
// only the main thread offers rows.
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
public:
	/* capacity > 0: room for capacity rows (+2 cells); capacity 0: room for
	 * 2048 rows, but nothing is kept */
	cResult(uint32_t N_capacity, uint32_t N_key, uint32_t N_val);
	virtual ~cResult();
	cResult(const cResult&) = delete;
	cResult& operator=(const cResult&) = delete;
	/* Offers N_cnt consecutive rows of keyCols + valCols cells */
	virtual void	update(const uint32_t* Na_rows, uint32_t N_cnt) = 0;
	/* Row r starts at cell r * (keyCols + valCols) */
	const uint32_t*	getResult() const { return rows; }
	uint32_t		getResultSize() const { return rowCount; }
	uint32_t		getCapacity() const { return capacity; }
};

class cTopResult : public cResult
{
	char		descending;
	uint32_t	sortCol;
	/* True when value a ranks strictly below value b */
	bool		_worse(float a, float b) const;
	float		_value(uint32_t N_row) const;
public:
	cTopResult(uint32_t N_capacity, uint32_t N_key, uint32_t N_val, uint32_t N_sortCol,
		char B_descending);
	void	update(const uint32_t* Na_rows, uint32_t N_cnt);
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
