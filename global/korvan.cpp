// Start-up and shutdown: the fixed order of one run.
//
// main -> qzInit (messages, banner, options, features, seed, log, pool,
// option consistency) -> qzInitData (dataset) -> korvan_analysis ->
// qzUninit -> qzWrapup.  Everything here runs on the main thread.
#include "global/korvan.h"
#include "global/analysis.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "global/worker.h"
#include "input/datacache.h"
#include "utils/outsink.h"
#include "utils/random.h"
#include "global/selftest.h"
#include "utils/sysutil.h"
#include "utils/timer.h"

#include <cpuid.h>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <signal.h>
#include <string>
#include <stdexcept>
#include <strings.h>
#include <unistd.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace PRAXEL;

namespace PRAXEL {
unsigned char	G = 0;
char			S_exePath[512] = { 0 };
}

static const char* S_crashHead =
	" Fatal ###ERROR### occured!!!!\n\n### FATAL ERROR \n KORVAN encountered error, please report this to ";
static const char* S_crashTail = "\n ### FATAL ERROR\n\n";

/* Async-signal-safe write of a whole text */
static void safeWrite(int N_fd, const char* S_text)
{
	size_t N_left = strlen(S_text);
	while (N_left) {
		ssize_t N_w = write(N_fd, S_text, N_left);
		if (N_w <= 0) return;
		S_text += N_w;
		N_left -= (size_t)N_w;
	}
}

/* Whether standard error is a terminal, taken at start for the crash
 * handler (which may call nothing but async-signal-safe functions) */
static volatile sig_atomic_t B_colour = 0;

void handler(int N_sig, siginfo_t* Xp_info, void* Vp_ctx)
{
	(void)N_sig; (void)Xp_info; (void)Vp_ctx;
	/* Only async-signal-safe calls here: the banner goes out with write(2)
	 * and the process leaves with _exit; the log is line-buffered, so what
	 * was logged before the crash is already in the file.  Unfinished
	 * output files go, as on the fatal path */
	if (!isQuiet()) {
		safeWrite(2, B_colour ? "\033[4m[handler]\033[0m " : "[handler] ");
		safeWrite(2, S_crashHead);
		safeWrite(2, S_contact);
		safeWrite(2, S_crashTail);
	}
	abandonSinksSignalSafe();
	outputLockRelease();
	_exit(1);
}

/* SIGTERM, SIGINT, SIGHUP: the run's temporary files and its lock file are
 * removed, then the signal is raised again with its default action, so the
 * exit status tells which signal stopped the run.  Installed with
 * SA_RESETHAND and SA_NODEFER: the second delivery is not blocked */
static void stopHandler(int N_sig)
{
	abandonSinksSignalSafe();
	outputLockRelease();
	raise(N_sig);
	_exit(128 + N_sig);
}

void handler2(int N_sig, siginfo_t* Xp_info, void* Vp_ctx)
{
	(void)N_sig; (void)Xp_info; (void)Vp_ctx;
	_exit(1);
}

void SignalHandler(int N_sig)
{
	(void)N_sig;
	throw std::runtime_error(std::string(S_crashHead) + S_contact + S_crashTail);
}

void SignalHandler2(int N_sig)
{
	(void)N_sig;
}

static int cpuHasSSSE3()
{
	unsigned int N_a = 0, N_b = 0, N_c = 0, N_d = 0;
	if (!__get_cpuid(1, &N_a, &N_b, &N_c, &N_d)) return 0;
	return (N_c >> 9) & 1;
}

int checkSIMD()
{
	G = (unsigned char)cpuHasSSSE3();
	if (G) __notice(0, NULL, " SSSE3");
	return G ? 1 : 0;
}

/* An --out prefix must end in a file name part: with none ("", "dir/",
 * "." or "..") every output would be a hidden file such as ".bed" */
static void checkPrefix(const char* S_out)
{
	const char* S_base = strrchr(S_out, '/');
	S_base = S_base ? S_base + 1 : S_out;
	if (S_base[0] && strcmp(S_base, ".") && strcmp(S_base, "..")) return;
	__halt("qzInit", "Output prefix [%s] given to --out has no file name part, the outputs "
		"would be hidden files such as [%s.log]", S_out, S_out);
}

/* A fatal error under the code of a log that cannot be made */
[[noreturn]] static void haltNoLog(const char* S_fmt, ...) KORVAN_PRINTF(1, 2);
[[noreturn]] static void haltNoLog(const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	__halt_main("FAIL_INIT_LOG", "qzInit", S_fmt, H_args);
}

