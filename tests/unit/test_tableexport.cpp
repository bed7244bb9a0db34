// Result tables: exact bytes of every form, variant columns, pieces of
// records, options, fatal errors, and a table with hostile texts read back
// by Python's own csv, json and xml parsers.
#include "outtest.h"
#include "output/tableexport.h"
#include "global/io_block.h"
#include "global/common.h"

#include <cmath>
#include <fstream>
#include <sstream>

using namespace PRAXEL;
using namespace outtest;

namespace {

// Each test sets options, builds a cTableExporter in an inner block, and compares the finished
// file byte for byte with an expected text. The block matters: the closing text of json and xml is
// complete only once the exporter is destroyed, so content() must be called after the closing
// brace. Later tests leave plain comparison and write an expected file that a Python script checks
// against what standard parsers read. Fatal errors run through EXPECT_EXIT, in a child process, so
// the parent's exporter keeps its state. The row filter test needs no table at all.
class Table : public OutputTest
{
protected:
	/* Content of prefix.name */
	std::string content(const std::string& S_name) { return readFile(path(S_name)); }
};

const char* Sa_forms[] = { "tabular", "csv", "json", "xml" };

/* The A (i), B (r), C (s) table with the records (1, 0.5, ab), (-1, NaN, c) */
struct xFormCase { const char* S_form; const char* S_expect; };
// Keep the order of the entries: GzipUnderTheSameName takes the csv text as Xa_abc[1].
const xFormCase Xa_abc[] = {
	{ "tabular", "A\tB\tC\n1\t0.5\tab\nNA\tNA\tc\n" },
	{ "csv", "\"A\",\"B\",\"C\"\n1,0.5,\"ab\"\nNA,NA,\"c\"\n" },
	{ "json", "[\n  {\n    \"A\":1,\n    \"B\":0.5,\n    \"C\":\"ab\"\n  },\n"
		"  {\n    \"A\":null,\n    \"B\":null,\n    \"C\":\"c\"\n  }\n]\n" },
	{ "xml", "<?xml version=\"1.0\"?>\n<korvanResult>\n"
		"  <korvanRecord>\n    <A>1</A>\n    <B>0.5</B>\n    <C>ab</C>\n  </korvanRecord>\n"
		"  <korvanRecord>\n    <A></A>\n    <B></B>\n    <C>c</C>\n  </korvanRecord>\n"
		"</korvanResult>\n" },
};

} // namespace

TEST_F(Table, EveryFormByteForByte)
{
	for (auto& c : Xa_abc) {
		SCOPED_TRACE(c.S_form);
		setOpt("outformat", c.S_form);
		{
			// The letters give one type per own column, NULL means no description, 0 leaves out
			// the variant columns, and 3 is the number of names that follow.
			cTableExporter C_t("abc.res", "irs", NULL, 0, 3, "A", "B", "C");
			EXPECT_EQ(C_t.getColumnCount(), 3);
			C_t.write(3, 1, 0.5, "ab");
			// In an i column -1 stands for a missing value, so both -1 and NaN come out as NA,
			// null or an empty element, depending on the form.
			C_t.write(3, -1, KORVAN_NAN, "c");
		}
		EXPECT_EQ(content("abc.res"), c.S_expect);
	}
}

TEST_F(Table, RecordsBuiltInPiecesEqualWholeRecords)
{
	for (const char* S_form : Sa_forms) {
		SCOPED_TRACE(S_form);
		setOpt("outformat", S_form);
		{
			cTableExporter C_t("whole", "irs", NULL, 0, 3, "A", "B", "C");
			C_t.write(3, 1, 0.5, "ab");
			C_t.write(3, -1, KORVAN_NAN, "c");
		}
		{
			cTableExporter C_t("piece", "irs", NULL, 0, 3, "A", "B", "C");
			// put() takes the number of values first and fills the record from left to right. The
			// two records are cut after different columns (2+1, then 1+2), so the type letter and
			// the separator must carry over from one call to the next.
			C_t.put(2, 1, 0.5);
			C_t.put(1, "ab");
			C_t.next();
			C_t.put(1, -1);
			C_t.put(2, KORVAN_NAN, "c");
			C_t.next();
		}
		// This compares the two files only with each other; the exact bytes of the same records
		// are checked in EveryFormByteForByte.
		EXPECT_EQ(content("whole"), content("piece"));
	}
}

