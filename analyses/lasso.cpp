// Penalised set-wise fits of the regression analysis (see analyses/lasso.h):
// the lasso path generator, the iteratively reweighted PLS fit, and the
// set-wise run of cRegrAnalysis that fits every gene with them and writes
// "lasso.res".
#include "analyses/lasso.h"
#include "analyses/regr.h"
#include "analyses/setmgr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "output/export_common.h"
#include "output/tableexport.h"
#include "utils/chrom.h"
#include "utils/inverse.h"
#include "utils/logistic.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace PRAXEL {

/*
 * Lasso path
 */

double LassoFit::coef(int k, int j) const
{
	for (int i = 0; i < Na_active[k]; i++)
		if (Na_order[i] == j) return Ra_coef[(size_t)k * N_pred + i];
	return 0.0;
}

void LassoFitGenerator::init(const double* Ra_yIn, double* const* Ra_X, uint32_t N_s, uint32_t N_p)
{
	if (N_s > 100000)
		__halt("init", "Number of observations (%d) exceeds the maximum allowed number: %d", (int)N_s, 100000);
	N_samp = N_s;
	N_pred = N_p;
	const uint32_t n = N_s;
	const double R_sqn = sqrt((double)n);
	Ra_x.assign((size_t)N_p * n, 0.0);
	Ra_mean.assign(N_p, 0.0);
	Ra_norm.assign(N_p, 0.0);
	Ba_use.assign(N_p, 0);
	for (uint32_t j = 0; j < N_p; j++) {
		const double* x = Ra_X[j];
		double* z = &Ra_x[(size_t)j * n];
		/* A predictor without spread (every value the same) has no
		 * standardized form: it stays out of the fit */
		bool B_const = true;
		double R_sum = 0.0;
		for (uint32_t i = 0; i < n; i++) {
			R_sum += x[i];
			if (x[i] != x[0]) B_const = false;
		}
		Ra_mean[j] = n ? R_sum / n : 0.0;
		if (B_const || n == 0) continue;
		double R_ss = 0.0;
		for (uint32_t i = 0; i < n; i++) {
			z[i] = (x[i] - Ra_mean[j]) / R_sqn;
			R_ss += z[i] * z[i];
		}
		Ra_norm[j] = sqrt(R_ss);
		for (uint32_t i = 0; i < n; i++) z[i] /= Ra_norm[j];
		Ba_use[j] = 1;
	}
	Ra_y.assign(n, 0.0);
	double R_sum = 0.0;
	for (uint32_t i = 0; i < n; i++) R_sum += Ra_yIn[i];
	R_ymean = n ? R_sum / n : 0.0;
	double R_ss = 0.0;
	for (uint32_t i = 0; i < n; i++) {
		Ra_y[i] = (Ra_yIn[i] - R_ymean) / R_sqn;
		R_ss += Ra_y[i] * Ra_y[i];
	}
	/* the outcome's norm is kept in single precision */
	R_ynorm = (double)(float)sqrt(R_ss);
	if (R_ynorm > 0.0)
		for (uint32_t i = 0; i < n; i++) Ra_y[i] /= R_ynorm;
	else
		for (uint32_t i = 0; i < n; i++) Ra_y[i] = 0.0;
}

