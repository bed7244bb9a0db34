// Truncated ridge regression (see analyses/tridge.h).
#include "analyses/tridge.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "utils/chol.h"
#include "utils/gemm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace PRAXEL {

namespace {

/* Row pointers of a row-major r x c block */
std::vector<double*> rowPtrs(double* Ra, uint32_t N_r, uint32_t N_c, uint32_t N_stride = 0)
{
	// A stride of zero means packed rows, N_c values apart. The pointers alias Ra, so they hold
	// only while that storage is neither resized nor freed.
	if (!N_stride) N_stride = N_c;
	std::vector<double*> Rp(N_r);
	for (uint32_t i = 0; i < N_r; i++) Rp[i] = Ra + (size_t)i * N_stride;
	return Rp;
}

/* log(1 + e^x) without overflow */
inline double softplus(double x) { return std::max(x, 0.0) + log1p(exp(-fabs(x))); }

} // namespace

// Equal steps in the logarithm give a constant ratio between neighbours, with both ends included:
// from 1000 the second value is about 870 and the hundredth is 0.001. cvFold relies on the tau
// grid falling in this way.
std::vector<double> tridgeGrid(double R_start)
{
	std::vector<double> Ra(100);
	double R_a = log(R_start), R_b = log(0.001);
	for (int i = 0; i < 100; i++) Ra[i] = exp(R_a + i * (R_b - R_a) / 99.0);
	return Ra;
}

