// The option object: the program's one holder of option values.
//
// The options form one fixed table of 437 entries (Xa_defOption, built into
// the program, see optiontable.cpp); cOption::init fills it at start-up from
// the command line, the configuration file "KORVAN.cnf" beside the
// executable and the file named by --runas (an options file or an earlier
// run's log), then applies the start-up defaults and copies every value into
// the typed members below.
//
// Code reads options in two ways:
//  - through the typed members, named by the option's type and its long name
//    without the two hyphens:
//      boolean B_<name> (int 0/1), integer N_<name> (int32), real R_<name>
//      (double), text S_<name> (the text the table entry owns), range
//      X_<name> (xOptRange), expression E_<name> (the root of the parsed
//      condition, see utils/logic.h)
//    usually through OPT_ENABLED(name), OPT_NUMBER(name), OPT_REAL(name),
//    OPT_STRING(name), OPT_RANGE(name) and OPT_EXPR(name).  Every long name
//    is a valid identifier after its prefix (B_1case, S_R, B_x2), so no
//    member name is mangled.  --window is an integer option whose member
//    X_window is a range: [-N, N] for the integer N given (both ends
//    included, all zero when not given); N_window holds N itself.
//    The members are filled once, at the end of init; later assign() and
//    setUnassigned() calls change only the table.
//  - by name through findOption/isAssigned/getDefVal/assign: the name is
//    given without its two hyphens ("bed") and matched ignoring letter case,
//    also against the deprecated alias ("bfile").  assertOption and
//    assertOptionAnd compare exact long names.  Each look-up is one probe of
//    a hash index of the names (built once, then only read), so a query in
//    a loop costs about as much as a short string compare.
//
// Names on the command line are matched exactly (long name, short name or
// alias, the alias with a deprecation warning); --quiet is the one
// exception: the start-up scan accepts it in any letter case, and so does
// the parser.  --ext (shared objects to load and run) is accepted only on
// the command line itself: given in the configuration file or in a --runas
// file it is passed over with a warning.
//
// Concurrency: the table has no lock.  init runs on the main thread before
// the worker pool starts; a later assign()/setUnassigned() on a worker
// thread must not race with readers of the same entry.
#ifndef KORVAN_GLOBAL_OPTION_H
#define KORVAN_GLOBAL_OPTION_H

#include "utils/logic.h"

#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>

namespace PRAXEL {

/* A range value: two bounds, each inclusive or exclusive; an open end is
 * stored as +infinity in that bound (also an open LOW end, given by < or
 * <=); equal bounds mean the single value itself */
struct xOptRange {
	uint8_t	B_includeL;
	uint8_t	B_includeH;
	double	R_s;
	double	R_e;
};

bool isInRange(const xOptRange& X_range, double R_val);
bool isInRangeOR(const xOptRange& X_range, const double* Ra_vals, size_t N_sz);
bool isInRangeAND(const xOptRange& X_range, const double* Ra_vals, size_t N_sz);

/* Value types */
typedef enum _xOptType {
	OT_ONOFF	= 1,	/* int 0/1 */
	OT_NUMBER	= 2,	/* int32 */
	OT_RANGE	= 3,	/* xOptRange */
	OT_STRING	= 4,	/* owned text */
	OT_REAL		= 5,	/* double */
	OT_EXPR		= 6,	/* root node of a parsed condition */
} _xOptType;

/* Range kinds: the values an option accepts */
typedef enum _xOptRangeType {
	OR_POSITIVE		= 0,	/* (0, inf) */
	OR_PROPORTION	= 1,	/* (0,1) or integer >= 1 */
	OR_NONNEGATIVE	= 2,	/* [0, inf) */
	OR_PROB_OPENL	= 3,	/* (0, 1] */
	OR_PROB			= 4,	/* [0, 1] */
	OR_ONOFF		= 5,	/* every boolean option */
	OR_ANY			= 6,
	OR_CORREL		= 7,	/* [-1, 1] */
	OR_TEXT			= 8,	/* every text and expression option */
} _xOptRangeType;

/* One entry of the option table */
struct xOption {
	uint8_t		B_applyDef;		/* default applied at start when unassigned */
	uint8_t		B_assigned;
	const char*	S_longName;		/* "--bed" */
	const char*	S_alias;		/* deprecated long name, or NULL */
	const char*	S_alias2;		/* always NULL */
	const char*	S_shortName;	/* "-j" */
	const char*	S_defVal;		/* default text, possibly empty */
	int32_t		N_type;			/* _xOptType */
	int32_t		N_rangeType;	/* _xOptRangeType */
	union {						/* value, read by N_type */
		int32_t		N_value;
		double		R_value;
		xOptRange	X_range;
		char*		S_value;
		_xOperation	X_expr;
		char		Sa_raw[32];
	};
};

/* Number of options */
const uint32_t KORVAN_NOPTION = 437;
/* The option table and its descriptions, in table order */
extern xOption		Xa_defOption[KORVAN_NOPTION];
extern const char*	Sa_descOption[KORVAN_NOPTION];

class cOption
{
	std::vector<xOption*>	Xv_assigned;	/* in the order first assigned */
	std::vector<char*>		Sv_retired;		/* replaced texts, kept until clear():
											 * a text member may still hold one */
	std::vector<_xOperation*> Xv_retiredExpr;	/* replaced trees (a heap copy
											 * of the root), kept until clear() */
	uint32_t				N_opt;
	char*					S_cmdLine;

