// The QIP text reader: headers, texts, charsets, damaged files and where message blocks begin
// and end; what it read is written back byte for byte.
#include "history/readers/uQIPReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "framework/core/uMsg.h"
#include "history/writers/uQIPWriter.h"
#include "support/QipText.h"
#include "support/RunMessages.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::At;
using test::Ev;
using test::kIn;
using test::kMay4;
using test::kOut;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class QIPReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMessageList(); }
  test::TempDir dir;
};

TEST_F(QIPReaderTest, ReadsHeadersTextsAndCharsets) {
  // Windows-1250 bytes, a day with two digits, an outgoing block with no name and blank lines
  // kept inside the text; lines before the first separator are ignored.
  const std::string bytes = std::string("preamble\r\n") + std::string(kIn) +
                            "P\x9Atros (Novak) (07:08:09 04/05/2011)\r\n\x9A"
                            "est\r\n\r\nkon"
                            "ec\r\n\r\n\r\n" +
                            std::string(kOut) + "(23:59:59 31/12/2010)\nbare LF\n\n";
  const std::string name = dir.write("1.txt", bytes);
  TUser user(1, "");
  ASSERT_TRUE(FromQIP(user, name, CurrentRunReport()));
  ASSERT_EQ(user.Count(), 2u);
  EXPECT_FALSE(user.Event(0).Incoming);
  EXPECT_EQ(user.Event(0).Time, At(kMay4 - 124, 23, 59, 59));
  EXPECT_EQ(user.Event(0).Text, "bare LF");
  EXPECT_TRUE(user.Event(1).Incoming);
  EXPECT_EQ(user.Event(1).Time, At(kMay4, 7, 8, 9));
  EXPECT_EQ(user.Event(1).Text,
            "\xC5\xA1"
            "est\r\n\r\nkonec");

  // UTF-8 and UTF-16LE files are recognised by their byte-order mark.
  const std::string utf8 = dir.write(
      "2.txt", "\xEF\xBB\xBF" + std::string(kIn) + "A (01:00:00 1/01/2011)\r\n\xC5\xA1\r\n\r\n");
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string(kIn) + "A (01:00:00 1/01/2011)\r\n") {
    utf16 += c;
    utf16 += '\0';
  }
  utf16 += std::string("\x61\x01\r\0\n\0", 6);  // U+0161
  const std::string utf16Name = dir.write("3.txt", utf16);
  for (const std::string& file : {utf8, utf16Name}) {
    TUser other(2, "");
    ASSERT_TRUE(FromQIP(other, file, CurrentRunReport()));
    ASSERT_EQ(other.Count(), 1u) << file;
    EXPECT_EQ(other.Event(0).Text, "\xC5\xA1") << file;
    EXPECT_EQ(other.Event(0).Time, At(40544, 1, 0, 0)) << file;
  }
}

TEST_F(QIPReaderTest, RoundTripGivesTheSameBytes) {
  TUser user(99, "Kamila");
  user.AddEvent(Ev(true, At(kMay4, 13, 5, 9, 450), "Dobrý den,\njak se máš?"));
  user.AddEvent(Ev(false, At(kMay4, 13, 5, 9, 10), "Ještě \"uvozovky\" & <značky>\t"));
  user.AddEvent(Ev(false, At(kMay4 + 40, 0, 0, 0), ""));
  user.AddEvent(Ev(true, At(kMay4 + 400, 23, 59, 59, 999), "\r\n\r\nleading lines"));
  user.AddEvent(Ev(true, At(kMay4 + 401, 0, 0, 1), "(a) (b) ( c"));
  user.AddEvent(Ev(true, At(kMay4 + 402, 8, 0, 0), "€ ☺ not in the code page"));
  // Before 1899-12-30 the time of day counts away from the day number.
  user.AddEvent(Ev(false, -10000.25, "long ago"));
  const std::string first = dir.dir() + "99.txt";
  ToQIP(user, first, "Me");
  const std::string firstBytes = dir.read("99.txt");
  ASSERT_FALSE(firstBytes.empty());
  EXPECT_EQ(firstBytes.find("\xEF\xBB\xBF"), std::string::npos);
  // Windows-1250 without a byte-order mark; what the code page lacks becomes "?".
  EXPECT_NE(firstBytes.find("\x80 ? not in the code page"), std::string::npos);
  EXPECT_NE(firstBytes.find("Dobr\xFD den,\r\njak se m\xE1\x9A?"), std::string::npos);

  TUser again(99, "Kamila");
  ASSERT_TRUE(FromQIP(again, first, CurrentRunReport()));
  EXPECT_EQ(again.Count(), user.Count());
  const std::string second = dir.dir() + "99b.txt";
  ToQIP(again, second, "Me");
  EXPECT_EQ(dir.read("99b.txt"), firstBytes);

  // Merging the file into itself adds nothing, and merging the written file into the original
  // contact (milliseconds against whole seconds) adds nothing either.
  EXPECT_TRUE(FromQIP(again, second, CurrentRunReport()));
  EXPECT_EQ(again.Count(), user.Count());
  TUser original(99, "Kamila");
  original.AddEvent(Ev(true, At(kMay4, 13, 5, 9, 450), "Dobrý den,\njak se máš?"));
  ASSERT_TRUE(FromQIP(original, first, CurrentRunReport()));
  EXPECT_EQ(original.Count(), user.Count());
}

