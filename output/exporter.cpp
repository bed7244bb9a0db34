// Output sinks: plain (text or binary) and gzip files under the output
// prefix.  Plain files write through a 256 KiB stdio buffer, gzip files
// through zlib's own buffer (enlarged to 256 KiB); neither copies its data
// once more.  Every failed write or close halts, naming the file.  Opening,
// committing (the rename into place) and abandoning a file happen here
// only, for every kind: see output/exporter.h.
#include "output/exporter.h"
#include "utils/fmtfinite.h"
#include "global/option.h"
#include "global/io.h"
#include "utils/filesafe.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace PRAXEL {

static const size_t N_szSinkBuf = 262144;

/* The prefix a step's scope gives, none outside one */
static const char* S_scopePrefix = NULL;

const char* outputPrefix()
{
	if (S_scopePrefix) return S_scopePrefix;
	const char* S_out = OPT_STRING(out);
	return S_out ? S_out : "res";
}

cPrefixScope::cPrefixScope(const std::string& S_prefix) : S_before(S_scopePrefix), S_own(S_prefix)
{
	S_scopePrefix = S_own.c_str();
}

cPrefixScope::~cPrefixScope()
{
	S_scopePrefix = S_before;
}

void cExporter::_makeName(const char* S_name, char* S_out, const char* S_func, char B_path)
{
	if (B_path) {
		if (strlen(S_name) > KORVAN_EXPORT_NAMELEN)
			__halt(S_func, "Export file name [%s] is longer than [%d] characters", S_name,
				(int)KORVAN_EXPORT_NAMELEN);
		strcpy(S_out, S_name);
		return;
	}
	const char* S_pfx = outputPrefix();
	size_t N_len = strlen(S_pfx) + 1 + strlen(S_name);
	if (N_len > KORVAN_EXPORT_NAMELEN)
		__halt(S_func, "Export file name [%s.%s] is longer than [%d] characters",
			S_pfx, S_name, (int)KORVAN_EXPORT_NAMELEN);
	size_t N_pfx = strlen(S_pfx);
	memcpy(S_out, S_pfx, N_pfx);
	S_out[N_pfx] = '.';
	memcpy(S_out + N_pfx + 1, S_name, N_len - N_pfx - 1);
	S_out[N_len] = '\0';
}

/*
 * Temporary files: every unfinished one of this process is listed, so that
 * the fatal path and the signal handlers can remove them.  The list is a
 * chain of fixed blocks of slots that is only ever extended, never freed:
 * a signal handler walks it with atomic loads alone (no lock, no
 * allocation), and a slot's path is complete before the slot is marked
 * live.
 */
