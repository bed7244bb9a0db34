// Counting the codes of a mapped variant-major .bed (see io_packed.h).
//
// Per variant: 32 samples a 64-bit word; with l the low and h the high bits
// of the two-bit fields under a row mask, popcount(l & ~h) is the missing
// count, popcount(h & ~l) the heterozygous one and popcount(l & h) the 11
// fields; the 00 fields are the rest of the mask.  Per sample: each thread
// streams its own range of variants and adds the field comparisons of
// sixteen bytes (64 samples) at a time into 8-bit counters of every
// sample, flushed into its 32-bit totals every 255 variants; the threads'
// integer totals are summed afterwards.  The inbreeding sums, whose order
// matters, split the samples instead: each thread adds every variant's
// term to its own samples' sums in variant order.
#include "global/io_packed.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/worker.h"
#include "input/merge.h"
#include "utils/sysutil.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <emmintrin.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

namespace PRAXEL {

xPackedGeno::~xPackedGeno()
{
	if (Vp_map) munmap(Vp_map, N_map);
	if (N_fd >= 0) ::close(N_fd);
	free(Na_own);
}

static bool B_packedOn = true;
static bool B_packedUsed = false;
static std::atomic<bool> B_matrixMade(false);

void setPackedTables(bool B_on) { B_packedOn = B_on; B_matrixMade = false; }
void notePackedTablesUsed() { B_packedUsed = true; }
bool packedTablesUsed() { return B_packedUsed; }
bool genotypeMatrixMade() { return B_matrixMade; }
void resetGenotypeMatrixMade() { B_matrixMade = false; }
void noteGenotypeMatrixMade() { B_matrixMade = true; }

/* Whether every assigned option is one of Sa_allow, with B_work set when
 * one of Sa_work (the work the path serves) is given and switched on, and
 * the genetic model at its default; false as soon as another is assigned */
template <size_t A, size_t W>
static bool onlyAllowed(const char* const (&Sa_allow)[A], const char* const (&Sa_work)[W], bool& B_work)
{
	B_work = false;
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
		const xOption& X_o = Xa_defOption[i];
		if (!X_o.B_assigned) continue;
		const char* S_n = X_o.S_longName + 2;
		bool B_ok = false;
		for (const char* S : Sa_allow) if (!strcmp(S_n, S)) { B_ok = true; break; }
		if (!B_ok) return false;
		/* a switch given as off asks for nothing */
		if (X_o.N_type == OT_ONOFF && X_o.N_value != 1) continue;
		for (const char* S : Sa_work) if (!strcmp(S_n, S)) B_work = true;
	}
	return !OPTION()->isAssigned("model") ||
		(OPT_STRING(model) && !strcasecmp(OPT_STRING(model), "additive"));
}

bool packedTablesAllowed()
{
	if (!B_packedOn) return false;
	/* Options that change nothing the tables or their rows read (the
	 * phenotype and sex codings, the text readers' missing code and the
	 * genetic model at its default are applied to every run) */
	static const char* const Sa_allow[] = { "bed", "freq", "hwe", "miss", "inbreed", "x", "out", "thread", "seed",
		"quiet", "verbose", "remna", "data", "mispheno", "misgeno", "1case", "1sex", "model" };
	static const char* const Sa_work[] = { "freq", "hwe", "miss", "inbreed" };
	bool B_table;
	if (!onlyAllowed(Sa_allow, Sa_work, B_table)) return false;
	/* the BLUE frequencies are estimated later from the genotypes */
	if (OPTION()->isAssigned("freq") && OPT_STRING(freq) && strcmp(OPT_STRING(freq), "all") &&
		strcmp(OPT_STRING(freq), "founder"))
		return false;
	return B_table;
}

/* Options of the runs whose genotypes are read through the variant blocks
 * alone.  The analyses: --regression (linear and logistic, per variant,
 * with the gene-environment products of --gxe, the sample weights, and the
 * gene-gene pairs of --gxg over --set or --setconsec genes, whose columns
 * are made from blocks, and the set-wise --lasso and --pls fits, whose
 * genes' rows are filled from blocks);
 * the exports: --makebed (variant-major, one set or one per chromosome,
 * writes the packed fields themselves; per family or sample-major, from
 * blocks or decoded sample rows), the variant-major text exports (TPED,
 * VCF, GEN, BGEN, Beagle), formatted from blocks, and the sample-major
 * ones (PED, RAW and its recodings, LGEN, Merlin), formatted from sample
 * rows decoded a chunk at a time, with their output modifiers, and the
 * BED of each gene (--genesplit), from blocks; --scoretest with the
 * relatedness of the frequency-standardised genotypes (whose
 * frequencies are counted from the packed fields and whose products
 * read the blocks), the pedigree kinship or none (--indep); the gene
 * tests (--genetest, --skat, --skato and the burden and adaptive tests)
 * over --set or --setconsec genes, whose genes read blocks; the other
 * gene-level tests and their forms (PEDCMC, PEDGENE, the family VT, RODVEL
 * and RODVELX, the multi-phenotype and longitudinal forms, the logistic
 * and FQLS-adjusted phenotypes, the gene-level GEMMA, --makegeno), whose
 * genes are read the same way, over genes of any
 * definition, selection or annotation (--setrandom, --gsetconsec,
 * --selgene, --annogene, --filgenic and the like, which read no genotype),
 * with variants as covariates (--variant2cov, each decoded once); the pairwise
 * pruning (--prunepw), whose bit planes are packed from blocks; the
 * relatedness matrix itself (--makecor, --corpair) in its standardised or
 * Balding-Nichols form (blocks) or as identity by state, Hamming
 * distance, Pearson's correlation or Kendall's tau of the genotype codes
 * (sample rows decoded a tile at a time), and the median and the
 * empirical Kendall's tau (below).
 * The population analyses: the principal components and coordinates
 * (--pca, --mds, whose founder frequencies are counted from the packed
 * fields and whose relatedness reads the blocks; under --usemf the
 * members of the families of missing founders are read a few rows at a
 * time from the packed fields), the
 * truncated ridge (--tridge), the marker lists and tests (--fisher,
 * --trend, --famuniq, --popuniq, --monotone, --singleton, --doubleton,
 * --variantsummary), the epistasis screens (--boost, --quickepi) and the
 * pairwise LD (--ld), whose bit planes are packed from blocks, and MDR
 * (--mdr, --gmdr, --fuzzymdr), whose own table of the complete samples'
 * codes is filled from blocks; the exact mixed model (--gemma), whose
 * variants are read from blocks and whose relatedness is one of the
 * forms above; the pathway fits (--quintar, --proopt, --gesca), whose
 * gene scores and gene-gene columns are summed from blocks; the
 * imputation (--impute), whose copy of the genotypes is made from blocks;
 * the heterozygosity tables (--het, --hethom) and the variant-level BLUP
 * (--variantblup), whose sample rows are decoded a few at a time.
 * The family analyses: the Mendelian error check and its filters
 * (--mendel, --filmendel*, --incmendel*: the families' children against
 * their parents in blocks on the pool), --tdt and --sdt, --lod (per
 * variant from blocks, per gene from its variants gathered from blocks),
 * --fst, the QLS tests (--qls, --fqls, --mqls, --fastfqls, --fastmqls,
 * --mfqls and its windows, under a relatedness estimated from the blocks,
 * the kinship, none or one loaded by --cor, which reads no genotype),
 * --qtest (a gene's variants from blocks, or one variant at a time when
 * they lie far apart; its gene sets, --geneset, which the gene tests take
 * as well, and its per-gene files) and the trio tests --rvtdt and --fbskat
 * (a gene's variants from blocks).
 * The BLUE allele frequencies (--freq blue, under any relatedness above:
 * each variant's weighted sum read from blocks) and the case and control
 * counts of the genes' variants (--gmapsummary, from blocks) with the genes'
 * summary (--genesummary, which reads no genotype).
 * --time adds the time each variant or gene took to the analyses' tables
 * and reads nothing more; --emcount and --aithr set the null model's
 * iterations, --usergc the genomic control's lambda, --indel reads the
 * alleles as texts and --filtreport lists the variants the filters drop;
 * --grm checks a relatedness file against the kinship, reading no
 * genotype.
 * The others change only which samples, variants and phenotypes are kept
 * (the reader's selections, the frequency and rate filters, the phenotype
 * filters, which the resize applies by repacking) or the values the
 * analysis reads beside the genotypes (phenotypes, covariates).  The
 * data-side modifiers read no genotype (the input switches, the allele
 * texts and translations, the lists, the phenotype transforms and the
 * exports of lists, phenotypes, covariates and weights), or are applied
 * to the packed store itself: the sample and variant orders and the
 * nullified samples by the resize's repacking, --updgeno and --nageno by
 * writing their calls into the two-bit fields before any reader.  A run
 * with none of the analyses reads no genotype after the finalisation.
 * The VIF pruning (--prunevif) reads the pairwise pruning's bit planes;
 * the missingness test by trait and its filters (--mistest, --filmistest,
 * --incmistest) read blocks, the Hardy-Weinberg and inbreeding tables
 * (--hwe, --inbreed) count the packed fields beside any of the work above;
 * the null model's fits (--heritability, --makeblup, with --lrt, whose
 * refits read one-variant blocks, --specdcmp, --nospecdcmp, --ginv, --est
 * and a loaded --blup) take one of the relatedness forms above; the
 * windows of positions (--density, --tstv), the reports (--markercheck
 * and its --species, --famsummary, --ncsummary), --chrwise, the sample
 * variables' roles and codings (--probandcol, --twincol, --baseline,
 * --cact, --mafe) read no genotype; the explore shell (--explore) reads a
 * variant's codes from a one-variant block and a sample's from its byte
 * group's rows decoded; the relatedness of the median of the per-variant
 * terms and of the empirical Kendall's tau (--medcor, --empktau) reads
 * sample rows decoded a tile at a time and standardised as the tile's rows
 * of the standardised matrix; the study-design selection (--sxa, --nsamp)
 * and the eigendecomposition cache (--makeev, --ev) read the relatedness
 * alone, and --vcfqc, --emmax, --cosi and --retestthr do nothing on a .bed.
 * --merge (under any --mergemode) of .bed filesets alone builds the merged
 * dataset's packed store from the packed stores of the main dataset and of
 * each fileset; a list that names another kind of fileset (or that cannot
 * be read twice, as the standard input) keeps the run on the matrix.
 * The hybrid kinship (--hybrid) computes its pairs of different families,
 * after the pedigree's, from sample rows decoded and standardised a tile at
 * a time as the median's are, under any analysis that takes the kinship;
 * the file of the standardised matrix (--makenrm) is written from the same
 * tiles by whichever of these runs stands for making that matrix */