// The charset is told from the whole file: UTF-8 without a mark when every byte sequence is
// UTF-8, else the code page; a CR anywhere in a line is dropped, as a line ends only at LF.
TEST_F(QIPReaderTest, CharsetOfTheWholeFileAndLoneCarriageReturns) {
  struct Case {
    const char* Title;
    std::string Text;  // the block's text lines
    TQIPEncoding Encoding;
    std::string Read;  // the message text read
  };
  const std::vector<Case> cases = {
      {"UTF-8 without a mark", "\xC5\xA1la \xC4\x8D\r\nd\xC3\xA1l", TQIPEncoding::Utf8,
       "\xC5\xA1la \xC4\x8D\r\nd\xC3\xA1l"},
      // One byte sequence that is no UTF-8 makes all of the file windows-1250.
      {"windows-1250", "\xC5\xA1la\r\n\x9A", TQIPEncoding::Ansi, "\xC4\xB9\xCB\x87la\r\n\xC5\xA1"},
      {"ASCII", "plain", TQIPEncoding::Ansi, "plain"},
      {"a CR inside a line", "a\rb\r\r\nc\r", TQIPEncoding::Ansi, "ab\r\nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    const std::string name =
        dir.write("c.txt", std::string(kIn) + "A (01:00:00 1/01/2011)\r\n" + c.Text + "\r\n\r\n");
    TUser user(1, "");
    TQIPEncoding encoding =
        c.Encoding == TQIPEncoding::Ansi ? TQIPEncoding::Utf8 : TQIPEncoding::Ansi;
    bool asHistory = false;
    ASSERT_TRUE(FromQIP(user, name, CurrentRunReport(), kDefaultCharset, &encoding, &asHistory));
    EXPECT_EQ(encoding, c.Encoding);
    EXPECT_TRUE(asHistory);
    ASSERT_EQ(user.Count(), 1u);
    EXPECT_EQ(user.Event(0).Text, c.Read);
  }
}

TEST_F(QIPReaderTest, MissingFileAddsNothing) {
  TUser user(5, "");
  EXPECT_FALSE(FromQIP(user, dir.dir() + "missing.txt", CurrentRunReport()));
  EXPECT_EQ(user.Count(), 0u);
}

TEST_F(QIPReaderTest, DamagedFilesAreReadWithoutFailing) {
  std::string junk;
  std::mt19937 random(7);
  for (int i = 0; i < 200000; ++i) junk += static_cast<char>(random() % 256);
  struct Case {
    std::string Bytes;
    std::size_t Count;
  };
  const std::string block = std::string(kIn) + "A (01:00:00 1/01/2011)\r\ntext\r\n\r\n";
  const std::vector<Case> cases = {
      {"no separators at all\r\njust text\r\n", 0},
      {junk, 0},
      {std::string(kIn) + junk, 0},
      {block + std::string(kIn) + junk, 1},
      {std::string(kIn), 0},
      // Separators without headers make no message.
      {std::string(kIn) + std::string(kOut) + std::string(kIn), 0},
      // Header without "(", header with an impossible date, a megabyte header line: all text.
      {block + std::string(kIn) + "no parenthesis 12:00:00\r\ntext\r\n" + std::string(kIn) +
           "X (12:00:00 31/02/2011)\r\ntext\r\n" + std::string(kIn) + std::string(1 << 20, '(') +
           "\r\n",
       1},
      // A separator with trailing blanks is no separator.
      {std::string(kIn) + "A (01:00:00 1/01/2011)\r\n" +
           "--------------------------------------<- \r\nstill text\r\n",
       1},
  };
  for (const Case& c : cases) {
    const std::string name = dir.write("junk.txt", c.Bytes);
    TUser user(7, "");
    EXPECT_TRUE(FromQIP(user, name, CurrentRunReport()));
    EXPECT_EQ(user.Count(), c.Count);
    ToQIP(user, dir.dir() + "out.txt", "Me");
  }
}

// A header gives its exact time, or it is no header: the separator in front of it and the line
// itself are then text, and no message is made from them.
TEST_F(QIPReaderTest, HeadersAreReadExactlyOrNotAtAll) {
  struct Case {
    std::string Header;
    std::optional<TDateTime> Time;
  };
  const double jan1 = 40544;  // 2011-01-01
  const std::vector<Case> cases = {
      {"N (07:08:09 4/05/2011)", At(kMay4, 7, 8, 9)},
      {"N (x) (23:59:59 31/12/2010)", At(jan1 - 1, 23, 59, 59)},
      {"N (00:00:00 1/01/0001)", -693593.0},
      {"N (12:34:56 29/02/2012)", At(40968, 12, 34, 56)},
      {"N (01:02:03 31/12/9999)", At(2958465, 1, 2, 3)},
      {"N (13:00:00 15/06/1899)", -198 - 13 / 24.0},
      {"(01:02:03 1/01/2011)", At(jan1, 1, 2, 3)},
      // Forms a locale may have written: one-digit hours, no seconds, other separators, a
      // 12-hour clock with its marker, blanks behind the bracket.
      {"N (1:02:03 1/01/2011)", At(jan1, 1, 2, 3)},
      {"N (01:02 1/01/2011)", At(jan1, 1, 2, 0)},
      {"N (01:02:03 01/1/2011)", At(jan1, 1, 2, 3)},
      {"N (01:02:03 1.01.2011)", At(jan1, 1, 2, 3)},
      {"N (01:02:03 1-01-2011)", At(jan1, 1, 2, 3)},
      {"N (01:02:03 2011-01-01)", At(jan1, 1, 2, 3)},
      {"N (1:05:09 PM 4/05/2011)", At(kMay4, 13, 5, 9)},
      {"N (PM 1:05:09 4/05/2011)", At(kMay4, 13, 5, 9)},
      {"N (12:05:09 a.m. 4/05/2011)", At(kMay4, 0, 5, 9)},
      {"N (12:05:09 PM 4/05/2011)", At(kMay4, 12, 5, 9)},
      {"N (1:05:09 odp. 4/05/2011)", At(kMay4, 1, 5, 9)},
      {"N (9.08.09 4.05.2011)", At(kMay4, 9, 8, 9)},
      {"N (07:08:09 4/05/2011)  ", At(kMay4, 7, 8, 9)},
      // Not a header.
      {"N (10:00:00 1/55/2011)", std::nullopt},
      {"N (24:00:00 1/01/2011)", std::nullopt},
      {"N (99:99:99 1/01/2011)", std::nullopt},
      {"N (01:02:03 1/01/11)", std::nullopt},
      {"N (01:02:03 32/01/2011)", std::nullopt},
      {"N (01:02:03 0/01/2011)", std::nullopt},
      {"N (01:02:03 1/13/2011)", std::nullopt},
      {"N (01:02:03 1/01/0000)", std::nullopt},
      {"N (01:02:03 29/02/2011)", std::nullopt},
      {"N (01:02:03 1/01-2011)", std::nullopt},
      {"N (0a:02:03 1/01/2011)", std::nullopt},
      {"N (01:02:03 1/01/20x1)", std::nullopt},
      {"N (01:02:03.5 1/01/2011)", std::nullopt},
      {"N (1:2:3 1/01/2011)", std::nullopt},
      {"N (01:02:03:04 1/01/2011)", std::nullopt},
      {"N (01:02.03 1/01/2011)", std::nullopt},
      {"N (01:02:03 1/01/2011) and more", std::nullopt},
      {"N (01:02:03 1/01/2011", std::nullopt},
      {"N 01:02:03 1/01/2011)", std::nullopt},
      {"N (01:02:03)", std::nullopt},
      {"N (1/01/2011)", std::nullopt},
      {"N (PM 01:02:03 PM 1/01/2011)", std::nullopt},
      {"N (7 01:02:03 1/01/2011)", std::nullopt},
      {"", std::nullopt},
      {"dorazil jsem", std::nullopt},
  };
  for (const Case& c : cases) {
    // The block in question follows a message, so that a refused header is text of that one.
    // It is the oldest message, so that it stays first.
    const std::string first = std::string(kOut) + "Me (00:00:00 1/01/0001)\r\nfirst\r\n\r\n";
    const std::string name =
        dir.write("h.txt", first + std::string(kIn) + c.Header + "\r\ntext\r\n\r\n");
    TUser user(1, "");
    const test::TRunMessages run;
    bool asHistory = false;
    ASSERT_TRUE(FromQIP(user, name, CurrentRunReport(), kDefaultCharset, nullptr, &asHistory));
    EXPECT_TRUE(asHistory) << c.Header;
    EXPECT_TRUE(run.Empty()) << c.Header;
    if (c.Time) {
      ASSERT_EQ(user.Count(), 2u) << c.Header;
      EXPECT_EQ(user.Event(1).Time, *c.Time) << c.Header;
      EXPECT_EQ(user.Event(1).Text, "text") << c.Header;
    } else {
      ASSERT_EQ(user.Count(), 1u) << c.Header;
      EXPECT_EQ(user.Event(0).Text, "first\r\n\r\n" + std::string(kIn) + c.Header + "\r\ntext")
          << c.Header;
    }
  }
}

// Where the message blocks of a file begin and end: separator lines inside a message's text,
// text in front of the first message and files cut off inside a block.
TEST_F(QIPReaderTest, MessageBlocksAreFoundWhereTheyReallyAre) {
  const std::string in(kIn);
  const std::string out(kOut);
  const std::string jan = "Jan (10:00:00 1/02/2005)\r\n";
  const std::string me = "Me (10:01:00 1/02/2005)\r\n";
  const std::string quote = "look what came:\r\n" + in + "dorazil jsem\r\n" + out + "\r\nend";
  struct Case {
    std::string Title;
    std::string Bytes;
    std::vector<std::string> Texts;  // of the messages in time order
    bool AsHistory;
    std::vector<std::string> Warnings;  // beginnings of the run messages
  };
  const std::vector<Case> cases = {
      {"a quoted chat log",
       in + jan + quote + "\r\n\r\n" + out + me + "ok\r\n\r\n",
       {quote, "ok"},
       true,
       {}},
      {"a quote closing the file", in + jan + quote + "\r\n\r\n", {quote}, true, {}},
      {"a separator line closing a text",
       in + jan + "a\r\n" + in + "\r\n" + out + me + "b\r\n\r\n",
       {"a\r\n" + in.substr(0, 40), "b"},
       true,
       {}},
      {"two separator lines, then a header",
       in + jan + "a\r\n\r\n" + out + in + me + "b\r\n",
       {"a\r\n\r\n" + out.substr(0, 40), "b"},
       true,
       {}},
      {"text in front of the first message",
       "Saved from QIP\r\n\r\nby me\r\n" + in + jan + "a\r\n\r\n",
       {"a"},
       false,
       {"'F' has text outside any message in lines '1' to '3'"}},
      {"a broken first block",
       in + "Jan (10:00:00 31/02/2005)\r\nx\r\n" + out + me + "b\r\n",
       {"b"},
       false,
       {"'F' has text outside any message in lines '1' to '3'"}},
      {"a separator without its header at the end",
       in + jan + "a\r\n\r\n" + out,
       {"a"},
       false,
       {"'F' ends in the middle of a message at line '5'"}},
      {"a separator cut off",
       in + jan + "a\r\n\r\n-------------",
       {"a"},
       false,
       {"'F' ends in the middle of a message at line '5'"}},
      {"a header cut off",
       in + jan + "a\r\n\r\n" + out + "Me (10:01",
       {"a"},
       false,
       {"'F' ends in the middle of a message at line '6'"}},
      {"a text cut off",
       in + jan + "a\r\n\r\n" + out + me + "Hel",
       {"a", "Hel"},
       false,
       {"'F' ends in the middle of a message at line '7'"}},
      {"the last line break missing",
       in + jan + "a",
       {"a"},
       false,
       {"'F' ends in the middle of a message at line '3'"}},
      {"the closing empty line missing", in + jan + "a\r\n", {"a"}, true, {}},
      {"line ends changed to LF",
       "-------------------------------------->-\nMe (10:01:00 1/02/2005)\nb\n\n",
       {"b"},
       true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    const std::string name = dir.write("F", c.Bytes);
    TUser user(1, "");
    const test::TRunMessages run;
    bool asHistory = !c.AsHistory;
    ASSERT_TRUE(FromQIP(user, name, CurrentRunReport(), kDefaultCharset, nullptr, &asHistory));
    std::vector<std::string> texts;
    for (const TUserEvent& event : user.Events()) texts.push_back(event.Text);
    EXPECT_EQ(texts, c.Texts);
    EXPECT_EQ(asHistory, c.AsHistory);
    std::vector<std::string> lines = run.Lines();
    for (std::string& line : lines) line = ReplaceAll(line, name, "F");
    ASSERT_EQ(lines.size(), c.Warnings.size()) << testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with(c.Warnings[i])) << lines[i];
      EXPECT_EQ(run.Levels()[i], mlWarning);
    }
    // What was read is written back as it was read, and reads back the same.
    if (c.AsHistory && c.Bytes.find('\n') != std::string::npos &&
        c.Bytes.find("\r\n") != std::string::npos && c.Bytes.ends_with("\r\n\r\n")) {
      ToQIP(user, dir.dir() + "again.txt", "Me");
      EXPECT_EQ(dir.read("again.txt"), c.Bytes);
    }
  }
}

