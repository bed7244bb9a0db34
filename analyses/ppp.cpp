// Founder allele frequencies and genotype standardisation (analyses/ppp.h).
//
// Frequencies: per variant the sums and counts of the included samples'
// genotypes by sex class (0 male, 1 female, 2 unknown), accumulated on the
// pool with one contiguous chunk of variants per thread, each sum in
// sample order, so the result does not depend on the thread count.  Then
//   X:     A = M0 + S1,      N = H0 + 2 N1,          m = 1
//   Y:     A = M0,           N = H0,                 m = 1
// where a male counts one copy (his calls coded 0/2, a heterozygous call
// of his no call, as PLINK counts): M0 = (S0 - h0) / 2, H0 = N0 - h0 with
// h0 the males' heterozygous calls
//   other: A = S0 + S1 + S2, N = 2 (N0 + N1 + N2),   m = 2
//   p = (A + 0.5 + fs) / (N + 1 + fn),  sd = sqrt(m p (1 - p))
// with fn, fs the terms nuclear families with missing founders add under
// --usemf.  Family terms and the imputation of missing founders read whole
// sample rows, one member at a time.
#include "analyses/ppp.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/option.h"
#include "global/io_dist.h"
#include "global/worker.h"
#include "output/tableexport.h"
#include "utils/chrom.h"
#include "output/exporter.h"
#include "utils/matwriter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace PRAXEL {

/* 16-byte aligned block of N values of T; allocation failures name this
 * source */
template <typename T>
static T* alignedOrHalt(size_t N_cnt, int N_line)
{
	size_t N_bytes = ((N_cnt * sizeof(T)) + 15) & ~(size_t)15;
	void* Vp = NULL;
	if (posix_memalign(&Vp, 16, N_bytes ? N_bytes : 16) || !Vp)
		__halt_format("cPPPAnalysisV2", FAIL_MEMALLOC, (int)N_bytes, "analyses/ppp.cpp", N_line);
	return (T*)Vp;
}

/* The range the default text of a range option parses to, as the option
 * parser reads it; the option itself is left as it is */
static xOptRange defaultRange(const char* S_name)
{
	xOption X_o;
	memset(&X_o, 0, sizeof(X_o));
	X_o.S_longName = Xa_defOption[OPTION()->findOption(S_name)].S_longName;
	OPTION()->procRange(&X_o, OPTION()->getDefVal(S_name));
	return X_o.X_range;
}

/* Chromosome class: 1 X, 2 a chromosome named Y..., 0 any other */
static inline int chrClass(int32_t N_chr)
{
	if (N_chr == OPTION()->N_maxAutoChr + 1) return 1;
	return getChrName2(N_chr)[0] == 'Y' ? 2 : 0;
}

cPPPAnalysisV2::cPPPAnalysisV2(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr, char B_flag)
	: cAnalysis(Cp_inpIO), N_excl(0), N_exclNonAuto(0), Na_mark(NULL), Ba_mark(NULL), Ra_impute(NULL),
	N_impute(0), Cp_anaFamStr(Cp_inpFamStr), Ra_ppp(NULL), Ra_pppSqrt(NULL), B_stdNoted(false),
	X_corMaf(OPT_RANGE(cormaf))
{
	(void)B_flag;
	if (OPTION()->isAssigned("founderonly") && OPTION()->isAssigned("usemf"))
		__halt_format("cPPPAnalysisV2", CANT_EXCL_OPT, "--founderonly", "--usemf");
	if (OPTION()->isAssigned("dosage") && OPT_ENABLED(corpearson)) {
		__notice(1, "cPPPAnalysisV2", "--dosage with --corpearson, PPP does not required so pass\n");
		return;
	}
	uint32_t N_v = Cp_IO->sizeVariant();
	Ra_ppp = new (std::nothrow) double[N_v ? N_v : 1];
	if (!Ra_ppp)
		__halt_format("cPPPAnalysisV2", FAIL_MEMALLOC_W_SYSMSG, (int)(sizeof(double) * N_v), "analyses/ppp.cpp",
			__LINE__, strerror(errno));
	Ra_pppSqrt = alignedOrHalt<double>(N_v, __LINE__);
}

