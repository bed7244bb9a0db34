// Safety rules for the files a run writes.
//
// Two guarantees are shared by every writer of the program:
//  - a file name built from data (a family, gene, set or phenotype name)
//    stays inside the output folder: the name part is checked once, here;
//  - no output ever replaces a file the run reads: every input stream
//    records the device and inode of what it opened, and an output sink
//    asks, before it opens anything, whether its path is one of them.
// The input record is a short list kept under a lock; a look-up costs one
// stat() of the path plus one per recorded input that matches it.
#ifndef KORVAN_UTILS_FILESAFE_H
#define KORVAN_UTILS_FILESAFE_H

#include <string>
#include <sys/types.h>

namespace PRAXEL {

/* True when the text may be one component of an output file name: not
 * empty, no '/' or '\', no "..", no control character (below 0x20 or
 * 0x7f) */
bool	isSafeNameComponent(const char* S_name);
/* Halts under S_func when the text is no safe name component; the message
 * names what it is (S_what, e.g. "Family identifier"), the text and the
 * option that builds the file name */
void	assertSafeNameComponent(const char* S_func, const char* S_what,
			const char* S_name, const char* S_option);

/* Records a file the run reads (its path as opened, device and inode) */
void	noteInputFile(const char* S_path, dev_t N_dev, ino_t N_ino);
/* The recorded input that S_path names (same device and inode, through any
 * link or spelling of the path), or "" when it names none or does not
 * exist.  An input that was replaced on disk since it was read no longer
 * counts */
std::string	findInputFile(const char* S_path);
/* Forgets every recorded input (tests) */
void	clearInputFiles();

} // namespace PRAXEL

#endif
