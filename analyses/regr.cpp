// Per-variant linear and logistic regression (--regression); see
// analyses/regr.h for what it guarantees and costs.
//
// One fit routine (fitRange) serves the main thread and the worker pool:
// a thread takes a contiguous range of variants, reads their genotypes in
// tiles of consecutive variants (global/io_block.h, transposed once per
// tile), and writes one record per phenotype and variant into the result
// buffer; the main thread writes the rows afterwards.
#include "analyses/regr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/progress.h"
#include "global/io_dist.h"
#include "global/worker.h"
#include "output/exporter.h"
#include "output/multitest.h"
#include "output/tableexport.h"
#include "utils/chrom.h"
#include "utils/covscale.h"
#include "utils/eigen.h"
#include "utils/filesafe.h"
#include "utils/inverse.h"
#include "utils/logistic.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "utils/numfmt.h"
#include "utils/pvalue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace PRAXEL {

/*
 * Small kernels of the fits
 */

static inline double dot(const double* a, const double* b, uint32_t n)
{
	double R_out;
	double* T[1] = { (double*)b };
	multiDot(a, T, 1, n, &R_out);
	return R_out;
}

/*
 * Rank decision of a design
 */

double rankTolerance(uint32_t p, uint32_t n)
{
	return fitRoundingLevel(p, n);
}

/*
 * Newton-Raphson logistic fit
 */

/* The fit itself (declared in analyses/regr.h) */
int nrFit(uint32_t n, uint32_t p, double** Ra_X, const double* Ra_y, double* Ra_beta,
	double* Ra_w, uint32_t N_maxIter, bool& B_converged, double** Rp_fitted, double* Rp_devPerDf,
	double* Ra_infoOut)
{
	B_converged = false;
	double* Ra_mu = _sseEmptyVec(n ? n : 1);
	const uint32_t q = p ? p : 1;
	double* Ra_work = _sseEmptyVec((q + 3) * LOGISTIC_CHUNK);
	double** Ra_S = _sseEmptySymMat(q);
	std::vector<double> Ra_info((size_t)q * q), Ra_score(q), Ra_step(q);
	std::vector<double> Ra_cinv((size_t)q * q), Ra_cwork((size_t)q * (q + 1));
	std::vector<char> Ba_red(q);
	const double R_tol = rankTolerance(p, n);
	uint32_t k = 0;

	while (N_maxIter) {
		/* mu and the weights of the current coefficients, the information
		 * matrix and the score */
		logisticPass(n, p, Ra_X, Ra_y, Ra_beta, Ra_mu, Ra_w, Ra_info.data(), Ra_score.data(), Ra_work);
		/* The step through the inverse of the information: the scaled
		 * Cholesky one of full rank (which allocates nothing, and whose
		 * scaling keeps a fit whose weights all shrink, a separated one,
		 * on it), else the pseudo-inverse: a singular information matrix
		 * still gives a step */
		const double* Ra_inv = Ra_cinv.data();
		double** Ra_ginv = NULL;
		if (rankInverse(Ra_info.data(), p, R_tol, Ra_cinv.data(), Ba_red.data(), Ra_cwork.data()) < p) {
			for (uint32_t j = 0; j < p; j++)
				for (uint32_t l = 0; l <= j; l++) Ra_S[j][l] = Ra_info[j * p + l];
			EDinverse(Ra_S, p, &Ra_ginv);
			for (uint32_t j = 0; j < p; j++)
				for (uint32_t l = 0; l <= j; l++) Ra_cinv[j * p + l] = Ra_cinv[l * p + j] = Ra_ginv[j][l];
			deallocMatrix(Ra_ginv, p, (void*)1);
		}
		double R_sum = 0.0;
		for (uint32_t j = 0; j < p; j++) {
			double R_s = 0.0;
			for (uint32_t l = 0; l < p; l++) R_s += Ra_inv[j * p + l] * Ra_score[l];
			Ra_step[j] = R_s;
		}
		for (uint32_t j = 0; j < p; j++) {
			Ra_beta[j] += Ra_step[j];
			R_sum += fabs(Ra_step[j]);
		}
		if (std::isnan(R_sum)) break;
		if (R_sum < 1e-6) { B_converged = true; break; }
		if (++k == N_maxIter) break;
	}
	deallocMatrix(Ra_S, q, (void*)1);
	free(Ra_work);
	if (Ra_infoOut)
		for (size_t j = 0; j < (size_t)p * p; j++) Ra_infoOut[j] = Ra_info[j];

	if (Rp_devPerDf) {
		double R_dev = 0.0;
		for (uint32_t i = 0; i < n; i++)
			R_dev += log(Ra_y[i] == 1.0 ? Ra_mu[i] : 1.0 - Ra_mu[i]);
		/* No residual degrees of freedom: the ratio is not defined */
		*Rp_devPerDf = n > p ? -2.0 * R_dev / (double)(n - p) : KORVAN_NAN;
	}
	if (Rp_fitted) *Rp_fitted = Ra_mu;
	else free(Ra_mu);
	return (int)k;
}

int cRegrAnalysis::fitLogisticByNR(uint32_t N_samp, uint32_t N_col, double** Ra_X,
	const double* Ra_y, double* Ra_beta, double* Ra_w, uint32_t N_maxIter,
	bool& B_converged, double** Rp_fitted, double* Rp_devPerDf)
{
	return nrFit(N_samp, N_col, Ra_X, Ra_y, Ra_beta, Ra_w, N_maxIter, B_converged, Rp_fitted,
		Rp_devPerDf, NULL);
}

/*
 * Construction
 */

cRegrAnalysis::cRegrAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS)
	: cAnalysis(Cp_inpIO), N_pheno(0), B_linear(1), Ra_Y(NULL), Ra_X(NULL), N_anaSamp(0),
	N_col(0), N_type(0), Ba_excl(NULL), Cp_anaGS(Cp_inpGS), N_cov(0), N_gxe(0), N_covRed(0)
{
	N_cov = Cp_IO->getCovariates() ? Cp_IO->sizeCovar() : 0;
	N_gxe = Cp_IO->sizeGxEcovar();
	N_col = N_cov + 2 + N_gxe;
	if (OPT_ENABLED(gxg)) {
		N_col += 2;
		OPTION()->assertOptionAnd("set", "setconsec");
		if (OPT_ENABLED(gxe)) __halt_format("cRegrAnalysis", CANT_EXCL_OPT, "--gxg", "--gxe");
	}

	N_pheno = Cp_IO->sizePheno();
	if (N_pheno == 0)
		__halt("cRegrAnalysis", "No phenotype is available for regression analysis");
	char* Ba_cont = Cp_IO->getIsContPheno();
	B_linear = Ba_cont[0] ? 1 : 0;
	/* The logistic fit takes 1/0 outcomes only: a continuous phenotype
	 * cannot follow a dichotomous first one */
	if (!B_linear)
		for (uint32_t i = 1; i < N_pheno; i++)
			if (Ba_cont[i])
				__halt_format("cRegrAnalysis", CANT_OPT_W_SOMESTATE, "--regression",
					("the first phenotype is dichotomous and phenotype [" +
					Cp_IO->getPhenoInfo()[i].S_name + "] is continuous").c_str());

	/* Samples with any phenotype or covariate missing are left out */
	uint32_t N_complete = 0;
	Ba_excl = Cp_IO->getPheCovMissing(&N_complete);
	uint32_t N_s = Cp_IO->sizeSample();
	for (uint32_t i = 0; i < N_s; i++)
		if (!Ba_excl[i]) Na_keep.push_back(i);
	N_anaSamp = (uint32_t)Na_keep.size();

	double** Ra_phe = Cp_IO->getPhenotypes();
	Ra_Y = _sseMatrix(N_pheno, N_anaSamp ? N_anaSamp : 1);
	for (uint32_t p = 0; p < N_pheno; p++)
		for (uint32_t k = 0; k < N_anaSamp; k++) Ra_Y[p][k] = Ra_phe[p][Na_keep[k]];
	Cp_IO->noteLeftOut("cRegrAnalysis", Na_keep, N_pheno);
	__notice(1, NULL, "%d samples will be included in regression analysis\n", (int)N_anaSamp);
}

