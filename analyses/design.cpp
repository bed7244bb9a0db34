// Study-design sample selection (see analyses/design.h).
#include "analyses/design.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "global/worker.h"
#include "output/exporter.h"
#include "output/tableexport.h"
#include "utils/chol.h"
#include "utils/matrices/sym.h"
#include "utils/timer.h"
#include "utils/vecwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PRAXEL {

/* Random sets of the Monte Carlo completion and of the expectations */
static const uint32_t N_sxaDraw = 1000;
/* A search step's inverse is rebuilt from P after this many updates, so
 * that rounding of the rank-one updates cannot accumulate */
static const uint32_t N_sxaRefresh = 32;

/*
 * Set variance by the definition
 */

cSetVariance::cSetVariance(double** Ra_inpK, uint32_t N_sz, const std::vector<int32_t>& Na_inpFam)
	: Ra_K(Ra_inpK), N(N_sz), Na_fam(Na_inpFam)
{
	double R_max = 0;
	for (uint32_t i = 0; i < N; i++) R_max = std::max(R_max, std::fabs(Ra_K[i][i]));
	R_tol = 1e-9 * (R_max > 0 ? R_max : 1.0);
}

bool cSetVariance::invert()
{
	std::vector<double> A((size_t)N * N, 0.0), Y((size_t)N * N);
	std::vector<uint32_t> F(N ? N : 1);
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j <= i; j++) A[(size_t)i * N + j] = Ra_K[i][j];
	Ra_P.resize((size_t)N * N);
	return invPosDef(xRows(A.data(), N), N, xRows(Y.data(), N), xRows(Ra_P.data(), N), xCholRule(), F.data());
}

bool cSetVariance::crossFamily() const
{
	if (Na_fam.empty()) return false;
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j < i; j++)
			if (Na_fam[i] != Na_fam[j] && (Ra_K[i][j] != 0.0 || Ra_K[j][i] != 0.0)) return true;
	return false;
}

double cSetVariance::direct(const char* Ba_mask, xSvScratch& W) const
{
	W.Na_r.clear();
	W.Na_s.clear();
	for (uint32_t i = 0; i < N; i++) (Ba_mask[i] ? W.Na_s : W.Na_r).push_back(i);
	uint32_t m = (uint32_t)W.Na_r.size();
	if (!m || W.Na_s.empty()) return 0.0;
	W.Ra_L.resize((size_t)m * m);
	W.Na_first.resize(m);
	W.Ra_x.resize(m);
	const uint32_t* R = W.Na_r.data();
	bool B_fam = !Na_fam.empty();
	for (uint32_t i = 0; i < m; i++) {
		const double* Ki = Ra_K[R[i]];
		double* Li = W.Ra_L.data() + (size_t)i * m;
		for (uint32_t j = 0; j <= i; j++)
			Li[j] = (B_fam && Na_fam[R[i]] != Na_fam[R[j]]) ? 0.0 : Ki[R[j]];
	}
	if (cholRows(xRows(W.Ra_L.data(), m), m, xCholRule(), W.Na_first.data()) != m)
		return std::numeric_limits<double>::quiet_NaN();
	/* ||L^-1 K_RS||_F^2, one column of K_RS at a time from its first
	 * non-zero element */
	double R_sum = 0;
	double* x = W.Ra_x.data();
	for (uint32_t s : W.Na_s) {
		uint32_t f = 0;
		while (f < m && Ra_K[R[f]][s] == 0.0) f++;
		for (uint32_t i = f; i < m; i++) x[i] = Ra_K[R[i]][s];
		cholForward(xRows(W.Ra_L.data(), m), m, x, W.Na_first.data(), f);
		for (uint32_t i = f; i < m; i++) R_sum += x[i] * x[i];
	}
	return R_sum;
}

double cSetVariance::effSize(const uint32_t* Na_rows, uint32_t N_m) const
{
	if (N_m < 2) return N_m;
	/* The eigenvalues' sum is the trace and their squared deviations from
	 * the mean sum to ||B - mean I||_F^2 */
	double R_tr = 0;
	for (uint32_t i = 0; i < N_m; i++) R_tr += Ra_K[Na_rows[i]][Na_rows[i]];
	double R_mu = R_tr / N_m, R_ss = 0;
	for (uint32_t i = 0; i < N_m; i++) {
		const double* Ki = Ra_K[Na_rows[i]];
		for (uint32_t j = 0; j < N_m; j++) {
			double v = Ki[Na_rows[j]] - (i == j ? R_mu : 0.0);
			R_ss += v * v;
		}
	}
	double v = R_ss / (N_m - 1);
	return 1.0 + (N_m - 1) * (1.0 - v / N_m);
}

/*
 * The search state
 */

cSetSearch::cSetSearch(const cSetVariance& X_sv) : X(X_sv), N(X_sv.size()), Ba_in(X_sv.size(), 0), N_upd(0) {}

std::vector<double> cSetSearch::_newRow()
{
	if (Ra_spare.empty()) return std::vector<double>(N, 0.0);
	std::vector<double> R = std::move(Ra_spare.back());
	Ra_spare.pop_back();
	return R;
}

void cSetSearch::_dropRow(std::vector<std::vector<double>>& Ra, uint32_t k)
{
	Ra_spare.push_back(std::move(Ra[k]));
	Ra.erase(Ra.begin() + k);
}

