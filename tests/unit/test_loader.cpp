// Numeric matrix files and variant lists.
#include <gtest/gtest.h>
#include "input/loader.h"
#include "utils/chrom.h"
#include "utils/memmgr.h"

#include <fstream>
#include <map>
#include <zlib.h>

using namespace PRAXEL;

// The stream is closed when the function returns, so the data is on disk before a reader opens the
// path. Binary mode keeps the CRLF cases as written. A name used again replaces the earlier file.
static std::string tmpFile(const char* S_name, const std::string& S_data)
{
	std::string S_path = std::string(testing::TempDir()) + "korvan_loader_" + S_name;
	std::ofstream H(S_path, std::ios::binary);
	H << S_data;
	return S_path;
}

TEST(MatrixFile, ShapesValuesAndMissing)
{
	// Each case gives the text, the expected rows and columns, and the values row by row. NA is
	// read as -9, and blank lines at the end add no rows.
	struct { const char* name; std::string text; uint32_t r, c; std::vector<double> v; } Xa[] = {
		{ "two rows", "1 2 3\n4 5 6\n\n", 2, 3, { 1, 2, 3, 4, 5, 6 } },
		{ "NA is missing", "1\tNA\n-2.5e1 0\n", 2, 2, { 1, -9, -25, 0 } },
		{ "indented, CRLF", "  1 2\r\n  3 4\r\n", 2, 2, { 1, 2, 3, 4 } },
		{ "one column", "7\n8\n", 2, 1, { 7, 8 } },
		{ "no final newline", "1 2\n3 4", 2, 2, { 1, 2, 3, 4 } },
		{ "trailing blank lines", "5\n\n\n \n", 1, 1, { 5 } },
	};
	for (auto& x : Xa) {
		std::string S_path = tmpFile("m.txt", x.text);
		uint32_t R = 0, C = 0;
		double** Ra = makeMatrixSSE(S_path.c_str(), &R, &C);
		ASSERT_EQ(R, x.r) << x.name;
		ASSERT_EQ(C, x.c) << x.name;
		std::vector<double> Va;
		for (uint32_t i = 0; i < R; i++) {
			// Each row must start on a 16-byte boundary, as aligned SSE loads require.
			EXPECT_EQ((uintptr_t)Ra[i] & 15, 0u);
			for (uint32_t j = 0; j < C; j++) Va.push_back(Ra[i][j]);
		}
		EXPECT_EQ(Va, x.v) << x.name;
		deallocMatrix(Ra, R, (void*)1);
		// The same file goes through the other reader as well, for which only the first value is
		// compared.
		Ra = makeMatrix(S_path.c_str(), &R, &C);
		EXPECT_EQ(Ra[0][0], x.v[0]);
		deallocMatrix(Ra, R, (void*)1);
	}
	/* A line far longer than the first one */
	std::string S_long = "1 2\n";
	std::string S_row;
	// Builds a line of 10002 characters after a first line of three, so a line buffer sized from
	// the first line would be too short.
	for (int i = 0; i < 2; i++) S_row += std::string(5000, ' ') + "3";
	std::string S_path = tmpFile("long.txt", S_long + S_row + "\n");
	uint32_t R, C;
	double** Ra = makeMatrixSSE(S_path.c_str(), &R, &C);
	EXPECT_EQ(R, 2u);
	EXPECT_EQ(Ra[1][1], 3.0);
	deallocMatrix(Ra, R, (void*)1);
	/* Counts are optional */
	Ra = makeMatrixSSE(S_path.c_str());
	// No counts were returned, so the number of rows known from the file is given directly.
	deallocMatrix(Ra, 2, (void*)1);
}

TEST(MatrixFile, LowerTriangle)
{
	// The file holds the full matrix, but only the part up to the diagonal is kept: element (0,2)
	// reads 3 in the file and stays 0 in the result.
	std::string S_path = tmpFile("sym.txt", "1 2 3\n2 4 5\n3 5 NA\n");
	uint32_t N = 0;
	double** Ra = makeSymMatSSE(S_path.c_str(), &N);
	ASSERT_EQ(N, 3u);
	EXPECT_EQ(Ra[0][0], 1.0);
	EXPECT_EQ(Ra[1][0], 2.0); EXPECT_EQ(Ra[1][1], 4.0);
	EXPECT_EQ(Ra[2][0], 3.0); EXPECT_EQ(Ra[2][1], 5.0); EXPECT_EQ(Ra[2][2], -9.0);
	EXPECT_EQ(Ra[0][2], 0.0);
	deallocMatrix(Ra, N, (void*)1);
}

