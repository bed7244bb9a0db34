// Dataset merging; see input/merge.h for what it guarantees.
#include "input/merge.h"
#include "input/plinktext.h"
#include "input/stream.h"
#include "global/common.h"
#include "global/option.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "utils/outsink.h"
#include "utils/memmgr.h"
#include "utils/sysutil.h"
#include "utils/util.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PRAXEL {

/* Whether S_list names a fileset directly (not a list of lines) */
static bool namesFileset(const char* S_list)
{
	const char* S_base = strrchr(S_list, '/');
	S_base = S_base ? S_base + 1 : S_list;
	const char* S_dot = strchr(S_base, '.');
	for (const char* S_e : { "bed", "ped", "raw", "vcf", "vcf.gz", "tped", "lgen" })
		if (S_dot && !strcmp(S_dot + 1, S_e)) return true;
	return false;
}

/* The fields of a line of the list: blanks, tabs or commas between them */
static void splitFields(const std::string& S_ent, std::vector<std::string>& Sa_f)
{
	Sa_f.clear();
	size_t i = 0;
	while (i < S_ent.size()) {
		while (i < S_ent.size() && strchr(" \t,", S_ent[i])) i++;
		size_t j = i;
		while (j < S_ent.size() && !strchr(" \t,", S_ent[j])) j++;
		if (j > i) Sa_f.push_back(S_ent.substr(i, j - i));
		i = j;
	}
}

/* The kind of a fileset: the text after the first '.' of the file name
 * (not of a folder that holds one); false when the name has none */
static bool fileKind(const std::string& S_path, std::string& S_ext)
{
	size_t N_slash = S_path.rfind('/');
	std::string S_name = N_slash == std::string::npos ? S_path : S_path.substr(N_slash + 1);
	size_t N_dot = S_name.find('.');
	if (N_dot == std::string::npos) return false;
	S_ext = S_name.substr(N_dot + 1);
	return true;
}

bool mergeListAllBed(const char* S_list)
{
	if (!S_list) return false;
	std::vector<std::string> Sa_ent;
	if (namesFileset(S_list)) Sa_ent.push_back(S_list);
	else {
		/* only a regular file is read twice (the standard input, a pipe
		 * or a device would lose what the merge reads later) */
		struct stat X_st;
		if (!strcmp(S_list, ".") || !strcmp(S_list, "-") || stat(S_list, &X_st) || !S_ISREG(X_st.st_mode))
			return false;
		cStrFile C_list(S_list, "Merge list", 1);
		if (C_list.isFailed()) return false;
		cPlinkLines C_rd(C_list);
		char* S;
		while ((S = C_rd.next())) Sa_ent.push_back(S);
	}
	if (Sa_ent.empty()) return false;
	std::vector<std::string> Sa_f;
	for (const std::string& S_ent : Sa_ent) {
		splitFields(S_ent, Sa_f);
		std::string S_ext;
		if (Sa_f.empty() || !fileKind(Sa_f[0], S_ext) || S_ext != "bed") return false;
	}
	return true;
}

void cMergeIO::_refuseNoCalls(const cIO& C_io)
{
	if (!C_io.hasGenotypes() && C_io.N_sample && C_io.N_variant)
		__halt("merge", "Merging needs genotype calls: a dataset of dosage or expression values cannot be merged");
}

void xMergeMarks::reshape(uint32_t N_s, uint32_t N_v, bool B_vm)
{
	N_s = std::max(N_s, N_samp);
	N_v = std::max(N_v, N_vrt);
	if (N_s == N_samp && N_v == N_vrt && B_vm == B_vrtMajor && !Na.empty()) return;
	xMergeMarks X_new;
	X_new.B_vrtMajor = B_vm;
	X_new.N_samp = N_s;
	X_new.N_vrt = N_v;
	X_new.N_word = B_vm ? ((size_t)N_s + 63) / 64 : ((size_t)N_v + 63) / 64;
	X_new.Na.assign(X_new.N_word * (B_vm ? N_v : N_s) + 1, 0);
	if (!Na.empty()) {
		if (B_vm == B_vrtMajor) {
			/* the same layout: each variant's (or sample's) words as they are */
			uint32_t N_lines = B_vm ? N_vrt : N_samp;
			for (uint32_t k = 0; k < N_lines; k++)
				memcpy(&X_new.Na[k * X_new.N_word], &Na[k * N_word], N_word * sizeof(uint64_t));
		} else
			for (uint32_t i = 0; i < N_samp; i++)
				for (uint32_t j = 0; j < N_vrt; j++) if (get(i, j)) X_new.set(i, j);
	}
	*this = std::move(X_new);
}

