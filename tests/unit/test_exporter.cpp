// Output sinks: kinds, file names, append, gzip members, write failures.
#include "outtest.h"
#include "output/bgzf.h"
#include "output/exporter.h"
#include "global/option.h"
#include "global/worker.h"

#include <random>

#include <sys/wait.h>
#include <unistd.h>

using namespace PRAXEL;
using namespace outtest;

namespace {

class Exporter : public OutputTest {};

/* The content of a file of gzip members, inflated member after member by
 * zlib, and the number of members (-1 when one does not inflate) */
std::string gzInflate(const std::string& S_raw, int* Np_members)
{
	std::string S_out;
	size_t N_off = 0;
	std::vector<unsigned char> Na_out(65536);
	*Np_members = 0;
	while (N_off < S_raw.size()) {
		z_stream X_z;
		memset(&X_z, 0, sizeof(X_z));
		if (inflateInit2(&X_z, 16 + MAX_WBITS) != Z_OK) { *Np_members = -1; return S_out; }
		X_z.next_in = (Bytef*)S_raw.data() + N_off;
		X_z.avail_in = (uInt)(S_raw.size() - N_off);
		int N_ret;
		do {
			X_z.next_out = Na_out.data();
			X_z.avail_out = (uInt)Na_out.size();
			N_ret = inflate(&X_z, Z_NO_FLUSH);
			S_out.append((const char*)Na_out.data(), Na_out.size() - X_z.avail_out);
		} while (N_ret == Z_OK);
		N_off += S_raw.size() - N_off - X_z.avail_in;
		inflateEnd(&X_z);
		if (N_ret != Z_STREAM_END) { *Np_members = -1; return S_out; }
		(*Np_members)++;
	}
	return S_out;
}

/* Number of gzip members in a file (-1 when one does not inflate) */
int gzMembers(const std::string& S_raw)
{
	int N_members = 0;
	gzInflate(S_raw, &N_members);
	return N_members;
}

/* The inflated content; *Bp_ok false when a member does not inflate */
std::string gzContent(const std::string& S_raw, bool* Bp_ok)
{
	int N_members = 0;
	std::string S_out = gzInflate(S_raw, &N_members);
	*Bp_ok = N_members >= 0;
	return S_out;
}

} // namespace

TEST_F(Exporter, KindsAndFileNames)
{
	struct { int N_kind; bool B_gzOpt; bool B_gzip; } Xa_cases[] = {
		{ EXPORT_DEFAULT, false, false },
		{ EXPORT_DEFAULT, true, true },
		{ EXPORT_TEXT, true, false },
		{ EXPORT_BINARY, true, false },
		{ EXPORT_GZIP, false, true },
		{ EXPORT_GZIP, true, true },
	};
	const std::string S_text = "CHR\tVARIANT\tP\n1\trs1\t0.5\n";
	for (auto& c : Xa_cases) {
		SCOPED_TRACE(std::to_string(c.N_kind) + (c.B_gzOpt ? " --gz" : ""));
		OPT_ENABLED(gz) = c.B_gzOpt;
		unlink(path("scoretest.res").c_str());
		cExporter* Cp = cExporter::summon("scoretest.res", 0, c.N_kind);
		/* No extension is added, whatever the compression */
		EXPECT_EQ(std::string(Cp->getFileName()), path("scoretest.res"));
		Cp->put("CHR\tVARIANT\tP\n");
		Cp->fmt("%d\t%s\t%g\n", 1, "rs1", 0.5);
		delete Cp;
		std::string S_raw = readFile(path("scoretest.res"));
		EXPECT_EQ(isGzip(S_raw), c.B_gzip);
		EXPECT_EQ(c.B_gzip ? readGz(path("scoretest.res")) : S_raw, S_text);
	}
}

