// Reader of the PLINK text fileset (.ped with its .map) and of the PLINK
// RAW table (a header naming the variants, then additive codes 0/1/2).
//
// Guarantees: a malformed line (too few columns, an allele of the wrong
// length, a genotype count that disagrees with the .map, a phenotype that
// is no number) ends the run with an error naming the file and the line.
// Samples and variants left out by the selections never enter memory.
// Cost: the file is read twice (registration, then parsing) instead of
// being held in memory; a PED line is scanned in place, one pass, no
// allocation per field; PED genotypes wait as 16-bit allele pairs until the
// coding detection and the conversion on the worker pool (pedconv.cpp).
#include "input/plink.h"
#include "input/plinktext.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/outsink.h"
#include "utils/chrom.h"
#include "utils/logic.h"
#include "utils/memmgr.h"
#include "utils/util.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace PRAXEL {

/* The --sepallele character, 0 without */
static char sepAllele()
{
	// Only the first character of the option's text counts, and an option that is absent or has no
	// text gives 0, which the parsers below take as "no separator inside a genotype".
	return OPTION()->isAssigned("sepallele") && OPT_STRING(sepallele) ? OPT_STRING(sepallele)[0] : 0;
}

// Text that marks a missing genotype, "0" by default. The RAW branch and the --indel reader
// compare against it. The one-character PED branch does not, because there the missing character
// is decided from the characters met in the whole file.
static const char* misGenoText()
{
	return OPTION()->isAssigned("misgeno") && OPT_STRING(misgeno) ? OPT_STRING(misgeno) : "0";
}

/* ------------------------------------------------------ variant definition */

