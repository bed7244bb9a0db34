// The option parser and the option queries.
//
// cOption::init turns the command line, the configuration file beside the
// executable and the --runas file into assigned entries of Xa_defOption, in
// this fixed order: table check, machine/directory/command-line report,
// command-line tokens, configuration file, --runas, the defaults applied at
// start, the typed members, then the derived settings (case/control codes,
// output format, sex codes, species layout).  Every assignment except the
// --data default is made without the force flag, so an option can come from
// one source only (error 2 otherwise).  Every error is fatal.
//
// Cost: every look-up by name (a command-line token, findOption and the
// queries built on it) is one probe of a hash index of the names, built once
// per process from the table (whose names never change) and then only read,
// so any thread may look up; the whole parse runs once, on the main thread,
// before the worker pool starts.
#include "global/option.h"
#include "global/plinknames.h"
#include "global/wizard.h"
#include "utils/chrom.h"
#include "utils/host.h"
#include "global/common.h"
#include "global/korvan.h"
#include "utils/instream.h"
#include "utils/sysutil.h"
#include "utils/util.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace PRAXEL {

static cOption	C_option;
static bool		B_optionMade = false;

cOption* OPTION() { return &C_option; }

static const uint32_t N_NOTFOUND = 0xffffffff;
/* Largest configuration file read, longest line of an options file (a
 * recorded command line may be as long as the system allows one) */
static const uint64_t N_MAXCONF		= (uint64_t)1 << 20;
static const size_t	N_MAXOPTLINE	= (size_t)4 << 20;

/* Text printed for a range kind in the range errors */
static const char* rangeLabel(int N_kind)
{
	static const char* Sa_label[] = {
		"(0, inf)", "(0,1) or integer >= 1", "[0, inf)", "(0, 1]", "[0, 1]",
		"", "", "[-1, 1]", "",
	};
	return (N_kind >= 0 && N_kind <= 8) ? Sa_label[N_kind] : "";
}

/* True when the text is "--" followed by at least one more character: such
 * a token is an option name, never a value */
static inline bool isOptionLike(const char* S_val)
{
	return S_val[0] == '-' && S_val[1] == '-' && S_val[2];
}

/* Reads the whole text as a real number; false when anything is left or the
 * text has no digit (the empty text reads as 0) */
static bool readWholeReal(const char* S_val, double& R_out)
{
	char* Sp_end = NULL;
	R_out = qz_str2dbl(S_val, &Sp_end);
	if (*Sp_end) return false;
	return !S_val[0] || logicHasMantissa(S_val, Sp_end);
}

/* A byte count for messages: "512 bytes", "3.2 MB", "22.4 GB" (1024-based) */
static std::string memoryText(unsigned long long N_bytes)
{
	static const char* Sa_unit[] = { "bytes", "KB", "MB", "GB", "TB", "PB", "EB" };
	double R_v = (double)N_bytes;
	int N_u = 0;
	while (R_v >= 1024.0 && N_u < 6) { R_v /= 1024.0; N_u++; }
	char S_buf[64];
	if (N_u == 0) snprintf(S_buf, sizeof(S_buf), "%llu bytes", N_bytes);
	else snprintf(S_buf, sizeof(S_buf), "%.1f %s", R_v, Sa_unit[N_u]);
	return S_buf;
}

void checkOptionMemory(const char* S_func, const char* S_opt, const char* S_val,
	unsigned long long N_bytes, const char* S_what)
{
	unsigned long long N_phys = physicalMemory();
	if (!N_phys || N_bytes <= N_phys) return;
	__halt(S_func, "Option [%s %s] needs [%s] of memory for %s, more than this machine "
		"has [%s]", S_opt, S_val, memoryText(N_bytes).c_str(), S_what,
		memoryText(N_phys).c_str());
}

void checkOptionMemory(const char* S_func, const char* S_opt, unsigned long long N_val,
	unsigned long long N_bytes, const char* S_what)
{
	char S_val[32];
	snprintf(S_val, sizeof(S_val), "%llu", N_val);
	checkOptionMemory(S_func, S_opt, S_val, N_bytes, S_what);
}

/*
 * Construction and clean-up
 */

cOption::cOption()
{
	if (B_optionMade)
		__halt_format("cOption", SYST_INVL_OPTCLASSINIT);
	B_optionMade	= true;
	N_opt			= 0;
	S_cmdLine		= NULL;
	N_phenoCase		= 2;
	N_phenoCtrl		= 1;
	N_sexMale		= '1';
	N_sexFemale		= '2';
	N_maxChr		= 0;
	N_maxAutoChr	= 0;
	S_nonAutoChr	= "";
}

cOption::cOption(int N_argc, char** Sa_argv) : cOption()
{
	init(N_argc, Sa_argv);
}

cOption::~cOption()
{
	clear();
}

void cOption::clear()
{
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
		xOption& X_opt = Xa_defOption[i];
		if (X_opt.N_type == OT_STRING && X_opt.S_value) {
			free(X_opt.S_value);
			X_opt.S_value = NULL;
		}
	}
	for (char* S : Sv_retired) free(S);
	Sv_retired.clear();
	for (_xOperation* Xp : Xv_retiredExpr) remOperation(Xp);
	Xv_retiredExpr.clear();
	if (S_cmdLine) free(S_cmdLine);
	S_cmdLine = NULL;
}

/* Keeps a replaced tree (its root is held by value) until clear() */
void cOption::_retireExpr(const _xOperation& X_expr)
{
	if (!X_expr.Xp_left && !X_expr.Xp_right) return;
	_xOperation* Xp_old = (_xOperation*)malloc(sizeof(_xOperation));
	if (!Xp_old)
		__halt_format("__procValue", FAIL_MEMALLOC_W_SYSMSG, (int)sizeof(_xOperation),
			KORVAN_SRCNAME, __LINE__, strerror(errno));
	*Xp_old = X_expr;
	Xv_retiredExpr.push_back(Xp_old);
}

/* The typed members and derived settings: every data member from
 * N_phenoCase to the end of the object, all plain values */
static char* memberBegin(cOption* Cp) { return (char*)&Cp->N_phenoCase; }
static size_t memberSize(cOption* Cp)
{
	return (size_t)((char*)Cp + sizeof(cOption) - memberBegin(Cp));
}

/* A saved text goes back into use (no longer retired); the text it
 * replaces is retired */
void cOption::_swapRetired(char* S_back, char* S_out)
{
	for (size_t k = 0; k < Sv_retired.size(); k++)
		if (Sv_retired[k] == S_back) {
			Sv_retired.erase(Sv_retired.begin() + (long)k);
			break;
		}
	if (S_out) Sv_retired.push_back(S_out);
}

