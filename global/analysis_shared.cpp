// Shared analysis results: the founder allele-frequency (PPP) result and
// the relatedness result, each built once per run on first request and
// handed to every analysis that asks, and the two small outputs computed
// from them: "estimated.maf" (frequencies weighted by the inverse
// relatedness, --freq blue) and "weight.lst" (--makeweight).
// Main thread only.
#include "global/analysis.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "utils/outsink.h"
#include "utils/chrom.h"
#include "utils/inverse.h"
#include "utils/matrices/sym.h"
#include "utils/numfmt.h"
#include "utils/timer.h"

#include "analyses/corr.h"
#include "analyses/famstr.h"
#include "analyses/pddt.h"
#include "analyses/ppp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace PRAXEL {

/*
 * Variant key columns
 */

void writeVariantKeyHeader(cSink* Cp_out)
{
	Cp_out->put(OPTION()->isAssigned("annogene") ? "CHR\tVARIANT\tPOS\tALT\tANNOT" : "CHR\tVARIANT\tPOS\tALT");
}

void writeVariantKey(cSink* Cp_out, const xVariant& X_v)
{
	const bool B_anno = OPTION()->isAssigned("annogene"), B_indel = OPT_ENABLED(indel) != 0;
	const size_t N_room = variantKeyRoom(X_v, B_anno, B_indel);
	char S_buf[512];
	std::string S_long(N_room > sizeof(S_buf) ? N_room : 0, '\0');
	char* p0 = N_room > sizeof(S_buf) ? &S_long[0] : S_buf;
	char* p = putVariantKey(p0, X_v, B_anno, B_indel);
	Cp_out->write(p0, (uint32_t)(p - p0));
}

size_t variantKeyRoom(const xVariant& X_v, bool B_anno, bool B_indel)
{
	return strlen(getChrName2(X_v.N_chr)) + X_v.S_name.size() + (B_indel ? X_v.S_indel2.size() : 1) +
		(B_anno ? X_v.S_anno.size() : 0) + 32;
}

static inline char* putCell(char* p, const char* S, size_t N)
{
	memcpy(p, S, N);
	return p + N;
}

char* putVariantKey(char* p, const xVariant& X_v, bool B_anno, bool B_indel)
{
	const char* S_chr = getChrName2(X_v.N_chr);
	p = putCell(p, S_chr, strlen(S_chr));
	*p++ = '\t';
	p = putCell(p, X_v.S_name.data(), X_v.S_name.size());
	*p++ = '\t';
	p = fmtInt(p, (int)X_v.N_pos);
	*p++ = '\t';
	if (B_indel ? X_v.S_indel2.empty() : !X_v.al2) p = putCell(p, "<NA>", 4);
	else if (B_indel) p = putCell(p, X_v.S_indel2.data(), X_v.S_indel2.size());
	else *p++ = X_v.al2;
	if (B_anno) {
		*p++ = '\t';
		if (X_v.S_anno.empty()) p = putCell(p, "<NA>", 4);
		else p = putCell(p, X_v.S_anno.data(), X_v.S_anno.size());
	}
	return p;
}

/*
 * Getters
 */

cAnalysis* getPPP(cIO* Cp_IO)
{
	if (!Cp_anaFamStr) __halt_format("getPPP", SYST_NULL_FAMSTRUCT);
	if (Cp_PPP) return Cp_PPP;
	cTimer C_t;
	C_t.start();
	cPPPAnalysisV2* Cp_ppp = new cPPPAnalysisV2(Cp_IO, (cFamStrAnalysis*)Cp_anaFamStr, 1);
	Cp_ppp->run();
	Cp_PPP = Cp_ppp;
	if (Cp_IO->sizeVariant()) __notice(1, "getPPP", "[%s] PPP calculated\n", C_t.getReadable());
	Cp_IO->setPPPptr(Cp_ppp);
	return Cp_PPP;
}