void cSetSearch::reset(const std::vector<uint32_t>& Na_rows)
{
	std::vector<uint32_t> Na_new(Na_rows);
	for (uint32_t j : Na_set) Ba_in[j] = 0;
	Na_set.swap(Na_new);
	for (uint32_t j : Na_set) Ba_in[j] = 1;
	while (!Ra_M.empty()) _dropRow(Ra_M, (uint32_t)Ra_M.size() - 1);
	while (!Ra_U.empty()) _dropRow(Ra_U, (uint32_t)Ra_U.size() - 1);
	N_upd = 0;
	uint32_t a = (uint32_t)Na_set.size();
	if (!a) return;
	/* M = (P_SS)^-1 afresh */
	std::vector<double> A((size_t)a * a), Mi((size_t)a * a), Y((size_t)a * a);
	std::vector<uint32_t> F(a);
	for (uint32_t i = 0; i < a; i++)
		for (uint32_t j = 0; j <= i; j++) A[(size_t)i * a + j] = X.pRow(Na_set[i])[Na_set[j]];
	if (!invPosDef(xRows(A.data(), a), a, xRows(Y.data(), a), xRows(Mi.data(), a), xCholRule(), F.data()))
		Mi.assign((size_t)a * a, std::numeric_limits<double>::quiet_NaN());
	for (uint32_t i = 0; i < a; i++) {
		Ra_M.push_back(_newRow());
		std::copy(Mi.begin() + (size_t)i * a, Mi.begin() + (size_t)(i + 1) * a, Ra_M[i].begin());
	}
	/* U = M P_S. */
	for (uint32_t k = 0; k < a; k++) {
		Ra_U.push_back(_newRow());
		double* Uk = Ra_U[k].data();
		std::fill(Uk, Uk + N, 0.0);
		for (uint32_t i = 0; i < a; i++) {
			double m = Ra_M[k][i];
			const double* Pi = X.pRow(Na_set[i]);
			for (uint32_t c = 0; c < N; c++) Uk[c] += m * Pi[c];
		}
	}
}

void cSetSearch::addDeltas(std::vector<double>& Ra_out)
{
	/* Adding j borders P_SS by p = P_Sj: with u = M p and the Schur
	 * complement s = P_jj - p'u, tr of the new inverse grows by
	 * (1 + u'u) / s, so dSV = K_jj - (1 + u'u) / s */
	Ra_s.resize(N);
	Ra_q.assign(N, 0.0);
	Ra_out.resize(N);
	for (uint32_t j = 0; j < N; j++) Ra_s[j] = X.pRow(j)[j];
	for (size_t k = 0; k < Na_set.size(); k++) {
		const double* Pk = X.pRow(Na_set[k]);
		const double* Uk = Ra_U[k].data();
		for (uint32_t j = 0; j < N; j++) {
			Ra_s[j] -= Pk[j] * Uk[j];
			Ra_q[j] += Uk[j] * Uk[j];
		}
	}
	for (uint32_t j = 0; j < N; j++)
		Ra_out[j] = Ba_in[j] ? std::numeric_limits<double>::quiet_NaN() : X.k(j, j) - (1.0 + Ra_q[j]) / Ra_s[j];
}

void cSetSearch::remDeltas(std::vector<double>& Ra_out) const
{
	/* Removing member k: tr of the inverse of P without k is
	 * tr M - |M_.k|^2 / M_kk, so dSV = |M_.k|^2 / M_kk - K_kk */
	uint32_t a = (uint32_t)Na_set.size();
	Ra_out.resize(a);
	for (uint32_t k = 0; k < a; k++) {
		const double* Mk = Ra_M[k].data();
		double g = 0;
		for (uint32_t i = 0; i < a; i++) g += Mk[i] * Mk[i];
		Ra_out[k] = g / Mk[k] - X.k(Na_set[k], Na_set[k]);
	}
}

void cSetSearch::gram(std::vector<double>& Ra_G) const
{
	uint32_t a = (uint32_t)Na_set.size();
	Ra_G.resize((size_t)a * a);
	for (uint32_t k = 0; k < a; k++)
		for (uint32_t l = 0; l <= k; l++) {
			const double* Mk = Ra_M[k].data();
			const double* Ml = Ra_M[l].data();
			double g = 0;
			for (uint32_t i = 0; i < a; i++) g += Mk[i] * Ml[i];
			Ra_G[(size_t)k * a + l] = Ra_G[(size_t)l * a + k] = g;
		}
}

double cSetSearch::remPairDelta(uint32_t k, uint32_t l, const std::vector<double>& Ra_G) const
{
	/* Removing D = {k, l}: tr of the inverse shrinks by tr(M_DD^-1 (MM)_DD) */
	uint32_t a = (uint32_t)Na_set.size();
	double mkk = Ra_M[k][k], mll = Ra_M[l][l], mkl = Ra_M[k][l];
	double gkk = Ra_G[(size_t)k * a + k], gll = Ra_G[(size_t)l * a + l], gkl = Ra_G[(size_t)k * a + l];
	double t = (mll * gkk - 2 * mkl * gkl + mkk * gll) / (mkk * mll - mkl * mkl);
	return t - X.k(Na_set[k], Na_set[k]) - X.k(Na_set[l], Na_set[l]);
}

void cSetSearch::packOutside(const std::vector<uint32_t>& Na_out, std::vector<double>& Ra_Uc,
	std::vector<double>& Ra_Pc) const
{
	size_t a = Na_set.size(), o = Na_out.size();
	Ra_Uc.resize(o * a);
	Ra_Pc.resize(o * a);
	for (size_t k = 0; k < a; k++) {
		const double* Uk = Ra_U[k].data();
		const double* Pk = X.pRow(Na_set[k]);
		for (size_t j = 0; j < o; j++) {
			Ra_Uc[j * a + k] = Uk[Na_out[j]];
			Ra_Pc[j * a + k] = Pk[Na_out[j]];
		}
	}
}

double cSetSearch::addPairDelta(const std::vector<uint32_t>& Na_out, uint32_t x, uint32_t y,
	const std::vector<double>& Ra_Uc, const std::vector<double>& Ra_Pc) const
{
	/* Adding D = {j, l}: tr of the inverse grows by tr(S2^-1 (I + U_D'U_D)),
	 * S2 = P_DD - P_DS M P_SD the 2 x 2 Schur complement */
	size_t a = Na_set.size();
	uint32_t j = Na_out[x], l = Na_out[y];
	const double* Px = Ra_Pc.data() + x * a;
	const double* Ux = Ra_Uc.data() + x * a;
	const double* Uy = Ra_Uc.data() + y * a;
	double pu = 0, uu = 0;
	for (size_t k = 0; k < a; k++) {
		pu += Px[k] * Uy[k];
		uu += Ux[k] * Uy[k];
	}
	double sjj = Ra_s[j], sll = Ra_s[l], sjl = X.pRow(j)[l] - pu;
	double bjj = 1 + Ra_q[j], bll = 1 + Ra_q[l];
	double t = (sll * bjj - 2 * sjl * uu + sjj * bll) / (sjj * sll - sjl * sjl);
	return X.k(j, j) + X.k(l, l) - t;
}