cPPPAnalysisV2::~cPPPAnalysisV2()
{
	for (uint32_t i = 0; Ra_impute && i < N_impute; i++) free(Ra_impute[i]);
	delete[] Ra_impute;
	delete[] Ra_ppp;
	free(Ra_pppSqrt);
	free(Na_mark);
	free(Ba_mark);
}

void cPPPAnalysisV2::run()
{
	if (OPTION()->isAssigned("expression")) {
		LOGwarn("cPPPAnalysisV2", "Skip PPP calculation for expression dataset\n");
		return;
	}
	/* The range of frequencies usable for relatedness */
	if (!OPTION()->isAssigned("cormaf")) X_corMaf = defaultRange("cormaf");
	if (!Ra_ppp) return;
	/* The dataset's frequency records before anything is counted: computing
	 * them may flip the genotype codes to the founders' minor allele, and
	 * the frequencies here must count the allele the codes count */
	Cp_IO->getMAF();

	/* Founders without genotype data that a sample with data names as a
	 * parent, by IID */
	for (auto& X_f : Cp_IO->getFamilyData())
		for (xSample* Xp : X_f.second.Xp_founders)
			if (isNamedMissingFounder(Xp)) Xm_misFounder[Xp->S_IID] = Xp;
	__notice(1, "cPPPAnalysisV2", "%d missing founders were found\n", (int)Xm_misFounder.size());

	uint32_t N_v = Cp_IO->sizeVariant();
	if (OPT_ENABLED(usemf)) {
		N_impute = (uint32_t)Xm_misFounder.size();
		Ra_impute = new double*[N_impute ? N_impute : 1]();
		__notice(1, "cPPPAnalysisV2", "--usemf assigned, performing imputation of missing founders...\n");
		int32_t i = 0;
		for (auto& X_m : Xm_misFounder) {
			Ra_impute[i] = alignedOrHalt<double>(N_v, __LINE__);
			memset(Ra_impute[i], 0, sizeof(double) * N_v);
			_doImpute(X_m.second, Ra_impute[i]);
			Xm_imputeIdx[X_m.first] = i;
			i++;
			__notice(0, "cPPPAnalysisV2", "%d/%d missing founders imputed\r", (int)i, (int)N_impute);
		}
		LOGnote("cPPPAnalysisV2", "[%d] missing founders imputed\n", (int)i);
		if ((uint32_t)i != Xm_misFounder.size())
			__halt_format("cPPPAnalysisV2", SYST_INVL_EXPCOUNT, "# of imputed samples", i, "# of missing founders",
				(int)Xm_misFounder.size());
	}

	_doCalcPPP();

	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	if (OPT_ENABLED(verbose)) {
		cTableExporter C_t("ppp", "r", "PPP coefficient", 1, 1, "PPP");
		for (uint32_t j = 0; j < N_v; j++) C_t.writeVariant(&Xa_v[j], Ra_ppp[j]);
	}

	/* Variants usable for relatedness: frequency within --cormaf, autosomal */
	Na_mark = alignedOrHalt<int32_t>(N_v, __LINE__);
	Ba_mark = alignedOrHalt<uint8_t>(N_v, __LINE__);
	memset(Na_mark, 0xff, sizeof(int32_t) * N_v);
	memset(Ba_mark, 0xff, N_v);
	N_excl = N_exclNonAuto = 0;
	int N_auto = OPTION()->N_maxAutoChr;
	const xOptRange& X_rng = X_corMaf;
	for (uint32_t j = 0; j < N_v; j++) {
		bool B_nonAuto = Xa_v[j].N_chr > N_auto;
		if (isInRange(X_rng, Ra_ppp[j]) && !B_nonAuto) continue;
		Na_mark[j] = 0;
		Ba_mark[j] = 0;
		N_excl++;
		if (B_nonAuto) N_exclNonAuto++;
	}
}

