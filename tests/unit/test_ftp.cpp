// The FTP client and the reference-data cache against a small FTP responder
// of this test, on 127.0.0.1 (an ephemeral port), in a thread of the test
// process: every wait of the responder is bounded, and it stops with the
// test.  No test reaches any other host.
//
// The responder speaks enough of RFC 959 for a retrieval (multi-line
// greeting, USER, PASS, CWD, TYPE, PASV, RETR, QUIT) and misbehaves on
// request: a PASV reply that announces another host (10.9.8.7) than its own,
// a PASV reply without numbers, RETR refused (550), a transfer that stops
// half-way without closing (stall), one that closes early with 426; in
// active mode (PORT, then LIST, NLST or STOR) it connects back, or connects
// from another loopback address (127.0.0.2) than its own, or refuses the
// command (550).
#include <gtest/gtest.h>
#include "childrun.h"
#include "input/datacache.h"
#include "input/stream.h"
#include "utils/ftp.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace PRAXEL;

namespace {

enum xMode { M_NORMAL, M_BADPASV, M_STALL, M_ABORT426, M_ROGUEDATA, M_REFUSE, M_DRIP };

class cResponder
{
	int					H_listen = -1;
	uint16_t			N_port = 0;
	std::thread			H_thr;
	std::atomic<bool>	B_stop{false};
	std::mutex			H_mx;
	std::vector<std::string>	Sa_log;		/* commands received */
	int					N_conns = 0;

