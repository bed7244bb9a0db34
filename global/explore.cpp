// The explore shell: looks at the final dataset from standard input.
//
// A line is read whole, whatever its length (no long line is split into
// two commands).  The shell only prints: command output to its output
// stream, the prompt to standard error, errors through the notice routine
// (screen and log).  It writes no file, so it cannot touch an input.
// Regular expressions go through the program's non-backtracking engine,
// so no pattern typed here can make a search run away.
#include "global/explore.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "utils/regex.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace PRAXEL {

/*
 * Error state
 */

static std::string	S_itrtError;		/* "" when there is none */
static int			N_itrtEL = 0;
// Set once a table entry carries the typed name, so the shell can tell an unknown command from a
// known one whose arguments were refused. It is reset for each command line.
static bool			B_cmdExists = false;

// Records the error instead of showing it; the shell loop shows whatever is recorded once the
// command is over. A new error replaces the old one, so only the last one survives.
void itrtSetError(int N_level, const char* S_fmt, ...)
{
	char S_msg[1024];
	va_list H_args;
	va_start(H_args, S_fmt);
	vsnprintf(S_msg, sizeof(S_msg), S_fmt, H_args);
	va_end(H_args);
	(void)N_level;
	N_itrtEL = 0;
	S_itrtError = std::string("[ERROR] ") + S_msg + "\n";
	// Prefix, message and line end together are held to 1023 characters, so a very long argument
	// quoted in a message is cut at the tail.
	if (S_itrtError.size() > 1023) S_itrtError.resize(1023);
	__verbose(0, "itrtSetError", "Error [%d] level [%s] set\n", N_level, S_itrtError.c_str());
}

void itrtClearError()
{
	S_itrtError.clear();
	N_itrtEL = 0;
	__verbose(0, "itrtClearError", "Error removed\n");
}

// The pointer refers to the shared string itself, so it is good only until the next error is set
// or cleared. With no error it gives an empty string, not NULL.
const char* itrtGetError()
{
	return S_itrtError.c_str();
}

// Shared by the two variadic wrappers below, which start and end the argument list themselves; the
// list is used up here and must not be read again afterwards.
static void itrtReport(const char* S_tag, const char* S_fmt, va_list H_args)
{
	char S_msg[1024];
	vsnprintf(S_msg, sizeof(S_msg), S_fmt, H_args);
	// The finished text is passed as an argument and not as the format, so a percent sign in a
	// name or pattern is printed as it stands.
	__notice(1, NULL, "%s%s\n", S_tag, S_msg);
}

void itrtSysErr(const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	itrtReport("[SYSERR] ", S_fmt, H_args);
	va_end(H_args);
}

void itrtMsg(const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	itrtReport("[MESSAGE] ", S_fmt, H_args);
	va_end(H_args);
}

// Gives the wording for the type letters used in the command table. The parser treats every letter
// except 'p' as a plain word, so a new letter needs a case both here and in extractArgs.
const char* getArgType(char C_type)
{
	switch (C_type) {
	case 'p': return "Positive integer";
	case 's': return "String with no whitespace";
	default: return "Unknown";
	}
}

/*
 * Arguments
 */

static bool isBlank(char C) { return C == ' ' || C == '\t'; }

