// Variant lists and simple per-variant tests (see analyses/marker.h).
#include "analyses/marker.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/worker.h"
#include "output/exporter.h"
#include "output/tableexport.h"
#include "utils/chrom.h"
#include "utils/exacttest.h"
#include "utils/pvalue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

// Streams over the variants once and writes the requested per-variant outputs: case-control tests,
// variants confined to one family or group, lists by minor-allele count and a per-chromosome
// summary. run() opens the outputs and prepares masks and group numbers that the workers only
// read. It then goes chunk by chunk: summarize() counts on the calling thread, markerRange()
// builds text in per-thread buffers on the pool, and run() writes those buffers out before the
// next chunk starts. The slot numbers F_FISHER to F_DOUBLE tie together the switches, buffers and
// exporters.
cVariantAnalysis::cVariantAnalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr) : cAnalysis(Cp_inpIO),
	Cp_anaFamStr(Cp_inpFamStr) {}

// The r counts are the controls and the s counts the cases in the call from markerRange(). For r =
// 6, 4, 0 and s = 2, 4, 4 the genotypic statistic is 6, the trend statistic 5.71 and the allelic
// one 6.67. A result that cannot be computed is returned as NaN.
void trendTests(uint32_t r0, uint32_t r1, uint32_t r2, uint32_t s0, uint32_t s1, uint32_t s2,
	double* Rp_trend, double* Rp_abt, double* Rp_geno)
{
	double t0 = (double)r0 + s0, t1 = (double)r1 + s1, t2 = (double)r2 + s2;
	double N = t0 + t1 + t2, R = (double)r0 + r1 + r2, S = N - R;
	/* Genotypic test: every margin must be non-zero.  Each factor is
	 * tested on its own (their product overflows a counter) */
	*Rp_geno = KORVAN_NAN;
	if (R > 0 && S > 0 && t0 > 0 && t1 > 0 && t2 > 0) {
		double Ra_o[2][3] = { { (double)r0, (double)r1, (double)r2 }, { (double)s0, (double)s1, (double)s2 } };
		double Ra_g[2] = { R, S }, Ra_t[3] = { t0, t1, t2 };
		double X2 = 0;
		for (int a = 0; a < 2; a++)
			for (int b = 0; b < 3; b++) {
				// Expected count under independence: row total times column total over N. The
				// margin check above keeps it from being zero, so the division below is defined.
				double e = Ra_g[a] * Ra_t[b] / N;
				X2 += (Ra_o[a][b] - e) * (Ra_o[a][b] - e) / e;
			}
		*Rp_geno = PVchisqCell(X2, 2);
	}
	/* Trend test, scores 0, 1, 2 */
	double m = (t1 + 2 * t2) / N;
	// Sum over the controls of score minus mean score m. In the example m = 0.8 and U = -4.8 + 0.8
	// + 0 = -4.
	double U = r0 * (0 - m) + r1 * (1 - m) + r2 * (2 - m);
	// The denominator is the variance of U: 0.5 x 0.5 x 11.2 = 2.8 in the example, so T = 16 /
	// 2.8. Without any counted control both U and the denominator are 0, and the resulting NaN is
	// passed on.
	double T = U * U / ((R / N) * (1 - R / N) * (t0 * m * m + t1 * (1 - m) * (1 - m) + t2 * (2 - m) * (2 - m)));
	*Rp_trend = std::isnan(T) ? KORVAN_NAN : PVchisqCell(T, 1);
	/* Allelic test */
	double q = (t1 + 2 * t2) / (2 * N);
	// Difference of the allele frequencies of cases and controls, each sample counting as two
	// alleles: 12/20 - 4/20 = 0.4 in the example.
	double d = (2.0 * s2 + s1) / (2 * S) - (2.0 * r2 + r1) / (2 * R);
	double A = d * d / (q * (1 - q) * (1 / (2 * R) + 1 / (2 * S)));
	*Rp_abt = std::isnan(A) ? KORVAN_NAN : PVchisqCell(A, 1);
}

/* A row of a test table: the variant's columns, the phenotype and N_p
 * p-value cells (below the smallest double from its logarithm), written in
 * place */
