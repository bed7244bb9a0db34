// Rare-variant TDT and family-based SKAT per gene (see analyses/rvtdt.h).
//
// Genotypes: per gene the codes of its variants are gathered once into a
// position-major tile (one row of data-row codes per position) through the
// variant blocks, and every trio reads its members' codes from that tile.
#include "analyses/rvtdt.h"
#include "analyses/famstr.h"
#include "analyses/fbskat.h"
#include "analyses/setmgr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/settings_genetest.h"
#include "output/exporter.h"
#include "utils/stat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PRAXEL {

/*
 * Burdens
 */

static inline double transmitted(double y, bool B_countDeNovo)
{
	// Values from 100 up carry a de novo mark on top of the allele count. Counting de novo alleles
	// removes only the mark, otherwise the allele goes too: 101 becomes 1 or 0.
	if (y >= 100) return B_countDeNovo ? y - 100 : y - 101;
	return y;
}

static inline double upperNormal(double z)
{
	return pnorm(z, 0.0, 1.0, 0, 0);
}

// Compares the weighted untransmitted sum A with the transmitted sum B, once over alleles and once
// over per-trio shares. A = 1 and B = 3 give an allele z of (3 - 1) / sqrt(4) = 1. Ra_U and Ra_T
// hold one row of n positions per trio. A statistic whose denominator is 0 keeps z = 0 and p =
// KORVAN_INF, which putStat() prints as NA.
xRvAgg rvAggregate(const double* Ra_U, const double* Ra_T, uint32_t N, uint32_t n,
	const char* Ba_mask, const double* Ra_w, bool B_countDeNovo, bool B_rawSum)
{
	xRvAgg X = { 0, 0, KORVAN_INF, KORVAN_INF };
	if (!N || !n) return X;
	double A = 0, B = 0, SU = 0, ST = 0;
	for (uint32_t i = 0; i < N; i++) {
		const double* x = Ra_U + (size_t)i * n;
		const double* t = Ra_T + (size_t)i * n;
		double Ai = 0, Bi = 0, Ci = 0, Di = 0;
		for (uint32_t j = 0; j < n; j++) {
			if (!Ba_mask[j]) continue;
			double y = transmitted(t[j], B_countDeNovo);
			Ai += Ra_w[j] * x[j];
			Bi += Ra_w[j] * y;
			// The floored sums Ci and Di feed only the trio shares; the allele burden uses the
			// unfloored Ai and Bi whatever B_rawSum says.
			Ci += Ra_w[j] * std::floor(x[j]);
			Di += Ra_w[j] * std::floor(y);
		}
		A += Ai;
		B += Bi;
		double a = B_rawSum ? Ai : Ci, b = B_rawSum ? Bi : Di, s = a + b;
		// Dividing by the trio's own total gives a trio with any counted allele a total weight of
		// 1, however many positions it contributes: sums 1 and 3 add 0.25 to SU and 0.75 to ST. A
		// trio with total 0 is left out.
		if (s != 0) {
			SU += a / s;
			ST += b / s;
		}
	}
	if (A + B != 0) {
		X.R_alleleZ = (B - A) / std::sqrt(A + B);
		X.R_alleleP = upperNormal(X.R_alleleZ);
	}
	if (SU + ST != 0) {
		X.R_trioZ = (ST - SU) / std::sqrt(SU + ST);
		X.R_trioP = upperNormal(X.R_trioZ);
	}
	return X;
}

// Turns the distinct frequencies under the mask into ascending levels, so that the threshold at
// level l covers the positions of levels 0 to l and a running sum replaces a pass per threshold.
// Frequencies 0.01, 0.03, 0.01 give two levels and the positions 0, 1, 0. The plan depends on the
// mask and frequencies, not on genotypes, so m_Permut() builds it once for its shuffles.
void vtPlan(const char* Ba_mask, const double* Ra_maf, uint32_t n, xVtPlan& X_p)
{
	std::vector<double> Ra_thr;
	bool B_nan = false;
	for (uint32_t j = 0; j < n; j++)
		if (Ba_mask[j]) {
			// NaN must stay out of the list: it has no order, and std::sort and std::lower_bound
			// need one.
			if (std::isnan(Ra_maf[j])) B_nan = true;
			else Ra_thr.push_back(Ra_maf[j]);
		}
	std::sort(Ra_thr.begin(), Ra_thr.end());
	Ra_thr.erase(std::unique(Ra_thr.begin(), Ra_thr.end()), Ra_thr.end());
	X_p.N_level = (uint32_t)Ra_thr.size();
	/* a NaN threshold clears nothing: the whole mask, which the largest
	 * finite threshold already gives */
	if (!X_p.N_level && B_nan) X_p.N_level = 1;
	// Level -1 marks a masked-out position, which the users of the plan skip.
	X_p.Na_level.assign(n, -1);
	for (uint32_t j = 0; j < n; j++) {
		if (!Ba_mask[j]) continue;
		// Level 0 is part of every threshold, so a position of unknown frequency is never dropped
		// by one.
		if (std::isnan(Ra_maf[j])) X_p.Na_level[j] = 0;
		else X_p.Na_level[j] = (int32_t)(std::lower_bound(Ra_thr.begin(), Ra_thr.end(), Ra_maf[j]) - Ra_thr.begin());
	}
	// Room for the six arrays of L values that rvVT() lays end to end; rvPermStats() uses the
	// first four.
	X_p.Ra_work.assign(6 * (size_t)(X_p.N_level ? X_p.N_level : 1), 0.0);
}

