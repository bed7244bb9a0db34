// QUINTAR permutation statistics and result tables.
//
// From the true fit and the N successful permutation fits: per phenotype
// and per component or gene position a self-contained test (the estimate
// against its permuted values: SC empirical, SCZ by a normal null of the
// permuted values of its own sign) and, for pathways and gene positions, a
// competitive test (the rank of |estimate| among its peers against the
// permuted ranks: CP empirical, CPZ normal); with several phenotypes joint
// tests of each pathway.  Empirical p-values count strictly beyond or at
// the observed value as stated per statistic and add 1 to count and N.  A
// statistic that cannot be obtained (no permutation, a zero or undefined
// deviation, an observed value that is not a number) is NaN, written "NA".
#include "analyses/quintar.h"
#include "analyses/quintar_run.h"
#include "analyses/pathway_perm.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "output/tableexport.h"
#include "utils/exacttest.h"
#include "output/exporter.h"
#include "utils/matwriter.h"
#include "utils/minimize.h"
#include "utils/stat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace PRAXEL {

namespace {

const double R_small = 1e-5;

/* Mean of a sign group, the pooled deviation of the values centred by
 * their own group's mean (divisor m - 1) */
struct xSignNull {
	double	R_pos, R_neg, R_sd;
};

xSignNull signNull(const std::vector<double>& Ra_v)
{
	double R_ps = 0.0, R_ns = 0.0;
	size_t N_p = 0, N_n = 0;
	for (double v : Ra_v) {
		if (v >= 0.0) { R_ps += v; N_p++; }
		else { R_ns += v; N_n++; }
	}
	xSignNull X;
	X.R_pos = N_p ? R_ps / N_p : KORVAN_NAN;
	X.R_neg = N_n ? R_ns / N_n : KORVAN_NAN;
	const size_t m = Ra_v.size();
	if (m < 2) { X.R_sd = KORVAN_NAN; return X; }
	double R_c = 0.0, R_cc = 0.0;
	for (double v : Ra_v) {
		double c = v - (v >= 0.0 ? X.R_pos : X.R_neg);
		R_c += c;
		R_cc += c * c;
	}
	double R_var = (R_cc - R_c * R_c / m) / (m - 1);
	X.R_sd = R_var > 0.0 ? sqrt(R_var) : (R_var == 0.0 ? 0.0 : KORVAN_NAN);
	return X;
}

/* The kept permuted values of a null: numbers of magnitude at least 1e-5 */
inline void keepValue(std::vector<double>& Ra_v, double v)
{
	if (fabs(v) >= R_small) Ra_v.push_back(v);
}

/* Upper tail of a standard normal z; NaN for an undefined z */
inline double upper(double z) { return std::isfinite(z) ? pnorm(z, 0, 1, 0, 0) : KORVAN_NAN; }

/* SCZ of an estimate against its sign null */
double normalSC(double a, const xSignNull& X)
{
	if (!(fabs(a) >= R_small) || !(X.R_sd > 0.0) || !std::isfinite(X.R_sd)) return KORVAN_NAN;
	if (a > 0.0) return upper((a - X.R_pos) / X.R_sd);
	double z = (a - X.R_neg) / X.R_sd;
	return std::isfinite(z) ? pnorm(z, 0, 1, 1, 0) : KORVAN_NAN;
}

/* SC from the counts at or above and at or below an observed value */
double empiricalSC(double a, uint32_t N_ge, uint32_t N_le, uint32_t N)
{
	if (a != a) return KORVAN_NAN;
	double R_ge = (N_ge + 1.0) / (N + 1.0), R_le = (N_le + 1.0) / (N + 1.0);
	return std::min(1.0, 2.0 * std::min(R_ge, R_le));
}

/* Ranks (average ties) of |v|; empty for no value */
std::vector<double> ranks(const double* Ra_v, uint32_t N)
{
	if (!N) return std::vector<double>();
	double* Ra_r = sseVarank(Ra_v, N, RTIE_AVG);
	std::vector<double> Ra_out(Ra_r, Ra_r + N);
	free(Ra_r);
	return Ra_out;
}

/* Sample covariance (divisor N - 1) of P variables over N draws, P x P
 * row-major; the draws are rows of Ra_x (N x P) */
std::vector<double> covariance(const std::vector<std::vector<double>>& Ra_x, unsigned P)
{
	const size_t N = Ra_x.size();
	std::vector<double> Ra_m(P, 0.0), Ra_c((size_t)P * P, KORVAN_NAN);
	if (N < 2) return Ra_c;
	for (const auto& r : Ra_x)
		for (unsigned p = 0; p < P; p++) Ra_m[p] += r[p];
	for (unsigned p = 0; p < P; p++) Ra_m[p] /= N;
	for (unsigned p = 0; p < P; p++)
		for (unsigned q = 0; q <= p; q++) {
			double s = 0.0;
			for (const auto& r : Ra_x) s += (r[p] - Ra_m[p]) * (r[q] - Ra_m[q]);
			Ra_c[(size_t)p * P + q] = Ra_c[(size_t)q * P + p] = s / (N - 1);
		}
	return Ra_c;
}

std::vector<double> correlation(const std::vector<double>& Ra_c, unsigned P)
{
	std::vector<double> Ra_r(Ra_c.size());
	for (unsigned p = 0; p < P; p++)
		for (unsigned q = 0; q < P; q++)
			Ra_r[(size_t)p * P + q] = p == q ? 1.0 :
				Ra_c[(size_t)p * P + q] / sqrt(Ra_c[(size_t)p * P + p] * Ra_c[(size_t)q * P + q]);
	return Ra_r;
}

/* a' M a, M row-major P x P, scaled by R_mul */
double quadForm(const double* Ra_a, size_t N_stride, const std::vector<double>& Ra_m, unsigned P,
	double R_mul)
{
	double s = 0.0;
	for (unsigned p = 0; p < P; p++)
		for (unsigned q = 0; q < P; q++)
			s += Ra_a[p * N_stride] * Ra_m[(size_t)p * P + q] * Ra_a[q * N_stride];
	return s * R_mul;
}

/* (#{i: T_i > T} + 1) / (N + 1); NaN statistics never count, a NaN
 * observed statistic gives NaN */
double exceed(double R_t, const std::vector<std::vector<double>>& Ra_ti, unsigned k)
{
	if (R_t != R_t) return KORVAN_NAN;
	uint32_t c = 0;
	for (const auto& r : Ra_ti)
		if (r[k] > R_t) c++;
	return (c + 1.0) / (Ra_ti.size() + 1.0);
}

/* z of an observed rank against the permuted ranks */
double rankZ(double R_rank, const std::vector<double>& Ra_perm)
{
	const size_t N = Ra_perm.size();
	if (N < 2) return KORVAN_NAN;
	double m = 0.0;
	for (double r : Ra_perm) m += r;
	m /= N;
	double s = 0.0;
	for (double r : Ra_perm) s += (r - m) * (r - m);
	double sd = sqrt(s / (N - 1));
	if (!(sd > 0.0)) return KORVAN_NAN;
	return (R_rank - m) / sd;
}

} // namespace

