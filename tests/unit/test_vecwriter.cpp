// Vector writers and the file operations of the constant vectors, masks and
// the matrix kinds without general storage: file contents and notices.
#include "outtest.h"

#include "utils/vecwriter.h"
#include "utils/vector.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/idt.h"
#include "utils/matrices/zro.h"
#include "utils/matrices/one.h"
#include "utils/matrices/sps.h"
#include "utils/matrices/std.h"
#include "utils/memmgr.h"
#include "output/exporter.h"

#include <cstring>
#include <functional>

using namespace PRAXEL;
using outtest::readFile;
using outtest::readGz;

class VecWriter : public outtest::OutputTest {};

TEST_F(VecWriter, FormatsAndNotices)
{
	// The name serves both as the argument of summon() and as the suffix of the file. The write
	// step is stored as a function so that it runs after the capture of stderr has begun. The
	// notice is a printf format whose %s takes the output prefix.
	struct xCase {
		const char* name;
		std::function<void()> write;
		const char* content;
		const char* notice;
	};
	// The lambdas below capture these arrays by reference or pointer use, so they must stay alive
	// until the loop has run every case.
	double Ra_v[3] = { 0.5, -2, 1e-7 };
	float Fa_v[2] = { 0.25f, 3.0f };
	// Numbers are each followed by a tab, and the line end comes last. Strings get a line each. A
	// precision of 0 gives the short form, and 3 gives 5.000e-01. In the "strs" case the file
	// holds the two strings present, while the notice repeats the size 5 passed in. An empty
	// number vector still writes its line end, but an empty string list leaves an empty file.
	std::vector<xCase> Xa_case = {
		{ "ints", [] { exportVector(cExporter::summon("ints"), std::vector<int>{ 3, -1, 0 }); },
			"3\t-1\t0\t\n", "Export vector [%s.ints] (size 3)" },
		{ "floats", [] { exportVector(cExporter::summon("floats"), std::vector<float>{ 0.5f, 2.0f }); },
			"0.5\t2\t\n", "Export vector [%s.floats] (size 2)" },
		{ "strs", [] { exportVector(cExporter::summon("strs"), std::vector<std::string>{ "a", "bc" }, 5); },
			"a\nbc\n", "Export vector [%s.strs] (size 5)" },
		{ "dbl", [&] { exportVector(cExporter::summon("dbl"), Ra_v, 3, 0); },
			"0.5\t-2\t1e-07\t\n", "Export vector [%s.dbl] (size 3)" },
		{ "dblp", [&] { exportVector(cExporter::summon("dblp"), Ra_v, 1, 3); },
			"5.000e-01\t\n", "Export vector [%s.dblp] (size 1)" },
		{ "flt", [&] { exportVector(cExporter::summon("flt"), Fa_v, 2, 2); },
			"2.50e-01\t3.00e+00\t\n", "Export vector [%s.flt] (size 2)" },
		{ "unit", [] { exportUnitVector(cExporter::summon("unit"), 3); },
			"1.0\t1.0\t1.0\t\n", "Export unit vector [%s.unit] (size 3)" },
		{ "val", [] { exportValVector(cExporter::summon("val"), 2.5, 2, 0); },
			"2.5\t2.5\t\n", "Export value[2.5] vector [%s.val] (size 2)" },
		{ "valp", [] { exportValVector(cExporter::summon("valp"), 0.5, 2, 1); },
			"5.0e-01\t5.0e-01\t\n", "Export value[0.5] vector [%s.valp] (size 2)" },
		{ "empty", [&] { exportVector(cExporter::summon("empty"), Ra_v, 0, 0); },
			"\n", "Export vector [%s.empty] (size 0)" },
		{ "nostr", [] { exportVector(cExporter::summon("nostr"), std::vector<std::string>{}, 0); },
			"", "Export vector [%s.nostr] (size 0)" },
	};
	for (auto& X : Xa_case) {
		testing::internal::CaptureStderr();
		X.write();
		std::string S_err = outtest::plainStderr();
		EXPECT_EQ(readFile(path(X.name)), X.content) << X.name;
		char S_notice[512];
		// The format is expanded at run time, because the prefix belongs to the running test.
		// "ints" becomes "Export vector [<prefix>.ints] (size 3)".
		snprintf(S_notice, sizeof(S_notice), X.notice, S_prefix.c_str());
		EXPECT_NE(S_err.find(S_notice), std::string::npos) << X.name << ": " << S_err;
		EXPECT_NE(S_err.find("OUTPUT"), std::string::npos);
	}
	// A null pointer with a size of 3 must end the process before any element is read.
	EXPECT_EXIT(exportVector(cExporter::summon("x"), (double*)NULL, 3, 0), ::testing::ExitedWithCode(1),
		"A pointer of data for \\[Exported vector\\] should exists, but NULL given");
	EXPECT_EXIT(exportVector(cExporter::summon("x"), (float*)NULL, 3, 0), ::testing::ExitedWithCode(1),
		"Exported vector");
}

