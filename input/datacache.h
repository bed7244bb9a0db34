// The reference-data cache: local copies of files of the reference FTP
// server, below a root folder (--data, by default the executable's folder).
//
// A file is named by its path relative to the server's top folder, and the
// same relative path below the root names its local copy.  query() opens
// the local copy; when there is none it first fetches the file with the
// FTP client (utils/ftp.h) into the cache.  Files fetched stay for later
// runs, which then make no connection.
//
// Guarantees:
//  - a relative path is a list of plain name components ('/'-separated, no
//    "..", no empty or control-character component, not absolute): nothing
//    asked of the cache reads or writes outside the root;
//  - a fetch writes a temporary file that becomes the cache file only when
//    the whole file arrived (utils/ftp.h): a failed or aborted transfer
//    leaves no file at the cache path for this or a later run to find;
//  - the process's working folder is the same after a query as before.
// Nothing is fatal beyond a null root: a file that can neither be found
// nor fetched gives a stream whose failed flag is set.
#ifndef KORVAN_INPUT_DATACACHE_H
#define KORVAN_INPUT_DATACACHE_H

#include <string>

namespace PRAXEL {

class cInStream;

/* Longest relative or cache path */
const size_t KORVAN_DATAPATH_MAX = 511;

class cDataStorage
{
	std::string	S_root;
	bool		B_init;
public:
	cDataStorage() : B_init(false) {}
	/* Sets the cache root; a null path is fatal */
	void				init(const char* S_path);
	const std::string&	getRoot() const { return S_root; }
	/* New input stream over the cached (or freshly fetched) copy of the
	 * relative path; the caller tests isFailed() and deletes it */
	cInStream*			query(const char* S_rel);
	/* The cache path of a relative path: root "/" path, or the path alone
	 * for an empty root */
	std::string			cachePath(const std::string& S_rel) const;
};

cDataStorage* D();

/* New copy (malloc) of the path with '/' turned into the system's
 * separator (the same character here) */
char* unixPath2system(const char* S_path);

/* True when the text is a relative path of plain name components */
bool isSafeRelativePath(const char* S_rel);

} // namespace PRAXEL

#endif
