// Threaded row-split products: the same result with 1, 3 and 8 threads as
// the single-thread kernels, on every kernel kind this processor runs, the
// row distributors' blocks, and the plain and three-factor variants against
// plain loops.
#include <gtest/gtest.h>

#include "utils/thrprod.h"
#include "utils/gemm.h"
#include "utils/matop.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "global/worker.h"
#include "global/option.h"
#include "global/common.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace PRAXEL;

namespace {

// Values are multiples of 0.001 from -10 to 10: a remainder of 12345 becomes 2345 and then 2.345.
// Seeding on entry makes the matrix depend on the seed and shape alone, so neither the order of
// the tests nor earlier draws change the data. The caller releases the matrix with deallocMatrix
// and (void*)1 as the last argument.
double** randRows(uint32_t r, uint32_t c, unsigned N_seed)
{
	srand(N_seed);
	double** Ra = _sseMatrix(r, c);
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < c; j++) Ra[i][j] = (double)(rand() % 20001 - 10000) / 1000.0;
	return Ra;
}

// Fills the lower triangle, j <= i, and leaves the part above the diagonal untouched, so readers
// must not index Ra[i][j] with j > i. Columns 1, 4, 7 and so on are exact zeros, which puts zero
// factors in front of the symmetric kernels. Those cells take no rand() draw, because the
// conditional evaluates just one branch.
double** randSym(uint32_t n, unsigned N_seed)
{
	srand(N_seed);
	double** Ra = _sseSymMat(n);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j <= i; j++)
			Ra[i][j] = (j % 3 == 1) ? 0.0 : (double)(rand() % 20001 - 10000) / 1000.0;
	return Ra;
}

/* Exact equality of two r x c matrices */
void expectSame(double** A, double** B, uint32_t r, uint32_t c)
{
	// ASSERT_EQ on doubles compares with ==, so a difference in the last bit fails. A failed
	// assertion leaves this helper but not the test that called it, so the caller still reaches
	// its deallocMatrix calls.
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < c; j++)
			ASSERT_EQ(A[i][j], B[i][j]) << "(" << i << "," << j << ")";
}

/* Plain loop A B */
std::vector<double> naiveMM(double** A, uint32_t r, uint32_t n, double** B, uint32_t c)
{
	// The result is flat and row by row, entry (i, j) at i * c + j. The cast to size_t keeps the
	// product from wrapping in 32 bits.
	std::vector<double> C((size_t)r * c, 0.0);
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < c; j++) {
			double s = 0;
			// Terms are added in ascending k. Floating-point sums depend on the order of
			// additions, and the plain two-factor products are later compared with these values by
			// EXPECT_EQ, so changing the order here could break exact matches.
			for (uint32_t k = 0; k < n; k++) s += A[i][k] * B[k][j];
			C[(size_t)i * c + j] = s;
		}
	return C;
}

/* Runs the pool with N threads and --thread N */
class ThrProd : public ::testing::Test
{
protected:
	// SetUp stores the thread count and the kernel kind found before the test, and TearDown puts
	// them back.
	int N_optThread = 0;
	eGemmKind X_kind = GEMM_BASE;
	void SetUp() override { N_optThread = OPTION()->N_thread; X_kind = gemmKind(); }
	void TearDown() override
	{
		// gtest runs TearDown after a fatal assertion as well, so a failed test does not leave its
		// pool, thread count or forced kernel kind to the next one. As in useThreads,
		// shareUtilSettings comes after N_thread is written.
		WORKER()->clear();
		OPTION()->N_thread = N_optThread;
		shareUtilSettings();
		gemmForceKind(X_kind);
	}
	/* The kernel kinds this processor runs */
	static std::vector<eGemmKind> kinds()
	{
		// The kinds are tried in a fixed order and those gemmKindSupported refuses are left out,
		// so the tests never force a kind this processor cannot run.
		std::vector<eGemmKind> Xa_ret;
		for (eGemmKind X : { GEMM_BASE, GEMM_AVX2, GEMM_AVX512 })
			if (gemmKindSupported(X)) Xa_ret.push_back(X);
		return Xa_ret;
	}
	// Clears the previous pool before starting the new one, which lets a test call this repeatedly
	// in a loop. The pool size and the option must carry the same number, and the settings are
	// shared once both are in place.
	void useThreads(int N_thr)
	{
		WORKER()->clear();
		WORKER()->init(N_thr);
		OPTION()->N_thread = N_thr;
		shareUtilSettings();
	}
};

} // namespace

