// Kernel and optimal kernel-burden statistics of one gene (see skat.h).
#include "analyses/skat.h"

#include "global/common.h"
#include "global/settings_genetest.h"
#include "utils/cdflib.h"
#include "utils/davies.h"
#include "utils/eigen.h"
#include "utils/integrate.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/stat.h"
#include "utils/thrprod.h"
#include "utils/timer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace PRAXEL {

/* The default grid */
static const double Ra_defRho[8] = { 0, 0.01, 0.04, 0.09, 0.16, 0.25, 0.5, 1 };

_xLiuCov* liuTraces(double R_tr1, double R_tr2, double R_tr3, double R_tr4)
{
	_xLiuCov* Xp = new _xLiuCov();
	std::memset(Xp, 0, sizeof(_xLiuCov));
	Xp->muQ = R_tr1;
	Xp->tr2 = R_tr2;
	Xp->tr3 = R_tr3;
	Xp->tr4 = R_tr4;
	Xp->sigmaQ = std::sqrt(2.0 * R_tr2);

	double s1 = 0, s2 = 0;
	if (R_tr2 != 0) {
		s1 = R_tr3 / (R_tr2 * std::sqrt(R_tr2));
		s2 = R_tr4 / (R_tr2 * R_tr2);
	}
	double R_delta = 0, R_l = 0;
	if (s2 != 0) {
		if (s2 < s1 * s1) {
			double R_a = 1.0 / (s1 - std::sqrt(s1 * s1 - s2));
			R_delta = s1 * R_a * R_a * R_a - R_a * R_a;
			R_l = R_a * R_a - 2.0 * R_delta;
		} else
			/* kurtosis-matched central form */
			R_l = 1.0 / s2;
	}
	Xp->ncp = R_delta;
	Xp->df = R_l;
	Xp->muX = R_l + R_delta;
	Xp->sigmaX = std::sqrt(2.0 * (R_l + 2.0 * R_delta));
	return Xp;
}

/* Traces of A A2 and A2 A2 for full rows: sums of element products */
static void _fullTraces(double** A, double** A2, uint32_t n, double* Rp_t2,
	double* Rp_t3, double* Rp_t4)
{
	double t2 = 0, t3 = 0, t4 = 0;
	for (uint32_t i = 0; i < n; i++) {
		t2 += A2[i][i];
		for (uint32_t j = 0; j < n; j++) {
			t3 += A2[i][j] * A[j][i];
			t4 += A2[i][j] * A2[j][i];
		}
	}
	*Rp_t2 = t2;
	*Rp_t3 = t3;
	*Rp_t4 = t4;
}

_xLiuCov* liuCov(double** Ra_S1, uint32_t N_n, double** Ra_S2, double** Ra_A,
	double** Ra_A2, double R_c1)
{
	cTimer T;
	T.start();
	double** A = Ra_A;
	if (!A) A = sseThrRowSS(Ra_S2, N_n, Ra_S1, N_n);
	__verbose(1, "liuCov", "ttt1 %s\n", T.getReadable());
	double** A2 = Ra_A2;
	if (!A2) A2 = sseThrRowMM(A, N_n, N_n, A, N_n, N_n);
	__verbose(1, "liuCov", "ttt2 %s\n", T.getReadable());

	double R_tr1 = 0;
	for (uint32_t i = 0; i < N_n; i++) R_tr1 += A[i][i];
	double t2, t3, t4;
	_fullTraces(A, A2, N_n, &t2, &t3, &t4);
	_xLiuCov* Xp = liuTraces(std::isnan(R_c1) ? R_tr1 : R_c1, t2, t3, t4);

	if (!Ra_A2) deallocMatrix(A2, N_n, (void*)1);
	if (!Ra_A) deallocMatrix(A, N_n, (void*)1);
	__verbose(1, "liuCov", "rest %s\n", T.getReadable());
	return Xp;
}