void quintarStats(const xQuintarEstimates& E, xQuintarStats& S, bool B_files)
{
	const unsigned P = E.P, K = E.K, Kp = E.Kp, T = E.T;
	const uint32_t N = (uint32_t)E.permA.size();
	S.N = N;
	S.SC.assign((size_t)P * K, KORVAN_NAN);
	S.SCZ = S.CP = S.CPZ = S.SC;
	S.gSC.assign((size_t)P * T, KORVAN_NAN);
	S.gSCZ = S.gCP = S.gCPZ = S.gSC;
	S.Ra_genePos.assign(P, KORVAN_NAN);
	S.Ra_geneNeg.assign(P, KORVAN_NAN);

	/* Joint tests of the pathways over the phenotypes */
	if (P > 1) {
		S.Tsamp.assign(Kp, KORVAN_NAN);
		S.Tperm = S.Psamp = S.Pperm = S.Tsamp;
		S.TsampI.assign(N, std::vector<double>(Kp, KORVAN_NAN));
		S.TpermI = S.TsampI;
		S.Rk.assign(Kp, std::vector<double>());
		S.Rt.assign(T, std::vector<double>());
		std::vector<std::vector<double>> Ra_sinv;
		for (size_t f = 0; f < E.permCov.size(); f++) Ra_sinv.push_back(invSymFullOrNaN(E.permCov[f], P));
		auto sampStat = [&](const double* Ra_a, size_t f, unsigned k) {
			if (f >= Ra_sinv.size() || f >= E.permVar.size()) return KORVAN_NAN;
			return quadForm(Ra_a + k, K, Ra_sinv[f], P, 1.0 / E.permVar[f][k + 1]);
		};
		std::vector<std::vector<double>> Ra_draw(N, std::vector<double>(P));
		for (unsigned k = 0; k < Kp; k++) {
			S.Tsamp[k] = sampStat(E.A.data(), 0, k);
			for (uint32_t i = 0; i < N; i++) S.TsampI[i][k] = sampStat(E.permA[i].data(), i + 1, k);
			for (uint32_t i = 0; i < N; i++)
				for (unsigned p = 0; p < P; p++) Ra_draw[i][p] = E.permA[i][(size_t)p * K + k];
			std::vector<double> Ra_c = covariance(Ra_draw, P);
			S.Rk[k] = correlation(Ra_c, P);
			std::vector<double> Ra_ci = invSymFullOrNaN(Ra_c, P);
			S.Tperm[k] = quadForm(E.A.data() + k, K, Ra_ci, P, 1.0);
			for (uint32_t i = 0; i < N; i++)
				S.TpermI[i][k] = quadForm(E.permA[i].data() + k, K, Ra_ci, P, 1.0);
			S.Psamp[k] = N ? exceed(S.Tsamp[k], S.TsampI, k) : 1.0;
			S.Pperm[k] = N ? exceed(S.Tperm[k], S.TpermI, k) : 1.0;
		}
		for (unsigned t = 0; t < T; t++) {
			for (uint32_t i = 0; i < N; i++)
				for (unsigned p = 0; p < P; p++)
					Ra_draw[i][p] = E.permA[i][(size_t)p * K + E.Na_comp[t]] * E.permW[i][t];
			S.Rt[t] = correlation(covariance(Ra_draw, P), P);
		}
	}

	/* Null of every coefficient from its permuted values */
	std::vector<xSignNull> Xa_coefNull((size_t)P * K);
	{
		std::vector<double> Ra_v;
		for (size_t j = 0; j < (size_t)P * K; j++) {
			Ra_v.clear();
			for (uint32_t i = 0; i < N; i++) keepValue(Ra_v, E.permA[i][j]);
			Xa_coefNull[j] = signNull(Ra_v);
		}
	}

	std::vector<double> Ra_gi(T);
	for (unsigned p = 0; p < P; p++) {
		const double* Ra_a = E.A.data() + (size_t)p * K;
		const double* Ra_g = E.G.data() + (size_t)p * T;
		/* Permuted gene effects of this phenotype, N x T */
		std::vector<std::vector<double>> Ra_permG(N, std::vector<double>(T));
		for (uint32_t i = 0; i < N; i++)
			for (unsigned t = 0; t < T; t++)
				Ra_permG[i][t] = E.permW[i][t] * E.permA[i][(size_t)p * K + E.Na_comp[t]];

		std::vector<uint32_t> Na_ge(K, 0), Na_le(K, 0), Na_gge(T, 0), Na_gle(T, 0);
		for (uint32_t i = 0; i < N; i++) {
			const double* Ra_ai = E.permA[i].data() + (size_t)p * K;
			for (unsigned k = 0; k < K; k++) {
				if (Ra_ai[k] >= Ra_a[k]) Na_ge[k]++;
				if (Ra_ai[k] <= Ra_a[k]) Na_le[k]++;
			}
			for (unsigned t = 0; t < T; t++) {
				if (Ra_permG[i][t] >= Ra_g[t]) Na_gge[t]++;
				if (Ra_permG[i][t] <= Ra_g[t]) Na_gle[t]++;
			}
		}
		/* Ranks of the observed and of every permuted fit */
		std::vector<double> Ra_rA = ranks(Ra_a, Kp), Ra_rG = ranks(Ra_g, T);
		std::vector<std::vector<double>> Ra_prA(N), Ra_prG(N), Ra_prW;
		for (uint32_t i = 0; i < N; i++) {
			Ra_prA[i] = ranks(E.permA[i].data() + (size_t)p * K, Kp);
			Ra_prG[i] = ranks(Ra_permG[i].data(), T);
		}
		if (B_files) {
			char S_name[64];
			snprintf(S_name, sizeof(S_name), "quintar.phen%u.permZ", p);
			std::vector<double*> Ra_rows;
			for (auto& r : Ra_permG) Ra_rows.push_back(r.data());
			exportMatrix(cExporter::summon(S_name), Ra_rows, T);
		}
		/* Gene null of the phenotype: all permuted gene effects pooled */
		std::vector<double> Ra_pool;
		for (uint32_t i = 0; i < N; i++)
			for (unsigned t = 0; t < T; t++) keepValue(Ra_pool, Ra_permG[i][t]);
		xSignNull X_gnull = signNull(Ra_pool);
		S.Ra_genePos[p] = X_gnull.R_pos;
		S.Ra_geneNeg[p] = X_gnull.R_neg;
		__notice(1, "quintarStats", "Gene-pathway coefficient +/- : %g/%g\n", X_gnull.R_pos,
			X_gnull.R_neg);

		for (unsigned k = 0; k < K; k++) {
			size_t j = (size_t)p * K + k;
			S.SC[j] = empiricalSC(Ra_a[k], Na_ge[k], Na_le[k], N);
			S.SCZ[j] = normalSC(Ra_a[k], Xa_coefNull[j]);
		}
		for (unsigned t = 0; t < T; t++) {
			size_t j = (size_t)p * T + t;
			S.gSC[j] = empiricalSC(Ra_g[t], Na_gge[t], Na_gle[t], N);
			S.gSCZ[j] = normalSC(Ra_g[t], X_gnull);
		}
		/* Competitive values of one position from its observed and permuted ranks */
		std::vector<double> Ra_col(N);
		auto competitive = [&](double R_obs, double R_rank,
			const std::vector<std::vector<double>>& Ra_pr, uint32_t j, double& R_cp, double& R_cpz) {
			uint32_t c = 0;
			for (uint32_t i = 0; i < N; i++) {
				Ra_col[i] = Ra_pr[i][j];
				if (Ra_pr[i][j] >= R_rank) c++;
			}
			R_cp = R_obs == R_obs ? std::min(1.0, (c + 1.0) / (N + 1.0)) : KORVAN_NAN;
			R_cpz = upper(rankZ(R_rank, Ra_col));
		};
		for (unsigned k = 0; k < Kp; k++)
			competitive(Ra_a[k], Ra_rA[k], Ra_prA, k, S.CP[(size_t)p * K + k], S.CPZ[(size_t)p * K + k]);
		for (unsigned t = 0; t < T; t++)
			competitive(Ra_g[t], Ra_rG[t], Ra_prG, t, S.gCP[(size_t)p * T + t], S.gCPZ[(size_t)p * T + t]);
		if (B_files && OPTION()->B_verbose) {
			for (uint32_t i = 0; i < N; i++) Ra_prW.push_back(ranks(E.permW[i].data(), T));
			std::vector<double*> Ra_rows;
			for (auto& r : Ra_prA) Ra_rows.push_back(r.data());
			exportMatrix(cExporter::summon("quintar.permAr"), Ra_rows, Kp);
			Ra_rows.clear();
			for (auto& r : Ra_prW) Ra_rows.push_back(r.data());
			exportMatrix(cExporter::summon("quintar.permWr"), Ra_rows, T);
			Ra_rows.clear();
			for (auto& r : Ra_prG) Ra_rows.push_back(r.data());
			exportMatrix(cExporter::summon("quintar.permZr"), Ra_rows, T);
		}
	}
}