/* Largest allele z and trio z over the thresholds: the allele sums of
 * each level (cumulated here) and the trio shares of each threshold */
static void vtMaxima(const double* Ra_A, const double* Ra_B, const double* Ra_SU, const double* Ra_ST, uint32_t L,
	double* Rp_maxA, double* Rp_maxT)
{
	// Starts below any z expected in practice; with no level at all this value is what comes back.
	// A threshold that counts nothing enters as z = 0.
	double R_maxA = -999, R_maxT = -999, A = 0, B = 0;
	for (uint32_t l = 0; l < L; l++) {
		A += Ra_A[l];
		B += Ra_B[l];
		double z = A + B != 0 ? (B - A) / std::sqrt(A + B) : 0;
		double s = Ra_SU[l] + Ra_ST[l];
		double zt = s != 0 ? (Ra_ST[l] - Ra_SU[l]) / std::sqrt(s) : 0;
		if (z > R_maxA) R_maxA = z;
		if (zt > R_maxT) R_maxT = zt;
	}
	*Rp_maxA = R_maxA;
	*Rp_maxT = R_maxT;
}

// Finds the largest z over the thresholds in one pass over the genotypes. No p-value is formed:
// both stay KORVAN_INF, since the maximum over thresholds is not a standard normal value.
xRvAgg rvVT(const double* Ra_U, const double* Ra_T, uint32_t N, uint32_t n, xVtPlan& X_p,
	const double* Ra_w, bool B_rawSum)
{
	xRvAgg X = { 0, 0, KORVAN_INF, KORVAN_INF };
	if (!N || !n) return X;
	uint32_t L = X_p.N_level;
	if (!L) {
		X.R_alleleZ = X.R_trioZ = -999;
		return X;
	}
	/* per level: allele sums A, B, trio shares SU, ST; per trio and level:
	 * the sums of that level's positions */
	double* Ra_A = X_p.Ra_work.data();
	double *Ra_B = Ra_A + L, *Ra_SU = Ra_B + L, *Ra_ST = Ra_SU + L, *Ra_c = Ra_ST + L, *Ra_d = Ra_c + L;
	// Clears the four arrays that accumulate over trios; Ra_c and Ra_d behind them are cleared for
	// each trio instead.
	std::fill(Ra_A, Ra_A + 4 * (size_t)L, 0.0);
	const int32_t* Na_lv = X_p.Na_level.data();
	for (uint32_t i = 0; i < N; i++) {
		const double* x = Ra_U + (size_t)i * n;
		const double* t = Ra_T + (size_t)i * n;
		std::fill(Ra_c, Ra_c + 2 * (size_t)L, 0.0);
		for (uint32_t j = 0; j < n; j++) {
			int32_t l = Na_lv[j];
			if (l < 0) continue;
			double y = transmitted(t[j], false);
			Ra_A[l] += Ra_w[j] * x[j];
			Ra_B[l] += Ra_w[j] * y;
			Ra_c[l] += Ra_w[j] * (B_rawSum ? x[j] : std::floor(x[j]));
			Ra_d[l] += Ra_w[j] * (B_rawSum ? y : std::floor(y));
		}
		double a = 0, b = 0;
		// The trio share is a ratio of cumulated sums, so it has to be formed per threshold here
		// and cannot be added up over levels later, as the allele sums are.
		for (uint32_t l = 0; l < L; l++) {
			a += Ra_c[l];
			b += Ra_d[l];
			double s = a + b;
			if (s != 0) {
				Ra_SU[l] += a / s;
				Ra_ST[l] += b / s;
			}
		}
	}
	double R_maxA, R_maxT;
	vtMaxima(Ra_A, Ra_B, Ra_SU, Ra_ST, L, &R_maxA, &R_maxT);
	X.R_alleleZ = R_maxA;
	X.R_trioZ = R_maxT;
	return X;
}

/* The WSS weight of a position with a counted untransmitted alleles of
 * value 1 among c, and K kept trios */
static double wssWeightOf(long a, uint32_t c, uint32_t K)
{
	if (!c) return 0;
	// With a = 1, c = 9 and K = 5 this gives q = 2 / 10 = 0.2 and the weight 1 / sqrt(4 * 5 * 0.2
	// * 0.8) = 0.559.
	float q = (float)(a + 1) / (float)(c + 1);
	// a equal to c would give q = 1 and a division by 0 below; the larger denominator keeps q
	// under 1. A larger a still leaves q above 1 and takes weight 0.
	if (q == 1.0f) q = (float)(a + 1) / (float)(c + 2);
	if (q > 1.0f) return 0;
	double R_q = q;
	return 1.0 / std::sqrt(4.0 * K * R_q * (1.0 - R_q));
}

