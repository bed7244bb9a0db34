// Gene and gene-set definitions (see analyses/setmgr.h).
//
// Forms of a --set file, told by its first line: "#bin" first is a RefSeq
// table; one token the PLINK set form (blocks ended by END); two tokens
// paired (GENE VARIANT per line) or list form (GENE VARIANT...); four the
// ranged form (CHR START END NAME), read as paired-or-list when a line is
// no range; three or five and more the list form.  Variant names map to
// every dataset variant of that name; unknown names and variants whose
// founder frequency is 0 are skipped, a variant repeated within a gene is
// counted and ignored.  Ranges take the variants of their chromosome whose
// positions lie inside (widened by --setspan and --annorange), in dataset
// order.  Costs: one hash of the variant names per file; ranged files
// compare every variant with every range of the file.
#include "analyses/setmgr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/variantmap.h"
#include "input/stream.h"
#include "output/exporter.h"
#include "utils/chrom.h"
#include "utils/regex.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_set>
#include <sys/stat.h>

namespace PRAXEL {

namespace {

/* One line of a file, without its line end; false at the end of the file
 * (the stream refuses a line holding a zero byte, naming file and line) */
bool readLine(cStrFile* Cp_f, std::string& S_line)
{
	// Cleared before the read, so an empty line, for which ugets returns null, reaches the caller
	// as an empty string and not as the previous line's text.
	S_line.clear();
	char* S = Cp_f->ugets();
	/* null is also an empty line, told apart from the end by the stream */
	if (!S) return !Cp_f->end();
	// The returned buffer belongs to the caller: its text is copied into S_line and the buffer
	// freed at once, so no later exit can leak it.
	S_line = S;
	free(S);
	while (!S_line.empty() && S_line.back() == '\r') S_line.pop_back();
	return true;
}

inline bool isBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

/* Tokens separated by blanks, tabs, carriage returns and line feeds */
void tokens(const std::string& S_line, std::vector<std::string>& Sa_out)
{
	Sa_out.clear();
	size_t N = S_line.size(), i = 0;
	while (i < N) {
		while (i < N && isBlank(S_line[i])) i++;
		// Blanks at the end of a line leave the scan here, so they add no empty token; a line of
		// blanks alone gives an empty vector, which the readers take as a blank line.
		if (i >= N) break;
		size_t N_s = i;
		while (i < N && !isBlank(S_line[i])) i++;
		Sa_out.push_back(S_line.substr(N_s, i - N_s));
	}
}

/* Calls H(line number from 1, tokens) for every line of the file, with the
 * progress notice every 1000 lines when B_progress; H returns false to
 * stop.  Returns the number of lines read */
template <class F> int eachLine(cStrFile* H_f, bool B_progress, F H)
{
	std::string S_l;
	// One vector serves the whole file and is refilled for each line. A reference into it is good
	// only until H returns, so H must copy what it keeps, as S_prev does in _readPaired.
	std::vector<std::string> Sa_t;
	int N_line = 0;
	while (readLine(H_f, S_l)) {
		// Counted before H runs, so a line on which H stops is part of the returned number.
		// Counting starts where the stream stands, not at the top of the file; _readRefSeq
		// corrects for that.
		N_line++;
		if (B_progress && N_line % 1000 == 0) __notice(0, "cSetManagerAnalysis", "%d entries loaded ... \r", N_line);
		tokens(S_l, Sa_t);
		if (!H(N_line, Sa_t)) break;
	}
	return N_line;
}

/* A whole base-10 number, or false */
bool wholeNumber(const std::string& S, long& N_out)
{
	// strtol on an empty string would stop at the terminator and pass the test below as the number
	// 0.
	if (S.empty()) return false;
	char* Sp_end;
	// strtol sets errno on overflow but does not clear it on success, so an old value would reject
	// a good number.
	errno = 0;
	N_out = strtol(S.c_str(), &Sp_end, 10);
	// The whole token must be used up and the value must fit an int: "12x" fails at the x, and
	// 3000000000 fails the bounds even where long has 64 bits.
	return !*Sp_end && !errno && N_out >= INT_MIN && N_out <= INT_MAX;
}

/* One range of a ranged or RefSeq file */
struct _xGeneDefT1 {
	// Holds a code from 1 to the layout's N_chr. The two positions beside it are stored after the
	// --setspan widening, with the start at least 1 and below the end.
	int32_t		N_chr;
	int32_t		N_start;
	int32_t		N_end;
	std::string	S_name;
};

/* Widens and checks a range line; false when its chromosome is not one
 * of the layout's codes (the line is skipped) */
bool makeRange(const std::string& S_chr, long N_st, long N_en, const std::string& S_name, int N_line,
	_xGeneDefT1& X_out)
{
	long N_span = OPTION()->isAssigned("setspan") ? OPT_NUMBER(setspan) : 0;
	long N_s = N_st - N_span, N_e = N_en + N_span;
	if (N_s < 1) N_s = 1;
	if (N_s < 1 || N_e < 1) __halt_format("cSetManagerAnalysis", INVL_GSFMT_NONPOS_GSRANGE, (int)N_s, (int)N_e, N_line);
	// The end must lie beyond the start after widening. A line from 500 to 500 stops the run
	// without a span, while a span of 1 turns it into 499 to 501 and lets it through.
	if (N_e <= N_s) __halt_format("cSetManagerAnalysis", INVL_GSFMT_REV_GSRANGE, (int)N_s, (int)N_e, N_line);
	// The chromosome is looked up after the position checks, so a reversed range stops the run
	// even on a chromosome that would have been skipped.
	int N_c = getChr(S_chr.c_str());
	if (N_c < 1 || N_c > getChrLayout().N_chr) return false;
	X_out.N_chr = N_c;
	X_out.N_start = (int32_t)N_s;
	X_out.N_end = (int32_t)N_e;
	X_out.S_name = S_name;
	return true;
}

/* A gene whose lines resume after another gene's: the message of the
 * error table names no file, the notice before it does */
void dupGene(const char* S_path, const std::string& S_g, int N_l)
{
	__notice(1, "cSetManagerAnalysis", "Gene [%s] on line [%d] of gene definition file [%s] is defined "
		"on an earlier line already\n", S_g.c_str(), N_l, S_path);
	__halt_format("cSetManagerAnalysis", DUPL_GSID, S_g.c_str(), N_l);
}

void eraseNote(const std::string& S_gene)
{
	__verbose(0, "cSetManagerAnalysis", "[%10s] erased ... \r", S_gene.c_str());
}

} // namespace

/*
 * Construction
 */

cSetManagerAnalysis::cSetManagerAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO), Cp_vrtMap(NULL), H_map(NULL)
{
	if (OPTION()->isAssigned("gsetconsec") && OPTION()->isAssigned("geneset"))
		__halt_format("cSetManagerAnalysis", CANT_EXCL_OPT, "--gsetconsec", "--geneset");
	if (OPTION()->isAssigned("selgene") && OPTION()->isAssigned("remgene"))
		__halt_format("cSetManagerAnalysis", CANT_EXCL_OPT, "--selgene", "--remgene");
	if (OPTION()->isAssigned("set")) {
		// The files are opened here but read in run(), so a file that cannot be opened stops the
		// program early, named by its index and path.
		uint32_t N_f = 0;
		char** Sa_f = loadStringValues(OPT_STRING(set), &N_f);
		for (uint32_t i = 0; i < N_f; i++) {
			/* (the stream notes the file: no output may replace it) */
			cStrFile* Cp_f = new cStrFile(Sa_f[i], "Gene definition", 1);
			if (Cp_f->isFailed()) {
				delete Cp_f;
				__halt_format("cSetManagerAnalysis", FAIL_OPEN_GSFILE_IDX, (int)i, Sa_f[i]);
			}
			Ha_set.push_back(Cp_f);
			// Paths and streams are pushed in step: _readFile uses one index for both vectors.
			Sa_setPath.push_back(Sa_f[i]);
		}
		for (uint32_t i = 0; i < N_f; i++) free(Sa_f[i]);
		delete[] Sa_f;
	}
	if (OPTION()->isAssigned("geneset")) {
		H_map = new cStrFile(OPT_STRING(geneset), "Gene-set definition", 1);
		if (H_map->isFailed()) __halt_format("cSetManagerAnalysis", FAIL_OPEN_FILEWITHDESC, "Gene-set definition", OPT_STRING(geneset));
	}
}

