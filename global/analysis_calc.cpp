// Computations the dispatcher does itself: the per-sample heterozygosity
// tables ("het.res", "hethom.res") and the variant-level BLUP
// ("variant.blup").
//
// Heterozygosity: per sample, over the autosomal variants whose genotype it
// has, the observed homozygotes O, heterozygotes H, the count N and the
// expected homozygotes E = sum of 1 - 2p(1-p) k/(k-1), p the all-sample
// frequency and k the variant's number of non-missing alleles (the
// small-sample correction PLINK 1.9 applies with --het small-sample).  One
// sample per pool slot, each sum in variant order: the tables do not depend
// on the thread count.
//
// Variant-level BLUP: with K the relatedness of the samples that have every
// phenotype and covariate, W = (K + rho I)^-1, beta the GLS fit of the
// first phenotype on the intercept and covariates, and v = W (y - X'beta),
// each variant gets ((g - 2p) . v) / sqrt(2p(1-p)) / sqrt(M), g the
// genotype codes or, for a dataset of dosages, the dosages.  Missing
// genotypes of complete samples are left out of the dot product.
#include "global/analysis.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/option.h"
#include "global/worker.h"
#include "utils/outsink.h"
#include "utils/covscale.h"
#include "utils/matrices/sym.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace PRAXEL {

/*
 * Heterozygosity
 */

struct xHetShare {
	uint32_t		N_sample;	/* first: distEqual hands out 0..N-1 */
	cIO*			Cp_IO;
	const double*	Ra_term;	/* per variant: 2p(1-p)k/(k-1), 0 when not used */
	const uint8_t*	Ba_use;		/* per variant: 1 used, 0 not */
	double*			Ra_res;		/* per sample: N, H, E */
};

/* One sample's counts.  Integer counts, and the expected heterozygosity
 * summed in four lanes by variant index (fixed order, so the same for any
 * thread count) to keep the additions independent */
static void hetRow(xHetShare* Xp, uint32_t i, const uint8_t* Na_row)
{
	const double* Ra_t = Xp->Ra_term;
	const uint8_t* Ba_u = Xp->Ba_use;
	uint32_t N_v = Xp->Cp_IO->sizeVariant();
	uint32_t N = 0, H = 0;
	double Ra_s[4] = { 0, 0, 0, 0 };
	uint32_t j = 0;
	for ( ; j + 4 <= N_v; j += 4)
		for (uint32_t k = 0; k < 4; k++) {
			uint8_t g = Na_row[j + k];
			uint32_t B_use = Ba_u[j + k] & (g != KORVAN_MISGENO);
			N += B_use;
			H += B_use & (g == 1);
			Ra_s[k] += B_use ? Ra_t[j + k] : 0.0;
		}
	for ( ; j < N_v; j++) {
		uint8_t g = Na_row[j];
		uint32_t B_use = Ba_u[j] & (g != KORVAN_MISGENO);
		N += B_use;
		H += B_use & (g == 1);
		Ra_s[j & 3] += B_use ? Ra_t[j] : 0.0;
	}
	double* Rp = Xp->Ra_res + (size_t)i * 3;
	Rp[0] = N;
	Rp[1] = H;
	/* E = sum over the used genotypes of 1 - 2p(1-p)k/(k-1) */
	Rp[2] = (double)N - ((Ra_s[0] + Ra_s[1]) + (Ra_s[2] + Ra_s[3]));
}

static void hetSample(xHetShare* Xp, uint32_t i)
{
	hetRow(Xp, i, Xp->Cp_IO->getGenotype()[i]);
}

/* Samples per decoding step of a thread over packed genotypes */
static const uint32_t HET_STEP_ROWS = 64;

/* Packed genotypes: the samples of the byte groups [k0, k1), their rows
 * decoded HET_STEP_ROWS at a time into the thread's own buffer (so the
 * pass holds a few rows per thread, not the matrix), each counted as its
 * matrix row would be */