_xLiuCov* liuCovSS(double** Ra_A, double** Ra_A2, uint32_t N_n, double R_c1)
{
	cTimer T;
	T.start();
	/* tr(XY) of two symmetric matrices over both triangles */
	double R_tr1 = 0, t2 = 0, t3 = 0, t4 = 0;
	for (uint32_t i = 0; i < N_n; i++) {
		R_tr1 += Ra_A[i][i];
		t2 += Ra_A2[i][i];
		for (uint32_t j = 0; j < i; j++) {
			t3 += 2.0 * Ra_A2[i][j] * Ra_A[i][j];
			t4 += 2.0 * Ra_A2[i][j] * Ra_A2[i][j];
		}
		t3 += Ra_A2[i][i] * Ra_A[i][i];
		t4 += Ra_A2[i][i] * Ra_A2[i][i];
	}
	_xLiuCov* Xp = liuTraces(std::isnan(R_c1) ? R_tr1 : R_c1, t2, t3, t4);
	__verbose(1, "liuCovSS", "rest %s\n", T.getReadable());
	return Xp;
}

/* Both tails of the noncentral chi-square at x > 0, finite */
static void _ncxTails(double R_x, double R_df, double R_ncp, double* Rp_lo,
	double* Rp_up)
{
	int N_which = 1, N_st = 0;
	double p = 0, q = 0, R_bnd = 0, x = R_x, df = R_df, nc = R_ncp;
	cdfchn(&N_which, &p, &q, &x, &df, &nc, &N_st, &R_bnd);
	if (N_st != 0) p = q = KORVAN_NAN;
	*Rp_lo = p;
	*Rp_up = q;
}

double ncxLower(double R_x, double R_df, double R_ncp)
{
	if (std::isnan(R_x) || !(R_df > 0) || std::isnan(R_ncp)) return KORVAN_NAN;
	if (R_x <= 0) return 0;
	if (std::isinf(R_x)) return 1;
	double lo, up;
	_ncxTails(R_x, R_df, R_ncp, &lo, &up);
	return lo;
}

double liuPval(double R_q, const _xLiuCov* X)
{
	double t = (R_q - X->muQ) / X->sigmaQ * X->sigmaX + X->muX;
	if (std::isnan(t) || !(X->df > 0)) return KORVAN_NAN;
	if (t <= 0) return 1;
	if (std::isinf(t)) return 0;
	double lo, up;
	_ncxTails(t, X->df, X->ncp, &lo, &up);
	return up;
}

double qLiu(double R_p, const _xLiuCov* X)
{
	double R_lo = 1.0 - R_p;
	double x;
	if (R_lo == 1.0)
		x = KORVAN_INF;
	else if (!(X->df > 0) || std::isnan(R_p))
		x = KORVAN_NAN;
	else {
		int N_which = 2, N_st = 0;
		double q = R_p, R_bnd = 0, df = X->df, nc = X->ncp;
		x = 0;
		cdfchn(&N_which, &R_lo, &q, &x, &df, &nc, &N_st, &R_bnd);
		if (N_st != 0 && N_st != 1) x = KORVAN_NAN;
	}
	return (x - X->muX) * X->sigmaQ / X->sigmaX + X->muQ;
}

/* t(x): the residual law's chi-square argument at abscissa x */
static double _optimalT(double x, const _xOptimalInp* D)
{
	const _xLiuCov* Xr = D->Xp_res;
	double R_sdQ = D->R_sdQ;
	double R_ratio = std::sqrt(R_sdQ * R_sdQ - D->R_sdRemain * D->R_sdRemain) / R_sdQ;
	/* h(x): the smallest term in grid order; a rho of 1 leaves the bound open
	 * while q_rho - tau_rho x is positive and closes it (minus infinity)
	 * otherwise, which is the limit of the term; a term that is no number (a
	 * rho without a record) is passed over */
	double h = KORVAN_NAN;
	for (uint32_t r = 0; r < D->N_rho; r++) {
		double R_num = D->Ra_q[r] - D->Ra_tau[r] * x;
		double R_den = 1.0 - D->Ra_rho[r];
		double R_term;
		if (R_den == 0)
			R_term = R_num > 0 ? KORVAN_INF : -KORVAN_INF;
		else
			R_term = R_num / R_den;
		if (std::isnan(R_term)) continue;
		if (std::isnan(h) || R_term < h) h = R_term;
	}
	double hp = (h - D->R_muQ) * R_ratio + D->R_muQ;
	return (hp - Xr->muQ) / Xr->sigmaQ * Xr->sigmaX + Xr->muX;
}

