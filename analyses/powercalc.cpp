// Power calculations and gene dropping (see analyses/powercalc.h).
#include "analyses/powercalc.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "input/sim.h"
#include "output/exporter.h"
#include "utils/inverse.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/random.h"
#include "utils/util.h"
#include "utils/vecwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PRAXEL {

/* Critical values of the 1-df chi-square at the 5% and 1e-7 levels */
static const double R_crit05 = 3.841458820694124;
static const double R_critGwas = 28.373987362798125;

/*
 * Option values shared by the forms
 */

/* Effect-allele frequency: the first --prevalence value, strictly inside
 * (0, 1) (the effect size divides by p (1 - p)) */
static double _powerFreq(const char* S_fn)
{
	OPTION()->assertOption("prevalence");
	uint32_t N_val = 0;
	double* Ra_val = loadRealValues(OPT_STRING(prevalence), &N_val);
	if (!Ra_val || !N_val) __halt(S_fn, "Invalid --prevalence [%s]", OPT_STRING(prevalence));
	// The first value is copied before the array is released, so nothing below refers to the
	// loaded memory.
	double p = Ra_val[0];
	free(Ra_val);
	if (N_val == 2)
		LOGwarn(S_fn, "Sex-wise prevalence is given, only the first prevalence will used for sample size calculation\n");
	// The range test is written as a negation so that NaN, for which both comparisons are false,
	// halts as well.
	if (!(p > 0.0 && p < 1.0)) __halt(S_fn, "--prevalence [%g] must lie strictly between 0 and 1", p);
	return p;
}

static double _powerHeri(const char* S_fn)
{
	OPTION()->assertOption("heri");
	char* Sp_end = NULL;
	double h = strtod(OPT_STRING(heri), &Sp_end);
	// A non-zero character at the stop position means trailing text, so "0.5x" halts although
	// strtod read 0.5 from it. Both ends of [0,1] are accepted, and NaN is refused by the negated
	// test.
	if (*Sp_end || !(h >= 0.0 && h <= 1.0)) __halt(S_fn, "Invalid --heri [%s], must lie in [0,1]", OPT_STRING(heri));
	return h;
}

/* Number of draws: --nperm when given (at least 1), else 1 */
static uint32_t _powerDraws(const char* S_fn)
{
	if (!OPTION()->isAssigned("nperm")) return 1;
	int N = OPT_NUMBER(nperm);
	if (N < 1) __halt(S_fn, "--nperm [%d] must be at least 1 for a power calculation", N);
	return (uint32_t)N;
}

/* First and last sample size of --nsamp: both ends finite, ends excluded
 * by one */
static void _powerRange(const char* S_fn, uint32_t& N_first, uint32_t& N_last)
{
	const xOptRange& X = OPT_RANGE(nsamp);
	// Infinite ends must be refused before the arithmetic below, since an open-ended range gives
	// the caller's loop over sample sizes no last value.
	if (std::isinf(X.R_s) || std::isinf(X.R_e)) __halt(S_fn, "Power calculation requires exact value or range");
	if (std::isnan(X.R_s) || std::isnan(X.R_e)) __halt(S_fn, "SYSERR: nsamp range is invalid");
	// Ends are cut to whole numbers first and then moved inwards when excluded: 10 to 20 with both
	// ends excluded gives 11 to 19, with both included 10 to 20.
	double R_f = std::trunc(X.R_s) + (X.B_includeL ? 0 : 1);
	double R_l = std::trunc(X.R_e) - (X.B_includeH ? 0 : 1);
	// Excluding ends can empty a range: 10 to 11 without either end becomes first 11, last 10, and
	// halts here.
	if (R_f > R_l) __halt(S_fn, "Invalid range given, range check is required");
	if (R_f < 2) __halt(S_fn, "--nsamp [%g] must be at least 2 for a power calculation", R_f);
	// Checked while the value is still a double, because converting one beyond the 32-bit range to
	// uint32_t is undefined.
	if (R_l > 4294967295.0) __halt(S_fn, "--nsamp [%g] is too large", R_l);
	N_first = (uint32_t)R_f;
	N_last = (uint32_t)R_l;
}

/* Number of phenotypes (--npheno, else the dataset's) and whether --npheno
 * and --nsamp were given; without a dataset both are needed */