cMergeIO::cMergeIO(cIO* Cp_IO, const char* S_list)
{
	Cp_main = Cp_IO;
	B_moreFollow = false;
	/* A dataset of dosage or expression values is refused before any
	 * fileset is read */
	_refuseNoCalls(*Cp_IO);
	{
		/* A fileset named directly is not read as a list of lines */
		bool B_set = namesFileset(S_list);
		cStrFile C_list(S_list, "Merge list", 1);
		if (B_set) Sa_entries.push_back(S_list);
		else if (C_list.isFailed()) {
			__notice(1, "cMergeIO", "[%s] seems to not a valid path, try to interpret as a file set...\n", S_list);
			Sa_entries.push_back(S_list);
		} else {
			cPlinkLines C_rd(C_list);
			char* S;
			while ((S = C_rd.next())) Sa_entries.push_back(S);
			/* an empty list would end the run as if every fileset were merged */
			if (Sa_entries.empty()) __halt_format("cMergeIO", NULL_FILEWITHDESC, "Merge list", S_list);
		}
	}
	/* Each fileset's reader takes the companions its own line names and
	 * its own defaults for the others (the main dataset's --fam, --bim,
	 * --map are not its own, nor are those of another line: a later
	 * fileset read with an earlier one's .bim or .fam would be merged
	 * under names and samples that are not its own).  Its sample lines
	 * have the pedigree columns the options give (a raw dosage table's
	 * own columns are the table's alone) */
	cIO::xCompanions X_comp;
	cIO::xReaderArgs X_args = { &X_comp, NULL };

	uint32_t N_line = 0;
	for (const std::string& S_ent : Sa_entries) {
		N_line++;
		X_comp = { "", "", "", false, false, false };
		std::vector<std::string> Sa_f;
		splitFields(S_ent, Sa_f);
		if (Sa_f.empty()) __halt("cMergeIO", "Empty line found on line [%d]", (int)N_line);
		const std::string& S_path = Sa_f[0];
		std::string S_ext;
		if (!fileKind(S_path, S_ext)) __halt("cMergeIO", "Extension must be assigned on line [%d]!", (int)N_line);
		_xFileType X_type = FT_NONE;
		const char* Sa_opt[2] = { NULL, NULL };
		if (S_ext == "bed") { X_type = FT_BED; Sa_opt[0] = "bim"; Sa_opt[1] = "fam"; }
		else if (S_ext == "ped" || S_ext == "raw") { X_type = FT_PED; Sa_opt[0] = "map"; }
		else if (S_ext == "vcf" || S_ext == "vcf.gz") { X_type = FT_VCF; Sa_opt[0] = "fam"; }
		else if (S_ext == "tped") { X_type = FT_TPED; Sa_opt[0] = "fam"; }
		else if (S_ext == "lgen") { X_type = FT_LGEN; Sa_opt[0] = "map"; }
		else {
			__notice(1, "cMergeIO", "Unsupported file extension [%s] on line [%d]\n", S_ext.c_str(), (int)N_line);
			__halt("cMergeIO", "SYSERR: Inappropriate filetype [%d] assigned", 0);
		}
		for (size_t k = 1; k < Sa_f.size() && k <= 2; k++) {
			if (!Sa_opt[k - 1]) continue;
			const char* S_o = Sa_opt[k - 1];
			std::string& S_c = !strcmp(S_o, "fam") ? X_comp.S_fam : !strcmp(S_o, "bim") ? X_comp.S_bim : X_comp.S_map;
			bool& B_c = !strcmp(S_o, "fam") ? X_comp.B_fam : !strcmp(S_o, "bim") ? X_comp.B_bim : X_comp.B_map;
			S_c = Sa_f[k];
			B_c = true;
		}
		cIO* Cp_other = cIO::summon(X_type, S_path.c_str(), 0, &X_args);
		B_moreFollow = N_line < Sa_entries.size();
		merge(S_path.c_str(), Cp_IO, Cp_other);
		delete Cp_other;
	}

	X_marks = xMergeMarks();
}

/* Allele comparison: 0 when either is absent, -1 equal, +1 different */
static int cmpAllele(const std::string& A, const std::string& B)
{
	if (A.empty() || B.empty()) return 0;
	return A == B ? -1 : 1;
}