// Builds the genes during construction and opens no definition file, so a later run() has none to
// read and can go straight on to --gsetconsec. Without --setconsec the --setrandom range is used,
// so one of the two must have been given.
cSetManagerAnalysis::cSetManagerAnalysis(cIO* Cp_inpIO, cVariantMap* Cp_inpVrtMap)
	: cAnalysis(Cp_inpIO), Cp_vrtMap(Cp_inpVrtMap), H_map(NULL)
{
	uint32_t* Na_cnt = NULL;
	// For each slot s, Na_map[s] lists variant indices and Na_cnt[s] says how many. Both builders
	// copy from these lists and leave them unchanged.
	uint32_t** Na_map = Cp_vrtMap->getVariantPosMap(&Na_cnt);
	uint32_t N_slot = Cp_vrtMap->sizeSlot();
	if (OPTION()->isAssigned("setconsec")) {
		_buildConsec(Na_map, Na_cnt, N_slot);
		LOGnote("cSetManagerAnalysis", "[%d] sets generated by %s option\n", (int)Xm_gene.size(), "--setconsec");
	} else {
		_buildRandom(Na_map, Na_cnt, N_slot);
		LOGnote("cSetManagerAnalysis", "[%d] sets generated by %s option\n", (int)Xm_gene.size(), "--setrandom");
	}
}

cSetManagerAnalysis::~cSetManagerAnalysis()
{
	for (cStrFile* Cp : Ha_set) delete Cp;
	delete H_map;
}

/* Windows of N consecutive variants per chromosome, advancing by N minus
 * the overlap */
void cSetManagerAnalysis::_buildConsec(uint32_t** Na_map, uint32_t* Na_cnt, uint32_t N_slot)
{
	long N_size = OPT_NUMBER(setconsec);
	long N_ovl = OPTION()->isAssigned("setoverlap") ? OPT_NUMBER(setoverlap) : 0;
	if (N_size < 1)
		__halt("cSetManagerAnalysis", "--setconsec must be at least 1, [%ld] given", N_size);
	/* A window that does not advance would never end */
	if (N_ovl < 0 || N_ovl >= N_size)
		__halt("cSetManagerAnalysis", "--setoverlap [%ld] must be at least 0 and smaller than --setconsec [%ld]",
			N_ovl, N_size);
	// With size 5 and overlap 2 the step is 3, so a slot of 8 variants gives windows over entries
	// 0-4, 3-7 and 6-7. The last one is cut at the end of the slot.
	uint32_t N_step = (uint32_t)(N_size - N_ovl);
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	int N_num = 1;
	char S_name[32];
	for (uint32_t s = 0; s < N_slot; s++) {
		uint32_t N_c = Na_cnt[s];
		// A slot with fewer variants than one full window yields no set at all; short windows
		// arise only at the tail of a longer slot.
		if (N_c < (uint32_t)N_size) continue;
		for (uint32_t N_st = 0; N_st < N_c; N_st += N_step) {
			uint32_t N_e = std::min(N_c, N_st + (uint32_t)N_size);
			int32_t N_chr = Xa_v[Na_map[s][N_st]].N_chr;
			bool B_same = true;
			// A window reaching across two chromosomes is dropped whole. This test comes before
			// the numbering, so a dropped window leaves no gap in the SET names.
			for (uint32_t r = N_st; r < N_e; r++) B_same &= Xa_v[Na_map[s][r]].N_chr == N_chr;
			if (!B_same) continue;
			snprintf(S_name, sizeof(S_name), "SET%d", N_num++);
			Xm_gene[S_name].assign(Na_map[s] + N_st, Na_map[s] + N_e);
		}
	}
}