static int _powerPhenoCount(const char* S_fn, cIO* Cp_IO, bool& B_npheno, bool& B_nsamp)
{
	B_npheno = OPTION()->isAssigned("npheno");
	B_nsamp = OPTION()->isAssigned("nsamp");
	// Past this test a null dataset implies that both options were given. Callers rely on it when
	// they read the dataset's sample count after finding --nsamp absent.
	if ((!B_npheno || !B_nsamp) && !Cp_IO) __halt(S_fn, "Power calculation requires appropriate option");
	return B_npheno ? OPT_NUMBER(npheno) : (int)Cp_IO->sizePheno();
}

/*
 * Closed-form inverse of the multi-phenotype covariance
 */

double _getVinv(uint32_t n, uint32_t P, double R_rhoPheno, double R_sig2g, double e, xVinv& X_vinv)
{
	/* V = Σ λ_k Π_k over the projectors Q_P⊗Q_n, P_P⊗Q_n, Q_P⊗P_n and
	 * P_P⊗P_n (P_m = J_m / m, Q_m = I - P_m); V⁻¹ = Σ Π_k / λ_k.  An empty
	 * eigenspace (P = 1 or n = 1) contributes nothing */
	double c = R_rhoPheno * R_sig2g;
	// V has 1 on the diagonal, c between two samples of one phenotype, e between two phenotypes of
	// one sample, and 0 where both differ. One phenotype has no second one to covary with, hence
	// no e.
	if (P < 2) e = 0;
	double N = n, Q = P;
	// The four eigenvalues follow the projector order above. With n = P = 2, c = 0.2 and e = 0.1
	// they are 0.7, 0.9, 1.1 and 1.3.
	double l1 = 1 - c - e, l2 = 1 - c + (Q - 1) * e;
	double l3 = 1 + (N - 1) * c - e, l4 = 1 + (N - 1) * c + (Q - 1) * e;
	bool B_qp = P > 1, B_qn = n > 1;
	// The smallest eigenvalue is taken over the eigenspaces that exist, so a meaningless l1 or l3
	// at P = 1 cannot make a valid V look singular. The caller must find the result positive
	// before it uses X_vinv, as the reciprocals below are taken regardless.
	double R_min = l4;
	if (B_qn) R_min = std::min(R_min, l2);
	if (B_qp) R_min = std::min(R_min, l3);
	if (B_qp && B_qn) R_min = std::min(R_min, l1);
	double a = (B_qp && B_qn) ? 1 / l1 : 0, b = B_qn ? 1 / l2 : 0;
	double d3 = B_qp ? 1 / l3 : 0, d4 = 1 / l4;
	/* Elements of the projectors: (δ_pp' - 1/P)(δ_ss' - 1/n) and so on */
	double iP = 1 / Q, iN = 1 / N;
	// Continuing the example, every projector has diagonal 1/4, so vDiag = (1/0.7 + 1/0.9 + 1/1.1
	// + 1/1.3) / 4, about 1.0545.
	X_vinv.vDiag = a * (1 - iP) * (1 - iN) + b * iP * (1 - iN) + d3 * (1 - iP) * iN + d4 * iP * iN;
	X_vinv.vSamePheno = -a * (1 - iP) * iN - b * iP * iN + d3 * (1 - iP) * iN + d4 * iP * iN;
	X_vinv.vSameSample = -a * iP * (1 - iN) + b * iP * (1 - iN) - d3 * iP * iN + d4 * iP * iN;
	X_vinv.vOther = (a - b - d3 + d4) * iP * iN;
	// At P = 1 the formula for vSameSample still leaves b(1 - 1/n) + d4/n, a value for a pair that
	// does not exist, so it is cleared.
	if (P < 2) X_vinv.vSameSample = X_vinv.vOther = 0;
	return R_min;
}

// Multiplies by the inverse without ever forming the nP x nP matrix: four distinct elements and
// the row and column sums suffice, so the cost is O(nP). Values are stored phenotype by phenotype,
// sample s of phenotype p at p * n + s.
void _get_pStarVinv(const double* Ra_r, uint32_t n, uint32_t P, const xVinv& X, double* Ra_out)
{
	/* (V⁻¹r)_ps = vD r_ps + vP (rowsum_p - r_ps) + vS (colsum_s - r_ps)
	 *   + vO (total - rowsum_p - colsum_s + r_ps) */
	std::vector<double> Ra_col(n, 0.0), Ra_row(P, 0.0);
	double R_tot = 0;
	for (uint32_t p = 0; p < P; p++)
		for (uint32_t s = 0; s < n; s++) {
			double v = Ra_r[(size_t)p * n + s];
			Ra_row[p] += v;
			Ra_col[s] += v;
		}
	for (double v : Ra_row) R_tot += v;
	for (uint32_t p = 0; p < P; p++)
		for (uint32_t s = 0; s < n; s++) {
			double r = Ra_r[(size_t)p * n + s];
			// In the last term r is added back because it was subtracted twice, once in its row
			// sum and once in its column sum.
			Ra_out[(size_t)p * n + s] = X.vDiag * r + X.vSamePheno * (Ra_row[p] - r)
				+ X.vSameSample * (Ra_col[s] - r) + X.vOther * (R_tot - Ra_row[p] - Ra_col[s] + r);
		}
}

