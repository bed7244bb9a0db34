// Per-sample matrix writer: a table of real values with one row per dataset
// sample and one column per named quantity, for the per-sample results of
// analyses (the variance-component predictions, null-model residuals).
//
// The file is prefix.suffix through a default sink (gzip under --gz),
// written under a temporary name and renamed when complete.  Header
// "FID\tIID" and "\t<name>" per column; then, for every dataset sample in
// dataset order whose mask byte is not the skip value, "FID\tIID" and
// "\t%.16g" per column.  Column arrays are indexed by the position of the
// row among the rows written, not by the dataset index.
#ifndef KORVAN_OUTPUT_SAMPMATRIX_H
#define KORVAN_OUTPUT_SAMPMATRIX_H

#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

class cIO;

/* Ba_mask may be NULL (every sample written) */
void	exportSampleMatrix(const char* S_suffix, cIO* Cp_IO, const char* Ba_mask, char N_skip,
			uint32_t N_col, const std::vector<std::string>& Sa_names, double** Ra_cols);

} // namespace PRAXEL

#endif
