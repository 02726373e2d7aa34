// End-to-end tests of the table conversions of parlovex-cli on tables that tempt a run to write a
// message twice or not at all: Unicode texts beside ANSI texts of another code page, rows
// without a valid time, and files that are no message table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CliFolderTest.h"
#include "support/CliRun.h"
#include "support/DbfWriter.h"
#include "support/ExternalTool.h"
#include "support/QipText.h"
#include "support/TempDir.h"

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;

// "Привет", "Как дела?" and "Пока" in windows-1251.
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string kKakDela1251 = "\xCA\xE0\xEA \xE4\xE5\xEB\xE0?";
const std::string kPoka1251 = "\xCF\xEE\xEA\xE0";

// 2004-03-15 12:00:00 and 2004-03-01 12:00:00 as Unix time without time-zone conversion.
constexpr std::uint32_t k1200 = 1079352000;
constexpr std::uint32_t kFirst1200 = 1078142400;

IcqMessage Row(int folderId, std::string time, std::string text, std::u16string unicode = {}) {
  IcqMessage m;
  m.UserId = "555";
  m.FolderId = folderId;
  m.Time = std::move(time);
  m.Text = std::move(text);
  m.Unicode = std::move(unicode);
  return m;
}

std::string XmlEvent(bool incoming, std::uint32_t time, const std::string& text) {
  return "<event>\r\n\t<type>0</type>\r\n\t<incoming>" + std::string(incoming ? "Yes" : "No") +
         "</incoming>\r\n\t<time>" + std::to_string(time) + "</time>\r\n\t<text>" + text +
         "\r\n</text>\r\n</event>\r\n";
}

std::string XmlFile(const std::vector<std::string>& events) {
  std::string s = "\xEF\xBB\xBF<root>\r\n<version>0x00140020</version>\r\n";
  for (const std::string& e : events) s += e;
  return s + "</root>\r\n";
}

// iconv's conversion of UTF-8 bytes into another encoding ("" when iconv fails).
std::string FromUtf8(const TempDir& dir, const std::string& utf8, const std::string& to) {
  return IconvFile(dir.write("iconv-in", utf8), "UTF-8", to);
}

std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

class TableRunsTest : public CliFolderTest {
 protected:
  std::string WriteTable(const std::string& rel, const std::vector<IcqMessage>& rows) const {
    fs::create_directories((dir.path() / rel).parent_path());
    return WriteIcqMessageTable(Path(rel), rows);
  }
};

