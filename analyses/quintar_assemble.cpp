// One pathway fit (run2): variables, components, data matrix, weight
// pattern, phenotypes and permuter, then the GeSCA hand-off or the QUINTAR
// runs (quintar_est.cpp).
//
// The fit owns its data matrix (a copy of the variable rows and of the
// covariates of the kept samples), so standardising it never touches the
// gene scores nor the dataset.  Names taken from the data that become part
// of a file name (the genes of a gene-gene fit) are checked first.  The
// output prefix of a gene-gene fit is restored on every way out of run2.
#include "analyses/quintar.h"
#include "analyses/quintar_run.h"
#include "analyses/pathway_perm.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "input/permute.h"
#include "input/stream.h"
#include "output/exporter.h"
#include "utils/filesafe.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace PRAXEL {

xPathwayFit::~xPathwayFit()
{
	for (auto& X_s : Xm_gene2score) free(X_s.second);
	for (double* Ra : Ra_ownRows) free(Ra);
	delete Cp_perm;
}

namespace {

/* "collapsed.geno": the gene scores of every kept sample */
void writeCollapsed(cIO* Cp_IO, const char* Ba_excl, const std::map<std::string, double*>& Xm_score)
{
	std::unique_ptr<cExporter> Cp_f(cExporter::summon("collapsed.geno"));
	Cp_f->put("FID\tIID\tPAT\tMAT\tSEX\tPHENOTYPE");
	for (const auto& X_s : Xm_score) Cp_f->fmt("\t%s", X_s.first.c_str());
	Cp_f->put("\n");
	std::vector<xSample*>& Xa_samp = Cp_IO->getSample();
	double** Ra_y = Cp_IO->getPhenotypes();
	uint32_t k = 0;
	for (uint32_t i = 0; i < Cp_IO->sizeSample(); i++) {
		if (Ba_excl[i]) continue;
		const xSample* Xp = Xa_samp[i];
		Cp_f->fmt("%s\t%s\t%s\t%s\t%d\t%g", Xp->S_FIID.c_str(), Xp->S_IID.c_str(),
			parentName(Xp, false), parentName(Xp, true),
			(int)Xp->N_sex, Ra_y[0][i]);
		for (const auto& X_s : Xm_score) Cp_f->fmt("\t%g", X_s.second[k]);
		Cp_f->put("\n");
		k++;
	}
	Cp_f->close();
	LOGoutput("run2", "Collapsed genotypes are exported to [%s.collapsed.geno]\n", outputPrefix());
}

} // namespace

int32_t packGGPath(const char* S_lat, int32_t N_src, int32_t N_dst)
{
	/* A path packs two 16-bit positions */
	if (N_src < 0 || N_dst < 0 || N_src > 0xFFFF || N_dst > 0xFFFF)
		__halt("run2", "Gene-gene path of [%s] names a variable at position [%d], beyond the "
			"limit 65535 of gene-gene paths", S_lat, (int)std::max(N_src, N_dst));
	return (int32_t)(((uint32_t)N_src << 16) | (uint32_t)N_dst);
}

namespace {

/* --ggpath: packed (source << 16 | target) variable positions */
void readGGPath(xPathwayFit& X)
{
	static const char* S_fn = "run2";
	std::map<std::string, int32_t> Xm_lat;
	for (size_t i = 0; i < X.Sv_idx2lat.size(); i++) Xm_lat[X.Sv_idx2lat[i]] = (int32_t)i;
	const char* S_path = OPT_STRING(ggpath);
	cStrFile C_f(S_path, "Gene-gene path file");
	char S_buf[512];
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		char* Sp_save = NULL;
		char* S_w[3] = { NULL, NULL, NULL };
		S_w[0] = strtok_r(S_buf, " \t\r\n", &Sp_save);
		for (int j = 1; j < 3 && S_w[j - 1]; j++) S_w[j] = strtok_r(NULL, " \t\r\n", &Sp_save);
		if (!S_w[2] || !Xm_lat.count(S_w[0])) continue;
		auto X_a = X.Xm_mnfs2idx.find(S_w[1]), X_b = X.Xm_mnfs2idx.find(S_w[2]);
		if (X_a == X.Xm_mnfs2idx.end() || X_b == X.Xm_mnfs2idx.end()) continue;
		X.Na_ggPath.push_back(packGGPath(S_w[0], X_a->second, X_b->second));
	}
	LOGnote(S_fn, "Gene-gene path [%s] assigned with [%d] assignable paths\n", S_path,
		(int)X.Na_ggPath.size());
}

} // namespace

