// The analysis dispatcher: decides which analyses a run performs and in
// which fixed order.
//
// korvan_analysis builds the run-wide helpers (variant map, gene-set
// manager, family structure), then walks its steps; each step runs when its
// options select it, constructs its analysis with the dataset and the
// shared results it needs, calls run() once, reports the time it took and
// destroys it.  The PPP and relatedness results are asked for by the first
// step that needs them (getPPP, getCorrelation), in the order each step
// fixes, so their build notices come out in that order.  Analyses that come
// with later work are stand-ins under their real names (analyses/*.h) that
// stop the run naming the option of the step being served (currentRequest).
// Main thread only.
#include "global/analysis.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "global/settings_genetest.h"
#include "global/worker.h"
#include "global/variantmap.h"
#include "utils/outsink.h"
#include "utils/inverse.h"
#include "utils/matwriter.h"
#include "utils/timer.h"
#include "utils/util.h"

#include "analyses/famstr.h"
#include "analyses/boost.h"
#include "analyses/corr.h"
#include "analyses/design.h"
#include "analyses/fqls.h"
#include "analyses/fst.h"
#include "analyses/gemma.h"
#include "analyses/grm.h"
#include "analyses/gstest.h"
#include "analyses/gstest_design.h"
#include "analyses/ld.h"
#include "analyses/ldprune.h"
#include "analyses/lod.h"
#include "analyses/marker.h"
#include "analyses/mdr.h"
#include "analyses/mfqls.h"
#include "analyses/pca.h"
#include "analyses/pddt.h"
#include "analyses/powercalc.h"
#include "analyses/ppp.h"
#include "analyses/qls.h"
#include "analyses/qtest.h"
#include "analyses/quintar.h"
#include "analyses/rvtdt.h"
#include "analyses/regr.h"
#include "analyses/score.h"
#include "analyses/setmgr.h"
#include "analyses/tdt.h"
#include "analyses/tridge.h"
#include "analyses/window.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace PRAXEL {

cAnalysis* Cp_anaFamStr	= NULL;
cAnalysis* Cp_PPP		= NULL;
cAnalysis* Cp_corr		= NULL;

/*
 * Requests
 */

static const char* S_curRequest = NULL;

const char* currentRequest() { return S_curRequest; }
void setCurrentRequest(const char* S_opt) { S_curRequest = S_opt; }

static std::string S_indepWhy;
static bool B_indepImplied = false;

void setIndepImplied(const char* S_why)
{
	B_indepImplied = S_why != NULL;
	S_indepWhy = S_why ? S_why : "";
}

const char* indepImplied() { return B_indepImplied ? S_indepWhy.c_str() : NULL; }

bool indepInEffect() { return OPT_ENABLED(indep) || B_indepImplied; }

static bool B_permDefaulted = false;

void setPermutationsDefaulted(bool B_taken) { B_permDefaulted = B_taken; }
bool permutationsDefaulted() { return B_permDefaulted; }

void clearRunRecords()
{
	setIndepImplied(NULL);
	B_permDefaulted = false;
	clearGinvSwitch();
	clearWeighting();
}

bool isRequested(const char* S_opt)
{
	uint32_t N_idx = OPTION()->findOption(S_opt, 1);
	if (N_idx == 0xffffffff) return false;
	const xOption& X_o = Xa_defOption[N_idx];
	if (!X_o.B_assigned) return false;
	return X_o.N_type != OT_ONOFF || X_o.N_value == 1;
}

void haltUnavailable(const char* S_func, std::initializer_list<const char*> Sa_opts)
{
	static char S_name[64];
	const char* S_opt = NULL;
	for (const char* S : Sa_opts)
		if (isRequested(S)) { S_opt = S; break; }
	if (!S_opt && Sa_opts.size()) S_opt = *Sa_opts.begin();
	if (S_curRequest) snprintf(S_name, sizeof(S_name), "%s", S_curRequest);
	else snprintf(S_name, sizeof(S_name), "--%s", S_opt ? S_opt : "?");
	__halt_format(S_func, NULL_FEATURE, S_name);
}

/* The first requested option of a step ("--x"), or NULL when none is; it
 * becomes the current request (none when the step is not selected) */
static const char* selectStep(std::initializer_list<const char*> Sa_opts)
{
	static char S_buf[64];
	S_curRequest = NULL;
	for (const char* S : Sa_opts)
		if (isRequested(S)) {
			snprintf(S_buf, sizeof(S_buf), "--%s", S);
			S_curRequest = S_buf;
			return S_buf;
		}
	return NULL;
}

/* Whether a step after the running one reads the relatedness matrix:
 * when none does, the running step may take the matrix (takeFullCorMat)
 * and the run holds one n x n matrix less while it works.  The steps are
 * those of the fixed order below that come after the exact mixed model */
enum eCorReader { CORREAD_GEMMA = 0, CORREAD_NULL = 1, CORREAD_GENES = 2 };
/* Whether the gene tests of this run read no relatedness beyond the null
 * fit's eigenbasis (so the null model that precedes them may take the
 * matrix and hands its basis on) */
