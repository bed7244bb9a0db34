// Delayed plane rotations, applied in column slices (see utils/rotqueue.h).
// Cost: 6 flops per element and rotation, as immediate application; memory
// traffic falls from two rows per rotation to one pass over the matrix per
// flush.
#include "utils/rotqueue.h"
#include "utils/rowops.h"
#include "utils/message.h"

#include <cstdlib>
#include <new>

namespace PRAXEL {

/* Width of a column slice, in doubles: n rows of it stay in the second-level
 * cache for n up to several thousand */
static const uint32_t N_ROTSLICE = 32;

cRotQueue::cRotQueue(double** Ra_r, uint32_t N_c, size_t N_capReq)
	: Ra_rows(Ra_r), N_col(N_c), Xa_rot(NULL), N_cnt(0), N_cap(0)
{
	if (!Ra_rows) return;
	/* Default: enough for a few dozen full sweeps, at most 64 Mb of records */
	N_cap = N_capReq ? N_capReq : (size_t)64 * (N_c < 1024 ? 1024 : N_c);
	if (N_cap > ((size_t)1 << 22)) N_cap = (size_t)1 << 22;
	Xa_rot = new (std::nothrow) xRot[N_cap];
	if (!Xa_rot)
		utilHaltFormat("cRotQueue", FAIL_MEMALLOC_W_SYSMSG,
			(int)(N_cap * sizeof(xRot)), KORVAN_SRCNAME, __LINE__, "out of memory");
}

cRotQueue::~cRotQueue()
{
	flush();
	delete [] Xa_rot;
}

/* Applies rotations [0, N_cnt) to columns [N_c0, N_c0 + W) */
template <uint32_t W>
static inline __attribute__((always_inline)) void applySlice(double** Ra_rows,
	const void* Vp_rot, size_t N_cnt, uint32_t N_c0, uint32_t N_w)
{
	struct xR { uint32_t N_a, N_b; double R_c, R_s; };
	const xR* Xa = (const xR*)Vp_rot;
	const uint32_t N_len = W ? W : N_w;
	for (size_t r = 0; r < N_cnt; r++) {
		double* __restrict Ra_a = Ra_rows[Xa[r].N_a] + N_c0;
		const double R_c = Xa[r].R_c, R_s = Xa[r].R_s;
		if (Xa[r].N_a == Xa[r].N_b) {
			for (uint32_t k = 0; k < N_len; k++) Ra_a[k] = -Ra_a[k];
			continue;
		}
		double* __restrict Ra_b = Ra_rows[Xa[r].N_b] + N_c0;
		for (uint32_t k = 0; k < N_len; k++) {
			double R_x = Ra_a[k], R_y = Ra_b[k];
			Ra_a[k] = R_c * R_x + R_s * R_y;
			Ra_b[k] = R_c * R_y - R_s * R_x;
		}
	}
}

/* Every slice of the queue; compiled once for the baseline instruction set
 * and once for AVX2 (no fused multiply-add, so both give the same bits), chosen at run time */
static inline __attribute__((always_inline)) void applyAll(double** Ra_rows,
	const void* Vp_rot, size_t N_cnt, uint32_t N_col)
{
	uint32_t N_c0 = 0;
	for ( ; N_c0 + N_ROTSLICE <= N_col; N_c0 += N_ROTSLICE)
		applySlice<N_ROTSLICE>(Ra_rows, Vp_rot, N_cnt, N_c0, N_ROTSLICE);
	if (N_c0 < N_col)
		applySlice<0>(Ra_rows, Vp_rot, N_cnt, N_c0, N_col - N_c0);
}

static void applyBase(double** Ra_rows, const void* Vp_rot, size_t N_cnt, uint32_t N_col)
{
	applyAll(Ra_rows, Vp_rot, N_cnt, N_col);
}

__attribute__((target("avx2")))
static void applyAvx2(double** Ra_rows, const void* Vp_rot, size_t N_cnt, uint32_t N_col)
{
	applyAll(Ra_rows, Vp_rot, N_cnt, N_col);
}

void cRotQueue::flush()
{
	if (!N_cnt) return;
	if (rowopsAvx2()) applyAvx2(Ra_rows, Xa_rot, N_cnt, N_col);
	else applyBase(Ra_rows, Xa_rot, N_cnt, N_col);
	N_cnt = 0;
}

} // namespace PRAXEL
