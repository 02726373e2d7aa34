/*
 * Checks that message levels keep their order from confirmation up to none, and that the level
 * count is one past mlNone.
 */
#include "framework/core/uTypes.h"

#include <gtest/gtest.h>

namespace parlovex {
namespace {

TEST(TMessageLevel, KeepsTheOrderThatLevelComparisonsRelyOn) {
  EXPECT_LT(mlConfirmation, mlDebug);
  EXPECT_LT(mlDebug, mlInformation);
  EXPECT_LT(mlWarning, mlError);
  EXPECT_LT(mlFatalError, mlNone);
  EXPECT_EQ(static_cast<int>(mlNone) + 1, kMessageLevelCount);
}

}  // namespace
}  // namespace parlovex