void cMergeIO::merge(const char* S_path, cIO* Cp_IO, cIO* Cp_other)
{
	(void)S_path;
	cIO& M = *Cp_IO;
	cIO& O = *Cp_other;
	int N_kindM = M.N_pheno && M.Ba_isContPheno ? M.Ba_isContPheno[0] : 0;
	int N_kindO = O.N_pheno && O.Ba_isContPheno ? O.Ba_isContPheno[0] : 0;
	if (N_kindM != N_kindO) __halt("merge", "Phenotype type is different each other, cannot proceed!");
	_refuseNoCalls(M);
	_refuseNoCalls(O);
	int N_mode = OPT_NUMBER(mergemode);
	if (N_mode < 1 || N_mode > 5) __halt("merge", "Invalid merge mode [%d] assigned\n", N_mode);

	/* Variants */
	bool B_indel = OPT_ENABLED(indel) != 0;
	std::map<std::string, uint32_t> Xm_name;
	for (uint32_t j = 0; j < M.N_variant; j++) Xm_name.emplace(M.Xa_vrt[j].S_name, j);
	uint32_t N_oldV = M.N_variant, N_oldS = M.N_sample;
	std::vector<uint32_t> Na_col(O.N_variant);
	std::vector<char> Ba_flip(O.N_variant, 0);
	std::vector<std::pair<uint32_t, uint32_t>> Xa_bad;
	auto al = [B_indel](const xVariant& X, int k) {
		if (B_indel) return k == 1 ? X.S_indel1.str() : X.S_indel2.str();
		char C = k == 1 ? X.al1 : X.al2;
		return C ? std::string(1, C) : std::string();
	};
	for (uint32_t v = 0; v < O.N_variant; v++) {
		xVariant& X_n = O.Xa_vrt[v];
		auto X_it = Xm_name.find(X_n.S_name);
		if (X_it == Xm_name.end()) {
			Na_col[v] = (uint32_t)M.Xa_vrt.size();
			Xm_name.emplace(X_n.S_name, Na_col[v]);
			M.Xa_vrt.push_back(X_n);
			continue;
		}
		uint32_t j = X_it->second;
		Na_col[v] = j;
		xVariant& X_t = M.Xa_vrt[j];
		std::string T1 = al(X_t, 1), T2 = al(X_t, 2), N1 = al(X_n, 1), N2 = al(X_n, 2);
		int c11 = cmpAllele(T1, N1), c12 = cmpAllele(T1, N2), c21 = cmpAllele(T2, N1), c22 = cmpAllele(T2, N2);
		int S = c11 + c12 + c21 + c22;
		bool B_match = false, B_flip = false;
		if (S == 0) { B_match = true; B_flip = c11 == 1; }
		else if (c11 == 1 && !c12 && !c21 && !c22) { B_match = true; B_flip = true; }
		if (!B_match) {
			Xa_bad.emplace_back(v, j);
			if (Xa_bad.size() <= 4)
				LOGwarn("merge", "Allele definition is not compatible! src[%c,%c] new[%c,%c]\n", X_t.al1, X_t.al2, X_n.al1,
					X_n.al2);
			else if (Xa_bad.size() == 5)
				LOGwarn("merge", "More than five errors found in allele matching...\n");
			continue;
		}
		Ba_flip[v] = B_flip;
		if (T2.empty() && !(B_flip ? N1 : N2).empty()) {
			if (B_indel) X_t.S_indel2 = B_flip ? N1 : N2;
			else X_t.al2 = B_flip ? X_n.al1 : X_n.al2;
		}
	}
	if (!Xa_bad.empty()) {
		{
			cTable C_err("variant.err.lst", "ssssss", "List of erronous variants", 0, 6, "VARIANT", "ORIG_AL1",
				"ORIG_AL2", "ALT_AL1", "ALT_AL2", "TYPE");
			for (auto& X_b : Xa_bad) {
				xVariant& X_n = O.Xa_vrt[X_b.first];
				xVariant& X_t = M.Xa_vrt[X_b.second];
				std::string Sa[4] = { al(X_t, 1), al(X_t, 2), al(X_n, 1), al(X_n, 2) };
				const char* S_type;
				if (B_indel) S_type = Sa[0] == Sa[2] ? "TRIALLELIC" : "UNMATCH";
				else if (X_n.al1 != X_t.al1) S_type = "UNMATCH";
				else {
					int x = (X_t.al2 ^ X_n.al2) & 15;
					S_type = x == 4 || x == 5 ? "FILPPED" : "TRIALLELIC";
				}
				for (std::string& S : Sa) if (S.empty()) S = "<NA>";
				C_err.write(6, X_n.S_name.c_str(), Sa[0].c_str(), Sa[1].c_str(), Sa[2].c_str(), Sa[3].c_str(), S_type);
			}
		}
		__halt("merge", "Found that [%d] variants have uncompatible alleles, stop!", (int)Xa_bad.size());
	}
	uint32_t N_newV = (uint32_t)M.Xa_vrt.size();

	/* Samples: a main row is matched by FID and IID; any other sample of
	 * the fileset takes the next row */
	std::vector<int32_t> Na_otherRow(N_oldS, -1);	/* main row -> fileset row */
	std::vector<int32_t> Na_newOf;					/* new row k -> fileset row */
	std::vector<xSample*> Xa_newRec;				/* main record of new row k */
	Xa_fresh.clear();
	for (uint32_t r = 0; r < O.N_sample; r++) {
		xSample* Xp_o = O.Xa_sample[r];
		xSample* Xp_m = M.findSample(Xp_o->S_FIID.c_str(), Xp_o->S_IID.c_str());
		if (Xp_m && Xp_m->N_idx >= 0) {
			Na_otherRow[Xp_m->N_idx] = (int32_t)r;
			continue;
		}
		if (!Xp_m) {
			std::string S_key = sampleKey(M.pedColumns().B_nofid || OPT_ENABLED(ignorefid) ? Xp_o->S_IID : Xp_o->S_FIID,
				Xp_o->S_IID);
			Xp_m = &M.Xm_sampleReg.emplace(S_key, *Xp_o).first->second;
			Xa_fresh.push_back(Xp_m);
		}
		Na_newOf.push_back((int32_t)r);
		Xa_newRec.push_back(Xp_m);
	}
	uint32_t N_newS = N_oldS + (uint32_t)Na_newOf.size();
	__notice(1, "merge", "Dataset is resized to [%d * %d] to [%d * %d]\n", (int)N_oldS, (int)N_oldV, (int)N_newS,
		(int)N_newV);

	/* Both packed (two .bed filesets of a run that reads its genotypes
	 * through the variant blocks): the merged store is made from the two
	 * stores.  Else the matrices, made from a packed store where one of
	 * the two kept its genotypes packed */
	bool B_packed = M.getPacked() && !M.peekGenotype() && O.getPacked() && !O.peekGenotype();
	std::vector<uint32_t> Na_vMiss;
	if (B_packed)
		_mergePacked(M, O, Na_col, Ba_flip, Na_otherRow, Na_newOf, N_newS, N_newV, N_mode, Na_vMiss);
	else {
		if (M.getPacked()) M._genoForWrite();
		if (O.getPacked()) O._genoForWrite();
		_mergeMatrix(M, O, Na_col, Ba_flip, Na_otherRow, Na_newOf, N_newS, N_newV, N_mode);
	}

	/* One phenotype: the main one for its rows, the fileset's for new rows */
	double* Ra_new = _sseVector(N_newS ? N_newS : 1);
	for (uint32_t i = 0; i < N_oldS; i++)
		Ra_new[i] = M.N_pheno && M.Ra_pheno ? M.Ra_pheno[0][i] : KORVAN_NA_REAL;
	for (size_t k = 0; k < Na_newOf.size(); k++)
		Ra_new[N_oldS + k] = O.N_pheno && O.Ra_pheno ? O.Ra_pheno[0][Na_newOf[k]] : KORVAN_NA_REAL;
	if (M.Ra_pheno) deallocMatrix(M.Ra_pheno, M.N_pheno, (void*)1);
	M.Ra_pheno = new double*[1];
	M.Ra_pheno[0] = Ra_new;
	M.N_pheno = 1;
	char B_cont = (char)N_kindM;
	free(M.Ba_isContPheno);
	M.Ba_isContPheno = (char*)calloc(1, 1);
	M.Ba_isContPheno[0] = B_cont;

	/* Per-row and per-variant flags grow with the dataset */
	for (size_t k = 0; k < Na_newOf.size(); k++) {
		char B_f = (size_t)Na_newOf[k] < O.Ba_filtSamp.size() ? O.Ba_filtSamp[Na_newOf[k]] : 0;
		M.Ba_filtSamp.push_back(B_f);
		if (B_f) M.N_filtSample++;
	}
	M.Ba_filtVrt.resize(N_newV, 0);
	/* The fileset's reader took the same sample list: an entry it matched
	 * is in the merged dataset, not a name missing from it */
	if (M.N_sampListMode && O.N_sampListMode == M.N_sampListMode) {
		for (auto it = M.Sh_sampList.begin(); it != M.Sh_sampList.end();)
			if (*it != "__LIST__" && !O.Sh_sampList.count(*it)) it = M.Sh_sampList.erase(it);
			else ++it;
		/* the samples either reader left alone: a sample of both filesets
		 * is counted once */
		for (const auto& X_u : O.Xm_sampListIIDUse) {
			auto X_r = M.Xm_sampListIIDUse.emplace(X_u.first, X_u.second);
			if (!X_r.second)
				X_r.first->second.Sa_leftFid.insert(X_u.second.Sa_leftFid.begin(), X_u.second.Sa_leftFid.end());
		}
	}
	for (size_t c = 0; c < M.Ba_chrSeen.size() && c < O.Ba_chrSeen.size(); c++)
		if (O.Ba_chrSeen[c]) M.Ba_chrSeen[c] = 1;
	M.N_sample = N_newS;
	M.N_variant = N_newV;
	M.N_sampOrig += (uint32_t)Na_newOf.size();
	M.N_variantOrig += N_newV - N_oldV;

	/* New rows: their records, in the fileset's order */
	for (size_t k = 0; k < Xa_newRec.size(); k++) {
		xSample* Xp = Xa_newRec[k];
		Xp->N_idx = (int32_t)(N_oldS + k);
		Xp->B_isMissing = 0;
		Xp->B_isAssigned = 1;
		M.Xa_sample.push_back(Xp);
	}
	_mergePedigree(S_path, Cp_IO, Cp_other);

	/* Founders and missing marks of every row */
	char* Ba_f = (char*)calloc(N_newS ? N_newS : 1, 1);
	M.N_founder = 0;
	std::vector<uint32_t> Na_sCnt;
	if (B_packed && N_newS) {
		Na_sCnt.assign(4 * (size_t)N_newS, 0);
		packedSampleCounts(*M.getPacked(), NULL, Na_sCnt.data());
	}
	for (uint32_t i = 0; i < N_newS; i++) {
		xSample* Xp = M.Xa_sample[i];
		if (!Xp->Xp_pat && !Xp->Xp_mat) { Ba_f[i] = 1; M.N_founder++; }
		uint32_t N_m = 0;
		if (B_packed) N_m = Na_sCnt[4 * (size_t)i + 3];
		else for (uint32_t j = 0; j < N_newV; j++) N_m += M.Na_data[i][j] == KORVAN_MISGENO;
		Xp->N_missGeno = N_m;
		Xp->B_isComplete = N_m ? -1 : 0;
	}
	free(M.Ba_isFounder);
	M.Ba_isFounder = Ba_f;
	M.N_missGeno = 0;
	for (uint32_t j = 0; j < N_newV; j++) {
		uint32_t N_m = 0;
		if (B_packed) N_m = Na_vMiss[j];
		else for (uint32_t i = 0; i < N_newS; i++) N_m += M.Na_data[i][j] == KORVAN_MISGENO;
		M.Xa_vrt[j].N_nmiss = N_m;
		M.N_missGeno += N_m;
	}
}