/*
 * --powercalc
 */

cPowerCalcAnalysis::cPowerCalcAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr) : cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr) {}

// Chooses between two methods by the number of phenotypes. A single phenotype needs the dataset
// and its relationship matrix, and genotypes are dropped through the pedigree. Several phenotypes
// use the closed-form covariance, which can run on --npheno and --nsamp alone.
void cPowerCalcAnalysis::run()
{
	const char* S_fn = "cPowerCalcAnalysis::run";
	bool B_npheno, B_nsamp;
	int P = _powerPhenoCount(S_fn, Cp_IO, B_npheno, B_nsamp);

	if (P < 2) {
		uint32_t N_draw = _powerDraws(S_fn);
		if (!Cp_anaCorr || !Cp_IO) __halt(S_fn, "Power calculation for single phenotype requires dataset");
		if (B_npheno) __halt(S_fn, "--npheno cannot be used when correlation matrix is given (via input or --cor)");
		_getSinglePheno(N_draw);
		return;
	}
	if (!B_nsamp) {
		uint32_t N = Cp_IO->sizeSample();
		if (N < 2) __halt(S_fn, "Power calculation needs at least 2 samples, the dataset has [%d]", (int)N);
		_getMultiPheno((uint32_t)P, N, -1);
		return;
	}
	uint32_t N_first, N_last;
	_powerRange(S_fn, N_first, N_last);
	// An upper end of -1 stands for one sample size and selects the name/value output; a real
	// range gives a table with one line per size.
	_getMultiPheno((uint32_t)P, N_first, N_first == N_last ? -1 : (int)N_last);
}

