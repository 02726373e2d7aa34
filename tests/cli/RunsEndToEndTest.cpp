// End-to-end tests of parlovex-cli: the built program runs on fixture files and the files it
// leaves are compared byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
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

// Path of the program under test, taken once for the whole file; the terminal test needs it
// because it starts the program through a shell command of its own instead of through Run.
const std::string& kCli = CliProgram();

using CliResult = TCliResult;

// Fixture of every test below; it adds helpers on top of CliFolderTest's temporary folder dir, its
// Path mapping of relative names and its Snapshot of a folder's files.
class CliTest : public CliFolderTest {
 protected:
  // Writes an ICQ message table below the test folder; returns its full path.
  std::string WriteTable(const std::string& rel, const std::vector<IcqMessage>& rows) const {
    // Table paths are nested, as in ICQ/12345678/Messages12345678.dbf, so the folders above the
    // file are made first; create_directories does nothing where they already exist.
    fs::create_directories((dir.path() / rel).parent_path());
    return WriteIcqMessageTable(Path(rel), rows);
  }

  // Makes the folder and returns its full path with a trailing slash. Tests append relative names
  // to it (target + "12345678/555/555-0304.xml") and compare it with the paths printed in
  // messages, so the slash is part of the expected text.
  std::string Folder(const std::string& rel) const {
    fs::create_directories(dir.path() / rel);
    return Path(rel) + "/";
  }

  // Lists the relative names of the files Snapshot records below rel; Snapshot yields a std::map,
  // so the names come sorted, which is the order the expected vectors are written in.
  std::vector<std::string> Names(const std::string& rel) const {
    std::vector<std::string> out;
    for (const auto& [name, state] : Snapshot(rel)) out.push_back(name);
    return out;
  }
};

// ---------------------------------------------------------------- fixtures

std::string XmlEvent(int type, bool incoming, std::uint32_t time, const std::string& text) {
  // Builds one event with CRLF line ends, a tab before each child tag and incoming as Yes or No.
  // XmlEvent(0, true, 10, "x") gives type 0, incoming Yes, time 10 and a text element whose
  // closing tag sits on its own line. The text goes in unchanged, so callers pass it already
  // escaped, as k555Xml does with &lt;b&gt;.
  std::string s = "<event>\r\n\t<type>" + std::to_string(type) + "</type>\r\n\t<incoming>" +
                  (incoming ? "Yes" : "No") + "</incoming>\r\n\t<time>" + std::to_string(time) +
                  "</time>\r\n";
  // An empty text leaves out the whole text element, so a blank event is one without a <text> tag;
  // the cut-memo test counts tags on that basis.
  if (!text.empty()) s += "\t<text>" + text + "\r\n</text>\r\n";
  return s + "</event>\r\n";
}

std::string XmlFile(const std::string& version, const std::vector<std::string>& events) {
  // The three leading bytes are the UTF-8 byte order mark; then come <root>, the version tag and
  // the events in the order given.
  std::string s = "\xEF\xBB\xBF<root>\r\n<version>" + version + "</version>\r\n";
  for (const auto& e : events) s += e;
  return s + "</root>\r\n";
}

// 2004-03-15 12:00:00 and the times around it, as Unix time without time-zone conversion.
constexpr std::uint32_t k1100 = 1079348400, k1200 = 1079352000, k120005 = 1079352005,
                        k1210 = 1079352600, kApril = 1080808200;

// One table row; Id 0 means the right row number.
IcqMessage Row(std::string userId, int folderId, std::string time, std::string text,
               bool deleted = false, std::int64_t id = 0) {
  // Fills the fields one by one; the strings are taken by value and moved in.
  IcqMessage m;
  m.Id = id;
  m.UserId = std::move(userId);
  m.FolderId = folderId;
  m.Time = std::move(time);
  m.Text = std::move(text);
  m.Deleted = deleted;
  return m;
}

// Five rows: two of contact 555 out of time order, one of 777 with windows-1250 text, a deleted
// row and a row with an unknown FOLDERID (converted as sent, with a warning).
std::vector<IcqMessage> SampleRows() {
  // The rows are numbered 1 to 5 in the order listed, which is how messages name them: the
  // folder-9 row is row '5'. Four are converted, the deleted one being read but not added: three
  // into 555's month file and one into 777's. As the expected files show, folder 4 becomes an
  // outgoing message (incoming No) and folder 5 an incoming one.
  return {Row("555", 5, "2004031512:00:05.250", "Second"),
          Row("555", 4, "2004031512:00:00.000", "First <b> & co"),
          Row("777", 5, "2004040108:30:00.000", "Ahoj, jak se m\xE1\x9A"),
          Row("555", 5, "2004031513:00:00.000", "Deleted", true),
          Row("555", 9, "2004031512:10:00.000", "Odd folder")};
}

// The 555 month file expected from SampleRows: events in time order though the rows are not
// (k1200, then k120005 = k1200 + 5, then k1210 = k1200 + 600), text XML-escaped, the milliseconds
// of the table time dropped, the deleted row absent, the folder-9 row outgoing. Newly made files
// carry version 0x00140020.
const std::string k555Xml = XmlFile(
    "0x00140020", {XmlEvent(0, false, k1200, "First &lt;b&gt; &amp; co"),
                   XmlEvent(0, true, k120005, "Second"), XmlEvent(0, false, k1210, "Odd folder")});
// The 777 month file: the row's windows-1250 text is expected here as UTF-8 bytes.
const std::string k777Xml =
    XmlFile("0x00140020", {XmlEvent(0, true, kApril, "Ahoj, jak se m\xC3\xA1\xC5\xA1")});

// ---------------------------------------------------------------- DBF to XML

TEST_F(CliTest, ConvertDbfXmlWritesNewFilesAndASecondRunChangesNothing) {
  // The table name holds the owner number 12345678 and output goes below a folder of that number;
  // Messages42.dbf and Messages1.dbf later give 42/ and 1/ the same way.
  const std::string table = WriteTable("ICQ/12345678/Messages12345678.dbf", SampleRows());
  const std::string target = Folder("xml");

  // The target is given relatively, yet the messages show the full path Folder returned, so the
  // program is expected to resolve it before printing.
  CliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", "../xml"});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  // Each entry is a level and a text split by a tab. 5 rows are read but 4 added because the
  // deleted row is dropped; "2/2" is files written out of files to write. The final empty entry
  // follows the output's last line end.
  const std::vector<std::string> expected{
      "Information\tReading '" + table + "'.",
      "Information\tReaded '5' messages.",
      "Warning\tBad Message Type ('9') in row '5'.",
      "Information\t'0' files readed from '" + target + "12345678/'.",
      "Information\tAdded '4' messages",
      "Information\tWriting 2/2 xml files to " + target + "12345678/",
      "Information\tDone",
      ""};
  EXPECT_EQ(r.Messages, expected);
  // Files are named <contact>/<contact>-<yymm>.xml from the message time: 2004-03 gives 555-0304,
  // 2004-04 gives 777-0404.
  EXPECT_EQ(Names("xml"),
            (std::vector<std::string>{"12345678/555/555-0304.xml", "12345678/777/777-0404.xml"}));
  EXPECT_EQ(ReadAll(target + "12345678/555/555-0304.xml"), k555Xml);
  EXPECT_EQ(ReadAll(target + "12345678/777/777-0404.xml"), k777Xml);

  // The second run must leave all that Snapshot records as it was, since all four messages are
  // already present: they count as duplicates, nothing is added and 0 of 2 files are written.
  const auto before = Snapshot("xml");
  r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Snapshot("xml"), before);
  EXPECT_NE(
      std::find(r.Messages.begin(), r.Messages.end(), "Warning\t'4' duplicate messages skipped"),
      r.Messages.end());
  EXPECT_NE(std::find(r.Messages.begin(), r.Messages.end(), "Information\tAdded '0' messages"),
            r.Messages.end());
  EXPECT_NE(std::find(r.Messages.begin(), r.Messages.end(),
                      "Information\tWriting 0/2 xml files to " + target + "12345678/"),
            r.Messages.end());
}

