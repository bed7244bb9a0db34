// Penalty grids, cross-validation folds, the step-down maxT adjustment, the
// QUINTAR and GeSCA penalty searches and permutation runs, against the
// numpy reference of tests/data/pathperm/make_pathperm.py (BH q-values from
// R's p.adjust, make_bh.R) on the toy data of tests/data/pathfit.  Every fit
// draws its start from a stream seeded by --seed and the fit's number, so
// the reference refits from the same starts; runs on one and four threads
// must give identical files and lists.
#include <gtest/gtest.h>
#include "childrun.h"
#include "outtest.h"

#include "analyses/pathway_perm.h"
#include "global/common.h"
#include "global/option.h"
#include "global/worker.h"
#include "input/permute.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "records.h"

using namespace PRAXEL;

namespace {

const mRecords& ref()
{
	static mRecords X = [] {
		mRecords A = readRecords("pathperm/pathperm_expect.txt");
		for (auto& R : readRecords("pathperm/bh_R.txt")) A[R.first] = R.second;
		return A;
	}();
	return X;
}
const mRecords& toy()
{
	static mRecords X = readRecords("pathfit/pathfit_data.txt");
	return X;
}

const uint32_t N = 300, G = 19;
const vvInt32 PW = { { 0, 1, 2, 3, 4 }, { 5, 6, 7, 8, 9 }, { 10, 11, 12, 13, 14 },
	{ 14, 15, 16, 17, 18 } };

cStdMatrix rowsOf(const std::vector<std::string>& Sa_names)
{
	std::vector<double> V;
	for (auto& S : Sa_names) {
		const std::vector<double>& R = toy().at(S);
		V.insert(V.end(), R.begin(), R.end());
	}
	uint32_t R = (uint32_t)(V.size() / N);
	cStdMatrix M(R, N);
	for (uint32_t i = 0; i < R; i++)
		for (uint32_t j = 0; j < N; j++) M[i][j] = V[(size_t)i * N + j];
	return M;
}

/* The options these tests set, put back as they were */
class PathPermTest : public outtest::OutputTest
{
	int N_seed0, N_thread0, N_cv0, B_verb0, B_single0, N_iter0;
	double R_thr0;
	char* S_lam0;
	xOptRange X_range0;
	std::vector<std::string> Sa_set;
	std::string S_lam;
protected:
	void SetUp() override
	{
		outtest::OutputTest::SetUp();
		N_seed0 = OPT_NUMBER(seed); N_thread0 = OPT_NUMBER(thread); N_cv0 = OPT_NUMBER(cv);
		B_verb0 = OPT_ENABLED(verbose); B_single0 = OPT_ENABLED(prosingle);
		S_lam0 = OPT_STRING(prolambda); X_range0 = OPT_RANGE(prorange);
		N_iter0 = OPT_NUMBER(promaxiter); R_thr0 = OPT_REAL(prothr);
		OPT_NUMBER(seed) = 4242;
		OPT_NUMBER(promaxiter) = 100;
		OPT_REAL(prothr) = 0.0001;
	}
	void TearDown() override
	{
		for (auto& S : Sa_set) OPTION()->setUnassigned(S.c_str());
		OPT_NUMBER(seed) = N_seed0; OPT_NUMBER(thread) = N_thread0; OPT_NUMBER(cv) = N_cv0;
		shareUtilSettings();
		OPT_ENABLED(verbose) = B_verb0; OPT_ENABLED(prosingle) = B_single0;
		OPT_STRING(prolambda) = S_lam0; OPT_RANGE(prorange) = X_range0;
		OPT_NUMBER(promaxiter) = N_iter0; OPT_REAL(prothr) = R_thr0;
		WORKER()->clear();
		outtest::OutputTest::TearDown();
	}
	void mark(const char* S_name, const char* S_val)
	{
		OPTION()->assign(S_name, S_val, 1);
		Sa_set.push_back(S_name);
	}
	void setCv(int K) { mark("cv", std::to_string(K).c_str()); OPT_NUMBER(cv) = K; }
	void setLambdaText(const char* S)
	{
		mark("prolambda", S);
		S_lam = S;
		OPT_STRING(prolambda) = &S_lam[0];
	}
	void setRangeOpt(double R_lo, double R_hi)
	{
		mark("prorange", "[1,10000]");
		OPT_RANGE(prorange) = { 1, 1, R_lo, R_hi };
	}
	void threads(int N_t)
	{
		WORKER()->clear();
		if (N_t > 1) WORKER()->init(N_t);
		OPT_NUMBER(thread) = N_t > 1 ? WORKER()->getThreadCount() : 1;
		shareUtilSettings();
	}
	std::string file(const std::string& S_name) { return outtest::readFile(path(S_name)); }
};

/* Runs H in a child; expects exit status 1 and the text in its stderr */
void expectHalt(const std::function<void()>& H, const std::string& S_text)
{
	xChildResult X = runChild(H);
	EXPECT_EQ(X.N_status, 1) << S_text;
	EXPECT_NE(X.S_err.find(S_text), std::string::npos) << X.S_err;
}

std::vector<double> exps(const vvReal& Xa, size_t N_dim)
{
	std::vector<double> R;
	for (auto& P : Xa) R.push_back(log10(P[N_dim]));
	return R;
}

void expectVec(const std::vector<double>& A, const std::vector<double>& B, double R_tol,
	const std::string& S_what)
{
	ASSERT_EQ(A.size(), B.size()) << S_what;
	for (size_t i = 0; i < A.size(); i++)
		EXPECT_NEAR(A[i], B[i], R_tol * std::max(1.0, fabs(B[i]))) << S_what << "[" << i << "]";
}

} // namespace

