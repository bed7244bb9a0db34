// The settings of the gene tests: the gene-level tests (--genetest,
// --skato and their statistics), the Q-test (--qtest), the rare-variant
// TDT and the family-based SKAT (--rvtdt, --fbskat), and the rho grid of
// the kernel tests.
//
// Each is a plain record that the frame fills once from the options, when
// the step that runs the analysis constructs it (global/settings_genetest.cpp,
// beside the option table), and hands to the analysis: the analysis reads
// no option and asks for no sibling by name.  What another option or an
// earlier step changes for an analysis (--rodvel switching SKAT-O on, the
// count of permutations an earlier step took by default, the samples taken
// as unrelated by the relatedness step, the run's weighting) is a field
// here, set as the frame knows it at that time.
#ifndef KORVAN_GLOBAL_SETTINGS_GENETEST_H
#define KORVAN_GLOBAL_SETTINGS_GENETEST_H

#include "global/weighting.h"

#include <cstdint>
#include <string>

namespace PRAXEL {

/* A range option's value: given or not, and its two bounds, each inclusive
 * or exclusive (an open end is +infinity in that bound; equal bounds mean
 * the single value itself) */
struct xValueRange {
	bool	B_given		= false;
	uint8_t	B_includeL	= 0;
	uint8_t	B_includeH	= 0;
	double	R_s			= 0;
	double	R_e			= 0;
};
/* Whether R_val lies in the range (the rule of every range option) */
bool inValueRange(const xValueRange& X_range, double R_val);

/* The rho grid of SKAT-O: --skatondiv (0 when not given) and the
 * --skatodivs list (B_divs: given) */
struct xRhoGridSettings {
	int			N_div	= 0;
	bool		B_divs	= false;
	std::string	S_divs;
};

/* The gene-level tests (cGSTestAnalysis).  A request flag is set when its
 * option is given (and, for a boolean, set) */
struct xGeneTestSettings {
	/* The step and its statistics */
	bool	B_genetest = false, B_skato = false, B_skat = false;
	bool	B_rodvel = false, B_rodvelx = false, B_makerodvel = false;
	bool	B_mfhom = false, B_mfhet = false;
	bool	B_pedcmc = false, B_kbac = false, B_wsum = false, B_vt = false, B_famvt = false;
	bool	B_pedgene = false, B_ggemma = false;
	/* SKAT-O as the options switch it on for the step: --skato, or RODVEL
	 * (--rodvel, --rodvelx), its form for a binary trait.  The
	 * multi-phenotype forms switch it on too, on a dataset of several
	 * phenotypes (the analysis knows the dataset) */
	bool	B_skatoOn = false;
	/* Columns and files: --time, --makegeno, --verbose */
	bool	B_time = false, B_makegeno = false, B_verbose = false;
	std::string	S_out;			/* --out, the prefix of the result files */

	/* The phenotype model */
	bool	B_logistic = false, B_adjf1 = false, B_adjf2 = false;
	bool	B_imputepheno = false, B_nolmm = false;
	bool	B_blup = false;			/* --blup given */
	bool	B_heri = false;			/* --heri given */
	bool	B_prevalence = false;	/* --prevalence given, its text */
	std::string	S_prevalence;
	bool	B_longitudinal = false;	/* --longitudinal given, its file */
	std::string	S_longitudinal;
	bool	B_sampleweight = false;	/* --sampleweight given */

	/* The relatedness: the samples taken as unrelated (--indep, or the
	 * relatedness step's own finding, S_indepWhy then says why) */
	bool	B_indep = false;
	bool	B_indepImplied = false;
	std::string	S_indepWhy;
	/* The null model's relatedness: --kinship, --hybrid, --lrt, --specdcmp
	 * set; --makeev, and --ev given with its prefix */
	bool	B_kinship = false, B_hybrid = false, B_lrt = false, B_specdcmp = false;
	bool	B_makeev = false, B_ev = false;
	std::string	S_ev;

	/* Other steps of the run: --fbskat asked for, and whether the
	 * rare-variant TDT step before took the default count of permutations
	 * (the default is then not said again) */
	bool	B_fbskat = false;
	bool	B_permDefaulted = false;

	/* Values: --nperm, --raremaf (its value with or without it given),
	 * --kbacalpha, --kbackernel ("hypergeometric" when none), --gsmacthr */
	bool	B_nperm = false;
	int		N_nperm = 0;
	bool	B_rareMaf = false;
	double	R_rareMaf = 0;
	bool	B_kbacAlpha = false;
	double	R_kbacAlpha = 0;
	std::string	S_kbacKernel;
	bool	B_kbac2side = false;
	bool	B_gsMacThr = false;
	int		N_gsMacThr = 0;
	/* RODVELX: --x2, --autoonly set; --rodvelxndiv and --rodvelxd (their
	 * defaults when not given); --freq ("founder" when not given); the
	 * number of autosomes of the species (X is the code after them) */
	bool	B_x2 = false, B_autoonly = false;
	int		N_rodvelxDiv = 0;
	double	R_rodvelxD = 0;
	std::string	S_freq;
	int		N_maxAutoChr = 0;
	/* SKAT-O's rho grid */
	xRhoGridSettings	X_rhoGrid;
};

/* The Q-test (cQtestAnalysis) */
struct xQtestSettings {
	bool	B_clump = false, B_avail = false;		/* --qtestclump, --avail */
	bool	B_makeBeta = false, B_betaCov = false, B_clGeno = false;	/* --makebeta, --qtestbetacov, --makeclgeno */
	double	R_stt = 0.2;		/* --qteststt, 0.2 when not given */
	xValueRange	X_range;		/* --qtestrange, (0,0.05) when not given */
	xValueRange	X_filmac, X_incmac;	/* --filmac, --incmac */
	bool	B_geneset = false;	/* --geneset given */
	bool	B_remna = false;	/* --remna set */
	/* The run's weighting; the --betaweight text as given (empty when not) */
	xWeighting	X_weighting;
	std::string	S_betaGiven;
	std::string	S_out;
};

/* The rare-variant TDT and FB-SKAT (cRvtdtAnalysis) */
struct xRvtdtSettings {
	bool		B_rvtdt = false, B_fbskat = false;
	uint32_t	N_perm = 0;		/* --nperm, its default when not given */
	xValueRange	X_geneSize;		/* --genesize */
	xWeighting	X_weighting;	/* the run's weighting (FB-SKAT's) */
};

/* The readers, one per analysis, from the options and the run's records
 * as they stand when called (the frame calls each when its step starts) */
xRhoGridSettings	readRhoGridSettings();
xGeneTestSettings	readGeneTestSettings();
xQtestSettings		readQtestSettings();
xRvtdtSettings		readRvtdtSettings();

} // namespace PRAXEL

#endif
