// Distributors that walk the dataset: pool jobs over its variants or its
// samples, the dataset (cIO) found in the job's shared data.  The pool
// itself (global/worker.h) knows nothing of the dataset.
#ifndef KORVAN_GLOBAL_IO_DIST_H
#define KORVAN_GLOBAL_IO_DIST_H

#include <cstdint>

namespace PRAXEL {

/* Five-argument distributor form (no slot size); not driven by run() */
typedef int (*fnDistribAna)(int N_mode, int N_thread, void* Vp_thrData,
	void* Vp_shareData, uint32_t* Na_waitQueue);

/* Shared data: the dataset (cIO).  One pass with one contiguous chunk of
 * variants per thread; slot: uint32 {first, end (exclusive), 0} */
int forAllVariant_equal(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue);
/* As forAllVariant_equal; shared data: a record whose first member is the
 * dataset pointer */
int forVariant_equal(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue);
/* Shared data: a record whose first member is the dataset pointer.  One
 * sample per thread per pass, consecutive; slot: uint32 sample index */
int forAllSample_anaXthr(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue);
/* Five-argument forms: shared data is a record of pointers whose second
 * member is the dataset; one variant (sample) per thread per pass; slot:
 * uint32 index */
int forAllSNP_ana(int N_mode, int N_thread, void* Vp_thrData,
	void* Vp_shareData, uint32_t* Na_waitQueue);
int forAllSample_ana(int N_mode, int N_thread, void* Vp_thrData,
	void* Vp_shareData, uint32_t* Na_waitQueue);

} // namespace PRAXEL

#endif