void cPlinkIO::_loadPED_countVariant(const char* S_path, char B_raw, const char* S_line)
{
	// The variants come from one of three sources: the RAW header, plain numbering under --nomap,
	// or the MAP file. Each source adds one flag per variant of the file to Ba_filtVrt, in file
	// order, and puts only the kept variants in Xa_vrt. The genotype parsers walk both side by
	// side, so the two must stay in step.
	const char* S_fn = "_loadPED_countVariant";
	uint32_t N_pedVrt = 0;
	uint64_t N_firstLine = (uint64_t)N_txtLine0 + 1;
	/* Variant count of the first sample line or of the header */
	if (S_line) {
		char C_sep = B_raw ? 0 : sepAllele();
		size_t N_col = plinkCountFields(S_line, 0, C_sep);
		// S_line starts at the second field, since the caller has already stepped over the first,
		// hence the minus 1 on the pedigree and phenotype columns.
		size_t N_ped = plinkPedigreeColumns(X_pedCols, true) - 1;
		if (OPT_ENABLED(verbose))
			__notice(1, S_fn, "Number of columns found [%d], sex [%d] fid [%d] pheno [%d] parent [%d]\n",
				(int)N_col - 1, X_pedCols.B_nosex ? 1 : 0,
				(X_pedCols.B_nofid || OPTION()->isAssigned("sepid")) ? 1 : 0,
				X_pedCols.B_nopheno ? 1 : 0, X_pedCols.B_noparent ? 2 : 0);
		// This check must come before the subtraction below: both counts are unsigned, so a short
		// line would wrap around to a huge genotype count.
		if (N_col < N_ped) {
			plinkWhere(S_fn, B_raw ? "RAW file" : "PED file", S_path, N_firstLine);
			__halt_format(S_fn, INVL_FILE_INCMPL, B_raw ? "RAW" : "PED", S_path, (int)N_firstLine);
		}
		size_t N_geno = N_col - N_ped;
		// RAW and --consecallele hold one field per variant, the other layout one per allele. With
		// 11 fields counted and 5 of them pedigree, 6 remain: 6 variants here, 3 in the branch
		// below.
		if (B_raw || OPT_ENABLED(consecallele)) N_pedVrt = (uint32_t)N_geno;
		else {
			if (N_geno % 2) {
				__notice(1, S_fn, "PED file [%s] line [%llu] holds [%d] allele columns\n", S_path,
					(unsigned long long)N_firstLine, (int)N_geno);
				__halt(S_fn, "Allele count is not the even!");
			}
			N_pedVrt = (uint32_t)(N_geno / 2);
		}
	}

	/* RAW: the header names the variants */
	if (B_raw) {
		if (!N_pedVrt) haltNoVariant(S_fn, "RAW file", S_path, "its header line names no variant column");
		const char* p = S_line;
		plinkSkipFields(p, plinkPedigreeColumns(X_pedCols, true) - 1);
		std::vector<char> Ba_chosen = plinkVarResize(N_pedVrt, S_fn);
		uint32_t N_kept = 0;
		std::string S_name;
		Xa_vrt.reserve(N_pedVrt);
		// v counts the header's columns in file order, excluded ones included, because the
		// --varresize choice is indexed that way. An empty Ba_chosen means that no such choice
		// applies.
		for (uint32_t v = 0; plinkTakeField(p, S_name); v++) {
			xVariant X_v;
			X_v.N_chr = 0;
			X_v.S_name = S_name;
			X_v.al1 = '0';
			X_v.al2 = '1';
			bool B_excl = !Ba_chosen.empty() && !Ba_chosen[v];
			if (!B_excl && _filterVariantPosition(X_v)) B_excl = true;
			Ba_filtVrt.push_back(B_excl ? 1 : 0);
			if (B_excl) { X_v.giveBackTexts(); continue; }
			N_kept++;
			Xa_vrt.push_back(std::move(X_v));
		}
		// N_variantOrig is what a sample line must hold and N_variant is what gets stored; the
		// genotype parsers check each line against both.
		N_variantOrig = N_pedVrt;
		N_variant = N_kept;
		__notice(1, S_fn, "Variant loaded [MAP format] [%d/%d] chosen\n", (int)N_kept, (int)N_pedVrt);
		return;
	}

	/* --nomap: numbered variants, all kept */
	if (OPT_ENABLED(nomap)) {
		if (OPTION()->isAssigned("lgen")) __halt_format(S_fn, CANT_OPT_W_OTHEROPT, "--nomap", "--lgen");
		if (X_comp.B_map) __halt_format(S_fn, CANT_OPT_W_OTHEROPT, "--nomap", "--map");
		// Without a MAP file the first sample line is the only source of the variant count, so a
		// line with no genotype column leaves nothing to number.
		if (!N_pedVrt) haltNoVariant(S_fn, "PED file", S_path, "its first sample line holds no genotype column");
		LOGwarn(S_fn, "--nomap found, [%d] variants will named sequentially, and other will be set to default\n",
			(int)N_pedVrt);
		Xa_vrt.reserve(N_pedVrt);
		for (uint32_t v = 0; v < N_pedVrt; v++) {
			xVariant X_v;
			X_v.N_chr = 0;
			// Numbering starts at 1, so the first variant (v = 0) becomes VARIANT_1.
			X_v.S_name = "VARIANT_" + std::to_string(v + 1);
			X_v.al1 = '1';
			X_v.al2 = '2';
			Xa_vrt.push_back(std::move(X_v));
			Ba_filtVrt.push_back(0);
		}
		if (N_pedVrt && !Ba_chrSeen.empty()) Ba_chrSeen.back() = 1;
		N_variantOrig = N_variant = N_pedVrt;
		__notice(1, S_fn, "Variant loaded [MAP format] [%d/%d] chosen\n", (int)N_pedVrt, (int)N_pedVrt);
		return;
	}

	/* The MAP file */
	std::string S_map = plinkCompanion(S_path, X_comp.B_map ? X_comp.S_map.c_str() : NULL, "map");
	refuseUnrewindable(S_map.c_str());
	cStrFile C_map(S_map.c_str(), "MAP file");
	cPlinkLines C_rd(C_map);
	/* Reading ends at the first empty line */
	uint32_t N_lines = 0;
	// The first pass only counts, since the --varresize choice needs the total before any line is
	// judged. The second pass reads exactly this many lines, so whatever follows an empty line is
	// ignored.
	char* S;
	while ((S = C_rd.next()) && *S) N_lines++;
	C_map.rewind();
	/* --varresize over the lines */
	std::vector<char> Ba_chosen = plinkVarResize(N_lines, S_fn);
	Xa_vrt.reserve(N_lines);
	Ba_filtVrt.reserve(N_lines);

	int N_autoCnt = getChrLayout().N_auto;
	bool B_noGdist = OPTION()->isAssigned("nogdist");
	bool B_noPos = OPTION()->isAssigned("nopos");
	// Chromosome and name are required, while distance and position each drop out with their
	// option: 4 columns by default, 3 with --nogdist or --nopos, 2 with both.
	size_t N_need = 2 + (B_noGdist ? 0 : 1) + (B_noPos ? 0 : 1);
	uint32_t N_kept = 0;
	std::string S_chr, S_gd, S_pos;
	xUnplaced X_unplaced;
	xNegPos X_negPos;
	for (uint32_t l = 0; l < N_lines; l++) {
		const char* p = C_rd.next();
		if (plinkCountFields(p, N_need) < N_need) {
			plinkWhere(S_fn, "MAP file", S_map.c_str(), l + 1);
			__halt_format(S_fn, INVL_FILE_INCMPL, "MAP", S_map.c_str(), (int)l + 1);
		}
		xVariant X_v;
		bool B_excl = false;
		plinkTakeField(p, S_chr);
		X_v.N_chr = readChromText(S_fn, "MAP file", S_map.c_str(), S_chr.c_str(), l + 1, X_unplaced);
		// A chromosome code of -1 passes neither --autoonly nor --sexonly. With 22 autosomes, code
		// 23 is dropped by the first and kept by the second, while code 0 is kept by the first and
		// dropped by the second.
		if (OPT_ENABLED(autoonly) && (X_v.N_chr == -1 || X_v.N_chr > N_autoCnt)) B_excl = true;
		if (OPT_ENABLED(sexonly) && (X_v.N_chr == -1 || X_v.N_chr <= N_autoCnt)) B_excl = true;
		plinkTakeField(p, X_v.S_name);
		if (!B_noGdist) {
			plinkTakeField(p, S_gd);
			X_v.R_gDist = parseTextGdist(S_fn, "MAP file", S_map.c_str(), S_gd.c_str(), l + 1);
		}
		if (!B_noPos) {
			plinkTakeField(p, S_pos);
			int64_t N_p = parseTextPos(S_fn, "MAP file", S_map.c_str(), S_pos.c_str(), X_v.S_name, l + 1, X_negPos);
			// A negative result excludes the variant and leaves N_pos unset, so the cast to
			// unsigned below only sees values of 0 or more.
			if (N_p < 0) B_excl = true;
			else X_v.N_pos = (uint32_t)N_p;
		}
		if (!Ba_chosen.empty() && !Ba_chosen[l]) B_excl = true;
		// The position filter runs only for variants that no earlier test has excluded.
		if (!B_excl && _filterVariantPosition(X_v)) B_excl = true;
		Ba_filtVrt.push_back(B_excl ? 1 : 0);
		if (B_excl) { X_v.giveBackTexts(); continue; }
		N_kept++;
		Xa_vrt.push_back(std::move(X_v));
	}
	// The totals of the two files are compared, not the kept counts, because a sample line holds
	// every variant whatever the selections are. A caller that passes no sample line skips the
	// check.
	if (S_line && N_lines != N_pedVrt) {
		__notice(1, S_fn, "MAP file [%s] has [%d] variant lines, PED file [%s] line [%llu] [%d] genotypes\n",
			S_map.c_str(), (int)N_lines, S_path, (unsigned long long)N_firstLine, (int)N_pedVrt);
		__halt_format(S_fn, INVL_NVRTMAP_W_NVRTPED, (int)N_lines, (int)N_pedVrt);
	}
	reportUnplaced(S_fn, X_unplaced);
	reportNegativePos(S_fn, "MAP file", S_map.c_str(), X_negPos);
	if (!N_lines) haltNoVariant(S_fn, "MAP file", S_map.c_str(), "no variant line");
	N_variantOrig = N_lines;
	N_variant = N_kept;
		__notice(1, S_fn, "Variant loaded [MAP format] [%d/%d] chosen\n", (int)N_kept, (int)N_lines);
}