namespace {

enum { SLOT_FREE = 0, SLOT_BUSY = 1, SLOT_LIVE = 2 };

struct xTmpSlot {
	std::atomic<int>	N_state;
	pid_t				N_pid;	/* a forked child must not remove its parent's files */
	char				S_path[KORVAN_EXPORT_NAMELEN + 64];
};

struct xTmpBlock {
	static const size_t		N_SLOTS = 64;
	xTmpSlot				Xa_slot[N_SLOTS];
	std::atomic<xTmpBlock*>	Xp_next;
};

std::mutex		M_pending;
xTmpBlock		X_firstBlock;
unsigned		N_tmpSeq = 0;

/* Removes this process's unfinished temporary files; only atomic loads,
 * getpid and unlink, so a signal handler may call it */
void unlinkLive()
{
	pid_t N_me = getpid();
	for (xTmpBlock* Xp = &X_firstBlock; Xp; Xp = Xp->Xp_next.load(std::memory_order_acquire))
		for (xTmpSlot& X : Xp->Xa_slot)
			if (X.N_state.load(std::memory_order_acquire) == SLOT_LIVE && X.N_pid == N_me)
				unlink(X.S_path);
}

/* The halt hook: removes this process's unfinished temporary files */
void removeUnfinished()
{
	unlinkLive();
	for (xTmpBlock* Xp = &X_firstBlock; Xp; Xp = Xp->Xp_next.load(std::memory_order_acquire))
		for (xTmpSlot& X : Xp->Xa_slot)
			if (X.N_state.load(std::memory_order_acquire) == SLOT_LIVE && X.N_pid == getpid())
				X.N_state.store(SLOT_FREE, std::memory_order_release);
}

/* Lists S_tmp before the file exists, so that no moment is left in which
 * the file is there and unlisted; returns the slot */
xTmpSlot* addPending(const char* S_tmp)
{
	static std::once_flag X_once;
	std::call_once(X_once, [] { setHaltHook(removeUnfinished); });
	std::lock_guard<std::mutex> X_lock(M_pending);
	xTmpBlock* Xp_last = &X_firstBlock;
	for (xTmpBlock* Xp = &X_firstBlock; Xp; Xp = Xp->Xp_next.load(std::memory_order_acquire)) {
		Xp_last = Xp;
		for (xTmpSlot& X : Xp->Xa_slot) {
			int N_free = SLOT_FREE;
			if (!X.N_state.compare_exchange_strong(N_free, SLOT_BUSY, std::memory_order_acq_rel))
				continue;
			snprintf(X.S_path, sizeof(X.S_path), "%s", S_tmp);
			X.N_pid = getpid();
			X.N_state.store(SLOT_LIVE, std::memory_order_release);
			return &X;
		}
	}
	/* every slot taken: one more block, published when it is ready */
	xTmpBlock* Xp_new = new xTmpBlock();
	for (xTmpSlot& X : Xp_new->Xa_slot) X.N_state.store(SLOT_FREE, std::memory_order_relaxed);
	Xp_new->Xp_next.store(NULL, std::memory_order_relaxed);
	xTmpSlot& X = Xp_new->Xa_slot[0];
	snprintf(X.S_path, sizeof(X.S_path), "%s", S_tmp);
	X.N_pid = getpid();
	X.N_state.store(SLOT_LIVE, std::memory_order_relaxed);
	Xp_last->Xp_next.store(Xp_new, std::memory_order_release);
	return &X;
}

void dropPending(const char* S_tmp)
{
	std::lock_guard<std::mutex> X_lock(M_pending);
	pid_t N_me = getpid();
	for (xTmpBlock* Xp = &X_firstBlock; Xp; Xp = Xp->Xp_next.load(std::memory_order_acquire))
		for (xTmpSlot& X : Xp->Xa_slot)
			if (X.N_state.load(std::memory_order_acquire) == SLOT_LIVE && X.N_pid == N_me &&
				!strcmp(X.S_path, S_tmp)) {
				X.N_state.store(SLOT_FREE, std::memory_order_release);
				return;
			}
}

} // namespace

/* The recorded input S_path names ("" when none): a file the run read, or
 * the file named by a text option (a file the run may read later); *Sp_opt
 * is then the option's long name, else NULL */
std::string cExporter::findInput(const char* S_path, const char** Sp_opt)
{
	*Sp_opt = NULL;
	std::string S_in = findInputFile(S_path);
	if (!S_in.empty()) return S_in;
	struct stat X_out, X_opt;
	if (stat(S_path, &X_out)) return "";
	for (const xOption* Xp : OPTION()->getAssigned()) {
		if (!Xp->B_assigned || Xp->N_type != OT_STRING || !Xp->S_value || !Xp->S_value[0])
			continue;
		if (stat(Xp->S_value, &X_opt) || X_opt.st_dev != X_out.st_dev ||
			X_opt.st_ino != X_out.st_ino) continue;
		*Sp_opt = Xp->S_longName;
		return Xp->S_value;
	}
	return "";
}

void cExporter::abandonAllSignalSafe()
{
	unlinkLive();
}

void cExporter::abandonAll()
{
	removeUnfinished();
}

