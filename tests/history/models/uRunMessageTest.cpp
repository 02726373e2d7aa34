#include "history/models/uRunMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/uLog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

struct Received {
  TDateTime Time;
  TMessageLevel Level;
  std::string Line;
};

class RunMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRunMessageSink([this](TDateTime time, TMessageLevel level, const std::string& line) {
      FReceived.push_back({time, level, line});
    });
  }
  void TearDown() override {
    SetRunMessageSink({});
    StopMainLog();
  }
  std::vector<Received> FReceived;
};

TEST_F(RunMessageTest, FillsArgumentsAndReachesTheSink) {
  AddRunMessage("Bad Id (%2) in row %1.", {"7", "x"}, mlWarning);
  AddRunMessage("100% done %1", mlInformation);
  const std::vector<std::string> args = {""};
  AddRunMessage("Reading %1.", args, mlError);
  ASSERT_EQ(FReceived.size(), 3u);
  EXPECT_EQ(FReceived[0].Line, "Bad Id ('x') in row '7'.");
  EXPECT_EQ(FReceived[0].Level, mlWarning);
  EXPECT_GT(FReceived[0].Time, 40000.0);
  EXPECT_EQ(FReceived[1].Line, "100% done %1");
  EXPECT_EQ(FReceived[2].Line, "Reading ''.");
}

TEST_F(RunMessageTest, LogAndSinkGetTheSameTime) {
  test::TempDir dir;
  StartMainLog(dir.dir() + "a.log", "");
  AddRunMessage("Done\r\n", mlInformation);
  StopMainLog();
  ASSERT_EQ(FReceived.size(), 1u);
  const std::string logged = FormatLogLine(FReceived[0].Time, "Done\r\n", mlInformation);
  EXPECT_NE(dir.read("a.log").find(logged), std::string::npos) << logged;
}

TEST_F(RunMessageTest, WithoutSinkOrLogNothingFails) {
  SetRunMessageSink({});
  AddRunMessage("Reading %1.", {"x"}, mlInformation);
  EXPECT_TRUE(FReceived.empty());
}

TEST(RunMessageLineTest, TimeLevelNameAndLine) {
  // 2011-05-04 13:07:09.045
  const TDateTime t = 40667.0 + (13 * 3600 + 7 * 60 + 9.045) / 86400.0;
  EXPECT_EQ(RunMessageLine(t, mlInformation, "Done\r\n"),
            "2011-05-04 13:07:09.045\tInformation\tDone\r\n");
  EXPECT_EQ(RunMessageLine(t, mlFatalError, "x"), "2011-05-04 13:07:09.045\tFatal Error\tx");
}

}  // namespace
}  // namespace parlovex
