// Pathway run: the weight pattern of both models and the QUINTAR
// permutation statistics.  The statistics are checked against
// tests/data/pathway/make_pathway.py (numpy 1.24 / scipy 1.10), which
// recomputes them from the published definitions on a synthetic set of
// estimates, and against hand-counted small cases.
#include <gtest/gtest.h>
#include "analyses/quintar.h"
#include "analyses/quintar_run.h"
#include "utils/exacttest.h"
#include "childrun.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

using namespace PRAXEL;

namespace {

struct xPatternCase {
	const char*	S_what;
	char		B_gesca;
	unsigned	N_pheno;
	vStr		Sv_lat;			/* latent columns */
	unsigned	N_rows;
	vvInt32		Xv_expect;		/* per column the marked rows */
};

TEST(QuintarRun, WeightPatternOfBothModels)
{
	/* Pathways A (g1, g2) and B (g2, g3) and one covariate c */
	const xPatternCase Xa_cases[] = {
		{ "GeSCA, shared genes", 1, 1, { "A", "B", "c" }, 4, { { 0, 1 }, { 1, 2 }, { 3 } } },
		{ "QUINTAR, one phenotype", 0, 1, { "A", "B", "c" }, 5, { { 0, 1 }, { 2, 3 }, { 4 } } },
		{ "QUINTAR, two phenotypes", 0, 2, { "A", "B", "P1->c", "P2->c" }, 5,
			{ { 0, 1 }, { 2, 3 }, { 4 }, { 4 } } },
	};
	for (const xPatternCase& X : Xa_cases) {
		mPathwayGenes Xm_mem = { { "A", { "g1", "g2" } }, { "B", { "g2", "g3" } },
			{ "c", { "c" } }, { "P1->c", { "c" } }, { "P2->c", { "c" } } };
		std::map<std::string, int32_t> Xm_idx = { { "g1", 0 }, { "g2", 1 }, { "g3", 2 }, { "c", 3 } };
		cStdMatrix M_W(X.N_rows, (uint32_t)X.Sv_lat.size());
		unsigned N_nW = 0;
		vvInt32 Xv = cQuintarAnalysis::_buildMatrixW(X.B_gesca, X.N_pheno, 2, M_W, Xm_mem, X.Sv_lat,
			Xm_idx, &N_nW);
		EXPECT_EQ(Xv, X.Xv_expect) << X.S_what;
		unsigned N_marks = 0;
		for (uint32_t r = 0; r < M_W.row(); r++)
			for (uint32_t c = 0; c < M_W.col(); c++) {
				bool B_listed = std::find(X.Xv_expect[c].begin(), X.Xv_expect[c].end(), (int32_t)r) !=
					X.Xv_expect[c].end();
				EXPECT_EQ(M_W[r][c], B_listed ? 99.0 : 0.0) << X.S_what << " at " << r << "," << c;
				N_marks += M_W[r][c] == 99.0;
			}
		EXPECT_EQ(N_nW, N_marks) << X.S_what;
	}
	/* No latent with members: empty result, count 0 */
	mPathwayGenes Xm_none;
	cStdMatrix M_W(2, 2);
	unsigned N_nW = 7;
	EXPECT_TRUE(cQuintarAnalysis::_buildMatrixW(0, 1, 2, M_W, Xm_none, { "A", "B" }, {}, &N_nW).empty());
	EXPECT_EQ(N_nW, 0u);
}

TEST(QuintarRun, GeneGenePathsPackTwoSixteenBitPositions)
{
	EXPECT_EQ(packGGPath("A", 1, 2), (1 << 16) | 2);
	EXPECT_EQ(packGGPath("A", 65535, 65535), (int32_t)0xFFFFFFFF);
	/* position 65536 no longer fits: a halt, not a path into another one */
	for (auto X_pos : { std::make_pair(65536, 3), std::make_pair(3, 65536) }) {
		xChildResult X = runChild([&] { packGGPath("A*B", X_pos.first, X_pos.second); });
		EXPECT_EQ(X.N_status, 1);
		EXPECT_NE(X.S_err.find("Gene-gene path of [A*B] names a variable at position [65536]"),
			std::string::npos) << X.S_err;
	}
}

std::vector<double> readRow(std::istream& H)
{
	std::string S;
	std::getline(H, S);
	std::istringstream H_l(S);
	std::vector<double> Ra;
	double v;
	while (H_l >> v) Ra.push_back(v);
	return Ra;
}

void expectNear(double R_got, double R_want, const std::string& S_what)
{
	if (std::isnan(R_want)) {
		EXPECT_TRUE(std::isnan(R_got)) << S_what << " = " << R_got << ", expected NA";
		return;
	}
	EXPECT_NEAR(R_got, R_want, 1e-9 * std::max(1.0, fabs(R_want))) << S_what;
}

TEST(QuintarRun, StatisticsMatchNumpyDefinitions)
{
	std::ifstream H(KORVAN_TEST_DATA "/pathway/stat_case.txt");
	ASSERT_TRUE(H.good());
	std::string S_head;
	std::getline(H, S_head);
	std::vector<double> Ra_dim = readRow(H);
	ASSERT_EQ(Ra_dim.size(), 5u);
	xQuintarEstimates E;
	E.P = (unsigned)Ra_dim[0]; E.K = (unsigned)Ra_dim[1]; E.Kp = (unsigned)Ra_dim[2];
	E.T = (unsigned)Ra_dim[3];
	unsigned N = (unsigned)Ra_dim[4];
	for (double c : readRow(H)) E.Na_comp.push_back((int32_t)c);
	E.A = readRow(H);
	E.W = readRow(H);
	for (unsigned i = 0; i < N; i++) E.permA.push_back(readRow(H));
	for (unsigned i = 0; i < N; i++) E.permW.push_back(readRow(H));
	for (unsigned i = 0; i <= N; i++) E.permVar.push_back(readRow(H));
	for (unsigned i = 0; i <= N; i++) E.permCov.push_back(readRow(H));
	E.G.resize((size_t)E.P * E.T);
	for (unsigned p = 0; p < E.P; p++)
		for (unsigned t = 0; t < E.T; t++)
			E.G[p * E.T + t] = E.W[t] * E.A[p * E.K + E.Na_comp[t]];
	xQuintarStats S;
	quintarStats(E, S, false);

	std::ifstream H_e(KORVAN_TEST_DATA "/pathway/stat_expect.txt");
	ASSERT_TRUE(H_e.good());
	std::getline(H_e, S_head);
	std::string S_stat, S_val;
	unsigned p, k, N_seen = 0;
	while (H_e >> S_stat >> p >> k >> S_val) {
		double v = S_val == "nan" ? NAN : std::stod(S_val);
		std::string S_what = S_stat + "[" + std::to_string(p) + "," + std::to_string(k) + "]";
		size_t j = (size_t)p * E.K + k, g = (size_t)p * E.T + k;
		if (S_stat == "SC") expectNear(S.SC[j], v, S_what);
		else if (S_stat == "SCZ") expectNear(S.SCZ[j], v, S_what);
		else if (S_stat == "CP") expectNear(S.CP[j], v, S_what);
		else if (S_stat == "CPZ") expectNear(S.CPZ[j], v, S_what);
		else if (S_stat == "gSC") expectNear(S.gSC[g], v, S_what);
		else if (S_stat == "gSCZ") expectNear(S.gSCZ[g], v, S_what);
		else if (S_stat == "gCP") expectNear(S.gCP[g], v, S_what);
		else if (S_stat == "gCPZ") expectNear(S.gCPZ[g], v, S_what);
		else if (S_stat == "TSAMP") expectNear(S.Tsamp[k], v, S_what);
		else if (S_stat == "TPERM") expectNear(S.Tperm[k], v, S_what);
		else if (S_stat == "PSAMP") expectNear(S.Psamp[k], v, S_what);
		else if (S_stat == "PPERM") expectNear(S.Pperm[k], v, S_what);
		else if (S_stat == "FISHER") {
			/* the combination the joint table writes */
			double Ra_sc[2] = { S.SC[k], S.SC[E.K + k] };
			expectNear(metaFisher(2, Ra_sc), v, S_what);
		}
		else ADD_FAILURE() << "unknown statistic " << S_stat;
		N_seen++;
	}
	EXPECT_GT(N_seen, 100u);
	/* Covariate components are not ranked */
	for (unsigned q = 0; q < E.P; q++)
		for (unsigned c = E.Kp; c < E.K; c++) {
			EXPECT_TRUE(std::isnan(S.CP[q * E.K + c]));
			EXPECT_TRUE(std::isnan(S.CPZ[q * E.K + c]));
		}
}

/* One phenotype, one pathway plus a second one, N permutations given */
xQuintarEstimates smallCase(const std::vector<double>& Ra_a, const std::vector<std::vector<double>>& Ra_perm)
{
	xQuintarEstimates E;
	E.P = 1; E.K = (unsigned)Ra_a.size(); E.Kp = E.K; E.T = E.K;
	for (unsigned k = 0; k < E.K; k++) E.Na_comp.push_back((int32_t)k);
	E.A = Ra_a;
	E.W.assign(E.T, 1.0);
	E.G = Ra_a;
	E.permA = Ra_perm;
	E.permW.assign(Ra_perm.size(), std::vector<double>(E.T, 1.0));
	return E;
}

TEST(QuintarRun, HandCountedPValues)
{
	/* 9 permutations, 2 at or above and 7 at or below: SC = 0.6 */
	{
		std::vector<std::vector<double>> P;
		for (double v : { 0.9, 0.8, 0.1, 0.2, 0.3, 0.1, 0.2, 0.3, 0.4 }) P.push_back({ v, 1.0 });
		xQuintarStats S;
		quintarStats(smallCase({ 0.5, 1.0 }, P), S, false);
		EXPECT_DOUBLE_EQ(S.SC[0], 0.6);
		/* equal to every permuted value: SC = 1 */
		EXPECT_DOUBLE_EQ(S.SC[1], 1.0);
		/* zero deviation of the second coefficient's null: SCZ not available */
		EXPECT_TRUE(std::isnan(S.SCZ[1]));
	}
	/* Highest |coefficient| in the true fit and in 4 of 19 permutations:
	 * CP = 5/20 */
	{
		std::vector<std::vector<double>> P;
		for (int i = 0; i < 19; i++) P.push_back(i < 4 ? std::vector<double>{ 2.0, 0.5 } :
			std::vector<double>{ 0.5, 2.0 + 0.01 * i });
		xQuintarStats S;
		quintarStats(smallCase({ 3.0, 1.0 }, P), S, false);
		EXPECT_DOUBLE_EQ(S.CP[0], 0.25);
		EXPECT_DOUBLE_EQ(S.gCP[0], 0.25);
	}
	/* A coefficient of 0.000005: SC computed, SCZ missing */
	{
		std::vector<std::vector<double>> P = { { 0.3, 1.0 }, { -0.2, 1.1 }, { 0.1, 0.9 } };
		xQuintarStats S;
		quintarStats(smallCase({ 0.000005, 1.0 }, P), S, false);
		EXPECT_FALSE(std::isnan(S.SC[0]));
		EXPECT_TRUE(std::isnan(S.SCZ[0]));
	}
	/* No permutation: SC and CP 1, the normal forms missing */
	{
		xQuintarStats S;
		quintarStats(smallCase({ 0.4, -1.0 }, {}), S, false);
		for (unsigned k = 0; k < 2; k++) {
			EXPECT_DOUBLE_EQ(S.SC[k], 1.0);
			EXPECT_DOUBLE_EQ(S.CP[k], 1.0);
			EXPECT_TRUE(std::isnan(S.SCZ[k]));
			EXPECT_TRUE(std::isnan(S.CPZ[k]));
		}
	}
	/* Ranks without spread over the permutations (every permutation ranks
	 * the pathway alike): CPZ missing, not 0 or 1 */
	{
		std::vector<std::vector<double>> P(5, std::vector<double>{ 1.0, 2.0 });
		xQuintarStats S;
		quintarStats(smallCase({ 3.0, 1.0 }, P), S, false);
		EXPECT_TRUE(std::isnan(S.CPZ[0]));
		EXPECT_TRUE(std::isnan(S.CPZ[1]));
	}
}

TEST(QuintarRun, JointTestOfAnUndefinedStatisticIsMissing)
{
	/* Two phenotypes, one pathway; the true fit's residual covariance is
	 * not a number, so its sample-covariance statistic is not either */
	xQuintarEstimates E;
	E.P = 2; E.K = 1; E.Kp = 1; E.T = 1;
	E.Na_comp = { 0 };
	E.A = { 1.0, 0.5 };
	E.W = { 1.0 };
	E.G = E.A;
	for (int i = 0; i < 6; i++) {
		E.permA.push_back({ 0.1 * i, -0.05 * i * i });
		E.permW.push_back({ 1.0 });
	}
	for (int i = 0; i <= 6; i++) {
		E.permVar.push_back({ 1.0, 1.0 });
		E.permCov.push_back({ 1.0, 0.2, 0.2, 1.0 });
	}
	E.permCov[0] = { NAN, NAN, NAN, NAN };
	xQuintarStats S;
	quintarStats(E, S, false);
	EXPECT_TRUE(std::isnan(S.Tsamp[0]));
	EXPECT_TRUE(std::isnan(S.Psamp[0]));
	EXPECT_FALSE(std::isnan(S.Pperm[0]));
}

} // namespace
