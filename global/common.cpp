// Messages, the execution log, the run report and fatal errors.
//
// The log is one of: none (closed), the start-up buffer, or an open file.
// Quiet mode only silences the console: the log receives every message it
// would receive otherwise.  Message routines format straight into their
// destinations.  Each
// message holds the message lock while it writes, so the bytes of one call
// stay together; a fatal error takes the lock for good, so no thread writes
// after the fatal block.
#include "global/common.h"
#include "global/option.h"
#include "global/progress.h"
#include "utils/message.h"
#include "utils/timer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace PRAXEL {

const char* S_contact = "";

/* Error table, ordered by code; codes are unique */
static const xErrRow Xa_halt[] = {
#include "global/errtable.inc"
};

const xErrRow* getErrRow(int N_code)
{
	for (size_t i = 0; i < sizeof(Xa_halt) / sizeof(Xa_halt[0]); i++)
		if ((int32_t)Xa_halt[i].N_code == (int32_t)N_code)
			return Xa_halt + i;
	return NULL;
}

size_t getErrRowCount()
{
	return sizeof(Xa_halt) / sizeof(Xa_halt[0]);
}

/*
 * Log state
 */
enum xLogState { LOGSTATE_NONE, LOGSTATE_BUFFER, LOGSTATE_FILE };

static const size_t	N_szBuf		= 1048576;
static xLogState	X_logState	= LOGSTATE_NONE;
static FILE*		H_logFile	= NULL;
static char*		S_buf		= NULL;
static char*		Sp_buf		= NULL;
static bool			B_noLog		= false;	/* quiet: nothing on the console */

static std::recursive_mutex	M_msg;
static std::atomic<bool>	B_halting(false);
/* Path of the log file, and whether a failed write was already reported */
static char*		S_logPath	= NULL;
static bool			B_logFailed	= false;

/* A log that cannot be written does not stop the run, but says so once on
 * standard error: the run's results may still be fine, its record is not */
static void logFailure(const char* S_what)
{
	if (B_logFailed) return;
	B_logFailed = true;
	fprintf(stderr, "Failed to %s log file [%s] (%s), the log of this run is incomplete\n",
		S_what, S_logPath ? S_logPath : "", strerror(errno));
	fflush(stderr);
}

bool isQuiet() { return B_noLog; }
void setQuiet(bool B_quiet) { B_noLog = B_quiet; }

/* A text that ends in a carriage return is a counter the next one writes
 * over ("[300/1000] variants exported...\r"): a terminal shows it, while a
 * file or a pipe that receives standard error would keep every one of
 * them, and the log has the step's final line instead.  Counters go to a
 * terminal only, as colour does */
static inline bool isCounter(const char* S_fmt)
{
	size_t N = S_fmt ? strlen(S_fmt) : 0;
	return N && S_fmt[N - 1] == '\r';
}
static std::atomic<int> N_counterMode(-1);
void setCounterDisplay(int N_mode) { N_counterMode.store(N_mode < 0 ? -1 : N_mode ? 1 : 0); }
static inline bool countersShown()
{
	int N = N_counterMode.load(std::memory_order_relaxed);
	return N < 0 ? consoleColour() : N != 0;
}

/* Off a terminal a counter is paced (global/progress.h): one that is due
 * is written to standard error as a whole line, its carriage return
 * replaced by the share done and the time left; never to the log.  The
 * head is the message's: S_lead ("LOG " for a diagnostic), the function
 * and the tag in brackets */
static void counterLine(const char* S_lead, const char* S_func, const char* S_tag, const char* S_fmt,
	va_list H_args)
{
	if (N_counterMode.load(std::memory_order_relaxed) >= 0 || !progressPlain()) return;
	char S_text[512];
	va_list H_copy;
	va_copy(H_copy, H_args);
	int N = vsnprintf(S_text, sizeof(S_text), S_fmt, H_copy);
	va_end(H_copy);
	if (N <= 0) return;
	size_t N_len = strlen(S_text);
	while (N_len && (S_text[N_len - 1] == '\r' || S_text[N_len - 1] == ' ')) S_text[--N_len] = '\0';
	char S_tail[96];
	if (!progressCounterDue(S_fmt, S_text, S_tail, sizeof(S_tail))) return;
	std::lock_guard<std::recursive_mutex> X_lock(M_msg);
	fprintf(stderr, "%s", S_lead);
	if (S_func) fprintf(stderr, "[%s] ", S_func);
	if (S_func && S_tag) fprintf(stderr, "[%s] ", S_tag);
	fprintf(stderr, "%s%s\n", S_text, S_tail);
}

/* Colour and underline codes only for a terminal: a file or a pipe that
 * receives standard error gets the plain text, as the log does.  Asked
 * on every message, so that a redirection made while running is followed */
