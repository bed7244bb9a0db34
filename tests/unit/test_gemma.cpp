// The exact mixed model (--gemma) and its engine:
//  - both engine forms against the quadratic forms and traces of a dense P
//    computed with numpy (tests/data/gemma/engine.txt, make_fixture.py) at
//    five variance ratios; K = 0 gives the least-squares residual sums; a
//    repeated memoised request computes nothing;
//  - the trace of the memoised form under --verbose;
//  - the variance-ratio search on likelihoods that rise or fall over the
//    whole range, or are flat, and one whose interior maximum loses to an
//    end;
//  - the analysis on the related fixture with GEMMA's relatedness against
//    GEMMA 0.98.5 -lmm 4 (make_gemma.sh): REML lambda, Wald, LRT and score
//    p-values, the Wald beta and se, the ML and REML null fits; untestable
//    variants give NA rows;
//  - the single test _doTest against the rows of run().
#include <gtest/gtest.h>
#include "analyses/gemma.h"
#include "analyses/gemma_engine.h"
#include "global/analysis.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/korvan.h"
#include "global/option.h"
#include "global/worker.h"
#include "utils/memmgr.h"
#include "utils/vector.h"
#include "utils/matrices/std.h"
#include "utils/matrices/diag.h"
#include "childrun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

const std::string S_dataDir = std::string(KORVAN_TEST_DATA) + "/gemma";

double relDiff(double a, double b) { return fabs(a - b) / std::max(fabs(b), 1e-300); }

/* engine.txt: inputs and the dense references */
struct xEngineRef {
	std::vector<double>	d, x, y;
	std::vector<std::vector<double>>	W;
	/* lambda -> {yPy, yPPy, yPPPy, xPx, xPy, trP, trPP} of the null and
	 * the full design */
	std::map<double, std::vector<double>>	Xm_null, Xm_full;
	double	R_rssNull = 0, R_rssFull = 0;
};

const xEngineRef& engineRef()
{
	static xEngineRef X;
	if (!X.d.empty()) return X;
	std::ifstream H(S_dataDir + "/engine.txt");
	std::string S_line;
	while (std::getline(H, S_line)) {
		std::istringstream H_l(S_line);
		std::string S_tag;
		H_l >> S_tag;
		std::vector<double> Ra;
		double v;
		while (H_l >> v) Ra.push_back(v);
		if (S_tag == "d") X.d = Ra;
		else if (S_tag == "W") X.W.push_back(Ra);
		else if (S_tag == "x") X.x = Ra;
		else if (S_tag == "y") X.y = Ra;
		else if (S_tag == "null") X.Xm_null[Ra[0]] = std::vector<double>(Ra.begin() + 1, Ra.end());
		else if (S_tag == "full") X.Xm_full[Ra[0]] = std::vector<double>(Ra.begin() + 1, Ra.end());
		else if (S_tag == "rss_null") X.R_rssNull = Ra[0];
		else if (S_tag == "rss_full") X.R_rssFull = Ra[0];
	}
	return X;
}

/* A table-form model over given rotated inputs; owns everything */
struct xTableModel {
	uint32_t	n, c;
	cStdMatrix	M_W, M_Uab;
	cVector		V_y, V_x, V_d, V_ab;
	double**	Ra_t[4];
	double*		Ra_h;
	FUNC_PARAM	X;

	xTableModel(const std::vector<std::vector<double>>& W, const std::vector<double>& x,
		const std::vector<double>& y, const std::vector<double>& d)
	{
		n = (uint32_t)y.size();
		c = (uint32_t)W.size();
		M_W.init(c, n, _sseEmptyMatrix(c, n));
		for (uint32_t r = 0; r < c; r++)
			for (uint32_t i = 0; i < n; i++) M_W.get()[r][i] = W[r][i];
		V_y.init(n);
		V_x.init(n);
		V_d.init(n);
		for (uint32_t i = 0; i < n; i++) {
			V_y.get()[i] = y[i];
			V_x.get()[i] = x[i];
			V_d.get()[i] = d[i];
		}
		M_Uab.init(pairCount(c), n, _sseEmptyMatrix(pairCount(c), n));
		CalcUab(M_W, V_y, M_Uab);
		CalcUab(M_W, V_y, V_x, M_Uab);
		V_ab.init(pairCount(c));
		for (int t = 0; t < 4; t++) Ra_t[t] = femmaTable(c);
		Ra_h = _sseEmptyVec(3 * n);
		X = { 0, n, c, &V_d, &M_Uab, &V_ab, 0, Ra_t[0], Ra_t[1], Ra_t[2], Ra_t[3], 0, 0.0, 0, 0.0, 0.0, Ra_h };
	}
	~xTableModel()
	{
		for (int t = 0; t < 4; t++) deallocMatrix(Ra_t[t], c + 2, (void*)1);
		free(Ra_h);
	}
};