void integrateOptimal(double* Ra_x, int N_n, _xIntgInp* Xp_inp)
{
	const _xOptimalInp* D = (const _xOptimalInp*)Xp_inp->data;
	const _xLiuCov* Xr = D->Xp_res;
	for (int i = 0; i < N_n; i++) {
		double x = Ra_x[i];
		Ra_x[i] = ncxLower(_optimalT(x, D), Xr->df, Xr->ncp) * dchisq(x, 1.0, 0);
	}
}

double optimalPvalue(_xOptimalInp* Xp_inp, double R_pmin)
{
	_xIntgInp X;
	X.integrand = integrateOptimal;
	X.data = Xp_inp;
	X.lower = 0;
	X.upper = 40;
	/* h decreases in x, and the integrand is 0 once t(x) <= 0: end the range
	 * there, so that no rule steps over a support shorter than its first
	 * node (the integral is the same) */
	if (_optimalT(X.upper, Xp_inp) <= 0 && _optimalT(0, Xp_inp) > 0) {
		double R_lo = 0, R_hi = X.upper;
		for (int k = 0; k < 80 && R_hi - R_lo > 1e-15 * R_hi; k++) {
			double R_mid = 0.5 * (R_lo + R_hi);
			if (_optimalT(R_mid, Xp_inp) > 0) R_lo = R_mid;
			else R_hi = R_mid;
		}
		X.upper = R_hi;
	}
	X.limit = 500;
	X.epsabs = X.epsrel = std::pow(2.0, -13);
	_xIntgRes* Xp_r = integrate(&X, 0);
	double R_val = Xp_r->value;
	bool B_retry = std::isnan(R_val) || R_val == 0 || Xp_r->ier != 0 ||
		R_val > 0.99999;
	delete[] Xp_r;
	if (B_retry) {
		X.limit = 2000;
		X.epsabs = X.epsrel = 1e-25;
		Xp_r = integrate(&X, 0);
		double R_v2 = Xp_r->value;
		delete[] Xp_r;
		if (R_v2 != 0 && !std::isnan(R_v2))
			R_val = R_v2;
		else {
			X.upper = KORVAN_INF;
			Xp_r = integrate(&X, 0);
			double R_v3 = Xp_r->value;
			delete[] Xp_r;
			if (R_v3 != 0 && !std::isnan(R_v3)) R_val = R_v3;
		}
	}
	double p = 1.0 - R_val;
	/* [0, 40] leaves out P(chi2_1 > 40); the union bound over the grid keeps
	 * the p-value from stopping at that floor.  Below, the p-value of the
	 * best rho alone bounds it: 1 - I under pmin is rounding (I near 1) or
	 * the approximation of the residual law */
	double R_union = (double)Xp_inp->N_rho * R_pmin;
	if (R_union < p) p = R_union;
	if (p < R_pmin) p = R_pmin;
	if (p < 0) p = 0;
	if (p > 1) p = 1;
	return p;
}