cOption::xState cOption::save() const
{
	cOption* Cp = const_cast<cOption*>(this);
	xState X_s;
	X_s.Xv_table.assign(Xa_defOption, Xa_defOption + KORVAN_NOPTION);
	X_s.Xv_assigned	= Xv_assigned;
	X_s.Ba_members.assign(memberBegin(Cp), memberBegin(Cp) + memberSize(Cp));
	X_s.N_opt		= N_opt;
	X_s.S_cmdLine	= S_cmdLine;
	return X_s;
}

void cOption::restore(const xState& X_s)
{
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
		xOption& X_now = Xa_defOption[i];
		const xOption& X_old = X_s.Xv_table[i];
		if (X_now.N_type == OT_STRING && X_now.S_value != X_old.S_value) {
			/* the saved text is back in the table: no longer retired; the
			 * text assigned since is retired */
			_swapRetired(X_old.S_value, X_now.S_value);
		} else if (X_now.N_type == OT_EXPR &&
			(X_now.X_expr.Xp_left != X_old.X_expr.Xp_left ||
			 X_now.X_expr.Xp_right != X_old.X_expr.Xp_right)) {
			for (size_t k = 0; k < Xv_retiredExpr.size(); k++)
				if (Xv_retiredExpr[k]->Xp_left == X_old.X_expr.Xp_left &&
					Xv_retiredExpr[k]->Xp_right == X_old.X_expr.Xp_right) {
					free(Xv_retiredExpr[k]);	/* the root copy only */
					Xv_retiredExpr.erase(Xv_retiredExpr.begin() + (long)k);
					break;
				}
			_retireExpr(X_now.X_expr);
		}
		X_now = X_old;
	}
	Xv_assigned = X_s.Xv_assigned;
	memcpy(memberBegin(this), X_s.Ba_members.data(), memberSize(this));
	N_opt = X_s.N_opt;
	if (S_cmdLine != X_s.S_cmdLine) {
		_swapRetired(X_s.S_cmdLine, S_cmdLine);
		S_cmdLine = X_s.S_cmdLine;
	}
}

/*
 * Look-ups
 */

/* ASCII letter case folding, as strcasecmp in the C locale */
static inline unsigned char foldCase(unsigned char C)
{
	return (C >= 'A' && C <= 'Z') ? (unsigned char)(C + ('a' - 'A')) : C;
}

/* A fixed hash index of names of the option table: open addressing over a
 * power of two slots of 4 bytes, at most half full.  A slot holds an entry's
 * index and which of its names it is; a name added twice keeps its first
 * slot, so adding in table order gives the lowest index, as a walk of the
 * table would.  Names are compared exactly or ignoring ASCII letter case */
static_assert(KORVAN_NOPTION <= 0xffff, "an entry index fills 16 bits of a name slot");

class cNameIndex
{
	std::vector<uint32_t>	Na_slot;	/* entry | kind << 16, or N_NOTFOUND */
	size_t					N_mask;
	bool					B_fold;
public:
	/* Which name of an entry, and how it is stored: as given ("--bed") or
	 * without its two hyphens ("bed") */
	enum { LONG = 0, ALIAS = 1, SHORT = 2, BARE = 4 };
private:
	static const char* _name(uint32_t N_slot)
	{
		const xOption& X = Xa_defOption[N_slot & 0xffff];
		uint32_t N_kind = N_slot >> 16;
		const char* S = (N_kind & 3) == LONG ? X.S_longName : (N_kind & 3) == ALIAS ? X.S_alias : X.S_shortName;
		return (N_kind & BARE) ? S + 2 : S;
	}
	uint64_t _hash(const char* S) const
	{
		uint64_t h = 1469598103934665603ull;	/* FNV-1a */
		for (; *S; S++) h = (h ^ (B_fold ? foldCase((unsigned char)*S) : (unsigned char)*S)) * 1099511628211ull;
		return h ^ (h >> 29);
	}
	bool _same(const char* a, const char* b) const
	{
		if (!B_fold) return !strcmp(a, b);
		for (; *a && foldCase((unsigned char)*a) == foldCase((unsigned char)*b); a++, b++) {}
		return foldCase((unsigned char)*a) == foldCase((unsigned char)*b);
	}
public:
	cNameIndex(bool B_caseless, size_t N_names) : N_mask(0), B_fold(B_caseless)
	{
		size_t N_sz = 16;
		while (N_sz < 2 * N_names) N_sz <<= 1;
		Na_slot.assign(N_sz, N_NOTFOUND);
		N_mask = N_sz - 1;
	}
	/* Adds name N_kind of entry N_idx; false when the name is there already */
	bool add(uint32_t N_idx, uint32_t N_kind)
	{
		uint32_t N_new = N_idx | (N_kind << 16);
		const char* S_name = _name(N_new);
		for (size_t x = _hash(S_name) & N_mask;; x = (x + 1) & N_mask) {
			uint32_t& N_s = Na_slot[x];
			if (N_s == N_NOTFOUND) { N_s = N_new; return true; }
			if (_same(_name(N_s), S_name)) return false;
		}
	}
	/* The slot of a name (entry | kind << 16), N_NOTFOUND when absent */
	uint32_t find(const char* S_name) const
	{
		for (size_t x = _hash(S_name) & N_mask;; x = (x + 1) & N_mask) {
			uint32_t N_s = Na_slot[x];
			if (N_s == N_NOTFOUND || _same(_name(N_s), S_name)) return N_s;
		}
	}
};

/* The indexes of the option names, built on first use (thread-safe) */
struct xOptionIndex {
	cNameIndex	C_caseless;	/* long name and alias without "--", any case */
	cNameIndex	C_long;		/* long name without "--", exact */
	cNameIndex	C_token;	/* long name, short name or alias, exact */
	xOptionIndex() : C_caseless(true, 2 * KORVAN_NOPTION), C_long(false, KORVAN_NOPTION),
		C_token(false, 3 * KORVAN_NOPTION)
	{
		for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
			const xOption& X = Xa_defOption[i];
			C_caseless.add(i, cNameIndex::LONG | cNameIndex::BARE);
			if (X.S_alias) C_caseless.add(i, cNameIndex::ALIAS | cNameIndex::BARE);
			C_long.add(i, cNameIndex::LONG | cNameIndex::BARE);
			/* an entry's own long or short name goes before its alias */
			C_token.add(i, cNameIndex::LONG);
			C_token.add(i, cNameIndex::SHORT);
			if (X.S_alias) C_token.add(i, cNameIndex::ALIAS);
		}
	}
};

static const xOptionIndex& optionIndex()
{
	static const xOptionIndex X_index;
	return X_index;
}

