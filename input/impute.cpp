// Missing-genotype imputation (see impute.h).
#include "input/impute.h"
#include "global/analysis.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/io_dist.h"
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
	/* A dataset of dosages is imputed from its dosages (-9 missing), read
	 * row by sample row */
	float** Fa_d = Cp_IO->hasGenotypes() ? NULL : Cp_IO->getDosage();
	if (Fa_d) {
		for (uint32_t i = 0; i < N_s; i++) {
			const float* Fa_row = Fa_d[i];
			for (uint32_t v = 0; v < N_v; v++)
				Ra_geno[v][i] = Fa_row[v] == -9.0f ? KORVAN_NA_REAL : (double)Fa_row[v];
		}
		return;
	}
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

/* On Y a sample other than a male carries no copy: its value is 0 in the
 * imputed matrix under either rule, whatever its call (the analyses leave
 * it out of a Y variant's test or set it at the males' mean) */
static void clearNonMalesOnY(cIO* Cp_IO, double** Ra_geno, const std::vector<int8_t>& Na_cls)
{
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	uint32_t N_s = Cp_IO->sizeSample();
	for (uint32_t v = 0; v < Na_cls.size(); v++) {
		if (Na_cls[v] != 2) continue;
		for (uint32_t i = 0; i < N_s; i++)
			if (!carriesClass(2, Xa_s[i]->N_sex)) Ra_geno[v][i] = 0.0;
	}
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
	clearNonMalesOnY(Cp_IO, Ra_geno, Na_cls);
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
	std::vector<uint32_t>	Na_cut;		/* where each group's observed samples start */
	explicit xImputeScratch(uint32_t N) : Na_obs(N), Na_mis(N), Ra_y(N), Ra_w(N),
		Ra_oo(_sseSymMat(N ? N : 1)) {}
	~xImputeScratch() { deallocMatrix(Ra_oo, Na_obs.empty() ? 1 : (uint32_t)Na_obs.size(), (void*)1); }
	xImputeScratch(const xImputeScratch&) = delete;
	xImputeScratch& operator=(const xImputeScratch&) = delete;
};

/* w = C^-1 y over the rows Na_o[0..N) of the relatedness matrix (its
 * lower triangle built in Ra_oo); false when C has no inverse */
static bool solveBlock(double** Ra_cor, double** Ra_oo, const uint32_t* Na_o, uint32_t N, const double* Ra_y,
	double* Ra_w)
{
	if (!N) return true;
	for (uint32_t a = 0; a < N; a++) {
		const double* Ra_c = Ra_cor[Na_o[a]];
		double* Ra_t = Ra_oo[a];
		for (uint32_t b = 0; b <= a; b++) Ra_t[b] = Ra_c[Na_o[b]];
	}
	cSymMatrix M_oo(Ra_oo, N, 1);
	cSymMatrix* Mp_inv = M_oo.inv();
	if (Mp_inv->row() != N) {
		delete Mp_inv;
		return false;
	}
	double** Ra_inv = Mp_inv->get();
	for (uint32_t a = 0; a < N; a++) {
		/* lower triangle: row a up to the diagonal, then column a */
		const double* Ra_i = Ra_inv[a];
		double R_s = 0.0;
		for (uint32_t b = 0; b <= a; b++) R_s += Ra_i[b] * Ra_y[b];
		for (uint32_t b = a + 1; b < N; b++) R_s += Ra_inv[b][a] * Ra_y[b];
		Ra_w[a] = R_s;
	}
	delete Mp_inv;
	return true;
}

/* An imputed value as stored: |x| < 1e-10 as 0, and within [0, 2], the
 * range of every genotype.  The conditional expectation is a linear
 * predictor and leaves that range where the relatedness is far from the
 * genotypes' covariance (a matrix of another scale, samples of one family
 * observed in opposite ways), which no genotype can have */