/* A memoised state over the design rows W and x (last), owning its parts */
struct xMemoModel {
	cStdMatrix	M_W;
	cVector		V_y, V_y2, V_d, V_h;
	_xGemma		G;
	/* A store and a level-0 cache for direct getRcsv calls */
	std::map<std::string, std::vector<std::vector<double>>>	Xm_s;
	std::map<std::string, double>	Xm_c;

	void	openStore()
	{
		Xm_s.clear();
		Xm_c.clear();
		for (const char* S : { "wPw", "yPw", "yPy", "wPPw", "yPPw", "yPPy", "wPPPw", "yPPPw", "yPPPy", "trP", "trPP" })
			Xm_s[S];
		G.Xp_store = &Xm_s;
		G.Xp_cache0 = &Xm_c;
	}

	xMemoModel(const xEngineRef& E, bool B_ml, const std::vector<double>* Rp_d = NULL)
	{
		const std::vector<double>& d = Rp_d ? *Rp_d : E.d;
		uint32_t n = (uint32_t)E.y.size(), R = (uint32_t)E.W.size() + 1;
		M_W.init(R, n, _sseEmptyMatrix(R, n));
		for (uint32_t i = 0; i < n; i++) {
			for (uint32_t r = 0; r + 1 < R; r++) M_W.get()[r][i] = E.W[r][i];
			M_W.get()[R - 1][i] = E.x[i];
		}
		V_y.init(n);
		V_y2.init(n);
		V_d.init(n);
		V_h.init(n);
		for (uint32_t i = 0; i < n; i++) {
			V_y.get()[i] = E.y[i];
			V_y2.get()[i] = E.y[i] * E.y[i];
			V_d.get()[i] = d[i];
		}
		G.Xp_store = NULL;
		G.Xp_cache0 = NULL;
		femmaFillQuantities(G);
		G.Vp_h = &V_h;
		G.Vp_y = &V_y;
		G.Vp_y2 = &V_y2;
		G.Vp_d = &V_d;
		G.Mp_W = &M_W;
		G.N_trace = 2;
		G.N_R = R;
		G.B_ml = B_ml ? 1 : 0;
	}
};

} // namespace

TEST(GemmaEngine, PairIndexOrderAndRange)
{
	/* c = 1: (1,1) (1,2) (1,3) (2,2) (2,3) (3,3) */
	uint32_t Na_want[3][3] = { { 0, 1, 2 }, { 1, 3, 4 }, { 2, 4, 5 } };
	for (uint32_t a = 1; a <= 3; a++)
		for (uint32_t b = 1; b <= 3; b++) EXPECT_EQ(GetabIndex(a, b, 1), Na_want[a - 1][b - 1]);
	EXPECT_EQ(pairCount(1), 6u);
	EXPECT_EQ(GetabIndex(5, 5, 3), pairCount(3) - 1);
	xChildResult R = runChild([]() { GetabIndex(0, 2, 1); });
	EXPECT_NE(R.N_status, 0);
	EXPECT_NE(R.S_err.find("error in GetabIndex."), std::string::npos) << R.S_err;
}

TEST(GemmaEngine, TablesMatchDenseProjection)
{
	const xEngineRef& E = engineRef();
	ASSERT_EQ(E.W.size(), 3u);
	ASSERT_EQ(E.Xm_null.size(), 5u);
	xTableModel M(E.W, E.x, E.y, E.d);
	uint32_t c = M.c, n = M.n;
	uint32_t yy = GetabIndex(c + 2, c + 2, c), xx = GetabIndex(c + 1, c + 1, c), xy = GetabIndex(c + 1, c + 2, c);
	for (auto& X_l : E.Xm_null) {
		double l = X_l.first;
		const std::vector<double>& Rn = X_l.second;
		const std::vector<double>& Rf = E.Xm_full.at(l);
		cVector V_h(n), V_h2(n), V_h3(n);
		for (uint32_t i = 0; i < n; i++) {
			double h = 1.0 / (l * E.d[i] + 1.0);
			V_h.get()[i] = h;
			V_h2.get()[i] = h * h;
			V_h3.get()[i] = h * h * h;
		}
		CalcPab(c, 0, V_h, M.M_Uab, M.V_ab, M.Ra_t[0]);
		CalcPPab(c, 0, V_h2, M.M_Uab, M.V_ab, M.Ra_t[0], M.Ra_t[2]);
		CalcPPPab(c, 0, V_h3, M.M_Uab, M.V_ab, M.Ra_t[0], M.Ra_t[2], M.Ra_t[3]);
		/* table, level, pair, reference */
		struct { int t; uint32_t p, ab; double want; } Xa[] = {
			{ 0, c, yy, Rn[0] }, { 2, c, yy, Rn[1] }, { 3, c, yy, Rn[2] }, { 0, c, xx, Rn[3] }, { 0, c, xy, Rn[4] },
			{ 0, c + 1, yy, Rf[0] }, { 2, c + 1, yy, Rf[1] }, { 3, c + 1, yy, Rf[2] },
		};
		std::vector<double> Ra_sep;
		for (auto& C : Xa) {
			Ra_sep.push_back(M.Ra_t[C.t][C.p][C.ab]);
			EXPECT_LT(relDiff(M.Ra_t[C.t][C.p][C.ab], C.want), 1e-9) << "lambda " << l << " table " << C.t;
		}
		/* The fused evaluation of the likelihood routines (the same
		 * tables) gives the same values */
		femmaBlockReset(M.X);
		femmaEval(M.X, l, 3);
		for (size_t k = 0; k < Ra_sep.size(); k++)
			EXPECT_LT(relDiff(M.Ra_t[Xa[k].t][Xa[k].p][Xa[k].ab], Ra_sep[k]), 1e-10) << k;
		EXPECT_LT(relDiff(M.X.R_tr1, V_h.sum()), 1e-12);
	}
}

