// The developer self-tests: the matrix kernels they compare agree with
// numpy (tests/data/selftest/kernels.txt, made by make_kernels.py) and with
// each other at every size; test_matrix prints its labels per size, sets
// --nperm and gives the output prefix back; the t-distribution line
// carries the right probability; without any self-test option nothing
// happens.
#include <gtest/gtest.h>
#include "global/option.h"
#include "global/selftest.h"
#include "utils/matop.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "childrun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

using namespace PRAXEL;

namespace {

typedef std::vector<std::vector<double>> vMat;

std::map<std::string, vMat> loadKernels()
{
	std::map<std::string, vMat> Xm;
	std::ifstream H(std::string(KORVAN_TEST_DATA) + "/selftest/kernels.txt");
	std::string S_line;
	while (std::getline(H, S_line)) {
		if (S_line.empty() || S_line[0] == '#') continue;
		std::istringstream X_h(S_line);
		std::string S_name;
		size_t N_r = 0, N_c = 0;
		X_h >> S_name >> N_r >> N_c;
		vMat M(N_r, std::vector<double>(N_c));
		for (size_t i = 0; i < N_r; i++)
			for (size_t j = 0; j < N_c; j++) H >> M[i][j];
		std::getline(H, S_line);
		Xm[S_name] = M;
	}
	return Xm;
}

/* Aligned rows of a full matrix, or the lower triangle */
double** rows(const vMat& M, bool B_lower = false)
{
	size_t N = M.size();
	double** Ra = B_lower ? _sseSymMat((uint32_t)N) : _sseMatrix((uint32_t)N, (uint32_t)M[0].size());
	for (size_t i = 0; i < N; i++)
		for (size_t j = 0; j < (B_lower ? i + 1 : M[0].size()); j++) Ra[i][j] = M[i][j];
	return Ra;
}

/* Largest difference relative to the largest reference value; a lower
 * result is compared on its lower triangle */
double relDiff(double** Ra, const vMat& M_ref, bool B_lower = false)
{
	double R_max = 0, R_diff = 0;
	for (size_t i = 0; i < M_ref.size(); i++)
		for (size_t j = 0; j < (B_lower ? i + 1 : M_ref[i].size()); j++) {
			R_max = std::max(R_max, std::fabs(M_ref[i][j]));
			R_diff = std::max(R_diff, std::fabs(Ra[i][j] - M_ref[i][j]));
		}
	return R_diff / R_max;
}

TEST(SelfTest, KernelsAgreeWithNumpy)
{
	std::map<std::string, vMat> K = loadKernels();
	ASSERT_EQ(K.count("M1"), 1u);
	const uint32_t N = (uint32_t)K["M1"].size();
	double** M1 = rows(K["M1"]);
	double** M2 = rows(K["M2"]);
	double** S1 = rows(K["S1"], true);
	double** S2 = rows(K["S2"], true);
	double** Sm2 = rows(K["M2"], true);
	void* Vp = (void*)1;
	const struct { const char* S_ref; double** Ra; bool B_lower; } Xa[] = {
		{ "MM", sseMpM(M1, N, N, M2, N, N), false },
		{ "MtS", sseMtS(M2, N, N, S1, N), false },
		{ "MMt", sseMpMt(M1, N, N, M2, N, N), false },
		{ "AAt", sseMpMt(M2, N, N), false },
		{ "SM", sseSpM(S1, N, M2, N, N), false },
		{ "SMt", sseSpMt(S1, N, M2, N, N), false },
		{ "MS", sseMpS(M1, N, N, S2, N), false },
		{ "SS", sseSpS(S1, N, S2, N), false },
		{ "SS11", sseSpS(S1, N), true },
	};
	for (auto& X : Xa) {
		EXPECT_LT(relDiff(X.Ra, K[X.S_ref], X.B_lower), 1e-14) << X.S_ref;
		deallocMatrix(X.Ra, N, Vp);
	}
	/* the trace of M1 S M1', directly and through the product */
	double** R_msm = sseMSMt(M1, N, N, Sm2, N);
	double R_tr = 0;
	for (uint32_t i = 0; i < N; i++) R_tr += R_msm[i][i];
	deallocMatrix(R_msm, N, Vp);
	double R_ref = K["trMSMt"][0][0];
	EXPECT_LT(std::fabs(R_tr - R_ref) / R_ref, 1e-14);
	{
		cStdMatrix M_m1(N, N, M1, MATDEALLOC_NONE);
		cSymMatrix M_s(Sm2, N, 1);
		EXPECT_LT(std::fabs(M_m1.trMSMt(M_s) - R_ref) / R_ref, 1e-14);
	}
	/* the inverse of M1 M1' */
	{
		cSymMatrix M_mmt(sym_sseMpMt(M1, N, N), N);
		cSymMatrix* Mp_inv = M_mmt.inv();
		EXPECT_LT(relDiff(Mp_inv->get(), K["MMtinv"], true), 1e-8);
		delete Mp_inv;
	}
	for (double** Ra : { M1, M2, S1, S2, Sm2 }) deallocMatrix(Ra, N, Vp);
}

TEST(SelfTest, ChecksAgreeAtEverySize)
{
	for (uint32_t N : { 1u, 2u, 17u, 64u, 131u }) {
		std::vector<xSelfCheck> Xa = matrixChecks(N, false);
		EXPECT_EQ(Xa.size(), 9u);
		for (const xSelfCheck& X : Xa)
			EXPECT_LE(X.R_dist, 1e-24 * std::max(X.R_scale, 1.0)) << X.S_label << " at " << N;
	}
	for (const xSelfCheck& X : sparseChecks(50, false)) EXPECT_EQ(X.R_dist, 0.0) << X.S_label;
}

TEST(SelfTest, MatrixRunPrintsEachSizeAndKeepsThePrefix)
{
	char S_dir[] = "/tmp/korvan_stXXXXXX";
	ASSERT_NE(mkdtemp(S_dir), nullptr);
	std::string S_pre = std::string(S_dir) + "/res";
	for (int N_rep : { 1, 3 }) {
		xChildResult X = runChild([&]() {
			std::vector<std::string> Sv = { "--out", S_pre, "--verbose" };
			if (N_rep > 1) { Sv.push_back("--nperm"); Sv.push_back(std::to_string(N_rep)); }
			parseKorvanArgs({}, Sv);
			test_matrix({ 6, 9 }, 12);
			fprintf(stderr, "=out=%s =nperm=%d\n", OPT_STRING(out), OPT_NUMBER(nperm));
		});
		ASSERT_EQ(X.N_status, 0) << X.S_err;
		std::string S = X.S_err;
		size_t N_a = S.find("test_matrix() start"), N_s = S.find(" Diff sparse : "),
			N_6 = S.find(" --- SIZE 6 ---"), N_9 = S.find(" --- SIZE 9 ---"), N_e = S.find("test_matrix() end");
		EXPECT_TRUE(N_a < N_s && N_s < N_6 && N_6 < N_9 && N_9 < N_e && N_e != std::string::npos) << S;
		EXPECT_NE(S.find("=out=" + S_pre + " =nperm=" + std::to_string(N_rep)), std::string::npos) << S;
		if (N_rep == 1) {
			EXPECT_NE(S.find("\ttime(M1\241\277M2)       "), std::string::npos);
			EXPECT_NE(S.find("\tdiff(selfSS,SS)  = "), std::string::npos);
		} else {
			EXPECT_EQ(S.find("\tdiff("), std::string::npos);
			EXPECT_NE(S.find("\tSS\t"), std::string::npos);
		}
	}
	/* the matrices of a size are named by it */
	std::ifstream H(S_pre + "_9.m1");
	EXPECT_TRUE(H.good());
	if (system((std::string("rm -rf ") + S_dir).c_str())) {}
}

TEST(SelfTest, OptionsOfTheOtherChecks)
{
	std::map<std::string, vMat> K = loadKernels();
	char S_want[64];
	snprintf(S_want, sizeof(S_want), "t-distribution x 2 df 1 : %g", K["pT_2_1"][0][0]);
	const struct { const char* S_opt; int N_rc; std::vector<std::string> Sv_msg; } Xa[] = {
		{ "--testmatfunc", 1, { S_want, "--testmatfunc cannot performed without R functionality" } },
		{ "--testmatclass", 1, { "--testmatclass cannot performed without R functionality" } },
		{ "--testfunc", 0, { "false\n", "SSE diff = ", "Testing size [9876540]..." } },
		{ "--seed", 0, {} },
	};
	/* the function test fetches from the reference server and writes a
	 * container file: a closed port on this machine and a scratch folder */
	char S_dir[] = "/tmp/korvan_selftest_XXXXXX";
	ASSERT_TRUE(mkdtemp(S_dir));
	for (auto& C : Xa) {
		xChildResult X = runChild([&]() {
			setenv("KORVAN_REFHOST", "127.0.0.1:9", 1);
			if (chdir(S_dir)) _exit(9);
			std::vector<std::string> Sv = { C.S_opt };
			if (!strcmp(C.S_opt, "--seed")) Sv.push_back("3");
			if (!strcmp(C.S_opt, "--testfunc")) Sv.insert(Sv.end(), { "--out", "st" });
			parseKorvanArgs({}, Sv);
			fprintf(stderr, "=begin\n");
			test();
		});
		EXPECT_EQ(X.N_status, C.N_rc) << C.S_opt << X.S_err;
		for (const std::string& S : C.Sv_msg)
			EXPECT_NE(X.S_err.find(S), std::string::npos) << C.S_opt << ": " << S << "\n" << X.S_err;
		if (C.Sv_msg.empty()) {	/* no self-test asked: nothing printed */
			EXPECT_EQ(X.S_err.substr(X.S_err.find("=begin\n") + 7), "");
		}
	}
	/* the container: a root, an ICOR chunk and a 100 x 100 MTRX of floats */
	std::ifstream H(std::string(S_dir) + "/st.hoho", std::ios::binary | std::ios::ate);
	EXPECT_TRUE(H.good());
	EXPECT_EQ((long)H.tellg(), 40088L);
	if (system((std::string("rm -rf ") + S_dir).c_str())) {}
}

} // namespace