/* ------------------------------------------------------------ sample lines */

/* Identifier and pedigree columns of a kept sample line, and its
 * phenotype; returns the cursor at the first genotype */
const char* cPlinkIO::_loadPED_head(char* S_line, uint32_t N_line, uint32_t N_samp, double* Ra_phe)
{
	// N_line counts sample lines of the file and N_samp counts kept rows. Xa_lineSamp goes by the
	// first; the founder flags, phenotypes and genotype rows go by the second.
	xSample* Xp_s = Xa_lineSamp[N_line];
	const char* p = S_line;
	// The pedigree columns were already interpreted during registration, so they are only stepped
	// over here.
	plinkSkipFields(p, plinkPedigreeColumns(X_pedCols, false));
	if (!Xp_s->Xp_pat && !Xp_s->Xp_mat) { Ba_isFounder[N_samp] = 1; N_founder++; }
	else Ba_isFounder[N_samp] = 0;
	Xp_s->N_idx = (int32_t)N_samp;
	Xa_sample.push_back(Xp_s);

	if (X_pedCols.B_nopheno || !Ra_phe) {
		if (Ra_phe) Ra_phe[N_samp] = KORVAN_NA_REAL;
		return p;
	}
	// NA is stored first, so the early returns below for an absent or missing phenotype need no
	// assignment of their own.
	Ra_phe[N_samp] = KORVAN_NA_REAL;
	if (!*p) return p;	/* no phenotype, no genotype: the count check names it */
	const char* e = fieldEnd(p);
	std::string S_ph(p, e - p);
	p = skipSep(e);
	const char* S_mis = OPT_STRING(mispheno) ? OPT_STRING(mispheno) : "-9";
	if (isMissingPhenoText(S_ph.c_str(), S_mis)) {
		__notice(1, "_loadPED_SNVmain", "Missing phenotype [%s] sample [%s:%s]\n", S_ph.c_str(),
			Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str());
		return p;
	}
	// Sp_end shows where the number stopped. For "1.7x" it points at the x, so the field is not a
	// whole number and the run halts below.
	char* Sp_end = NULL;
	double R_v = qz_str2dbl(S_ph.c_str(), &Sp_end);
	/* a number beyond any double ("1e999") is refused like text: the
	 * conversion would cap it at the largest one */
	bool B_whole = !*Sp_end && logicHasMantissa(S_ph.c_str(), Sp_end) && isFiniteReal(S_ph.c_str());
	// The case and control codes leave the phenotype type alone. A single other number, such as
	// 1.7, is stored further down and marks the whole phenotype as continuous.
	if (B_whole && (R_v == OPTION()->N_phenoCase || R_v == OPTION()->N_phenoCtrl)) {
		Ra_phe[N_samp] = R_v;
		return p;
	}
	if (!B_whole) {
		plinkWhere("_loadPED_SNVmain", "PED file", S_txtPath.c_str(), (uint64_t)N_txtLine0 + N_line + 1);
		__halt("_loadPED_SNVmain", "Phenotype [%s] for sample [%s] looks invalid", S_ph.c_str(),
			Xp_s->S_FIID.c_str());
	}
	Ra_phe[N_samp] = R_v;
	Ba_isContPheno[0] = 1;
	return p;
}

