// Quality-control steps of the finalisation: the Hardy-Weinberg test and
// filter, the variant-level missingness test by dichotomous trait, and the
// per-sample inbreeding coefficient.
//
// The tests count genotypes in one pass over the sample-major matrix (row
// by row, one counter set per variant) and mark the variants that fail for
// the resize; an entry keeps the reason of the first filter that marked it.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "output/exporter.h"
#include "utils/chrom.h"
#include "utils/exacttest.h"
#include "utils/pvalue.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace PRAXEL {

double variantHWE(int32_t N_het, int32_t N_hom1, int32_t N_hom2)
{
	if (N_het < 0 || N_hom1 < 0 || N_hom2 < 0)
		__halt("variantHWE", "SYSERR: negative count in HWE test (%d/%d/%d)", (int)N_het, (int)N_hom1,
			(int)N_hom2);
	int64_t N_r = N_hom1 < N_hom2 ? N_hom1 : N_hom2;
	int64_t N_c = N_hom1 < N_hom2 ? N_hom2 : N_hom1;
	int64_t N_h = N_het;
	int64_t N_n = N_h + N_r + N_c;
	if (!N_n) return 1.0;
	int64_t N_m = 2 * N_r + N_h;
	std::vector<double> Ra_p((size_t)N_m + 1, 0.0);
	int64_t N_mid = N_m * (2 * N_n - N_m) / (2 * N_n);
	if ((N_mid & 1) != (N_m & 1)) N_mid++;

	int64_t N_cr = (N_m - N_mid) / 2;
	int64_t N_cc = N_n - N_mid - N_cr;
	Ra_p[N_mid] = 1.0;
	double R_sum = 1.0;
	for (int64_t k = N_mid; k > 1; k -= 2) {
		Ra_p[k - 2] = Ra_p[k] * (double)k * (double)(k - 1) /
			(4.0 * (double)(N_cr + 1) * (double)(N_cc + 1));
		R_sum += Ra_p[k - 2];
		N_cr++;
		N_cc++;
	}
	N_cr = (N_m - N_mid) / 2;
	N_cc = N_n - N_mid - N_cr;
	for (int64_t k = N_mid; k <= N_m - 2; k += 2) {
		Ra_p[k + 2] = Ra_p[k] * 4.0 * (double)N_cr * (double)N_cc /
			((double)(k + 2) * (double)(k + 1));
		R_sum += Ra_p[k + 2];
		N_cr--;
		N_cc--;
	}
	for (double& R : Ra_p) R /= R_sum;
	double R_obs = Ra_p[N_h];
	double R_pv = 0;
	for (double R : Ra_p) if (R <= R_obs) R_pv += R;
	return R_pv > 1.0 ? 1.0 : R_pv;
}

/* The leading variant columns of the quality-control tables (no line end) */
static void putVariantCols(cExporter* Cp_f, const xVariant& X_v, bool B_anno, bool B_indel)
{
	const char* S_chr = getChrName2(X_v.N_chr);
	if (B_indel) {
		const char* S_alt = X_v.S_indel2.empty() ? "<NA>" : X_v.S_indel2.c_str();
		Cp_f->fmt("%s\t%s\t%d\t%s", S_chr, X_v.S_name.c_str(), (int)X_v.N_pos, S_alt);
	} else if (X_v.al2)
		Cp_f->fmt("%s\t%s\t%d\t%c", S_chr, X_v.S_name.c_str(), (int)X_v.N_pos, X_v.al2);
	else
		Cp_f->fmt("%s\t%s\t%d\t<NA>", S_chr, X_v.S_name.c_str(), (int)X_v.N_pos);
	if (B_anno) Cp_f->fmt("\t%s", X_v.S_anno.c_str());
}