// Cuts the argument text into one word per letter of the type string and converts each. Words
// beyond the last letter are left unread, so "7 9" satisfies "p" with 7. On failure the error is
// recorded and the list may hold the arguments parsed so far, so a caller must use it only after
// true.
bool extractArgs(const char* S_args, const _xItrtCmdDef* Xp_def, std::vector<_xParam>& Xa_par)
{
	Xa_par.clear();
	size_t N_types = strlen(Xp_def->S_argType);
	// A command without arguments succeeds with an empty list, whatever text follows its name.
	if (!N_types) return true;
	if (!S_args || !S_args[0]) {
		itrtSetError(0, "Command [%s] requires [%s] type for [%d]th argument, but not assigned!",
			Xp_def->S_name, getArgType(Xp_def->S_argType[0]), 1);
		return false;
	}
	const char* Sp = S_args;
	for (size_t a = 0; a < N_types; a++) {
		while (isBlank(*Sp)) Sp++;
		const char* Sp_end = Sp;
		while (*Sp_end && !isBlank(*Sp_end) && *Sp_end != '\r' && *Sp_end != '\n') Sp_end++;
		// An empty word means the text ran out early: "pp" given only "5" takes 5 in the first
		// round and reports argument 2 as missing in the second.
		if (Sp_end == Sp) {
			itrtSetError(0, "Command [%s] requires [%s] type for [%d]th argument, but not assigned!",
				Xp_def->S_name, getArgType(Xp_def->S_argType[a]), (int)a + 1);
			return false;
		}
		std::string S_tok(Sp, Sp_end);
		_xParam X_p;
		X_p.N_value = 0;
		if (Xp_def->S_argType[a] == 'p') {
			char* Sp_stop = NULL;
			// strtol signals overflow only through errno and never resets it, so an older value
			// must be cleared first.
			errno = 0;
			long N_v = strtol(S_tok.c_str(), &Sp_stop, 10);
			// The stop pointer must have reached the end of the word, which refuses "5x" and
			// "rs12"; the range check refuses 0 and negative numbers and keeps the later cast to
			// 32 bits exact.
			if (errno || *Sp_stop || N_v < 1 || N_v > INT32_MAX) {
				itrtSetError(0, "Command [%s] requires [%s] type for [%d]th argument, but [%s] is inappropriate!",
					Xp_def->S_name, getArgType('p'), (int)a + 1, S_tok.c_str());
				return false;
			}
			X_p.N_value = (int32_t)N_v;
		} else
			X_p.S_value = S_tok;
		Xa_par.push_back(X_p);
		/* a CR or LF ends the argument text */
		if (*Sp_end == '\r' || *Sp_end == '\n') Sp = "";
		else Sp = Sp_end;
	}
	return true;
}

/*
 * The handlers
 */

static cIO* datasetOf(void* Vp_data)
{
	// The shell hands its data through as an untyped pointer; each handler in this table relies on
	// it being the explore structure built in interactiveExplore.
	_xItrtData_EXPL* Xp = (_xItrtData_EXPL*)Vp_data;
	if (!Xp || !Xp->Cp_IO) {
		itrtSysErr("SYSERR : Dataset is NULL");
		return NULL;
	}
	return Xp->Cp_IO;
}

/* A compiled pattern, or NULL with the error recorded */
static TRex* compileOrFail(const std::string& S_pat)
{
	const char* S_err = NULL;
	TRex* Xp_re = trex_compile(S_pat.c_str(), &S_err);
	if (!Xp_re)
		itrtSetError(0, "Parameter [%s] is error by [%s]!", S_pat.c_str(), S_err ? S_err : "???");
	return Xp_re;
}

/* The dataset, the compiled pattern of the first argument and the output
 * of a searching command; false (error recorded) when one is missing */
static bool patternCommand(std::vector<_xParam>& Xa_par, void* Vp_data, cIO*& Cp_IO,
	TRex*& Xp_re, FILE*& H)
{
	Cp_IO = datasetOf(Vp_data);
	if (!Cp_IO) return false;
	// The first argument exists because the table entries that lead here all declare the type "s".
	// After a true result the caller owns the compiled pattern and has to release it with
	// trex_free.
	Xp_re = compileOrFail(Xa_par[0].S_value);
	H = ((_xItrtData_EXPL*)Vp_data)->H_out;
	return Xp_re != NULL;
}

// Slots 0 to 2 hold the counts of the genotype codes 0, 1 and 2, and slot 3 the missing ones.
static void printSummary(FILE* H, const uint32_t Na_cnt[4])
{
	fprintf(H, "\n\n## Genotype summary\nNUM_0\t%d\n", (int)Na_cnt[0]);
	fprintf(H, "NUM_1\t%d\n", (int)Na_cnt[1]);
	fprintf(H, "NUM_2\t%d\n", (int)Na_cnt[2]);
	fprintf(H, "NUM_NA\t%d\n", (int)Na_cnt[3]);
}

/* One genotype line; counts it (restricted: major homozygotes passed over) */
static void printGeno(FILE* H, int N_w, const char* S_label, uint8_t N_g, bool B_restrict,
	uint32_t Na_cnt[4])
{
	// The return comes before the counting, so in the restricted form NUM_0 stays 0 in the
	// summary.
	if (B_restrict && N_g == 0) return;
	// Every code above 2 is shown as missing too, which also keeps the index into the four
	// counters within range.
	if (N_g == KORVAN_MISGENO || N_g > 2) {
		fprintf(H, "%*s\t%s\n", N_w, S_label, "<NA>");
		Na_cnt[3]++;
	} else {
		fprintf(H, "%*s\t%d\n", N_w, S_label, (int)N_g);
		Na_cnt[N_g]++;
	}
}