static bool genesOnFitBasis(cIO* Cp_IO)
{
	return (isRequested("genetest") || isRequested("skato")) && !isRequested("ggemma") &&
		cGSTestAnalysis::runsOnFitBasis(Cp_IO, readGeneTestSettings());
}

static bool corReadLater(eCorReader X_step, cIO* Cp_IO)
{
	if (isRequested("ext")) return true;
	/* the gene step reads the matrix itself, or fits a null model on it
	 * when no earlier step made one */
	if (X_step < CORREAD_NULL && (isRequested("genetest") || isRequested("skato"))) return true;
	if (X_step < CORREAD_GENES && (isRequested("genetest") || isRequested("skato")) && !genesOnFitBasis(Cp_IO))
		return true;
	if (X_step < CORREAD_NULL && (isRequested("scoretest") || isRequested("heritability") ||
		isRequested("makeblup")))
		return true;
	return false;
}

/* The permission of setCorTakeable for one construction; withdrawn when
 * the construction ends, a halt included */
struct xCorTakeable {
	explicit xCorTakeable(bool B_last) { setCorTakeable(B_last); }
	~xCorTakeable() { setCorTakeable(false); }
};

/* Step pattern: run the analysis, give its notice with the stopwatch's
 * readable time, destroy it */
static void runStep(cTimer& C_t, cAnalysis* Cp_ana, const char* S_notice)
{
	Cp_ana->run();
	if (S_notice) __notice(1, "korvan_analysis", S_notice, C_t.getReadable());
	delete Cp_ana;
	if (S_notice) {
		/* the step named by its notice without the time */
		const char* S_from = strstr(S_notice, "] ");
		std::string S_step = S_from ? S_from + 2 : S_notice;
		while (!S_step.empty() && S_step.back() == '\n') S_step.pop_back();
		reportPoolUse(S_step.c_str());
	}
}

/* An analysis of the phenotypes needs one value of them at least: when
 * every phenotype is missing in every sample (a selection or an empty
 * sample-variable column) it stops here rather than write a table of NA as
 * a success */
static void requirePhenotype(cIO* Cp_IO, const char* S_opt)
{
	uint32_t N = Cp_IO->sizeSample(), P = Cp_IO->sizePheno();
	double** Ra = Cp_IO->getPhenotypes();
	for (uint32_t p = 0; Ra && p < P; p++)
		for (uint32_t i = 0; i < N; i++)
			if (!isMissingReal(Ra[p][i])) return;
	std::vector<_xPheno>& Xa = Cp_IO->getPhenoInfo();
	if (P == 1 && !Xa.empty())
		__halt("korvan_analysis", "Phenotype [%s] has no value in any of the [%u] samples, [%s] has nothing to test",
			Xa[0].S_name.c_str(), N, S_opt);
	__halt("korvan_analysis", "No phenotype has a value in any of the [%u] samples, [%s] has nothing to test", N,
		S_opt);
}

/* What the dataset holds in place of genotype calls: "dosage" or
 * "expression" values, or NULL when it holds calls (or, loaded without its
 * genotypes, nothing an analysis reads) */
static const char* valueKind(cIO* Cp_IO)
{
	if (Cp_IO->hasGenotypes() || !Cp_IO->getDosage()) return NULL;
	return OPTION()->isAssigned("expression") ? "expression" : "dosage";
}

/* An analysis that counts genotype calls (genotype cells, transmitted
 * alleles, heterozygotes) stops on a dataset of dosage or expression values
 * rather than read genotype rows it does not have */
static void requireCalls(cIO* Cp_IO, const char* S_opt)
{
	const char* S_kind = valueKind(Cp_IO);
	if (!S_kind) return;
	char S_state[128];
	snprintf(S_state, sizeof(S_state), "the dataset holds %s values, the analysis needs genotype calls", S_kind);
	__halt_format("korvan_analysis", CANT_OPT_W_SOMESTATE, S_opt, S_state);
}

/* An analysis of allele counts (genotype calls or dosages, with their
 * allele frequencies) stops on a dataset of expression values */
static void requireAlleleCounts(cIO* Cp_IO, const char* S_opt)
{
	const char* S_kind = valueKind(Cp_IO);
	if (!S_kind || strcmp(S_kind, "expression")) return;
	__halt_format("korvan_analysis", CANT_OPT_W_SOMESTATE, S_opt,
		"the dataset holds expression values, the analysis needs genotype calls or dosages");
}

static bool isFirstPhenoCont(cIO* Cp_IO)
{
	char* Ba = Cp_IO->getIsContPheno();
	return Cp_IO->sizePheno() && Ba && Ba[0];
}

/* A new null model: the relatedness, the family structure and REML unless
 * --ml; its constructor fits the model */
static cTestScoreAnalysis* newNullModel(cIO* Cp_IO, cAnalysis* Cp_cor)
{
	return new cTestScoreAnalysis(Cp_IO, Cp_cor, (cFamStrAnalysis*)Cp_anaFamStr, OPT_ENABLED(ml) ? 0 : 1);
}