// For each sample size, inverts the covariance in closed form, draws genotypes, turns each draw
// into a non-centrality parameter and averages the resulting power. The arguments must already be
// a checked range, with N_last negative for a single size.
void cPowerCalcAnalysis::_getMultiPheno(uint32_t P, uint32_t N_first, int N_last)
{
	const char* S_fn = "cPowerCalcAnalysis::_getMultiPheno";
	OPTION()->assertOption("prevalence");
	OPTION()->assertOption("rhopheno");
	OPTION()->assertOption("rho");
	OPTION()->assertOption("heri");
	bool B_noshuf = OPT_ENABLED(noshuffle) != 0;
	// Without shuffling, the genotype vector is the same in each draw, so repeated draws would add
	// nothing.
	if (B_noshuf && OPTION()->isAssigned("nperm")) __halt(S_fn, "--noshuffle and --nperm cannot concurrently assigned");
	if (P < 2) __halt(S_fn, "Cannot perform this analysis : #pheno should be > 1");
	double p = _powerFreq(S_fn), h2 = _powerHeri(S_fn);
	uint32_t N_draw = _powerDraws(S_fn);

	/* The variant explains 0.5% of the total variance */
	double R_b2 = 0.005 / (1.99 * p * (1 - p)), b = sqrt(R_b2);
	// v is 0.01 / 1.99 = 0.005025 whatever p is, and v / (1 + v) is exactly 0.005: the remaining
	// variance is scaled to 1 and the variant's comes on top of it.
	double v = 2 * R_b2 * p * (1 - p);
	// Solves (sig2g + v) / (1 + v) = h2, so the heritability includes the variant's own share. For
	// h2 = 0.5 this gives about 0.4975.
	double R_sig2g = (1 + v) * h2 - v;
	double R_rhoP = OPT_REAL(rhopheno);
	// The part of --rho left after the polygenic variance becomes the covariance between two
	// phenotypes of one sample.
	double e = OPT_REAL(rho) - R_sig2g;

	bool B_range = N_last >= 0;
	uint32_t N_end = B_range ? (uint32_t)N_last : N_first;
	/* three vectors of n·P values and the genotype pool of the largest n */
	unsigned long long N_need = ((unsigned long long)N_end * P * 3 + N_end) * sizeof(double);
	bool B_np = OPTION()->isAssigned("npheno"), B_ns = OPTION()->isAssigned("nsamp");
	// The message blames the option that drives the size: --npheno when it stands alone or exceeds
	// the sample count, otherwise --nsamp. With neither given the dataset sets the size and no
	// check is made here.
	if (B_np && (!B_ns || P > N_end)) checkOptionMemory(S_fn, "--npheno", P, N_need, "the simulated phenotypes");
	else if (B_ns) checkOptionMemory(S_fn, "--nsamp", N_end, N_need, "the simulated phenotypes");
	std::unique_ptr<cExporter> C_out(cExporter::summon("power.multi.res"));
	if (B_range) C_out->put(N_draw == 1 ? "SAMPSIZE\tPHENOSIZE\tNONCEN_PARAM\tPOWER\n" : "SAMPSIZE\tPHENOSIZE\tNUM_PERM\tPOWER\n");

	std::vector<double> Ra_g, Ra_r, Ra_rv, Ra_pool;
	for (uint32_t n = N_first; n <= N_end; n++) {
		__notice(0, S_fn, "Calculating power for sample size=%d\r", (int)n);
		xVinv X_vi;
		double R_min = _getVinv(n, P, R_rhoP, R_sig2g, e, X_vi);
		// Tested for each n because the eigenvalues depend on it: with c = -0.01 and e = 0, 1 + (n
		// - 1)c falls to 0 at n = 101, so a range can start well and halt later. The negation also
		// catches NaN.
		if (!(R_min > 0))
			__halt(S_fn, "Phenotype covariance of --rho, --rhopheno and --heri is not positive definite for [%d] samples (eigenvalue [%g])",
				(int)n, R_min);
		// L is the sum of one row of the inverse, the same for all rows by symmetry, and S is the
		// sum of all its elements.
		double L = X_vi.vDiag + (n - 1.0) * X_vi.vSamePheno + (P - 1.0) * X_vi.vSameSample
			+ (n - 1.0) * (P - 1.0) * X_vi.vOther;
		double S = (double)n * P * L;
		/* Genotype class sizes of one phenotype block */
		/* Truncated expected counts n·P(class); the slack keeps a count
		 * that is whole in exact arithmetic (100 · 0.7², 48.999...) whole */
		uint32_t c0 = (uint32_t)(n * ((1 - p) * (1 - p)) + 1e-9);
		uint32_t c1 = (uint32_t)(n * (2 * p * (1 - p)) + 1e-9);
		// Keeps the unsigned subtraction below from wrapping should the two rounded counts
		// together exceed n.
		if (c0 + c1 > n) c1 = n - c0;
		// The last class takes what truncation left over: n = 10 and p = 0.3 give 4, 4 and 2,
		// although 0.9 is expected in the last.
		uint32_t c2 = n - c0 - c1;
		size_t N_len = (size_t)n * P;
		Ra_g.assign(N_len, 0.0);
		Ra_r.assign(N_len, 0.0);
		Ra_rv.assign(N_len, 0.0);
		double R_sumPow = 0, R_nc = 0;
		for (uint32_t k = 0; k < N_draw; k++) {
			/* One genotype per sample, the same in every phenotype block */
			Ra_pool.assign(c0, 0.0);
			// The pool is rebuilt for each draw since the shuffled picks below use it up
			// completely.
			Ra_pool.insert(Ra_pool.end(), c1, 1.0);
			Ra_pool.insert(Ra_pool.end(), c2, 2.0);
			if (B_noshuf) std::copy(Ra_pool.begin(), Ra_pool.end(), Ra_g.begin());
			else
				for (uint32_t s = 0; s < n; s++) {
					/* A random pick from the rest of the pool, whose last
					 * element fills the gap */
					size_t N_pick = (size_t)rand() % Ra_pool.size();
					// After s picks n - s values remain, so the pool is never empty here. Picking
					// the last element merely assigns it to itself before it is removed.
					Ra_g[s] = Ra_pool[N_pick];
					Ra_pool[N_pick] = Ra_pool.back();
					Ra_pool.pop_back();
				}
			double R_sum = 0;
			for (uint32_t s = 0; s < n; s++) R_sum += Ra_g[s];
			for (uint32_t q = 1; q < P; q++) std::copy(Ra_g.begin(), Ra_g.begin() + n, Ra_g.begin() + (size_t)q * n);
			// The sum was taken over one block; the P blocks are copies, so this gives the total
			// over all n * P values.
			R_sum *= P;
			// The generalised least squares mean, which with equal row sums reduces to the plain
			// mean R_sum / (n * P).
			double m = L * R_sum / S;
			for (size_t j = 0; j < N_len; j++) Ra_r[j] = Ra_g[j] - m;
			_get_pStarVinv(Ra_r.data(), n, P, X_vi, Ra_rv.data());
			double R_q = 0;
			for (size_t j = 0; j < N_len; j++) R_q += Ra_rv[j] * Ra_r[j];
			/* b² r'V⁻¹r: nothing to detect when every genotype is equal */
			R_nc = R_q > 0 ? b * b * R_q : 0;
			R_sumPow += PVchisq(R_crit05, 1, &R_nc);
		}
		// Averages the power of the draws, which differs from the power at an averaged
		// non-centrality since power is not linear in it.
		double R_pow = R_sumPow / N_draw;
		if (!B_range) {
			C_out->fmt("sample_size\t%d\n", (int)n);
			C_out->fmt("pheno_size\t%d\n", (int)P);
			// R_nc holds the last draw's value, so it describes the result just when there was a
			// single draw; otherwise the number of draws is printed.
			if (N_draw == 1) C_out->fmt("noncen_param\t%g\n", R_nc);
			else C_out->fmt("num_perm\t%d\n", (int)N_draw);
			C_out->fmt("Power\t%g\n", R_pow);
		} else if (N_draw == 1)
			C_out->fmt("%d\t%d\t%g\t%g\n", (int)n, (int)P, R_nc, R_pow);
		else
			C_out->fmt("%d\t%d\t%d\t%g\n", (int)n, (int)P, (int)N_draw, R_pow);
	}
	__notice(0, S_fn, "Calculating powers for %d sample sizes performed\n", (int)(N_end - N_first + 1));
}

