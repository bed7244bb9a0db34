// Ordering helpers: natural order, comparators, index-value records and the
// sparse row-vector product.
#include <gtest/gtest.h>
#include "utils/sort.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace PRAXEL;

// Feeds small fixed tables and arrays to the ordering helpers and compares results with values
// worked out by hand. Text and number records carry their original position in i beside the sort
// key, so after a qsort the tests read the permutation from i. The builder tests make such records
// from plain arrays, sort them and release them with delete []. The sparse product is separate: it
// works on compressed rows and returns a block released with free.
TEST(NaturalOrder, Pairs)
{
	struct { const char* a; const char* b; int cmp; } Xa[] = {
		{ "rs9", "rs10", -1 },
		{ "a2", "a10", -1 },
		{ "a10", "a2", 1 },
		{ "a02", "a1", -1 },		/* leading zero: digit by digit */
		{ "chr1", "chr01", 1 },
		{ "x1.25", "x1.5", 1 },		/* 25 and 5 compare as numbers */
		{ "1 2", "12", -1 },		/* white space ends a digit run */
		{ "a b", "ab", 0 },
		{ "abc", "abc ", 0 },
		{ "", "", 0 },
		{ "", "a", -1 },
		{ "a", "", 1 },
		{ "rs100", "rs100", 0 },
		{ "rs100a", "rs100b", -1 },
		{ "chr2:100", "chr2:99", 1 },
		{ "chr10:5", "chr9:5", 1 },
		{ "img12.png", "img10.png", 1 },
		{ "x007", "x07", -1 },
		{ "x07", "x007", 1 },
		{ "Abc", "abc", -1 },		/* case matters here */
	};
	for (auto& x : Xa) {
		EXPECT_EQ(strnatcmp(x.a, x.b), x.cmp) << x.a << " vs " << x.b;
		// The swapped call must give the negated result, since qsort may present a pair in either
		// order. A tie stays 0 because -0 is 0.
		EXPECT_EQ(strnatcmp(x.b, x.a), -x.cmp) << x.b << " vs " << x.a;
	}
	struct { const char* a; const char* b; int cmp; } Xc[] = {
		{ "Abc", "abd", -1 },
		{ "Abc", "aBC", 0 },
		{ "RS10", "rs9", 1 },
	};
	for (auto& x : Xc) EXPECT_EQ(strnatcasecmp(x.a, x.b), x.cmp) << x.a << " vs " << x.b;
}

TEST(NaturalOrder, SortsTextRecords)
{
	const char* Sa[] = { "rs10", "rs9", "rs100", "rs1", "chr2", "chr10" };
	std::vector<xStrSort> Xa;
	for (uint32_t i = 0; i < 6; i++) Xa.push_back({ i, Sa[i] });
	qsort(Xa.data(), Xa.size(), sizeof(xStrSort), sort_natstr);
	std::vector<uint32_t> Na;
	for (auto& x : Xa) Na.push_back(x.i);
	// Digit runs compare as numbers here, so positions 4, 5, 3, 1, 0, 2 read chr2, chr10, rs1,
	// rs9, rs10, rs100.
	EXPECT_EQ(Na, (std::vector<uint32_t>{ 4, 5, 3, 1, 0, 2 }));
	qsort(Xa.data(), Xa.size(), sizeof(xStrSort), sort_natstr_desc);
	EXPECT_EQ(Xa[0].i, 2u);
	EXPECT_EQ(Xa[5].i, 4u);
	qsort(Xa.data(), Xa.size(), sizeof(xStrSort), sort_str);
	/* Byte order: chr10 < chr2 < rs1 < rs10 < rs100 < rs9 */
	Na.clear();
	for (auto& x : Xa) Na.push_back(x.i);
	EXPECT_EQ(Na, (std::vector<uint32_t>{ 5, 4, 3, 0, 2, 1 }));
	qsort(Xa.data(), Xa.size(), sizeof(xStrSort), sort_str_desc);
	EXPECT_EQ(Xa[0].i, 1u);
}

TEST(SortHelpers, Comparators)
{
	xRealSort A = { 0, 1.0 }, B = { 1, 5.0 }, N = { 2, NAN }, M = { 3, -7.0 };
	// sortabs_real puts the larger magnitude first: -7 against 5 gives -1. A NaN on either side
	// compares as 0, so it has no defined place in a sorted array.
	struct { int (*f)(const void*, const void*); const void* a; const void* b; int r; } Xa[] = {
		{ sort_real, &A, &B, -1 }, { sort_real, &B, &A, 1 }, { sort_real, &A, &A, 0 },
		{ sort_real_desc, &A, &B, 1 }, { sort_real_desc, &B, &A, -1 },
		{ sortabs_real, &M, &B, -1 }, { sortabs_real, &A, &M, 1 },
		{ sort_real, &A, &N, 0 }, { sort_real_desc, &N, &A, 0 }, { sortabs_real, &N, &M, 0 },
	};
	for (auto& x : Xa) EXPECT_EQ(x.f(x.a, x.b), x.r);

	double a = 1, b = 5, n = NAN, m = -7;
	// These comparators take bare doubles instead of records. Despite its name, sort_real_unorder
	// is a descending order: 1 against 5 gives 1.
	struct { int (*f)(const void*, const void*); double* a; double* b; int r; } Xp[] = {
		{ asc_sort_real, &a, &b, -1 }, { asc_sort_real, &b, &a, 1 }, { asc_sort_real, &a, &n, 0 },
		{ sort_real_unorder, &a, &b, 1 }, { sort_real_unorder, &n, &b, 0 },
		{ sortabs_real_unorder, &m, &b, -1 }, { sortabs_real_unorder, &a, &m, 1 },
	};
	for (auto& x : Xp) EXPECT_EQ(x.f(x.a, x.b), x.r);

	xUintSort U1 = { 0, 1 }, U5 = { 1, 5 }, Ubig = { 2, 0xffffffffu };
	EXPECT_EQ(sort_uint(&U1, &U5), -1);
	EXPECT_EQ(sort_uint(&Ubig, &U1), 1);	/* no overflow of a difference */
	EXPECT_EQ(sort_uint_desc(&U1, &U5), 1);
	EXPECT_EQ(sort_uint_desc(&U5, &U5), 0);
}