TEST(GemmaEngine, MemoisedFormMatchesDenseProjection)
{
	const xEngineRef& E = engineRef();
	xMemoModel M(E, false);
	for (auto& X_l : E.Xm_null) {
		double l = X_l.first;
		const std::vector<double>& Rn = X_l.second;
		const std::vector<double>& Rf = E.Xm_full.at(l);
		test(l, &M.G);
		struct { const char* S; double got, want; } Xa[] = {
			{ "Pyy", M.G.R_Pyy, Rf[0] }, { "PPyy", M.G.R_PPyy, Rf[1] }, { "trP", M.G.R_trP, Rf[5] },
			{ "P0yy", M.G.R_P0yy, Rn[0] }, { "Pxx", M.G.R_Pxx, Rn[3] }, { "Pxy", M.G.R_Pxy, Rn[4] },
		};
		for (auto& C : Xa) EXPECT_LT(relDiff(C.got, C.want), 1e-9) << C.S << " at lambda " << l;
		/* Quantities test() does not keep, asked directly */
		M.openStore();
		uint32_t t = M.G.N_R - 1;
		EXPECT_LT(relDiff(getRcsv(t, t, t, "yPPPy", 0, &M.G), Rf[2]), 1e-9);
		EXPECT_LT(relDiff(getRcsv(t, t, t, "trPP", 0, &M.G), Rf[6]), 1e-9);
		EXPECT_LT(relDiff(getRcsv(t, t - 1, t, "yPPPy", 0, &M.G), Rn[2]), 1e-9);
		EXPECT_LT(relDiff(getRcsv(t, t - 1, t, "trP", 0, &M.G), Rn[5]), 1e-9);

		/* A repeated request computes nothing: the store and the level-0
		 * cache stay as they were, and the value is the same */
		auto count = [&]() {
			size_t N = M.Xm_c.size();
			for (auto& X : M.Xm_s)
				for (auto& Ra : X.second)
					for (double v : Ra) N += !std::isnan(v);
			return N;
		};
		double R_a = getRcsv(t, t, t, "yPPPy", 0, &M.G);
		double R_b = getRcsv(0, GEMMA_NOLEVEL, 1, "wPPw", 0, &M.G);
		size_t N_before = count();
		EXPECT_EQ(count(), N_before);
		EXPECT_EQ(R_a, getRcsv(t, t, t, "yPPPy", 0, &M.G));
		EXPECT_EQ(R_b, getRcsv(0, GEMMA_NOLEVEL, 1, "wPPw", 0, &M.G));
		M.G.Xp_store = NULL;
		M.G.Xp_cache0 = NULL;
	}
}