static void checkPrevalenceCont(cIO* Cp_IO)
{
	if (OPTION()->isAssigned("prevalence") && isFirstPhenoCont(Cp_IO))
		__halt_format("korvan_analysis", CANT_OPT_W_SOMESTATE, "--prevalence", "continuous phenotype");
}

/*
 * Gene sets
 */

static cSetManagerAnalysis* buildGeneSets(cIO* Cp_IO, cVariantMap* Cp_vrtMap, cTimer& C_t)
{
	static const char* Sa_pairs[][2] = {
		{ "setconsec", "set" }, { "setconsec", "setrandom" }, { "set", "setrandom" },
		{ "setconsec", "genesize" }, { "setrandom", "genesize" },
	};
	for (auto& Sa_p : Sa_pairs)
		if (OPTION()->isAssigned(Sa_p[0]) && OPTION()->isAssigned(Sa_p[1])) {
			std::string S_a = std::string("--") + Sa_p[0], S_b = std::string("--") + Sa_p[1];
			__halt_format("korvan_analysis", CANT_EXCL_OPT, S_a.c_str(), S_b.c_str());
		}

	/* A statistic of the gene-level test asked for without the test itself
	 * would run nothing and still end as a success: stop before any work */
	if (!OPT_ENABLED(genetest) && !OPT_ENABLED(skato)) {
		static const char* const Sa_geneStats[] = { "skat", "rodvel", "rodvelx", "makerodvel", "mfhom", "mfhet",
			"kbac", "wsum", "vt", "famvt", "pedcmc", "pedgene" };
		for (const char* S : Sa_geneStats)
			if (isRequested(S)) {
				std::string S_o = std::string("--") + S;
				__halt_format("korvan_analysis", CANT_OPT_W_SOMESTATE, S_o.c_str(),
					"neither --genetest nor --skato is given (the gene-level test runs only with one of them)");
			}
	}

	cSetManagerAnalysis* Cp_gs = NULL;
	if (OPTION()->isAssigned("setconsec") || OPTION()->isAssigned("setrandom")) {
		selectStep({ "setconsec", "setrandom" });
		Cp_gs = new cSetManagerAnalysis(Cp_IO, Cp_vrtMap);
	} else if (OPTION()->isAssigned("set") || OPTION()->isAssigned("geneset")) {
		selectStep({ "set", "geneset" });
		Cp_gs = new cSetManagerAnalysis(Cp_IO);
	}
	if (Cp_gs) Cp_gs->run();

	/* Per-gene filesets need the gene definitions */
	if (OPT_ENABLED(genesplit) && !Cp_gs)
		__halt_format("korvan_analysis", CANT_DO_WO_SOMEOPT, "--genesplit", "--set/--setconsec/--setrandom");
	if (!Cp_gs) {
		setCurrentRequest(NULL);
		return NULL;
	}
	if (OPT_ENABLED(genesplit)) Cp_IO->exportBEDgene(Cp_gs->getGeneDef());

	mGeneDef& Xm_def = Cp_gs->getGeneDef();
	bool B_size = OPTION()->isAssigned("genesize");
	const xOptRange& X_sz = OPT_RANGE(genesize);
	for (auto X_it = Xm_def.begin(); B_size && X_it != Xm_def.end(); ) {
		int N_cnt = (int)X_it->second.size();
		if (isInRange(X_sz, (double)N_cnt)) { ++X_it; continue; }
		__notice(1, "korvan_analysis", "Gene set `%s`(%d SNPs) excluded\n", X_it->first.c_str(), N_cnt);
		X_it = Xm_def.erase(X_it);
	}
	/* A bound equal to 0 (or open) counts as absent */
	double R_lo = B_size ? X_sz.R_s : 0, R_hi = B_size ? X_sz.R_e : 0;
	bool B_lo = R_lo != 0 && std::isfinite(R_lo), B_hi = R_hi != 0 && std::isfinite(R_hi);
	int N_left = (int)Xm_def.size();
	if (B_lo && B_hi)
		__notice(1, "korvan_analysis", "[%s] %d gene set loaded (Permitted range %g~%g)\n", C_t.getReadable(), N_left,
			R_lo, R_hi);
	else if (B_lo)
		__notice(1, "korvan_analysis", "[%s] %d gene set loaded (Permitted range %g~)\n", C_t.getReadable(), N_left,
			R_lo);
	else if (B_hi)
		__notice(1, "korvan_analysis", "[%s] %d gene set loaded (Permitted range ~%g)\n", C_t.getReadable(), N_left,
			R_hi);
	else
		__notice(1, "korvan_analysis", "[%s] %d gene set loaded\n", C_t.getReadable(), N_left);
	if (!N_left && !OPTION()->isAssigned("expression"))
		__halt_format("korvan_analysis", NULL_GENEDEF);
	if (OPT_ENABLED(genesummary) || OPT_ENABLED(gmapsummary)) Cp_gs->summary();
	if (OPT_ENABLED(makeset)) Cp_gs->exportSet();
	setCurrentRequest(NULL);
	return Cp_gs;
}

