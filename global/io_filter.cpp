// Selection state of the dataset: the options that decide, before a reader
// loads a line, which chromosomes, variants and samples are used, how allele
// letters translate, and which samples are nullified; and the decisions the
// readers ask for while loading (variant position filter, sample filter,
// allele-pair decoding).
//
// Every list option takes a file or, when the value does not open as a
// file, the list itself written inline with commas.  Every problem found in
// an option or a list file is fatal and names the file and line.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/instream.h"
#include "utils/chrom.h"
#include "utils/regex.h"
#include "input/loader.h"
#include "utils/util.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* Number of chromosome codes of the species (at least one slot) */
static int nChrCodes()
{
	int N = getChrLayout().N_chr;
	return N > 0 ? N : 1;
}

// Builds S_out from S_path with its extension replaced by S_ext, where N_cnt is the number of
// dot-separated parts to replace. With S_ext "map", "data.ped" gives "data.map", and "a.b.ped"
// with N_cnt 2 gives "a.map". S_path is left unchanged.
void otherExt(const char* S_path, const char* S_ext, char* S_out, size_t N_outSz, int N_cnt)
{
	size_t N_len = strlen(S_path);
	/* Position of the "." that starts the replaced part; a path without any
	 * "." gets the extension appended */
	const char* Sp_dot = strrchr(S_path, '.');
	/* A dot inside a folder name is no extension */
	const char* Sp_slash = strrchr(S_path, '/');
	if (Sp_dot && Sp_slash && Sp_dot < Sp_slash) Sp_dot = NULL;
	// A trailing ".gz" counts together with the extension before it, so "data.ped.gz" becomes
	// "data.map" rather than "data.ped.map". A plain "data.gz" has no earlier dot and loses just
	// the ".gz".
	if (Sp_dot && !strcasecmp(Sp_dot + 1, "gz")) {
		const char* Sp_p = Sp_dot;
		const char* Sp_prev = NULL;
		for (const char* q = S_path; q < Sp_p; q++) if (*q == '.') Sp_prev = q;
		if (Sp_prev && (!Sp_slash || Sp_prev > Sp_slash)) Sp_dot = Sp_prev;
	}
	// Each further part moves the cut one dot to the left, stopping at the file name's first dot
	// so that the folder part stays whole.
	for (int k = 1; Sp_dot && k < N_cnt; k++) {
		const char* Sp_prev = NULL;
		for (const char* q = S_path; q < Sp_dot; q++) if (*q == '.') Sp_prev = q;
		if (!Sp_prev || (Sp_slash && Sp_prev < Sp_slash)) break;
		Sp_dot = Sp_prev;
	}
	size_t N_keep = Sp_dot ? (size_t)(Sp_dot - S_path) : N_len;
	// The 2 covers the added dot and the terminating NUL. This test has to come before the copies,
	// which do no checking of their own.
	if (N_keep + strlen(S_ext) + 2 > N_outSz)
		__halt("otherExt", "Path [%s] is too long", S_path);
	memcpy(S_out, S_path, N_keep);
	S_out[N_keep] = '.';
	strcpy(S_out + N_keep + 1, S_ext);
}

void releaseRegexList(std::vector<TRex*>& Xa_list)
{
	// The list owns its compiled patterns. Clearing it after freeing them keeps dangling pointers
	// from being matched or freed again.
	for (TRex* Xp : Xa_list) trex_free(Xp);
	Xa_list.clear();
}

/* Position filter of one variant; nonzero leaves it out */
int cIO::_filterVariantPosition(xVariant& X_vrt)
{
	// A chromosome is marked as seen only for a variant that passes, so Ba_chrSeen describes the
	// kept variants and not all those read.
	if (_variantPositionOut(X_vrt)) return 1;
	_markChrSeen(X_vrt.N_chr);
	return 0;
}

/* Mark the chromosome as present; the last slot is for unplaced
 * variants */
void cIO::_markChrSeen(int N_chr)
{
	// Ba_chrSeen has one slot more than Ba_chrSel. Code k uses slot k - 1, and whatever falls
	// outside 1 to the number of codes shares the last slot.
	if (N_chr >= 1 && N_chr <= (int)Ba_chrSel.size()) Ba_chrSeen[N_chr - 1] = 1;
	else Ba_chrSeen[Ba_chrSeen.size() - 1] = 1;
}