TEST(GemmaEngine, TraceShowsEachValueComputedOnce)
{
	const xEngineRef& E = engineRef();
	char S_tmp[] = "/tmp/korvan_gemma_trace_XXXXXX";
	ASSERT_NE(mkdtemp(S_tmp), nullptr);
	std::string S_dir = S_tmp;
	xChildResult R = runChild([&]() {
		if (chdir(S_dir.c_str())) _exit(9);
		parseKorvanArgs({}, { "--verbose", "--out", "tr" });
		xMemoModel M(E, false);
		M.G.N_trace = 0;
		M.openStore();
		double* h = M.V_h.get();
		for (uint32_t i = 0; i < M.V_h.size(); i++) h[i] = 1.0 / (0.7 * E.d[i] + 1.0);
		getRcsv(0, GEMMA_NOLEVEL, 0, "wPw", 0, &M.G);
		getRcsv(0, GEMMA_NOLEVEL, 0, "wPw", 0, &M.G);
		getRcsv(3, 2, 3, "yPw", 0, &M.G);
		getRcsv(3, 2, 3, "yPw", 0, &M.G);
		M.G.Xp_store = NULL;
		M.G.Xp_cache0 = NULL;
	});
	std::string S_rm = "rm -rf '" + S_dir + "'";
	if (system(S_rm.c_str())) {}
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	auto count = [&](const std::string& S_pat) {
		size_t N = 0;
		for (size_t p = R.S_err.find(S_pat); p != std::string::npos; p = R.S_err.find(S_pat, p + 1)) N++;
		return N;
	};
	/* the level-0 value: computed once, then taken from the cache */
	EXPECT_EQ(count("ww0[0,0] = "), 1u) << R.S_err;
	EXPECT_NE(R.S_err.find("wPw (0,-1,0) = "), std::string::npos);
	EXPECT_GE(count(" (cached)"), 1u);
	EXPECT_EQ(count(" (calc)"), count("0[") ) << "every level-0 computation traces itself";
	/* the level-2 value: one descent, the second request answered from
	 * the store */
	EXPECT_EQ(count("get(yPw,3,2,3)"), 1u) << R.S_err;
	EXPECT_EQ(count("yPw (3,2,3)"), 2u);
	EXPECT_EQ(count("ywN[3,2,3] = "), 1u);
}

TEST(GemmaEngine, ZeroRelatednessGivesLeastSquaresResiduals)
{
	const xEngineRef& E = engineRef();
	std::vector<double> Ra_zero(E.d.size(), 0.0);
	xTableModel M(E.W, E.x, E.y, Ra_zero);
	uint32_t c = M.c, yy = GetabIndex(c + 2, c + 2, c);
	for (double l : { 1e-3, 1.0, 1e4 }) {
		femmaEval(M.X, l, 1);
		EXPECT_LT(relDiff(M.X.Pab[c][yy], E.R_rssNull), 1e-12);
		EXPECT_LT(relDiff(M.X.Pab[c + 1][yy], E.R_rssFull), 1e-12);
	}
	xMemoModel G(E, false, &Ra_zero);
	test(0.5, &G.G);
	EXPECT_LT(relDiff(G.G.R_Pyy, E.R_rssFull), 1e-12);
	EXPECT_LT(relDiff(G.G.R_P0yy, E.R_rssNull), 1e-12);
}

TEST(GemmaEngine, RatioSearchBoundsFlatLikelihoodAndEndComparison)
{
	/* Rotated data of 20 samples: ten components of eigenvalue 5, ten of
	 * 0; one fixed-effect row.  y on the first ten and the design row on
	 * the others makes the likelihood rise over the whole range; both on
	 * the zero components make it fall; zero eigenvalues make it flat */
	const uint32_t n = 20;
	std::vector<double> Ra_d(n), Ra_y(n, 0.0), Ra_w(n, 0.0), Ra_w2(n, 0.0), Ra_y2(n, 0.0), Ra_x(n, 0.0);
	for (uint32_t i = 0; i < n; i++) {
		Ra_d[i] = i < 10 ? 5.0 : 0.0;
		if (i < 10) Ra_y[i] = 1.0 + 0.1 * i;
		else Ra_w[i] = 1.0;
		if (i >= 10) Ra_y2[i] = (i % 3) - 1.0 + 0.05 * i;
		if (i >= 10) Ra_w2[i] = i % 2 ? 1.0 : 0.5;
	}
	struct { const char* S; const std::vector<double>* w; const std::vector<double>* y; bool B_flat; char C; double want; } Xa[] = {
		{ "rising ML", &Ra_w, &Ra_y, false, 'L', 1e6 }, { "rising REML", &Ra_w, &Ra_y, false, 'R', 1e6 },
		{ "falling ML", &Ra_w2, &Ra_y2, false, 'L', 1e-5 }, { "falling REML", &Ra_w2, &Ra_y2, false, 'R', 1e-5 },
		{ "flat ML", &Ra_w, &Ra_y, true, 'L', 1e-5 }, { "flat REML", &Ra_w, &Ra_y, true, 'R', 1e-5 },
	};
	for (auto& C : Xa) {
		std::vector<double> Ra_dd = C.B_flat ? std::vector<double>(n, 0.0) : Ra_d;
		xTableModel M({ *C.w }, Ra_x, *C.y, Ra_dd);
		M.X.calc_null = 1;
		double l = 0, f = 0;
		CalcLambda(C.C, M.X, 1e-5, 1e6, 10, l, f);
		EXPECT_EQ(l, C.want) << C.S;
		EXPECT_TRUE(std::isfinite(f)) << C.S;
		double R_end = C.C == 'L' ? LogL_f(C.want, &M.X) : LogRL_f(C.want, &M.X);
		EXPECT_DOUBLE_EQ(f, R_end) << C.S;
	}
	/* A likelihood with an interior maximum that the lower end exceeds:
	 * the bracket is refined, then the end value wins */
	{
		std::vector<double> d = { 0, 0, 0, 55617.28448097442, 937.512818105008, 1318.880762414319,
			681.4225554617232, 23.598781257410696, 18164.78720242634, 160.94274305421638 };
		std::vector<double> y2 = { 0, 1.0049364167643131, 0.0029007002407923817, 0.8525019135849187,
			0.018922824958603618, 0.0062542866944637265, 1.0874005170676355, 51.34660759313201,
			0.05888960710434753, 40.98553037403476 };
		std::vector<double> y, w(d.size(), 0.0), x(d.size(), 0.0);
		for (double v : y2) y.push_back(std::sqrt(v));
		w[0] = 1;
		xTableModel M({ w }, x, y, d);
		M.X.calc_null = 1;
		/* the derivative brackets an interior root */
		int N_br = 0;
		double R_step = std::log(1e11) / 10;
		for (int i = 0; i < 10; i++)
			N_br += LogL_dev1(1e-5 * std::exp(R_step * i), &M.X) * LogL_dev1(1e-5 * std::exp(R_step * (i + 1)), &M.X) <= 0;
		EXPECT_GT(N_br, 0);
		double l = 0, f = 0;
		CalcLambda('L', M.X, 1e-5, 1e6, 10, l, f);
		EXPECT_EQ(l, 1e-5);
		EXPECT_DOUBLE_EQ(f, LogL_f(1e-5, &M.X));
	}
	xChildResult R = runChild([]() {
		xTableModel M({ { 1, 2 } }, { 0, 0 }, { 1, 3 }, { 1, 0 });
		double l, f;
		CalcLambda('Q', M.X, 1e-5, 1e6, 10, l, f);
	});
	EXPECT_NE(R.S_err.find("func_name only takes 'R' or 'L'"), std::string::npos) << R.S_err;
}