cPPPAnalysisV2* sharedPPP(cIO* Cp_IO)
{
	/* getPPP builds no other kind */
	return static_cast<cPPPAnalysisV2*>(getPPP(Cp_IO));
}

cAnalysis* getCorrelation(cIO* Cp_IO)
{
	if (Cp_corr) return Cp_corr;
	cTimer C_t;
	if (OPTION()->isAssigned("cor")) {
		if (OPT_ENABLED(founderonly)) __halt("getCorrelation", "--cor option cannot be used when --founderonly is assigned");
		if (OPT_ENABLED(kinship))
			__notice(1, "getCorrelation", "--kinship detected, input correlation will be considered as kinship "
				"coefficient\n");
		if (OPT_ENABLED(ibs)) __halt("getCorrelation", "--cor option cannot be used when --ibs is assigned");
		if (indepInEffect()) __halt("getCorrelation", "--cor option cannot be used when --indep is assigned");
		if (OPT_ENABLED(ktau)) __halt("getCorrelation", "--cor option cannot be used when --ktau is assigned");
		if (OPT_ENABLED(empktau)) __halt("getCorrelation", "--cor option cannot be used when --empktau is assigned");
		getPPP(Cp_IO);
		C_t.start();
		Cp_corr = new cCorrAnalysis(Cp_IO, OPT_STRING(cor));
		__notice(1, "getCorrelation", "[%s] Pre-calculated correlation loaded\n", C_t.getReadable());
	} else if (!OPT_ENABLED(kinship) && !OPT_ENABLED(hybrid)) {
		/* The empirical relatedness is estimated from allele counts, which
		 * expression values are not */
		if (!indepInEffect() && !Cp_IO->hasGenotypes() && OPTION()->isAssigned("expression"))
			__halt_format("getCorrelation", CANT_OPT_W_SOMESTATE, currentRequest() ? currentRequest() : "--cor",
				"the dataset holds expression values, the sample relatedness needs genotype calls or dosages "
				"(or --cor, --kinship, --indep)");
		/* identity by state counts shared alleles of genotype calls */
		if (!indepInEffect() && OPT_ENABLED(ibs) && !Cp_IO->hasGenotypes() && Cp_IO->getDosage())
			__halt_format("getCorrelation", CANT_OPT_W_SOMESTATE, "--ibs",
				"the dataset holds dosage values, the analysis needs genotype calls");
		cPPPAnalysisV2* Cp_ppp = (cPPPAnalysisV2*)getPPP(Cp_IO);
		C_t.start();
		cCorrAnalysis* Cp_c = new cCorrAnalysis(Cp_IO, Cp_ppp);
		Cp_c->run();
		Cp_corr = Cp_c;
		__notice(1, "getCorrelation", "[%s] Correlation calculated\n", C_t.getReadable());
	} else {
		if (OPTION()->isAssigned("ibs")) __halt("getCorrelation", "--ibs option cannot be used when --kinship is assigned");
		if (OPTION()->isAssigned("indep") || indepImplied())
			__halt("getCorrelation", "--indep option cannot be used when --kinship is assigned");
		if (OPT_ENABLED(hybrid)) getPPP(Cp_IO);
		C_t.start();
		cPDDTAnalysis* Cp_k = new cPDDTAnalysis(Cp_IO);
		Cp_k->run();
		Cp_corr = Cp_k;
		__notice(1, "getCorrelation", "[%s] Kinship coefficient calculated\n", C_t.getReadable());
	}
	return Cp_corr;
}

/*
 * Relatedness-weighted allele frequencies
 */

/* Chromosome class of every variant: 1 X, 2 a chromosome named Y..., 0 else */
std::vector<int8_t> chrClasses(std::vector<xVariant>& Xa_v)
{
	std::vector<int8_t> Na_c(Xa_v.size(), 0);
	int N_x = OPTION()->N_maxAutoChr + 1;
	for (size_t j = 0; j < Xa_v.size(); j++) {
		if (Xa_v[j].N_chr == N_x) Na_c[j] = 1;
		else if (getChrName2(Xa_v[j].N_chr)[0] == 'Y') Na_c[j] = 2;
	}
	return Na_c;
}

