// Transmission and sibship counts.  Hand-built families give the single
// trio and single sibship cases (each row a family, the expected counts
// worked out by hand from the transmission rules), more phenotypes than a
// fixed-size count array would hold, and the child of unknown status.  The
// fixture tests/data/tdt/fxc (Mendel-consistent) gives the transmissions
// PLINK 1.9 counted (ref_fxc.tdt, made by make_refs.sh): {T1, T2} must
// equal plink's {T, U} as an unordered pair on every variant.
#include <gtest/gtest.h>
#include "utils/pvalue.h"
#include "analyses/famstr.h"
#include "analyses/tdt.h"
#include "global/analysis.h"
#include "global/io.h"
#include "global/option.h"
#include "global/worker.h"
#include "childrun.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

const uint8_t MIS = KORVAN_MISGENO;

/* One family of data rows 0 (father), 1 (mother), 2.. (children) */
xFamUnits oneFamily(uint32_t N_pheno, const std::vector<std::vector<int8_t>>& Na_childStat)
{
	xFamUnits X;
	X.N_pheno = N_pheno;
	X.Na_pat = { 0 };
	X.Na_mat = { 1 };
	X.Na_beg = { 0, (uint32_t)Na_childStat.size() };
	for (size_t c = 0; c < Na_childStat.size(); c++) {
		X.Na_child.push_back((int32_t)(2 + c));
		for (int8_t s : Na_childStat[c]) X.Na_stat.push_back(s);
	}
	return X;
}

struct xTrioCase {
	const char*	S_what;
	uint8_t		g_f, g_m, g_c;
	int8_t		N_stat;
	uint32_t	T1, T2;
};

TEST(TDT, SingleTrioTransmissions)
{
	const xTrioCase Xa[] = {
		{ "het father, hom-0 mother, het child",		1, 0, 1, 1, 0, 1 },
		{ "both het, hom-2 child: two of allele 2",		1, 1, 2, 1, 0, 2 },
		{ "het father, hom-2 mother, hom-2 child",		1, 2, 2, 1, 0, 1 },
		{ "het father, hom-2 mother, het child",		1, 2, 1, 1, 1, 0 },
		{ "hom-0 father, het mother, hom-0 child",		0, 1, 0, 1, 1, 0 },
		{ "both het, het child: one of each",			1, 1, 1, 1, 1, 1 },
		{ "both het, hom-0 child",						1, 1, 0, 1, 2, 0 },
		{ "both parents homozygous",					0, 2, 1, 1, 0, 0 },
		{ "both parents hom-0",							0, 0, 0, 1, 0, 0 },
		{ "father missing",								MIS, 1, 1, 1, 0, 0 },
		{ "mother missing",								1, MIS, 1, 1, 0, 0 },
		{ "child missing",								1, 1, MIS, 1, 0, 0 },
		{ "unaffected child",							1, 0, 1, 0, 0, 0 },
		{ "child of unknown status",					1, 0, 1, -1, 0, 0 },
		/* no Mendelian check: hom-2 child of a hom-0 parent still counts */
		{ "Mendel-inconsistent trio counts",			1, 0, 2, 1, 0, 1 },
	};
	for (const xTrioCase& X : Xa) {
		xFamUnits X_u = oneFamily(1, { { X.N_stat } });
		uint8_t Na_g[3] = { X.g_f, X.g_m, X.g_c };
		uint32_t Na_t[2] = { 99, 99 };
		tdtCount(X_u, Na_g, Na_t);
		EXPECT_EQ(Na_t[0], X.T1) << X.S_what;
		EXPECT_EQ(Na_t[1], X.T2) << X.S_what;
	}
}

