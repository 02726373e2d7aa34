// The export of each kind of source into each format: the pages pass a strict HTML5 parser, the
// JSON files the schema of docs/, and every message text comes back from them as it was written
// into the fixture; a source without history creates nothing; a second export rewrites nothing;
// the source stays as it was; the filter and a stop request are honoured.
#include "history/export/uExport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "history/export/uExportFormats.h"
#include "history/models/uRunTexts.h"
#include "support/DbfWriter.h"
#include "support/ExternalTool.h"
#include "support/Process.h"
#include "support/QipText.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The texts every fixture holds, in time order: what HTML and JSON must keep.
struct TTextCase {
  std::string Plain;      // the message as the user wrote it (lines by LF)
  std::string Xml;        // its form between <text> and </text>
  std::u16string Table;   // its Unicode text in the table (ALL2)
  std::string TableAnsi;  // its ANSI text in the table (ALL), windows-1250
};

// The static vector is built once and shared by every fixture. Message i of each fixture is the
// i-th case, one minute after the previous one, with even i received. The ANSI form stands in '?'
// for characters the code page lacks.
const std::vector<TTextCase>& TextCases() {
  static const std::vector<TTextCase> cases{
      {"a <b> & c", "a &lt;b&gt; &amp; c", u"a <b> & c", "a <b> & c"},
      {"\"quoted\" 'single' &amp;", "&quot;quoted&quot; 'single' &amp;amp;",
       u"\"quoted\" 'single' &amp;", "\"quoted\" 'single' &amp;"},
      {"Žluťoučký кот 猫", "Žluťoučký кот 猫", u"Žluťoučký кот 猫", "\x8Elu\x9Dou\xE8k\xFD ??? ?"},
      {"emoji 😀👍🏽", "emoji 😀👍🏽", u"emoji 😀👍🏽", "emoji ???"},
      {"two\nlines</div><script>x</script>",
       "two\r\nlines&lt;/div&gt;&lt;script&gt;x&lt;/script&gt;",
       u"two\r\nlines</div><script>x</script>", "two\r\nlines</div><script>x</script>"},
  };
  return cases;
}

// 2004-03-05 10:00:00 UTC and minutes after it.
constexpr std::uint32_t kBase = 1078480800;

// The file starts with a UTF-8 byte-order mark and uses CR LF throughout. Message i has time kBase
// + 60 * i, and each text is followed by a CR LF before </text>.
std::string XmlMonthFile() {
  std::string s = "\xEF\xBB\xBF<root>\r\n<version>0x00140020</version>\r\n";
  for (std::size_t i = 0; i < TextCases().size(); ++i) {
    s += "<event>\r\n\t<type>0</type>\r\n\t<incoming>";
    s += i % 2 == 0 ? "Yes" : "No";
    s += "</incoming>\r\n\t<time>" + std::to_string(kBase + 60 * i) + "</time>\r\n";
    s += "\t<text>" + TextCases()[i].Xml + "\r\n</text>\r\n</event>\r\n";
  }
  return s + "</root>\r\n";
}

// Stepping by 2 after each replacement skips the LF just inserted. Without it, the same LF would
// be found and replaced forever. "10:0" + i gives valid times only while there are fewer than ten
// cases.
std::string QipFile() {
  std::string s = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < TextCases().size(); ++i) {
    std::string text = TextCases()[i].Plain;
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
      text.replace(at, 1, "\r\n");
    s += test::QipBlock(i % 2 == 0, i % 2 == 0 ? "Jana <J&J>" : "Me",
                        "10:0" + std::to_string(i) + ":00 5/03/2004", text);
  }
  return s;
}