// The filters combine as a logical AND: the first one that rejects the variant returns 1, and 0
// means that it passed them all. Nothing is recorded here, so the test can be repeated without
// side effects.
int cIO::_variantPositionOut(const xVariant& X_vrt) const
{
	int N_chr = X_vrt.N_chr;

	/* Range list */
	if (N_rangeMode) {
		// Both range ends are inclusive. A chromosome code outside the table matches no range, so
		// removal mode (1) keeps such a variant here and selection mode (2) drops it.
		bool B_in = false;
		if (N_chr >= 0 && N_chr < (int)Xa_rangeByChr.size())
			for (const _xRange& X_r : Xa_rangeByChr[N_chr])
				if (X_r.N_start <= X_vrt.N_pos && X_r.N_end >= X_vrt.N_pos) {
					B_in = true;
					break;
				}
		if (N_rangeMode == 1) { if (B_in) return 1; }
		else if (N_rangeMode == 2) { if (!B_in) return 1; }
		else __halt("_filterVariantPosition", "SYSERR : Invalid range filtering option [%d]",
			(int)N_rangeMode);
	}

	/* Genetic distance */
	if (B_optIncGdist && !isInRange(OPT_RANGE(incgdist), X_vrt.R_gDist))
		return 1;
	// This is the reverse of the test above: a distance inside the range is dropped. Both options
	// may be set, and then both tests must pass.
	if (B_optFilGdist && isInRange(OPT_RANGE(filgdist), X_vrt.R_gDist))
		return 1;

	/* Variant list */
	if (N_vrtListMode) {
		// Regex mode looks through the compiled patterns until one matches; otherwise the name
		// must be in the set exactly. _initFilterings and its loaders fill just one of the two
		// containers.
		bool B_listed = false;
		if (OPT_ENABLED(regex)) {
			for (TRex* Xp : Xa_vrtRegex)
				if (trex_match(Xp, X_vrt.S_name.c_str())) { B_listed = true; break; }
		} else
			B_listed = Sh_vrtList.count(X_vrt.S_name) != 0;
		// Mode 1 treats the list as names to remove, mode 2 as the names to keep. In mode 2 an
		// empty list therefore leaves out every variant.
		if (N_vrtListMode == 1 && B_listed) return 1;
		if (N_vrtListMode == 2 && !B_listed) return 1;
	}

	/* Chromosome: --chr names chromosomes of the layout, so an unplaced
	 * variant (code 0) and a contig (no code) are never among them */
	if (N_chr >= 1) {
		// Ba_chrSel is indexed by code - 1. It holds all ones when --chr is not given, so this
		// test then rejects only codes beyond the layout.
		if (N_chr > (int)Ba_chrSel.size() || !Ba_chrSel[N_chr - 1]) return 1;
	} else if (B_optChr)
		return 1;
	// A result of -1 from getChrAuto is read as "not an autosome"; the two options test it in
	// opposite directions, and --autoonly is looked at first.
	if (OPT_ENABLED(autoonly)) {
		if (getChrAuto(N_chr) == -1) return 1;
	} else if (OPT_ENABLED(sexonly)) {
		if (getChrAuto(N_chr) != -1) return 1;
	}
	return 0;
}

/* Translates one allele character through the --acgt table */
static char transAllele(const char* Na_tbl, char C_al, const xVariant& X_vrt)
{
	// The table has 128 entries, so a byte of 128 or above must not index it. Such a byte is
	// treated like a character without an entry and ends the run.
	char C_t = ((unsigned char)C_al < 128) ? Na_tbl[(unsigned char)C_al] : 0;
	if (!C_t)
		__halt("getDiploid", "Character [%c] in variant [%s] is not in --acgt", C_al,
			X_vrt.S_name.c_str());
	return C_t;
}

/* Registers one allele; returns its count (0/1) or -4 for a third allele */
static int registAllele(xVariant& X_vrt, const char* S_al, const char* Na_tbl)
{
	// Alleles take their slots in the order they are first seen: the first gets code 0, the second
	// code 1. Reading A G into an empty variant stores A and G and returns 0 and 1; a later G G
	// returns 1 twice. The slots stay in X_vrt from one sample to the next, so the coding depends
	// on reading order.
	if (OPT_ENABLED(indel)) {
		std::string S_t(S_al);
		if (Na_tbl) for (char& c : S_t) c = transAllele(Na_tbl, c, X_vrt);
		if (!X_vrt.S_indel1.empty() && X_vrt.S_indel1 == S_t) return 0;
		if (!X_vrt.S_indel2.empty() && X_vrt.S_indel2 == S_t) return 1;
		if (X_vrt.S_indel1.empty()) { X_vrt.S_indel1 = S_t; return 0; }
		if (X_vrt.S_indel2.empty()) { X_vrt.S_indel2 = S_t; return 1; }
		return -4;
	}
	// Without --indel one character is the whole allele, and a zero al1 or al2 marks a free slot.
	char C_a = S_al[0];
	if (Na_tbl) C_a = transAllele(Na_tbl, C_a, X_vrt);
	if (X_vrt.al1 && X_vrt.al1 == C_a) return 0;
	if (X_vrt.al2 && X_vrt.al2 == C_a) return 1;
	if (!X_vrt.al1) { X_vrt.al1 = C_a; return 0; }
	if (!X_vrt.al2) { X_vrt.al2 = C_a; return 1; }
	return -4;
}

