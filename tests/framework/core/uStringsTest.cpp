#include "framework/core/uStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parlovex {
namespace {

using namespace std::string_literals;

TEST(uStrings, FindInRangeSearchesInBothDirections) {
  struct TCase {
    std::string_view sub, text;
    int from, to, expected;
  };
  const TCase cases[] = {
      {"b", "abcb", 3, 4, 4},  {"b", "abcb", 4, 1, 4},   {"b", "abcb", 3, 1, 2},
      {"b", "abcb", -5, 9, 2}, {"b", "abcb", 9, 9, 4},   {"bc", "abcb", 9, 9, 0},
      {"bc", "abcb", 1, 1, 0}, {"", "abc", 1, 3, 0},     {"abcd", "abc", 1, 3, 0},
      {"c", "abcb", 2, 2, 0},  {"abcb", "abcb", 1, 1, 1}};
  for (const TCase& c : cases) {
    EXPECT_EQ(FindInRange(c.sub, c.text, c.from, c.to), c.expected)
        << c.sub << " in " << c.text << " " << c.from << ".." << c.to;
  }
  EXPECT_EQ(FindFrom("b", "abcb", 3), 4);
  EXPECT_EQ(FindFrom("", "abc", 1), 0);
  EXPECT_EQ(FindFrom("b", "abcb", 99), 4);  // only the last possible start is tested
}

TEST(uStrings, PrefixesSuffixesAndCutting) {
  EXPECT_TRUE(StartsWith("", "abc"));
  EXPECT_TRUE(StartsWith("ab", "abc"));
  EXPECT_FALSE(StartsWith("abcd", "abc"));
  EXPECT_TRUE(EndsWith("", ""));
  EXPECT_FALSE(EndsWith("C", "abc"));
  EXPECT_EQ(RemoveSuffix(".xml", "a.xml"), "a");
  EXPECT_EQ(RemoveSuffix(".XML", "a.xml"), "a.xml");
  EXPECT_EQ(RemoveFirstChars("Messages123", 8), "123");
  EXPECT_EQ(RemoveFirstChars("abc", 5), "");
  EXPECT_EQ(RemoveLastChars("abc", 1), "ab");
  EXPECT_EQ(RemoveLastChars("abc", -1), "abc");
  EXPECT_EQ(RemoveChar("a-b-c", '-'), "abc");
  std::string text = "a//";
  RemoveTrailing(text, '/');
  EXPECT_EQ(text, "a");
  EXPECT_EQ(Unquote("\"a b\""), "a b");
  EXPECT_EQ(Unquote("\""), "");
  EXPECT_EQ(Quoted("a"), "\"a\"");
  EXPECT_EQ(FirstCharOf(""), '\0');
  EXPECT_EQ(LastCharOf("ab"), 'b');
  EXPECT_EQ(CharAt("ab", 2), 'b');
  EXPECT_EQ(CharAt("ab", 0), '\0');
  EXPECT_EQ(CharAt("ab", 3), '\0');
}

TEST(uStrings, TrimmingUsesTheBlankSetWithoutFormFeed) {
  const std::string text = "\t\0a\f\r\n "s;
  EXPECT_EQ(TrimBlanks(text), "a\f");
  EXPECT_EQ(TrimLeadingBlanks(text), "a\f\r\n ");
  EXPECT_EQ(TrimTrailingBlanks(text), "\t\0a\f"s);
  std::string inPlace = text;
  TrimBlanksInPlace(inPlace);
  EXPECT_EQ(inPlace, "a\f");
  std::string blanks = " \t\v";
  TrimTrailingBlanksInPlace(blanks);
  EXPECT_EQ(blanks, "");
}

TEST(uStrings, ReadingUpToCharactersAndLines) {
  int pos = 1;
  EXPECT_EQ(ReadToChar("a,b", pos, ','), "a");
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(ReadToChar("a,b", pos, ','), "b");
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(ReadToChar("a,b", pos, ','), "");
  char found = 'x';
  pos = 1;
  EXPECT_EQ(ReadToCharSet("ab;c,d", pos, ",;", found), "ab");
  EXPECT_EQ(found, ';');
  EXPECT_EQ(ReadToCharSet("ab;c,d", pos, ",;", found), "c");
  EXPECT_EQ(found, ',');
  EXPECT_EQ(ReadToCharSet("ab;c,d", pos, ",;", found), "d");
  EXPECT_EQ(found, '\0');

  const std::string_view lines = "one\r\ntwo\rthree\nfour";
  pos = 1;
  std::vector<std::string> read;
  while (pos <= static_cast<int>(lines.size())) read.push_back(ReadTextLine(lines, pos));
  EXPECT_EQ(read, (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST(uStrings, ReadIntegerSkipsBlanksAndFlipsTheSign) {
  int pos = 1;
  EXPECT_EQ(ReadInteger("  -+-12x", pos), 12);
  EXPECT_EQ(pos, 8);
  pos = 1;
  EXPECT_EQ(ReadInteger("\t-7", pos), -7);
  EXPECT_EQ(TextToIntegerLenient("abc"), 0);
  EXPECT_EQ(TextToIntegerLenient("4294967297"), 1);  // wraps around
  EXPECT_EQ(TextToInt64Lenient("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(TextToInt64Lenient(std::string(5000, '9')), TextToInt64Lenient(std::string(5000, '9')));
  pos = 1;
  SkipSpaceTab(" \t x", pos);
  EXPECT_EQ(pos, 4);
}

TEST(uStrings, NamesAndCaptions) {
  EXPECT_EQ(CapitalizeFirst("hELLO"), "Hello");
  EXPECT_EQ(CapitalizeFirst("a"), "A");
  EXPECT_EQ(CapitalizeFirst(""), "");
  EXPECT_EQ(SpaceBeforeCapitals("ReadOnlyX"), "Read Only X");
  EXPECT_EQ(SpaceBeforeCapitals("UTF8File"), "UTF8File");
  EXPECT_EQ(EnumDisplayNames({"mlConfirmation", "mlFatalError", "fmReadAndWrite"}),
            (std::vector<std::string>{"Confirmation", "Fatal Error", "Read And Write"}));
  EXPECT_EQ(EnumDisplayNames({"mlFatalError"}, false), std::vector<std::string>{"FatalError"});
  EXPECT_EQ(PluralSuffix(1), "");
  EXPECT_EQ(PluralSuffix(-1), "");
  EXPECT_EQ(PluralSuffix(0), "s");
  EXPECT_EQ(PluralSuffix(2), "s");
  EXPECT_EQ(RemoveAmpersands("&File"), "File");
  EXPECT_EQ(RemoveAmpersands("a&&b"), "a&b");
  EXPECT_EQ(RemoveAmpersands("a&"), "a");
  EXPECT_EQ(MakeIdentifier("1 x"), "N1x");
  EXPECT_EQ(MakeIdentifier(""), "N");
  EXPECT_EQ(MakeIdentifier("_a-b"), "_ab");
}

TEST(uStrings, StringHashCountsUtf16CodeUnits) {
  EXPECT_EQ(StringHash(""), 0);
  EXPECT_EQ(StringHash("ab"), 97 * 31 + 98);
  EXPECT_EQ(StringHash("\xC3\xA9"), 0xE9);                          // é, one code unit
  EXPECT_EQ(StringHash("\xF0\x9F\x98\x80"), 0xD83D * 31 + 0xDE00);  // a surrogate pair
  EXPECT_EQ(StringHash(std::string(100, 'z')), StringHash(std::string(100, 'z')));
}

TEST(uStrings, ReplaceAllResumesBehindTheInsertedText) {
  EXPECT_EQ(ReplaceAll("aa", "a", "aa"), "aaaa");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("%1 and %1", "%1", "'x'"), "'x' and 'x'");
  std::string text = "a.b.c";
  ReplaceAllInPlace(text, ".", "/");
  EXPECT_EQ(text, "a/b/c");
}

TEST(uStrings, ReplaceMultiMatchesWithoutBacktracking) {
  EXPECT_EQ(ReplaceMulti("aaab", {"aab"}, {"X"}), "aaab");
  EXPECT_EQ(ReplaceMulti("aab", {"aab"}, {"X"}), "X");
  EXPECT_EQ(ReplaceMulti("S: F", {"S", "F"}, {"F", "S"}), "F: S");
  EXPECT_EQ(ReplaceMulti("%1-%2", {"%1", "%2"}, {"%2", "b"}), "%2-b");
  EXPECT_EQ(ReplaceMulti("abc", {"", "b"}, {"x", "y"}), "ayc");
}

TEST(uStrings, NormalizeLineBreaks) {
  EXPECT_EQ(NormalizeLineBreaks("a\rb\nc"), "a\r\nb\r\nc");
  EXPECT_EQ(NormalizeLineBreaks("a\r"), "a\r");
  EXPECT_EQ(NormalizeLineBreaks("a\n"), "a\n");
  EXPECT_EQ(NormalizeLineBreaks("\na\r\n\r\rb"), "\r\na\r\n\r\n\r\nb");
  EXPECT_EQ(NormalizeLineBreaks(""), "");
}

TEST(uStrings, EscapeMarkup) {
  EXPECT_EQ(EscapeMarkup("a<b&c"), "a&lt;b&amp;c");
  EXPECT_EQ(EscapeMarkup("\"'>"), "&quot;&#039;&gt;");
  EXPECT_EQ(EscapeMarkup("&gt;"), ReplaceMulti("&gt;", {">", "<", "&", "\"", "'"},
                                               {"&gt;", "&lt;", "&amp;", "&quot;", "&#039;"}));
}

TEST(uStrings, DigitValues) {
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
  const TPlaceholderRules dialog{.Quote = true, .BlanksAndSign = true, .KeepUnknown = false};
  const TPlaceholderRules parser{.Quote = false};
  struct Case {
    std::string text;
    std::vector<std::string> args;
    TPlaceholderRules rules;
    std::string expected;
  };
  const std::vector<std::string> ten = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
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
  const TFilledText filled = FillPlaceholders("a %2 b %1", std::vector<std::string>{"x", "yy"});
  ASSERT_EQ(filled.Ranges.size(), 2u);
  EXPECT_EQ(filled.Ranges[0].ParamIndex, 1u);
  EXPECT_EQ(filled.Text.substr(filled.Ranges[0].Offset, filled.Ranges[0].Length), "'yy'");
  EXPECT_EQ(filled.Text.substr(filled.Ranges[1].Offset, filled.Ranges[1].Length), "'x'");
}

}  // namespace
}  // namespace parlovex
