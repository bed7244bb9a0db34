// Simple quasi-likelihood score test (see analyses/qls.h).
//
// The projected phenotype w is spread over the dataset's data rows (0 for
// a sample without phenotype), so that w . g of a variant is one pass over
// its contiguous row of codes: the codes 0, 1, 2 weigh w, a missing code
// weighs w times 2 x the all-sample frequency.  On Y only the males take
// part, as with --avail: the projection over them (made once), the
// variance of their 0/2 calls.
#include "analyses/qls.h"
#include "analyses/emai.h"
#include "analyses/ppp.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_sexchr.h"
#include "global/option.h"
#include "output/tableexport.h"
#include "utils/chrom.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/timer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace PRAXEL {

double qlsProject(double** Ra_kinv, const double* Ra_y, uint32_t N, double* Ra_w)
{
	if (!N) return 0.0;
	if (!Ra_kinv) {
		/* P = I - 1 1' / N: w = y - mean(y) */
		double R_m = 0;
		for (uint32_t i = 0; i < N; i++) R_m += Ra_y[i];
		R_m /= N;
		double R_q = 0;
		for (uint32_t i = 0; i < N; i++) {
			Ra_w[i] = Ra_y[i] - R_m;
			R_q += Ra_w[i] * Ra_y[i];
		}
		return R_q;
	}
	/* a = K^-1 1, b = K^-1 y; w = b - a (1'b) / (1'a) */
	std::vector<double> Ra_one(N, 1.0), Ra_a(N);
	sseVpS(Ra_one.data(), N, Ra_kinv, N, (const double*)NULL, Ra_a.data());
	sseVpS(Ra_y, N, Ra_kinv, N, (const double*)NULL, Ra_w);
	double R_1a = 0, R_1b = 0;
	for (uint32_t i = 0; i < N; i++) {
		R_1a += Ra_a[i];
		R_1b += Ra_w[i];
	}
	double R_f = R_1b / R_1a, R_q = 0;
	for (uint32_t i = 0; i < N; i++) {
		Ra_w[i] -= Ra_a[i] * R_f;
		R_q += Ra_w[i] * Ra_y[i];
	}
	return R_q;
}

void qlsStat(double R_wg, double R_p, double R_q, double* Rp_stat, double* Rp_pval)
{
	double R_v = 2.0 * R_p * (1.0 - R_p) * R_q;
	if (!(R_p > 0.0 && R_p < 1.0) || !(R_q > 0.0) || !(R_v > 0.0) || std::isnan(R_wg)) {
		*Rp_stat = *Rp_pval = KORVAN_NAN;
		return;
	}
	double R_s = R_wg / sqrt(R_v);
	*Rp_stat = R_s;
	*Rp_pval = PVnorm2Cell(R_s);
}

cQlsAnalysis::cQlsAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cAnalysis* Cp_inpCorr)
	: cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr), Cp_anaPPP(Cp_inpPPP), Ba_avail(NULL), Ra_y(NULL), N_avail(0),
	R_geneMiss(OPTION()->isAssigned("genemiss") ? OPT_REAL(genemiss) : atof(OPTION()->getDefVal("genemiss")))
{
	if (!OPTION()->isAssigned("blup"))
		__notice(1, "cQlsAnalysis", "--blup is not assigned, assume it is integrated into phenotype\n");
	Ba_avail = Cp_IO->getAvailPheno(&N_avail, &Ra_y);
	__notice(1, "cQlsAnalysis", "%d samples will include to QLS analysis\n", (int)N_avail);
}

cQlsAnalysis::~cQlsAnalysis()
{
	delete[] Ba_avail;
	free(Ra_y);
}

void cQlsAnalysis::run()
{
	if (indepInEffect() || !N_avail) runWith(NULL);
	else {
		if (!Cp_anaCorr) __halt_format("cQlsAnalysis::run", SYST_NULL_INPUT, "relatedness");
		runWith(getFullCorMat(Cp_anaCorr));
	}
}