/* Random genes per chromosome, their sizes drawn from the range */
void cSetManagerAnalysis::_buildRandom(uint32_t** Na_map, uint32_t* Na_cnt, uint32_t N_slot)
{
	const xOptRange& X_r = OPT_RANGE(setrandom);
	double R_lo = X_r.R_s, R_hi = X_r.R_e;
	/* The smallest and largest sizes the range allows; sizes below 1 would
	 * draw empty genes (both bounds 0 never empty the pool) and an open
	 * upper end has no draw */
	if (!std::isfinite(R_lo) || !std::isfinite(R_hi))
		__halt("cSetManagerAnalysis", "--setrandom needs two finite bounds");
	// The bounds are cut to whole numbers, and an excluded bound moves one inward: 2 to 5 with
	// both ends excluded allows sizes 3 and 4. When the two bounds are equal, the inclusion flags
	// are not looked at.
	long N_lo = (long)R_lo, N_hi = (long)R_hi;
	long N_min = N_lo == N_hi ? N_lo : X_r.B_includeL ? N_lo : N_lo + 1;
	long N_max = N_lo == N_hi ? N_hi : X_r.B_includeH ? N_hi : N_hi - 1;
	// Besides keeping sizes positive, this keeps the modulus of each draw below at least 1. Bounds
	// 2 and 3, both excluded, give N_min 3 and N_max 2 and stop here, where the last draw form
	// would divide by zero.
	if (N_min < 1 || N_max < N_min)
		__halt("cSetManagerAnalysis", "--setrandom range must allow only sizes of at least 1 variant, [%g~%g] given",
			R_lo, R_hi);
	int N_num = 1;
	char S_name[32];
	std::vector<uint32_t> Na_pool;
	for (uint32_t s = 0; s < N_slot; s++) {
		if (!Na_cnt[s]) continue;
		// Drawing works on a copy, because entries are erased as they are used and the variant map
		// must stay whole.
		Na_pool.assign(Na_map[s], Na_map[s] + Na_cnt[s]);
		// Draws without replacement until the slot is used up, so each of its entries lands in
		// exactly one set. The last set takes what is left and may be smaller than the size drawn
		// for it.
		while (!Na_pool.empty()) {
			long N_b;
			if (N_lo == N_hi) N_b = N_lo;
			else if (X_r.B_includeL && X_r.B_includeH) N_b = N_lo + rand() % (N_hi - N_lo + 1);
			else if (X_r.B_includeL) N_b = N_lo + rand() % (N_hi - N_lo);
			else if (X_r.B_includeH) N_b = N_lo + 1 + rand() % (N_hi - N_lo);
			else N_b = N_lo + 1 + rand() % (N_hi - N_lo - 1);
			snprintf(S_name, sizeof(S_name), "SET%d", N_num++);
			std::vector<uint32_t>& Na_g = Xm_gene[S_name];
			for (long k = 0; k < N_b && !Na_pool.empty(); k++) {
				size_t N_at = (size_t)rand() % Na_pool.size();
				// Indices are stored in the order drawn, which need not be dataset or position
				// order.
				Na_g.push_back(Na_pool[N_at]);
				Na_pool.erase(Na_pool.begin() + (long)N_at);
			}
		}
	}
}

/*
 * Reading the definition files
 */

void cSetManagerAnalysis::_buildVariantIndex()
{
	Xm_vrtIdx.clear();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	// Filled in index order, so the indices under a shared name are ascending.
	for (uint32_t j = 0; j < (uint32_t)Xa_v.size(); j++) Xm_vrtIdx[Xa_v[j].S_name].push_back(j);
}

// Turns one name from a file into indices of the gene. It relies on _buildVariantIndex having run
// for this file; the three readers that work by variant name call that first.
void cSetManagerAnalysis::_mapVariant(const std::string& S_gene, const char* S_vrt, int& N_ignored)
{
	// An unknown name leaves before Xm_gene is touched, so this method alone never creates a gene
	// for it. Callers that want the gene to exist make the entry themselves.
	auto X_it = Xm_vrtIdx.find(S_vrt);
	if (X_it == Xm_vrtIdx.end()) return;
	// Without a frequency table the monomorphic filter is off and each match is kept.
	_xMaf* Xa_maf = Cp_IO->getMAF();
	std::vector<uint32_t>& Na_g = Xm_gene[S_gene];
	for (uint32_t N_v : X_it->second) {
		/* Monomorphic among the founders (either allele fixed) */
		if (Xa_maf && (Xa_maf[N_v].R_maf == 0 || Xa_maf[N_v].R_maf == 1)) continue;
		// The search covers the gene's whole list, including variants added from earlier files.
		// Repeats are counted per index, not per name: repeating a name shared by two kept
		// variants adds 2 to N_ignored.
		if (std::find(Na_g.begin(), Na_g.end(), N_v) != Na_g.end()) {
			__verbose(1, "cSetManagerAnalysis", "[%s:%s] duplicated, will be ignored\n", S_gene.c_str(), S_vrt);
			N_ignored++;
			continue;
		}
		Na_g.push_back(N_v);
	}
}