static inline double imputedValue(double R_v)
{
	if (fabs(R_v) < 1e-10) return 0.0;
	return R_v < 0.0 ? 0.0 : R_v > 2.0 ? 2.0 : R_v;
}

/* x_m = C_mo w + 2p for the missing rows Na_m[0..N_k) over the observed
 * rows Na_o[0..N_o), written into Ra_x (see imputedValue) */
static void fillMissing(double** Ra_cor, const uint32_t* Na_m, uint32_t N_k, const uint32_t* Na_o, uint32_t N_o,
	const double* Ra_w, double R_2p, double* Ra_x)
{
	for (uint32_t r = 0; r < N_k; r++) {
		const double* Ra_c = Ra_cor[Na_m[r]];
		double R_s = 0.0;
		for (uint32_t a = 0; a < N_o; a++) R_s += Ra_c[Na_o[a]] * Ra_w[a];
		Ra_x[Na_m[r]] = imputedValue(R_s + R_2p);
	}
}

void cCorImpute::_failInverse(uint32_t N_v, uint32_t N_group)
{
	if (!OPT_ENABLED(kinship))
		__halt("cCorImpute::impute", "Failed to get an inverse of sample relatedness at variant [%s]",
			Cp_IO->getVariant()[N_v].S_name.c_str());
	__halt("getFamInv", "Failed to get an inverse of sample relatedness for FID [%s]",
		Cp_IO->getSample()[Na_groups[N_group][0]]->S_FIID.c_str());
}

/* With P the inverse of the group's block of R, R_mo R_oo^-1 = -P_mm^-1 P_mo
 * (the partitioned inverse), so x_m = 2p - P_mm^-1 P_mo y_o: a k x k
 * inverse per variant instead of one of the observed block.  False when
 * P_mm has no inverse (the caller then takes the observed block) */
bool cCorImpute::_fillByPrecision(uint32_t N_g, xImputeScratch& X_s, uint32_t N_o, uint32_t N_k, double R_2p,
	double* Ra_x)
{
	double** Ra_p = Ra_prec[N_g];
	const uint32_t* Na_o = X_s.Na_obs.data();
	const uint32_t* Na_m = X_s.Na_mis.data();
	double* Ra_b = X_s.Ra_w.data();
	for (uint32_t r = 0; r < N_k; r++) {
		const double* Ra_row = Ra_p[Na_pos[Na_m[r]]];
		double R_s = 0.0;
		for (uint32_t a = 0; a < N_o; a++) R_s += Ra_row[Na_pos[Na_o[a]]] * X_s.Ra_y[a];
		Ra_b[r] = R_s;
		double* Ra_t = X_s.Ra_oo[r];
		for (uint32_t c = 0; c <= r; c++) Ra_t[c] = Ra_row[Na_pos[Na_m[c]]];
	}
	cSymMatrix M_mm(X_s.Ra_oo, N_k, 1);
	cSymMatrix* Mp_inv = M_mm.invOnly();
	if (Mp_inv->row() != N_k) {
		delete Mp_inv;
		return false;
	}
	double** Ra_inv = Mp_inv->get();
	for (uint32_t r = 0; r < N_k; r++) {
		double R_z = 0.0;
		for (uint32_t c = 0; c <= r; c++) R_z += Ra_inv[r][c] * Ra_b[c];
		for (uint32_t c = r + 1; c < N_k; c++) R_z += Ra_inv[c][r] * Ra_b[c];
		Ra_x[Na_m[r]] = imputedValue(R_2p - R_z);
	}
	delete Mp_inv;
	return true;
}

/* The inverse of every group's block of R with at least this many samples
 * is kept (full rows) for _fillByPrecision */
static const uint32_t KORVAN_PRECGROUP = 8;

