// Vector writers: one list of values per result file.
//
// Cost: one formatted write per value through the buffered sink; the
// constant writer formats its value once.
#include "utils/vecwriter.h"
#include "output/exporter.h"
#include "utils/message.h"
#include "global/option.h"

#include <cmath>
#include <cstdio>

namespace PRAXEL {

/* Opens the sink and prints the announcement */
static cExporter* _open(const char* S_func, const char* S_name, uint32_t N_sz)
{
	cExporter* Cp_exp = cExporter::summon(S_name, 0, EXPORT_DEFAULT);
	utilOutput(S_func, "Export vector [%s.%s] (size %d)\n", OPT_STRING(out), S_name,
		(int)N_sz);
	return Cp_exp;
}

/* One value in the format S_fmt; "NA\t" for a value that is not finite */
static void _real(cExporter* Cp_exp, const char* S_fmt, double R_v)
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

void exportVector(const char* S_name, const std::vector<int>& Na_vals)
{
	cExporter* Cp_exp = _open("exportVector", S_name, (uint32_t)Na_vals.size());
	for (int N_v : Na_vals) Cp_exp->fmt("%d\t", N_v);
	Cp_exp->put("\n");
	delete Cp_exp;
}

void exportVector(const char* S_name, const std::vector<float>& Fa_vals)
{
	cExporter* Cp_exp = _open("exportVector", S_name, (uint32_t)Fa_vals.size());
	for (float F_v : Fa_vals) _real(Cp_exp, "%g\t", (double)F_v);
	Cp_exp->put("\n");
	delete Cp_exp;
}

void exportVector(const char* S_name, const std::vector<std::string>& Sa_vals,
	uint32_t N_cnt)
{
	cExporter* Cp_exp = _open("exportVector", S_name, N_cnt);
	for (const std::string& S_v : Sa_vals) Cp_exp->fmt("%s\n", S_v.c_str());
	delete Cp_exp;
}

template <typename T>
static void _exportArray(const char* S_name, const T* Xa_vals, uint32_t N_sz,
	uint32_t N_prec)
{
	if (!Xa_vals) utilHaltFormat("exportVector", SYST_NULL_DATA, "Exported vector");
	char S_fmt[32];
	_realFormat(S_fmt, sizeof(S_fmt), N_prec);
	cExporter* Cp_exp = _open("exportVector", S_name, N_sz);
	for (uint32_t i = 0; i < N_sz; i++) _real(Cp_exp, S_fmt, (double)Xa_vals[i]);
	Cp_exp->put("\n");
	delete Cp_exp;
}

void exportVector(const char* S_name, const double* Ra_vals, uint32_t N_sz,
	uint32_t N_prec)
{
	_exportArray(S_name, Ra_vals, N_sz, N_prec);
}

void exportVector(const char* S_name, const float* Fa_vals, uint32_t N_sz,
	uint32_t N_prec)
{
	_exportArray(S_name, Fa_vals, N_sz, N_prec);
}

void exportUnitVector(const char* S_name, uint32_t N_sz)
{
	cExporter* Cp_exp = cExporter::summon(S_name, 0, EXPORT_DEFAULT);
	utilOutput("exportUnitVector", "Export unit vector [%s.%s] (size %d)\n",
		OPT_STRING(out), S_name, (int)N_sz);
	Cp_exp->put("1.0\t", N_sz);
	Cp_exp->put("\n");
	delete Cp_exp;
}

void exportValVector(const char* S_name, double R_val, uint32_t N_sz,
	uint32_t N_prec)
{
	char S_fmt[32], S_cell[64];
	_realFormat(S_fmt, sizeof(S_fmt), N_prec);
	snprintf(S_cell, sizeof(S_cell), S_fmt, R_val);
	cExporter* Cp_exp = cExporter::summon(S_name, 0, EXPORT_DEFAULT);
	utilOutput("exportValVector", "Export value[%g] vector [%s.%s] (size %d)\n",
		R_val, OPT_STRING(out), S_name, (int)N_sz);
	Cp_exp->put(S_cell, N_sz);
	Cp_exp->put("\n");
	delete Cp_exp;
}

} // namespace PRAXEL
