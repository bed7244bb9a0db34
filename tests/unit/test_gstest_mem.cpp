// The relatedness of the gene-level tests in two N x N matrices:
//  - the in-place Cholesky factor and inverse against the matrices they
//    factor and invert, at orders around the block of 128, and a matrix
//    that is not positive definite refused;
//  - E' diag(f) E built in slabs against the plain sum;
//  - both the same bits on one thread and on the pool;
//  - the whole set-up and run on the gene fixture (tests/data/skat/gene)
//    twice: with the null fit's eigenbasis kept (Phi, P and Phi^-1 from
//    the basis) and with it released (the relatedness rows, Cholesky in
//    place): Phi^-1 1, P, P y, Phi^-1, the quadratic forms and gene.res
//    agree, and each route gives the same bits on 1 and 4 threads;
//  - a basis whose eigenvalues the fit set to 0 (a relatedness that is not
//    positive semi-definite) left for the matrix's rows where the null
//    model keeps them, and taken, with a warning, where it spends them.
#include <gtest/gtest.h>
#include "analyses/emai.h"
#include "analyses/famstr.h"
#include "analyses/gstest.h"
#include "analyses/ppp.h"
#include "analyses/score.h"
#include "analyses/setmgr.h"
#include "global/analysis.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "utils/chol.h"
#include "global/worker.h"
#include "utils/memmgr.h"
#include "childrun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace PRAXEL;

namespace {

const std::string S_geneDir = std::string(KORVAN_TEST_DATA) + "/skat/gene";

/* A reproducible stream of values in (-1, 1) */
struct xLcg {
	uint64_t	N_s;
	explicit xLcg(uint64_t N_seed) : N_s(N_seed * 2862933555777941757ULL + 3037000493ULL) {}
	double next()
	{
		N_s = N_s * 6364136223846793005ULL + 1442695040888963407ULL;
		return (double)(N_s >> 11) / 4503599627370496.0 - 1.0;
	}
};

/* B B' / k + R_shift I for a random n x k B, row-major */
std::vector<double> gramPlus(uint32_t n, uint32_t k, double R_shift, uint64_t N_seed)
{
	xLcg X(N_seed);
	std::vector<double> B((size_t)n * k), A((size_t)n * n, 0.0);
	for (double& b : B) b = X.next();
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j <= i; j++) {
			double s = 0;
			for (uint32_t p = 0; p < k; p++) s += B[(size_t)i * k + p] * B[(size_t)j * k + p];
			A[(size_t)i * n + j] = A[(size_t)j * n + i] = s / k + (i == j ? R_shift : 0.0);
		}
	return A;
}

double maxAbs(const std::vector<double>& A)
{
	double R_m = 0;
	for (double a : A) R_m = std::max(R_m, fabs(a));
	return R_m;
}

/* Rows of a random orthonormal n x n matrix (Gram-Schmidt, twice) */
std::vector<double> orthonormalRows(uint32_t n, uint64_t N_seed)
{
	xLcg X(N_seed);
	std::vector<double> E((size_t)n * n);
	for (double& e : E) e = X.next();
	for (uint32_t k = 0; k < n; k++) {
		double* e = E.data() + (size_t)k * n;
		for (int N_pass = 0; N_pass < 2; N_pass++)
			for (uint32_t l = 0; l < k; l++) {
				const double* f = E.data() + (size_t)l * n;
				double s = 0;
				for (uint32_t j = 0; j < n; j++) s += e[j] * f[j];
				for (uint32_t j = 0; j < n; j++) e[j] -= s * f[j];
			}
		double s = 0;
		for (uint32_t j = 0; j < n; j++) s += e[j] * e[j];
		for (uint32_t j = 0; j < n; j++) e[j] /= sqrt(s);
	}
	return E;
}

/* Factor, inverse and slab product of one order, in the pool's state of
 * the caller */
struct xDense {
	std::vector<double>	L, I, Q;
	bool				B_ok;
};

