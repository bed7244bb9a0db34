// The option object: the program's one holder of option values.
//
// Code reads options through typed members, one per option, named by the
// option's type and its long name without the hyphens:
//   boolean B_<name>, integer N_<name>, real R_<name>, text S_<name>,
//   range X_<name>, expression E_<name>
// and reached through the OPT_* macros below, or looks an option up by name
// (without the two hyphens, letter case ignored) with isAssigned() and
// friends.
//
// This is the minimal start-up parser: it knows only the options the run
// frame reads; the full option table replaces it.
#ifndef KORVAN_GLOBAL_OPTION_H
#define KORVAN_GLOBAL_OPTION_H

#include <cstdint>
#include <cstddef>

namespace PRAXEL {

/* A range value: two bounds, each inclusive or exclusive; an open end is
 * stored as +infinity in that bound */
struct xOptRange {
	uint8_t	B_includeL;
	uint8_t	B_includeH;
	double	R_s;
	double	R_e;
};

bool isInRange(const xOptRange& X_range, double R_val);
bool isInRangeOR(const xOptRange& X_range, const double* Ra_vals, size_t N_sz);
bool isInRangeAND(const xOptRange& X_range, const double* Ra_vals, size_t N_sz);

typedef enum _xOptType {
	OT_ONOFF	= 1,
	OT_NUMBER	= 2,
	OT_RANGE	= 3,
	OT_STRING	= 4,
	OT_REAL		= 5,
	OT_EXPR		= 6,
} _xOptType;

struct xOption;

class cOption
{
	uint32_t	N_opt;
	char*		S_cmdLine;
	void		_parse(int N_argc, char** Sa_argv);
	void		_setMembers();
public:
	cOption();
	~cOption();

	void		init(int N_argc, char** Sa_argv);
	uint32_t	findOption(const char* S_name, char B_quiet = 0);
	bool		isAssigned(const char* S_name);
	void		setUnassigned(const char* S_name);
	const char*	getDefVal(const char* S_name);
	char		assign(const char* S_name, const char* S_val = NULL, char B_force = 0);
	void		assertOption(const char* S_name);
	void		assertOptionAnd(const char* S_name1, const char* S_name2);
	void		clear();
	const char*	getCmdLine() const { return S_cmdLine; }

	/* Typed members */
	int			B_version;
	int			B_verbose;
	char*		S_ped;
	char*		S_lgen;
	char*		S_bed;
	char*		S_tped;
	char*		S_out;
	char*		S_data;
	int			N_thread;
	int			N_seed;
	char*		S_chr;
	int			B_chrwise;
	int			B_nosysfeat;
	int			B_citation;
	char*		S_sep;
	char*		S_sepallele;
	int			B_consecallele;
	int			B_filgenic;
	int			B_filintergenic;
	int			B_phasedonly;
	int			B_unphasedonly;
	char*		S_vcf;
	char*		S_bcf;
	char*		S_dosage;
	char*		S_expression;
	char*		S_meta;
	int			B_simtrio;
	char*		S_sim;
	int			B_powercalc;
	int			B_powercalc2;
	char*		S_cor;
	char*		S_species;
};

cOption* OPTION();

} // namespace PRAXEL

#define OPT_ENABLED(n)	(PRAXEL::OPTION()->B_##n)
#define OPT_NUMBER(n)	(PRAXEL::OPTION()->N_##n)
#define OPT_REAL(n)		(PRAXEL::OPTION()->R_##n)
#define OPT_STRING(n)	(PRAXEL::OPTION()->S_##n)
#define OPT_RANGE(n)	(PRAXEL::OPTION()->X_##n)
#define OPT_EXPR(n)		(PRAXEL::OPTION()->E_##n)

#endif
