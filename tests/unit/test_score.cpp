// The variance-component model and the score test on the simulated family
// fixture of tests/data/score (make_score.py: 90 nuclear families, h^2 0.5
// and 0.2, one sample without its covariate), with its pedigree
// relatedness handed to the null model directly:
//  - REML estimates, fixed effects and their sampling variances against the
//    dense-numpy REML of make_score.py and GEMMA's null model
//    (make_gemma.sh);
//  - the score statistic against g'Py / sqrt(g'Pg) computed directly, and
//    GEMMA's score-test p-values;
//  - the spectral fit and ML against the same optimum, the identity
//    relatedness, the likelihood-ratio test's degrees of freedom, the
//    prediction table and identical tables for 1 and 4 threads.
// Each case runs in a child process in a folder of its own.
#include <gtest/gtest.h>
#include "analyses/score.h"
#include "analyses/emai.h"
#include "analyses/famstr.h"
#include "global/analysis.h"
#include "global/io.h"
#include "global/option.h"

#include <algorithm>
#include "global/worker.h"
#include "utils/memmgr.h"
#include "childrun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

const std::string S_dataDir = std::string(KORVAN_TEST_DATA) + "/score";

typedef std::vector<std::vector<std::string>> tTable;

tTable readTsv(const std::string& S_path, bool B_skipComment = true)
{
	tTable X;
	std::ifstream H(S_path);
	std::string S_line;
	while (std::getline(H, S_line)) {
		if (B_skipComment && !S_line.empty() && S_line[0] == '#') continue;
		std::vector<std::string> Sa;
		std::istringstream H_l(S_line);
		std::string S_t;
		while (std::getline(H_l, S_t, '\t')) Sa.push_back(S_t);
		X.push_back(Sa);
	}
	return X;
}

std::string slurp(const std::string& S_path)
{
	std::ifstream H(S_path);
	std::stringstream S;
	S << H.rdbuf();
	return S.str();
}

std::string tmpDir(const char* S_tag)
{
	const char* S_base = getenv("TEST_TMPDIR");
	std::string S = std::string(S_base ? S_base : "/tmp/") + "korvan_score_" + S_tag + "_" +
		std::to_string(getpid());
	std::string S_cmd = "rm -rf '" + S + "' && mkdir -p '" + S + "'";
	if (system(S_cmd.c_str())) return "";
	return S;
}

/* The null model (and the score test with --scoretest) on the fixture with
 * its pedigree relatedness (or the identity), in folder S_dir */
xChildResult runModel(const std::string& S_dir, std::vector<std::string> Sv_extra, int N_thread,
	bool B_identity = false, const char* S_traits = "traits.txt", const char* S_cov = "AGE")
{
	return runChild([=]() {
		if (chdir(S_dir.c_str())) _exit(9);
		std::vector<std::string> Sv = { "--bed", S_dataDir + "/fam", "--sampvar", S_dataDir + "/" + S_traits,
			"--pname", "Y,Z", "--cname", S_cov, "--thread", std::to_string(N_thread), "--out", "res" };
		Sv.insert(Sv.end(), Sv_extra.begin(), Sv_extra.end());
		parseKorvanArgs({ "--quiet" }, Sv);
		WORKER()->init(N_thread);
		cIO* Cp_IO = qzInitDataImpl();
		Cp_anaFamStr = newFamStr(Cp_IO);
		Cp_anaFamStr->run();
		uint32_t n = Cp_IO->sizeSample();
		double** Ra_K = _sseMatrix(n, n);
		std::ifstream H(S_dataDir + "/kin.txt");
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) H >> Ra_K[i][j];
		cTestScoreAnalysis* Cp = new cTestScoreAnalysis(Cp_IO, B_identity ? NULL : Ra_K,
			(cFamStrAnalysis*)Cp_anaFamStr, OPT_ENABLED(ml) ? 0 : 1);
		Cp->run();
		delete Cp;
		deallocMatrix(Ra_K, n, (void*)1);
	});
}