/* Fixed penalties, first grids and refinements: the worked values */
TEST_F(PathPermTest, GridsAndFixedPenalties)
{
	struct { const char* S_txt; double G, P; } Xa_ok[] = { { "5", 5, 5 }, { "2,50", 2, 50 } };
	for (auto& C : Xa_ok) {
		setLambdaText(C.S_txt);
		double g = -1, p = -1;
		_buildLambda(g, p);
		EXPECT_EQ(g, C.G) << C.S_txt;
		EXPECT_EQ(p, C.P) << C.S_txt;
	}
	struct { const char* S_txt; const char* S_msg; } Xa_bad[] = {
		{ "1,2,3", "Number of given lambda [3] is invalid!" },
		{ "abc", "Number of given lambda [0] is invalid!" } };
	for (auto& C : Xa_bad) {
		setLambdaText(C.S_txt);
		expectHalt([] { double g, p; _buildLambda(g, p); }, C.S_msg);
	}

	/* --prorange 1 to 10^4: step 1, five decades */
	std::vector<double> Ra_s;
	vvReal Xa;
	setLambdaRange(1, 10000, 5, 0, Ra_s, Xa);
	expectVec(Ra_s, { 1 }, 1e-12, "range step");
	expectVec(exps(Xa, 0), { 0, 1, 2, 3, 4 }, 1e-12, "range grid");
	setRangeOpt(0, 10000);
	expectHalt([] { std::vector<double> s; vvReal g; setLambdaFirst(0, s, g); },
		"Option [--prorange] needs two finite, positive ends");
	setRangeOpt(1, INFINITY);
	expectHalt([] { std::vector<double> s; vvReal g; setLambdaFirst(1, s, g); },
		"Option [--prorange] needs two finite, positive ends");

	/* Single penalty from the default grid: best 1000 gives 100 .. 10^4 in
	 * half decades, then the seven steps down to below 0.01 */
	Ra_s.clear(); Xa.clear();
	setLambdaDefault(5, 5, 0, Ra_s, Xa);
	std::vector<double> Ra_steps;
	for (int i = 0; i < 7; i++) {
		updateLambda(Ra_s, Xa, 2, 0);
		if (i == 0) expectVec(exps(Xa, 0), { 2, 2.5, 3, 3.5, 4 }, 1e-12, "first refinement");
		Ra_steps.push_back(Ra_s[0]);
	}
	expectVec(Ra_steps, ref().at("grid.single.steps"), 1e-15, "single steps");

	/* Two penalties: the gene edge rule by gene index (position div 5):
	 * position 4 (lowest gene value) is the bottom edge, 22 the top */
	for (int N_pos : { 0, 4, 7, 22 }) {
		Ra_s.clear(); Xa.clear();
		setLambdaDefault(5, 5, 1, Ra_s, Xa);
		ASSERT_EQ(Xa.size(), 25u);
		updateLambda(Ra_s, Xa, N_pos, 1);
		ASSERT_EQ(Xa.size(), 25u);
		std::vector<double> Ra_g, Ra_p;
		for (int i = 0; i < 5; i++) {
			Ra_g.push_back(log10(Xa[i * 5][0]));
			Ra_p.push_back(log10(Xa[i][1]));
		}
		std::string S = "grid.two." + std::to_string(N_pos);
		expectVec(Ra_g, ref().at(S + ".gene"), 1e-12, S + " gene");
		expectVec(Ra_p, ref().at(S + ".path"), 1e-12, S + " path");
	}
	/* A pathway step falling below 0.01 keeps one pathway value */
	Ra_s = { 1.0, 0.03 };
	Xa = { { 10, 1000 } };
	updateLambda(Ra_s, Xa, 0, 1);
	ASSERT_EQ(Xa.size(), 5u);
	for (auto& P : Xa) EXPECT_NEAR(log10(P[1]), 3 - 0.015, 1e-12);
}

/* A search over a --prorange stays inside it: whole searches driven by a
 * made-up error that prefers one corner of the range (the largest or the
 * smallest penalties), single and two penalties, end at that corner with
 * every evaluated point inside the range */