double* makeRhoGrid(int N_div, const char* S_divs, uint32_t& N_rho)
{
	double* Ra_rho;
	if (N_div >= 1) {
		N_rho = (uint32_t)N_div;
		Ra_rho = _sseVector(N_rho);
		/* k / (R - 1) rather than a running sum, which overshoots 1 for some
		 * R and makes 1 - rho negative */
		for (uint32_t k = 0; k < N_rho; k++)
			Ra_rho[k] = N_rho == 1 ? 0.0 : (double)k / (double)(N_rho - 1);
		return Ra_rho;
	}
	if (S_divs) {
		std::string S_all(S_divs);
		std::vector<std::string> Sv;
		size_t N_from = 0;
		while (true) {
			size_t N_at = S_all.find(',', N_from);
			Sv.push_back(S_all.substr(N_from, N_at == std::string::npos ?
				std::string::npos : N_at - N_from));
			if (N_at == std::string::npos) break;
			N_from = N_at + 1;
		}
		if (S_all.empty())
			__halt("makeRhoGrid", "[%d]th optimal weight [%s] is invalid", 1, "");
		N_rho = (uint32_t)Sv.size();
		Ra_rho = _sseVector(N_rho);
		for (uint32_t k = 0; k < N_rho; k++) {
			const std::string& S = Sv[k];
			double R_v = 0;
			if (!S.empty()) {
				char* Sp_end = NULL;
				errno = 0;
				R_v = std::strtod(S.c_str(), &Sp_end);
				if (Sp_end == S.c_str() || *Sp_end != '\0' || errno == ERANGE)
					R_v = KORVAN_NAN;
			}
			/* a weight outside [0, 1] makes the kernel indefinite */
			if (!(R_v >= 0 && R_v <= 1)) {
				free(Ra_rho);
				__halt("makeRhoGrid", "[%d]th optimal weight [%s] is invalid",
					(int)k + 1, S.c_str());
			}
			Ra_rho[k] = R_v;
		}
		return Ra_rho;
	}
	N_rho = 8;
	return _sseVector(N_rho, Ra_defRho);
}

double* getOptimalRhos(const xRhoGridSettings& X_grid, uint32_t& N_rho)
{
	return makeRhoGrid(X_grid.N_div, X_grid.B_divs ? X_grid.S_divs.c_str() : NULL, N_rho);
}

double** rho1(double R_rho, double** A1, double** A2, uint32_t n)
{
	double** R = _sseMatrix(n, n);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++)
			R[i][j] = R_rho * A1[i][j] + (1.0 - R_rho) * A2[i][j];
	return R;
}

double** rho2(double R_rho, double** B1, double** B2, double** B3, uint32_t n)
{
	double a = R_rho * R_rho, b = R_rho * (1.0 - R_rho),
		c = (1.0 - R_rho) * (1.0 - R_rho);
	double** R = _sseMatrix(n, n);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++)
			R[i][j] = a * B1[i][j] + b * B2[i][j] + c * B3[i][j];
	return R;
}

/* C = A B for m x m full rows (C distinct from both) */
static void _sqProduct(double** A, double** B, double** C, uint32_t m)
{
	for (uint32_t i = 0; i < m; i++) {
		double* Rc = C[i];
		for (uint32_t j = 0; j < m; j++) Rc[j] = 0;
		for (uint32_t k = 0; k < m; k++) {
			double a = A[i][k];
			const double* Rb = B[k];
			for (uint32_t j = 0; j < m; j++) Rc[j] += a * Rb[j];
		}
	}
}