/* poly.est.res as name -> values per phenotype */
std::map<std::string, std::vector<double>> readEst(const std::string& S_path)
{
	std::map<std::string, std::vector<double>> X;
	for (auto& Sa : readTsv(S_path)) {
		if (Sa.empty() || Sa[0] == "ESTNAME" || Sa[0] == "ESTMETHOD") continue;
		for (size_t k = 1; k < Sa.size(); k++) X[Sa[0]].push_back(atof(Sa[k].c_str()));
	}
	return X;
}

double relDiff(double a, double b) { return fabs(a - b) / std::max(fabs(b), 1e-300); }

struct xFixture {
	std::string	S_dir;
	std::map<std::string, std::vector<double>> X_est;
	tTable		X_score;
};

/* One REML run with the score test, shared by the checks below */
const xFixture& remlRun()
{
	static xFixture X;
	if (!X.S_dir.empty()) return X;
	X.S_dir = tmpDir("reml");
	xChildResult R = runModel(X.S_dir, { "--scoretest" }, 1);
	EXPECT_EQ(R.N_status, 0) << R.S_err;
	X.X_est = readEst(X.S_dir + "/res.poly.est.res");
	X.X_score = readTsv(X.S_dir + "/res.scoretest.res");
	return X;
}

} // namespace

TEST(VarianceComponents, RemlMatchesDenseReferenceAndGemma)
{
	const xFixture& X = remlRun();
	tTable Xr = readTsv(S_dataDir + "/ref_reml.tsv");
	ASSERT_EQ(Xr.size(), 3u);
	/* record name, reference column, relative tolerance */
	struct { const char* S_est; int N_col; double R_tol; } Xa[] = {
		{ "sig2", 1, 1e-5 }, { "sig2g", 2, 1e-5 }, { "h^2", 3, 1e-5 }, { "beta_0", 4, 1e-5 },
		{ "beta_1", 5, 1e-5 }, { "Var(sig2)", 6, 1e-4 }, { "Var(sig2g)", 7, 1e-4 }, { "Var(h^2)", 8, 1e-4 },
	};
	for (int p = 0; p < 2; p++)
		for (auto& C : Xa) {
			ASSERT_EQ(X.X_est.count(C.S_est), 1u) << C.S_est;
			ASSERT_EQ(X.X_est.at(C.S_est).size(), 2u);
			double R_want = atof(Xr[p + 1][C.N_col].c_str());
			EXPECT_LT(relDiff(X.X_est.at(C.S_est)[p], R_want), C.R_tol)
				<< Xr[p + 1][0] << " " << C.S_est << " " << X.X_est.at(C.S_est)[p] << " vs " << R_want;
		}
	/* GEMMA's null model of Y: vg 0.815723, ve 1.07794 (gemma_null.txt) */
	EXPECT_LT(relDiff(X.X_est.at("sig2g")[0], 0.815723), 2e-6);
	EXPECT_LT(relDiff(X.X_est.at("sig2")[0], 1.07794), 5e-6);
	std::string S_tab = slurp(X.S_dir + "/res.poly.est.res");
	EXPECT_EQ(S_tab.rfind("ESTNAME\tY\tZ\nESTMETHOD\tREML\tREML\nsig2\t", 0), 0u) << S_tab;
}

TEST(ScoreTest, StatisticMatchesDirectFormulaAndGemma)
{
	const xFixture& X = remlRun();
	tTable Xr = readTsv(S_dataDir + "/ref_score.tsv");
	tTable Xg = readTsv(S_dataDir + "/gemma_score.tsv");
	ASSERT_EQ(X.X_score.size(), Xr.size());
	ASSERT_EQ(X.X_score[0].size(), 7u);
	EXPECT_EQ(X.X_score[0][4], "NMISS");
	EXPECT_EQ(X.X_score[0][5], "STAT_RAO");
	std::map<std::string, double> Xm_gemma;
	for (size_t i = 1; i < Xg.size(); i++) Xm_gemma[Xg[i][0]] = atof(Xg[i][1].c_str());
	int N_gemma = 0;
	for (size_t i = 1; i < Xr.size(); i++) {
		const std::vector<std::string>& Sa = X.X_score[i];
		ASSERT_EQ(Sa[1], Xr[i][0]);
		if (Xr[i][1] == "NA") {
			/* monomorphic among founders: not tested */
			EXPECT_EQ(Sa[4], "0");
			EXPECT_EQ(Sa[5], "NA");
			EXPECT_EQ(Sa[6], "NA");
			continue;
		}
		double R_stat = atof(Sa[5].c_str()), R_p = atof(Sa[6].c_str());
		/* the table holds 6 significant digits */
		double R_want = atof(Xr[i][1].c_str());
		EXPECT_LT(fabs(R_stat - R_want), 1e-5 * R_want + 1e-8) << Sa[1];
		EXPECT_LT(relDiff(R_p, erfc(sqrt(R_stat / 2))), 1e-4) << Sa[1];
		/* GEMMA imputes a missing genotype by the analysed samples' mean and
		 * refers its statistic to an F distribution: compare the variants
		 * without missing genotypes, on the p-value scale */
		if (Sa[4] == "0" && Xm_gemma.count(Sa[1])) {
			double R_pg = Xm_gemma[Sa[1]];
			EXPECT_LT(fabs(log10(R_p) - log10(R_pg)), 0.02 * (1 - log10(R_pg))) << Sa[1] << " " << R_p
				<< " vs GEMMA " << R_pg;
			N_gemma++;
		}
	}
	EXPECT_GT(N_gemma, 200);
}