void cPPPAnalysisV2::noteVariantUse(const char* S_func, const char* S_what, uint32_t N_total) const
{
	const xOptRange& X_r = X_corMaf;
	char S_rng[96];
	snprintf(S_rng, sizeof(S_rng), "%c%.10g,%.10g%c", X_r.B_includeL ? '[' : '(', X_r.R_s, X_r.R_e,
		X_r.B_includeH ? ']' : ')');
	uint32_t N_used = N_total >= N_excl ? N_total - N_excl : 0;
	LOGnote(S_func, "%s uses [%u] of [%u] variants: the autosomal ones whose allele frequency (PPP) lies in --cormaf %s "
		"([%u] outside it, [%u] not autosomal)\n", S_what, N_used, N_total, S_rng, N_excl - N_exclNonAuto,
		N_exclNonAuto);
}

/*
 * Frequencies
 */

struct xPPPSumShare {
	cIO*			Cp_IO;		/* first: the variant distributor reads it */
	const char*		Ba_incl;	/* per sample: 1 included */
	const int8_t*	Na_cls;		/* per sample: sex class */
	double*			Ra_sum;		/* [class * N_v + j] */
	uint32_t*		Na_cnt;		/* [class * N_v + j], then [3 N_v + j] the
								 * heterozygous calls of the males */
	void*			Xp_packed;	/* packed genotypes: their job (pppPackedRange) */
};

/* The same sums from packed genotypes: per sex class, the counts of the
 * codes over the included samples of the class (each sum is an integer,
 * n1 + 2 n2, which adding the codes one by one gives exactly too) */
struct xPPPPacked {
	const xPackedGeno*	Xp;
	const std::vector<char>*	Ba_rows;	/* per class: the included samples */
	uint32_t			N_v;
	double*				Ra_sum;
	uint32_t*			Na_cnt;
};

static void pppPackedRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xPPPPacked& X = *(xPPPPacked*)Vp;
	std::vector<uint32_t> Na_c(4 * (size_t)(N_e - N_s));
	for (int c = 0; c < 3; c++) {
		packedVariantCounts(*X.Xp, X.Ba_rows[c].data(), N_s, N_e, Na_c.data());
		for (uint32_t j = N_s; j < N_e; j++) {
			const uint32_t* C = &Na_c[4 * (size_t)(j - N_s)];
			X.Ra_sum[(size_t)c * X.N_v + j] = (double)C[1] + 2.0 * C[2];
			X.Na_cnt[(size_t)c * X.N_v + j] = C[0] + C[1] + C[2];
			if (c == 0) X.Na_cnt[3 * (size_t)X.N_v + j] = C[1];
		}
	}
}

/* Sums of the included samples over one chunk of variants */
static int thr_pppSum(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_res;
	xPPPSumShare* Xp = (xPPPSumShare*)Vp_shared;
	uint32_t* Np = (uint32_t*)Vp_data;
	uint32_t N_s0 = Np[0], N_e = Np[1];
	if (Xp->Xp_packed) {
		if (N_e > N_s0) pppPackedRange(N_idx, N_s0, N_e, Xp->Xp_packed);
		return 0;
	}
	cIO* Cp_IO = Xp->Cp_IO;
	uint32_t N_v = Cp_IO->sizeVariant(), N_s = Cp_IO->sizeSample();
	uint8_t** Na_g = Cp_IO->getGenotype();
	float** Fa_d = Cp_IO->getDosage();
	bool B_full = Cp_IO->isFullGeno() != 0;
	for (uint32_t i = 0; i < N_s; i++) {
		if (!Xp->Ba_incl[i]) continue;
		if (Fa_d && !Na_g) {
			/* Dosages are summed without regard to sex */
			double* Ra_s = Xp->Ra_sum + 2 * (size_t)N_v;
			uint32_t* Na_c = Xp->Na_cnt + 2 * (size_t)N_v;
			const float* Fa_r = Fa_d[i];
			for (uint32_t j = N_s0; j < N_e; j++)
				if (Fa_r[j] != -9.0f) {
					Ra_s[j] += Fa_r[j];
					Na_c[j]++;
				}
			continue;
		}
		size_t N_off = (size_t)Xp->Na_cls[i] * N_v;
		double* Ra_s = Xp->Ra_sum + N_off;
		uint32_t* Na_c = Xp->Na_cnt + N_off;
		const uint8_t* Na_r = Na_g[i];
		if (Xp->Na_cls[i] == 0) {
			/* a male: his heterozygous calls counted too */
			uint32_t* Na_h = Xp->Na_cnt + 3 * (size_t)N_v;
			for (uint32_t j = N_s0; j < N_e; j++) {
				uint8_t g = Na_r[j];
				if (g == KORVAN_MISGENO) continue;
				Ra_s[j] += g;
				Na_c[j]++;
				Na_h[j] += g == 1;
			}
		} else if (B_full)
			for (uint32_t j = N_s0; j < N_e; j++) {
				Ra_s[j] += Na_r[j];
				Na_c[j]++;
			}
		else
			for (uint32_t j = N_s0; j < N_e; j++) {
				uint8_t g = Na_r[j];
				if (g == KORVAN_MISGENO) continue;
				Ra_s[j] += g;
				Na_c[j]++;
			}
	}
	return 0;
}