_xLiuCov** skatoVariantSpace(const double* Ra_t, double** Ra_M, double** Ra_Mz,
	uint32_t m, const double* Ra_rho, uint32_t N_rho, double* Rp_bestRho,
	double* Rp_pval)
{
	_xLiuCov** Xa = new _xLiuCov*[N_rho];
	double** A = _sseMatrix(m, m);
	double** A2 = _sseMatrix(m, m);
	double* Ra_c = _sseEmptyVec(m);	/* column sums of M */
	double R_trM = 0, R_sumM = 0, R_qs = 0, R_sumT = 0;
	for (uint32_t i = 0; i < m; i++) {
		R_trM += Ra_M[i][i];
		for (uint32_t j = 0; j < m; j++) Ra_c[j] += Ra_M[i][j];
		R_qs += Ra_t[i] * Ra_t[i];
		R_sumT += Ra_t[i];
	}
	for (uint32_t j = 0; j < m; j++) R_sumM += Ra_c[j];
	double R_qb = R_sumT * R_sumT;

	/* Per rho: A = R_rho M, whose powers have the traces of the kernel */
	double R_pmin = 2;
	double R_best = KORVAN_NAN;
	for (uint32_t r = 0; r < N_rho; r++) {
		double rho = Ra_rho[r];
		__verbose(1, "skatoVariantSpace", "Loop for rho %g [%d?=%d]\n", rho,
			(int)m, (int)m);
		for (uint32_t i = 0; i < m; i++)
			for (uint32_t j = 0; j < m; j++)
				A[i][j] = (1.0 - rho) * Ra_M[i][j] + rho * Ra_c[j];
		_sqProduct(A, A, A2, m);
		double t2, t3, t4;
		_fullTraces(A, A2, m, &t2, &t3, &t4);
		_xLiuCov* X = liuTraces((1.0 - rho) * R_trM + rho * R_sumM, t2, t3, t4);
		X->stat = (1.0 - rho) * R_qs + rho * R_qb;
		X->pval = liuPval(X->stat, X);
		Xa[r] = X;
		if (X->pval < R_pmin) {
			R_pmin = X->pval;
			R_best = rho;
		}
		__verbose(1, "skatoVariantSpace", "Rho [%g], stat [%g], p-value [%g]\n",
			rho, X->stat, X->pval);
	}
	*Rp_bestRho = R_best;
	*Rp_pval = KORVAN_NAN;
	if (R_pmin == 2) {
		deallocMatrix(A, m, (void*)1);
		deallocMatrix(A2, m, (void*)1);
		free(Ra_c);
		return Xa;
	}

	/* Residual mixture: with Z'Z = Mz and z1 = Mz 1, the nonzero spectrum of
	 * Pi Z Z' is that of Mres = Mz - z1 z1' / S, S = 1'Mz1 */
	double** Mz = Ra_Mz ? Ra_Mz : Ra_M;
	double* z1 = Ra_c;
	if (Mz != Ra_M)
		for (uint32_t j = 0; j < m; j++) {
			z1[j] = 0;
			for (uint32_t i = 0; i < m; i++) z1[j] += Mz[i][j];
		}
	double S = 0, R_zz = 0, R_zMz = 0;
	for (uint32_t i = 0; i < m; i++) {
		S += z1[i];
		R_zz += z1[i] * z1[i];
		double R_row = 0;
		for (uint32_t j = 0; j < m; j++) R_row += Mz[i][j] * z1[j];
		R_zMz += z1[i] * R_row;
	}
	if (S > 0) {
		for (uint32_t i = 0; i < m; i++)
			for (uint32_t j = 0; j < m; j++)
				A[i][j] = Mz[i][j] - z1[i] * z1[j] / S;
		_sqProduct(A, A, A2, m);
		double R_mu = 0;
		for (uint32_t i = 0; i < m; i++) R_mu += A[i][i];
		double t2, t3, t4;
		_fullTraces(A, A2, m, &t2, &t3, &t4);
		/* 4 tr((I - Pi) ZZ' Pi ZZ') = 4 z1' Mres z1 / S, zero in exact
		 * arithmetic only when z1 spans no residual direction */
		double R_remain = 4.0 * (R_zMz - R_zz * R_zz / S) / S;
		if (R_remain < 0) R_remain = 0;
		double R_varQ = 2.0 * t2 + R_remain;
		/* No residual (one variant, or variants that are one direction): every
		 * Q_rho is a multiple of one chi-square and all rho test the same */
		double R_trMz = 0;
		for (uint32_t i = 0; i < m; i++) R_trMz += Mz[i][i];
		if (!(t2 > 1e-24 * R_trMz * R_trMz)) {
			*Rp_pval = R_pmin;
			deallocMatrix(A, m, (void*)1);
			deallocMatrix(A2, m, (void*)1);
			free(Ra_c);
			return Xa;
		}
		_xLiuCov* Xr = liuTraces(R_mu, t2, t3, t4);

		double* Ra_tau = _sseVector(N_rho);
		double* Ra_q = _sseVector(N_rho);
		double* Ra_rr = _sseVector(N_rho, Ra_rho);
		for (uint32_t r = 0; r < N_rho; r++) {
			double rho = Ra_rho[r];
			Ra_tau[r] = rho * S + (1.0 - rho) * R_zz / S;
			Ra_q[r] = qLiu(R_pmin, Xa[r]);
		}
		_xOptimalInp D;
		D.Ra_q = Ra_q;
		D.Ra_tau = Ra_tau;
		D.Ra_rho = Ra_rr;
		D.R_muQ = R_mu;
		D.R_sdQ = std::sqrt(R_varQ);
		D.R_sdRemain = std::sqrt(R_remain);
		D.Xp_res = Xr;
		D.N_rho = N_rho;
		*Rp_pval = optimalPvalue(&D, R_pmin);
		delete Xr;
		free(Ra_tau);
		free(Ra_q);
		free(Ra_rr);
	}
	deallocMatrix(A, m, (void*)1);
	deallocMatrix(A2, m, (void*)1);
	free(Ra_c);
	return Xa;
}