	/* A socket listening on 127.0.0.1, a free port (into N_port) */
	static int listenLoopback(int N_backlog, uint16_t& N_port)
	{
		int H = socket(AF_INET, SOCK_STREAM, 0);
		int N_one = 1;
		setsockopt(H, SOL_SOCKET, SO_REUSEADDR, &N_one, sizeof(N_one));
		struct sockaddr_in X = {};
		X.sin_family = AF_INET;
		X.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(H, (struct sockaddr*)&X, sizeof(X));
		listen(H, N_backlog);
		socklen_t N_l = sizeof(X);
		getsockname(H, (struct sockaddr*)&X, &N_l);
		N_port = ntohs(X.sin_port);
		return H;
	}
	static bool waitIn(int H, int N_ms)
	{
		struct pollfd X = { H, POLLIN, 0 };
		return poll(&X, 1, N_ms) > 0;
	}
	static void sendAll(int H, const std::string& S)
	{
		size_t N = 0;
		while (N < S.size()) {
			ssize_t w = send(H, S.data() + N, S.size() - N, MSG_NOSIGNAL);
			if (w <= 0) return;
			N += (size_t)w;
		}
	}
	bool readLine(int H, std::string& S)
	{
		S.clear();
		while (!B_stop) {
			if (!waitIn(H, 100)) continue;
			char c;
			if (recv(H, &c, 1, 0) <= 0) return false;
			if (c == '\n') return true;
			if (c != '\r') S += c;
		}
		return false;
	}
	void serve(int H)
	{
		sendAll(H, "220-KORVAN test responder\r\n220-second line\r\n220 ready\r\n");
		std::string S_cwd, S_cmd;
		int H_pasv = -1;
		struct sockaddr_in X_port = {};
		auto connectBack = [&]() {
			int H_d = socket(AF_INET, SOCK_STREAM, 0);
			if (X_mode == M_ROGUEDATA) {
				struct sockaddr_in X_src = {};
				X_src.sin_family = AF_INET;
				X_src.sin_addr.s_addr = htonl(0x7f000002);
				bind(H_d, (struct sockaddr*)&X_src, sizeof(X_src));
			}
			if (connect(H_d, (struct sockaddr*)&X_port, sizeof(X_port)) < 0) { close(H_d); return -1; }
			return H_d;
		};
		while (readLine(H, S_cmd)) {
			{ std::lock_guard<std::mutex> L(H_mx); Sa_log.push_back(S_cmd); }
			std::string S_verb = S_cmd.substr(0, S_cmd.find(' '));
			std::string S_arg = S_cmd.size() > S_verb.size() ? S_cmd.substr(S_verb.size() + 1) : "";
			if (S_verb == "USER") sendAll(H, "331 password please\r\n");
			else if (S_verb == "PASS") sendAll(H, "230 logged in\r\n");
			else if (S_verb == "CWD") {
				if (Xm_files.count(S_arg + "/") || S_arg.empty()) { S_cwd = S_arg; sendAll(H, "250 ok\r\n"); }
				else sendAll(H, "550 no such folder\r\n");
			} else if (S_verb == "TYPE") sendAll(H, "200 type set\r\n");
			else if (S_verb == "PASV") {
				if (X_mode == M_BADPASV) { sendAll(H, "227 Entering Passive Mode (no numbers)\r\n"); continue; }
				uint16_t p = 0;
				H_pasv = listenLoopback(1, p);
				/* the announced host is not ours: the client must ignore it */
				sendAll(H, "227 Entering Passive Mode (10,9,8,7," + std::to_string(p >> 8) + "," +
					std::to_string(p & 255) + ")\r\n");
			} else if (S_verb == "RETR") {
				auto X_it = Xm_files.find(S_cwd + "/" + S_arg);
				if (X_it == Xm_files.end() || H_pasv < 0) { sendAll(H, "550 no such file\r\n"); continue; }
				if (!waitIn(H_pasv, 3000)) { sendAll(H, "425 no data connection\r\n"); continue; }
				int H_d = accept(H_pasv, NULL, NULL);
				close(H_pasv);
				H_pasv = -1;
				sendAll(H, "150 opening data connection\r\n");
				const std::string& S_body = X_it->second;
				if (X_mode == M_STALL) {
					sendAll(H_d, S_body.substr(0, S_body.size() / 2));
					for (int k = 0; k < 50 && !B_stop; k++) usleep(100000);	/* at most 5 s */
					close(H_d);
					continue;
				}
				if (X_mode == M_DRIP) {
					/* ten pieces 100 ms apart, unless the client hangs up */
					size_t N_p = S_body.size() / 10 + 1;
					for (size_t k = 0; k < S_body.size() && !B_stop; k += N_p) {
						sendAll(H_d, S_body.substr(k, N_p));
						N_pieces++;
						usleep(100000);
						if (waitIn(H, 0)) break;	/* ABOR arrived */
					}
					close(H_d);
					sendAll(H, "426 transfer aborted\r\n");
					continue;
				}
				if (X_mode == M_ABORT426) {
					sendAll(H_d, S_body.substr(0, S_body.size() / 2));
					close(H_d);
					sendAll(H, "426 transfer aborted\r\n");
					continue;
				}
				sendAll(H_d, S_body);
				close(H_d);
				sendAll(H, "226 transfer complete\r\n");
			} else if (S_verb == "PORT") {
				int a, b, c, d, p1, p2;
				if (sscanf(S_arg.c_str(), "%d,%d,%d,%d,%d,%d", &a, &b, &c, &d, &p1, &p2) != 6) {
					sendAll(H, "501 bad PORT\r\n");
					continue;
				}
				X_port.sin_family = AF_INET;
				X_port.sin_addr.s_addr = htonl((uint32_t)(a << 24 | b << 16 | c << 8 | d));
				X_port.sin_port = htons((uint16_t)(p1 * 256 + p2));
				sendAll(H, "200 PORT ok\r\n");
			} else if (S_verb == "LIST" || S_verb == "NLST") {
				if (X_mode == M_REFUSE) { sendAll(H, "550 no listing\r\n"); continue; }
				sendAll(H, "150 here it comes\r\n");
				int H_d = connectBack();
				if (H_d >= 0) {
					sendAll(H_d, S_verb == "NLST" ? "a.txt\r\nb\x1b[2Jx.txt\r\n" : "-rw-r--r-- 1 x x 3 a.txt\r\n");
					close(H_d);
				}
				sendAll(H, H_d >= 0 ? "226 done\r\n" : "425 cannot open data connection\r\n");
			} else if (S_verb == "STOR") {
				if (X_mode == M_REFUSE) { sendAll(H, "553 not allowed\r\n"); continue; }
				sendAll(H, "150 send it\r\n");
				int H_d = connectBack();
				std::string S_got;
				char B[4096];
				ssize_t N_r;
				while (H_d >= 0 && waitIn(H_d, 3000) && (N_r = recv(H_d, B, sizeof(B), 0)) > 0) S_got.append(B, (size_t)N_r);
				if (H_d >= 0) close(H_d);
				{ std::lock_guard<std::mutex> L(H_mx); Xm_stored[S_arg] = S_got; }
				sendAll(H, H_d >= 0 ? "226 stored\r\n" : "425 cannot open data connection\r\n");
			} else if (S_verb == "ABOR") sendAll(H, "226 abort done\r\n");
			else if (S_verb == "QUIT" || S_verb == "quit") { sendAll(H, "221 bye\r\n"); break; }
			else sendAll(H, "502 not implemented\r\n");
		}
		if (H_pasv >= 0) close(H_pasv);
	}
	void loop()
	{
		while (!B_stop) {
			if (!waitIn(H_listen, 100)) continue;
			int H = accept(H_listen, NULL, NULL);
			if (H < 0) continue;
			{ std::lock_guard<std::mutex> L(H_mx); N_conns++; }
			serve(H);
			close(H);
		}
	}
public:
	/* remote path ("dir/name", "dir/" marks a folder) -> content */
	std::map<std::string, std::string>	Xm_files;
	/* uploads received: name -> content */
	std::map<std::string, std::string>	Xm_stored;
	xMode	X_mode = M_NORMAL;
	std::atomic<int>	N_pieces{0};	/* pieces of a slow transfer sent */

