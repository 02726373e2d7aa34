// End-to-end tests of what the command line adds around the runs: the closing summary, the dry
// run, the table's time zone, target and path handling, the output in pipes and the helpers'
// exit codes. The built program runs on the bundled samples and on tables written byte by byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/CliFolderTest.h"
#include "support/CliRun.h"
#include "support/DbfWriter.h"
#include "support/TempDir.h"

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;

// The program under test and the bundled sample data; the samples folder is found through the
// source directory given at build time.
const std::string& kCli = CliProgram();
const fs::path kSamples = fs::path(PARLOVEX_SOURCE_DIR) / "samples";
const std::string kTable = (kSamples / "ICQ/12345678/Messages12345678.dbf").string();
const std::string kContactList = (kSamples / "Contact List/12345678.clb").string();

// Splits on '\n' only, so a '\r' before it stays at the end of the line; a last line without a
// newline is still returned.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search starts again one character after each hit, so overlapping hits all count: "aa"
  // appears twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Messages held by a history file, counted independently of the program's readers.
std::size_t MessagesIn(const fs::path& file) {
  const std::string bytes = ReadAll(file);
  // An XML file is counted by its "<event>" tags; any other file is counted by its two fixed
  // separator lines ending in CRLF.
  if (file.extension() == ".xml") return Occurrences(bytes, "<event>");
  return Occurrences(bytes, "--------------------------------------<-\r\n") +
         Occurrences(bytes, "-------------------------------------->-\r\n");
}

using CliResult = TCliResult;

// The figures of a closing summary line.
struct Summary {
  // Found stays false and every figure stays -1 when no summary line of the asked command is
  // present.
  bool Found = false;
  bool DryRun = false;
  long Added = -1, Duplicates = -1, Read = -1, Written = -1, New = -1, Warnings = -1, Errors = -1;
};

// Removes thousands separators before converting, so "1,234" gives 1234.
long Number(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ',') digits += c;
  return std::stol(digits);
}

Summary ParseSummary(const std::string& err, const std::string& command) {
  // The optional " (dry run, nothing written)" group sets DryRun and each "would be" is optional,
  // so one pattern reads both kinds of run; the clauses for files not written and rows not
  // converted are non-capturing, so the nine groups always keep the same numbers.
  static const std::regex line(
      R"(^([a-z-]+)( \(dry run, nothing written\))?: ([\d,]+) messages? (?:would be )?added, )"
      R"(([\d,]+) duplicates? (?:would be )?skipped, ([\d,]+) files? read, ([\d,]+) files? )"
      R"((?:would be )?written \(([\d,]+) new\), (?:[\d,]+ files? not written, )?)"
      R"((?:[\d,]+ rows? not converted, )?)"
      R"(([\d,]+) warnings?, ([\d,]+) errors?, )"
      R"(\d+\.\d s$)");
  Summary s;
  for (const std::string& l : Lines(err)) {
    std::smatch m;
    // Lines for another command are ignored; when several lines match, the last one wins.
    if (!std::regex_match(l, m, line) || m[1] != command) continue;
    s.Found = true;
    s.DryRun = m[2].matched;
    s.Added = Number(m[3]);
    s.Duplicates = Number(m[4]);
    s.Read = Number(m[5]);
    s.Written = Number(m[6]);
    s.New = Number(m[7]);
    s.Warnings = Number(m[8]);
    s.Errors = Number(m[9]);
  }
  return s;
}

// The first number of a run message "Level TAB text" whose text matches pattern, -1 if none.
long MessageNumber(const std::string& out, const std::string& pattern) {
  // The pattern must have one capture group holding the number; only the first matching line is
  // read, for example "Added '1,024' messages" gives 1024.
  const std::regex re(pattern);
  for (const std::string& l : Lines(out)) {
    std::smatch m;
    if (std::regex_search(l, m, re)) return Number(m[1]);
  }
  return -1;
}