TEST(ScoreTest, SameTableForOneAndFourThreads)
{
	const xFixture& X = remlRun();
	std::string S_dir = tmpDir("thr4");
	xChildResult R = runModel(S_dir, { "--scoretest", "--kinship" }, 4);
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	std::string S_dir1 = tmpDir("thr1");
	R = runModel(S_dir1, { "--scoretest", "--kinship" }, 1);
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	std::string S_a = slurp(S_dir + "/res.scoretest.res"), S_b = slurp(S_dir1 + "/res.scoretest.res");
	EXPECT_FALSE(S_a.empty());
	EXPECT_EQ(S_a, S_b);
	/* the Rao columns do not depend on --kinship's extra columns */
	tTable Xk = readTsv(S_dir + "/res.scoretest.res");
	ASSERT_EQ(Xk.size(), X.X_score.size());
	EXPECT_EQ(Xk[0][5], "STAT_GEN");
	for (size_t i = 1; i < Xk.size(); i++) EXPECT_EQ(Xk[i][7], X.X_score[i][5]);
}

TEST(VarianceComponents, SpectralAndMlFits)
{
	const xFixture& X = remlRun();
	/* --specdcmp reaches the REML optimum by its Newton search on delta */
	std::string S_sd = tmpDir("sd");
	xChildResult R = runModel(S_sd, { "--specdcmp", "--makeblup", "--heritability" }, 1);
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	auto Xs = readEst(S_sd + "/res.poly.est.res");
	for (const char* S : { "sig2", "sig2g", "beta_0", "beta_1" })
		for (int p = 0; p < 2; p++) EXPECT_LT(relDiff(Xs[S][p], X.X_est.at(S)[p]), 1e-4) << S << p;
	tTable Xb = readTsv(S_sd + "/res.SD.blup");
	ASSERT_EQ(Xb.size(), 360u);	/* header and 359 analysed samples */
	EXPECT_EQ(Xb[0], (std::vector<std::string>{ "FID", "IID", "BLUP_Y", "PRED_Y", "BLUP_Z", "PRED_Z" }));
	/* the sample without AGE (F3 M) has no row */
	for (auto& Sa : Xb) EXPECT_FALSE(Sa[0] == "F3" && Sa[1] == "M");

	/* ML: a smaller genetic variance than REML, table marked ML */
	std::string S_ml = tmpDir("ml");
	R = runModel(S_ml, { "--ml", "--heritability" }, 1);
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	auto Xm = readEst(S_ml + "/res.poly.est.res");
	EXPECT_NE(slurp(S_ml + "/res.poly.est.res").find("ESTMETHOD\tML\tML\n"), std::string::npos);
	for (int p = 0; p < 2; p++) {
		EXPECT_LT(Xm["sig2g"][p], X.X_est.at("sig2g")[p]);
		EXPECT_GT(Xm["sig2g"][p], 0.5 * X.X_est.at("sig2g")[p]);
	}
}