// Reads one genotype and returns how many copies of the second-seen allele it has (0 to 2).
// Negative results are -1 for a missing or cut-off field, -2 for an allele of wrong length, -3 for
// one missing allele, -4 for a third allele and -9 for both missing. *Sp_next receives the place
// to continue from, or NULL when the text ran out. The text is cut in place, so a line cannot be
// parsed twice from the same buffer.
int cIO::getDiploid(xVariant& X_vrt, char* Sp_geno, char** Sp_next)
{
	const char* S_mis = OPTION()->isAssigned("misgeno") && OPT_STRING(misgeno) ?
		OPT_STRING(misgeno) : "0";
	char C_sep = OPTION()->isAssigned("sepallele") && OPT_STRING(sepallele) ?
		OPT_STRING(sepallele)[0] : 0;
	const char* Na_tbl = Na_acgt;
	// --varsubset limits the letter translation to the variants it lists; with an empty subset,
	// translation applies to all of them.
	if (Na_tbl && Sh_vrtSubset.size() && !Sh_vrtSubset.count(X_vrt.S_name)) Na_tbl = NULL;

	if (!Sp_geno) { *Sp_next = NULL; return -1; }
	char S_a1buf[3] = { 0, 0, 0 };
	char* S_a1;
	char* S_a2;
	// Both alleles stand in one field, such as "AG". The first letter is copied to a small buffer
	// so that it ends in its own NUL, and the rest of the field serves as the second allele. A
	// one-letter field leaves that rest empty, which the length check below rejects when --indel
	// is off.
	if (OPT_ENABLED(consecallele)) {
		char* S_f = cutField(Sp_geno, Sp_next);
		if (strlen(S_f) > 2) return -2;
		if (!S_f[0]) return -1;
		S_a1buf[0] = S_f[0];
		S_a1 = S_a1buf;
		S_a2 = S_f + 1;
	} else {
		char* p = Sp_geno;
		// The first allele ends at a blank, a tab or the --sepallele character, so with "/" as
		// separator "A/G" splits into A and G.
		while (*p && *p != ' ' && *p != '\t' && (!C_sep || *p != C_sep) &&
			*p != '\r' && *p != '\n') p++;
		// The line ended before a second allele could start, so there is no complete genotype and
		// nothing to continue from.
		if (!*p || *p == '\r' || *p == '\n') { *Sp_next = NULL; return -1; }
		*p = '\0';
		S_a1 = Sp_geno;
		p++;
		while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
		if (!*p) { *Sp_next = NULL; return -1; }
		S_a2 = cutField(p, Sp_next);
	}
	bool B_indel = OPT_ENABLED(indel) != 0;
	if (!B_indel && (strlen(S_a1) != 1 || strlen(S_a2) != 1)) return -2;
	// With --indel the whole allele must equal the missing code; otherwise alleles are single
	// characters and the code's first character decides.
	bool B_m1 = B_indel ? !strcmp(S_a1, S_mis) : S_a1[0] == S_mis[0];
	bool B_m2 = B_indel ? !strcmp(S_a2, S_mis) : S_a2[0] == S_mis[0];
	// Missing alleles are sorted out before registAllele, so the missing code never takes an
	// allele slot and does not need an entry in the --acgt table.
	if (B_m1 && B_m2) return -9;
	if (B_m1 || B_m2) return -3;
	// Both alleles are registered before either result is checked, so the second one can still
	// claim a free slot.
	int N_c1 = registAllele(X_vrt, S_a1, Na_tbl);
	int N_c2 = registAllele(X_vrt, S_a2, Na_tbl);
	// A third allele makes this genotype unusable and also flags the variant itself through
	// B_multi, which stays set for the samples that follow.
	if (N_c1 < 0 || N_c2 < 0) {
		X_vrt.B_multi = 1;
		return -4;
	}
	return N_c1 + N_c2;
}

/* ---- Chromosome selection ---- */

static int chrCodeOrHalt(const char* S_name)
{
	return getChr(S_name);
}

static void selectChromosomes(std::vector<char>& Ba_sel)
{
	int N_codes = nChrCodes();
	Ba_sel.assign(N_codes, 0);
	// Without --chr every chromosome is selected and the conflict checks below are skipped;
	// _variantPositionOut then applies --autoonly and --sexonly to each variant.
	if (!OPTION()->isAssigned("chr")) {
		Ba_sel.assign(N_codes, 1);
		return;
	}
	std::string S_val(OPT_STRING(chr));
	size_t N_st = 0;
	// Items are single names or ranges: "1,3-5" sets entries 0, 2, 3 and 4. The loop leaves at the
	// item that has no comma after it, so an empty item after a trailing comma is still looked up
	// as a name.
	while (N_st <= S_val.size()) {
		size_t N_c = S_val.find(',', N_st);
		std::string S_item = S_val.substr(N_st, N_c == std::string::npos ? std::string::npos : N_c - N_st);
		size_t N_h = S_item.find('-');
		if (N_h == std::string::npos) {
			int N_code = chrCodeOrHalt(S_item.c_str());
			if (N_code < 1 || N_code > N_codes)
				__halt("_initFilterings", "[%s] is invalid chromosome definition", S_item.c_str());
			Ba_sel[N_code - 1] = 1;
		} else {
			std::string S_a = S_item.substr(0, N_h), S_b = S_item.substr(N_h + 1);
			int N_a = chrCodeOrHalt(S_a.c_str()), N_b = chrCodeOrHalt(S_b.c_str());
			if (N_a < 1 || N_a > N_codes || N_b < 1 || N_b > N_codes)
				__halt("_initFilterings", "[%s-%s] is invalid chromosome definition",
					S_a.c_str(), S_b.c_str());
			for (int k = N_a; k <= N_b; k++) Ba_sel[k - 1] = 1;
		}
		if (N_c == std::string::npos) break;
		N_st = N_c + 1;
	}
	// Codes 1 to N_auto are the autosomes and higher ones are not. With 22 autosomes, --chr 22-23
	// together with --autoonly stops the run because of code 23.
	int N_auto = getChrLayout().N_auto;
	if (OPT_ENABLED(autoonly))
		for (int k = N_auto + 1; k <= N_codes; k++)
			if (Ba_sel[k - 1])
				__halt_format("_initFilterings", CANT_DO_W_SOMEOPT,
					"Non-autosome selection with --chr", "--autoonly");
	if (OPT_ENABLED(sexonly))
		for (int k = 1; k <= N_auto && k <= N_codes; k++)
			if (Ba_sel[k - 1])
				__halt_format("_initFilterings", CANT_DO_W_SOMEOPT,
					"Autosome selection with --chr", "--sexonly");
	__notice(1, NULL, "Following chromosomes will included :");
	for (int k = 1; k <= N_codes; k++)
		if (Ba_sel[k - 1]) __notice(1, NULL, " chr%s", getChrName2(k));
	__notice(1, NULL, "\n");
}

/* Reads the next line of a list file; NULL at the end */
static char* nextLine(cInStream& C_f, char* S_buf, uint32_t N_sz)
{
	return C_f.gets(S_buf, N_sz);
}

