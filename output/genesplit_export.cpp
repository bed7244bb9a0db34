// One PLINK binary fileset per gene of the gene definition (--genesplit):
// prefix.GENE.bed/.bim/.fam, variant-major, the gene's variants in its
// list order, every sample of the dataset.
//
// A gene name becomes part of three file names: it is checked once
// (assertSafeNameComponent) before any file is made, so no name can leave
// the output folder.  Each gene's three files are closed and checked
// before they take their final names.  Genotypes are packed four per
// byte from each variant's codes, read from tiles of the gene's
// consecutive variants.
#include "global/io.h"
#include "global/common.h"
#include "global/io_block.h"
#include "global/option.h"
#include "output/export_common.h"
#include "utils/chrom.h"
#include "utils/filesafe.h"

#include <cstdio>

namespace PRAXEL {

void cIO::exportBEDgene(const std::map<std::string, std::vector<uint32_t>>& Xm_gene)
{
	const char* S_out = OPT_STRING(out);
	if (OPT_ENABLED(outphenoonly)) LOGwarn("exportBEDgene", "BED file does not support --outphenoonly, will be ignored\n");
	LOGoutput("exportBEDgene", "Final dataset is exported with [%s.***.bed] [%s.***.fam] [%s.***.bim] by gene definition\n",
		S_out, S_out, S_out);
	if (Xa_vrt.size() != N_variant) __halt("exportBEDgene", "SYSERR : Variant info array size != # variants");
	if (!hasCalls(this) && N_sample && N_variant)
		__halt("exportBEDgene", "--genesplit exports genotype calls only; this dataset holds none");
	for (auto& X_g : Xm_gene) assertSafeNameComponent("exportBEDgene", "Gene name", X_g.first.c_str(), "--genesplit");
	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);
	std::string S_fam;
	for (xSample* Xp_s : Xa_sample) S_fam += exportPedLine(this, Xp_s, S_case, S_ctrl) + "\n";
	std::vector<uint32_t> Na_row(N_sample);
	for (uint32_t i = 0; i < N_sample; i++) Na_row[i] = Xa_sample[i]->N_idx < 0 ? i : (uint32_t)Xa_sample[i]->N_idx;

	static const uint8_t Na_code[4] = { 3, 2, 0, 1 };
	const uint8_t Na_hdr[3] = { 0x6C, 0x1B, 1 };
	std::vector<uint8_t> Na_blk((N_sample + 3) / 4);
	int N_done = 0, N_genes = (int)Xm_gene.size();
	/* Each variant's codes out of a tile (the matrix or the packed
	 * genotypes) that reaches over the increasing run of the gene's next
	 * variants, at most 64 variants further: a gene of consecutive
	 * variants takes few tiles, a scattered one a variant a tile */
	cVariantBlock C_blk(this, 64);
	for (auto& X_g : Xm_gene) {
		cSinkGroup C_g;
		cExporter* Cp_bed = C_g.add(X_g.first + ".bed", EXPORT_BINARY);
		cExporter* Cp_fam = C_g.add(X_g.first + ".fam");
		cExporter* Cp_bim = C_g.add(X_g.first + ".bim");
		Cp_fam->put(S_fam.c_str());
		Cp_bed->write(Na_hdr, 3);
		for (size_t t = 0; t < X_g.second.size(); t++) {
			const uint32_t N_v = X_g.second[t];
			if (N_v >= N_variant) __halt("exportBEDgene", "SYSERR : Gene [%s] names variant [%u] of [%u]",
				X_g.first.c_str(), N_v, N_variant);
			const xVariant& X_v = Xa_vrt[N_v];
			if (!X_v.S_indel1.empty())
				Cp_bim->fmt("%d %s 0 %d %s %s\n", getChrOutCode(X_v.N_chr), X_v.S_name.c_str(), (int)X_v.N_pos,
					X_v.S_indel2.empty() ? "0" : X_v.S_indel2.c_str(), X_v.S_indel1.c_str());
			else
				Cp_bim->fmt("%d %s 0 %d %c %c\n", getChrOutCode(X_v.N_chr), X_v.S_name.c_str(), (int)X_v.N_pos,
					X_v.al2 ? X_v.al2 : '0', X_v.al1 ? X_v.al1 : '0');
			if (N_v < C_blk.first() || N_v >= C_blk.first() + C_blk.size())
				C_blk.load(N_v, geneTileSize(X_g.second, t, C_blk.capacity(), N_variant));
			const uint8_t* Na_g = C_blk.codes(N_v - C_blk.first());
			std::fill(Na_blk.begin(), Na_blk.end(), 0);
			for (uint32_t i = 0; i < N_sample; i++) {
				int N_slot = genoSlot(Na_g[Na_row[i]]);
				if (N_slot < 0) __halt("exportBEDgene", "Invalid genotype found");
				Na_blk[i / 4] |= (uint8_t)(Na_code[N_slot] << (2 * (i % 4)));
			}
			if (!Na_blk.empty()) Cp_bed->write(Na_blk.data(), (uint32_t)Na_blk.size());
		}
		C_g.finish();
		__notice(0, "exportBEDgene", "[%d/%d] genes written...\r", ++N_done, N_genes);
	}
	__notice(1, "exportBEDgene", "[%d/%d] genes written...\n", N_genes, N_genes);
}

} // namespace PRAXEL