namespace {

/* Halts when S_path is the same file as one the run reads, or as one named
 * by a text option */
void refuseInput(const char* S_path, const char* S_func)
{
	const char* S_opt;
	std::string S_in = cExporter::findInput(S_path, &S_opt);
	if (S_in.empty()) return;
	if (!S_opt)
		__halt(S_func, "Export file [%s] is the input file [%s] of this run and cannot be "
			"overwritten, choose another --out", S_path, S_in.c_str());
	__halt(S_func, "Export file [%s] is the file [%s] given to %s and cannot be "
		"overwritten, choose another --out", S_path, S_in.c_str(), S_opt);
}

/* Copies the file S_from to the descriptor; false with errno on failure */
bool copyInto(const char* S_from, int N_fd)
{
	int N_in = ::open(S_from, O_RDONLY | O_CLOEXEC);
	if (N_in < 0) return false;
	std::vector<char> Sa_buf(N_szSinkBuf);
	bool B_ok = true;
	while (B_ok) {
		ssize_t N_r = ::read(N_in, Sa_buf.data(), Sa_buf.size());
		if (N_r == 0) break;
		if (N_r < 0) {
			B_ok = errno == EINTR;
			continue;
		}
		for (ssize_t N_off = 0; B_ok && N_off < N_r;) {
			ssize_t N_w = ::write(N_fd, Sa_buf.data() + N_off, (size_t)(N_r - N_off));
			if (N_w >= 0) N_off += N_w;
			else B_ok = errno == EINTR;
		}
	}
	int N_err = errno;
	::close(N_in);
	errno = N_err;
	return B_ok;
}

} // namespace

bool cExporter::copyFrom(int N_fdIn, uint64_t N_off, uint64_t N_len)
{
	std::vector<char> Sa_buf((size_t)std::min<uint64_t>(N_len, N_szSinkBuf));
	while (N_len) {
		size_t N_want = (size_t)std::min<uint64_t>(N_len, Sa_buf.size());
		ssize_t N_r = pread(N_fdIn, Sa_buf.data(), N_want, (off_t)N_off);
		if (N_r < 0 && errno == EINTR) continue;
		if (N_r <= 0) return false;
		write(Sa_buf.data(), (uint32_t)N_r);
		N_off += (uint64_t)N_r;
		N_len -= (uint64_t)N_r;
	}
	return true;
}

