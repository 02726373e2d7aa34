// Runs on two threads at once: each run reports to its own context and leaves the same files as
// it does alone. Built once more with ThreadSanitizer by tools/tsan-test.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "history/models/uRunMessage.h"
#include "history/runs/uRuns.h"
#include "support/DbfWriter.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[fs::relative(e.path(), root).string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return out;
}

// Many rows over a few contacts and months, so that both runs are busy at the same time.
std::vector<test::IcqMessage> Rows(const std::string& salt) {
  std::vector<test::IcqMessage> rows;
  for (int i = 0; i < 400; ++i) {
    test::IcqMessage m;
    m.UserId = std::to_string(1000 + i % 7);
    m.FolderId = i % 3 == 0 ? 4 : 5;
    m.Time =
        "20040" + std::to_string(1 + i % 9) + "1512:" + std::to_string(10 + i % 50) + ":00.000";
    m.Text = salt + " message " + std::to_string(i);
    rows.push_back(std::move(m));
  }
  return rows;
}

struct TThreadRun {
  TRunContext Context;
  std::vector<std::string> Lines;
  std::vector<std::string> Questions;
  std::thread::id MessageThread;
  TRunResult Result;
};

class RunsThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartMainLog(dir.dir() + "log/main.log", "");
    // Questions must reach the run's own handler, never the process-wide one.
    SetMessageDialogHandler([this](std::size_t index) {
      ++globalQuestions;
      return index;
    });
  }
  void TearDown() override {
    SetMessageDialogHandler({});
    StopMainLog();
    ResetMessageList();
  }

  // A conversion of its own table into its own target, with a missing contact list folder so
  // that it also asks (reports) something on its thread.
  void Prepare(TThreadRun& run, const std::string& name, bool toQIP) {
    fs::create_directories(dir.path() / name / "ICQ" / "1");
    fs::create_directories(dir.path() / name / "out");
    run.Context.Paths.DBFSource =
        test::WriteIcqMessageTable(dir.dir() + name + "/ICQ/1/Messages1.dbf", Rows(name));
    run.Context.Paths.TargetDir = dir.dir() + name + "/out/";
    run.Context.Paths.TargetDirTXT = dir.dir() + name + "/out/";
    run.Context.Paths.UserName = "Me";
    run.Context.Paths.ContactList = toQIP ? dir.dir() + name + "/missing.clb" : "";
    run.Context.Messages = [&run](TDateTime, TMessageLevel, const std::string& line) {
      run.Lines.push_back(line);
      run.MessageThread = std::this_thread::get_id();
    };
    run.Context.Questions = [&run](std::size_t index) {
      run.Questions.push_back(MessageAt(index).Param.empty() ? "" : MessageAt(index).Param[0]);
      return index;
    };
  }

  TempDir dir;
  int globalQuestions = 0;
};

