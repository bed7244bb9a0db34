// Aligned numeric storage: allocation, copying, clearing and release of
// 16-byte aligned vectors and row-pointer matrices.  Each row is its own
// block (never one contiguous block per matrix); copies and clearing touch
// only the value bytes, never the spare bytes of the rounding.
#include "utils/memmgr.h"
#include "utils/message.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace PRAXEL {

/* Byte counts printed by the allocation errors ("%d") */
static int printedSize(size_t N_bytes)
{
	return N_bytes > (size_t)INT_MAX ? INT_MAX : (int)N_bytes;
}

/* One aligned block holding N_bytes of values, rounded up to 16 bytes; a
 * zero-size request still returns a valid block that free() accepts */
static void* alignedBlock(size_t N_bytes, const char* S_func, int N_line)
{
	size_t N_round = (N_bytes + 15) & ~(size_t)15;
	if (N_round == 0) N_round = 16;
	void* Vp_ret = NULL;
	if (posix_memalign(&Vp_ret, 16, N_round) != 0 || !Vp_ret)
		utilHaltFormat(S_func, FAIL_MEMALLOC, printedSize(N_bytes),
			KORVAN_SRCNAME, N_line);
	return Vp_ret;
}

/* A row-pointer array of N_row entries */
template <typename T>
static T** rowArray(uint32_t N_row, const char* S_func, int N_line)
{
	T** Xa_ret = new (std::nothrow) T*[N_row];
	if (!Xa_ret)
		utilHaltFormat(S_func, FAIL_MEMALLOC_W_SYSMSG,
			printedSize((size_t)N_row * 8), KORVAN_SRCNAME, N_line, strerror(ENOMEM));
	return Xa_ret;
}

double* _sseVector(uint32_t N_sz)
{
	return (double*)alignedBlock((size_t)N_sz * sizeof(double), "_sseVector", __LINE__);
}

double* _sseVector(uint32_t N_sz, const double* Ra_src)
{
	double* Ra_ret = (double*)alignedBlock((size_t)N_sz * sizeof(double),
		"_sseVector", __LINE__);
	if (N_sz) memcpy(Ra_ret, Ra_src, (size_t)N_sz * sizeof(double));
	return Ra_ret;
}

double* _dblVector(uint32_t N_sz)
{
	return _sseVector(N_sz);
}

double* _sseEmptyVec(uint32_t N_sz)
{
	double* Ra_ret = (double*)alignedBlock((size_t)N_sz * sizeof(double),
		"_sseEmptyVec", __LINE__);
	if (N_sz) memset(Ra_ret, 0, (size_t)N_sz * sizeof(double));
	return Ra_ret;
}

/* Shared body of the aligned matrix routines: B_sym sizes row i for i+1
 * values, B_zero clears each row, Xa_src (when given) is copied row by row */
template <typename T>
static T** alignedMatrix(const char* S_func, uint32_t N_row, uint32_t N_col,
	T** Xa_src, bool B_sym, bool B_zero)
{
	T** Xa_ret = rowArray<T>(N_row, S_func, __LINE__);
	for (uint32_t i = 0; i < N_row; i++) {
		size_t N_bytes = (size_t)(B_sym ? i + 1 : N_col) * sizeof(T);
		Xa_ret[i] = (T*)alignedBlock(N_bytes, S_func, __LINE__);
		if (!N_bytes) continue;
		if (Xa_src)			memcpy(Xa_ret[i], Xa_src[i], N_bytes);
		else if (B_zero)	memset(Xa_ret[i], 0, N_bytes);
	}
	return Xa_ret;
}

double** _sseMatrix(uint32_t N_row, uint32_t N_col, double** Ra_src)
{
	return alignedMatrix<double>("_sseMatrix", N_row, N_col, Ra_src, false, false);
}

double** _dblMatrix(uint32_t N_row, uint32_t N_col, double** Ra_src)
{
	return alignedMatrix<double>("_dblMatrix", N_row, N_col, Ra_src, false, false);
}

uint32_t** _sseUmatrix(uint32_t N_row, uint32_t N_col, uint32_t** Na_src)
{
	return alignedMatrix<uint32_t>("_sseUmatrix", N_row, N_col, Na_src, false, false);
}

double** _sseEmptyMatrix(uint32_t N_row, uint32_t N_col)
{
	return alignedMatrix<double>("_sseEmptyMatrix", N_row, N_col, NULL, false, true);
}

double** _sseSymMat(uint32_t N_sz, double** Ra_src)
{
	return alignedMatrix<double>("_sseSymMat", N_sz, 0, Ra_src, true, false);
}

double** _sseEmptySymMat(uint32_t N_sz)
{
	return alignedMatrix<double>("_sseEmptySymMat", N_sz, 0, NULL, true, true);
}

double** allocateMatrix(uint32_t N_row, uint32_t N_col)
{
	double** Ra_ret = rowArray<double>(N_row, "allocateMatrix", __LINE__);
	for (uint32_t i = 0; i < N_row; i++) {
		Ra_ret[i] = new (std::nothrow) double[N_col];
		if (!Ra_ret[i])
			utilHaltFormat("allocateMatrix", FAIL_MEMALLOC_W_SYSMSG,
				printedSize((size_t)N_col * 8), KORVAN_SRCNAME, __LINE__,
				strerror(ENOMEM));
	}
	return Ra_ret;
}

template <typename T>
static void releaseMatrix(T** Xa_mat, uint32_t N_row, void* Vp_flag)
{
	if (!Xa_mat) return;
	for (uint32_t i = 0; i < N_row; i++) {
		if (!Xa_mat[i]) continue;
		if (Vp_flag)	free(Xa_mat[i]);
		else			delete [] Xa_mat[i];
		Xa_mat[i] = NULL;
	}
	delete [] Xa_mat;
}

void deallocMatrix(double** Ra_mat, uint32_t N_row, void* Vp_flag)
{
	releaseMatrix(Ra_mat, N_row, Vp_flag);
}

void deallocMatrix(float** Ra_mat, uint32_t N_row, void* Vp_flag)
{
	releaseMatrix(Ra_mat, N_row, Vp_flag);
}

void deallocMatrix(uint32_t** Na_mat, uint32_t N_row, void* Vp_flag)
{
	releaseMatrix(Na_mat, N_row, Vp_flag);
}

void deallocMatrix(uint16_t** Na_mat, uint32_t N_row, void* Vp_flag)
{
	releaseMatrix(Na_mat, N_row, Vp_flag);
}

void returnFreedMemory(size_t N_least)
{
#ifdef __GLIBC__
	/* Pages handed back cost a fault each when the heap grows again (tens
	 * of microseconds on a virtual machine), which on a few thousand
	 * samples took longer than the fits: hand them back only when much
	 * memory lies free, as after the matrices of many samples */
	struct mallinfo2 X_mi = mallinfo2();
	if (X_mi.fordblks >= N_least) malloc_trim(0);
#else
	(void)N_least;
#endif
}

} // namespace PRAXEL