bool packedBlocksAllowed()
{
	if (!B_packedOn) return false;
	static const char* const Sa_allow[] = { "bed", "bfile", "fam", "bim", "out", "thread", "seed", "quiet",
		"verbose", "time", "data", "mispheno", "misgeno", "1case", "1sex", "model", "remna",
		/* values beside the genotypes */
		"sampvar", "pheno", "pname", "cname", "nosampvarhdr", "nophenohdr", "phenostdize",
		/* settings of the analyses here: the null model's iterations, the
		 * genomic control's given lambda, the alleles as texts and the
		 * report of the filtered variants */
		"emcount", "aithr", "usergc", "indel", "filtreport",
		/* the check of a relatedness file against the kinship (no genotype) */
		"grm", "grmalpha",
		/* the reader's selections */
		"chr", "autoonly", "sexonly", "remsamp", "selsamp", "remvariant", "selvariant", "remfam", "selfam",
		"filrange", "incrange", "snvonly", "indelonly", "nofid", "ignorefid", "noparent", "nosex",
		/* filters the resize applies */
		"filmaf", "incmaf", "filmac", "incmac", "filgvar", "incgvar", "filgind", "incgind", "filhwe",
		"inchwe", "filcase", "filcontrol", "filmispheno", "filnosex", "filmale", "filfemale",
		/* the data-side modifiers: input switches, lists, allele texts and
		 * side files that read no genotype, the orders and nullified samples
		 * the resize repacks, exports of lists, phenotypes, covariates and
		 * weights, and the genotype rewrites of --updgeno and --nageno,
		 * written into the packed fields */
		"sampvarflag", "variantvar", "filvariant", "incvariant", "filgeno", "incgeno", "varresize",
		"varwindow", "sampresize", "filnf", "filmf", "filsample", "incsample", "filgdist", "incgdist",
		"makepheno", "makecov", "makeweight", "map", "nomap", "nopos", "nogdist", "nopheno", "sepid", "fid",
		"sep", "ignoreparent", "misparent", "singleparent", "dupnaming", "x", "acgt", "1234", "outacgt",
		"sepallele", "consecallele", "flip", "varsubset", "regex", "passemptyline", "fname", "nostop",
		"forceconv", "nosysfeat", "species", "citation", "nodata", "updallele", "updvariant", "updchr",
		"updname", "updgdist", "updpos", "napheno", "invnorm", "randpheno", "randbinpheno", "window",
		"listvariant", "listsample", "listfounder", "outformat", "gz", "dfam", "maf", "miss", "ref",
		"sortvariant", "sortpos", "sortsample", "sortiid", "natural", "sampleorder", "variantorder", "nasamp",
		"randnasamp", "updgeno", "nageno",
		/* the analyses and exports */
		"regression", "avail", "adjust", "donull", "gxe", "gxecovs", "sampleweight", "gxg", "gxglist",
		"lasso", "lassolambda", "lassoall", "pls",
		"makebed", "split", "famsplit", "sampmajor", "makeped", "maketped", "makeraw", "makedom", "makerec",
		"makemdr", "makevcf", "makebcf", "makelgen", "makegen", "makebgen", "zipbgen", "makebeagle",
		"makemerlin", "genesplit", "out1234", "out1case", "outcact", "outmisgeno", "outmispheno", "outnoheader",
		"outphenoonly", "makeflag",
		"scoretest", "ml", "indep", "kinship", "empiall", "cormaf",
		"genetest", "skat", "skato", "set", "setconsec", "prevalence", "raremaf", "genesize", "betaweight",
		"mafweight", "noweight", "kbac", "wsum", "vt", "nperm", "prunepw",
		/* the other gene-level tests and their parameters (their genes read blocks), the gene and set
		 * definitions, selections and annotations (no genotype), the variants taken as covariates */
		"pedcmc", "mfhom", "mfhet", "asum", "rodvel", "rodvelx", "rodvelxndiv", "rodvelxd", "makerodvel",
		"pedgene", "famvt", "skatondiv", "skatodivs", "kbacalpha", "kbac2side", "kbackernel", "propermcov",
		"adjf1", "adjf2", "makegeno", "gsetconsec", "setoverlap", "setrandom", "makeset", "settype", "setspan",
		"selgene", "remgene", "filgenic", "filintergenic", "annogene", "annorange", "annovar", "group",
		"variant2cov", "ggemma", "longitudinal", "logistic", "gsmacthr", "nolmm",
		"makecor", "corpair", "corgrm", "corepacts", "ibs", "hamming", "corpearson", "ktau", "baldingnichols",
		"cordiag1", "x2",
		"pca", "mds", "npc", "proppc", "fullpca", "founderonly", "usemf", "pc2cov", "tridge", "fisher", "trend",
		"famuniq", "popuniq", "monotone", "singleton", "doubleton", "variantsummary", "pvalrange", "boost",
		"quickepi", "thrboost", "ld", "ldbin", "ldsize", "ldvar", "ldcor", "mdr", "gmdr", "fuzzymdr", "genemdr",
		"hmdr", "hmdrall", "hmdrprior", "order", "top", "cv", "loocv", "mdrthr", "gemma", "quintar", "proopt",
		"gesca", "geneset", "ggpath", "gxgall", "gxglambda", "makecolgeno", "modeltype", "permfile", "seqperm",
		"progenesize", "progsetsize", "prolambda", "promaxiter", "prorange", "prosingle", "prothr", "weight",
		"impute", "makeimpute", "het", "hethom", "variantblup",
		"mendel", "filmendelfam", "incmendelfam", "filmendelsamp", "incmendelsamp", "filmendelvar",
		"incmendelvar", "tdt", "sdt", "genoctrl", "lod", "fst", "qls", "genemiss", "fqls", "mqls", "fastfqls",
		"fastmqls", "fqlsnopddt", "heri", "mfqls", "mqlsconsec", "qtest", "qtestrange", "qtestclump",
		"qteststt", "makebeta", "qtestbetacov", "makeclgeno", "geneset", "rvtdt", "fbskat", "cor",
		"freq", "gmapsummary", "genesummary", "imputepheno",
		/* the VIF pruning, the quality tables and reports, the sample-variable roles and codings, the null
		 * model's fits and estimates */
		"prunevif", "hwe", "inbreed", "mistest", "incmistest", "filmistest", "markercheck", "species",
		"famsummary", "ncsummary", "density", "tstv", "chrwise", "probandcol", "twincol", "baseline", "mafe",
		"cact", "blup", "makeblup", "heritability", "est", "lrt", "specdcmp", "nospecdcmp", "ginv",
		/* the explore shell's genotype queries */
		"explore",
		/* the relatedness of the median and of the empirical Kendall's tau */
		"medcor", "empktau",
		/* the study-design selection, the eigendecomposition cache; options without effect on a .bed */
		"sxa", "nsamp", "makeev", "ev", "vcfqc", "emmax", "cosi", "retestthr",
		/* the merge of further .bed filesets, into the packed store */
		"merge", "mergemode",
		/* the hybrid kinship's pairs of different families and the file of the standardised matrix */
		"hybrid", "makenrm" };
	static const char* const Sa_work[] = { "regression", "makebed", "scoretest", "genetest", "skato",
		"prunepw", "makeped", "maketped", "makeraw", "makedom", "makerec", "makemdr", "makevcf", "makebcf",
		"makelgen", "makegen", "makebgen", "makebeagle", "makemerlin", "genesplit", "makecor", "corpair",
		"pca", "mds", "tridge", "fisher", "trend", "famuniq", "popuniq", "monotone", "singleton", "doubleton",
		"variantsummary", "boost", "quickepi", "ld", "mdr", "gmdr", "fuzzymdr", "gemma", "quintar", "proopt",
		"gesca", "impute", "het", "hethom", "variantblup",
		"mendel", "tdt", "sdt", "lod", "fst", "qls", "fqls", "mqls", "fastfqls", "fastmqls", "mfqls", "qtest",
		"rvtdt", "fbskat",
		"prunevif", "hwe", "inbreed", "mistest", "incmistest", "filmistest", "markercheck", "famsummary",
		"ncsummary", "density", "tstv", "makeblup", "heritability", "medcor", "empktau", "sxa" };
	bool B_analysis;
	if (!onlyAllowed(Sa_allow, Sa_work, B_analysis)) return false;
	/* a merge keeps the genotypes packed only when every fileset is a .bed */
	if (OPTION()->isAssigned("merge") && !mergeListAllBed(OPT_STRING(merge))) return false;
	/* the frequency tables are counted from the packed fields, the BLUE
	 * estimate from blocks */
	return true;
}

