// Accessors for analyses: covariates and GxE rows, null-model designs,
// available phenotypes and missing masks, inverses of family blocks and
// conditional variances.
//
// The dataset reads the options when it is made, so every case runs in a
// child process (childrun.h) that parses its command line first; checks
// that fail print "CHECK FAILED" and the child exits with status 3.
// Oracles: inverses of 1 x 1 and 2 x 2 blocks in closed form, products
// with the block giving the unit matrix, and the identity
// var(x_c | others) = 1 / (C^-1)_cc with C^-1 by cofactors.
#include <gtest/gtest.h>
#include "global/io.h"
#include "global/option.h"
#include "global/common.h"
#include "global/worker.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "childrun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

int N_bad = 0;
#define CHK(cond) do { if (!(cond)) { fprintf(stderr, "CHECK FAILED line %d: %s\n", __LINE__, #cond); \
	N_bad++; } } while (0)
#define CHKNEAR(a, b, tol) CHK(fabs((a) - (b)) <= (tol))

void parseArgs(const std::vector<std::string>& Sv_args)
{
	parseKorvanArgs({ "--quiet" }, Sv_args);
}

/* Six samples: family F1 of three (a, b, c), F2 of two (d, e), F3 of one
 * (f); one phenotype and two covariates */
class cAccIO : public cIO
{
public:
	cAccIO()
	{
		const char* Sa[][2] = { { "F1", "a" }, { "F2", "d" }, { "F1", "b" }, { "F3", "f" }, { "F2", "e" },
			{ "F1", "c" } };
		for (auto& X : Sa) {
			xSample& X_s = Xm_sampleReg[sampleKey(X[0], X[1])];
			X_s.S_FIID = X[0];
			X_s.S_IID = X[1];
			X_s.B_isMissing = 0;
			X_s.N_idx = (int32_t)Xa_sample.size();
			Xa_sample.push_back(&X_s);
			xFamily& X_f = Xm_family[X[0]];
			X_f.S_FID = X[0];
			X_f.N_size++;
		}
		N_sample = (uint32_t)Xa_sample.size();
		_initMemories(1);
		double Ra_p[] = { 1.5, -9, 2, KORVAN_NAN, 0, 3 };
		for (uint32_t i = 0; i < N_sample; i++) Ra_pheno[0][i] = Ra_p[i];
		N_covar = 2;
		Ra_cov = _sseMatrix(2, N_sample);
		double Ra_c[2][6] = { { 10, 20, 30, 40, 50, 60 }, { 1, 2, 3, 4, 5, -9 } };
		for (int k = 0; k < 2; k++)
			for (uint32_t i = 0; i < N_sample; i++) Ra_cov[k][i] = Ra_c[k][i];
	}
	const char* getFormat() { return "test.access"; }
	void dropCovariates()
	{
		deallocMatrix(Ra_cov, N_covar, (void*)1);
		Ra_cov = NULL;
		N_covar = 0;
	}
	void setGxE()
	{
		N_gxe = 1;
		Ia_gxeIdx = { 1 };
		Ra_gxe = new double*[1];
		Ra_gxe[0] = Ra_cov[1];
	}
	void setPheno0(const double* Ra)
	{
		for (uint32_t i = 0; i < N_sample; i++) Ra_pheno[0][i] = Ra[i];
	}
};

void runCase(const std::vector<std::string>& Sv_args, void (*H)(), const char* S_name)
{
	xChildResult X = runChild([&]() {
		parseArgs(Sv_args);
		H();
		fflush(stderr);
		if (N_bad) _exit(3);
	});
	EXPECT_EQ(X.N_status, 0) << S_name << "\n" << X.S_err;
	EXPECT_EQ(X.S_err.find("CHECK FAILED"), std::string::npos) << S_name << "\n" << X.S_err;
}

void runHalt(const std::vector<std::string>& Sv_args, void (*H)(), const std::string& S_msg)
{
	xChildResult X = runChild([&]() {
		parseArgs(Sv_args);
		H();
	});
	EXPECT_EQ(X.N_status, 1) << S_msg << "\n" << X.S_err;
	EXPECT_NE(X.S_err.find(S_msg), std::string::npos) << X.S_err;
}

