// Sample registration: one pedigree line at a time into the sample
// registry (keyed by FID and IID together, see sampleKey()), the pedigree
// links (parents, children, mates) and the family map; then the parents
// that were named but never had a line of their own are settled, and,
// during finalisation, twin groups are linked.
//
// Inconsistent pedigrees are fatal: a single missing parent (unless
// --singleparent), a sample (FID and IID) given twice (unless --dupnaming),
// a parent whose sex disagrees with what the child's line requires, a
// sample as its own parent or ancestor.  A parent is looked up in the
// child's family.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace PRAXEL {

/* Numbers the temporary parents of --singleparent, shared by every dataset
 * of the run */
static uint32_t N_tempParent = 0;

static const char* sexWord(int N_sex) { return N_sex == 1 ? "Male" : "Female"; }

static void addFounder(std::map<std::string, xFamily>& Xm_fam, const std::string& S_fid,
	xSample* Xp_s, bool B_countMember)
{
	/* one search of the map, whether the family is new or not */
	auto X_it = Xm_fam.lower_bound(S_fid);
	if (X_it == Xm_fam.end() || Xm_fam.key_comp()(S_fid, X_it->first)) {
		xFamily& X_f = Xm_fam.emplace_hint(X_it, S_fid, xFamily())->second;
		X_f.S_FID = S_fid;
		X_f.N_size = B_countMember ? 1 : 0;
		X_f.Xp_founders.push_back(Xp_s);
		return;
	}
	if (B_countMember) X_it->second.N_size++;
	/* A founder is listed once even when it is met again while the missing
	 * parents are settled */
	for (xSample* Xp : X_it->second.Xp_founders) if (Xp == Xp_s) return;
	X_it->second.Xp_founders.push_back(Xp_s);
}

/* Removes every occurrence of Xp from a list of samples */
static void dropFrom(std::vector<xSample*>& Xa, const xSample* Xp)
{
	for (size_t k = 0; k < Xa.size();)
		if (Xa[k] == Xp) Xa.erase(Xa.begin() + k);
		else k++;
}

/* The texts of a sex column that mean unknown without a word: PLINK's 0,
 * and the missing texts -9, NA and . */
static bool isUnknownSexText(const std::string& S)
{
	return S.empty() || S == "0" || S == "-9" || S == "NA" || S == ".";
}

void cIO::_noteSexText(const std::string& S_sex, const char* S_file, uint64_t N_line)
{
	if (isUnknownSexText(S_sex)) return;
	xSexOther& X = X_sexOther;
	if (!X.N_cnt++) {
		X.S_file = S_file ? S_file : "";
		X.N_line = N_line;
	}
	for (auto& X_c : X.Xa_codes)
		if (X_c.first == S_sex) { X_c.second++; return; }
	/* the first few texts are named, the rest only counted */
	if (X.Xa_codes.size() < 4) X.Xa_codes.emplace_back(S_sex, 1);
}

