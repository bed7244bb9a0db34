// Writer of the final dataset as VCF text (--makevcf) or as BCF 2.2
// (--makebcf), with the companion .fam, optionally checked against a
// reference sequence (--ref) and split by chromosome (--split).
//
// VCF: the meta lines of a VCF input (with this program's source line) or
// the fixed lines, a contig line for each chromosome written that they do
// not name (with its length from --ref), the header line, one record per
// variant with only the GT field; under --gz the text is written in BGZF
// blocks as PREFIX.vcf.gz, which tabix can index.  BCF: the same header and
// records in the binary BCF 2.2 layout (header text with its string and
// contig dictionaries, then one binary record per variant with the GT
// field), in BGZF blocks closed by the empty end block, so that bcftools
// and htslib-based tools read it.  Records are formatted on the pool from
// tiles of consecutive variants, a chunk at a time, and handed to the
// sinks whole in variant order; the BGZF blocks are compressed on the pool
// too (output/bgzf.h).  The files do not depend on the thread count; every
// file goes through the output sinks (temporary name, renamed when
// complete, never over an input), and the files of one export are all
// closed before any takes its final name.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "global/io_block.h"
#include "input/stream.h"
#include "input/vcf.h"
#include "output/bgzf.h"
#include "output/export_common.h"
#include "output/exporter.h"
#include "utils/chrom.h"
#include "utils/timer.h"
#include "utils/util.h"

#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <strings.h>
#include <zlib.h>