/*
 * Options that only modify an analysis
 */

/* Options whose only effect is on the analyses named beside them (the
 * options of the dispatcher's steps): given without any of those, they
 * change nothing, and a run that ends as a plain success would let the
 * user believe they did.  An option read anywhere else (the input, the
 * selections, the null model shared by several steps) is no row here */
static const struct { const char* S_mods; const char* S_steps; } Xa_modifiers[] = {
	{ "npc,proppc,fullpca,pc2cov",	"pca,mds" },
	{ "logistic",					"regression,genetest,skato" },
	{ "donull",						"regression" },
	{ "lassolambda,lassoall",		"lasso" },
	{ "qtestrange,qtestclump,qteststt,qtestbetacov,makebeta,makeclgeno", "qtest" },
	{ "hmdr,hmdrall,hmdrprior,loocv,mdrthr,genemdr", "mdr,gmdr,fuzzymdr" },
	{ "thrboost",					"boost,quickepi" },
	{ "ldcor,ldsize,ldvar,ldbin",	"ld" },
	{ "grmalpha",					"grm" },
	{ "kbacalpha,kbac2side,kbackernel,skatondiv,skatodivs,rodvelxndiv,rodvelxd,adjf1,adjf2,raremaf,gsmacthr,"
		"nolmm,makegeno",			"genetest,skato" },
	{ "rhopheno,npheno,noshuffle",	"powercalc,powercalc2" },
	{ "prolambda,prorange,prothr,promaxiter,progenesize,progsetsize,prosingle,modeltype,ggpath,makecolgeno",
									"quintar,proopt,gesca" },
	{ "fqlsnopddt",					"fqls,mqls,fastfqls,fastmqls,mfqls" },
};

static uint32_t N_idleOptions = 0;

uint32_t idleOptionCount() { return N_idleOptions; }

/* Items of a comma list */
static std::vector<std::string> listItems(const char* S_list)
{
	std::vector<std::string> Sa;
	for (const char* p = S_list; *p;) {
		const char* e = strchr(p, ',');
		Sa.emplace_back(p, e ? (size_t)(e - p) : strlen(p));
		if (!e) break;
		p = e + 1;
	}
	return Sa;
}

void warnIdleModifiers()
{
	N_idleOptions = 0;
	for (auto& X_row : Xa_modifiers) {
		std::vector<std::string> Sa_steps = listItems(X_row.S_steps);
		bool B_any = false;
		for (auto& S : Sa_steps) B_any = B_any || isRequested(S.c_str());
		/* a name of the table that is no option would never be asked */
		for (const char* S_l : { X_row.S_steps, X_row.S_mods })
			for (auto& S : listItems(S_l))
				if (OPTION()->findOption(S.c_str(), 1) == 0xffffffff)
					__halt("warnIdleModifiers", "SYSERR: [--%s] of the table of modifying options is no option",
						S.c_str());
		if (B_any) continue;
		/* "--a", "--a or --b", "--a, --b or --c" */
		std::string S_names;
		for (size_t k = 0; k < Sa_steps.size(); k++)
			S_names += (k ? (k + 1 == Sa_steps.size() ? " or --" : ", --") : "--") + Sa_steps[k];
		for (auto& S_mod : listItems(X_row.S_mods)) {
			if (!isRequested(S_mod.c_str())) continue;
			N_idleOptions++;
			bool B_one = Sa_steps.size() == 1;
			LOGwarn("korvan_analysis", "[--%s] only modifies %s, %s: no analysis it modifies ran, so it "
				"changed nothing (give %s beside it)\n", S_mod.c_str(), S_names.c_str(),
				B_one ? "which this run does not perform" : "none of which this run performs",
				B_one ? S_names.c_str() : "one of them");
		}
	}
}

/*
 * Without a dataset
 */

static int analysisWithoutData()
{
	cTimer C_t;
	C_t.start();
	/* A correlation loaded for the power calculations belongs to this call */
	cAnalysis* Cp_loaded = NULL;
	if (OPTION()->isAssigned("cor")) {
		setCurrentRequest("--cor");
		Cp_loaded = new cCorrAnalysis(NULL, OPT_STRING(cor));
		__notice(1, "korvan_analysis", "[%s] Pre-calculated correlation loaded\n", C_t.getReadable());
	}
	if (selectStep({ "powercalc" })) {
		C_t.start();
		runStep(C_t, new cPowerCalcAnalysis(NULL, Cp_loaded), "[%s] Sample size estimation performed\n");
	}
	if (selectStep({ "powercalc2" })) {
		C_t.start();
		runStep(C_t, new cPowerCalcAnalysisV2(NULL, Cp_loaded), "[%s] Sample size estimation performed\n");
	}
	setCurrentRequest(NULL);
	delete Cp_loaded;
	__notice(1, "korvan_analysis", "No dataset were found, stop analyses\n");
	return 1;
}

/*
 * External scripts
 */

