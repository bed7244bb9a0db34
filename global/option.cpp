// Minimal start-up option parser: the options the run frame reads.
//
// Names on the command line match exactly; look-ups by name ignore case.
// A boolean option takes no value; another option takes the next token,
// unless that token begins with two hyphens and a third character, in which
// case the default is used (an empty default is an error).
#include "global/option.h"
#include "global/common.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

namespace PRAXEL {

struct xOption {
	uint8_t		B_applyDef;
	uint8_t		B_assigned;
	const char*	S_longName;
	const char*	S_shortName;
	const char*	S_defVal;
	_xOptType	X_type;
	char*		S_value;
};

static xOption Xa_defOption[] = {
	{ 0, 0, "--version",		"-v",	"0",	OT_ONOFF,	NULL },
	{ 1, 0, "--verbose",		"-V",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--ped",			"-i",	"",		OT_STRING,	NULL },
	{ 0, 0, "--lgen",			"-l",	"",		OT_STRING,	NULL },
	{ 0, 0, "--bed",			"-j",	"",		OT_STRING,	NULL },
	{ 0, 0, "--tped",			"-tp",	"",		OT_STRING,	NULL },
	{ 1, 0, "--out",			"-o",	"res",	OT_STRING,	NULL },
	{ 0, 0, "--data",			"-D",	"",		OT_STRING,	NULL },
	{ 1, 0, "--thread",			"-t",	"1",	OT_NUMBER,	NULL },
	{ 0, 0, "--seed",			"-S",	"",		OT_NUMBER,	NULL },
	{ 0, 0, "--chr",			"-ch",	"",		OT_STRING,	NULL },
	{ 0, 0, "--chrwise",		"-cw",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--nosysfeat",		"-nf",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--citation",		"-ci",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--quiet",			"-q",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--sep",			"-sp",	"",		OT_STRING,	NULL },
	{ 0, 0, "--sepallele",		"-sa",	"",		OT_STRING,	NULL },
	{ 0, 0, "--consecallele",	"-ca",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--filgenic",		"-fG",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--filintergenic",	"-fI",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--phasedonly",		"-po",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--unphasedonly",	"-uo",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--vcf",			"-vc",	"",		OT_STRING,	NULL },
	{ 0, 0, "--bcf",			"-bc",	"",		OT_STRING,	NULL },
	{ 0, 0, "--dosage",			"-ds",	"",		OT_STRING,	NULL },
	{ 0, 0, "--expression",		"-ex",	"",		OT_STRING,	NULL },
	{ 0, 0, "--meta",			"-mt",	"",		OT_STRING,	NULL },
	{ 0, 0, "--simtrio",		"-st",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--sim",			"-sm",	"indep",OT_STRING,	NULL },
	{ 0, 0, "--powercalc",		"-pc",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--powercalc2",		"-p2",	"0",	OT_ONOFF,	NULL },
	{ 0, 0, "--cor",			"-c",	"",		OT_STRING,	NULL },
	{ 0, 0, "--species",		"-sc",	"human",OT_STRING,	NULL },
};
static const uint32_t N_defOption = sizeof(Xa_defOption) / sizeof(Xa_defOption[0]);

static cOption C_option;
static bool B_optionMade = false;

cOption* OPTION() { return &C_option; }

cOption::cOption()
{
	if (B_optionMade)
		__halt_format("cOption", SYST_INVL_OPTCLASSINIT);
	B_optionMade	= true;
	N_opt			= 0;
	S_cmdLine		= NULL;
	B_version = B_verbose = B_chrwise = B_nosysfeat = B_citation = 0;
	B_consecallele = B_filgenic = B_filintergenic = 0;
	B_phasedonly = B_unphasedonly = B_simtrio = B_powercalc = B_powercalc2 = 0;
	N_thread = 1;
	N_seed = 0;
	S_ped = S_lgen = S_bed = S_tped = S_out = S_data = S_chr = NULL;
	S_sep = S_sepallele = S_vcf = S_bcf = S_dosage = S_expression = NULL;
	S_meta = S_sim = S_cor = S_species = NULL;
}

cOption::~cOption()
{
	clear();
}

uint32_t cOption::findOption(const char* S_name, char B_quiet)
{
	for (uint32_t i = 0; i < N_defOption; i++)
		if (!strcasecmp(Xa_defOption[i].S_longName + 2, S_name))
			return i;
	if (B_quiet) return 0xffffffff;
	__halt_format("findOption", INVL_OPTNAME, S_name);
}

bool cOption::isAssigned(const char* S_name)
{
	uint32_t N_idx = findOption(S_name, 1);
	return N_idx != 0xffffffff && Xa_defOption[N_idx].B_assigned;
}

void cOption::setUnassigned(const char* S_name)
{
	uint32_t N_idx = findOption(S_name, 1);
	if (N_idx != 0xffffffff) Xa_defOption[N_idx].B_assigned = 0;
}

const char* cOption::getDefVal(const char* S_name)
{
	return Xa_defOption[findOption(S_name)].S_defVal;
}

/* Checks and stores one value; returns 1 when the default was taken */
static char procValue(xOption& X_opt, const char* S_val, char B_force)
{
	char B_def = 0;
	if (X_opt.B_assigned && !B_force)
		__halt_format("__procValue", DUPL_OPTION, X_opt.S_longName);
	if (X_opt.X_type == OT_ONOFF) {
		if (S_val && strcmp(S_val, "0") && strcmp(S_val, "1"))
			__halt_format("__procValue", SYST_INVL_BOOLOPTVAL, S_val, X_opt.S_longName);
		if (!S_val) S_val = "1";
	} else {
		if (!S_val || (S_val[0] == '-' && S_val[1] == '-' && S_val[2])) {
			if (!X_opt.S_defVal[0])
				__halt_format("__procValue", NULL_OPTVALUE, X_opt.S_longName);
			S_val = X_opt.S_defVal;
			B_def = 1;
		}
		if (X_opt.X_type == OT_NUMBER) {
			char* Sp_end = NULL;
			errno = 0;
			long long N_v = strtoll(S_val, &Sp_end, 10);
			if (!S_val[0] || *Sp_end || errno || N_v < INT_MIN || N_v > INT_MAX)
				__halt_format("__procValue", SYST_INVL_NUMBEROPTVAL, S_val,
					X_opt.S_longName);
		}
	}
	if (X_opt.S_value) free(X_opt.S_value);
	X_opt.S_value		= strdup(S_val);
	X_opt.B_assigned	= 1;
	return B_def;
}

char cOption::assign(const char* S_name, const char* S_val, char B_force)
{
	xOption& X_opt = Xa_defOption[findOption(S_name)];
	return procValue(X_opt, S_val ? S_val : X_opt.S_defVal, B_force);
}

void cOption::assertOption(const char* S_name)
{
	for (uint32_t i = 0; i < N_defOption; i++)
		if (!strcmp(Xa_defOption[i].S_longName + 2, S_name)) {
			if (!Xa_defOption[i].B_assigned)
				__halt_format("assertOption", NULL_ESSENTIALOPT, S_name);
			return;
		}
	__halt_format("assertOption", SYST_INVL_NOSUCHOPT, S_name);
}

void cOption::assertOptionAnd(const char* S_name1, const char* S_name2)
{
	for (int N_which = 0; N_which < 2; N_which++) {
		const char* S_name = N_which ? S_name2 : S_name1;
		uint32_t i = 0;
		for (; i < N_defOption; i++)
			if (!strcmp(Xa_defOption[i].S_longName + 2, S_name)) break;
		if (i == N_defOption)
			__halt_format("assertOptionAnd", SYST_INVL_NOSUCHOPT, S_name);
		if (Xa_defOption[i].B_assigned) return;
	}
	__halt_format("assertOptionAnd", NULL_ESSENTIALOPT_OR, S_name1, S_name2);
}

void cOption::_parse(int N_argc, char** Sa_argv)
{
	for (int i = 1; i < N_argc; i++) {
		const char* S_arg = Sa_argv[i];
		/* The start-up scan already took --quiet in any letter case */
		if (!strcasecmp(S_arg, "--quiet") && strcmp(S_arg, "--quiet")) continue;
		uint32_t j = 0;
		for (; j < N_defOption; j++)
			if (!strcmp(Xa_defOption[j].S_longName, S_arg) ||
				!strcmp(Xa_defOption[j].S_shortName, S_arg)) break;
		if (j == N_defOption)
			__halt_format("init", INVL_OPTNAME, S_arg);
		xOption& X_opt = Xa_defOption[j];
		if (X_opt.X_type == OT_ONOFF) {
			procValue(X_opt, NULL, 0);
			continue;
		}
		const char* S_val = (i + 1 < N_argc) ? Sa_argv[i + 1] : NULL;
		if (procValue(X_opt, S_val, 0) == 0) i++;
	}
}

static char* optText(const char* S_name)
{
	uint32_t N_idx = OPTION()->findOption(S_name);
	return Xa_defOption[N_idx].S_value;
}

static int optInt(const char* S_name)
{
	const char* S_v = optText(S_name);
	return S_v ? atoi(S_v) : 0;
}

void cOption::_setMembers()
{
	B_version		= optInt("version");
	B_verbose		= optInt("verbose");
	S_ped			= optText("ped");
	S_lgen			= optText("lgen");
	S_bed			= optText("bed");
	S_tped			= optText("tped");
	S_out			= optText("out");
	S_data			= optText("data");
	N_thread		= optInt("thread");
	N_seed			= optInt("seed");
	S_chr			= optText("chr");
	B_chrwise		= optInt("chrwise");
	B_nosysfeat		= optInt("nosysfeat");
	B_citation		= optInt("citation");
	S_sep			= optText("sep");
	S_sepallele		= optText("sepallele");
	B_consecallele	= optInt("consecallele");
	B_filgenic		= optInt("filgenic");
	B_filintergenic	= optInt("filintergenic");
	B_phasedonly	= optInt("phasedonly");
	B_unphasedonly	= optInt("unphasedonly");
	S_vcf			= optText("vcf");
	S_bcf			= optText("bcf");
	S_dosage		= optText("dosage");
	S_expression	= optText("expression");
	S_meta			= optText("meta");
	B_simtrio		= optInt("simtrio");
	S_sim			= optText("sim");
	B_powercalc		= optInt("powercalc");
	B_powercalc2	= optInt("powercalc2");
	S_cor			= optText("cor");
	S_species		= optText("species");
}

void cOption::init(int N_argc, char** Sa_argv)
{
	N_opt = N_defOption;
	std::string S_cmd;
	for (int i = 1; i < N_argc; i++) {
		if (i > 1) S_cmd += ' ';
		S_cmd += Sa_argv[i];
	}
	S_cmdLine = strdup(N_argc > 1 ? S_cmd.c_str() : "<NO ARGUMENT>");
	_parse(N_argc, Sa_argv);
	for (uint32_t i = 0; i < N_defOption; i++)
		if (Xa_defOption[i].B_applyDef && !Xa_defOption[i].B_assigned)
			procValue(Xa_defOption[i], Xa_defOption[i].S_defVal, 0);
	_setMembers();
}

void cOption::clear()
{
	for (uint32_t i = 0; i < N_defOption; i++) {
		if (Xa_defOption[i].X_type == OT_STRING && Xa_defOption[i].S_value) {
			free(Xa_defOption[i].S_value);
			Xa_defOption[i].S_value = NULL;
		}
	}
	if (S_cmdLine) free(S_cmdLine);
	S_cmdLine = NULL;
}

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

} // namespace PRAXEL