TEST_F(Exporter, WritingOperations)
{
	for (int N_kind : { EXPORT_TEXT, EXPORT_BINARY, EXPORT_GZIP }) {
		SCOPED_TRACE(N_kind);
		cExporter* Cp = cExporter::summon("ops", 0, N_kind);
		Cp->put("ab", 0);
		Cp->put("ab", 3);
		Cp->put("");
		const char Na_bin[] = { 'x', '\0', '\n', (char)0xff, 'y' };
		EXPECT_EQ(Cp->write(Na_bin, 5), 5u);
		/* A formatted text far longer than any fixed buffer */
		std::string S_long(100000, 'q');
		Cp->fmt("<%s|%05d>", S_long.c_str(), 42);
		delete Cp;
		std::string S_expect = "ababab" + std::string(Na_bin, 5) + "<" + S_long + "|00042>";
		std::string S_got = N_kind == EXPORT_GZIP ? readGz(path("ops")) : readFile(path("ops"));
		EXPECT_EQ(S_got, S_expect);
	}
}

TEST_F(Exporter, LargeOutputIsComplete)
{
	for (int N_kind : { EXPORT_TEXT, EXPORT_GZIP }) {
		cExporter* Cp = cExporter::summon("big", 0, N_kind);
		std::string S_expect;
		char S_line[64];
		for (int i = 0; i < 300000; i++) {
			snprintf(S_line, sizeof(S_line), "%d\t%g\n", i, i * 0.25);
			S_expect += S_line;
			Cp->fmt("%d\t%g\n", i, i * 0.25);
		}
		delete Cp;
		std::string S_got = N_kind == EXPORT_GZIP ? readGz(path("big")) : readFile(path("big"));
		EXPECT_EQ(S_got.size(), S_expect.size());
		EXPECT_TRUE(S_got == S_expect);
	}
}

TEST_F(Exporter, AppendKeepsContent)
{
	cExporter* Cp = cExporter::summon("app.txt", 0, EXPORT_TEXT);
	Cp->put("first\n");
	delete Cp;
	Cp = cExporter::summon("app.txt", 1, EXPORT_TEXT);
	Cp->put("second\n");
	delete Cp;
	EXPECT_EQ(readFile(path("app.txt")), "first\nsecond\n");
	/* Without the flag the file starts over */
	Cp = cExporter::summon("app.txt", 0, EXPORT_TEXT);
	Cp->put("third\n");
	delete Cp;
	EXPECT_EQ(readFile(path("app.txt")), "third\n");

	Cp = cExporter::summon("app.bin", 0, EXPORT_BINARY);
	Cp->write("\x01\x02", 2);
	delete Cp;
	Cp = cExporter::summon("app.bin", 1, EXPORT_BINARY);
	Cp->write("\x03", 1);
	delete Cp;
	EXPECT_EQ(readFile(path("app.bin")), "\x01\x02\x03");

	/* gzip: a second member that reads back as the concatenation */
	Cp = cExporter::summon("app.gz", 0, EXPORT_GZIP);
	Cp->put("one\n");
	delete Cp;
	Cp = cExporter::summon("app.gz", 1, EXPORT_GZIP);
	Cp->put("two\n");
	delete Cp;
	EXPECT_EQ(gzMembers(readFile(path("app.gz"))), 2);
	EXPECT_EQ(readGz(path("app.gz")), "one\ntwo\n");
}

TEST_F(Exporter, OpenSwitchesFileAndKeepsName)
{
	for (int N_kind : { EXPORT_TEXT, EXPORT_GZIP }) {
		cExporter* Cp = cExporter::summon("before", 0, N_kind);
		Cp->put("a");
		Cp->open("after");
		Cp->put("b");
		EXPECT_EQ(std::string(Cp->getFileName()), path("before"));
		delete Cp;
		if (N_kind == EXPORT_GZIP) {
			EXPECT_EQ(readGz(path("before")), "a");
			EXPECT_EQ(readGz(path("after")), "b");
		} else {
			EXPECT_EQ(readFile(path("before")), "a");
			EXPECT_EQ(readFile(path("after")), "b");
		}
	}
}

