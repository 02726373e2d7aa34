// End-to-end tests of parlovex-cli on the XML month files that real history trees hold: files
// out of time order, messages that differ only by direction, and XML files that are no month.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/CliFolderTest.h"
#include "support/CliRun.h"
#include "support/DbfWriter.h"
#include "support/ExternalTool.h"

namespace parlovex::test {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- fixtures

struct TMsg {
  std::uint32_t Time;
  bool Incoming;
  std::string Text;
};

// 2008-11-05 10:00:00 and minutes after it, as Unix time without time-zone conversion.
constexpr std::uint32_t k1000 = 1225879200;
constexpr std::uint32_t At(int minutes) {
  return k1000 + static_cast<std::uint32_t>(minutes) * 60;
}

// One month file byte by byte in the layout ICQ and this program write.
std::string XmlFile(const std::vector<TMsg>& events, const std::string& version = "0x00140020") {
  std::string s = "\xEF\xBB\xBF<root>\r\n<version>" + version + "</version>\r\n";
  for (const TMsg& e : events) {
    s += "<event>\r\n\t<type>0</type>\r\n\t<incoming>";
    s += e.Incoming ? "Yes" : "No";
    s += "</incoming>\r\n\t<time>" + std::to_string(e.Time) + "</time>\r\n";
    s += "\t<text>" + e.Text + "\r\n</text>\r\n</event>\r\n";
  }
  return s + "</root>\r\n";
}

class XmlMergeTest : public CliFolderTest {
 protected:
  std::string Folder(const std::string& rel) const {
    fs::create_directories(dir.path() / rel);
    return Path(rel) + "/";
  }
  // Every file below a folder of the test folder passes xmllint.
  void ExpectWellFormed(const std::string& rel) const {
    for (const auto& [name, state] : Snapshot(rel))
      EXPECT_TRUE(XmlLintAccepts(Path(rel + "/" + name))) << name;
  }
};

std::vector<std::string> Summary(const std::string& target, int copied, int read, int duplicates,
                                 int added, int written, int files) {
  std::vector<std::string> lines{
      "Information\t'" + std::to_string(copied) + "' files copied.",
      "Information\t'" + std::to_string(read) + "' files readed from '" + target + "'."};
  if (duplicates > 0)
    lines.push_back("Warning\t'" + std::to_string(duplicates) + "' duplicate messages skipped");
  lines.push_back("Information\tAdded '" + std::to_string(added) + "' messages");
  lines.push_back("Information\tWriting " + std::to_string(written) + "/" + std::to_string(files) +
                  " xml files to " + target);
  lines.push_back("Information\tDone");
  lines.push_back("");
  return lines;
}

// ---------------------------------------------------------------- months out of time order

struct TOrderCase {
  const char* Name;
  std::vector<TMsg> Target;  // empty: the target lacks the month
  std::vector<TMsg> Source;
  std::vector<TMsg> Merged;  // the target month afterwards
  bool Copied;               // byte for byte, as the source is in order
  int Duplicates, Added;
  bool TargetUntouched;  // an existing target that gains nothing keeps its bytes and its date
};

// ICQ appends offline messages after newer ones. Such a month is read whole and every message
// is found wherever it stands; a month that gains messages is written in time order (equal
// times keep their order), one that gains nothing is not touched. A second run adds nothing and
// rewrites nothing.
TEST_F(XmlMergeTest, MonthsOutOfTimeOrderAreMergedWithoutDuplicates) {
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  const TMsg a{At(0), true, "a"}, b{At(2), false, "b"}, c{At(5), true, "c"}, d{At(60), false, "d"};
  const TMsg c2{At(5), false, "c2"}, b2{At(2), true, "b2"};
  const std::vector<TOrderCase> cases{
      {"target out of order gains one", {a, c, b}, {a, b, c, d}, {a, b, c, d}, false, 3, 1, false},
      {"target out of order gains nothing", {a, c, b}, {c, a}, {a, c, b}, false, 2, 0, true},
      {"source out of order into a target in order",
       {a, d},
       {c, c2, b, a},
       {a, b, c, c2, d},
       false,
       1,
       3,
       false},
      {"source out of order, target lacks the month",
       {},
       {c, a, c2, b2, b},
       {a, b2, b, c, c2},
       false,
       0,
       5,
       false},
      {"source in order, target lacks the month", {}, {a, b, c}, {a, b, c}, true, 0, 0, false},
  };
  const std::string name = "4242/4242-1108.xml";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TOrderCase& k = cases[i];
    SCOPED_TRACE(k.Name);
    const std::string src = "src" + std::to_string(i), dst = "dst" + std::to_string(i);
    const std::string source = Folder(src), target = Folder(dst);
    dir.write(src + "/" + name, XmlFile(k.Source));
    if (!k.Target.empty()) dir.write(dst + "/" + name, XmlFile(k.Target, "0x00000003"));
    const auto before = Snapshot(dst);

    TCliResult r = Run({"merge-xml", "--source", source, "--target", target});
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    std::vector<std::string> expected;
    const auto disorder = [](const std::vector<TMsg>& events) {
      for (std::size_t e = 1; e < events.size(); ++e)
        if (events[e].Time < events[e - 1].Time) return true;
      return false;
    };
    if (disorder(k.Source))
      expected.push_back("Warning\tXML time not organised in file '" + source + name + "'.");
    if (disorder(k.Target))
      expected.push_back("Warning\tXML time not organised in file '" + target + name + "'.");
    const bool written = !k.TargetUntouched && !k.Copied;
    const std::vector<std::string> summary =
        Summary(target, k.Copied ? 1 : 0, k.Target.empty() ? 0 : 1, k.Duplicates, k.Added,
                written ? 1 : 0, k.Copied ? 0 : 1);
    expected.insert(expected.end(), summary.begin(), summary.end());
    EXPECT_EQ(r.Messages, expected) << r.Out;

    if (k.TargetUntouched) {
      EXPECT_EQ(Snapshot(dst), before);
    } else if (k.Copied) {
      EXPECT_EQ(ReadAll(target + name), XmlFile(k.Source));
    } else {
      // A merged month keeps the target's version; a new one takes the source's.
      EXPECT_EQ(ReadAll(target + name),
                XmlFile(k.Merged, k.Target.empty() ? "0x00140020" : "0x00000003"));
    }
    ExpectWellFormed(dst);

    // Now the target holds every message of the source, and only a kept month is out of order.
    const auto after = Snapshot(dst);
    r = Run({"merge-xml", "--source", source, "--target", target});
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_EQ(Snapshot(dst), after);
    expected.clear();
    if (disorder(k.Source))
      expected.push_back("Warning\tXML time not organised in file '" + source + name + "'.");
    if (k.TargetUntouched)
      expected.push_back("Warning\tXML time not organised in file '" + target + name + "'.");
    const std::vector<std::string> again =
        Summary(target, 0, 1, static_cast<int>(k.Source.size()), 0, 0, 1);
    expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(r.Messages, expected) << r.Out;
  }
}

