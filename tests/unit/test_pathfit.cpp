// Pathway model fits against the numpy reference of
// tests/data/pathfit/make_pathfit.py: QUINTAR with the normal and the
// binomial family, the multi-phenotype fit and six GeSCA models
// (formative, reflective, two phenotypes with loadings, a gene-gene path,
// no weight penalty, large penalties).  The reference draws its starts from
// MT19937 seeded like the program's generator, so every fit is compared
// from the same start to 1e-6.
#include <gtest/gtest.h>
#include "analyses/gesca.h"
#include "analyses/quintar.h"
#include "global/option.h"
#include "utils/random.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "records.h"

using namespace PRAXEL;

namespace {

const mRecords& data()
{
	static mRecords X = readRecords("pathfit/pathfit_data.txt");
	return X;
}
const mRecords& expect()
{
	static mRecords X = readRecords("pathfit/pathfit_expect.txt");
	return X;
}

const uint32_t N = 300, G = 19;

cStdMatrix rowsOf(const std::vector<std::string>& Sa_names)
{
	std::vector<double> V;
	for (auto& S : Sa_names) {
		const std::vector<double>& R = data().at(S);
		V.insert(V.end(), R.begin(), R.end());
	}
	uint32_t R = (uint32_t)(V.size() / N);
	cStdMatrix M(R, N);
	for (uint32_t i = 0; i < R; i++)
		for (uint32_t j = 0; j < N; j++) M[i][j] = V[(size_t)i * N + j];
	return M;
}

template <typename T>
void expectNear(const std::string& S_what, const T* Ra_got, const std::vector<double>& Ra_exp,
	double R_rel)
{
	for (size_t i = 0; i < Ra_exp.size(); i++)
		EXPECT_NEAR(Ra_got[i], Ra_exp[i], R_rel * std::max(1.0, fabs(Ra_exp[i])))
			<< S_what << "[" << i << "]";
}

/* The toy layout: 4 pathways of 5 genes, gene 14 in the last two */
struct xLayout
{
	vvInt32 pw = { { 0, 1, 2, 3, 4 }, { 5, 6, 7, 8, 9 }, { 10, 11, 12, 13, 14 },
		{ 14, 15, 16, 17, 18 } };
	vStr names = { "PA", "PB", "PC", "PD" };
	mPathwayGenes map;
	xLayout()
	{
		for (size_t p = 0; p < pw.size(); p++)
			for (int32_t g : pw[p]) map[names[p]].push_back("g" + std::to_string(g));
	}
};

/* Saves and restores the options the fits read */
struct xOptGuard
{
	double R_thr = OPTION()->R_prothr;
	int B_verb = OPTION()->B_verbose;
	~xOptGuard()
	{
		OPTION()->R_prothr = R_thr;
		OPTION()->B_verbose = B_verb;
	}
};

int fitSingle(const std::string& S_y, int N_fam, uint32_t N_seed, double* Ra_coef,
	double* Ra_w, double* Rp_dev, unsigned N_cap, const cStdMatrix* Mp_x = NULL,
	const xLayout* Xp_l = NULL)
{
	xLayout L;
	const xLayout& Lu = Xp_l ? *Xp_l : L;
	cStdMatrix X = rowsOf({ "X" });
	cStdMatrix Y = rowsOf({ S_y });
	const cStdMatrix& Xu = Mp_x ? *Mp_x : X;
	vvInt32 link(1, std::vector<int32_t>(Lu.pw.size(), 1));
	cKorvanRandom::changeSeed(N_seed);
	return run_QUINTAR(0.5, 2.0, Xu, Y, link, N, { N_fam }, Xu.row(), Lu.names, Lu.map, Lu.pw,
		Ra_coef, Ra_w, Rp_dev, N_cap);
}

} // namespace

