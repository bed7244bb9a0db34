// Delayed plane rotations on the rows of a row-pointer matrix.
//
// The QL iteration of the symmetric eigensolvers and the QR iteration of the
// singular value decomposition produce long sequences of plane rotations,
// each mixing two rows of an n x n transformation.  Applied one at a time,
// every rotation streams two whole rows through memory, which for n in the
// thousands is bound by memory bandwidth.  The queue records the rotations
// instead and applies them in order, one slice of columns at a time: a slice
// of every row (n x 32 doubles) stays in the second-level cache while all
// queued rotations pass over it.  Each element still receives exactly the
// same arithmetic in the same order as with immediate application, so the
// results are bit-identical to applying the rotations one by one.
//
// A rotation (a, b, c, s) replaces the rows by
//     row a <- c * row a + s * row b,   row b <- c * row b - s * row a;
// a rotation whose two rows are equal negates that row.
//
// The queue owns its record buffer and nothing else; it keeps no state
// between uses beyond that buffer, so distinct queues may run on distinct
// threads at once.
#ifndef KORVAN_UTILS_ROTQUEUE_H
#define KORVAN_UTILS_ROTQUEUE_H

#include <cstdint>
#include <cstddef>

namespace PRAXEL {

class cRotQueue
{
	struct xRot {
		uint32_t	N_a, N_b;
		double		R_c, R_s;
	};
	double**	Ra_rows;	/* rows the rotations act on (not owned) */
	uint32_t	N_col;		/* row length */
	xRot*		Xa_rot;
	size_t		N_cnt, N_cap;
public:
	/* Rotations act on the N_col-long rows of Ra_rows; a null Ra_rows makes
	 * every push a no-op (eigenvalues-only runs) */
	cRotQueue(double** Ra_rows, uint32_t N_col, size_t N_cap = 0);
	~cRotQueue();
	inline void	push(uint32_t N_a, uint32_t N_b, double R_c, double R_s) {
		if (!Ra_rows) return;
		if (N_cnt == N_cap) flush();
		Xa_rot[N_cnt].N_a = N_a; Xa_rot[N_cnt].N_b = N_b;
		Xa_rot[N_cnt].R_c = R_c; Xa_rot[N_cnt].R_s = R_s;
		N_cnt++;
	}
	/* Queues the negation of one row */
	inline void	negate(uint32_t N_a) { push(N_a, N_a, -1.0, 0.0); }
	/* Applies every queued rotation in order and empties the queue */
	void		flush();
};

} // namespace PRAXEL

#endif