// Takes a 0-based variant index, which the callers have already checked or found in the name map.
// Lines follow the order of the sample list, while each value is fetched by the sample's data
// index.
static void __queryVariantValueAdditive(_xItrtData_EXPL* Xp, uint32_t N_vrt, bool B_restrict)
{
	cIO* Cp_IO = Xp->Cp_IO;
	FILE* H = Xp->H_out;
	int N_w = (int)Xp->N_maxIID;
	fprintf(H, "%*s\t%s\n", N_w, "IID", "ADDITIVE");
	uint32_t Na_cnt[4] = { 0, 0, 0, 0 };
	/* the variant's codes of every sample, from the matrix or decoded from
	 * the packed genotypes */
	if (!Cp_IO->hasGenotypes()) __halt("__queryVariantValueAdditive", "SYSERR: Non-dosage data have NULL genotype!");
	// A block of a single variant is enough, since one query shows one variant; its codes are then
	// read at position 0 of the block.
	cVariantBlock C_b(Cp_IO, 1);
	C_b.load(N_vrt, 1);
	const uint8_t* Na_col = C_b.codes(0);
	for (xSample* Xp_s : Cp_IO->getSample()) {
		// A negative data index marks a sample with no place in the data; using it would read
		// before the start of the codes.
		if (Xp_s->N_idx < 0) continue;
		printGeno(H, N_w, Xp_s->S_IID.c_str(), Na_col[Xp_s->N_idx], B_restrict, Na_cnt);
	}
	printSummary(H, Na_cnt);
}

static void __querySampleValueAdditive(_xItrtData_EXPL* Xp, xSample* Xp_s, bool B_restrict)
{
	cIO* Cp_IO = Xp->Cp_IO;
	FILE* H = Xp->H_out;
	int N_w = (int)Xp->N_maxVrtName;
	fprintf(H, "%*s\t%s\n", N_w, "VARIANT", Xp_s->S_IID.c_str());
	uint32_t Na_cnt[4] = { 0, 0, 0, 0 };
	/* the sample's row of the matrix, or its byte group's four rows decoded
	 * from the packed genotypes (four rows of the variants' bytes) */
	const uint8_t* Na_row = NULL;
	std::vector<uint8_t> Na_four;
	if (Cp_IO->peekGenotype())
		Na_row = Cp_IO->peekGenotype()[Xp_s->N_idx];
	else if (const xPackedGeno* Xp_pk = Cp_IO->getPacked()) {
		// At least one byte per row is kept, so that with no variants the four row addresses below
		// still point at existing elements.
		size_t N_v = Xp_pk->N_vrt ? Xp_pk->N_vrt : 1;
		// Four consecutive samples share a byte of the packed data, so a whole group is decoded
		// and one row kept. Sample index 10 falls in group 10 / 4 = 2 and is row 10 % 4 = 2 of it.
		uint32_t N_grp = (uint32_t)Xp_s->N_idx / 4;
		Na_four.assign(4 * N_v, 0);
		// The buffer is one piece cut into four rows of N_v bytes; with 100 variants they start at
		// 0, 100, 200 and 300.
		uint8_t* Na_r[4] = { &Na_four[0], &Na_four[N_v], &Na_four[2 * N_v], &Na_four[3 * N_v] };
		packedRowGroups(*Xp_pk, N_grp, N_grp + 1, Na_r);
		Na_row = Na_r[(uint32_t)Xp_s->N_idx % 4];
	} else
		__halt("__querySampleValueAdditive", "SYSERR: Non-dosage data have NULL genotype!");
	std::vector<xVariant>& Xa_vrt = Cp_IO->getVariant();
	for (uint32_t j = 0; j < Cp_IO->sizeVariant(); j++)
		printGeno(H, N_w, Xa_vrt[j].S_name.c_str(), Na_row[j], B_restrict, Na_cnt);
	printSummary(H, Na_cnt);
}

/* The sample at a 1-based position of the sample list */
static xSample* sampleAt(cIO* Cp_IO, uint32_t N_pos)
{
	// No bounds check happens here: the callers must have made sure that the position lies between
	// 1 and the length of the list.
	return Cp_IO->getSample()[N_pos - 1];
}