TEST(PathFit, QuintarSingleMatchesReference)
{
	xOptGuard X_g;
	OPTION()->R_prothr = 1e-4;
	struct { const char* S_case; const char* S_y; int N_fam; uint32_t N_seed; } Xa[] = {
		{ "q1", "y", QUINTAR_NORMAL, 11 },
		{ "q2", "yb", QUINTAR_BINOMIAL, 12 },
	};
	for (auto& C : Xa) {
		SCOPED_TRACE(C.S_case);
		std::string S(C.S_case);
		std::vector<double> Ra_coef(4), Ra_w(20);
		double R_dev = 0;
		int N_it = fitSingle(C.S_y, C.N_fam, C.N_seed, Ra_coef.data(), Ra_w.data(), &R_dev, 200);
		EXPECT_EQ(N_it, (int)expect().at(S + ".iter")[0]);
		expectNear("coef", Ra_coef.data(), expect().at(S + ".coef"), 1e-6);
		expectNear("weights", Ra_w.data(), expect().at(S + ".weights"), 1e-6);
		EXPECT_NEAR(R_dev, expect().at(S + ".dev")[0], 1e-6 * R_dev);
	}
}

/* Independent of the start: from the returned weights a direct penalised
 * least-squares solve (intercept and coefficients, ridge lambda_P on both)
 * gives the returned coefficients back, to the convergence tolerance */
TEST(PathFit, QuintarCoefficientsSolveTheirNormalEquations)
{
	xOptGuard X_g;
	OPTION()->R_prothr = 1e-8;
	xLayout L;
	std::vector<double> Ra_coef(4), Ra_w(20);
	double R_dev = 0;
	ASSERT_GE(fitSingle("y", QUINTAR_NORMAL, 99, Ra_coef.data(), Ra_w.data(), &R_dev, 2000), 1);
	cStdMatrix X = rowsOf({ "X" });
	cStdMatrix Y = rowsOf({ "y" });
	cStdMatrix D(5, N);
	size_t t = 0;
	for (uint32_t i = 0; i < N; i++) D[0][i] = 1.0;
	for (uint32_t p = 0; p < 4; p++) {
		for (int32_t g : L.pw[p]) {
			for (uint32_t i = 0; i < N; i++) D[p + 1][i] += Ra_w[t] * X[g][i];
			t++;
		}
		double R_ss = 0;
		for (uint32_t i = 0; i < N; i++) R_ss += D[p + 1][i] * D[p + 1][i];
		EXPECT_NEAR(R_ss, (double)N, 1e-6 * N);		/* mean square 1 */
	}
	cSymMatrix M = D.Mt();
	M.addDiag(2.0);
	cVector V_y(Y[0], N, 1);
	cVector V_rhs = D * V_y;
	cSymMatrix* Mp_i = M.inv();
	cVector V_s = *Mp_i * V_rhs;
	delete Mp_i;
	for (uint32_t p = 0; p < 4; p++) EXPECT_NEAR(Ra_coef[p], V_s.get()[p + 1], 1e-6);
}

/* The sign of a pathway (its weights and its coefficients turned together
 * give the same fit) is set by the data, not by the random start: from
 * eight starts every fit returns the same coefficients and weights, and in
 * each the genes' inner products with the pathway score sum to > 0 */