void cIO::_md()
{
	bool B_ff = OPTION()->isAssigned("filmendelfam"), B_if = OPTION()->isAssigned("incmendelfam");
	bool B_fs = OPTION()->isAssigned("filmendelsamp"), B_is = OPTION()->isAssigned("incmendelsamp");
	bool B_fv = OPTION()->isAssigned("filmendelvar"), B_iv = OPTION()->isAssigned("incmendelvar");
	if (!OPT_ENABLED(mendel) && !B_ff && !B_if && !B_fs && !B_is && !B_fv && !B_iv) return;
	/* A rate of 0 over 0 (no genotype to check: founders, families
	 * without a genotyped trio) is not a number; neither kind of filter
	 * removes such an entry, for lack of data is no evidence of errors */
	xMendelStat X_st;
	runMendelCheck(this, X_st);
	auto rate = [](int64_t N_e, int64_t N_a) { return N_a ? (double)N_e / (double)N_a : KORVAN_NAN; };
	if (B_ff || B_if) {
		const xOptRange& X_r = B_ff ? OPT_RANGE(filmendelfam) : OPT_RANGE(incmendelfam);
		for (uint32_t i = 0; i < N_sample; i++) {
			if (Ba_filtSamp[i]) continue;
			const std::string& S_fid = Xa_sample[i]->S_FIID;
			auto X_a = X_st.Xm_famAvail.find(S_fid);
			auto X_e = X_st.Xm_famError.find(S_fid);
			double R_r = rate(X_e == X_st.Xm_famError.end() ? 0 : X_e->second,
				X_a == X_st.Xm_famAvail.end() ? 0 : X_a->second);
			if (std::isnan(R_r)) continue;
			bool B_in = isInRange(X_r, R_r);
			if (B_ff ? B_in : !B_in) { Ba_filtSamp[i] = 1; N_filtSample++; }
		}
	}
	if (B_fs || B_is) {
		const xOptRange& X_r = B_fs ? OPT_RANGE(filmendelsamp) : OPT_RANGE(incmendelsamp);
		for (uint32_t i = 0; i < N_sample; i++) {
			if (Ba_filtSamp[i]) continue;
			int32_t N_d = Xa_sample[i]->N_idx;
			double R_r = N_d >= 0 && (size_t)N_d < X_st.Na_sampAvail.size() ?
				rate(X_st.Na_sampError[N_d], X_st.Na_sampAvail[N_d]) : KORVAN_NAN;
			if (std::isnan(R_r)) continue;
			bool B_in = isInRange(X_r, R_r);
			if (B_fs ? B_in : !B_in) { Ba_filtSamp[i] = 1; N_filtSample++; }
		}
	}
	if (B_fv || B_iv) {
		const xOptRange& X_r = B_fv ? OPT_RANGE(filmendelvar) : OPT_RANGE(incmendelvar);
		for (uint32_t j = 0; j < N_variant && j < X_st.Na_varAvail.size(); j++) {
			double R_r = rate(X_st.Na_varError[j], X_st.Na_varAvail[j]);
			if (std::isnan(R_r)) continue;
			bool B_in = isInRange(X_r, R_r);
			if (B_fv ? B_in : !B_in) _markVariant(j, FILT_MENDEL);
		}
	}
}

void cIO::_hwe()
{
	bool B_hwe = OPTION()->isAssigned("hwe");
	if (!B_hwe && !OPTION()->isAssigned("filhwe") && !OPTION()->isAssigned("inchwe")) return;
	std::string S_mode = B_hwe && OPT_STRING(hwe) ? OPT_STRING(hwe) : "";
	if (S_mode.empty()) {
		LOGwarn("_hwe", "--hwe is not defined, assumed to be 'founder'\n");
		S_mode = "founder";
	}
	bool B_all;
	if (S_mode == "all") B_all = true;
	else if (S_mode == "founder") B_all = false;
	else __halt("_hwe", "Invalid --hwe mode [%s], 'all' or 'founder' is allowed", S_mode.c_str());
	cExporter* Cp_f = cExporter::summon(B_all ? "all.hwe" : "founders.hwe");
	if (B_all)
		LOGoutput("_hwe", "Computed HWEs from all samples are exported to [%s.all.hwe]\n", OPT_STRING(out));
	else
		LOGoutput("_hwe", "Computed HWEs from only founder samples are exported to [%s.founders.hwe]\n",
			OPT_STRING(out));
	bool B_anno = OPTION()->isAssigned("annogene");
	bool B_indel = OPT_ENABLED(indel) != 0;
	Cp_f->put(B_anno ? "CHR\tVARIANT\tPOS\tALT\tANNOT" : "CHR\tVARIANT\tPOS\tALT");
	Cp_f->put("\tGENO\tO(HET)\tE(HET)\tSTAT_HWE\tP_EXACTHWE\tP_ASYMHWE\tNIND\n");

	/* Genotype counts of the counted samples, one row pass */
	std::vector<uint32_t> Na_cnt((size_t)N_variant * 3, 0);
	for (uint32_t i = 0; Na_data && i < N_sample; i++) {
		if (!B_all && !Ba_isFounder[i]) continue;
		const uint8_t* Na_r = Na_data[i];
		uint32_t* Np_c = Na_cnt.data();
		for (uint32_t j = 0; j < N_variant; j++) {
			uint8_t g = Na_r[j];
			if (g <= 2) Np_c[(size_t)j * 3 + g]++;
		}
	}
	for (uint32_t j = 0; j < N_variant; j++) {
		xVariant& X_v = Xa_vrt[j];
		int32_t c0 = (int32_t)Na_cnt[(size_t)j * 3], c1 = (int32_t)Na_cnt[(size_t)j * 3 + 1],
			c2 = (int32_t)Na_cnt[(size_t)j * 3 + 2];
		int32_t n = c0 + c1 + c2;
		double R_p = (double)(c1 + 2 * c2) / (2.0 * n), R_q = 1.0 - R_p;
		double E0 = n * R_q * R_q, E1 = 2.0 * n * R_p * R_q, E2 = n * R_p * R_p;
		double R_stat = (c0 - E0) * (c0 - E0) / E0 + (c1 - E1) * (c1 - E1) / E1 +
			(c2 - E2) * (c2 - E2) / E2;
		double R_asym;
		if (B_all) R_asym = std::isnan(R_stat) ? KORVAN_NAN : PVchisq(R_stat, 1);
		else R_asym = E2 == 0 ? 1.0 : PVchisq(R_stat, 1);
		double R_exact = variantHWE(c1, c0, c2);
		X_v.R_hweP = R_exact;
		putVariantCols(Cp_f, X_v, B_anno, B_indel);
		Cp_f->fmt("\t%d/%d/%d\t%g\t%g\t%g", c2, c1, c0, (double)c1 / n, 2.0 * R_p * R_q, R_stat);
		if (std::isnan(R_exact)) Cp_f->put("\tNA");
		else Cp_f->fmt("\t%g", R_exact);
		if (std::isnan(R_asym)) Cp_f->put("\tNA");
		else Cp_f->fmt("\t%g", R_asym);
		Cp_f->fmt("\t%d\n", n);
	}
	delete Cp_f;
	if (OPTION()->isAssigned("filhwe")) {
		for (uint32_t j = 0; j < N_variant; j++)
			if (isInRange(OPT_RANGE(filhwe), Xa_vrt[j].R_hweP)) _markVariant(j, FILT_HWE);
	} else if (OPTION()->isAssigned("inchwe")) {
		for (uint32_t j = 0; j < N_variant; j++)
			if (!isInRange(OPT_RANGE(inchwe), Xa_vrt[j].R_hweP)) _markVariant(j, FILT_HWE);
	}
}