// Chooses between two readers by a trial pass over the whole file. B_detect is false when the
// first line has already ruled out the paired form.
int cSetManagerAnalysis::_readPairedOrList(cStrFile* H_f, const char* S_path, bool B_detect)
{
	if (!B_detect) return _readList(H_f, S_path);
	/* Paired when every line (blank lines aside) holds two tokens */
	bool B_paired = true;
	eachLine(H_f, false, [&](int, std::vector<std::string>& Sa_t) {
		// The last operand assigns false and returns it, which both records the verdict and ends
		// the pass. One line such as "G2 rs1 rs2" is enough to make the file list form.
		return Sa_t.empty() || Sa_t.size() == 2 || (B_paired = false);
	});
	// The trial pass has used up the stream, and both readers start from the first line.
	H_f->rewind();
	if (B_paired) {
		LOGnote("cSetManagerAnalysis", "Given gene-set is identified as paired form\n");
		return _readPaired(H_f, S_path);
	}
	LOGnote("cSetManagerAnalysis", "Given gene-set is identified as list form\n");
	return _readList(H_f, S_path);
}

// The form decides how a repeated gene is treated: "G1 rs1" followed by "G1 rs2" makes one gene of
// two variants here, while _readList would stop at the second line.
int cSetManagerAnalysis::_readPaired(cStrFile* H_f, const char* S_path)
{
	_buildVariantIndex();
	std::string S_prev;
	std::unordered_set<std::string> Sh_seen;
	int N_ign = 0;
	int N_line = eachLine(H_f, true, [&](int N_l, std::vector<std::string>& Sa_t) {
		// These lines return before S_prev changes, so they do not interrupt a gene: G1,
		// intergenic, G1 is accepted, while G1, G2, G1 stops at the third line.
		if (Sa_t.empty() || Sa_t[0] == "intergenic") return true;
		const std::string& S_g = Sa_t[0];
		/* The lines of one gene must be contiguous */
		if (S_g != S_prev && Sh_seen.count(S_g)) dupGene(S_path, S_g, N_l);
		Sh_seen.insert(S_g);
		S_prev = S_g;
		// Makes the entry even if the variant is unknown or filtered out. A gene that stays empty
		// is erased by _pruneAndSelect after the file.
		Xm_gene[S_g];
		if (Sa_t.size() > 1) _mapVariant(S_g, Sa_t[1].c_str(), N_ign);
		return true;
	});
	LOGnote("cSetManagerAnalysis", "%d entries have ignored in this gene-set\n", N_ign);
	return N_line;
}

int cSetManagerAnalysis::_readList(cStrFile* H_f, const char* S_path)
{
	_buildVariantIndex();
	// Holds the genes this call added to the map. A second line for one of them stops the run,
	// while a gene already present from an earlier file is not recorded and takes further
	// variants.
	std::unordered_set<std::string> Sh_created;
	int N_ign = 0;
	int N_line = eachLine(H_f, true, [&](int N_l, std::vector<std::string>& Sa_t) {
		if (Sa_t.empty() || Sa_t[0] == "intergenic") return true;
		const std::string& S_g = Sa_t[0];
		if (Sh_created.count(S_g)) dupGene(S_path, S_g, N_l);
		if (!Xm_gene.count(S_g)) {
			Xm_gene[S_g];
			Sh_created.insert(S_g);
		}
		for (size_t k = 1; k < Sa_t.size(); k++) _mapVariant(S_g, Sa_t[k].c_str(), N_ign);
		return true;
	});
	LOGnote("cSetManagerAnalysis", "%d entries have ignored in this gene-set\n", N_ign);
	return N_line;
}

/* Ranges of a file to variant indices: every variant (founder frequency
 * not 0) inside a range of its chromosome, in dataset order */
static void mapRanges(cIO* Cp_IO, const std::vector<_xGeneDefT1>& Xa_rng, mGeneDef& Xm_gene)
{
	long N_ar = OPTION()->isAssigned("annorange") ? OPT_NUMBER(annorange) : 0;
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	_xMaf* Xa_maf = Cp_IO->getMAF();
	std::vector<std::vector<uint32_t>*> Xa_dst(Xa_rng.size());
	// Pointers to map values stay valid while other entries are inserted. Ranges that share a name
	// get the same pointer and so fill one list.
	for (size_t r = 0; r < Xa_rng.size(); r++) Xa_dst[r] = &Xm_gene[Xa_rng[r].S_name];
	for (uint32_t j = 0; j < (uint32_t)Xa_v.size(); j++) {
		/* Monomorphic among the founders (either allele fixed) */
		if (Xa_maf && (Xa_maf[j].R_maf == 0 || Xa_maf[j].R_maf == 1)) continue;
		long N_p = (long)Xa_v[j].N_pos;
		for (size_t r = 0; r < Xa_rng.size(); r++) {
			const _xGeneDefT1& X_r = Xa_rng[r];
			if (X_r.N_chr != Xa_v[j].N_chr) continue;
			long N_lo = std::max(0L, (long)X_r.N_start - N_ar), N_hi = (long)X_r.N_end + N_ar;
			if (N_p >= N_lo && N_p <= N_hi) Xa_dst[r]->push_back(j);
		}
	}
}

