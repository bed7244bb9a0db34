// System helpers.
#include "utils/sysutil.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace PRAXEL {

int getItselfPath(char* S_buf)
{
	char S_link[64];
	snprintf(S_link, sizeof(S_link), "/proc/%d/exe", (int)getpid());
	ssize_t N_len = readlink(S_link, S_buf, 511);
	/* A path that fills the buffer may be cut: treat it as unreadable */
	if (N_len <= 0 || N_len >= 511) {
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
	if (gethostname(S_buf, 150) != 0) S_buf[0] = '\0';
	S_buf[150] = '\0';
}

} // namespace PRAXEL
