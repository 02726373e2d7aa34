// The table runs on inputs they cannot convert and on tables whose ANSI texts are not in the
// chosen code page, as the window starts them: reports through the context, nothing created.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "framework/core/uLogger.h"
#include "framework/core/uTimeZone.h"
#include "history/models/uRunMessage.h"
#include "history/runs/uRuns.h"
#include "support/DbfWriter.h"
#include "support/Privileges.h"
#include "support/RunMessages.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class RunsTableTest : public ::testing::Test {
 protected:
  // A context whose messages go to lines as "Level text".
  TRunContext Context() {
    lines.clear();
    TRunContext context;
    context.Messages = [this](TDateTime, TMessageLevel level, const std::string& line) {
      lines.push_back(MessageLevelName(level) + " " + line);
    };
    return context;
  }
  void TearDown() override { EXPECT_TRUE(global.Empty()) << global.Lines().front(); }

  TempDir dir;
  std::vector<std::string> lines;
  test::TRunMessages global;
};

test::IcqMessage Row(std::string text, std::u16string unicode = {}) {
  test::IcqMessage m;
  m.UserId = "555";
  m.Time = "2004031512:00:00.000";
  m.Text = std::move(text);
  m.Unicode = std::move(unicode);
  return m;
}

// A file that is no message table is reported after "Reading", and neither the target folder
// nor its lock file is created; the run does not say "Done".
TEST_F(RunsTableTest, InputsThatAreNoMessageTableCreateNothing) {
  fs::create_directories(dir.path() / "in");
  const std::string text = dir.write("in/Messages1.dbf", "Hello,\r\nthis is a text file.\r\n");
  std::vector<test::DbfField> fields;
  for (const test::DbfField& f : test::IcqMessageFields())
    if (f.Name != "EXTID" && f.Name != "TIME") fields.push_back(f);
  test::DbfWriter lacking(fields);
  const std::string noColumns = lacking.Write(dir.dir() + "in/Messages2.dbf");
  const std::string noMemo =
      dir.write("in/Messages3.dbf", test::IcqMessageTable({Row("Hello")}).TableBytes());
  // Every column the rows need, each 0 bytes wide, and rows of nothing but the deletion mark.
  std::vector<test::DbfField> empty = test::IcqMessageFields();
  for (test::DbfField& field : empty) field.Width = 0;
  test::DbfWriter emptyRows(empty);
  for (int r = 0; r < 3; ++r) emptyRows.AddRawRecord(" ");
  const std::string noData = emptyRows.Write(dir.dir() + "in/Messages4.dbf");
  struct TCase {
    std::string Table;
    std::vector<std::string> Errors;
  };
  const std::vector<TCase> cases = {
      {text, {"Error '" + text + "' is not a dBase table."}},
      {noColumns,
       {"Error Column 'EXTID' not found in table '" + noColumns + "'.",
        "Error Column 'TIME' not found in table '" + noColumns + "'."}},
      {noMemo, {"Error Memo file '" + dir.dir() + "in/Messages3.fpt' not found."}},
      {noData, {"Error '" + noData + "' has no columns that hold data: its rows are empty."}},
  };
  for (const TCase& c : cases) {
    for (const bool toQip : {false, true}) {
      SCOPED_TRACE(c.Table + (toQip ? " to QIP" : " to XML"));
      TRunContext context = Context();
      context.Paths.DBFSource = c.Table;
      context.Paths.TargetDir = dir.dir() + "xml/";
      context.Paths.TargetDirTXT = dir.dir() + "qip/";
      const TRunResult result = toQip ? ConvertTableToQip(context) : ConvertTableToXml(context);
      std::vector<std::string> expected{"Information Reading '" + c.Table + "'."};
      expected.insert(expected.end(), c.Errors.begin(), c.Errors.end());
      EXPECT_EQ(lines, expected);
      EXPECT_TRUE(result.InputRejected);
      EXPECT_EQ(result.WorstLevel, mlError);
      EXPECT_FALSE(fs::exists(dir.path() / "xml"));
      EXPECT_FALSE(fs::exists(dir.path() / "qip"));
    }
  }
}

// The setting away from its default is a choice the table does not override; at the default
// the table's own code page is taken, also for the rows that hold only their ANSI text.
TEST_F(RunsTableTest, TheChosenCodePageStaysAndTheDefaultGivesWay) {
  const std::string privet = "\xCF\xF0\xE8\xE2\xE5\xF2";  // windows-1251
  fs::create_directories(dir.path() / "in");
  const std::string table = test::WriteIcqMessageTable(dir.dir() + "in/Messages1.dbf",
                                                       {Row(privet, u"Привет"), Row(privet + "!")});
  struct TCase {
    TCharset Charset;
    bool Chosen;
    std::string Message;
    std::string AnsiOnlyText;  // the text of the row without Unicode text
  };
  const std::vector<TCase> cases = {
      {TCharset::Windows1250, false,
       "Information The table's ANSI texts read right as 'windows-1251'; this run takes "
       "'windows-1251' as its code page.",
       "Привет!"},
      {TCharset::Windows1250, true,
       "Warning The table's ANSI texts read right as 'windows-1251', not as the chosen "
       "'windows-1250'; '1' messages without a Unicode text are read as 'windows-1250'.",
       "Ďđčâĺň!"},
      {TCharset::Windows1251, true, "", "Привет!"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    const std::string target = dir.dir() + "xml" + std::to_string(++n) + "/";
    TRunContext context = Context();
    context.Paths.DBFSource = table;
    context.Paths.TargetDir = target;
    context.Charset = c.Charset;
    context.CharsetChosen = c.Chosen;
    EXPECT_EQ(ConvertTableToXml(context).AddedCount, 2u);
    std::vector<std::string> said;
    for (const std::string& line : lines)
      if (line.find("ANSI texts") != std::string::npos) said.push_back(line);
    EXPECT_EQ(said,
              c.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message});
    const std::string xml = dir.read(target + "1/555/555-0304.xml");
    EXPECT_NE(xml.find("<text>Привет\r\n</text>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<text>" + c.AnsiOnlyText + "\r\n</text>"), std::string::npos) << xml;
  }
}