// Each Newton step eliminates the intercept, solves for the penalised coefficients and then
// recovers the intercept from them. b and eta live outside the lambda loop, which is what carries
// one fit into the next; eta must equal b[0] + G'b, slopes only, at the top of each step.
std::vector<double> funRidgePath(const xRidgeData& X_d, const std::vector<double>& Ra_lambda,
	double R_tol, uint32_t N_maxIter, bool B_verbose)
{
	const uint32_t k = X_d.N_k, n = X_d.N_n, p = k + 1;
	const double* G = X_d.Ra_G.data();
	// The smaller of the two systems is solved. With 50 samples, 48 variants take the primal form
	// and 49 already take the dual.
	const bool B_primal = p < n;
	std::vector<double> Ra_path((size_t)Ra_lambda.size() * p, 0.0);
	std::vector<double> b(p, 0.0), bn(p), eta(n, 0.0), v(n), z(n), s(n), A, x, Ge(n);
	std::vector<double> Ra_K, Ra_Gs;
	std::vector<double*> Rp_G = rowPtrs(const_cast<double*>(G), k, n);
	if (!B_primal) {
		/* the Gram matrix over the samples, G' W^-1 G, once */
		std::vector<double> Ra_Gw(X_d.Ra_G);
		for (uint32_t j = 0; j < k; j++) {
			// Scaling row j by 1/sqrt(w_j) puts the factor 1/w_j on each of its products in K.
			// This is why the weights have to be positive.
			double R_r = 1.0 / sqrt(X_d.Ra_w[j]);
			for (uint32_t i = 0; i < n; i++) Ra_Gw[(size_t)j * n + i] *= R_r;
		}
		Ra_K.assign((size_t)n * n, 0.0);
		std::vector<double*> Rp_w = rowPtrs(Ra_Gw.data(), k, n), Rp_K = rowPtrs(Ra_K.data(), n, n);
		xGemmArg X = { Rp_w.data(), 't', Rp_w.data(), 'n', n, n, k, Rp_K.data(), true };
		gemmRun(X);
	} else Ra_Gs.resize((size_t)k * n);

	for (size_t l = 0; l < Ra_lambda.size(); l++) {
		double R_lam = Ra_lambda[l];
		if (B_verbose) __verbose(0, "funRidgePath", "Do lambda [%g]\n", R_lam);
		for (uint32_t N_it = 0; N_it < N_maxIter; N_it++) {
			/* working weights and response at eta, the predictor of b */
			double R_sv = 0.0, R_svz = 0.0;
			for (uint32_t i = 0; i < n; i++) {
				double mu = 1.0 / (1.0 + exp(-eta[i]));
				// The floor keeps the division by vi finite once mu rounds to 0 or 1. At eta = 0
				// with y = 1, mu is 0.5, vi is 0.25 and the working response is 0 + 0.5 / 0.25 =
				// 2.
				double vi = std::max(mu * (1.0 - mu), 1e-10);
				v[i] = vi;
				s[i] = sqrt(vi);
				z[i] = eta[i] + (X_d.Ra_y[i] - mu) / vi;
				R_sv += vi;
				R_svz += vi * z[i];
			}
			bool B_ok;
			if (B_primal) {
				/* (G V G' - (Gv)(Gv)'/sum v + 2 lambda W) e = G (v (z - zbar)) */
				for (uint32_t j = 0; j < k; j++)
					for (uint32_t i = 0; i < n; i++) Ra_Gs[(size_t)j * n + i] = G[(size_t)j * n + i] * s[i];
				A.assign((size_t)k * k, 0.0);
				std::vector<double*> Rp_s = rowPtrs(Ra_Gs.data(), k, n), Rp_A = rowPtrs(A.data(), k, k);
				xGemmArg X = { Rp_s.data(), 'n', Rp_s.data(), 't', k, k, n, Rp_A.data(), true };
				gemmRun(X);
				std::vector<double> Gv(k, 0.0);
				x.assign(k, 0.0);
				// Centring the response on its weighted mean is the right-hand side's share of
				// eliminating the intercept; the Gv Gv' / sum v term below is the matrix's share,
				// and the two belong together.
				double R_zbar = R_svz / R_sv;
				for (uint32_t j = 0; j < k; j++) {
					const double* gj = G + (size_t)j * n;
					double a = 0.0, c = 0.0;
					for (uint32_t i = 0; i < n; i++) { a += gj[i] * v[i]; c += gj[i] * v[i] * (z[i] - R_zbar); }
					Gv[j] = a;
					x[j] = c;
				}
				for (uint32_t j = 0; j < k; j++) {
					// Only the lower triangle (q <= j) gets the correction and the penalty, so the
					// upper one must not be read from here on.
					for (uint32_t q = 0; q <= j; q++) A[(size_t)j * k + q] -= Gv[j] * Gv[q] / R_sv;
					// The penalty lambda w_j b_j^2 has the derivative 2 lambda w_j b_j, hence the
					// factor 2.
					A[(size_t)j * k + j] += 2.0 * R_lam * X_d.Ra_w[j];
				}
				B_ok = cholBlocked(rowPtrs(A.data(), k, k).data(), k, 96, true);
				if (B_ok) {
					cholForward(xRows(A.data(), k), k, x.data());
					cholBackward(xRows(A.data(), k), k, x.data());
					for (uint32_t j = 0; j < k; j++) bn[j + 1] = x[j];
				}
			} else {
				/* (R D K D R + 2 lambda I) x = g, e = W^-1 G D R x, with
				 * D = diag(sqrt v), g = D z and R the projection off sqrt v */
				A.resize((size_t)n * n);
				std::vector<double> Ms(n, 0.0);
				// M = D K D, lower triangle only. It is rebuilt in A at each step because the
				// factorisation overwrites A, while K stays intact for later steps and lambdas.
				for (uint32_t i = 0; i < n; i++) {
					const double* Ki = &Ra_K[(size_t)i * n];
					double* Ai = &A[(size_t)i * n];
					for (uint32_t j = 0; j <= i; j++) Ai[j] = s[i] * Ki[j] * s[j];
				}
				/* M s, from the lower triangle */
				for (uint32_t i = 0; i < n; i++) {
					const double* Ai = &A[(size_t)i * n];
					double R_acc = 0.0;
					// A stored entry below the diagonal stands for two entries of the symmetric
					// matrix, so it feeds both Ms[i] and Ms[j]. Later rows still add to Ms[j], so
					// Ms is complete only after the outer loop.
					for (uint32_t j = 0; j < i; j++) { R_acc += Ai[j] * s[j]; Ms[j] += Ai[j] * s[i]; }
					Ms[i] += R_acc + Ai[i] * s[i];
				}
				double R_sMs = 0.0;
				for (uint32_t i = 0; i < n; i++) R_sMs += s[i] * Ms[i];
				double c = R_sv;
				// With R = I - s s'/c and c = s's = sum v, R M R expands to M - (Ms s' + s
				// (Ms)')/c + s s' (s'Ms)/c^2. Applying this entry by entry takes order n^2 work
				// instead of two matrix products.
				for (uint32_t i = 0; i < n; i++) {
					double* Ai = &A[(size_t)i * n];
					for (uint32_t j = 0; j <= i; j++)
						Ai[j] += -(Ms[i] * s[j] + s[i] * Ms[j]) / c + s[i] * s[j] * R_sMs / (c * c);
					Ai[i] += 2.0 * R_lam;
				}
				B_ok = cholBlocked(rowPtrs(A.data(), n, n).data(), n, 96, true);
				if (B_ok) {
					x.resize(n);
					// The right-hand side is left unprojected. R M R maps s to zero, so the part
					// of g along s comes out of the solve still along s, and the projection that
					// follows removes it.
					for (uint32_t i = 0; i < n; i++) x[i] = s[i] * z[i];
					cholForward(xRows(A.data(), n), n, x.data());
					cholBackward(xRows(A.data(), n), n, x.data());
					double R_sx = 0.0;
					for (uint32_t i = 0; i < n; i++) R_sx += s[i] * x[i];
					// From here x holds D R x, the vector that both the coefficients and the
					// linear predictor are formed from.
					for (uint32_t i = 0; i < n; i++) x[i] = s[i] * (x[i] - s[i] * R_sx / c);
					for (uint32_t j = 0; j < k; j++) {
						const double* gj = G + (size_t)j * n;
						double a = 0.0;
						for (uint32_t i = 0; i < n; i++) a += gj[i] * x[i];
						bn[j + 1] = a / X_d.Ra_w[j];
					}
					/* G'e = G' W^-1 G x = K x, from K's lower triangle */
					std::fill(Ge.begin(), Ge.end(), 0.0);
					for (uint32_t i = 0; i < n; i++) {
						const double* Ki = &Ra_K[(size_t)i * n];
						double R_acc = 0.0, R_xi = x[i];
						for (uint32_t j = 0; j < i; j++) { R_acc += Ki[j] * x[j]; Ge[j] += Ki[j] * R_xi; }
						Ge[i] += R_acc + Ki[i] * R_xi;
					}
				}
			}
			if (B_ok && B_primal) {
				std::fill(Ge.begin(), Ge.end(), 0.0);
				for (uint32_t j = 0; j < k; j++) {
					double e = bn[j + 1];
					const double* gj = G + (size_t)j * n;
					for (uint32_t i = 0; i < n; i++) Ge[i] += e * gj[i];
				}
			}
			// A failed factorisation ends the iterations for this lambda only. b and eta still
			// hold the last accepted step, which is stored as this row of the path and starts the
			// next lambda.
			if (!B_ok) break;
			/* the intercept: (F F')^-1 F (g - E' e) */
			double R_c = R_svz;
			// Given the slopes, the intercept is the weighted mean of z - G'e, so it needs Ge of
			// the new slopes, not of the old ones.
			for (uint32_t i = 0; i < n; i++) R_c -= v[i] * Ge[i];
			bn[0] = R_c / R_sv;
			double R_d = 0.0;
			for (uint32_t j = 0; j < p; j++) R_d += fabs(bn[j] - b[j]);
			// The test comes before the swap, so on convergence b keeps the previous iterate,
			// within the tolerance of bn, and eta still matches it. The intercept counts in the
			// sum.
			if (R_d < R_tol) {
				if (B_verbose) __verbose(0, "funRidgePath", "Done %d \n", (int)N_it);
				break;
			}
			// b and eta change together, and Ge already belongs to the new slopes. Updating just
			// one of them would break the next step and the warm start of the next lambda.
			b.swap(bn);
			for (uint32_t i = 0; i < n; i++) eta[i] = b[0] + Ge[i];
		}
		std::copy(b.begin(), b.end(), Ra_path.begin() + l * p);
	}
	return Ra_path;
}