TEST(PathFit, QuintarSignFollowsTheDataNotTheStart)
{
	xOptGuard X_g;
	OPTION()->R_prothr = 1e-8;
	xLayout L;
	cStdMatrix X = rowsOf({ "X" });
	struct { const char* S_case; std::vector<std::string> phen; int N_fam; } Xa[] = {
		{ "normal", { "y" }, QUINTAR_NORMAL },
		{ "binomial", { "yb" }, QUINTAR_BINOMIAL },
		{ "two phenotypes", { "y", "y2" }, QUINTAR_NORMAL },
	};
	for (auto& C : Xa) {
		SCOPED_TRACE(C.S_case);
		cStdMatrix Y = rowsOf(C.phen);
		const uint32_t P = Y.row();
		std::vector<double> Ra_coef0, Ra_w0;
		for (uint32_t N_seed = 1; N_seed <= 8; N_seed++) {
			SCOPED_TRACE(N_seed);
			std::vector<double> Ra_coef(4 * P), Ra_w(20);
			cKorvanRandom::changeSeed(N_seed);
			int N_it;
			if (P == 1) {
				vvInt32 link(1, std::vector<int32_t>(4, 1));
				N_it = run_QUINTAR(0.5, 2.0, X, Y, link, N, { C.N_fam }, G, L.names, L.map, L.pw,
					Ra_coef.data(), Ra_w.data(), NULL, 5000);
			} else {
				cVector V_var;
				cSymMatrix M_cov;
				N_it = run_QUINTAR_multi(0.5, 2.0, X, Y, N, G, L.names, L.map, L.pw, Ra_coef.data(),
					Ra_w.data(), V_var, M_cov, NULL, 5000);
			}
			ASSERT_GE(N_it, 1);
			size_t t = 0;
			for (uint32_t p = 0; p < 4; p++) {
				std::vector<double> Ra_s(N, 0.0);
				for (int32_t g : L.pw[p]) {
					for (uint32_t i = 0; i < N; i++) Ra_s[i] += Ra_w[t] * X[g][i];
					t++;
				}
				double R_sum = 0;
				for (int32_t g : L.pw[p])
					for (uint32_t i = 0; i < N; i++) R_sum += X[g][i] * Ra_s[i];
				EXPECT_GT(R_sum, 0.0) << "pathway " << p;
			}
			if (N_seed == 1) {
				Ra_coef0 = Ra_coef;
				Ra_w0 = Ra_w;
				continue;
			}
			expectNear("coef", Ra_coef.data(), Ra_coef0, 1e-5);
			expectNear("weights", Ra_w.data(), Ra_w0, 1e-5);
		}
	}
}

TEST(PathFit, QuintarCapsThresholdAndFailures)
{
	xOptGuard X_g;
	OPTION()->R_prothr = 1e-4;
	const int N_conv = (int)expect().at("q1.iter")[0];
	struct { const char* S_what; unsigned N_cap; int N_ret; } Xa[] = {
		{ "cap 0 returns 0 at once", 0, 0 },
		{ "cap one short of convergence", (unsigned)N_conv - 1, 0 },
		{ "converging in the pass that reaches the cap", (unsigned)N_conv, N_conv },
	};
	for (auto& C : Xa) {
		SCOPED_TRACE(C.S_what);
		std::vector<double> Ra_coef(4, -7.0), Ra_w(20, -7.0);
		double R_dev = 0;
		EXPECT_EQ(fitSingle("y", QUINTAR_NORMAL, 11, Ra_coef.data(), Ra_w.data(), &R_dev, C.N_cap),
			C.N_ret);
		if (C.N_ret < 1) {
			EXPECT_TRUE(std::isnan(R_dev));
			for (double v : Ra_coef) EXPECT_EQ(v, -7.0);
			for (double v : Ra_w) EXPECT_EQ(v, -7.0);
		} else {
			expectNear("coef", Ra_coef.data(), expect().at("q1.coef"), 1e-6);
			EXPECT_FALSE(std::isnan(R_dev));
		}
	}
	/* A constant (all-zero) gene row has no score: the start system fails */
	{
		cStdMatrix X = rowsOf({ "X" });
		for (uint32_t i = 0; i < N; i++) X[0][i] = 0.0;
		xLayout L1;
		L1.pw = { { 0 }, { 5, 6 } };
		L1.names = { "PA", "PB" };
		std::vector<double> Ra_coef(2, -7.0);
		double R_dev = 0;
		EXPECT_EQ(fitSingle("y", QUINTAR_NORMAL, 3, Ra_coef.data(), NULL, &R_dev, 200, &X, &L1), -1);
		EXPECT_TRUE(std::isnan(R_dev));
		EXPECT_EQ(Ra_coef[0], -7.0);
	}
	OPTION()->R_prothr = 1e-9;
	EXPECT_EXIT(fitSingle("y", QUINTAR_NORMAL, 11, NULL, NULL, NULL, 200),
		::testing::ExitedWithCode(1), "Too strict or invalid QUINTAR threshold");
}