// A target below which the table's folder was made read-only as a whole: the run tries none of
// its files, asks nothing, and says so in one line for the folder with the number of files kept
// out, beside the run's count; the files stay as they were.
TEST_F(RunsTableTest, AReadOnlyFolderGivesOneLineWithItsCount) {
  std::vector<test::IcqMessage> rows;
  for (int contact = 0; contact < 30; ++contact) {
    test::IcqMessage row = Row("first");
    row.UserId = std::to_string(1000 + contact);
    rows.push_back(row);
  }
  fs::create_directories(dir.path() / "in");
  TRunContext context = Context();
  context.Paths.DBFSource = test::WriteIcqMessageTable(dir.dir() + "in/Messages1.dbf", rows);
  context.Paths.TargetDir = dir.dir() + "xml/";
  ASSERT_EQ(ConvertTableToXml(context).AddedCount, 30u);
  for (test::IcqMessage& row : rows) row.Text = "second";
  context = Context();
  context.Paths.DBFSource = test::WriteIcqMessageTable(dir.dir() + "in/Messages1.dbf", rows);
  context.Paths.TargetDir = dir.dir() + "xml/";
  std::size_t questions = 0;
  context.Questions = [&questions](std::size_t index) {
    ++questions;
    return index;
  };
  // Everyone may read and go through the test's folders; nobody may write below xml/1/.
  const std::string before = dir.read(dir.dir() + "xml/1/1000/1000-0304.xml");
  const auto allow = [](const fs::path& path, ::mode_t folderMode) {
    ::chmod(path.c_str(), fs::is_directory(path) ? folderMode : 0644);
  };
  allow(dir.path(), 0755);
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    allow(entry.path(), entry.path().string().starts_with(dir.dir() + "xml/1") ? 0555 : 0777);
  TRunResult result;
  {
    test::TUnprivilegedFiles nobody;
    result = ConvertTableToXml(context);
  }
  EXPECT_EQ(result.FailedWriteCount, 30u);
  EXPECT_EQ(result.AddedCount, 0u);
  EXPECT_EQ(questions, 0u);
  std::vector<std::string> failures;
  for (const std::string& line : lines)
    if (line.starts_with("Error")) failures.push_back(line);
  EXPECT_EQ(failures,
            (std::vector<std::string>{"Error '" + dir.dir() +
                                          "xml/1/' cannot be written ('Error Code 13 - Permission "
                                          "denied'): '30' files in it were not written.",
                                      "Error '30' files could not be written."}));
  EXPECT_EQ(dir.read(dir.dir() + "xml/1/1000/1000-0304.xml"), before);
}

// A table read in Prague: the readings become the Unix times the zone's history gives for
// their own dates (-615474000 for 1950-07-01 12:00, when Prague kept standard time all summer),
// written modulo 2^32 as the history files hold them. Values from the C library (date +%s).
TEST_F(RunsTableTest, ReadingsOfAZoneFollowItsHistory) {
  const auto prague = TTimeZone::Load("Europe/Prague");
  if (!prague) GTEST_SKIP() << "no Europe/Prague in the system's zone database";
  struct TCase {
    std::string Time;
    std::string File;
    std::int64_t Unix;
  };
  const std::vector<TCase> cases = {
      {"1950070112:00:00.000", "555-0750.xml", -615474000},  // CET, no summer time in 1950
      {"1949070112:00:00.000", "555-0749.xml", -647013600},  // CEST
      {"2003071512:00:00.000", "555-0703.xml", 1058263200},  // CEST
      {"2040070112:00:00.000", "555-0740.xml", 2224749600},  // CEST by the rule
  };
  std::vector<test::IcqMessage> rows;
  for (const TCase& c : cases) {
    test::IcqMessage row = Row("at " + c.Time);
    row.Time = c.Time;
    rows.push_back(row);
  }
  fs::create_directories(dir.path() / "in");
  TRunContext context = Context();
  context.Paths.DBFSource = test::WriteIcqMessageTable(dir.dir() + "in/Messages1.dbf", rows);
  context.Paths.TargetDir = dir.dir() + "xml/";
  context.TableTimeZone = &*prague;
  EXPECT_EQ(ConvertTableToXml(context).AddedCount, cases.size());
  for (const TCase& c : cases) {
    const std::string xml = dir.read(dir.dir() + "xml/1/555/" + c.File);
    const auto stored = static_cast<std::uint32_t>(static_cast<std::uint64_t>(c.Unix));
    EXPECT_NE(xml.find("<time>" + std::to_string(stored) + "</time>"), std::string::npos)
        << c.Time << "\n"
        << xml;
  }
}

}  // namespace
}  // namespace parlovex
