// Family-based SKAT of one gene (see analyses/fbskat.h).
#include "analyses/fbskat.h"
#include "global/common.h"
#include "global/io.h"
#include "global/weighting.h"
#include "output/exporter.h"
#include "utils/pvalue.h"
#include "utils/stat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

// The cases are tested from specific to general, and later tests rely on earlier ones having
// returned. Two heterozygous parents give 0.5^(|c-1|+1): 0.5 for c = 1, 0.25 for c = 0 or 2.
double expected_geno_offspring(int c, int f, int m)
{
	if (f == m && std::abs(c - f) == 2) return 0;
	if (f == 1 && m == 1) return std::pow(0.5, std::abs(c - 1) + 1);
	if (std::abs(f - m) == 2) return c == 1 ? 1 : 0;
	if (f == m) return c == f ? 1 : 0;
	if (std::abs(f - m) == 1) return c == f || c == m ? 0.5 : 0;
	__halt("expected_geno_offspring", "SYSERR : This should not be happen!");
}

void fillExpectedOffspring(double Ra_E[10][10])
{
	memset(Ra_E, 0, sizeof(double) * 100);
	// Code 0 adds nothing to the expectation, so two terms suffice: f = m = 1 gives 0.5 + 2 x 0.25
	// = 1, and f = 1, m = 2 gives 0.5 + 2 x 0.5 = 1.5.
	for (int f = 0; f < 3; f++)
		for (int m = 0; m < 3; m++)
			Ra_E[f][m] = expected_geno_offspring(1, f, m) + 2 * expected_geno_offspring(2, f, m);
}

void fbskatShapes(const xWeighting& X_weighting, double* Rp_a, double* Rp_b)
{
	betaShapesOf(X_weighting.S_betaShapes.c_str(), "fbskatShapes", Rp_a, Rp_b);
}