/* ----------------------------------------------------- decode and subset */

/* Per byte value, the codes of its four fields (the first in the lowest
 * byte): plain and swapped */
struct xDecodeLut {
	uint32_t Na[2][256];
	xDecodeLut() {
		for (int w = 0; w < 2; w++) {
			const uint8_t Na_c[4] = { (uint8_t)(w ? 0 : 2), KORVAN_MISGENO, 1, (uint8_t)(w ? 2 : 0) };
			for (int x = 0; x < 256; x++) {
				uint32_t N_v = 0;
				for (int f = 0; f < 4; f++) N_v |= (uint32_t)Na_c[(x >> (2 * f)) & 3] << (8 * f);
				Na[w][x] = N_v;
			}
		}
	}
};

void packedDecode(const xPackedGeno& X_p, uint32_t v, uint8_t* Na_out)
{
	static const xDecodeLut X_lut;
	const uint32_t* Na_t = X_lut.Na[X_p.Ba_swap[v] ? 1 : 0];
	const uint8_t* Na_b = X_p.at(v);
	size_t N_full = X_p.N_samp / 4;
	for (size_t k = 0; k < N_full; k++) memcpy(Na_out + 4 * k, &Na_t[Na_b[k]], 4);
	if (X_p.N_samp % 4) {
		uint32_t N_v = Na_t[Na_b[N_full]];
		uint32_t N_keep = (X_p.N_samp % 4) * 8;
		N_v &= (1u << N_keep) - 1;
		memcpy(Na_out + 4 * N_full, &N_v, 4);
	}
}

struct xRowsJob {
	const xPackedGeno*	Xp;
	uint8_t* const*		Na_rows;
};

/* The rows of the byte groups [k0, k1) (samples 4 k0 .. 4 k1 - 1): tiles
 * of 64 variants, so that each row gets whole cache lines while the tile's
 * bytes of the packed store stay in the first-level cache */
static void rowsRange(int, uint32_t k0, uint32_t k1, void* Vp)
{
	const xRowsJob& X = *(const xRowsJob*)Vp;
	packedRowGroups(*X.Xp, k0, k1, X.Na_rows + 4 * (size_t)k0);
}

void packedToRows(const xPackedGeno& X_p, uint8_t* const* Na_rows)
{
	if (!X_p.N_samp || !X_p.N_vrt) return;
	xRowsJob X = { &X_p, Na_rows };
	runRanges((uint32_t)X_p.N_blk, rowsRange, &X);
}

/* The rows of the byte groups [k0, k1) into Na_rows[r] (sample 4 k0 + r),
 * on the calling thread: for the per-sample passes that decode a few rows
 * at a time, 64 variants a step as rowsRange does */
void packedRowGroups(const xPackedGeno& X_p, uint32_t k0, uint32_t k1, uint8_t* const* Na_rows)
{
	static const xDecodeLut X_lut;
	/* the bytes of the step's variants and their tables */
	const uint8_t* Na_vb[64];
	const uint32_t* Na_vt[64];
	for (uint32_t v0 = 0; v0 < X_p.N_vrt; v0 += 64) {
		uint32_t v1 = std::min(X_p.N_vrt, v0 + 64);
		for (uint32_t v = v0; v < v1; v++) {
			Na_vb[v - v0] = X_p.at(v);
			Na_vt[v - v0] = X_lut.Na[X_p.Ba_swap[v] ? 1 : 0];
		}
		for (uint32_t k = k0; k < k1; k++) {
			uint32_t N_in = std::min<uint32_t>(4, X_p.N_samp - 4 * k);
			uint8_t* const* Na_r = Na_rows + 4 * (size_t)(k - k0);
			if (N_in == 4) {
				uint8_t* r0 = Na_r[0], *r1 = Na_r[1], *r2 = Na_r[2], *r3 = Na_r[3];
				for (uint32_t v = v0; v < v1; v++) {
					uint32_t c = Na_vt[v - v0][Na_vb[v - v0][k]];
					r0[v] = (uint8_t)c;
					r1[v] = (uint8_t)(c >> 8);
					r2[v] = (uint8_t)(c >> 16);
					r3[v] = (uint8_t)(c >> 24);
				}
				continue;
			}
			for (uint32_t v = v0; v < v1; v++) {
				uint32_t c = Na_vt[v - v0][Na_vb[v - v0][k]];
				for (uint32_t i = 0; i < N_in; i++) Na_r[i][v] = (uint8_t)(c >> (8 * i));
			}
		}
	}
}


/* Test hook: false gathers every selection of samples field by field */
static bool B_gatherPlan = true;
void setSampleGatherPlan(bool B_on) { B_gatherPlan = B_on; }

/* The kept samples of a selection that keeps their order, gathered a
 * 64-bit word (32 fields) of the source at a time: the kept fields of each
 * word compressed to its low end by five mask-and-shift steps whose masks
 * depend on the selection alone (made once, for four words side by side:
 * the four compress at once), then appended to the new bytes (a vector
 * form of the steps was slower than the words on every processor tried:
 * its lanes go back to words for the appending) */
struct xGatherPlan {
	size_t					N_words;	/* source words, rounded up to 4 */
	std::vector<uint64_t>	Na_mask;	/* 24 a group of 4 words: the kept fields' mask
										 * of each, then each step's */
	std::vector<uint8_t>	Na_bits;	/* bits a word gives */
};

/* Each bit of a 32-bit mask spread to two bits */
static inline uint64_t spreadBits(uint32_t N)
{
	uint64_t x = N;
	x = (x | x << 16) & 0x0000FFFF0000FFFFULL;
	x = (x | x << 8) & 0x00FF00FF00FF00FFULL;
	x = (x | x << 4) & 0x0F0F0F0F0F0F0F0FULL;
	x = (x | x << 2) & 0x3333333333333333ULL;
	x = (x | x << 1) & 0x5555555555555555ULL;
	return x * 3;
}

/* The plan of an increasing selection of N_s of the N_srcSamp samples;
 * false when a sample repeats, goes back or is a placeholder */
static bool makeGatherPlan(const int32_t* Na_samp, uint32_t N_s, uint32_t N_srcSamp, xGatherPlan& X)
{
	size_t N_w = ((size_t)N_srcSamp + 31) / 32;
	X.N_words = (N_w + 3) / 4 * 4;
	std::vector<uint32_t> Na_f(X.N_words, 0);
	for (uint32_t i = 0; i < N_s; i++) {
		if (Na_samp[i] < 0 || (uint32_t)Na_samp[i] >= N_srcSamp || (i && Na_samp[i] <= Na_samp[i - 1])) return false;
		Na_f[(uint32_t)Na_samp[i] / 32] |= 1u << ((uint32_t)Na_samp[i] % 32);
	}
	X.Na_mask.assign(X.N_words * 6, 0);
	X.Na_bits.assign(X.N_words, 0);
	for (size_t w = 0; w < X.N_words; w++) {
		uint32_t m = Na_f[w];
		uint64_t* Np = &X.Na_mask[(w / 4) * 24 + w % 4];
		X.Na_bits[w] = (uint8_t)(2 * __builtin_popcount(m));
		Np[0] = spreadBits(m);
		/* the compress of the fields to the right (Hacker's Delight 7-4),
		 * a field a bit */
		uint32_t mk = ~m << 1;
		for (int i = 0; i < 5; i++) {
			uint32_t mp = mk ^ (mk << 1);
			mp ^= mp << 2;
			mp ^= mp << 4;
			mp ^= mp << 8;
			mp ^= mp << 16;
			uint32_t mv = mp & m;
			m = (m ^ mv) | (mv >> (1 << i));
			mk &= ~mp;
			Np[4 * (1 + i)] = spreadBits(mv);
		}
	}
	return true;
}

static inline void store64(uint8_t* Np, uint64_t N) { memcpy(Np, &N, 8); }

/* The compressed words appended to the new bytes (Np_acc, Np_nb: the bits
 * not yet written) */
static inline __attribute__((always_inline)) void appendWords(const uint64_t* Na_x, const uint8_t* Na_c, int N,
	uint8_t*& Na_o, uint64_t& N_acc, uint32_t& N_nb)
{
	for (int q = 0; q < N; q++) {
		uint64_t x = Na_x[q];
		uint32_t c = Na_c[q];
		N_acc |= x << N_nb;
		N_nb += c;
		if (N_nb >= 64) {
			store64(Na_o, N_acc);
			Na_o += 8;
			N_nb -= 64;
			N_acc = N_nb ? x >> (c - N_nb) : 0;
		}
	}
}

/* The four words of group g of a variant's N_blk source bytes (past the
 * end: zero, never read) */
static inline void groupWords(const uint8_t* Na_b, size_t N_blk, size_t g, uint64_t* Na_x)
{
	size_t N_at = 32 * g;
	if (N_at + 32 <= N_blk) memcpy(Na_x, Na_b + N_at, 32);
	else {
		memset(Na_x, 0, 32);
		if (N_at < N_blk) memcpy(Na_x, Na_b + N_at, N_blk - N_at);
	}
}

/* The end of a variant's new bytes: the bits not yet written, padding
 * fields 00 */
