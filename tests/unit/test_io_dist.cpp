// The distributors that walk the dataset (global/io_dist.cpp) and the
// conditional variance job (global/io_access.cpp): chunks and single
// samples or variants per thread, their notices, and the same results on
// every thread count.
#include <gtest/gtest.h>
#include "global/common.h"
#include "global/io.h"
#include "global/io_dist.h"
#include "global/worker.h"
#include "outtest.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace PRAXEL;
using outtest::plainStderr;

namespace {

/* A dataset with only its counts */
class cCountIO : public cIO
{
public:
	// Only the two counts are set here, so a distributor can hand out indices, but no job run with
	// this object may look up a sample or variant record in it.
	cCountIO(uint32_t N_s, uint32_t N_v) { N_sample = N_s; N_variant = N_v; }
	const char* getFormat() { return "test.count"; }
};

class DatasetPoolJob : public ::testing::Test
{
protected:
	// Runs even when an ASSERT ends the test body early, so no pool is left over for the next
	// test. Tests that clear the pool themselves reach this with it already cleared.
	void TearDown() override { WORKER()->clear(); }
};

} // namespace

namespace {
// Na_hit is atomic so that overlapping chunks would still be counted correctly. Na_thread can be
// plain because disjoint chunks give each element a single writer; -1 there means no thread came
// by.
struct xVisit {
	std::vector<std::atomic<int>>	Na_hit;
	std::vector<int>				Na_thread;
	std::atomic<int>				N_pieces;
	explicit xVisit(size_t N) : Na_hit(N), Na_thread(N, -1), N_pieces(0) {}
};
// The data slot of a thread holds three 32-bit words: the first index, the index after the last,
// and a zero.
int thrChunk(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_shared;
	xVisit* Xp = (xVisit*)Vp_res;
	uint32_t* Np = (uint32_t*)Vp_data;
	EXPECT_EQ(Np[2], 0u);
	for (uint32_t i = Np[0]; i < Np[1]; i++) {
		Xp->Na_hit[i].fetch_add(1);
		Xp->Na_thread[i] = N_idx;
	}
	// Counted outside the loop, so a thread whose chunk is empty (start equal to end) is counted
	// too.
	Xp->N_pieces.fetch_add(1);
	return 0;
}
} // namespace

TEST_F(DatasetPoolJob, ContiguousChunksCoverEveryVariantOnce)
{
	// The counts 0, 1 and 3 are smaller than the largest pool asked for, which forces empty
	// chunks; 997 is prime and so never divides evenly among several threads.
	for (uint32_t N_vrt : { 0u, 1u, 3u, 10u, 997u, 100000u }) {
		for (int N_want : { 1, 2, 8 }) {
			SCOPED_TRACE(std::to_string(N_vrt) + " variants, " + std::to_string(N_want));
			// The number init() returns, not the number asked for, is what the count of pieces is
			// held against below.
			int N_n = WORKER()->init(N_want);
			cCountIO C_io(0, N_vrt);
			xVisit X_v(N_vrt);
			testing::internal::CaptureStderr();
			// The last argument is the size in bytes of one thread's slot: three uint32_t make 12.
			// It must match what both the distributor writes and thrChunk reads.
			WORKER()->run(thrChunk, forAllVariant_equal, &C_io, &X_v, 12);
			std::string S_err = plainStderr();
			/* Every thread runs, also with an empty chunk */
			EXPECT_EQ(X_v.N_pieces.load(), N_n);
			for (uint32_t i = 0; i < N_vrt; i++) ASSERT_EQ(X_v.Na_hit[i].load(), 1) << i;
			/* Chunks are contiguous and in thread order */
			for (uint32_t i = 1; i < N_vrt; i++)
				ASSERT_LE(X_v.Na_thread[i - 1], X_v.Na_thread[i]);
			// The final notice has the total on both sides, for example "10/10 variants
			// processed", and "0/0" for the empty dataset.
			std::string S_msg = std::to_string(N_vrt) + "/" + std::to_string(N_vrt) +
				" variants processed\n";
			EXPECT_NE(S_err.find("[forAllVariant_equal] " + S_msg), std::string::npos) << S_err;

			/* The record form finds the dataset in its first member */
			struct { cIO* Cp; int N_other; } X_rec = { &C_io, 7 };
			// A fresh record is needed: a second run into X_v would raise its hit counts to 2.
			xVisit X_v2(N_vrt);
			testing::internal::CaptureStderr();
			WORKER()->run(thrChunk, forVariant_equal, &X_rec, &X_v2, 12);
			S_err = plainStderr();
			for (uint32_t i = 0; i < N_vrt; i++) ASSERT_EQ(X_v2.Na_hit[i].load(), 1) << i;
			EXPECT_NE(S_err.find("[forVariant_equal] " + S_msg), std::string::npos);
			// The next round asks for another thread count, so this pool is taken down before
			// init() is called again.
			WORKER()->clear();
		}
	}
}

