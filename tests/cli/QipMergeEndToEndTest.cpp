// End-to-end runs of parlovex-cli on QIP files, contact lists and numbers in history files that
// real histories hold: every message once, none lost, and a second run that changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/CliFolderTest.h"
#include "support/CliRun.h"
#include "support/DbfWriter.h"
#include "support/ExternalTool.h"
#include "support/QipText.h"

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;

// The UTF-8 byte-order mark; a UTF-8 file written by the merge starts with it, so the expected
// files below are built with it in front.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// A separator line as it appears in the histories; the block tests append it, alone or before a
// cut-off header, to build files that end in the middle of a message.
const std::string kIn = "--------------------------------------<-";
// The time of a message already in a target; it precedes kWhen1, so the merged files expected
// below list that message first.
const std::string kEarlier = "09:00:00 1/02/2005";
const std::string kWhen1 = "10:00:00 1/02/2005";
const std::string kWhen2 = "10:01:00 1/02/2005";

// The figures of the closing line on standard error (nothing when it is missing).
struct TSummaryFigures {
  // -1 can never be a real count, so a figure the regex did not fill shows up as a failed
  // comparison rather than passing as zero.
  long Added = -1;
  // Zero, not -1, because the repaired part of the summary line is optional and a run that
  // repaired nothing leaves it out.
  long Repaired = 0;
  long Duplicates = -1;
};

// Scans standard error line by line and returns the figures of the first summary line of the given
// command. For "merge-qip: 2 messages added, 1 message repaired, 0 duplicates skipped, ..." this
// gives Added 2, Repaired 1, Duplicates 0. Returns nullopt when no such line exists.
std::optional<TSummaryFigures> Summary(const TCliResult& r, const std::string& command) {
  static const std::regex line(
      R"(^([a-z-]+): (\d+) messages? added, (?:(\d+) messages? repaired, )?(\d+) duplicates? )"
      R"(skipped, .*$)");
  std::smatch m;
  for (std::size_t at = 0; at < r.Err.size();) {
    // A last line with no newline makes find return npos; min clamps that to the string's end so
    // the line is still read.
    const std::size_t end = std::min(r.Err.find('\n', at), r.Err.size());
    const std::string text = r.Err.substr(at, end - at);
    // Past the final line this sets at to one beyond the size, which ends the loop.
    at = end + 1;
    // A summary line of another command is skipped, because the first group must equal the
    // command.
    if (!std::regex_match(text, m, line) || m[1] != command) continue;
    TSummaryFigures figures;
    figures.Added = std::stol(m[2]);
    if (m[3].matched) figures.Repaired = std::stol(m[3]);
    figures.Duplicates = std::stol(m[4]);
    return figures;
  }
  return std::nullopt;
}

// The run messages of a level.
std::vector<std::string> Messages(const TCliResult& r, const std::string& level) {
  std::vector<std::string> out;
  // Each entry starts with its level and a tab, e.g. "Warning\tReplacing ..."; requiring the tab
  // keeps one level from matching another level that starts the same way, and the prefix is cut
  // off.
  for (const std::string& m : r.Messages)
    if (m.starts_with(level + "\t")) out.push_back(m.substr(level.size() + 1));
  return out;
}

// Messages of a level less the closing lines every merge ends with (duplicates, added,
// repaired, "Done"), so that what a file's reading or writing said stands alone.
std::vector<std::string> FileMessages(const TCliResult& r, const std::string& level) {
  // regex_match must match the whole message, so only the bare closing lines go. The commas in the
  // numbers allow grouped counts, and the empty last alternative also drops empty messages.
  static const std::regex kClosing(
      "'[0-9,]+' duplicate messages skipped|Added '[0-9,]+' messages|"
      "Repaired '[0-9,]+' messages|Done|");
  std::vector<std::string> out = Messages(r, level);
  std::erase_if(out, [](const std::string& m) { return std::regex_match(m, kClosing); });
  return out;
}

