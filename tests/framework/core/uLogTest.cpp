/*
 * Tests the run log: the global main log started by StartMainLog and ended by StopMainLog, single
 * TLog objects, line formatting and escaping, level parameters, archiving of oversized files,
 * fallback names, and migration of an old log found elsewhere. A log file starts with a BOM and a
 * header line. Each line holds the local time with milliseconds, a one-letter level and escaped
 * text, separated by tabs and ended by CRLF. Every run adds a Started line and a Finished line
 * around its messages.
 */
#include "framework/core/uLog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "framework/core/uFile.h"
#include "framework/core/uFileOperations.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uProjectInfo.h"
#include "history/models/uRunMessage.h"
#include "support/ScriptedDialog.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::ScriptedDialog;
using test::TempDir;

// The byte order mark every log file is expected to begin with.
const std::string kBom = "\xEF\xBB\xBF";
// Regex for the time column: date, time and three digits of milliseconds.
const std::string kTime = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";

// Makes sure no test leaves the main log behind.
class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { StopMainLog(); }
};

TEST_F(LogTest, ShortRunReadsAsExpected) {
  TempDir dir;
  const std::string logName = dir.dir() + "Log/Parlovex.log";
  fs::create_directory(dir.path() / "Log");
  // The second argument names an older log to migrate; none exists in this test.
  StartMainLog(logName, dir.dir() + "Parlovex.log");
  ASSERT_TRUE(MainLog);
  EXPECT_EQ(MainLog->FileName(), logName);
  // Run messages are logged with their %n placeholders filled and quoted.
  AddRunMessage("Reading %1.", {"Messages.dbf"}, mlInformation);
  AddRunMessage("Bad Id (%2) in row %1.", {"7", "x"}, mlWarning);
  // Debug lies below the default Information level, so this line is dropped.
  MainLogAdd("not written", mlDebug);
  StopMainLog();
  EXPECT_FALSE(MainLog);

  const std::regex expected(
      kBom + ";Local Date Time\tType\tMessage\r\n" + kTime +
      "\tI\tStarted Version 1\\.0\\.47\\.32\r\n" + kTime + "\tI\tReading 'Messages\\.dbf'\\.\r\n" +
      kTime + "\tW\tBad Id \\('x'\\) in row '7'\\.\r\n" + kTime + "\tI\tFinished\r\n");
  const std::string text = dir.read("Log/Parlovex.log");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
  // The version in the Started line comes from ProjectInfo, which here equals the build's version
  // macro.
  EXPECT_EQ(ProjectInfo(piFileVersion), PARLOVEX_PROJECT_VERSION);

  // A second start appends under the old Finished line.
  StartMainLog(logName, dir.dir() + "Parlovex.log");
  StopMainLog();
  const std::string twice = dir.read("Log/Parlovex.log");
  ASSERT_TRUE(twice.starts_with(text));
  EXPECT_TRUE(std::regex_match(twice.substr(text.size()),
                               std::regex(kTime + "\tI\tStarted Version 1\\.0\\.47\\.32\r\n" +
                                          kTime + "\tI\tFinished\r\n")));
}

TEST(LogFormatTest, EscapesControlCharacters) {
  // Newline, tab and backslash get backslash escapes.
  EXPECT_EQ(EscapeLogText("a\nb\tc\\d"), "a\\nb\\tc\\\\d");
  // Every other control character is shown by its code, so that no byte acts on a terminal.
  EXPECT_EQ(EscapeLogText("\a\b\v\f\r\x1B\x01 ž\x7F\x1F"), "\\a\\b\\v\\f\\r\\e\\x01 ž\\x7F\\x1F");
  // 2011-01-17 21:59:54.250
  const TDateTime t = 40560.0 + (21 * 3600 + 59 * 60 + 54.25) / 86400.0;
  // The text is escaped inside the line, and F marks a fatal error.
  EXPECT_EQ(FormatLogLine(t, "x\ny", mlFatalError), "2011-01-17 21:59:54.250\tF\tx\\ny\r\n");
  // A zero time leaves the time column empty.
  EXPECT_EQ(FormatLogLine(0, "z", mlDebug), "\tD\tz\r\n");
}