/* The call a cell of the main dataset keeps after the fileset's call g
 * of the same sample and variant, by the merge mode; under mode 1 the
 * cell's mark (bit N_bit of *Np_word) says a merge decided it already:
 * the first call fills a missing cell, a disagreeing call makes it missing */
static inline uint8_t mergedCall(uint8_t e, uint8_t g, int N_mode, uint64_t* Np_word, uint64_t N_bit)
{
	bool B_eMiss = e == KORVAN_MISGENO;
	switch (N_mode) {
	case 1:
		if (B_eMiss) {
			if (*Np_word & N_bit) return e;
			*Np_word |= N_bit;
			return g;
		}
		if (e == g) return e;
		*Np_word |= N_bit;
		return KORVAN_MISGENO;
	case 2: return B_eMiss ? g : e;
	case 3: return g == KORVAN_MISGENO ? e : g;
	case 5: return g;
	default: return e;
	}
}

/* The grown matrix of the byte path: the main rows copied into the grown
 * layout, the fileset's calls merged in by the mode, the new rows after */
void cMergeIO::_mergeMatrix(cIO& M, cIO& O, const std::vector<uint32_t>& Na_col, const std::vector<char>& Ba_flip,
	const std::vector<int32_t>& Na_otherRow, const std::vector<int32_t>& Na_newOf, uint32_t N_newS,
	uint32_t N_newV, int N_mode)
{
	uint32_t N_oldS = M.N_sample, N_oldV = M.N_variant;
	(void)N_newS;
	/* Mode 1's marks grow with the dataset, one bit per genotype by sample */
	if (N_mode == 1) X_marks.reshape(N_newS, N_newV, false);
	std::vector<uint8_t> Na_old((size_t)N_oldS * N_oldV);
	for (uint32_t i = 0; i < N_oldS; i++) memcpy(&Na_old[(size_t)i * N_oldV], M.Na_data[i], N_oldV);
	M._allocGenoMatrix(N_newS, N_newV);
	auto flipped = [&](uint8_t g, uint32_t v) -> uint8_t {
		if (g == KORVAN_MISGENO) return g;
		if (g > 2) __halt("merge", "Invalid genotype [%d] found", (int)(int8_t)g);
		return Ba_flip[v] ? (uint8_t)(2 - g) : g;
	};
	for (uint32_t i = 0; i < N_oldS; i++) {
		uint8_t* Na_r = M.Na_data[i];
		memcpy(Na_r, &Na_old[(size_t)i * N_oldV], N_oldV);
		memset(Na_r + N_oldV, KORVAN_MISGENO, N_newV - N_oldV);
		int32_t r = Na_otherRow[i];
		if (r < 0) continue;
		const uint8_t* Na_o = O.Na_data[r];
		for (uint32_t v = 0; v < O.N_variant; v++) {
			uint8_t g = flipped(Na_o[v], v);
			uint32_t c = Na_col[v];
			if (c >= N_oldV) { Na_r[c] = g; continue; }
			if (N_mode == 1)
				Na_r[c] = mergedCall(Na_r[c], g, 1, &X_marks.Na[X_marks.word(i, c)], 1ULL << X_marks.shift(i, c));
			else Na_r[c] = mergedCall(Na_r[c], g, N_mode, NULL, 0);
		}
	}
	for (size_t k = 0; k < Na_newOf.size(); k++) {
		uint8_t* Na_r = M.Na_data[N_oldS + k];
		memset(Na_r, KORVAN_MISGENO, N_newV);
		const uint8_t* Na_o = O.Na_data[Na_newOf[k]];
		for (uint32_t v = 0; v < O.N_variant; v++) Na_r[Na_col[v]] = flipped(Na_o[v], v);
	}
	std::vector<uint8_t>().swap(Na_old);
}