// For each kernel kind and shape one reference is computed, then the threaded product is repeated
// with 1, 3 and 8 threads and compared bit for bit. Shapes with 1, 3 or 5 rows leave fewer rows
// than the 8 threads, and 401 rows do not divide evenly by 3 or 8.
TEST_F(ThrProd, RowSplitGeneralProductEqualsTheSingleThreadKernel)
{
	/* Row counts that split into blocks crossing the tiles and the row
	 * blocks of the engine */
	struct { uint32_t r, n, c; } Xa_case[] = {
		{ 1, 1, 1 }, { 5, 3, 7 }, { 17, 33, 9 }, { 64, 129, 65 }, { 3, 300, 2 },
		{ 401, 270, 37 },
	};
	for (eGemmKind X_k : kinds()) {
		gemmForceKind(X_k);
		SCOPED_TRACE(gemmKindName(X_k));
		for (auto& X : Xa_case) {
			double** A = randRows(X.r, X.n, X.r + X.n);
			double** B = randRows(X.n, X.c, X.c + 7);
			// The reference is taken under the same forced kind as the threaded runs. Different
			// kinds may round differently, so exact equality is asked for within one kind, not
			// between kinds.
			double** Ref = sseMpM(A, X.r, X.n, B, X.n, X.c);
			for (int N_thr : { 1, 3, 8 }) {
				useThreads(N_thr);
				double** R = sseThrRowMM(A, X.r, X.n, B, X.n, X.c);
				expectSame(R, Ref, X.r, X.c);
				deallocMatrix(R, X.r, (void*)1);
			}
			deallocMatrix(Ref, X.r, (void*)1);
			deallocMatrix(A, X.r, (void*)1);
			deallocMatrix(B, X.n, (void*)1);
		}
	}
	useThreads(2);
	double** A = randRows(2, 3, 1);
	// A is 2 x 3 and is passed as both factors, so 3 columns meet 2 rows. EXPECT_EXIT runs the
	// call in a child process: the exit does not end this test, and A still has to be released
	// here.
	EXPECT_EXIT(sseThrRowMM(A, 2, 3, A, 2, 3), ::testing::ExitedWithCode(1),
		"Invalid dimension match, source wants \\[3\\] but target have \\[2\\]");
	deallocMatrix(A, 2, (void*)1);
}

// The product of two symmetric matrices is in general not symmetric, so the result is compared as
// a full n x n matrix and not just its lower triangle. Orders 1 and 2 leave some of the 3 or 8
// threads without a row.
TEST_F(ThrProd, RowSplitSymmetricProductEqualsTheSingleThreadKernel)
{
	for (eGemmKind X_k : kinds()) {
		gemmForceKind(X_k);
		SCOPED_TRACE(gemmKindName(X_k));
		for (uint32_t n : { 1u, 2u, 3u, 8u, 31u, 100u, 293u }) {
			double** S = randSym(n, n);
			// The offset of 100 gives T another seed than S; with equal seeds the two factors
			// would be the same matrix and a mix-up between them would go unnoticed.
			double** T = randSym(n, n + 100);
			double** Ref = sseSpS(S, n, T, n);
			for (int N_thr : { 1, 3, 8 }) {
				useThreads(N_thr);
				double** R = sseThrRowSS(S, n, T, n);
				expectSame(R, Ref, n, n);
				deallocMatrix(R, n, (void*)1);
			}
			deallocMatrix(Ref, n, (void*)1);
			deallocMatrix(S, n, (void*)1);
			deallocMatrix(T, n, (void*)1);
		}
	}
	/* Two identities of order 3 give the full identity */
	useThreads(2);
	// The diagonal lies in the stored triangle, so three assignments complete the matrix. The
	// check then reads all nine entries of R, including those above the diagonal, which must hold
	// 0.
	double** I = _sseEmptySymMat(3);
	for (int i = 0; i < 3; i++) I[i][i] = 1.0;
	double** R = sseThrRowSS(I, 3, I, 3);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) EXPECT_EQ(R[i][j], i == j ? 1.0 : 0.0);
	deallocMatrix(R, 3, (void*)1);
	EXPECT_EXIT(sseThrRowSS(I, 3, I, 2), ::testing::ExitedWithCode(1),
		"Invalid dimension match, source wants \\[3\\] but target have \\[2\\]");
	deallocMatrix(I, 3, (void*)1);
}

