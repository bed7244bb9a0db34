// Input streams: the same lines from plain, gzip, bgzip, multi-member gzip
// and standard input; whole long lines; binary reads; positions; open
// failures; corrupt gzip input.
#include <gtest/gtest.h>
#include "input/stream.h"
#include "global/option.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace PRAXEL;

// Feeds cStrFile with prepared files from the data directory or small ones written by spit, and
// compares what it returns with bytes read independently by slurp. readAll drains a stream through
// the growing-buffer gets. withStdin and withPipedStdin swap descriptor 0 around a callback, and
// xFifoFeed supplies a named pipe, so inputs that cannot seek are covered as well. Cases that must
// end the process run inside EXPECT_EXIT, whose child has to exit with code 1 and print the
// expected message.
static const std::string S_dir = std::string(KORVAN_TEST_DATA) + "/stream/";

static std::string slurp(const std::string& S_path)
{
	std::ifstream H(S_path, std::ios::binary);
	std::stringstream S;
	// An empty or unopened file inserts nothing and yields an empty string, so a missing data file
	// is not reported here; callers have to check the size.
	S << H.rdbuf();
	return S.str();
}

static std::string tmpPath(const char* S_name)
{
	return std::string(testing::TempDir()) + "korvan_stream_" + S_name;
}

// Opening truncates earlier content, so loops can reuse one name. The destructor of H flushes and
// closes before the return, so the caller can open the file at once.
static void spit(const std::string& S_path, const std::string& S_data)
{
	std::ofstream H(S_path, std::ios::binary);
	H << S_data;
}