// A Russian table holds every text twice: windows-1251 bytes in ALL and UTF-16 in ALL2. Without
// --charset the run takes the code page the rows show and says so; with a wrong one it keeps the
// Unicode texts and names the right page; the run with the right one then adds nothing.
TEST_F(TableRunsTest, UnicodeTextsWinAndTellTheTablesCodePage) {
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  PARLOVEX_SKIP_WITHOUT_TOOL("iconv --version", "iconv");
  const std::vector<IcqMessage> both = {Row(5, "2004031512:00:00.000", kPrivet1251, u"Привет"),
                                        Row(4, "2004031512:01:00.000", kKakDela1251, u"Как дела?"),
                                        Row(5, "2004031512:02:00.000", "ok", u"ok")};
  std::vector<IcqMessage> withAnsiOnly = both;
  withAnsiOnly.push_back(Row(4, "2004031512:03:00.000", kPoka1251));

  const std::string found =
      "Information\tThe table's ANSI texts read right as 'windows-1251'; this run takes "
      "'windows-1251' as its code page.";
  const std::string differs =
      "Warning\tThe table's ANSI texts read right as 'windows-1251', not as the chosen "
      "'windows-1252'; '0' messages without a Unicode text are read as 'windows-1252'.";
  const std::vector<std::string> xmlEvents = {
      XmlEvent(true, k1200, "Привет"), XmlEvent(false, k1200 + 60, "Как дела?"),
      XmlEvent(true, k1200 + 120, "ok"), XmlEvent(false, k1200 + 180, "Пока")};
  const std::string qipUtf8 = QipBlock(true, "555", "12:00:00 15/03/2004", "Привет") +
                              QipBlock(false, "Me", "12:01:00 15/03/2004", "Как дела?") +
                              QipBlock(true, "555", "12:02:00 15/03/2004", "ok") +
                              QipBlock(false, "Me", "12:03:00 15/03/2004", "Пока");
  struct TCase {
    std::string Name;
    std::string Command;
    std::vector<IcqMessage> Rows;
    std::vector<std::string> Options;
    std::string Said;  // the one line about the code page
    std::string File;  // the file written, below the target
    std::string Bytes;
    std::uint32_t Added;
  };
  const std::vector<TCase> cases = {
      {"detected",
       "convert-dbf-xml",
       withAnsiOnly,
       {},
       found,
       "1/555/555-0304.xml",
       XmlFile(xmlEvents),
       4},
      {"wrong charset",
       "convert-dbf-xml",
       both,
       {"--charset", "windows-1252"},
       differs,
       "1/555/555-0304.xml",
       XmlFile({xmlEvents[0], xmlEvents[1], xmlEvents[2]}),
       3},
      {"detected, QIP in windows-1251",
       "convert-dbf-qip",
       withAnsiOnly,
       {"--user-name", "Me"},
       found,
       "555.txt",
       FromUtf8(dir, qipUtf8, "CP1251"),
       4},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_FALSE(c.Bytes.empty());
    const std::string rel = "case" + std::to_string(++n);
    const std::string table = WriteTable(rel + "/ICQ/Messages1.dbf", c.Rows);
    const std::string target = Path(rel + "/out") + "/";
    std::vector<std::string> args = {c.Command, "--dbf", table, "--target", target};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    TCliResult r = Run(args);
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_EQ(CountOf(r.Messages, c.Said), 1u) << r.Out;
    EXPECT_EQ(CountOf(r.Messages, "Information\tAdded '" + std::to_string(c.Added) + "' messages"),
              1u)
        << r.Out;
    EXPECT_EQ(ReadAll(target + c.File), c.Bytes);
    if (c.File.ends_with(".xml")) {
      EXPECT_TRUE(XmlLintAccepts(target + c.File));
    }

    // With the right code page nothing is added, nothing rewritten, and nothing said about it.
    const auto before = Snapshot(rel + "/out");
    args = {c.Command, "--dbf", table, "--target", target, "--charset", "windows-1251"};
    if (c.Command == "convert-dbf-qip") args.insert(args.end(), {"--user-name", "Me"});
    r = Run(args);
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_EQ(CountOf(r.Messages, "Information\tAdded '0' messages"), 1u) << r.Out;
    EXPECT_EQ(std::count_if(r.Messages.begin(), r.Messages.end(),
                            [](const std::string& line) {
                              return line.find("ANSI texts") != std::string::npos;
                            }),
              0)
        << r.Out;
    EXPECT_EQ(Snapshot(rel + "/out"), before);
  }
}