static void putTestRow(std::string& S, const std::string& S_cols, const std::string& S_phe, const double* Ra_p,
	int N_p)
{
	const size_t N_at = S.size();
	// Room for the longest row is made first: a tab and the newline, and for each p-value a tab,
	// the 64 characters allowed to pvalText and one to spare. The string must not be resized again
	// while p points into it; the last resize cuts it to what was written.
	S.resize(N_at + S_cols.size() + S_phe.size() + 2 + (size_t)N_p * 66);
	char* p0 = &S[N_at];
	char* p = p0;
	memcpy(p, S_cols.data(), S_cols.size());
	p += S_cols.size();
	*p++ = '\t';
	memcpy(p, S_phe.data(), S_phe.size());
	p += S_phe.size();
	for (int k = 0; k < N_p; k++) {
		*p++ = '\t';
		p += pvalText(p, 64, Ra_p[k]);
	}
	*p++ = '\n';
	S.resize(N_at + (size_t)(p - p0));
}

/* Output files of the pass, by slot */
enum { F_FISHER, F_TREND, F_FAM, F_POP, F_SINGLE, F_MONO, F_DOUBLE, F_COUNT };

// Shared by the workers of a pass. Everything but Sa_out is read only while they run, and each
// thread appends only to its own row of Sa_out, so there is no locking. Xa_maf may be null.
struct xMarkerJob {
	cIO*						Cp_IO;
	bool						B_anno, B_indel, B_remna, B_prange;
	bool						Ba_on[F_COUNT];
	uint32_t					N_phe;
	std::vector<uint8_t>		Na_case, Na_ctrl;	/* per phenotype, 0xFF counted */
	std::vector<int32_t>		Na_fam;				/* family number by data row */
	std::vector<int32_t>		Na_pop;				/* group number by data row */
	std::vector<std::string>	Sa_fam;				/* family names */
	_xMaf*						Xa_maf;
	/* per thread, per file */
	std::vector<std::vector<std::string>>	Sa_out;
};