/* Error 46 with the file and line named first */
static void haltGenoCount(const char* S_fn, const char* S_path, uint64_t N_line, const xSample* Xp_s,
	uint32_t V, uint32_t K, uint32_t N_read, uint32_t N_stored)
{
	plinkWhere(S_fn, "PED/RAW file", S_path, N_line);
	__halt_format(S_fn, INVL_NVRTOFSAMPLE, Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str(), (int)V, (int)K,
		(int)N_read, (int)N_stored);
}

int cPlinkIO::_loadPED_SNVmain(char* S_line, uint32_t N_line, uint32_t N_samp, char B_raw,
	double* Ra_phe, std::vector<char>& Ba_sampFlt, std::vector<char>& Ba_vrtFlt, char* Ba_seen,
	void* Vp_allMiss)
{
	// Returns 1 for an excluded sample and 0 for a stored one; the caller moves to the next row
	// only on 0. RAW codes go straight into Na_data, while PED alleles go into Na_pairs and get
	// their codes in _convertPairs.
	const char* S_fn = "_loadPED_SNVmain";
	// This test must come before _loadPED_head, which adds the sample to Xa_sample and may count
	// it as a founder.
	if (Ba_sampFlt[N_line]) return 1;
	const char* p = _loadPED_head(S_line, N_line, N_samp, Ra_phe);
	xSample* Xp_s = Xa_lineSamp[N_line];
	uint64_t N_fileLine = (uint64_t)N_txtLine0 + N_line + 1;
	const uint32_t V = N_variantOrig, K = N_variant;
	const char* Ba_vf = Ba_vrtFlt.data();
	uint32_t N_read = 0, N_stored = 0;

	if (B_raw) {
		const char* S_mis = misGenoText();
		size_t N_misLen = strlen(S_mis);
		uint8_t* Na_row = Na_data[N_samp];
		uint32_t N_miss = 0;
		for (; N_read < V; N_read++) {
			p = skipSep(p);
			if (!*p) break;
			const char* e = fieldEnd(p);
			const char* q = p;
			uint32_t N_val = 0;
			while (q < e && *q >= '0' && *q <= '9') {
				// The value stops growing once it reaches 1000, so a long run of digits cannot
				// overflow: "99999" ends as 9999, which is still above 2 and therefore missing.
				if (N_val < 1000) N_val = N_val * 10 + (uint32_t)(*q - '0');
				q++;
			}
			uint8_t N_code;
			// An all-digit field is settled here and never compared with the missing text, so "0"
			// is genotype code 0 even though the default missing text is also "0". A larger number
			// such as 3 counts as missing.
			if (q == e && q > p) N_code = N_val <= 2 ? (uint8_t)N_val : KORVAN_MISGENO;
			else if ((size_t)(e - q) == N_misLen && !strncasecmp(q, S_mis, N_misLen))
				N_code = KORVAN_MISGENO;
			else {
				std::string S_t = plinkShow(p, e - p);
				__halt(S_fn, "Input [%s] looks like RAW file, but non-numeric character [%s] found in line [%d]!",
					S_txtPath.c_str(), S_t.c_str(), (int)N_fileLine);
			}
			p = e;
			// Columns of excluded variants are still checked and counted in N_read, but they take
			// no cell. N_stored therefore indexes both the row and Xa_vrt.
			if (Ba_vf[N_read]) continue;
			Na_row[N_stored] = N_code;
			if (N_code == KORVAN_MISGENO) {
				N_miss++;
				Xa_vrt[N_stored].N_nmiss++;
			}
			N_stored++;
		}
		// Fields beyond the expected count are tallied, so the error can report how many genotypes
		// the line really holds.
		uint32_t N_extra = plinkExtraGenotypes(p, true, 0);
		if (N_read != V || N_stored != K || N_extra)
			haltGenoCount(S_fn, S_txtPath.c_str(), N_fileLine, Xp_s, V, K, N_read + N_extra, N_stored + N_extra);
		N_missGeno += N_miss;
		/* The sample test on the line's own count */
		char N_before = Ba_filtSamp[N_samp];
		_sampleTest(Xp_s, N_samp, N_miss);
		// The sample is listed only if this very test excluded it and all its kept genotypes are
		// missing. Without the K test, a run with no kept variant would count 0 of 0 as all
		// missing.
		if (!N_before && Ba_filtSamp[N_samp] && K && N_miss == K) {
			cSink** Cp_out = (cSink**)Vp_allMiss;
			// The list is opened at the first such sample, so none is created when there is none.
			// The caller holds the pointer across lines and deletes the sink after the last one.
			if (!*Cp_out) {
				*Cp_out = openSink("allmiss.sample.lst", 0, SINK_TEXT);
				LOGoutput(S_fn, "Sample with all missing genotypes found, it will exported to [%s.allmiss.sample.lst]\n",
					OPT_STRING(out));
			}
			(*Cp_out)->fmt("%s\t%s\n", Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str());
		}
		return 0;
	}

	/* PED: one character per allele */
	char C_sep = sepAllele();
	bool B_consec = OPT_ENABLED(consecallele) != 0;
	uint16_t* Na_row = Na_pairs[N_samp];
	for (; N_read < V; N_read++) {
		p = skipSep(p);
		if (!*p) break;
		const char* S_a = p;
		unsigned char C1, C2;
		if (B_consec) {
			const char* e = fieldEnd(p);
			// With --consecallele a genotype is one field of exactly two characters, such as "AG";
			// a field of any other length is refused.
			if (e - p != 2) goto badAllele;
			C1 = (unsigned char)p[0];
			C2 = (unsigned char)p[1];
			p = e;
		} else {
			C1 = (unsigned char)*p++;
			// After the first allele comes either the separator or white space. With '/' both
			// "A/G" and "A G" are accepted, while "AT G" is refused because the T is neither.
			if (C_sep && *p == C_sep) p++;
			else if (*p && !isFieldSep(*p)) goto badAllele;
			p = skipSep(p);
			if (!*p) break;		/* half a genotype: the count check names it */
			S_a = p;
			C2 = (unsigned char)*p++;
			if (*p && !isFieldSep(*p)) goto badAllele;
		}
		// Alleles of excluded variants are checked for length but not marked as seen, so they have
		// no say in the coding detection.
		if (Ba_vf[N_read]) continue;
		// The upper 256 flags record the characters as written, the lower 256 their upper-case
		// form: an 'a' (97) sets entry 353 here and entry 65 below. The conversion needs the first
		// set to detect an allele written in both cases.
		Ba_seen[256 + C1] = 1;
		Ba_seen[256 + C2] = 1;
		if (C1 >= 'a' && C1 <= 'z') C1 -= 32;
		if (C2 >= 'a' && C2 <= 'z') C2 -= 32;
		Ba_seen[C1] = 1;
		Ba_seen[C2] = 1;
		// The first allele goes into the high byte: "A G" becomes 65 * 256 + 71 = 16711. The
		// conversion unpacks the pair in the same order.
		Na_row[N_stored++] = (uint16_t)((C1 << 8) | C2);
		continue;
	badAllele:
		{
			const char* e = fieldEnd(S_a);
			std::string S_t = plinkShow(S_a, e - S_a);
			plinkWhere(S_fn, "PED file", S_txtPath.c_str(), N_fileLine);
			__halt_format(S_fn, INVL_ALLELEFORMAT, (int)N_stored + 1, (int)N_samp, S_t.c_str());
		}
	}
	uint32_t N_extra = plinkExtraGenotypes(p, B_consec, C_sep);
	if (N_read != V || N_stored != K || N_extra)
		haltGenoCount(S_fn, S_txtPath.c_str(), N_fileLine, Xp_s, V, K, N_read + N_extra, N_stored + N_extra);
	return 0;
}

