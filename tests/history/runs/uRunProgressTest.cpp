// Progress, stopping and the target lock of the four runs: every run reports its phases in
// order, each ending at its total; a stop at any point leaves every target file as it was or as
// the whole run would have left it; a run on a locked target waits (stoppable) or gives up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/uTargetLock.h"
#include "history/models/uRunMessage.h"
#include "history/runs/uRuns.h"
#include "support/DbfWriter.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using TTree = std::map<std::string, std::string>;

// Every file below root, hidden ones included: relative name -> bytes.
TTree Tree(const fs::path& root) {
  TTree out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[fs::relative(e.path(), root).string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return out;
}

// Messages of three contacts over three months; the first Old of them make the targets' old
// content.
std::vector<test::IcqMessage> Rows(int Count) {
  std::vector<test::IcqMessage> rows;
  for (int i = 0; i < Count; ++i) {
    test::IcqMessage m;
    m.UserId = std::to_string(100 + 100 * (i % 3));
    m.FolderId = i % 2 == 0 ? 4 : 5;
    m.Time = "20030" + std::to_string(1 + i / 3 % 3) + "1" + std::to_string(i % 10) +
             "10:" + std::to_string(10 + i % 50) + ":00.000";
    m.Text = "message " + std::to_string(i);
    rows.push_back(std::move(m));
  }
  return rows;
}

constexpr int kRows = 24;
constexpr int kOldRows = 8;

enum class TRunKind { TableToXml, TableToQip, MergeXml, MergeQip };

struct TRunCase {
  const char* Name;
  TRunKind Kind;
  std::vector<TRunPhase> Phases;  // the phases the run goes through, in order
};

const std::vector<TRunCase>& RunCases() {
  static const std::vector<TRunCase> cases{
      {"convert-dbf-xml", TRunKind::TableToXml, {rpReadingTable, rpWritingFiles}},
      {"convert-dbf-qip", TRunKind::TableToQip, {rpReadingTable, rpMerging, rpWritingFiles}},
      {"merge-xml", TRunKind::MergeXml, {rpMerging, rpWritingFiles}},
      {"merge-qip", TRunKind::MergeQip, {rpReadingHistoryFiles, rpMerging, rpWritingFiles}},
  };
  return cases;
}

TRunResult Dispatch(TRunKind Kind, const TRunContext& Context) {
  switch (Kind) {
    case TRunKind::TableToXml:
      return ConvertTableToXml(Context);
    case TRunKind::TableToQip:
      return ConvertTableToQip(Context);
    case TRunKind::MergeXml:
      return MergeXml(Context);
    case TRunKind::MergeQip:
      return MergeQip(Context);
  }
  return {};
}

// One folder with a run's inputs and a target holding older content: "src/" (a table or a
// history tree) and "dst/" (the target).
class TRunFixture {
 public:
  TRunFixture(TRunKind Kind, int Rows_ = kRows) : FKind(Kind) {
    TRunContext quiet;
    quiet.Messages = [](TDateTime, TMessageLevel, const std::string&) {};
    const bool qip = Kind == TRunKind::TableToQip || Kind == TRunKind::MergeQip;
    const std::string table =
        test::WriteIcqMessageTable(Make("src/Messages7.dbf"), ::parlovex::Rows(Rows_));
    const std::string oldTable =
        test::WriteIcqMessageTable(Make("old/Messages7.dbf"), ::parlovex::Rows(kOldRows));
    // The old target is what a conversion of the older table made.
    quiet.Paths.DBFSource = oldTable;
    quiet.Paths.UserName = "Me";
    if (qip) {
      quiet.Paths.TargetDirTXT = dir.dir() + "dst/";
      ConvertTableToQip(quiet);
    } else {
      quiet.Paths.TargetDir = dir.dir() + "dst/";
      ConvertTableToXml(quiet);
    }
    Context.Paths.UserName = "Me";
    switch (Kind) {
      case TRunKind::TableToXml:
        Context.Paths.DBFSource = table;
        Context.Paths.TargetDir = dir.dir() + "dst/";
        break;
      case TRunKind::TableToQip:
        Context.Paths.DBFSource = table;
        Context.Paths.TargetDirTXT = dir.dir() + "dst/";
        break;
      case TRunKind::MergeXml:
        // The source tree is the conversion of the whole table, plus a contact the target lacks
        // (a file to copy).
        quiet.Paths.DBFSource = table;
        quiet.Paths.TargetDir = dir.dir() + "tree/";
        ConvertTableToXml(quiet);
        dir.write("tree/7/900/900-0103.xml",
                  "<root>\r\n<event>\r\n<time>1041400000</time>\r\n</event>\r\n</root>\r\n");
        Context.Paths.XMLSource = dir.dir() + "tree/7/";
        Context.Paths.TargetDir = dir.dir() + "dst/7/";
        break;
      case TRunKind::MergeQip:
        quiet.Paths.DBFSource = table;
        quiet.Paths.TargetDirTXT = dir.dir() + "tree/";
        ConvertTableToQip(quiet);
        dir.write(
            "tree/900.txt",
            "--------------------------------------<-\r\nX (10:00:00 1/01/2003)\r\nhi\r\n\r\n");
        Context.Paths.SourceDirTXT = dir.dir() + "tree/";
        Context.Paths.TargetDirTXT = dir.dir() + "dst/";
        break;
    }
    Context.Messages = [this](TDateTime, TMessageLevel Level, const std::string& Line) {
      Messages.push_back({Level, Line});
    };
  }

  TRunResult Run() { return Dispatch(FKind, Context); }
  TTree Target() const { return Tree(dir.path() / "dst"); }
  bool Said(TMessageLevel Level, const std::string& Line) const {
    for (const auto& [level, line] : Messages)
      if (level == Level && line == Line) return true;
    return false;
  }

  TempDir dir;
  TRunContext Context;
  std::vector<std::pair<TMessageLevel, std::string>> Messages;

 private:
  std::string Make(const std::string& Rel) {
    fs::create_directories((dir.path() / Rel).parent_path());
    return dir.dir() + Rel;
  }
  TRunKind FKind;
};

struct TProgressCall {
  TRunPhase Phase;
  std::uint64_t Done;
  std::uint64_t Total;
};

class RunProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRunMessageSink([](TDateTime, TMessageLevel, const std::string&) {});
  }
  void TearDown() override { SetRunMessageSink({}); }
};