void wssWeights(const double* Ra_H, uint32_t N_row, uint32_t n, const uint32_t* Na_kept, double* Ra_w)
{
	for (uint32_t j = 0; j < n; j++) {
		uint32_t c = 0;
		long a = 0;
		for (uint32_t r = 0; r < N_row; r++) {
			double h = Ra_H[(size_t)r * n + j];
			// Negative entries are alleles that do not count; they raise neither the sum nor the
			// number.
			if (h >= 0) {
				c++;
				a += (long)h;
			}
		}
		Ra_w[j] = wssWeightOf(a, c, Na_kept[j]);
	}
}

// Computes the seven statistics of m_Permut() in a single pass over the trios, because it runs
// once per shuffle. Allele burdens need only column sums and are built after the loop; trio shares
// depend on each trio's own total and are formed inside it. Ra_e holds allele z and trio z for the
// 0.01 mask, the same for the 0.05 mask, the two variable threshold maxima and the WSS allele z.
// Ba_form tells which of them could be formed; the others are set to 0. De novo alleles are not
// counted.
void rvPermStats(const double* Ra_U, const double* Ra_T, const double* Ra_H, uint32_t N, uint32_t n,
	const char* Ba_01, const char* Ba_05, const char* Ba_all, xVtPlan& X_p, const uint32_t* Na_kept, bool B_rawSum,
	xPermWork& X_w, double* Ra_e, bool* Ba_form)
{
	uint32_t L = X_p.N_level;
	X_w.Ra_col.assign(4 * (size_t)n, 0.0);
	X_w.Ra_w.resize(n);
	/* column sums of U and T (de novo alleles removed), and of the counted
	 * untransmitted alleles and their number */
	double *Ra_cU = X_w.Ra_col.data(), *Ra_cT = Ra_cU + n, *Ra_cA = Ra_cT + n, *Ra_cN = Ra_cA + n;
	double* Ra_lv = X_p.Ra_work.data();
	double *Ra_SU = Ra_lv, *Ra_ST = Ra_SU + L, *Ra_c = Ra_ST + L, *Ra_d = Ra_c + L;
	std::fill(Ra_SU, Ra_SU + 2 * (size_t)L, 0.0);
	const int32_t* Na_lv = X_p.Na_level.data();
	double SU01 = 0, ST01 = 0, SU05 = 0, ST05 = 0;
	for (uint32_t i = 0; i < N; i++) {
		const double* x = Ra_U + (size_t)i * n;
		const double* t = Ra_T + (size_t)i * n;
		// Ra_H has two rows per trio, one for each untransmitted allele, so trio i starts at row
		// 2i.
		const double* h0 = Ra_H + 2 * (size_t)i * n;
		const double* h1 = h0 + n;
		double c01 = 0, d01 = 0, c05 = 0, d05 = 0;
		std::fill(Ra_c, Ra_c + 2 * (size_t)L, 0.0);
		for (uint32_t j = 0; j < n; j++) {
			double u = x[j], y = transmitted(t[j], false);
			Ra_cU[j] += u;
			Ra_cT[j] += y;
			if (h0[j] >= 0) { Ra_cA[j] += (long)h0[j]; Ra_cN[j]++; }
			if (h1[j] >= 0) { Ra_cA[j] += (long)h1[j]; Ra_cN[j]++; }
			double fu = B_rawSum ? u : std::floor(u), fy = B_rawSum ? y : std::floor(y);
			if (Ba_01[j]) { c01 += fu; d01 += fy; }
			if (Ba_05[j]) { c05 += fu; d05 += fy; }
			int32_t l = Na_lv[j];
			if (l >= 0) { Ra_c[l] += fu; Ra_d[l] += fy; }
		}
		double s = c01 + d01;
		if (s != 0) { SU01 += c01 / s; ST01 += d01 / s; }
		s = c05 + d05;
		if (s != 0) { SU05 += c05 / s; ST05 += d05 / s; }
		double a = 0, b = 0;
		for (uint32_t l = 0; l < L; l++) {
			a += Ra_c[l];
			b += Ra_d[l];
			s = a + b;
			if (s != 0) { Ra_SU[l] += a / s; Ra_ST[l] += b / s; }
		}
	}
	/* burdens from the column sums */
	double A01 = 0, B01 = 0, A05 = 0, B05 = 0;
	for (uint32_t j = 0; j < n; j++) {
		if (Ba_01[j]) { A01 += Ra_cU[j]; B01 += Ra_cT[j]; }
		if (Ba_05[j]) { A05 += Ra_cU[j]; B05 += Ra_cT[j]; }
	}
	// The trio value takes its availability from the allele burden of the same mask, so a pair is
	// reported as available or not together.
	Ba_form[0] = Ba_form[1] = N && A01 + B01 != 0;
	Ra_e[0] = Ba_form[0] ? (B01 - A01) / std::sqrt(A01 + B01) : 0;
	Ra_e[1] = N && SU01 + ST01 != 0 ? (ST01 - SU01) / std::sqrt(SU01 + ST01) : 0;
	Ba_form[2] = Ba_form[3] = N && A05 + B05 != 0;
	Ra_e[2] = Ba_form[2] ? (B05 - A05) / std::sqrt(A05 + B05) : 0;
	Ra_e[3] = N && SU05 + ST05 != 0 ? (ST05 - SU05) / std::sqrt(SU05 + ST05) : 0;
	/* variable threshold: the positions of each level, cumulated */
	double* Ra_lA = Ra_c;
	double* Ra_lB = Ra_d;
	std::fill(Ra_lA, Ra_lA + 2 * (size_t)L, 0.0);
	for (uint32_t j = 0; j < n; j++)
		if (Na_lv[j] >= 0) { Ra_lA[Na_lv[j]] += Ra_cU[j]; Ra_lB[Na_lv[j]] += Ra_cT[j]; }
	double R_maxA, R_maxT;
	vtMaxima(Ra_lA, Ra_lB, Ra_SU, Ra_ST, L, &R_maxA, &R_maxT);
	// Without trios, positions or levels the maxima are only the -999 starting value, which must
	// not pass for a statistic.
	Ba_form[4] = Ba_form[5] = N && n && L;
	Ra_e[4] = Ba_form[4] ? R_maxA : 0;
	Ra_e[5] = Ba_form[5] ? R_maxT : 0;
	/* WSS weights from the allele counts, then the weighted burden */
	double* Ra_w = X_w.Ra_w.data();
	double AW = 0, BW = 0;
	for (uint32_t j = 0; j < n; j++) {
		// The weights come from the genotypes passed in, so they are recomputed for every shuffle;
		// only the kept-trio counts stay fixed.
		Ra_w[j] = wssWeightOf((long)Ra_cA[j], (uint32_t)Ra_cN[j], Na_kept[j]);
		if (Ba_all[j]) { AW += Ra_w[j] * Ra_cU[j]; BW += Ra_w[j] * Ra_cT[j]; }
	}
	Ba_form[6] = N && AW + BW != 0;
	Ra_e[6] = Ba_form[6] ? (BW - AW) / std::sqrt(AW + BW) : 0;
}

