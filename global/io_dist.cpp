// Distributors that walk the dataset (see include/global/io_dist.h): a
// contiguous chunk of the variants per thread in one pass, or one sample
// (variant) per thread and pass.
#include "global/io_dist.h"
#include "global/common.h"
#include "global/io.h"
#include "global/worker.h"

namespace PRAXEL {

/* One contiguous chunk of the N_vrt variants per thread, in one pass */
static int distChunk(const char* S_name, int& B_given, int N_mode, int N_thread,
	void* Vp_thrData, uint32_t N_szData, uint32_t N_vrt)
{
	switch (N_mode) {
	// B_given belongs to the calling distributor as a static flag, so it outlives a run. Clearing
	// it at the start is what lets the next run hand out chunks again.
	case DISTCMD_START:	B_given = 0; return 0;
	case DISTCMD_AFTER:	return 0;
	case DISTCMD_END:
		__notice(1, S_name, "%d/%d variants processed\n", (int)N_vrt, (int)N_vrt);
		return 0;
	case DISTCMD_FILL:
		break;
	default:
		__halt(S_name, "Unsupported distFunc command [%d]", N_mode);
	}
	// The first fill gives out the whole dataset, so each later fill returns 0 until the next
	// DISTCMD_START.
	if (B_given) return 0;
	B_given = 1;
	/* Chunk bounds by repeated addition of N / n, rounded to nearest */
	double R_step = (double)N_vrt / (double)N_thread;
	// With 10 variants and 4 threads the step is 2.5, and the bounds come out as 0, 3, 5, 8, 10,
	// giving chunks 0-3, 3-5, 5-8 and 8-10. Each end is computed from the same R_x as the next
	// start, so neighbours leave no gap and no overlap.
	double R_x = 0.0;
	for (int i = 0; i < N_thread; i++) {
		// Slots lie N_szData bytes apart, and each must begin with room for three uint32_t: start,
		// end and a third value set to 0.
		uint32_t* Np = (uint32_t*)((char*)Vp_thrData + (size_t)i * N_szData);
		int N_s = (int)(R_x + 0.5);
		R_x += R_step;
		int N_e = (int)(R_x + 0.5);
		if (N_e > (int)N_vrt) N_e = (int)N_vrt;
		Np[0] = (uint32_t)N_s;
		Np[1] = (uint32_t)N_e;
		Np[2] = 0;
	}
	// All threads are counted even when there are fewer variants than threads; the surplus slots
	// then hold equal start and end.
	return N_thread;
}

int forAllVariant_equal(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue)
{
	(void)Na_waitQueue;
	static int B_given = 0;
	// The shared data is the cIO object itself here, whereas forVariant_equal takes a pointer to a
	// cIO pointer. A null pointer counts as zero variants.
	uint32_t N_vrt = Vp_shareData ? ((cIO*)Vp_shareData)->sizeVariant() : 0;
	return distChunk("forAllVariant_equal", B_given, N_mode, N_thread, Vp_thrData,
		N_szData, N_vrt);
}

int forVariant_equal(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue)
{
	(void)Na_waitQueue;
	static int B_given = 0;
	// One more dereference than in forAllVariant_equal: the shared data must begin with a cIO
	// pointer.
	cIO* Cp_IO = Vp_shareData ? *(cIO**)Vp_shareData : NULL;
	uint32_t N_vrt = Cp_IO ? Cp_IO->sizeVariant() : 0;
	return distChunk("forVariant_equal", B_given, N_mode, N_thread, Vp_thrData,
		N_szData, N_vrt);
}

/* One index per slot, consecutive, until N_cnt are handed out; shows
 * progress at every index divisible by N_every */
static int distOneEach(const char* S_name, const char* S_what, uint32_t N_every,
	uint32_t& N_pos, int N_thread, void* Vp_thrData, size_t N_stride,
	uint32_t N_cnt)
{
	// N_pos carries over between fills. For 10 items and 4 threads, successive fills return 4, 4,
	// 2 and then 0.
	int N_k = 0;
	for ( ; N_k < N_thread && N_pos < N_cnt; N_k++, N_pos++) {
		*(uint32_t*)((char*)Vp_thrData + (size_t)N_k * N_stride) = N_pos;
		if (N_pos % N_every == 0)
			__notice(0, S_name, "%d/%d %s processed\r", (int)N_pos, (int)N_cnt, S_what);
	}
	return N_k;
}

int forAllSample_anaXthr(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue)
{
	(void)Na_waitQueue;
	static uint32_t N_pos = 0;
	switch (N_mode) {
	case DISTCMD_START:	N_pos = 0; return 0;
	case DISTCMD_END:
	case DISTCMD_AFTER:	return 0;
	case DISTCMD_FILL: {
		// The shared data must begin with the cIO pointer; unlike the chunk distributors, this one
		// does not accept null.
		cIO* Cp_IO = *(cIO**)Vp_shareData;
		return distOneEach("forAllSample_anaXthr", "samples", 10, N_pos, N_thread,
			Vp_thrData, N_szData, Cp_IO->sizeSample());
	}
	default:
		__halt("forAllSample_anaXthr", "Unsupported distFunc command [%d]", N_mode);
	}
}

int forAllSNP_ana(int N_mode, int N_thread, void* Vp_thrData,
	void* Vp_shareData, uint32_t* Na_waitQueue)
{
	(void)Na_waitQueue;
	static uint32_t N_pos = 0;
	switch (N_mode) {
	case DISTCMD_START:
	case DISTCMD_END:	N_pos = 0; return 0;
	case DISTCMD_AFTER:	return 0;
	case DISTCMD_FILL: {
		// The dataset is the second pointer of the shared array, and the slots are plain uint32_t
		// values packed without a stride argument.
		cIO* Cp_IO = (cIO*)((void**)Vp_shareData)[1];
		return distOneEach("forAllSNP_ana", "SNPs", 1000, N_pos, N_thread,
			Vp_thrData, sizeof(uint32_t), Cp_IO->sizeVariant());
	}
	default:
		__halt("forAllSNP_ana", "Unsupported distFunc command [%d]", N_mode);
	}
}

int forAllSample_ana(int N_mode, int N_thread, void* Vp_thrData,
	void* Vp_shareData, uint32_t* Na_waitQueue)
{
	(void)Na_waitQueue;
	static uint32_t N_pos = 0;
	switch (N_mode) {
	case DISTCMD_START:	N_pos = 0; return 0;
	case DISTCMD_END:
	case DISTCMD_AFTER:	return 0;
	case DISTCMD_FILL: {
		// Same layout as in forAllSNP_ana: entry 1 of the shared pointer array is the dataset.
		cIO* Cp_IO = (cIO*)((void**)Vp_shareData)[1];
		return distOneEach("forAllSample_ana", "samples", 10, N_pos, N_thread,
			Vp_thrData, sizeof(uint32_t), Cp_IO->sizeSample());
	}
	default:
		__halt("forAllSample_ana", "Unsupported distFunc command [%d]", N_mode);
	}
}

} // namespace PRAXEL