xDense denseWork(uint32_t n)
{
	xDense X;
	X.L = gramPlus(n, n + 7, 0.05, n);
	X.B_ok = cholDenseInPlace(X.L.data(), n, N_FACBLK, runRanges);
	X.I = X.L;
	if (X.B_ok) cholDenseInverseInPlace(X.I.data(), n, N_FACBLK, runRanges);
	std::vector<double> E = orthonormalRows(n, 3 * n + 1), f(n);
	xLcg G(n + 11);
	for (uint32_t k = 0; k < n; k++) f[k] = k % 5 == 3 ? 0.0 : 2.0 + G.next();
	std::vector<double*> Ra_e(n);
	for (uint32_t k = 0; k < n; k++) Ra_e[k] = E.data() + (size_t)k * n;
	X.Q.resize((size_t)n * n);
	basisQuadForm(Ra_e.data(), f.data(), n, X.Q.data());
	return X;
}

} // namespace

TEST(GeneRelatedness, InPlaceCholeskyAndInverse)
{
	/* orders below, at and around the factorisations' block of 128 */
	for (uint32_t n : { 1u, 2u, 5u, 127u, 128u, 129u, 300u }) {
		std::vector<double> A = gramPlus(n, n + 7, 0.05, n), L = A;
		ASSERT_TRUE(cholDenseInPlace(L.data(), n, N_FACBLK, runRanges)) << n;
		double R_scale = maxAbs(A), R_err = 0;
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				if (j > i) {
					EXPECT_EQ(L[(size_t)i * n + j], 0.0) << n << ": above the diagonal at " << i << "," << j;
					continue;
				}
				double s = 0;
				for (uint32_t p = 0; p <= j; p++) s += L[(size_t)i * n + p] * L[(size_t)j * n + p];
				R_err = std::max(R_err, fabs(s - A[(size_t)i * n + j]));
			}
		EXPECT_LE(R_err, 1e-13 * R_scale * n) << n << ": L L' against A";

		cholDenseInverseInPlace(L.data(), n, N_FACBLK, runRanges);
		double R_id = 0;
		bool B_sym = true;
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				B_sym = B_sym && L[(size_t)i * n + j] == L[(size_t)j * n + i];
				double s = 0;
				for (uint32_t p = 0; p < n; p++) s += A[(size_t)i * n + p] * L[(size_t)p * n + j];
				R_id = std::max(R_id, fabs(s - (i == j ? 1.0 : 0.0)));
			}
		EXPECT_TRUE(B_sym) << n << ": the inverse is not symmetric";
		/* the smallest eigenvalue is 0.05: A^-1 is at most 20 */
		EXPECT_LE(R_id, 1e-11 * n) << n << ": A A^-1 against I";
	}
	/* Indefinite, with 3/4 of the eigenvalues at -0.5 (a Gram matrix of
	 * rank n/4 shifted down), and singular of rank n/4: refused, not
	 * factored into values of rounding size */
	for (uint32_t n : { 8u, 300u }) {
		std::vector<double> A = gramPlus(n, n / 4, -0.5, 2 * n);
		EXPECT_FALSE(cholDenseInPlace(A.data(), n, N_FACBLK, runRanges)) << n << ": indefinite";
	}
	std::vector<double> Z(9, 0.0);
	EXPECT_FALSE(cholDenseInPlace(Z.data(), 3, N_FACBLK, runRanges)) << "zero matrix";
}

TEST(GeneRelatedness, SlabProductOfTheBasis)
{
	for (uint32_t n : { 1u, 3u, 255u, 256u, 257u, 600u }) {
		std::vector<double> E = orthonormalRows(n, n + 5), f(n);
		xLcg G(n);
		for (uint32_t k = 0; k < n; k++) f[k] = k % 7 == 0 ? 0.0 : G.next();
		std::vector<double*> Ra_e(n);
		for (uint32_t k = 0; k < n; k++) Ra_e[k] = E.data() + (size_t)k * n;
		std::vector<double> Q((size_t)n * n, 99.0);
		basisQuadForm(Ra_e.data(), f.data(), n, Q.data());
		double R_err = 0;
		bool B_sym = true;
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				B_sym = B_sym && Q[(size_t)i * n + j] == Q[(size_t)j * n + i];
				double s = 0;
				for (uint32_t k = 0; k < n; k++) s += E[(size_t)k * n + i] * f[k] * E[(size_t)k * n + j];
				R_err = std::max(R_err, fabs(s - Q[(size_t)i * n + j]));
			}
		EXPECT_TRUE(B_sym) << n;
		EXPECT_LE(R_err, 1e-14 * n) << n << ": E' diag(f) E against the plain sum";
	}
}