/* Code of one allele text under --indel: '1' or '2' for the variant's
 * registered texts (registered in order of appearance), 0 for a third */
static char indelCode(xVariant& X_v, const char* S_a, size_t N_len)
{
	// Texts match only when their lengths are equal, and letter case is ignored, so "at" is the
	// same allele as "AT".
	auto same = [S_a, N_len](const std::string& S_t) {
		return S_t.size() == N_len && !strncasecmp(S_t.data(), S_a, N_len);
	};
	// Known texts are tried before a free slot is filled, and an empty text marks a free slot.
	// Meeting "A", "AT", "a" and "G" in turn gives '1', '2', '1' and then 0.
	if (!X_v.S_indel1.empty() && same(X_v.S_indel1)) return '1';
	if (!X_v.S_indel2.empty() && same(X_v.S_indel2)) return '2';
	if (X_v.S_indel1.empty()) { X_v.S_indel1.assign(S_a, N_len); return '1'; }
	if (X_v.S_indel2.empty()) { X_v.S_indel2.assign(S_a, N_len); return '2'; }
	// Once the mark is set, the conversion skips the variant and stores missing for every sample,
	// so the 0 returned here is never read as an allele.
	X_v.B_multi = 1;
	return 0;
}

/* One genotype of two allele texts under --indel into its code pair; the
 * first characters are marked as seen */