// Collects all ranges first and maps variants only after the last line, so a file that turns out
// to have another form has added no variant indices when -1 is returned.
int cSetManagerAnalysis::_readRanged(cStrFile* H_f, const char* /*S_path*/)
{
	std::vector<_xGeneDefT1> Xa_rng;
	int N_skip = 0;
	bool B_range = true;
	int N_line = eachLine(H_f, false, [&](int N_l, std::vector<std::string>& Sa_t) {
		if (Sa_t.empty()) return true;
		// Only the first four tokens matter, so longer lines still count as ranges. A list line
		// such as "G1 rs1 rs2 rs3" fails because rs1 is not a whole number.
		long N_s, N_e;
		/* Not a range line: the file is read in another form */
		if (Sa_t.size() < 4 || !wholeNumber(Sa_t[1], N_s) || !wholeNumber(Sa_t[2], N_e)) return B_range = false;
		_xGeneDefT1 X_r;
		if (!makeRange(Sa_t[0], N_s, N_e, Sa_t[3], N_l, X_r)) { N_skip++; return true; }
		// The entry is made before mapping. If a later line sends the file to another reader,
		// entries left empty stay until _pruneAndSelect.
		Xm_gene[X_r.S_name];
		Xa_rng.push_back(X_r);
		return true;
	});
	if (!B_range) return -1;
	if (N_skip) LOGnote("cSetManagerAnalysis", "[%d] entries have skipped due to its chromosome\n", N_skip);
	mapRanges(Cp_IO, Xa_rng, Xm_gene);
	return N_line;
}

int cSetManagerAnalysis::_readRefSeq(cStrFile* H_f, const char* S_path)
{
	std::string S_l;
	std::vector<std::string> Sa_t;
	if (!readLine(H_f, S_l)) return 0;
	tokens(S_l, Sa_t);
	// Column positions found by header name, -1 while missing; the first column of a given name
	// wins. The order of columns in the file is therefore free.
	int N_col[4] = { -1, -1, -1, -1 };
	static const char* Sa_need[4] = { "name", "chrom", "txStart", "txEnd" };
	for (size_t i = 0; i < Sa_t.size(); i++)
		for (int k = 0; k < 4; k++)
			if (N_col[k] < 0 && Sa_t[i] == Sa_need[k]) N_col[k] = (int)i;
	for (int k = 0; k < 4; k++)
		if (N_col[k] < 0)
			__halt("cSetManagerAnalysis", "RefSeq file format requires 4 mandatory fields: name, chrom, txStart and txEnd");
	// The shortest usable line must reach the rightmost needed column: needed columns at indices
	// 1, 2, 4 and 5 require 6 tokens.
	int N_need = *std::max_element(N_col, N_col + 4) + 1;
	std::vector<_xGeneDefT1> Xa_rng;
	int N_skip = 0;
	/* Line numbers count the header line */
	int N_line = 1 + eachLine(H_f, false, [&](int N_l, std::vector<std::string>& Sa_t) {
		N_l++;
		if (Sa_t.empty()) return true;
		if ((int)Sa_t.size() < N_need)
			__halt_format("cSetManagerAnalysis", INVL_FILE_INCMPL, "RefSeq gene definition", S_path, N_l);
		long N_s, N_e;
		// A bad number stops the run here, whereas _readRanged falls back to another form: the
		// header has already settled what this file is.
		if (!wholeNumber(Sa_t[N_col[2]], N_s) || !wholeNumber(Sa_t[N_col[3]], N_e))
			__halt("cSetManagerAnalysis", "RefSeq file [%s] has a txStart or txEnd that is not a whole number at line [%d]",
				S_path, N_l);
		_xGeneDefT1 X_r;
		if (!makeRange(Sa_t[N_col[1]], N_s, N_e, Sa_t[N_col[0]], N_l, X_r)) { N_skip++; return true; }
		Xm_gene[X_r.S_name];
		Xa_rng.push_back(X_r);
		return true;
	});
	if (N_skip) LOGnote("cSetManagerAnalysis", "[%d] entries have skipped due to its chromosome\n", N_skip);
	mapRanges(Cp_IO, Xa_rng, Xm_gene);
	return N_line;
}

// A two-state reader: outside a block the first token of a line names the gene, inside one it is a
// variant until END. Further tokens on a line are ignored.
int cSetManagerAnalysis::_readPlink(cStrFile* H_f, const char* S_path)
{
	_buildVariantIndex();
	std::string S_block, S_prev;
	std::unordered_set<std::string> Sh_seen;
	bool B_in = false;
	int N_ign = 0;
	int N_line = eachLine(H_f, true, [&](int N_l, std::vector<std::string>& Sa_t) {
		if (Sa_t.empty()) return true;
		const std::string& S_t = Sa_t[0];
		if (!B_in) {
			// END outside a block means a block was closed twice or never opened, so it cannot
			// serve as a gene name.
			if (S_t == "END") __halt_format("cSetManagerAnalysis", INVL_GSFMT_DBLEND, N_l);
			S_block = S_t;
			B_in = true;
			return true;
		}
		// Tested before the intergenic skip, since otherwise an intergenic block would swallow its
		// own END and everything after it.
		if (S_t == "END") { B_in = false; return true; }
		if (S_block == "intergenic") return true;
		// Checked on variant lines, not on the name line. Two blocks of one gene in a row merge,
		// while G1, G2, G1 stops at the first variant of the third block. A block without variant
		// lines leaves no trace in the map.
		if (S_block != S_prev && Sh_seen.count(S_block)) dupGene(S_path, S_block, N_l);
		Sh_seen.insert(S_block);
		S_prev = S_block;
		Xm_gene[S_block];
		_mapVariant(S_block, S_t.c_str(), N_ign);
		return true;
	});
	LOGnote("cSetManagerAnalysis", "%d entries have ignored in this gene-set\n", N_ign);
	return N_line;
}