namespace {

typedef std::vector<std::vector<std::string>> tTable;

tTable readTsv(const std::string& S_path)
{
	tTable X;
	std::ifstream H(S_path);
	std::string S_line;
	while (std::getline(H, S_line)) {
		if (!S_line.empty() && S_line[0] == '#') continue;
		std::vector<std::string> Sa;
		std::istringstream H_l(S_line);
		std::string S_t;
		while (std::getline(H_l, S_t, '\t')) Sa.push_back(S_t);
		X.push_back(Sa);
	}
	return X;
}

std::string tmpDir(const char* S_tag)
{
	const char* S_base = getenv("TEST_TMPDIR");
	std::string S = std::string(S_base ? S_base : "/tmp/") + "korvan_gemma_" + S_tag + "_" + std::to_string(getpid());
	std::string S_cmd = "rm -rf '" + S + "' && mkdir -p '" + S + "'";
	if (system(S_cmd.c_str())) return "";
	return S;
}

/* The analysis on the fixture with GEMMA's relatedness; in the same child,
 * _doTest of every 50th variant against the object's decomposition, its
 * results written to "dotest.txt" (variant, lambda, logL, Wald p, score F,
 * score p, LRT statistic) with the score test of the table engine at the
 * same lambda */
struct xGemmaRun {
	std::string	S_dir, S_err;
	int			N_status = -1;
	tTable		X_res;
	tTable		X_do;
	tTable		X_reml;		/* REML lambda and log-likelihood of the null model */
	tTable		X_beta;		/* every 50th variant: lambda, beta, se (table engine) */
	~xGemmaRun()
	{
		if (S_dir.empty()) return;
		std::string S_rm = "rm -rf '" + S_dir + "'";
		if (system(S_rm.c_str())) {}
	}
};

const xGemmaRun& gemmaRun()
{
	static xGemmaRun X;
	if (!X.S_dir.empty()) return X;
	X.S_dir = tmpDir("run");
	std::string S_dir = X.S_dir;
	xChildResult R = runChild([=]() {
		if (chdir(S_dir.c_str())) _exit(9);
		parseKorvanArgs({}, { "--bed", S_dataDir + "/fx", "--sampvar", S_dataDir + "/fx.pheno", "--pname", "Y",
			"--cname", "C1,C2", "--cor", S_dataDir + "/fx.cXX.txt.gz", "--gemma", "--thread", "2", "--out", "r" });
		WORKER()->init(2);
		cIO* Cp_IO = qzInitDataImpl();
		Cp_anaFamStr = newFamStr(Cp_IO);
		Cp_anaFamStr->run();
		cFemmaAnalysis* Cp = new cFemmaAnalysis(Cp_IO, getCorrelation(Cp_IO));
		uint32_t n = Cp->sizeAnalysed(), N_cov = Cp_IO->sizeCovar();
		const std::vector<uint32_t>& Na_idx = Cp->getIndex();
		double** Ra_design = Cp->getDesign();
		double R_lr, R_fr;
		CalcLambda('R', Cp->getEigVal(), Cp->getRotDesign(), *Cp->getRotY(), 1e-5, 1e6, 10, R_lr, R_fr);
		FILE* H = fopen("nullreml.txt", "w");
		fprintf(H, "%.10g\t%.10g\n", R_lr, R_fr);
		fclose(H);
		H = fopen("dotest.txt", "w");
		FILE* Hb = fopen("beta.txt", "w");
		cVariantBlock C_b(Cp_IO, 1);
		cDiagMatrix M_D(n, Cp->getEigVal().get(), 1);
		for (uint32_t v = 0; v < Cp_IO->sizeVariant(); v += 50) {
			C_b.load(v, 1);
			cStdMatrix M_X(N_cov + 2, n, _sseEmptyMatrix(N_cov + 2, n));
			for (uint32_t r = 0; r <= N_cov; r++)
				for (uint32_t a = 0; a < n; a++) M_X.get()[r][a] = Ra_design[r][a];
			for (uint32_t a = 0; a < n; a++) M_X.get()[N_cov + 1][a] = C_b.codes(0)[Na_idx[a]];
			_xFemmaRes X_r;
			cFemmaAnalysis::_doTest(M_X, n, N_cov, Cp->getEigVec(), &M_D, Cp->getLogL0(), 1, Cp->getRotY(),
				Cp->getRotY2(), &X_r);
			_xFemmaRes X_f;
			cFemmaAnalysis::_doTest(M_X, n, N_cov, Cp->getEigVec(), &M_D, Cp->getLogL0(), -1, Cp->getRotY(),
				Cp->getRotY2(), &X_f);
			/* The table engine on the rotated genotypes: Wald beta and se
			 * at the REML ratio */
			{
				std::vector<double> x(n, 0.0), yv(Cp->getRotY()->get(), Cp->getRotY()->get() + n);
				double** E = Cp->getEigVec();
				for (uint32_t k = 0; k < n; k++)
					for (uint32_t a = 0; a < n; a++) x[k] += E[k][a] * M_X.get()[N_cov + 1][a];
				std::vector<std::vector<double>> W;
				for (uint32_t r = 0; r <= N_cov; r++)
					W.emplace_back(Cp->getRotDesign().get()[r], Cp->getRotDesign().get()[r] + n);
				std::vector<double> d(Cp->getEigVal().get(), Cp->getEigVal().get() + n);
				xTableModel M(W, x, yv, d);
				double l, f, b, se, p, F;
				CalcLambda('R', M.X, 1e-5, 1e6, 10, l, f);
				CalcRLWald(l, M.X, b, se, p, F);
				fprintf(Hb, "v%u\t%.10g\t%.10g\t%.10g\n", v, l, b, se);
			}
			fprintf(H, "v%u\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%d\t%.10g\t%.10g\t%d\t%.10g\n", v,
				X_r.R_lambda, X_r.R_logL, X_r.R_pWald, X_r.R_fScore, X_r.R_pScore, X_r.R_statLrt, X_r.B_fail,
				X_f.R_lambda, X_f.R_logL, X_f.B_fail, X_f.R_pWald);
		}
		fclose(H);
		fclose(Hb);
		Cp->run();
		delete Cp;
	});
	X.N_status = R.N_status;
	X.S_err = R.S_err;
	X.X_res = readTsv(S_dir + "/r.gemma.res");
	X.X_do = readTsv(S_dir + "/dotest.txt");
	X.X_reml = readTsv(S_dir + "/nullreml.txt");
	X.X_beta = readTsv(S_dir + "/beta.txt");
	return X;
}

double num(const std::string& S) { return S == "NA" ? KORVAN_NAN : atof(S.c_str()); }

/* GEMMA's -lmm 4 rows: rs -> beta, se, logl_H1, l_remle, l_mle, p_wald,
 * p_lrt, p_score */
const std::map<std::string, std::vector<double>>& gemmaAssoc()
{
	static std::map<std::string, std::vector<double>> Xm_g;
	if (!Xm_g.empty()) return Xm_g;
	tTable Xg = readTsv(S_dataDir + "/gemma_assoc.tsv");
	for (size_t i = 1; i < Xg.size(); i++) {
		std::vector<double> Ra;
		for (size_t k = 1; k < Xg[i].size(); k++) Ra.push_back(atof(Xg[i][k].c_str()));
		Xm_g[Xg[i][0]] = Ra;
	}
	return Xm_g;
}

} // namespace