cRegrAnalysis::~cRegrAnalysis()
{
	if (Ra_Y) deallocMatrix(Ra_Y, N_pheno, (void*)1);
	if (Ra_X) deallocMatrix(Ra_X, N_col, (void*)1);
	delete[] Ba_excl;
}

void cRegrAnalysis::_makeX()
{
	Ra_X = _sseEmptyMatrix(N_col, N_anaSamp);
	double** Ra_cov = Cp_IO->getCovariates();
	for (uint32_t k = 0; k < N_anaSamp; k++) {
		Ra_X[0][k] = 1.0;
		for (uint32_t c = 0; c < N_cov; c++) Ra_X[c + 1][k] = Ra_cov[c][Na_keep[k]];
	}
}

void cRegrAnalysis::_centreCovariates()
{
	const uint32_t n = N_anaSamp;
	Ra_covShift.assign(N_cov, 0.0);
	Ra_covScale.assign(N_cov, 1.0);
	if (!n) return;
	/* the fits' own rounding level, on the values (not their squares) */
	const double R_tol = rankTolerance(N_col, n);
	for (uint32_t c = 0; c < N_cov; c++)
		/* a constant one keeps scale 1 and its row 0: no row at all */
		centreScaleRow(Ra_X[c + 1], n, R_tol, &Ra_covShift[c], &Ra_covScale[c]);
}

/*
 * Checks of the fixed design
 */

void cRegrAnalysis::_checkDesign(bool B_covariates)
{
	const uint32_t n = N_anaSamp, Q = N_cov + 1, R = Q + 1;
	std::vector<_xCovar>& Xa_cov = Cp_IO->getCovInfo();
	std::vector<_xPheno>& Xa_phe = Cp_IO->getPhenoInfo();
	/* The cross-products as the fits form them: weighted by the sample
	 * weights, the phenotype (least squares) as the last row */
	cVector& V_sw = Cp_IO->getSampWeight();
	std::vector<double> Ra_w(n, 1.0);
	if (V_sw.size())
		for (uint32_t k = 0; k < n; k++) Ra_w[k] = V_sw.get()[Na_keep[k]];
	std::vector<double> Ra_wx(n), A((size_t)R * R), Ra_inv((size_t)R * R), Ra_work((size_t)R * (R + 1));
	std::vector<char> Ba_red(R);
	for (uint32_t j = 0; j < Q; j++) {
		for (uint32_t k = 0; k < n; k++) Ra_wx[k] = Ra_X[j][k] * Ra_w[k];
		for (uint32_t l = 0; l <= j; l++) A[j * R + l] = dot(Ra_wx.data(), Ra_X[l], n);
	}
	/* The fits' own cut-off (of all their design rows) */
	const double R_tol = rankTolerance(N_col, n);
	std::vector<double> Ra_sub((size_t)R * R);
	/* rank decision over the rows of Na_rows (cross-products from A) */
	auto decide = [&](const std::vector<uint32_t>& Na_rows) {
		const uint32_t p = (uint32_t)Na_rows.size();
		for (uint32_t j = 0; j < p; j++)
			for (uint32_t l = 0; l <= j; l++)
				Ra_sub[j * p + l] = A[Na_rows[j] * R + Na_rows[l]];
		return rankInverse(Ra_sub.data(), p, R_tol, Ra_inv.data(), Ba_red.data(), Ra_work.data());
	};
	std::vector<uint32_t> Na_fix;
	for (uint32_t j = 0; j < Q; j++) Na_fix.push_back(j);
	decide(Na_fix);
	std::vector<uint32_t> Na_kept;
	N_covRed = 0;
	Ba_fixRed.assign(Ba_red.begin(), Ba_red.begin() + Q);
	for (uint32_t j = 0; j < Q; j++) {
		if (!Ba_red[j]) { Na_kept.push_back(j); continue; }
		N_covRed++;
		if (B_covariates && j)
			LOGwarn("cRegrAnalysis", "Covariate [%s] is collinear with the intercept and the covariates "
				"before it over the [%d] samples of the regression: the fits leave it out and its "
				"columns are NA\n", Xa_cov[j - 1].S_name.c_str(), (int)n);
	}
	if (!B_covariates) { N_covRed = 0; Ba_fixRed.clear(); }
	if (!B_linear) {
		/* A logistic null model that does not converge: covariates that
		 * separate the cases from the controls, and every fit of the
		 * phenotype stops at the iteration cap */
		std::vector<double*> Ra_rows;
		for (uint32_t j : Na_kept) Ra_rows.push_back(Ra_X[j]);
		std::vector<double> Ra_beta(Ra_rows.size()), Ra_nw(n);
		for (uint32_t i = 0; i < N_pheno && N_cov; i++) {
			bool B_conv = false;
			std::fill(Ra_beta.begin(), Ra_beta.end(), 0.0);
			nrFit(n, (uint32_t)Ra_rows.size(), Ra_rows.data(), Ra_Y[i], Ra_beta.data(), Ra_nw.data(), 20,
				B_conv, NULL, NULL, NULL);
			if (!B_conv)
				LOGwarn("cRegrAnalysis", "The logistic fit of phenotype [%s] on the intercept and the "
					"covariates does not converge in [20] iterations: the covariates may separate its cases "
					"from its controls, and its fits that stop at the iteration cap (NITER 20) are NA\n",
					Xa_phe[i].S_name.c_str());
		}
		return;
	}

	/* The phenotypes: the residual sum of squares of the fit on the rows of
	 * Na_rows, against the phenotype's own sum of squares */
	for (uint32_t i = 0; i < N_pheno; i++) {
		for (uint32_t k = 0; k < n; k++) Ra_wx[k] = Ra_Y[i][k] * Ra_w[k];
		for (uint32_t l = 0; l < Q; l++) A[Q * R + l] = dot(Ra_wx.data(), Ra_X[l], n);
		const double R_yy = dot(Ra_wx.data(), Ra_Y[i], n);
		auto exact = [&](const std::vector<uint32_t>& Na_rows) {
			const uint32_t p = (uint32_t)Na_rows.size();
			decide(Na_rows);
			double R_bb = 0.0;
			for (uint32_t j = 0; j < p; j++)
				for (uint32_t l = 0; l < p; l++)
					R_bb += A[Q * R + Na_rows[j]] * Ra_inv[j * p + l] * A[Q * R + Na_rows[l]];
			return !(R_yy - R_bb > R_tol * R_yy);
		};
		const std::string& S_phe = Xa_phe[i].S_name;
		const std::string S_cnt = std::to_string(n);
		if (exact({ 0 })) {
			char S_val[64];
			snprintf(S_val, sizeof(S_val), "%g", Ra_Y[i][0]);
			__halt_format("cRegrAnalysis::run", CANT_OPT_W_SOMESTATE, "--regression",
				("phenotype [" + S_phe + "] has one value [" + S_val + "] over its [" + S_cnt +
				"] samples with every phenotype and covariate").c_str());
		}
		if (!exact(Na_kept)) continue;
		/* The covariates that fit it: every one whose removal leaves the
		 * fit exact is dropped, in order */
		std::vector<uint32_t> Na_fit = Na_kept;
		for (uint32_t t = 1; t < Na_fit.size();) {
			std::vector<uint32_t> Na_try;
			for (uint32_t u = 0; u < Na_fit.size(); u++)
				if (u != t) Na_try.push_back(Na_fit[u]);
			if (exact(Na_try)) Na_fit = Na_try;
			else t++;
		}
		std::string S_names;
		for (uint32_t t = 1; t < Na_fit.size(); t++)
			S_names += (t > 1 ? "," : "") + Xa_cov[Na_fit[t] - 1].S_name;
		__halt_format("cRegrAnalysis::run", CANT_OPT_W_SOMESTATE, "--regression",
			("phenotype [" + S_phe + "] is fitted to rounding level by the covariate(s) [" + S_names +
			"] over its [" + S_cnt + "] samples with every phenotype and covariate").c_str());
	}
}

/*
 * Null model (--donull)
 */

