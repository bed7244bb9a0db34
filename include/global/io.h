// The dataset object: base of every genotype reader.
//
// One cIO holds the whole dataset of a run: every sample, family and
// variant record, the sample-major genotype matrix, phenotypes, covariates,
// the selection state read from the options, and the quality-control marks.
// A reader (a subclass) fills it while it loads; the finalisation pipeline
// (_finalize) then filters and resizes it, after which the analyses read it
// through the accessors below.
//
// Genotype matrix (Na_data): one row per kept sample, one byte per kept
// variant holding the count of the variant's second allele (0, 1, 2) or
// 247 (-9 as a signed byte) for a missing genotype.  Every row starts on a
// 64-byte boundary (a cache line) and its length is rounded up to a
// multiple of 64 bytes, so that a decoder can write whole lines; the
// padding bytes are never read as genotypes.  The rows live in one
// block owned by the dataset (backed by huge pages where the system
// offers them, so that a matrix of a gigabyte is mapped in a few hundred
// page faults instead of a quarter million): code outside the dataset
// never frees or reallocates a row; it makes a new matrix with
// _allocGenoMatrix, which releases the previous one.
//
// Everything here is built, finalised and destroyed on the main thread;
// worker threads only read, or write the cells of their own slice.  The
// one exception is the matrix of a dataset that keeps packed genotypes:
// getGenotype() makes it on its first call, from whichever thread asks
// (under a lock, the other callers waiting for it).
#ifndef KORVAN_GLOBAL_IO_H
#define KORVAN_GLOBAL_IO_H

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "global/option.h"
#include "global/weighting.h"
#include "utils/filesafe.h"
#include "utils/textarena.h"
#include "utils/util.h"
#include "utils/vector.h"

namespace PRAXEL {

/* Input kinds */
typedef enum _xFileType {
	FT_NONE		= 0,
	FT_PED		= 1,
	FT_BED		= 2,
	FT_RAW		= 3,
	FT_LGEN		= 4,
	FT_TPED		= 5,
	FT_VCF		= 6,
	FT_BCF		= 7,
	FT_DOSAGE	= 8,
	FT_EXPR		= 9,
	FT_SIMFAM	= 10,
	FT_PLINK	= 14,
	FT_META		= 15,
} _xFileType;

/* Missing genotype code of Na_data (the byte of -9) */
const uint8_t	KORVAN_MISGENO		= 247;
const int8_t	KORVAN_MISGENO_S	= -9;

/* Per-variant removal reason codes of Ba_filtVrt */
enum {
	FILT_SELECTION	= 1,	/* left out while reading */
	FILT_MENDEL		= 10,
	FILT_MISTEST	= 11,
	FILT_GENEREGION	= 12,
	FILT_HWE		= 13,
	FILT_MAC		= 14,
	FILT_GENORATE	= 15,
	FILT_MAF		= 16,
	FILT_THIRDALLELE= 17,
	FILT_WINDOW		= 18,
};

/* Number of chromosome codes with their own range list */
const int KORVAN_NRANGECHR = 41;

struct TRex;
class cStrFile;
class cSymMatrix;
class cAnalysis;
struct xSampVarScan;

/* One sample */
struct xSample {
	std::string		S_FIID;			/* family identifier */
	std::string		S_IID;			/* individual identifier */
	xSample*		Xp_pat;			/* father, NULL when none */
	xSample*		Xp_mat;			/* mother, NULL when none */
	std::vector<xSample*>	Xp_childs;
	std::vector<xSample*>	Xp_mates;	/* other parents of the children */
	int8_t			N_sex;			/* 1 male, 2 female, -9 unknown */
	uint8_t			B_isAssigned;	/* 1: the sample had its own line */
	int8_t			B_isMissing;	/* 0 in the data, 1 no data/left out,
									 * -9 missing founder to be erased */
	uint8_t			B_isProband;
	uint8_t			N_grpTwin;		/* 0 none, else the twin group */
	int8_t			B_isComplete;	/* while reading: 0 none missing seen,
									 * -1 one seen; after finalisation 1 when
									 * no genotype is missing */
	uint16_t		N_visit;		/* traversal mark */
	uint32_t		N_missGeno;
	int32_t			N_idx;			/* data row, -1 none */
	int32_t			N_oriIdx;		/* position in the input, -1 placeholder */
	int32_t			N_grpPop;		/* population group, -1 none */
	std::vector<xSample*>	Xp_twins;
	/* Parents the input names that are not in the dataset (see
	 * cIO::_clearAbsentParents): no longer linked, kept for the writers */
	xSample*		Xp_absPat = NULL;
	xSample*		Xp_absMat = NULL;

