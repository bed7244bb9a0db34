// Messages, fatal errors, the error table and the run report.
#include <gtest/gtest.h>
#include "global/common.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace PRAXEL;

TEST(ErrorTable, EveryCodeHasOneRowExceptTwentyOne)
{
	std::set<int64_t> Na_seen;
	for (int N_code = 1; N_code <= 147; N_code++) {
		const xErrRow* X_row = getErrRow(N_code);
		if (N_code == 21) {
			EXPECT_EQ(X_row, nullptr);
			continue;
		}
		ASSERT_NE(X_row, nullptr) << "code " << N_code;
		EXPECT_EQ(X_row->N_code, N_code);
		EXPECT_TRUE(Na_seen.insert(X_row->N_code).second);
	}
	EXPECT_EQ(getErrRowCount(), 146u);
	EXPECT_EQ(getErrRow(0), nullptr);
	EXPECT_EQ(getErrRow(148), nullptr);
}

TEST(ErrorTable, NamesAndFormats)
{
	struct { int code; const char* name; const char* fmt; } Xa_cases[] = {
		{ 1, "DUPL_SNPINGENESET", "Variant [%s] is already exists in same gene set [%s]" },
		{ 20, "CANT_EXCL_OPT", "[%s] option and [%s] option are mutually exclusive!" },
		{ 40, "FAIL_MEMALLOC_W_SYSMSG",
			"Failed to allocate [%d] bytes from [%s] at [%d] line\n System [%s]" },
		{ 57, "INVL_RANGELIST_FORMAT", "Invalid format for range list file [%s] at line [%d]" },
		{ 92, "NULL_SAMPLE", "No sample left to analysis in dataset" },
		{ 142, "SYST_INVL_REPTYPE",
			"SYSERR : Report entry [%s] requires [%s], but string assgiend!" },
		{ 146, "SYST_CANT_REPREPLACE",
			"SYSERR : Report entry [%s] does not allow replacement, a value [%s] was already assigned!" },
	};
	for (auto& c : Xa_cases) {
		const xErrRow* X_row = getErrRow(c.code);
		ASSERT_NE(X_row, nullptr);
		EXPECT_STREQ(X_row->S_name, c.name);
		EXPECT_STREQ(X_row->S_format, c.fmt);
	}
	EXPECT_EQ((int)CANT_EXCL_OPT, 20);
	EXPECT_EQ((int)SYST_CANT_REPREPLACE, 146);
}

TEST(FatalDeath, HaltFormatPrintsNameAndMessage)
{
	EXPECT_EXIT(__halt_format("qzInit", CANT_EXCL_OPT, "--split", "--genesplit"),
		::testing::ExitedWithCode(1),
		" \\*\\*\\* HALTED in \\[qzInit\\], after \\[.*\\] from start\n-+\n"
		" ERROR CODE : CANT_EXCL_OPT\n-+\n"
		"\\[--split\\] option and \\[--genesplit\\] option are mutually exclusive!\n-+\n");
}

TEST(FatalDeath, HaltHasNoCodeLine)
{
	EXPECT_EXIT(__halt("f", "plain %d", 7), ::testing::ExitedWithCode(1),
		"HALTED in \\[f\\].*\n-+\nplain 7\n-+\n$");
}

TEST(FatalDeath, NoArgumentCodeAndTwoLineCode)
{
	EXPECT_EXIT(__halt_format("qzInitData", NULL_SAMPLE), ::testing::ExitedWithCode(1),
		"ERROR CODE : NULL_SAMPLE\n-+\nNo sample left to analysis in dataset\n");
	EXPECT_EXIT(__halt_format("x", FAIL_MEMALLOC_W_SYSMSG, 8, "global/common", 515, "oops"),
		::testing::ExitedWithCode(1),
		"Failed to allocate \\[8\\] bytes from \\[global/common\\] at \\[515\\] line\n System \\[oops\\]\n");
}