void cIO::_takeReaderArgs(const xReaderArgs* Xp_args)
{
	// A null argument or null member leaves the present setting as it is. _initFilterings writes
	// the same two structures, so what is taken here lasts only if that method does not run
	// afterwards.
	if (!Xp_args) return;
	if (Xp_args->Xp_comp) X_comp = *Xp_args->Xp_comp;
	if (Xp_args->Xp_ped) X_pedCols = *Xp_args->Xp_ped;
}

void cIO::_initFilterings()
{
	// Mode 0 means that no list is in force. The loaders called further down set 1 for removal or
	// 2 for selection, so this reset has to come before them.
	N_sampListMode = N_vrtListMode = N_rangeMode = 0;
	B_optIncGdist = OPTION()->isAssigned("incgdist");
	B_optFilGdist = OPTION()->isAssigned("filgdist");
	B_optChr = OPTION()->isAssigned("chr");
	B_optSepid = OPTION()->isAssigned("sepid");
	X_pedCols.B_nofid = OPT_ENABLED(nofid) != 0;
	X_pedCols.B_noparent = OPT_ENABLED(noparent) != 0;
	X_pedCols.B_nosex = OPT_ENABLED(nosex) != 0;
	X_pedCols.B_nopheno = OPT_ENABLED(nopheno) != 0;
	X_comp.B_fam = OPTION()->isAssigned("fam");
	X_comp.B_bim = OPTION()->isAssigned("bim");
	X_comp.B_map = OPTION()->isAssigned("map");
	// A null option value becomes an empty string, because a std::string must not be assigned from
	// a null pointer.
	X_comp.S_fam = X_comp.B_fam && OPT_STRING(fam) ? OPT_STRING(fam) : "";
	X_comp.S_bim = X_comp.B_bim && OPT_STRING(bim) ? OPT_STRING(bim) : "";
	X_comp.S_map = X_comp.B_map && OPT_STRING(map) ? OPT_STRING(map) : "";
	S_optMisParent = OPTION()->isAssigned("misparent") && OPT_STRING(misparent) ? OPT_STRING(misparent) : "0";
	int N_codes = nChrCodes();
	// One slot per chromosome code plus a last one for variants without a usable code, as
	// _markChrSeen expects.
	Ba_chrSeen.assign(N_codes + 1, 0);

	/* Chromosomes */
	selectChromosomes(Ba_chrSel);

	/* --varsubset */
	if (OPTION()->isAssigned("varsubset")) {
		cInFile C_f(OPT_STRING(varsubset), "Variants subset file");
		char S_buf[1024];
		int N_line = 0;
		while (nextLine(C_f, S_buf, sizeof(S_buf))) {
			N_line++;
			char* Sp_n = NULL;
			char* S_w = cutField(S_buf, &Sp_n);
			// A blank line is an error unless --passemptyline is on; either way it adds no empty
			// name to the subset.
			if (!S_w[0]) {
				if (OPT_ENABLED(passemptyline)) continue;
				__halt("_initFilterings", "Line [%d] of variant subset file [%s] is invalid!",
					N_line, OPT_STRING(varsubset));
			}
			Sh_vrtSubset.insert(S_w);
		}
	}

	/* --flip: its value is this dataset's --acgt table, in place of one
	 * given.  The option itself is left as given: every fileset a merge
	 * reads builds its own table from the same two options */
	std::string S_acgt;
	bool B_acgt = OPTION()->isAssigned("acgt");
	if (B_acgt) S_acgt = OPT_STRING(acgt);
	if (OPTION()->isAssigned("flip")) {
		const char* S_f = OPT_STRING(flip);
		if (strlen(S_f) != 4)
			__halt("_initFilterings", "--flip value must be four characters, but the value is [%s]!", S_f);
		S_acgt = S_f;
		B_acgt = true;
		LOGnote("_initFilterings", "--flip assigned [A->%c, C->%c, G->%c, T->%c]\n",
			S_f[0], S_f[1], S_f[2], S_f[3]);
	}

	/* Allele letters */
	if (Na_acgt) { free(Na_acgt); Na_acgt = NULL; }
	// The value lists the input characters that stand for A, C, G and T, in that order. "TGCA"
	// therefore turns T into A, G into C, C into G and A into T, which is the complementary
	// strand.
	if (B_acgt) {
		if (S_acgt.size() != 4)
			__halt("_initFilterings", "Invalid --acgt definition, must be 4 ascii characters!");
		for (char c : S_acgt)
			if ((unsigned char)c >= 128)
				__halt("_initFilterings", "Invalid --acgt definition, must be ascii character!");
		// calloc leaves unused entries at 0, and transAllele relies on that to recognise a
		// character without a translation.
		Na_acgt = (char*)calloc(128, 1);
		Na_acgt[(int)S_acgt[0]] = 'A';
		// A nonzero entry means that an earlier letter already uses this character. Each check
		// must come before its assignment, which would otherwise overwrite the earlier letter.
		if (Na_acgt[(int)S_acgt[1]])
			__halt("_initFilterings", "C[%c] duplicates A in --acgt", S_acgt[1]);
		Na_acgt[(int)S_acgt[1]] = 'C';
		if (Na_acgt[(int)S_acgt[2]])
			__halt("_initFilterings", "G[%c] duplicates %c in --acgt", S_acgt[2],
				Na_acgt[(int)S_acgt[2]]);
		Na_acgt[(int)S_acgt[2]] = 'G';
		if (Na_acgt[(int)S_acgt[3]])
			__halt("_initFilterings", "T[%c] duplicates %c in --acgt", S_acgt[3],
				Na_acgt[(int)S_acgt[3]]);
		Na_acgt[(int)S_acgt[3]] = 'T';
		__notice(1, "_initFilterings", "A/C/G/T assigned to the characters [%c] [%c] [%c] [%c]\n",
			S_acgt[0], S_acgt[1], S_acgt[2], S_acgt[3]);
	} else if (OPT_ENABLED(1234)) {
		Na_acgt = (char*)calloc(128, 1);
		Na_acgt['1'] = 'A'; Na_acgt['2'] = 'C'; Na_acgt['3'] = 'G'; Na_acgt['4'] = 'T';
	}

	/* --updvariant */
	if (OPTION()->isAssigned("updvariant")) {
		// The vector is allocated by _loadVariantDef and owned by this object, so an earlier one
		// is deleted before the pointer is replaced.
		if (Cp_vrtDef) delete Cp_vrtDef;
		Cp_vrtDef = _loadVariantDef(OPT_STRING(updvariant));
		B_vrtUpdated = 1;
	}

	/* Variant lists */
	bool B_rem = OPTION()->isAssigned("remvariant"), B_sel = OPTION()->isAssigned("selvariant");
	// Removal and selection share one list and one mode variable, so the two options cannot both
	// be in force. The same holds for the range and sample lists below.
	if (B_rem && B_sel)
		__halt_format("_initFilterings", CANT_EXCL_OPT, "--remvariant", "--selvariant");
	if (B_rem) _loadVariantRemovalList();
	else if (B_sel) _loadVariantSelectionList();

	/* Range lists */
	bool B_fr = OPTION()->isAssigned("filrange"), B_ir = OPTION()->isAssigned("incrange");
	if (B_fr && B_ir)
		__halt_format("_initFilterings", CANT_EXCL_OPT, "--filrange", "--incrange");
	if (B_fr) _loadRangeRemovalList();
	else if (B_ir) _loadRangeSelectionList();

	/* Sample lists */
	bool B_rs = OPTION()->isAssigned("remsamp"), B_ss = OPTION()->isAssigned("selsamp");
	if (B_rs && B_ss)
		__halt_format("_initFilterings", CANT_EXCL_OPT, "--remsamp", "--selsamp");
	if (B_rs) _loadSampleList(0);
	else if (B_ss) _loadSampleList(1);

	/* --nasamp */
	if (OPTION()->isAssigned("nasamp")) _loadSampleNAList();

	/* Family lists */
	bool B_rf = OPTION()->isAssigned("remfam"), B_sf = OPTION()->isAssigned("selfam");
	// Family and sample lists both set N_sampListMode, so they can be combined only in the same
	// direction: --remsamp with --remfam works, while a removal with a selection is refused.
	if (B_rf && B_ss) __halt_format("_initFilterings", CANT_EXCL_OPT, "--remfam", "--indsel");
	if (B_sf && B_rs) __halt_format("_initFilterings", CANT_EXCL_OPT, "--selfam", "--remsamp");
	if (B_rf && B_sf) __halt_format("_initFilterings", CANT_EXCL_OPT, "--selfam", "--remfam");
	if (B_rf) _loadFamilyList(0);
	else if (B_sf) _loadFamilyList(1);
}

