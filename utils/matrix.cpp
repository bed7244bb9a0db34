// The matrix interface: storage initialisation, the fatal matrix errors and
// the formatted file name shared by every kind.
#include "utils/matrix.h"

#include <cstdarg>
#include <cstdio>

namespace PRAXEL {

cMatrix::cMatrix() : N_type(MATTYPE_STD), Ra_data(NULL), N_row(0), N_col(0)
{
}

cMatrix::~cMatrix()
{
}

double** cMatrix::get() const
{
	return Ra_data;
}

void cMatrix::__init(double** Ra_new, uint32_t N_r, uint32_t N_c, char B_allowNull)
{
	if (!Ra_new && !B_allowNull)
		utilHaltFormat("__init", SYST_NULL_DATA, "Matrix data");
	Ra_data	= Ra_new;
	N_row	= N_r;
	N_col	= N_c;
}

void cMatrix::raise(xMatErr X_err)
{
	switch (X_err) {
	case MATERR_DIM:	utilHalt("raise", "Incorrect dimension");
	case MATERR_TYPE:	utilHalt("raise", "Incorrect matrix type");
	default:			utilHalt("raise", "Invalid error code");
	}
}

void cMatrix::fmtfile(const char* S_fmt, ...) const
{
	char S_name[256];
	va_list H_args;
	va_start(H_args, S_fmt);
	vsnprintf(S_name, sizeof(S_name), S_fmt, H_args);
	va_end(H_args);
	file(S_name, (uint32_t)0);
}

} // namespace PRAXEL