// ---------------------------------------------------------------- direction

// A received "ok" and a sent "ok" in the same second are two messages, in the table conversion
// and in the merge alike.
TEST_F(XmlMergeTest, TheSameWordsInBothDirectionsAreTwoMessages) {
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  std::vector<IcqMessage> rows(3);
  for (IcqMessage& row : rows) {
    row.UserId = "4242";
    row.Time = "2008110510:00:00.000";
    row.Text = "ok";
  }
  rows[0].FolderId = 5;  // received
  rows[1].FolderId = 4;  // sent
  rows[2].FolderId = 1;  // received again: the same message as the first
  fs::create_directories(dir.path() / "ICQ");
  const std::string table = WriteIcqMessageTable(Path("ICQ/Messages1.dbf"), rows);
  const std::string xml = Folder("xml");
  const std::string converted = XmlFile({{k1000, true, "ok"}, {k1000, false, "ok"}});
  for (int round = 0; round < 2; ++round) {
    const auto before = Snapshot("xml");
    const TCliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", xml});
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    const std::vector<std::string> tail(r.Messages.end() - 5, r.Messages.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "Warning\t'" + std::string(round == 0 ? "1" : "3") +
                            "' duplicate messages skipped",
                        "Information\tAdded '" + std::string(round == 0 ? "2" : "0") + "' messages",
                        "Information\tWriting " + std::string(round == 0 ? "1" : "0") +
                            "/1 xml files to " + xml + "1/",
                        "Information\tDone", ""}))
        << r.Out;
    EXPECT_EQ(ReadAll(xml + "1/4242/4242-1108.xml"), converted);
    if (round == 1) {
      EXPECT_EQ(Snapshot("xml"), before);
    }
  }
  ExpectWellFormed("xml");

  // The target holds the received "ok"; the source both.
  const std::string source = Folder("src"), target = Folder("dst");
  dir.write("src/4242/4242-1108.xml", XmlFile({{k1000, false, "ok"}, {k1000, true, "ok"}}));
  dir.write("dst/4242/4242-1108.xml", XmlFile({{k1000, true, "ok"}}));
  for (int round = 0; round < 2; ++round) {
    const auto before = Snapshot("dst");
    const TCliResult r = Run({"merge-xml", "--source", source, "--target", target});
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Messages,
              Summary(target, 0, 1, round == 0 ? 1 : 2, round == 0 ? 1 : 0, round == 0 ? 1 : 0, 1));
    EXPECT_EQ(ReadAll(target + "4242/4242-1108.xml"), converted);
    if (round == 1) {
      EXPECT_EQ(Snapshot("dst"), before);
    }
  }
  ExpectWellFormed("dst");
}