void releaseLiuRecords(_xLiuCov** Xa_rec, uint32_t N_rho)
{
	if (!Xa_rec) return;
	for (uint32_t r = 0; r < N_rho; r++) delete Xa_rec[r];
	delete[] Xa_rec;
}

double skatPvalue(double R_q, double* Ra_lambda, uint32_t N_m, char* Bp_liu)
{
	double p = daviesRel(R_q, Ra_lambda, N_m);
	*Bp_liu = 0;
	if (p <= 0) {
		p = liuEV(R_q, Ra_lambda, N_m);
		*Bp_liu = 1;
	}
	return p;
}

double* covEigen(double** Ra_X, uint32_t N_m, uint32_t N_n)
{
	double** Ra_C = _sseEmptySymMat(N_m);
	double* Ra_mean = _sseEmptyVec(N_m);
	for (uint32_t i = 0; i < N_m; i++) {
		double s = 0;
		for (uint32_t k = 0; k < N_n; k++) s += Ra_X[i][k];
		Ra_mean[i] = s / (double)N_n;
	}
	for (uint32_t i = 0; i < N_m; i++)
		for (uint32_t j = 0; j <= i; j++) {
			double s = 0;
			for (uint32_t k = 0; k < N_n; k++)
				s += (Ra_X[i][k] - Ra_mean[i]) * (Ra_X[j][k] - Ra_mean[j]);
			Ra_C[i][j] = s / (double)(N_n - 1);
		}
	double* Ra_e = EIGENDECOMPOSITION(Ra_C, (int)N_m);
	deallocMatrix(Ra_C, N_m, (void*)1);
	free(Ra_mean);
	return Ra_e;
}

void brownCombine(const double* Ra_p, double** Ra_r, uint32_t N_p,
	double* Rp_r1, double* Rp_r2)
{
	double L = 0;
	for (uint32_t i = 0; i < N_p; i++) L += std::log(Ra_p[i]);
	double T1 = 0, T2 = 0;
	for (uint32_t i = 0; i < N_p; i++)
		for (uint32_t j = 0; j < i; j++) {
			double r = Ra_r[i][j];
			T1 += 3.279 * r + 0.711 * r * r;
			T2 += 3.263 * r + 0.710 * r * r + 0.027 * r * r * r;
		}
	double E = 2.0 * (double)N_p;
	double Ra_T[2] = { T1, T2 };
	double Ra_out[2];
	for (int k = 0; k < 2; k++) {
		/* each -2 ln p has variance 4; the pairs add twice their covariance */
		double R_var = 4.0 * (double)N_p + 2.0 * Ra_T[k];
		double R_scale = R_var / (2.0 * E);
		double R_f = 2.0 * E * E / R_var;
		double R_x = -2.0 * L / R_scale;
		double p = PVchisq(R_x, R_f);
		if (p < 0) p = 0;
		if (p > 1) p = 1;
		Ra_out[k] = std::isnan(R_x) ? KORVAN_NAN : p;
	}
	*Rp_r1 = Ra_out[0];
	*Rp_r2 = Ra_out[1];
}

double* rodvelxDivisions(uint32_t N_div)
{
	double* Ra = _sseVector(N_div);
	double R_step = 1.0 / (double)(unsigned)(N_div - 1);
	double R_v = 0;
	for (uint32_t k = 0; k < N_div; k++) {
		Ra[k] = R_v;
		R_v += R_step;
	}
	return Ra;
}

} // namespace PRAXEL