void cIO::_loadVariantRemovalList()
{
	if (OPT_ENABLED(regex))
		loadRegexList(OPT_STRING(remvariant), "Variants filtering list file", Xa_vrtRegex);
	else {
		fetchMarkerList(OPT_STRING(remvariant), Sh_vrtList, "Variants filtering list file");
		__notice(1, "_loadVariantRemovalList", "[%d] variants indicated to remove\n",
			(int)Sh_vrtList.size());
	}
	// Set after loading; _variantPositionOut reads it to drop the listed names.
	N_vrtListMode = 1;
}

void cIO::_loadVariantSelectionList()
{
	if (OPT_ENABLED(regex))
		loadRegexList(OPT_STRING(selvariant), "Variant inclusion list file", Xa_vrtRegex);
	else {
		fetchMarkerList(OPT_STRING(selvariant), Sh_vrtList, "Variant inclusion list file");
		__notice(1, "_loadVariantSelectionList", "[%d] variants indicated to select\n",
			(int)Sh_vrtList.size());
	}
	N_vrtListMode = 2;
}

void cIO::_loadSampleNAList()
{
	// An inline list also puts the marker "__LIST__" into the set. The loader returns 1 in that
	// case so that the marker can be taken off the reported count.
	int B_inline = loadSampleList(OPT_STRING(nasamp), "Sample nullifying list file", Sh_sampNA);
	__notice(1, "_loadSampleNAList", "[%d] samples were indicated to nullifying its genotype\n",
		(int)Sh_sampNA.size() - B_inline);
}

void cIO::_loadSampleList(char B_select)
{
	const char* S_val = B_select ? OPT_STRING(selsamp) : OPT_STRING(remsamp);
	const char* S_desc = B_select ? "Sample selection list file" : "Sample removal list file";
	if (OPT_ENABLED(regex))
		loadRegexList(S_val, S_desc, Xa_sampRegex);
	else {
		// The used-up IIDs belong to the previous list; if kept, they would make samples look like
		// leftovers of the new one.
		Xm_sampListIIDUse.clear();
		int B_inline = loadSampleList(S_val, S_desc, Sh_sampList);
		__notice(1, "_loadSampleList", "[%d] samples were scanned for %s\n",
			(int)Sh_sampList.size() - B_inline, B_select ? "selection" : "removal");
	}
	N_sampListMode = B_select ? 2 : 1;
}