void cSetManagerAnalysis::_readFile(uint32_t N_file)
{
	cStrFile* H_f = Ha_set[N_file];
	const char* S_path = Sa_setPath[N_file].c_str();
	std::string S_l;
	if (!readLine(H_f, S_l)) __halt_format("cSetManagerAnalysis", NULL_GENESET_CONTENTS);
	std::vector<std::string> Sa_t;
	tokens(S_l, Sa_t);
	if (Sa_t.empty()) __halt_format("cSetManagerAnalysis", SYST_INVL_GSTYPE, S_path, 0);
	// The first line was read only to judge the form; the chosen reader needs it again, as header,
	// gene name or data.
	H_f->rewind();
	int N_lines;
	if (Sa_t[0] == "#bin") {
		LOGnote("cSetManagerAnalysis", "Given gene definition is RefSeq format\n");
		N_lines = _readRefSeq(H_f, S_path);
	} else if (Sa_t.size() == 1) {
		LOGnote("cSetManagerAnalysis", "Given gene definition is PLINK form\n");
		N_lines = _readPlink(H_f, S_path);
	} else if (Sa_t.size() == 2) {
		LOGnote("cSetManagerAnalysis", "Given gene definition is paired form or list form\n");
		N_lines = _readPairedOrList(H_f, S_path, true);
	} else if (Sa_t.size() == 4) {
		N_lines = _readRanged(H_f, S_path);
		// The failed attempt stopped somewhere inside the file, so the stream goes back to the top
		// before the next reader, whose own trial pass then decides between paired and list.
		if (N_lines < 0) {
			H_f->rewind();
			LOGnote("cSetManagerAnalysis", "Given gene definition is paired form or list form\n");
			N_lines = _readPairedOrList(H_f, S_path, true);
		} else
			LOGnote("cSetManagerAnalysis", "Given gene definition is ranged form\n");
	} else {
		LOGnote("cSetManagerAnalysis", "Given gene definition is list form\n");
		N_lines = _readPairedOrList(H_f, S_path, false);
	}
	LOGnote("cSetManagerAnalysis", "%d lines retrieved from gene definition file [%s]\n", N_lines, S_path);
}

// Works on the whole gene map, not just on the latest file, so genes kept from earlier files are
// tested again each time.
void cSetManagerAnalysis::_pruneAndSelect()
{
	for (auto X_it = Xm_gene.begin(); X_it != Xm_gene.end(); ) {
		if (!X_it->second.empty()) { ++X_it; continue; }
		// The name lives inside the map node, so it is reported before the erase frees it.
		eraseNote(X_it->first);
		X_it = Xm_gene.erase(X_it);
	}
	bool B_sel = OPTION()->isAssigned("selgene") != 0;
	if (!B_sel && !OPTION()->isAssigned("remgene")) return;
	const char* S_exp = B_sel ? OPT_STRING(selgene) : OPT_STRING(remgene);
	const char* S_err = NULL;
	TRex* X_re = trex_compile(S_exp, &S_err);
	if (!X_re) __halt("cSetManagerAnalysis", "Parameter [%s] is error by [%s]!", S_exp, S_err ? S_err : "???");
	int N_before = (int)Xm_gene.size();
	for (auto X_it = Xm_gene.begin(); X_it != Xm_gene.end(); ) {
		bool B_match = trex_match(X_re, X_it->first.c_str());
		// One test serves both options: --selgene keeps the names that match, --remgene keeps
		// those that do not.
		if (B_match == B_sel) { ++X_it; continue; }
		eraseNote(X_it->first);
		X_it = Xm_gene.erase(X_it);
	}
	trex_free(X_re);
	LOGnote("cSetManagerAnalysis", "Selection/removal of genes remains [%d/%d] genes\n", (int)Xm_gene.size(), N_before);
}

/* Gene sets of consecutive genes in name order, sizes drawn from the range */
void cSetManagerAnalysis::_buildConsecSets()
{
	const xOptRange& X_r = OPT_RANGE(gsetconsec);
	if (!std::isfinite(X_r.R_s) || !std::isfinite(X_r.R_e))
		__halt("cSetManagerAnalysis", "--gsetconsec needs two finite bounds");
	int N_lo = (int)X_r.R_s, N_hi = (int)X_r.R_e;
	int N_d = (int)(X_r.R_e - X_r.R_s);
	// Both ends can be drawn: for 2 to 4, N_d is 2 and the result is 2, 3 or 4. With equal bounds
	// no random number is used up.
	auto draw = [&]() { return N_d ? N_lo + rand() % (N_d + 1) : N_lo; };
	int N_size = draw();
	std::vector<std::string> Sa_pend;
	char S_name[32];
	// The map runs in string order, so generated names come as SET1, SET10, SET2 and neighbours
	// here need not be neighbours on the chromosome.
	for (auto& X_g : Xm_gene) {
		Sa_pend.push_back(X_g.first);
		if ((int)Sa_pend.size() >= N_size) {
			snprintf(S_name, sizeof(S_name), "GENESET%d", (int)Xm_gset.size() + 1);
			Xm_gset[S_name] = Sa_pend;
			Sa_pend.clear();
			N_size = draw();
		}
	}
	// A fixed size keeps any remainder: 7 genes by 3 give sets of 3, 3 and 1. A size range drops a
	// remainder below its lower bound: for 3 to 5, two left-over genes are lost and three still
	// form a set.
	if (!Sa_pend.empty() && !(N_d && (int)Sa_pend.size() < N_lo)) {
		snprintf(S_name, sizeof(S_name), "GENESET%d", (int)Xm_gset.size() + 1);
		Xm_gset[S_name] = Sa_pend;
	}
	if (N_d) LOGnote("cSetManagerAnalysis", "[%d gene-sets] defined by [--gsetconsec %d~%d]\n", (int)Xm_gset.size(), N_lo, N_hi);
	else LOGnote("cSetManagerAnalysis", "[%d gene-sets] defined by [--gsetconsec %d]\n", (int)Xm_gset.size(), N_lo);
}

