// Variant identifier check against reference positions (--markercheck).
//
// Every kept variant named like a reference SNP identifier ("rs" and a
// number, letters in either case) is looked up in the reference table of
// its chromosome (identifier number -> position), read from the reference
// files of the species in the reference-data cache
// (snp/organisms/<folder>/BED/bed_chr_<chromosome>.bed.gz); the variants
// whose identifier is unknown on their chromosome or whose position
// differs go to "rs.invalid.lst".  The check only reports: nothing is
// marked and the dataset is not changed.
//
// Reference files are BED: the first line is a track line, then one line
// per entry with chromosome, start, end and name; the start is 0-based, so
// an entry's position is start + 1, the 1-based position that the
// genotype files carry (and that POSITION_ERR[...] shows).  A line whose
// name begins with "rs" (lower case) enters the table; the first line of
// an identifier wins.  A chromosome whose file can neither be found nor
// fetched gets an empty table (with a warning), so its checked variants
// are all reported as unknown.
//
// Cost: all tables in memory at once (one ordered map per chromosome),
// one look-up per variant; the tables are released when the check ends.
#include "global/io.h"
#include "global/common.h"
#include "global/io_block.h"
#include "global/option.h"
#include "input/datacache.h"
#include "utils/instream.h"
#include "utils/outsink.h"
#include "utils/chrom.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>
#include <string>
#include <vector>

namespace PRAXEL {

/* Folder of the species below snp/organisms */
static const char* speciesFolder(const char* S_species)
{
	static const char* const Sa_tab[][2] = {
		{ "human", "human_9606" }, { "rice", "rice_4530" }, { "mouse", "mouse_10090" },
		{ "rat", "rat_10116" }, { "rabbit", "rabbit_9986" }, { "sheep", "sheep_9940" },
		{ "cow", "cow_9913" }, { "horse", "horse_9796" }, { "dog", "dog_9615" },
		{ "pig", "pig_9823" },
	};
	if (S_species)
		for (const auto& X : Sa_tab)
			if (!strcasecmp(X[0], S_species)) return X[1];
	return "human_9606";
}

/* Decimal digits at S as a signed 32-bit value (0 without a digit) */
static int32_t leadingNumber(const char* S)
{
	long long N = 0;
	for (; *S >= '0' && *S <= '9'; S++) {
		N = N * 10 + (*S - '0');
		if (N > 0x7fffffffLL) return -1;	/* no identifier this large */
	}
	return (int32_t)N;
}

/* Reads one reference file into the table */
static void loadReference(cInStream& C_f, std::map<int32_t, int32_t>& Xm_tab)
{
	char* S_line = NULL;
	uint32_t N_sz = 0;
	if (!C_f.gets(&S_line, &N_sz)) { free(S_line); return; }	/* the track line */
	while (C_f.gets(&S_line, &N_sz)) {
		const char* Sa_col[4];
		char* p = S_line;
		int N_col = 0;
		for (; N_col < 4; N_col++) {
			while (*p == ' ' || *p == '\t') p++;
			if (!*p || *p == '\r' || *p == '\n') break;
			Sa_col[N_col] = p;
			while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
		}
		if (N_col < 4) {
			free(S_line);
			__halt("_finalize", "Null pointer given to make string in function [%s]", "_getString");
		}
		if (Sa_col[3][0] != 'r' || Sa_col[3][1] != 's') continue;
		long long N_start = strtoll(Sa_col[1], NULL, 10);
		Xm_tab.emplace(leadingNumber(Sa_col[3] + 2), (int32_t)(N_start + 1));
	}
	free(S_line);
}

void cIO::_checkMarkers()
{
	cSink* Cp_out = openSink("rs.invalid.lst", 0, SINK_DEFAULT);
	LOGoutput("_finalize", "rsID validation failed markers are exported to [%s.rs.invalid.lst]\n", OPT_STRING(out));
	const char* S_folder = speciesFolder(OPTION()->isAssigned("species") ? OPT_STRING(species) : "human");
	int N_chrs = OPTION()->N_maxChr;

	/* Every table first, then one look-up per variant */
	std::vector<std::map<int32_t, int32_t>> Xa_tab(N_chrs > 0 ? N_chrs : 0);
	for (int c = 1; c <= N_chrs; c++) {
		char S_rel[KORVAN_DATAPATH_MAX + 1];
		snprintf(S_rel, sizeof(S_rel), "snp/organisms/%s/BED/bed_chr_%s.bed.gz", S_folder, getChrName2(c));
		cInStream* Cp_f = D()->query(S_rel);
		if (Cp_f->isFailed())
			LOGwarn("_finalize", "Reference positions [%s] are not available, the identifiers of chromosome [%s] "
				"are all reported as unknown\n", S_rel, getChrName2(c));
		else
			loadReference(*Cp_f, Xa_tab[c - 1]);
		delete Cp_f;
	}

	bool B_anno = OPTION()->isAssigned("annogene"), B_indel = OPT_ENABLED(indel) != 0;
	uint32_t N_bad = 0;
	std::string S_row;
	for (const xVariant& X_v : Xa_vrt) {
		if (X_v.N_chr < 1 || X_v.N_chr > N_chrs) continue;
		const char* S_n = X_v.S_name.c_str();
		if (X_v.S_name.size() < 3 || (S_n[0] != 'r' && S_n[0] != 'R') || (S_n[1] != 's' && S_n[1] != 'S')) continue;
		const std::map<int32_t, int32_t>& Xm = Xa_tab[X_v.N_chr - 1];
		auto X_it = Xm.find(leadingNumber(S_n + 2));
		if (X_it != Xm.end() && X_it->second == (int32_t)X_v.N_pos) continue;
		S_row.clear();
		appendVariantCols(S_row, X_v, B_anno, B_indel);
		if (X_it == Xm.end()) S_row += "\tRSID_NOT_EXIST\n";
		else appendf(S_row, "\tPOSITION_ERR[%d]\n", (int)X_it->second);
		Cp_out->put(S_row.c_str());
		N_bad++;
	}
	if (N_bad) LOGwarn("_finalize", "[%d] variants marked as unmatch with reference information\n", (int)N_bad);
	delete Cp_out;
}

} // namespace PRAXEL
