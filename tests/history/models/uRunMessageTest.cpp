#include "history/models/uRunMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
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

// A report hands its sink the message whole: the catalogue's id, text and arguments, the level
// the catalogue gives and the finished line; the "Writing" lines show their arguments bare.
TEST_F(RunMessageTest, AReportPassesTheIdArgumentsAndLineToItsOwnSinkOnly) {
  std::vector<TRunMessage> got;
  TRunReport report([&got](const TRunMessage& message) { got.push_back(message); });
  report.Add(TRunText::rtBadId, {"7", "x"});
  report.Add(TRunText::rtWritingXmlFiles, {"2", "3", "/t/"});
  const std::vector<std::string> own = {"y"};
  report.AddText("Own %1", own, mlError);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Id, TRunText::rtBadId);
  EXPECT_EQ(got[0].Level, mlWarning);
  EXPECT_EQ(got[0].Text, "Bad Id (%2) in row %1.");
  EXPECT_EQ(got[0].Args, (std::vector<std::string>{"7", "x"}));
  EXPECT_EQ(got[0].Line, "Bad Id ('x') in row '7'.");
  EXPECT_EQ(got[1].Line, "Writing 2/3 xml files to /t/");
  EXPECT_FALSE(got[1].Quoted);
  EXPECT_FALSE(got[2].Id.has_value());
  EXPECT_EQ(got[2].Line, "Own 'y'");
  EXPECT_EQ(report.WorstLevel(), mlError);
  // Nothing went the ambient way.
  EXPECT_TRUE(FReceived.empty());
}

// A hold keeps back the messages of its own report only: another report on the same thread, and
// the thread's own, go on.
TEST_F(RunMessageTest, AHoldKeepsBackOnlyItsOwnReport) {
  std::vector<std::string> mine, other;
  TRunReport report([&mine](const TRunMessage& message) { mine.push_back(message.Line); });
  TRunReport second([&other](const TRunMessage& message) { other.push_back(message.Line); });
  {
    TRunMessageHold hold(report);
    report.Add(TRunText::rtNotReadAsHistory, {"a.xml"});
    second.Add(TRunText::rtNotReadAsHistory, {"b.xml"});
    AddRunMessage("Ambient", mlInformation);
    EXPECT_TRUE(mine.empty());
    hold.Discard();
    report.Add(TRunText::rtDone);
  }
  EXPECT_EQ(mine, (std::vector<std::string>{"Done\r\n"}));
  EXPECT_EQ(other, (std::vector<std::string>{"'b.xml' does not read as an ICQ history file and is "
                                             "left out."}));
  ASSERT_EQ(FReceived.size(), 1u);
  EXPECT_EQ(FReceived[0].Line, "Ambient");
  EXPECT_EQ(report.WorstLevel(), mlInformation);
}

// Two threads, each with its report (and one of them with a scope for the code that reports the
// old way): each report gets only its own thread's messages, nothing reaches the process-wide
// sink, and the worst levels stay apart.
TEST_F(RunMessageTest, ReportsOnTwoThreadsReceiveOnlyTheirOwnMessages) {
  struct TThreadReport {
    std::vector<std::string> Lines;
    TMessageLevel Worst = mlNone;
  };
  TThreadReport first, second;
  const auto work = [](TThreadReport& Out, const std::string& Name, bool Scoped) {
    TRunMessageScope scope(
        [&Out](const TRunMessage& message) { Out.Lines.push_back(message.Line); });
    TRunReport& report = scope.Report();
    for (int i = 0; i < 200; ++i) {
      TRunMessageHold hold(report);
      report.Add(TRunText::rtReading, {Name + std::to_string(i)});
      if (i % 2 == 0) hold.Discard();
    }
    if (Scoped)
      AddRunMessage("Old way %1", {Name}, mlError);
    else
      report.Add(TRunText::rtNotATable, {Name});
    Out.Worst = report.WorstLevel();
  };
  std::thread a([&] { work(first, "a", true); });
  std::thread b([&] { work(second, "b", false); });
  a.join();
  b.join();
  ASSERT_EQ(first.Lines.size(), 101u);
  ASSERT_EQ(second.Lines.size(), 101u);
  for (std::size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(first.Lines[i], "Reading 'a" + std::to_string(2 * i + 1) + "'.");
    EXPECT_EQ(second.Lines[i], "Reading 'b" + std::to_string(2 * i + 1) + "'.");
  }
  EXPECT_EQ(first.Lines.back(), "Old way 'a'");
  EXPECT_EQ(second.Lines.back(), "'b' is not a dBase table.");
  EXPECT_EQ(first.Worst, mlError);
  EXPECT_EQ(second.Worst, mlError);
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