// Even rows are in folder 5 and odd rows in folder 4. The text test expects the odd message at
// 10:01 as sent. The returned table path itself is the export's source.
std::string WriteTable(const TempDir& dir) {
  std::vector<test::IcqMessage> rows;
  for (std::size_t i = 0; i < TextCases().size(); ++i) {
    test::IcqMessage m;
    m.UserId = "555";
    m.FolderId = i % 2 == 0 ? 5 : 4;
    m.Time = "2004030510:0" + std::to_string(i) + ":00.000";
    m.Text = TextCases()[i].TableAnsi;
    m.Unicode = TextCases()[i].Table;
    rows.push_back(m);
  }
  fs::create_directories(dir.path() / "ICQ/4711");
  return test::WriteIcqMessageTable((dir.path() / "ICQ/4711/Messages4711.dbf").string(), rows);
}

// The enumerators index kKindNames, so both must keep the same order.
enum TKind { kTable, kXml, kQip };
constexpr std::array<const char*, 3> kKindNames{"table", "xml", "qip"};

// Every file below root: relative name -> bytes and inode.
struct TState {
  std::string Bytes;
  ino_t Inode = 0;
  bool operator==(const TState&) const = default;
};
// A missing root yields an empty map. Keys are '/'-separated paths relative to root, in sorted
// order. Names starting with ".parlovex" are left out of the comparison.
std::map<std::string, TState> Files(const fs::path& root) {
  std::map<std::string, TState> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), root).generic_string();
    if (rel.starts_with(".parlovex")) continue;
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    std::ifstream in(e.path(), std::ios::binary);
    out[rel] = {{std::istreambuf_iterator<char>(in), {}}, st.st_ino};
  }
  return out;
}

class ExportTest : public ::testing::Test {
 protected:
  // The source of a kind, written into the test folder.
  std::string Source(TKind kind) {
    // The XML and QIP kinds return their folder with a trailing slash. The table kind returns the
    // path of the table file itself.
    switch (kind) {
      case kTable:
        return WriteTable(dir);
      case kXml:
        dir.write("xml/4711/555/555-0304.xml", XmlMonthFile());
        return dir.dir() + "xml/4711/";
      case kQip:
        dir.write("qip/555.txt", QipFile());
        return dir.dir() + "qip/";
    }
    return {};
  }

  TRunResult Export(const std::string& source, const std::string& target, TExportFormat format,
                    TExportFilter keep = {}, const std::atomic<bool>* stop = nullptr) {
    // Every run message line of every export is appended to lines. The tests that count lines
    // clear it first or run a single export.
    TRunContext context;
    context.StopRequested = stop;
    context.Messages = [this](TDateTime, TMessageLevel, const std::string& line) {
      lines.push_back(line);
    };
    TExportOptions options;
    options.Source = source;
    options.Target = target;
    options.Format = format;
    options.Keep = std::move(keep);
    return ExportHistory(context, options);
  }

  // The texts check_export.py reads from the files.
  std::vector<std::string> CheckedTexts(const std::string& mode,
                                        const std::vector<std::string>& files) {
    // The script must exit with 0, meaning every file passed the parser, or the schema in json
    // mode. Only json mode is given the schema path.
    std::string command =
        "/usr/bin/python3 " +
        test::Quote(std::string(PARLOVEX_SOURCE_DIR) + "/tests/history/export/check_export.py") +
        " " + mode;
    if (mode == "json")
      command += " " + test::Quote(std::string(PARLOVEX_SOURCE_DIR) + "/docs/export.schema.json");
    for (const std::string& file : files) command += " " + test::Quote(file);
    const test::TCommandResult result = test::RunCommand(command);
    EXPECT_EQ(result.Code, 0) << command;
    std::vector<std::string> texts;
    // Each text ends in a NUL. Anything after the last NUL is not taken as a text.
    std::size_t start = 0;
    for (std::size_t end; (end = result.Out.find('\0', start)) != std::string::npos;
         start = end + 1)
      texts.push_back(result.Out.substr(start, end - start));
    return texts;
  }

  static std::vector<std::string> Plain() {
    std::vector<std::string> texts;
    for (const TTextCase& c : TextCases()) texts.push_back(c.Plain);
    return texts;
  }

  TempDir dir;
  std::vector<std::string> lines;  // the run messages of the test's exports
};