std::vector<std::vector<uint32_t>> tridgeFolds(const std::vector<double>& Ra_y, uint32_t N_fold)
{
	std::vector<uint32_t> Na_case, Na_ctrl;
	for (uint32_t i = 0; i < Ra_y.size(); i++) {
		if (Ra_y[i] == 1.0) Na_case.push_back(i);
		else if (Ra_y[i] == 0.0) Na_ctrl.push_back(i);
		else __halt("funCvTrRidge", "Phenotype of [%d]th sample is not case nor control!", (int)i);
	}
	// With at least N_fold members in a class, the fold boundaries advance by one position or
	// more, so each fold holds both a case and a control.
	if (Na_case.size() < N_fold || Na_ctrl.size() < N_fold)
		__halt("funCvTrRidge", "# of cross-validation [%d] cannot exceed the number of case[%d] or control[%d]!",
			(int)N_fold, (int)Na_case.size(), (int)Na_ctrl.size());
	std::vector<std::vector<uint32_t>> Na_folds(N_fold);
	for (const std::vector<uint32_t>* Np : { &Na_case, &Na_ctrl }) {
		double m = (double)Np->size();
		for (uint32_t u = 0; u < N_fold; u++) {
			// The end of one fold and the start of the next come from the same expression, so
			// positions are neither skipped nor shared. For 7 cases in 5 folds the boundaries are
			// 0, 1, 3, 4, 6, 7, giving sizes 1, 2, 1, 2, 1.
			uint32_t a = (uint32_t)floor(u * m / N_fold + 0.5), b = (uint32_t)floor((u + 1) * m / N_fold + 0.5);
			for (uint32_t t = a; t < b; t++) Na_folds[u].push_back((*Np)[t]);
		}
	}
	// Cases were appended before controls; sorting puts each fold back in sample order.
	for (auto& Na : Na_folds) std::sort(Na.begin(), Na.end());
	return Na_folds;
}