TEST(VarianceComponents, IdentityRelatednessGivesNoGeneticComponent)
{
	std::string S_dir = tmpDir("idt");
	xChildResult R = runModel(S_dir, { "--heritability" }, 1, true);
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	EXPECT_NE(R.S_err.find("Found that X is independent, sig2g is set to 0"), std::string::npos) << R.S_err;
	auto X = readEst(S_dir + "/res.poly.est.res");
	EXPECT_EQ(X["sig2g"][0], 0);
	EXPECT_EQ(X["h^2"][0], 0);
	/* sig2 = RSS / (n - q - 1) of the least-squares fit of Y, n = 359 */
	tTable Xt = readTsv(S_dataDir + "/traits.txt");
	double Sy = 0, Sa = 0, Syy = 0, Saa = 0, Say = 0, n = 0;
	for (size_t i = 1; i < Xt.size(); i++) {
		std::istringstream H(Xt[i][0]);
		std::string S_f, S_i;
		double y, z, a;
		H >> S_f >> S_i >> y >> z >> a;
		if (a == -9) continue;
		Sy += y; Sa += a; Syy += y * y; Saa += a * a; Say += a * y; n++;
	}
	double R_b = (Say - Sa * Sy / n) / (Saa - Sa * Sa / n);
	double R_rss = (Syy - Sy * Sy / n) - R_b * (Say - Sa * Sy / n);
	EXPECT_LT(relDiff(X["sig2"][0], R_rss / (n - 3)), 5e-6);
	EXPECT_LT(relDiff(X["beta_1"][0], R_b), 5e-6);
}

TEST(VarianceComponents, LogLikelihoodIsOneDefinitionOnEveryFitPath)
{
	/* "logL" is the full ML or REML log-likelihood at the reported
	 * estimates whichever fit gave them: the dense-numpy maximum of
	 * make_loglik.py (make_weighted.py with weights), and for REML GEMMA's
	 * null model of Y (gemma_null.txt: REMLE -610.805; its "MLE" line is
	 * 0.49 above the ML maximum of both numpy computations, so not used) */
	/* case and phenotype -> sig2, sig2g, logL */
	std::map<std::string, std::vector<double>> Xm_ref;
	for (auto& Sa : readTsv(S_dataDir + "/ref_loglik.tsv"))
		if (Sa.size() == 5 && Sa[0] != "CASE")
			Xm_ref[Sa[0] + " " + Sa[1]] = { atof(Sa[2].c_str()), atof(Sa[3].c_str()), atof(Sa[4].c_str()) };
	tTable Xw = readTsv(S_dataDir + "/ref_wreml.tsv");
	ASSERT_EQ(Xw.size(), 3u);
	for (int p = 0; p < 2; p++)
		Xm_ref[std::string("WREML ") + Xw[p + 1][0]] = { atof(Xw[p + 1][1].c_str()), atof(Xw[p + 1][2].c_str()),
			atof(Xw[p + 1][6].c_str()) };
	ASSERT_EQ(Xm_ref.size(), 8u);
	const std::string S_w = S_dataDir + "/weights.txt";
	/* the switch to the spectral fit, whose estimates are sound, is shown
	 * with --verbose only */
	const char* S_note = "[1]th phenotype did not converge by the average-information fit; the spectral fit "
		"(the same REML maximum, found on the eigenbasis of the relatedness) gave its estimates, which can be used";
	struct xCase {
		const char*					S_tag;
		std::vector<std::string>	Sv_opt;
		const char*					S_ref;
		bool						B_identity;
		bool						B_refit;	/* the iterative fit fails, the spectral one follows */
	} Xa[] = {
		{ "llai", {}, "REML", false, false },
		{ "llsd", { "--specdcmp" }, "REML", false, false },
		{ "llfb", { "--aithr", "1e-300" }, "REML", false, true },
		{ "llfbv", { "--aithr", "1e-300", "--verbose" }, "REML", false, true },
		{ "llnr", { "--ml" }, "ML", false, false },
		{ "llsdml", { "--ml", "--specdcmp" }, "ML", false, false },
		{ "llwai", { "--sampleweight", S_w }, "WREML", false, false },
		{ "llwsd", { "--sampleweight", S_w, "--specdcmp" }, "WREML", false, false },
		{ "llidt", {}, "IDENTITY", true, false },
	};
	for (const xCase& C : Xa) {
		std::string S_dir = tmpDir(C.S_tag);
		std::vector<std::string> Sv = C.Sv_opt;
		Sv.push_back("--heritability");
		xChildResult R = runModel(S_dir, Sv, 1, C.B_identity);
		ASSERT_EQ(R.N_status, 0) << C.S_tag << ": " << R.S_err;
		auto X = readEst(S_dir + "/res.poly.est.res");
		ASSERT_EQ(X["logL"].size(), 2u) << C.S_tag;
		for (int p = 0; p < 2; p++) {
			const std::vector<double>& R_want = Xm_ref.at(std::string(C.S_ref) + (p ? " Z" : " Y"));
			/* the table holds 6 significant digits; every path reaches the
			 * one maximum (the weighted spectral fit too, whose first Newton
			 * step overshoots to the clamp) */
			EXPECT_LT(relDiff(X["logL"][p], R_want[2]), 2e-6) << C.S_tag << " phenotype " << p << ": "
				<< X["logL"][p] << " vs " << R_want[2];
			EXPECT_LT(relDiff(X["sig2"][p], R_want[0]), 1e-4) << C.S_tag << " sig2 of phenotype " << p;
			EXPECT_LT(fabs(X["sig2g"][p] - R_want[1]), 1e-4 * R_want[1] + 1e-12) << C.S_tag << " phenotype " << p;
		}
		if (!strcmp(C.S_ref, "REML")) {
			EXPECT_LT(fabs(X["logL"][0] - -610.805), 1.5e-3) << C.S_tag << " vs GEMMA";
		}
		/* a refit by the spectral method is no failure: a line under
		 * --verbose, nothing otherwise */
		bool B_verbose = std::find(C.Sv_opt.begin(), C.Sv_opt.end(), "--verbose") != C.Sv_opt.end();
		EXPECT_EQ(R.S_err.find(S_note) != std::string::npos, C.B_refit && B_verbose) << C.S_tag << ": " << R.S_err;
		if (!B_verbose) {
			EXPECT_EQ(R.S_err.find("did not converge"), std::string::npos) << C.S_tag << ": " << R.S_err;
		}
		EXPECT_EQ(R.S_err.find("failed to converge"), std::string::npos) << C.S_tag << ": " << R.S_err;
	}
}