TEST(TDT, StatisticOfCounts)
{
	struct { uint32_t a, b; double R_stat, R_p; } Xa[] = {
		/* P = erfc(sqrt(x / 2)), the chi-square tail on 1 df; the last row
		 * is plink1.9's v1 of ref_fxc.tdt (4 digits) */
		{ 0, 1, 1.0, 0.31731050786291404 },
		{ 0, 2, 2.0, 0.15729920705028513 },
		{ 1, 1, 0.0, 1.0 },
		{ 47, 32, 225.0 / 79.0, 0.09148 },
	};
	for (auto& X : Xa) {
		double R_s, R_p;
		mcnemarPair(X.a, X.b, &R_s, &R_p);
		EXPECT_NEAR(R_s, X.R_stat, 1e-12);
		EXPECT_NEAR(R_p, X.R_p, X.a == 47 ? 5e-6 : 1e-10);
	}
	double R_s = 0, R_p = 0;
	mcnemarPair(0, 0, &R_s, &R_p);
	EXPECT_TRUE(std::isnan(R_s));
	EXPECT_TRUE(std::isnan(R_p));
	/* 2000 transmissions against none: the tail erfc(sqrt(1000)) lies
	 * below the smallest double and is carried as its logarithm (mpmath:
	 * -1004.026741958951945), never 0 */
	mcnemarPair(0, 2000, &R_s, &R_p);
	EXPECT_EQ(R_s, 2000.0);
	EXPECT_TRUE(pvalIsLog(R_p));
	EXPECT_NEAR(pvalLog(R_p), -1004.026741958951945, 1e-10);
}

TEST(TDT, MorePhenotypesThanSixteen)
{
	/* two children; the first affected in phenotype 16 only, the second in
	 * every odd phenotype */
	const uint32_t N_p = 17;
	std::vector<int8_t> Na_a(N_p, 0), Na_b(N_p, 0);
	Na_a[16] = 1;
	for (uint32_t k = 1; k < N_p; k += 2) Na_b[k] = 1;
	xFamUnits X_u = oneFamily(N_p, { Na_a, Na_b });
	/* het father, hom-0 mother; child 1 het (allele 2), child 2 hom-0 */
	uint8_t Na_g[4] = { 1, 0, 1, 0 };
	std::vector<uint32_t> Na_t(2 * N_p + 2, 77);
	tdtCount(X_u, Na_g, Na_t.data());
	for (uint32_t k = 0; k < N_p; k++) {
		EXPECT_EQ(Na_t[2 * k], k % 2 ? 1u : 0u) << "phenotype " << k;
		EXPECT_EQ(Na_t[2 * k + 1], k == 16 ? 1u : 0u) << "phenotype " << k;
	}
	/* nothing written past the counts of the last phenotype */
	EXPECT_EQ(Na_t[2 * N_p], 77u);
	EXPECT_EQ(Na_t[2 * N_p + 1], 77u);
}

struct xSibCase {
	const char*	S_what;
	std::vector<int8_t>		Na_stat;	/* per child */
	std::vector<uint8_t>	Na_g;		/* per child */
	uint32_t	N_plus, N_minus;
};

TEST(SDT, SingleSibshipCounts)
{
	const xSibCase Xa[] = {
		{ "affected carrier, unaffected non-carrier", { 1, 0 }, { 1, 0 }, 1, 0 },
		{ "affected non-carrier, unaffected carrier", { 1, 0 }, { 0, 2 }, 0, 1 },
		{ "no unaffected child", { 1, 1 }, { 1, 2 }, 0, 0 },
		{ "no affected child", { 0, 0 }, { 1, 0 }, 0, 0 },
		{ "equal proportions 1/2 and 1/2", { 1, 1, 0, 0 }, { 1, 0, 2, 0 }, 0, 0 },
		{ "1/2 against 1/3", { 1, 1, 0, 0, 0 }, { 1, 0, 1, 0, 0 }, 1, 0 },
		{ "unaffected child's genotype missing", { 1, 0 }, { 1, MIS }, 0, 0 },
		/* a child of unknown status takes no part: counted as unaffected it
		 * would make 0 < 1/2 a D- */
		{ "unknown-status carrier left out", { 1, 0, -1 }, { 0, 0, 1 }, 0, 0 },
		{ "unknown-status non-carrier left out", { 1, 0, -1 }, { 1, 1, 0 }, 0, 0 },
	};
	for (const xSibCase& X : Xa) {
		std::vector<std::vector<int8_t>> Na_s;
		for (int8_t s : X.Na_stat) Na_s.push_back({ s });
		xFamUnits X_u = oneFamily(1, Na_s);
		/* parents play no part: give them missing genotypes */
		std::vector<uint8_t> Na_g = { MIS, MIS };
		Na_g.insert(Na_g.end(), X.Na_g.begin(), X.Na_g.end());
		uint32_t Na_d[2] = { 99, 99 }, Na_w[4];
		sdtCount(X_u, Na_g.data(), Na_d, Na_w);
		EXPECT_EQ(Na_d[0], X.N_plus) << X.S_what;
		EXPECT_EQ(Na_d[1], X.N_minus) << X.S_what;
	}
}

