// Line access and in-place field scanning shared by the text readers of the
// PLINK family (PED/MAP and RAW, TPED/TFAM, LGEN).
//
// Lines come whole, of any length, through the input stream into one
// buffer reused for every line (no allocation per line); the line end (CR,
// LF) is cut off.  The scanners move a cursor over blank- or tab-separated
// fields without copying and without writing into the line.
#ifndef KORVAN_INPUT_PLINKTEXT_H
#define KORVAN_INPUT_PLINKTEXT_H

#include "input/stream.h"
#include "global/io.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace PRAXEL {

/* A text line holding a zero byte ends the run naming the file and line:
 * the C text would end there and drop the rest of the line unseen */
[[noreturn]] void plinkZeroByte(cStrFile& C_f);

class cPlinkLines
{
	cStrFile&	C_f;
	char*		S_buf;
	uint32_t	N_cap;
	size_t		N_len;
public:
	explicit cPlinkLines(cStrFile& C_in) : C_f(C_in), S_buf(NULL), N_cap(0), N_len(0) {}
	~cPlinkLines() { free(S_buf); }
	cPlinkLines(const cPlinkLines&) = delete;
	cPlinkLines& operator=(const cPlinkLines&) = delete;
	/* The next line (modifiable until the next call), NULL at the end; a
	 * line holding a zero byte is refused */
	char* next() {
		char* S = C_f.gets(&S_buf, &N_cap);
		if (!S) { N_len = 0; return NULL; }
		size_t N = strlen(S);
		if (N != C_f.lastLength()) plinkZeroByte(C_f);
		while (N && (S[N - 1] == '\n' || S[N - 1] == '\r')) S[--N] = '\0';
		N_len = N;
		return S;
	}
	/* Length of the line last returned */
	size_t length() const { return N_len; }
};

inline bool isFieldSep(char C) { return C == ' ' || C == '\t'; }
inline const char* skipSep(const char* p) { while (isFieldSep(*p)) p++; return p; }
inline char* skipSep(char* p) { while (isFieldSep(*p)) p++; return p; }
inline const char* fieldEnd(const char* p) { while (*p && !isFieldSep(*p)) p++; return p; }
inline char* fieldEnd(char* p) { while (*p && !isFieldSep(*p)) p++; return p; }

/* True for a line with nothing but blanks and tabs */
inline bool isBlankLine(const char* p) { return !*skipSep(p); }

/* Number of fields of a line, counting at most N_max (0: all); with C_sep,
 * that character also separates fields */
size_t plinkCountFields(const char* p, size_t N_max = 0, char C_sep = 0);

/* Genotypes a line holds from p on, two alleles each (B_single: one field
 * each); 0 when the line ends there */
inline uint32_t plinkExtraGenotypes(const char* p, bool B_single, char C_sep)
{
	size_t N = plinkCountFields(p, 0, C_sep);
	return (uint32_t)(B_single ? N : (N + 1) / 2);
}

/* Moves past N fields; the cursor at the start of the next field (or at the
 * end of the line); false when the line ended first */
bool plinkSkipFields(const char*& p, size_t N);

/* The next field as a text (copied), the cursor moved past it; false at the
 * end of the line */
bool plinkTakeField(const char*& p, std::string& S_out);
/* The same into a variant record's text */
bool plinkTakeField(const char*& p, xArenaText& S_out);

/* Number of identifier and pedigree columns a sample line starts with
 * under the dataset's pedigree columns (FID, IID, parents, sex; the
 * phenotype counts when B_pheno is set and the lines have one) */
size_t plinkPedigreeColumns(const cIO::xPedColumns& X_cols, bool B_pheno);

/* Lines chosen by --varresize among N_lines (empty: every line stays); the
 * notice names the reader */
std::vector<char> plinkVarResize(uint32_t N_lines, const char* S_func);

/* After an empty line: true when only empty lines follow it (they end the
 * data), false when a non-empty line follows (the line is then a fault of
 * the file) */
bool plinkRestBlank(cPlinkLines& C_rd);

/* A companion file of a text fileset: S_given (the file an option names)
 * when not NULL, else S_path with its extension replaced by S_ext */
std::string plinkCompanion(const char* S_path, const char* S_given, const char* S_ext);

/* Names the file and line of a fault before the error that follows it */
void plinkWhere(const char* S_func, const char* S_kind, const char* S_path, uint64_t N_line);

