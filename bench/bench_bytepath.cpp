// korvan whose runs always decode the genotypes into the one-byte matrix:
// the "before" of the memory benchmarks (bench/run_mem.sh), the same
// program otherwise.
#include "global/io_packed.h"
#include "global/korvan.h"

int main(int N_argc, char* Sa_argv[])
{
	PRAXEL::setPackedTables(false);
	return korvanMain(N_argc, Sa_argv);
}