void cSetSearch::swapDeltas(std::vector<double>& Ra_out, const std::vector<double>& Ra_G)
{
	/* Exchanging member k for row j: remove k (dSV of remDeltas), then add
	 * j to the rest.  With u = U_.j, g = (M U)_.j and s the Schur
	 * complement of j against the whole set, the rest's u' = u_-k -
	 * M_-k,k u_k / M_kk gives
	 *   |u'|^2 = |u|^2 - 2 u_k g_k / M_kk + u_k^2 (MM)_kk / M_kk^2,
	 *   s' = s + u_k^2 / M_kk,
	 * and the addition's dSV is K_jj - (1 + |u'|^2) / s' */
	uint32_t a = (uint32_t)Na_set.size();
	addDeltas(Ra_dA);
	remDeltas(Ra_dR);
	Ra_W.assign((size_t)a * N, 0.0);
	for (uint32_t k = 0; k < a; k++) {
		double* Wk = Ra_W.data() + (size_t)k * N;
		for (uint32_t i = 0; i < a; i++) {
			double m = Ra_M[k][i];
			const double* Ui = Ra_U[i].data();
			for (uint32_t c = 0; c < N; c++) Wk[c] += m * Ui[c];
		}
	}
	Ra_out.resize((size_t)a * N);
	for (uint32_t k = 0; k < a; k++) {
		double mkk = Ra_M[k][k], gkk = Ra_G[(size_t)k * a + k];
		const double* Uk = Ra_U[k].data();
		const double* Wk = Ra_W.data() + (size_t)k * N;
		double* O = Ra_out.data() + (size_t)k * N;
		for (uint32_t j = 0; j < N; j++) {
			if (Ba_in[j]) { O[j] = std::numeric_limits<double>::quiet_NaN(); continue; }
			double u = Uk[j];
			double q = Ra_q[j] - 2 * u * Wk[j] / mkk + u * u * gkk / (mkk * mkk);
			double sj = Ra_s[j] + u * u / mkk;
			O[j] = Ra_dR[k] + X.k(j, j) - (1.0 + q) / sj;
		}
	}
}

void cSetSearch::add(uint32_t j)
{
	uint32_t a = (uint32_t)Na_set.size();
	double s = X.pRow(j)[j];
	Ra_u.resize(a ? a : 1);
	for (uint32_t k = 0; k < a; k++) {
		Ra_u[k] = Ra_U[k][j];
		s -= X.pRow(Na_set[k])[j] * Ra_u[k];
	}
	/* U' = [U + u r ; -r], r = (u'P_S. - P_j.) / s */
	Ra_r.assign(N, 0.0);
	for (uint32_t k = 0; k < a; k++) {
		const double* Pk = X.pRow(Na_set[k]);
		double uk = Ra_u[k];
		for (uint32_t c = 0; c < N; c++) Ra_r[c] += uk * Pk[c];
	}
	const double* Pj = X.pRow(j);
	for (uint32_t c = 0; c < N; c++) Ra_r[c] = (Ra_r[c] - Pj[c]) / s;
	for (uint32_t k = 0; k < a; k++) {
		double* Uk = Ra_U[k].data();
		double uk = Ra_u[k];
		for (uint32_t c = 0; c < N; c++) Uk[c] += uk * Ra_r[c];
	}
	Ra_U.push_back(_newRow());
	double* Un = Ra_U[a].data();
	for (uint32_t c = 0; c < N; c++) Un[c] = -Ra_r[c];
	/* M' = [M + u u'/s, -u/s ; -u'/s, 1/s] */
	for (uint32_t i = 0; i < a; i++) {
		double* Mi = Ra_M[i].data();
		for (uint32_t k = 0; k < a; k++) Mi[k] += Ra_u[i] * Ra_u[k] / s;
		Mi[a] = -Ra_u[i] / s;
	}
	Ra_M.push_back(_newRow());
	double* Mn = Ra_M[a].data();
	for (uint32_t k = 0; k < a; k++) Mn[k] = -Ra_u[k] / s;
	Mn[a] = 1.0 / s;
	Na_set.push_back(j);
	Ba_in[j] = 1;
	if (++N_upd >= N_sxaRefresh) reset(Na_set);
}

void cSetSearch::remove(uint32_t k)
{
	uint32_t a = (uint32_t)Na_set.size();
	double mu = Ra_M[k][k];
	Ra_u.resize(a);
	for (uint32_t i = 0; i < a; i++) Ra_u[i] = Ra_M[i][k];
	/* U' = U_-k - M_-k,k U_k / M_kk; M' = M_-k,-k - M_-k,k M_k,-k / M_kk */
	const double* Uk = Ra_U[k].data();
	for (uint32_t i = 0; i < a; i++) {
		if (i == k) continue;
		double f = Ra_u[i] / mu;
		double* Ui = Ra_U[i].data();
		for (uint32_t c = 0; c < N; c++) Ui[c] -= f * Uk[c];
		double* Mi = Ra_M[i].data();
		for (uint32_t l = 0; l < a; l++) Mi[l] -= f * Ra_u[l];
		/* the others keep their order: column k leaves the row */
		std::copy(Mi + k + 1, Mi + a, Mi + k);
	}
	_dropRow(Ra_U, k);
	_dropRow(Ra_M, k);
	Ba_in[Na_set[k]] = 0;
	Na_set.erase(Na_set.begin() + k);
	if (++N_upd >= N_sxaRefresh) reset(Na_set);
}

/*
 * Free helpers
 */

/* Family index per data row, and the FID of each index */
static std::vector<int32_t> sxaFamilies(cIO* Cp_IO, uint32_t N, std::vector<std::string>* Sp_fid = NULL)
{
	std::vector<int32_t> Na_fam(N, -1);
	std::map<std::string, int32_t> Xm_id;
	for (xSample* Xp : Cp_IO->getSample()) {
		if (Xp->N_idx < 0 || (uint32_t)Xp->N_idx >= N) continue;
		auto X_it = Xm_id.emplace(Xp->S_FIID, (int32_t)Xm_id.size()).first;
		Na_fam[Xp->N_idx] = X_it->second;
	}
	if (Sp_fid) {
		Sp_fid->assign(Xm_id.size(), "");
		for (auto& X_e : Xm_id) (*Sp_fid)[X_e.second] = X_e.first;
	}
	return Na_fam;
}