	xSample() : Xp_pat(NULL), Xp_mat(NULL), N_sex(-9), B_isAssigned(0),
		B_isMissing(1), B_isProband(0), N_grpTwin(0), B_isComplete(0),
		N_visit(0), N_missGeno(0), N_idx(-1), N_oriIdx(-1), N_grpPop(-1) {}
	xSample(const std::string& S_fid, const std::string& S_iid, int8_t N_s)
		: xSample() { S_FIID = S_fid; S_IID = S_iid; N_sex = N_s; }
};

/* Key of a sample in the sample registry: a sample is its FID and IID
 * together (families may number their members alike); a tab cannot occur
 * in either identifier, so the keys sort by FID, then IID */
inline std::string sampleKey(const std::string& S_fid, const std::string& S_iid)
{
	return S_fid + '\t' + S_iid;
}

/* The father's (B_mother 0) or mother's IID as a pedigree line writes it:
 * the linked parent, else the parent the input named that is not in the
 * dataset, else "0" */
inline const char* parentName(const xSample* Xp_s, bool B_mother)
{
	const xSample* Xp = B_mother ? Xp_s->Xp_mat : Xp_s->Xp_pat;
	if (!Xp) Xp = B_mother ? Xp_s->Xp_absMat : Xp_s->Xp_absPat;
	return Xp ? Xp->S_IID.c_str() : "0";
}

/* A founder without data that a sample with data names as its parent (the
 * pedigree needs it; a founder merely left out by a selection is none) */
inline bool isNamedMissingFounder(const xSample* Xp)
{
	if (!Xp->B_isMissing || Xp->Xp_pat || Xp->Xp_mat) return false;
	for (const xSample* Xp_c : Xp->Xp_childs) if (!Xp_c->B_isMissing) return true;
	return false;
}

typedef void (*fnVisit)(xSample* Xp_s, void* Vp_data);

/* One family, keyed by FID in Xm_family */
struct xFamily {
	uint32_t		N_size;			/* member count */
	std::string		S_FID;
	std::vector<xSample*>	Xp_founders;	/* start of every traversal */
	std::vector<uint32_t>	Na_members;		/* data indices, filled by the
											 * family structure */
	xFamily() : N_size(0) {}
	/* Calls H_fn for every member reachable from the founders, each once */
	void visit(fnVisit H_fn, void* Vp_data);
	/* Clears the visit marks of the members */
	void setUnvisited();
};

/* One variant, 20 bytes.  The name is a 4-byte reference into the
 * process-wide arena (utils/textarena.h), where a text of more than three
 * bytes lies; the fields most variants leave empty or at their default
 * (the --indel allele texts, the gene annotation, the exact HWE p-value,
 * the genetic distance) share one 4-byte reference to an extras record
 * holding only those set, so that an absent text or a default real costs
 * nothing.  The chromosome code (at most the species' few dozen codes, -1
 * unknown) and the two flags share a word with the alleles.  One record is
 * made per variant of the .bim, tens of millions for an imputed study.  A
 * record is copied freely: the arena's texts and extras never change nor
 * move, and setting a field of one copy stores a new extras record */
struct xVariant {
	xArenaText		S_name;
	union {
		xExtraRef			X_extra;
		xExtraText<0>		S_indel1;	/* full first allele (--indel), empty none */
		xExtraText<1>		S_indel2;	/* full second allele (--indel) */
		xExtraText<2>		S_anno;		/* gene annotation, empty none */
		xExtraReal<3, -1>	R_hweP;		/* exact HWE p-value, -1 not tested */
		xExtraReal<4, 0>	R_gDist;	/* genetic distance */
	};
	uint32_t		N_pos;
	uint32_t		N_nmiss;		/* missing genotypes */
	int8_t			N_chr;			/* chromosome code, -1 unknown */
	char			al1;			/* first allele, 0 none */
	char			al2;			/* second (counted) allele, 0 none */
	uint8_t			B_multi : 1;	/* a third allele was seen */
	/* The frequency computation swapped the alleles (and the codes) from
	 * the order read, to count the founders' minor allele; the exports
	 * write the order read */
	uint8_t			B_swapped : 1;
	xVariant() : X_extra(), N_pos(0), N_nmiss(0), N_chr(-1), al1(0), al2(0), B_multi(0), B_swapped(0) {}
	xVariant(const xVariant& X) : S_name(X.S_name), X_extra(X.X_extra), N_pos(X.N_pos), N_nmiss(X.N_nmiss),
		N_chr(X.N_chr), al1(X.al1), al2(X.al2), B_multi(X.B_multi), B_swapped(X.B_swapped) {}
	xVariant& operator=(const xVariant& X) {
		S_name = X.S_name; X_extra = X.X_extra; N_pos = X.N_pos; N_nmiss = X.N_nmiss; N_chr = X.N_chr;
		al1 = X.al1; al2 = X.al2; B_multi = X.B_multi; B_swapped = X.B_swapped;
		return *this;
	}
	/* Both --indel allele texts at once (a reader's store: one extras
	 * record, not one for each) */
	void setIndels(const std::string& S1, const std::string& S2) {
		arenaExtraSetPair(X_extra.Sa, S1.data(), S1.size(), S2.data(), S2.size());
	}
	void setIndels(const char* S1, const char* S2) {
		arenaExtraSetPair(X_extra.Sa, S1, strlen(S1), S2, strlen(S2));
	}
	void setIndels(const char* S1, size_t N1, const char* S2, size_t N2) {
		arenaExtraSetPair(X_extra.Sa, S1, N1, S2, N2);
	}
	/* Exchanges the two --indel allele texts */
	void swapIndels() { arenaExtrasSwapTexts(X_extra.Sa, 0, 1); }
	/* A reader that drops the record it has just filled gives its texts
	 * back to the arena (they are the last it stored) */
	void giveBackTexts() { arenaExtrasGiveBack(X_extra.Sa); S_name.giveBack(); }
};

/* Per-variant allele frequencies, 28 bytes: the flip flag shares the word
 * of the allele number (twice the samples, below 2^31), and the record is
 * packed to 4-byte alignment (the reals are read by value) */
#pragma pack(push, 4)
struct _xMaf {
	/* The second allele is the counted one (genotype codes 0, 1, 2 count its
	 * copies); it is fixed by the first computation of a run, so after a
	 * later recomputation over fewer samples R_maf may exceed 0.5 */
	double			R_maf;			/* second allele among founders */
	double			R_allMaf;		/* second allele among all samples */
	uint32_t		N_allele : 31;	/* non-missing alleles */
	uint32_t		B_flipped : 1;	/* the alleles were swapped */
	uint32_t		N_mac;			/* second-allele count, all samples */
	uint32_t		N_fmac;			/* second-allele count, founders */
};
#pragma pack(pop)

/* One phenotype column */
struct _xPheno {
	std::string		S_name;
	std::string		S_second;
	int32_t			N_idx;
	std::vector<std::string> Sa_list;
	_xPheno() : N_idx(-1) {}
};

/* One covariate column */
struct _xCovar {
	uint32_t		N_type;			/* 0 unknown, 1 real, 2 factor */
	uint32_t		N_level;
	std::string		S_name;
	int32_t			N_colIdx;		/* column in the sample-variable file */
	int32_t			N_rowIdx;		/* row in Ra_cov */
	std::string		S_baseline;		/* empty: the first level */
	double			R_work;
	uint32_t		N_work;
	int64_t			Na_work[3];
	std::vector<std::string> Sa_levels;
	_xCovar() : N_type(0), N_level(0), N_colIdx(-1), N_rowIdx(-1), R_work(0),
		N_work(0), Na_work{0, 0, 0} {}
};

/* A position range (both ends included) */
struct _xRange {
	uint32_t N_start;
	uint32_t N_end;
};

/* One line of a --updvariant file */
struct xVrtDef {
	int32_t			N_chr;
	std::string		S_name;
	double			R_gDist;
	uint32_t		N_pos;
};

typedef std::unordered_set<std::string> strSet;

struct xPackedGeno;

class cIO
{
protected:
	/* Counts */
	uint32_t	N_sampOrig;
	uint32_t	N_sample;
	uint32_t	N_variantOrig;
	uint32_t	N_variant;
	uint64_t	N_missGeno;
	uint32_t	N_founder;
	uint32_t	N_pheno;
	uint32_t	N_covar;
	uint32_t	N_gxe;
	uint32_t	N_twin;
	uint32_t	N_filtSample;
	uint32_t	N_filtGind;		/* samples removed by --filgind/--incgind */
	uint32_t	N_filtVariant;
	uint32_t	N_sampVarSample;

