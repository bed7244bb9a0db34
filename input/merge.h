// Merging of further genotype filesets into the dataset just read
// (--merge, under --mergemode).
//
// Each fileset of the merge list is read into a dataset of its own with the
// ordinary readers, merged into the main dataset and deleted.  Samples are
// matched by FID and IID (the IID alone under --nofid and --ignorefid),
// variants by name; alleles are matched, and the genotypes of a fileset that
// codes the other allele are flipped; samples and variants only the fileset
// has are added.  Incompatible allele definitions are listed in
// "variant.err.lst" and stop the run.
//
// Guarantees: every record the main dataset takes over (sample records and
// their parents, children and mates) is its own copy, linked to the main
// dataset's records, never to the fileset that is deleted after its merge;
// the consensus marks of mode 1 persist over the whole list.  Cost: per
// fileset one copy of the genotype matrix into rows of the grown layout.
#ifndef KORVAN_INPUT_MERGE_H
#define KORVAN_INPUT_MERGE_H

#include "global/io.h"

#include <string>
#include <vector>

namespace PRAXEL {

class cMergeIO
{
	std::vector<std::string>	Sa_entries;
	cIO*		Cp_main;
	/* Mode 1: per data row of the main dataset, one mark per variant */
	std::vector<std::vector<char>>	Xa_marks;
	/* Records copied from the fileset in the current merge */
	std::vector<xSample*>	Xa_fresh;

	void	merge(const char* S_path, cIO* Cp_IO, cIO* Cp_other);
	void	_mergePedigree(const char* S_path, cIO* Cp_IO, cIO* Cp_other);
public:
	cMergeIO(cIO* Cp_IO, const char* S_list);
};

} // namespace PRAXEL

#endif