// Needs the final gene map, because each listed name is checked against it; that is why run()
// calls it after all files are read and pruned.
void cSetManagerAnalysis::_readMapping()
{
	eachLine(H_map, false, [&](int N_l, std::vector<std::string>& Sa_t) {
		// Unlike the gene definition readers, a blank line here stops the run.
		if (Sa_t.empty())
			__halt_format("cSetManagerAnalysis", INVL_FILE_INCMPL, "Gene-set mapping file", OPT_STRING(geneset), N_l);
		// Creates the set even if none of its genes is loaded, so a set can end up with an empty
		// list. Lines repeating a set name add to the same set.
		std::vector<std::string>& Sa_set = Xm_gset[Sa_t[0]];
		for (size_t k = 1; k < Sa_t.size(); k++) {
			if (Xm_gene.count(Sa_t[k])) Sa_set.push_back(Sa_t[k]);
			// Counts each listed gene, loaded or not. For "S1 G1 G2 G3" with G2 pruned, the list
			// holds G1 and G3 while the size is 3. A line with only a set name makes no size
			// entry.
			Xm_gsetSize[Sa_t[0]]++;
		}
		return true;
	});
	LOGnote("cSetManagerAnalysis", "[%d gene-sets] loaded from [%s]\n", (int)Xm_gset.size(), OPT_STRING(geneset));
}

void cSetManagerAnalysis::run()
{
	// Each variant becomes a gene under its own name, variants of equal name sharing one.
	// Definition files are not read in this case and no pruning takes place.
	if (OPTION()->isAssigned("expression")) {
		std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
		for (uint32_t j = 0; j < (uint32_t)Xa_v.size(); j++) Xm_gene[Xa_v[j].S_name].push_back(j);
	} else
		for (uint32_t f = 0; f < (uint32_t)Ha_set.size(); f++) {
			_readFile(f);
			_pruneAndSelect();
		}
	// The name index serves only the file readers, so its memory is released before the gene sets
	// are built.
	Xm_vrtIdx.clear();
	if (OPTION()->isAssigned("gsetconsec")) _buildConsecSets();
	else if (H_map) _readMapping();
}

/*
 * Summaries and exports
 */

void cSetManagerAnalysis::summary()
{
	const char* S_out = OPT_STRING(out);
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	if (OPT_ENABLED(genesummary)) {
		LOGoutput("cSetManagerAnalysis::summary", "Summary of loaded gene definition is exported to [%s.summary.gene.lst]\n", S_out);
		cExporter* Cp_f = cExporter::summon("summary.gene.lst");
		bool B_verb = OPT_ENABLED(verbose) != 0;
		Cp_f->put(B_verb ? "CHR\tNAME\tCOUNT\tSTART\tEND\tLIST\n" : "CHR\tNAME\tCOUNT\tSTART\tEND\n");
		for (auto& X_g : Xm_gene) {
			const std::vector<uint32_t>& Na = X_g.second;
			/* A gene without variants has no first or last variant */
			if (Na.empty()) { Cp_f->fmt("0\t%s\t0\t0\t0%s\n", X_g.first.c_str(), B_verb ? "\t" : ""); continue; }
			Cp_f->fmt("%d\t%s\t%d\t%d\t%d", (int)Xa_v[Na[0]].N_chr, X_g.first.c_str(), (int)Na.size(),
				(int)Xa_v[Na[0]].N_pos, (int)Xa_v[Na.back()].N_pos);
			if (B_verb) {
				Cp_f->put("\t");
				for (uint32_t N_v : Na) Cp_f->fmt("%s,", Xa_v[N_v].S_name.c_str());
			}
			Cp_f->put("\n");
		}
		delete Cp_f;
	}
	if (!Xm_gset.empty()) {
		LOGoutput("cSetManagerAnalysis::summary", "Summary of loaded gene set definition is exported to [%s.summary.gset.lst]\n", S_out);
		cExporter* Cp_f = cExporter::summon("summary.gset.lst");
		Cp_f->put("NAME\tCOUNT\tLIST\n");
		for (auto& X_s : Xm_gset) {
			Cp_f->fmt("%s\t%d\t", X_s.first.c_str(), (int)X_s.second.size());
			for (const std::string& S_g : X_s.second) Cp_f->fmt("%s,", S_g.c_str());
			Cp_f->put("\n");
		}
		delete Cp_f;
	}
	if (!OPT_ENABLED(gmapsummary)) return;
	if (Cp_IO->sizePheno() != 1 || !Cp_IO->getPhenotypes() || (Cp_IO->getIsContPheno() && Cp_IO->getIsContPheno()[0]))
		__halt_format("cSetManagerAnalysis::summary", CANT_OPT_W_SOMESTATE, "--gmapsummary",
			"the phenotype is continuous or there are multiple phenotypes");
	LOGoutput("cSetManagerAnalysis::summary", "Summary of gene-variant mapping result is exported to [%s.summary.gmap.lst]\n", S_out);
	cExporter* Cp_f = cExporter::summon("summary.gmap.lst");
	Cp_f->put("CHR\tNAME\tVARIANT\tMINOR\tCASE0\tCASE1\tCASE2\tCTRL0\tCTRL1\tCTRL2\n");
	bool B_indel = OPT_ENABLED(indel) != 0;
	double* Ra_ph = Cp_IO->getPhenotypes()[0];
	uint32_t N_s = Cp_IO->sizeSample(), N_vrt = Cp_IO->sizeVariant();
	/* the variants' codes from blocks of consecutive variants, a block
	 * loaded when a gene's variant lies outside the one at hand */
	bool B_geno = Cp_IO->hasGenotypes();
	cVariantBlock* Cp_b = B_geno ? new cVariantBlock(Cp_IO, 64) : NULL;
	for (auto& X_g : Xm_gene) {
		if (X_g.second.empty()) continue;
		const char* S_chr = getChrName2(Xa_v[X_g.second[0]].N_chr);
		for (uint32_t N_v : X_g.second) {
			int Na_cnt[2][3] = { { 0, 0, 0 }, { 0, 0, 0 } };
			// Stays null without genotypes, which skips the counting loop: the variant's line is
			// still written, with six zeros.
			const uint8_t* Na_g = NULL;
			if (Cp_b) {
				// Must come before the load below, where N_vrt - N_v is unsigned and would wrap to
				// a huge count for an index past the end.
				if (N_v >= N_vrt)
					__halt("cSetManagerAnalysis::summary", "SYSERR: gene variant [%u] outside the dataset", N_v);
				// A new block starts at the wanted variant, so ascending indices share loads. With
				// 64 variants loaded from index 10, the block covers 10 to 73: index 40 needs no
				// load, index 80 does.
				if (!Cp_b->size() || N_v < Cp_b->first() || N_v >= Cp_b->first() + Cp_b->size())
					Cp_b->load(N_v, std::min(Cp_b->capacity(), N_vrt - N_v));
				Na_g = Cp_b->codes(N_v - Cp_b->first());
			}
			for (uint32_t i = 0; Na_g && i < N_s; i++) {
				uint8_t N_g = Na_g[i];
				// Samples with a missing phenotype or a genotype code above 2 enter neither group,
				// so the six counts can add up to less than the sample size.
				if (Ra_ph[i] == KORVAN_NA_REAL || N_g > 2) continue;
				// Row 1 takes phenotype 0, the controls; any other value that is not missing
				// counts as a case in row 0, which is printed first.
				Na_cnt[Ra_ph[i] == 0 ? 1 : 0][N_g]++;
			}
			const xVariant& X_v = Xa_v[N_v];
			std::string S_al = B_indel ? X_v.S_indel2.str() : std::string(1, X_v.al2 ? X_v.al2 : '0');
			Cp_f->fmt("%s\t%s\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\n", S_chr, X_g.first.c_str(), X_v.S_name.c_str(),
				S_al.c_str(), Na_cnt[0][0], Na_cnt[0][1], Na_cnt[0][2], Na_cnt[1][0], Na_cnt[1][1], Na_cnt[1][2]);
		}
	}
	delete Cp_b;
	delete Cp_f;
}