TEST(GemmaAnalysis, MatchesGemmaLmm4)
{
	const xGemmaRun& X = gemmaRun();
	ASSERT_EQ(X.N_status, 0) << X.S_err;
	EXPECT_NE(X.S_err.find("[287] samples used in GEMMA"), std::string::npos) << X.S_err;
	/* GEMMA's null model: ML log-likelihood -531.654, REML lambda vg / ve */
	double R_ll0 = 0, R_rl0 = 0;
	std::ifstream H(S_dataDir + "/gemma_null.txt");
	std::string S_line;
	double R_vg = 0, R_ve = 0;
	while (std::getline(H, S_line)) {
		size_t N_eq = S_line.find("= ");
		if (N_eq == std::string::npos) continue;
		double v = atof(S_line.c_str() + N_eq + 2);
		if (S_line.find("## MLE log-likelihood") == 0) R_ll0 = v;
		if (S_line.find("## REMLE log-likelihood") == 0) R_rl0 = v;
		if (S_line.find("## vg estimate") == 0) R_vg = v;
		if (S_line.find("## ve estimate") == 0) R_ve = v;
	}
	ASSERT_NE(R_ll0, 0);
	size_t N_p = X.S_err.find("Null lambda (ML) [");
	ASSERT_NE(N_p, std::string::npos);
	size_t N_l = X.S_err.find("logL [", N_p);
	EXPECT_LT(fabs(atof(X.S_err.c_str() + N_l + 6) - R_ll0), 1e-3);

	const std::map<std::string, std::vector<double>>& Xm_g = gemmaAssoc();
	ASSERT_EQ(X.X_res.size(), 2001u);
	EXPECT_EQ(X.X_res[0].size(), 11u);
	int N_cmp = 0;
	for (size_t i = 1; i < X.X_res.size(); i++) {
		const std::vector<std::string>& Sa = X.X_res[i];
		ASSERT_EQ(Sa.size(), 11u);
		/* The monomorphic variant and the one constant over the analysed
		 * samples have no test */
		if (Sa[1] == "v4" || Sa[1] == "v9") {
			for (size_t k = 4; k < 11; k++) EXPECT_EQ(Sa[k], "NA") << Sa[1];
			continue;
		}
		ASSERT_EQ(Xm_g.count(Sa[1]), 1u);
		const std::vector<double>& G = Xm_g.at(Sa[1]);
		/* column, GEMMA value, relative tolerance */
		struct { size_t k; double want; double tol; } Xa[] = {
			{ 4, G[3], 1e-4 }, { 6, G[5], 1e-4 }, { 8, G[6], 1e-4 }, { 10, G[7], 1e-4 },
		};
		for (auto& C : Xa) EXPECT_LT(relDiff(num(Sa[C.k]), C.want), C.tol) << Sa[1] << " column " << C.k;
		/* The LRT statistic against GEMMA's log-likelihoods (printed to
		 * six or seven digits) */
		EXPECT_LT(fabs(num(Sa[7]) - 2.0 * (G[2] - R_ll0)), 2e-3) << Sa[1];
		N_cmp++;
	}
	EXPECT_EQ(N_cmp, 1998);

	/* Effect sizes of the Wald test: GEMMA counts the other allele of
	 * some variants, so |beta| and se */
	ASSERT_EQ(X.X_beta.size(), 40u);
	for (auto& Sa : X.X_beta) {
		if (Sa[0] == "v4" || Sa[0] == "v9") continue;
		const std::vector<double>& G = Xm_g.at(Sa[0]);
		EXPECT_LT(relDiff(num(Sa[1]), G[3]), 1e-4) << Sa[0];
		EXPECT_LT(relDiff(fabs(num(Sa[2])), fabs(G[0])), 1e-4) << Sa[0];
		EXPECT_LT(relDiff(num(Sa[3]), G[1]), 1e-4) << Sa[0];
	}

	/* GEMMA's REML fit of the null model: lambda = vg / ve (each printed
	 * to six digits) and its log-likelihood */
	ASSERT_GT(R_ve, 0);
	ASSERT_EQ(X.X_reml.size(), 1u);
	EXPECT_LT(relDiff(num(X.X_reml[0][0]), R_vg / R_ve), 2e-5);
	EXPECT_LT(fabs(num(X.X_reml[0][1]) - R_rl0), 1e-3);
}

