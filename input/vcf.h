// Reader of variant call files in VCF text form (plain, gzip or bgzip).
//
// Constructing a cVcfIO loads the whole file into the dataset object: the
// "##" meta lines (kept for the VCF writer), the "#CHROM" header (one sample
// per column, or the samples of an alternative FAM file matched to the
// columns by their identifiers), then one record per line.  While reading,
// the record filters (position and name selections, allele kind, QUAL,
// FILTER, INFO expressions and AF, genotype expressions on GQ and DP,
// phasing) decide what is kept; sites whose calls use a third allele are
// dropped whole.
//
// Guarantees: a malformed line (a chromosome text no sequence name may hold
// or a number beyond the species, a bad position or QUAL, a genotype that
// is no GT call, a zero byte, a record with more or fewer sample columns
// than the header) ends the run with an error naming the file and the
// line, as does a file without any record; a sample named
// twice in the header is refused; a sample column that the alternative FAM
// file does not hold is left out with a notice, and an identifier that
// would name several FAM samples is refused.  Haploid calls (chromosomes X,
// Y and MT) are stored as homozygous codes, as in a binary PLINK fileset.
// Cost: one pass over the file; the genotypes of kept samples are parsed in
// blocks of records on the worker pool into a variant-major buffer that is
// transposed once into the sample-major matrix at the end.
#ifndef KORVAN_INPUT_VCF_H
#define KORVAN_INPUT_VCF_H

#include "global/io.h"
#include "input/plinktext.h"

#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

/* 1-based positions of GT, GQ and DP in a FORMAT column (0 absent) */
struct _xVCFfield {
	int32_t	N_gt;
	int32_t	N_gq;
	int32_t	N_dp;
};

struct xVcfBlock;

/* Readers whose samples are the columns of the data file, optionally
 * described by an alternative FAM file (--fam) matched to the columns by
 * identifier: the IID, or FID_IID as PLINK writes it */
class cFamColumnsIO : public cIO
{
protected:
	std::string	S_famPath;
	/* Phenotype text of every alternative FAM sample */
	std::map<const xSample*, std::string>	Xm_famPheno;
	std::map<std::string, std::vector<xSample*>>	Xm_byIID, Xm_byJoin;
	/* Registers every line of the --fam file */
	void		_loadAltFam();
	/* The FAM sample of a column text, NULL when none; a text that names
	 * several samples is refused */
	xSample*	_famColumn(const char* S_id, const char* S_data);
	/* FAM samples given no column: no data (a notice counts them) */
	void		_leaveUnmatched(const std::map<const xSample*, uint32_t>& Xm_used);
	/* Founder flags and the first phenotype of the kept samples */
	void		_placeFamSamples();
};

class cVcfIO : public cFamColumnsIO
{
	std::vector<std::string>		Sa_meta;	/* "##" lines without "##" */
	std::map<std::string, uint32_t>	Xm_info;	/* INFO ID -> number */
	std::map<std::string, uint32_t>	Xm_contig;	/* contig ID -> number */
	int			N_state;		/* 0 meta, 1 header, 2 records */
	int32_t		N_gtPos;		/* 0-based GT position, -1 none */
	uint8_t		B_bcf;
	uint8_t		N_bcfVer;

	std::string	S_path;			/* the input, named in messages */
	xUnplaced	X_unplaced;		/* records on a chromosome the species lacks */
	/* Record filters asked for, taken once */
	bool		B_filQ, B_incQ, B_filV, B_incV, B_filM, B_incM, B_vcfqc, B_indel, B_snvOnly, B_indelOnly;
	/* Per header sample column: the kept row, or -1 when left out */
	std::vector<int32_t>		Na_colRow;
	uint32_t	N_cols;			/* sample columns of the header */
	/* Kept genotypes, one row of N_sample bytes per kept variant, in
	 * chunks that never move once written */
	std::vector<std::vector<uint8_t>>	Xa_vgeno;
	std::vector<const uint8_t*>			Na_vrow;	/* row of each kept variant */

	void		init(const char* S_inPath);
	int			procVcfLine(char* S_line, uint32_t N_line);
	void		_procVcfLine_meta(char* S_text, uint32_t N_line);
	void		_procVcfLine_header(char* S_line, uint32_t N_line);
	/* Fixed columns of one record; true when its genotypes are to be read,
	 * with the variant and the start of the FORMAT column */
	bool		_procRecordSite(char* S_line, uint32_t N_line, xVariant& X_v,
		char** Sp_fmt, int8_t* Na_code);
	void		_procBlock(xVcfBlock& X_b);
	void		_finishLoad();
	[[noreturn]] void _badLine(const char* S_what, uint32_t N_line);
public:
	cVcfIO(const char* S_inPath, char B_inDry, const xReaderArgs* Xp_args = NULL);
	~cVcfIO() {}
	const char*	getFormat() { return B_bcf ? "io.bcf" : "io.vcf"; }
	/* The meta lines (the writer inserts its own source line) and the
	 * INFO index */
	std::vector<std::string>&			getMeta() { return Sa_meta; }
	const std::map<std::string, uint32_t>& getInfoIndex() const { return Xm_info; }
};

/* The ALT alleles that differ from REF, as copies */
std::vector<std::string> loadVCFalleles(const char* S_alt, const char* S_ref);
/* Positions of GT, GQ and DP in a FORMAT text (the record is zeroed first) */
void		_parseFormatField(const char* S_fmt, _xVCFfield& X_f);
/* Phenotype of one FAM line's text into R_out by the FAM rules of the
 * binary fileset (case and control codes, the --mispheno text, a
 * continuous value otherwise); counts texts "0"; halts naming the file
 * and line for a text that is no number */
void		famPhenoValue(const char* S_ph, const char* S_path, uint32_t N_line, double& R_out,
	char& B_cont, uint32_t& N_zero);

} // namespace PRAXEL

#endif
