// Aligned storage: alignment, shape, copies, clearing, release and the
// allocation-failure errors.
#include <gtest/gtest.h>
#include "utils/memmgr.h"

#include <cstring>
#include <malloc.h>
#include <sys/resource.h>

using namespace PRAXEL;

// Exercises vector and row-pointer matrix allocation: the tests check 16-byte alignment through
// the low four address bits, fill or compare cells, then release the storage by the route that
// matches how it was made. Vectors go back through free. Matrices go through deallocMatrix, whose
// last argument is non-null when the rows came from malloc-style allocation and NULL when they
// came from new[]. The failure tests lower the address-space limit inside a child process, so the
// limit does not reach the other tests.
static bool aligned16(const void* Vp) { return ((uintptr_t)Vp & 15) == 0; }

TEST(AlignedStorage, VectorAlignmentAndRounding)
{
	// A count of 0 must still give a non-null, aligned pointer. For 3 the rounded count is 4, so
	// at least 4 * 8 = 32 bytes must be usable.
	for (uint32_t N : { 0u, 1u, 2u, 3u, 4u, 5u, 17u, 1000u }) {
		double* Ra = _sseVector(N);
		ASSERT_NE(Ra, nullptr);
		EXPECT_TRUE(aligned16(Ra)) << N;
		/* The block holds at least the rounded-up byte count */
		EXPECT_GE(malloc_usable_size(Ra), (size_t)sseAlignedCount(N) * 8) << N;
		free(Ra);
	}
	EXPECT_EQ(sseAlignedCount(3), 4u);
	EXPECT_EQ(sseAlignedCount(4), 4u);
	EXPECT_EQ(sseAlignedCount(0), 0u);
}

TEST(AlignedStorage, EmptyVecClearsOnlyTheValues)
{
	double* Ra = _sseEmptyVec(3);
	EXPECT_TRUE(aligned16(Ra));
	for (int i = 0; i < 3; i++) EXPECT_EQ(Ra[i], 0.0);
	free(Ra);
	// Five is odd, so the last value has no partner within a 16-byte pair and a copy that works in
	// pairs has to handle it separately.
	double Ra_src[5] = { 1, 2, 3, 4, 5 };
	double* Ra_cp = _sseVector(5, Ra_src);
	EXPECT_TRUE(aligned16(Ra_cp));
	EXPECT_EQ(memcmp(Ra_cp, Ra_src, sizeof(Ra_src)), 0);
	free(Ra_cp);
	double* Ra_d = _dblVector(7);
	EXPECT_TRUE(aligned16(Ra_d));
	free(Ra_d);
}

TEST(AlignedStorage, MatrixShapesCopiesAndZeros)
{
	const uint32_t R = 3, C = 5;
	double** Ra_src = allocateMatrix(R, C);
	// Each cell gets its own value, row 2 column 4 being 24, so a shifted or transposed copy
	// cannot pass.
	for (uint32_t i = 0; i < R; i++)
		for (uint32_t j = 0; j < C; j++) Ra_src[i][j] = i * 10.0 + j;

	struct { const char* name; double** m; bool copy; bool zero; } Xa[] = {
		{ "_sseMatrix copy", _sseMatrix(R, C, Ra_src), true, false },
		{ "_dblMatrix copy", _dblMatrix(R, C, Ra_src), true, false },
		{ "_sseEmptyMatrix", _sseEmptyMatrix(R, C), false, true },
		{ "_sseMatrix raw", _sseMatrix(R, C), false, false },
	};
	for (auto& x : Xa) {
		for (uint32_t i = 0; i < R; i++) {
			EXPECT_TRUE(aligned16(x.m[i])) << x.name << " row " << i;
			if (i) { EXPECT_NE(x.m[i], x.m[i - 1]); }
			for (uint32_t j = 0; j < C; j++) {
				// The raw matrix sets neither flag: its contents are unspecified and must not be
				// compared.
				if (x.copy) { EXPECT_EQ(x.m[i][j], Ra_src[i][j]) << x.name; }
				if (x.zero) { EXPECT_EQ(x.m[i][j], 0.0) << x.name; }
			}
		}
		deallocMatrix(x.m, R, (void*)1);
	}
	deallocMatrix(Ra_src, R, NULL);
}

TEST(AlignedStorage, UnsignedMatrix)
{
	uint32_t** Na_src = _sseUmatrix(2, 3);
	for (uint32_t i = 0; i < 2; i++)
		for (uint32_t j = 0; j < 3; j++) Na_src[i][j] = i * 3 + j;
	uint32_t** Na = _sseUmatrix(2, 3, Na_src);
	for (uint32_t i = 0; i < 2; i++) {
		EXPECT_TRUE(aligned16(Na[i]));
		for (uint32_t j = 0; j < 3; j++) EXPECT_EQ(Na[i][j], i * 3 + j);
	}
	deallocMatrix(Na, 2, (void*)1);
	deallocMatrix(Na_src, 2, (void*)1);
}