TEST_F(Table, ColumnTypesAndMissingValues)
{
	setOpt("outformat", "tabular");
	{
		cTableExporter C_t("types", "iuzrs", NULL, 0, 5, "I", "U", "Z", "R", "S");
		// -1 is missing in the i and z columns, but a u column has no missing value: (uint32_t)-1
		// is printed as 4294967295.
		C_t.write(5, -1, (uint32_t)-1, (int64_t)-1, KORVAN_NAN, "t");
		// Only -1 is missing, so -2 is printed. Reals keep six significant digits (1/3 gives
		// 0.333333), and the empty text leaves the line ending in a tab.
		C_t.write(5, -2, 7u, (int64_t)1234567890123LL, 1.0 / 3.0, "");
		/* not finite: missing, as NaN */
		C_t.write(5, 0, 0u, (int64_t)-5, KORVAN_INF, "x y");
		/* -9 is an ordinary real here */
		C_t.write(5, 2147483647, 4000000000u, (int64_t)9000000000000000000LL, -9.0, "z");
	}
	EXPECT_EQ(content("types"),
		"I\tU\tZ\tR\tS\n"
		"NA\t4294967295\tNA\tNA\tt\n"
		"-2\t7\t1234567890123\t0.333333\t\n"
		"0\t0\t-5\tNA\tx y\n"
		"2147483647\t4000000000\t9000000000000000000\t-9\tz\n");
}

/* A p column: plain p-values as "%g", a p-value below the smallest double
 * (a cell holding its logarithm) from its logarithm, missing and
 * non-finite values as each form's missing value */
TEST_F(Table, PvalueColumn)
{
	// The natural logarithm of 6.03797e-1783, about -4103.7. The value itself would underflow to 0
	// in a double, so the cell holds the logarithm, and its negative sign tells it from a plain
	// p-value.
	const double R_tiny = -1783.0 * std::log(10.0) + std::log(6.03797);
	// The R column stands beside P to show that the type letter decides: -3 in an r column is the
	// number -3, while a negative value in a p column is read as a logarithm.
	const xFormCase Xa_p[] = {
		{ "tabular", "P\tR\n0.05\t-3\n6.03797e-1783\tNA\n0\tNA\nNA\t1\n" },
		{ "csv", "\"P\",\"R\"\n0.05,-3\n6.03797e-1783,NA\n0,NA\nNA,1\n" },
		{ "json", "[\n  {\n    \"P\":0.05,\n    \"R\":-3\n  },\n  {\n    \"P\":6.03797e-1783,\n"
			"    \"R\":null\n  },\n  {\n    \"P\":0,\n    \"R\":null\n  },\n  {\n    \"P\":null,\n"
			"    \"R\":1\n  }\n]\n" },
		{ "xml", "<?xml version=\"1.0\"?>\n<korvanResult>\n  <korvanRecord>\n    <P>0.05</P>\n    <R>-3</R>\n"
			"  </korvanRecord>\n  <korvanRecord>\n    <P>6.03797e-1783</P>\n    <R></R>\n  </korvanRecord>\n"
			"  <korvanRecord>\n    <P>0</P>\n    <R></R>\n  </korvanRecord>\n  <korvanRecord>\n    <P></P>\n"
			"    <R>1</R>\n  </korvanRecord>\n</korvanResult>\n" },
	};
	for (auto& c : Xa_p) {
		setOpt("outformat", c.S_form);
		{
			cTableExporter C_t("pcol", "pr", NULL, 0, 2, "P", "R");
			C_t.write(2, 0.05, -3.0);
			C_t.write(2, R_tiny, KORVAN_INF);
			// A p-value of exactly 0 is a plain value and is printed as 0, not as missing; only
			// the infinity beside it is.
			C_t.write(2, 0.0, -KORVAN_INF);
			C_t.write(2, KORVAN_NAN, 1.0);
		}
		EXPECT_EQ(content("pcol"), c.S_expect) << c.S_form;
	}
	// The loop ends with xml set, so the option is unset here.
	setOpt("outformat", NULL);
}

/* Rows written by hand (a format and its values, through the sinks or
 * appendf): a double that is not finite is NA in its width, a text that
 * reads "nan" stays, every other conversion as printf writes it */