void cIO::_reportSexCodes()
{
	const xSexOther& X = X_sexOther;
	if (!X.N_cnt) return;
	char C_male = (char)OPTION()->N_sexMale, C_female = (char)OPTION()->N_sexFemale;
	std::string S_codes;
	bool B_single = true;
	for (size_t k = 0; k < X.Xa_codes.size(); k++) {
		const std::string& S = X.Xa_codes[k].first;
		std::string S_shown = S.size() > 40 ? S.substr(0, 37) + "..." : S;
		S_codes += (k ? ", [" : "[") + S_shown + "] " + std::to_string(X.Xa_codes[k].second) + " times";
		if (S.size() != 1) B_single = false;
	}
	/* the two letters M and F, in either order and letter case */
	bool B_mf = false;
	if (B_single && X.Xa_codes.size() == 2) {
		int a = toupper((unsigned char)X.Xa_codes[0].first[0]), b = toupper((unsigned char)X.Xa_codes[1].first[0]);
		B_mf = (a == 'M' && b == 'F') || (a == 'F' && b == 'M');
	}
	uint32_t N_shown = 0;
	for (auto& X_c : X.Xa_codes) N_shown += X_c.second;
	if (N_shown < X.N_cnt) S_codes += ", and " + std::to_string(X.N_cnt - N_shown) + " of other texts";
	std::string S_where = X.S_file.empty() ? "line [" + std::to_string(X.N_line) + "]" :
		"line [" + std::to_string(X.N_line) + "] of [" + X.S_file + "]";
	/* the option that reads them, with the codes themselves when they are
	 * plainly male and female letters */
	std::string S_how;
	if (B_mf) {
		const std::string& S_a = X.Xa_codes[0].first;
		const std::string& S_b = X.Xa_codes[1].first;
		bool B_aMale = toupper((unsigned char)S_a[0]) == 'M';
		S_how = "--mafe " + (B_aMale ? S_a : S_b) + "," + (B_aMale ? S_b : S_a) + " reads them as male and female";
	} else if (B_single)
		S_how = "--mafe MALE,FEMALE (two single characters, the male code first) reads other codes";
	else
		S_how = "--mafe reads single-character codes only: recode the sex column (1 male, 2 female) to read them";
	LOGwarn("_reportSexCodes", "[%u] samples have a sex code that is neither the male code [%c] nor the female "
		"code [%c] (%s; the first in %s): their sex is unknown, so X and Y are read as for a sample of unknown sex. "
		"%s\n", X.N_cnt, C_male, C_female, S_codes.c_str(), S_where.c_str(), S_how.c_str());
}

