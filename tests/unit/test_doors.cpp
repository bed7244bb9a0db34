// The stream and sink doors of utils/: with the frame's implementations
// installed they read and write as the readers' stream and the writers'
// sinks do (the same lines, gzip and standard input, the same bytes, the
// temporary name until the sink is complete); before installation every
// way through them is a fatal error naming the file.
#include "outtest.h"
#include "childrun.h"

#include "output/tableexport.h"
#include "utils/instream.h"
#include "utils/outsink.h"

#include <cstdio>
#include <dirent.h>
#include <unistd.h>
#include <zlib.h>

using namespace PRAXEL;
using namespace outtest;

namespace {

class Doors : public OutputTest
{
protected:
	const xStreamHooks*	Xp_stream = NULL;
	const xSinkHooks*	Xp_sink = NULL;
	void SetUp() override
	{
		OutputTest::SetUp();
		Xp_stream = streamHooks();
		Xp_sink = sinkHooks();
	}
	void TearDown() override
	{
		/* the tests leave the hooks as they found them */
		EXPECT_EQ(streamHooks(), Xp_stream);
		EXPECT_EQ(sinkHooks(), Xp_sink);
		setStreamHooks(Xp_stream);
		setSinkHooks(Xp_sink);
		OutputTest::TearDown();
	}
	void writeRaw(const std::string& S_path, const std::string& S_data)
	{
		FILE* H = fopen(S_path.c_str(), "wb");
		ASSERT_NE(H, nullptr);
		ASSERT_EQ(fwrite(S_data.data(), 1, S_data.size(), H), S_data.size());
		fclose(H);
	}
	void writeGz(const std::string& S_path, const std::string& S_data)
	{
		gzFile H = gzopen(S_path.c_str(), "wb");
		ASSERT_NE(H, nullptr);
		ASSERT_EQ(gzwrite(H, S_data.data(), (unsigned)S_data.size()), (int)S_data.size());
		gzclose(H);
	}
	/* Names in the scratch folder */
	std::vector<std::string> listing()
	{
		std::vector<std::string> Sa;
		DIR* H = opendir(S_dir.c_str());
		for (dirent* Xp; H && (Xp = readdir(H)); )
			if (Xp->d_name[0] != '.') Sa.push_back(Xp->d_name);
		if (H) closedir(H);
		std::sort(Sa.begin(), Sa.end());
		return Sa;
	}
};

/* Every line of the stream through both line readers, then the end */
std::vector<std::string> allLines(cInStream& C)
{
	std::vector<std::string> Sa;
	char* S_buf = NULL;
	uint32_t N_sz = 0;
	while (C.gets(&S_buf, &N_sz)) Sa.push_back(S_buf);
	free(S_buf);
	return Sa;
}

} // namespace

