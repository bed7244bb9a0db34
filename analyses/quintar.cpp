// Pathway analysis object: the analysable gene and pathway definitions and
// the run over the complete samples (see analyses/quintar.h).
//
// The constructor reads the gene-set manager once and keeps its own two
// maps; every fit reads only those.  run() prepares the iteration options
// of the QUINTAR fits, the excluded-sample mask and the GeSCA model type,
// then performs one fit, or one fit per gene pair under --gesca --gxg.
#include "analyses/gstest_design.h"
#include "analyses/quintar.h"
#include "analyses/quintar_run.h"
#include "analyses/setmgr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "input/stream.h"
#include "utils/timer.h"

#include <cstdlib>
#include <cstring>

namespace PRAXEL {

cQuintarAnalysis::cQuintarAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS,
	cPPPAnalysisV2* Cp_inpPPP) : cAnalysis(Cp_inpIO), Cp_anaSetMgr(NULL), Cp_anaPPP(NULL)
{
	static const char* S_fn = "cQuintarAnalysis";
	if (OPT_ENABLED(quintar) && OPT_ENABLED(proopt))
		__halt_format(S_fn, CANT_EXCL_OPT, "--quintar", "--proopt");
	if (!Cp_inpGS)
		__halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--quintar", "no set definition");
	Cp_anaSetMgr = Cp_inpGS;
	Cp_anaPPP = Cp_inpPPP;
	const mGeneSetDef& Xm_mgrSet = Cp_anaSetMgr->getGeneSetDef();
	const mGeneDef& Xm_mgrGene = Cp_anaSetMgr->getGeneDef();
	const bool B_gxg = OPT_ENABLED(gesca) && OPT_ENABLED(gxg);
	if (!B_gxg && (Xm_mgrSet.empty() || Xm_mgrGene.empty()))
		__halt_format(S_fn, CANT_OPT_W_SOMESTATE, OPT_ENABLED(gesca) ? "--gesca" : "--quintar",
			"no available gene or gene-set");
	/* Sets none of whose genes the definition holds leave nothing to fit:
	 * refused here rather than ending in an empty, successful run */
	bool B_anyMapped = false;
	for (const auto& X_s : Xm_mgrSet) B_anyMapped |= !X_s.second.empty();
	if (!B_gxg && !B_anyMapped)
		__halt_format(S_fn, CANT_OPT_W_SOMESTATE, OPT_ENABLED(gesca) ? "--gesca" : "--quintar",
			"no gene-set holds a gene of the gene definition");
	if (B_gxg && Xm_mgrGene.empty())
		__halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--gesca with --gxg", "no available gene");

	const _xMaf* Xa_maf = Cp_IO->getMAF();
	if (B_gxg) {
		for (const auto& X_g : Xm_mgrGene) _initGeneDef(Xm_mgrGene, X_g.first, Xa_maf, 0);
		return;
	}
	LOGnote(S_fn, "Collapsing genotypes for [%d] pathways\n", (int)Xm_mgrSet.size());
	cTimer C_t;
	C_t.start();
	const bool B_expr = OPTION()->isAssigned("expression");
	for (const auto& X_s : Xm_mgrSet) {
		if (X_s.second.size() < 2 && !B_expr) continue;
		vStr Sv_kept;
		for (const std::string& S_g : X_s.second)
			if (_initGeneDef(Xm_mgrGene, S_g, Xa_maf, 0)) Sv_kept.push_back(S_g);
		if (Sv_kept.size() >= 2) Xm_pathway[X_s.first] = Sv_kept;
	}
	__notice(1, S_fn, "[%d] analyzable gene-sets found with [%d] genes, took [%s]\n",
		(int)Xm_pathway.size(), (int)Xm_gene.size(), C_t.getReadable());
}

bool cQuintarAnalysis::_initGeneDef(const std::map<std::string, std::vector<uint32_t>>& Xm_mgrGene,
	const std::string& S_gene, const _xMaf* Xa_maf, unsigned N_min)
{
	if (Xm_gene.count(S_gene)) return true;
	auto X_it = Xm_mgrGene.find(S_gene);
	if (X_it == Xm_mgrGene.end() || X_it->second.empty()) return false;
	const std::vector<uint32_t>& Na_v = X_it->second;
	std::vector<int32_t> Na_kept;
	if (OPTION()->isAssigned("expression"))
		Na_kept.push_back((int32_t)Na_v[0]);
	else {
		if (Na_v.size() <= N_min) return false;
		for (uint32_t v : Na_v)
			if (Xa_maf && Xa_maf[v].R_maf > 0.0 && Xa_maf[v].R_maf < 1.0) Na_kept.push_back((int32_t)v);
		if (Na_kept.size() <= N_min || Na_kept.empty()) return false;
	}
	Xm_gene[S_gene] = Na_kept;
	return true;
}

