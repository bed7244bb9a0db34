// Program entry.
#include "global/korvan.h"

// Passes the command line to korvanMain, whose result becomes the exit status.
int main(int N_argc, char* Sa_argv[])
{
	return korvanMain(N_argc, Sa_argv);
}