TEST_F(PathPermTest, SearchStaysInsideTheGivenRange)
{
	struct { const char* S_what; double R_lo, R_hi; char B_two; int N_dir; } Xa[] = {
		{ "two penalties, largest wins", 1, 10000, 1, +1 },
		{ "two penalties, smallest wins", 1, 10000, 1, -1 },
		{ "one penalty, largest wins", 1, 10000, 0, +1 },
		{ "one penalty, smallest wins", 3, 3000, 0, -1 },
		{ "two penalties over an odd range", 0.5, 700, 1, +1 },
	};
	for (auto& C : Xa) {
		SCOPED_TRACE(C.S_what);
		setRangeOpt(C.R_lo, C.R_hi);
		std::vector<double> Ra_s;
		vvReal Xa_g;
		setLambdaFirst(C.B_two, Ra_s, Xa_g);
		double R_g = 0, R_p = 0;
		bool B_end = false;
		int N_pass = 0;
		while (!B_end) {
			ASSERT_LT(++N_pass, 50);
			std::vector<double> Ra_dev;
			for (auto& P : Xa_g) {
				for (double v : P) {
					EXPECT_GE(v, C.R_lo);
					EXPECT_LE(v, C.R_hi);
				}
				double R_sum = 0;
				for (double v : P) R_sum += log10(v);
				Ra_dev.push_back(-C.N_dir * R_sum);
			}
			std::vector<std::vector<int>> Na_it(Xa_g.size(), std::vector<int>(1, 1));
			B_end = lambdaPassEnd("t", Xa_g, Ra_s, C.B_two, Ra_dev, Na_it, NULL, 0, 0, &R_g,
				C.B_two ? &R_p : NULL);
		}
		double R_want = C.N_dir > 0 ? C.R_hi : C.R_lo;
		EXPECT_NEAR(R_g, R_want, 1e-9 * R_want);
		EXPECT_GE(R_g, C.R_lo);
		EXPECT_LE(R_g, C.R_hi);
		if (C.B_two) {
			EXPECT_NEAR(R_p, R_want, 1e-9 * R_want);
			EXPECT_GE(R_p, C.R_lo);
			EXPECT_LE(R_p, C.R_hi);
		}
	}
	/* Without a range the default grid's refinement still reaches past its
	 * ends (the built-in grid is no bound) */
	OPTION()->setUnassigned("prorange");
	std::vector<double> Ra_s;
	vvReal Xa_g;
	setLambdaDefault(5, 5, 0, Ra_s, Xa_g);
	updateLambda(Ra_s, Xa_g, 4, 0);
	EXPECT_NEAR(Xa_g.back()[0], 1e6, 1e-3);
}

/* Folds from rand(): the reference's draws, sizes and stratification */
TEST_F(PathPermTest, Folds)
{
	struct { const char* S; uint32_t n, K; } Xa[] = { { "fold.n10k3", 10, 3 },
		{ "fold.n2k3", 2, 3 }, { "fold.n12k4", 12, 4 } };
	for (auto& C : Xa) {
		std::vector<std::vector<uint32_t>> F(C.K, std::vector<uint32_t>(C.n / C.K + 2));
		std::vector<uint32_t*> Fp;
		for (auto& f : F) Fp.push_back(f.data());
		std::vector<uint32_t> Sz(C.K);
		srand(7);
		setCVdefault((double)C.n / C.K, C.n, C.K, Fp.data(), Sz.data());
		std::vector<double> Ra_sz(Sz.begin(), Sz.end()), Ra_pos;
		for (uint32_t k = 0; k < C.K; k++) Ra_pos.insert(Ra_pos.end(), F[k].begin(), F[k].begin() + Sz[k]);
		expectVec(Ra_sz, ref().at(std::string(C.S) + ".sizes"), 0, C.S);
		expectVec(Ra_pos, ref().at(std::string(C.S) + ".pos"), 0, C.S);
	}
	/* The --verbose listing names every fold's positions */
	{
		mark("verbose", NULL);
		OPT_ENABLED(verbose) = 1;
		std::vector<std::vector<uint32_t>> F(3, std::vector<uint32_t>(6));
		uint32_t* Fp[3] = { F[0].data(), F[1].data(), F[2].data() };
		uint32_t Sz[3];
		srand(7);
		testing::internal::CaptureStderr();
		setCVdefault(10.0 / 3, 10, 3, Fp, Sz);
		std::string S_err = outtest::plainStderr();
		EXPECT_NE(S_err.find("Distribution : normal"), std::string::npos) << S_err;
		EXPECT_NE(S_err.find("CV [0] [3] samples : 7 6 3\n"), std::string::npos) << S_err;
		EXPECT_NE(S_err.find("CV [1] [4] samples : 1 9 5 4\n"), std::string::npos) << S_err;
		OPT_ENABLED(verbose) = 0;
	}
	/* 5 cases and 7 controls in 2 folds: 3 + 4 and 2 + 3 */
	const std::vector<double>& Ra_y = ref().at("fold.bin.y");
	cVector V_y((double*)Ra_y.data(), 12, 1);
	std::vector<std::vector<uint32_t>> F(2, std::vector<uint32_t>(8));
	uint32_t* Fp[2] = { F[0].data(), F[1].data() };
	uint32_t Sz[2];
	for (int N_run = 0; N_run < 2; N_run++) {
		srand(7);
		setCVseqBinary(V_y, 12, 2, Fp, Sz);
		EXPECT_EQ(Sz[0], 7u);
		EXPECT_EQ(Sz[1], 5u);
		std::vector<double> Ra_pos(F[0].begin(), F[0].begin() + 7);
		Ra_pos.insert(Ra_pos.end(), F[1].begin(), F[1].begin() + 5);
		expectVec(Ra_pos, ref().at("fold.bin.pos"), 0, "stratified, same seed");
	}
	double Ra_v[] = { 0, 1, 1, 0, 1 };
	uint32_t *Na_c, *Na_d, N_c, N_d;
	getCactIndex(Ra_v, 5, &N_c, &N_d, &Na_c, &Na_d, false);
	ASSERT_EQ(N_c, 3u);
	ASSERT_EQ(N_d, 2u);
	EXPECT_EQ(std::vector<uint32_t>(Na_c, Na_c + 3), std::vector<uint32_t>({ 1, 2, 4 }));
	EXPECT_EQ(std::vector<uint32_t>(Na_d, Na_d + 2), std::vector<uint32_t>({ 0, 3 }));
	delete[] Na_c;
	delete[] Na_d;
	expectHalt([] {
		double Ra_w[] = { 0, 1, -9 };
		uint32_t *a, *b;
		getCactIndex(Ra_w, 3, NULL, NULL, &a, &b, false);
	}, "SYSERR: Missing phenotype found in the array of non-missing samples!");

	/* --cv: essential, at least 2 and at most the sample count */
	expectHalt([] { getCVfoldCount(10, "t"); }, "Option [cv] is essential");
	for (int K : { 1, 11 }) {
		setCv(K);
		expectHalt([] { getCVfoldCount(10, "t"); }, "Option [--cv] must lie between 2 and");
	}
	setCv(10);
	EXPECT_EQ(getCVfoldCount(10, "t"), 10u);
}