TEST(ScoreTest, LikelihoodRatioTestOnOneDegreeOfFreedom)
{
	/* with --ml, and under REML (the default), whose refits are ML fits: a
	 * likelihood ratio of two designs compares ML log-likelihoods */
	const std::pair<const char*, std::vector<std::string>> Xa_fit[] = {
		{ "ml", { "--scoretest", "--lrt", "--remna", "--ml" } },
		{ "reml", { "--scoretest", "--lrt", "--remna" } },
	};
	for (auto& X_fit : Xa_fit) {
		const char* S_fit = X_fit.first;
		std::string S_dir = tmpDir(S_fit);
		xChildResult R = runModel(S_dir, X_fit.second, 1);
		ASSERT_EQ(R.N_status, 0) << R.S_err;
		tTable X = readTsv(S_dir + "/res.scoretest.res");
		ASSERT_EQ(X[0].size(), 9u);
		EXPECT_EQ(X[0][7], "STAT_LRT");
		/* the monomorphic variant (all NA) is left out by --remna */
		EXPECT_EQ(X.size(), 300u);
		for (size_t i = 1; i < X.size(); i++) {
			double R_s = atof(X[i][7].c_str()), R_p = atof(X[i][8].c_str()), R_rao = atof(X[i][5].c_str());
			EXPECT_LT(fabs(R_p - erfc(sqrt(std::max(R_s, 0.0) / 2))), 5e-6) << S_fit << " " << X[i][1];
			/* the two tests of one parameter agree closely on this sample size */
			EXPECT_LT(fabs(R_s - R_rao), 0.05 * (1 + R_rao)) << S_fit << " " << X[i][1] << ": " << R_s << " vs "
				<< R_rao;
		}
	}
}

