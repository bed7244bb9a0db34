// QUINTAR model fits: family functions, symmetric solves, the
// single-phenotype penalised GLM fit and the multi-phenotype fit.
//
// A pathway score is the weighted sum of its genes' collapsed rows, kept at
// mean square 1; the phenotype is regressed on all scores.  Weights (ridge
// lambda_G) and intercept + coefficients (ridge lambda_P) are refitted in
// turn by reweighted least squares until the L1 change of all parameters is
// at most --prothr.  Costs per pass: sum over pathways of |p|^2 N for the
// weight systems (|p| N under the normal family, whose Gram matrices are
// formed once per fit) and (K+1)^2 N for the coefficient system.  The
// products are vectorised row kernels (AVX2 where the machine has it, the
// same bits either way), four dot products per read of a row.
#include "analyses/quintar.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/random.h"
#include "utils/rowops.h"
#include "utils/matrices/diag.h"

#include <cmath>
#include <mutex>

namespace PRAXEL {

/* Starting weights of one fit come from the program's generator in one
 * hold, so that concurrent fits take their draws one fit at a time */
static std::mutex H_quintarStart;

cVector getmu(const cVector& V_eta, unsigned N_family)
{
	uint32_t N = V_eta.size();
	cVector V_mu(N);
	const double* Ra_e = V_eta.get();
	double* Ra_m = V_mu.get();
	if (N_family == QUINTAR_BINOMIAL) {
		/* 1/(1+e^-eta): no overflow for large eta; e^-eta = inf gives 0 */
		for (uint32_t i = 0; i < N; i++) Ra_m[i] = 1.0 / (1.0 + exp(-Ra_e[i]));
	} else
		for (uint32_t i = 0; i < N; i++) Ra_m[i] = Ra_e[i];
	return V_mu;
}

cVector getvmu(const cVector& V_mu, unsigned N_family)
{
	uint32_t N = V_mu.size();
	cVector V_v(N);
	const double* Ra_m = V_mu.get();
	double* Ra_v = V_v.get();
	if (N_family == QUINTAR_BINOMIAL) {
		for (uint32_t i = 0; i < N; i++) {
			double m = Ra_m[i];
			if (m < 0.0001) m += 0.0001;
			else if (m == 1.0) m -= 0.0001;
			Ra_v[i] = m * (1.0 - m);
		}
	} else
		for (uint32_t i = 0; i < N; i++) Ra_v[i] = 1.0;
	return V_v;
}

double getqi(const double* Ra_y, const double* Ra_mu, uint32_t N_sz, unsigned N_family)
{
	double R_q = 0.0;
	if (N_family == QUINTAR_BINOMIAL) {
		/* y log mu + (1-y) log(1-mu); a term of weight 0 is skipped so that
		 * a mean of exactly 0 or 1 matching its outcome adds 0, not NaN */
		for (uint32_t i = 0; i < N_sz; i++) {
			double y = Ra_y[i], m = Ra_mu[i];
			if (y != 0.0) R_q += y * log(m);
			if (y != 1.0) R_q += (1.0 - y) * log(1.0 - m);
		}
	} else
		for (uint32_t i = 0; i < N_sz; i++) {
			double d = Ra_y[i] - Ra_mu[i];
			R_q -= 0.5 * d * d;
		}
	return R_q;
}

namespace {

/* Working state shared by both fits */
struct xQuintarStart
{
	uint32_t	N, K, T;
	cStdMatrix	W;	/* genes x pathways */
	cStdMatrix	S;	/* pathways x samples, rows at mean square 1 */
};


/* Row kernels of the passes (the weight and coefficient systems are nothing
 * but dot products and scaled sums of rows), compiled for the baseline and
 * for AVX2 on the same four-lane vectors, so both give the same bits */
KORVAN_ROWOP void residualBody(double* Ra_r, const double* Ra_z, double R_a, const double* Ra_f, double R_b,
	const double* Ra_s, uint32_t N)
{
	const xRowV4 X_a = rowBc4(R_a), X_b = rowBc4(R_b);
	uint32_t i = 0;
	for (; i + 4 <= N; i += 4)
		rowSt4(Ra_r + i, ((rowLd4(Ra_z + i) - X_a) - rowLd4(Ra_f + i)) + X_b * rowLd4(Ra_s + i));
	for (; i < N; i++) Ra_r[i] = ((Ra_z[i] - R_a) - Ra_f[i]) + R_b * Ra_s[i];
}

/* Four dot products of rows a0..a3 with b, b read once */
KORVAN_ROWOP void dot4Body(const double* const* Ra_a, const double* Ra_b, uint32_t N, double* Ra_out)
{
	xRowV4 X_0 = rowBc4(0.0), X_1 = X_0, X_2 = X_0, X_3 = X_0;
	uint32_t i = 0;
	for (; i + 4 <= N; i += 4) {
		xRowV4 X_bv = rowLd4(Ra_b + i);
		X_0 += rowLd4(Ra_a[0] + i) * X_bv;
		X_1 += rowLd4(Ra_a[1] + i) * X_bv;
		X_2 += rowLd4(Ra_a[2] + i) * X_bv;
		X_3 += rowLd4(Ra_a[3] + i) * X_bv;
	}
	double R_s[4] = { rowHsum4(X_0), rowHsum4(X_1), rowHsum4(X_2), rowHsum4(X_3) };
	for (; i < N; i++)
		for (int k = 0; k < 4; k++) R_s[k] += Ra_a[k][i] * Ra_b[i];
	for (int k = 0; k < 4; k++) Ra_out[k] = R_s[k];
}

double dotBase(const double* Ra_a, const double* Ra_b, uint32_t N) { return rowDot(Ra_a, Ra_b, N); }
__attribute__((target("avx2")))
double dotAvx2(const double* Ra_a, const double* Ra_b, uint32_t N) { return rowDot(Ra_a, Ra_b, N); }
void axpyBase(double* Ra_y, const double* Ra_x, double R_a, uint32_t N) { rowAxpy(Ra_y, Ra_x, R_a, N); }
__attribute__((target("avx2")))
void axpyAvx2(double* Ra_y, const double* Ra_x, double R_a, uint32_t N) { rowAxpy(Ra_y, Ra_x, R_a, N); }
void residualBase(double* Ra_r, const double* Ra_z, double R_a, const double* Ra_f, double R_b,
	const double* Ra_s, uint32_t N) { residualBody(Ra_r, Ra_z, R_a, Ra_f, R_b, Ra_s, N); }
__attribute__((target("avx2")))
void residualAvx2(double* Ra_r, const double* Ra_z, double R_a, const double* Ra_f, double R_b,
	const double* Ra_s, uint32_t N) { residualBody(Ra_r, Ra_z, R_a, Ra_f, R_b, Ra_s, N); }
void dot4Base(const double* const* Ra_a, const double* Ra_b, uint32_t N, double* Ra_out)
{
	dot4Body(Ra_a, Ra_b, N, Ra_out);
}
__attribute__((target("avx2")))
void dot4Avx2(const double* const* Ra_a, const double* Ra_b, uint32_t N, double* Ra_out)
{
	dot4Body(Ra_a, Ra_b, N, Ra_out);
}

double dot(const double* Ra_a, const double* Ra_b, uint32_t N)
{
	return rowopsAvx2() ? dotAvx2(Ra_a, Ra_b, N) : dotBase(Ra_a, Ra_b, N);
}

/* y += a x */
void axpy(double* Ra_y, const double* Ra_x, double R_a, uint32_t N)
{
	if (rowopsAvx2()) axpyAvx2(Ra_y, Ra_x, R_a, N);
	else axpyBase(Ra_y, Ra_x, R_a, N);
}

/* r = z - a - f + b s: the partial residual of one pathway */
void residual(double* Ra_r, const double* Ra_z, double R_a, const double* Ra_f, double R_b, const double* Ra_s,
	uint32_t N)
{
	if (rowopsAvx2()) residualAvx2(Ra_r, Ra_z, R_a, Ra_f, R_b, Ra_s, N);
	else residualBase(Ra_r, Ra_z, R_a, Ra_f, R_b, Ra_s, N);
}

/* Ra_out[j] = a_j . b for N_a rows a_j, four rows per read of b */
void dots(const double* const* Ra_a, uint32_t N_a, const double* Ra_b, uint32_t N, double* Ra_out)
{
	bool B_avx = rowopsAvx2();
	uint32_t j = 0;
	for (; j + 4 <= N_a; j += 4) {
		if (B_avx) dot4Avx2(Ra_a + j, Ra_b, N, Ra_out + j);
		else dot4Base(Ra_a + j, Ra_b, N, Ra_out + j);
	}
	for (; j < N_a; j++) Ra_out[j] = dot(Ra_a[j], Ra_b, N);
}

/* Sets row p of S to the weighted sum of the pathway's gene rows */
void scorePathway(const cStdMatrix& M_X, const std::vector<int32_t>& Na_g, const double* Ra_w,
	double* Ra_s, uint32_t N)
{
	for (uint32_t i = 0; i < N; i++) Ra_s[i] = 0.0;
	for (size_t g = 0; g < Na_g.size(); g++) axpy(Ra_s, M_X[Na_g[g]], Ra_w[g], N);
}

double rowSS(const double* Ra_v, uint32_t N)
{
	return dot(Ra_v, Ra_v, N);
}

void randomStart(const char* S_fn, const cStdMatrix& M_X, uint32_t N_samp, uint32_t N_gene,
	const vvInt32& Na_pw, xQuintarStart& X)
{
	if (M_X.col() != N_samp || M_X.row() != N_gene) __halt(S_fn, "SYSERR: Dimension error M_Xt");
	X.N = N_samp;
	X.K = (uint32_t)Na_pw.size();
	X.T = 0;
	for (auto& L : Na_pw) X.T += (uint32_t)L.size();
	X.W.init(N_gene, X.K);
	X.S.init(X.K, N_samp);
	{
		std::lock_guard<std::mutex> H_lock(H_quintarStart);
		for (uint32_t p = 0; p < X.K; p++)
			for (int32_t g : Na_pw[p]) X.W[g][p] = qzUnifrand();
	}
	std::vector<double> Ra_w;
	for (uint32_t p = 0; p < X.K; p++) {
		Ra_w.clear();
		for (int32_t g : Na_pw[p]) Ra_w.push_back(X.W[g][p]);
		double* Ra_s = X.S[p];
		scorePathway(M_X, Na_pw[p], Ra_w.data(), Ra_s, X.N);
		double R_sc = sqrt(X.N / rowSS(Ra_s, X.N));
		for (uint32_t i = 0; i < X.N; i++) Ra_s[i] *= R_sc;
	}
}

bool pathwayHasGenes(const vStr& Sa_names, const mPathwayGenes& Xm_map, uint32_t p)
{
	if (p >= Sa_names.size()) return false;
	auto it = Xm_map.find(Sa_names[p]);
	return it != Xm_map.end() && !it->second.empty();
}

double checkedThreshold(const char* S_fn)
{
	double R_thr = OPTION()->R_prothr;
	if (!(R_thr >= 1e-8)) __halt(S_fn, "Too strict or invalid QUINTAR threshold [%g] given", R_thr);
	return R_thr;
}

timespec passStart()
{
	timespec X_t;
	clock_gettime(CLOCK_MONOTONIC, &X_t);
	return X_t;
}

/* The cap was reached: the intercepts become NaN, so does the deviance */
void capped(std::vector<double>& Ra_a)
{
	for (double& a : Ra_a) a = KORVAN_NAN;
}

/* L1 distance of the parameter vectors */
double l1Change(const std::vector<double>& Ra_cur, const std::vector<double>& Ra_prev)
{
	double R_crit = 0.0;
	for (size_t j = 0; j < Ra_cur.size(); j++) R_crit += fabs(Ra_cur[j] - Ra_prev[j]);
	return R_crit;
}

void verboseCrit(const char* S_fn, double R_lamG, double R_lamP, double R_crit,
	const timespec& X_t0)
{
	if (!OPTION()->B_verbose) return;
	timespec X_t1 = passStart();
	double R_sec = (X_t1.tv_sec - X_t0.tv_sec) + 1e-9 * (X_t1.tv_nsec - X_t0.tv_nsec);
	char S_time[64];
	snprintf(S_time, sizeof(S_time), "%.3f s", R_sec);
	if (R_lamG != R_lamP)
		__verbose(1, S_fn, "lambda [%g,%g] crit [%g] [%s]\n", R_lamG, R_lamP, R_crit, S_time);
	else
		__verbose(1, S_fn, "lambda [%g] crit [%g] [%s]\n", R_lamG, R_crit, S_time);
}

/* Symmetric K x K matrix zero-filled */
inline cSymMatrix symZero(uint32_t N) { return cSymMatrix(N); }

/* Weights of all pathways in list order, into Ra_out */
void readWeights(const xQuintarStart& X, const vvInt32& Na_pw, double* Ra_out)
{
	uint32_t t = 0;
	for (uint32_t p = 0; p < X.K; p++)
		for (int32_t g : Na_pw[p]) Ra_out[t++] = X.W[g][p];
}

/* Orientation of a pathway score.  Turning the signs of a pathway's
 * weights and of its coefficients for every phenotype leaves the fit as it
 * is, so the converged sign follows the random start; the fits therefore
 * turn each pathway so that its score goes with its own genes: the sum
 * over the genes of their inner products with the score (N times the sum
 * of the genes' correlations with it, on standardised rows) is positive.
 * Unlike the sum of the weights this does not hinge on the weights of
 * correlated genes, whose signs may be mixed.  A sum that vanishes against
 * its terms (genes that cancel) leaves the weight largest in magnitude
 * (the first of equals) positive.  True when pathway p is to be turned */
bool pathwayTurns(const cStdMatrix& M_X, const std::vector<int32_t>& L, const xQuintarStart& X,
	uint32_t p)
{
	const double* Ra_s = X.S[p];
	double R_sum = 0.0, R_abs = 0.0;
	for (int32_t g : L) {
		double R_d = dot(M_X[g], Ra_s, X.N);
		R_sum += R_d;
		R_abs += fabs(R_d);
	}
	if (fabs(R_sum) > 1e-12 * R_abs) return R_sum < 0.0;
	double R_big = 0.0;
	for (int32_t g : L)
		if (fabs(X.W[g][p]) > fabs(R_big)) R_big = X.W[g][p];
	return R_big < 0.0;
}

/* Turns the weights and the score of every pathway that pathwayTurns()
 * names; Fn_coef(p) turns its coefficients */
template <typename F>
void orientPathways(const cStdMatrix& M_X, const vvInt32& Na_pw, xQuintarStart& X, F Fn_coef)
{
	for (uint32_t p = 0; p < X.K; p++) {
		if (Na_pw[p].empty() || !pathwayTurns(M_X, Na_pw[p], X, p)) continue;
		for (int32_t g : Na_pw[p]) X.W[g][p] = -X.W[g][p];
		double* Ra_s = X.S[p];
		for (uint32_t i = 0; i < X.N; i++) Ra_s[i] = -Ra_s[i];
		Fn_coef(p);
	}
}

} // namespace

int run_QUINTAR(double R_lamG, double R_lamP, const cStdMatrix& M_X, const cStdMatrix& M_Y,
	const vvInt32& Na_link, uint32_t N_samp, const std::vector<int32_t>& Na_family,
	uint32_t N_gene, const vStr& Sa_pwNames, const mPathwayGenes& Xm_pwMap,
	const vvInt32& Na_pw, double* Ra_coef, double* Ra_weight, double* Rp_dev, unsigned N_cap)
{
	static const char* S_fn = "run_QUINTAR";
	xQuintarStart X;
	randomStart(S_fn, M_X, N_samp, N_gene, Na_pw, X);
	const uint32_t N = X.N, K = X.K, T = X.T, P = M_Y.row();

	/* Least-squares start without intercept */
	std::vector<double> Ra_a(P), Ra_B((size_t)P * K);
	std::vector<cVector> Va_z(P), Va_v(P);
	cSymMatrix M_ss = X.S.Mt();
	cSymMatrix* Mp_ssi = M_ss.inv();
	if (!Mp_ssi || Mp_ssi->row() == 0) {
		delete Mp_ssi;
		if (Rp_dev) *Rp_dev = KORVAN_NAN;
		return -1;
	}
	for (uint32_t k = 0; k < P; k++) {
		cVector V_y(M_Y[k], N, 1);
		cVector V_sy = X.S * V_y;
		cVector V_b = *Mp_ssi * V_sy;
		double R_m = 0.0;
		for (uint32_t i = 0; i < N; i++) R_m += M_Y[k][i];
		Ra_a[k] = R_m / N;
		for (uint32_t p = 0; p < K; p++) Ra_B[k * K + p] = V_b.get()[p];
		cVector V_eta = X.S.tV(V_b);
		if (V_eta.size() != N) __halt(S_fn, "SYSERR: Unexpected V_lp size");
		V_eta += Ra_a[k];
		cVector V_mu = getmu(V_eta, Na_family[k]);
		Va_v[k] = getvmu(V_mu, Na_family[k]);
		if (fabs(Va_v[k].get()[0]) > 100000 && OPTION()->B_verbose == 1) printf("Too large V!\n");
		Va_z[k] = cVector(N);
		for (uint32_t i = 0; i < N; i++)
			Va_z[k].get()[i] = V_eta.get()[i] + (M_Y[k][i] - V_mu.get()[i]) / Va_v[k].get()[i];
	}
	delete Mp_ssi;

	double R_thr = checkedThreshold(S_fn);
	const uint32_t N_par = T + P + P * K;
	std::vector<double> Ra_prev(N_par, 0.0), Ra_cur(N_par, 0.0);
	for (uint32_t k = 0; k < P; k++) Ra_prev[T + k] = 1.0;
	for (uint32_t j = 0; j < P * K; j++) Ra_prev[T + P + j] = Ra_B[j];

	auto fail = [&]() { if (Rp_dev) *Rp_dev = KORVAN_NAN; return -1; };
	std::vector<double> Ra_r(N), Ra_acc, Ra_rhs, Ra_new(N), Ra_xv, Ra_dot;
	std::vector<const double*> Ra_rows;
	/* Per phenotype the linear fit sum_q B_k[q] S_q, kept up to date as the
	 * scores change, so that a partial residual costs O(N), not O(K N) */
	std::vector<std::vector<double>> Ra_fit(P, std::vector<double>(N));
	std::vector<std::vector<double>> Ra_gramCache((size_t)P * K);
	/* Coefficient system: rows 1, S_1 .. S_K, each scaled by the IRLS
	 * weights (binomial family; the normal family's weights are 1) */
	cStdMatrix M_av(K + 1, N);
	std::vector<const double*> Ra_rowA(K + 1), Ra_rowAv(K + 1);
	std::vector<double> Ra_one(N, 1.0), Ra_mlhs((size_t)(K + 1) * (K + 1)), Ra_mrhs(K + 1);
	Ra_rowA[0] = Ra_one.data();
	for (uint32_t p = 0; p < K; p++) Ra_rowA[p + 1] = X.S[p];
	int N_res = 0;
	for (unsigned N_it = 0;; ) {
		timespec X_t0 = passStart();
		if (N_it == N_cap) {
			capped(Ra_a);
			N_res = 0;
			break;
		}
		for (uint32_t k = 0; k < P; k++) {
			double* Ra_f = Ra_fit[k].data();
			for (uint32_t i = 0; i < N; i++) Ra_f[i] = 0.0;
			for (uint32_t q = 0; q < K; q++) axpy(Ra_f, X.S[q], Ra_B[k * K + q], N);
		}
		/* Weights, pathway by pathway, against the partial residual */
		for (uint32_t p = 0; p < K; p++) {
			if (!pathwayHasGenes(Sa_pwNames, Xm_pwMap, p)) continue;
			const std::vector<int32_t>& L = Na_pw[p];
			const uint32_t G = (uint32_t)L.size();
			Ra_acc.assign(G, 0.0);
			Ra_xv.resize((size_t)G * N);
			Ra_dot.resize(G);
			/* the new score row, the sum of the phenotypes' scaled scores */
			for (uint32_t i = 0; i < N; i++) Ra_new[i] = 0.0;
			bool B_any = false;
			for (uint32_t k = 0; k < P; k++) {
				if (!Na_link[k][p]) continue;
				const double* Ra_v = Va_v[k].get();
				const double* Ra_sp = X.S[p];
				double b = Ra_B[k * K + p];
				residual(Ra_r.data(), Va_z[k].get(), Ra_a[k], Ra_fit[k].data(), b, Ra_sp, N);
				/* Xp D Xp' and Xp D r: G(G+1)/2 + G dot products; under the
				 * normal family D = I and Xp Xp' is formed once per fit */
				const bool B_unitV = Na_family[k] != QUINTAR_BINOMIAL;
				std::vector<double>& Ra_gram = Ra_gramCache[(size_t)k * K + p];
				Ra_rows.resize(G);
				for (uint32_t g = 0; g < G; g++) Ra_rows[g] = B_unitV ? M_X[L[g]] : &Ra_xv[(size_t)g * N];
				if (!B_unitV || Ra_gram.empty()) {
					Ra_gram.assign((size_t)G * G, 0.0);
					if (!B_unitV)
						for (uint32_t g = 0; g < G; g++) {
							const double* Ra_x = M_X[L[g]];
							double* Ra_d = &Ra_xv[(size_t)g * N];
							for (uint32_t i = 0; i < N; i++) Ra_d[i] = Ra_x[i] * Ra_v[i];
						}
					/* row h of the lower triangle: (D x_g) . x_h for g >= h */
					for (uint32_t h = 0; h < G; h++) {
						dots(Ra_rows.data() + h, G - h, M_X[L[h]], N, Ra_dot.data());
						for (uint32_t g = h; g < G; g++) Ra_gram[(size_t)g * G + h] = Ra_dot[g - h];
					}
				}
				cSymMatrix M_sys(G);
				double** Ra_m = M_sys.get();
				Ra_rhs.assign(G, 0.0);
				dots(Ra_rows.data(), G, Ra_r.data(), N, Ra_dot.data());
				for (uint32_t g = 0; g < G; g++) {
					for (uint32_t h = 0; h <= g; h++)
						Ra_m[g][h] = b * b * Ra_gram[(size_t)g * G + h] + (g == h ? R_lamG : 0.0);
					Ra_rhs[g] = b * Ra_dot[g];
				}
				cVector V_rhs(Ra_rhs.data(), G, 1);
				cVector V_w = mldivide(M_sys, V_rhs);
				if (V_w.size() != G) return fail();
				double* Ra_w = V_w.get();
				scorePathway(M_X, L, Ra_w, Ra_r.data(), N);
				double R_sc = sqrt(N / rowSS(Ra_r.data(), N));
				for (uint32_t g = 0; g < G; g++) Ra_acc[g] += Ra_w[g] * R_sc;
				axpy(Ra_new.data(), Ra_r.data(), R_sc, N);
				B_any = true;
			}
			if (!B_any) continue;
			for (uint32_t g = 0; g < G; g++) X.W[L[g]][p] = Ra_acc[g];
			/* the fits move by b (S_new - S_old); Ra_r holds the change */
			double* Ra_sp = X.S[p];
			for (uint32_t i = 0; i < N; i++) {
				Ra_r[i] = Ra_new[i] - Ra_sp[i];
				Ra_sp[i] = Ra_new[i];
			}
			for (uint32_t k = 0; k < P; k++) axpy(Ra_fit[k].data(), Ra_r.data(), Ra_B[k * K + p], N);
		}
		/* Intercept and coefficients: one penalised system per phenotype,
		 * A D A' + lambda_P I and A D z over A = (1, S_1 .. S_K) */
		for (uint32_t k = 0; k < P; k++) {
			const double* Ra_v = Va_v[k].get();
			const bool B_unitV = Na_family[k] != QUINTAR_BINOMIAL;
			for (uint32_t p = 0; p <= K; p++) {
				if (B_unitV) { Ra_rowAv[p] = Ra_rowA[p]; continue; }
				double* Ra_d = M_av[p];
				const double* Ra_x = Ra_rowA[p];
				for (uint32_t i = 0; i < N; i++) Ra_d[i] = Ra_x[i] * Ra_v[i];
				Ra_rowAv[p] = Ra_d;
			}
			for (uint32_t q = 0; q <= K; q++)
				dots(Ra_rowAv.data() + q, K + 1 - q, Ra_rowA[q], N, Ra_mlhs.data() + (size_t)q * (K + 1));
			dots(Ra_rowAv.data(), K + 1, Va_z[k].get(), N, Ra_mrhs.data());
			cSymMatrix M_m(K + 1);
			double** Ra_m = M_m.get();
			for (uint32_t q = 0; q <= K; q++)
				for (uint32_t p = q; p <= K; p++) Ra_m[p][q] = Ra_mlhs[(size_t)q * (K + 1) + p - q];
			M_m.addDiag(R_lamP);
			cVector V_rhs(Ra_mrhs.data(), K + 1, 1);
			cVector V_s = mldivide(M_m, V_rhs);
			if (V_s.size() != K + 1) return fail();
			const double* Ra_s = V_s.get();
			Ra_a[k] = Ra_s[0];
			for (uint32_t p = 0; p < K; p++) Ra_B[k * K + p] = Ra_s[p + 1];
			/* eta = a + sum_p B_p S_p, then the IRLS weights and response */
			cVector V_eta(N);
			double* Ra_e = V_eta.get();
			for (uint32_t i = 0; i < N; i++) Ra_e[i] = Ra_s[0];
			for (uint32_t p = 0; p < K; p++) axpy(Ra_e, X.S[p], Ra_s[p + 1], N);
			cVector V_mu = getmu(V_eta, Na_family[k]);
			Va_v[k] = getvmu(V_mu, Na_family[k]);
			for (uint32_t i = 0; i < N; i++)
				Va_z[k].get()[i] = Ra_e[i] + (M_Y[k][i] - V_mu.get()[i]) / Va_v[k].get()[i];
		}
		/* L1 change of all parameters */
		readWeights(X, Na_pw, Ra_cur.data());
		for (uint32_t k = 0; k < P; k++) Ra_cur[T + k] = Ra_a[k];
		for (uint32_t j = 0; j < P * K; j++) Ra_cur[T + P + j] = Ra_B[j];
		double R_crit = l1Change(Ra_cur, Ra_prev);
		if (std::isnan(R_crit)) return fail();
		Ra_prev = Ra_cur;
		bool B_conv = R_crit <= R_thr;
		if (B_conv) {
			orientPathways(M_X, Na_pw, X, [&](uint32_t p) {
				for (uint32_t k = 0; k < P; k++) Ra_B[k * K + p] = -Ra_B[k * K + p];
			});
			if (Ra_coef) for (uint32_t j = 0; j < P * K; j++) Ra_coef[j] = Ra_B[j];
			if (Ra_weight) readWeights(X, Na_pw, Ra_weight);
		}
		N_it++;
		if (B_conv) { N_res = (int)N_it; break; }
		verboseCrit(S_fn, R_lamG, R_lamP, R_crit, X_t0);
	}

	/* Deviance from the unscaled scores W'X */
	if (Rp_dev) {
		std::vector<double> Ra_w;
		cStdMatrix M_sc(K, N);
		for (uint32_t p = 0; p < K; p++) {
			Ra_w.clear();
			for (int32_t g : Na_pw[p]) Ra_w.push_back(X.W[g][p]);
			scorePathway(M_X, Na_pw[p], Ra_w.data(), M_sc[p], N);
		}
		double R_dev = 0.0;
		for (uint32_t k = 0; k < P; k++) {
			cVector V_b(&Ra_B[k * K], K, 1);
			cVector V_eta = M_sc.tV(V_b);
			V_eta += Ra_a[k];
			cVector V_mu = getmu(V_eta, Na_family[k]);
			R_dev += -2.0 * getqi(M_Y[k], V_mu.get(), N, Na_family[k]) + 0.00001;
		}
		*Rp_dev = R_dev;
	}
	return N_res;
}

int run_QUINTAR_multi(double R_lamG, double R_lamP, const cStdMatrix& M_X, const cStdMatrix& M_Y,
	uint32_t N_samp, uint32_t N_gene, const vStr& Sa_pwNames, const mPathwayGenes& Xm_pwMap,
	const vvInt32& Na_pw, double* Ra_coef, double* Ra_weight, cVector& V_var,
	cSymMatrix& M_resCov, double* Rp_dev, unsigned N_cap)
{
	static const char* S_fn = "run_QUINTAR_multi";
	xQuintarStart X;
	randomStart(S_fn, M_X, N_samp, N_gene, Na_pw, X);
	const uint32_t N = X.N, K = X.K, T = X.T, P = M_Y.row();
	auto fail = [&]() { if (Rp_dev) *Rp_dev = KORVAN_NAN; return -1; };

	/* B (K x P) = (SS')^-1 S Y'; a singular start system fails the fit */
	cSymMatrix M_ss = X.S.Mt();
	cStdMatrix M_sol = mldivide(M_ss, X.S);
	if (M_sol.row() != K) return fail();
	cStdMatrix M_B = M_sol.Mt(M_Y);
	std::vector<double> Ra_a(P);
	for (uint32_t k = 0; k < P; k++) {
		double R_m = 0.0;
		for (uint32_t i = 0; i < N; i++) R_m += M_Y[k][i];
		Ra_a[k] = R_m / N;
	}
	double R_thr = checkedThreshold(S_fn);
	const uint32_t N_par = T + P + K * P;
	std::vector<double> Ra_prev(N_par, 0.0), Ra_cur(N_par, 0.0);
	for (uint32_t k = 0; k < P; k++) Ra_prev[T + k] = 1.0;
	for (uint32_t p = 0; p < K; p++)
		for (uint32_t k = 0; k < P; k++) Ra_prev[T + P + p * P + k] = M_B[p][k];

	/* Eigendecompositions of Xp Xp' */
	std::vector<cVector> Va_e(K);
	std::vector<cStdMatrix> Ma_v(K);
	for (uint32_t p = 0; p < K; p++) {
		if (!pathwayHasGenes(Sa_pwNames, Xm_pwMap, p)) continue;
		std::vector<uint32_t> Na_rows(Na_pw[p].begin(), Na_pw[p].end());
		cStdMatrix M_xp = M_X.subsetPtr(Na_rows);
		cSymMatrix M_xx = M_xp.Mt();
		Ma_v[p].init(M_xx.row(), M_xx.row());
		Va_e[p] = M_xx.eigen(Ma_v[p]);
	}

	cStdMatrix M_A(K + 1, N), M_R0(P, N);
	for (uint32_t i = 0; i < N; i++) M_A[0][i] = 1.0;
	std::vector<double> Ra_rs(N), Ra_xr, Ra_w;
	cSymMatrix* Mp_minv = NULL;
	cSymMatrix M_m;
	int N_res = 0;
	for (unsigned N_it = 0;; ) {
		timespec X_t0 = passStart();
		if (N_it == N_cap) {
			capped(Ra_a);
			N_res = 0;
			break;
		}
		for (uint32_t k = 0; k < P; k++)
			for (uint32_t i = 0; i < N; i++) M_R0[k][i] = M_Y[k][i] - Ra_a[k];
		for (uint32_t p = 0; p < K; p++) {
			if (!pathwayHasGenes(Sa_pwNames, Xm_pwMap, p)) continue;
			const std::vector<int32_t>& L = Na_pw[p];
			const uint32_t G = (uint32_t)L.size();
			double R_s2 = 0.0;
			for (uint32_t k = 0; k < P; k++) R_s2 += M_B[p][k] * M_B[p][k];
			/* Sum over phenotypes of the residual without pathway p */
			for (uint32_t i = 0; i < N; i++) Ra_rs[i] = 0.0;
			for (uint32_t k = 0; k < P; k++) {
				const double* Ra_r0 = M_R0[k];
				for (uint32_t i = 0; i < N; i++) Ra_rs[i] += Ra_r0[i];
				for (uint32_t q = 0; q < K; q++) {
					if (q == p) continue;
					double b = M_B[q][k];
					const double* Ra_s = X.S[q];
					for (uint32_t i = 0; i < N; i++) Ra_rs[i] -= b * Ra_s[i];
				}
			}
			/* w = V diag(1/(s2 e + lamG)) V' Xp r */
			Ra_xr.assign(G, 0.0);
			for (uint32_t g = 0; g < G; g++) {
				const double* Ra_x = M_X[L[g]];
				double R_s = 0.0;
				for (uint32_t i = 0; i < N; i++) R_s += Ra_x[i] * Ra_rs[i];
				Ra_xr[g] = R_s;
			}
			const cStdMatrix& M_v = Ma_v[p];
			const double* Ra_e = Va_e[p].get();
			Ra_w.assign(G, 0.0);
			for (uint32_t c = 0; c < G; c++) {
				double R_d = 0.0;
				for (uint32_t g = 0; g < G; g++) R_d += M_v[g][c] * Ra_xr[g];
				R_d /= R_s2 * Ra_e[c] + R_lamG;
				for (uint32_t g = 0; g < G; g++) Ra_w[g] += M_v[g][c] * R_d;
			}
			double* Ra_s = X.S[p];
			scorePathway(M_X, L, Ra_w.data(), Ra_s, N);
			double R_sc = sqrt(N / rowSS(Ra_s, N));
			for (uint32_t g = 0; g < G; g++) X.W[L[g]][p] = Ra_w[g] * R_sc;
			for (uint32_t i = 0; i < N; i++) Ra_s[i] *= R_sc;
		}
		/* All coefficients from one penalised solve */
		for (uint32_t p = 0; p < K; p++)
			for (uint32_t i = 0; i < N; i++) M_A[p + 1][i] = X.S[p][i];
		M_m = M_A.Mt();
		M_m.addDiag(R_lamP);
		delete Mp_minv;
		Mp_minv = M_m.inv();
		if (!Mp_minv || Mp_minv->row() != K + 1) {
			delete Mp_minv;
			return fail();
		}
		cStdMatrix M_ay = M_A.Mt(M_Y);		/* (K+1) x P */
		cStdMatrix M_r = *Mp_minv * M_ay;
		for (uint32_t k = 0; k < P; k++) Ra_a[k] = M_r[0][k];
		for (uint32_t p = 0; p < K; p++)
			for (uint32_t k = 0; k < P; k++) M_B[p][k] = M_r[p + 1][k];

		readWeights(X, Na_pw, Ra_cur.data());
		for (uint32_t k = 0; k < P; k++) Ra_cur[T + k] = Ra_a[k];
		for (uint32_t p = 0; p < K; p++)
			for (uint32_t k = 0; k < P; k++) Ra_cur[T + P + p * P + k] = M_B[p][k];
		double R_crit = l1Change(Ra_cur, Ra_prev);
		if (std::isnan(R_crit)) {
			delete Mp_minv;
			return fail();
		}
		Ra_prev = Ra_cur;
		bool B_conv = R_crit <= R_thr;
		if (B_conv) {
			/* Residual covariance E E' / (N - K - 1), NaN without degrees of freedom */
			cStdMatrix M_e(P, N);
			for (uint32_t k = 0; k < P; k++)
				for (uint32_t i = 0; i < N; i++) {
					double R_f = M_r[0][k];
					for (uint32_t p = 0; p < K; p++) R_f += M_r[p + 1][k] * M_A[p + 1][i];
					M_e[k][i] = M_Y[k][i] - R_f;
				}
			M_resCov = M_e.Mt();
			double R_df = (double)N - K - 1.0;
			if (R_df > 0) M_resCov /= R_df;
			else M_resCov *= KORVAN_NAN;
			/* diag(Minv M Minv) */
			cSymMatrix M_sand = Mp_minv->MMt(M_m);
			V_var = M_sand.diag();
			for (uint32_t j = 0; j < V_var.size(); j++)
				if (fabs(V_var.get()[j]) < 1e-10) __halt(S_fn, "Weird value");
			/* the variances and the residuals do not depend on the signs */
			orientPathways(M_X, Na_pw, X, [&](uint32_t p) {
				for (uint32_t k = 0; k < P; k++) M_B[p][k] = -M_B[p][k];
			});
			if (Ra_coef)
				for (uint32_t k = 0; k < P; k++)
					for (uint32_t p = 0; p < K; p++) Ra_coef[k * K + p] = M_B[p][k];
			if (Ra_weight) readWeights(X, Na_pw, Ra_weight);
		}
		N_it++;
		if (B_conv) { N_res = (int)N_it; break; }
		verboseCrit(S_fn, R_lamG, R_lamP, R_crit, X_t0);
	}
	delete Mp_minv;

	if (Rp_dev) {
		double R_dev = 0.0;
		std::vector<double> Ra_sc(N);
		cStdMatrix M_sc(K, N);
		for (uint32_t p = 0; p < K; p++) {
			Ra_w.clear();
			for (int32_t g : Na_pw[p]) Ra_w.push_back(X.W[g][p]);
			scorePathway(M_X, Na_pw[p], Ra_w.data(), M_sc[p], N);
		}
		for (uint32_t k = 0; k < P; k++)
			for (uint32_t i = 0; i < N; i++) {
				double R_f = Ra_a[k];
				for (uint32_t p = 0; p < K; p++) R_f += M_B[p][k] * M_sc[p][i];
				double d = M_Y[k][i] - R_f;
				R_dev += d * d;
			}
		*Rp_dev = R_dev;
	}
	return N_res;
}

} // namespace PRAXEL