void fbskatValues(const std::vector<xFbTrio>& Xa_t, uint32_t n, const double Ra_E[10][10],
	double R_a, double R_b, uint32_t N_perm, std::map<std::string, double>& Xm_stat,
	xFbskatDetail* Xp_det, const double* Ra_posW)
{
	/* The phenotyped children */
	std::vector<const xFbTrio*> Xa_use;
	for (const xFbTrio& X : Xa_t)
		if (X.R_y != -9) Xa_use.push_back(&X);
	uint32_t N = (uint32_t)Xa_use.size();

	/* Centred child codes, parental and child allele sums per position */
	std::vector<double> Ra_X((size_t)N * n, 0.0), Ra_P(n, 0.0), Ra_C(n, 0.0), Ra_q(n);
	std::vector<uint32_t> Na_n(n, 0);
	for (uint32_t t = 0; t < N; t++) {
		const xFbTrio& X = *Xa_use[t];
		double* Ra_x = Ra_X.data() + (size_t)t * n;
		for (uint32_t j = 0; j < n; j++) {
			int f = X.Na_f[j], m = X.Na_m[j], c = X.Na_c[j];
			// A skipped code leaves Ra_x[j] at its initial 0, so the trio adds nothing to the
			// score here and is not counted in Na_n.
			if (f < 0 || f > 2 || m < 0 || m > 2 || c < 0 || c > 2) continue;
			Ra_x[j] = c - Ra_E[f][m];
			Ra_P[j] += f + m;
			Ra_C[j] += c;
			Na_n[j]++;
		}
	}
	std::vector<uint32_t> Na_kept;
	for (uint32_t j = 0; j < n; j++) {
		// Each counted trio brings four parental alleles. Ten trios with allele sum 3 give 4 / 41,
		// about 0.098; no counted trio gives 1, not a division by zero.
		Ra_q[j] = (Ra_P[j] + 1.0) / (4.0 * Na_n[j] + 1.0);
		if (Ra_C[j] + Ra_q[j] > 0 && Ra_q[j] <= 1) Na_kept.push_back(j);
	}
	if (Xp_det) {
		Xp_det->Ra_q = Ra_q;
		Xp_det->Na_kept = Na_kept;
		Xp_det->N_trio = N;
	}
	if (Na_kept.empty()) return;

	std::vector<double> Ra_w(Na_kept.size());
	// Ra_w runs over the kept positions, while Ra_posW and Ra_q are indexed by the original
	// position.
	for (size_t k = 0; k < Na_kept.size(); k++)
		Ra_w[k] = Ra_posW ? Ra_posW[Na_kept[k]] : dbeta(Ra_q[Na_kept[k]], R_a, R_b, 0);

	double R_s = 0;
	for (const xFbTrio* Xp : Xa_use) R_s += Xp->R_y;
	// With every phenotype 1 the plain mean would make each y - mu, and so the score, 0. The test
	// also holds for N = 0, which avoids 0 / 0.
	double R_mu = R_s == (double)N ? 0.05 : R_s / N;

	/* Each trio's term a_t = (y_t - mu) sum_k w_k Z[t][k] */
	std::vector<double> Ra_term(N);
	double R_S = 0;
	for (uint32_t t = 0; t < N; t++) {
		const double* Ra_x = Ra_X.data() + (size_t)t * n;
		double R_z = 0;
		for (size_t k = 0; k < Na_kept.size(); k++) R_z += Ra_w[k] * Ra_x[Na_kept[k]];
		Ra_term[t] = (Xa_use[t]->R_y - R_mu) * R_z;
		R_S += Ra_term[t];
	}
	double R_T = R_S * R_S;

	/* Null rounds: every trio's term with a random sign */
	std::vector<double> Ra_null(N_perm);
	for (uint32_t r = 0; r < N_perm; r++) {
		double R_sum = 0;
		// One sign flips a trio's whole weighted sum, so the correlation between its variants is
		// kept. Results depend on the order of the draws: one per trio, round by round.
		for (uint32_t t = 0; t < N; t++) R_sum += rand() % 2 ? Ra_term[t] : -Ra_term[t];
		Ra_null[r] = R_sum * R_sum;
	}
	double R_M = 0, R_V = 0, R_Q = 0;
	for (double R_v : Ra_null) R_M += R_v;
	R_M /= N_perm;
	for (double R_v : Ra_null) {
		double R_d2 = (R_v - R_M) * (R_v - R_M);
		R_V += R_d2;
		R_Q += R_d2 * R_d2;
	}
	R_V /= N_perm;
	R_Q /= N_perm;
	if (Xp_det) {
		Xp_det->Ra_w = Ra_w;
		Xp_det->R_mu = R_mu;
		Xp_det->R_T = R_T;
		Xp_det->R_M = R_M;
		Xp_det->R_V = R_V;
		Xp_det->R_Q = R_Q;
	}
	// The negated comparison also catches NaN, as from N_perm = 0. A single trio ends here too,
	// since its square is the same under either sign.
	if (!(std::fabs(R_V) >= 1e-6)) {
		Xm_stat["FBSKAT1"] = Xm_stat["FBSKAT2"] = Xm_stat["FBSKAT3"] = Xm_stat["FBSKAT4"] = KORVAN_NAN;
		return;
	}
	// This matches mean and variance: T = 6, M = 2, V = 8 give the statistic 3 on 1 degree of
	// freedom.
	Xm_stat["FBSKAT1"] = 2.0 * R_T * R_M / R_V;
	Xm_stat["FBSKAT2"] = 2.0 * R_M * R_M / R_V;
	// A chi-square on d degrees of freedom has kurtosis 3 + 12 / d, so a ratio of 15 gives d = 1.
	// A ratio below 3 makes d negative and FBSKAT3 NaN.
	double d = 12.0 / (R_Q / (R_V * R_V) - 3.0);
	Xm_stat["FBSKAT3"] = (R_T - R_M) * std::sqrt(2.0 * d) / std::sqrt(R_V) + d;
	Xm_stat["FBSKAT4"] = d;
}

double fbskatPvalue(double R_stat, double R_df)
{
	if (!std::isfinite(R_stat) || !std::isfinite(R_df) || R_stat < 0 || R_df < 0) return KORVAN_NAN;
	return PVchisq(R_stat, R_df);
}

static double statOf(const std::map<std::string, double>& Xm, const char* S_key)
{
	// A gene without kept positions has no keys in the map; the lookup then yields NaN, written as
	// NA.
	auto X_it = Xm.find(S_key);
	return X_it == Xm.end() ? KORVAN_NAN : X_it->second;
}

static void putValue(cExporter* Cp_out, double R_v)
{
	if (std::isnan(R_v) || R_v == KORVAN_INF) Cp_out->put("\tNA");
	else Cp_out->fmt("\t%g", R_v);
}

void writeFbskatValues(cExporter* Cp_out, const std::map<std::string, double>& Xm_stat)
{
	double Ra_v[4] = { statOf(Xm_stat, "FBSKAT1"), statOf(Xm_stat, "FBSKAT2"), statOf(Xm_stat, "FBSKAT3"),
		statOf(Xm_stat, "FBSKAT4") };
	for (double R_v : Ra_v) putValue(Cp_out, R_v);
	double R_p1 = fbskatPvalue(Ra_v[0], Ra_v[1]), R_p2 = fbskatPvalue(Ra_v[2], Ra_v[3]);
	if (std::isnan(R_p1)) Cp_out->put("\tNA");
	else Cp_out->fmt("\t%g", R_p1);
	if (std::isnan(R_p2)) Cp_out->put("\tNA");
	else Cp_out->fmt("\t%g", R_p2);
	Cp_out->put("\n");
}

} // namespace PRAXEL
