// Numeric matrix files and variant lists.
#include "input/loader.h"
#include "input/stream.h"
#include "global/common.h"
#include "utils/outsink.h"
#include "utils/chrom.h"
#include "utils/memmgr.h"
#include "utils/util.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace PRAXEL {

// Turns text files into numeric matrices and variant-name lists. The matrix loaders share one
// two-pass reader: the first pass counts rows and columns, then the file is rewound and its tokens
// are converted into a matrix allocated once. One comparison loads its second matrix through that
// reader, the other takes both from memory. A list argument is tried as a file first, and the set
// form falls back to reading it as the list itself. The chromosome code count serves the template
// in the header, which searches one map per code.
int32_t chrCodeCount()
{
	return getChrLayout().N_chr;
}

/* Tokens of one line (in place) */
static void lineTokens(char* S_line, std::vector<char*>& Sa_tok)
{
	// The tokens point into the line buffer, so they hold only until the next line is read into
	// it.
	Sa_tok.clear();
	char* a = S_line;
	char* b = a;
	while (b) {
		a = b;
		_getString(&a, &b, "");
		// Empty tokens are dropped, so a blank line yields an empty vector, which the matrix
		// reader takes as the end of the matrix.
		if (*a) Sa_tok.push_back(a);
	}
}

/* A matrix token: "NA" is -9; anything else must be wholly a finite number
 * ("inf", "nan" and "1e999" are none) */
static double matrixValue(const char* S_tok, const char* S_path, uint64_t N_line,
	size_t N_col)
{
	if (!strcmp(S_tok, "NA")) return KORVAN_NA_REAL;
	char* Sp_end = NULL;
	errno = 0;
	double R_v = strtod(S_tok, &Sp_end);
	// Text left after the number is refused too: "1.5x" stops at the x. The column counts from 0
	// here, hence the +1 in the message.
	if (Sp_end == S_tok || *Sp_end || !std::isfinite(R_v))
		__halt("makeMatrixSSE", "Invalid value [%s] at line [%llu] column [%zu] of matrix "
			"file [%s]", S_tok, (unsigned long long)N_line, N_col + 1, S_path);
	return R_v;
}

enum xMatKind { MAT_SSE, MAT_PLAIN, MAT_SYM };