void cSetManagerAnalysis::exportSet()
{
	const char* S_out = OPT_STRING(out);
	// Types 0 and 3 both reach the default branch below, one line per gene with its variants after
	// it.
	long N_type = OPTION()->isAssigned("settype") ? OPT_NUMBER(settype) : 0;
	if (N_type < 0 || N_type > 4)
		__halt_format("cSetManagerAnalysis::exportSet", INVL_OPTVAL_GENERAL_INT, (int)N_type, "--settype");
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	LOGoutput("cSetManagerAnalysis::exportSet", "Loaded gene definition is exported to [%s.set.gene.lst]\n", S_out);
	cExporter* Cp_f = cExporter::summon("set.gene.lst");
	for (auto& X_g : Xm_gene) {
		const char* S_g = X_g.first.c_str();
		switch (N_type) {
		case 1:
			for (uint32_t N_v : X_g.second) Cp_f->fmt("%s\t%s\n", S_g, Xa_v[N_v].S_name.c_str());
			break;
		case 2:
			Cp_f->fmt("%s\n", S_g);
			for (uint32_t N_v : X_g.second) Cp_f->fmt("%s\n", Xa_v[N_v].S_name.c_str());
			// The blank line after END does no harm on reading back, since _readPlink skips empty
			// lines in either state.
			Cp_f->put("END\n\n");
			break;
		case 4: {
			// An empty gene has no first variant to give a chromosome, and its minimum would stay
			// at UINT32_MAX.
			if (X_g.second.empty()) break;
			uint32_t N_min = UINT32_MAX, N_max = 0;
			for (uint32_t N_v : X_g.second) {
				// Taken over all members, because the list need not be in position order:
				// positions 500, 300 and 900 are written as 300 and 900.
				N_min = std::min(N_min, Xa_v[N_v].N_pos);
				N_max = std::max(N_max, Xa_v[N_v].N_pos);
			}
			Cp_f->fmt("%s\tall_genes\t%s\t+\t%d\t%d\t%d\t%d\t1\t%d,\t%d,\n", S_g, getChrName2(Xa_v[X_g.second[0]].N_chr),
				(int)N_min, (int)N_max, (int)N_min, (int)N_max, (int)N_min, (int)N_max);
			break;
		}
		default:
			Cp_f->put(S_g);
			for (uint32_t N_v : X_g.second) Cp_f->fmt("\t%s", Xa_v[N_v].S_name.c_str());
			Cp_f->put("\n");
		}
	}
	delete Cp_f;
	if (Xm_gset.empty()) return;
	LOGoutput("cSetManagerAnalysis::exportSet", "Loaded gene-set definition is exported to [%s.set.geneset.lst]\n", S_out);
	Cp_f = cExporter::summon("set.geneset.lst");
	for (auto& X_s : Xm_gset) {
		// Set name first, then its genes, tab-separated: the layout _readMapping accepts. Only
		// genes kept in the set are written, so the original listed size is not carried over.
		Cp_f->put(X_s.first.c_str());
		for (const std::string& S_g : X_s.second) Cp_f->fmt("\t%s", S_g.c_str());
		Cp_f->put("\n");
	}
	delete Cp_f;
}

} // namespace PRAXEL
