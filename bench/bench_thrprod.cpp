// Threaded row-split products on seeded 1000 x 1000 and 2000 x 2000
// matrices: sseThrRowMM (A B) and sseThrRowSS (S T of two symmetric
// matrices) with 1, 2, 4 and 8 pool threads, against OpenBLAS dgemm doing
// A B on the same number of threads.  The context of the output names the
// kernel kind and the library file.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "blaspeer.h"
#include "utils/gemm.h"
#include "utils/thrprod.h"
#include "utils/memmgr.h"
#include "global/common.h"
#include "global/option.h"
#include "global/worker.h"

using namespace PRAXEL;

namespace {

// Times threaded matrix products against a BLAS peer on the same seeded values. inputs() builds
// both matrix sizes once and hands them to the benchmark functions, which take the size from
// range(0) and the thread count from range(1). The pool benchmarks call useThreads() before their
// timed loop, while the peer sets its own thread count. main() adds the context entries before the
// benchmarks run.
struct Inputs {
	uint32_t n;
	double** A;
	double** B;
	double** S;
	double** T;
	std::vector<double> a, b, c;	/* column-major copies for BLAS */
	explicit Inputs(uint32_t n_) : n(n_), A(_sseMatrix(n_, n_)), B(_sseMatrix(n_, n_)),
		S(_sseSymMat(n_)), T(_sseSymMat(n_)), a((size_t)n_ * n_), b((size_t)n_ * n_),
		c((size_t)n_ * n_) {
		std::mt19937 g(20240202u + n_);
		std::uniform_real_distribution<double> u(-1.0, 1.0);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				A[i][j] = u(g);
				B[i][j] = u(g);
				// Element (i, j) goes to j * n + i, so for n = 1000 row 2, column 3 lands at 3002;
				// dgemm can then take a and b without transposing.
				a[(size_t)j * n + i] = A[i][j];
				b[(size_t)j * n + i] = B[i][j];
				// Only the lower triangle of S and T is filled. These draws share the generator
				// with A and B, so reordering them changes all four matrices.
				if (j <= i) {
					S[i][j] = u(g);
					T[i][j] = u(g);
				}
			}
	}
};

Inputs& inputs(uint32_t n)
{
	// The first call builds both sizes, whichever is asked for; callers make it before their loop
	// to keep that cost untimed. A size other than 1000 gets the 2000 set.
	static Inputs X1(1000), X2(2000);
	return n == 1000 ? X1 : X2;
}

void useThreads(int N_thr)
{
	// The pool is restarted only when the count changes, and the old one is cleared before the new
	// one starts.
	if (WORKER()->getThreadCount() != N_thr) {
		WORKER()->clear();
		WORKER()->init(N_thr);
	}
	OPTION()->N_thread = N_thr;
	shareUtilSettings();
}

void BM_ThrRowMM(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	useThreads((int)st.range(1));
	for (auto _ : st) {
		// Each product returns a new matrix, so its allocation and release are part of the
		// measured time.
		double** R = sseThrRowMM(X.A, X.n, X.n, X.B, X.n, X.n);
		benchmark::DoNotOptimize(R);
		deallocMatrix(R, X.n, (void*)1);
	}
}

void BM_ThrRowSS(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	useThreads((int)st.range(1));
	for (auto _ : st) {
		double** R = sseThrRowSS(X.S, X.n, X.T, X.n);
		benchmark::DoNotOptimize(R);
		deallocMatrix(R, X.n, (void*)1);
	}
}

void BM_dgemm(benchmark::State& st)
{
	const korvan_bench::BlasPeer& P = korvan_bench::openblas();
	if (!P.ok()) { st.SkipWithError("library not found"); return; }
	Inputs& X = inputs((uint32_t)st.range(0));
	P.threads((int)st.range(1));
	int n = (int)X.n;
	double one = 1.0, zero = 0.0;
	for (auto _ : st) {
		// With beta zero dgemm overwrites c, so one buffer serves all iterations and, unlike ours,
		// no allocation is timed.
		P.dgemm("N", "N", &n, &n, &n, &one, X.a.data(), &n, X.b.data(), &n, &zero,
			X.c.data(), &n);
		benchmark::DoNotOptimize(X.c.data());
	}
}

} // namespace

// Real time is used because the calling thread's CPU time would miss the work done by pool
// threads.
BENCHMARK(BM_ThrRowMM)->ArgsProduct({ { 1000, 2000 }, { 1, 2, 4, 8 } })
	->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThrRowSS)->ArgsProduct({ { 1000, 2000 }, { 1, 2, 4, 8 } })
	->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_dgemm)->ArgsProduct({ { 1000, 2000 }, { 1, 2, 4, 8 } })
	->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
	connectUtils();
	benchmark::AddCustomContext("gemm_kernel", gemmKindName(gemmKind()));
	benchmark::AddCustomContext("openblas", korvan_bench::openblas().describe());
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