TEST(AlignedStorage, SymmetricLowerTriangle)
{
	double** Ra_e = _sseEmptySymMat(4);
	for (uint32_t i = 0; i < 4; i++) {
		EXPECT_TRUE(aligned16(Ra_e[i]));
		EXPECT_GE(malloc_usable_size(Ra_e[i]), (size_t)sseAlignedCount(i + 1) * 8);
		for (uint32_t j = 0; j <= i; j++) {
			EXPECT_EQ(Ra_e[i][j], 0.0);
			// Row i holds i + 1 cells, so j must stop at i. The zeros are checked before being
			// overwritten with values for the copy below.
			Ra_e[i][j] = i + j / 10.0;
		}
	}
	double** Ra_c = _sseSymMat(4, Ra_e);
	for (uint32_t i = 0; i < 4; i++)
		for (uint32_t j = 0; j <= i; j++) EXPECT_EQ(Ra_c[i][j], i + j / 10.0);
	double** Ra_u = _sseSymMat(4);
	for (uint32_t i = 0; i < 4; i++) EXPECT_TRUE(aligned16(Ra_u[i]));
	deallocMatrix(Ra_e, 4, (void*)1);
	deallocMatrix(Ra_c, 4, (void*)1);
	deallocMatrix(Ra_u, 4, (void*)1);
}

TEST(AlignedStorage, ZeroCountsAndRelease)
{
	double** Ra = _sseMatrix(0, 5);
	deallocMatrix(Ra, 0, (void*)1);
	Ra = _sseEmptyMatrix(3, 0);
	deallocMatrix(Ra, 3, (void*)1);
	Ra = _sseEmptySymMat(0);
	deallocMatrix(Ra, 0, (void*)1);
	Ra = allocateMatrix(0, 0);
	deallocMatrix(Ra, 0, NULL);
	double* Rv = _sseEmptyVec(0);
	free(Rv);
	/* Null matrix: nothing happens */
	deallocMatrix((double**)NULL, 10, (void*)1);
	deallocMatrix((float**)NULL, 10, NULL);
	deallocMatrix((uint16_t**)NULL, 10, NULL);
	/* Rows already null are skipped */
	Ra = _sseMatrix(3, 2);
	// The row is released by hand, so its pointer must become NULL or deallocMatrix would free it
	// twice.
	free(Ra[1]);
	Ra[1] = NULL;
	deallocMatrix(Ra, 3, (void*)1);
	float** Fa = new float*[2];
	Fa[0] = new float[4];
	Fa[1] = NULL;
	deallocMatrix(Fa, 2, NULL);
	uint16_t** Sa = new uint16_t*[1];
	// The row comes from malloc but the pointer array from new[], the mix that a non-null last
	// argument stands for.
	Sa[0] = (uint16_t*)malloc(8);
	deallocMatrix(Sa, 1, (void*)1);
}

/* Allocation failures: limit the address space of the death-test child so
 * that the request fails whatever the host's overcommit policy */
static void limitMemory()
{
	// The cast comes before the shift so that it is done in rlim_t. The limit of 1073741824 bytes
	// lies below the 1600000000 requested in the tests.
	struct rlimit X_lim = { (rlim_t)1 << 30, (rlim_t)1 << 30 };
	setrlimit(RLIMIT_AS, &X_lim);
}

/* The source file is named relative to the source tree (a compiler cache
 * can make it relative to a build folder inside the tree: "../") */
TEST(AlignedStorageDeath, FailuresNameSizeFileAndLine)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "the address-space limit cannot be used under AddressSanitizer";
#endif
	EXPECT_EXIT({ limitMemory(); _sseVector(200000000u); }, ::testing::ExitedWithCode(1),
		"ERROR CODE : FAIL_MEMALLOC\n-+\nFailed to allocate \\[1600000000\\] bytes from "
		"\\[(\\.\\./)?utils/memmgr\\] at \\[[0-9]+\\] line");
	EXPECT_EXIT({ limitMemory(); _sseEmptyMatrix(2, 200000000u); }, ::testing::ExitedWithCode(1),
		"HALTED in \\[_sseEmptyMatrix\\].*\n-+\n ERROR CODE : FAIL_MEMALLOC\n");
	// Here the array of 200000000 row pointers fails, at 8 bytes each, and the message also
	// carries the system's text.
	EXPECT_EXIT({ limitMemory(); _sseMatrix(200000000u, 1); }, ::testing::ExitedWithCode(1),
		"ERROR CODE : FAIL_MEMALLOC_W_SYSMSG\n-+\nFailed to allocate \\[1600000000\\] bytes "
		"from \\[(\\.\\./)?utils/memmgr\\] at \\[[0-9]+\\] line\n System \\[.+\\]");
	EXPECT_EXIT({ limitMemory(); allocateMatrix(1, 200000000u); }, ::testing::ExitedWithCode(1),
		"FAIL_MEMALLOC_W_SYSMSG");
}