xSample* cIO::_loadRealTimeFamData(char* S_line, uint32_t N_idx, const char* S_file, uint64_t N_fileLine)
{
	const char* S_misPar = S_optMisParent.c_str();
	std::string S_copy(S_line);
	std::string S_rename;
	char C_male = (char)OPTION()->N_sexMale, C_female = (char)OPTION()->N_sexFemale;

	for (;;) {
		char* Sp_next = S_line;
		std::string S_fid, S_iid;
		/* Family */
		if (!X_pedCols.B_nofid && !B_optSepid)
			S_fid = cutField(Sp_next, &Sp_next);
		/* Individual */
		char* S_f = cutField(Sp_next, &Sp_next);
		if (B_optSepid) {
			const char* S_sep = OPT_STRING(sepid);
			char* Sp = strstr(S_f, S_sep);
			if (!Sp) __halt("_loadRealTimeFamData", "IID [%s] does not have valid separator [%s]", S_f, S_sep);
			S_fid.assign(S_f, Sp - S_f);
			S_iid = Sp + strlen(S_sep);
		} else
			S_iid = S_f;
		/* New name of a repeated sample */
		if (!S_rename.empty()) S_iid = S_rename;
		if (X_pedCols.B_nofid || OPT_ENABLED(ignorefid)) S_fid = S_iid;

		/* Sample filter */
		bool B_filt = false;
		if (N_sampListMode)
			B_filt = isSampleFiltered(S_fid.c_str(), S_iid.c_str(), N_linesLeftOut > 5) != 0;

		/* Parents */
		std::string S_pat(S_misPar), S_mat(S_misPar);
		if (!X_pedCols.B_noparent) {
			S_pat = cutField(Sp_next, &Sp_next);
			S_mat = cutField(Sp_next, &Sp_next);
		}
		if (OPT_ENABLED(ignoreparent)) S_pat = S_mat = S_misPar;

		/* Sex */
		int8_t N_sex = -9;
		const char* S_sexText = "";
		if (!X_pedCols.B_nosex) {
			char* S_sx = cutField(Sp_next, &Sp_next);
			S_sexText = S_sx;
			if (strlen(S_sx) == 1 && S_sx[0] == C_male) N_sex = 1;
			else if (strlen(S_sx) == 1 && S_sx[0] == C_female) N_sex = 2;
		}
		std::string S_sexCopy(S_sexText);
		if (N_sex == -9 && OPT_ENABLED(autoonly)) {
			__notice(1, "_loadRealTimeFamData",
				"Sample [%s:%s] at line [%d] will be excluded because its sex is unknown[%s] by --autoonly\n",
				S_fid.c_str(), S_iid.c_str(), (int)N_idx + 1, S_sexCopy.c_str());
			B_filt = true;
		}
		if (N_sex == -9 && OPT_ENABLED(filnosex)) B_filt = true;
		if (N_sex == 1 && OPT_ENABLED(filmale)) B_filt = true;
		if (N_sex == 2 && OPT_ENABLED(filfemale)) B_filt = true;

		/* One missing parent */
		bool B_pm = S_pat == S_misPar, B_mm = S_mat == S_misPar;
		bool B_founder = B_pm && B_mm;
		if (B_pm != B_mm) {
			if (!OPT_ENABLED(singleparent))
				__halt_format("_loadRealTimeFamData", CANT_ONESIDE_PARENT, S_fid.c_str(),
					S_iid.c_str(), S_pat.c_str(), S_mat.c_str());
			char S_tmp[64];
			snprintf(S_tmp, sizeof(S_tmp), "KORVANTEMP_%u", ++N_tempParent);
			(B_pm ? S_pat : S_mat) = S_tmp;
		}
		if (!B_founder && OPT_ENABLED(filnf)) B_filt = true;
		/* A sample as its own parent makes the pedigree a loop that every
		 * walk over the generations follows without end */
		if (!B_founder && (S_pat == S_iid || S_mat == S_iid)) {
			const char* S_role = S_pat == S_iid ? "father" : "mother";
			if (S_file)
				__halt("_loadRealTimeFamData", "Sample [%s:%s] is listed as its own %s in line [%d] of [%s]",
					S_fid.c_str(), S_iid.c_str(), S_role, (int)N_fileLine, S_file);
			__halt("_loadRealTimeFamData", "Sample [%s:%s] is listed as its own %s in line [%d]", S_fid.c_str(),
				S_iid.c_str(), S_role, (int)N_idx + 1);
		}

		/* Parent records in the child's family, placeholders when not yet
		 * registered; under --nofid and --ignorefid every FID is its IID,
		 * so a parent is looked up under its own */
		xSample* Xp_pat = NULL;
		xSample* Xp_mat = NULL;
		if (!B_founder) {
			bool B_ownFid = X_pedCols.B_nofid || OPT_ENABLED(ignorefid);
			std::string S_key = sampleKey(B_ownFid ? S_pat : S_fid, S_pat);
			auto X_p = Xm_sampleReg.find(S_key);
			if (X_p == Xm_sampleReg.end())
				X_p = Xm_sampleReg.emplace(S_key, xSample(S_fid, S_pat, 1)).first;
			Xp_pat = &X_p->second;
			S_key = sampleKey(B_ownFid ? S_mat : S_fid, S_mat);
			auto X_m = Xm_sampleReg.find(S_key);
			if (X_m == Xm_sampleReg.end())
				X_m = Xm_sampleReg.emplace(S_key, xSample(S_fid, S_mat, 2)).first;
			Xp_mat = &X_m->second;
		}

		/* The sample's own record */
		std::string S_key = sampleKey(S_fid, S_iid);
		auto X_s = Xm_sampleReg.lower_bound(S_key);
		xSample* Xp_s = NULL;
		if (X_s == Xm_sampleReg.end() || Xm_sampleReg.key_comp()(S_key, X_s->first)) {
			X_s = Xm_sampleReg.emplace_hint(X_s, S_key, xSample(S_fid, S_iid, N_sex));
			Xp_s = &X_s->second;
		} else if (!X_s->second.B_isAssigned) {
			Xp_s = &X_s->second;
			if (Xp_s->N_sex != N_sex || Xp_s->S_FIID != S_fid)
				__halt("_loadRealTimeFamData", "Sample [%s:%s (%s)] expected have [%s:%s (%s)], but not matched",
					S_fid.c_str(), S_iid.c_str(), sexWord(N_sex), Xp_s->S_FIID.c_str(),
					Xp_s->S_IID.c_str(), sexWord(Xp_s->N_sex));
			Xp_s->B_isProband = 0;
			Xp_s->B_isComplete = 0;
			Xp_s->N_grpPop = -1;
		} else {
			/* The same FID and IID again */
			if (!OPT_ENABLED(dupnaming))
				__halt("_loadRealTimeFamData", "Sample [%s:%s] have duplicated record in line [%d]",
					S_fid.c_str(), S_iid.c_str(), (int)N_idx + 1);
			for (uint32_t n = 1;; n++) {
				std::string S_try = S_iid + "_" + std::to_string(n);
				auto X_t = Xm_sampleReg.find(sampleKey(S_fid, S_try));
				if (X_t == Xm_sampleReg.end() || !X_t->second.B_isAssigned) {
					S_rename = S_try;
					break;
				}
			}
			strcpy(S_line, S_copy.c_str());
			continue;
		}
		Xp_s->B_isAssigned = 1;
		Xp_s->N_oriIdx = (int32_t)N_idx;
		Xp_s->B_isMissing = B_filt ? 1 : 0;
		Xp_s->Xp_pat = Xp_pat;
		Xp_s->Xp_mat = Xp_mat;
		Xp_s->N_sex = N_sex;
		if (N_sex == -9 && !X_pedCols.B_nosex) _noteSexText(S_sexCopy, S_file, S_file ? N_fileLine : N_idx + 1);

		if (B_filt) {
			Ba_filtSamp.push_back(1);
			N_linesLeftOut++;
		} else {
			Ba_filtSamp.push_back(0);
			N_sample++;
		}
		Xp_s->N_visit = 0;

		/* Links and family */
		if (!B_founder) {
			if (Xp_pat->N_sex != 1 || Xp_pat->S_FIID != S_fid)
				__halt("_loadRealTimeFamData",
					"Sample [%s:%s (%s,%d)] registered as the father of [%s:%s] but have unmatched information",
					Xp_pat->S_FIID.c_str(), Xp_pat->S_IID.c_str(), sexWord(Xp_pat->N_sex),
					(int)Xp_pat->N_sex, S_fid.c_str(), S_iid.c_str());
			if (Xp_mat->N_sex != 2 || Xp_mat->S_FIID != S_fid)
				__halt("_loadRealTimeFamData",
					"Sample [%s:%s (%s,%d)] registered as the mother of [%s:%s] but have unmatched information",
					Xp_mat->S_FIID.c_str(), Xp_mat->S_IID.c_str(), sexWord(Xp_mat->N_sex),
					(int)Xp_mat->N_sex, S_fid.c_str(), S_iid.c_str());
			Xp_pat->Xp_childs.push_back(Xp_s);
			Xp_mat->Xp_childs.push_back(Xp_s);
			bool B_has = false;
			for (xSample* Xp : Xp_pat->Xp_mates) if (Xp == Xp_mat) B_has = true;
			if (!B_has) Xp_pat->Xp_mates.push_back(Xp_mat);
			B_has = false;
			for (xSample* Xp : Xp_mat->Xp_mates) if (Xp == Xp_pat) B_has = true;
			if (!B_has) Xp_mat->Xp_mates.push_back(Xp_pat);
			auto X_f = Xm_family.find(S_fid);
			if (X_f == Xm_family.end()) {
				xFamily& X_nf = Xm_family[S_fid];
				X_nf.S_FID = S_fid;
				X_nf.N_size = 1;
			} else
				X_f->second.N_size++;
		} else
			addFounder(Xm_family, S_fid, Xp_s, true);
		return Xp_s;
	}
}

