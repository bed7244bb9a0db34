// GeSCA permutation run and cross-validated penalty search of the pathway
// models.
//
// Both assemble one GeSCA model from a pathway structure (genes and
// covariates, pathway and covariate components, a PHENOTYPE component
// regressed on every pathway and covariate component, optional gene-gene
// paths).  The run fits it to the observed data and to every permutation
// (on the pool with one pass of forAllPerm_equal, or on the main thread),
// each fit drawing its start from its own stream, and writes the estimates
// with the observed fit first and the permutations in permutation order,
// then permutation p-values of every path and gene-to-pathway effect.  The
// search fits every candidate on each fold's samples and scores the fit on
// the other samples; a fold that cannot be fitted counts as failed.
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
#include "output/tableexport.h"
#include "utils/matwriter.h"
#include "utils/util.h"
#include "utils/vecwriter.h"

namespace PRAXEL {

namespace {

/* One assembled model */
struct xGescaModel {
	// G genes (covariates are the last nCov of them), P phenotypes and M input components give J =
	// G + P manifests and n = M + 1 components. Components have one flat index: with gene-gene
	// paths the first off = J are the manifests themselves, and the n latent ones follow. With G =
	// 5, P = 1, M = 3, nB is 4 without gene-gene paths and 10 with them.
	uint32_t	G, P, nCov, M, J, n, nB, off;
	// Start matrices of size nB x J, nB x nB and J x nB. The value 99.0 marks a free entry, other
	// nonzero values are fixed, and each free entry also needs its place in the matching pattern.
	cStdMatrix	W0, B0, C0;
	std::vector<std::vector<int>>	wPat;	/* n lists */
	// Flat positions target * nB + source, so they are only meaningful with this model's nB.
	std::vector<int>				bPat;
	std::vector<std::vector<int>>	cPat;	/* J lists */
};

/* Assembles the model of a pathway structure S (G x M).  Na_wPat (M lists)
 * becomes the model's weight pattern: covariate lists emptied, the
 * PHENOTYPE list appended */
void assembleModel(xGescaModel& X, const char* S_func, char B_formative, uint32_t N_P,
	uint32_t N_cov, const cStdMatrix& M_S, std::vector<std::vector<int>>& Na_wPat,
	const std::vector<int>& Na_gg)
{
	X.G = M_S.row(); X.M = M_S.col(); X.P = N_P; X.nCov = N_cov;
	X.J = X.G + X.P; X.n = X.M + 1;
	bool B_gg = !Na_gg.empty();
	X.off = B_gg ? X.J : 0;
	X.nB = X.off + X.n;
	if (N_cov > X.G || N_cov > X.M)
		__halt(S_func, "SYSERR: [%d] covariates for [%d] manifest rows and [%d] components",
			(int)N_cov, (int)X.G, (int)X.M);
	/* Manifest structure (J x (M+1)), transposed into the weights */
	cStdMatrix M_xs(X.J, X.n);
	for (uint32_t i = 0; i < X.G; i++)
		for (uint32_t m = 0; m < X.M; m++) M_xs[i][m] = M_S[i][m];
	// Ties the last N_cov rows one to one to the last N_cov columns with a fixed weight. With G =
	// 10, M = 4, N_cov = 2, row 8 goes to column 2 and row 9 to column 3. M - G may wrap as
	// unsigned, but adding k brings it back into range because the check above holds.
	for (uint32_t k = X.G - N_cov; k < X.G; k++) M_xs[k][X.M - X.G + k] = 1.0;
	// A single phenotype is its component, so its weight is fixed at 1; several phenotypes get
	// free weights.
	for (uint32_t p = 0; p < X.P; p++) M_xs[X.G + p][X.M] = X.P == 1 ? 1.0 : 99.0;
	X.W0.init(X.nB, X.J);
	for (uint32_t j = 0; j < X.off; j++) X.W0[j][j] = 1.0;
	for (uint32_t c = 0; c < X.n; c++)
		for (uint32_t j = 0; j < X.J; j++) X.W0[X.off + c][j] = M_xs[j][c];
	/* Weight pattern */
	for (uint32_t m = X.M - N_cov; m < X.M && m < Na_wPat.size(); m++) Na_wPat[m].clear();
	// Exactly M lists must stand before the PHENOTYPE list so that it lands at index M. This also
	// cuts off a PHENOTYPE list that an earlier call appended to the same vector.
	Na_wPat.resize(X.M);
	// Stays empty for a single phenotype, whose weight is fixed and so must not appear among the
	// free ones.
	std::vector<int> Na_ph;
	if (X.P > 1)
		for (uint32_t p = 0; p < X.P; p++) Na_ph.push_back((int)(X.G + p));
	Na_wPat.push_back(Na_ph);
	X.wPat = Na_wPat;
	/* Paths: the gene-gene ones, then PHENOTYPE on every other component */
	X.B0.init(X.nB, X.nB);
	X.bPat.clear();
	for (int v : Na_gg) {
		// A gene-gene path is packed into one int, source in the high 16 bits and target in the
		// low 16. 0x00020005 is the path from 2 to 5, stored with nB = 10 at position 5 * 10 + 2 =
		// 52.
		uint32_t t = (uint32_t)v & 0xffffU, s = (uint32_t)v >> 16;
		if (t >= X.J || s >= X.J)
			__halt(S_func, "SYSERR: gene-gene path [%d->%d] outside [%d] manifests", (int)s,
				(int)t, (int)X.J);
		X.B0[t][s] = 99.0;
		X.bPat.push_back((int)(t * X.nB + s));
	}
	// Starts at off, so manifest components get no direct path to PHENOTYPE, and stops before the
	// last index, which is PHENOTYPE itself.
	for (uint32_t k = X.off; k + 1 < X.nB; k++) {
		X.B0[X.nB - 1][k] = 99.0;
		X.bPat.push_back((int)((X.nB - 1) * X.nB + k));
	}
	/* Loadings */
	X.cPat.assign(X.J, std::vector<int>());
	if (X.P <= 1 && B_formative) {
		// The 0 x 0 matrix is also the signal doCV_GESCA tests to leave the loadings out of its
		// error.
		X.C0.init(0, 0);
		__notice(1, S_func, "No reflective component found, C matrix will be omitted\n");
	} else {
		// With gene-gene paths each manifest loads with a fixed 1 on the component that stands for
		// it.
		X.C0.init(X.J, X.nB);
		if (B_gg)
			for (uint32_t j = 0; j < X.J; j++) X.C0[j][j] = 1.0;
		// A loading is freed only where the weight is free, so a lone phenotype with its fixed
		// weight gets none. Matrix and pattern are filled together and must stay in step.
		for (uint32_t L = X.off; L < X.nB; L++)
			for (uint32_t j = X.G - N_cov; j < X.J; j++)
				if (X.W0[L][j] == 99.0) {
					X.C0[j][L] = 99.0;
					X.cPat[j].push_back((int)L);
				}
	}
}

/* Name of flat component c */
const std::string& compName(const xGescaModel& X, uint32_t c, const vStr& Sa_manifest,
	const vStr& Sa_latent)
{
	// Sa_latent must already end with PHENOTYPE when the last component is asked for; gescaPermRun
	// appends it before it builds names.
	return c < X.off ? Sa_manifest[c] : Sa_latent[c - X.off];
}

/* One fit's arrays, moved out of a record of its own */
struct xGescaFit {
	// 0 for the observed fit; the sort in gescaPermRun relies on this to bring it to the front.
	uint32_t	N_perm;
	float		F_fit, F_afit;
	// The two R2 pointers are NULL when the fit recorded none.
	float		*Fa_w, *Fa_b, *Fa_c, *Fa_r2m, *Fa_r2s;
};

// Expects a record that holds exactly one fit. The pointers pass to the returned struct, and the
// lists are cleared so that the destructor of R finds no array it could still release. Pointers of
// further fits in the record would be lost.
xGescaFit takeFit(_xGeSCAres& R, uint32_t N_perm)
{
	xGescaFit F;
	F.N_perm = N_perm;
	F.F_fit = R.fit.back(); F.F_afit = R.afit.back();
	F.Fa_w = R.weights.back(); F.Fa_b = R.paths.back(); F.Fa_c = R.loadings.back();
	F.Fa_r2m = R.manifestR2.empty() ? NULL : R.manifestR2.back();
	F.Fa_r2s = R.latentR2.empty() ? NULL : R.latentR2.back();
	R.weights.clear(); R.paths.clear(); R.loadings.clear();
	R.manifestR2.clear(); R.latentR2.clear();
	return F;
}

// Shared by all threads of one run. The model, data and options are only read; the permuter is
// used under H_fetch and the result list is appended to under H_permInsertSync.
struct xGescaPermShare {
	cIO*				Cp_IO;
	const xGescaModel*	Xp_m;
	const cStdMatrix*	Mp_Z;
	cPermuter*			Cp_perm;
	double				R_lamW, R_lamB;
	char				B_formative;
	// Gene-gene run without gxgall: progress is then shown on one overwritten line unless
	// --verbose is 1.
	char				B_list;
	char				B_main;		/* run on the main thread alone */
	std::mutex			H_fetch;
	std::vector<xGescaFit>	Xa_fits;	/* under H_permInsertSync */
};

/* Model proper index of each free weight and the path to PHENOTYPE */
void weightPaths(const xGescaModel& X, std::vector<int>& Na_q)
{
	Na_q.clear();
	for (uint32_t i = 0; i < X.wPat.size(); i++) {
		// Position of the path from component i to PHENOTYPE, which is the last row of B. With nB
		// = 4 and off = 0, component 1 is at 3 * 4 + 1 = 13; bPat is then 12, 13, 14 and the
		// weight gets path index 1.
		int N_pos = (int)((X.nB - 1) * X.nB + X.off + i);
		auto it = std::find(X.bPat.begin(), X.bPat.end(), N_pos);
		// The last list holds the weights of PHENOTYPE itself, which has no path to itself, hence
		// -1.
		int N_q = (i + 1 < X.wPat.size() && it != X.bPat.end()) ?
			(int)(it - X.bPat.begin()) : -1;
		// One entry per free weight in pattern order, so that index m here is index m in the
		// weights array of a fit.
		for (size_t k = 0; k < X.wPat[i].size(); k++) Na_q.push_back(N_q);
	}
}

} // namespace

// The call with index 0 fits the observed data and then joins the others in fetching permutations
// until none is left. The main-thread run is a single call with index 0, so it does all the work
// through the same code.
int thr_gesca(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_data; (void)Vp_res;
	xGescaPermShare& S = *(xGescaPermShare*)Vp_shared;
	const xGescaModel& X = *S.Xp_m;
	uint32_t N = S.Mp_Z->col();
	// Buffers of this thread alone, refilled by each fetch.
	cStdMatrix M_Yp(X.P, N), M_Cp(X.nCov, N);
	int N_done = 0;
	if (N_idx == 0) {
		_xGeSCAres R;
		unsigned N_it;
		{
			// The inner block ends the stream's life with the fit, before any lock is taken for
			// the results.
			cFitStream X_st(FITSTREAM_OBSERVED, 0);
			N_it = do_GeSCA(S.B_formative, 0, S.R_lamB, S.R_lamW, *S.Mp_Z, X.W0, X.B0, X.C0,
				X.wPat, X.bPat, X.cPat, &R, X.J, X.n);
		}
		xGescaFit F = takeFit(R, 0);
		{
			std::lock_guard<std::mutex> H_l(H_permInsertSync);
			S.Xa_fits.push_back(F);
		}
		if (S.B_main)
			__notice(1, "run_GESCA", "True estimation of GESCA over with [%d] iterations\n",
				(int)N_it);
		else
			__notice(1, "thr_gesca", "True estimation over after [%d] iterations\n", (int)N_it);
		// N_done counts the observed fit as well, while N_fitted counts permutations only.
		N_done = 1;
	}
	bool B_quietList = S.B_list && OPT_ENABLED(verbose) != 1;
	int N_fitted = 0;
	cStdMatrix M_Zc(X.J, N);
	// With a permutation file the covariate rows keep their observed values; otherwise they are
	// permuted together with the phenotypes.
	char B_permCov = !OPTION()->isAssigned("permfile");
	while (1) {
		uint32_t N_perm;
		{
			// Fetching and reading the number share one lock. With two separate holds another
			// thread could fetch in between, and this fit would carry that thread's number.
			std::lock_guard<std::mutex> H_l(S.H_fetch);
			if (!S.Cp_perm->fetch(M_Yp, M_Cp)) break;
			N_perm = S.Cp_perm->getFetched();
		}
		// Starts again from the observed rows, then replaces phenotype rows G to G + P - 1 and,
		// where wanted, covariate rows G - nCov to G - 1. Gene rows are the same in every fit.
		for (uint32_t j = 0; j < X.J; j++) memcpy(M_Zc[j], (*S.Mp_Z)[j], sizeof(double) * N);
		for (uint32_t p = 0; p < X.P; p++) memcpy(M_Zc[X.G + p], M_Yp[p], sizeof(double) * N);
		if (B_permCov)
			for (uint32_t k = 0; k < X.nCov; k++)
				memcpy(M_Zc[X.G - X.nCov + k], M_Cp[k], sizeof(double) * N);
		_xGeSCAres R;
		unsigned N_it;
		{
			// Keyed by the permutation number and not by the thread, so the key does not depend on
			// how the work was shared out.
			cFitStream X_st(FITSTREAM_PERM, N_perm);
			N_it = do_GeSCA(S.B_formative, 1, S.R_lamB, S.R_lamW, M_Zc, X.W0, X.B0, X.C0,
				X.wPat, X.bPat, X.cPat, &R, X.J, X.n);
		}
		xGescaFit F = takeFit(R, N_perm);
		{
			// Taken only after do_GeSCA has returned, since it locks the same non-recursive mutex
			// to append its results.
			std::lock_guard<std::mutex> H_l(H_permInsertSync);
			S.Xa_fits.push_back(F);
		}
		if (S.B_main && B_quietList)
			__notice(0, "run_GESCA", "Permutation [%d] over after [%d] iterations\r",
				N_done + 1, (int)N_it);
		else if (S.B_main)
			__notice(1, "run_GESCA", "Permutation [%d] over after [%d] iterations\n",
				N_done + 1, (int)N_it);
		else if (B_quietList)
			__notice(0, "thr_gesca", "Permutation [%d] on thread [%d] over after [%d] "
				"iterations\r", N_done, N_idx, (int)N_it);
		else
			__notice(1, "thr_gesca", "Permutation [%d] on thread [%d] over after [%d] "
				"iterations\n", N_done, N_idx, (int)N_it);
		N_done++;
		N_fitted++;
	}
	__notice(1, S.B_main ? "run_GESCA" : "thr_gesca", "[%d] times of permutation has "
		"finished\n", N_fitted);
	return 0;
}

// Changes the caller's vectors: Sa_latent gains PHENOTYPE, Na_wPat is turned into the model's
// pattern, and Sa_manifest gains phenotype names when there are several. R_lam1 is the weight
// penalty, R_lam2 the path penalty.
void gescaPermRun(cIO* Cp_IO, cPermuter* Cp_perm, char B_formative, unsigned N_perm,
	cStdMatrix& M_Y, cStdMatrix& M_X, cStdMatrix& M_S, vStr& Sa_latent,
	std::vector<std::vector<int>>& Na_wPat, std::vector<int>& Na_ggPath,
	double R_lam1, double R_lam2, vStr& Sa_manifest)
{
	(void)N_perm;
	xGescaModel X;
	uint32_t N_cov = Cp_IO ? Cp_IO->sizeCovar() : 0;
	assembleModel(X, "run_GESCA", B_formative, M_Y.row(), N_cov, M_S, Na_wPat, Na_ggPath);
	Sa_latent.push_back("PHENOTYPE");
	// Only several phenotypes have free weights, and these are named through manifest index G + p.
	// The names must therefore follow directly after the G gene names.
	if (X.P > 1 && Cp_IO) {
		std::vector<_xPheno>& Xa_ph = Cp_IO->getPhenoInfo();
		for (uint32_t p = 0; p < X.P; p++)
			Sa_manifest.push_back(p < Xa_ph.size() ? Xa_ph[p].S_name : std::string("PHENO"));
	}
	uint32_t N = M_Y.col();
	// Row order must equal the manifest index used by the model: genes and covariates first, then
	// phenotypes.
	cStdMatrix M_Z(X.J, N);
	for (uint32_t j = 0; j < X.G; j++) memcpy(M_Z[j], M_X[j], sizeof(double) * N);
	for (uint32_t p = 0; p < X.P; p++) memcpy(M_Z[X.G + p], M_Y[p], sizeof(double) * N);

	// Lives on this stack frame together with X and M_Z it points to, so the run has to be over
	// before the function returns.
	xGescaPermShare S;
	S.Cp_IO = Cp_IO; S.Xp_m = &X; S.Mp_Z = &M_Z; S.Cp_perm = Cp_perm;
	S.R_lamW = R_lam1; S.R_lamB = R_lam2; S.B_formative = B_formative;
	S.B_list = OPT_ENABLED(gxg) && !OPT_ENABLED(gxgall);
	S.B_main = !usePool();
	if (!S.B_main) WORKER()->run(thr_gesca, forAllPerm_equal, &S, NULL, 12);
	else thr_gesca(0, &S, NULL, NULL);
	/* Observed fit first, permutations in permutation order */
	std::stable_sort(S.Xa_fits.begin(), S.Xa_fits.end(),
		[](const xGescaFit& a, const xGescaFit& b) { return a.N_perm < b.N_perm; });
	// The arrays go back into a record, which holds them for the exports below. All lists are
	// filled in the sorted order, so index 0 is the observed fit and index f means the same fit in
	// every list.
	_xGeSCAres R;
	for (xGescaFit& F : S.Xa_fits) {
		R.fit.push_back(F.F_fit); R.afit.push_back(F.F_afit);
		R.weights.push_back(F.Fa_w); R.paths.push_back(F.Fa_b); R.loadings.push_back(F.Fa_c);
		if (F.Fa_r2m) R.manifestR2.push_back(F.Fa_r2m);
		if (F.Fa_r2s) R.latentR2.push_back(F.Fa_r2s);
	}
	uint32_t N_fits = (uint32_t)R.fit.size();
	// Without the test, zero fits would wrap the unsigned count round to its maximum.
	uint32_t N_np = N_fits ? N_fits - 1 : 0;

	/* Names */
	vStr Sa_wName, Sa_bName;
	// Same nesting as the free weights of a fit, component by component, so names line up with the
	// exported columns.
	for (uint32_t i = 0; i < X.wPat.size(); i++)
		for (int j : X.wPat[i])
			Sa_wName.push_back(Sa_manifest[j] + "->" + Sa_latent[i]);
	// Remainder is the source and quotient the target: position 13 with nB = 4 reads as component
	// 1 -> component 3.
	for (int p : X.bPat)
		Sa_bName.push_back(compName(X, (uint32_t)p % X.nB, Sa_manifest, Sa_latent) + "->" +
			compName(X, (uint32_t)p / X.nB, Sa_manifest, Sa_latent));
	uint32_t N_w = (uint32_t)Sa_wName.size(), N_b = (uint32_t)X.bPat.size();

	exportVector(cExporter::summon("gesca.fit"), R.fit);
	exportVector(cExporter::summon("gesca.afit"), R.afit);
	exportMatrix(cExporter::summon("gesca.W"), R.weights, N_w, &Sa_wName);
	exportMatrix(cExporter::summon("gesca.B"), R.paths, N_b, &Sa_bName);
	exportMatrix(cExporter::summon("gesca.C"), R.loadings, X.J, NULL);
	if (OPT_ENABLED(verbose) == 1) {
		exportMatrix(cExporter::summon("gesca.R2M"), R.manifestR2, X.J, NULL);
		exportMatrix(cExporter::summon("gesca.R2S"), R.latentR2, X.nB, NULL);
	}

	/* Permutation p-values: a permuted value counts when strictly above
	 * the observed one; a NaN observed value has no p-value */
	auto pval = [&](auto F_val) -> double {
		// F_val(f) gives the statistic in fit f, and f = 0 is the observed one, so callers check
		// N_fits first.
		float F_obs = F_val(0);
		if (std::isnan(F_obs)) return KORVAN_NAN;
		uint32_t N_c = 0;
		for (uint32_t f = 1; f < N_fits; f++)
			if (F_val(f) > F_obs) N_c++;
		// The observed fit counts once above and below, so the result is never 0: 4 of 999
		// permutations above give 5 / 1000 = 0.005. A NaN permuted value fails the comparison but
		// still counts in the denominator.
		return (N_c + 1.0) / (N_np + 1.0);
	};
	{
		cTableExporter C_lat("gesca.latent.res", "siir", "GeSCA latent-level result summary",
			0, 4, "LATENT", "NPERM", "NMANIFEST", "P_GESCA");
		for (uint32_t q = 0; q < N_b; q++) {
			uint32_t N_src = (uint32_t)X.bPat[q] % X.nB;
			// Number of free weights of the source component. A manifest as source has no list and
			// gives 0, and so does a covariate component, whose list was emptied.
			int N_nm = N_src < X.off ? 0 : (int)X.wPat[N_src - X.off].size();
			double R_p = N_fits ? pval([&](uint32_t f) { return R.paths[f][q]; }) : KORVAN_NAN;
			C_lat.write(4, Sa_bName[q].c_str(), (int)N_np, N_nm, R_p);
		}
	}
	{
		std::vector<int> Na_q;
		weightPaths(X, Na_q);
		cTableExporter C_man("gesca.manifest.res", "sir", "GeSCA manifest-level result summary",
			0, 3, "MANIFEST_TO_LATENT", "NPERM", "P_GESCA");
		for (uint32_t m = 0; m < N_w; m++) {
			/* The phenotypes' own weights have no path to PHENOTYPE */
			double R_p = KORVAN_NAN;
			int q = Na_q[m];
			// The effect is weight times path from the same fit, for example 0.4 * 0.5 = 0.2, and
			// is compared with the same product in each permutation.
			if (q >= 0 && N_fits)
				R_p = pval([&](uint32_t f) { return R.weights[f][m] * R.paths[f][q]; });
			C_man.write(3, Sa_wName[m].c_str(), (int)N_np, R_p);
		}
	}
}

void cQuintarAnalysis::run_GESCA(cPermuter* Cp_perm, char B_formative, unsigned N_perm,
	cStdMatrix& M_Y, cStdMatrix& M_X, cStdMatrix& M_S, vStr& Sa_latent,
	std::vector<std::vector<int>>& Na_wPat, std::vector<int>& Na_ggPath, double R_lam1,
	double R_lam2, vStr& Sa_manifest)
{
	gescaPermRun(Cp_IO, Cp_perm, B_formative, N_perm, M_Y, M_X, M_S, Sa_latent, Na_wPat,
		Na_ggPath, R_lam1, R_lam2, Sa_manifest);
}

/*
 * Penalty search
 */

namespace {

// Shared by all threads of one search pass. Each pair of candidate and fold writes only its own
// error and sweep slot, so the atomic counter is the only synchronisation.
struct xGescaCvShare {
	const xGescaModel*	Xp_m;
	const cStdMatrix*	Mp_Z;		/* J x N: X rows, then Y rows */
	char				B_formative;
	char				B_list;
	const vvReal*		Xp_grid;
	uint32_t			N_fold;
	const std::vector<std::vector<uint32_t>>*	Np_folds;
	// Number of valid entries in each fold list; the lists themselves are longer.
	const std::vector<uint32_t>*	Np_fsz;
	// Slot of candidate c and fold k is c * N_fold + k.
	std::vector<double>*			Rp_err;		/* per candidate and fold */
	std::vector<std::vector<int>>*	Np_iter;
	// Pass number, part of the stream key so that the same candidate and fold index in a later
	// pass has another key.
	uint32_t			N_stage;
	int					N_thread;
	std::atomic<size_t>	N_next;	/* next (candidate, fold) pair */
};

/* Standardises the values of one row at the given samples to mean 0 and
 * sum of squares n; false when the row is constant there */
bool stdRow(const double* Ra_src, const std::vector<uint32_t>& Na_s, double* Ra_out)
{
	// Dividing by n and not n - 1 is what makes the sum of squares n: 1, 2, 3 has mean 2 and
	// deviation sqrt(2/3), giving about -1.22, 0, 1.22 with squares adding up to 3.
	size_t n = Na_s.size();
	double R_m = 0.0, R_ss = 0.0;
	for (uint32_t i : Na_s) R_m += Ra_src[i];
	R_m /= (double)n;
	for (uint32_t i : Na_s) R_ss += (Ra_src[i] - R_m) * (Ra_src[i] - R_m);
	double R_sd = sqrt(R_ss / (double)n);
	// The negated test also catches a NaN deviation, which a plain <= 0 would let through. The row
	// is then written as zeros, so the output is defined in either case.
	if (!(R_sd > 0.0) || !std::isfinite(R_sd)) {
		for (size_t i = 0; i < n; i++) Ra_out[i] = 0.0;
		return false;
	}
	for (size_t i = 0; i < n; i++) Ra_out[i] = (Ra_src[Na_s[i]] - R_m) / R_sd;
	return true;
}

/* Whether a row is constant over the given samples */
bool constRow(const double* Ra, const std::vector<uint32_t>& Na_s)
{
	// Needs at least one sample. A row with a NaN at any of the samples counts as not constant.
	double R_f = Ra[Na_s[0]];
	if (std::isnan(R_f)) return false;
	for (size_t i = 1; i < Na_s.size(); i++)
		if (!(Ra[Na_s[i]] == R_f)) return false;
	return true;
}

} // namespace

/* One fold's error of one candidate: the fit on the fold's samples scored
 * on the other samples; NaN when the fold cannot be fitted */
static double doCV_GESCA(const xGescaCvShare& S, uint32_t N_k, const std::vector<double>& R_pt,
	int* Np_sweeps)
{
	const xGescaModel& X = *S.Xp_m;
	const cStdMatrix& M_Z = *S.Mp_Z;
	*Np_sweeps = -1;
	// The first value is the weight penalty and the second the path penalty; a single value serves
	// as both.
	double R_lamW = R_pt[0], R_lamB = R_pt.size() > 1 ? R_pt[1] : R_pt[0];
	uint32_t N = M_Z.col();
	const std::vector<uint32_t>& Na_fold = (*S.Np_folds)[N_k];
	// Takes only the valid front part of the fold buffer. Sorting gives the fit its samples in
	// data order, however the fold lists them.
	std::vector<uint32_t> Na_fit(Na_fold.begin(), Na_fold.begin() + (*S.Np_fsz)[N_k]);
	std::sort(Na_fit.begin(), Na_fit.end());
	std::vector<char> Ba_in(N, 0);
	for (uint32_t i : Na_fit) Ba_in[i] = 1;
	std::vector<uint32_t> Na_ev;
	for (uint32_t i = 0; i < N; i++)
		if (!Ba_in[i]) Na_ev.push_back(i);
	// Also guarantees constRow the non-empty sample list it needs.
	if (Na_fit.size() < 2 || Na_ev.size() < 2) return KORVAN_NAN;

	/* Manifests kept: genes and covariates not constant over the fit
	 * samples; a phenotype constant there leaves nothing to fit */
	std::vector<int> Na_new(X.J, -1);
	std::vector<uint32_t> Na_keep;
	// Na_new maps old to new rows and Na_keep new to old. With J = 5 and row 2 constant they
	// become 0, 1, -1, 2, 3 and 0, 1, 3, 4.
	for (uint32_t j = 0; j < X.J; j++) {
		bool B_c = constRow(M_Z[j], Na_fit);
		if (B_c && j >= X.G) return KORVAN_NAN;
		if (B_c) continue;
		Na_new[j] = (int)Na_keep.size();
		Na_keep.push_back(j);
	}
	uint32_t N_J = (uint32_t)Na_keep.size();
	bool B_gg = X.off > 0;
	// Dropped manifests shorten the manifest components as well, but all n latent components stay.
	// With J = 6, n = 4 and one row dropped, N_off goes from 6 to 5 and latent component 7 becomes
	// 7 - 6 + 5 = 6.
	uint32_t N_off = B_gg ? N_J : 0, N_nB = N_off + X.n;
	/* Flat component index in the fold model, -1 when left out */
	auto comp = [&](uint32_t c) -> int {
		if (c < X.off) return Na_new[c];
		return (int)(c - X.off + N_off);
	};
	cStdMatrix M_W0(N_nB, N_J), M_B0(N_nB, N_nB);
	for (uint32_t j = 0; j < N_off; j++) M_W0[j][j] = 1.0;
	for (uint32_t c = 0; c < X.n; c++)
		for (uint32_t j = 0; j < N_J; j++) M_W0[N_off + c][j] = X.W0[X.off + c][Na_keep[j]];
	std::vector<std::vector<int>> Na_w(X.n);
	for (uint32_t c = 0; c < X.n; c++)
		for (int j : X.wPat[c])
			if (Na_new[j] >= 0) Na_w[c].push_back(Na_new[j]);
	std::vector<int> Na_b;
	// Paths with a dropped manifest at either end are left out. The others must be encoded anew
	// because the row width changed from X.nB to N_nB.
	for (int p : X.bPat) {
		int t = comp((uint32_t)p / X.nB), s = comp((uint32_t)p % X.nB);
		if (t < 0 || s < 0) continue;
		M_B0[t][s] = 99.0;
		Na_b.push_back(t * (int)N_nB + s);
	}
	cStdMatrix M_C0;
	std::vector<std::vector<int>> Na_c(N_J);
	bool B_load = X.C0.row() > 0;
	if (B_load) {
		M_C0.init(N_J, N_nB);
		for (uint32_t j = 0; j < N_J; j++) {
			for (uint32_t c = 0; c < X.nB; c++) {
				int c2 = comp(c);
				if (c2 < 0) continue;
				double R_v = X.C0[Na_keep[j]][c];
				// Below off, only a manifest's fixed loading on its own component may be kept, and
				// that stays on the diagonal since rows and columns are dropped together.
				if (R_v != 0.0 && c < X.off && (uint32_t)c2 != j) continue;
				M_C0[j][c2] = R_v;
			}
			for (int L : X.cPat[Na_keep[j]]) {
				int L2 = comp((uint32_t)L);
				if (L2 >= 0) Na_c[j].push_back(L2);
			}
		}
	} else
		M_C0.init(0, 0);

	/* Fit part (as given: do_GeSCA standardises) and evaluation part */
	uint32_t N_n = (uint32_t)Na_fit.size(), N_e = (uint32_t)Na_ev.size();
	cStdMatrix M_Zf(N_J, N_n), M_Zt(N_J, N_e);
	for (uint32_t j = 0; j < N_J; j++) {
		const double* Ra = M_Z[Na_keep[j]];
		for (uint32_t i = 0; i < N_n; i++) M_Zf[j][i] = Ra[Na_fit[i]];
		// Evaluation samples are scaled by their own mean and deviation. A row constant among them
		// becomes zeros and stays in the score, so the return value is not needed.
		stdRow(Ra, Na_ev, M_Zt[j]);
	}
	// A record for this fit alone, hence index 0 in the lists below.
	_xGeSCAres R;
	unsigned N_sw = do_GeSCA(S.B_formative, 1, R_lamB, R_lamW, M_Zf, M_W0, M_B0, M_C0, Na_w,
		Na_b, Na_c, &R, N_J, X.n);
	*Np_sweeps = (int)N_sw;

	/* The estimates in place of the free entries */
	cStdMatrix M_W(N_nB, N_J), M_B(N_nB, N_nB);
	// Brings the fixed weights along with the 99.0 marks. The pattern loop below must reach every
	// mark, or 99 would be used as a weight.
	for (uint32_t r = 0; r < N_nB; r++) memcpy(M_W[r], M_W0[r], sizeof(double) * N_J);
	size_t N_i = 0;
	for (uint32_t c = 0; c < X.n; c++)
		for (int j : Na_w[c]) M_W[N_off + c][j] = R.weights[0][N_i++];
	// Starts from an empty matrix instead of a copy of M_B0, because B has no fixed nonzero
	// entries.
	for (size_t q = 0; q < Na_b.size(); q++)
		M_B[Na_b[q] / N_nB][Na_b[q] % N_nB] = R.paths[0][q];
	/* F = W Zt; error = |V Zt - A F|^2 */
	cStdMatrix M_F(N_nB, N_e);
	for (uint32_t r = 0; r < N_nB; r++)
		for (uint32_t j = 0; j < N_J; j++) {
			double R_w = M_W[r][j];
			if (R_w == 0.0) continue;
			for (uint32_t i = 0; i < N_e; i++) M_F[r][i] += R_w * M_Zt[j][i];
		}
	// Plain sum over components and samples, not divided by their number. A score of 1.0 predicted
	// as 0.5 * 1.2 = 0.6 adds 0.16; a component without incoming paths adds its full sum of
	// squares.
	double R_err = 0.0;
	std::vector<double> Ra_bf(N_e);
	for (uint32_t t = 0; t < N_nB; t++) {
		std::fill(Ra_bf.begin(), Ra_bf.end(), 0.0);
		for (uint32_t s = 0; s < N_nB; s++) {
			double R_b = M_B[t][s];
			if (R_b == 0.0) continue;
			for (uint32_t i = 0; i < N_e; i++) Ra_bf[i] += R_b * M_F[s][i];
		}
		for (uint32_t i = 0; i < N_e; i++) R_err += (M_F[t][i] - Ra_bf[i]) * (M_F[t][i] - Ra_bf[i]);
	}
	// Adds the misfit of the manifests rebuilt from their components. For finite data, a manifest
	// without loadings adds the same amount for every candidate on this fold.
	if (B_load) {
		cStdMatrix M_C(N_J, N_nB);
		for (uint32_t j = 0; j < N_J; j++) memcpy(M_C[j], M_C0[j], sizeof(double) * N_nB);
		size_t N_l = 0;
		for (uint32_t j = 0; j < N_J; j++)
			for (int L : Na_c[j]) M_C[j][L] = R.loadings[0][N_l++];
		for (uint32_t j = 0; j < N_J; j++) {
			std::fill(Ra_bf.begin(), Ra_bf.end(), 0.0);
			for (uint32_t s = 0; s < N_nB; s++) {
				double R_c = M_C[j][s];
				if (R_c == 0.0) continue;
				for (uint32_t i = 0; i < N_e; i++) Ra_bf[i] += R_c * M_F[s][i];
			}
			for (uint32_t i = 0; i < N_e; i++)
				R_err += (M_Zt[j][i] - Ra_bf[i]) * (M_Zt[j][i] - Ra_bf[i]);
		}
	}
	return R_err;
}

/* Each thread takes the next (candidate, fold) pair of the pass until none
 * is left; each pair is fitted from its own stream into its own slot */
int thr_optLambda_GESCA(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_data; (void)Vp_res;
	xGescaCvShare& S = *(xGescaCvShare*)Vp_shared;
	size_t N_pairs = S.Xp_grid->size() * S.N_fold;
	(void)N_idx;
	// The atomic increment returns the old value, so no two threads get the same pair. With 5
	// folds, x = 13 is candidate 2, fold 3.
	for (size_t x = S.N_next++; x < N_pairs; x = S.N_next++) {
		size_t c = x / S.N_fold;
		uint32_t k = (uint32_t)(x % S.N_fold);
		const std::vector<double>& R_pt = (*S.Xp_grid)[c];
		int N_sw;
		double R_e;
		{
			cFitStream X_st(FITSTREAM_CV, S.N_stage, (uint32_t)c, k);
			R_e = doCV_GESCA(S, k, R_pt, &N_sw);
		}
		// A fit that ran but gave a NaN error is reported like one that never started.
		if (std::isnan(R_e)) N_sw = -1;
		(*S.Rp_err)[x] = R_e;
		(*S.Np_iter)[c][k] = N_sw;
		if (OPT_ENABLED(verbose) != 1) continue;
		if (std::isnan(R_e)) {
			if (R_pt.size() > 1)
				LOGwarn("thr_optLambda_GESCA", "Lambda [%g,%g] CV [%d] failed\n", R_pt[0],
					R_pt[1], (int)k + 1);
			else
				LOGwarn("thr_optLambda_GESCA", "Lambda [%g] CV [%d] failed\n", R_pt[0],
					(int)k + 1);
		} else if (R_pt.size() > 1)
			LOGwarn("thr_optLambda_GESCA", "Lambda [%g,%g] CV [%d] dev [%g] iter [%d]\n",
				R_pt[0], R_pt[1], (int)k + 1, R_e, N_sw);
		else
			LOGwarn("thr_optLambda_GESCA", "Lambda [%g] CV [%d] dev [%g] iter [%d]\n",
				R_pt[0], (int)k + 1, R_e, N_sw);
	}
	return 0;
}

/* --gxglambda: "g1,g2,...|p1,p2,..." or one list for both */
static void gxgGrid(vvReal& Xa_grid)
{
	uint32_t N_part = 0;
	char** Sa_part = loadStringValues2(OPT_STRING(gxglambda), &N_part, '|');
	if (N_part != 1 && N_part != 2) {
		freeStringValues(Sa_part, N_part);
		__halt("optLambda_GESCA", "Invalid value of --gxglambda found");
	}
	// With a single list both calls read part 0, and the grid is that list crossed with itself:
	// "0.1,1" gives four pairs, while "0.1,1|5" gives {0.1, 5} and {1, 5}.
	uint32_t N_g = 0, N_p = 0;
	double* Ra_g = loadRealValues(Sa_part[0], &N_g);
	double* Ra_p = loadRealValues(Sa_part[N_part - 1], &N_p);
	for (uint32_t i = 0; i < N_g; i++)
		for (uint32_t k = 0; k < N_p; k++) Xa_grid.push_back({ Ra_g[i], Ra_p[k] });
	free(Ra_g);
	free(Ra_p);
	freeStringValues(Sa_part, N_part);
	if (Xa_grid.empty()) __halt("optLambda_GESCA", "Invalid value of --gxglambda found");
}

// Searches in passes: each scores the whole grid over all folds, then lambdaPassEnd decides
// whether another follows. A NULL Rp_lamP asks for one penalty shared by weights and paths. Like
// gescaPermRun it extends Sa_latent and rewrites Na_wPat.
void optLambda_GESCA(cIO* Cp_IO, cPermuter* Cp_perm, char B_formative, unsigned N_perm,
	cStdMatrix& M_Y, cStdMatrix& M_X, cStdMatrix& M_S, vStr& Sa_latent,
	std::vector<std::vector<int>>& Na_wPat, vStr& Sa_manifest, vStr& Sa_latent2,
	mPathwayGenes& Xm_pwMap, std::vector<int>& Na_ggPath, double* Rp_lamG, double* Rp_lamP)
{
	(void)Cp_perm; (void)N_perm; (void)Sa_manifest; (void)Sa_latent2; (void)Xm_pwMap;
	uint32_t N = M_Y.col();
	uint32_t N_K = getCVfoldCount(N, "optLambda_GESCA");
	// Three spare places per fold leave room for uneven sizes; Na_fsz receives the real ones.
	std::vector<std::vector<uint32_t>> Na_folds(N_K, std::vector<uint32_t>(N / N_K + 3));
	std::vector<uint32_t*> Na_fp(N_K);
	// These pointers lead into the inner vectors, which must not be resized while they are in use.
	for (uint32_t k = 0; k < N_K; k++) Na_fp[k] = Na_folds[k].data();
	std::vector<uint32_t> Na_fsz(N_K);
	setCVdefault((double)N / N_K, N, N_K, Na_fp.data(), Na_fsz.data());

	char B_two = Rp_lamP != NULL;
	bool B_gxgl = OPTION()->isAssigned("gxglambda");
	std::vector<double> Ra_steps;
	vvReal Xa_grid;
	if (B_gxgl) gxgGrid(Xa_grid);
	else setLambdaFirst(B_two, Ra_steps, Xa_grid);

	cExporter* Cp_out = cExporter::summon("gesca.opti.res");
	Sa_latent.push_back("PHENOTYPE");
	xGescaModel X;
	assembleModel(X, "optLambda_GESCA", B_formative, M_Y.row(),
		Cp_IO ? Cp_IO->sizeCovar() : 0, M_S, Na_wPat, Na_ggPath);
	cStdMatrix M_Z(X.J, N);
	for (uint32_t j = 0; j < X.G; j++) memcpy(M_Z[j], M_X[j], sizeof(double) * N);
	for (uint32_t p = 0; p < X.P; p++) memcpy(M_Z[X.G + p], M_Y[p], sizeof(double) * N);

	std::vector<double> Ra_err, Ra_fold;
	std::vector<std::vector<int>> Na_iter;
	xGescaCvShare S;
	S.Xp_m = &X; S.Mp_Z = &M_Z; S.B_formative = B_formative;
	S.B_list = OPT_ENABLED(gxg) && !OPT_ENABLED(gxgall);
	S.Xp_grid = &Xa_grid; S.N_fold = N_K; S.Np_folds = &Na_folds; S.Np_fsz = &Na_fsz;
	S.Rp_err = &Ra_fold; S.Np_iter = &Na_iter;
	bool B_pool = usePool();
	S.N_thread = B_pool ? WORKER()->getThreadCount() : 1;
	char B_write = !(S.B_list && OPT_ENABLED(verbose) != 1);
	// Results are sized anew in each pass from the current grid and filled with NaN and -1, before
	// any thread starts writing to them.
	for (uint32_t N_stage = 0;; N_stage++) {
		lambdaRangeNotice("optLambda_GESCA", Xa_grid, B_two);
		Ra_err.assign(Xa_grid.size(), KORVAN_NAN);
		Na_iter.assign(Xa_grid.size(), std::vector<int>(N_K, -1));
		S.N_stage = N_stage;
		Ra_fold.assign(Xa_grid.size() * N_K, KORVAN_NAN);
		// Without the reset, the threads of a second pass would find the counter already past the
		// end and fit nothing.
		S.N_next.store(0);
		if (B_pool) WORKER()->run(thr_optLambda_GESCA, forLambda, &S, NULL, 12);
		else thr_optLambda_GESCA(0, &S, NULL, NULL);
		// Each candidate's fold errors lie side by side, so its mean is taken over the N_K values
		// from c * N_K on.
		for (size_t c = 0; c < Xa_grid.size(); c++)
			Ra_err[c] = foldMean(Ra_fold.data() + c * N_K, N_K, S.B_list);
		if (lambdaPassEnd("optLambda_GESCA", Xa_grid, Ra_steps, B_two, Ra_err, Na_iter, Cp_out,
			B_write, B_gxgl, Rp_lamG, Rp_lamP))
			break;
	}
	delete Cp_out;
}

} // namespace PRAXEL