TEST_F(CliTest, ConvertDbfXmlMergesIntoAnExistingMonthFile) {
  const std::string table = WriteTable("ICQ/12345678/Messages12345678.dbf", SampleRows());
  const std::string target = Folder("xml");
  // The month file exists beforehand with an hour-earlier message (k1100 = k1200 - 3600) and a
  // copy of the first row's message, under another version.
  dir.write("xml/12345678/555/555-0304.xml",
            XmlFile("0x00000007", {XmlEvent(1, true, k1100, "Earlier"),
                                   XmlEvent(0, false, k1200, "First &lt;b&gt; &amp; co")}));

  const CliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  // The existing version 0x00000007 is kept, not replaced by 0x00140020; the earlier message stays
  // first and the new ones follow in time order.
  EXPECT_EQ(ReadAll(target + "12345678/555/555-0304.xml"),
            XmlFile("0x00000007", {XmlEvent(1, true, k1100, "Earlier"),
                                   XmlEvent(0, false, k1200, "First &lt;b&gt; &amp; co"),
                                   XmlEvent(0, true, k120005, "Second"),
                                   XmlEvent(0, false, k1210, "Odd folder")}));
  EXPECT_EQ(ReadAll(target + "12345678/777/777-0404.xml"), k777Xml);
  // Entries 3 to 5: the first three are the reading line, the row count and the folder-9 warning.
  // The one existing file is read, its copy of "First" is skipped, and Second, Odd folder and the
  // 777 message make three added.
  const std::vector<std::string> summary(r.Messages.begin() + 3, r.Messages.begin() + 6);
  EXPECT_EQ(summary,
            (std::vector<std::string>{
                "Information\t'1' files readed from '" + target + "12345678/'.",
                "Warning\t'1' duplicate messages skipped", "Information\tAdded '3' messages"}));
}

// Rows that cannot be placed in time are reported and left out; other oddities are converted.
TEST_F(CliTest, ConvertDbfXmlKeepsBadRowsWithTheirWarningsAndErrors) {
  // A month 13, a time of twenty tabs, and a user id with a trailing space whose Id 9 is not its
  // row number 3. Only the first two cannot be placed in time; the third is converted under
  // contact 555 and owner 42 from the table name.
  const std::vector<IcqMessage> rows{Row("555", 4, "2004130112:00:00.000", "Month 13"),
                                     Row("555", 4, std::string(20, '\t'), "Tabs only"),
                                     Row("555 ", 4, "2004031512:00:00.000", "Bad id", false, 9)};
  const std::string table = WriteTable("ICQ/Messages42.dbf", rows);
  const std::string target = Folder("xml");

  const CliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;  // the date error is an error
  // ASSERT, not EXPECT, so the indexing below is never reached with fewer than six entries.
  ASSERT_GE(r.Messages.size(), 6u);
  // Only the frame of this line is checked; the month-13 value quoted inside is left open. The
  // month-13 row gets an Error line and the tab row only a Warning, yet both count in the closing
  // error line.
  EXPECT_TRUE(r.Messages[2].starts_with("Error\tBad Time ('")) << r.Messages[2];
  EXPECT_TRUE(r.Messages[2].ends_with("') in row '1'.")) << r.Messages[2];
  EXPECT_EQ(r.Messages[3], "Warning\tBad Time ('" + std::string(20, '\t') + "') in row '2'.");
  EXPECT_EQ(r.Messages[4], "Warning\tBad Id ('9') in row '3'.");
  EXPECT_EQ(r.Messages[5], "Error\t'2' rows without a valid time were not converted.");
  // Only the Bad id row reaches a file, so a single month file exists.
  EXPECT_EQ(Names("xml"), std::vector<std::string>{"42/555/555-0304.xml"});
  EXPECT_EQ(ReadAll(target + "42/555/555-0304.xml"),
            XmlFile("0x00140020", {XmlEvent(0, false, k1200, "Bad id")}));
}

// A table lacking columns is no message table: a usage error, and nothing is created.
TEST_F(CliTest, ATableLackingColumnsIsReportedAndNothingIsWritten) {
  // The ICQ columns less EXTID and ALL2.
  std::vector<DbfField> fields;
  // Keeps every ICQ message column except the two left out, in their order, so the record values
  // below line up with them.
  for (const DbfField& f : IcqMessageFields())
    if (f.Name != "EXTID" && f.Name != "ALL2") fields.push_back(f);
  DbfWriter writer(fields);
  // One value per remaining column in their order; the last is the memo text made by
  // IcqMessageRecord.
  writer.AddRecord(
      {"1", "555", "x", "4", "{0}", "2004031512:00:00.000", "F", IcqMessageRecord("Hello")});
  // The table's folder must exist before writer.Write puts the file there; out is made so it can
  // be checked to stay empty.
  Folder("ICQ");
  const std::string table = writer.Write(Path("ICQ/Messages1.dbf"));
  Folder("out");

  // Both converting commands must fail the same way; each const std::string is built from a
  // literal of the list.
  for (const std::string command : {"convert-dbf-xml", "convert-dbf-qip"}) {
    const CliResult r = Run({command, "--dbf", table, "--target", Path("out")});
    // Exit code 2 and nothing on standard output: the table is turned down before any run, and the
    // one stderr line names the lacking columns in the order EXTID, ALL2.
    EXPECT_EQ(r.Code, 2) << command << r.Out << r.Err;
    EXPECT_EQ(r.Out, "") << command;
    EXPECT_EQ(r.Err, "parlovex-cli: table file '" + table +
                         "' is no ICQ message table: it lacks the columns EXTID, ALL2. Try "
                         "'parlovex-cli --help'.\n")
        << command;
    EXPECT_TRUE(fs::is_empty(Path("out"))) << command;
  }
}

// ---------------------------------------------------------------- DBF to QIP

TEST_F(CliTest, ConvertDbfQipUsesTheContactListAndMergesIntoTargetFiles) {
  // QIP output is one <contact>.txt per contact directly in the target, with no owner or month
  // folders.
  const std::string table = WriteTable("ICQ/12345678/Messages12345678.dbf", SampleRows());
  // A semicolon-separated list named after the owner number; with --contact-list auto,
  // 12345678.clb is expected to be chosen over 99.clb, so the 99.clb name never shows up.
  dir.write("Contact List/12345678.clb", "# group;number;name\r\nFriends;555;Alice;\r\n");
  dir.write("Contact List/99.clb", "Other;555;Wrong;\r\n");  // another owner's list
  const std::string target = Folder("qip");
  // The target file holds the first row's message and an older one, out of time order.
  dir.write("qip/555.txt", QipBlock(false, "Me", "12:00:00 15/03/2004", "First <b> & co") +
                               QipBlock(true, "Alice", "11:00:00 15/03/2004", "Earlier"));

  CliResult r = Run({"convert-dbf-qip", "--dbf", table, "--target", target, "--user-name", "Me",
                     "--contact-list", "auto"});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  // The table is read first: its code page is the contact list's.
  ASSERT_GE(r.Messages.size(), 3u);
  // Entry 2, after the table's reading and row-count lines, names the list that auto chose.
  EXPECT_EQ(r.Messages[2], "Information\tReading contact list in file '" +
                               Path("Contact List/12345678.clb") + "'.");
  // The file is rewritten in time order with the older message first; incoming messages take the
  // list's name, outgoing ones the --user-name value, and "First" is not repeated.
  EXPECT_EQ(ReadAll(target + "555.txt"),
            QipBlock(true, "Alice", "11:00:00 15/03/2004", "Earlier") +
                QipBlock(false, "Me", "12:00:00 15/03/2004", "First <b> & co") +
                QipBlock(true, "Alice", "12:00:05 15/03/2004", "Second") +
                QipBlock(false, "Me", "12:10:00 15/03/2004", "Odd folder"));
  // 777 is not in the list, so its number is the sender name; the windows-1250 bytes are kept as
  // they are. Row time "2004040108:30:00.000" becomes "08:30:00 1/04/2004": no leading zero for
  // the day, one for the month.
  EXPECT_EQ(ReadAll(target + "777.txt"),
            QipBlock(true, "777", "08:30:00 1/04/2004", "Ahoj, jak se m\xE1\x9A"));
  // The last six entries; unlike XML, the write line carries a single count, "2 txt files".
  const std::vector<std::string> tail(r.Messages.end() - 6, r.Messages.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "Information\t'1' files readed from '" + target + "'.",
                      "Warning\t'1' duplicate messages skipped", "Information\tAdded '3' messages",
                      "Information\tWriting 2 txt files to " + target, "Information\tDone", ""}));

  // The list is now named explicitly, and the files must stay exactly as they are: two target
  // files are read and all four messages are duplicates.
  const auto before = Snapshot("qip");
  r = Run({"convert-dbf-qip", "--dbf", table, "--target", target, "--user-name", "Me",
           "--contact-list", Path("Contact List/12345678.clb")});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Snapshot("qip"), before);
  // The three summary lines just before the write line, Done and the final empty entry.
  const std::vector<std::string> summary(r.Messages.end() - 6, r.Messages.end() - 3);
  EXPECT_EQ(summary,
            (std::vector<std::string>{"Information\t'2' files readed from '" + target + "'.",
                                      "Warning\t'4' duplicate messages skipped",
                                      "Information\tAdded '0' messages"}));
}

