// Constant-valued matrices and the subset mask rule shared by the kinds
// without storage.
#include "utils/matrices/constmat.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "utils/vecop.h"

namespace PRAXEL {

// Builds the lower-triangular storage that the symmetric constructors below wrap: R_diag on the
// diagonal and R_off beneath it.
static double** _diagOff(uint32_t N_sz, double R_diag, double R_off)
{
	double** Ra_r = _sseSymMat(N_sz);
	for (uint32_t i = 0; i < N_sz; i++) {
		// Row i has i elements before its diagonal, so row 0 gets none and row 2 gets two; the
		// diagonal is then written separately.
		sseVinit(Ra_r[i], i, R_off);
		Ra_r[i][i] = R_diag;
	}
	return Ra_r;
}

cSymMatrix* diagOffSymNew(uint32_t N_sz, double R_diag, double R_off)
{
	return new cSymMatrix(_diagOff(N_sz, R_diag, R_off), N_sz, 0);
}

cSymMatrix* constSymNew(uint32_t N_sz, double R_val)
{
	// A constant matrix is the case where diagonal and off-diagonal values agree.
	return diagOffSymNew(N_sz, R_val, R_val);
}

cSymMatrix constSym(uint32_t N_sz, double R_val)
{
	return cSymMatrix(_diagOff(N_sz, R_val, R_val), N_sz, 0);
}

cStdMatrix* constStdNew(uint32_t N_row, uint32_t N_col, double R_val)
{
	double** Ra_r = _sseMatrix(N_row, N_col);
	sseMinit(Ra_r, N_row, N_col, R_val);
	return new cStdMatrix(N_row, N_col, Ra_r, MATDEALLOC_ALL);
}

// Ba_mask must hold N_sz entries; the count is the order of the subset matrix.
uint32_t maskKept(const char* Ba_mask, uint32_t N_sz, uint32_t N_mode)
{
	uint32_t N_ret = 0;
	for (uint32_t i = 0; i < N_sz; i++)
		if (maskKeeps(Ba_mask[i], N_mode)) N_ret++;
	return N_ret;
}

} // namespace PRAXEL