/* V = sig2g K + sig2e I of n samples (K given by row index lists) and its
 * inverse; halts when V cannot be inverted */
static double** _singleVinv(const char* S_fn, double** Ra_K, const std::vector<uint32_t>& Na_idx,
	double R_sig2g, double R_sig2e)
{
	// Indices may repeat. Two positions holding the same sample share its full genetic variance,
	// but sig2e is added by position, not by sample, so they keep separate residuals. The caller
	// owns the result and releases it with the same n.
	uint32_t n = (uint32_t)Na_idx.size();
	double** Ra_V = _sseMatrix(n, n);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++)
			Ra_V[i][j] = R_sig2g * Ra_K[Na_idx[i]][Na_idx[j]] + (i == j ? R_sig2e : 0.0);
	double** Ra_Vi = invSymMat(Ra_V, n, 1);
	deallocMatrix(Ra_V, n, (void*)1);
	if (!Ra_Vi) __halt(S_fn, "Phenotype covariance sig^2(g) K + sig^2(e) I cannot be inverted");
	return Ra_Vi;
}

// Estimates power on the dataset's own relationship matrix. The covariance does not depend on the
// genotypes, so it is inverted once, and each draw then costs O(N^2) for its quadratic form.
void cPowerCalcAnalysis::_getSinglePheno(uint32_t N_draw)
{
	const char* S_fn = "cPowerCalcAnalysis::_getSinglePheno";
	OPTION()->assertOption("prevalence");
	OPTION()->assertOption("heri");
	uint32_t N = Cp_IO->sizeSample();
	if (N < 2) __halt(S_fn, "Power calculation needs at least 2 samples, the dataset has [%d]", (int)N);
	double p = _powerFreq(S_fn), h2 = _powerHeri(S_fn);
	double b = OPT_REAL(beta);
	__notice(1, S_fn, "Perform power analysis of sample size [%d] with [%d] permutations\n", (int)N, (int)N_draw);
	double v = 2 * b * b * p * (1 - p);
	// The total variance is 1 here and h2 covers the variant too. With b = 0.5, p = 0.5 and h2 =
	// 0.3, v is 0.125, sig2g 0.175 and sig2e 0.7.
	double R_sig2g = h2 - v;
	// A negative value means that the variant alone would explain more than the requested
	// heritability.
	if (R_sig2g < 0) __halt(S_fn, "Negative sig^2(g) induced, too low h^2[%g] or too high beta[%g]", h2, b);
	double R_sig2e = 1 - R_sig2g - v;
	__notice(1, S_fn, "sig^2(g) : %g\n", R_sig2g);
	__notice(1, S_fn, "sig^2(e) : %g\n", R_sig2e);

	std::vector<uint32_t> Na_all(N);
	for (uint32_t i = 0; i < N; i++) Na_all[i] = i;
	double** Ra_Vi = _singleVinv(S_fn, getFullCorMat(Cp_anaCorr), Na_all, R_sig2g, R_sig2e);
	/* w = V⁻¹1, t = 1'V⁻¹1: the GLS mean of g is w'g / t */
	std::vector<double> Ra_w(N, 0.0), Ra_g(N), Ra_x(N);
	double t = 0;
	for (uint32_t i = 0; i < N; i++) {
		// Row sums serve as 1'V⁻¹ because the inverse is symmetric.
		for (uint32_t j = 0; j < N; j++) Ra_w[i] += Ra_Vi[i][j];
		t += Ra_w[i];
	}
	checkOptionMemory(S_fn, "--nperm", N_draw, (unsigned long long)N_draw * sizeof(double),
		"the non-centrality parameters");
	std::vector<double> Ra_nc(N_draw);
	double R_pow = 0, R_gwas = 0;
	for (uint32_t k = 0; k < N_draw; k++) {
		genGenotype(Cp_IO, Ra_g.data(), p);
		double R_m = 0;
		for (uint32_t i = 0; i < N; i++) R_m += Ra_w[i] * Ra_g[i];
		R_m /= t;
		for (uint32_t i = 0; i < N; i++) Ra_x[i] = Ra_g[i] - R_m;
		double R_q = 0;
		// Accumulates x'V⁻¹x one row at a time, so the product V⁻¹x needs no vector of its own.
		for (uint32_t i = 0; i < N; i++) {
			double s = 0;
			const double* Ra_row = Ra_Vi[i];
			for (uint32_t j = 0; j < N; j++) s += Ra_row[j] * Ra_x[j];
			R_q += Ra_x[i] * s;
		}
		double R_nc = R_q > 0 ? b * b * R_q : 0;
		Ra_nc[k] = R_nc;
		R_pow += PVchisq(R_crit05, 1, &R_nc);
		// The same non-centrality is judged at both levels, so the two powers reported come from
		// identical draws.
		R_gwas += PVchisq(R_critGwas, 1, &R_nc);
	}
	deallocMatrix(Ra_Vi, N, (void*)1);

	LOGoutput(S_fn, "Power estimation on single phenotype is exported to [%s.power.single.res]\n", OPT_STRING(out));
	{
		// The enclosing block destroys this exporter before the next one is summoned.
		std::unique_ptr<cExporter> C_out(cExporter::summon("power.single.res"));
		C_out->fmt("sample_size\t%d\n", (int)N);
		C_out->put("pheno_size\t1\n");
		C_out->fmt("sig2g\t%g\n", R_sig2g);
		C_out->fmt("sig2e\t%g\n", R_sig2e);
		C_out->fmt("power\t%g\n", R_pow / N_draw);
		C_out->fmt("power_gwas\t%g\n", R_gwas / N_draw);
	}
	exportVector(cExporter::summon("power.single.nc.res"), Ra_nc.data(), N_draw);
}