TEST(ScoreTest, VariantInTheDesignHasNoStatistic)
{
	/* snp60 is also a covariate: its score has no variance, so the row
	 * reads NA instead of an infinite statistic with p-value 0 */
	std::string S_dir = tmpDir("gcov");
	xChildResult R = runModel(S_dir, { "--scoretest" }, 1, false, "traits_gcov.txt", "AGE,G60");
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	tTable X = readTsv(S_dir + "/res.scoretest.res");
	ASSERT_EQ(X.size(), 301u);
	for (size_t i = 1; i < X.size(); i++) {
		bool B_na = X[i][1] == "snp60" || X[i][1] == "snp7";
		EXPECT_EQ(X[i][5] == "NA", B_na) << X[i][1] << " " << X[i][5];
		EXPECT_EQ(X[i][6] == "NA", B_na) << X[i][1];
	}
}

TEST(VarianceComponents, EstimateFileIsReadBack)
{
	const xFixture& X = remlRun();
	/* --est takes the table of an earlier run: no fit, no new table, and
	 * the score test from the loaded values */
	std::string S_dir = tmpDir("est");
	xChildResult R = runModel(S_dir, { "--scoretest", "--est", X.S_dir + "/res.poly.est.res" }, 1);
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	EXPECT_NE(R.S_err.find("Pre-assigned estimations loading from"), std::string::npos);
	EXPECT_NE(access((S_dir + "/res.poly.est.res").c_str(), F_OK), 0);
	tTable Xs = readTsv(S_dir + "/res.scoretest.res");
	ASSERT_EQ(Xs.size(), X.X_score.size());
	for (size_t i = 1; i < Xs.size(); i++) {
		if (X.X_score[i][5] == "NA") { EXPECT_EQ(Xs[i][5], "NA"); continue; }
		double a = atof(Xs[i][5].c_str()), b = atof(X.X_score[i][5].c_str());
		/* the loaded estimates carry 6 significant digits */
		EXPECT_LT(fabs(a - b), 1e-4 * b + 1e-6) << Xs[i][1];
	}
	/* a file of another design is refused */
	std::string S_bad = tmpDir("estbad");
	R = runModel(S_bad, { "--heritability", "--est", X.S_dir + "/res.poly.est.res" }, 1, false,
		"traits_gcov.txt", "AGE,G60");
	EXPECT_EQ(R.N_status, 1);
	EXPECT_NE(R.S_err.find("Too less number of estimates"), std::string::npos) << R.S_err;
}

