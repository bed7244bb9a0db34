// Eigendecomposition cache: a decomposition written with --makeev and read
// back with --ev gives bit-identical eigenvectors and eigenvalues; a cache
// of the right size made from another matrix or other samples, or one
// without its fingerprint, is refused with a clear error; a cache of the
// wrong shape is passed over and the decomposition computed anew; with
// --ev and --makeev the cache is read from the --ev prefix and a computed
// one written under the output prefix.  Oracle of the decomposition
// itself: V' diag(d) V reproduces the matrix.
#include <gtest/gtest.h>
#include "analyses/eigencache.h"
#include "global/option.h"
#include "utils/memmgr.h"
#include "childrun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace PRAXEL;

namespace {

const uint32_t N = 4;

/* A relatedness-like symmetric matrix (lower-triangle rows); B_other
 * changes one off-diagonal value */
double** relMatrix(bool B_other)
{
	static const double Ra[N][N] = {
		{ 1.0, 0.5, 0.25, 0.0 }, { 0.5, 1.0, 0.5, 0.1 }, { 0.25, 0.5, 1.0, 0.0 }, { 0.0, 0.1, 0.0, 1.0 } };
	double** Ra_s = _sseEmptySymMat(N);
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j <= i; j++) Ra_s[i][j] = Ra[i][j];
	if (B_other) Ra_s[3][1] = 0.2;
	return Ra_s;
}

std::vector<std::string> ids(bool B_other)
{
	std::vector<std::string> Sa = { "F1 a", "F1 b", "F2 c", "F3 d" };
	if (B_other) Sa[3] = "F3 e";
	return Sa;
}

std::string S_dir;

/* Decomposes in a child with the given options (prefixes are relative to
 * the test folder); prints every value as a hex float; exits 3 when
 * V' diag(d) V differs from the matrix */
xChildResult decompose(const std::vector<std::string>& Sv_opts, bool B_otherMat, bool B_otherIds)
{
	return runChild([=]() {
		if (chdir(S_dir.c_str())) _exit(9);
		parseKorvanArgs({}, Sv_opts);
		double** Ra_s = relMatrix(B_otherMat);
		std::vector<std::string> Sa = ids(B_otherIds);
		double** Ra_v = NULL;
		double* Ra_d = NULL;
		getEigenPhi(Ra_s, N, &Ra_v, &Ra_d, NULL, &Sa);
		int N_bad = 0;
		std::string S_dump = "VALUES";
		char S_buf[64];
		for (uint32_t i = 0; i < N; i++) {
			snprintf(S_buf, sizeof(S_buf), " %a", Ra_d[i]);
			S_dump += S_buf;
			for (uint32_t j = 0; j < N; j++) {
				snprintf(S_buf, sizeof(S_buf), " %a", Ra_v[i][j]);
				S_dump += S_buf;
			}
		}
		for (uint32_t a = 0; a < N; a++)
			for (uint32_t b = 0; b <= a; b++) {
				double R_s = 0;
				for (uint32_t k = 0; k < N; k++) R_s += Ra_v[k][a] * Ra_d[k] * Ra_v[k][b];
				if (fabs(R_s - Ra_s[a][b]) > 1e-12) N_bad++;
			}
		fprintf(stderr, "\n%s\n", S_dump.c_str());
		fflush(stderr);
		_exit(N_bad ? 3 : 0);
	});
}

std::string values(const xChildResult& X)
{
	size_t N_at = X.S_err.find("VALUES");
	return N_at == std::string::npos ? "" : X.S_err.substr(N_at);
}

bool exists(const std::string& S_name)
{
	return access((S_dir + "/" + S_name).c_str(), F_OK) == 0;
}

class EigenCache : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char S_tmpl[] = "/tmp/korvan_eigen_XXXXXX";
		ASSERT_TRUE(mkdtemp(S_tmpl));
		S_dir = S_tmpl;
	}
	void TearDown() override
	{
		std::string S_rm = "rm -rf " + S_dir;
		if (system(S_rm.c_str())) {}
	}
};

