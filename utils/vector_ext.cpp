// Vector operations that rest on the triple-product and symmetric kernels,
// the one-column SVD and the matrix writer: quadratic forms with general and
// symmetric matrices, the product with a symmetric matrix, the column
// pseudo-inverse and the file output.
#include "utils/vector.h"
#include "utils/vecop.h"
#include "utils/matprod.h"
#include "utils/matwriter.h"
#include "utils/svd.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"

#include <cstdarg>
#include <cstdio>

namespace PRAXEL {

static inline void formCheck(uint32_t N_mine, uint32_t N_other)
{
	if (N_mine != N_other)
		utilHaltFormat("qf", SYST_INVL_DIM_MSG, "Quadratic form", N_mine, N_other);
}

double cVector::qf(double** Ra_m, uint32_t N_len, const double* Ra_w) const
{
	formCheck(N_sz, N_len);
	return sseVpMpV(Ra_buf, Ra_m, N_sz, Ra_w);
}

double cVector::qf(const cStdMatrix& M_m) const
{
	formCheck(M_m.row(), M_m.col());
	formCheck(N_sz, M_m.row());
	return sseVpMpV(Ra_buf, M_m.get(), N_sz);
}

double cVector::qf(const cStdMatrix& M_m, const cVector& V_w) const
{
	formCheck(M_m.row(), M_m.col());
	formCheck(N_sz, M_m.row());
	return sseVpMpV(Ra_buf, M_m.get(), N_sz, V_w.Ra_buf);
}

double cVector::qf(const cSymMatrix& M_s) const
{
	formCheck(N_sz, M_s.row());
	return sseVpSpV(Ra_buf, M_s.get(), N_sz);
}

double cVector::qf(const cSymMatrix& M_s, const cVector& V_w) const
{
	formCheck(N_sz, M_s.row());
	return sseVpSpV(Ra_buf, M_s.get(), N_sz, V_w.Ra_buf);
}

cVector cVector::operator*(const cSymMatrix& M_s) const
{
	if (N_sz != M_s.row())
		utilHaltFormat("operator*", SYST_INVL_DIM_MSG, "Vector-matrix multiplication", N_sz,
			M_s.row());
	return cVector(sseVpS(Ra_buf, N_sz, M_s.get(), N_sz), N_sz);
}

void cVector::pinv()
{
	/* The column becomes its unit left singular vector u, w its singular
	 * value; the pseudo-inverse of the column is u / w */
	double R_w = 0.0;
	dsvd(Ra_buf, (int)N_sz, &R_w);
	for (uint32_t i = 0; i < N_sz; i++) Ra_buf[i] /= R_w;
}

void cVector::file(const char* S_name) const
{
	double* Ra_row[1] = { Ra_buf };
	exportMatrix(openResult(S_name), Ra_row, 1, N_sz);
}

void cVector::fmtfile(const char* S_fmt, ...) const
{
	char S_name[256];
	va_list H_args;
	va_start(H_args, S_fmt);
	vsnprintf(S_name, sizeof(S_name), S_fmt, H_args);
	va_end(H_args);
	file(S_name);
}

} // namespace PRAXEL
