// Loaders of simple text files: whitespace-separated numeric matrices and
// variant lists.  Files are read through the input streams (plain or gzip,
// "." for standard input, "~" paths) with whole lines of any length.
//
// Matrix files: one row per line up to the first blank line; every line has
// the first line's number of tokens; "NA" is the missing value (-9); any
// other token must be wholly a number, else a fatal error names the file,
// the line and the column.  A non-blank line after the blank line that ends
// the matrix is an error too (no row is ever dropped silently).
#ifndef KORVAN_INPUT_LOADER_H
#define KORVAN_INPUT_LOADER_H

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace PRAXEL {

/* Aligned row-pointer matrix (deallocMatrix with a non-null flag) */
double**	makeMatrixSSE(const char* S_path, uint32_t* Np_row = NULL, uint32_t* Np_col = NULL);
/* As makeMatrixSSE, with the "source matrix" open and empty-file errors and
 * the "[rows*cols matrix]" notice */
double**	makeMatrix(const char* S_path, uint32_t* Np_row, uint32_t* Np_col);
/* Lower triangle of a square text matrix: line i gives its first i+1
 * values, kept in row i (rows as wide as the first line, zero above the
 * diagonal) */
double**	makeSymMatSSE(const char* S_path, uint32_t* Np_order);
/* Prints matrix minus file (read by makeMatrix) row by row on standard
 * output, after an empty line and the title when a title is given */
void		compareMatrix(double** Ra_mat, uint32_t N_row, uint32_t N_col,
				const char* S_path, const char* S_title = NULL);
/* Writes every non-zero a-b as "%g(%d,%d)\t" to S_path and prints the sum
 * and mean of the differences */
void		compareMatrix(double** Ra_a, uint32_t N_row, uint32_t N_col, double** Ra_b,
				const char* S_path);

/* A list option's value that did not open as a file is read as the list
 * itself; one that names a folder is neither, and stops the run saying so
 * (read as a name, it would select nothing without a word) */
void		refuseFolderList(const char* S_val, const char* S_desc);
/* Variant names from a file (first column, or the second after a header
 * whose first token is "CHR" in any case) or, when the argument names no
 * file, from a comma-separated list; false for an empty file */
bool		fetchMarkerList(const char* S_arg, std::unordered_set<std::string>& Xs_out,
				const char* S_desc);
/* As above but the argument must name a file (false otherwise); names are
 * appended in file order, blank lines giving empty names */
bool		fetchMarkerList(const char* S_arg, std::vector<std::string>& Sa_out,
				const char* S_desc);
/* Names of the file looked up in the per-chromosome maps Xa_maps[0] to
 * Xa_maps[number of chromosome codes]; the index found first is appended,
 * names found nowhere are skipped */
template <typename MAP>
bool		fetchMarkerList(const MAP* Xa_maps, const char* S_path,
				std::vector<uint32_t>& Na_out, const char* S_desc);

/* Reads the names of a variant-list file as the set form does (the blank
 * lines kept as empty names when B_keepBlank); false when the file cannot
 * be opened (B_noHalt) or is empty */
bool		readMarkerFile(const char* S_path, const char* S_desc, bool B_noHalt,
				bool B_keepBlank, std::vector<std::string>& Sa_out);
int32_t		chrCodeCount();

template <typename MAP>
bool fetchMarkerList(const MAP* Xa_maps, const char* S_path,
	std::vector<uint32_t>& Na_out, const char* S_desc)
{
	std::vector<std::string> Sa_names;
	if (!readMarkerFile(S_path, S_desc, false, false, Sa_names)) return false;
	int32_t N_chr = chrCodeCount();
	for (const std::string& S_name : Sa_names)
		for (int32_t c = 0; c <= N_chr; c++) {
			auto X_it = Xa_maps[c].find(S_name);
			if (X_it != Xa_maps[c].end()) {
				Na_out.push_back((uint32_t)X_it->second);
				break;
			}
		}
	return true;
}

} // namespace PRAXEL

#endif