// One contact at a time gives every contact exactly as the whole folder read at once holds it:
// the files of a contact in two folders together (a copy dropped, times in order), a file named
// by no number apart, a name that cannot be written left out with the same warning. (The
// listing enters only folders the mask matches, and their entries stand for contact 0.)
TEST(ForEachSourceQIPContact, GivesTheContactsOfReadSourceQIPFilesOneByOne) {
  test::TempDir dir;
  dir.write("qip/x1.txt/555.txt", test::QipBlock(true, "Jana", "10:00:00 5/03/2004", "hello") +
                                      test::QipBlock(false, "Me", "10:01:00 5/03/2004", "reply"));
  dir.write("qip/x1.txt/777.txt", test::QipBlock(true, "Petr", "12:00:00 6/03/2004", "seven"));
  dir.write("qip/x2.txt/555.txt", test::QipBlock(true, "Jana", "09:00:00 5/03/2004", "early") +
                                      test::QipBlock(true, "Jana", "10:00:00 5/03/2004", "hello"));
  dir.write("qip/Jana Nová.txt", test::QipBlock(true, "Jana N", "08:00:00 1/01/2005", "file"));
  dir.write("qip/bad\x01.txt", test::QipBlock(true, "X", "08:00:00 1/01/2005", "never"));
  const std::string source = dir.dir() + "qip/";

  test::TRunMessages whole;
  TUsers users;
  ReadSourceQIPFiles(users, source, CurrentRunReport());
  const std::vector<std::string> wholeLines = whole.Lines();
  whole.Clear();
  std::size_t seen = 0;
  ForEachSourceQIPContact(
      source, CurrentRunReport(), kDefaultCharset, nullptr, {}, [&](TUser& contact) {
        ASSERT_LT(seen, users.Count());
        const TUser& expected = users[seen++];
        EXPECT_EQ(contact.Id(), expected.Id());
        EXPECT_EQ(contact.FileName, expected.FileName);
        EXPECT_EQ(contact.SourceUtf8, expected.SourceUtf8);
        ASSERT_EQ(contact.Count(), expected.Count()) << contact.Id() << contact.FileName;
        for (std::size_t i = 0; i < contact.Count(); ++i) {
          EXPECT_EQ(contact.Event(i).Time, expected.Event(i).Time);
          EXPECT_EQ(contact.Event(i).Incoming, expected.Event(i).Incoming);
          EXPECT_EQ(contact.Event(i).Text, expected.Event(i).Text);
          EXPECT_EQ(contact.Event(i).Name, expected.Event(i).Name);
        }
      });
  // Contact 0 (the folder entries), 555, 777 and the file.
  EXPECT_EQ(users.Count(), 4U);
  EXPECT_EQ(seen, users.Count());
  EXPECT_EQ(whole.Lines(), wholeLines);
  EXPECT_EQ(
      std::count_if(wholeLines.begin(), wholeLines.end(),
                    [](const std::string& line) { return line.find("bad") != std::string::npos; }),
      1);
  // 555: early, hello (once), reply.
  for (std::size_t u = 0; u < users.Count(); ++u) {
    if (users[u].Id() == 555) {
      EXPECT_EQ(users[u].Count(), 3U);
    }
  }
}

}  // namespace
}  // namespace parlovex
