// The runs with other code pages than windows-1250, QIP files in UTF-8, and files in UTF-8
// without a byte-order mark. Expected ANSI bytes come from iconv, tables from the byte-level
// table writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "history/models/uRunMessage.h"
#include "history/runs/uRuns.h"
#include "support/DbfWriter.h"
#include "support/ExternalTool.h"
#include "support/QipText.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::IconvFile;
using test::QipBlock;
using test::TempDir;

// The UTF-8 byte-order mark. Every expected UTF-8 output begins with it, whether or not the input
// had one.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// iconv's conversion of bytes between two encodings ("" when iconv fails).
std::string Iconv(const TempDir& dir, const std::string& bytes, const std::string& from,
                  const std::string& to) {
  // Each call overwrites the same scratch file "iconv-in" in dir and passes its path to IconvFile,
  // so two calls never mix inputs.
  return IconvFile(dir.write("iconv-in", bytes), from, to);
}

// A row whose text exists only in the UTF-16 field, stored in folder 5.
test::IcqMessage UnicodeRow(std::string userId, std::string time, std::u16string text) {
  test::IcqMessage m;
  m.UserId = std::move(userId);
  m.FolderId = 5;
  m.Time = std::move(time);
  m.Unicode = std::move(text);
  return m;
}

// A row whose text is raw single-byte bytes in the table's code page, stored in folder 5.
test::IcqMessage AnsiRow(std::string userId, std::string time, std::string bytes) {
  test::IcqMessage m;
  m.UserId = std::move(userId);
  m.FolderId = 5;
  m.Time = std::move(time);
  m.Text = std::move(bytes);
  return m;
}