/* The value of a sample at variant j (genotype, or dosage without
 * genotypes), -9 when missing */
static inline double sampleValue(cIO* Cp_IO, uint32_t N_row, uint32_t j)
{
	uint8_t** Na_g = Cp_IO->getGenotype();
	if (Na_g) {
		uint8_t g = Na_g[N_row][j];
		return g == KORVAN_MISGENO ? -9.0 : (double)g;
	}
	float** Fa_d = Cp_IO->getDosage();
	return Fa_d ? (double)Fa_d[N_row][j] : -9.0;
}

/* Variants per step of the passes over a few sample rows */
static const uint32_t PPP_ROW_STEP = 4096;

/* The genotype codes of the data rows Na_row[0 .. N_r) at the variants
 * [j0, j1): row r's code of variant j at Na_out[r (j1 - j0) + j - j0],
 * out of the matrix or, without one, the packed genotypes (so that a few
 * rows never make the matrix) */
static void gatherRows(cIO* Cp_IO, const uint32_t* Na_row, uint32_t N_r, uint32_t j0, uint32_t j1,
	uint8_t* Na_out)
{
	size_t L = j1 - j0;
	uint8_t** Na_g = Cp_IO->peekGenotype();
	if (Na_g) {
		for (uint32_t r = 0; r < N_r; r++) memcpy(Na_out + r * L, Na_g[Na_row[r]] + j0, L);
		return;
	}
	const xPackedGeno& P = *Cp_IO->getPacked();
	for (uint32_t j = j0; j < j1; j++) {
		/* the code of each two-bit field through the variant's swap flag */
		const bool B_sw = P.Ba_swap[j] != 0;
		const uint8_t Na_c[4] = { (uint8_t)(B_sw ? 0 : 2), KORVAN_MISGENO, 1, (uint8_t)(B_sw ? 2 : 0) };
		const uint8_t* Na_b = P.Na + (size_t)j * P.N_blk;
		for (uint32_t r = 0; r < N_r; r++) {
			uint32_t i = Na_row[r];
			Na_out[r * L + (j - j0)] = Na_c[(Na_b[i >> 2] >> (2 * (i & 3))) & 3];
		}
	}
}