class CliFrontEndTest : public CliFolderTest {
 protected:
  // Copies of the sample merge targets, so that the samples stay as they are.
  void CopySampleTargets() {
    // Copied recursively into the test folder, so the runs change these copies and the samples
    // stay as they are.
    fs::copy(kSamples / "xml" / "target", dir.path() / "xml-merge", fs::copy_options::recursive);
    fs::copy(kSamples / "qip" / "target", dir.path() / "qip-merge", fs::copy_options::recursive);
  }

  // Folders count too, so that a created folder shows.
  std::map<std::string, TFileState> Snapshot(const std::string& rel) const {
    return CliFolderTest::Snapshot(rel, ssFilesAndFolders);
  }
};

// ------------------------------------------------------------------ closing summary

struct RunCase {
  std::string Command;
  std::vector<std::string> Args;  // {TARGET} stands for the target folder
  std::string Target;             // relative to the test folder
  std::string Source;             // merge source, for the QIP count check
};

// The four commands run on the samples; each target is a subfolder of the test folder, and only
// merge-qip names a source for the extra count check.
std::vector<RunCase> SampleRuns() {
  const std::string s = kSamples.string();
  return {
      {"convert-dbf-xml", {"convert-dbf-xml", "--dbf", kTable, "--target", "{TARGET}"}, "xml", ""},
      {"convert-dbf-qip",
       {"convert-dbf-qip", "--dbf", kTable, "--target", "{TARGET}", "--user-name", "Me",
        "--contact-list", "auto"},
       "qip",
       ""},
      {"merge-xml",
       {"merge-xml", "--source", s + "/xml/source", "--target", "{TARGET}"},
       "xml-merge",
       ""},
      {"merge-qip",
       {"merge-qip", "--source", s + "/qip/source", "--target", "{TARGET}", "--user-name", "Me",
        "--contact-list", kContactList},
       "qip-merge",
       s + "/qip/source"},
  };
}

// Replaces each "{TARGET}" argument with the given path and leaves the others as they are.
std::vector<std::string> WithTarget(std::vector<std::string> args, const std::string& target) {
  for (std::string& a : args)
    if (a == "{TARGET}") a = target;
  return args;
}

// A folder that does not exist holds no messages; otherwise the counts of all files below it are
// added up.
std::size_t MessagesBelow(const fs::path& folder) {
  std::size_t n = 0;
  if (!fs::exists(folder)) return 0;
  // The run journal keeps old files: no history.
  for (const auto& [name, bytes] : FilesBelow(folder)) n += MessagesIn(folder / name);
  return n;
}

