/*
 * Tests small string helpers: blank trimming, lenient integer reading, caption helpers,
 * replacement, line-break normalisation, markup escaping, the digit-value table and placeholder
 * filling. Each helper is called directly on literal input, and no state is shared between tests.
 */
#include "framework/core/uStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parlovex {
namespace {

using namespace std::string_literals;

TEST(uStrings, TrimmingUsesTheBlankSetWithoutFormFeed) {
  // The s literal keeps the embedded NUL inside the string. NUL, CR, LF, space, tab and vertical
  // tab are trimmed as blanks, but form feed is not, so 'a\f' remains.
  const std::string text = "\t\0a\f\r\n "s;
  EXPECT_EQ(TrimBlanks(text), "a\f");
  std::string inPlace = text;
  TrimTrailingBlanksInPlace(inPlace);
  EXPECT_EQ(inPlace, "\t\0a\f"s);
  std::string blanks = " \t\v";
  TrimTrailingBlanksInPlace(blanks);
  EXPECT_EQ(blanks, "");
}

TEST(uStrings, ReadIntegerSkipsBlanksAndFlipsTheSign) {
  int pos = 1;
  // pos is one-based. Blanks are skipped, each '-' flips the sign and '+' does not, so two minus
  // signs leave 12; reading stops with pos on the 'x' at position 8.
  EXPECT_EQ(ReadInteger("  -+-12x", pos), 12);
  EXPECT_EQ(pos, 8);
  pos = 1;
  EXPECT_EQ(ReadInteger("\t-7", pos), -7);
  EXPECT_EQ(TextToIntegerLenient("abc"), 0);
  // 4294967297 is 2^32 + 1, so wrapping to 32 bits leaves 1.
  EXPECT_EQ(TextToIntegerLenient("4294967297"), 1);  // wraps around
  pos = 1;
  SkipSpaceTab(" \t x", pos);
  // pos ends on the first character that is neither space nor tab, here 'x' at 4.
  EXPECT_EQ(pos, 4);
}

TEST(uStrings, NamesAndCaptions) {
  // A space goes before a capital only when a lowercase letter precedes it, so 'UTF8File' is left
  // unchanged.
  EXPECT_EQ(SpaceBeforeCapitals("ReadOnlyX"), "Read Only X");
  EXPECT_EQ(SpaceBeforeCapitals("UTF8File"), "UTF8File");
  // No suffix for 1 and -1; 's' for 0 and 2.
  EXPECT_EQ(PluralSuffix(1), "");
  EXPECT_EQ(PluralSuffix(-1), "");
  EXPECT_EQ(PluralSuffix(0), "s");
  EXPECT_EQ(PluralSuffix(2), "s");
  EXPECT_EQ(RemoveAmpersands("&File"), "File");
  EXPECT_EQ(RemoveAmpersands("a&&b"), "a&b");
  // '&&' becomes a single '&', and a trailing lone '&' is dropped.
  EXPECT_EQ(RemoveAmpersands("a&"), "a");
}

TEST(uStrings, ReplaceAllResumesBehindTheInsertedText) {
  // Searching resumes after the inserted text, so replacing 'a' with 'aa' ends instead of looping,
  // and an empty pattern leaves the text unchanged.
  EXPECT_EQ(ReplaceAll("aa", "a", "aa"), "aaaa");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("%1 and %1", "%1", "'x'"), "'x' and 'x'");
  std::string text = "a.b.c";
  ReplaceAllInPlace(text, ".", "/");
  EXPECT_EQ(text, "a/b/c");
}

TEST(uStrings, NormalizeLineBreaks) {
  // A lone CR or LF becomes CRLF when more text follows it, but a single break at the very end is
  // left as it is; existing CRLF pairs stay.
  EXPECT_EQ(NormalizeLineBreaks("a\rb\nc"), "a\r\nb\r\nc");
  EXPECT_EQ(NormalizeLineBreaks("a\r"), "a\r");
  EXPECT_EQ(NormalizeLineBreaks("a\n"), "a\n");
  EXPECT_EQ(NormalizeLineBreaks("\na\r\n\r\rb"), "\r\na\r\n\r\n\r\nb");
  EXPECT_EQ(NormalizeLineBreaks(""), "");
}

TEST(uStrings, EscapeMarkup) {
  EXPECT_EQ(EscapeMarkup("a<b&c"), "a&lt;b&amp;c");
  EXPECT_EQ(EscapeMarkup("\"'>"), "&quot;&#039;&gt;");
  // Existing entities are escaped again, so running EscapeMarkup twice changes the text twice.
  EXPECT_EQ(EscapeMarkup("&gt;"), "&amp;gt;");
}

TEST(uStrings, DigitValues) {
  // Digits map to 0 to 9 and letters continue from 10, with 'a' as 10 and 'Z' as 35; other bytes,
  // including 0xC3, map to -1.
  EXPECT_EQ(DigitValues['0'], 0);
  EXPECT_EQ(DigitValues['9'], 9);
  EXPECT_EQ(DigitValues['a'], 10);
  EXPECT_EQ(DigitValues['Z'], 35);
  EXPECT_EQ(DigitValues['/'], -1);
  EXPECT_EQ(DigitValues[0xC3], -1);
}

// The three callers' rules side by side: run messages (default), dialogs (blanks and sign, a
// number without argument becomes "%") and parser messages (no apostrophes).
TEST(uStrings, FillPlaceholdersUnderEachCallersRules) {
  // Fields not named keep their defaults, so parser differs from the default rules only in Quote.
  const TPlaceholderRules dialog{.Quote = true, .BlanksAndSign = true, .KeepUnknown = false};
  const TPlaceholderRules parser{.Quote = false};
  struct Case {
    std::string text;
    std::vector<std::string> args;
    TPlaceholderRules rules;
    std::string expected;
  };
  const std::vector<std::string> ten = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  // A placeholder takes the longest run of digits after %, so %10 is not %1 followed by 0. With
  // too few arguments the default rules keep %10, while dialog rules turn it into a bare %. Dialog
  // rules also allow a blank or a sign after %, so '% 2' takes 'b'. Inserted arguments are not
  // scanned again, so an argument '%2' stays literal.
  const std::vector<Case> cases = {
      {"%10|%1", ten, {}, "'10'|'1'"},
      {"%10|%1", {"a"}, {}, "%10|'a'"},
      {"%10|%1", {"a"}, dialog, "%|'a'"},
      {"%10|%1", {"a"}, parser, "%10|a"},
      {"x % 2 %-1 %", {"a", "b"}, {}, "x % 2 %-1 %"},
      {"x % 2 %-1 %", {"a", "b"}, dialog, "x 'b' % %"},
      {"%1 %2", {"%2", "b"}, {}, "'%2' 'b'"},
      {"100%", {}, parser, "100%"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FillPlaceholders(c.text, c.args, c.rules).Text, c.expected) << c.text;
  // Ranges lists each insertion in text order with its zero-based argument index and a span that
  // includes the quotes; %2 comes first, so Ranges[0] has index 1 and covers 'yy'.
  const TFilledText filled = FillPlaceholders("a %2 b %1", std::vector<std::string>{"x", "yy"});
  ASSERT_EQ(filled.Ranges.size(), 2u);
  EXPECT_EQ(filled.Ranges[0].ParamIndex, 1u);
  EXPECT_EQ(filled.Text.substr(filled.Ranges[0].Offset, filled.Ranges[0].Length), "'yy'");
  EXPECT_EQ(filled.Text.substr(filled.Ranges[1].Offset, filled.Ranges[1].Length), "'x'");
}

}  // namespace
}  // namespace parlovex