void m_updatePvalue(double* Ra_p, const uint32_t* Na_cnt, uint32_t N_val, uint32_t N_done, double R_alpha)
{
	for (uint32_t i = 0; i < N_val; i++) {
		double b = (Na_cnt[i] + 1.0) / (N_done + 1.0);
		double s = std::sqrt(b * (1.0 - b) / N_done);
		double h = qnorm(0.975, 0.0, s, 1, 0);
		Ra_p[i] = R_alpha < b - h ? b : 9;
	}
}

/*
 * The analysis
 */

cRvtdtAnalysis::cRvtdtAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS, cFamStrAnalysis* Cp_inpFamStr,
	const xRvtdtSettings& X_inpSet, bool B_ignored, bool B_inpRawSum, double R_inpMisCut)
	: cAnalysis(Cp_inpIO), X_set(X_inpSet), Cp_anaGS(Cp_inpGS), Cp_anaFamStr(Cp_inpFamStr), B_rawSum(B_inpRawSum),
	R_misCut(R_inpMisCut), N_shuffles(0), Np_gene(NULL), B_fbInform(false), R_betaA(0), R_betaB(0), B_beta(false),
	X_weighting(WEIGHTING_BETA), Ra_vrtW(NULL)
{
	(void)B_ignored;
	memset(Ra_E, 0, sizeof(Ra_E));
	X_gene = { 0, NULL, NULL };
	N_shuffles = X_set.N_perm;
	char* Ba_cont = Cp_IO->getIsContPheno();
	// Exactly one phenotype, flagged as not continuous, is accepted; _buildRows() relies on this
	// when it reads phenotype 0 alone.
	if (Cp_IO->sizePheno() != 1 || !Ba_cont || Ba_cont[0])
		__halt("cRvtdtAnalysis", "--rarefam/--fbskat only applicable to single dichotomous phenotype");
}

static inline bool hasRow(const xSample* Xp_s, uint32_t N_samp)
{
	return Xp_s && Xp_s->N_idx >= 0 && (uint32_t)Xp_s->N_idx < N_samp;
}

// Lists one trio per child with the data rows of its members, -1 standing for a member without
// genotypes. Na_members holds the parents once per family, however many children they have, so the
// missing share in m_preprocess() does not count them repeatedly.
void cRvtdtAnalysis::_buildRows()
{
	uint32_t N_s = Cp_IO->sizeSample();
	const double* Ra_y = Cp_IO->getPhenotypes()[0];
	Xa_rows.clear();
	Na_members.clear();
	for (auto& X_e : Cp_anaFamStr->getNucFamData()) {
		xNucFamily& X_nf = X_e.second;
		if (X_nf.Xp_childs.empty()) continue;
		int32_t N_f = hasRow(X_nf.Xp_pat, N_s) ? X_nf.Xp_pat->N_idx : -1;
		int32_t N_m = hasRow(X_nf.Xp_mat, N_s) ? X_nf.Xp_mat->N_idx : -1;
		Na_members.push_back(N_f);
		Na_members.push_back(N_m);
		for (xSample* Xp_c : X_nf.Xp_childs) {
			int32_t N_c = hasRow(Xp_c, N_s) ? Xp_c->N_idx : -1;
			Na_members.push_back(N_c);
			double R_y = N_c < 0 ? -9 : Ra_y[N_c];
			// Anything but 0 or 1 becomes -9, the value __load() treats as an unknown phenotype.
			if (R_y != 0 && R_y != 1) R_y = -9;
			Xa_rows.push_back({ N_f, N_m, N_c, R_y });
		}
	}
	// Xa_trio runs parallel to Xa_rows. Its size must not change while Xa_inform is in use,
	// because __load() stores pointers to its elements.
	Xa_trio.assign(Xa_rows.size(), unPhasedTrio());
}