TEST_F(LogTest, LevelsDecideWhatIsWritten) {
  TempDir dir;
  {
    // True writes each line at once; false collects lines until Flush, as
    // CollectedLinesAreWrittenByFlush shows.
    TLog log(dir.dir() + "a.log", mlInformation, true);
    log.Add("hidden", mlDebug);
    // Lowering the threshold lets later debug lines through, while the earlier one stays dropped.
    log.SetLoggingLevel(LogLevelFromParam("debug"));
    log.Add("shown", mlDebug);
  }
  const std::string text = dir.read("a.log");
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_NE(text.find("\tD\tshown\r\n"), std::string::npos);
}

TEST_F(LogTest, FileLayerLogsOtherFilesButNotTheLogItself) {
  TempDir dir;
  const std::string logName = dir.dir() + "a.log";
  StartMainLog(logName, "");
  MainLog->SetLoggingLevel(mlDebug);
  ASSERT_TRUE(WriteTextFile(dir.dir() + "b.txt", "x", false, fcAnsi));
  StopMainLog();
  const std::string text = dir.read("a.log");
  // File operations are logged at debug level under the temporary name .~b.txt.
  EXPECT_NE(text.find("\tD\tOpening for Rewrite " + dir.dir() + ".~b.txt."), std::string::npos);
  EXPECT_NE(text.find("\tD\tWriting 1 byte to " + dir.dir() + ".~b.txt."), std::string::npos);
  // No line names the log file itself.
  EXPECT_EQ(text.find("to " + logName), std::string::npos) << text;
}

TEST(LogParamTest, LevelFromParameterValue) {
  EXPECT_EQ(LogLevelParamDescription(),
            "Logging level: Log[Confirmation|Debug|Information|Warning|Error|Fatal Error|None]");
  // Empty or unknown text gives Information, and matching ignores case. "0" means None. A single
  // letter such as "d" is not taken as a prefix.
  EXPECT_EQ(LogLevelFromParam(""), mlInformation);
  EXPECT_EQ(LogLevelFromParam("0"), mlNone);
  EXPECT_EQ(LogLevelFromParam("ERROR"), mlError);
  EXPECT_EQ(LogLevelFromParam("d"), mlInformation);
  EXPECT_EQ(LogLevelFromParam("nonsense"), mlInformation);
}

TEST_F(LogTest, CollectedLinesAreWrittenByFlush) {
  TempDir dir;
  TLog log(dir.dir() + "a.log", mlInformation, false);
  log.Add("one", mlWarning);
  EXPECT_EQ(dir.read("a.log").find("one"), std::string::npos);
  log.Flush();
  EXPECT_NE(dir.read("a.log").find("\tW\tone\r\n"), std::string::npos);
}

TEST_F(LogTest, OversizedLogIsArchived) {
  // The sizes are one byte over kLogArchiveSize and exactly that size; only the larger file is
  // archived.
  for (const std::int64_t size : {kLogArchiveSize + 1, kLogArchiveSize}) {
    TempDir dir;
    const std::string name = dir.write("X.log", kBom + std::string(size - 3, 'a'));
    // Last written on 2011-01-17 at noon, local time.
    struct tm when {};
    when.tm_year = 111;
    when.tm_mon = 0;
    when.tm_mday = 17;
    when.tm_hour = 12;
    when.tm_isdst = -1;
    // UTIME_OMIT leaves the access time alone; the modification date is the one the archive name
    // carries.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    { TLog log(name, mlInformation, true); }
    if (size > kLogArchiveSize) {
      ASSERT_TRUE(fs::exists(dir.path() / "X_2011-01-17.log"));
      // The archive is the old file, unchanged in size, and the new log starts again with BOM and
      // header.
      EXPECT_EQ(fs::file_size(dir.path() / "X_2011-01-17.log"), static_cast<std::uintmax_t>(size));
      EXPECT_TRUE(dir.read("X.log").starts_with(kBom + std::string(kLogHeader)));
    } else {
      EXPECT_FALSE(fs::exists(dir.path() / "X_2011-01-17.log"));
      // At the limit the file is kept and the new lines are appended.
      EXPECT_GT(fs::file_size(name), static_cast<std::uintmax_t>(size));
    }
  }
}

