// The analysis base class, the dispatcher and the shared analysis results.
//
// korvan_analysis runs on the main thread, once per run: it builds the
// variant map, the gene-set definitions (when asked) and the family
// structure, then walks its fixed list of analysis steps.  The three shared
// results below are built at most once, on first request, and handed to
// every analysis that asks; the family structure and the founder
// allele-frequency (PPP) result are released at the dispatcher's end, the
// relatedness result by qzUninit.
//
// Analyses that come with later work are reached through stand-ins under
// their real class names, one source per analysis in analyses/ (the source
// the analysis itself will live in).  A stand-in stops the run with
// "Program tried to fetch feature [--x]" naming the option that asked for
// it; the analysis replaces its stand-in file and header wholesale.
#ifndef KORVAN_GLOBAL_ANALYSIS_H
#define KORVAN_GLOBAL_ANALYSIS_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace PRAXEL {

class cIO;

class cAnalysis
{
protected:
	cIO*	Cp_IO;
public:
	explicit cAnalysis(cIO* Cp_inpIO) : Cp_IO(Cp_inpIO) {}
	virtual ~cAnalysis() {}
	virtual void run() = 0;
};

/* Shared results, built on first request and released at the end */
extern cAnalysis* Cp_anaFamStr;
extern cAnalysis* Cp_PPP;
extern cAnalysis* Cp_corr;

/* New family structure of the dataset (analyses/famstr.cpp), not yet run */
cAnalysis* newFamStr(cIO* Cp_IO);
/* The meta-analysis of the --meta result files, done while it is built
 * (analyses/meta.cpp); an empty dataset whose format is "io.meta" */
cIO* newMetaIO(const char* S_list, char B_flag);
/* Runs every requested analysis on the dataset (NULL: no dataset);
 * returns 0 after the analyses of a dataset, 1 without a dataset */
int korvan_analysis(cIO* Cp_IO);

/* One WARNING for every option given whose only effect is on analyses
 * this run does not perform (--logistic without --regression and the gene
 * tests); called by korvan_analysis before its steps */
void warnIdleModifiers();
/* How many options the last warnIdleModifiers() warned of */
uint32_t idleOptionCount();

/* The founder allele-frequency result, built and run on the first call
 * (fatal without the family structure) and attached to the dataset */
cAnalysis* getPPP(cIO* Cp_IO);
/* The same result as its own type, for the analyses that read it */
class cPPPAnalysisV2;
cPPPAnalysisV2* sharedPPP(cIO* Cp_IO);
/* The relatedness result, built on the first call: loaded from --cor, the
 * pedigree kinship under --kinship or --hybrid, else the empirical matrix */
cAnalysis* getCorrelation(cIO* Cp_IO);
/* "estimated.maf": allele frequencies weighted by the inverse relatedness */
void getFreqByCorr(cIO* Cp_IO, cAnalysis* Cp_corr);
/* "weight.lst": the variant weights of the dataset, or 1/sd of the PPP */
void _exportWeight(cIO* Cp_IO, cAnalysis* Cp_ppp);

/* The option of the dispatcher step that runs now ("--qls"), or NULL
 * outside a step; a shared result that is not available yet names it */
const char* currentRequest();
void setCurrentRequest(const char* S_opt);
/* True when the option was given and, for a boolean one, set */
bool isRequested(const char* S_opt);
/* --indep set by the run itself, because the relatedness of the samples
 * could not be estimated: why (a clause), or NULL when the run did not set
 * it; NULL clears it */
void setIndepImplied(const char* S_why);
const char* indepImplied();
/* Whether the samples are taken as unrelated: --indep given and set, or
 * set by the run itself (setIndepImplied) */
bool indepInEffect();
/* Whether an earlier step of the run took the default count of
 * permutations, --nperm not given (the rare-variant TDT step does) */
void setPermutationsDefaulted(bool B_taken);
bool permutationsDefaulted();
/* Clears what the run recorded above, the generalised-inverse switch of
 * the linear algebra and the run's variant weighting (settleWeighting)
 * (the end of a run, of a test) */
void clearRunRecords();
/* Stops the run with the not-available error (NULL_FEATURE) naming the
 * first of the options that is requested ("--x"), or the first one when
 * none is */
[[noreturn]] void haltUnavailable(const char* S_func, std::initializer_list<const char*> Sa_opts);

/* The dispatcher's own computations (global/analysis_calc.cpp) */
/* "het.res" (--het) and "hethom.res" (--hethom) */
void heterozygosity(cIO* Cp_IO);
/* "variant.blup" (--variantblup) */
void variantBlup(cIO* Cp_IO);
/* Loads one shared object named by --ext */
void doKORVANext(const char* S_path);

/* Variant key columns in text form: the header ("CHR\tVARIANT\tPOS\tALT",
 * "\tANNOT" under --annogene) and one variant's cells, no line end */
class cSink;
struct xVariant;
void writeVariantKeyHeader(cSink* Cp_out);
void writeVariantKey(cSink* Cp_out, const xVariant& X_v);
/* The same cells written in place at p (for rows formatted on the pool;
 * B_anno and B_indel as --annogene and --indel give them), at most
 * variantKeyRoom bytes; returns the end of the text */
size_t	variantKeyRoom(const xVariant& X_v, bool B_anno, bool B_indel);
char*	putVariantKey(char* p, const xVariant& X_v, bool B_anno, bool B_indel);

} // namespace PRAXEL

#endif
