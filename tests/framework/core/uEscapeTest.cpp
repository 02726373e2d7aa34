#include "framework/core/uEscape.h"
#include "framework/core/uStrings.h"

#include "framework/core/uCharset.h"

#include <gtest/gtest.h>

#include <string>

namespace parlovex {
namespace {

using namespace std::string_literals;

TEST(uEscape, EscapesControlCharactersAndBackslash) {
  EXPECT_EQ(EscapeText("a\tb\\c\r\n\a\b\v\f\x1B", true), "a\\tb\\\\c\\r\\n\\a\\b\\v\\f\\e");
  // Other characters stay when kept.
  EXPECT_EQ(EscapeText("\x01\xC3\xA9\x7F", true), "\x01\xC3\xA9\x7F");
}

TEST(uEscape, EscapesOtherCharactersByCode) {
  EXPECT_EQ(EscapeText("\x01"s, false), "\\001");
  EXPECT_EQ(EscapeText("\0"s, false), "\\000");
  EXPECT_EQ(EscapeText("\xC3\xA9", false), "\\351");    // é U+00E9
  EXPECT_EQ(EscapeText("\xC4\x8D", false), "\\u010D");  // č
  EXPECT_EQ(EscapeText("\xF0\x9F\x98\x80", false), "\\uD83D\\uDE00");
  EXPECT_EQ(EscapeText("\xFF", false), "\\uFFFD");  // an invalid byte stays visible
}

TEST(uEscape, Unescape) {
  EXPECT_EQ(UnescapeText("a\\tb\\\\c\\x41\\101\\q"), "a\tb\\cAAq");
  EXPECT_EQ(UnescapeText("\\\"\\'\\?\\e\\E\\a"), "\"'?\x1B\x1B\a");
  EXPECT_EQ(UnescapeText("\\0"), "\0"s);
  EXPECT_EQ(UnescapeText("\\x"), "\0"s);
  EXPECT_EQ(UnescapeText("\\u"), "\0"s);
  EXPECT_EQ(UnescapeText("\\x4G"), "\x04G");
  EXPECT_EQ(UnescapeText("\\400"), " 0");        // octal stays below 256
  EXPECT_EQ(UnescapeText("\\351"), "\xC3\xA9");  // a character code, held as UTF-8
  EXPECT_EQ(UnescapeText("\\u010d\\U20ac"), "\xC4\x8D\xE2\x82\xAC");
  EXPECT_EQ(UnescapeText("\\uD83D\\uDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(UnescapeText("\\uD83Dx"), "\xED\xA0\xBDx");  // a lone surrogate is kept
  EXPECT_EQ(UnescapeText("ab\\"), "ab");
}

TEST(uEscape, RoundTrips) {
  const std::string texts[] = {"line 1\r\nline 2\t\\ end", "\x01\x02\x1F\x7F\0x"s,
                               "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD \xF0\x9F\x98\x80"};
  for (const std::string& text : texts) {
    EXPECT_EQ(UnescapeText(EscapeText(text, true)), text);
    EXPECT_EQ(UnescapeText(EscapeText(text, false)), text);
  }
}

TEST(uEscape, AnyBytesSurvive) {
  std::string bytes;
  std::uint32_t state = 777;
  for (int i = 0; i < 100000; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  EXPECT_EQ(UnescapeText(EscapeText(bytes, true)), bytes);
  EXPECT_EQ(UnescapeText(EscapeText(bytes, false)), UTF8ToText(bytes));
  EXPECT_LE(UnescapeText(bytes + "\\").size(), bytes.size());
}

// What a terminal would act on is shown as text; everything else stays.
TEST(uEscape, ControlCharactersForATerminal) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain \\ text", "plain \\ text"},
      {"\x1B[2J", "\\x1B[2J"},
      {"a\tb\r\nc", "a\\tb\\r\\nc"},
      {"\a\x7F\x01", "\\x07\\x7F\\x01"},
      {"\xC2\x9B"
       "31m",
       "\\x9B"
       "31m"},                                                 // C1 control sequence introducer
      {"Jani\xC4\x8Dka \xC2\xA0", "Jani\xC4\x8Dka \xC2\xA0"},  // letters and NBSP stay
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(EscapeControlCharacters(text), shown) << text;
}

TEST(UnescapeXMLText, ReversesEscapeMarkupInOnePass) {
  for (const std::string_view text :
       {"a<b&c", "\"'>", "&gt;", "&amp;lt;", "plain", "", "&&#039;", "x & y;"})
    EXPECT_EQ(UnescapeXMLText(EscapeMarkup(text)), text) << text;
  EXPECT_EQ(UnescapeXMLText("&amp;gt; &unknown; & &#39;"), "&gt; &unknown; & &#39;");
}

}  // namespace
}  // namespace parlovex