TEST(VarianceComponents, SampleWeightsGiveWeightedReml)
{
	/* Var(e) = sig2 W^-1: estimates, log-likelihood, BLUP and the score
	 * statistic against the dense weighted REML of make_weighted.py */
	std::string S_dir = tmpDir("wt");
	xChildResult R = runModel(S_dir, { "--scoretest", "--makeblup", "--sampleweight",
		S_dataDir + "/weights.txt" }, 1);
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	auto X = readEst(S_dir + "/res.poly.est.res");
	tTable Xr = readTsv(S_dataDir + "/ref_wreml.tsv");
	ASSERT_EQ(Xr.size(), 3u);
	struct { const char* S_est; int N_col; } Xa[] = {
		{ "sig2", 1 }, { "sig2g", 2 }, { "h^2", 3 }, { "beta_0", 4 }, { "beta_1", 5 }, { "logL", 6 },
	};
	for (int p = 0; p < 2; p++)
		for (auto& C : Xa) {
			double R_want = atof(Xr[p + 1][C.N_col].c_str());
			EXPECT_LT(relDiff(X.at(C.S_est)[p], R_want), 1e-5)
				<< Xr[p + 1][0] << " " << C.S_est << " " << X.at(C.S_est)[p] << " vs " << R_want;
		}
	tTable Xb = readTsv(S_dir + "/res.AI.blup"), Xbr = readTsv(S_dataDir + "/ref_wblup.tsv");
	ASSERT_EQ(Xb.size(), Xbr.size());
	for (size_t i = 1; i < Xb.size(); i++) {
		ASSERT_EQ(Xb[i][1], Xbr[i][1]);
		double a = atof(Xb[i][2].c_str()), b = atof(Xbr[i][2].c_str());
		EXPECT_LT(fabs(a - b), 1e-5 * (fabs(b) + 0.01)) << Xb[i][0] << " " << Xb[i][1];
	}
	tTable Xs = readTsv(S_dir + "/res.scoretest.res"), Xsr = readTsv(S_dataDir + "/ref_wscore.tsv");
	ASSERT_EQ(Xs.size(), Xsr.size());
	for (size_t i = 1; i < Xs.size(); i++) {
		ASSERT_EQ(Xs[i][1], Xsr[i][0]);
		if (Xsr[i][1] == "NA") { EXPECT_EQ(Xs[i][5], "NA"); continue; }
		double a = atof(Xs[i][5].c_str()), b = atof(Xsr[i][1].c_str());
		EXPECT_LT(fabs(a - b), 1e-5 * b + 1e-8) << Xs[i][1];
	}
	/* the same run on 4 threads gives the same table */
	std::string S_dir4 = tmpDir("wt4");
	R = runModel(S_dir4, { "--scoretest", "--sampleweight", S_dataDir + "/weights.txt" }, 4);
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	EXPECT_EQ(slurp(S_dir4 + "/res.scoretest.res"), slurp(S_dir + "/res.scoretest.res"));

	/* weight files without a sample, or with a weight that leaves no valid
	 * residual variance, stop the run naming the sample */
	struct { const char* S_tag; const char* S_line; const char* S_msg; } Xe[] = {
		{ "wmiss", NULL, "Sample [F0::P] does not have sample weight!" },
		{ "wneg", "F0 P -2", "Sample [F0::P] have invalid sample weight [-2]" },
	};
	std::string S_w = slurp(S_dataDir + "/weights.txt");
	size_t N_l0 = S_w.find("\nF0 P "), N_l1 = S_w.find('\n', N_l0 + 1);
	for (auto& C : Xe) {
		std::string S_e = tmpDir(C.S_tag);
		std::string S_txt = S_w.substr(0, N_l0 + 1) + (C.S_line ? std::string(C.S_line) + "\n" : "") +
			S_w.substr(N_l1 + 1);
		std::ofstream(S_e + "/w.txt") << S_txt;
		R = runModel(S_e, { "--sampleweight", S_e + "/w.txt" }, 1);
		EXPECT_NE(R.N_status, 0) << C.S_tag;
		EXPECT_NE(R.S_err.find(C.S_msg), std::string::npos) << C.S_tag << ": " << R.S_err;
	}
}

namespace {

/* Cross products (q x q, full rows) of the rows of a q x n design */
std::vector<double> crossProducts(const std::vector<std::vector<double>>& X)
{
	size_t q = X.size(), n = X[0].size();
	std::vector<double> A(q * q);
	for (size_t l = 0; l < q; l++)
		for (size_t m = 0; m < q; m++) {
			double t = 0;
			for (size_t i = 0; i < n; i++) t += X[l][i] * X[m][i];
			A[l * q + m] = t;
		}
	return A;
}

} // namespace

