// Null-model designs of the gene-level and pathway tests (see
// analyses/gstest_design.h).
#include "analyses/gstest_design.h"
#include "global/common.h"
#include "global/io.h"
#include "utils/covscale.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace PRAXEL {

namespace {

/* The name of row r of the covariate matrix */
std::string covName(cIO* Cp_IO, uint32_t N_row)
{
	for (const _xCovar& X : Cp_IO->getCovInfo())
		if (X.N_rowIdx == (int32_t)N_row) return X.S_name;
	return "covariate " + std::to_string(N_row + 1);
}

std::string phenoName(cIO* Cp_IO, uint32_t N_pheno)
{
	std::vector<_xPheno>& Xa = Cp_IO->getPhenoInfo();
	if (N_pheno < Xa.size() && !Xa[N_pheno].S_name.empty()) return Xa[N_pheno].S_name;
	return "phenotype " + std::to_string(N_pheno + 1);
}

std::string nameList(cIO* Cp_IO, const std::vector<uint32_t>& Na_cov)
{
	std::string S;
	for (uint32_t c : Na_cov) {
		if (!S.empty()) S += ", ";
		S += covName(Cp_IO, c);
	}
	return S;
}

/* Removes from x (n values) its projection on the orthonormal columns of
 * Q, twice (one pass leaves rounding of the size of the projection);
 * returns the squared length left */
double orthogonalise(const std::vector<std::vector<double>>& Q, std::vector<double>& x)
{
	for (int N_pass = 0; N_pass < 2; N_pass++)
		for (const std::vector<double>& q : Q) {
			double d = 0;
			for (size_t i = 0; i < x.size(); i++) d += q[i] * x[i];
			for (size_t i = 0; i < x.size(); i++) x[i] -= d * q[i];
		}
	double s = 0;
	for (double v : x) s += v * v;
	return s;
}

/* The orthonormal basis of the intercept and the covariates Na_cov over
 * the samples Na_samp, in order; Ba_kept[k] tells whether covariate k of
 * Na_cov added a direction */
std::vector<std::vector<double>> designBasis(cIO* Cp_IO, const std::vector<uint32_t>& Na_samp,
	const std::vector<uint32_t>& Na_cov, std::vector<char>* Ba_kept)
{
	size_t n = Na_samp.size();
	double** Ra_cov = Cp_IO->getCovariates();
	double R_thr = (double)(Na_cov.size() + 1) * (double)(Na_cov.size() + 1) * DBL_EPSILON;
	std::vector<std::vector<double>> Q;
	if (!n) return Q;
	Q.emplace_back(n, 1.0 / sqrt((double)n));
	if (Ba_kept) Ba_kept->assign(Na_cov.size(), 0);
	std::vector<double> x(n);
	/* each covariate centred first (the intercept's direction removed
	 * exactly, as its offset would otherwise take the digits of its
	 * spread), a constant one adding nothing */
	const double R_const = fitRoundingLevel((uint32_t)Na_cov.size() + 1, (uint32_t)n);
	for (size_t k = 0; k < Na_cov.size(); k++) {
		for (size_t i = 0; i < n; i++) x[i] = Ra_cov[Na_cov[k]][Na_samp[i]];
		double R_m, R_f;
		if (!centreScaleRow(x.data(), (uint32_t)n, R_const, &R_m, &R_f)) continue;
		double R_len = 0;
		for (size_t i = 0; i < n; i++) R_len += x[i] * x[i];
		if (!(R_len > 0) || !std::isfinite(R_len)) continue;
		R_len = sqrt(R_len);
		for (double& v : x) v /= R_len;
		double R_left = orthogonalise(Q, x);
		if (!(R_left > R_thr)) continue;
		R_left = sqrt(R_left);
		for (double& v : x) v /= R_left;
		Q.push_back(x);
		if (Ba_kept) (*Ba_kept)[k] = 1;
	}
	return Q;
}

/* The residual sum of squares of y on the basis Q and the sum of squares
 * of y about its mean */
void residualOf(const std::vector<std::vector<double>>& Q, std::vector<double> y, double& R_rss, double& R_tss)
{
	double R_m = 0;
	for (double v : y) R_m += v;
	R_m /= (double)y.size();
	R_tss = 0;
	for (double v : y) R_tss += (v - R_m) * (v - R_m);
	/* the mean first: the intercept column removes it exactly */
	for (double& v : y) v -= R_m;
	R_rss = orthogonalise(Q, y);
}

} // namespace

std::vector<uint32_t> designSamples(cIO* Cp_IO, uint32_t N_pheno)
{
	uint32_t N_s = Cp_IO->sizeSample(), N_cov = Cp_IO->sizeCovar();
	const double* Ra_y = Cp_IO->getPhenotypes()[N_pheno];
	double** Ra_cov = Cp_IO->getCovariates();
	std::vector<uint32_t> Na;
	for (uint32_t i = 0; i < N_s; i++) {
		bool B_ok = Ra_y[i] != KORVAN_NA_REAL;
		for (uint32_t c = 0; c < N_cov && B_ok; c++) B_ok = Ra_cov[c][i] != KORVAN_NA_REAL;
		if (B_ok) Na.push_back(i);
	}
	return Na;
}

