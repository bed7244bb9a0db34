// Matrix writers: the exact text of every writer's file, the notices and the
// name-length checks.
#include <gtest/gtest.h>
#include "childrun.h"

#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "global/common.h"
#include "global/option.h"
#include "output/exporter.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

using namespace PRAXEL;

namespace {

// Empty until prefix() first runs, then shared by the tests of this process, so a writer name used
// twice refers to the same file.
std::string S_dir;

/* A fresh output prefix under a temporary directory */
std::string prefix()
{
	if (S_dir.empty()) {
		// mkdtemp writes the final name into its argument, so this must be a writable array and
		// not a string literal.
		char S_tmpl[] = "/tmp/korvan_mw_XXXXXX";
		S_dir = mkdtemp(S_tmpl);
	}
	return S_dir + "/res";
}

// A file that cannot be opened gives "<missing>", which keeps it apart from the empty file that
// the 0 x 0 export must leave behind.
std::string slurp(const std::string& S_name)
{
	FILE* H = fopen((prefix() + "." + S_name).c_str(), "r");
	if (!H) return "<missing>";
	std::string S;
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), H)) > 0) S.append(buf, n);
	fclose(H);
	return S;
}

double** rows(const std::vector<std::vector<double>>& Xa)
{
	// The first row sets the column count, so no later row may be longer. The callers build these
	// matrices inside the child and leave them to its exit.
	double** M = _sseMatrix((uint32_t)Xa.size(), Xa.empty() ? 0 : (uint32_t)Xa[0].size());
	for (size_t i = 0; i < Xa.size(); i++) for (size_t j = 0; j < Xa[i].size(); j++) M[i][j] = Xa[i][j];
	return M;
}

/* Runs the writer in a child with the prefix set; returns its stderr */
std::string run(const std::function<void()>& H_fn, int N_status = 0)
{
	// The directory has to be made here in the parent. If prefix() first ran in the child, S_dir
	// would change there alone and slurp() would look in another directory. S_pfx also has to
	// outlive the child's run, because S_out points into its buffer.
	std::string S_pfx = prefix();
	xChildResult X = runChild([&] {
		OPTION()->S_out = (char*)S_pfx.c_str();
		H_fn();
	});
	EXPECT_EQ(X.N_status, N_status) << X.S_err;
	return X.S_err;
}

} // namespace