// Copies the codes of the gene's variants into Na_tile, one row of N_s codes per position in the
// gene's own order. The row pointers are taken after the resize, which may move the buffer, and
// stay good until the next gene.
void cRvtdtAnalysis::_loadTile()
{
	const std::vector<uint32_t>& Na_v = *Np_gene;
	uint32_t n = (uint32_t)Na_v.size(), N_s = Cp_IO->sizeSample(), N_vrt = Cp_IO->sizeVariant();
	Na_tile.resize((size_t)n * N_s + 1);
	Na_tileRow.resize(n);
	for (uint32_t j = 0; j < n; j++) Na_tileRow[j] = Na_tile.data() + (size_t)j * N_s;
	/* positions in variant order, read block by block */
	std::vector<std::pair<uint32_t, uint32_t>> Xa_ord(n);
	// Keeping the position beside the variant lets the reads run in ascending order while the
	// copies land in gene order; a variant listed twice simply fills two rows.
	for (uint32_t j = 0; j < n; j++) Xa_ord[j] = { Na_v[j], j };
	std::sort(Xa_ord.begin(), Xa_ord.end());
	static const uint32_t N_cap = 32;
	cVariantBlock C_b(Cp_IO, N_cap);
	for (uint32_t k = 0; k < n;) {
		uint32_t v0 = Xa_ord[k].first;
		if (v0 >= N_vrt) __halt("cRvtdtAnalysis", "SYSERR: gene variant [%u] outside the dataset", v0);
		// A block starts at the next variant needed, so gaps are skipped. Variants 5, 30 and 40 in
		// a larger dataset take two loads: 5 to 36 serves the first two, and 40 begins the next.
		// The cut at N_vrt keeps the block inside the dataset.
		uint32_t N_b = std::min(N_cap, N_vrt - v0);
		C_b.load(v0, N_b);
		for (; k < n && Xa_ord[k].first < v0 + N_b; k++)
			memcpy(Na_tile.data() + (size_t)Xa_ord[k].second * N_s, C_b.codes(Xa_ord[k].first - v0), N_s);
	}
}

void cRvtdtAnalysis::m_preprocess()
{
	const std::vector<uint32_t>& Na_v = *Np_gene;
	uint32_t n = (uint32_t)Na_v.size();
	if (X_set.B_fbskat) fillExpectedOffspring(Ra_E);
	_xMaf* Xa_maf = Cp_IO->getMAF();
	Ra_maf.resize(n);
	for (uint32_t j = 0; j < n; j++) Ra_maf[j] = Xa_maf[Na_v[j]].R_maf;
	// Set anew for each gene, as Ra_maf may have moved when it was resized and Na_v belongs to the
	// current gene.
	X_gene = { n, Na_v.data(), Ra_maf.data() };
	_loadTile();
	/* missing share among the members examined at each position */
	Ra_misProp.assign(n, 0.0);
	Ba_vrtMask.assign(n, 1);
	size_t N_exam = Na_members.size();
	for (uint32_t j = 0; j < n; j++) {
		const uint8_t* Na_g = Na_tileRow[j];
		uint32_t N_mis = 0;
		// A member without a data row counts as missing at every position; testing r < 0 first
		// also keeps -1 from being used as an index.
		for (int32_t r : Na_members) N_mis += r < 0 || Na_g[r] == KORVAN_MISGENO;
		Ra_misProp[j] = N_exam ? (double)N_mis / (double)N_exam : 0;
		// A cutoff of 0 or below, or of 1 or above, switches the filter off; a share equal to the
		// cutoff is kept.
		if (R_misCut > 0 && R_misCut < 1 && Ra_misProp[j] > R_misCut) Ba_vrtMask[j] = 0;
	}
}