void LassoFitGenerator::getLassoFit(LassoFit& X)
{
	const uint32_t n = N_samp, P = N_pred;
	const int M = LASSO_MAXPOINT;
	X.N_pred = (int)P;
	X.N_point = 0;
	X.Ra_intercept.assign(M, 0.0);
	X.Ra_coef.assign((size_t)M * (P ? P : 1), 0.0);
	X.Na_order.assign(P, -1);
	X.Na_active.assign(M, 0);
	X.Na_nonzero.assign(M, 0);
	X.Ra_lambda.assign(M, 0.0);
	X.Ra_rsq.assign(M, 0.0);
	X.N_pass = 0;

	std::vector<double> a(P, 0.0), g(P, 0.0), Ra_save(P, 0.0);
	/* activation index of every predictor (0 inactive, else 1-based) */
	std::vector<int> Na_ia(P, 0);
	/* covariance cache: column k (the k-th activated predictor) holds its
	 * products with every predictor */
	std::vector<double> C((size_t)P * P, 0.0);
	std::vector<double*> Ra_rows(P);
	for (uint32_t j = 0; j < P; j++) Ra_rows[j] = &Ra_x[(size_t)j * n];
	for (uint32_t j = 0; j < P; j++)
		if (Ba_use[j]) {
			double* T[1] = { Ra_y.data() };
			multiDot(Ra_rows[j], T, 1, n, &g[j]);
		}
	int nin = 0;
	const double R_ratio = n >= P ? 1e-4 : 0.05;
	const double R_f = pow(R_ratio, 1.0 / 99.0);
	double R_big = 0.0;
	for (uint32_t j = 0; j < P; j++) R_big = std::max(R_big, fabs(g[j]));
	double rsq = 0.0, lam = DBL_MAX;
	std::vector<double> Ra_col(P);

	/* Coordinate update of predictor j at penalty lam; the change, 0 when
	 * none; activates j when asked */
	auto update = [&](uint32_t j, bool B_activate) -> double {
		double u = g[j] + a[j];
		double v = fabs(u) - lam;
		double R_new = v > 0.0 ? (u < 0.0 ? -v : v) : 0.0;
		if (R_new == a[j]) return 0.0;
		if (!Na_ia[j]) {
			if (!B_activate) return 0.0;
			/* its covariance column, once */
			double* Ra_c = &C[(size_t)nin * P];
			multiDot(Ra_rows[j], Ra_rows.data(), P, n, Ra_col.data());
			for (uint32_t i = 0; i < P; i++) {
				if (i == j) Ra_c[i] = 1.0;
				else if (Na_ia[i]) Ra_c[i] = C[(size_t)(Na_ia[i] - 1) * P + j];
				else Ra_c[i] = Ba_use[i] ? Ra_col[i] : 0.0;
			}
			X.Na_order[nin] = (int)j;
			Na_ia[j] = ++nin;
		}
		double d = R_new - a[j];
		a[j] = R_new;
		rsq += d * (2.0 * g[j] - d);
		return d;
	};

	for (int m = 0; m < M; m++) {
		if (m == 1) lam = R_big * R_f;
		else if (m > 1) lam *= R_f;
		const double rsq0 = rsq;
		for (;;) {
			/* a full pass */
			double D = 0.0;
			X.N_pass++;
			for (uint32_t j = 0; j < P; j++) {
				if (!Ba_use[j]) continue;
				double d = update(j, true);
				if (d == 0.0) continue;
				D = std::max(D, fabs(d));
				const double* Ra_c = &C[(size_t)(Na_ia[j] - 1) * P];
				for (uint32_t i = 0; i < P; i++) g[i] -= Ra_c[i] * d;
			}
			if (D < 1e-4) break;
			/* passes over the active set only */
			for (int k = 0; k < nin; k++) Ra_save[k] = a[X.Na_order[k]];
			for (;;) {
				double Da = 0.0;
				X.N_pass++;
				for (int k = 0; k < nin; k++) {
					uint32_t j = (uint32_t)X.Na_order[k];
					double d = update(j, false);
					if (d == 0.0) continue;
					Da = std::max(Da, fabs(d));
					const double* Ra_c = &C[(size_t)k * P];
					for (int l = 0; l < nin; l++) g[X.Na_order[l]] -= Ra_c[X.Na_order[l]] * d;
				}
				if (Da < 1e-4) break;
			}
			/* the inactive gradients catch up with the active changes */
			for (uint32_t i = 0; i < P; i++) {
				if (Na_ia[i]) continue;
				double R_s = 0.0;
				for (int k = 0; k < nin; k++) R_s += C[(size_t)k * P + i] * (a[X.Na_order[k]] - Ra_save[k]);
				g[i] -= R_s;
			}
		}
		for (int k = 0; k < nin; k++) X.Ra_coef[(size_t)m * P + k] = a[X.Na_order[k]];
		X.Na_active[m] = nin;
		X.Ra_rsq[m] = rsq;
		X.Ra_lambda[m] = lam;
		X.N_point = m + 1;
		if (m < 4) continue;
		int N_nz = 0;
		for (int k = 0; k < nin; k++) N_nz += a[X.Na_order[k]] != 0.0;
		if (N_nz > (int)P || rsq - rsq0 < 1e-5 * rsq || rsq > 0.99999) break;
	}

	/* Back to the scale of the data */
	for (int k = 0; k < X.N_point; k++) {
		X.Ra_lambda[k] *= R_ynorm;
		double R_icpt = R_ymean;
		int N_nz = 0;
		for (int i = 0; i < X.Na_active[k]; i++) {
			int j = X.Na_order[i];
			double& R_c = X.Ra_coef[(size_t)k * P + i];
			R_c = R_ynorm * R_c / Ra_norm[j];
			N_nz += R_c != 0.0;
			R_icpt -= R_c * Ra_mean[j];
		}
		X.Na_nonzero[k] = N_nz;
		X.Ra_intercept[k] = R_icpt;
	}
	/* the first point, whose penalty admits nothing, gets the penalty one
	 * grid step above the second */
	if (X.N_point >= 3 && X.Ra_lambda[1] > 0.0 && X.Ra_lambda[2] > 0.0)
		X.Ra_lambda[0] = exp(2.0 * log(X.Ra_lambda[1]) - log(X.Ra_lambda[2]));
}