uint16_t plinkIndelPair(xVariant& X_v, const char* S_a1, size_t N_l1, const char* S_a2, size_t N_l2,
	char* Ba_seen, uint64_t N_line, const char* S_kind, const char* S_path)
{
	Ba_seen[(unsigned char)S_a1[0]] = 1;
	Ba_seen[(unsigned char)S_a2[0]] = 1;
	const char* S_mis = misGenoText();
	size_t N_ml = strlen(S_mis);
	bool B_m1 = N_l1 == N_ml && !strncasecmp(S_a1, S_mis, N_ml);
	bool B_m2 = N_l2 == N_ml && !strncasecmp(S_a2, S_mis, N_ml);
	// A missing genotype becomes the pair '0','0' whatever the --misgeno text is, because the
	// conversion takes '0' as the missing character under --indel.
	if (B_m1 && B_m2) return (uint16_t)(('0' << 8) | '0');
	if (B_m1 || B_m2) {
		plinkWhere("_indelSub", S_kind, S_path, N_line);
		__halt_format("_indelSub", CANT_ONEALLELE_MISSING, X_v.S_name.c_str(), (int)N_line);
	}
	// These two calls must stay separate statements in this order, because each may register a
	// text. For a new variant, "AT A" makes AT '1' and A '2'.
	char C1 = indelCode(X_v, S_a1, N_l1);
	char C2 = indelCode(X_v, S_a2, N_l2);
	return (uint16_t)(((unsigned char)C1 << 8) | (unsigned char)C2);
}

int cPlinkIO::_loadPED_INDELmain(char* S_line, uint32_t N_line, uint32_t N_samp, char B_raw,
	double* Ra_phe, std::vector<char>& Ba_sampFlt, std::vector<char>& Ba_vrtFlt, char* Ba_seen,
	void* Vp_allMiss)
{
	(void)B_raw;
	(void)Vp_allMiss;
	// Same return value and row rules as _loadPED_SNVmain, but alleles may have any length. The
	// RAW flag plays no part because _loadPED halts when --indel meets a RAW file.
	const char* S_fn = "_loadPED_INDELmain";
	if (Ba_sampFlt[N_line]) return 1;
	const char* p = _loadPED_head(S_line, N_line, N_samp, Ra_phe);
	xSample* Xp_s = Xa_lineSamp[N_line];
	uint64_t N_fileLine = (uint64_t)N_txtLine0 + N_line + 1;
	const uint32_t V = N_variantOrig, K = N_variant;
	char C_sep = sepAllele();
	uint16_t* Na_row = Na_pairs[N_samp];
	uint32_t N_read = 0, N_stored = 0;
	for (; N_read < V; N_read++) {
		p = skipSep(p);
		if (!*p) break;
		const char* S_a1 = p;
		while (*p && !isFieldSep(*p) && (!C_sep || *p != C_sep)) p++;
		size_t N_l1 = p - S_a1;
		if (C_sep && *p == C_sep) p++;
		p = skipSep(p);
		if (!*p) break;
		const char* S_a2 = p;
		// The second allele runs to the end of the field, so a further separator stays inside it:
		// "A/T/G" with '/' gives "A" and "T/G".
		p = fieldEnd(p);
		size_t N_l2 = p - S_a2;
		if (Ba_vrtFlt[N_read]) continue;
		// Only the first allele can be empty, as in "/A", because the loop has already ended if
		// nothing follows it.
		if (!N_l1) {
			plinkWhere(S_fn, "PED file", S_txtPath.c_str(), N_fileLine);
			__halt_format(S_fn, INVL_ALLELEFORMAT, (int)N_stored + 1, (int)N_samp, "");
		}
		Na_row[N_stored] = plinkIndelPair(Xa_vrt[N_stored], S_a1, N_l1, S_a2, N_l2, Ba_seen, N_fileLine,
			"PED file", S_txtPath.c_str());
		N_stored++;
	}
	uint32_t N_extra = plinkExtraGenotypes(p, false, C_sep);
	if (N_read != V || N_stored != K || N_extra)
		haltGenoCount(S_fn, S_txtPath.c_str(), N_fileLine, Xp_s, V, K, N_read + N_extra, N_stored + N_extra);
	return 0;
}

