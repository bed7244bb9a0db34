// GeSCA fit (see analyses/gesca.h).
//
// Criterion: f = ||Psi - A F||^2 + lambda_B sum(free paths^2) +
// lambda_W sum(free weights^2), Psi = V Zs, F = W Zs, A = [C; B] and
// V = [I; W] with loadings, A = B and V = W without.  The weight step works
// on the Gram matrix Zs Zs' (formed once), so one sweep costs
// O((J + nB) J) besides the O(nnz(W) N) component scores; the residual
// A W - V is formed once per sweep and updated by a rank-one change after
// each component.
#include "analyses/gesca.h"
#include "analyses/quintar.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/random.h"
#include "utils/matrices/sym.h"

#include <cmath>

namespace PRAXEL {

std::mutex H_permInsertSync;
static std::mutex H_gescaStart;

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
	{
		std::lock_guard<std::mutex> H_lock(H_gescaStart);
		for (uint32_t i = 0; i < n; i++)
			for (int j : Na_wPat[i]) W[N_off + i][j] = qzUnifrand();
		for (int p : Na_bPat) B[p / nB][p % nB] = qzUnifrand();
		if (B_load)
			for (uint32_t j = 0; j < J; j++)
				for (int l : Na_cPat[j]) C[j][l] = qzUnifrand();
	}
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
	double R_zss = 0.0;
	for (uint32_t j = 0; j < J; j++) R_zss += ZZ[j][j];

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
	scores();

	std::vector<double> Ra_h(nA), Ra_g(J), Ra_rhs, Ra_fit(N);
	double R_prev = 1e15, R_f = 0.0, R_psi = 0.0;
	unsigned N_sweep = 0;
	const bool B_verb = OPTION()->B_verbose != 0;
	for (;;) {
		/* Weight sweep */
		for (uint32_t r = 0; r < nA; r++)
			for (uint32_t j = 0; j < J; j++) {
				double R_s = -Vget(r, j);
				for (uint32_t k = 0; k < nB; k++)
					if (A[r][k] != 0.0) R_s += A[r][k] * W[k][j];
				R[r][j] = R_s;
			}
		double R_penW = 0.0;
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
			cSymMatrix M_s(G);
			Ra_rhs.assign(G, 0.0);
			for (uint32_t a = 0; a < G; a++) {
				const double* Ra_zz = ZZ[P[a]];
				for (uint32_t b = 0; b <= a; b++)
					M_s.get()[a][b] = R_hh * Ra_zz[P[b]] + (a == b ? R_lamW : 0.0);
				double R_s = 0.0;
				for (uint32_t j = 0; j < J; j++) R_s += Ra_zz[j] * Ra_g[j];
				Ra_rhs[a] = R_s;
			}
			cSymMatrix* Mp_si = M_s.inv();
			if (!Mp_si || Mp_si->row() != G || std::isnan(Mp_si->get()[0][0]))
				__halt(S_fn, "X: component [%d] has a constant data row or a singular weight "
					"normal matrix", (int)(l - N_off + 1));
			cVector V_rhs(Ra_rhs.data(), G, 1);
			cVector V_w = *Mp_si * V_rhs;
			delete Mp_si;
			double* Ra_nw = V_w.get();
			/* ||w'K||^2 = w' KK' w */
			double R_uu = 0.0;
			for (uint32_t a = 0; a < G; a++)
				for (uint32_t b = 0; b < G; b++) R_uu += Ra_nw[a] * ZZ[P[a]][P[b]] * Ra_nw[b];
			double R_sc = sqrt(N / R_uu);
			for (uint32_t a = 0; a < G; a++) {
				double w = Ra_nw[a] * R_sc, d = w - W[l][P[a]];
				W[l][P[a]] = w;
				R_penW += w * w;
				for (uint32_t r = 0; r < nA; r++)
					if (Ra_h[r] != 0.0) R[r][P[a]] -= Ra_h[r] * d;
			}
		}
		scores();
		/* Loadings without ridge, then paths with lambda_B */
		auto solveRows = [&](const std::vector<uint32_t>& Q, const double* Ra_y, double R_lam,
			double* Ra_dst) -> double {
			const uint32_t G = (uint32_t)Q.size();
			cSymMatrix M_g(G);
			Ra_rhs.assign(G, 0.0);
			for (uint32_t a = 0; a < G; a++) {
				const double* Ra_fa = F[Q[a]];
				for (uint32_t b = 0; b <= a; b++) {
					const double* Ra_fb = F[Q[b]];
					double R_s = 0.0;
					for (uint32_t i = 0; i < N; i++) R_s += Ra_fa[i] * Ra_fb[i];
					M_g.get()[a][b] = R_s + (a == b ? R_lam : 0.0);
				}
				double R_s = 0.0;
				for (uint32_t i = 0; i < N; i++) R_s += Ra_fa[i] * Ra_y[i];
				Ra_rhs[a] = R_s;
			}
			cVector V_rhs(Ra_rhs.data(), G, 1);
			cVector V_c = mldivide(M_g, V_rhs);
			if (V_c.size() != G)
				__halt(S_fn, "X: singular normal matrix of the loadings or paths");
			double R_pen = 0.0;
			for (uint32_t a = 0; a < G; a++) {
				Ra_dst[Q[a]] = V_c.get()[a];
				R_pen += V_c.get()[a] * V_c.get()[a];
			}
			return R_pen;
		};
		for (uint32_t j = 0; j < C.r; j++)
			if (!Na_cFree[j].empty()) solveRows(Na_cFree[j], Zs[j], 0.0, C[j]);
		double R_penB = 0.0;
		for (uint32_t t = 0; t < nB; t++)
			if (!Na_bFree[t].empty()) R_penB += solveRows(Na_bFree[t], F[t], R_lamB, B[t]);
		buildA();
		/* f from the residual rows Psi_r - A_r F */
		double R_res = 0.0;
		R_psi = 0.0;
		for (uint32_t r = 0; r < nA; r++) {
			const double* Ra_psi = r < N_vOff ? Zs[r] : F[r - N_vOff];
			for (uint32_t i = 0; i < N; i++) Ra_fit[i] = Ra_psi[i];
			for (uint32_t k = 0; k < nB; k++) {
				double a = A[r][k];
				if (a == 0.0) continue;
				const double* Ra_fk = F[k];
				for (uint32_t i = 0; i < N; i++) Ra_fit[i] -= a * Ra_fk[i];
			}
			R_res += ss(Ra_fit.data(), N);
			R_psi += ss(Ra_psi, N);
		}
		R_f = R_res + R_lamB * R_penB + R_lamW * R_penW;
		N_sweep++;
		double R_imp = R_prev - R_f;
		if (B_verb) __verbose(0, S_fn, "[%d] th iteration, f [%g], imp [%g]\n", (int)N_sweep, R_f, R_imp);
		if (N_sweep >= 5000 || !(R_imp > 0.001)) break;
		R_prev = R_f;
	}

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
	 * is); turn each component with free weights so that they sum to >= 0 */
	for (uint32_t i = 0; i < n; i++) {
		uint32_t l = N_off + i;
		const std::vector<int>& P = Na_wPat[i];
		if (P.empty()) continue;
		double R_sum = 0.0;
		for (int j : P) R_sum += W[l][j];
		if (R_sum >= 0.0) continue;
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
