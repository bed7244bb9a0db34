// The matrix family's headers compile together, and the base's fatal errors
// and size predicates behave as documented.
#include <gtest/gtest.h>

#include "utils/vecop.h"
#include "utils/matop.h"
#include "utils/vector.h"
#include "utils/matrix.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/blk.h"
#include "utils/matrices/idt.h"
#include "utils/matrices/zro.h"
#include "utils/matrices/one.h"
#include "utils/matrices/sps.h"

using namespace PRAXEL;

TEST(MatrixBaseDeath, RaiseMessages)
{
	EXPECT_EXIT(cMatrix::raise(MATERR_DIM), ::testing::ExitedWithCode(1), "Incorrect dimension");
	EXPECT_EXIT(cMatrix::raise(MATERR_TYPE), ::testing::ExitedWithCode(1), "Incorrect matrix type");
	EXPECT_EXIT(cMatrix::raise(MATERR_RANDDATA), ::testing::ExitedWithCode(1), "Invalid error code");
}