	/* Storage */
	uint8_t**	Na_data;
	uint8_t*	Na_dataBlock;	/* storage of every row of Na_data */
	size_t		N_dataBlock;	/* its size in bytes */
	/* A run of the quality-control tables alone, or one whose genotypes
	 * are read through the variant blocks alone, keeps the .bed packed
	 * instead of Na_data (NULL then): see global/io_packed.h.  The first
	 * getGenotype() makes Na_data from it (_makeGenoMatrix); until the
	 * packed store is released both hold the same codes */
	xPackedGeno*	Xp_packed;
	/* Views replaced by a store of their own (getPacked) while a variant
	 * block or a pool job might still read them: released with the dataset */
	std::vector<xPackedGeno*>	Xa_oldPacked;
	std::atomic<bool>	B_genoMade;	/* Na_data was made from Xp_packed */
	std::mutex		H_genoLock;		/* held while it is made */
	float**		Fa_data;
	float**		Fa_dosage;
	double**	Ra_pheno;
	char*		Ba_isContPheno;
	double**	Ra_cov;
	double**	Ra_gxe;
	std::vector<uint32_t>	Ia_gxeIdx;
	char*		Ba_isFounder;
	double*		Ra_vrtWeight;
	_xMaf*		Xa_maf;
	char		B_mafDone;
	char		B_alleleFixed;	/* the counted alleles are final: no more flips */
	char		B_mafNoMiss;	/* the computation may skip missing tests */
	char*		Na_readBuf;
	char		B_fullGeno;
	char		B_dry;

	/* Samples, families, variants */
	std::map<std::string, xSample>	Xm_sampleReg;	/* by sampleKey() */
	std::vector<xSample*>			Xa_sample;
	std::map<std::string, xFamily>	Xm_family;
	std::vector<xVariant>			Xa_vrt;
	std::vector<char>				Ba_filtSamp;
	std::vector<char>				Ba_filtVrt;
	std::vector<std::string>		Sv_sampVarNames;
	std::vector<_xPheno>			Xa_phenoInfo;
	std::vector<_xCovar>			Xa_covInfo;
	char							B_probandAvail;
	cVector							V_sampWeight;
	std::map<std::string, double>	Xm_preMaf;
	void*							Cp_ppp;
	void*							Cp_impute;
	char							B_blupLoaded;

	/* Selection state */
	std::vector<char>	Ba_chrSel;		/* index: code - 1 */
	std::vector<char>	Ba_chrSeen;		/* index: code - 1; last: unplaced */
	strSet		Sh_vrtSubset;
	strSet		Sh_vrtList;
	strSet		Sh_sampList;
	/* An inline IID used up by its first sample: that sample's family and
	 * the families of the later samples with the IID that it left alone */
	struct xIIDUse { std::string S_fid; std::set<std::string> Sa_leftFid; };
	std::unordered_map<std::string, xIIDUse>	Xm_sampListIIDUse;
	strSet		Sh_sampNA;
	strSet		Sh_famList;
	std::vector<TRex*>	Xa_vrtRegex;
	std::vector<TRex*>	Xa_sampRegex;
	std::vector<TRex*>	Xa_famRegex;
	char		N_sampListMode;
	uint32_t	N_sampListHit;	/* samples the sample and family lists matched */
	char		N_vrtListMode;
	char		N_rangeMode;
	std::vector<std::vector<_xRange>>	Xa_rangeByChr;
	char*		Na_acgt;
	char		B_vrtUpdated;
	std::vector<xVrtDef>* Cp_vrtDef;