/* -------------------------------------------------------------- the load */

void cPlinkIO::_loadPED(const char* S_inPath)
{
	/* The file as given, else with ".ped" appended */
	std::string S_path(S_inPath);
	cStrFile C_ped(S_path.c_str(), "PED/RAW file", 1);
	// The first open may fail without ending the run, which leaves room for the second try. S_path
	// then holds the name that really opened, and later messages use it.
	if (C_ped.isFailed()) {
		S_path += ".ped";
		C_ped.open(S_path.c_str(), "PED/RAW file", 0);
	}
	/* read twice (the variant count, then the samples) */
	refuseUnrewindable(S_path.c_str());
	S_txtPath = S_path;
	cPlinkLines C_rd(C_ped);

	/* --nskip, then the first line */
	uint32_t N_skip = OPTION()->isAssigned("nskip") && OPT_NUMBER(nskip) > 0 ? (uint32_t)OPT_NUMBER(nskip) : 0;
	for (uint32_t k = 0; k < N_skip; k++)
		if (!C_rd.next()) __halt_format("_loadPED_init", NULL_PEDCONTENTS, S_path.c_str());
	char* S_first = C_rd.next();
	if (!S_first) __halt_format("_loadPED_init", NULL_PEDCONTENTS, S_path.c_str());

	/* RAW or PED */
	const char* p = skipSep(S_first);
	const char* e = fieldEnd(p);
	const char* S_head = (X_pedCols.B_nofid || OPTION()->isAssigned("sepid")) ? "IID" : "FID";
	// The first field must equal the header word exactly, in length and in case. The word is IID
	// instead of FID when the family column is absent or --sepid is given.
	char B_raw = (size_t)(e - p) == strlen(S_head) && !strncmp(p, S_head, e - p);
	const char* S_rest = skipSep(e);
	if (!*S_rest) __halt_format("_loadPED_init", INVL_PLINK_INPUT, S_path.c_str());
	if (B_raw) {
		__notice(1, "_loadPED_init", "Input file is RAW file of PLINK\n");
		__notice(1, "_loadPED_init", "All variants will treated as autosomal variants\n");
		if (OPTION()->isAssigned("incrange") || OPTION()->isAssigned("filrange"))
			__notice(1, "_loadPED_init",
				"--incrange and --filrange will be ignored since RAW file does not have range info\n");
		N_rangeMode = 0;
		if (OPT_ENABLED(indel))
			__halt_format("_loadPED_init", CANT_OPT_W_SOMESTATE, "--indel", "input is PLINK RAW format");
		if (Na_acgt)
			__halt_format("_loadPED_init", CANT_OPT_W_SOMESTATE, "--acgt", "input is PLINK RAW format");
	}
	N_txtLine0 = N_skip + (B_raw ? 1 : 0);

		_loadPED_countVariant(S_path.c_str(), B_raw, S_rest);

	/* First pass: registration */
	auto startOfSamples = [&]() {
		// Both passes start through this step, so line l of the second pass is the line that
		// registration stored at Xa_lineSamp[l].
		C_ped.rewind();
		for (uint32_t k = 0; k < N_txtLine0; k++) C_rd.next();
	};
	startOfSamples();
	size_t N_need = plinkPedigreeColumns(X_pedCols, false);
	char* S;
	uint32_t N_lines = 0;
	while ((S = C_rd.next())) {
		uint64_t N_fileLine = (uint64_t)N_txtLine0 + N_lines + 1;
		if (isBlankLine(S)) {
			// Blank lines are accepted only at the end of the file; one followed by more content
			// halts the run.
			if (plinkRestBlank(C_rd)) break;
			plinkWhere("_loadPED", "PED/RAW file", S_path.c_str(), N_fileLine);
			__halt_format("_loadPED", INVL_FILE_INCMPL, B_raw ? "RAW" : "PED", S_path.c_str(), (int)N_fileLine);
		}
		if (plinkCountFields(S, N_need) < N_need) {
			plinkWhere("_loadPED", "PED/RAW file", S_path.c_str(), N_fileLine);
			__halt_format("_loadPED", INVL_FILE_INCMPL, B_raw ? "RAW" : "PED", S_path.c_str(), (int)N_fileLine);
		}
		if (OPT_ENABLED(verbose))
			__notice(0, NULL, "[%d/%d] samples chosen/found...\r", (int)N_sample, (int)N_lines);
		/* Registration reads the pedigree columns only: the genotypes are
		 * cut off so that they are not copied */
		const char* Sp_end = S;
		plinkSkipFields(Sp_end, N_need);
		// Sp_end is a pointer to const, so the cut is written through S. Nothing is lost, because
		// the second pass reads the line again in full.
		S[Sp_end - S] = '\0';
		Xa_lineSamp.push_back(_loadRealTimeFamData(S, N_lines, S_path.c_str(), N_fileLine));
		N_lines++;
	}
	N_sampOrig = N_lines;
	__notice(1, "_loadPED", "Sample loaded [PED format] [%d/%d] chosen\n", (int)N_sample, (int)N_lines);
	_registMissingFounder();

	/* File-order flags aside, buffers */
	std::vector<char> Ba_sampFlt(Ba_filtSamp), Ba_vrtFlt(Ba_filtVrt);
	// From here on these flags go by kept rows and kept variants, not by file position. With 5
	// lines and 2 excluded, the copy above keeps 5 entries while this vector gets 3, so the copies
	// must be taken first.
	Ba_filtSamp.assign(N_sample, 0);
	Ba_filtVrt.assign(N_variant, 0);
	_initMemories(0);
	std::vector<uint16_t*> Na_pairRows;
	uint16_t* Na_pairBlock = B_raw ? NULL : plinkAllocPairs(N_sample, N_variant, Na_pairRows, "_loadPED");
	// Na_pairs borrows the local row table, which must stay alive until _convertPairs has used it
	// and cleared the pointer.
	if (!B_raw) Na_pairs = Na_pairRows.data();

	/* Second pass: parsing */
	startOfSamples();
	std::vector<char> Ba_seen(512, 0);
	cSink* Cp_allMiss = NULL;
	N_founder = 0;
	// For RAW the parser adds to this total line by line; for PED the conversion sets it afresh.
	N_missGeno = 0;
	uint32_t N_j = 0;
	bool B_indel = OPT_ENABLED(indel) != 0;
	for (uint32_t l = 0; l < N_lines; l++) {
		// The first pass found N_lines lines, so an earlier end here means the second read did not
		// yield the same content.
		if (!(S = C_rd.next()))
			__halt_format("_loadPED", INVL_EOF_LINE, "PED/RAW file", S_path.c_str(), (int)N_lines,
				(int)(N_txtLine0 + l + 1));
		int N_r = B_indel ?
			_loadPED_INDELmain(S, l, N_j, B_raw, Ra_pheno ? Ra_pheno[0] : NULL, Ba_sampFlt, Ba_vrtFlt,
				Ba_seen.data(), &Cp_allMiss) :
			_loadPED_SNVmain(S, l, N_j, B_raw, Ra_pheno ? Ra_pheno[0] : NULL, Ba_sampFlt, Ba_vrtFlt,
				Ba_seen.data(), &Cp_allMiss);
		// An excluded line leaves N_j where it is, so the kept samples fill the rows without gaps.
		if (N_r) continue;
		N_j++;
		if (N_j % 10 == 0) __notice(0, NULL, "%d samples retrieved\r", (int)N_j);
	}
	delete Cp_allMiss;
	C_ped.close();
	__notice(1, "_loadPED", "%d samples retrieved\n", (int)N_sample);

	/* Coding, conversion, exclusions, the sample test */
	if (!B_raw) {
		// The conversion has to wait for the last line, because the coding is judged from the
		// characters of the whole file. It reads the pair block, which is why that is freed only
		// afterwards.
		_convertPairs(Ba_seen.data(), "allelic.excl.lst", true);
		free(Na_pairBlock);
	}
	// Without a phenotype column, parsing has filled the first phenotype row with NA. The matrix
	// can be dropped only now, because _loadPED_head writes to it for every kept sample.
	if (X_pedCols.B_nopheno && Ra_pheno) {
		deallocMatrix(Ra_pheno, N_pheno, (void*)1);
		Ra_pheno = NULL;
		N_pheno = 0;
	}
}

} // namespace PRAXEL