/* Gives back the whole pages of [N_from, N_to) of a mapping from N_done
 * (the first page not yet given back, 0 before the first call) on */
static void dropPages(uintptr_t N_from, uintptr_t N_to, uintptr_t& N_done)
{
	static const uintptr_t N_pg = (uintptr_t)sysconf(_SC_PAGESIZE);
	if (!N_done) N_done = (N_from + N_pg - 1) / N_pg * N_pg;
	uintptr_t N_end = N_to / N_pg * N_pg;
	if (N_end > N_done) {
		madvise((void*)N_done, N_end - N_done, MADV_DONTNEED);
		N_done = N_end;
	}
}

/* The merge of two packed stores, one merged variant (column) per step:
 * the column's codes are decoded (the main store's variant, or missing
 * for a new one), the fileset's variants that map to it are merged in by
 * the mode in fileset order, as the byte path merges a row's cells, and the
 * codes are packed again through the main store's swap flag (none for a
 * new variant).  Each thread writes its own columns, of the store, of the
 * missing counts and of the marks kept for a further fileset */
struct xPackedMergeJob {
	const xPackedGeno*	Xp_m;
	const xPackedGeno*	Xp_o;
	xPackedGeno*		Xp_q;
	const uint32_t*		Na_first;	/* per column: its first entry of Na_list */
	const uint32_t*		Na_list;	/* the fileset's variants of each column, in order */
	const char*			Ba_flip;
	const uint32_t*		Na_pair;	/* matched main rows and fileset rows, two a pair */
	uint32_t			N_pair;
	const int32_t*		Na_newOf;	/* new row k -> fileset row */
	uint32_t			N_add;
	bool				B_newSeq;	/* new row k is fileset row k */
	/* The mapped files' pages that a thread has read are given back
	 * (nothing reads either store after the merge): the main store's when
	 * it is a mapping, the fileset's when it is one and its variants are
	 * read in file order */
	bool				B_dropM, B_dropO;
	int					N_mode;
	const xMergeMarks*	Xp_oldMk;	/* by variant, the main dataset's size, or NULL */
	xMergeMarks*		Xp_newMk;	/* by variant, the merged size, or NULL */
	uint32_t*			Na_vMiss;
};