// Handles variants N_s to N_e - 1 and appends finished rows to the buffers of thread N_thr;
// nothing is written to a file here.
static void markerRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xMarkerJob& X = *(xMarkerJob*)Vp;
	cIO* Cp_IO = X.Cp_IO;
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<_xPheno>& Xa_phe = Cp_IO->getPhenoInfo();
	uint32_t N_samp = Cp_IO->sizeSample();
	std::vector<std::string>& S_out = X.Sa_out[N_thr];
	bool B_tests = X.Ba_on[F_FISHER] || X.Ba_on[F_TREND];
	bool B_uniq = X.Ba_on[F_FAM] || X.Ba_on[F_POP];
	std::string S_cols;
	/* Calls, a matrix or packed: the blocks read either (asking for the
	 * matrix would make it out of packed ones) */
	const bool B_calls = Cp_IO->hasGenotypes();
	cVariantBlock C_b(Cp_IO, KORVAN_VBLOCK);
	for (uint32_t v0 = N_s; v0 < N_e; v0 += C_b.capacity()) {
		// Genotypes are loaded only for the tests and the carrier search; the lists by allele
		// count work from Xa_maf alone.
		if (B_calls && (B_tests || B_uniq)) C_b.load(v0, std::min(C_b.capacity(), N_e - v0));
		uint32_t N_b = std::min(C_b.capacity(), N_e - v0);
		for (uint32_t k = 0; k < N_b; k++) {
			uint32_t v = v0 + k;
			const xVariant& X_v = Xa_v[v];
			S_cols.clear();
			// Built once per variant and reused by each row of it, whatever the output or
			// phenotype.
			appendVariantCols(S_cols, X_v, X.B_anno, X.B_indel);
			uint32_t N_mac = X.Xa_maf ? X.Xa_maf[v].N_mac : 0;
			const uint8_t* Na_g = C_b.codes(k);
			for (uint32_t p = 0; B_tests && p < X.N_phe; p++) {
				uint32_t Na_a[4] = { 0, 0, 0, 0 }, Na_b[4] = { 0, 0, 0, 0 };
				// Na_a counts the controls and Na_b the cases by genotype code; the tests below
				// use codes 0 to 2 only.
				countCodesMasked(Na_g, &X.Na_ctrl[(size_t)p * N_samp], N_samp, Na_a);
				countCodesMasked(Na_g, &X.Na_case[(size_t)p * N_samp], N_samp, Na_b);
				const std::string& S_phe = Xa_phe[p].S_name;
				if (X.Ba_on[F_FISHER]) {
					uint32_t a = 0, b = 0, c = 0, d = 0;
					// Genotype 0 is set against 1 and 2 together, controls in a, b and cases in c,
					// d: controls 6, 4, 0 and cases 2, 4, 4 give 6, 4, 2, 8. With a minor-allele
					// count of zero the table stays empty and the row becomes NA.
					if (N_mac) { a = Na_a[0]; b = Na_a[1] + Na_a[2]; c = Na_b[0]; d = Na_b[1] + Na_b[2]; }
					std::string& S = S_out[F_FISHER];
					/* an empty row or column of the table (one genotype
					 * class, or no case or no control) leaves nothing to test */
					if ((a == 0 && c == 0) || (b == 0 && d == 0) || a + b == 0 || c + d == 0) {
						if (!X.B_remna) { S += S_cols; S += '\t'; S += S_phe; S += "\tNA\n"; }
					} else {
						double P = fisherCell((int)a, (int)b, (int)c, (int)d);
						if (!X.B_prange || pvalInRange(OPT_RANGE(pvalrange), P)) putTestRow(S, S_cols, S_phe, &P, 1);
					}
				}
				if (X.Ba_on[F_TREND]) {
					std::string& S = S_out[F_TREND];
					/* one genotype in every sample with a call: no test */
					uint32_t N_cls = (Na_a[0] + Na_b[0] > 0) + (Na_a[1] + Na_b[1] > 0) + (Na_a[2] + Na_b[2] > 0);
					if (N_cls < 2) {
						if (!X.B_remna) { S += S_cols; S += '\t'; S += S_phe; S += "\tNA\tNA\tNA\n"; }
						// Goes on to the next phenotype. The Fisher row is already stored by now,
						// but code added after the trend block would be skipped by this and by the
						// range test below.
						continue;
					}
					double Ra_p[3];
					trendTests(Na_a[0], Na_a[1], Na_a[2], Na_b[0], Na_b[1], Na_b[2], Ra_p, Ra_p + 1, Ra_p + 2);
					// The row is dropped only if none of the three p-values lies in the range; one
					// that does keeps all three.
					if (X.B_prange && !pvalInRange(OPT_RANGE(pvalrange), Ra_p[0]) &&
						!pvalInRange(OPT_RANGE(pvalrange), Ra_p[1]) && !pvalInRange(OPT_RANGE(pvalrange), Ra_p[2]))
						continue;
					putTestRow(S, S_cols, S_phe, Ra_p, 3);
				}
			}
			if (B_uniq && B_calls) {
				/* Carriers: genotype 1 or 2, every sample */
				int32_t N_fam = -2, N_pop = -2;
				bool B_fam = true, B_pop = true;
				uint32_t N_car = 0;
				for (uint32_t i = 0; i < N_samp; i++) {
					uint8_t g = Na_g[i];
					if (g != 1 && g != 2) continue;
					N_car++;
					// -2 marks that no carrier has been seen yet, distinct from the -1 of a sample
					// without a group. The first carrier sets the family and group that later
					// carriers are compared with.
					if (N_fam == -2) { N_fam = X.Na_fam[i]; N_pop = X.Na_pop[i]; continue; }
					if (X.Na_fam[i] != N_fam) B_fam = false;
					if (X.Na_pop[i] != N_pop) B_pop = false;
				}
				/* No carrier, or carriers without a group: no name to give */
				if (X.Ba_on[F_FAM] && N_car && B_fam) {
					S_out[F_FAM] += S_cols;
					appendf(S_out[F_FAM], "\t%s\t%d\n", X.Sa_fam[N_fam].c_str(), (int)N_car);
				}
				if (X.Ba_on[F_POP] && N_car && B_pop && N_pop >= 0) {
					S_out[F_POP] += S_cols;
					appendf(S_out[F_POP], "\t%s\t%d\n", Cp_IO->getPopGroups()[N_pop].c_str(), (int)N_car);
				}
			}
			// The lists need the allele counts themselves: without Xa_maf, N_mac is 0 for every
			// variant and would look monotone, hence the check of Xa_maf on the next line.
			int N_list = N_mac == 1 ? F_SINGLE : N_mac == 0 ? F_MONO : N_mac == 2 ? F_DOUBLE : -1;
			if (X.Xa_maf && N_list >= 0 && X.Ba_on[N_list]) { S_out[N_list] += S_cols; S_out[N_list] += '\n'; }
		}
	}
}