static void runExtensions()
{
	uint32_t N_ext = 0;
	char** Sa_ext = loadStringValues(OPT_STRING(ext), &N_ext);
	__notice(1, "korvan_analysis", "[%d] external scripts found, try to execute...\n", (int)N_ext);
	for (uint32_t i = 0; i < N_ext; i++) {
		const char* Sp_open = strchr(Sa_ext[i], '[');
		if (Sp_open && !strchr(Sp_open, ']'))
			__halt("korvan_analysis", "Option delimiter '[' assigned, but not closed with ']'");
		doKORVANext(Sa_ext[i]);
	}
	for (uint32_t i = 0; i < N_ext; i++) free(Sa_ext[i]);
	delete[] Sa_ext;
}

/*
 * The dispatcher
 */

/* Settings of a step that its lower routines read from the option object,
 * their defaults given here when the step is asked for and they are not:
 * the pathway models' iteration cap and convergence threshold */
static void settleStepDefaults()
{
	if (!isRequested("quintar") && !isRequested("proopt") && !isRequested("gesca")) return;
	if (!OPTION()->isAssigned("promaxiter")) {
		OPTION()->assign("promaxiter");
		OPT_NUMBER(promaxiter) = Xa_defOption[OPTION()->findOption("promaxiter")].N_value;
	}
	if (!OPTION()->isAssigned("prothr")) {
		OPTION()->assign("prothr");
		OPT_REAL(prothr) = Xa_defOption[OPTION()->findOption("prothr")].R_value;
	}
}

