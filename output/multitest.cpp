// Multiple-testing correction: adjusted p-values of per-variant chi-square
// statistics, written through the result tables.
#include "output/multitest.h"
#include "utils/pvalue.h"
#include "global/common.h"
#include "global/option.h"
#include "global/io.h"
#include "output/tableexport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace PRAXEL {

namespace {

/* One valid test */
struct xMcTest {
	uint64_t	N_idx;		/* test index */
	double		R_stat;
	double		R_p;
	double		R_gc;
};

/* One row of the table: the test and P_ORIG, GC, P_BON, P_HOLM,
 * P_SIDAKSS, P_SIDAKSD, P_FDRBH, P_FDRBY */
struct xMcRow {
	uint64_t	N_idx;
	double		R_v[8];
};

/* The adjusted values of the valid statistics, rows by ascending p-value;
 * false (after its notice) when no statistic is valid */
bool adjustTests(const double* Ra_stat, uint64_t N_stat, std::vector<xMcRow>& Xa_rows)
{
	__notice(1, "multcomp", "Computing corrected significance values (fdr, Sidak, etc)\n");

	/* Valid statistics and their 1-df p-values (cells: a p-value below
	 * the smallest double is carried as its logarithm, utils/pvalue.h) */
	std::vector<xMcTest> Xa_test;
	Xa_test.reserve(N_stat);
	for (uint64_t i = 0; i < N_stat; i++) {
		double R_s = Ra_stat[i];
		if (std::isnan(R_s) || R_s < 0) continue;
		Xa_test.push_back({ i, R_s, PVchisqCell(R_s, 1.0), 0 });
	}
	if (Xa_test.empty()) {
		__notice(1, "multcomp", "Zero valid tests computed -- no adjusted values calculated\n");
		return false;
	}
	size_t t = Xa_test.size();

	/* Genomic control */
	std::vector<double> Ra_sorted(t);
	double R_sum = 0;
	for (size_t i = 0; i < t; i++) {
		Ra_sorted[i] = Xa_test[i].R_stat;
		R_sum += Xa_test[i].R_stat;
	}
	std::sort(Ra_sorted.begin(), Ra_sorted.end());
	double R_median = (t % 2) ? Ra_sorted[t / 2] :
		(Ra_sorted[t / 2 - 1] + Ra_sorted[t / 2]) / 2;
	bool B_given = OPTION()->isAssigned("usergc");
	double R_lambda;
	if (B_given) R_lambda = OPT_REAL(usergc);
	else {
		R_lambda = R_median / 0.456;
		if (R_lambda < 1) R_lambda = 1;
	}
	__notice(1, "multcomp", "Genomic control 'lambda' is [%g] (%s)\n", R_lambda,
		B_given ? "Given as parameter" : "Computed from median of chi-squared statistics");
	__notice(1, "multcomp", "Mean chi-squared statistic is %g\n", R_sum / t);
	__notice(1, "multcomp", "Correcting for %lld tests\n", (long long)t);

	for (xMcTest& X : Xa_test) X.R_gc = PVchisqCell(X.R_stat / R_lambda, 1.0);
	if (OPT_ENABLED(genoctrl)) {
		__notice(1, "multcomp", "Using genomic-controlled p-values for adjusted p-values\n");
		for (xMcTest& X : Xa_test) X.R_p = X.R_gc;
	}

	/* Ascending p-values (cells order as their p-values); every corrected
	 * value is a cell too.  Sidak is 1 - (1 - p)^n computed as
	 * -expm1(n log1p(-p)), which keeps its digits for small p (the literal
	 * form is 0 below p = 1e-16); below DBL_MIN it is n p */
	std::stable_sort(Xa_test.begin(), Xa_test.end(),
		[](const xMcTest& A, const xMcTest& B) { return A.R_p < B.R_p; });
	auto sidak = [](double p, double n) {
		if (!pvalIsLog(p)) {
			double R_v = -expm1(n * log1p(-p));
			if (R_v >= DBL_MIN || p == 0) return R_v;
		}
		return pvalScale(p, n);
	};
	std::vector<double> Ra_holm(t), Ra_sss(t), Ra_ssd(t), Ra_bh(t), Ra_by(t);
	double R_t = (double)t;
	for (size_t i = 0; i < t; i++) {
		double p = Xa_test[i].R_p;
		double R_h = pvalScale(p, R_t - i);
		double R_s = sidak(p, R_t - i);
		Ra_holm[i] = i ? std::max(Ra_holm[i - 1], R_h) : pvalScale(p, R_t);
		Ra_sss[i] = sidak(p, R_t);
		Ra_ssd[i] = i ? std::max(Ra_ssd[i - 1], R_s) : Ra_sss[i];
	}
	double R_a = 0;
	for (size_t i = 1; i <= t; i++) R_a += 1.0 / i;
	Ra_bh[t - 1] = Xa_test[t - 1].R_p;
	Ra_by[t - 1] = pvalScale(Xa_test[t - 1].R_p, R_a);
	for (size_t i = t - 1; i-- > 0;) {
		double p = Xa_test[i].R_p;
		Ra_bh[i] = std::min(Ra_bh[i + 1], pvalScale(p, R_t / (i + 1)));
		Ra_by[i] = std::min(Ra_by[i + 1], pvalScale(p, R_t * R_a / (i + 1)));
	}
	Xa_rows.resize(t);
	for (size_t i = 0; i < t; i++) {
		const xMcTest& X = Xa_test[i];
		Xa_rows[i] = { X.N_idx, { X.R_p, X.R_gc, pvalScale(X.R_p, R_t), Ra_holm[i], Ra_sss[i],
			Ra_ssd[i], Ra_bh[i], Ra_by[i] } };
	}
	return true;
}

const char* const Sa_adjCols[8] = { "P_ORIG", "GC", "P_BON", "P_HOLM", "P_SIDAKSS", "P_SIDAKSD",
	"P_FDRBH", "P_FDRBY" };

void exportedTo(const std::string& S_suffix)
{
	LOGoutput("multcomp", "Multiple-test corrected p-values are exported to [%s.%s]\n",
		outputPrefix(), S_suffix.c_str());
}

} // namespace