void cPPPAnalysisV2::_doCalcPPP()
{
	uint32_t N_v = Cp_IO->sizeVariant(), N_s = Cp_IO->sizeSample();
	std::vector<double> Ra_sum(3 * (size_t)N_v, 0.0);
	std::vector<uint32_t> Na_cnt(4 * (size_t)N_v, 0);
	std::vector<char> Ba_incl(N_s, 0);
	std::vector<int8_t> Na_cls(N_s, 2);
	char* Ba_fnd = Cp_IO->getIsFounder();
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	bool B_all = OPT_ENABLED(empiall) != 0;
	for (uint32_t i = 0; i < N_s; i++) {
		Ba_incl[i] = B_all || (Ba_fnd && Ba_fnd[i]);
		int8_t N_sex = Xa_s[i]->N_sex;
		Na_cls[i] = N_sex == 1 ? 0 : (N_sex == 2 ? 1 : 2);
	}
	uint32_t N_incl = 0;
	for (uint32_t i = 0; i < N_s; i++) N_incl += Ba_incl[i] ? 1 : 0;
	if (N_s && !N_incl)
		warnEmptyResult("cPPPAnalysisV2", "No sample counts in the founder allele frequencies: none of the [%u] "
			"samples is a founder (each has a parent in the dataset; the founders were left out by a filter), "
			"so every frequency is the prior 0.5 alone and the relatedness and the analyses built on it carry "
			"nothing; give --empiall to count every sample, or keep the founders\n", N_s);
	xPPPSumShare X_sh = { Cp_IO, Ba_incl.data(), Na_cls.data(), Ra_sum.data(), Na_cnt.data(), NULL };
	std::vector<char> Ba_rows[3];
	xPPPPacked X_pk = { Cp_IO->getPacked(), Ba_rows, N_v, Ra_sum.data(), Na_cnt.data() };
	if (X_pk.Xp) {
		for (int c = 0; c < 3; c++) {
			Ba_rows[c].assign(N_s, 0);
			for (uint32_t i = 0; i < N_s; i++) Ba_rows[c][i] = Ba_incl[i] && Na_cls[i] == c;
		}
		X_sh.Xp_packed = &X_pk;
	}
	if (usePool(N_v))
		WORKER()->run(thr_pppSum, forVariant_equal, &X_sh, NULL, 3 * sizeof(uint32_t));
	else {
		uint32_t Na_rng[3] = { 0, N_v, 0 };
		thr_pppSum(0, &X_sh, Na_rng, NULL);
	}
	__notice(1, "cPPPAnalysisV2", "Sample-wise sum calculated\n");

	/* Family terms (--usemf): fn is the same for every variant, fs the
	 * (1 - d)-weighted sum of the members with data */
	double R_fn = 0;
	std::vector<double> Ra_fs(N_v, 0.0);
	if (OPT_ENABLED(usemf))
		for (auto& X_nf : Cp_anaFamStr->getNucFamData()) _calcPPPcontribution(N_v, X_nf.second, R_fn, Ra_fs.data());
	for (uint32_t j = 0; j < N_v; j++) {
		if (j && j % 1000 == 0) __notice(0, "cPPPAnalysisV2", "%d/%d PPPs were processed\r", (int)j, (int)N_v);
		const double* S = &Ra_sum[j];
		const uint32_t* C = &Na_cnt[j];
		double R_A, R_N, R_m;
		/* a male carries one copy of X and Y: his call (coded 0/2) counts
		 * one copy of one, a heterozygous call of his none (PLINK's rule) */
		const uint32_t N_mh = C[3 * (size_t)N_v];
		const double R_mA = (S[0] - N_mh) / 2.0, R_mN = (double)C[0] - N_mh;
		switch (chrClass(Cp_IO->getVariant()[j].N_chr)) {
		case 1:
			R_A = R_mA + S[N_v];
			R_N = R_mN + 2.0 * C[N_v];
			R_m = 1;
			break;
		case 2:
			R_A = R_mA;
			R_N = R_mN;
			R_m = 1;
			break;
		default:
			R_A = S[0] + S[N_v] + S[2 * (size_t)N_v];
			R_N = 2.0 * ((double)C[0] + C[N_v] + C[2 * (size_t)N_v]);
			R_m = 2;
		}
		double p = (R_A + 0.5 + Ra_fs[j]) / (R_N + 1.0 + R_fn);
		Ra_ppp[j] = p;
		Ra_pppSqrt[j] = sqrt(R_m * p * (1.0 - p));
	}
	__notice(1, "cPPPAnalysisV2", "%d/%d PPPs were processed\n", (int)N_v, (int)N_v);
}