/* The families under --kinship (the complement is inverted family by
 * family), else none */
static std::vector<int32_t> sxaKinFamilies(cIO* Cp_IO, uint32_t N)
{
	if (!OPT_ENABLED(kinship) || !Cp_IO) return std::vector<int32_t>();
	return sxaFamilies(Cp_IO, N);
}

int32_t cSetVariance::singularFamily(const std::vector<int32_t>& Na_famOf) const
{
	std::map<int32_t, std::vector<uint32_t>> Xm_rows;
	for (uint32_t i = 0; i < N; i++) Xm_rows[Na_famOf[i]].push_back(i);
	std::vector<double> A;
	std::vector<uint32_t> F;
	for (auto& X_f : Xm_rows) {
		uint32_t m = (uint32_t)X_f.second.size();
		A.assign((size_t)m * m, 0.0);
		F.resize(m);
		for (uint32_t i = 0; i < m; i++)
			for (uint32_t j = 0; j <= i; j++) A[(size_t)i * m + j] = Ra_K[X_f.second[i]][X_f.second[j]];
		if (cholRows(xRows(A.data(), m), m, xCholRule(), F.data()) != m) return X_f.first;
	}
	return -1;
}

double MVNcondvarV2(cIO* Cp_IO, double** Ra_K, uint32_t N, const char* Ba_mask, uint32_t N_a, double* Rp_eff)
{
	cSetVariance X_sv(Ra_K, N, sxaKinFamilies(Cp_IO, N));
	std::unique_ptr<uint32_t[]> Na_rows(true2idx(Ba_mask, N, N_a));
	(void)Na_rows;
	xSvScratch W;
	double R_sv = X_sv.direct(Ba_mask, W);
	if (Rp_eff) {
		std::vector<uint32_t> Na_c;
		for (uint32_t i = 0; i < N; i++)
			if (!Ba_mask[i]) Na_c.push_back(i);
		*Rp_eff = X_sv.effSize(Na_c.data(), (uint32_t)Na_c.size());
	}
	return R_sv;
}

uint32_t* true2idx(const char* Ba_mask, uint32_t N, uint32_t N_expect)
{
	uint32_t* Na_res = new uint32_t[N_expect ? N_expect : 1];
	uint32_t N_cnt = 0;
	for (uint32_t i = 0; i < N; i++) {
		if (!Ba_mask[i]) continue;
		if (N_cnt >= N_expect) {
			delete[] Na_res;
			__halt("true2idx", "Expectation[%d] overflow!", (int)N_expect);
		}
		Na_res[N_cnt++] = i;
	}
	if (N_cnt != N_expect) {
		delete[] Na_res;
		__halt("true2idx", "Expectation[%d] underflow[%d]!", (int)N_expect, (int)N_cnt);
	}
	return Na_res;
}

/*
 * Pool jobs: items 0 .. n-1, thread t taking t, t + k, ... with work slot
 * t of its own
 */

struct xSxaJob {
	uint32_t	N_cnt;
	char		B_given;
	std::function<void(uint32_t, uint32_t)>	H_item;	/* (item, slot) */
};

static int distSxa(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData, void* Vp_share,
	uint32_t* Na_wait)
{
	(void)N_szData; (void)Na_wait;
	xSxaJob* Xp = (xSxaJob*)Vp_share;
	switch (N_mode) {
	case DISTCMD_START:	Xp->B_given = 0; return 0;
	case DISTCMD_AFTER:
	case DISTCMD_END:	return 0;
	case DISTCMD_FILL:	break;
	default:			__halt_format("distSxa", SYST_INVL_DISTFUNC_CMD, N_mode);
	}
	if (Xp->B_given || !Xp->N_cnt) return 0;
	Xp->B_given = 1;
	uint32_t k = std::min((uint32_t)N_thread, Xp->N_cnt);
	uint32_t* Na = (uint32_t*)Vp_thrData;
	for (uint32_t i = 0; i < k; i++) {
		Na[2 * i] = i;
		Na[2 * i + 1] = k;
	}
	return (int)k;
}

static int thrSxa(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_res;
	xSxaJob* Xp = (xSxaJob*)Vp_shared;
	const uint32_t* Na = (const uint32_t*)Vp_data;
	for (uint32_t i = Na[0]; i < Xp->N_cnt; i += Na[1]) Xp->H_item(i, Na[0]);
	return 0;
}

static uint32_t sxaSlots()
{
	int n = WORKER()->getThreadCount();
	return n < 1 ? 1 : (uint32_t)n;
}

static void sxaRun(uint32_t N_cnt, const std::function<void(uint32_t, uint32_t)>& H_item)
{
	xSxaJob X = { N_cnt, 0, H_item };
	WORKER()->run(thrSxa, distSxa, &X, NULL, 2 * sizeof(uint32_t));
}

/* SVs (and optionally complement effective sizes) of many sets at once */
static void sxaEvalSets(const cSetVariance& X_sv, const std::vector<std::vector<uint32_t>>& Xa_sets,
	std::vector<double>& Ra_sv, std::vector<double>* Rp_eff)
{
	uint32_t N = X_sv.size(), N_slot = sxaSlots();
	std::vector<xSvScratch> Xa_w(N_slot);
	std::vector<std::vector<char>> Ba_mask(N_slot, std::vector<char>(N, 0));
	std::vector<std::vector<uint32_t>> Na_c(N_slot);
	Ra_sv.assign(Xa_sets.size(), 0.0);
	if (Rp_eff) Rp_eff->assign(Xa_sets.size(), 0.0);
	sxaRun((uint32_t)Xa_sets.size(), [&](uint32_t i, uint32_t t) {
		std::vector<char>& B = Ba_mask[t];
		std::fill(B.begin(), B.end(), 0);
		for (uint32_t r : Xa_sets[i]) B[r] = 1;
		Ra_sv[i] = X_sv.direct(B.data(), Xa_w[t]);
		if (Rp_eff) {
			Na_c[t].clear();
			for (uint32_t r = 0; r < N; r++)
				if (!B[r]) Na_c[t].push_back(r);
			(*Rp_eff)[i] = X_sv.effSize(Na_c[t].data(), (uint32_t)Na_c[t].size());
		}
	});
}