static inline void gatherEnd(uint8_t* Na_o, uint8_t* Na_e, uint64_t N_acc)
{
	size_t N_rest = (size_t)(Na_e - Na_o);
	if (N_rest) memcpy(Na_o, &N_acc, std::min<size_t>(8, N_rest));
}

static void gatherVariantWords(const xGatherPlan& X, const uint8_t* Na_b, size_t N_srcBlk, uint8_t* Na_o,
	size_t N_blk)
{
	uint64_t N_acc = 0;
	uint32_t N_nb = 0;
	uint8_t* Na_e = Na_o + N_blk;
	for (size_t g = 0; g < X.N_words / 4; g++) {
		const uint64_t* Np_m = &X.Na_mask[24 * g];
		alignas(32) uint64_t Na_x[4];
		groupWords(Na_b, N_srcBlk, g, Na_x);
		for (int q = 0; q < 4; q++) {
			uint64_t x = Na_x[q] & Np_m[q];
			for (int i = 0; i < 5; i++) {
				uint64_t t = x & Np_m[4 * (1 + i) + q];
				x = (x ^ t) | (t >> (2 << i));
			}
			Na_x[q] = x;
		}
		appendWords(Na_x, &X.Na_bits[4 * g], 4, Na_o, N_acc, N_nb);
	}
	gatherEnd(Na_o, Na_e, N_acc);
}

/* The N_blk new bytes of one variant from its source bytes through a plan */
static inline void gatherVariant(const xGatherPlan& X, const uint8_t* Na_b, size_t N_srcBlk, uint8_t* Na_o,
	size_t N_blk)
{
	gatherVariantWords(X, Na_b, N_srcBlk, Na_o, N_blk);
}

struct xSubsetJob {
	const xPackedGeno*	Xp_src;
	xPackedGeno*		Xp_dst;
	const int32_t*		Na_samp;
	const uint32_t*		Na_vrt;
	bool				B_sameSamp;	/* every source sample, in order */
	uint32_t			N_k0;		/* first new variant of the step */
	const xGatherPlan*	Xp_plan;	/* an increasing selection of samples, else NULL */
	uint32_t*			Na_cnt;		/* when given: the counts of every new variant (4 each) */
	/* the source variants [N_rel0, N_rel1) whose pages the step before
	 * left, given back by the threads of this one, each the share of its
	 * range of the N_kn variants of the step */
	uint32_t			N_rel0, N_rel1, N_kn;
};

/* The new bytes of the variants [k0, k1) */
static void subsetVariants(const xSubsetJob& X, uint32_t k0, uint32_t k1)
{
	const xPackedGeno& P = *X.Xp_src;
	xPackedGeno& Q = *X.Xp_dst;
	for (uint32_t k = k0; k < k1; k++) {
		const uint8_t* Na_b = P.at(X.Na_vrt[k]);
		uint8_t* Na_o = Q.Na_own + (size_t)k * Q.N_blk;
		if (X.B_sameSamp) { memcpy(Na_o, Na_b, Q.N_blk); continue; }
		if (X.Xp_plan) { gatherVariant(*X.Xp_plan, Na_b, P.N_blk, Na_o, Q.N_blk); continue; }
		/* each new byte made from its four fields in a register */
		auto field = [&](int32_t s) -> uint32_t {
			return s < 0 ? 1u : (Na_b[(uint32_t)s >> 2] >> (2 * ((uint32_t)s & 3))) & 3u;
		};
		const int32_t* Na_s = X.Na_samp;
		uint32_t N_full = Q.N_samp / 4;
		for (uint32_t k = 0; k < N_full; k++, Na_s += 4)
			Na_o[k] = (uint8_t)(field(Na_s[0]) | field(Na_s[1]) << 2 | field(Na_s[2]) << 4 | field(Na_s[3]) << 6);
		if (Q.N_samp % 4) {
			uint32_t N_byte = 0;
			for (uint32_t q = 0; q < Q.N_samp % 4; q++) N_byte |= field(Na_s[q]) << (2 * q);
			Na_o[N_full] = (uint8_t)N_byte;
		}
	}
}

static void variantCounts(const xPackedGeno& X_p, const uint64_t* Na_mask, uint32_t N_use,
	uint32_t N_v0, uint32_t N_v1, uint32_t* Na_out);
static uint32_t rowMask(const xPackedGeno& X_p, const char* Ba_rowUse, std::vector<uint64_t>& Na_mask);

static void subsetRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xSubsetJob& X = *(xSubsetJob*)Vp;
	xPackedGeno& Q = *X.Xp_dst;
	if (X.N_rel1 > X.N_rel0 && X.N_kn) {
		uint64_t N_r = X.N_rel1 - X.N_rel0;
		releasePackedPages(X.Xp_src, X.N_rel0 + (uint32_t)(N_r * N_s / X.N_kn),
			X.N_rel0 + (uint32_t)(N_r * N_e / X.N_kn));
	}
	std::vector<uint64_t> Na_m;
	if (X.Na_cnt) rowMask(Q, NULL, Na_m);
	/* in runs of variants whose new bytes stay in the cache to be counted */
	const uint32_t N_run = (uint32_t)std::max<size_t>(1, ((size_t)64 << 10) / std::max<size_t>(1, Q.N_blk));
	for (uint32_t k0 = X.N_k0 + N_s; k0 < X.N_k0 + N_e; k0 += N_run) {
		uint32_t k1 = std::min(X.N_k0 + N_e, k0 + N_run);
		subsetVariants(X, k0, k1);
		if (X.Na_cnt) variantCounts(Q, Na_m.data(), Q.N_samp, k0, k1, X.Na_cnt + 4 * (size_t)k0);
	}
}

xPackedGeno* packedNewStore(uint32_t N_s, uint32_t N_v, const char* S_who)
{
	xPackedGeno* Xp = new xPackedGeno;
	Xp->N_samp = N_s;
	Xp->N_vrt = N_v;
	Xp->N_blk = ((size_t)N_s + 3) / 4;
	size_t N_sz = Xp->N_blk * N_v;
	/* on huge pages where it spans one: a fresh small page costs a fault
	 * each, and on a virtual machine each is slow */
	Xp->Na_own = (uint8_t*)malloc(N_sz ? hugeFitSize(N_sz) : 1);
	if (!Xp->Na_own)
		__halt_format(S_who, FAIL_MEMALLOC, (int)(N_sz > INT32_MAX ? INT32_MAX : N_sz), KORVAN_SRCNAME, __LINE__);
	adviseHugePages(Xp->Na_own, N_sz);
	Xp->Na = Xp->Na_own;
	Xp->Ba_swap.assign(N_v, 0);
	return Xp;
}

xPackedGeno* packedSubset(const xPackedGeno& X_src, const int32_t* Na_samp, uint32_t N_s,
	const uint32_t* Na_vrt, uint32_t N_v, bool B_mapped, size_t N_stepBytes, uint32_t* Na_cnt)
{
	xPackedGeno* Xp = packedNewStore(N_s, N_v, "packedSubset");
	for (uint32_t k = 0; k < N_v; k++) Xp->Ba_swap[k] = X_src.Ba_swap[Na_vrt[k]];
	xSubsetJob X = { &X_src, Xp, Na_samp, Na_vrt, N_s == X_src.N_samp, 0, NULL, Na_cnt, 0, 0, 0 };
	for (uint32_t i = 0; X.B_sameSamp && i < N_s; i++)
		if (Na_samp[i] != (int32_t)i) X.B_sameSamp = false;
	xGatherPlan X_plan;
	if (!X.B_sameSamp && B_gatherPlan && makeGatherPlan(Na_samp, N_s, X_src.N_samp, X_plan)) X.Xp_plan = &X_plan;
	bool B_inc = B_mapped && X_src.B_vInc;
	for (uint32_t k = 1; B_inc && k < N_v; k++) B_inc = Na_vrt[k] > Na_vrt[k - 1];
	if (!B_inc) {
		runRanges(N_v, subsetRange, &X);
		return Xp;
	}
	/* Variants in file order out of a mapped file: in steps of about 16 MiB
	 * of the larger of the two stores (the mapping, when samples are
	 * dropped), the pages of the mapping before the next step's first
	 * variant are given back (the file stays in the page cache), so the
	 * mapping read and the store written never both stay whole, and no
	 * more than a step of the mapping is held beside the new store */
	size_t N_stepBlk = std::max<size_t>(1, std::max(Xp->N_blk, X_src.N_blk));
	uint32_t N_step = (uint32_t)std::max<size_t>(1, N_stepBytes / N_stepBlk);
	/* (each step's threads give back the pages the step before read) */
	uint32_t N_rel = 0;
	for (uint32_t k0 = 0; k0 < N_v; k0 += N_step) {
		uint32_t k1 = std::min(N_v, k0 + N_step);
		X.N_k0 = k0;
		X.N_kn = k1 - k0;
		runRanges(k1 - k0, subsetRange, &X);
		uint32_t N_to = k1 < N_v ? Na_vrt[k1] : X_src.N_vrt;
		X.N_rel0 = N_rel;
		X.N_rel1 = N_to;
		N_rel = N_to;
	}
	releasePackedPages(&X_src, X.N_rel0, X.N_rel1);
	return Xp;
}

