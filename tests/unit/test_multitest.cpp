// Multiple-testing correction: the adjusted-p table (header, rows by
// ascending p, every correction) against closed cases and R's p.adjust
// (tests/data/numerics2/padjust_ref.tsv), genomic control with the
// computed and the given lambda, skipped statistics, the fatal count check,
// and the Benjamini-Hochberg q-values of Qbenjhoch.
#include "outtest.h"
#include "childrun.h"
#include "output/multitest.h"
#include "utils/stat.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

using namespace PRAXEL;
using namespace outtest;

namespace {

// Checks multcomp from end to end: a test adds variants to a record object, turns chosen p-values
// into 1-df chi-squared statistics, runs the correction and parses the written table back into
// rows of text. Rows come out by ascending p, not in variant order, so tests find their input
// again through the variant name, which carries its index. Standard error must be captured before
// each call and collected after it, since the messages are checked too. Options are program-wide
// state, so the fixture clears the genomic-control ones after each test. Qbenjhoch is tested
// directly, without a file.
const char S_header[] = "CHR\tVARIANT\tPOS\tALT\tP_ORIG\tGC\tP_BON\tP_HOLM\tP_SIDAKSS\t"
	"P_SIDAKSD\tP_FDRBH\tP_FDRBY\n";

/* 1-df statistic whose upper-tail p-value is p */
double statOf(double p) { double z = qnorm(p / 2, 0, 1, 1, 0); return z * z; }

/* One parsed row of the table */
struct xRow {
	// Fields keep the header's order: 3 is ALT, 4 P_ORIG, 5 GC, and 6 to 11 the corrections from
	// P_BON to P_FDRBY. With an ANNOT column, those from P_ORIG on move up by one.
	std::vector<std::string>	Sa_f;
	// std::stod throws on text such as <NA> and on values outside the double range, so such cells
	// have to be compared as strings.
	double num(size_t i) const { return std::stod(Sa_f[i]); }
};

// Splits the table into rows, treating the first line as the header. Empty text gives no rows and
// leaves *Sp_head unchanged. An empty last field would be dropped by getline, so a row's field
// count can fall short of the header's.
std::vector<xRow> rowsOf(const std::string& S_all, std::string* Sp_head = nullptr)
{
	std::vector<xRow> Xa;
	std::istringstream I(S_all);
	std::string S_line;
	bool B_first = true;
	while (std::getline(I, S_line)) {
		if (B_first) {
			if (Sp_head) *Sp_head = S_line + "\n";
			B_first = false;
			continue;
		}
		xRow X;
		std::istringstream F(S_line);
		std::string S_f;
		while (std::getline(F, S_f, '\t')) X.Sa_f.push_back(S_f);
		Xa.push_back(X);
	}
	return Xa;
}

class Multcomp : public OutputTest
{
protected:
	// GoogleTest builds a new fixture object for each test, so variants do not carry over from one
	// test to the next.
	cRecordIO C_io;
	// Names, chromosomes and positions follow from the index: variant 3 is v3 on chromosome 1 at
	// position 1003. Tests rely on the name to map a sorted row back to its statistic.
	void addVariants(size_t N)
	{
		for (size_t i = 0; i < N; i++) {
			xVariant X;
			X.N_chr = 1 + (int)(i % 3);
			X.S_name = "v" + std::to_string(i);
			X.N_pos = 1000 + (uint32_t)i;
			X.al1 = 'A';
			// Variant 1 has no second allele, which the ALT column must show as <NA>.
			X.al2 = i == 1 ? 0 : 'G';
			C_io.addVariant(X);
		}
	}
	void TearDown() override
	{
		// Options outlive the fixture, so a genomic-control setting left behind would change the
		// lambda or the P_ORIG column of later tests. The base class cleans up last.
		OPTION()->setUnassigned("usergc");
		OPTION()->setUnassigned("genoctrl");
		OPT_ENABLED(genoctrl) = 0;
		OutputTest::TearDown();
	}
};

} // namespace

