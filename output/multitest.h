// Multiple-testing correction of per-variant (or per-pair) 1-df chi-square
// statistics: genomic control (lambda from the median statistic or
// --usergc), Bonferroni, Holm, Sidak single-step and step-down, Benjamini-Hochberg and
// Benjamini-Yekutieli, written as one result table (prefix.suffix) with the
// variant columns and P_ORIG, GC, P_BON, P_HOLM, P_SIDAKSS, P_SIDAKSD,
// P_FDRBH, P_FDRBY, rows by ascending p-value.
//
// multcomp runs on the main thread and keeps nothing between calls;
// Qbenjhoch is a pure function.  Cost: one sort of the valid tests.
#ifndef KORVAN_OUTPUT_MULTITEST_H
#define KORVAN_OUTPUT_MULTITEST_H

#include "utils/sort.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PRAXEL {

class cIO;
class cTableExporter;

/* One statistic per dataset variant; a negative or NaN value marks a
 * variant without a result */
void	multcomp(cIO* Cp_IO, std::vector<double>& Ra_stat, std::string S_suffix);
void	multcomp(cIO* Cp_IO, double* Ra_stat, unsigned int N_stat, std::string S_suffix);
/* The same table for tests that are not single variants (pairs of them):
 * N_stat statistics, the leading columns named Sa_id with the type letters
 * S_idTypes, which H_id puts for test i (cTableExporter::put) */
void	multcompRows(const double* Ra_stat, uint64_t N_stat, const std::string& S_suffix,
	const std::vector<std::string>& Sa_id, const char* S_idTypes,
	const std::function<void(cTableExporter&, uint64_t)>& H_id);

/* Benjamini-Hochberg q-values of records sorted by ascending value:
 * Ra_out[record i's index] = min(1, min_{j >= i} n / (j + 1) value_j) */
void	Qbenjhoch(xRealSort* Xa_rec, unsigned int N_rec, double* Ra_out);

} // namespace PRAXEL

#endif