namespace {

bool isConstant(cIO* Cp_IO, uint32_t N_cov, const std::vector<uint32_t>& Na_samp)
{
	const double* Ra_c = Cp_IO->getCovariates()[N_cov];
	for (uint32_t i : Na_samp) if (Ra_c[i] != Ra_c[Na_samp[0]]) return false;
	return true;
}

/* Kept covariates into Na_kept; the first left out into *Np_drop (the
 * covariate count when none is) */
void splitCovariates(cIO* Cp_IO, const std::vector<uint32_t>& Na_samp, std::vector<uint32_t>& Na_kept,
	std::vector<uint32_t>& Na_drop)
{
	std::vector<uint32_t> Na_all;
	for (uint32_t c = 0; c < Cp_IO->sizeCovar(); c++) Na_all.push_back(c);
	Na_kept.clear();
	Na_drop.clear();
	if (Na_samp.empty()) {
		Na_kept = Na_all;
		return;
	}
	std::vector<char> Ba_kept;
	designBasis(Cp_IO, Na_samp, Na_all, &Ba_kept);
	for (uint32_t c : Na_all) (Ba_kept[c] ? Na_kept : Na_drop).push_back(c);
}

/* Why covariate c adds nothing: constant, or a combination of the kept
 * covariates before it */
std::string redundancyOf(cIO* Cp_IO, uint32_t c, const std::vector<uint32_t>& Na_kept,
	const std::vector<uint32_t>& Na_samp)
{
	char S_n[32];
	snprintf(S_n, sizeof(S_n), "%u", (uint32_t)Na_samp.size());
	std::vector<uint32_t> Na_before;
	for (uint32_t k : Na_kept) if (k < c) Na_before.push_back(k);
	if (Na_before.empty() || isConstant(Cp_IO, c, Na_samp))
		return "Covariate [" + covName(Cp_IO, c) + "] is constant over the [" + S_n + "] analysed samples";
	return "Covariate [" + covName(Cp_IO, c) + "] is a linear combination of the intercept and the covariates [" +
		nameList(Cp_IO, Na_before) + "] over the [" + S_n + "] analysed samples";
}

} // namespace

std::vector<uint32_t> designCovariates(cIO* Cp_IO, const std::vector<uint32_t>& Na_samp, const char* S_opt)
{
	std::vector<uint32_t> Na_kept, Na_drop;
	splitCovariates(Cp_IO, Na_samp, Na_kept, Na_drop);
	if (S_opt)
		for (uint32_t c : Na_drop)
			LOGwarn("designCovariates", "%s: [%s] leaves it out, as the run without it would (remove it from --cname "
				"to silence this)\n", redundancyOf(Cp_IO, c, Na_kept, Na_samp).c_str(), S_opt);
	return Na_kept;
}

std::vector<uint32_t> assertDesignCovariates(cIO* Cp_IO, const std::vector<uint32_t>& Na_samp, const char* S_opt)
{
	std::vector<uint32_t> Na_kept, Na_drop;
	splitCovariates(Cp_IO, Na_samp, Na_kept, Na_drop);
	for (uint32_t c : Na_drop)
		/* a constant covariate is refused where the model standardises it */
		if (!isConstant(Cp_IO, c, Na_samp))
			__halt("assertDesignCovariates", "%s: [%s] cannot fit it; remove it from --cname",
				redundancyOf(Cp_IO, c, Na_kept, Na_samp).c_str(), S_opt);
	return Na_kept;
}

void assertPhenotypeFit(cIO* Cp_IO, uint32_t N_pheno, const std::vector<uint32_t>& Na_samp,
	const std::vector<uint32_t>& Na_cov, const char* S_opt)
{
	size_t n = Na_samp.size();
	if (!n) return;
	const double* Ra_ph = Cp_IO->getPhenotypes()[N_pheno];
	std::string S_ph = phenoName(Cp_IO, N_pheno);
	std::vector<double> y(n);
	bool B_one = true;
	for (size_t i = 0; i < n; i++) {
		y[i] = Ra_ph[Na_samp[i]];
		B_one = B_one && y[i] == y[0];
	}
	if (B_one)
		__halt("assertPhenotypeFit", "Phenotype [%s] has the one value [%g] in all [%u] analysed samples: [%s] has "
			"nothing to test (choose a phenotype that varies among them)", S_ph.c_str(), y[0], (uint32_t)n, S_opt);
	double R_rss, R_tss;
	residualOf(designBasis(Cp_IO, Na_samp, Na_cov, NULL), y, R_rss, R_tss);
	double R_tol = (double)(Na_cov.size() + 1) * (double)n * DBL_EPSILON;
	if (R_rss > R_tol * R_tss) return;
	/* the covariate that fits it alone, else the design as a whole */
	for (uint32_t c : Na_cov) {
		double R_r1, R_t1;
		residualOf(designBasis(Cp_IO, Na_samp, { c }, NULL), y, R_r1, R_t1);
		if (R_r1 <= 2.0 * (double)n * DBL_EPSILON * R_t1)
			__halt("assertPhenotypeFit", "Phenotype [%s] is fitted exactly by the covariate [%s] over the [%u] analysed "
				"samples (its residual variance is at rounding level): [%s] has nothing to test; leave [%s] out of "
				"--cname, or test another phenotype", S_ph.c_str(), covName(Cp_IO, c).c_str(), (uint32_t)n, S_opt,
				covName(Cp_IO, c).c_str());
	}
	__halt("assertPhenotypeFit", "Phenotype [%s] is fitted exactly by the intercept and the covariates [%s] over the "
		"[%u] analysed samples (its residual variance is at rounding level): [%s] has nothing to test; leave one of "
		"them out of --cname, or test another phenotype", S_ph.c_str(), nameList(Cp_IO, Na_cov).c_str(), (uint32_t)n,
		S_opt);
}

std::vector<uint32_t> checkedDesign(cIO* Cp_IO, const char* S_opt)
{
	std::vector<uint32_t> Na_samp = designSamples(Cp_IO, 0);
	std::vector<uint32_t> Na_cov = designCovariates(Cp_IO, Na_samp, S_opt);
	assertPhenotypeFit(Cp_IO, 0, Na_samp, Na_cov, S_opt);
	return Na_cov;
}

} // namespace PRAXEL