void releasePackedPages(const xPackedGeno* Xp, uint32_t N_v0, uint32_t N_v1)
{
	if (!Xp || !Xp->Vp_map || Xp->Na == Xp->Na_own || N_v1 > Xp->N_vrt || N_v0 >= N_v1 || !Xp->B_vInc) return;
	const uint8_t* Na_b = (const uint8_t*)Xp->Vp_map;
	if (Xp->Na < Na_b || Xp->Na >= Na_b + Xp->N_map) return;
	const uintptr_t N_pg = (uintptr_t)sysconf(_SC_PAGESIZE);
	uintptr_t N_from = N_v0 ? (uintptr_t)Xp->at(N_v0) / N_pg * N_pg : (uintptr_t)Na_b;
	uintptr_t N_to = (uintptr_t)(Xp->at(N_v1 - 1) + Xp->N_blk) / N_pg * N_pg;
	if (N_from < (uintptr_t)Na_b) N_from = (uintptr_t)Na_b;
	if (N_to > N_from) madvise((void*)N_from, N_to - N_from, MADV_DONTNEED);
}

void cPackedScan::pass(uint32_t N_v)
{
	if (N_v < N_from + N_step) return;
	releasePackedPages(Xp, N_from, N_v);
	N_from = N_v;
}

void cPackedScan::finish(uint32_t N_v)
{
	if (N_v > N_from) releasePackedPages(Xp, N_from, N_v);
	N_from = N_v;
}

xPackedGeno* packedWritable(xPackedGeno* Xp)
{
	if (Xp->Na_own && Xp->Na == Xp->Na_own && !Xp->Vp_map && !Xp->isView()) {
		Xp->Na_allFld.clear();
		return Xp;
	}
	std::vector<int32_t> Na_s(Xp->N_samp);
	std::vector<uint32_t> Na_v(Xp->N_vrt);
	for (uint32_t i = 0; i < Xp->N_samp; i++) Na_s[i] = (int32_t)i;
	for (uint32_t v = 0; v < Xp->N_vrt; v++) Na_v[v] = v;
	xPackedGeno* Xp_new = packedSubset(*Xp, Na_s.data(), Xp->N_samp, Na_v.data(), Xp->N_vrt, Xp->Vp_map != NULL);
	delete Xp;
	return Xp_new;
}

xPackedGeno* packedCompact(const xPackedGeno& X_p, bool B_release)
{
	std::vector<int32_t> Na_s(X_p.N_samp);
	std::vector<uint32_t> Na_v(X_p.N_vrt);
	for (uint32_t i = 0; i < X_p.N_samp; i++) Na_s[i] = (int32_t)i;
	for (uint32_t v = 0; v < X_p.N_vrt; v++) Na_v[v] = v;
	xPackedGeno* Xp = packedSubset(X_p, Na_s.data(), X_p.N_samp, Na_v.data(), X_p.N_vrt,
		B_release && X_p.Vp_map != NULL);
	Xp->Na_allFld = X_p.Na_allFld;
	return Xp;
}

void packedSelectVariants(xPackedGeno& X_p, const uint32_t* Na_vrt, uint32_t N_v)
{
	bool B_same = N_v == X_p.N_vrt;
	for (uint32_t k = 0; B_same && k < N_v; k++) B_same = Na_vrt[k] == k;
	if (B_same) return;
	std::vector<uint32_t> Na_idx(N_v);
	xFieldCounts X_fld;
	if (!X_p.Na_allFld.empty()) X_fld.initLike(X_p.Na_allFld, N_v);
	std::vector<char> Ba_sw(N_v);
	bool B_inc = true, B_plain = true;
	for (uint32_t k = 0; k < N_v; k++) {
		uint32_t v = Na_vrt[k];
		Na_idx[k] = X_p.Na_vIdx.empty() ? v : X_p.Na_vIdx[v];
		Ba_sw[k] = X_p.Ba_swap[v];
		if (!X_fld.empty()) X_fld.copyFrom(k, X_p.Na_allFld, v);
		if (k && Na_idx[k] <= Na_idx[k - 1]) B_inc = false;
		if (Na_idx[k] != k) B_plain = false;
	}
	/* the bytes' own order again: no index */
	if (B_plain) Na_idx.clear();
	X_p.Na_vIdx.swap(Na_idx);
	X_p.Ba_swap.swap(Ba_sw);
	X_p.Na_allFld.swap(X_fld);
	X_p.B_vInc = B_inc;
	X_p.N_vrt = N_v;
}

/* ---------------------------------------------------------- per variant */

/* The word w of a variant (bytes 8 w .. 8 w + 7, fewer at the end) */
static inline uint64_t loadWord(const uint8_t* Na_v, size_t N_blk, size_t w)
{
	uint64_t x = 0;
	if (8 * w + 8 <= N_blk) memcpy(&x, Na_v + 8 * w, 8);
	else memcpy(&x, Na_v + 8 * w, N_blk - 8 * w);
	return x;
}

/* A variant's four counts from its fields 01, 10 and 11 over N_use rows
 * (Na_n), the 00s the rest, through its swap flag */
static inline void storeVariantCounts(uint32_t* Np, const uint32_t* Na_n, uint32_t N_use, bool B_sw)
{
	uint32_t N_00 = N_use - Na_n[0] - Na_n[1] - Na_n[2];
	Np[0] = B_sw ? N_00 : Na_n[2];
	Np[1] = Na_n[1];
	Np[2] = B_sw ? Na_n[2] : N_00;
	Np[3] = Na_n[0];
}

/* The counts of the variants [N_v0, N_v1) over the rows of a mask */
#define PACKED_VARIANT_COUNTS(POP)															\
	{																						\
		size_t N_w = (X_p.N_blk + 7) / 8;													\
		for (uint32_t v = N_v0; v < N_v1; v++) {											\
			const uint8_t* Na_v = X_p.at(v);												\
			uint32_t Na_n[3] = { 0, 0, 0 };													\
			for (size_t w = 0; w < N_w; w++) {												\
				uint64_t x = loadWord(Na_v, X_p.N_blk, w);									\
				uint64_t m = Na_mask[w], l = x & m, h = (x >> 1) & m;						\
				Na_n[0] += (uint32_t)POP(l & ~h);											\
				Na_n[1] += (uint32_t)POP(h & ~l);											\
				Na_n[2] += (uint32_t)POP(l & h);											\
			}																				\
			storeVariantCounts(Na_out + 4 * (size_t)(v - N_v0), Na_n, N_use, X_p.Ba_swap[v] != 0); \
		}																					\
	}

__attribute__((target("popcnt")))
static void variantCountsHw(const xPackedGeno& X_p, const uint64_t* Na_mask, uint32_t N_use,
	uint32_t N_v0, uint32_t N_v1, uint32_t* Na_out)
PACKED_VARIANT_COUNTS(__builtin_popcountll)

static void variantCountsSw(const xPackedGeno& X_p, const uint64_t* Na_mask, uint32_t N_use,
	uint32_t N_v0, uint32_t N_v1, uint32_t* Na_out)
PACKED_VARIANT_COUNTS(__builtin_popcountll)

/* The low bit of every used sample's field; returns the used count */
static uint32_t rowMask(const xPackedGeno& X_p, const char* Ba_rowUse, std::vector<uint64_t>& Na_mask)
{
	Na_mask.assign((X_p.N_blk + 7) / 8 + 1, 0);
	if (!Ba_rowUse) {
		/* every row: whole words of low bits, then the last samples' */
		uint32_t N_full = X_p.N_samp / 32;
		std::fill(Na_mask.begin(), Na_mask.begin() + N_full, 0x5555555555555555ULL);
		if (X_p.N_samp % 32) Na_mask[N_full] = 0x5555555555555555ULL >> (64 - 2 * (X_p.N_samp % 32));
		return X_p.N_samp;
	}
	uint32_t N_use = 0;
	for (uint32_t i = 0; i < X_p.N_samp; i++)
		if (!Ba_rowUse || Ba_rowUse[i]) {
			Na_mask[i / 32] |= 1ULL << (2 * (i % 32));
			N_use++;
		}
	return N_use;
}

/* The same counts with the 64-bit population count of AVX-512, eight
 * words a step (the last step's bytes masked, never read past the
 * variant's block) */
__attribute__((target("avx512f,avx512bw,avx512vpopcntdq")))
static void variantCountsAvx512(const xPackedGeno& X_p, const uint64_t* Na_mask, uint32_t N_use,
	uint32_t N_v0, uint32_t N_v1, uint32_t* Na_out)
{
	size_t N_blk = X_p.N_blk, N_w = (N_blk + 7) / 8;
	for (uint32_t v = N_v0; v < N_v1; v++) {
		const uint8_t* Na_v = X_p.at(v);
		__m512i X_0 = _mm512_setzero_si512(), X_1 = X_0, X_2 = X_0;
		for (size_t w = 0; w < N_w; w += 8) {
			size_t N_b = N_blk - 8 * w;
			__mmask64 K_b = N_b >= 64 ? ~(__mmask64)0 : (((__mmask64)1 << N_b) - 1);
			__m512i x = _mm512_maskz_loadu_epi8(K_b, Na_v + 8 * w);
			__mmask8 K_w = N_w - w >= 8 ? (__mmask8)0xFF : (__mmask8)((1u << (N_w - w)) - 1);
			__m512i m = _mm512_maskz_loadu_epi64(K_w, Na_mask + w);
			/* (the zero-masked forms: the plain ones leave GCC 12 warning
			 * about their undefined pass-through operand) */
			__m512i l = _mm512_and_si512(x, m), h = _mm512_and_si512(_mm512_maskz_srli_epi64(0xFF, x, 1), m);
			X_0 = _mm512_add_epi64(X_0, _mm512_popcnt_epi64(_mm512_maskz_andnot_epi64(0xFF, h, l)));
			X_1 = _mm512_add_epi64(X_1, _mm512_popcnt_epi64(_mm512_maskz_andnot_epi64(0xFF, l, h)));
			X_2 = _mm512_add_epi64(X_2, _mm512_popcnt_epi64(_mm512_and_si512(l, h)));
		}
		alignas(64) uint64_t Na_s[3][8];
		_mm512_store_si512((__m512i*)Na_s[0], X_0);
		_mm512_store_si512((__m512i*)Na_s[1], X_1);
		_mm512_store_si512((__m512i*)Na_s[2], X_2);
		uint32_t Na_n[3] = { 0, 0, 0 };
		for (int c = 0; c < 3; c++) for (int q = 0; q < 8; q++) Na_n[c] += (uint32_t)Na_s[c][q];
		storeVariantCounts(Na_out + 4 * (size_t)(v - N_v0), Na_n, N_use, X_p.Ba_swap[v] != 0);
	}
}

