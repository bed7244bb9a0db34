// Writer of the PLINK binary fileset (.bed/.bim/.fam) of the final dataset:
// one fileset, one per chromosome (--split) or one per family (--famsplit).
//
// Genotype codes pack two bits each (0 -> 11, 1 -> 10, 2 -> 00, missing ->
// 01), four per byte, first in the lowest bits, each block padded to a
// whole byte.  Variant-major blocks are packed from a tile of 64 variants
// at a time so that every sample row is read contiguously; nothing but one
// tile of packed blocks is held in memory.
//
// File names built from data (a family identifier under --famsplit) must
// stay inside the output prefix's folder: an identifier that is empty,
// holds '/' or '\', "..", or a control character is refused with an error
// naming it (assertSafeNameComponent, utils/filesafe.h).  The files of a
// fileset are all closed and checked before any takes its final name.
#include "global/io.h"
#include "global/io_packed.h"
#include "global/io_block.h"
#include "global/common.h"
#include "global/option.h"
#include "output/export_common.h"
#include "output/exporter.h"
#include "utils/chrom.h"
#include "utils/filesafe.h"
#include "utils/numfmt.h"
#include "utils/util.h"

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <unistd.h>
#include <memory>

namespace PRAXEL {

/* Case and control texts of the dataset writers */
void getOutCaCt(std::string& S_case, std::string& S_ctrl)
{
	if (OPTION()->isAssigned("outcact")) {
		std::string S_v(OPT_STRING(outcact));
		size_t N_c = S_v.find(',');
		if (N_c == std::string::npos || S_v.find(',', N_c + 1) != std::string::npos)
			__halt("getOutCaCt", "Parameter of --outcact must be two strings divided by comma without whitespace!");
		S_case = S_v.substr(0, N_c);
		S_ctrl = S_v.substr(N_c + 1);
		return;
	}
	if (OPT_ENABLED(out1case)) { S_case = "1"; S_ctrl = "0"; }
	else { S_case = "2"; S_ctrl = "1"; }
}

/* One output fileset */
struct xBedSet {
	cExporter*	Cp_bed;
	cExporter*	Cp_bim;
	cExporter*	Cp_fam;
	std::vector<uint32_t>	Na_samp;	/* --famsplit: the family's sample rows */
};

static xBedSet openSet(const std::string& S_base, int N_bedKind)
{
	xBedSet X_s;
	X_s.Cp_bed = cExporter::summon((S_base.empty() ? std::string("bed") : S_base + ".bed").c_str(), 0,
		(_xExportType)N_bedKind);
	X_s.Cp_fam = cExporter::summon((S_base.empty() ? std::string("fam") : S_base + ".fam").c_str());
	X_s.Cp_bim = cExporter::summon((S_base.empty() ? std::string("bim") : S_base + ".bim").c_str());
	return X_s;
}

/* Code -> two-bit field; 0xFF marks a byte that is no genotype */
struct xPackLut {
	uint8_t Na[256];
	xPackLut() {
		memset(Na, 0xFF, sizeof(Na));
		Na[0] = 3; Na[1] = 2; Na[2] = 0; Na[KORVAN_MISGENO] = 1;
	}
};
static const xPackLut X_pack;

static inline uint8_t packCode(uint8_t N_g)
{
	uint8_t N_b = X_pack.Na[N_g];
	if (N_b == 0xFF) __halt("exportBED", "Invalid genotype [%d] found", (int)(int8_t)N_g);
	return N_b;
}

/* The .bed block of variant v of packed genotypes: the codes a block
 * packs are the fields read through the swap flag, so a block without a
 * swap is the stored one, and a swap exchanges the fields 00 and 11 (the
 * fields whose two bits are equal); the fields after the last sample are
 * 00, as the packing of codes leaves them */
static void packedBedBlock(const xPackedGeno& X_p, uint32_t v, uint8_t* Na_out)
{
	const uint8_t* Na_b = X_p.at(v);
	size_t b = X_p.N_blk;
	if (!b) return;
	if (X_p.Ba_swap[v])
		for (size_t k = 0; k < b; k++) {
			uint8_t x = Na_b[k], m = (uint8_t)(~(x ^ (x >> 1)) & 0x55);
			Na_out[k] = (uint8_t)(x ^ (m | (m << 1)));
		}
	else memcpy(Na_out, Na_b, b);
	if (X_p.N_samp % 4) Na_out[b - 1] &= (uint8_t)((1u << (2 * (X_p.N_samp % 4))) - 1);
}

/* The .bed blocks of packed genotypes that lie in a mapped file, read
 * through its descriptor: each run of variants that lie one after another
 * in the file (and go to the same set) is copied by the sink from the file
 * when its blocks are the stored bytes (no swap, no padding field to
 * clear), else read a few megabytes at a time into a buffer and made into
 * the blocks there (packedBedBlock's fields).  No page of the mapping is
 * touched */
static void packedBedCopy(const xPackedGeno& X_p, const std::function<cExporter*(uint32_t)>& setOf)
{
	const size_t b = X_p.N_blk;
	const uint32_t V = X_p.N_vrt;
	if (!b || !V) return;
	const uint8_t* Na_base = (const uint8_t*)X_p.Vp_map;
	const bool B_pad = X_p.N_samp % 4 != 0;
	const uint8_t N_padMask = (uint8_t)((1u << (2 * (X_p.N_samp % 4))) - 1);
	const uint32_t N_bufVrt = (uint32_t)std::max<size_t>(1, ((size_t)4 << 20) / b);
	std::unique_ptr<uint8_t[]> Na_buf;
	for (uint32_t v0 = 0; v0 < V;) {
		cExporter* Cp_bed = setOf(v0);
		const bool B_sw = X_p.Ba_swap[v0] != 0, B_copy = !B_sw && !B_pad;
		uint32_t v1 = v0 + 1;
		while (v1 < V && (B_copy || v1 - v0 < N_bufVrt) && X_p.at(v1) == X_p.at(v1 - 1) + b &&
			(X_p.Ba_swap[v1] != 0) == B_sw && setOf(v1) == Cp_bed) v1++;
		uint64_t N_off = (uint64_t)(X_p.at(v0) - Na_base), N_len = (uint64_t)(v1 - v0) * b;
		bool B_ok = true;
		if (B_copy) B_ok = Cp_bed->copyFrom(X_p.N_fd, N_off, N_len);
		else {
			if (!Na_buf) Na_buf.reset(new uint8_t[(size_t)N_bufVrt * b]);
			uint8_t* Na_b = Na_buf.get();
			for (uint64_t N_got = 0; B_ok && N_got < N_len;) {
				ssize_t N_r = pread(X_p.N_fd, Na_b + N_got, (size_t)(N_len - N_got), (off_t)(N_off + N_got));
				if (N_r < 0 && errno == EINTR) continue;
				if (N_r <= 0) B_ok = false;
				else N_got += (uint64_t)N_r;
			}
			for (uint32_t t = 0; B_ok && t < v1 - v0; t++) {
				uint8_t* Na_v = Na_b + (size_t)t * b;
				if (B_sw)
					for (size_t k = 0; k < b; k++) {
						uint8_t x = Na_v[k], m = (uint8_t)(~(x ^ (x >> 1)) & 0x55);
						Na_v[k] = (uint8_t)(x ^ (m | (m << 1)));
					}
				if (B_pad) Na_v[b - 1] &= N_padMask;
			}
			if (B_ok) Cp_bed->write(Na_b, (uint32_t)N_len);
		}
		if (!B_ok)
			__halt("exportBED", "The genotype file of this run could not be read again while its kept genotypes "
				"were written (it shrank or failed since it was read)");
		v0 = v1;
	}
}

/* Genotype code of a sample and variant, from the genotypes or the
 * dosages */
static inline uint8_t genoOf(uint8_t** Na_data, float** Fa_dos, uint32_t i, uint32_t j)
{
	if (Na_data) return Na_data[i][j];
	float R_v = Fa_dos[i][j];
	if (R_v == (float)KORVAN_NA_REAL) return KORVAN_MISGENO;
	if (R_v < 0 || R_v > 2) __halt("exportBED", "Invalid genotype [%g] found", (double)R_v);
	return (uint8_t)(int)(R_v + 0.5f);
}

void cIO::exportBED(char B_variantMajor)
{
	if (OPTION()->isAssigned("outmisgeno")) LOGwarn("exportBED", "BED conversion does not affected by --outmisgeno\n");
	if (OPTION()->isAssigned("expression")) {
		LOGwarn("exportBED", "Expression data cannot be exported with BED format\n");
		return;
	}
	if (OPT_ENABLED(outphenoonly)) LOGwarn("exportBED", "BED file does not support --outphenoonly, will be ignored\n");
	bool B_dosage = !Na_data && Fa_dosage && OPTION()->isAssigned("dosage");
	if (!Na_data && !B_dosage && !Xp_packed && N_sample && N_variant)
		__halt("exportBED", "SYSERR: No genotype to export");

	/* Output sets */
	bool B_split = OPT_ENABLED(split) != 0, B_famsplit = OPT_ENABLED(famsplit) != 0;
	if (!B_variantMajor && (B_split || B_famsplit)) {
		__notice(1, "exportBED", "Sample-wise BED export does not support --split and --famsplit, will be ignored\n");
		B_split = B_famsplit = false;
	}
	const char* S_out = OPT_STRING(out);
	std::vector<xBedSet> Xa_set;
	std::map<int, size_t> Xm_chrSet;		/* --split: chromosome slot -> set */
	int N_codes = getChrLayout().N_chr;
	auto chrSlot = [N_codes](int N_c) { return (N_c >= 1 && N_c <= N_codes) ? N_c : 0; };
	if (B_split) {
		LOGoutput("exportBED", "Final dataset is exported with [%s.chr***.bed] [%s.chr***.fam] [%s.chr***.bim]\n",
			S_out, S_out, S_out);
		for (int c = 1; c <= N_codes + 1; c++) {
			int N_slot = c == N_codes + 1 ? 0 : c;
			bool B_seen = N_slot ? Ba_chrSeen[N_slot - 1] != 0 : Ba_chrSeen.back() != 0;
			if (!B_seen) continue;
			Xm_chrSet[N_slot] = Xa_set.size();
			Xa_set.push_back(openSet(std::string("chr") + (N_slot ? getChrName2(N_slot) : "Un"), 2));
		}
		/* A variant whose chromosome was not flagged still gets its set */
		for (const xVariant& X_v : Xa_vrt) {
			int N_slot = chrSlot(X_v.N_chr);
			if (Xm_chrSet.count(N_slot)) continue;
			Xm_chrSet[N_slot] = Xa_set.size();
			Xa_set.push_back(openSet(std::string("chr") + (N_slot ? getChrName2(N_slot) : "Un"), 2));
		}
	} else if (B_famsplit) {
		LOGoutput("exportBED", "Final dataset is exported with [%s.fam.***.bed] [%s.fam.***.fam] [%s.fam.***.bim]\n",
			S_out, S_out, S_out);
		/* Refuse identifiers that would leave the output folder before any
		 * file is made */
		for (auto& X_f : Xm_family)
			assertSafeNameComponent("exportBED", "Family identifier", X_f.first.c_str(), "--famsplit");
	} else {
		LOGoutput("exportBED", "Final dataset is exported with [%s.bed] [%s.fam] [%s.bim]\n", S_out, S_out, S_out);
		Xa_set.push_back(openSet("", 2));
	}
	std::map<std::string, size_t> Xm_famSet;
	if (B_famsplit) {
		for (auto& X_f : Xm_family) {
			Xm_famSet[X_f.first] = Xa_set.size();
			Xa_set.push_back(openSet("fam." + X_f.first, 0));
		}
		for (uint32_t i = 0; i < N_sample; i++) {
			auto X_it = Xm_famSet.find(Xa_sample[i]->S_FIID);
			if (X_it == Xm_famSet.end()) {
				assertSafeNameComponent("exportBED", "Family identifier", Xa_sample[i]->S_FIID.c_str(),
					"--famsplit");
				X_it = Xm_famSet.emplace(Xa_sample[i]->S_FIID, Xa_set.size()).first;
				Xa_set.push_back(openSet("fam." + Xa_sample[i]->S_FIID, 0));
			}
			Xa_set[X_it->second].Na_samp.push_back(i);
		}
	}

	if (Xa_vrt.size() != N_variant) __halt("exportBED", "SYSERR : Variant info array size != # variants");

	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);
	bool B_noFid = false;
	if (OPTION()->isAssigned("makeflag")) {
		std::string S_f(OPT_STRING(makeflag));
		size_t N_st = 0;
		for (;;) {
			size_t N_c = S_f.find(',', N_st);
			if (S_f.substr(N_st, N_c == std::string::npos ? std::string::npos : N_c - N_st) == "nofid")
				B_noFid = true;
			if (N_c == std::string::npos) break;
			N_st = N_c + 1;
		}
	}