// ---------------------------------------------------------------- files that are no month

// Only files named as month files that read as history are merged or copied; every other XML
// file is listed once with a warning and left out. Files of other extensions stay unmentioned.
TEST_F(XmlMergeTest, OnlyHistoryMonthFilesAreMergedOrCopied) {
  const std::string source = Folder("src"), target = Folder("dst");
  const std::string month = XmlFile({{At(0), true, "hi"}});
  const std::string page =
      "<!DOCTYPE html>\r\n<html><head><title>4242</title></head>\r\n"
      "<body><p>Saved chat</p><br/></body></html>\r\n";
  const std::map<std::string, std::string> left{
      {"4242/4242-1108 (copy).xml", XmlFile({{At(1), true, "copy"}})},
      {"backup.xml", XmlFile({{At(2), true, "backup"}})},
      {"4242/4242-1308.xml", XmlFile({{At(3), true, "month 13"}})},
      {"4242/4242-1208.xml", page},  // the target has it: neither read nor touched
      {"4242/4242-0109.xml", page},  // the target lacks it: not copied
      {"5/5-0109.xml",
       "\x7F"
       "ELF\x02\x01\x01 binary"},
  };
  dir.write("src/4242/4242-1108.xml", month);
  dir.write("src/4242/notes.txt", "not history");
  for (const auto& [name, bytes] : left) dir.write("src/" + name, bytes);
  const std::string kept = XmlFile({{At(4), false, "mine"}});
  dir.write("dst/4242/4242-1208.xml", kept);

  for (int round = 0; round < 2; ++round) {
    const auto before = Snapshot("dst");
    const TCliResult r = Run({"merge-xml", "--source", source, "--target", target});
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    // One warning per file left out, in the order of the listing; nothing else but the summary.
    std::vector<std::string> warnings;
    for (const std::string& line : r.Messages)
      if (line.find("left out") != std::string::npos) warnings.push_back(line);
    std::vector<std::string> expected;
    for (const std::string_view name :
         {"4242/4242-1108 (copy).xml", "backup.xml", "4242/4242-1308.xml"}) {
      expected.push_back("Warning\t'" + source + std::string(name) +
                         "' is not named as an ICQ history month file (NUMBER-MMYY.xml) and is "
                         "left out.");
    }
    for (const std::string_view name : {"4242/4242-1208.xml", "4242/4242-0109.xml", "5/5-0109.xml"})
      expected.push_back("Warning\t'" + source + std::string(name) +
                         "' does not read as an ICQ history file and is left out.");
    std::sort(warnings.begin(), warnings.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warnings, expected) << r.Out;
    const std::vector<std::string> summary =
        Summary(target, round == 0 ? 1 : 0, round, round, 0, 0, round);
    ASSERT_EQ(r.Messages.size(), warnings.size() + summary.size()) << r.Out;
    EXPECT_EQ(
        std::vector<std::string>(r.Messages.begin() + static_cast<std::ptrdiff_t>(warnings.size()),
                                 r.Messages.end()),
        summary)
        << r.Out;

    if (round == 1) {
      EXPECT_EQ(Snapshot("dst"), before);
    }
    std::vector<std::string> names;
    for (const auto& [name, state] : Snapshot("dst")) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"4242/4242-1108.xml", "4242/4242-1208.xml"}));
    EXPECT_EQ(ReadAll(target + "4242/4242-1108.xml"), month);
    EXPECT_EQ(ReadAll(target + "4242/4242-1208.xml"), kept);
  }
}

}  // namespace
}  // namespace parlovex::test