bool consoleColour() { return isatty(2) == 1; }
const char* logBuffer() { return X_logState == LOGSTATE_BUFFER ? S_buf : NULL; }

/* True when text can go to the log */
static inline bool logWritable()
{
	if (X_logState == LOGSTATE_BUFFER) return S_buf != NULL;
	if (X_logState == LOGSTATE_FILE) return H_logFile != NULL && H_logFile != stderr;
	return false;
}

/* Appends formatted text to the log; text past the start-up buffer's end is cut */
static void logWriteV(const char* S_fmt, va_list H_args)
{
	if (X_logState == LOGSTATE_BUFFER) {
		if (!S_buf) return;
		size_t N_left = N_szBuf - (size_t)(Sp_buf - S_buf);
		if (N_left <= 1) return;
		int N_w = vsnprintf(Sp_buf, N_left, S_fmt, H_args);
		if (N_w < 0) return;
		Sp_buf += ((size_t)N_w < N_left) ? (size_t)N_w : N_left - 1;
	} else if (X_logState == LOGSTATE_FILE && H_logFile) {
		if (vfprintf(H_logFile, S_fmt, H_args) < 0 && H_logFile != stdout &&
			H_logFile != stderr)
			logFailure("write");
	}
}

static void logWrite(const char* S_fmt, ...) KORVAN_PRINTF(1, 2);
static void logWrite(const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	logWriteV(S_fmt, H_args);
	va_end(H_args);
}

static void freeBuffer()
{
	if (S_buf) free(S_buf);
	S_buf = Sp_buf = NULL;
}

/* A fatal error under a code of the table, with a message of its own */
[[noreturn]] static void haltNamed(const char* S_name, const char* S_func, const char* S_fmt, ...)
	KORVAN_PRINTF(3, 4);
[[noreturn]] static void haltNamed(const char* S_name, const char* S_func, const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	__halt_main(S_name, S_func, S_fmt, H_args);
}

/* The log cannot be made: the table's message with the system's reason
 * (a name too long, no such folder, no permission) */
[[noreturn]] static void haltLogOpen(const char* S_path, int N_err)
{
	haltNamed("FAIL_INIT_LOG", "logSet", "Failed to open log file [%s]: %s", S_path, strerror(N_err));
}

/* A new log is a new run: the files named so far belong to the one before */
static void namesForget();

int logSet(LOGTYPE L_route, const char* S_path)
{
	namesForget();
	if (L_route != L_LOG && L_route != L_NONE) {
		fprintf(stderr, "Invalid stream assigned by '%s'", S_path ? S_path : "");
		exit(1);
	}
	if (L_route == L_NONE) {
		/* Quiet mode: the console stays silent, the log is kept as usual */
		B_noLog		= true;
		L_route		= L_LOG;
	}
	if (!S_path || !S_path[0]) {
		S_buf = (char*)malloc(N_szBuf);
		if (!S_buf)
			__halt_format("logSet", FAIL_MEMALLOC_W_SYSMSG, (int)N_szBuf,
				"global/common", __LINE__, strerror(errno));
		S_buf[0]	= '\0';
		Sp_buf		= S_buf;
		X_logState	= LOGSTATE_BUFFER;
		return 1;
	}
	if (OPTION()->isAssigned("version") && OPT_ENABLED(version)) {
		/* The run prints its version and stops: no log file */
		freeBuffer();
		if (X_logState == LOGSTATE_BUFFER) X_logState = LOGSTATE_NONE;
		return 1;
	}
	struct stat X_before;
	bool B_made = lstat(S_path, &X_before) && errno == ENOENT;
	FILE* H_new = fopen(S_path, "w+");
	if (!H_new) {
		int N_err = errno;
		freeBuffer();
		X_logState = LOGSTATE_NONE;
		haltLogOpen(S_path, N_err);
	}
	/* Line buffering keeps the file current if the process dies */
	setvbuf(H_new, NULL, _IOLBF, 65536);
	/* (the error of the start-up text's write, kept for the check below) */
	int N_putErr = 0;
	if (X_logState == LOGSTATE_BUFFER && S_buf) {
		errno = 0;
		if (fputs(S_buf, H_new) < 0 || ferror(H_new)) N_putErr = errno ? errno : EIO;
		freeBuffer();
	}
	H_logFile	= H_new;
	X_logState	= LOGSTATE_FILE;
	free(S_logPath);
	S_logPath	= strdup(S_path);
	B_logFailed	= false;
	if (N_putErr || fflush(H_new)) {
		int N_err = N_putErr ? N_putErr : errno;
		/* A new log of which not a byte could be written, on a full file
		 * system: the empty file is removed and the run stops, for every
		 * output would fail the same way (the halt removes the lock) */
		if (B_made && (N_err == ENOSPC || N_err == EDQUOT)) {
			fclose(H_new);
			unlink(S_path);
			H_logFile	= NULL;
			X_logState	= LOGSTATE_NONE;
			__halt("logSet", "No space is left on the file system of the log file [%s] (%s): "
				"free some space or choose another --out", S_path, strerror(N_err));
		}
		errno = N_err;
		logFailure("write");
	}
	__output("OUTPUT", 36, 1, "logSet", "Execution log is exported to [%s.log]\n",
		OPT_STRING(out) ? OPT_STRING(out) : "res");
	return 1;
}

