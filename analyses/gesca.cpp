// GeSCA fit (see analyses/gesca.h).
//
// Criterion: f = ||Psi - A F||^2 + lambda_B sum(free paths^2) +
// lambda_W sum(free weights^2), Psi = V Zs, F = W Zs, A = [C; B] and
// V = [I; W] with loadings, A = B and V = W without.  Every step of a sweep
// minimises f exactly over its block: the weights of one component among
// those whose score has sum of squares N (the secular equation below), the
// loadings, the paths; so no sweep raises f (squared extrapolation between
// sweeps is kept only when it lowers f), and the fit stops when a sweep
// moves no free estimate by more than 1e-10 (relative to max(1, |value|)),
// or after 5000 sweeps.  The weight step works on the Gram matrix Zs Zs'
// (formed once) and on each component's eigendecomposition of its rows'
// Gram matrix (once per fit), so one sweep costs O((J + nB) J + sum |P|^2)
// besides the O(nnz(W) N) component scores; the residual A W - V is formed
// once per sweep and updated by a rank-one change after each component.
#include "analyses/gesca.h"
#include "analyses/quintar.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/matrices/sym.h"

#include <algorithm>
#include <cmath>

namespace PRAXEL {

std::mutex H_permInsertSync;

_xGeSCAres::~_xGeSCAres()
{
	for (auto* La : { &weights, &paths, &loadings, &manifestR2, &latentR2 })
		for (float*& Rp : *La) {
			delete[] Rp;
			Rp = NULL;
		}
}

namespace {

const double GESCA_FREE = 99.0;

/* Row-major dense working matrix */
struct xDense
{
	uint32_t r = 0, c = 0;
	std::vector<double> v;
	void init(uint32_t R, uint32_t C) { r = R; c = C; v.assign((size_t)R * C, 0.0); }
	double* operator[](uint32_t i) { return &v[(size_t)i * c]; }
	const double* operator[](uint32_t i) const { return &v[(size_t)i * c]; }
};

double ss(const double* Ra, uint32_t N)
{
	double R = 0.0;
	for (uint32_t i = 0; i < N; i++) R += Ra[i] * Ra[i];
	return R;
}

/* The rows' Gram matrix M = K K' of one component's free weights, as its
 * eigenvalues e (descending, >= 0) and eigenvectors (column c of the
 * row-major G x G matrix V) */
struct xCompEigen
{
	uint32_t			G = 0;
	std::vector<double>	e, V;
};

/* Weights of one component: u (in the eigenvector basis, from g = V'r)
 * minimising lambda |w|^2 - 2 w'r over w'Mw = N, the part of f that
 * depends on them once their score has sum of squares N.  The minimiser is
 * u_c = g_c / (lambda + t e_c) with t > -lambda / e_max solving
 * phi(t) = sum e_c g_c^2 / (lambda + t e_c)^2 = N; 1/sqrt(phi) is concave
 * and increasing in t, so Newton's method from the left of the root
 * converges monotonically (bisection guards every step).  Without a
 * penalty t is closed-form and the weights are the rescaled least-squares
 * ones.  When g has no part along the largest eigenvalue and phi stays
 * below N up to its pole, the minimiser lies on that eigenvector (the
 * first of them, with a positive coefficient) */
void scaledWeights(const xCompEigen& E, const double* Ra_g, double R_lam, double R_n,
	double* Ra_u)
{
	const uint32_t G = E.G;
	const double* e = E.e.data();
	const double R_emax = e[0];
	if (R_lam <= 0.0) {
		double R_s = 0.0;
		for (uint32_t c = 0; c < G; c++)
			if (e[c] > 1e-12 * R_emax) R_s += Ra_g[c] * Ra_g[c] / e[c];
		double R_t = sqrt(R_s / R_n);
		for (uint32_t c = 0; c < G; c++)
			Ra_u[c] = R_t > 0.0 && e[c] > 1e-12 * R_emax ? Ra_g[c] / (R_t * e[c]) : 0.0;
		if (R_t == 0.0) Ra_u[0] = sqrt(R_n / R_emax);
		return;
	}
	auto phi = [&](double t, double* Rp_d) {
		double R_p = 0.0, R_d = 0.0;
		for (uint32_t c = 0; c < G; c++) {
			double R_den = R_lam + t * e[c];
			double R_q = e[c] * Ra_g[c] * Ra_g[c] / (R_den * R_den);
			R_p += R_q;
			R_d -= 2.0 * R_q * e[c] / R_den;
		}
		if (Rp_d) *Rp_d = R_d;
		return R_p;
	};
	const double R_lo0 = -R_lam / R_emax;
	double R_top = 0.0;
	uint32_t N_top = 0;
	while (N_top < G && e[N_top] == R_emax) R_top += Ra_g[N_top] * Ra_g[N_top], N_top++;
	if (R_top == 0.0) {
		/* phi is finite at the pole: the hard case when it stays below N */
		double R_p = 0.0;
		for (uint32_t c = N_top; c < G; c++) {
			double R_den = R_lam * (1.0 - e[c] / R_emax);
			R_p += e[c] * Ra_g[c] * Ra_g[c] / (R_den * R_den);
		}
		if (R_p <= R_n) {
			for (uint32_t c = 0; c < G; c++)
				Ra_u[c] = c < N_top ? 0.0 : Ra_g[c] / (R_lam * (1.0 - e[c] / R_emax));
			Ra_u[0] = sqrt((R_n - R_p) / R_emax);
			return;
		}
	}
	/* Bracket (lo, hi] of the root; phi(0) decides its side of 0, and for
	 * t > 0 phi(t) <= sum g^2 / (2 lambda t) bounds it from above */
	double R_lo = R_lo0, R_hi;
	if (phi(0.0, NULL) > R_n) {
		R_lo = 0.0;
		double R_gg = 0.0;
		for (uint32_t c = 0; c < G; c++) R_gg += Ra_g[c] * Ra_g[c];
		R_hi = std::max(R_gg / (2.0 * R_lam * R_n), 1e-300);
		while (phi(R_hi, NULL) > R_n) R_hi *= 2.0;
	} else
		R_hi = 0.0;
	const double R_target = 1.0 / sqrt(R_n);
	/* start left of the root: halfway from the pole to hi, moved towards
	 * the pole until phi is at least N */
	double t = R_lo == R_lo0 ? 0.5 * (R_lo + R_hi) : R_lo;
	for (int k = 0; k < 2000 && phi(t, NULL) < R_n; k++) {
		R_hi = t;
		t = 0.5 * (R_lo + t);
	}
	for (int N_it = 0; N_it < 200; N_it++) {
		double R_d;
		double R_p = phi(t, &R_d);
		double R_psi = 1.0 / sqrt(R_p) - R_target;
		if (R_psi < 0.0) R_lo = t;
		else R_hi = t;
		if (R_psi == 0.0 || !(R_d < 0.0)) break;
		/* psi' = -phi' / (2 phi^1.5) */
		double R_step = -R_psi / (-0.5 * R_d / (R_p * sqrt(R_p)));
		double R_next = t + R_step;
		if (!(R_next > R_lo && R_next <= R_hi)) R_next = 0.5 * (R_lo + R_hi);
		if (R_next == t || fabs(R_next - t) <= 1e-15 * std::max(1.0, fabs(t))) {
			t = R_next;
			break;
		}
		t = R_next;
	}
	for (uint32_t c = 0; c < G; c++) Ra_u[c] = Ra_g[c] / (R_lam + t * e[c]);
}

/* True when a component is to be turned: the inner products of its free
 * manifest variables with its score (N times their correlations with it)
 * sum to < 0; when that sum vanishes against its terms, the free weight
 * largest in magnitude (the first of equals) decides */
bool componentTurns(const xDense& ZZ, const xDense& W, uint32_t l, const std::vector<int>& P,
	uint32_t J)
{
	double R_sum = 0.0, R_abs = 0.0;
	for (int a : P) {
		double R_d = 0.0;
		for (uint32_t j = 0; j < J; j++) R_d += ZZ[a][j] * W[l][j];
		R_sum += R_d;
		R_abs += fabs(R_d);
	}
	if (fabs(R_sum) > 1e-12 * R_abs) return R_sum < 0.0;
	double R_big = 0.0;
	for (int a : P)
		if (fabs(W[l][a]) > fabs(R_big)) R_big = W[l][a];
	return R_big < 0.0;
}

} // namespace

unsigned do_GeSCA(char /*B_formative*/, unsigned N_quiet, double R_lamB, double R_lamW,
	const cStdMatrix& M_Z, const cStdMatrix& M_W0, const cStdMatrix& M_B0,
	const cStdMatrix& M_C0, const std::vector<std::vector<int>>& Na_wPat,
	const std::vector<int>& Na_bPat, const std::vector<std::vector<int>>& Na_cPat,
	_xGeSCAres* Xp_res, unsigned J, unsigned n)
{
	static const char* S_fn = "do_GeSCA";
	if (!N_quiet) {
		__notice(1, S_fn, "# of latent variables [%d]\n", (int)n);
		__notice(1, S_fn, "# of manifest variables [%d]\n", (int)J);
	}
	const uint32_t N = M_Z.col(), nB = M_W0.row();
	const uint32_t N_off = nB > n ? J : 0;
	const bool B_load = M_C0.row() > 0;
	const uint32_t nA = B_load ? J + nB : nB, N_vOff = B_load ? J : 0;
	if (M_Z.row() != J || M_W0.col() != J || M_B0.row() != nB || M_B0.col() != nB ||
		(B_load && (M_C0.row() != J || M_C0.col() != nB)) || Na_wPat.size() != n ||
		(B_load && Na_cPat.size() != J))
		__halt(S_fn, "SYSERR: Dimension error of the GeSCA model");

	/* Private copies and the start */
	xDense W, B, C;
	W.init(nB, J);
	B.init(nB, nB);
	C.init(B_load ? J : 0, nB);
	for (uint32_t i = 0; i < nB; i++) {
		for (uint32_t j = 0; j < J; j++) W[i][j] = M_W0[i][j];
		for (uint32_t j = 0; j < nB; j++) B[i][j] = M_B0[i][j];
	}
	for (uint32_t i = 0; i < C.r; i++)
		for (uint32_t j = 0; j < nB; j++) C[i][j] = M_C0[i][j];
	/* The start is a rule of the data, not a draw: the criterion can have
	 * several local minima (components sharing a variable), and a random
	 * start made the optimum reached, and so every permutation p-value,
	 * depend on the seed.  Every component starts as the equally weighted
	 * sum of its free variables (scaled below); the free paths and loadings
	 * start from their own steps on those scores */
	for (uint32_t i = 0; i < n; i++)
		for (int j : Na_wPat[i]) W[N_off + i][j] = 1.0;
	for (int p : Na_bPat) B[p / nB][p % nB] = 0.0;
	if (B_load)
		for (uint32_t j = 0; j < J; j++)
			for (int l : Na_cPat[j]) C[j][l] = 0.0;
	/* Free positions by row, read from the structures */
	std::vector<std::vector<uint32_t>> Na_cFree(C.r), Na_bFree(nB);
	for (uint32_t j = 0; j < C.r; j++)
		for (uint32_t k = 0; k < nB; k++)
			if (M_C0[j][k] == GESCA_FREE) Na_cFree[j].push_back(k);
	for (uint32_t t = 0; t < nB; t++)
		for (uint32_t k = 0; k < nB; k++)
			if (M_B0[t][k] == GESCA_FREE) Na_bFree[t].push_back(k);

	cStdMatrix* Mp_zs = M_Z.clone();
	cStdMatrix& Zs = *Mp_zs;
	Zs.normalize(sqrt((double)N / (N - 1.0)));
	cSymMatrix M_zz = Zs.Mt();
	xDense ZZ;
	ZZ.init(J, J);
	for (uint32_t i = 0; i < J; i++)
		for (uint32_t j = 0; j <= i; j++) ZZ[i][j] = ZZ[j][i] = M_zz.get()[i][j];
	/* Each component's Gram matrix of its free rows, decomposed once; a
	 * constant data row standardises to NaN */
	std::vector<xCompEigen> Xa_eig(nB);
	for (uint32_t l = N_off; l < nB; l++) {
		const std::vector<int>& P = Na_wPat[l - N_off];
		if (P.empty()) continue;
		const uint32_t G = (uint32_t)P.size();
		xCompEigen& E = Xa_eig[l];
		E.G = G;
		bool B_nan = false;
		cSymMatrix M_m(G);
		for (uint32_t a = 0; a < G; a++)
			for (uint32_t b = 0; b <= a; b++) {
				double v = ZZ[P[a]][P[b]];
				if (v != v) B_nan = true;
				M_m.get()[a][b] = v;
			}
		if (B_nan)
			__halt(S_fn, "X: component [%d] has a constant data row or a singular weight "
				"normal matrix", (int)(l - N_off + 1));
		if (G == 1) {
			E.e.assign(1, M_m.get()[0][0]);
			E.V.assign(1, 1.0);
		} else {
			cStdMatrix M_v;
			cVector V_e = M_m.eigen(M_v);
			E.e.assign(V_e.get(), V_e.get() + G);
			E.V.resize((size_t)G * G);
			for (uint32_t a = 0; a < G; a++)
				for (uint32_t c = 0; c < G; c++) E.V[(size_t)a * G + c] = M_v[a][c];
		}
		if (!(E.e[0] > 0.0))
			__halt(S_fn, "X: component [%d] has a constant data row or a singular weight "
				"normal matrix", (int)(l - N_off + 1));
	}

	/* A = [C; B] or B */
	xDense A, R, F;
	A.init(nA, nB);
	auto buildA = [&]() {
		for (uint32_t i = 0; i < C.r; i++)
			for (uint32_t k = 0; k < nB; k++) A[i][k] = C[i][k];
		for (uint32_t t = 0; t < nB; t++)
			for (uint32_t k = 0; k < nB; k++) A[N_vOff + t][k] = B[t][k];
	};
	/* V row r: e_r (r < J with loadings) or W row r - offset */
	auto Vget = [&](uint32_t r, uint32_t j) -> double {
		if (r < N_vOff) return r == j ? 1.0 : 0.0;
		return W[r - N_vOff][j];
	};
	R.init(nA, J);
	F.init(nB, N);
	auto scores = [&]() {
		for (uint32_t l = 0; l < nB; l++) {
			double* Ra_f = F[l];
			for (uint32_t i = 0; i < N; i++) Ra_f[i] = 0.0;
			for (uint32_t j = 0; j < J; j++) {
				double w = W[l][j];
				if (w == 0.0) continue;
				const double* Ra_z = Zs[j];
				for (uint32_t i = 0; i < N; i++) Ra_f[i] += w * Ra_z[i];
			}
		}
	};
	buildA();

	std::vector<double> Ra_h(nA), Ra_g(J), Ra_rhs, Ra_fit(N), Ra_gam, Ra_u;
	double R_f = 0.0, R_psi = 0.0, R_prev = 1e15;
	unsigned N_sweep = 0;
	const unsigned N_maxSweep = 5000;
	const bool B_verb = OPTION()->B_verbose != 0;
	/* Gram matrices of the scores, Q = F Zs' = W Zs Zs' and F F' = Q W',
	 * from the possibly non-zero weights of every component; the paths,
	 * the loadings and f need no more than these */
	xDense Qg, FF;
	Qg.init(nB, J);
	FF.init(nB, nB);
	std::vector<std::vector<uint32_t>> Na_wNz(nB), Na_aNz(nA);
	for (uint32_t l = 0; l < nB; l++)
		for (uint32_t j = 0; j < J; j++)
			if (M_W0[l][j] != 0.0) Na_wNz[l].push_back(j);
	for (uint32_t r = 0; r < nA; r++)
		for (uint32_t k = 0; k < nB; k++)
			if ((r < N_vOff ? M_C0[r][k] : M_B0[r - N_vOff][k]) != 0.0) Na_aNz[r].push_back(k);
	auto gram = [&]() {
		for (uint32_t k = 0; k < nB; k++) {
			double* Ra_q = Qg[k];
			for (uint32_t j = 0; j < J; j++) Ra_q[j] = 0.0;
			for (uint32_t i : Na_wNz[k]) {
				double w = W[k][i];
				if (w == 0.0) continue;
				const double* Ra_zz = ZZ[i];
				for (uint32_t j = 0; j < J; j++) Ra_q[j] += w * Ra_zz[j];
			}
		}
		for (uint32_t k = 0; k < nB; k++)
			for (uint32_t l = 0; l <= k; l++) {
				double R_s = 0.0;
				for (uint32_t i : Na_wNz[l]) R_s += Qg[k][i] * W[l][i];
				FF[k][l] = FF[l][k] = R_s;
			}
	};
	/* f = sum over the rows r of |Psi_r - A_r F|^2 plus the penalties, each
	 * row from the Gram matrices: |Psi_r|^2 - 2 A_r (F Psi_r') +
	 * A_r (F F') A_r'; also |Psi|^2 */
	auto criterion = [&]() {
		double R_res = 0.0, R_pen = 0.0;
		R_psi = 0.0;
		for (uint32_t r = 0; r < nA; r++) {
			const bool B_man = r < N_vOff;
			const uint32_t t = r - N_vOff;
			double R_pp = B_man ? ZZ[r][r] : FF[t][t], R_cross = 0.0, R_quad = 0.0;
			for (uint32_t k : Na_aNz[r]) {
				double a = A[r][k];
				R_cross += a * (B_man ? Qg[k][r] : FF[k][t]);
				for (uint32_t l : Na_aNz[r]) R_quad += a * A[r][l] * FF[k][l];
			}
			R_res += R_pp - 2.0 * R_cross + R_quad;
			R_psi += R_pp;
		}
		for (uint32_t t = 0; t < nB; t++)
			for (uint32_t k : Na_bFree[t]) R_pen += R_lamB * B[t][k] * B[t][k];
		for (uint32_t i = 0; i < n; i++)
			for (int j : Na_wPat[i]) R_pen += R_lamW * W[N_off + i][j] * W[N_off + i][j];
		return R_res + R_pen;
	};
	/* The free weights of component l scaled to a score of sum of squares N */
	auto rescale = [&](uint32_t l) {
		const std::vector<int>& P = Na_wPat[l - N_off];
		double R_uu = 0.0;
		for (int a : P)
			for (int b : P) R_uu += W[l][a] * ZZ[a][b] * W[l][b];
		if (!(R_uu > 0.0) || !std::isfinite(R_uu))
			__halt(S_fn, "X: component [%d] has a constant data row or a singular weight "
				"normal matrix", (int)(l - N_off + 1));
		double R_sc = sqrt(N / R_uu);
		for (int a : P) W[l][a] *= R_sc;
	};

	/* Loadings without ridge, then paths with lambda_B, for the current
	 * scores (gram() first) */
	auto pathsAndLoadings = [&]() {
		auto solveRows = [&](const std::vector<uint32_t>& Q, uint32_t N_target, bool B_manifest,
			double R_lam, double* Ra_dst) {
			const uint32_t G = (uint32_t)Q.size();
			cSymMatrix M_g(G);
			Ra_rhs.assign(G, 0.0);
			for (uint32_t a = 0; a < G; a++) {
				for (uint32_t b = 0; b <= a; b++)
					M_g.get()[a][b] = FF[Q[a]][Q[b]] + (a == b ? R_lam : 0.0);
				Ra_rhs[a] = B_manifest ? Qg[Q[a]][N_target] : FF[Q[a]][N_target];
			}
			cVector V_rhs(Ra_rhs.data(), G, 1);
			cVector V_c = mldivide(M_g, V_rhs);
			if (V_c.size() != G)
				__halt(S_fn, "X: singular normal matrix of the loadings or paths");
			for (uint32_t a = 0; a < G; a++) Ra_dst[Q[a]] = V_c.get()[a];
		};
		for (uint32_t j = 0; j < C.r; j++)
			if (!Na_cFree[j].empty()) solveRows(Na_cFree[j], j, true, 0.0, C[j]);
		for (uint32_t t = 0; t < nB; t++)
			if (!Na_bFree[t].empty()) solveRows(Na_bFree[t], t, false, R_lamB, B[t]);
	};

	/* One sweep: every component's weights, then the loadings and the
	 * paths; returns f */
	auto sweep = [&]() {
		for (uint32_t r = 0; r < nA; r++)
			for (uint32_t j = 0; j < J; j++) {
				double R_s = -Vget(r, j);
				for (uint32_t k = 0; k < nB; k++)
					if (A[r][k] != 0.0) R_s += A[r][k] * W[k][j];
				R[r][j] = R_s;
			}
		for (uint32_t l = 0; l < nB; l++) {
			if (B_verb) __verbose(0, S_fn, "W update, latent [%d/%d]...\r", (int)l, (int)nB);
			if (l < N_off) continue;
			const std::vector<int>& P = Na_wPat[l - N_off];
			if (P.empty()) continue;
			const uint32_t G = (uint32_t)P.size(), r_l = N_vOff + l;
			double R_hh = 0.0;
			for (uint32_t r = 0; r < nA; r++) {
				Ra_h[r] = (r == r_l ? 1.0 : 0.0) - A[r][l];
				R_hh += Ra_h[r] * Ra_h[r];
			}
			/* g = R_l' h with R_l = R + h W[l]' */
			for (uint32_t j = 0; j < J; j++) Ra_g[j] = R_hh * W[l][j];
			for (uint32_t r = 0; r < nA; r++) {
				double h = Ra_h[r];
				if (h == 0.0) continue;
				const double* Ra_r = R[r];
				for (uint32_t j = 0; j < J; j++) Ra_g[j] += h * Ra_r[j];
			}
			/* r = K Zs' R_l' h; the fit term |h|^2 w'Mw is N |h|^2 at the
			 * required scale, so the step minimises lambda_W |w|^2 - 2 w'r */
			Ra_rhs.assign(G, 0.0);
			for (uint32_t a = 0; a < G; a++) {
				const double* Ra_zz = ZZ[P[a]];
				double R_s = 0.0;
				for (uint32_t j = 0; j < J; j++) R_s += Ra_zz[j] * Ra_g[j];
				Ra_rhs[a] = R_s;
			}
			const xCompEigen& E = Xa_eig[l];
			Ra_gam.assign(G, 0.0);
			Ra_u.assign(G, 0.0);
			for (uint32_t a = 0; a < G; a++) {
				const double* Ra_v = &E.V[(size_t)a * G];
				for (uint32_t c = 0; c < G; c++) Ra_gam[c] += Ra_v[c] * Ra_rhs[a];
			}
			scaledWeights(E, Ra_gam.data(), R_lamW, (double)N, Ra_u.data());
			/* w = V u, its old value kept in Ra_rhs for the residual */
			for (uint32_t a = 0; a < G; a++) {
				const double* Ra_v = &E.V[(size_t)a * G];
				double R_s = 0.0;
				for (uint32_t c = 0; c < G; c++) R_s += Ra_v[c] * Ra_u[c];
				Ra_rhs[a] = W[l][P[a]];
				W[l][P[a]] = R_s;
			}
			rescale(l);
			for (uint32_t a = 0; a < G; a++) {
				double d = W[l][P[a]] - Ra_rhs[a];
				for (uint32_t r = 0; r < nA; r++)
					if (Ra_h[r] != 0.0) R[r][P[a]] -= Ra_h[r] * d;
			}
		}
		gram();
		pathsAndLoadings();
		buildA();
		N_sweep++;
		double R_fs = criterion();
		if (B_verb)
			__verbose(0, S_fn, "[%d] th iteration, f [%g], imp [%g]\n", (int)N_sweep, R_fs, R_prev - R_fs);
		R_prev = R_fs;
		return R_fs;
	};

	/* The free estimates as one vector */
	std::vector<double*> Ra_free;
	for (uint32_t i = 0; i < n; i++)
		for (int j : Na_wPat[i]) Ra_free.push_back(&W[N_off + i][j]);
	for (uint32_t t = 0; t < nB; t++)
		for (uint32_t k : Na_bFree[t]) Ra_free.push_back(&B[t][k]);
	for (uint32_t j = 0; j < C.r; j++)
		for (uint32_t k : Na_cFree[j]) Ra_free.push_back(&C[j][k]);
	const size_t N_free = Ra_free.size();
	auto get = [&](std::vector<double>& Ra_v) {
		Ra_v.resize(N_free);
		for (size_t q = 0; q < N_free; q++) Ra_v[q] = *Ra_free[q];
	};
	auto put = [&](const std::vector<double>& Ra_v) {
		for (size_t q = 0; q < N_free; q++) *Ra_free[q] = Ra_v[q];
		buildA();
	};
	/* A sweep moved an estimate when it changed by more than 1e-10 of
	 * max(1, |value|) */
	auto moved = [&](const std::vector<double>& Ra_a, const std::vector<double>& Ra_b) {
		for (size_t q = 0; q < N_free; q++)
			if (fabs(Ra_b[q] - Ra_a[q]) > 1e-10 * std::max(1.0, fabs(Ra_b[q]))) return true;
		return false;
	};

	/* Sweeps accelerated by squared extrapolation (Varadhan and Roland,
	 * Scand J Stat 2008, 35:335-353): from t0 two sweeps give t1 and t2,
	 * r = t1 - t0, v = t2 - 2 t1 + t0, a = -|r|/|v|; the point
	 * t0 - 2 a r + a^2 v, its weights rescaled, is followed by one sweep
	 * and taken only when that sweep ends below f(t2), else a is moved
	 * halfway towards -1 (plain sweeps) and tried again.  Along the flat
	 * valleys of components sharing a variable plain sweeps converge
	 * linearly at rates near 1; no step ever raises f */
	std::vector<double> T0, T1, T2, Tx;
	for (uint32_t l = N_off; l < nB; l++)
		if (!Na_wPat[l - N_off].empty()) rescale(l);
	gram();
	pathsAndLoadings();
	buildA();
	get(T0);
	for (;;) {
		R_f = sweep();
		get(T1);
		if (N_sweep >= N_maxSweep || !moved(T0, T1)) break;
		R_f = sweep();
		get(T2);
		if (N_sweep >= N_maxSweep || !moved(T1, T2)) break;
		const double R_f2 = R_f;
		double R_rr = 0.0, R_vv = 0.0;
		for (size_t q = 0; q < N_free; q++) {
			double r = T1[q] - T0[q], v = T2[q] - 2.0 * T1[q] + T0[q];
			R_rr += r * r;
			R_vv += v * v;
		}
		double R_a = R_vv > 0.0 ? -sqrt(R_rr / R_vv) : -1.0;
		bool B_took = false;
		while (R_a < -1.0 && N_sweep < N_maxSweep) {
			Tx.resize(N_free);
			for (size_t q = 0; q < N_free; q++) {
				double r = T1[q] - T0[q], v = T2[q] - 2.0 * T1[q] + T0[q];
				Tx[q] = T0[q] - 2.0 * R_a * r + R_a * R_a * v;
			}
			put(Tx);
			for (uint32_t l = N_off; l < nB; l++)
				if (!Na_wPat[l - N_off].empty()) rescale(l);
			double R_fx = sweep();
			if (R_fx <= R_f2) {
				R_f = R_fx;
				B_took = true;
				break;
			}
			R_a = 0.5 * (R_a - 1.0);
		}
		if (!B_took) {
			put(T2);
			R_f = R_f2;
			gram();
		}
		get(T0);
		if (N_sweep >= N_maxSweep) break;
	}
	gram();
	R_f = criterion();

	/* Fit measures */
	uint32_t nW = 0, nL = 0;
	for (auto& L : Na_wPat) nW += (uint32_t)L.size();
	for (auto& L : Na_cFree) nL += (uint32_t)L.size();
	const double R_T = (double)nW + Na_bPat.size() + nL, R_NJ = (double)N * J;
	double R_fitv = 1.0 - R_f / R_psi;
	double R_afit = R_NJ > R_T ? 1.0 - (1.0 - R_fitv) * R_NJ / (R_NJ - R_T) : KORVAN_NAN;
	const bool B_r2 = OPTION()->B_verbose == 1;
	float* Ra_mR2 = NULL;
	float* Ra_lR2 = NULL;
	if (B_r2) {
		scores();
		Ra_mR2 = new float[J];
		Ra_lR2 = new float[nB];
		for (uint32_t j = 0; j < J; j++) {
			if (!B_load) { Ra_mR2[j] = (float)KORVAN_NAN; continue; }
			for (uint32_t i = 0; i < N; i++) Ra_fit[i] = 0.0;
			for (uint32_t k = 0; k < nB; k++)
				if (C[j][k] != 0.0)
					for (uint32_t i = 0; i < N; i++) Ra_fit[i] += C[j][k] * F[k][i];
			Ra_mR2[j] = (float)(ss(Ra_fit.data(), N) / ss(Zs[j], N));
		}
		for (uint32_t t = 0; t < nB; t++) {
			for (uint32_t i = 0; i < N; i++) Ra_fit[i] = 0.0;
			for (uint32_t k = 0; k < nB; k++)
				if (B[t][k] != 0.0)
					for (uint32_t i = 0; i < N; i++) Ra_fit[i] += B[t][k] * F[k][i];
			Ra_lR2[t] = (float)(ss(Ra_fit.data(), N) / ss(F[t], N));
		}
	}

	/* Orientation: a component's sign is not identified (flipping its free
	 * weights and every free path and loading touching it leaves f as it
	 * is), so the converged sign would follow the start; each component
	 * with free weights is turned so that its score goes with its own
	 * manifest variables (componentTurns), a rule that holds for weights
	 * of mixed signs too */
	for (uint32_t i = 0; i < n; i++) {
		uint32_t l = N_off + i;
		const std::vector<int>& P = Na_wPat[i];
		if (P.empty()) continue;
		if (!componentTurns(ZZ, W, l, P, J)) continue;
		bool B_fixedFree = true;
		for (uint32_t j = 0; j < J; j++)
			if (M_W0[l][j] != GESCA_FREE && M_W0[l][j] != 0.0) B_fixedFree = false;
		for (uint32_t k = 0; k < nB; k++)
			if ((M_B0[l][k] != GESCA_FREE && M_B0[l][k] != 0.0 && k != l) ||
				(M_B0[k][l] != GESCA_FREE && M_B0[k][l] != 0.0 && k != l)) B_fixedFree = false;
		for (uint32_t j = 0; j < C.r; j++)
			if (M_C0[j][l] != GESCA_FREE && M_C0[j][l] != 0.0) B_fixedFree = false;
		if (!B_fixedFree) continue;
		for (int j : P) W[l][j] = -W[l][j];
		for (uint32_t k = 0; k < nB; k++) {
			if (M_B0[l][k] == GESCA_FREE) B[l][k] = -B[l][k];
			if (M_B0[k][l] == GESCA_FREE) B[k][l] = -B[k][l];
		}
		for (uint32_t j = 0; j < C.r; j++)
			if (M_C0[j][l] == GESCA_FREE) C[j][l] = -C[j][l];
	}

	float* Ra_w = new float[nW > 0 ? nW : 1];
	float* Ra_b = new float[Na_bPat.empty() ? 1 : Na_bPat.size()];
	float* Ra_c = new float[J > 0 ? J : 1]();
	uint32_t q = 0;
	for (uint32_t i = 0; i < n; i++)
		for (int j : Na_wPat[i]) Ra_w[q++] = (float)W[N_off + i][j];
	for (size_t p = 0; p < Na_bPat.size(); p++)
		Ra_b[p] = (float)B[Na_bPat[p] / nB][Na_bPat[p] % nB];
	q = 0;
	if (B_load)
		for (uint32_t j = 0; j < J; j++)
			for (int l : Na_cPat[j])
				if (q < J) Ra_c[q++] = (float)C[j][l];
	delete Mp_zs;

	{
		std::lock_guard<std::mutex> H_lock(H_permInsertSync);
		Xp_res->fit.push_back((float)R_fitv);
		Xp_res->afit.push_back((float)R_afit);
		Xp_res->weights.push_back(Ra_w);
		Xp_res->paths.push_back(Ra_b);
		Xp_res->loadings.push_back(Ra_c);
		if (B_r2) {
			Xp_res->manifestR2.push_back(Ra_mR2);
			Xp_res->latentR2.push_back(Ra_lR2);
		}
	}
	return N_sweep;
}

} // namespace PRAXEL
