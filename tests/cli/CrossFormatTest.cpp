// End-to-end runs of parlovex-cli between XML history and QIP text: every message once in either
// direction and back, what a format cannot hold counted, the owner's number, the date range of
// every run, and second runs that add and rewrite nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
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

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One message as a test compares it: the time to the second (Unix time of the clock reading),
// the direction and the text as the file holds it.
struct TMsg {
  std::int64_t Time = 0;
  bool Incoming = false;
  std::string Text;
  auto operator<=>(const TMsg&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TMsg& m) {
  return out << "{" << m.Time << ", " << (m.Incoming ? "in" : "out") << ", \"" << m.Text << "\"}";
}

// A month file as ICQ writes one, byte by byte.
std::string XmlEvent(int type, bool incoming, std::int64_t time, const std::string& text,
                     const std::string& data = "") {
  std::string out = "<event>\r\n\t<type>" + std::to_string(type) + "</type>\r\n\t<incoming>" +
                    (incoming ? "Yes" : "No") + "</incoming>\r\n\t<time>" + std::to_string(time) +
                    "</time>\r\n";
  if (!text.empty()) out += "\t<text>" + text + "\r\n</text>\r\n";
  if (!data.empty()) out += "\t<data>" + data + "</data>\r\n";
  return out + "</event>\r\n";
}

std::string XmlFile(const std::string& events) {
  return std::string(kBom) + "<root>\r\n<version>0x00140020</version>\r\n" + events + "</root>\r\n";
}

// The messages of an XML month file, read with a pattern of our own.
std::vector<TMsg> XmlMessages(const std::string& bytes) {
  static const std::regex event(
      R"(<event>[\s\S]*?<incoming>(Yes|No)</incoming>\s*<time>(\d+)</time>(?:\s*<text>([\s\S]*?)\r\n</text>)?[\s\S]*?</event>)");
  std::vector<TMsg> out;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), event);
       it != std::sregex_iterator(); ++it)
    out.push_back({std::stoll((*it)[2]), (*it)[1] == "Yes", (*it)[3]});
  return out;
}

// Unix seconds of a civil date and time, counted as UTC.
std::int64_t Seconds(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days date =
      year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  return date.time_since_epoch().count() * 86'400LL + hour * 3600 + minute * 60 + second;
}

// The messages of a QIP file: each block's header time ("hh:mm:ss d/mm/yyyy"), direction and
// text (its lines joined with CR LF), read with a parser of our own.
std::vector<TMsg> QipMessages(std::string bytes) {
  if (bytes.starts_with(kBom)) bytes.erase(0, kBom.size());
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  static const std::regex header(R"(.*\((\d\d):(\d\d):(\d\d) (\d{1,2})/(\d\d)/(\d{4})\)$)");
  std::vector<TMsg> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool in = lines[i] == "--------------------------------------<-";
    if (!in && lines[i] != "-------------------------------------->-") continue;
    std::smatch m;
    if (i + 1 >= lines.size() || !std::regex_match(lines[i + 1], m, header)) continue;
    TMsg msg;
    msg.Incoming = in;
    msg.Time = Seconds(std::stoi(m[6]), static_cast<unsigned>(std::stoi(m[5])),
                       static_cast<unsigned>(std::stoi(m[4])), std::stoi(m[1]), std::stoi(m[2]),
                       std::stoi(m[3]));
    std::size_t j = i + 2;
    std::vector<std::string> text;
    for (; j < lines.size() && !lines[j].ends_with("<-") && !lines[j].ends_with(">-"); ++j)
      text.push_back(lines[j]);
    while (!text.empty() && text.back().empty()) text.pop_back();
    for (std::size_t t = 0; t < text.size(); ++t) msg.Text += (t ? "\r\n" : "") + text[t];
    out.push_back(msg);
    i = j - 1;
  }
  return out;
}

