// Matrix writers (see utils/matwriter.h): each writer takes the sink it is
// given, gives its notice, writes its rows straight from the storage and
// deletes the sink, which finishes the file.
#include "utils/matwriter.h"
#include "utils/message.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace PRAXEL {

/* The sink of one writer, deleted (the file finished) when the writer
 * returns */
struct xMatSink {
	std::unique_ptr<cSink>	Cp_out;
	explicit xMatSink(cSink* Cp) : Cp_out(Cp) {}
	cSink* operator->() { return Cp_out.get(); }
	const char* name() const { return Cp_out->getFileName(); }
};

/* Value format of a precision: "%g\t", or "%.<p>e\t" */
static void valueFormat(char* S_fmt, size_t N_sz, uint32_t N_prec)
{
	if (N_prec == 0) snprintf(S_fmt, N_sz, "%%g\t");
	else snprintf(S_fmt, N_sz, "%%.%de\t", (int)N_prec);
}

/* A name list must hold at least the names a writer reads */
static void checkNames(const char* S_func, const vStr* Sa_names, uint32_t N_need)
{
	if (Sa_names && Sa_names->size() < N_need)
		utilHalt(S_func, "Names given but length[%d] is less than expected[%d]",
			(int)Sa_names->size(), (int)N_need);
}

/* Header line of the first N_cnt names, when names are given */
static void header(xMatSink& C_out, const vStr* Sa_names, uint32_t N_cnt)
{
	if (!Sa_names) return;
	for (uint32_t i = 0; i < N_cnt; i++) C_out->fmt("%s\t", (*Sa_names)[i].c_str());
	C_out->put("\n");
}

/* One cell: "NA\t" for the missing value and for a value that is not
 * finite, else the value format */
static inline void cell(xMatSink& C_out, const char* S_fmt, double R_v, const double* Rp_na)
{
	if ((Rp_na && R_v == *Rp_na) || !std::isfinite(R_v)) C_out->put("NA\t");
	else C_out->fmt(S_fmt, R_v);
}

/* The general writer over any row source */
template <typename ROW>
static void writeGeneral(cSink* Cp_out, uint32_t N_row, uint32_t N_col,
	const vStr* Sa_colNames, const vStr* Sa_rowNames, uint32_t N_prec, ROW getRow)
{
	checkNames("exportMatrix", Sa_colNames, N_col);
	checkNames("exportMatrix", Sa_rowNames, N_row);
	if (!Cp_out) return;
	xMatSink C_out(Cp_out);
	utilOutput("exportMatrix", "Export matrix [%s] [%d * %d]\n", C_out.name(),
		(int)N_row, (int)N_col);
	char S_fmt[32];
	valueFormat(S_fmt, sizeof(S_fmt), N_prec);
	header(C_out, Sa_colNames, N_col);
	for (uint32_t i = 0; i < N_row; i++) {
		if (Sa_rowNames) C_out->fmt("%s\t", (*Sa_rowNames)[i].c_str());
		getRow(C_out, i, S_fmt);
		C_out->put("\n");
	}
}

void exportMatrix(cSink* Cp_out, double** Ra_mat, uint32_t N_row, uint32_t N_col,
	const vStr* Sa_colNames, const vStr* Sa_rowNames, uint32_t N_prec, const double* Rp_na)
{
	writeGeneral(Cp_out, N_row, N_col, Sa_colNames, Sa_rowNames, N_prec,
		[&](xMatSink& C_out, uint32_t i, const char* S_fmt) {
			const double* Ra_r = Ra_mat[i];
			for (uint32_t j = 0; j < N_col; j++) cell(C_out, S_fmt, Ra_r[j], Rp_na);
		});
}

void exportMatrix(cSink* Cp_out, double** Ra_mat, uint32_t N_row, uint32_t N_col)
{
	exportMatrix(Cp_out, Ra_mat, N_row, N_col, NULL, NULL, 0, NULL);
}

void exportMatrix(cSink* Cp_out, double** Ra_mat, uint32_t N_row, uint32_t N_col,
	const vStr* Sa_colNames)
{
	exportMatrix(Cp_out, Ra_mat, N_row, N_col, Sa_colNames, NULL, 0, NULL);
}

void exportMatrix(cSink* Cp_out, double** Ra_mat, uint32_t N_row, uint32_t N_col,
	const vStr* Sa_colNames, const vStr* Sa_rowNames, const double* Rp_na)
{
	exportMatrix(Cp_out, Ra_mat, N_row, N_col, Sa_colNames, Sa_rowNames, 0, Rp_na);
}

void exportMatrix(cSink* Cp_out, const std::vector<double*>& Xa_rows, uint32_t N_col,
	const vStr* Sa_colNames, const vStr* Sa_rowNames, uint32_t N_prec, const double* Rp_na)
{
	exportMatrix(Cp_out, (double**)Xa_rows.data(), (uint32_t)Xa_rows.size(), N_col,
		Sa_colNames, Sa_rowNames, N_prec, Rp_na);
}