// ---------------------------------------------------------------- XML merge

TEST_F(CliTest, MergeXmlMergesCopiesAndReportsBadFiles) {
  // Both folders end in a slash, which the expected message paths rely on.
  const std::string source = Folder("src"), target = Folder("dst");
  // Merged: the target is out of time order.
  dir.write("src/555/555-0304.xml", XmlFile("0x00140020", {XmlEvent(0, false, k1200, "A"),
                                                           XmlEvent(0, true, k120005, "B")}));
  // The target lists B before Early, an earlier time (k120005 - k1100 = 3605 seconds), so reading
  // it gives the time-order warning.
  dir.write("dst/555/555-0304.xml", XmlFile("0x00000003", {XmlEvent(0, true, k120005, "B"),
                                                           XmlEvent(0, true, k1100, "Early")}));
  // An unknown tag in a history file: reported, and its messages merged all the same.
  dir.write("src/666/666-0304.xml",
            XmlFile("0x00140020", {"<event>\r\n<foo>1</foo>\r\n\t<type>0</type>\r\n\t<incoming>Yes"
                                   "</incoming>\r\n\t<time>" +
                                   std::to_string(k120005) +
                                   "</time>\r\n\t<text>B\r\n"
                                   "</text>\r\n</event>\r\n"}));
  // Extension in capitals: merged like any other.
  dir.write("src/777/777-0404.XML", XmlFile("0x00140020", {XmlEvent(0, true, kApril, "New")}));
  // The same name on both sides, in capitals; both messages share the time kApril.
  dir.write("dst/777/777-0404.XML", XmlFile("0x00140020", {XmlEvent(0, true, kApril, "Old")}));
  // Only in the source, in a layout of its own: copied byte for byte.
  const std::string odd = "<root version=\"2\">\n<event><type>2</type><time>5</time></event>\n";
  // Only in the source and not in the event layout written here.
  dir.write("src/888/888-0404.xml", odd);
  dir.write("src/notes.txt", "not history");
  const std::string untouched = XmlFile("0x00140020", {XmlEvent(0, true, 7, "Mine")});
  dir.write("dst/999/999-0404.xml", untouched);

  // Relative paths again; the messages must show the full paths in source and target.
  CliResult r = Run({"merge-xml", "--source", "../src", "--target", "../dst"});
  // The unknown tag is an error, so the exit code is 1 though every merge goes through.
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  // has holds r by reference, so once r is assigned the second run's result the same has checks
  // that run's messages.
  const auto has = [&r](const std::string& line) {
    return std::find(r.Messages.begin(), r.Messages.end(), line) != r.Messages.end();
  };
  EXPECT_TRUE(has("Error\tUnknown tag 'foo' if file '" + source + "666/666-0304.xml'."));
  EXPECT_TRUE(has("Warning\tXML time not organised in file '" + target + "555/555-0304.xml'."));
  // Only 888 is copied: 666 is also only in the source but is written from what was read, and
  // notes.txt is not copied at all.
  EXPECT_TRUE(has("Information\t'1' files copied."));
  // Target files read are 555 and 777, those with a source counterpart; 999 is never touched.
  // Added are A, the B of 666 and New; the B of 555 is the duplicate; 555, 666 and 777 make three
  // written.
  EXPECT_TRUE(has("Information\t'2' files readed from '" + target + "'."));
  EXPECT_TRUE(has("Warning\t'1' duplicate messages skipped"));
  EXPECT_TRUE(has("Information\tAdded '3' messages"));
  EXPECT_TRUE(has("Information\tWriting 3/3 xml files to " + target));

  // The merged target is written in time order; "B" is a duplicate.
  EXPECT_EQ(
      ReadAll(target + "555/555-0304.xml"),
      XmlFile("0x00000003", {XmlEvent(0, true, k1100, "Early"), XmlEvent(0, false, k1200, "A"),
                             XmlEvent(0, true, k120005, "B")}));
  // With equal times the target's message stays first, the source's follows.
  EXPECT_EQ(
      ReadAll(target + "777/777-0404.XML"),
      XmlFile("0x00140020", {XmlEvent(0, true, kApril, "Old"), XmlEvent(0, true, kApril, "New")}));
  // Copied byte for byte, LF line ends and all.
  EXPECT_EQ(ReadAll(target + "888/888-0404.xml"), odd);
  EXPECT_EQ(ReadAll(target + "999/999-0404.xml"), untouched);
  // A non-history file of the source is not carried over.
  EXPECT_FALSE(fs::exists(target + "notes.txt"));
  // Not copied as it stands: written from what was read of it.
  EXPECT_EQ(ReadAll(target + "666/666-0304.xml"),
            XmlFile("0x00140020", {XmlEvent(0, true, k120005, "B")}));

  // Every source history file now has a target counterpart, so nothing is copied and nothing
  // added; the exit code is not checked, as 666 still holds the unknown tag.
  const auto before = Snapshot("dst");
  r = Run({"merge-xml", "--source", source, "--target", target});
  EXPECT_EQ(Snapshot("dst"), before);
  EXPECT_TRUE(has("Information\t'0' files copied."));
  EXPECT_TRUE(has("Information\tAdded '0' messages"));
}

TEST_F(CliTest, MergeXmlReportsARejectedNumberAndKeepsTheFileAsABackup) {
  const std::string source = Folder("src"), target = Folder("dst");
  // A source message at time 10.
  dir.write("src/5/5-0304.xml", XmlFile("0x00140020", {XmlEvent(0, true, 10, "x")}));
  const std::string bad = "<root>\r\n<event>\r\n<time>abc</time>\r\n</event>\r\n</root>\r\n";
  dir.write("dst/5/5-0304.xml", bad);

  const CliResult r = Run({"merge-xml", "--source", source, "--target", target});
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  // The bad number is an error of that one file and must not stop the whole run.
  EXPECT_EQ(r.Err.find("parlovex-cli: run aborted: "), std::string::npos) << r.Err;
  EXPECT_NE(std::find(r.Messages.begin(), r.Messages.end(),
                      "Error\t'" + target +
                          "5/5-0304.xml', line '3': expected a number from '0' to "
                          "'9223372036854775807' in tag 'time', found 'abc'."),
            r.Messages.end())
      << r.Out;
  // The event whose time did not read is no message; the file is kept before it is replaced.
  EXPECT_EQ(ReadAll(target + "5/5-0304.xml.bak"), bad);
  // bad had no version tag, so the new file carries 0x00000000; only the source message remains,
  // as the event with the bad time is dropped.
  EXPECT_EQ(ReadAll(target + "5/5-0304.xml"), XmlFile("0x00000000", {XmlEvent(0, true, 10, "x")}));
}

