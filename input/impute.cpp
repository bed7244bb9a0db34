// Missing-genotype imputation (see impute.h).
#include "input/impute.h"
#include "global/analysis.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/worker.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

/*
 * The copy of the genotypes: variant blocks transposed once, one row per
 * variant written by the thread that owns the variant
 */

struct xImputeCopy {
	cIO*		Cp_IO;
	double**	Ra_geno;
};

static void copyRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	(void)N_thr;
	xImputeCopy* Xp = (xImputeCopy*)Vp;
	uint32_t N_samp = Xp->Cp_IO->sizeSample();
	cVariantBlock C_b(Xp->Cp_IO, KORVAN_VBLOCK);
	for (uint32_t v = N_s; v < N_e; v += C_b.capacity()) {
		C_b.load(v, std::min(C_b.capacity(), N_e - v));
		for (uint32_t k = 0; k < C_b.size(); k++) {
			const uint8_t* Na_g = C_b.codes(k);
			double* Ra_r = Xp->Ra_geno[v + k];
			for (uint32_t i = 0; i < N_samp; i++)
				Ra_r[i] = Na_g[i] == KORVAN_MISGENO ? KORVAN_NA_REAL : (double)Na_g[i];
		}
	}
}

cImpute::cImpute(cIO* Cp_io) : Ra_geno(NULL), N_row(0), Cp_IO(Cp_io), B_source(0)
{
	/* The frequencies first: computing them may flip the codes */
	Cp_IO->getMAF();
	uint32_t N_v = Cp_IO->sizeVariant(), N_s = Cp_IO->sizeSample();
	Ra_geno = _sseMatrix(N_v, N_s ? N_s : 1);
	N_row = N_v;
	xImputeCopy X_c = { Cp_IO, Ra_geno };
	if (N_s) runRanges(N_v, copyRange, &X_c);
}

cImpute::~cImpute()
{
	if (Ra_geno) deallocMatrix(Ra_geno, N_row, (void*)1);
}

void imputerRelease(void* Cp_impute)
{
	delete (cImpute*)Cp_impute;
}

/*
 * The frequency rule
 */

struct xMafImpute {
	cIO*					Cp_IO;
	double**				Ra_geno;
	const _xMaf*			Xa_maf;
	const std::vector<int8_t>*	Na_cls;
};

static void mafRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xMafImpute* Xp = (xMafImpute*)Vp;
	std::vector<xSample*>& Xa_s = Xp->Cp_IO->getSample();
	uint32_t N_samp = Xp->Cp_IO->sizeSample(), N_vrt = Xp->Cp_IO->sizeVariant();
	for (uint32_t v = N_s; v < N_e; v++) {
		double* Ra_r = Xp->Ra_geno[v];
		double R_p = Xp->Xa_maf[v].R_maf;
		int N_cls = (*Xp->Na_cls)[v];
		for (uint32_t i = 0; i < N_samp; i++)
			if (Ra_r[i] == KORVAN_NA_REAL) Ra_r[i] = ploidy(N_cls, Xa_s[i]->N_sex) * R_p;
		if (N_thr == 0) __notice(0, "impute", "%d/%d variants imputed\r", (int)(v + 1), (int)N_vrt);
	}
}

void cMAFimpute::impute()
{
	std::vector<int8_t> Na_cls = chrClasses(Cp_IO->getVariant());
	xMafImpute X_j = { Cp_IO, Ra_geno, Cp_IO->getMAF(), &Na_cls };
	runRanges(Cp_IO->sizeVariant(), mafRange, &X_j);
	__notice(1, "impute", "%d/%d variants imputed\n", (int)Cp_IO->sizeVariant(), (int)Cp_IO->sizeVariant());
}

/*
 * The relatedness rule
 */

/* One thread's scratch space, allocated once for the sample count */
struct xImputeScratch {
	std::vector<uint32_t>	Na_obs;		/* observed samples, data-row order */
	std::vector<uint32_t>	Na_mis;		/* missing samples */
	std::vector<double>		Ra_y;		/* x_o - 2p */
	std::vector<double>		Ra_w;		/* C_oo^-1 (x_o - 2p) */
	double**				Ra_oo;		/* lower triangle of C_oo, room for n */
	explicit xImputeScratch(uint32_t N) : Na_obs(N), Na_mis(N), Ra_y(N), Ra_w(N),
		Ra_oo(_sseSymMat(N ? N : 1)) {}
	~xImputeScratch() { deallocMatrix(Ra_oo, Na_obs.empty() ? 1 : (uint32_t)Na_obs.size(), (void*)1); }
	xImputeScratch(const xImputeScratch&) = delete;
	xImputeScratch& operator=(const xImputeScratch&) = delete;
};

