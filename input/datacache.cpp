// The reference-data cache (see datacache.h).
#include "input/datacache.h"
#include "global/common.h"
#include "input/stream.h"
#include "utils/filesafe.h"
#include "utils/ftp.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PRAXEL {

static cDataStorage C_data;

cDataStorage* D() { return &C_data; }

void cDataStorage::init(const char* S_path)
{
	if (!S_path) __halt("init", "SYSERR: Data storage path is NULL");
	S_root = S_path;
	B_init = true;
}

char* unixPath2system(const char* S_path)
{
	char* S = strdup(S_path ? S_path : "");
	if (!S) __halt("unixPath2system", "SYSERR: out of memory");
	/* the system's separator is '/' as well */
	for (char* p = S; *p; p++) if (*p == '/') *p = '/';
	return S;
}

bool isSafeRelativePath(const char* S_rel)
{
	if (!S_rel || !*S_rel || *S_rel == '/' || strlen(S_rel) > KORVAN_DATAPATH_MAX) return false;
	std::string S(S_rel);
	size_t N_at = 0;
	while (N_at <= S.size()) {
		size_t N_end = S.find('/', N_at);
		if (N_end == std::string::npos) N_end = S.size();
		std::string S_part = S.substr(N_at, N_end - N_at);
		if (S_part.empty() || S_part == "." || !isSafeNameComponent(S_part.c_str())) return false;
		N_at = N_end + 1;
	}
	return true;
}

std::string cDataStorage::cachePath(const std::string& S_rel) const
{
	return S_root.empty() ? S_rel : S_root + "/" + S_rel;
}

/* Every folder on the way to the last component, one prefix at a time;
 * folders that exist and other failures are passed over */
static void makeFolders(const std::string& S_path)
{
	for (size_t N_at = 1; (N_at = S_path.find('/', N_at)) != std::string::npos; N_at++) {
		std::string S_dir = S_path.substr(0, N_at);
		if (mkdir(S_dir.c_str(), 0755) < 0 && errno != EEXIST) {}
	}
}

cInStream* cDataStorage::query(const char* S_relIn)
{
	if (!B_init) __halt("query", "SYSERR: Data storage path is NULL");
	if (!isSafeRelativePath(S_relIn)) {
		LOGwarn("query", "Reference data path [%s] is not a relative path of plain names, not used\n",
			S_relIn ? S_relIn : "");
		return new cStrFile();
	}
	char* S_conv = unixPath2system(S_relIn);
	std::string S_rel = S_conv;
	free(S_conv);
	std::string S_path = cachePath(S_rel);
	if (S_path.size() > KORVAN_DATAPATH_MAX) {
		LOGwarn("query", "Reference data path [%s] is longer than %d characters, not used\n", S_path.c_str(),
			(int)KORVAN_DATAPATH_MAX);
		return new cStrFile();
	}
	makeFolders(S_path);
	cStrFile* Cp_s = new cStrFile(S_path.c_str(), "Reference data", 1, 0);
	if (!Cp_s->isFailed()) return Cp_s;

	/* Not in the cache: fetch it into its folder */
	size_t N_slash = S_rel.rfind('/');
	std::string S_dir = N_slash == std::string::npos ? "" : S_rel.substr(0, N_slash);
	std::string S_file = N_slash == std::string::npos ? S_rel : S_rel.substr(N_slash + 1);
	std::string S_local = S_dir.empty() ? (S_root.empty() ? "." : S_root) : cachePath(S_dir);
	/* the working folder is changed for the transfer and restored after it */
	int H_cwd = open(".", O_RDONLY | O_DIRECTORY);
	if (H_cwd < 0) {
		perror("open");
		return Cp_s;
	}
	{
		cFtp C_ftp;
		C_ftp.DoOpen(ftpSettings().S_host.c_str());
		std::string S_login = "user " + ftpAnonymousLogin(ftpSettings());
		C_ftp.DoLogin(S_login.c_str());
		if (!S_dir.empty()) C_ftp.DoCD(("cd " + S_dir).c_str());
		/* without a connection the client says so at each step */
		if (C_ftp.isConnected()) C_ftp.DoLCD(("CD " + S_local).c_str());
		C_ftp.DoBinary();
		C_ftp.DoGet(S_file.c_str());
	}
	if (fchdir(H_cwd) < 0) __halt("query", "SYSERR: Cannot return to the working folder after a download");
	close(H_cwd);
	delete Cp_s;
	return new cStrFile(S_path.c_str(), "Reference data", 1, 0);
}

} // namespace PRAXEL
