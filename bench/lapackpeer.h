// Shared parts of the benchmarks against a LAPACK library loaded at run time
// (bench_eigen, bench_inverse): the relatedness-like input, the library's
// opening, the clock and the pause before each timed run.
#ifndef KORVAN_BENCH_LAPACKPEER_H
#define KORVAN_BENCH_LAPACKPEER_H
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "utils/matop.h"
#include "utils/memmgr.h"
#include "global/common.h"
#include "global/option.h"
#include "global/worker.h"

namespace lapackpeer {

/* The empirical relatedness Z Z' / p of standardised genotypes (p = 2n
 * variants, allele frequencies uniform on [0.05, 0.5]) as n full rows, the
 * matrix the variance-component and family analyses decompose and invert */
inline double** relatedness(uint32_t n, uint64_t N_seed)
{
	const uint32_t p = 2 * n;
	std::mt19937_64 G(N_seed);
	std::uniform_real_distribution<double> U(0.05, 0.5);
	double** Z = PRAXEL::_sseMatrix(n, p);
	for (uint32_t j = 0; j < p; j++) {
		double f = U(G);
		std::binomial_distribution<int> B(2, f);
		double mu = 2 * f, sd = std::sqrt(2 * f * (1 - f));
		for (uint32_t i = 0; i < n; i++) Z[i][j] = (B(G) - mu) / sd;
	}
	double** F = PRAXEL::sseMpMt(Z, n, p, Z, n, p);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) F[i][j] /= p;
	PRAXEL::deallocMatrix(Z, n, (void*)1);
	return F;
}

inline double nowMs()
{
	return std::chrono::duration<double, std::milli>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

/* The file a symbol was loaded from */
inline const char* fileOf(void* Vp_sym)
{
	Dl_info X;
	if (Vp_sym && dladdr(Vp_sym, &X) && X.dli_fname) return X.dli_fname;
	return "?";
}

/* The command line "PROGRAM LAPACK_LIBRARY THREADS N...": checks it (exits
 * with the usage when it is short), sets our thread count and starts the
 * pool; returns the thread count */
inline int start(int argc, char** argv)
{
	if (argc < 4) {
		fprintf(stderr, "usage: %s LAPACK_LIBRARY THREADS N...\n", argv[0]);
		exit(2);
	}
	int N_thread = atoi(argv[2]);
	PRAXEL::connectUtils();
	PRAXEL::OPTION()->N_thread = N_thread;
	PRAXEL::shareUtilSettings();
	if (N_thread > 1) PRAXEL::WORKER()->init(N_thread);
	return N_thread;
}

/* The library at S_path, opened (exits when it cannot) */
inline void* open(const char* S_path)
{
	void* Vp_lib = dlopen(S_path, RTLD_NOW | RTLD_LOCAL);
	if (!Vp_lib) { fprintf(stderr, "cannot load %s: %s\n", S_path, dlerror()); exit(2); }
	return Vp_lib;
}

/* A routine of the library (exits when it lacks it) */
inline void* routine(void* Vp_lib, const char* S_name)
{
	void* Vp = dlsym(Vp_lib, S_name);
	if (!Vp) { fprintf(stderr, "no %s in the LAPACK library\n", S_name); exit(2); }
	return Vp;
}

/* The line naming the files a routine and dgemm came from */
inline void printFiles(void* Vp_lib, void* Vp_routine)
{
	printf("lapack %s blas %s\n", fileOf(Vp_routine), fileOf(dlsym(Vp_lib, "dgemm_")));
}

/* Runs per size: BENCH_REPS, 3 by default */
inline int reps()
{
	const char* S = getenv("BENCH_REPS");
	return S && atoi(S) > 0 ? atoi(S) : 3;
}

/* A pause before each timed run: the threads of the run before (OpenBLAS
 * keeps its threads spinning for a while after a call returns, ours wait
 * spinning for a millisecond) have gone to sleep and do not take
 * processors from the run being timed */
inline void settle()
{
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}	// namespace lapackpeer
#endif