namespace {

/* Data of a subset of the samples */
xRidgeData subsetData(const xRidgeData& X_d, const std::vector<uint32_t>& Na_idx)
{
	// Only the sample dimension shrinks. The columns and their weights stay the same, so
	// coefficient j means the same variant in the training, held-out and full data.
	xRidgeData X;
	X.N_k = X_d.N_k;
	X.N_n = (uint32_t)Na_idx.size();
	X.Ra_w = X_d.Ra_w;
	X.Ra_G.resize((size_t)X.N_k * X.N_n);
	X.Ra_y.resize(X.N_n);
	for (uint32_t j = 0; j < X.N_k; j++) {
		const double* Rp = &X_d.Ra_G[(size_t)j * X_d.N_n];
		double* Rq = &X.Ra_G[(size_t)j * X.N_n];
		for (uint32_t t = 0; t < X.N_n; t++) Rq[t] = Rp[Na_idx[t]];
	}
	for (uint32_t t = 0; t < X.N_n; t++) X.Ra_y[t] = X_d.Ra_y[Na_idx[t]];
	return X;
}

// One job is shared by all workers. They only read the inputs, and fold u writes nothing but
// Ra_loss[u], so no locking is needed.
struct xCvJob {
	const xRidgeData*		Xp_d;
	const std::vector<double>*	Rp_lambda;
	const std::vector<double>*	Rp_tau;
	std::vector<std::vector<uint32_t>>	Na_folds;
	double					R_tol;
	uint32_t				N_maxIter;
	bool					B_verbose;
	/* per fold: tau x lambda held-out losses */
	std::vector<std::vector<double>>	Ra_loss;
};

// Fits the path on every sample outside fold u, then scores each (tau, lambda) pair on the fold
// itself.
void cvFold(xCvJob& X, uint32_t u)
{
	const xRidgeData& X_d = *X.Xp_d;
	std::vector<char> Ba_in(X_d.N_n, 0);
	for (uint32_t i : X.Na_folds[u]) Ba_in[i] = 1;
	std::vector<uint32_t> Na_train;
	for (uint32_t i = 0; i < X_d.N_n; i++) if (!Ba_in[i]) Na_train.push_back(i);
	xRidgeData X_tr = subsetData(X_d, Na_train);
	std::vector<double> Ra_path = funRidgePath(X_tr, *X.Rp_lambda, X.R_tol, X.N_maxIter, X.B_verbose);
	// Drops the training matrix before the held-out one is copied, which limits the memory that
	// several folds hold at once.
	X_tr = xRidgeData();
	xRidgeData X_te = subsetData(X_d, X.Na_folds[u]);
	uint32_t k = X_d.N_k, p = k + 1, m = X_te.N_n;
	size_t L = X.Rp_lambda->size(), T = X.Rp_tau->size();
	std::vector<double>& Ra_loss = X.Ra_loss[u];
	Ra_loss.assign(T * L, 0.0);
	/* for each lambda, the truncations by decreasing tau add coefficients
	 * by decreasing magnitude: each enters the held-out predictor once */
	std::vector<uint32_t> Na_ord(k);
	std::vector<double> eta(m);
	for (size_t l = 0; l < L; l++) {
		const double* b = &Ra_path[l * p];
		// The order is reset for each lambda so that the stable sort breaks ties by variant index,
		// not by the previous lambda's order.
		for (uint32_t j = 0; j < k; j++) Na_ord[j] = j;
		std::stable_sort(Na_ord.begin(), Na_ord.end(),
			[b](uint32_t a, uint32_t c) { return fabs(b[a + 1]) > fabs(b[c + 1]); });
		std::fill(eta.begin(), eta.end(), b[0]);
		// N_next never moves back, which is right only while tau decreases. With magnitudes 0.5,
		// 0.2 and 0.05, tau 0.3 adds the first and tau 0.1 then adds just the second, so a lambda
		// costs at most k additions over all taus.
		uint32_t N_next = 0;
		for (size_t t = 0; t < T; t++) {
			double R_tau = (*X.Rp_tau)[t];
			/* a coefficient of magnitude below tau becomes 0 */
			while (N_next < k && !(fabs(b[Na_ord[N_next] + 1]) < R_tau)) {
				uint32_t j = Na_ord[N_next++];
				double bj = b[j + 1];
				const double* gj = &X_te.Ra_G[(size_t)j * m];
				for (uint32_t i = 0; i < m; i++) eta[i] += bj * gj[i];
			}
			double R_s = 0.0;
			// The negative log-likelihood of one sample is log(1 + e^eta) - y eta: at y = 1 and
			// eta = 2 it is 2.127 - 2 = 0.127.
			for (uint32_t i = 0; i < m; i++) R_s += softplus(eta[i]) - X_te.Ra_y[i] * eta[i];
			Ra_loss[t * L + l] = R_s;
		}
	}
}

void cvRange(int /*N_thr*/, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xCvJob& X = *(xCvJob*)Vp;
	for (uint32_t u = N_s; u < N_e; u++) cvFold(X, u);
}

} // namespace