// ---------------------------------------------------------------- QIP merge

TEST_F(CliTest, MergeQipUnitesFilesAndNamesContacts) {
  const std::string source = Folder("src"), target = Folder("dst");
  // An incoming message under the number 123 and an outgoing Hello under another sender name.
  dir.write("src/123.txt", QipBlock(true, "123", "10:00:00 1/02/2005", "Hi") +
                               QipBlock(false, "Someone", "10:01:00 1/02/2005", "Hello"));
  // The same Hello at the same time under a third name, plus an older incoming message.
  dir.write("dst/123.txt", QipBlock(false, "Old", "10:01:00 1/02/2005", "Hello") +
                               QipBlock(true, "123", "09:00:00 1/02/2005", "Before"));
  // A file whose name is no number keeps its own file; contact 0 gets only 0.txt.
  dir.write("src/notes.txt", QipBlock(true, "x", "08:00:00 3/02/2005", "Note"));
  dir.write("src/0.txt", QipBlock(true, "x", "07:00:00 3/02/2005", "Zero"));
  dir.write("src/readme.md", "ignored");
  // Comma-separated, at the top of the test folder: group, number, name.
  dir.write("list.csv", "g,123,Bob,\r\n");

  // Given as "../list.csv", yet the message shows Path("list.csv").
  CliResult r =
      Run({"merge-qip", "--source", source, "--target", target, "--contact-list", "../list.csv"});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  // merge-qip prints no count of files read. Hi, Note and Zero are added; Hello is the duplicate;
  // 123, 0 and notes make three files; readme.md is passed over.
  EXPECT_EQ(r.Messages,
            (std::vector<std::string>{
                "Information\tReading contact list in file '" + Path("list.csv") + "'.",
                "Warning\t'1' duplicate messages skipped", "Information\tAdded '3' messages",
                "Information\tWriting 3 txt files to " + target, "Information\tDone", ""}));
  // The contact list renames the contact's messages; the target's own header of "Hello" stays.
  EXPECT_EQ(ReadAll(target + "123.txt"), QipBlock(true, "Bob", "09:00:00 1/02/2005", "Before") +
                                             QipBlock(true, "Bob", "10:00:00 1/02/2005", "Hi") +
                                             QipBlock(false, "Old", "10:01:00 1/02/2005", "Hello"));
  // Without a name from the contact list, messages keep the names they had.
  EXPECT_EQ(ReadAll(target + "0.txt"), QipBlock(true, "x", "07:00:00 3/02/2005", "Zero"));
  // notes.txt keeps its own file with its message.
  EXPECT_EQ(ReadAll(target + "notes.txt"), QipBlock(true, "x", "08:00:00 3/02/2005", "Note"));
  // The target holds just the three txt files.
  EXPECT_EQ(Names("dst"), (std::vector<std::string>{"0.txt", "123.txt", "notes.txt"}));

  // The repeat, with the list by full path, must leave the target as it is.
  const auto before = Snapshot("dst");
  r = Run(
      {"merge-qip", "--source", source, "--target", target, "--contact-list", Path("list.csv")});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Snapshot("dst"), before);
}

// ---------------------------------------------------------------- command line

TEST_F(CliTest, UsageErrorsHelpAndVersion) {
  // Folder("out") makes the target exist, so the convert case is meant to fail only on
  // --user-name.
  const std::string table = WriteTable("Messages1.dbf", SampleRows());
  Folder("out");
  // Arguments, expected exit code, and a fragment stderr must contain when the code is 2.
  struct Case {
    std::vector<std::string> Args;
    int Code;
    std::string Err;
  };
  // auto is accepted by convert-dbf-qip above but must be turned down by merge-qip; the charset
  // error spells out every accepted name.
  const std::vector<Case> cases{
      {{}, 2, "no command given"},
      {{"convert"}, 2, "unknown command 'convert'"},
      {{"merge-xml", "--source", "."}, 2, "missing --target DIR"},
      {{"merge-xml", "--source", "missing", "--target", "."}, 2, "not found"},
      {{"convert-dbf-xml", "--dbf", table, "--target", "../out", "--user-name", "x"},
       2,
       "does not apply"},
      {{"convert-dbf-xml", "--dbf", table, "--target"}, 2, "needs a value"},
      {{"merge-qip", "--source", ".", "--target", ".", "--contact-list", "auto"}, 2, "auto"},
      {{"merge-xml", "--source", ".", "--target", ".", "--log-level", "loud"}, 2, "log level"},
      {{"merge-xml", "--bogus"}, 2, "unknown option '--bogus'"},
      {{"merge-xml", "--source", ".", "--target", ".", "--charset", "cp999"},
       2,
       "unknown charset 'cp999'; accepted: windows-1250, windows-1251, windows-1252, "
       "windows-1253, windows-1254, windows-1257, IBM852, IBM866, ISO-8859-2, KOI8-R, KOI8-U"},
      {{"merge-qip", "--source", ".", "--target", ".", "--qip-encoding", "utf-16"},
       2,
       "unknown QIP encoding 'utf-16'"},
      {{"merge-xml", "--source", ".", "--target", ".", "--qip-encoding", "utf-8"},
       2,
       "does not apply"},
      {{"--help"}, 0, ""},
      {{"--version"}, 0, ""},
  };
  for (const Case& c : cases) {
    const CliResult r = Run(c.Args);
    EXPECT_EQ(r.Code, c.Code) << r.Err;
    // A usage error is exactly one stderr line holding the fragment, with stdout empty; --help and
    // --version only need exit code 0 here.
    if (c.Code == 2) {
      EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
      EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
      EXPECT_TRUE(r.Out.empty());
    }
  }
  // Each check starts its own run and searches its standard output.
  EXPECT_NE(Run({"--help"}).Out.find("convert-dbf-qip --dbf FILE --target DIR"), std::string::npos);
  // PARLOVEX_PROJECT_VERSION comes from the build, so this follows the project's version.
  EXPECT_NE(Run({"--version"}).Out.find(PARLOVEX_PROJECT_VERSION), std::string::npos);
  EXPECT_NE(Run({"--help"}).Out.find("--charset NAME"), std::string::npos);
  EXPECT_NE(Run({"--help"}).Out.find("--qip-encoding ENC"), std::string::npos);
}