// Both factors have the same column count c, and the result is rA x rB. With {23, 11, 17} a 23 x
// 17 matrix times the transpose of an 11 x 17 one gives 23 x 11.
TEST_F(ThrProd, TransposedProductSameForEveryThreadCount)
{
	struct { uint32_t rA, rB, c; } Xa_case[] = { { 23, 11, 17 }, { 150, 41, 300 } };
	for (eGemmKind X_k : kinds()) {
		gemmForceKind(X_k);
		SCOPED_TRACE(gemmKindName(X_k));
		for (auto& X : Xa_case) {
			double** A = randRows(X.rA, X.c, 3);
			double** B = randRows(X.rB, X.c, 4);
			double** Ref = sseMpMt(A, X.rA, X.c, B, X.rB, X.c);
			double** RefSelf = sseMpMt(A, X.rA, X.c);
			for (int N_thr : { 1, 3, 8 }) {
				useThreads(N_thr);
				double** R = sseThrRowMMt(A, X.rA, X.c, B, X.rB, X.c);
				expectSame(R, Ref, X.rA, X.rB);
				deallocMatrix(R, X.rA, (void*)1);
				// NULL with zero dimensions as the second factor asks for A times its own
				// transpose, so the result is rA x rA and is compared with the two-factor-less
				// call of sseMpMt.
				double** Q = sseThrRowMMt(A, X.rA, X.c, NULL, 0, 0);
				expectSame(Q, RefSelf, X.rA, X.rA);
				deallocMatrix(Q, X.rA, (void*)1);
			}
			deallocMatrix(Ref, X.rA, (void*)1);
			deallocMatrix(RefSelf, X.rA, (void*)1);
			deallocMatrix(A, X.rA, (void*)1);
			deallocMatrix(B, X.rB, (void*)1);
		}
	}
	double** A = randRows(23, 17, 3);
	double** B = randRows(11, 17, 4);
	// A has 17 columns while the second factor is declared with 16. Row counts may differ freely
	// in this product, so the column count is what triggers the exit.
	EXPECT_EXIT(sseThrRowMMt(A, 23, 17, B, 11, 16), ::testing::ExitedWithCode(1),
		"Invalid dimension match");
	deallocMatrix(A, 23, (void*)1);
	deallocMatrix(B, 11, (void*)1);
}

