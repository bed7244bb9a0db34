// System helpers: the running executable's folder, the host name and the
// machine's physical memory.
#ifndef KORVAN_UTILS_SYSUTIL_H
#define KORVAN_UTILS_SYSUTIL_H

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

} // namespace PRAXEL

#endif
