// System helpers: the folder of the running executable (read from the
// process's own executable link under /proc), the host name and the size of
// the physical memory.
#include "utils/sysutil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

} // namespace PRAXEL
