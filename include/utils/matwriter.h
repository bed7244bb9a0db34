// Matrix writers: a matrix held in raw storage becomes the text of a file
// the caller opened (a result file: openSink() of utils/outsink.h,
// cExporter::summon() of output/, or openResult() of utils/host.h).
//
// Every writer takes the sink over: it deletes it when it is done, which
// finishes the file (the output sinks then give it its name, so a file of
// that name is always complete).  A null sink writes nothing.
//
// Value formats: precision 0 writes "%g\t", a precision p > 0 exponent form
// with p digits ("%.<p>e\t").  Where a writer takes a missing value (a
// pointer that may be null), elements equal to it are written "NA\t".  Name
// lists may be null; a header line holds one "%s\t" cell per name, and row
// names open their rows ("%s\t" in the general writers, "%s " in the
// symmetric and identity writers).  The general writers print the OUTPUT
// notice "Export matrix [file] [r * c]", the file as the sink names it.
// Rows are written straight from the storage, one at a time.
#ifndef KORVAN_UTILS_MATWRITER_H
#define KORVAN_UTILS_MATWRITER_H

#include <cstdint>
#include <functional>
#include <vector>

#include "utils/host.h"
#include "utils/matrix.h"

namespace PRAXEL {

/* ---- general writers ---- */
void	exportMatrix(cSink* Cp_out, double** Ra_mat, uint32_t N_row, uint32_t N_col,
			const vStr* Sa_colNames, const vStr* Sa_rowNames, uint32_t N_prec,
			const double* Rp_missing);
void	exportMatrix(cSink* Cp_out, double** Ra_mat, uint32_t N_row, uint32_t N_col);
void	exportMatrix(cSink* Cp_out, double** Ra_mat, uint32_t N_row, uint32_t N_col,
			const vStr* Sa_colNames);
/* Precision 0 */
void	exportMatrix(cSink* Cp_out, double** Ra_mat, uint32_t N_row, uint32_t N_col,
			const vStr* Sa_colNames, const vStr* Sa_rowNames, const double* Rp_missing);
/* A list of rows, its length as the row count */
void	exportMatrix(cSink* Cp_out, const std::vector<double*>& Xa_rows, uint32_t N_col,
			const vStr* Sa_colNames, const vStr* Sa_rowNames, uint32_t N_prec,
			const double* Rp_missing);
void	exportMatrix(cSink* Cp_out, const std::vector<double*>& Xa_rows, uint32_t N_col);
/* The count argument is not used */
void	exportMatrix(cSink* Cp_out, const std::vector<double*>& Xa_rows, uint32_t N_unused,
			uint32_t N_col);
/* Floats, widened to double before formatting and comparing */
void	exportMatrix(cSink* Cp_out, float** Ra_mat, uint32_t N_row, uint32_t N_col,
			const vStr* Sa_colNames, const vStr* Sa_rowNames, uint32_t N_prec,
			const double* Rp_missing);
void	exportMatrix(cSink* Cp_out, float** Ra_mat, uint32_t N_row, uint32_t N_col);
/* Float rows a source gives in row order, without names or a missing
 * value: H_row(i) is asked for row i once, and its row is read before
 * row i + 1 is asked (rows made a block at a time) */
void	exportMatrix(cSink* Cp_out, uint32_t N_row, uint32_t N_col, uint32_t N_prec,
			const std::function<const float*(uint32_t)>& H_row);
/* Genotype-style codes: "%d\t", -9 written "NA\t" */
void	exportMatrix(cSink* Cp_out, int8_t** Na_mat, uint32_t N_row, uint32_t N_col);
/* A list of float rows; header of every name given; -9 written "NA\t" */
void	exportMatrix(cSink* Cp_out, const std::vector<float*>& Xa_rows, uint32_t N_col,
			const vStr* Sa_colNames);

/* ---- special shapes ---- */
/* Lower-triangle rows written as the full square */
void	exportSymMat(cSink* Cp_out, double** Ra_mat, uint32_t N_sz,
			const vStr* Sa_colNames = NULL, const vStr* Sa_rowNames = NULL, uint32_t N_prec = 0);
/* Compressed rows (values, row-end offsets, column indices) */
void	exportSpsMat(cSink* Cp_out, const double* Ra_val, uint32_t N_row, uint32_t N_col,
			const uint32_t* Na_rowEnd, const uint32_t* Na_colIdx,
			const vStr* Sa_colNames = NULL, uint32_t N_prec = 0);
/* One n x n block repeated rep times along the diagonal */
void	exportBlkMat(cSink* Cp_out, double** Ra_blk, uint32_t N_sz, uint32_t N_rep,
			uint32_t N_prec = 0);
/* The same; the names are ignored (with a notice) */
void	exportBlkMat(cSink* Cp_out, double** Ra_blk, uint32_t N_sz, uint32_t N_rep,
			const vStr* Sa_colNames, uint32_t N_prec);
/* A diagonal given by its n values */
void	exportDiagMat(cSink* Cp_out, const double* Ra_diag, uint32_t N_sz,
			uint32_t N_prec = 0);
void	exportDiagMat(cSink* Cp_out, const double* Ra_diag, uint32_t N_sz,
			const vStr* Sa_colNames, uint32_t N_prec);
/* The identity of order n */
void	exportIdtMat(cSink* Cp_out, uint32_t N_sz, const vStr* Sa_colNames = NULL,
			const vStr* Sa_rowNames = NULL);
/* The n x n matrix of one repeated value */
void	exportValMat(double R_val, cSink* Cp_out, uint32_t N_sz,
			const vStr* Sa_colNames = NULL);

} // namespace PRAXEL

#endif