/* Entry of an index slot */
static inline uint32_t slotEntry(uint32_t N_slot)
{
	return N_slot == N_NOTFOUND ? N_NOTFOUND : N_slot & 0xffff;
}

uint32_t cOption::findOption(const char* S_name, char B_quiet)
{
	uint32_t N_idx = slotEntry(optionIndex().C_caseless.find(S_name));
	if (N_idx != N_NOTFOUND) return N_idx;
	if (B_quiet) return N_NOTFOUND;
	__halt_format("findOption", INVL_OPTNAME, S_name);
}

uint32_t cOption::findToken(const char* S_tok, char* Bp_alias) const
{
	uint32_t N_s = optionIndex().C_token.find(S_tok);
	if (Bp_alias) *Bp_alias = N_s != N_NOTFOUND && (N_s >> 16) == cNameIndex::ALIAS ? 1 : 0;
	return slotEntry(N_s);
}

bool cOption::isAssigned(const char* S_name)
{
	uint32_t N_idx = findOption(S_name, 1);
	return N_idx != N_NOTFOUND && Xa_defOption[N_idx].B_assigned;
}

void cOption::setUnassigned(const char* S_name)
{
	uint32_t N_idx = findOption(S_name, 1);
	if (N_idx != N_NOTFOUND) Xa_defOption[N_idx].B_assigned = 0;
}

const char* cOption::getDefVal(const char* S_name)
{
	return Xa_defOption[findOption(S_name)].S_defVal;
}

char cOption::assign(const char* S_name, const char* S_val, char B_force)
{
	uint32_t N_idx = findOption(S_name);
	return __procValue(N_idx, S_val ? S_val : Xa_defOption[N_idx].S_defVal, B_force);
}

/* Index of the entry whose long name is exactly "--"+S_name, or N_NOTFOUND */
static uint32_t findExact(const char* S_name)
{
	return slotEntry(optionIndex().C_long.find(S_name));
}

void cOption::assertOption(const char* S_name)
{
	uint32_t N_idx = findExact(S_name);
	if (N_idx == N_NOTFOUND)
		__halt_format("assertOption", SYST_INVL_NOSUCHOPT, S_name);
	if (!Xa_defOption[N_idx].B_assigned)
		__halt_format("assertOption", NULL_ESSENTIALOPT, S_name);
}

void cOption::assertOptionAnd(const char* S_name1, const char* S_name2)
{
	uint32_t N_idx = findExact(S_name1);
	if (N_idx == N_NOTFOUND)
		__halt_format("assertOptionAnd", SYST_INVL_NOSUCHOPT, S_name1);
	if (Xa_defOption[N_idx].B_assigned) return;
	N_idx = findExact(S_name2);
	if (N_idx == N_NOTFOUND)
		__halt_format("assertOptionAnd", SYST_INVL_NOSUCHOPT, S_name2);
	if (Xa_defOption[N_idx].B_assigned) return;
	__halt_format("assertOptionAnd", NULL_ESSENTIALOPT_OR, S_name1, S_name2);
}

/*
 * Ranges
 */

bool isInRange(const xOptRange& X_r, double R_v)
{
	if (std::isnan(R_v)) return false;
	if (X_r.R_s == X_r.R_e) return R_v == X_r.R_s;
	bool B_lo = X_r.B_includeL ? R_v >= X_r.R_s : R_v > X_r.R_s;
	bool B_hi = X_r.B_includeH ? R_v <= X_r.R_e : R_v < X_r.R_e;
	if (std::isinf(X_r.R_e) && X_r.R_e > 0) return B_lo;
	if (std::isinf(X_r.R_s) && X_r.R_s > 0) return B_hi;
	return B_lo && B_hi;
}

bool isInRangeOR(const xOptRange& X_r, const double* Ra_v, size_t N_sz)
{
	for (size_t i = 0; i < N_sz; i++) if (isInRange(X_r, Ra_v[i])) return true;
	return false;
}

bool isInRangeAND(const xOptRange& X_r, const double* Ra_v, size_t N_sz)
{
	for (size_t i = 0; i < N_sz; i++) if (!isInRange(X_r, Ra_v[i])) return false;
	return true;
}

double getReal(const char* S_val)
{
	char* Sp_end = NULL;
	double R_v = qz_str2dbl(S_val, &Sp_end);
	if (S_val[0] && !logicHasMantissa(S_val, Sp_end)) return KORVAN_NAN;
	if (!*Sp_end) return R_v;
	if (Sp_end[1]) return KORVAN_NAN;
	switch (*Sp_end) {
	case 'K': case 'k': return R_v * 1000.0;
	case 'M': case 'm': return R_v * 1000000.0;
	}
	return KORVAN_NAN;
}

/* A range whose low end lies above its high end holds no value: fatal */
static void checkRangeOrder(double R_lo, double R_hi, const char* S_val,
	const xOption* X_opt)
{
	if (R_lo > R_hi)
		__halt("procRange", "Invalid range [%s] of option [%s], its low end is above "
			"its high end", S_val, X_opt->S_longName);
}

/* Reads one bound of a range; fatal when it is no bound */
static double rangeBound(const std::string& S_bound, const char* S_val,
	const xOption* X_opt)
{
	/* an empty bound (">=", "~", "[,]") is no bound, not 0 */
	double R_v = S_bound.find_first_not_of(" \t") == std::string::npos ?
		KORVAN_NAN : getReal(S_bound.c_str());
	if (std::isnan(R_v))
		__halt("procRange", "Invalid range value [%s] of option [%s]", S_val,
			X_opt->S_longName);
	return R_v;
}