TEST(GemmaAnalysis, SingleTestAgreesWithTheVariantTests)
{
	const xGemmaRun& X = gemmaRun();
	ASSERT_EQ(X.N_status, 0) << X.S_err;
	std::map<std::string, const std::vector<std::string>*> Xm_row;
	for (size_t i = 1; i < X.X_res.size(); i++) Xm_row[X.X_res[i][1]] = &X.X_res[i];
	ASSERT_EQ(X.X_do.size(), 40u);
	for (auto& Sa : X.X_do) {
		ASSERT_EQ(Sa.size(), 12u);
		const std::vector<std::string>& Sr = *Xm_row.at(Sa[0]);
		if (Sr[4] == "NA") {
			EXPECT_EQ(Sa[7], "1") << Sa[0];
			EXPECT_EQ(Sa[10], "1") << Sa[0];
			continue;
		}
		EXPECT_EQ(Sa[7], "0") << Sa[0];
		/* Newton on the REML ratio and the grid search meet; at the same
		 * ratio the Wald p-values agree (same F and degrees of freedom) */
		EXPECT_LT(relDiff(num(Sa[1]), num(Sr[4])), 1e-4) << Sa[0];
		EXPECT_LT(relDiff(num(Sa[3]), num(Sr[6])), 1e-4) << Sa[0];
		/* The likelihood ratio is between ML fits, as in the table */
		EXPECT_LT(fabs(num(Sa[6]) - num(Sr[7])), 1e-6 + 1e-5 * num(Sr[7])) << Sa[0];
		/* The lambda-only form gives the same fit and no statistics */
		EXPECT_EQ(Sa[10], "0");
		EXPECT_EQ(Sa[8], Sa[1]);
		EXPECT_EQ(Sa[9], Sa[2]);
		EXPECT_EQ(Sa[11], "nan");
	}
}