TEST_F(VecWriter, GzipUnderTheOption)
{
	// The option is set before summon(), so the exporter is created with it in force.
	setOpt("gz", "1");
	exportUnitVector(cExporter::summon("u"), 2);
	// The file is read twice: raw, to see that it is really gzip, and unpacked, to see that the
	// text equals the uncompressed form.
	std::string S_raw = readFile(path("u"));
	EXPECT_TRUE(outtest::isGzip(S_raw));
	EXPECT_EQ(readGz(path("u")), "1.0\t1.0\t\n");
}

TEST_F(VecWriter, FilesOfTheVectorKindsAndMask)
{
	testing::internal::CaptureStderr();
	cValVector(3, 0.25).file("cv");
	cUnitVector(2).file("uv");
	cMask M(3, 1);
	// The mask starts as three ones, and eight zero bytes at the second element make that one 0.
	memset(M.get() + 1, 0, sizeof(double));
	M.file("mask");
	std::string S_err = outtest::plainStderr();
	EXPECT_EQ(readFile(path("cv")), "0.25\t0.25\t0.25\t\n");
	EXPECT_EQ(readFile(path("uv")), "1.0\t1.0\t\n");
	EXPECT_EQ(readFile(path("mask")), "1\t0\t1\t");	/* no line end, no notice */
	EXPECT_NE(S_err.find("Export value[0.25] vector"), std::string::npos);
	EXPECT_EQ(S_err.find("mask"), std::string::npos);
}

TEST_F(VecWriter, FilesOfTheMatrixKinds)
{
	double* Ra_d = _sseVector(2);
	Ra_d[0] = 3;
	Ra_d[1] = 4;
	cDiagMatrix D(2, Ra_d, 0);
	D.file("diag");
	// The separators are part of the format: a diagonal value is followed by a tab, an
	// off-diagonal zero by a space.
	EXPECT_EQ(readFile(path("diag")), "3\t0 \n0 4\t\n");
	cIdtMatrix(2).file("idt");
	EXPECT_EQ(readFile(path("idt")), "1 0 \n0 1 \n");
	cZroMatrix(2).file("zro");
	EXPECT_EQ(readFile(path("zro")), "0 0 \n0 0 \n");
	cOneMatrix(2, 2).file("one");
	EXPECT_EQ(readFile(path("one")), "1 1 \n1 1 \n");
	/* A non-square ones matrix is written as its r x c values */
	cOneMatrix(1, 3).file("one13");
	EXPECT_EQ(readFile(path("one13")), "1\t1\t1\t\n");
	// Only one entry is set, and the expected text relies on the others being zero.
	double** Ra = _sseEmptyMatrix(2, 3);
	Ra[1][1] = 7;
	// The dense matrix is a temporary that owns Ra and is gone after this statement. P must hold
	// its own copy of the entry 7 for the write below to work.
	cSpsMatrix P(cStdMatrix(2, 3, Ra, MATDEALLOC_ALL));
	P.file("sps");
	EXPECT_EQ(readFile(path("sps")), "0\t0\t0\t\n0\t7\t0\t\n");
	// The form with four arguments is refused by these two kinds and ends the process.
	EXPECT_EXIT(cZroMatrix(2).file("z", NULL, NULL, 0), ::testing::ExitedWithCode(1),
		"This should not be called");
	EXPECT_EXIT(P.file("z", NULL, NULL, 0), ::testing::ExitedWithCode(1),
		"This should not be called");
}