/* One rule for failed folds on any thread count */
TEST(PathPermRules, FoldMean)
{
	double R_n = NAN;
	struct { std::vector<double> e; char B_any; double R_want; } Xa[] = {
		{ { 1, 2, 3 }, 0, 2 },
		{ { 1, R_n, 3, 4, 7 }, 0, 3.75 },	/* one of five failed: mean of four */
		{ { 1, R_n, 3, 5 }, 0, R_n },		/* one of four failed */
		{ { 1, R_n, R_n, 4, 7 }, 0, R_n },	/* two failed */
		{ { 1, R_n, R_n, 4 }, 1, 2.5 },		/* gene-pair list: the rest */
		{ { R_n, R_n }, 1, R_n },
	};
	for (auto& C : Xa) {
		double R = foldMean(C.e.data(), (uint32_t)C.e.size(), C.B_any);
		if (std::isnan(C.R_want)) EXPECT_TRUE(std::isnan(R));
		else EXPECT_DOUBLE_EQ(R, C.R_want);
	}
}

/* Step-down maxT against the reference, BH against R */
TEST(PathPermRules, MultiAdjust)
{
	const std::vector<double>& t = ref().at("maxt.t");
	const std::vector<double>& tp = ref().at("maxt.tperm");
	const std::vector<double>& p = ref().at("maxt.p");
	uint32_t m = (uint32_t)t.size(), n = (uint32_t)ref().at("maxt.n")[0];
	std::vector<double*> Ra_tp;
	for (uint32_t r = 0; r < n; r++) Ra_tp.push_back((double*)tp.data() + (size_t)r * m);
	std::vector<double> pWY(m), q(m);
	QUINTAR_multi_adjust(m, n, p.data(), t.data(), Ra_tp, pWY.data(), q.data());
	expectVec(pWY, ref().at("maxt.pWY"), 1e-15, "pWY");
	expectVec(q, ref().at("maxt.q"), 1e-12, "q");
	/* A NaN statistic has no adjusted p and leaves the others alone;
	 * no permutation gives 1 */
	std::vector<double> t2(t);
	t2[6] = NAN;
	QUINTAR_multi_adjust(m, n, p.data(), t2.data(), Ra_tp, pWY.data(), q.data());
	EXPECT_TRUE(std::isnan(pWY[6]));
	EXPECT_DOUBLE_EQ(pWY[0], ref().at("maxt.pWY")[0]);
	QUINTAR_multi_adjust(m, 0, p.data(), t.data(), {}, pWY.data(), q.data());
	for (double v : pWY) EXPECT_EQ(v, 1.0);
}

namespace {

/* Rows of "quintar.opti.res" */
std::vector<std::vector<double>> table(const std::string& S_txt)
{
	std::vector<std::vector<double>> X;
	std::istringstream H(S_txt);
	std::string S;
	while (std::getline(H, S)) {
		std::istringstream L(S);
		std::vector<double> R;
		std::string S_v;
		while (L >> S_v) R.push_back(S_v == "nan" || S_v == "-nan" ? NAN : atof(S_v.c_str()));
		X.push_back(R);
	}
	return X;
}

struct xQuintarData {
	cStdMatrix X, Y;
	vvInt32 link;
	std::vector<int32_t> fam;
	vStr genes, pws;
	mPathwayGenes map;
	xQuintarData(const std::vector<std::string>& Sa_y, int32_t N_fam)
		: X(rowsOf({ "X" })), Y(rowsOf(Sa_y))
	{
		for (uint32_t g = 0; g < G; g++) genes.push_back("g" + std::to_string(g));
		for (size_t p = 0; p < PW.size(); p++) {
			pws.push_back("pw" + std::to_string(p));
			for (int32_t g : PW[p]) map[pws.back()].push_back(genes[g]);
		}
		link.assign(Y.row(), std::vector<int32_t>(PW.size(), 1));
		fam.assign(Y.row(), N_fam);
	}
};

} // namespace