namespace {

/* K^-1 over the listed data rows (lower triangle of order n); halts when
 * no inverse is obtained */
cSymMatrix* invertSubset(double** Ra_cor, const std::vector<uint32_t>& Na_rows)
{
	uint32_t n = (uint32_t)Na_rows.size();
	cSymMatrix M_k(n);
	double** Ra_k = M_k.get();
	for (uint32_t a = 0; a < n; a++) {
		const double* Ra_r = Ra_cor[Na_rows[a]];
		for (uint32_t b = 0; b <= a; b++) Ra_k[a][b] = Ra_r[Na_rows[b]];
	}
	cSymMatrix* Mp_inv = M_k.inv();
	if (!Mp_inv->row()) {
		delete Mp_inv;
		__halt("cQlsAnalysis::run", "Failed to get an inverse of sample relatedness");
	}
	return Mp_inv;
}

/* q of a chromosome on which the samples flagged in Ba_hap carry one copy
 * (coded 0/2, of variance 4 f (1 - f), twice a diploid call's): the
 * variance of w . g over 2 f (1 - f), w' S K S w with S = sqrt(2) for a
 * flagged sample and 1 for another, over the data rows Na_rows of w (K =
 * I under --indep) */
double haploidQ(double** Ra_cor, const double* Ra_w, const uint32_t* Na_rows, const uint8_t* Ba_hap, uint32_t n)
{
	std::vector<double> Ra_s(n);
	for (uint32_t a = 0; a < n; a++) Ra_s[a] = Ra_w[a] * (Ba_hap[a] ? M_SQRT2 : 1.0);
	double R_q = 0;
	for (uint32_t a = 0; a < n; a++) {
		if (!Ra_cor) { R_q += Ra_s[a] * Ra_s[a]; continue; }
		const double* Ra_r = Ra_cor[Na_rows[a]];
		double R_d = 0;
		for (uint32_t b = 0; b < n; b++) R_d += Ra_r[Na_rows[b]] * Ra_s[b];
		R_q += Ra_s[a] * R_d;
	}
	return R_q;
}

} // namespace

