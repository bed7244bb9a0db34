// Simple QLS test with a given relatedness matrix: the fixture
// tests/data/tdt/fx (families, four samples without phenotype, about 2%
// missing genotypes) with K = fx.kin (twice the pedigree kinship) against
// the numpy computation of make_qls.py (qls_ref.tsv): every sample with a
// phenotype, and --avail (K restricted per variant).  The table keeps six
// significant digits: the tolerance is half a unit of the sixth.
#include <gtest/gtest.h>
#include "utils/pvalue.h"
#include "analyses/famstr.h"
#include "analyses/ppp.h"
#include "analyses/qls.h"
#include "global/analysis.h"
#include "global/io.h"
#include "global/option.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "childrun.h"

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

TEST(QLS, StatisticIsTwoSidedAndNAWithoutSpread)
{
	struct { double R_wg, R_p, R_q, R_stat, R_pv; } Xa[] = {
		/* STAT = wg / sqrt(2 p (1 - p) q); P = 2 Phi(-|STAT|) = erfc(|STAT| / sqrt 2) */
		{ 1.96 * sqrt(2 * 0.2 * 0.8 * 3.0), 0.2, 3.0, 1.96, 0.04999579029644087 },
		{ -1.96 * sqrt(2 * 0.2 * 0.8 * 3.0), 0.2, 3.0, -1.96, 0.04999579029644087 },
		{ 0.0, 0.3, 2.0, 0.0, 1.0 },
		{ 1.0, 0.0, 2.0, NAN, NAN },
		{ 1.0, 1.0, 2.0, NAN, NAN },
		{ 1.0, NAN, 2.0, NAN, NAN },
		{ 1.0, 0.3, 0.0, NAN, NAN },
	};
	for (auto& X : Xa) {
		double R_s, R_p;
		qlsStat(X.R_wg, X.R_p, X.R_q, &R_s, &R_p);
		if (std::isnan(X.R_stat)) {
			EXPECT_TRUE(std::isnan(R_s) && std::isnan(R_p)) << X.R_wg << " " << X.R_p << " " << X.R_q;
			continue;
		}
		EXPECT_NEAR(R_s, X.R_stat, 1e-12);
		EXPECT_NEAR(R_p, X.R_pv, 1e-12);
	}
	/* STAT 40: 2 Phi(-40) lies below the smallest double and is carried as
	 * its logarithm (mpmath: log erfc(40 / sqrt 2) = -803.91529483319384) */
	double R_s, R_p;
	qlsStat(40.0 * sqrt(2 * 0.2 * 0.8 * 3.0), 0.2, 3.0, &R_s, &R_p);
	EXPECT_TRUE(pvalIsLog(R_p));
	EXPECT_NEAR(pvalLog(R_p), -803.91529483319384, 1e-10);
}

TEST(QLS, ProjectionRemovesTheMeanUnderAnyK)
{
	/* P 1 = 0: a phenotype shifted by a constant keeps w and q */
	const uint32_t N = 4;
	double** Ra_inv = _sseSymMat(N);
	/* K^-1 (numpy.linalg.inv) of K = [1 .5 .5 0; .5 1 .5 0; .5 .5 1 .25;
	 * 0 0 .25 1], lower triangle */
	const double Ra_ki[N][N] = {
		{ 1.517241379310345 },
		{ -0.4827586206896552, 1.5172413793103448 },
		{ -0.5517241379310345, -0.5517241379310344, 1.6551724137931032 },
		{ 0.13793103448275862, 0.1379310344827586, -0.4137931034482758, 1.103448275862069 } };
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j <= i; j++) Ra_inv[i][j] = Ra_ki[i][j];
	double Ra_y[N] = { 1, 0, 0, 1 }, Ra_y5[N] = { 6, 5, 5, 6 };
	double Ra_w[N], Ra_w5[N];
	double R_q = qlsProject(Ra_inv, Ra_y, N, Ra_w);
	double R_q5 = qlsProject(Ra_inv, Ra_y5, N, Ra_w5);
	EXPECT_NEAR(R_q, R_q5, 1e-12);
	double R_sum = 0;
	for (uint32_t i = 0; i < N; i++) {
		EXPECT_NEAR(Ra_w[i], Ra_w5[i], 1e-12);
		R_sum += Ra_w[i];
	}
	EXPECT_NEAR(R_sum, 0.0, 1e-12);
	/* under K = I: w = y - mean */
	R_q = qlsProject(NULL, Ra_y, N, Ra_w);
	EXPECT_NEAR(R_q, 1.0, 1e-15);
	EXPECT_NEAR(Ra_w[0], 0.5, 1e-15);
	EXPECT_NEAR(Ra_w[1], -0.5, 1e-15);
	deallocMatrix(Ra_inv, N, (void*)1);
}