// For each sample run, the figures in the closing line are checked against the messages counted in
// the files before and after the run, against the changed files and against the numbers in the
// run's own messages.
TEST_F(CliFrontEndTest, ClosingLineOfEveryRunMatchesItsMessagesAndFiles) {
  CopySampleTargets();
  for (const RunCase& c : SampleRuns()) {
    SCOPED_TRACE(c.Command);
    const std::size_t before = MessagesBelow(dir.path() / c.Target);
    std::set<std::string> beforeNames;
    const auto beforeFiles = Snapshot(c.Target);
    for (const auto& [name, state] : beforeFiles) beforeNames.insert(name);
    const CliResult r = Run(WithTarget(c.Args, Path(c.Target)));
    // Written counts the files whose content changed: new files and files put in place anew.
    long changed = 0;
    for (const auto& [name, state] : Snapshot(c.Target)) {
      const auto found = beforeFiles.find(name);
      if (fs::is_directory(dir.path() / c.Target / name)) continue;
      // A file counts as written when its name is new or its inode changed, that is, when it was
      // replaced rather than edited in place; folders are skipped.
      if (found == beforeFiles.end() || found->second.Inode != state.Inode) ++changed;
    }
    ASSERT_EQ(r.Code, 0) << r.Err;
    const Summary s = ParseSummary(r.Err, c.Command);
    ASSERT_TRUE(s.Found) << r.Err;
    EXPECT_FALSE(s.DryRun);
    // Every message added is in the target files now, besides those of the files the XML merge
    // copied whole.
    std::size_t copied = 0;
    if (c.Command == "merge-xml") {
      const fs::path source = kSamples / "xml" / "source";
      for (const auto& e : fs::recursive_directory_iterator(source))
        if (e.is_regular_file() && !beforeNames.contains(fs::relative(e.path(), source).string()))
          copied += MessagesIn(e.path());
    }
    EXPECT_EQ(static_cast<std::size_t>(s.Added) + copied,
              MessagesBelow(dir.path() / c.Target) - before);
    EXPECT_EQ(s.Written, changed);
    // The skipped duplicates are counted as such, not among the warnings.
    const long duplicateLines = Occurrences(r.Out, " duplicate messages skipped") > 0 ? 1 : 0;
    EXPECT_EQ(s.Warnings, static_cast<long>(Occurrences(r.Out, "\tWarning\t")) - duplicateLines);
    EXPECT_EQ(s.Errors, 0);
    if (c.Command == "merge-qip") {
      // The source's messages are either added or skipped, and every file written is one that
      // was read or created.
      EXPECT_EQ(static_cast<std::size_t>(s.Added + s.Duplicates), MessagesBelow(c.Source));
      EXPECT_EQ(s.Added, MessageNumber(r.Out, R"(Added '([\d,]+)' messages)"));
      // For QIP merges only upper bounds are checked: written files are at most the files the run
      // planned to write and at most those it read plus those it created.
      EXPECT_LE(s.Written, MessageNumber(r.Out, R"(Writing (\d+) txt files)"));
      EXPECT_LE(s.Written, s.Read + s.New);
      continue;
    }
    EXPECT_EQ(s.Added, MessageNumber(r.Out, R"(Added '([\d,]+)' messages)"));
    EXPECT_EQ(s.Read, MessageNumber(r.Out, R"('([\d,]+)' files readed from)"));
    const long duplicates = MessageNumber(r.Out, R"('([\d,]+)' duplicate messages skipped)");
    EXPECT_EQ(s.Duplicates, duplicates < 0 ? 0 : duplicates);
    if (c.Command == "convert-dbf-qip") {
      EXPECT_EQ(s.Written, MessageNumber(r.Out, R"(Writing (\d+) txt files)"));
    } else {
      // A missing "files copied" message gives -1, which is raised to 0.
      const long copied = std::max(0L, MessageNumber(r.Out, R"('(\d+)' files copied)"));
      // For XML the written count is the number of XML files written plus the number of files
      // copied whole.
      EXPECT_EQ(s.Written, MessageNumber(r.Out, R"(Writing (\d+)/\d+ xml files)") + copied);
    }
  }
}

// Every sample run is done once, then each is run again; the second pass must create no new file
// and must report the messages that are already there as skipped duplicates.
TEST_F(CliFrontEndTest, SecondRunCreatesNoFileAndSkipsWhatIsThere) {
  CopySampleTargets();
  for (const RunCase& c : SampleRuns()) Run(WithTarget(c.Args, Path(c.Target)));
  for (const RunCase& c : SampleRuns()) {
    SCOPED_TRACE(c.Command);
    const CliResult r = Run(WithTarget(c.Args, Path(c.Target)));
    const Summary s = ParseSummary(r.Err, c.Command);
    ASSERT_TRUE(s.Found) << r.Err;
    EXPECT_EQ(s.New, 0);
    EXPECT_GT(s.Duplicates, 0);
  }
}

// --quiet removes both the closing line and all standard output, while --log-level Error still
// leaves the closing line on standard error.
TEST_F(CliFrontEndTest, QuietHidesTheClosingLineAndLogLevelDoesNot) {
  const CliResult quiet =
      Run({"convert-dbf-xml", "--dbf", kTable, "--target", Path("q"), "--quiet"});
  EXPECT_EQ(quiet.Code, 0);
  EXPECT_FALSE(ParseSummary(quiet.Err, "convert-dbf-xml").Found) << quiet.Err;
  EXPECT_EQ(quiet.Out, "");
  const CliResult errorsOnly =
      Run({"convert-dbf-xml", "--dbf", kTable, "--target", Path("e"), "--log-level", "Error"});
  EXPECT_TRUE(ParseSummary(errorsOnly.Err, "convert-dbf-xml").Found) << errorsOnly.Err;
}

