#include "history/readers/uDBFRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "framework/core/uCharset.h"
#include "framework/core/uEscape.h"
#include "framework/core/uMsg.h"
#include "framework/core/uStrings.h"
#include "history/models/uRunMessage.h"
#include "history/models/uUser.h"
#include "support/DbfWriter.h"
#include "support/ExternalTool.h"
#include "support/RunMessages.h"
#include "support/TempDir.h"
#include "support/Utf8Check.h"

namespace parlovex {
namespace {

using test::DbfWriter;
using test::IcqMessage;
using test::TempDir;

std::string LE32(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

class DBFRowTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMessageList(); }

  // Loads a table and decodes every row; the run messages of the loading are dropped.
  std::vector<std::optional<TRowResult>> Decode(const DbfWriter& writer) {
    const std::string path = writer.Write(dir.dir() + "Messages1.dbf");
    return DecodeFile(path);
  }
  std::vector<std::optional<TRowResult>> DecodeFile(const std::string& path) {
    EXPECT_TRUE(table.LoadFromFile(path, CurrentRunReport()));
    run.Clear();
    const TRowColumns columns = FindRowColumns(table);
    std::vector<std::optional<TRowResult>> rows;
    for (int r = 0; r < table.Count(); ++r) {
      rows.push_back(DecodeRow(table, columns, r, messages, CurrentRunReport()));
      EXPECT_EQ(messages.Count(), 0u);
    }
    return rows;
  }
  TRowResult One(const IcqMessage& message) {
    const auto rows = Decode(test::IcqMessageTable({message}));
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].has_value());
    return rows.empty() || !rows[0] ? TRowResult{} : *rows[0];
  }
  static IcqMessage Message(std::string text = "hello") {
    IcqMessage message;
    message.UserId = "12345";
    message.Time = "2004030112:00:00.000";
    message.Text = std::move(text);
    return message;
  }

  TempDir dir;
  TDBF table;
  TParserMessages messages;
  test::TRunMessages run;
};

TEST_F(DBFRowTest, PlainRow) {
  const TRowResult row = One(Message());
  EXPECT_TRUE(run.Lines().empty());
  EXPECT_EQ(row.UID, 12345);  // USERID is padded with blanks in its field
  EXPECT_EQ(row.Event.Text, "hello");
  EXPECT_EQ(row.Event.Incoming, 0u);
  EXPECT_EQ(row.Event.Typ, 0);
  EXPECT_EQ(row.Event.Time, 1078142400u);
  EXPECT_TRUE(row.Event.Data.empty());
  EXPECT_EQ(row.Year, 2004);
  EXPECT_EQ(row.Month, 3);
  EXPECT_EQ(row.DateValue, 38047);
  EXPECT_DOUBLE_EQ(row.TimeValue, 0.5);
}

TEST_F(DBFRowTest, IdCheckAndDeletedRows) {
  std::vector<IcqMessage> rows(5, Message());
  rows[4].Id = 7;
  rows[1].Id = 9;
  rows[1].Deleted = true;
  rows[1].Subject = "";  // not checked: the row is skipped
  const auto results = Decode(test::IcqMessageTable(rows));
  ASSERT_EQ(results.size(), 5u);
  EXPECT_FALSE(results[1].has_value());
  EXPECT_TRUE(results[4].has_value());
  EXPECT_EQ(results[4]->Event.Text, "hello");
  EXPECT_EQ(run.Lines(),
            (std::vector<std::string>{"Bad Id ('9') in row '2'.", "Bad Id ('7') in row '5'."}));
  EXPECT_EQ(run.Levels(), (std::vector<TMessageLevel>{mlWarning, mlWarning}));
  EXPECT_FALSE(
      DecodeRow(table, FindRowColumns(table), 5, messages, CurrentRunReport()).has_value());
  EXPECT_FALSE(
      DecodeRow(table, FindRowColumns(table), -1, messages, CurrentRunReport()).has_value());
}

TEST_F(DBFRowTest, UserIdChecks) {
  struct TCase {
    std::string UserId;
    std::int64_t UID;
    bool Warns;
  };
  const std::vector<TCase> cases = {
      {"12345", 12345, false}, {"", 0, false},  {"12a", 12, true},
      {"abc", 0, true},        {"-5", 0, true}, {"99999999999999999999", INT64_MAX, true}};
  for (const TCase& c : cases) {
    IcqMessage message = Message();
    message.UserId = c.UserId;
    const TRowResult row = One(message);
    EXPECT_EQ(row.UID, c.UID) << c.UserId;
    if (c.Warns) {
      EXPECT_EQ(run.Lines(),
                std::vector<std::string>{"Bad UserId ('" + c.UserId + "') in row '1'."});
    } else {
      EXPECT_TRUE(run.Lines().empty()) << c.UserId;
    }
  }
}