typedef uint8_t xVc32 __attribute__((vector_size(32)));
typedef uint8_t xVc64 __attribute__((vector_size(64)));

/* Adds to each byte of A how many of the bits 0, 2, 4 and 6 of that byte
 * of t are set (the only bits t holds) */
template <typename V>
static inline __attribute__((always_inline)) void addEvenBits(V& A, const V& t)
{
	const V M33 = V{} + (uint8_t)0x33, M0F = V{} + (uint8_t)0x0F;
	V u = (t & M33) + ((t >> 2) & M33);
	A += (u & M0F) + (u >> 4);
}

/* The sum of the bytes of A */
template <typename V>
static inline __attribute__((always_inline)) uint32_t byteSum(const V& A)
{
	uint64_t Na_q[sizeof(V) / 8];
	memcpy(Na_q, &A, sizeof(V));
	uint32_t N_sum = 0;
	for (size_t q = 0; q < sizeof(V) / 8; q++) {
		uint64_t w = (Na_q[q] & 0x00FF00FF00FF00FFULL) + ((Na_q[q] >> 8) & 0x00FF00FF00FF00FFULL);
		N_sum += (uint32_t)((w * 0x0001000100010001ULL) >> 48);
	}
	return N_sum;
}

/* The same counts a vector of V bytes at a time, without a population
 * count instruction.  Each field's three indicators (low bit, high bit,
 * both) sit at the even bits; they are added without carries into ever
 * wider fields before they are summed across: three vectors into 2-bit
 * fields (at most 3), two such sums into 4-bit fields (at most 12), that
 * into the bytes of an accumulator (at most 24 a group of six vectors, so
 * ten groups stay below 256), then the bytes summed across.  The vectors
 * after the last whole group, and the bytes after the last whole vector,
 * are counted one at a time */
template <typename V>
static inline __attribute__((always_inline)) void variantCountsVec(const xPackedGeno& X_p,
	const uint64_t* Na_mask, uint32_t N_use, uint32_t N_v0, uint32_t N_v1, uint32_t* Na_out)
{
	constexpr size_t W = sizeof(V);
	/* (shifts across 64-bit lanes: the bits that cross into a byte land
	 * on bits the following mask clears) */
	typedef uint64_t V64 __attribute__((vector_size(W)));
	const V M33 = V{} + (uint8_t)0x33, M0F = V{} + (uint8_t)0x0F;
	const size_t N_blk = X_p.N_blk, N_vec = N_blk / W, N_w = (N_blk + 7) / 8;
	const size_t N_grp = N_vec / 6;
	const uint8_t* Na_m8 = (const uint8_t*)Na_mask;
	for (uint32_t v = N_v0; v < N_v1; v++) {
		const uint8_t* Na_v = X_p.at(v);
		uint32_t Na_l = 0, Na_h = 0, Na_b = 0;
		for (size_t g0 = 0; g0 < N_grp; g0 += 10) {
			size_t g1 = std::min(N_grp, g0 + 10);
			V A_l = {}, A_h = {}, A_b = {};
			for (size_t g = g0; g < g1; g++) {
				V N_l = {}, N_h = {}, N_b = {};
				for (int half = 0; half < 2; half++) {
					V S_l = {}, S_h = {}, S_b = {};
					for (int k = 0; k < 3; k++) {
						size_t i = 6 * g + 3 * half + k;
						V x, m;
						memcpy(&x, Na_v + i * W, W);
						memcpy(&m, Na_m8 + i * W, W);
						V l = x & m, h = (V)((V64)x >> 1) & m;
						S_l += l;
						S_h += h;
						S_b += l & h;
					}
					N_l += (S_l & M33) + ((V)((V64)S_l >> 2) & M33);
					N_h += (S_h & M33) + ((V)((V64)S_h >> 2) & M33);
					N_b += (S_b & M33) + ((V)((V64)S_b >> 2) & M33);
				}
				A_l += (N_l & M0F) + ((V)((V64)N_l >> 4) & M0F);
				A_h += (N_h & M0F) + ((V)((V64)N_h >> 4) & M0F);
				A_b += (N_b & M0F) + ((V)((V64)N_b >> 4) & M0F);
			}
			Na_l += byteSum(A_l);
			Na_h += byteSum(A_h);
			Na_b += byteSum(A_b);
		}
		{
			V A_l = {}, A_h = {}, A_b = {};
			for (size_t i = 6 * N_grp; i < N_vec; i++) {
				V x, m;
				memcpy(&x, Na_v + i * W, W);
				memcpy(&m, Na_m8 + i * W, W);
				V l = x & m, h = (V)((V64)x >> 1) & m;
				addEvenBits(A_l, l);
				addEvenBits(A_h, h);
				addEvenBits(A_b, l & h);
			}
			Na_l += byteSum(A_l);
			Na_h += byteSum(A_h);
			Na_b += byteSum(A_b);
		}
		for (size_t w = N_vec * W / 8; w < N_w; w++) {
			uint64_t x = loadWord(Na_v, N_blk, w);
			uint64_t m = Na_mask[w], l = x & m, h = (x >> 1) & m;
			Na_l += (uint32_t)__builtin_popcountll(l);
			Na_h += (uint32_t)__builtin_popcountll(h);
			Na_b += (uint32_t)__builtin_popcountll(l & h);
		}
		/* fields 01 (the low bit alone), 10 (the high bit alone) and 11 */
		const uint32_t Na_n[3] = { Na_l - Na_b, Na_h - Na_b, Na_b };
		storeVariantCounts(Na_out + 4 * (size_t)(v - N_v0), Na_n, N_use, X_p.Ba_swap[v] != 0);
	}
}

__attribute__((target("avx512f,avx512bw,popcnt")))
static void variantCountsBw512(const xPackedGeno& X_p, const uint64_t* Na_mask, uint32_t N_use,
	uint32_t N_v0, uint32_t N_v1, uint32_t* Na_out)
{
	variantCountsVec<xVc64>(X_p, Na_mask, N_use, N_v0, N_v1, Na_out);
}

__attribute__((target("avx2,popcnt")))
static void variantCounts256(const xPackedGeno& X_p, const uint64_t* Na_mask, uint32_t N_use,
	uint32_t N_v0, uint32_t N_v1, uint32_t* Na_out)
{
	variantCountsVec<xVc32>(X_p, Na_mask, N_use, N_v0, N_v1, Na_out);
}

/* Test hook: the widest vector the variant counts use (0 the widest the
 * processor has, 32 or 8 for the narrower paths) */
static int N_vrtCountWidth = 0;

void setVariantCountWidth(int N_bytes)
{
	N_vrtCountWidth = N_bytes;
}

static void variantCounts(const xPackedGeno& X_p, const uint64_t* Na_mask, uint32_t N_use,
	uint32_t N_v0, uint32_t N_v1, uint32_t* Na_out)
{
	static const bool B_hw = __builtin_cpu_supports("popcnt");
	static const bool B_bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && B_hw;
	static const bool B_512 = B_bw && __builtin_cpu_supports("avx512vpopcntdq");
	static const bool B_256 = __builtin_cpu_supports("avx2") && B_hw;
	int N_w = N_vrtCountWidth;
	if (B_512 && !N_w) variantCountsAvx512(X_p, Na_mask, N_use, N_v0, N_v1, Na_out);
	else if (B_bw && (!N_w || N_w == 64)) variantCountsBw512(X_p, Na_mask, N_use, N_v0, N_v1, Na_out);
	else if (B_256 && (!N_w || N_w >= 32)) variantCounts256(X_p, Na_mask, N_use, N_v0, N_v1, Na_out);
	else if (B_hw) variantCountsHw(X_p, Na_mask, N_use, N_v0, N_v1, Na_out);
	else variantCountsSw(X_p, Na_mask, N_use, N_v0, N_v1, Na_out);
}

void packedKeepAllCounts(xPackedGeno& X_p, const uint32_t* Na_cnt)
{
	X_p.Na_allFld.init(X_p.N_vrt, X_p.N_samp);
	for (uint32_t v = 0; v < X_p.N_vrt; v++) {
		const uint32_t* C = Na_cnt + 4 * (size_t)v;
		X_p.Na_allFld.set(v, C[3], C[1], X_p.Ba_swap[v] ? C[2] : C[0]);
	}
}

void packedKeepAllCounts(xPackedGeno& X_p, std::vector<uint32_t>&& Na_cnt)
{
	packedKeepAllCounts(X_p, Na_cnt.data());
	std::vector<uint32_t>().swap(Na_cnt);
}