static std::string sxaSetLine(const char* S_head, const std::vector<uint32_t>& Na_set)
{
	std::string S(S_head);
	char S_buf[16];
	for (uint32_t r : Na_set) {
		snprintf(S_buf, sizeof(S_buf), " %d", (int)r);
		S += S_buf;
	}
	return S + "\n";
}

/*
 * The analysis
 */

cStudyAnalysis::cStudyAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr) : cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr) {}

/* One start of the step-wise search and what it leaves for the merge */
struct xSxaStart {
	std::vector<uint32_t>	Na_set;
	double					R_start, R_cur;
	/* verbose (0) and notice (1) lines, printed in start order */
	std::vector<std::pair<char, std::string>>	Xa_log;
};

/* What the post-finding of one candidate found */
struct xSxaPost {
	bool					B_upd;
	std::vector<uint32_t>	Na_set;
	double					R_val;
};

double cStudyAnalysis::_stepwise(std::vector<uint32_t>& Na_best, uint32_t T, const cSetVariance& X_sv,
	const std::vector<uint32_t>& Na_sorted, const double* Ra_condVar)
{
	const char* S_fn = "cStudyAnalysis::_stepwise";
	uint32_t N = X_sv.size(), N_slot = sxaSlots();
	bool B_verb = OPT_ENABLED(verbose) != 0;
	__notice(1, S_fn, "[%d] samples required to chosen in step-wise to removed\n", (int)T);

	/* Every start on the pool */
	std::vector<xSxaStart> Xa_res(N);
	{
		std::vector<std::unique_ptr<cSetSearch>> Cp_s;
		for (uint32_t t = 0; t < N_slot; t++) Cp_s.emplace_back(new cSetSearch(X_sv));
		std::vector<xSvScratch> Xa_w(N_slot);
		std::vector<std::vector<double>> Ra_dA(N_slot), Ra_dR(N_slot), Ra_bestAt(N_slot), Ra_G(N_slot);
		std::vector<std::vector<char>> Ba_ban(N_slot), Ba_mask(N_slot);
		sxaRun(N, [&](uint32_t s, uint32_t t) {
			cSetSearch& C = *Cp_s[t];
			xSxaStart& X = Xa_res[s];
			std::vector<double>& dA = Ra_dA[t];
			std::vector<double>& dR = Ra_dR[t];
			std::vector<char>& B_ban = Ba_ban[t];
			char S_buf[128];
			uint32_t N_row = Na_sorted[s];
			if (B_verb) {
				snprintf(S_buf, sizeof(S_buf), "Perform step-wise for sample [%d]\n", (int)s);
				X.Xa_log.emplace_back(0, S_buf);
			}
			C.reset(std::vector<uint32_t>(1, N_row));
			B_ban.assign(N, 0);
			double R_cur = X_sv.k(N_row, N_row) - Ra_condVar[N_row];
			X.R_start = R_cur;
			/* Set variances grow with the set, so a step compares only sets of
			 * one size: the best addition is always taken (the set grows
			 * towards T), a member is dropped again when the smaller set beats
			 * the best set of that size met so far in this start (and banned
			 * from additions), and at T members exchanges follow */
			std::vector<double>& R_bestAt = Ra_bestAt[t];
			R_bestAt.assign(T + 1, std::numeric_limits<double>::infinity());
			R_bestAt[1] = R_cur;
			uint32_t N_step = 0;
			auto logStep = [&]() {
				if (!B_verb) return;
				snprintf(S_buf, sizeof(S_buf), "Step %d : Set size [%d], variance [%g]\n", (int)N_step,
					(int)C.members().size(), R_cur);
				X.Xa_log.emplace_back(0, S_buf);
				X.Xa_log.emplace_back(1, sxaSetLine("Set :", C.members()));
			};
			while (C.members().size() < T) {
				logStep();
				N_step++;
				/* The addition giving the smallest SV, the first of equal ones */
				C.addDeltas(dA);
				double R_min = std::numeric_limits<double>::infinity();
				for (uint32_t j = 0; j < N; j++)
					if (!C.has(j) && !B_ban[j] && dA[j] < R_min) R_min = dA[j];
				if (!(R_min < std::numeric_limits<double>::infinity())) break;
				uint32_t j = 0;
				while (C.has(j) || B_ban[j] || X_sv.less(R_min, dA[j])) j++;
				C.add(j);
				R_cur += dA[j];
				uint32_t a = (uint32_t)C.members().size();
				if (R_cur < R_bestAt[a]) R_bestAt[a] = R_cur;
				/* Removals while the smaller set is the best of its size */
				while (C.members().size() >= 2) {
					C.remDeltas(dR);
					uint32_t k = 0;
					for (uint32_t i = 1; i < dR.size(); i++)
						if (dR[i] < dR[k]) k = i;
					double R_low = dR[k];
					k = 0;
					while (X_sv.less(R_low, dR[k])) k++;
					uint32_t b = (uint32_t)C.members().size() - 1;
					if (!X_sv.less(R_cur + dR[k], R_bestAt[b])) break;
					logStep();
					N_step++;
					B_ban[C.members()[k]] = 1;
					R_cur += dR[k];
					C.remove(k);
					R_bestAt[b] = R_cur;
				}
			}
			/* At the target size: the best exchange of a member for a row
			 * outside the set, while one lowers SV (the first of equal ones,
			 * members in order, rows ascending) */
			for (uint32_t N_pass = 0; C.members().size() == T && N_pass < 4 * N; N_pass++) {
				C.gram(Ra_G[t]);
				C.swapDeltas(dA, Ra_G[t]);
				double R_min = std::numeric_limits<double>::infinity();
				for (double v : dA)
					if (v < R_min) R_min = v;
				if (!X_sv.less(R_min, 0)) break;
				size_t p = 0;
				while (!(dA[p] == dA[p]) || X_sv.less(R_min, dA[p])) p++;
				logStep();
				N_step++;
				uint32_t k = (uint32_t)(p / N), j = (uint32_t)(p % N);
				C.remove(k);
				C.add(j);
				R_cur += dA[p];
			}
			X.Na_set = C.members();
			/* The value kept is the definition's, not the running sum */
			std::vector<char>& B = Ba_mask[t];
			B.assign(N, 0);
			for (uint32_t r : X.Na_set) B[r] = 1;
			X.R_cur = X_sv.direct(B.data(), Xa_w[t]);
		});
	}

	/* Merge in start order */
	Na_best.clear();
	double R_best = 999999999;
	std::vector<std::vector<uint32_t>> Xa_cand;
	std::vector<double> Ra_cand;
	for (uint32_t s = 0; s < N; s++) {
		xSxaStart& X = Xa_res[s];
		for (auto& X_l : X.Xa_log) {
			if (X_l.first) __notice(1, S_fn, "%s", X_l.second.c_str());
			else __verbose(1, S_fn, "%s", X_l.second.c_str());
		}
		uint32_t a = (uint32_t)X.Na_set.size();
		if ((a > T ? a - T : T - a) <= 2) {
			__verbose(0, S_fn, "Requested sample size [%d], selected with [%d] samples\n", (int)T, (int)a);
			Xa_cand.push_back(X.Na_set);
			Ra_cand.push_back(X.R_cur);
		}
		/* A set nearer the target size is better; within one size, the
		 * smaller SV */
		if (a <= T && (a > Na_best.size() || (a == Na_best.size() && X_sv.less(X.R_cur, R_best)))) {
			Na_best = X.Na_set;
			R_best = X.R_cur;
			__notice(1, S_fn, "Update : Set size [%d], variance [%g->%g]\n", (int)a, X.R_start, X.R_cur);
		} else
			__verbose(1, S_fn, "Loop : Set size [%d], variance [%g->%g]\n", (int)a, X.R_start, X.R_cur);
		if (B_verb) __notice(1, S_fn, "%s", sxaSetLine("Set :", X.Na_set).c_str());
		std::vector<std::pair<char, std::string>>().swap(X.Xa_log);
	}
	bool B_exact = Na_best.size() == T;
	if (B_exact) __notice(1, S_fn, "Exact size[%d] with variance [%g] found\n", (int)T, R_best);
	else __notice(1, S_fn, "Inexact size[%d] with variance [%g] found\n", (int)Na_best.size(), R_best);

	/* Post-finding: candidates near the target size completed to exactly T
	 * by removing or adding one or two samples */
	if (Xa_cand.empty()) __notice(1, S_fn, "No post-finding process is possible\n");
	else __notice(1, S_fn, "Post-finding process is now applied to [%d] sets\n", (int)Xa_cand.size());
	for (auto& Na_c : Xa_cand) {
		std::vector<char> B(N, 0);
		for (uint32_t r : Na_c) B[r] = 1;
		uint32_t N_out = 0;
		for (uint32_t r = 0; r < N; r++) N_out += !B[r];
		if (N_out != N - Na_c.size()) __halt(S_fn, "STOP");
	}
	std::vector<xSxaPost> Xa_post(Xa_cand.size());
	{
		std::vector<std::unique_ptr<cSetSearch>> Cp_s;
		for (uint32_t t = 0; t < N_slot; t++) Cp_s.emplace_back(new cSetSearch(X_sv));
		std::vector<xSvScratch> Xa_w(N_slot);
		sxaRun((uint32_t)Xa_cand.size(), [&](uint32_t i, uint32_t t) {
			cSetSearch& C = *Cp_s[t];
			const std::vector<uint32_t>& Na_c = Xa_cand[i];
			xSxaPost& X = Xa_post[i];
			uint32_t a = (uint32_t)Na_c.size();
			X.B_upd = false;
			X.R_val = Ra_cand[i];
			if (a == T) return;
			C.reset(Na_c);
			/* the best completion to exactly T samples: vC belongs to a set of
			 * another size and is no bound for it */
			double R_d = std::numeric_limits<double>::infinity();
			uint32_t N_x = 0, N_y = 0;
			std::vector<double> Ra_d, Ra_G, Ra_Uc, Ra_Pc;
			std::vector<uint32_t> Na_o;
			auto take = [&](double v, uint32_t x, uint32_t y) {
				if (!X_sv.less(v, R_d)) return;
				R_d = v;
				N_x = x;
				N_y = y;
				X.B_upd = true;
			};
			if (a > T) {
				if (a - T == 1) {
					C.remDeltas(Ra_d);
					for (uint32_t k = 0; k < a; k++) take(Ra_d[k], k, k);
				} else {
					C.gram(Ra_G);
					for (uint32_t k = 0; k < a; k++)
						for (uint32_t l = k + 1; l < a; l++) take(C.remPairDelta(k, l, Ra_G), k, l);
				}
				if (!X.B_upd) return;
				for (uint32_t k = 0; k < a; k++)
					if (k != N_x && k != N_y) X.Na_set.push_back(Na_c[k]);
			} else {
				for (uint32_t r = 0; r < N; r++)
					if (!C.has(r)) Na_o.push_back(r);
				uint32_t o = (uint32_t)Na_o.size();
				C.addDeltas(Ra_d);
				if (T - a == 1)
					for (uint32_t x = 0; x < o; x++) take(Ra_d[Na_o[x]], x, x);
				else {
					C.packOutside(Na_o, Ra_Uc, Ra_Pc);
					for (uint32_t x = 0; x < o; x++)
						for (uint32_t y = x + 1; y < o; y++) take(C.addPairDelta(Na_o, x, y, Ra_Uc, Ra_Pc), x, y);
				}
				if (!X.B_upd) return;
				X.Na_set = Na_c;
				X.Na_set.push_back(Na_o[N_x]);
				if (N_y != N_x) X.Na_set.push_back(Na_o[N_y]);
			}
			std::vector<char> B(N, 0);
			for (uint32_t r : X.Na_set) B[r] = 1;
			X.R_val = X_sv.direct(B.data(), Xa_w[t]);
		});
	}
	std::vector<double> Ra_final;
	for (size_t i = 0; i < Xa_cand.size(); i++) {
		if (B_verb) __notice(1, S_fn, "%s", sxaSetLine("Post-upd set :", Xa_cand[i]).c_str());
		xSxaPost& X = Xa_post[i];
		Ra_final.push_back(X.R_val);
		__verbose(0, S_fn, "Post-go : Set size [%d], variance [%g->%g]\n", (int)T, Ra_cand[i], X.R_val);
		if (!X.B_upd) continue;
		if (X_sv.less(X.R_val, R_best) || !B_exact) {
			__notice(1, S_fn, "Post-upd : Set size [%d], variance [%g->%g]\n", (int)T, R_best, X.R_val);
			Na_best = X.Na_set;
			R_best = X.R_val;
		}
		B_exact = true;
	}
	if (!Xa_cand.empty()) exportVector(cExporter::summon("var.res"), Ra_final.data(), (uint32_t)Ra_final.size());

	/* Monte Carlo: the best set completed with random rows */
	if (!B_exact) {
		__notice(1, S_fn, "Cannot found exact size of exclusion, Monte-carlo start\n");
		R_best = std::numeric_limits<double>::quiet_NaN();
		std::vector<std::vector<uint32_t>> Xa_sets(N_sxaDraw, Na_best);
		std::vector<char> B(N);
		for (auto& Na_s : Xa_sets) {
			std::fill(B.begin(), B.end(), 0);
			for (uint32_t r : Na_s) B[r] = 1;
			while (Na_s.size() < T) {
				uint32_t r = (uint32_t)rand() % N;
				if (B[r]) continue;
				B[r] = 1;
				Na_s.push_back(r);
			}
		}
		std::vector<double> Ra_sv;
		sxaEvalSets(X_sv, Xa_sets, Ra_sv, NULL);
		for (uint32_t i = 0; i < N_sxaDraw; i++)
			if (std::isnan(R_best) || X_sv.less(Ra_sv[i], R_best)) {
				__notice(1, S_fn, "Monte-upd : Set size [%d], variance [%g->%g]\n", (int)T, R_best, Ra_sv[i]);
				R_best = Ra_sv[i];
				Na_best = Xa_sets[i];
			}
	}
	return R_best;
}

