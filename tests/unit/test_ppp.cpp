// Standardised genotypes and imputed missing founders of the founder
// allele-frequency result, on the pedigree fixture of tests/data/ppp
// against the hand computation of make_ppp.py (nrm_default.tsv,
// imputed_usemf.tsv), with one and with three pool threads: the values
// must agree to float precision and be bit-identical between thread
// counts.  Each case runs in a child process that reads the fixture as the
// program would.
#include <gtest/gtest.h>
#include "analyses/ppp.h"
#include "global/analysis.h"
#include "global/io.h"
#include "global/option.h"
#include "global/worker.h"
#include "childrun.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

std::vector<std::vector<double>> readTable(const std::string& S_path, size_t N_skipCols)
{
	std::vector<std::vector<double>> Ra;
	std::ifstream H(S_path);
	std::string S_line;
	while (std::getline(H, S_line)) {
		std::istringstream H_l(S_line);
		std::string S_tok;
		std::vector<double> Ra_row;
		for (size_t k = 0; H_l >> S_tok; k++)
			if (k >= N_skipCols) Ra_row.push_back(std::stod(S_tok));
		Ra.push_back(Ra_row);
	}
	return Ra;
}

/* Builds the dataset, the family structure and the PPP result; prints the
 * standardised matrix (hex floats, one line) and the imputed rows; checks
 * against the references; exits 3 on a failed check */
xChildResult runPPP(int N_thread, bool B_usemf)
{
	/* the set-up writes its missing-sex list under the output prefix */
	xScratch X_dir;
	std::string S_out = X_dir.prefix();
	return runChild([=]() {
		std::string S_bed = std::string(KORVAN_TEST_DATA) + "/ppp/ped";
		std::vector<std::string> Sv = { "--bed", S_bed, "--thread", std::to_string(N_thread),
			"--out", S_out };
		if (B_usemf) Sv.push_back("--usemf");
		parseKorvanArgs({ "--quiet" }, Sv);
		WORKER()->init(N_thread);
		cIO* Cp_IO = qzInitDataImpl();
		Cp_anaFamStr = newFamStr(Cp_IO);
		Cp_anaFamStr->run();
		cPPPAnalysisV2* Cp_ppp = (cPPPAnalysisV2*)getPPP(Cp_IO);
		int N_bad = 0;
		uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
		std::string S_dump;
		char S_buf[64];
		if (!B_usemf) {
			float** Fa = Cp_IO->getData();
			if (Cp_IO->getData() != Fa) N_bad++;
			auto Ra_ref = readTable(std::string(KORVAN_TEST_DATA) + "/ppp/nrm_default.tsv", 0);
			if (Ra_ref.size() != N_s) N_bad++;
			for (uint32_t i = 0; i < N_s && i < Ra_ref.size(); i++)
				for (uint32_t j = 0; j < N_v; j++) {
					double R_want = Ra_ref[i][j];
					if (fabs(Fa[i][j] - R_want) > 2e-6 * (1 + fabs(R_want))) {
						fprintf(stderr, "CHECK FAILED z[%u][%u] = %.9g, want %.9g\n", i, j, Fa[i][j], R_want);
						N_bad++;
					}
					snprintf(S_buf, sizeof(S_buf), "%a ", (double)Fa[i][j]);
					S_dump += S_buf;
				}
			/* the three X and Y variants; v5, rare among the founders, lies
			 * above the --cormaf bound 0.05 once B3 and B4 count */
			if (Cp_ppp->getExcludedCount() != 3 || Cp_ppp->getExcludedNonAutoCount() != 3) {
				fprintf(stderr, "CHECK FAILED excluded %u/%u, want 3/3\n", Cp_ppp->getExcludedCount(),
					Cp_ppp->getExcludedNonAutoCount());
				N_bad++;
			}
		} else {
			std::ifstream H(std::string(KORVAN_TEST_DATA) + "/ppp/imputed_usemf.tsv");
			std::string S_line;
			size_t N_rows = 0;
			while (std::getline(H, S_line)) {
				std::istringstream H_l(S_line);
				std::string S_iid;
				H_l >> S_iid;
				auto X_it = Cp_ppp->getImputedIndex().find(S_iid);
				if (X_it == Cp_ppp->getImputedIndex().end()) {
					fprintf(stderr, "CHECK FAILED no imputed row of %s\n", S_iid.c_str());
					N_bad++;
					continue;
				}
				const double* Ra_row = Cp_ppp->getImputedRows()[X_it->second];
				double R_want;
				for (uint32_t j = 0; j < N_v && H_l >> R_want; j++)
					if (fabs(Ra_row[j] - R_want) > 1e-12) {
						fprintf(stderr, "CHECK FAILED imputed %s[%u] = %g, want %g\n", S_iid.c_str(), j, Ra_row[j],
							R_want);
						N_bad++;
					}
				N_rows++;
			}
			if (N_rows != Cp_ppp->getImputedIndex().size()) N_bad++;
		}
		fprintf(stderr, "DUMP %s\n", S_dump.c_str());
		fflush(stderr);
		_exit(N_bad ? 3 : 0);
	});
}

TEST(PPP, StandardisedGenotypesMatchTheDefinitionForAnyThreadCount)
{
	xChildResult X1 = runPPP(1, false);
	xChildResult X3 = runPPP(3, false);
	EXPECT_EQ(X1.N_status, 0) << X1.S_err;
	EXPECT_EQ(X3.N_status, 0) << X3.S_err;
	size_t N_a = X1.S_err.find("DUMP "), N_b = X3.S_err.find("DUMP ");
	ASSERT_NE(N_a, std::string::npos);
	ASSERT_NE(N_b, std::string::npos);
	EXPECT_EQ(X1.S_err.substr(N_a), X3.S_err.substr(N_b));
}

TEST(PPP, MissingFoundersImputedFromTheirFamilies)
{
	xChildResult X = runPPP(2, true);
	EXPECT_EQ(X.N_status, 0) << X.S_err;
}

} // namespace