/* The stock distributors called directly, with any thread count */
TEST(StockDistributor, ContiguousChunkBounds)
{
	// Na_bounds lists a start and an end for each thread. The bounds equal i * N_vrt / N_thr
	// rounded to the nearest integer, halves upwards: 10 on 3 gives 3.33 and 6.67, hence 3 and 7;
	// 3 on 8 gives 1.5 at i = 4, hence 2.
	struct { uint32_t N_vrt; int N_thr; std::vector<uint32_t> Na_bounds; } Xa_cases[] = {
		{ 10, 3, { 0, 3, 3, 7, 7, 10 } },
		{ 10, 1, { 0, 10 } },
		{ 3, 8, { 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3 } },
		{ 0, 2, { 0, 0, 0, 0 } },
	};
	for (auto& c : Xa_cases) {
		SCOPED_TRACE(std::to_string(c.N_vrt) + " on " + std::to_string(c.N_thr));
		cCountIO C_io(0, c.N_vrt);
		// The filler differs from every expected word, so a slot the distributor leaves unwritten
		// fails the checks, the zero third word included.
		std::vector<uint32_t> Na_buf(3 * c.N_thr, 0xdead);
		// Command 0 only prepares the walk, so it needs no buffer and reports no work.
		EXPECT_EQ(forAllVariant_equal(0, c.N_thr, NULL, 0, &C_io, NULL), 0);
		// Command 1 fills the slots and returns how many threads to start. That is the full thread
		// count even when chunks are empty: 3 variants on 8 threads still give 8, with five empty
		// chunks.
		EXPECT_EQ(forAllVariant_equal(1, c.N_thr, Na_buf.data(), 12, &C_io, NULL), c.N_thr);
		for (int i = 0; i < c.N_thr; i++) {
			EXPECT_EQ(Na_buf[3 * i], c.Na_bounds[2 * i]) << i;
			EXPECT_EQ(Na_buf[3 * i + 1], c.Na_bounds[2 * i + 1]) << i;
			EXPECT_EQ(Na_buf[3 * i + 2], 0u);
		}
		// Command 5 is accepted and hands out nothing, unlike the unknown numbers that
		// DatasetPoolDeath expects to be fatal.
		EXPECT_EQ(forAllVariant_equal(5, c.N_thr, Na_buf.data(), 12, &C_io, NULL), 0);
		// The first pass gave out the whole range, and the distributor remembers this between
		// calls; the 0 returned now tells the caller that no work is left.
		EXPECT_EQ(forAllVariant_equal(1, c.N_thr, Na_buf.data(), 12, &C_io, NULL), 0);
		testing::internal::CaptureStderr();
		// Command 2 closes the walk. Its stderr output is captured only to keep it out of the test
		// log, since the pool test above checks the notice text.
		forAllVariant_equal(2, c.N_thr, NULL, 0, &C_io, NULL);
		testing::internal::GetCapturedStderr();
		/* Command 0 starts over */
		EXPECT_EQ(forAllVariant_equal(0, c.N_thr, NULL, 0, &C_io, NULL), 0);
		EXPECT_EQ(forAllVariant_equal(1, c.N_thr, Na_buf.data(), 12, &C_io, NULL), c.N_thr);
	}
}

namespace {
/* Records the pass sizes of a one-item-per-thread distributor */
template <typename F>
std::vector<int> passSizes(F H_fill, int N_thr, std::vector<uint32_t>& Na_seen)
{
	// The closing 0 is recorded as well, so expected lists end in 0. Indices are appended to
	// Na_seen, which the caller must clear between walks. A distributor that never returned 0
	// would keep this loop running.
	std::vector<int> Na_k;
	// One index per thread, so H_fill may return at most N_thr; a larger value would make the copy
	// below read past the buffer.
	std::vector<uint32_t> Na_buf(N_thr);
	for (;;) {
		int N_k = H_fill(Na_buf.data());
		Na_k.push_back(N_k);
		if (!N_k) break;
		for (int i = 0; i < N_k; i++) Na_seen.push_back(Na_buf[i]);
	}
	return Na_k;
}
}

