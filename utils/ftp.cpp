// A small FTP client (see include/utils/ftp.h).
#include "utils/ftp.h"
#include "utils/message.h"
#include "utils/filesafe.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace PRAXEL {

/*
 * Settings
 */

xFtpSettings ftpSettings()
{
	xFtpSettings X = { "ftp.ncbi.nlm.nih.gov", "guest", 20, 60, 3600 };
	// An empty KORVAN_REFHOST keeps the default host, while an empty KORVAN_FTPPASS on the next
	// line does replace the password.
	if (const char* S = getenv("KORVAN_REFHOST")) if (*S) X.S_host = S;
	if (const char* S = getenv("KORVAN_FTPPASS")) X.S_password = S;
	if (const char* S = getenv("KORVAN_FTPTIMEOUT")) {
		int a = 0, b = 0, c = 0;
		// The value is read as connect, read and transfer seconds, and parsing stops at the first
		// field that does not fit. Each field must be positive to count: "30" changes the connect
		// limit alone, and "0,120" keeps the connect limit of 20 but sets the read limit to 120.
		int N = sscanf(S, "%d,%d,%d", &a, &b, &c);
		if (N >= 1 && a > 0) X.N_connectSec = a;
		if (N >= 2 && b > 0) X.N_readSec = b;
		if (N >= 3 && c > 0) X.N_transferSec = c;
	}
	return X;
}

std::string ftpAnonymousLogin(const xFtpSettings& X_set)
{
	// The user:password form is the one DoLogin() splits at the first colon.
	return "anonymous:" + X_set.S_password;
}

/*
 * Helpers
 */

static void say(const char* S_fmt, ...) KORVAN_PRINTF(1, 2);
static void say(const char* S_fmt, ...)
{
	va_list H_a;
	va_start(H_a, S_fmt);
	vprintf(S_fmt, H_a);
	va_end(H_a);
	// Prompts and progress lines end without a newline, so a line-buffered stdout would hold them
	// back without this flush.
	fflush(stdout);
}

/* A command argument may not carry a line break: it would start a second
 * command on the control connection */
static bool isPlainArg(const char* S)
{
	for (; *S; S++) if (*S == '\r' || *S == '\n') return false;
	return true;
}

static const char* skipBlanks(const char* S)
{
	while (*S == ' ' || *S == '\t') S++;
	return S;
}

static double nowSec()
{
	struct timespec X_t;
	// The monotonic clock keeps transfer deadlines right when the system time is changed during a
	// transfer.
	clock_gettime(CLOCK_MONOTONIC, &X_t);
	return (double)X_t.tv_sec + X_t.tv_nsec * 1e-9;
}

static void readStdinLine(const char* S_func, char* S_out, size_t N_max)
{
	if (!fgets(S_out, (int)N_max, stdin)) utilHalt(S_func, "STDERR: fgets() failed");
	size_t N = strlen(S_out);
	// Line ends and trailing blanks go, leading blanks stay; callers that mind them use
	// skipBlanks().
	while (N && (S_out[N - 1] == '\n' || S_out[N - 1] == '\r' || S_out[N - 1] == ' ' || S_out[N - 1] == '\t'))
		S_out[--N] = '\0';
}

/*
 * Construction
 */

cFtp::cFtp() : B_connected(0), H_listen(-1), H_ctrl(-1), H_data(-1), N_mode(2), B_stdinEnd(0)
{
	S_buf[0] = S_login[0] = '\0';
	// The environment is read anew for each object; setTimeouts() can override the three limits
	// afterwards.
	xFtpSettings X = ftpSettings();
	N_connectSec = X.N_connectSec;
	N_readSec = X.N_readSec;
	N_transferSec = X.N_transferSec;
}

cFtp::cFtp(const char* S_host, const char* S_dir) : cFtp()
{
	// A failed open leaves B_connected at 0, so the login and cd below just print "Not Connected."
	// and return. The constructor itself reports nothing to its caller.
	DoOpen(S_host);
	std::string S_login = "user " + ftpAnonymousLogin(ftpSettings());
	DoLogin(S_login.c_str());
	// A null or empty S_dir yields a bare "cd ", for which DoCD() asks on standard input.
	std::string S_cd = std::string("cd ") + (S_dir ? S_dir : "");
	DoCD(S_cd.c_str());
}

cFtp::~cFtp()
{
	// The sockets are closed without sending "quit"; DoClose() is the polite way to end a session.
	CloseListenSocket();
	CloseDataConnection();
	CloseControlConnection();
}

void cFtp::setTimeouts(int N_connect, int N_read, int N_transfer)
{
	// Zero or a negative value leaves that limit as it was.
	if (N_connect > 0) N_connectSec = N_connect;
	if (N_read > 0) N_readSec = N_read;
	if (N_transfer > 0) N_transferSec = N_transfer;
}

