// Sample matrices and lists of the final dataset: covariates ("covar.mat",
// --makecov), phenotypes ("pheno.mat", --makepheno), the family-structure
// summary ("structure.fam", --famsummary) and the variant, sample and
// founder lists (--listvariant, --listsample, --listfounder).
//
// Values are printed as the dataset holds them: dichotomous phenotypes 1
// case / 0 control, missing -9; no case/control or --outmispheno text.
// Every file goes through a default sink (gzip under --gz) named by the
// output prefix.  Each writer reads the dataset and closes its sink; the
// family summary also walks the pedigree from the founders.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "output/exporter.h"
#include "utils/util.h"

#include <map>
#include <string>

namespace PRAXEL {

void cIO::exportCovariates()
{
	if (!N_covar || !Ra_cov) {
		LOGwarn("exportCovariates", "No covariates found, --makecov have NO effect\n");
		return;
	}
	LOGoutput("exportCovariates", "Covariates with final dataset are exported to [%s.covar.mat]\n",
		OPT_STRING(out));
	cExporter* Cp_f = cExporter::summon("covar.mat");
	Cp_f->put("FID\tIID");
	for (uint32_t k = 0; k < N_covar; k++)
		Cp_f->fmt("\t%s", k < Xa_covInfo.size() ? Xa_covInfo[k].S_name.c_str() : "");
	Cp_f->put("\n");
	for (uint32_t i = 0; i < (uint32_t)Xa_sample.size(); i++) {
		Cp_f->fmt("%s\t%s", Xa_sample[i]->S_FIID.c_str(), Xa_sample[i]->S_IID.c_str());
		for (uint32_t k = 0; k < N_covar; k++) Cp_f->fmt("\t%g", Ra_cov[k][i]);
		Cp_f->put("\n");
	}
	delete Cp_f;
}

void cIO::exportPhenotypes()
{
	LOGoutput("exportPhenotypes", "Phenotypes with final dataset are exported to [%s.pheno.mat]\n",
		OPT_STRING(out));
	std::map<std::string, std::string> Xm_flag;
	if (OPTION()->isAssigned("makeflag")) loadFlags(OPT_STRING(makeflag), Xm_flag);
	bool B_noFID = Xm_flag.count("nofid") != 0;
	cExporter* Cp_f = cExporter::summon("pheno.mat");
	Cp_f->put(B_noFID ? "IID" : "FID\tIID");
	uint32_t N_p = Ra_pheno ? N_pheno : 0;
	for (uint32_t p = 0; p < N_p; p++)
		Cp_f->fmt("\t%s", p < Xa_phenoInfo.size() ? Xa_phenoInfo[p].S_name.c_str() : "");
	Cp_f->put("\n");
	for (uint32_t i = 0; i < (uint32_t)Xa_sample.size(); i++) {
		if (B_noFID) Cp_f->put(Xa_sample[i]->S_IID.c_str());
		else Cp_f->fmt("%s\t%s", Xa_sample[i]->S_FIID.c_str(), Xa_sample[i]->S_IID.c_str());
		for (uint32_t p = 0; p < N_p; p++) Cp_f->fmt("\t%g", Ra_pheno[p][i]);
		Cp_f->put("\n");
	}
	delete Cp_f;
}

void cIO::exportFamily()
{
	LOGoutput("exportFamily", "Family structure summary is exported to [%s.structure.fam]\n", OPT_STRING(out));
	cExporter* Cp_f = cExporter::summon("structure.fam");
	for (auto& X_e : Xm_family) {
		xFamily& X_fam = X_e.second;
		Cp_f->fmt("Family [%s] : %lu founders\n", X_e.first.c_str(), (unsigned long)X_fam.Xp_founders.size());
		int N_no = 0;
		for (xSample* Xp : X_fam.Xp_founders)
			Cp_f->fmt("\tFounder %d : %s%s\n", ++N_no, Xp->S_IID.c_str(), Xp->B_isMissing ? " (Missing)" : "");
		/* Generations from the founders; within one, IID order */
		std::map<std::string, xSample*> Xm_gen;
		for (xSample* Xp : X_fam.Xp_founders) Xm_gen[Xp->S_IID] = Xp;
		int N_member = 0;
		while (!Xm_gen.empty()) {
			std::map<std::string, xSample*> Xm_next;
			for (auto& X_g : Xm_gen) {
				xSample* Xp = X_g.second;
				if (Xp->N_visit) continue;
				Xp->N_visit = 1;
				Cp_f->fmt("\tMember %d : %s%s%s\n", ++N_member, Xp->S_IID.c_str(),
					(Xp->Xp_pat || Xp->Xp_mat) ? " (Nonfounder)" : " (Founder)",
					Xp->B_isMissing ? " (Missing)" : "");
				for (xSample* Xp_c : Xp->Xp_childs)
					if (!Xp_c->N_visit) Xm_next[Xp_c->S_IID] = Xp_c;
			}
			Xm_gen.swap(Xm_next);
		}
		/* Later pedigree walks start from clear marks */
		X_fam.setUnvisited();
	}
	delete Cp_f;
}

void cIO::exportListVariant()
{
	cExporter* Cp_f = cExporter::summon("variant.lst");
	Cp_f->put("NAME\tMAJOR\tMINOR\n");
	LOGoutput("exportListVariant", "List of variants in the final dataset is exported to [%s.variant.lst]\n",
		OPT_STRING(out));
	bool B_indel = OPT_ENABLED(indel) != 0;
	for (const xVariant& X_v : Xa_vrt) {
		if (B_indel) {
			if (!X_v.S_indel2.empty())
				Cp_f->fmt("%s\t%s\t%s\n", X_v.S_name.c_str(), X_v.S_indel1.c_str(), X_v.S_indel2.c_str());
			else
				Cp_f->fmt("%s\t%s\t<NA>\n", X_v.S_name.c_str(), X_v.S_indel1.c_str());
		} else if (X_v.al2)
			Cp_f->fmt("%s\t%c\t%c\n", X_v.S_name.c_str(), X_v.al1 ? X_v.al1 : '0', X_v.al2);
		else
			Cp_f->fmt("%s\t%c\t<NA>\n", X_v.S_name.c_str(), X_v.al1 ? X_v.al1 : '0');
	}
	delete Cp_f;
}

/* The sample and founder lists: one row per sample of Xa_sample (founders
 * only with B_founder), the first phenotype when there is one */
static void exportSampleRows(cIO* Cp_IO, bool B_founder)
{
	const char* S_func = B_founder ? "exportListFounder" : "exportListSample";
	const char* S_what = B_founder ? "founder" : "sample";
	cExporter* Cp_f = cExporter::summon(B_founder ? "founder.lst" : "sample.lst");
	LOGoutput(S_func, "List of %ss in the final dataset is exported to [%s.%s.lst]\n", S_what, OPT_STRING(out),
		S_what);
	uint32_t N_p = Cp_IO->getPhenotypes() ? Cp_IO->sizePheno() : 0;
	std::vector<_xPheno>& Xa_pi = Cp_IO->getPhenoInfo();
	if (N_p >= 2)
		LOGwarn(S_func, "Multiple phenotypes assigned, only the first phenotype [%s] is exported in %s list\n",
			Xa_pi.empty() ? "" : Xa_pi[0].S_name.c_str(), S_what);
	bool B_pheno = N_p > 0;
	if (!B_pheno)
		LOGwarn(S_func, "No phenotype assigned, phenotype column will be miss in exported in %s list\n", S_what);
	if (B_founder) Cp_f->put(B_pheno ? "FID\tIID\tSEX\tPHENOTYPE\n" : "FID\tIID\tSEX\n");
	else Cp_f->put(B_pheno ? "FID\tIID\tPAT\tMAT\tSEX\tPHENOTYPE\n" : "FID\tIID\tPAT\tMAT\tSEX\n");
	double** Ra_p = Cp_IO->getPhenotypes();
	for (xSample* Xp : Cp_IO->getSample()) {
		if (B_founder && (Xp->Xp_pat || Xp->Xp_mat)) continue;
		Cp_f->fmt("%s %s", Xp->S_FIID.c_str(), Xp->S_IID.c_str());
		if (!B_founder)
			Cp_f->fmt(" %s %s", parentName(Xp, false),
				parentName(Xp, true));
		Cp_f->fmt(" %d", (int)Xp->N_sex);
		if (B_pheno) Cp_f->fmt(" %g", Xp->N_idx >= 0 ? Ra_p[0][Xp->N_idx] : KORVAN_NA_REAL);
		Cp_f->put("\n");
	}
	delete Cp_f;
}

void cIO::exportListSample()
{
	exportSampleRows(this, false);
}

void cIO::exportListFounder()
{
	exportSampleRows(this, true);
}

} // namespace PRAXEL