TEST_F(Multcomp, FourTestsOfTheClosedCase)
{
	addVariants(4);
	/* p-values 0.03, 0.01, 0.04, 0.02 in variant order */
	std::vector<double> Ra_s = { statOf(0.03), statOf(0.01), statOf(0.04), statOf(0.02) };
	testing::internal::CaptureStderr();
	multcomp(&C_io, Ra_s, "test.adjust.res");
	std::string S_err = plainStderr();
	EXPECT_NE(S_err.find("Computing corrected significance values (fdr, Sidak, etc)"), std::string::npos);
	EXPECT_NE(S_err.find("Correcting for 4 tests"), std::string::npos);
	EXPECT_NE(S_err.find("Computed from median of chi-squared statistics"), std::string::npos);
	EXPECT_NE(S_err.find("Multiple-test corrected p-values are exported to [" + S_prefix +
		".test.adjust.res]"), std::string::npos) << S_err;

	std::string S_head;
	std::vector<xRow> Xa = rowsOf(readFile(path("test.adjust.res")), &S_head);
	EXPECT_EQ(S_head, S_header);
	ASSERT_EQ(Xa.size(), 4u);
	const char* Sa_order[] = { "v1", "v3", "v0", "v2" };
	// Bonferroni is 4p. Holm multiplies the sorted p-values by 4, 3, 2 and 1, giving 0.04, 0.06,
	// 0.06 and 0.04, and the running maximum lifts the last one to 0.06.
	double Ra_bon[] = { 0.04, 0.08, 0.12, 0.16 }, Ra_holm[] = { 0.04, 0.06, 0.06, 0.06 };
	// The Benjamini-Yekutieli factor for four tests: 1 + 1/2 + 1/3 + 1/4 = 25/12.
	double R_a = 25.0 / 12;
	for (size_t i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		const xRow& X = Xa[i];
		ASSERT_EQ(X.Sa_f.size(), 12u);
		EXPECT_EQ(X.Sa_f[1], Sa_order[i]);
		double p = 0.01 * (i + 1);
		EXPECT_NEAR(X.num(4), p, 1e-6 * p);
		EXPECT_NEAR(X.num(6), Ra_bon[i], 1e-5 * Ra_bon[i]);
		EXPECT_NEAR(X.num(7), Ra_holm[i], 1e-5 * Ra_holm[i]);
		EXPECT_NEAR(X.num(8), 1 - std::pow(1 - p, 4), 6e-6 * X.num(8));
		// Benjamini-Hochberg takes p * 4 / rank, which is 0.04 in each of these rows, so all four
		// adjusted values agree.
		EXPECT_NEAR(X.num(10), 0.04, 1e-7);
		EXPECT_NEAR(X.num(11), 0.04 * R_a, 1e-6);
	}
	/* Sidak step-down: running maximum of 1 - (1 - p_i)^(t - i) */
	double R_sd = 0;
	// The four terms are about 0.0394, 0.0588, 0.0591 and 0.04. The last is smaller than the one
	// before, so it only passes if the maximum is carried forward.
	for (size_t i = 0; i < 4; i++) {
		R_sd = std::max(R_sd, 1 - std::pow(1 - 0.01 * (i + 1), 4.0 - i));
		EXPECT_NEAR(Xa[i].num(9), R_sd, 1e-5 * R_sd);
	}
	/* The variant with no second allele shows <NA>; positions and
	 * chromosomes come from the records */
	EXPECT_EQ(Xa[0].Sa_f[3], "<NA>");
	EXPECT_EQ(Xa[1].Sa_f[3], "G");
	EXPECT_EQ(Xa[1].Sa_f[0], "1");
	EXPECT_EQ(Xa[1].Sa_f[2], "1003");
}

TEST_F(Multcomp, OneTestAndSkippedStatistics)
{
	addVariants(5);
	double p = 0.0123;
	// NaN and negative statistics do not count as tests, so v2 alone remains and the number of
	// tests is 1, not 5.
	std::vector<double> Ra_s = { NAN, -1, statOf(p), -0.5, NAN };
	testing::internal::CaptureStderr();
	multcomp(&C_io, Ra_s.data(), 5, "one.res");
	std::string S_err = plainStderr();
	EXPECT_NE(S_err.find("Correcting for 1 tests"), std::string::npos);
	std::vector<xRow> Xa = rowsOf(readFile(path("one.res")));
	ASSERT_EQ(Xa.size(), 1u);
	EXPECT_EQ(Xa[0].Sa_f[1], "v2");
	// With a single test each correction gives p itself. Column 5 is left out because genomic
	// control divides the statistic by a lambda above 1 here.
	for (size_t c = 4; c < 12; c++)
		if (c != 5) {
			EXPECT_NEAR(Xa[0].num(c), p, 1e-6 * p) << c;
		}
}

