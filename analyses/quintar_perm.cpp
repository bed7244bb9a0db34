// QUINTAR permutation job, the step-down maxT adjustment of the
// multi-phenotype statistics and the cross-validated penalty search.
//
// The permutation job fits the true phenotypes and every permutation the
// permuter hands out, on the pool (one pass, forAllPerm_equal) or on the
// main thread.  Each fit draws its start from its own stream (the fit's
// number and attempt), each result is appended under H_permInsertSync in
// one critical section, and the lists are put into permutation order when
// the job ends, so any --thread gives the same lists.  A permutation whose
// three attempts fail is skipped with a warning.
//
// The search splits the samples into --cv folds once, fits every grid point
// on each fold's samples and scores that fit (its weights, coefficients and
// intercept) on the remaining samples; a grid point's deviance is the mean
// over its folds with one failed fold tolerated when there are five or more.
#include "analyses/pathway_perm.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numeric>

#include "analyses/gesca.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "global/worker.h"
#include "input/permute.h"
#include "output/exporter.h"
#include "output/multitest.h"
#include "utils/sort.h"
#include "utils/timer.h"

namespace PRAXEL {

/*
 * Permutation job
 */

namespace {

struct xQuintarPermShare {
	cIO*				Cp_IO;
	_xQuintarPermJob*	Xp_job;
	/* The true fit's variance values and covariance (P >= 2) */
	double*				Ra_trueVar;
	double*				Ra_trueCov;
	/* Serialises a fetch with reading its number */
	std::mutex			H_fetch;
	char				B_main;	/* run on the main thread alone */
};

uint32_t sumLen(const vvInt32& Na_l)
{
	uint32_t N = 0;
	for (const auto& X : Na_l) N += (uint32_t)X.size();
	return N;
}

/* Values of a variance vector and a covariance as new arrays */
void takeMulti(const cVector& V_var, const cSymMatrix& M_cov, uint32_t N_var, uint32_t N_P,
	double** Rp_var, double** Rp_cov)
{
	double* Ra_v = new double[N_var];
	for (uint32_t i = 0; i < N_var; i++)
		Ra_v[i] = i < V_var.size() ? V_var.get()[i] : KORVAN_NAN;
	double* Ra_c = new double[(size_t)N_P * N_P];
	double** Ra_m = M_cov.get();
	for (uint32_t i = 0; i < N_P; i++)
		for (uint32_t j = 0; j < N_P; j++)
			Ra_c[i * N_P + j] = M_cov.row() == N_P ? (j <= i ? Ra_m[i][j] : Ra_m[j][i])
				: KORVAN_NAN;
	*Rp_var = Ra_v;
	*Rp_cov = Ra_c;
}

/* One fit of the job's model on phenotypes M_Y */
int fitOnce(const _xQuintarPermJob& J, const cStdMatrix& M_Y, double* Ra_coef,
	double* Ra_weight, cVector& V_var, cSymMatrix& M_cov)
{
	unsigned N_cap = 2 * (unsigned)OPT_NUMBER(promaxiter);
	if (M_Y.row() == 1)
		return run_QUINTAR(J.lambdas[0], J.lambdas[1], *J.geno, M_Y, *J.linkFlags, J.nSample,
			*J.famCodes, J.nGene, *J.pathNames, *J.pathMap, *J.pathGenes, Ra_coef, Ra_weight,
			NULL, N_cap);
	return run_QUINTAR_multi(J.lambdas[0], J.lambdas[1], *J.geno, M_Y, J.nSample, J.nGene,
		*J.pathNames, *J.pathMap, *J.pathGenes, Ra_coef, Ra_weight, V_var, M_cov, NULL,
		N_cap);
}

} // namespace

int thr_QUINTAR(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_data; (void)Vp_res;
	xQuintarPermShare* Xp_s = (xQuintarPermShare*)Vp_shared;
	_xQuintarPermJob& J = *Xp_s->Xp_job;
	uint32_t N_P = J.truePheno->row();
	uint32_t N_K = (uint32_t)J.pathNames->size();
	uint32_t N_T = sumLen(*J.pathGenes);
	cStdMatrix M_Yp(N_P, J.nSample);
	cStdMatrix M_Cp(Xp_s->Cp_IO ? Xp_s->Cp_IO->sizeCovar() : 0, J.nSample);
	int N_cnt = 0;

	if (N_idx == 0) {
		cVector V_var;
		cSymMatrix M_cov;
		int N_it;
		{
			cFitStream X_st(FITSTREAM_OBSERVED, 0);
			N_it = fitOnce(J, *J.truePheno, J.trueCoef, J.trueWeight, V_var, M_cov);
		}
		if (N_it < 1)
			__halt("thr_QUINTAR", "True estimation has failed. Maybe the current lambda "
				"[%g,%g] is too low?", J.lambdas[0], J.lambdas[1]);
		if (N_P > 1)
			takeMulti(V_var, M_cov, N_K + 1, N_P, &Xp_s->Ra_trueVar, &Xp_s->Ra_trueCov);
		__notice(1, "thr_QUINTAR", "True estimation over after [%d] iterations\n", N_it);
		N_cnt = 1;
	}

	int N_fitted = 0;
	while (1) {
		uint32_t N_perm;
		{
			std::lock_guard<std::mutex> H_l(Xp_s->H_fetch);
			if (!J.permuter->fetch(M_Yp, M_Cp)) break;
			N_perm = J.permuter->getFetched();
		}
		int N_it = -1;
		for (uint32_t N_try = 0; N_try < 3; N_try++) {
			double* Ra_coef = new double[(size_t)N_P * N_K + 1];
			double* Ra_weight = new double[N_T + 1];
			cVector V_var;
			cSymMatrix M_cov;
			{
				cFitStream X_st(FITSTREAM_PERM, N_perm, N_try);
				N_it = fitOnce(J, M_Yp, Ra_coef, Ra_weight, V_var, M_cov);
			}
			if (N_it >= 1) {
				double *Ra_v = NULL, *Ra_c = NULL;
				if (N_P > 1) takeMulti(V_var, M_cov, N_K + 1, N_P, &Ra_v, &Ra_c);
				{
					std::lock_guard<std::mutex> H_l(H_permInsertSync);
					J.permCoef.push_back(Ra_coef);
					J.permWeight.push_back(Ra_weight);
					if (N_P > 1) {
						J.permVar.push_back(Ra_v);
						J.permCov.push_back(Ra_c);
					}
					J.permIndex.push_back(N_perm);
				}
				break;
			}
			__notice(1, "thr_QUINTAR", "Permutation [%d] failed, retry...\n", N_cnt);
			delete[] Ra_coef;
			delete[] Ra_weight;
			if (N_try < 2) J.permuter->fetchAgain(M_Yp, M_Cp);
		}
		if (N_it >= 1) {
			if (Xp_s->B_main)
				__notice(1, "thr_QUINTAR", "Permutation [%d] over after [%d] iterations\n",
					N_cnt, N_it);
			else
				__notice(1, "thr_QUINTAR", "Permutation [%d] on thread [%d] over after [%d] "
					"iterations\n", N_cnt, N_idx, N_it);
			N_fitted++;
		} else
			/* Skipped: the permutation adds nothing to the lists */
			LOGwarn("thr_QUINTAR", "Estimation failed with lambda_G [%g] and lambda_P [%g]\n",
				J.lambdas[0], J.lambdas[1]);
		N_cnt++;
	}
	__notice(1, "thr_QUINTAR", "[%d] times of permutation has finished\n", N_fitted);
	return 0;
}

void runQuintarPerm(cIO* Cp_IO, _xQuintarPermJob& X_job)
{
	xQuintarPermShare X_s;
	X_s.Cp_IO = Cp_IO;
	X_s.Xp_job = &X_job;
	X_s.Ra_trueVar = X_s.Ra_trueCov = NULL;
	size_t N_before = X_job.permCoef.size();
	X_s.B_main = !usePool();
	if (!X_s.B_main) WORKER()->run(thr_QUINTAR, forAllPerm_equal, &X_s, NULL, 12);
	else thr_QUINTAR(0, &X_s, NULL, NULL);

	/* Permutation order, whatever the order of completion */
	size_t N_new = X_job.permCoef.size() - N_before;
	std::vector<size_t> Na_ord(N_new);
	std::iota(Na_ord.begin(), Na_ord.end(), N_before);
	std::stable_sort(Na_ord.begin(), Na_ord.end(), [&](size_t a, size_t b) {
		return X_job.permIndex[a] < X_job.permIndex[b];
	});
	auto reorder = [&](auto& Xa_l) {
		auto Xa_c = Xa_l;
		for (size_t i = 0; i < N_new; i++) Xa_l[N_before + i] = Xa_c[Na_ord[i]];
	};
	reorder(X_job.permCoef);
	reorder(X_job.permWeight);
	reorder(X_job.permIndex);
	if (X_job.truePheno->row() > 1) {
		reorder(X_job.permVar);
		reorder(X_job.permCov);
		X_job.permVar.insert(X_job.permVar.begin() + N_before, X_s.Ra_trueVar);
		X_job.permCov.insert(X_job.permCov.begin() + N_before, X_s.Ra_trueCov);
	}
}

void releasePermJob(_xQuintarPermJob& X_job)
{
	for (auto* Xp_l : { &X_job.permCoef, &X_job.permWeight, &X_job.permVar, &X_job.permCov }) {
		for (double*& Ra : *Xp_l) {
			delete[] Ra;
			Ra = NULL;
		}
		Xp_l->clear();
	}
	X_job.permIndex.clear();
}

/*
 * Step-down maxT adjustment
 */

void QUINTAR_multi_adjust(uint32_t N_test, uint32_t N_perm, const double* Ra_p,
	const double* Ra_t, const std::vector<double*>& Ra_tPerm, double* Ra_pWY, double* Ra_q)
{
	/* Tests with a statistic, weakest first (ties by position) */
	std::vector<uint32_t> Na_ord;
	for (uint32_t j = 0; j < N_test; j++)
		if (!std::isnan(Ra_t[j])) Na_ord.push_back(j);
	std::stable_sort(Na_ord.begin(), Na_ord.end(),
		[&](uint32_t a, uint32_t b) { return Ra_t[a] < Ra_t[b]; });
	std::vector<uint32_t> Na_cnt(N_test, 0);
	for (uint32_t r = 0; r < N_perm; r++) {
		/* Running maximum from the weakest test up; a NaN permuted value
		 * never raises it */
		double R_max = -INFINITY;
		for (uint32_t j : Na_ord) {
			double R_v = Ra_tPerm[r][j];
			if (R_v > R_max) R_max = R_v;
			if (R_max > Ra_t[j]) Na_cnt[j]++;
		}
	}
	for (uint32_t j = 0; j < N_test; j++) Ra_pWY[j] = KORVAN_NAN;
	for (uint32_t j : Na_ord) Ra_pWY[j] = (Na_cnt[j] + 1.0) / (N_perm + 1.0);
	/* Step-down monotonicity: a weaker test's adjusted p is at least that
	 * of every stronger test */
	for (size_t i = Na_ord.size(); i-- > 1;) {
		uint32_t N_weak = Na_ord[i - 1], N_strong = Na_ord[i];
		if (Ra_pWY[N_weak] < Ra_pWY[N_strong]) Ra_pWY[N_weak] = Ra_pWY[N_strong];
	}

	/* Benjamini-Hochberg over the tests with a p-value */
	std::vector<xRealSort> Xa_rec;
	for (uint32_t j = 0; j < N_test; j++) {
		Ra_q[j] = KORVAN_NAN;
		if (!std::isnan(Ra_p[j])) Xa_rec.push_back({ j, Ra_p[j] });
	}
	std::stable_sort(Xa_rec.begin(), Xa_rec.end(),
		[](const xRealSort& a, const xRealSort& b) { return a.V < b.V; });
	if (!Xa_rec.empty()) Qbenjhoch(Xa_rec.data(), (unsigned)Xa_rec.size(), Ra_q);
}

/*
 * Penalty search
 */

namespace {

struct xQuintarFold;

struct xQuintarCvShare {
	cIO*							Cp_IO;
	const cStdMatrix*				Mp_X;
	const cStdMatrix*				Mp_Y;
	const vvInt32*					Np_link;
	const std::vector<int32_t>*		Np_fam;
	const vStr*						Sp_gene;
	const vStr*						Sp_pw;
	const mPathwayGenes*			Xp_pwMap;
	const vvInt32*					Np_pwGenes;
	const vvReal*					Xp_grid;
	const std::vector<uint32_t>*	Np_foldSz;
	uint32_t						N_fold;
	const std::vector<std::vector<uint32_t>>*	Np_folds;
	std::vector<double>*			Rp_err;		/* per point and fold */
	const std::vector<xQuintarFold>*	Xp_folds;
	std::vector<std::vector<int>>*	Np_iter;	/* per grid point, per fold */
	uint32_t						N_stage;
	int								N_thread;
	std::atomic<size_t>				N_next;	/* next (point, fold) pair */
};

/* Point label "a" or "a,b" for the fold lines */
void foldLine(const std::vector<double>& R_pt, uint32_t k, double R_dev, int N_it)
{
	if (!std::isnan(R_dev)) {
		if (R_pt.size() > 1)
			LOGwarn("thr_optLambda_QUINTAR", "Lambda [%g,%g] CV [%d] dev [%g] iter [%d]\n",
				R_pt[0], R_pt[1], (int)k + 1, R_dev, N_it);
		else
			LOGwarn("thr_optLambda_QUINTAR", "Lambda [%g] CV [%d] dev [%g] iter [%d]\n",
				R_pt[0], (int)k + 1, R_dev, N_it);
	} else if (R_pt.size() > 1)
		LOGwarn("thr_optLambda_QUINTAR", "Lambda [%g,%g] CV [%d] failed\n", R_pt[0], R_pt[1],
			(int)k + 1);
	else
		LOGwarn("thr_optLambda_QUINTAR", "Lambda [%g] CV [%d] failed\n", R_pt[0], (int)k + 1);
}

/* Intercept of a converged binomial fit: the root of
 * sum (y - mu(a + eta0)) = lambda a, by safeguarded Newton steps */
double binomIntercept(const double* Ra_y, const double* Ra_eta0, uint32_t N, double R_lam)
{
	double R_a = 0.0, R_lo = -1e3, R_hi = 1e3;
	for (int it = 0; it < 200; it++) {
		double R_f = -R_lam * R_a, R_d = -R_lam;
		for (uint32_t i = 0; i < N; i++) {
			double R_mu = 1.0 / (1.0 + exp(-(R_a + Ra_eta0[i])));
			R_f += Ra_y[i] - R_mu;
			R_d -= R_mu * (1.0 - R_mu);
		}
		if (R_f > 0) R_lo = R_a; else R_hi = R_a;
		double R_n = R_d < 0 ? R_a - R_f / R_d : KORVAN_NAN;
		if (!(R_n > R_lo && R_n < R_hi)) R_n = 0.5 * (R_lo + R_hi);
		if (fabs(R_n - R_a) < 1e-12 * (1.0 + fabs(R_a))) return R_n;
		R_a = R_n;
	}
	return R_a;
}

} // namespace

namespace {

/* What a fold's fits need, made once per search: the fit and evaluation
 * samples, the kept genes standardised by the fit samples on both sample
 * sets, the fit samples' phenotypes and the pathway definitions of the
 * kept genes.  B_ok is false when nothing can be fitted */
struct xQuintarFold {
	bool			B_ok = false;
	uint32_t		N_n = 0, N_e = 0, N_kc = 0;
	cStdMatrix		M_Xf, M_Xe, M_Yf, M_Ye;
	mPathwayGenes	Xm_map;
	vvInt32			Na_pg;
};

void prepFold(xQuintarFold& F, const cStdMatrix& M_X, const cStdMatrix& M_Y, uint32_t N_fold,
	const uint32_t* Na_fold, const vStr& Sa_geneNames, const vStr& Sa_pwNames,
	const mPathwayGenes& Xm_pwMap, const vvInt32& Na_pwGenes)
{
	uint32_t N_all = M_Y.col(), N_P = M_Y.row(), N_c = M_X.row();
	double** Ra_X = M_X.get();
	double** Ra_Y = M_Y.get();
	/* Fit samples (the fold) and evaluation samples (the rest), ascending */
	std::vector<uint32_t> Na_fit(Na_fold, Na_fold + N_fold);
	std::sort(Na_fit.begin(), Na_fit.end());
	std::vector<char> Ba_in(N_all, 0);
	for (uint32_t i : Na_fit) Ba_in[i] = 1;
	std::vector<uint32_t> Na_ev;
	for (uint32_t i = 0; i < N_all; i++)
		if (!Ba_in[i]) Na_ev.push_back(i);
	uint32_t N_n = (uint32_t)Na_fit.size(), N_e = (uint32_t)Na_ev.size();
	if (N_n < 2 || N_e == 0) return;

	/* Genes constant over the fit samples (all 0 among them) carry nothing
	 * the fit could use and cannot be standardised: left out of this fold */
	std::vector<uint32_t> Na_keep;
	std::vector<int32_t> Na_new(N_c, -1);
	for (uint32_t u = 0; u < N_c; u++) {
		const double* Ra = Ra_X[u];
		double R_f = Ra[Na_fit[0]];
		bool B_var = std::isnan(R_f);
		for (uint32_t i = 1; i < N_n && !B_var; i++)
			if (Ra[Na_fit[i]] != R_f) B_var = true;
		if (B_var) {
			Na_new[u] = (int32_t)Na_keep.size();
			Na_keep.push_back(u);
		}
	}
	uint32_t N_kc = (uint32_t)Na_keep.size();
	if (!N_kc) return;
	/* Standardised with the fit samples' mean and standard deviation
	 * (divisor n); the evaluation samples go through the same transform */
	F.M_Xf.init(N_kc, N_n);
	F.M_Xe.init(N_kc, N_e);
	double** Ra_f = F.M_Xf.get();
	double** Ra_e = F.M_Xe.get();
	for (uint32_t r = 0; r < N_kc; r++) {
		const double* Ra = Ra_X[Na_keep[r]];
		double R_m = 0.0, R_ss = 0.0;
		for (uint32_t i : Na_fit) R_m += Ra[i];
		R_m /= N_n;
		for (uint32_t i : Na_fit) R_ss += (Ra[i] - R_m) * (Ra[i] - R_m);
		double R_sd = sqrt(R_ss / N_n);
		double* Rf = Ra_f[r];
		double* Re = Ra_e[r];
		for (uint32_t i = 0; i < N_n; i++) Rf[i] = (Ra[Na_fit[i]] - R_m) / R_sd;
		for (uint32_t i = 0; i < N_e; i++) Re[i] = (Ra[Na_ev[i]] - R_m) / R_sd;
	}
	/* Pathway definitions of the kept genes */
	for (const auto& X : Xm_pwMap) F.Xm_map[X.first];
	F.Na_pg.assign(Na_pwGenes.size(), std::vector<int32_t>());
	for (size_t p = 0; p < Na_pwGenes.size(); p++)
		for (int32_t g : Na_pwGenes[p])
			if (Na_new[g] >= 0) {
				F.Na_pg[p].push_back(Na_new[g]);
				F.Xm_map[Sa_pwNames[p]].push_back(Sa_geneNames[g]);
			}
	F.M_Yf.init(N_P, N_n);
	F.M_Ye.init(N_P, N_e);
	for (uint32_t k = 0; k < N_P; k++) {
		for (uint32_t i = 0; i < N_n; i++) F.M_Yf.get()[k][i] = Ra_Y[k][Na_fit[i]];
		for (uint32_t i = 0; i < N_e; i++) F.M_Ye.get()[k][i] = Ra_Y[k][Na_ev[i]];
	}
	F.N_n = N_n; F.N_e = N_e; F.N_kc = N_kc;
	F.B_ok = true;
}

/* The fit of one penalty point on a prepared fold, scored on the fold's
 * evaluation samples */
double fitFold(const xQuintarFold& F, const vvInt32& Na_link,
	const std::vector<int32_t>& Na_family, const vStr& Sa_pwNames,
	const std::vector<double>& Ra_point, int* Np_iter)
{
	if (Np_iter) *Np_iter = -1;
	if (!F.B_ok) return KORVAN_NAN;
	double R_lamG = Ra_point[0];
	double R_lamP = Ra_point.size() > 1 ? Ra_point[1] : Ra_point[0];
	uint32_t N_P = F.M_Yf.row(), N_n = F.N_n, N_e = F.N_e;
	uint32_t N_K = (uint32_t)F.Na_pg.size(), N_T = sumLen(F.Na_pg);
	std::vector<double> Ra_coef((size_t)N_P * N_K + 1), Ra_w(N_T + 1);
	unsigned N_cap = (unsigned)OPT_NUMBER(promaxiter);
	int N_res;
	if (N_P == 1)
		N_res = run_QUINTAR(R_lamG, R_lamP, F.M_Xf, F.M_Yf, Na_link, N_n, Na_family, F.N_kc,
			Sa_pwNames, F.Xm_map, F.Na_pg, Ra_coef.data(), Ra_w.data(), NULL, N_cap);
	else {
		cVector V_var;
		cSymMatrix M_cov;
		N_res = run_QUINTAR_multi(R_lamG, R_lamP, F.M_Xf, F.M_Yf, N_n, F.N_kc, Sa_pwNames,
			F.Xm_map, F.Na_pg, Ra_coef.data(), Ra_w.data(), V_var, M_cov, NULL, N_cap);
	}
	if (N_res < 1) {
		LOGwarn("doCV_QUINTAR", "Estimation failed with lambda_G [%g] and lambda_P [%g]\n",
			R_lamG, R_lamP);
		return KORVAN_NAN;
	}

	/* Pathway scores of the fit on both sample sets */
	double** Ra_xf = F.M_Xf.get();
	double** Ra_xe = F.M_Xe.get();
	std::vector<double> Ra_sf((size_t)N_K * N_n, 0.0), Ra_se((size_t)N_K * N_e, 0.0);
	size_t N_wi = 0;
	for (uint32_t p = 0; p < N_K; p++) {
		double* Rs_f = Ra_sf.data() + (size_t)p * N_n;
		double* Rs_e = Ra_se.data() + (size_t)p * N_e;
		for (int32_t g : F.Na_pg[p]) {
			double R_w = Ra_w[N_wi++];
			const double* Rx_f = Ra_xf[g];
			const double* Rx_e = Ra_xe[g];
			for (uint32_t i = 0; i < N_n; i++) Rs_f[i] += R_w * Rx_f[i];
			for (uint32_t i = 0; i < N_e; i++) Rs_e[i] += R_w * Rx_e[i];
		}
	}
	double R_dev = 0.0;
	std::vector<double> Ra_eta0(N_n), Ra_eta(N_e);
	for (uint32_t k = 0; k < N_P; k++) {
		const double* Ra_b = Ra_coef.data() + (size_t)k * N_K;
		const double* Ra_yf = F.M_Yf.get()[k];
		const double* Ra_ye = F.M_Ye.get()[k];
		std::fill(Ra_eta0.begin(), Ra_eta0.end(), 0.0);
		for (uint32_t p = 0; p < N_K; p++) {
			const double* Rs = Ra_sf.data() + (size_t)p * N_n;
			for (uint32_t i = 0; i < N_n; i++) Ra_eta0[i] += Ra_b[p] * Rs[i];
		}
		/* The fit's intercept: its penalised score equation on the fit
		 * samples, solved for the returned coefficients */
		int32_t N_fam = N_P == 1 ? Na_family[k] : QUINTAR_NORMAL;
		double R_a;
		if (N_fam == QUINTAR_BINOMIAL)
			R_a = binomIntercept(Ra_yf, Ra_eta0.data(), N_n, R_lamP);
		else {
			double R_s = 0.0;
			for (uint32_t i = 0; i < N_n; i++) R_s += Ra_yf[i] - Ra_eta0[i];
			R_a = R_s / (N_n + R_lamP);
		}
		std::fill(Ra_eta.begin(), Ra_eta.end(), R_a);
		for (uint32_t p = 0; p < N_K; p++) {
			const double* Rs = Ra_se.data() + (size_t)p * N_e;
			for (uint32_t i = 0; i < N_e; i++) Ra_eta[i] += Ra_b[p] * Rs[i];
		}
		if (N_P == 1) {
			cVector V_eta(Ra_eta.data(), N_e, 1);
			cVector V_mu = getmu(V_eta, (unsigned)N_fam);
			R_dev += -2.0 * getqi(Ra_ye, V_mu.get(), N_e, (unsigned)N_fam) + 0.00001;
		} else
			for (uint32_t i = 0; i < N_e; i++)
				R_dev += (Ra_ye[i] - Ra_eta[i]) * (Ra_ye[i] - Ra_eta[i]);
	}
	if (Np_iter) *Np_iter = N_res;
	return R_dev;
}

} // namespace

double doCV_QUINTAR(const cStdMatrix& M_X, const cStdMatrix& M_Y, const vvInt32& Na_link,
	uint32_t N_fold, const std::vector<int32_t>& Na_family, const vStr& Sa_geneNames,
	const vStr& Sa_pwNames, const mPathwayGenes& Xm_pwMap, const vvInt32& Na_pwGenes,
	const uint32_t* Na_fold, const std::vector<double>& Ra_point, int* Np_iter)
{
	xQuintarFold F;
	prepFold(F, M_X, M_Y, N_fold, Na_fold, Sa_geneNames, Sa_pwNames, Xm_pwMap, Na_pwGenes);
	return fitFold(F, Na_link, Na_family, Sa_pwNames, Ra_point, Np_iter);
}

/* Each thread takes the next (point, fold) pair of the pass until none is
 * left: pairs balance better than whole points, and every pair is fitted
 * from its own stream into its own slot, so the errors do not depend on
 * the thread count or on which thread fits which pair */
int thr_optLambda_QUINTAR(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_data; (void)Vp_res;
	xQuintarCvShare& S = *(xQuintarCvShare*)Vp_shared;
	uint32_t N_K = S.N_fold;
	size_t N_pairs = S.Xp_grid->size() * N_K;
	(void)N_idx;
	for (size_t x = S.N_next++; x < N_pairs; x = S.N_next++) {
		size_t c = x / N_K;
		uint32_t k = (uint32_t)(x % N_K);
		const std::vector<double>& R_pt = (*S.Xp_grid)[c];
		int N_it = -1;
		double R_e;
		{
			cFitStream X_st(FITSTREAM_CV, S.N_stage, (uint32_t)c, k);
			R_e = fitFold((*S.Xp_folds)[k], *S.Np_link, *S.Np_fam, *S.Sp_pw, R_pt, &N_it);
		}
		(*S.Rp_err)[x] = R_e;
		(*S.Np_iter)[c][k] = N_it;
		if (OPT_ENABLED(verbose) == 1) foldLine(R_pt, k, R_e, N_it);
	}
	return 0;
}

void optLambda_QUINTAR(cIO* Cp_IO, const cStdMatrix& M_X, const cStdMatrix& M_Y,
	const vvInt32& Na_link, const std::vector<int32_t>& Na_family, uint32_t N_gene,
	const vStr& Sa_geneNames, const vStr& Sa_pwNames, const mPathwayGenes& Xm_pwMap,
	const vvInt32& Na_pwGenes, double* Rp_lamG, double* Rp_lamP)
{
	(void)N_gene;
	uint32_t N = M_Y.col(), N_P = M_Y.row();
	uint32_t N_K = getCVfoldCount(N, "optLambda_QUINTAR");
	char B_two = Rp_lamP != NULL;

	/* Folds: stratified only for a single dichotomous phenotype */
	bool B_bin = false, B_other = false;
	for (int32_t f : Na_family) (f == QUINTAR_BINOMIAL ? B_bin : B_other) = true;
	if (B_bin && B_other)
		LOGwarn("optLambda_QUINTAR", "Both binary and continuous phenotype found, CV will "
			"not consider binary phenotype's distribution\n");
	else if (B_bin && N_P >= 2)
		LOGwarn("optLambda_QUINTAR", "Binary phenotypes found but their distribution will "
			"not be considered due to complexity\n");
	std::vector<std::vector<uint32_t>> Na_folds(N_K, std::vector<uint32_t>(N / N_K + 3));
	std::vector<uint32_t*> Na_fp(N_K);
	for (uint32_t k = 0; k < N_K; k++) Na_fp[k] = Na_folds[k].data();
	std::vector<uint32_t> Na_fsz(N_K);
	if (B_bin && !B_other && N_P == 1) {
		cVector V_y(M_Y[0], N, 1);
		setCVseqBinary(V_y, N, N_K, Na_fp.data(), Na_fsz.data());
	} else
		setCVdefault((double)N / N_K, N, N_K, Na_fp.data(), Na_fsz.data());

	std::vector<double> Ra_steps;
	vvReal Xa_grid;
	setLambdaFirst(B_two, Ra_steps, Xa_grid);
	cExporter* Cp_out = cExporter::summon("quintar.opti.res");
	std::vector<xQuintarFold> Xa_fd(N_K);
	for (uint32_t k = 0; k < N_K; k++)
		prepFold(Xa_fd[k], M_X, M_Y, Na_fsz[k], Na_fp[k], Sa_geneNames, Sa_pwNames, Xm_pwMap,
			Na_pwGenes);

	std::vector<double> Ra_dev, Ra_err;
	std::vector<std::vector<int>> Na_iter;
	xQuintarCvShare S;
	S.Cp_IO = Cp_IO; S.Mp_X = &M_X; S.Mp_Y = &M_Y; S.Np_link = &Na_link;
	S.Np_fam = &Na_family; S.Sp_gene = &Sa_geneNames; S.Sp_pw = &Sa_pwNames;
	S.Xp_pwMap = &Xm_pwMap; S.Np_pwGenes = &Na_pwGenes; S.Xp_grid = &Xa_grid;
	S.Np_foldSz = &Na_fsz; S.N_fold = N_K; S.Np_folds = &Na_folds; S.Rp_err = &Ra_err; S.Xp_folds = &Xa_fd;
	S.Np_iter = &Na_iter;
	bool B_pool = usePool();
	S.N_thread = B_pool ? WORKER()->getThreadCount() : 1;
	for (uint32_t N_stage = 0;; N_stage++) {
		lambdaRangeNotice("optLambda_QUINTAR", Xa_grid, B_two);
		Ra_dev.assign(Xa_grid.size(), KORVAN_NAN);
		Na_iter.assign(Xa_grid.size(), std::vector<int>(N_K, -1));
		S.N_stage = N_stage;
		Ra_err.assign(Xa_grid.size() * N_K, KORVAN_NAN);
		S.N_next.store(0);
		if (B_pool) WORKER()->run(thr_optLambda_QUINTAR, forLambda, &S, NULL, 12);
		else thr_optLambda_QUINTAR(0, &S, NULL, NULL);
		for (size_t c = 0; c < Xa_grid.size(); c++)
			Ra_dev[c] = foldMean(Ra_err.data() + c * N_K, N_K, 0);
		if (lambdaPassEnd("optLambda_QUINTAR", Xa_grid, Ra_steps, B_two, Ra_dev, Na_iter, Cp_out,
			1, 0, Rp_lamG, Rp_lamP))
			break;
	}
	delete Cp_out;
}

} // namespace PRAXEL
