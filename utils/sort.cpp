// Ordering helpers and natural order.
#include "utils/sort.h"
#include "utils/memmgr.h"
#include "utils/message.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

namespace PRAXEL {

/* -1, 0, 1 by the sign of d; NaN gives 0 */
static inline int signOf(double d)
{
	return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int sort_real(const void* a, const void* b)
{
	return signOf(((const xRealSort*)a)->V - ((const xRealSort*)b)->V);
}

int sort_real_desc(const void* a, const void* b)
{
	return signOf(((const xRealSort*)b)->V - ((const xRealSort*)a)->V);
}

int sortabs_real(const void* a, const void* b)
{
	return signOf(fabs(((const xRealSort*)b)->V) - fabs(((const xRealSort*)a)->V));
}

int asc_sort_real(const void* a, const void* b)
{
	double A = *(const double*)a, B = *(const double*)b;
	if (A < B) return -1;
	if (A > B) return 1;
	return 0;
}

// Largest value first, although the name does not say so: the operands are swapped as in
// sort_real_desc. The elements are bare doubles here, not xRealSort records.
int sort_real_unorder(const void* a, const void* b)
{
	return signOf(*(const double*)b - *(const double*)a);
}

int sortabs_real_unorder(const void* a, const void* b)
{
	return signOf(fabs(*(const double*)b) - fabs(*(const double*)a));
}

static inline int sgn(int N) { return N < 0 ? -1 : (N > 0 ? 1 : 0); }

int sort_str(const void* a, const void* b)
{
	return sgn(strcmp(((const xStrSort*)a)->V, ((const xStrSort*)b)->V));
}

int sort_str_desc(const void* a, const void* b)
{
	return sgn(strcmp(((const xStrSort*)b)->V, ((const xStrSort*)a)->V));
}

int sort_natstr(const void* a, const void* b)
{
	return strnatcmp(((const xStrSort*)a)->V, ((const xStrSort*)b)->V);
}

int sort_natstr_desc(const void* a, const void* b)
{
	return strnatcmp(((const xStrSort*)b)->V, ((const xStrSort*)a)->V);
}

int sort_uint(const void* a, const void* b)
{
	// Compared, not subtracted, since an unsigned difference wraps: 1 - 2 would come out as
	// 4294967295 and look positive.
	uint32_t A = ((const xUintSort*)a)->V, B = ((const xUintSort*)b)->V;
	return A < B ? -1 : (A > B ? 1 : 0);
}

int sort_uint_desc(const void* a, const void* b)
{
	uint32_t A = ((const xUintSort*)a)->V, B = ((const xUintSort*)b)->V;
	return A > B ? -1 : (A < B ? 1 : 0);
}

// Pairs each value with its index in Ra_val, in a new[] array that passes to the caller. Without
// Np_count nothing is dropped and all N_sz records are filled; with it, only the first *Np_count
// records are. The values 3, -9, 5 give (0, 3) and (2, 5) and a count of 2.
static xRealSort* buildSort(const double* Ra_val, uint32_t N_sz, uint32_t* Np_count,
	bool B_abs, const char* S_func)
{
	xRealSort* Xa_ret = new (std::nothrow) xRealSort[N_sz];
	if (!Xa_ret)
		utilHaltFormat(S_func, FAIL_MEMALLOC_W_SYSMSG,
			(int)((size_t)N_sz * sizeof(xRealSort) > 0x7fffffff ? 0x7fffffff :
			(size_t)N_sz * sizeof(xRealSort)), KORVAN_SRCNAME, __LINE__, strerror(ENOMEM));
	uint32_t N_out = 0;
	for (uint32_t i = 0; i < N_sz; i++) {
		/* -9 is the missing value, compared exactly; NaN is kept */
		if (Np_count && Ra_val[i] == KORVAN_NA_REAL) continue;
		Xa_ret[N_out].i	= i;
		// The missing test has seen the signed value, so in the absolute form a genuine 9 stays
		// while -9 goes; without Np_count, -9 is stored as 9.
		Xa_ret[N_out].V	= B_abs ? fabs(Ra_val[i]) : Ra_val[i];
		N_out++;
	}
	if (Np_count) *Np_count = N_out;
	return Xa_ret;
}

xRealSort* buildRealSort(const double* Ra_val, uint32_t N_sz, uint32_t* Np_count)
{
	return buildSort(Ra_val, N_sz, Np_count, false, "buildRealSort");
}

xRealSort* buildArealSort(const double* Ra_val, uint32_t N_sz, uint32_t* Np_count)
{
	return buildSort(Ra_val, N_sz, Np_count, true, "buildArealSort");
}

/*
 * Natural order
 */

static inline bool natSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static inline bool natDigit(char c)
{
	return c >= '0' && c <= '9';
}

/* Digit runs with a leading zero: digit by digit from the left */
static int natLeft(const char* a, const char* b)
{
	// Reads the runs like decimal fractions: in 1.05 against 1.5 the 0 is below the 5, so 1.05
	// comes first.
	for (;; a++, b++) {
		bool A = natDigit(*a), B = natDigit(*b);
		if (!A && !B) return 0;
		if (!A) return -1;
		if (!B) return 1;
		if (*a < *b) return -1;
		if (*a > *b) return 1;
	}
}

/* Digit runs as whole numbers: the longer run is the larger; of equal
 * lengths the first differing digit decides */
static int natRight(const char* a, const char* b)
{
	// N_bias keeps the first difference but counts only if both runs end together: for 9 against
	// 10 it becomes 1, then the left run ends first and the result is -1.
	int N_bias = 0;
	for (;; a++, b++) {
		bool A = natDigit(*a), B = natDigit(*b);
		if (!A && !B) return N_bias;
		if (!A) return -1;
		if (!B) return 1;
		if (!N_bias) {
			if (*a < *b) N_bias = -1;
			else if (*a > *b) N_bias = 1;
		}
	}
}

// White space is skipped wherever it occurs, so "a 1" and "a1" compare equal.
static int natCompare(const char* a, const char* b, bool B_fold)
{
	for (size_t ai = 0, bi = 0;; ai++, bi++) {
		while (natSpace(a[ai])) ai++;
		while (natSpace(b[bi])) bi++;
		char ca = a[ai], cb = b[bi];
		if (natDigit(ca) && natDigit(cb)) {
			int N_r = (ca == '0' || cb == '0') ? natLeft(a + ai, b + bi) :
				natRight(a + ai, b + bi);
			// On a tie the indices stay put, and the loop walks through the equal digits one by
			// one.
			if (N_r) return N_r;
		}
		if (!ca && !cb) return 0;
		if (B_fold) {
			ca = (char)toupper((unsigned char)ca);
			cb = (char)toupper((unsigned char)cb);
		}
		// Compared as signed bytes on every platform, so bytes from 0x80 up sort before ASCII.
		if ((signed char)ca < (signed char)cb) return -1;
		if ((signed char)ca > (signed char)cb) return 1;
	}
}

int strnatcmp(const char* a, const char* b)
{
	return natCompare(a, b, false);
}

int strnatcasecmp(const char* a, const char* b)
{
	return natCompare(a, b, true);
}

/*
 * Row vector by compressed-row sparse matrix
 */

double* sseVpP(const double* Ra_v, uint32_t N_sz, const double* Ra_pVal, uint32_t N_col,
	const uint32_t* Na_rowEnd, const uint32_t* Na_colIdx, const double* Ra_mask)
{
	double* Ra_ret = _sseEmptyVec(N_col);
	uint32_t N_beg = 0;
	for (uint32_t j = 0; j < N_sz; j++) {
		// One past the last entry of row j, which starts where row j - 1 ended: row ends 2, 2, 5
		// mean rows of 2, 0 and 3 entries.
		uint32_t N_end = Na_rowEnd[j];
		if (!Ra_mask || Ra_mask[j] != 0.0) {
			double R_v = Ra_v[j];
			for (uint32_t k = N_beg; k < N_end; k++)
				Ra_ret[Na_colIdx[k]] += R_v * Ra_pVal[k];
		}
		// Moved on for masked rows too; otherwise the next row would take in the skipped entries.
		N_beg = N_end;
	}
	return Ra_ret;
}

} // namespace PRAXEL