TEST(SmallInverse, RelativePivotCutOffLeavesOutRoundingLevelColumnsOnly)
{
	/* Designs of an intercept and covariates over n samples, the expected
	 * columns left out, and whether the kept part must invert exactly.  The
	 * inverse switches --ginv on when it leaves a column out, so the cases
	 * run in a child.  Each case: the left-out set from invSymSmall and from
	 * redundantRows, A_kk Ainv_kk = I over the kept columns, zero rows and
	 * columns for the others, the log-determinant of the kept submatrix */
	xChildResult R = runChild([] {
		auto H_fail = [](const char* S_case, const std::string& S_what) {
			fprintf(stderr, "FAIL %s: %s\n", S_case, S_what.c_str());
		};
		uint64_t N_seed = 12345;
		auto H_unif = [&N_seed]() {
			N_seed = N_seed * 6364136223846793005ULL + 1442695040888963407ULL;
			return (double)(N_seed >> 11) / 9007199254740992.0;
		};
		struct xCase {
			const char* S_name;
			uint32_t n;
			std::vector<uint32_t> Na_dep;
		};
		std::vector<xCase> Xa = {
			{ "plain", 500, {} },
			/* Q2 = 2 Q1 + 1 read from four-decimal text: collinear to
			 * rounding, the pivots grow with n (2e-15 at 1,000, 4e-14 at
			 * 100,000 samples) */
			{ "collinear1k", 1000, { 2 } },
			{ "collinear100k", 100000, { 2 } },
			/* a covariate of mean 1e8 and sd 1e6 beside the intercept: a
			 * condition number of 1e4 squared, nothing to leave out */
			{ "offset", 2000, {} },
			/* Q2 = Q1 + 1e-4 noise: R^2 1 - 1e-8, still a covariate */
			{ "nearly", 2000, {} },
			/* a covariate 0 in every sample */
			{ "zero", 300, { 1 } },
		};
		for (const xCase& C : Xa) {
			uint32_t n = C.n;
			std::vector<std::vector<double>> X(3, std::vector<double>(n, 1.0));
			for (uint32_t i = 0; i < n; i++) {
				double u = H_unif() - 0.5, w = H_unif() - 0.5;
				std::string S = C.S_name;
				if (S == "plain") { X[1][i] = u; X[2][i] = w * w; }
				else if (S == "offset") { X[1][i] = 1e8 + 3.4e6 * u; X[2][i] = w; }
				else if (S == "nearly") { X[1][i] = u; X[2][i] = u + 1e-4 * w; }
				else if (S == "zero") { X[1][i] = 0; X[2][i] = u; }
				else {
					char S_b[64];
					snprintf(S_b, sizeof(S_b), "%.4f", 4 * u);
					X[1][i] = atof(S_b);
					snprintf(S_b, sizeof(S_b), "%.4f", 2 * atof(S_b) + 1);
					X[2][i] = atof(S_b);
				}
			}
			std::vector<double> A = crossProducts(X), Ai(9);
			std::vector<char> Ba_dep;
			double R_ld = 0;
			PRAXEL::invSymSmall(A.data(), 3, Ai.data(), &R_ld, n, &Ba_dep);
			std::vector<uint32_t> Na_got;
			for (uint32_t l = 0; l < 3; l++)
				if (Ba_dep[l]) Na_got.push_back(l);
			if (Na_got != C.Na_dep) H_fail(C.S_name, "columns left out by the inverse");
			std::vector<double*> Ra_rows = { X[0].data(), X[1].data(), X[2].data() };
			if (PRAXEL::redundantRows(Ra_rows.data(), 3, n) != C.Na_dep) H_fail(C.S_name, "redundant rows");
			/* the kept submatrix times its inverse (scaled to the unit
			 * diagonal, which the condition of "offset" needs), and its
			 * determinant */
			std::vector<uint32_t> K;
			for (uint32_t l = 0; l < 3; l++)
				if (!Ba_dep[l]) K.push_back(l);
			for (uint32_t a : K)
				for (uint32_t b : K) {
					double s = 0;
					for (uint32_t c : K) s += A[a * 3 + c] * Ai[c * 3 + b];
					s *= sqrt(A[b * 3 + b] / A[a * 3 + a]);
					if (fabs(s - (a == b ? 1.0 : 0.0)) > 1e-6)
						H_fail(C.S_name, "A Ainv (" + std::to_string(a) + "," + std::to_string(b) + ") = " +
							std::to_string(s));
				}
			for (uint32_t l = 0; l < 3; l++)
				for (uint32_t m = 0; m < 3; m++)
					if ((Ba_dep[l] || Ba_dep[m]) && Ai[l * 3 + m] != 0) H_fail(C.S_name, "non-zero left-out entry");
			double R_det = K.size() == 2 ? A[K[0] * 3 + K[0]] * A[K[1] * 3 + K[1]] - A[K[0] * 3 + K[1]] * A[K[1] * 3 + K[0]]
				: NAN;
			if (K.size() == 2 && fabs(R_ld - log(R_det)) > 1e-6 * fabs(log(R_det)))
				H_fail(C.S_name, "log-determinant " + std::to_string(R_ld) + " against " + std::to_string(log(R_det)));
		}
		/* a NaN entry gives a NaN inverse */
		double Ra_n[4] = { 1, NAN, NAN, 2 }, Ra_o[4];
		PRAXEL::invSymSmall(Ra_n, 2, Ra_o, NULL);
		if (!std::isnan(Ra_o[0]) || !std::isnan(Ra_o[3])) H_fail("nan", "the inverse is a number");
	});
	EXPECT_EQ(R.N_status, 0) << R.S_err;
	EXPECT_EQ(R.S_err.find("FAIL"), std::string::npos) << R.S_err;
}