/* The chromosome and genetic-distance columns of a variant line (.bim,
 * .map, .tped, VCF CHROM): a chromosome text no sequence name may hold, a
 * number beyond the species' codes or one that is no whole number, and a
 * distance that is no finite number end the run naming the file and line.
 * A name the species does not know (a contig, "0") stays unplaced (-1);
 * the tally keeps their count and the first of them for the one warning
 * reportUnplaced gives after the file */
struct xUnplaced {
	uint32_t	N_cnt = 0;
	uint64_t	N_line = 0;
	std::string	S_first;
	/* The last text read and its code: the lines of a file mostly repeat
	 * the chromosome of the line before */
	std::string	S_last;
	int			N_last = 0;
	bool		B_last = false;
};
int readChromText(const char* S_func, const char* S_kind, const char* S_path, const char* S_chr,
	uint64_t N_line, xUnplaced& X_tally);
/* The same reading without the halt: false (the reason at *Sp_why when
 * given) for a text that is no chromosome */
bool tryChromText(const char* S_chr, uint64_t N_line, xUnplaced& X_tally, int& N_chr,
	const char** Sp_why = NULL);
void reportUnplaced(const char* S_func, const xUnplaced& X_tally);
double parseTextGdist(const char* S_func, const char* S_kind, const char* S_path, const char* S_gd,
	uint64_t N_line);
/* The same distance without an error: false when the text is none */
bool readTextGdist(const char* S_gd, double* Rp_gd);

struct xVariant;
/* One genotype of two allele texts under --indel into its code pair: '1'
 * and '2' for the variant's registered texts (registered in order of
 * appearance), 0 for a third text (the variant is then marked
 * multi-allelic), "0" "0" for a missing genotype; exactly one missing text
 * is an error naming the line; the first characters are marked as seen */
uint16_t plinkIndelPair(xVariant& X_v, const char* S_a1, size_t N_l1, const char* S_a2, size_t N_l2,
	char* Ba_seen, uint64_t N_line, const char* S_kind, const char* S_path);

/* Zeroed allele-pair store of N_samp rows of N_vrt cells: the block
 * (freed by the caller) and its row pointers */
uint16_t* plinkAllocPairs(uint32_t N_samp, uint32_t N_vrt, std::vector<uint16_t*>& Na_rows,
	const char* S_fn);

/* A file that holds no variant at all ends the run: nothing could be
 * analysed or exported (S_why says what the file holds instead) */
[[noreturn]] void haltNoVariant(const char* S_func, const char* S_kind, const char* S_path, const char* S_why);
/* The same for a sample file (.fam, .tfam) that holds no sample */
[[noreturn]] void haltNoSample(const char* S_func, const char* S_kind, const char* S_path, const char* S_why);

/* Whether a number text read as a real stays finite (no overflow such as
 * "1e999", which some conversions cap at the largest double) */
bool isFiniteReal(const char* S_num);

/* The position column of a variant line (.bim, .map, .tped): decimal
 * digits, at most 2^31 - 1.  A negative whole number (PLINK writes -9 for a
 * variant to leave out) gives -1: the caller leaves the variant out and
 * counts it in X_tally for the one notice of reportNegativePos.  Anything
 * else ends the run naming the file, the line and the variant */
struct xNegPos {
	uint32_t	N_cnt = 0;
	std::string	S_first;
};
int64_t parseTextPos(const char* S_func, const char* S_kind, const char* S_path, const char* S_pos,
	const std::string& S_name, uint64_t N_line, xNegPos& X_tally);
void reportNegativePos(const char* S_func, const char* S_kind, const char* S_path, const xNegPos& X_tally);
/* The same position without an error or a tally: -1 for a negative one,
 * -2 for a text that is no position */
int64_t readTextPos(const char* S_pos);

/* A phenotype text of a pedigree line (.fam, .tfam, .ped) that stands for
 * a missing value: the --mispheno text (S_mis), "NA", which PLINK and GEMMA
 * write for a missing phenotype, or "." or "-", which PLINK reads as
 * missing (a number conversion would read them as 0) */
inline bool isMissingPhenoText(const char* S_ph, const char* S_mis)
{
	return !strcmp(S_ph, S_mis) || !strcmp(S_ph, "NA") || !strcmp(S_ph, ".") || !strcmp(S_ph, "-");
}

/* Copies of a text for a message, cut to a readable length */
std::string plinkShow(const char* p, size_t N_len);

} // namespace PRAXEL

#endif
