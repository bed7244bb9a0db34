// What every dataset writer shares: the phenotype text and pedigree line of
// a sample, the output sets of --split (one per chromosome) and --famsplit
// (one per family), groups of sinks that take their final names together,
// the per-variant genotype texts, a tile of variant-major genotype codes
// and the check that two requested exports never write the same file.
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
/* Halts when the dataset holds no genotype calls (dosages, expression) */
void	requireCalls(cIO* Cp_IO, const char* S_func, const char* S_opt);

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

/* A tile of consecutive variants x all samples of the genotype matrix,
 * transposed so that one variant's codes (one byte per sample in data-row
 * order) are contiguous */
class cCodeTile
{
	uint8_t**	Na_rows;
	uint32_t	N_samp;
	uint32_t	N_cap;
	uint32_t	N_first;
	uint32_t	N_cnt;
	std::vector<uint8_t>	Na_tile;
public:
	cCodeTile(cIO* Cp_IO, uint32_t N_inpCap = 64);
	/* Loads variants [N_v0, N_v0 + N_n), N_n <= capacity() */
	void		load(uint32_t N_v0, uint32_t N_n);
	uint32_t	capacity() const { return N_cap; }
	uint32_t	first() const { return N_first; }
	uint32_t	size() const { return N_cnt; }
	const uint8_t*	codes(uint32_t k) const { return Na_tile.data() + (size_t)k * N_samp; }
};

/* Calls H_fn(j, codes) for every variant j in dataset order; codes holds
 * one byte per sample in data-row order, read through tiles of variants
 * transposed once (the one place variant-major writers read genotypes) */
template <class F> void forEachVariantCodes(cIO* Cp_IO, F H_fn)
{
	uint32_t N_v = Cp_IO->sizeVariant();
	if (!N_v || !Cp_IO->getGenotype()) return;
	cCodeTile C_tile(Cp_IO);
	for (uint32_t v0 = 0; v0 < N_v; v0 += C_tile.capacity()) {
		C_tile.load(v0, std::min(C_tile.capacity(), N_v - v0));
		for (uint32_t t = 0; t < C_tile.size(); t++) H_fn(v0 + t, C_tile.codes(t));
	}
}

/* Refuses, before any export runs, two requested exports that would write a
 * file of the same name (--makeped and --makelgen both write .map, the four
 * tables of --makeraw/--makedom/--makerec/--makemdr all write .raw, ...) */
void	checkExportClash();

} // namespace PRAXEL

#endif