void cIO::_loadFamilyList(char B_select)
{
	const char* S_val = B_select ? OPT_STRING(selfam) : OPT_STRING(remfam);
	const char* S_desc = B_select ? "FID selection list file" : "FID removal list file";
	if (OPT_ENABLED(regex))
		loadRegexList(S_val, S_desc, Xa_famRegex);
	else {
		int B_inline = loadFamilyList(S_val, S_desc, Sh_famList);
		__notice(1, "_loadFamilyList", "[%d] %s of families were found\n",
			(int)Sh_famList.size() - B_inline, B_select ? "selection" : "removal");
	}
	// This is the same mode variable that _loadSampleList sets; the checks in _initFilterings
	// ensure that both would write the same value.
	N_sampListMode = B_select ? 2 : 1;
}

/* Common reader of sample and family lists */
static int loadIdList(const char* S_val, const char* S_desc, strSet& Sh_set, bool B_family)
{
	cInFile C_f(S_val, S_desc, 1);
	if (C_f.isFailed()) {
		refuseFolderList(S_val, S_desc);
		__notice(1, "loadSampleList",
			"Failed to open [%s], maybe the IID selection option is given as their FID/IID pairs?\n",
			S_val);
		std::string S_v(S_val);
		size_t N_st = 0;
		for (;;) {
			size_t N_c = S_v.find(',', N_st);
			std::string S_p = S_v.substr(N_st, N_c == std::string::npos ? std::string::npos : N_c - N_st);
			// Empty items are skipped, so "a,,b" gives two entries. As every comma separates, an
			// inline item cannot be a FID,IID pair.
			if (!S_p.empty()) Sh_set.insert(S_p);
			if (N_c == std::string::npos) break;
			N_st = N_c + 1;
		}
		// The marker tells isSampleFiltered that the sample entries are bare IIDs and not
		// "FID,IID" keys.
		Sh_set.insert("__LIST__");
		return 1;
	}
	char S_buf[2048];
	int N_line = 0;
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		N_line++;
		char* Sp_n = NULL;
		char* S_w1 = cutField(S_buf, &Sp_n);
		if (B_family) {
			// A family line must hold exactly one field; text remaining after it means that the
			// line has another format.
			if (Sp_n) __halt_format("loadFamilyList", INVL_SAMPLIST_FORMAT, S_val, N_line);
			Sh_set.insert(S_w1);
			continue;
		}
		// A sample line needs at least two fields. "F1 I1" is stored as "F1,I1", the same key that
		// isSampleFiltered builds, so the two must be changed together. Fields after the second
		// are not looked at.
		if (!Sp_n) __halt_format("loadSampleList", INVL_SAMPLIST_FORMAT, S_val, N_line);
		std::string S_key(S_w1);
		char* S_w2 = cutField(Sp_n, &Sp_n);
		S_key += ',';
		S_key += S_w2;
		Sh_set.insert(S_key);
	}
	return 0;
}

int loadSampleList(const char* S_val, const char* S_desc, strSet& Sh_set)
{
	return loadIdList(S_val, S_desc, Sh_set, false);
}

int loadFamilyList(const char* S_val, const char* S_desc, strSet& Sh_set)
{
	return loadIdList(S_val, S_desc, Sh_set, true);
}

void loadRegexList(const char* S_val, const char* S_desc, std::vector<TRex*>& Xa_list)
{
	cInFile C_f(S_val, S_desc, 1);
	const char* S_err = NULL;
	if (C_f.isFailed()) {
		refuseFolderList(S_val, S_desc);
		__notice(1, "loadRegexList", "Failed to open [%s], maybe it is a single regular expression?\n",
			S_val);
		TRex* Xp = trex_compile(S_val, &S_err);
		if (!Xp) __halt("loadRegexList", "Parameter [%s] is error by [%s]!", S_val, S_err ? S_err : "???");
		// The pattern now belongs to the list and is released by releaseRegexList.
		Xa_list.push_back(Xp);
		return;
	}
	char S_buf[2048];
	int N_line = 0;
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		N_line++;
		char* Sp_n = NULL;
		char* S_w = cutField(S_buf, &Sp_n);
		// One pattern per line: a second field ends the run, so a pattern in a file cannot contain
		// a field separator.
		if (Sp_n) __halt_format("loadRegexList", INVL_SAMPLIST_FORMAT, S_val, N_line);
		TRex* Xp = trex_compile(S_w, &S_err);
		if (!Xp)
			__halt("loadRegexList", "Parameter [%s] on line [%d] is error by [%s]!", S_val, N_line,
				S_err ? S_err : "???");
		Xa_list.push_back(Xp);
	}
}

/* Reads a base-pair position (decimal digits, at most 2^32-1) at the start
 * of the text; returns the character after it, or NULL when the text holds
 * no digit there or the number does not fit 32 bits */
static const char* readPosition(const char* Sp, uint32_t& N_out)
{
	// The sum is kept in 64 bits and checked after each digit, so it cannot wrap before the limit
	// is noticed: 4294967295 is accepted and 4294967296 returns NULL.
	uint64_t N_v = 0;
	while (*Sp == ' ') Sp++;
	const char* Sp_d = Sp;
	for (; *Sp >= '0' && *Sp <= '9'; Sp++) {
		N_v = N_v * 10 + (uint64_t)(*Sp - '0');
		if (N_v > UINT32_MAX) return NULL;
	}
	// No digit was consumed, so an empty text or one starting with a sign or letter is refused
	// instead of being read as 0.
	if (Sp == Sp_d) return NULL;
	N_out = (uint32_t)N_v;
	return Sp;
}