/*
 * --powercalc2
 */

cPowerCalcAnalysisV2::cPowerCalcAnalysisV2(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr) : cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr) {}

void cPowerCalcAnalysisV2::run()
{
	const char* S_fn = "cPowerCalcAnalysisV2::run";
	bool B_npheno, B_nsamp;
	int P = _powerPhenoCount(S_fn, Cp_IO, B_npheno, B_nsamp);
	if (P < 2) {
		// A null dataset can get this far when --npheno and --nsamp are both given; it is refused
		// below, before anything reads from it.
		uint32_t n = Cp_IO ? Cp_IO->sizeSample() : 0;
		if (B_nsamp) {
			double R_n = std::trunc(OPT_RANGE(nsamp).R_s);
			// For one phenotype just the lower end of --nsamp counts. The two-sided test refuses
			// infinity and NaN as well, so the conversion to uint32_t is defined.
			if (!(R_n >= 2 && R_n <= 4294967295.0))
				__halt(S_fn, "--nsamp [%g] must be at least 2 for a power calculation", R_n);
			n = (uint32_t)R_n;
		}
		if (!Cp_anaCorr || !Cp_IO) __halt(S_fn, "Power calculation for single phenotype requires dataset");
		if (B_npheno) __halt(S_fn, "--npheno cannot be used when correlation matrix is given (via input or --cor)");
		if (n < 2) __halt(S_fn, "Power calculation needs at least 2 samples, the dataset has [%d]", (int)n);
		_getSinglePheno(n);
		return;
	}
	if (!B_nsamp) __halt(S_fn, "Not implemented");
	uint32_t N_first, N_last;
	_powerRange(S_fn, N_first, N_last);
	__halt(S_fn, "Not implemented");
}