TEST(StockDistributor, OneSamplePerThreadPerPass)
{
	cCountIO C_io(25, 2500);
	// The distributors expect different argument layouts: forAllSample_anaXthr finds the dataset
	// in the first member of a record, while the two _ana forms take an array of pointers with the
	// dataset in the second element.
	struct { cIO* Cp; } X_rec = { &C_io };
	void* Va_rec2[2] = { NULL, &C_io };
	// 25 samples on 4 threads make six full passes, one pass with the last sample, and the 0 that
	// ends the walk.
	std::vector<int> Na_expect = { 4, 4, 4, 4, 4, 4, 1, 0 };
	std::vector<uint32_t> Na_ord(25);
	for (uint32_t i = 0; i < 25; i++) Na_ord[i] = i;

	/* the counters as a terminal shows them (a file gets none of them);
	 * the default again however the test ends */
	struct xReset { ~xReset() { setCounterDisplay(-1); } } X_reset;
	setCounterDisplay(1);
	testing::internal::CaptureStderr();
	forAllSample_anaXthr(0, 4, NULL, 0, &X_rec, NULL);
	std::vector<uint32_t> Na_seen;
	EXPECT_EQ(passSizes([&](uint32_t* Np) {
		return forAllSample_anaXthr(1, 4, Np, 4, &X_rec, NULL); }, 4, Na_seen), Na_expect);
	EXPECT_EQ(Na_seen, Na_ord);
	EXPECT_EQ(forAllSample_anaXthr(5, 4, NULL, 0, &X_rec, NULL), 0);
	EXPECT_EQ(forAllSample_anaXthr(2, 4, NULL, 0, &X_rec, NULL), 0);

	forAllSample_ana(0, 4, NULL, Va_rec2, NULL);
	Na_seen.clear();
	EXPECT_EQ(passSizes([&](uint32_t* Np) {
		return forAllSample_ana(1, 4, Np, Va_rec2, NULL); }, 4, Na_seen), Na_expect);
	EXPECT_EQ(Na_seen, Na_ord);

	forAllSNP_ana(0, 8, NULL, Va_rec2, NULL);
	Na_seen.clear();
	std::vector<int> Na_k = passSizes([&](uint32_t* Np) {
		return forAllSNP_ana(1, 8, Np, Va_rec2, NULL); }, 8, Na_seen);
	// 2500 / 8 is 312 full passes; the two extra entries are the partial pass and the closing 0,
	// 314 in all.
	EXPECT_EQ(Na_k.size(), 2500u / 8 + 2);
	// The last entry is the closing 0, so the partial pass stands just before it: 2500 - 312 * 8 =
	// 4.
	EXPECT_EQ(Na_k[Na_k.size() - 2], 2500 % 8);
	ASSERT_EQ(Na_seen.size(), 2500u);
	for (uint32_t i = 0; i < 2500; i++) ASSERT_EQ(Na_seen[i], i);
	/* Command 2 also starts it over */
	forAllSNP_ana(2, 8, NULL, Va_rec2, NULL);
	std::vector<uint32_t> Na_buf(8);
	// A full pass that begins at index 0 again shows that the position was reset without a command
	// 0.
	EXPECT_EQ(forAllSNP_ana(1, 8, Na_buf.data(), Va_rec2, NULL), 8);
	EXPECT_EQ(Na_buf[0], 0u);
	std::string S_err = plainStderr();
	setCounterDisplay(-1);
	// The counter is written in steps, not for each item: 20 must appear and 21 must not. The
	// carriage return lets the next count overwrite the line on a terminal.
	EXPECT_NE(S_err.find("20/25 samples processed\r"), std::string::npos);
	EXPECT_EQ(S_err.find("21/25 samples processed"), std::string::npos);
	EXPECT_NE(S_err.find("2000/2500 SNPs processed\r"), std::string::npos);
	EXPECT_EQ(S_err.find("2001/2500 SNPs"), std::string::npos);
	/* where counters are not shown, the same passes write nothing */
	setCounterDisplay(0);
	testing::internal::CaptureStderr();
	forAllSample_ana(0, 4, NULL, Va_rec2, NULL);
	passSizes([&](uint32_t* Np) { return forAllSample_ana(1, 4, Np, Va_rec2, NULL); }, 4, Na_seen);
	S_err = plainStderr();
	setCounterDisplay(-1);
	EXPECT_EQ(S_err.find("samples processed"), std::string::npos) << S_err;
}