	/* .fam */
	for (uint32_t i = 0; i < N_sample; i++) {
		xSample* Xp_s = Xa_sample[i];
		std::string S_ph = exportPhenoText(this, Xp_s, 0, S_case, S_ctrl);
		const char* S_pat = parentName(Xp_s, false);
		const char* S_mat = parentName(Xp_s, true);
		auto putFam = [&](cExporter* Cp_f) {
			if (B_noFid) Cp_f->fmt("%s %s %s %d %s\n", Xp_s->S_IID.c_str(), S_pat, S_mat, (int)Xp_s->N_sex, S_ph.c_str());
			else Cp_f->fmt("%s %s %s %s %d %s\n", Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str(), S_pat, S_mat,
				(int)Xp_s->N_sex, S_ph.c_str());
		};
		if (B_split) for (xBedSet& X_s : Xa_set) putFam(X_s.Cp_fam);
		else if (B_famsplit) putFam(Xa_set[Xm_famSet[Xp_s->S_FIID]].Cp_fam);
		else putFam(Xa_set[0].Cp_fam);
	}

	/* .bim */
	bool B_indel = OPT_ENABLED(indel) != 0;
	std::string S_line;
	for (uint32_t j = 0; j < N_variant; j++) {
		const xVariant& X_v = Xa_vrt[j];
		/* "%d %s %g %d ", printf's bytes */
		char S_num[NUMFMT_REAL + 24];
		S_line.assign(S_num, fmtInt(S_num, getChrOutCode(X_v.N_chr)));
		S_line += ' ';
		S_line += X_v.S_name;
		S_line += ' ';
		S_line.append(S_num, fmtG(S_num, X_v.R_gDist));
		S_line += ' ';
		S_line.append(S_num, fmtInt(S_num, (int)X_v.N_pos));
		S_line += ' ';
		/* Counted allele (allele 2) first; an absent allele is "0".  A
		 * variant whose only allele is the counted one (a frequency flip
		 * of a one-allele variant) keeps it in the fifth column */
		if (B_indel) {
			bool B_1 = !X_v.S_indel1.empty(), B_2 = !X_v.S_indel2.empty();
			if (B_1 && B_2) S_line += X_v.S_indel2 + " " + X_v.S_indel1;
			else if (B_1) S_line += "0 " + X_v.S_indel1;
			else if (B_2) S_line += X_v.S_indel2 + " 0";
			else S_line += "0 0";
		} else {
			if (X_v.al1 && X_v.al2) { S_line += X_v.al2; S_line += ' '; S_line += X_v.al1; }
			else if (X_v.al1) { S_line += "0 "; S_line += X_v.al1; }
			else if (X_v.al2) { S_line += X_v.al2; S_line += " 0"; }
			else S_line += "0 0";
		}
		S_line += '\n';
		if (B_split) Xa_set[Xm_chrSet[chrSlot(X_v.N_chr)]].Cp_bim->put(S_line.c_str());
		else if (B_famsplit) for (xBedSet& X_s : Xa_set) X_s.Cp_bim->put(S_line.c_str());
		else Xa_set[0].Cp_bim->put(S_line.c_str());
	}