TEST_F(CliTest, CharsetAndQipEncodingReachTheRun) {
  // "Привет" in windows-1251, read with --charset and written as UTF-8 with its mark.
  const std::string table = WriteTable(
      "Messages1.dbf", {Row("555", 5, "2004031512:00:00.000", "\xCF\xF0\xE8\xE2\xE5\xF2")});
  const std::string target = Folder("qip");
  // The = form, the name CP1251 rather than windows-1251 and UTF-8 in capitals must all be
  // accepted.
  const CliResult r = Run({"convert-dbf-qip", "--dbf", table, "--target", target,
                           "--charset=CP1251", "--qip-encoding", "UTF-8"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  // UTF-8 output starts with the byte order mark; with no contact list the sender is 555, and
  // folder 5 makes the message incoming.
  EXPECT_EQ(ReadAll(target + "555.txt"),
            "\xEF\xBB\xBF" + QipBlock(true, "555", "12:00:00 15/03/2004", "Привет"));
}

TEST_F(CliTest, QuietAndLogLevelFilterThePrintedMessages) {
  const std::string table = WriteTable("Messages1.dbf", SampleRows());
  const std::string target = Folder("out");
  // --quiet leaves standard output empty.
  CliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", target, "--quiet"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_TRUE(r.Out.empty()) << r.Out;
  // Removing the owner folder makes the next run write anew; otherwise its duplicate warning would
  // join the single line expected below.
  fs::remove_all(target + "1");
  r = Run({"convert-dbf-xml", "--dbf", table, "--target", target, "--log-level", "warning"});
  // Only the folder-9 warning remains: no Information lines and no final empty entry.
  EXPECT_EQ(r.Messages, (std::vector<std::string>{"Warning\tBad Message Type ('9') in row '5'."}));
}

// ---------------------------------------------------------------- existing history stays safe

std::size_t CountOf(const std::string& text, const std::string& part) {
  // Counts overlapping hits too, since each search restarts one character past the last: "aaa"
  // holds "aa" twice. Callers pass non-empty tags only.
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Whole-line match against the printed messages.
bool HasLine(const CliResult& r, const std::string& line) {
  return std::find(r.Messages.begin(), r.Messages.end(), line) != r.Messages.end();
}

// True if any message starts with start.
bool HasLineStarting(const CliResult& r, const std::string& start) {
  return std::any_of(r.Messages.begin(), r.Messages.end(),
                     [&start](const std::string& l) { return l.starts_with(start); });
}

TEST_F(CliTest, ATableWithoutItsMemoFileIsAnErrorAndWritesNothing) {
  const std::string table = WriteTable("ICQ/12345678/Messages12345678.dbf", SampleRows());
  // The table's memo file sits next to it with the .fpt extension, as this removal and the
  // cut-memo test show.
  fs::remove(Path("ICQ/12345678/Messages12345678.fpt"));
  const std::string target = Folder("xml");
  // Existing XML and QIP targets that must come through untouched.
  dir.write("xml/12345678/555/555-0304.xml", k555Xml);
  dir.write("qip/555.txt", QipBlock(true, "Alice", "11:00:00 15/03/2004", "Earlier"));
  const auto xmlBefore = Snapshot("xml");
  const auto qipBefore = Snapshot("qip");

  // Told before the run, as a usage error.
  const std::string error = "parlovex-cli: memo file '" +
                            Path("ICQ/12345678/Messages12345678.fpt") + "' of table file '" +
                            table + "' not found. Try 'parlovex-cli --help'.\n";
  // Two rounds show a failed run leaves nothing that changes the next one.
  for (int round = 0; round < 2; ++round) {
    // Even with --quiet the usage error reaches stderr with code 2.
    CliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", target, "--quiet"});
    EXPECT_EQ(r.Code, 2) << r.Out << r.Err;
    EXPECT_EQ(r.Err, error);
    r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, error);
    EXPECT_EQ(Snapshot("xml"), xmlBefore);
    // QIP conversion fails the same way; qip was made by dir.write above.
    r = Run({"convert-dbf-qip", "--dbf", table, "--target", Path("qip")});
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(Snapshot("qip"), qipBefore);
  }
}

TEST_F(CliTest, RowsWhoseMemoIsCutOffAreNotConvertedAsBlankMessages) {
  const std::string table = WriteTable("ICQ/Messages1.dbf", SampleRows());
  const std::string memo = Path("ICQ/Messages1.fpt");
  const std::string whole = ReadAll(memo);
  // Half the memo size, rounded down, so part of the memo text is missing.
  fs::resize_file(memo, whole.size() / 2);
  const std::string target = Folder("xml");

  CliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  EXPECT_TRUE(HasLineStarting(r, "Error\tBad memo in row '")) << r.Out;
  // In every written file event and text tags must match, so no message was written without its
  // text.
  std::size_t events = 0;
  for (const auto& [name, state] : Snapshot("xml")) {
    // Every message written has its text: none became a blank twin.
    EXPECT_EQ(CountOf(state.Bytes, "<event>"), CountOf(state.Bytes, "<text>")) << name;
    events += CountOf(state.Bytes, "<event>");
  }
  // Of the four messages SampleRows yields, some but not all must be written: the rows before the
  // cut still convert, the cut ones are left out.
  EXPECT_GT(events, 0u);
  EXPECT_LT(events, 4u);

  // Once the whole memo file is back, the rest comes in and nothing is there twice.
  const auto before = Snapshot("xml");
  // A repeat with the memo still cut writes nothing new.
  r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
  EXPECT_EQ(Snapshot("xml"), before);
  // The whole memo goes back; the temporary stream is flushed and closed at the end of the
  // statement.
  std::ofstream(memo, std::ios::binary | std::ios::trunc) << whole;
  // The files must now equal a clean first run's: rows left out before are added, those already
  // written are not repeated.
  r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_EQ(ReadAll(target + "1/555/555-0304.xml"), k555Xml);
  EXPECT_EQ(ReadAll(target + "1/777/777-0404.xml"), k777Xml);
}

TEST_F(CliTest, QipFilesKeepTheSenderNamesTheyHave) {
  const std::string table = WriteTable("ICQ/12345678/Messages12345678.dbf", SampleRows());
  const std::string target = Folder("qip");
  // Everything of the table is already there, under names of the user's choosing (windows-1250).
  dir.write("qip/555.txt", QipBlock(false, "Honza", "12:00:00 15/03/2004", "First <b> & co") +
                               QipBlock(true, "Jani\xE8ka", "12:00:05 15/03/2004", "Second") +
                               QipBlock(false, "Honza", "12:10:00 15/03/2004", "Odd folder"));
  // 777's file under a sender name of the user's choosing.
  dir.write("qip/777.txt", QipBlock(true, "Petr", "08:30:00 1/04/2004", "Ahoj, jak se m\xE1\x9A"));
  const auto before = Snapshot("qip");
  // Every message is already present, so conversion with --user-name adds nothing and renames
  // nothing, in either round.
  for (int round = 0; round < 2; ++round) {
    const CliResult r =
        Run({"convert-dbf-qip", "--dbf", table, "--target", target, "--user-name", "Me"});
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_TRUE(HasLine(r, "Information\tAdded '0' messages"));
    EXPECT_EQ(Snapshot("qip"), before);
  }

  // A merge with other names keeps the target's names; a contact list renames the contact.
  dir.write("src/555.txt", QipBlock(false, "Someone", "12:10:00 15/03/2004", "Odd folder") +
                               QipBlock(true, "X", "13:00:00 15/03/2004", "New"));
  // No list: target names stay, Odd folder counts as duplicate despite the name Someone, and New
  // is added under X.
  CliResult r = Run({"merge-qip", "--source", Path("src"), "--target", target});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_EQ(ReadAll(target + "555.txt"),
            QipBlock(false, "Honza", "12:00:00 15/03/2004", "First <b> & co") +
                QipBlock(true, "Jani\xE8ka", "12:00:05 15/03/2004", "Second") +
                QipBlock(false, "Honza", "12:10:00 15/03/2004", "Odd folder") +
                QipBlock(true, "X", "13:00:00 15/03/2004", "New"));
  // A list naming contact 555.
  dir.write("list.csv", "g,555,Jana,\r\n");
  r = Run({"merge-qip", "--source", Path("src"), "--target", target, "--contact-list",
           Path("list.csv")});
  // With the list, every incoming message of 555 in the target takes the list's name, even Second,
  // which is not in the source; outgoing ones keep Honza.
  EXPECT_EQ(ReadAll(target + "555.txt"),
            QipBlock(false, "Honza", "12:00:00 15/03/2004", "First <b> & co") +
                QipBlock(true, "Jana", "12:00:05 15/03/2004", "Second") +
                QipBlock(false, "Honza", "12:10:00 15/03/2004", "Odd folder") +
                QipBlock(true, "Jana", "13:00:00 15/03/2004", "New"));
}

TEST_F(CliTest, LineEndsChangedToLfDoNotMakeMessagesNew) {
  const std::string table = WriteTable("ICQ/Messages1.dbf", SampleRows());
  const std::string target = Folder("xml");
  // Drops every CR, so CRLF line ends become LF.
  const auto lf = [](std::string text) {
    std::string out;
    for (char c : text)
      if (c != '\r') out += c;
    return out;
  };
  // The conversion target and the merge source hold LF-only copies; the merge target keeps CRLF.
  dir.write("xml/1/555/555-0304.xml", lf(k555Xml));
  dir.write("xml/1/777/777-0404.xml", lf(k777Xml));
  dir.write("src/555/555-0304.xml", lf(k555Xml));
  Folder("dst");
  dir.write("dst/555/555-0304.xml", k555Xml);
  const auto xmlBefore = Snapshot("xml");
  const auto dstBefore = Snapshot("dst");
  // In both rounds each command must see all messages as present and rewrite nothing.
  for (int round = 0; round < 2; ++round) {
    CliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_TRUE(HasLine(r, "Information\tAdded '0' messages")) << r.Out;
    EXPECT_EQ(Snapshot("xml"), xmlBefore);
    r = Run({"merge-xml", "--source", Path("src"), "--target", Path("dst")});
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_TRUE(HasLine(r, "Information\tAdded '0' messages")) << r.Out;
    EXPECT_EQ(Snapshot("dst"), dstBefore);
  }
}

TEST_F(CliTest, ATargetThatIsNoHistoryIsKeptAsABackupBeforeItIsReplaced) {
  const std::string html = "<html><body>My notes</body></html>\r\n";
  // Binary bytes with zero bytes among them (14 bytes).
  const std::string junk(
      "\x7F"
      "ELF\x02\x01\x01\0\0\0junk",
      14);
  dir.write("src/555/555-0304.xml", k555Xml);
  dir.write("dst/555/555-0304.xml", html);
  dir.write("dst/555/555-0304.xml.bak", "an older backup");
  dir.write("qsrc/555.txt", QipBlock(true, "A", "12:00:05 15/03/2004", "Second"));
  // junk holds all 14 bytes because its length is given; without it the string would end at the
  // first zero byte.
  dir.write("qdst/555.txt", junk);

  // The page's tags give errors and exit 1, yet the merge still happens.
  CliResult r = Run({"merge-xml", "--source", Path("src"), "--target", Path("dst")});
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;  // the page's tags are reported as errors
  // The warning names the replaced file; only its start is checked.
  EXPECT_TRUE(HasLineStarting(r, "Warning\tReplacing '" + Path("dst/") + "555/555-0304.xml'"))
      << r.Out;
  // The page had no version; the messages are all there.
  std::string merged = k555Xml;
  // The 10-character version of k555Xml is swapped for the one the page lacked.
  merged.replace(merged.find("0x00140020"), 10, "0x00000000");
  EXPECT_EQ(ReadAll(Path("dst/555/555-0304.xml")), merged);
  // An older backup already holds .bak, so the page goes to .bak.1 and the older backup stays as
  // it was.
  EXPECT_EQ(ReadAll(Path("dst/555/555-0304.xml.bak")), "an older backup");
  EXPECT_EQ(ReadAll(Path("dst/555/555-0304.xml.bak.1")), html);

  // The binary target gives a warning, not an error: exit 0.
  r = Run({"merge-qip", "--source", Path("qsrc"), "--target", Path("qdst")});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_TRUE(HasLineStarting(r, "Warning\tReplacing '" + Path("qdst/") + "555.txt'")) << r.Out;
  EXPECT_EQ(ReadAll(Path("qdst/555.txt.bak")), junk);
  EXPECT_EQ(ReadAll(Path("qdst/555.txt")), QipBlock(true, "A", "12:00:05 15/03/2004", "Second"));

  // Read cleanly now: the next runs change nothing and make no further backup.
  const auto dst = Snapshot("dst");
  // After replacement both targets read cleanly, so the reruns below must exit 0 and leave them as
  // they are.
  const auto qdst = Snapshot("qdst");
  r = Run({"merge-xml", "--source", Path("src"), "--target", Path("dst")});
  EXPECT_EQ(r.Code, 0) << r.Out;
  r = Run({"merge-qip", "--source", Path("qsrc"), "--target", Path("qdst")});
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_EQ(Snapshot("dst"), dst);
  EXPECT_EQ(Snapshot("qdst"), qdst);
}

TEST_F(CliTest, AMergeIntoAFolderInsideItsSourceNeverCopiesTheTargetIntoItself) {
  dir.write("d/555/555-0304.xml", k555Xml);
  dir.write("d/777/777-0404.xml", k777Xml);
  const std::string target = Folder("d/merged");
  // The run prints exactly one warning starting "Warning\tThe target", and the target's files must
  // not be taken as source files.
  CliResult r = Run({"merge-xml", "--source", Path("d"), "--target", target});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_EQ(
      std::count_if(r.Messages.begin(), r.Messages.end(),
                    [](const std::string& l) { return l.starts_with("Warning\tThe target"); }),
      1);
  const auto before = Snapshot("d");
  // The target gets 555 and 777 once, with nothing nested like merged/merged.
  EXPECT_EQ(Names("d"),
            (std::vector<std::string>{"555/555-0304.xml", "777/777-0404.xml",
                                      "merged/555/555-0304.xml", "merged/777/777-0404.xml"}));
  // The second run copies nothing and the whole source folder, target included, stays as it is.
  r = Run({"merge-xml", "--source", Path("d"), "--target", target});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_TRUE(HasLine(r, "Information\t'0' files copied."));
  EXPECT_EQ(Snapshot("d"), before);
}

TEST_F(CliTest, ControlCharactersAreEscapedOnATerminalAndInTheLog) {
  // A tag whose name clears the screen, in a target file whose name rings the bell; the source
  // adds nothing, so the target stays as it is for the second run.
  dir.write("dst/5\a/5-0304.xml", "<root>\r\n<x\x1B[2J>1</x\x1B[2J>\r\n</root>\r\n");
  // The source adds nothing, so the target stays as it is for the second run.
  dir.write("src/5\a/5-0304.xml", "<root>\r\n</root>\r\n");
  // Runs in work with APPDATA pointing into the test folder so the log lands there, a UTF-8
  // locale, and --no-progress.
  const std::string inner = "cd " + Quote((dir.path() / "work").string()) +
                            " && env APPDATA=" + Quote((dir.path() / "appdata").string()) +
                            " LC_ALL=C.UTF-8 " + Quote(kCli) +
                            " merge-xml --no-progress --source " + Quote(Path("src")) +
                            " --target " + Quote(Path("dst"));
  const std::string typescript = Path("terminal.txt");
  // script -q stays quiet, -e passes on the command's exit status, -c names the command; what the
  // terminal shows goes to typescript, while stdout and stderr go to /dev/null and stdin is empty.
  const std::string cmd =
      "script -qec " + Quote(inner) + " " + Quote(typescript) + " >/dev/null 2>&1 </dev/null";
  // On POSIX std::system returns a wait status, read with WIFEXITED and WEXITSTATUS.
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // Exit 127 from the shell means the command was not found, so the test is skipped.
  if (WEXITSTATUS(status) == 127) GTEST_SKIP() << "script is not available";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string shown = ReadAll(typescript);
  // On a terminal ESC is printed as \x1B and BEL in the folder name as \x07; no raw ESC or BEL
  // reaches the screen.
  EXPECT_NE(shown.find("Unknown tag 'x\\x1B[2J' if file '"), std::string::npos) << shown;
  EXPECT_NE(shown.find("5\\x07/5-0304.xml"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x1B'), std::string::npos);
  EXPECT_EQ(shown.find('\a'), std::string::npos);

  // Into a file the output stays as it is; the log never holds a raw control character.
  const CliResult r = Run({"merge-xml", "--source", Path("src"), "--target", Path("dst")});
  // Output into a file is not escaped: the raw ESC is there.
  EXPECT_NE(r.Out.find("x\x1B[2J"), std::string::npos);
  std::string log;
  // Joins every .log file below appdata; the ASSERT stops the test if none exists, as the checks
  // below would then pass on nothing.
  for (const auto& e : fs::recursive_directory_iterator(dir.path() / "appdata"))
    if (e.path().extension() == ".log") log += ReadAll(e.path());
  ASSERT_FALSE(log.empty());
  // The log writes ESC as \e.
  EXPECT_NE(log.find("Unknown tag 'x\\e[2J'"), std::string::npos);
  // Each byte below 0x20 other than tab, CR and LF, and DEL 0x7F, fails the check.
  for (char c : log)
    EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') ||
                 c == '\x7F')
        << static_cast<int>(c);
}

TEST_F(CliTest, FilesThatCouldNotBeWrittenAreCountedAndTheRunFails) {
  const std::string table = WriteTable("ICQ/Messages1.dbf", SampleRows());
  const std::string target = Folder("xml");
  // A folder where a month file has to go: that file cannot be written.
  Folder("xml/1/555/555-0304.xml");
  dir.write("src/123.txt", QipBlock(true, "123", "10:00:00 1/02/2005", "Hi"));
  dir.write("src/124.txt", QipBlock(true, "124", "10:00:00 1/02/2005", "Hi"));
  // Likewise where 123.txt must go; 124.txt can be written.
  Folder("qdst/123.txt");
  for (int round = 0; round < 2; ++round) {
    CliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
    EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
    const std::vector<std::string> tail(r.Messages.end() - 4, r.Messages.end());
    // The first run writes the other file; after that it is unchanged.
    const std::string written = round == 0 ? "1" : "0";
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "Information\tWriting " + written + "/2 xml files to " + target + "1/",
                        "Error\t'1' files could not be written.", "Information\tDone", ""}));
    EXPECT_EQ(ReadAll(target + "1/777/777-0404.xml"), k777Xml);

    r = Run({"merge-qip", "--source", Path("src"), "--target", Path("qdst")});
    EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
    // 124.txt is written all the same, and the run still exits 1.
    const std::vector<std::string> qipTail(r.Messages.end() - 3, r.Messages.end());
    EXPECT_EQ(qipTail, (std::vector<std::string>{"Error\t'1' files could not be written.",
                                                 "Information\tDone", ""}));
    EXPECT_EQ(ReadAll(Path("qdst/124.txt")), QipBlock(true, "124", "10:00:00 1/02/2005", "Hi"));
  }
}