void cRegrAnalysis::_doNull()
{
	const uint32_t n = N_anaSamp, q = N_cov + 1;
	std::vector<_xPheno>& Xa_phe = Cp_IO->getPhenoInfo();
	std::vector<_xCovar>& Xa_cov = Cp_IO->getCovInfo();
	std::vector<std::vector<double>> Ra_beta(N_pheno, std::vector<double>(q, 0.0));
	std::vector<std::vector<double>> Ra_res(N_pheno, std::vector<double>(n, 0.0));

	/* The covariates the fits leave out are left out here too: their
	 * coefficients NA, the rest those of the model without them */
	std::vector<uint32_t> Na_kept;
	for (uint32_t j = 0; j < q; j++)
		if (Ba_fixRed.size() != q || !Ba_fixRed[j]) Na_kept.push_back(j);
	const uint32_t r = (uint32_t)Na_kept.size();
	for (auto& R : Ra_beta)
		for (uint32_t j = 0; j < q; j++) R[j] = KORVAN_NAN;
	std::vector<double*> Ra_rows(r ? r : 1);
	for (uint32_t t = 0; t < r; t++) Ra_rows[t] = Ra_X[Na_kept[t]];
	std::vector<double> Ra_bk(r ? r : 1);
	auto fitted = [&](uint32_t k) {
		double R_f = 0.0;
		for (uint32_t t = 0; t < r; t++) R_f += Ra_bk[t] * Ra_rows[t][k];
		return R_f;
	};

	if (B_linear) {
		std::vector<double> A((size_t)r * r), Ra_inv((size_t)r * r), Ra_work((size_t)r * (r + 1)), Ra_b(r);
		std::vector<char> Ba_red(r);
		for (uint32_t j = 0; j < r; j++)
			for (uint32_t l = 0; l <= j; l++) A[j * r + l] = A[l * r + j] = dot(Ra_rows[j], Ra_rows[l], n);
		if (rankInverse(A.data(), r, rankTolerance(N_col, n), Ra_inv.data(), Ba_red.data(), Ra_work.data()) < r) {
			LOGwarn("cRegrAnalysis", "Null test failed\n");
			return;
		}
		for (uint32_t i = 0; i < N_pheno; i++) {
			for (uint32_t j = 0; j < r; j++) Ra_b[j] = dot(Ra_rows[j], Ra_Y[i], n);
			for (uint32_t j = 0; j < r; j++) {
				double R_s = 0.0;
				for (uint32_t l = 0; l < r; l++) R_s += Ra_inv[j * r + l] * Ra_b[l];
				Ra_bk[j] = R_s;
				Ra_beta[i][Na_kept[j]] = R_s;
			}
			for (uint32_t k = 0; k < n; k++) Ra_res[i][k] = Ra_Y[i][k] - fitted(k);
		}
	} else {
		std::vector<double> Ra_w(n ? n : 1);
		for (uint32_t i = 0; i < N_pheno; i++) {
			bool B_conv;
			std::fill(Ra_bk.begin(), Ra_bk.end(), 0.0);
			fitLogisticByNR(n, r, Ra_rows.data(), Ra_Y[i], Ra_bk.data(), Ra_w.data(), 20, B_conv);
			for (uint32_t t = 0; t < r; t++) Ra_beta[i][Na_kept[t]] = Ra_bk[t];
			for (uint32_t k = 0; k < n; k++) {
				double R_mu = 1.0 / (1.0 + exp(-fitted(k)));
				Ra_res[i][k] = Ra_Y[i][k] == 1.0 ? sqrt(-2.0 * log(R_mu)) : -sqrt(-2.0 * log(1.0 - R_mu));
			}
		}
	}

	/* Back to the covariates' own offsets and units */
	if (Ra_covScale.size() == N_cov)
		for (auto& R : Ra_beta) {
			if (std::isnan(R[0])) continue;
			for (uint32_t j = 1; j < q; j++) {
				if (std::isnan(R[j])) continue;
				R[j] *= Ra_covScale[j - 1];
				R[0] -= R[j] * Ra_covShift[j - 1];
			}
		}

	const char* S_kind = B_linear ? "linear" : "logistic";
	std::string S_b = std::string("beta0.") + S_kind + ".regr.res";
	cExporter* Cp_b = cExporter::summon(S_b.c_str(), 0, EXPORT_DEFAULT);
	for (uint32_t i = 0; i < N_pheno; i++)
		for (uint32_t j = 0; j < q; j++)
			if (std::isnan(Ra_beta[i][j]))
				Cp_b->fmt("%s.%s\tNA\n", Xa_phe[i].S_name.c_str(), j ? Xa_cov[j - 1].S_name.c_str() : "INTERCEPT");
			else
				Cp_b->fmt("%s.%s\t%g\n", Xa_phe[i].S_name.c_str(),
					j ? Xa_cov[j - 1].S_name.c_str() : "INTERCEPT", Ra_beta[i][j]);
	delete Cp_b;

	std::string S_r = std::string("res0.") + S_kind + ".regr.res";
	cExporter* Cp_r = cExporter::summon(S_r.c_str(), 0, EXPORT_DEFAULT);
	Cp_r->put("FID\tIID");
	for (uint32_t i = 0; i < N_pheno; i++) Cp_r->fmt("\t%s.RESIDUAL", Xa_phe[i].S_name.c_str());
	Cp_r->put("\n");
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (uint32_t k = 0; k < n; k++) {
		xSample* Xp = Xa_s[Na_keep[k]];
		Cp_r->fmt("%s\t%s", Xp->S_FIID.c_str(), Xp->S_IID.c_str());
		for (uint32_t i = 0; i < N_pheno; i++) Cp_r->fmt("\t%.16g", Ra_res[i][k]);
		Cp_r->put("\n");
	}
	delete Cp_r;
}

/*
 * Per-variant fits
 */

/* Variants per genotype tile */
static const uint32_t REGR_TILE = KORVAN_VBLOCK;

/* Shared data of a fit job; the dataset comes first (forVariant_equal) */
struct xRegrShare {
	cIO*			Cp_IO;
	uint32_t		n;			/* kept samples */
	uint32_t		C, E, N_col, N_phe, L;
	const uint32_t*	Na_keep;
	uint32_t		N_samp;		/* dataset samples (the tile rows) */
	char			B_allKept;	/* every dataset sample is kept */
	char			B_linear, B_avail, B_dosage;
	double**		Ra_F;		/* intercept and covariate rows (C + 1) */
	double**		Ra_Fw;		/* the same times the sample weights */
	double**		Ra_Y;		/* outcome rows */
	double**		Ra_Yw;		/* the same times the sample weights */
	double**		Ra_G;		/* GxE covariate rows over the kept samples */
	const double*	Ra_w;		/* sample weights of the kept samples, or NULL */
	const double*	Ra_covScale;	/* C factors: a covariate's coefficient
								 * in its own units (_centreCovariates) */
	const double*	Ra_Aff;		/* (C + 1)^2 cross-products of the F rows */
	const double*	Ra_Fy;		/* N_phe x (C + 1) */
	const double*	Ra_yy;		/* N_phe */
	const uint8_t*	Na_male;	/* 1 for a male kept sample: the only ones
								 * a Y variant's fit takes */
	const _xMaf*	Xa_maf;		/* allele frequencies (made before the job:
								 * their computation uses the pool) */
	/* The records of the variants [N_base, N_base + N_bufV): N_phe x
	 * N_bufV x L (a chunk of the variants, whose rows are written before
	 * the next chunk is fitted) */
	double*			Ra_res;
	uint32_t		N_base, N_bufV;
	/* Per thread (the main thread's is the first): its work storage, made
	 * on its first range and kept over the chunks */
	struct xRegrWork**	Xa_work;
	std::atomic<uint32_t>*	Na_done;	/* variants passed, one per thread */
	int				N_thread;
	uint32_t		N_fixRed;	/* covariates the intercept and the ones
								 * before them explain */
	cProgress*		Cp_prog;
};