void cCorImpute::_makePrecisions()
{
	Na_pos.assign(Cp_IO->sizeSample(), 0);
	Ra_prec.assign(Na_groups.size(), NULL);
	if (N_mode == 2) return;
	for (uint32_t g = 0; g < Na_groups.size(); g++) {
		const std::vector<uint32_t>& Na_g = Na_groups[g];
		uint32_t N = (uint32_t)Na_g.size();
		for (uint32_t a = 0; a < N; a++) Na_pos[Na_g[a]] = a;
		if (N < KORVAN_PRECGROUP) continue;
		cSymMatrix M_g(N);
		double** Ra_t = M_g.get();
		for (uint32_t a = 0; a < N; a++)
			for (uint32_t b = 0; b <= a; b++) Ra_t[a][b] = Ra_cor[Na_g[a]][Na_g[b]];
		/* Cholesky only: a singular block keeps the observed-block form */
		cSymMatrix* Mp_inv = M_g.invOnly();
		if (Mp_inv->row() == N) {
			double** Ra_i = Mp_inv->get();
			double** Ra_full = _sseMatrix(N, N);
			for (uint32_t a = 0; a < N; a++)
				for (uint32_t b = 0; b <= a; b++) Ra_full[a][b] = Ra_full[b][a] = Ra_i[a][b];
			Ra_prec[g] = Ra_full;
		}
		delete Mp_inv;
	}
}

cCorImpute::~cCorImpute()
{
	for (uint32_t g = 0; g < Ra_prec.size(); g++)
		if (Ra_prec[g]) deallocMatrix(Ra_prec[g], (uint32_t)Na_groups[g].size(), (void*)1);
}

int cCorImpute::imputeVariant(uint32_t N_v, xImputeScratch& X_s)
{
	double* Ra_x = Ra_geno[N_v];
	const double R_2p = 2.0 * Cp_IO->getMAF()[N_v].R_maf;
	uint32_t* Na_o = X_s.Na_obs.data();
	uint32_t* Na_m = X_s.Na_mis.data();

	if (N_mode != 2) {
		/* each group with a missing genotype conditions on its own observed
		 * members (one group: the whole matrix) */
		int B_any = 0;
		for (uint32_t g = 0; g < Na_groups.size(); g++) {
			uint32_t N_o = 0, N_k = 0;
			for (uint32_t i : Na_groups[g]) {
				if (Ra_x[i] == KORVAN_NA_REAL) Na_m[N_k++] = i;
				else Na_o[N_o++] = i;
			}
			if (!N_k) continue;
			B_any = 1;
			for (uint32_t a = 0; a < N_o; a++) X_s.Ra_y[a] = Ra_x[Na_o[a]] - R_2p;
			if (N_k <= N_o && Ra_prec[g] && _fillByPrecision(g, X_s, N_o, N_k, R_2p, Ra_x)) continue;
			if (!solveBlock(Ra_cor, X_s.Ra_oo, Na_o, N_o, X_s.Ra_y.data(), X_s.Ra_w.data())) _failInverse(N_v, g);
			fillMissing(Ra_cor, Na_m, N_k, Na_o, N_o, X_s.Ra_w.data(), R_2p, Ra_x);
		}
		return B_any;
	}

	/* observed samples in group order (data-row order for the dense form) */
	uint32_t N_o = 0, N_k = 0;
	std::vector<uint32_t>& Na_cut = X_s.Na_cut;
	Na_cut.clear();
	for (const std::vector<uint32_t>& Na_g : Na_groups) {
		Na_cut.push_back(N_o);
		for (uint32_t i : Na_g) {
			if (Ra_x[i] == KORVAN_NA_REAL) Na_m[N_k++] = i;
			else Na_o[N_o++] = i;
		}
	}
	Na_cut.push_back(N_o);
	if (!N_k) return 0;
	for (uint32_t a = 0; a < N_o; a++) X_s.Ra_y[a] = Ra_x[Na_o[a]] - R_2p;
	/* w = C_oo^-1 y_o: the whole block (dense form) or, under --kinship,
	 * the inverse of each family's observed block */
	for (uint32_t g = 0; g + 1 < Na_cut.size(); g++) {
		uint32_t N_s = Na_cut[g], N_e = Na_cut[g + 1];
		if (!solveBlock(Ra_cor, X_s.Ra_oo, Na_o + N_s, N_e - N_s, X_s.Ra_y.data() + N_s, X_s.Ra_w.data() + N_s))
			_failInverse(N_v, g);
	}
	fillMissing(Ra_cor, Na_m, N_k, Na_o, N_o, X_s.Ra_w.data(), R_2p, Ra_x);
	return 1;
}