	/* Option states asked once per variant or sample line, taken once */
	char		B_optIncGdist;
	char		B_optFilGdist;
	char		B_optChr;
	char		B_optSepid;
	std::string	S_optMisParent;
public:
	/* The pedigree columns of the dataset's sample lines: --nofid,
	 * --noparent, --nosex and --nopheno as given, or as the reader's layout
	 * has them (a raw dosage table without some of those columns).  The
	 * sample registry is keyed as they say for the whole run (findSample) */
	struct xPedColumns { bool B_nofid, B_noparent, B_nosex, B_nopheno; };
	const xPedColumns&	pedColumns() const { return X_pedCols; }
	/* The companion files of the fileset: --fam, --bim and --map as given
	 * (an empty text when not given), or those a merge list names */
	struct xCompanions { std::string S_fam, S_bim, S_map; bool B_fam, B_bim, B_map; };
	/* What a reader may be given besides its path: the companions and the
	 * pedigree columns of a fileset a merge list names (those of the
	 * dataset it joins); NULL members take the options' */
	struct xReaderArgs {
		const xCompanions*	Xp_comp;
		const xPedColumns*	Xp_ped;
	};
protected:
	xPedColumns	X_pedCols;
	xCompanions	X_comp;
	/* Takes the reader's arguments in place of the options' (before the
	 * reader reads anything) */
	void		_takeReaderArgs(const xReaderArgs* Xp_args);
	uint32_t	N_linesLeftOut;		/* sample lines left out so far */
	/* Sex texts of the pedigree lines that are neither the male nor the
	 * female code nor an unknown code ("M", "male"): read as unknown and
	 * counted for one warning (reportSexCodes) */
	struct xSexOther {
		uint32_t	N_cnt = 0;
		std::vector<std::pair<std::string, uint32_t>> Xa_codes;	/* the first texts, each counted */
		std::string	S_file;		/* where the first was read */
		uint64_t	N_line = 0;
	}			X_sexOther;

	/* Notices already given, shared with the finalisation steps */
	uint32_t	N_noticeCnt[2];

	/* Dataset merging (input/merge.cpp) replaces the stores */
	friend class cMergeIO;

	/* ---- Phenotype and covariate loader (input/sampvar.cpp) ---- */
	friend class cSampVarLoader;
	friend cStrFile** _loadSampVar_check(cIO* Cp_IO, xSampVarScan& X_scan);
	/* Population-group names, in group-id order */
	std::vector<std::string>	Sa_popGroups;
	/* ---- end of the loader's block ---- */

	/* New genotype matrix of N_row rows of N_col variants (not cleared),
	 * replacing and releasing the current one */
	void		_allocGenoMatrix(uint32_t N_row, uint32_t N_col);
	void		_freeGenoMatrix();
	/* The matrix of the packed genotypes, made once whichever thread asks
	 * first (the others wait for it); the packed store is released when
	 * nothing can still read it (asked outside a pool job, no variant
	 * block over it) */
	void		_makeGenoMatrix();
	/* For a step that rewrites cells (main thread, outside a pool job):
	 * the matrix, made when needed, and no packed store beside it */
	uint8_t**	_genoForWrite();
	/* The packed view replaced by a store of its own (getPacked), once,
	 * whichever thread asks first (the others wait for it) */
	void		_compactPacked();

	/* Construction steps */
	void		_initFilterings();
	void		_initMemories(char B_skipGeno);
	void		clear();

	/* Sample registration (pedigree lines) */
	/* Registers one pedigree line; returns the sample's record */
	/* S_file and N_fileLine name the line in messages; without them the
	 * line is N_idx + 1 */
	xSample*	_loadRealTimeFamData(char* S_line, uint32_t N_idx, const char* S_file = NULL,
					uint64_t N_fileLine = 0);
	void		_registMissingFounder();
	/* The warning of the sex texts read as unknown that are no unknown
	 * code, naming their count, the texts and the option that reads them */
	void		_reportSexCodes();
	/* Counts a sex text read as unknown (S_file, N_line: where) */
	void		_noteSexText(const std::string& S_sex, const char* S_file, uint64_t N_line);
	/* Samples of the dataset whose two parents are both absent from it
	 * become founders (their links cleared, their parents' names kept for
	 * the writers), with one warning; called at the start of finalisation */
	void		_clearAbsentParents();
	void		_buildTwin();

	/* Selection lists */
	void		_loadSampleList(char B_select);
	void		_loadFamilyList(char B_select);
	void		_loadVariantRemovalList();
	void		_loadVariantSelectionList();
	void		_loadSampleNAList();
	void		_loadRangeRemovalList();
	void		_loadRangeSelectionList();
	std::vector<xVrtDef>* _loadVariantDef(const char* S_path);

	/* Finalisation steps */
	void		_updGeno();
	void		_updAllele();
	void		_naGeno();
	void		_naGenoPacked(xPackedGeno& X_p, long long N_n);
	xPackedGeno*	_packedForWrite();
	void		_recountMissing();
	void		_md();
	void		_freq();
	void		_hwe();
	void		_filGeneRegion();
	void		_loadSampleWeight();
	void		_loadVariantVar(std::vector<std::string>& Sa_names);
	void		_filPhenotype();
	void		_namePhenotypes();
	void		_mistest();
	void		_checkConsistency();
	void		_setComplete();
	void		_reportSampList();
	void		_reportSampListHits();
	void		_resizeData();
	void		_prepPhenotypes();
	/* --markercheck: variant identifiers against reference positions
	 * (global/io_markercheck.cpp) */
	void		_checkMarkers();
	/* The count of variants and samples each filter removed, to the log */
	void		_reportFilterCounts();
	int32_t*	_setSampOrder();
	int32_t*	_setVrtOrder();