TEST(SDT, PhenotypesCountedApart)
{
	/* child 1 carrier, child 2 non-carrier; phenotype 0: 1 affected, 2
	 * unaffected (D+); phenotype 1 the reverse (D-); phenotype 2 child 1 of
	 * unknown status (nothing) */
	xFamUnits X_u = oneFamily(3, { { 1, 0, -1 }, { 0, 1, 0 } });
	uint8_t Na_g[4] = { 0, 0, 2, 0 };
	uint32_t Na_d[6], Na_w[12];
	sdtCount(X_u, Na_g, Na_d, Na_w);
	EXPECT_EQ(Na_d[0], 1u);
	EXPECT_EQ(Na_d[1], 0u);
	EXPECT_EQ(Na_d[2], 0u);
	EXPECT_EQ(Na_d[3], 1u);
	EXPECT_EQ(Na_d[4], 0u);
	EXPECT_EQ(Na_d[5], 0u);
}

TEST(TDT, TransmissionsMatchPlinkOnConsistentFamilies)
{
	xChildResult X = runChild([]() {
		std::string S_pre = std::string(KORVAN_TEST_DATA) + "/tdt/";
		parseKorvanArgs({ "--quiet" }, { "--bed", S_pre + "fxc", "--tdt", "--out",
			testing::TempDir() + "tdt_units" });
		cIO* Cp_IO = qzInitDataImpl();
		cFamStrAnalysis* Cp_fs = (cFamStrAnalysis*)newFamStr(Cp_IO);
		Cp_fs->run();
		xFamUnits X_u;
		buildTdtUnits(Cp_IO, Cp_fs, X_u);
		std::map<std::string, std::pair<uint32_t, uint32_t>> Xm_ref;
		std::ifstream H(S_pre + "ref_fxc.tdt");
		std::string S_line;
		while (std::getline(H, S_line)) {
			std::istringstream H_l(S_line);
			std::string S_nm, S_a1, S_a2;
			uint32_t T, U;
			H_l >> S_nm >> S_a1 >> S_a2 >> T >> U;
			Xm_ref[S_nm] = { T, U };
		}
		uint32_t N_v = Cp_IO->sizeVariant(), N_s = Cp_IO->sizeSample();
		int N_bad = (N_v != 300 || Xm_ref.size() != 300) ? 1 : 0;
		std::vector<uint8_t> Na_g(N_s);
		uint8_t** Na_mat = Cp_IO->getGenotype();
		for (uint32_t v = 0; v < N_v; v++) {
			for (uint32_t i = 0; i < N_s; i++) Na_g[i] = Na_mat[i][v];
			uint32_t Na_t[2];
			tdtCount(X_u, Na_g.data(), Na_t);
			auto X_r = Xm_ref[Cp_IO->getVariant()[v].S_name];
			bool B_ok = (Na_t[0] == X_r.first && Na_t[1] == X_r.second)
				|| (Na_t[0] == X_r.second && Na_t[1] == X_r.first);
			if (!B_ok) {
				fprintf(stderr, "CHECK FAILED %s: %u %u, plink %u %u\n", Cp_IO->getVariant()[v].S_name.c_str(),
					Na_t[0], Na_t[1], X_r.first, X_r.second);
				N_bad++;
			}
		}
		fflush(stderr);
		_exit(N_bad ? 3 : 0);
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
}

} // namespace