TEST_F(Exporter, SampleWiseLines)
{
	cRecordIO C_io;
	C_io.addSample("F1", "I1");
	C_io.addSample("F1", "I2");
	C_io.addSample("F2", "I3");
	double Ra_v[] = { 0.5, -9, 1e-12 };
	cExporter* Cp = cExporter::summon("sw", 0, EXPORT_TEXT);
	Cp->sampleWise(&C_io, Ra_v);
	delete Cp;
	EXPECT_EQ(readFile(path("sw")), "F1\tI1\t0.5\nF1\tI2\t-9\nF2\tI3\t1e-12\n");
}

TEST_F(Exporter, BgzfKindWarnsEveryTimeAndWritesPlainText)
{
	for (int r = 0; r < 2; r++) {
		testing::internal::CaptureStderr();
		cExporter* Cp = cExporter::summon("bgzf", 0, EXPORT_BGZF);
		std::string S_err = plainStderr();
		EXPECT_NE(S_err.find("Can't use BGZF option since this version is not supports gzip"),
			std::string::npos) << S_err;
		EXPECT_NE(S_err.find("WARNING"), std::string::npos);
		Cp->put("x\n");
		delete Cp;
		EXPECT_EQ(readFile(path("bgzf")), "x\n");
	}
}

TEST_F(Exporter, GzipCloseMessageWithVerbose)
{
	/* In a child process: the option table of this one stays untouched */
	EXPECT_EXIT({
		setOpt("verbose", "1");
		delete cExporter::summon("v.gz", 0, EXPORT_GZIP);
		fflush(stderr);
		_exit(0);
	}, ::testing::ExitedWithCode(0),
		"LOG \\[cGzipExporter\\] \\[" + path("v.gz") + "\\] closed\n");
}

TEST_F(Exporter, FatalErrors)
{
	EXPECT_EXIT(cExporter::summon("x", 0, 5), ::testing::ExitedWithCode(1),
		"SYSERR: Unsupported export type \\[5\\]\n");
	EXPECT_EXIT(cExporter::summon("x", 0, -1), ::testing::ExitedWithCode(1),
		"Unsupported export type \\[-1\\]");
	std::string S_missing = S_dir + "/no/such/folder";
	OPT_STRING(out) = &S_missing[0];
	EXPECT_EXIT(cExporter::summon("x", 0, EXPORT_TEXT), ::testing::ExitedWithCode(1),
		"HALTED in \\[cPlainExporter\\].*Failed to open export file \\[.*/no/such/folder.x\\]");
	EXPECT_EXIT(cExporter::summon("x", 0, EXPORT_GZIP), ::testing::ExitedWithCode(1),
		"HALTED in \\[cGzipExporter\\].*Failed to open export file \\[.*/no/such/folder.x\\]");
	std::string S_prefix2 = S_prefix;
	OPT_STRING(out) = &S_prefix2[0];
	/* Prefix, dot and name above 511 characters */
	std::string S_name(511 - S_prefix.size(), 'n');
	EXPECT_EXIT(cExporter::summon(S_name.c_str(), 0, EXPORT_TEXT),
		::testing::ExitedWithCode(1), "is longer than \\[511\\] characters");
}

/* A full disk must not leave a short result file behind a success */
TEST_F(Exporter, WriteFailureIsFatal)
{
	if (access("/dev/full", W_OK)) GTEST_SKIP() << "no /dev/full";
	ASSERT_EQ(symlink("/dev/full", path("full").c_str()), 0);
	EXPECT_EXIT({
		cExporter* Cp = cExporter::summon("full", 0, EXPORT_TEXT);
		for (int i = 0; i < 100000; i++) Cp->put("0123456789abcdef");
		delete Cp;
		exit(0);
	}, ::testing::ExitedWithCode(1), "Failed to write export file \\[.*res.full\\]");
	EXPECT_EXIT({
		cExporter* Cp = cExporter::summon("full", 0, EXPORT_TEXT);
		Cp->put("short");
		delete Cp;
		exit(0);
	}, ::testing::ExitedWithCode(1), "Failed to write export file");
	EXPECT_EXIT({
		cExporter* Cp = cExporter::summon("full", 0, EXPORT_GZIP);
		Cp->put("short");
		delete Cp;
		exit(0);
	}, ::testing::ExitedWithCode(1), "Failed to write export file");
}