TEST_F(DBFRowTest, EmptySubject) {
  IcqMessage message = Message();
  message.Subject = "";
  One(message);
  EXPECT_EQ(run.Lines(), std::vector<std::string>{"Empty Message in row '1'."});
}

TEST_F(DBFRowTest, DirectionAndType) {
  struct TCase {
    int FolderId, ExtId;
    std::uint32_t Incoming;
    int Typ;
    std::string Warning;
  };
  const std::vector<TCase> cases = {
      {4, 0, 0, 0, ""},
      {5, 0, 1, 0, ""},
      {1, 0, 1, 1, ""},
      {1, 1, 1, 2, ""},
      {1, 3, 1, 3, ""},
      {1, 4, 1, 4, ""},
      {1, 6, 1, 0, ""},
      {1, 2, 1, 0, "Bad ExtId ('2') in row '1'."},
      {4, 3, 0, 0, "Bad ExtId ('3') in row '1'."},
      {7, 0, 0, 0, "Bad Message Type ('7') in row '1'."},
  };
  for (const TCase& c : cases) {
    IcqMessage message = Message();
    message.FolderId = c.FolderId;
    message.ExtId = c.ExtId;
    const TRowResult row = One(message);
    EXPECT_EQ(row.Event.Incoming, c.Incoming) << c.FolderId << "/" << c.ExtId;
    EXPECT_EQ(row.Event.Typ, c.Typ) << c.FolderId << "/" << c.ExtId;
    EXPECT_EQ(run.Lines(),
              c.Warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Warning});
  }
}

// FOLDERID and EXTID compared as text: a text cell matches only when it is the one digit.
TEST_F(DBFRowTest, TextCellsMatchSingleDigits) {
  DbfWriter writer({{"FOLDERID", 'C', 1}, {"EXTID", 'C', 2}});
  writer.AddRecord({"5", "0"});
  const auto rows = Decode(writer);
  ASSERT_TRUE(rows[0].has_value());
  EXPECT_EQ(rows[0]->Event.Incoming, 1u);
  EXPECT_EQ(run.Lines(), std::vector<std::string>{"Bad ExtId ('0 ') in row '1'."});
}

TEST_F(DBFRowTest, TextRules) {
  struct TCase {
    std::string All;  // raw ALL memo bytes
    std::u16string All2;
    std::string Text;
  };
  const std::string pad(54, 'p');
  const std::vector<TCase> cases = {
      // A Unicode text wins over the ANSI text, which holds only what its code page can.
      {test::IcqMessageRecord("\x9A\xE8"), u"unicode", "unicode"},
      {test::IcqMessageRecord("?"), u"\u263A", "\u263A"},
      {test::IcqMessageRecord("x"), u"ends\0\0", "ends"},
      // No Unicode text there: the ANSI text, decoded from windows-1250.
      {test::IcqMessageRecord("\x9A\xE8"), u"", "\u0161\u010D"},
      {test::IcqMessageRecord("\x9A\xE8"), std::u16string(3, u'\0'), "\u0161\u010D"},
      {test::IcqMessageRecord("nul"), std::u16string(u"a\0b", 3), "nul"},  // a record, no text
      {test::IcqMessageRecord("lone"), u"a\xD800", "lone"},
      {test::IcqMessageRecord("low"),
       u"\xDC00"
       u"b",
       "low"},
      {test::IcqMessageRecord("pair"), u"\xD83D\xDE00", "\U0001F600"},
      // ALL shorter than 69 bytes: ALL2.
      {std::string(68, 'x'), u"from \u263A", "from \u263A"},
      {"", u"only", "only"},
      // Length 0 at offset 42: ALL2 stays.
      {std::string(42, '\0') + LE32(0) + std::string(30, 'z'), u"kept", "kept"},
      // 100 bytes, length 10 at offset 42: the 10 bytes from offset 46.
      {std::string(42, '\0') + LE32(10) + "0123456789" + std::string(44, 'q'), u"", "0123456789"},
      // Length 60 at 42 (more than 100 - 47): the length at offset 61 counts.
      {std::string(42, '\0') + LE32(60) + "abcdefghijklmno" + LE32(5) + "VWXYZ" +
           std::string(30, 'q'),
       u"", "VWXYZ"},
      // Neither length fits: ALL2 stays.
      {std::string(42, '\0') + LE32(60) + std::string(15, 'c') + LE32(36) + std::string(35, 'q'),
       u"fallback", "fallback"},
      // Escaping, then normalisation.
      {test::IcqMessageRecord("a<b & \"c\" 'd'>"), u"",
       "a&lt;b &amp; &quot;c&quot; &#039;d&#039;&gt;"},
      {test::IcqMessageRecord("line\nnext\r\n  \t"), u"", "line\r\nnext"},
      {test::IcqMessageRecord("\t"), u"\t", ""},
      {test::IcqMessageRecord("&amp;"), u"", "&amp;amp;"},
  };
  for (const TCase& c : cases) {
    std::string unicode;
    for (char16_t unit : c.All2) {
      unicode += static_cast<char>(unit & 0xFF);
      unicode += static_cast<char>(unit >> 8);
    }
    DbfWriter writer({{"ALL", 'M', 4}, {"ALL2", 'M', 4}});
    writer.AddRecord({c.All, unicode});
    const auto rows = Decode(writer);
    ASSERT_TRUE(rows[0].has_value());
    EXPECT_EQ(rows[0]->Event.Text, c.Text) << c.All.size();
  }
}