TEST_F(ThrProd, BlockThreadFunctionsOnAPlainJobRecord)
{
	/* The thread functions run by a caller's own job record with the block
	 * distributor: A B (rows handed over), S T (T in full rows) and A A' */
	const uint32_t r = 37, n = 29;
	double** A = randRows(r, n, 21);
	double** B = randRows(n, n, 22);
	double** S = randSym(n, 23);
	double** T = randSym(n, 24);
	// The S T thread function reads its second factor in full rows, whereas sseSpS takes T itself,
	// so both forms are kept until the end.
	double** Tf = sseSym2Mat(T, n);
	double** RefMM = sseMpM(A, r, n, B, n, n);
	double** RefSS = sseSpS(S, n, T, n);
	double** RefMMt = sseMpMt(A, r, n);
	for (int N_thr : { 3, 8 }) {
		useThreads(N_thr);
		xThrMatJob X_job;
		// Clearing the record first gives the distributor and the thread functions zeros in the
		// fields not set below.
		memset(&X_job, 0, sizeof(X_job));
		X_job.N_mat = 2;
		// The trailing () sets the r row pointers to null. This job receives its rows from the
		// thread function, while the next two get a zeroed matrix to write into.
		X_job.Ra_res = new double*[r]();
		X_job.Ra_mat[0] = A; X_job.Ra_mat[1] = B;
		X_job.Na_dim[0][0] = r; X_job.Na_dim[0][1] = n;
		X_job.Na_dim[1][0] = n; X_job.Na_dim[1][1] = n;
		// The last argument is the size of one thread's slot and must match the type
		// forAllRow_array_equal fills, here xThrRowBlock.
		WORKER()->run(thr_multMM_arraySSE_equal, forAllRow_array_equal, &X_job, NULL,
			sizeof(xThrRowBlock));
		expectSame(X_job.Ra_res, RefMM, r, n);
		deallocMatrix(X_job.Ra_res, r, (void*)1);

		X_job.Ra_res = _sseEmptyMatrix(n, n);
		X_job.Ra_mat[0] = S; X_job.Ra_mat[1] = Tf;
		// Just the row count of the first factor changes from r to n. The other three dimensions
		// are still n from the A B job, which is what two n x n factors need, so the order of the
		// jobs matters.
		X_job.Na_dim[0][0] = n;
		WORKER()->run(thr_multSS_arraySSE_equal, forAllRow_array_equal, &X_job, NULL,
			sizeof(xThrRowBlock));
		expectSame(X_job.Ra_res, RefSS, n, n);
		deallocMatrix(X_job.Ra_res, n, (void*)1);

		X_job.Ra_res = _sseEmptyMatrix(r, r);
		X_job.Ra_mat[0] = A; X_job.Ra_mat[1] = A;
		// Both factors are now A, r x n. The column counts are still n from the first job, so it
		// is enough to set the two row counts.
		X_job.Na_dim[0][0] = r; X_job.Na_dim[1][0] = r;
		WORKER()->run(thr_multMMt_arraySSE_equal, forAllRow_array_equal, &X_job, NULL,
			sizeof(xThrRowBlock));
		expectSame(X_job.Ra_res, RefMMt, r, r);
		deallocMatrix(X_job.Ra_res, r, (void*)1);
	}
	deallocMatrix(RefMM, r, (void*)1);
	deallocMatrix(RefSS, n, (void*)1);
	deallocMatrix(RefMMt, r, (void*)1);
	deallocMatrix(Tf, n, (void*)1);
	deallocMatrix(A, r, (void*)1);
	deallocMatrix(B, n, (void*)1);
	deallocMatrix(S, n, (void*)1);
	deallocMatrix(T, n, (void*)1);
}