int logSet(LOGTYPE L_route, FILE* H_stream)
{
	namesForget();
	if (L_route != L_LOG) {
		fprintf(stderr, "Invalid stream assigned!!");
		exit(1);
	}
	freeBuffer();
	H_logFile	= H_stream;
	X_logState	= LOGSTATE_FILE;
	return 1;
}

void logEnd()
{
	outputNameUnnamed();
	std::lock_guard<std::recursive_mutex> X_lock(M_msg);
	reportEnd();
	if (X_logState == LOGSTATE_FILE && H_logFile && H_logFile != stdout &&
		H_logFile != stderr) {
		bool B_bad = ferror(H_logFile) != 0;
		if (fclose(H_logFile) || B_bad) logFailure("write");
	}
	H_logFile	= NULL;
	free(S_logPath);
	S_logPath	= NULL;
	freeBuffer();
	/* Start-up buffer state without a buffer: later text is dropped */
	X_logState	= LOGSTATE_BUFFER;
}

/*
 * Files named: every file a sink completes is named by an [OUTPUT] line.
 * The analyses' own lines name their files, whole or with "***" standing
 * for a part of the name (a chromosome, a family, a gene), mostly before
 * the file is written, some right after it is closed.  A completed file
 * that no line has named yet waits, and is named by a line of its own
 * before the next message that is neither an [OUTPUT] line nor a counter,
 * or at the end of the run: a file is never named twice nor left unnamed.
 * Under the message lock.
 */
static std::vector<std::string>	Sa_named;	/* texts in brackets of [OUTPUT] lines */
static std::vector<std::string>	Sa_unnamed;	/* completed files no line has named */
static bool						B_naming = false;

/* Whether S_path matches the bracketed text S_pat, where "***" stands for
 * any text */
static bool nameMatches(const char* S_pat, const char* S_path)
{
	const char* S_star = strstr(S_pat, "***");
	if (!S_star) return !strcmp(S_pat, S_path);
	size_t N_head = (size_t)(S_star - S_pat);
	if (strncmp(S_pat, S_path, N_head)) return false;
	const char* S_rest = S_star + 3;
	for (const char* p = S_path + N_head; ; p++) {
		if (nameMatches(S_rest, p)) return true;
		if (!*p) return false;
	}
}

static bool isNamed(const std::string& S_path)
{
	for (const std::string& S_p : Sa_named)
		if (nameMatches(S_p.c_str(), S_path.c_str())) return true;
	return false;
}

/* Takes in the bracketed texts of an [OUTPUT] line's text */
static void takeNames(const char* S_fmt, va_list H_args)
{
	char S_stack[1024];
	va_list H_copy;
	va_copy(H_copy, H_args);
	int N = vsnprintf(S_stack, sizeof(S_stack), S_fmt, H_copy);
	va_end(H_copy);
	std::string S_text;
	if (N >= (int)sizeof(S_stack)) {
		S_text.resize((size_t)N + 1);
		va_copy(H_copy, H_args);
		vsnprintf(&S_text[0], S_text.size(), S_fmt, H_copy);
		va_end(H_copy);
		S_text.resize((size_t)N);
	} else if (N > 0)
		S_text.assign(S_stack, (size_t)N);
	size_t N_at = 0;
	bool B_new = false;
	while ((N_at = S_text.find('[', N_at)) != std::string::npos) {
		size_t N_end = S_text.find(']', N_at + 1);
		if (N_end == std::string::npos) break;
		std::string S_name = S_text.substr(N_at + 1, N_end - N_at - 1);
		N_at = N_end + 1;
		if (S_name.empty()) continue;
		bool B_have = false;
		for (const std::string& S_p : Sa_named) if (S_p == S_name) { B_have = true; break; }
		if (!B_have) { Sa_named.push_back(S_name); B_new = true; }
	}
	if (!B_new) return;
	size_t k = 0;
	for (size_t i = 0; i < Sa_unnamed.size(); i++)
		if (!isNamed(Sa_unnamed[i])) Sa_unnamed[k++] = Sa_unnamed[i];
	Sa_unnamed.resize(k);
}