// iconv's conversion of a file into UTF-8 ("" when iconv fails).
std::string IconvToUtf8(const fs::path& file, const std::string& from) {
  return IconvFile(file.string(), from, "UTF-8");
}

class QipMergeTest : public CliFolderTest {};

// ---------------------------------------------------------------- encodings and "?" copies

// "Привет! Как дела?" in UTF-8, as windows-1250 leaves it, and in windows-1251 bytes.
const std::string kPrivet =
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82! \xD0\x9A\xD0\xB0\xD0\xBA "
    "\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0?";
// Each non-ASCII letter of kPrivet becomes one "?": 6 + 3 + 4 letters, which is the '13'
// characters the expected messages name, and the fifth "?" of the last run is the original
// question mark.
const std::string kPrivetLost =
    std::string(6, '?') + "! " + std::string(3, '?') + " " + std::string(5, '?');
// One byte per Cyrillic letter here against two in kPrivet, so this source reads correctly only
// with --charset windows-1251.
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2! \xCA\xE0\xEA \xE4\xE5\xEB\xE0?";
// "Dobrý den" in UTF-8 and in windows-1250.
const std::string kDobry = "Dobr\xC3\xBD den";
// The same text with the accented letter as a single byte; this is the form an ANSI windows-1250
// file holds.
const std::string kDobry1250 = "Dobr\xFD den";

