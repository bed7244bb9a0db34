// Accessors through which analyses obtain ready-made arrays from the
// dataset: covariates and GxE rows, null-model designs over a subset of
// samples, the standardised genotypes, available phenotypes and missing
// masks, inverses of the family blocks of a relatedness matrix, the
// relatedness matrix itself, per-sample conditional variances and the
// imputed genotypes.
//
// Samples are the kept samples in data-row order; phenotypes and
// covariates are one row per variable, one column per sample, with -9.0
// (KORVAN_NA_REAL) missing (a NaN is not missing).  What an accessor marks
// "new" belongs to the caller.  Only getData keeps state (the cached float
// matrix); getFamInv is called from worker threads and touches nothing
// shared apart from the --ginv switch of the inverse.
#include "global/io.h"
#include "global/analysis.h"
#include "global/common.h"
#include "global/option.h"
#include "global/worker.h"
#include "global/io_dist.h"
#include "utils/chol.h"
#include "utils/inverse.h"
#include "utils/matprod.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "utils/reshape.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

namespace PRAXEL {

double** cIO::getGxEcovariates()
{
	return Ra_gxe ? Ra_gxe : Ra_cov;
}

uint32_t cIO::sizeGxEcovar()
{
	if (!OPT_ENABLED(gxe)) return 0;
	return Ra_gxe ? N_gxe : N_covar;
}

double** cIO::getFiltNullDesignMat(const char* Ba_flags, char N_skip, uint32_t N_expect, uint32_t N_extra)
{
	uint32_t N_p = Ra_cov ? N_covar : 0;
	double** Ra_X = _sseMatrix(1 + N_p + N_extra, N_expect);
	uint32_t c = 0;
	for (uint32_t i = 0; i < N_sample; i++) {
		if (Ba_flags[i] == N_skip) continue;
		if (c < N_expect) {
			Ra_X[0][c] = 1.0;
			for (uint32_t j = 0; j < N_p; j++) Ra_X[j + 1][c] = Ra_cov[j][i];
		}
		c++;
	}
	if (c != N_expect) {
		deallocMatrix(Ra_X, 1 + N_p + N_extra, (void*)1);
		__halt("getFiltNullDesignMat", "SYSERR : Built size[%d] is not match with expected size[%d]", (int)c,
			(int)N_expect);
	}
	return Ra_X;
}

float** cIO::getData(char B_noBuild)
{
	if (Fa_data) return Fa_data;
	if (B_noBuild) return NULL;
	if (!Cp_ppp) __halt("getData", "SYSERR: PPP analysis required priorly!");
	/* Rows of whole 16-byte blocks, zero-filled, released with free() */
	size_t N_bytes = (((size_t)N_variant + 3) & ~(size_t)3) * sizeof(float);
	if (!N_bytes) N_bytes = 16;
	float** Fa = new (std::nothrow) float*[N_sample ? N_sample : 1];
	if (!Fa)
		__halt_format("getData", FAIL_MEMALLOC_W_SYSMSG, (int)(sizeof(float*) * N_sample), KORVAN_SRCNAME,
			__LINE__, strerror(errno));
	for (uint32_t i = 0; i < N_sample; i++) {
		void* Vp = NULL;
		if (posix_memalign(&Vp, 16, N_bytes))
			__halt_format("getData", FAIL_MEMALLOC, (int)N_bytes, KORVAN_SRCNAME, __LINE__);
		memset(Vp, 0, N_bytes);
		Fa[i] = (float*)Vp;
	}
	pppNormalize(Cp_ppp, Fa);
	Fa_data = Fa;
	return Fa_data;
}

double** cIO::getFamInv(const char* Ba_flags, double** Ra_cor, char N_skip)
{
	/* Compact index of every data row: its row minus the skipped rows up to
	 * it (-1 for a row that does not take part) */
	std::vector<int32_t> Na_cpt(N_sample, -1);
	uint32_t N_m = 0;
	for (uint32_t r = 0; r < N_sample; r++)
		if (!Ba_flags || Ba_flags[r] != N_skip) Na_cpt[r] = (int32_t)N_m++;
	/* Participating members per family, in sample order */
	std::map<std::string, std::vector<uint32_t>> Xm_rows;
	for (xSample* Xp : Xa_sample) {
		if (Xp->N_idx < 0 || (uint32_t)Xp->N_idx >= N_sample || Na_cpt[Xp->N_idx] < 0) continue;
		Xm_rows[Xp->S_FIID].push_back((uint32_t)Xp->N_idx);
	}
	double** Ra_res = _sseEmptyMatrix(N_m, N_m);
	for (auto& X_f : Xm_family) {
		auto X_it = Xm_rows.find(X_f.first);
		if (X_it == Xm_rows.end()) continue;
		const std::vector<uint32_t>& Na_r = X_it->second;
		uint32_t N_k = (uint32_t)Na_r.size();
		cSymMatrix M_b(N_k);
		double** Ra_b = M_b.get();
		for (uint32_t a = 0; a < N_k; a++)
			for (uint32_t b = 0; b <= a; b++) {
				uint32_t N_hi = Na_r[a] > Na_r[b] ? Na_r[a] : Na_r[b];
				uint32_t N_lo = Na_r[a] > Na_r[b] ? Na_r[b] : Na_r[a];
				Ra_b[a][b] = Ra_cor[N_hi][N_lo];
			}
		cSymMatrix* Mp_inv = M_b.inv();
		if (!Mp_inv->row()) {
			delete Mp_inv;
			__halt("getFamInv", "Failed to get an inverse of sample relatedness for FID [%s]", X_f.first.c_str());
		}
		double** Ra_i = Mp_inv->get();
		for (uint32_t a = 0; a < N_k; a++)
			for (uint32_t b = 0; b <= a; b++) {
				int32_t N_a = Na_cpt[Na_r[a]], N_b = Na_cpt[Na_r[b]];
				Ra_res[N_a][N_b] = Ra_res[N_b][N_a] = Ra_i[a][b];
			}
		delete Mp_inv;
	}
	return Ra_res;
}

char* cIO::getAvailPheno(uint32_t* Np_cnt, double** Rp_vals)
{
	if (!Np_cnt) __halt("getAvailPheno", "SYSERR: Pointer to store # of available sample is empty");
	char* Ba_av = new char[N_sample ? N_sample : 1]();
	uint32_t N_cnt = 0;
	const double* Ra_p = (Ra_pheno && N_pheno) ? Ra_pheno[0] : NULL;
	for (uint32_t i = 0; Ra_p && i < N_sample; i++)
		if (Ra_p[i] != KORVAN_NA_REAL) {
			Ba_av[i] = 1;
			N_cnt++;
		}
	*Np_cnt = N_cnt;
	if (Rp_vals) {
		double* Ra_v = _sseVector(N_cnt ? N_cnt : 1);
		uint32_t N_put = 0;
		for (uint32_t i = 0; Ra_p && i < N_sample; i++)
			if (Ba_av[i]) {
				if (N_put < N_cnt) Ra_v[N_put] = Ra_p[i];
				N_put++;
			}
		if (N_put != N_cnt) __halt("getAvailPheno", "SYSERR: Available phenotype buffer is not properly constructed");
		*Rp_vals = Ra_v;
	}
	return Ba_av;
}

double* cIO::subsetPheCovItct(const char* Ba_flags, char B_selZero, uint32_t N_cnt, double*** Rp_X,
	uint32_t* Np_row)
{
	uint32_t N_p = Ra_cov ? N_covar : 0;
	double* Ra_y = _sseVector(N_cnt ? N_cnt : 1);
	double** Ra_X = _sseMatrix(1 + N_p, N_cnt);
	for (uint32_t c = 0; c < N_cnt; c++) Ra_X[0][c] = 1.0;
	const double* Ra_p = (Ra_pheno && N_pheno) ? Ra_pheno[0] : NULL;
	uint32_t c = 0;
	for (uint32_t i = 0; i < N_sample; i++) {
		bool B_sel = B_selZero ? Ba_flags[i] == 0 : Ba_flags[i] != 0;
		if (!B_sel) continue;
		if (c < N_cnt) {
			Ra_y[c] = Ra_p ? Ra_p[i] : KORVAN_NA_REAL;
			for (uint32_t j = 0; j < N_p; j++) Ra_X[j + 1][c] = Ra_cov[j][i];
		}
		c++;
	}
	/* A count that disagrees with the flags would leave values unset or
	 * write past the arrays */
	if (c != N_cnt) {
		free(Ra_y);
		deallocMatrix(Ra_X, 1 + N_p, (void*)1);
		__halt("subsetPheCovItct", "SYSERR : Built size[%d] is not match with expected size[%d]", (int)c,
			(int)N_cnt);
	}
	if (Rp_X) *Rp_X = Ra_X;
	else deallocMatrix(Ra_X, 1 + N_p, (void*)1);
	if (Np_row) *Np_row = 1 + N_p;
	return Ra_y;
}

char* cIO::getPheCovMissing(uint32_t* Np_complete)
{
	char* Ba_mis = getPheMissing();
	for (uint32_t k = 0; Ra_cov && k < N_covar; k++)
		for (uint32_t i = 0; i < N_sample; i++)
			if (Ra_cov[k][i] == KORVAN_NA_REAL) Ba_mis[i] = 1;
	if (Np_complete) {
		uint32_t N = 0;
		for (uint32_t i = 0; i < N_sample; i++) N += !Ba_mis[i];
		*Np_complete = N;
	}
	return Ba_mis;
}

void cIO::noteLeftOut(const char* S_func, const std::vector<uint32_t>& Na_kept, uint32_t N_phe)
{
	std::vector<char> Ba_left(N_sample, 1);
	for (uint32_t i : Na_kept)
		if (i < N_sample) Ba_left[i] = 0;
	noteLeftOut(S_func, Ba_left.data(), 1, N_phe);
}

void cIO::noteLeftOut(const char* S_func, const char* Ba_flags, char C_left, uint32_t N_phe)
{
	uint32_t N_left = 0;
	for (uint32_t i = 0; i < N_sample; i++) N_left += Ba_flags[i] == C_left;
	if (!N_left) return;
	if (!Ra_pheno || N_phe > N_pheno) N_phe = Ra_pheno ? N_pheno : 0;
	uint32_t N_cov = Ra_cov ? N_covar : 0;
	/* per phenotype, then per covariate: the left-out samples lacking it */
	std::vector<uint32_t> Na_cnt(N_phe + N_cov, 0);
	uint32_t N_listed = 0;
	for (uint32_t i = 0; i < N_sample; i++) {
		if (Ba_flags[i] != C_left) continue;
		bool B_any = false;
		for (uint32_t p = 0; p < N_phe; p++)
			if (isMissingReal(Ra_pheno[p][i])) { Na_cnt[p]++; B_any = true; }
		for (uint32_t c = 0; c < N_cov; c++)
			if (isMissingReal(Ra_cov[c][i])) { Na_cnt[N_phe + c]++; B_any = true; }
		N_listed += B_any;
	}
	std::string S_why;
	uint32_t N_sum = 0;
	for (uint32_t k = 0; k < N_phe + N_cov; k++) {
		if (!Na_cnt[k]) continue;
		N_sum += Na_cnt[k];
		const std::string& S_name = k < N_phe ?
			(k < Xa_phenoInfo.size() ? Xa_phenoInfo[k].S_name : std::string()) :
			(k - N_phe < Xa_covInfo.size() ? Xa_covInfo[k - N_phe].S_name : std::string());
		char S_n[32];
		snprintf(S_n, sizeof(S_n), "[%u] lack ", (unsigned)Na_cnt[k]);
		S_why += (S_why.empty() ? "" : ", ") + std::string(S_n) + (k < N_phe ? "phenotype [" : "covariate [") +
			S_name + "]";
	}
	if (N_listed < N_left) {
		char S_n[96];
		snprintf(S_n, sizeof(S_n), "%s[%u] lack no phenotype or covariate", S_why.empty() ? "" : ", ",
			(unsigned)(N_left - N_listed));
		S_why += S_n;
	}
	__notice(1, S_func, "[%u] of [%u] samples are left out for a missing value: %s%s\n", (unsigned)N_left,
		(unsigned)N_sample, S_why.c_str(), N_sum > N_listed ? " (a sample lacking several counts under each)" : "");
}

char* cIO::getPheMissing(uint32_t* Np_complete)
{
	char* Ba_mis = new char[N_sample ? N_sample : 1]();
	for (uint32_t p = 0; Ra_pheno && p < N_pheno; p++)
		for (uint32_t i = 0; i < N_sample; i++)
			if (Ra_pheno[p][i] == KORVAN_NA_REAL) Ba_mis[i] = 1;
	if (Np_complete) {
		uint32_t N = 0;
		for (uint32_t i = 0; i < N_sample; i++) N += !Ba_mis[i];
		*Np_complete = N;
	}
	return Ba_mis;
}

double** cIO::getImputeGeno()
{
	return Cp_impute ? imputerGetGeno(Cp_impute) : NULL;
}

double** getFullCorMat(cAnalysis* Cp_corr)
{
	if ((OPT_ENABLED(kinship) && !OPTION()->isAssigned("cor")) || OPT_ENABLED(hybrid))
		return pddtGetKinship(Cp_corr);
	return corrGetMatrix(Cp_corr);
}

/* Whether the running step may take the relatedness matrix (main thread) */
static bool B_corTakeable = false;

void setCorTakeable(bool B_last)
{
	B_corTakeable = B_last;
}

double** takeFullCorMat(cAnalysis* Cp_corr)
{
	if (!B_corTakeable || !Cp_corr) return NULL;
	if ((OPT_ENABLED(kinship) && !OPTION()->isAssigned("cor")) || OPT_ENABLED(hybrid)) return NULL;
	B_corTakeable = false;
	return corrTakeMatrix(Cp_corr);
}

/*
 * Conditional variances: S[c][c] - s' A^-1 s of each sample, on the pool
 * over the dataset's samples or one after the other
 */

int thrGetCondVar(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx;
	xCondVarShare* Xp = (xCondVarShare*)Vp_shared;
	uint32_t N_pos = *(uint32_t*)Vp_data;
	uint32_t N_c = (uint32_t)(*Xp->Xp_samples)[N_pos]->N_idx;
	double* Ra_res = (double*)Vp_res;
	uint32_t N_m = Xp->N_sz;
	if (N_m == 1) {
		Ra_res[N_c] = Xp->Ra_cov[N_c][N_c];
		return 0;
	}
	double** Ra_A = sseSubremMatrix(Xp->Ra_cov, N_m, N_c);
	/* On a pool thread: the inverse must not start a job of its own */
	double** Ra_Ainv = invSymMat(Ra_A, N_m - 1, 0);
	deallocMatrix(Ra_A, N_m - 1, (void*)1);
	if (!Ra_Ainv) {
		Ra_res[N_c] = KORVAN_NAN;
		return 0;
	}
	double* Ra_s = sseRowMatrix(Xp->Ra_cov, N_m, N_c, N_c);
	Ra_res[N_c] = Xp->Ra_cov[N_c][N_c] - sseVpSpV(Ra_s, Ra_Ainv, N_m - 1);
	free(Ra_s);
	deallocMatrix(Ra_Ainv, N_m - 1, (void*)1);
	return 0;
}

double* getCondVar(cIO* Cp_IO, std::vector<xSample*>& Xa_samp, cSymMatrix& M_cor)
{
	uint32_t n = M_cor.row();
	if (n != Xa_samp.size())
		__halt("getCondVar", "Sample size[%d] and corr matrix[%d] is unmatch", (int)Xa_samp.size(), (int)n);
	double* Ra_res = _sseVector(n ? n : 1);
	double** Ra_C = M_cor.get();

	/* Every family block must be invertible */
	std::map<std::string, std::vector<uint32_t>> Xm_fam;
	for (uint32_t i = 0; i < n; i++) Xm_fam[Xa_samp[i]->S_FIID].push_back(i);
	for (auto& X_f : Xm_fam) {
		const std::vector<uint32_t>& Na_p = X_f.second;
		uint32_t N_k = (uint32_t)Na_p.size();
		cSymMatrix M_b(N_k);
		double** Ra_b = M_b.get();
		for (uint32_t a = 0; a < N_k; a++)
			for (uint32_t b = 0; b <= a; b++) Ra_b[a][b] = Ra_C[Na_p[a]][Na_p[b]];
		cSymMatrix* Mp_inv = M_b.inv();
		bool B_ok = Mp_inv->row() != 0;
		delete Mp_inv;
		if (!B_ok)
			__halt("getCondVar", "Failed to get an inverse of sample relatedness for FID [%s]", X_f.first.c_str());
	}

	/* Each listed sample's data row must address the matrix */
	for (xSample* Xp : Xa_samp)
		if (Xp->N_idx < 0 || (uint32_t)Xp->N_idx >= n)
			__halt("getCondVar", "SYSERR : Sample [%s] have no data row within the relatedness matrix",
				Xp->S_IID.c_str());
	xCondVarShare X_j = { Cp_IO, &Xa_samp, Ra_C, n };
	/* The pool's distributor walks the dataset's samples, so it serves only
	 * a list that is the dataset's sample vector */
	if (usePool() && Cp_IO && n == Cp_IO->sizeSample())
		WORKER()->run(thrGetCondVar, forAllSample_anaXthr, &X_j, Ra_res, sizeof(uint32_t));
	else
		for (uint32_t i = 0; i < n; i++) {
			thrGetCondVar(0, &X_j, &i, Ra_res);
			__notice(0, "getCondVar", "%d samples processed...\r", (int)(i + 1));
		}
	return Ra_res;
}

} // namespace PRAXEL