/* The first stage of the search: held-out deviances and the choice */
TEST_F(PathPermTest, QuintarSearchAgainstReference)
{
	setCv(5);
	struct { const char* S; const char* S_y; int32_t N_fam; bool B_two; } Xa[] = {
		{ "qs2", "y", 1, true }, { "qs1", "y", 1, false }, { "qsb", "yb", 2, true } };
	for (auto& C : Xa) {
		xQuintarData D({ C.S_y }, C.N_fam);
		double g = 0, p = 0;
		srand(4242);
		testing::internal::CaptureStderr();
		optLambda_QUINTAR(NULL, D.X, D.Y, D.link, D.fam, G, D.genes, D.pws, D.map, PW, &g,
			C.B_two ? &p : NULL);
		std::string S_err = outtest::plainStderr();
		auto T = table(file("quintar.opti.res"));
		const std::vector<double>& Ra_dev = ref().at(std::string(C.S) + ".dev");
		ASSERT_GE(T.size(), Ra_dev.size()) << C.S;
		std::vector<double> Ra_got;
		for (size_t c = 0; c < Ra_dev.size(); c++) Ra_got.push_back(T[c].back());
		expectVec(Ra_got, Ra_dev, 1e-3, C.S);
		/* The first stage's choice, from its notice (the file rounds) */
		size_t N_at = S_err.find("Minimum lambda [");
		ASSERT_NE(N_at, std::string::npos) << C.S;
		double R_g = atof(S_err.c_str() + N_at + 16);
		size_t N_best = (size_t)ref().at(std::string(C.S) + ".best")[0];
		double R_wantG = C.B_two ? pow(10.0, (double)(N_best / 5)) : pow(10.0, N_best + 1.0);
		EXPECT_NEAR(R_g, R_wantG, 1e-6 * R_wantG) << C.S;
		if (C.B_two) {
			double R_p = atof(S_err.c_str() + S_err.find(',', N_at) + 1);
			double R_wantP = pow(10.0, (double)(N_best % 5) + 2.0);
			EXPECT_NEAR(R_p, R_wantP, 1e-6 * R_wantP) << C.S;
		}
		bool B_found = false;
		for (auto& R : T)
			if (fabs(R[0] - g) <= 1e-5 * g && (!C.B_two || fabs(R[1] - p) <= 1e-5 * p))
				B_found = true;
		EXPECT_TRUE(B_found) << C.S;
	}
}

/* --thread 1 and 4 give the same search file and choice */
TEST_F(PathPermTest, QuintarSearchThreadCount)
{
	setCv(5);
	xQuintarData D({ "y", "y2" }, 1);
	std::string S_file[2];
	double g[2], p[2];
	for (int t = 0; t < 2; t++) {
		threads(t ? 4 : 1);
		srand(99);
		optLambda_QUINTAR(NULL, D.X, D.Y, D.link, D.fam, G, D.genes, D.pws, D.map, PW, &g[t],
			&p[t]);
		S_file[t] = file("quintar.opti.res");
	}
	EXPECT_FALSE(S_file[0].empty());
	EXPECT_EQ(S_file[0], S_file[1]);
	EXPECT_EQ(g[0], g[1]);
	EXPECT_EQ(p[0], p[1]);
}

namespace {

/* Permuted phenotypes from a list of sample orders; the chosen
 * permutations (1-based) hand out NaN phenotypes, also on every retry */
class cListPermuter : public cPermuter
{
	std::vector<std::vector<uint32_t>> Na_ord;
	std::vector<uint32_t> Na_bad;
	size_t N_next = 0;
	void _put(double** Ra_out, bool B_bad)
	{
		const std::vector<uint32_t>& O = Na_ord[N_next - 1];
		for (uint32_t k = 0; k < N_pheno; k++)
			for (uint32_t i = 0; i < N_sample; i++)
				Ra_out[k][i] = B_bad ? NAN : Ra_pheno[k][O[i]];
	}
	bool _bad() const
	{
		return std::find(Na_bad.begin(), Na_bad.end(), (uint32_t)N_next) != Na_bad.end();
	}
public:
	cListPermuter(double** Ra_ph, uint32_t N_ph, uint32_t N_s,
		std::vector<std::vector<uint32_t>> Na_o, std::vector<uint32_t> Na_b)
		: cPermuter(N_s, N_ph, Ra_ph, 0, NULL), Na_ord(Na_o), Na_bad(Na_b) {}
	bool isEnd() { return N_next >= Na_ord.size(); }
	void get(double* Ra_o, double** Ra_c) { (void)Ra_c; N_next++; _put(&Ra_o, _bad()); }
	void get(double** Ra_o, double** Ra_c) { (void)Ra_c; N_next++; _put(Ra_o, _bad()); }
	/* As the file permuters: the retry keeps the values */
	void getAgain(double* Ra_o, double** Ra_c) { (void)Ra_o; (void)Ra_c; }
	void getAgain(double** Ra_o, double** Ra_c) { (void)Ra_o; (void)Ra_c; }
};

std::vector<std::vector<uint32_t>> orders(size_t N_perm)
{
	std::vector<std::vector<uint32_t>> X;
	for (size_t r = 0; r < N_perm; r++) {
		std::vector<uint32_t> O(N);
		for (uint32_t i = 0; i < N; i++) O[i] = (uint32_t)((i * (2 * r + 7) + r) % N);
		X.push_back(O);
	}
	return X;
}

} // namespace

/* Failing permutations are skipped on any thread count; the lists are in
 * permutation order and equal for one and four threads */