TEST(MatrixFileDeath, MalformedFiles)
{
	struct { const char* name; std::string text; const char* msg; } Xa[] = {
		{ "wrong count", "1 2 3\n4 5 6 7\n", "Count does not match at 2 line\\[4 get, 3 Expected\\]" },
		{ "not a number", "1 2\n3 x4\n",
			"Invalid value \\[x4\\] at line \\[2\\] column \\[2\\] of matrix file" },
		{ "trailing text", "1 2e\n", "Invalid value \\[2e\\] at line \\[1\\] column \\[2\\]" },
		/* numbers no double holds, and the texts of the non-finite ones */
		{ "overflow", "1 2\n1e999 4\n", "Invalid value \\[1e999\\] at line \\[2\\] column \\[1\\]" },
		{ "infinite", "1 -inf\n", "Invalid value \\[-inf\\] at line \\[1\\] column \\[2\\]" },
		{ "nan", "nan 2\n", "Invalid value \\[nan\\] at line \\[1\\] column \\[1\\]" },
		{ "empty", "", "Failed to read matrix content, maybe this file is empty\\?" },
		{ "empty first line", "\n1 2\n", "Failed to read matrix content" },
		{ "rows after blank", "1\n\n2\n",
			"Line \\[3\\] of matrix file \\[.*\\] follows the blank line" },
	};
	for (auto& x : Xa) {
		std::string S_path = tmpFile("bad.txt", x.text);
		// The read runs in a child process, which lets the loop go on after the fatal exit and
		// reuse the same file name.
		EXPECT_EXIT(makeMatrixSSE(S_path.c_str()), ::testing::ExitedWithCode(1), x.msg) << x.name;
	}
	EXPECT_EXIT(makeMatrixSSE("/nonexistent/m.txt"), ::testing::ExitedWithCode(1),
		"Can't open matrix file \\[/nonexistent/m.txt\\]");
	// makeMatrix words its failures differently from makeMatrixSSE, so both messages for a file
	// that does not exist are pinned.
	EXPECT_EXIT(makeMatrix("/nonexistent/m.txt", NULL, NULL), ::testing::ExitedWithCode(1),
		"Failed to open \\[source matrix\\] file \\[/nonexistent/m.txt\\]");
	std::string S_empty = tmpFile("empty.txt", "");
	EXPECT_EXIT(makeMatrix(S_empty.c_str(), NULL, NULL), ::testing::ExitedWithCode(1),
		"NULL_FILEWITHDESC\n-+\n\\[source matrix\\] file \\[.*empty.txt\\] have no contents");
	std::string S_short = tmpFile("symshort.txt", "1 2\n3\n");
	EXPECT_EXIT(makeSymMatSSE(S_short.c_str(), NULL), ::testing::ExitedWithCode(1),
		"Line \\[2\\] of matrix file \\[.*\\] has \\[1\\] values, \\[2\\] expected");
}

TEST(MatrixFile, CompareWritesDifferences)
{
	std::string S_path = tmpFile("cmp.txt", "1 2\n3 4\n");
	double** Ra = _sseMatrix(2, 2);
	// Only element (0,1) differs from the file: 2.5 against 2 gives the single 0.5 in the printed
	// table.
	Ra[0][0] = 1; Ra[0][1] = 2.5; Ra[1][0] = 3; Ra[1][1] = 4;
	testing::internal::CaptureStdout();
	compareMatrix(Ra, 2, 2, S_path.c_str(), "T");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nT\n0\t0.5\t\n0\t0\t\n");
	// Against an all-zero matrix the differences are the values themselves: 1 + 2.5 + 3 + 4 =
	// 10.5, and 10.5 / 4 = 2.625.
	double** Rb = _sseEmptyMatrix(2, 2);
	std::string S_out = tmpFile("diff.txt", "");
	testing::internal::CaptureStdout();
	compareMatrix(Ra, 2, 2, Rb, S_out.c_str());
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error sum : 10.5\nError mean : 2.625\n");
	std::ifstream H(S_out);
	std::string S_all((std::istreambuf_iterator<char>(H)), std::istreambuf_iterator<char>());
	// This overload prints the totals to stdout and writes the single cells to the file, each with
	// its zero-based row and column.
	EXPECT_EQ(S_all, "1(0,0)\t2.5(0,1)\t\n3(1,0)\t4(1,1)\t\n");
	deallocMatrix(Ra, 2, (void*)1);
	deallocMatrix(Rb, 2, (void*)1);
}

