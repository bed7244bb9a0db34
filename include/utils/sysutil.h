// System helpers: the running executable's folder, the host name, the
// machine's physical memory and the huge-page advice of large buffers.
#ifndef KORVAN_UTILS_SYSUTIL_H
#define KORVAN_UTILS_SYSUTIL_H

#include <cstddef>
#include <vector>

/* On a function that counts bits with __builtin_popcount*: it is built
 * twice, with the processor's popcnt instruction and without it, and the
 * loader picks the first once by the processor's features (a build without
 * it calls the C library's software count) */
/* (not under ThreadSanitizer, whose runtime is not up when the loader
 * runs the choosers) */
#if defined(__SANITIZE_THREAD__)
#  define KORVAN_NO_CLONES 1
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define KORVAN_NO_CLONES 1
#  endif
#endif
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__)) && \
	!defined(KORVAN_NO_CLONES)
#  define KORVAN_POPCNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#  define KORVAN_POPCNT_CLONES
#endif

namespace PRAXEL {

/* Fills S_buf (512 bytes) with the folder of the running executable, ending
 * with '/'; returns 1, or 0 after reporting "readlink" when the link cannot
 * be read or the path does not fit */
int		getItselfPath(char* S_buf);
/* Fills S_buf (at least 150 bytes) with the host name, cut to 149
 * characters when longer */
void	getMachineName(char* S_buf);
/* Bytes of physical memory of the machine (sysconf, else MemTotal of
 * /proc/meminfo); 0 when neither can be read */
unsigned long long physicalMemory();
/* Asks the kernel to back the pages of [Vp, Vp + N_sz) with huge pages
 * where it can, before anything is written there (the pages at both ends
 * are included whole); nothing for a range of less than half a huge page.  A
 * buffer that will be written whole (a table of one record per variant)
 * then costs one fault per 2 MiB instead of one per 4 KiB page, which on a
 * virtual machine is most of the cost of filling it */
void	adviseHugePages(void* Vp, size_t N_sz);
/* The size to ask the allocator for when N_sz bytes are wanted and will
 * be advised as above: from one huge page on, rounded up so that the
 * allocator's own mapping (the block, its header and rounding) spans whole
 * huge pages, which the kernel then places on a huge-page boundary;
 * N_sz itself below half a huge page */
size_t	hugeFitSize(size_t N_sz);
/* A buffer of N_sz bytes that is written whole before it is read: an
 * anonymous mapping (zero until written, never cleared by the caller) of
 * whole huge pages where it spans half of one, advised as above; NULL when
 * the system has no memory for it.  Released by freeHugeBuffer with the
 * same size */
void*	allocHugeBuffer(size_t N_sz);
void	freeHugeBuffer(void* Vp, size_t N_sz);
/* Makes the memory pages wholly inside [Vp, Vp + N_sz) present and
 * writable now, their content unchanged (a page not yet touched is made
 * zero, a huge page where the range was so advised); nothing where the
 * kernel cannot.  Called on several threads for parts of a buffer that one
 * thread will then fill, the kernel's clearing of its fresh pages is done
 * side by side */
void	populatePages(void* Vp, size_t N_sz);
/* Reserves at least N_cnt elements in V, as much more as fills the huge
 * pages of the block; only the first N_cnt elements are advised as above:
 * the huge page that would hold the last of them and the unused rest of
 * the block stays in small pages, which cost memory only where written
 * (a table of a few megabytes does not take up to 2 MiB more) */
template <class T> void hugeReserve(std::vector<T>& V, size_t N_cnt)
{
	size_t N_want = hugeFitSize(N_cnt * sizeof(T)) / sizeof(T);
	V.reserve(N_want > N_cnt ? N_want : N_cnt);
	adviseHugePages(V.data(), N_cnt * sizeof(T));
}

} // namespace PRAXEL

#endif