	/* Marks a variant for removal with a reason; 1 when newly marked */
	inline int	_markVariant(uint32_t N_v, char N_code) {
		if (Ba_filtVrt[N_v]) return 0;
		Ba_filtVrt[N_v] = N_code;
		N_filtVariant++;
		return 1;
	}

public:
	cIO();
	virtual ~cIO();
	virtual const char* getFormat() = 0;

	/* Makes the dataset of the given input kind with its input loaded; the
	 * caller owns it */
	static cIO* summon(_xFileType X_type, const char* S_path, char B_flag,
		const xReaderArgs* Xp_args = NULL);

	/* Runs the finalisation pipeline once, after loading and merging */
	void		_finalize();

	/* Selection decisions used by the readers */
	int			isSampleFiltered(const char* S_FID, const char* S_IID, char B_quiet);
	/* The registered sample of an FID and IID read from a file, or NULL;
	 * under --nofid and --ignorefid the FID is the IID, whatever is given */
	xSample*	findSample(const char* S_FID, const char* S_IID);
	int			_filterVariantPosition(xVariant& X_vrt);
	/* The same decision alone (no chromosome marked seen: any thread may
	 * ask; a regex list is the exception, its matcher is not shared) and
	 * the mark it makes of a variant it keeps */
	int			_variantPositionOut(const xVariant& X_vrt) const;
	void		_markChrSeen(int N_chr);
	int			getDiploid(xVariant& X_vrt, char* Sp_geno, char** Sp_next);

	/* ---- Weights, BLUP (global/io_weight.cpp) ---- */
	/* Per-variant weights (owned by the dataset) or NULL, made on the first
	 * call from --weight, --mafweight, --noweight or --betaweight */
	double*		getWeight(cAnalysis* Cp_ppp = NULL);
	void		_loadVariantWeight();
	void		_loadBlup();
	/* ---- end of the weights' block ---- */

