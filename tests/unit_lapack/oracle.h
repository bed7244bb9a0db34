// LAPACK as the oracle of the decomposition tests, and the seeded test
// matrices they share.  Matrices are built in our row-pointer storage and
// handed to LAPACK in column-major copies.
#ifndef KORVAN_TESTS_ORACLE_H
#define KORVAN_TESTS_ORACLE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "utils/memmgr.h"

extern "C" {
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
	double* w, double* work, const int* lwork, int* info);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
	const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
	double* work, const int* lwork, int* info);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
	const int* lwork, int* info);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info);
}

namespace oracle {

/* Eigenvalues (ascending) and eigenvectors (vec[k] = k-th eigenvector) of
 * a symmetric matrix given by full rows */
inline void symEigen(double** Ra_A, int n, std::vector<double>& w,
	std::vector<std::vector<double>>& vec)
{
	std::vector<double> a((size_t)n * n);
	for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) a[(size_t)j * n + i] = Ra_A[i][j];
	w.assign(n, 0.0);
	int lwork = -1, info = 0;
	double wq = 0;
	dsyev_("V", "L", &n, a.data(), &n, w.data(), &wq, &lwork, &info);
	lwork = (int)wq;
	std::vector<double> work(lwork > 1 ? lwork : 1);
	dsyev_("V", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info);
	vec.assign(n, std::vector<double>(n));
	for (int k = 0; k < n; k++) for (int i = 0; i < n; i++) vec[k][i] = a[(size_t)k * n + i];
}

/* Singular values (descending) of a square matrix */
inline std::vector<double> singularValues(double** Ra_A, int n)
{
	std::vector<double> a((size_t)n * n), s(n);
	for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) a[(size_t)j * n + i] = Ra_A[i][j];
	int lwork = -1, info = 0, one = 1;
	double wq = 0, dummy = 0;
	dgesvd_("N", "N", &n, &n, a.data(), &n, s.data(), &dummy, &one, &dummy, &one, &wq,
		&lwork, &info);
	lwork = (int)wq;
	std::vector<double> work(lwork > 1 ? lwork : 1);
	dgesvd_("N", "N", &n, &n, a.data(), &n, s.data(), &dummy, &one, &dummy, &one,
		work.data(), &lwork, &info);
	return s;
}

/* Inverse of a general square matrix (LU with pivoting) */
inline std::vector<double> inverse(double** Ra_A, int n)
{
	std::vector<double> a((size_t)n * n);
	for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) a[(size_t)j * n + i] = Ra_A[i][j];
	std::vector<int> ipiv(n);
	int info = 0, lwork = n * 64;
	std::vector<double> work(lwork);
	dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
	dgetri_(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
	std::vector<double> r((size_t)n * n);	/* row-major */
	for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) r[(size_t)i * n + j] = a[(size_t)j * n + i];
	return r;
}

/* Cholesky factor L (row-major, zeros above), or an empty vector when the
 * matrix is not positive definite */
inline std::vector<double> cholesky(double** Ra_A, int n)
{
	std::vector<double> a((size_t)n * n);
	for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) a[(size_t)j * n + i] = Ra_A[i][j];
	int info = 0;
	dpotrf_("L", &n, a.data(), &n, &info);
	if (info != 0) return std::vector<double>();
	std::vector<double> r((size_t)n * n, 0.0);
	for (int i = 0; i < n; i++) for (int j = 0; j <= i; j++) r[(size_t)i * n + j] = a[(size_t)j * n + i];
	return r;
}

}	// namespace oracle

/* ---- seeded symmetric test matrices (full rows, aligned) ---- */
namespace testmat {

/* Kinds of symmetric test matrices */
enum Kind {
	RANDOM,		/* entries uniform in [-1, 1]: eigenvalues of both signs */
	PSD_LOWRANK,	/* X X' / p with p < n: relatedness-like, rank p */
	SPD,		/* X X' / p + I: positive definite */
	CLUSTERED,	/* Q diag(1, 1, 1, 2, 2, 3, ...) Q': repeated eigenvalues */
	GRADED,		/* diagonal entries spanning 12 orders of magnitude, coupled */
};

inline double** make(Kind X_kind, uint32_t n, uint32_t N_seed)
{
	std::mt19937_64 G(N_seed);
	std::uniform_real_distribution<double> U(-1.0, 1.0);
	std::normal_distribution<double> Z(0.0, 1.0);
	double** A = PRAXEL::_sseEmptyMatrix(n, n);
	switch (X_kind) {
	case RANDOM:
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j <= i; j++) A[i][j] = A[j][i] = U(G);
		break;
	case PSD_LOWRANK:
	case SPD: {
		uint32_t p = X_kind == SPD ? n + 3 : (n > 3 ? n / 2 : 1);
		std::vector<std::vector<double>> X(n, std::vector<double>(p));
		for (auto& r : X) for (double& v : r) v = Z(G);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j <= i; j++) {
				double s = 0;
				for (uint32_t k = 0; k < p; k++) s += X[i][k] * X[j][k];
				A[i][j] = A[j][i] = s / p + (X_kind == SPD && i == j ? 1.0 : 0.0);
			}
		break;
	}
	case CLUSTERED: {
		/* random orthogonal Q from Gram-Schmidt */
		std::vector<std::vector<double>> Q(n, std::vector<double>(n));
		for (auto& r : Q) for (double& v : r) v = Z(G);
		for (uint32_t k = 0; k < n; k++) {
			for (uint32_t l = 0; l < k; l++) {
				double d = 0;
				for (uint32_t i = 0; i < n; i++) d += Q[k][i] * Q[l][i];
				for (uint32_t i = 0; i < n; i++) Q[k][i] -= d * Q[l][i];
			}
			double s = 0;
			for (double v : Q[k]) s += v * v;
			s = std::sqrt(s);
			for (double& v : Q[k]) v /= s;
		}
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				double s = 0;
				for (uint32_t k = 0; k < n; k++) s += Q[k][i] * (double)(1 + k / 3) * Q[k][j];
				A[i][j] = s;
			}
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < i; j++) A[i][j] = A[j][i] = 0.5 * (A[i][j] + A[j][i]);
		break;
	}
	case GRADED:
		for (uint32_t i = 0; i < n; i++) {
			A[i][i] = std::pow(10.0, -12.0 * i / (n > 1 ? n - 1 : 1));
			for (uint32_t j = 0; j < i; j++)
				A[i][j] = A[j][i] = 1e-3 * U(G) * std::sqrt(A[i][i] * A[j][j]);
		}
		break;
	}
	return A;
}

/* Lower-triangle copy */
inline double** lower(double** A, uint32_t n)
{
	double** S = PRAXEL::_sseSymMat(n);
	for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++) S[i][j] = A[i][j];
	return S;
}

inline void release(double** A, uint32_t n) { PRAXEL::deallocMatrix(A, n, (void*)1); }

/* A fresh directory for output files; returns the prefix dir/res */
inline std::string tempPrefix()
{
	char S_tmpl[] = "/tmp/korvan_la_XXXXXX";
	char* S_dir = mkdtemp(S_tmpl);
	return std::string(S_dir ? S_dir : "/tmp") + "/res";
}

inline std::string slurp(const std::string& S_path)
{
	FILE* H = fopen(S_path.c_str(), "r");
	if (!H) return std::string();
	std::string S;
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), H)) > 0) S.append(buf, n);
	fclose(H);
	return S;
}

}	// namespace testmat

#endif