/*
 * Iteratively reweighted partial least squares
 */

/* Weighted PLS1 of z on X (p rows of n) with K components; the response is
 * not deflated.  W, L: p x K (row-major), T: K x n, q: K */
static void plsFitterwt(uint32_t K, double* const* X, uint32_t p, uint32_t n, const double* z, const double* v,
	std::vector<double>& W, std::vector<double>& L, std::vector<double>& T, std::vector<double>& q)
{
	std::vector<double> X1((size_t)p * n);
	for (uint32_t j = 0; j < p; j++) memcpy(&X1[(size_t)j * n], X[j], n * sizeof(double));
	W.assign((size_t)p * K, 0.0);
	L.assign((size_t)p * K, 0.0);
	T.assign((size_t)K * n, 0.0);
	q.assign(K, 0.0);
	std::vector<double> w(p), l(p);
	double R_zz = 0.0;
	for (uint32_t i = 0; i < n; i++) R_zz += z[i] * z[i] * v[i];
	for (uint32_t k = 0; k < K; k++) {
		double R_ww = 0.0;
		for (uint32_t j = 0; j < p; j++) {
			const double* x = &X1[(size_t)j * n];
			double R_s = 0.0;
			for (uint32_t i = 0; i < n; i++) R_s += z[i] * v[i] * x[i];
			w[j] = R_s / R_zz;
			R_ww += w[j] * w[j];
		}
		R_ww = sqrt(R_ww);
		for (uint32_t j = 0; j < p; j++) w[j] /= R_ww;
		double R_w2 = 0.0;
		for (uint32_t j = 0; j < p; j++) R_w2 += w[j] * w[j];
		double* t = &T[(size_t)k * n];
		for (uint32_t i = 0; i < n; i++) t[i] = 0.0;
		for (uint32_t j = 0; j < p; j++) {
			const double* x = &X1[(size_t)j * n];
			for (uint32_t i = 0; i < n; i++) t[i] += x[i] * w[j];
		}
		double R_tt = 0.0, R_tz = 0.0;
		for (uint32_t i = 0; i < n; i++) {
			t[i] /= R_w2;
			R_tt += t[i] * t[i] * v[i];
			R_tz += t[i] * z[i] * v[i];
		}
		for (uint32_t j = 0; j < p; j++) {
			const double* x = &X1[(size_t)j * n];
			double R_s = 0.0;
			for (uint32_t i = 0; i < n; i++) R_s += x[i] * t[i] * v[i];
			l[j] = R_s / R_tt;
		}
		q[k] = R_tz / R_tt;
		for (uint32_t j = 0; j < p; j++) {
			W[(size_t)j * K + k] = w[j];
			L[(size_t)j * K + k] = l[j];
			double* x = &X1[(size_t)j * n];
			for (uint32_t i = 0; i < n; i++) x[i] -= l[j] * t[i];
		}
	}
}