TEST_F(ThrProd, PlainAndThreeFactorProductsAgainstPlainLoops)
{
	// The four sizes differ from one another, so a product that swaps two dimensions cannot agree
	// by chance as it could with square matrices.
	const uint32_t rA = 13, cA = 7, cB = 9, cC = 5;
	double** A = randRows(rA, cA, 5);
	double** B = randRows(cA, cB, 6);
	double** C = randRows(cB, cC, 7);
	double** C1 = randRows(cB, 1, 8);
	std::vector<double> AB = naiveMM(A, rA, cA, B, cB);
	// naiveMM takes row pointers but returns a flat vector, so A B is copied into a matrix before
	// it can serve as the left factor of (A B) C.
	double** ABr = _sseMatrix(rA, cB);
	for (uint32_t i = 0; i < rA; i++)
		for (uint32_t j = 0; j < cB; j++) ABr[i][j] = AB[(size_t)i * cB + j];
	std::vector<double> ABC = naiveMM(ABr, rA, cB, C, cC);
	std::vector<double> ABC1 = naiveMM(ABr, rA, cB, C1, 1);

	for (int N_thr : { 1, 2, 8 }) {
		useThreads(N_thr);
		// The two-factor product must match the plain loop exactly. The three-factor results get a
		// tolerance of 1e-9, since (A B) C and A (B C) round differently.
		double** R = multThrRowMM(A, rA, cA, B, cA, cB);
		for (uint32_t i = 0; i < rA; i++)
			for (uint32_t j = 0; j < cB; j++) ASSERT_EQ(R[i][j], AB[(size_t)i * cB + j]);
		// Results of multThrRowMM and multMMM are released with NULL as the last argument, those
		// of the mult3MatrixSSE variants with (void*)1. The flag has to follow the routine that
		// made the matrix.
		deallocMatrix(R, rA, NULL);
		double** R3 = multMMM(A, rA, cA, B, cA, cB, C, cB, cC);
		double** R3s = mult3MatrixSSE(A, rA, cA, B, cA, cB, C, cB, cC);
		double** R3t = mult3MatrixSSE2(A, rA, cA, B, cA, cB, C1, cB, 1);
		for (uint32_t i = 0; i < rA; i++) {
			for (uint32_t l = 0; l < cC; l++) {
				EXPECT_NEAR(R3[i][l], ABC[(size_t)i * cC + l], 1e-9);
				EXPECT_NEAR(R3s[i][l], ABC[(size_t)i * cC + l], 1e-9);
			}
			// ABC1 has a single column, so row i sits at index i.
			EXPECT_NEAR(R3t[i][0], ABC1[i], 1e-9);
		}
		deallocMatrix(R3, rA, NULL);
		deallocMatrix(R3s, rA, (void*)1);
		deallocMatrix(R3t, rA, (void*)1);
	}
	double** P = multMM(A, rA, cA, B, cA, cB);
	double** P2 = _mult2Matrix(A, rA, cA, B, cA, cB);
	double** P3 = _mult3Matrix(A, rA, cA, B, cA, cB, C, cB, cC);
	// Bt is cB x cA, which makes A times its transpose rA x cB, the same shape as A B. That lets
	// the three results share one pair of loops.
	double** Bt = randRows(cB, cA, 9);
	double** Pt = multMMt(A, rA, cA, Bt, cB, cA);
	for (uint32_t i = 0; i < rA; i++) {
		for (uint32_t j = 0; j < cB; j++) {
			EXPECT_EQ(P[i][j], AB[(size_t)i * cB + j]);
			EXPECT_EQ(P2[i][j], AB[(size_t)i * cB + j]);
			double s = 0;
			for (uint32_t k = 0; k < cA; k++) s += A[i][k] * Bt[j][k];
			EXPECT_EQ(Pt[i][j], s);
		}
		for (uint32_t l = 0; l < cC; l++) EXPECT_NEAR(P3[i][l], ABC[(size_t)i * cC + l], 1e-9);
	}
	EXPECT_EXIT(multMM(A, rA, cA, B, cB, cB), ::testing::ExitedWithCode(1), "Invalid dimension");
	// A B has cB = 9 columns while C is declared with cC = 5 rows, hence the 9 and 5 in the
	// message. The first pair of factors agrees, so the exit comes from the second product.
	EXPECT_EXIT(multMMM(A, rA, cA, B, cA, cB, C, cC, cC), ::testing::ExitedWithCode(1),
		"source wants \\[9\\] but target have \\[5\\]");
	deallocMatrix(P, rA, NULL);
	deallocMatrix(P2, rA, NULL);
	deallocMatrix(P3, rA, NULL);
	deallocMatrix(Pt, rA, NULL);
	deallocMatrix(Bt, cB, (void*)1);
	deallocMatrix(ABr, rA, (void*)1);
	deallocMatrix(A, rA, (void*)1);
	deallocMatrix(B, cA, (void*)1);
	deallocMatrix(C, cB, (void*)1);
	deallocMatrix(C1, cB, (void*)1);
}