TEST_F(Doors, StreamReadsPlainGzipAndStandardInput)
{
	const std::string S_text = "first line\nsecond\n\nlast without newline";
	const std::vector<std::string> Sa_want = { "first line\n", "second\n", "\n",
		"last without newline" };
	writeRaw(S_dir + "/plain.txt", S_text);
	writeGz(S_dir + "/packed.txt", S_text);	/* told by content, not by name */
	struct { const char* S_name; bool B_gz; } Xa_cases[] = {
		{ "plain.txt", false }, { "packed.txt", true } };
	for (auto& X : Xa_cases) {
		SCOPED_TRACE(X.S_name);
		cInFile C((S_dir + "/" + X.S_name).c_str(), "Door test file");
		ASSERT_FALSE(C.isFailed());
		EXPECT_EQ(C.isGzip(), X.B_gz);
		EXPECT_EQ(std::string(C.getPath()), S_dir + "/" + X.S_name);
		EXPECT_EQ(allLines(C), Sa_want);
		EXPECT_EQ(C.lineNo(), 4u);
		EXPECT_TRUE(C.end());
		/* after a rewind the same lines come again, by the fixed buffer */
		EXPECT_EQ(C.rewind(), 0);
		char S_buf[64];
		ASSERT_NE(C.gets(S_buf, sizeof(S_buf)), nullptr);
		EXPECT_STREQ(S_buf, "first line\n");
		EXPECT_EQ(C.lastLength(), 11u);
		char* S_u = C.ugets();
		ASSERT_NE(S_u, nullptr);
		EXPECT_STREQ(S_u, "second");
		free(S_u);
		EXPECT_FALSE(C.end());
	}
	/* "." is standard input, plain or gzip */
	for (bool B_gz : { false, true }) {
		std::string S_file = S_dir + (B_gz ? "/packed.txt" : "/plain.txt");
		xChildResult X_c = runChild([&] {
			FILE* H = fopen(S_file.c_str(), "rb");
			if (!H || dup2(fileno(H), 0) < 0) _exit(2);
			cInFile C(".", "Standard input");
			if (C.isFailed() || C.isGzip() != B_gz) _exit(3);
			if (allLines(C) != Sa_want) _exit(4);
		});
		EXPECT_EQ(X_c.N_status, 0) << B_gz << X_c.S_err;
	}
}

TEST_F(Doors, StreamThatCannotOpenIsFailedOrFatal)
{
	std::string S_none = S_dir + "/missing.txt";
	{
		cInFile C(S_none.c_str(), "Door test file", 1);
		EXPECT_TRUE(C.isFailed());
	}
	xChildResult X_c = runChild([&] { cInFile C(S_none.c_str(), "Door test file"); });
	EXPECT_EQ(X_c.N_status, 1) << X_c.S_err;
	EXPECT_NE(X_c.S_err.find("missing.txt"), std::string::npos) << X_c.S_err;
	/* the line bound of the stream holds through the door */
	writeRaw(S_dir + "/long.txt", std::string(100, 'x') + "\n");
	X_c = runChild([&] {
		cInFile C((S_dir + "/long.txt").c_str(), "Door test file");
		C.setLineLimit(10);
		char* S_buf = NULL;
		uint32_t N_sz = 0;
		C.gets(&S_buf, &N_sz);
	});
	EXPECT_EQ(X_c.N_status, 1) << X_c.S_err;
	EXPECT_NE(X_c.S_err.find("long.txt"), std::string::npos) << X_c.S_err;
}

TEST_F(Doors, SinkWritesUnderATemporaryNameUntilComplete)
{
	cSink* Cp = openSink("door.txt", 0, SINK_TEXT);
	ASSERT_NE(Cp, nullptr);
	EXPECT_EQ(std::string(Cp->getFileName()), path("door.txt"));
	Cp->fmt("%s\t%d\n", "a", 1);
	Cp->put("b");
	Cp->put("-", 3);
	EXPECT_EQ(Cp->write("\nc\n", 3), 3u);
	/* not under its final name yet: only a temporary file beside it */
	std::vector<std::string> Sa = listing();
	ASSERT_EQ(Sa.size(), 1u);
	EXPECT_EQ(Sa[0].rfind("res.door.txt.tmp.", 0), 0u) << Sa[0];
	Cp->close();
	EXPECT_TRUE(readFile(path("door.txt")).empty());
	delete Cp;
	EXPECT_EQ(listing(), std::vector<std::string>{ "res.door.txt" });
	EXPECT_EQ(readFile(path("door.txt")), "a\t1\nb---\nc\n");

	/* the kinds: gzip, the default under --gz, appending, a whole path */
	Cp = openSink("door.gz", 0, SINK_GZIP);
	Cp->put("zipped\n");
	delete Cp;
	EXPECT_TRUE(isGzip(readFile(path("door.gz"))));
	EXPECT_EQ(readGz(path("door.gz")), "zipped\n");
	setOpt("gz", "1");
	Cp = openSink("door.def");
	Cp->put("def\n");
	delete Cp;
	EXPECT_EQ(readGz(path("door.def")), "def\n");
	setOpt("gz", NULL);
	Cp = openSink("door.txt", 1, SINK_TEXT);
	Cp->put("more\n");
	delete Cp;
	EXPECT_EQ(readFile(path("door.txt")), "a\t1\nb---\nc\nmore\n");
	Cp = openSinkPath((S_dir + "/whole.path").c_str());
	Cp->put("whole\n");
	delete Cp;
	EXPECT_EQ(readFile(S_dir + "/whole.path"), "whole\n");
	/* a path that names an input file is refused, as the writers refuse it */
	writeRaw(S_dir + "/input.txt", "in\n");
	{
		cInFile C_in((S_dir + "/input.txt").c_str(), "Door test file");
		const char* S_opt = NULL;
		EXPECT_NE(sinkInputOf((S_dir + "/input.txt").c_str(), &S_opt), "");
		EXPECT_EQ(sinkInputOf((S_dir + "/whole.path").c_str(), &S_opt), "");
	}
}