TEST_F(Table, HandWrittenRowsWriteNA)
{
	// The %*.*f conversion takes two int arguments, width 4 and precision 1, before its double.
	// All three must be consumed together, or the following 1.5 would be matched to the wrong
	// conversion; the NaN then gives NA padded to width 4.
	const char* S_fmt = "%g\t%s\t%5.2f|%-6g|%d|%lld|%zu|%*.*f|%.3e%%\n";
	const std::string S_exp = "NA\tnan\t   NA|NA    |3|-4|5|  NA|1.500e+00%\n";
	std::string S_row;
	// The values go through variable arguments, so each must have exactly the type its conversion
	// reads: hence -4LL for %lld and the size_t cast for %zu.
	appendf(S_row, S_fmt, KORVAN_NAN, "nan", KORVAN_INF, -KORVAN_INF, 3, -4LL, (size_t)5, 4, 1, KORVAN_NAN, 1.5);
	EXPECT_EQ(S_row, S_exp);
	/* finite values take the one-pass path: the same bytes as printf */
	S_row.clear();
	// The text "info" begins with the letters printf uses for an infinity, yet it must pass
	// through unchanged.
	appendf(S_row, "%g\t%s\t%5.2f", 0.25, "info", 3.14159);
	EXPECT_EQ(S_row, "0.25\tinfo\t 3.14");
	for (int N_gz = 0; N_gz < 2; N_gz++) {
		setOpt("gz", N_gz ? "1" : NULL);
		cExporter* Cp_f = cExporter::summon(N_gz ? "hand.gz" : "hand");
		Cp_f->fmt(S_fmt, KORVAN_NAN, "nan", KORVAN_INF, -KORVAN_INF, 3, -4LL, (size_t)5, 4, 1, KORVAN_NAN, 1.5);
		// Deleting the sink finishes the file; the reads below depend on it, above all for the
		// gzip stream.
		delete Cp_f;
	}
	setOpt("gz", NULL);
	EXPECT_EQ(content("hand"), S_exp);
	EXPECT_TRUE(isGzip(content("hand.gz")));
	EXPECT_EQ(readGz(path("hand.gz")), S_exp);
}

TEST_F(Table, EmptyTables)
{
	// With no record written, tabular and csv still give their header line, while json and xml
	// give only the enclosing brackets or root element, without column names.
	const xFormCase Xa_empty[] = {
		{ "tabular", "A\tB\n" },
		{ "csv", "\"A\",\"B\"\n" },
		{ "json", "[\n]\n" },
		{ "xml", "<?xml version=\"1.0\"?>\n<korvanResult>\n</korvanResult>\n" },
	};
	for (auto& c : Xa_empty) {
		setOpt("outformat", c.S_form);
		{ cTableExporter C_t("empty", "ir", NULL, 0, 2, "A", "B"); }
		EXPECT_EQ(content("empty"), c.S_expect) << c.S_form;
	}
	setOpt("outformat", NULL);
	{ cTableExporter C_t("nocol", "", NULL, 0, 0); }
	// With no columns the header is an empty line, in the tabular form that applies once outformat
	// is unset.
	EXPECT_EQ(content("nocol"), "\n");
}

TEST_F(Table, ConstructorFormsAgree)
{
	std::vector<std::string> Sa_names = { "X", "Y" };
	const char* Sa_arr[] = { "X", "Y" };
	{
		// The four constructors take the names as variable arguments, a vector or an array. The 1
		// puts CHR, VARIANT, POS and ALT in front, though the letters "is" and the names describe
		// X and Y only.
		cTableExporter C_a("f1", "is", NULL, 1, 2, "X", "Y");
		cTableExporter C_b("f2", Sa_names, "is", NULL, 1);
		cTableExporter C_c("f3", Sa_arr, 2, "is", NULL, 1);
		cTableExporter C_d("f4", "is", NULL, 1, Sa_names);
		for (cTableExporter* Cp : { &C_a, &C_b, &C_c, &C_d }) {
			// Four variant columns and two own ones. write() counts them all, so the caller must
			// pass the variant cells too: CHR, VARIANT and ALT as texts, POS as an integer.
			EXPECT_EQ(Cp->getColumnCount(), 6);
			Cp->write(6, "1", "rs1", 100, "A", 3, "q");
		}
	}
	std::string S_expect = "CHR\tVARIANT\tPOS\tALT\tX\tY\n1\trs1\t100\tA\t3\tq\n";
	for (const char* S : { "f1", "f2", "f3", "f4" }) EXPECT_EQ(content(S), S_expect) << S;
}

TEST_F(Table, OutformatValues)
{
	// The value is matched without regard to case, and an unknown one halts in the constructor
	// instead of falling back to a default form.
	setOpt("outformat", "XML");
	{ cTableExporter C_t("t", "i", NULL, 0, 1, "A"); EXPECT_EQ(C_t.getFormat(), TABLE_XML); }
	setOpt("outformat", "Json");
	{ cTableExporter C_t("t", "i", NULL, 0, 1, "A"); EXPECT_EQ(C_t.getFormat(), TABLE_JSON); }
	setOpt("outformat", "CSV");
	{ cTableExporter C_t("t", "i", NULL, 0, 1, "A"); EXPECT_EQ(C_t.getFormat(), TABLE_CSV); }
	setOpt("outformat", "TabulaR");
	{ cTableExporter C_t("t", "i", NULL, 0, 1, "A"); EXPECT_EQ(C_t.getFormat(), TABLE_TABULAR); }
	setOpt("outformat", "yaml");
	EXPECT_EXIT(cTableExporter("t", "i", NULL, 0, 1, "A"), ::testing::ExitedWithCode(1),
		"HALTED in \\[_init\\].*Invalid --outformat value \\[yaml\\]");
}

