// Penalty grids and cross-validation folds of the pathway models, the
// per-fit random streams and the one-pass distributors of their pool jobs.
//
// Grids are log-scale: every value is 10 raised to an exponent formed by
// repeated addition of the step to the lowest exponent.  Folds are drawn
// with the C library's rand() (seeded at start-up by --seed), one draw per
// drawn position, on the main thread.  Nothing here keeps state except the
// distributors' pass counters.
#include "analyses/pathway_perm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "global/common.h"
#include "global/option.h"
#include "global/worker.h"
#include "output/exporter.h"
#include "utils/random.h"
#include "utils/util.h"

namespace PRAXEL {

/*
 * Penalty grids
 */

void _buildLambda(double& R_lamG, double& R_lamP)
{
	// Without the option both outputs keep the values the caller put in them, so the caller must
	// set them first.
	if (!OPTION()->isAssigned("prolambda")) return;
	const char* S_txt = OPT_STRING(prolambda);
	// An option present without a text counts as the single value 1000, which the one-value branch
	// below then gives to both penalties.
	if (!S_txt) S_txt = "1000";
	uint32_t N_val = 0;
	// The array comes from the C allocator and is released with free, on the halting branches too.
	// Only the first two values are range-checked, since a longer list is refused by its count
	// anyway.
	double* Ra_val = loadRealValues(S_txt, &N_val);
	/* A ridge penalty below 0 (or no number) makes no fit: refused before it
	 * fails as a failed estimation */
	for (uint32_t k = 0; k < N_val && k < 2; k++)
		if (!(Ra_val[k] >= 0.0) || !std::isfinite(Ra_val[k])) {
			// The value is copied because the message still needs it after the array has been
			// freed.
			double R_bad = Ra_val[k];
			free(Ra_val);
			__halt("_buildLambda", "Option [--prolambda] needs penalties of at least 0, [%g] given", R_bad);
		}
	if (N_val == 1) {
		R_lamG = R_lamP = Ra_val[0];
		LOGnote("_buildLambda", "Lambda is fixed to [%g]\n", Ra_val[0]);
	} else if (N_val == 2) {
		R_lamG = Ra_val[0];
		R_lamP = Ra_val[1];
		LOGnote("_buildLambda", "Lambda is fixed to [%g] for gene and [%g] for pathway\n",
			Ra_val[0], Ra_val[1]);
	} else {
		free(Ra_val);
		__halt("_buildLambda", "Number of given lambda [%d] is invalid!", (int)N_val);
	}
	free(Ra_val);
}

/* Grid value 10^e, kept inside [lo, hi] when bounds are given (10 raised
 * to the bound's own logarithm may miss the bound by a unit of the last
 * place) */
static inline double gridValue(double R_e, const double* Ra_bound)
{
	double R_v = pow(10.0, R_e);
	if (Ra_bound) R_v = std::min(std::max(R_v, Ra_bound[0]), Ra_bound[1]);
	return R_v;
}

/* Five exponents lo, lo + s, ... by repeated addition */
static void addPoints(double R_lo, double R_s, char B_two, vvReal& Xa_grid,
	const double* Ra_bound = NULL)
{
	// The exponents are formed once and shared by both dimensions, so gene and pathway get
	// identical values. From 1 with step 0.5 they are 1, 1.5, 2, 2.5 and 3.
	double Ra_e[5];
	double R_e = R_lo;
	for (int i = 0; i < 5; i++, R_e += R_s) Ra_e[i] = R_e;
	for (int i = 0; i < 5; i++) {
		if (!B_two) {
			Xa_grid.push_back({ gridValue(Ra_e[i], Ra_bound) });
			continue;
		}
		// Gene is the outer loop and pathway the inner one, giving 25 points in which each run of
		// five shares a gene value. updateLambda finds the gene index from this order.
		for (int j = 0; j < 5; j++)
			Xa_grid.push_back({ gridValue(Ra_e[i], Ra_bound), gridValue(Ra_e[j], Ra_bound) });
	}
}

void setLambdaRange(double R_lo, double R_hi, unsigned N_pt, char B_two,
	std::vector<double>& Ra_steps, vvReal& Xa_grid)
{
	(void)N_pt;	/* five values per dimension whatever is asked */
	// Five points leave four gaps, so the step is a quarter of the log10 span: for 1 to 10000 it
	// is 1, and the grid is 1, 10, 100, 1000, 10000. Both ends must be positive for the
	// logarithms, which setLambdaFirst checks before calling.
	double R_s = (log10(R_hi) - log10(R_lo)) * 0.25;
	// Steps are appended, not assigned: updateLambda reads entries 0 and 1, so the vector has to
	// arrive empty.
	Ra_steps.push_back(R_s);
	if (B_two) Ra_steps.push_back(R_s);
	// gridValue and cutToBounds take the lowest penalty first, so the two ends are sorted here.
	double Ra_bound[2] = { std::min(R_lo, R_hi), std::max(R_lo, R_hi) };
	addPoints(log10(R_lo), R_s, B_two, Xa_grid, Ra_bound);
}

void setLambdaDefault(unsigned N_ptG, unsigned N_ptP, char B_two,
	std::vector<double>& Ra_steps, vvReal& Xa_grid)
{
	(void)N_ptG; (void)N_ptP;
	// The stored step of 1 has to match the tenfold spacing of these values, because the first
	// refinement measures its interval in that step.
	if (!B_two) {
		Ra_steps.push_back(1.0);
		for (double R_v : { 10.0, 100.0, 1000.0, 10000.0, 100000.0 })
			Xa_grid.push_back({ R_v });
		return;
	}
	Ra_steps.push_back(1.0);
	Ra_steps.push_back(1.0);
	for (double R_g : { 1.0, 10.0, 100.0, 1000.0, 10000.0 })
		for (double R_p : { 100.0, 1000.0, 10000.0, 100000.0, 1000000.0 })
			Xa_grid.push_back({ R_g, R_p });
}

/* The exponent interval [lo, hi] of a refinement cut to the bounds' */
static void cutToBounds(double& R_lo, double& R_hi, const double* Ra_bound)
{
	// The bounds are penalties and the interval holds exponents, hence the logarithms. Null bounds
	// leave the interval as it is.
	if (!Ra_bound) return;
	R_lo = std::max(R_lo, log10(Ra_bound[0]));
	R_hi = std::min(R_hi, log10(Ra_bound[1]));
	// An interval that the cut turned inside out collapses to one exponent, which makes the next
	// step 0 instead of negative.
	if (R_hi < R_lo) R_hi = R_lo;
}

void updateLambda(std::vector<double>& Ra_steps, vvReal& Xa_grid, unsigned N_best,
	char B_two, const double* Ra_bound)
{
	std::vector<double> R_b = Xa_grid[N_best];
	// A single penalty is refined over one full step on either side of the best value, so the step
	// halves. Best 100 with step 1 gives exponents 1 to 3 and a new step of 0.5. With a lower
	// bound of 100 the interval is cut to 2 to 3 and the step becomes 0.25.
	if (!B_two) {
		double R_lo = log10(R_b[0]) - Ra_steps[0];
		double R_hi = log10(R_b[0]) + Ra_steps[0];
		cutToBounds(R_lo, R_hi, Ra_bound);
		double R_s = (R_hi - R_lo) * 0.25;
		Xa_grid.clear();
		addPoints(R_lo, R_s, 0, Xa_grid, Ra_bound);
		Ra_steps[0] = R_s;
		return;
	}
	/* The gene index of the best point: the grid is gene-major, so i is the
	 * position divided by the number of pathway values (the points sharing
	 * the first gene value) */
	size_t N_pw = 0;
	while (N_pw < Xa_grid.size() && Xa_grid[N_pw][0] == Xa_grid[0][0]) N_pw++;
	// With five values per dimension, position 13 of 25 belongs to gene index 13 / 5 = 2. The
	// count is taken from the grid itself because a refined dimension may hold one value instead
	// of five.
	size_t N_gn = Xa_grid.size() / (N_pw ? N_pw : 1);
	size_t N_i = N_best / (N_pw ? N_pw : 1);
	double R_sg = Ra_steps[0], R_sp = Ra_steps[1];
	double R_lg = log10(R_b[0]), R_lp = log10(R_b[1]);
	double R_loG, R_hiG;
	// With two penalties the interval reaches only half a step to each side, so the step falls to
	// a quarter: best gene 100 and step 1 give exponents 1.5 to 2.5, step 0.25. At the first or
	// last gene value only the inward half is kept and the step falls to an eighth. The pathway
	// interval extends to both sides wherever the best point lies.
	if (N_i == 0) {
		R_loG = R_lg; R_hiG = R_lg + R_sg / 2.0;
	} else if (N_i + 1 == N_gn) {
		R_loG = R_lg - R_sg / 2.0; R_hiG = R_lg;
	} else {
		R_loG = R_lg - R_sg / 2.0; R_hiG = R_lg + R_sg / 2.0;
	}
	double R_loP = R_lp - R_sp / 2.0, R_hiP = R_lp + R_sp / 2.0;
	cutToBounds(R_loG, R_hiG, Ra_bound);
	cutToBounds(R_loP, R_hiP, Ra_bound);
	double R_sG = (R_hiG - R_loG) * 0.25;
	double R_sP = (R_hiP - R_loP) * 0.25;
	Ra_steps[0] = R_sG;
	Ra_steps[1] = R_sP;
	std::vector<double> Ra_eg, Ra_ep;
	double R_e = R_loG;
	// A dimension whose new step is below 0.01 is no longer spread and gets just the lowest
	// exponent of its interval, so a pass may have 5 points instead of 25.
	for (int i = 0; i < (R_sG < 0.01 ? 1 : 5); i++, R_e += R_sG) Ra_eg.push_back(R_e);
	R_e = R_loP;
	for (int i = 0; i < (R_sP < 0.01 ? 1 : 5); i++, R_e += R_sP) Ra_ep.push_back(R_e);
	// The old grid may be dropped only now, after the best point and the gene index have been read
	// from it. The new one is filled gene-major again for the next call.
	Xa_grid.clear();
	for (double R_g : Ra_eg)
		for (double R_p : Ra_ep)
			Xa_grid.push_back({ gridValue(R_g, Ra_bound), gridValue(R_p, Ra_bound) });
}

void setLambdaFirst(char B_two, std::vector<double>& Ra_steps, vvReal& Xa_grid)
{
	if (!OPTION()->isAssigned("prorange")) {
		setLambdaDefault(5, 5, B_two, Ra_steps, Xa_grid);
		return;
	}
	const xOptRange& X_r = OPT_RANGE(prorange);
	/* A log-scale grid needs two finite, positive ends */
	if (!std::isfinite(X_r.R_s) || !std::isfinite(X_r.R_e) || X_r.R_s <= 0.0 ||
		X_r.R_e <= 0.0)
		__halt("setLambdaFirst", "Option [--prorange] needs two finite, positive ends, "
			"[%g] and [%g] given", X_r.R_s, X_r.R_e);
	// The ends are passed on only after the check above, as log10 of zero or a negative number
	// would spoil every exponent.
	setLambdaRange(X_r.R_s, X_r.R_e, 5, B_two, Ra_steps, Xa_grid);
}

/* The notices of a search stage: the range, then per point its result */
void lambdaRangeNotice(const char* S_func, const vvReal& Xa_grid, char B_two)
{
	// In a gene-major grid the first point holds the first value of both dimensions and the last
	// point the last value of both, so these two are enough for both ranges.
	const auto& F = Xa_grid.front();
	const auto& L = Xa_grid.back();
	__notice(1, S_func, "Lambda search range [%g", F[0]);
	if (Xa_grid.size() > 1) __notice(1, NULL, " ~ %g", L[0]);
	__notice(1, NULL, "]");
	if (B_two) {
		__notice(1, NULL, " for gene, [%g", F[1]);
		if (Xa_grid.size() > 1) __notice(1, NULL, " ~ %g", L[1]);
		__notice(1, NULL, "] for pathway");
	}
	__notice(1, NULL, "\n");
}

unsigned lambdaReport(const char* S_func, const vvReal& Xa_grid, char B_two,
	const std::vector<double>& Ra_dev, const std::vector<std::vector<int>>& Na_iter,
	cExporter* Cp_out, char B_write)
{
	// Position 0 is the starting choice, and any number replaces it if its deviance is NaN.
	// Deviances NaN, 5, 3, 3 give position 2. The choice is made whether or not B_write asks for
	// the lines.
	unsigned N_best = 0;
	for (size_t c = 0; c < Xa_grid.size(); c++) {
		const auto& P = Xa_grid[c];
		if (B_write) {
			if (Cp_out) {
				Cp_out->fmt("%g", P[0]);
				if (B_two) Cp_out->fmt("\t%g", P[1]);
				Cp_out->fmt("\t%g\n", Ra_dev[c]);
			}
			__notice(1, S_func, "Lambda [%g", P[0]);
			if (B_two) __notice(1, NULL, ",%g", P[1]);
			__notice(1, NULL, "] deviance [%g] iters [", Ra_dev[c]);
			for (size_t k = 0; k < Na_iter[c].size(); k++)
				__notice(1, NULL, k + 1 < Na_iter[c].size() ? "%d," : "%d", Na_iter[c][k]);
			__notice(1, NULL, "]\n");
		}
		if (c && !std::isnan(Ra_dev[c]) &&
			(std::isnan(Ra_dev[N_best]) || Ra_dev[c] < Ra_dev[N_best]))
			N_best = (unsigned)c;
	}
	return N_best;
}

bool lambdaPassEnd(const char* S_func, vvReal& Xa_grid, std::vector<double>& Ra_steps,
	char B_two, const std::vector<double>& Ra_dev, const std::vector<std::vector<int>>& Na_iter,
	cExporter* Cp_out, char B_write, char B_last, double* Rp_lamG, double* Rp_lamP)
{
	unsigned N_best = lambdaReport(S_func, Xa_grid, B_two, Ra_dev, Na_iter, Cp_out, B_write);
	// lambdaReport leaves a NaN choice only when no point has a number, so this one test covers
	// the whole grid.
	if (std::isnan(Ra_dev[N_best]))
		__halt(S_func, "All optimal candidates were failed! No penalty of the [%u] candidates gave a cross-validated "
			"deviance: check that --cv is at least 2, that the phenotype varies among the analysed samples and that no "
			"covariate fits it, or give the penalties with --prolambda", (unsigned)Xa_grid.size());
	/* A --gxglambda point has two values even for a single-penalty search */
	const std::vector<double>& B = Xa_grid[N_best];
	double R_p = B.size() > 1 ? B[1] : B[0];
	if (B_two)
		__notice(1, S_func, "Minimum lambda [%g,%g] with deviance [%g]\n", B[0], R_p,
			Ra_dev[N_best]);
	else
		__notice(1, S_func, "Minimum lambda [%g] with deviance [%g]\n", B[0], Ra_dev[N_best]);
	*Rp_lamG = B[0];
	// The second output is written only in a two-penalty search, so a single-penalty caller may
	// pass null for it.
	if (B_two) *Rp_lamP = R_p;
	// The last pass leaves grid and steps as they were searched.
	if (B_last) return true;
	/* A range the user gave bounds every refined grid too: a best point at
	 * its edge is refined inward, not past the edge */
	double Ra_bound[2];
	// Stays null without a given range, which leaves the refinement unbounded.
	const double* Rp_bound = NULL;
	if (OPTION()->isAssigned("prorange")) {
		const xOptRange& X_r = OPT_RANGE(prorange);
		Ra_bound[0] = std::min(X_r.R_s, X_r.R_e);
		Ra_bound[1] = std::max(X_r.R_s, X_r.R_e);
		Rp_bound = Ra_bound;
	}
	// B refers into Xa_grid, which this call clears and refills, so B must not be read from here
	// on.
	updateLambda(Ra_steps, Xa_grid, N_best, B_two, Rp_bound);
	// Every dimension must be fine enough before the search stops. An uncut single-penalty search
	// starting from step 1 halves it each time and ends after the seventh pass, at 0.0078; the
	// grid just built is then not searched.
	for (double R_s : Ra_steps)
		if (!(R_s < 0.01)) return false;
	return true;
}

/*
 * Folds
 */

uint32_t* getPermutedSeq(uint32_t N_sz, uint32_t* Na_pool)
{
	// At least one element is allocated, so an empty request still returns an array the caller can
	// delete.
	uint32_t* Na_ret = new uint32_t[N_sz ? N_sz : 1];
	uint32_t* Na_work = Na_pool;
	if (!Na_work) {
		Na_work = new uint32_t[N_sz ? N_sz : 1];
		for (uint32_t i = 0; i < N_sz; i++) Na_work[i] = i;
	}
	// Drawing without replacement: the first N_left entries of the work array are those not yet
	// drawn, and the move closes the gap while keeping their order. From {0, 1, 2} a rand() of 7
	// gives k = 7 % 3 = 1, returns 1 and leaves {0, 2}. N_left is at least 1 here, so the
	// remainder is defined.
	for (uint32_t i = 0; i < N_sz; i++) {
		uint32_t N_left = N_sz - i;
		uint32_t k = (uint32_t)rand() % N_left;
		Na_ret[i] = Na_work[k];
		memmove(Na_work + k, Na_work + k + 1, sizeof(uint32_t) * (N_left - k - 1));
	}
	// A pool passed in stays the caller's to delete, though its contents have been shifted.
	if (!Na_pool) delete[] Na_work;
	return Na_ret;
}

void getCactIndex(const double* Ra_y, uint32_t N_sz, uint32_t* Np_case, uint32_t* Np_ctrl,
	uint32_t** Na_case, uint32_t** Na_ctrl, bool B_shuffle)
{
	// The first pass counts and validates before anything is allocated; the second can therefore
	// treat every value other than 1 as a control.
	uint32_t N_c = 0, N_d = 0;
	for (uint32_t i = 0; i < N_sz; i++) {
		if (Ra_y[i] == 1.0) N_c++;
		else if (Ra_y[i] == 0.0) N_d++;
		else __halt("getCactIndex", "SYSERR: Missing phenotype found in the array of "
			"non-missing samples!");
	}
	uint32_t* Na_c = new uint32_t[N_c ? N_c : 1];
	uint32_t* Na_d = new uint32_t[N_d ? N_d : 1];
	for (uint32_t i = 0, a = 0, b = 0; i < N_sz; i++) {
		if (Ra_y[i] == 1.0) Na_c[a++] = i;
		else Na_d[b++] = i;
	}
	// Cases are shuffled before controls. Both use the same rand() sequence, so swapping the two
	// calls would change the folds for a given seed.
	if (B_shuffle) {
		uint32_t* Na_sc = getPermutedSeq(N_c, Na_c);
		delete[] Na_c;
		Na_c = Na_sc;
		uint32_t* Na_sd = getPermutedSeq(N_d, Na_d);
		delete[] Na_d;
		Na_d = Na_sd;
	}
	*Na_case = Na_c;
	*Na_ctrl = Na_d;
	// The counts are optional outputs, while the two list pointers are required.
	if (Np_case) *Np_case = N_c;
	if (Np_ctrl) *Np_ctrl = N_d;
}

/* The --verbose listing of one fold */
static void listFold(const char* S_func, uint32_t k, const uint32_t* Na_fold, uint32_t N_sz, const double* Ra_y)
{
	if (OPT_ENABLED(verbose) != 1) return;
	__notice(1, S_func, "CV [%d] [%d] samples :", (int)k, (int)N_sz);
	for (uint32_t i = 0; i < N_sz; i++) {
		if (Ra_y) __notice(1, NULL, " %d[%g]", (int)Na_fold[i], Ra_y[Na_fold[i]]);
		else __notice(1, NULL, " %d", (int)Na_fold[i]);
	}
	__notice(1, NULL, "\n");
}

void setCVdefault(double R_share, uint32_t N_sz, uint32_t N_fold, uint32_t** Na_folds,
	uint32_t* Na_sizes)
{
	__verbose(1, "setCVdefault", "Distribution : normal\n");
	uint32_t* Na_perm = getPermutedSeq(N_sz, NULL);
	// Fold edges are the running sum of shares, rounded, so neighbouring folds share an edge and
	// no position is lost or repeated. Ten positions in three folds have edges 0, 3, 7, 10 and
	// sizes 3, 4, 3. Each array in Na_folds needs room for the share rounded up.
	double R_a = 0.0;
	for (uint32_t k = 0; k < N_fold; k++) {
		double R_b = R_a + R_share;
		uint32_t N_s = (uint32_t)(R_a + 0.5), N_e = (uint32_t)(R_b + 0.5);
		if (N_e > N_sz) N_e = N_sz;
		if (N_s > N_e) N_s = N_e;
		memcpy(Na_folds[k], Na_perm + N_s, sizeof(uint32_t) * (N_e - N_s));
		Na_sizes[k] = N_e - N_s;
		listFold("setCVdefault", k, Na_folds[k], Na_sizes[k], NULL);
		R_a = R_b;
	}
	delete[] Na_perm;
}

void setCVseqBinary(const cVector& V_y, uint32_t N_sz, uint32_t N_fold, uint32_t** Na_folds,
	uint32_t* Na_sizes)
{
	__verbose(1, "setCVseqBinary", "Distribution : binary\n");
	uint32_t N_c = 0, N_d = 0, *Na_c = NULL, *Na_d = NULL;
	getCactIndex(V_y.get(), N_sz, &N_c, &N_d, &Na_c, &Na_d, true);
	// Cases and controls are cut separately, each by its own share, so every fold keeps about the
	// overall ratio. Five cases and seven controls in two folds give 3 + 4 and 2 + 3. A fold array
	// must hold both shares rounded up, here 7, which is more than half of the 12 samples.
	double R_sc = (double)N_c / N_fold, R_sd = (double)N_d / N_fold;
	double R_ac = 0.0, R_ad = 0.0;
	for (uint32_t k = 0; k < N_fold; k++) {
		uint32_t N_cs = (uint32_t)(R_ac + 0.5), N_ce = (uint32_t)(R_ac + R_sc + 0.5);
		uint32_t N_ds = (uint32_t)(R_ad + 0.5), N_de = (uint32_t)(R_ad + R_sd + 0.5);
		if (N_ce > N_c) N_ce = N_c;
		if (N_de > N_d) N_de = N_d;
		if (N_cs > N_ce) N_cs = N_ce;
		if (N_ds > N_de) N_ds = N_de;
		memcpy(Na_folds[k], Na_c + N_cs, sizeof(uint32_t) * (N_ce - N_cs));
		// Controls follow directly after the fold's cases, so a fold is ordered by status, not
		// mixed.
		memcpy(Na_folds[k] + (N_ce - N_cs), Na_d + N_ds, sizeof(uint32_t) * (N_de - N_ds));
		Na_sizes[k] = (N_ce - N_cs) + (N_de - N_ds);
		listFold("setCVseqBinary", k, Na_folds[k], Na_sizes[k], V_y.get());
		R_ac += R_sc;
		R_ad += R_sd;
	}
	delete[] Na_c;
	delete[] Na_d;
}

uint32_t getCVfoldCount(uint32_t N_samp, const char* S_func)
{
	OPTION()->assertOption("cv");
	// The value is read as signed and compared with 2 first, so a negative number is refused
	// before the cast to unsigned could turn it into a large one.
	int N_k = OPT_NUMBER(cv);
	/* One fold leaves nothing to score on, more folds than samples leave
	 * empty folds */
	if (N_k < 2 || (uint32_t)N_k > N_samp)
		__halt(S_func, "Option [--cv] must lie between 2 and the number of samples [%d], "
			"[%d] given", (int)N_samp, N_k);
	return (uint32_t)N_k;
}

double foldMean(const double* Ra_err, uint32_t N_fold, char B_anyRemain)
{
	// Failed folds enter neither the sum nor the count. Errors 1, 2, NaN, 3, 4 average to 10 / 4 =
	// 2.5, whereas 1, 2, NaN, 3 give NaN unless B_anyRemain is set.
	double R_sum = 0.0;
	uint32_t N_ok = 0;
	for (uint32_t k = 0; k < N_fold; k++)
		if (!std::isnan(Ra_err[k])) {
			R_sum += Ra_err[k];
			N_ok++;
		}
	if (N_ok == N_fold || (B_anyRemain && N_ok) || (N_fold >= 5 && N_ok + 1 == N_fold))
		return N_ok ? R_sum / N_ok : KORVAN_NAN;
	return KORVAN_NAN;
}

/*
 * Per-fit streams
 */

static uint64_t splitmix64(uint64_t x)
{
	// Unsigned arithmetic wraps by definition, and the mixing relies on it. Each step can be
	// inverted, so different inputs never give the same 64-bit result.
	x += 0x9e3779b97f4a7c15ULL;
	x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
	x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
	return x ^ (x >> 31);
}

uint32_t fitStreamSeed(unsigned N_kind, uint32_t N_a, uint32_t N_b, uint32_t N_c)
{
	// The seed depends only on --seed and the fit's own numbers, not on the thread or the order of
	// the fits. Each pair is packed into separate halves of 64 bits, and mixing between the pairs
	// makes the position of a number count: (1, 0) and (0, 1) lead to different states.
	uint64_t x = splitmix64((uint64_t)(uint32_t)OPT_NUMBER(seed));
	x = splitmix64(x ^ ((uint64_t)N_kind << 32 | N_a));
	x = splitmix64(x ^ ((uint64_t)N_b << 32 | N_c));
	return (uint32_t)(x & 0xffffffffU);
}

cFitStream::cFitStream(unsigned N_kind, uint32_t N_a, uint32_t N_b, uint32_t N_c)
{
	// The stream is set for the calling thread, so the object has to be created on the thread that
	// runs the fit and stay alive until the last draw.
	setThreadStream(fitStreamSeed(N_kind, N_a, N_b, N_c));
}

cFitStream::~cFitStream()
{
	// Done in the destructor so that a fit left by an early return also gives up its stream,
	// before the thread takes up other work.
	clearThreadStream();
}

/*
 * One-pass distributors
 */

static int onePass(int& N_proc, int N_mode, int N_thread, const char* S_func)
{
	// The counter is saved before the start command resets it, because the return value for start,
	// end and after tells whether it was zero on entry.
	int N_was = N_proc;
	switch (N_mode) {
	case DISTCMD_START:
		N_proc = 0;
		break;
	case DISTCMD_FILL:
		// The first fill hands out one index per thread and the next returns 0, which ends the
		// pass: with four threads the answers are 4, then 0. The counter stays set until a start
		// command, so each new job must begin with one.
		if (N_proc) return 0;
		N_proc = N_thread;
		return N_thread;
	case DISTCMD_END:
	case DISTCMD_AFTER:
		break;
	default:
		__halt(S_func, "Unsupported distFunc command [%d]", N_mode);
	}
	return N_was == 0 ? 1 : 0;
}

int forAllPerm_equal(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
	void* Vp_shareData, uint32_t* Na_waitQueue)
{
	(void)Vp_thrData; (void)N_szData; (void)Vp_shareData; (void)Na_waitQueue;
	// The counter outlives the call and is shared by all users of this distributor, so two jobs
	// using it must not overlap.
	static int N_proc = 0;
	return onePass(N_proc, N_mode, N_thread, "forAllPerm_equal");
}

int forLambda(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
	void* Vp_shareData, uint32_t* Na_waitQueue)
{
	(void)Vp_thrData; (void)N_szData; (void)Vp_shareData; (void)Na_waitQueue;
	// A counter separate from that of forAllPerm_equal, so a pass of one distributor does not mark
	// the other as used.
	static int N_proc = 0;
	return onePass(N_proc, N_mode, N_thread, "forLambda");
}

} // namespace PRAXEL