/* Per-chromosome summary fields */
struct xVrtSummary {
	// A position of -1 means no variant seen yet, and a maximum length of 0 means no insertion or
	// deletion seen yet.
	int32_t	N_snv, N_ins, N_del, N_sub, N_mono, N_single, N_double;
	int32_t	N_minPos, N_maxPos;
	int32_t	N_sumIns, N_minIns, N_maxIns, N_sumDel, N_minDel, N_maxDel;
	xVrtSummary() : N_snv(0), N_ins(0), N_del(0), N_sub(0), N_mono(0), N_single(0), N_double(0),
		N_minPos(-1), N_maxPos(-1), N_sumIns(0), N_minIns(0), N_maxIns(0), N_sumDel(0), N_minDel(0),
		N_maxDel(0) {}
};

// A maximum of 0 marks an empty range, so the first length sets both ends. Lengths 3, 5, 2 leave
// the range at 2 to 5.
static void growLen(int32_t N_len, int32_t& N_min, int32_t& N_max)
{
	if (N_max == 0) { N_min = N_max = N_len; return; }
	if (N_len > N_max) N_max = N_len;
	if (N_len < N_min) N_min = N_len;
}

// Under the indel option the allele strings decide the class: "-" to "ACG" is an insertion of
// length 3, "ACG" to "-" a deletion of length 3, "AT" to "G" a substitution and "A" to "G" an SNV.
// An empty S_indel2 adds to none of these but still counts for the positions and the allele-count
// fields.
static void summarize(xVrtSummary& X, const xVariant& X_v, uint32_t N_mac, bool B_indel)
{
	if (!B_indel) X.N_snv++;
	else if (!X_v.S_indel2.empty()) {
		if (!X_v.S_indel1.empty() && X_v.S_indel1[0] == '-') {
			int32_t l = (int32_t)X_v.S_indel2.size();
			X.N_ins++; X.N_sumIns += l; growLen(l, X.N_minIns, X.N_maxIns);
		} else if (X_v.S_indel2[0] == '-') {
			int32_t l = (int32_t)X_v.S_indel1.size();
			X.N_del++; X.N_sumDel += l; growLen(l, X.N_minDel, X.N_maxDel);
		} else if (X_v.S_indel1.size() > 1 || X_v.S_indel2.size() > 1) X.N_sub++;
		else X.N_snv++;
	}
	int32_t N_pos = (int32_t)X_v.N_pos;
	if (X.N_minPos == -1) X.N_minPos = X.N_maxPos = N_pos;
	else {
		if (N_pos < X.N_minPos) X.N_minPos = N_pos;
		if (N_pos > X.N_maxPos) X.N_maxPos = N_pos;
	}
	if (N_mac == 1) X.N_single++;
	else if (N_mac == 0) X.N_mono++;
	else if (N_mac == 2) X.N_double++;
}