/* The conditional expectation of the missing rows Na_mis[0..N_k) given
 * the observed rows Na_obs[0..N_o) of one variant (values Ra_x):
 * w = C_oo^-1 (x_o - 2p), then x_m = C_mo w + 2p, written into Ra_x
 * (|x| < 1e-10 as 0).  An empty observed block gives 2p.  False when
 * C_oo has no inverse */
static bool condExpect(double** Ra_cor, xImputeScratch& X_s, uint32_t N_o, uint32_t N_k, double R_2p,
	double* Ra_x)
{
	for (uint32_t a = 0; a < N_o; a++) X_s.Ra_y[a] = Ra_x[X_s.Na_obs[a]] - R_2p;
	if (N_o) {
		for (uint32_t a = 0; a < N_o; a++) {
			const double* Ra_c = Ra_cor[X_s.Na_obs[a]];
			double* Ra_t = X_s.Ra_oo[a];
			for (uint32_t b = 0; b <= a; b++) Ra_t[b] = Ra_c[X_s.Na_obs[b]];
		}
		cSymMatrix M_oo(X_s.Ra_oo, N_o, 1);
		cSymMatrix* Mp_inv = M_oo.inv();
		if (Mp_inv->row() != N_o) {
			delete Mp_inv;
			return false;
		}
		double** Ra_inv = Mp_inv->get();
		for (uint32_t a = 0; a < N_o; a++) {
			/* lower triangle: row a up to the diagonal, then column a */
			const double* Ra_i = Ra_inv[a];
			double R_s = 0.0;
			for (uint32_t b = 0; b <= a; b++) R_s += Ra_i[b] * X_s.Ra_y[b];
			for (uint32_t b = a + 1; b < N_o; b++) R_s += Ra_inv[b][a] * X_s.Ra_y[b];
			X_s.Ra_w[a] = R_s;
		}
		delete Mp_inv;
	}
	for (uint32_t r = 0; r < N_k; r++) {
		const double* Ra_c = Ra_cor[X_s.Na_mis[r]];
		double R_s = 0.0;
		for (uint32_t a = 0; a < N_o; a++) R_s += Ra_c[X_s.Na_obs[a]] * X_s.Ra_w[a];
		double R_v = R_s + R_2p;
		Ra_x[X_s.Na_mis[r]] = fabs(R_v) < 1e-10 ? 0.0 : R_v;
	}
	return true;
}

int cCorImpute::imputeVariant(uint32_t N_v, xImputeScratch& X_s)
{
	if (!Na_famRows.empty()) return _imputeByFamily(N_v, X_s);
	const uint32_t n = Cp_IO->sizeSample();
	double* Ra_x = Ra_geno[N_v];
	uint32_t N_o = 0, N_k = 0;
	for (uint32_t i = 0; i < n; i++) {
		if (Ra_x[i] == KORVAN_NA_REAL) X_s.Na_mis[N_k++] = i;
		else X_s.Na_obs[N_o++] = i;
	}
	if (!N_k) return 0;
	const double R_2p = 2.0 * Cp_IO->getMAF()[N_v].R_maf;
	if (!condExpect(Ra_cor, X_s, N_o, N_k, R_2p, Ra_x))
		__halt("cCorImpute::impute", "Failed to get an inverse of sample relatedness at variant [%s]",
			Cp_IO->getVariant()[N_v].S_name.c_str());
	return 1;
}

/* The family blocks of --kinship: each family with a missing genotype
 * conditions on its own observed members (the inverse of the observed
 * family blocks has nothing between families) */