TEST(IOAccess, CovariatesAndGxE)
{
	runCase({}, []() {
		cAccIO C;
		CHK(C.getCovariates() != NULL);
		CHK(C.sizeCovar() == 2);
		CHK(C.getGxEcovariates() == C.getCovariates());
		CHK(C.sizeGxEcovar() == 0);
		C.setGxE();
		/* 0 without --gxe even when the rows exist */
		CHK(C.sizeGxEcovar() == 0);
		CHK(C.getGxEcovariates()[0] == C.getCovariates()[1]);
		C.dropCovariates();
		CHK(C.getCovariates() == NULL);
		CHK(C.sizeCovar() == 0);
	}, "without --gxe");
	runCase({ "--gxe" }, []() {
		cAccIO C;
		CHK(C.sizeGxEcovar() == 2);
		C.setGxE();
		CHK(C.sizeGxEcovar() == 1);
	}, "with --gxe");
}

TEST(IOAccess, NullDesignMatrix)
{
	runCase({}, []() {
		cAccIO C;
		/* skip code 1: samples 1 and 3 are passed over */
		const char Ba_f[] = { 0, 1, 0, 1, 0, 0 };
		double** Ra = C.getFiltNullDesignMat(Ba_f, 1, 4, 2);
		const double Ra_exp[3][4] = { { 1, 1, 1, 1 }, { 10, 30, 50, 60 }, { 1, 3, 5, -9 } };
		for (int r = 0; r < 3; r++)
			for (int c = 0; c < 4; c++) CHK(Ra[r][c] == Ra_exp[r][c]);
		deallocMatrix(Ra, 5, (void*)1);
		/* without covariates: the intercept and the extra rows only */
		C.dropCovariates();
		const char Ba_z[] = { 1, 1, 0, 0, 1, 1 };
		Ra = C.getFiltNullDesignMat(Ba_z, 0, 4, 1);
		for (int c = 0; c < 4; c++) CHK(Ra[0][c] == 1.0);
		deallocMatrix(Ra, 2, (void*)1);
	}, "design");
	runHalt({}, []() {
		cAccIO C;
		const char Ba_f[] = { 0, 1, 0, 1, 0, 0 };
		C.getFiltNullDesignMat(Ba_f, 1, 5, 0);
	}, "SYSERR : Built size[4] is not match with expected size[5]");
}

TEST(IOAccess, PhenotypesAndMasks)
{
	runCase({}, []() {
		cAccIO C;
		uint32_t N = 99;
		double* Ra_v = NULL;
		char* Ba = C.getAvailPheno(&N, &Ra_v);
		/* -9 is missing, NaN is not */
		const char Ba_exp[] = { 1, 0, 1, 1, 1, 1 };
		for (int i = 0; i < 6; i++) CHK(Ba[i] == Ba_exp[i]);
		CHK(N == 5);
		CHK(Ra_v[0] == 1.5 && Ra_v[1] == 2 && std::isnan(Ra_v[2]) && Ra_v[3] == 0 && Ra_v[4] == 3);
		delete[] Ba;
		free(Ra_v);
		const double Ra_all[] = { -9, -9, -9, -9, -9, -9 };
		C.setPheno0(Ra_all);
		Ba = C.getAvailPheno(&N, &Ra_v);
		CHK(N == 0);
		for (int i = 0; i < 6; i++) CHK(Ba[i] == 0);
		delete[] Ba;
		free(Ra_v);

		/* missing mask: phenotype of sample 1, last covariate of sample 5 */
		cAccIO C2;
		uint32_t N_ok = 0;
		char* Ba_m = C2.getPheCovMissing(&N_ok);
		const char Ba_mexp[] = { 0, 1, 0, 0, 0, 1 };
		for (int i = 0; i < 6; i++) CHK(Ba_m[i] == Ba_mexp[i]);
		CHK(N_ok == 4);
		delete[] Ba_m;

		/* the phenotype and design subset of the zero flags */
		double** Ra_X = NULL;
		uint32_t N_row = 0;
		double* Ra_y = C2.subsetPheCovItct(Ba_mexp, 1, 4, &Ra_X, &N_row);
		CHK(N_row == 3);
		const double Ra_yexp[] = { 1.5, 2, KORVAN_NAN, 0 };
		CHK(Ra_y[0] == Ra_yexp[0] && Ra_y[1] == Ra_yexp[1] && std::isnan(Ra_y[2]) && Ra_y[3] == 0);
		const double Ra_xexp[3][4] = { { 1, 1, 1, 1 }, { 10, 30, 40, 50 }, { 1, 3, 4, 5 } };
		for (int r = 0; r < 3; r++)
			for (int c = 0; c < 4; c++) CHK(Ra_X[r][c] == Ra_xexp[r][c]);
		free(Ra_y);
		deallocMatrix(Ra_X, 3, (void*)1);
	}, "phenotypes");
	runHalt({}, []() {
		cAccIO C;
		C.getAvailPheno(NULL, NULL);
	}, "SYSERR: Pointer to store # of available sample is empty");
	runHalt({}, []() {
		cAccIO C;
		const char Ba_f[] = { 0, 0, 0, 0, 0, 0 };
		C.subsetPheCovItct(Ba_f, 1, 5, NULL, NULL);
	}, "SYSERR : Built size[6] is not match with expected size[5]");
}