	cResponder() { H_listen = listenLoopback(4, N_port); }
	void start() { H_thr = std::thread([this] { loop(); }); }
	~cResponder()
	{
		B_stop = true;
		if (H_thr.joinable()) H_thr.join();
		close(H_listen);
	}
	std::string host() const { return "127.0.0.1:" + std::to_string(N_port); }
	std::vector<std::string> log() { std::lock_guard<std::mutex> L(H_mx); return Sa_log; }
	int connections() { std::lock_guard<std::mutex> L(H_mx); return N_conns; }
	bool saw(const std::string& S_prefix)
	{
		for (const std::string& S : log()) if (S.compare(0, S_prefix.size(), S_prefix) == 0) return true;
		return false;
	}
};

std::string newFolder(const char* S_tag)
{
	const char* S_base = getenv("TEST_TMPDIR");
	std::string S = std::string(S_base ? S_base : "/tmp/") + "korvan_ftp_" + S_tag + "_" + std::to_string(getpid());
	std::string S_cmd = "rm -rf '" + S + "' && mkdir -p '" + S + "'";
	if (system(S_cmd.c_str())) return "";
	return S;
}

std::string slurp(const std::string& S_path)
{
	std::string S;
	FILE* H = fopen(S_path.c_str(), "rb");
	if (!H) return "<none>";
	char B[4096];
	size_t N;
	while ((N = fread(B, 1, sizeof(B), H)) > 0) S.append(B, N);
	fclose(H);
	return S;
}

/* Names of the entries of a folder */
std::vector<std::string> entries(const std::string& S_dir)
{
	std::vector<std::string> Sa;
	std::string S_cmd = "ls -A '" + S_dir + "'";
	FILE* H = popen(S_cmd.c_str(), "r");
	char B[512];
	while (H && fgets(B, sizeof(B), H)) { B[strcspn(B, "\n")] = 0; Sa.push_back(B); }
	if (H) pclose(H);
	return Sa;
}

/* Binary content with every byte value, CR LF pairs and a zero */
std::string binaryBody()
{
	std::string S;
	for (int k = 0; k < 3000; k++) S += (char)(k * 37 % 256);
	S += "\r\n\0end";
	return S;
}

/* Runs H_fn in the folder, then returns to the test's folder */
template <class F> void inFolder(const std::string& S_dir, F H_fn)
{
	int H_cwd = open(".", O_RDONLY | O_DIRECTORY);
	ASSERT_EQ(chdir(S_dir.c_str()), 0);
	H_fn();
	ASSERT_EQ(fchdir(H_cwd), 0);
	close(H_cwd);
}

TEST(FtpClient, RetrievesWholeFileOnlyFromTheControlPeer)
{
	cResponder C_r;
	C_r.Xm_files["pub/"] = "";
	C_r.Xm_files["pub/data.bin"] = binaryBody();
	C_r.start();
	std::string S_dir = newFolder("get");
	inFolder(S_dir, [&] {
		cFtp C(C_r.host().c_str(), "pub");
		C.setTimeouts(2, 2, 10);
		ASSERT_TRUE(C.isConnected());
		C.DoBinary();
		EXPECT_EQ(C.getMode(), 1);
		/* the PASV reply names 10.9.8.7: the data still come from 127.0.0.1 */
		EXPECT_TRUE(C.DoGet("data.bin"));
	});
	EXPECT_EQ(slurp(S_dir + "/data.bin"), binaryBody());
	/* no temporary file is left beside it */
	EXPECT_EQ(entries(S_dir), std::vector<std::string>{ "data.bin" });
	/* anonymous login with the neutral password of the settings */
	EXPECT_TRUE(C_r.saw("USER anonymous"));
	EXPECT_TRUE(C_r.saw("PASS " + ftpSettings().S_password));
	EXPECT_EQ(ftpSettings().S_password, getenv("KORVAN_FTPPASS") ? getenv("KORVAN_FTPPASS") : "guest");
	EXPECT_TRUE(C_r.saw("CWD pub"));
}

/* Each failure leaves nothing in the folder and returns false in bounded
 * time */
TEST(FtpClient, FailedTransfersLeaveNoFile)
{
	struct { xMode X_mode; const char* S_name; const char* S_why; } Xa[] = {
		{ M_BADPASV, "data.bin", "PASV reply without numbers" },
		{ M_NORMAL, "missing.bin", "RETR refused with 550" },
		{ M_STALL, "data.bin", "data stop half-way (read time-out)" },
		{ M_ABORT426, "data.bin", "server ends the transfer with 426" },
		{ M_NORMAL, "../data.bin", "name leaving the folder" },
		{ M_NORMAL, "sub/data.bin", "name with a folder" },
		{ M_NORMAL, "", "empty name" },
	};
	for (const auto& X : Xa) {
		cResponder C_r;
		C_r.Xm_files["pub/"] = "";
		C_r.Xm_files["pub/data.bin"] = binaryBody();
		C_r.X_mode = X.X_mode;
		C_r.start();
		std::string S_dir = newFolder("fail");
		time_t N_t0 = time(NULL);
		inFolder(S_dir, [&] {
			cFtp C(C_r.host().c_str(), "pub");
			C.setTimeouts(2, 1, 10);
			C.DoBinary();
			EXPECT_FALSE(C.DoGet(X.S_name)) << X.S_why;
		});
		EXPECT_LE(time(NULL) - N_t0, 4) << X.S_why;
		EXPECT_TRUE(entries(S_dir).empty()) << X.S_why << ": " << (entries(S_dir).empty() ? "" : entries(S_dir)[0]);
		/* unsafe names never reach the server */
		if (X.S_name[0] == '.' || strchr(X.S_name, '/') || !*X.S_name) {
			EXPECT_FALSE(C_r.saw("RETR")) << X.S_why;
		}
	}
}

/* Active mode: the listing and the upload take the data connection only
 * from the server's address, and a refused command is not waited on */
TEST(FtpClient, ActiveModeListingAndUpload)
{
	struct { xMode X_mode; bool B_ok; const char* S_why; } Xa[] = {
		{ M_NORMAL, true, "server connects back" },
		{ M_ROGUEDATA, false, "data connection from another address" },
		{ M_REFUSE, false, "server refuses the command" },
	};
	for (const auto& X : Xa) {
		cResponder C_r;
		C_r.X_mode = X.X_mode;
		C_r.start();
		std::string S_dir = newFolder("active");
		std::string S_out;
		bool B_put = false;
		time_t N_t0 = time(NULL);
		inFolder(S_dir, [&] {
			FILE* H = fopen("up.txt", "wb");
			fputs("upload body\n", H);
			fclose(H);
			cFtp C;
			C.setTimeouts(2, 2, 10);
			C.DoOpen(C_r.host().c_str());
			C.DoLogin("user anonymous:guest");
			testing::internal::CaptureStdout();
			C.DoList("ls");
			S_out = testing::internal::GetCapturedStdout();
			B_put = C.DoPut("put up.txt");
		});
		EXPECT_LE(time(NULL) - N_t0, 6) << X.S_why;
		EXPECT_EQ(B_put, X.B_ok) << X.S_why;
		EXPECT_EQ(S_out.find("a.txt") != std::string::npos, X.B_ok) << X.S_why << ": " << S_out;
		/* the terminal never receives the server's control characters */
		EXPECT_EQ(S_out.find('\x1b'), std::string::npos) << X.S_why;
		if (X.B_ok) {
			EXPECT_NE(S_out.find("b?[2Jx.txt"), std::string::npos) << S_out;
			EXPECT_EQ(C_r.Xm_stored["up.txt"], "upload body\n");
		} else
			EXPECT_TRUE(C_r.Xm_stored.empty() || C_r.Xm_stored["up.txt"].empty()) << X.S_why;
	}
}

/* At a terminal, a line typed during a transfer that begins with q aborts
 * it (ABOR, no file); any other line lets it go on.  The terminal is a
 * pseudo-terminal holding "x" and then "q", in a child process */
TEST(FtpClient, TypingQAbortsATransfer)
{
	cResponder C_r;
	C_r.Xm_files["pub/"] = "";
	C_r.Xm_files["pub/data.bin"] = binaryBody();
	C_r.X_mode = M_DRIP;
	C_r.start();
	std::string S_dir = newFolder("abort");
	xChildResult X = runChild([&] {
		int H_m, H_s;
		if (openpty(&H_m, &H_s, NULL, NULL, NULL) < 0 || dup2(H_s, 0) < 0 || chdir(S_dir.c_str()) < 0) _exit(5);
		if (write(H_m, "x\nq\n", 4) != 4) _exit(6);
		cFtp C(C_r.host().c_str(), "pub");
		C.setTimeouts(2, 2, 10);
		C.DoBinary();
		_exit(C.DoGet("data.bin") ? 7 : 0);
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
	EXPECT_TRUE(C_r.saw("ABOR"));
	/* "x" let the first piece through; "q" stopped the transfer at the next */
	EXPECT_GE(C_r.N_pieces.load(), 2);
	EXPECT_LT(C_r.N_pieces.load(), 10);
	EXPECT_TRUE(entries(S_dir).empty());
}

TEST(FtpClient, WithoutServerEveryStepSaysNotConnected)
{
	/* a loopback port nobody listens on: the connection is refused */
	testing::internal::CaptureStdout();
	{
		cFtp C("127.0.0.1:9", "pub");
		EXPECT_FALSE(C.isConnected());
		C.DoBinary();
		EXPECT_FALSE(C.DoGet("x"));
	}
	std::string S = testing::internal::GetCapturedStdout();
	EXPECT_NE(S.find("Connecting to 127.0.0.1:9"), std::string::npos) << S;
	size_t N = 0;
	for (size_t at = 0; (at = S.find("Not Connected.", at)) != std::string::npos; at++) N++;
	EXPECT_EQ(N, 4u) << S;	/* login, cd, binary, get */
}

TEST(FtpClient, LoginWithoutPasswordStops)
{
	cResponder C_r;
	C_r.start();
	xChildResult X = runChild([&] {
		cFtp C;
		C.DoOpen(C_r.host().c_str());
		C.DoLogin("user someone");
	});
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Password was not provided!"), std::string::npos) << X.S_err;
}

/* Restores the cache root and the reference-host setting after a test */
struct xCacheEnv {
	std::string S_root;
	std::string S_host;
	bool B_host;
	xCacheEnv() : S_root(D()->getRoot()), B_host(getenv("KORVAN_REFHOST") != NULL)
	{
		if (B_host) S_host = getenv("KORVAN_REFHOST");
	}
	~xCacheEnv()
	{
		D()->init(S_root.c_str());
		if (B_host) setenv("KORVAN_REFHOST", S_host.c_str(), 1);
		else unsetenv("KORVAN_REFHOST");
	}
};

TEST(DataCache, FetchesOnceIntoTheCacheAndRestoresTheFolder)
{
	xCacheEnv X_env;
	cResponder C_r;
	C_r.Xm_files["snp/organisms/h/BED/"] = "";
	C_r.Xm_files["snp/organisms/h/BED/bed_chr_1.txt"] = "track\nchr1 1 2 rs1\n";
	C_r.start();
	setenv("KORVAN_REFHOST", C_r.host().c_str(), 1);
	std::string S_root = newFolder("cache");
	D()->init(S_root.c_str());
	char S_before[4096], S_after[4096];
	ASSERT_TRUE(getcwd(S_before, sizeof(S_before)));

	cInStream* Cp = D()->query("snp/organisms/h/BED/bed_chr_1.txt");
	ASSERT_FALSE(Cp->isFailed());
	char S_line[64];
	ASSERT_TRUE(Cp->gets(S_line, sizeof(S_line)));
	EXPECT_STREQ(S_line, "track\n");
	delete Cp;
	ASSERT_TRUE(getcwd(S_after, sizeof(S_after)));
	EXPECT_STREQ(S_before, S_after);
	EXPECT_EQ(C_r.connections(), 1);
	EXPECT_EQ(entries(S_root + "/snp/organisms/h/BED"), std::vector<std::string>{ "bed_chr_1.txt" });

	/* the second query finds the copy and makes no connection */
	Cp = D()->query("snp/organisms/h/BED/bed_chr_1.txt");
	EXPECT_FALSE(Cp->isFailed());
	delete Cp;
	EXPECT_EQ(C_r.connections(), 1);

	/* a file the server does not have: a failed stream, nothing cached */
	Cp = D()->query("snp/organisms/h/BED/bed_chr_2.txt");
	EXPECT_TRUE(Cp->isFailed());
	delete Cp;
	EXPECT_EQ(entries(S_root + "/snp/organisms/h/BED"), std::vector<std::string>{ "bed_chr_1.txt" });
	ASSERT_TRUE(getcwd(S_after, sizeof(S_after)));
	EXPECT_STREQ(S_before, S_after);
}

TEST(DataCache, PathsOutsideTheRootAreRefused)
{
	xCacheEnv X_env;
	cResponder C_r;
	C_r.start();
	setenv("KORVAN_REFHOST", C_r.host().c_str(), 1);
	std::string S_root = newFolder("refuse");
	D()->init((S_root + "/root").c_str());
	for (const char* S : { "../escape.txt", "a/../../escape.txt", "/etc/passwd", "a//b.txt", "a/./b.txt", "" }) {
		cInStream* Cp = D()->query(S);
		EXPECT_TRUE(Cp->isFailed()) << S;
		delete Cp;
	}
	EXPECT_EQ(C_r.connections(), 0);
	EXPECT_TRUE(entries(S_root).empty());
	EXPECT_TRUE(isSafeRelativePath("snp/organisms/human_9606/BED/bed_chr_1.bed.gz"));
	/* the cache paths of the root forms */
	D()->init("/data/ref");
	EXPECT_EQ(D()->cachePath("snp/x.gz"), "/data/ref/snp/x.gz");
	D()->init("");
	EXPECT_EQ(D()->cachePath("snp/x.gz"), "snp/x.gz");
}

TEST(DataCache, NullRootStops)
{
	xChildResult X = runChild([] { cDataStorage C; C.init(NULL); });
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("SYSERR: Data storage path is NULL"), std::string::npos) << X.S_err;
}

} // namespace