/* Work storage of one thread, allocated once per job */
struct xRegrWork {
	cVariantBlock*	Cp_block;	/* genotype tile of REGR_TILE variants, or
								 * NULL without genotype codes */
	double**		Ra_V;		/* E + 1 rows: GxE products, genotype */
	double**		Ra_Vw;		/* the same times the weights */
	double**		Ra_sub;		/* logistic, samples left out: N_col rows */
	double**		Ra_ysub;	/* logistic, samples left out: outcome rows */
	std::vector<double*>	Ra_rows;	/* design row pointers */
	std::vector<uint32_t>	Na_miss;	/* kept positions without a genotype */
	std::vector<double>		Ra_A, Ra_b, Ra_beta, Ra_tmp, Ra_w;
	std::vector<double>		Ra_inv, Ra_rwork;	/* rank decisions */
	std::vector<char>		Ba_red;		/* redundant rows: the design, the
										 * information of the logistic fit */
	std::vector<double*>	Ra_Arow;
	std::vector<double*>	Ra_targets;	/* rows of one fused pass */
	xRegrWork(const xRegrShare& S) {
		uint32_t n = S.n ? S.n : 1;
		/* (at most about 2 MiB of codes: the tiles of many samples do not
		 * grow with them) */
		Cp_block = S.Cp_IO->hasGenotypes() && !S.B_dosage ?
			new cVariantBlock(S.Cp_IO, std::min(REGR_TILE, blockSizeFor(S.Cp_IO->sizeSample(), 1))) : NULL;
		Ra_V = _sseEmptyMatrix(S.E + 1, n);
		Ra_Vw = S.Ra_w ? _sseEmptyMatrix(S.E + 1, n) : NULL;
		/* samples are left out under --avail and, on Y, whatever the mode */
		Ra_sub = !S.B_linear ? _sseEmptyMatrix(S.N_col, n) : NULL;
		Ra_ysub = !S.B_linear ? _sseEmptyMatrix(S.N_phe, n) : NULL;
		Ra_rows.resize(S.N_col);
		Na_miss.reserve(n);
		Ra_A.resize((size_t)S.N_col * S.N_col);
		Ra_Arow.resize(S.N_col);
		for (uint32_t j = 0; j < S.N_col; j++) Ra_Arow[j] = &Ra_A[(size_t)j * S.N_col];
		Ra_b.resize((size_t)S.N_phe * S.N_col);
		Ra_beta.resize(S.N_col);
		Ra_tmp.resize((size_t)(S.N_col + S.N_phe + 1) * 2);
		Ra_targets.resize(S.N_col + S.N_phe);
		Ra_w.resize(n);
		Ra_inv.resize((size_t)S.N_col * S.N_col);
		Ra_rwork.resize((size_t)S.N_col * (S.N_col + 1));
		Ba_red.resize(2 * (size_t)S.N_col);
		E = S.E; N_col = S.N_col; N_phe = S.N_phe;
	}
	~xRegrWork() {
		delete Cp_block;
		deallocMatrix(Ra_V, E + 1, (void*)1);
		if (Ra_Vw) deallocMatrix(Ra_Vw, E + 1, (void*)1);
		if (Ra_sub) deallocMatrix(Ra_sub, N_col, (void*)1);
		if (Ra_ysub) deallocMatrix(Ra_ysub, N_phe, (void*)1);
	}
	uint32_t E, N_col, N_phe;
};

/* Statistic, p-value and coefficient of design row j into a triple */
static inline void putTriple(double* Ra_t, double R_beta, double R_stat, double R_df, char B_linear)
{
	/* A term without a statistic is NA throughout, on every path */
	if (std::isnan(R_stat)) return;
	Ra_t[0] = R_beta;
	Ra_t[1] = R_stat;
	/* p-value cells: a tail below the smallest double as its logarithm */
	if (B_linear) Ra_t[2] = ptdistCell(R_stat, R_df);
	else Ra_t[2] = PVchisqCell(R_stat * R_stat, 1.0);
}

/* Fits one variant for every phenotype; writes the records (one of L
 * values per phenotype, stride N_variant L) */
