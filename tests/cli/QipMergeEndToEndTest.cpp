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

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
const std::string kIn = "--------------------------------------<-";
const std::string kOut = "-------------------------------------->-";
const std::string kEarlier = "09:00:00 1/02/2005";
const std::string kWhen1 = "10:00:00 1/02/2005";
const std::string kWhen2 = "10:01:00 1/02/2005";

std::string Block(bool incoming, const std::string& name, const std::string& when,
                  const std::string& text) {
  return (incoming ? kIn : kOut) + "\r\n" + name + " (" + when + ")\r\n" + text + "\r\n\r\n";
}

// The figures of the closing line on standard error (nothing when it is missing).
struct TSummaryFigures {
  long Added = -1;
  long Repaired = 0;
  long Duplicates = -1;
};

std::optional<TSummaryFigures> Summary(const TCliResult& r, const std::string& command) {
  static const std::regex line(
      R"(^([a-z-]+): (\d+) messages? added, (?:(\d+) messages? repaired, )?(\d+) duplicates? )"
      R"(skipped, .*$)");
  std::smatch m;
  for (std::size_t at = 0; at < r.Err.size();) {
    const std::size_t end = std::min(r.Err.find('\n', at), r.Err.size());
    const std::string text = r.Err.substr(at, end - at);
    at = end + 1;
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
  for (const std::string& m : r.Messages)
    if (m.starts_with(level + "\t")) out.push_back(m.substr(level.size() + 1));
  return out;
}

class QipMergeTest : public CliFolderTest {};

// ---------------------------------------------------------------- message blocks

TEST_F(QipMergeTest, SeparatorLinesStrayTextAndCutFilesLoseAndDoubleNothing) {
  const std::string jan = Block(true, "Jan", kWhen1, "hi");
  const std::string me = Block(false, "Me", kWhen2, "ok");
  // A message quoting a chat log: a separator line inside its text.
  const std::string quote = Block(true, "Jan", "10:02:00 1/02/2005",
                                  "look what came:\r\n" + kIn + "\r\ndorazil jsem\r\n\r\nbye");
  const std::string later = Block(true, "Jan", "10:03:00 1/02/2005", "later");
  struct Case {
    std::string Title;
    std::string Source;
    std::string Target;
    std::string Expected;
    bool Backup;  // the old target is kept as 555.txt.bak
    long Added;
    std::vector<std::string> Warnings;  // beginnings, "S" for the source, "T" for the target
  };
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
    std::vector<std::string> warnings = Messages(r, "Warning");
    for (std::string& line : warnings) {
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
    EXPECT_EQ(Summary(r, "merge-qip").value_or(TSummaryFigures{}).Added, 0);
  }
}

// ---------------------------------------------------------------- contact lists and numbers

TEST_F(QipMergeTest, AContactListThatIsAnotherFileIsAnErrorOfThatFileAndNotUsed) {
  const std::string history = Block(true, "555", kWhen1, "Ahoj, dorazil jsem, jak se mas") +
                              Block(false, "Me", kWhen2, "ok");
  dir.write("src/555.txt", history);
  const std::string list = dir.write("555.txt", history);  // given as the contact list
  fs::create_directories(Path("dst"));
  const std::vector<std::string> args{"merge-qip", "--source",       Path("src"), "--target",
                                      Path("dst"), "--contact-list", list};
  for (int round = 0; round < 2; ++round) {
    const auto before = Snapshot("dst");
    const TCliResult r = Run(args);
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

TEST_F(QipMergeTest, NoContactListFoundByAutoIsAWarningAndTheRunGoesOn) {
  fs::create_directories(Path("ICQ/12345678"));
  IcqMessage row;
  row.UserId = "555";
  row.FolderId = 5;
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
    ASSERT_EQ(warnings.size(), round == 0 ? 1u : 2u) << r.Out;
    EXPECT_EQ(warnings[0], "No contact list found in '" + Path("Contact List/") +
                               "'; contacts are named by their numbers.");
    EXPECT_TRUE(Messages(r, "Error").empty());
    EXPECT_EQ(r.Err.find("parlovex-cli: error"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadAll(Path("qip/555.txt")), Block(true, "555", kWhen1, "Ahoj"));
    if (round == 1) {
      EXPECT_EQ(Snapshot("qip"), before);
    }
  }
}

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
  // is an expression.
  dir.write("src/5/5-0502.xml",
            XmlFile("0x00140020", {good, XmlEvent("2*3", "1107248520", "x"), other}));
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
          "'" + target +
              "', line '6': expected a number from '0' to '9223372036854775807' in tag 'time', "
              "found '1107248400+60'.",
          "'" + Path("src/5/5-0502.xml") +
              "', line '11': expected a number from '-2147483648' to '4294967295' in tag "
              "'type', found '2*3'."}));
  EXPECT_TRUE(Messages(r, "Warning").front().starts_with("Replacing '" + target + "'"));
  EXPECT_EQ(ReadAll(target + ".bak"), bad);
  EXPECT_EQ(ReadAll(target), XmlFile("0x00140020", {good, other}));

  // Read cleanly now: the target stays as it is; the source's error is reported again.
  const auto before = Snapshot("dst");
  r = Run(args);
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  EXPECT_EQ(Messages(r, "Error").size(), 1u);
  EXPECT_EQ(Snapshot("dst"), before);
}

}  // namespace
}  // namespace parlovex::test