/* Adds one nuclear family's terms for every variant: R_fn once, and the
 * weighted values of its members with data into Ra_fs[0..N_v) */
void cPPPAnalysisV2::_calcPPPcontribution(uint32_t N_v, xNucFamily& X_nf, double& R_fn, double* Ra_fs)
{
	xSample* F = X_nf.Xp_pat;
	xSample* M = X_nf.Xp_mat;
	if (!F || !M) return;
	if (!F->B_isMissing && !M->B_isMissing) return;
	/* Both parents must be founders */
	if (F->Xp_pat || F->Xp_mat || M->Xp_pat || M->Xp_mat) return;
	int N_kids = 0;
	for (xSample* Xp : X_nf.Xp_childs) N_kids += !Xp->B_isMissing;
	int c = 2 - (F->B_isMissing ? 1 : 0) - (M->B_isMissing ? 1 : 0) + N_kids;
	if (c == 0) return;
	double d;
	if (c % 2) {
		double h = (double)(c / 2);
		d = h / (1.0 + h);
	} else
		d = (double)(c - 1) / (double)(c + 1);
	R_fn += 1.0 + d;
	std::vector<xSample*> Xa_mem;
	if (!F->B_isMissing) Xa_mem.push_back(F);
	else if (!M->B_isMissing) Xa_mem.push_back(M);
	for (xSample* Xp : X_nf.Xp_childs)
		if (!Xp->B_isMissing) Xa_mem.push_back(Xp);
	if (!Cp_IO->hasGenotypes()) {
		for (xSample* Xp : Xa_mem) {
			if (Xp->N_idx < 0) continue;
			for (uint32_t j = 0; j < N_v; j++) {
				double g = sampleValue(Cp_IO, (uint32_t)Xp->N_idx, j);
				if (g != -9.0) Ra_fs[j] += (1.0 - d) * g;
			}
		}
		return;
	}
	/* Genotype calls: the members' rows a step of variants at a time; each
	 * variant still takes the members in order */
	std::vector<uint32_t> Na_row;
	for (xSample* Xp : Xa_mem)
		if (Xp->N_idx >= 0) Na_row.push_back((uint32_t)Xp->N_idx);
	if (Na_row.empty()) return;
	std::vector<uint8_t> Na_buf(Na_row.size() * (size_t)std::min(N_v, PPP_ROW_STEP));
	for (uint32_t j0 = 0; j0 < N_v; j0 += PPP_ROW_STEP) {
		uint32_t j1 = std::min(N_v, j0 + PPP_ROW_STEP);
		size_t L = j1 - j0;
		gatherRows(Cp_IO, Na_row.data(), (uint32_t)Na_row.size(), j0, j1, Na_buf.data());
		for (size_t r = 0; r < Na_row.size(); r++) {
			const uint8_t* Na_g = Na_buf.data() + r * L;
			for (uint32_t j = j0; j < j1; j++) {
				uint8_t g = Na_g[j - j0];
				if (g != KORVAN_MISGENO) Ra_fs[j] += (1.0 - d) * (double)g;
			}
		}
	}
}

/* Imputed genotypes of the missing founder S from its children (and their
 * other parent) in the nuclear families S heads */