static int func_sz(const _xItrtCmdDef*, std::vector<_xParam>&, void* Vp_data)
{
	cIO* Cp_IO = datasetOf(Vp_data);
	if (!Cp_IO) return 1;
	fprintf(((_xItrtData_EXPL*)Vp_data)->H_out, "N_FAMILY\t%d\nN_FOUNDER\t%d\nN_SAMPLE\t%d\nN_VARIANT\t%d\n",
		(int)Cp_IO->getFamilyData().size(), (int)Cp_IO->sizeFounder(),
		(int)Cp_IO->sizeSample(), (int)Cp_IO->sizeVariant());
	return 0;
}

/* The genotype queries of a dataset without genotype calls (dosages,
 * expression values) show the error and the shell goes on */
static bool hasCallsOrError(cIO* Cp_IO)
{
	if (Cp_IO->hasGenotypes()) return true;
	itrtSetError(0, "The dataset holds no genotype calls, so there are no genotypes to show");
	return false;
}

// Serves both "dmi" and "dmia"; the name in the table entry, not what the user typed, decides
// whether major homozygotes are left out. The other genotype handlers work the same way.
static int func_dmi(const _xItrtCmdDef* Xp_def, std::vector<_xParam>& Xa_par, void* Vp_data)
{
	cIO* Cp_IO = datasetOf(Vp_data);
	if (!Cp_IO || !hasCallsOrError(Cp_IO)) return 1;
	int32_t N_i = Xa_par[0].N_value;
	// The test for values below 1 comes first so that the unsigned comparison after it never sees
	// a negative number turned into a huge one.
	if (N_i < 1 || (uint32_t)N_i > Cp_IO->sizeVariant()) {
		itrtSetError(0, "Dataset have only [%d] variants, so requested index[%d] is invalid!",
			(int)Cp_IO->sizeVariant(), N_i);
		return 1;
	}
	// Users count variants from 1 and the query from 0, so a typed 1 asks for variant 0.
	__queryVariantValueAdditive((_xItrtData_EXPL*)Vp_data, (uint32_t)N_i - 1,
		!strcasecmp(Xp_def->S_name, "dmia"));
	return 0;
}

static int func_dmn(const _xItrtCmdDef* Xp_def, std::vector<_xParam>& Xa_par, void* Vp_data)
{
	cIO* Cp_IO = datasetOf(Vp_data);
	if (!Cp_IO || !hasCallsOrError(Cp_IO)) return 1;
	_xItrtData_EXPL* Xp = (_xItrtData_EXPL*)Vp_data;
	// The map is filled once before the shell starts, so a lookup by name needs no pass over the
	// variants. The match is exact, including case.
	auto X_it = Xp->Xm_vrtIdx.find(Xa_par[0].S_value);
	if (X_it == Xp->Xm_vrtIdx.end()) {
		itrtSetError(0, "Variant [%s] does not exist in the final dataset", Xa_par[0].S_value.c_str());
		return 1;
	}
	__queryVariantValueAdditive(Xp, X_it->second, !strcasecmp(Xp_def->S_name, "dmna"));
	return 0;
}

// The number is a position in the sample list, not a data index, so it is checked against the
// length of that list as well as the sample count.
static int func_dsi(const _xItrtCmdDef* Xp_def, std::vector<_xParam>& Xa_par, void* Vp_data)
{
	cIO* Cp_IO = datasetOf(Vp_data);
	if (!Cp_IO || !hasCallsOrError(Cp_IO)) return 1;
	int32_t N_i = Xa_par[0].N_value;
	if (N_i < 1 || (uint32_t)N_i > Cp_IO->sizeSample() ||
		(uint32_t)N_i > Cp_IO->getSample().size()) {
		itrtSetError(0, "Dataset have only [%d] samples, so requested index[%d] is invalid!",
			(int)Cp_IO->sizeSample(), N_i);
		return 1;
	}
	__querySampleValueAdditive((_xItrtData_EXPL*)Vp_data, sampleAt(Cp_IO, (uint32_t)N_i),
		!strcasecmp(Xp_def->S_name, "dsia"));
	return 0;
}

