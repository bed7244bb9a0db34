// Data safety of the output sinks: nothing under a final name before the
// file is complete, no temporary left by a failed run, the run's inputs
// never overwritten, names from data kept inside the output folder, and a
// log that cannot be written reported.
#include "outtest.h"
#include "output/exporter.h"
#include "utils/filesafe.h"

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PRAXEL;
using namespace outtest;

namespace {

class FileSafety : public OutputTest {
protected:
	void TearDown() override
	{
		clearInputFiles();
		OutputTest::TearDown();
	}
	/* Names in the scratch folder, sorted */
	std::vector<std::string> listDir() const
	{
		std::vector<std::string> Sa;
		DIR* Xp = opendir(S_dir.c_str());
		if (!Xp) return Sa;
		while (dirent* Xp_e = readdir(Xp))
			if (strcmp(Xp_e->d_name, ".") && strcmp(Xp_e->d_name, ".."))
				Sa.push_back(Xp_e->d_name);
		closedir(Xp);
		std::sort(Sa.begin(), Sa.end());
		return Sa;
	}
	bool exists(const std::string& S) const
	{
		struct stat X;
		return !lstat(S.c_str(), &X);
	}
	void writeFile(const std::string& S_path, const std::string& S_text)
	{
		FILE* H = fopen(S_path.c_str(), "w");
		ASSERT_NE(H, nullptr);
		fputs(S_text.c_str(), H);
		fclose(H);
	}
	void noteInput(const std::string& S_path)
	{
		struct stat X;
		ASSERT_EQ(stat(S_path.c_str(), &X), 0);
		noteInputFile(S_path.c_str(), X.st_dev, X.st_ino);
	}
};

/* No file of this process may grow past 4 KiB */
void limitFileSize()
{
	struct rlimit X_l = { 4096, 4096 };
	setrlimit(RLIMIT_FSIZE, &X_l);
}

/* Writes more than the file-size limit allows into a sink of the kind,
 * with the limit's signal ignored so that the write fails instead */
void overfill(const char* S_name, int N_kind, char B_append)
{
	signal(SIGXFSZ, SIG_IGN);
	limitFileSize();
	cExporter* Cp = cExporter::summon(S_name, B_append, N_kind);
	/* Incompressible enough that gzip output passes the limit too */
	unsigned N_x = 12345;
	char S_line[32];
	for (int i = 0; i < 20000; i++) {
		N_x = N_x * 1103515245u + 12345u;
		snprintf(S_line, sizeof(S_line), "%08x\n", N_x);
		Cp->put(S_line);
	}
	delete Cp;
	_exit(0);
}

} // namespace

TEST_F(FileSafety, FinalNameAppearsOnlyWhenComplete)
{
	for (int N_kind : { EXPORT_TEXT, EXPORT_BINARY, EXPORT_GZIP }) {
		SCOPED_TRACE(N_kind);
		unlink(path("r.txt").c_str());
		cExporter* Cp = cExporter::summon("r.txt", 0, N_kind);
		Cp->put("line\n");
		/* Written and even closed: still under the temporary name only */
		EXPECT_FALSE(exists(path("r.txt")));
		Cp->close();
		EXPECT_FALSE(exists(path("r.txt")));
		std::vector<std::string> Sa = listDir();
		ASSERT_EQ(Sa.size(), 1u);
		EXPECT_EQ(Sa[0].rfind("res.r.txt.tmp.", 0), 0u) << Sa[0];
		delete Cp;
		EXPECT_EQ(listDir(), std::vector<std::string>{ "res.r.txt" });
		std::string S_got = N_kind == EXPORT_GZIP ? readGz(path("r.txt")) : readFile(path("r.txt"));
		EXPECT_EQ(S_got, "line\n");
	}
	/* open() puts the first file in place before it starts the next */
	cExporter* Cp = cExporter::summon("one", 0, EXPORT_TEXT);
	Cp->put("1");
	Cp->open("two");
	EXPECT_EQ(readFile(path("one")), "1");
	EXPECT_FALSE(exists(path("two")));
	delete Cp;
	EXPECT_EQ(readFile(path("two")), "");
}