TEST(FatalDeath, InvalidLogRoute)
{
	EXPECT_EXIT(__log((LOGTYPE)5, "x"), ::testing::ExitedWithCode(1),
		"SYST_INVL_LOGSTREAM");
}

TEST(RunReport, SetOnceAndKinds)
{
	reportEnd();
	report(REP_CACT, "2/1");
	EXPECT_STREQ(getReport(REP_CACT), "2/1");
	report(REP_TOTNCORE, 8u);
	EXPECT_STREQ(getReport(REP_TOTNCORE), "8");
	EXPECT_EQ(getReport(REP_CORSTR), nullptr);
	EXPECT_EXIT(report(REP_CACT, "again"), ::testing::ExitedWithCode(1),
		"SYST_CANT_REPREPLACE");
	EXPECT_EXIT(report(REP_RANDSEED, "text"), ::testing::ExitedWithCode(1),
		"SYST_INVL_REPTYPE");
	EXPECT_EXIT(report(REP_CACT), ::testing::ExitedWithCode(1), "SYST_INVL_REPTYPE");
	reportEnd();
	EXPECT_EQ(getReport(REP_CACT), nullptr);
}

TEST(Messages, StartupBufferKeepsLoggedTextOnly)
{
	logSet(L_LOG, "");
	__notice(1, "fn", "first %d\n", 1);
	__notice(0, "fn", "not logged\n");
	__output("NOTE", 32, 1, NULL, "tagged\n");
	__output("WARNING", 31, 1, "g", "warned\n");
	__log(L_LOG, "routed\n");
	__log(L_STDERR, "screen only\n");
	const char* S_buf = logBuffer();
	ASSERT_NE(S_buf, nullptr);
	EXPECT_STREQ(S_buf, "[fn] first 1\n[NOTE] tagged\n[g] [WARNING] warned\nrouted\n");
	logEnd();
	EXPECT_EQ(logBuffer(), nullptr);
}

TEST(Messages, FatalBlockIsWrittenToLogFile)
{
	char S_path[] = "/tmp/korvan_logtestXXXXXX";
	int N_fd = mkstemp(S_path);
	ASSERT_GE(N_fd, 0);
	close(N_fd);
	EXPECT_EXIT({
		logSet(L_LOG, "");
		__notice(1, "early", "before the file\n");
		logSet(L_LOG, S_path);
		__halt_format("main", CANT_OPT_W_OTHEROPT, "--chrwise", "--chr");
	}, ::testing::ExitedWithCode(1), "CANT_OPT_W_OTHEROPT");
	FILE* H = fopen(S_path, "r");
	ASSERT_NE(H, nullptr);
	char S_all[8192] = { 0 };
	size_t N_rd = fread(S_all, 1, sizeof(S_all) - 1, H);
	fclose(H);
	unlink(S_path);
	S_all[N_rd] = 0;
	EXPECT_EQ(strncmp(S_all, "[early] before the file\n", 24), 0);
	EXPECT_NE(strstr(S_all, " ERROR CODE : CANT_OPT_W_OTHEROPT\n"), nullptr);
	EXPECT_NE(strstr(S_all, "[--chrwise] option is not allowed with [--chr] option\n"), nullptr);
	EXPECT_EQ(strchr(S_all, '\033'), nullptr);
}

/* The output prefix's lock file: taken once, refused to a second process
 * (naming the holder), free again after a run killed while holding it,
 * never taken over a file that is no lock file, removed by its owner only.
 * Every step runs in a child: the lock is process-wide state */
