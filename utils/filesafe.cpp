// Output-name checks and the record of the run's input files (see
// include/utils/filesafe.h).
#include "utils/filesafe.h"
#include "utils/message.h"

#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace PRAXEL {

// Screens text meant for file names and keeps a mutex-guarded list of input files, matched by
// device and inode so that another spelling or a link still finds them. noteInputFile adds
// entries, findInputFile looks a path up among them, and clearInputFiles empties the list.
bool isSafeNameComponent(const char* S_name)
{
	if (!S_name || !S_name[0]) return false;
	if (strchr(S_name, '/') || strchr(S_name, '\\')) return false;
	if (strstr(S_name, "..")) return false;
	// Compared as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and
	// count as below 0x20.
	for (const char* p = S_name; *p; p++)
		if ((unsigned char)*p < 0x20 || (unsigned char)*p == 0x7f) return false;
	return true;
}

void assertSafeNameComponent(const char* S_func, const char* S_what,
	const char* S_name, const char* S_option)
{
	if (isSafeNameComponent(S_name)) return;
	utilHalt(S_func, "%s [%s] cannot be used in a file name by %s (it must not be empty "
		"nor hold '/', '\\', '..' or control characters)", S_what, S_name ? S_name : "",
		S_option);
}

namespace {

struct xInputFile {
	std::string	S_path;
	dev_t		N_dev;
	ino_t		N_ino;
};

std::mutex					M_inputs;
std::vector<xInputFile>		Xa_inputs;

} // namespace

void noteInputFile(const char* S_path, dev_t N_dev, ino_t N_ino)
{
	std::lock_guard<std::mutex> X_lock(M_inputs);
	// The same file under a second path gets its own entry, so findInputFile can still match it if
	// the first path goes away.
	for (const xInputFile& X : Xa_inputs)
		if (X.N_dev == N_dev && X.N_ino == N_ino && X.S_path == S_path) return;
	Xa_inputs.push_back({ S_path ? S_path : "", N_dev, N_ino });
}

std::string findInputFile(const char* S_path)
{
	struct stat X_out;
	// A path that stat cannot resolve gives an empty string, the same as no match.
	if (!S_path || stat(S_path, &X_out)) return "";
	std::lock_guard<std::mutex> X_lock(M_inputs);
	for (const xInputFile& X : Xa_inputs) {
		if (X.N_dev != X_out.st_dev || X.N_ino != X_out.st_ino) continue;
		/* The inode of a deleted input may have been reused: the input must
		 * still be the file its path names */
		struct stat X_in;
		if (!stat(X.S_path.c_str(), &X_in) && X_in.st_dev == X.N_dev && X_in.st_ino == X.N_ino)
			return X.S_path;
	}
	return "";
}

void clearInputFiles()
{
	std::lock_guard<std::mutex> X_lock(M_inputs);
	Xa_inputs.clear();
}

} // namespace PRAXEL
