// Gene scores, pathway membership and the weight pattern of a pathway fit.
//
// A gene's score of a kept sample is the sum over its variants of the
// allele count times the variant's weight (--noweight: weight 1, plain
// allele counts); under --expression the sum of its non-missing expression
// values.  Genotypes are read variant-major through variant blocks: every
// variant that belongs to a gene adds its weighted codes to the scores of
// its genes, so the sample-major matrix is read once, in tiles.  Only genes
// whose score varies over the kept samples are kept.
#include "analyses/quintar.h"
#include "analyses/quintar_run.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "output/exporter.h"
#include "utils/memmgr.h"
#include "utils/vecwriter.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

namespace PRAXEL {

// Turns genotypes or expression values into per-gene score arrays, lays those arrays out as the
// variables of a pathway fit, and marks which variable belongs to which component. The three
// methods build on each other in that order: the score and size maps filled first decide which
// genes a pathway keeps, and the member lists and positions made from them give the rows and
// columns of the weight pattern. Score arrays are handed on by pointer, so they must outlive the
// variable list that refers to them.
void cQuintarAnalysis::_makeGeneSummary(const mQuintarGene& Xm_def, const char* Ba_excl,
	std::map<std::string, double*>& Xm_gene2score, std::map<std::string, int32_t>& Xm_gene2size,
	unsigned N_kept)
{
	static const char* S_fn = "_makeGeneSummary";
	const double* Ra_w = Cp_IO->getWeight((cAnalysis*)Cp_anaPPP);
	const uint32_t N_samp = Cp_IO->sizeSample();
	const bool B_expr = OPTION()->isAssigned("expression");
	const bool B_size = OPTION()->isAssigned("progenesize");
	std::vector<xSample*>& Xa_samp = Cp_IO->getSample();
	std::vector<xVariant>& Xa_vrt = Cp_IO->getVariant();

	/* Kept samples in data order, and the qualifying genes */
	std::vector<uint32_t> Na_kept;
	for (uint32_t i = 0; i < N_samp; i++)
		if (!Ba_excl[i]) Na_kept.push_back(i);
	// Score arrays are sized by N_kept while the sample loops index Na_kept up to N_kept, so a
	// mismatch would run past the end of one of them.
	if (Na_kept.size() != N_kept) __halt(S_fn, "SYSERR: kept-sample count out of step");
	std::vector<const std::string*> Sa_gene;
	std::vector<double*> Ra_score;
	/* variant -> genes that hold it (position in Sa_gene) */
	std::vector<std::vector<uint32_t>> Na_vrtGenes(Cp_IO->sizeVariant());
	// The range starts inverted, so if no gene qualifies the minimum stays above the maximum and
	// the reading step is skipped.
	uint32_t N_vMin = UINT32_MAX, N_vMax = 0;
	for (const auto& X_g : Xm_def) {
		double* Ra_s = _sseEmptyVec(N_kept ? N_kept : 1);
		const std::vector<int32_t>& Na_v = X_g.second;
		bool B_ok = !Na_v.empty() &&
			(!B_size || isInRange(OPT_RANGE(progenesize), (double)Na_v.size()));
		if (B_ok) {
			for (int32_t v : Na_v) {
				// The gene is pushed onto Sa_gene only after this loop, so the current size is
				// already its position. A variant listed twice for a gene is entered twice and
				// adds twice.
				Na_vrtGenes[v].push_back((uint32_t)Sa_gene.size());
				N_vMin = std::min(N_vMin, (uint32_t)v);
				N_vMax = std::max(N_vMax, (uint32_t)v);
			}
		}
		Sa_gene.push_back(&X_g.first);
		Ra_score.push_back(Ra_s);
	}

	if (N_kept && N_vMin <= N_vMax) {
		/* (calls, a matrix or packed, are read through the blocks below) */
		if (B_expr || !Cp_IO->hasGenotypes()) {
			/* Expression values are summed as they are; dosages, like the
			 * genotype codes below, weighted by their variant's weight */
			float** Fa_x = Cp_IO->getDosage();
			if (!Fa_x) __halt_format(S_fn, SYST_NULL_DATA, "Expression data");
			for (uint32_t v = N_vMin; v <= N_vMax; v++) {
				if (Na_vrtGenes[v].empty()) continue;
				const double R_w = B_expr || !Ra_w ? 1.0 : Ra_w[v];
				// Checked once per variant here, before any value is read; the genotype branch
				// halts on a negative weight only when a kept sample carries the allele.
				if (R_w < 0.0)
					__halt(S_fn, "SRA: gene [%s] variant [%s] meets the negative weight [%g]",
						Sa_gene[Na_vrtGenes[v][0]]->c_str(), Xa_vrt[v].S_name.c_str(), R_w);
				for (uint32_t G : Na_vrtGenes[v]) {
					double* Ra_s = Ra_score[G];
					for (uint32_t k = 0; k < N_kept; k++) {
						float F_x = Fa_x[Na_kept[k]][v];
						// The marker is cast to float because the stored value is a float;
						// compared as a double it might not match.
						if (F_x == (float)KORVAN_NA_REAL) continue;
						if (B_expr) Ra_s[k] += F_x;
						else Ra_s[k] += (double)F_x * R_w;
					}
				}
			}
		} else {
			cVariantBlock C_b(Cp_IO, KORVAN_VBLOCK);
			for (uint32_t v0 = N_vMin; v0 <= N_vMax; v0 += C_b.capacity()) {
				// The last block is cut to the range: with variants 10 to 25 and a capacity of 10,
				// the blocks start at 10 and 20 and hold 10 and 6 variants.
				uint32_t N_b = std::min(C_b.capacity(), N_vMax + 1 - v0);
				C_b.load(v0, N_b);
				for (uint32_t j = 0; j < N_b; j++) {
					uint32_t v = v0 + j;
					if (Na_vrtGenes[v].empty()) continue;
					const uint8_t* Na_g = C_b.codes(j);
					const double R_w = Ra_w ? Ra_w[v] : 1.0;
					for (uint32_t G : Na_vrtGenes[v]) {
						double* Ra_s = Ra_score[G];
						for (uint32_t k = 0; k < N_kept; k++) {
							uint8_t g = Na_g[Na_kept[k]];
							// Missing calls add nothing, just like a count of zero, and are passed
							// over before the range check can halt on them.
							if (g == 0 || g == KORVAN_MISGENO) continue;
							if (g > 2)
								__halt(S_fn, "SRA: gene [%s] variant [%s] sample [%s] has the "
									"genotype code [%d]", Sa_gene[G]->c_str(),
									Xa_vrt[v].S_name.c_str(), Xa_samp[Na_kept[k]]->S_IID.c_str(), (int)g);
							if (R_w < 0.0)
								__halt(S_fn, "SRA: gene [%s] variant [%s] sample [%s] meets the "
									"negative weight [%g]", Sa_gene[G]->c_str(),
									Xa_vrt[v].S_name.c_str(), Xa_samp[Na_kept[k]]->S_IID.c_str(), R_w);
							Ra_s[k] += g * R_w;
						}
					}
				}
			}
		}
	}

	for (size_t G = 0; G < Sa_gene.size(); G++) {
		double* Ra_s = Ra_score[G];
		bool B_var = false;
		// With fewer than two kept samples the loop never runs, so no gene is kept.
		for (uint32_t k = 1; k < N_kept && !B_var; k++) B_var = Ra_s[k] != Ra_s[0];
		if (B_var) {
			// The map takes over the array; those of constant genes are freed here.
			Xm_gene2score[*Sa_gene[G]] = Ra_s;
			Xm_gene2size[*Sa_gene[G]] = (int32_t)Xm_def.at(*Sa_gene[G]).size();
		} else
			free(Ra_s);
	}
}

void cQuintarAnalysis::_makePathwaySummary(char B_gesca, std::vector<double*>& Vp_mnfsData,
	std::map<std::string, double*>& Xm_gene2score, std::map<std::string, int32_t>& Xm_mnfs2idx,
	std::map<std::string, int32_t>& Xm_gene2size, vStr& Sv_idx2mnfs, vStr& Sv_idx2lat,
	mPathwayGenes& Xm_lat2mnfs, std::vector<int32_t>& Nv_pathwayVrt)
{
	static const char* S_fn = "_makePathwaySummary";
	std::unique_ptr<cExporter> Cp_stat;
	if (OPTION()->B_verbose) Cp_stat.reset(cExporter::summon("gsca.stat"));
	std::set<std::string> Xs_genes;
	int N_kept = 0;
	for (const auto& X_p : Xm_pathway) {
		// Recorded before the filters, so a pathway skipped below still has its name in this list
		// but no entry in Xm_lat2mnfs.
		Sv_idx2lat.push_back(X_p.first);
		vStr Sv_kept;
		for (const std::string& S_g : X_p.second) {
			bool B_has = Xm_gene2score.count(S_g) > 0;
			if (Cp_stat)
				Cp_stat->fmt("%s\t%s\t%s\n", X_p.first.c_str(), S_g.c_str(),
					B_has ? "PASSED" : "FAILED");
			if (B_has) Sv_kept.push_back(S_g);
		}
		if (Sv_kept.empty()) continue;
		// The size tested is the number of genes with a score, not the number listed: 10 listed
		// genes of which 4 have scores count as 4.
		if (OPTION()->isAssigned("progsetsize") &&
			!isInRange(OPT_RANGE(progsetsize), (double)Sv_kept.size()))
			continue;
		int32_t N_vrt = 0;
		for (const std::string& S_g : Sv_kept) {
			Xs_genes.insert(S_g);
			// With B_gesca a gene shared by pathways is one variable; otherwise it is repeated for
			// each pathway, all copies pointing to the same array. Pathways {A,B} and {B,C} give 3
			// variables in the first case and 4 in the second.
			if (B_gesca) {
				if (!Xm_mnfs2idx.count(S_g)) {
					// The size is read before the insertion, so that the new key cannot count
					// itself.
					int32_t N_pos = (int32_t)Xm_mnfs2idx.size();
					Xm_mnfs2idx[S_g] = N_pos;
				}
			} else {
				Vp_mnfsData.push_back(Xm_gene2score[S_g]);
				Sv_idx2mnfs.push_back(S_g);
			}
			N_vrt += Xm_gene2size[S_g];
		}
		Xm_lat2mnfs[X_p.first] = Sv_kept;
		Nv_pathwayVrt.push_back(N_vrt);
		N_kept++;
	}
	size_t N_m = 0;
	for (const auto& X_l : Xm_lat2mnfs) N_m += X_l.second.size();
	if (B_gesca) {
		Vp_mnfsData.resize(Xm_mnfs2idx.size());
		Sv_idx2mnfs.resize(Xm_mnfs2idx.size());
		// The map runs in name order while positions follow first appearance, so entries are
		// placed by index rather than appended.
		for (const auto& X_i : Xm_mnfs2idx) {
			Vp_mnfsData[X_i.second] = Xm_gene2score[X_i.first];
			Sv_idx2mnfs[X_i.second] = X_i.first;
		}
	} else if (Sv_idx2mnfs.size() != N_m)
		__halt(S_fn, "SYSERR: Sv_idx2mnfs building bug");
	if (Cp_stat) Cp_stat->close();
	Cp_stat.reset();

	if (B_gesca)
		LOGnote(S_fn, "[%d] genes mapped onto [%d/%d] pathways\n", (int)Xs_genes.size(), N_kept,
			(int)Xm_pathway.size());
	else {
		int N_vrt = 0;
		for (const std::string& S_g : Xs_genes) N_vrt += (int)Xm_gene.at(S_g).size();
		LOGnote(S_fn, "[%d] genes with [%d] variants mapped onto [%d/%d] pathways\n",
			(int)Xs_genes.size(), N_vrt, N_kept, (int)Xm_pathway.size());
		__verbose(1, S_fn, "# of manifest variable [%d]\n", (int)N_m);
	}
	if (OPTION()->B_verbose) {
		exportVector(cExporter::summon("gsca.gname"), Sv_idx2mnfs, (uint32_t)Sv_idx2mnfs.size());
		exportVector(cExporter::summon("gsca.pname"), Sv_idx2lat, (uint32_t)Xm_pathway.size());
	}
}

vvInt32 cQuintarAnalysis::_buildMatrixW(char B_gesca, unsigned N_pheno, unsigned N_pathway,
	cStdMatrix& M_W, mPathwayGenes& Xm_lat2mnfs, const vStr& Sv_idx2lat,
	const std::map<std::string, int32_t>& Xm_mnfs2idx, unsigned* Np_nW)
{
	const uint32_t N_col = M_W.col();
	vvInt32 Xv_lat2idx(N_col);
	if (B_gesca) {
		for (uint32_t d = 0; d < N_col; d++)
			for (const std::string& S_m : Xm_lat2mnfs[Sv_idx2lat[d]]) {
				// Shared genes give the same row in several columns.
				int32_t r = Xm_mnfs2idx.at(S_m);
				M_W[r][d] = 99.0;
				Xv_lat2idx[d].push_back(r);
			}
	} else {
		// Rows run on across columns, matching the order in which _makePathwaySummary appended the
		// variables: pathways of 2 and 3 genes take rows 0-1 and 2-4.
		int32_t r = 0;
		for (uint32_t d = 0; d < N_col; ) {
			if (d < N_pathway || N_pheno == 1) {
				for (size_t m = Xm_lat2mnfs[Sv_idx2lat[d]].size(); m; m--, r++) {
					M_W[r][d] = 99.0;
					Xv_lat2idx[d].push_back(r);
				}
				d++;
			} else {
				// Past the pathways, each row is shared by one column per phenotype: with 2
				// phenotypes and 3 pathways, columns 3 and 4 share one row and columns 5 and 6 the
				// next.
				for (uint32_t j = 0; j < N_pheno && d + j < N_col; j++) {
					M_W[r][d + j] = 99.0;
					Xv_lat2idx[d + j].push_back(r);
				}
				r++;
				d += N_pheno;
			}
		}
	}
	unsigned N_tot = 0;
	for (const auto& L : Xv_lat2idx) N_tot += (unsigned)L.size();
	// Without any marked cell the result is an empty list, not N_col empty ones, so check it
	// before indexing by column.
	if (N_tot == 0) Xv_lat2idx.clear();
	if (Np_nW) *Np_nW = N_tot;
	return Xv_lat2idx;
}

} // namespace PRAXEL
