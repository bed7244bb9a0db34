// Reader of the PLINK long fileset (.lgen with its .map and .fam).
//
// Guarantees: the variants are those of the .map, the samples those of the
// .fam (read by the .map and .fam readers of the other PLINK inputs); a
// genotype line that names a sample the .fam lacks or a variant the .map
// lacks, a family that disagrees with the .fam, or holds a malformed allele
// ends the run with an error naming the file and the line.  A (sample, variant) pair the file
// does not list is a missing genotype; a pair listed twice keeps its last
// line.  Cost: one pass over the .lgen into the 16-bit allele-pair store,
// then the coding detection and the conversion on the worker pool shared
// with the PED reader.
#include "input/plink.h"
#include "input/plinktext.h"
#include "global/common.h"
#include "global/option.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace PRAXEL {

void cPlinkIO::_loadLGEN(const char* S_path)
{
	const char* S_fn = "_loadLGEN";
		S_txtPath = S_path;
	cStrFile C_lgen(S_path, "LGEN file");
	cPlinkLines C_rd(C_lgen);

	/* The variants of the MAP, the samples of the FAM */
	_loadPED_countVariant(S_path, 0, NULL);
	std::string S_map = plinkCompanion(S_path, X_comp.B_map ? X_comp.S_map.c_str() : NULL, "map");
	std::string S_fam = plinkCompanion(S_path, X_comp.B_fam ? X_comp.S_fam.c_str() : NULL, "fam");
	_loadBED_FAM(S_fam.c_str());
	__notice(1, S_fn, "%d samples detected before filtering\n", (int)N_sampOrig);
	__notice(1, S_fn, "%d samples detected after filtering\n", (int)N_sample);

	/* Kept variants by name (the first of equal names), samples by IID */
	std::unordered_map<std::string, uint32_t> Xm_vrt;
	Xm_vrt.reserve(N_variant * 2 + 1);
	for (uint32_t v = 0; v < N_variant; v++) Xm_vrt.emplace(Xa_vrt[v].S_name, v);
	std::unordered_multimap<std::string, xSample*> Xm_samp;
	for (auto& X_e : Xm_sampleReg)
		if (X_e.second.B_isAssigned) Xm_samp.emplace(X_e.second.S_IID, &X_e.second);
	std::vector<char> Ba_sampFlt(Ba_filtSamp), Ba_vrtFlt(Ba_filtVrt);
	Ba_filtSamp.assign(N_sample, 0);
	Ba_filtVrt.assign(N_variant, 0);
	/* Zero cells are pairs the file does not list: missing */
	std::vector<uint16_t*> Na_pairRows;
	uint16_t* Na_pairBlock = plinkAllocPairs(N_sample, N_variant, Na_pairRows, S_fn);
	Na_pairs = Na_pairRows.data();
	std::vector<char> Ba_seen(512, 0);
	/* Every name of the .map, read only when a line names a variant that
	 * is not kept while the selections left some out: such a line names a
	 * variant left out, or one the .map lacks */
	std::unordered_set<std::string> Sh_mapAll;
	bool B_mapAll = false;
	auto inMap = [&](const std::string& S_name) {
		if (N_variant == N_variantOrig) return false;
		if (!B_mapAll) {
			cStrFile C_m(S_map.c_str(), "MAP file");
			cPlinkLines C_ml(C_m);
			std::string S_f;
			const char* S_l;
			while ((S_l = C_ml.next()) && *S_l)
				if (plinkSkipFields(S_l, 1) && plinkTakeField(S_l, S_f)) Sh_mapAll.insert(S_f);
			B_mapAll = true;
		}
		return Sh_mapAll.count(S_name) != 0;
	};

	/* Genotype lines */
	bool B_indel = OPT_ENABLED(indel) != 0;
	bool B_consec = OPT_ENABLED(consecallele) != 0;
	bool B_anyFid = X_pedCols.B_nofid || OPT_ENABLED(ignorefid);
	char C_sep = OPTION()->isAssigned("sepallele") && OPT_STRING(sepallele) ? OPT_STRING(sepallele)[0] : 0;
	std::string S_fid, S_iid, S_vrt;
	uint64_t N_line = 0, N_geno = 0;
	char* S;
	while ((S = C_rd.next())) {
		N_line++;
		if (isBlankLine(S)) {
			if (plinkRestBlank(C_rd)) break;
			plinkWhere(S_fn, "LGEN file", S_path, N_line);
			__halt_format(S_fn, INVL_FILE_INCMPL, "LGEN file", S_path, (int)N_line);
		}
		const char* p = S;
		plinkTakeField(p, S_fid);
		plinkTakeField(p, S_iid);
		bool B_vrt = plinkTakeField(p, S_vrt);
		if (!B_vrt || !*p) {
			plinkWhere(S_fn, "LGEN file", S_path, N_line);
			__halt_format(S_fn, INVL_FILE_INCMPL, "LGEN file", S_path, (int)N_line);
		}
		/* The sample */
		auto X_rng = Xm_samp.equal_range(S_iid);
		if (X_rng.first == X_rng.second) {
			plinkWhere(S_fn, "LGEN file", S_path, N_line);
			__halt_format(S_fn, INVL_SAMPNAME, S_fid.c_str(), S_iid.c_str(), (int)N_line);
		}
		xSample* Xp_s = NULL;
		for (auto X_it = X_rng.first; X_it != X_rng.second; ++X_it)
			if (B_anyFid || X_it->second->S_FIID == S_fid) { Xp_s = X_it->second; break; }
		if (!Xp_s)
			__halt(S_fn, "Sample [%s] registered at family [%s] but marked family [%s] in genotype data, at line [%d]\n",
				S_iid.c_str(), X_rng.first->second->S_FIID.c_str(), S_fid.c_str(), (int)N_line);
		if (Xp_s->B_isMissing || Xp_s->N_idx < 0) continue;
		/* The variant */
		auto X_v = Xm_vrt.find(S_vrt);
		if (X_v == Xm_vrt.end()) {
			if (inMap(S_vrt)) continue;
			plinkWhere(S_fn, "LGEN file", S_path, N_line);
			__halt(S_fn, "Variant [%s] at line [%d] exists in LGEN but not exists in MAP file [%s]", S_vrt.c_str(),
				(int)N_line, S_map.c_str());
		}
		uint32_t i = (uint32_t)Xp_s->N_idx, v = X_v->second;
		/* The alleles */
		const char* S_a1 = p;
		const char* S_a2;
		size_t N_l1, N_l2;
		if (B_consec && !B_indel) {
			const char* e = fieldEnd(p);
			if (e - p != 2 || *skipSep(e)) {
				std::string S_c = plinkShow(p, strlen(p));
				plinkWhere(S_fn, "LGEN file", S_path, N_line);
				__halt_format(S_fn, INVL_FILE_INVALID_DESC, "LGEN file", S_path, "variant data", S_c.c_str(),
					(int)N_line);
			}
			S_a2 = p + 1;
			N_l1 = N_l2 = 1;
		} else {
			while (*p && !isFieldSep(*p) && (!C_sep || *p != C_sep)) p++;
			N_l1 = p - S_a1;
			if (C_sep && *p == C_sep) p++;
			p = skipSep(p);
			S_a2 = p;
			p = fieldEnd(p);
			N_l2 = p - S_a2;
			if (!N_l1 || !N_l2 || *skipSep(p)) {
				if (!N_l2) {
					plinkWhere(S_fn, "LGEN file", S_path, N_line);
					__halt_format(S_fn, INVL_FILE_INCMPL, "LGEN file", S_path, (int)N_line);
				}
				if (!B_indel) goto badLine;
			}
		}
		if (B_indel) {
			Na_pairs[i][v] = plinkIndelPair(Xa_vrt[v], S_a1, N_l1, S_a2, N_l2, Ba_seen.data(), N_line,
				"LGEN file", S_path);
		} else {
			if (N_l1 != 1 || N_l2 != 1) goto badLine;
			unsigned char C1 = (unsigned char)S_a1[0], C2 = (unsigned char)S_a2[0];
			Ba_seen[256 + C1] = Ba_seen[256 + C2] = 1;
			if (C1 >= 'a' && C1 <= 'z') C1 -= 32;
			if (C2 >= 'a' && C2 <= 'z') C2 -= 32;
			Ba_seen[C1] = Ba_seen[C2] = 1;
			Na_pairs[i][v] = (uint16_t)((C1 << 8) | C2);
			/* A pair that may prove half missing once the missing character
			 * is known keeps its line for the message */
			bool B_m1 = C1 == '0' || C1 == 'N', B_m2 = C2 == '0' || C2 == 'N';
			if ((B_m1 || B_m2) && C1 != C2) {
				Na_lgenCand.push_back(i);
				Na_lgenCand.push_back(v);
				Na_lgenCand.push_back((uint32_t)N_line);
			}
		}
		if (++N_geno % 10000 == 0) __notice(0, NULL, "%d genotypes retrieved\r", (int)N_geno);
		continue;
	badLine:
		plinkWhere(S_fn, "LGEN file", S_path, N_line);
		__halt(S_fn, "Variant at line [%d] is invalid", (int)N_line);
	}
		C_lgen.close();
	__notice(1, S_fn, "%d samples retrieved\n", (int)N_sample);

	/* Coding, conversion, exclusions, the sample test */
	_convertPairs(Ba_seen.data(), "alleleic.excl", false);
	free(Na_pairBlock);
	__notice(1, S_fn, "%d samples were retrieved\n", (int)N_sample);
}

} // namespace PRAXEL