xSample* cIO::findSample(const char* S_FID, const char* S_IID)
{
	const char* S_fid = X_pedCols.B_nofid || OPT_ENABLED(ignorefid) ? S_IID : S_FID;
	auto X_it = Xm_sampleReg.find(sampleKey(S_fid, S_IID));
	return X_it == Xm_sampleReg.end() ? NULL : &X_it->second;
}

/* A sample that is its own ancestor (A the father of B, B the father of
 * A) makes every walk over the generations (kinship, gene dropping, the
 * family summary) follow the loop without end: refused.  A depth-first
 * walk up the parent links, with its own stack, marks each sample once */
static void haltOnAncestorLoop(std::map<std::string, xSample>& Xm_reg)
{
	enum : uint8_t { WALKING = 1, DONE = 2 };
	std::unordered_map<const xSample*, uint8_t> Xm_state;
	Xm_state.reserve(Xm_reg.size() * 2);
	std::vector<std::pair<const xSample*, int>> Xa_stack;
	for (auto& X_e : Xm_reg) {
		const xSample* Xp_root = &X_e.second;
		if (Xm_state.count(Xp_root)) continue;
		Xm_state[Xp_root] = WALKING;
		Xa_stack.assign(1, { Xp_root, 0 });
		while (!Xa_stack.empty()) {
			auto& X_top = Xa_stack.back();
			const xSample* Xp_s = X_top.first;
			if (X_top.second == 2) {
				Xm_state[Xp_s] = DONE;
				Xa_stack.pop_back();
				continue;
			}
			const xSample* Xp_par = X_top.second++ == 0 ? Xp_s->Xp_pat : Xp_s->Xp_mat;
			if (!Xp_par) continue;
			auto X_it = Xm_state.find(Xp_par);
			if (X_it == Xm_state.end()) {
				Xm_state[Xp_par] = WALKING;
				Xa_stack.push_back({ Xp_par, 0 });
			} else if (X_it->second == WALKING)
				__halt("_registMissingFounder", "Sample [%s:%s] is its own ancestor through the parents of [%s:%s], "
					"the pedigree of family [%s] runs in a loop", Xp_par->S_FIID.c_str(), Xp_par->S_IID.c_str(),
					Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str(), Xp_par->S_FIID.c_str());
		}
	}
}