double cStudyAnalysis::_exp(uint32_t c, const cSetVariance& X_sv, const std::vector<uint32_t>& Na_sorted,
	double* Rp_eff)
{
	const char* S_fn = "cStudyAnalysis::_exp";
	uint32_t N = X_sv.size();
	/* The draws in a fixed order on this thread, their SVs on the pool */
	std::vector<std::vector<uint32_t>> Xa_sets(N_sxaDraw);
	std::vector<char> B(N);
	for (auto& Na_s : Xa_sets) {
		std::fill(B.begin(), B.end(), 0);
		while (Na_s.size() < c) {
			uint32_t r = Na_sorted[(uint32_t)rand() % N];
			if (B[r]) continue;
			B[r] = 1;
			Na_s.push_back(r);
		}
	}
	std::vector<double> Ra_sv, Ra_eff;
	sxaEvalSets(X_sv, Xa_sets, Ra_sv, &Ra_eff);
	double R_sv = 0, R_eff = 0;
	for (uint32_t i = 0; i < N_sxaDraw; i++) {
		__notice(0, S_fn, "Loop %d/%d...\r", (int)i, (int)N_sxaDraw);
		R_sv += Ra_sv[i];
		R_eff += Ra_eff[i];
	}
	if (OPT_ENABLED(verbose)) exportVector(cExporter::summon("exp.var.res"), Ra_sv.data(), N_sxaDraw);
	*Rp_eff = R_eff / N_sxaDraw;
	return R_sv / N_sxaDraw;
}