/* Runs the test on fx with K = fx.kin; compares the table with the
 * reference columns STAT_<form>, P_<form>; exits 3 on a mismatch */
xChildResult runFx(bool B_avail)
{
	return runChild([=]() {
		std::string S_pre = std::string(KORVAN_TEST_DATA) + "/tdt/";
		std::string S_out = testing::TempDir() + (B_avail ? "qls_avail" : "qls_def");
		std::vector<std::string> Sv = { "--bed", S_pre + "fx", "--qls", "--out", S_out };
		if (B_avail) Sv.push_back("--avail");
		parseKorvanArgs({ "--quiet" }, Sv);
		cIO* Cp_IO = qzInitDataImpl();
		Cp_anaFamStr = newFamStr(Cp_IO);
		Cp_anaFamStr->run();
		cPPPAnalysisV2* Cp_ppp = (cPPPAnalysisV2*)getPPP(Cp_IO);
		/* K in data order from the .fam-ordered text matrix */
		std::vector<std::string> Sa_key;
		{
			std::ifstream H(S_pre + "fx.fam");
			std::string S_f, S_i, S_rest;
			while (H >> S_f >> S_i && std::getline(H, S_rest)) Sa_key.push_back(S_f + "\t" + S_i);
		}
		std::vector<std::vector<double>> Ra_txt;
		{
			std::ifstream H(S_pre + "fx.kin");
			std::string S_line;
			while (std::getline(H, S_line)) {
				std::istringstream H_l(S_line);
				std::vector<double> Ra_r;
				double R;
				while (H_l >> R) Ra_r.push_back(R);
				Ra_txt.push_back(Ra_r);
			}
		}
		std::map<std::string, size_t> Xm_pos;
		for (size_t i = 0; i < Sa_key.size(); i++) Xm_pos[Sa_key[i]] = i;
		uint32_t N_s = Cp_IO->sizeSample();
		std::vector<size_t> Na_txt(N_s);
		for (uint32_t r = 0; r < N_s; r++) {
			xSample* Xp = Cp_IO->getSample()[r];
			Na_txt[Xp->N_idx] = Xm_pos.at(Xp->S_FIID + "\t" + Xp->S_IID);
		}
		double** Ra_k = _sseMatrix(N_s, N_s);
		for (uint32_t a = 0; a < N_s; a++)
			for (uint32_t b = 0; b < N_s; b++) Ra_k[a][b] = Ra_txt[Na_txt[a]][Na_txt[b]];
		{
			cQlsAnalysis C_q(Cp_IO, Cp_ppp, NULL);
			C_q.runWith(Ra_k);
		}
		/* reference columns of the form */
		std::map<std::string, std::pair<std::string, std::string>> Xm_ref;
		{
			std::ifstream H(S_pre + "qls_ref.tsv");
			std::string S_line;
			std::getline(H, S_line);
			while (std::getline(H, S_line)) {
				std::istringstream H_l(S_line);
				std::string S_c[8];
				for (auto& S : S_c) H_l >> S;
				Xm_ref[S_c[0]] = B_avail ? std::make_pair(S_c[4], S_c[5]) : std::make_pair(S_c[2], S_c[3]);
			}
		}
		int N_bad = 0, N_rows = 0;
		std::ifstream H(S_out + ".simple.qls.res");
		std::string S_line;
		std::getline(H, S_line);
		if (S_line != "CHR\tVARIANT\tPOS\tALT\tSTAT\tP_QLS") N_bad++;
		while (std::getline(H, S_line)) {
			std::istringstream H_l(S_line);
			std::string S_chr, S_nm, S_pos, S_alt, S_st, S_pv;
			H_l >> S_chr >> S_nm >> S_pos >> S_alt >> S_st >> S_pv;
			N_rows++;
			auto X_r = Xm_ref.at(S_nm);
			for (int c = 0; c < 2; c++) {
				const std::string& S_o = c ? S_pv : S_st;
				const std::string& S_w = c ? X_r.second : X_r.first;
				bool B_ok = S_o == "NA" || S_w == "NA" ? S_o == S_w
					: fabs(std::stod(S_o) - std::stod(S_w)) <= 5e-6 * fabs(std::stod(S_w)) + 1e-12;
				if (!B_ok) {
					fprintf(stderr, "CHECK FAILED %s %s: %s, want %s\n", S_nm.c_str(), c ? "P" : "STAT", S_o.c_str(),
						S_w.c_str());
					N_bad++;
				}
			}
		}
		if (N_rows != 300) N_bad++;
		deallocMatrix(Ra_k, N_s, (void*)1);
		fflush(stderr);
		_exit(N_bad ? 3 : 0);
	});
}