/* Groups of samples: the families under --kinship, otherwise the
 * connected parts of the graph of non-zero relatedness; each in data-row
 * order, ordered by their first member */
void cCorImpute::_makeGroups()
{
	const uint32_t n = Cp_IO->sizeSample();
	std::vector<uint32_t> Na_root(n);
	for (uint32_t i = 0; i < n; i++) Na_root[i] = i;
	auto find = [&](uint32_t i) {
		while (Na_root[i] != i) i = Na_root[i] = Na_root[Na_root[i]];
		return i;
	};
	auto join = [&](uint32_t a, uint32_t b) {
		a = find(a);
		b = find(b);
		if (a != b) Na_root[a > b ? a : b] = a > b ? b : a;
	};
	bool B_kin = OPT_ENABLED(kinship) != 0;
	if (B_kin) {
		std::map<std::string, uint32_t> Xm_first;
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		for (uint32_t i = 0; i < n; i++) join(i, Xm_first.emplace(Xa_s[i]->S_FIID, i).first->second);
	} else
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < i; j++)
				if (Ra_cor[i][j] != 0.0 || Ra_cor[j][i] != 0.0) join(i, j);
	std::map<uint32_t, uint32_t> Xm_idx;
	Na_groups.clear();
	for (uint32_t i = 0; i < n; i++) {
		auto X_it = Xm_idx.emplace(find(i), (uint32_t)Na_groups.size()).first;
		if (X_it->second == Na_groups.size()) Na_groups.emplace_back();
		Na_groups[X_it->second].push_back(i);
	}
	/* the families are free of relatedness between them unless a loaded
	 * matrix says otherwise: then the inverse is taken by family and the
	 * products run over all observed samples */
	bool B_cross = false;
	if (B_kin) {
		std::vector<uint32_t> Na_of(n);
		for (uint32_t g = 0; g < Na_groups.size(); g++)
			for (uint32_t i : Na_groups[g]) Na_of[i] = g;
		for (uint32_t i = 0; i < n && !B_cross; i++)
			for (uint32_t j = 0; j < i; j++)
				if (Na_of[i] != Na_of[j] && (Ra_cor[i][j] != 0.0 || Ra_cor[j][i] != 0.0)) { B_cross = true; break; }
	}
	if (B_cross) N_mode = 2;
	else if (Na_groups.size() > 1) N_mode = 1;
	else {
		N_mode = 0;
		Na_groups.assign(1, std::vector<uint32_t>());
		for (uint32_t i = 0; i < n; i++) Na_groups[0].push_back(i);
	}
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
	_makeGroups();
	_makePrecisions();
	if (!usePool()) {
		xImputeScratch X_s(Cp_IO->sizeSample());
		for (uint32_t v = 0; v < N_vrt; v++)
			if (imputeVariant(v, X_s))
				__notice(0, "impute", "%d/%d variants imputed\r", (int)(v + 1), (int)N_vrt);
	} else {
		xCorImputeShare X_j = { Cp_IO, this, WORKER()->getThreadCount() };
		WORKER()->run(doCorImpute, forVariant_equal, &X_j, NULL, 3 * sizeof(uint32_t));
	}
	clearNonMalesOnY(Cp_IO, Ra_geno, chrClasses(Cp_IO->getVariant()));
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