static void fitVariant(const xRegrShare& S, xRegrWork& W, uint32_t v, const uint8_t* Na_codes,
	const _xMaf& X_maf, int N_ploMode, double* Ra_rec, size_t N_stride)
{
	const uint32_t n = S.n, C = S.C, E = S.E, P = S.N_col, Q = C + 1, L = S.L;
	for (uint32_t i = 0; i < S.N_phe; i++) {
		double* R = Ra_rec + i * N_stride;
		for (uint32_t l = 0; l < L; l++) R[l] = KORVAN_NAN;
	}
	/* A variant without the counted allele is not fitted, whatever the path
	 * (dosage input excepted, whose frequency does not say so) */
	if (!S.B_dosage && X_maf.R_allMaf == 0.0) return;

	/* Genotype row: codes, the missing ones filled with 2 x frequency (a
	 * male's X and Y calls are coded 0/2, so his fill is on that scale), or
	 * left out (value 0, listed) under --avail.  On Y a sample other than a
	 * male carries no copy: it is left out of the fit, never filled, and
	 * not counted */
	double* g = W.Ra_V[E];
	W.Na_miss.clear();
	uint32_t N_cnt = 0;
	const bool B_y = N_ploMode == 2;
	/* Whether any value is not 0: the codes and the fills are never
	 * negative, so this is whether their sum is not 0 (a test that does
	 * not chain n additions one after another) */
	bool B_any = false;
	if (S.B_dosage) {
		float** Fa_d = S.Cp_IO->getDosage();
		double** Ra_imp = S.Cp_IO->getImputeGeno();
		for (uint32_t k = 0; k < n; k++) {
			uint32_t r = S.Na_keep[k];
			double d = Ra_imp ? Ra_imp[v][r] : (double)Fa_d[r][v];
			if (B_y && !S.Na_male[k]) { W.Na_miss.push_back(k); d = 0.0; }
			else if (d == -9.0) {
				if (S.B_avail) { W.Na_miss.push_back(k); N_cnt++; }
				d = 0.0;
			}
			g[k] = d;
		}
	} else if (!B_y && !memchr(Na_codes, KORVAN_MISGENO, S.N_samp)) {
		/* No genotype missing: the codes as they are */
		uint8_t N_or = 0;
		if (S.B_allKept)
			for (uint32_t k = 0; k < n; k++) { g[k] = (double)Na_codes[k]; N_or |= Na_codes[k]; }
		else
			for (uint32_t k = 0; k < n; k++) {
				uint8_t c = Na_codes[S.Na_keep[k]];
				g[k] = (double)c;
				N_or |= c;
			}
		B_any = N_or != 0;
	} else {
		const double R_f = X_maf.R_allMaf;
		for (uint32_t k = 0; k < n; k++) {
			uint8_t c = Na_codes[S.Na_keep[k]];
			double d;
			if (B_y && !S.Na_male[k]) { W.Na_miss.push_back(k); d = 0.0; }
			else if (c == KORVAN_MISGENO) {
				N_cnt++;
				if (S.B_avail) { W.Na_miss.push_back(k); d = 0.0; }
				else d = 2.0 * R_f;
			} else d = (double)c;
			g[k] = d;
			B_any |= d != 0.0;
		}
	}
	const uint32_t m = (uint32_t)W.Na_miss.size();
	const uint32_t N_fit = n - m;
	for (uint32_t i = 0; i < S.N_phe; i++) Ra_rec[i * N_stride] = (double)N_cnt;
	if (N_fit == 0) return;
	if (!E && !S.B_avail && !S.B_dosage && !B_any) return;
	for (uint32_t e = 0; e < E; e++) {
		const double* Ra_ge = S.Ra_G[e];
		double* Ra_v = W.Ra_V[e];
		for (uint32_t k = 0; k < n; k++) Ra_v[k] = Ra_ge[k] * g[k];
	}

	/* Cross-products of the fit's rows: the fixed block from the cache
	 * (samples left out subtracted), the rows of this variant computed
	 * afresh; weighted for the least squares.  The logistic fit takes them
	 * for its rank decision (positive weights change no rank) */
	double* A = W.Ra_A.data();
	std::vector<double>& Ra_b = W.Ra_b;
	double* Ra_yy = &W.Ra_tmp[0];
	{
		double** Ra_Vw = W.Ra_V;
		if (S.Ra_w) {
			for (uint32_t r = 0; r <= E; r++)
				for (uint32_t k = 0; k < n; k++) W.Ra_Vw[r][k] = W.Ra_V[r][k] * S.Ra_w[k];
			Ra_Vw = W.Ra_Vw;
		}
		for (uint32_t j = 0; j < Q; j++)
			for (uint32_t l = 0; l <= j; l++) A[j * P + l] = S.Ra_Aff[j * Q + l];
		for (uint32_t i = 0; i < S.N_phe; i++)
			for (uint32_t j = 0; j < Q; j++) Ra_b[i * P + j] = S.Ra_Fy[i * Q + j];
		for (uint32_t i = 0; i < S.N_phe; i++) Ra_yy[i] = S.Ra_yy[i];
		for (uint32_t t = 0; t < m; t++) {
			uint32_t k = W.Na_miss[t];
			double R_wk = S.Ra_w ? S.Ra_w[k] : 1.0;
			for (uint32_t j = 0; j < Q; j++) {
				double R_fj = S.Ra_F[j][k] * R_wk;
				for (uint32_t l = 0; l <= j; l++) A[j * P + l] -= R_fj * S.Ra_F[l][k];
				for (uint32_t i = 0; i < S.N_phe; i++) Ra_b[i * P + j] -= R_fj * S.Ra_Y[i][k];
			}
			for (uint32_t i = 0; i < S.N_phe; i++) Ra_yy[i] -= R_wk * S.Ra_Y[i][k] * S.Ra_Y[i][k];
		}
		/* One pass over each new row: its products with the fixed rows, the
		 * new rows up to itself and the outcomes */
		double* Ra_d = &W.Ra_tmp[S.N_phe];
		double** Ra_T = W.Ra_targets.data();
		for (uint32_t l = 0; l < Q; l++) Ra_T[l] = S.Ra_Fw[l];
		for (uint32_t r = 0; r <= E; r++) {
			uint32_t j = Q + r, K = Q;
			for (uint32_t s = 0; s <= r; s++) Ra_T[K++] = Ra_Vw[s];
			for (uint32_t i = 0; i < S.N_phe; i++) Ra_T[K++] = S.Ra_Yw[i];
			multiDot(W.Ra_V[r], Ra_T, K, n, Ra_d);
			for (uint32_t l = 0; l <= j; l++) A[j * P + l] = Ra_d[l];
			for (uint32_t i = 0; i < S.N_phe; i++) Ra_b[i * P + j] = Ra_d[j + 1 + i];
		}
	}
	/* The rank decision: a genotype or GxE product that the rows before it
	 * explain (a genotype the same in every sample of the fit is the
	 * intercept's multiple) has no estimate, and the whole record is NA
	 * (least squares: the flag 1 marks it).  A covariate that the rows
	 * before it explain is left out of the fit, its values NA */
	double* Ra_inv = W.Ra_inv.data();
	char* Ba_red = W.Ba_red.data();
	const double R_tol = rankTolerance(P, N_fit);
	const uint32_t N_rank = rankInverse(A, P, R_tol, Ra_inv, Ba_red, W.Ra_rwork.data());
	bool B_varRed = false;
	for (uint32_t j = Q; j < P; j++) B_varRed |= Ba_red[j] != 0;
	/* index of design row j in the record (genotype first, then the
	 * covariates and the GxE products) */
	auto recPos = [&](uint32_t j) { return j == P - 1 ? 2 : (j < Q ? 5 + 3 * (j - 1) : 5 + 3 * (C + j - Q)); };
	/* a coefficient of design row j in its covariate's own units */
	auto covUnits = [&](uint32_t j, double R_b) { return j < Q && S.Ra_covScale ? R_b * S.Ra_covScale[j - 1] : R_b; };

	if (S.B_linear) {
		/* the flag: a generalized inverse beyond the covariates the run
		 * leaves out (named once before the fits) */
		for (uint32_t i = 0; i < S.N_phe; i++) Ra_rec[i * N_stride + 1] = N_rank + S.N_fixRed < P ? 1.0 : 0.0;
		if (B_varRed) return;
		/* Residual degrees of freedom: n minus the rank of the design (the
		 * intercept and the genotype among them); none left gives NA */
		const double R_df = N_fit > N_rank ? (double)(N_fit - N_rank) : KORVAN_NAN;
		double* Ra_beta = W.Ra_beta.data();
		for (uint32_t i = 0; i < S.N_phe; i++) {
			double* R = Ra_rec + i * N_stride;
			const double* b = &Ra_b[i * P];
			double R_bb = 0.0;
			for (uint32_t j = 0; j < P; j++) {
				double R_s = 0.0;
				for (uint32_t l = 0; l < P; l++) R_s += Ra_inv[j * P + l] * b[l];
				Ra_beta[j] = R_s;
				R_bb += R_s * b[j];
			}
			/* Residuals at rounding level of the phenotype's sum of squares
			 * leave no variance to test against: NA, never an infinite
			 * statistic */
			const double R_rss = Ra_yy[i] - R_bb;
			if (!(R_rss > R_tol * Ra_yy[i])) continue;
			const double R_s2 = R_rss / R_df;
			for (uint32_t j = 1; j < P; j++) {
				if (Ba_red[j]) continue;
				putTriple(R + recPos(j), covUnits(j, Ra_beta[j]), Ra_beta[j] / sqrt(Ra_inv[j * P + j] * R_s2),
					R_df, 1);
			}
		}
		return;
	}

	/* Logistic: the design over the samples of the fit, its kept rows */
	if (B_varRed) return;
	double** Ra_rows = W.Ra_rows.data();
	{
		uint32_t K = 0;
		if (m == 0) {
			for (uint32_t j = 0; j < P; j++)
				if (!Ba_red[j]) Ra_rows[K++] = j < Q ? S.Ra_F[j] : W.Ra_V[j - Q];
		} else {
			/* Compact copies without the samples left out */
			uint32_t t = 0, c = 0;
			for (uint32_t k = 0; k < n; k++) {
				if (t < m && W.Na_miss[t] == k) { t++; continue; }
				for (uint32_t j = 0; j < Q; j++) W.Ra_sub[j][c] = S.Ra_F[j][k];
				for (uint32_t r = 0; r <= E; r++) W.Ra_sub[Q + r][c] = W.Ra_V[r][k];
				for (uint32_t i = 0; i < S.N_phe; i++) W.Ra_ysub[i][c] = S.Ra_Y[i][k];
				c++;
			}
			for (uint32_t j = 0; j < P; j++)
				if (!Ba_red[j]) Ra_rows[K++] = W.Ra_sub[j];
		}
	}
	double* Ra_beta = W.Ra_beta.data();
	double* Ra_w = W.Ra_w.data();
	char* Ba_red2 = Ba_red + P;
	for (uint32_t i = 0; i < S.N_phe; i++) {
		double* R = Ra_rec + i * N_stride;
		const double* y = m ? W.Ra_ysub[i] : S.Ra_Y[i];
		for (uint32_t j = 0; j < N_rank; j++) Ra_beta[j] = 0.0;
		bool B_conv;
		/* The information matrix of the last iteration is X diag(w) X' */
		int N_it = nrFit(N_fit, N_rank, Ra_rows, y, Ra_beta, Ra_w, 20, B_conv, NULL, NULL, A);
		R[1] = (double)N_it;
		/* A fit that does not meet the step rule has no estimate: under
		 * complete or quasi-complete separation (a variant carried by the
		 * cases alone) the coefficients grow without bound and the
		 * information vanishes, so the Wald z of the last iteration is a
		 * confident null.  Its values are NA, NITER shows the cap */
		if (!B_conv) continue;
		/* Weights that vanished (a separated fit) can leave the information
		 * singular: a term without a pivot has no standard error, and the
		 * record is NA when that term is the genotype or a GxE product */
		rankInverse(A, N_rank, R_tol, Ra_inv, Ba_red2, W.Ra_rwork.data());
		bool B_bad = false;
		for (uint32_t j = 0, K = 0; j < P; j++) {
			if (Ba_red[j]) continue;
			if (Ba_red2[K] && j >= Q) B_bad = true;
			K++;
		}
		if (B_bad) continue;
		for (uint32_t j = 0, K = 0; j < P; j++) {
			if (Ba_red[j]) continue;
			if (j && !Ba_red2[K])
				putTriple(R + recPos(j), covUnits(j, Ra_beta[K]), Ra_beta[K] / sqrt(Ra_inv[K * N_rank + K]), 0, 0);
			K++;
		}
	}
}