TEST_F(Multcomp, AnnotationAndIndelColumns)
{
	addVariants(2);
	C_io.getVariant()[0].S_anno = "GENE1";
	// With the indel option on, this text replaces the single-letter allele: v0 shows GTT although
	// its second allele is G.
	C_io.getVariant()[0].S_indel2 = "GTT";
	setOpt("annogene", "genes.txt");
	setOpt("indel", "1");
	std::vector<double> Ra_s = { 4.0, 1.0 };
	testing::internal::CaptureStderr();
	multcomp(&C_io, Ra_s, "anno.res");
	plainStderr();
	std::string S_head;
	std::vector<xRow> Xa = rowsOf(readFile(path("anno.res")), &S_head);
	EXPECT_EQ(S_head, "CHR\tVARIANT\tPOS\tALT\tANNOT\tP_ORIG\tGC\tP_BON\tP_HOLM\t"
		"P_SIDAKSS\tP_SIDAKSD\tP_FDRBH\tP_FDRBY\n");
	ASSERT_EQ(Xa.size(), 2u);
	EXPECT_EQ(Xa[0].Sa_f[1], "v0");
	EXPECT_EQ(Xa[0].Sa_f[3], "GTT");
	EXPECT_EQ(Xa[0].Sa_f[4], "GENE1");
	EXPECT_EQ(Xa[1].Sa_f[3], "<NA>");	/* no allele text under --indel */
	// The annotation column adds one field to the usual twelve, also for a variant without an
	// annotation.
	EXPECT_EQ(Xa[1].Sa_f.size(), 13u);
}

TEST_F(Multcomp, NothingValidOrNoVariants)
{
	addVariants(3);
	std::vector<double> Ra_s = { NAN, -1, -2 };
	testing::internal::CaptureStderr();
	multcomp(&C_io, Ra_s, "none.res");
	std::string S_err = plainStderr();
	EXPECT_NE(S_err.find("Zero valid tests computed -- no adjusted values calculated"), std::string::npos);
	EXPECT_TRUE(readFile(path("none.res")).empty());
	// The empty text above does not tell an empty file from an absent one. Opening the path
	// directly does.
	FILE* H = fopen(path("none.res").c_str(), "r");
	EXPECT_EQ(H, nullptr);
	if (H) fclose(H);

	/* No variants: nothing written, nothing printed */
	cRecordIO C_empty;
	std::vector<double> Ra_e;
	testing::internal::CaptureStderr();
	multcomp(&C_empty, Ra_e, "empty.res");
	EXPECT_EQ(plainStderr(), "");
	H = fopen(path("empty.res").c_str(), "r");
	EXPECT_EQ(H, nullptr);
	if (H) fclose(H);
}

TEST_F(Multcomp, CountMismatchIsFatal)
{
	addVariants(3);
	// The count check ends the process, so the call runs in a child whose exit status and error
	// text are inspected afterwards.
	xChildResult X = runChild([&] {
		std::vector<double> Ra_s = { 1, 2 };
		multcomp(&C_io, Ra_s, "bad.res");
	});
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("HALTED in [multcomp]"), std::string::npos);
	EXPECT_NE(X.S_err.find("SYSERR: Internal problem in multiple comparison routine"),
		std::string::npos) << X.S_err;
}