void quintarTables(cIO* Cp_IO, const xPathwayFit& X, const xQuintarEstimates& E,
	const xQuintarStats& S)
{
	const unsigned P = E.P, K = E.K, Kp = E.Kp, T = E.T;
	const int32_t N = (int32_t)S.N, N_gene = (int32_t)X.Vp_mnfsData.size();
	std::vector<_xPheno>& Xa_phe = Cp_IO->getPhenoInfo();
	auto geneSize = [&](const std::string& S_g) {
		auto X_it = X.Xm_gene2size.find(S_g);
		return X_it == X.Xm_gene2size.end() ? 0 : X_it->second;
	};
	/* P x P row-major into row pointers for the combination */
	auto rowsOf = [&](const std::vector<double>& Ra_m, std::vector<double*>& Ra_rows) {
		Ra_rows.resize(P);
		for (unsigned p = 0; p < P; p++) Ra_rows[p] = const_cast<double*>(Ra_m.data()) + (size_t)p * P;
		return Ra_rows.data();
	};
	std::vector<double*> Ra_rows;
	std::vector<double> Ra_s(P), Ra_w(P);

	if (P > 1 && OPT_ENABLED(adjust)) {
		std::vector<double> Ra_pWYs(Kp), Ra_qs(Kp), Ra_pWYp(Kp), Ra_qp(Kp);
		std::vector<double*> Ra_ts, Ra_tp;
		for (uint32_t i = 0; i < S.N; i++) {
			Ra_ts.push_back(const_cast<double*>(S.TsampI[i].data()));
			Ra_tp.push_back(const_cast<double*>(S.TpermI[i].data()));
		}
		QUINTAR_multi_adjust(Kp, S.N, S.Psamp.data(), S.Tsamp.data(), Ra_ts, Ra_pWYs.data(),
			Ra_qs.data());
		QUINTAR_multi_adjust(Kp, S.N, S.Pperm.data(), S.Tperm.data(), Ra_tp, Ra_pWYp.data(),
			Ra_qp.data());
		cTableExporter C_t("quintar.multi.adjust.res", "siiirrrr",
			"QUINTAR multiple phenotype result summary with adjustment", 0, 8, "PATHWAY", "NPERM",
			"NGENE", "NVARIANT", "P_TSAMPCOV_WY", "Q_TSAMPCOV", "P_TPERMCOV_WY", "Q_TPERMCOV");
		for (unsigned k = 0; k < Kp; k++)
			C_t.write(8, X.Sv_idx2lat[k].c_str(), N, N_gene, X.Nv_pathwayVrt[k], Ra_pWYs[k], Ra_qs[k],
				Ra_pWYp[k], Ra_qp[k]);
	}
	if (P > 1) {
		{
			cTableExporter C_t("quintar.multi.res", "siiirrrrr",
				"QUINTAR multiple phenotype result summary", 0, 9, "PATHWAY", "NPERM", "NGENE",
				"NVARIANT", "P_FISHER", "P_STOUFFER", "P_KOST", "P_TSAMPCOV", "P_TPERMCOV");
			for (unsigned k = 0; k < Kp; k++) {
				for (unsigned p = 0; p < P; p++) {
					Ra_s[p] = S.SC[(size_t)p * K + k];
					Ra_w[p] = E.A[(size_t)p * K + k];
				}
				double R_f = metaFisher(P, Ra_s.data());
				double R_st = metaStouffer(P, Ra_s.data(), Ra_w.data());
				double R_k = metaKost(P, Ra_s.data(), rowsOf(S.Rk[k], Ra_rows));
				C_t.write(9, X.Sv_idx2lat[k].c_str(), N, N_gene, X.Nv_pathwayVrt[k], R_f, R_st, R_k,
					S.Psamp[k], S.Pperm[k]);
			}
		}
		cTableExporter C_t("quintar.gene.multi.res", "ssiirr",
			"QUINTAR multiple phenotype gene-level result summary", 0, 6, "PATHWAY", "GENE",
			"NPERM", "NVARIANT", "P_FISHER", "P_KOST");
		unsigned t = 0;
		for (unsigned k = 0; k < K; k++) {
			const vStr& Sv_mem = X.Xm_lat2mnfs.at(X.Sv_idx2lat[k]);
			for (size_t m = 0; m < X.Xv_lat2idx[k].size(); m++, t++) {
				for (unsigned p = 0; p < P; p++) Ra_s[p] = S.gSC[(size_t)p * T + t];
				double R_f = metaFisher(P, Ra_s.data());
				double R_k = metaKost(P, Ra_s.data(), rowsOf(S.Rt[t], Ra_rows));
				const std::string& S_g = Sv_mem[m];
				C_t.write(6, X.Sv_idx2lat[k].c_str(), S_g.c_str(), N, geneSize(S_g), R_f, R_k);
			}
		}
	}

	for (unsigned p = 0; p < P; p++) {
		std::string S_pw = "quintar.pathway.res", S_gn = "quintar.gene.res";
		if (P > 1) {
			const std::string& S_n = Xa_phe[p].S_name;
			S_pw = "quintar.pathway." + S_n + ".res";
			S_gn = "quintar.gene." + S_n + ".res";
		}
		cTableExporter C_pw(S_pw.c_str(), "siiirrrr", "QUINTAR pathway-level result summary", 0, 8,
			"PATHWAY", "NPERM", "NGENE", "NVARIANT", "P_QUINTAR_SC", "P_QUINTAR_SCZ", "P_QUINTAR_CP",
			"P_QUINTAR_CPZ");
		cTableExporter C_gn(S_gn.c_str(), "ssiirrrr", "QUINTAR gene-level result summary", 0, 8,
			"PATHWAY", "GENE", "NPERM", "NVARIANT", "P_QUINTAR_SC_GENE_MARGINAL",
			"P_QUINTAR_SCZ_GENE_MARGINAL", "P_QUINTAR_CP_GENE_MARGINAL",
			"P_QUINTAR_CPZ_GENE_MARGINAL");
		unsigned t = 0;
		for (unsigned k = 0; k < K; k++) {
			size_t j = (size_t)p * K + k;
			const std::string& S_lat = X.Sv_idx2lat[k];
			const vStr& Sv_mem = X.Xm_lat2mnfs.at(S_lat);
			if (k < Kp) {
				C_pw.write(8, S_lat.c_str(), N, (int32_t)Sv_mem.size(), X.Nv_pathwayVrt[k], S.SC[j],
					S.SCZ[j], S.CP[j], S.CPZ[j]);
				for (size_t m = 0; m < X.Xv_lat2idx[k].size(); m++, t++) {
					size_t g = (size_t)p * T + t;
					C_gn.write(8, S_lat.c_str(), Sv_mem[m].c_str(), N, geneSize(Sv_mem[m]), S.gSC[g],
						S.gSCZ[g], S.gCP[g], S.gCPZ[g]);
				}
			} else {
				C_pw.write(8, S_lat.c_str(), N, (int32_t)-1, (int32_t)-1, S.SC[j], S.SCZ[j],
					KORVAN_NAN, KORVAN_NAN);
				t += (unsigned)X.Xv_lat2idx[k].size();
			}
		}
	}
}

} // namespace PRAXEL