void _mistest_sub(uint32_t N_samp, xVariant& X_v, uint32_t N_vIdx, uint8_t** Na_geno,
	uint32_t N_phe, double** Ra_phe, double* Ra_res)
{
	(void)X_v;
	double R_case = OPTION()->N_phenoCase;
	for (uint32_t p = 0; p < N_phe; p++) {
		int Na_c[4] = { 0, 0, 0, 0 };
		for (uint32_t i = 0; i < N_samp; i++) {
			double R_y = Ra_phe[p][i];
			if (R_y == KORVAN_NA_REAL) continue;
			bool B_mis = Na_geno[i][N_vIdx] == KORVAN_MISGENO;
			bool B_case = R_y == R_case;
			Na_c[(B_mis ? 0 : 2) + (B_case ? 0 : 1)]++;
		}
		/* without a case or without a control there is nothing to compare:
		 * no p-value (not 1) */
		bool B_bothGroups = Na_c[0] + Na_c[2] > 0 && Na_c[1] + Na_c[3] > 0;
		Ra_res[p] = B_bothGroups ? fisher(Na_c[0], Na_c[1], Na_c[2], Na_c[3]) : KORVAN_NAN;
	}
}

void cIO::_mistest()
{
	bool B_fil = OPTION()->isAssigned("filmistest"), B_inc = OPTION()->isAssigned("incmistest");
	if (!OPTION()->isAssigned("mistest") && !B_fil && !B_inc) return;
	if (!N_pheno) {
		LOGwarn("_mistest", "--mistest is not performed because there is no phenotype\n");
		return;
	}
	for (uint32_t p = 0; p < N_pheno; p++)
		if (Ba_isContPheno[p]) {
			LOGwarn("_mistest", "[%d]th phenotype [%s] is not dichotomous, --mistest is not performed\n",
				(int)p + 1, p < Xa_phenoInfo.size() ? Xa_phenoInfo[p].S_name.c_str() : "");
			return;
		}
	/* The test runs on the phenotypes loaded with the dataset; the simulated
	 * phenotypes that replace them are made after the resize */
	if (OPT_ENABLED(randbinpheno) || OPTION()->isAssigned("randpheno"))
		LOGwarn("_mistest", "--mistest tests the phenotype loaded with the dataset, which "
			"%s replaces later: the tested phenotype is not the exported one\n",
			OPT_ENABLED(randbinpheno) ? "--randbinpheno" : "--randpheno");
	const double R_case = OPTION()->N_phenoCase;
	for (uint32_t p = 0; p < N_pheno; p++) {
		bool B_case = false, B_ctrl = false;
		for (uint32_t i = 0; i < N_sample && !(B_case && B_ctrl); i++) {
			double R_y = Ra_pheno[p][i];
			if (R_y == KORVAN_NA_REAL) continue;
			if (R_y == R_case) B_case = true;
			else B_ctrl = true;
		}
		if (!B_case || !B_ctrl)
			LOGwarn("_mistest", "[%d]th phenotype [%s] has no %s, its --mistest p-values are NA "
				"and the --filmistest/--incmistest filters do not act on them\n", (int)p + 1,
				p < Xa_phenoInfo.size() ? Xa_phenoInfo[p].S_name.c_str() : "",
				!B_case && !B_ctrl ? "case and no control" : !B_case ? "case" : "control");
	}
	cExporter* Cp_f = cExporter::summon("mistest.res");
	LOGoutput("_mistest", "Result of variant-level missingness test by dichotomous trait is exported to "
		"[%s.mistest.res]\n", OPT_STRING(out));
	bool B_anno = OPTION()->isAssigned("annogene");
	bool B_indel = OPT_ENABLED(indel) != 0;
	bool B_remna = OPT_ENABLED(remna) != 0;
	bool B_pr = OPTION()->isAssigned("pvalrange");
	Cp_f->put(B_anno ? "CHR\tVARIANT\tPOS\tALT\tANNOT" : "CHR\tVARIANT\tPOS\tALT");
	for (uint32_t p = 0; p < N_pheno; p++)
		Cp_f->fmt("\t%s", p < Xa_phenoInfo.size() ? Xa_phenoInfo[p].S_name.c_str() : "");
	Cp_f->put("\n");
	std::vector<double> Ra_pv(N_pheno);
	for (uint32_t j = 0; Na_data && j < N_variant; j++) {
		xVariant& X_v = Xa_vrt[j];
		_mistest_sub(N_sample, X_v, j, Na_data, N_pheno, Ra_pheno, Ra_pv.data());
		bool B_row;
		if (N_pheno == 1) {
			if (std::isnan(Ra_pv[0])) B_row = !B_remna;
			else B_row = !B_pr || isInRange(OPT_RANGE(pvalrange), Ra_pv[0]);
		} else {
			bool B_allNA = true;
			for (double R : Ra_pv) if (!std::isnan(R)) B_allNA = false;
			B_row = !(B_remna && B_allNA) &&
				!(B_pr && !isInRangeOR(OPT_RANGE(pvalrange), Ra_pv.data(), N_pheno));
		}
		if (B_row) {
			putVariantCols(Cp_f, X_v, B_anno, B_indel);
			for (double R : Ra_pv) {
				if (std::isnan(R)) Cp_f->put("\tNA");
				else Cp_f->fmt("\t%g", R);
			}
			Cp_f->put("\n");
		}
		/* a variant without any p-value was not tested: neither filter
		 * marks it */
		bool B_tested = false;
		for (double R : Ra_pv) if (!std::isnan(R)) B_tested = true;
		if ((B_fil || B_inc) && B_tested) {
			const xOptRange& X_r = B_fil ? OPT_RANGE(filmistest) : OPT_RANGE(incmistest);
			bool B_in = N_pheno == 1 ? isInRange(X_r, Ra_pv[0]) : isInRangeOR(X_r, Ra_pv.data(), N_pheno);
			if (B_fil ? B_in : !B_in) _markVariant(j, FILT_MISTEST);
		}
	}
	delete Cp_f;
}

