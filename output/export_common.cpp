// Shared conventions of the dataset writers (see output/export_common.h).
#include "output/export_common.h"
#include "output/bgzf.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/chrom.h"
#include "utils/filesafe.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/worker.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdio>
#include <cstring>
#include <map>

namespace PRAXEL {

std::string exportPhenoText(cIO* Cp_IO, const xSample* Xp_s, uint32_t N_phe, const std::string& S_case,
	const std::string& S_ctrl)
{
	if (!Cp_IO->sizePheno() || !Cp_IO->getPhenotypes() || Xp_s->N_idx < 0 || N_phe >= Cp_IO->sizePheno())
		return "-9";
	double R_v = Cp_IO->getPhenotypes()[N_phe][Xp_s->N_idx];
	if (R_v == KORVAN_NA_REAL)
		return OPTION()->isAssigned("outmispheno") && OPT_STRING(outmispheno) ? OPT_STRING(outmispheno) : "-9";
	if (Cp_IO->getIsContPheno() && Cp_IO->getIsContPheno()[N_phe]) {
		char S_buf[128];
		snprintf(S_buf, sizeof(S_buf), "%g", R_v);
		return S_buf;
	}
	return R_v == 1 ? S_case : S_ctrl;
}

std::string exportPedLine(cIO* Cp_IO, const xSample* Xp_s, const std::string& S_case, const std::string& S_ctrl)
{
	std::string S_l = Xp_s->S_FIID;
	S_l += ' ';
	S_l += Xp_s->S_IID;
	S_l += ' ';
	S_l += parentName(Xp_s, false);
	S_l += ' ';
	S_l += parentName(Xp_s, true);
	S_l += ' ';
	S_l += std::to_string((int)Xp_s->N_sex);
	S_l += ' ';
	S_l += exportPhenoText(Cp_IO, Xp_s, 0, S_case, S_ctrl);
	return S_l;
}

const char* exportMisGeno(const char* S_default)
{
	if (OPTION()->isAssigned("outmisgeno") && OPT_STRING(outmisgeno)) return OPT_STRING(outmisgeno);
	return S_default;
}

void buildExportSets(cIO* Cp_IO, bool B_split, bool B_famsplit, const char* S_func, xExportSets& X_out)
{
	X_out = xExportSets();
	X_out.B_split = B_split;
	X_out.B_famsplit = B_famsplit && !B_split;
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	if (X_out.B_split) {
		int N_codes = getChrLayout().N_chr;
		std::vector<char>& Ba_seen = Cp_IO->getChrSeen();
		std::map<int, uint32_t> Xm_slot;
		auto addSlot = [&](int N_slot) {
			Xm_slot[N_slot] = (uint32_t)X_out.Sa_base.size();
			X_out.Sa_base.push_back(std::string("chr") + (N_slot ? getChrName2(N_slot) : "Un"));
		};
		for (int c = 1; c <= N_codes + 1; c++) {
			int N_slot = c == N_codes + 1 ? 0 : c;
			size_t N_flag = N_slot ? (size_t)(N_slot - 1) : Ba_seen.size() - 1;
			if (N_flag < Ba_seen.size() && Ba_seen[N_flag]) addSlot(N_slot);
		}
		X_out.Na_vrtSet.resize(Xa_v.size());
		for (size_t j = 0; j < Xa_v.size(); j++) {
			int N_c = Xa_v[j].N_chr;
			int N_slot = (N_c >= 1 && N_c <= N_codes) ? N_c : 0;
			auto X_it = Xm_slot.find(N_slot);
			if (X_it == Xm_slot.end()) { addSlot(N_slot); X_it = Xm_slot.find(N_slot); }
			X_out.Na_vrtSet[j] = X_it->second;
		}
	} else if (X_out.B_famsplit) {
		std::map<std::string, uint32_t> Xm_fam;
		/* Identifiers are checked before any file is made */
		for (auto& X_f : Cp_IO->getFamilyData())
			assertSafeNameComponent(S_func, "Family identifier", X_f.first.c_str(), "--famsplit");
		for (auto& X_f : Cp_IO->getFamilyData()) {
			Xm_fam[X_f.first] = (uint32_t)X_out.Sa_base.size();
			X_out.Sa_base.push_back("fam." + X_f.first);
		}
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		X_out.Na_sampSet.resize(Xa_s.size());
		for (size_t i = 0; i < Xa_s.size(); i++) {
			auto X_it = Xm_fam.find(Xa_s[i]->S_FIID);
			if (X_it == Xm_fam.end()) {
				assertSafeNameComponent(S_func, "Family identifier", Xa_s[i]->S_FIID.c_str(), "--famsplit");
				X_it = Xm_fam.emplace(Xa_s[i]->S_FIID, (uint32_t)X_out.Sa_base.size()).first;
				X_out.Sa_base.push_back("fam." + Xa_s[i]->S_FIID);
			}
			X_out.Na_sampSet[i] = X_it->second;
		}
	} else
		X_out.Sa_base.push_back("");
}

cExporter* cSinkGroup::add(const std::string& S_name, int X_type)
{
	cExporter* Cp_e = cExporter::summon(S_name.c_str(), 0, X_type);
	Xa_sink.push_back(Cp_e);
	return Cp_e;
}

void cSinkGroup::finish()
{
	for (cExporter* Cp_e : Xa_sink) Cp_e->close();
	for (cExporter* Cp_e : Xa_sink) delete Cp_e;
	Xa_sink.clear();
}

void openExportFiles(cIO* Cp_IO, const char* S_func, bool B_famsplit, const std::vector<const char*>& Sa_suf,
	xExportSets& X_sets, cSinkGroup& C_g, std::vector<std::vector<cExporter*>>& Xa_sink, int X_kind0)
{
	buildExportSets(Cp_IO, OPT_ENABLED(split) != 0, B_famsplit && OPT_ENABLED(famsplit), S_func, X_sets);
	const char* S_mid = X_sets.B_split ? "chr***." : X_sets.B_famsplit ? "fam.***." : "";
	std::string S_msg = "Final dataset is exported with";
	for (const char* S_suf : Sa_suf) S_msg += std::string(" [") + OPT_STRING(out) + "." + S_mid + S_suf + "]";
	LOGoutput(S_func, "%s\n", S_msg.c_str());
	Xa_sink.assign(Sa_suf.size(), std::vector<cExporter*>());
	for (size_t k = 0; k < X_sets.size(); k++)
		for (size_t f = 0; f < Sa_suf.size(); f++)
			Xa_sink[f].push_back(C_g.add(X_sets.name(k, Sa_suf[f]), f ? (int)EXPORT_DEFAULT : X_kind0));
}

void requireCalls(cIO* Cp_IO, const char* S_func, const char* S_opt)
{
	if (!hasCalls(Cp_IO) && Cp_IO->sizeSample() && Cp_IO->sizeVariant())
		__halt(S_func, "%s exports genotype calls only; this dataset holds none", S_opt);
}

void makeGenoTexts(const std::string& S_1, const std::string& S_2, const std::string& S_pre, const char* S_post,
	bool B_hetRev, const char* S_mis, xGenoText& X_t)
{
	X_t.Sa[0] = S_pre + S_1 + " " + S_1 + S_post;
	X_t.Sa[1] = B_hetRev ? S_pre + S_2 + " " + S_1 + S_post : S_pre + S_1 + " " + S_2 + S_post;
	X_t.Sa[2] = S_pre + S_2 + " " + S_2 + S_post;
	X_t.Sa[3] = S_pre + S_mis + " " + S_mis + S_post;
}

void haltBadGeno(const char* S_func, cIO* Cp_IO, uint32_t N_vrt, uint32_t N_samp, uint8_t N_g)
{
	const xSample* Xp_s = Cp_IO->getSample()[N_samp];
	__halt_format(S_func, SYST_INVL_SNPDATA, Cp_IO->getVariant()[N_vrt].S_name.c_str(), Xp_s->S_FIID.c_str(),
		Xp_s->S_IID.c_str(), (int)(int8_t)N_g);
}

void exportAlleles(const xVariant& X_v, bool B_indel, const char* S_absent, std::string& S_a1, std::string& S_a2)
{
	if (B_indel) {
		S_a1 = X_v.S_indel1.empty() ? S_absent : X_v.S_indel1.c_str();
		S_a2 = X_v.S_indel2.empty() ? S_absent : X_v.S_indel2.c_str();
	} else {
		S_a1 = X_v.al1 ? std::string(1, X_v.al1) : S_absent;
		S_a2 = X_v.al2 ? std::string(1, X_v.al2) : S_absent;
	}
}

void packedSampleRows(const xPackedGeno& X_p, const uint32_t* Na_row, uint32_t N_n, uint8_t* Na_out,
	size_t N_stride)
{
	const uint32_t N_step = 64;
	for (uint32_t j0 = 0; j0 < X_p.N_vrt; j0 += N_step) {
		uint32_t j1 = std::min(X_p.N_vrt, j0 + N_step);
		for (uint32_t j = j0; j < j1; j++) {
			/* the code of each two-bit field through the variant's swap flag */
			const bool B_sw = X_p.Ba_swap[j] != 0;
			const uint8_t Na_c[4] = { (uint8_t)(B_sw ? 0 : 2), KORVAN_MISGENO, 1, (uint8_t)(B_sw ? 2 : 0) };
			const uint8_t* Na_b = X_p.at(j);
			uint8_t* Na_o = Na_out + j;
			for (uint32_t k = 0; k < N_n; k++) {
				uint32_t r = Na_row[k];
				Na_o[(size_t)k * N_stride] = Na_c[(Na_b[r >> 2] >> (2 * (r & 3))) & 3];
			}
		}
	}
}

namespace {

struct xVrtTextJob {
	cIO*					Cp_IO;
	uint32_t				N_v0;		/* first variant of the chunk */
	std::vector<std::string>*	Sa_text;	/* one per variant of the chunk */
	std::vector<int32_t>*	Na_bad;		/* invalid sample per variant, -1 none */
	const fnVariantText*	Hp_fmt;
};

void vrtTextRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	(void)N_thr;
	xVrtTextJob* Xp = (xVrtTextJob*)Vp;
	cVariantBlock C_b(Xp->Cp_IO, std::min<uint32_t>(KORVAN_VBLOCK, N_e - N_s));
	for (uint32_t v = N_s; v < N_e; v += C_b.capacity()) {
		uint32_t N_n = std::min(C_b.capacity(), N_e - v);
		C_b.load(Xp->N_v0 + v, N_n);
		for (uint32_t k = 0; k < N_n; k++) {
			std::string& S = (*Xp->Sa_text)[v + k];
			S.clear();
			(*Xp->Na_bad)[v + k] = (*Xp->Hp_fmt)(Xp->N_v0 + v + k, C_b.codes(k), S);
		}
	}
}

/* One job of the staged writing: the blocks of text staged in the BGZF
 * writer compressed, and the next chunk of variants formatted, a piece at
 * a time, each thread taking the next piece not yet taken (the blocks
 * first: they are the longer pieces, the short formatting ones fill the
 * end of the job), so that no thread waits for another before the job
 * ends; each piece writes only its own slot */
/* (pieces small enough that the last one of a job ends soon after the
 * others) */
const uint32_t N_STAGEDPIECE = 64;

struct xStagedJob {
	xVrtTextJob*		Xp_txt;
	cBgzfWriter*		Cp_z;
	uint32_t			N_n;		/* variants of the chunk */
	uint32_t			N_fmt;		/* formatting pieces, N_STAGEDPIECE variants each */
	size_t				N_blk;		/* staged blocks */
	std::atomic<size_t>	N_next;
	std::vector<std::unique_ptr<cVariantBlock>>*	Xa_blk;	/* per thread */
};

void stagedRange(int N_thr, uint32_t, uint32_t, void* Vp)
{
	xStagedJob& X = *(xStagedJob*)Vp;
	xVrtTextJob& T = *X.Xp_txt;
	for (size_t N_p; (N_p = X.N_next.fetch_add(1, std::memory_order_relaxed)) < X.N_blk + X.N_fmt;) {
		if (N_p < X.N_blk) {
			X.Cp_z->compressStaged(N_thr, N_p);
			continue;
		}
		uint32_t v = (uint32_t)(N_p - X.N_blk) * N_STAGEDPIECE;
		uint32_t N_k = std::min(N_STAGEDPIECE, X.N_n - v);
		std::unique_ptr<cVariantBlock>& Xp_b = (*X.Xa_blk)[(size_t)N_thr];
		if (!Xp_b) Xp_b.reset(new cVariantBlock(T.Cp_IO, N_STAGEDPIECE));
		Xp_b->load(T.N_v0 + v, N_k);
		for (uint32_t k = 0; k < N_k; k++) {
			std::string& S = (*T.Sa_text)[v + k];
			S.clear();
			(*T.Na_bad)[v + k] = (*T.Hp_fmt)(T.N_v0 + v + k, Xp_b->codes(k), S);
		}
	}
}

/* the staged writing's text bytes a chunk (0: its default) and whether a
 * single BGZF stream is written staged at all (setStagedTexts) */
size_t N_stagedBytes = 0;
bool B_stagedOn = true;

} // namespace

