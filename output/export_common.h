// What every dataset writer shares: the phenotype text and pedigree line of
// a sample, the output sets of --split (one per chromosome) and --famsplit
// (one per family), groups of sinks that take their final names together,
// the per-variant genotype texts, the pooled walk of the variant-major
// writers and the check that two requested exports never write the same file.
//
// Guarantees: a family identifier that becomes part of a file name is
// checked (assertSafeNameComponent) before any file is made; the files of
// one writer are all closed and checked before any of them is renamed to
// its final name, so a failure leaves none in place; a genotype byte that
// is none of 0, 1, 2 or missing stops the run with error 130 naming the
// variant and sample.  Costs: building the sets is one pass over the
// variants and samples; a genotype text table is four short strings per
// variant.
#ifndef KORVAN_OUTPUT_EXPORT_COMMON_H
#define KORVAN_OUTPUT_EXPORT_COMMON_H

#include "global/io.h"
#include "output/exporter.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PRAXEL {

/* Phenotype text of a sample for phenotype N_phe: "-9" without phenotypes,
 * the --outmispheno text (else "-9") for a missing value, "%g" for a
 * continuous phenotype, the case text for 1 and the control text for any
 * other value of a dichotomous one */
std::string	exportPhenoText(cIO* Cp_IO, const xSample* Xp_s, uint32_t N_phe,
	const std::string& S_case, const std::string& S_ctrl);
/* Pedigree line without line end: FID IID father mother sex phenotype,
 * separated by one blank (the first phenotype) */
std::string	exportPedLine(cIO* Cp_IO, const xSample* Xp_s, const std::string& S_case,
	const std::string& S_ctrl);
/* The missing-genotype text: --outmisgeno when assigned, else S_default */
const char*	exportMisGeno(const char* S_default);

/* Header lines and rows of an Oxford sample file (every phenotype and
 * covariate); B_sex adds the sex column (GEN has it, BGEN not) */
void	exportOxfordSample(cIO* Cp_IO, cExporter* Cp_f, bool B_sex, const std::string& S_case,
	const std::string& S_ctrl);

/* Output sets of one writer */
struct xExportSets {
	/* Base of each set's names: "" (one set), "chr1", "chrUn", "fam.F1" */
	std::vector<std::string>	Sa_base;
	/* --split: the set of each variant; else empty */
	std::vector<uint32_t>		Na_vrtSet;
	/* --famsplit: the set of each sample position; else empty */
	std::vector<uint32_t>		Na_sampSet;
	bool	B_split;
	bool	B_famsplit;
	xExportSets() : B_split(false), B_famsplit(false) {}
	/* File name of set N_set with the given suffix ("chr1.ped", "ped") */
	std::string	name(size_t N_set, const char* S_suffix) const {
		return Sa_base[N_set].empty() ? std::string(S_suffix) : Sa_base[N_set] + "." + S_suffix;
	}
	size_t	size() const { return Sa_base.size(); }
	/* The set a variant's data go to */
	uint32_t	ofVariant(uint32_t N_v) const { return B_split ? Na_vrtSet[N_v] : 0; }
	/* The set a sample's data go to */
	uint32_t	ofSample(uint32_t N_s) const { return B_famsplit ? Na_sampSet[N_s] : 0; }
};
/* Builds the sets: chromosome sets under B_split (every chromosome flagged
 * while reading, in code order, then "chrUn"; a variant of a chromosome not
 * flagged still gets its set), family sets under B_famsplit (the family
 * map's FID order; identifiers are checked as file-name parts), else one */
void	buildExportSets(cIO* Cp_IO, bool B_split, bool B_famsplit, const char* S_func,
	xExportSets& X_out);

/* Sinks of one writer: all are closed (and checked) before any is deleted
 * (renamed to its final name) */
class cSinkGroup
{
	std::vector<cExporter*>	Xa_sink;
public:
	cSinkGroup() {}
	cSinkGroup(const cSinkGroup&) = delete;
	cSinkGroup& operator=(const cSinkGroup&) = delete;
	~cSinkGroup() { finish(); }
	/* A new sink for prefix.S_name, owned by the group */
	cExporter*	add(const std::string& S_name, int X_type = EXPORT_DEFAULT);
	/* Closes every sink, then gives each its final name */
	void		finish();
};