	/* Allele frequencies, computed once (on the pool) */
	_xMaf*		getMAF();
	friend int	mafCalc(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
	/* Swaps the alleles and genotype codes of every variant the frequency
	 * computation swapped: called before the exports (they write the
	 * alleles in the order read) and again after them (the analyses count
	 * the founders' minor allele).  Returns the number of such variants */
	uint32_t	toggleReadOrder();
	friend int	readOrderCalc(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);

	/* Exports (output/plink_export.cpp and the other writers in output/) */
	void		exportBED(char B_variantMajor);
	/* VCF text (B_bcf 0) or BCF 2.2 with the companion .fam
	 * (output/vcf_export.cpp) */
	void		exportVCF(char B_bcf);
	/* prefix.raw: N_mode 0 additive, 1 dominant, 2 recessive, 3 MDR */
	void		exportRAW(char N_mode);
	void		exportLGEN();
	void		exportGEN();
	void		exportBGEN(char B_compress);
	void		exportBeagle();
	void		exportMerlin();
	/* One binary fileset per gene: gene name -> its variants' indices */
	void		exportBEDgene(const std::map<std::string, std::vector<uint32_t>>& Xm_gene);

	/* Accessors */
	uint32_t	sizeSampleOrig() const { return N_sampOrig; }
	uint32_t	sizeSample() const { return N_sample; }
	uint32_t	sizeVariant() const { return N_variant; }
	/* Variants the input held before any selection (the reader's own
	 * choices, such as --chr, included when it records them) */
	uint32_t	sizeVariantRead() const { return N_variant > N_variantOrig ? N_variant : N_variantOrig; }
	uint32_t	sizeFounder() const { return N_founder; }
	uint32_t	sizePheno() const { return N_pheno; }
	uint32_t	sizeTwin() const { return N_twin; }
	uint32_t	sizeCovar() const { return N_covar; }
	uint64_t	sizeMissGeno() const { return N_missGeno; }
	/* The genotype matrix (NULL for dosage or expression values); a
	 * dataset that keeps packed genotypes makes it on the first call, from
	 * any thread.  A reader that can use the packed genotypes asks
	 * getPacked() first and peekGenotype() for the matrix */
	uint8_t**	getGenotype() {
		if (Xp_packed && !B_genoMade.load(std::memory_order_acquire)) _makeGenoMatrix();
		return Na_data;
	}
	/* The matrix if there is one (made already), never made by the call;
	 * safe from any thread */
	uint8_t**	peekGenotype() const {
		return !Xp_packed || B_genoMade.load(std::memory_order_acquire) ? Na_data : NULL;
	}
	/* Whether the dataset holds genotype calls (a matrix or packed) */
	bool		hasGenotypes() const { return Na_data || Xp_packed; }
	/* The packed genotypes with the bytes of variant v at Na + v N_blk: a
	 * view of a selection of the file's variants (xPackedGeno::Na_vIdx) is
	 * first copied into a store of its own, once, from any thread.  The
	 * readers that go through xPackedGeno::at() (the variant blocks, the
	 * counts, the finalisation, the exports) ask getPackedView() instead
	 * and read the view where it lies, most often the mapped .bed */
	xPackedGeno*	getPacked();
	/* The packed genotypes as they are kept, a view or not */
	xPackedGeno*	getPackedView() { return __atomic_load_n(&Xp_packed, __ATOMIC_ACQUIRE); }
	double**	getPhenotypes() { return Ra_pheno; }
	char*		getIsContPheno() { return Ba_isContPheno; }
	char*		getIsFounder() { return Ba_isFounder; }
	float**		getDosage() { return Fa_dosage; }
	double**	getCovariates() { return N_covar ? Ra_cov : NULL; }
	std::vector<xVariant>&			getVariant() { return Xa_vrt; }
	/* Whether the chromosome selection keeps chromosome code N_chr */
	bool	isChrSelected(int N_chr) const {
		return N_chr >= 1 && N_chr <= (int)Ba_chrSel.size() && Ba_chrSel[N_chr - 1];
	}
	std::vector<xSample*>&			getSample() { return Xa_sample; }
	std::map<std::string, xFamily>&	getFamilyData() { return Xm_family; }
	std::map<std::string, xSample>&	getSampleReg() { return Xm_sampleReg; }
	std::vector<_xPheno>&			getPhenoInfo() { return Xa_phenoInfo; }
	std::vector<_xCovar>&			getCovInfo() { return Xa_covInfo; }
	std::vector<char>&				getChrSeen() { return Ba_chrSeen; }
	std::vector<char>&				getFiltSamp() { return Ba_filtSamp; }
	std::vector<char>&				getFiltVrt() { return Ba_filtVrt; }
	cVector&						getSampWeight() { return V_sampWeight; }
	char		isFullGeno() const { return B_fullGeno; }
	char		isProbandAvail() const { return B_probandAvail; }
	char		isBlupLoaded() const { return B_blupLoaded; }
	char		isMafDone() const { return B_mafDone; }
	void*		getPPPptr() { return Cp_ppp; }
	void		setPPPptr(void* Vp) { Cp_ppp = Vp; }

	/* ---- Sample matrices and lists (output/sampexport.cpp) ---- */
	/* "covar.mat" (--makecov), "pheno.mat" (--makepheno), "structure.fam"
	 * (--famsummary), "variant.lst", "sample.lst", "founder.lst" */
	void		exportCovariates();
	void		exportPhenotypes();
	void		exportFamily();
	void		exportListVariant();
	void		exportListSample();
	void		exportListFounder();

	/* ---- Accessors for analyses (global/io_access.cpp) ---- */
	/* Results marked "new" belong to the caller: byte arrays delete[],
	 * aligned vectors free(), matrices deallocMatrix(.., (void*)1) */
	/* GxE rows (rows of Ra_cov) when built, else Ra_cov */
	double**	getGxEcovariates();
	/* 0 without --gxe; else the GxE row count, or N_covar without rows */
	uint32_t	sizeGxEcovar();
	/* New (1 + covariates + N_extra) x N_expect matrix: intercept and
	 * covariates of every sample whose flag differs from N_skip */
	double**	getFiltNullDesignMat(const char* Ba_flags, char N_skip, uint32_t N_expect,
					uint32_t N_extra);
	/* The standardised genotypes (one float row per sample), built on the
	 * first call without B_noBuild from the founder allele-frequency
	 * analysis; owned by the dataset */
	float**		getData(char B_noBuild = 0);
	/* New m x m matrix (full rows) of the inverted family blocks of Ra_cor
	 * (lower triangle read) over the samples whose flag differs from N_skip */
	double**	getFamInv(const char* Ba_flags, double** Ra_cor, char N_skip);
	/* New byte array: 1 where the first phenotype is not missing; the count
	 * and a new aligned vector of those values through the pointers */
	char*		getAvailPheno(uint32_t* Np_cnt, double** Rp_vals);
	/* New vector of the first phenotype of the N_cnt selected samples (flag
	 * 0 with B_selZero, else non-zero); *Rp_X gets the new (1 + covariates)
	 * x N_cnt design with intercept, *Np_row its row count */
	double*		subsetPheCovItct(const char* Ba_flags, char B_selZero, uint32_t N_cnt,
					double*** Rp_X, uint32_t* Np_row);
	/* New byte array: 1 where any phenotype or covariate is missing; the
	 * number of complete samples through the pointer */
	char*		getPheCovMissing(uint32_t* Np_complete);
	/* Says, under S_func, how many samples an analysis leaves out for a
	 * missing value and how many of them lack each of the first N_phe
	 * phenotypes and each covariate (nothing when none is left out): the
	 * analysed samples are those of Na_kept (ascending sample indices), or
	 * those whose flag in Ba_flags differs from C_left */
	void		noteLeftOut(const char* S_func, const std::vector<uint32_t>& Na_kept, uint32_t N_phe);
	void		noteLeftOut(const char* S_func, const char* Ba_flags, char C_left, uint32_t N_phe);
	/* New byte array: 1 where any phenotype is missing; the number of
	 * samples without a missing phenotype through the pointer when given */
	char*		getPheMissing(uint32_t* Np_complete = NULL);
	/* The imputed genotypes (variants x samples), null before imputation */
	double**	getImputeGeno();
	/* Fills in the missing genotypes (--impute) with the relatedness result */
	void		impute(cAnalysis* Cp_corr);
	std::vector<std::string>&	getPopGroups() { return Sa_popGroups; }
	uint32_t	sizeSampVarSample() const { return N_sampVarSample; }
	const std::vector<uint32_t>&	getGxEidx() const { return Ia_gxeIdx; }
	/* Appends real-valued covariates named Sa_names, one aligned row of
	 * sizeSample() values each (-9 missing); the dataset takes the rows */
	void		appendCovariates(const std::vector<std::string>& Sa_names, std::vector<double*>& Ra_rows);
	/* ---- end of the accessors' block ---- */
};

/* Whether a sample of the given sex carries a chromosome class (0
 * autosome, 1 X, 2 Y): every sample carries the autosomes and X (a sample
 * of unknown sex is diploid there), only a male carries Y.  A sample that
 * does not carry a variant's chromosome is left out of that variant's
 * tests, whatever its call */
inline bool carriesClass(int N_class, int8_t N_sex)
{
	return N_class != 2 || N_sex == 1;
}
/* The multiple of the allele frequency that fills a missing call: 2 on
 * every chromosome the sample carries (a male's hemizygous X and Y calls
 * are coded 0/2, so his missing call is filled on that same scale), 0 on Y
 * for a sample that carries no Y (it has no copy; the analyses leave it
 * out) */
inline double ploidy(int N_class, int8_t N_sex)
{
	return carriesClass(N_class, N_sex) ? 2 : 0;
}
/* For the tests whose null model is fitted once over all analysed samples
 * (the mixed models, the quasi-likelihood tests): a Y variant's values g
 * (one per analysed sample, the males' missing calls filled; B_male 1 for
 * a male) with every other sample set to the mean of the males' values.
 * The variant is then uncorrelated with sex, and with scores of the form
 * sum_i w_i g_i whose weights sum to 0 (an intercept in the null model)
 * those samples add nothing: the sum is the males' sum of w_i (g_i -
 * mean).  Without a male every value is 0 */
inline void maleMeanOnY(double* Ra_g, const uint8_t* Ba_male, uint32_t N)
{
	double R_s = 0;
	uint32_t N_m = 0;
	for (uint32_t a = 0; a < N; a++)
		if (Ba_male[a]) { R_s += Ra_g[a]; N_m++; }
	const double R_m = N_m ? R_s / N_m : 0.0;
	for (uint32_t a = 0; a < N; a++)
		if (!Ba_male[a]) Ra_g[a] = R_m;
}
/* Chromosome class of every variant (global/analysis_shared.cpp): 1 X, 2 a
 * chromosome named Y..., 0 else */
std::vector<int8_t> chrClasses(std::vector<xVariant>& Xa_v);

/* ---- Accessors over shared analysis results (global/io_access.cpp) ---- */
/* The relatedness matrix (full rows over the kept samples) of the shared
 * relatedness result: the pedigree kinship under --kinship without --cor
 * or under --hybrid, else the empirical or loaded matrix */
double**	getFullCorMat(cAnalysis* Cp_corr);
/* The same matrix handed over to the step that reads it last (the caller
 * then owns its rows: deallocMatrix with a non-null flag), so that the
 * step's own n x n work does not sit beside it; NULL when the running step
 * is not the matrix's last reader (setCorTakeable) or the matrix is the
 * pedigree kinship, in which case the caller reads getFullCorMat */
double**	takeFullCorMat(cAnalysis* Cp_corr);
/* Set by the dispatcher around a step: whether that step reads the
 * relatedness matrix last, so that it may take it */
void		setCorTakeable(bool B_last);
/* New aligned vector, by data row, of each listed sample's variance given
 * all others under the relatedness C (full rows, order = list length) */
double*		getCondVar(cIO* Cp_IO, std::vector<xSample*>& Xa_samp, cSymMatrix& M_cor);
/* Shared data of thrGetCondVar */
struct xCondVarShare {
	cIO*					Cp_IO;
	std::vector<xSample*>*	Xp_samples;	/* the samples handed out */
	double**				Ra_cov;		/* symmetric m x m, full storage, rows
										 * and columns by data index */
	uint32_t				N_sz;		/* m */
};
/* Conditional variance of one sample given all others, for a job driven by
 * forAllSample_anaXthr (global/io_dist.h): the slot holds the sample's
 * position in the list; with c its data index, writes S[c][c] - s' A^-1 s
 * (A: S without row and column c, s: row c of S without element c) at
 * position c of the double array given as the extra data; NaN when A is
 * singular and cannot be inverted */
int			thrGetCondVar(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
/* Services of the relatedness stage the accessors call, defined beside the
 * analyses (analyses/ppp.cpp, corr.cpp, pddt.cpp) and the imputation
 * (io_access.cpp) */
void		pppNormalize(void* Cp_ppp, float** Fa_out);
/* The founder allele-frequency result's genotype standard deviations */
const double* pppGetSD(void* Cp_ppp);
double**	corrGetMatrix(cAnalysis* Cp_corr);
double**	corrTakeMatrix(cAnalysis* Cp_corr);
double**	pddtGetKinship(cAnalysis* Cp_pddt);
double**	imputerGetGeno(void* Cp_impute);
/* ---- end of the accessors' block ---- */

/* In-place field tokenizer: returns the field at (or after the blanks at)
 * Sp_cur and sets *Sp_next to the next field, or NULL when the line ends
 * there; a NULL cursor is fatal */
inline char* cutField(char* Sp_cur, char** Sp_next, const char* S_func = "")
{
	return _getString(&Sp_cur, Sp_next, S_func);
}
/* Path with its last extension ("gz" counts with the one before it)
 * replaced by S_ext; N_cnt extensions are replaced */
void		otherExt(const char* S_path, const char* S_ext, char* S_out,
	size_t N_outSz, int N_cnt = 1);
/* Sample, family and expression list loaders; return 1 for an inline list */
int			loadSampleList(const char* S_val, const char* S_desc, strSet& Sh_set);
int			loadFamilyList(const char* S_val, const char* S_desc, strSet& Sh_set);
void		loadRegexList(const char* S_val, const char* S_desc,
	std::vector<TRex*>& Xa_list);

/* The two shapes of --betaweight (its default "1,25" when it was not
 * given); halts in S_func unless the text holds exactly two reals */
void		betaWeightShapes(const char* S_func, double* Rp_a, double* Rp_b);
/* The run's variant weighting, from the four weight options of the command
 * line (eWeighting, global/weighting.h) */
/* Records which of the four the command line gives; the frame calls it
 * once before the steps run (a reader settles it first otherwise), and
 * clearWeighting forgets it (the end of a run, of a test) */
void		settleWeighting();
void		clearWeighting();
/* The weighting of the run; halts in S_func when more than one of the four
 * options is given ("Only one weight-related option can be applied!") */
eWeighting	weightingInEffect(const char* S_func);
/* Whether --betaweight is given */
bool		betaWeightGiven();

/* Genotype row length of N_variant variants (rounded up to 64 bytes) */
inline size_t genoRowSize(uint32_t N_vrt) { return ((size_t)N_vrt + 63) & ~(size_t)63; }

/* ---- Quality-control steps (global/io_qc.cpp) ---- */
/* Exact Hardy-Weinberg p-value of the heterozygote and homozygote counts */
double		variantHWE(int32_t N_het, int32_t N_hom1, int32_t N_hom2);
/* The same for N tables at once (Ra_p[i] of Na_het[i], Na_hom1[i],
 * Na_hom2[i]), several side by side: the same values, faster */
void		hweExact(const int32_t* Na_het, const int32_t* Na_hom1, const int32_t* Na_hom2, size_t N,
	double* Ra_p);
/* The down sweeps of hweExact stop 2^-N_shift below the observed term
 * (0: the default, 80); for tests, which stop them far sooner */
void		setHweCutShift(int N_shift);
/* Missingness-by-trait p-values of variant N_vIdx, one per phenotype */
void		_mistest_sub(uint32_t N_samp, xVariant& X_v, uint32_t N_vIdx, uint8_t** Na_geno,
	uint32_t N_phe, double** Ra_phe, double* Ra_res);
/* Inbreeding coefficient F of the sample at data row N_idx; observed and
 * expected homozygous counts and the genotypes used through the pointers.
 * Rp_cp: the copies of X and Y as the frequency table counts them
 * (sexChrCopies), whose founders' frequency replaces the records' there */
double		_inbreed(uint32_t N_idx, std::vector<xVariant>& Xa_v, _xMaf* Xa_m, uint8_t** Na_geno,
	double* Rp_obs, double* Rp_exp, double* Rp_cnt, const std::vector<double>* Rp_cp = NULL);
/* The same for the N_samp samples of the matrix at once, on the pool (each
 * variant's term computed once): O, E, N and F (NaN when N = E) by data row;
 * from the packed genotypes Xp_pk when there is no matrix */
void		_inbreedAll(uint32_t N_samp, std::vector<xVariant>& Xa_v, _xMaf* Xa_m, uint8_t** Na_geno,
	double* Ra_obs, double* Ra_exp, double* Ra_cnt, double* Ra_F, const xPackedGeno* Xp_pk = NULL,
	const std::vector<double>* Rp_cp = NULL);
/* Mendelian error and available-genotype counts per family (the mother's
 * FID), per sample data index and per variant position */
struct xMendelStat {
	std::map<std::string, int64_t>	Xm_famAvail;
	std::vector<int32_t>			Na_sampAvail;
	std::vector<int32_t>			Na_varAvail;
	std::map<std::string, int64_t>	Xm_famError;
	std::vector<int32_t>			Na_sampError;
	std::vector<int32_t>			Na_varError;
};
/* Builds a family structure of its own, runs the Mendelian error check
 * with it (writing its tables) and hands back the counts
 * (analyses/mendel.cpp) */
void		runMendelCheck(cIO* Cp_IO, xMendelStat& X_out);
/* ---- end of the quality-control block ---- */

/* Estimate file (--est) into Ra_out[phenotype][estimate]; N_fixed fixed
 * effects give 2 N_fixed + 8 estimate lines (global/io_weight.cpp) */
void		loadEstimates(const char* S_path, double** Ra_out, uint32_t N_pheno, uint32_t N_fixed);

/* Gene annotation of the variants (analyses/annot.cpp): the annotator,
 * built and run on the first call; ANNOclear releases it */
cAnalysis*	qzAnnot(cIO* Cp_IO);
void		ANNOclear();
/* Phenotypes and covariates of the --sampvar files (a later stage) */
void		loadSampVar(cIO* Cp_IO);
/* Merges the filesets of the --merge list into the dataset, before its
 * finalisation (input/merge.cpp) */
void		mergeDatasets(cIO* Cp_IO, const char* S_list);
/* Case and control texts of the dataset writers */
void		getOutCaCt(std::string& S_case, std::string& S_ctrl);
/* PLINK text filesets of the final dataset: .ped/.map and .tped/.tfam */
void		exportPED(cIO* Cp_IO);
void		exportTPED(cIO* Cp_IO);

/* Dataset set-up: builds the dataset from the first input option given, or
 * returns NULL when there is none */
cIO* qzInitDataImpl();

} // namespace PRAXEL

#endif
