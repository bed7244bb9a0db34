// Vector writers: one list of values per result file.
//
// Cost: one formatted write per value through the buffered sink; the
// constant writer formats its value once.
#include "utils/vecwriter.h"
#include "utils/message.h"

#include <cmath>
#include <cstdio>

namespace PRAXEL {

/* Prints the announcement of the sink's file */
static cSink* _open(const char* S_func, cSink* Cp_exp, uint32_t N_sz)
{
	utilOutput(S_func, "Export vector [%s] (size %d)\n", Cp_exp->getFileName(), (int)N_sz);
	return Cp_exp;
}

/* One value in the format S_fmt; "NA\t" for a value that is not finite */
static void _real(cSink* Cp_exp, const char* S_fmt, double R_v)
{
	if (std::isfinite(R_v)) Cp_exp->fmt(S_fmt, R_v);
	else Cp_exp->put("NA\t");
}

/* "%g\t", or exponent form with N_prec decimals and a tab */
static void _realFormat(char* S_fmt, size_t N_len, uint32_t N_prec)
{
	if (N_prec) snprintf(S_fmt, N_len, "%%.%de\t", (int)N_prec);
	else snprintf(S_fmt, N_len, "%%g\t");
}

void exportVector(cSink* Cp_out, const std::vector<int>& Na_vals)
{
	if (!Cp_out) return;
	cSink* Cp_exp = _open("exportVector", Cp_out, (uint32_t)Na_vals.size());
	for (int N_v : Na_vals) Cp_exp->fmt("%d\t", N_v);
	Cp_exp->put("\n");
	delete Cp_exp;
}

void exportVector(cSink* Cp_out, const std::vector<float>& Fa_vals)
{
	if (!Cp_out) return;
	cSink* Cp_exp = _open("exportVector", Cp_out, (uint32_t)Fa_vals.size());
	for (float F_v : Fa_vals) _real(Cp_exp, "%g\t", (double)F_v);
	Cp_exp->put("\n");
	delete Cp_exp;
}

void exportVector(cSink* Cp_out, const std::vector<std::string>& Sa_vals,
	uint32_t N_cnt)
{
	if (!Cp_out) return;
	cSink* Cp_exp = _open("exportVector", Cp_out, N_cnt);
	for (const std::string& S_v : Sa_vals) Cp_exp->fmt("%s\n", S_v.c_str());
	delete Cp_exp;
}

template <typename T>
static void _exportArray(cSink* Cp_out, const T* Xa_vals, uint32_t N_sz,
	uint32_t N_prec)
{
	if (!Xa_vals) utilHaltFormat("exportVector", SYST_NULL_DATA, "Exported vector");
	char S_fmt[32];
	_realFormat(S_fmt, sizeof(S_fmt), N_prec);
	if (!Cp_out) return;
	cSink* Cp_exp = _open("exportVector", Cp_out, N_sz);
	for (uint32_t i = 0; i < N_sz; i++) _real(Cp_exp, S_fmt, (double)Xa_vals[i]);
	Cp_exp->put("\n");
	delete Cp_exp;
}

void exportVector(cSink* Cp_out, const double* Ra_vals, uint32_t N_sz,
	uint32_t N_prec)
{
	_exportArray(Cp_out, Ra_vals, N_sz, N_prec);
}

void exportVector(cSink* Cp_out, const float* Fa_vals, uint32_t N_sz,
	uint32_t N_prec)
{
	_exportArray(Cp_out, Fa_vals, N_sz, N_prec);
}

void exportUnitVector(cSink* Cp_out, uint32_t N_sz)
{
	if (!Cp_out) return;
	cSink* Cp_exp = Cp_out;
	utilOutput("exportUnitVector", "Export unit vector [%s] (size %d)\n",
		Cp_exp->getFileName(), (int)N_sz);
	Cp_exp->put("1.0\t", N_sz);
	Cp_exp->put("\n");
	delete Cp_exp;
}

void exportValVector(cSink* Cp_out, double R_val, uint32_t N_sz,
	uint32_t N_prec)
{
	char S_fmt[32], S_cell[64];
	_realFormat(S_fmt, sizeof(S_fmt), N_prec);
	snprintf(S_cell, sizeof(S_cell), S_fmt, R_val);
	if (!Cp_out) return;
	cSink* Cp_exp = Cp_out;
	utilOutput("exportValVector", "Export value[%g] vector [%s] (size %d)\n",
		R_val, Cp_exp->getFileName(), (int)N_sz);
	Cp_exp->put(S_cell, N_sz);
	Cp_exp->put("\n");
	delete Cp_exp;
}

} // namespace PRAXEL