TEST(IOAccess, DataMatrixBuild)
{
	runCase({}, []() {
		cAccIO C;
		CHK(C.getData(1) == NULL);
	}, "no build");
	runHalt({}, []() {
		cAccIO C;
		C.getData(0);
	}, "SYSERR: PPP analysis required priorly!");
}

/* A symmetric relatedness matrix over the six data rows: families F1 (rows
 * 0, 2, 5), F2 (1, 4), F3 (3); zero between families; full rows */
double** famMatrix()
{
	static const double Ra[6][6] = {
		{ 1.0, 0.0, 0.5, 0.0, 0.0, 0.25 },
		{ 0.0, 1.2, 0.0, 0.0, 0.3, 0.0 },
		{ 0.5, 0.0, 1.0, 0.0, 0.0, 0.5 },
		{ 0.0, 0.0, 0.0, 2.0, 0.0, 0.0 },
		{ 0.0, 0.3, 0.0, 0.0, 1.1, 0.0 },
		{ 0.25, 0.0, 0.5, 0.0, 0.0, 1.0 },
	};
	double** Ra_m = _sseMatrix(6, 6);
	for (int i = 0; i < 6; i++)
		for (int j = 0; j < 6; j++) Ra_m[i][j] = Ra[i][j];
	return Ra_m;
}

TEST(IOAccess, FamilyBlockInverse)
{
	runCase({}, []() {
		cAccIO C;
		double** Ra_R = famMatrix();
		/* no flags: the inverse of the whole (block-diagonal) matrix, so
		 * R times it is the unit matrix */
		double** Ra_I = C.getFamInv(NULL, Ra_R, 0);
		for (int i = 0; i < 6; i++)
			for (int j = 0; j < 6; j++) {
				double R_s = 0;
				for (int k = 0; k < 6; k++) R_s += Ra_R[i][k] * Ra_I[k][j];
				CHKNEAR(R_s, i == j ? 1.0 : 0.0, 1e-12);
			}
		deallocMatrix(Ra_I, 6, (void*)1);
		/* sample b (row 2) left out: F1 keeps rows 0 and 5, compacted to 0
		 * and 4; the other rows shift down past row 2 */
		const char Ba_f[] = { 0, 0, 1, 0, 0, 0 };
		Ra_I = C.getFamInv(Ba_f, Ra_R, 1);
		double R_det = 1.0 * 1.0 - 0.25 * 0.25;
		CHKNEAR(Ra_I[0][0], 1.0 / R_det, 1e-12);
		CHKNEAR(Ra_I[0][4], -0.25 / R_det, 1e-12);
		CHKNEAR(Ra_I[4][0], -0.25 / R_det, 1e-12);
		CHKNEAR(Ra_I[4][4], 1.0 / R_det, 1e-12);
		CHKNEAR(Ra_I[2][2], 0.5, 1e-12);	/* F3: 1 / 2 */
		double R_d2 = 1.2 * 1.1 - 0.09;		/* F2 at rows 1 and 3 */
		CHKNEAR(Ra_I[1][1], 1.1 / R_d2, 1e-12);
		CHKNEAR(Ra_I[1][3], -0.3 / R_d2, 1e-12);
		/* nothing between families */
		CHK(Ra_I[0][1] == 0 && Ra_I[0][2] == 0 && Ra_I[0][3] == 0 && Ra_I[1][4] == 0 && Ra_I[2][3] == 0);
		deallocMatrix(Ra_I, 5, (void*)1);
		deallocMatrix(Ra_R, 6, (void*)1);
	}, "family inverse");
	runHalt({}, []() {
		cAccIO C;
		double** Ra_R = famMatrix();
		Ra_R[3][3] = 0;
		C.getFamInv(NULL, Ra_R, 0);
	}, "Failed to get an inverse of sample relatedness for FID [F3]");
}