static int func_dsn(const _xItrtCmdDef* Xp_def, std::vector<_xParam>& Xa_par, void* Vp_data)
{
	cIO* Cp_IO = datasetOf(Vp_data);
	if (!Cp_IO || !hasCallsOrError(Cp_IO)) return 1;
	xSample* Xp_found = NULL;
	// The first sample with exactly this IID wins, and samples without a data index are passed
	// over because they have no genotype row to show.
	for (xSample* Xp_s : Cp_IO->getSample())
		if (Xp_s->N_idx >= 0 && Xp_s->S_IID == Xa_par[0].S_value) { Xp_found = Xp_s; break; }
	if (!Xp_found) {
		itrtSetError(0, "Sample [%s] does not exist in the final dataset", Xa_par[0].S_value.c_str());
		return 1;
	}
	__querySampleValueAdditive((_xItrtData_EXPL*)Vp_data, Xp_found,
		!strcasecmp(Xp_def->S_name, "dsna"));
	return 0;
}

/* Names by 1-based position: s to s + c - 1, cut at the last one */
static int listByPosition(std::vector<_xParam>& Xa_par, void* Vp_data, bool B_samples)
{
	cIO* Cp_IO = datasetOf(Vp_data);
	if (!Cp_IO) return 1;
	// For samples the smaller of the two sizes is the limit, since sampleAt indexes the list
	// directly.
	uint32_t N_n = B_samples ? std::min<uint32_t>(Cp_IO->sizeSample(),
		(uint32_t)Cp_IO->getSample().size()) : Cp_IO->sizeVariant();
	int32_t N_s = Xa_par[0].N_value, N_c = Xa_par[1].N_value;
	if (N_s < 1 || (uint32_t)N_s > N_n) {
		itrtSetError(0, "Dataset have only [%d] %s, so requested staring index[%d] is invalid!",
			(int)N_n, B_samples ? "samples" : "variants", N_s);
		return 1;
	}
	// Start and count can each be as large as INT32_MAX, so the sum is formed in 64 bits. With 100
	// names, start 95 and count 10, the end 104 is cut to 100 and six lines are printed.
	uint64_t N_last = std::min<uint64_t>((uint64_t)N_s + (uint64_t)N_c - 1, N_n);
	FILE* H = ((_xItrtData_EXPL*)Vp_data)->H_out;
	for (uint64_t i = (uint64_t)N_s; i <= N_last; i++)
		fprintf(H, "%08d\t%s\n", (int)i, B_samples ? sampleAt(Cp_IO, (uint32_t)i)->S_IID.c_str() :
			Cp_IO->getVariant()[i - 1].S_name.c_str());
	return 0;
}

static int func_lm(const _xItrtCmdDef*, std::vector<_xParam>& Xa_par, void* Vp_data)
{
	return listByPosition(Xa_par, Vp_data, false);
}

static int func_ls(const _xItrtCmdDef*, std::vector<_xParam>& Xa_par, void* Vp_data)
{
	return listByPosition(Xa_par, Vp_data, true);
}

// The printed number is the 0-based variant index, so the first variant appears as 00000000,
// whereas the listing by position numbers it 00000001.
static int func_lm2(const _xItrtCmdDef*, std::vector<_xParam>& Xa_par, void* Vp_data)
{
	cIO* Cp_IO;
	TRex* Xp_re;
	FILE* H;
	if (!patternCommand(Xa_par, Vp_data, Cp_IO, Xp_re, H)) return 1;
	uint32_t N_hit = 0;
	std::vector<xVariant>& Xa_vrt = Cp_IO->getVariant();
	for (uint32_t j = 0; j < Cp_IO->sizeVariant(); j++)
		if (trex_search(Xp_re, Xa_vrt[j].S_name.c_str())) {
			fprintf(H, "%08d\t%s\n", (int)j, Xa_vrt[j].S_name.c_str());
			N_hit++;
		}
	// The pattern is released before the hit count is judged, so both ways out leave nothing
	// allocated.
	trex_free(Xp_re);
	if (!N_hit) {
		itrtSetError(0, "No match with parameter [%s]", Xa_par[0].S_value.c_str());
		return 1;
	}
	return 0;
}

/* Samples whose IID (or FID) holds a match: data index and IID */
static int listSamples(std::vector<_xParam>& Xa_par, void* Vp_data, bool B_fid)
{
	cIO* Cp_IO;
	TRex* Xp_re;
	FILE* H;
	if (!patternCommand(Xa_par, Vp_data, Cp_IO, Xp_re, H)) return 1;
	uint32_t N_hit = 0;
	for (xSample* Xp_s : Cp_IO->getSample()) {
		// Samples outside the data are skipped before the search, so they neither print nor count
		// as a hit.
		if (Xp_s->N_idx < 0) continue;
		if (!trex_search(Xp_re, (B_fid ? Xp_s->S_FIID : Xp_s->S_IID).c_str())) continue;
		fprintf(H, "%08d\t%s\n", (int)Xp_s->N_idx, Xp_s->S_IID.c_str());
		N_hit++;
	}
	trex_free(Xp_re);
	/* no match is shown as a message, the command itself succeeds */
	if (!N_hit) itrtSetError(0, "No match with parameter [%s]", Xa_par[0].S_value.c_str());
	return 0;
}