/* The folder of an --out prefix must exist: the run makes no folder */
static void checkPrefixFolder(const char* S_out)
{
	const char* S_base = strrchr(S_out, '/');
	if (!S_base || S_base == S_out) return;
	std::string S_dir(S_out, (size_t)(S_base - S_out));
	struct stat X_st;
	if (stat(S_dir.c_str(), &X_st) != 0) {
		if (errno == ENOENT || errno == ENOTDIR)
			haltNoLog("Folder [%s] of output prefix [%s] given to --out does not exist; "
				"create it first (mkdir -p %s) or choose another --out", S_dir.c_str(), S_out, S_dir.c_str());
		return;	/* other failures are the log's to report */
	}
	if (!S_ISDIR(X_st.st_mode))
		haltNoLog("[%s] of output prefix [%s] given to --out is a file, not a folder; "
			"choose another --out", S_dir.c_str(), S_out);
}

/* State of the prefix lock taken before the log opens */
static _xOutLock	X_lock		= OUTLOCK_TAKEN;
static int			N_lockErr	= 0;

/* Takes the lock of the output prefix, before anything is written under it:
 * a second run on the same prefix stops here and touches none of the
 * first run's files.  A lock file that cannot be made is reported after
 * the log has tried to open (a folder that does not exist is reported as
 * the log's failure, as before) */
static void lockPrefix(const char* S_out)
{
	std::string S_path = std::string(S_out) + ".lock";
	const char* S_opt;
	std::string S_in = sinkInputOf(S_path.c_str(), &S_opt);
	if (!S_in.empty())
		__halt("qzInit", "Lock file [%s] of output prefix [%s] is %s [%s]%s%s and cannot be "
			"used, choose another --out", S_path.c_str(), S_out,
			S_opt ? "the file" : "the input file", S_in.c_str(), S_opt ? " given to " : "",
			S_opt ? S_opt : "");
	int N_holder = 0;
	X_lock = outputLockTake(S_path.c_str(), &N_holder, &N_lockErr);
	if (X_lock == OUTLOCK_HELD) {
		char S_who[64] = "another run";
		if (N_holder > 0) snprintf(S_who, sizeof(S_who), "another run (process [%d])", N_holder);
		__halt("qzInit", "Output prefix [%s] is in use by %s, which holds [%s]: wait for it "
			"to end or choose another --out", S_out, S_who, S_path.c_str());
	}
	if (X_lock == OUTLOCK_FOREIGN)
		__halt("qzInit", "File [%s] is in the way of the lock file of output prefix [%s] "
			"(it is no lock file of %s), move it or choose another --out", S_path.c_str(),
			S_out, KORVAN_NAME);
}

static void checkExclusive(const char* S_a, const char* S_b, bool B_both)
{
	if (B_both)
		__halt_format("qzInit", CANT_EXCL_OPT, S_a, S_b);
}

/* The folder of the documentation when the executable sits in the source
 * tree (build/korvan) or beside it, else "" */
static std::string docFolder()
{
	char S_dir[512] = { 0 };
	if (!getItselfPath(S_dir)) return "";
	struct stat X_st;
	for (const char* S_up : { "", "../" }) {
		std::string S_try = std::string(S_dir) + S_up + "docs";
		if (stat((S_try + "/running.md").c_str(), &X_st) == 0) {
			char S_real[4096];
			return realpath(S_try.c_str(), S_real) ? std::string(S_real) : S_try;
		}
	}
	return "";
}

/* --help, and a run without any argument: where the documentation is, on
 * standard output; no log is written and the run ends with status 0 */
static void printHelp()
{
	std::string S_docs = docFolder();
	printf("%s %s - Genetic association workbench for related and unrelated samples\n\n"
		"Usage: korvan INPUT [options] --out PREFIX\n"
		"  e.g. korvan --bed examples/example --freq --hwe --out out/example\n\n"
		"Documentation: README.md of the source folder (installation and a tour of\n"
		"the main analyses) and the folder docs/ beside it, which describes every\n"
		"option by topic: running.md (messages, the log, option syntax), input.md,\n"
		"selection-qc.md, relatedness.md, association.md, genes.md, interaction.md,\n"
		"marker-ld.md, exports.md.\n", KORVAN_NAME, KORVAN_VERSION);
	if (!S_docs.empty()) printf("The documentation of this build is in [%s]\n", S_docs.c_str());
	printf("An unknown option name is answered with the valid names closest to it, and a\n"
		"name of PLINK, GEMMA or GCTA with the KORVAN option that does its job\n"
		"(from-plink.md lists them).\n");
	fflush(stdout);
}