void cFtp::CloseDataConnection()
{
	if (H_data >= 0) close(H_data);
	// Resetting to -1 makes a second call harmless, which matters because error paths and the
	// destructor may both close the same connection.
	H_data = -1;
}

void cFtp::CloseControlConnection()
{
	if (H_ctrl >= 0) close(H_ctrl);
	H_ctrl = -1;
	// The flag falls together with the handle, so after a failed send or reply the next command
	// stops at NotConnected().
	B_connected = 0;
}

bool cFtp::NotConnected()
{
	if (B_connected) return false;
	say("Not Connected.\n");
	return true;
}

/*
 * Connections
 */

/* A TCP connection to an IPv4 address, bounded by the connect time-out */
static int connectBounded(const struct sockaddr_in& X_addr, int N_sec)
{
	int H = socket(AF_INET, SOCK_STREAM, 0);
	if (H < 0) { perror("socket"); return -1; }
	int N_fl = fcntl(H, F_GETFL, 0);
	// In non-blocking mode connect() returns at once with EINPROGRESS, and the poll below can then
	// bound the wait. A blocking connect would wait as long as the system likes.
	fcntl(H, F_SETFL, N_fl | O_NONBLOCK);
	int N_r = connect(H, (const struct sockaddr*)&X_addr, sizeof(X_addr));
	if (N_r < 0 && errno != EINPROGRESS) {
		perror("connect");
		close(H);
		return -1;
	}
	if (N_r < 0) {
		struct pollfd X_p = { H, POLLOUT, 0 };
		int N_p;
		do N_p = poll(&X_p, 1, N_sec * 1000); while (N_p < 0 && errno == EINTR);
		int N_err = 0;
		socklen_t N_len = sizeof(N_err);
		if (N_p == 0) {
			fprintf(stderr, "connect: timed out after %d seconds\n", N_sec);
			close(H);
			return -1;
		}
		// A writable socket means the attempt has ended, not that it succeeded. SO_ERROR holds the
		// outcome, and it is copied to errno so that perror() names the real cause.
		if (N_p < 0 || getsockopt(H, SOL_SOCKET, SO_ERROR, &N_err, &N_len) < 0 || N_err) {
			if (N_err) errno = N_err;
			perror("connect");
			close(H);
			return -1;
		}
	}
	// Blocking mode is restored because the later send and recv loops treat EAGAIN like any other
	// error.
	fcntl(H, F_SETFL, N_fl);
	return H;
}

int cFtp::ConnectToServer(const char* S_host, const char* S_port)
{
	S_host = skipBlanks(S_host);
	if (!*S_host) return -1;
	struct addrinfo X_hint, *Xp_res = NULL;
	memset(&X_hint, 0, sizeof(X_hint));
	// Asking for IPv4 alone is what makes it valid to copy the result into a sockaddr_in below.
	X_hint.ai_family = AF_INET;
	X_hint.ai_socktype = SOCK_STREAM;
	int N_r = getaddrinfo(S_host, S_port, &X_hint, &Xp_res);
	if (N_r || !Xp_res) {
		fprintf(stderr, "gethostbyname: %s\n", gai_strerror(N_r));
		if (Xp_res) freeaddrinfo(Xp_res);
		return -1;
	}
	struct sockaddr_in X_addr;
	memcpy(&X_addr, Xp_res->ai_addr, sizeof(X_addr));
	freeaddrinfo(Xp_res);
	return connectBounded(X_addr, N_connectSec);
}

/* The data connection goes to the control connection's peer, whatever
 * address the server announced */
int cFtp::ConnectData(uint16_t N_port)
{
	struct sockaddr_in X_peer;
	socklen_t N_len = sizeof(X_peer);
	if (getpeername(H_ctrl, (struct sockaddr*)&X_peer, &N_len) < 0) {
		perror("getpeername");
		return -1;
	}
	// The peer address is kept and its port replaced, so the control connection must still be open
	// when this runs.
	X_peer.sin_port = htons(N_port);
	return connectBounded(X_peer, N_connectSec);
}

bool cFtp::WaitReadable(int H_fd, int N_ms)
{
	struct pollfd X_p = { H_fd, POLLIN, 0 };
	int N_p;
	// A signal restarts the wait. Time-out and poll error both give false; a hang-up gives true,
	// and the caller's next recv() then reports it.
	do N_p = poll(&X_p, 1, N_ms); while (N_p < 0 && errno == EINTR);
	return N_p > 0;
}

bool cFtp::SendControlMsg(const char* S_msg)
{
	size_t N = strlen(S_msg), N_done = 0;
	while (N_done < N) {
		// send() may take part of the text, hence the loop. MSG_NOSIGNAL turns a connection closed
		// by the peer into an error return instead of a SIGPIPE that would end the process.
		ssize_t N_w = send(H_ctrl, S_msg + N_done, N - N_done, MSG_NOSIGNAL);
		if (N_w < 0 && errno == EINTR) continue;
		if (N_w <= 0) {
			perror("send");
			// Closing here sets H_ctrl to -1, which is why callers test H_ctrl >= 0 before they
			// wait for a further reply.
			CloseControlConnection();
			return false;
		}
		N_done += (size_t)N_w;
	}
	return true;
}