int cgplsone_fit(int N_kind, const double* Ra_y, double* const* Ra_X, uint32_t p, uint32_t n, uint32_t K,
	const double* Ra_prior, double R_tol, double R_guard, uint32_t N_maxIter, double* Ra_bOut)
{
	std::vector<double> z(Ra_y, Ra_y + n), v(n, 1.0), b(p, 1.0), Ra_prev(p), eta(n);
	if (Ra_prior) v.assign(Ra_prior, Ra_prior + n);
	std::vector<double> W, L, T, q, Ra_LW(K * K), Ra_inv, Ra_t(K);
	double R_change = 1.0;
	for (uint32_t N_it = 1; N_it < N_maxIter && R_change > R_tol; N_it++) {
		plsFitterwt(K, Ra_X, p, n, z.data(), v.data(), W, L, T, q);
		/* linear predictor: the scores times q plus the weighted mean of z */
		double R_sw = 0.0, R_szw = 0.0;
		for (uint32_t i = 0; i < n; i++) { R_sw += v[i]; R_szw += z[i] * v[i]; }
		double R_wm = R_szw / R_sw;
		for (uint32_t i = 0; i < n; i++) {
			double R_e = R_wm;
			for (uint32_t k = 0; k < K; k++) R_e += T[(size_t)k * n + i] * q[k];
			eta[i] = R_e;
		}
		if (N_kind == 1) {
			bool B_nan = false;
			for (uint32_t i = 0; i < n; i++) {
				double R_mu = 1.0 / (1.0 + exp(-eta[i]));
				double R_v = R_mu * (1.0 - R_mu);
				if (std::isnan(R_v)) B_nan = true;
				v[i] = R_v;
				z[i] = eta[i] + (Ra_y[i] - R_mu) / R_v;
			}
			if (B_nan) break;
		}
		/* b = W (L' W)^-1 q */
		for (uint32_t r = 0; r < K; r++)
			for (uint32_t c = 0; c < K; c++) {
				double R_s = 0.0;
				for (uint32_t j = 0; j < p; j++) R_s += L[(size_t)j * K + r] * W[(size_t)j * K + c];
				Ra_LW[r * K + c] = R_s;
			}
		if (!invGaussJordan(Ra_LW, K, Ra_inv)) break;
		for (uint32_t r = 0; r < K; r++) {
			double R_s = 0.0;
			for (uint32_t c = 0; c < K; c++) R_s += Ra_inv[r * K + c] * q[c];
			Ra_t[r] = R_s;
		}
		Ra_prev = b;
		R_change = 0.0;
		for (uint32_t j = 0; j < p; j++) {
			double R_s = 0.0;
			for (uint32_t k = 0; k < K; k++) R_s += W[(size_t)j * K + k] * Ra_t[k];
			b[j] = R_s;
			R_change = std::max(R_change, fabs(b[j] - Ra_prev[j]) / (fabs(Ra_prev[j]) + R_guard));
		}
	}
	bool B_conv = R_change < R_tol;
	if (!B_conv) LOGwarn("cgplsone_fit", "Failed to converge\n");
	if (Ra_bOut)
		for (uint32_t j = 0; j < p; j++) Ra_bOut[j] = b[j];
	return B_conv ? 1 : 0;
}

/*
 * The set-wise run
 */

uint32_t cRegrAnalysis::_setXSs(const std::vector<uint32_t>& Na_vrt, std::vector<double>& Ra_rows,
	cVariantBlock& C_blk)
{
	const uint32_t n = N_anaSamp, m = (uint32_t)Na_vrt.size(), N_v = Cp_IO->sizeVariant();
	Ra_rows.assign((size_t)m * (n ? n : 1), 0.0);
	const _xMaf* Xa_maf = Cp_IO->getMAF();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	const int N_x = getChrLayout().N_auto + 1;
	std::vector<uint8_t> Ba_male;
	for (uint32_t t = 0; t < m; t++) {
		const uint32_t v = Na_vrt[t];
		/* the variant's codes, contiguous, from a tile over the increasing
		 * run of the gene's next variants (loaded again only when the
		 * variant lies outside) */
		if (v < C_blk.first() || v >= C_blk.first() + C_blk.size())
			C_blk.load(v, geneTileSize(Na_vrt, t, C_blk.capacity(), N_v));
		const uint8_t* Na_g = C_blk.codes(v - C_blk.first());
		/* a missing call is 2 x the frequency (on X too: a male's calls are
		 * coded 0/2, a sample of unknown sex is diploid); on Y every sample
		 * but a male takes the males' mean, so that the variable cannot
		 * stand in for sex */
		const double R_f2 = 2.0 * Xa_maf[v].R_allMaf;
		const int N_chr = Xa_v[v].N_chr;
		const bool B_y = N_chr != N_x && getChrName2(N_chr)[0] == 'Y';
		double* Ra_r = &Ra_rows[(size_t)t * n];
		double R_sum = 0.0;
		for (uint32_t k = 0; k < n; k++) {
			uint8_t c = Na_g[Na_keep[k]];
			double d = c == KORVAN_MISGENO ? R_f2 : (double)c;
			Ra_r[k] = d;
			R_sum += d;
		}
		if (B_y) {
			Ba_male.resize(n);
			for (uint32_t k = 0; k < n; k++) Ba_male[k] = carriesClass(2, Xa_s[Na_keep[k]]->N_sex) ? 1 : 0;
			maleMeanOnY(Ra_r, Ba_male.data(), n);
			R_sum = 0.0;
			for (uint32_t k = 0; k < n; k++) R_sum += Ra_r[k];
		}
		/* a variant without the counted allele skips the whole gene */
		if (R_sum == 0.0) return 0;
	}
	return n;
}