TEST(MatWriter, GeneralWriter)
{
	const double R_na = -9;
	std::string S_err = run([&] {
		double** M = rows({ { 1, -9 }, { 0.5, 3 } });
		exportMatrix(cExporter::summon("m"), M, 2, 2, NULL, NULL, 0, &R_na);
	});
	// Every cell is followed by a tab, the last one in the row included.
	EXPECT_EQ(slurp("m"), "1\tNA\t\n0.5\t3\t\n");
	EXPECT_NE(S_err.find("Export matrix [" + prefix() + ".m] [2 * 2]"), std::string::npos) << S_err;
	EXPECT_NE(S_err.find("OUTPUT"), std::string::npos);

	run([] {
		double** M = rows({ { 0.5, KORVAN_NAN } });
		double R_nan = KORVAN_NAN;
		// The 3 asks for scientific notation with three decimals, so 0.5 becomes 5.000e-01; the 0
		// used above gives the short form.
		exportMatrix(cExporter::summon("p3"), M, 1, 2, NULL, NULL, 3, &R_nan);
	});
	/* NaN never equals the missing value, but is written NA as every
	 * value that is not finite */
	EXPECT_EQ(slurp("p3"), "5.000e-01\tNA\t\n");

	run([] {
		vStr Sa_col = { "a", "b" }, Sa_row = { "r1", "r2" };
		double** M = rows({ { 1, 2 }, { 3, 4 } });
		exportMatrix(cExporter::summon("named"), M, 2, 2, &Sa_col, &Sa_row, 0, NULL);
		exportMatrix(cExporter::summon("colonly"), M, 2, 2, &Sa_col);
		exportMatrix(cExporter::summon("empty"), M, 0, 0);
		// Zero columns take no names from Sa_col, which leaves just the line end of the header.
		exportMatrix(cExporter::summon("emptyhdr"), M, 0, 0, &Sa_col);
		// The rows are listed in reverse, so the file shows that the list order decides the
		// output.
		std::vector<double*> Xa = { M[1], M[0] };
		exportMatrix(cExporter::summon("list"), Xa, 2);
		// The 99 leaves no trace in the file: the text must equal that of the call above, with the
		// two rows in the list.
		exportMatrix(cExporter::summon("list2"), Xa, 99, 2);
	});
	EXPECT_EQ(slurp("named"), "a\tb\t\nr1\t1\t2\t\nr2\t3\t4\t\n");
	EXPECT_EQ(slurp("colonly"), "a\tb\t\n1\t2\t\n3\t4\t\n");
	EXPECT_EQ(slurp("empty"), "");
	EXPECT_EQ(slurp("emptyhdr"), "\n");
	EXPECT_EQ(slurp("list"), "3\t4\t\n1\t2\t\n");
	EXPECT_EQ(slurp("list2"), slurp("list"));

	S_err = run([] {
		float Ra_r0[2] = { 1.5f, -9.0f }, Ra_r1[2] = { 2.0f, 0.25f };
		float* Ra_rows[2] = { Ra_r0, Ra_r1 };
		// No missing value is passed, so -9 is printed as a number; the next export passes one and
		// gets NA.
		exportMatrix(cExporter::summon("f"), Ra_rows, 2, 2);
		double R_na = -9;
		exportMatrix(cExporter::summon("fna"), Ra_rows, 2, 2, NULL, NULL, 0, &R_na);
		vStr Sa = { "x", "y", "z" };
		std::vector<float*> Xa = { Ra_r1, Ra_r0 };
		exportMatrix(cExporter::summon("flist"), Xa, 2, &Sa);
		int8_t Na_g0[3] = { 0, 1, -9 }, Na_g1[3] = { 2, 2, 0 };
		int8_t* Na_g[2] = { Na_g0, Na_g1 };
		exportMatrix(cExporter::summon("geno"), Na_g, 2, 3);
	});
	EXPECT_EQ(slurp("f"), "1.5\t-9\t\n2\t0.25\t\n");
	EXPECT_EQ(slurp("fna"), "1.5\tNA\t\n2\t0.25\t\n");
	// The float list form writes -9 as NA without being given a missing value, and it prints all
	// three names over two columns.
	EXPECT_EQ(slurp("flist"), "x\ty\tz\t\n2\t0.25\t\n1.5\tNA\t\n");
	// Genotypes of type int8_t also turn -9 into NA with no argument for it, and their notice puts
	// the size in round brackets.
	EXPECT_EQ(slurp("geno"), "0\t1\tNA\t\n2\t2\t0\t\n");
	EXPECT_NE(S_err.find("Export matrix [" + prefix() + ".geno] (2 * 3)"), std::string::npos);
}