	void		_checkOptionIntegrity();
	void		_retireExpr(const _xOperation& X_expr);
	void		_swapRetired(char* S_back, char* S_out);
	void		_loadConf();
	void		_runAs(const char* S_path, const char* S_kind);
	void		_readTokens(char** Sa_tok, size_t N_tok, const char*& S_prev,
					uint32_t& N_pending, const char* S_source);
	void		_setMembers();
	void		_deriveSettings();
public:
	cOption();
	cOption(int N_argc, char** Sa_argv);
	~cOption();

	/* The whole start-up parse; returns 0 */
	int			init(int N_argc, char** Sa_argv);
	/* Index of an option (name without hyphens, case ignored, alias too);
	 * 0xffffffff for an unknown name when B_quiet, else fatal code 48 */
	uint32_t	findOption(const char* S_name, char B_quiet = 0);
	/* Index of the entry a command-line token names exactly (long name with
	 * its hyphens, short name or alias; the lowest index when several do),
	 * 0xffffffff for none; *Bp_alias tells whether it named the alias */
	uint32_t	findToken(const char* S_tok, char* Bp_alias = NULL) const;
	bool		isAssigned(const char* S_name);
	void		setUnassigned(const char* S_name);
	const char*	getDefVal(const char* S_name);
	/* Assigns as the command line would (NULL value: the default text);
	 * returns 1 when the value began with "--x" and the default was taken */
	char		assign(const char* S_name, const char* S_val = NULL, char B_force = 0);
	void		assertOption(const char* S_name);
	void		assertOptionAnd(const char* S_name1, const char* S_name2);
	/* Releases the text values and the copy of the command line */
	void		clear();
	const char*	getCmdLine() const { return S_cmdLine; }
	/* Number of entries (437 once init has begun) */
	uint32_t	size() const { return N_opt; }
	/* Entries assigned so far, in the order first assigned */
	const std::vector<xOption*>& getAssigned() const { return Xv_assigned; }

	/* A copy of the whole option state: the table, the list of assigned
	 * entries, the typed members, the derived settings and the command line.
	 * restore() puts a saved state back; the texts and trees assigned since
	 * are kept (not freed) until clear(), as a member may still point to
	 * them.  The test harness saves before and restores after every test */
	struct xState {
		std::vector<xOption>	Xv_table;
		std::vector<xOption*>	Xv_assigned;
		std::vector<char>		Ba_members;
		uint32_t				N_opt;
		char*					S_cmdLine;
	};
	xState		save() const;
	void		restore(const xState& X_state);