TEST_F(Table, DescriptionMessage)
{
	testing::internal::CaptureStderr();
	{ cTableExporter C_t("ld.res", "r", "LD result", 0, 1, "R2"); }
	std::string S_err = plainStderr();
	// The message names the whole path, the prefix joined to the table's name by a dot. It appears
	// only when a description is given, as the NULL case below shows.
	EXPECT_NE(S_err.find("[_init] [OUTPUT] LD result is exported to [" + S_prefix + ".ld.res]\n"),
		std::string::npos) << S_err;
	testing::internal::CaptureStderr();
	{ cTableExporter C_t("quiet.res", "r", NULL, 0, 1, "R2"); }
	EXPECT_EQ(plainStderr().find("exported"), std::string::npos);
}

TEST_F(Table, GzipUnderTheSameName)
{
	setOpt("gz", "1");
	setOpt("outformat", "csv");
	{
		cTableExporter C_t("abc.res", "irs", NULL, 0, 3, "A", "B", "C");
		C_t.write(3, 1, 0.5, "ab");
		C_t.write(3, -1, KORVAN_NAN, "c");
	}
	// Compression does not change the file name: no .gz is added, so only the content tells that
	// it is compressed.
	EXPECT_TRUE(isGzip(content("abc.res")));
	EXPECT_EQ(readGz(path("abc.res")), Xa_abc[1].S_expect);
}

TEST_F(Table, SampleWiseRecords)
{
	cRecordIO C_io;
	C_io.addSample("F,1", "I\"1");
	C_io.addSample("F2", "I2");
	// One value per sample, in the order the samples were added; the array must be as long as the
	// sample list.
	double Ra_v[] = { 1.5, KORVAN_NAN };
	setOpt("outformat", "csv");
	{
		cTableExporter C_t("sw", "ssr", NULL, 0, 3, "FID", "IID", "VAL");
		// The two s columns are filled with each sample's family and individual IDs. Their texts
		// are quoted as in any record, so I"1 becomes "I""1" in csv.
		C_t.sampleWise(&C_io, Ra_v);
	}
	EXPECT_EQ(content("sw"), "\"FID\",\"IID\",\"VAL\"\n\"F,1\",\"I\"\"1\",1.5\n\"F2\",\"I2\",NA\n");
}

/*
 * Variant columns
 */
namespace {
// Only the second allele varies, as the ALT column is taken from al2, or from S_indel2 under
// --indel. A C_al2 of 0 stands for an absent allele.
xVariant makeVariant(int N_chr, const char* S_name, uint32_t N_pos, char C_al2,
	const char* S_indel2, const char* S_anno)
{
	xVariant X;
	X.N_chr = N_chr;
	X.S_name = S_name;
	X.N_pos = N_pos;
	X.al1 = 'C';
	X.al2 = C_al2;
	X.S_indel1 = "C";
	X.S_indel2 = S_indel2;
	X.S_anno = S_anno;
	return X;
}

struct xVrtCase {
	const char* S_form;
	bool B_indel, B_anno;
	const char* S_expect;
};
} // namespace