// Each kind exports one contact, 555, with all five messages in 2004. The target should hold that
// year's page and the index, in the map's name order. Every text must come back through the parser
// exactly as the user wrote it.
TEST_F(ExportTest, HtmlOfEachSourcePassesAStrictHtml5ParserWithEveryText) {
  PARLOVEX_SKIP_WITHOUT_TOOL("/usr/bin/python3 -c 'import html5lib'", "python3-html5lib");
  for (const TKind kind : {kTable, kXml, kQip}) {
    SCOPED_TRACE(kKindNames[kind]);
    const std::string target = dir.dir() + "html-" + kKindNames[kind] + "/";
    const TRunResult result = Export(Source(kind), target, efHtml);
    EXPECT_EQ(result.WorstLevel, mlInformation);
    EXPECT_EQ(result.AddedCount, TextCases().size());
    const std::map<std::string, TState> files = Files(target);
    std::vector<std::string> names;
    for (const auto& [name, state] : files) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"555/2004.html", "index.html"}));
    EXPECT_EQ(CheckedTexts("html", {target + "index.html", target + "555/2004.html"}), Plain());
    const std::string& page = files.at("555/2004.html").Bytes;
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    // The sender of a QIP header is escaped like any text.
    if (kind == kQip) {
      EXPECT_NE(page.find("Jana &lt;J&amp;J&gt;"), std::string::npos);
    }
    const std::string& index = files.at("index.html").Bytes;
    // The index row gives the count, then the first and last message dates.
    EXPECT_NE(index.find("<td class=\"count\">5</td><td>2004-03-05</td><td>2004-03-05</td>"),
              std::string::npos);
    EXPECT_EQ(index.find("http"), std::string::npos) << "no external resource";
  }
}

TEST_F(ExportTest, ControlCharactersStayVisibleInValidHtml) {
  PARLOVEX_SKIP_WITHOUT_TOOL("/usr/bin/python3 -c 'import html5lib'", "python3-html5lib");
  // The bell and DEL read back from the parsed page as U+0007 and U+007F. The export shows them as
  // text rather than writing the raw control bytes.
  dir.write("qip/7.txt",
            test::QipBlock(true, "Jana", "10:00:00 5/03/2004", "bell\x07 del\x7f end"));
  const std::string target = dir.dir() + "out/";
  Export(dir.dir() + "qip/", target, efHtml);
  EXPECT_EQ(CheckedTexts("html", {target + "7/2004.html"}),
            std::vector<std::string>{"bellU+0007 delU+007F end"});
}

TEST_F(ExportTest, JsonOfEachSourceMatchesTheSchemaAndKeepsEveryCharacter) {
  PARLOVEX_SKIP_WITHOUT_TOOL("/usr/bin/python3 -c 'import jsonschema'", "python3-jsonschema");
  for (const TKind kind : {kTable, kXml, kQip}) {
    SCOPED_TRACE(kKindNames[kind]);
    const std::string target = dir.dir() + "json-" + kKindNames[kind] + "/";
    Export(Source(kind), target, efJson);
    std::vector<std::string> texts = CheckedTexts("json", {target + "555.json"});
    // Line breaks are the source's own (CR LF in all three); every other character as written.
    std::vector<std::string> expected = Plain();
    // Only the last case holds a line break, so only its LF becomes CR LF.
    expected.back().replace(expected.back().find('\n'), 1, "\r\n");
    EXPECT_EQ(texts, expected);
  }
}

TEST_F(ExportTest, TextOfEachSourceHoldsEveryMessage) {
  for (const TKind kind : {kTable, kXml, kQip}) {
    SCOPED_TRACE(kKindNames[kind]);
    const std::string target = dir.dir() + "text-" + kKindNames[kind] + "/";
    Export(Source(kind), target, efText);
    const std::string text = dir.read(target + "555.txt");
    std::size_t at = 0;
    for (const TTextCase& c : TextCases()) {
      // Starting each search at the previous find makes the texts appear in fixture order. The
      // surrounding LFs show each text stands alone between its header and the blank line.
      const std::size_t found = text.find("\n" + c.Plain + "\n\n", at);
      ASSERT_NE(found, std::string::npos) << c.Plain;
      at = found;
    }
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Message 1 is the first sent one. Table and XML name the sender by the folder's number 4711,
    // while QIP uses the name written in the file.
    const char* sent = kind == kTable ? "2004-03-05 10:01:00\tsent\t4711\n"
                       : kind == kXml ? "2004-03-05 10:01:00\tsent\t4711\n"
                                      : "2004-03-05 10:01:00\tsent\tMe\n";
    EXPECT_NE(text.find(sent), std::string::npos) << text;
  }
}