void qzInit(int N_argc, char* Sa_argv[])
{
	/* Help: asked for, or a run without any argument and without the
	 * configuration file beside the executable (which gives options) */
	bool B_help = false;
	if (N_argc <= 1) {
		char S_dir[512] = { 0 };
		struct stat X_st;
		B_help = !getItselfPath(S_dir) ||
			stat((std::string(S_dir) + KORVAN_NAME + ".cnf").c_str(), &X_st) != 0;
	}
	for (int i = 1; i < N_argc; i++)
		if (!strcmp(Sa_argv[i], "--help")) B_help = true;
	if (B_help) {
		printHelp();
		exit(0);
	}

	/* Quiet scan */
	bool B_quiet = false;
	/* --version prints its line and nothing else: the banner and the
	 * start-up report are held back (errors in the options still halt) */
	bool B_version = false;
	for (int i = 0; i < N_argc; i++) {
		if (!strcasecmp(Sa_argv[i], "--quiet")) B_quiet = true;
		if (i && (!strcmp(Sa_argv[i], "--version") || !strcmp(Sa_argv[i], "-v"))) B_version = true;
	}
	logSet(B_quiet || B_version ? L_NONE : L_LOG, "");

	/* Banner */
	const char* S_hyp = "-------------------------------------------------------------";
	__notice(1, NULL, "%s\n", S_hyp);
	__notice(1, NULL, " %s - %s\n", KORVAN_NAME,
		"Genetic association workbench for related and unrelated samples");
	__notice(1, NULL, " Version %s\n", KORVAN_VERSION);
	__notice(1, NULL, "%s\n", S_hyp);

	/* Options */
	OPTION()->init(N_argc, Sa_argv);
	if (B_version && !B_quiet && !OPT_ENABLED(version)) setQuiet(false);

	/* Reference-data store */
	D()->init(OPT_STRING(data));

	/* Compiled and system features */
	__notice(1, "qzInit", "Compiled features :");
	/* The version of the library actually linked, not of the headers */
	__notice(1, NULL, " zlib(ver. %s)", zlibVersion());
	__notice(1, NULL, " SSE");
	__notice(1, NULL, " precise");
	__notice(1, NULL, " symmetry");
	__notice(1, NULL, "\n");
	__notice(1, "qzInit", "System features :");
	if (!OPT_ENABLED(nosysfeat)) {
		G = (unsigned char)cpuHasSSSE3();
		__notice(1, NULL, G ? " SSSE3" : " <NONE>");
	}
	__notice(1, NULL, "\n");

	/* Folder of the executable */
	if (!S_exePath[0] && !getItselfPath(S_exePath))
		__halt("qzInit", "SYSERR: Failed to get the path of KORVAN");

	/* Seed */
	if (!OPTION()->isAssigned("seed")) {
		char S_seed[32];
		snprintf(S_seed, sizeof(S_seed), "%d", (int)(uint32_t)time(NULL));
		OPTION()->assign("seed", S_seed, 1);
		OPT_NUMBER(seed) = (int)(uint32_t)time(NULL);
	}
	uint32_t N_seed = (uint32_t)OPT_NUMBER(seed);
	srandom(N_seed);
	srand(N_seed);
	cKorvanRandom::changeSeed(N_seed);
	report(REP_RANDSEED, N_seed);
	LOGnote("qzInit", "Random seed set to %u\n", N_seed);

	/* Log file */
	char S_logPath[4096];
	if (snprintf(S_logPath, sizeof(S_logPath), "%s.log", OPT_STRING(out)) >=
		(int)sizeof(S_logPath))
		__halt("qzInit", "Output prefix [%.100s...] is too long: it has [%zu] characters, a path of an "
			"output may have at most [%zu] (a file name of it at most [255])", OPT_STRING(out),
			strlen(OPT_STRING(out)), sizeof(S_logPath) - 5);
	if (!OPT_ENABLED(version)) {
		checkPrefix(OPT_STRING(out));
		checkPrefixFolder(OPT_STRING(out));
		/* The log is an output like any other: an options file, an earlier
		 * log given to --runas or the configuration file is not written
		 * over */
		const char* S_opt;
		std::string S_in = sinkInputOf(S_logPath, &S_opt);
		if (!S_in.empty())
			__halt("qzInit", "Log file [%s] of this run is %s [%s]%s%s and cannot be overwritten, "
				"choose another --out (or give a copy of the file under another name)", S_logPath,
				S_opt ? "the file" : "its input file", S_in.c_str(), S_opt ? " given to " : "",
				S_opt ? S_opt : "");
		lockPrefix(OPT_STRING(out));
		/* On a full file system nothing under the prefix can be written:
		 * said before the log is made, so that the run leaves no file */
		if (X_lock == OUTLOCK_FAILED && (N_lockErr == ENOSPC || N_lockErr == EDQUOT))
			__halt("qzInit", "No space is left on the file system of output prefix [%s]: its lock "
				"file [%s.lock] cannot be written (%s), free some space or choose another --out",
				OPT_STRING(out), OPT_STRING(out), strerror(N_lockErr));
	}
	logSet(L_LOG, S_logPath);
	if (X_lock == OUTLOCK_FAILED)
		__halt("qzInit", "Failed to create lock file [%s.lock] of output prefix [%s] (%s)",
			OPT_STRING(out), OPT_STRING(out), strerror(N_lockErr));

	/* --version / --citation */
	if (OPT_ENABLED(version) || OPT_ENABLED(citation)) {
		if (B_version && !B_quiet) setQuiet(false);
		if (!B_version) __notice(1, NULL, "\n");
		if (OPT_ENABLED(version))
			__notice(1, "qzInit", "%s version : %s\n", KORVAN_NAME, KORVAN_VERSION);
		else
			__notice(1, "qzInit", "%s citation : %s\n", KORVAN_NAME, "<NA>");
		logEnd();
		outputLockRelease();
		exit(0);
	}

	/* Start date */
	report(REP_DATESTART);
	time_t N_now = time(NULL);
	struct tm X_tm;
	localtime_r(&N_now, &X_tm);
	__notice(1, "qzInit", "%s begins at : %d-%02d-%02d %02d:%02d:%02d\n", KORVAN_NAME,
		X_tm.tm_year + 1900, X_tm.tm_mon + 1, X_tm.tm_mday, X_tm.tm_hour,
		X_tm.tm_min, X_tm.tm_sec);

	/* Worker pool */
	int N_started = WORKER()->init(OPT_NUMBER(thread));
	if (N_started != OPT_NUMBER(thread)) {
		char S_n[32];
		snprintf(S_n, sizeof(S_n), "%d", N_started);
		OPTION()->assign("thread", S_n, 1);
		OPT_NUMBER(thread) = N_started;
	}

	/* Separators */
	if (OPTION()->isAssigned("sep") && strlen(OPT_STRING(sep)) != 1)
		__halt("qzInit", "--sep must be single character!");
	if (OPTION()->isAssigned("sepallele")) {
		if (strlen(OPT_STRING(sepallele)) != 1)
			__halt("qzInit", "--sepallele must be single character!");
		if (OPTION()->isAssigned("consecallele"))
			__halt_format("qzInit", CANT_EXCL_OPT, "--sepallele", "--consecallele");
	}

	/* Mutually exclusive pairs */
	static const char* Sa_pairs[][2] = {
		{ "filmaf", "incmaf" }, { "filmac", "incmac" }, { "filgind", "incgind" },
		{ "filhwe", "inchwe" }, { "filgdist", "incgdist" },
		{ "filmendelfam", "incmendelfam" }, { "filmendelsamp", "incmendelsamp" },
		{ "filmendelvar", "incmendelvar" }, { "filvariant", "incvariant" },
		{ "filgeno", "incgeno" },
	};
	for (auto& Sa_p : Sa_pairs) {
		bool B_both = OPTION()->isAssigned(Sa_p[0]) && OPTION()->isAssigned(Sa_p[1]);
		if (!B_both) continue;
		if (!strcmp(Sa_p[0], "filmaf"))
			checkExclusive("--filfreq", "--incfreq", true);
		std::string S_a = std::string("--") + Sa_p[0];
		std::string S_b = std::string("--") + Sa_p[1];
		checkExclusive(S_a.c_str(), S_b.c_str(), true);
	}
	checkExclusive("--filgenic", "--filintergenic",
		OPT_ENABLED(filgenic) && OPT_ENABLED(filintergenic));
	checkExclusive("--phasedonly", "--unphasedonly",
		OPT_ENABLED(phasedonly) && OPT_ENABLED(unphasedonly));

	/* Self-tests */
	if (test())
		__halt("qzInit", "Planned exit");
}