TEST_F(Table, VariantRecords)
{
	xVariant X_a = makeVariant(1, "rs1", 1000, 'A', "AT", "GENE1");
	// The record with everything absent. Chromosome 23 is printed as X, and the absent ALT differs
	// by form: <NA> in tabular and csv, NA in xml, and in json null without --indel but the text
	// "<NA>" with it.
	xVariant X_b = makeVariant(23, "rs2", 42, 0, "", "");
	const xVrtCase Xa_cases[] = {
		{ "tabular", false, false,
			"CHR\tVARIANT\tPOS\tALT\tN\tP\tQ\n"
			"1\trs1\t1000\tA\t5\t0.01\tx\n"
			"X\trs2\t42\t<NA>\tNA\tNA\ty\n" },
		{ "tabular", true, true,
			"CHR\tVARIANT\tPOS\tALT\tANNOT\tN\tP\tQ\n"
			"1\trs1\t1000\tAT\tGENE1\t5\t0.01\tx\n"
			"X\trs2\t42\t<NA>\t\tNA\tNA\ty\n" },
		{ "csv", false, false,
			"\"CHR\",\"VARIANT\",\"POS\",\"ALT\",\"N\",\"P\",\"Q\"\n"
			"\"1\",\"rs1\",1000,\"A\",5,0.01,\"x\"\n"
			"\"X\",\"rs2\",42,\"<NA>\",NA,\"NA\",\"y\"\n" },
		{ "csv", false, true,
			"\"CHR\",\"VARIANT\",\"POS\",\"ALT\",\"ANNOT\",\"N\",\"P\",\"Q\"\n"
			"\"1\",\"rs1\",1000,\"A\",\"GENE1\",5,0.01,\"x\"\n"
			"\"X\",\"rs2\",42,\"<NA>\",\"\",NA,\"NA\",\"y\"\n" },
		{ "xml", false, false,
			"<?xml version=\"1.0\"?>\n<korvanResult>\n"
			"  <korvanRecord>\n    <CHR>1</CHR>\n    <VARIANT>rs1</VARIANT>\n    <POS>1000</POS>\n"
			"    <ALT>A</ALT>\n    <N>5</N>\n    <P>0.01</P>\n    <Q>x</Q>\n  </korvanRecord>\n"
			"  <korvanRecord>\n    <CHR>X</CHR>\n    <VARIANT>rs2</VARIANT>\n    <POS>42</POS>\n"
			"    <ALT>NA</ALT>\n    <N></N>\n    <P></P>\n    <Q>y</Q>\n  </korvanRecord>\n"
			"</korvanResult>\n" },
		{ "json", false, true,
			"[\n  {\n    \"CHR\":\"1\",\n    \"VARIANT\":\"rs1\",\n    \"POS\":1000,\n"
			"    \"ALT\":\"A\",\n    \"ANNOT\":\"GENE1\",\n    \"N\":5,\n    \"P\":0.01,\n    \"Q\":\"x\"\n  },\n"
			"  {\n    \"CHR\":\"X\",\n    \"VARIANT\":\"rs2\",\n    \"POS\":42,\n"
			"    \"ALT\":null,\n    \"ANNOT\":\"\",\n    \"N\":null,\n    \"P\":null,\n    \"Q\":\"y\"\n  }\n]\n" },
		/* --indel without --annogene: the absent text stays "<NA>" */
		{ "json", true, false,
			"[\n  {\n    \"CHR\":\"1\",\n    \"VARIANT\":\"rs1\",\n    \"POS\":1000,\n"
			"    \"ALT\":\"AT\",\n    \"N\":5,\n    \"P\":0.01,\n    \"Q\":\"x\"\n  },\n"
			"  {\n    \"CHR\":\"X\",\n    \"VARIANT\":\"rs2\",\n    \"POS\":42,\n"
			"    \"ALT\":\"<NA>\",\n    \"N\":null,\n    \"P\":null,\n    \"Q\":\"y\"\n  }\n]\n" },
	};
	for (auto& c : Xa_cases) {
		SCOPED_TRACE(std::string(c.S_form) + (c.B_indel ? " indel" : "") + (c.B_anno ? " anno" : ""));
		setOpt("outformat", c.S_form);
		// The options must be set before the exporter is built, since its column count already
		// includes ANNOT.
		setOpt("indel", c.B_indel ? "1" : NULL);
		setOpt("annogene", c.B_anno ? "genes.txt" : NULL);
		{
			cTableExporter C_t("vrt", "irs", NULL, 1, 3, "N", "P", "Q");
			// Four variant columns and three own ones make 7; --annogene adds ANNOT after ALT and
			// makes 8.
			EXPECT_EQ(C_t.getColumnCount(), c.B_anno ? 8 : 7);
			// Unlike write(), writeVariant() takes no count: the variant cells come from the
			// record, and only the values of the own columns are passed.
			C_t.writeVariant(&X_a, 5, 0.01, "x");
			C_t.writeVariant(&X_b, -1, KORVAN_NAN, "y");
		}
		EXPECT_EQ(content("vrt"), c.S_expect);
	}
}

TEST_F(Table, AnnotationColumnCountsInWrite)
{
	setOpt("annogene", "genes.txt");
	{
		cTableExporter C_t("ann", "r", NULL, 1, 1, "P");
		EXPECT_EQ(C_t.getColumnCount(), 6);
		// 4 variant columns, ANNOT and P make 6. A caller who writes the variant cells by hand
		// must pass the annotation whenever --annogene is set; the 5 values below halt.
		C_t.write(6, "2", "rs9", 7, "G", "G1,G2", 0.5);
		EXPECT_EXIT(C_t.write(5, "2", "rs9", 7, "G", 0.5), ::testing::ExitedWithCode(1),
			"HALTED in \\[write\\].*TableExporter # element error!");
	}
	EXPECT_EQ(content("ann"), "CHR\tVARIANT\tPOS\tALT\tANNOT\tP\n2\trs9\t7\tG\tG1,G2\t0.5\n");
}