static void packedMergeRange(int, uint32_t c0, uint32_t c1, void* Vp)
{
	const xPackedMergeJob& X = *(const xPackedMergeJob*)Vp;
	const xPackedGeno& P = *X.Xp_m;
	const xPackedGeno& O = *X.Xp_o;
	xPackedGeno& Q = *X.Xp_q;
	const uint32_t N_oldS = P.N_samp, N_oldV = P.N_vrt, N_newS = Q.N_samp;
	/* codes of the column and of one fileset variant (packedDecode writes
	 * whole groups of four), the column's marks */
	std::vector<uint8_t> Na_e(((size_t)N_newS + 3) / 4 * 4 + 4), Na_g(((size_t)O.N_samp + 3) / 4 * 4 + 4);
	size_t N_mkW = ((size_t)N_newS + 63) / 64;
	std::vector<uint64_t> Na_mk(X.N_mode == 1 ? N_mkW + 1 : 1, 0);
	uint8_t* e = Na_e.data();
	uint8_t* g = Na_g.data();
	uint64_t* mk = Na_mk.data();
	const uint8_t MIS = KORVAN_MISGENO;
	/* per code, its two-bit field, plain and through a swap (anything but
	 * 0, 1 and 2 is missing, 01) */
	uint8_t Na_fld[2][256];
	for (int w = 0; w < 2; w++)
		for (int x = 0; x < 256; x++) Na_fld[w][x] = packedFieldOf((uint8_t)x, w != 0);
	/* pages given back every megabyte or so of a store */
	const uint32_t N_step = (uint32_t)std::max<size_t>(1, ((size_t)1 << 20) / std::max<size_t>(1, P.N_blk));
	uintptr_t N_doneM = 0, N_doneO = 0;
	const uint32_t N_firstO = X.Na_first[c0] < X.Na_first[c1] ? X.Na_list[X.Na_first[c0]] : 0;
	for (uint32_t c = c0; c < c1; c++) {
		if (c > c0 && (c - c0) % N_step == 0) {
			/* the columns before c are done: of the main store its variants
			 * [c0, c), of the fileset's those up to the last one read */
			if (X.B_dropM && c0 < N_oldV)
				dropPages((uintptr_t)(P.Na + (size_t)c0 * P.N_blk),
					(uintptr_t)(P.Na + (size_t)std::min(c, N_oldV) * P.N_blk), N_doneM);
			if (X.B_dropO && X.Na_first[c0] < X.Na_first[c])
				dropPages((uintptr_t)(O.Na + (size_t)N_firstO * O.N_blk),
					(uintptr_t)(O.Na + (size_t)(X.Na_list[X.Na_first[c] - 1] + 1) * O.N_blk), N_doneO);
		}
		bool B_old = c < N_oldV;
		if (B_old) packedDecode(P, c, e);
		memset(e + (B_old ? N_oldS : 0), MIS, N_newS - (B_old ? N_oldS : 0));
		if (X.N_mode == 1 && B_old) {
			memset(mk, 0, N_mkW * sizeof(uint64_t));
			if (X.Xp_oldMk) memcpy(mk, &X.Xp_oldMk->Na[(size_t)c * X.Xp_oldMk->N_word],
				X.Xp_oldMk->N_word * sizeof(uint64_t));
		}
		for (uint32_t t = X.Na_first[c]; t < X.Na_first[c + 1]; t++) {
			uint32_t v = X.Na_list[t];
			packedDecode(O, v, g);
			if (X.Ba_flip[v])
				for (uint32_t r = 0; r < O.N_samp; r++) {
					uint8_t x = g[r];
					g[r] = x == MIS ? x : (uint8_t)(2 - x);
				}
			const uint32_t* Np = X.Na_pair;
			if (!B_old)
				for (uint32_t p = 0; p < X.N_pair; p++) e[Np[2 * p]] = g[Np[2 * p + 1]];
			else
				for (uint32_t p = 0; p < X.N_pair; p++) {
					uint32_t i = Np[2 * p];
					e[i] = X.N_mode == 1 ? mergedCall(e[i], g[Np[2 * p + 1]], 1, &mk[i / 64], 1ULL << (i % 64)) :
						mergedCall(e[i], g[Np[2 * p + 1]], X.N_mode, NULL, 0);
				}
			if (X.B_newSeq) memcpy(e + N_oldS, g, X.N_add);
			else for (uint32_t k = 0; k < X.N_add; k++) e[N_oldS + k] = g[X.Na_newOf[k]];
		}
		/* Packed again, the padding fields of the last byte 00 as a fresh
		 * store has them */
		bool B_sw = B_old && P.Ba_swap[c];
		const uint8_t* T = Na_fld[B_sw ? 1 : 0];
		uint8_t* Na_q = Q.Na_own + (size_t)c * Q.N_blk;
		uint32_t N_miss = 0;
		for (uint32_t i = 0; i < N_newS; i++) N_miss += e[i] == MIS;
		size_t N_full = N_newS / 4;
		for (size_t b = 0; b < N_full; b++) {
			const uint8_t* p = e + 4 * b;
			Na_q[b] = (uint8_t)(T[p[0]] | T[p[1]] << 2 | T[p[2]] << 4 | T[p[3]] << 6);
		}
		if (N_newS % 4) {
			uint8_t N_byte = 0;
			for (uint32_t f = 0; f < N_newS % 4; f++) N_byte |= (uint8_t)(T[e[4 * N_full + f]] << (2 * f));
			Na_q[N_full] = N_byte;
		}
		Q.Ba_swap[c] = B_sw ? 1 : 0;
		X.Na_vMiss[c] = N_miss;
		if (X.Xp_newMk && B_old && X.N_mode == 1)
			memcpy(&X.Xp_newMk->Na[(size_t)c * X.Xp_newMk->N_word], mk, N_mkW * sizeof(uint64_t));
	}
}