TEST_F(PathPermTest, QuintarPermutationJob)
{
	for (std::vector<std::string> Sa_y : { std::vector<std::string>{ "y" },
		std::vector<std::string>{ "y", "y2" } }) {
		xQuintarData D(Sa_y, 1);
		D.X.normalize(sqrt((double)N / (N - 1)));
		uint32_t P = D.Y.row(), K = (uint32_t)PW.size(), T = 20;
		std::vector<std::vector<double>> Ra_coef[2], Ra_w[2], Ra_var[2];
		std::vector<uint32_t> Na_idx[2];
		std::vector<double> Ra_true[2];
		for (int t = 0; t < 2; t++) {
			threads(t ? 4 : 1);
			cListPermuter C_p(D.Y.get(), P, N, orders(8), { 3, 5 });
			_xQuintarPermJob J;
			J.famCodes = &D.fam; J.nGene = G; J.geno = &D.X; J.truePheno = &D.Y;
			J.pathNames = &D.pws; J.pathMap = &D.map; J.pathGenes = &PW;
			J.lambdas[0] = 10.0; J.lambdas[1] = 100.0; J.nSample = N;
			Ra_true[t].assign(P * K, NAN);
			std::vector<double> Ra_tw(T);
			J.trueCoef = Ra_true[t].data(); J.trueWeight = Ra_tw.data();
			J.permuter = &C_p; J.linkFlags = &D.link;
			runQuintarPerm(NULL, J);
			Na_idx[t] = J.permIndex;
			for (size_t i = 0; i < J.permCoef.size(); i++) {
				Ra_coef[t].emplace_back(J.permCoef[i], J.permCoef[i] + P * K);
				Ra_w[t].emplace_back(J.permWeight[i], J.permWeight[i] + T);
			}
			for (size_t i = 0; i < J.permVar.size(); i++)
				Ra_var[t].emplace_back(J.permVar[i], J.permVar[i] + K + 1);
			if (P > 1) {
				EXPECT_EQ(J.permVar.size(), J.permCoef.size() + 1);
			}
			releasePermJob(J);
			EXPECT_TRUE(J.permCoef.empty());
		}
		EXPECT_EQ(Na_idx[0], std::vector<uint32_t>({ 1, 2, 4, 6, 7, 8 }));
		EXPECT_EQ(Na_idx[0], Na_idx[1]);
		EXPECT_EQ(Ra_true[0], Ra_true[1]);
		EXPECT_FALSE(std::isnan(Ra_true[0][0]));
		EXPECT_EQ(Ra_coef[0], Ra_coef[1]);
		EXPECT_EQ(Ra_w[0], Ra_w[1]);
		EXPECT_EQ(Ra_var[0], Ra_var[1]);
	}
}

namespace {

class cCovIO : public outtest::cRecordIO
{
public:
	cCovIO(uint32_t N_c, const vStr& Sa_ph)
	{
		N_covar = N_c;
		for (auto& S : Sa_ph) {
			_xPheno X;
			X.S_name = S;
			Xa_phenoInfo.push_back(X);
		}
	}
	~cCovIO() { N_covar = 0; }
};

struct xTableRows {
	std::vector<std::string> Sa_name;
	std::vector<double> Ra_p;
	std::vector<int> Na_perm;
};

xTableRows readTable(const std::string& S_txt, size_t N_pcol)
{
	xTableRows X;
	std::istringstream H(S_txt);
	std::string S;
	std::getline(H, S);	/* header */
	while (std::getline(H, S)) {
		std::istringstream L(S);
		std::vector<std::string> F;
		std::string S_f;
		while (std::getline(L, S_f, '\t')) F.push_back(S_f);
		if (F.size() <= N_pcol) continue;
		X.Sa_name.push_back(F[0]);
		X.Na_perm.push_back(atoi(F[1].c_str()));
		X.Ra_p.push_back(F[N_pcol] == "NA" ? NAN : atof(F[N_pcol].c_str()));
	}
	return X;
}

} // namespace

/* GeSCA permutation p-values over 19 --seqperm permutations against the
 * reference, and the same files from one and four threads */