// What tells that a file was rewritten.
struct FileState {
  // Content alone cannot show an untouched file. A file replaced by rename gets a new inode, and
  // one rewritten in place gets a new mtime, so equal states after a run mean it was left alone.
  std::string Bytes;
  ino_t Inode = 0;
  std::int64_t MTimeNs = 0;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path, const TempDir& dir) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Seconds and nanoseconds are folded into one count; for example, 5 s and 250 ns become
  // 5,000,000,250.
  return {dir.read(path), st.st_ino,
          std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

class RunsCharsetTest : public ::testing::Test {
 protected:
  // Clears lines so each run's messages stand alone. Warnings are stored with the prefix "W " and
  // every other level with "I ".
  TRunContext Context() {
    lines.clear();
    TRunContext context;
    context.Messages = [this](TDateTime, TMessageLevel level, const std::string& line) {
      lines.push_back((level == mlWarning ? "W " : "I ") + line);
    };
    return context;
  }
  // The lines holding a piece of text.
  std::vector<std::string> LinesWith(std::string_view piece) const {
    std::vector<std::string> out;
    for (const std::string& line : lines)
      if (line.find(piece) != std::string::npos) out.push_back(line);
    return out;
  }

  TempDir dir;
  std::vector<std::string> lines;
};

// Three messages only in UTF-16: Russian, Chinese, and Czech with two Ukrainian letters.
std::vector<test::IcqMessage> UnicodeRows() {
  return {UnicodeRow("777", "2004031512:00:00.000", u"Привет, как дела?"),
          UnicodeRow("777", "2004031512:01:00.000", u"你好，世界"),
          UnicodeRow("777", "2004031512:02:00.000", u"Děkuji, Ні")};
}

// For each charset and encoding, the three UTF-16 rows are written as far as the file can hold
// them, with one warning naming the loss. A second run then adds nothing and leaves the file
// untouched.
TEST_F(RunsCharsetTest, UnicodeTableToQipWritesWhatTheFileCanHoldWarnsAndSettles) {
  struct Case {
    TCharset Charset;
    TQIPEncoding Encoding;
    std::vector<std::string> Texts;  // UTF-8 of what the file holds
    std::string IconvName;           // "" for UTF-8 with its mark
    std::string Warning;             // "" for none
  };
  // In windows-1250, 13 Cyrillic letters, the 5 characters of the Chinese line (its wide comma
  // included) and the 2 Ukrainian letters are lost: 20 characters in 3 messages. In windows-1251
  // only those 5 and the "ě" are lost: 6 characters in 2 messages.
  const std::vector<Case> cases{
      {TCharset::Windows1250,
       TQIPEncoding::Ansi,
       {"??????, ??? ?????", "?????", "Děkuji, ??"},
       "CP1250",
       "'20' characters in '3' messages could not be written to"},
      {TCharset::Windows1251,
       TQIPEncoding::Ansi,
       {"Привет, как дела?", "?????", "D?kuji, Ні"},
       "CP1251",
       "'6' characters in '2' messages could not be written to"},
      {TCharset::Windows1250,
       TQIPEncoding::Utf8,
       {"Привет, как дела?", "你好，世界", "Děkuji, Ні"},
       "",
       ""},
      // The default: the code page cannot hold all of the file, so it is UTF-8.
      {TCharset::Windows1251,
       TQIPEncoding::Auto,
       {"Привет, как дела?", "你好，世界", "Děkuji, Ні"},
       "",
       ""},
  };
  std::filesystem::create_directories(dir.path() / "db");
  const std::string table =
      test::WriteIcqMessageTable(dir.dir() + "db/Messages1.dbf", UnicodeRows());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(CharsetName(c.Charset));
    // Each case writes to its own folder (qip1/, qip2/, and so on) so that no case sees another's
    // file.
    const std::string target = dir.dir() + "qip" + std::to_string(++n) + "/";
    std::filesystem::create_directories(target);
    TRunContext context = Context();
    context.Paths.DBFSource = table;
    context.Paths.TargetDirTXT = target;
    context.Charset = c.Charset;
    context.QIPEncoding = c.Encoding;
    TRunResult result = ConvertTableToQip(context);
    EXPECT_EQ(result.AddedCount, 3u);

    // The expected text is built in UTF-8 first. ANSI cases pass it through iconv, which keeps the
    // "?" replacements as "?" bytes; UTF-8 cases only prepend the mark.
    const std::string utf8 = QipBlock(true, "777", "12:00:00 15/03/2004", c.Texts[0]) +
                             QipBlock(true, "777", "12:01:00 15/03/2004", c.Texts[1]) +
                             QipBlock(true, "777", "12:02:00 15/03/2004", c.Texts[2]);
    const std::string expected =
        c.IconvName.empty() ? std::string(kBom) + utf8 : Iconv(dir, utf8, "UTF-8", c.IconvName);
    // An empty result means iconv failed, and comparing against it would prove nothing.
    ASSERT_FALSE(expected.empty());
    const std::string file = target + "777.txt";
    EXPECT_EQ(dir.read(file), expected);
    const std::vector<std::string> warnings = LinesWith("could not be written");
    if (c.Warning.empty()) {
      EXPECT_TRUE(warnings.empty());
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      // rfind(prefix, 0) == 0 is true only when the line starts with "W ", the warning, the quoted
      // file and the quoted charset name.
      EXPECT_EQ(warnings[0].rfind("W " + c.Warning + " '" + file + "' in '" +
                                      std::string(CharsetName(c.Charset)) + "'",
                                  0),
                0u)
          << warnings[0];
      // The warning also names the option that would have kept every character.
      EXPECT_NE(warnings[0].find("--qip-encoding utf-8"), std::string::npos);
    }

    // The second run finds every message in the file as the file holds it.
    const FileState before = StateOf(file, dir);
    context = Context();
    context.Paths.DBFSource = table;
    context.Paths.TargetDirTXT = target;
    context.Charset = c.Charset;
    context.QIPEncoding = c.Encoding;
    result = ConvertTableToQip(context);
    // All three rows now match the file's copies, including the "?" ones, so they count as
    // duplicates. No warning repeats, and bytes, inode and mtime are unchanged.
    EXPECT_EQ(result.AddedCount, 0u);
    EXPECT_EQ(result.DuplicateCount, 3u);
    EXPECT_TRUE(LinesWith("could not be written").empty());
    EXPECT_EQ(StateOf(file, dir), before);
  }
}

TEST_F(RunsCharsetTest, AnsiBytesThatWouldReadAsUtf8AreWrittenAsUtf8AndSettle) {
  // windows-1251 "Ні" is CD B3, which is also the UTF-8 of U+0373.
  std::filesystem::create_directories(dir.path() / "db");
  const std::string table = test::WriteIcqMessageTable(
      dir.dir() + "db/Messages1.dbf", {UnicodeRow("777", "2004031512:00:00.000", u"Ні")});
  // Also when ANSI is asked for: the file is merged again for UTF-8.
  for (const TQIPEncoding encoding : {TQIPEncoding::Auto, TQIPEncoding::Ansi}) {
    // Each encoding starts with no file. The first run adds the message and the second finds it,
    // and both runs leave the same marked UTF-8 content.
    std::filesystem::remove(dir.path() / "777.txt");
    for (int run = 0; run < 2; ++run) {
      TRunContext context = Context();
      context.Paths.DBFSource = table;
      context.Paths.TargetDirTXT = dir.dir();
      context.Charset = TCharset::Windows1251;
      context.QIPEncoding = encoding;
      EXPECT_EQ(ConvertTableToQip(context).AddedCount, run == 0 ? 1u : 0u);
      EXPECT_EQ(dir.read("777.txt"),
                std::string(kBom) + QipBlock(true, "777", "12:00:00 15/03/2004", "Ні"));
    }
  }
}