/* Family functions at the edges; the binomial values agree with R's
 * binomial() family (tests/data/pathfit/family_R.txt, make_family.R) */
TEST(PathFit, FamilyFunctionsAtTheEdges)
{
	struct { double eta, mu, var; } Xa[] = {
		{ 800.0, 1.0, 0.9999 * 0.0001 },
		{ -800.0, 0.0, 0.0001 * 0.9999 },
		{ 0.0, 0.5, 0.25 },
		{ log(1e-5 / (1 - 1e-5)), 1e-5, 1.1e-4 * (1 - 1.1e-4) },
	};
	for (auto& C : Xa) {
		SCOPED_TRACE(C.eta);
		cVector V_eta(C.eta, 1);
		cVector V_mu = getmu(V_eta, QUINTAR_BINOMIAL);
		EXPECT_NEAR(V_mu.get()[0], C.mu, 1e-15);
		cVector V_v = getvmu(V_mu, QUINTAR_BINOMIAL);
		EXPECT_NEAR(V_v.get()[0], C.var, 1e-15);
		EXPECT_EQ(getmu(V_eta, QUINTAR_NORMAL).get()[0], C.eta);
		EXPECT_EQ(getvmu(V_mu, QUINTAR_NORMAL).get()[0], 1.0);
	}
	/* Kernel: a mean of exactly 0 or 1 matching its outcome adds 0, not NaN */
	double Ra_y[] = { 1, 0, 1, 0 }, Ra_m[] = { 1.0, 0.0, 0.5, 1e-5 };
	EXPECT_NEAR(getqi(Ra_y, Ra_m, 4, QUINTAR_BINOMIAL), log(0.5) + log(1 - 1e-5), 1e-15);
	double Ra_yn[] = { 1.0, 3.0 }, Ra_mn[] = { 0.5, 1.0 };
	EXPECT_DOUBLE_EQ(getqi(Ra_yn, Ra_mn, 2, QUINTAR_NORMAL), -0.5 * (0.25 + 4.0));
	/* R's binomial(): linkinv, variance and the deviance residuals */
	mRecords R = readRecords("pathfit/family_R.txt");
	const std::vector<double>& Ra_eta = R.at("eta");
	cVector V_eta(Ra_eta.size());
	for (size_t i = 0; i < Ra_eta.size(); i++) V_eta.get()[i] = Ra_eta[i];
	cVector V_mu = getmu(V_eta, QUINTAR_BINOMIAL);
	cVector V_v = getvmu(V_mu, QUINTAR_BINOMIAL);
	expectNear("linkinv", V_mu.get(), R.at("mu"), 1e-12);
	for (size_t i = 0; i < Ra_eta.size(); i++) {
		double m = V_mu.get()[i];
		if (m >= 0.0001 && m != 1.0) {
			EXPECT_NEAR(V_v.get()[i], R.at("var")[i], 1e-12);
		}
	}
	const std::vector<double>& Ra_yr = R.at("y");
	/* the kernel at R's means (1 - mu near eta = 25 carries a relative
	 * rounding error of 1e-5 in either implementation) */
	EXPECT_NEAR(-2.0 * getqi(Ra_yr.data(), R.at("mu").data(), (uint32_t)Ra_yr.size(),
		QUINTAR_BINOMIAL),
		R.at("deviance")[0], 1e-9 * R.at("deviance")[0]);
}