TEST_F(Table, FatalErrors)
{
	EXPECT_EXIT(cTableExporter("t", "irs", NULL, 0, 2, "A", "B"), ::testing::ExitedWithCode(1),
		"Header size\\[2\\] does not match with format size\\[3\\]");
	std::vector<std::string> Sa_one = { "A" };
	// The two sizes compared are those of the own columns, so the variant columns asked for by the
	// 1 do not enter the message.
	EXPECT_EXIT(cTableExporter("t", Sa_one, "ii", NULL, 1), ::testing::ExitedWithCode(1),
		"Header size\\[1\\] does not match with format size\\[2\\]");
	{
		cTableExporter C_t("t", "irs", NULL, 0, 3, "A", "B", "C");
		EXPECT_EXIT(C_t.write(2, 1, 0.5), ::testing::ExitedWithCode(1),
			"TableExporter # element error!");
		// The record has 3 columns and none is filled yet, so 4 values would run past its end.
		EXPECT_EXIT(C_t.put(4, 1, 0.5, "a", 1), ::testing::ExitedWithCode(1),
			"HALTED in \\[put\\].*Misaligned internal position");
		// This runs in the parent and leaves the record at 2 of 3 cells, which is the state the
		// next() below must refuse; the put() after it fills the last cell.
		C_t.put(2, 1, 0.5);
		EXPECT_EXIT(C_t.next(), ::testing::ExitedWithCode(1),
			"HALTED in \\[next\\].*Invalid position");
		C_t.put(1, "c");
		/* A complete record needs next() before the next piece */
		EXPECT_EXIT(C_t.put(1, 2), ::testing::ExitedWithCode(1), "Misaligned internal position");
		C_t.next();
	}
	struct { const char* S_form; const char* S_func; } Xa_bad[] = {
		{ "tabular", "_writeTabCsv" }, { "csv", "_writeTabCsv" },
		{ "xml", "_writeXml" }, { "json", "_writeJson" },
	};
	for (auto& c : Xa_bad) {
		setOpt("outformat", c.S_form);
		// The unknown letter x passes the constructor, whose check compares only the sizes. The
		// halt comes when the second cell is written, in the routine of the chosen form; tabular
		// and csv share one.
		cTableExporter C_t("bad", "ix", NULL, 0, 2, "A", "B");
		EXPECT_EXIT(C_t.write(2, 1, 2), ::testing::ExitedWithCode(1),
			std::string("HALTED in \\[") + c.S_func + "\\].*TableExporter format error!");
	}
}

TEST_F(Table, RowFilter)
{
	/* Without options every row stays */
	EXPECT_TRUE(cTableExporter::keepRow(0.5));
	EXPECT_TRUE(cTableExporter::keepRow(KORVAN_NAN));
	setOpt("remna", "1");
	EXPECT_FALSE(cTableExporter::keepRow(KORVAN_NAN));
	EXPECT_TRUE(cTableExporter::keepRow(0.5));
	setOpt("remna", NULL);
	// The first two members tell whether the lower and upper ends belong to the range, as the
	// brackets do: [0,0.01] is 1, 1 and (0,1e-320] is 0, 1.
	xOptRange X_r = { 1, 1, 0.0, 0.01 };
	if (!setRange("[0,0.01]", X_r)) GTEST_SKIP() << "--pvalrange is not in the option table";
	EXPECT_TRUE(cTableExporter::keepRow(0.01));
	EXPECT_TRUE(cTableExporter::keepRow(0.0));
	EXPECT_FALSE(cTableExporter::keepRow(0.02));
	/* p-values below the smallest double (cells holding their logarithm)
	 * lie above 0 and below every positive bound */
	EXPECT_TRUE(cTableExporter::keepRow(-2000.0));
	// The bound's logarithm is about -736.8, so a cell of -2000 lies below it and is kept, while
	// -730 lies above it and is dropped. The open lower end drops an exact 0.
	ASSERT_TRUE(setRange("(0,1e-320]", xOptRange{ 0, 1, 0.0, 1e-320 }));
	EXPECT_TRUE(cTableExporter::keepRow(-2000.0));
	EXPECT_FALSE(cTableExporter::keepRow(-730.0));	/* 2e-317 */
	EXPECT_FALSE(cTableExporter::keepRow(0.0));
	// The logarithm of 1e-300 is about -690.8, so -2000 falls below the lower end.
	ASSERT_TRUE(setRange("[1e-300,1]", xOptRange{ 1, 1, 1e-300, 1.0 }));
	EXPECT_FALSE(cTableExporter::keepRow(-2000.0));
	ASSERT_TRUE(setRange("[0,0.01]", X_r));
	/* A missing p-value lies in no range: under --pvalrange its row goes,
	 * with or without --remna */
	EXPECT_FALSE(cTableExporter::keepRow(KORVAN_NAN));
	setOpt("remna", "1");
	EXPECT_FALSE(cTableExporter::keepRow(KORVAN_NAN));
	EXPECT_TRUE(cTableExporter::keepRow(0.005));
	/* the filter made once reads the options of that moment */
	xRowFilter X_f;
	setOpt("remna", NULL);
	EXPECT_FALSE(X_f.keep(KORVAN_NAN));
	// The range alone would drop the NaN above, so the members are checked too: B_remna stays set
	// although --remna has been unset since.
	EXPECT_TRUE(X_f.B_remna && X_f.B_range);
	EXPECT_FALSE(X_f.keep(0.5));
}

