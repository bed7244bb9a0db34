// k-subset enumeration in lexicographic order.
#include "utils/comb.h"
#include "utils/message.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace PRAXEL {

cComb::cComb() : N(0), K(0), Na_comb(NULL)
{
}

cComb::cComb(uint32_t N_k, uint32_t N_n) : cComb()
{
	init(N_k, N_n);
}

cComb::~cComb()
{
	uninit();
}

void cComb::init(uint32_t N_k, uint32_t N_n)
{
	uninit();
	/* One spare entry keeps a zero-length combination a valid array */
	Na_comb = new (std::nothrow) uint32_t[N_k + 1];
	if (!Na_comb)
		utilHaltFormat("init", FAIL_MEMALLOC_W_SYSMSG, (int)((N_k + 1) * 4),
			KORVAN_SRCNAME, __LINE__, strerror(ENOMEM));
	K = N_k;
	N = N_n;
	for (uint32_t i = 0; i < K; i++) Na_comb[i] = i;
}

void cComb::uninit()
{
	delete [] Na_comb;
	Na_comb = NULL;
	N = K = 0;
}

void cComb::_next()
{
	/* Rightmost position below its largest value n - k + g; none: 0 */
	uint32_t g = 0;
	for (uint32_t j = K; j-- > 0;)
		if (Na_comb[j] < N - K + j) {
			g = j;
			break;
		}
	Na_comb[g]++;
	for (uint32_t j = g + 1; j < K; j++) Na_comb[j] = Na_comb[j - 1] + 1;
}

uint32_t cComb::get(uint32_t N_max, uint32_t* Na_out, uint32_t N_stride)
{
	if (!Na_comb) utilHalt("get", "cComb was not initialized!");
	/* k = 0 (no caller uses it) yields nothing */
	if (!K || K > N) return 0;
	if (!N_stride) N_stride = K;
	uint32_t N_done = 0;
	while (N_done < N_max && Na_comb[K - 1] < N) {
		memcpy(Na_out + (size_t)N_done * N_stride, Na_comb, K * sizeof(uint32_t));
		N_done++;
		_next();
	}
	return N_done;
}

} // namespace PRAXEL