TEST(PathFit, QuintarMultiMatchesReference)
{
	xOptGuard X_g;
	OPTION()->R_prothr = 1e-4;
	xLayout L;
	cStdMatrix X = rowsOf({ "X" });
	cStdMatrix Y = rowsOf({ "y", "y2" });
	std::vector<double> Ra_coef(8), Ra_w(20);
	double R_dev = 0;
	cVector V_var;
	cSymMatrix M_cov;
	cKorvanRandom::changeSeed(13);
	int N_it = run_QUINTAR_multi(0.5, 2.0, X, Y, N, G, L.names, L.map, L.pw, Ra_coef.data(),
		Ra_w.data(), V_var, M_cov, &R_dev, 200);
	EXPECT_EQ(N_it, (int)expect().at("qm.iter")[0]);
	expectNear("coef", Ra_coef.data(), expect().at("qm.coef"), 1e-6);
	expectNear("weights", Ra_w.data(), expect().at("qm.weights"), 1e-6);
	EXPECT_NEAR(R_dev, expect().at("qm.dev")[0], 1e-6 * R_dev);
	ASSERT_EQ(V_var.size(), 5u);
	expectNear("var", V_var.get(), expect().at("qm.var"), 1e-6);
	ASSERT_EQ(M_cov.row(), 2u);
	const std::vector<double>& Rc = expect().at("qm.rescov");
	for (uint32_t i = 0; i < 2; i++)
		for (uint32_t j = 0; j <= i; j++)
			EXPECT_NEAR(M_cov.get()[i][j], Rc[i * 2 + j], 1e-6 * fabs(Rc[i * 2 + j]));
	EXPECT_LT(Rc[1], 0.0);	/* the anti-correlated phenotype */

	/* A capped fit leaves the objects empty and returns 0 */
	cVector V_var0;
	cSymMatrix M_cov0;
	cKorvanRandom::changeSeed(13);
	EXPECT_EQ(run_QUINTAR_multi(0.5, 2.0, X, Y, N, G, L.names, L.map, L.pw, NULL, NULL, V_var0,
		M_cov0, &R_dev, 3), 0);
	EXPECT_EQ(V_var0.size(), 0u);
	EXPECT_EQ(M_cov0.row(), 0u);
	EXPECT_TRUE(std::isnan(R_dev));
}

namespace {

/* The GeSCA models of the reference: genes, covariate and phenotype rows;
 * components: the 4 pathways, the covariate, the phenotype; free paths from
 * every pathway and the covariate to the phenotype */
struct xGescaModel
{
	cStdMatrix Z, W0, B0, C0;
	std::vector<std::vector<int>> wpat, cpat;
	std::vector<int> bpat;
	unsigned J = 0, n = 6;

	xGescaModel(const std::vector<std::string>& Sa_phen, const std::string& S_load, bool B_gg)
	{
		std::vector<std::string> Sa_rows = { "X", "cov" };
		Sa_rows.insert(Sa_rows.end(), Sa_phen.begin(), Sa_phen.end());
		Z = rowsOf(Sa_rows);
		J = Z.row();
		xLayout L;
		std::vector<int> ph;
		for (unsigned j = G + 1; j < J; j++) ph.push_back((int)j);
		for (auto& l : L.pw) wpat.push_back(std::vector<int>(l.begin(), l.end()));
		wpat.push_back({});
		wpat.push_back(ph.size() > 1 ? ph : std::vector<int>());
		unsigned off = B_gg ? J : 0, nB = off + n;
		W0.init(nB, J);
		if (B_gg) for (unsigned j = 0; j < J; j++) W0[j][j] = 1.0;
		for (unsigned i = 0; i < 4; i++)
			for (int g : wpat[i]) W0[off + i][g] = 99;
		W0[off + 4][G] = 1.0;
		if (ph.size() > 1) for (int j : ph) W0[off + 5][j] = 99;
		else W0[off + 5][ph[0]] = 1.0;
		B0.init(nB, nB);
		if (B_gg) {
			B0[1][0] = 99;
			bpat.push_back((int)nB);
		}
		for (unsigned s = 0; s < 5; s++) {
			B0[off + 5][off + s] = 99;
			bpat.push_back((int)((off + 5) * nB + off + s));
		}
		cpat.assign(J, {});
		if (S_load.empty()) {
			C0.init(0, nB);
			return;
		}
		C0.init(J, nB);
		if (S_load == "phen")
			for (int j : ph) {
				C0[j][off + 5] = 99;
				cpat[j] = { (int)(off + 5) };
			}
		else
			for (unsigned i = 0; i < 4; i++)
				for (int g : wpat[i])
					if (cpat[g].empty()) {
						C0[g][off + i] = 99;
						cpat[g] = { (int)(off + i) };
					}
	}
	unsigned fit(_xGeSCAres& X_res, double R_lamB = 1.0, double R_lamW = 2.0) const
	{
		return do_GeSCA(1, 1, R_lamB, R_lamW, Z, W0, B0, C0, wpat, bpat, cpat, &X_res, J, n);
	}
};

} // namespace