TEST_F(RunsThreadTest, TwoRunsOnTwoThreadsReportToTheirOwnContextsAndWriteWhatTheyWriteAlone) {
  TThreadRun xml, qip, xmlAlone, qipAlone;
  Prepare(xml, "a", false);
  Prepare(qip, "b", true);
  Prepare(xmlAlone, "c", false);
  Prepare(qipAlone, "d", true);
  // The tables of c and d hold the rows of a and b.
  test::WriteIcqMessageTable(xmlAlone.Context.Paths.DBFSource, Rows("a"));
  test::WriteIcqMessageTable(qipAlone.Context.Paths.DBFSource, Rows("b"));
  xmlAlone.Result = ConvertTableToXml(xmlAlone.Context);
  qipAlone.Result = ConvertTableToQip(qipAlone.Context);

  std::thread first([&] { xml.Result = ConvertTableToXml(xml.Context); });
  std::thread second([&] { qip.Result = ConvertTableToQip(qip.Context); });
  const std::thread::id firstId = first.get_id(), secondId = second.get_id();
  first.join();
  second.join();

  EXPECT_EQ(xml.MessageThread, firstId);
  EXPECT_EQ(qip.MessageThread, secondId);
  EXPECT_EQ(globalQuestions, 0);
  const auto without = [&](std::vector<std::string> lines, const std::string& from,
                           const std::string& to) {
    for (std::string& line : lines)
      for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from))
        line.replace(at, from.size(), to);
    return lines;
  };
  EXPECT_EQ(without(xml.Lines, dir.dir() + "a/", "X/"),
            without(xmlAlone.Lines, dir.dir() + "c/", "X/"));
  EXPECT_EQ(without(qip.Lines, dir.dir() + "b/", "X/"),
            without(qipAlone.Lines, dir.dir() + "d/", "X/"));
  EXPECT_EQ(without(qip.Questions, dir.dir() + "b/", "X/"),
            without(qipAlone.Questions, dir.dir() + "d/", "X/"));
  EXPECT_TRUE(xml.Questions.empty());
  EXPECT_FALSE(qip.Questions.empty());  // the missing contact list
  EXPECT_EQ(xml.Result.AddedCount, 400u);
  EXPECT_EQ(qip.Result.AddedCount, 400u);
  EXPECT_EQ(xml.Result.WorstLevel, xmlAlone.Result.WorstLevel);
  EXPECT_EQ(qip.Result.WorstLevel, mlError);
  EXPECT_EQ(Tree(dir.path() / "a" / "out"), Tree(dir.path() / "c" / "out"));
  EXPECT_EQ(Tree(dir.path() / "b" / "out"), Tree(dir.path() / "d" / "out"));
}

// Each run reports through the report its frame hands to the readers and writers: on two
// threads at once, every message of a run is one of the catalogue with its arguments, names
// only that run's files, and none reaches the process-wide sink.
TEST_F(RunsThreadTest, EachRunReportsTheCatalogueMessagesOfItsOwnFilesOnly) {
  std::vector<std::string> global;
  SetRunMessageSink([&global](const TRunMessage& message) { global.push_back(message.Line); });
  TThreadRun runs[2];
  std::vector<TRunMessage> messages[2];
  for (int i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "e" : "f";
    Prepare(runs[i], name, false);
    // A target file that does not read as history: reported by the reader, replaced by the
    // writer, both through the run's report.
    fs::create_directories(dir.path() / name / "out" / "1" / "1000");
    std::ofstream(dir.path() / name / "out" / "1" / "1000" / "1000-0104.xml") << "<html>" << name;
    runs[i].Context.Messages = [&messages, i](const TRunMessage& message) {
      messages[i].push_back(message);
    };
  }
  std::thread first([&] { runs[0].Result = ConvertTableToXml(runs[0].Context); });
  std::thread second([&] { runs[1].Result = ConvertTableToXml(runs[1].Context); });
  first.join();
  second.join();
  SetRunMessageSink({});

  EXPECT_TRUE(global.empty());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string own = dir.dir() + (i == 0 ? "e/" : "f/");
    const std::string other = dir.dir() + (i == 0 ? "f/" : "e/");
    std::vector<TRunText> ids;
    for (const TRunMessage& message : messages[i]) {
      ASSERT_TRUE(message.Id.has_value()) << message.Line;
      ids.push_back(*message.Id);
      EXPECT_EQ(message.Level, RunText(*message.Id).Level);
      EXPECT_EQ(message.Line.find(other), std::string::npos) << message.Line;
    }
    EXPECT_EQ(ids,
              (std::vector<TRunText>{TRunText::rtReading, TRunText::rtReadedMessages,
                                     TRunText::rtUnknownTag, TRunText::rtFilesReaded,
                                     TRunText::rtAddedMessages, TRunText::rtReplacingUnreadable,
                                     TRunText::rtWritingXmlFiles, TRunText::rtDone}));
    ASSERT_FALSE(messages[i].empty());
    EXPECT_EQ(messages[i][0].Args, (std::vector<std::string>{own + "ICQ/1/Messages1.dbf"}));
    EXPECT_EQ(runs[i].Result.AddedCount, 400u);
  }
}

}  // namespace
}  // namespace parlovex