TEST(SortHelpers, BuildRealSortKeepsPositions)
{
	double Ra[] = { 3, -9, 1 };
	uint32_t N = 99;
	// Passing &N turns on the removal of -9 and returns the number of records kept. The records
	// keep their source positions, so 1 is still at i = 2. Without the pointer, -9 stays in.
	xRealSort* Xa = buildRealSort(Ra, 3, &N);
	ASSERT_EQ(N, 2u);
	EXPECT_EQ(Xa[0].i, 0u); EXPECT_EQ(Xa[0].V, 3.0);
	EXPECT_EQ(Xa[1].i, 2u); EXPECT_EQ(Xa[1].V, 1.0);
	delete [] Xa;
	Xa = buildRealSort(Ra, 3);
	EXPECT_EQ(Xa[1].i, 1u); EXPECT_EQ(Xa[1].V, -9.0);
	delete [] Xa;

	double Rb[] = { -4, 9, -9, NAN, 2 };
	Xa = buildArealSort(Rb, 5, &N);
	// The -9 test applies to the signed input, before the absolute value is taken; otherwise the
	// genuine 9 would be lost too.
	ASSERT_EQ(N, 4u);	/* 9 stays, -9 is left out, NaN stays */
	EXPECT_EQ(Xa[0].V, 4.0);
	EXPECT_EQ(Xa[1].V, 9.0);
	EXPECT_TRUE(std::isnan(Xa[2].V));
	EXPECT_EQ(Xa[3].i, 4u);
	delete [] Xa;

	double Rc[] = { 0.5, -2, 7, 3, -9 };
	Xa = buildRealSort(Rc, 5, &N);
	qsort(Xa, N, sizeof(xRealSort), sort_real);
	std::vector<uint32_t> Na;
	for (uint32_t i = 0; i < N; i++) Na.push_back(Xa[i].i);
	EXPECT_EQ(Na, (std::vector<uint32_t>{ 1, 0, 3, 2 }));
	qsort(Xa, N, sizeof(xRealSort), sort_real_desc);
	Na.clear();
	for (uint32_t i = 0; i < N; i++) Na.push_back(Xa[i].i);
	EXPECT_EQ(Na, (std::vector<uint32_t>{ 2, 3, 0, 1 }));
	delete [] Xa;
	Xa = buildArealSort(Rc, 4);
	qsort(Xa, 4, sizeof(xRealSort), sortabs_real);
	EXPECT_EQ(Xa[0].i, 2u);
	EXPECT_EQ(Xa[3].i, 0u);
	delete [] Xa;
	Xa = buildRealSort(Rc, 0, &N);
	EXPECT_EQ(N, 0u);
	delete [] Xa;
}

TEST(SortHelpers, SparseRowVectorProduct)
{
	/* P = [[1 0 2], [0 3 0], [4 0 5]] in compressed rows */
	double Ra_val[] = { 1, 2, 3, 4, 5 };
	// Row i ends before entry Na_end[i] and starts where the previous row ended, so row 2 covers
	// entries 3 and 4.
	uint32_t Na_end[] = { 2, 3, 5 };
	uint32_t Na_col[] = { 0, 2, 1, 0, 2 };
	double Ra_v[] = { 1, 10, 100 };
	double* Ra = sseVpP(Ra_v, 3, Ra_val, 3, Na_end, Na_col);
	// Column 0 collects 1*1 + 100*4 = 401, and column 2 collects 1*2 + 100*5 = 502.
	EXPECT_EQ(Ra[0], 401.0);
	EXPECT_EQ(Ra[1], 30.0);
	EXPECT_EQ(Ra[2], 502.0);
	free(Ra);
	// A zero in the mask leaves that output column at 0. NaN is not zero, so column 2 is still
	// computed.
	double Ra_m[] = { 1, 0, NAN };
	Ra = sseVpP(Ra_v, 3, Ra_val, 3, Na_end, Na_col, Ra_m);
	EXPECT_EQ(Ra[0], 401.0);
	EXPECT_EQ(Ra[1], 0.0);
	EXPECT_EQ(Ra[2], 502.0);
	free(Ra);
	double Ra_z[] = { 0, 0, 0 };
	Ra = sseVpP(Ra_v, 3, Ra_val, 3, Na_end, Na_col, Ra_z);
	for (int i = 0; i < 3; i++) EXPECT_EQ(Ra[i], 0.0);
	EXPECT_EQ((uintptr_t)Ra & 15, 0u);
	free(Ra);
}
