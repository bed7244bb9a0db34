// Sample and variant order of the resized dataset.
//
// Each order is an array whose entry k is the pre-resize index of the
// sample (variant) placed at position k, covering removed entries too (the
// resize skips them), or NULL when no order option is given.  Sorts are
// stable: equal keys keep their dataset order.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/instream.h"
#include "utils/chrom.h"
#include "utils/sort.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace PRAXEL {

/* Text keys sorted ascending or descending, bytewise or in natural order */
static void sortByText(std::vector<std::pair<int32_t, std::string>>& Xa_rec, bool B_asc)
{
	// Both directions use a strict comparison, so two equal keys are never "less" than each other.
	// Descending order flips the test instead of reversing the sorted result; a reversal would
	// also turn ties around and break the rule that they keep dataset order.
	bool B_nat = OPT_ENABLED(natural) != 0;
	std::stable_sort(Xa_rec.begin(), Xa_rec.end(),
		[B_asc, B_nat](const std::pair<int32_t, std::string>& a,
			const std::pair<int32_t, std::string>& b) {
			int N_c = B_nat ? strnatcmp(a.second.c_str(), b.second.c_str()) :
				strcmp(a.second.c_str(), b.second.c_str());
			return B_asc ? N_c < 0 : N_c > 0;
		});
}

// The match is exact and case-sensitive: any value other than "asc", NULL included, selects
// descending order.
static bool isAsc(const char* S_val) { return S_val && !strcmp(S_val, "asc"); }

// Tries the sources by precedence: the order file, then sortsample, then sortiid; NULL means none
// was given. The array comes from new[] and is not kept here, so releasing it falls to the caller.
int32_t* cIO::_setSampOrder()
{
	uint32_t N = (uint32_t)Xa_sample.size();
	if (OPTION()->isAssigned("sampleorder")) {
		__notice(1, "_setSampOrder", "Samples are ordered by user-defined sequence\n");
		const char* S_path = OPT_STRING(sampleorder);
		cInFile C_f(S_path, "Sample order file");
		int32_t* Na_ord = new int32_t[N ? N : 1];
		for (uint32_t k = 0; k < N; k++) Na_ord[k] = -1;
		std::vector<char> Ba_placed(N, 0);
		char S_buf[2048];
		uint32_t N_line = 0;
		while (C_f.gets(S_buf, sizeof(S_buf))) {
			N_line++;
			char* Sp_n = NULL;
			char* S_fid = cutField(S_buf, &Sp_n);
			if (!Sp_n)
				__halt("_setSampOrder", "Sample order file [%s] line [%d] has no IID column", S_path,
					(int)N_line);
			char* S_iid = cutField(Sp_n, &Sp_n);
			xSample* Xp_s = findSample(S_fid, S_iid);
			if (!Xp_s || Xp_s->N_idx < 0) continue;
			int32_t N_di = Xp_s->N_idx;
			if (Ba_placed[N_di])
				__halt("_setSampOrder", "Sample [%s:%s] is listed twice in sample order file [%s], line [%d]",
					Xp_s->S_FIID.c_str(), S_iid, S_path, (int)N_line);
			// Must come before the write: N_line - 1 is the index into Na_ord, which has N
			// entries.
			if (N_line > N)
				__halt("_setSampOrder", "Sample order file [%s] places more samples than the dataset holds [%d]",
					S_path, (int)N);
			Na_ord[N_line - 1] = N_di;
			Ba_placed[N_di] = 1;
		}
		for (uint32_t i = 0; i < N; i++)
			if (!Ba_placed[i])
				__halt("_setSampOrder", "Sample [%s] not in variant order file [%s]",
					Xa_sample[i]->S_IID.c_str(), S_path);
		/* Every sample is placed once, so no hole is left */
		return Na_ord;
	}
	bool B_fam = OPTION()->isAssigned("sortsample");
	if (!B_fam && !OPTION()->isAssigned("sortiid")) return NULL;
	__notice(1, "_setSampOrder", B_fam ? "Samples are sorted by its family ID and individual ID\n" :
		"Samples are sorted by its individual ID\n");
	std::vector<std::pair<int32_t, std::string>> Xa_rec;
	// Family and individual ID are compared as one joined text. In bytewise order "~" ranks above
	// letters and digits, so "AB~1" sorts before "A~1" when ascending.
	for (uint32_t i = 0; i < N; i++)
		Xa_rec.emplace_back((int32_t)i, B_fam ? Xa_sample[i]->S_FIID + "~" + Xa_sample[i]->S_IID :
			Xa_sample[i]->S_IID);
	sortByText(Xa_rec, isAsc(B_fam ? OPT_STRING(sortsample) : OPT_STRING(sortiid)));
	int32_t* Na_ord = new int32_t[N ? N : 1];
	// Turns sorted records into the order array: IDs C, A, B sorted ascending give 1, 2, 0.
	for (uint32_t k = 0; k < N; k++) Na_ord[k] = Xa_rec[k].first;
	return Na_ord;
}

