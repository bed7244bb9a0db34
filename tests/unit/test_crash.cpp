// Crash handler and fatal errors raised on other threads.
#include <gtest/gtest.h>
#include "global/common.h"
#include "global/korvan.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace PRAXEL;

// Makes H_fn the SIGSEGV handler; SA_SIGINFO is needed because it takes three arguments. Callers
// run this inside EXPECT_EXIT, so only the child process has its signal handling changed.
static void installForTest(void (*H_fn)(int, siginfo_t*, void*))
{
	struct sigaction X_act;
	memset(&X_act, 0, sizeof(X_act));
	X_act.sa_sigaction = H_fn;
	X_act.sa_flags = SA_SIGINFO;
	sigaction(SIGSEGV, &X_act, NULL);
}

TEST(CrashDeath, SegfaultPrintsBannerAndExitsOne)
{
	EXPECT_EXIT({
		installForTest(handler);
		raise(SIGSEGV);
	}, ::testing::ExitedWithCode(1),
		"Fatal ###ERROR### occured!!!!\n\n### FATAL ERROR \n KORVAN encountered error");
}

TEST(CrashDeath, SecondHandlerOnlyExits)
{
	// The pattern matches only empty stderr, so any banner from this handler fails the test.
	EXPECT_EXIT({
		installForTest(handler2);
		raise(SIGSEGV);
	}, ::testing::ExitedWithCode(1), "^$");
}

TEST(FatalDeath, WorkerThreadFailureStopsEveryoneAndLogs)
{
	char S_path[] = "/tmp/korvan_thrlogXXXXXX";
	int N_fd = mkstemp(S_path);
	ASSERT_GE(N_fd, 0);
	close(N_fd);
	EXPECT_EXIT({
		logSet(L_LOG, "");
		logSet(L_LOG, S_path);
		std::atomic<bool> B_go(false);
		std::vector<std::thread> Xa_thr;
		/* Chatty threads keep writing until the process ends */
		for (int i = 0; i < 4; i++)
			Xa_thr.emplace_back([&B_go]() {
				// Spinning on the flag holds the writers back until the failing thread is running,
				// so their output overlaps the halt.
				while (!B_go.load()) {}
				// These loops never return, so the joins below cannot finish; only the process
				// exit from the fifth thread ends the child.
				for (;;) __notice(1, "chatty", "still here\n");
			});
		Xa_thr.emplace_back([&B_go]() {
			B_go.store(true);
			// Gives the writers 2 ms to get going before the fatal error.
			usleep(2000);
			__halt_format("thr", SYST_NULL_IO);
		});
		for (auto& X : Xa_thr) X.join();
	}, ::testing::ExitedWithCode(1), "SYST_NULL_IO");
	FILE* H = fopen(S_path, "r");
	ASSERT_NE(H, nullptr);
	std::string S_all;
	char S_line[4096];
	while (fgets(S_line, sizeof(S_line), H)) S_all += S_line;
	fclose(H);
	unlink(S_path);
	/* The fatal block is the last thing in the log */
	size_t N_pos = S_all.find("SYSERR : IO system is NULL\n");
	// Must come before substr, which throws when given npos.
	ASSERT_NE(N_pos, std::string::npos);
	std::string S_tail = S_all.substr(N_pos);
	EXPECT_EQ(S_tail.find("still here"), std::string::npos);
}