// ------------------------------------------------------------------ dry run

struct PlannedLine {
  // Added stays 0 for copy lines, which carry no message count.
  std::string Kind;  // create, update, copy
  std::string Name;
  long Added = 0;
};

std::vector<PlannedLine> PlannedLines(const std::string& out) {
  // The first alternative fills groups 1 to 3 for create and update lines; the copy form fills
  // only group 4; for example "update a.xml (+3 messages)" gives {update, a.xml, 3}.
  static const std::regex line(R"(^(create|update) (.+) \(\+(\d+) messages?\)$|^copy (.+)$)");
  std::vector<PlannedLine> plan;
  for (const std::string& l : Lines(out)) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    if (m[1].matched)
      plan.push_back({m[1], m[2], std::stol(m[3])});
    else
      plan.push_back({"copy", m[4], 0});
  }
  return plan;
}

TEST_F(CliFrontEndTest, DryRunChangesNothingAndListsWhatTheRealRunThenDoes) {
  CopySampleTargets();
  // One round on the targets as they are, one on targets that already hold part of it (the
  // second half of the list then has updates and unchanged files).
  for (int round = 0; round < 2; ++round) {
    for (const RunCase& c : SampleRuns()) {
      SCOPED_TRACE(c.Command + " round " + std::to_string(round));
      const std::string& target = c.Target;
      const std::vector<std::string> args = WithTarget(c.Args, Path(target));

      const auto before = Snapshot(target);
      // A snapshot of the whole test folder, used to catch a dry run that writes outside the
      // target.
      const auto parent = Snapshot("");
      std::vector<std::string> dry = args;
      dry.push_back("--dry-run");
      const CliResult preview = Run(dry);
      ASSERT_EQ(preview.Code, 0) << preview.Err;
      EXPECT_EQ(Snapshot(target), before) << "a dry run changed the target";
      auto after = Snapshot("");
      // The program's own log lives outside the tested folders; the listing outputs are ours.
      std::erase_if(after, [](const auto& e) {
        return e.first.starts_with("appdata") || e.first.starts_with("std");
      });
      auto parentWithout = parent;
      std::erase_if(parentWithout, [](const auto& e) {
        return e.first.starts_with("appdata") || e.first.starts_with("std");
      });
      EXPECT_EQ(after, parentWithout) << "a dry run wrote something";
      const Summary planned = ParseSummary(preview.Err, c.Command);
      ASSERT_TRUE(planned.Found) << preview.Err;
      EXPECT_TRUE(planned.DryRun);
      const std::vector<PlannedLine> plan = PlannedLines(preview.Out);
      // The dry run lists exactly as many files as its closing line says would be written.
      EXPECT_EQ(static_cast<long>(plan.size()), planned.Written);

      const CliResult real = Run(args);
      ASSERT_EQ(real.Code, 0) << real.Err;
      const Summary done = ParseSummary(real.Err, c.Command);
      EXPECT_EQ(done.Added, planned.Added);
      EXPECT_EQ(done.Duplicates, planned.Duplicates);
      EXPECT_EQ(done.New, planned.New);
      const auto now = Snapshot(target);

      // The files the real run created or changed are exactly the listed ones.
      std::set<std::string> changed;
      for (const auto& [name, state] : now) {
        if (!fs::is_regular_file(dir.path() / target / name)) continue;
        const auto old = before.find(name);
        if (old == before.end() || old->second.Bytes != state.Bytes) changed.insert(name);
      }
      std::set<std::string> listed;
      for (const PlannedLine& p : plan) {
        SCOPED_TRACE(p.Kind + " " + p.Name);
        listed.insert(p.Name);
        const fs::path file = dir.path() / target / p.Name;
        ASSERT_TRUE(fs::is_regular_file(file));
        const auto old = before.find(p.Name);
        // The old bytes are written to a temporary file with the same extension, so MessagesIn
        // uses the right counter; the updated file must hold the old count plus the planned
        // additions.
        if (p.Kind == "update") {
          ASSERT_NE(old, before.end());
          const fs::path oldCopy = dir.path() / ("old-copy" + file.extension().string());
          std::ofstream(oldCopy, std::ios::binary) << old->second.Bytes;
          EXPECT_EQ(MessagesIn(file), MessagesIn(oldCopy) + static_cast<std::size_t>(p.Added));
          fs::remove(oldCopy);
        } else {
          // Created and copied files must not have existed before; only created files have their
          // message count checked.
          EXPECT_EQ(old, before.end());
          if (p.Kind == "create") {
            EXPECT_EQ(MessagesIn(file), static_cast<std::size_t>(p.Added));
          }
        }
      }
      // Equality rules out both a change that was not listed and a listed file that the real run
      // left as it was.
      EXPECT_EQ(listed, changed);
    }
  }
}