void cQlsAnalysis::runWith(double** Ra_cor)
{
	/* No sample with the phenotype: an error of the input, not an empty result */
	if (!N_avail) __halt("cQlsAnalysis::run", "No sample in analysis, cannot perform (every sample misses the phenotype)");
	bool B_time = OPT_ENABLED(time) != 0, B_avail = OPT_ENABLED(avail) != 0;
	bool B_indep = !Ra_cor;
	cTableExporter* Cp_out = B_time
		? new cTableExporter("simple.qls.res", "srp", "Simple QLS result", 1, 3, "TIME", "STAT", "P_QLS")
		: new cTableExporter("simple.qls.res", "rp", "Simple QLS result", 1, 2, "STAT", "P_QLS");

	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant(), N = N_avail;
	std::vector<uint32_t> Na_av;
	for (uint32_t i = 0; i < N_s; i++)
		if (Ba_avail[i]) Na_av.push_back(i);

	/* a phenotype with one value has no variance for the statistic to
	 * divide by (q is rounding noise then) */
	{
		std::vector<double> Ra_one(N, 1.0);
		double* Ra_x = Ra_one.data();
		std::vector<_xPheno>& Xa_p = Cp_IO->getPhenoInfo();
		haltExactFit(Cp_IO, &Ra_x, 1, N, Ra_y, Xa_p.empty() ? "" : Xa_p[0].S_name.c_str(), "cQlsAnalysis::run");
	}

	/* K^-1, w and q, once */
	cSymMatrix* Mp_kinv = B_indep ? NULL : invertSubset(Ra_cor, Na_av);
	std::vector<double> Ra_w(N);
	double R_q = qlsProject(Mp_kinv ? Mp_kinv->get() : NULL, Ra_y, N, Ra_w.data());
	delete Mp_kinv;

	/* w by data row; the males among the analysed samples (the only ones
	 * that carry Y) */
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	std::vector<double> Ra_wRow(N_s, 0.0);
	for (uint32_t i = 0; i < N; i++) Ra_wRow[Na_av[i]] = Ra_w[i];
	std::vector<uint8_t> Ba_male(N);
	for (uint32_t i = 0; i < N; i++) Ba_male[i] = carriesClass(2, Xa_s[Na_av[i]]->N_sex) ? 1 : 0;
	/* the projection over the analysed males, made at the first Y variant
	 * that uses every one of them */
	std::vector<double> Ra_wMale;
	double R_qMale = 0;
	/* X: a male's calls are coded 0/2, so q over every analysed sample
	 * with the males' variance (made at the first X variant); MT: every
	 * sample carries one copy, the variance twice the diploid one */
	double R_qX = -1;
	std::vector<uint8_t> Ba_hapA;

	_xMaf* Xa_m = Cp_IO->getMAF();
	const double* Ra_p = Cp_anaPPP->getPPP();
	double** Ra_imp = Cp_IO->getImputeGeno();
	float** Fa_dos = OPTION()->isAssigned("dosage") ? Cp_IO->getDosage() : NULL;
	bool B_codes = Cp_IO->hasGenotypes() && N_s;
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	int N_xChr = OPTION()->N_maxAutoChr + 1;
	double R_gate = R_geneMiss;
	bool B_remna = OPT_ENABLED(remna) != 0, B_range = OPTION()->isAssigned("pvalrange");

	/* --avail: per-variant buffers of the samples used */
	std::vector<uint32_t> Na_use;
	std::vector<double> Ra_ya, Ra_wa, Ra_ga;
	Na_use.reserve(N);
	Ra_ga.reserve(N);

	cVariantBlock C_t(Cp_IO, B_codes ? KORVAN_VBLOCK : 16);
	cTimer C_tm;
	for (uint32_t v0 = 0; v0 < N_v; v0 += C_t.capacity()) {
		uint32_t N_b = std::min(C_t.capacity(), N_v - v0);
		if (B_codes) C_t.load(v0, N_b);
		for (uint32_t k = 0; k < N_b; k++) {
			uint32_t v = v0 + k;
			if (B_time) C_tm.start();
			const xVariant& X_v = Xa_v[v];
			const uint8_t* Na_g = B_codes ? C_t.codes(k) : NULL;
			double R_stat = KORVAN_NAN, R_pv = KORVAN_NAN;
			const bool B_y = X_v.N_chr != N_xChr && getChrName2(X_v.N_chr)[0] == 'Y';
			const int N_kind = chrKindOf(X_v.N_chr);
			const bool B_x = X_v.N_chr == N_xChr;
			if (B_x && R_qX < 0) R_qX = haploidQ(Ra_cor, Ra_w.data(), Na_av.data(), Ba_male.data(), N);
			if (B_avail || B_y) {
				/* the available samples whose genotype is known: a call, or
				 * without calls an imputed value or a dosage that is not
				 * missing.  On Y the males only, whatever the mode (without
				 * --avail a missing call is 2 x the frequency, and the
				 * variant passes the --genemiss gate over the males) */
				Na_use.clear();
				Ra_ga.clear();
				uint32_t N_male = 0, N_mis = 0;
				for (uint32_t i = 0; i < N; i++) {
					uint32_t r = Na_av[i];
					double x;
					if (B_y && !Ba_male[i]) continue;
					N_male++;
					if (Na_g) {
						if (Na_g[r] == KORVAN_MISGENO) {
							N_mis++;
							if (B_avail) continue;
							x = 2.0 * Xa_m[v].R_allMaf;
						} else x = Na_g[r];
					} else if (Ra_imp) x = Ra_imp[v][r];
					else if (Fa_dos) {
						if (Fa_dos[r][v] == -9.0f) continue;
						x = Fa_dos[r][v];
					} else break;
					Na_use.push_back(i);
					Ra_ga.push_back(x);
				}
				uint32_t n = (uint32_t)Na_use.size();
				/* R_qv: q with the variance of the calls as coded */
				double R_wg = 0, R_qa = R_q, R_qv = B_x ? R_qX : (N_kind == CHRK_MT ? 2.0 * R_q : R_q);
				/* one genotype over the samples used: no test */
				bool B_var = false;
				for (uint32_t j = 1; j < n && !B_var; j++) B_var = Ra_ga[j] != Ra_ga[0];
				if (!B_var) n = 0;
				if (!B_avail && N_male && (double)N_mis / N_male > R_gate) n = 0;
				if (n == N) {
					for (uint32_t i = 0; i < N; i++) R_wg += Ra_w[i] * Ra_ga[i];
				} else if (n && n == N_male && !Ra_wMale.empty()) {
					/* the projection over every analysed male, made once */
					R_qa = R_qMale;
					for (uint32_t j = 0; j < n; j++) R_wg += Ra_wMale[j] * Ra_ga[j];
				} else if (n) {
					Ra_ya.resize(n);
					Ra_wa.resize(n);
					std::vector<uint32_t> Na_rows(n);
					for (uint32_t j = 0; j < n; j++) {
						Ra_ya[j] = Ra_y[Na_use[j]];
						Na_rows[j] = Na_av[Na_use[j]];
					}
					cSymMatrix* Mp_a = B_indep ? NULL : invertSubset(Ra_cor, Na_rows);
					R_qa = qlsProject(Mp_a ? Mp_a->get() : NULL, Ra_ya.data(), n, Ra_wa.data());
					delete Mp_a;
					for (uint32_t j = 0; j < n; j++) R_wg += Ra_wa[j] * Ra_ga[j];
					if (B_x) {
						Ba_hapA.resize(n);
						for (uint32_t j = 0; j < n; j++) Ba_hapA[j] = Ba_male[Na_use[j]];
						R_qv = haploidQ(Ra_cor, Ra_wa.data(), Na_rows.data(), Ba_hapA.data(), n);
					} else R_qv = N_kind == CHRK_MT ? 2.0 * R_qa : R_qa;
					if (B_y && n == N_male) {
						Ra_wMale.assign(Ra_wa.begin(), Ra_wa.begin() + n);
						R_qMale = R_qa;
					}
				}
				if (n && B_y) {
					/* a male's call is 0 or 2: its variance is 4 f (1 - f),
					 * f the frequency of the males' values, twice that of a
					 * diploid call at f */
					double R_s = 0;
					for (uint32_t j = 0; j < n; j++) R_s += Ra_ga[j];
					qlsStat(R_wg, R_s / (2.0 * n), 2.0 * R_qa, &R_stat, &R_pv);
				} else if (n) qlsStat(R_wg, Ra_p[v], R_qv, &R_stat, &R_pv);
			} else {
				/* missing rate over the dataset's samples */
				double R_rate = 0;
				if (Na_g) {
					uint32_t N_mis = 0;
					for (uint32_t r = 0; r < N_s; r++) N_mis += Na_g[r] == KORVAN_MISGENO;
					R_rate = (double)N_mis / N_s;
				}
				/* the same genotype in every analysed sample with a call
				 * (or every value, for imputed genotypes and dosages) is
				 * collinear with the mean P removes: no test */
				bool B_var = false;
				{
					double R_g0 = KORVAN_NAN;
					for (uint32_t i = 0; i < N && !B_var; i++) {
						uint32_t r = Na_av[i];
						double x;
						if (Ra_imp) x = Ra_imp[v][r];
						else if (Fa_dos) {
							if (Fa_dos[r][v] == -9.0f) continue;
							x = Fa_dos[r][v];
						} else if (Na_g) {
							if (Na_g[r] == KORVAN_MISGENO) continue;
							x = Na_g[r];
						} else break;
						if (std::isnan(R_g0)) R_g0 = x;
						else B_var = x != R_g0;
					}
				}
				if (R_rate <= R_gate && B_var) {
					double R_wg = 0;
					if (Ra_imp) {
						const double* Ra_g = Ra_imp[v];
						for (uint32_t i = 0; i < N; i++) R_wg += Ra_w[i] * Ra_g[Na_av[i]];
					} else if (Fa_dos) {
						for (uint32_t i = 0; i < N; i++) {
							float F_g = Fa_dos[Na_av[i]][v];
							R_wg += F_g == -9.0f ? 0.0 : Ra_w[i] * F_g;
						}
					} else if (Na_g) {
						/* codes 0, 1, 2 by value, a missing one (low bits 3)
						 * by 2 x the frequency (on X too: a male's calls are
						 * coded 0/2, a sample of unknown sex is diploid) */
						static const double Ra_lut[4] = { 0.0, 1.0, 2.0, 0.0 };
						double R_known = 0, R_mis = 0;
						for (uint32_t r = 0; r < N_s; r++) {
							uint8_t c = Na_g[r];
							R_known += Ra_wRow[r] * Ra_lut[c & 3];
							R_mis += c == KORVAN_MISGENO ? Ra_wRow[r] : 0.0;
						}
						R_wg = R_known + R_mis * 2.0 * Xa_m[v].R_allMaf;
					}
					qlsStat(R_wg, Ra_p[v], B_x ? R_qX : (N_kind == CHRK_MT ? 2.0 * R_q : R_q), &R_stat, &R_pv);
				}
			}
			if ((B_remna && std::isnan(R_pv)) || (B_range && !pvalInRange(OPT_RANGE(pvalrange), R_pv))) continue;
			if (B_time) Cp_out->writeVariant(&X_v, C_tm.getReadable(), R_stat, R_pv);
			else Cp_out->writeVariant(&X_v, R_stat, R_pv);
		}
	}
	delete Cp_out;
}

} // namespace PRAXEL