TEST(PathFit, GescaMatchesReference)
{
	xOptGuard X_g;
	OPTION()->B_verbose = 1;	/* the R² lists are kept only then */
	struct { const char* S_case; uint32_t N_seed; std::vector<std::string> phen; const char* S_load;
		bool B_gg; } Xa[] = {
		{ "gf", 21, { "y" }, "", false },
		{ "gr", 22, { "y" }, "genes", false },
		{ "gm", 23, { "y", "y2" }, "phen", false },
		{ "gg", 24, { "y" }, "", true },
		{ "g0", 25, { "y" }, "", false },
		{ "gl", 26, { "y" }, "genes", false },
	};
	for (auto& C : Xa) {
		SCOPED_TRACE(C.S_case);
		std::string S(C.S_case);
		xGescaModel M(C.phen, C.S_load, C.B_gg);
		cStdMatrix* Mp_z0 = M.Z.clone();
		_xGeSCAres X_res;
		cKorvanRandom::changeSeed(C.N_seed);
		const double R_lamW = S == "g0" ? 0.0 : S == "gl" ? 1000.0 : 2.0;
		unsigned N_sw = M.fit(X_res, S == "gl" ? 100.0 : 1.0, R_lamW);
		/* both converge before the cap; the sweep counts need not agree, as
		 * an extrapolation that ends level with the plain sweep (near the
		 * optimum) is kept or not by the last bits of f */
		EXPECT_GE(N_sw, 2u);
		EXPECT_LT(N_sw, 5000u);
		EXPECT_LT(expect().at(S + ".sweeps")[0], 5000);
		ASSERT_EQ(X_res.fit.size(), 1u);
		for (auto* La : { &X_res.weights, &X_res.paths, &X_res.loadings, &X_res.manifestR2,
			&X_res.latentR2 }) EXPECT_EQ(La->size(), 1u);
		EXPECT_NEAR(X_res.fit[0], expect().at(S + ".fit")[0], 1e-6);
		EXPECT_NEAR(X_res.afit[0], expect().at(S + ".afit")[0], 1e-6);
		expectNear("weights", X_res.weights[0], expect().at(S + ".weights"), 1e-6);
		expectNear("paths", X_res.paths[0], expect().at(S + ".paths"), 1e-6);
		expectNear("loadings", X_res.loadings[0], expect().at(S + ".loadings"), 1e-6);
		expectNear("latentR2", X_res.latentR2[0], expect().at(S + ".latentR2"), 1e-6);
		if (expect().count(S + ".manifestR2"))
			expectNear("manifestR2", X_res.manifestR2[0], expect().at(S + ".manifestR2"), 1e-6);
		/* the input stays untouched */
		for (uint32_t i = 0; i < M.Z.row(); i++)
			for (uint32_t j = 0; j < N; j++) ASSERT_EQ(M.Z[i][j], (*Mp_z0)[i][j]);
		delete Mp_z0;
	}
}

/* Neither the estimates nor their signs follow the seed: every model
 * fitted under five seeds gives the same weights, paths, loadings and FIT
 * (the start and the local minimum reached are the data's), and each
 * pathway component's score goes with its own genes */
