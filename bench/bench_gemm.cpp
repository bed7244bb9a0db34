// Dense products of 1000 x 1000 and 2000 x 2000 matrices: sseMpM (A B),
// sseMpMt (A B'), sseMtM (A'B and the lower triangle of M'M) against the
// reference BLAS dgemm/dsyrk doing the same product, single-threaded.
// Inputs are seeded and fixed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "utils/matop.h"
#include "utils/memmgr.h"

using namespace PRAXEL;

extern "C" void dgemm_(const char* ta, const char* tb, const int* m, const int* n,
	const int* k, const double* alpha, const double* a, const int* lda, const double* b,
	const int* ldb, const double* beta, double* c, const int* ldc);
extern "C" void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k,
	const double* alpha, const double* a, const int* lda, const double* beta, double* c,
	const int* ldc);

namespace {

struct Inputs {
	uint32_t n;
	double** A;
	double** B;
	std::vector<double> a, b, c;	/* the same values, column-major for BLAS */
	explicit Inputs(uint32_t n_) : n(n_), A(_sseMatrix(n_, n_)), B(_sseMatrix(n_, n_)),
		a((size_t)n_ * n_), b((size_t)n_ * n_), c((size_t)n_ * n_) {
		std::mt19937 g(20240101u + n_);
		std::uniform_real_distribution<double> u(-1.0, 1.0);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				A[i][j] = u(g); B[i][j] = u(g);
				/* row-major A is column-major A' */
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

void BM_sseMpM(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	for (auto _ : st) {
		double** C = sseMpM(X.A, X.n, X.n, X.B, X.n, X.n);
		benchmark::DoNotOptimize(C[0][0]);
		deallocMatrix(C, X.n, (void*)1);
	}
	setFlops(st, 2.0 * X.n * X.n * X.n);
}

void BM_sseMpMt(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	for (auto _ : st) {
		double** C = sseMpMt(X.A, X.n, X.n, X.B, X.n, X.n);
		benchmark::DoNotOptimize(C[0][0]);
		deallocMatrix(C, X.n, (void*)1);
	}
	setFlops(st, 2.0 * X.n * X.n * X.n);
}

void BM_sseMtM_AB(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	for (auto _ : st) {
		double** C = sseMtM(X.A, X.n, X.n, X.B, X.n, X.n);
		benchmark::DoNotOptimize(C[0][0]);
		deallocMatrix(C, X.n, (void*)1);
	}
	setFlops(st, 2.0 * X.n * X.n * X.n);
}

void BM_sseMtM_sym(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	for (auto _ : st) {
		double** C = sseMtM(X.A, X.n, X.n, 0.0);
		benchmark::DoNotOptimize(C[0][0]);
		deallocMatrix(C, X.n, (void*)1);
	}
	setFlops(st, 1.0 * X.n * X.n * X.n);
}

/* Row-major C = A B is column-major C' = B' A': dgemm("N", "N") on (b, a) */
void BM_dgemm_NN(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	int n = (int)X.n; double one = 1.0, zero = 0.0;
	for (auto _ : st) {
		dgemm_("N", "N", &n, &n, &n, &one, X.b.data(), &n, X.a.data(), &n, &zero, X.c.data(), &n);
		benchmark::DoNotOptimize(X.c[0]);
	}
	setFlops(st, 2.0 * X.n * X.n * X.n);
}

/* Row-major A B' is column-major (B A')': dgemm("T", "N") on (b, a) */
void BM_dgemm_TN(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	int n = (int)X.n; double one = 1.0, zero = 0.0;
	for (auto _ : st) {
		dgemm_("T", "N", &n, &n, &n, &one, X.b.data(), &n, X.a.data(), &n, &zero, X.c.data(), &n);
		benchmark::DoNotOptimize(X.c[0]);
	}
	setFlops(st, 2.0 * X.n * X.n * X.n);
}

/* Row-major A'B is column-major (B'A)' = B' A: dgemm("N", "T") on (b, a) */
void BM_dgemm_NT(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	int n = (int)X.n; double one = 1.0, zero = 0.0;
	for (auto _ : st) {
		dgemm_("N", "T", &n, &n, &n, &one, X.b.data(), &n, X.a.data(), &n, &zero, X.c.data(), &n);
		benchmark::DoNotOptimize(X.c[0]);
	}
	setFlops(st, 2.0 * X.n * X.n * X.n);
}

/* M'M of row-major M: column-major M' is a, so M'M = a a' : dsyrk("L", "N") */
void BM_dsyrk(benchmark::State& st)
{
	Inputs& X = inputs((uint32_t)st.range(0));
	int n = (int)X.n; double one = 1.0, zero = 0.0;
	for (auto _ : st) {
		dsyrk_("L", "N", &n, &n, &one, X.a.data(), &n, &zero, X.c.data(), &n);
		benchmark::DoNotOptimize(X.c[0]);
	}
	setFlops(st, 1.0 * X.n * X.n * X.n);
}

} // namespace

#define KORVAN_BENCH_SIZES ->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_sseMpM) KORVAN_BENCH_SIZES;
BENCHMARK(BM_dgemm_NN) KORVAN_BENCH_SIZES;
BENCHMARK(BM_sseMpMt) KORVAN_BENCH_SIZES;
BENCHMARK(BM_dgemm_TN) KORVAN_BENCH_SIZES;
BENCHMARK(BM_sseMtM_AB) KORVAN_BENCH_SIZES;
BENCHMARK(BM_dgemm_NT) KORVAN_BENCH_SIZES;
BENCHMARK(BM_sseMtM_sym) KORVAN_BENCH_SIZES;
BENCHMARK(BM_dsyrk) KORVAN_BENCH_SIZES;

BENCHMARK_MAIN();