// A target written by an earlier run in windows-1250 holds "?" where the table has Russian; the
// default encoding writes the file as UTF-8 and the full text takes the place of the "?" copy.
TEST_F(RunsCharsetTest, TableToQipRepairsTheQuestionMarkCopiesOfAnEarlierRun) {
  std::filesystem::create_directories(dir.path() / "db");
  const std::string table = test::WriteIcqMessageTable(
      dir.dir() + "db/Messages1.dbf", {UnicodeRow("777", "2004031512:00:00.000", u"Привет"),
                                       AnsiRow("777", "2004031512:01:00.000", "ok")});
  // The earlier run's file has no mark and "?" in place of the six Cyrillic letters, while "ok"
  // survived it intact.
  const std::string lossy = QipBlock(true, "777", "12:00:00 15/03/2004", "??????") +
                            QipBlock(true, "777", "12:01:00 15/03/2004", "ok");
  dir.write("qip/777.txt", lossy);
  for (int run = 0; run < 2; ++run) {
    TRunContext context = Context();
    context.Paths.DBFSource = table;
    context.Paths.TargetDirTXT = dir.dir() + "qip/";
    const TRunResult result = ConvertTableToQip(context);
    EXPECT_EQ(result.AddedCount, 0u);
    // The first run swaps the full text in for the "?" copy and counts "ok" as a duplicate. The
    // second run finds both messages as duplicates and repairs nothing.
    EXPECT_EQ(result.RepairedCount, run == 0 ? 1u : 0u);
    EXPECT_EQ(result.DuplicateCount, run == 0 ? 1u : 2u);
    // The first run reports the repair in two message lines; a run with nothing to repair reports
    // none.
    EXPECT_EQ(LinesWith("Repaired '1' messages").size(), run == 0 ? 2u : 0u);
    EXPECT_EQ(dir.read("qip/777.txt"), std::string(kBom) +
                                           QipBlock(true, "777", "12:00:00 15/03/2004", "Привет") +
                                           QipBlock(true, "777", "12:01:00 15/03/2004", "ok"));
  }
}

TEST_F(RunsCharsetTest, Windows1251TableQipFolderAndContactListReadWithTheirCharset) {
  const std::string privet = Iconv(dir, "Привет", "UTF-8", "CP1251");
  const std::string ivan = Iconv(dir, "Иван", "UTF-8", "CP1251");
  // One byte per letter confirms that iconv produced single-byte windows-1251.
  ASSERT_EQ(privet.size(), 6u);
  std::filesystem::create_directories(dir.path() / "db");
  const std::string table = test::WriteIcqMessageTable(
      dir.dir() + "db/Messages1.dbf", {AnsiRow("555", "2004031512:00:00.000", privet)});
  std::filesystem::create_directories(dir.path() / "xml");
  TRunContext context = Context();
  context.Paths.DBFSource = table;
  context.Paths.TargetDir = dir.dir() + "xml/";
  context.Charset = TCharset::Windows1251;
  ConvertTableToXml(context);
  const std::string xml = dir.read("xml/1/555/555-0304.xml");
  // The table's windows-1251 bytes come out in the XML as UTF-8 text behind the mark.
  EXPECT_TRUE(xml.starts_with(kBom));
  EXPECT_NE(xml.find("<text>Привет\r\n</text>"), std::string::npos) << xml;

  // A QIP folder and a contact list in windows-1251 merged into a UTF-8 target.
  dir.write("src/555.txt", QipBlock(true, ivan, "12:00:00 15/03/2004", privet));
  // One contact-list line with fields split by ';', naming contact 555 with the name's
  // windows-1251 bytes.
  const std::string list = dir.write("list.clb", "x;555;" + ivan + ";\r\n");
  std::filesystem::create_directories(dir.path() / "dst");
  context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "src/";
  context.Paths.TargetDirTXT = dir.dir() + "dst/";
  context.Paths.ContactList = list;
  context.Charset = TCharset::Windows1251;
  context.QIPEncoding = TQIPEncoding::Utf8;
  MergeQip(context);
  // The header name and the text, both read as windows-1251, are written as UTF-8 behind the mark.
  EXPECT_EQ(dir.read("dst/555.txt"),
            std::string(kBom) + QipBlock(true, "Иван", "12:00:00 15/03/2004", "Привет"));
  // In ANSI the target is the source's bytes.
  std::filesystem::create_directories(dir.path() / "dst-ansi");
  context.Paths.TargetDirTXT = dir.dir() + "dst-ansi/";
  context.QIPEncoding = TQIPEncoding::Ansi;
  MergeQip(context);
  // With ANSI and the same charset, the merged file is byte for byte the source.
  EXPECT_EQ(dir.read("dst-ansi/555.txt"), dir.read("src/555.txt"));
}