// Replaces the simulated draws by an expectation: the non-centrality is computed in closed form
// from the relationship matrix of the n chosen samples and turned into one power value.
void cPowerCalcAnalysisV2::_getSinglePheno(uint32_t n)
{
	const char* S_fn = "cPowerCalcAnalysisV2::_getSinglePheno";
	OPTION()->assertOption("prevalence");
	OPTION()->assertOption("heri");
	double p = _powerFreq(S_fn), h2 = _powerHeri(S_fn), q = p * (1 - p);
	double R_b2 = 0.005 / (1.99 * q);
	double R_sig2g = h2 - 2 * R_b2 * q;
	// The variant's variance 2 * R_b2 * q, the polygenic and the residual variance add up to 1,
	// which leaves 1 - h2 here.
	double R_sig2e = 1 - R_sig2g - 2 * R_b2 * q;
	__notice(1, S_fn, "sig^2(g) : %g\n", R_sig2g);
	__notice(1, S_fn, "sig^2(e) : %g\n", R_sig2e);

	uint32_t N = Cp_IO->sizeSample();
	std::vector<uint32_t> Na_idx(n);
	if (OPT_ENABLED(noshuffle)) {
		// Without shuffling the first n samples are used once each, so n cannot exceed the
		// dataset; drawing with replacement has no such limit.
		if (n > N) __halt(S_fn, "--nsamp [%d] exceeds the [%d] samples of the dataset, which --noshuffle requires", (int)n, (int)N);
		for (uint32_t i = 0; i < n; i++) Na_idx[i] = i;
	} else
		/* n samples drawn with replacement */
		for (uint32_t i = 0; i < n; i++) Na_idx[i] = (uint32_t)rand() % N;
	double** Ra_K = getFullCorMat(Cp_anaCorr);
	double** Ra_Vi = _singleVinv(S_fn, Ra_K, Na_idx, R_sig2g, R_sig2e);

	/* Expected b² x'V⁻¹x over genotypes with Cov(g) = 2q Ks, x the
	 * GLS-centred g: b²·2q·(tr(V⁻¹Ks) - w'Ks w / t), w = V⁻¹1, t = 1'w */
	std::vector<double> Ra_w(n, 0.0), Ra_kw(n, 0.0);
	double t = 0, R_tr = 0, R_wkw = 0;
	for (uint32_t i = 0; i < n; i++) {
		for (uint32_t j = 0; j < n; j++) {
			Ra_w[i] += Ra_Vi[i][j];
			// Sums the products of matching elements to get the trace, without building the matrix
			// product.
			R_tr += Ra_Vi[i][j] * Ra_K[Na_idx[j]][Na_idx[i]];
		}
		t += Ra_w[i];
	}
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) Ra_kw[i] += Ra_K[Na_idx[i]][Na_idx[j]] * Ra_w[j];
	for (uint32_t i = 0; i < n; i++) R_wkw += Ra_w[i] * Ra_kw[i];
	deallocMatrix(Ra_Vi, n, (void*)1);
	// Centring g by its GLS mean turns g'V⁻¹g into g'V⁻¹g - (w'g)^2 / t, whose expectation gives
	// the two terms. For unrelated samples (Ks the identity) the result is (n - 1) / 198, so 199
	// samples give 1.
	double R_nc = R_b2 * 2 * q * (R_tr - R_wkw / t);
	if (!(R_nc > 0)) R_nc = 0;
	double R_pow = PVchisq(R_crit05, 1, &R_nc);

	std::unique_ptr<cExporter> C_out(cExporter::summon("power2.single.res"));
	C_out->fmt("sample_size\t%d\n", (int)n);
	C_out->put("pheno_size\t1\n");
	C_out->fmt("noncen_param\t%g\n", R_nc);
	C_out->fmt("sig2g\t%g\n", R_sig2g);
	C_out->fmt("sig2e\t%g\n", R_sig2e);
	C_out->fmt("Power\t%g\n", R_pow);
}

/*
 * Gene dropping
 */