static int func_ls2(const _xItrtCmdDef*, std::vector<_xParam>& Xa_par, void* Vp_data)
{
	return listSamples(Xa_par, Vp_data, false);
}

static int func_lf(const _xItrtCmdDef*, std::vector<_xParam>& Xa_par, void* Vp_data)
{
	return listSamples(Xa_par, Vp_data, true);
}

// The argument is searched for as a pattern and not compared as a whole name, so "S1" also shows
// S10 and S11, one block of lines per sample.
static int func_si(const _xItrtCmdDef*, std::vector<_xParam>& Xa_par, void* Vp_data)
{
	cIO* Cp_IO;
	TRex* Xp_re;
	FILE* H;
	if (!patternCommand(Xa_par, Vp_data, Cp_IO, Xp_re, H)) return 1;
	std::vector<_xPheno>& Xa_ph = Cp_IO->getPhenoInfo();
	std::vector<_xCovar>& Xa_cv = Cp_IO->getCovInfo();
	double** Ra_ph = Cp_IO->getPhenotypes();
	double** Ra_cv = Cp_IO->getCovariates();
	// An absent matrix counts as zero rows, so its loop below is skipped and the pointer never
	// used.
	uint32_t N_ph = Ra_ph ? Cp_IO->sizePheno() : 0, N_cv = Ra_cv ? Cp_IO->sizeCovar() : 0;
	uint32_t N_hit = 0;
	for (xSample* Xp_s : Cp_IO->getSample()) {
		if (Xp_s->N_idx < 0 || !trex_search(Xp_re, Xp_s->S_IID.c_str())) continue;
		N_hit++;
		fprintf(H, "FAMILY_ID     %s\n", Xp_s->S_FIID.c_str());
		fprintf(H, "INDIVIDUAL_ID %s\n", Xp_s->S_IID.c_str());
		fprintf(H, "SEX           %s\n", Xp_s->N_sex == 1 ? "MALE" : Xp_s->N_sex == 2 ? "FEMALE" : "UNKNOWN");
		// Values are stored as one row per phenotype, indexed by the sample's data index. A row
		// without a matching name entry is still printed, with a blank label.
		for (uint32_t p = 0; p < N_ph; p++)
			fprintf(H, "%13s %g\n", p < Xa_ph.size() ? Xa_ph[p].S_name.c_str() : "",
				Ra_ph[p][Xp_s->N_idx]);
		for (uint32_t c = 0; c < N_cv; c++)
			fprintf(H, "%13s %g\n", c < Xa_cv.size() ? Xa_cv[c].S_name.c_str() : "",
				Ra_cv[c][Xp_s->N_idx]);
	}
	trex_free(Xp_re);
	if (!N_hit) itrtSetError(0, "No match with parameter [%s]", Xa_par[0].S_value.c_str());
	return 0;
}

// Order matters where a name appears twice: the shell tries entries from the top. For "lm" and
// "ls" the "pp" form must stand before the "s" form, because a single word type would also accept
// "3 5" and search for "3". A handler depends on its type string to know which arguments exist, so
// the two must change together.
static const _xItrtCmdDef Xa_exploreCmd[] = {
	{ "dmn", "s", 0, func_dmn, "Variant name", "Show genotype by variant name" },
	{ "dmi", "p", 1, func_dmi, "Index(1-base)", "Show genotype by stored index of variant" },
	{ "dmna", "s", 2, func_dmn, "Variant name", "Show genotype by variant name, non-majorhomo only" },
	{ "dmia", "p", 3, func_dmi, "Index(1-base)", "Show genotype by stored index of variant, non-majorhomo only" },
	{ "dsn", "s", 4, func_dsn, "Sample IID", "Show genotype by IID" },
	{ "dsi", "p", 5, func_dsi, "Index(1-base)", "Show genotype by stored index of sample" },
	{ "dsna", "s", 6, func_dsn, "Sample IID", "Show genotype by IID, non-majorhomo only" },
	{ "dsia", "p", 7, func_dsi, "Index(1-base)", "Show genotype by stored index of sample, non-majorhomo only" },
	{ "lm", "pp", 8, func_lm, "Index(1-base),count", "Show variant names by index" },
	{ "lm", "s", 9, func_lm2, "expression", "Search variant names" },
	{ "ls", "pp", 10, func_ls, "Index(1-base),count", "Show sample IIDs by index" },
	{ "ls", "s", 11, func_ls2, "expression", "Search sample IIDs" },
	{ "lf", "s", 12, func_lf, "expression", "Search samples by FID" },
	{ "sz", "", 13, func_sz, "<none>", "View data size" },
	{ "si", "s", 14, func_si, "Sample IID", "See sample information by IID" },
};