void cMergeIO::_mergePacked(cIO& M, cIO& O, const std::vector<uint32_t>& Na_col, const std::vector<char>& Ba_flip,
	const std::vector<int32_t>& Na_otherRow, const std::vector<int32_t>& Na_newOf, uint32_t N_newS,
	uint32_t N_newV, int N_mode, std::vector<uint32_t>& Na_vMiss)
{
	xPackedGeno* Xp_m = M.getPacked();
	xPackedGeno* Xp_o = O.getPacked();
	/* The fileset's variants of each merged column, in fileset order */
	std::vector<uint32_t> Na_first(N_newV + 1, 0), Na_list(O.N_variant);
	for (uint32_t v = 0; v < O.N_variant; v++) Na_first[Na_col[v] + 1]++;
	for (uint32_t c = 0; c < N_newV; c++) Na_first[c + 1] += Na_first[c];
	{
		std::vector<uint32_t> Na_at(Na_first.begin(), Na_first.end() - 1);
		for (uint32_t v = 0; v < O.N_variant; v++) Na_list[Na_at[Na_col[v]]++] = v;
	}
	std::vector<uint32_t> Na_pair;
	for (uint32_t i = 0; i < M.N_sample; i++)
		if (Na_otherRow[i] >= 0) { Na_pair.push_back(i); Na_pair.push_back((uint32_t)Na_otherRow[i]); }

	xPackedGeno* Xp_q = packedNewStore(N_newS, N_newV, "merge");
	/* huge pages: each thread's first writes fault in far fewer pages */
	adviseHugePages(Xp_q->Na_own, Xp_q->N_blk * N_newV);
	Na_vMiss.assign(N_newV, 0);

	/* Mode 1: the marks decided so far are read by column, and kept for
	 * the merged size only when another fileset follows */
	xMergeMarks X_new;
	if (N_mode == 1 && !X_marks.empty()) X_marks.reshape(M.N_sample, M.N_variant, true);
	if (N_mode == 1 && B_moreFollow) {
		X_new.B_vrtMajor = true;
		X_new.N_samp = N_newS;
		X_new.N_vrt = N_newV;
		X_new.N_word = ((size_t)N_newS + 63) / 64;
		X_new.Na.assign(X_new.N_word * N_newV + 1, 0);
	}
	bool B_newSeq = true;
	for (size_t k = 0; k < Na_newOf.size(); k++) if (Na_newOf[k] != (int32_t)k) B_newSeq = false;
	bool B_oInc = true;
	for (uint32_t t = 1; t < O.N_variant; t++) if (Na_list[t] <= Na_list[t - 1]) B_oInc = false;
	xPackedMergeJob X = { Xp_m, Xp_o, Xp_q, Na_first.data(), Na_list.data(), Ba_flip.data(), Na_pair.data(),
		(uint32_t)(Na_pair.size() / 2), Na_newOf.data(), (uint32_t)Na_newOf.size(), B_newSeq,
		Xp_m->Vp_map != NULL, Xp_o->Vp_map != NULL && B_oInc, N_mode,
		X_marks.empty() ? NULL : &X_marks, X_new.empty() ? NULL : &X_new, Na_vMiss.data() };
	runRanges(N_newV, packedMergeRange, &X);
	X_marks = std::move(X_new);

	delete M.Xp_packed;
	M.Xp_packed = Xp_q;
	delete O.Xp_packed;
	O.Xp_packed = NULL;
}