	/* Header */
	const uint8_t Na_hdr[3] = { 0x6C, 0x1B, (uint8_t)(B_variantMajor ? 1 : 0) };
	for (xBedSet& X_s : Xa_set) X_s.Cp_bed->write(Na_hdr, 3);

	if (B_variantMajor) {
		/* One block per variant, from tiles of 64 variants */
		if (B_famsplit) {
			std::vector<uint8_t> Na_blk;
			/* Packed genotypes: each variant's codes out of a tile of
			 * consecutive variants */
			std::unique_ptr<cVariantBlock> Cp_blk(Xp_packed ?
				new cVariantBlock(this, std::min(KORVAN_VBLOCK, blockSizeFor(N_sample, 1))) : NULL);
			if (Cp_blk) Cp_blk->streamPages();
			for (uint32_t j = 0; j < N_variant; j++) {
				const uint8_t* Na_g = NULL;
				if (Cp_blk) {
					if (j == Cp_blk->first() + Cp_blk->size())
						Cp_blk->load(j, std::min(Cp_blk->capacity(), N_variant - j));
					Na_g = Cp_blk->codes(j - Cp_blk->first());
				}
				for (xBedSet& X_s : Xa_set) {
					size_t N_n = X_s.Na_samp.size();
					Na_blk.assign((N_n + 3) / 4, 0);
					for (size_t k = 0; k < N_n; k++) {
						uint8_t N_g = Na_g ? Na_g[X_s.Na_samp[k]] : genoOf(Na_data, Fa_dosage, X_s.Na_samp[k], j);
						Na_blk[k / 4] |= (uint8_t)(packCode(N_g) << (2 * (k % 4)));
					}
					if (!Na_blk.empty()) X_s.Cp_bed->write(Na_blk.data(), (uint32_t)Na_blk.size());
				}
			}
		} else if (Xp_packed && Xp_packed->N_fd >= 0 && Xp_packed->Vp_map && !Xp_packed->Na_own &&
			Xp_packed->N_vrt == N_variant && Xp_packed->N_samp == N_sample) {
			packedBedCopy(*Xp_packed, [&](uint32_t j) {
				return B_split ? Xa_set[Xm_chrSet[chrSlot(Xa_vrt[j].N_chr)]].Cp_bed : Xa_set[0].Cp_bed;
			});
		} else {
			size_t b = ((size_t)N_sample + 3) / 4;
			const uint32_t N_tile = 64;
			std::vector<uint8_t> Na_tile(N_tile * (b ? b : 1));
			/* the pages of a mapped .bed given back behind the copy: the
			 * run holds a few megabytes of it, not the whole file */
			cPackedScan C_scan(Xp_packed, 0);
			for (uint32_t v0 = 0; v0 < N_variant; v0 += N_tile) {
				uint32_t N_t = std::min(N_tile, N_variant - v0);
				if (Xp_packed) {
					for (uint32_t t = 0; t < N_t; t++) packedBedBlock(*Xp_packed, v0 + t, &Na_tile[t * b]);
					C_scan.pass(v0 + N_t);
				}
				else for (size_t k = 0; k < b; k++) {
					size_t N_s = 4 * k;
					uint32_t N_in = (uint32_t)std::min<size_t>(4, N_sample - N_s);
					for (uint32_t t = 0; t < N_t; t++) {
						uint8_t N_byte = 0;
						for (uint32_t e = 0; e < N_in; e++)
							N_byte |= (uint8_t)(packCode(genoOf(Na_data, Fa_dosage, (uint32_t)(N_s + e), v0 + t)) << (2 * e));
						Na_tile[t * b + k] = N_byte;
					}
				}
				for (uint32_t t = 0; t < N_t; t++) {
					cExporter* Cp_bed = B_split ? Xa_set[Xm_chrSet[chrSlot(Xa_vrt[v0 + t].N_chr)]].Cp_bed :
						Xa_set[0].Cp_bed;
					if (b) Cp_bed->write(&Na_tile[t * b], (uint32_t)b);
				}
			}
		}
	} else {
		/* One block per sample; packed genotypes are decoded a chunk of
		 * samples' rows at a time (at most 16 MiB of codes) */
		size_t b = ((size_t)N_variant + 3) / 4;
		std::vector<uint8_t> Na_blk(b ? b : 1);
		const size_t N_stride = ((size_t)N_variant + 63) & ~(size_t)63;
		const uint32_t N_chunk = Xp_packed ?
			(uint32_t)std::max<size_t>(1, std::min<size_t>(N_sample, ((size_t)16 << 20) / (N_stride ? N_stride : 64))) : 0;
		std::vector<uint8_t> Na_rows(Xp_packed ? N_stride * N_chunk : 0);
		std::vector<uint32_t> Na_rowIdx(Xp_packed ? N_sample : 0);
		for (uint32_t i = 0; i < Na_rowIdx.size(); i++) Na_rowIdx[i] = i;
		for (uint32_t i = 0; i < N_sample; i++) {
			const uint8_t* Na_g = NULL;
			if (Xp_packed) {
				if (i % N_chunk == 0)
					packedSampleRows(*Xp_packed, &Na_rowIdx[i], std::min(N_chunk, N_sample - i), Na_rows.data(),
						N_stride);
				Na_g = &Na_rows[N_stride * (i % N_chunk)];
			}
			memset(Na_blk.data(), 0, Na_blk.size());
			for (uint32_t j = 0; j < N_variant; j++)
				Na_blk[j / 4] |= (uint8_t)(packCode(Na_g ? Na_g[j] : genoOf(Na_data, Fa_dosage, i, j)) << (2 * (j % 4)));
			if (b) Xa_set[0].Cp_bed->write(Na_blk.data(), (uint32_t)b);
		}
	}

	/* Every file of every set must be complete before any of them takes its
	 * final name: a failed write then leaves no set half in place */
	for (xBedSet& X_s : Xa_set) {
		X_s.Cp_bed->close();
		X_s.Cp_bim->close();
		X_s.Cp_fam->close();
	}
	for (xBedSet& X_s : Xa_set) {
		delete X_s.Cp_bed;
		delete X_s.Cp_bim;
		delete X_s.Cp_fam;
	}
}

} // namespace PRAXEL