TEST(GeneRelatedness, DenseWorkSameOnThePool)
{
	xChildResult R = runChild([]() {
		const uint32_t n = 300;
		xDense X1 = denseWork(n);
		if (WORKER()->init(4) < 2) _exit(0);
		xDense X4 = denseWork(n);
		size_t N_b = sizeof(double) * (size_t)n * n;
		if (!X1.B_ok || !X4.B_ok) _exit(2);
		if (memcmp(X1.L.data(), X4.L.data(), N_b)) _exit(3);
		if (memcmp(X1.I.data(), X4.I.data(), N_b)) _exit(4);
		if (memcmp(X1.Q.data(), X4.Q.data(), N_b)) _exit(5);
		WORKER()->clear();
	});
	/* 3: the factor, 4: the inverse, 5: the slab product differ */
	EXPECT_EQ(R.N_status, 0) << R.S_err;
}

namespace {

/* What one run of the gene tests leaves: gene.res and the relatedness
 * products of its set-up */
struct xGeneState {
	int			N_status;
	std::string	S_err, S_res;
	std::vector<double>	V_phiInvOne, Cp_P, Ra_yP, M_phiInv, V_phiDiag, Ra_scal;
};

void putVec(FILE* H, const std::vector<double>& V)
{
	uint64_t n = V.size();
	fwrite(&n, sizeof(n), 1, H);
	if (n) fwrite(V.data(), sizeof(double), n, H);
}

std::vector<double> getVec(FILE* H)
{
	uint64_t n = 0;
	if (fread(&n, sizeof(n), 1, H) != 1) return {};
	std::vector<double> V(n);
	if (n && fread(V.data(), sizeof(double), n, H) != n) return {};
	return V;
}

std::string slurp(const std::string& S_path)
{
	std::ifstream H(S_path);
	std::stringstream S;
	S << H.rdbuf();
	return S.str();
}

/* The set-up of the gene step as the dispatcher makes it: gene sets, the
 * relatedness, the null model (its eigenbasis kept, or released as before
 * the gene step of a run without the basis), then the gene tests */
xGeneState geneRun(const std::vector<std::string>& Sv_args, int N_thread, bool B_basis, bool B_unclipped = false)
{
	xScratch X_d;
	std::string S_dir = X_d.S_dir;
	xChildResult R = runChild([=]() {
		if (chdir(S_dir.c_str())) _exit(9);
		std::vector<std::string> Sv = Sv_args, Sv_io = { "--set", S_geneDir + "/genes.txt", "--bed",
			S_geneDir + "/gene", "--thread", std::to_string(N_thread), "--out", "res" };
		Sv.insert(Sv.end(), Sv_io.begin(), Sv_io.end());
		parseKorvanArgs({}, Sv);
		WORKER()->init(N_thread);
		cIO* Cp_IO = qzInitDataImpl();
		Cp_anaFamStr = newFamStr(Cp_IO);
		Cp_anaFamStr->run();
		cSetManagerAnalysis* Cp_gs = new cSetManagerAnalysis(Cp_IO);
		Cp_gs->run();
		cAnalysis* Cp_cor = getCorrelation(Cp_IO);
		cTestScoreAnalysis* Cp_null = new cTestScoreAnalysis(Cp_IO, Cp_cor, (cFamStrAnalysis*)Cp_anaFamStr, 1);
		Cp_null->run();
		if (!B_basis) Cp_null->releaseRelatedness();
		/* the eigenvalues the fit set to 0 as the matrix has them (its
		 * Rayleigh quotients), every sample analysed */
		std::vector<double> Ra_eig;
		if (B_unclipped) {
			cEmAiAnalysisV2* Cp_f = Cp_null->getFit();
			uint32_t n = Cp_f->sizeSample();
			double** K = getFullCorMat(Cp_cor);
			double** E = Cp_f->getEigenVectors();
			Ra_eig.assign(Cp_f->getEigenValues(), Cp_f->getEigenValues() + n);
			for (uint32_t k = 0; k < n; k++) {
				if (Ra_eig[k] != 0) continue;
				double q = 0;
				for (uint32_t a = 0; a < n; a++) {
					double t = 0;
					for (uint32_t b = 0; b < n; b++) t += K[a][b] * E[k][b];
					q += E[k][a] * t;
				}
				Ra_eig[k] = q;
			}
		}
		cGSTestAnalysis* Cp_g = new cGSTestAnalysis(Cp_IO, sharedPPP(Cp_IO), Cp_cor, Cp_gs,
			Cp_null->getFit(), readGeneTestSettings(), B_unclipped ? Ra_eig.data() : NULL);
		Cp_g->run();
		FILE* H = fopen("state.bin", "wb");
		putVec(H, Cp_g->V_phiInvOne);
		putVec(H, Cp_g->Cp_P);
		putVec(H, Cp_g->Ra_yP);
		putVec(H, Cp_g->M_phiInv);
		putVec(H, Cp_g->V_phiDiag);
		putVec(H, { Cp_g->R_onePhiOne, Cp_g->R_qlsVar, Cp_g->R_pedcmcQ, Cp_g->R_mfQuadSum });
		fclose(H);
		delete Cp_g;
		delete Cp_null;
		delete Cp_gs;
		WORKER()->clear();
	});
	xGeneState X;
	X.N_status = R.N_status;
	X.S_err = R.S_err;
	X.S_res = slurp(S_dir + "/res.gene.res");
	FILE* H = fopen((S_dir + "/state.bin").c_str(), "rb");
	if (H) {
		X.V_phiInvOne = getVec(H);
		X.Cp_P = getVec(H);
		X.Ra_yP = getVec(H);
		X.M_phiInv = getVec(H);
		X.V_phiDiag = getVec(H);
		X.Ra_scal = getVec(H);
		fclose(H);
	}
	return X;
}

/* Largest difference of two arrays relative to the second's largest
 * magnitude; 1 for arrays of different sizes */
double arrayDiff(const std::vector<double>& A, const std::vector<double>& B)
{
	if (A.size() != B.size()) return 1;
	double R_d = 0, R_m = 0;
	for (size_t k = 0; k < A.size(); k++) {
		R_d = std::max(R_d, fabs(A[k] - B[k]));
		R_m = std::max(R_m, fabs(B[k]));
	}
	return R_m > 0 ? R_d / R_m : R_d;
}

/* Cells of two tables that differ as text and, when both are numbers, by
 * more than R_rel of the larger magnitude; the first such cell in *Sp_at */
size_t tableDiff(const std::string& S_a, const std::string& S_b, double R_rel, std::string* Sp_at)
{
	std::istringstream Ha(S_a), Hb(S_b);
	std::string La, Lb;
	size_t N_bad = 0, N_line = 0;
	while (true) {
		bool B_a = (bool)std::getline(Ha, La), B_b = (bool)std::getline(Hb, Lb);
		if (!B_a && !B_b) break;
		N_line++;
		if (B_a != B_b) return N_bad + 1;
		std::istringstream Ca(La), Cb(Lb);
		std::string Xa, Xb;
		while (true) {
			bool B_ca = (bool)std::getline(Ca, Xa, '\t'), B_cb = (bool)std::getline(Cb, Xb, '\t');
			if (!B_ca && !B_cb) break;
			if (B_ca != B_cb) {
				N_bad++;
				break;
			}
			if (Xa == Xb) continue;
			char *Ea, *Eb;
			double a = strtod(Xa.c_str(), &Ea), b = strtod(Xb.c_str(), &Eb);
			bool B_num = !*Ea && !*Eb && !Xa.empty() && !Xb.empty();
			if (B_num && fabs(a - b) <= R_rel * std::max(fabs(a), fabs(b))) continue;
			if (!N_bad && Sp_at) *Sp_at = "line " + std::to_string(N_line) + ": " + Xa + " vs " + Xb;
			N_bad++;
		}
	}
	return N_bad;
}

} // namespace