void cPPPAnalysisV2::_doImpute(xSample* S, double* Ra_row)
{
	if (!S->B_isMissing)
		__halt_format("_doImpute", SYST_INVL_MISSFOUNDER, S->S_FIID.c_str(), S->S_IID.c_str());
	uint32_t N_v = Cp_IO->sizeVariant();
	std::vector<double> Ra_E(N_v, 0.0);
	std::vector<uint32_t> Na_n(N_v, 0);
	std::vector<int8_t> Na_cls(N_v);
	for (uint32_t j = 0; j < N_v; j++) Na_cls[j] = (int8_t)chrClass(Cp_IO->getVariant()[j].N_chr);
	bool B_male = S->N_sex == 1;
	/* The children with data of the families S heads, in family and child
	 * order, each with its family's other parent (-1: none with data) */
	struct xKid { uint32_t N_row; int32_t N_other; bool B_son; };
	std::vector<xKid> Xa_kid;
	for (auto& X_it : Cp_anaFamStr->getNucFamData()) {
		xNucFamily& X_nf = X_it.second;
		if (X_nf.Xp_pat != S && X_nf.Xp_mat != S) continue;
		int32_t N_other = -1;
		if (X_nf.Xp_mat && X_nf.Xp_mat->N_idx >= 0) N_other = X_nf.Xp_mat->N_idx;
		else if (X_nf.Xp_pat && X_nf.Xp_pat->N_idx >= 0) N_other = X_nf.Xp_pat->N_idx;
		for (xSample* Xp_c : X_nf.Xp_childs) {
			if (Xp_c->B_isMissing) continue;
			if (Xp_c->N_idx < 0)
				__halt_format("_doImpute", SYST_NULL_CHILDGENO, Xp_c->S_FIID.c_str(), Xp_c->S_IID.c_str(),
					X_nf.Xp_pat ? X_nf.Xp_pat->S_IID.c_str() : "", X_nf.Xp_mat ? X_nf.Xp_mat->S_IID.c_str() : "");
			Xa_kid.push_back({ (uint32_t)Xp_c->N_idx, N_other, Xp_c->N_sex == 1 });
		}
	}
	/* The term of a child's value g with the other parent's o at variant j
	 * (-9 missing: a missing value of the other parent counts as no other
	 * parent) */
	auto addTerm = [&](uint32_t j, double g, double o, bool B_son) {
		if (g == -9.0) return;
		bool B_o = o != -9.0;
		double R_t;
		switch (Na_cls[j]) {
		case 1:
			if (B_male) {
				if (B_son) return;
				R_t = B_o ? 2 * g - o : g / 2;
			} else
				R_t = B_o ? 2 * g - o : g;
			break;
		case 2:
			if (!B_male || !B_son) return;
			R_t = g;
			break;
		default:
			R_t = B_o ? 2 * g - o : g;
		}
		Ra_E[j] += R_t;
		Na_n[j]++;
	};
	if (!Cp_IO->hasGenotypes()) {
		for (const xKid& K : Xa_kid)
			for (uint32_t j = 0; j < N_v; j++) {
				double g = sampleValue(Cp_IO, K.N_row, j);
				if (g == -9.0) continue;
				addTerm(j, g, K.N_other >= 0 ? sampleValue(Cp_IO, (uint32_t)K.N_other, j) : -9.0, K.B_son);
			}
	} else if (!Xa_kid.empty()) {
		/* Genotype calls: the rows of each child and its other parent (row
		 * 2 k and 2 k + 1) a step of variants at a time; each variant still
		 * takes the children in order */
		std::vector<uint32_t> Na_row;
		for (const xKid& K : Xa_kid) {
			Na_row.push_back(K.N_row);
			Na_row.push_back(K.N_other >= 0 ? (uint32_t)K.N_other : K.N_row);
		}
		std::vector<uint8_t> Na_buf(Na_row.size() * (size_t)std::min(N_v, PPP_ROW_STEP));
		auto value = [](uint8_t x) { return x == KORVAN_MISGENO ? -9.0 : (double)x; };
		for (uint32_t j0 = 0; j0 < N_v; j0 += PPP_ROW_STEP) {
			uint32_t j1 = std::min(N_v, j0 + PPP_ROW_STEP);
			size_t L = j1 - j0;
			gatherRows(Cp_IO, Na_row.data(), (uint32_t)Na_row.size(), j0, j1, Na_buf.data());
			for (size_t k = 0; k < Xa_kid.size(); k++) {
				const uint8_t* Na_c = Na_buf.data() + 2 * k * L;
				const uint8_t* Na_o = Na_c + L;
				for (uint32_t j = j0; j < j1; j++)
					addTerm(j, value(Na_c[j - j0]), Xa_kid[k].N_other >= 0 ? value(Na_o[j - j0]) : -9.0,
						Xa_kid[k].B_son);
			}
		}
	}
	for (uint32_t j = 0; j < N_v; j++) Ra_row[j] = Na_n[j] ? Ra_E[j] / Na_n[j] : -9.0;
}