void multcomp(cIO* Cp_IO, std::vector<double>& Ra_stat, std::string S_suffix)
{
	multcomp(Cp_IO, Ra_stat.data(), (unsigned int)Ra_stat.size(), S_suffix);
}

void multcomp(cIO* Cp_IO, double* Ra_stat, unsigned int N_stat, std::string S_suffix)
{
	uint32_t N_variant = Cp_IO->sizeVariant();
	if (N_variant == 0) return;
	if (N_stat != N_variant)
		__halt("multcomp", "SYSERR: Internal problem in multiple comparison routine");
	std::vector<xMcRow> Xa_rows;
	if (!adjustTests(Ra_stat, N_stat, Xa_rows)) return;

	/* The table */
	cTableExporter C_out(S_suffix.c_str(), "pppppppp", NULL, 1, 8, Sa_adjCols[0], Sa_adjCols[1],
		Sa_adjCols[2], Sa_adjCols[3], Sa_adjCols[4], Sa_adjCols[5], Sa_adjCols[6], Sa_adjCols[7]);
	exportedTo(S_suffix);
	std::vector<xVariant>& Xa_vrt = Cp_IO->getVariant();
	for (const xMcRow& X : Xa_rows)
		C_out.writeVariant(&Xa_vrt[X.N_idx], X.R_v[0], X.R_v[1], X.R_v[2], X.R_v[3], X.R_v[4], X.R_v[5],
			X.R_v[6], X.R_v[7]);
}

void multcompRows(const double* Ra_stat, uint64_t N_stat, const std::string& S_suffix,
	const std::vector<std::string>& Sa_id, const char* S_idTypes,
	const std::function<void(cTableExporter&, uint64_t)>& H_id)
{
	if (N_stat == 0) return;
	std::vector<xMcRow> Xa_rows;
	if (!adjustTests(Ra_stat, N_stat, Xa_rows)) return;
	std::vector<std::string> Sa_col(Sa_id);
	for (const char* S : Sa_adjCols) Sa_col.push_back(S);
	std::string S_types = std::string(S_idTypes) + "pppppppp";
	cTableExporter C_out(S_suffix.c_str(), S_types.c_str(), NULL, 0, Sa_col);
	exportedTo(S_suffix);
	for (const xMcRow& X : Xa_rows) {
		H_id(C_out, X.N_idx);
		C_out.put(8, X.R_v[0], X.R_v[1], X.R_v[2], X.R_v[3], X.R_v[4], X.R_v[5], X.R_v[6], X.R_v[7]);
		C_out.next();
	}
}

void Qbenjhoch(xRealSort* Xa_rec, unsigned int N_rec, double* Ra_out)
{
	double R_min = 1.0;
	for (unsigned int i = N_rec; i-- > 0;) {
		double R_v = (double)N_rec / (i + 1) * Xa_rec[i].V;
		if (R_v < R_min) R_min = R_v;
		Ra_out[Xa_rec[i].i] = R_min;
	}
}

} // namespace PRAXEL