int ploidyMode(int N_chr)
{
	if (N_chr == getChrLayout().N_auto + 1) return 1;
	const char* S_n = getChrName2(N_chr);
	return S_n[0] == 'Y' ? 2 : 0;
}

/* The frequency record of a variant of expression values, which have none
 * (the dosage path of the fit does not read it) */
static const _xMaf X_noMaf = {};

/* Fits the variants [v0, v1) of one thread (N_idx; -1 the main thread) */
static void fitRange(const xRegrShare& S, int N_idx, uint32_t v0, uint32_t v1)
{
	xRegrWork*& Xp_w = S.Xa_work[N_idx < 0 ? 0 : N_idx];
	if (!Xp_w) {
		Xp_w = new xRegrWork(S);
		/* one pass over the thread's variants: a mapped .bed is held a
		 * few megabytes at a time */
		if (Xp_w->Cp_block) Xp_w->Cp_block->streamPages();
	}
	xRegrWork& W = *Xp_w;
	std::vector<xVariant>& Xa_v = S.Cp_IO->getVariant();
	const _xMaf* Xa_maf = S.Xa_maf;
	const size_t N_stride = (size_t)S.N_bufV * S.L;
	const uint32_t N_tile = W.Cp_block ? W.Cp_block->capacity() : REGR_TILE;
	for (uint32_t t0 = v0; t0 < v1; t0 += N_tile) {
		uint32_t nb = v1 - t0 < N_tile ? v1 - t0 : N_tile;
		if (W.Cp_block) W.Cp_block->load(t0, nb);
		for (uint32_t b = 0; b < nb; b++) {
			uint32_t v = t0 + b;
			fitVariant(S, W, v, W.Cp_block ? W.Cp_block->codes(b) : NULL, Xa_maf ? Xa_maf[v] : X_noMaf,
				ploidyMode(Xa_v[v].N_chr),
				S.Ra_res + (size_t)(v - S.N_base) * S.L, N_stride);
			S.Na_done[N_idx < 0 ? 0 : N_idx].fetch_add(1, std::memory_order_relaxed);
		}
		S.Cp_prog->add(nb);
	}
	if (W.Cp_block) W.Cp_block->endPass();
}

/* The pool's share of a chunk: its own variants of it */
static void regrChunkRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	const xRegrShare& S = *(const xRegrShare*)Vp;
	fitRange(S, N_thr, S.N_base + N_s, S.N_base + N_e);
}

/* The count and flag columns of a record: integers, NA when unset, the
 * same text on every path and thread count */
static void formatCount(char* S_out, size_t N_sz, double R_v)
{
	if (std::isnan(R_v)) snprintf(S_out, N_sz, "NA");
	else if (N_sz > 11) *fmtInt(S_out, (int)R_v) = '\0';
	else snprintf(S_out, N_sz, "%d", (int)R_v);
}

/* The statistic a row hands to the multiple-testing correction, which
 * takes 1-df chi-squares: the logistic Wald z squared is one; the least
 * squares' t is not, and gives the chi-square whose tail is its own p-value,
 * so that the adjusted table starts from the p-value of the row */
double regrAdjustStat(double R_stat, double R_p, bool B_linear)
{
	return B_linear ? chisqOfPval(R_p) : R_stat * R_stat;
}

/* Rows of the table per piece formatted on the pool */
static const uint32_t REGR_ROWPIECE = 2048;
/* Variants fitted before their rows are written: at least this many, and
 * this many a pool thread */
static const uint32_t REGR_CHUNK = 16384;
static const uint32_t REGR_CHUNK_THREAD = 4096;

struct xRegrRows {
	std::vector<xVariant>*		Xa_v;
	std::vector<_xPheno>*		Xa_phe;
	const double*				Ra_res;		/* the chunk's records */
	uint32_t					N_v0;		/* the chunk's first variant */
	uint32_t					N_v, L, N_phe, N_term;	/* N_v: the chunk's variants */
	uint32_t					N_bufV;		/* variants between two phenotypes' records
											 * (the buffer's, the last chunk's may be fewer) */
	bool						B_pool, B_anno, B_indel, B_linear;
	const xRowFilter*			Xp_keep;
	std::vector<std::vector<double>>*	Ra_adj;	/* --adjust: its statistics, else NULL */
	uint64_t					N_r0, N_rows;	/* first row of the pieces, all rows */
	std::vector<std::string>	Sa_text;		/* one per piece */
};

/* The count and flag columns as formatCount writes them */
static inline char* putCount(char* p, double R_v)
{
	if (std::isnan(R_v)) { memcpy(p, "NA", 2); return p + 2; }
	return fmtInt(p, (int)R_v);
}

static inline char* putText(char* p, const char* S, size_t N)
{
	memcpy(p, S, N);
	return p + N;
}

/* Room for a p-value cell (pvalText) */
static const size_t REGR_PVAL = 64;

/* Row r of the table (phenotype by phenotype on the pool, variant by
 * variant on one thread), as writeRow puts it, written in place at the end
 * of S (room for its longest text first, the unused room cut off) */
static void regrRowText(const xRegrRows& X, uint64_t r, std::string& S)
{
	uint32_t i, v;
	if (X.B_pool) { i = (uint32_t)(r / X.N_v); v = (uint32_t)(r % X.N_v); }
	else { v = (uint32_t)(r / X.N_phe); i = (uint32_t)(r % X.N_phe); }
	const double* R = &X.Ra_res[((size_t)i * X.N_bufV + v) * X.L];
	if (!X.Xp_keep->keep(R[4])) return;
	v += X.N_v0;
	const xVariant& V = (*X.Xa_v)[v];
	const char* S_chr = getChrName2(V.N_chr);
	const size_t N_chr = strlen(S_chr);
	const std::string* Sp_phe = X.N_phe > 1 ? &(*X.Xa_phe)[i].S_name : NULL;
	const size_t N_alt = X.B_indel ? V.S_indel2.size() : 1;
	const size_t N_room = N_chr + V.S_name.size() + N_alt + (X.B_anno ? V.S_anno.size() : 0) +
		(Sp_phe ? Sp_phe->size() : 0) + 80 + (size_t)X.N_term * (2 * NUMFMT_REAL + REGR_PVAL + 3);
	const size_t N_at = S.size();
	S.resize(N_at + N_room);
	char* p0 = &S[N_at];
	char* p = putText(p0, S_chr, N_chr);
	*p++ = '\t';
	p = putText(p, V.S_name.data(), V.S_name.size());
	*p++ = '\t';
	if ((int)V.N_pos == -1) p = putText(p, "NA", 2);
	else p = fmtInt(p, (int)V.N_pos);
	*p++ = '\t';
	if (X.B_indel ? V.S_indel2.empty() : !V.al2) p = putText(p, "<NA>", 4);
	else if (X.B_indel) p = putText(p, V.S_indel2.data(), V.S_indel2.size());
	else *p++ = V.al2;
	if (X.B_anno) { *p++ = '\t'; p = putText(p, V.S_anno.data(), V.S_anno.size()); }
	if (Sp_phe) { *p++ = '\t'; p = putText(p, Sp_phe->data(), Sp_phe->size()); }
	*p++ = '\t';
	p = putCount(p, R[0]);
	*p++ = '\t';
	p = putCount(p, R[1]);
	for (uint32_t t = 0; t < X.N_term; t++) {
		const double* T = R + 2 + 3 * t;
		*p++ = '\t';
		p = fmtRealNA(p, T[0]);
		*p++ = '\t';
		p = fmtRealNA(p, T[1]);
		*p++ = '\t';
		p += pvalText(p, REGR_PVAL, T[2]);
	}
	*p++ = '\n';
	S.resize(N_at + (size_t)(p - p0));
	if (X.Ra_adj) (*X.Ra_adj)[i][v] = regrAdjustStat(R[3], R[4], X.B_linear);
}