namespace PRAXEL {

/* Little-endian values and typed values of BCF records */
static inline void putU32(std::string& S, uint32_t N)
{
	for (int i = 0; i < 4; i++) S += (char)(unsigned char)(N >> (8 * i));
}
static void putTypedInt(std::string& S, int32_t N)
{
	if (N >= -120 && N <= 127) { S += (char)0x11; S += (char)(int8_t)N; }
	else if (N >= -32760 && N <= 32767) { S += (char)0x12; S += (char)(N & 255); S += (char)((N >> 8) & 255); }
	else { S += (char)0x13; putU32(S, (uint32_t)N); }
}
static void putTypedStr(std::string& S, const std::string& S_v)
{
	if (S_v.size() < 15) S += (char)((S_v.size() << 4) | 7);
	else { S += (char)0xF7; putTypedInt(S, (int32_t)S_v.size()); }
	S += S_v;
}

/* ------------------------------------------------------------ reference */

/* One reference sequence of a FASTA file */
struct xSeq {
	cStrFile*	Cp_file;
	std::string	S_name;
	std::string	S_seq;
	int64_t		N_offset;		/* just after its ">" line */
	void load() {
		S_seq.clear();
		Cp_file->seek((uint64_t)N_offset, SEEK_SET);
		char* S_buf = NULL;
		uint32_t N_cap = 0;
		char* S;
		while ((S = Cp_file->gets(&S_buf, &N_cap)) && S[0] != '>') {
			size_t N = strlen(S);
			while (N && (S[N - 1] == '\n' || S[N - 1] == '\r' || S[N - 1] == ' ' || S[N - 1] == '\t')) N--;
			for (size_t i = 0; i < N; i++) S[i] = (char)(S[i] & ~0x20);
			S_seq.append(S, N);
		}
		free(S_buf);
	}
};

/* The reference FASTA set of --ref: sequences by chromosome code */
class cSeqFa
{
	std::vector<cStrFile*>	Xa_files;
	std::vector<xSeq*>		Xa_seqs;
public:
	std::vector<xSeq*>		Xa_byChr;	/* index: chromosome code */
	explicit cSeqFa(const char* S_ref);
	~cSeqFa() {
		for (xSeq* Xp : Xa_seqs) delete Xp;
		for (cStrFile* Cp : Xa_files) delete Cp;
	}
};

cSeqFa::cSeqFa(const char* S_ref)
{
	int N_codes = getChrLayout().N_chr;
	Xa_byChr.assign((size_t)N_codes + 1, NULL);
	std::vector<std::string> Sa_paths;
	{
		cStrFile C_try(S_ref, "Reference FASTA path file", 1);
		if (!C_try.isFailed()) Sa_paths.push_back(S_ref);
		else {
			std::string S_l(S_ref);
			size_t N_st = 0;
			for (;;) {
				size_t N_c = S_l.find(',', N_st);
				Sa_paths.push_back(S_l.substr(N_st, N_c == std::string::npos ? std::string::npos : N_c - N_st));
				if (N_c == std::string::npos) break;
				N_st = N_c + 1;
			}
		}
	}
	if (Sa_paths.size() > 40) __halt("cSeqFa", "At most 40 reference FASTA files can be given, [%d] found", (int)Sa_paths.size());
	for (const std::string& S_p : Sa_paths) {
		/* A reference that cannot be read would leave every variant
		 * unchecked while the run reports success */
		cStrFile* Cp_f = new cStrFile(S_p.c_str(), "Reference FASTA file", 1);
		if (Cp_f->isFailed()) {
			delete Cp_f;
			__halt("cSeqFa", "Failed to open reference FASTA file [%s] given to --ref", S_p.c_str());
		}
		Xa_files.push_back(Cp_f);
		std::vector<xSeq*> Xa_here;
		char* S_buf = NULL;
		uint32_t N_cap = 0;
		char* S;
		while ((S = Cp_f->gets(&S_buf, &N_cap))) {
			/* before the first header only empty and ';' comment lines */
			if (Xa_here.empty() && S[0] != '>' && S[0] != ';' && S[strspn(S, " \t\r\n")])
				__halt("cSeqFa", "Reference FASTA file [%s] given to --ref is no FASTA file: its "
					"line [%d] comes before any sequence header (a line beginning with '>')",
					S_p.c_str(), (int)Cp_f->lineNo());
			if (S[0] != '>') continue;
			const char* p = S + 1;
			size_t N = strcspn(p, " \t\r\n");
			xSeq* Xp = new xSeq;
			Xp->Cp_file = Cp_f;
			Xp->S_name.assign(p, N);
			Xp->N_offset = Cp_f->tell();
			__notice(1, "cSeqFa", "Chromosome [%s] found in FASTA\n", Xp->S_name.c_str());
			Xa_here.push_back(Xp);
			Xa_seqs.push_back(Xp);
		}
		free(S_buf);
		if (Xa_here.empty())
			__halt("cSeqFa", "Reference FASTA file [%s] given to --ref holds no sequence (no line "
				"beginning with '>')", S_p.c_str());
		for (xSeq* Xp : Xa_here) {
			const char* S_n = Xp->S_name.c_str();
			if (!strncmp(S_n, "chr", 3)) S_n += 3;
			int N_c = getChr(S_n);
			if (N_c < 1 || N_c > N_codes) {
				LOGwarn("cSeqFa", "Unrecognized chromosome label [%s] in file [%s]\n", Xp->S_name.c_str(), S_p.c_str());
				continue;
			}
			if (Xa_byChr[N_c])
				__halt("cSeqFa", "Reference FASTA file [%s] found for chromosome [%s] but it is duplicated", S_p.c_str(),
					getChrName2(N_c));
			Xa_byChr[N_c] = Xp;
		}
	}
}

/* Reference codes of the kept variants: 0 unchecked; bit 6 set: the base,
 * bit 7 when it is allele 2; bit 6 clear: a failed check (the base with
 * bit 6 cleared, 14 for a position outside the sequence) */
static std::vector<uint8_t> checkReference(std::vector<xVariant>& Xa_vrt, std::vector<uint64_t>& Na_len)
{
	cTimer C_t;
	C_t.start();
	std::vector<uint8_t> Na_code(Xa_vrt.size(), 0);
	__notice(1, "exportVCF", "Reference sequence assigned, VCF annotation now based on this....\n");
	cSeqFa C_fa(OPT_STRING(ref));
	bool B_indel = OPT_ENABLED(indel) != 0, B_anno = OPTION()->isAssigned("annogene");
	cExporter* Cp_err = NULL;
	uint32_t N_err = 0;
	int N_codes = getChrLayout().N_chr;
	Na_len.assign((size_t)N_codes + 1, 0);
	for (int c = 1; c <= N_codes; c++) {
		xSeq* Xp = C_fa.Xa_byChr[c];
		if (!Xp) {
			__notice(1, "exportVCF", "Chromosome [%s] does not have sequence, skip...\n", getChrName2(c));
			continue;
		}
		Xp->load();
		Na_len[c] = Xp->S_seq.size();
		__notice(0, NULL, "Annotating chromosome [%s] (ref. size %d)...\r", getChrName2(c), (int)Xp->S_seq.size());
		for (size_t j = 0; j < Xa_vrt.size(); j++) {
			xVariant& X_v = Xa_vrt[j];
			if (X_v.N_chr != c) continue;
			const char* S_why = NULL;
			if (!X_v.N_pos || X_v.N_pos > Xp->S_seq.size()) { Na_code[j] = 14; S_why = "INVALID_POSITION"; }
			else {
				char b = Xp->S_seq[X_v.N_pos - 1];
				bool B_1 = B_indel ? X_v.S_indel1.size() == 1 && X_v.S_indel1[0] == b : X_v.al1 == b;
				bool B_2 = B_indel ? X_v.S_indel2.size() == 1 && X_v.S_indel2[0] == b : X_v.al2 == b;
				if (B_1 || B_2) Na_code[j] = (uint8_t)((uint8_t)b | (B_2 && !B_1 ? 0x80 : 0));
				else { Na_code[j] = (uint8_t)((uint8_t)b & ~0x40); S_why = "REFALLELE_NOTEXIST"; }
			}
			if (!S_why) continue;
			N_err++;
			if (!Cp_err) {
				Cp_err = cExporter::summon("anno.error.lst");
				Cp_err->put(B_anno ? "CHR\tVARIANT\tPOS\tALT\tANNOT\tREASON\n" : "CHR\tVARIANT\tPOS\tALT\tREASON\n");
			}
			std::string S_alt = B_indel ? (X_v.S_indel2.empty() ? std::string("<NA>") : X_v.S_indel2.str()) :
				(X_v.al2 ? std::string(1, X_v.al2) : "<NA>");
			Cp_err->fmt("%s\t%s\t%d\t%s", getChrName2(X_v.N_chr), X_v.S_name.c_str(), (int)X_v.N_pos, S_alt.c_str());
			if (B_anno) Cp_err->fmt("\t%s", X_v.S_anno.c_str());
			Cp_err->fmt("\t%s\n", S_why);
		}
		Xp->S_seq.clear();
		Xp->S_seq.shrink_to_fit();
	}
	delete Cp_err;
	__notice(1, "exportVCF", "Annotation took [%s]\n", C_t.getReadable());
	if (N_err) LOGwarn("exportVCF", "[%d] errornous variant found during annotation\n", (int)N_err);
	return Na_code;
}

/* ------------------------------------------------------------ export */

/* One output file pair: the VCF or BCF and its .fam; a BCF, and a VCF under
 * --gz, go through BGZF blocks (gzip to every reader, and indexable) */
struct xVcfSink {
	cExporter*		Cp_vcf;
	cBgzfWriter*	Cp_bgzf;
	void emit(const std::string& S) {
		if (Cp_bgzf) Cp_bgzf->write(S.data(), S.size());
		else Cp_vcf->write(S.data(), (uint32_t)S.size());
	}
	cExporter*		Cp_fam;
	std::vector<std::string>	Sa_contig;	/* BCF: contig names in order */
	std::map<int, int>			Xm_contig;	/* chromosome code -> contig index */
};

/* String-dictionary ID of a "KEY=<ID=...,...>" meta line, or empty */
static std::string metaID(const std::string& S_line, const char* S_key)
{
	size_t N_k = strlen(S_key);
	if (S_line.compare(0, N_k, S_key) || S_line.compare(N_k, 5, "=<ID=")) return "";
	size_t N_st = N_k + 5, N_e = S_line.find_first_of(",>", N_st);
	return S_line.substr(N_st, N_e == std::string::npos ? std::string::npos : N_e - N_st);
}

void cIO::exportVCF(char B_bcf)
{
	bool B_bgz = !B_bcf && OPT_ENABLED(gz);
	const char* S_ext = B_bcf ? "bcf" : (B_bgz ? "vcf.gz" : "vcf");
	if (!Na_data && !Xp_packed && N_sample && N_variant)
		__halt("exportVCF", "A dataset of dosage or expression values has no genotype calls to export as %s", B_bcf ? "BCF" : "VCF");
	if (Xa_vrt.size() != N_variant) __halt("exportVCF", "SYSERR : Variant info array size != # variants");

	/* Reference check before any file is opened */
	std::vector<uint8_t> Na_ref;
	std::vector<uint64_t> Na_refLen;		/* sequence length by chromosome code, 0 unknown */
	if (OPTION()->isAssigned("ref")) Na_ref = checkReference(Xa_vrt, Na_refLen);

	/* Sinks: one pair, or one per chromosome set */
	int N_codes = getChrLayout().N_chr;
	std::vector<xVcfSink> Xa_sink;
	std::map<int, size_t> Xm_slot;		/* chromosome slot (0 unplaced) -> sink */
	auto slotOf = [N_codes](int N_c) { return (N_c >= 1 && N_c <= N_codes) ? N_c : 0; };
	auto openPair = [&](const std::string& S_base) {
		xVcfSink X_s;
		std::string S_v = S_base.empty() ? std::string(S_ext) : S_base + "." + S_ext;
		std::string S_f = S_base.empty() ? std::string("fam") : S_base + ".fam";
		X_s.Cp_vcf = cExporter::summon(S_v.c_str(), 0, (B_bcf || B_bgz) ? EXPORT_BINARY : EXPORT_TEXT);
		X_s.Cp_bgzf = (B_bcf || B_bgz) ? new cBgzfWriter(X_s.Cp_vcf) : NULL;
		/* the companion .fam is plain text under --gz too: its name
		 * says so, and every reader of a FAM file takes it */
		X_s.Cp_fam = cExporter::summon(S_f.c_str(), 0, EXPORT_TEXT);
		Xa_sink.push_back(X_s);
	};
	const char* S_out = OPT_STRING(out);
	if (OPT_ENABLED(split)) {
		for (int c = 1; c <= N_codes + 1; c++) {
			int N_slot = c == N_codes + 1 ? 0 : c;
			bool B_seen = N_slot ? Ba_chrSeen[N_slot - 1] != 0 : Ba_chrSeen.back() != 0;
			bool B_has = false;
			for (const xVariant& X_v : Xa_vrt) if (slotOf(X_v.N_chr) == N_slot) { B_has = true; break; }
			if (!B_seen && !B_has) continue;
			Xm_slot[N_slot] = Xa_sink.size();
			openPair(std::string("chr") + (N_slot ? getChrName2(N_slot) : "Un"));
		}
		LOGoutput("exportVCF", "Final dataset is exported with [%s.chr***.%s] [%s.chr***.fam]\n", S_out, S_ext, S_out);
	} else {
		openPair("");
		LOGoutput("exportVCF", "Final dataset is exported with [%s.%s] [%s.fam]\n", S_out, S_ext, S_out);
	}
	auto sinkOf = [&](const xVariant& X_v) -> xVcfSink& {
		return OPT_ENABLED(split) ? Xa_sink[Xm_slot[slotOf(X_v.N_chr)]] : Xa_sink[0];
	};

	/* .fam */
	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);
	for (xSample* Xp_s : Xa_sample) {
		std::string S_ph = exportPhenoText(this, Xp_s, 0, S_case, S_ctrl);
		for (xVcfSink& X_s : Xa_sink)
			X_s.Cp_fam->fmt("%s %s %s %s %d %s\n", Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str(),
				parentName(Xp_s, false), parentName(Xp_s, true),
				(int)Xp_s->N_sex, S_ph.c_str());
	}

