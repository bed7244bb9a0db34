// The lower layers on their own: with none of the frame's hooks installed
// (a tool that links utils/ alone) a job runs on the calling thread, no
// result file is made, messages go plainly to standard error and a fatal
// error ends the process with status 1; with the frame's hooks they are the
// program's own messages, pool and files.
#include <gtest/gtest.h>
#include "childrun.h"

#include "global/common.h"
#include "global/worker.h"
#include "utils/host.h"
#include "utils/matwriter.h"
#include "utils/message.h"
#include "utils/pool.h"

#include <vector>

using namespace PRAXEL;

namespace {

/* Shared data of distStrided: {N, pass}, then the squares it fills */
struct xSquares {
	uint32_t		N_all;
	uint32_t		N_pass;
	uint32_t*		Na_out;
};

int squareChunks(int, void* Vp_shared, void* Vp_data, void*)
{
	xSquares* Xp = (xSquares*)Vp_shared;
	uint32_t* Na_slot = (uint32_t*)Vp_data;
	for (uint32_t c = Na_slot[0]; c < Xp->N_all; c += Na_slot[1]) Xp->Na_out[c] = c * c;
	return 0;
}

void withoutFrame()
{
	setMessageHooks(NULL);
	setPoolHooks(NULL);
	setHostHooks(NULL);
}

} // namespace

TEST(UtilsAlone, JobsRunOnTheCallingThreadAndNoFileIsMade)
{
	xChildResult X = runChild([] {
		withoutFrame();
		if (poolSize() != 0 || poolBusy()) _exit(2);
		std::vector<uint32_t> Na(37, 0);
		xSquares X_job = { 37, 0, Na.data() };
		poolRun(squareChunks, distStrided, &X_job, NULL, 2 * sizeof(uint32_t));
		for (uint32_t c = 0; c < 37; c++) if (Na[c] != c * c) _exit(3);
		if (openResult("x") || beginProgress("x", NULL, 10)) _exit(4);
		double R = 1.0, *Ra = &R;
		exportMatrix(openResult("x"), &Ra, 1, 1);	/* nothing to write to */
		utilWarn("alone", "plain %d\n", 7);
		utilVerbose(1, "alone", "never shown\n");
		utilHaltFormat("alone", SYST_NULL_DATA, "x");
	});
	EXPECT_EQ(X.N_status, 1) << X.S_err;
	EXPECT_EQ(X.S_err, "[alone] [WARNING] plain 7\n *** HALTED in [alone], error code ["
		+ std::to_string((int)SYST_NULL_DATA) + "]\n");
}

TEST(UtilsAlone, FrameHooksGiveTheProgramsMessagesAndPool)
{
	xChildResult X = runChild([] {
		WORKER()->init(3);
		if (poolSize() != WORKER()->getThreadCount()) _exit(2);
		std::vector<uint32_t> Na(37, 0);
		xSquares X_job = { 37, 0, Na.data() };
		poolRun(squareChunks, distStrided, &X_job, NULL, 2 * sizeof(uint32_t));
		for (uint32_t c = 0; c < 37; c++) if (Na[c] != c * c) _exit(3);
		utilHaltFormat("framed", SYST_NULL_DATA, "x");
	});
	EXPECT_EQ(X.N_status, 1) << X.S_err;
	EXPECT_NE(X.S_err.find(" *** HALTED in [framed]"), std::string::npos) << X.S_err;
	EXPECT_NE(X.S_err.find(" ERROR CODE : SYST_NULL_DATA"), std::string::npos) << X.S_err;
}