void setStagedTexts(bool B_on, size_t N_chunkBytes)
{
	B_stagedOn = B_on;
	N_stagedBytes = N_chunkBytes;
}

void writeVariantTexts(cIO* Cp_IO, const char* S_func, size_t N_bytesPerSample, const fnVariantText& H_fmt,
	const fnVariantPut& H_put, cBgzfWriter* Cp_z)
{
	uint32_t N_v = Cp_IO->sizeVariant(), N_s = Cp_IO->sizeSample();
	if (!N_v || !hasCalls(Cp_IO)) return;
	size_t N_perVrt = (size_t)N_s * (N_bytesPerSample ? N_bytesPerSample : 1) + 64;
	/* about 2 MiB of text a chunk (at least 16 variants, so that every
	 * thread gets some): the run holds one chunk of texts, and the pages of
	 * a mapped .bed behind the chunk are given back, so neither grows with
	 * the number of variants */
	uint32_t N_chunk = (uint32_t)std::max<size_t>(16, std::min<size_t>(16384, ((size_t)2 << 20) / N_perVrt));
	std::vector<std::string> Sa_text;
	std::vector<int32_t> Na_bad;
	xVrtTextJob X_job = { Cp_IO, 0, &Sa_text, &Na_bad, &H_fmt };
	/* A formatted chunk: its failures reported in variant order, its texts
	 * handed on, the pages of a mapped .bed behind it given back */
	auto putChunk = [&](uint32_t v0, uint32_t N_n) {
		for (uint32_t k = 0; k < N_n; k++) {
			if (Na_bad[k] == -2)
				__halt(S_func, "Failed to encode variant [%s]", Cp_IO->getVariant()[v0 + k].S_name.c_str());
			/* (decoded packed genotypes are always valid codes) */
			if (Na_bad[k] >= 0 && Cp_IO->peekGenotype()) {
				uint32_t i = (uint32_t)Na_bad[k];
				haltBadGeno(S_func, Cp_IO, v0 + k, i, Cp_IO->peekGenotype()[i][v0 + k]);
			}
			H_put(v0 + k, Sa_text[k]);
		}
		if (N_n && !Cp_IO->peekGenotype()) releasePackedPages(Cp_IO->getPackedView(), v0, v0 + N_n);
	};
	if (Cp_z && B_stagedOn) {
		/* Every text goes to one BGZF stream: the blocks of chunk c - 1
		 * are compressed in the same job as chunk c is formatted */
		int N_thr = std::max(1, WORKER()->getThreadCount());
		std::vector<std::unique_ptr<cVariantBlock>> Xa_blk((size_t)N_thr);
		/* chunks of about 4 MiB of text: every job is a wait for its last
		 * piece and a turn of the calling thread with the pool asleep */
		N_chunk = (uint32_t)std::max<size_t>(16, std::min<size_t>(65536, (N_stagedBytes ? N_stagedBytes : (size_t)4 << 20) / N_perVrt));
		Cp_z->beginStaged();
		for (uint32_t v0 = 0;; v0 += N_chunk) {
			uint32_t N_n = v0 < N_v ? std::min(N_chunk, N_v - v0) : 0;
			size_t N_blk = Cp_z->stage();
			if (!N_n && !N_blk) break;
			Sa_text.resize(N_n);
			Na_bad.assign(N_n, -1);
			X_job.N_v0 = v0;
			xStagedJob X_st = { &X_job, Cp_z, N_n, (N_n + N_STAGEDPIECE - 1) / N_STAGEDPIECE, N_blk, { 0 }, &Xa_blk };
			runRanges((uint32_t)std::min<size_t>((size_t)N_thr, N_blk + X_st.N_fmt), stagedRange, &X_st);
			Cp_z->commit();
			putChunk(v0, N_n);
		}
		return;
	}
	for (uint32_t v0 = 0; v0 < N_v; v0 += N_chunk) {
		uint32_t N_n = std::min(N_chunk, N_v - v0);
		Sa_text.resize(N_n);
		Na_bad.assign(N_n, -1);
		X_job.N_v0 = v0;
		runRanges(N_n, vrtTextRange, &X_job);
		putChunk(v0, N_n);
	}
}