// Loads the trios for the current gene and sorts out who can be tested; m_preprocess() must have
// set the mask and tile rows first. The return value speaks for the transmission tests alone,
// while B_fbInform speaks for FB-SKAT, which also takes unaffected children. The FB-SKAT values go
// straight into Xm_stat.
bool cRvtdtAnalysis::__load()
{
	Xa_inform.clear();
	B_fbInform = false;
	bool B_fb = X_set.B_fbskat;
	std::vector<xFbTrio> Xa_fb;
	if (B_fb) Xa_fb.reserve(Xa_rows.size());
	for (size_t t = 0; t < Xa_rows.size(); t++) {
		const xTrioRows& X_r = Xa_rows[t];
		unPhasedTrio& X_t = Xa_trio[t];
		X_t.load(&X_gene, Ba_vrtMask.data(), B_rawSum, X_r.N_f, X_r.N_m, X_r.N_c, Na_tileRow.data());
		/* the transmission tests count affected children only */
		if (X_t.isInformative() && X_r.R_y == 1) Xa_inform.push_back(&X_t);
		if (X_t.isInformative() && X_r.R_y != -9) B_fbInform = true;
		if (B_fb) Xa_fb.push_back({ X_t.codes(0), X_t.codes(1), X_t.codes(2), X_r.R_y });
	}
	if (B_fb) {
		const double* Ra_w = NULL;
		if (X_weighting == WEIGHTING_BETA) {
			// The shapes depend only on the settings, so they are resolved for the first gene and
			// reused.
			if (!B_beta) {
				fbskatShapes(X_set.X_weighting, &R_betaA, &R_betaB);
				B_beta = true;
			}
		} else {
			Ra_posW.resize(X_gene.N_vrt);
			// Ra_vrtW is indexed by dataset variant, whereas fbskatValues() gets one weight per
			// gene position. Without a weight array each position weighs 1.
			for (uint32_t j = 0; j < X_gene.N_vrt; j++) Ra_posW[j] = Ra_vrtW ? Ra_vrtW[X_gene.Na_vrt[j]] : 1.0;
			Ra_w = Ra_posW.data();
		}
		fbskatValues(Xa_fb, X_gene.N_vrt, Ra_E, R_betaA, R_betaB, N_shuffles, Xm_stat, NULL, Ra_w);
	}
	return !Xa_inform.empty();
}

// Flattens the informative trios into contiguous matrices, which the statistics read by plain
// offsets. The extra element in each keeps the buffers non-empty when there is no informative
// affected trio, as happens for a gene only FB-SKAT can use.
void cRvtdtAnalysis::_gather()
{
	uint32_t n = X_gene.N_vrt, N = (uint32_t)Xa_inform.size();
	Ra_U.resize((size_t)N * n + 1);
	Ra_T.resize((size_t)N * n + 1);
	Ra_H.resize(2 * (size_t)N * n + 1);
	Na_keptTrio.assign(n, 0);
	for (uint32_t i = 0; i < N; i++) {
		const trio* Xp = Xa_inform[i];
		memcpy(&Ra_U[(size_t)i * n], Xp->untransmitted(), sizeof(double) * n);
		memcpy(&Ra_T[(size_t)i * n], Xp->transmitted(), sizeof(double) * n);
		memcpy(&Ra_H[2 * (size_t)i * n], Xp->untransAllele(0), sizeof(double) * n);
		memcpy(&Ra_H[(2 * (size_t)i + 1) * n], Xp->untransAllele(1), sizeof(double) * n);
		const char* Ba_m = Xp->mask();
		// Counts, per position, the trios whose own mask keeps it; wssWeightOf() receives this as
		// K.
		for (uint32_t j = 0; j < n; j++) Na_keptTrio[j] += Ba_m[j] != 0;
	}
}

void cRvtdtAnalysis::_masks(std::vector<char>& Ba_01, std::vector<char>& Ba_05)
{
	uint32_t n = X_gene.N_vrt;
	Ba_01 = Ba_vrtMask;
	Ba_05 = Ba_vrtMask;
	for (uint32_t j = 0; j < n; j++) {
		// Frequencies equal to a limit stay in, and so does NaN, for which the comparison is
		// false.
		if (Ra_maf[j] > 0.05) Ba_05[j] = 0;
		if (Ra_maf[j] > 0.01) Ba_01[j] = 0;
	}
}

// Gives the normal-approximation p-values, with unit weights and de novo alleles counted, unlike
// the permutation statistics. The masks come from _masks(), not from the argument.
void cRvtdtAnalysis::m_noPermut(const char* Ba_mask, double* Ra_r)
{
	(void)Ba_mask;
	uint32_t n = X_gene.N_vrt, N = (uint32_t)Xa_inform.size();
	std::vector<double> Ra_one(n, 1.0);
	std::vector<char> Ba_01, Ba_05;
	_masks(Ba_01, Ba_05);
	xRvAgg R01 = rvAggregate(Ra_U.data(), Ra_T.data(), N, n, Ba_01.data(), Ra_one.data(), true, B_rawSum);
	xRvAgg R05 = rvAggregate(Ra_U.data(), Ra_T.data(), N, n, Ba_05.data(), Ra_one.data(), true, B_rawSum);
	/* each burden stands alone: one that counts nothing is not available
	 * while the other is */
	Ra_r[0] = R01.R_alleleP;
	Ra_r[1] = R01.R_trioP;
	Ra_r[2] = R05.R_alleleP;
	Ra_r[3] = R05.R_trioP;
}

void cRvtdtAnalysis::m_shuffle(const _xRandRange& X_r)
{
	uint32_t n = X_gene.N_vrt;
	for (size_t i = 0; i < Xa_inform.size(); i++) {
		// Writes into the same layout _gather() uses, so rvPermStats() can read observed and
		// shuffled data alike. m_Permut() must have sized the three buffers beforehand.
		shuffleOutput X_o = { &Ra_sU[i * n], &Ra_sT[i * n], &Ra_sH[2 * i * n], &Ra_sH[(2 * i + 1) * n] };
		Xa_inform[i]->shuffle("GenoShuffle", X_r, X_o);
	}
}