static void namesForget()
{
	std::lock_guard<std::recursive_mutex> X_lock(M_msg);
	Sa_named.clear();
	Sa_unnamed.clear();
}

void outputCompleted(const char* S_path)
{
	if (!S_path || !S_path[0]) return;
	std::lock_guard<std::recursive_mutex> X_lock(M_msg);
	std::string S_p(S_path);
	if (isNamed(S_p)) return;
	for (const std::string& S_u : Sa_unnamed) if (S_u == S_p) return;
	Sa_unnamed.push_back(S_p);
}

void outputNameUnnamed()
{
	std::lock_guard<std::recursive_mutex> X_lock(M_msg);
	if (B_naming || Sa_unnamed.empty()) return;
	B_naming = true;
	/* in name order: files that threads complete side by side are named
	 * alike whatever order they finish in */
	std::vector<std::string> Sa_now;
	Sa_now.swap(Sa_unnamed);
	std::sort(Sa_now.begin(), Sa_now.end());
	for (const std::string& S_p : Sa_now) {
		Sa_named.push_back(S_p);
		__output("OUTPUT", 36, 1, "cExporter", "Result is exported to [%s]\n", S_p.c_str());
	}
	B_naming = false;
}

int __noticeV(char B_log, const char* S_func, const char* S_fmt, va_list H_args)
{
	if (B_halting.load(std::memory_order_relaxed)) return 0;
	if (isCounter(S_fmt)) {
		if (B_noLog) return 0;
		if (!countersShown()) {
			counterLine("", S_func, NULL, S_fmt, H_args);
			return 0;
		}
		B_log = 0;
	} else
		outputNameUnnamed();
	if (B_noLog && !(B_log && logWritable())) return 0;
	std::lock_guard<std::recursive_mutex> X_lock(M_msg);
	int N_ret = 0;
	if (!B_noLog) {
		if (S_func) fprintf(stderr, consoleColour() ? "\033[4m[%s]\033[0m " : "[%s] ", S_func);
		va_list H_copy;
		va_copy(H_copy, H_args);
		N_ret = vfprintf(stderr, S_fmt, H_copy);
		va_end(H_copy);
	}
	if (B_log && logWritable()) {
		if (S_func) logWrite("[%s] ", S_func);
		va_list H_copy;
		va_copy(H_copy, H_args);
		logWriteV(S_fmt, H_copy);
		va_end(H_copy);
	}
	return N_ret;
}

int __notice(char B_log, const char* S_func, const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	int N_ret = __noticeV(B_log, S_func, S_fmt, H_args);
	va_end(H_args);
	return N_ret;
}

int __verboseV(char B_log, const char* S_func, const char* S_fmt, va_list H_args)
{
	if (!OPTION()->isAssigned("verbose") || !OPT_ENABLED(verbose)) return 0;
	if (B_halting.load(std::memory_order_relaxed)) return 0;
	if (isCounter(S_fmt)) {
		if (B_noLog) return 0;
		if (!countersShown()) {
			counterLine("LOG ", S_func, NULL, S_fmt, H_args);
			return 0;
		}
		B_log = 0;
	}
	if (B_noLog && !(B_log && logWritable())) return 0;
	std::lock_guard<std::recursive_mutex> X_lock(M_msg);
	int N_ret = 0;
	if (!B_noLog) {
		if (S_func) fprintf(stderr, "LOG [%s] ", S_func);
		else fprintf(stderr, "LOG ");
		va_list H_copy;
		va_copy(H_copy, H_args);
		N_ret = vfprintf(stderr, S_fmt, H_copy);
		va_end(H_copy);
	}
	if (B_log && logWritable()) {
		if (S_func) logWrite("LOG [%s] ", S_func);
		else logWrite("LOG ");
		va_list H_copy;
		va_copy(H_copy, H_args);
		logWriteV(S_fmt, H_copy);
		va_end(H_copy);
	}
	return N_ret;
}

int __verbose(char B_log, const char* S_func, const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	int N_ret = __verboseV(B_log, S_func, S_fmt, H_args);
	va_end(H_args);
	return N_ret;
}