TEST_F(PathPermTest, GescaPermutationRun)
{
	std::string S_seq = std::string(KORVAN_TEST_DATA) + "/pathperm/seqperm19.txt";
	for (std::vector<std::string> Sa_y : { std::vector<std::string>{ "y" },
		std::vector<std::string>{ "y", "y2" } }) {
		std::string S_case = Sa_y.size() == 1 ? "gp1" : "gp2";
		cCovIO C_io(1, Sa_y);
		cStdMatrix M_X = rowsOf({ "X", "cov" }), M_Y = rowsOf(Sa_y);
		cStdMatrix M_S(G + 1, 5);
		for (size_t p = 0; p < PW.size(); p++)
			for (int32_t g : PW[p]) M_S[g][p] = 99;
		std::map<std::string, std::string> Xm_files[2];
		for (int t = 0; t < 2; t++) {
			threads(t ? 4 : 1);
			cStdMatrix M_cov = rowsOf({ "cov" });
			cSeqPermuter C_p(M_Y.get(), M_Y.row(), N, M_cov.get(), 1, S_seq.c_str());
			vStr Sa_lat = { "pw0", "pw1", "pw2", "pw3", "cov" }, Sa_man;
			for (uint32_t g = 0; g < G; g++) Sa_man.push_back("g" + std::to_string(g));
			Sa_man.push_back("cov");
			std::vector<std::vector<int>> Na_w;
			for (auto& L : PW) Na_w.emplace_back(L.begin(), L.end());
			Na_w.push_back({ (int)G });
			std::vector<int> Na_gg;
			gescaPermRun(&C_io, &C_p, Sa_y.size() == 1, 19, M_Y, M_X, M_S, Sa_lat, Na_w, Na_gg,
				2.0, 1.0, Sa_man);
			EXPECT_EQ(Sa_lat.back(), "PHENOTYPE");
			for (const char* S_f : { "gesca.fit", "gesca.afit", "gesca.W", "gesca.B", "gesca.C",
				"gesca.latent.res", "gesca.manifest.res" })
				Xm_files[t][S_f] = file(S_f);
		}
		for (auto& F : Xm_files[0]) EXPECT_EQ(F.second, Xm_files[1][F.first]) << F.first;

		/* Observed fit first */
		auto B = table(Xm_files[0]["gesca.B"]);
		ASSERT_EQ(B.size(), 21u);	/* header + observed + 19 */
		expectVec(B[1], ref().at(S_case + ".obs.paths"), 1e-4, S_case + " observed paths");
		/* Counts behind every P_GESCA, one apart only at a near-tie */
		for (const char* S_lvl : { "lat", "man" }) {
			bool B_lat = S_lvl[0] == 'l';
			xTableRows R = readTable(Xm_files[0][B_lat ? "gesca.latent.res" :
				"gesca.manifest.res"], B_lat ? 3 : 2);
			const std::vector<double>& Ra_c = ref().at(S_case + "." + S_lvl + ".count");
			const std::vector<double>& Ra_n = ref().at(S_case + "." + S_lvl + ".near");
			ASSERT_EQ(R.Ra_p.size(), Ra_c.size()) << S_lvl;
			for (size_t i = 0; i < Ra_c.size(); i++) {
				EXPECT_EQ(R.Na_perm[i], 19);
				if (Ra_c[i] < 0) {
					EXPECT_TRUE(std::isnan(R.Ra_p[i])) << R.Sa_name[i];
					continue;
				}
				double R_cnt = R.Ra_p[i] * 20 - 1;
				EXPECT_LE(fabs(R_cnt - Ra_c[i]), Ra_n[i] + 1e-6) << S_case << " " << R.Sa_name[i];
			}
		}
	}
}

/* GeSCA search: the held-out errors of a --gxglambda pass against the
 * reference, the grids --gxglambda lists, and its malformed form */
TEST_F(PathPermTest, GescaSearch)
{
	cCovIO C_io(1, { "y" });
	cStdMatrix M_X = rowsOf({ "X", "cov" }), M_Y = rowsOf({ "y" });
	cStdMatrix M_S(G + 1, 5);
	for (size_t p = 0; p < PW.size(); p++)
		for (int32_t g : PW[p]) M_S[g][p] = 99;
	char* S_old = OPT_STRING(gxglambda);
	std::string S_txt;
	auto search = [&](const char* S_l, bool B_two, double* Rp_g, double* Rp_p) {
		mark("gxglambda", S_l);
		S_txt = S_l;
		OPT_STRING(gxglambda) = &S_txt[0];
		vStr Sa_lat = { "pw0", "pw1", "pw2", "pw3", "cov" }, Sa_man;
		for (uint32_t g = 0; g <= G; g++) Sa_man.push_back("m" + std::to_string(g));
		std::vector<std::vector<int>> Na_w;
		for (auto& L : PW) Na_w.emplace_back(L.begin(), L.end());
		Na_w.push_back({});
		std::vector<int> Na_gg;
		mPathwayGenes Xm;
		srand(4242);
		optLambda_GESCA(&C_io, NULL, 1, 0, M_Y, M_X, M_S, Sa_lat, Na_w, Sa_man, Sa_lat, Xm,
			Na_gg, Rp_g, B_two ? Rp_p : NULL);
		EXPECT_EQ(Sa_lat.back(), "PHENOTYPE");
		return table(file("gesca.opti.res"));
	};
	setCv(3);
	double g = 0, p = 0;
	auto T = search("1,10|100,1000", true, &g, &p);
	ASSERT_EQ(T.size(), 4u);
	std::vector<double> Ra_e;
	for (auto& R : T) Ra_e.push_back(R[2]);
	expectVec(Ra_e, ref().at("gs.err"), 1e-3, "held-out errors");
	size_t N_b = (size_t)ref().at("gs.best")[0];
	EXPECT_EQ(g, T[N_b][0]);
	EXPECT_EQ(p, T[N_b][1]);
	std::string S_one = file("gesca.opti.res");
	threads(4);
	double g4 = 0, p4 = 0;
	search("1,10|100,1000", true, &g4, &p4);
	EXPECT_EQ(file("gesca.opti.res"), S_one);
	EXPECT_EQ(g4, g);
	EXPECT_EQ(p4, p);
	threads(1);
	/* One list serves both penalties; a single-penalty file has two columns */
	T = search("1,10", false, &g, &p);
	ASSERT_EQ(T.size(), 4u);
	std::vector<double> Ra_g;
	for (auto& R : T) {
		EXPECT_EQ(R.size(), 2u);
		Ra_g.push_back(R[0]);
	}
	expectVec(Ra_g, { 1, 1, 10, 10 }, 0, "single-list grid");
	mark("gxglambda", "1|2|3");
	S_txt = "1|2|3";
	OPT_STRING(gxglambda) = &S_txt[0];
	expectHalt([&] {
		vStr a = { "a", "b", "c", "d", "e" }, b;
		std::vector<std::vector<int>> w(5);
		std::vector<int> gg;
		mPathwayGenes m;
		double x, y;
		optLambda_GESCA(&C_io, NULL, 1, 0, M_Y, M_X, M_S, a, w, b, a, m, gg, &x, &y);
	}, "Invalid value of --gxglambda found");
	OPT_STRING(gxglambda) = S_old;
}