TEST(MarkerList, FileFormsAndCommaList)
{
	// With a first line that starts with "chr" in any case, the names come from the second column;
	// otherwise they come from the first. Blank lines are skipped in the form without a header,
	// and a repeated name is kept once by the set.
	struct { const char* name; std::string text; std::vector<std::string> names; } Xa[] = {
		{ "header", "chr bp\n1 rs1\n2 rs2\n", { "rs1", "rs2" } },
		{ "header any case", "Chr\tpos\n1 rs5\n", { "rs5" } },
		{ "two columns", "rs1 10\nrs2 20\n\nrs3\n", { "rs1", "rs2", "rs3" } },
		{ "one column", "rs9\nrs9\n", { "rs9" } },
	};
	for (auto& x : Xa) {
		std::string S_path = tmpFile("list.txt", x.text);
		std::unordered_set<std::string> Xs;
		EXPECT_TRUE(fetchMarkerList(S_path.c_str(), Xs, "Variant list")) << x.name;
		EXPECT_EQ(Xs, std::unordered_set<std::string>(x.names.begin(), x.names.end())) << x.name;
	}
	std::unordered_set<std::string> Xs;
	// No file has this name, so the text itself is split at the commas.
	EXPECT_TRUE(fetchMarkerList("rs1,rs2", Xs, "Variant list"));
	EXPECT_EQ(Xs, (std::unordered_set<std::string>{ "rs1", "rs2" }));
	std::string S_empty = tmpFile("elist.txt", "");
	// An empty file is reported through the return value, not by a fatal exit.
	EXPECT_FALSE(fetchMarkerList(S_empty.c_str(), Xs, "Variant list"));

	/* Ordered form: blank lines give empty names; a file is required */
	std::string S_path = tmpFile("olist.txt", "rs2\n\nrs1\n");
	std::vector<std::string> Sa;
	EXPECT_TRUE(fetchMarkerList(S_path.c_str(), Sa, "Variant list"));
	EXPECT_EQ(Sa, (std::vector<std::string>{ "rs2", "", "rs1" }));
	// The vector form has no comma list to fall back on, so a name that is not a file makes it
	// return false.
	EXPECT_FALSE(fetchMarkerList("rs1,rs2", Sa, "Variant list"));

	/* Gzip-compressed list */
	gzFile H = gzopen((std::string(testing::TempDir()) + "korvan_loader_list.gz").c_str(), "wb");
	gzputs(H, "rs7\nrs8\n");
	gzclose(H);
	// The set still holds names from the comma list, which would spoil the comparison below.
	Xs.clear();
	EXPECT_TRUE(fetchMarkerList((std::string(testing::TempDir()) + "korvan_loader_list.gz").c_str(),
		Xs, "Variant list"));
	EXPECT_EQ(Xs, (std::unordered_set<std::string>{ "rs7", "rs8" }));
}

TEST(MarkerList, LookupInChromosomeMaps)
{
	// Must come before the lookup, which goes through one map per chromosome code of the chosen
	// layout.
	setChrLayout("human");
	// One map for each of the codes 0 to 26, the highest of which is used below.
	std::vector<std::map<std::string, uint32_t>> Xa(27);
	Xa[1]["rs1"] = 10;
	Xa[23]["rsX"] = 20;
	Xa[26]["rsM"] = 30;
	Xa[0]["rs1"] = 99;		/* code 0 is searched first */
	std::string S_path = tmpFile("mlist.txt", "rsM\nrs1\nnone\nrsX\n");
	std::vector<uint32_t> Na;
	EXPECT_TRUE(fetchMarkerList(Xa.data(), S_path.c_str(), Na, "Variant list"));
	// The positions follow the order of the list, not of the chromosomes. The unknown name is
	// dropped without an error, and rs1 gives 99 from code 0 instead of 10 from code 1.
	EXPECT_EQ(Na, (std::vector<uint32_t>{ 30, 99, 20 }));
}

TEST(MarkerListDeath, HeaderFormNeedsTwoColumns)
{
	// The blank last line has no second column to take a name from. In this form that is fatal,
	// whereas lists without a header skip blank lines.
	std::string S_path = tmpFile("hbad.txt", "CHR BP\n1 rs1\n\n");
	std::unordered_set<std::string> Xs;
	EXPECT_EXIT(fetchMarkerList(S_path.c_str(), Xs, "Variant list"), ::testing::ExitedWithCode(1),
		"Null pointer given to make string in function \\[\\]");
}
