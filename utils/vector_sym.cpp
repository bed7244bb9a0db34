// Vector operations whose results or kernels belong to the symmetric and
// sparse kinds: the outer product v v' as a symmetric matrix and the sparse
// quadratic form.
#include "utils/vector.h"
#include "utils/chol.h"
#include "utils/memmgr.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/sps.h"

#include <cmath>

namespace PRAXEL {

cSymMatrix cVector::tV(double R_mul) const
{
	/* Lower triangle: element (i, j) = v[j] (x v[i]) */
	double** Ra_r = _sseSymMat(N_sz);
	bool B_mul = !std::isnan(R_mul);
	for (uint32_t i = 0; i < N_sz; i++) {
		double R_vi = B_mul ? R_mul * Ra_buf[i] : Ra_buf[i];
		for (uint32_t j = 0; j <= i; j++) Ra_r[i][j] = Ra_buf[j] * R_vi;
	}
	return cSymMatrix(Ra_r, N_sz);
}

double cVector::qf(const cSpsMatrix& M_p) const
{
	if (N_sz != M_p.row())
		utilHaltFormat("qf", SYST_INVL_DIM_MSG, "Quadratic form", N_sz, M_p.row());
	if (N_sz != M_p.col())
		utilHaltFormat("qf", SYST_INVL_DIM_MSG, "Quadratic form", N_sz, M_p.col());
	double** Ra_p = M_p.get();
	return sseVpPpV(Ra_buf, N_sz, Ra_p ? Ra_p[0] : NULL, M_p.col(), M_p.getRowEnds(),
		M_p.getColIdxs());
}

} // namespace PRAXEL