namespace PRAXEL {

void cIO::appendCovariates(const std::vector<std::string>& Sa_names, std::vector<double*>& Ra_rows)
{
	if (Sa_names.size() != Ra_rows.size())
		__halt("chgCovInfo", "SYSERR : New covariates size[%d] should be equal to requested covariates size[%d]",
			(int)Ra_rows.size(), (int)Sa_names.size());
	uint32_t N_new = N_covar + (uint32_t)Ra_rows.size();
	/* The rows move into a longer pointer array; the GxE rows point at the
	 * same row buffers, so they stay valid */
	double** Ra_new = new double*[N_new ? N_new : 1];
	for (uint32_t k = 0; k < N_covar; k++) Ra_new[k] = Ra_cov[k];
	for (size_t k = 0; k < Ra_rows.size(); k++) {
		Ra_new[N_covar + k] = Ra_rows[k];
		_xCovar X_c;
		X_c.N_type = 1;
		X_c.S_name = Sa_names[k];
		X_c.N_rowIdx = (int32_t)(N_covar + k);
		Xa_covInfo.push_back(X_c);
	}
	delete[] Ra_cov;
	Ra_cov = Ra_new;
	N_covar = N_new;
	Ra_rows.clear();
	if (Xa_covInfo.size() != N_covar)
		__halt("chgCovInfo", "SYSERR : New covariates size[%d] should be equal to requested covariates size[%d]",
			(int)Xa_covInfo.size(), (int)N_covar);
}

} // namespace PRAXEL