void cRegrAnalysis::_setWise()
{
	__notice(1, NULL, "Set-wise regression will be performed...\n");
	mGeneDef& Xm_gene = Cp_anaGS->getGeneDef();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<_xPheno>& Xa_phe = Cp_IO->getPhenoInfo();
	const bool B_lasso = OPT_ENABLED(lasso) != 0, B_pls = OPT_ENABLED(pls) != 0;
	const bool B_all = OPT_ENABLED(lassoall) != 0, B_anno = OPTION()->isAssigned("annogene");
	const bool B_indel = OPT_ENABLED(indel) != 0;
	/* the reported points of --lasso: --lassolambda, 0.1 when not given */
	const double R_cut = B_lasso && !OPTION()->isAssigned("lassolambda") ? 0.1 : OPT_REAL(lassolambda);

	/* One row per variant with a non-zero coefficient at each reported
	 * point: the gene, the phenotype when there are several, the penalty
	 * and the coefficient */
	std::vector<std::string> Sa_col = { "SET" };
	std::string S_types = "s";
	if (N_pheno > 1) { Sa_col.push_back("PHENO"); S_types += 's'; }
	Sa_col.push_back("LAMBDA");
	Sa_col.push_back("BETA");
	S_types += "rr";
	cTableExporter* Cp_out = new cTableExporter("lasso.res", S_types.c_str(), NULL, 1, Sa_col);

	const uint32_t n = N_anaSamp, Q = N_cov + 1;
	std::vector<double> Ra_rows;
	std::vector<double*> Ra_pred, Ra_design;
	LassoFitGenerator C_gen;
	LassoFit X_fit;
	uint32_t N_rows = 0, N_gene = 0;
	/* genotype codes come from the matrix or, kept packed, from the blocks */
	if (!Cp_IO->hasGenotypes())
		__halt_format("cRegrAnalysis", SYST_NULL_INPUT, "Genotype matrix");
	cVariantBlock C_blk(Cp_IO, 64);
	for (auto& X_g : Xm_gene) {
		N_gene++;
		const std::vector<uint32_t>& Na_vrt = X_g.second;
		if (Na_vrt.empty() || !_setXSs(Na_vrt, Ra_rows, C_blk)) continue;
		const uint32_t m = (uint32_t)Na_vrt.size();
		/* predictors: the covariates, then the gene's variants */
		Ra_pred.clear();
		for (uint32_t c = 1; c < Q; c++) Ra_pred.push_back(Ra_X[c]);
		for (uint32_t t = 0; t < m; t++) Ra_pred.push_back(&Ra_rows[(size_t)t * n]);
		Ra_design.assign(1, Ra_X[0]);
		Ra_design.insert(Ra_design.end(), Ra_pred.begin(), Ra_pred.end());
		for (uint32_t i = 0; i < N_pheno; i++) {
			if (B_lasso) {
				C_gen.init(Ra_Y[i], Ra_pred.data(), n, (uint32_t)Ra_pred.size());
				C_gen.getLassoFit(X_fit);
				for (int k = 0; k < X_fit.N_point; k++) {
					if (!B_all && !(X_fit.Ra_lambda[k] >= R_cut)) continue;
					for (uint32_t t = 0; t < m; t++) {
						double R_b = X_fit.coef(k, (int)(N_cov + t));
						if (R_b == 0.0) continue;
						xVariant& X = Xa_v[Na_vrt[t]];
						char S_al[2] = { X.al2, 0 };
						const char* S_alt = B_indel ? X.S_indel2.c_str() : S_al;
						Cp_out->put(4, getChrName2(X.N_chr), X.S_name.c_str(), (int)X.N_pos, S_alt[0] ? S_alt : "<NA>");
						if (B_anno) Cp_out->put(1, X.S_anno.c_str());
						Cp_out->put(1, X_g.first.c_str());
						if (N_pheno > 1) Cp_out->put(1, Xa_phe[i].S_name.c_str());
						Cp_out->put(2, X_fit.Ra_lambda[k], R_b);
						Cp_out->next();
						N_rows++;
					}
				}
			}
			/* the PLS fit reports nothing */
			if (B_pls)
				cgplsone_fit(0, Ra_Y[i], Ra_design.data(), (uint32_t)Ra_design.size(), n, 2, NULL, 1e-9, 1e-20, 100);
		}
	}
	delete Cp_out;
	__notice(1, NULL, "%d/%d sets tested...\n", (int)N_gene, (int)N_gene);
	if (B_lasso) {
		if (N_rows)
			LOGnote(NULL, "[%d] LASSO results were reported with lambda cut-off [%g]\n", (int)N_rows, R_cut);
		else
			LOGwarn(NULL, "No results were reported due to too high lambda cut-off [%g]\n", R_cut);
	}
}

} // namespace PRAXEL