	/* Meta lines: a VCF input's own (with this program's source line), or
	 * the fixed lines */
	std::vector<std::string> Sa_meta;
	cVcfIO* Cp_vcf = (!strcasecmp(getFormat(), "io.vcf") || !strcasecmp(getFormat(), "io.bcf")) ?
		dynamic_cast<cVcfIO*>(this) : NULL;
	bool B_fixed = true;
	if (Cp_vcf) {
		std::vector<std::string>& Sa_in = Cp_vcf->getMeta();
		for (size_t k = Sa_in.size(); k-- > 0;) {
			if (Sa_in[k].compare(0, 7, "source=")) continue;
			if (Sa_in[k].compare(7, 6, "KORVAN")) {
				Sa_in.insert(Sa_in.begin() + (long)k + 1, "source=KORVAN");
				B_fixed = false;
			}
			break;
		}
		if (B_bcf) {
			std::string S_d = "dictionary=";
			uint32_t N_i = 0;
			for (auto& X_e : Cp_vcf->getInfoIndex()) {
				(void)X_e;
				char S_b[32];
				snprintf(S_b, sizeof(S_b), N_i ? ",s%u" : "s%u", N_i);
				S_d += S_b;
				N_i++;
			}
			Sa_in.push_back(S_d);
		}
		Sa_meta = Sa_in;
	}
	if (B_fixed) {
		time_t N_now = time(NULL);
		struct tm X_tm;
		localtime_r(&N_now, &X_tm);
		char S_b[64];
		Sa_meta.push_back("fileformat=VCFv4.1");
		snprintf(S_b, sizeof(S_b), "fileDate=%04d%02d%02d", X_tm.tm_year + 1900, X_tm.tm_mon + 1, X_tm.tm_mday);
		Sa_meta.push_back(S_b);
		Sa_meta.push_back("source=KORVAN");
		Sa_meta.push_back("KORVANversion=\"" KORVAN_VERSION "\"");
		const char* S_cmd = OPTION()->getCmdLine();
		Sa_meta.push_back(std::string("KORVANcommand=\"") + (S_cmd && *S_cmd ? S_cmd : "<NO ARGUMENT>") + "\"");
		Sa_meta.push_back("FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">");
	}
	std::string S_head = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
	for (xSample* Xp_s : Xa_sample) { S_head += '\t'; S_head += Xp_s->S_IID; }
	S_head += '\n';

	/* BCF: the dictionaries come from the header, which names every
	 * chromosome written as a contig and defines PASS first and GT */
	int32_t N_gtIdx = 0;
	if (B_bcf) {
		for (xVcfSink& X_s : Xa_sink) {
			std::string S_txt = "##fileformat=VCFv4.2\n##FILTER=<ID=PASS,Description=\"All filters passed\">\n";
			std::vector<std::string> Sa_dict(1, "PASS");
			bool B_gt = false;
			for (const std::string& S_m : Sa_meta) {
				if (!S_m.compare(0, 11, "fileformat=") || !S_m.compare(0, 7, "contig=") ||
					metaID(S_m, "FILTER") == "PASS") continue;
				S_txt += "##" + S_m + "\n";
				for (const char* S_k : { "FILTER", "INFO", "FORMAT" }) {
					std::string S_id = metaID(S_m, S_k);
					if (S_id.empty()) continue;
					bool B_have = false;
					for (const std::string& S_d : Sa_dict) if (S_d == S_id) B_have = true;
					if (!B_have) Sa_dict.push_back(S_id);
					if (!strcmp(S_k, "FORMAT") && S_id == "GT") B_gt = true;
				}
			}
			if (!B_gt) {
				S_txt += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
				Sa_dict.push_back("GT");
			}
			for (size_t k = 0; k < Sa_dict.size(); k++) if (Sa_dict[k] == "GT") N_gtIdx = (int32_t)k;
			for (const xVariant& X_v : Xa_vrt) {
				if (&sinkOf(X_v) != &X_s || X_s.Xm_contig.count(X_v.N_chr)) continue;
				X_s.Xm_contig[X_v.N_chr] = (int)X_s.Sa_contig.size();
				X_s.Sa_contig.push_back(getChrOutName(X_v.N_chr));
				S_txt += std::string("##contig=<ID=") + getChrOutName(X_v.N_chr) + ">\n";
			}
			S_txt += S_head;
			std::string S_bin("BCF\2\2", 5);
			putU32(S_bin, (uint32_t)S_txt.size() + 1);
			S_bin += S_txt;
			S_bin += '\0';
			X_s.Cp_bgzf->write(S_bin.data(), S_bin.size());
		}
	} else {
		/* A contig line for every chromosome of the file that the kept meta
		 * lines do not name (tools that index or convert the file need
		 * them), with its length when the reference gives it */
		for (xVcfSink& X_s : Xa_sink) {
			std::string S_txt;
			std::set<std::string> Sx_contig;
			for (const std::string& S_m : Sa_meta) {
				S_txt += "##" + S_m + "\n";
				std::string S_id = metaID(S_m, "contig");
				if (!S_id.empty()) Sx_contig.insert(S_id);
			}
			for (const xVariant& X_v : Xa_vrt) {
				if (&sinkOf(X_v) != &X_s) continue;
				std::string S_id = getChrOutName(X_v.N_chr);
				if (!Sx_contig.insert(S_id).second) continue;
				S_txt += "##contig=<ID=" + S_id;
				if (X_v.N_chr >= 1 && (size_t)X_v.N_chr < Na_refLen.size() && Na_refLen[X_v.N_chr])
					S_txt += ",length=" + std::to_string(Na_refLen[X_v.N_chr]);
				S_txt += ">\n";
			}
			S_txt += S_head;
			X_s.emit(S_txt);
		}
	}

	/* Records: formatted on the pool from tiles of consecutive variants
	 * (the matrix or the packed genotypes, writeVariantTexts), written in
	 * variant order.  The sink and BCF contig index of each chromosome code
	 * (all that they depend on) are taken here first, so that the
	 * formatting reads only data nobody changes; a table of codes, not of
	 * variants, costs nothing a variant */
	bool B_indel = OPT_ENABLED(indel) != 0;
	std::vector<uint32_t> Na_sinkOf(256, 0), Na_ctgOf(256, 0);
	{
		std::vector<char> Ba_seen(256, 0);
		for (uint32_t j = 0; j < N_variant; j++) {
			const uint32_t c = (uint32_t)(Xa_vrt[j].N_chr + 128) & 0xFF;
			if (Ba_seen[c]) continue;
			Ba_seen[c] = 1;
			xVcfSink& X_s = sinkOf(Xa_vrt[j]);
			Na_sinkOf[c] = (uint32_t)(&X_s - Xa_sink.data());
			if (B_bcf) Na_ctgOf[c] = (uint32_t)X_s.Xm_contig[Xa_vrt[j].N_chr];
		}
	}
	auto chrSlot = [](const xVariant& X_v) { return (uint32_t)(X_v.N_chr + 128) & 0xFF; };
	auto fmtRecord = [&](uint32_t j, const uint8_t* Na_g, std::string& S_rec) -> int {
		const xVariant& X_v = Xa_vrt[j];
		uint8_t N_r = Na_ref.empty() ? 0 : Na_ref[j];
		bool B_swap = (N_r & 0x40) && (N_r & 0x80);
		bool B_failed = N_r && !(N_r & 0x40);
		std::string S_a1 = B_indel ? X_v.S_indel1.str() : (X_v.al1 ? std::string(1, X_v.al1) : "");
		std::string S_a2 = B_indel ? X_v.S_indel2.str() : (X_v.al2 ? std::string(1, X_v.al2) : "");
		/* Alleles of the record and the GT codes of genotypes 0, 1, 2 */
		std::vector<std::string> Sa_al;
		int Na_gt[3][2];
		if (B_failed) {
			Sa_al = { std::string(1, (char)((N_r & 0x7F) | 0x40)), S_a1.empty() ? "." : S_a1, S_a2.empty() ? "." : S_a2 };
			int N_het0 = B_indel ? 2 : 1;
			int Na_t[3][2] = { { 1, 1 }, { N_het0, 3 - N_het0 }, { 2, 2 } };
			memcpy(Na_gt, Na_t, sizeof(Na_gt));
		} else if (B_swap) {
			Sa_al = { S_a2, S_a1.empty() ? "." : S_a1 };
			int Na_t[3][2] = { { 1, 1 }, { 0, 1 }, { 0, 0 } };
			memcpy(Na_gt, Na_t, sizeof(Na_gt));
		} else {
			/* An absent first allele (a monomorphic fileset) has no base */
			Sa_al = { S_a1.empty() ? "N" : S_a1, S_a2.empty() ? "." : S_a2 };
			int Na_t[3][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 } };
			memcpy(Na_gt, Na_t, sizeof(Na_gt));
		}
		S_rec.clear();
		if (!B_bcf) {
			S_rec += getChrOutName(X_v.N_chr);
			S_rec += '\t';
			S_rec += std::to_string(X_v.N_pos);
			S_rec += '\t';
			S_rec += X_v.S_name;
			S_rec += '\t';
			S_rec += Sa_al[0];
			S_rec += '\t';
			S_rec += Sa_al[1];
			if (Sa_al.size() > 2) { S_rec += ','; S_rec += Sa_al[2]; }
			S_rec += "\t.\tPASS\t.\tGT";
			/* "\t%d/%d" of each code (one-digit alleles), missing "\t./.":
			 * four bytes a call, written in place */
			char Sa_call[4][4];
			for (int g = 0; g < 3; g++) {
				Sa_call[g][0] = '\t';
				Sa_call[g][1] = (char)('0' + Na_gt[g][0]);
				Sa_call[g][2] = '/';
				Sa_call[g][3] = (char)('0' + Na_gt[g][1]);
			}
			memcpy(Sa_call[3], "\t./.", 4);
			size_t N_at = S_rec.size();
			S_rec.resize(N_at + 4 * (size_t)N_sample + 1);
			char* q = &S_rec[N_at];
			for (uint32_t i = 0; i < N_sample; i++, q += 4) memcpy(q, Sa_call[Na_g[i] > 2 ? 3 : Na_g[i]], 4);
			*q = '\n';
		} else {
			/* Shared part */
			std::string S_sh;
			bool B_noAlt = Sa_al.size() == 2 && Sa_al[1] == ".";
			uint32_t N_al = B_noAlt ? 1 : (uint32_t)Sa_al.size();
			putU32(S_sh, Na_ctgOf[chrSlot(X_v)]);
			/* 0-based; a telomere at POS 0 is -1, as VCF readers store it */
			putU32(S_sh, (uint32_t)((int64_t)X_v.N_pos - 1));
			putU32(S_sh, (uint32_t)Sa_al[0].size());
			putU32(S_sh, 0x7F800001u);		/* QUAL missing */
			putU32(S_sh, N_al << 16);		/* no INFO */
			putU32(S_sh, (1u << 24) | N_sample);
			putTypedStr(S_sh, X_v.S_name);
			for (uint32_t k = 0; k < N_al; k++) putTypedStr(S_sh, Sa_al[k]);
			S_sh += (char)0x11;				/* FILTER: PASS */
			S_sh += (char)0;
			/* Genotypes: (allele + 1) << 1, unphased; missing 0 */
			std::string S_in;
			putTypedInt(S_in, N_gtIdx);
			S_in += (char)0x21;
			char Na_b[3][2];
			for (int g = 0; g < 3; g++)
				for (int h = 0; h < 2; h++) Na_b[g][h] = (char)((Na_gt[g][h] + 1) << 1);
			S_in.reserve(S_in.size() + 2 * (size_t)N_sample);
			for (uint32_t i = 0; i < N_sample; i++) {
				uint8_t N_g = Na_g[i];
				if (N_g > 2) { S_in += (char)0; S_in += (char)0; }
				else { S_in += Na_b[N_g][0]; S_in += Na_b[N_g][1]; }
			}
			putU32(S_rec, (uint32_t)S_sh.size());
			putU32(S_rec, (uint32_t)S_in.size());
			S_rec += S_sh;
			S_rec += S_in;
		}
		return -1;
	};
	/* (one compressed stream: its blocks compressed beside the formatting) */
	writeVariantTexts(this, "exportVCF", B_bcf ? 2 : 4, fmtRecord, [&](uint32_t j, const std::string& S_rec) {
		Xa_sink[Na_sinkOf[chrSlot(Xa_vrt[j])]].emit(S_rec);
		if (j % 100 == 0) __notice(0, NULL, "[%d/%d] variants exported...\r", (int)j, (int)N_variant);
	}, Xa_sink.size() == 1 ? Xa_sink[0].Cp_bgzf : NULL);
	__notice(1, "exportVCF", "[%d/%d] variants exported\n", (int)N_variant, (int)N_variant);

	/* Every file complete before any takes its final name */
	for (xVcfSink& X_s : Xa_sink) {
		if (X_s.Cp_bgzf) X_s.Cp_bgzf->finish();
		X_s.Cp_vcf->close();
		X_s.Cp_fam->close();
	}
	for (xVcfSink& X_s : Xa_sink) {
		delete X_s.Cp_bgzf;
		delete X_s.Cp_vcf;
		delete X_s.Cp_fam;
	}
}

} // namespace PRAXEL