struct xBlueJob {
	cIO*			Cp_IO;
	const double*	Ra_r;
	const int8_t*	Na_sex;
	const int8_t*	Na_cls;
	const _xMaf*	Xa_m;
	double*			Ra_acc;
};

/* r . g of the variants [N_s, N_e), a missing call counting its expected
 * value (ploidy x frequency) */
static void blueRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	const xBlueJob& X = *(const xBlueJob*)Vp;
	cVariantBlock C_b(X.Cp_IO, KORVAN_VBLOCK);
	uint32_t N = C_b.samples();
	for (uint32_t v0 = N_s; v0 < N_e; v0 += C_b.capacity()) {
		C_b.load(v0, std::min(C_b.capacity(), N_e - v0));
		for (uint32_t k = 0; k < C_b.size(); k++) {
			uint32_t j = v0 + k;
			const uint8_t* Na_g = C_b.codes(k);
			double R_acc = 0.0, R_maf = X.Xa_m[j].R_maf;
			int8_t N_cls = X.Na_cls[j];
			for (uint32_t i = 0; i < N; i++) {
				double R_g = Na_g[i] == KORVAN_MISGENO ? ploidy(N_cls, X.Na_sex[i]) * R_maf : Na_g[i];
				R_acc += X.Ra_r[i] * R_g;
			}
			X.Ra_acc[j] = R_acc;
		}
	}
}