void exportMatrix(cSink* Cp_out, const std::vector<double*>& Xa_rows, uint32_t N_col)
{
	exportMatrix(Cp_out, Xa_rows, N_col, NULL, NULL, 0, NULL);
}

void exportMatrix(cSink* Cp_out, const std::vector<double*>& Xa_rows, uint32_t,
	uint32_t N_col)
{
	exportMatrix(Cp_out, Xa_rows, N_col, NULL, NULL, 0, NULL);
}

void exportMatrix(cSink* Cp_out, float** Ra_mat, uint32_t N_row, uint32_t N_col,
	const vStr* Sa_colNames, const vStr* Sa_rowNames, uint32_t N_prec, const double* Rp_na)
{
	writeGeneral(Cp_out, N_row, N_col, Sa_colNames, Sa_rowNames, N_prec,
		[&](xMatSink& C_out, uint32_t i, const char* S_fmt) {
			const float* Ra_r = Ra_mat[i];
			for (uint32_t j = 0; j < N_col; j++) cell(C_out, S_fmt, (double)Ra_r[j], Rp_na);
		});
}

void exportMatrix(cSink* Cp_out, float** Ra_mat, uint32_t N_row, uint32_t N_col)
{
	exportMatrix(Cp_out, Ra_mat, N_row, N_col, NULL, NULL, 0, NULL);
}

void exportMatrix(cSink* Cp_out, uint32_t N_row, uint32_t N_col, uint32_t N_prec,
	const std::function<const float*(uint32_t)>& H_row)
{
	writeGeneral(Cp_out, N_row, N_col, NULL, NULL, N_prec,
		[&](xMatSink& C_out, uint32_t i, const char* S_fmt) {
			const float* Ra_r = H_row(i);
			for (uint32_t j = 0; j < N_col; j++) cell(C_out, S_fmt, (double)Ra_r[j], NULL);
		});
}

void exportMatrix(cSink* Cp_out, int8_t** Na_mat, uint32_t N_row, uint32_t N_col)
{
	if (!Cp_out) return;
	xMatSink C_out(Cp_out);
	utilOutput("exportMatrix", "Export matrix [%s] (%d * %d)\n", C_out.name(),
		(int)N_row, (int)N_col);
	for (uint32_t i = 0; i < N_row; i++) {
		const int8_t* Na_r = Na_mat[i];
		for (uint32_t j = 0; j < N_col; j++) {
			if (Na_r[j] == -9) C_out->put("NA\t");
			else C_out->fmt("%d\t", (int)Na_r[j]);
		}
		C_out->put("\n");
	}
}

void exportMatrix(cSink* Cp_out, const std::vector<float*>& Xa_rows, uint32_t N_col,
	const vStr* Sa_colNames)
{
	if (!Cp_out) return;
	xMatSink C_out(Cp_out);
	utilOutput("exportMatrix", "Export matrix [%s] (%d * %d)\n", C_out.name(),
		(int)Xa_rows.size(), (int)N_col);
	if (Sa_colNames) header(C_out, Sa_colNames, (uint32_t)Sa_colNames->size());
	const double R_naF = -9.0;
	for (size_t i = 0; i < Xa_rows.size(); i++) {
		const float* Ra_r = Xa_rows[i];
		for (uint32_t j = 0; j < N_col; j++) {
			cell(C_out, "%g\t", (double)Ra_r[j], &R_naF);
		}
		C_out->put("\n");
	}
}

/* ------------------------------------------------------------------ */

void exportSymMat(cSink* Cp_out, double** Ra_mat, uint32_t N_sz,
	const vStr* Sa_colNames, const vStr* Sa_rowNames, uint32_t N_prec)
{
	checkNames("exportSymMat", Sa_colNames, N_sz);
	checkNames("exportSymMat", Sa_rowNames, N_sz);
	if (!Cp_out) return;
	xMatSink C_out(Cp_out);
	utilOutput("exportSymMat", "Export symmetric matrix [%s] [%d]\n", C_out.name(),
		(int)N_sz);
	char S_fmt[32];
	valueFormat(S_fmt, sizeof(S_fmt), N_prec);
	header(C_out, Sa_colNames, N_sz);
	for (uint32_t i = 0; i < N_sz; i++) {
		if (Sa_rowNames) C_out->fmt("%s ", (*Sa_rowNames)[i].c_str());
		for (uint32_t j = 0; j <= i; j++) cell(C_out, S_fmt, Ra_mat[i][j], NULL);
		for (uint32_t j = i + 1; j < N_sz; j++) cell(C_out, S_fmt, Ra_mat[j][i], NULL);
		C_out->put("\n");
	}
}

