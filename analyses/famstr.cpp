// Family structure.  Every family is walked generation by generation from
// its founders (a generation is a set keyed by IID, so a sample reached
// from both parents is taken once and the samples of a generation come in
// IID order); the visit marks of the samples serve as scratch and are left
// at 0.
#include "analyses/famstr.h"
#include "global/common.h"
#include "global/option.h"
#include "output/exporter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace PRAXEL {

/* Clearing walk (B_collect 0) or collecting walk (B_collect 1) */
static void walkFamily(xFamily& X_fam, bool B_collect)
{
	std::map<std::string, xSample*> Xm_gen;
	for (xSample* Xp_s : X_fam.Xp_founders) Xm_gen.emplace(Xp_s->S_IID, Xp_s);
	uint16_t N_stop = B_collect ? 1 : 0;
	while (!Xm_gen.empty()) {
		std::map<std::string, xSample*> Xm_next;
		for (auto& X_e : Xm_gen) {
			xSample* Xp_s = X_e.second;
			if (B_collect) {
				if (Xp_s->N_visit != 1) {
					Xp_s->N_visit = 1;
					if (Xp_s->B_isMissing == 0 && Xp_s->N_idx != -1)
						X_fam.Na_members.push_back((uint32_t)Xp_s->N_idx);
				}
			} else
				Xp_s->N_visit = 0;
			for (xSample* Xp_c : Xp_s->Xp_childs)
				if (Xp_c->N_visit != N_stop) Xm_next.emplace(Xp_c->S_IID, Xp_c);
		}
		Xm_gen.swap(Xm_next);
	}
}

cFamStrAnalysis::cFamStrAnalysis(cIO* Cp_inpIO)
	: cAnalysis(Cp_inpIO), Na_famIdx(NULL), B_identical(0) {}

cFamStrAnalysis::~cFamStrAnalysis()
{
	free(Na_famIdx);
}

void cFamStrAnalysis::_buildNucFam(xSample& X_pat, xSample& X_mat)
{
	/* "father,mother" names the couple within its family; the family after
	 * a tab keeps couples of families that number their members alike
	 * apart, and sorts after the names (a tab sorts before any character an
	 * identifier holds) */
	std::string S_key = X_pat.S_IID + "," + X_mat.S_IID + '\t' + X_pat.S_FIID;
	if (Xm_nucFam.count(S_key)) return;
	xNucFamily X_nf;
	X_nf.Xp_pat = &X_pat;
	X_nf.Xp_mat = &X_mat;
	for (xSample* Xp_c : X_pat.Xp_childs)
		for (xSample* Xp_m : X_mat.Xp_childs)
			if (Xp_m == Xp_c) { X_nf.Xp_childs.push_back(Xp_c); break; }
	Xm_nucFam.emplace(S_key, X_nf);
}