TEST_F(QipMergeTest, LossyCopiesAreUpgradedNotDoubled) {
  struct Case {
    std::string Title;
    std::string Source;                 // src/777.txt
    std::optional<std::string> Target;  // dst/777.txt before the run
    std::vector<std::string> Options;
    std::string Expected;  // dst/777.txt after the run
    long Added;
    long Repaired;
    std::vector<std::string> Information;  // beginnings, "F" for the target file
    std::vector<std::string> Warnings;
    // The target's code page and what iconv reads from it; "" for a UTF-8 target.
    std::string IconvFrom;
    std::string AsUtf8;
  };
  const std::string privet = QipBlock(true, "777", kWhen1, kPrivet);
  const std::string ok = QipBlock(false, "Me", kWhen2, "ok");
  const std::string lost = QipBlock(true, "777", kWhen1, kPrivetLost);
  // The file expected whenever the merge writes this pair as UTF-8. The second case expects it
  // even from a source without the mark, because the mark is added on writing.
  const std::string utf8 = std::string(kBom) + privet + ok;
  const std::vector<Case> cases{
      {"a new file from a UTF-8 source with its mark",
       utf8,
       std::nullopt,
       {},
       utf8,
       2,
       0,
       {"Writing 'F' as UTF-8 with a byte-order mark, as its source file is UTF-8."},
       {},
       "",
       ""},
      {"a new file from a UTF-8 source without its mark",
       privet + ok,
       std::nullopt,
       {},
       utf8,
       2,
       0,
       {"Writing 'F' as UTF-8 with a byte-order mark, as its source file is UTF-8."},
       {},
       "",
       ""},
      {"a UTF-8 source of Czech text that windows-1250 could hold",
       std::string(kBom) + QipBlock(true, "777", kWhen1, kDobry),
       std::nullopt,
       {},
       std::string(kBom) + QipBlock(true, "777", kWhen1, kDobry),
       1,
       0,
       {"Writing 'F' as UTF-8 with a byte-order mark, as its source file is UTF-8."},
       {},
       "",
       ""},
      {"the \"?\" copy an earlier run wrote is repaired",
       utf8,
       lost + ok,
       {},
       utf8,
       0,
       1,
       {"Writing 'F' as UTF-8 with a byte-order mark: '13' characters in '1' messages do not fit "
        "'windows-1250'.",
        "Repaired '1' messages in 'F': the full text replaces the copy that had \"?\""},
       {},
       "",
       ""},
      {"a target holding the \"?\" copy beside the full text keeps the full text once",
       utf8,
       std::string(kBom) + lost + privet + ok,
       {"--qip-encoding", "utf-8"},
       utf8,
       0,
       1,
       {"Repaired '1' messages in 'F'"},
       {},
       "",
       ""},
      {"an ANSI target that cannot hold a new message becomes UTF-8",
       utf8,
       QipBlock(true, "777", kEarlier, kDobry1250),
       {},
       std::string(kBom) + QipBlock(true, "777", kEarlier, kDobry) + privet + ok,
       2,
       0,
       {"Writing 'F' as UTF-8 with a byte-order mark: '13' characters in '1' messages do not fit "
        "'windows-1250'."},
       {},
       "",
       ""},
      {"ansi forced: the code page with \"?\" and a warning",
       utf8,
       std::nullopt,
       {"--qip-encoding", "ansi"},
       lost + ok,
       2,
       0,
       {},
       {"'13' characters in '1' messages could not be written to 'F' in 'windows-1250'"},
       "CP1250",
       lost + ok},
      {"an ANSI source whose code page holds it stays in its code page",
       QipBlock(true, "777", kWhen1, kPrivet1251) + ok,
       std::nullopt,
       {"--charset", "windows-1251"},
       QipBlock(true, "777", kWhen1, kPrivet1251) + ok,
       2,
       0,
       {},
       {},
       "CP1251",
       privet + ok},
      {"an ANSI target and source in windows-1250 stay so",
       QipBlock(true, "777", kWhen1, kDobry1250),
       QipBlock(true, "777", kEarlier, kDobry1250),
       {},
       QipBlock(true, "777", kEarlier, kDobry1250) + QipBlock(true, "777", kWhen1, kDobry1250),
       1,
       0,
       {},
       {},
       "CP1250",
       QipBlock(true, "777", kEarlier, kDobry) + QipBlock(true, "777", kWhen1, kDobry)},
  };
  // Numbers the cases so that each one gets its own folder (c1/, c2/, ...) and no case sees
  // another's files.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    const std::string base = "c" + std::to_string(++n) + "/";
    dir.write(base + "src/777.txt", c.Source);
    fs::create_directories(Path(base + "dst"));
    // With no Target the destination folder is empty and the run creates 777.txt.
    if (c.Target) dir.write(base + "dst/777.txt", *c.Target);
    const std::string file = Path(base + "dst/777.txt");
    std::vector<std::string> args{"merge-qip", "--source",         Path(base + "src"),
                                  "--target",  Path(base + "dst"), "--user-name",
                                  "Me"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());

    TCliResult r = Run(args);
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_EQ(ReadAll(file), c.Expected);
    // A missing summary is fatal and ends the whole test, since the figures below would be
    // meaningless.
    std::optional<TSummaryFigures> figures = Summary(r, "merge-qip");
    ASSERT_TRUE(figures) << r.Err;
    EXPECT_EQ(figures->Added, c.Added);
    EXPECT_EQ(figures->Repaired, c.Repaired);
    // Replaces the quoted full path of the target with F, so expectations do not depend on the
    // temporary folder. It compares the count and then the beginning of each line. An ASSERT
    // inside the lambda returns only from the lambda, so the case goes on.
    const auto starts = [&file](std::vector<std::string> lines,
                                const std::vector<std::string>& expected) {
      for (std::string& line : lines)
        if (const std::size_t at = line.find("'" + file + "'"); at != std::string::npos)
          line.replace(at + 1, file.size(), "F");
      ASSERT_EQ(lines.size(), expected.size()) << testing::PrintToString(lines);
      for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].starts_with(expected[i])) << lines[i];
    };
    std::vector<std::string> information = FileMessages(r, "Information");
    // Every run names the folder it writes to last.
    ASSERT_FALSE(information.empty());
    // The folder line comes after the per-file messages; it is checked and popped so that only
    // what concerns 777.txt is compared with c.Information.
    EXPECT_TRUE(information.back().starts_with("Writing 1 txt files to ")) << information.back();
    information.pop_back();
    starts(information, c.Information);
    starts(FileMessages(r, "Warning"), c.Warnings);
    // The bytes are that code page's text, as iconv reads it.
    if (!c.IconvFrom.empty() && ToolAvailable("iconv --version")) {
      EXPECT_EQ(IconvToUtf8(file, c.IconvFrom), c.AsUtf8);
    }

    // The second run adds, repairs and rewrites nothing.
    const auto before = Snapshot(base + "dst");
    r = Run(args);
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    // Equal snapshots mean the second run rewrote nothing, which covers the repaired and upgraded
    // files too: an unstable merge would re-repair or re-encode each time.
    EXPECT_EQ(Snapshot(base + "dst"), before);
    figures = Summary(r, "merge-qip");
    ASSERT_TRUE(figures) << r.Err;
    EXPECT_EQ(figures->Added, 0);
    EXPECT_EQ(figures->Repaired, 0);
    // Only the "Writing 1 txt files to" folder line is left, because nothing is repaired or
    // re-encoded any more.
    EXPECT_EQ(FileMessages(r, "Information").size(), 1u) << r.Out;
    EXPECT_TRUE(FileMessages(r, "Warning").empty()) << r.Out;
  }
}

