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

// Held messages reach neither log nor sink until released, then in their order with their own
// times; discarded ones never; an error leaving the hold keeps them. A run scope counts only the
// released ones.
TEST_F(RunMessageTest, HeldMessagesAreReleasedOrDiscarded) {
  test::TempDir dir;
  StartMainLog(dir.dir() + "a.log", "");
  {
    TRunMessageHold hold;
    AddRunMessage("Dropped %1", {"x"}, mlError);
    EXPECT_TRUE(FReceived.empty());
    hold.Discard();
    AddRunMessage("After", mlInformation);
  }
  {
    TRunMessageHold outer;
    {
      TRunMessageHold inner;
      AddRunMessage("First", mlWarning);
      inner.Release();
    }
    AddRunMessage("Second", mlInformation);
    EXPECT_EQ(FReceived.size(), 1u);
  }
  try {
    TRunMessageHold hold;
    AddRunMessage("Before the error", mlError);
    throw 1;
  } catch (int) {
  }
  StopMainLog();
  std::vector<std::string> lines;
  for (const Received& r : FReceived) lines.push_back(r.Line);
  EXPECT_EQ(lines, (std::vector<std::string>{"After", "First", "Second", "Before the error"}));
  const TDateTime heldTime = FReceived[1].Time;
  EXPECT_LE(heldTime, FReceived[2].Time);
  const std::string log = dir.read("a.log");
  EXPECT_EQ(log.find("Dropped"), std::string::npos) << log;
  EXPECT_NE(log.find(FormatLogLine(heldTime, "First", mlWarning)), std::string::npos) << log;

  std::vector<std::string> scoped;
  TRunMessageScope scope(
      [&scoped](TDateTime, TMessageLevel, const std::string& line) { scoped.push_back(line); });
  TRunMessageHold hold;
  AddRunMessage("Junk", mlError);
  hold.Discard();
  AddRunMessage("Kept", mlWarning);
  EXPECT_EQ(scoped, (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(scope.WorstLevel(), mlWarning);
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