namespace {

struct xSampTextJob {
	uint32_t				N_s0;		/* first sample of the chunk */
	std::vector<std::vector<std::string>>*	Sa_text;
	std::vector<int64_t>*	Na_bad;		/* invalid variant per sample, -1 none */
	const fnSampleText*		Hp_fmt;
	uint8_t**				Na_data;	/* the matrix, or NULL */
	const xPackedGeno*		Xp_pk;		/* or the packed genotypes */
	const uint32_t*			Na_row;		/* data row of every sample */
	uint8_t*				Na_codes;	/* packed: the chunk's rows of codes */
	size_t					N_stride;	/* bytes between those rows */
};

void sampTextRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	(void)N_thr;
	xSampTextJob* Xp = (xSampTextJob*)Vp;
	/* this thread's samples of the chunk, decoded once */
	if (Xp->Xp_pk && N_e > N_s)
		packedSampleRows(*Xp->Xp_pk, Xp->Na_row + Xp->N_s0 + N_s, N_e - N_s, Xp->Na_codes + Xp->N_stride * N_s,
			Xp->N_stride);
	for (uint32_t i = N_s; i < N_e; i++) {
		std::vector<std::string>& Sa = (*Xp->Sa_text)[i];
		for (std::string& S : Sa) S.clear();
		const uint8_t* Na_g = Xp->Na_data ? Xp->Na_data[Xp->Na_row[Xp->N_s0 + i]] :
			Xp->Xp_pk ? Xp->Na_codes + Xp->N_stride * i : NULL;
		(*Xp->Na_bad)[i] = (*Xp->Hp_fmt)(Xp->N_s0 + i, Na_g, Sa);
	}
}

} // namespace