namespace {

std::string readAll(const std::string& S_p)
{
	std::string S;
	FILE* H = fopen(S_p.c_str(), "r");
	char S_buf[256];
	while (H && fgets(S_buf, sizeof(S_buf), H)) S += S_buf;
	if (H) fclose(H);
	return S;
}

void writeAll(const std::string& S_p, const char* S_text)
{
	FILE* H = fopen(S_p.c_str(), "w");
	if (!H) return;
	fputs(S_text, H);
	fclose(H);
}

/* Takes the lock, lets a second process try it, releases it; exits 0 when
 * every step did what it should */
void lockTwice(const std::string& S_lock)
{
	int N_holder = -1;
	int N_err = -1;
	if (outputLockTake(S_lock.c_str(), &N_holder, &N_err) != OUTLOCK_TAKEN) _exit(2);
	char S_want[64];
	snprintf(S_want, sizeof(S_want), "KORVAN lock of process %d\n", (int)getpid());
	if (readAll(S_lock) != S_want) _exit(3);
	pid_t N_me = getpid();
	pid_t N_pid = fork();
	if (N_pid == 0) {
		/* refused and told the holder; its release of the lock it shares
		 * by the fork removes nothing */
		int N_h = 0;
		int N_e = 0;
		if (outputLockTake(S_lock.c_str(), &N_h, &N_e) != OUTLOCK_HELD) _exit(4);
		if (N_h != (int)N_me) _exit(5);
		outputLockRelease();
		_exit(access(S_lock.c_str(), F_OK) ? 6 : 0);
	}
	int N_st = 0;
	waitpid(N_pid, &N_st, 0);
	if (!WIFEXITED(N_st) || WEXITSTATUS(N_st)) _exit(10 + WEXITSTATUS(N_st));
	outputLockRelease();
	_exit(access(S_lock.c_str(), F_OK) ? 0 : 7);
}

/* Exits 0 when taking S_lock gives X_want with the reason N_want, and, when
 * taken, the release removes the file */
void lockOnce(const std::string& S_lock, _xOutLock X_want, int N_want)
{
	int N_h = 0;
	int N_e = 0;
	if (outputLockTake(S_lock.c_str(), &N_h, &N_e) != X_want) _exit(2);
	if (N_e != N_want) _exit(3);
	outputLockRelease();
	if (X_want == OUTLOCK_TAKEN && !access(S_lock.c_str(), F_OK)) _exit(4);
	_exit(0);
}

} // namespace

TEST(OutputLock, TakenOnceAndRemovedByItsOwner)
{
	char S_tmpl[] = "/tmp/korvan_lockXXXXXX";
	ASSERT_NE(mkdtemp(S_tmpl), nullptr);
	std::string S_dir = S_tmpl;
	std::string S_lock = S_dir + "/res.lock";
	EXPECT_EXIT(lockTwice(S_lock), ::testing::ExitedWithCode(0), "");
	/* a lock file left by a killed run is taken */
	writeAll(S_lock, "KORVAN lock of process 1\n");
	EXPECT_EXIT(lockOnce(S_lock, OUTLOCK_TAKEN, 0), ::testing::ExitedWithCode(0), "");
	/* files in the way stay as they are: data under the name, a link, a
	 * folder; a missing folder is a failure with its reason */
	writeAll(S_lock, "data\n");
	std::string S_link = S_dir + "/ln.lock";
	std::string S_sub = S_dir + "/sub.lock";
	ASSERT_EQ(symlink(S_lock.c_str(), S_link.c_str()), 0);
	ASSERT_EQ(mkdir(S_sub.c_str(), 0700), 0);
	struct { std::string S_path; _xOutLock X_want; int N_err; } Xa_cases[] = {
		{ S_lock, OUTLOCK_FOREIGN, 0 },
		{ S_link, OUTLOCK_FOREIGN, ELOOP },
		{ S_sub, OUTLOCK_FOREIGN, EISDIR },
		{ S_dir + "/no/such.lock", OUTLOCK_FAILED, ENOENT },
	};
	for (auto& X : Xa_cases)
		EXPECT_EXIT(lockOnce(X.S_path, X.X_want, X.N_err), ::testing::ExitedWithCode(0), "")
			<< X.S_path;
	EXPECT_EQ(readAll(S_lock), "data\n");
	std::string S_cmd = "rm -rf '" + S_dir + "'";
	if (system(S_cmd.c_str())) {}
}