void cQuintarAnalysis::run2(unsigned N_pheno, unsigned N_kept, const char* Ba_excl,
	std::vector<int32_t> Na_pair)
{
	static const char* S_fn = "run2";
	/* The gene-gene fit's files are named by the genes of the pair, after
	 * the output prefix, until the fit ends */
	std::unique_ptr<cPrefixScope> Cp_prefix;
	xPathwayFit X;
	X.B_gesca = OPT_ENABLED(gesca) ? 1 : 0;
	X.N_pheno = N_pheno;
	X.N_kept = N_kept;
	X.Ba_excl = Ba_excl;
	const uint32_t N_samp = Cp_IO->sizeSample();
	const uint32_t N_cov = Cp_IO->sizeCovar();
	double** Ra_cov = Cp_IO->getCovariates();
	_buildLambda(X.R_lamG, X.R_lamP);
	/* The per-phenotype tables of several phenotypes are named by them */
	if (!X.B_gesca && N_pheno > 1)
		for (const _xPheno& X_p : Cp_IO->getPhenoInfo())
			assertSafeNameComponent(S_fn, "Phenotype name", X_p.S_name.c_str(), "--quintar");

	const bool B_gxg = X.B_gesca && OPT_ENABLED(gxg);
	if (B_gxg) {
		_assembleGxG(X, Na_pair);
		std::string S_p = std::string(outputPrefix()) + ".";
		vStr Sv_names;
		if (OPT_ENABLED(gxgall))
			for (const auto& X_g : Xm_gene) Sv_names.push_back(X_g.first);
		else {
			int32_t N_i = 0;
			for (const auto& X_g : Xm_gene) {
				if (N_i == Na_pair[0] || N_i == Na_pair[1]) Sv_names.push_back(X_g.first);
				N_i++;
			}
		}
		for (size_t i = 0; i < Sv_names.size(); i++) {
			assertSafeNameComponent(S_fn, "Gene name", Sv_names[i].c_str(), "--gxg");
			S_p += (i ? "_" : "") + Sv_names[i];
		}
		Cp_prefix.reset(new cPrefixScope(S_p));
	} else {
		OPTION()->assertOptionAnd("geneset", "gsetconsec");
		const char* Ba_cont = Cp_IO->getIsContPheno();
		for (unsigned p = 0; p < N_pheno; p++)
			X.Na_family.push_back(Ba_cont[p] ? QUINTAR_NORMAL : QUINTAR_BINOMIAL);
		_makeGeneSummary(Xm_gene, Ba_excl, X.Xm_gene2score, X.Xm_gene2size, N_kept);
		if (OPT_ENABLED(makecolgeno)) writeCollapsed(Cp_IO, Ba_excl, X.Xm_gene2score);
		_makePathwaySummary(X.B_gesca, X.Vp_mnfsData, X.Xm_gene2score, X.Xm_mnfs2idx,
			X.Xm_gene2size, X.Sv_idx2mnfs, X.Sv_idx2lat, X.Xm_lat2mnfs, X.Nv_pathwayVrt);
	}
	X.N_pathway = (unsigned)X.Sv_idx2lat.size();

	/* Covariates: one variable each; one component per phenotype under the
	 * QUINTAR model with several phenotypes, else one */
	std::vector<_xCovar>& Xa_cov = Cp_IO->getCovInfo();
	std::vector<_xPheno>& Xa_phe = Cp_IO->getPhenoInfo();
	const size_t N_var0 = X.Sv_idx2mnfs.size();
	for (uint32_t c = 0; c < N_cov; c++) {
		const std::string& S_c = Xa_cov[c].S_name;
		if (X.B_gesca) X.Xm_mnfs2idx[S_c] = (int32_t)X.Sv_idx2mnfs.size();
		X.Sv_idx2mnfs.push_back(S_c);
		if (!X.B_gesca && N_pheno > 1)
			for (unsigned p = 0; p < N_pheno; p++) {
				std::string S_l = Xa_phe[p].S_name + "->" + S_c;
				X.Sv_idx2lat.push_back(S_l);
				X.Xm_lat2mnfs[S_l] = vStr(1, S_c);
			}
		else {
			X.Sv_idx2lat.push_back(S_c);
			X.Xm_lat2mnfs[S_c] = vStr(1, S_c);
		}
	}

	/* Data matrix: the fit's own copy of every row over the kept samples */
	const uint32_t N_var = (uint32_t)X.Sv_idx2mnfs.size();
	X.M_X.init(N_var, N_kept);
	for (size_t v = 0; v < N_var0; v++)
		memcpy(X.M_X[(uint32_t)v], X.Vp_mnfsData[v], sizeof(double) * N_kept);
	for (uint32_t c = 0; c < N_cov; c++) {
		double* Ra_r = X.M_X[(uint32_t)(N_var0 + c)];
		for (uint32_t i = 0, k = 0; i < N_samp; i++)
			if (!Ba_excl[i]) Ra_r[k++] = Ra_cov[c][i];
		/* A constant covariate cannot be standardised nor fitted */
		bool B_var = false;
		for (uint32_t k = 1; k < N_kept && !B_var; k++) B_var = Ra_r[k] != Ra_r[0];
		if (!B_var)
			__halt(S_fn, "Covariate [%s] is constant over the [%d] analysed samples, the pathway "
				"models cannot use it", Xa_cov[c].S_name.c_str(), (int)N_kept);
	}
	if (OPTION()->B_verbose) {
		cStdMatrix M_t((uint32_t)N_kept, (uint32_t)N_var0);
		for (uint32_t v = 0; v < N_var0; v++)
			for (uint32_t k = 0; k < N_kept; k++) M_t[k][v] = X.M_X[v][k];
		vStr Sv_names(X.Sv_idx2mnfs.begin(), X.Sv_idx2mnfs.begin() + N_var0);
		exportMatrix(cExporter::summon("gsca.mat"), M_t.get(), N_kept, (uint32_t)N_var0, &Sv_names, NULL, NULL);
	}
	if (OPTION()->isAssigned("ggpath")) readGGPath(X);

	/* Components without members leave the fit */
	for (size_t d = 0; d < X.Sv_idx2lat.size(); ) {
		auto X_it = X.Xm_lat2mnfs.find(X.Sv_idx2lat[d]);
		if (X_it != X.Xm_lat2mnfs.end() && !X_it->second.empty()) { d++; continue; }
		LOGnote(S_fn, "Relation [%s] has removed due to missingness\n", X.Sv_idx2lat[d].c_str());
		if (X_it != X.Xm_lat2mnfs.end()) X.Xm_lat2mnfs.erase(X_it);
		X.Sv_idx2lat.erase(X.Sv_idx2lat.begin() + d);
		if (d < X.N_pathway) X.N_pathway--;
	}
	/* Link flags of the QUINTAR model: pathways, and the phenotype's own
	 * covariate components */
	X.Na_link.assign(N_pheno, std::vector<int32_t>());
	if (!X.B_gesca)
		for (unsigned p = 0; p < N_pheno; p++) {
			std::vector<int32_t>& L = X.Na_link[p];
			L.assign(X.Sv_idx2lat.size(), 1);
			if (N_pheno > 1)
				for (size_t d = X.N_pathway; d < X.Sv_idx2lat.size(); d++)
					L[d] = (int32_t)((d - X.N_pathway) % N_pheno == p);
		}

	X.M_W.init(N_var, (uint32_t)X.Sv_idx2lat.size());
	X.Xv_lat2idx = _buildMatrixW(X.B_gesca, N_pheno, X.N_pathway, X.M_W, X.Xm_lat2mnfs,
		X.Sv_idx2lat, X.Xm_mnfs2idx, &X.N_nW);
	/* Every gene left out (sizes, frequencies, missingness): an empty run
	 * would end as a success without any result, so it stops here */
	if (X.Xv_lat2idx.empty()) __halt(S_fn, "QUINTAR cannot be proceed, no available gene left");
	double** Ra_y = Cp_IO->getPhenotypes();
	X.M_Y.init(N_pheno, N_kept);
	for (unsigned p = 0; p < N_pheno; p++)
		for (uint32_t i = 0, k = 0; i < N_samp; i++)
			if (!Ba_excl[i]) X.M_Y[p][k++] = Ra_y[p][i];
	X.Cp_perm = cPermuter::summon(Cp_IO, X.M_Y.get(), N_pheno, N_kept,
		N_cov ? X.M_X.get() + N_var0 : NULL, N_cov, Ba_excl);
	if (!X.Cp_perm) __halt_format(S_fn, SYST_NULL_DATA, "Permutation class");

	if (X.B_gesca) _runGesca(X);
	else _runQuintar(X);
}