static void writeSummary(const std::vector<xVrtSummary>& Xa_s, bool B_indel)
{
	cExporter* Cp_f = cExporter::summon("summary.variant.res");
	LOGoutput("cVariantAnalysis::run", "Summary of variants is exported to [%s.summary.variant.res]\n",
		OPT_STRING(out));
	xVrtSummary T;
	T.N_minIns = T.N_minDel = 0;
	if (!B_indel) Cp_f->put("CHR\tMINPOS\tMAXPOS\tNSNV\tNMONO\tNSINGLETON\tNDOUBLETON\n");
	else Cp_f->put("CHR\tMINPOS\tMAXPOS\tNSNV\tNMONO\tNSINGLETON\tNDOUBLETON\tNSUB\tNINS\tMININS\tMAXINS"
		"\tAVGINS\tNDEL\tMINDEL\tMAXDEL\tAVGDEL\n");
	// The index is the chromosome code; entry 0 gathers the variants whose code is outside the
	// layout. Codes without variants get a row too, with positions of -1.
	for (size_t c = 0; c < Xa_s.size(); c++) {
		const xVrtSummary& X = Xa_s[c];
		const char* S_chr = getChrName2((int)c);
		if (!B_indel)
			Cp_f->fmt("%s\t%d\t%d\t%d\t%d\t%d\t%d\n", S_chr, X.N_minPos, X.N_maxPos, X.N_snv, X.N_mono,
				X.N_single, X.N_double);
		else
			Cp_f->fmt("%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%g\t%d\t%d\t%d\t%g\n", S_chr, X.N_minPos,
				X.N_maxPos, X.N_snv, X.N_mono, X.N_single, X.N_double, X.N_sub, X.N_ins, X.N_minIns,
				X.N_maxIns, (double)X.N_sumIns / X.N_ins, X.N_del, X.N_minDel, X.N_maxDel,
				(double)X.N_sumDel / X.N_del);
		T.N_snv += X.N_snv; T.N_mono += X.N_mono; T.N_single += X.N_single; T.N_double += X.N_double;
		T.N_sub += X.N_sub; T.N_ins += X.N_ins; T.N_del += X.N_del;
		T.N_sumIns += X.N_sumIns; T.N_sumDel += X.N_sumDel;
		// Feeding both ends of the chromosome's range into growLen makes the overall range span
		// them. The guard matters because a chromosome without insertions has length 0, which
		// would become the minimum.
		if (X.N_maxIns) { growLen(X.N_minIns, T.N_minIns, T.N_maxIns); growLen(X.N_maxIns, T.N_minIns, T.N_maxIns); }
		if (X.N_maxDel) { growLen(X.N_minDel, T.N_minDel, T.N_maxDel); growLen(X.N_maxDel, T.N_minDel, T.N_maxDel); }
	}
	if (!B_indel)
		Cp_f->fmt("OVERALL\t-\t-\t%d\t%d\t%d\t%d\n", T.N_snv, T.N_mono, T.N_single, T.N_double);
	else
		Cp_f->fmt("OVERALL\t-\t-\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%g\t%d\t%d\t%d\t%g\n", T.N_snv, T.N_mono,
			T.N_single, T.N_double, T.N_sub, T.N_ins, T.N_minIns, T.N_maxIns, (double)T.N_sumIns / T.N_ins,
			T.N_del, T.N_minDel, T.N_maxDel, (double)T.N_sumDel / T.N_del);
	delete Cp_f;
}