static void regrRowPieces(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xRegrRows& X = *(xRegrRows*)Vp;
	for (uint32_t k = N_s; k < N_e; k++) {
		std::string& S = X.Sa_text[k];
		S.clear();
		uint64_t r0 = X.N_r0 + (uint64_t)k * REGR_ROWPIECE;
		uint64_t r1 = std::min<uint64_t>(X.N_rows, r0 + REGR_ROWPIECE);
		for (uint64_t r = r0; r < r1; r++) regrRowText(X, r, S);
	}
}

void cRegrAnalysis::_perVariant(cTableExporter* Cp_out)
{
	const uint32_t N_v = Cp_IO->sizeVariant(), n = N_anaSamp, Q = N_cov + 1;
	const uint32_t L = regrRecordSize(N_cov, N_gxe);
	const bool B_pool = usePool(N_v);
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();

	/* Sample weights, GxE rows and the males among the kept samples */
	cVector& V_sw = Cp_IO->getSampWeight();
	std::vector<double> Ra_w;
	if (V_sw.size()) {
		Ra_w.resize(n);
		for (uint32_t k = 0; k < n; k++) Ra_w[k] = V_sw.get()[Na_keep[k]];
	}
	double** Ra_G = N_gxe ? _sseMatrix(N_gxe, n ? n : 1) : NULL;
	double** Ra_gx = Cp_IO->getGxEcovariates();
	for (uint32_t e = 0; e < N_gxe; e++)
		for (uint32_t k = 0; k < n; k++) Ra_G[e][k] = Ra_gx[e][Na_keep[k]];
	std::vector<uint8_t> Na_male(n);
	for (uint32_t k = 0; k < n; k++) Na_male[k] = carriesClass(2, Xa_s[Na_keep[k]]->N_sex) ? 1 : 0;

	/* Cross-products of the fixed rows, computed once */
	double** Ra_Fw = Ra_X;
	double** Ra_Yw = Ra_Y;
	if (!Ra_w.empty()) {
		Ra_Fw = _sseMatrix(Q, n ? n : 1);
		Ra_Yw = _sseMatrix(N_pheno, n ? n : 1);
		for (uint32_t k = 0; k < n; k++) {
			for (uint32_t j = 0; j < Q; j++) Ra_Fw[j][k] = Ra_X[j][k] * Ra_w[k];
			for (uint32_t i = 0; i < N_pheno; i++) Ra_Yw[i][k] = Ra_Y[i][k] * Ra_w[k];
		}
	}
	std::vector<double> Ra_Aff((size_t)Q * Q), Ra_Fy((size_t)N_pheno * Q), Ra_yy(N_pheno);
	{
		for (uint32_t j = 0; j < Q; j++)
			for (uint32_t l = 0; l <= j; l++) Ra_Aff[j * Q + l] = Ra_Aff[l * Q + j] = dot(Ra_Fw[j], Ra_X[l], n);
		for (uint32_t i = 0; i < N_pheno; i++) {
			for (uint32_t j = 0; j < Q; j++) Ra_Fy[i * Q + j] = dot(Ra_Fw[j], Ra_Y[i], n);
			Ra_yy[i] = dot(Ra_Yw[i], Ra_Y[i], n);
		}
	}

	/* The variants are fitted a chunk at a time and the chunk's rows
	 * written before the next: the records held are a chunk's, not the
	 * whole table's.  The rows come variant by variant, except with several
	 * phenotypes on the pool, phenotype by phenotype over every variant:
	 * that table is fitted as one chunk */
	int N_thr = B_pool ? WORKER()->getThreadCount() : 1;
	if (N_thr < 1) N_thr = 1;
	const bool B_pheMajor = B_pool && N_pheno > 1;
	const uint32_t N_chunk = B_pheMajor ? std::max(N_v, 1u) :
		std::max<uint32_t>(REGR_CHUNK, REGR_CHUNK_THREAD * (uint32_t)N_thr);
	const uint32_t N_buf = std::max(1u, std::min(N_v, N_chunk));
	std::vector<double> Ra_res((size_t)N_pheno * N_buf * L);
	std::vector<std::atomic<uint32_t>> Na_done(N_thr);
	for (auto& X : Na_done) X.store(0);
	xRegrShare S;
	S.Cp_IO = Cp_IO; S.n = n; S.C = N_cov; S.E = N_gxe; S.N_col = N_col; S.N_phe = N_pheno; S.L = L;
	S.Na_keep = Na_keep.data();
	S.N_samp = Cp_IO->sizeSample();
	S.B_allKept = n == S.N_samp;
	S.B_linear = B_linear;
	S.B_avail = OPT_ENABLED(avail) ? 1 : 0;
	/* genotype codes come from the matrix or, kept packed, from the blocks */
	const bool B_codes = Cp_IO->hasGenotypes();
	S.B_dosage = !B_codes && Cp_IO->getDosage() != NULL;
	S.Ra_F = Ra_X; S.Ra_Fw = Ra_Fw; S.Ra_Y = Ra_Y; S.Ra_Yw = Ra_Yw; S.Ra_G = Ra_G;
	S.Ra_w = Ra_w.empty() ? NULL : Ra_w.data();
	S.Ra_covScale = Ra_covScale.size() == N_cov && N_cov ? Ra_covScale.data() : NULL;
	S.Ra_Aff = Ra_Aff.data(); S.Ra_Fy = Ra_Fy.data(); S.Ra_yy = Ra_yy.data();
	S.Na_male = Na_male.data();
	S.Ra_res = Ra_res.data();
	S.N_base = 0;
	S.N_bufV = N_buf;
	std::vector<xRegrWork*> Xa_work(N_thr, NULL);
	S.Xa_work = Xa_work.data();
	S.Xa_maf = Cp_IO->getMAF();
	S.Na_done = Na_done.data();
	S.N_thread = N_thr;
	S.N_fixRed = N_covRed;
	cProgress C_prog("cRegrAnalysis", "variants", N_v);
	S.Cp_prog = &C_prog;
	if (!B_codes && !S.B_dosage)
		__halt_format("cRegrAnalysis", SYST_NULL_INPUT, "Genotype matrix");

	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<_xPheno>& Xa_phe = Cp_IO->getPhenoInfo();
	const bool B_anno = OPTION()->isAssigned("annogene");
	const bool B_indel = OPT_ENABLED(indel) != 0;
	std::vector<std::vector<double>> Ra_adj(N_pheno);
	if (OPT_ENABLED(adjust))
		for (auto& R : Ra_adj) R.assign(N_v, KORVAN_NAN);
	const xRowFilter X_keep;
	/* Row of phenotype i and variant v of the chunk from c0 */
	auto writeRow = [&](uint32_t i, uint32_t c0, uint32_t v) {
		const double* R = &Ra_res[((size_t)i * N_buf + (v - c0)) * L];
		if (!X_keep.keep(R[4])) return;
		xVariant& X = Xa_v[v];
		char S_al[2] = { X.al2, 0 };
		const char* S_alt = B_indel ? X.S_indel2.c_str() : S_al;
		Cp_out->put(4, getChrName2(X.N_chr), X.S_name.c_str(), (int)X.N_pos, S_alt[0] ? S_alt : "<NA>");
		if (B_anno) Cp_out->put(1, X.S_anno.c_str());
		if (N_pheno > 1) Cp_out->put(1, Xa_phe[i].S_name.c_str());
		char S_cnt[32], S_flag[32];
		formatCount(S_cnt, sizeof(S_cnt), R[0]);
		formatCount(S_flag, sizeof(S_flag), R[1]);
		Cp_out->put(2, S_cnt, S_flag);
		for (uint32_t t = 0; t < 1 + N_cov + N_gxe; t++) {
			const double* T = R + 2 + 3 * t;
			Cp_out->put(3, T[0], T[1], T[2]);
		}
		Cp_out->next();
		if (OPT_ENABLED(adjust)) Ra_adj[i][v] = regrAdjustStat(R[3], R[4], B_linear);
	};
	xRegrRows X_r;
	X_r.Xa_v = &Xa_v; X_r.Xa_phe = &Xa_phe; X_r.Ra_res = Ra_res.data(); X_r.L = L; X_r.N_bufV = N_buf;
	X_r.N_phe = N_pheno; X_r.N_term = 1 + N_cov + N_gxe; X_r.B_pool = B_pool; X_r.B_anno = B_anno;
	X_r.B_indel = B_indel; X_r.B_linear = B_linear; X_r.Xp_keep = &X_keep;
	X_r.Ra_adj = OPT_ENABLED(adjust) ? &Ra_adj : NULL;
	/* four pieces a thread a round: the texts held are a round's, not
	 * the whole table's */
	const uint32_t N_pieces = (uint32_t)std::min(64, 4 * std::max(1, B_pool ? WORKER()->getThreadCount() : 1));
	X_r.Sa_text.resize(N_pieces);

	for (uint32_t c0 = 0; c0 < N_v; c0 += N_buf) {
		const uint32_t c1 = std::min(N_v, c0 + N_buf);
		S.N_base = c0;
		if (B_pool) runRanges(c1 - c0, regrChunkRange, &S);
		else fitRange(S, -1, c0, c1);

		/* Rows: one thread variant by variant, several threads phenotype
		 * by phenotype */
		if (Cp_out->isTabular()) {
			/* The tabular rows formatted on the pool, in pieces of
			 * consecutive rows, as put() writes them; the main thread
			 * writes the pieces in order */
			X_r.N_v0 = c0;
			X_r.N_v = c1 - c0;
			const uint64_t N_rows = (uint64_t)N_pheno * (c1 - c0);
			for (uint64_t r0 = 0; r0 < N_rows; r0 += (uint64_t)N_pieces * REGR_ROWPIECE) {
				X_r.N_r0 = r0;
				X_r.N_rows = N_rows;
				uint32_t N_p = (uint32_t)std::min<uint64_t>(N_pieces, (N_rows - r0 + REGR_ROWPIECE - 1) / REGR_ROWPIECE);
				runRanges(N_p, regrRowPieces, &X_r);
				for (uint32_t k = 0; k < N_p; k++) Cp_out->putTabular(X_r.Sa_text[k]);
			}
		} else if (B_pool) {
			for (uint32_t i = 0; i < N_pheno; i++)
				for (uint32_t v = c0; v < c1; v++) writeRow(i, c0, v);
		} else
			for (uint32_t v = c0; v < c1; v++)
				for (uint32_t i = 0; i < N_pheno; i++) writeRow(i, c0, v);
	}
	for (xRegrWork* Xp : Xa_work) delete Xp;
	if (!B_pool) __notice(1, NULL, "%d/%d variants tested...\n", (int)N_v, (int)N_v);
	__notice(1, NULL, "%d/%d variants tested...\n", (int)N_v, (int)N_v);

	/* Multiple-testing tables: one statistic per variant, NaN for a row not
	 * written */
	if (OPT_ENABLED(adjust)) {
		const char* S_kind = B_linear ? "linear" : "logistic";
		for (uint32_t i = 0; i < N_pheno; i++) {
			std::string S_sfx = std::string(S_kind) + ".regr.";
			if (N_pheno > 1) {
				assertSafeNameComponent("cRegrAnalysis", "Phenotype name", Xa_phe[i].S_name.c_str(), "--adjust");
				S_sfx += Xa_phe[i].S_name + ".";
			}
			S_sfx += "adjust.res";
			multcomp(Cp_IO, Ra_adj[i], S_sfx);
		}
	}

	if (Ra_G) deallocMatrix(Ra_G, N_gxe, (void*)1);
	if (Ra_Fw != Ra_X) deallocMatrix(Ra_Fw, Q, (void*)1);
	if (Ra_Yw != Ra_Y) deallocMatrix(Ra_Yw, N_pheno, (void*)1);
}

