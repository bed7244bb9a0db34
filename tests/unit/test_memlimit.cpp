// Memory exhaustion: a failed operator new stops the run through the
// fatal-error routine (error 40) instead of an uncaught std::bad_alloc, on
// the main thread and on any other; an option value asking for more memory
// than the machine has is refused before anything is allocated.
#include <gtest/gtest.h>
#include "global/common.h"
#include "global/korvan.h"
#include "global/option.h"
#include "utils/sysutil.h"

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace PRAXEL;

namespace {

/* More than any machine can give: fails at once, without touching memory */
const size_t N_HUGE = (size_t)1 << 60;

/* Keeps the allocation from being optimised away */
void use(const void* Vp) { if (Vp) fprintf(stderr, "allocated %p\n", Vp); }

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define KORVAN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVAN_ASAN 1
#endif
#endif

TEST(OutOfMemoryDeath, FailedNewStopsThroughTheErrorTable)
{
#ifdef KORVAN_ASAN
	GTEST_SKIP() << "AddressSanitizer replaces operator new and reports an oversize "
		"request itself, without the new-handler";
#endif
	struct { const char* S_name; std::function<void()> H_alloc; } Xa_case[] = {
		{ "new[]", [] { char* Sp = new char[N_HUGE]; use(Sp); } },
		{ "vector", [] { std::vector<char> V; V.reserve(N_HUGE); use(V.data()); } },
		{ "string", [] { std::string S; S.reserve(N_HUGE); use(S.data()); } },
		{ "other thread", [] {
			std::thread H([] { char* Sp = new char[N_HUGE]; use(Sp); });
			H.join(); } },
	};
	for (auto& X : Xa_case) {
		EXPECT_EXIT({
			installNewHandler();
			X.H_alloc();
			_exit(0);
		}, ::testing::ExitedWithCode(1),
			"ERROR CODE : FAIL_MEMALLOC_W_SYSMSG.*\n.*\nFailed to allocate \\[-1\\] bytes "
			"from \\[new-handler\\].*\n System \\[Cannot allocate memory") << X.S_name;
	}
}

TEST(OptionMemory, NeedBeyondThePhysicalMemoryIsRefused)
{
	unsigned long long N_phys = physicalMemory();
	ASSERT_GT(N_phys, 0ULL);
	/* within the machine's memory: nothing happens */
	checkOptionMemory("test", "--randpheno", "10", 1024, "the phenotype matrix");
	checkOptionMemory("test", "--randpheno", "10", N_phys, "the phenotype matrix");
	EXPECT_EXIT(checkOptionMemory("test", "--randpheno", "1000000000", N_phys + 1,
		"the phenotype matrix"), ::testing::ExitedWithCode(1),
		"Option \\[--randpheno 1000000000\\] needs \\[[0-9.]+ [KMGT]B\\] of memory for the "
		"phenotype matrix, more than this machine has \\[[0-9.]+ [KMGT]B\\]");
	EXPECT_EXIT(checkOptionMemory("test", "--randpheno", "1e12", 1ULL << 50,
		"the phenotype matrix"), ::testing::ExitedWithCode(1), "needs \\[1.0 PB\\]");
}