void cMergeIO::_mergePedigree(const char* S_path, cIO* Cp_IO, cIO* Cp_other)
{
	(void)S_path;
	cIO& M = *Cp_IO;
	cIO& O = *Cp_other;
	bool B_ownFid = M.pedColumns().B_nofid || OPT_ENABLED(ignorefid);
	/* Every fileset record has its main record: the one of the same sample
	 * (matched or copied with the rows), or a copy made now without a row */
	std::map<const xSample*, xSample*> Xm_ptr;
	std::vector<xSample*> Xa_copied(Xa_fresh);
	for (auto& X_e : O.Xm_sampleReg) {
		const xSample& X_o = X_e.second;
		std::string S_key = sampleKey(B_ownFid ? X_o.S_IID : X_o.S_FIID, X_o.S_IID);
		auto X_it = M.Xm_sampleReg.find(S_key);
		if (X_it == M.Xm_sampleReg.end()) {
			X_it = M.Xm_sampleReg.emplace(S_key, X_o).first;
			X_it->second.N_idx = -1;
			X_it->second.B_isMissing = 1;
			Xa_copied.push_back(&X_it->second);
		}
		Xm_ptr[&X_o] = &X_it->second;
	}
	/* Links of the copies point at main records only */
	auto mapPtr = [&](xSample* Xp) -> xSample* {
		if (!Xp) return NULL;
		auto X_it = Xm_ptr.find(Xp);
		return X_it == Xm_ptr.end() ? NULL : X_it->second;
	};
	auto addOnce = [](std::vector<xSample*>& Xa, xSample* Xp) {
		if (Xp && !std::count(Xa.begin(), Xa.end(), Xp)) Xa.push_back(Xp);
	};
	for (xSample* Xp : Xa_copied) {
		Xp->Xp_pat = mapPtr(Xp->Xp_pat);
		Xp->Xp_mat = mapPtr(Xp->Xp_mat);
		for (std::vector<xSample*>* Xa : { &Xp->Xp_childs, &Xp->Xp_mates, &Xp->Xp_twins }) {
			std::vector<xSample*> Xa_m;
			for (xSample* Xq : *Xa) addOnce(Xa_m, mapPtr(Xq));
			*Xa = Xa_m;
		}
		/* Parents that were in the main dataset learn of the child */
		if (Xp->Xp_pat) { addOnce(Xp->Xp_pat->Xp_childs, Xp); if (Xp->Xp_mat) addOnce(Xp->Xp_pat->Xp_mates, Xp->Xp_mat); }
		if (Xp->Xp_mat) { addOnce(Xp->Xp_mat->Xp_childs, Xp); if (Xp->Xp_pat) addOnce(Xp->Xp_mat->Xp_mates, Xp->Xp_pat); }
		/* The family */
		auto X_f = M.Xm_family.find(Xp->S_FIID);
		if (X_f == M.Xm_family.end()) {
			X_f = M.Xm_family.emplace(Xp->S_FIID, xFamily()).first;
			X_f->second.S_FID = Xp->S_FIID;
		}
		if (Xp->N_idx >= 0) X_f->second.N_size++;
		if (!Xp->Xp_pat && !Xp->Xp_mat) addOnce(X_f->second.Xp_founders, Xp);
	}
	/* Nothing of the main dataset may point into the fileset */
	for (auto& X_e : M.Xm_sampleReg) {
		xSample& X_s = X_e.second;
		for (xSample** Xpp : { &X_s.Xp_pat, &X_s.Xp_mat })
			if (*Xpp && Xm_ptr.count(*Xpp)) *Xpp = Xm_ptr[*Xpp];
		for (std::vector<xSample*>* Xa : { &X_s.Xp_childs, &X_s.Xp_mates, &X_s.Xp_twins })
			for (xSample*& Xq : *Xa) if (Xm_ptr.count(Xq)) Xq = Xm_ptr[Xq];
	}
	for (auto& X_f : M.Xm_family)
		for (xSample*& Xq : X_f.second.Xp_founders) if (Xm_ptr.count(Xq)) Xq = Xm_ptr[Xq];
}

void mergeDatasets(cIO* Cp_IO, const char* S_list)
{
	cMergeIO C_merge(Cp_IO, S_list);
}

} // namespace PRAXEL
