// The symmetric eigendecomposition with eigenvectors on relatedness-like
// matrices: EIGENDECOMPOSITION against LAPACK's dsyevd (divide and conquer)
// from a LAPACK library named on the command line and loaded at run time, so
// one binary times OpenBLAS and the netlib reference alike and says which
// file it loaded.  The input is the empirical relatedness Z Z' / p of
// standardised genotypes (p = 2n variants, allele frequencies uniform on
// [0.05, 0.5]), the matrix the variance-component analyses decompose.
//
// Usage: bench_eigen LAPACK_LIBRARY THREADS N...
// (BENCH_REPS sets the number of runs, 3 by default; BENCH_NOPEER=1 times
// ours alone.)
// Prints one line per n: "n ours_ms peer_ms" (best of three runs each, ours
// and the peer's alternating, each after a pause of 0.3 s) after
// a line naming the LAPACK and BLAS files that were loaded.  Our thread
// count is THREADS; the peer's follows OPENBLAS_NUM_THREADS, which the
// calling script sets to the same number.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lapackpeer.h"
#include "utils/eigen.h"
#include "utils/memmgr.h"
#include "global/option.h"
#include "global/worker.h"

using namespace PRAXEL;

namespace {

typedef void (*fnDsyevd)(const char* jobz, const char* uplo, const int* n, double* a,
	const int* lda, double* w, double* work, const int* lwork, int* iwork, const int* liwork,
	int* info);

struct xInput {
	uint32_t			n;
	double**			S;		/* lower triangle, our input */
	std::vector<double>	a;		/* full, column-major, LAPACK's input */
	explicit xInput(uint32_t n_) : n(n_), a((size_t)n_ * n_) {
		double** F = lapackpeer::relatedness(n, 7000 + n);
		S = _sseSymMat(n);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				if (j <= i) S[i][j] = F[i][j];
				a[(size_t)j * n + i] = F[i][j];
			}
		deallocMatrix(F, n, (void*)1);
	}
	~xInput() { deallocMatrix(S, n, (void*)1); }
};

}	// namespace

int main(int argc, char** argv)
{
	const int N_thread = lapackpeer::start(argc, argv);
	void* Vp_lib = lapackpeer::open(argv[1]);
	fnDsyevd H_dsyevd = (fnDsyevd)lapackpeer::routine(Vp_lib, "dsyevd_");
	lapackpeer::printFiles(Vp_lib, (void*)H_dsyevd);

	const int N_reps = lapackpeer::reps();
	/* BENCH_NOPEER=1 times ours alone (the peer's column is then 0) */
	const char* S_nopeer = getenv("BENCH_NOPEER");
	const bool B_peer = !(S_nopeer && atoi(S_nopeer));
	for (int q = 3; q < argc; q++) {
		xInput X((uint32_t)atoi(argv[q]));
		double R_ours = 1e300, R_peer = 1e300;
		int n = (int)X.n, lwork = -1, liwork = -1, info = 0, iwq = 0;
		double wq = 0;
		std::vector<double> a(X.a), w(n);
		H_dsyevd("V", "L", &n, a.data(), &n, w.data(), &wq, &lwork, &iwq, &liwork, &info);
		lwork = (int)wq;
		liwork = iwq;
		std::vector<double> work(lwork);
		std::vector<int> iwork(liwork);
		/* ours and the peer's runs alternate, so that a change of the
		 * machine's load reaches both */
		for (int r = 0; r < N_reps; r++) {
			double** V = NULL;
			lapackpeer::settle();
			double t = lapackpeer::nowMs();
			double* e = EIGENDECOMPOSITION(X.S, (int)X.n, &V, 0, 0);
			R_ours = std::min(R_ours, lapackpeer::nowMs() - t);
			free(e);
			deallocMatrix(V, X.n, (void*)1);
			if (!B_peer) { R_peer = 0.0; continue; }
			memcpy(a.data(), X.a.data(), sizeof(double) * a.size());
			lapackpeer::settle();
			t = lapackpeer::nowMs();
			H_dsyevd("V", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, iwork.data(),
				&liwork, &info);
			R_peer = std::min(R_peer, lapackpeer::nowMs() - t);
		}
		if (info != 0) { fprintf(stderr, "dsyevd info %d\n", info); return 1; }
		printf("%d %.1f %.1f\n", n, R_ours, R_peer);
		fflush(stdout);
	}
	if (N_thread > 1) WORKER()->clear();
	return 0;
}
