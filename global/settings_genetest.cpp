// The readers of the gene tests' settings (include/global/settings_genetest.h):
// each fills its analysis's record from the options and the run's records,
// once, when the frame constructs the analysis.
#include "global/settings_genetest.h"
#include "global/analysis.h"
#include "global/option.h"

#include <cstdlib>

namespace PRAXEL {

namespace {

/* A range option as a plain value */
xValueRange rangeOf(const char* S_name, const xOptRange& X_r)
{
	// The bounds are copied whether or not the option was given, so B_given is what tells a user's
	// range from the option's stored one.
	xValueRange X;
	X.B_given = OPTION()->isAssigned(S_name);
	X.B_includeL = X_r.B_includeL;
	X.B_includeH = X_r.B_includeH;
	X.R_s = X_r.R_s;
	X.R_e = X_r.R_e;
	return X;
}

// Options without text hold NULL, which std::string must not be built from; here NULL becomes the
// empty string, so given-but-empty and not given look alike.
std::string textOf(const char* S) { return S ? S : ""; }

} // namespace

// B_given is not looked at, so a range that was not given is still tested against its stored
// bounds; a caller for whom that matters checks B_given first.
bool inValueRange(const xValueRange& X, double R_val)
{
	xOptRange X_r = { X.B_includeL, X.B_includeH, X.R_s, X.R_e };
	return isInRange(X_r, R_val);
}

xRhoGridSettings readRhoGridSettings()
{
	xRhoGridSettings X;
	// 0 stands for "not given", so the number needs no flag of its own, while skatodivs keeps one
	// because its text may be empty.
	X.N_div = OPTION()->isAssigned("skatondiv") ? OPT_NUMBER(skatondiv) : 0;
	X.B_divs = OPTION()->isAssigned("skatodivs");
	X.S_divs = X.B_divs ? textOf(OPT_STRING(skatodivs)) : "";
	return X;
}

xGeneTestSettings readGeneTestSettings()
{
	xGeneTestSettings X;
	X.B_genetest = isRequested("genetest");
	X.B_skato = isRequested("skato");
	X.B_skat = isRequested("skat");
	X.B_rodvel = isRequested("rodvel");
	X.B_rodvelx = isRequested("rodvelx");
	X.B_makerodvel = isRequested("makerodvel");
	X.B_mfhom = isRequested("mfhom");
	X.B_mfhet = isRequested("mfhet");
	X.B_pedcmc = isRequested("pedcmc");
	X.B_kbac = isRequested("kbac");
	X.B_wsum = isRequested("wsum");
	X.B_vt = isRequested("vt");
	X.B_famvt = isRequested("famvt");
	X.B_pedgene = isRequested("pedgene");
	X.B_ggemma = isRequested("ggemma");
	/* RODVEL is the SKAT-O form of a binary trait */
	X.B_skatoOn = X.B_skato || X.B_rodvel || X.B_rodvelx;
	X.B_time = isRequested("time");
	X.B_makegeno = isRequested("makegeno");
	// Both tests are needed for true: an option assigned with a value that disables it counts as
	// off.
	X.B_verbose = OPTION()->isAssigned("verbose") && OPT_ENABLED(verbose);
	X.S_out = textOf(OPT_STRING(out));

	X.B_logistic = isRequested("logistic");
	X.B_adjf1 = isRequested("adjf1");
	X.B_adjf2 = isRequested("adjf2");
	X.B_imputepheno = isRequested("imputepheno");
	X.B_nolmm = isRequested("nolmm");
	// For blup, heri and the other options read by isAssigned() alone, being given is what counts,
	// whatever the value.
	X.B_blup = OPTION()->isAssigned("blup");
	X.B_heri = OPTION()->isAssigned("heri");
	X.B_prevalence = OPTION()->isAssigned("prevalence");
	X.S_prevalence = X.B_prevalence ? textOf(OPT_STRING(prevalence)) : "";
	X.B_longitudinal = OPTION()->isAssigned("longitudinal");
	X.S_longitudinal = X.B_longitudinal ? textOf(OPT_STRING(longitudinal)) : "";
	X.B_sampleweight = OPTION()->isAssigned("sampleweight");

	X.B_indep = indepInEffect();
	// indepImplied() returns the reason as text, or NULL when nothing implies it. The flag keeps
	// that difference, which textOf() removes in S_indepWhy.
	X.B_indepImplied = indepImplied() != NULL;
	X.S_indepWhy = textOf(indepImplied());
	X.B_kinship = OPT_ENABLED(kinship) != 0;
	X.B_hybrid = OPT_ENABLED(hybrid) != 0;
	X.B_lrt = OPT_ENABLED(lrt) != 0;
	X.B_specdcmp = OPT_ENABLED(specdcmp) != 0;
	X.B_makeev = OPT_ENABLED(makeev) != 0;
	X.B_ev = OPTION()->isAssigned("ev");
	X.S_ev = X.B_ev ? textOf(OPT_STRING(ev)) : "";

	X.B_fbskat = isRequested("fbskat");
	X.B_permDefaulted = permutationsDefaulted();

	X.B_nperm = OPTION()->isAssigned("nperm");
	// The number is copied even when --nperm is absent; B_nperm tells the two cases apart. The
	// same pairing holds for raremaf, kbacalpha and gsmacthr below.
	X.N_nperm = OPT_NUMBER(nperm);
	X.B_rareMaf = OPTION()->isAssigned("raremaf");
	X.R_rareMaf = OPT_REAL(raremaf);
	X.B_kbacAlpha = OPTION()->isAssigned("kbacalpha");
	X.R_kbacAlpha = OPT_REAL(kbacalpha);
	// The kernel name is never empty for want of an option: a NULL text gives "hypergeometric".
	X.S_kbacKernel = OPT_STRING(kbackernel) ? OPT_STRING(kbackernel) : "hypergeometric";
	X.B_kbac2side = isRequested("kbac2side");
	X.B_gsMacThr = OPTION()->isAssigned("gsmacthr");
	X.N_gsMacThr = OPT_NUMBER(gsmacthr);

	X.B_x2 = isRequested("x2");
	X.B_autoonly = isRequested("autoonly");
	// Without the option the registered default text is parsed instead, so the default stays in
	// the option table alone. atoi() and atof() need a non-null string, so both options must keep
	// a default there.
	X.N_rodvelxDiv = OPTION()->isAssigned("rodvelxndiv") ? OPT_NUMBER(rodvelxndiv) :
		atoi(OPTION()->getDefVal("rodvelxndiv"));
	X.R_rodvelxD = OPTION()->isAssigned("rodvelxd") ? OPT_REAL(rodvelxd) : atof(OPTION()->getDefVal("rodvelxd"));
	// The second test covers the option being assigned with no text, which also falls back to
	// "founder".
	X.S_freq = OPTION()->isAssigned("freq") && OPT_STRING(freq) ? OPT_STRING(freq) : "founder";
	X.N_maxAutoChr = OPTION()->N_maxAutoChr;
	X.X_rhoGrid = readRhoGridSettings();
	return X;
}

xQtestSettings readQtestSettings()
{
	xQtestSettings X;
	X.B_clump = OPT_ENABLED(qtestclump) != 0;
	X.B_avail = OPT_ENABLED(avail) != 0;
	X.B_makeBeta = OPT_ENABLED(makebeta) != 0;
	X.B_betaCov = OPT_ENABLED(qtestbetacov) != 0;
	X.B_clGeno = OPT_ENABLED(makeclgeno) != 0;
	X.R_stt = OPTION()->isAssigned("qteststt") ? OPT_REAL(qteststt) : 0.2;
	/* --qtestrange defaults to (0,0.05), both ends excluded */
	X.X_range = rangeOf("qtestrange", OPT_RANGE(qtestrange));
	// B_given stays false here, so a reader can still see that the range is the default. With both
	// ends excluded, inValueRange() accepts 0.03 but refuses 0 and 0.05.
	if (!X.X_range.B_given) {
		X.X_range.B_includeL = X.X_range.B_includeH = 0;
		X.X_range.R_s = 0.0;
		X.X_range.R_e = 0.05;
	}
	// These two get no default of their own, unlike the range above, so B_given decides whether
	// there is a limit to apply.
	X.X_filmac = rangeOf("filmac", OPT_RANGE(filmac));
	X.X_incmac = rangeOf("incmac", OPT_RANGE(incmac));
	X.B_geneset = OPTION()->isAssigned("geneset");
	X.B_remna = OPTION()->isAssigned("remna") && OPT_ENABLED(remna);
	X.X_weighting = runWeighting();
	// The text is kept only when the run's weighting uses beta; otherwise it is empty even if the
	// option holds a value.
	X.S_betaGiven = X.X_weighting.B_beta ? textOf(OPT_STRING(betaweight)) : "";
	X.S_out = textOf(OPT_STRING(out));
	return X;
}

xRvtdtSettings readRvtdtSettings()
{
	xRvtdtSettings X;
	X.B_rvtdt = OPT_ENABLED(rvtdt) != 0;
	X.B_fbskat = OPT_ENABLED(fbskat) != 0;
	// This record has no flag for --nperm, unlike the gene-test one: the default is resolved here,
	// so N_perm can be used directly.
	X.N_perm = (uint32_t)(OPTION()->isAssigned("nperm") ? OPT_NUMBER(nperm) : atoi(OPTION()->getDefVal("nperm")));
	X.X_geneSize = rangeOf("genesize", OPT_RANGE(genesize));
	X.X_weighting = runWeighting();
	return X;
}

} // namespace PRAXEL
