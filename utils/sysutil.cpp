// System helpers: the folder of the running executable (read from the
// process's own executable link under /proc), the host name, the size of
// the physical memory and the huge-page advice.
#include "utils/sysutil.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace PRAXEL {

int getItselfPath(char* S_buf)
{
	char S_link[64];
	snprintf(S_link, sizeof(S_link), "/proc/%d/exe", (int)getpid());
	ssize_t N_len = readlink(S_link, S_buf, 512);
	/* A path that fills the whole buffer may be cut: treat it as unreadable
	 * (at most 511 characters fit with the terminating NUL) */
	if (N_len >= 512) errno = ENAMETOOLONG;
	if (N_len <= 0 || N_len >= 512) {
		perror("readlink");
		S_buf[0] = '\0';
		return 0;
	}
	S_buf[N_len] = '\0';
	char* Sp_slash = strrchr(S_buf, '/');
	if (Sp_slash) Sp_slash[1] = '\0';
	return 1;
}

void getMachineName(char* S_buf)
{
	/* the buffer holds 150 bytes: at most 149 characters and the NUL, also
	 * when the host name is cut (gethostname need not terminate it then) */
	if (gethostname(S_buf, 150) != 0) S_buf[0] = '\0';
	S_buf[149] = '\0';
}

unsigned long long physicalMemory()
{
	long N_pages = sysconf(_SC_PHYS_PAGES);
	long N_page = sysconf(_SC_PAGESIZE);
	if (N_pages > 0 && N_page > 0)
		return (unsigned long long)N_pages * (unsigned long long)N_page;
	FILE* H_f = fopen("/proc/meminfo", "r");
	if (!H_f) return 0;
	char S_line[256];
	unsigned long long N_kb = 0;
	while (fgets(S_line, sizeof(S_line), H_f))
		if (sscanf(S_line, "MemTotal: %llu kB", &N_kb) == 1) break;
	fclose(H_f);
	return N_kb * 1024ULL;
}

static const size_t N_hugeSz = (size_t)2 << 20;
/* From half a huge page on, one huge page costs less than its small pages */
static const size_t N_hugeMin = N_hugeSz / 2;

void adviseHugePages(void* Vp, size_t N_sz)
{
#ifdef MADV_HUGEPAGE
	if (!Vp || N_sz < N_hugeMin) return;
	size_t N_pg = (size_t)sysconf(_SC_PAGESIZE);
	uintptr_t N_b = (uintptr_t)Vp / N_pg * N_pg;
	uintptr_t N_e = ((uintptr_t)Vp + N_sz + N_pg - 1) / N_pg * N_pg;
	/* Only advice: a kernel without huge pages keeps the small ones */
	madvise((void*)N_b, N_e - N_b, MADV_HUGEPAGE);
	/* A block of the allocator's own mapping begins just after its header,
	 * which the allocator has written: that first small page would make the
	 * whole first 2 MiB fault in small pages, so that region is made one
	 * huge page now (the kernel copies the header page over) */
	uintptr_t N_h = (uintptr_t)Vp / N_hugeSz * N_hugeSz;
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
	if (N_b == N_h && N_h + N_hugeSz <= N_e) madvise((void*)N_h, N_hugeSz, MADV_COLLAPSE);
#else
	(void)Vp; (void)N_sz;
#endif
}

void populatePages(void* Vp, size_t N_sz)
{
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
	if (!Vp || !N_sz) return;
	size_t N_pg = (size_t)sysconf(_SC_PAGESIZE);
	uintptr_t N_b = ((uintptr_t)Vp + N_pg - 1) / N_pg * N_pg;
	uintptr_t N_e = ((uintptr_t)Vp + N_sz) / N_pg * N_pg;
	/* (a kernel before 5.14 refuses the advice: the pages then fault as
	 * they are written) */
	if (N_e > N_b) madvise((void*)N_b, N_e - N_b, MADV_POPULATE_WRITE);
}

size_t hugeFitSize(size_t N_sz)
{
	/* The allocator's mapping of a block holds the block, its header and
	 * the rounding of the block to 16 bytes: 32 bytes cover both */
	const size_t N_hdr = 32;
	if (N_sz < N_hugeMin) return N_sz;
	return (N_sz + N_hdr + N_hugeSz - 1) / N_hugeSz * N_hugeSz - N_hdr;
}

static size_t hugeBufferSize(size_t N_sz)
{
	if (!N_sz) N_sz = 1;
	return N_sz < N_hugeMin ? N_sz : (N_sz + N_hugeSz - 1) / N_hugeSz * N_hugeSz;
}

void* allocHugeBuffer(size_t N_sz)
{
	size_t N_map = hugeBufferSize(N_sz);
	/* a mapping of whole huge pages is placed on a huge-page boundary */
	void* Vp = mmap(NULL, N_map, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (Vp == MAP_FAILED) return NULL;
	adviseHugePages(Vp, N_map);
	return Vp;
}

void freeHugeBuffer(void* Vp, size_t N_sz)
{
	if (Vp) munmap(Vp, hugeBufferSize(N_sz));
}

} // namespace PRAXEL