void cQuintarAnalysis::_assembleGxG(xPathwayFit& X, const std::vector<int32_t>& Na_pair)
{
	static const char* S_fn = "run2";
	if (OPT_ENABLED(gxgall) && Cp_IO->sizeVariant() > 300)
		__halt(S_fn, "GeSCA with GxG can be done with equal/less than 300 variants");
	const uint32_t N_samp = Cp_IO->sizeSample(), N = X.N_kept;
	std::vector<xVariant>& Xa_vrt = Cp_IO->getVariant();
	const bool B_size = OPTION()->isAssigned("progenesize");

	/* Genotypes of the kept samples, one variant a block (from the matrix
	 * or the packed genotypes); a missing one takes the variant's mean
	 * over the kept samples that have one */
	cVariantBlock C_b(Cp_IO, 1);
	auto codes = [&](int32_t v) {
		double* Ra = _sseEmptyVec(N ? N : 1);
		double R_sum = 0.0;
		uint32_t N_obs = 0;
		C_b.load((uint32_t)v, 1);
		const uint8_t* Na_g = C_b.codes(0);
		for (uint32_t i = 0, k = 0; i < N_samp; i++) {
			if (X.Ba_excl[i]) continue;
			uint8_t g = Na_g[i];
			if (g == KORVAN_MISGENO) Ra[k] = KORVAN_NAN;
			else { Ra[k] = g; R_sum += g; N_obs++; }
			k++;
		}
		double R_mean = N_obs ? R_sum / N_obs : 0.0;
		for (uint32_t k = 0; k < N; k++)
			if (Ra[k] != Ra[k]) Ra[k] = R_mean;
		X.Ra_ownRows.push_back(Ra);
		return Ra;
	};

	std::vector<const std::string*> Sa_genes;
	int32_t N_i = 0;
	for (const auto& X_g : Xm_gene) {
		if (OPT_ENABLED(gxgall) || N_i == Na_pair[0] || N_i == Na_pair[1])
			Sa_genes.push_back(&X_g.first);
		N_i++;
	}
	/* Variables of each qualifying gene, by the gene's variant order */
	std::vector<const std::string*> Sa_qual;
	std::map<std::string, std::vector<int32_t>> Xm_geneVars;
	for (const std::string* Sp_g : Sa_genes) {
		const std::vector<int32_t>& Na_v = Xm_gene.at(*Sp_g);
		if (Na_v.empty() || (B_size && !isInRange(OPT_RANGE(progenesize), (double)Na_v.size())))
			continue;
		vStr& Sv_mem = X.Xm_lat2mnfs[*Sp_g];
		X.Sv_idx2lat.push_back(*Sp_g);
		for (int32_t v : Na_v) {
			const std::string& S_v = Xa_vrt[v].S_name;
			if (X.Xm_mnfs2idx.count(S_v)) continue;
			X.Xm_mnfs2idx[S_v] = (int32_t)X.Sv_idx2mnfs.size();
			X.Sv_idx2mnfs.push_back(S_v);
			X.Vp_mnfsData.push_back(codes(v));
			X.Xm_gene2size[S_v] = 1;
			Sv_mem.push_back(S_v);
		}
		Sa_qual.push_back(Sp_g);
		Xm_geneVars[*Sp_g] = Na_v;
	}
	/* Interaction components of every ordered pair of qualifying genes */
	for (size_t a = 0; a < Sa_qual.size(); a++)
		for (size_t b = a + 1; b < Sa_qual.size(); b++) {
			std::string S_lat = *Sa_qual[a] + "*" + *Sa_qual[b];
			vStr& Sv_mem = X.Xm_lat2mnfs[S_lat];
			X.Sv_idx2lat.push_back(S_lat);
			for (int32_t va : Xm_geneVars[*Sa_qual[a]])
				for (int32_t vb : Xm_geneVars[*Sa_qual[b]]) {
					const std::string& S_a = Xa_vrt[va].S_name;
					const std::string& S_b = Xa_vrt[vb].S_name;
					std::string S_n = S_a + "*" + S_b;
					if (X.Xm_mnfs2idx.count(S_n) || X.Xm_mnfs2idx.count(S_b + "*" + S_a)) continue;
					const double* Ra_a = X.Vp_mnfsData[X.Xm_mnfs2idx.at(S_a)];
					const double* Ra_b = X.Vp_mnfsData[X.Xm_mnfs2idx.at(S_b)];
					double* Ra = _sseEmptyVec(N ? N : 1);
					bool B_var = false;
					for (uint32_t k = 0; k < N; k++) {
						Ra[k] = Ra_a[k] * Ra_b[k];
						if (k && Ra[k] != Ra[0]) B_var = true;
					}
					if (!B_var) { free(Ra); continue; }
					X.Ra_ownRows.push_back(Ra);
					X.Xm_mnfs2idx[S_n] = (int32_t)X.Sv_idx2mnfs.size();
					X.Sv_idx2mnfs.push_back(S_n);
					X.Vp_mnfsData.push_back(Ra);
					X.Xm_gene2size[S_n] = 1;
					Sv_mem.push_back(S_n);
				}
		}
}

