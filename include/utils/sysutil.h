// System helpers: the running executable's folder and the host name.
#ifndef KORVAN_UTILS_SYSUTIL_H
#define KORVAN_UTILS_SYSUTIL_H

namespace PRAXEL {

/* Fills S_buf (512 bytes) with the folder of the running executable, ending
 * with '/'; returns 1, or 0 after reporting "readlink" when the link cannot
 * be read or the path does not fit */
int		getItselfPath(char* S_buf);
/* Fills S_buf (at least 151 bytes) with the host name, at most 150 chars */
void	getMachineName(char* S_buf);

} // namespace PRAXEL

#endif