int cCorImpute::_imputeByFamily(uint32_t N_v, xImputeScratch& X_s)
{
	double* Ra_x = Ra_geno[N_v];
	const double R_2p = 2.0 * Cp_IO->getMAF()[N_v].R_maf;
	int B_any = 0;
	for (const std::vector<uint32_t>& Na_rows : Na_famRows) {
		uint32_t N_o = 0, N_k = 0;
		for (uint32_t i : Na_rows) {
			if (Ra_x[i] == KORVAN_NA_REAL) X_s.Na_mis[N_k++] = i;
			else X_s.Na_obs[N_o++] = i;
		}
		if (!N_k) continue;
		B_any = 1;
		if (!condExpect(Ra_cor, X_s, N_o, N_k, R_2p, Ra_x))
			__halt("getFamInv", "Failed to get an inverse of sample relatedness for FID [%s]",
				Cp_IO->getSample()[Na_rows[0]]->S_FIID.c_str());
	}
	return B_any;
}

struct xCorImputeShare {
	cIO*		Cp_IO;		/* first, as forVariant_equal reads it */
	cCorImpute*	Cp_imp;
	int			N_thread;
};

int doCorImpute(int N_idx, void* Vp_shared, void* Vp_slot, void* Vp_res)
{
	(void)Vp_res;
	xCorImputeShare* Xp = (xCorImputeShare*)Vp_shared;
	uint32_t* Np = (uint32_t*)Vp_slot;
	xImputeScratch X_s(Xp->Cp_IO->sizeSample());
	uint32_t N_vrt = Xp->Cp_IO->sizeVariant();
	for (uint32_t v = Np[0]; v < Np[1]; v++) {
		if (!Xp->Cp_imp->imputeVariant(v, X_s)) continue;
		__atomic_fetch_add(&Np[2], 1u, __ATOMIC_RELAXED);
		if (N_idx == 0 && v % 10 == 0) {
			/* thread 0's slot opens the job's slot buffer; the other
			 * threads' counters are read only for the notice */
			uint32_t N_sum = 0;
			for (int t = 0; t < Xp->N_thread; t++)
				N_sum += __atomic_load_n(&Np[3 * t + 2], __ATOMIC_RELAXED);
			__notice(0, "doCorImpute", "%d/%d variants processed...\r", (int)N_sum, (int)N_vrt);
		}
	}
	return 0;
}

void cCorImpute::impute()
{
	uint32_t N_vrt = Cp_IO->sizeVariant();
	if (OPT_ENABLED(kinship)) {
		/* the families of the data rows, in data-row order */
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		std::map<std::string, uint32_t> Xm_id;
		Na_famRows.clear();
		for (uint32_t i = 0; i < Xa_s.size(); i++) {
			auto X_it = Xm_id.emplace(Xa_s[i]->S_FIID, (uint32_t)Na_famRows.size()).first;
			if (X_it->second == Na_famRows.size()) Na_famRows.emplace_back();
			Na_famRows[X_it->second].push_back(i);
		}
	}
	if (OPT_NUMBER(thread) <= 1 || WORKER()->getThreadCount() <= 1) {
		xImputeScratch X_s(Cp_IO->sizeSample());
		for (uint32_t v = 0; v < N_vrt; v++)
			if (imputeVariant(v, X_s))
				__notice(0, "impute", "%d/%d variants imputed\r", (int)(v + 1), (int)N_vrt);
	} else {
		xCorImputeShare X_j = { Cp_IO, this, WORKER()->getThreadCount() };
		WORKER()->run(doCorImpute, forVariant_equal, &X_j, NULL, 3 * sizeof(uint32_t));
	}
	__notice(1, "impute", "%d/%d variants imputed\n", (int)N_vrt, (int)N_vrt);
}

/*
 * The dataset's side
 */

void cIO::impute(cAnalysis* Cp_corr)
{
	cImpute* Cp_imp;
	if (N_sample == N_founder) {
		__notice(1, "impute", "Impute with minor allele frequency\n");
		Cp_imp = new cMAFimpute(this);
	} else {
		__notice(1, "impute", "Impute with family structure\n");
		Cp_imp = new cCorImpute(this, getFullCorMat(Cp_corr));
	}
	if (Cp_impute) imputerRelease(Cp_impute);
	Cp_impute = Cp_imp;
	Cp_imp->impute();
}

double** imputerGetGeno(void* Cp_impute)
{
	return Cp_impute ? ((cImpute*)Cp_impute)->get() : NULL;
}

} // namespace PRAXEL