TEST_F(LogTest, UnopenableLogTriesOtherNamesAndRunsOn) {
  TempDir dir;
  // A folder cannot be opened as the log file, so the next name, X1.log, is used.
  fs::create_directory(dir.path() / "X.log");  // a folder where the log should be
  ScriptedDialog dialog({}, "&Ignore");
  {
    TLog log(dir.dir() + "X.log", mlInformation, true);
    EXPECT_TRUE(log.FileOpened());
    EXPECT_EQ(log.FileName(), dir.dir() + "X1.log");
  }
  EXPECT_NE(dir.read("X1.log").find("Finished"), std::string::npos);

  // No name at all can be opened: the log stays without a file and logging goes on quietly.
  TempDir none;
  // The parent folder does not exist, so no candidate name can be created.
  const std::string missing = none.dir() + "gone/X.log";
  {
    TLog log(missing, mlInformation, true);
    EXPECT_FALSE(log.FileOpened());
    log.Add("dropped", mlError);
  }
  // The log writes its file directly and asks nothing, also when no name can be opened.
  EXPECT_EQ(dialog.Shown().size(), 0u);
  EXPECT_TRUE(fs::is_empty(none.path()));
}

TEST_F(LogTest, MainLogAddWithoutLogDoesNothing) {
  StopMainLog();
  MainLogAdd("nothing", mlError);
  // Without a main log, no level is admitted.
  EXPECT_FALSE(MainLogAdmits(mlError));
}

TEST_F(LogTest, OldLogBesideTheProgramIsMigrated) {
  // S and F lines become Started and Finished at Information level, blank lines are dropped, a
  // bare LF also ends a line, and a line without a tab gets an empty time column.
  EXPECT_EQ(ConvertOldLogText("S\t2010-01-01 10:00:00\r\n\r\nF\t2010-01-01 10:05:00\nplain"),
            std::string(kLogHeader) + "2010-01-01 10:00:00\tI\tStarted\r\n" +
                "2010-01-01 10:05:00\tI\tFinished\r\n\tI\tplain\r\n");

  TempDir dir;
  const std::string old = dir.write("Parlovex.log", "S\t2010-01-01 10:00:00\r\n");
  fs::create_directory(dir.path() / "Log");
  StartMainLog(dir.dir() + "Log/Parlovex.log", old);
  StopMainLog();
  // The old file is removed once its lines are migrated.
  EXPECT_FALSE(fs::exists(old));
  const std::string text = dir.read("Log/Parlovex.log");
  EXPECT_TRUE(
      text.starts_with(kBom + std::string(kLogHeader) + "2010-01-01 10:00:00\tI\tStarted\r\n"))
      << text;
  EXPECT_NE(text.find("Started Version"), std::string::npos);

  // Another old log is added behind the lines already there, not over them.
  dir.write("Parlovex.log", "S\t2009-01-01 09:00:00\r\n");
  StartMainLog(dir.dir() + "Log/Parlovex.log", old);
  StopMainLog();
  const std::string again = dir.read("Log/Parlovex.log");
  EXPECT_TRUE(again.starts_with(text));
  EXPECT_NE(again.find("2009-01-01 09:00:00\tI\tStarted\r\n"), std::string::npos);
}

}  // namespace
}  // namespace parlovex
