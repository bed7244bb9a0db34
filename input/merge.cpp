// Dataset merging; see input/merge.h for what it guarantees.
#include "input/merge.h"
#include "input/plinktext.h"
#include "input/stream.h"
#include "global/common.h"
#include "global/option.h"
#include "output/tableexport.h"
#include "utils/memmgr.h"
#include "utils/util.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <strings.h>

namespace PRAXEL {

/* Texts the companion options point at while the list is merged */
static std::deque<std::string> Sa_optText;

static void setCompanion(const char* S_opt, const std::string& S_val)
{
	OPTION()->assign(S_opt, S_val.c_str(), 1);
	Sa_optText.push_back(S_val);
	char* S = &Sa_optText.back()[0];
	if (!strcmp(S_opt, "fam")) OPT_STRING(fam) = S;
	else if (!strcmp(S_opt, "bim")) OPT_STRING(bim) = S;
	else OPT_STRING(map) = S;
}

cMergeIO::cMergeIO(cIO* Cp_IO, const char* S_list)
{
	Cp_main = Cp_IO;
	{
		/* A fileset named directly is not read as a list of lines */
		const char* S_base = strrchr(S_list, '/');
		S_base = S_base ? S_base + 1 : S_list;
		const char* S_dot = strchr(S_base, '.');
		bool B_set = false;
		for (const char* S_e : { "bed", "ped", "raw", "vcf", "vcf.gz", "tped", "lgen" })
			if (S_dot && !strcmp(S_dot + 1, S_e)) B_set = true;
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
	/* The readers use their own companions unless a line names them */
	static const char* Sa_comp[3] = { "fam", "bim", "map" };
	std::string Sa_saved[3];
	bool Ba_saved[3];
	for (int k = 0; k < 3; k++) {
		Ba_saved[k] = OPTION()->isAssigned(Sa_comp[k]);
		const char* S_v = !strcmp(Sa_comp[k], "fam") ? OPT_STRING(fam) : !strcmp(Sa_comp[k], "bim") ? OPT_STRING(bim) :
			OPT_STRING(map);
		if (Ba_saved[k] && S_v) Sa_saved[k] = S_v;
		OPTION()->setUnassigned(Sa_comp[k]);
	}
	Xa_marks.assign(Cp_IO->N_sample, std::vector<char>(Cp_IO->N_variant, 0));

	uint32_t N_line = 0;
	for (const std::string& S_ent : Sa_entries) {
		N_line++;
		/* Fields: blanks, tabs or commas */
		std::vector<std::string> Sa_f;
		{
			size_t i = 0;
			while (i < S_ent.size()) {
				while (i < S_ent.size() && strchr(" \t,", S_ent[i])) i++;
				size_t j = i;
				while (j < S_ent.size() && !strchr(" \t,", S_ent[j])) j++;
				if (j > i) Sa_f.push_back(S_ent.substr(i, j - i));
				i = j;
			}
		}
		if (Sa_f.empty()) __halt("cMergeIO", "Empty line found on line [%d]", (int)N_line);
		const std::string& S_path = Sa_f[0];
		/* The kind is the text after the first '.' of the file name (not of
		 * a folder that holds one) */
		size_t N_slash = S_path.rfind('/');
		std::string S_name = N_slash == std::string::npos ? S_path : S_path.substr(N_slash + 1);
		size_t N_dot = S_name.find('.');
		if (N_dot == std::string::npos) __halt("cMergeIO", "Extension must be assigned on line [%d]!", (int)N_line);
		std::string S_ext = S_name.substr(N_dot + 1);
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
		for (size_t k = 1; k < Sa_f.size() && k <= 2; k++)
			if (Sa_opt[k - 1]) setCompanion(Sa_opt[k - 1], Sa_f[k]);
		cIO* Cp_other = cIO::summon(X_type, S_path.c_str(), 0);
		merge(S_path.c_str(), Cp_IO, Cp_other);
		delete Cp_other;
	}

	for (int k = 0; k < 3; k++) {
		if (Ba_saved[k]) setCompanion(Sa_comp[k], Sa_saved[k]);
		else OPTION()->setUnassigned(Sa_comp[k]);
	}
	Xa_marks.clear();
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
	if ((!M.Na_data && M.N_sample && M.N_variant) || (!O.Na_data && O.N_sample && O.N_variant))
		__halt("merge", "Merging needs genotype calls: a dataset of dosage or expression values cannot be merged");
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
		if (B_indel) return k == 1 ? X.S_indel1 : X.S_indel2;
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
			cTableExporter C_err("variant.err.lst", "ssssss", "List of erronous variants", 0, 6, "VARIANT", "ORIG_AL1",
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
			std::string S_key = sampleKey(OPT_ENABLED(nofid) || OPT_ENABLED(ignorefid) ? Xp_o->S_IID : Xp_o->S_FIID,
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
	for (auto& Xa_r : Xa_marks) Xa_r.resize(N_newV, 0);
	Xa_marks.resize(N_newS, std::vector<char>(N_newV, 0));

	/* Genotypes into rows of the grown layout */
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
		std::vector<char>& Ba_mk = Xa_marks[i];
		for (uint32_t v = 0; v < O.N_variant; v++) {
			uint8_t g = flipped(Na_o[v], v);
			uint32_t c = Na_col[v];
			if (c >= N_oldV) { Na_r[c] = g; continue; }
			uint8_t e = Na_r[c];
			bool B_eMiss = e == KORVAN_MISGENO, B_gMiss = g == KORVAN_MISGENO;
			switch (N_mode) {
			case 1:
				if (B_eMiss) {
					if (!Ba_mk[c]) { Na_r[c] = g; Ba_mk[c] = 1; }
				} else if (e != g) { Na_r[c] = KORVAN_MISGENO; Ba_mk[c] = 1; }
				break;
			case 2: if (B_eMiss) Na_r[c] = g; break;
			case 3: if (!B_gMiss) Na_r[c] = g; break;
			case 4: break;
			case 5: Na_r[c] = g; break;
			}
		}
	}
	for (size_t k = 0; k < Na_newOf.size(); k++) {
		uint8_t* Na_r = M.Na_data[N_oldS + k];
		memset(Na_r, KORVAN_MISGENO, N_newV);
		const uint8_t* Na_o = O.Na_data[Na_newOf[k]];
		for (uint32_t v = 0; v < O.N_variant; v++) Na_r[Na_col[v]] = flipped(Na_o[v], v);
	}
	std::vector<uint8_t>().swap(Na_old);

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
	for (uint32_t i = 0; i < N_newS; i++) {
		xSample* Xp = M.Xa_sample[i];
		if (!Xp->Xp_pat && !Xp->Xp_mat) { Ba_f[i] = 1; M.N_founder++; }
		uint32_t N_m = 0;
		for (uint32_t j = 0; j < N_newV; j++) N_m += M.Na_data[i][j] == KORVAN_MISGENO;
		Xp->N_missGeno = N_m;
		Xp->B_isComplete = N_m ? -1 : 0;
	}
	free(M.Ba_isFounder);
	M.Ba_isFounder = Ba_f;
	M.N_missGeno = 0;
	for (uint32_t j = 0; j < N_newV; j++) {
		uint32_t N_m = 0;
		for (uint32_t i = 0; i < N_newS; i++) N_m += M.Na_data[i][j] == KORVAN_MISGENO;
		M.Xa_vrt[j].N_nmiss = N_m;
		M.N_missGeno += N_m;
	}
}

void cMergeIO::_mergePedigree(const char* S_path, cIO* Cp_IO, cIO* Cp_other)
{
	(void)S_path;
	cIO& M = *Cp_IO;
	cIO& O = *Cp_other;
	bool B_ownFid = OPT_ENABLED(nofid) || OPT_ENABLED(ignorefid);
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