// The exporters are made before the pass and closed after it, and the masks and group numbers must
// be complete before the first runRanges call.
void cVariantAnalysis::run()
{
	const char* S_fn = "cVariantAnalysis::run";
	cOption* Cp_o = OPTION();
	xMarkerJob X;
	X.Cp_IO = Cp_IO;
	X.Xa_maf = Cp_IO->getMAF();
	X.B_anno = Cp_o->isAssigned("annogene");
	X.B_indel = OPT_ENABLED(indel) != 0;
	X.B_remna = OPT_ENABLED(remna) != 0;
	X.B_prange = Cp_o->isAssigned("pvalrange");
	X.N_phe = Cp_IO->sizePheno();
	for (bool& B : X.Ba_on) B = false;
	X.Ba_on[F_FISHER] = OPT_ENABLED(fisher) != 0;
	X.Ba_on[F_TREND] = OPT_ENABLED(trend) != 0;
	X.Ba_on[F_FAM] = OPT_ENABLED(famuniq) != 0;
	X.Ba_on[F_POP] = Cp_o->isAssigned("popuniq");
	X.Ba_on[F_SINGLE] = OPT_ENABLED(singleton) != 0;
	X.Ba_on[F_MONO] = OPT_ENABLED(monotone) != 0;
	X.Ba_on[F_DOUBLE] = OPT_ENABLED(doubleton) != 0;
	std::string S_head = X.B_anno ? "CHR\tVARIANT\tPOS\tALT\tANNOT" : "CHR\tVARIANT\tPOS\tALT";
	std::vector<cExporter*> Cp_f(F_COUNT, nullptr);
	char* Ba_cont = Cp_IO->getIsContPheno();
	std::vector<_xPheno>& Xa_phe = Cp_IO->getPhenoInfo();
	static const char* Sa_test[2] = { "Fisher's exact test", "Cochran-Armitage trend test" };
	// t is also the slot of the test's switch, so F_FISHER and F_TREND have to stay 0 and 1.
	for (int t = 0; t < 2; t++) {
		if (!X.Ba_on[t]) continue;
		if (t == 0) __notice(1, S_fn, "Fisher's Exact Test for case-control association testing will be performed\n");
		else __notice(1, S_fn, "Cochran-Armitage trend test and allelic based test for case-control association "
			"testing will be performed\n");
		// Each phenotype must be binary, not just the first; this is checked before the test's own
		// file is created.
		for (uint32_t p = 0; p < X.N_phe; p++)
			if (Ba_cont && Ba_cont[p])
				__halt(S_fn, "[%d]th phenotype [%s] is not binary, %s cannot be performed!", (int)p + 1,
					Xa_phe[p].S_name.c_str(), Sa_test[t]);
		if (t == 0) {
			Cp_f[F_FISHER] = cExporter::summon("fisher.res");
			LOGoutput(S_fn, "Result of Fisher's exact test is exported to [%s.fisher.res]\n", OPT_STRING(out));
			Cp_f[F_FISHER]->put((S_head + "\tPHENO\tP_FISHER\n").c_str());
		} else {
			Cp_f[F_TREND] = cExporter::summon("trend.res");
			LOGoutput(S_fn, "Result of Cochran-Armitage trend test and allelic based test are exported to "
				"[%s.trend.res]\n", OPT_STRING(out));
			Cp_f[F_TREND]->put((S_head + "\tPHENO\tP_TREND\tP_ABT\tP_GENO2DF\n").c_str());
		}
	}
	if (X.Ba_on[F_FAM]) {
		LOGoutput(S_fn, "List of family-specific variants is exported to [%s.variant.famuniq.res]\n", OPT_STRING(out));
		Cp_f[F_FAM] = cExporter::summon("variant.famuniq.res");
		Cp_f[F_FAM]->put((S_head + "\tFID\tCOUNT\n").c_str());
	}
	if (X.Ba_on[F_POP]) {
		LOGoutput(S_fn, "List of population-specific variants is exported to [%s.variant.popuniq.res]\n",
			OPT_STRING(out));
		Cp_f[F_POP] = cExporter::summon("variant.popuniq.res");
		Cp_f[F_POP]->put((S_head + "\tPOP_ID\tCOUNT\n").c_str());
	}
	static const struct { int N_f; const char* S_kind; const char* S_file; } Xa_lists[3] = {
		{ F_SINGLE, "singleton", "variant.singleton.res" },
		{ F_MONO, "monotone", "variant.monotone.res" },
		{ F_DOUBLE, "doubleton", "variant.doubleton.res" },
	};
	for (auto& L : Xa_lists) {
		if (!X.Ba_on[L.N_f]) continue;
		LOGoutput(S_fn, "List of %s variants is exported to [%s.%s]\n", L.S_kind, OPT_STRING(out), L.S_file);
		Cp_f[L.N_f] = cExporter::summon(L.S_file);
		Cp_f[L.N_f]->put((S_head + "\n").c_str());
	}

	/* Case and control masks: samples with no missing phenotype */
	uint32_t N_samp = Cp_IO->sizeSample();
	char* Ba_mis = Cp_IO->getPheMissing();
	double** Ra_phe = Cp_IO->getPhenotypes();
	/* Dichotomous phenotypes hold 1 for a case and 0 for a control here */
	X.Na_case.assign((size_t)X.N_phe * N_samp + 64, 0);
	X.Na_ctrl.assign((size_t)X.N_phe * N_samp + 64, 0);
	for (uint32_t p = 0; p < X.N_phe; p++)
		for (uint32_t i = 0; i < N_samp; i++) {
			// A flagged sample enters neither mask and so is left out of the tests of every
			// phenotype.
			if (Ba_mis[i]) continue;
			// Bytes of 0xFF let the workers count cases and controls by masking the codes.
			// Whatever is not exactly 1 goes to the controls.
			if (Ra_phe[p][i] == 1.0) X.Na_case[(size_t)p * N_samp + i] = 0xFF;
			else X.Na_ctrl[(size_t)p * N_samp + i] = 0xFF;
		}
	// The flag array is released here by the caller of getPheMissing().
	delete[] Ba_mis;
	if (!X.Ba_on[F_FISHER] && !X.Ba_on[F_TREND]) X.N_phe = 0;
	if (X.Ba_on[F_FAM] || X.Ba_on[F_POP]) {
		std::map<std::string, int32_t> Xm_fam;
		X.Na_fam.assign(N_samp, -1);
		X.Na_pop.assign(N_samp, -1);
		for (xSample* Xp : Cp_IO->getSample()) {
			// Samples without a data row have no genotypes to look at and would index outside the
			// arrays.
			if (Xp->N_idx < 0 || (uint32_t)Xp->N_idx >= N_samp) continue;
			// emplace offers the next free number and keeps the old one for a known family, so a
			// number is also the index of the name in Sa_fam. Families A, B, A get 0, 1, 0.
			auto it = Xm_fam.emplace(Xp->S_FIID, (int32_t)X.Sa_fam.size());
			if (it.second) X.Sa_fam.push_back(Xp->S_FIID);
			X.Na_fam[Xp->N_idx] = it.first->second;
			X.Na_pop[Xp->N_idx] = Xp->N_grpPop;
		}
	}

	bool B_sum = OPT_ENABLED(variantsummary) != 0;
	int N_chr = getChrLayout().N_chr;
	// One entry more than there are chromosomes, as entry 0 takes codes outside 1 to N_chr.
	std::vector<xVrtSummary> Xa_sum(B_sum ? N_chr + 1 : 0);
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	int N_thr = WORKER()->getThreadCount() > 1 ? WORKER()->getThreadCount() : 1;
	X.Sa_out.assign(N_thr, std::vector<std::string>(F_COUNT));
	uint32_t N_vrt = Cp_IO->sizeVariant();
	// Chunks bound the text held in memory before it is written: 150000 variants go in steps of
	// 65536, 65536 and 18928.
	const uint32_t N_chunk = 1u << 16;
	for (uint32_t c0 = 0; c0 < N_vrt; c0 += N_chunk) {
		uint32_t c1 = std::min(N_vrt, c0 + N_chunk);
		// Runs on the calling thread before the pool starts on the chunk, so the counters need no
		// protection.
		for (uint32_t v = c0; B_sum && v < c1; v++) {
			int c = Xa_v[v].N_chr;
			summarize(Xa_sum[c >= 1 && c <= N_chr ? c : 0], Xa_v[v], X.Xa_maf ? X.Xa_maf[v].N_mac : 0,
				X.B_indel);
		}
		// runRanges counts from 0 within the chunk, so the chunk's start travels along and is
		// added back. The callback captures nothing; what it needs has to come through the
		// pointer.
		struct xShift { xMarkerJob* Xp; uint32_t N_off; } X_sh = { &X, c0 };
		runRanges(c1 - c0, [](int t, uint32_t s, uint32_t e, void* Vp) {
			xShift& S = *(xShift*)Vp;
			markerRange(t, s + S.N_off, e + S.N_off, S.Xp);
		}, &X_sh);
		// Buffers are emptied in thread order, which keeps the rows in variant order as long as
		// lower thread numbers get earlier ranges.
		for (int t = 0; t < N_thr; t++)
			for (int f = 0; f < F_COUNT; f++) {
				std::string& S = X.Sa_out[t][f];
				if (!S.empty() && Cp_f[f]) Cp_f[f]->write(S.data(), (uint32_t)S.size());
				// Without this the next chunk would write the same rows again.
				S.clear();
			}
	}
	if (B_sum) writeSummary(Xa_sum, X.B_indel);
	// Slots of outputs that were not requested are still null, which the close has to skip; delete
	// accepts null.
	for (cExporter* Cp : Cp_f) if (Cp) Cp->close();
	for (cExporter* Cp : Cp_f) delete Cp;
}

} // namespace PRAXEL