// Phases in the run's order, each starting at 0 and ending at its total, never going back.
void ExpectOrderly(const std::vector<TProgressCall>& Calls, const TRunCase& Case) {
  std::vector<TRunPhase> phases;
  for (std::size_t i = 0; i < Calls.size(); ++i) {
    const TProgressCall& c = Calls[i];
    EXPECT_LE(c.Done, c.Total) << Case.Name << " call " << i;
    const bool first = i == 0 || Calls[i - 1].Phase != c.Phase;
    if (first) {
      phases.push_back(c.Phase);
      EXPECT_EQ(c.Done, 0u) << Case.Name << " " << RunPhaseName(c.Phase);
      if (i > 0) {
        EXPECT_EQ(Calls[i - 1].Done, Calls[i - 1].Total)
            << Case.Name << " " << RunPhaseName(Calls[i - 1].Phase) << " ended early";
      }
    } else {
      EXPECT_GE(c.Done, Calls[i - 1].Done) << Case.Name << " call " << i;
      EXPECT_EQ(c.Total, Calls[i - 1].Total) << Case.Name << " call " << i;
    }
  }
  EXPECT_EQ(phases, Case.Phases) << Case.Name;
  ASSERT_FALSE(Calls.empty());
  EXPECT_EQ(Calls.back().Done, Calls.back().Total) << Case.Name;
}