/* Files of the folder whose names hold ".tmp." */
static std::vector<std::string> tmpFiles(const std::string& S_dir)
{
	std::vector<std::string> Sv;
	std::string S_cmd = "ls -1 '" + S_dir + "'";
	FILE* H = popen(S_cmd.c_str(), "r");
	char S_line[1024];
	while (H && fgets(S_line, sizeof(S_line), H))
		if (strstr(S_line, ".tmp.")) Sv.push_back(S_line);
	if (H) pclose(H);
	return Sv;
}

/* The removal the signal handlers use: every unfinished file of the
 * process goes, beyond the first block of the list too (70 open sinks),
 * and a forked child removes none of its parent's */
TEST_F(Exporter, UnfinishedFilesGoOnAbandonOfTheirProcessOnly)
{
	const int N_sinks = 70;
	/* the parent's sinks survive a child's removal and are finished */
	std::vector<cExporter*> Xa;
	for (int i = 0; i < N_sinks; i++)
		Xa.push_back(cExporter::summon(("p" + std::to_string(i)).c_str(), 0, EXPORT_TEXT));
	ASSERT_EQ(tmpFiles(S_dir).size(), (size_t)N_sinks);
	pid_t N_pid = fork();
	if (N_pid == 0) {
		cExporter::abandonAllSignalSafe();
		_exit(0);
	}
	int N_st = 0;
	waitpid(N_pid, &N_st, 0);
	EXPECT_EQ(tmpFiles(S_dir).size(), (size_t)N_sinks);
	for (cExporter* Cp : Xa) {
		Cp->put("x\n");
		delete Cp;
	}
	EXPECT_TRUE(tmpFiles(S_dir).empty());
	EXPECT_EQ(readFile(path("p69")), "x\n");
	/* a process's own unfinished files all go, and no final name appears */
	auto H_own = [&]() {
		std::vector<cExporter*> Xa_c;
		for (int i = 0; i < N_sinks; i++)
			Xa_c.push_back(cExporter::summon(("c" + std::to_string(i)).c_str(), 0, EXPORT_TEXT));
		if (tmpFiles(S_dir).size() != (size_t)N_sinks) _exit(2);
		cExporter::abandonAllSignalSafe();
		_exit(tmpFiles(S_dir).empty() ? 0 : 3);
	};
	EXPECT_EXIT(H_own(), ::testing::ExitedWithCode(0), "");
	EXPECT_TRUE(tmpFiles(S_dir).empty());
	EXPECT_EQ(access(path("c0").c_str(), F_OK), -1);
}

/* BGZF: blocks compressed on the pool give the same file at 1 and 4
 * threads, for any batch size and staged (compressed in any order, on
 * any thread slot, between writes); the file is a run of well-formed BGZF
 * blocks (header, BC field with the block's size, 65,280 input bytes each
 * but the last, the 28-byte end block) that zlib inflates back to the
 * input.  The input mixes genotype text, a run of random bytes (a block
 * deflate cannot shrink, the largest a block gets) and writes of every
 * size from 1 byte to several blocks */