int cExporter::_begin(const char* S_path, char B_append, const char* S_func)
{
	_watchStart(B_append);
	refuseInput(S_path, S_func);
	snprintf(S_final, sizeof(S_final), "%s", S_path);
	S_tmp[0] = '\0';

	struct stat X_st;
	bool B_exists = !stat(S_path, &X_st);
	if (B_exists && !S_ISREG(X_st.st_mode)) {
		/* A device or a FIFO: nothing to rename over, written in place */
		int N_fd = ::open(S_path, O_WRONLY | O_CREAT | O_CLOEXEC | (B_append ? O_APPEND : O_TRUNC), 0666);
		if (N_fd < 0)
			__halt(S_func, "Failed to open export file [%s] (%s)", S_path, strerror(errno));
		return N_fd;
	}
	/* A file the user may not write stays as it is */
	if (B_exists && access(S_path, W_OK))
		__halt(S_func, "Failed to open export file [%s] (%s)", S_path, strerror(errno));

	int N_fd = -1;
	for (int N_try = 0; N_fd < 0; N_try++) {
		unsigned N_seq;
		{
			std::lock_guard<std::mutex> X_lock(M_pending);
			N_seq = N_tmpSeq++;
		}
		snprintf(S_tmp, sizeof(S_tmp), "%s.tmp.%d.%u", S_path, (int)getpid(), N_seq);
		/* Listed first: a signal that comes while the file is created
		 * still finds it.  Exclusive creation: never through a link, never
		 * over a file */
		xTmpSlot* Xp_slot = addPending(S_tmp);
		N_fd = ::open(S_tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		if (N_fd >= 0) break;
		int N_err = errno;
		/* the name is another file's (a stale one of an earlier process
		 * with this number): it is not ours to remove */
		Xp_slot->N_state.store(SLOT_FREE, std::memory_order_release);
		if (N_err != EEXIST || N_try >= 100) {
			S_tmp[0] = '\0';
			__halt(S_func, "Failed to open export file [%s] (%s)", S_path, strerror(N_err));
		}
	}
	if (B_exists) {
		/* The new file keeps the permissions of the one it replaces */
		if (fchmod(N_fd, X_st.st_mode & 07777)) { /* the umask's mode stays */ }
		if (B_append && !copyInto(S_path, N_fd))
			__halt(S_func, "Failed to copy export file [%s] to append to it (%s)", S_path,
				strerror(errno));
	}
	return N_fd;
}

void cExporter::_watchFeed(const char* p, size_t N_len)
{
	const char* e = p + N_len;
	if (N_wState == WATCH_HEAD) {
		const char* Sp_nl = (const char*)memchr(p, '\n', N_len);
		S_wHead.append(p, Sp_nl ? Sp_nl : e);
		/* a first line this long is no table header */
		if (S_wHead.size() > 65536) { N_wState = WATCH_OFF; return; }
		if (!Sp_nl) return;
		bool B_any = false, B_tab = S_wHead.find('\t') != std::string::npos;
		size_t N_s = 0;
		while (B_tab) {
			size_t N_e = S_wHead.find('\t', N_s);
			std::string S_c = S_wHead.substr(N_s, N_e == std::string::npos ? std::string::npos : N_e - N_s);
			bool B_p = S_c == "P" || S_c.compare(0, 2, "P_") == 0;
			Ba_wP.push_back(B_p ? 1 : 0);
			B_any |= B_p;
			if (N_e == std::string::npos) break;
			N_s = N_e + 1;
		}
		S_wHead.clear();
		if (!B_any) { N_wState = WATCH_OFF; return; }
		N_wState = WATCH_ROWS;
		p = Sp_nl + 1;
	}
	for (; p < e; p++) {
		char C = *p;
		if (C == '\t' || C == '\n') {
			/* end of a cell: a p-value cell holding anything but NA ends
			 * the watch, the table has a result */
			if (N_wCol < Ba_wP.size() && Ba_wP[N_wCol] && B_wCell && N_wNa != 2) {
				N_wState = WATCH_OFF;
				return;
			}
			N_wNa = 0;
			B_wCell = 0;
			if (C == '\n') { N_wRows++; N_wCol = 0; }
			else N_wCol++;
			continue;
		}
		if (C == '\r') continue;
		B_wCell = 1;
		if (N_wNa < 3) N_wNa = (N_wNa == 0 && C == 'N') || (N_wNa == 1 && C == 'A') ? N_wNa + 1 : 3;
	}
}

void cExporter::_watchEnd()
{
	if (N_wState != WATCH_ROWS) return;
	N_wState = WATCH_OFF;
	if (N_wRows) {
		noteEmptyResult();
		LOGwarn("cExporter", "Every one of the [%llu] rows of [%s] is NA: the analysis obtained no p-value. "
			"The WARNING lines above say what it lacked; check that the samples hold the phenotype, that "
			"variants vary among them and that the selections and filters leave some\n",
			(unsigned long long)N_wRows, S_final);
	} else if (OPT_ENABLED(remna) && !OPTION()->isAssigned("pvalrange")) {
		noteEmptyResult();
		LOGwarn("cExporter", "[%s] holds no row: every row was NA and --remna left it out. The WARNING "
			"lines above say what the analysis lacked\n", S_final);
	}
}

void cExporter::_commit()
{
	_watchEnd();
	if (!S_tmp[0]) return;
	if (rename(S_tmp, S_final))
		__halt("cExporter", "Failed to put export file [%s] in place (%s)", S_final,
			strerror(errno));
	dropPending(S_tmp);
	S_tmp[0] = '\0';
	/* a file that no [OUTPUT] line names gets one (global/common.h) */
	outputCompleted(S_final);
}

cExporter* cExporter::summon(const char* S_name, char B_append, int X_type)
{
	switch (X_type) {
	case EXPORT_DEFAULT:
		if (OPT_ENABLED(gz)) return new cGzipExporter(S_name, B_append);
		return new cPlainExporter(S_name, B_append, 0);
	case EXPORT_TEXT:
		return new cPlainExporter(S_name, B_append, 0);
	case EXPORT_BINARY:
		return new cPlainExporter(S_name, B_append, 1);
	case EXPORT_GZIP:
		return new cGzipExporter(S_name, B_append);
	case EXPORT_BGZF:
		LOGwarn("summon", "Can't use BGZF option since this version is not supports gzip\n");
		return new cPlainExporter(S_name, B_append, 0);
	default:
		__halt("summon", "SYSERR: Unsupported export type [%d]\n", X_type);
	}
}

cExporter* cExporter::summonPath(const char* S_path, char B_append, int X_type)
{
	switch (X_type) {
	case EXPORT_TEXT:	return new cPlainExporter(S_path, B_append, 0, 1);
	case EXPORT_BINARY:	return new cPlainExporter(S_path, B_append, 1, 1);
	case EXPORT_GZIP:	return new cGzipExporter(S_path, B_append, 1);
	default:
		__halt("summonPath", "SYSERR: Unsupported export type [%d]\n", X_type);
	}
}

void cExporter::sampleWise(cIO* Cp_IO, const double* Ra_val)
{
	std::vector<xSample*>& Xa_samp = Cp_IO->getSample();
	for (size_t i = 0; i < Xa_samp.size(); i++)
		fmt("%s\t%s\t%g\n", Xa_samp[i]->S_FIID.c_str(), Xa_samp[i]->S_IID.c_str(),
			Ra_val[i]);
}

/* Formats into S_stack, or into a heap block when the text is longer;
 * returns the text and its length, *Sp_heap set when the heap was used */
static const char* formatV(char* S_stack, size_t N_stack, char** Sp_heap,
	int* Np_len, const char* S_fmt, va_list H_args)
{
	va_list H_copy;
	va_copy(H_copy, H_args);
	int N_len = vsnprintf(S_stack, N_stack, S_fmt, H_args);
	*Sp_heap = NULL;
	if (N_len < 0) {
		va_end(H_copy);
		*Np_len = 0;
		S_stack[0] = '\0';
		return S_stack;
	}
	if ((size_t)N_len < N_stack) {
		va_end(H_copy);
		*Np_len = N_len;
		return S_stack;
	}
	char* S_heap = (char*)malloc((size_t)N_len + 1);
	if (!S_heap)
		__halt_format("fmt", FAIL_MEMALLOC_W_SYSMSG, N_len + 1, "output/exporter",
			__LINE__, strerror(errno));
	vsnprintf(S_heap, (size_t)N_len + 1, S_fmt, H_copy);
	va_end(H_copy);
	*Sp_heap = S_heap;
	*Np_len = N_len;
	return S_heap;
}

/*
 * Plain files
 */
cPlainExporter::cPlainExporter(const char* S_name, char B_append, char B_binary, char B_path)
{
	/* text and binary modes are the same stream here; a binary file is
	 * never watched as a table */
	B_wBinary = B_binary;
	_makeName(S_name, S_fn, "cPlainExporter", B_path);
	_start(S_fn, B_append, "cPlainExporter");
}

void cPlainExporter::_start(const char* S_path, char B_append, const char* S_func)
{
	int N_fd = _begin(S_path, B_append, S_func);
	H_fp = fdopen(N_fd, "w");
	if (!H_fp) {
		int N_err = errno;
		::close(N_fd);
		__halt(S_func, "Failed to open export file [%s] (%s)", S_path, strerror(N_err));
	}
	setvbuf(H_fp, NULL, _IOFBF, N_szSinkBuf);
}

void cPlainExporter::_closeStream()
{
	if (!H_fp) return;
	bool B_bad = ferror(H_fp) != 0;
	if (fclose(H_fp)) B_bad = true;
	H_fp = NULL;
	if (B_bad)
		__halt("cPlainExporter", "Failed to write export file [%s] (%s)", S_final,
			strerror(errno));
}

cPlainExporter::~cPlainExporter()
{
	_closeStream();
	_commit();
}

void cPlainExporter::_check(const char* S_func)
{
	if (!H_fp) __halt_format(S_func, SYST_NULL_IO);
}

void cPlainExporter::open(const char* S_name)
{
	char S_path[KORVAN_EXPORT_NAMELEN + 1];
	_makeName(S_name, S_path, "open");
	_closeStream();
	_commit();
	_start(S_path, 0, "open");
}

/* The text of a format: a value that is not finite is written NA (the
 * text is formatted again only when it may hold "nan" or "inf") */
static const char* formatFinite(char* S_stack, size_t N_stack, char** Sp_heap, int* Np_len,
	std::string& S_na, const char* S_fmt, va_list H_args)
{
	va_list H_copy;
	va_copy(H_copy, H_args);
	const char* S_text = formatV(S_stack, N_stack, Sp_heap, Np_len, S_fmt, H_args);
	if (textHasNonFinite(S_text, (size_t)*Np_len)) {
		S_na.clear();
		appendFormatNA(S_na, S_fmt, H_copy);
		S_text = S_na.c_str();
		*Np_len = (int)S_na.size();
	}
	va_end(H_copy);
	return S_text;
}

void cPlainExporter::fmt(const char* S_fmt, ...)
{
	_check("fmt");
	char S_stack[4096];
	char* S_heap;
	int N_len;
	std::string S_na;
	va_list H_args;
	va_start(H_args, S_fmt);
	const char* S_text = formatFinite(S_stack, sizeof(S_stack), &S_heap, &N_len, S_na, S_fmt, H_args);
	va_end(H_args);
	size_t N_w = fwrite(S_text, 1, (size_t)N_len, H_fp);
	_watch(S_text, (size_t)N_len);
	if (S_heap) free(S_heap);
	if (N_w != (size_t)N_len)
		__halt("fmt", "Failed to write export file [%s] (%s)", S_final, strerror(errno));
}

void cPlainExporter::put(const char* S_text)
{
	_check("put");
	if (fputs(S_text, H_fp) == EOF)
		__halt("put", "Failed to write export file [%s] (%s)", S_final, strerror(errno));
	if (N_wState != WATCH_OFF) _watchFeed(S_text, strlen(S_text));
}

void cPlainExporter::put(const char* S_text, uint32_t N_rep)
{
	_check("put");
	size_t N_len = strlen(S_text);
	for (uint32_t i = 0; i < N_rep; i++) {
		if (fwrite(S_text, 1, N_len, H_fp) != N_len)
			__halt("put", "Failed to write export file [%s] (%s)", S_final, strerror(errno));
		_watch(S_text, N_len);
	}
}

bool cPlainExporter::copyFrom(int N_fdIn, uint64_t N_off, uint64_t N_len)
{
	_check("copyFrom");
	/* The buffered bytes go first: the copy writes at the descriptor's
	 * offset, where the stream's next write goes too */
	if (fflush(H_fp))
		__halt("write", "Failed to write export file [%s] (%s)", S_final, strerror(errno));
	int N_out = fileno(H_fp);
	loff_t N_at = (loff_t)N_off;
	uint64_t N_left = N_len;
	while (N_left) {
		ssize_t N_c = copy_file_range(N_fdIn, &N_at, N_out, NULL, (size_t)std::min<uint64_t>(N_left, (uint64_t)1 << 30), 0);
		if (N_c > 0) {
			N_left -= (uint64_t)N_c;
			continue;
		}
		if (N_c == 0) return false;
		if (errno == EINTR) continue;
		/* Files the kernel cannot copy between (other file systems, a
		 * pipe, an appending descriptor, an old kernel): read and written
		 * here from where the copy stopped */
		if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
			errno == ETXTBSY || errno == EPERM)
			return cExporter::copyFrom(N_fdIn, (uint64_t)N_at, N_left);
		__halt("write", "Failed to write export file [%s] (%s)", S_final, strerror(errno));
	}
	return true;
}