TEST(MatWriter, SpecialShapes)
{
	std::string S_err = run([] {
		double** S = _sseSymMat(3);
		// Six different values show where each cell comes from: the first line, 1 2 4, is read
		// down column 0 as S[0][0], S[1][0], S[2][0].
		S[0][0] = 1; S[1][0] = 2; S[1][1] = 3; S[2][0] = 4; S[2][1] = 5; S[2][2] = 6;
		exportSymMat(cExporter::summon("sym"), S, 3);
		vStr Sa = { "a", "b", "c" };
		exportSymMat(cExporter::summon("symn"), S, 3, &Sa, &Sa, 2);
		/* 2 x 3 sparse: row 0 empty, row 1 holds 7 in column 1 */
		const double Ra_v[1] = { 7 };
		// Na_end holds the running end of each row in the value array: row 0 ends at 0 and is
		// empty, and row 1 covers value 0, placed in column 1.
		const uint32_t Na_end[2] = { 0, 1 }, Na_col[1] = { 1 };
		exportSpsMat(cExporter::summon("sps"), Ra_v, 2, 3, Na_end, Na_col);
		double** B = _sseMatrix(1, 1);
		B[0][0] = 5;
		// The 1 x 1 block is repeated twice along the diagonal, which gives a 2 x 2 file with
		// zeros elsewhere.
		exportBlkMat(cExporter::summon("blk"), B, 1, 2);
		exportBlkMat(cExporter::summon("blkn"), B, 1, 2, &Sa, 0);
		const double Ra_d[2] = { 2, 3 };
		exportDiagMat(cExporter::summon("diag"), Ra_d, 2);
		vStr Sa2 = { "p", "q" };
		exportDiagMat(cExporter::summon("diagn"), Ra_d, 2, &Sa2, 0);
		exportIdtMat(cExporter::summon("idt"), 2);
		exportIdtMat(cExporter::summon("idtn"), 2, &Sa2, &Sa2);
		exportValMat(0.5, cExporter::summon("val"), 2, &Sa2);
	});
	EXPECT_EQ(slurp("sym"), "1\t2\t4\t\n2\t3\t5\t\n4\t5\t6\t\n");
	// A row name is followed by a space, while the cells and the column names end in tabs.
	EXPECT_EQ(slurp("symn"), "a\tb\tc\t\na 1.00e+00\t2.00e+00\t4.00e+00\t\n"
		"b 2.00e+00\t3.00e+00\t5.00e+00\t\nc 4.00e+00\t5.00e+00\t6.00e+00\t\n");
	EXPECT_NE(S_err.find("Export symmetric matrix [" + prefix() + ".sym] [3]"), std::string::npos);
	EXPECT_EQ(slurp("sps"), "0\t0\t0\t\n0\t7\t0\t\n");
	EXPECT_NE(S_err.find("Export sparse matrix [" + prefix() + ".sps] [2 * 3]"), std::string::npos);
	// The separators are mixed, with a tab after a block value and a space after a filling zero,
	// and the comparison is exact on both.
	EXPECT_EQ(slurp("blk"), "5\t0 \n0 5\t\n");
	EXPECT_EQ(slurp("blkn"), slurp("blk"));
	EXPECT_NE(S_err.find("Export block matrix [" + prefix() + ".blk] [1*2 * 1*2]"), std::string::npos);
	EXPECT_NE(S_err.find("colNames will be ignored"), std::string::npos);
	EXPECT_EQ(slurp("diag"), "2\t0 \n0 3\t\n");
	EXPECT_EQ(slurp("diagn"), "p\tq\t\n2\t0 \n0 3\t\n");
	EXPECT_EQ(slurp("idt"), "1 0 \n0 1 \n");
	EXPECT_EQ(slurp("idtn"), "p\tq\t\np 1 0 \nq 0 1 \n");
	EXPECT_EQ(slurp("val"), "p\tq\t\n0.5 0.5 \n0.5 0.5 \n");
}

TEST(MatWriter, NameLengthChecks)
{
	vStr Sa3 = { "a", "b", "c" }, Sa1 = { "a" };
	const double Ra_d[2] = { 1, 2 };
	// The first three writers refuse a list of any other length, here 3 names for 2 columns. The
	// last two object to a list that is too short, so they are given a single name.
	struct { int N_form; const char* S_msg; } Xa[] = {
		{ 0, "Column names given but length[3] is not expected[2]" },
		{ 1, "Column names given but length[3] is not expected[2]" },
		{ 2, "Column names given but length[3] is not expected[2]" },
		{ 3, "Names given but length[1] is less than expected[2]" },
		{ 4, "Names given but length[1] is less than expected[2]" },
	};
	for (auto& C : Xa) {
		std::string S_err = run([&] {
			double** M = rows({ { 1, 2 }, { 3, 4 } });
			switch (C.N_form) {
			case 0: exportDiagMat(cExporter::summon("x"), Ra_d, 2, &Sa3, 0); break;
			case 1: exportIdtMat(cExporter::summon("x"), 2, &Sa3); break;
			case 2: exportValMat(1.0, cExporter::summon("x"), 2, &Sa3); break;
			case 3: exportMatrix(cExporter::summon("x"), M, 2, 2, &Sa1); break;
			// The column names are NULL, so the message must come from the row names.
			case 4: exportSymMat(cExporter::summon("x"), M, 2, NULL, &Sa1); break;
			}
		}, 1);
		EXPECT_NE(S_err.find(C.S_msg), std::string::npos) << S_err;
	}
}

TEST(MatWriter, GzipUnderGz)
{
	run([] {
		// Set inside the child, so the other tests keep writing plain text.
		OPTION()->B_gz = 1;
		double** M = rows({ { 1, 2 } });
		exportMatrix(cExporter::summon("gz"), M, 1, 2);
	});
	FILE* H = fopen((prefix() + ".gz").c_str(), "rb");
	ASSERT_NE(H, nullptr);
	// Starting from zeros means a short read cannot match the two bytes expected below.
	unsigned char Ba[2] = { 0, 0 };
	EXPECT_EQ(fread(Ba, 1, 2, H), 2u);
	fclose(H);
	// 0x1f 0x8b is the signature that opens every gzip stream, so this shows the file is
	// compressed without unpacking it.
	EXPECT_EQ(Ba[0], 0x1f);
	EXPECT_EQ(Ba[1], 0x8b);
}