/*
 * Replies
 */

int cFtp::GetLine(char* S_line, size_t N_max)
{
	size_t N = 0;
	// One place is kept for the terminator. A line that does not fit is returned in pieces, the
	// rest by the next call.
	while (N + 1 < N_max) {
		if (!WaitReadable(H_ctrl, N_readSec * 1000)) return -1;
		char c;
		// Reading one byte at a time leaves everything after the line end in the socket for the
		// next call. The read limit therefore applies to each byte, not to the whole line.
		ssize_t N_r = recv(H_ctrl, &c, 1, 0);
		if (N_r < 0 && errno == EINTR) continue;
		if (N_r <= 0) return -1;
		S_line[N++] = c;
		if (c == '\n') break;
	}
	S_line[N] = '\0';
	return (int)N;
}

int cFtp::GetReply(char* S_last, size_t N_last)
{
	/* A reply of more lines than this is no reply */
	const int N_maxLines = 10000;
	char S_line[1025];
	for (int N_lines = 0; H_ctrl >= 0 && N_lines < N_maxLines; N_lines++) {
		if (GetLine(S_line, sizeof(S_line)) < 0) break;
		int N_code = 0;
		// Up to three leading digits form the code: "227 ..." gives 2, 22, 227. A line without
		// leading digits gives 0 and is passed over as continuation text.
		for (int k = 0; k < 3 && S_line[k] >= '0' && S_line[k] <= '9'; k++) N_code = N_code * 10 + (S_line[k] - '0');
		// The fourth character separates "230-text", which more lines follow, from "230 text",
		// which ends the reply. The length test keeps a short line from exposing bytes left by an
		// earlier one.
		char c_4 = strlen(S_line) > 3 ? S_line[3] : '\0';
		S_line[strcspn(S_line, "\r\n")] = '\0';
		// Control characters are masked before the text is logged or handed back, so server text
		// cannot send escape sequences to the terminal.
		for (char* p = S_line; *p; p++) if ((unsigned char)*p < 0x20 || (unsigned char)*p == 0x7f) *p = '?';
		utilVerbose(0, "GetReply", "FTP response [%s]\n", S_line);
		if (S_last && N_last) snprintf(S_last, N_last, "%s", S_line);
		if (N_code >= 1 && c_4 != '-') return N_code;
	}
	utilWarn("GetReply", "The FTP server closed the connection or did not answer in time\n");
	// After a time-out the connection cannot be kept: a late reply would be taken as the answer to
	// the next command.
	CloseControlConnection();
	return -1;
}

/*
 * Commands
 */

void cFtp::DoOpen(const char* S_text)
{
	if (B_connected) {
		say("Already connected.  Close connection first.\n");
		return;
	}
	char S_host[512];
	// The bare command asks for a host. Otherwise "open host", "o host" and a plain host name are
	// all accepted; the constructor passes the plain form.
	if (!strcmp(S_text, "open") || !strcmp(S_text, "o")) {
		say("Host:");
		readStdinLine("DoOpen", S_host, sizeof(S_host));
	} else {
		if (!strncmp(S_text, "open ", 5)) S_text += 5;
		else if (!strncmp(S_text, "o ", 2)) S_text += 2;
		snprintf(S_host, sizeof(S_host), "%s", skipBlanks(S_text));
	}
	/* "host:port" names another port than 21 */
	std::string S_name = S_host, S_port = "21";
	// The last colon splits the text: "host:2121" gives the name "host" and port "2121".
	size_t N_colon = S_name.rfind(':');
	if (N_colon != std::string::npos) {
		S_port = S_name.substr(N_colon + 1);
		S_name.resize(N_colon);
	}
	say("Connecting to %s\n", S_host);
	H_ctrl = ConnectToServer(S_name.c_str(), S_port.c_str());
	if (H_ctrl < 0) return;
	say("Connected to %s\n", S_host);
	B_connected = 1;
	// The greeting has to be read before any command is sent, or every later reply would be
	// matched to the wrong command. If none arrives, GetReply() has already closed the connection.
	int N_code = GetReply();
	if (N_code >= 400) {
		utilWarn("DoOpen", "The FTP server refused the connection [%d]\n", N_code);
		CloseControlConnection();
	}
}