/* A variant at which one sample alone has a genotype gives no estimate of
 * the expected homozygosity (the small-sample factor n/(n-1) is infinite),
 * so such a variant is left out of O, E and N like a missing genotype */
double _inbreed(uint32_t N_idx, std::vector<xVariant>& Xa_v, _xMaf* Xa_m, uint8_t** Na_geno,
	double* Rp_obs, double* Rp_exp, double* Rp_cnt)
{
	double O = 0, E = 0, N = 0;
	int32_t N_auto = getChrLayout().N_auto;
	bool B_x = OPT_ENABLED(x) != 0;
	const uint8_t* Na_r = Na_geno ? Na_geno[N_idx] : NULL;
	for (size_t j = 0; Na_r && Xa_m && j < Xa_v.size(); j++) {
		int32_t N_chr = Xa_v[j].N_chr;
		bool B_use = B_x ? N_chr > N_auto : (N_chr >= 1 && N_chr <= N_auto);
		if (!B_use || !Xa_m[j].N_allele) continue;
		uint8_t g = Na_r[j];
		if (g == KORVAN_MISGENO) continue;
		double n = Xa_m[j].N_allele / 2;
		if (n < 2) continue;
		double p = Xa_m[j].R_maf;
		N += 1;
		if (g == 0 || g == 2) O += 1;
		E += 1.0 - 2.0 * p * (1.0 - p) * n / (n - 1.0);
	}
	*Rp_obs = O;
	*Rp_exp = E;
	*Rp_cnt = N;
	if (N - E == 0) return KORVAN_NAN;
	return (O - E) / (N - E);
}

} // namespace PRAXEL