/*
 * Standardisation
 */

struct xNrmShare {
	cIO*			Cp_IO;		/* first: the sample distributor reads it */
	cPPPAnalysisV2*	Cp_ppp;
	float**			Fa_out;
};

/* One sample row: z = (x - 2p) / sd on usable variants, 0 for a missing x */
static void normalizeRow(cIO* Cp_IO, cPPPAnalysisV2* Cp_ppp, uint32_t i, float* Fa_row)
{
	uint32_t N_v = Cp_IO->sizeVariant();
	const double* Ra_p = Cp_ppp->getPPP();
	const double* Ra_sd = Cp_ppp->getPPPsqrt();
	const uint8_t* Ba_m = Cp_ppp->getPPPmaskByte();
	uint8_t** Na_g = Cp_IO->getGenotype();
	float** Fa_d = Cp_IO->getDosage();
	if (Na_g) {
		const uint8_t* Na_r = Na_g[i];
		bool B_full = Cp_IO->isFullGeno() != 0;
		for (uint32_t j = 0; j < N_v; j++) {
			if (!Ba_m[j]) continue;
			uint8_t x = Na_r[j];
			if (!B_full && x == KORVAN_MISGENO) continue;
			Fa_row[j] = (float)(((double)x - 2.0 * Ra_p[j]) / Ra_sd[j]);
		}
	} else if (Fa_d) {
		const float* Fa_r = Fa_d[i];
		for (uint32_t j = 0; j < N_v; j++) {
			if (!Ba_m[j] || Fa_r[j] == -9.0f) continue;
			Fa_row[j] = (float)(((double)Fa_r[j] - 2.0 * Ra_p[j]) / Ra_sd[j]);
		}
	}
}

static int thr_normalize(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_res;
	xNrmShare* Xp = (xNrmShare*)Vp_shared;
	uint32_t i = *(uint32_t*)Vp_data;
	normalizeRow(Xp->Cp_IO, Xp->Cp_ppp, i, Xp->Fa_out[i]);
	return 0;
}

void cPPPAnalysisV2::normalize(float** Fa_out)
{
	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	/* Without frequencies (expression data, or --dosage with --corpearson)
	 * there is nothing to standardise with */
	if (!Ra_ppp || !Ba_mark)
		__halt("normalize", "SYSERR: Standardised genotypes need the founder allele frequencies");
	if (!usePool())
		for (uint32_t i = 0; i < N_s; i++) {
			normalizeRow(Cp_IO, this, i, Fa_out[i]);
			if (i % 100 == 0) __notice(0, "normalize", "%d/%d samples were normalized\r", (int)i, (int)N_s);
		}
	else {
		xNrmShare X_sh = { Cp_IO, this, Fa_out };
		WORKER()->run(thr_normalize, forAllSample_anaXthr, &X_sh, NULL, sizeof(uint32_t));
	}
	__notice(1, "normalize", "%d/%d samples were normalized\n", (int)N_s, (int)N_s);
	if (OPT_ENABLED(makenrm)) exportMatrix(cExporter::summon("nrm"), Fa_out, N_s, N_v, NULL, NULL, 20, NULL);
}

void pppNormalize(void* Cp_ppp, float** Fa_out)
{
	((cPPPAnalysisV2*)Cp_ppp)->normalize(Fa_out);
}

const double* pppGetSD(void* Cp_ppp)
{
	const double* Ra_sd = ((cPPPAnalysisV2*)Cp_ppp)->getPPPsqrt();
	if (!Ra_sd) __halt("getWeight", "SYSERR: No genotype standard deviation from the PPP analysis");
	return Ra_sd;
}

} // namespace PRAXEL