// Rows whose TIME gives no date and time that exist are reported, counted and not written: not
// at 1970 in XML, not at 30/12/1899 in QIP, not in a month file of their own.
TEST_F(TableRunsTest, RowsWithoutAValidTimeAreNotConverted) {
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  const std::string tabs(20, '\t');
  const std::string table = WriteTable(
      "ICQ/Messages42.dbf",
      {Row(4, "2004030112:00:00.000", "Good"), Row(4, "2004023012:00:00.000", "February 30"),
       Row(5, "2004031524:00:00.000", "Hour 24"), Row(5, tabs, "Tabs only")});
  struct TCase {
    std::string Command;
    std::string File;
    std::string Bytes;
  };
  const std::vector<TCase> cases = {
      {"convert-dbf-xml", "42/555/555-0304.xml", XmlFile({XmlEvent(false, kFirst1200, "Good")})},
      {"convert-dbf-qip", "555.txt", QipBlock(false, "Me", "12:00:00 1/03/2004", "Good")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    const std::string target = Path("out-" + c.Command) + "/";
    for (int run = 0; run < 2; ++run) {
      const auto before = Snapshot("out-" + c.Command);
      std::vector<std::string> args = {c.Command, "--dbf", table, "--target", target};
      if (c.Command == "convert-dbf-qip") args.insert(args.end(), {"--user-name", "Me"});
      const TCliResult r = Run(args);
      EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
      for (const std::string& line :
           {std::string("Error\tBad Time ('Invalid argument to date encode') in row '2'."),
            std::string("Error\tBad Time ('Invalid argument to time encode') in row '3'."),
            "Warning\tBad Time ('" + tabs + "') in row '4'.",
            std::string("Error\t'3' rows without a valid time were not converted."),
            "Information\tAdded '" + std::string(run == 0 ? "1" : "0") + "' messages"})
        EXPECT_EQ(CountOf(r.Messages, line), 1u) << line << "\n" << r.Out;
      EXPECT_NE(r.Err.find(", 3 rows not converted, "), std::string::npos) << r.Err;
      // Only the good row's file, and the second run leaves it as it was.
      const auto after = Snapshot("out-" + c.Command);
      ASSERT_EQ(after.size(), 1u);
      EXPECT_EQ(after.begin()->first, c.File);
      EXPECT_EQ(ReadAll(target + c.File), c.Bytes);
      if (run == 1) {
        EXPECT_EQ(after, before);
      }
    }
    if (c.File.ends_with(".xml")) {
      EXPECT_TRUE(XmlLintAccepts(target + c.File));
    }
  }
}

// A table padded behind its rows with thousands of empty records (a sparse file, as a program
// that made room for rows leaves it): each kind of row message is shown for the first rows and
// then summed up once with the exact number of the rest, in the output and in the log; rows with
// a bad memo and rows without a valid time are counted in the closing lines. A second run adds
// nothing and rewrites nothing.
TEST_F(TableRunsTest, RowMessagesOfAPaddedTableAreCappedAndSummedUp) {
  constexpr int kPadding = 5000;
  std::vector<IcqMessage> rows = {Row(4, "2004030112:00:00.000", "Good"),
                                  Row(5, "2004031512:00:00.000", "Good too")};
  for (int r = 0; r < 12; ++r) rows.push_back(Row(4, "2004023012:00:00.000", "February 30"));
  DbfWriter writer = IcqMessageTable(rows);
  // Rows 15 to 17: a live row whose ALL memo lies far beyond the memo file.
  for (int r = 15; r <= 17; ++r) {
    const auto padLeft = [](std::string text, std::size_t width) {
      return std::string(width - text.size(), ' ') + text;
    };
    const auto padRight = [](std::string text, std::size_t width) {
      return text + std::string(width - text.size(), ' ');
    };
    writer.AddRawRecord(" " + padLeft(std::to_string(r), 10) + padRight("555", 20) +
                        std::string(4, '\0') + padLeft("4", 5) + padRight("{0}", 38) +
                        padLeft("0", 5) + "2004031512:00:00.000" + "F" +
                        std::string{'\xFF', '\xFF', '\xFF', '\0'} + std::string(4, '\0'));
  }
  const std::size_t written = rows.size() + 3;
  writer.SetRecordCount(static_cast<std::uint32_t>(written + kPadding));
  writer.SetEndOfFileMark(false);
  fs::create_directories(dir.path() / "ICQ");
  const std::string table = writer.Write(Path("ICQ/Messages42.dbf"));
  const std::uintmax_t size = fs::file_size(table);
  fs::resize_file(table, size + std::uintmax_t{kPadding} * writer.RecordSize());
  const std::string target = Path("out") + "/";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const auto before = Snapshot("out");
    const TCliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
    EXPECT_EQ(r.Code, 1) << r.Err;
    std::size_t badIds = 0;
    std::size_t badTimes = 0;
    for (const std::string& line : r.Messages) {
      if (line.starts_with("Warning\tBad Id (")) ++badIds;
      if (line.starts_with("Error\tBad Time (")) ++badTimes;
    }
    EXPECT_EQ(badIds, 10u);
    EXPECT_EQ(badTimes, 10u);
    for (const std::string& line :
         {std::string("Warning\t'Bad Id': ... and '4990' more rows like it."),
          std::string("Error\t'Bad Time': ... and '2' more rows like it."),
          "Error\tBad memo in row '15' of file '" + table + "'.",
          std::string("Error\t'3' rows with a bad memo were not converted."),
          std::string("Error\t'12' rows without a valid time were not converted."),
          "Information\tAdded '" + std::string(run == 0 ? "2" : "0") + "' messages"})
      EXPECT_EQ(CountOf(r.Messages, line), 1u) << line << "\n" << r.Out;
    EXPECT_LT(r.Messages.size(), 40u) << r.Out;
    EXPECT_NE(r.Err.find(", 15 rows not converted, 11 warnings, 14 errors, "), std::string::npos)
        << r.Err;
    const auto after = Snapshot("out");
    ASSERT_EQ(after.size(), 1u);  // both good rows are of March 2004
    if (run == 1) {
      EXPECT_EQ(after, before);
    }
  }
  std::string log;
  for (const auto& e : fs::recursive_directory_iterator(dir.path() / "appdata"))
    if (e.path().extension() == ".log") log += ReadAll(e.path());
  std::size_t loggedBadIds = 0;
  for (std::size_t at = log.find("\tBad Id ("); at != std::string::npos;
       at = log.find("\tBad Id (", at + 1))
    ++loggedBadIds;
  EXPECT_EQ(loggedBadIds, 20u);  // two runs
  EXPECT_NE(log.find("'Bad Id': ... and '4990' more rows like it."), std::string::npos);
}