/* The counts over every row from Na_allFld, read through the swaps */
static void keptCounts(const xPackedGeno& X_p, uint32_t N_v0, uint32_t N_v1, uint32_t* Na_cnt)
{
	for (uint32_t v = N_v0; v < N_v1; v++) {
		uint32_t F[3];
		X_p.Na_allFld.get(v, F);
		uint32_t* Np = Na_cnt + 4 * (size_t)(v - N_v0);
		uint32_t N_00 = X_p.N_samp - F[0] - F[1] - F[2];
		bool B_sw = X_p.Ba_swap[v] != 0;
		Np[0] = B_sw ? N_00 : F[2];
		Np[1] = F[1];
		Np[2] = B_sw ? F[2] : N_00;
		Np[3] = F[0];
	}
}

void packedVariantCounts(const xPackedGeno& X_p, const char* Ba_rowUse, uint32_t N_v0,
	uint32_t N_v1, uint32_t* Na_cnt)
{
	std::vector<uint64_t> Na_m;
	uint32_t N_use = rowMask(X_p, Ba_rowUse, Na_m);
	if (N_use == X_p.N_samp && !X_p.Na_allFld.empty()) {
		keptCounts(X_p, N_v0, N_v1, Na_cnt);
		return;
	}
	/* A pass over many variants of a mapped .bed gives back the pages
	 * behind it; a few variants at a time (a probe) are read as they lie */
	if (N_v1 - N_v0 < 64) {
		variantCounts(X_p, Na_m.data(), N_use, N_v0, N_v1, Na_cnt);
		return;
	}
	cPackedScan C_scan(&X_p, N_v0);
	for (uint32_t v = N_v0; v < N_v1; v += 256) {
		uint32_t e = std::min(N_v1, v + 256);
		variantCounts(X_p, Na_m.data(), N_use, v, e, Na_cnt + 4 * (size_t)(v - N_v0));
		C_scan.pass(e);
	}
	C_scan.finish(N_v1);
}

/* The pool's share of packedVariantCountsAll: its own variants */
struct xVrtCountJob {
	const xPackedGeno*	Xp;
	uint32_t*			Na_cnt;
};

static void vrtCountRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xVrtCountJob& X = *(xVrtCountJob*)Vp;
	packedVariantCounts(*X.Xp, NULL, N_s, N_e, X.Na_cnt + 4 * (size_t)N_s);
}

void packedVariantCountsAll(const xPackedGeno& X_p, uint32_t* Na_cnt)
{
	xVrtCountJob X = { &X_p, Na_cnt };
	runRanges(X_p.N_vrt, vrtCountRange, &X);
}

/* ----------------------------------------------------------- per sample */

struct xSampJob {
	const xPackedGeno*	Xp;
	const uint8_t*		Na_use;
	uint32_t			N_used;		/* variants counted */
	const double*		Ra_t;
	const char*			Ba_row;
	double*				Ra_sum;
	/* The per-sample counts: the variants counted and their swaps (0xFF
	 * where swapped), and each thread's counts, 4 a sample */
	const uint32_t*		Na_vrt;
	const uint8_t*		Ba_sw;
	std::vector<std::vector<uint32_t>>*	Xa_thr;
};

typedef uint8_t xV16 __attribute__((vector_size(16)));
typedef uint8_t xV32 __attribute__((vector_size(32)));
typedef uint8_t xV64 __attribute__((vector_size(64)));

/* Variants a batch of the per-sample counts (8-bit counters hold 255)
 * and a group of a batch (4-bit counters hold 15) */
static const uint32_t N_SAMPBATCH = 255, N_SAMPGROUP = 15;

/* The bytes [k, k + W) of a group of at most 15 variants (their rows at
 * Np_row, their swaps as masks Sa_sw: all ones where swapped): per
 * sample, the variants whose field is 01 (missing), 10 (one copy) and the
 * one of two copies of the second allele (00, or 11 where swapped), added
 * to the byte counters of the batch, Na_c8 + (4 q + f) N_stride for the
 * quantity q and the field f.  A field's indicator is its low bit; the
 * indicators are added in the 2-bit fields themselves (three variants at
 * most), those sums in 4-bit fields (the group), those in the bytes of the
 * batch (seventeen groups): a variant costs a few vector operations for W
 * bytes of four samples each.  A group reads each of its rows from start
 * to end as the bytes go on, each row's bytes four lines ahead asked for
 * (fifteen streams at once are more than the processor foresees) */
template <typename V>
static inline __attribute__((always_inline)) void sampleGroup(const uint8_t* const* Np_row, const V* Sa_sw,
	uint32_t N_g, size_t k, uint8_t* Na_c8, size_t N_stride)
{
	constexpr size_t W = sizeof(V);
	const V M55 = V{} + (uint8_t)0x55, M33 = V{} + (uint8_t)0x33, M0F = V{} + (uint8_t)0x0F;
	V A2[3] = {}, A4[3][2] = {};
	for (uint32_t b = 0; b < N_g; b++) {
		V x;
		memcpy(&x, Np_row[b] + k, W);
		__builtin_prefetch(Np_row[b] + k + 256);
		const V S = Sa_sw[b];
		V lo = x & M55, hi = (x >> 1) & M55;
		A2[0] += lo & ~hi;
		A2[1] += hi & ~lo;
		A2[2] += (S & lo & hi) | (~S & ~(lo | hi) & M55);
		if (b % 3 != 2 && b + 1 < N_g) continue;
		for (int q = 0; q < 3; q++) {
			A4[q][0] += A2[q] & M33;
			A4[q][1] += (A2[q] >> 2) & M33;
			A2[q] = V{};
		}
	}
	/* the 4-bit sums of fields 0 and 2, and 1 and 3, into the bytes */
	for (int q = 0; q < 3; q++) {
		const V Xa_f[4] = { A4[q][0] & M0F, A4[q][1] & M0F, A4[q][0] >> 4, A4[q][1] >> 4 };
		for (int f = 0; f < 4; f++) {
			uint8_t* Np = Na_c8 + (size_t)(4 * q + f) * N_stride;
			V t;
			memcpy(&t, Np, W);
			t += Xa_f[f];
			memcpy(Np, &t, W);
		}
	}
}

/* Every sample over the listed variants [N_l0, N_l1), by batches of 255
 * and groups of 15: whole vectors of V, then of 16 bytes (their counts in
 * bytes, added to the totals after each batch), the last bytes one by
 * one; the counts added to Na_cnt (4 a sample) */
/* Whether the bytes of X_p are best read through the descriptor of the
 * file it maps (pread into a buffer of the reader's: no page faults of the
 * mapping) */
static inline bool packedReadsFile(const xPackedGeno& X_p)
{
	return X_p.N_fd >= 0 && X_p.Vp_map && !X_p.Na_own;
}

/* The rows of the variants Na_v[0 .. N) of a store that lies in a mapped
 * file, read by pread into Na_buf (N N_blk bytes), the variants that lie
 * one after another in the file in one read: Np_row[i] the row of variant
 * i, in Na_buf, or in the mapping where a read came short (as it lies
 * there) */
static void packedReadRows(const xPackedGeno& X_p, const uint32_t* Na_v, uint32_t N, uint8_t* Na_buf,
	const uint8_t** Np_row)
{
	const size_t b = X_p.N_blk;
	const uint8_t* Na_base = (const uint8_t*)X_p.Vp_map;
	for (uint32_t i0 = 0; i0 < N;) {
		uint32_t i1 = i0 + 1;
		while (i1 < N && X_p.at(Na_v[i1]) == X_p.at(Na_v[i1 - 1]) + b) i1++;
		size_t N_len = (size_t)(i1 - i0) * b, N_got = 0;
		off_t N_off = (off_t)(X_p.at(Na_v[i0]) - Na_base);
		uint8_t* Na_to = Na_buf + (size_t)i0 * b;
		while (N_got < N_len) {
			ssize_t N_r = pread(X_p.N_fd, Na_to + N_got, N_len - N_got, N_off + (off_t)N_got);
			if (N_r < 0 && errno == EINTR) continue;
			if (N_r <= 0) break;
			N_got += (size_t)N_r;
		}
		for (uint32_t i = i0; i < i1; i++)
			Np_row[i] = N_got == N_len ? Na_to + (size_t)(i - i0) * b : X_p.at(Na_v[i]);
		i0 = i1;
	}
}