// A history file the user made read-only would gain a message in both merges: it keeps its
// bytes and mode, the error names it, it counts as not written, and a second run does the same.
TEST_F(CliTest, AWriteProtectedHistoryFileIsLeftAsItIs) {
  const std::string oldXml = XmlFile("0x00140020", {XmlEvent(0, true, k1100, "Old")});
  dir.write("xsrc/555/555-0304.xml", XmlFile("0x00140020", {XmlEvent(0, false, k1200, "New")}));
  dir.write("xdst/555/555-0304.xml", oldXml);
  const std::string oldQip = QipBlock(true, "123", "09:00:00 1/02/2005", "Old");
  dir.write("qsrc/123.txt", QipBlock(true, "123", "10:00:00 1/02/2005", "New"));
  dir.write("qdst/123.txt", oldQip);
  struct TCase {
    std::vector<std::string> Args;
    std::string File;
    std::string Old;
  };
  const std::vector<TCase> cases{{{"merge-xml", "--source", Path("xsrc"), "--target", Path("xdst")},
                                  Path("xdst/555/555-0304.xml"),
                                  oldXml},
                                 {{"merge-qip", "--source", Path("qsrc"), "--target", Path("qdst")},
                                  Path("qdst/123.txt"),
                                  oldQip}};
  for (const TCase& c : cases) {
    // Failures in the loop name the command.
    SCOPED_TRACE(c.Args[0]);
    // Read-only for owner, group and others.
    fs::permissions(c.File, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (int round = 0; round < 2; ++round) {
      const CliResult r = Run(c.Args);
      EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
      // stderr names the file and says it is left as it is.
      EXPECT_NE(r.Err.find("Cannot write '" + c.File +
                           "': the file is write-protected; it is left as it is."),
                std::string::npos)
          << r.Err;
      EXPECT_NE(
          std::find(r.Messages.begin(), r.Messages.end(), "Error\t'1' files could not be written."),
          r.Messages.end());
      EXPECT_EQ(ReadAll(c.File), c.Old);
      // Masked with perms::all so only the permission bits are compared.
      EXPECT_EQ(fs::status(c.File).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
  }
}

TEST_F(CliTest, StaleTemporariesOfAKilledRunAreRemovedBeforeWriting) {
  const std::string table = WriteTable("ICQ/Messages1.dbf", SampleRows());
  const std::string target = Folder("xml");
  // A day before now, and an hour after it, later than the run's start.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
  // Name and whether it must survive. Removed are ".~<name>.<six letters or digits>" files older
  // than the run: ".~555-0304.xml.Ab3dE9", a day old, goes; ".~555-0404.xml.Zz9Zz9", dated in the
  // future, stays; ".~x.abc12" has only five characters after the dot and stays.
  const std::map<std::string, bool> files{
      {"xml/1/555/.~555-0304.xml.Ab3dE9", false},  // left by a killed write: removed
      {"xml/1/.~notes.txt.q1w2e3", false},
      {"xml/1/555/.~555-0404.xml.Zz9Zz9", true},  // written after the run began: kept
      {"xml/1/.~mine", true},                     // not our pattern
      {"xml/1/.hidden.abc123", true},
      {"xml/1/555/.~x.abc12", true}};
  for (const auto& [name, kept] : files) {
    dir.write(name, "partial");
    // Only the one name holding 0404 gets the later time; all others the old one.
    fs::last_write_time(Path(name), name.find("0404") != std::string::npos ? later : old);
  }
  // Given to the run as TMPDIR, so its temporary folder can be checked to be gone.
  Folder("tmp");
  for (int round = 0; round < 2; ++round) {
    // The second argument adds environment entries for the run.
    const CliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", target},
                            "USERNAME=tester TMPDIR=" + Quote(Path("tmp")));
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    // In both rounds the removed names stay gone and the kept ones stay.
    for (const auto& [name, kept] : files) EXPECT_EQ(fs::exists(Path(name)), kept) << name;
    EXPECT_EQ(ReadAll(target + "1/555/555-0304.xml"), k555Xml);
    // The private temporary folder of the run is gone again.
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
  }
}

// ---------------------------------------------------------------- text and encodings of XML

// Every XML file of a snapshot of folder passes xmllint.
void ExpectWellFormedXml(const std::map<std::string, TFileState>& files,
                         const std::string& folder) {
  // Only names ending in .xml are checked, not backups; folder + name needs the trailing slash
  // Folder gives.
  for (const auto& [name, state] : files) {
    if (name.ends_with(".xml")) {
      EXPECT_TRUE(XmlLintAccepts(folder + name)) << name;
    }
  }
}

// UTF-16 bytes of a text given as ASCII, with "@" standing for the UTF-16 text insert.
std::string Utf16Bytes(const std::string& ascii, const std::u16string& insert, bool little) {
  // Widens each ASCII character to one 16-bit unit and puts insert where "@" stands.
  std::u16string text;
  for (const char c : ascii) {
    if (c == '@')
      text += insert;
    else
      text += static_cast<char16_t>(c);
  }
  std::string out;
  // Each unit becomes two bytes, low first when little: 'A' (0x0041) gives 41 00 little-endian and
  // 00 41 big-endian. No byte order mark is added; callers prepend one.
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += little ? low : high;
    out += little ? high : low;
  }
  return out;
}

TEST_F(CliTest, ControlCharactersOfTableTextsGiveWellFormedFilesAndNoDuplicates) {
  // The test is skipped where xmllint cannot run.
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  const std::vector<IcqMessage> rows{
      Row("555", 4, "2004031512:00:00.000", "Ring\x07 the \x01 bell"),
      Row("555", 5, "2004031512:00:05.250", "Escape \x1B[0m")};
  const std::string table = WriteTable("ICQ/Messages1.dbf", rows);
  const std::string target = Folder("xml");
  // The month file as an older version wrote it: the first message with its characters raw.
  dir.write("xml/1/555/555-0304.xml",
            XmlFile("0x00140020", {XmlEvent(0, false, k1200, "Ring\x07 the \x01 bell")}));

  // The first row matches the stored message with raw characters, so it is a duplicate; only
  // Escape is added.
  CliResult r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_TRUE(HasLine(r, "Warning\t'1' duplicate messages skipped")) << r.Out;
  EXPECT_TRUE(HasLine(r, "Information\tAdded '1' messages")) << r.Out;
  // The control characters are written as their Control Pictures (U+2407, U+2401, U+241B).
  EXPECT_EQ(ReadAll(target + "1/555/555-0304.xml"),
            XmlFile("0x00140020", {XmlEvent(0, false, k1200, "Ring\u2407 the \u2401 bell"),
                                   XmlEvent(0, true, k120005, "Escape \u241B[0m")}));
  // xmllint must accept the files; characters like \x01 are not allowed in XML 1.0.
  ExpectWellFormedXml(Snapshot("xml"), target);

  // The rerun adds nothing and rewrites nothing.
  const auto before = Snapshot("xml");
  r = Run({"convert-dbf-xml", "--dbf", table, "--target", target});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_TRUE(HasLine(r, "Information\tAdded '0' messages")) << r.Out;
  EXPECT_EQ(Snapshot("xml"), before);

  // QIP text holds the characters themselves: it gets what the user had.
  const std::string qip = Folder("qip");
  // QIP gets the raw control characters from the table.
  r = Run({"convert-dbf-qip", "--dbf", table, "--target", qip, "--user-name", "Me"});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_EQ(ReadAll(qip + "555.txt"),
            QipBlock(false, "Me", "12:00:00 15/03/2004", "Ring\x07 the \x01 bell") +
                QipBlock(true, "555", "12:00:05 15/03/2004", "Escape \x1B[0m"));
}

TEST_F(CliTest, MergeXmlFollowsDeclaredEncodingsAndSkipsCommentsAndInstructions) {
  PARLOVEX_SKIP_WITHOUT_TOOL("xmllint --version", "xmllint");
  const std::string source = Folder("src"), target = Folder("dst");
  const std::string privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Privet" in windows-1251
  const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";
  // A source file as another program writes it: a declaration, comments and instructions.
  dir.write("src/555/555-0304.xml",
            declaration + "<!-- exported -->\r\n<root>\r\n<version>0x00140020</version>\r\n" +
                XmlEvent(0, false, k1200, privet1251) + "<?app x?>\r\n<!-- <event/> -->\r\n" +
                XmlEvent(0, true, k1210, "Later") + "</root>\r\n");
  // The targets: UTF-16LE with its mark, UTF-16BE without one, an unknown declared encoding.
  dir.write("dst/555/555-0304.xml",
            "\xFF\xFE" + Utf16Bytes("<root>\r\n<version>0x00000003</version>\r\n" +
                                        XmlEvent(0, false, k1200, "@") + "</root>\r\n",
                                    u"\u041F\u0440\u0438\u0432\u0435\u0442", true));
  // A new message for 777, at the same time as the target's.
  dir.write("src/777/777-0404.xml", XmlFile("0x00140020", {XmlEvent(0, true, kApril, "New")}));
  // The 777 target is UTF-16 big-endian with no mark, declaring UTF-16; the text has no "@", so
  // the insert is empty.
  dir.write("dst/777/777-0404.xml",
            Utf16Bytes("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<root>\r\n<version>"
                       "0x00140020</version>\r\n" +
                           XmlEvent(0, true, kApril, "Old") + "</root>\r\n",
                       u"", false));
  dir.write("src/888/888-0404.xml", XmlFile("0x00140020", {XmlEvent(0, true, kApril, "Two")}));
  // substr(3) drops the byte order mark so the declaration comes first; the single byte \x9A is
  // the text.
  const std::string unknown = "<?xml version=\"1.0\" encoding=\"x-unknown\"?>\r\n" +
                              XmlFile("0x00140020", {XmlEvent(0, true, 7, "\x9A")}).substr(3);
  dir.write("dst/888/888-0404.xml", unknown);
  // Only in the source: copied byte for byte.
  const std::string copied =
      declaration + "<root>\r\n" + XmlEvent(0, true, kApril, privet1251) + "</root>\r\n";
  // Only in the source, with its own declaration.
  dir.write("src/999/999-0404.xml", copied);

  CliResult r = Run({"merge-xml", "--source", source, "--target", target});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  // No Error lines: declarations, comments and instructions all read without complaint.
  EXPECT_FALSE(HasLineStarting(r, "Error")) << r.Out;
  // An unknown declared encoding is read as windows-1250 with a warning, and that file is replaced
  // with a backup.
  EXPECT_TRUE(HasLine(r, "Warning\tUnknown encoding 'x-unknown' declared in file '" + target +
                             "888/888-0404.xml'; its text is read as 'windows-1250'."))
      << r.Out;
  EXPECT_TRUE(HasLineStarting(r, "Warning\tReplacing '" + target + "888/888-0404.xml'")) << r.Out;
  // Privet of 555 is the duplicate, matching across windows-1251 and UTF-16LE; Later, New and Two
  // are the three added.
  EXPECT_TRUE(HasLine(r, "Warning\t'1' duplicate messages skipped")) << r.Out;
  EXPECT_TRUE(HasLine(r, "Information\tAdded '3' messages")) << r.Out;
  EXPECT_TRUE(HasLine(r, "Information\t'1' files copied.")) << r.Out;

  // Written back in this format's own form: UTF-8 with its mark, "<root>" first.
  EXPECT_EQ(ReadAll(target + "555/555-0304.xml"),
            XmlFile("0x00000003",
                    {XmlEvent(0, false, k1200, privet), XmlEvent(0, true, k1210, "Later")}));
  // The big-endian target is read and written back as UTF-8 with its mark, Old before New.
  EXPECT_EQ(
      ReadAll(target + "777/777-0404.xml"),
      XmlFile("0x00140020", {XmlEvent(0, true, kApril, "Old"), XmlEvent(0, true, kApril, "New")}));
  // The byte \x9A, read as windows-1250, comes back as the two UTF-8 bytes shown.
  EXPECT_EQ(
      ReadAll(target + "888/888-0404.xml"),
      XmlFile("0x00140020", {XmlEvent(0, true, 7, "\xC5\xA1"), XmlEvent(0, true, kApril, "Two")}));
  // The backup keeps the original bytes, declaration included.
  EXPECT_EQ(ReadAll(target + "888/888-0404.xml.bak"), unknown);
  EXPECT_EQ(ReadAll(target + "999/999-0404.xml"), copied);
  ExpectWellFormedXml(Snapshot("dst"), target);

  // A rerun of the merge must add nothing and leave the target as it is.
  const auto before = Snapshot("dst");
  r = Run({"merge-xml", "--source", source, "--target", target});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_TRUE(HasLine(r, "Information\tAdded '0' messages")) << r.Out;
  EXPECT_EQ(Snapshot("dst"), before);
}

}  // namespace
}  // namespace parlovex::test