void cQuintarAnalysis::_runGesca(xPathwayFit& X)
{
	static const char* S_fn = "run2";
	checkModelType(S_fn, X.N_pheno);
	const char* S_m = modelType();
	char B_formative = strcmp(S_m, "reflective") ? 1 : 0;
	__notice(1, S_fn, "Run GeSCA with [%s] %s gene-gene path\n",
		X.N_pheno > 1 ? "multiple phenotypes" : S_m, X.Na_ggPath.empty() ? "without" : "with");
	const unsigned N_perm = (unsigned)OPT_NUMBER(nperm);
	if (!OPTION()->isAssigned("prolambda")) {
		LOGnote(S_fn, "Lambda will be chosen optimally\n");
		vStr Sv_lat = X.Sv_idx2lat, Sv_lat2 = X.Sv_idx2lat;
		vvInt32 Xv_pat = X.Xv_lat2idx;
		std::vector<int> Na_gg = X.Na_ggPath;
		optLambda_GESCA(Cp_IO, X.Cp_perm, B_formative, N_perm, X.M_Y, X.M_X, X.M_W, Sv_lat, Xv_pat,
			X.Sv_idx2mnfs, Sv_lat2, X.Xm_lat2mnfs, Na_gg, &X.R_lamG,
			OPT_ENABLED(prosingle) ? NULL : &X.R_lamP);
		if (OPT_ENABLED(prosingle)) X.R_lamP = X.R_lamG;
		if (X.R_lamG == X.R_lamP) LOGnote(S_fn, "Optimal lambda is chosen to [%g]\n", X.R_lamG);
		else LOGnote(S_fn, "Optimal lambda is chosen to [%g,%g]\n", X.R_lamG, X.R_lamP);
	}
	if (OPT_ENABLED(proopt)) return;
	run_GESCA(X.Cp_perm, B_formative, N_perm, X.M_Y, X.M_X, X.M_W, X.Sv_idx2lat, X.Xv_lat2idx,
		X.Na_ggPath, X.R_lamG, X.R_lamP, X.Sv_idx2mnfs);
}

} // namespace PRAXEL