/* The files of one writer: builds its sets (--split always, --famsplit when
 * B_famsplit), announces them ("Final dataset is exported with
 * [prefix.SUF] ...", chr***. or fam.***. before the suffix under a split)
 * and opens one sink per set and suffix into the group: Xa_sink[s][k] is
 * suffix s of set k.  The first suffix's sinks are of kind X_kind0, the
 * others of the default kind */
void	openExportFiles(cIO* Cp_IO, const char* S_func, bool B_famsplit,
	const std::vector<const char*>& Sa_suf, xExportSets& X_sets, cSinkGroup& C_g,
	std::vector<std::vector<cExporter*>>& Xa_sink, int X_kind0 = EXPORT_DEFAULT);
/* Halts when the dataset holds no genotype calls (dosages, expression):
 * neither the one-byte matrix nor the packed genotypes */
void	requireCalls(cIO* Cp_IO, const char* S_func, const char* S_opt);
/* Variants a tile loaded at Na_vrt[t] should hold: up to the last of the
 * increasing run Na_vrt[t], Na_vrt[t + 1], ... that stays within N_cap
 * variants of it (at least 1, never past N_variant) */
inline uint32_t geneTileSize(const std::vector<uint32_t>& Na_vrt, size_t t, uint32_t N_cap, uint32_t N_variant)
{
	const uint32_t v = Na_vrt[t];
	uint32_t N_end = v + 1;
	for (size_t u = t + 1; u < Na_vrt.size(); u++) {
		const uint32_t w = Na_vrt[u];
		if (w < N_end || (uint64_t)w >= (uint64_t)v + N_cap || w >= N_variant) break;
		N_end = w + 1;
	}
	return N_end - v;
}
/* Whether the dataset holds genotype calls, as a matrix or packed */
inline bool hasCalls(cIO* Cp_IO) { return Cp_IO->hasGenotypes(); }

/* The codes of the data rows Na_row[0 .. N_n) over every variant out of
 * packed genotypes, sample-major: row k at Na_out + k * N_stride, variant
 * j its byte j (0, 1, 2 or KORVAN_MISGENO, as the matrix cell).  Reads
 * every variant's bytes of the rows once (contiguous when the rows are),
 * in steps of 64 variants so that the rows being written stay cached;
 * allocates nothing */
void	packedSampleRows(const xPackedGeno& X_p, const uint32_t* Na_row, uint32_t N_n, uint8_t* Na_out,
	size_t N_stride);

/* Texts of one variant's genotypes, indexed by genoSlot(): 0, 1, 2 copies
 * of the counted allele and missing */
struct xGenoText {
	std::string	Sa[4];
};
/* Texts of a variant's genotypes: S_pre, the two alleles joined by one
 * blank, S_post; allele 1 twice for 0, a heterozygote allele 1 first
 * (allele 2 first with B_hetRev), allele 2 twice for 2, the missing text
 * twice */
void	makeGenoTexts(const std::string& S_1, const std::string& S_2, const std::string& S_pre,
	const char* S_post, bool B_hetRev, const char* S_mis, xGenoText& X_t);
/* Slot of a genotype byte (3 for missing), or -1 for an invalid byte */
inline int genoSlot(uint8_t N_g)
{
	return N_g <= 2 ? (int)N_g : N_g == KORVAN_MISGENO ? 3 : -1;
}
/* Halts with error 130 for an invalid genotype byte */
[[noreturn]] void haltBadGeno(const char* S_func, cIO* Cp_IO, uint32_t N_vrt, uint32_t N_samp, uint8_t N_g);
/* Allele 1 and allele 2 of a variant as output texts: the letters, or the
 * allele texts under --indel; S_absent for an absent allele */
void	exportAlleles(const xVariant& X_v, bool B_indel, const char* S_absent, std::string& S_a1,
	std::string& S_a2);