TEST_F(RunsCharsetTest, AUtf8QipTargetStaysUtf8WhateverTheSetting) {
  // The target's old content is UTF-8 and includes Cyrillic, which windows-1250 cannot hold.
  const std::string old = QipBlock(true, "555", "11:00:00 15/03/2004", "díky řeka") +
                          QipBlock(true, "555", "11:10:00 15/03/2004", "Привет");
  // The source, in windows-1250, repeats a message of the target and adds one.
  dir.write("src/555.txt", Iconv(dir,
                                 QipBlock(true, "555", "11:00:00 15/03/2004", "díky řeka") +
                                     QipBlock(true, "555", "11:30:00 15/03/2004", "čau"),
                                 "UTF-8", "CP1250"));
  // With the mark, and without it: both are written back with the mark.
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "with mark" : "without mark");
    const std::string target = dir.dir() + (marked ? "a/" : "b/");
    // Both targets hold the same old text, with the mark in a/ and without it in b/.
    dir.write(target + "555.txt", (marked ? std::string(kBom) : std::string()) + old);
    for (int run = 0; run < 2; ++run) {
      const FileState before = StateOf(target + "555.txt", dir);
      TRunContext context = Context();
      context.Paths.SourceDirTXT = dir.dir() + "src/";
      context.Paths.TargetDirTXT = target;
      MergeQip(context);
      // The first run appends the new source message, decoded from windows-1250, and adds the mark
      // where it was missing. The repeated message is not added again.
      EXPECT_EQ(dir.read(target + "555.txt"),
                std::string(kBom) + old + QipBlock(true, "555", "11:30:00 15/03/2004", "čau"));
      EXPECT_TRUE(LinesWith("could not be written").empty());
      // Only the second run is checked for an untouched file, since the first one must add the
      // mark or the new message.
      if (run == 1) {
        EXPECT_EQ(StateOf(target + "555.txt", dir), before);
      }
    }
  }
}

TEST_F(RunsCharsetTest, XmlTargetAndContactListInUtf8WithoutMarkMergeWithoutMojibake) {
  // Builds one event element with CRLF line ends, tab indentation and the time written in decimal.
  const auto event = [](std::uint32_t time, const std::string& text) {
    return "<event>\r\n\t<type>0</type>\r\n\t<incoming>Yes</incoming>\r\n\t<time>" +
           std::to_string(time) + "</time>\r\n\t<text>" + text + "\r\n</text>\r\n</event>\r\n";
  };
  const std::string head = "<root>\r\n<version>0x00140020</version>\r\n";
  // The target holds one event; the source repeats it and adds a later one.
  dir.write("dst/5/5-0304.xml", head + event(1079352000, "díky řeka") + "</root>\r\n");
  dir.write("src/5/5-0304.xml",
            head + event(1079352000, "díky řeka") + event(1079352600, "Привет") + "</root>\r\n");
  TRunContext context = Context();
  context.Paths.XMLSource = dir.dir() + "src/";
  context.Paths.TargetDir = dir.dir() + "dst/";
  const TRunResult result = MergeXml(context);
  EXPECT_EQ(result.AddedCount, 1u);
  EXPECT_EQ(result.DuplicateCount, 1u);
  // The merged file gains the mark and keeps both events in time order, with the accented text
  // unchanged.
  EXPECT_EQ(dir.read("dst/5/5-0304.xml"), std::string(kBom) + head +
                                              event(1079352000, "díky řeka") +
                                              event(1079352600, "Привет") + "</root>\r\n");

  // A contact list saved as UTF-8 without the mark names the contact correctly.
  dir.write("qsrc/555.txt", QipBlock(true, "555", "12:00:00 15/03/2004", "x"));
  // The contact list is UTF-8 without a mark and names 555 with accented letters.
  const std::string list = dir.write("list.clb", "x;555;Jiří Šťastný;\r\n");
  std::filesystem::create_directories(dir.path() / "qdst");
  context = Context();
  context.Paths.SourceDirTXT = dir.dir() + "qsrc/";
  context.Paths.TargetDirTXT = dir.dir() + "qdst/";
  context.Paths.ContactList = list;
  context.QIPEncoding = TQIPEncoding::Utf8;
  MergeQip(context);
  // The header carries the list's name for 555 in place of the number the source header had, with
  // its accents intact.
  EXPECT_EQ(dir.read("qdst/555.txt"),
            std::string(kBom) + QipBlock(true, "Jiří Šťastný", "12:00:00 15/03/2004", "x"));
}

}  // namespace
}  // namespace parlovex
