// Ordering helpers: qsort comparators over plain reals and over records that
// keep each value's position, builders of index-value records, natural-order
// text comparison, and the row-vector by compressed-row sparse product.
//
// Comparators return -1, 0 or 1; a comparison involving NaN gives 0, so they
// are meant for qsort (or std::stable_sort through a wrapper), never for
// std::sort, which needs a strict weak order.  Ties keep no particular order
// under qsort.
#ifndef KORVAN_UTILS_SORT_H
#define KORVAN_UTILS_SORT_H

#include <cstddef>
#include <cstdint>

namespace PRAXEL {

/* (index into the source array, value) */
struct xRealSort {
	uint32_t	i;
	double		V;
};
/* (index, text) */
struct xStrSort {
	uint32_t	i;
	const char*	V;
};
/* (index, unsigned value) */
struct xUintSort {
	uint32_t	i;
	uint32_t	V;
};

/* xRealSort records */
int sort_real(const void* a, const void* b);			/* ascending */
int sort_real_desc(const void* a, const void* b);		/* descending */
int sortabs_real(const void* a, const void* b);			/* |value| descending */
/* Plain doubles */
int asc_sort_real(const void* a, const void* b);		/* ascending */
int sort_real_unorder(const void* a, const void* b);	/* descending */
int sortabs_real_unorder(const void* a, const void* b);	/* |value| descending */
/* xStrSort records */
int sort_str(const void* a, const void* b);				/* strcmp ascending */
int sort_str_desc(const void* a, const void* b);
int sort_natstr(const void* a, const void* b);			/* natural ascending */
int sort_natstr_desc(const void* a, const void* b);
/* xUintSort records */
int sort_uint(const void* a, const void* b);
int sort_uint_desc(const void* a, const void* b);

/* New array (delete[]) of n records (index = position, value).  With
 * Np_count, values equal to -9 are left out, the kept records are packed at
 * the front in input order and their number is stored there. */
xRealSort* buildRealSort(const double* Ra_val, uint32_t N_sz, uint32_t* Np_count = NULL);
/* The same with absolute values; the -9 test is made on the value itself */
xRealSort* buildArealSort(const double* Ra_val, uint32_t N_sz, uint32_t* Np_count = NULL);

/* Natural order: digit runs compare as numbers (digit by digit when a run
 * starts with 0), white space is skipped; -1, 0 or 1 */
int strnatcmp(const char* a, const char* b);
int strnatcasecmp(const char* a, const char* b);

/* v'P for a compressed-row sparse P with N_sz rows and N_col columns: a new
 * aligned vector of N_col values (free()).  Na_rowEnd[j] is the number of
 * values stored in rows 0..j; Na_colIdx the column of each stored value.
 * Rows whose Ra_mask entry is 0 are skipped (NaN counts as non-zero). */
double* sseVpP(const double* Ra_v, uint32_t N_sz, const double* Ra_pVal, uint32_t N_col,
	const uint32_t* Na_rowEnd, const uint32_t* Na_colIdx, const double* Ra_mask = NULL);

} // namespace PRAXEL

#endif
