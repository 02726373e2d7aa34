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

// The run messages of a level.
std::vector<std::string> Messages(const TCliResult& r, const std::string& level) {
  std::vector<std::string> out;
  for (const std::string& m : r.Messages)
    if (m.starts_with(level + "\t")) out.push_back(m.substr(level.size() + 1));
  return out;
}

class QipMergeTest : public CliFolderTest {};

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