TEST_F(FileSafety, ReplacedFileKeepsItsPermissions)
{
	writeFile(path("perm"), "old\n");
	ASSERT_EQ(chmod(path("perm").c_str(), 0640), 0);
	delete cExporter::summon("perm", 0, EXPORT_TEXT);
	struct stat X;
	ASSERT_EQ(stat(path("perm").c_str(), &X), 0);
	EXPECT_EQ(X.st_mode & 07777, 0640u);
	EXPECT_EQ(readFile(path("perm")), "");
}

TEST_F(FileSafety, FatalErrorLeavesNoFileBehind)
{
	/* An earlier result of the same name survives a run that fails while
	 * rewriting it; the unfinished file is removed */
	writeFile(path("keep"), "previous result\n");
	EXPECT_EXIT({
		cExporter* Cp = cExporter::summon("keep", 0, EXPORT_TEXT);
		cExporter* Cp2 = cExporter::summon("new.gz", 0, EXPORT_GZIP);
		Cp->put("half");
		Cp2->put("half");
		__halt("somewhere", "stopped on purpose");
	}, ::testing::ExitedWithCode(1), "stopped on purpose");
	EXPECT_EQ(listDir(), std::vector<std::string>{ "res.keep" });
	EXPECT_EQ(readFile(path("keep")), "previous result\n");
}

TEST_F(FileSafety, FailedWriteLeavesNoFileBehind)
{
	struct { const char* S_name; int N_kind; char B_append; } Xa_cases[] = {
		{ "t.txt", EXPORT_TEXT, 0 },
		{ "t.bin", EXPORT_BINARY, 0 },
		{ "t.gz", EXPORT_GZIP, 0 },
		{ "old.txt", EXPORT_TEXT, 1 },
		{ "old.gz", EXPORT_GZIP, 1 },
	};
	writeFile(path("old.txt"), "kept\n");
	cExporter* Cp = cExporter::summon("old.gz", 0, EXPORT_GZIP);
	Cp->put("kept\n");
	delete Cp;
	for (auto& c : Xa_cases) {
		SCOPED_TRACE(c.S_name);
		EXPECT_EXIT(overfill(c.S_name, c.N_kind, c.B_append), ::testing::ExitedWithCode(1),
			"Failed to write export file \\[.*res\\." + std::string(c.S_name) + "\\]");
	}
	/* Only the two files that were there before, with their old content */
	EXPECT_EQ(listDir(), (std::vector<std::string>{ "res.old.gz", "res.old.txt" }));
	EXPECT_EQ(readFile(path("old.txt")), "kept\n");
	EXPECT_EQ(readGz(path("old.gz")), "kept\n");
}

TEST_F(FileSafety, KilledWriterLeavesNoFinalName)
{
	/* The file-size signal kills the writer in the middle of a write, as
	 * a kill from outside would: a temporary file may stay, the final name
	 * never appears */
	EXPECT_EXIT({
		limitFileSize();
		cExporter* Cp = cExporter::summon("k.txt", 0, EXPORT_TEXT);
		for (int i = 0; i < 100000; i++) Cp->put("0123456789\n");
		delete Cp;
		_exit(0);
	}, ::testing::KilledBySignal(SIGXFSZ), "");
	EXPECT_FALSE(exists(path("k.txt")));
	for (const std::string& S : listDir()) EXPECT_EQ(S.rfind("res.k.txt.tmp.", 0), 0u) << S;
}