/*
 * Hostile texts: every structured form must parse with a standard parser
 * and give back exactly the values written.
 */
namespace {

// Two lowercase digits for each byte. The loop variable is unsigned because a signed 0xff would
// shift to a negative index.
std::string hex(const std::string& S)
{
	static const char S_h[] = "0123456789abcdef";
	std::string S_out;
	for (unsigned char C : S) { S_out += S_h[C >> 4]; S_out += S_h[C & 15]; }
	return S_out.empty() ? "" : S_out;
}

/* One cell of the expected file */
std::string cellText(const std::string& S) { return "s:" + hex(S); }

} // namespace

TEST_F(Table, HostileTextsReadBackByStandardParsers)
{
	// The texts hold the separators, quotes and markup of each form, control characters and a byte
	// that is not valid UTF-8. "NA" is here as a text, to be told apart from a missing value.
	const std::vector<std::string> Sa_texts = {
		"plain", "comma,inside", "quote\"inside", "<tag>&amp;", "new\nline", "tab\there",
		"back\\slash", "apos'trophe", "]]>", "cr\rlf", "ctl\x01here", "bad\xffutf8",
		"caf\xc3\xa9", "", "\"", ",", "NA", "{\"k\":[1]}", "</korvanRecord>",
	};
	std::vector<std::string> Sa_names = { "SAMPLE", "P,VAL", "a\"b", "<x>&", "1st col",
		"Z", "U" };
	const char* S_types = "srsrizu";
	struct xRow { std::string S_a; double R_p; std::string S_c; double R_q; int N_i;
		int64_t N_z; uint32_t N_u; };
	std::vector<xRow> Xa_rows;
	for (size_t i = 0; i < Sa_texts.size(); i++) {
		// The missing values repeat every 5, 4 and 3 rows in the R_q, N_i and N_z columns, so they
		// meet in changing combinations. Row 1 has NaN, 1000 and 1<<40; row 3 has -inf, 3000 and
		// -1.
		double R_q = i % 5 == 1 ? KORVAN_NAN : i % 5 == 2 ? KORVAN_INF :
			i % 5 == 3 ? -KORVAN_INF : 1.0 / (i + 3);
		Xa_rows.push_back({ Sa_texts[i], i * 1e-7, Sa_texts[Sa_texts.size() - 1 - i], R_q,
			i % 4 == 0 ? -1 : (int)i * 1000, i % 3 == 0 ? -1 : (int64_t)i << 40,
			(uint32_t)-1 - (uint32_t)i });
	}

	/* The records as the writer is expected to give them */
	std::ostringstream S_exp;
	// The expected file is split at spaces, so names and texts are written in hex: s: marks a
	// text, n: a number and na a missing cell.
	S_exp << "names";
	for (auto& S : Sa_names) S_exp << " " << hex(S);
	// In XML a character that an element name cannot hold becomes an underscore, and a name
	// starting with a digit gets one in front: <x>& gives _x__ and 1st col gives _1st_col.
	S_exp << "\nxmlnames SAMPLE P_VAL a_b _x__ _1st_col Z U\n";
	char S_num[64];
	for (auto& r : Xa_rows) {
		S_exp << "row " << cellText(r.S_a);
		// The number is formatted with %g, as the writer does, so the rounding to six digits is
		// the same on both sides.
		snprintf(S_num, sizeof(S_num), "%g", r.R_p);
		S_exp << " n:" << S_num << " " << cellText(r.S_c);
		/* a value that is not finite is missing in every form */
		if (!std::isfinite(r.R_q)) S_exp << " na";
		else { snprintf(S_num, sizeof(S_num), "%g", r.R_q); S_exp << " n:" << S_num; }
		if (r.N_i == -1) S_exp << " na"; else S_exp << " n:" << r.N_i;
		if (r.N_z == -1) S_exp << " na"; else S_exp << " n:" << r.N_z;
		S_exp << " n:" << r.N_u << "\n";
	}
	// The temporary stream closes at the end of this statement, so the file is complete before the
	// script reads it.
	std::ofstream(S_dir + "/expected.txt") << S_exp.str();

	auto writeAll = [&](cTableExporter& C_t, bool B_pieces) {
		for (auto& r : Xa_rows) {
			if (B_pieces) {
				// The seven cells are cut 3+3+1, and texts are passed as c_str() because a
				// std::string cannot be read back as a C string from variable arguments.
				C_t.put(3, r.S_a.c_str(), r.R_p, r.S_c.c_str());
				C_t.put(3, r.R_q, r.N_i, r.N_z);
				C_t.put(1, r.N_u);
				C_t.next();
			} else
				C_t.write(7, r.S_a.c_str(), r.R_p, r.S_c.c_str(), r.R_q, r.N_i, r.N_z, r.N_u);
		}
	};
	std::string S_args;
	for (const char* S_form : { "csv", "json", "xml" }) {
		setOpt("outformat", S_form);
		{
			cTableExporter C_t(S_form, Sa_names, S_types, NULL, 0);
			writeAll(C_t, false);
		}
		{
			cTableExporter C_t((std::string(S_form) + ".pieces").c_str(), Sa_names, S_types, NULL, 0);
			writeAll(C_t, true);
		}
		// Only the whole-record file goes to the parsers; this equality extends their result to
		// the file built in pieces.
		EXPECT_EQ(content(S_form), content(std::string(S_form) + ".pieces")) << S_form;
		S_args += std::string(" ") + S_form + ":" + path(S_form);
	}
	/* gzip-compressed JSON */
	setOpt("gz", "1");
	setOpt("outformat", "json");
	{
		cTableExporter C_t("json.gz", Sa_names, S_types, NULL, 0);
		writeAll(C_t, false);
	}
	S_args += " jsongz:" + path("json.gz");
	EXPECT_TRUE(isGzip(content("json.gz")));

	std::string S_cmd = "python3 " KORVAN_TEST_DATA "/tableexport/read_tables.py '" +
		S_dir + "/expected.txt'" + S_args + " > '" + S_dir + "/py.out' 2>&1";
	// Output and errors of the script go to py.out, which is shown if the exit status is not 0.
	int N_rc = system(S_cmd.c_str());
	EXPECT_EQ(N_rc, 0) << readFile(S_dir + "/py.out");
}

