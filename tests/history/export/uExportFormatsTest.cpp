// The texts of the export: escaping for HTML and JSON keeps every character and makes nothing
// the formats refuse, times read as calendar dates, and the model's order, copies and file keys.
#include "history/export/uExportFormats.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "history/export/uExportModel.h"

namespace parlovex {
namespace {

// Appends to an empty string, so the result holds only the escaping of this one text. The place
// defaults to page content. Attribute escaping is asked for explicitly.
std::string Html(std::string_view text, THtmlPlace place = hpContent) {
  std::string out;
  AppendHtmlText(out, text, place);
  return out;
}

// The cases expect the result to include the surrounding double quotes.
std::string Json(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

// One input, with what each of the three escapings must make of it. Name only labels a failing
// case.
struct TEscapeCase {
  const char* Name;
  std::string Text;
  std::string HtmlContent;
  std::string HtmlAttribute;
  std::string JsonString;
};

// Per the cases, HTML content shows C0 and C1 controls, DEL, U+0000 and noncharacters as a "ctl"
// span holding their U+ code. Attributes get the bare code. JSON escapes only the C0 controls,
// leaving DEL and U+0085 as raw bytes. Each byte that is not valid UTF-8 becomes U+FFFD, so a
// UTF-8-encoded surrogate gives three. HTML turns CR LF and a lone CR into LF.
TEST(ExportFormatsTest, EscapesEveryCharacterForItsFormat) {
  using namespace std::string_literals;
  // The controls case needs the "s" literal because of its embedded NUL. Built from a plain char
  // pointer, the text would end at "d".
  const std::vector<TEscapeCase> cases{
      {"markup", "a<b>&c", "a&lt;b&gt;&amp;c", "a&lt;b&gt;&amp;c", "\"a<b>&c\""},
      {"quotes", "\"x\" 'y'", "&quot;x&quot; &#39;y&#39;", "&quot;x&quot; &#39;y&#39;",
       "\"\\\"x\\\" 'y'\""},
      {"entity-like text stays text", "&amp; &#39;", "&amp;amp; &amp;#39;", "&amp;amp; &amp;#39;",
       "\"&amp; &#39;\""},
      {"non-Latin", "Žluťoučký кот 猫", "Žluťoučký кот 猫", "Žluťoučký кот 猫",
       "\"Žluťoučký кот 猫\""},
      {"emoji (4 bytes)", "hi 😀👍🏽", "hi 😀👍🏽", "hi 😀👍🏽",
       "\"hi 😀👍🏽\""},
      {"line breaks", "a\r\nb\rc\nd", "a\nb\nc\nd", "a\nb\nc\nd", "\"a\\r\\nb\\rc\\nd\""},
      {"tab and backslash", "a\tb\\c", "a\tb\\c", "a\tb\\c", "\"a\\tb\\\\c\""},
      {"controls",
       "a\x01"
       "b\x1f"
       "c\x7f"
       "d\0e"s,
       "a<span class=\"ctl\">U+0001</span>b<span class=\"ctl\">U+001F</span>c<span "
       "class=\"ctl\">U+007F</span>d<span class=\"ctl\">U+0000</span>e",
       "aU+0001bU+001FcU+007FdU+0000e",
       "\"a\\u0001b\\u001fc\x7f"
       "d\\u0000e\""},
      {"C1 control and noncharacter", "x\xC2\x85y\xEF\xBF\xBEz",
       "x<span class=\"ctl\">U+0085</span>y<span class=\"ctl\">U+FFFE</span>z", "xU+0085yU+FFFEz",
       "\"x\xC2\x85y\xEF\xBF\xBEz\""},
      {"bytes that are no UTF-8",
       "a\xFF"
       "b\xC3",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD",
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},
      {"surrogate encoded in UTF-8", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const TEscapeCase& c : cases) {
    EXPECT_EQ(Html(c.Text), c.HtmlContent) << c.Name;
    EXPECT_EQ(Html(c.Text, hpAttribute), c.HtmlAttribute) << c.Name;
    EXPECT_EQ(Json(c.Text), c.JsonString) << c.Name;
  }
}

// 951782400 is 2000-02-29 00:00:00 UTC, so adding 86399 gives the last second of that leap day.
// The 'T' argument replaces the space between date and time. -1 checks that times before 1970 fall
// on the previous day and year.
TEST(ExportFormatsTest, TimesAreCalendarDatesAlsoBefore1970) {
  EXPECT_EQ(ExportTimeText(0), "1970-01-01 00:00:00");
  EXPECT_EQ(ExportTimeText(951782400 + 86399, 'T'), "2000-02-29T23:59:59");
  EXPECT_EQ(ExportTimeText(-1), "1969-12-31 23:59:59");
  EXPECT_EQ(ExportYear(-1), 1969);
  EXPECT_EQ(ExportTimeText(4102444800), "2100-01-01 00:00:00");
}

// The text is a literal: it outlives the message.
TExportMessage Message(std::int64_t time, bool incoming, std::string_view text) {
  TExportMessage m;
  m.Time = time;
  m.Incoming = incoming;
  m.Text = text;
  return m;
}

// Both number contacts share one key space with the QIP file. The contact with messages at time 10
// also exercises the duplicate rule among messages of equal time.
TEST(ExportFormatsTest, OrderKeepsOneOfEachMessageAndSortsContacts) {
  TExportHistory history;
  TExportContact big;
  big.Number = "1000";
  big.Messages = {Message(50, true, "late"),  Message(10, true, "a\r\nb"),
                  Message(10, false, "a\nb"), Message(10, true, "a\nb"),
                  Message(10, true, "other"), Message(5, true, "first")};
  TExportContact small;
  small.Number = "999";
  small.Messages = {Message(1, true, "x")};
  TExportContact file;
  file.Key = "999";  // a QIP file named like a number's key
  history.Contacts = {std::move(big), std::move(file), std::move(small)};
  OrderExportHistory(history);

  // Numbers sort by value, so "999" comes before "1000" though it is the larger string. The file
  // contact asks for key "999", which the number already holds, so it is given "999-2".
  ASSERT_EQ(history.Contacts.size(), 3U);
  EXPECT_EQ(history.Contacts[0].Number, "999");
  EXPECT_EQ(history.Contacts[0].Key, "999");
  EXPECT_EQ(history.Contacts[1].Number, "1000");
  EXPECT_EQ(history.Contacts[2].Key, "999-2");
  std::vector<std::string> texts;
  for (const TExportMessage& m : history.Contacts[1].Messages)
    texts.push_back(std::string(m.Text) + (m.Incoming ? "<" : ">"));
  // The same text with another line break form is the same message; another direction is not.
  EXPECT_EQ(texts, (std::vector<std::string>{"first<", "a\r\nb<", "a\nb>", "other<", "late<"}));
  // Only the later incoming "a\nb" is dropped, since "a\r\nb" came first. Messages of equal time
  // keep their input order, and 5 and 50 bracket them.
  EXPECT_EQ(history.Duplicates, 1U);
}

// Per the cases, every byte other than a letter, digit, dot, hyphen or underscore becomes '_'.
// That turns the two-byte "á" into "__". A leading dot is replaced, so "../x" keeps only its
// middle dot. An empty key becomes "_".
TEST(ExportFormatsTest, FileKeysAreSafeNames) {
  EXPECT_EQ(SafeFileKey("Jana Nová"), "Jana_Nov__");
  EXPECT_EQ(SafeFileKey("../x"), "_._x");
  EXPECT_EQ(SafeFileKey(".hidden"), "_hidden");
  EXPECT_EQ(SafeFileKey(""), "_");
  EXPECT_EQ(SafeFileKey("a.b-c_1"), "a.b-c_1");
}

// 946684799 is 1999-12-31 23:59:59 UTC. Each year is a half-open range [Begin, End) of indices
// into the contact's messages. The page name is the key, then the year.
TEST(ExportFormatsTest, YearsSplitTheMessages) {
  TExportContact contact;
  contact.Key = "7";
  contact.Messages = {Message(946684799, true, "1999"), Message(946684800, true, "2000"),
                      Message(946684801, false, "2000 too")};
  const std::vector<TExportYear> years = ExportYears(contact);
  ASSERT_EQ(years.size(), 2U);
  EXPECT_EQ(years[0].Year, 1999);
  EXPECT_EQ(years[0].End, 1U);
  EXPECT_EQ(years[1].Year, 2000);
  EXPECT_EQ(years[1].Begin, 1U);
  EXPECT_EQ(years[1].End, 3U);
  EXPECT_EQ(ExportYearPageName(contact, 2000), "7/2000.html");
}

// Sender 1 picks "Jana" from Senders, and 86400 is 1970-01-02. Only the line break changes. The
// markup characters, the emoji and the \x01 control reach the text file as they are.
TEST(ExportFormatsTest, TextFileKeepsEveryCharacterWithLineBreaksAsLf) {
  TExportHistory history;
  history.Kind = ekQipFolder;
  TExportContact contact;
  contact.Number = "42";
  contact.Name = "Jana";
  contact.Senders = {"Me", "Jana"};
  TExportMessage m = Message(86400, true, "line 1\r\nline 2 <&> 😀\x01");
  m.Sender = 1;
  contact.Messages = {m};
  EXPECT_EQ(ExportContactText(history, contact),
            "Contact: Jana (42)\nSource: QIP history, times as the messenger recorded them\n"
            "Messages: 1\n\n1970-01-02 00:00:00\treceived\tJana\nline 1\nline 2 <&> 😀\x01\n\n");
}

// Texts of every size, long ones among short ones filling blocks, stay whole and in place while
// more are kept.
TEST(ExportFormatsTest, TextStoreKeepsEveryTextWhole) {
  // (i * 7919) % 1000 spreads sizes over 0..999. Every 500th text, starting at i = 7, takes 300
  // KiB, and i = 1500 takes 3 MiB. Each non-empty text ends in a digit, so a shifted or shortened
  // view fails. The views are compared only after all 3000 are kept, so a later block that moved
  // earlier texts would show.
  TExportTexts store;
  std::vector<std::string> texts;
  std::vector<std::string_view> kept;
  for (std::size_t i = 0; i < 3000; ++i) {
    std::size_t size = (i * 7919) % 1000;
    if (i % 500 == 7) size = 300 * 1024;    // a block of its own
    if (i == 1500) size = 3 * 1024 * 1024;  // larger than a block
    std::string text(size, static_cast<char>('a' + i % 26));
    if (!text.empty()) text.back() = static_cast<char>('0' + i % 10);
    kept.push_back(store.Keep(text));
    texts.push_back(std::move(text));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(kept[i], texts[i]) << i;
  EXPECT_TRUE(store.Keep("").empty());
}

// A file made in pieces is the file made whole: nothing lost or doubled where a piece ends, and
// no piece much larger than kPiece; a receiver that wants no more stops the making.
TEST(ExportFormatsTest, PiecesMakeTheWholeFile) {
  // Times step by 365 days every 700 messages, giving three years: 1970, 1971 and 1972. 2000
  // messages of 3000 bytes make each format far larger than one piece.
  TExportHistory history;
  history.Kind = ekXmlTree;
  TExportContact contact;
  contact.Number = "42";
  contact.Senders = {"Me", "Jana"};
  const std::string text(3000, 'z');
  for (int i = 0; i < 2000; ++i)
    contact.Messages.push_back(Message(86400 * 365 * (i / 700) + i, i % 3 == 0, text));
  const std::vector<TExportYear> years = ExportYears(contact);
  ASSERT_EQ(years.size(), 3U);
  for (int format = 0; format < 3; ++format) {
    std::string pieces;
    std::size_t count = 0, largest = 0;
    TExportSink out([&](std::string_view piece) {
      pieces += piece;
      ++count;
      largest = std::max(largest, piece.size());
      return true;
    });
    std::string whole;
    if (format == 0) {
      ExportContactText(history, contact, out);
      whole = ExportContactText(history, contact);
    } else if (format == 1) {
      ExportContactJson(history, contact, out);
      whole = ExportContactJson(history, contact);
    } else {
      ExportYearHtml(history, contact, years, 1, out);
      whole = ExportYearHtml(history, contact, years, 1);
    }
    EXPECT_TRUE(out.Finish());
    EXPECT_TRUE(pieces == whole) << format;
    EXPECT_GT(count, 1U) << format;
    // A piece may go beyond kPiece by about one message. The margin of four texts allows for that
    // message growing when escaped.
    EXPECT_LT(largest, TExportSink::kPiece + 4 * text.size()) << format;
  }
  std::size_t handed = 0;
  // ++handed < 2 accepts the first piece only. The sink must then hand no further piece, so handed
  // stops at 2 and Finish reports the refusal.
  TExportSink refusing([&](std::string_view) { return ++handed < 2; });
  ExportContactText(history, contact, refusing);
  EXPECT_FALSE(refusing.Finish());
  EXPECT_EQ(handed, 2U);
}

}  // namespace
}  // namespace parlovex