/* One "chr[start,end]" of an inline range list; returns the number of items
 * read (chromosome, start, end) and the characters used when all three were */
static int readInlineRange(const char* p, char* S_chr, uint32_t& N_s, uint32_t& N_e,
	int& N_used)
{
	// For "chr1[100,200]" this gives S_chr "chr1", N_s 100, N_e 200 and N_used 13. S_chr must have
	// room for 256 bytes, which is why longer names are refused.
	const char* Sp_open = strchr(p, '[');
	size_t N_chr = Sp_open ? (size_t)(Sp_open - p) : 0;
	if (!Sp_open || !N_chr || N_chr > 255) return 0;
	memcpy(S_chr, p, N_chr);
	S_chr[N_chr] = '\0';
	const char* Sp = readPosition(Sp_open + 1, N_s);
	if (!Sp) return 1;
	// Reading the second number moves Sp on to the character behind it, which the next line
	// expects to be the closing bracket.
	if (*Sp != ',' || !(Sp = readPosition(Sp + 1, N_e))) return 2;
	if (*Sp != ']') return 2;
	N_used = (int)(Sp + 1 - p);
	return 3;
}

/* Range lists of --filrange (removal) and --incrange (selection) */
static int loadRangeList(const char* S_val, const char* S_desc, bool B_sel,
	std::vector<std::vector<_xRange>>& Xa_ranges)
{
	// One list per chromosome code, indexed by the code itself and not by code - 1 as in
	// Ba_chrSel. Ranges from an earlier load are discarded.
	Xa_ranges.assign(KORVAN_NRANGECHR, std::vector<_xRange>());
	const char* S_opt = B_sel ? "--incrange" : "--filrange";
	cInFile C_f(S_val, S_desc, 1);
	int N_cnt = 0;
	if (C_f.isFailed()) {
		refuseFolderList(S_val, S_desc);
		const char* p = S_val;
		size_t N_len = strlen(S_val);
		while (*p) {
			char S_chr[256];
			uint32_t N_s = 0, N_e = 0;
			int N_used = 0;
			int N_got = readInlineRange(p, S_chr, N_s, N_e, N_used);
			// Equal start and end are allowed and cover a single position.
			if (N_got != 3 || N_s > N_e) {
				if (B_sel)
					__halt("_loadRangeSelectionList",
						"Invalid value [%s] for --incrange, stopped from [%s], # elements [%d]",
						S_val, p, N_got < 0 ? 0 : N_got);
				__halt("_loadRangeRemovalList", "Invalid value [%s] for --filrange", S_val);
			}
			/* A range on a chromosome the species does not have would
			 * silently select or remove nothing */
			int N_code = getChr(S_chr);
			if (N_code < 1 || N_code >= KORVAN_NRANGECHR)
				__halt(B_sel ? "_loadRangeSelectionList" : "_loadRangeRemovalList",
					"[%s] is invalid chromosome definition", S_chr);
			Xa_ranges[N_code].push_back({ (uint32_t)N_s, (uint32_t)N_e });
			N_cnt++;
			p += N_used;
			// A comma leads to the next range. After "1[5,9]," the text is at its end, so a
			// trailing comma simply finishes the loop.
			if (*p == ',') { p++; continue; }
			if (*p)
				__halt(B_sel ? "_loadRangeSelectionList" : "_loadRangeRemovalList",
					"Unexpected character [%c](%d) found in [%d]th character in %s", *p, (int)*p,
					(int)(p - S_val), S_opt);
		}
		(void)N_len;
		return N_cnt;
	}
	char S_buf[2048];
	int N_line = 0;
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		N_line++;
		char* Sp_n = NULL;
		char* Sa_w[4] = { NULL, NULL, NULL, NULL };
		int N_w = 0;
		char* p = S_buf;
		// Up to four fields are collected although three are wanted, so that a surplus field shows
		// up as a count of 4 and is refused below. Empty fields are not counted, which tolerates
		// trailing blanks.
		while (p && N_w < 4) {
			Sa_w[N_w] = cutField(p, &Sp_n);
			if (Sa_w[N_w][0]) N_w++;
			p = Sp_n;
		}
		uint32_t N_s = 0, N_e = 0;
		const char* Sp_e1 = N_w == 3 ? readPosition(Sa_w[1], N_s) : NULL;
		const char* Sp_e2 = N_w == 3 ? readPosition(Sa_w[2], N_e) : NULL;
		// Each number must fill its whole field: for "100bp" the returned pointer stands on "b",
		// so the line is refused.
		if (N_w != 3 || !Sp_e1 || *Sp_e1 || !Sp_e2 || *Sp_e2 || N_s > N_e)
			__halt_format(B_sel ? "_loadRangeSelectionList" : "_loadRangeRemovalList",
				INVL_RANGELIST_FORMAT, S_val, N_line);
		int N_code = getChr(Sa_w[0]);
		if (N_code < 1 || N_code >= KORVAN_NRANGECHR)
			__halt(B_sel ? "_loadRangeSelectionList" : "_loadRangeRemovalList",
				"Range list file [%s] has an invalid chromosome [%s] in line [%d]", S_val, Sa_w[0], N_line);
		Xa_ranges[N_code].push_back({ (uint32_t)N_s, (uint32_t)N_e });
		N_cnt++;
	}
	return N_cnt;
}

void cIO::_loadRangeRemovalList()
{
	int N_cnt = loadRangeList(OPT_STRING(filrange), "Variant removal range list file", false,
		Xa_rangeByChr);
	__notice(1, "_loadRangeRemovalList", "%d ranges retrieved to remove\n", N_cnt);
	// In mode 1 a variant inside any of these ranges is left out.
	N_rangeMode = 1;
}

