// Enumerator of the k-element subsets of n items {0..n-1} in lexicographic
// order, handed out in batches.  The current combination is always
// increasing; the enumeration is exhausted once its last index reaches n.
#ifndef KORVAN_UTILS_COMB_H
#define KORVAN_UTILS_COMB_H

#include <cstdint>

namespace PRAXEL {

class cComb
{
	uint32_t	N;
	uint32_t	K;
	uint32_t*	Na_comb;	/* current combination, K indexes */
	void		_next();
public:
	cComb();
	cComb(uint32_t N_k, uint32_t N_n);
	~cComb();
	/* Sets the first combination 0, 1, ..., k-1 */
	void		init(uint32_t N_k, uint32_t N_n);
	void		uninit();
	/* Writes up to N_max successive combinations into Na_out, each as k
	 * indexes, N_stride entries apart (0: k); returns how many */
	uint32_t	get(uint32_t N_max, uint32_t* Na_out, uint32_t N_stride = 0);
};

} // namespace PRAXEL

#endif