	/* Recognises a token as an option name: 0 for a boolean (now set), the
	 * index plus 1 for an option that now waits for its value.  Sa_next
	 * holds the N_next tokens after it, which the message of an unknown
	 * name reads (the values of a PLINK option) */
	uint32_t	__procOption(const char* S_tok, const char* S_prev, char* const* Sa_next = NULL,
		size_t N_next = 0);
	/* Stores one value; 1 when the text began with "--x" (default taken) */
	char		__procValue(uint32_t N_idx, const char* S_val, char B_force);
	/* Parses a range text into X_opt's range: 1 single value, 2 two ends */
	char		procRange(xOption* X_opt, const char* S_val);

	/* Derived settings.  From here to the end of the class every member is
	 * a plain value (no class with its own copy or destructor): save() and
	 * restore() copy them as bytes */
	int			N_phenoCase;	/* case code of dichotomous phenotypes */
	int			N_phenoCtrl;	/* control code */
	int			N_sexMale;		/* character meaning male in a sex column */
	int			N_sexFemale;	/* character meaning female */
	int			N_maxChr;		/* number of chromosome codes of the species */
	int			N_maxAutoChr;	/* number of autosomes */
	const char*	S_nonAutoChr;	/* letters of the other chromosomes, code order */

	/* Typed members */
	int		B_version;
	int		B_verbose;
	char*	S_ped;
	char*	S_lgen;
	char*	S_bed;
	char*	S_tped;
	char*	S_fam;
	char*	S_out;
	char*	S_data;
	int		N_thread;
	int		B_kinship;
	char*	S_sampvar;
	char*	S_sampvarflag;
	char*	S_variantvar;
	_xOperation	E_filvariant;
	_xOperation	E_incvariant;
	_xOperation	E_filgeno;
	_xOperation	E_incgeno;
	char*	S_pname;
	int		B_corpair;
	int		B_corgrm;
	int		B_corepacts;
	char*	S_remsamp;
	char*	S_selsamp;
	char*	S_nasamp;
	double	R_randnasamp;
	char*	S_remvariant;
	char*	S_selvariant;
	char*	S_filrange;
	char*	S_incrange;
	double	R_varresize;
	int		N_varwindow;
	double	R_sampresize;
	int		N_emcount;
	double	R_aithr;
	int		B_autoonly;
	int		B_sexonly;
	char*	S_chr;
	char*	S_freq;
	char*	S_hwe;
	int		B_makeblup;
	xOptRange	X_filmaf;
	xOptRange	X_filmac;
	xOptRange	X_filhwe;
	xOptRange	X_filgind;
	xOptRange	X_filgvar;
	char*	S_remfam;
	int		B_filnf;
	int		B_filmf;
	int		B_filcase;
	int		B_filcontrol;
	int		B_filmispheno;
	_xOperation	E_filsample;
	xOptRange	X_filgdist;
	int		B_filnosex;
	int		B_filmale;
	int		B_filfemale;
	int		B_snvonly;
	int		B_indelonly;
	xOptRange	X_incmaf;
	xOptRange	X_incmac;
	xOptRange	X_inchwe;
	xOptRange	X_incgind;
	xOptRange	X_incgvar;
	char*	S_selfam;
	xOptRange	X_incgdist;
	_xOperation	E_incsample;
	char*	S_set;
	int		B_scoretest;
	int		B_heritability;
	int		B_ml;
	char*	S_blup;
	char*	S_prevalence;
	int		B_medcor;
	int		B_imputepheno;
	char*	S_cname;
	char*	S_cor;
	char*	S_makecor;
	int		B_cordiag1;
	int		B_empiall;
	int		B_corpearson;
	int		B_indep;
	char*	S_mispheno;
	char*	S_misgeno;
	int		B_1case;
	char*	S_cact;
	int		B_1sex;
	char*	S_mafe;
	int		B_ginv;
	int		B_makecov;
	int		B_makepheno;
	char*	S_makeflag;
	char*	S_bim;
	int		B_founderonly;
	int		B_famsummary;
	int		B_ncsummary;
	int		B_ibs;
	int		N_seed;
	char*	S_map;
	int		B_specdcmp;
	char*	S_runas;
	int		B_nostop;
	int		B_x;
	int		B_x2;
	int		B_ignoreparent;
	int		B_ignorefid;
	int		B_nofid;
	char*	S_sepid;
	int		B_noparent;
	int		B_nosex;
	int		B_nopheno;
	char*	S_probandcol;
	char*	S_twincol;
	xOptRange	X_cormaf;
	int		B_noweight;
	char*	S_betaweight;
	int		B_mafweight;
	int		B_hybrid;
	int		N_gsmacthr;
	int		B_chrwise;
	char*	S_est;
	char*	S_weight;
	int		B_nomap;
	int		B_makeclgeno;
	int		B_indel;
	int		B_logistic;
	char*	S_sortvariant;
	char*	S_sortpos;
	char*	S_sortsample;
	char*	S_sortiid;
	char*	S_baseline;
	int		B_gz;
	int		B_ktau;
	int		B_empktau;
	int		B_makenrm;
	int		B_makeweight;
	int		B_nosampvarhdr;
	xOptRange	X_pvalrange;
	int		B_explore;
	int		B_time;
	int		B_phenostdize;
	char*	S_outmispheno;
	char*	S_outmisgeno;
	char*	S_gxecovs;
	int		B_passemptyline;
	int		B_listvariant;
	int		B_listsample;
	int		B_listfounder;
	int		B_nolmm;
	int		B_gmdr;
	char*	S_geneset;
	xOptRange	X_gsetconsec;
	int		B_nosysfeat;
	char*	S_fname;
	int		B_makeev;
	char*	S_ev;
	int		B_natural;
	int		B_dupnaming;
	char*	S_acgt;
	int		B_1234;
	char*	S_sepallele;
	int		B_consecallele;
	int		B_citation;
	int		B_miss;
	char*	S_misparent;
	int		B_sampmajor;
	int		B_nospecdcmp;
	char*	S_species;
	int		B_nodata;
	int		B_regex;
	char*	S_model;
	int		B_fqls;
	int		B_fqlsnopddt;
	double	R_retestthr;
	int		B_mqls;
	int		B_mfqls;
	int		B_avail;
	char*	S_heri;
	int		N_mqlsconsec;
	int		B_fastmqls;
	int		B_fastfqls;
	int		B_genetest;
	int		B_genesummary;
	int		B_gmapsummary;
	int		B_pedcmc;
	double	R_raremaf;
	double	R_genemiss;
	xOptRange	X_genesize;
	int		B_skato;
	int		B_skat;
	int		N_skatondiv;
	char*	S_skatodivs;
	int		B_wsum;
	int		B_kbac;
	double	R_kbacalpha;
	int		B_kbac2side;
	char*	S_kbackernel;
	int		B_mfhom;
	int		B_mfhet;
	int		B_asum;
	int		B_makegeno;
	int		B_rodvel;
	int		B_pedgene;
	int		B_adjf1;
	int		B_adjf2;
	int		B_makerodvel;
	int		B_rodvelx;
	int		N_rodvelxndiv;
	int		B_qtest;
	xOptRange	X_qtestrange;
	int		B_qtestclump;
	double	R_qteststt;
	int		B_qtestbetacov;
	int		B_makebeta;
	int		B_quintar;
	int		B_proopt;
	char*	S_prolambda;
	xOptRange	X_prorange;
	double	R_prothr;
	int		N_promaxiter;
	xOptRange	X_progenesize;
	xOptRange	X_progsetsize;
	int		B_prosingle;
	int		N_nperm;
	char*	S_seqperm;
	char*	S_permfile;
	int		N_cv;
	int		B_gesca;
	char*	S_modeltype;
	char*	S_ggpath;
	int		B_makecolgeno;
	char*	S_dosage;
	char*	S_expression;
	char*	S_vcf;
	int		B_simtrio;
	int		N_nsim;
	int		N_szvar;
	char*	S_sim;
	int		B_trio;
	int		B_extfam;
	int		N_nsig;
	double	R_sigmaf;
	char*	S_simfreq;
	char*	S_mafvar;
	int		B_pca;
	int		N_npc;
	double	R_proppc;
	int		B_usemf;
	int		B_fullpca;
	char*	S_rpath;
	char*	S_grm;
	double	R_grmalpha;
	int		B_makeped;
	int		B_maketped;
	int		B_makebed;
	int		B_makeraw;
	int		B_makedom;
	int		B_makerec;
	int		B_makevcf;
	int		B_makebcf;
	int		B_makelgen;
	int		B_makegen;
	int		B_makebgen;
	int		B_makebeagle;
	int		B_makemdr;
	int		B_zipbgen;
	xOptRange	X_filqual;
	xOptRange	X_incqual;
	int		B_mendel;
	xOptRange	X_filmendelfam;
	xOptRange	X_incmendelfam;
	xOptRange	X_filmendelsamp;
	xOptRange	X_incmendelsamp;
	xOptRange	X_filmendelvar;
	xOptRange	X_incmendelvar;
	int		B_lrt;
	int		B_vcfqc;
	int		B_phasedonly;
	int		B_unphasedonly;
	int		B_interactive;
	int		B_qls;
	int		B_regression;
	int		B_mdr;
	int		N_order;
	int		N_top;
	int		N_hmdr;
	char*	S_hmdrall;
	char*	S_hmdrprior;
	int		B_check;
	int		B_gxe;
	double	R_beta;
	double	R_rho;
	double	R_rhopheno;
	xOptRange	X_nsamp;
	int		N_npheno;
	int		B_noshuffle;
	int		B_shuffle;
	int		B_powercalc;
	int		B_powercalc2;
	int		B_split;
	char*	S_merge;
	int		N_mergemode;
	int		B_testmatrix;
	int		B_testmatfunc;
	int		B_testmatclass;
	int		B_testfunc;
	char*	S_longitudinal;
	int		B_vt;
	int		B_famvt;
	int		B_ld;
	int		B_ldcor;
	char*	S_annogene;
	int		N_annorange;
	char*	S_annovar;
	int		B_gemma;
	int		N_density;
	int		N_tstv;
	char*	S_sep;
	int		B_dsgdist;
	int		B_pc2cov;
	int		B_donull;
	char*	S_updvariant;
	char*	S_updchr;
	char*	S_updname;
	char*	S_updgdist;
	char*	S_updpos;
	char*	S_updgeno;
	char*	S_ref;
	int		B_tdt;
	int		B_sdt;
	int		N_ldbin;
	int		N_ldsize;
	char*	S_ldvar;
	int		B_remna;
	int		B_boost;
	double	R_thrboost;
	int		B_quickepi;
	char*	S_ext;
	int		B_impute;
	int		B_lod;
	int		B_makeimpute;
	int		B_sxa;
	char*	S_R;
	int		B_randbinpheno;
	int		N_randpheno;
	int		B_genoctrl;
	double	R_usergc;
	int		B_adjust;
	int		B_famuniq;
	char*	S_popuniq;
	int		B_monotone;
	int		B_singleton;
	int		B_doubleton;
	int		B_genemdr;
	char*	S_variant2cov;
	int		B_inbreed;
	char*	S_group;
	int		B_filgenic;
	int		B_filintergenic;
	int		B_variantsummary;
	char*	S_sampleorder;
	char*	S_variantorder;
	char*	S_cosi;
	int		N_setconsec;
	int		N_setoverlap;
	xOptRange	X_setrandom;
	int		B_makeset;
	char*	S_outcact;
	int		B_out1case;
	int		N_settype;
	int		B_mistest;
	xOptRange	X_incmistest;
	xOptRange	X_filmistest;
	double	R_nageno;
	double	R_napheno;
	int		B_filtreport;
	int		B_ggemma;
	int		B_fisher;
	int		B_trend;
	char*	S_genofield;
	int		B_outphenoonly;
	int		B_outnoheader;
	int		B_makemerlin;
	int		B_emmax;
	int		B_mds;
	int		B_gxg;
	int		B_invnorm;
	char*	S_fst;
	int		B_forceconv;
	int		B_out1234;
	char*	S_outacgt;
	int		B_genesplit;
	int		B_dfam;
	char*	S_updallele;
	xOptRange	X_window;	/* [-N, N] from the --window integer N */
	int		N_window;
	double	R_ci;
	int		B_lasso;
	double	R_lassolambda;
	int		B_pls;
	char*	S_sampleweight;
	int		B_rvtdt;
	int		B_fbskat;
	int		N_nskip;
	int		B_singleparent;
	char*	S_bcf;
	int		B_loocv;
	xOptRange	X_mdrthr;
	int		B_ldcontrast;
	char*	S_flip;
	char*	S_varsubset;
	int		B_hethom;
	int		B_markercheck;
	char*	S_meta;
	char*	S_fid;
	char*	S_outformat;
	char*	S_maf;
	int		B_het;
	double	R_variantblup;
	int		B_famsplit;
	int		N_setspan;
	int		B_tridge;
	int		B_hamming;
	int		B_baldingnichols;
	int		B_fuzzymdr;
	int		B_gxgall;
	char*	S_gxglist;
	char*	S_gxglambda;
	char*	S_prunevif;
	char*	S_prunepw;
	char*	S_selgene;
	char*	S_remgene;
	/* Read by the start-up scan, by nothing, or by name only; kept so that
	 * every option has a member */
	int		B_quiet;
	int		B_nopos;
	int		B_nogdist;
	int		B_propermcov;
	int		B_lassoall;
	double	R_rodvelxd;
};

cOption* OPTION();

/* Hands the lower layers the settings they read (utils/host.h): the
 * species.  The options' parse ends with it; a test that sets an option
 * directly calls it again */
void shareUtilSettings();

/* Stops the run, naming both amounts, when the memory an option value asks
 * for (N_bytes, for S_what) exceeds the machine's physical memory; S_opt is
 * the option as given ("--randpheno"), S_val its value */
/* The long names of the option table closest to an unknown name ("--a",
 * "--a or --b", "--a, --b or --c"), "" when none is close or too many are */
std::string closestOptions(const char* S_tok);
/* The KORVAN form of a PLINK option given with one value ("--maf" "0.01":
 * --filmaf "<0.01"), as a sentence for an error message, or "" when the
 * name is no PLINK name or, for a name KORVAN has too (--maf, --hwe), the
 * value no PLINK value (global/plinknames.h).  S_name may carry its
 * hyphens; S_val may be NULL (none given) */
std::string plinkSpelling(const char* S_name, const char* S_val);

void checkOptionMemory(const char* S_func, const char* S_opt, const char* S_val,
	unsigned long long N_bytes, const char* S_what);
/* The same for a numeric option value */
void checkOptionMemory(const char* S_func, const char* S_opt, unsigned long long N_val,
	unsigned long long N_bytes, const char* S_what);

/* One bound of a range ("0.5", "2k", "3M"); NaN when it is no bound */
double getReal(const char* S_val);

} // namespace PRAXEL

#define OPT_ENABLED(n)	(PRAXEL::OPTION()->B_##n)
#define OPT_NUMBER(n)	(PRAXEL::OPTION()->N_##n)
#define OPT_REAL(n)		(PRAXEL::OPTION()->R_##n)
#define OPT_STRING(n)	(PRAXEL::OPTION()->S_##n)
#define OPT_RANGE(n)	(PRAXEL::OPTION()->X_##n)
#define OPT_EXPR(n)		(PRAXEL::OPTION()->E_##n)

#endif