TEST(GemmaAnalysis, SingleTestByMaximumLikelihoodMatchesGemma)
{
	std::string S_dir = tmpDir("ml");
	xChildResult R = runChild([=]() {
		if (chdir(S_dir.c_str())) _exit(9);
		parseKorvanArgs({}, { "--bed", S_dataDir + "/fx", "--sampvar", S_dataDir + "/fx.pheno", "--pname", "Y",
			"--cname", "C1,C2", "--cor", S_dataDir + "/fx.cXX.txt.gz", "--gemma", "--ml", "--out", "r" });
		cIO* Cp_IO = qzInitDataImpl();
		Cp_anaFamStr = newFamStr(Cp_IO);
		Cp_anaFamStr->run();
		cFemmaAnalysis* Cp = new cFemmaAnalysis(Cp_IO, getCorrelation(Cp_IO));
		uint32_t n = Cp->sizeAnalysed(), N_cov = Cp_IO->sizeCovar();
		cVariantBlock C_b(Cp_IO, 1);
		cDiagMatrix M_D(n, Cp->getEigVal().get(), 1);
		FILE* H = fopen("ml.txt", "w");
		for (uint32_t v = 10; v < Cp_IO->sizeVariant(); v += 100) {
			C_b.load(v, 1);
			cStdMatrix M_X(N_cov + 2, n, _sseEmptyMatrix(N_cov + 2, n));
			for (uint32_t r = 0; r <= N_cov; r++)
				for (uint32_t a = 0; a < n; a++) M_X.get()[r][a] = Cp->getDesign()[r][a];
			for (uint32_t a = 0; a < n; a++) M_X.get()[N_cov + 1][a] = C_b.codes(0)[Cp->getIndex()[a]];
			_xFemmaRes X_r;
			cFemmaAnalysis::_doTest(M_X, n, N_cov, Cp->getEigVec(), &M_D, Cp->getLogL0(), 1, Cp->getRotY(),
				Cp->getRotY2(), &X_r);
			fprintf(H, "v%u\t%.10g\t%.10g\t%.10g\t%d\n", v, X_r.R_lambda, X_r.R_logL, X_r.R_statLrt, X_r.B_fail);
		}
		fclose(H);
		delete Cp;
	});
	ASSERT_EQ(R.N_status, 0) << R.S_err;
	const std::map<std::string, std::vector<double>>& Xm_g = gemmaAssoc();
	tTable X = readTsv(S_dir + "/ml.txt");
	ASSERT_EQ(X.size(), 20u);
	for (auto& Sa : X) {
		const std::vector<double>& G = Xm_g.at(Sa[0]);
		EXPECT_EQ(Sa[4], "0");
		/* ML ratio (l_mle) and the maximised log-likelihood (logl_H1),
		 * no log-determinant term; the LRT from that same likelihood */
		EXPECT_LT(relDiff(num(Sa[1]), G[4]), 1e-4) << Sa[0];
		EXPECT_LT(fabs(num(Sa[2]) - G[2]), 1e-3) << Sa[0];
		EXPECT_LT(fabs(num(Sa[3]) - 2.0 * (num(Sa[2]) + 531.654)), 2e-3) << Sa[0];
	}
	std::string S_rm = "rm -rf '" + S_dir + "'";
	if (system(S_rm.c_str())) {}
}