TEST_F(Multcomp, GenomicControl)
{
	addVariants(6);
	/* Median 3 / 0.456 = 6.58: GC is the p-value of stat / lambda */
	std::vector<double> Ra_s = { 1, 2, 3, 3, 9, 20 };
	// The two middle statistics are both 3, so the median is 3 whichever way an even count is
	// resolved. The mean in the message is 38 / 6 = 6.33333.
	double R_lambda = 3 / 0.456;
	testing::internal::CaptureStderr();
	multcomp(&C_io, Ra_s, "gc.res");
	std::string S_err = plainStderr();
	char S_msg[128];
	snprintf(S_msg, sizeof(S_msg), "Genomic control 'lambda' is [%g]", R_lambda);
	EXPECT_NE(S_err.find(S_msg), std::string::npos) << S_err;
	EXPECT_NE(S_err.find("Mean chi-squared statistic is 6.33333"), std::string::npos) << S_err;
	std::map<std::string, double> M_stat;
	for (size_t i = 0; i < 6; i++) M_stat["v" + std::to_string(i)] = Ra_s[i];
	for (const xRow& X : rowsOf(readFile(path("gc.res")))) {
		double s = M_stat[X.Sa_f[1]];
		EXPECT_NEAR(X.num(4), std::erfc(std::sqrt(s / 2)), 1e-5 * X.num(4));
		// The upper tail of a 1-df chi-squared s is erfc(sqrt(s / 2)). GC uses s / lambda, so the
		// statistic 9 shrinks to about 1.368.
		EXPECT_NEAR(X.num(5), std::erfc(std::sqrt(s / R_lambda / 2)), 1e-5 * X.num(5));
	}

	/* Median below 0.456: lambda 1 and GC equals P_ORIG */
	std::vector<double> Ra_small = { 0.1, 0.2, 0.3, 5, 0.01, 0.05 };
	testing::internal::CaptureStderr();
	// The median is (0.1 + 0.2) / 2 = 0.15, and 0.15 / 0.456 is about 0.33. Lambda is held at 1 so
	// that statistics are not inflated, hence the identical text in both columns.
	multcomp(&C_io, Ra_small, "gc1.res");
	S_err = plainStderr();
	EXPECT_NE(S_err.find("Genomic control 'lambda' is [1]"), std::string::npos);
	for (const xRow& X : rowsOf(readFile(path("gc1.res")))) EXPECT_EQ(X.Sa_f[4], X.Sa_f[5]);

	/* --usergc 2 halves every statistic; --genoctrl adjusts the GC values */
	OPTION()->assign("usergc", "2", 1);
	OPT_REAL(usergc) = 2;
	OPTION()->assign("genoctrl", "1", 1);
	OPT_ENABLED(genoctrl) = 1;
	testing::internal::CaptureStderr();
	multcomp(&C_io, Ra_s, "gc2.res");
	S_err = plainStderr();
	EXPECT_NE(S_err.find("Genomic control 'lambda' is [2] (Given as parameter)"), std::string::npos);
	EXPECT_NE(S_err.find("Using genomic-controlled p-values for adjusted p-values"), std::string::npos);
	std::vector<xRow> Xa = rowsOf(readFile(path("gc2.res")));
	ASSERT_EQ(Xa.size(), 6u);
	for (const xRow& X : Xa) {
		double s = M_stat[X.Sa_f[1]];
		// The sum is s / 2 for the given lambda and another / 2 for the erfc form, so s = 20 gives
		// erfc(sqrt(5)), about 0.00157.
		double R_gc = std::erfc(std::sqrt(s / 4));
		EXPECT_NEAR(X.num(5), R_gc, 1e-5 * R_gc);
		EXPECT_EQ(X.Sa_f[4], X.Sa_f[5]);	/* P_ORIG shows the GC value */
		// Six tests times the GC value, capped at 1: s = 1 gives about 0.48, and 6 * 0.48 must be
		// written as 1.
		EXPECT_NEAR(X.num(6), std::min(1.0, 6 * R_gc), 1e-5);
	}
}

TEST_F(Multcomp, MatchesRPadjust)
{
	std::ifstream H(KORVAN_TEST_DATA "/numerics2/padjust_ref.tsv");
	std::string S_line;
	std::vector<std::vector<double>> Ra_ref;
	while (std::getline(H, S_line)) {
		if (S_line.empty() || S_line[0] == '#') continue;
		std::istringstream I(S_line);
		// The columns are the statistic, its p-value, then the Bonferroni, Holm,
		// Benjamini-Hochberg and Benjamini-Yekutieli values.
		std::vector<double> Ra(6);
		for (double& v : Ra) I >> v;
		Ra_ref.push_back(Ra);
	}
	// A missing reference file yields no rows, and this check keeps the test from passing without
	// comparisons.
	ASSERT_GT(Ra_ref.size(), 40u);
	addVariants(Ra_ref.size());
	std::vector<double> Ra_s;
	for (auto& R : Ra_ref) Ra_s.push_back(R[0]);
	testing::internal::CaptureStderr();
	multcomp(&C_io, Ra_s, "r.res");
	plainStderr();
	std::vector<xRow> Xa = rowsOf(readFile(path("r.res")));
	ASSERT_EQ(Xa.size(), Ra_ref.size());
	double R_prev = -1;
	for (const xRow& X : Xa) {
		// Dropping the leading v from the name leaves the index of the reference row.
		const std::vector<double>& R = Ra_ref[std::stoul(X.Sa_f[1].substr(1))];
		SCOPED_TRACE(X.Sa_f[1]);
		/* %g keeps six digits */
		auto H_tol = [](double v) { return 6e-6 * std::fabs(v) + 1e-300; };
		EXPECT_NEAR(X.num(4), R[1], H_tol(R[1]));
		EXPECT_NEAR(X.num(6), R[2], H_tol(R[2]));
		EXPECT_NEAR(X.num(7), R[3], H_tol(R[3]));
		EXPECT_NEAR(X.num(10), R[4], H_tol(R[4]));
		EXPECT_NEAR(X.num(11), R[5], H_tol(R[5]));
		EXPECT_GE(X.num(4), R_prev);	/* ascending p-values */
		R_prev = X.num(4);
	}
}

/* Sidak at small p: 1 - (1 - p)^n without cancellation (the literal form
 * is 0 below p = 1e-16 and 1e-3 relative off at p = 3e-14 with n = 2048):
 * the series n p - C(n, 2) p^2 + ..., to the printed digits; below the
 * double range n p from the logarithm, as Bonferroni */