int korvan_analysis(cIO* Cp_IO)
{
	warnIdleModifiers();
	if (!Cp_IO) return analysisWithoutData();
	settleStepDefaults();
	settleWeighting();
	setCorTakeable(false);

	reportPoolUse("Input, selections and quality control");
	cTimer C_t;
	/* The position map is built now for the steps that read it (and for
	 * --verbose, which writes it); another run never takes its memory */
	cVariantMap* Cp_vrtMap = new cVariantMap(Cp_IO, OPTION()->isAssigned("setconsec") ||
		OPTION()->isAssigned("setrandom") || isRequested("ld") || isRequested("mfqls") || OPT_ENABLED(verbose));
	C_t.start();
	cSetManagerAnalysis* Cp_gs = buildGeneSets(Cp_IO, Cp_vrtMap, C_t);

	/* The family structure, always */
	Cp_anaFamStr = newFamStr(Cp_IO);
	Cp_anaFamStr->run();
	cFamStrAnalysis* Cp_fs = (cFamStrAnalysis*)Cp_anaFamStr;

	if (selectStep({ "impute" })) {
		requireAlleleCounts(Cp_IO, S_curRequest);
		getPPP(Cp_IO);
		cAnalysis* Cp_cor = getCorrelation(Cp_IO);
		Cp_IO->impute(Cp_cor);
		if (OPT_ENABLED(makeimpute)) {
			LOGoutput("korvan_analysis", "Imputed dataset is exported to [%s.imputed.dosage]\n", OPT_STRING(out));
			exportMatrix(openSink("imputed.dosage"), Cp_IO->getImputeGeno(), Cp_IO->sizeVariant(), Cp_IO->sizeSample());
		}
	}
	setCurrentRequest(NULL);
	__notice(1, "korvan_analysis", "%d founders found\n", (int)Cp_IO->sizeFounder());

	cTestScoreAnalysis* Cp_null = NULL;
	cFemmaAnalysis* Cp_femma = NULL;
	bool B_grm = false;

	if (selectStep({ "prunevif", "prunepw" })) {
		C_t.start();
		runStep(C_t, new cLdPruneAnalysis(Cp_IO), "[%s] LD pruning analysis performed\n");
	}
	if (selectStep({ "het", "hethom" })) {
		requireCalls(Cp_IO, S_curRequest);
		heterozygosity(Cp_IO);
	}
	if (selectStep({ "density", "tstv" })) {
		C_t.start();
		runStep(C_t, new cWindowAnalysis(Cp_IO), "[%s] Window-based analysis performed\n");
	}
	if (selectStep({ "mdr", "gmdr", "fuzzymdr" })) {
		requireCalls(Cp_IO, S_curRequest);
		C_t.start();
		runStep(C_t, new cMdrAnalysis(Cp_IO, Cp_gs), "[%s] MDR analysis performed\n");
	}
	if (OPT_ENABLED(ldcontrast)) __halt("korvan_analysis", "This function is under development!");
	if (selectStep({ "boost", "quickepi" })) {
		C_t.start();
		runStep(C_t, new cBoostAnalysis(Cp_IO), OPT_ENABLED(boost) ? "[%s] BOOST analysis performed\n"
			: "[%s] Quick epistasis analysis performed\n");
	}
	if (selectStep({ "ld" })) {
		C_t.start();
		runStep(C_t, new cLdAnalysis(Cp_IO, Cp_vrtMap), "[%s] LD analysis performed\n");
	}
	if (selectStep({ "lod" })) {
		requirePhenotype(Cp_IO, S_curRequest);
		C_t.start();
		runStep(C_t, new cLodAnalysis(Cp_IO, Cp_fs, Cp_gs), "[%s] LoD analysis performed\n");
	}
	if (selectStep({ "tridge" })) {
		requireAlleleCounts(Cp_IO, S_curRequest);
		C_t.start();
		runStep(C_t, new cTridgeAnalysis(Cp_IO), "[%s] Truncated ridge analysis performed\n");
	}
	if (selectStep({ "fst" })) {
		C_t.start();
		runStep(C_t, new cFstAnalysis(Cp_IO, Cp_gs), "[%s] Fst analysis performed\n");
	}
	if (selectStep({ "tdt" })) {
		requireCalls(Cp_IO, S_curRequest);
		requirePhenotype(Cp_IO, S_curRequest);
		C_t.start();
		runStep(C_t, new cTDTanalysis(Cp_IO, Cp_fs), "[%s] TDT analysis performed\n");
	}
	if (selectStep({ "sdt" })) {
		requireCalls(Cp_IO, S_curRequest);
		requirePhenotype(Cp_IO, S_curRequest);
		C_t.start();
		runStep(C_t, new cSDTanalysis(Cp_IO, Cp_fs), "[%s] Sibship disequilibrium test performed\n");
	}
	if (selectStep({ "famuniq", "monotone", "singleton", "doubleton", "fisher", "trend", "variantsummary",
		"popuniq" })) {
		if (OPT_ENABLED(fisher) || OPT_ENABLED(trend)) requirePhenotype(Cp_IO, S_curRequest);
		C_t.start();
		runStep(C_t, new cVariantAnalysis(Cp_IO, Cp_fs), "[%s] Variant-target analysis performed\n");
	}
	if (selectStep({ "grm" })) {
		/* The comparison takes the pedigree kinship; then only the variant
		 * weights run */
		OPTION()->assertOption("kinship");
		C_t.start();
		cAnalysis* Cp_cor = getCorrelation(Cp_IO);
		cPDDTAnalysis* Cp_pddt = dynamic_cast<cPDDTAnalysis*>(Cp_cor);
		/* With --cor the relatedness is the loaded matrix, not the kinship
		 * the comparison is made against */
		if (!Cp_pddt) __halt_format("korvan_analysis", CANT_EXCL_OPT, "--grm", "--cor");
		runStep(C_t, new cGRMAnalysis(Cp_IO, Cp_pddt), "[%s] GRM comparison complete\n");
		B_grm = true;
	}
	if (!B_grm) {
		if (Cp_IO->sizeVariant() && selectStep({ "pca", "mds" })) {
			requireAlleleCounts(Cp_IO, S_curRequest);
			C_t.start();
			cPPPAnalysisV2* Cp_ppp = (cPPPAnalysisV2*)getPPP(Cp_IO);
			runStep(C_t, new cPcaAnalysisV2(Cp_IO, Cp_ppp, Cp_fs),
				"[%s] Principal Component-related analysis performed\n");
		}
		if (selectStep({ "variantblup" })) {
			requireAlleleCounts(Cp_IO, S_curRequest);
			variantBlup(Cp_IO);
		}
		setCurrentRequest(NULL);
		if (OPT_ENABLED(makecov)) Cp_IO->exportCovariates();
		if (selectStep({ "regression" })) {
			/* the set-wise fits read genotype calls */
			if (Cp_gs && (OPT_ENABLED(lasso) || OPT_ENABLED(pls)))
				requireCalls(Cp_IO, OPT_ENABLED(lasso) ? "--lasso" : "--pls");
			C_t.start();
			runStep(C_t, new cRegrAnalysis(Cp_IO, Cp_gs), "[%s] Regression analysis performed\n");
		}
		if (OPTION()->isAssigned("freq") && OPT_STRING(freq) && !strcasecmp(OPT_STRING(freq), "blue")) {
			setCurrentRequest("--freq");
			requireAlleleCounts(Cp_IO, "--freq");
			C_t.start();
			/* Under --indep every sample weighs 1: no relatedness is needed */
			getFreqByCorr(Cp_IO, indepInEffect() ? NULL : getCorrelation(Cp_IO));
			__notice(1, "korvan_analysis", "[%s] MAF calculation by correlation\n", C_t.getReadable());
		}
		if (selectStep({ "powercalc" })) {
			C_t.start();
			runStep(C_t, new cPowerCalcAnalysis(Cp_IO, getCorrelation(Cp_IO)),
				"[%s] Sample size estimation performed\n");
		}
		if (selectStep({ "powercalc2" })) {
			C_t.start();
			runStep(C_t, new cPowerCalcAnalysisV2(Cp_IO, getCorrelation(Cp_IO)),
				"[%s] Sample size estimation performed\n");
		}
		if (selectStep({ "sxa" })) {
			C_t.start();
			runStep(C_t, new cStudyAnalysis(Cp_IO, getCorrelation(Cp_IO)),
				"[%s] Sample selection procedure performed\n");
		}
		if (selectStep({ "qls" })) {
			C_t.start();
			/* Under --indep the test takes K = I: no relatedness is needed */
			cAnalysis* Cp_cor = indepInEffect() ? NULL : getCorrelation(Cp_IO);
			cPPPAnalysisV2* Cp_ppp = (cPPPAnalysisV2*)getPPP(Cp_IO);
			runStep(C_t, new cQlsAnalysis(Cp_IO, Cp_ppp, Cp_cor), "[%s] QLS test performed\n");
		}
		if (selectStep({ "mfqls" })) {
			requirePhenotype(Cp_IO, S_curRequest);
			getPPP(Cp_IO);
			C_t.start();
			runStep(C_t, new cMFqlsAnalysis(Cp_IO, getCorrelation(Cp_IO), Cp_gs, Cp_vrtMap),
				"[%s] MQLS test performed\n");
		} else if (selectStep({ "fqls", "mqls", "fastfqls", "fastmqls" })) {
			requirePhenotype(Cp_IO, S_curRequest);
			C_t.start();
			if (OPT_ENABLED(fqls)) OPTION()->assertOption("heri");
			if (OPT_ENABLED(fqls) && !isFirstPhenoCont(Cp_IO)) OPTION()->assertOption("prevalence");
			checkPrevalenceCont(Cp_IO);
			cAnalysis* Cp_cor = getCorrelation(Cp_IO);
			cPPPAnalysisV2* Cp_ppp = (cPPPAnalysisV2*)getPPP(Cp_IO);
			cEmAiAnalysisV2* Cp_fit = NULL;
			if (!OPTION()->isAssigned("prevalence")) {
				if (!OPTION()->isAssigned("blup"))
					__notice(1, "korvan_analysis", "--prevalence is not given, BLUP will be calculated in order to "
						"substitute prevalence information\n");
				delete Cp_null;
				Cp_null = newNullModel(Cp_IO, Cp_cor);
				Cp_fit = Cp_null->getFit();
				/* the test reads the fit's BLUP and predictions only */
				Cp_null->releaseRelatedness();
			}
			C_t.start();
			runStep(C_t, new cFamQlsAnalysis(Cp_IO, Cp_ppp, Cp_fs, Cp_cor, Cp_fit),
				OPT_ENABLED(fqls) || OPT_ENABLED(fastfqls) ? "[%s] Family QLS test performed\n"
				: "[%s] MQLS test performed\n");
		}
		if (selectStep({ "gemma" })) {
			requireAlleleCounts(Cp_IO, S_curRequest);
			C_t.start();
			cAnalysis* Cp_cor = getCorrelation(Cp_IO);
			{
				xCorTakeable X_take(!corReadLater(CORREAD_GEMMA, Cp_IO));
				Cp_femma = new cFemmaAnalysis(Cp_IO, Cp_cor);
			}
			Cp_femma->run();
			__notice(1, "korvan_analysis", "[%s] FEMMA performed\n", C_t.getReadable());
		}
		if (selectStep({ "qtest" })) {
			requireAlleleCounts(Cp_IO, S_curRequest);
			requirePhenotype(Cp_IO, S_curRequest);
			C_t.start();
			runStep(C_t, new cQtestAnalysis(Cp_IO, sharedPPP(Cp_IO), Cp_gs, NULL, readQtestSettings()),
				"[%s] Q-test performed\n");
		}
		if (selectStep({ "quintar", "proopt", "gesca" })) {
			/* the interaction terms of genes are built from genotype calls */
			if (OPT_ENABLED(gesca) && OPT_ENABLED(gxg)) requireCalls(Cp_IO, "--gxg");
			C_t.start();
			runStep(C_t, new cQuintarAnalysis(Cp_IO, Cp_gs, (cPPPAnalysisV2*)getPPP(Cp_IO)),
				"[%s] QUINTAR performed\n");
		}
		if (selectStep({ "rvtdt", "fbskat" })) {
			/* the trios count genotype calls */
			requireCalls(Cp_IO, S_curRequest);
			requirePhenotype(Cp_IO, S_curRequest);
			C_t.start();
			/* the step takes the default count of permutations when none is
			 * given, and the gene tests after it take that count as given */
			setPermutationsDefaulted(!OPTION()->isAssigned("nperm"));
			runStep(C_t, new cRvtdtAnalysis(Cp_IO, Cp_gs, Cp_fs, readRvtdtSettings(), false, false, 0.05),
				"[%s] rvTDT performed\n");
		}
		if (selectStep({ "scoretest", "heritability", "makeblup" })) {
			/* the variants' tests centre them by their allele frequencies */
			if (OPT_ENABLED(scoretest)) requireAlleleCounts(Cp_IO, "--scoretest");
			C_t.start();
			cAnalysis* Cp_cor = getCorrelation(Cp_IO);
			delete Cp_null;
			{
				xCorTakeable X_take(!corReadLater(CORREAD_NULL, Cp_IO));
				Cp_null = newNullModel(Cp_IO, Cp_cor);
			}
			/* gene tests that run on the fit's eigenbasis read it later */
			const bool B_basisLater = genesOnFitBasis(Cp_IO);
			Cp_null->keepBasis(B_basisLater);
			Cp_null->run();
			/* later steps read the fit only: its N x N matrices go now */
			if (!B_basisLater) Cp_null->releaseRelatedness();
			if (OPT_ENABLED(scoretest))
				__notice(1, "korvan_analysis", "[%s] Score test performed\n", C_t.getReadable());
			if (OPT_ENABLED(heritability) || OPT_ENABLED(makeblup))
				__notice(1, "korvan_analysis", "[%s] Heritability-related analyses performed\n", C_t.getReadable());
		}
		if (selectStep({ "genetest", "skato" })) {
			requireAlleleCounts(Cp_IO, S_curRequest);
			requirePhenotype(Cp_IO, S_curRequest);
			OPTION()->assertOptionAnd("set", "setconsec");
			C_t.start();
			checkPrevalenceCont(Cp_IO);
			/* a continuous phenotype the covariates leave no residual of
			 * stops before a null model is fitted to it */
			if (isFirstPhenoCont(Cp_IO)) {
				std::vector<uint32_t> Na_s = designSamples(Cp_IO);
				assertPhenotypeFit(Cp_IO, 0, Na_s, designCovariates(Cp_IO, Na_s, NULL), S_curRequest);
			}
			cAnalysis* Cp_cor = getCorrelation(Cp_IO);
			cEmAiAnalysisV2* Cp_fit = NULL;
			bool B_noFit = OPTION()->isAssigned("prevalence") || OPTION()->isAssigned("longitudinal") ||
				OPT_ENABLED(logistic);
			/* gene tests that need no relatedness beyond the null fit's
			 * eigenbasis let a null model fitted here take the matrix for
			 * its decomposition, and read the basis through the step */
			const bool B_basis = !corReadLater(CORREAD_GENES, Cp_IO) && genesOnFitBasis(Cp_IO);
			/* a null model of the score step kept its basis for them */
			bool B_keepBasis = B_basis && Cp_null;
			if (!B_noFit) {
				if (!Cp_null) {
					if (!OPTION()->isAssigned("blup"))
						__notice(1, "korvan_analysis", "--prevalence is not given, BLUP will be calculated in order "
							"to substitute prevalence information\n");
					xCorTakeable X_take(B_basis);
					Cp_null = newNullModel(Cp_IO, Cp_cor);
					B_keepBasis = B_basis;
				}
				Cp_fit = Cp_null->getFit();
			}
			if (OPT_ENABLED(skato) && isFirstPhenoCont(Cp_IO) && Cp_IO->sizePheno() == 1) {
				if (!Cp_null) {
					__notice(1, "korvan_analysis", "--scoretest disabled, null model will be evaluated in order to "
						"perform gene-level test for continuous trait\n");
					xCorTakeable X_take(B_basis);
					Cp_null = newNullModel(Cp_IO, Cp_cor);
					B_keepBasis = B_basis;
				}
				Cp_fit = Cp_null->getFit();
			}
			/* the gene tests read the fit's estimates, BLUP and predictions
			 * (and the basis when they run on it): the null model's N x N
			 * matrices go before theirs come */
			if (Cp_null && !B_keepBasis) Cp_null->releaseRelatedness();
			cPPPAnalysisV2* Cp_ppp = sharedPPP(Cp_IO);
			/* gene-level GEMMA reads the matrix inside the step again */
			cGSTestAnalysis* Cp_genes = NULL;
			{
				xCorTakeable X_take(!corReadLater(CORREAD_GENES, Cp_IO) && !isRequested("ggemma"));
				/* on the basis, the eigenvalues as decomposed: the tests
				 * under a matrix that is not positive semi-definite then
				 * give what they give under its rows */
				Cp_genes = new cGSTestAnalysis(Cp_IO, Cp_ppp, Cp_cor, Cp_gs, Cp_fit, readGeneTestSettings(),
					B_keepBasis && Cp_null ? Cp_null->getRawEigenValues() : NULL);
			}
			runStep(C_t, Cp_genes, "[%s] Gene-level test performed\n");
			if (Cp_null && B_keepBasis) Cp_null->releaseRelatedness();
		}
		if (OPT_ENABLED(corpair) || OPTION()->isAssigned("makecor")) {
			setCurrentRequest(OPTION()->isAssigned("makecor") ? "--makecor" : "--corpair");
			getPPP(Cp_IO);
			getCorrelation(Cp_IO);
		}
		if (selectStep({ "ext" })) runExtensions();
		setCurrentRequest(NULL);
	}
	delete Cp_null;
	Cp_null = NULL;
	delete Cp_femma;
	Cp_femma = NULL;
	if (selectStep({ "makeweight" })) _exportWeight(Cp_IO, getPPP(Cp_IO));
	setCurrentRequest(NULL);

	/* End: the family structure, the gene sets, the variant map and the PPP
	 * result; the relatedness stays for qzUninit */
	delete Cp_anaFamStr;
	Cp_anaFamStr = NULL;
	delete Cp_gs;
	delete Cp_vrtMap;
	delete Cp_PPP;
	Cp_PPP = NULL;
	Cp_IO->setPPPptr(NULL);
	return 0;
}

} // namespace PRAXEL