xTridgeChoice funCvTrRidge(const xRidgeData& X_d, const std::vector<double>& Ra_lambda,
	const std::vector<double>& Ra_tau, uint32_t N_fold, double R_tol, uint32_t N_maxIter,
	std::vector<double>* Rp_finalPath)
{
	xCvJob X;
	X.Xp_d = &X_d;
	X.Rp_lambda = &Ra_lambda;
	X.Rp_tau = &Ra_tau;
	X.Na_folds = tridgeFolds(X_d.Ra_y, N_fold);
	X.R_tol = R_tol;
	X.N_maxIter = N_maxIter;
	X.B_verbose = OPT_ENABLED(verbose);
	// Sized before the workers start, since resizing the outer vector while folds run would move
	// the entries they write to.
	X.Ra_loss.resize(N_fold);
	if (X.B_verbose) {
		/* the trace comes fold by fold */
		for (uint32_t u = 0; u < N_fold; u++) {
			__notice(1, "funCvTrRidge", "Optimizing fold [%d]\n", (int)u);
			cvFold(X, u);
		}
	} else {
		for (uint32_t u = 0; u < N_fold; u++) __notice(1, "funCvTrRidge", "Optimizing fold [%d]\n", (int)u);
		runRanges(N_fold, cvRange, &X);
	}
	/* the smallest mean loss, first in (tau, lambda) order */
	size_t L = Ra_lambda.size(), T = Ra_tau.size();
	// The strict comparison against infinity keeps the first of equal scores and never accepts a
	// NaN. Should no pair have a finite score, the choice stays at indices 0, 0.
	xTridgeChoice X_c = { 0, 0, std::numeric_limits<double>::infinity() };
	for (size_t t = 0; t < T; t++)
		for (size_t l = 0; l < L; l++) {
			double R_s = 0.0;
			for (uint32_t u = 0; u < N_fold; u++) R_s += X.Ra_loss[u][t * L + l];
			// This averages the folds' summed losses, so the score scales with fold size and is
			// not a per-sample mean.
			R_s /= N_fold;
			if (R_s < X_c.R_score) X_c = { (uint32_t)t, (uint32_t)l, R_s };
		}
	// The whole path is refitted, not just the chosen lambda, since each fit warm-starts from the
	// one before it.
	if (Rp_finalPath) {
		/* the full-data path, truncated at the chosen tau (intercept kept) */
		*Rp_finalPath = funRidgePath(X_d, Ra_lambda, R_tol, N_maxIter, X.B_verbose);
		uint32_t p = X_d.N_k + 1;
		double R_tau = Ra_tau[X_c.N_tau];
		for (size_t l = 0; l < L; l++)
			for (uint32_t j = 1; j < p; j++)
				if (fabs((*Rp_finalPath)[l * p + j]) < R_tau) (*Rp_finalPath)[l * p + j] = 0.0;
	}
	return X_c;
}