/*
 * The analysis
 */

void cRegrAnalysis::run()
{
	/* No sample with every phenotype and covariate: nothing to fit, which
	 * is an error of the input rather than an empty result */
	if (N_anaSamp == 0) __halt("cRegrAnalysis::run",
		"No sample was remained for regression analysis (every sample misses a phenotype or a covariate)");
	/* A dichotomous phenotype whose samples are all cases or all controls
	 * has nothing for the logistic fit to contrast: its every variant would
	 * come out as a fit that never converged */
	if (!B_linear)
		for (uint32_t i = 0; i < N_pheno; i++) {
			uint32_t N_case = 0;
			for (uint32_t k = 0; k < N_anaSamp; k++) N_case += Ra_Y[i][k] == 1.0;
			if (N_case && N_case < N_anaSamp) continue;
			std::string S_why = "phenotype [" + Cp_IO->getPhenoInfo()[i].S_name + "] has no " +
				(N_case ? "control" : "case") + " among its [" + std::to_string(N_anaSamp) +
				"] samples with every phenotype and covariate";
			__halt_format("cRegrAnalysis::run", CANT_OPT_W_SOMESTATE, "--regression", S_why.c_str());
		}
	N_type = B_linear ? 0 : 2;
	const char* S_kind = B_linear ? "linear" : "logistic";
	/* Gene-gene pairs write a table of their own (the set-wise fits come
	 * first when asked for) */
	const bool B_setWise = Cp_anaGS && (OPT_ENABLED(lasso) || OPT_ENABLED(pls));
	const bool B_pairs = !B_setWise && OPT_ENABLED(gxg);
	cTableExporter* Cp_out = NULL;

	/* Header */
	std::vector<std::string> Sa_col;
	std::string S_types;
	if (N_pheno > 1) { Sa_col.push_back("PHENO"); S_types += 's'; }
	Sa_col.push_back(OPT_ENABLED(avail) ? "NMISSING" : "NIMPUTED");
	Sa_col.push_back(B_linear ? "GINV" : "NITER");
	S_types += "ss";
	for (const char* S : { "BETA", "STAT", "P_REGR" }) Sa_col.push_back(S);
	S_types += "rrp";
	std::vector<_xCovar>& Xa_cov = Cp_IO->getCovInfo();
	for (uint32_t c = 0; c < N_cov; c++) {
		const std::string& S_n = Xa_cov[c].S_name;
		Sa_col.push_back("BETA_" + S_n); Sa_col.push_back("STAT_" + S_n); Sa_col.push_back("P_" + S_n);
		S_types += "rrp";
	}
	const std::vector<uint32_t>& Na_gxeIdx = Cp_IO->getGxEidx();
	for (uint32_t e = 0; e < N_gxe; e++) {
		uint32_t N_c = e < Na_gxeIdx.size() ? Na_gxeIdx[e] : e;
		const std::string& S_n = N_c < Xa_cov.size() ? Xa_cov[N_c].S_name : Xa_cov[e].S_name;
		Sa_col.push_back("BETA_" + S_n + "*GENO"); Sa_col.push_back("STAT_" + S_n + "*GENO");
		Sa_col.push_back("P_" + S_n + "*GENO");
		S_types += "rrp";
	}
	std::string S_fn = std::string(S_kind) + ".regr.res";
	if (!B_pairs)
		Cp_out = new cTableExporter(S_fn.c_str(), S_types.c_str(), "Result of regression analysis", 1, Sa_col);

	_makeX();
	/* the set-wise fits take the covariates as they are */
	if (!B_setWise) _centreCovariates();
	_checkDesign(!B_setWise);
	if (OPT_ENABLED(donull)) _doNull();
	__notice(1, NULL, "%s regression start...\n", B_linear ? "Linear" : "Logistic");

	if (B_setWise)
		_setWise();
	else if (B_pairs)
		_gxg();
	else
		_perVariant(Cp_out);
	delete Cp_out;
	deallocMatrix(Ra_X, N_col, (void*)1);
	Ra_X = NULL;
}

} // namespace PRAXEL