// Characters XML 1.0 cannot hold get their stand-ins once the text is normalised, so that
// trailing blank control characters are still removed as before.
TEST_F(DBFRowTest, TextIsWellFormedXML) {
  struct TCase {
    std::string All;  // the ANSI text of the ALL record; empty: none
    std::u16string All2;
    std::string Text;
  };
  const std::vector<TCase> cases = {
      {"a\x01"
       "b\x07"
       "c\x1B",
       u"", "a\u2401b\u2407c\u241B"},
      {std::string("x\0y\x0B\x0C\x0B\0", 7), u"", "x\u2400y\u240B\u240C"},
      {"tab\tand\r\nline <&>", u"", "tab\tand\r\nline &lt;&amp;&gt;"},
      {"", u"lone \xD800 pair \xD83D\xDE00 odd \xFFFE\x0001",
       "lone \uFFFD pair \U0001F600 odd \uFFFD\u2401"},
      // Markup beside what XML cannot hold: both are mended.
      {"", u"<b>\xFFFF & \x0002 ]]>", "&lt;b&gt;\uFFFD &amp; \u2402 ]]&gt;"},
      {"", u"it's \"ok\" ]]> \xFFFD", "it&#039;s &quot;ok&quot; ]]&gt; \uFFFD"},
  };
  for (const TCase& c : cases) {
    std::string unicode;
    for (char16_t unit : c.All2) {
      unicode += static_cast<char>(unit & 0xFF);
      unicode += static_cast<char>(unit >> 8);
    }
    DbfWriter writer({{"ALL", 'M', 4}, {"ALL2", 'M', 4}});
    writer.AddRecord({c.All.empty() ? std::string() : test::IcqMessageRecord(c.All), unicode});
    const auto rows = Decode(writer);
    ASSERT_TRUE(rows[0].has_value());
    EXPECT_EQ(rows[0]->Event.Text, c.Text) << c.Text;
  }
}

// The plain form of a row's text is the plain form of its XML text, whether or not it takes
// the way through the XML form.
TEST_F(DBFRowTest, PlainTextIsThePlainFormOfTheXmlText) {
  const std::vector<std::u16string> texts = {
      u"plain",
      u"it's <b> & \"q\"  \r\n",
      u"\t",
      u"a\nb\rc\r\n",
      u"ctl \x0001 \x001B end",
      u"picture \x2401 typed, \x2409 kept",
      u"odd \xFFFE \xFFFF & <",
      u"&amp; &#1; ]]> trailing \t ",
      u"\x010D\x0159 \xD83D\xDE00",
  };
  for (const std::u16string& units : texts) {
    std::string unicode;
    for (const char16_t unit : units) {
      unicode += static_cast<char>(unit & 0xFF);
      unicode += static_cast<char>(unit >> 8);
    }
    for (const std::string& ansi : {std::string(), test::IcqMessageRecord("x")}) {
      DbfWriter writer({{"ALL", 'M', 4}, {"ALL2", 'M', 4}});
      writer.AddRecord({ansi, unicode});
      // The ANSI text alone, too.
      writer.AddRecord({test::IcqMessageRecord("a'b <\x01\x95\xE8 \xE2\x90 \r"), ""});
      writer.Write(dir.dir() + "Messages1.dbf");
      ASSERT_TRUE(table.LoadFromFile(dir.dir() + "Messages1.dbf", CurrentRunReport()));
      const TRowColumns columns = FindRowColumns(table);
      for (int r = 0; r < table.Count(); ++r) {
        const auto xml = DecodeRow(table, columns, r, messages, CurrentRunReport(), nullptr, rfXml);
        const auto plain =
            DecodeRow(table, columns, r, messages, CurrentRunReport(), nullptr, rfPlain);
        ASSERT_TRUE(xml && plain);
        EXPECT_EQ(plain->Event.Text, PlainFromXMLText(xml->Event.Text)) << xml->Event.Text;
      }
    }
  }
}

