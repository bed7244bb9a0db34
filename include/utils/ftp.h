// A small FTP client (RFC 959) over IPv4 TCP: a control connection carrying
// text commands and numbered replies, and one data connection per transfer
// in passive mode.  The reference-data cache uses it to fetch a missing
// reference file; the developer self-test runs one fetch.
//
// Guarantees, beyond the protocol:
//  - the data connection goes only to the address of the control
//    connection's peer, whatever address the PASV reply announces (only its
//    port is taken), so a server cannot point the client at a third host;
//  - connecting, every wait for a reply or for data, and a whole transfer
//    are bounded in time (ftpSettings(); a wait that runs out counts as a
//    failure of that step, never as success);
//  - a retrieval writes a temporary file beside the target and renames it
//    to the remote file's name only when the whole file arrived and the
//    server confirmed the transfer; a failed, aborted or timed-out transfer
//    leaves no file;
//  - a file name to retrieve must be one plain name component (no '/',
//    '\', "..", control characters), so nothing a server lists or a caller
//    passes can place a file outside the current (cache) folder;
//  - in active mode (listing, upload) the listening socket is bound to the
//    control connection's local address, waits a bounded time, and takes a
//    data connection only from the control connection's peer; a refused
//    command is not followed by a wait for a connection that never comes;
//  - text from the server is printed with control characters shown as '?',
//    so a listing cannot drive the terminal;
//  - the client runs no local command (no shell escape, no local listing).
//
// Settings (ftpSettings): the reference server's host ("host" or
// "host:port"), the anonymous password and the time-outs; defaults below,
// each overridable from the environment (KORVAN_REFHOST, KORVAN_FTPPASS,
// KORVAN_FTPTIMEOUT "connect,read,transfer" in seconds).  There is no
// built-in e-mail address: the anonymous password defaults to "guest".
//
// User-facing texts go to standard output, system-call failures to
// standard error (the call's name and the system's text), warnings through
// the tagged-message routine.  Single-threaded: used on the main thread.
#ifndef KORVAN_UTILS_FTP_H
#define KORVAN_UTILS_FTP_H

#include <cstdint>
#include <string>

namespace PRAXEL {

struct xFtpSettings {
	std::string	S_host;			/* reference server, "host" or "host:port" */
	std::string	S_password;		/* sent as the anonymous password */
	int			N_connectSec;	/* connecting the control or data connection */
	int			N_readSec;		/* any single wait for a reply or for data */
	int			N_transferSec;	/* one whole retrieval */
};

/* The settings: defaults, then the environment */
xFtpSettings	ftpSettings();
/* The anonymous login text: "anonymous:" followed by the password */
std::string		ftpAnonymousLogin(const xFtpSettings& X_set);

class cFtp
{
	char	S_buf[1025];	/* commands are formatted and reply lines read here */
	char	S_login[20];	/* user name typed at the prompt */
	int		B_connected;
	int		H_listen;		/* no active mode: stays -1 */
	int		H_ctrl;
	int		H_data;
	int		N_mode;			/* 2 ASCII, 1 binary */
	int		N_connectSec;
	int		N_readSec;
	int		N_transferSec;
	char	B_stdinEnd;		/* standard input ended: stop polling it */

	int		ConnectToServer(const char* S_host, const char* S_port);
	int		ConnectData(uint16_t N_port);
	/* One reply; its final line is copied to S_last when given.  Returns
	 * the code of the final line, or -1 when the connection closed or the
	 * wait ran out (the control connection is then closed) */
	int		GetReply(char* S_last = NULL, size_t N_last = 0);
	int		GetLine(char* S_line, size_t N_max);
	bool	SendControlMsg(const char* S_msg);
	bool	WaitReadable(int H_fd, int N_ms);
	bool	NotConnected();
	/* A line waits on standard input and begins with 'q' (the line is read) */
	bool	QuitTyped();
public:
	/* An unconnected client (all sockets -1, ASCII mode) */
	cFtp();
	/* Opens the host, logs in anonymously, changes to the remote folder */
	cFtp(const char* S_host, const char* S_dir);
	/* Closes what is open (without sending quit) */
	~cFtp();
	cFtp(const cFtp&) = delete;
	cFtp& operator=(const cFtp&) = delete;

	/* Time-outs in seconds (the settings' values by default) */
	void	setTimeouts(int N_connect, int N_read, int N_transfer);

	void	DoOpen(const char* S_text);
	void	DoLogin(const char* S_text);
	void	DoCD(const char* S_text);
	void	DoBinary();
	void	DoAscii();
	void	DoPWD();
	void	DoRhelp(const char* S_text);
	void	DoClose();
	/* Retrieves the remote file into a file of the same name in the
	 * current folder; true when it arrived whole */
	bool	DoGet(const char* S_name);
	bool	GetFile(const char* S_name);
	/* Changes the local working folder ("CD <folder>") and prints it */
	void	DoLCD(const char* S_text);
	/* Listing in active mode: "ls" (NLST), "dir" (LIST), "ls <args>"
	 * (LIST <args>); prints what arrives */
	void	DoList(const char* S_text);
	/* Upload of a local file in active mode ("put <file>" or the name);
	 * true when the server confirmed it */
	bool	DoPut(const char* S_text);
	bool	PutFile(const char* S_name);
	/* A socket listening for the server's data connection after a PORT
	 * command the server accepted, or -1 */
	int		GetListenSocket();
	/* The data connection from the control connection's peer (the
	 * listener is closed), or -1 */
	int		AcceptConnection();
	void	CloseListenSocket();
	/* Without waiting: prints server text (then the prompt), notes a
	 * closed connection, and reads a waiting command line into the command
	 * buffer; 1 when a command line was read */
	int		CheckFds(const char* S_prompt = "");
	const char*	command() const { return S_buf; }
	/* 1 when a line waits on standard input (no waiting) */
	int		CheckInput();
	/* A command line from standard input, blanks trimmed at both ends */
	void	GetUnixInput(char* S_out, size_t N_max);

	/* Platform stubs */
	int		GetWin32Input() { return 0; }
	int		InitWinsock() { return 1; }
	void	CleanUp() {}

	int		isConnected() const { return B_connected; }
	int		getMode() const { return N_mode; }
	void	CloseDataConnection();
	void	CloseControlConnection();
};

} // namespace PRAXEL

#endif