// ---------------------------------------------------------------- message blocks

TEST_F(QipMergeTest, SeparatorLinesStrayTextAndCutFilesLoseAndDoubleNothing) {
  const std::string jan = QipBlock(true, "Jan", kWhen1, "hi");
  const std::string me = QipBlock(false, "Me", kWhen2, "ok");
  // A message quoting a chat log: a separator line inside its text.
  const std::string quote = QipBlock(true, "Jan", "10:02:00 1/02/2005",
                                     "look what came:\r\n" + kIn + "\r\ndorazil jsem\r\n\r\nbye");
  const std::string later = QipBlock(true, "Jan", "10:03:00 1/02/2005", "later");
  struct Case {
    std::string Title;
    std::string Source;
    std::string Target;
    std::string Expected;
    bool Backup;  // the old target is kept as 555.txt.bak
    long Added;
    std::vector<std::string> Warnings;  // beginnings, "S" for the source, "T" for the target
  };
  // Targets that hold text outside any message, or are cut off, are rewritten with the old file
  // kept as .bak. A cut-off source only warns, and its whole messages still merge without
  // duplicates.
  const std::vector<Case> cases{
      {"a quoted chat log merged with its own copy",
       jan + me + quote,
       jan + me + quote,
       jan + me + quote,
       false,
       0,
       {}},
      {"a quoted chat log joins a target without it",
       jan + me + quote + later,
       jan + me,
       jan + me + quote + later,
       false,
       2,
       {}},
      {"text in front of the first message of the target",
       jan + me + later,
       "Saved by hand\r\n" + jan + me,
       jan + me + later,
       true,
       1,
       {"'T' has text outside any message in lines '1' to '1'; it is not merged.",
        "Replacing 'T'"}},
      {"a target cut off inside a header",
       jan + me + later,
       jan + me + kIn + "\r\nJan (10:03",
       jan + me + later,
       true,
       1,
       {"'T' ends in the middle of a message at line '10'", "Replacing 'T'"}},
      {"a target cut off behind a separator",
       jan + me + later,
       jan + me + kIn + "\r\n",
       jan + me + later,
       true,
       1,
       {"'T' ends in the middle of a message at line '9'", "Replacing 'T'"}},
      {"a source cut off inside a header",
       jan + me + kIn + "\r\nJan (10:0",
       jan + me,
       jan + me,
       false,
       0,
       {"'S' ends in the middle of a message at line '10'"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    const std::string base = "b" + std::to_string(++n) + "/";
    const std::string source = dir.write(base + "src/555.txt", c.Source);
    const std::string target = dir.write(base + "dst/555.txt", c.Target);
    const auto untouched = Snapshot(base + "dst");
    const std::vector<std::string> args{"merge-qip", "--source", Path(base + "src"), "--target",
                                        Path(base + "dst")};

    TCliResult r = Run(args);
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_EQ(ReadAll(target), c.Expected);
    // When the merge changes nothing, the folder must stay byte for byte as it was: no rewrite and
    // no backup.
    if (c.Expected == c.Target) {
      EXPECT_EQ(Snapshot(base + "dst"), untouched);
    }
    EXPECT_EQ(fs::exists(target + ".bak"), c.Backup);
    if (c.Backup) {
      EXPECT_EQ(ReadAll(target + ".bak"), c.Target);
    }
    const std::optional<TSummaryFigures> figures = Summary(r, "merge-qip");
    ASSERT_TRUE(figures) << r.Err;
    EXPECT_EQ(figures->Added, c.Added);
    std::vector<std::string> warnings = FileMessages(r, "Warning");
    for (std::string& line : warnings) {
      // Marks the source path as S and the target path as T, so one warning can name both files.
      for (const auto& [path, mark] : {std::pair{source, "S"}, std::pair{target, "T"}})
        if (const std::size_t at = line.find("'" + path + "'"); at != std::string::npos)
          line.replace(at + 1, path.size(), mark);
    }
    ASSERT_EQ(warnings.size(), c.Warnings.size()) << testing::PrintToString(warnings);
    for (std::size_t i = 0; i < warnings.size(); ++i)
      EXPECT_TRUE(warnings[i].starts_with(c.Warnings[i])) << warnings[i];

    // The second run adds nothing, rewrites nothing and makes no further backup.
    const auto before = Snapshot(base + "dst");
    r = Run(args);
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_EQ(Snapshot(base + "dst"), before);
    // A missing summary gives Added -1 through the default figures, so the check fails instead of
    // crashing on an empty optional.
    EXPECT_EQ(Summary(r, "merge-qip").value_or(TSummaryFigures{}).Added, 0);
  }
}

// ---------------------------------------------------------------- contact lists and numbers

TEST_F(QipMergeTest, AContactListThatIsAnotherFileIsAnErrorOfThatFileAndNotUsed) {
  const std::string history = QipBlock(true, "555", kWhen1, "Ahoj, dorazil jsem, jak se mas") +
                              QipBlock(false, "Me", kWhen2, "ok");
  dir.write("src/555.txt", history);
  const std::string list = dir.write("555.txt", history);  // given as the contact list
  fs::create_directories(Path("dst"));
  const std::vector<std::string> args{"merge-qip", "--source",       Path("src"), "--target",
                                      Path("dst"), "--contact-list", list};
  // The second round checks that the failing list is reported again and that the target, already
  // merged, is left untouched.
  for (int round = 0; round < 2; ++round) {
    const auto before = Snapshot("dst");
    const TCliResult r = Run(args);
    // Exit code 1 marks a file error, yet the run is not aborted: standard error has no "run
    // aborted" and the messages are still merged.
    EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
    EXPECT_EQ(r.Err.find("run aborted"), std::string::npos) << r.Err;
    EXPECT_EQ(Messages(r, "Error"),
              std::vector<std::string>{
                  "'" + list +
                  "', line '3': expected a contact number from '0' to '9223372036854775807', "
                  "found 'dorazil jsem'. The contact list is not used; contacts are named by "
                  "their numbers."});
    // The messages are merged all the same, under the names they had.
    EXPECT_EQ(ReadAll(Path("dst/555.txt")), history);
    if (round == 1) {
      EXPECT_EQ(Snapshot("dst"), before);
    }
  }
}

// There is no "Contact List" folder, so auto finds nothing. That is a warning, and the exit code
// stays 0.
TEST_F(QipMergeTest, NoContactListFoundByAutoIsAWarningAndTheRunGoesOn) {
  fs::create_directories(Path("ICQ/12345678"));
  IcqMessage row;
  row.UserId = "555";
  row.FolderId = 5;
  // A table time of 2005-02-01 10:00:00.000, which the conversion writes as kWhen1 ("10:00:00
  // 1/02/2005").
  row.Time = "2005020110:00:00.000";
  row.Text = "Ahoj";
  const std::string table = WriteIcqMessageTable(Path("ICQ/12345678/Messages12345678.dbf"), {row});
  fs::create_directories(Path("qip"));
  const std::vector<std::string> args{
      "convert-dbf-qip", "--dbf", table, "--target", Path("qip"), "--user-name", "Me",
      "--contact-list",  "auto"};
  for (int round = 0; round < 2; ++round) {
    const auto before = Snapshot("qip");
    const TCliResult r = Run(args);
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    const std::vector<std::string> warnings = Messages(r, "Warning");
    // The second round gives one more warning, whose text is not checked; only the first is
    // compared.
    ASSERT_EQ(warnings.size(), round == 0 ? 1u : 2u) << r.Out;
    EXPECT_EQ(warnings[0], "No contact list found in '" + Path("Contact List/") +
                               "'; contacts are named by their numbers.");
    EXPECT_TRUE(Messages(r, "Error").empty());
    EXPECT_EQ(r.Err.find("parlovex-cli: error"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadAll(Path("qip/555.txt")), QipBlock(true, "555", kWhen1, "Ahoj"));
    if (round == 1) {
      EXPECT_EQ(Snapshot("qip"), before);
    }
  }
}

// Each event spans seven CRLF lines, with the text on the <text> line and its closing tag on the
// next. The line numbers in the expected errors are counted from this.
std::string XmlEvent(const std::string& type, const std::string& time, const std::string& text) {
  return "<event>\r\n\t<type>" + type + "</type>\r\n\t<incoming>Yes</incoming>\r\n\t<time>" + time +
         "</time>\r\n\t<text>" + text + "\r\n</text>\r\n</event>\r\n";
}

std::string XmlFile(const std::string& version, const std::vector<std::string>& events) {
  std::string s = std::string(kBom) + "<root>\r\n<version>" + version + "</version>\r\n";
  for (const std::string& e : events) s += e;
  return s + "</root>\r\n";
}

TEST_F(QipMergeTest, ANumberAnXmlFileCannotHoldIsAnErrorOfThatFile) {
  const std::string good = XmlEvent("0", "1107248400", "Ahoj");
  const std::string other = XmlEvent("0", "1107248460", "Jak se mas");
  // The source's second event has a type no file can hold, the target's only event a time that
  // is an expression. The source is read first; its other events are merged.
  dir.write("src/5/5-0502.xml",
            XmlFile("0x00140020", {good, XmlEvent("2*3", "1107248520", "x"), other}));
  // The target's only event has an unreadable time, so the target has nothing to keep. It is
  // replaced, the old bytes go to .bak, and it ends up holding the source's two good events.
  const std::string bad = XmlFile("0x00140020", {XmlEvent("0", "1107248400+60", "Ahoj")});
  const std::string target = dir.write("dst/5/5-0502.xml", bad);
  const std::vector<std::string> args{"merge-xml", "--source", Path("src"), "--target",
                                      Path("dst")};
  TCliResult r = Run(args);
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  EXPECT_EQ(r.Err.find("run aborted"), std::string::npos) << r.Err;
  EXPECT_EQ(
      Messages(r, "Error"),
      (std::vector<std::string>{
          "'" + Path("src/5/5-0502.xml") +
              "', line '11': expected a number from '-2147483648' to '4294967295' in tag "
              "'type', found '2*3'.",
          "'" + target +
              "', line '6': expected a number from '0' to '9223372036854775807' in tag 'time', "
              "found '1107248400+60'."}));
  EXPECT_TRUE(Messages(r, "Warning").front().starts_with("Replacing '" + target + "'"));
  EXPECT_EQ(ReadAll(target + ".bak"), bad);
  EXPECT_EQ(ReadAll(target), XmlFile("0x00140020", {good, other}));

  // Read cleanly now: the target stays as it is; the source's error is reported again.
  const auto before = Snapshot("dst");
  // The rewritten target now reads cleanly and stays as it is, but the source still holds its bad
  // event, so the run again fails with exactly one error.
  r = Run(args);
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  EXPECT_EQ(Messages(r, "Error").size(), 1u);
  EXPECT_EQ(Snapshot("dst"), before);
}

}  // namespace
}  // namespace parlovex::test