TEST(GeneRelatedness, FitBasisAndRelatednessRowsGiveOneTable)
{
	/* a copy of the traits with missing values: the analysed samples are
	 * then a subset, read at their positions of the relatedness rows */
	xScratch X_t;
	std::string S_miss = X_t.S_dir + "/traits_miss.txt";
	{
		std::ifstream H(S_geneDir + "/traits.txt");
		std::ofstream O(S_miss);
		std::string S_l;
		for (int N_l = 0; std::getline(H, S_l); N_l++) {
			std::istringstream C(S_l);
			std::vector<std::string> Sa;
			std::string S_c;
			while (C >> S_c) Sa.push_back(S_c);
			if (N_l && N_l % 17 == 0) Sa[3] = "-9";	/* Q */
			if (N_l && N_l % 23 == 0) Sa[4] = "-9";	/* AGE */
			for (size_t k = 0; k < Sa.size(); k++) O << (k ? " " : "") << Sa[k];
			O << "\n";
		}
	}
	const std::string S_traits = S_geneDir + "/traits.txt", S_kin = S_geneDir + "/kin.txt";
	struct {
		const char*	S_case;
		std::vector<std::string>	Sv;
	} Xa_case[] = {
		{ "continuous: SKAT, SKAT-O, family VT, Pedgene, VT, summaries",
			{ "--sampvar", S_traits, "--pname", "Q", "--cname", "AGE", "--cor", S_kin, "--genetest", "--skat",
				"--skato", "--famvt", "--pedgene", "--vt", "--nperm", "40", "--makerodvel", "--seed", "5" } },
		{ "continuous with missing phenotypes and covariates",
			{ "--sampvar", S_miss, "--pname", "Q", "--cname", "AGE", "--cor", S_kin, "--genetest", "--skato",
				"--famvt", "--pedgene" } },
		{ "binary: RODVEL, family CMC, KBAC, weighted sum",
			{ "--sampvar", S_traits, "--pname", "B", "--cor", S_kin, "--genetest", "--rodvel", "--pedcmc", "--kbac",
				"--wsum", "--nperm", "40", "--seed", "5" } },
		{ "binary: RODVELX (Phi^-1 itself)",
			{ "--sampvar", S_traits, "--pname", "B", "--cor", S_kin, "--genetest", "--rodvelx" } },
		{ "three phenotypes: --mfhet",
			{ "--sampvar", S_traits, "--pname", "Q,AGE,B", "--cor", S_kin, "--genetest", "--mfhet" } },
	};
	for (auto& C : Xa_case) {
		xGeneState Xb1 = geneRun(C.Sv, 1, true), Xb4 = geneRun(C.Sv, 4, true);
		xGeneState Xk1 = geneRun(C.Sv, 1, false), Xk4 = geneRun(C.Sv, 4, false);
		ASSERT_EQ(Xb1.N_status, 0) << C.S_case << "\n" << Xb1.S_err;
		ASSERT_EQ(Xk1.N_status, 0) << C.S_case << "\n" << Xk1.S_err;
		ASSERT_FALSE(Xk1.S_res.empty()) << C.S_case;
		/* each route the one it was meant to be */
		const char* S_basis = "taken from the null model's eigendecomposition";
		EXPECT_NE(Xb1.S_err.find(S_basis), std::string::npos) << C.S_case << ": the basis was not used";
		EXPECT_EQ(Xk1.S_err.find(S_basis), std::string::npos) << C.S_case << ": the basis was used";
		/* the thread count changes no bit */
		EXPECT_EQ(Xb1.S_res, Xb4.S_res) << C.S_case << ": basis, 1 and 4 threads";
		EXPECT_EQ(Xk1.S_res, Xk4.S_res) << C.S_case << ": rows, 1 and 4 threads";
		EXPECT_EQ(Xb1.Cp_P, Xb4.Cp_P) << C.S_case;
		EXPECT_EQ(Xk1.Cp_P, Xk4.Cp_P) << C.S_case;
		EXPECT_EQ(Xb1.M_phiInv, Xb4.M_phiInv) << C.S_case;
		EXPECT_EQ(Xk1.M_phiInv, Xk4.M_phiInv) << C.S_case;
		/* the two routes: the products to rounding, the table to its six
		 * printed digits (a last digit may round the other way) */
		EXPECT_LE(arrayDiff(Xb1.V_phiInvOne, Xk1.V_phiInvOne), 1e-10) << C.S_case << ": Phi^-1 1";
		EXPECT_LE(arrayDiff(Xb1.Cp_P, Xk1.Cp_P), 1e-10) << C.S_case << ": P";
		EXPECT_LE(arrayDiff(Xb1.Ra_yP, Xk1.Ra_yP), 1e-10) << C.S_case << ": P y";
		EXPECT_LE(arrayDiff(Xb1.M_phiInv, Xk1.M_phiInv), 1e-10) << C.S_case << ": Phi^-1";
		EXPECT_LE(arrayDiff(Xb1.V_phiDiag, Xk1.V_phiDiag), 1e-12) << C.S_case << ": diag(Phi)";
		ASSERT_EQ(Xb1.Ra_scal.size(), 4u) << C.S_case;
		for (size_t k = 0; k < 4; k++)
			EXPECT_LE(fabs(Xb1.Ra_scal[k] - Xk1.Ra_scal[k]), 1e-10 * std::max(1.0, fabs(Xk1.Ra_scal[k])))
				<< C.S_case << ": scalar " << k;
		std::string S_at;
		EXPECT_EQ(tableDiff(Xb1.S_res, Xk1.S_res, 1e-5, &S_at), 0u) << C.S_case << ": gene.res, " << S_at;
	}
}

