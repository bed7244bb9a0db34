// k-subset enumeration.
#include <gtest/gtest.h>
#include "utils/comb.h"

#include <vector>

using namespace PRAXEL;

TEST(Combinations, AllSubsetsInLexicographicOrder)
{
	cComb C(3, 5);
	uint32_t Na[300];
	// Five choose three is 10, so asking for 100 returns a short count, and only the first 10 * 3
	// = 30 entries of the buffer are compared.
	ASSERT_EQ(C.get(100, Na, 0), 10u);
	std::vector<uint32_t> Na_got(Na, Na + 30);
	EXPECT_EQ(Na_got, (std::vector<uint32_t>{ 0,1,2, 0,1,3, 0,1,4, 0,2,3, 0,2,4, 0,3,4,
		1,2,3, 1,2,4, 1,3,4, 2,3,4 }));
	EXPECT_EQ(C.get(100, Na, 0), 0u);
}

TEST(Combinations, BatchesWithStride)
{
	cComb C;
	C.init(2, 4);
	uint32_t Na[12];
	for (uint32_t& N : Na) N = 99;
	// The last argument is the distance between subset starts, in elements: 3 with k = 2 leaves
	// one unused slot per subset, while 0 packs them.
	ASSERT_EQ(C.get(4, Na, 3), 4u);
	uint32_t Na_exp[][2] = { { 0, 1 }, { 0, 2 }, { 0, 3 }, { 1, 2 } };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(Na[i * 3], Na_exp[i][0]);
		EXPECT_EQ(Na[i * 3 + 1], Na_exp[i][1]);
		EXPECT_EQ(Na[i * 3 + 2], 99u);	/* the stride gap is untouched */
	}
	// Four of the six pairs are already taken, so this call resumes at {1,3} and returns 2
	// although 4 were asked for.
	ASSERT_EQ(C.get(4, Na, 0), 2u);
	EXPECT_EQ(Na[0], 1u); EXPECT_EQ(Na[1], 3u);
	EXPECT_EQ(Na[2], 2u); EXPECT_EQ(Na[3], 3u);
	EXPECT_EQ(C.get(0, Na, 0), 0u);
	/* Re-initialised after uninit */
	C.uninit();
	C.init(1, 3);
	EXPECT_EQ(C.get(10, Na), 3u);
}

TEST(Combinations, CountsMatchBinomials)
{
	// Both k > n and k = 0 must yield nothing; for k = 0 a returned subset would make Na_cur empty
	// and its back() undefined.
	struct { uint32_t k, n, count; } Xa[] = {
		{ 3, 2, 0 }, { 1, 1, 1 }, { 2, 2, 1 }, { 4, 10, 210 }, { 5, 12, 792 }, { 0, 5, 0 },
	};
	for (auto& x : Xa) {
		cComb C(x.k, x.n);
		std::vector<uint32_t> Na(7 * 1000);
		uint32_t N_tot = 0, N_got;
		std::vector<uint32_t> Na_prev;
		while ((N_got = C.get(7, Na.data(), 0)) > 0) {
			for (uint32_t i = 0; i < N_got; i++) {
				std::vector<uint32_t> Na_cur(Na.begin() + i * x.k, Na.begin() + (i + 1) * x.k);
				for (uint32_t j = 1; j < x.k; j++) EXPECT_LT(Na_cur[j - 1], Na_cur[j]);
				EXPECT_LT(Na_cur.back(), x.n);
				// Vectors compare lexicographically, so strict order also rules out duplicates;
				// Na_prev outlives each batch of 7, which extends the check across batch borders.
				if (!Na_prev.empty()) { EXPECT_LT(Na_prev, Na_cur); }
				Na_prev = Na_cur;
			}
			N_tot += N_got;
		}
		EXPECT_EQ(N_tot, x.count) << x.k << " of " << x.n;
	}
}

TEST(CombinationsDeath, GetBeforeInit)
{
	EXPECT_EXIT({ cComb C; uint32_t N; C.get(1, &N); }, ::testing::ExitedWithCode(1),
		"HALTED in \\[get\\].*\n-+\ncComb was not initialized!");
}
