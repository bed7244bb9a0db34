// Merging of further genotype filesets into the dataset just read
// (--merge, under --mergemode).
//
// Each fileset of the merge list is read into a dataset of its own with the
// ordinary readers, merged into the main dataset and deleted.  Samples are
// matched by FID and IID (the IID alone under --nofid and --ignorefid),
// variants by name; alleles are matched, and the genotypes of a fileset that
// codes the other allele are flipped; samples and variants only the fileset
// has are added.  Incompatible allele definitions are listed in
// "variant.err.lst" and stop the run.  A fileset is read with the
// companions its own line of the list names and the reader's defaults for
// the others, and with the pedigree columns and allele letters the options
// give; a dataset of dosage or expression values is refused before any
// fileset is read.
//
// Guarantees: every record the main dataset takes over (sample records and
// their parents, children and mates) is its own copy, linked to the main
// dataset's records, never to the fileset that is deleted after its merge;
// the consensus marks of mode 1 persist over the whole list.
//
// When the main dataset and the fileset both keep their genotypes packed
// (two .bed filesets under a run whose readers go through the variant
// blocks), the merged dataset's packed store is built from the two stores
// one variant at a time on the pool, with the same codes as the matrix of
// the byte path, and no matrix is made.  Cost: the two stores and the
// merged one (a quarter of a byte per genotype each), and under mode 1 one
// bit per genotype for the marks while a further fileset of the list
// follows.  Otherwise the cost is per fileset one copy of the genotype
// matrix into rows of the grown layout, beside one mark bit per genotype
// under mode 1.
#ifndef KORVAN_INPUT_MERGE_H
#define KORVAN_INPUT_MERGE_H

#include "global/io.h"

#include <string>
#include <vector>

namespace PRAXEL {

/* Whether every fileset of the merge list S_list (or the fileset it names)
 * is a .bed, read without a word or a halt: the list is not read when it
 * is the standard input or not a regular file (false then) */
bool	mergeListAllBed(const char* S_list);

/* Mode 1's marks: one bit per genotype of the main dataset, set where a
 * merge decided the call, laid out by variant (the packed merge, a column
 * at a time) or by sample (the byte path, a row at a time) */
struct xMergeMarks {
	bool		B_vrtMajor;
	uint32_t	N_samp, N_vrt;
	size_t		N_word;		/* words of one variant (by variant) or one sample */
	std::vector<uint64_t>	Na;
	xMergeMarks() : B_vrtMajor(true), N_samp(0), N_vrt(0), N_word(0) {}
	bool	empty() const { return Na.empty(); }
	/* The bit of sample i, variant j */
	size_t	word(uint32_t i, uint32_t j) const {
		return B_vrtMajor ? (size_t)j * N_word + i / 64 : (size_t)i * N_word + j / 64;
	}
	int		shift(uint32_t i, uint32_t j) const { return (int)((B_vrtMajor ? i : j) % 64); }
	bool	get(uint32_t i, uint32_t j) const { return (Na[word(i, j)] >> shift(i, j)) & 1; }
	void	set(uint32_t i, uint32_t j) { Na[word(i, j)] |= 1ULL << shift(i, j); }
	/* Grown to N_s samples and N_v variants (at least the present ones) in
	 * layout B_vm, every mark kept */
	void	reshape(uint32_t N_s, uint32_t N_v, bool B_vm);
};

class cMergeIO
{
	std::vector<std::string>	Sa_entries;
	cIO*		Cp_main;
	xMergeMarks	X_marks;
	/* Whether another fileset of the list follows the one merged now */
	bool		B_moreFollow;
	/* Records copied from the fileset in the current merge */
	std::vector<xSample*>	Xa_fresh;

	/* Merging needs genotype calls: a dataset of dosage or expression
	 * values (samples and variants without calls) stops the run */
	static void	_refuseNoCalls(const cIO& C_io);
	void	merge(const char* S_path, cIO* Cp_IO, cIO* Cp_other);
	void	_mergePedigree(const char* S_path, cIO* Cp_IO, cIO* Cp_other);
	/* The grown one-byte matrix of the merged dataset */
	void	_mergeMatrix(cIO& M, cIO& O, const std::vector<uint32_t>& Na_col, const std::vector<char>& Ba_flip,
		const std::vector<int32_t>& Na_otherRow, const std::vector<int32_t>& Na_newOf, uint32_t N_newS,
		uint32_t N_newV, int N_mode);
	/* The packed store of the merged dataset from the two stores */
	void	_mergePacked(cIO& M, cIO& O, const std::vector<uint32_t>& Na_col, const std::vector<char>& Ba_flip,
		const std::vector<int32_t>& Na_otherRow, const std::vector<int32_t>& Na_newOf, uint32_t N_newS,
		uint32_t N_newV, int N_mode, std::vector<uint32_t>& Na_vMiss);
public:
	cMergeIO(cIO* Cp_IO, const char* S_list);
};

} // namespace PRAXEL

#endif