void cFtp::DoLogin(const char* S_text)
{
	if (NotConnected()) return;
	// The first five characters are skipped as the command word and its blank, whatever they are.
	// Text with nothing after them leads to the prompt.
	const char* S_rest = skipBlanks(strlen(S_text) >= 5 ? S_text + 5 : "");
	char S_user[512];
	if (!*S_rest) {
		say("Login:");
		readStdinLine("DoLogin", S_login, sizeof(S_login));
		S_rest = S_login;
	}
	snprintf(S_user, sizeof(S_user), "%s", S_rest);
	// The split is at the first colon, so a password may contain colons itself: "anonymous:a:b"
	// gives user "anonymous" and password "a:b".
	char* S_pass = strchr(S_user, ':');
	if (S_pass) {
		*S_pass++ = '\0';
		say("password given\n");
	}
	if (!isPlainArg(S_user) || (S_pass && !isPlainArg(S_pass))) {
		utilWarn("DoLogin", "A user name or password with a line break is not sent\n");
		return;
	}
	snprintf(S_buf, sizeof(S_buf), "USER %s\r\n", S_user);
	if (!SendControlMsg(S_buf) || GetReply() < 0) return;
	if (!S_pass) utilHalt("DoLogin", "Password was not provided!");
	snprintf(S_buf, sizeof(S_buf), "PASS %s\r\n", S_pass);
	// The reply is read to keep commands and replies in step. Its code is not passed on, so
	// callers do not learn from here whether the login was accepted.
	if (SendControlMsg(S_buf)) GetReply();
}

void cFtp::DoCD(const char* S_text)
{
	if (NotConnected()) return;
	const char* S_rest = skipBlanks(strlen(S_text) >= 2 ? S_text + 2 : "");
	char S_dir[512];
	if (!*S_rest) {
		say("Remote directory:");
		readStdinLine("DoCD", S_dir, sizeof(S_dir));
		S_rest = skipBlanks(S_dir);
		if (!*S_rest) {
			say("Usage: cd remote-directory\n");
			return;
		}
	}
	if (!isPlainArg(S_rest)) {
		utilWarn("DoCD", "A remote folder name with a line break is not sent\n");
		return;
	}
	snprintf(S_buf, sizeof(S_buf), "CWD %s\r\n", S_rest);
	if (SendControlMsg(S_buf)) GetReply();
}

void cFtp::DoBinary()
{
	if (NotConnected()) return;
	if (!SendControlMsg("TYPE I\r\n") || GetReply() < 0) return;
	say("File transfer modes set to binary.\n");
	// N_mode is set once the server has answered; GetFile() and PutFile() choose their fopen mode
	// by it.
	N_mode = 1;
}

void cFtp::DoAscii()
{
	if (NotConnected()) return;
	if (!SendControlMsg("TYPE A\r\n") || GetReply() < 0) return;
	say("File transfer modes set to ascii.\n");
	N_mode = 2;
}

void cFtp::DoPWD()
{
	if (NotConnected()) return;
	if (SendControlMsg("PWD\r\n")) GetReply();
}

void cFtp::DoRhelp(const char* S_text)
{
	if (NotConnected()) return;
	const char* S_arg = S_text ? strchr(S_text, ' ') : NULL;
	if (S_arg) S_arg = skipBlanks(S_arg);
	if (S_arg && *S_arg && isPlainArg(S_arg)) {
		char S_word[256];
		snprintf(S_word, sizeof(S_word), "%s", S_arg);
		// Just the first word is sent: "rhelp stor file" becomes "HELP stor".
		S_word[strcspn(S_word, " \t")] = '\0';
		snprintf(S_buf, sizeof(S_buf), "HELP %s\r\n", S_word);
	} else
		snprintf(S_buf, sizeof(S_buf), "HELP\r\n");
	if (SendControlMsg(S_buf)) GetReply();
}

void cFtp::DoClose()
{
	if (NotConnected()) return;
	if (SendControlMsg("quit\r\n")) GetReply();
	CloseControlConnection();
}

void cFtp::DoLCD(const char* S_text)
{
	const char* S_dir = skipBlanks(strlen(S_text) >= 3 ? S_text + 3 : "");
	// A bare "lcd" skips the change and prints the current folder. chdir() acts on the whole
	// process, so later downloads and relative upload names follow it.
	if (*S_dir && chdir(S_dir) < 0) {
		perror("chdir");
		return;
	}
	char S_cwd[4096];
	if (!getcwd(S_cwd, sizeof(S_cwd))) {
		perror("getcwd");
		return;
	}
	say("Current directory is: %s\n", S_cwd);
}

bool cFtp::QuitTyped()
{
	if (!CheckInput()) return false;
	char c = 0, c_rest = 0;
	// The byte is read from the descriptor and not through stdio, so that what poll() reports and
	// what is consumed agree.
	ssize_t N_in = read(0, &c, 1);
	if (N_in <= 0) {
		// At end of input poll() would report descriptor 0 as ready for ever; the flag stops
		// further checks.
		B_stdinEnd = 1;
		return false;
	}
	/* the first character counts, the rest of the line is dropped */
	while (c != '\n' && (N_in = read(0, &c_rest, 1)) > 0 && c_rest != '\n') {}
	// Any line that starts with 'q' counts, "quit" as well as "q".
	return c == 'q';
}