void getFreqByCorr(cIO* Cp_IO, cAnalysis* Cp_cor)
{
	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	/* The frequency records first: computing them may flip the genotype
	 * codes read below */
	_xMaf* Xa_m = Cp_IO->getMAF();
	/* Row sums r and total T of the inverse relatedness W */
	std::vector<double> Ra_r(N_s, 1.0);
	double R_T = (double)N_s;
	if (!indepInEffect()) {
		bool B_cor = OPTION()->isAssigned("cor") || (!OPT_ENABLED(kinship) && !OPT_ENABLED(hybrid));
		double** Ra_rel = B_cor ? ((cCorrAnalysis*)Cp_cor)->getCorr() : ((cPDDTAnalysis*)Cp_cor)->getPDDT();
		cSymMatrix M_rel(Ra_rel, N_s, 1);
		/* --ginv given, or switched on by an inverse that fell back to it */
		bool B_g = !B_cor && (Cp_IO->sizeTwin() || OPT_ENABLED(ginv) || ginvSwitchedOn());
		cSymMatrix* Mp_w = B_g ? M_rel.ginv() : M_rel.inv();
		if (!Mp_w->row()) {
			delete Mp_w;
			__halt("getFreqByCorr", "Failed to get an inverse of sample relatedness");
		}
		cVector V_r = Mp_w->sumR(&R_T);
		for (uint32_t i = 0; i < N_s; i++) Ra_r[i] = V_r.get()[i];
		delete Mp_w;
	}

	cSink* Cp_out = openSink("estimated.maf", 0, SINK_TEXT);
	LOGoutput("getFreqByCorr", "Estimated MAF from sample relatedness is exported to [%s.estimated.maf]\n",
		OPT_STRING(out));
	bool B_anno = OPTION()->isAssigned("annogene");
	Cp_out->put(B_anno ? "CHR\tSNP\tANNOT\tMAJOR\tMINOR\tpHat\tpObs\n" : "CHR\tSNP\tMAJOR\tMINOR\tpHat\tpObs\n");

	/* r . g for every variant: imputed values and dosages accumulated
	 * sample row by sample row (their rows are contiguous), genotype calls
	 * variant by variant from blocks on the pool; each variant adds its
	 * samples in row order either way */
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	std::vector<double> Ra_acc(N_v, 0.0);
	double** Ra_imp = Cp_IO->getImputeGeno();
	float** Fa_dos = OPTION()->isAssigned("dosage") ? Cp_IO->getDosage() : NULL;
	std::vector<int8_t> Na_cls = chrClasses(Xa_v);
	if (Ra_imp || Fa_dos) {
		for (uint32_t i = 0; i < N_s; i++) {
			double R_w = Ra_r[i];
			if (Ra_imp) {
				for (uint32_t j = 0; j < N_v; j++) Ra_acc[j] += R_w * Ra_imp[j][i];
			} else {
				const float* Fa_row = Fa_dos[i];
				for (uint32_t j = 0; j < N_v; j++)
					if (Fa_row[j] != -9.0f) Ra_acc[j] += R_w * Fa_row[j];
			}
		}
	} else if (Cp_IO->hasGenotypes()) {
		/* per sample, its weight and its sex (the ploidy of a missing call) */
		std::vector<int8_t> Na_sex(N_s);
		for (uint32_t i = 0; i < N_s; i++) Na_sex[i] = Xa_s[i]->N_sex;
		xBlueJob X_j = { Cp_IO, Ra_r.data(), Na_sex.data(), Na_cls.data(), Xa_m, Ra_acc.data() };
		runRanges(N_v, blueRange, &X_j);
	}
	for (uint32_t j = 0; j < N_v; j++) {
		const xVariant& X_v = Xa_v[j];
		double R_hat = Ra_acc[j] / R_T / 2.0, R_obs = Xa_m[j].R_maf;
		char S_anno[512] = "";
		if (B_anno) snprintf(S_anno, sizeof(S_anno), "\t%s", X_v.S_anno.c_str());
		const char* S_chr = getChrName2(X_v.N_chr);
		if (OPT_ENABLED(indel))
			Cp_out->fmt("%s\t%s%s\t%s\t%s\t%g\t%g\n", S_chr, X_v.S_name.c_str(), S_anno, X_v.S_indel1.c_str(),
				X_v.S_indel2.empty() ? "<NA>" : X_v.S_indel2.c_str(), R_hat, R_obs);
		else if (X_v.al2)
			Cp_out->fmt("%s\t%s%s\t%c\t%c\t%g\t%g\n", S_chr, X_v.S_name.c_str(), S_anno, X_v.al1, X_v.al2, R_hat,
				R_obs);
		else
			Cp_out->fmt("%s\t%s%s\t%c\t<NA>\t%g\t%g\n", S_chr, X_v.S_name.c_str(), S_anno, X_v.al1, R_hat, R_obs);
	}
	delete Cp_out;
}

/*
 * Variant weights
 */

void _exportWeight(cIO* Cp_IO, cAnalysis* Cp_ppp)
{
	cSink* Cp_out = openSink("weight.lst", 0, SINK_TEXT);
	double* Ra_w = Cp_IO->getWeight(Cp_ppp);
	LOGoutput("_exportWeight", "Loaded/computed variant weights are exported to [%s.weight.lst]\n", OPT_STRING(out));
	writeVariantKeyHeader(Cp_out);
	Cp_out->put("\tWEIGHT\n");
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	double* Ra_sd = ((cPPPAnalysisV2*)Cp_ppp)->getPPPsqrt();
	bool B_no = OPT_ENABLED(noweight) != 0;
	for (uint32_t j = 0; j < Cp_IO->sizeVariant(); j++) {
		writeVariantKey(Cp_out, Xa_v[j]);
		if (B_no) Cp_out->put("\t1.0\n");
		else if (Ra_w) Cp_out->fmt("\t%g\n", Ra_w[j]);
		else Cp_out->fmt("\t%g\n", Ra_sd ? 1.0 / Ra_sd[j] : KORVAN_NAN);
	}
	delete Cp_out;
}

} // namespace PRAXEL