TEST(ThrProdDist, BlockBoundariesAndRowPasses)
{
	// Each bounds list holds start and end pairs, the end being excluded, so a block's end equals
	// the next start. The cuts match t * N / T rounded to nearest: 10 rows for 3 threads give 3.33
	// and 6.67, thus 3 and 7. With 3 rows for 8 threads there are three blocks of one row, not
	// eight with empty ones.
	struct { uint32_t N, T; std::vector<uint32_t> bounds; } Xa_case[] = {
		{ 5, 2, { 0, 3, 3, 5 } },
		{ 3, 8, { 0, 1, 1, 2, 2, 3 } },
		{ 10, 3, { 0, 3, 3, 7, 7, 10 } },
	};
	for (auto& X : Xa_case) {
		xThrMatJob X_job;
		memset(&X_job, 0, sizeof(X_job));
		X_job.Na_dim[0][0] = X.N;
		std::vector<xThrRowBlock> Xa_slot(X.T);
		// Command 0 comes before the handouts, command 1 fills the slots and returns how many it
		// filled, and command 2 closes the series. The second call with 1 must return 0, since the
		// blocks cover the rows in a single pass.
		forAllRow_array_equal(0, X.T, NULL, 0, &X_job, NULL);
		int N_k = forAllRow_array_equal(1, X.T, Xa_slot.data(), sizeof(xThrRowBlock), &X_job, NULL);
		// An assertion rather than an expectation, because N_k bounds the index into X.bounds in
		// the loop below.
		ASSERT_EQ((size_t)N_k * 2, X.bounds.size());
		for (int t = 0; t < N_k; t++) {
			EXPECT_EQ(Xa_slot[t].N_start, X.bounds[2 * t]);
			EXPECT_EQ(Xa_slot[t].N_end, X.bounds[2 * t + 1]);
		}
		EXPECT_EQ(forAllRow_array_equal(1, X.T, Xa_slot.data(), sizeof(xThrRowBlock), &X_job, NULL), 0);
		forAllRow_array_equal(2, X.T, NULL, 0, &X_job, NULL);
	}
	/* No rows: nothing handed out */
	xThrMatJob X_zero;
	memset(&X_zero, 0, sizeof(X_zero));
	xThrRowBlock X_slot;
	forAllRow_array_equal(0, 4, NULL, 0, &X_zero, NULL);
	// The cleared record has a row count of 0. One slot suffices although 4 threads are named,
	// since nothing is written to it.
	EXPECT_EQ(forAllRow_array_equal(1, 4, &X_slot, sizeof(X_slot), &X_zero, NULL), 0);
	EXPECT_EXIT(forAllRow_array_equal(7, 4, NULL, 0, &X_zero, NULL), ::testing::ExitedWithCode(1),
		"Unimplemented distribution command \\[7\\]");

	/* One row per thread and pass; notices from the second pass on */
	xThrMatJob X_job;
	memset(&X_job, 0, sizeof(X_job));
	X_job.Na_dim[0][0] = 25;
	// This distributor hands out plain row numbers, so a slot is one uint32_t and the slot size
	// passed below is 4.
	uint32_t Na_slot[4];
	forAllRow_array(0, 4, NULL, 0, &X_job, NULL);
	std::vector<int> Na_pass;
	std::vector<uint32_t> Na_rows;
	/* the counters as a terminal shows them; the default again however
	 * the test ends */
	struct xReset { ~xReset() { setCounterDisplay(-1); } } X_reset;
	setCounterDisplay(1);
	::testing::internal::CaptureStderr();
	for (;;) {
		int N_k = forAllRow_array(1, 4, Na_slot, 4, &X_job, NULL);
		if (!N_k) break;
		Na_pass.push_back(N_k);
		for (int k = 0; k < N_k; k++) Na_rows.push_back(Na_slot[k]);
	}
	std::string S_err = ::testing::internal::GetCapturedStderr();
	setCounterDisplay(-1);
	// 25 rows for 4 threads take six full passes and a seventh with the one row left.
	EXPECT_EQ(Na_pass, std::vector<int>({ 4, 4, 4, 4, 4, 4, 1 }));
	for (uint32_t i = 0; i < 25; i++) EXPECT_EQ(Na_rows[i], i);
	/* Rows 10 and 20 only: row 0 is in the first pass */
	size_t N_notice = 0;
	for (size_t p = S_err.find("/25 Rows processed"); p != std::string::npos;
		p = S_err.find("/25 Rows processed", p + 1)) N_notice++;
	EXPECT_EQ(N_notice, 2u) << S_err;
	EXPECT_NE(S_err.find("10/25 Rows processed"), std::string::npos);
	EXPECT_NE(S_err.find("20/25 Rows processed"), std::string::npos);
	EXPECT_EXIT(forAllRow_array(3, 4, NULL, 0, &X_job, NULL), ::testing::ExitedWithCode(1),
		"Unimplemented distribution command \\[3\\]");
}