static void hetPackedRange(int, uint32_t k0, uint32_t k1, void* Vp)
{
	xHetShare* Xp = (xHetShare*)Vp;
	const xPackedGeno& P = *Xp->Cp_IO->getPacked();
	const uint32_t N_grp = HET_STEP_ROWS / 4;
	size_t N_stride = ((size_t)P.N_vrt + 63) & ~(size_t)63;
	std::vector<uint8_t> Na_buf(N_stride * HET_STEP_ROWS);
	uint8_t* Na_rows[HET_STEP_ROWS];
	for (uint32_t r = 0; r < HET_STEP_ROWS; r++) Na_rows[r] = Na_buf.data() + N_stride * r;
	for (uint32_t g0 = k0; g0 < k1; g0 += N_grp) {
		uint32_t g1 = std::min(k1, g0 + N_grp);
		packedRowGroups(P, g0, g1, Na_rows);
		uint32_t i1 = std::min<uint32_t>(4 * g1, P.N_samp);
		for (uint32_t i = 4 * g0; i < i1; i++) hetRow(Xp, i, Na_rows[i - 4 * g0]);
	}
}

/* One pass: thread t takes the samples t, t + n, ... (distEqual) */
static int thr_het(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_res;
	const int32_t* Np = (const int32_t*)Vp_data;
	int32_t N_step = WORKER()->getThreadCount();
	for (int32_t i = Np[0]; i <= Np[1]; i += N_step) hetSample((xHetShare*)Vp_shared, (uint32_t)i);
	return 0;
}

void heterozygosity(cIO* Cp_IO)
{
	bool B_hh = OPT_ENABLED(hethom) != 0, B_het = OPT_ENABLED(het) != 0;
	cSink* Cp_hh = NULL;
	cSink* Cp_het = NULL;
	if (B_hh) {
		Cp_hh = openSink("hethom.res", 0, SINK_TEXT);
		LOGoutput("korvan_analysis", "Sample-site het/hom ratios is exported to [%s.hethom.res]\n", OPT_STRING(out));
		Cp_hh->put("FID\tIID\tNOBS\tNHET\tHETHOM\n");
	}
	if (B_het) {
		Cp_het = openSink("het.res", 0, SINK_TEXT);
		LOGoutput("korvan_analysis", "Sample heterozygosity is exported to [%s.het.res]\n", OPT_STRING(out));
		Cp_het->put("FID\tIID\tO(HOM)\tE(HOM)\tN(NM)\tF\n");
	}

	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	_xMaf* Xa_m = Cp_IO->getMAF();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	int N_auto = OPTION()->N_maxAutoChr;
	std::vector<double> Ra_term(N_v, 0.0);
	std::vector<uint8_t> Ba_use(N_v, 0);
	for (uint32_t j = 0; Xa_m && j < N_v; j++) {
		int32_t N_chr = Xa_v[j].N_chr;
		double k = Xa_m[j].N_allele;
		if (N_chr < 1 || N_chr > N_auto || k <= 1) continue;
		double p = Xa_m[j].R_allMaf;
		Ra_term[j] = 2.0 * p * (1.0 - p) * k / (k - 1.0);
		Ba_use[j] = 1;
	}
	std::vector<double> Ra_res((size_t)N_s * 3, 0.0);
	xHetShare X_sh = { N_s, Cp_IO, Ra_term.data(), Ba_use.data(), Ra_res.data() };
	/* Packed genotypes are decoded a few sample rows at a time rather
	 * than into the matrix */
	const xPackedGeno* Xp_pk = Cp_IO->peekGenotype() ? NULL : Cp_IO->getPacked();
	if (Xp_pk && (Xp_pk->N_samp != N_s || Xp_pk->N_vrt != N_v))
		__halt("heterozygosity", "SYSERR: packed genotypes of [%u] samples and [%u] variants, the dataset has "
			"[%u] and [%u]", Xp_pk->N_samp, Xp_pk->N_vrt, N_s, N_v);
	bool B_pool = usePool(N_s);
	if (Xp_pk) {
		if (N_s && N_v) runRanges((uint32_t)Xp_pk->N_blk, hetPackedRange, &X_sh);
		/* the notice the pool's sample distribution gives at its end */
		if (B_pool) __notice(1, "distEqual", "%d/%d samples processed\n", (int)N_s, (int)N_s);
	} else if (B_pool)
		WORKER()->run(thr_het, distEqual, &X_sh, NULL, 2 * sizeof(int32_t));
	else
		for (uint32_t i = 0; i < N_s; i++) hetSample(&X_sh, i);

	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (uint32_t i = 0; i < N_s; i++) {
		const double* Rp = &Ra_res[(size_t)i * 3];
		int N = (int)Rp[0], H = (int)Rp[1];
		double E = Rp[2];
		const char* S_fid = Xa_s[i]->S_FIID.c_str();
		const char* S_iid = Xa_s[i]->S_IID.c_str();
		/* A ratio or coefficient without a finite value is written NA */
		if (Cp_hh) {
			if (N == H) Cp_hh->fmt("%s\t%s\t%d\t%d\tNA\n", S_fid, S_iid, N, H);
			else Cp_hh->fmt("%s\t%s\t%d\t%d\t%g\n", S_fid, S_iid, N, H, (double)H / (N - H));
		}
		if (Cp_het) {
			int O = N - H;
			if (N - E == 0) Cp_het->fmt("%s\t%s\t%d\t%g\t%d\tNA\n", S_fid, S_iid, O, E, N);
			else Cp_het->fmt("%s\t%s\t%d\t%g\t%d\t%g\n", S_fid, S_iid, O, E, N, (O - E) / (N - E));
		}
	}
	delete Cp_hh;
	delete Cp_het;
}