void exportSpsMat(cSink* Cp_out, const double* Ra_val, uint32_t N_row, uint32_t N_col,
	const uint32_t* Na_rowEnd, const uint32_t* Na_colIdx, const vStr* Sa_colNames,
	uint32_t N_prec)
{
	checkNames("exportSpsMat", Sa_colNames, N_col);
	if (!Cp_out) return;
	xMatSink C_out(Cp_out);
	utilOutput("exportSpsMat", "Export sparse matrix [%s] [%d * %d]\n", C_out.name(),
		(int)N_row, (int)N_col);
	char S_fmt[32];
	valueFormat(S_fmt, sizeof(S_fmt), N_prec);
	header(C_out, Sa_colNames, N_col);
	uint32_t N_beg = 0;
	for (uint32_t i = 0; i < N_row; i++) {
		uint32_t N_next = 0;	/* first column not yet written */
		for (uint32_t k = N_beg; k < Na_rowEnd[i]; k++) {
			uint32_t N_c = Na_colIdx[k];
			if (N_c < N_next || N_c >= N_col) continue;	/* out of order or range */
			C_out->put("0\t", N_c - N_next);
			cell(C_out, S_fmt, Ra_val[k], NULL);
			N_next = N_c + 1;
		}
		C_out->put("0\t", N_col - N_next);
		C_out->put("\n");
		N_beg = Na_rowEnd[i];
	}
}

void exportBlkMat(cSink* Cp_out, double** Ra_blk, uint32_t N_sz, uint32_t N_rep,
	uint32_t N_prec)
{
	if (!Cp_out) return;
	xMatSink C_out(Cp_out);
	utilOutput("exportBlkMat", "Export block matrix [%s] [%d*%d * %d*%d]\n", C_out.name(),
		(int)N_sz, (int)N_rep, (int)N_sz, (int)N_rep);
	char S_fmt[32];
	valueFormat(S_fmt, sizeof(S_fmt), N_prec);
	for (uint32_t b = 0; b < N_rep; b++)
		for (uint32_t j = 0; j < N_sz; j++) {
			C_out->put("0 ", b * N_sz);
			for (uint32_t k = 0; k < N_sz; k++) cell(C_out, S_fmt, Ra_blk[j][k], NULL);
			C_out->put("0 ", (N_rep - b - 1) * N_sz);
			C_out->put("\n");
		}
}

void exportBlkMat(cSink* Cp_out, double** Ra_blk, uint32_t N_sz, uint32_t N_rep,
	const vStr*, uint32_t N_prec)
{
	utilNotice(1, "exportBlkMat", "colNames will be ignored\n");
	exportBlkMat(Cp_out, Ra_blk, N_sz, N_rep, N_prec);
}

/* The length check of the diagonal, identity and value writers */
static void checkExactNames(const vStr* Sa_names, uint32_t N_sz)
{
	if (Sa_names && Sa_names->size() != N_sz)
		utilHalt("exportMatrix", "Column names given but length[%d] is not expected[%d]",
			(int)Sa_names->size(), (int)N_sz);
}

void exportDiagMat(cSink* Cp_out, const double* Ra_diag, uint32_t N_sz, uint32_t N_prec)
{
	exportDiagMat(Cp_out, Ra_diag, N_sz, NULL, N_prec);
}

void exportDiagMat(cSink* Cp_out, const double* Ra_diag, uint32_t N_sz,
	const vStr* Sa_colNames, uint32_t N_prec)
{
	checkExactNames(Sa_colNames, N_sz);
	if (!Cp_out) return;
	xMatSink C_out(Cp_out);
	char S_fmt[32];
	valueFormat(S_fmt, sizeof(S_fmt), N_prec);
	header(C_out, Sa_colNames, N_sz);
	for (uint32_t i = 0; i < N_sz; i++) {
		C_out->put("0 ", i);
		cell(C_out, S_fmt, Ra_diag[i], NULL);
		C_out->put("0 ", N_sz - i - 1);
		C_out->put("\n");
	}
}

void exportIdtMat(cSink* Cp_out, uint32_t N_sz, const vStr* Sa_colNames,
	const vStr* Sa_rowNames)
{
	checkExactNames(Sa_colNames, N_sz);
	checkNames("exportIdtMat", Sa_rowNames, N_sz);
	if (!Cp_out) return;
	xMatSink C_out(Cp_out);
	header(C_out, Sa_colNames, N_sz);
	for (uint32_t i = 0; i < N_sz; i++) {
		if (Sa_rowNames) C_out->fmt("%s ", (*Sa_rowNames)[i].c_str());
		C_out->put("0 ", i);
		C_out->put("1 ");
		C_out->put("0 ", N_sz - i - 1);
		C_out->put("\n");
	}
}

void exportValMat(double R_val, cSink* Cp_out, uint32_t N_sz, const vStr* Sa_colNames)
{
	checkExactNames(Sa_colNames, N_sz);
	if (!Cp_out) return;
	xMatSink C_out(Cp_out);
	header(C_out, Sa_colNames, N_sz);
	char S_cell[64];
	snprintf(S_cell, sizeof(S_cell), "%g ", R_val);
	for (uint32_t i = 0; i < N_sz; i++) {
		C_out->put(S_cell, N_sz);
		C_out->put("\n");
	}
}

} // namespace PRAXEL