/* Formats one variant: appends its bytes to S_out from its codes (one byte
 * per sample in data-row order); returns -1, the sample position of a
 * byte that is no genotype, or -2 when it failed otherwise.  Runs on pool threads: it may touch only its
 * own output and read-only data */
typedef std::function<int(uint32_t N_v, const uint8_t* Na_codes, std::string& S_out)> fnVariantText;
/* Takes each variant's text in dataset order on the main thread */
typedef std::function<void(uint32_t N_v, const std::string& S_text)> fnVariantPut;
/* The variant-major writers' one genotype walk: the variants are read in
 * blocks (cVariantBlock) and formatted on the pool, a chunk of variants at
 * a time (each thread its own consecutive variants), then handed to H_put
 * in order, so the files do not depend on the thread count.  An invalid
 * genotype byte halts (error 130, under S_func) on the main thread, as does
 * a failed formatter.  A
 * chunk holds about 16 MiB of text (N_bytesPerSample per sample) */
/* With Cp_z, every text H_put takes goes to that one BGZF stream: its
 * blocks are then compressed in the pool jobs that format the next chunk
 * (the same file) */
class cBgzfWriter;
void	writeVariantTexts(cIO* Cp_IO, const char* S_func, size_t N_bytesPerSample,
	const fnVariantText& H_fmt, const fnVariantPut& H_put, cBgzfWriter* Cp_z = NULL);
/* For tests: B_on false writes a single BGZF stream as any other (its
 * blocks compressed as their batches fill); N_chunkBytes the staged
 * writing's text bytes a chunk (0 its default) */
void	setStagedTexts(bool B_on, size_t N_chunkBytes);

/* Formats one sample's output from its codes (Na_codes[j] the code of
 * variant j: the sample's data row of the matrix, or its row decoded from
 * the packed genotypes; NULL when the dataset holds no calls): appends to
 * Sa_out[k] what goes to set k (Sa_out has one entry per set); returns -1,
 * or the variant index of a genotype byte that is no genotype.  Runs on
 * pool threads unless the caller asks for the main thread: it may touch
 * only its own output and read-only data */
typedef std::function<int(uint32_t N_s, const uint8_t* Na_codes, std::vector<std::string>& Sa_out)>
	fnSampleText;
/* Takes each sample's texts in sample order on the main thread */
typedef std::function<void(uint32_t N_s, const std::vector<std::string>& Sa_text)> fnSamplePut;
/* The sample-major writers' walk: samples are formatted on the pool (on
 * the main thread with B_serial, for formatters that may halt), a chunk
 * of about 16 MiB of text (N_bytesPerVariant per variant) at a time (with
 * packed genotypes each thread first decodes its samples' rows of the
 * chunk, the chunk's codes taking at most 16 MiB), then
 * handed to H_put in sample order; an invalid genotype byte halts (error
 * 130, under S_func) on the main thread */
void	writeSampleTexts(cIO* Cp_IO, const char* S_func, size_t N_sets, size_t N_bytesPerVariant, bool B_serial,
	const fnSampleText& H_fmt, const fnSamplePut& H_put);

/* A table's rows [0, N_rows) formatted on the pool in pieces of
 * consecutive rows, each piece a text of its own, and written to Cp_f in
 * row order (the same bytes at any thread count): H_row appends row N_r's
 * text to S_out, or nothing for a row left out, and returns whether it
 * wrote it; it runs on pool threads and may touch only S_out and read-only
 * data.  Holds at most 64 pieces of 4,096 rows at a time; returns the
 * number of rows written */
typedef bool (*fnRowText)(uint32_t N_r, std::string& S_out, void* Vp_data);
uint64_t	writeRowsOnPool(cExporter* Cp_f, uint32_t N_rows, fnRowText H_row, void* Vp_data);

/* Refuses, before any export runs, two requested exports that would write a
 * file of the same name (--makeped and --makelgen both write .map, the four
 * tables of --makeraw/--makedom/--makerec/--makemdr all write .raw, ...) */
void	checkExportClash();

} // namespace PRAXEL

#endif