TEST_F(Multcomp, SidakKeepsSmallPValues)
{
	const size_t N = 2048;
	addVariants(N);
	// The remaining variants sit at p = 0.5, so the order at the top of the table is v3, v2, v0.
	std::vector<double> Ra_s(N, statOf(0.5));
	Ra_s[0] = statOf(3e-14);
	Ra_s[2] = statOf(1e-20);
	Ra_s[3] = 4000.0;	/* p = 2.6e-871 */
	testing::internal::CaptureStderr();
	multcomp(&C_io, Ra_s, "s.res");
	plainStderr();
	std::vector<xRow> Xa = rowsOf(readFile(path("s.res")));
	ASSERT_EQ(Xa.size(), N);
	std::map<std::string, const xRow*> Xm;
	// The map holds pointers into Xa, which must therefore stay unchanged while the map is in use.
	for (const xRow& X : Xa) Xm[X.Sa_f[1]] = &X;
	// Two terms are enough here: for p = 3e-14 and n = 2048 the second is about 1.9e-21 beside
	// 6.144e-11.
	auto series = [&](double p, double n) { return n * p - n * (n - 1) / 2 * p * p; };
	/* v2 and v0 are the second and third smallest: step-down takes
	 * n - 1 and n - 2 tests there */
	struct { const char* S_v; double R_down; } Xa_c[] = { { "v2", N - 1.0 }, { "v0", N - 2.0 } };
	for (auto& c : Xa_c) {
		const xRow& X = *Xm[c.S_v];
		double p = X.num(4);
		SCOPED_TRACE(c.S_v);
		EXPECT_GT(X.num(8), 0.0);
		EXPECT_NEAR(X.num(8), series(p, (double)N), 6e-6 * N * p);
		EXPECT_NEAR(X.num(9), series(p, c.R_down), 6e-6 * N * p);
	}
	/* mpmath: 1 - (1 - 3e-14)^2048 = 6.14400e-11 */
	EXPECT_EQ(Xm["v0"]->Sa_f[8], "6.144e-11");
	/* beyond the double range: n p written from the logarithm (mpmath:
	 * the 1-df tail at 4000 is 3.2496587e-871, 2048 times it
	 * 6.6553011e-868) */
	const xRow& X = *Xm["v3"];
	// A double cannot hold this value and std::stod would throw, so the cells are compared as
	// text.
	EXPECT_EQ(X.Sa_f[4], "3.24966e-871");
	for (size_t c : { 6, 7, 8, 9 }) EXPECT_EQ(X.Sa_f[c], "6.6553e-868") << c;
}

TEST(Qbenjhoch, RunningMinimumFromTheEnd)
{
	// Entries must be sorted by value, and the first member says where the result goes. From the
	// end: 0.04 * 3/3 = 0.04, then 0.04 * 3/2 = 0.06 held down to 0.04, then 0.01 * 3 = 0.03,
	// stored at index 2.
	xRealSort Xa[] = { { 2, 0.01 }, { 0, 0.04 }, { 1, 0.04 } };
	double Ra_out[3] = { -1, -1, -1 };
	Qbenjhoch(Xa, 3, Ra_out);
	EXPECT_DOUBLE_EQ(Ra_out[2], 0.03);
	EXPECT_DOUBLE_EQ(Ra_out[0], 0.04);
	EXPECT_DOUBLE_EQ(Ra_out[1], 0.04);
	/* Capped at 1 */
	xRealSort Xb[] = { { 0, 0.6 }, { 1, 0.9 } };
	// The first entry alone would give 0.6 * 2 = 1.2, but the running minimum already stands at
	// 0.9.
	Qbenjhoch(Xb, 2, Ra_out);
	EXPECT_DOUBLE_EQ(Ra_out[0], 0.9);
	EXPECT_DOUBLE_EQ(Ra_out[1], 0.9);
	xRealSort Xc[] = { { 0, 0.7 }, { 1, 0.8 } };
	Qbenjhoch(Xc, 2, Ra_out);
	EXPECT_DOUBLE_EQ(Ra_out[0], 0.8);
	EXPECT_DOUBLE_EQ(Ra_out[1], 0.8);
	// With 1.5 at the end the running minimum cannot bring the values down, so this is the case
	// that shows the cap.
	Xc[1].V = 1.5;
	Qbenjhoch(Xc, 2, Ra_out);
	EXPECT_DOUBLE_EQ(Ra_out[1], 1.0);
	EXPECT_DOUBLE_EQ(Ra_out[0], 1.0);
}