static std::string gzipText(const std::string& S_data)
{
	// compressBound allows for the zlib wrapper; the 64 spare bytes cover the longer gzip header
	// and trailer, so one deflate call with Z_FINISH can complete.
	uLongf N_len = compressBound(S_data.size()) + 64;
	std::string S_out(N_len, '\0');
	z_stream X_z;
	// Zeroed allocator fields make zlib use its own default allocation functions.
	memset(&X_z, 0, sizeof(X_z));
	// Window bits 15 + 16 ask for the largest window and a gzip wrapper instead of a zlib one.
	deflateInit2(&X_z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
	X_z.next_in		= (Bytef*)S_data.data();
	X_z.avail_in	= (uInt)S_data.size();
	X_z.next_out	= (Bytef*)&S_out[0];
	X_z.avail_out	= (uInt)S_out.size();
	deflate(&X_z, Z_FINISH);
	// Cuts off the unused tail, which would otherwise follow the gzip trailer as extra zero bytes.
	S_out.resize(X_z.total_out);
	deflateEnd(&X_z);
	return S_out;
}

/* Every line of the stream through the growable gets, joined */
static std::string readAll(cStrFile& C, uint64_t* Np_lines = NULL)
{
	std::string S_all;
	char* S_buf = NULL;
	// Starting from NULL and size 0 leaves the allocation to gets; the same buffer then serves the
	// following lines and is freed once after the loop.
	uint32_t N_sz = 0;
	while (C.gets(&S_buf, &N_sz)) S_all += S_buf;
	free(S_buf);
	if (Np_lines) *Np_lines = C.lineNo();
	return S_all;
}

/* Runs Fn with standard input replaced by descriptor N_fd */
template <typename F>
static void withStdin(int N_fd, F Fn)
{
	// Keeps a second descriptor for the real standard input, as dup2 closes the one at descriptor
	// 0.
	int N_save = dup(STDIN_FILENO);
	dup2(N_fd, STDIN_FILENO);
	// This function takes over N_fd. With this copy closed, descriptor 0 is the one left here, and
	// restoring standard input below closes it too.
	close(N_fd);
	Fn();
	dup2(N_save, STDIN_FILENO);
	close(N_save);
}

/* Standard input fed through a pipe by a writer thread (not seekable) */
template <typename F>
static void withPipedStdin(const std::string& S_data, F Fn)
{
	int Na_p[2];
	ASSERT_EQ(pipe(Na_p), 0);
	// A pipe holds a limited amount, so writing all the data before reading could block for ever;
	// the writer has to run beside the reader.
	std::thread X_writer([&] {
		size_t N_off = 0;
		while (N_off < S_data.size()) {
			// write may accept only part of the data, so the loop goes on from N_off.
			ssize_t N = write(Na_p[1], S_data.data() + N_off, S_data.size() - N_off);
			if (N <= 0) break;
			N_off += (size_t)N;
		}
		// The reader sees the end of input only once the write end is closed.
		close(Na_p[1]);
	});
	withStdin(Na_p[0], Fn);
	// The thread uses S_data and Na_p by reference, so it must finish before this function
	// returns.
	X_writer.join();
}

TEST(InputStream, SameLinesFromEveryForm)
{
	const std::string S_expect = slurp(S_dir + "content.txt");
	// Catches a missing or cut data file, which slurp returns as a short string, and keeps the
	// text long enough for the seeks to 60000 in TellSeekRewind.
	ASSERT_GT(S_expect.size(), 70000u);
	/* A gzip file without a gzip name, and plain text with one */
	spit(tmpPath("gz_noext.dat"), slurp(S_dir + "content.txt.gz"));
	spit(tmpPath("plain.gz"), S_expect);

	// The gzip field holds the expected detection result, which depends on the content and not on
	// the file name.
	struct { const char* name; std::string path; bool gzip; } Xa[] = {
		{ "plain", S_dir + "content.txt", false },
		{ "gzip", S_dir + "content.txt.gz", true },
		{ "bgzip", S_dir + "content.bgz", true },
		{ "multi-member gzip", S_dir + "content.multi.gz", true },
		{ "gzip named .dat", tmpPath("gz_noext.dat"), true },
		{ "plain named .gz", tmpPath("plain.gz"), false },
	};
	for (auto& x : Xa) {
		cStrFile C(x.path.c_str(), "Test file");
		ASSERT_FALSE(C.isFailed()) << x.name;
		EXPECT_EQ(C.isGzip(), x.gzip) << x.name;
		uint64_t N_lines = 0;
		EXPECT_EQ(readAll(C, &N_lines), S_expect) << x.name;
		EXPECT_EQ(N_lines, 45u) << x.name;
		EXPECT_TRUE(C.end()) << x.name;
	}
	/* Standard input: a redirected file and pipes, plain and compressed */
	struct { const char* name; std::string data; bool gzip; } Xs[] = {
		{ "stdin plain", S_expect, false },
		{ "stdin gzip", slurp(S_dir + "content.txt.gz"), true },
		{ "stdin bgzip", slurp(S_dir + "content.bgz"), true },
		{ "stdin multi-member", slurp(S_dir + "content.multi.gz"), true },
	};
	for (auto& x : Xs) {
		withPipedStdin(x.data, [&] {
			// The path "." selects standard input.
			cStrFile C(".", "Test input");
			EXPECT_EQ(C.isGzip(), x.gzip) << x.name;
			EXPECT_STREQ(C.getName(), "<<STANDARD INPUT>>");
			EXPECT_EQ(readAll(C), S_expect) << x.name;
		});
	}
	// Here descriptor 0 is a regular file, not a pipe; withStdin closes the descriptor opened for
	// it.
	withStdin(::open((S_dir + "content.bgz").c_str(), O_RDONLY), [&] {
		cStrFile C(".");
		EXPECT_EQ(readAll(C), S_expect);
	});
}

TEST(InputStream, FixedBufferLinesComeWhole)
{
	spit(tmpPath("fixed.txt"), "abc\n12345678\nxy");
	cStrFile C(tmpPath("fixed.txt").c_str());
	char S_buf[9];
	/* "12345678" fills the 8 usable bytes exactly: returned without its
	 * newline, never as a piece plus an empty line */
	const char* Sa_expect[] = { "abc\n", "12345678", "xy" };
	// The third result shows that the newline after "12345678" was consumed with its line: had it
	// been left behind, the next call would return "\n" instead of "xy".
	for (const char* S_e : Sa_expect) {
		ASSERT_NE(C.gets(S_buf, sizeof(S_buf)), nullptr);
		EXPECT_STREQ(S_buf, S_e);
	}
	EXPECT_TRUE(C.end());
	EXPECT_EQ(C.gets(S_buf, sizeof(S_buf)), nullptr);
}

TEST(InputStreamDeath, LongLineInFixedBufferIsFatal)
{
	// The count in the message includes the newline, 3000 + 1 = 3001, and the limit is the
	// 1024-byte buffer less its terminator, 1023.
	std::string S_long(3000, 'x');
	spit(tmpPath("long.txt"), "short\n" + S_long + "\nend\n");
	EXPECT_EXIT({
		cStrFile C(tmpPath("long.txt").c_str());
		char S_buf[1024];
		while (C.gets(S_buf, sizeof(S_buf)));
	}, ::testing::ExitedWithCode(1),
		"Line \\[2\\] of \\[.*long.txt\\] has \\[3001\\] characters, more than this "
		"reader's line limit of \\[1023\\]");
}

/* A zero byte inside a line stops every way of reading lines, plain or
 * gzip, naming the file's role, the file and the line */
TEST(InputStreamDeath, ZeroByteInALineIsFatal)
{
	// The zero byte is added as a char because a C string literal would end at it, and "\0"
	// directly before "602093" would be read as the octal escape \060.
	std::string S_text = std::string("a b\nc d\nrs4") + '\0' + "602093 x\nlast\n";
	spit(tmpPath("nul.txt"), S_text);
	spit(tmpPath("nul.gz"), gzipText(S_text));
	const char* S_want = "\\[List\\] file \\[.*nul\\.(txt|gz)\\] have invalid data \\[a zero byte, "
		"which no text line holds\\] in line \\[3\\]";
	for (const char* S_f : { "nul.txt", "nul.gz" }) {
		// Reaching the end of the loop exits with 0, so code 1 can only come from the reader
		// itself. The same holds for the two blocks below.
		EXPECT_EXIT({
			cStrFile C(tmpPath(S_f).c_str(), "List");
			char S_buf[256];
			while (C.gets(S_buf, sizeof(S_buf)));
			_exit(0);
		}, ::testing::ExitedWithCode(1), S_want) << S_f;
		EXPECT_EXIT({
			cStrFile C(tmpPath(S_f).c_str(), "List");
			char* S_l;
			while ((S_l = C.ugets()) != NULL) free(S_l);
			_exit(0);
		}, ::testing::ExitedWithCode(1), S_want) << S_f;
		EXPECT_EXIT({
			cStrFile C(tmpPath(S_f).c_str(), "List");
			char* S_b = NULL;
			uint32_t N_sz = 0;
			while (C.gets(&S_b, &N_sz));
			_exit(0);
		}, ::testing::ExitedWithCode(1), S_want) << S_f;
	}
}

TEST(InputStream, VeryLongLinesWhole)
{
	/* 5 MB lines, larger than the read-ahead block, plain and gzip */
	std::string S_a(5000000, 'a'), S_b(3000000, 'b');
	// Offsets: the a's fill 0 to 4999999, a newline is at 5000000, the b's fill 5000001 to
	// 8000000, a newline is at 8000001 and "c" is at 8000002.
	std::string S_text = S_a + "\n" + S_b + "\nc";
	spit(tmpPath("huge.txt"), S_text);
	spit(tmpPath("huge.gz"), gzipText(S_text));
	for (const char* S_f : { "huge.txt", "huge.gz" }) {
		cStrFile C(tmpPath(S_f).c_str());
		// ugets returns the line without its newline in heap memory that the caller frees.
		char* S_l = C.ugets();
		ASSERT_NE(S_l, nullptr);
		EXPECT_EQ(std::string(S_l), S_a) << S_f;
		free(S_l);
		S_l = C.ugets();
		ASSERT_NE(S_l, nullptr);
		EXPECT_EQ(strlen(S_l), S_b.size()) << S_f;
		free(S_l);
		S_l = C.ugets();
		ASSERT_NE(S_l, nullptr);
		EXPECT_STREQ(S_l, "c");
		free(S_l);
		EXPECT_EQ(C.ugets(), nullptr);
		/* Positions beyond the read-ahead block, forward and back */
		char Sa[4];
		// The previous ugets already met the end of input, so this seek must also make the stream
		// readable again.
		C.seek(6000000, SEEK_SET);
		ASSERT_EQ(C.read(Sa, 4), 4);
		EXPECT_EQ(std::string(Sa, 4), S_text.substr(6000000, 4)) << S_f;
		// These four bytes straddle the first line end: "a", newline, "b", "b". The position
		// afterwards is 4999999 + 4 = 5000003.
		C.seek(4999999, SEEK_SET);
		ASSERT_EQ(C.read(Sa, 4), 4);
		EXPECT_EQ(std::string(Sa, 4), S_text.substr(4999999, 4)) << S_f;
		EXPECT_EQ(C.tell(), 5000003);
	}
}

TEST(InputStream, UgetsStopsAtEmptyLine)
{
	// A carriage return stays in a line that has text, as in "a\r", but a line holding nothing
	// else counts as empty and ends the reading.
	struct { const char* text; std::vector<std::string> lines; } Xa[] = {
		{ "a\n\nb\n", { "a" } },
		{ "a\nb", { "a", "b" } },
		{ "a\r\nb\n", { "a\r", "b" } },
		{ "\r\nb\n", { } },
		{ "", { } },
	};
	for (auto& x : Xa) {
		spit(tmpPath("u.txt"), x.text);
		spit(tmpPath("u.gz"), gzipText(x.text));
		for (const char* S_f : { "u.txt", "u.gz" }) {
			cStrFile C(tmpPath(S_f).c_str());
			std::vector<std::string> Sa_got;
			// NULL stands for an empty line as well as for the end of input, so this loop cannot
			// tell the two apart.
			while (char* S_l = C.ugets()) {
				Sa_got.push_back(S_l);
				free(S_l);
			}
			EXPECT_EQ(Sa_got, x.lines) << S_f << " " << x.text;
		}
	}
}

TEST(InputStream, EmptyAndOneByteFiles)
{
	spit(tmpPath("empty.txt"), "");
	// This is the first of the two gzip signature bytes; alone it must be taken as plain text.
	spit(tmpPath("one.txt"), "\x1f");
	cStrFile C(tmpPath("empty.txt").c_str());
	EXPECT_FALSE(C.isFailed());
	char S_buf[16];
	EXPECT_EQ(C.gets(S_buf, sizeof(S_buf)), nullptr);
	EXPECT_TRUE(C.end());
	cStrFile C1(tmpPath("one.txt").c_str());
	EXPECT_FALSE(C1.isGzip());
	ASSERT_NE(C1.gets(S_buf, sizeof(S_buf)), nullptr);
	EXPECT_STREQ(S_buf, "\x1f");
}

TEST(InputStream, BinaryReads)
{
	double Ra[10];
	for (int i = 0; i < 10; i++) Ra[i] = i * 1.5;
	std::string S_bin((const char*)Ra, sizeof(Ra));
	spit(tmpPath("d.bin"), S_bin);
	spit(tmpPath("d.gz"), gzipText(S_bin));
	for (const char* S_f : { "d.bin", "d.gz" }) {
		// The fourth argument opens the stream for binary reads; the third, left at 0, keeps
		// halting on an open failure.
		cStrFile C(tmpPath(S_f).c_str(), NULL, 0, 1);
		double Ra_got[12];
		// read counts elements of the pointer's type, not bytes: 12 doubles are asked for and the
		// 10 present are returned.
		EXPECT_EQ(C.read(Ra_got, 12), 10) << S_f;
		EXPECT_EQ(memcmp(Ra_got, Ra, sizeof(Ra)), 0) << S_f;
		EXPECT_EQ(C.read(Ra_got, 1), 0);
		EXPECT_TRUE(C.end());
		C.rewind();
		uint32_t Na[3];
		// Three 4-byte integers move the position to byte 12, which is not a multiple of 8, so the
		// next read starts inside a double.
		EXPECT_EQ(C.read(Na, 3), 3);
		float Fa[100];
		/* 80 - 12 = 68 bytes left: 17 whole floats */
		EXPECT_EQ(C.read(Fa, 100), 17);
		C.rewind();
		unsigned char Ba[5];
		EXPECT_EQ(C.read(Ba, 5), 5);
		// tell counts bytes whatever type was read, and the next read gets the remaining 80 - 5 =
		// 75.
		EXPECT_EQ(C.tell(), 5);
		char Sa[80];
		EXPECT_EQ(C.read(Sa, 80), 75);
	}
	/* A large plain read bypasses the block */
	std::string S_big(3 << 20, '\0');
	// As 31 is odd, the low byte runs through 256 different values before repeating, so a piece
	// put at a shifted offset shows up unless the shift is a multiple of 256.
	for (size_t i = 0; i < S_big.size(); i++) S_big[i] = (char)(i * 31);
	spit(tmpPath("big.bin"), S_big);
	cStrFile C(tmpPath("big.bin").c_str(), NULL, 0, 1);
	std::string S_got(S_big.size(), '\0');
	// The short first read leaves bytes in the read-ahead block, so the large read must join those
	// with the rest of the file without a gap or repeat. A void pointer counts in bytes.
	EXPECT_EQ(C.read((void*)&S_got[0], 10), 10);
	EXPECT_EQ(C.read((void*)&S_got[10], S_big.size()), (int64_t)S_big.size() - 10);
	EXPECT_EQ(S_got, S_big);
}

TEST(InputStream, TellSeekRewind)
{
	const std::string S_expect = slurp(S_dir + "content.txt");
	for (const char* S_f : { "content.txt", "content.txt.gz", "content.bgz" }) {
		cStrFile C((S_dir + S_f).c_str());
		char S_buf[128];
		ASSERT_NE(C.gets(S_buf, sizeof(S_buf)), nullptr);
		EXPECT_EQ(C.tell(), (int64_t)strlen(S_buf)) << S_f;
		/* Forward beyond the first block, then back */
		int64_t N_ret = C.seek(60000, SEEK_SET);
		// The return value differs by form: gzip gives the new position, plain gives 0 for
		// success. Callers that need the position should use tell.
		EXPECT_EQ(N_ret, C.isGzip() ? 60000 : 0) << S_f;
		EXPECT_EQ(C.tell(), 60000);
		char Sa[20];
		ASSERT_EQ(C.read(Sa, 20), 20);
		EXPECT_EQ(std::string(Sa, 20), S_expect.substr(60000, 20)) << S_f;
		C.seek(3, SEEK_SET);
		ASSERT_EQ(C.read(Sa, 5), 5);
		EXPECT_EQ(std::string(Sa, 5), S_expect.substr(3, 5)) << S_f;
		// Position 3 plus the 5 bytes read is 8, and 10 further is 18. The move counts from what
		// the caller has consumed, not from how far the stream has read ahead.
		C.seek(10, SEEK_CUR);
		EXPECT_EQ(C.tell(), 18);
		ASSERT_EQ(C.read(Sa, 4), 4);
		EXPECT_EQ(std::string(Sa, 4), S_expect.substr(18, 4)) << S_f;
		// Drains the stream so that the end state is set and rewind has something to clear.
		readAll(C);
		EXPECT_TRUE(C.end());
		EXPECT_EQ(C.rewind(), 0);
		EXPECT_FALSE(C.end());
		EXPECT_EQ(readAll(C), S_expect) << S_f;
	}
	cStrFile C((S_dir + "content.txt").c_str());
	// The offset parameter is unsigned, so -10 arrives wrapped and has to act as 10 bytes before
	// the end; the 16-byte read then gets 10.
	C.seek((uint64_t)-10, SEEK_END);
	char Sa[16];
	EXPECT_EQ(C.read(Sa, 16), 10);
	EXPECT_EQ(std::string(Sa, 10), S_expect.substr(S_expect.size() - 10));
}

/* A FIFO fed by a thread with the given bytes */
struct xFifoFeed {
	std::string S_path;
	std::thread X_thr;
	xFifoFeed(const char* S_name, const std::string& S_data) : S_path(tmpPath(S_name)) {
		// mkfifo fails on an existing name, so a leftover from an earlier run is removed first.
		unlink(S_path.c_str());
		EXPECT_EQ(mkfifo(S_path.c_str(), 0600), 0);
		// S_data is copied because the argument may be a temporary that is gone before the thread
		// ends. S_path is reached through this, so the object must stay where it was built.
		X_thr = std::thread([this, S_data] {
			// Opening a FIFO for writing waits until a reader opens it, which is why this happens
			// in the thread and not in the constructor.
			int N_fd = ::open(S_path.c_str(), O_WRONLY);
			if (N_fd < 0) return;
			size_t N_done = 0;
			while (N_done < S_data.size()) {
				ssize_t N = ::write(N_fd, S_data.data() + N_done, S_data.size() - N_done);
				if (N <= 0) break;
				N_done += (size_t)N;
			}
			::close(N_fd);
		});
	}
	// Joins first, as the thread still uses S_path. A test must open the FIFO for reading, or this
	// join never returns.
	~xFifoFeed() { X_thr.join(); unlink(S_path.c_str()); }
};

/* A reader that looked at the first bytes of a FIFO only (a signature)
 * rewinds it without a seek and reads it whole, plain or gzip */
TEST(InputStream, RewindOfAFifoWithinItsFirstBlock)
{
	const std::string S_text = "abc\ndef\n";
	for (bool B_gz : { false, true }) {
		xFifoFeed X_f(B_gz ? "fifo_gz" : "fifo_plain", B_gz ? gzipText(S_text) : S_text);
		cStrFile C(X_f.S_path.c_str());
		char Sa[5];
		// Five of the eight bytes are consumed, so after the rewind they must come from memory: a
		// FIFO cannot deliver them twice.
		ASSERT_EQ(C.read(Sa, 5), 5);
		EXPECT_EQ(std::string(Sa, 5), S_text.substr(0, 5));
		EXPECT_EQ(C.rewind(), 0);
		EXPECT_EQ(C.tell(), 0);
		EXPECT_EQ(readAll(C), S_text) << B_gz;
	}
}

TEST(InputStreamDeath, PositionFailures)
{
	/* a FIFO read past its first block cannot go back: the file is named,
	 * plain and gzip alike */
	for (bool B_gz : { false, true }) {
		std::string S_big(600000, 'x');
		// Puts a newline at 99, 199 and so on, giving 6000 lines of 100 bytes. The gzip form is
		// far smaller, so there it is the decompressed amount that goes past the block.
		for (size_t k = 99; k < S_big.size(); k += 100) S_big[k] = '\n';
		// The feeder is built inside the statement because its thread must live in the child
		// process that reads the FIFO.
		EXPECT_EXIT({
			xFifoFeed X_f("fifo_big", B_gz ? gzipText(S_big) : S_big);
			cStrFile C(X_f.S_path.c_str());
			readAll(C);
			C.rewind();
		}, ::testing::ExitedWithCode(1), "Input from \\[.*korvan_stream_fifo_big\\] does not support rewind\\(\\)");
	}
	// Standard input refuses a rewind even when nothing has been read yet, unlike a named FIFO.
	EXPECT_EXIT(withPipedStdin("abc\n", [] { cStrFile C("."); C.rewind(); }),
		::testing::ExitedWithCode(1), "Input from STDIN does not supports rewind\\(\\)");
	// zlib cannot seek relative to the end, so SEEK_END on gzip input is fatal even with offset 0.
	EXPECT_EXIT({
		cStrFile C((S_dir + "content.txt.gz").c_str());
		C.seek(0, SEEK_END);
	}, ::testing::ExitedWithCode(1), "HALTED in \\[seek\\].*\n.*\n ERROR CODE : INVL_FILE_GENERAL\n.*\n.*content.txt.gz\\] error : seeking byte \\[0\\] failed");
	EXPECT_EXIT({
		cStrFile C((S_dir + "content.txt.gz").c_str());
		C.seek(1000000, SEEK_SET);
	}, ::testing::ExitedWithCode(1), "error : seeking byte \\[1000000\\] failed");
}

TEST(InputStream, OpenFailuresWithoutHalt)
{
	// A stream that was never opened counts as failed, and closing it, even twice, returns 0.
	cStrFile C0;
	EXPECT_TRUE(C0.isFailed());
	EXPECT_EQ(C0.close(), 0);
	EXPECT_EQ(C0.close(), 0);

	struct { const char* name; std::string path; } Xa[] = {
		{ "missing file", tmpPath("no_such_file") },
		{ "directory", std::string(testing::TempDir()) },
		{ "unknown user", "~no_such_user_korvan/x.txt" },
	};
	for (auto& x : Xa) {
		// The third argument, 1, makes a failed open return with isFailed set instead of ending
		// the process; open reports the same failure by returning 1.
		cStrFile C(x.path.c_str(), "Test file", 1);
		EXPECT_TRUE(C.isFailed()) << x.name;
		EXPECT_EQ(C.getPath(), nullptr) << x.name;
		EXPECT_EQ(C.open(x.path.c_str(), NULL, 1), 1) << x.name;
	}
	/* Home directory of the running user */
	struct passwd* X_pw = getpwuid(getuid());
	ASSERT_NE(X_pw, nullptr);
	std::string S_name = "korvan_stream_home_test.txt";
	std::string S_home = std::string(X_pw->pw_dir) + "/" + S_name;
	spit(S_home, "home\n");
	{
		cStrFile C(("~/" + S_name).c_str(), NULL, 1);
		EXPECT_FALSE(C.isFailed());
		// getPath gives the expanded path, not the "~/" form that was passed.
		EXPECT_EQ(std::string(C.getPath()), S_home);
		char S_buf[64];
		ASSERT_NE(C.gets(S_buf, sizeof(S_buf)), nullptr);
		EXPECT_STREQ(S_buf, "home\n");
		cStrFile C2(("~" + std::string(X_pw->pw_name) + "/" + S_name).c_str(), NULL, 1);
		EXPECT_FALSE(C2.isFailed());
		/* Reopening closes the first file */
		EXPECT_EQ(C2.open((S_dir + "content.txt").c_str()), 0);
		EXPECT_NE(C2.gets(S_buf, sizeof(S_buf)), nullptr);
		// Getting the first line of content.txt, and not "home\n", shows that nothing buffered
		// from the previous file survives the reopening.
		EXPECT_STREQ(S_buf, "rs1\t1000\tA\tG\t0.0244\n");
		EXPECT_EQ(C2.close(), 0);
		EXPECT_EQ(C2.getPath(), nullptr);
	}
	unlink(S_home.c_str());
	/* A FILE already open */
	FILE* H = fopen((S_dir + "content.txt").c_str(), "r");
	cStrFile C(H);
	EXPECT_FALSE(C.isFailed());
	EXPECT_EQ(readAll(C), slurp(S_dir + "content.txt"));
}

TEST(InputStreamDeath, OpenFailures)
{
	// The cast selects the path constructor, as a bare NULL could also match the one taking a FILE
	// pointer.
	EXPECT_EXIT({ cStrFile C((const char*)NULL); }, ::testing::ExitedWithCode(1),
		"SYSERR : Empty path value");
	// A description passed to the constructor changes both the error code and the wording; the
	// next case shows the form without one.
	EXPECT_EXIT({ cStrFile C("/nonexistent/korvan.txt", "Alternative FAM"); },
		::testing::ExitedWithCode(1), "ERROR CODE : FAIL_OPEN_FILEWITHDESC\n-+\n"
		"Failed to open \\[Alternative FAM\\] file \\[/nonexistent/korvan.txt\\]");
	EXPECT_EXIT({ cStrFile C("/nonexistent/korvan.txt"); }, ::testing::ExitedWithCode(1),
		"ERROR CODE : FAIL_OPEN_FILE\n-+\nFailed to open file \\[/nonexistent/korvan.txt\\]");
}

TEST(InputStreamDeath, CorruptGzipIsNeverAShortFile)
{
	std::string S_gz = slurp(S_dir + "content.txt.gz");
	spit(tmpPath("trunc.gz"), S_gz.substr(0, S_gz.size() / 2));
	std::string S_bad = S_gz;
	// XOR with 0x55 flips four bits, so the byte differs whatever its value was.
	S_bad[S_bad.size() / 2] ^= 0x55;
	spit(tmpPath("bad.gz"), S_bad);
	for (const char* S_f : { "trunc.gz", "bad.gz" }) {
		EXPECT_EXIT({
			cStrFile C(tmpPath(S_f).c_str());
			readAll(C);
		}, ::testing::ExitedWithCode(1), "GZIP library error : \\[.*\\] is corrupted or truncated")
			<< S_f;
		cStrFile C(tmpPath(S_f).c_str(), NULL, 0, 1);
		std::string S_buf(200000, '\0');
		// In binary mode damage is returned as a negative count instead of ending the process,
		// even if some bytes were decompressed before it, so callers must test the sign.
		EXPECT_LT(C.read((void*)&S_buf[0], S_buf.size()), 0) << S_f;
	}
}

TEST(InputStream, PassEmptyLine)
{
	// With 1 as its second argument, findOption returns 0xffffffff for an unknown name, which
	// allows the test to be skipped.
	if (OPTION()->findOption("passemptyline", 1) == 0xffffffff)
		GTEST_SKIP() << "--passemptyline is not in the option table yet";
	pid_t N_pid = fork();
	if (N_pid == 0) {
		/* The option stays set in this child only */
		OPTION()->assign("passemptyline", "1");
		// The first line expected back is "y\n": with the option set, a line that starts with
		// blanks is passed over even though text follows.
		spit(tmpPath("pass.txt"), "\n  two blanks\ny\n");
		spit(tmpPath("blank.txt"), "\n\t\n \n");
		cStrFile C(tmpPath("pass.txt").c_str());
		char S_buf[64];
		bool B_ok = C.gets(S_buf, sizeof(S_buf)) && !strcmp(S_buf, "y\n");
		cStrFile C2(tmpPath("blank.txt").c_str());
		B_ok = B_ok && !C2.gets(S_buf, sizeof(S_buf));
		// _exit leaves without running the test framework's code in the child, so the exit code is
		// the only result the parent gets.
		_exit(B_ok ? 0 : 1);
	}
	int N_st = 0;
	waitpid(N_pid, &N_st, 0);
	// A child that was killed by a signal or halted inside the reader fails here as well.
	EXPECT_TRUE(WIFEXITED(N_st) && WEXITSTATUS(N_st) == 0);
}

TEST(InputStream, EmptyLinesReturnedWithoutPassEmptyLine)
{
	spit(tmpPath("el.txt"), "\n  x\ny\n");
	cStrFile C(tmpPath("el.txt").c_str());
	char S_buf[64];
	// The counterpart of PassEmptyLine: without the option, the empty line and the line with
	// leading blanks come back unchanged.
	const char* Sa_expect[] = { "\n", "  x\n", "y\n" };
	for (const char* S_e : Sa_expect) {
		ASSERT_NE(C.gets(S_buf, sizeof(S_buf)), nullptr);
		EXPECT_STREQ(S_buf, S_e);
	}
}

TEST(NetStream, ConnectsAndRejectsBadUrls)
{
	int N_srv = socket(AF_INET, SOCK_STREAM, 0);
	struct sockaddr_in X_addr;
	memset(&X_addr, 0, sizeof(X_addr));
	X_addr.sin_family		= AF_INET;
	X_addr.sin_addr.s_addr	= htonl(INADDR_LOOPBACK);
	// The port is still 0 from the memset, so the system picks a free one, and getsockname below
	// finds out which.
	ASSERT_EQ(bind(N_srv, (struct sockaddr*)&X_addr, sizeof(X_addr)), 0);
	// The kernel completes connections to a listening socket by itself, so the client can connect
	// although accept is never called.
	ASSERT_EQ(listen(N_srv, 1), 0);
	socklen_t N_len = sizeof(X_addr);
	getsockname(N_srv, (struct sockaddr*)&X_addr, &N_len);
	std::string S_url = "http://127.0.0.1:" + std::to_string(ntohs(X_addr.sin_port)) + "/x";
	{
		cNetFile C(S_url.c_str(), "net");
		EXPECT_FALSE(C.isFailed());
		EXPECT_EQ(C.close(), 0);
	}
	close(N_srv);
	// Any scheme mismatch such as this one must end the process with the URL named in the message;
	// the case below has the right scheme but an empty host.
	EXPECT_EXIT({ cNetFile C("ftp://127.0.0.1/"); }, ::testing::ExitedWithCode(1),
		"INVL_URLFORMAT\n-+\nInvalid URL format \\[ftp://127.0.0.1/\\]");
	EXPECT_EXIT({ cNetFile C("http:///x"); }, ::testing::ExitedWithCode(1),
		"No host URL was found on given url \\[http:///x\\]");
}