int __outputV(const char* S_tag, int N_colour, char B_log, const char* S_func,
	const char* S_fmt, va_list H_args)
{
	if (B_halting.load(std::memory_order_relaxed)) return 0;
	bool B_names = S_tag && !strcmp(S_tag, "OUTPUT");
	if (isCounter(S_fmt)) {
		if (B_noLog) return 0;
		if (!countersShown()) {
			counterLine("", S_func, S_tag, S_fmt, H_args);
			return 0;
		}
		B_log = 0;
	} else if (B_names) {
		std::lock_guard<std::recursive_mutex> X_lock(M_msg);
		takeNames(S_fmt, H_args);
	} else
		outputNameUnnamed();
	if (B_noLog && !(B_log && logWritable())) return 0;
	std::lock_guard<std::recursive_mutex> X_lock(M_msg);
	int N_ret = 0;
	if (!B_noLog) {
		if (S_func && consoleColour()) {
			fprintf(stderr, "\033[4m[%s]", S_func);
			fprintf(stderr, "\033[0;%dm [%s]\033[0m ", N_colour, S_tag);
		} else if (S_func)
			fprintf(stderr, "[%s] [%s] ", S_func, S_tag);
		va_list H_copy;
		va_copy(H_copy, H_args);
		N_ret = vfprintf(stderr, S_fmt, H_copy);
		va_end(H_copy);
	}
	if (B_log && logWritable()) {
		if (S_func) logWrite("[%s] ", S_func);
		logWrite("[%s] ", S_tag);
		va_list H_copy;
		va_copy(H_copy, H_args);
		logWriteV(S_fmt, H_copy);
		va_end(H_copy);
	}
	return N_ret;
}

int __output(const char* S_tag, int N_colour, char B_log, const char* S_func,
	const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	int N_ret = __outputV(S_tag, N_colour, B_log, S_func, S_fmt, H_args);
	va_end(H_args);
	return N_ret;
}

static std::atomic<uint32_t> N_emptyResults(0);

void noteEmptyResult() { N_emptyResults.fetch_add(1, std::memory_order_relaxed); }
uint32_t emptyResultCount() { return N_emptyResults.load(std::memory_order_relaxed); }

void warnEmptyResult(const char* S_func, const char* S_fmt, ...)
{
	noteEmptyResult();
	va_list H_args;
	va_start(H_args, S_fmt);
	std::vector<char> S_buf(4096);
	int N = vsnprintf(S_buf.data(), S_buf.size(), S_fmt, H_args);
	va_end(H_args);
	if (N >= (int)S_buf.size()) {
		S_buf.resize((size_t)N + 1);
		va_start(H_args, S_fmt);
		vsnprintf(S_buf.data(), S_buf.size(), S_fmt, H_args);
		va_end(H_args);
	}
	__output("WARNING", 31, 1, S_func, "%s", S_buf.data());
}

int __log(LOGTYPE L_route, const char* S_fmt, ...)
{
	if ((int)L_route > 4)
		__halt_format("__log", SYST_INVL_LOGSTREAM, (int)L_route, S_fmt);
	if (L_route == L_NONE || B_halting.load(std::memory_order_relaxed)) return 0;
	std::lock_guard<std::recursive_mutex> X_lock(M_msg);
	va_list H_args;
	int N_ret = 0;
	if (L_route == L_ALL || L_route == L_STDERR) {
		va_start(H_args, S_fmt);
		N_ret = vfprintf(stderr, S_fmt, H_args);
		va_end(H_args);
		if (L_route == L_ALL && logWritable()) {
			va_start(H_args, S_fmt);
			logWriteV(S_fmt, H_args);
			va_end(H_args);
		}
	} else {
		if (!logWritable()) return 0;
		if (L_route == L_LOGONLY && X_logState == LOGSTATE_FILE &&
			H_logFile == stdout) return 0;
		va_start(H_args, S_fmt);
		if (X_logState == LOGSTATE_FILE) {
			N_ret = vfprintf(H_logFile, S_fmt, H_args);
		} else {
			char* Sp_before = Sp_buf;
			logWriteV(S_fmt, H_args);
			N_ret = (int)(Sp_buf - Sp_before);
		}
		va_end(H_args);
	}
	return N_ret;
}

/*
 * Lock of the output prefix
 */
static const char	S_lockSign[] = "KORVAN lock";
static char			S_lockPath[4096];
static int			N_lockFd	= -1;
static pid_t		N_lockPid	= 0;