// Same contract as _setSampOrder; the order file wins over sortvariant, and that over sortpos.
int32_t* cIO::_setVrtOrder()
{
	uint32_t N = (uint32_t)Xa_vrt.size();
	int N_codes = getChrLayout().N_chr;
	/* Group of a code: 1..N_codes their own, everything else group 0 */
	auto grpOf = [N_codes](int N_c) { return (N_c >= 1 && N_c <= N_codes) ? N_c : 0; };
	if (OPTION()->isAssigned("variantorder")) {
		__notice(1, "_setVrtOrder", "Variants are ordered with user-defined sequence\n");
		const char* S_path = OPT_STRING(variantorder);
		cInFile C_f(S_path, "Variants order file");
		std::vector<std::unordered_map<std::string, int32_t>> Xa_tab(N_codes + 1);
		for (uint32_t j = 0; j < N; j++)
			Xa_tab[grpOf(Xa_vrt[j].N_chr)].emplace(Xa_vrt[j].S_name, (int32_t)j);
		int32_t* Na_ord = new int32_t[N ? N : 1];
		for (uint32_t k = 0; k < N; k++) Na_ord[k] = -1;
		std::vector<char> Ba_placed(N, 0);
		char S_buf[2048];
		uint32_t N_line = 0;
		while (C_f.gets(S_buf, sizeof(S_buf))) {
			N_line++;
			char* Sp_n = NULL;
			char* S_name = cutField(S_buf, &Sp_n);
			if (!Sp_n) continue;
			int32_t N_j = -1;
			// Group 0 is searched first, then the codes upward, and the first hit ends the search.
			for (int g = 0; g <= N_codes && N_j < 0; g++) {
				auto X_it = Xa_tab[g].find(S_name);
				if (X_it != Xa_tab[g].end()) N_j = X_it->second;
			}
			if (N_j < 0) continue;
			if (Ba_placed[N_j])
				__halt("_setVrtOrder", "Variant [%s] in line [%d] allocated twice!", S_name, (int)N_line);
			if (N_line > N)
				__halt("_setVrtOrder", "Variants order file [%s] places more variants than the dataset holds [%d]",
					S_path, (int)N);
			// The line number sets the position, as for samples, so lines skipped above take up a
			// position too.
			Na_ord[N_line - 1] = N_j;
			Ba_placed[N_j] = 1;
		}
		for (uint32_t j = 0; j < N; j++)
			if (!Ba_placed[j])
				__halt("_setVrtOrder", "Variant [%s] not in variants order file [%s]",
					Xa_vrt[j].S_name.c_str(), S_path);
		// No -1 is left here: all N variants were placed, each once, on different lines numbered 1
		// to N.
		return Na_ord;
	}
	if (OPTION()->isAssigned("sortvariant")) {
		__notice(1, "_setVrtOrder", "Variants are sorted by its identifier\n");
		std::vector<std::pair<int32_t, std::string>> Xa_rec;
		for (uint32_t j = 0; j < N; j++) Xa_rec.emplace_back((int32_t)j, Xa_vrt[j].S_name);
		sortByText(Xa_rec, isAsc(OPT_STRING(sortvariant)));
		int32_t* Na_ord = new int32_t[N ? N : 1];
		for (uint32_t k = 0; k < N; k++) Na_ord[k] = Xa_rec[k].first;
		return Na_ord;
	}
	if (!OPTION()->isAssigned("sortpos")) return NULL;
	__notice(1, "_setVrtOrder", "Variants are sorted by its chromosome and position\n");
	bool B_asc = isAsc(OPT_STRING(sortpos));
	std::vector<std::vector<std::pair<int32_t, uint32_t>>> Xa_grp(N_codes + 1);
	for (uint32_t j = 0; j < N; j++)
		Xa_grp[grpOf(Xa_vrt[j].N_chr)].emplace_back((int32_t)j, Xa_vrt[j].N_pos);
	int32_t* Na_ord = new int32_t[N ? N : 1];
	uint32_t N_k = 0;
	// Visits groups 1 to N_codes and then group 0, so variants outside the known codes end up
	// last. With N_codes = 3 the sequence is 1, 2, 3, 0.
	for (int g = 1; g <= N_codes + 1; g++) {
		auto& Xa_g = Xa_grp[g == N_codes + 1 ? 0 : g];
		std::stable_sort(Xa_g.begin(), Xa_g.end(),
			[B_asc](const std::pair<int32_t, uint32_t>& a, const std::pair<int32_t, uint32_t>& b) {
				// The direction applies only to positions within a group; the groups themselves
				// stay in ascending order even when positions descend.
				return B_asc ? a.second < b.second : a.second > b.second;
			});
		for (auto& X : Xa_g) Na_ord[N_k++] = X.first;
	}
	return Na_ord;
}

} // namespace PRAXEL