/*
 * The loop
 */

/* Splits a comma-separated description list */
static std::vector<std::string> splitHelp(const char* S_help)
{
	// The end of the string is handled like a comma, which stores the last piece before leaving.
	// Empty pieces are dropped, and "Index(1-base),count" gives two descriptions, matched by
	// position to the type letters "pp".
	std::vector<std::string> Sv;
	std::string S_cur;
	for (const char* Sp = S_help; ; Sp++) {
		if (!*Sp || *Sp == ',') {
			if (!S_cur.empty()) Sv.push_back(S_cur);
			S_cur.clear();
			if (!*Sp) break;
		} else
			S_cur += *Sp;
	}
	return Sv;
}

static void itrtHelp(const _xItrtCmdDef* Xa_cmd, size_t N_cmd, int N_w, const char* S_args,
	FILE* H)
{
	// Without a command word every entry is listed, so a name with two forms appears twice.
	if (!S_args) {
		for (size_t i = 0; i < N_cmd; i++)
			fprintf(H, "\t%*s - %s\n", N_w, Xa_cmd[i].S_name, Xa_cmd[i].S_help);
		return;
	}
	std::string S_word, S_rest;
	const char* Sp = S_args;
	while (*Sp && !isBlank(*Sp)) S_word += *Sp++;
	while (isBlank(*Sp)) Sp++;
	S_rest = Sp;
	if (!S_rest.empty()) itrtMsg("Unused part[%s] will be ignored", S_rest.c_str());
	static const char* S_rule = "-----------------------------------------------";
	bool B_found = false;
	// The search does not stop at the first hit, so "help lm" describes both the form by index and
	// the form by expression.
	for (size_t i = 0; i < N_cmd; i++) {
		if (strcasecmp(Xa_cmd[i].S_name, S_word.c_str())) continue;
		B_found = true;
		/* read anew each time: the same request prints the same text */
		std::vector<std::string> Sv_desc = splitHelp(Xa_cmd[i].S_argHelp);
		fprintf(H, " %*s - %s\n", N_w, Xa_cmd[i].S_name, Sv_desc.empty() ? "" : Sv_desc[0].c_str());
		fprintf(H, "%s\n", S_rule);
		size_t N_types = strlen(Xa_cmd[i].S_argType);
		for (size_t a = 0; a < N_types; a++) {
			if (a < Sv_desc.size())
				fprintf(H, "[%s] %s\n", getArgType(Xa_cmd[i].S_argType[a]), Sv_desc[a].c_str());
			else
				fprintf(H, "[%s] <NO DESCRIPTION AVAILABLE>\n", getArgType(Xa_cmd[i].S_argType[a]));
		}
		fprintf(H, "%s\n", S_rule);
	}
	if (!B_found) itrtSetError(0, "Command [%s] does not exist", S_word.c_str());
}

/* One whole line without its line end; false at the end of input */
static bool readLine(FILE* H_in, std::string& S_line)
{
	S_line.clear();
	// Kept as int so that EOF stays distinct from every byte value a line can hold.
	int C;
	bool B_any = false;
	while ((C = fgetc(H_in)) != EOF) {
		B_any = true;
		if (C == '\n') return true;
		S_line += (char)C;
	}
	// A last line with no line feed still counts as a line; only when nothing at all was read does
	// the input end.
	return B_any;
}

