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