uint32_t cPlainExporter::write(const void* Vp_data, uint32_t N_len)
{
	_check("write");
	size_t N_w = fwrite(Vp_data, 1, N_len, H_fp);
	if (N_w != N_len)
		__halt("write", "Failed to write export file [%s] (%s)", S_final, strerror(errno));
	_watch((const char*)Vp_data, N_len);
	return (uint32_t)N_w;
}

/*
 * gzip files
 */
cGzipExporter::cGzipExporter(const char* S_name, char B_append, char B_path)
{
	_makeName(S_name, S_fn, "cGzipExporter", B_path);
	_start(S_fn, B_append, "cGzipExporter");
}

void cGzipExporter::_start(const char* S_path, char B_append, const char* S_func)
{
	int N_fd = _begin(S_path, B_append, S_func);
	/* zlib refuses "+" modes; a gzip stream is written only.  Appending
	 * starts a new member after the copied content */
	H_gz = gzdopen(N_fd, B_append ? "ab" : "wb");
	if (!H_gz) {
		::close(N_fd);
		__halt(S_func, "Failed to open export file [%s]", S_path);
	}
	gzbuffer(H_gz, (unsigned)N_szSinkBuf);
}

void cGzipExporter::_closeStream()
{
	if (!H_gz) return;
	int N_ret = gzclose(H_gz);
	H_gz = NULL;
	if (N_ret != Z_OK)
		__halt("cGzipExporter", "Failed to write export file [%s] (%s)", S_final,
			strerror(errno));
	__verbose(0, "cGzipExporter", "[%s] closed\n", S_final);
}