// For these sizes (A B) C costs 10*100*100 + 10*100 = 101000 multiplications and A (B C) costs
// 100*100 + 10*100 = 11000, about nine times fewer. That gap is what the notice reports. There is
// no fixture here, so the test starts and clears the pool itself.
TEST(ThrProdMisc, EfficiencyNoticeAndIdentityError)
{
	WORKER()->init(1);
	double** A = randRows(10, 100, 1);
	double** B = randRows(100, 100, 2);
	double** C = randRows(100, 1, 3);
	::testing::internal::CaptureStderr();
	double** R = mult3MatrixSSE2(A, 10, 100, B, 100, 100, C, 100, 1);
	std::string S_err = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(S_err.find("times inefficient"), std::string::npos) << S_err;
	deallocMatrix(R, 10, (void*)1);
	deallocMatrix(A, 10, (void*)1);
	deallocMatrix(B, 100, (void*)1);
	deallocMatrix(C, 100, (void*)1);
	WORKER()->clear();

	double** M = _sseEmptyMatrix(2, 2);
	// Less the identity the entries are 0, -0.5, 0 and 0.25: the absolute values add up to 0.75,
	// and the range runs from -0.5 to 0.25, as in the expected text.
	M[0][0] = 1.0; M[1][1] = 1.25; M[0][1] = -0.5;
	::testing::internal::CaptureStderr();
	getIdentityError(M, 2);
	S_err = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(S_err.find("Matrix error is (0.75) -0.5~0.25"), std::string::npos) << S_err;
	deallocMatrix(M, 2, (void*)1);
}

TEST(ThrProdMisc, GolubReinschDecompositionReconstructs)
{
	for (auto X : { std::pair<int, int>(5, 3), std::pair<int, int>(3, 3),
			std::pair<int, int>(7, 1) }) {
		int m = X.first, n = X.second;
		double** A = randRows(m, n, m * 10 + n);
		// svdcmp puts its left factor in the matrix it is given, so it works on a copy and A stays
		// intact for the comparison.
		double** U = _sseMatrix(m, n, A);
		std::vector<double> w;
		std::vector<std::vector<double>> v;
		ASSERT_TRUE(svdcmp(U, m, n, w, v));
		for (int i = 0; i < m; i++)
			for (int j = 0; j < n; j++) {
				double s = 0;
				// Rebuilds A as U diag(w) V'. The second factor is indexed v[j][k], with the
				// column of A first, because v holds V and not its transpose.
				for (int k = 0; k < n; k++) s += U[i][k] * w[k] * v[j][k];
				EXPECT_NEAR(s, A[i][j], 1e-9);
			}
		for (int k = 0; k < n; k++) EXPECT_GE(w[k], 0.0);
		deallocMatrix(A, m, (void*)1);
		deallocMatrix(U, m, (void*)1);
	}
	std::vector<double> w;
	std::vector<std::vector<double>> v;
	// With zero rows the function must exit before it touches the matrix, which is why NULL can be
	// passed.
	EXPECT_EXIT(svdcmp(NULL, 0, 2, w, v), ::testing::ExitedWithCode(1),
		"Internal problem in SVD function \\(no observations left\\?\\)");
}

TEST(ThrProdMisc, SharedMatrixMapHoldsWithoutOwning)
{
	/* The map only stores the pointer; it is never followed */
	int N_obj = 0;
	cMatrix* Xp = reinterpret_cast<cMatrix*>(&N_obj);
	S().set("a", Xp);
	EXPECT_EQ(S().get("a"), Xp);
	EXPECT_EQ(Y.get("b"), (cMatrix*)NULL);
	// Removing the entry before the test returns keeps the map from holding the address of a local
	// variable that no longer exists.
	S().rem("a");
	EXPECT_EQ(S().size(), 0u);
}