TEST_F(Exporter, BgzfSameFileAtAnyThreadCountAndReadable)
{
	std::string S_in;
	std::mt19937 X_rng(68);
	while (S_in.size() < 5 * cBgzfWriter::N_BLOCK) {
		S_in += "1\t" + std::to_string(X_rng() % 1000000) + "\trs1\tA\tG\t.\tPASS\t.\tGT";
		for (int i = 0; i < 300; i++) S_in += (X_rng() % 4) ? "\t0/0" : "\t0/1";
		S_in += '\n';
	}
	for (size_t i = 0; i < cBgzfWriter::N_BLOCK + 999; i++) S_in += (char)(X_rng() & 0xff);
	S_in += "tail\n";
	const size_t Na_piece[] = { 1, 7, 4096, 65280, 200000, 70000 };

	int N_saved = OPTION()->N_thread;
	/* B_staged: the staged writing, a batch staged after every fifth
	 * write, its blocks compressed last to first on every thread slot */
	struct xRun { int N_thr; size_t N_batch; bool B_staged; };
	const xRun Xa_run[] = { { 1, cBgzfWriter::N_BATCH, false }, { 1, 3, false }, { 4, 3, false }, { 4, 1, false },
		{ 4, cBgzfWriter::N_BATCH, false }, { 1, cBgzfWriter::N_BATCH, true }, { 4, 3, true } };
	std::string S_first;
	for (const xRun& R : Xa_run) {
		WORKER()->clear();
		OPTION()->N_thread = R.N_thr;
		if (R.N_thr > 1) WORKER()->init(R.N_thr);
		cExporter* Cp = cExporter::summon("t.vcf.gz", 0, EXPORT_BINARY);
		{
			cBgzfWriter C_w(Cp, R.N_batch);
			if (R.B_staged) C_w.beginStaged();
			size_t N_off = 0;
			for (size_t k = 0; N_off < S_in.size(); k++) {
				size_t N = std::min(Na_piece[k % 6], S_in.size() - N_off);
				C_w.write(S_in.data() + N_off, N);
				N_off += N;
				if (R.B_staged && k % 5 == 4) {
					size_t N_blk = C_w.stage();
					for (size_t b = N_blk; b-- > 0;) C_w.compressStaged((int)(b % (size_t)R.N_thr), b);
					C_w.commit();
				}
			}
			C_w.finish();
		}
		delete Cp;
		std::string S_raw = readFile(path("t.vcf.gz"));
		if (S_first.empty()) {
			S_first = S_raw;
			/* the blocks one by one */
			size_t N_off = 0, N_inTotal = 0;
			int N_blocks = 0;
			while (N_off + 18 <= S_raw.size()) {
				const unsigned char* q = (const unsigned char*)S_raw.data() + N_off;
				ASSERT_TRUE(q[0] == 31 && q[1] == 139 && q[2] == 8 && q[3] == 4) << "block " << N_blocks;
				ASSERT_TRUE(q[10] == 6 && q[11] == 0 && q[12] == 'B' && q[13] == 'C' && q[14] == 2 && q[15] == 0);
				size_t N_size = (size_t)q[16] + 256 * (size_t)q[17] + 1;
				ASSERT_LE(N_off + N_size, S_raw.size());
				ASSERT_LE(N_size, cBgzfWriter::N_MAXOUT);
				const unsigned char* t = q + N_size - 4;
				size_t N_isize = t[0] | (t[1] << 8) | (t[2] << 16) | ((size_t)t[3] << 24);
				bool B_last = N_off + N_size == S_raw.size();
				if (B_last) {
					EXPECT_EQ(N_size, 28u);
					EXPECT_EQ(N_isize, 0u);
				} else if (N_inTotal + cBgzfWriter::N_BLOCK < S_in.size()) {
					EXPECT_EQ(N_isize, cBgzfWriter::N_BLOCK) << "block " << N_blocks;
				}
				N_inTotal += N_isize;
				N_off += N_size;
				N_blocks++;
			}
			EXPECT_EQ(N_off, S_raw.size());
			EXPECT_EQ(N_inTotal, S_in.size());
			EXPECT_EQ(N_blocks, (int)((S_in.size() + cBgzfWriter::N_BLOCK - 1) / cBgzfWriter::N_BLOCK) + 1);
			bool B_ok;
			EXPECT_TRUE(gzContent(S_raw, &B_ok) == S_in);
			EXPECT_TRUE(B_ok);
		} else
			EXPECT_TRUE(S_raw == S_first) << R.N_thr << " threads, batches of " << R.N_batch << " blocks"
				<< (R.B_staged ? ", staged" : "");
	}
	WORKER()->clear();
	OPTION()->N_thread = N_saved;
	if (N_saved > 1) WORKER()->init(N_saved);
}