TEST_F(DBFRowTest, OddUnicodeByteIsDropped) {
  DbfWriter writer({{"ALL2", 'M', 4}});
  writer.AddRecord({std::string("a\0b\0c", 5)});
  const auto rows = Decode(writer);
  EXPECT_EQ(rows[0]->Event.Text, "ab");
}

// An odd number of bytes is no Unicode text: the ANSI text beside it is taken. So is a text
// with a NUL unit before its end or an unpaired surrogate, wherever it stands.
TEST_F(DBFRowTest, OddUnicodeBytesGiveWayToTheAnsiText) {
  const auto utf16 = [](std::u16string_view units) {
    std::string bytes;
    for (const char16_t unit : units) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  struct TCase {
    std::string Unicode;
    std::string Text;
  };
  const std::u16string nulAt9 = std::u16string(u"abcdefghi") + u'\0' + u"jk";
  const std::vector<TCase> cases = {
      {std::string("a\0b\0c", 5), "ansi"},
      {utf16(nulAt9), "ansi"},
      {utf16(u"abcdefgh\xDC00ij"), "ansi"},
      {utf16(u"abcdefghijk\xD800"), "ansi"},
      {utf16(u"abcdefgh\xD83D\xDE00ij") + std::string(4, '\0'), "abcdefgh\U0001F600ij"},
      {utf16(u"abcdefghijklmnop"), "abcdefghijklmnop"},
  };
  for (const TCase& c : cases) {
    DbfWriter writer({{"ALL", 'M', 4}, {"ALL2", 'M', 4}});
    writer.AddRecord({test::IcqMessageRecord("ansi"), c.Unicode});
    const auto rows = Decode(writer);
    ASSERT_TRUE(rows[0].has_value());
    EXPECT_EQ(rows[0]->Event.Text, c.Text) << c.Text;
  }
}

// Which code pages read the ANSI texts as the Unicode texts beside them. Russian in
// windows-1251, KOI8-R and IBM866, Czech in windows-1250 (ISO-8859-2 shares "č" and "ř" with it).
TEST_F(DBFRowTest, CodePageCheck) {
  struct TRow {
    std::string Ansi;
    std::u16string Unicode;
  };
  struct TCase {
    std::string Name;
    std::vector<TRow> Rows;
    std::uint32_t Compared, AnsiOnly;
    std::vector<TCharset> Agreeing;
    std::optional<TCharset> Best;
  };
  const std::string privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
  const std::string privetKoi = "\xF0\xD2\xC9\xD7\xC5\xD4";
  const std::u16string privet = u"Привет";
  const std::vector<TCase> cases = {
      {"windows-1251",
       {{privet1251, privet}, {"ok", u"ok"}},
       1,
       0,
       {TCharset::Windows1251},
       TCharset::Windows1251},
      {"KOI8-R", {{privetKoi, privet}}, 1, 0, {TCharset::KOI8R, TCharset::KOI8U}, TCharset::KOI8R},
      {"czech",
       {{"\xE8\xF8", u"čř"}},
       1,
       0,
       {TCharset::Windows1250, TCharset::ISO88592},
       TCharset::Windows1250},
      // "?" stands for a character the page lacks, also for a surrogate pair; line breaks as
      // LF in one text and CR LF in the other, and NULs ending the ANSI text, count for nothing.
      {"lacking",
       {{privet1251 + " ? ?\r\n", u"Привет 你 \xD83D\xDE00\n"}},
       1,
       0,
       {TCharset::Windows1251},
       TCharset::Windows1251},
      {"nul",
       {{privet1251 + std::string(2, '\0'), privet}},
       1,
       0,
       {TCharset::Windows1251},
       TCharset::Windows1251},
      // Nine of ten rows agree: nearly all; eight of ten do not.
      {"nine of ten",
       {{privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, u"Other"}},
       10,
       0,
       {TCharset::Windows1251},
       TCharset::Windows1251},
      {"eight of ten",
       {{privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, privet},
        {privet1251, u"Other"},
        {privet1251, u"Other"}},
       10,
       0,
       {},
       std::nullopt},
      // Long ASCII stretches around the letters: the pages part only at the letters, "?" and
      // CR still stand for what they do among them, and one ASCII byte that differs from its
      // character fails every page.
      {"long czech",
       {{"Dobry vecer, " + std::string("\xE8\xF8") + " jak se mas? ? a\r\nkonec textu tady",
         u"Dobry vecer, čř jak se mas? \xD83D\xDE00 a\nkonec textu tady"},
        {"Dobry vecer, \xE8 jak", u"Dobry vecer, č jak"}},
       2,
       0,
       {TCharset::Windows1250, TCharset::ISO88592},
       TCharset::Windows1250},
      {"ascii differs",
       {{"Dobry vecer, \xE8 jak se mas", u"Dobry vecer, č jak se maz"},
        {"abcdefgh\xE8", u"abcdefgh"}},
       2,
       0,
       {},
       std::nullopt},
      // Without the other text, or with only ASCII in the ANSI text, a row tells nothing.
      {"ansi only", {{privet1251, u""}, {"plain", u"plain"}, {"", privet}}, 0, 1, {}, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DbfWriter writer({{"ALL", 'M', 4}, {"ALL2", 'M', 4}});
    for (const TRow& row : c.Rows) {
      std::string unicode;
      for (char16_t unit : row.Unicode) {
        unicode += static_cast<char>(unit & 0xFF);
        unicode += static_cast<char>(unit >> 8);
      }
      writer.AddRecord({test::IcqMessageRecord(row.Ansi), unicode});
    }
    // A deleted row is no evidence.
    writer.AddRecord({test::IcqMessageRecord("\xE8"), std::string("x\0", 2)}, true);
    Decode(writer);
    const TCodePageCheck check = CheckCodePage(table, FindRowColumns(table));
    EXPECT_EQ(check.Compared, c.Compared);
    EXPECT_EQ(check.AnsiOnly, c.AnsiOnly);
    for (std::size_t p = 0; p < kCharsetCount; ++p) {
      const auto charset = static_cast<TCharset>(p);
      const bool agrees =
          std::find(c.Agreeing.begin(), c.Agreeing.end(), charset) != c.Agreeing.end();
      EXPECT_EQ(check.Agrees(charset), agrees) << CharsetName(charset);
    }
    EXPECT_EQ(check.Best(), c.Best);
  }
}

// Every page's count of agreeing rows is what a plain walk of each row under that page gives,
// whichever page the rows before were read in.
TEST_F(DBFRowTest, CodePageCheckCountsEveryPage) {
  // PagesReadingAs spelled out for one page: CRs count for nothing, "?" stands for one
  // character or a surrogate pair, NULs may end the ANSI text.
  const auto reads = [](std::string ansi, const std::u16string& unicode, TCharset page) {
    while (!ansi.empty() && ansi.back() == '\0') ansi.pop_back();
    std::size_t u = 0;
    const auto skipCR = [&] {
      while (u < unicode.size() && unicode[u] == u'\r') ++u;
    };
    for (const char c : ansi) {
      const auto b = static_cast<unsigned char>(c);
      if (b == '\r') continue;
      skipCR();
      if (u >= unicode.size()) return false;
      const char16_t unit = unicode[u];
      if (b >= 0x80) {
        if (AnsiCharOf(b, page) != unit) return false;
        ++u;
      } else if (b == unit) {
        ++u;
      } else if (b == '?') {
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && u + 1 < unicode.size() &&
                          unicode[u + 1] >= 0xDC00 && unicode[u + 1] <= 0xDFFF;
        u += pair ? 2 : 1;
      } else {
        return false;
      }
    }
    skipCR();
    return u == unicode.size();
  };
  const std::vector<TCharset> pages = {TCharset::Windows1250, TCharset::Windows1251,
                                       TCharset::KOI8R, TCharset::Windows1253, TCharset::IBM866};
  std::mt19937 random(7);
  DbfWriter writer({{"ALL", 'M', 4}, {"ALL2", 'M', 4}});
  std::vector<std::pair<std::string, std::u16string>> rows;
  for (int n = 0; n < 600; ++n) {
    // Runs of rows of one page, and single rows of another among them.
    const TCharset page = pages[(n / 50 + (n % 7 == 0 ? 1 : 0)) % pages.size()];
    std::string ansi;
    std::u16string unicode;
    const std::size_t length = 1 + random() % 30;
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned roll = random() % 16;
      if (roll < 6) {
        const auto b = static_cast<unsigned char>(0x80 + random() % 128);
        ansi += static_cast<char>(b);
        unicode += AnsiCharOf(b, page);
      } else if (roll == 6) {
        ansi += "\r\n";
        unicode += random() % 2 ? u"\r\n" : u"\n";  // CR LF on one side only, too
      } else if (roll == 7) {
        ansi += '?';
        unicode += random() % 2 ? u"?" : random() % 2 ? u"\x4E2D" : u"\xD83D\xDE00";
      } else {
        const char c = static_cast<char>('a' + random() % 26);
        ansi += c;
        unicode += static_cast<char16_t>(c);
      }
    }
    if (random() % 10 == 0) ansi += std::string(2, '\0');
    // Now and then one character is off, in either text.
    // (A surrogate stays: a broken pair would make the row no Unicode text.)
    if (char16_t& unit = unicode[random() % unicode.size()];
        random() % 8 == 0 && (unit < 0xD800 || unit > 0xDFFF))
      unit = u'#';
    if (random() % 8 == 0) ansi[random() % ansi.size()] = '#';
    std::string bytes;
    for (const char16_t unit : unicode) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    writer.AddRecord({test::IcqMessageRecord(ansi), bytes});
    rows.emplace_back(ansi, unicode);
  }
  Decode(writer);
  const TCodePageCheck check = CheckCodePage(table, FindRowColumns(table));
  std::array<std::uint32_t, kCharsetCount> agreeing{};
  std::uint32_t compared = 0;
  for (const auto& [ansi, unicode] : rows) {
    if (std::all_of(ansi.begin(), ansi.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      continue;
    ++compared;
    for (std::size_t c = 0; c < kCharsetCount; ++c)
      if (reads(ansi, unicode, static_cast<TCharset>(c))) ++agreeing[c];
  }
  EXPECT_EQ(check.Compared, compared);
  for (std::size_t c = 0; c < kCharsetCount; ++c)
    EXPECT_EQ(check.Agreeing[c], agreeing[c]) << CharsetName(static_cast<TCharset>(c));
}

// A row's text, however it is decoded, is the text of the steps one after the other: the Unicode
// text (where it is one) decoded, escaped, normalised and made well-formed; its plain form is the
// plain form of that.
TEST_F(DBFRowTest, DecodedTextsMatchTheSteps) {
  const std::u16string alphabet =
      u"ab <>&\"'\t\r\n\x0001\x001B\x00E1\x010D\x2401\x2409\xD83D\xDE00\xD800\xDC00\xFFFE\xFFFF"
      u"\xFFFD\x20AC  \t";
  std::mt19937 random(11);
  DbfWriter writer({{"ALL", 'M', 4}, {"ALL2", 'M', 4}});
  std::vector<std::u16string> texts = {u"\t", u"\t\t", u" ", u"a\r", u"a\rb", u"a\nb\r\n"};
  for (int n = 0; n < 400; ++n) {
    std::u16string units;
    const std::size_t length = 1 + random() % 20;
    for (std::size_t i = 0; i < length; ++i)
      units += random() % 2 ? static_cast<char16_t>(u'a' + random() % 26)
                            : alphabet[random() % alphabet.size()];
    if (n % 50 == 0) units += u'\0';  // a NUL inside: no Unicode text
    if (n % 9 == 0) units += std::u16string(2, u'\0');
    texts.push_back(units);
  }
  for (const std::u16string& units : texts) {
    std::string bytes;
    for (const char16_t unit : units) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    writer.AddRecord({test::IcqMessageRecord("ansi"), bytes});
  }
  writer.Write(dir.dir() + "Messages1.dbf");
  ASSERT_TRUE(table.LoadFromFile(dir.dir() + "Messages1.dbf", CurrentRunReport()));
  const TRowColumns columns = FindRowColumns(table);
  for (int r = 0; r < table.Count(); ++r) {
    std::u16string units = texts[static_cast<std::size_t>(r)];
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    bool unicode = !units.empty() && units.find(u'\0') == std::u16string::npos;
    for (std::size_t i = 0; i < units.size(); ++i) {
      const char16_t unit = units[i];
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
          units[i + 1] <= 0xDFFF)
        ++i;
      else if (unit >= 0xD800 && unit <= 0xDFFF)
        unicode = false;
    }
    std::string expected = "ansi";
    if (unicode) {
      std::string bytes;
      for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
      }
      expected = EscapeMarkup(Utf16LEToUtf8(bytes));
      NormalizeMessageTextInPlace(expected);
      MakeWellFormedXMLText(expected);
    }
    const auto xml = DecodeRow(table, columns, r, messages, CurrentRunReport(), nullptr, rfXml);
    const auto plain = DecodeRow(table, columns, r, messages, CurrentRunReport(), nullptr, rfPlain);
    ASSERT_TRUE(xml && plain);
    EXPECT_EQ(xml->Event.Text, expected) << r;
    EXPECT_EQ(plain->Event.Text, PlainFromXMLText(expected)) << r;
  }
}

TEST_F(DBFRowTest, TimeRules) {
  struct TCase {
    std::string Time;
    std::uint32_t Unix;
    int Year, Month;
    double Date;
    std::string Message;
    TMessageLevel Level;
  };
  const std::string tabs(20, '\t');
  const std::vector<TCase> cases = {
      {"2004022923:59:58.500", 1078099198, 2004, 2, 38046, "", mlNone},
      {"2004022923x59y58z500", 1078099198, 2004, 2, 38046, "", mlNone},  // separators unchecked
      {"1970010100:00:00.000", 0, 1970, 1, 25569, "", mlNone},
      {"1969123123:59:59.000", 0xFFFFFFFF, 1969, 12, 25568, "", mlNone},  // modulo 2^32
      // A C(20) field pads a short text with a blank: the milliseconds read as 0.
      {"2004022923:59:58.50", 1078099198, 2004, 2, 38046, "", mlNone},
      {tabs, 0, 2000, 0, 0, "Bad Time ('" + tabs + "') in row '1'.", mlWarning},
      {"2004132923:59:58.500", 0, 2004, 13, 0,
       "Bad Time ('Invalid argument to date encode') in row '1'.", mlError},
      {"2004043100:00:00.000", 0, 2004, 4, 0,
       "Bad Time ('Invalid argument to date encode') in row '1'.", mlError},
      {"2004022924:00:00.000", 0, 2004, 2, 38046,
       "Bad Time ('Invalid argument to time encode') in row '1'.", mlError},
      {"xxxx0229 1:02:03.004", 951786123, 2000, 2, 36585, "", mlNone},   // year default 2000
      {"2004 3 1 1: 2: 3.  4", 1078102923, 2004, 3, 38047, "", mlNone},  // leading blanks
  };
  for (const TCase& c : cases) {
    IcqMessage message = Message();
    message.Time = c.Time;
    const TRowResult row = One(message);
    EXPECT_EQ(row.Event.Time, c.Unix) << c.Time;
    EXPECT_EQ(row.Year, c.Year) << c.Time;
    EXPECT_EQ(row.Month, c.Month) << c.Time;
    EXPECT_EQ(row.DateValue, c.Date) << c.Time;
    EXPECT_EQ(row.HasTime, c.Level == mlNone) << c.Time;
    if (c.Message.empty()) {
      EXPECT_TRUE(run.Lines().empty()) << c.Time;
    } else {
      EXPECT_EQ(run.Lines(), std::vector<std::string>{c.Message});
      EXPECT_EQ(run.Levels(), std::vector<TMessageLevel>{c.Level});
      EXPECT_EQ(row.TimeValue, 0);
    }
  }
}

TEST_F(DBFRowTest, TimeOfNineteenCharacters) {
  DbfWriter writer({{"TIME", 'C', 19}});
  writer.AddRecord({"2004022923:59:58.50"});
  const auto rows = Decode(writer);
  ASSERT_TRUE(rows[0].has_value());
  EXPECT_EQ(run.Lines(), std::vector<std::string>{"Bad Time ('2004022923:59:58.50') in row '1'."});
  EXPECT_EQ(run.Levels(), std::vector<TMessageLevel>{mlWarning});
  EXPECT_EQ(rows[0]->Event.Time, 0u);
  EXPECT_EQ(rows[0]->Year, 2000);
  EXPECT_EQ(rows[0]->Month, 0);
  EXPECT_EQ(rows[0]->DateValue, 0);
  EXPECT_FALSE(rows[0]->HasTime);
}

TEST_F(DBFRowTest, MillisecondsReachTheTimeOfDay) {
  IcqMessage message = Message();
  message.Time = "2004022923:59:58.500";
  const TRowResult row = One(message);
  EXPECT_DOUBLE_EQ(row.TimeValue, (86400 - 1.5) / 86400);
}

// Columns the table lacks read as empty cells without any row warning.
TEST_F(DBFRowTest, MissingColumns) {
  DbfWriter writer({{"OTHER", 'C', 3}});
  writer.AddRecord({"abc"});
  const auto rows = Decode(writer);
  ASSERT_TRUE(rows[0].has_value());
  EXPECT_TRUE(run.Lines().empty());
  EXPECT_EQ(rows[0]->UID, 0);
  EXPECT_EQ(rows[0]->Year, 2000);
  EXPECT_EQ(rows[0]->Month, 0);
  EXPECT_EQ(rows[0]->Event, TEvent{});
  const TRowColumns columns = FindRowColumns(table);
  EXPECT_EQ(columns.ID, nullptr);
  EXPECT_EQ(columns.All2, nullptr);
}

// Rows of damaged tables decode without reading outside their cells.
TEST_F(DBFRowTest, HostileTablesDecode) {
  std::vector<IcqMessage> rows(3, Message("some text"));
  rows[1].Unicode = u"wide";
  const DbfWriter writer = test::IcqMessageTable(rows);
  const std::string tableBytes = writer.TableBytes();
  const std::string memoBytes = writer.MemoBytes();
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = tableBytes;
    std::string memo = memoBytes;
    for (int i = 0; i < 6; ++i) {
      bytes[32 + random() % (bytes.size() - 32)] = static_cast<char>(random());
      memo[random() % memo.size()] = static_cast<char>(random());
    }
    dir.write("Messages9.fpt", memo);
    TDBF fuzzed;
    fuzzed.LoadFromFile(dir.write("Messages9.dbf", bytes), CurrentRunReport());
    const TRowColumns columns = FindRowColumns(fuzzed);
    // Rows outside the table are skipped; a decoded row holds well-formed text and leaves the
    // parser message list empty.
    EXPECT_FALSE(DecodeRow(fuzzed, columns, -1, messages, CurrentRunReport())) << round;
    EXPECT_FALSE(DecodeRow(fuzzed, columns, fuzzed.Count(), messages, CurrentRunReport())) << round;
    for (int r = 0; r < fuzzed.Count(); ++r) {
      const std::optional<TRowResult> row =
          DecodeRow(fuzzed, columns, r, messages, CurrentRunReport());
      EXPECT_EQ(messages.Count(), 0u) << round << " " << r;
      if (!row) continue;
      // A date that was accepted names a real month (a rejected one is reported and kept).
      if (row->DateValue != 0) {
        EXPECT_GE(row->Month, 1) << round << " " << r;
        EXPECT_LE(row->Month, 12) << round << " " << r;
      }
      EXPECT_TRUE(test::IsWellFormedUtf8(row->Event.Text)) << round << " " << r;
    }
  }
  ResetMessageList();
}