TEST(PathFit, GescaFitDoesNotFollowTheStart)
{
	struct { const char* S_case; std::vector<std::string> phen; const char* S_load; bool B_gg;
		double R_lamB, R_lamW; } Xa[] = {
		{ "formative", { "y" }, "", false, 1.0, 2.0 },
		{ "formative, large penalties", { "y" }, "", false, 100.0, 1000.0 },
		{ "reflective", { "y" }, "genes", false, 1.0, 2.0 },
		{ "two phenotypes", { "y", "y2" }, "phen", false, 1.0, 2.0 },
		{ "gene-gene path", { "y" }, "", true, 1.0, 2.0 },
	};
	for (auto& C : Xa) {
		SCOPED_TRACE(C.S_case);
		xGescaModel M(C.phen, C.S_load, C.B_gg);
		_xGeSCAres X_res;
		for (uint32_t N_seed = 1; N_seed <= 5; N_seed++) {
			cKorvanRandom::changeSeed(N_seed * 7919);
			M.fit(X_res, C.R_lamB, C.R_lamW);
		}
		size_t nW = 0, nP = M.bpat.size();
		for (auto& L : M.wpat) nW += L.size();
		for (size_t f = 1; f < X_res.fit.size(); f++) {
			EXPECT_NEAR(X_res.fit[f], X_res.fit[0], 1e-6);
			for (size_t q = 0; q < nW; q++) EXPECT_NEAR(X_res.weights[f][q], X_res.weights[0][q], 2e-6);
			for (size_t q = 0; q < nP; q++) EXPECT_NEAR(X_res.paths[f][q], X_res.paths[0][q], 2e-6);
			for (size_t q = 0; q < M.J; q++) EXPECT_NEAR(X_res.loadings[f][q], X_res.loadings[0][q], 2e-6);
		}
		/* the genes' inner products with their pathway's score sum to > 0 */
		cStdMatrix* Mp_zs = M.Z.clone();
		Mp_zs->normalize(sqrt(N / (N - 1.0)));
		size_t q = 0;
		for (unsigned i = 0; i < 4; i++) {
			std::vector<double> Ra_s(N, 0.0);
			for (int g : M.wpat[i]) {
				for (uint32_t k = 0; k < N; k++) Ra_s[k] += X_res.weights[0][q] * (*Mp_zs)[g][k];
				q++;
			}
			double R_sum = 0;
			for (int g : M.wpat[i])
				for (uint32_t k = 0; k < N; k++) R_sum += (*Mp_zs)[g][k] * Ra_s[k];
			EXPECT_GT(R_sum, 0.0) << "pathway " << i;
		}
		delete Mp_zs;
	}
}

/* The fit minimises its criterion: in the formative model, each pathway's
 * weights w (score sum of squares N) are a stationary point of
 * lambda_W |w|^2 + |r - b w'K|^2 on that sphere, r being the phenotype's
 * residual from the other components and b the pathway's path, that is
 * lambda_W w - b K r is parallel to K K' w.  A ridge solve rescaled
 * afterwards meets this only without a weight penalty */