int cFtp::CheckInput()
{
	if (B_stdinEnd) return 0;
	struct pollfd X_p = { 0, POLLIN, 0 };
	int N_p = poll(&X_p, 1, 0);
	if (N_p <= 0) return 0;
	// A hang-up counts as input so that the caller's read meets the end of input and records it.
	return (X_p.revents & (POLLIN | POLLHUP)) ? 1 : 0;
}

void cFtp::GetUnixInput(char* S_out, size_t N_max)
{
	char S_line[1025];
	readStdinLine("GetUnixInput", S_line, sizeof(S_line));
	snprintf(S_out, N_max, "%s", skipBlanks(S_line));
}

bool cFtp::DoGet(const char* S_name)
{
	if (NotConnected()) return false;
	return GetFile(S_name);
}

/*
 * Retrieval
 */

bool cFtp::GetFile(const char* S_name)
{
	if (NotConnected()) return false;
	if (!S_name || !*S_name) {
		say("No file specified.\n");
		return false;
	}
	/* One plain name: the file lands in the current folder and nowhere
	 * else, whatever the name came from */
	if (!isSafeNameComponent(S_name) || !isPlainArg(S_name)) {
		utilWarn("GetFile", "Refused to retrieve [%s]: not a plain file name\n", S_name);
		return false;
	}

	/* The temporary file beside the target, renamed when complete */
	std::string S_tmp = std::string(".") + S_name + ".partXXXXXX";
	// mkstemp() replaces the six X in place and creates a new file readable by its owner alone.
	// For "a.txt" the name starts with ".a.txt.part". An existing target stays untouched until the
	// rename at the end.
	int H_file = mkstemp(&S_tmp[0]);
	if (H_file < 0) {
		perror("file open");
		return false;
	}
	FILE* H_fp = fdopen(H_file, N_mode == 2 ? "w" : "wb");
	if (!H_fp) {
		perror("file open");
		// Until fdopen() succeeds the descriptor has to be closed by hand; afterwards fclose()
		// does it.
		close(H_file);
		unlink(S_tmp.c_str());
		return false;
	}
	// Shared exit for failures before the transfer loop: it removes the temporary file and the
	// data connection but leaves the control connection to the next command.
	auto giveUp = [&]() {
		fclose(H_fp);
		unlink(S_tmp.c_str());
		CloseDataConnection();
		return false;
	};

	/* Passive mode: only the port of the announced address is used */
	char S_reply[1025];
	if (!SendControlMsg("PASV\r\n") || GetReply(S_reply, sizeof(S_reply)) < 0) return giveUp();
	int N_code, h[4], p[2];
	const char* S_par = strchr(S_reply, '(');
	if (sscanf(S_reply, "%d", &N_code) != 1 || !S_par ||
		sscanf(S_par, "(%d,%d,%d,%d,%d,%d)", h, h + 1, h + 2, h + 3, p, p + 1) != 6 ||
		N_code != 227 || p[0] < 0 || p[0] > 255 || p[1] < 0 || p[1] > 255 || (p[0] | p[1]) == 0) {
		utilWarn("GetFile", "Failed to parse PASV message [%s]\n", S_reply);
		return giveUp();
	}
	// The port arrives as two bytes, high byte first: 195,80 gives 195 * 256 + 80 = 50000. The
	// connection is made before RETR because in passive mode the server is the side that listens.
	H_data = ConnectData((uint16_t)(p[0] * 256 + p[1]));
	if (H_data < 0) return giveUp();

	snprintf(S_buf, sizeof(S_buf), "RETR %s\r\n", S_name);
	if (!SendControlMsg(S_buf)) return giveUp();
	N_code = GetReply(S_reply, sizeof(S_reply));
	// Codes 100 to 299 go on, and a lost connection (-1) fails with the rest.
	if (N_code < 100 || (N_code >= 300 && N_code < 600) || N_code >= 600) {
		utilWarn("GetFile", "RETR failed\n");
		return giveUp();
	}
	// After a 1xx code such as 150 a second reply follows the data. After a 2xx code none is
	// expected, and waiting for one would run into the read limit and close the connection.
	bool B_final = N_code >= 200;	/* the server confirmed at once */

	say("Type q and hit return to abort\r");
	const double R_deadline = nowSec() + N_transferSec;
	// Input is watched for 'q' only on a terminal, so piped input is not eaten during a transfer.
	bool B_interactive = isatty(0) != 0;
	char Sa_chunk[65536];
	uint64_t N_got = 0;
	bool B_ok = true;
	for (;;) {
		double R_left = R_deadline - nowSec();
		if (R_left <= 0) {
			utilWarn("GetFile", "Transfer of [%s] took longer than %d seconds, abandoned\n", S_name, N_transferSec);
			B_ok = false;
			break;
		}
		// The wait is the shorter of the time left and the read limit. With 1.5 s left and a limit
		// of 60 s it is about 1501 ms; the extra millisecond makes up for the cut fraction, so the
		// loop does not wake just before the deadline.
		int N_wait = (int)(R_left * 1000) < N_readSec * 1000 ? (int)(R_left * 1000) + 1 : N_readSec * 1000;
		if (!WaitReadable(H_data, N_wait)) {
			if (nowSec() >= R_deadline) continue;	/* reported above */
			utilWarn("GetFile", "No data for [%s] in %d seconds, transfer abandoned\n", S_name, N_readSec);
			B_ok = false;
			break;
		}
		ssize_t N_r = recv(H_data, Sa_chunk, sizeof(Sa_chunk), 0);
		if (N_r < 0 && errno == EINTR) continue;
		if (N_r < 0) {
			perror("recv");
			B_ok = false;
			break;
		}
		// The server marks the end of the file by closing the data connection. A broken transfer
		// can look the same, so the final reply below decides.
		if (N_r == 0) break;
		if (fwrite(Sa_chunk, 1, (size_t)N_r, H_fp) != (size_t)N_r) {
			perror("write");
			B_ok = false;
			break;
		}
		N_got += (uint64_t)N_r;
		say("%s : %llu received\r", S_name, (unsigned long long)N_got);
		if (B_interactive && QuitTyped()) {
			/* the data connection is closed rather than drained: the
			 * server's replies to the transfer and to ABOR follow */
			say("\r\nAbort: Waiting for server to finish.");
			SendControlMsg("ABOR\r\n");
			CloseDataConnection();
			// Skipping this read when the transfer was already confirmed avoids waiting for a
			// reply that will not come.
			if (H_ctrl >= 0 && !B_final) GetReply();
			if (H_ctrl >= 0) GetReply();
			fclose(H_fp);
			unlink(S_tmp.c_str());
			say("\r\n");
			return false;
		}
	}
	say("\r\n");
	CloseDataConnection();
	// fclose() writes out what is still buffered, so a full disk may show up only here.
	if (fclose(H_fp) != 0) {
		perror("file close");
		B_ok = false;
	}
	// The reply is read even after a local failure, to keep the control connection in step.
	if (!B_final && H_ctrl >= 0) {
		N_code = GetReply(S_reply, sizeof(S_reply));
		if (N_code < 200 || N_code >= 300) {
			if (B_ok) utilWarn("GetFile", "Transfer of [%s] was not confirmed by the server [%s]\n", S_name, S_reply);
			B_ok = false;
		}
	}
	// The rename comes last, after a clean close and a 2xx confirmation, so the target name never
	// shows a partial file. An existing file of that name is replaced.
	if (B_ok && rename(S_tmp.c_str(), S_name) < 0) {
		perror("rename");
		B_ok = false;
	}
	if (!B_ok) unlink(S_tmp.c_str());
	return B_ok;
}

} // namespace PRAXEL