// The XML text of a plain text, as ICQ escapes it.
std::string Escaped(const std::string& plain) {
  std::string out;
  for (char c : plain) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#039;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The closing line of a command on standard error ("" when missing).
std::string ClosingLine(const TCliResult& r, const std::string& command) {
  for (std::size_t at = 0; at < r.Err.size();) {
    const std::size_t end = std::min(r.Err.find('\n', at), r.Err.size());
    const std::string line = r.Err.substr(at, end - at);
    if (line.starts_with(command + ": ")) return line;
    at = end + 1;
  }
  return "";
}

class CrossFormatTest : public CliFolderTest {
 protected:
  std::string Folder(const std::string& rel) const { return Path(rel) + "/"; }

  // Runs and expects exit 0; the closing line.
  std::string RunOk(const std::vector<std::string>& args) {
    const TCliResult r = Run(args);
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    return ClosingLine(r, args[0]);
  }
};

const std::int64_t kT1 = Seconds(2005, 4, 1, 8, 54, 38);
const std::int64_t kT2 = Seconds(2005, 5, 2, 2, 13, 20);

// Every message of an XML tree goes to QIP and back once, with its second, direction and text;
// the type and data QIP has no place for are counted; second runs change nothing.
TEST_F(CrossFormatTest, XmlToQipToXmlKeepsEveryMessageOnce) {
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  const std::string april =
      XmlEvent(0, true, kT1, "Hi &amp; &#039;you&#039;") +
      XmlEvent(0, true, kT1, "same second, other text: &lt;b&gt;bold&lt;/b&gt;") +
      XmlEvent(0, false, kT1, "Hi &amp; &#039;you&#039;") +
      XmlEvent(2, false, kT1 + 12, "see http://x.example/?a=1&amp;b=2", "AQID") +
      XmlEvent(0, true, kT1 + 3600, "two\r\nlines \xE2\x80\x94 \xC5\x99\xF0\x9F\x98\x80");
  const std::string may = XmlEvent(0, false, kT2, "May &quot;quoted&quot;");
  dir.write("src/4242/555/555-0405.xml", XmlFile(april));
  dir.write("src/4242/777/777-0505.xml", XmlFile(may));
  const auto source = Snapshot("src");

  std::string closing = RunOk({"convert-xml-qip", "--source", Folder("src/4242"), "--target",
                               Folder("qip"), "--user-name", "Me"});
  EXPECT_NE(closing.find(": 6 messages added, 0 duplicates skipped"), std::string::npos) << closing;
  EXPECT_NE(closing.find("1 message without a part the target format cannot hold"),
            std::string::npos)
      << closing;
  const std::vector<TMsg> qip555 = QipMessages(dir.read("qip/555.txt"));
  const std::vector<TMsg> expected555{
      {kT1, true, "Hi & 'you'"},
      {kT1, true, "same second, other text: <b>bold</b>"},
      {kT1, false, "Hi & 'you'"},
      {kT1 + 12, false, "see http://x.example/?a=1&b=2"},
      {kT1 + 3600, true, "two\r\nlines \xE2\x80\x94 \xC5\x99\xF0\x9F\x98\x80"},
  };
  EXPECT_EQ(qip555, expected555);
  EXPECT_NE(dir.read("qip/555.txt").find("555 (08:54:38 1/04/2005)\r\n"), std::string::npos);
  EXPECT_NE(dir.read("qip/555.txt").find("Me (08:54:50 1/04/2005)\r\n"), std::string::npos);
  EXPECT_EQ(QipMessages(dir.read("qip/777.txt")),
            (std::vector<TMsg>{{kT2, false, "May \"quoted\""}}));

  closing = RunOk({"convert-qip-xml", "--source", Folder("qip"), "--target", Folder("back"),
                   "--owner", "4242"});
  EXPECT_NE(closing.find(": 6 messages added, 0 duplicates skipped"), std::string::npos) << closing;
  for (const std::string name : {"555/555-0405.xml", "777/777-0505.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(XmlLintAccepts(Path("back/4242/" + name)));
    EXPECT_EQ(XmlMessages(dir.read("back/4242/" + name)),
              XmlMessages(dir.read("src/4242/" + name)));
  }
  EXPECT_EQ(Snapshot("back").size(), 2u);

  // Second runs and the way back into the first tree add nothing and rewrite nothing.
  const auto qip = Snapshot("qip");
  const auto back = Snapshot("back");
  closing = RunOk({"convert-xml-qip", "--source", Folder("src/4242"), "--target", Folder("qip"),
                   "--user-name", "Me"});
  EXPECT_NE(closing.find(": 0 messages added, 6 duplicates skipped"), std::string::npos) << closing;
  closing = RunOk({"convert-qip-xml", "--source", Folder("qip"), "--target", Folder("back"),
                   "--owner", "4242"});
  EXPECT_NE(closing.find(": 0 messages added, 6 duplicates skipped"), std::string::npos) << closing;
  closing = RunOk(
      {"convert-qip-xml", "--source", Folder("qip"), "--target", Folder("src"), "--owner", "4242"});
  EXPECT_NE(closing.find(": 0 messages added, 6 duplicates skipped"), std::string::npos) << closing;
  EXPECT_EQ(Snapshot("qip"), qip);
  EXPECT_EQ(Snapshot("back"), back);
  EXPECT_EQ(Snapshot("src"), source);
}

// A tree that holds several accounts' histories is converted whole, with a warning that their
// messages with the same contact share one QIP file.
TEST_F(CrossFormatTest, ATreeOfSeveralAccountsIsNamedInAWarning) {
  dir.write("src/111/555/555-0405.xml", XmlFile(XmlEvent(0, true, kT1, "to 111")));
  dir.write("src/222/555/555-0405.xml", XmlFile(XmlEvent(0, true, kT1, "to 222")));
  const TCliResult r = Run({"convert-xml-qip", "--source", Folder("src"), "--target", Folder("qip"),
                            "--user-name", "Me"});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("Warning\t'" + Folder("src") +
                       "' holds the XML history of several accounts ('111, 222')"),
            std::string::npos)
      << r.Out;
  EXPECT_EQ(QipMessages(dir.read("qip/555.txt")),
            (std::vector<TMsg>{{kT1, true, "to 111"}, {kT1, true, "to 222"}}));
}

// A message keeps its place when its XML text is written otherwise than this program writes it:
// other entities, bare line feeds, trailing blanks. Converted to QIP and back into its own tree,
// it is found there and the file stays as it is.
TEST_F(CrossFormatTest, AnXmlTextWrittenOtherwiseIsFoundOnTheWayBack) {
  dir.write("src/1/555/555-0405.xml",
            XmlFile(XmlEvent(0, true, kT1, "it&apos;s  \nfine  ") +
                    XmlEvent(1, false, kT1 + 1, "&#x41;&#65;\"&gt;&amp;#039;&#60;")));
  const auto source = Snapshot("src");
  RunOk({"convert-xml-qip", "--source", Folder("src"), "--target", Folder("qip")});
  EXPECT_EQ(QipMessages(dir.read("qip/555.txt")),
            (std::vector<TMsg>{{kT1, true, "it's  \r\nfine"}, {kT1 + 1, false, "AA\">&#039;<"}}));
  const std::string closing = RunOk(
      {"convert-qip-xml", "--source", Folder("qip"), "--target", Folder("src"), "--owner", "1"});
  EXPECT_NE(closing.find(": 0 messages added, 2 duplicates skipped"), std::string::npos) << closing;
  EXPECT_EQ(Snapshot("src"), source);
}

// QIP text goes to XML and back once per message; what XML cannot hold (sender names, a file no
// contact number names, a time before 1970) is counted and reported; the owner's number comes
// from the source path.
TEST_F(CrossFormatTest, QipToXmlToQipKeepsEveryMessageOnce) {
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  const std::string history = "QIP/Users/98765/History/";
  const std::string contact =
      QipBlock(false, "Me", "12:00:00 1/01/1969", "before XML time") +
      QipBlock(true, "Jan", "10:00:00 1/02/2005", "Hello <b> & 'x' \"y\"") +
      QipBlock(false, "Me", "10:00:05 1/02/2005", "multi\r\n\r\nline") +
      QipBlock(true, "Jan", "10:00:05 1/02/2005", "Hello <b> & 'x' \"y\"") +
      QipBlock(true, "Jan", "23:59:59 31/03/2005", "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD");
  dir.write(history + "555.txt", std::string(kBom) + contact);
  dir.write(history + "notes.txt", QipBlock(true, "Eva", "10:00:00 1/02/2005", "a note"));

  TCliResult r = Run({"convert-qip-xml", "--source", Folder(history), "--target", Folder("xml")});
  ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
  const std::string closing = ClosingLine(r, "convert-qip-xml");
  EXPECT_NE(closing.find(": 4 messages added, 0 duplicates skipped"), std::string::npos) << closing;
  EXPECT_NE(closing.find("2 messages the target format cannot hold"), std::string::npos) << closing;
  EXPECT_NE(closing.find("4 messages without a part the target format cannot hold"),
            std::string::npos)
      << closing;
  const std::string out = r.Out;
  EXPECT_NE(out.find("Warning\t'" + Path(history) + "notes.txt' is not named by a contact number"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("'1' messages of '" + Path(history) + "555.txt' have a time before 1970"),
            std::string::npos)
      << out;
  const auto xml = Snapshot("xml");
  ASSERT_EQ(xml.size(), 2u);
  const std::int64_t feb = Seconds(2005, 2, 1, 10, 0, 0);
  EXPECT_TRUE(XmlLintAccepts(Path("xml/98765/555/555-0205.xml")));
  EXPECT_TRUE(XmlLintAccepts(Path("xml/98765/555/555-0305.xml")));
  EXPECT_EQ(XmlMessages(dir.read("xml/98765/555/555-0205.xml")),
            (std::vector<TMsg>{{feb, true, Escaped("Hello <b> & 'x' \"y\"")},
                               {feb + 5, false, "multi\r\n\r\nline"},
                               {feb + 5, true, Escaped("Hello <b> & 'x' \"y\"")}}));
  EXPECT_EQ(XmlMessages(dir.read("xml/98765/555/555-0305.xml")),
            (std::vector<TMsg>{{Seconds(2005, 3, 31, 23, 59, 59), true,
                                "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD"}}));

  // Back to QIP: the same messages (less the one XML could not hold) in a fresh folder, and
  // nothing added to the folder they came from.
  RunOk({"convert-xml-qip", "--source", Folder("xml/98765"), "--target", Folder("qip"),
         "--user-name", "Me"});
  std::vector<TMsg> original = QipMessages(contact);
  original.erase(original.begin());  // the message of 1969
  EXPECT_EQ(QipMessages(dir.read("qip/555.txt")), original);
  const auto source = Snapshot(history);
  const std::string again = RunOk({"convert-xml-qip", "--source", Folder("xml/98765"), "--target",
                                   Folder(history), "--user-name", "Me"});
  EXPECT_NE(again.find(": 0 messages added, 4 duplicates skipped"), std::string::npos) << again;
  EXPECT_EQ(Snapshot(history), source);

  // A second run adds nothing and rewrites nothing.
  const std::string second =
      RunOk({"convert-qip-xml", "--source", Folder(history), "--target", Folder("xml")});
  EXPECT_NE(second.find(": 0 messages added, 4 duplicates skipped"), std::string::npos) << second;
  EXPECT_EQ(Snapshot("xml"), xml);
}

// The owner's number: --owner, else the last folder of the source path made of digits; without
// either the command is refused before anything is created. Other usage errors alike.
TEST_F(CrossFormatTest, OwnerNumberAndUsageErrors) {
  dir.write("qip/555.txt", QipBlock(true, "Jan", "10:00:00 1/02/2005", "Hi"));
  dir.write("Users/123/History/555.txt", QipBlock(true, "Jan", "10:00:00 1/02/2005", "Hi"));
  dir.write("xml/5/5-0205.xml", XmlFile(XmlEvent(0, true, kT1, "Hi")));
  struct TCase {
    std::vector<std::string> Args;
    std::string Error;  // "" = runs; else a part of the usage error (exit 2, no target)
    std::string Written;
    std::string Note = "";  // a part of standard error
  };
  const std::string qip = Folder("qip"), numbered = Folder("Users/123/History"),
                    xml = Folder("xml");
  const std::vector<TCase> cases{
      {{"convert-qip-xml", "--source", numbered},
       "",
       "123/555/555-0205.xml",
       "written below account 123, the number the source path names"},
      {{"convert-qip-xml", "--source", numbered, "--owner", "42"}, "", "42/555/555-0205.xml"},
      {{"convert-qip-xml", "--source", qip, "--owner", "7"}, "", "7/555/555-0205.xml"},
      {{"convert-qip-xml", "--source", qip}, "give --owner NUMBER", ""},
      {{"convert-qip-xml", "--source", qip, "--owner", "12a"},
       "--owner takes an account number",
       ""},
      {{"convert-qip-xml", "--source", qip, "--owner", ""}, "needs a value", ""},
      {{"convert-xml-qip", "--source", xml, "--owner", "7"},
       "option '--owner' does not apply to convert-xml-qip",
       ""},
      {{"convert-xml-qip", "--source", xml, "--contact-list", "auto"}, "needs a table", ""},
      {{"convert-xml-qip", "--dbf", xml}, "option '--dbf' does not apply", ""},
      {{"convert-xml-qip"}, "missing --source DIR", ""},
      {{"convert-xml-qip", "--source", Folder("none")}, "not found", ""},
      {{"convert-xml-qip", "--source", xml, "--after", "2005-02-30"},
       "--after: '2005-02-30' is no day of the calendar",
       ""},
      {{"merge-qip", "--source", qip, "--before", "1.2.2005"},
       "--before: '1.2.2005' is not a date",
       ""},
      {{"merge-xml", "--source", xml, "--after", "2005-02-01", "--before", "2005-02-01"},
       "is not earlier than --before",
       ""},
      {{"convert-xml-qip", "--source", xml}, "", "5.txt"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    std::vector<std::string> args = c.Args;
    const std::string target = "t" + std::to_string(i);
    if (args.size() > 1) {
      args.push_back("--target");
      args.push_back(Folder(target));
    }
    SCOPED_TRACE(testing::PrintToString(args));
    const TCliResult r = Run(args);
    if (c.Error.empty()) {
      EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
      EXPECT_TRUE(fs::exists(Path(target + "/" + c.Written))) << r.Out << r.Err;
      EXPECT_NE(r.Err.find(c.Note), std::string::npos) << r.Err;
    } else {
      EXPECT_EQ(r.Code, 2) << r.Out << r.Err;
      EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
      EXPECT_FALSE(fs::exists(Path(target)));
    }
  }
}

// The date range of every run that reads history files: only the messages inside are written,
// the others counted in the closing line; --after takes its moment in, --before leaves its own
// out. A merge never copies a file whole then.
TEST_F(CrossFormatTest, TheDateRangeLeavesOutAndCountsWhatLiesOutside) {
  const std::int64_t feb = Seconds(2005, 2, 1, 10, 0, 0);
  dir.write(
      "xml/555/555-0205.xml",
      XmlFile(XmlEvent(0, true, feb - 1, "before") + XmlEvent(0, true, feb, "first in") +
              XmlEvent(0, false, feb + 59, "last in") + XmlEvent(0, true, feb + 60, "at the end")));
  dir.write("qip/555.txt", QipBlock(true, "Jan", "09:59:59 1/02/2005", "before") +
                               QipBlock(true, "Jan", "10:00:00 1/02/2005", "first in") +
                               QipBlock(false, "Me", "10:00:59 1/02/2005", "last in") +
                               QipBlock(true, "Jan", "10:01:00 1/02/2005", "at the end"));
  const std::vector<std::string> range{"--after", "2005-02-01T10:00", "--before",
                                       "2005-02-01T10:01:00"};
  struct TCase {
    std::string Command, Source, Written;
    std::vector<std::string> Extra;
  };
  const std::vector<TCase> cases{
      {"merge-xml", "xml", "555/555-0205.xml", {}},
      {"merge-qip", "qip", "555.txt", {}},
      {"convert-xml-qip", "xml", "555.txt", {}},
      {"convert-qip-xml", "qip", "1/555/555-0205.xml", {"--owner", "1"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    const std::string target = "range-" + c.Command;
    std::vector<std::string> args{c.Command, "--source", Folder(c.Source), "--target",
                                  Folder(target)};
    args.insert(args.end(), range.begin(), range.end());
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    const TCliResult r = Run(args);
    ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
    const std::string closing = ClosingLine(r, c.Command);
    EXPECT_NE(closing.find(": 2 messages added, 0 duplicates skipped"), std::string::npos)
        << closing;
    EXPECT_NE(closing.find(", 2 left out by the date range, "), std::string::npos) << closing;
    EXPECT_NE(r.Out.find("Information\t'2' messages outside the date range were left out."),
              std::string::npos)
        << r.Out;
    const std::string written = dir.read(target + "/" + c.Written);
    const std::vector<TMsg> messages =
        c.Written.ends_with(".xml") ? XmlMessages(written) : QipMessages(written);
    ASSERT_EQ(messages.size(), 2u) << written;
    EXPECT_EQ(messages[0], (TMsg{feb, true, "first in"}));
    EXPECT_EQ(messages[1], (TMsg{feb + 59, false, "last in"}));
  }
}

// The table runs take the range in the table's clock readings, also where a time zone turns them
// into real Unix times.
TEST_F(CrossFormatTest, TheTableRunsTakeTheRangeInTheTablesReadings) {
  std::vector<IcqMessage> rows(4);
  const char* times[] = {"2005020109:59:59.000", "2005020110:00:00.000", "2005020110:00:59.999",
                         "2005020110:01:00.000"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].UserId = "555";
    rows[i].Time = times[i];
    rows[i].Text = "row " + std::to_string(i);
  }
  fs::create_directories(Path("icq"));
  const std::string table = WriteIcqMessageTable(Path("icq/Messages4242.dbf"), rows);
  const std::int64_t feb = Seconds(2005, 2, 1, 10, 0, 0);
  struct TCase {
    std::string Command, Written;
    std::vector<std::string> Extra;
    std::int64_t Shift;  // what the zone takes off the reading
  };
  const std::vector<TCase> cases{
      {"convert-dbf-xml", "4242/555/555-0205.xml", {"--table-time-zone", "Europe/Prague"}, 3600},
      {"convert-dbf-qip", "555.txt", {"--user-name", "Me"}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    const std::string target = "range-" + c.Command;
    std::vector<std::string> args{c.Command,          "--dbf",        table,
                                  "--target",         Folder(target), "--after",
                                  "2005-02-01T10:00", "--before",     "2005-02-01T10:01"};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    const TCliResult r = Run(args);
    ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
    const std::string closing = ClosingLine(r, c.Command);
    EXPECT_NE(closing.find(": 2 messages added, 0 duplicates skipped"), std::string::npos)
        << closing;
    EXPECT_NE(closing.find(", 2 left out by the date range, "), std::string::npos) << closing;
    const std::string written = dir.read(target + "/" + c.Written);
    const std::vector<TMsg> messages =
        c.Written.ends_with(".xml") ? XmlMessages(written) : QipMessages(written);
    ASSERT_EQ(messages.size(), 2u) << written;
    EXPECT_EQ(messages[0], (TMsg{feb - c.Shift, false, "row 1"}));
    EXPECT_EQ(messages[1], (TMsg{feb + 59 - c.Shift, false, "row 2"}));
  }
}

}  // namespace
}  // namespace parlovex::test