TEST_F(ExportTest, SourceWithoutHistoryCreatesNothing) {
  dir.write("notes/readme.md", "no history here\n");
  dir.write("notes/555-0304.xml.bak", "<root/>");
  const std::string notATable = dir.write("table.dbf", "this is no dBase table at all, just text");
  // The cases are a folder with no history file, where the .xml.bak is not read as a month file; a
  // .dbf file that is no table; and a folder that does not exist. Each must be refused with
  // exactly one message and no target folder.
  for (const std::string& source : {dir.dir() + "notes/", notATable, dir.dir() + "missing/"}) {
    SCOPED_TRACE(source);
    lines.clear();
    const TRunResult result = Export(source, dir.dir() + "out/", efHtml);
    EXPECT_TRUE(result.InputRejected);
    EXPECT_EQ(result.WorstLevel, mlError);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("holds no history to export"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
  }
}

TEST_F(ExportTest, SecondExportRewritesNothingAndTheSourceStaysAsItWas) {
  for (const TKind kind : {kTable, kXml, kQip}) {
    SCOPED_TRACE(kKindNames[kind]);
    const std::string source = Source(kind);
    // The table lives under ICQ/, and the other kinds live under their own name.
    const auto sourceBefore = Files(dir.path() / (kind == kTable ? "ICQ" : kKindNames[kind]));
    const std::string target = dir.dir() + "again-" + kKindNames[kind] + "/";
    // All three formats share one target folder. Each second run is compared with the files right
    // after its own first run.
    for (const TExportFormat format : {efHtml, efText, efJson}) {
      const TRunResult first = Export(source, target, format);
      EXPECT_GT(first.WrittenFileCount, 0U);
      const auto written = Files(target);
      const TRunResult second = Export(source, target, format);
      EXPECT_EQ(second.WrittenFileCount, 0U);
      EXPECT_EQ(second.AddedCount, first.AddedCount);
      EXPECT_EQ(Files(target), written);
    }
    EXPECT_EQ(Files(dir.path() / (kind == kTable ? "ICQ" : kKindNames[kind])), sourceBefore);
  }
}

TEST_F(ExportTest, TargetInsideTheSourceIsNotReadBack) {
  const std::string source = Source(kQip);
  const TRunResult first = Export(source, source + "archive/", efText);
  const TRunResult second = Export(source, source + "archive/", efText);
  EXPECT_EQ(first.AddedCount, TextCases().size());
  EXPECT_EQ(second.AddedCount, TextCases().size());
  // The first run wrote archive/555.txt inside the source folder. The second run still reads only
  // the one QIP file and finds the same five messages.
  EXPECT_EQ(second.ReadFileCount, 1U);
}

TEST_F(ExportTest, FilterLeavesOutMessagesAndSaysHowMany) {
  const std::string source = Source(kXml);
  // Messages 0 and 1, at kBase and kBase + 60, fall before kBase + 120. Three are kept, and "a
  // <b>" is the first case, so it must be gone.
  const TRunResult result = Export(source, dir.dir() + "f/", efJson,
                                   [](std::int64_t time) { return time >= kBase + 120; });
  EXPECT_EQ(result.AddedCount, TextCases().size() - 2);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("2' messages outside the date range") !=
                                   std::string::npos;
                          }),
            1);
  EXPECT_EQ(dir.read(dir.dir() + "f/555.json").find("a <b>"), std::string::npos);
}