/* Inverse of a 3 x 3 matrix by cofactors */
void inv3(const double A[3][3], double B[3][3])
{
	double R_det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
		A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) + A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) {
			int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
			B[i][j] = (A[r0][c0] * A[r1][c1] - A[r0][c1] * A[r1][c0]) / R_det;
		}
}

void condVarCase()
{
	/* three samples of one family, a dense matrix */
	cAccIO C;
	const double A[3][3] = { { 2.0, 0.6, 0.3 }, { 0.6, 1.5, 0.4 }, { 0.3, 0.4, 1.2 } };
	double B[3][3];
	inv3(A, B);
	std::vector<xSample*> Xa = C.getSample();
	Xa.resize(3);
	for (xSample* Xp : Xa) Xp->S_FIID = "F1";
	double** Ra = _sseMatrix(3, 3);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) Ra[i][j] = A[i][j];
	cSymMatrix M(Ra, 3, 1);
	double* Ra_v = getCondVar(&C, Xa, M);
	for (int c = 0; c < 3; c++) CHKNEAR(Ra_v[c], 1.0 / B[c][c], 1e-12);
	free(Ra_v);
	deallocMatrix(Ra, 3, (void*)1);

	/* the six samples on the pool (with --thread 2) or on this thread */
	cAccIO C6;
	double** Ra_R = famMatrix();
	cSymMatrix M6(Ra_R, 6, 1);
	Ra_v = getCondVar(&C6, C6.getSample(), M6);
	/* block diagonal: each sample's variance given its own family */
	CHKNEAR(Ra_v[3], 2.0, 1e-12);
	CHKNEAR(Ra_v[1], 1.2 - 0.09 / 1.1, 1e-12);
	CHKNEAR(Ra_v[4], 1.1 - 0.09 / 1.2, 1e-12);
	double F[3][3] = { { 1.0, 0.5, 0.25 }, { 0.5, 1.0, 0.5 }, { 0.25, 0.5, 1.0 } }, G[3][3];
	inv3(F, G);
	CHKNEAR(Ra_v[0], 1.0 / G[0][0], 1e-12);
	CHKNEAR(Ra_v[2], 1.0 / G[1][1], 1e-12);
	CHKNEAR(Ra_v[5], 1.0 / G[2][2], 1e-12);
	free(Ra_v);
	deallocMatrix(Ra_R, 6, (void*)1);
}

TEST(IOAccess, ConditionalVariance)
{
	runCase({}, condVarCase, "one thread");
	runCase({ "--thread", "2" }, []() {
		WORKER()->init(2);
		condVarCase();
		WORKER()->clear();
	}, "two threads");
	runHalt({}, []() {
		cAccIO C;
		double** Ra_R = famMatrix();
		Ra_R[3][3] = 0;
		cSymMatrix M(Ra_R, 6, 1);
		getCondVar(&C, C.getSample(), M);
	}, "Failed to get an inverse of sample relatedness for FID [F3]");
	runHalt({}, []() {
		cAccIO C;
		double** Ra_R = famMatrix();
		cSymMatrix M(Ra_R, 6, 1);
		std::vector<xSample*> Xa = C.getSample();
		Xa.pop_back();
		getCondVar(&C, Xa, M);
	}, "Sample size[5] and corr matrix[6] is unmatch");
}

} // namespace