static double** readMatrix(const char* S_path, uint32_t* Np_row, uint32_t* Np_col,
	xMatKind X_kind)
{
	const char* S_desc = X_kind == MAT_PLAIN ? "source matrix" : NULL;
	cStrFile C(S_path, S_desc, 1);
	if (C.isFailed()) {
		if (X_kind == MAT_PLAIN)
			__halt_format("makeMatrix", FAIL_OPEN_FILEWITHDESC, S_desc, S_path);
		__halt("makeMatrixSSE", "Can't open matrix file [%s]", S_path);
	}
	char* S_buf = NULL;
	uint32_t N_cap = 0;
	std::vector<char*> Sa_tok;

	/* Pass 1: the first line's token count and the number of rows */
	if (!C.gets(&S_buf, &N_cap) || (lineTokens(S_buf, Sa_tok), Sa_tok.empty())) {
		free(S_buf);
		if (X_kind == MAT_PLAIN)
			__halt_format("makeMatrix", NULL_FILEWITHDESC, S_desc, S_path);
		__halt("makeMatrixSSE", "Failed to read matrix content, maybe this file is empty?");
	}
	// The first line alone fixes the row width; other lines are checked against it in the second
	// pass.
	size_t N_col = Sa_tok.size();
	uint32_t N_row = 1;
	bool B_ended = false;
	while (C.gets(&S_buf, &N_cap)) {
		lineTokens(S_buf, Sa_tok);
		// Reading goes on past the blank line instead of stopping, so that a later non-blank line
		// is caught; further blank lines are accepted.
		if (Sa_tok.empty()) { B_ended = true; continue; }
		if (B_ended)
			__halt("makeMatrixSSE", "Line [%llu] of matrix file [%s] follows the blank line "
				"that ends the matrix", (unsigned long long)C.lineNo(), S_path);
		N_row++;
	}
	if (X_kind == MAT_PLAIN) __notice(0, "makeMatrix", "[%d*%d matrix]\n", (int)N_row, (int)N_col);

	// The symmetric form writes only i+1 cells of row i, so the cells above the diagonal keep what
	// the allocator put there. The other forms write every cell.
	double** Ra_ret = X_kind == MAT_SYM ? _sseEmptyMatrix(N_row, (uint32_t)N_col) :
		_sseMatrix(N_row, (uint32_t)N_col);
	C.rewind();
	// Exactly the counted rows are read again, so this loop never reaches the closing blank line.
	for (uint32_t i = 0; i < N_row; i++) {
		C.gets(&S_buf, &N_cap);
		lineTokens(S_buf, Sa_tok);
		uint64_t N_line = C.lineNo();
		if (X_kind == MAT_SYM) {
			// Row i writes columns 0 to i, so i must stay below the row width. A bare triangle "1"
			// then "2 3" has width 1 and halts at its second line. Tokens past the diagonal are
			// neither converted nor checked.
			if (Sa_tok.size() < (size_t)i + 1 || i >= N_col)
				__halt("makeSymMatSSE", "Line [%llu] of matrix file [%s] has [%zu] values, "
					"[%u] expected at least", (unsigned long long)N_line, S_path,
					Sa_tok.size(), i + 1);
			for (uint32_t j = 0; j <= i; j++)
				Ra_ret[i][j] = matrixValue(Sa_tok[j], S_path, N_line, j);
			continue;
		}
		if (Sa_tok.size() != N_col)
			__halt("makeMatrixSSE", "Count does not match at %d line[%d get, %d Expected]",
				(int)N_line, (int)Sa_tok.size(), (int)N_col);
		for (size_t j = 0; j < N_col; j++)
			Ra_ret[i][j] = matrixValue(Sa_tok[j], S_path, N_line, j);
	}
	free(S_buf);
	if (Np_row) *Np_row = N_row;
	if (Np_col) *Np_col = (uint32_t)N_col;
	return Ra_ret;
}

double** makeMatrixSSE(const char* S_path, uint32_t* Np_row, uint32_t* Np_col)
{
	return readMatrix(S_path, Np_row, Np_col, MAT_SSE);
}

double** makeMatrix(const char* S_path, uint32_t* Np_row, uint32_t* Np_col)
{
	return readMatrix(S_path, Np_row, Np_col, MAT_PLAIN);
}

double** makeSymMatSSE(const char* S_path, uint32_t* Np_order)
{
	return readMatrix(S_path, Np_order, NULL, MAT_SYM);
}

void compareMatrix(double** Ra_mat, uint32_t N_row, uint32_t N_col, const char* S_path,
	const char* S_title)
{
	uint32_t N_fr = 0, N_fc = 0;
	double** Ra_file = makeMatrix(S_path, &N_fr, &N_fc);
	if (N_fr != N_row)
		__halt("compareMatrix", "Unmatch row [mem %d, file %d]", (int)N_row, (int)N_fr);
	if (N_fc != N_col)
		__halt("compareMatrix", "Unmatch column [mem %d, file %d]", (int)N_col, (int)N_fc);
	if (S_title) printf("\n%s\n", S_title);
	for (uint32_t i = 0; i < N_row; i++) {
		for (uint32_t j = 0; j < N_col; j++) printf("%g\t", Ra_mat[i][j] - Ra_file[i][j]);
		printf("\n");
	}
	deallocMatrix(Ra_file, N_fr, (void*)1);
}