TEST(PathFit, GescaWeightsAreStationaryAtTheirScale)
{
	for (double R_lamW : { 0.0, 2.0, 1000.0 }) {
		SCOPED_TRACE(R_lamW);
		xGescaModel M({ "y" }, "", false);
		_xGeSCAres X_res;
		cKorvanRandom::changeSeed(77);
		M.fit(X_res, 10.0, R_lamW);
		cStdMatrix* Mp_zs = M.Z.clone();
		cStdMatrix& Zs = *Mp_zs;
		Zs.normalize(sqrt(N / (N - 1.0)));
		/* component scores: 4 pathways, the covariate, the phenotype */
		std::vector<std::vector<double>> F(6, std::vector<double>(N, 0.0));
		size_t q = 0;
		for (unsigned i = 0; i < 4; i++)
			for (int g : M.wpat[i]) {
				for (uint32_t k = 0; k < N; k++) F[i][k] += X_res.weights[0][q] * Zs[g][k];
				q++;
			}
		for (uint32_t k = 0; k < N; k++) {
			F[4][k] = Zs[G][k];
			F[5][k] = Zs[G + 1][k];
		}
		const float* Ra_b = X_res.paths[0];
		q = 0;
		for (unsigned l = 0; l < 4; l++) {
			std::vector<double> Ra_r(F[5]);
			for (unsigned c = 0; c < 5; c++)
				if (c != l)
					for (uint32_t k = 0; k < N; k++) Ra_r[k] -= Ra_b[c] * F[c][k];
			const std::vector<int>& P = M.wpat[l];
			std::vector<double> u(P.size()), v(P.size());
			for (size_t a = 0; a < P.size(); a++) {
				double R_kr = 0, R_kf = 0;
				for (uint32_t k = 0; k < N; k++) {
					R_kr += Zs[P[a]][k] * Ra_r[k];
					R_kf += Zs[P[a]][k] * F[l][k];
				}
				u[a] = R_lamW * X_res.weights[0][q + a] - Ra_b[l] * R_kr;
				v[a] = R_kf;
			}
			q += P.size();
			double R_uv = 0, R_vv = 0, R_uu = 0;
			for (size_t a = 0; a < P.size(); a++) {
				R_uv += u[a] * v[a];
				R_vv += v[a] * v[a];
				R_uu += u[a] * u[a];
			}
			double R_off = 0;
			for (size_t a = 0; a < P.size(); a++) {
				double d = u[a] - R_uv / R_vv * v[a];
				R_off += d * d;
			}
			EXPECT_LE(sqrt(R_off), 1e-4 * sqrt(R_uu)) << "pathway " << l;
		}
		delete Mp_zs;
	}
}

TEST(PathFit, GescaConstantRowHaltsNamingTheComponent)
{
	xGescaModel M({ "y" }, "", false);
	for (uint32_t i = 0; i < N; i++) M.Z[7][i] = 1.0;
	_xGeSCAres X_res;
	EXPECT_EXIT(M.fit(X_res), ::testing::ExitedWithCode(1), "component \\[2\\] has a constant data row");
}

/* Four threads fitting at once append to one record: every list gets one
 * entry per fit (the starts differ, so the values only need to be sound) */
TEST(PathFit, ConcurrentFitsKeepTheRecordAligned)
{
	xOptGuard X_g;
	OPTION()->B_verbose = 1;
	OPTION()->R_prothr = 1e-4;
	xGescaModel M({ "y" }, "", false);
	_xGeSCAres X_res;
	std::vector<std::thread> Xa_thr;
	std::vector<int> Na_q(4);
	for (int t = 0; t < 4; t++)
		Xa_thr.emplace_back([&, t]() {
			for (int r = 0; r < 3; r++) M.fit(X_res);
			double Ra_coef[4];
			Na_q[t] = fitSingle("y", QUINTAR_NORMAL, 11 + t, Ra_coef, NULL, NULL, 200);
		});
	for (auto& T : Xa_thr) T.join();
	for (auto* La : { &X_res.weights, &X_res.paths, &X_res.loadings, &X_res.manifestR2,
		&X_res.latentR2 }) EXPECT_EQ(La->size(), 12u);
	ASSERT_EQ(X_res.fit.size(), 12u);
	ASSERT_EQ(X_res.afit.size(), 12u);
	for (size_t i = 0; i < 12; i++) {
		EXPECT_NEAR(X_res.fit[i], expect().at("gf.fit")[0], 0.01);
		for (int p = 0; p < 5; p++) EXPECT_TRUE(std::isfinite(X_res.paths[i][p]));
	}
	/* the threads draw their starts from one shared stream, in an order
	 * that depends on the scheduling: a start may need more than the cap of
	 * 200 iterations (0), but no fit may fault (-1) */
	for (int q : Na_q) EXPECT_GE(q, 0);
}
