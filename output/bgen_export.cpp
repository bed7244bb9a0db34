// BGEN file of the final dataset (--makebgen): prefix.bgen with hard calls
// as probability triplets, and prefix.sample, in one set or one per
// chromosome (--split); the probability blocks are zlib-compressed with
// --zipbgen.
//
// Layout written: BGEN v1.1 ("layout 1"), the one its flags declare
// (bits 2-5 of the flags hold 1; bit 0 is set when compressed).  Header:
// offset of the first variant block from byte 4 (20), header length (20),
// variant count of this file, sample count, four zero bytes of magic,
// flags.  Variant block: sample count (4 bytes), identifier "VARIANT%d"
// (the 1-based dataset-wide position, also under --split) and name with
// 2-byte lengths, chromosome name with a 2-byte length, position (4
// bytes), allele 1 and allele 2 with 4-byte lengths (letters, or the
// allele texts under --indel; an absent allele is "0", PLINK's missing
// allele code: BGEN readers refuse an empty allele).  Then, per
// sample, the three probabilities of allele-1 homozygote, heterozygote
// and allele-2 homozygote as 2-byte integers scaled by 32768 (the layout's
// unit; a missing genotype gives 0 0 0), either as 6N bytes or as a 4-byte
// compressed length and the bytes of zlib's compress().  All integers are
// little-endian.  The .bgen is always a binary sink: --gz compresses only
// the sample file.
//
// Variant blocks are built (and compressed) from blocks of variants
// (cVariantBlock) on the pool, one buffer of 6N bytes per variant.  Datasets without genotype calls are
// refused.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "output/export_common.h"
#include "utils/chrom.h"

#include <cstring>
#include <zlib.h>

namespace PRAXEL {

static void putU32(std::string& S_out, uint32_t N_v)
{
	for (int b = 0; b < 4; b++) S_out += (char)(uint8_t)(N_v >> (8 * b));
}

/* A text after its length in N_lenBytes bytes (lengths were checked) */
static void putText(std::string& S_out, const std::string& S, int N_lenBytes)
{
	uint32_t N_len = (uint32_t)S.size();
	for (int b = 0; b < N_lenBytes; b++) S_out += (char)(uint8_t)(N_len >> (8 * b));
	S_out += S;
}

/* Flags of the header: layout 1 in bits 2-5, compression in bit 0 */
const uint32_t BGEN_LAYOUT1 = 1u << 2;
/* Probability 1 in layout 1 */
const uint16_t BGEN_ONE = 32768;

void cIO::exportBGEN(char B_compress)
{
	requireCalls(this, "exportBGEN", "--makebgen");
	xExportSets X_sets;
	cSinkGroup C_g;
	std::vector<std::vector<cExporter*>> Xa_f;
	openExportFiles(this, "exportBGEN", false, { "bgen", "sample" }, X_sets, C_g, Xa_f, EXPORT_BINARY);
	std::vector<cExporter*>& Xa_bgen = Xa_f[0];
	std::vector<cExporter*>& Xa_smp = Xa_f[1];
	/* File headers */
	std::vector<uint32_t> Na_cnt(X_sets.size(), 0);
	for (uint32_t j = 0; j < N_variant; j++) Na_cnt[X_sets.ofVariant(j)]++;
	std::string Na_buf;
	for (size_t k = 0; k < X_sets.size(); k++) {
		Na_buf.clear();
		putU32(Na_buf, 20);
		putU32(Na_buf, 20);
		putU32(Na_buf, Na_cnt[k]);
		putU32(Na_buf, N_sample);
		putU32(Na_buf, 0);
		putU32(Na_buf, BGEN_LAYOUT1 | (B_compress ? 1u : 0u));
		Xa_bgen[k]->write(Na_buf.data(), (uint32_t)Na_buf.size());
	}

	bool B_indel = OPT_ENABLED(indel) != 0;
	std::vector<uint32_t> Na_row(N_sample);
	for (uint32_t i = 0; i < N_sample; i++) Na_row[i] = Xa_sample[i]->N_idx < 0 ? i : (uint32_t)Xa_sample[i]->N_idx;
	/* The three probabilities of each genotype slot, little-endian */
	static const uint8_t Na_prob[4][6] = {
		{ (uint8_t)BGEN_ONE, (uint8_t)(BGEN_ONE >> 8), 0, 0, 0, 0 },
		{ 0, 0, (uint8_t)BGEN_ONE, (uint8_t)(BGEN_ONE >> 8), 0, 0 },
		{ 0, 0, 0, 0, (uint8_t)BGEN_ONE, (uint8_t)(BGEN_ONE >> 8) },
		{ 0, 0, 0, 0, 0, 0 } };
	/* Texts with a 2-byte length must fit it; checked here, before the
	 * variants are formatted on the pool */
	for (const xVariant& X_v : Xa_vrt)
		if (X_v.S_name.size() > 0xFFFF)
			__halt("exportBGEN", "Variant name [%.64s...] is longer than the 65535 bytes BGEN allows", X_v.S_name.c_str());
	/* One variant block (identifying data, then the probabilities, raw or
	 * compressed), built on the pool from locals only */
	auto fmtBlock = [&](uint32_t j, const uint8_t* Na_g, std::string& S_out) -> int {
		const xVariant& X_v = Xa_vrt[j];
		putU32(S_out, N_sample);
		char S_id[32];
		snprintf(S_id, sizeof(S_id), "VARIANT%u", j + 1);
		putText(S_out, S_id, 2);
		putText(S_out, X_v.S_name, 2);
		putText(S_out, getChrOutName(X_v.N_chr), 2);
		putU32(S_out, X_v.N_pos);
		std::string S_1, S_2;
		exportAlleles(X_v, B_indel, "0", S_1, S_2);
		putText(S_out, S_1, 4);
		putText(S_out, S_2, 4);
		std::vector<uint8_t> Na_probs((size_t)6 * N_sample);
		for (uint32_t i = 0; i < N_sample; i++) {
			int N_slot = genoSlot(Na_g[Na_row[i]]);
			memcpy(&Na_probs[(size_t)6 * i], Na_prob[N_slot < 0 ? 3 : N_slot], 6);
		}
		if (!B_compress) {
			S_out.append((const char*)Na_probs.data(), Na_probs.size());
			return -1;
		}
		/* zlib's bound makes the buffer always large enough */
		uLongf N_z = compressBound((uLong)Na_probs.size());
		std::vector<uint8_t> Na_zip(N_z);
		if (compress(Na_zip.data(), &N_z, Na_probs.data(), (uLong)Na_probs.size()) != Z_OK) return -2;
		putU32(S_out, (uint32_t)N_z);
		S_out.append((const char*)Na_zip.data(), N_z);
		return -1;
	};
	writeVariantTexts(this, "exportBGEN", 6, fmtBlock, [&](uint32_t j, const std::string& S_blk) {
		Xa_bgen[X_sets.ofVariant(j)]->write(S_blk.data(), (uint32_t)S_blk.size());
	});
	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);
	for (cExporter* Cp_f : Xa_smp) exportOxfordSample(this, Cp_f, false, S_case, S_ctrl);
	C_g.finish();
}

} // namespace PRAXEL
