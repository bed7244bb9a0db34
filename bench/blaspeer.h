// The BLAS libraries the benchmarks compare with, opened by path at run
// time so that each run says which library it timed.  Debian's
// libblas.so.3 is an alternative that points to OpenBLAS or to the netlib
// reference depending on what is installed; opening the files themselves
// keeps the comparison the same on every machine.  Overrides: the
// environment variables KORVAN_OPENBLAS and KORVAN_NETLIB (paths).
#ifndef KORVAN_BENCH_BLASPEER_H
#define KORVAN_BENCH_BLASPEER_H

#include <dlfcn.h>
#include <cstdlib>
#include <string>

namespace korvan_bench {

typedef void (*tDgemm)(const char* ta, const char* tb, const int* m, const int* n,
	const int* k, const double* alpha, const double* a, const int* lda, const double* b,
	const int* ldb, const double* beta, double* c, const int* ldc);
typedef void (*tDsyrk)(const char* uplo, const char* trans, const int* n, const int* k,
	const double* alpha, const double* a, const int* lda, const double* beta, double* c,
	const int* ldc);

struct BlasPeer {
	std::string	path;		/* the file opened, empty when it could not be */
	std::string	config;		/* OpenBLAS's build description, when it has one */
	tDgemm		dgemm = nullptr;
	tDsyrk		dsyrk = nullptr;
	void		(*setThreads)(int) = nullptr;

	BlasPeer(const char* S_env, const char* S_default) {
		const char* S_path = getenv(S_env) ? getenv(S_env) : S_default;
		void* Vp_h = dlopen(S_path, RTLD_NOW | RTLD_LOCAL);
		if (!Vp_h) return;
		char* S_real = realpath(S_path, nullptr);
		path = S_real ? S_real : S_path;
		free(S_real);
		dgemm = (tDgemm)dlsym(Vp_h, "dgemm_");
		dsyrk = (tDsyrk)dlsym(Vp_h, "dsyrk_");
		setThreads = (void (*)(int))dlsym(Vp_h, "openblas_set_num_threads");
		char* (*getConfig)() = (char* (*)())dlsym(Vp_h, "openblas_get_config");
		if (getConfig) config = getConfig();
		if (!dgemm) path.clear();
	}
	bool ok() const { return !path.empty(); }
	/* Threads of the library (a no-op for a single-threaded one) */
	void threads(int N) const { if (setThreads) setThreads(N); }
	std::string describe() const {
		if (!ok()) return "not found";
		return config.empty() ? path : path + " (" + config + ")";
	}
};

inline const BlasPeer& openblas()
{
	static BlasPeer X("KORVAN_OPENBLAS",
		"/usr/lib/x86_64-linux-gnu/openblas-pthread/libopenblas.so.0");
	return X;
}

inline const BlasPeer& netlib()
{
	static BlasPeer X("KORVAN_NETLIB", "/usr/lib/x86_64-linux-gnu/blas/libblas.so.3");
	return X;
}

} // namespace korvan_bench

#endif