/* The choice of a pass: never NaN unless all are, ties keep the earlier */
TEST(PathPermRules, BestPoint)
{
	double R_n = NAN;
	struct { std::vector<double> dev; unsigned N_want; } Xa[] = {
		{ { 3, 1, 2 }, 1 },
		{ { R_n, 5, 4, 4 }, 2 },	/* point 0 NaN: smallest of the others, earlier tie */
		{ { 2, 2, R_n }, 0 },
		{ { R_n, R_n }, 0 },		/* all failed: point 0, NaN (the searches halt) */
	};
	for (auto& C : Xa) {
		vvReal Xa_g(C.dev.size(), std::vector<double>{ 1.0 });
		std::vector<std::vector<int>> Na_it(C.dev.size(), std::vector<int>(2, 1));
		EXPECT_EQ(lambdaReport("t", Xa_g, 0, C.dev, Na_it, NULL, 0), C.N_want);
	}
}

/* Every candidate failing halts the search; an unfittable fold is a failed
 * fold, not a halt of its own */
TEST_F(PathPermTest, AllCandidatesFailed)
{
	setCv(5);
	xQuintarData D({ "y" }, 1);
	for (uint32_t g = 0; g < G; g++)
		for (uint32_t i = 0; i < N; i++) D.X[g][i] = 0.0;
	expectHalt([&] {
		double g, p;
		optLambda_QUINTAR(NULL, D.X, D.Y, D.link, D.fam, G, D.genes, D.pws, D.map, PW, &g, &p);
	}, "All optimal candidates were failed!");
}

/* A gene constant over the samples (not 0) is left out of every fold's
 * fit instead of ending the run (GeSCA halted on it before) */
TEST_F(PathPermTest, ConstantRowsLeftOut)
{
	setCv(3);
	xQuintarData D({ "y" }, 1);
	for (uint32_t i = 0; i < N; i++) D.X[3][i] = 2.0;
	double g = 0, p = 0;
	srand(5);
	optLambda_QUINTAR(NULL, D.X, D.Y, D.link, D.fam, G, D.genes, D.pws, D.map, PW, &g, &p);
	EXPECT_GT(g, 0);
	/* The fold's fit without gene 3 equals a fit on data without it */
	std::vector<uint32_t> Na_f;
	for (uint32_t i = 0; i < N; i += 3) Na_f.push_back(i);
	int N_it1 = 0, N_it2 = 0;
	double R_d1, R_d2;
	{
		cFitStream X_st(FITSTREAM_CV, 9, 9, 9);
		R_d1 = doCV_QUINTAR(D.X, D.Y, D.link, (uint32_t)Na_f.size(), D.fam, D.genes, D.pws,
			D.map, PW, Na_f.data(), { 100, 1000 }, &N_it1);
	}
	for (uint32_t i = 0; i < N; i++) D.X[3][i] = 0.0;
	{
		cFitStream X_st(FITSTREAM_CV, 9, 9, 9);
		R_d2 = doCV_QUINTAR(D.X, D.Y, D.link, (uint32_t)Na_f.size(), D.fam, D.genes, D.pws,
			D.map, PW, Na_f.data(), { 100, 1000 }, &N_it2);
	}
	EXPECT_FALSE(std::isnan(R_d1));
	EXPECT_EQ(R_d1, R_d2);
	EXPECT_EQ(N_it1, N_it2);

	cCovIO C_io(1, { "y" });
	cStdMatrix M_X = rowsOf({ "X", "cov" }), M_Y = rowsOf({ "y" });
	for (uint32_t i = 0; i < N; i++) M_X[7][i] = 5.0;
	cStdMatrix M_S(G + 1, 5);
	for (size_t q = 0; q < PW.size(); q++)
		for (int32_t gg : PW[q]) M_S[gg][q] = 99;
	mark("gxglambda", "1|100");
	std::string S_t = "1|100";
	char* S_old = OPT_STRING(gxglambda);
	OPT_STRING(gxglambda) = &S_t[0];
	vStr Sa_lat = { "pw0", "pw1", "pw2", "pw3", "cov" }, Sa_man;
	std::vector<std::vector<int>> Na_w;
	for (auto& L : PW) Na_w.emplace_back(L.begin(), L.end());
	Na_w.push_back({});
	std::vector<int> Na_gg;
	mPathwayGenes Xm;
	srand(5);
	optLambda_GESCA(&C_io, NULL, 1, 0, M_Y, M_X, M_S, Sa_lat, Na_w, Sa_man, Sa_lat, Xm, Na_gg,
		&g, &p);
	auto T = table(file("gesca.opti.res"));
	ASSERT_EQ(T.size(), 1u);
	EXPECT_FALSE(std::isnan(T[0][2]));
	OPT_STRING(gxglambda) = S_old;
}