// A table whose header counts more rows than this program can number, on a sparse file long
// enough to hold them, is refused before its rows are read: an error, nothing written.
TEST_F(TableRunsTest, ATableTooLargeForThisProgramIsRefused) {
  DbfWriter writer = IcqMessageTable({});
  writer.SetRecordCount(0x80000000u);
  writer.SetEndOfFileMark(false);
  fs::create_directories(dir.path() / "ICQ");
  const std::string table = writer.Write(Path("ICQ/Messages42.dbf"));
  dir.write("ICQ/Messages42.fpt", writer.MemoBytes());
  fs::resize_file(table, fs::file_size(table) + std::uintmax_t{0x80000000u} * writer.RecordSize());
  const TCliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", Path("out")});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Messages, std::vector<std::string>{"Information\tReading '" + table + "'."});
  EXPECT_NE(r.Err.find("parlovex-cli: error: File too large.: '" + table + "'"), std::string::npos)
      << r.Err;
  EXPECT_TRUE(Snapshot("out").empty());
}

// A --dbf that is no ICQ message table is a usage error: nothing is created, not the target
// folder, not its lock file, not the log.
TEST_F(TableRunsTest, AnInputThatIsNoMessageTableCreatesNothing) {
  const std::string text = dir.write("in/notes.txt", "Dear Alice,\r\nthis is a letter.\r\n");
  const std::string empty = dir.write("in/Messages0.dbf", "");
  std::vector<DbfField> fields;
  for (const DbfField& f : IcqMessageFields())
    if (f.Name != "EXTID" && f.Name != "ALL2") fields.push_back(f);
  DbfWriter lacking(fields);
  lacking.AddRecord(
      {"1", "555", "x", "4", "{0}", "2004031512:00:00.000", "F", IcqMessageRecord("Hello")});
  const std::string noColumns = lacking.Write(Path("in/Messages1.dbf"));
  const std::string noMemo =
      dir.write("in/Messages2.dbf", IcqMessageTable({Row(4, "2004031512:00:00.000", "Hello")})
                                        .TableBytes());  // no .fpt beside it
  std::vector<DbfField> noWidth = IcqMessageFields();
  for (DbfField& field : noWidth) field.Width = 0;
  DbfWriter emptyRows(noWidth);
  for (int r = 0; r < 3; ++r) emptyRows.AddRawRecord(" ");
  const std::string noData = emptyRows.Write(Path("in/Messages3.dbf"));
  struct TCase {
    std::string Table;
    std::string Error;
  };
  const std::vector<TCase> cases = {
      {text, "table file '" + text + "' is not a dBase table"},
      {empty, "table file '" + empty + "' is not a dBase table"},
      {noColumns,
       "table file '" + noColumns + "' is no ICQ message table: it lacks the columns EXTID, ALL2"},
      {noMemo,
       "memo file '" + Path("in/Messages2.fpt") + "' of table file '" + noMemo + "' not found"},
      {noData, "table file '" + noData + "' has no columns that hold data"},
  };
  const auto inputs = Snapshot("in", ssFilesAndFolders);
  const auto appData = Snapshot("appdata", ssFilesAndFolders);
  for (const TCase& c : cases) {
    for (const std::string command : {"convert-dbf-xml", "convert-dbf-qip"}) {
      SCOPED_TRACE(command + (" " + c.Table));
      for (const bool dryRun : {false, true}) {
        std::vector<std::string> args = {command, "--dbf", c.Table, "--target", Path("out/new")};
        if (dryRun) args.push_back("--dry-run");
        const TCliResult r = Run(args);
        EXPECT_EQ(r.Code, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "parlovex-cli: " + c.Error + ". Try 'parlovex-cli --help'.\n");
        EXPECT_FALSE(fs::exists(Path("out")));
        EXPECT_EQ(Snapshot("in", ssFilesAndFolders), inputs);
        EXPECT_EQ(Snapshot("appdata", ssFilesAndFolders), appData);
      }
    }
  }
}

}  // namespace
}  // namespace parlovex::test