/*
 * Variant-level BLUP
 */

/* g . v and the sum of v of every variant from packed genotypes: the data
 * rows decoded a tile of about 16 MiB at a time (on the pool, each thread
 * its own byte groups), then added on the pool by variant ranges, each
 * variant's sums taking the complete samples in increasing order as the
 * pass over the matrix rows does */
struct xBlupPacked {
	const xPackedGeno*	Xp;
	uint32_t			N_g0;		/* first byte group of the tile */
	uint32_t			N_rows;		/* data rows of the tile */
	uint8_t* const*		Na_tile;	/* row r: data row 4 N_g0 + r */
	const int32_t*		Na_comp;	/* per data row: its complete sample, or -1 */
	const double*		Ra_vv;
	double*				Ra_gv;
	double*				Ra_vs;
};

static void blupPacked(const xPackedGeno& X_p, const std::vector<uint32_t>& Na_rows, const double* Ra_vv,
	double* Ra_gv, double* Ra_vs)
{
	uint32_t N_s = X_p.N_samp, N_v = X_p.N_vrt;
	if (!N_s || !N_v || Na_rows.empty()) return;
	std::vector<int32_t> Na_comp(N_s, -1);
	for (size_t a = 0; a < Na_rows.size(); a++) Na_comp[Na_rows[a]] = (int32_t)a;
	size_t N_stride = ((size_t)N_v + 63) & ~(size_t)63;
	uint32_t N_grp = (uint32_t)std::max<size_t>(1, ((size_t)16 << 20) / N_stride / 4);
	N_grp = std::min<uint32_t>(N_grp, (uint32_t)X_p.N_blk);
	std::vector<uint8_t> Na_buf(N_stride * 4 * N_grp);
	std::vector<uint8_t*> Na_tile(4 * (size_t)N_grp);
	for (size_t r = 0; r < Na_tile.size(); r++) Na_tile[r] = Na_buf.data() + N_stride * r;
	xBlupPacked X = { &X_p, 0, 0, Na_tile.data(), Na_comp.data(), Ra_vv, Ra_gv, Ra_vs };
	for (uint32_t g0 = 0; g0 < (uint32_t)X_p.N_blk; g0 += N_grp) {
		uint32_t g1 = std::min((uint32_t)X_p.N_blk, g0 + N_grp);
		X.N_g0 = g0;
		X.N_rows = std::min(4 * g1, N_s) - 4 * g0;
		runRanges(g1 - g0, [](int, uint32_t s, uint32_t e, void* Vp) {
			xBlupPacked& J = *(xBlupPacked*)Vp;
			packedRowGroups(*J.Xp, J.N_g0 + s, J.N_g0 + e, J.Na_tile + 4 * (size_t)s);
		}, &X);
		runRanges(N_v, [](int, uint32_t j0, uint32_t j1, void* Vp) {
			xBlupPacked& J = *(xBlupPacked*)Vp;
			for (uint32_t r = 0; r < J.N_rows; r++) {
				int32_t a = J.Na_comp[4 * (size_t)J.N_g0 + r];
				if (a < 0) continue;
				double R_v = J.Ra_vv[a];
				const uint8_t* Na_row = J.Na_tile[r];
				for (uint32_t j = j0; j < j1; j++) {
					uint8_t g = Na_row[j];
					if (g == KORVAN_MISGENO) continue;
					J.Ra_gv[j] += g * R_v;
					J.Ra_vs[j] += R_v;
				}
			}
		}, &X);
	}
}