char cOption::procRange(xOption* X_opt, const char* S_val)
{
	xOptRange& X_r = X_opt->X_range;
	if (strchr(S_val, '\\'))
		__halt("procRange", "Bogus backslash found in value [%s] of option [%s]!",
			S_val, X_opt->S_longName);
	size_t N_len = strlen(S_val);
	const char* Sp_comma = strchr(S_val, ',');
	if (Sp_comma) {
		if ((S_val[0] != '(' && S_val[0] != '[') ||
			(S_val[N_len - 1] != ')' && S_val[N_len - 1] != ']') || N_len < 3)
			__halt("procRange",
				"Invalid range definition [%s], maybe bogus character or invalid expression?",
				S_val);
		std::string S_lo(S_val + 1, Sp_comma);
		std::string S_hi(Sp_comma + 1, S_val + N_len - 1);
		double R_lo = rangeBound(S_lo, S_val, X_opt);
		double R_hi = rangeBound(S_hi, S_val, X_opt);
		checkRangeOrder(R_lo, R_hi, S_val, X_opt);
		X_r.B_includeL	= S_val[0] == '[';
		X_r.B_includeH	= S_val[N_len - 1] == ']';
		X_r.R_s			= R_lo;
		X_r.R_e			= R_hi;
		return 2;
	}
	if (S_val[0] == '>' || S_val[0] == '<') {
		bool B_incl = S_val[1] == '=';
		double R_b = rangeBound(std::string(S_val + (B_incl ? 2 : 1)), S_val, X_opt);
		if (S_val[0] == '>') {
			X_r.B_includeL	= B_incl;
			X_r.R_s			= R_b;
			X_r.B_includeH	= 0;
			X_r.R_e			= KORVAN_INF;
		} else {
			X_r.B_includeH	= B_incl;
			X_r.R_e			= R_b;
			X_r.B_includeL	= 0;
			X_r.R_s			= KORVAN_INF;	/* open low end, stored as +inf */
		}
		return 2;
	}
	const char* Sp_tilde = strchr(S_val, '~');
	if (Sp_tilde) {
		double R_lo = rangeBound(std::string(S_val, Sp_tilde), S_val, X_opt);
		double R_hi = rangeBound(std::string(Sp_tilde + 1), S_val, X_opt);
		checkRangeOrder(R_lo, R_hi, S_val, X_opt);
		X_r.B_includeL = X_r.B_includeH = 1;
		X_r.R_s = R_lo;
		X_r.R_e = R_hi;
		return 2;
	}
	double R_v = rangeBound(std::string(S_val), S_val, X_opt);
	X_r.B_includeL = X_r.B_includeH = 1;
	X_r.R_s = X_r.R_e = R_v;
	/* A filter given one value (the habit of --maf 0.01 elsewhere) keeps or
	 * removes that value alone, which is seldom what was meant */
	const char* S_name = X_opt->S_longName;
	if (!strncmp(S_name, "--fil", 5) || !strncmp(S_name, "--inc", 5))
		LOGwarn("procRange", "Range [%s] of option [%s] is a single value: it selects the value %s "
			"exactly, nothing below or above it; a range is written \"<%s\", \"<=%s\", \">%s\", "
			"\">=%s\", \"[a,b]\", \"(a,b)\" or \"a~b\" (quoted on the command line)\n", S_val, S_name,
			S_val, S_val, S_val, S_val, S_val);
	return 1;
}

/*
 * Values
 */

/* Reads an integer option's text as __procValue describes */
static int32_t readInteger(const xOption& X_opt, const char* S_val)
{
	/* a decimal integer */
	errno = 0;
	char* Sp_end = NULL;
	long long N_v = strtoll(S_val, &Sp_end, 10);
	if (!S_val[0]) return 0;
	if (!*Sp_end && Sp_end != S_val) {
		if (errno || N_v < INT32_MIN || N_v > INT32_MAX)
			__halt_format("__procValue", SYST_INVL_NUMBEROPTVAL, S_val, X_opt.S_longName);
		return (int32_t)N_v;
	}
	/* real-number text equal to an integer (1e3, 2.0) */
	double R_v = 0.0;
	if (readWholeReal(S_val, R_v) && R_v == std::floor(R_v) &&
		R_v >= (double)INT32_MIN && R_v <= (double)INT32_MAX)
		return (int32_t)R_v;
	/* [-]digits followed by exactly one of K, M, G */
	const char* Sp = S_val;
	if (*Sp == '-') Sp++;
	const char* Sp_dig = Sp;
	while (*Sp >= '0' && *Sp <= '9') Sp++;
	if (Sp > Sp_dig && *Sp && !Sp[1]) {
		long long N_mul = 0;
		switch (*Sp) {
		case 'K': case 'k': N_mul = 1000LL; break;
		case 'M': case 'm': N_mul = 1000000LL; break;
		case 'G': case 'g': N_mul = 1000000000LL; break;
		}
		if (N_mul && Sp - Sp_dig <= 10) {
			long long N_base = strtoll(S_val, NULL, 10);
			long long N_res = N_base * N_mul;
			/* a product outside 32 bits is no valid value */
			if (N_res >= INT32_MIN && N_res <= INT32_MAX) return (int32_t)N_res;
		}
	}
	__halt_format("__procValue", SYST_INVL_NUMBEROPTVAL, S_val, X_opt.S_longName);
}

static void checkIntegerKind(const xOption& X_opt, int32_t N_v)
{
	bool B_ok = true;
	switch (X_opt.N_rangeType) {
	case OR_POSITIVE:		B_ok = N_v >= 1; break;
	case OR_NONNEGATIVE:	B_ok = N_v >= 0; break;
	case OR_CORREL:			B_ok = N_v >= -1 && N_v <= 1; break;
	case OR_ONOFF: case OR_ANY: break;
	case OR_PROPORTION:
		__halt("__procValue",
			"SYSERR: This option has a bug (prop/num type cannot be an integer type");
	default:
		__halt_format("__procValue", SYST_INVL_RANGEDEF, X_opt.S_longName,
			X_opt.N_rangeType);
	}
	if (!B_ok)
		__halt_format("__procValue", INVL_RANGE_NUMBER, X_opt.S_longName,
			rangeLabel(X_opt.N_rangeType), N_v);
}

static void checkRealKind(const xOption& X_opt, double R_v)
{
	bool B_ok = true;
	switch (X_opt.N_rangeType) {
	case OR_POSITIVE:		B_ok = R_v > 0.0; break;
	case OR_PROPORTION:
		B_ok = (R_v > 0.0 && R_v < 1.0) || (R_v >= 1.0 && R_v == std::floor(R_v));
		break;
	case OR_NONNEGATIVE:	B_ok = R_v >= 0.0; break;
	case OR_PROB_OPENL:		B_ok = R_v > 0.0 && R_v <= 1.0; break;
	case OR_PROB:			B_ok = R_v >= 0.0 && R_v <= 1.0; break;
	case OR_ANY:			break;
	case OR_CORREL:			B_ok = R_v >= -1.0 && R_v <= 1.0; break;
	default:
		__halt_format("__procValue", SYST_INVL_RANGEDEF, X_opt.S_longName,
			X_opt.N_rangeType);
	}
	if (!B_ok)
		__halt_format("__procValue", INVL_RANGE_REAL, X_opt.S_longName,
			rangeLabel(X_opt.N_rangeType), R_v);
}