// Each round prompts, reads a line, splits it into a command word and argument text, tries the
// matching table entries in order and then shows any error left over. It ends on "exit" or at the
// end of input, and a failed command does not end it.
void interactiveShell(const _xItrtCmdDef* Xa_cmd, size_t N_cmd, void* Vp_data, FILE* H_in,
	FILE* H_out)
{
	int N_w = 0;
	// The longest command name sets the column width used by the help listing.
	for (size_t i = 0; i < N_cmd; i++) N_w = std::max(N_w, (int)strlen(Xa_cmd[i].S_name));
	std::string S_line;
	std::vector<_xParam> Xa_par;
	while (true) {
		fputs(" > ", stderr);
		fflush(stderr);
		// Earlier output is pushed out before the read blocks, so results are not held back in the
		// buffer while the user is being prompted.
		fflush(H_out);
		if (!readLine(H_in, S_line)) break;
		// An error belongs to one line only; without this the previous one would be shown again
		// after a command that succeeds.
		S_itrtError.clear();
		N_itrtEL = 0;
		while (!S_line.empty() && strchr(" \t\r\n", S_line.back())) S_line.pop_back();
		if (!strcasecmp(S_line.c_str(), "exit")) break;
		if (S_line.empty()) continue;

		/* The command word and the argument text */
		const char* Sp = S_line.c_str();
		while (*Sp && strchr(" \t\r\n", *Sp)) Sp++;
		std::string S_cmd;
		while (*Sp && !isBlank(*Sp)) S_cmd += *Sp++;
		while (isBlank(*Sp)) Sp++;
		// NULL stands for no arguments, which the help listing and extractArgs both test for.
		const char* S_args = *Sp ? Sp : NULL;

		if (!strcasecmp(S_cmd.c_str(), "help")) {
			itrtHelp(Xa_cmd, N_cmd, N_w, S_args, H_out);
		} else {
			B_cmdExists = false;
			for (size_t i = 0; i < N_cmd; i++) {
				if (strcasecmp(Xa_cmd[i].S_name, S_cmd.c_str())) continue;
				B_cmdExists = true;
				// Each form starts without an error, so one refused by an earlier form vanishes
				// when a later form fits. For "lm rs12" the "pp" entry records a complaint about
				// rs12, then the "s" entry clears it and runs the search.
				S_itrtError.clear();
				if (!extractArgs(S_args, &Xa_cmd[i], Xa_par)) continue;
				// A handler returning 0 ends the search, which keeps "lm 3 5" from also running as
				// an expression. Any other result lets the next entry of the same name be tried.
				if (!Xa_cmd[i].H_fn(&Xa_cmd[i], Xa_par, Vp_data)) break;
			}
			if (!B_cmdExists) itrtSetError(0, "Command [%s] does not exist", S_cmd.c_str());
		}
		fflush(H_out);
		// Shown after the output has been flushed, and at most once per line however many forms
		// were tried.
		if (!S_itrtError.empty()) __notice(1, NULL, "%s", S_itrtError.c_str());
	}
	fflush(H_out);
}

// Builds the name map and column widths once and runs the shell over them. The structure lives on
// this stack frame, which is enough because the shell returns before it goes. A NULL dataset is
// accepted: the shell still starts, and each command reports the missing dataset through
// datasetOf.
void interactiveExplore(cIO* Cp_IO, FILE* H_in, FILE* H_out)
{
	_xItrtData_EXPL X_data;
	X_data.Cp_IO = Cp_IO;
	X_data.N_maxIID = 0;
	X_data.N_maxVrtName = 0;
	X_data.H_out = H_out;
	if (Cp_IO) {
		std::vector<xVariant>& Xa_vrt = Cp_IO->getVariant();
		for (uint32_t j = 0; j < Cp_IO->sizeVariant() && j < Xa_vrt.size(); j++) {
			// With duplicate variant names the later index replaces the earlier one, so a query by
			// name shows the last of them.
			X_data.Xm_vrtIdx[Xa_vrt[j].S_name] = j;
			X_data.N_maxVrtName = std::max(X_data.N_maxVrtName, Xa_vrt[j].S_name.size());
		}
		for (xSample* Xp_s : Cp_IO->getSample())
			X_data.N_maxIID = std::max(X_data.N_maxIID, Xp_s->S_IID.size());
	}
	__notice(1, NULL, "\n Welcome to the interactive shell of KORVAN.\n Type 'help' <enter> to see the help, and\n"
		" type 'help <command>' <enter> to see the detailed help.\n Enter 'exit' to terminate the interactive mode.\n\n");
	// The entry count is worked out from the array itself, so a new command needs only its line in
	// the table.
	interactiveShell(Xa_exploreCmd, sizeof(Xa_exploreCmd) / sizeof(Xa_exploreCmd[0]), &X_data,
		H_in, H_out);
}

} // namespace PRAXEL