/* Entry (a, b) of a symmetric matrix in lower-triangle rows */
static inline double symAt(double** Ra_s, uint32_t a, uint32_t b)
{
	return a >= b ? Ra_s[a][b] : Ra_s[b][a];
}

void variantBlup(cIO* Cp_IO)
{
	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	/* The frequency records first: computing them may flip the genotype
	 * codes read below */
	_xMaf* Xa_m = Cp_IO->getMAF();
	uint32_t m = 0;
	char* Ba_mis = Cp_IO->getPheCovMissing(&m);
	std::vector<uint32_t> Na_rows;
	for (uint32_t i = 0; i < N_s; i++)
		if (!Ba_mis[i]) Na_rows.push_back(i);
	delete[] Ba_mis;
	double R_rho = OPT_REAL(variantblup);

	/* W = (K + rho I)^-1 over the complete samples.  Under --indep K is the
	 * unit matrix, so W is (1 + rho)^-1 I and no relatedness is needed */
	cSymMatrix* Mp_w = NULL;
	double R_wIdt = 0;
	if (indepInEffect()) {
		if (1.0 + R_rho == 0) __halt("variantBlup", "--variantblup [%g] makes K + rho I singular under --indep", R_rho);
		R_wIdt = 1.0 / (1.0 + R_rho);
	} else {
		double** Ra_full = getFullCorMat(getCorrelation(Cp_IO));
		cSymMatrix M_k(m);
		double** Ra_k = M_k.get();
		for (uint32_t a = 0; a < m; a++)
			for (uint32_t b = 0; b <= a; b++) Ra_k[a][b] = Ra_full[Na_rows[a]][Na_rows[b]];
		M_k.addDiag(R_rho);
		Mp_w = M_k.inv();
		if (!Mp_w->row() && m) {
			delete Mp_w;
			__halt("variantBlup", "Failed to get an inverse of sample relatedness");
		}
	}
	double** Ra_w = Mp_w ? Mp_w->get() : NULL;
	/* out = W x */
	auto mulW = [&](const double* Ra_x, double* Ra_out) {
		for (uint32_t a = 0; a < m; a++) {
			if (!Ra_w) { Ra_out[a] = R_wIdt * Ra_x[a]; continue; }
			double s = 0;
			for (uint32_t b = 0; b < m; b++) s += symAt(Ra_w, a, b) * Ra_x[b];
			Ra_out[a] = s;
		}
	};

	uint32_t N_c = Cp_IO->sizeCovar();
	LOGnote("korvan_analysis", "Compute variant-level BLUP with rho [%g] and [%d] covariates\n", R_rho, (int)N_c);
	uint32_t q = N_c + 1;
	/* Design X (q x m): intercept and covariates; y the first phenotype */
	std::vector<std::vector<double>> Ra_X(q, std::vector<double>(m, 1.0));
	double** Ra_cov = Cp_IO->getCovariates();
	for (uint32_t k = 0; k < N_c; k++)
		for (uint32_t a = 0; a < m; a++) Ra_X[k + 1][a] = Ra_cov[k][Na_rows[a]];
	/* the covariates centred and scaled: the same residuals, from cross
	 * products that keep their digits whatever their offsets and units */
	for (uint32_t k = 1; k < q; k++) {
		double R_m, R_f;
		centreScaleRow(Ra_X[k].data(), m, fitRoundingLevel(q, m), &R_m, &R_f);
	}
	std::vector<double> Ra_y(m), Ra_tmp(m);
	double** Ra_phe = Cp_IO->getPhenotypes();
	for (uint32_t a = 0; a < m; a++) Ra_y[a] = Ra_phe[0][Na_rows[a]];

	/* beta = (X W X')^-1 X W y */
	std::vector<std::vector<double>> Ra_WXt(q, std::vector<double>(m));
	for (uint32_t k = 0; k < q; k++) mulW(Ra_X[k].data(), Ra_WXt[k].data());
	cSymMatrix M_xwx(q);
	double** Ra_xwx = M_xwx.get();
	for (uint32_t k = 0; k < q; k++)
		for (uint32_t l = 0; l <= k; l++) {
			double s = 0;
			for (uint32_t a = 0; a < m; a++) s += Ra_X[k][a] * Ra_WXt[l][a];
			Ra_xwx[k][l] = s;
		}
	cSymMatrix* Mp_xi = M_xwx.inv();
	if (!Mp_xi->row()) {
		delete Mp_xi;
		delete Mp_w;
		__halt("variantBlup", "Failed to get an inverse of the covariate cross-products");
	}
	double** Ra_xi = Mp_xi->get();
	std::vector<double> Ra_xwy(q), Ra_b(q);
	for (uint32_t k = 0; k < q; k++) {
		double s = 0;
		for (uint32_t a = 0; a < m; a++) s += Ra_WXt[k][a] * Ra_y[a];
		Ra_xwy[k] = s;
	}
	for (uint32_t k = 0; k < q; k++) {
		double s = 0;
		for (uint32_t l = 0; l < q; l++) s += symAt(Ra_xi, k, l) * Ra_xwy[l];
		Ra_b[k] = s;
	}
	delete Mp_xi;
	/* v = W (y - X' beta) */
	for (uint32_t a = 0; a < m; a++) {
		double s = Ra_y[a];
		for (uint32_t k = 0; k < q; k++) s -= Ra_X[k][a] * Ra_b[k];
		Ra_tmp[a] = s;
	}
	std::vector<double> Ra_vv(m);
	mulW(Ra_tmp.data(), Ra_vv.data());
	delete Mp_w;

	/* g . v and the sum of v over the observed genotypes of every variant,
	 * one contiguous pass per sample row; a dataset of dosages gives g as
	 * its dosage rows (-9 missing) */
	std::vector<double> Ra_gv(N_v, 0.0), Ra_vs(N_v, 0.0);
	uint8_t** Na_g = Cp_IO->peekGenotype();
	const xPackedGeno* Xp_pk = Na_g ? NULL : Cp_IO->getPacked();
	float** Fa_d = Na_g || Xp_pk ? NULL : Cp_IO->getDosage();
	if (Xp_pk) blupPacked(*Xp_pk, Na_rows, Ra_vv.data(), Ra_gv.data(), Ra_vs.data());
	for (uint32_t a = 0; !Xp_pk && a < m; a++) {
		double R_v = Ra_vv[a];
		if (Fa_d) {
			const float* Fa_row = Fa_d[Na_rows[a]];
			for (uint32_t j = 0; j < N_v; j++) {
				float d = Fa_row[j];
				if (d == -9.0f) continue;
				Ra_gv[j] += d * R_v;
				Ra_vs[j] += R_v;
			}
			continue;
		}
		const uint8_t* Na_row = Na_g[Na_rows[a]];
		for (uint32_t j = 0; j < N_v; j++) {
			uint8_t g = Na_row[j];
			if (g == KORVAN_MISGENO) continue;
			Ra_gv[j] += g * R_v;
			Ra_vs[j] += R_v;
		}
	}

	cSink* Cp_out = openSink("variant.blup", 0, SINK_TEXT);
	LOGoutput("korvan_analysis", "Variant-level BLUP is exported to [%s.variant.blup]\n", OPT_STRING(out));
	writeVariantKeyHeader(Cp_out);
	Cp_out->put("\tBLUP\n");
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	double R_sqM = sqrt((double)N_v);
	for (uint32_t j = 0; j < N_v; j++) {
		writeVariantKey(Cp_out, Xa_v[j]);
		double p = Xa_m[j].R_allMaf, s = sqrt(2.0 * p * (1.0 - p));
		/* A monomorphic variant has no standardised genotype */
		if (s == 0) Cp_out->put("\tNA\n");
		else Cp_out->fmt("\t%g\n", (Ra_gv[j] - 2.0 * p * Ra_vs[j]) / s / R_sqM);
	}
	delete Cp_out;
}

} // namespace PRAXEL
