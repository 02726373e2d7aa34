#include "history/runs/uRuns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/uParserMsg.h"
#include "history/models/uRunMessage.h"
#include "support/DbfWriter.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

class RunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRunMessageSink(
        [this](TDateTime, TMessageLevel, const std::string& line) { lines.push_back(line); });
    SetLongOperationHooks([this] { calls.push_back("begin"); }, [this] { calls.push_back("end"); });
  }
  void TearDown() override {
    SetRunMessageSink({});
    SetLongOperationHooks({}, {});
  }

  TempDir dir;
  std::vector<std::string> lines;
  std::vector<std::string> calls;
};

TEST_F(RunsTest, HooksFrameEveryRunAlsoWhenAnErrorEndsIt) {
  dir.write("src/5/5-0304.xml", "<root>\r\n<event>\r\n<time>1</time>\r\n</event>\r\n</root>\r\n");
  dir.write("dst/5/5-0304.xml", "<root>\r\n<event>\r\n<time>abc</time>\r\n</event>\r\n</root>\r\n");
  TRunPaths paths;
  paths.XMLSource = dir.dir() + "src/";
  paths.TargetDir = dir.dir() + "dst/";
  paths.DBFSource = "/x/Messages77.dbf";
  EXPECT_THROW(StartDBFXML1Click(kTagMergeXML, paths), EConvertError);
  EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end"}));
  EXPECT_EQ(OwnerNumber(), "77");  // set by the merge too

  paths.SourceDirTXT = dir.dir() + "src/";
  paths.TargetDirTXT = dir.dir() + "dst/";
  MergeSourceQIPTXTtoTargetQIPTXT1Click(paths);
  EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end", "begin", "end"}));
  EXPECT_EQ(lines.back(), "Writing 0 txt files to " + paths.TargetDirTXT);
}

TEST_F(RunsTest, ATableNamesItsSubfolderAndTwoDigitYearsShareASection) {
  std::vector<test::IcqMessage> rows(2);
  rows[0].UserId = "555";
  rows[0].Time = "2099030110:00:00.000";
  rows[0].Text = "Later century";
  rows[1].UserId = "555";
  rows[1].Time = "1999030110:00:00.000";
  rows[1].Text = "Earlier century";
  std::filesystem::create_directories(dir.path() / "db");
  TRunPaths paths;
  paths.DBFSource = test::WriteIcqMessageTable(dir.dir() + "db/messages1.dbf", rows);
  paths.TargetDir = dir.dir();
  StartDBFXML1Click(kTagDBFToXML, paths);
  EXPECT_EQ(OwnerNumber(), "1");
  const std::string file = dir.read("messages1/555/555-0399.xml");
  const auto earlier = file.find("<time>920282400</time>");
  const auto later = file.find("<time>4076042400</time>");
  ASSERT_NE(earlier, std::string::npos) << file;
  ASSERT_NE(later, std::string::npos) << file;
  EXPECT_LT(earlier, later);
  EXPECT_EQ(lines.back(), "Done\r\n");
}

}  // namespace
}  // namespace parlovex