cIO* qzInitData()
{
	return qzInitDataImpl();
}

void qzUninit(cIO* Cp_IO)
{
	clearRunRecords();
	if (!Cp_IO) return;
	if (Cp_anaFamStr) { delete Cp_anaFamStr; Cp_anaFamStr = NULL; }
	if (Cp_PPP) { delete Cp_PPP; Cp_PPP = NULL; }
	if (Cp_corr) { delete Cp_corr; Cp_corr = NULL; }
	delete Cp_IO;
}

void qzWrapup(cTimer& t)
{
	reportPoolUse("The rest of the run");
	char* S_total = t.getReadable();
	report(REP_TOTEXECTIME, S_total);
	report(REP_DATEEND);
	time_t N_now = time(NULL);
	struct tm X_tm;
	localtime_r(&N_now, &X_tm);
	/* A run that produced an empty result (warned where it was found)
	 * does not end as a plain success */
	uint32_t N_empty = emptyResultCount();
	/* nor does one given options that modify an analysis it did not run */
	uint32_t N_idle = idleOptionCount();
	if (N_empty || N_idle) {
		char S_empty[64] = "", S_idle[96] = "";
		if (N_empty) snprintf(S_empty, sizeof(S_empty), "[%u] result(s) hold nothing", N_empty);
		if (N_idle)
			snprintf(S_idle, sizeof(S_idle), "%s[%u] option(s) modify no analysis it ran", N_empty ? " and " : "",
				N_idle);
		__notice(1, NULL, "\n[%s] KORVAN complete at [%d-%02d-%02d %02d:%02d:%02d], but %s%s: see the WARNING "
			"lines above for the reason and what to do\n", S_total, X_tm.tm_year + 1900, X_tm.tm_mon + 1,
			X_tm.tm_mday, X_tm.tm_hour, X_tm.tm_min, X_tm.tm_sec, S_empty, S_idle);
	}
	else
		__notice(1, NULL, "\n[%s] KORVAN successfully complete at [%d-%02d-%02d %02d:%02d:%02d]\n",
			S_total, X_tm.tm_year + 1900, X_tm.tm_mon + 1, X_tm.tm_mday, X_tm.tm_hour,
			X_tm.tm_min, X_tm.tm_sec);
	WORKER()->clear();
	ANNOclear();	/* the gene annotator (analyses/annot.cpp) */
	report(REP_EXECRES, "Success");
	logEnd();
	outputLockRelease();
	OPTION()->clear();
	cKorvanRandom::release();
}