// Counts how often shuffled transmissions give a statistic at least as large as the observed one.
// An unavailable statistic ends as KORVAN_INF and never enters the counts. The masks, threshold
// plan and kept-trio counts are fixed before the loop, so the shuffles differ from the observed
// data only in genotypes.
void cRvtdtAnalysis::m_Permut(const char* Ba_mask, uint32_t N_every, uint32_t N_perm, double R_alpha,
	const _xRandRange& X_r, double* Ra_p)
{
	uint32_t n = X_gene.N_vrt, N = (uint32_t)Xa_inform.size();
	std::vector<char> Ba_01, Ba_05;
	_masks(Ba_01, Ba_05);
	xVtPlan X_plan;
	vtPlan(Ba_mask, Ra_maf.data(), n, X_plan);
	xPermWork X_w;

	/* Observed: R01 allele z, trio z, R05 allele z, trio z, the variable
	 * threshold's allele z and trio z, the WSS allele z.  Each value stands
	 * alone: a burden that counts nothing is not available, the others are
	 * still tested */
	bool Ba_form[7], Ba_dummy[7];
	double Ra_o[7], Ra_e[7];
	rvPermStats(Ra_U.data(), Ra_T.data(), Ra_H.data(), N, n, Ba_01.data(), Ba_05.data(), Ba_mask, X_plan,
		Na_keptTrio.data(), B_rawSum, X_w, Ra_o, Ba_form);
	for (int i = 0; i < 7; i++) Ra_p[i] = KORVAN_INF;
	// The trio values share the flags of their neighbours, so testing the even entries covers all
	// seven.
	if (!Ba_form[0] && !Ba_form[2] && !Ba_form[4] && !Ba_form[6]) return;

	uint32_t Na_cnt[7] = { 0, 0, 0, 0, 0, 0, 0 };
	for (int i = 0; i < 7; i++) Ra_p[i] = 9;
	Ra_sU.resize((size_t)N * n + 1);
	Ra_sT.resize((size_t)N * n + 1);
	Ra_sH.resize(2 * (size_t)N * n + 1);
	for (uint32_t k = 1; k <= N_perm; k++) {
		m_shuffle(X_r);
		rvPermStats(Ra_sU.data(), Ra_sT.data(), Ra_sH.data(), N, n, Ba_01.data(), Ba_05.data(), Ba_mask, X_plan,
			Na_keptTrio.data(), B_rawSum, X_w, Ra_e, Ba_dummy);
		for (int i = 0; i < 7; i++) {
			if (!Ba_form[i]) continue;
			// Differences within 1e-6 are taken as ties, so rounding cannot decide them, and a tie
			// counts with probability one half. A draw is used up only on a tie, so changing the
			// tolerance also shifts the random sequence of later shuffles.
			double d = Ra_e[i] - Ra_o[i];
			if (d > 1e-6) Na_cnt[i]++;
			else if (d >= -1e-6 && X_r.draw() < 0.5) Na_cnt[i]++;
		}
		if (k % N_every == 0) {
			m_updatePvalue(Ra_p, Na_cnt, 7, k, R_alpha);
			bool B_done = true;
			// Only the even entries, the allele statistics, are reported by tdtTest(), so the trio
			// values do not hold up the decision.
			for (int i = 0; i < 7; i += 2)
				if (Ba_form[i] && Ra_p[i] > 1) B_done = false;
			if (B_done) break;
		}
	}
	for (int i = 0; i < 7; i++) {
		if (!Ba_form[i]) Ra_p[i] = KORVAN_INF;
		else if (Ra_p[i] > 1) Ra_p[i] = (Na_cnt[i] + 1.0) / (N_perm + 1.0);
	}
}

void cRvtdtAnalysis::tdtTest(uint32_t N_every, uint32_t N_perm, double R_alpha, std::vector<std::string>& Sa_names)
{
	/* "All" over founder MAF [0, 1]: a NaN frequency keeps its position */
	const double R_low = 0, R_high = 1;
	Xm_stat.clear();
	Sa_names.clear();
	uint32_t n = X_gene.N_vrt;
	std::vector<char> Ba_mask(Ba_vrtMask);
	for (uint32_t j = 0; j < n; j++)
		if (Ra_maf[j] < R_low || Ra_maf[j] > R_high) Ba_mask[j] = 0;
	double Ra_r[4], Ra_p[7];
	m_noPermut(Ba_mask.data(), Ra_r);
	_xRandRange X_r = { 0.0, 1.0 };
	m_Permut(Ba_mask.data(), N_every, N_perm, R_alpha, X_r, Ra_p);
	const char* Sa_key[6] = { "BRV-T01", "BRV-T05", "BRV-Geno-T01", "BRV-Geno-T05", "VT-BRV-Geno", "WSS-Geno" };
	// The order must match both Sa_key and the column header run() writes, because the row is
	// printed from Sa_names without further lookup of columns.
	double Ra_v[6] = { Ra_r[0], Ra_r[2], Ra_p[0], Ra_p[2], Ra_p[4], Ra_p[6] };
	for (int i = 0; i < 6; i++) {
		Xm_stat[Sa_key[i]] = Ra_v[i];
		Sa_names.push_back(Sa_key[i]);
	}
}