char cOption::__procValue(uint32_t N_idx, const char* S_val, char B_force)
{
	xOption& X_opt = Xa_defOption[N_idx];
	if (X_opt.B_assigned && !B_force)
		__halt_format("__procValue", DUPL_OPTION, X_opt.S_longName);
	char B_def = 0;
	if (!S_val) S_val = X_opt.S_defVal;
	if (isOptionLike(S_val)) {
		S_val = X_opt.S_defVal;
		B_def = 1;
	}

	switch (X_opt.N_type) {
	case OT_ONOFF:
		if (strcmp(S_val, "0") && strcmp(S_val, "1"))
			__halt_format("__procValue", SYST_INVL_BOOLOPTVAL, S_val, X_opt.S_longName);
		X_opt.N_value = S_val[0] - '0';
		break;
	case OT_NUMBER: {
		int32_t N_v = readInteger(X_opt, S_val);
		checkIntegerKind(X_opt, N_v);
		X_opt.N_value = N_v;
		} break;
	case OT_RANGE:
		procRange(&X_opt, S_val);
		if (X_opt.N_rangeType == OR_POSITIVE &&
			((X_opt.X_range.B_includeL && X_opt.X_range.R_s <= 0.0) ||
			 (X_opt.X_range.B_includeH && X_opt.X_range.R_e <= 0.0)))
			__halt_format("__procValue", INVL_RANGE_STRING, X_opt.S_longName,
				"(0, inf)", S_val);
		break;
	case OT_STRING: {
		char* S_copy = strdup(S_val);
		if (!S_copy)
			__halt_format("__procValue", FAIL_MEMALLOC_W_SYSMSG, (int)strlen(S_val) + 1,
				KORVAN_SRCNAME, __LINE__, strerror(errno));
		/* the typed member may still point to the old text: keep it */
		if (X_opt.S_value) Sv_retired.push_back(X_opt.S_value);
		X_opt.S_value = S_copy;
		} break;
	case OT_REAL: {
		double R_v = 0.0;
		if (!readWholeReal(S_val, R_v))
			__halt_format("__procValue", SYST_INVL_REALOPTVAL, S_val, X_opt.S_longName);
		checkRealKind(X_opt, R_v);
		X_opt.R_value = R_v;
		} break;
	case OT_EXPR: {
		_xOperation* Xp_tree = parse(S_val);
		/* a value given again (force) replaces the earlier tree, which the
		 * typed member may still hold: keep it */
		_retireExpr(X_opt.X_expr);
		X_opt.X_expr = *Xp_tree;
		free(Xp_tree);	/* the root node is held by value */
		} break;
	default:
		__halt_format("__procValue", SYST_INVL_OPTTYPE, X_opt.N_type, X_opt.S_longName);
	}

	if (!X_opt.B_assigned) {
		bool B_listed = false;
		for (xOption* Xp : Xv_assigned)
			if (Xp == &X_opt) { B_listed = true; break; }
		if (!B_listed) Xv_assigned.push_back(&X_opt);
	}
	X_opt.B_assigned = 1;
	return B_def;
}

/*
 * Tokens
 */

/* Whether a token is a number and nothing else */
static bool isBareNumber(const char* S)
{
	if (!S || !*S) return false;
	char* Sp_end = NULL;
	strtod(S, &Sp_end);
	return Sp_end != S && !*Sp_end;
}

/* Edit distance of two names ignoring letter case, an exchange of two
 * neighbouring letters counting as one edit (optimal string alignment) */
static size_t nameDistance(const char* S_a, const char* S_b)
{
	size_t N_a = strlen(S_a), N_b = strlen(S_b);
	std::vector<size_t> Na_d((N_a + 1) * (N_b + 1));
	auto D = [&](size_t i, size_t j) -> size_t& { return Na_d[i * (N_b + 1) + j]; };
	for (size_t i = 0; i <= N_a; i++) D(i, 0) = i;
	for (size_t j = 0; j <= N_b; j++) D(0, j) = j;
	for (size_t i = 1; i <= N_a; i++)
		for (size_t j = 1; j <= N_b; j++) {
			unsigned char a = foldCase((unsigned char)S_a[i - 1]), b = foldCase((unsigned char)S_b[j - 1]);
			size_t N_v = std::min(std::min(D(i - 1, j) + 1, D(i, j - 1) + 1), D(i - 1, j - 1) + (a != b));
			if (i > 1 && j > 1 && a == foldCase((unsigned char)S_b[j - 2]) &&
				foldCase((unsigned char)S_a[i - 2]) == b)
				N_v = std::min(N_v, D(i - 2, j - 2) + 1);
			D(i, j) = N_v;
		}
	return D(N_a, N_b);
}

std::string closestOptions(const char* S_tok)
{
	while (*S_tok == '-') S_tok++;
	size_t N_len = strlen(S_tok);
	if (!N_len) return "";
	/* a few edits for a short name, more for a long one */
	size_t N_best = N_len <= 4 ? 1 : N_len <= 8 ? 2 : 3;
	std::vector<const char*> Sa_best, Sa_prefix;
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
		const char* S_name = Xa_defOption[i].S_longName + 2;
		if (N_len >= 3 && !strncasecmp(S_name, S_tok, N_len)) Sa_prefix.push_back(Xa_defOption[i].S_longName);
		size_t N_d = nameDistance(S_tok, S_name);
		if (N_d > N_best) continue;
		if (N_d < N_best) { N_best = N_d; Sa_best.clear(); }
		Sa_best.push_back(Xa_defOption[i].S_longName);
	}
	/* one edit away is a typing slip; farther, the names that begin with
	 * the given text (a name cut short) come first */
	if ((Sa_best.empty() || N_best > 1) && !Sa_prefix.empty() && Sa_prefix.size() <= 8) Sa_best.swap(Sa_prefix);
	if (Sa_best.size() > 8) return "";
	std::string S_ret;
	for (size_t k = 0; k < Sa_best.size(); k++) {
		if (k) S_ret += k + 1 == Sa_best.size() ? " or " : ", ";
		S_ret += Sa_best[k];
	}
	return S_ret;
}

/* The KORVAN form of a PLINK option given with one value, for the options
 * KORVAN has under the same name (--maf, --hwe): the table of peer names
 * answers it (global/plinknames.cpp) */
std::string plinkSpelling(const char* S_name, const char* S_val)
{
	if (!S_name) return "";
	std::string S_tok = S_name[0] == '-' ? std::string(S_name) : std::string("--") + S_name;
	const char* Sa_val[1] = { S_val };
	return plinkNameHint(S_tok.c_str(), Sa_val, S_val ? 1 : 0);
}

/* The fatal error of an unknown option name, with its code, naming the
 * valid names closest to it */
[[noreturn]] static void haltOptionName(const char* S_fmt, ...) KORVAN_PRINTF(1, 2);
[[noreturn]] static void haltOptionName(const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	__halt_main("INVL_OPTNAME", "__procOption", S_fmt, H_args);
}