TEST_F(RunProgressTest, EveryRunReportsItsPhasesInOrderEachEndingAtItsTotal) {
  for (const TRunCase& c : RunCases()) {
    TRunFixture fixture(c.Kind);
    std::vector<TProgressCall> calls;
    fixture.Context.Progress = [&calls](TRunPhase Phase, std::uint64_t Done, std::uint64_t Total) {
      calls.push_back({Phase, Done, Total});
    };
    const TRunResult result = fixture.Run();
    EXPECT_FALSE(result.Stopped);
    ExpectOrderly(calls, c);
    // The table phase counts the table's rows.
    if (c.Phases.front() == rpReadingTable) {
      EXPECT_EQ(calls.front().Total, std::uint64_t{kRows});
    }
  }
}

TEST_F(RunProgressTest, ALargeTableIsReportedAboutAThousandTimesNotOncePerRow) {
  TRunFixture fixture(TRunKind::TableToXml, 5000);
  std::size_t tableCalls = 0;
  fixture.Context.Progress = [&](TRunPhase Phase, std::uint64_t, std::uint64_t) {
    if (Phase == rpReadingTable) ++tableCalls;
  };
  fixture.Run();
  EXPECT_GE(tableCalls, 500u);
  EXPECT_LE(tableCalls, 1002u);
}

// A stop requested at every point a run reports (between rows, between files, at a phase's
// end): each target file holds its old or its new content, no temporary or lock file stays,
// and the run says it stopped exactly when it did.
TEST_F(RunProgressTest, AStopAtAnyPointLeavesEveryTargetFileOldOrNew) {
  for (const TRunCase& c : RunCases()) {
    TRunFixture reference(c.Kind);
    const TTree before = reference.Target();
    std::size_t callCount = 0;
    reference.Context.Progress = [&](TRunPhase, std::uint64_t, std::uint64_t) { ++callCount; };
    reference.Run();
    const TTree after = reference.Target();
    ASSERT_NE(before, after) << c.Name;

    for (std::size_t stopAt = 0; stopAt < callCount; ++stopAt) {
      SCOPED_TRACE(std::string(c.Name) + " stopped at report " + std::to_string(stopAt));
      TRunFixture fixture(c.Kind);
      ASSERT_EQ(fixture.Target(), before);
      std::atomic<bool> stop{false};
      std::size_t calls = 0;
      fixture.Context.StopRequested = &stop;
      fixture.Context.Progress = [&](TRunPhase, std::uint64_t, std::uint64_t) {
        if (calls++ == stopAt) stop = true;
      };
      const TRunResult result = fixture.Run();
      const TTree target = fixture.Target();
      for (const auto& [name, bytes] : target) {
        EXPECT_NE(fs::path(name).filename().string().front(), '.') << name << " left behind";
        const auto was = before.find(name);
        const auto will = after.find(name);
        const bool old = was != before.end() && was->second == bytes;
        const bool fresh = will != after.end() && will->second == bytes;
        EXPECT_TRUE(old || fresh) << name << " is neither its old nor its new content";
      }
      for (const auto& [name, bytes] : before)
        EXPECT_TRUE(target.contains(name)) << name << " lost";
      EXPECT_EQ(fixture.Said(mlWarning, "Run stopped by the user."), result.Stopped);
      // The QIP merge has no closing "Done".
      if (c.Kind != TRunKind::MergeQip) {
        EXPECT_EQ(fixture.Said(mlInformation, "Done\r\n"), !result.Stopped);
      }
      // Only a stop requested at the very last report comes too late to stop anything.
      EXPECT_EQ(result.Stopped, stopAt + 1 < callCount);
      if (!result.Stopped) {
        EXPECT_EQ(target, after);
      }
      EXPECT_GE(result.WorstLevel, result.Stopped ? mlWarning : mlInformation);
    }
  }
}

// Waits until a message with this beginning arrived (messages of a run on another thread).
class TMessageWaiter {
 public:
  void Add(const std::string& Line) {
    std::lock_guard lock(FMutex);
    FLines.push_back(Line);
    FArrived.notify_all();
  }
  bool WaitFor(const std::string& Prefix,
               std::chrono::milliseconds Limit = std::chrono::seconds(20)) {
    std::unique_lock lock(FMutex);
    return FArrived.wait_for(lock, Limit, [&] {
      for (const auto& line : FLines)
        if (line.starts_with(Prefix)) return true;
      return false;
    });
  }