static void putStat(cExporter* Cp_out, const std::map<std::string, double>& Xm, const std::string& S_key)
{
	auto X_it = Xm.find(S_key);
	// KORVAN_INF is the mark for a statistic that could not be formed, so it must print as NA and
	// not as a number.
	if (X_it == Xm.end() || std::isnan(X_it->second) || X_it->second == KORVAN_INF) Cp_out->put("\tNA");
	else Cp_out->fmt("\t%g", X_it->second);
}

// Each gene passes through m_preprocess(), the size filter, __load() and _gather() in that order,
// as each step reads what the previous one left in the members. A gene with no informative trio,
// or outside the size range, gets no output row.
void cRvtdtAnalysis::run()
{
	if (!Cp_anaGS) __halt("run", "rvTDT requires either --set or --setconsec!");
	/* the trios count genotype calls: dosage input has none */
	if (!Cp_IO->hasGenotypes() && Cp_IO->sizeVariant())
		__halt_format("cRvtdtAnalysis::run", SYST_NULL_INPUT, "Genotype matrix");
	bool B_fb = X_set.B_fbskat, B_rv = X_set.B_rvtdt;
	cExporter *Cp_fb = NULL, *Cp_rv = NULL;
	/* FB-SKAT weighs the variants as the gene tests do: by default (or
	 * with --betaweight) the beta density of its own parental frequency,
	 * else weight 1, 1/sd of the founder genotype (of the founder
	 * frequencies' analysis) or the weights of the --weight file */
	if (B_fb) {
		X_weighting = weightingOf(X_set.X_weighting, "cRvtdtAnalysis::run");
		if (X_weighting == WEIGHTING_MAF) Ra_vrtW = Cp_IO->getWeight(getPPP(Cp_IO));
		else if (X_weighting == WEIGHTING_FILE) Ra_vrtW = Cp_IO->getWeight(NULL);
		if ((X_weighting == WEIGHTING_MAF || X_weighting == WEIGHTING_FILE) && !Ra_vrtW)
			__halt("cRvtdtAnalysis::run", "SYSERR: No variant weight for FB-SKAT");
	}
	if (B_fb) {
		Cp_fb = cExporter::summon("fbskat.res", 0, EXPORT_DEFAULT);
		Cp_fb->put("GENE\tSZSET\tNMARKER\tSKATstat\tSKATdf\tBurdenStat\tBurdenDf\tP_FBSKAT\tP_FBBURDEN\n");
	}
	if (B_rv) {
		Cp_rv = cExporter::summon("rvtdt.res", 0, EXPORT_DEFAULT);
		Cp_rv->put("GENE\tSZSET\tNMARKER\tBRV01\tBRV05\tBRVG01\tBRVG05\tVTBRV\tWSSG\n");
	}
	_buildRows();
	mGeneDef& Xm_gene = Cp_anaGS->getGeneDef();
	int N_gene = (int)Xm_gene.size(), i = 0;
	bool B_range = X_set.X_geneSize.B_given;
	std::vector<std::string> Sa_names;
	for (auto& X_e : Xm_gene) {
		__notice(0, "cRvtdtAnalysis::run", "Testing [%d/%d] genes...\r", i++, N_gene);
		Np_gene = &X_e.second;
		uint32_t n = (uint32_t)X_e.second.size();
		Xm_stat.clear();
		m_preprocess();
		if (B_range) {
			uint32_t N_kept = 0;
			// The size range applies to the positions left after the missingness filter, while the
			// table columns print the full count n.
			for (char B : Ba_vrtMask) N_kept += B != 0;
			if (!inValueRange(X_set.X_geneSize, (double)N_kept)) continue;
		}
		bool B_inform = __load();
		if (!B_inform && !B_fbInform) continue;
		_gather();
		// The FB-SKAT values from __load() must be written before tdtTest(), which clears Xm_stat
		// for its own results.
		if (B_fb && B_fbInform) {
			Cp_fb->fmt("%s\t%u\t%u", X_e.first.c_str(), n, n);
			writeFbskatValues(Cp_fb, Xm_stat);
		}
		if (B_rv && B_inform) {
			// The check interval is twice the number of shuffles, so the loop in m_Permut() runs
			// through all of them and the p-values come from the full count.
			tdtTest(2 * N_shuffles, N_shuffles, 0.05, Sa_names);
			Cp_rv->fmt("%s\t%u\t%u", X_e.first.c_str(), n, n);
			for (const std::string& S_k : Sa_names) putStat(Cp_rv, Xm_stat, S_k);
			Cp_rv->put("\n");
		}
		Xm_stat.clear();
	}
	__notice(1, "cRvtdtAnalysis::run", "Testing [%d/%d] genes...\n", N_gene, N_gene);
	delete Cp_fb;
	delete Cp_rv;
}

} // namespace PRAXEL