uint32_t cOption::__procOption(const char* S_tok, const char* S_prev, char* const* Sa_next, size_t N_next)
{
	uint32_t N_idx = N_NOTFOUND;
	/* --quiet is seen by the start-up scan in any letter case; accept it the
	 * same way here so that such a run is not refused */
	if (!strcasecmp(S_tok, "--quiet"))
		N_idx = 0;
	else {
		char B_alias = 0;
		N_idx = findToken(S_tok, &B_alias);
		if (N_idx != N_NOTFOUND && N_idx >= N_opt) N_idx = N_NOTFOUND;
		if (N_idx != N_NOTFOUND && B_alias)
			LOGwarn("__procOption", "Option [%s] is deprecated, use [%s] instead\n",
				S_tok, Xa_defOption[N_idx].S_longName);
	}
	if (N_idx == N_NOTFOUND) {
		size_t N_prev = S_prev ? strlen(S_prev) : 0;
		if (N_prev && S_prev[N_prev - 1] == ',')
			__halt_format("__procOption", INVL_OPTVAL_SC, S_tok, S_prev, S_tok);
		/* A bare number after a value: several values given with spaces
		 * where the option joins them by commas (--prunepw 50 5 0.5) */
		if (N_prev && isBareNumber(S_tok) && isBareNumber(S_prev))
			__halt_format("__procOption", INVL_OPTVAL_SPACE, S_tok, S_prev, S_tok);
		/* A value after an option that takes none (--pca 10): said so, with
		 * the option that takes the number where there is one */
		char B_prevAlias = 0;
		uint32_t N_prevIdx = S_prev && S_tok[0] != '-' ? findToken(S_prev, &B_prevAlias) : N_NOTFOUND;
		if (N_prevIdx < N_opt && Xa_defOption[N_prevIdx].N_type == OT_ONOFF) {
			const char* S_pn = Xa_defOption[N_prevIdx].S_longName;
			bool B_pc = isBareNumber(S_tok) && (!strcmp(S_pn, "--pca") || !strcmp(S_pn, "--fullpca") ||
				!strcmp(S_pn, "--mds"));
			haltOptionName("Argument [%s] is not valid option name: option [%s] takes no value, so [%s] after it "
				"is read as an option name%s%s%s", S_tok, S_pn, S_tok,
				B_pc ? "\nThe number of components is given with --npc: " : "", B_pc ? S_pn : "",
				B_pc ? (std::string(" --npc ") + S_tok).c_str() : "");
		}
		/* a name of PLINK, GEMMA or GCTA: the KORVAN option that does its
		 * job, before any name near in spelling */
		std::string S_plink = plinkNameHint(S_tok, Sa_next, N_next);
		if (!S_plink.empty())
			haltOptionName("Argument [%s] is not valid option name\n%s", S_tok, S_plink.c_str());
		std::string S_near = S_tok[0] == '-' ? closestOptions(S_tok) : "";
		if (!S_near.empty())
			haltOptionName("Argument [%s] is not valid option name\nDid you mean %s? (korvan --help "
				"says where the documentation of every option is)", S_tok, S_near.c_str());
		if (S_tok[0] == '-')
			haltOptionName("Argument [%s] is not valid option name\n(korvan --help says where the "
				"documentation of every option is)", S_tok);
		__halt_format("__procOption", INVL_OPTNAME, S_tok);
	}
	if (Xa_defOption[N_idx].N_type == OT_ONOFF) {
		__procValue(N_idx, "1", 0);
		return 0;
	}
	return N_idx + 1;
}

/* Index of --ext, the option that loads and runs shared objects */
static uint32_t extIndex()
{
	static uint32_t N_ext = findExact("ext");
	return N_ext;
}

/* Pending marker: the value of a refused --ext is being passed over */
static const uint32_t N_SKIPVALUE = 0xfffffffe;

void cOption::_readTokens(char** Sa_tok, size_t N_tok, const char*& S_prev,
	uint32_t& N_pending, const char* S_source)
{
	for (size_t i = 0; i < N_tok; i++) {
		char* S_tok = Sa_tok[i];
		size_t N_len = strlen(S_tok);
		while (N_len && (S_tok[N_len - 1] == '\r' || S_tok[N_len - 1] == '\n'))
			S_tok[--N_len] = '\0';

		bool B_asName = true;
		if (N_pending == N_SKIPVALUE) {
			/* a value is dropped; an option name is read as one */
			B_asName = isOptionLike(S_tok);
			N_pending = 0;
		} else if (N_pending) {
			B_asName = __procValue(N_pending - 1, S_tok, 0) == 1;
			N_pending = 0;
		}
		if (B_asName) {
			N_pending = __procOption(S_tok, S_prev, Sa_tok + i + 1, N_tok - i - 1);
			if (S_source && N_pending == extIndex() + 1) {
				LOGwarn("init", "Option [%s] in %s is not accepted, --ext is allowed "
					"on the command line only\n", S_tok, S_source);
				N_pending = N_SKIPVALUE;
			}
		}
		S_prev = S_tok;
	}
}

/*
 * Options files and earlier logs
 */

/* Splits a line into tokens at blanks and tabs; CR or LF ends the line */
static void splitTokens(char* S_line, std::vector<char*>& Sv_tok)
{
	Sv_tok.clear();
	char* Sp = S_line;
	while (*Sp) {
		while (*Sp == ' ' || *Sp == '\t') Sp++;
		if (!*Sp || *Sp == '\r' || *Sp == '\n') break;
		char* Sp_s = Sp;
		while (*Sp && *Sp != ' ' && *Sp != '\t' && *Sp != '\r' && *Sp != '\n') Sp++;
		char C_end = *Sp;
		*Sp = '\0';
		Sv_tok.push_back(Sp_s);
		if (C_end == '\r' || C_end == '\n' || !C_end) break;
		Sp++;
	}
}

/* Next line of the stream without its newline ("" for an empty line);
 * false at the end */
static bool nextLine(cInStream& C_file, std::string& S_line)
{
	for (;;) {
		char* S = C_file.ugets();
		if (S) {
			S_line = S;
			free(S);
			return true;
		}
		if (C_file.end()) return false;
		S_line.clear();
		return true;
	}
}

