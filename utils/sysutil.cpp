// System helpers: the folder of the running executable (read from the
// process's own executable link under /proc) and the host name.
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

} // namespace PRAXEL