void writeSampleTexts(cIO* Cp_IO, const char* S_func, size_t N_sets, size_t N_bytesPerVariant, bool B_serial,
	const fnSampleText& H_fmt, const fnSamplePut& H_put)
{
	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	size_t N_per = (size_t)N_v * (N_bytesPerVariant ? N_bytesPerVariant : 1) + 256;
	uint32_t N_chunk = (uint32_t)std::max<size_t>(64, std::min<size_t>(4096, ((size_t)16 << 20) / N_per));
	std::vector<std::vector<std::string>> Sa_text;
	std::vector<int64_t> Na_bad;
	/* The data row of every sample (its own position when it has none) */
	std::vector<uint32_t> Na_row(N_s);
	for (uint32_t i = 0; i < N_s; i++) {
		const xSample* Xp_s = Cp_IO->getSample()[i];
		Na_row[i] = Xp_s->N_idx < 0 ? i : (uint32_t)Xp_s->N_idx;
	}
	xSampTextJob X_job = { 0, &Sa_text, &Na_bad, &H_fmt, Cp_IO->peekGenotype(), NULL, Na_row.data(), NULL, 0 };
	std::vector<uint8_t> Na_codes;
	if (!X_job.Na_data && Cp_IO->getPacked()) {
		X_job.Xp_pk = Cp_IO->getPacked();
		X_job.N_stride = ((size_t)N_v + 63) & ~(size_t)63;
		/* at most 16 MiB of codes a chunk */
		N_chunk = (uint32_t)std::max<size_t>(1, std::min<size_t>(N_chunk, ((size_t)16 << 20) / X_job.N_stride));
		Na_codes.resize(X_job.N_stride * std::min(N_chunk, N_s));
		X_job.Na_codes = Na_codes.data();
	}
	for (uint32_t s0 = 0; s0 < N_s; s0 += N_chunk) {
		uint32_t N_n = std::min(N_chunk, N_s - s0);
		Sa_text.resize(N_n);
		for (std::vector<std::string>& Sa : Sa_text) Sa.resize(N_sets);
		Na_bad.assign(N_n, -1);
		X_job.N_s0 = s0;
		if (B_serial) sampTextRange(0, 0, N_n, &X_job);
		else runRanges(N_n, sampTextRange, &X_job);
		for (uint32_t k = 0; k < N_n; k++) {
			if (Na_bad[k] >= 0) {
				uint8_t N_g = X_job.Na_data ? X_job.Na_data[Na_row[s0 + k]][Na_bad[k]] :
					X_job.Xp_pk ? Na_codes[X_job.N_stride * k + (size_t)Na_bad[k]] : KORVAN_MISGENO;
				haltBadGeno(S_func, Cp_IO, (uint32_t)Na_bad[k], s0 + k, N_g);
			}
			H_put(s0 + k, Sa_text[k]);
		}
	}
}