TEST_F(FileSafety, InputIsNeverOverwritten)
{
	std::string S_in = path("in.txt");
	writeFile(S_in, "input\n");
	noteInput(S_in);
	ASSERT_EQ(symlink(S_in.c_str(), path("link").c_str()), 0);
	ASSERT_EQ(link(S_in.c_str(), path("hard").c_str()), 0);
	/* The output prefix spelled three ways, and two other names of the file */
	std::string S_dot = S_dir + "/./res", S_up = S_dir + "/../" +
		S_dir.substr(S_dir.rfind('/') + 1) + "/res";
	struct { std::string* Sp_out; const char* S_name; } Xa_cases[] = {
		{ &S_prefix, "in.txt" }, { &S_dot, "in.txt" }, { &S_up, "in.txt" },
		{ &S_prefix, "link" }, { &S_prefix, "hard" },
	};
	for (auto& c : Xa_cases) {
		SCOPED_TRACE(*c.Sp_out + "." + c.S_name);
		OPT_STRING(out) = &(*c.Sp_out)[0];
		for (int N_kind : { EXPORT_TEXT, EXPORT_GZIP })
			EXPECT_EXIT(cExporter::summon(c.S_name, 0, N_kind), ::testing::ExitedWithCode(1),
				"Export file \\[.*\\] is the input file \\[.*res.in.txt\\] of this run and cannot "
				"be overwritten, choose another --out");
	}
	OPT_STRING(out) = &S_prefix[0];
	EXPECT_EXIT(cExporter::summonPath((S_dir + "/./res.link").c_str()), ::testing::ExitedWithCode(1),
		"is the input file \\[.*res.in.txt\\] of this run");
	EXPECT_EQ(readFile(S_in), "input\n");
	/* A file named by a text option counts too, before it is read */
	std::string S_later = path("later.txt");
	writeFile(S_later, "read later\n");
	setOpt("annogene", S_later.c_str());
	EXPECT_EXIT(cExporter::summon("later.txt", 0, EXPORT_TEXT), ::testing::ExitedWithCode(1),
		"is the file \\[.*res.later.txt\\] given to --annogene and cannot be overwritten");
	setOpt("annogene", NULL);
	/* An input deleted since it was read no longer counts, even when its
	 * inode number is given to a new file */
	unlink(path("hard").c_str());
	unlink(path("link").c_str());
	unlink(S_in.c_str());
	writeFile(path("fresh"), "new\n");
	delete cExporter::summon("fresh", 0, EXPORT_TEXT);
	EXPECT_EQ(readFile(path("fresh")), "");
}

TEST_F(FileSafety, NamesFromData)
{
	struct { const char* S_name; bool B_ok; } Xa_cases[] = {
		{ "FAM_1", true }, { "F.1", true }, { "a-b c", true },
		{ "", false }, { "..", false }, { "../x", false }, { "a..b", false },
		{ "a/b", false }, { "/abs", false }, { "a\\b", false }, { "a\nb", false },
		{ "a\tb", false }, { "a\x7f", false }, { "\x1b[0m", false },
	};
	for (auto& c : Xa_cases) {
		EXPECT_EQ(isSafeNameComponent(c.S_name), c.B_ok) << c.S_name;
		if (c.B_ok) assertSafeNameComponent("f", "Gene name", c.S_name, "--genesplit");
	}
	EXPECT_FALSE(isSafeNameComponent(NULL));
	EXPECT_EXIT(assertSafeNameComponent("exportX", "Gene name", "../up", "--genesplit"),
		::testing::ExitedWithCode(1), "HALTED in \\[exportX\\].*\n.*\nGene name \\[\\.\\./up\\] "
		"cannot be used in a file name by --genesplit \\(it must not be empty nor hold '/', "
		"'\\\\', '\\.\\.' or control characters\\)");
}

TEST(LogSafety, UnwritableLogIsReported)
{
	if (access("/dev/full", W_OK)) GTEST_SKIP() << "no /dev/full";
	EXPECT_EXIT({
		logSet(L_LOG, "");
		logSet(L_LOG, "/dev/full");
		for (int i = 0; i < 10; i++) __notice(1, "fn", "a line for the log\n");
		logEnd();
		_exit(0);
	}, ::testing::ExitedWithCode(0),
		"Failed to write log file \\[/dev/full\\] \\(No space left on device\\), the log of this "
		"run is incomplete\n");
}