// An ICQ message table written by Debian's python3-dbf.
TEST_F(DBFRowTest, DecodesTableWrittenByPythonDbf) {
  const std::string script = std::string(PARLOVEX_TEST_DATA_DIR) + "/dbf/make_tables.py";
  PARLOVEX_SKIP_WITHOUT_TOOL("/usr/bin/python3 -c 'import dbf'", "python3-dbf");
  const std::string command = "/usr/bin/python3 '" + script + "' '" + dir.dir() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto rows = DecodeFile(dir.dir() + "icq.dbf");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(run.Lines().empty());
  ASSERT_TRUE(rows[0] && rows[1] && rows[2]);
  EXPECT_FALSE(rows[3].has_value());

  EXPECT_EQ(rows[0]->UID, 12345);
  EXPECT_EQ(rows[0]->Event.Incoming, 1u);
  EXPECT_EQ(rows[0]->Event.Text, "Ahoj &lt;b&gt; &amp; \u0161arka \u263A");
  EXPECT_EQ(rows[0]->Event.Time, 1078099198u);

  EXPECT_EQ(rows[1]->UID, 555);
  EXPECT_EQ(rows[1]->Event.Incoming, 0u);
  EXPECT_EQ(rows[1]->Event.Text, "Dobr\u00FD den \u263A");
  EXPECT_EQ(rows[1]->Month, 3);

  EXPECT_EQ(rows[2]->Event.Typ, 3);
  EXPECT_EQ(rows[2]->Event.Incoming, 1u);
  EXPECT_EQ(rows[2]->Event.Text, "url");
}

}  // namespace
}  // namespace parlovex