void compareMatrix(double** Ra_a, uint32_t N_row, uint32_t N_col, double** Ra_b,
	const char* S_path)
{
	/* Through an output sink: complete or absent, never over an input */
	cSink* Cp_out = openSinkPath(S_path);
	// The differences are summed with their signs, so +1 and -1 cancel to 0 although both cells
	// are written out.
	double R_sum = 0.0;
	for (uint32_t i = 0; i < N_row; i++) {
		for (uint32_t j = 0; j < N_col; j++) {
			double R_d = Ra_a[i][j] - Ra_b[i][j];
			R_sum += R_d;
			if (R_d != 0.0) Cp_out->fmt("%g(%d,%d)\t", R_d, (int)i, (int)j);
		}
		Cp_out->put("\n");
	}
	delete Cp_out;
	printf("Error sum : %g\n", R_sum);
	// The mean is over all cells, equal ones included. Multiplying as doubles keeps a count such
	// as 100000 x 100000 from wrapping in 32 bits.
	printf("Error mean : %g\n", R_sum / ((double)N_row * (double)N_col));
}

/* The names of an open variant-list stream; false when it is empty */
static bool readMarkerLines(cStrFile& C, bool B_keepBlank, std::vector<std::string>& Sa_out)
{
	char* S_buf = NULL;
	uint32_t N_cap = 0;
	if (!C.gets(&S_buf, &N_cap)) {
		free(S_buf);
		return false;
	}
	char* a = S_buf;
	char* b = NULL;
	_getString(&a, &b, "");
	// Only the first line can be a header, and it is not stored as a name. With "CHR SNP" then "1
	// rs5", the list is just "rs5".
	bool B_header = !strcasecmp(a, "CHR");
	if (!B_header) {
		if (*a || B_keepBlank) Sa_out.emplace_back(a);
	}
	while (C.gets(&S_buf, &N_cap)) {
		a = S_buf;
		_getString(&a, &b, "");
		if (B_header) {
			/* The second column; a line without one is fatal */
			a = b;
			_getString(&a, &b, "");
			Sa_out.emplace_back(a);
		} else if (*a || B_keepBlank)
			Sa_out.emplace_back(a);
	}
	free(S_buf);
	return true;
}

bool readMarkerFile(const char* S_path, const char* S_desc, bool B_noHalt,
	bool B_keepBlank, std::vector<std::string>& Sa_out)
{
	cStrFile C(S_path, S_desc, B_noHalt ? 1 : 0);
	// With B_noHalt, a file that fails to open and an empty one both return false.
	if (C.isFailed()) return false;
	return readMarkerLines(C, B_keepBlank, Sa_out);
}

void refuseFolderList(const char* S_val, const char* S_desc)
{
	struct stat X_st;
	if (S_val && stat(S_val, &X_st) == 0 && S_ISDIR(X_st.st_mode))
		__halt("refuseFolderList", "[%s] [%s] is a folder, not a list file: give a list file, "
			"or the list itself with its items joined by commas", S_desc ? S_desc : "List", S_val);
}

bool fetchMarkerList(const char* S_arg, std::unordered_set<std::string>& Xs_out,
	const char* S_desc)
{
	std::vector<std::string> Sa_names;
	cStrFile C(S_arg, S_desc, 1);
	if (C.isFailed()) {
		// This must precede the list reading, or a folder's path would be taken as a variant name.
		refuseFolderList(S_arg, S_desc);
		__notice(0, "fetchMarkerList", "Marker list [%s] looks like not a file, try to get "
			"as list\n", S_arg);
		uint32_t N_cnt = 0;
		char** Sa_list = loadStringValues(S_arg, &N_cnt);
		for (uint32_t i = 0; i < N_cnt; i++) {
			// The set keeps its own copy of the name, so the string can be freed at once; the
			// array itself is released separately with delete[].
			Xs_out.insert(Sa_list[i]);
			free(Sa_list[i]);
		}
		delete [] Sa_list;
		return true;
	}
	if (!readMarkerLines(C, false, Sa_names)) return false;
	// Names join whatever the set already holds, and repeated names collapse into one.
	for (std::string& S : Sa_names) Xs_out.insert(std::move(S));
	return true;
}

bool fetchMarkerList(const char* S_arg, std::vector<std::string>& Sa_out, const char* S_desc)
{
	// Keeping blank lines makes entry k match line k of a file without a header, if the vector
	// starts empty; duplicates stay.
	return readMarkerFile(S_arg, S_desc, true, true, Sa_out);
}

} // namespace PRAXEL