TEST(GeneRelatedness, BasisWithZeroEigenvaluesLeavesTheRows)
{
	/* The relatedness from the fixture's 114 usable variants over 200
	 * samples is not positive semi-definite: the fit's basis, its negative
	 * eigenvalues set to 0, is not the matrix.  Where the options let the
	 * null model keep the matrix (--specdcmp) the tests read its rows, and
	 * give the table of the run without the basis; where they let it
	 * spend the matrix, the tests take the basis and say what it is */
	std::vector<std::string> Sv = { "--sampvar", S_geneDir + "/traits.txt", "--pname", "Q", "--cname", "AGE",
		"--genetest", "--skato", "--pedgene" };
	const char* S_basis = "taken from the null model's eigendecomposition";
	std::vector<std::string> Sv_keep = Sv;
	Sv_keep.push_back("--specdcmp");
	xGeneState Xb = geneRun(Sv_keep, 2, true), Xk = geneRun(Sv_keep, 2, false);
	ASSERT_EQ(Xb.N_status, 0) << Xb.S_err;
	ASSERT_EQ(Xk.N_status, 0) << Xk.S_err;
	EXPECT_EQ(Xb.S_err.find(S_basis), std::string::npos) << "the basis was used";
	EXPECT_EQ(Xb.S_res, Xk.S_res);
	EXPECT_EQ(Xb.Cp_P, Xk.Cp_P);
	xGeneState Xs = geneRun(Sv, 2, true);
	ASSERT_EQ(Xs.N_status, 0) << Xs.S_err;
	EXPECT_NE(Xs.S_err.find(S_basis), std::string::npos) << "the basis was not used";
	EXPECT_NE(Xs.S_err.find("not positive semi-definite ([33] of [200] eigenvalues are 0 or below)"),
		std::string::npos) << Xs.S_err;
	/* the basis with the eigenvalues as the matrix has them is the matrix:
	 * the table of its rows, negative eigenvalues and all */
	xGeneState Xu = geneRun(Sv, 2, true, true), Xr = geneRun(Sv, 2, false);
	ASSERT_EQ(Xu.N_status, 0) << Xu.S_err;
	EXPECT_NE(Xu.S_err.find(S_basis), std::string::npos) << "the basis was not used";
	EXPECT_LE(arrayDiff(Xu.V_phiInvOne, Xr.V_phiInvOne), 1e-9) << "Phi^-1 1";
	EXPECT_LE(arrayDiff(Xu.Cp_P, Xr.Cp_P), 1e-10) << "P";
	std::string S_at;
	EXPECT_EQ(tableDiff(Xu.S_res, Xr.S_res, 1e-5, &S_at), 0u) << "gene.res, " << S_at;
}