void cIO::_loadRangeSelectionList()
{
	int N_cnt = loadRangeList(OPT_STRING(incrange), "Variant selection range list file", true,
		Xa_rangeByChr);
	__notice(1, "_loadRangeSelectionList", "%d ranges retrived to select\n", N_cnt);
	// In mode 2 only variants inside one of these ranges remain.
	N_rangeMode = 2;
}

std::vector<xVrtDef>* cIO::_loadVariantDef(const char* S_path)
{
	cInFile C_f(S_path, "Variants information file");
	// The caller takes ownership of this vector; entries keep the order of the file's lines.
	std::vector<xVrtDef>* Xp_ret = new std::vector<xVrtDef>();
	char S_buf[2048];
	int N_line = 0;
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		N_line++;
		char* Sa_w[4];
		char* p = S_buf;
		for (int k = 0; k < 4; k++) {
			// The text ran out before the fourth column. The columns are chromosome, name, genetic
			// distance and position.
			if (!p) __halt("_loadVariantDef", "Unexpected end in line [%d]", N_line);
			Sa_w[k] = cutField(p, &p);
		}
		xVrtDef X_d;
		X_d.N_chr = getChr(Sa_w[0]);
		X_d.S_name = Sa_w[1];
		char* Sp_e = NULL;
		X_d.R_gDist = qz_str2dbl(Sa_w[2], &Sp_e);
		if (*Sp_e)
			__halt("_loadVariantDef", "Invalid genetic distance format [%s] in line [%d]", Sa_w[2], N_line);
		char* Sp_e2 = NULL;
		unsigned long N_p = strtoul(Sa_w[3], &Sp_e2, 10);
		// strtoul also accepts leading blanks and a sign, turning "-5" into a huge number;
		// requiring a digit first rules these out, along with an empty field.
		if (*Sp_e2 || !isdigit((unsigned char)Sa_w[3][0]))
			__halt("_loadVariantDef", "Invalid physical position format [%s] in line [%d]", Sa_w[3],
				N_line);
		X_d.N_pos = (uint32_t)N_p;
		Xp_ret->push_back(X_d);
	}
	return Xp_ret;
}

// Returns 1 to leave the sample out and 0 to keep it. Matching an entry of Sh_sampList uses it up,
// so each sample should be asked about once: a repeated call for the same sample can give the
// opposite answer.
int cIO::isSampleFiltered(const char* S_FID, const char* S_IID, char B_quiet)
{
	if (!N_sampListMode) return 0;
	const char* S_word = N_sampListMode == 1 ? "filtered" : "selected";
	// N_hit is the answer for a listed sample, 1 under removal and 0 under selection; an unlisted
	// one gets 1 - N_hit.
	int N_hit = N_sampListMode == 1 ? 1 : 0;
	if (OPT_ENABLED(regex)) {
		// A match on either the IID or the FID is enough. Patterns are not used up, so one may
		// match many samples.
		for (TRex* Xp : Xa_sampRegex) if (trex_match(Xp, S_IID)) { N_sampListHit++; return N_hit; }
		for (TRex* Xp : Xa_famRegex) if (trex_match(Xp, S_FID)) { N_sampListHit++; return N_hit; }
		return 1 - N_hit;
	}
	std::string S_key = std::string(S_FID) + "," + S_IID;
	bool B_inline = Sh_sampList.count("__LIST__") != 0;
	bool B_byKey = Sh_sampList.count(S_key) != 0;
	/* An inline list names IIDs alone: an entry is used up by the first
	 * sample read with its IID, whatever its family */
	bool B_byIID = !B_byKey && B_inline && Sh_sampList.count(S_IID) != 0;
	/* Each match is named under --verbose only; the run says how many
	 * samples the lists matched once, when the dataset is finalised */
	if (Sh_famList.count(S_FID)) {
		// The family match returns before the sample entries are touched, so an entry naming this
		// same sample stays in Sh_sampList.
		N_sampListHit++;
		if (!B_quiet) __verbose(1, "isSampleFiltered", "Family [%s] member [%s] %s\n", S_FID, S_IID, S_word);
		return N_hit;
	}
	if (B_byKey || B_byIID) {
		N_sampListHit++;
		if (!B_quiet) {
			if (B_byIID) __verbose(1, "isSampleFiltered", "Sample [%s] %s\n", S_IID, S_word);
			else __verbose(1, "isSampleFiltered", "Sample [%s] from family [%s] %s\n", S_IID, S_FID, S_word);
		}
		// Erasing the entry leaves in the set those that no sample has used up so far.
		if (B_byKey) Sh_sampList.erase(S_key);
		else {
			Sh_sampList.erase(S_IID);
			// Remembers which family took the IID, so that later samples with the same IID can be
			// recognised.
			Xm_sampListIIDUse[S_IID].S_fid = S_FID;
		}
		return N_hit;
	}
	/* A later sample of another family with an IID already used up: left
	 * alone, and counted for the warning of the finalisation */
	if (B_inline) {
		// With the inline list "I1", sample I1 of family F1 is a match and uses the entry up.
		// Sample I1 of family F2 then gets the answer for unlisted samples, and F2 is added to
		// Sa_leftFid.
		auto X_u = Xm_sampListIIDUse.find(S_IID);
		if (X_u != Xm_sampListIIDUse.end()) X_u->second.Sa_leftFid.insert(S_FID);
	}
	return 1 - N_hit;
}

} // namespace PRAXEL