cGzipExporter::~cGzipExporter()
{
	_closeStream();
	_commit();
}

void cGzipExporter::_write(const void* Vp_data, size_t N_len)
{
	if (!H_gz) __halt_format("put", SYST_NULL_IO);
	if (!N_len) return;
	_watch((const char*)Vp_data, N_len);
	if (gzwrite(H_gz, Vp_data, (unsigned)N_len) != (int)N_len) {
		int N_err = 0;
		const char* S_err = gzerror(H_gz, &N_err);
		__halt("write", "Failed to write export file [%s] (%s)", S_final,
			N_err == Z_ERRNO ? strerror(errno) : S_err);
	}
}

void cGzipExporter::open(const char* S_name)
{
	char S_path[KORVAN_EXPORT_NAMELEN + 1];
	_makeName(S_name, S_path, "open");
	_closeStream();
	_commit();
	_start(S_path, 0, "open");
}

void cGzipExporter::fmt(const char* S_fmt, ...)
{
	if (!H_gz) __halt_format("fmt", SYST_NULL_IO);
	char S_stack[4096];
	char* S_heap;
	int N_len;
	va_list H_args;
	std::string S_na;
	va_start(H_args, S_fmt);
	const char* S_text = formatFinite(S_stack, sizeof(S_stack), &S_heap, &N_len, S_na, S_fmt, H_args);
	va_end(H_args);
	_write(S_text, (size_t)N_len);
	if (S_heap) free(S_heap);
}

void cGzipExporter::put(const char* S_text)
{
	if (!H_gz) __halt_format("put", SYST_NULL_IO);
	_write(S_text, strlen(S_text));
}

void cGzipExporter::put(const char* S_text, uint32_t N_rep)
{
	if (!H_gz) __halt_format("put", SYST_NULL_IO);
	size_t N_len = strlen(S_text);
	for (uint32_t i = 0; i < N_rep; i++) _write(S_text, N_len);
}

uint32_t cGzipExporter::write(const void* Vp_data, uint32_t N_len)
{
	if (!H_gz) __halt_format("write", SYST_NULL_IO);
	_write(Vp_data, N_len);
	return N_len;
}

} // namespace PRAXEL
