// The dense symmetric inverse: invSymMat (LU without pivoting, threaded
// column solves and decomposition) against LAPACK's LU inverse (dgetrf and
// dgetri) from a LAPACK library named on the command line and loaded at run
// time, on the relatedness-like matrices of the eigensolver benchmark
// (Z Z' / p of standardised genotypes, p = 2n, positive definite), the
// matrices the family analyses invert.
//
// Usage: bench_inverse LAPACK_LIBRARY THREADS N...
// (BENCH_REPS sets the number of runs, 3 by default.)
// Prints one line per n: "n ours_ms peer_ms maxdiff" (best of the runs,
// ours and the peer's alternating, each after a pause of 0.3 s; maxdiff is
// the largest difference between the two inverses relative to the largest
// element) after a line naming the LAPACK and BLAS files that were loaded.
// Our thread count is THREADS; the peer's follows OPENBLAS_NUM_THREADS,
// which the calling script sets to the same number.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lapackpeer.h"
#include "utils/inverse.h"
#include "utils/memmgr.h"
#include "global/option.h"
#include "global/worker.h"

using namespace PRAXEL;

namespace {

typedef void (*fnDgetrf)(const int* m, const int* n, double* a, const int* lda, int* ipiv,
	int* info);
typedef void (*fnDgetri)(const int* n, double* a, const int* lda, const int* ipiv,
	double* work, const int* lwork, int* info);

struct xInput {
	uint32_t			n;
	double**			A;		/* full rows, our input */
	std::vector<double>	a;		/* column-major, LAPACK's input */
	explicit xInput(uint32_t n_) : n(n_), a((size_t)n_ * n_) {
		A = lapackpeer::relatedness(n, 9000 + n);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) a[(size_t)j * n + i] = A[i][j];
	}
	~xInput() { deallocMatrix(A, n, (void*)1); }
};

}	// namespace

int main(int argc, char** argv)
{
	const int N_thread = lapackpeer::start(argc, argv);
	void* Vp_lib = lapackpeer::open(argv[1]);
	fnDgetrf H_getrf = (fnDgetrf)lapackpeer::routine(Vp_lib, "dgetrf_");
	fnDgetri H_getri = (fnDgetri)lapackpeer::routine(Vp_lib, "dgetri_");
	lapackpeer::printFiles(Vp_lib, (void*)H_getrf);

	const int N_reps = lapackpeer::reps();
	for (int q = 3; q < argc; q++) {
		xInput X((uint32_t)atoi(argv[q]));
		const int n = (int)X.n;
		double R_ours = 1e300, R_peer = 1e300, R_diff = 0;
		std::vector<double> a(X.a);
		std::vector<int> ipiv(n);
		int info = 0, lwork = -1;
		double wq = 0;
		H_getri(&n, a.data(), &n, ipiv.data(), &wq, &lwork, &info);
		lwork = (int)wq;
		std::vector<double> work(lwork > 0 ? lwork : 1);
		for (int r = 0; r < N_reps; r++) {
			lapackpeer::settle();
			double t = lapackpeer::nowMs();
			double** I = invSymMat(X.A, X.n, 1);
			R_ours = std::min(R_ours, lapackpeer::nowMs() - t);
			memcpy(a.data(), X.a.data(), sizeof(double) * a.size());
			lapackpeer::settle();
			t = lapackpeer::nowMs();
			H_getrf(&n, &n, a.data(), &n, ipiv.data(), &info);
			if (!info) H_getri(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
			R_peer = std::min(R_peer, lapackpeer::nowMs() - t);
			if (info != 0) { fprintf(stderr, "dgetrf/dgetri info %d\n", info); return 1; }
			double R_big = 0, R_d = 0;
			for (int i = 0; i < n; i++)
				for (int j = 0; j < n; j++) {
					R_big = std::max(R_big, std::fabs(a[(size_t)j * n + i]));
					R_d = std::max(R_d, std::fabs(I[i][j] - a[(size_t)j * n + i]));
				}
			R_diff = std::max(R_diff, R_d / R_big);
			deallocMatrix(I, X.n, (void*)1);
		}
		printf("%d %.1f %.1f %.2e\n", n, R_ours, R_peer, R_diff);
		fflush(stdout);
	}
	if (N_thread > 1) WORKER()->clear();
	return 0;
}