void cOption::_runAs(const char* S_path, const char* S_kind)
{
	cInFile C_file(S_path, "Option", 1);
	if (C_file.isFailed())
		__halt_format("_runAs", FAIL_OPEN_RUNAS, S_path);
	/* An options line is a command line: a longer one is no options file
	 * (a device such as /dev/zero, binary data) */
	C_file.setLineLimit(N_MAXOPTLINE);
	std::string S_desc = std::string("[") + S_path + "]";
	const char* S_prev = NULL;
	uint32_t N_pending = 0;
	std::vector<char*> Sv_tok;
	/* every line is kept to the end: a token names the one before it */
	std::vector<std::string*> Sv_keep;
	char S_where[1024];
	auto H_where = [&](size_t N_line) {
		snprintf(S_where, sizeof(S_where), "%s [%s] line [%d]", S_kind, S_path,
			(int)N_line);
		haltContext(S_where);
	};
	auto H_readLine = [&](const std::string& S_line, size_t N_line) {
		H_where(N_line);
		/* options and values are text: a control character means the file
		 * is no options file (binary data, a wrong path) */
		for (unsigned char C : S_line)
			if (C < 0x20 && C != '\t' && C != '\r' && C != '\n') {
				haltContext(NULL);
				__halt("_runAs", "Line [%d] of %s [%s] holds the control character "
					"[0x%02x]: not a text file of options", (int)N_line, S_kind, S_path, (int)C);
			}
		std::string* Sp_line = new std::string(S_line);
		Sv_keep.push_back(Sp_line);
		splitTokens(&(*Sp_line)[0], Sv_tok);
		if (!Sv_tok.empty())
			_readTokens(Sv_tok.data(), Sv_tok.size(), S_prev, N_pending, S_desc.c_str());
	};

	/* An earlier run's log: its second line is the banner's " KORVAN".  The
	 * lines read while looking are kept, so that a file that turns out to be
	 * no log is read from its first line without rewinding (standard input
	 * cannot rewind) */
	std::vector<std::string> Sv_seen(2);
	size_t N_seen = 0;
	while (N_seen < 2 && nextLine(C_file, Sv_seen[N_seen])) N_seen++;
	Sv_seen.resize(N_seen);
	bool B_log = false;
	size_t N_line = 0;
	if (N_seen == 2 && Sv_seen[1].size() > strlen(KORVAN_NAME) &&
		!Sv_seen[1].compare(1, strlen(KORVAN_NAME), KORVAN_NAME)) {
		__notice(1, "_isKorvanLog", "KORVAN log file given, options will be inherited\n");
		std::string S_line;
		N_line = 2;
		while (nextLine(C_file, S_line)) {
			N_line++;
			size_t N_at = S_line.find("as : ");
			if (N_at == std::string::npos) {
				Sv_seen.push_back(S_line);
				continue;
			}
			std::string S_rec = S_line.substr(N_at + 5);
			while (!S_rec.empty() && (S_rec.back() == '\r' || S_rec.back() == '\n'))
				S_rec.pop_back();
			__notice(1, "_isKorvanLog", "Following options will inherited : %s\n",
				S_rec.c_str());
			/* a run without arguments recorded "<NO ARGUMENT>" */
			if (S_rec != "<NO ARGUMENT>") H_readLine(S_rec, N_line);
			B_log = true;
			break;
		}
	}
	if (!B_log) {
		N_line = 0;
		for (const std::string& S : Sv_seen) H_readLine(S, ++N_line);
		std::string S_line;
		while (nextLine(C_file, S_line)) H_readLine(S_line, ++N_line);
	}
	/* an option still waiting for its value at the end takes its default,
	 * as at the end of the command line; without one the run stops */
	if (N_pending && N_pending != N_SKIPVALUE) {
		H_where(N_line);
		xOption& X_opt = Xa_defOption[N_pending - 1];
		if (!X_opt.S_defVal[0])
			__halt_format("_runAs", NULL_OPTVALUE, S_prev);
		__procValue(N_pending - 1, X_opt.S_defVal, 0);
	}
	haltContext(NULL);
	for (std::string* Sp : Sv_keep) delete Sp;
}

void cOption::_loadConf()
{
	if (!S_exePath[0] && !getItselfPath(S_exePath))
		__halt("_loadConf", "Failed to get the path of binary!");
	/* the folder ends with '/' */
	std::string S_conf = std::string(S_exePath) + KORVAN_NAME + ".cnf";
	/* Read only a regular file of a bounded size: a FIFO would wait for a
	 * writer on every run, a device (a link to /dev/zero) would be read
	 * without end */
	struct stat X_st;
	if (stat(S_conf.c_str(), &X_st) == 0) {
		if (!S_ISREG(X_st.st_mode))
			__halt("_loadConf", "Configuration file [%s] is not a regular file (a FIFO, a device or a folder), "
				"it is not read: replace it by a text file of options or remove it", S_conf.c_str());
		if ((uint64_t)X_st.st_size > N_MAXCONF)
			__halt("_loadConf", "Configuration file [%s] holds [%llu] bytes, more than the [%llu] a file of "
				"options may hold", S_conf.c_str(), (unsigned long long)X_st.st_size,
				(unsigned long long)N_MAXCONF);
	}
	{
		cInFile C_try(S_conf.c_str(), "Configuration file", 1);
		if (C_try.isFailed()) S_conf.clear();
	}
	if (!S_conf.empty()) _runAs(S_conf.c_str(), "configuration file");
	uint32_t N_data = findExact("data");
	if (!Xa_defOption[N_data].B_assigned) {
		__procValue(N_data, S_exePath, 1);
		S_data = Xa_defOption[N_data].S_value;
	}
}

/*
 * The start-up parse
 */

void cOption::_checkOptionIntegrity()
{
	cNameIndex C_long(false, N_opt), C_short(false, N_opt);
	for (uint32_t i = 0; i < N_opt; i++) {
		const xOption& X_opt = Xa_defOption[i];
		if (!C_long.add(i, cNameIndex::LONG))
			__halt_format("_checkOptionIntegrity", SYST_DUPL_LONGOPT, X_opt.S_longName);
		if (!C_short.add(i, cNameIndex::SHORT))
			__halt_format("_checkOptionIntegrity", SYST_DUPL_SHORTOPT, X_opt.S_shortName);
	}
}

/* Chromosome layout of the chosen species; the members point into it */
static xChrLayout X_optLayout;