TEST_F(Table, HostileVariantNamesReadBack)
{
	cRecordIO C_io;
	std::vector<xVariant> Xa_v = {
		makeVariant(1, "rs,1", 10, 'A', "", "G<1>&G2"),
		makeVariant(2, "rs\"2\"\n", 20, 0, "", "a,\"b\""),
		makeVariant(25, "<rs3/>", 30, 'T', "", ""),
	};
	std::ostringstream S_exp;
	S_exp << "names";
	for (const char* S : { "CHR", "VARIANT", "POS", "ALT", "ANNOT", "P" }) S_exp << " " << hex(S);
	S_exp << "\nxmlnames CHR VARIANT POS ALT ANNOT P\n";
	const char* Sa_chr[] = { "1", "2", "XY" };
	for (size_t i = 0; i < Xa_v.size(); i++) {
		S_exp << "row " << cellText(Sa_chr[i]) << " " << cellText(Xa_v[i].S_name)
			<< " n:" << Xa_v[i].N_pos << " ";
		// An absent ALT reads back differently in each form, so a placeholder stands here until
		// the loop below fills it in.
		S_exp << (Xa_v[i].al2 ? cellText(std::string(1, Xa_v[i].al2)) : "@ALT@");
		S_exp << " " << cellText(Xa_v[i].S_anno) << " n:0.25\n";
	}
	std::string S_base = S_exp.str();
	setOpt("annogene", "genes.txt");
	std::string S_args;
	// csv gives back the text <NA>, json a null and xml the text NA, matching the forms in
	// VariantRecords.
	struct { const char* S_form; const char* S_absent; } Xa_f[] = {
		{ "csv", "s:3c4e413e" }, { "json", "na" }, { "xml", "s:4e41" } };
	for (auto& f : Xa_f) {
		setOpt("outformat", f.S_form);
		{
			cTableExporter C_t(f.S_form, "r", NULL, 1, 1, "P");
			for (auto& X : Xa_v) C_t.writeVariant(&X, 0.25);
		}
		std::string S_e = S_base;
		size_t N_at = S_e.find("@ALT@");
		// Replaces the 5 characters of the placeholder once, which is enough because only the
		// second variant has no ALT. The copy leaves S_base intact for the next form.
		S_e.replace(N_at, 5, f.S_absent);
		std::ofstream(S_dir + "/exp_" + f.S_form + ".txt") << S_e;
		std::string S_cmd = "python3 " KORVAN_TEST_DATA "/tableexport/read_tables.py '" +
			S_dir + "/exp_" + f.S_form + ".txt' " + f.S_form + ":" + path(f.S_form) +
			" > '" + S_dir + "/py.out' 2>&1";
		EXPECT_EQ(system(S_cmd.c_str()), 0) << f.S_form << ": " << readFile(S_dir + "/py.out");
	}
}