void cIO::_registMissingFounder()
{
	haltOnAncestorLoop(Xm_sampleReg);
	if (!OPT_ENABLED(filmf)) {
		for (auto& X_e : Xm_sampleReg) {
			xSample& X_s = X_e.second;
			if (!X_s.Xp_pat && !X_s.Xp_mat && X_s.B_isMissing)
				addFounder(Xm_family, X_s.S_FIID, &X_s, false);
		}
	} else {
		for (auto& X_e : Xm_sampleReg) {
			xSample& X_s = X_e.second;
			bool B_pm = X_s.Xp_pat && X_s.Xp_pat->B_isMissing;
			bool B_mm = X_s.Xp_mat && X_s.Xp_mat->B_isMissing;
			if (B_pm && B_mm) {
				addFounder(Xm_family, X_s.S_FIID, &X_s, false);
				__notice(1, "_registMissingFounder",
					"Sample [%s] promoted to founder because its founders are all missing\n",
					X_s.S_IID.c_str());
			}
			if (B_pm) { X_s.Xp_pat->B_isMissing = -9; X_s.Xp_pat = NULL; }
			if (B_mm) { X_s.Xp_mat->B_isMissing = -9; X_s.Xp_mat = NULL; }
		}
		for (auto X_it = Xm_sampleReg.begin(); X_it != Xm_sampleReg.end();) {
			xSample& X_s = X_it->second;
			if (X_s.B_isMissing != -9) { ++X_it; continue; }
			for (xSample* Xp_m : X_s.Xp_mates) dropFrom(Xp_m->Xp_mates, &X_s);
			/* The erased record must not stay reachable from the pedigree */
			for (xSample* Xp_par : { X_s.Xp_pat, X_s.Xp_mat })
				if (Xp_par) dropFrom(Xp_par->Xp_childs, &X_s);
			for (auto& X_f : Xm_family) dropFrom(X_f.second.Xp_founders, &X_s);
			__notice(1, "_registMissingFounder", "Missing founder [%s] erased\n", X_s.S_IID.c_str());
			X_it = Xm_sampleReg.erase(X_it);
		}
	}
	/* The family-structure summary shows the pedigree as read */
	if (OPT_ENABLED(famsummary)) exportFamily();
}

