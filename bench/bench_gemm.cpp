// Dense products of 1000 x 1000 and 2000 x 2000 matrices: sseMpM (A B),
// sseMpMt (A B'), sseMtM (A'B and the lower triangle of M'M) on one thread,
// and the row-split sseThrRowMM on 1 and 8 pool threads, against OpenBLAS
// doing the same product (dgemm, dsyrk) on the same number of threads, and
// the netlib reference dgemm on one.  Inputs are seeded and fixed.  The
// context of the output names the kernel kind and each library's file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "blaspeer.h"
#include "utils/gemm.h"
#include "utils/matop.h"
#include "utils/memmgr.h"
#include "utils/thrprod.h"
#include "global/common.h"
#include "global/option.h"
#include "global/worker.h"

using namespace PRAXEL;
using korvan_bench::BlasPeer;

namespace {

struct Inputs {
	uint32_t n;
	double** A;
	double** B;
	std::vector<double> a, b, c;	/* the same values for BLAS (row-major A is column-major A') */
	explicit Inputs(uint32_t n_) : n(n_), A(_sseMatrix(n_, n_)), B(_sseMatrix(n_, n_)),
		a((size_t)n_ * n_), b((size_t)n_ * n_), c((size_t)n_ * n_) {
		std::mt19937 g(20240101u + n_);
		std::uniform_real_distribution<double> u(-1.0, 1.0);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				A[i][j] = u(g); B[i][j] = u(g);
				a[(size_t)i * n + j] = A[i][j];
				b[(size_t)i * n + j] = B[i][j];
			}
	}
	~Inputs() { deallocMatrix(A, n, (void*)1); deallocMatrix(B, n, (void*)1); }
};

Inputs& inputs(uint32_t n)
{
	static Inputs X1(1000), X2(2000);
	return n == 1000 ? X1 : X2;
}

void setFlops(benchmark::State& st, double flops)
{
	st.counters["GFLOPS"] = benchmark::Counter(flops * 1e-9,
		benchmark::Counter::kIsIterationInvariantRate);
}

void useThreads(int N_thr)
{
	if (WORKER()->getThreadCount() != N_thr) {
		WORKER()->clear();
		WORKER()->init(N_thr);
	}
	OPTION()->N_thread = N_thr;
	shareUtilSettings();
}

/* Our products on one thread */
template <int N_form>
void BM_ours(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	for (auto _ : st) {
		double** C = N_form == 0 ? sseMpM(X.A, X.n, X.n, X.B, X.n, X.n)
			: N_form == 1 ? sseMpMt(X.A, X.n, X.n, X.B, X.n, X.n)
			: N_form == 2 ? sseMtM(X.A, X.n, X.n, X.B, X.n, X.n)
			: sseMtM(X.A, X.n, X.n, 0.0);
		benchmark::DoNotOptimize(C[0][0]);
		deallocMatrix(C, X.n, (void*)1);
	}
	setFlops(st, (N_form == 3 ? 1.0 : 2.0) * X.n * X.n * X.n);
}

/* The row-split product on the pool */
void BM_ThrRowMM(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	useThreads((int)st.range(1));
	for (auto _ : st) {
		double** C = sseThrRowMM(X.A, X.n, X.n, X.B, X.n, X.n);
		benchmark::DoNotOptimize(C[0][0]);
		deallocMatrix(C, X.n, (void*)1);
	}
	setFlops(st, 2.0 * X.n * X.n * X.n);
}

/* A peer's product on range(1) threads.  Row-major C = A B is column-major
 * C' = B' A': dgemm("N", "N") on (b, a); A B' is dgemm("T", "N") on (b, a);
 * A'B is dgemm("N", "T") on (b, a); M'M = a a' is dsyrk("L", "N") */
template <const BlasPeer& (*Peer)(), int N_form>
void BM_peer(benchmark::State& st)
{
	const BlasPeer& P = Peer();
	if (!P.ok() || (N_form == 3 && !P.dsyrk)) { st.SkipWithError("library not found"); return; }
	Inputs& X = inputs((uint32_t)st.range(0));
	P.threads((int)st.range(1));
	int n = (int)X.n;
	double one = 1.0, zero = 0.0;
	static const char* Sa_ta[] = { "N", "T", "N" };
	static const char* Sa_tb[] = { "N", "N", "T" };
	for (auto _ : st) {
		if (N_form == 3)
			P.dsyrk("L", "N", &n, &n, &one, X.a.data(), &n, &zero, X.c.data(), &n);
		else
			P.dgemm(Sa_ta[N_form], Sa_tb[N_form], &n, &n, &n, &one, X.b.data(), &n,
				X.a.data(), &n, &zero, X.c.data(), &n);
		benchmark::DoNotOptimize(X.c[0]);
	}
	setFlops(st, (N_form == 3 ? 1.0 : 2.0) * X.n * X.n * X.n);
}

} // namespace

#define KORVAN_BENCH_ONE ->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK_TEMPLATE(BM_ours, 0)->Name("sseMpM")->Arg(1000)->Arg(2000) KORVAN_BENCH_ONE;
BENCHMARK_TEMPLATE(BM_ours, 1)->Name("sseMpMt")->Arg(1000)->Arg(2000) KORVAN_BENCH_ONE;
BENCHMARK_TEMPLATE(BM_ours, 2)->Name("sseMtM_AB")->Arg(1000)->Arg(2000) KORVAN_BENCH_ONE;
BENCHMARK_TEMPLATE(BM_ours, 3)->Name("sseMtM_sym")->Arg(1000)->Arg(2000) KORVAN_BENCH_ONE;
BENCHMARK(BM_ThrRowMM)->Name("ThrRowMM")->ArgsProduct({ { 1000, 2000 }, { 1, 8 } })
	KORVAN_BENCH_ONE;
BENCHMARK_TEMPLATE(BM_peer, korvan_bench::openblas, 0)->Name("openblas_dgemm_NN")
	->ArgsProduct({ { 1000, 2000 }, { 1, 8 } }) KORVAN_BENCH_ONE;
BENCHMARK_TEMPLATE(BM_peer, korvan_bench::openblas, 1)->Name("openblas_dgemm_TN")
	->ArgsProduct({ { 1000, 2000 }, { 1 } }) KORVAN_BENCH_ONE;
BENCHMARK_TEMPLATE(BM_peer, korvan_bench::openblas, 2)->Name("openblas_dgemm_NT")
	->ArgsProduct({ { 1000, 2000 }, { 1 } }) KORVAN_BENCH_ONE;
BENCHMARK_TEMPLATE(BM_peer, korvan_bench::openblas, 3)->Name("openblas_dsyrk")
	->ArgsProduct({ { 1000, 2000 }, { 1 } }) KORVAN_BENCH_ONE;
BENCHMARK_TEMPLATE(BM_peer, korvan_bench::netlib, 0)->Name("netlib_dgemm_NN")
	->ArgsProduct({ { 1000, 2000 }, { 1 } }) KORVAN_BENCH_ONE;

int main(int argc, char** argv)
{
	connectUtils();
	benchmark::AddCustomContext("gemm_kernel", gemmKindName(gemmKind()));
	benchmark::AddCustomContext("openblas", korvan_bench::openblas().describe());
	benchmark::AddCustomContext("netlib", korvan_bench::netlib().describe());
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