TEST_F(CliFrontEndTest, DryRunNamesAMissingTargetFolderWithoutCreatingIt) {
  // -n works as the dry run here: the missing folder appears as a "create folder" line and no
  // folder is made.
  const CliResult r =
      Run({"convert-dbf-xml", "--dbf", kTable, "--target", Path("new/deeper"), "-n"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("create folder " + Path("new/deeper") + "/\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
}

// ------------------------------------------------------------------ time zone of a table

class TimeZoneTest : public CliFrontEndTest {
 protected:
  // Two rows for user 777 at noon, one in January and one in July, in a table named for owner
  // 4242, so the XML files land in xml/4242/777.
  std::string Table() {
    fs::create_directories(dir.path() / "icq");
    IcqMessage winter;
    winter.UserId = "777";
    winter.Time = "2003011512:00:00.000";
    winter.Text = "winter";
    IcqMessage summer = winter;
    summer.Time = "2003071512:00:00.000";
    summer.Text = "summer";
    return WriteIcqMessageTable(Path("icq/Messages4242.dbf"), {winter, summer});
  }
  // Returns the text between the first <time> and </time> in the file, or "" when there is none; 6
  // is the length of "<time>".
  std::string TimeOf(const std::string& file) {
    const std::string bytes = ReadAll(dir.path() / "xml/4242/777" / file);
    const auto at = bytes.find("<time>");
    return at == std::string::npos ? "" : bytes.substr(at + 6, bytes.find("</time>") - at - 6);
  }
};

// With no zone option the table's times are converted as UTC, unchanged.
TEST_F(TimeZoneTest, ReadingsAreTakenAsUtcByDefault) {
  ASSERT_EQ(Run({"convert-dbf-xml", "--dbf", Table(), "--target", Path("xml")}).Code, 0);
  EXPECT_EQ(TimeOf("777-0103.xml"), "1042632000");  // 2003-01-15 12:00:00 UTC
  EXPECT_EQ(TimeOf("777-0703.xml"), "1058270400");  // 2003-07-15 12:00:00 UTC
}

TEST_F(TimeZoneTest, PragueReadingsBecomeRealUnixTimesInWinterAndSummer) {
  const CliResult r = Run({"convert-dbf-xml", "--dbf", Table(), "--target", Path("xml"),
                           "--table-time-zone", "Europe/Prague"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  // The offset changes with the season: 1042632000 - 3600 = 1042628400 in winter and 1058270400 -
  // 7200 = 1058263200 in summer.
  EXPECT_EQ(TimeOf("777-0103.xml"), "1042628400");  // 12:00 CET = 11:00 UTC
  EXPECT_EQ(TimeOf("777-0703.xml"), "1058263200");  // 12:00 CEST = 10:00 UTC
}

TEST_F(TimeZoneTest, UnknownOrMisplacedZonesAreUsageErrors) {
  const std::string table = Table();
  // An unknown name, path-like values and the empty string are all refused: exit code 2, the
  // program's prefix on standard error, and no target folder.
  for (const std::string zone : {"Europe/Atlantis", "../../etc/passwd", "/etc/localtime", ""}) {
    SCOPED_TRACE(zone);
    const CliResult r = Run(
        {"convert-dbf-xml", "--dbf", table, "--target", Path("xml"), "--table-time-zone", zone});
    EXPECT_EQ(r.Code, 2);
    EXPECT_NE(r.Err.find("parlovex-cli: "), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "xml"));
  }
  // The option is also refused for merge-xml, as the error message says.
  const CliResult other = Run({"merge-xml", "--source", Path("icq"), "--target", Path("xml"),
                               "--table-time-zone", "Europe/Prague"});
  EXPECT_EQ(other.Code, 2);
  EXPECT_NE(other.Err.find("does not apply to merge-xml"), std::string::npos) << other.Err;
}

// ------------------------------------------------------------------ paths

TEST_F(CliFrontEndTest, MissingTargetFolderIsCreatedWithItsParentsAndReported) {
  // Three missing levels are created before the run, the creation is reported on standard error,
  // and the new files count as New.
  const CliResult r = Run({"convert-dbf-qip", "--dbf", kTable, "--target", Path("a/b/c"),
                           "--contact-list", kContactList});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(fs::is_directory(dir.path() / "a/b/c"));
  EXPECT_NE(r.Err.find("Created the target folder: " + Path("a/b/c") + "/"), std::string::npos)
      << r.Err;
  EXPECT_GT(ParseSummary(r.Err, "convert-dbf-qip").New, 0);
}

TEST_F(CliFrontEndTest, PathsOfTheWrongKindSaySo) {
  // A folder named like a table and a plain file give paths of the wrong kind; each case must exit
  // with code 2 and leave "t" uncreated.
  fs::create_directories(dir.path() / "folder.dbf");
  std::ofstream(dir.path() / "file") << "x";
  const std::string s = kSamples.string();
  struct Case {
    std::vector<std::string> Args;
    std::string Message;
  };
  // The messages about folders show the path with a trailing "/".
  const std::vector<Case> cases{
      {{"convert-dbf-xml", "--dbf", Path("folder.dbf"), "--target", Path("t")},
       "table file '" + Path("folder.dbf") + "' is a folder"},
      {{"convert-dbf-xml", "--dbf", Path("none.dbf"), "--target", Path("t")},
       "table file '" + Path("none.dbf") + "' not found"},
      {{"merge-xml", "--source", Path("file"), "--target", Path("t")},
       "source folder '" + Path("file") + "/' is not a folder"},
      {{"merge-xml", "--source", Path("none"), "--target", Path("t")},
       "source folder '" + Path("none") + "/' not found"},
      {{"merge-xml", "--source", s + "/xml/source", "--target", Path("file")},
       "target folder '" + Path("file") + "/' is not a folder"},
      {{"merge-qip", "--source", s + "/qip/source", "--target", Path("t"), "--contact-list",
        Path("folder.dbf")},
       "contact list '" + Path("folder.dbf") + "' is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    const CliResult r = Run(c.Args);
    EXPECT_EQ(r.Code, 2);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(dir.path() / "t"));
  }
}

TEST_F(CliFrontEndTest, UppercaseTableNameGivesTheOwnerNumberAndSubfolder) {
  fs::create_directories(dir.path() / "fat");
  // The memo file next to the table is copied too, under the same upper-case stem.
  fs::copy_file(kTable, dir.path() / "fat/MESSAGES12345678.DBF");
  fs::copy_file(fs::path(kTable).replace_extension(".fpt"),
                dir.path() / "fat/MESSAGES12345678.FPT");
  const CliResult r =
      Run({"convert-dbf-xml", "--dbf", Path("fat/MESSAGES12345678.DBF"), "--target", Path("x")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(fs::is_directory(dir.path() / "x/12345678")) << r.Out;
  // The target holds only the owner's folder, named from the digits of the upper-case table name.
  EXPECT_EQ(fs::directory_iterator(dir.path() / "x")->path().filename(), "12345678");
  EXPECT_EQ(ParseSummary(r.Err, "convert-dbf-xml").Added, 39);
}

TEST_F(CliFrontEndTest, EmptyUserNameWarnsOnce) {
  // USERNAME and USER are set empty and no --user-name is given, so no name is known; the warning
  // must appear once and count as the run's single warning.
  const CliResult r = Run({"merge-qip", "--source", (kSamples / "qip/source").string(), "--target",
                           Path("q"), "--contact-list", kContactList},
                          "USERNAME= USER=");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(
      Occurrences(r.Err, "parlovex-cli: warning: Your own messages are written without a name"), 1u)
      << r.Err;
  EXPECT_EQ(ParseSummary(r.Err, "merge-qip").Warnings, 1);
  // The second run passes no environment override and must print no warning.
  const CliResult named = Run({"merge-qip", "--source", (kSamples / "qip/source").string(),
                               "--target", Path("q2"), "--contact-list", kContactList});
  EXPECT_EQ(Occurrences(named.Err, "parlovex-cli: warning"), 0u) << named.Err;
}

TEST_F(CliFrontEndTest, DialogMessagesAreOneLineEach) {
  // A folder where a contact's file belongs: the write fails and the file layer reports it.
  fs::create_directories(dir.path() / "q/100000.txt");
  const CliResult r = Run({"merge-qip", "--source", (kSamples / "qip/source").string(), "--target",
                           Path("q"), "--user-name", "Me", "--contact-list", kContactList});
  EXPECT_EQ(r.Code, 1) << r.Err;
  const std::vector<std::string> lines = Lines(r.Err);
  ASSERT_FALSE(lines.empty());
  bool error = false;
  // Every line on standard error is either the closing line or starts with the program's prefix,
  // and at least one error line names the blocked path.
  for (const std::string& l : lines) {
    const bool summary = l.starts_with("merge-qip: ");
    EXPECT_TRUE(summary || l.starts_with("parlovex-cli: ")) << l;
    if (l.starts_with("parlovex-cli: error: ")) {
      error = true;
      EXPECT_NE(l.find(Path("q/100000.txt")), std::string::npos) << l;
    }
  }
  EXPECT_TRUE(error) << r.Err;
  EXPECT_GE(ParseSummary(r.Err, "merge-qip").Errors, 1);
}

// ------------------------------------------------------------------ output

// The run blocks on a contact list that is a named pipe; the message before that must already
// have reached the reader of standard output, which a fully buffered output would hold back.
TEST_F(CliFrontEndTest, StandardOutputInAPipeArrivesLineByLine) {
  const std::string fifo = Path("list.clb");
  // Opening a FIFO for reading blocks until a writer opens it, so the child stops at the contact
  // list after printing its earlier lines.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::string appdata = "APPDATA=" + Path("appdata");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // In the child, standard output goes to the pipe and APPDATA points into the test folder; if
  // exec fails the child exits with 127.
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::putenv(const_cast<char*>(appdata.c_str()));
    const std::string source = (kSamples / "qip/source").string(), target = Path("q");
    ::execl(kCli.c_str(), kCli.c_str(), "merge-qip", "--source", source.c_str(), "--target",
            target.c_str(), "--user-name", "Me", "--contact-list", fifo.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string received;
  pollfd p{out[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Reads until the first complete line arrives or 20 seconds pass; the 100 ms poll timeout lets
  // the deadline be checked.
  while (received.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  // Let the run go on: an empty contact list.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  int status = 0;
  // Waits up to 200 × 50 ms = 10 s for the child, then kills it so the test never hangs.
  for (int i = 0; i < 200 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::close(out[0]);
  // The line must have been received before the FIFO was opened for writing, while the child was
  // still blocked.
  EXPECT_NE(received.find("Reading contact list in file '" + fifo + "'.\n"), std::string::npos)
      << "received before the run went on: '" << received << "'";
}

// Writes to /dev/full fail for lack of space, so --help and --version must exit with 1 there and
// with 0 when their output goes to /dev/null.
TEST_F(CliFrontEndTest, HelpAndVersionOnAFullDeviceFail) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const int status =
        std::system((Quote(kCli) + " " + option + " >/dev/full 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const int fine = std::system((Quote(kCli) + " " + option + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(fine), 0);
  }
}

}  // namespace
}  // namespace parlovex::test