void genGenotype(cIO* Cp_IO, double* Ra_out, double p)
{
	const char* S_fn = "genGenotype";
	uint32_t* Na_pat = NULL;
	uint32_t* Na_mat = NULL;
	std::map<std::string, int> Xm_names;
	// The lists hold member indices by generation, founders in the first. The parent arrays are
	// indexed by member and handed to the smart pointers below, which free them on return.
	std::vector<std::vector<int>> Xa_lv = _buildPropagatePath(Cp_IO, &Na_pat, &Na_mat, &Xm_names, 0);
	std::unique_ptr<uint32_t[]> H_pat(Na_pat), H_mat(Na_mat);
	// R counts the registered members and N the dataset's samples. Genotypes are kept for all R,
	// while the output receives the first N.
	uint32_t R = (uint32_t)Cp_IO->getSampleReg().size(), N = Cp_IO->sizeSample();
	// One sample could never show two genotype values, so the attempts below would all fail.
	if (N < 2) __halt(S_fn, "Gene dropping needs at least 2 samples, the dataset has [%d]", (int)N);
	// The lowest frequency accepted is one allele copy among all members: with R = 50, p must be
	// at least 0.01.
	if (1.0 / (2.0 * R) > p) __halt(S_fn, "Too low MAF requested [%g]", p);
	double F = (double)Xa_lv[0].size();
	bool B_verb = OPT_ENABLED(verbose) != 0;
	std::vector<int8_t> Na_g(R ? R : 1, 0);
	/* Names by member index for the verbose transmission lines: the IID of
	 * a dataset row, else the name the name map gives */
	std::vector<std::string> Sa_name;
	if (B_verb) {
		Sa_name.assign(R ? R : 1, "");
		for (auto& X_e : Xm_names)
			if (X_e.second >= 0 && (uint32_t)X_e.second < Sa_name.size()) Sa_name[X_e.second] = X_e.first;
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		// Runs after the name map so that the IID of a dataset row replaces the map's name.
		for (uint32_t i = 0; i < N && i < Sa_name.size(); i++) Sa_name[i] = Xa_s[i]->S_IID;
	}

	/* An attempt repeats tries until the founders' frequency is at most 0.5
	 * and someone carries the allele; attempts repeat until the samples
	 * show two genotype values, both bounded */
	const uint32_t N_maxAttempt = 1000;
	for (uint32_t N_att = 0; N_att < N_maxAttempt; N_att++) {
		for (uint32_t N_try = 1;; ) {
			double R_sum = 0;
			for (int i : Xa_lv[0]) {
				Na_g[i] = (int8_t)genBinomial(2, p);
				R_sum += Na_g[i];
				if (B_verb) __verbose(0, S_fn, "Initial [%d]\n", i);
			}
			// At this point the sum covers the founders alone. With 5 founders there are 10
			// alleles, so a sum of 6 rejects the try and 5 passes.
			bool B_fail = R_sum / (2 * F) > 0.5;
			// Levels must be taken in order: a child reads its parents' genotypes from the same
			// array, which still holds values of the previous try until they are overwritten.
			for (size_t L = 1; !B_fail && L < Xa_lv.size(); L++)
				for (int i : Xa_lv[L]) {
					// Father and mother form a two-digit number in base 3. A father with 1 copy
					// and a mother with 2 give 5: she surely passes one copy and he does so half
					// the time, so the child has 1 or 2.
					int N_code = 3 * Na_g[Na_pat[i]] + Na_g[Na_mat[i]];
					int8_t N_c;
					switch (N_code) {
					case 0: N_c = 0; break;
					case 1: case 3: N_c = (int8_t)genBinomial(1, 0.5); break;
					case 2: case 6: N_c = 1; break;
					// Two heterozygous parents each pass the allele with probability one half,
					// giving 0, 1 or 2 copies with probabilities 1/4, 1/2 and 1/4.
					case 4: N_c = (int8_t)genBinomial(2, 0.5); break;
					case 5: case 7: N_c = (int8_t)(1 + genBinomial(1, 0.5)); break;
					case 8: N_c = 2; break;
					default: __halt(S_fn, "SYSERR : Errornous transmission value [%d]", N_code);
					}
					Na_g[i] = N_c;
					R_sum += N_c;
					if (B_verb) {
						uint32_t f = Na_pat[i], m = Na_mat[i];
						__verbose(0, S_fn, "[%d,%d] -> %d [%s,%s] -> %s\n", (int)f, (int)m, i, Sa_name[f].c_str(),
							Sa_name[m].c_str(), Sa_name[i].c_str());
					}
				}
			if (!B_fail && R_sum > 0) break;
			// The count starts at 1, so the halt comes after 999 rejected tries. It starts afresh
			// with each attempt.
			if (++N_try >= 1000) __halt(S_fn, "SYSERR : Too much tries in generating genotype, maybe error?");
		}
		bool B_two = false;
		for (uint32_t i = 0; i < N; i++) {
			Ra_out[i] = Na_g[i];
			// Comparing with the first sample is enough to detect a second value. A constant
			// vector would be centred to zero and carry no information on the effect.
			if (Na_g[i] != Na_g[0]) B_two = true;
		}
		if (B_two) return;
	}
	__halt(S_fn, "Gene dropping gave every sample the same genotype in [%d] attempts, --prevalence [%g] may be too low",
		(int)N_maxAttempt, p);
}

} // namespace PRAXEL