_xOutLock outputLockTake(const char* S_path, int* Np_holder, int* Np_err)
{
	*Np_holder = 0;
	*Np_err = 0;
	/* kept as an absolute path: the run may change its working folder
	 * (the FTP client does, for a while) when a signal removes the file */
	std::string S_abs = S_path;
	char S_cwd[4096];
	if (S_path[0] != '/' && getcwd(S_cwd, sizeof(S_cwd))) S_abs = std::string(S_cwd) + "/" + S_path;
	if (S_abs.size() >= sizeof(S_lockPath)) {
		*Np_err = ENAMETOOLONG;
		return OUTLOCK_FAILED;
	}
	for (int N_try = 0; N_try < 100; N_try++) {
		/* never through a link: the file is removed at the end */
		struct stat X_before;
		bool B_made = lstat(S_path, &X_before) && errno == ENOENT;
		int N_fd = open(S_path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
		if (N_fd < 0) {
			*Np_err = errno;
			/* a link or a folder under the name is in the way */
			return errno == ELOOP || errno == EISDIR ? OUTLOCK_FOREIGN : OUTLOCK_FAILED;
		}
		struct stat X_fd, X_path;
		if (fstat(N_fd, &X_fd) || !S_ISREG(X_fd.st_mode)) {
			close(N_fd);
			return OUTLOCK_FOREIGN;
		}
		char S_got[64];
		ssize_t N_got;
		if (flock(N_fd, LOCK_EX | LOCK_NB)) {
			int N_err = errno;
			if (N_err == EWOULDBLOCK) {
				N_got = pread(N_fd, S_got, sizeof(S_got) - 1, 0);
				S_got[N_got > 0 ? N_got : 0] = '\0';
				const char* Sp = strstr(S_got, " process ");
				if (Sp) *Np_holder = atoi(Sp + 9);
				close(N_fd);
				return OUTLOCK_HELD;
			}
			close(N_fd);
			*Np_err = N_err;
			return OUTLOCK_FAILED;
		}
		/* The run that held it may have removed the file between the open
		 * and the lock: a lock on a file no longer under the name counts
		 * for nothing, so try again with the file now there */
		if (stat(S_path, &X_path) || X_path.st_dev != X_fd.st_dev ||
			X_path.st_ino != X_fd.st_ino) {
			close(N_fd);
			continue;
		}
		/* A file of that name that is not a lock file of this program is
		 * someone's data: it is left as it is */
		N_got = pread(N_fd, S_got, sizeof(S_got) - 1, 0);
		if (N_got < 0 || (N_got > 0 && (N_got < (ssize_t)strlen(S_lockSign) ||
			memcmp(S_got, S_lockSign, strlen(S_lockSign))))) {
			close(N_fd);
			return OUTLOCK_FOREIGN;
		}
		char S_sign[64];
		int N_sign = snprintf(S_sign, sizeof(S_sign), "%s of process %d\n", S_lockSign,
			(int)getpid());
		if (ftruncate(N_fd, 0)) {
			*Np_err = errno;
			close(N_fd);
			return OUTLOCK_FAILED;
		}
		errno = 0;
		if (pwrite(N_fd, S_sign, (size_t)N_sign, 0) != N_sign) {
			/* (a short write is a full file system too) */
			*Np_err = errno ? errno : ENOSPC;
			/* a lock file this call made is not left behind, empty */
			if (B_made) unlink(S_path);
			close(N_fd);
			return OUTLOCK_FAILED;
		}
		memcpy(S_lockPath, S_abs.c_str(), S_abs.size() + 1);
		N_lockPid = getpid();
		N_lockFd = N_fd;
		return OUTLOCK_TAKEN;
	}
	*Np_err = EAGAIN;
	return OUTLOCK_FAILED;
}

void outputLockRelease()
{
	/* a forked child shares the lock but does not own it */
	if (N_lockFd < 0 || getpid() != N_lockPid) return;
	int N_fd = N_lockFd;
	N_lockFd = -1;
	/* removed first, unlocked after: a run waiting for the prefix then
	 * finds the name free or a new file, never a lock it can take on a
	 * removed file (it checks the name after locking) */
	struct stat X_fd, X_path;
	if (!fstat(N_fd, &X_fd) && !stat(S_lockPath, &X_path) && X_fd.st_dev == X_path.st_dev &&
		X_fd.st_ino == X_path.st_ino)
		unlink(S_lockPath);
	close(N_fd);
}

/*
 * Fatal errors
 */
static std::recursive_mutex M_halt;
static void (*Fp_haltHook)(void) = NULL;

void setHaltHook(void (*Fp_hook)(void))
{
	Fp_haltHook = Fp_hook;
}

static void reportForce(_xRepType X_ent, const char* S_value);

/* Context of the calling thread's current reading, for the fatal message */
static thread_local char S_haltWhere[1024] = "";

void haltContext(const char* S_where)
{
	snprintf(S_haltWhere, sizeof(S_haltWhere), "%s", S_where ? S_where : "");
}

void haltResume()
{
	S_haltWhere[0] = '\0';
	/* the halted run's files are no files of the next one */
	namesForget();
	B_halting.store(false);
	M_msg.unlock();
	M_halt.unlock();
}

void __halt_main(const char* S_errName, const char* S_func, const char* S_fmt,
	va_list H_args)
{
	/* The first thread to fail owns the process from here on */
	M_halt.lock();
	if (B_halting.exchange(true)) {
		/* A failure while reporting a failure: leave at once */
		fflush(stderr);
		_exit(1);
	}
	M_msg.lock();

	char S_fixed[4096];
	char* S_msg = S_fixed;
	size_t N_cap = sizeof(S_fixed);
	va_list H_again;
	va_copy(H_again, H_args);
	int N_msg = vsnprintf(S_msg, N_cap, S_fmt ? S_fmt : "", H_args);
	/* A message longer than the buffer (a value of thousands of
	 * characters in it) is written whole: cut, it would lose its reason,
	 * which comes last */
	if (N_msg >= 0 && (size_t)N_msg + 512 >= N_cap) {
		size_t N_big = (size_t)N_msg + strlen(S_haltWhere) + 16;
		char* S_big = (char*)malloc(N_big);
		if (S_big) {
			S_msg = S_big;
			N_cap = N_big;
			N_msg = vsnprintf(S_msg, N_cap, S_fmt ? S_fmt : "", H_again);
		}
	}
	va_end(H_again);
	if (S_haltWhere[0] && N_msg >= 0 && (size_t)N_msg < N_cap)
		snprintf(S_msg + N_msg, N_cap - (size_t)N_msg, "\n (in %s)", S_haltWhere);
	const char* S_line =
		"-------------------------------------------------------------------------------\n";
	char* S_elapsed = t.getReadable();

	for (int N_dst = 0; N_dst < 2; N_dst++) {
		if (N_dst == 0) {
			fputs(S_line, stderr);
			fprintf(stderr, " *** HALTED in [%s], after [%s] from start\n",
				S_func ? S_func : "", S_elapsed);
			fputs(S_line, stderr);
			if (S_errName) {
				fprintf(stderr, " ERROR CODE : %s\n", S_errName);
				fputs(S_line, stderr);
			}
			fprintf(stderr, "%s\n", S_msg);
			fputs(S_line, stderr);
			fflush(stderr);
		} else if (logWritable()) {
			logWrite("%s", S_line);
			logWrite(" *** HALTED in [%s], after [%s] from start\n",
				S_func ? S_func : "", S_elapsed);
			logWrite("%s", S_line);
			if (S_errName) {
				logWrite(" ERROR CODE : %s\n", S_errName);
				logWrite("%s", S_line);
			}
			logWrite("%s\n", S_msg);
			logWrite("%s", S_line);
		}
	}
	reportForce(REP_TOTEXECTIME, S_elapsed);
	reportForce(REP_EXECRES, "Failed");
	if (Fp_haltHook) Fp_haltHook();
	logEnd();
	outputLockRelease();
	fflush(NULL);
	/* Other threads may still run: leave without static destructors */
	_exit(1);
}

void __halt(const char* S_func, const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	__halt_main(NULL, S_func, S_fmt, H_args);
}

/* __halt_format with its arguments as a list */
[[noreturn]] static void haltFormatV(const char* S_func, int N_code, va_list H_args)
{
	const xErrRow* X_row = getErrRow(N_code);
	if (!X_row) {
		char S_unk[64];
		snprintf(S_unk, sizeof(S_unk), "Unknown error code [%d]", N_code);
		__halt(S_func, "%s", S_unk);
	}
	__halt_main(X_row->S_name, S_func, X_row->S_format, H_args);
}

void __halt_format(const char* S_func, int N_code, ...)
{
	va_list H_args;
	va_start(H_args, N_code);
	haltFormatV(S_func, N_code, H_args);
}

[[noreturn]] static void haltMain(const char* S_name, const char* S_func, const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	__halt_main(S_name, S_func, S_fmt, H_args);
}

void __halt_format_hint(const char* S_func, const char* S_hint, int N_code, ...)
{
	const xErrRow* X_row = getErrRow(N_code);
	if (!X_row) __halt(S_func, "Unknown error code [%d]", N_code);
	char S_msg[4096];
	va_list H_args;
	va_start(H_args, N_code);
	vsnprintf(S_msg, sizeof(S_msg), X_row->S_format, H_args);
	va_end(H_args);
	if (!S_hint || !*S_hint) haltMain(X_row->S_name, S_func, "%s", S_msg);
	haltMain(X_row->S_name, S_func, "%s\n%s", S_msg, S_hint);
}

/*
 * The lower layers' messages (utils/message.h) take the frame's routines
 */
static int sayForUtils(_xMsgKind X_kind, char B_log, const char* S_func, const char* S_fmt,
	va_list H_args)
{
	switch (X_kind) {
	case MSG_VERBOSE:	return __verboseV(B_log, S_func, S_fmt, H_args);
	case MSG_WARNING:	return __outputV("WARNING", 31, B_log, S_func, S_fmt, H_args);
	case MSG_OUTPUT:	return __outputV("OUTPUT", 36, B_log, S_func, S_fmt, H_args);
	default:			return __noticeV(B_log, S_func, S_fmt, H_args);
	}
}

static void haltForUtils(const char* S_func, const char* S_fmt, va_list H_args)
{
	__halt_main(NULL, S_func, S_fmt, H_args);
}

static const xMessageHooks X_utilMessages = { sayForUtils, haltForUtils, haltFormatV };

void connectUtilMessages()
{
	setMessageHooks(&X_utilMessages);
}

/*
 * Run report
 */
struct xRepEntry {
	int64_t		N_code;
	const char*	S_name;
	char		C_kind;
	char		B_replaceable;
	int64_t		N_sec, N_usec;
	char*		S_value;
	bool		B_set;
};

static xRepEntry Xa_rd[REP_COUNT] = {
	{ REP_NONE,			"REP_NONE",			0,   0, 0, 0, NULL, false },
	{ REP_DATESTART,	"REP_DATESTART",	't', 0, 0, 0, NULL, false },
	{ REP_DATEEND,		"REP_DATEEND",		't', 0, 0, 0, NULL, false },
	{ REP_TOTEXECTIME,	"REP_TOTEXECTIME",	's', 0, 0, 0, NULL, false },
	{ REP_RANDSEED,		"REP_RANDSEED",		'u', 0, 0, 0, NULL, false },
	{ REP_CACT,			"REP_CACT",			's', 0, 0, 0, NULL, false },
	{ REP_CORSTR,		"REP_CORSTR",		's', 0, 0, 0, NULL, false },
	{ REP_OUTPREFIX,	"REP_OUTPREFIX",	's', 0, 0, 0, NULL, false },
	{ REP_WARNING,		"REP_WARNING",		'x', 0, 0, 0, NULL, false },
	{ REP_EXECRES,		"REP_EXECRES",		's', 0, 0, 0, NULL, false },
	{ REP_TOTNCORE,		"REP_TOTNCORE",		'u', 0, 0, 0, NULL, false },
	{ REP_USEDNCORE,	"REP_USEDNCORE",	'u', 0, 0, 0, NULL, false },
};

static void storeReport(xRepEntry& X_e, const char* S_value)
{
	struct timeval X_tv;
	gettimeofday(&X_tv, NULL);
	if (X_e.S_value) free(X_e.S_value);
	X_e.S_value = NULL;
	if (S_value) {
		X_e.S_value = strdup(S_value);
		if (!X_e.S_value)
			__halt_format("report", FAIL_MEMALLOC_W_SYSMSG, (int)strlen(S_value) + 1,
				"utils/log", __LINE__, strerror(errno));
	}
	X_e.N_sec	= X_tv.tv_sec;
	X_e.N_usec	= X_tv.tv_usec;
	X_e.B_set	= true;
}

static void checkReport(xRepEntry& X_e, char C_need, const char* S_needName,
	const char* S_value)
{
	bool B_ok = C_need == 's' ? X_e.C_kind == 's' :
		C_need == 'u' ? (X_e.C_kind == 'i' || X_e.C_kind == 'u') :
		X_e.C_kind == 't';
	if (!B_ok)
		__halt_format("report", SYST_INVL_REPTYPE, X_e.S_name, S_needName,
			S_value ? S_value : "");
	if (X_e.B_set && !X_e.B_replaceable)
		__halt_format("report", SYST_CANT_REPREPLACE, X_e.S_name,
			X_e.S_value ? X_e.S_value : "");
}

void report(_xRepType X_ent, const char* S_value)
{
	xRepEntry& X_e = Xa_rd[X_ent];
	checkReport(X_e, 's', "string", S_value);
	storeReport(X_e, S_value);
}

void report(_xRepType X_ent, uint32_t N_value)
{
	char S_val[32];
	snprintf(S_val, sizeof(S_val), "%u", N_value);
	xRepEntry& X_e = Xa_rd[X_ent];
	checkReport(X_e, 'u', "integer", S_val);
	storeReport(X_e, S_val);
}

void report(_xRepType X_ent)
{
	xRepEntry& X_e = Xa_rd[X_ent];
	checkReport(X_e, 't', "time", NULL);
	storeReport(X_e, NULL);
}

/* The fatal path records its result whatever was recorded before */
static void reportForce(_xRepType X_ent, const char* S_value)
{
	xRepEntry& X_e = Xa_rd[X_ent];
	if (X_e.S_value) free(X_e.S_value);
	X_e.S_value = S_value ? strdup(S_value) : NULL;
	X_e.B_set = true;
}

void reportEnd()
{
	for (int i = 0; i < REP_COUNT; i++) {
		if (Xa_rd[i].S_value) free(Xa_rd[i].S_value);
		Xa_rd[i].S_value	= NULL;
		Xa_rd[i].B_set		= false;
	}
}

const char* getReport(_xRepType X_ent)
{
	return Xa_rd[X_ent].B_set ? (Xa_rd[X_ent].S_value ? Xa_rd[X_ent].S_value : "")
		: NULL;
}

} // namespace PRAXEL