void cIO::_clearAbsentParents()
{
	uint32_t N_cleared = 0;
	const xSample* Xp_first = NULL;
	/* --usemf asks for the missing founders themselves (imputed from their
	 * children, and their families' terms in the frequencies): the
	 * pedigree stays as read */
	const bool B_keep = OPT_ENABLED(usemf) != 0;
	for (uint32_t i = 0; i < N_sample && i < Xa_sample.size(); i++) {
		xSample* Xp_s = Xa_sample[i];
		xSample* Xp_p = Xp_s->Xp_pat;
		xSample* Xp_m = Xp_s->Xp_mat;
		/* Both parents absent: a placeholder (named, no line of its own),
		 * a sample left out, or one the reader found no data for */
		if (!Xp_p || !Xp_m || !Xp_p->B_isMissing || !Xp_m->B_isMissing) continue;
		if (B_keep) {
			if (!N_cleared++) Xp_first = Xp_s;
			continue;
		}
		dropFrom(Xp_p->Xp_childs, Xp_s);
		dropFrom(Xp_m->Xp_childs, Xp_s);
		/* The couple stays mates only while a child links them */
		bool B_common = false;
		for (const xSample* Xp_c : Xp_p->Xp_childs)
			for (const xSample* Xp_d : Xp_m->Xp_childs) if (Xp_c == Xp_d) B_common = true;
		if (!B_common) {
			dropFrom(Xp_p->Xp_mates, Xp_m);
			dropFrom(Xp_m->Xp_mates, Xp_p);
		}
		Xp_s->Xp_absPat = Xp_p;
		Xp_s->Xp_absMat = Xp_m;
		Xp_s->Xp_pat = Xp_s->Xp_mat = NULL;
		addFounder(Xm_family, Xp_s->S_FIID, Xp_s, false);
		if (Ba_isFounder && !Ba_isFounder[i]) { Ba_isFounder[i] = 1; N_founder++; }
		if (!N_cleared++) Xp_first = Xp_s;
	}
	if (!N_cleared) return;
	if (B_keep) {
		__notice(1, "_clearAbsentParents", "[%u] samples (the first [%s:%s]) name two parents that are not in the "
			"dataset: under --usemf they stay their children, missing founders imputed from them\n", N_cleared,
			Xp_first->S_FIID.c_str(), Xp_first->S_IID.c_str());
		return;
	}
	LOGwarn("_clearAbsentParents", "[%u] samples (the first [%s:%s]) name two parents that are not in the "
		"dataset (no line of their own, or left out): they are taken as founders, as if their parent columns "
		"held 0, for the frequencies, the relatedness and every analysis; the exports keep the parents' "
		"names\n", N_cleared, Xp_first->S_FIID.c_str(), Xp_first->S_IID.c_str());
}

void cIO::_buildTwin()
{
	if (!N_twin) return;
	for (uint32_t g = 1; g <= N_twin; g++) {
		std::vector<xSample*> Xa_grp;
		for (auto& X_e : Xm_sampleReg) {
			xSample& X_s = X_e.second;
			if (X_s.N_grpTwin != g) continue;
			if (!Xa_grp.empty()) {
				if (X_s.S_FIID != Xa_grp[0]->S_FIID)
					__halt("_buildTwin", "Twin index %d have more than two FID [%s,%s...?]", (int)g,
						Xa_grp[0]->S_FIID.c_str(), X_s.S_FIID.c_str());
				if (X_s.Xp_pat != Xa_grp[0]->Xp_pat || X_s.Xp_mat != Xa_grp[0]->Xp_mat)
					__halt("_buildTwin", "Twin index %d have inequal parents", (int)g);
			}
			Xa_grp.push_back(&X_s);
		}
		if (Xa_grp.empty())
			__halt("_buildTwin", "Twin index %d have any twin, twin index should strictly continuous!", (int)g);
		for (xSample* Xp_a : Xa_grp)
			for (xSample* Xp_b : Xa_grp)
				if (Xp_a != Xp_b) Xp_a->Xp_twins.push_back(Xp_b);
	}
}

} // namespace PRAXEL
