// Helpers shared by the matrix kinds that hold no values (identity, zero,
// ones) and the constant vectors: symmetric matrices of constant values and
// the subset mask rule of the matrix interface.
#ifndef KORVAN_UTILS_MATRICES_CONSTMAT_H
#define KORVAN_UTILS_MATRICES_CONSTMAT_H

#include <cstdint>

namespace PRAXEL {

class cSymMatrix;
class cStdMatrix;

/* n x n symmetric matrix with d on the diagonal and o elsewhere (NaN values
 * are kept as they are) */
cSymMatrix*	diagOffSymNew(uint32_t N_sz, double R_diag, double R_off);
/* Every element v */
cSymMatrix*	constSymNew(uint32_t N_sz, double R_val);
cSymMatrix	constSym(uint32_t N_sz, double R_val);
/* r x c general matrix with every element v */
cStdMatrix*	constStdNew(uint32_t N_row, uint32_t N_col, double R_val);

/* Whether a subset mask byte keeps its row: mode 1 keeps non-zero bytes,
 * any other mode zero bytes */
inline bool	maskKeeps(char B_byte, uint32_t N_mode)
{
	return (N_mode == 1) == (B_byte != 0);
}
/* Number of rows the mask keeps */
uint32_t	maskKept(const char* Ba_mask, uint32_t N_sz, uint32_t N_mode);

} // namespace PRAXEL

#endif