template <typename V>
static inline __attribute__((always_inline)) void sampleBand(const xSampJob& X, uint32_t N_l0, uint32_t N_l1,
	uint32_t* Na_cnt)
{
	const xPackedGeno& P = *X.Xp;
	constexpr size_t W = sizeof(V);
	const size_t k0 = 0, k1 = P.N_blk;
	const size_t kW = k0 + (k1 - k0) / W * W, k16 = kW + (k1 - kW) / 16 * 16;
	const size_t N_stride = k16 - k0;
	std::vector<uint8_t> Na_c8(12 * N_stride + 64);
	std::vector<uint32_t> Na_t(12 * N_stride, 0);
	const uint8_t* Np_row[N_SAMPGROUP];
	V Sa_w[N_SAMPGROUP];
	xV16 Sa_16[N_SAMPGROUP];
	static const int Na_slot[3] = { 3, 1, 2 };
	/* A store in a mapped file is read a batch at a time into a buffer
	 * (no page faults of the mapping), else read where it lies, the pages
	 * of a mapped .bed given back behind the batches */
	const bool B_read = packedReadsFile(P);
	std::vector<uint8_t> Na_rd(B_read ? (size_t)N_SAMPBATCH * P.N_blk : 0);
	const uint8_t* Np_batch[N_SAMPBATCH];
	cPackedScan C_scan(B_read ? NULL : &P, N_l0 < N_l1 ? X.Na_vrt[N_l0] : 0);
	for (uint32_t v0 = N_l0; v0 < N_l1; v0 += N_SAMPBATCH) {
		uint32_t N_b = std::min(N_SAMPBATCH, N_l1 - v0);
		C_scan.pass(X.Na_vrt[v0]);
		if (B_read) packedReadRows(P, X.Na_vrt + v0, N_b, Na_rd.data(), Np_batch);
		else for (uint32_t b = 0; b < N_b; b++) Np_batch[b] = P.at(X.Na_vrt[v0 + b]);
		if (N_stride) {
			memset(Na_c8.data(), 0, 12 * N_stride);
			for (uint32_t g0 = v0; g0 < v0 + N_b; g0 += N_SAMPGROUP) {
				uint32_t N_g = std::min(N_SAMPGROUP, v0 + N_b - g0);
				for (uint32_t b = 0; b < N_g; b++) {
					Np_row[b] = Np_batch[g0 - v0 + b];
					Sa_w[b] = V{} + X.Ba_sw[g0 + b];
					Sa_16[b] = xV16{} + X.Ba_sw[g0 + b];
				}
				size_t k = k0;
				for (; k < kW; k += W) sampleGroup<V>(Np_row, Sa_w, N_g, k, Na_c8.data() + (k - k0), N_stride);
				for (; k < k16; k += 16)
					sampleGroup<xV16>(Np_row, Sa_16, N_g, k, Na_c8.data() + (k - k0), N_stride);
			}
			/* the batch's bytes into the band's totals (laid out alike: a
			 * loop of widening vector additions) */
			uint32_t* Np_t = Na_t.data();
			const uint8_t* Np_c = Na_c8.data();
			for (size_t j = 0; j < 12 * N_stride; j++) Np_t[j] += Np_c[j];
		}
		for (size_t k = k16; k < k1; k++)
			for (uint32_t b = 0; b < N_b; b++) {
				uint32_t N_x = Np_batch[b][k];
				uint32_t N_c2 = X.Ba_sw[v0 + b] ? 3 : 0;
				for (uint32_t f = 0; f < 4 && 4 * k + f < P.N_samp; f++) {
					uint32_t y = (N_x >> (2 * f)) & 3;
					uint32_t* Np = Na_cnt + 4 * (4 * k + f);
					Np[3] += y == 1;
					Np[1] += y == 2;
					Np[2] += y == N_c2;
				}
			}
	}
	if (N_l0 < N_l1 && !B_read) C_scan.finish(X.Na_vrt[N_l1 - 1] + 1);
	for (int q = 0; q < 3; q++)
		for (int f = 0; f < 4; f++) {
			const uint32_t* Np_t = Na_t.data() + (size_t)(4 * q + f) * N_stride;
			for (size_t j = 0; j < N_stride; j++) {
				size_t i = 4 * (k0 + j) + (size_t)f;
				if (i < P.N_samp) Na_cnt[4 * i + Na_slot[q]] += Np_t[j];
			}
		}
}

__attribute__((target("avx512f,avx512bw")))
static void sampleBand512(const xSampJob& X, uint32_t l0, uint32_t l1, uint32_t* Na_c)
{
	sampleBand<xV64>(X, l0, l1, Na_c);
}
__attribute__((target("avx2")))
static void sampleBand256(const xSampJob& X, uint32_t l0, uint32_t l1, uint32_t* Na_c)
{
	sampleBand<xV32>(X, l0, l1, Na_c);
}
static void sampleBand128(const xSampJob& X, uint32_t l0, uint32_t l1, uint32_t* Na_c)
{
	sampleBand<xV16>(X, l0, l1, Na_c);
}

static int N_sampWidth = 0;

void setSampleCountWidth(int N_bytes)
{
	N_sampWidth = N_bytes;
}

/* Every sample over the listed variants [l0, l1), into the thread's own
 * counts: a thread reads only its variants' rows (on a mapped file, the
 * pages of its variants are the pages it maps) */
static void sampleRange(int N_thr, uint32_t l0, uint32_t l1, void* Vp)
{
	xSampJob& X = *(xSampJob*)Vp;
	std::vector<uint32_t>& Na_c = (*X.Xa_thr)[N_thr];
	Na_c.assign(4 * (size_t)X.Xp->N_samp, 0);
	static const bool B_512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
	static const bool B_256 = __builtin_cpu_supports("avx2");
	if (B_512 && (!N_sampWidth || N_sampWidth == 64)) sampleBand512(X, l0, l1, Na_c.data());
	else if (B_256 && (!N_sampWidth || N_sampWidth >= 32)) sampleBand256(X, l0, l1, Na_c.data());
	else sampleBand128(X, l0, l1, Na_c.data());
}

void packedSampleCounts(const xPackedGeno& X_p, const uint8_t* Na_vrtUse, uint32_t* Na_cnt)
{
	xSampJob X;
	memset((void*)&X, 0, sizeof(X));
	X.Xp = &X_p;
	X.Na_use = Na_vrtUse;
	std::vector<uint32_t> Na_v;
	std::vector<uint8_t> Ba_sw;
	Na_v.reserve(X_p.N_vrt);
	Ba_sw.reserve(X_p.N_vrt);
	for (uint32_t v = 0; v < X_p.N_vrt; v++)
		if (!Na_vrtUse || Na_vrtUse[v]) {
			Na_v.push_back(v);
			Ba_sw.push_back(X_p.Ba_swap[v] ? 0xFF : 0);
		}
	X.N_used = (uint32_t)Na_v.size();
	X.Na_vrt = Na_v.data();
	X.Ba_sw = Ba_sw.data();
	int N_thr = WORKER()->getThreadCount() > 1 ? WORKER()->getThreadCount() : 1;
	std::vector<std::vector<uint32_t>> Xa_thr(N_thr);
	X.Xa_thr = &Xa_thr;
	runRanges(X.N_used, sampleRange, &X);
	/* Integer totals: the same whatever thread counted which variants */
	for (uint32_t i = 0; i < X_p.N_samp; i++) {
		uint32_t* Np = Na_cnt + 4 * (size_t)i;
		Np[1] = Np[2] = Np[3] = 0;
		for (const std::vector<uint32_t>& Na_t : Xa_thr)
			if (!Na_t.empty())
				for (int q = 1; q < 4; q++) Np[q] += Na_t[4 * (size_t)i + q];
		Np[0] = X.N_used - Np[1] - Np[2] - Np[3];
	}
}

/* Per byte value, the four samples' masks: all ones where the field is
 * not missing (01) */
struct xNonMissLut {
	alignas(16) uint64_t Na[256][4];
	xNonMissLut() {
		for (int x = 0; x < 256; x++)
			for (int f = 0; f < 4; f++) Na[x][f] = ((x >> (2 * f)) & 3) == 1 ? 0 : ~0ULL;
	}
};

/* Bytes [k0, k1): one chain per sample in variant order, each term added
 * under its sample's mask (a masked term is +0, which leaves a sum of
 * non-negative terms unchanged, so the sum is that of the terms of the
 * non-missing genotypes alone); a term 0 is passed over for the same
 * reason.  Only the marked samples' sums are stored */
static void sumRange(int, uint32_t k0, uint32_t k1, void* Vp)
{
	xSampJob& X = *(xSampJob*)Vp;
	const xPackedGeno& P = *X.Xp;
	bool B_any = false;
	for (size_t i = 4 * (size_t)k0; i < 4 * (size_t)k1 && i < P.N_samp; i++)
		if (X.Ba_row[i]) B_any = true;
	if (!B_any) return;
	static const xNonMissLut X_lut;
	size_t L = k1 - k0;
	std::vector<double> Ra_s(4 * L, 0.0);
	for (uint32_t v = 0; v < P.N_vrt; v++) {
		double t = X.Ra_t[v];
		if (t == 0.0) continue;
		const __m128d X_t = _mm_set1_pd(t);
		const uint8_t* Na_b = P.at(v) + k0;
		for (size_t k = 0; k < L; k++) {
			const double* Rp_m = (const double*)X_lut.Na[Na_b[k]];
			double* Rp_s = &Ra_s[4 * k];
			_mm_storeu_pd(Rp_s, _mm_add_pd(_mm_loadu_pd(Rp_s), _mm_and_pd(_mm_load_pd(Rp_m), X_t)));
			_mm_storeu_pd(Rp_s + 2, _mm_add_pd(_mm_loadu_pd(Rp_s + 2), _mm_and_pd(_mm_load_pd(Rp_m + 2), X_t)));
		}
	}
	for (size_t k = 0; k < L; k++) {
		const double* Ra_4 = &Ra_s[4 * k];
		for (int f = 0; f < 4; f++) {
			size_t i = 4 * ((size_t)k0 + k) + (size_t)f;
			if (i < P.N_samp && X.Ba_row[i]) X.Ra_sum[i] = Ra_4[f];
		}
	}
}

void packedSampleSums(const xPackedGeno& X_p, const double* Ra_t, const char* Ba_row, double* Ra_sum)
{
	xSampJob X;
	memset((void*)&X, 0, sizeof(X));
	X.Xp = &X_p;
	X.Ra_t = Ra_t;
	X.Ba_row = Ba_row;
	X.Ra_sum = Ra_sum;
	runRanges((uint32_t)X_p.N_blk, sumRange, &X);
}

} // namespace PRAXEL