void checkExportClash()
{
	/* Files of each export: the suffixes, whether it follows --split and
	 * whether it follows --famsplit */
	static const struct {
		const char* S_opt; const char* Sa_suf[3]; bool B_split; bool B_fam;
	} Xa_exp[] = {
		{ "makeped", { "ped", "map", NULL }, true, true },
		{ "makebed", { "bed", "bim", "fam" }, true, true },
		{ "makeraw", { "raw", NULL, NULL }, true, true },
		{ "makedom", { "raw", NULL, NULL }, true, true },
		{ "makerec", { "raw", NULL, NULL }, true, true },
		{ "makemdr", { "raw", NULL, NULL }, true, true },
		{ "maketped", { "tped", "tfam", NULL }, true, false },
		{ "makelgen", { "lgen", "map", "fam" }, true, false },
		{ "makevcf", { "vcf", "fam", NULL }, true, false },
		{ "makebcf", { "bcf", "fam", NULL }, true, false },
		{ "makegen", { "gen", "sample", NULL }, true, false },
		{ "makebgen", { "bgen", "sample", NULL }, true, false },
		{ "makebeagle", { "bgl", "markers", NULL }, true, false },
		{ "makemerlin", { "ped", "map", "dat" }, true, false },
	};
	bool B_split = OPT_ENABLED(split) != 0, B_fam = OPT_ENABLED(famsplit) != 0;
	std::map<std::string, const char*> Xm_owner;
	for (auto& X_e : Xa_exp) {
		uint32_t N_idx = OPTION()->findOption(X_e.S_opt, 1);
		if (N_idx == 0xffffffff || !OPTION()->isAssigned(X_e.S_opt)) continue;
		const xOption& X_o = Xa_defOption[N_idx];
		if (X_o.N_type == OT_ONOFF && X_o.N_value != 1) continue;
		/* The sample-major BED ignores both splits */
		bool B_sm = !strcmp(X_e.S_opt, "makebed") && OPT_ENABLED(sampmajor);
		const char* S_space = (B_split && X_e.B_split && !B_sm) ? "chr***." :
			(B_fam && X_e.B_fam && !B_sm) ? "fam.***." : "";
		for (const char* S_suf : X_e.Sa_suf) {
			if (!S_suf) break;
			std::string S_key = std::string(S_space) + S_suf;
			auto X_it = Xm_owner.find(S_key);
			/* The VCF and BCF writers write the same companion .fam of the
			 * same dataset: the second copy replaces the first unchanged */
			bool B_sameFam = X_it != Xm_owner.end() && !strcmp(S_suf, "fam") &&
				!strcmp(X_it->second, "makevcf") && !strcmp(X_e.S_opt, "makebcf");
			if (X_it != Xm_owner.end() && !B_sameFam)
				__halt("qzInitData", "--%s and --%s would both write [%s.%s]; run them separately or with "
					"different --out prefixes", X_it->second, X_e.S_opt, OPT_STRING(out), S_key.c_str());
			Xm_owner[S_key] = X_e.S_opt;
		}
	}
}