void cFamStrAnalysis::run()
{
	std::map<std::string, xFamily>& Xm_fam = Cp_IO->getFamilyData();
	std::vector<xSample*>& Xa_samp = Cp_IO->getSample();
	uint32_t N_samp = Cp_IO->sizeSample();
	B_identical = 1;
	free(Na_famIdx);
	size_t N_sz = sizeof(int) * (N_samp ? N_samp : 1);
	Na_famIdx = (int*)malloc(N_sz);
	if (!Na_famIdx)
		__halt_format("run", FAIL_MEMALLOC_W_SYSMSG, (int)N_sz, KORVAN_SRCNAME, __LINE__, strerror(errno));
	for (uint32_t i = 0; i < N_samp; i++) Na_famIdx[i] = -1;
	bool B_ref = false;
	size_t N_refSize = 0;
	long N_refSum = 0;
	int N_k = 0;
	for (auto& X_e : Xm_fam) {
		xFamily& X_f = X_e.second;
		walkFamily(X_f, false);
		X_f.Na_members.clear();
		walkFamily(X_f, true);
		if (!X_f.Na_members.empty()) {
			for (uint32_t N_m : X_f.Na_members) if (N_m < N_samp) Na_famIdx[N_m] = N_k;
			if (B_identical) {
				size_t n = X_f.Na_members.size();
				if (!B_ref) { B_ref = true; N_refSize = n; }
				if (n != N_refSize) B_identical = 0;
				else {
					/* parent-child links among the members, each counted
					 * from both sides */
					std::map<uint32_t, size_t> Xm_pos;
					for (size_t i = 0; i < n; i++) Xm_pos.emplace(X_f.Na_members[i], i);
					std::unordered_set<uint64_t> Xs_link;
					for (size_t i = 0; i < n; i++) {
						xSample* Xp_s = X_f.Na_members[i] < N_samp ? Xa_samp[X_f.Na_members[i]] : NULL;
						if (!Xp_s || !Xp_s->Xp_mat) continue;
						for (xSample* Xp_p : { Xp_s->Xp_pat, Xp_s->Xp_mat }) {
							if (!Xp_p || Xp_p->N_idx < 0) continue;
							auto X_it = Xm_pos.find((uint32_t)Xp_p->N_idx);
							if (X_it == Xm_pos.end()) continue;
							size_t a = i < X_it->second ? i : X_it->second;
							size_t b = i < X_it->second ? X_it->second : i;
							Xs_link.insert(((uint64_t)a << 32) | b);
						}
					}
					long N_sum = 2 * (long)Xs_link.size();
					if (!N_refSum) N_refSum = N_sum;
					else if (N_sum != N_refSum) B_identical = 0;
				}
			}
		}
		N_k++;
	}
	if (B_identical) __notice(1, "run", "This dataset have *identical* family structures\n");
	std::vector<xSample*> Xa_cur;
	for (auto& X_e : Xm_fam) {
		xFamily& X_f = X_e.second;
		walkFamily(X_f, false);
		for (xSample* Xp_s : X_f.Xp_founders) {
			if (isNamedMissingFounder(Xp_s)) Xm_misFounder.emplace(sampleKey(Xp_s->S_FIID, Xp_s->S_IID), Xp_s);
			Xa_cur.push_back(Xp_s);
			Xp_s->N_visit = 1;
		}
	}
	while (!Xa_cur.empty()) {
		std::vector<xSample*> Xa_next;
		std::unordered_set<const xSample*> Xs_next;
		for (xSample* Xp_s : Xa_cur) {
			for (xSample* Xp_m : Xp_s->Xp_mates) {
				if (Xp_s->N_sex == 1) _buildNucFam(*Xp_s, *Xp_m);
				else _buildNucFam(*Xp_m, *Xp_s);
			}
			for (xSample* Xp_c : Xp_s->Xp_childs)
				if (Xp_c->N_visit == 0 && !Xs_next.count(Xp_c)) {
					Xp_c->N_visit = 1;
					Xs_next.insert(Xp_c);
					Xa_next.push_back(Xp_c);
				}
		}
		Xa_cur.swap(Xa_next);
	}
	for (auto& X_e : Xm_fam) walkFamily(X_e.second, false);
	if (OPT_ENABLED(ncsummary)) {
		cExporter* Cp_f = cExporter::summon("structure.nucl.fam");
		for (auto& X_e : Xm_nucFam) {
			xNucFamily& X_nf = X_e.second;
			Cp_f->fmt("Nuclear family [%s]\n", X_e.first.substr(0, X_e.first.find('\t')).c_str());
			if (!X_nf.Xp_pat->Xp_pat && !X_nf.Xp_pat->Xp_mat && !X_nf.Xp_mat->Xp_pat && !X_nf.Xp_mat->Xp_mat)
				Cp_f->put("Both-founder\n");
			for (xSample* Xp_c : X_nf.Xp_childs) Cp_f->fmt("\tChild %s\n", Xp_c->S_IID.c_str());
		}
		delete Cp_f;
	}
}

cAnalysis* newFamStr(cIO* Cp_IO)
{
	return new cFamStrAnalysis(Cp_IO);
}

} // namespace PRAXEL