TEST(QLS, RelatednessMatrixMatchesTheDefinition)
{
	xChildResult X = runFx(false);
	EXPECT_EQ(X.N_status, 0) << X.S_err;
}

TEST(QLS, AvailableSamplesPerVariantMatchTheDefinition)
{
	xChildResult X = runFx(true);
	EXPECT_EQ(X.N_status, 0) << X.S_err;
}

/* --avail's projections over a base less a few samples (cQlsSubsets)
 * against a new inverse of each restricted matrix and qlsProject, for K
 * positive definite (trios: 1 on the diagonal, 0.5 parent-child), K
 * invertible with negative eigenvalues (the trios' K plus 0.4 times the
 * off-diagonal part of an empirical one, like an empirical relatedness)
 * and K positive semi-definite of rank 30 (Z Z' / 30 over 60 samples):
 * no sample out, one, a whole trio, random sets, the same set twice in a
 * row, and more out than in.  The closed forms agree with the new inverse
 * to 1e-9 of the largest |w|; the counters say which way each subset
 * went.  In a child: the generalised inverse switches --ginv on */
TEST(QLS, AvailSubsetsAgreeWithANewInverse)
{
	xChildResult X = runChild([]() {
		const uint32_t N = 60;
		std::mt19937 H_rng(17);
		std::normal_distribution<double> H_n(0.0, 1.0);
		auto empirical = [&](uint32_t M, std::vector<double>& Ra_k) {
			std::vector<double> Ra_z((size_t)N * M);
			for (auto& z : Ra_z) z = H_n(H_rng);
			Ra_k.assign((size_t)N * N, 0.0);
			for (uint32_t a = 0; a < N; a++)
				for (uint32_t b = 0; b < N; b++) {
					double R_s = 0;
					for (uint32_t k = 0; k < M; k++) R_s += Ra_z[(size_t)a * M + k] * Ra_z[(size_t)b * M + k];
					Ra_k[(size_t)a * N + b] = R_s / M;
				}
		};
		std::vector<double> Ra_ped((size_t)N * N, 0.0), Ra_e, Ra_ind, Ra_low;
		for (uint32_t a = 0; a < N; a++) {
			Ra_ped[(size_t)a * N + a] = 1.0;
			if (a % 3 == 2)
				for (uint32_t p = a - 2; p < a; p++) Ra_ped[(size_t)a * N + p] = Ra_ped[(size_t)p * N + a] = 0.5;
		}
		empirical(40, Ra_e);
		Ra_ind = Ra_ped;
		for (uint32_t a = 0; a < N; a++)
			for (uint32_t b = 0; b < N; b++)
				if (a != b) Ra_ind[(size_t)a * N + b] += 0.4 * Ra_e[(size_t)a * N + b];
		empirical(30, Ra_low);
		std::vector<double> Ra_y(N);
		for (auto& y : Ra_y) y = H_n(H_rng);
		/* the base: every other data row of a dataset of 2N samples */
		std::vector<uint32_t> Na_rows(N);
		for (uint32_t i = 0; i < N; i++) Na_rows[i] = 2 * i + 1;
		/* subsets, and how each must go: 'c' closed form, 'i' a new
		 * inverse, 'r' the previous subset's, '0' the base */
		std::vector<std::vector<uint32_t>> Na_sets = {
			{}, { 7 }, { 9, 10, 11 }, { 9, 10, 11 }, { 0, 13, 26, 39, 52 }, {}, { 59 },
		};
		std::vector<uint32_t> Na_rand;
		for (uint32_t i = 0; i < N; i++) if (H_rng() % 8 == 0) Na_rand.push_back(i);
		Na_sets.push_back(Na_rand);
		std::vector<uint32_t> Na_most;
		for (uint32_t i = 0; i < N; i++) if (i % 5 != 0) Na_most.push_back(i);
		Na_sets.push_back(Na_most);
		const char* Sa_way = "0ccrc0cci";
		int N_bad = 0;
		const std::vector<double>* Ra_ks[3] = { &Ra_ped, &Ra_ind, &Ra_low };
		const char* Sa_name[3] = { "positive definite", "indefinite", "singular" };
		for (int f = 0; f < 3; f++) {
			/* K by data row over 2N rows (the even rows unused) */
			double** Ra_cor = _sseMatrix(2 * N, 2 * N);
			for (uint32_t a = 0; a < N; a++)
				for (uint32_t b = 0; b < N; b++) Ra_cor[2 * a + 1][2 * b + 1] = (*Ra_ks[f])[(size_t)a * N + b];
			cQlsSubsets C_s(Ra_cor, Na_rows.data(), Ra_y.data(), N);
			for (size_t t = 0; t < Na_sets.size(); t++) {
				const std::vector<uint32_t>& Na_m = Na_sets[t];
				uint32_t m = (uint32_t)Na_m.size(), n = N - m;
				/* the way a singular K's subset goes: a new inverse when it
				 * keeps fewer than 8 more samples than K's rank */
				char C_want = Sa_way[t];
				if (f == 2 && C_want == 'c' && n < 30 + 8) C_want = 'i';
				uint32_t Na_before[3] = { C_s.N_closed, C_s.N_inverted, C_s.N_reused };
				std::vector<double> Ra_w(n);
				double R_q = C_s.project(Na_m.data(), m, Ra_w.data());
				char C_got = C_s.N_closed > Na_before[0] ? 'c' : C_s.N_inverted > Na_before[1] ? 'i'
					: C_s.N_reused > Na_before[2] ? 'r' : '0';
				if (C_got != C_want) {
					fprintf(stderr, "CHECK FAILED %s set %zu: went '%c', want '%c'\n", Sa_name[f], t, C_got, C_want);
					N_bad++;
				}
				/* the new inverse over the samples kept */
				cSymMatrix M_k(n);
				std::vector<double> Ra_ys, Ra_wr(n);
				std::vector<uint32_t> Na_s;
				for (uint32_t i = 0, k = 0; i < N; i++) {
					if (k < m && Na_m[k] == i) { k++; continue; }
					Na_s.push_back(i);
					Ra_ys.push_back(Ra_y[i]);
				}
				for (uint32_t a = 0; a < n; a++)
					for (uint32_t b = 0; b <= a; b++) M_k.get()[a][b] = (*Ra_ks[f])[(size_t)Na_s[a] * N + Na_s[b]];
				cSymMatrix* Mp_inv = M_k.inv();
				double R_qr = qlsProject(Mp_inv->get(), Ra_ys.data(), n, Ra_wr.data());
				delete Mp_inv;
				double R_max = 0, R_d = 0;
				for (uint32_t j = 0; j < n; j++) {
					R_max = std::max(R_max, fabs(Ra_wr[j]));
					R_d = std::max(R_d, fabs(Ra_w[j] - Ra_wr[j]));
				}
				if (!(R_d <= 1e-9 * R_max) || !(fabs(R_q - R_qr) <= 1e-9 * fabs(R_qr))) {
					fprintf(stderr, "CHECK FAILED %s set %zu: |dw| %g of %g, q %.17g, want %.17g\n", Sa_name[f], t,
						R_d, R_max, R_q, R_qr);
					N_bad++;
				}
			}
			if (f == 2 && C_s.rank() != 30) {
				fprintf(stderr, "CHECK FAILED singular K: rank %u, want 30\n", C_s.rank());
				N_bad++;
			}
			deallocMatrix(Ra_cor, 2 * N, (void*)1);
		}
		fflush(stderr);
		_exit(N_bad ? 3 : 0);
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
}

} // namespace
