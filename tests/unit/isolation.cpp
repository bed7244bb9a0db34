// Keeps the tests of this binary independent of each other when they run in
// one process: the option state (table, assigned list, typed members,
// derived settings, and the settings the lower layers were handed) is
// saved before every test and put back after it, so an option a test
// assigns, forces or unassigns never reaches the next one; so are the
// records a run keeps beside the options (clearRunRecords).
#include <gtest/gtest.h>
#include "global/analysis.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/host.h"

namespace {

class cOptionReset : public ::testing::EmptyTestEventListener
{
	PRAXEL::cOption::xState	X_saved;
	PRAXEL::xUtilSettings	X_utilSaved;
public:
	void OnTestStart(const ::testing::TestInfo&) override
	{
		X_saved = PRAXEL::OPTION()->save();
		X_utilSaved = PRAXEL::utilSettings();
	}
	void OnTestEnd(const ::testing::TestInfo&) override
	{
		PRAXEL::OPTION()->restore(X_saved);
		PRAXEL::setUtilSettings(X_utilSaved);
		/* what a run records beside the options (--indep set by the run,
		 * the generalised-inverse switch) */
		PRAXEL::clearRunRecords();
	}
};

/* Registered before main runs: gtest_main calls InitGoogleTest afterwards,
 * which keeps the listeners already appended.  The lower layers get the
 * frame's messages, pool and files first, as the program's entry gives them */
const bool B_registered = [] {
	PRAXEL::connectUtils();
	::testing::UnitTest::GetInstance()->listeners().Append(new cOptionReset);
	return true;
}();

} // namespace
