// The symmetric eigendecomposition with eigenvectors on relatedness-like
// matrices of order 500, 1000 and 2000: EIGENDECOMPOSITION against the
// reference LAPACK dsyev (QL/QR) and dsyevd (divide and conquer), all
// single-threaded, on the same seeded input.  The input is the empirical
// relatedness Z Z' / p of standardised genotypes (p = 2n variants, allele
// frequencies uniform on [0.05, 0.5]), the matrix the variance-component
// analyses decompose.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "utils/eigen.h"
#include "utils/matop.h"
#include "utils/memmgr.h"

using namespace PRAXEL;

extern "C" {
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
	double* w, double* work, const int* lwork, int* info);
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
	double* w, double* work, const int* lwork, int* iwork, const int* liwork, int* info);
}

namespace {

struct xInput {
	uint32_t			n;
	double**			S;		/* lower triangle, our input */
	std::vector<double>	a;		/* full, column-major, LAPACK's input */
	explicit xInput(uint32_t n_) : n(n_), a((size_t)n_ * n_) {
		const uint32_t p = 2 * n;
		std::mt19937_64 G(7000 + n);
		std::uniform_real_distribution<double> U(0.05, 0.5);
		double** Z = _sseMatrix(n, p);
		for (uint32_t j = 0; j < p; j++) {
			double f = U(G);
			std::binomial_distribution<int> B(2, f);
			double mu = 2 * f, sd = std::sqrt(2 * f * (1 - f));
			for (uint32_t i = 0; i < n; i++) Z[i][j] = (B(G) - mu) / sd;
		}
		double** F = sseMpMt(Z, n, p, Z, n, p);
		S = _sseSymMat(n);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				double v = F[i][j] / p;
				if (j <= i) S[i][j] = v;
				a[(size_t)j * n + i] = v;
			}
		deallocMatrix(F, n, (void*)1);
		deallocMatrix(Z, n, (void*)1);
	}
};

xInput& input(uint32_t n)
{
	static xInput X500(500), X1000(1000), X2000(2000);
	return n == 500 ? X500 : n == 1000 ? X1000 : X2000;
}

void BM_EIGENDECOMPOSITION(benchmark::State& st)
{
	xInput& X = input((uint32_t)st.range(0));
	for (auto _ : st) {
		double** V = NULL;
		double* e = EIGENDECOMPOSITION(X.S, (int)X.n, &V, 0, 0);
		benchmark::DoNotOptimize(e[0]);
		st.PauseTiming();
		free(e);
		deallocMatrix(V, X.n, (void*)1);
		st.ResumeTiming();
	}
}

void BM_dsyev(benchmark::State& st)
{
	xInput& X = input((uint32_t)st.range(0));
	int n = (int)X.n, lwork = -1, info = 0;
	double wq = 0;
	std::vector<double> a(X.a), w(n);
	dsyev_("V", "L", &n, a.data(), &n, w.data(), &wq, &lwork, &info);
	lwork = (int)wq;
	std::vector<double> work(lwork);
	for (auto _ : st) {
		st.PauseTiming();
		memcpy(a.data(), X.a.data(), sizeof(double) * a.size());
		st.ResumeTiming();
		dsyev_("V", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info);
		benchmark::DoNotOptimize(w[0]);
	}
}

void BM_dsyevd(benchmark::State& st)
{
	xInput& X = input((uint32_t)st.range(0));
	int n = (int)X.n, lwork = -1, liwork = -1, info = 0, iwq = 0;
	double wq = 0;
	std::vector<double> a(X.a), w(n);
	dsyevd_("V", "L", &n, a.data(), &n, w.data(), &wq, &lwork, &iwq, &liwork, &info);
	lwork = (int)wq;
	liwork = iwq;
	std::vector<double> work(lwork);
	std::vector<int> iwork(liwork);
	for (auto _ : st) {
		st.PauseTiming();
		memcpy(a.data(), X.a.data(), sizeof(double) * a.size());
		st.ResumeTiming();
		dsyevd_("V", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, iwork.data(),
			&liwork, &info);
		benchmark::DoNotOptimize(w[0]);
	}
}

}	// namespace

BENCHMARK(BM_EIGENDECOMPOSITION)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_dsyev)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_dsyevd)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

BENCHMARK_MAIN();