namespace PRAXEL {

/*
 * Active mode: listing and upload
 */

/* Prints server text with control characters (but line ends and tabs)
 * shown as '?' */
static void printServerText(const char* Sa, size_t N)
{
	std::string S(Sa, N);
	for (char& c : S)
		if (((unsigned char)c < 0x20 && c != '\n' && c != '\r' && c != '\t') || (unsigned char)c == 0x7f) c = '?';
	fwrite(S.data(), 1, S.size(), stdout);
	fflush(stdout);
}

void cFtp::CloseListenSocket()
{
	if (H_listen >= 0) close(H_listen);
	H_listen = -1;
}

int cFtp::GetListenSocket()
{
	struct sockaddr_in X_loc;
	socklen_t N_len = sizeof(X_loc);
	// The local address of the control connection is one the server can evidently reach, so it is
	// the one to announce.
	if (getsockname(H_ctrl, (struct sockaddr*)&X_loc, &N_len) < 0) {
		perror("getsockname");
		return -1;
	}
	int H = socket(AF_INET, SOCK_STREAM, 0);
	if (H < 0) { perror("socket"); return -1; }
	int N_one = 1;
	if (setsockopt(H, SOL_SOCKET, SO_REUSEADDR, &N_one, sizeof(N_one)) < 0) {
		perror("setsockopt");
		close(H);
		return -1;
	}
	/* only the interface that faces the server, on a free port */
	X_loc.sin_port = 0;
	if (bind(H, (struct sockaddr*)&X_loc, sizeof(X_loc)) < 0) { perror("bind"); close(H); return -1; }
	if (listen(H, 1) < 0) { perror("listen"); close(H); return -1; }
	N_len = sizeof(X_loc);
	// Port 0 let the system choose; this second call finds out which port it took.
	if (getsockname(H, (struct sockaddr*)&X_loc, &N_len) < 0) { perror("getsockname"); close(H); return -1; }
	const uint8_t* Ba = (const uint8_t*)&X_loc.sin_addr.s_addr;
	uint16_t N_port = ntohs(X_loc.sin_port);
	// The address is in network order, so its bytes print in the usual order. Port 1025 goes out
	// as 4,1. The socket already listens by now, since the server may connect as soon as it has
	// the address.
	snprintf(S_buf, sizeof(S_buf), "PORT %d,%d,%d,%d,%d,%d\r\n", Ba[0], Ba[1], Ba[2], Ba[3], N_port >> 8, N_port & 255);
	int N_code = SendControlMsg(S_buf) ? GetReply() : -1;
	if (N_code < 0 || (N_code >= 400 && N_code <= 599)) {
		utilWarn("GetListenSocket", "GetListenSock failed\n");
		close(H);
		return -1;
	}
	H_listen = H;
	return H;
}

int cFtp::AcceptConnection()
{
	int H = -1;
	if (H_listen >= 0 && WaitReadable(H_listen, N_connectSec * 1000)) {
		struct sockaddr_in X_from, X_peer;
		socklen_t N_a = sizeof(X_from), N_b = sizeof(X_peer);
		// The caller's address is compared with that of the control peer; the ports may differ.
		H = accept(H_listen, (struct sockaddr*)&X_from, &N_a);
		if (H < 0) perror("accept");
		else if (getpeername(H_ctrl, (struct sockaddr*)&X_peer, &N_b) < 0 ||
			X_from.sin_addr.s_addr != X_peer.sin_addr.s_addr) {
			char S_a[INET_ADDRSTRLEN] = "?";
			inet_ntop(AF_INET, &X_from.sin_addr, S_a, sizeof(S_a));
			utilWarn("AcceptConnection", "Data connection from [%s] refused: it is not the server\n", S_a);
			close(H);
			H = -1;
		}
	} else if (H_listen >= 0)
		fprintf(stderr, "accept: no data connection within %d seconds\n", N_connectSec);
	// One connection serves one transfer, so the listening socket goes on success and on failure
	// alike.
	CloseListenSocket();
	H_data = H;
	return H;
}

void cFtp::DoList(const char* S_text)
{
	if (NotConnected()) return;
	char S_cmd[1025];
	// "ls" asks for names alone, "dir" for the long listing, and "ls -l" is sent as "LIST -l".
	if (!strcmp(S_text, "ls")) snprintf(S_cmd, sizeof(S_cmd), "NLST\r\n");
	else if (!strcmp(S_text, "dir")) snprintf(S_cmd, sizeof(S_cmd), "LIST\r\n");
	else if (!strncmp(S_text, "ls ", 3) && isPlainArg(S_text + 3)) snprintf(S_cmd, sizeof(S_cmd), "LIST %s\r\n", S_text + 3);
	else {
		say("Usage: ls, dir or ls <arguments>\n");
		return;
	}
	// PORT has to be accepted before the listing command, because the server connects back while
	// it handles that command.
	if (GetListenSocket() < 0) {
		say("Cannot obtain a listen socket.\n");
		return;
	}
	int N_code = SendControlMsg(S_cmd) ? GetReply() : -1;
	/* a refused command opens no data connection: do not wait for one */
	if (N_code < 100 || N_code >= 400) {
		CloseListenSocket();
		return;
	}
	if (AcceptConnection() < 0) {
		say("Cannot accept connection.\n");
		// After a 1xx code the server still owes a closing reply; left unread, it would answer the
		// next command.
		if (H_ctrl >= 0 && N_code < 200) GetReply();
		return;
	}
	char Sa[4096];
	while (WaitReadable(H_data, N_readSec * 1000)) {
		ssize_t N_r = recv(H_data, Sa, sizeof(Sa), 0);
		if (N_r < 0 && errno == EINTR) continue;
		if (N_r <= 0) break;
		printServerText(Sa, (size_t)N_r);
	}
	CloseDataConnection();
	if (H_ctrl >= 0 && N_code < 200) GetReply();
}

bool cFtp::DoPut(const char* S_text)
{
	if (NotConnected()) return false;
	// "put" is removed only as a whole word, so a file called "putty.txt" keeps its name.
	if (!strncmp(S_text, "put", 3) && (S_text[3] == ' ' || S_text[3] == '\t' || !S_text[3])) S_text += 3;
	return PutFile(skipBlanks(S_text));
}

bool cFtp::PutFile(const char* S_name)
{
	if (NotConnected()) return false;
	if (!S_name || !*S_name) {
		say("No file specified.\n");
		return false;
	}
	if (!isPlainArg(S_name)) {
		utilWarn("PutFile", "A file name with a line break is not sent\n");
		return false;
	}
	// The local file is opened first, so a missing one costs no socket and no command.
	FILE* H_fp = fopen(S_name, N_mode == 2 ? "r" : "rb");
	if (!H_fp) {
		perror("file open");
		return false;
	}
	/* the server stores it under its last name component */
	const char* S_base = strrchr(S_name, '/');
	S_base = S_base ? S_base + 1 : S_name;
	if (GetListenSocket() < 0) {
		say("Cannot obtain a listen socket.\n");
		fclose(H_fp);
		return false;
	}
	snprintf(S_buf, sizeof(S_buf), "STOR %s\r\n", S_base);
	int N_code = SendControlMsg(S_buf) ? GetReply() : -1;
	if (N_code < 100 || N_code >= 400) {
		CloseListenSocket();
		fclose(H_fp);
		return false;
	}
	if (AcceptConnection() < 0) {
		say("Cannot accept connection.\n");
		fclose(H_fp);
		if (H_ctrl >= 0 && N_code < 200) GetReply();
		return false;
	}
	say("Type q and hit return to abort\r");
	bool B_interactive = isatty(0) != 0, B_ok = true;
	const double R_deadline = nowSec() + N_transferSec;
	char Sa[65536];
	uint64_t N_sent = 0;
	size_t N_r;
	while (B_ok && (N_r = fread(Sa, 1, sizeof(Sa), H_fp)) > 0) {
		for (size_t N_done = 0; N_done < N_r;) {
			struct pollfd X_p = { H_data, POLLOUT, 0 };
			// Each wait for room is bounded by the read limit and the whole upload by the
			// deadline.
			if (nowSec() > R_deadline || poll(&X_p, 1, N_readSec * 1000) <= 0) {
				utilWarn("PutFile", "Upload of [%s] stalled, abandoned\n", S_name);
				B_ok = false;
				break;
			}
			ssize_t N_w = send(H_data, Sa + N_done, N_r - N_done, MSG_NOSIGNAL);
			if (N_w < 0 && errno == EINTR) continue;
			if (N_w <= 0) { perror("send"); B_ok = false; break; }
			N_done += (size_t)N_w;
			N_sent += (uint64_t)N_w;
		}
		say("%s : %llu sent\r", S_name, (unsigned long long)N_sent);
		if (B_ok && B_interactive && QuitTyped()) {
			utilWarn("PutFile", "Abort: Waiting for server to finish.\n");
			SendControlMsg("ABOR\r\n");
			B_ok = false;
		}
	}
	say("\r\n");
	fclose(H_fp);
	// Closing the data connection tells the server that the file is complete, so it must come
	// before the wait for the final reply.
	CloseDataConnection();
	if (H_ctrl >= 0 && N_code < 200) {
		N_code = GetReply();
		if (N_code < 200 || N_code >= 300) B_ok = false;
	}
	return B_ok;
}

int cFtp::CheckFds(const char* S_prompt)
{
	struct pollfd Xa[2] = { { 0, POLLIN, 0 }, { H_ctrl, POLLIN, 0 } };
	int N_n = H_ctrl >= 0 ? 2 : 1;
	// poll() ignores a negative descriptor, which keeps a finished standard input from being
	// reported again and again.
	if (B_stdinEnd) { Xa[0].fd = -1; }
	if (poll(Xa, (nfds_t)N_n, 0) <= 0) return 0;
	if (N_n == 2 && (Xa[1].revents & (POLLIN | POLLHUP))) {
		char Sa[1024];
		// Text that arrives between commands is shown as it comes, not parsed as a reply, and the
		// prompt is then printed again.
		ssize_t N_r = recv(H_ctrl, Sa, sizeof(Sa), 0);
		if (N_r <= 0) {
			say("\r\nConnection closed by server\r");
			CloseControlConnection();
		} else {
			printServerText(Sa, (size_t)N_r);
			say("%sftp>", S_prompt ? S_prompt : "");
		}
	}
	if (Xa[0].fd >= 0 && (Xa[0].revents & (POLLIN | POLLHUP))) {
		if (feof(stdin)) { B_stdinEnd = 1; return 0; }
		char S_line[1025];
		if (!fgets(S_line, sizeof(S_line), stdin)) { B_stdinEnd = 1; return 0; }
		S_line[strcspn(S_line, "\r\n")] = '\0';
		snprintf(S_buf, sizeof(S_buf), "%s", skipBlanks(S_line));
		size_t N = strlen(S_buf);
		while (N && (S_buf[N - 1] == ' ' || S_buf[N - 1] == '\t')) S_buf[--N] = '\0';
		// 1 means that a trimmed line, possibly empty, is in S_buf. No input, end of input and
		// server text alone all give 0.
		return 1;
	}
	return 0;
}

} // namespace PRAXEL