/* forAllSample_anaXthr driving a pool job: one slot per sample */
namespace {
// Each sample index goes to one thread only, so the threads write separate elements of the shared
// result array and need no lock.
int thrSample(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_shared;
	uint32_t N_s = *(uint32_t*)Vp_data;
	((double*)Vp_res)[N_s] = 1.0 + N_s * 0.5;
	return 0;
}
}

TEST_F(DatasetPoolJob, OneSamplePerThreadJob)
{
	// 1001 samples on three threads leave two for the last pass, so a pass with an idle thread is
	// covered as well.
	WORKER()->init(3);
	cCountIO C_io(1001, 0);
	struct { cIO* Cp; } X_rec = { &C_io };
	// The job writes values from 1.0 upwards, so a -1 that remains marks a sample that was never
	// handed out.
	std::vector<double> Ra_res(1001, -1);
	testing::internal::CaptureStderr();
	WORKER()->run(thrSample, forAllSample_anaXthr, &X_rec, Ra_res.data(), 4);
	testing::internal::GetCapturedStderr();
	// Multiples of 0.5 of this size are exact in a double, which allows a comparison without
	// tolerance.
	for (uint32_t i = 0; i < 1001; i++) ASSERT_EQ(Ra_res[i], 1.0 + i * 0.5);
}

TEST(DatasetPoolDeath, UnknownCommandIsFatal)
{
	// EXPECT_EXIT runs each call in a child process, so the fatal exit does not end the test
	// program. The expected text is a regular expression, hence the escaped brackets.
	cCountIO C_io(4, 4);
	struct { cIO* Cp; } X_rec = { &C_io };
	EXPECT_EXIT(forAllVariant_equal(7, 2, NULL, 0, &C_io, NULL),
		::testing::ExitedWithCode(1), "Unsupported distFunc command \\[7\\]");
	EXPECT_EXIT(forVariant_equal(3, 2, NULL, 0, &X_rec, NULL),
		::testing::ExitedWithCode(1), "HALTED in \\[forVariant_equal\\].*Unsupported distFunc command \\[3\\]");
	EXPECT_EXIT(forAllSample_anaXthr(9, 2, NULL, 0, &X_rec, NULL),
		::testing::ExitedWithCode(1), "Unsupported distFunc command \\[9\\]");
}

/*
 * Conditional variances on the pool: S[c][c] - s' A^-1 s equals
 * 1 / (S^-1)[c][c] (Schur complement), computed here by Gauss-Jordan
 */
namespace {
class cSampleIO : public cIO
{
public:
	// Owns the records that Xa_sample points into. It gets its full size in the constructor and
	// must not grow later, as a reallocation would leave those pointers dangling.
	std::vector<xSample> Xa_own;
	/* Samples listed in the given order of data indices */
	explicit cSampleIO(const std::vector<int>& Na_idx) : Xa_own(Na_idx.size())
	{
		for (size_t i = 0; i < Na_idx.size(); i++) {
			// The position in the list and the index into the data are separate things: the list {
			// 4, 0, ... } puts data row 4 first.
			Xa_own[i].N_idx = Na_idx[i];
			Xa_sample.push_back(&Xa_own[i]);
		}
		N_sample = (uint32_t)Na_idx.size();
	}
	const char* getFormat() { return "test.samples"; }
};

std::vector<double> inverseDiagonal(const std::vector<std::vector<double>>& Ra_s)
{
	size_t N = Ra_s.size();
	std::vector<std::vector<double>> A = Ra_s, I(N, std::vector<double>(N, 0));
	for (size_t i = 0; i < N; i++) I[i][i] = 1;
	for (size_t c = 0; c < N; c++) {
		size_t p = c;
		// Takes the largest remaining entry of the column as pivot, which avoids dividing by a
		// zero or very small diagonal value.
		for (size_t r = c + 1; r < N; r++) if (fabs(A[r][c]) > fabs(A[p][c])) p = r;
		std::swap(A[c], A[p]); std::swap(I[c], I[p]);
		// Copied before the loop because A[c][c] itself becomes 1 at j == c, and the later columns
		// still need the old pivot. The factor f below is copied for the same reason.
		double d = A[c][c];
		for (size_t j = 0; j < N; j++) { A[c][j] /= d; I[c][j] /= d; }
		for (size_t r = 0; r < N; r++) {
			if (r == c) continue;
			double f = A[r][c];
			for (size_t j = 0; j < N; j++) { A[r][j] -= f * A[c][j]; I[r][j] -= f * I[c][j]; }
		}
	}
	std::vector<double> Ra_d(N);
	for (size_t i = 0; i < N; i++) Ra_d[i] = I[i][i];
	return Ra_d;
}

// The pool must already be running. The row pointers refer straight into Ra_s, so the matrix has
// to stay in place until run() returns.
std::vector<double> condVars(std::vector<std::vector<double>>& Ra_s, cSampleIO& C_io)
{
	uint32_t N = (uint32_t)Ra_s.size();
	std::vector<double*> Ra_rows(N);
	for (uint32_t i = 0; i < N; i++) Ra_rows[i] = Ra_s[i].data();
	// The dataset comes first because forAllSample_anaXthr looks for it in the first member of the
	// record it is given.
	xCondVarShare X_sh = { &C_io, &C_io.getSample(), Ra_rows.data(), N };
	// The filler is no possible variance, so a slot that no thread wrote stands out in the
	// comparisons.
	std::vector<double> Ra_res(N, -12345);
	testing::internal::CaptureStderr();
	WORKER()->run(thrGetCondVar, forAllSample_anaXthr, &X_sh, Ra_res.data(), 4);
	testing::internal::GetCapturedStderr();
	return Ra_res;
}
} // namespace