cTridgeAnalysis::cTridgeAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO) {}

void cTridgeAnalysis::run()
{
	const char* S_fn = "cTridgeAnalysis::run";
	if (Cp_IO->getIsContPheno()[0])
		__halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--tridge", "continuous phenotype");
	if (Cp_IO->sizePheno() > 1)
		__halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--tridge", "multiple phenotype");

	/* Samples with the phenotype and every covariate */
	uint32_t N_samp = Cp_IO->sizeSample(), N_vrt = Cp_IO->sizeVariant();
	double** Ra_ph = Cp_IO->getPhenotypes();
	double** Ra_cov = Cp_IO->getCovariates();
	uint32_t N_cov = Cp_IO->sizeCovar();
	std::vector<uint32_t> Na_keep;
	// The value -9 marks a missing phenotype or covariate. Na_keep maps the compact index t used
	// in X_d back to the dataset's sample index.
	for (uint32_t i = 0; i < N_samp; i++) {
		bool B_ex = Ra_ph[0][i] == -9.0;
		for (uint32_t c = 0; c < N_cov && !B_ex; c++) if (Ra_cov[c][i] == -9.0) B_ex = true;
		if (!B_ex) Na_keep.push_back(i);
	}
	Cp_IO->noteLeftOut(S_fn, Na_keep, 1);
	xRidgeData X_d;
	X_d.N_k = N_vrt;
	X_d.N_n = (uint32_t)Na_keep.size();
	X_d.Ra_w.assign(N_vrt, 1.0);
	X_d.Ra_y.resize(X_d.N_n);
	for (uint32_t t = 0; t < X_d.N_n; t++) X_d.Ra_y[t] = Ra_ph[0][Na_keep[t]];
	/* Variant rows through variant blocks, or from the dosage rows of a
	 * dataset of dosages; a missing call (dosage) is twice the allele
	 * frequency */
	_xMaf* Xa_maf = Cp_IO->getMAF();
	// The dense matrix takes 8 bytes per entry: 10000 variants on 1000 samples need 80 MB, and
	// each training fold copies about four fifths of it.
	X_d.Ra_G.resize((size_t)N_vrt * X_d.N_n);
	float** Fa_d = Cp_IO->hasGenotypes() ? NULL : Cp_IO->getDosage();
	if (Fa_d) {
		// Dosages are stored by sample and G by variant, so this loop transposes. At an allele
		// frequency of 0.3 a missing dosage becomes 0.6.
		for (uint32_t t = 0; t < X_d.N_n; t++) {
			const float* Fa_row = Fa_d[Na_keep[t]];
			for (uint32_t v = 0; v < N_vrt; v++)
				X_d.Ra_G[(size_t)v * X_d.N_n + t] = Fa_row[v] == -9.0f ? 2.0 * Xa_maf[v].R_allMaf : (double)Fa_row[v];
		}
	} else {
		cVariantBlock C_b(Cp_IO);
		for (uint32_t v0 = 0; v0 < N_vrt; v0 += C_b.capacity()) {
			// The last block is cut to the variants that remain; q counts within the block, so v0
			// + q is the dataset's variant.
			C_b.load(v0, std::min(C_b.capacity(), N_vrt - v0));
			for (uint32_t q = 0; q < C_b.size(); q++) {
				const uint8_t* g = C_b.codes(q);
				double R_fill = 2.0 * Xa_maf[v0 + q].R_allMaf;
				double* Rp = &X_d.Ra_G[(size_t)(v0 + q) * X_d.N_n];
				for (uint32_t t = 0; t < X_d.N_n; t++) {
					uint8_t c = g[Na_keep[t]];
					Rp[t] = c == KORVAN_MISGENO ? R_fill : (double)c;
				}
			}
		}
	}
	std::vector<double> Ra_lambda = tridgeGrid(1000.0), Ra_tau = tridgeGrid(1.0), Ra_final;
	xTridgeChoice X_c = funCvTrRidge(X_d, Ra_lambda, Ra_tau, 5, 1e-10, 100, &Ra_final);
	LOGnote(S_fn, "Cross-validation chose tau [%g] and lambda [%g] (mean held-out negative log-likelihood [%g])\n",
		Ra_tau[X_c.N_tau], Ra_lambda[X_c.N_lambda], X_c.R_score);
}

} // namespace PRAXEL