TEST_F(Doors, TableWritesTheWritersBytes)
{
	for (const char* S_form : { (const char*)NULL, "csv", "json", "xml" }) {
		SCOPED_TRACE(S_form ? S_form : "tabular");
		setOpt("outformat", S_form);
		{
			cTable C_door("door.tab", "ssir", "Door table", 0, 4, "FID", "IID", "N", "P");
			C_door.write(4, "f\"1", "i,1", (int32_t)3, 0.25);
			C_door.write(4, "f2", "i2", (int32_t)-1, KORVAN_NAN);
			cTableExporter C_own("own.tab", "ssir", "Door table", 0, 4, "FID", "IID", "N", "P");
			C_own.write(4, "f\"1", "i,1", (int32_t)3, 0.25);
			C_own.write(4, "f2", "i2", (int32_t)-1, KORVAN_NAN);
		}
		std::string S_door = readFile(path("door.tab")), S_own = readFile(path("own.tab"));
		EXPECT_FALSE(S_door.empty());
		EXPECT_EQ(S_door, S_own);
	}
}

TEST_F(Doors, FatalBeforeInstallation)
{
	std::string S_file = S_dir + "/any.txt";
	writeRaw(S_file, "x\n");
	struct { const char* S_what; std::function<void()> H_use; const char* S_msg; } Xa_cases[] = {
		{ "stream", [&] { cInFile C(S_file.c_str(), "Door test file"); },
			"No input stream is installed to read [" },
		{ "stream, no halt", [&] { cInFile C(S_file.c_str(), "Door test file", 1); },
			"No input stream is installed to read [" },
		{ "sink", [&] { delete openSink("any.res"); }, "No output sink is installed to write [any.res]" },
		{ "sink by path", [&] { delete openSinkPath(S_file.c_str()); },
			"No output sink is installed to write [" },
		{ "table", [&] { cTable C("any.tab", "s", NULL, 0, 1, "A"); },
			"No output sink is installed to write [any.tab]" },
		{ "input check", [&] { const char* S; sinkInputOf(S_file.c_str(), &S); },
			"No output sink is installed to check [" },
	};
	for (auto& X : Xa_cases) {
		SCOPED_TRACE(X.S_what);
		xChildResult X_c = runChild([&] {
			setStreamHooks(NULL);
			setSinkHooks(NULL);
			abandonSinksSignalSafe();	/* nothing to remove, no halt */
			X.H_use();
		});
		EXPECT_EQ(X_c.N_status, 1) << X_c.S_err;
		EXPECT_NE(X_c.S_err.find(X.S_msg), std::string::npos) << X_c.S_err;
		EXPECT_NE(X_c.S_err.find("installs it at start-up"), std::string::npos) << X_c.S_err;
	}
	/* nothing was written by the failed uses */
	EXPECT_EQ(listing(), std::vector<std::string>{ "any.txt" });
}