void cStudyAnalysis::run()
{
	const char* S_fn = "cStudyAnalysis::run";
	uint32_t N = Cp_IO->sizeSample();
	/* The number kept must leave at least one sample to remove and one to
	 * keep */
	if (!OPTION()->isAssigned("nsamp"))
		__halt(S_fn, "--sxa requires --nsamp, the number of samples to keep");
	double R_n = std::trunc(OPT_RANGE(nsamp).R_s);
	if (!(R_n >= 1 && R_n + 1 <= (double)N))
		__halt(S_fn, "--nsamp [%g] must lie between 1 and [%d], one less than the number of samples", R_n,
			(int)N - 1);
	uint32_t n = (uint32_t)R_n, T = N - n;
	if (!Cp_anaCorr) __halt(S_fn, "Sample selection requires the sample relatedness");
	double** Ra_K = getFullCorMat(Cp_anaCorr);
	std::vector<xSample*>& Xa_samp = Cp_IO->getSample();
	std::vector<xSample*> Xa_row(N, NULL);
	for (xSample* Xp : Xa_samp)
		if (Xp->N_idx >= 0 && (uint32_t)Xp->N_idx < N) Xa_row[Xp->N_idx] = Xp;
	for (uint32_t i = 0; i < N; i++)
		if (!Xa_row[i]) __halt(S_fn, "SYSERR : Data row [%d] has no sample", (int)i);

	/* Step 1: conditional variances and their ranking */
	cTimer C_t;
	C_t.start();
	/* Every set variance needs the inverse of a principal block of K: K
	 * must be positive definite (a singular family block is named) */
	cSetVariance X_sv(Ra_K, N, sxaKinFamilies(Cp_IO, N));
	if (X_sv.crossFamily())
		__halt(S_fn, "Sample selection under --kinship requires a relatedness matrix without entries between "
			"families");
	if (!X_sv.invert()) {
		std::vector<std::string> Sa_fid;
		int32_t N_f = X_sv.singularFamily(sxaFamilies(Cp_IO, N, &Sa_fid));
		if (N_f >= 0)
			__halt(S_fn, "Failed to get an inverse of sample relatedness for FID [%s]", Sa_fid[N_f].c_str());
		__halt(S_fn, "Sample relatedness matrix is not positive definite, the sample selection needs its inverse");
	}
	cSymMatrix M_K(Ra_K, N, 1);
	std::unique_ptr<double, decltype(&free)> Ra_cv(getCondVar(Cp_IO, Xa_samp, M_K), free);
	__notice(1, S_fn, "Conditional variance computation took [%s]\n", C_t.getReadable());
	const double* Ra_c = Ra_cv.get();
	{
		cTableExporter C_tab("sampvar.res", "ssr", "Estimation of conditional variance per sample", 0, 3, "FID",
			"IID", "CONDVAR");
		C_tab.sampleWise(Cp_IO, Ra_c);
	}
	/* Smallest first; values within the tie tolerance rank by data row */
	std::vector<uint32_t> Na_sorted(N);
	for (uint32_t i = 0; i < N; i++) Na_sorted[i] = i;
	std::sort(Na_sorted.begin(), Na_sorted.end(),
		[&](uint32_t a, uint32_t b) { return Ra_c[a] < Ra_c[b] || (Ra_c[a] == Ra_c[b] && a < b); });
	for (uint32_t i = 0; i < N; ) {
		uint32_t j = i + 1;
		while (j < N && !X_sv.less(Ra_c[Na_sorted[i]], Ra_c[Na_sorted[j]])) j++;
		std::sort(Na_sorted.begin() + i, Na_sorted.begin() + j);
		i = j;
	}
	LOGoutput(S_fn, "Top [%d] conditional variance per sample is exported to [%s.top.sampvar.res]\n", (int)T,
		OPT_STRING(out));
	{
		std::unique_ptr<cExporter> C_res(cExporter::summon("top.sampvar.res"));
		std::unique_ptr<cExporter> C_lst(cExporter::summon("top.sampvar.lst", 0, EXPORT_TEXT));
		C_res->put("RANK\tFID\tIID\tCONDVAR\n");
		for (uint32_t i = 0; i < N; i++) {
			xSample* Xp = Xa_row[Na_sorted[i]];
			C_res->fmt("%d\t%s\t%s\t%g\n", (int)i + 1, Xp->S_FIID.c_str(), Xp->S_IID.c_str(), Ra_c[Na_sorted[i]]);
			if (i < T) C_lst->fmt("%s\t%s\n", Xp->S_FIID.c_str(), Xp->S_IID.c_str());
		}
		C_res->close();
		C_lst->close();
	}

	/* Step 2: the step-wise removal set */
	__notice(1, S_fn, "[STEP 2] Selecting samples to be removed with step-wise method...\n");
	std::vector<uint32_t> Na_rem;
	double R_vr = _stepwise(Na_rem, T, X_sv, Na_sorted, Ra_c);
	uint32_t N_rem = (uint32_t)Na_rem.size();
	LOGoutput(S_fn, "Top [%d] conditional variance by step-wise is exported to [%s.top.sampvar2.lst]\n", (int)N_rem,
		OPT_STRING(out));
	{
		std::unique_ptr<cExporter> C_lst(cExporter::summon("top.sampvar2.lst", 0, EXPORT_TEXT));
		for (uint32_t r : Na_rem) C_lst->fmt("%s\t%s\n", Xa_row[r]->S_FIID.c_str(), Xa_row[r]->S_IID.c_str());
	}

	/* Step 3: the set variance of random sets of the two sizes */
	__notice(1, S_fn, "[STEP 3] Computing expectation...\n");
	double R_effEx = 0, R_effIn = 0;
	double R_expEx = _exp(N_rem, X_sv, Na_sorted, &R_effEx);
	double R_expIn = _exp(n, X_sv, Na_sorted, &R_effIn);
	double R_lamEx = 1 - R_expEx / N_rem, R_lamIn = 1 - R_expIn / n;
	__notice(1, S_fn, "Expected-exclude : Set size [%d], variance [%g], Lambda(X) [%g]\n", (int)N_rem, R_expEx,
		R_lamEx);
	__notice(1, S_fn, "Expected-include : Set size [%d], variance [%g], Lambda(X) [%g]\n", (int)n, R_expIn, R_lamIn);

	/* Step 4: effective sample sizes */
	__notice(1, S_fn, "[STEP 4] Getting effective sample size...\n");
	std::vector<char> B_rem(N, 0);
	for (uint32_t r : Na_rem) B_rem[r] = 1;
	std::vector<uint32_t> Na_sel, Na_all(N);
	for (uint32_t i = 0; i < N; i++) {
		Na_all[i] = i;
		if (!B_rem[i]) Na_sel.push_back(i);
	}
	std::unique_ptr<uint32_t[]> Na_r(true2idx(B_rem.data(), N, N_rem));
	double R_all = X_sv.effSize(Na_all.data(), N);
	double R_sel = X_sv.effSize(Na_sel.data(), (uint32_t)Na_sel.size());
	double R_nsel = X_sv.effSize(Na_r.get(), N_rem);
	{
		std::unique_ptr<cExporter> C_out(cExporter::summon("sampsel.res", 0, EXPORT_TEXT));
		C_out->fmt("N_SELSAMP\t%d\n", (int)Na_sel.size());
		C_out->put("IID_SELSAMP\t");
		for (size_t i = 0; i < Na_sel.size(); i++) {
			if (i) C_out->put(",");
			C_out->put(Xa_row[Na_sel[i]]->S_IID.c_str());
		}
		C_out->put("\n");
		C_out->fmt("VAR_REMSAMP\t%g\n", R_vr);
		C_out->fmt("LAMBDAX_REMSAMP\t%g\n", 1 - R_vr / T);
		C_out->fmt("ALL_EFFSAMP\t%g\n", R_all);
		C_out->fmt("SEL_EFFSAMP\t%g\n", R_sel);
		C_out->fmt("NSEL_EFFSAMP\t%g\n", R_nsel);
		C_out->fmt("EXP_EXCL\t%g\n", R_expEx);
		C_out->fmt("EFFSAMP_EXCL\t%g\n", R_effEx);
		C_out->fmt("LAMBDAX_EXCL\t%g\n", R_lamEx);
		C_out->fmt("EXP_INCL\t%g\n", R_expIn);
		C_out->fmt("EFFSAMP_INCL\t%g\n", R_effIn);
		C_out->fmt("LAMBDAX_INCL\t%g\n", R_lamIn);
	}
	__notice(1, S_fn, "Final : Removal set size [%d], variance [%g], Lambda(X) [%g]\n", (int)N_rem, R_vr,
		1 - R_vr / T);
	__notice(1, S_fn, "        Eff. samp. size of entire   [%g]\n", R_all);
	__notice(1, S_fn, "        Eff. samp. size of selected [%g]\n", R_sel);
}

} // namespace PRAXEL