const char* modelType()
{
	return OPTION()->isAssigned("modeltype") ? OPT_STRING(modeltype) : OPTION()->getDefVal("modeltype");
}

void genePairNames(char* S_line, std::string& S_a, std::string& S_b)
{
	static const char* S_sep = " \t\r\n";
	char* Sp_save = NULL;
	char* S_1 = strtok_r(S_line, S_sep, &Sp_save);
	char* S_2 = S_1 ? strtok_r(NULL, S_sep, &Sp_save) : NULL;
	if (!S_1 || !S_2)
		__halt("_getString", "Null pointer given to make string in function [%s]", "");
	S_a = S_1;
	S_b = S_2;
}

void cQuintarAnalysis::run()
{
	static const char* S_fn = "run";
	/* The mutex is a std::mutex, ready from its construction on; the
	 * iteration cap and the threshold hold their defaults when not given
	 * (settled by the dispatcher before its steps) */
	const unsigned N_pheno = Cp_IO->sizePheno();
	uint32_t N_kept = 0;
	char* Ba_excl = Cp_IO->getPheCovMissing(&N_kept);
	Cp_IO->noteLeftOut("cQuintarAnalysis", Ba_excl, 1, N_pheno);
	/* No sample with every phenotype and covariate: an error of the input,
	 * not a run without result */
	if (N_kept == 0) {
		delete[] Ba_excl;
		__halt(S_fn, "No sample left after missingness filtering, QUINTAR cannot be performed!");
	}
	if (OPT_ENABLED(gesca)) checkModelType(S_fn, N_pheno);
	{
		/* a covariate the others span, or a continuous phenotype the
		 * covariates fit exactly, leaves the models nothing to fit */
		const char* S_opt = OPT_ENABLED(gesca) ? "--gesca" : OPT_ENABLED(proopt) ? "--proopt" : "--quintar";
		std::vector<uint32_t> Na_samp;
		for (uint32_t i = 0; i < Cp_IO->sizeSample(); i++) if (!Ba_excl[i]) Na_samp.push_back(i);
		std::vector<uint32_t> Na_cov = assertDesignCovariates(Cp_IO, Na_samp, S_opt);
		const char* Ba_cont = Cp_IO->getIsContPheno();
		for (unsigned p = 0; p < N_pheno; p++)
			if (Ba_cont[p]) assertPhenotypeFit(Cp_IO, p, Na_samp, Na_cov, S_opt);
	}

	if (OPT_ENABLED(gesca) && OPT_ENABLED(gxg) && !OPT_ENABLED(gxgall)) {
		if (OPTION()->isAssigned("gxglist")) {
			std::map<std::string, int32_t> Xm_idx;
			int32_t N_i = 0;
			for (const auto& X_g : Xm_gene) Xm_idx[X_g.first] = N_i++;
			cStrFile C_f(OPT_STRING(gxglist), "File contains gene pairs to test GxG");
			char S_buf[2048];
			/* an empty list would end the run without testing any pair */
			bool B_any = false;
			while (C_f.gets(S_buf, sizeof(S_buf))) {
				B_any = true;
				std::string S_a, S_b;
				genePairNames(S_buf, S_a, S_b);
				auto X_a = Xm_idx.find(S_a), X_b = Xm_idx.find(S_b);
				if (X_a == Xm_idx.end() || X_b == Xm_idx.end()) continue;
				int32_t a = X_a->second, b = X_b->second;
				run2(N_pheno, N_kept, Ba_excl, { std::min(a, b), std::max(a, b) });
			}
			if (!B_any) {
				delete[] Ba_excl;
				__halt_format(S_fn, NULL_FILEWITHDESC, "GxG gene pair list", OPT_STRING(gxglist));
			}
		} else {
			int32_t N_g = (int32_t)Xm_gene.size();
			for (int32_t i = 0; i < N_g; i++)
				for (int32_t j = i + 1; j < N_g; j++) run2(N_pheno, N_kept, Ba_excl, { i, j });
		}
	} else
		run2(N_pheno, N_kept, Ba_excl, {});
	delete[] Ba_excl;
}

void checkModelType(const char* S_fn, unsigned N_pheno)
{
	const char* S_m = modelType();
	if (!strcmp(S_m, "formative") || !strcmp(S_m, "reflective")) {
		if (N_pheno > 1) __halt(S_fn, "--modeltype should be 'multivariate' for multiple phenotypes");
	} else if (!strcmp(S_m, "multivariate")) {
		if (N_pheno < 2) __halt(S_fn, "--modeltype multivariate cannot be used for single phenotype");
	} else
		__halt(S_fn, "--modeltype must be either of formative / reflective for single phenotype "
			"or multivariate for multiple phenotypes!");
}

} // namespace PRAXEL