const char* S_loaded = "Cached eigendecomposition [c.eigen.vect] and [c.eigen.val] loaded";

TEST_F(EigenCache, RoundTripGivesTheSameValues)
{
	xChildResult X_make = decompose({ "--makeev", "--out", "c" }, false, false);
	ASSERT_EQ(X_make.N_status, 0) << X_make.S_err;
	EXPECT_TRUE(exists("c.eigen.vect") && exists("c.eigen.val") && exists("c.eigen.fp"));
	EXPECT_EQ(X_make.S_err.find("Cached eigendecomposition"), std::string::npos);
	/* a second identical run takes the cache */
	xChildResult X_again = decompose({ "--makeev", "--out", "c" }, false, false);
	EXPECT_EQ(X_again.N_status, 0) << X_again.S_err;
	EXPECT_NE(X_again.S_err.find(S_loaded), std::string::npos) << X_again.S_err;
	xChildResult X_read = decompose({ "--ev", "c", "--out", "r" }, false, false);
	EXPECT_EQ(X_read.N_status, 0) << X_read.S_err;
	EXPECT_NE(X_read.S_err.find(S_loaded), std::string::npos) << X_read.S_err;
	/* full precision: the cached values are the computed ones, bit for bit */
	EXPECT_EQ(values(X_read), values(X_make));
	EXPECT_FALSE(exists("r.eigen.vect"));
}

TEST_F(EigenCache, StaleCacheIsRefused)
{
	ASSERT_EQ(decompose({ "--makeev", "--out", "c" }, false, false).N_status, 0);
	struct { bool B_mat, B_ids; } Xa_cases[] = { { true, false }, { false, true } };
	for (auto& X_c : Xa_cases) {
		xChildResult X = decompose({ "--ev", "c", "--out", "r" }, X_c.B_mat, X_c.B_ids);
		EXPECT_EQ(X.N_status, 1) << X.S_err;
		EXPECT_NE(X.S_err.find("Cached eigendecomposition [c.eigen.vect] was made from another relatedness "
			"matrix or other samples [c.eigen.fp]"), std::string::npos) << X.S_err;
	}
	/* without its fingerprint a cache cannot be checked */
	ASSERT_EQ(unlink((S_dir + "/c.eigen.fp").c_str()), 0);
	xChildResult X = decompose({ "--ev", "c", "--out", "r" }, false, false);
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Cached eigendecomposition [c.eigen.vect] has no fingerprint [c.eigen.fp]"),
		std::string::npos) << X.S_err;
}

TEST_F(EigenCache, WrongShapeIsComputedAnewAndWrittenUnderTheOutputPrefix)
{
	ASSERT_EQ(decompose({ "--makeev", "--out", "c" }, false, false).N_status, 0);
	/* drop the last eigenvector line: n - 1 rows */
	std::string S_cmd = "sed -i '$d' " + S_dir + "/c.eigen.vect";
	ASSERT_EQ(system(S_cmd.c_str()), 0);
	xChildResult X = decompose({ "--ev", "c", "--makeev", "--out", "w" }, true, false);
	EXPECT_EQ(X.N_status, 0) << X.S_err;
	EXPECT_EQ(X.S_err.find("Cached eigendecomposition"), std::string::npos);
	EXPECT_TRUE(exists("w.eigen.vect") && exists("w.eigen.val") && exists("w.eigen.fp"));
	/* the new cache belongs to the other matrix */
	xChildResult X_w = decompose({ "--ev", "w", "--out", "r" }, true, false);
	EXPECT_EQ(X_w.N_status, 0) << X_w.S_err;
	EXPECT_NE(X_w.S_err.find("Cached eigendecomposition [w.eigen.vect]"), std::string::npos);
	EXPECT_EQ(values(X_w), values(X));
}

} // namespace