void cOption::_deriveSettings()
{
	/* Case and control codes */
	if (B_1case) {
		if (isAssigned("cact"))
			__halt_format("init", CANT_EXCL_OPT, "--1case", "--cact");
		N_phenoCase = 1;
		N_phenoCtrl = 0;
	} else if (isAssigned("cact")) {
		uint32_t N_val = 0;
		double* Ra_val = loadRealValues(S_cact, &N_val);
		int32_t Na_code[2] = { 0, 0 };
		bool B_ok = Ra_val && N_val == 2;
		for (size_t i = 0; B_ok && i < 2; i++) {
			double R_v = Ra_val[i];
			B_ok = R_v == std::floor(R_v) && R_v >= (double)INT32_MIN &&
				R_v <= (double)INT32_MAX;
			if (B_ok) Na_code[i] = (int32_t)R_v;
		}
		free(Ra_val);
		if (!B_ok)
			__halt("init", "Argument of --cact [%s] must be two integers divided by "
				"comma[,] with no whitespaces", S_cact);
		N_phenoCase = Na_code[0];
		N_phenoCtrl = Na_code[1];
	} else {
		N_phenoCase = 2;
		N_phenoCtrl = 1;
	}
	__notice(1, "init", "Case phenotype is [%d], control phenotype is [%d]\n",
		N_phenoCase, N_phenoCtrl);

	/* Output format */
	if (isAssigned("outformat") && strcasecmp(S_outformat, "tabular")) {
		if (!strcasecmp(S_outformat, "json"))
			LOGnote("init", "Output will be provided as JSON format\n");
		else if (!strcasecmp(S_outformat, "xml"))
			LOGnote("init", "Output will be provided as XML format\n");
		else if (!strcasecmp(S_outformat, "csv"))
			LOGnote("init", "Output will be provided as CSV format\n");
		else
			__halt("init", "Invalid --outformat value [%s]", S_outformat);
	}

	/* Sex codes */
	if (B_1sex) {
		if (isAssigned("mafe"))
			__halt_format("init", CANT_EXCL_OPT, "--1sex", "--mafe");
		N_sexMale	= '0';
		N_sexFemale	= '1';
	} else if (isAssigned("mafe")) {
		uint32_t N_val = 0;
		char** Sa_val = loadStringValues(S_mafe, &N_val);
		bool B_ok = Sa_val && N_val == 2 && strlen(Sa_val[0]) == 1 &&
			strlen(Sa_val[1]) == 1;
		if (B_ok) {
			N_sexMale	= Sa_val[0][0];
			N_sexFemale	= Sa_val[1][0];
		}
		for (uint32_t i = 0; Sa_val && i < N_val; i++) free(Sa_val[i]);
		delete[] Sa_val;
		if (!B_ok)
			__halt("init", "Argument of --mafe [%s] must be two single characters "
				"divided by comma[,] with no whitespaces", S_mafe);
	} else {
		N_sexMale	= '1';
		N_sexFemale	= '2';
	}
	__notice(1, "init", "Male coding is [%c], female coding is [%c]\n", N_sexMale,
		N_sexFemale);

	/* Chromosome layout of the species; an unknown name leaves it empty */
	N_maxChr		= 0;
	N_maxAutoChr	= 0;
	S_nonAutoChr	= "";
	const char* S_sp = isAssigned("species") ? S_species : "human";
	if (chrLayoutOf(S_sp, X_optLayout)) {
		N_maxChr		= X_optLayout.N_chr;
		N_maxAutoChr	= X_optLayout.N_auto;
		S_nonAutoChr	= X_optLayout.S_letters;
	}
}

int cOption::init(int N_argc, char** Sa_argv)
{
	/* The table */
	N_opt = KORVAN_NOPTION;
	_checkOptionIntegrity();

	/* Machine, folder and command line */
	char S_machine[256] = { 0 };
	getMachineName(S_machine);
	__notice(1, "init", "Working machine : %s\n", S_machine);
	char S_cwd[4096];
	if (getcwd(S_cwd, sizeof(S_cwd)))
		__notice(1, "init", "Working directory : %s\n", S_cwd);
	const char* S_prog = (N_argc > 0 && Sa_argv[0]) ? Sa_argv[0] : "korvan";
	const char* Sp_slash = strrchr(S_prog, '/');
	__notice(1, "init", "Run %s as :", Sp_slash ? Sp_slash + 1 : S_prog);
	if (N_argc <= 1)
		__notice(1, NULL, " <NO ARGUMENT>");
	for (int i = 1; i < N_argc; i++)
		__notice(1, NULL, " %s", Sa_argv[i]);
	__notice(1, NULL, "\n\n");

	/* A copy of the command line */
	std::string S_cmd;
	for (int i = 1; i < N_argc; i++) {
		if (i > 1) S_cmd += ' ';
		S_cmd += Sa_argv[i];
	}
	if (S_cmdLine) Sv_retired.push_back(S_cmdLine);
	S_cmdLine = strdup(N_argc > 1 ? S_cmd.c_str() : "<NO ARGUMENT>");
	if (!S_cmdLine)
		__halt_format("init", FAIL_MEMALLOC_W_SYSMSG, (int)S_cmd.size() + 1,
			KORVAN_SRCNAME, __LINE__, strerror(errno));

	/* Command-line tokens (copied: trailing CR/LF are removed) */
	std::vector<std::string> Sv_args;
	for (int i = 1; i < N_argc; i++) Sv_args.push_back(Sa_argv[i]);
	std::vector<char*> Sv_tok;
	for (std::string& S_a : Sv_args) Sv_tok.push_back(&S_a[0]);
	const char* S_prev = NULL;
	uint32_t N_pending = 0;
	_readTokens(Sv_tok.data(), Sv_tok.size(), S_prev, N_pending, NULL);
	if (N_pending) {
		xOption& X_opt = Xa_defOption[N_pending - 1];
		if (!X_opt.S_defVal[0])
			__halt_format("init", NULL_OPTVALUE, S_prev);
		__procValue(N_pending - 1, X_opt.S_defVal, 0);
	}

	/* Configuration file */
	_loadConf();

	/* --runas */
	uint32_t N_runas = findExact("runas");
	S_runas = Xa_defOption[N_runas].S_value;
	if (Xa_defOption[N_runas].B_assigned)
		_runAs(S_runas, "options file");

	/* Defaults applied at start */
	for (uint32_t i = 0; i < N_opt; i++) {
		xOption& X_opt = Xa_defOption[i];
		if (X_opt.B_assigned || !X_opt.B_applyDef || !X_opt.S_defVal[0]) continue;
		__notice(1, "init", "[%s(`%s`)] allocated default value `%s`\n",
			Sa_descOption[i], X_opt.S_longName, X_opt.S_defVal);
		__procValue(i, X_opt.S_defVal, 0);
	}

	/* The question wizard */
	uint32_t N_inter = findExact("interactive");
	B_interactive = Xa_defOption[N_inter].N_value;
	if (B_interactive) interactiveExecution();

	/* Typed members */
	_setMembers();

	/* Derived settings */
	_deriveSettings();
	shareUtilSettings();
	return 0;
}

void shareUtilSettings()
{
	xUtilSettings X;
	X.B_species	= OPTION()->isAssigned("species") && OPT_STRING(species);
	if (X.B_species) X.S_species = OPT_STRING(species);
	setUtilSettings(X);
}

} // namespace PRAXEL