namespace {

const uint32_t ROWS_PIECE = 2048, ROWS_PIECES = 64;

struct xRowPieces {
	fnRowText					H_row;
	void*						Vp_data;
	uint32_t					N_rows, N_r0;	/* all rows, the round's first */
	std::vector<std::string>	Sa_text;		/* per piece */
	std::vector<uint32_t>		Na_kept;		/* rows written, per piece */
};

void rowPieces(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xRowPieces& X = *(xRowPieces*)Vp;
	for (uint32_t k = N_s; k < N_e; k++) {
		std::string& S = X.Sa_text[k];
		S.clear();
		uint32_t N_kept = 0;
		uint32_t r0 = X.N_r0 + k * ROWS_PIECE, r1 = std::min(X.N_rows, r0 + ROWS_PIECE);
		for (uint32_t r = r0; r < r1; r++) N_kept += X.H_row(r, S, X.Vp_data) ? 1 : 0;
		X.Na_kept[k] = N_kept;
	}
}

} // namespace

uint64_t writeRowsOnPool(cExporter* Cp_f, uint32_t N_rows, fnRowText H_row, void* Vp_data)
{
	xRowPieces X;
	X.H_row = H_row;
	X.Vp_data = Vp_data;
	X.N_rows = N_rows;
	/* four pieces a thread a round (64 at most): the texts held are a
	 * round's, whatever the number of rows */
	const uint32_t N_pieces = std::min<uint32_t>(ROWS_PIECES, 4 * (uint32_t)std::max(1, WORKER()->getThreadCount()));
	X.Sa_text.resize(N_pieces);
	X.Na_kept.resize(N_pieces);
	uint64_t N_kept = 0;
	for (uint32_t r0 = 0; r0 < N_rows; r0 += std::min(N_rows - r0, N_pieces * ROWS_PIECE)) {
		X.N_r0 = r0;
		uint32_t N_p = (uint32_t)std::min<uint64_t>(N_pieces, ((uint64_t)N_rows - r0 + ROWS_PIECE - 1) / ROWS_PIECE);
		runRanges(N_p, rowPieces, &X);
		for (uint32_t k = 0; k < N_p; k++) {
			const std::string& S = X.Sa_text[k];
			if (!S.empty()) Cp_f->write(S.data(), (uint32_t)S.size());
			N_kept += X.Na_kept[k];
		}
	}
	return N_kept;
}

} // namespace PRAXEL