/* Memory exhausted in operator new (a container growing, a new[]): the run
 * stops through the fatal-error routine with its code and message instead
 * of aborting on an uncaught std::bad_alloc.  The size of the failed request
 * is not known here; the message gives -1 bytes and says so */
static void outOfMemory()
{
	__halt_format("operator new", FAIL_MEMALLOC_W_SYSMSG, -1, "new-handler", 0,
		"Cannot allocate memory, the machine's memory is exhausted (size of the "
		"request not known)");
}

void installNewHandler()
{
	std::set_new_handler(outOfMemory);
}

static void installHandler(void (*H_fn)(int, siginfo_t*, void*))
{
	struct sigaction X_act;
	memset(&X_act, 0, sizeof(X_act));
	X_act.sa_sigaction = H_fn;
	sigemptyset(&X_act.sa_mask);
	X_act.sa_flags = SA_SIGINFO;
	if (sigaction(SIGSEGV, &X_act, NULL) < 0)
		__halt_format("main", SYST_FAIL_ACTV_SIGHDLR);
}

/* A signal ignored when the run starts (SIGHUP under nohup, SIGINT of a
 * background job) stays ignored */
static void installStopHandlers()
{
	static const int Na_sig[] = { SIGTERM, SIGINT, SIGHUP };
	for (int N_sig : Na_sig) {
		struct sigaction X_old;
		if (sigaction(N_sig, NULL, &X_old) == 0 && X_old.sa_handler == SIG_IGN) continue;
		struct sigaction X_act;
		memset(&X_act, 0, sizeof(X_act));
		X_act.sa_handler = stopHandler;
		sigemptyset(&X_act.sa_mask);
		X_act.sa_flags = SA_RESETHAND | SA_NODEFER;
		if (sigaction(N_sig, &X_act, NULL) < 0)
			__halt_format("main", SYST_FAIL_ACTV_SIGHDLR);
	}
}

int korvanMain(int N_argc, char* Sa_argv[])
{
	connectUtils();
	t.start();
	B_colour = consoleColour() ? 1 : 0;
	installNewHandler();
	installHandler(handler);
	installStopHandlers();
	qzInit(N_argc, Sa_argv);
	if (OPT_ENABLED(chrwise) && OPTION()->isAssigned("chr"))
		__halt_format("main", CANT_OPT_W_OTHEROPT, "--chrwise", "--chr");
	cIO* Cp_IO = qzInitData();
	/* The meta-analysis did all its work while it was built */
	if (!Cp_IO || strcmp(Cp_IO->getFormat(), "io.meta")) korvan_analysis(Cp_IO);
	qzUninit(Cp_IO);
	qzWrapup(t);
	installHandler(handler2);
	return 0;
}