TEST_F(ExportTest, StopRequestEndsBeforeAnythingIsWritten) {
  const std::atomic<bool> stop{true};
  // The stop is already set when the run starts, so no index may appear.
  const TRunResult result = Export(Source(kXml), dir.dir() + "s/", efHtml, {}, &stop);
  EXPECT_TRUE(result.Stopped);
  EXPECT_FALSE(fs::exists(dir.path() / "s/index.html"));
}

// A stop while the pages are written leaves the pages written whole and no index that would
// link to the pages not written.
TEST_F(ExportTest, StopWhileWritingLeavesNoIndex) {
  dir.write("qip/1.txt", test::QipBlock(true, "A", "10:00:00 5/03/2004", "one"));
  dir.write("qip/2.txt", test::QipBlock(true, "B", "10:00:00 5/03/2004", "two"));
  std::atomic<bool> stop{false};
  TRunContext context;
  context.StopRequested = &stop;
  // The stop is set once the first file of the writing phase is done. Only the first contact's
  // page may remain, with no index linking to the second.
  context.Progress = [&stop](TRunPhase phase, std::uint64_t done, std::uint64_t) {
    if (phase == rpWritingFiles && done == 1) stop = true;
  };
  TExportOptions options;
  options.Source = dir.dir() + "qip/";
  options.Target = dir.dir() + "out/";
  // Format is left at its default, which the expected ".html" names show to be HTML.
  const TRunResult result = ExportHistory(context, options);
  EXPECT_TRUE(result.Stopped);
  std::vector<std::string> names;
  for (const auto& [name, state] : Files(dir.path() / "out")) names.push_back(name);
  EXPECT_EQ(names, std::vector<std::string>{"1/2004.html"});
}

// A contact's file far larger than the pieces it is written and compared in: a second export
// leaves it as it is; one that differs after the first piece, is a byte shorter or a byte longer
// is written again whole.
TEST_F(ExportTest, LargeFileIsComparedAndWrittenInPieces) {
  std::string qip;
  const std::string text(1000, 'x');
  // Message i is at i seconds after midnight, written as HH:MM:SS, so 4000 messages fit in one
  // day. The even half are received from Jana, hence the count of 2000.
  for (int i = 0; i < 4000; ++i) {
    char when[32];
    std::snprintf(when, sizeof when, "%02d:%02d:%02d 5/03/2004", i / 3600, i / 60 % 60, i % 60);
    qip += test::QipBlock(i % 2 == 0, i % 2 == 0 ? "Jana" : "Me", when, text + std::to_string(i));
  }
  dir.write("big/555.txt", qip);
  const std::string source = dir.dir() + "big/";
  const std::string target = dir.dir() + "big-out/";
  const std::string file = target + "555.txt";
  EXPECT_EQ(Export(source, target, efText).WrittenFileCount, 1U);
  const std::string whole = dir.read(file);
  EXPECT_GT(whole.size(), 3U * TExportSink::kPiece);
  std::size_t count = 0;
  // Stepping past each find counts every header once.
  for (std::size_t at = 0; (at = whole.find("\treceived\tJana\n", at)) != std::string::npos; ++at)
    ++count;
  EXPECT_EQ(count, 2000U);
  EXPECT_NE(whole.find(text + "3999\n\n"), std::string::npos);

  const auto written = Files(target);
  EXPECT_EQ(Export(source, target, efText).WrittenFileCount, 0U);
  EXPECT_EQ(Files(target), written);
  std::string changed = whole;
  // The changed byte lies past the first pieces, so the first pieces alone cannot show the
  // difference.
  changed[whole.size() - 10] = 'y';
  // A changed byte, one byte missing and one byte extra must each cause one rewrite that restores
  // the file exactly.
  for (const std::string& wrong : {changed, whole.substr(0, whole.size() - 1), whole + "\n"}) {
    dir.write("big-out/555.txt", wrong);
    EXPECT_EQ(Export(source, target, efText).WrittenFileCount, 1U);
    EXPECT_TRUE(dir.read(file) == whole);
  }
}

}  // namespace
}  // namespace parlovex