 private:
  std::mutex FMutex;
  std::condition_variable FArrived;
  std::vector<std::string> FLines;
};

TEST_F(RunProgressTest, ARunOnALockedTargetGivesUpAtOnceWhenItMustNotWait) {
  for (const TRunCase& c : RunCases()) {
    TRunFixture fixture(c.Kind);
    const TTree before = fixture.Target();
    const std::string target = c.Kind == TRunKind::TableToQip || c.Kind == TRunKind::MergeQip
                                   ? fixture.Context.Paths.TargetDirTXT
                                   : fixture.Context.Paths.TargetDir;
    TTargetLock other;
    ASSERT_EQ(other.TryLock(target), tlHeld);
    fixture.Context.WaitForTarget = false;
    const TRunResult result = fixture.Run();
    EXPECT_TRUE(result.TargetBusy) << c.Name;
    EXPECT_FALSE(result.Stopped) << c.Name;
    EXPECT_EQ(result.WorstLevel, mlError) << c.Name;
    EXPECT_TRUE(fixture.Said(mlError, "Another run is writing to '" + target + "'.")) << c.Name;
    // A table run has read its table ("Reading", "Readed") before it turns to the target.
    const bool fromTable = c.Kind == TRunKind::TableToXml || c.Kind == TRunKind::TableToQip;
    EXPECT_EQ(fixture.Messages.size(), fromTable ? 3u : 1u) << c.Name;
    other.Release();
    EXPECT_EQ(fixture.Target(), before) << c.Name;
  }
}

TEST_F(RunProgressTest, ARunWaitsForTheTargetAndGoesOnWhenItIsFree) {
  TRunFixture reference(TRunKind::MergeXml);
  reference.Run();
  TRunFixture fixture(TRunKind::MergeXml);
  TMessageWaiter waiter;
  fixture.Context.Messages = [&waiter](TDateTime, TMessageLevel, const std::string& Line) {
    waiter.Add(Line);
  };
  TTargetLock other;
  ASSERT_EQ(other.TryLock(fixture.Context.Paths.TargetDir), tlHeld);
  TRunResult result;
  std::thread run([&] { result = fixture.Run(); });
  const bool waiting = waiter.WaitFor("Waiting for another run on '" +
                                      fixture.Context.Paths.TargetDir + "' to finish...");
  // Nothing was read or written while the other run held the target.
  EXPECT_FALSE(waiter.WaitFor("Writing", std::chrono::milliseconds(300)));
  other.Release();
  run.join();
  EXPECT_TRUE(waiting);
  EXPECT_FALSE(result.Stopped);
  EXPECT_EQ(fixture.Target(), reference.Target());
}

TEST_F(RunProgressTest, ARunWaitingForTheTargetCanBeStopped) {
  TRunFixture fixture(TRunKind::MergeQip);
  const TTree before = fixture.Target();
  TMessageWaiter waiter;
  fixture.Context.Messages = [&waiter](TDateTime, TMessageLevel, const std::string& Line) {
    waiter.Add(Line);
  };
  std::atomic<bool> stop{false};
  fixture.Context.StopRequested = &stop;
  TTargetLock other;
  ASSERT_EQ(other.TryLock(fixture.Context.Paths.TargetDirTXT), tlHeld);
  TRunResult result;
  std::thread run([&] { result = fixture.Run(); });
  EXPECT_TRUE(waiter.WaitFor("Waiting for another run on"));
  stop = true;
  run.join();
  EXPECT_TRUE(result.Stopped);
  EXPECT_TRUE(waiter.WaitFor("Run stopped by the user."));
  other.Release();
  EXPECT_EQ(fixture.Target(), before);
}

}  // namespace
}  // namespace parlovex