TEST_F(DatasetPoolJob, ConditionalVariancesOfEverySample)
{
	const uint32_t N = 9;
	std::vector<std::vector<double>> Ra_s(N, std::vector<double>(N));
	uint32_t N_x = 12345;
	std::vector<std::vector<double>> B(N, std::vector<double>(N));
	// A generator with a fixed seed and unsigned wrap-around gives the same entries on every run,
	// from -1 to 0.998.
	for (auto& r : B) for (double& v : r) { N_x = N_x * 1103515245u + 12345u; v = (N_x >> 16) % 1000 / 500.0 - 1; }
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j < N; j++) {
			// Starting from the identity and adding B B' makes the matrix symmetric and positive
			// definite, so the rest of the matrix stays invertible whichever sample is left out.
			double R = i == j ? 1.0 : 0.0;
			for (uint32_t k = 0; k < N; k++) R += B[i][k] * B[j][k];
			Ra_s[i][j] = R;
		}
	std::vector<double> Ra_d = inverseDiagonal(Ra_s);
	/* List order differs from data order: results go by data index */
	cSampleIO C_io({ 4, 0, 8, 2, 6, 1, 3, 7, 5 });
	std::vector<double> Ra_first;
	for (int N_want : { 1, 2, 8 }) {
		SCOPED_TRACE(N_want);
		WORKER()->init(N_want);
		std::vector<double> Ra_got = condVars(Ra_s, C_io);
		for (uint32_t c = 0; c < N; c++)
			EXPECT_NEAR(Ra_got[c], 1.0 / Ra_d[c], 1e-10 * (1.0 / Ra_d[c])) << c;
		// The first round sets the reference and is compared with itself; the later thread counts
		// must then match it bit for bit, which is stricter than the tolerance above.
		if (Ra_first.empty()) Ra_first = Ra_got;
		EXPECT_EQ(memcmp(Ra_first.data(), Ra_got.data(), N * sizeof(double)), 0);
		WORKER()->clear();
	}
}

TEST_F(DatasetPoolJob, ConditionalVarianceEdgeCases)
{
	WORKER()->init(2);
	/* One sample: its own variance */
	std::vector<std::vector<double>> Ra_one = { { 2.5 } };
	cSampleIO C_one({ 0 });
	EXPECT_EQ(condVars(Ra_one, C_one)[0], 2.5);
	/* Without sample 0 the rest is singular: no value; the others are 0 */
	std::vector<std::vector<double>> Ra_s = { { 2, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 } };
	cSampleIO C_io({ 0, 1, 2 });
	std::vector<double> Ra_got = condVars(Ra_s, C_io);
	// Samples 1 and 2 form a block of ones with determinant 0, so the system for sample 0 has no
	// unique solution and the result is NaN.
	EXPECT_TRUE(std::isnan(Ra_got[0]));
	// Given samples 0 and 2, the block { 2, 1; 1, 1 } has the inverse { 1, -1; -1, 2 }; with s =
	// (1, 1) the product is 1, and 1 - 1 leaves 0.
	EXPECT_NEAR(Ra_got[1], 0.0, 1e-12);
	EXPECT_NEAR(Ra_got[2], 0.0, 1e-12);
}
